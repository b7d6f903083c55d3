// The global histogram in a shown window against the morvash stand-in (and small scripted
// programs in its place): the answers typed, the sliders ranged from the keys or from the curve,
// the key file of a run without a project, the markers, the print-out switch, failures keeping
// the print-out, and no temporary file left behind.
#include "../shell/win_fixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Toggle_Button.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pair_fixture.h"
#include "plot/plot_widget.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/gallery.h"
#include "viewers/grey_histogram.h"

using namespace wintest;
using namespace pair_fixture;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so loggedAnswers() returns no answers when
// there is no transcript, and the size checks fail before an answer is indexed.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answers of the last morvash run in the transcript, in order.
std::vector<std::string> loggedAnswers(const fs::path& dir) {
    // An answer is what follows the first ": " of its line, so "a: b: c" gives "b: c". A line
    // without that separator is taken whole.
    std::vector<std::string> out;
    std::istringstream in(readText(dir / ".standin_morvash.log"));
    std::string line;
    while (std::getline(in, line)) {
        // This check has to come before the skip below, which drops every line starting with '@',
        // the run marker too. Emptying the list here leaves the answers of the last run alone.
        if (line.rfind("@RUN:", 0) == 0) out.clear();
        if (line.empty() || line[0] == '@') continue;
        const std::size_t colon = line.find(": ");
        out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return out;
}

// The prefix has no underscore, so it matches both the ".myHistogram_" plot files and the
// ".myHistogramKeys_" key files. Subdirectories are not searched.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".myHistogram", 0) == 0) out.push_back(n);
    }
    return out;
}

// The columns of a plot page holding at least `least` pure red pixels (the marker lines).
std::vector<int> redColumns(KorvexPlot* plot, int least = 20) {
    // pagePixels() sets w and h, which then drive the loops. Columns are collected from left to
    // right, so front() is the leftmost marker and back() the rightmost, even when a line is
    // several pixels wide and gives several entries.
    int w = 0, h = 0;
    const std::vector<unsigned char> px = plot->pagePixels(w, h);
    std::vector<int> out;
    for (int x = 0; x < w; ++x) {
        int n = 0;
        for (int y = 0; y < h; ++y) {
            // Rows follow one another with three bytes a pixel: with w = 500, the pixel x = 2, y =
            // 1 starts at byte (500 + 2) * 3 = 1506.
            const unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
            // The limits leave some room around pure red, and the count over the whole height
            // keeps a column with a few red pixels from passing as a marker line.
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++n;
        }
        if (n >= least) out.push_back(x);
    }
    return out;
}

