// The Plot viewer page on screen: a PLT file by Browse, 24 one-line images at six curves per plot,
// a colour picked for curve 2 on every page, Reset, the preset from the project file, the toggle,
// and the files the page refuses.
#include "../pages/common/type_name.h"
#include "../shell/win_fixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "pair_fixture.h"
#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"
#include "viewers/plot_page.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// Each test runs the real page in a window of its own, with a fresh temporary directory as both
// the process's and the front end's working directory. The tests work the widgets, let the event
// loop settle, then compare the widgets, the recorded dialogs, the project file and the page's
// globals. Those globals outlive a test, so SetUp and TearDown both reset the plot's colours,
// styles and grids.
class PlotPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kx_plotpage_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own buffer, and dir_ can only be taken after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Saved before the change of directory; TearDown goes back there before it removes dir_.
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);
        // The front end's directory string ends in a slash; an empty string means that none is
        // chosen, which the toggle test uses.
        iCWD = dir_.string() + "/";
        projectFile = (dir_ / "project.kxp").string();
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // anything reads it. The tests write their plot files the same way.
        std::ofstream(projectFile) << "PROJECT: test\n";
        korvexPlotColorsVector.clear();
        korvexPlotStylesVector.clear();
        korvexPlotGridsOption = 0;
        // A new window is FLTK's current group until end(), so the widgets the three makers create
        // become its children and are deleted with it.
        window_ = new Fl_Double_Window(1540, 900, "plot page");
        makeKorvexFilePlotTopLeft(15, 55, 560, 100);
        makeKorvexFilePlotBottomLeft(15, 160, 560, 680);
        makeKorvexFilePlotRight(585, 55, 935, 785);
        window_->end();
        window_->show();
        settle();
    }
    void TearDown() override {
        delete window_;
        settle();
        // The window owned the plot, so the global would be left pointing at a deleted widget.
        korvexFilePlot = nullptr;
        korvexPlotColorsVector.clear();
        korvexPlotStylesVector.clear();
        korvexPlotGridsOption = 0;
        fs::current_path(oldCwd_);
        iCWD.clear();
        projectFile.clear();
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    KorvexFilePlotBottomLeft& controls() { return *korvexFilePlotBottom; }
    std::string field() { return korvexFilePlotTop->inputFile->text(); }
    // A pair of `count` one-line images of 32 pixels; image i rises with slope i + 1.
    void writeCurves(const std::string& base, int count, int lines = 1) {
        pair_fixture::PairSpec s;
        s.width = 32;
        s.height = lines;
        s.count = count;
        std::vector<double> values;
        // Values go image by image, line by line, 32 to a line. The line number does not enter, so
        // all lines of an image are alike: image 2 runs 0, 3, 6 up to 3 * 31 = 93.
        for (int i = 0; i < count; ++i)
            for (int l = 0; l < lines; ++l)
                for (int j = 0; j < 32; ++j) values.push_back((i + 1) * j);
        pair_fixture::writePair((dir_ / base).string(), s, values);
    }
    // The names in the test directory that begin with ".temporary". The tests expect none once the
    // page has settled, whether the file was plotted or refused.
    std::vector<std::string> temporaryPlots() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(".temporary", 0) == 0) found.push_back(e.path().filename());
        return found;
    }
    // size() also counts submenu titles and the end marks of each level, so only the radio entries
    // tell how many choices there are. An empty menu has size 0 and gives 0.
    int radioItems(Fl_Menu_Button* m) {
        int n = 0;
        for (int i = 0; i < m->size(); ++i) n += m->menu()[i].radio() ? 1 : 0;
        return n;
    }
    // The path names the submenu and the entry, as in "Curve 2/Blue". A failed ASSERT here leaves
    // only this helper; the calling test records the failure and goes on.
    void pick(Fl_Menu_Button* m, const char* path) {
        const Fl_Menu_Item* item = m->find_item(path);
        ASSERT_NE(item, nullptr) << path;
        ASSERT_TRUE(pickMenuItem(m, item)) << path;   // with the keys, into the submenu
        settle();
    }
    // Pixels of each colour on the plot's visible page, from one drawing.
    std::vector<int> pixelsOf(const std::vector<Fl_Color>& colours) {
        int w = 0, h = 0;
        // One drawing serves all the colours asked for, so their counts can be compared with each
        // other.
        const std::vector<unsigned char> rgb = korvexFilePlot->pagePixels(w, h);
        std::vector<int> counts;
        for (Fl_Color c : colours) {
            unsigned char r, g, b;
            Fl::get_color(c, r, g, b);
            int n = 0;
            // Three bytes a pixel, and all three must match exactly: a pixel blended to another
            // shade at a line's edge is not counted.
            for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b;
            counts.push_back(n);
        }
        return counts;
    }
    int pixelsOf(Fl_Color c) { return pixelsOf(std::vector<Fl_Color>{c})[0]; }
    // Pages count from 1 as on the counter, while the plot's currentPlot counts from 0.
    void showPage(int page) {
        ASSERT_TRUE(stepCounterTo(korvexFilePlot->counter, page));
        settle();
    }

    fs::path dir_, oldCwd_;
    Fl_Double_Window* window_ = nullptr;
};

