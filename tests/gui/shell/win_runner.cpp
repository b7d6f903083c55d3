// The runner in a shown window: the banner and the live print-out in the page's panel, "Save"
// inactive while the program runs, the event filter letting "Cancel" through but not an input
// field of the running page, the clicks that stop a run, the event loop turning beside a program
// that never stops printing, Abort's line before the runner's report, the internal-error line,
// a Spawn job that cannot start, "Save" active again after every way a run can fail, and a job's
// print-out loaded without its carriage returns.
#include "program_window.h"

#include "store/project_file.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/job_status.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/stopping.h"

#include <sys/stat.h>

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Wizard.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

class RunnerWindowTest : public ProgramWindowTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        enterScratch("win_runner", ".korvex_project_XXXXwindow");

        window_ = new Fl_Double_Window(50, 50, 800, 600, "runner");
        iWizard = new Fl_Wizard(0, 0, 800, 560);
        for (int page = 0; page < 3; ++page) {
            auto* g = new Fl_Group(0, 0, 800, 560);
            if (page == 2) {
                input_ = new Fl_Input(100, 10, 200, 25, "Value");
                run_ = new Fl_Button(320, 10, 80, 25, "Abort");
                cancel_ = new Fl_Button(420, 10, 80, 25, "Cancel");
                panel_ = new KorvexOutput(10, 50, 780, 500);
            }
            g->end();
        }
        iWizard->end();
        bar_ = new Fl_Button(10, 565, 80, 30, "Exit");
        window_->end();
        iWizard->value(iWizard->child(2));
        WizardChild = 2;
        outputDisplay[2] = panel_;
        window_->show();
        settle();
    }
    void TearDown() override {
        outputDisplay[2] = nullptr;
        ProgramWindowTest::TearDown();
    }
    bool run(const std::string& name, std::vector<std::string> answers) {
        std::vector<std::string> command = {"zuno", name};
        return korvexExecute(command, answers, {}, true, 0, "", 0, false, true, false);
    }
public:
    std::string text() const { return panelText(panel_); }

public:
    Fl_Input* input_ = nullptr;
    Fl_Button *run_ = nullptr, *cancel_ = nullptr, *bar_ = nullptr;
    KorvexOutput* panel_ = nullptr;
};

RunnerWindowTest* current = nullptr;

// Abort once the program's first line is shown.
void abortOnceStarted(void*) {
    if (current->text().find("started") == std::string::npos) {
        Fl::repeat_timeout(0.05, abortOnceStarted);
        return;
    }
    korvexKillProcess(true);
}

struct Seen {
    bool saveActive = true;
    int inputEvent = -1, cancelEvent = -1, barEvent = -1;
};
Seen seen;

}  // namespace

TEST_F(RunnerWindowTest, PrintOutFollowsLiveAndTheFilterKeepsThePageAway) {
    program("talk", "echo 'first line'; while [ ! -f go ]; do sleep 0.05; done; echo 'last line'\n");
    current = this;
    seen = Seen{};
    Fl::add_timeout(0.2, [](void*) {
        RunnerWindowTest& t = *current;
        seen.saveActive = t.panel_->saveButton()->active();
        const auto at = [&](Fl_Widget* w) {
            Fl::e_x = w->x() + w->w() / 2;
            Fl::e_y = w->y() + w->h() / 2;
            Fl::pushed(nullptr);
        };
        at(t.input_);
        seen.inputEvent = dispatchAllowed(dispatchView(t.window_));
        at(t.cancel_);
        Fl::pushed(t.cancel_);
        seen.cancelEvent = dispatchAllowed(dispatchView(t.window_));
        Fl::pushed(nullptr);
        at(t.bar_);
        seen.barEvent = dispatchAllowed(dispatchView(t.window_));
        std::ofstream("go") << "";
    });
    EXPECT_TRUE(run("talk", {"*"})) << dialogs_.alerts.size();
    EXPECT_FALSE(seen.saveActive);
    EXPECT_EQ(seen.inputEvent, 0);
    EXPECT_EQ(seen.cancelEvent, 1);
    EXPECT_EQ(seen.barEvent, 1);
    EXPECT_TRUE(panel_->saveButton()->active());
    const std::string shown = text();
    EXPECT_EQ(shown.rfind("\n\n" + std::string(75, '=') + "\n\n", 0), 0u) << shown;
    EXPECT_LT(shown.find("first line"), shown.find("last line"));
    EXPECT_EQ(shown.find('\r'), std::string::npos);
}

