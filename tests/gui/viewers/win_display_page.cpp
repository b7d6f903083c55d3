// The Display viewer page in the main window as korvex_gui builds it: the toggle with its
// pop-ups and labels, a new file resetting the control panel, inverse and its alerts, a one-line
// file handed to the Plot viewer through the project key, and the density profile of a line
// dragged on a tile through the installed pardok (its transcript, the plotted values, the file
// gone), also with pardok missing and with a damaged pair.
#include "../shell/win_fixture.h"

#include "pair_fixture.h"
#include "plot/plot_widget.h"
#include "command/command_page.h"
#include "command/conversion_window.h"
#include "project/start_page.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "app/startup.h"
#include "viewers/display_page.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/grey_histogram.h"
#include "viewers/plot_page.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Wizard.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

struct ExitCalled {
    int status;
};
[[noreturn]] void throwingExit(int status) { throw ExitCalled{status}; }

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DisplayPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_disppage_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "work");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        setExitRoutine(throwingExit);
        saved_ = fs::current_path();
        fs::current_path(base_ / "work");
        savedEnv_ = frontEnv();
    }
    void TearDown() override {
        tearDownMainWindow();
        frontEnv() = savedEnv_;
        setExitRoutine(nullptr);
        iCWD.clear();
        projectFile.clear();
        fs::current_path(saved_);
        fs::remove_all(base_);
        setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
        DialogTest::TearDown();
    }
    void start(const std::vector<std::string>& options) {
        std::vector<std::string> words{"korvex_gui"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(words.size()), argv.data());
        settle();
        iCWD = (base_ / "work").string() + "/";
    }
    // A click on the button as a user gives it; a toggle that already shows `on` is left alone.
    void press(Fl_Button* toggle, bool on) {
        if (toggle->type() != FL_TOGGLE_BUTTON || toggle->value() != (on ? 1 : 0)) click(toggle);
        settle();
    }
    // A REAL pair of `lines` lines (IXLP) of `pixels` pixels (IYLP), value 100 x row + column from 0.
    void pair(const std::string& base, int lines, int pixels, int count = 1) {
        pair_fixture::PairSpec s;
        s.width = pixels;
        s.height = lines;
        s.count = count;
        std::vector<double> v;
        for (int n = 0; n < count; ++n)
            for (int r = 0; r < lines; ++r)
                for (int c = 0; c < pixels; ++c) v.push_back(1000.0 * n + 100.0 * r + c);
        pair_fixture::writePair((base_ / "work" / base).string(), s, v);
    }
    void choose(const std::string& name) {
        korvexFileDisplayTop->inputFile->text(name);
        settle();
    }
    // A drag on tile `index` from one image pixel to another (offsets from 0).
    void drag(std::size_t index, int x1, int y1, int x2, int y2) {
        ASSERT_NE(korvexFileDisplayGallery, nullptr);
        ASSERT_GT(korvexFileDisplayGallery->tiles.size(), index);
        KorvexGalleryPatch* tile = korvexFileDisplayGallery->tiles[index]->patch;
        auto at = [&](int px, int py, int event) {
            Fl::e_x = tile->x() + static_cast<int>(px * tile->scale + tile->scale / 2);
            Fl::e_y = tile->y() + static_cast<int>(py * tile->scale + tile->scale / 2);
            Fl::e_x_root = Fl::e_x + iWindow->x_root();
            Fl::e_y_root = Fl::e_y + iWindow->y_root();
            Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
            Fl::e_clicks = 0;
            tile->handle(event);
        };
        at(x1, y1, FL_PUSH);
        at((x1 + x2) / 2, (y1 + y2) / 2, FL_DRAG);
        at(x2, y2, FL_DRAG);
        at(x2, y2, FL_RELEASE);
    }
    std::vector<fs::path> profileFiles() {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(base_ / "work"))
            if (e.path().filename().string().rfind(".myProfile", 0) == 0) out.push_back(e.path());
        return out;
    }
    fs::path base_, saved_;
    FrontEnv savedEnv_;
};

