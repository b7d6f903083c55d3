// What the window's events do while a press waits, sent as the server sends them (clicks through
// the window, through the runner's event filter while a program runs) from a timer that fires
// inside the press's own loop: the page switched while a run waits, a click at the place of the
// running page's widgets on the page now shown, a job whose page was left during its recording,
// and the End page's papers pressed again while they load. Built in the sanitizer build too.
#include "program_window.h"

#include "pages/fsc/end_page.h"
#include "project/papers.h"
#include "store/project_file.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/job_status.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/runner.h"
#include "shell/stopping.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Wizard.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// Two work-flow pages of the same layout: on each a run button at the same place, a print-out
// panel below, and on page 1 a field where page 2's panel lies; the bar's Back and Next switch
// between them.
class PressGuardTest : public ProgramWindowTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        enterScratch("win_press", ".korvex_project_XXXXpress");

        window_ = new Fl_Double_Window(50, 50, 800, 600, "press guard");
        iWizard = new Fl_Wizard(0, 0, 800, 560);
        (new Fl_Group(0, 0, 800, 560))->end();
        for (int page = 1; page <= 2; ++page) {
            auto* g = new Fl_Group(0, 0, 800, 560);
            run_[page] = new Fl_Button(320, 10, 80, 25, page == 2 ? "Abort" : "Run");
            panel_[page] = new KorvexOutput(10, 50, 780, 500);
            if (page == 1) field_ = new Fl_Input(100, 100, 200, 25);
            if (page == 2) typed_ = new Fl_Input(420, 10, 200, 25);
            g->end();
        }
        iWizard->end();
        back_ = new Fl_Button(10, 565, 80, 30, "Back");
        back_->callback([](Fl_Widget*, void*) { WizardCtrl(WizardChild - 1); });
        next_ = new Fl_Button(100, 565, 80, 30, "Next");
        next_->callback([](Fl_Widget*, void*) { WizardCtrl(WizardChild + 1); });
        window_->end();
        iWizard->value(iWizard->child(2));
        WizardChild = 2;
        outputDisplay[1] = panel_[1];
        outputDisplay[2] = panel_[2];
        window_->show();
        ASSERT_TRUE(waitDrawn(window_));
    }
    void TearDown() override {
        outputDisplay[1] = outputDisplay[2] = nullptr;
        ProgramWindowTest::TearDown();
    }
    bool run(const std::string& name, int jobId = 0) {
        std::vector<std::string> command = {"zuno", name};
        std::vector<std::string> answers = {"*"};
        return korvexExecute(command, answers, {}, true, 0, "", jobId, false, true, false);
    }

public:
    std::string text(int page) const { return panelText(panel_[page]); }

    Fl_Button* run_[3] = {};
    KorvexOutput* panel_[3] = {};
    Fl_Input* field_ = nullptr;
    Fl_Input* typed_ = nullptr;   // a field of page 2 beside its run button
    Fl_Button *back_ = nullptr, *next_ = nullptr;
};

PressGuardTest* guardTest = nullptr;

// Runs `step` once the running program's first line is on page 2's panel.
struct OnceGuardRunStarted {
    std::function<void()> step;
    static void tick(void* data) {
        auto* s = static_cast<OnceGuardRunStarted*>(data);
        if (guardTest->text(2).find("started") == std::string::npos) {
            Fl::repeat_timeout(0.02, tick, data);
            return;
        }
        s->step();
    }
};

}  // namespace