// Gives each test a temporary working directory of its own with a project file, and a shown window
// holding the widgets a HistogramPanel points to. The histogram code also works on globals (iCWD,
// projectFile, outputDisplay, the marker and plot pointers), so SetUp() and TearDown() have to set
// and clear these around every test.
class HistogramTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Kept before the directory changes, since TearDown() goes back to it.
        old_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kx_win_hist_XXXXXX").string();
        // mkdtemp() writes the real name over the XXXXXX in the string itself, so dir_ can be
        // taken from pattern after this call and not before.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        iCWD = dir_.string() + "/";
        // KX_TEST_ROOT, when set, wins over the root compiled in. The variable is overwritten for
        // every test, so a root left by scriptedMorvash() does not reach the next one.
        const char* root = std::getenv("KX_TEST_ROOT");
        ::setenv("KORVEX_ROOT", root ? root : KX_INSTALL_ROOT, 1);
        projectFile = ".korvex_project_XXXXhist";
        std::ofstream(dir_ / projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";

        // An FLTK group is the current parent from its construction to its end(), so the widgets
        // made below become children of the window and are deleted with it.
        window_ = new Fl_Double_Window(600, 420, "histogram test");
        panel_.statisticsButton = new Fl_Button(130, 10, 300, 25, "Calculate global &statistics");
        panel_.histogramTitle = new Fl_Box(5, 10, 550, 40, "Histogram of the global density values");
        panel_.histogramTitle->hide();
        panel_.histogramGroup = new Fl_Group(5, 50, 550, 315);
        panel_.histogramArea = new Fl_Group(5, 50, 550, 240);
        panel_.histogramArea->box(FL_DOWN_BOX);
        // Closed at once, so that the labels, sliders and toggle below go into histogramGroup and
        // the area starts empty.
        panel_.histogramArea->end();
        panel_.minimumLabel = new Fl_Box(5, 290, 150, 20);
        panel_.minimumSlider = new Fl_Slider(5, 310, 150, 25, "Left");
        panel_.maximumLabel = new Fl_Box(400, 290, 150, 20);
        panel_.maximumSlider = new Fl_Slider(400, 310, 150, 25, "Right");
        for (Fl_Slider* s : {panel_.minimumSlider, panel_.maximumSlider}) s->type(FL_HOR_NICE_SLIDER);
        showCalculations_ = new Fl_Toggle_Button(200, 310, 150, 25, "Show Calculations");
        showCalculations_->deactivate();
        panel_.showCalculationsButton = showCalculations_;
        panel_.histogramGroup->end();
        // Starts inactive, so a test can tell from active() whether greyHistogramButton() accepted
        // the input.
        panel_.histogramGroup->deactivate();
        window_->end();
        window_->show();
        settle();
    }
    void TearDown() override {
        // Has to come before the window is deleted, because the panel's pointers lead to widgets
        // of that window.
        resetGreyHistogram(HistogramPage::Display, panel_);
        delete window_;
        settle();
        // The output panels are reached through a global array that outlives the window. Clearing
        // both entries keeps the next test from following a pointer into deleted widgets.
        outputDisplay[27] = outputDisplay[28] = nullptr;
        iCWD.clear();
        projectFile.clear();
        // The process leaves the directory before it is removed.
        fs::current_path(old_);
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    // A REAL stack of n images of 24 x 16 whose densities run from lo to hi, denser towards lo.
    void stack(const std::string& base, int n, double lo, double hi) {
        // total is n * 384, which has no factor in common with 37 for the stacks used here, so (i
        // * 37) % total takes each value from 0 to total - 1 once, in scattered order. Thus t
        // reaches exactly 0 and 1, and lo and hi both occur as true extremes. Squaring t crowds
        // the values towards lo: for -2 to 6, t = 0.5 gives 0, not 2.
        PairSpec s;
        s.type = "REAL";
        s.width = 24;
        s.height = 16;
        s.count = n;
        std::vector<double> v;
        const int total = n * 24 * 16;
        for (int i = 0; i < total; ++i) {
            const double t = static_cast<double>((i * 37) % total) / (total - 1);
            v.push_back(lo + (hi - lo) * t * t);
        }
        writePair(base, s, v);
    }
    // A root of our own whose stand/morvash.e is the given shell script.
    void scriptedMorvash(const std::string& body) {
        // The script first reads the seven answers, in the order the first test checks, so a body
        // can use $plt for the histogram file and $proj for the project or key file. A second call
        // in the same test replaces the script.
        const fs::path root = dir_ / "fakeroot";
        fs::create_directories(root / "stand");
        const fs::path prog = root / "stand" / "morvash.e";
        // The temporary stream closes the file at the end of this statement, so the script is
        // complete on disk before it is made executable and run.
        std::ofstream(prog) << "#!/bin/sh\nread mode; read input; read plt; read loc; read bins; read yn; read proj\n"
                            << body;
        ::chmod(prog.c_str(), 0755);
        ::setenv("KORVEX_ROOT", root.c_str(), 1);
    }
    // Gives an empty string when there is no output panel yet, so it can be used in any failure
    // message. text() hands over a malloc'ed copy, which is freed here.
    std::string printout() const {
        KorvexOutput* o = outputDisplay[27];
        if (!o) return {};
        char* t = o->buffer()->text();
        std::string s = t;
        std::free(t);
        return s;
    }
    // The panel only points to its widgets; window_ owns them.
    HistogramPanel panel_;
    Fl_Toggle_Button* showCalculations_ = nullptr;
    Fl_Double_Window* window_ = nullptr;
    fs::path old_, dir_;
};

}  // namespace