TEST_F(DisplayPageTest, ToggleShowsThePageAndSwitchesTheOthersOff) {
    start({"-command"});
    ASSERT_NE(iDisplay, nullptr);
    ASSERT_NE(korvexFileDisplayTop, nullptr);
    EXPECT_EQ(korvexFileDisplay[0], korvexFileDisplayTop);
    EXPECT_TRUE(dispButton->active());
    EXPECT_FALSE(iDisplay->visible());

    // from the command page: its toggle goes off with its own label and size
    press(korvexButton, true);
    ASSERT_TRUE(iKorvex->visible());
    press(dispButton, true);
    EXPECT_STREQ(dispButton->label(), "Exit &Display");
    EXPECT_TRUE(iDisplay->visible());
    EXPECT_FALSE(iWizard->visible());
    EXPECT_FALSE(iKorvex->visible());
    EXPECT_FALSE(jobGroup->visible());
    EXPECT_EQ(korvexButton->value(), 0);
    EXPECT_STREQ(korvexButton->label(), "&Command");
    EXPECT_EQ(korvexButton->labelsize(), FL_NORMAL_SIZE);
    EXPECT_STREQ(shellButton->label(), "&Shell");
    // the input field has the focus once the page is shown
    EXPECT_EQ(Fl::focus(), korvexFileDisplayTop->inputFile->input);

    press(dispButton, false);
    EXPECT_STREQ(dispButton->label(), "&Display");
    EXPECT_TRUE(iWizard->visible());
    EXPECT_FALSE(iDisplay->visible());
    EXPECT_TRUE(jobGroup->visible());

    // Back, Next and the page menu switch it off through its callback
    press(dispButton, true);
    switchOffViewers();
    settle();
    EXPECT_EQ(dispButton->value(), 0);
    EXPECT_FALSE(iDisplay->visible());
    EXPECT_TRUE(iWizard->visible());
    EXPECT_TRUE(dialogs_.popups.empty());
}

TEST_F(DisplayPageTest, ToggleRefusedWithoutWorkingDirectoryOrProject) {
    start({"-command"});
    iCWD.clear();
    press(dispButton, true);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease specify the working directory.\n\n");
    EXPECT_DOUBLE_EQ(dialogs_.popups[0].second, 5.0);
    EXPECT_EQ(dispButton->value(), 0);
    EXPECT_STREQ(dispButton->label(), "&Display");
    EXPECT_FALSE(iDisplay->visible());
    EXPECT_TRUE(iWizard->visible());
    tearDownMainWindow();

    // the guided work flow needs the start page's project name and prefix
    start({});
    auto* left = dynamic_cast<KorvexStartPageLeft*>(startPageLeftBox);
    ASSERT_NE(left, nullptr);
    const struct {
        const char* name;
        const char* prefix;
        const char* popup;
    } cases[] = {
        {"", "pre", "\nPlease specify a project name.\n\n"},
        {"proj", "", "\nPlease specify the prefix for all automatic file names.\n\n"},
    };
    for (const auto& c : cases) {
        dialogs_.popups.clear();
        left->projectName->value(c.name);
        left->prefixName->value(c.prefix);
        press(dispButton, true);
        ASSERT_EQ(dialogs_.popups.size(), 1u) << c.popup;
        EXPECT_EQ(dialogs_.popups[0].first, c.popup);
        EXPECT_EQ(dispButton->value(), 0);
        EXPECT_FALSE(iDisplay->visible());
    }
    left->projectName->value("proj");
    left->prefixName->value("pre");
    dialogs_.popups.clear();
    press(dispButton, true);
    EXPECT_TRUE(dialogs_.popups.empty());
    EXPECT_TRUE(iDisplay->visible());
    EXPECT_EQ(iPrefix, "pre");
    press(dispButton, false);
}