// The run of page 2 waits; the user goes Back to page 1 and clicks where page 2's run button
// ("Abort") and print-out panel lie: page 1 shows its own run button and a field there, and
// neither takes the press while the program runs (the hidden page's widgets are not under the
// pointer). Next takes the user back to page 2, whose "Abort" then stops the run.
TEST_F(PressGuardTest, APageSwitchedToWhileARunWaitsKeepsItsWidgetsAway) {
    program("hold", "echo started; while [ ! -f go ]; do sleep 0.05; done\n");
    static int page1Presses = 0, aborts = 0;
    page1Presses = aborts = 0;
    run_[1]->callback([](Fl_Widget*, void*) { ++page1Presses; });
    run_[2]->callback([](Fl_Widget*, void*) {
        ++aborts;
        korvexKillProcess(true);
    });
    guardTest = this;
    bool fieldFocused = false;
    int shownPage = -1;
    OnceGuardRunStarted s{[&] {
        clickThroughWindow(back_);
        shownPage = WizardChild;
        clickThroughWindow(run_[1]);
        clickThroughWindow(field_);
        fieldFocused = Fl::focus() == field_;
        clickThroughWindow(next_);
        clickThroughWindow(run_[2]);
        // A run that was not stopped ends here.
        std::ofstream("go") << "";
    }};
    Fl::add_timeout(0.02, OnceGuardRunStarted::tick, &s);
    Fl::focus(run_[2]);
    bool ok = false;
    {
        const RunAbortWidget stopper(run_[2]);
        ok = run("hold");
    }
    Fl::remove_timeout(OnceGuardRunStarted::tick, &s);
    EXPECT_EQ(shownPage, 1);
    EXPECT_EQ(page1Presses, 0);
    EXPECT_FALSE(fieldFocused);
    EXPECT_EQ(WizardChild, 2);
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(ok);
    EXPECT_NE(text(2).find("P R O C E S S   A B O R T E D"), std::string::npos);
    settle();
    EXPECT_EQ(page1Presses, 0);
}

// Keys typed while page 2's run waits, the focus left in a field of page 2 and the pointer over
// the bottom bar: they belong to the field, which the filter keeps away like a click into it.
TEST_F(PressGuardTest, KeysTypedWhileARunWaitsDoNotReachAFieldOfItsPage) {
    program("hold", "echo started; while [ ! -f go ]; do sleep 0.05; done\n");
    typed_->value("kept");
    guardTest = this;
    std::string during;
    OnceGuardRunStarted s{[&] {
        Fl::focus(typed_);
        Fl::e_x = back_->x() + back_->w() / 2;
        Fl::e_y = back_->y() + back_->h() / 2;
        typeText(window_, "xy");
        pressKey(window_, FL_BackSpace);
        during = typed_->value();
        std::ofstream("go") << "";
    }};
    Fl::add_timeout(0.02, OnceGuardRunStarted::tick, &s);
    EXPECT_TRUE(run("hold"));
    Fl::remove_timeout(OnceGuardRunStarted::tick, &s);
    EXPECT_EQ(during, "kept");
    // Once the run has ended the field takes keys again.
    Fl::focus(typed_);
    typeText(window_, "!");
    EXPECT_STRNE(typed_->value(), "kept");
}

// The run's print-out zoomed while the run waits, the zoom closed after the run has ended: the
// page takes clicks again (the event filter of the ended run does not come back with the close).
TEST_F(PressGuardTest, APrintOutZoomedDuringARunAndClosedAfterItLeavesThePageFree) {
    program("talk", "echo started; i=0; while [ $i -lt 40 ]; do echo line $i; i=$((i+1)); done;"
                    " while [ ! -f go ]; do sleep 0.05; done\n");
    guardTest = this;
    Fl_Window* zoom = nullptr;
    OnceGuardRunStarted s{[&] {
        mouseAt(panel_[2], FL_ENTER);   // the pointer over the panel shows its buttons
        clickThroughWindow(panel_[2]->zoomButton());
        zoom = panel_[2]->display()->window();
        std::ofstream("go") << "";
    }};
    Fl::add_timeout(0.02, OnceGuardRunStarted::tick, &s);
    EXPECT_TRUE(run("talk"));
    Fl::remove_timeout(OnceGuardRunStarted::tick, &s);
    ASSERT_TRUE(zoom != nullptr && zoom != window_);
    pressKey(zoom, FL_Escape);   // closes the zoom
    settle();
    ASSERT_EQ(panel_[2]->display()->window(), window_);
    EXPECT_EQ(Fl::event_dispatch(), nullptr);
    clickThroughWindow(typed_);
    EXPECT_EQ(Fl::focus(), typed_);
}