TEST_F(PlotPageTest, PltFileByBrowseIsPlottedAndRemembered) {
    // Three lines of text (title, vertical, horizontal), then rows of y, x and curve number: "0.5
    // 1 1" is the point x = 1, y = 0.5 of curve 1. Here curve 1 has three points and curve 2 has
    // two.
    std::ofstream(dir_ / "a.plt") << "Resolution\nFSC\nFrequency\n1 0 1\n0.5 1 1\n0.2 2 1\n0.9 0 2\n0.1 2 2\n";
    // The chooser's answer has to be queued before the click that opens it.
    dialogs_.chosen.push_back({(dir_ / "a.plt").string()});
    click(korvexFilePlotTop->browseButton);
    settle();
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_NE(dialogs_.choosers[0].filter.find("*.{hed,img,plt}"), std::string::npos);
    EXPECT_EQ(field(), "a");
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_EQ(korvexFilePlot->plotGroups.size(), 1u);
    // A plot file is stored by its bare name, an image pair with ".img" (see the next test); the
    // field shows both without extension.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_00_004_plotFileName"), "a");
    EXPECT_STREQ(controls().titleInput->value(), "Resolution");
    EXPECT_FALSE(controls().curvesGroup->visible());
    // Menus for curves 1 and 2, "Simple" and "Red" checked, the grids unchecked.
    EXPECT_EQ(radioItems(controls().styleMenu), 16);
    // 13 colours for each of the two curves, as the 16 above are 8 styles for each.
    EXPECT_EQ(radioItems(controls().colourMenu), 26);
    EXPECT_EQ(controls().gridMenu->size(), 4);   // three entries and the end
    EXPECT_TRUE(controls().styleMenu->find_item("Curve 2/Simple")->value());
    EXPECT_TRUE(controls().colourMenu->find_item("Curve 1/Red")->value());
    // Entry n - 1 belongs to curve n: red for curve 1, black for curve 2.
    EXPECT_EQ(korvexPlotColorsVector, (std::vector<unsigned>{FL_RED, FL_BLACK}));
    EXPECT_EQ(korvexPlotStylesVector, (std::vector<int>{6, 6}));
    // The inputs show the first display's extremes.
    EXPECT_DOUBLE_EQ(controls().xMinInput->value(), 0);
    EXPECT_DOUBLE_EQ(controls().xMaxInput->value(), 2);
    EXPECT_DOUBLE_EQ(controls().yMaxInput->value(), 1);

    // A grid entry: its bits for both axes, the plot rebuilt.
    pick(controls().gridMenu, "Major grid");
    EXPECT_EQ(korvexPlotGridsOption, 0xF0u);
    // The title input renames the page at once, without a new plot.
    const KorvexPlot* shown = korvexFilePlot;
    ASSERT_TRUE(typeOver(window_, controls().titleInput, "Renamed"));
    EXPECT_EQ(korvexFilePlot, shown);
    // The title has to reach both the stored data and the label that is drawn.
    EXPECT_EQ(korvexFilePlot->data->titles[0], "Renamed");
    EXPECT_STREQ(korvexFilePlot->plotGroups[0]->titleText.text, "Renamed");
}