TEST_F(HistogramTest, StandinRunRangesTheSlidersFromTheKeys) {
    stack("stack", 3, -2.0, 6.0);
    ASSERT_TRUE(greyHistogramButton(panel_, "stack"));
    EXPECT_TRUE(panel_.histogramGroup->active());
    EXPECT_TRUE(panel_.histogramTitle->visible());
    EXPECT_FALSE(panel_.statisticsButton->visible());
    const HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    ASSERT_TRUE(out.succeeded) << printout();
    // The three flags are separate: a program can succeed without a plot, and a histogram can be
    // plotted without giving slider ranges, as tests below show.
    ASSERT_TRUE(out.plotted && out.ranged);

    const std::vector<std::string> answers = loggedAnswers(dir_);
    // An ASSERT, because the lines below index the answers.
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(answers[0], "GUI_GLOBAL");
    EXPECT_EQ(answers[1], "stack");
    EXPECT_EQ(answers[2].rfind("./.myHistogram_", 0), 0u) << answers[2];
    EXPECT_EQ(answers[2].substr(answers[2].size() - 4), ".plt");
    EXPECT_EQ(answers[3], "0,0");
    EXPECT_EQ(answers[4], "64,79");
    EXPECT_EQ(answers[5], "NO");
    EXPECT_EQ(answers[6], projectFile);

    // the keys are the true extremes; the step is the bin width of 64 bins
    const double step = 8.0 / 64;
    // With a step of 8 / 64 = 0.125 the left slider runs from -2 to 5.875 and the right one from
    // -1.875 to 6. Each range stops one step short of the other limit, which keeps the two limits
    // at least a bin apart.
    EXPECT_NEAR(panel_.minimumSlider->minimum(), -2.0, 1e-6);
    EXPECT_NEAR(panel_.minimumSlider->maximum(), 6.0 - step, 1e-5);
    EXPECT_NEAR(panel_.minimumSlider->value(), -2.0, 1e-6);
    EXPECT_NEAR(panel_.maximumSlider->minimum(), -2.0 + step, 1e-5);
    EXPECT_NEAR(panel_.maximumSlider->maximum(), 6.0, 1e-6);
    EXPECT_NEAR(panel_.maximumSlider->value(), 6.0, 1e-6);
    EXPECT_NEAR(panel_.minimumSlider->step(), step, 1e-5);
    EXPECT_EQ(std::string(panel_.minimumLabel->label()), "-2");
    EXPECT_EQ(std::string(panel_.maximumLabel->label()), "6");

    ASSERT_NE(korvexFileDisplayHistogramPlot, nullptr);
    EXPECT_TRUE(korvexFileDisplayHistogramPlot->visible());
    EXPECT_EQ(korvexFileDisplayHistogramPlot->barCount, 64);
    ASSERT_NE(korvexFileDisplayMarkerLeft, nullptr);
    ASSERT_NE(korvexFileDisplayMarkerRight, nullptr);
    // Markers are placed in plot units, a density times xFactor, while the sliders hold plain
    // densities. The factor is kept for the marker checks after the moves below.
    const double f = korvexFileDisplayHistogramPlot->xFactor;
    EXPECT_NEAR(korvexFileDisplayMarkerLeft->x, -2.0 * f, 1e-6);
    EXPECT_NEAR(korvexFileDisplayMarkerRight->x, 6.0 * f, 1e-6);
    EXPECT_FALSE(outputDisplay[27]->visible());
    EXPECT_TRUE(showCalculations_->active());
    EXPECT_TRUE(leftovers(dir_).empty());

    // the print-out and back
    showCalculations_->value(1);
    // Setting value() on an FLTK button does not run its callback, so the switch is called by hand
    // and reads the new state. The label names the view that the next press brings.
    greyHistogramOutputSwitch(HistogramPage::Display, panel_);
    EXPECT_TRUE(outputDisplay[27]->visible());
    EXPECT_FALSE(korvexFileDisplayHistogramPlot->visible());
    EXPECT_EQ(std::string(showCalculations_->label()), "Show Profile");
    EXPECT_NE(printout().find("Densities of 3 images"), std::string::npos);
    // sliders do nothing while the print-out is shown
    panel_.minimumSlider->value(1.0);
    // The refused move leaves the slider at 1.0 but must not shift the marker: the pixel check
    // further down relies on the left line still standing at -2.
    EXPECT_FALSE(greyHistogramSliderMoved(HistogramPage::Display, panel_, panel_.minimumSlider));
    showCalculations_->value(0);
    greyHistogramOutputSwitch(HistogramPage::Display, panel_);
    EXPECT_EQ(std::string(showCalculations_->label()), "Show Calculation");
    EXPECT_TRUE(korvexFileDisplayHistogramPlot->visible());

    // on the screen: two red lines, at the ends of the bars
    settle();
    const std::vector<int> before = redColumns(korvexFileDisplayHistogramPlot);
    ASSERT_GE(before.size(), 2u);
    const int leftLine = before.front(), rightLine = before.back();
    // The distance shows that front and back belong to two lines and not to the two edges of a
    // single one.
    EXPECT_GT(rightLine - leftLine, 300);

    // a limit move redraws its marker and its label; crossing puts the slider back
    panel_.minimumSlider->value(2.0);
    // On the span from -2 to 6 the density 2 lies at (2 + 2) / 8 = 0.5, hence the half-way
    // position expected on the screen below.
    ASSERT_TRUE(greyHistogramSliderMoved(HistogramPage::Display, panel_, panel_.minimumSlider));
    EXPECT_NEAR(korvexFileDisplayMarkerLeft->x, 2.0 * f, 1e-6);
    settle();
    const std::vector<int> moved = redColumns(korvexFileDisplayHistogramPlot);
    ASSERT_GE(moved.size(), 2u);
    // half-way between the ends: the old line is gone, the new one drawn, the right one kept
    EXPECT_NEAR(moved.front(), leftLine + (rightLine - leftLine) / 2.0, 3.0);
    EXPECT_EQ(moved.back(), rightLine);
    panel_.minimumSlider->value(1.0);
    ASSERT_TRUE(greyHistogramSliderMoved(HistogramPage::Display, panel_, panel_.minimumSlider));
    EXPECT_NEAR(korvexFileDisplayMarkerLeft->x, 1.0 * f, 1e-6);
    EXPECT_EQ(std::string(panel_.minimumLabel->label()), "1");
    // An accepted move of one limit also shifts the range of the other slider: its lower end is
    // now 1 + 0.125 = 1.125.
    EXPECT_NEAR(panel_.maximumSlider->minimum(), 1.0 + step, 1e-5);
    // 0.5 lies below the 1.125 just set. value() does not clamp to the bounds, so the crossing
    // value does reach the handler, which returns true and restores 6, the last accepted limit.
    panel_.maximumSlider->value(0.5);
    ASSERT_TRUE(greyHistogramSliderMoved(HistogramPage::Display, panel_, panel_.maximumSlider));
    EXPECT_NEAR(panel_.maximumSlider->value(), 6.0, 1e-6);
    EXPECT_NEAR(korvexFileDisplayMarkerRight->x, 6.0 * f, 1e-6);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(HistogramTest, WithoutAProjectTheKeysComeFromAFileOfTheRun) {
    // An empty project name makes the run pass a temporary key file as its seventh answer, where
    // the first test found the project file.
    projectFile.clear();
    stack("stack", 2, 100.0, 2600.0);
    const HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    ASSERT_TRUE(out.succeeded && out.ranged) << printout();
    const std::vector<std::string> answers = loggedAnswers(dir_);
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(answers[6].rfind("./.myHistogramKeys_", 0), 0u) << answers[6];
    EXPECT_FALSE(fs::exists(dir_ / answers[6]));   // read, then removed
    EXPECT_TRUE(leftovers(dir_).empty());
    // densities up to 2600 are plotted in thousands; the sliders stay in densities
    ASSERT_NE(korvexFileDisplayHistogramPlot, nullptr);
    EXPECT_NEAR(korvexFileDisplayHistogramPlot->xFactor, 0.001, 1e-12);
    EXPECT_NEAR(panel_.minimumSlider->minimum(), 100.0, 1e-3);
    EXPECT_NEAR(panel_.maximumSlider->maximum(), 2600.0, 1e-3);
    // 64 bins over 2500 give a step of 39.0625 in densities, while the right marker stands at 2600
    // * 0.001 = 2.6 in plot units.
    EXPECT_NEAR(panel_.minimumSlider->step(), 2500.0 / 64, 1e-3);
    EXPECT_NEAR(korvexFileDisplayMarkerRight->x, 2.6, 1e-6);
}

TEST_F(HistogramTest, KeysAbsentOrTwoBins) {
    // The images run from 0 to 1 but the scripted curve from 1.5 to 3, so the ranges below can
    // come from nothing but the curve.
    stack("stack", 1, 0, 1);
    // no keys: the curve's first to last bin
    scriptedMorvash("printf 'T\\nNumber\\nDensity\\n5 1.5 1\\n7 2.0 1\\n9 2.5 1\\n4 3.0 1\\n' > \"$plt\"\n");
    HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    ASSERT_TRUE(out.ranged) << printout();
    // The bins at 1.5, 2.0, 2.5 and 3.0 give a step of 0.5: the left slider ends one step before
    // 3.0 and the right one begins one step after 1.5.
    EXPECT_DOUBLE_EQ(panel_.minimumSlider->minimum(), 1.5);
    EXPECT_DOUBLE_EQ(panel_.minimumSlider->maximum(), 2.5);
    EXPECT_DOUBLE_EQ(panel_.maximumSlider->minimum(), 2.0);
    EXPECT_DOUBLE_EQ(panel_.maximumSlider->maximum(), 3.0);
    // two bins: plotted, but no ranges and no markers
    panel_.minimumSlider->bounds(0, 1);
    // The bounds 0 to 1 set just above serve as a mark: if the maximum is still 1 after this run,
    // the slider ranges were left alone. The markers of the run before have to be gone all the
    // same.
    scriptedMorvash("printf 'T\\nNumber\\nDensity\\n5 1.5 1\\n7 2.0 1\\n' > \"$plt\"\n");
    out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    EXPECT_TRUE(out.plotted);
    EXPECT_FALSE(out.ranged);
    EXPECT_EQ(korvexFileDisplayMarkerLeft, nullptr);
    EXPECT_DOUBLE_EQ(panel_.minimumSlider->maximum(), 1.0);
    EXPECT_TRUE(leftovers(dir_).empty());
}

TEST_F(HistogramTest, FailuresKeepThePrintOutAndLeaveNoFile) {
    stack("stack", 1, 0, 1);
    // a program that writes its files and then fails
    scriptedMorvash("printf 'T\\nN\\nD\\n5 1 1\\n6 2 1\\n7 3 1\\n' > \"$plt\"\necho '5003_GREY_HIST_MIN: 1' > \"$proj\"\n"
                    "echo 'partial output'\nexit 1\n");
    // Without a project, $proj is the temporary key file, so the script leaves two files behind
    // and the check for leftovers covers both.
    projectFile.clear();
    HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    EXPECT_FALSE(out.succeeded);
    ASSERT_NE(outputDisplay[27], nullptr);
    EXPECT_TRUE(outputDisplay[27]->visible());
    EXPECT_NE(printout().find("partial output"), std::string::npos);
    // The script wrote a valid curve of three bins, so what keeps the plot away is the exit
    // status.
    EXPECT_EQ(korvexFileDisplayHistogramPlot, nullptr);
    EXPECT_FALSE(showCalculations_->active());
    EXPECT_TRUE(leftovers(dir_).empty());
    // Show Calculations after a failed plot: the print-out, then nothing
    showCalculations_->value(1);
    // With no plot to go back to, switching the toggle off merely hides the print-out.
    greyHistogramOutputSwitch(HistogramPage::Display, panel_);
    EXPECT_TRUE(outputDisplay[27]->visible());
    showCalculations_->value(0);
    greyHistogramOutputSwitch(HistogramPage::Display, panel_);
    EXPECT_FALSE(outputDisplay[27]->visible());

    // a successful run without its histogram file
    scriptedMorvash("echo done\n");
    // Cleared so that the count below holds the alerts of this run alone.
    dialogs_.alerts.clear();
    out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    EXPECT_TRUE(out.succeeded);
    EXPECT_FALSE(out.plotted);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    // The file name differs from run to run, so just the beginning of the message is compared.
    EXPECT_EQ(dialogs_.alerts[0].rfind("Error opening file: ./.myHistogram_", 0), 0u) << dialogs_.alerts[0];
    // the Movie page says nothing then
    dialogs_.alerts.clear();
    out = runGreyLevelHistogram(HistogramPage::Movie, panel_, "stack");
    EXPECT_TRUE(dialogs_.alerts.empty());
    // TearDown() resets the Display page but not this one, so the Movie page's state is dropped
    // here, while the panel's widgets still exist.
    resetGreyHistogram(HistogramPage::Movie, panel_);

    // no stand-in at all: the runner's alert, the panel kept
    ::setenv("KORVEX_ROOT", (dir_ / "noroot").c_str(), 1);
    // The root set above does not exist, so there is no program to start.
    out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    EXPECT_FALSE(out.succeeded);
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_NE(outputDisplay[27], nullptr);
    EXPECT_TRUE(leftovers(dir_).empty());
}

// A working directory where no temporary file can be made (here one removed while it is the
// current one): morvash is not started with a fixed name for its files, and the alert says why.
TEST_F(HistogramTest, NoRunWhereNoTemporaryFileCanBeMade) {
    stack("stack", 1, 0, 1);
    // The script touches this file as its first act after the reads, so its absence proves that
    // morvash was not started. The path is absolute and lies outside the directory removed below.
    const fs::path ran = dir_ / "ran";
    scriptedMorvash("touch '" + ran.string() + "'\necho done\n");
    fs::create_directory(dir_ / "gone");
    fs::current_path(dir_ / "gone");
    // A Unix process may keep a removed directory as its current one, but creating a file there
    // fails with ENOENT, the reason the alert has to end with.
    fs::remove(dir_ / "gone");
    const HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    // Back to an existing directory before the checks and TearDown() use the file system.
    fs::current_path(dir_);
    EXPECT_FALSE(out.succeeded);
    EXPECT_FALSE(fs::exists(ran));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: No temporary file can be made in ", 0), 0u) << dialogs_.alerts[0];
    EXPECT_NE(dialogs_.alerts[0].find(": No such file or directory"), std::string::npos) << dialogs_.alerts[0];
}

TEST_F(HistogramTest, ButtonRefusesEmptyAndMissingInput) {
    // An empty name and a name without a file are refused with different alerts, compared below in
    // this order. Neither refusal may change the panel from the state SetUp() gave it.
    EXPECT_FALSE(greyHistogramButton(panel_, ""));
    EXPECT_FALSE(greyHistogramButton(panel_, "nothere"));
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[0], "Please select an KORVEX image file first");
    EXPECT_EQ(dialogs_.alerts[1], "Please select an existing KORVEX image file first");
    EXPECT_FALSE(panel_.histogramGroup->active());
    EXPECT_TRUE(panel_.statisticsButton->visible());
    // no histogram yet: slider moves change nothing
    EXPECT_FALSE(greyHistogramSliderMoved(HistogramPage::Display, panel_, panel_.minimumSlider));
}

