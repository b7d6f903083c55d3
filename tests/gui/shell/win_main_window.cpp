// The main window of each mode built in process exactly as korvex_gui builds it: bars, pages and
// mask, clock, the quit question, the settings it takes, the system's name, and the ends of a
// start without an installation root or without the project page's defaults.
#include "win_fixture.h"
#include "win_label_fit.h"

#include "shell/clock.h"
#include "shell/environment.h"
#include "shell/fixed_group.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "app/startup.h"
#include "shell/startup.h"
#include "shell/widgets.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>
#include <unistd.h>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// Carries the exit status out of a start or a key press as an exception, so that code which would
// end the process unwinds back into the test instead. startEnds and the last part of the Escape
// test catch it.
struct ExitCalled {
    int status;
};

// Must not return: code that calls the exit routine goes on as if the process were gone. Throwing
// keeps that promise and still leaves the test running.
[[noreturn]] void throwingExit(int status) { throw ExitCalled{status}; }

std::string sourceRoot() { return std::string(KX_SOURCE_DIR) + "/root"; }

// Gives each test a home, a settings file and an os-release file of its own under base_, and an
// exit routine that throws. A test first writes settings or replaces parts of frontEnv(), then
// calls startEnds, because both are taken up by the start. Several starts in one test need
// tearDownMainWindow between them.
class MainWindowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests of one process share the name, which is why TearDown removes the folder.
        base_ = fs::temp_directory_path() / ("kx_mainwin_" + std::to_string(getpid()));
        fs::create_directories(base_ / "home");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", sourceRoot().c_str(), 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        setExitRoutine(throwingExit);
        // The copy is taken before the path below is changed. TearDown puts the whole of it back,
        // and with it the time function and the timer intervals that the clock tests replace.
        savedEnv_ = frontEnv();
        frontEnv().osReleasePath = (base_ / "os-release").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any start reads it.
        std::ofstream(frontEnv().osReleasePath) << "NAME=\"Debian GNU/Linux\"\n";
        // A toolkit global that a FONTSIZE setting changes for the whole process; without saving
        // it, one test's font would carry into the next.
        normalSize_ = FL_NORMAL_SIZE;
    }
    // Undoes SetUp, the window first, while the environment it was built with is still in place.
    // It also runs after a failed assertion and after tests that have closed their window already,
    // so tearDownMainWindow is called here with or without a window.
    void TearDown() override {
        tearDownMainWindow();
        FL_NORMAL_SIZE = normalSize_;
        frontEnv() = savedEnv_;
        setExitRoutine(nullptr);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    // Replaces the whole file, so nothing of an earlier call stays. The text counts for the next
    // start and for later ones in the same test, until it is replaced.
    void settings(const std::string& text) { std::ofstream(base_ / "home" / ".korvex_gui_settings") << text; }
    void start(const std::vector<std::string>& options) {
        std::vector<std::string> words{"korvex_gui"};
        words.insert(words.end(), options.begin(), options.end());
        // The pointers go into the strings of words, so they are taken only once words is
        // complete: growing it afterwards would move the strings. The closing null is not counted,
        // so {"-fsc"} gives a count of 2 and three pointers.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(words.size()), argv.data());
        // Reached only when the start returns; an exit thrown out of it skips this.
        settle();
    }
    // The exit status when the start ends the front end, -1 when it does not.
    int startEnds(const std::vector<std::string>& options) {
        // Only ExitCalled is turned into a status. Any other exception goes on to the test
        // framework and fails the test.
        try {
            start(options);
        } catch (const ExitCalled& e) {
            return e.status;
        }
        return -1;
    }
    // Finds the button by its place, the first child of the window's first child, so a change in
    // the order of building breaks it. It needs a built window; the result is null when the widget
    // there is not an Fl_Button.
    static Fl_Button* aboutButton() { return dynamic_cast<Fl_Button*>(iWindow->child(0)->as_group()->child(0)); }

    fs::path base_;
    FrontEnv savedEnv_;
    int normalSize_ = 14;
};