TEST_F(DisplayPageTest, NewFileResetsThePanelAndInverseNeedsAFile) {
    start({"-command"});
    press(dispButton, true);
    KorvexFileDisplayBottomLeft* p = korvexFileDisplayBottom;

    // inverse without a file
    press(p->inverseButton, true);
    choose("missing");
    press(p->inverseButton, true);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"Please select an KORVEX image file first",
                                                         "Please select an existing KORVEX image file first"}));
    EXPECT_EQ(p->inverseButton->value(), 0);
    EXPECT_EQ(korvexFileDisplayGallery, nullptr);

    pair("a", 40, 60, 3);
    choose("a");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    EXPECT_TRUE(korvexFileDisplayGallery->valid);
    EXPECT_EQ(korvexFileDisplayGallery->parent(), korvexFileDisplayRight->imageArea);
    EXPECT_EQ(korvexFileDisplayGallery->dragTarget, p->profileArea);
    EXPECT_STREQ(korvexFileDisplayGallery->tooltip(), "The input image is displayed here.");
    EXPECT_FALSE(p->histogramGroup->active());
    EXPECT_TRUE(p->statisticsButton->visible());
    EXPECT_FALSE(p->histogramTitle->visible());

    press(p->inverseButton, true);
    EXPECT_STREQ(p->inverseButton->label(), "Inverse &Contrast off");
    EXPECT_TRUE(korvexFileDisplayGallery->inverseGreyValues);
    press(p->localButton, true);
    EXPECT_STREQ(p->localButton->label(), "Click here to use the selected min/max values for display contrast");
    p->minimumSlider->value(0.25);   // where the user left it: the new file keeps it

    // a new file: inverse off, sliders and local kept, a gallery of its own
    pair("b", 20, 30);
    choose("b.hed");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    EXPECT_EQ(korvexFileDisplayGallery->file.width, 30);
    EXPECT_EQ(p->inverseButton->value(), 0);
    EXPECT_STREQ(p->inverseButton->label(), "Inverse &Contrast");
    EXPECT_FALSE(korvexFileDisplayGallery->inverseGreyValues);
    EXPECT_EQ(p->localButton->value(), 1);
    EXPECT_DOUBLE_EQ(p->minimumSlider->value(), 0.25);
    EXPECT_EQ(korvexFileDisplayRight->imageArea->children(), 1);

    // without a histogram the sliders change nothing
    const double before = korvexFileDisplayGallery->file.greyMinimum;
    slideTo(p->minimumSlider, 0.5);
    EXPECT_DOUBLE_EQ(korvexFileDisplayGallery->file.greyMinimum, before);

    // a damaged header: no gallery, no crash
    pair("c", 20, 30);
    fs::resize_file(base_ / "work" / "c.hed", 100);
    dialogs_.alerts.clear();
    choose("c");
    EXPECT_EQ(korvexFileDisplayGallery, nullptr);
    EXPECT_EQ(korvexFileDisplayRight->imageArea->children(), 0);
    press(dispButton, false);
}

TEST_F(DisplayPageTest, HistogramOnThePageRangesTheGallery) {
    // the command front end before a project: morvash's keys come from a file of the run
    start({"-command"});
    press(dispButton, true);
    KorvexFileDisplayBottomLeft* p = korvexFileDisplayBottom;
    pair("a", 40, 60, 3);   // densities 0 to 2000 + 3959
    choose("a");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    KorvexGallery* gallery = korvexFileDisplayGallery;
    click(p->statisticsButton);
    ASSERT_TRUE(waitFor([] { return korvexFileDisplayHistogramPlot != nullptr; }, 30))
        << ::testing::PrintToString(dialogs_.alerts);
    // the gallery's switch to the global limits runs from the event loop, before any click
    ASSERT_TRUE(waitFor([&] {
        return !Fl::has_timeout(KorvexGallery::mButtonThread, gallery) && !Fl::has_timeout(KorvexGallery::setGlobalThread, gallery);
    }));
    EXPECT_TRUE(p->histogramGroup->active());
    EXPECT_FALSE(p->statisticsButton->visible());
    EXPECT_TRUE(p->histogramTitle->visible());
    EXPECT_EQ(korvexFileDisplayHistogramPlot->parent(), p->histogramArea);
    EXPECT_TRUE(p->showCalculationsButton->active());
    EXPECT_NEAR(p->minimumSlider->value(), 0.0, 1e-6);
    EXPECT_NEAR(p->maximumSlider->value(), 5959.0, 1e-3);
    // the gallery switched to "Global Min/Max" between the two limits, its contrast controls off
    EXPECT_EQ(gallery->contrastMenu->value(), 3);
    EXPECT_FALSE(gallery->contrastGroup->active());
    EXPECT_NEAR(gallery->file.greyMaximum, 5959.0, 1e-3);
    for (const auto& e : fs::directory_iterator(base_ / "work"))
        EXPECT_EQ(e.path().filename().string().rfind(".myHistogram", 0), std::string::npos) << e.path();

    // a limit moved: its marker, its label and the gallery's limits follow
    // (the slider moves in steps of a histogram bar: the nearest to 1000 is 1024.2)
    ASSERT_TRUE(slideTo(p->minimumSlider, 1000.0));
    const double left = p->minimumSlider->value();
    EXPECT_NEAR(left, 1024.2, 0.05);
    EXPECT_DOUBLE_EQ(gallery->file.greyMinimum, left);
    EXPECT_STREQ(p->minimumLabel->label(), "1024.2");
    ASSERT_NE(korvexFileDisplayMarkerLeft, nullptr);
    EXPECT_NEAR(korvexFileDisplayMarkerLeft->x, left * korvexFileDisplayHistogramPlot->xFactor, 1e-6);
    // local statistics and back to the limits
    press(p->localButton, true);
    EXPECT_EQ(gallery->file.greyMinimum, 0.0);
    EXPECT_EQ(gallery->file.greyMaximum, 0.0);
    press(p->localButton, false);
    EXPECT_DOUBLE_EQ(gallery->file.greyMinimum, left);
    EXPECT_STREQ(p->localButton->label(), "Click here to use the local image statistics for display contrast");

    // the print-out instead of the plot: the sliders then change nothing
    press(p->showCalculationsButton, true);
    EXPECT_STREQ(p->showCalculationsButton->label(), "Show Profile");
    ASSERT_NE(outputDisplay[27], nullptr);
    EXPECT_TRUE(outputDisplay[27]->visible());
    slideTo(p->minimumSlider, 2000.0);
    EXPECT_DOUBLE_EQ(gallery->file.greyMinimum, left);

    // a new file empties the histogram part
    pair("b", 20, 30);
    choose("b");
    EXPECT_EQ(korvexFileDisplayHistogramPlot, nullptr);
    EXPECT_EQ(outputDisplay[27], nullptr);
    EXPECT_EQ(p->histogramArea->children(), 0);
    EXPECT_TRUE(p->statisticsButton->visible());
    EXPECT_FALSE(p->histogramGroup->active());
    EXPECT_STREQ(p->showCalculationsButton->label(), "Show Calculations");
    // and the limits written under the histogram were the earlier file's
    EXPECT_STREQ(p->minimumLabel->label(), "");
    EXPECT_STREQ(p->maximumLabel->label(), "");
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    press(dispButton, false);
}