// A job recorded for page 2 whose run waits while the user goes to page 1 and sets the run mode
// back to "Interactive": the job is finished as the page and mode it was opened for, so the page
// locked is page 2 and the job's script is closed and started.
TEST_F(PressGuardTest, AJobIsFinishedForThePageAndModeItWasOpenedFor) {
    program("hold", "echo started; while [ ! -f go ]; do sleep 0.05; done\n");
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GT(id, 0);
    guardTest = this;
    OnceGuardRunStarted s{[&] {
        clickThroughWindow(back_);
        setRunMode(RunMode::Interactive);
        std::ofstream("go") << "";
    }};
    Fl::add_timeout(0.02, OnceGuardRunStarted::tick, &s);
    EXPECT_TRUE(run("hold", id));
    Fl::remove_timeout(OnceGuardRunStarted::tick, &s);
    ASSERT_EQ(WizardChild, 1);
    EXPECT_TRUE(korvexJobTrailer(id));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_02_777_jobStatus"), "created");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_777_jobStatus"), "");
    EXPECT_FALSE(jobScriptOpen(id));
    EXPECT_NE(text(2).find("J O B   S P A W N E D"), std::string::npos) << text(2);
    EXPECT_EQ(text(1).find("J O B"), std::string::npos) << text(1);
    // The job runs in the background in the working directory: it has ended (its script removes
    // itself last) before the directory goes.
    const std::string script = base_ + "/acc_" + std::to_string(id) + ".b";
    EXPECT_TRUE(waitFor([&] { return !fs::exists(script); }, 20));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_02_777_jobStatus"), "completed");
}

// The End page's papers: a press of "papers" while they load (the load reports each folder in the
// page's panel and lets the window's events in) is not run inside the load, and one panel of
// papers comes of the two presses; a press of another option meanwhile is not run either.
TEST_F(PressGuardTest, ThePapersPressedAgainWhileTheyLoadAreLoadedOnce) {
    ::setenv("FLTK_HOME", base_.c_str(), 1);
    fs::create_directory(base_ + "/Papers");
    Fl_Group* const saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* endWindow = new Fl_Double_Window(900, 600, "end page");
    auto* middle = static_cast<KorvexFinalMiddle*>(makeFinalMiddle(435, 55, 320, 240));
    auto* endPanel = new KorvexOutput(15, 300, 400, 280);
    auto* right = new Fl_Group(500, 100, 404, 404);
    auto* display = new Fl_Group(502, 102, 400, 400);
    display->end();
    right->end();
    endWindow->end();
    Fl_Group::current(saved);
    theEndMiddleBox = middle;
    theEndRightBox = right;
    outputDisplay[25] = endPanel;
    WizardChild = 25;
    endWindow->show();
    ASSERT_TRUE(waitDrawn(endWindow));

    struct Again {
        KorvexFinalMiddle* middle;
        bool alsoKill;
        int sent = 0;
        static void press(void* data) {
            auto* a = static_cast<Again*>(data);
            ++a->sent;
            clickThroughWindow(a->middle->paperButton);
            // (pellwick is not installed here: a press of "Kill frustration" run would alert)
            if (a->alsoKill) clickThroughWindow(a->middle->killButton);
        }
    };
    for (const bool alsoKill : {false, true}) {
        SCOPED_TRACE(alsoKill ? "papers and kill pressed during the load" : "papers pressed again during the load");
        dialogs_.alerts.clear();
        Again again{middle, alsoKill};
        Fl::add_timeout(0.0, Again::press, &again);
        clickThroughWindow(middle->paperButton);
        Fl::remove_timeout(Again::press, &again);
        settle();
        EXPECT_EQ(again.sent, 1);
        int viewers = 0, shown = 0;
        for (int i = 0; i < display->children(); ++i) {
            viewers += dynamic_cast<KorvexThumbnailViewer*>(display->child(i)) != nullptr;
            shown += display->child(i)->visible() != 0;
        }
        EXPECT_EQ(viewers, 1);
        EXPECT_EQ(shown, 2);   // the empty panel and the box that says where no paper was found
        EXPECT_EQ(korvexPaperBox != nullptr ? korvexPaperBox->parent() : nullptr, display);
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
        delete korvexPaperBox;
    }
    theEndMiddleBox = theEndRightBox = nullptr;
    outputDisplay[25] = nullptr;
    WizardChild = 2;
    delete endWindow;
    ::unsetenv("FLTK_HOME");
}