TEST_F(HistogramTest, NewInputRefusedWhileTheRunWritesIntoTheArea) {
    stack("stack", 1, 0, 1);
    // The sleep keeps the run going past the 0.3 s of the timer below. Its three bins are enough
    // for slider ranges, unlike the two bins in an earlier test.
    scriptedMorvash("sleep 1\nprintf 'T\\nN\\nD\\n5 1 1\\n6 2 1\\n7 3 1\\n' > \"$plt\"\n");
    // FLTK takes a plain function and a void pointer for a timeout, so the callback cannot capture
    // anything and gets its panel and leaves its results through this struct.
    struct Probe {
        bool refused = false, running = false;
        HistogramPanel* panel = nullptr;
    } probe;
    probe.panel = &panel_;
    // The timer can fire during the run because runGreyLevelHistogram() lets FLTK handle events
    // while it waits for the program. This is also how a user could choose a new file in the
    // middle of a run.
    Fl::add_timeout(0.3, [](void* d) {
        auto* p = static_cast<Probe*>(d);
        p->running = greyHistogramRunning(HistogramPage::Display);
        p->refused = refuseInputWhileHistogramRuns(HistogramPage::Display);
        resetGreyHistogram(HistogramPage::Display, *p->panel);   // must not delete the live panel
    }, &probe);
    const HistogramOutcome out = runGreyLevelHistogram(HistogramPage::Display, panel_, "stack");
    EXPECT_TRUE(probe.running);
    EXPECT_TRUE(probe.refused);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_NE(dialogs_.popups[0].first.find("histogram"), std::string::npos);
    // Holds only if the reset called during the run left the panel and its plot in place.
    EXPECT_TRUE(out.ranged);
    EXPECT_FALSE(greyHistogramRunning(HistogramPage::Display));
    // Once the run is over the same call lets new input through.
    EXPECT_FALSE(refuseInputWhileHistogramRuns(HistogramPage::Display));
}