// The answers are typed ahead, so the terminal shows them first and the program's questions then
// run on in one line that its closing words end, far to the right of the panel: once the program
// has ended, those words are in view (of a panel of the normal and of a small page alike).
TEST_F(RunnerWindowTest, ARunThatHasEndedShowsItsClosingWords) {
    program("lister", "printf '\\n ** LISTER welcomes you **\\n\\nMode: COPY or LIST\\n'\n"
                      "for q in 'Run mode [COPY]' 'File-name prefix [r1]' 'Selection [USE_ALL]'; do\n"
                      "  printf '%-60s: ' \"$q\"; read a\n"
                      "done\n"
                      "echo ' 3 of 3 micrographs copied into r1_final'\n");
    for (const int width : {780, 400}) {
        SCOPED_TRACE("a panel " + std::to_string(width) + " wide");
        panel_->resize(panel_->x(), panel_->y(), width, 300);
        panel_->buffer()->text("");
        settle();
        ASSERT_TRUE(run("lister", {"COPY", "r1", "USE_ALL", "*"})) << text();
        settle();
        const std::string shown = text();
        const std::size_t words = shown.rfind("3 of 3 micrographs copied into r1_final");
        ASSERT_NE(words, std::string::npos) << shown;
        ASSERT_LT(shown.rfind("Selection [USE_ALL]"), words) << "the questions and the words share a line";
        auto* display = panel_->display();
        const int right = display->x() + display->w() - Fl::scrollbar_size();
        for (const std::size_t at : {words, words + std::strlen("3 of 3 micrographs copied into r1_final") - 1}) {
            int x = 0, y = 0;
            ASSERT_TRUE(display->position_to_xy(static_cast<int>(at), &x, &y)) << "the line is out of view";
            EXPECT_GE(x, display->x()) << "scrolled out to the left, at " << at;
            EXPECT_LT(x, right) << "beyond the panel's right edge, at " << at;
            EXPECT_LT(y, display->y() + display->h());
        }
    }
}

TEST_F(RunnerWindowTest, AnAbortedRunShowsItsAbortLineAndNoErrorAlert) {
    program("busy", "sleep 60 & echo started; exec sleep 60\n");
    current = this;
    Fl::add_timeout(0.05, abortOnceStarted);
    EXPECT_FALSE(run("busy", {"*"}));
    EXPECT_NE(text().find("\n* * * * *   P R O C E S S   A B O R T E D   * * * * *\n"), std::string::npos);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// The widget that stops a run: the one handed over (RunAbortWidget) whatever has the focus, else
// the focus widget when it is labelled "Abort". Clicks go through the event filter as the server's
// events do; once the first has stopped the program, the handed widget's next ones while it winds
// down are dropped (the focus rule lets them all through, as it always has).
TEST_F(RunnerWindowTest, AbortClicksReachTheHandedWidgetWhateverHasTheFocus) {
    program("hold", "echo started; while [ ! -f go ]; do sleep 0.05; done\n");
    static int presses = 0;
    run_->callback([](Fl_Widget*, void*) {
        ++presses;
        korvexKillProcess(true);
    });
    const struct {
        const char* what;
        bool handed;      // the run button handed over as the widget that stops the run
        bool focusOnRun;  // the focus on the run button ("Abort") at the start, else on the input field
        int presses;      // of the three clicks, those that reach the button
    } cases[] = {
        {"handed, the focus elsewhere (a question was asked before)", true, false, 1},
        {"handed, the focus on it", true, true, 1},
        {"not handed, the focus on it", false, true, 3},
        {"not handed, the focus elsewhere", false, false, 0},
    };
    current = this;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("go");
        panel_->buffer()->text("");
        dialogs_.alerts.clear();
        presses = 0;
        Fl::focus(c.focusOnRun ? static_cast<Fl_Widget*>(run_) : input_);
        // Three clicks once the program has started, then the program is told to end.
        struct Clicks {
            static void tick(void*) {
                if (current->text().find("started") == std::string::npos) {
                    Fl::repeat_timeout(0.02, tick);
                    return;
                }
                for (int i = 0; i < 3; ++i) clickThroughWindow(current->run_);
                std::ofstream("go") << "";
            }
        };
        Fl::add_timeout(0.02, Clicks::tick);
        std::optional<RunAbortWidget> stopper;
        if (c.handed) stopper.emplace(run_);
        const bool ok = run("hold", {"*"});
        stopper.reset();
        Fl::remove_timeout(Clicks::tick);
        EXPECT_EQ(ok, c.presses == 0);
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(text().find("P R O C E S S   A B O R T E D") != std::string::npos, c.presses > 0);
        EXPECT_TRUE(dialogs_.alerts.empty());
        EXPECT_EQ(runAbortWidget(), nullptr);
        // nothing queued comes after the end
        settle();
        EXPECT_EQ(presses, c.presses);
    }
}