// Starts the modes one after another in one process, so it also shows that nothing of one mode's
// window is left in the next.
TEST_F(MainWindowTest, EachModeBuildsItsBarsAndTheMaskedPages) {
    struct Case {
        std::vector<std::string> options;
        const char* xclass;
        bool navigation;   // Back, Load, Next
        bool runModes;     // page menu and run-mode group
        bool viewers;      // Display, Movie, Plot
        bool command;      // the command toggle
        const char* commandTitle;
    } cases[] = {
        {{}, "TAKU", true, true, true, true, "KORVEX command"},
        {{"-camera"}, "cameraCorrection", true, true, true, true, "KORVEX command"},
        {{"-movie"}, "TAKU", true, true, true, true, "KORVEX command"},
        {{"-fsc"}, "tamsel", true, false, false, false, "KORVEX Fourier Shell Correlation"},
        {{"-command"}, "guiKORVEX", false, false, true, true, "KORVEX command"},
        {{"-emx"}, "guiFX2FX", false, false, false, true, "KORVEX FX2FX"},
    };
    for (const Case& c : cases) {
        const std::string mode = c.options.empty() ? "(none)" : c.options[0];
        SCOPED_TRACE(mode);
        ASSERT_EQ(startEnds(c.options), -1);
        ASSERT_NE(iWindow, nullptr);
        EXPECT_TRUE(iWindow->shown());
        EXPECT_STREQ(iWindow->xclass(), c.xclass);
        // Null and empty both count as untitled. The os-release file from SetUp names Debian; the
        // CentOS test below covers the case with a title.
        EXPECT_TRUE(iWindow->label() == nullptr || *iWindow->label() == '\0');
        EXPECT_EQ(iWindow->resizable(), iKorvex);

        // 26 children whatever the mask; the masked ones empty, the others with title and panel.
        ASSERT_EQ(iWizard->children(), kWizardPages);
        EXPECT_EQ(iWizard->value(), iWizard->child(0));
        for (int n = 0; n < kWizardPages; ++n) {
            auto* page = iWizard->child(n)->as_group();
            ASSERT_NE(page, nullptr);
            const bool built = pageBuilt(takuMask, n);
            EXPECT_EQ(page->children() > 0, built) << n;
            // Pages 0 and 2 have no output panel even when built. Page 21, say, has one exactly
            // when the mask builds it.
            EXPECT_EQ(outputDisplay[n] != nullptr, built && n != 0 && n != 2) << n;
            if (outputDisplay[n]) {
                EXPECT_EQ(outputDisplay[n]->window(), iWindow) << n;
            }
            EXPECT_EQ(childPID[n], 0) << n;
        }

        // Without navigation these pointers are null, not merely hidden buttons, hence the guard
        // below. "-command" comes after "-fsc", which had set them, so the teardown has to clear
        // them too.
        EXPECT_EQ(backButton != nullptr, c.navigation);
        EXPECT_EQ(nextButton != nullptr, c.navigation);
        EXPECT_EQ(loadButton != nullptr, c.navigation);
        if (c.navigation) {
            EXPECT_FALSE(backButton->active());
            EXPECT_TRUE(nextButton->active());
            EXPECT_FALSE(loadButton->active());
        }
        ASSERT_NE(exitButton, nullptr);
        EXPECT_TRUE(exitButton->active());
        // Unlike Back, Load and Next, the run-mode widgets exist in every mode here; where they
        // are not wanted, the group around them is hidden. Their menu can therefore be checked
        // without a guard.
        EXPECT_EQ(jobGroup->parent()->visible() != 0, c.runModes);
        EXPECT_STREQ(jobButton->label(), "Interactive");
        ASSERT_EQ(jobButton->size(), 5);   // four items and the end
        EXPECT_STREQ(jobButton->menu()[0].label(), "Interactive: Run the programs directly");
        EXPECT_TRUE(jobButton->menu()[0].value());
        EXPECT_STREQ(jobButton->menu()[2].label(), "Script: Create a job script to be executed outside TAKU   ");
        EXPECT_TRUE(jobButton->menu()[2].flags & FL_MENU_DIVIDER);
        EXPECT_FALSE(jobButton->menu()[3].active());
        EXPECT_FALSE(jobActive->visible());
        for (Fl_Button* b : {dispButton, movieButton, plotButton}) EXPECT_EQ(b->visible() != 0, c.viewers);
        EXPECT_EQ(korvexButton->visible() != 0, c.command);
        // each viewer toggle is bound to its page
        for (Fl_Button* b : {dispButton, movieButton, plotButton}) EXPECT_TRUE(b->active());
        EXPECT_TRUE(korvexButton->active());
        EXPECT_TRUE(shellButton->active());
        EXPECT_TRUE(shellButton->visible());
        if (fx2fxMode) {
            EXPECT_STREQ(korvexButton->label(), "&Next");
            EXPECT_EQ(korvexButton->labelcolor(), FL_RED);
        } else {
            EXPECT_STREQ(korvexButton->label(), "&Command");
        }
        // Load is built in this mode, as checked above, but hidden. Back and Next stand in the
        // shell button's group instead, at positions that hold for the full window width of 1540.
        if (fscMode) {
            EXPECT_FALSE(loadButton->visible());
            EXPECT_EQ(backButton->x(), 720);
            EXPECT_EQ(nextButton->x(), 824);
            EXPECT_EQ(backButton->parent(), shellButton->parent());
            EXPECT_EQ(nextButton->parent(), shellButton->parent());
        }
        for (Fl_Group* page : {iDisplay, iMovie, iPlot, iKorvex}) EXPECT_FALSE(page->visible());
        Fl_Group* commandInner = iKorvex->child(0)->as_group();
        ASSERT_NE(commandInner, nullptr);
        EXPECT_STREQ(commandInner->child(0)->label(), c.commandTitle);

        // The About button carries the mode's name in blue, centred at x 770.
        Fl_Button* about = aboutButton();
        ASSERT_NE(about, nullptr);
        // Compares the addresses, not the text: the button has to show the very string modeName()
        // returns.
        EXPECT_EQ(about->label(), modeName());
        EXPECT_EQ(about->labelcolor(), fl_rgb_color(0, 68, 204));
        // Half of the 1540 pixel width. The tolerance of 1 allows for halving an odd width: a
        // button at x 670 and 201 wide gives 670 + 100 = 770, half a pixel short of its true
        // middle.
        EXPECT_NEAR(about->x() + about->w() / 2, 770, 1);
        // The next mode needs a clean start; after a failed assertion above, TearDown does this
        // instead.
        tearDownMainWindow();
    }
}