TEST_F(HistogramTest, GalleryTakesTheGlobalLimits) {
    stack("stack", 2, 0, 10);
    // Makes the window the current parent again, so that the gallery becomes its child.
    window_->begin();
    auto* g = new KorvexGallery(5, 5, 590, 400, nullptr, "stack", nullptr, 0, 0, nullptr, 0, 0, 0, false, false, false,
                                0, false, false, false, true, false, false, 4.0);
    window_->end();
    // The limits are applied to a gallery that has already loaded once, so this is a change of
    // contrast on images in place.
    ASSERT_TRUE(waitFor([&] { return g->loadings >= 1; }));
    useGlobalLimitsInGallery(g, 2.0, 7.0);
    EXPECT_EQ(g->contrastMenu->value(), 3);
    EXPECT_STREQ(g->contrastMenu->text(), "Global Min/Max");
    EXPECT_FALSE(g->warnOnLargeFile);
    EXPECT_FALSE(g->contrastGroup->active());
    // The statistics finish some time after the call, and waiting for them keeps the delete below
    // from falling into the middle of that work.
    ASSERT_TRUE(waitFor([&] { return g->statistics != nullptr && !g->statisticsBusy; }));
    useGlobalLimitsInGallery(nullptr, 0, 1);   // no gallery: nothing happens
    // A deleted FLTK widget takes itself out of its parent, so TearDown() does not delete the
    // gallery a second time with the window.
    delete g;
}