// Beside a program that never stops printing the event loop still turns at least every 0.1 s
// (timers run, Exit and Abort answer), in a run that ignores errors (the command list, the
// question pass) as in one that does not; a timer stops the program after a second (and the
// program ends itself after ten).
TEST_F(RunnerWindowTest, TheEventLoopTurnsBesideAProgramThatNeverStopsPrinting) {
    program("printer", "(sleep 10; kill $$) & exec yes 'a line of the list'\n");
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start;
    static std::vector<Clock::time_point> ticks;
    struct Tick {
        static void run(void*) {
            ticks.push_back(Clock::now());
            if (ticks.back() - start > std::chrono::seconds(1)) korvexKillProcess(false);
            else Fl::repeat_timeout(0.02, run);
        }
    };
    for (const bool ignoreErrors : {true, false}) {
        SCOPED_TRACE(ignoreErrors ? "errors ignored" : "errors not ignored");
        ticks.clear();
        start = Clock::now();
        Fl::add_timeout(0.02, Tick::run);
        std::vector<std::string> command = {"zuno", "printer"}, answers = {"*"};
        EXPECT_FALSE(korvexExecute(command, answers, {}, false, 0, "", 0, ignoreErrors, true, false));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Fl::remove_timeout(Tick::run);
        EXPECT_LT(seconds, 5.0);
        ASSERT_FALSE(ticks.empty());
        double gap = std::chrono::duration<double>(ticks.front() - start).count();
        for (std::size_t i = 1; i < ticks.size(); ++i)
            gap = std::max(gap, std::chrono::duration<double>(ticks[i] - ticks[i - 1]).count());
        std::printf("[ measured ] %s: the longest wait between two turns of the event loop %.3f s, the run %.2f s\n",
                    ignoreErrors ? "errors ignored" : "errors not ignored", gap, seconds);
        EXPECT_LT(gap, 0.25);
        EXPECT_TRUE(dialogs_.alerts.empty());
    }
}

TEST_F(RunnerWindowTest, EmptyAnswerShowsTheInternalErrorLine) {
    program("never", "touch ran\n");
    EXPECT_FALSE(run("never", {"a", "", "*"}));
    EXPECT_NE(text().find("* * * * * * * * * *   Internal communication error   * * * * * * * * * *"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(base_ + "/ran"));
}

TEST_F(RunnerWindowTest, SpawnThatCannotStartLeavesJobFailedAndNoPageState) {
    writeProjectFile(projectFile, "PAGE_02_001_value", "kept until the job fails");
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GT(id, 0);
    const std::string script = base_ + "/acc_" + std::to_string(id) + ".b";
    ::chmod(script.c_str(), 0600);  // no longer executable: the start fails
    EXPECT_FALSE(korvexJobTrailer(id));
    EXPECT_NE(text().find("\n* * * * *   J O B   F A I L E D   * * * * *\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(script));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_02_001_value"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_02_777_jobStatus"), "");
}

TEST_F(RunnerWindowTest, SaveIsActiveAgainAfterEveryFailure) {
    frontEnv().timers.killTerm = 0.1;
    frontEnv().timers.killKill = 0.2;
    const struct {
        const char* name;
        const char* body;  // nullptr: no program
        std::vector<std::string> answers;
    } cases[] = {
        {"code", "exit 3\n", {"*"}},
        {"signal", "kill -TERM $$\n", {"*"}},
        // (a failed write of the answers ends the run the way an error marker does)
        {"marker", "echo '**ERROR: bad value'; sleep 5\n", {"*"}},
        {"noexec", nullptr, {"*"}},
        // refused before the start
        {"refused", "exit 0\n", {"!touch x", "*"}},
        {"empty", "exit 0\n", {"a", "", "*"}},
        {"missing", nullptr, {"*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body) program(c.name, c.body);
        if (std::string(c.name) == "noexec") {
            // Executable, but its interpreter does not exist: the exec fails in the child.
            const std::string path = root_ + "/zuno/noexec.e";
            std::ofstream(path) << "#!/nonexistent/interpreter\n";
            ::chmod(path.c_str(), 0755);
        }
        dialogs_.alerts.clear();
        EXPECT_FALSE(run(c.name, c.answers));
        EXPECT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_TRUE(panel_->saveButton()->active());
        EXPECT_FALSE(korvexProgramRunning());
        EXPECT_EQ(Fl::event_dispatch(), nullptr);
    }
}

TEST_F(RunnerWindowTest, JobPrintOutIsLoadedWithoutCarriageReturns) {
    panel_->append("print-out of an earlier run\n");
    // Lines ended by CR LF, a bare CR inside one, and more than the panel takes in one piece.
    std::string file, shown;
    for (int i = 0; i < 30000; ++i) {
        const std::string line = "line " + std::to_string(i) + (i % 7 == 0 ? " with\ra return" : "") + std::string(40, '.');
        file += line + "\r\n";
        std::string clean = line;
        clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
        shown += clean + "\n";
    }
    file += "last line without an end";
    shown += "last line without an end\n";
    std::ofstream(base_ + "/acc_123456.out", std::ios::binary) << file;
    writeProjectFile(projectFile, "PAGE_02_778_jobOutput", base_ + "/acc_123456.out");
    EXPECT_TRUE(loadJobOutput());
    EXPECT_EQ(text(), shown);
    // A FIFO under the key's name is never waited on: the panel names it and the reason.
    const std::string fifo = base_ + "/acc_654321.out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    writeProjectFile(projectFile, "PAGE_02_778_jobOutput", fifo);
    EXPECT_FALSE(loadJobOutput());
    EXPECT_EQ(text(), shown + "\n" + fifo + ": not a regular file\n");
}