// A name that shows nothing says why in the field's line, in place of the size of an earlier file,
// while the page keeps what it shows.
TEST_F(DisplayPageTest, NamesThatShowNothingSayWhy) {
    start({"-command"});
    press(dispButton, true);
    KorvexInpFile* field = korvexFileDisplayTop->inputFile;
    ASSERT_NE(field->summary, nullptr);
    pair("stack", 6, 8, 2);
    pair("half", 6, 8);
    fs::remove(base_ / "work" / "half.img");
    pair("body", 6, 8);
    fs::remove(base_ / "work" / "body.hed");
    std::ofstream(base_ / "work" / "map.mrc") << std::string(2048, '\0');
    std::ofstream(base_ / "work" / "notes.txt") << "text\n";

    choose("stack");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    KorvexGallery* shown = korvexFileDisplayGallery;
    EXPECT_STREQ(field->summary->label(), "Size = 6x8, Images = 2");
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"nosuch", "KORVEX image file does not exist (nosuch.hed, nosuch.img)"},
        {"half", "KORVEX image density file does not exist (half.img)"},
        {"body.img", "KORVEX header file does not exist (body.hed)"},
        {"map.mrc", "Not a KORVEX image file: map.mrc (convert it with FX2FX)"},
        {"notes.txt", "Not a KORVEX image file: notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.name);
        EXPECT_STREQ(field->summary->label(), c.line);
        EXPECT_STREQ(field->summary->tooltip(), c.line);
        EXPECT_EQ(field->summary->labelcolor(), FL_RED);
        EXPECT_EQ(korvexFileDisplayGallery, shown);
    }
    // emptied, the field's line forgets what it said about the last name
    choose("");
    EXPECT_STREQ(field->summary->label(), "");
    // typing on to an existing pair gives its summary back, which an emptied field keeps
    choose("stack");
    EXPECT_STREQ(field->summary->label(), "Size = 6x8, Images = 2");
    EXPECT_NE(field->summary->labelcolor(), FL_RED);
    choose("");
    EXPECT_STREQ(field->summary->label(), "Size = 6x8, Images = 2");
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_TRUE(dialogs_.questions.empty());
    press(dispButton, false);
}