TEST_F(MainWindowTest, StartPageHasItsPanesAndTheClosingPageItsText) {
    ASSERT_EQ(startEnds({}), -1);
    // A gap of 10 pixels between the panes: a left box at y 100 and 300 high puts the bottom box
    // at y 410.
    EXPECT_EQ(startPageBottomBox->y(), startPageLeftBox->y() + startPageLeftBox->h() + 10);
    EXPECT_TRUE(startPageCubeGroup->visible());
    EXPECT_FALSE(startPageImageGroup->visible());
    EXPECT_FALSE(startPagePapersGroup->visible());
    EXPECT_EQ(startPagePapersGroup->parent(), startPageWidgetsGroup->parent());
    // The picture is checked only where the installation has it; elsewhere the rest of the test
    // still counts. It must be scaled to lie within its widget in both directions.
    if (fs::exists(std::string(KX_INSTALL_ROOT) + "/gui/KorvexGUI.jpg")) {
        ASSERT_NE(startPageSharedImage, nullptr);
        ASSERT_NE(startPageImage->image(), nullptr);
        EXPECT_LE(startPageImage->image()->w(), startPageImage->w());
        EXPECT_LE(startPageImage->image()->h(), startPageImage->h());
    }
    ASSERT_NE(theEndLeftBox, nullptr);
    ASSERT_NE(theEndRightBox, nullptr);
    EXPECT_STREQ(theEndRightBox->label(), "?");
    EXPECT_STREQ(theEndLeftBox->child(0)->label(), "End of the KORVEX Single Particles guideline");
    EXPECT_NE(std::string(theEndLeftBox->child(0)->tooltip()).find("'red' pipeline"), std::string::npos);
    // Pages 21 and 24 are built in the default mode, 23 is not.
    EXPECT_NE(outputDisplay[21], nullptr);
    EXPECT_NE(outputDisplay[24], nullptr);
    EXPECT_EQ(outputDisplay[23], nullptr);
}

