// The FSC curve plot on screen: the tab pair of a PLT file with its coupled counters, the
// refusals of unusable files, the curves where the kit draws them, and Save read back as JPEG.
#include "../../shell/win_fixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_JPEG_Image.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pages/fsc/fsc_plot.h"
#include "plot/cartesian.h"
#include "shell/globals.h"

using namespace wintest;

namespace {

// Fills a pair of tabs from made-up PLT text and checks the resulting plots in a shown window.
// fscSection writes one section with two curves, comparisons joins a half-bit and a sigma section
// for each comparison, and write saves the text under one fixed name, so each call replaces the
// file before it. fillFscTabs then builds the plots in the fixture's two groups and notes them in
// an FSCPlotStruct, whose entries hold until the next fill clears the tabs.
std::string fscSection(const std::string& title, int n, double fall, int curve2Zeros) {
    std::string s = title + "\nFSC\n1 / Resolution [1/A]\n";
    char line[128];
    for (int i = 0; i < n; ++i) {
        // Columns are the value, the frequency and the curve's number. With n = 32 and fall = 2
        // the curve goes from 1 at i = 0 to exp(-1.9375), about 0.144, at i = 31, where the
        // frequency is 31 / 76.8, about 0.404.
        std::snprintf(line, sizeof line, " %12.6g  %12.6g %12d\n", std::exp(-fall * i / n), i / (2.4 * n), 1);
        s += line;
    }
    for (int i = 0; i < n; ++i) {
        // The criterion is flat at 0.3 after its leading zeros, so the falling curve crosses it
        // once: for n = 32 and fall = 2 between points 19 and 20.
        std::snprintf(line, sizeof line, " %12.6g  %12.6g %12d\n", i < curve2Zeros ? 0.0 : 0.3, i / (2.4 * n), 2);
        s += line;
    }
    return s;
}

class FscPlotWindow : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_fscw_XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own buffer, and pattern
        // holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        window_ = new Fl_Double_Window(1000, 900, "FSC");
        halfBit_ = new Fl_Group(0, 0, 1000, 900);
        // A new Fl_Group becomes the current group; without this end() the sigma group would
        // become a child of the half-bit group and be hidden along with it.
        halfBit_->end();
        sigma_ = new Fl_Group(0, 0, 1000, 900);
        sigma_->end();
        sigma_->hide();
        window_->end();
        window_->show();
        ASSERT_TRUE(waitDrawn(window_));
    }
    void TearDown() override {
        // Deleting the window also deletes both groups and the plots in them.
        delete window_;
        std::filesystem::remove_all(dir_);
        DialogTest::TearDown();
    }
    std::string write(const std::string& body) {
        const std::string path = (dir_ / "run_fsc.plt").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    // Comparison k falls with 2 + k, so that tests can tell the groups apart by their crossings;
    // each sigma section starts with three zeros.
    std::string comparisons(int n) {
        std::string s;
        for (int k = 0; k < n; ++k)
            s += fscSection("FSC - 1/2 Bit (loc #" + std::to_string(k + 1) + ")", 32, 2.0 + k, 0) +
                 fscSection("FSC - 3 Sigma (loc #" + std::to_string(k + 1) + ")", 32, 2.0 + k, 3);
        return s;
    }
    // Looks at direct children only and gives null when there is no plot.
    static FSCPlot* plotOf(Fl_Group* group) {
        for (int i = 0; i < group->children(); ++i)
            if (auto* p = dynamic_cast<FSCPlot*>(group->child(i))) return p;
        return nullptr;
    }
    std::filesystem::path dir_;
    Fl_Double_Window* window_ = nullptr;
    Fl_Group* halfBit_ = nullptr;
    Fl_Group* sigma_ = nullptr;
};