TEST_F(PlotPageTest, OneLineImagesAtSixCurvesPerPlot) {
    writeCurves("lines", 24);
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "lines"));
    settle();
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_TRUE(controls().curvesGroup->visible());
    EXPECT_STREQ(controls().curvesInfo->label(), "There are a total of 24 curves in the file");
    EXPECT_DOUBLE_EQ(controls().curvesCounter->maximum(), 24);
    EXPECT_EQ(controls().curvesCounter->type(), FL_SIMPLE_COUNTER);
    EXPECT_EQ(korvexFilePlot->plotGroups.size(), 24u);   // one curve per page at first
    EXPECT_EQ(controls().styleMenu->size(), 0);           // the menus wait for the counter
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_00_004_plotFileName"), "lines.img");
    EXPECT_TRUE(temporaryPlots().empty());

    ASSERT_TRUE(stepCounterTo(controls().curvesCounter, 6));
    settle();
    ASSERT_NE(korvexFilePlot, nullptr);
    // 24 curves at six a page make four pages. The menus and the colour table below then have one
    // entry per curve of a page, six, and not one per curve of the file.
    EXPECT_EQ(korvexFilePlot->plotGroups.size(), 4u);
    EXPECT_EQ(radioItems(controls().styleMenu), 6 * 8);
    EXPECT_EQ(radioItems(controls().colourMenu), 6 * 13);
    EXPECT_EQ(controls().gridMenu->size(), 4);   // refilled with the counter
    EXPECT_EQ(korvexPlotColorsVector.size(), 6u);
    EXPECT_TRUE(temporaryPlots().empty());

    // "Blue" for curve 2 while page 3 is shown: page 3 stays, curve 2 turns from black to blue on
    // every page (curve 4 was blue already).
    std::vector<std::vector<int>> before;
    // The counts of each page before the pick, page p at index p - 1, to hold against the same
    // page afterwards.
    for (int page = 1; page <= 4; ++page) {
        showPage(page);
        before.push_back(pixelsOf({FL_BLUE, FL_BLACK}));
    }
    showPage(3);
    pick(controls().colourMenu, "Curve 2/Blue");
    ASSERT_NE(korvexFilePlot, nullptr);
    // Index 2 is page 3: the plot made after the pick opens on the page that was shown.
    EXPECT_EQ(korvexFilePlot->currentPlot, 2);
    EXPECT_EQ(korvexPlotColorsVector[1], static_cast<unsigned>(FL_BLUE));
    EXPECT_TRUE(controls().colourMenu->find_item("Curve 2/Blue")->value());
    for (int page = 1; page <= 4; ++page) {
        showPage(page);
        const std::vector<int> after = pixelsOf({FL_BLUE, FL_BLACK});
        // Compared with the earlier count and not with zero, as blue was on the page before; the
        // 20 pixels keep a stray difference from passing as a recoloured curve.
        EXPECT_GT(after[0], before[page - 1][0] + 20) << page;
        EXPECT_LT(after[1], before[page - 1][1] - 20) << page;
    }
    EXPECT_TRUE(temporaryPlots().empty());
}

TEST_F(PlotPageTest, ANewFileIsDrawnAsItsMenusSay) {
    // One rising and one falling line, each the only curve of its file, so any blue left after the
    // second file could only come from the first file's choice.
    std::ofstream(dir_ / "one.plt") << "T\nV\nH\n0 0 1\n10 10 1\n";
    std::ofstream(dir_ / "two.plt") << "T\nV\nH\n10 0 1\n0 10 1\n";
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "one.plt"));
    settle();
    pick(controls().colourMenu, "Curve 1/Blue");
    pick(controls().gridMenu, "Label grid");
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_GT(pixelsOf(FL_BLUE), 100);
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "two.plt"));
    settle();
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_TRUE(controls().colourMenu->find_item("Curve 1/Red")->value());
    // The grid choice is dropped with the colour: a new file starts from the defaults in the
    // menus, the globals and the drawing alike.
    EXPECT_EQ(korvexPlotGridsOption, 0u);
    EXPECT_EQ(pixelsOf(FL_BLUE), 0);
    EXPECT_GT(pixelsOf(FL_RED), 100);
}