TEST_F(MainWindowTest, CentOSGetsTheTitleAndAboutReadsAboutTheMode) {
    // Replaces the file from SetUp, and has to come before the start. With this system name the
    // window gets a title, and the button reads "About tamsel" in another colour than the blue of
    // the other case.
    std::ofstream(frontEnv().osReleasePath) << "NAME=\"CentOS Linux\"\nVERSION=\"7\"\n";
    ASSERT_EQ(startEnds({"-fsc"}), -1);
    EXPECT_STREQ(iWindow->label(), "tamsel");
    EXPECT_STREQ(aboutButton()->label(), "About tamsel");
    EXPECT_NE(aboutButton()->labelcolor(), fl_rgb_color(0, 68, 204));
}

// A wrong line leaves the defaults in place, and a size out of range is brought back into it. The
// second case has no blank after the colon and gives Y before X. Its 14 equals the toolkit's size
// anyway, so it is defaultFontSize staying at 12 that shows the line was passed over. In the
// third, one zero drops the whole window size, the good X=1000 included. The last is raised to the
// smallest window, 640 x 480.
TEST_F(MainWindowTest, SettingsGiveFontAndWindowSize) {
    struct Case {
        const char* settings;
        int normalSize, fontSize, w, h;
    } cases[] = {
        {"FONTSIZE: 16\nWINDOWSIZE: X=1000 Y=700\n", 16, 16, 1000, 700},
        {"FONTSIZE:14\nWINDOWSIZE: Y=700 X=1000\n", 14, 12, 1540, 900},   // neither is read
        {"FONTSIZE: 0\nWINDOWSIZE: X=1000 Y=0\n", 14, 12, 1540, 900},
        {"WINDOWSIZE: X=99999 Y=99999\n", 14, 12, screenWidth(), screenHeight()},   // kept on the screen
        {"WINDOWSIZE: X=10 Y=10\n", 14, 12, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The first case leaves 16 here, and a case whose font is not read would otherwise start
        // from that.
        FL_NORMAL_SIZE = 14;
        settings(c.settings);
        ASSERT_EQ(startEnds({}), -1);
        EXPECT_EQ(FL_NORMAL_SIZE, c.normalSize);
        EXPECT_EQ(defaultFontSize, c.fontSize);
        // The base size, or less where the label and its menu arrow would not fit the button at
        // the window's size (a little less at the full size).
        EXPECT_LE(jobButton->labelsize(), c.normalSize);
        // At the full width the label may lose 2 at most, so 14 allows 12 to 14. A narrower window
        // may need more, and there only the fit below is checked.
        if (c.w == 1540) {
            EXPECT_GE(jobButton->labelsize(), c.normalSize - 2);
        }
        // A width of 0 going in means no wrapping; the measured width comes back in lw. The
        // measure uses the current font, so the button's own has to be set first.
        int lw = 0, lh = 0;
        fl_font(jobButton->labelfont(), jobButton->labelsize());
        fl_measure(jobButton->label(), lw, lh, 0);
        EXPECT_LE(lw, insideLabelRoom(jobButton));
        // These keep the size the window is laid out for, also when the window itself is smaller,
        // as with 1000 x 700.
        EXPECT_EQ(windowSizeX, 1540);
        EXPECT_EQ(windowSizeY, 900);
        EXPECT_EQ(iWindow->w(), c.w);
        EXPECT_EQ(iWindow->h(), c.h);
        tearDownMainWindow();
    }
}

TEST_F(MainWindowTest, FileBrowserSettingChoosesTheChooser) {
    settings("FILE_BROWSER: SYSTEM\n");
    ASSERT_EQ(startEnds({"-c"}), -1);
    EXPECT_FALSE(useStandardFileBrowser);
    tearDownMainWindow();
    // The second start has to turn the flag on again, since the first one left it off.
    settings("FILE_BROWSER: Standard\n");
    ASSERT_EQ(startEnds({"-c"}), -1);
    EXPECT_TRUE(useStandardFileBrowser);
}

TEST_F(MainWindowTest, ClockShowsTheInjectedTimeAndFollowsIt) {
    // The expected text is in UTC; tzset makes the C library take up the changed variable,
    // whatever the machine's own time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    std::time_t now = 1707123787;   // Mon 5 Feb 2024 09:03:07 UTC
    // Captured by reference, so adding to now below moves the clock's time without waiting for it.
    frontEnv().now = [&now] { return now; };
    // Set before the start so that the clock's first timer already uses the short interval.
    frontEnv().timers.clock = 0.01;
    ASSERT_EQ(startEnds({"-c"}), -1);
    EXPECT_STREQ(iDateAndTime->label(), "Mon 5 Feb 2024 09:03:07 \n");
    now += 10 * 86400;
    // Ten whole days later the time of day is the same and only the weekday and the date change.
    // The label follows at the next timer, so the text is waited for and not compared at once.
    EXPECT_TRUE(waitFor([] { return std::string(iDateAndTime->label()) == "Thu 15 Feb 2024 09:03:07 \n"; }));
}

// The window made small and large again through the server while the clock goes on: the clock's
// text, lowered to fit the small window, is back at its size.
TEST_F(MainWindowTest, TheClockIsBackAtItsSizeWhenTheWindowGrowsAgain) {
    std::time_t now = 1707123787;
    frontEnv().now = [&now] { return now; };
    frontEnv().timers.clock = 0.01;
    ASSERT_EQ(startEnds({}), -1);
    ASSERT_TRUE(waitDrawn(iWindow));
    const int built = iDateAndTime->labelsize();
    const int w = iWindow->w(), h = iWindow->h();
    // each size as the window has it from the server, before the clock's next text
    ASSERT_TRUE(resizeThroughServer(iWindow, 1000, 600));
    ASSERT_TRUE(waitFor([&] { return iWindow->w() == 1000 && iWindow->h() == 600; }));
    // A copy of the text, so the comparison below is of words and not of addresses, even if the
    // label's buffer is written again in place.
    const std::string before = iDateAndTime->label();
    // A minute on, the text must differ. Waiting for that proves the clock has set its label in
    // the small window before the size is checked.
    now += 60;
    ASSERT_TRUE(waitFor([&] { return iDateAndTime->label() != before; }));
    ASSERT_LT(iDateAndTime->labelsize(), built) << "not lowered in the small window";
    ASSERT_TRUE(resizeThroughServer(iWindow, w, h));
    ASSERT_TRUE(waitFor([&] { return iWindow->w() == w && iWindow->h() == h; }));
    settle();
    // The size must come back to the built one, not stay at the lowered one, though the clock has
    // set texts in between.
    EXPECT_EQ(iDateAndTime->labelsize(), built);
}

TEST_F(MainWindowTest, EscapeAsksOnceAndNoKeepsTheWindow) {
    ASSERT_EQ(startEnds({}), -1);
    // Becomes 1 when the second Escape raises no question of its own and 2 when it does; -1 would
    // mean that the hook never ran. The test for exactly one question keeps the hook from pressing
    // Escape again inside a second one.
    int nested = -1;
    dialogs_.onQuestion = [&] {
        // A second Escape while the question is open is swallowed.
        if (dialogs_.questions.size() == 1) {
            pressKey(iWindow, FL_Escape);
            nested = static_cast<int>(dialogs_.questions.size());
        }
    };
    // Answers are the places in the button list checked below: 0 is the empty one, 1 is "Yes", 2
    // is "No".
    dialogs_.answers = {2};   // "No"
    exitButton->take_focus();   // Escape through the focus widget's parents
    pressKey(iWindow, FL_Escape);
    ASSERT_EQ(dialogs_.questions.size(), 1U);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(dialogs_.questions[0].message, "Do you really want to quit the program ?");
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"", "Yes", "No"}));
    // The event filter in force while the question is open has to be taken out again, or it would
    // go on swallowing keys afterwards.
    EXPECT_EQ(Fl::event_dispatch(), nullptr);
    EXPECT_TRUE(iWindow->shown());

    // In the toolkit's own question, Escape answers No: the question closes, the window stays.
    setDialogLayer(nullptr);
    // Presses Escape from a timer, because the call that opens the question returns only when the
    // question is closed. It looks every 0.02 seconds until the question is there, sends the key
    // once, and looks again a second later. A question still open then is marked as stuck and
    // hidden, so a failure cannot hang the run.
    struct EscapeInQuestion {
        bool pressed = false, stuck = false;
        // The question is the one other window that is modal and shown; null until it has opened.
        static Fl_Window* question() {
            for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
                if (w != iWindow && w->modal() && w->shown()) return w;
            return nullptr;
        }
        static void tick(void* data) {
            auto* e = static_cast<EscapeInQuestion*>(data);
            Fl_Window* q = question();
            if (q == nullptr) {
                Fl::repeat_timeout(0.02, tick, data);
            } else if (!e->pressed) {
                // Set before the key goes out, so that a tick running while the key is handled
                // does not press it again.
                e->pressed = true;
                pressKey(q, FL_Escape);
                Fl::repeat_timeout(1.0, tick, data);
            } else {
                e->stuck = true;   // still open: closed here so that the test ends
                q->hide();
            }
        }
    } escape;
    // Armed before the key press below, which does not come back while the question is open.
    Fl::add_timeout(0.02, EscapeInQuestion::tick, &escape);
    pressKey(iWindow, FL_Escape);
    // When Escape has closed the question, the one-second check is still pending; it must not fire
    // later with a pointer to a local that is gone.
    Fl::remove_timeout(EscapeInQuestion::tick, &escape);
    // Back to the recorded dialogs for the last part. The toolkit's question was not recorded, so
    // the count at the end is 2: the one answered "No" and the one answered "Yes".
    setDialogLayer(&dialogs_);
    EXPECT_TRUE(escape.pressed);
    EXPECT_FALSE(escape.stuck);
    EXPECT_TRUE(iWindow->shown());
    EXPECT_EQ(Fl::event_dispatch(), nullptr);

    // "Yes" with no program running ends the front end with status 0, without a second question.
    dialogs_.onQuestion = nullptr;
    dialogs_.answers = {1};
    Fl::focus(nullptr);   // Escape as a shortcut
    int status = -1;
    // The status is thrown by throwingExit and passes through the toolkit's event handling up to
    // here.
    try {
        pressKey(iWindow, FL_Escape);
    } catch (const ExitCalled& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogs_.questions.size(), 2U);
    // The filter has to be gone even when the question's caller is left by an exception.
    EXPECT_EQ(Fl::event_dispatch(), nullptr);
}