// A pair whose data file is cut short, typed into the field: its gallery is built with the image
// the file holds before one alert names the pair, raised from the event loop and not inside the
// key press; named again, it gives the same.
TEST_F(DisplayPageTest, ACutPairTypedIsNamedOnceOverItsBuiltGallery) {
    start({"-command"});
    press(dispButton, true);
    pair("cut", 6, 8, 3);
    fs::resize_file(base_ / "work" / "cut.img", 6 * 8 * 4 + 20);
    const std::string named =
        "**ERROR: The image file cut.img holds 1 of the 3 images of 8 x 6 pixels that its header cut.hed promises";
    Fl_Input* input = korvexFileDisplayTop->inputFile->input;
    click(input);
    for (std::size_t naming = 1; naming <= 2; ++naming) {
        SCOPED_TRACE(naming);
        typeText(iWindow, "cut");
        EXPECT_EQ(dialogs_.alerts.size(), naming - 1) << "raised inside the key press";
        ASSERT_NE(korvexFileDisplayGallery, nullptr);
        EXPECT_EQ(korvexFileDisplayGallery->tiles.size(), 1u);
        ASSERT_TRUE(waitFor([&] { return dialogs_.alerts.size() == naming; }));
        EXPECT_EQ(dialogs_.alerts.back().rfind(named, 0), 0u) << dialogs_.alerts.back();
        settle();
        EXPECT_EQ(dialogs_.alerts.size(), naming);
        EXPECT_EQ(korvexFileDisplayGallery->tiles.size(), 1u);
        for (int k = 0; k < 3; ++k) pressKey(iWindow, FL_BackSpace);
        settle();
    }
    EXPECT_EQ(fs::file_size(base_ / "work" / "cut.img"), 6u * 8 * 4 + 20);
    press(dispButton, false);
}

// "Browse file": a pair goes in by its base name; another program's image file is refused with
// FX2FX's conversion window offered; any other file is refused.
TEST_F(DisplayPageTest, BrowseRefusesFilesOfOtherFormats) {
    start({"-command"});
    press(dispButton, true);
    KorvexFileDisplayTopLeft* top = korvexFileDisplayTop;
    pair("stack", 6, 8, 2);
    std::ofstream(base_ / "work" / "map.mrc") << std::string(2048, '\0');
    std::ofstream(base_ / "work" / "notes.txt") << "text\n";
    auto browse = [&](const std::string& chosen) {
        dialogs_.chosen.push_back({chosen});
        click(top->browseButton);
        settle();
    };
    browse("stack.hed");
    EXPECT_EQ(top->inputFile->text(), "stack");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");

    browse("map.mrc");
    EXPECT_EQ(top->inputFile->text(), "stack");
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message,
              "The file map.mrc is not a KORVEX image file.\nConvert it into a KORVEX image file with FX2FX first "
              "(conversion window).");
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Close", "Convert", ""}));
    EXPECT_EQ(korvexConvertViaFX2FX, nullptr);   // "Close" opens nothing

    browse("notes.txt");
    EXPECT_EQ(top->inputFile->text(), "stack");
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"The file notes.txt is not a KORVEX image file"}));
    EXPECT_NE(korvexFileDisplayGallery, nullptr);

    // "Convert" opens the conversion window
    dialogs_.answers.push_back(1);
    browse("map.mrc");
    KorvexConvertViaFX2FX* win = korvexConvertViaFX2FX;
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->modal());
    ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr; }, 60));
    closeConversionWindow(win);
    settle();
    EXPECT_TRUE(waitFor([] { return korvexConvertViaFX2FX == nullptr; }));
    press(dispButton, false);
}

TEST_F(DisplayPageTest, OneLineFileGoesToThePlotViewer) {
    start({"-command"});
    press(dispButton, true);
    const fs::path project = base_ / "work" / ".korvex_project_0123456789";
    std::ofstream(project) << "0000_SINGLE_PARTICLES\nPAGE_05_000_x: 1\n0010_A: b\nPAGE_00_004_plotFileName: old\n";
    projectFile = project.string();
    ASSERT_NE(plotButton->callback(), Fl_Widget::default_callback);

    pair("curve", 1, 50, 4);
    choose("curve");
    EXPECT_EQ(readText(project), "0000_SINGLE_PARTICLES\n0010_A: b\nPAGE_00_004_plotFileName: curve.img\nPAGE_05_000_x: 1\n");
    EXPECT_EQ(korvexFileDisplayTop->inputFile->text(), "");
    EXPECT_EQ(korvexFileDisplayGallery, nullptr);
    // the Plot viewer is shown with the curves of that file
    EXPECT_EQ(plotButton->value(), 1);
    EXPECT_EQ(dispButton->value(), 0);
    EXPECT_STREQ(dispButton->label(), "&Display");
    EXPECT_FALSE(iDisplay->visible());
    EXPECT_TRUE(iPlot->visible());
    ASSERT_NE(korvexFilePlotTop, nullptr);
    EXPECT_EQ(korvexFilePlotTop->inputFile->text(), "curve");
    EXPECT_NE(korvexFilePlot, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];

    // back on the Display page
    press(dispButton, true);
    EXPECT_FALSE(iPlot->visible());
    EXPECT_EQ(plotButton->value(), 0);
    EXPECT_STREQ(plotButton->label(), "&Plot");

    // without a project file the name cannot be handed over: said, and the field kept
    projectFile.clear();
    plotButton->value(0);
    choose("curve.img");
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("without a project file it cannot be handed over"), std::string::npos);
    EXPECT_EQ(korvexFileDisplayTop->inputFile->text(), "curve.img");
    EXPECT_EQ(plotButton->value(), 0);
}