TEST_F(PlotPageTest, ResetRestoresTheAutomaticRange) {
    // The points (0, 0), (10, 4) and (20, 2), so the automatic range is 0 to 20 across and 0 to 4
    // up.
    std::ofstream(dir_ / "r.plt") << "T\nV\nH\n0 0 1\n4 10 1\n2 20 1\n";
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "r.plt"));
    settle();
    ASSERT_NE(korvexFilePlot, nullptr);
    // The plot's limits lie a margin outside the values in the inputs, so Reset is checked against
    // these saved numbers and not against 0 and 20.
    const double autoMin = korvexFilePlot->xMin, autoMax = korvexFilePlot->xMax;
    EXPECT_DOUBLE_EQ(controls().xMaxInput->value(), 20);
    // A hundredth of the range: (20 - 0) / 100.
    EXPECT_DOUBLE_EQ(controls().xMinInput->step(), 0.2);
    // The keys go to the text field inside the value input, which is a widget of its own.
    ASSERT_TRUE(typeOver(window_, &controls().xMinInput->input, "5"));
    ASSERT_TRUE(typeOver(window_, &controls().yMaxInput->input, "8"));
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_LT(korvexFilePlot->xMin, 5);   // 5 less the margin
    EXPECT_GT(korvexFilePlot->xMin, autoMin);
    click(controls().horizontalReset);
    EXPECT_DOUBLE_EQ(korvexFilePlot->xMin, autoMin);
    EXPECT_DOUBLE_EQ(korvexFilePlot->xMax, autoMax);
    EXPECT_DOUBLE_EQ(controls().xMinInput->value(), 0);
    EXPECT_DOUBLE_EQ(controls().xMaxInput->value(), 20);
    EXPECT_GT(korvexFilePlot->yMax, 8);   // the vertical input is kept
    EXPECT_LT(korvexFilePlot->yMax, 9);
    click(controls().verticalReset);
    EXPECT_DOUBLE_EQ(controls().yMaxInput->value(), 4);
    // The automatic maximum 4 with its margin, after the 8 typed above has been given up.
    EXPECT_LT(korvexFilePlot->yMax, 4.2);
}

TEST_F(PlotPageTest, ShownPanePresetsTheFileFromTheProjectFile) {
    writeCurves("hand", 3);
    writeProjectFile(projectFile, "PAGE_00_004_plotFileName", "hand.img");
    // FLTK sends a show event only to a widget that was hidden, so the pane is hidden first;
    // showing it is what makes the page read the project file again.
    korvexFilePlotTop->hide();
    korvexFilePlotTop->show();
    settle();
    EXPECT_EQ(field(), "hand");
    ASSERT_NE(korvexFilePlot, nullptr);
    // Three one-line images at one curve per page.
    EXPECT_EQ(korvexFilePlot->plotGroups.size(), 3u);
    EXPECT_TRUE(temporaryPlots().empty());
    // A plot file named without extension.
    std::ofstream(dir_ / "p.plt") << "T\nV\nH\n1 0 1\n2 1 1\n";
    writeProjectFile(projectFile, "PAGE_00_004_plotFileName", "p");
    korvexFilePlotTop->hide();
    korvexFilePlotTop->show();
    settle();
    EXPECT_EQ(field(), "p");
    // The image pair preset before must not leave the page reading pairs.
    EXPECT_TRUE(korvexFilePlotUsePLTFile);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(PlotPageTest, RefusedInputs) {
    // Two lines to an image make these pictures, not curves.
    writeCurves("pictures", 2, 2);
    std::ofstream(dir_ / "short.plt") << "T\nV\n";
    // All three text lines are there, but the line after them holds no numbers; short.plt above
    // ends before its third text line.
    std::ofstream(dir_ / "empty.plt") << "T\nV\nH\nno data\n";
    // fieldCleared tells whether the refused name is taken out of the field: it is for the image
    // pair, while a bad plot file's name stays.
    struct Case {
        const char* name;
        const char* alert;
        bool fieldCleared;
    } cases[] = {
        {"pictures", "The input image file does not contain curve(s) but image(s) and thus cannot be plotted", true},
        {"short.plt", "Short plot file: short.plt", false},   // and not the plot's "No curves found" too
        {"empty.plt", "**ERROR: No curves found in plot file empty.plt\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count of one below belongs to this file alone.
        dialogs_.alerts.clear();
        korvexFilePlotTop->inputFile->text(c.name);
        settle();
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
        EXPECT_EQ(dialogs_.alerts.front(), c.alert);
        EXPECT_EQ(field().empty(), c.fieldCleared);
        // Either no plot at all or a plot without pages will do; what must not appear is a page of
        // curves.
        EXPECT_TRUE(korvexFilePlot == nullptr || korvexFilePlot->plotGroups.empty());
        EXPECT_TRUE(temporaryPlots().empty());
    }
    // A damaged header of a one-line file named in the project file.
    std::ofstream(dir_ / "broken.hed") << "x";
    std::ofstream(dir_ / "broken.img") << "y";
    writeProjectFile(projectFile, "PAGE_00_004_plotFileName", "broken.img");
    dialogs_.alerts.clear();
    korvexFilePlotTop->hide();
    korvexFilePlotTop->show();
    settle();
    // Comparing the whole list also proves that there was just one alert.
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"Error reading KORVEX header file: broken.img"}));
}