TEST_F(MainWindowTest, AStartWithoutRootOrProjectDefaultsEndsWithStatusOne) {
    // Stays unset for the "-command" start as well; the next test's SetUp sets it again.
    unsetenv("KORVEX_ROOT");
    EXPECT_EQ(startEnds({}), 1);
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_EQ(dialogs_.alerts[0], "**ERROR: KORVEX_ROOT environment variable undefined. Aborting.");
    EXPECT_EQ(iWindow, nullptr);

    // The command front end needs no root to start.
    EXPECT_EQ(startEnds({"-command"}), -1);
    tearDownMainWindow();

    // A root whose zuno directory lacks project.auto.
    const fs::path root = base_ / "root";
    fs::create_directories(root / "zuno");
    // Copies everything but the one file, so that its absence is the only thing that can stop the
    // start.
    for (const auto& entry : fs::directory_iterator(sourceRoot() + "/zuno"))
        if (entry.path().filename() != "project.auto") fs::copy(entry.path(), root / "zuno" / entry.path().filename());
    setenv("KORVEX_ROOT", root.c_str(), 1);
    // The alert of the first start is still recorded, and the count below is for this start alone.
    dialogs_.alerts.clear();
    EXPECT_EQ(startEnds({"-movie"}), 1);
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_NE(dialogs_.alerts[0].find("parameter file not found: " + (root / "zuno" / "project.auto").string()),
              std::string::npos)
        << dialogs_.alerts[0];
    EXPECT_EQ(iWindow, nullptr);
}