TEST_F(DisplayPageTest, ProfileOfADraggedLineThroughPardok) {
    start({"-command"});
    press(dispButton, true);
    pair("img", 40, 60, 2);
    choose("img");
    ASSERT_NE(korvexFileDisplayGallery, nullptr);
    // on the second image, from column 10 row 2 to column 50 row 30 (offsets from 0)
    drag(1, 10, 2, 50, 30);
    ASSERT_TRUE(waitFor([] { return korvexFileDisplayProfilePlot != nullptr; }, 30)) << ::testing::PrintToString(dialogs_.alerts);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const std::string log = readText(base_ / "work" / ".standin_pardok.log");
    EXPECT_NE(log.find("INPUT_FILE: img,2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("START_POINT: 3,11\n"), std::string::npos) << log;
    EXPECT_NE(log.find("END_POINT: 31,51\n"), std::string::npos) << log;
    EXPECT_NE(log.find("@EXIT: 0"), std::string::npos);
    const std::size_t at = log.find("PROFILE_FILE: ./.myProfile_");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string plt = log.substr(at + 14, log.find('\n', at) - at - 14);
    EXPECT_EQ(plt.substr(plt.size() - 4), ".plt");
    EXPECT_FALSE(fs::exists(base_ / "work" / plt));
    EXPECT_TRUE(profileFiles().empty());

    // 41 pixels from (row 2, column 10) to (row 30, column 50), from 0; image 2 adds 1000
    KorvexPlot* plot = korvexFileDisplayProfilePlot;
    EXPECT_EQ(plot->parent(), korvexFileDisplayBottom->profileArea);
    ASSERT_EQ(plot->data->yValues.size(), 41u);
    for (int i = 0; i <= 40; ++i) {
        const int row = 2 + (2 * i * 28 + 40) / 80, column = 10 + i;
        EXPECT_FLOAT_EQ(static_cast<float>(plot->data->yValues[static_cast<std::size_t>(i)] / plot->yFactor),
                        static_cast<float>(1000 + 100 * row + column))
            << i;
    }

    // No temporary file can be made (the working directory removed while it is the current one):
    // pardok is not started with a fixed name for its file, and the alert says why.
    const std::string ran = readText(base_ / "work" / ".standin_pardok.log");
    fs::create_directory(base_ / "work" / "gone");
    fs::current_path(base_ / "work" / "gone");
    fs::remove(base_ / "work" / "gone");
    drag(1, 10, 2, 50, 30);
    ASSERT_TRUE(waitFor([this] { return !dialogs_.alerts.empty(); }, 30));
    fs::current_path(base_ / "work");
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: No temporary file can be made in ", 0), 0u) << dialogs_.alerts[0];
    EXPECT_EQ(readText(base_ / "work" / ".standin_pardok.log"), ran);
    dialogs_.alerts.clear();

    // pardok missing: the runner's alert, an empty profile area, no file left
    const fs::path empty = base_ / "emptyroot";
    fs::create_directories(empty);
    setenv("KORVEX_ROOT", empty.c_str(), 1);
    drag(0, 0, 0, 5, 5);
    ASSERT_TRUE(waitFor([] { return korvexFileDisplayProfilePlot == nullptr && !korvexFileDisplayBottom->profileRunning &&
                                    korvexFileDisplayBottom->profileArea->children() == 0; },
                        30));
    settle();
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_TRUE(profileFiles().empty());
    press(dispButton, false);
}

}  // namespace