TEST_F(FscPlotWindow, TwoComparisonsStepBothTabsTogether) {
    FSCPlotStruct plots;
    ASSERT_TRUE(fillFscTabs(write(comparisons(2)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    ASSERT_EQ(plots.halfBit.size(), 2u);
    ASSERT_EQ(plots.sigma.size(), 2u);
    ASSERT_NE(plots.halfBitCounter, nullptr);
    ASSERT_NE(plots.sigmaCounter, nullptr);
    EXPECT_EQ(plots.halfBitCounter->maximum(), 2);
    EXPECT_EQ(plotOf(plots.halfBit[0])->crossings.crossingFrequency > 0, true);
    // the k-th group holds the k-th comparison: its FSC falls faster
    EXPECT_GT(plotOf(plots.halfBit[0])->crossings.crossingFrequency, plotOf(plots.halfBit[1])->crossings.crossingFrequency);
    EXPECT_TRUE(plots.halfBit[0]->visible() && !plots.halfBit[1]->visible());

    // The sigma tab shown (as its tab's click shows it), its counter one step up.
    halfBit_->hide();
    sigma_->show();
    // The click goes to the sigma counter alone; the half-bit counter and the groups of both tabs
    // must follow, the hidden tab included.
    clickCounterArrow(plots.sigmaCounter, true);
    EXPECT_EQ(plots.sigmaCounter->value(), 2);
    EXPECT_EQ(plots.halfBitCounter->value(), 2);
    EXPECT_TRUE(!plots.halfBit[0]->visible() && plots.halfBit[1]->visible());
    EXPECT_TRUE(!plots.sigma[0]->visible() && plots.sigma[1]->visible());
    sigma_->hide();
    halfBit_->show();
    clickCounterArrow(plots.halfBitCounter, false);
    EXPECT_EQ(plots.sigmaCounter->value(), 1);
    EXPECT_TRUE(plots.sigma[0]->visible() && !plots.sigma[1]->visible());
    EXPECT_TRUE(dialogs_.alerts.empty());

    // a refill clears the tabs and forgets the counters
    ASSERT_TRUE(fillFscTabs(write(comparisons(1)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    EXPECT_EQ(plots.halfBit.size(), 1u);
    // A single comparison leaves nothing to step through, so no counter is made.
    EXPECT_EQ(plots.halfBitCounter, nullptr);
    EXPECT_EQ(plots.sigmaCounter, nullptr);
    int counters = 0;
    // Null pointers alone would not show a counter widget left behind in the tab, so the children
    // are counted too.
    for (int i = 0; i < halfBit_->children(); ++i) counters += dynamic_cast<Fl_Counter*>(halfBit_->child(i)) != nullptr;
    EXPECT_EQ(counters, 0);
}

TEST_F(FscPlotWindow, UnusableFilesAreRefusedAndLeaveTheTabsCleared) {
    FSCPlotStruct plots;
    ASSERT_TRUE(fillFscTabs(write(comparisons(1)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    // Two half-bit sections against one sigma section. The good fill before it gives the tabs
    // something that the refusal has to clear.
    const std::string path = write(comparisons(1) + fscSection("FSC - 1/2 Bit (loc #2)", 8, 1, 0));
    EXPECT_FALSE(fillFscTabs(path, *halfBit_, *sigma_, FscWording::FscPages, plots));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Inconsistent number of plots in FSC PLT file: " + path);
    EXPECT_EQ(halfBit_->children(), 0);
    EXPECT_EQ(sigma_->children(), 0);
    EXPECT_TRUE(plots.halfBit.empty() && plots.sigma.empty());
    const std::string none = (dir_ / "none.plt").string();
    EXPECT_FALSE(fillFscTabs(none, *halfBit_, *sigma_, FscWording::FscPages, plots));
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening FSC PLT file: " + none);
}

TEST_F(FscPlotWindow, TheCriterionLineLeavesOutItsZerosAndTheTextsFollowTheCrossings) {
    FSCPlotStruct plots;
    ASSERT_TRUE(fillFscTabs(write(comparisons(1)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    FSCPlot* sigma = plotOf(plots.sigma[0]);
    ASSERT_NE(sigma, nullptr);
    // The values read keep all 32 points, zeros included; only the drawn line leaves some out.
    EXPECT_EQ(sigma->curves.criterionY.size(), 32u);
    int kept = 0;
    // The line's points are chained backwards, so the count starts at criterionCurve and follows
    // previous() to null: 32 - 3 = 29.
    for (const Ca_LinePoint* p = sigma->criterionCurve; p != nullptr; p = p->previous()) ++kept;
    EXPECT_EQ(kept, 29);   // three zeros left out
    EXPECT_EQ(sigma->line0143, nullptr);
    FSCPlot* half = plotOf(plots.halfBit[0]);
    EXPECT_NE(half->line0143, nullptr);
    // the text box below the plot tells the resolution of the crossing
    std::string text;
    // Takes the label of the last labelled child other than the plot.
    for (int i = 0; i < plots.halfBit[0]->children(); ++i)
        if (plots.halfBit[0]->child(i) != half && plots.halfBit[0]->child(i)->label())
            text = plots.halfBit[0]->child(i)->label();
    EXPECT_EQ(text, fscHalfBitText(half->crossings, FscWording::FscPages).text);
    if (const char* shots = std::getenv("KX_SHOTS")) {
        window_->redraw();
        ASSERT_TRUE(waitDrawn(window_));
        writeWindowPicture(window_, std::string(shots) + "/fsc_plot.ppm");
    }
}

// Each plot names its lines in a legend on the canvas, drawn (and saved) in the lines' colours.
TEST_F(FscPlotWindow, ALegendNamesTheCurvesAndThe0143Line) {
    FSCPlotStruct plots;
    ASSERT_TRUE(fillFscTabs(write(comparisons(1)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    struct Case {
        Fl_Group* tab;
        Fl_Group* group;
        std::vector<std::string> texts;
        std::vector<bool> red;
    };
    const std::vector<Case> cases = {
        {halfBit_, plots.halfBit[0], {"FSC", "\u00bd-bit curve", "0.143 criterion"}, {true, false, false}},
        {sigma_, plots.sigma[0], {"FSC", "3 Sigma curve"}, {true, false}}};
    for (const Case& c : cases) {
        // Both groups cover the same area, so both are hidden before the case's own tab is shown
        // and drawn.
        halfBit_->hide();
        sigma_->hide();
        c.tab->show();
        window_->redraw();
        ASSERT_TRUE(waitDrawn(window_));
        FSCPlot* plot = plotOf(c.group);
        ASSERT_NE(plot, nullptr);
        ASSERT_NE(plot->legend, nullptr);
        FscLegend& legend = *plot->legend;
        std::vector<std::string> texts;
        for (const FscLegend::Entry& e : legend.entries) texts.push_back(e.text);
        EXPECT_EQ(texts, c.texts);
        // in the canvas's upper right corner, clear of the axes
        EXPECT_GE(legend.x(), plot->canvas->x());
        EXPECT_LE(legend.x() + legend.w(), plot->canvas->x() + plot->canvas->w());
        EXPECT_GE(legend.y(), plot->canvas->y());
        EXPECT_LT(legend.y() + legend.h(), plot->canvas->y() + plot->canvas->h() / 3);
        int width = 0, height = 0;
        const std::vector<unsigned char> rgb = plot->pixels(width, height);
        // Three bytes per pixel and no padding between rows; the index below relies on this.
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < legend.entries.size(); ++i) {
            int sx = 0, sy = 0, sw = 0, sh = 0;
            legend.sampleBox(i, sx, sy, sw, sh);
            int red = 0, blue = 0;
            for (int y = sy; y < sy + sh; ++y)
                for (int x = sx; x < sx + sw; ++x) {
                    // The sample box is in the window's coordinates while the buffer starts at the
                    // plot's corner, hence the subtraction. In a plot 900 wide, a pixel 5 right
                    // and 2 down of that corner starts at byte (2 * 900 + 5) * 3 = 5415.
                    const unsigned char* p = &rgb[(static_cast<std::size_t>(y - plot->y()) * width + (x - plot->x())) * 3];
                    // Counts only strong red or blue; white, black and grey pixels fall in neither
                    // sum.
                    red += p[0] > 200 && p[1] < 60 && p[2] < 60;
                    blue += p[2] > 200 && p[0] < 60 && p[1] < 60;
                }
            // A line's sample must show its own colour in more than 10 pixels and the other colour
            // in none, so swapped colours fail as well as missing ones.
            EXPECT_GT(c.red[i] ? red : blue, 10) << texts[i];
            EXPECT_EQ(c.red[i] ? blue : red, 0) << texts[i];
        }
    }
}

TEST_F(FscPlotWindow, SaveWritesThePlotAsJpegAndReportsAFileNotMade) {
    iPrefix = "proj";
    iCWD = dir_.string();
    FSCPlotStruct plots;
    ASSERT_TRUE(fillFscTabs(write(comparisons(1)), *halfBit_, *sigma_, FscWording::FscPages, plots));
    window_->redraw();
    ASSERT_TRUE(waitDrawn(window_));
    FSCPlot* plot = plotOf(plots.halfBit[0]);
    const std::string jpeg = (dir_ / "saved.jpg").string();
    // The chooser's answer is queued before the callback runs, as save_cb2 asks for the name
    // itself; a call with nothing queued acts as a cancelled chooser.
    dialogs_.chosen.push_back({jpeg});
    FSCPlot::save_cb2(plot);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].proposedName, "proj_fsc.jpg");
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_EQ(dialogs_.choosers[0].directory, dir_.string());
    EXPECT_TRUE(dialogs_.alerts.empty());
    Fl_JPEG_Image picture(jpeg.c_str());
    // The saved picture has the size of the whole plot widget, not just of its canvas.
    EXPECT_EQ(picture.w(), plot->w());
    EXPECT_EQ(picture.h(), plot->h());

    // The folder does not exist, so the file cannot be created even though a name was chosen.
    dialogs_.chosen.push_back({(dir_ / "no such folder" / "x.jpg").string()});
    FSCPlot::save_cb2(plot);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "File not created.");
    // With an empty prefix the proposed name loses the underscore too: fsc.jpg instead of
    // proj_fsc.jpg.
    iPrefix.clear();
    FSCPlot::save_cb2(plot);   // cancelled: nothing happens
    EXPECT_EQ(dialogs_.choosers.back().proposedName, "fsc.jpg");
    EXPECT_EQ(dialogs_.alerts.size(), 1u);
}

}  // namespace