// Curve numbers far apart: the menus list the curves that have points, a pick reaches its curve,
// and a number above the bound is refused with the line named instead of sizing the tables.
TEST_F(PlotPageTest, CurvesFarApartAndNumbersAboveTheBound) {
    // Curve 3000 rises from (0, 0) to (10, 10) and curve 2 is level at y = 5. There is no curve 1,
    // which the menu lookup below relies on.
    std::ofstream(dir_ / "far.plt") << "T\nV\nH\n0 0 3000\n10 10 3000\n5 0 2\n5 10 2\n";
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "far.plt"));
    settle();
    ASSERT_NE(korvexFilePlot, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_EQ(radioItems(controls().styleMenu), 16);
    EXPECT_EQ(radioItems(controls().colourMenu), 26);
    EXPECT_EQ(controls().colourMenu->find_item("Curve 1/Red"), nullptr);
    EXPECT_TRUE(controls().colourMenu->find_item("Curve 3000/Red")->value());
    EXPECT_EQ(pixelsOf(FL_BLUE), 0);
    pick(controls().colourMenu, "Curve 3000/Blue");
    // The table reaches up to the highest curve number although only two curves have points, so
    // curve 3000 is found at index 2999.
    ASSERT_EQ(korvexPlotColorsVector.size(), 3000u);
    EXPECT_EQ(korvexPlotColorsVector[2999], static_cast<unsigned>(FL_BLUE));
    EXPECT_GT(pixelsOf(FL_BLUE), 100);
    EXPECT_TRUE(controls().colourMenu->find_item("Curve 3000/Blue")->value());

    std::ofstream(dir_ / "huge.plt") << "T\nV\nH\n1 0 1\n1 1 999999999\n";
    dialogs_.alerts.clear();
    ASSERT_TRUE(pagetest::typeFileName(korvexFilePlotTop->inputFile, "huge.plt"));
    settle();
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.front(), "Curve number above 100000 in line 5 of plot file huge.plt: 1 1 999999999");
    EXPECT_TRUE(korvexFilePlot == nullptr || korvexFilePlot->plotGroups.empty());
}

TEST_F(PlotPageTest, ToggleShowsThePageAndSwitchesTheOthersOff) {
    // A new group becomes the current one and takes the widgets made after it. Each inner group is
    // ended at once, so that the next one becomes its neighbour in the holder and not its child.
    auto* holder = new Fl_Group(0, 0, 10, 10);
    auto* wizard = new Fl_Wizard(0, 0, 5, 5);
    wizard->end();
    Fl_Group* page = new Fl_Group(0, 0, 5, 5);
    page->end();
    Fl_Group* display = new Fl_Group(0, 0, 5, 5);
    display->end();
    auto* toggle = new Fl_Toggle_Button(0, 0, 5, 5, "&Plot");
    auto* disp = new Fl_Toggle_Button(0, 0, 5, 5, "Exit &Display");
    holder->end();
    // As part of the window the holder can be clicked, and TearDown's delete frees it with
    // everything in it.
    window_->add(holder);
    iPlot = page;
    iDisplay = display;
    plotButton = toggle;
    dispButton = disp;
    iWizard = wizard;
    // The start is the Display page switched on and the Plot page hidden, so the press has
    // something to switch off.
    disp->value(1);
    page->hide();
    // The mode is global; the test runs with it off and puts the old value back at the end.
    const bool guided = takuMode;
    takuMode = false;
    bindPlotToggle();
    EXPECT_TRUE(toggle->active());

    // Without a working directory the press is refused: the button springs back, one pop-up tells
    // why and the page stays hidden.
    iCWD.clear();
    click(toggle);
    EXPECT_EQ(toggle->value(), 0);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease specify the working directory.\n\n");
    EXPECT_FALSE(page->visible());

    iCWD = dir_.string() + "/";
    click(toggle);
    EXPECT_STREQ(toggle->label(), "Exit &Plot");
    EXPECT_TRUE(page->visible());
    EXPECT_FALSE(wizard->visible());
    EXPECT_FALSE(display->visible());
    EXPECT_EQ(disp->value(), 0);
    EXPECT_STREQ(disp->label(), "&Display");
    // The second press hides the page and brings the wizard back.
    click(toggle);
    EXPECT_STREQ(toggle->label(), "&Plot");
    EXPECT_FALSE(page->visible());
    EXPECT_TRUE(wizard->visible());
    takuMode = guided;
    // The widgets go with the window in TearDown, so no global may keep pointing at them.
    iPlot = iDisplay = nullptr;
    iWizard = nullptr;
    plotButton = dispButton = nullptr;
}

}  // namespace