// The results show what the bits do: 8 and 1 hold the distance to the left and the top, 2 and 4
// hold it to the right and the bottom. With 2 | 4 the group moves from 20, 30 by the full growth
// of 100 x 50 to 120, 80.
TEST(FixedGroupTest, KeepsItsSizeAndTheChosenEdges) {
    struct Case {
        int flags;
        int x, y;   // after the window grows by 100 x 50
    } cases[] = {
        {9, 20, 30},
        {2 | 1, 120, 30},
        {8 | 4, 20, 80},
        {2 | 4, 120, 80},
    };
    for (const Case& c : cases) {
        Fl_Window window(0, 0, 400, 300);
        // The window is the current group here, so it takes the new group as its child and deletes
        // it at the end of each round.
        auto* group = new Fl_Fixed_Group(20, 30, 100, 60);
        group->end();
        window.end();
        // With itself as the resizable, a window scales its children in proportion: an ordinary
        // child would go from 100 x 60 to 125 x 70 and from x 20 to 25. That is the change the
        // group has to resist; without a resizable the children would stay put and the test would
        // show nothing.
        window.resizable(&window);
        group->setAnchors(c.flags);
        window.size(500, 350);
        EXPECT_EQ(group->x(), c.x) << c.flags;
        EXPECT_EQ(group->y(), c.y) << c.flags;
        EXPECT_EQ(group->w(), 100) << c.flags;
        EXPECT_EQ(group->h(), 60) << c.flags;
    }
}

}  // namespace

// A window closed over the start of the title (as a file chooser does) leaves the title whole:
// the part it uncovered is drawn again, first letter included.
TEST_F(MainWindowTest, TheTitleIsWholeAgainAfterAWindowOverItCloses) {
    ASSERT_EQ(startEnds({}), -1);
    // The first drawing has to be finished, or the picture taken for comparison would itself be
    // incomplete.
    ASSERT_TRUE(waitFor([] { return iWindow->visible() && iWindow->damage() == 0; }));
    Fl_Button* about = aboutButton();
    const int x = about->x(), y = about->y(), w = about->w(), h = about->h();
    // Reads the button's pixels from the window as it stands, three bytes each, so 200 x 30 gives
    // 18000. Pending drawing is flushed first, and the window is made current because the read
    // takes the current one.
    const auto title = [&] {
        Fl::flush();
        iWindow->make_current();
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        fl_read_image(rgb.data(), x, y, w, h);
        return rgb;
    };
    const std::vector<unsigned char> before = title();
    // Starts 40 pixels left of the button and is 60 wide, so it lies over the first 20 pixels of
    // the title. Without a border, no frame shifts it or covers more.
    Fl_Window cover(iWindow->x_root() + x - 40, iWindow->y_root() + y, 60, h);
    cover.border(0);
    cover.end();
    cover.show();
    ASSERT_TRUE(waitFor([&] { return cover.visible(); }));
    settle();
    cover.hide();
    // The redraw comes only after the server reports the uncovered part, so the pixels are read
    // again until they match or the wait runs out.
    EXPECT_TRUE(waitFor([&] { return title() == before; }, 3)) << "the uncovered part of the title stays empty";
}

TEST_F(MainWindowTest, EveryLabelFitsItsWidgetAtTheDefaultAndTheLargestFont) {
    for (const char* setting : {"", "FONTSIZE: 18\n"}) {
        SCOPED_TRACE(setting);
        // The 18 of a later round, or of another test, must not count as the starting size.
        FL_NORMAL_SIZE = 14;
        settings(setting);
        ASSERT_EQ(startEnds({}), -1);
        ASSERT_TRUE(waitDrawn(iWindow));
        // Gathers every finding of the pages and the bars, so that one failing run names them all.
        std::string all;
        // Each page as it is shown: its first show may lay it out anew.
        for (int n = 0; n < iWizard->children(); ++n) {
            if (iWizard->child(n)->as_group()->children() > 0) {
                iWizard->value(iWizard->child(n));
                settle();
            }
            // Widget positions are relative to the window, not to the page, so they are compared
            // with the window's size. A page the mask left empty has no children and adds nothing.
            for (const auto& c : cutLabels(iWizard->child(n), iWindow->w(), iWindow->h())) all += "page " + std::to_string(n) + ": " + c + "\n";
        }
        iWizard->value(iWizard->child(0));
        settle();
        // The viewer toggles' "Exit ..." labels, set as a viewer opens, fit as they are drawn.
        for (auto [button, label] : {std::pair<Fl_Button*, const char*>{dispButton, "Exit &Display"},
                                     {movieButton, "Exit &Movie"}, {plotButton, "Exit &Plot"}, {korvexButton, "Exit &Command"}}) {
            // The plain button type does not give the size the label is really drawn at, which can
            // be below labelsize(); that drawn size is what has to fit.
            auto* toggle = dynamic_cast<FittedToggleButton*>(button);
            ASSERT_NE(toggle, nullptr) << label;
            const char* before = toggle->label();
            toggle->label(label);
            int tw = 0, th = 0;
            fl_font(toggle->labelfont(), toggle->drawnLabelSize());
            fl_measure(label, tw, th, 0);
            EXPECT_LE(tw, insideLabelRoom(toggle)) << label;
            // The ordinary label goes back before the bars are checked below.
            toggle->label(before);
        }
        // Hidden widgets are passed over together with their children, which leaves only the bars
        // in this pass.
        iWizard->hide();  // the bars: the window with the pages left out
        for (const auto& c : cutLabels(iWindow, iWindow->w(), iWindow->h())) all += "bars: " + c + "\n";
        iWizard->show();
        EXPECT_TRUE(all.empty()) << all;
        // KX_SHOTS=<folder>: a picture of every built page, to look at.
        if (const char* shots = std::getenv("KX_SHOTS")) {
            for (int n = 0; n < iWizard->children(); ++n) {
                if (iWizard->child(n)->as_group()->children() == 0) continue;
                iWizard->value(iWizard->child(n));
                iWindow->redraw();
                settle();
                // The suffix keeps the two rounds apart: page 3 gives page3_14.ppm and then
                // page3_18.ppm.
                writeWindowPicture(iWindow, std::string(shots) + "/page" + std::to_string(n) + (*setting ? "_18" : "_14") + ".ppm");
            }
        }
        tearDownMainWindow();
    }
}
