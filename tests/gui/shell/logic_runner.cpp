// korvexExecute in process, without a display: the job guard, the checks of the answers, the
// failure table, the error marker and what happens to the program after it, the environment and
// the event filter's decisions.
#include "logic_runner_fixture.h"

#include "store/project_file.h"
#include "shell/runner.h"
#include "shell/stopping.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

struct RunOutcome {
    bool ok = false;
    std::string log;
};

}  // namespace

class KorvexExecute : public RunnerTest {
protected:
    RunOutcome run(const std::string& name, std::vector<std::string> answers, bool ignoreErrors = false, int jobId = 0) {
        std::vector<std::string> command = {"zuno", name};
        RunOutcome r;
        r.ok = korvexExecute(command, answers, {}, true, 0, work + "/run.log", jobId, ignoreErrors, true, false);
        r.log = readText(work + "/run.log");
        EXPECT_TRUE(command.empty() && answers.empty()) << "the lists are cleared";
        EXPECT_FALSE(korvexProgramRunning());
        EXPECT_EQ(childPID[WizardChild], 0);
        // Every child has been reaped.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        return r;
    }
    bool exists(const std::string& name) { return ::access((work + "/" + name).c_str(), F_OK) == 0; }
};

TEST_F(KorvexExecute, FailureTable) {
    const std::string error = "An KORVEX error has occurred.\nPlease see output for details.\n";
    const struct {
        const char* name;
        const char* body;
        bool ignoreErrors;
        bool ok;
        std::string alert;  // empty: none
    } cases[] = {
        {"good", "read a; echo \"took $a\"; exit 0\n", false, true, ""},
        {"code", "exit 3\n", false, false, error + "\nProgram terminated with exit code 3"},
        {"signal", "kill -TERM $$\n", false, false, error + "\nProgram did not terminate with exit"},
        {"marker", "echo '**ERROR: bad value'; sleep 0.2; exit 0\n", false, false, error},
        {"ignored", "echo '**ERROR: bad value'; exit 0\n", true, true, ""},
        {"ignoredcode", "echo '**ERROR: bad value'; exit 2\n", true, false,
         error + "\nProgram terminated with exit code 2"},
        // The terminal echoes the typed answers into the print-out: this program reads them first,
        // so that no echo can fall between the two halves of its marker.
        {"split", "read a; read b; printf '**ER'; sleep 0.2; printf 'ROR: late\\n'; sleep 0.2; exit 0\n", false,
         false, error},
        {"afternul", "printf 'x\\000**ERROR: hidden\\n'; sleep 0.2; exit 0\n", false, false, error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program(c.name, c.body);
        dialogs_.alerts.clear();
        const RunOutcome r = run(c.name, {"value", "*"}, c.ignoreErrors);
        EXPECT_EQ(r.ok, c.ok);
        if (c.alert.empty())
            EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.allAlerts();
        else
            EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{c.alert});
    }
    EXPECT_NE(readText(work + "/run.log").find("**ERROR: hidden"), std::string::npos);
}

TEST_F(KorvexExecute, MissingOrNotExecutableProgram) {
    program("plain", "exit 0\n", 0644);
    for (const std::string name : {"absent", "plain"}) {
        dialogs_.alerts.clear();
        std::vector<std::string> command = {"zuno", name}, answers = {"*"};
        EXPECT_FALSE(korvexExecute(command, answers, {}, true, 0, "", 0, false, true, false));
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"\n\n**ERROR, KORVEX executable " + root + "/zuno/" +
                                                            name + ".e does not exist.\n\n"});
        EXPECT_FALSE(korvexProgramRunning());
    }
}

TEST_F(KorvexExecute, AnswersThatWouldRunAsCommandsAreRefusedAndNothingRuns) {
    program("probe", "touch ran; while read a; do :; done\n");
    // A value stored in the project file reaches the answers as it stands.
    writeProjectFile(projectFile, "PAGE_03_004_value", "*");
    const std::vector<std::vector<std::string>> lists = {
        {"GUI_MODE", "!touch x", "*"},
        {"GUI_MODE", "$(touch x)", "*"},
        {"GUI_MODE", readProjectFile(projectFile, "PAGE_03_004_value"), "more", "*"},
    };
    for (const auto& list : lists) {
        dialogs_.alerts.clear();
        const RunOutcome r = run("probe", list);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_NE(dialogs_.alerts[0].find("\n   " + list[1] + "\n"), std::string::npos) << dialogs_.alerts[0];
        EXPECT_FALSE(exists("x"));
        EXPECT_FALSE(exists("ran"));
    }
}

TEST_F(KorvexExecute, EmptyAnswerStopsBeforeTheStart) {
    program("probe", "touch ran; while read a; do echo \"$a\" >> taken; done\n");
    const RunOutcome r = run("probe", {"first", "", "third", "*"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"**ERROR, An internal communication error has occurred."});
    EXPECT_FALSE(exists("ran"));
}

TEST_F(KorvexExecute, ProgramAskedAgainAfterAnErrorTakesNoFurtherAnswers) {
    // The answers behind the refused one would make the program write its output after a moment
    // of work.
    program("reask",
            "read a; echo \"**ERROR: $a is no image\"\n"
            "read a; sleep 0.5; echo converted > output.txt\n");
    const auto t0 = std::chrono::steady_clock::now();
    const RunOutcome r = run("reask", {"bad", "good", "*"});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(exists("output.txt"));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
}

TEST_F(KorvexExecute, ProgramIgnoringHangupAndTermIsEndedWithinTheLimits) {
    program("stubborn", "trap '' HUP TERM; echo '**ERROR: stuck'; while :; do sleep 1; done\n");
    const auto t0 = std::chrono::steady_clock::now();
    const RunOutcome r = run("stubborn", {"*"});
    EXPECT_FALSE(r.ok);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
}

TEST_F(KorvexExecute, AnAbortedRunFailsWithoutAnErrorAlert) {
    // The Abort press ends the program through korvexKillProcess while korvexExecute waits: the
    // run fails, the panel shows the abort line, and no alert calls the abort an error, whatever
    // the program does when its signal arrives (exit 255 as fx2fx does, die of it, or report).
    for (const char* script : {"trap 'exit 255' TERM; while :; do sleep 0.05; done\n",
                               "while :; do sleep 0.05; done\n",
                               "trap 'echo \"**ERROR: terminated\"; exit 1' TERM; while :; do sleep 0.05; done\n"}) {
        SCOPED_TRACE(script);
        program("longrun", script);
        dialogs_.alerts.clear();
        Fl::add_timeout(0.3, [](void*) { korvexKillProcess(true); });
        const RunOutcome r = run("longrun", {"*"});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.allAlerts();
    }
    // A program that fails on its own still gets the alert.
    program("fails", "exit 3\n");
    dialogs_.alerts.clear();
    EXPECT_FALSE(run("fails", {"*"}).ok);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("Program terminated with exit code 3"), std::string::npos);
}

TEST_F(KorvexExecute, EnvironmentHoldsFourOrFiveEntries) {
    program("env", "tr '\\000' '\\n' < /proc/$$/environ > env.txt\n");
    ::setenv("LD_LIBRARY_PATH", "/opt/lib", 1);
    ASSERT_TRUE(run("env", {"*"}).ok);
    std::string env = readText(work + "/env.txt");
    EXPECT_EQ(env, "KORVEX_ROOT=" + root + "\nLD_LIBRARY_PATH=/opt/lib\nPATH=" + std::getenv("PATH") +
                       "\nKORVEX_PLAIN_ANSWERS=1\n");
    ::unsetenv("LD_LIBRARY_PATH");
    ASSERT_TRUE(run("env", {"*"}, false, 5).ok);
    env = readText(work + "/env.txt");
    EXPECT_NE(env.find("LD_LIBRARY_PATH=\n"), std::string::npos) << env;
    EXPECT_NE(env.find("KORVEX_PID=5\n"), std::string::npos) << env;
    EXPECT_EQ(std::count(env.begin(), env.end(), '\n'), 5);
}

TEST_F(KorvexExecute, JobGuardOfTheCurrentPage) {
    program("probe", "touch ran\n");
    const std::string key = "PAGE_03_777_jobStatus", out = "PAGE_03_778_jobOutput";
    const struct {
        const char* status;
        bool runs;
        const char* alert;
    } cases[] = {
        {"created", false, "\nAn KORVEX script has been created for this page.\n"},
        {"running", false, "\nAn KORVEX job is currently running.\nPlease wait until the job has finished.\n"},
        {"completed", true, nullptr},
        {"failure", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        dialogs_.alerts.clear();
        std::filesystem::remove(work + "/ran");
        writeProjectFile(projectFile, key, c.status);
        writeProjectFile(projectFile, out, "acc_1.out");
        // The guard holds for the viewers' slots too.
        std::vector<std::string> command = {"zuno", "probe"}, answers = {"*"};
        EXPECT_EQ(korvexExecute(command, answers, {}, false, 1, "", 0, false, true, false), c.runs);
        EXPECT_EQ(exists("ran"), c.runs);
        if (c.alert) {
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(c.alert, 0), 0u) << dialogs_.alerts[0];
            EXPECT_EQ(readProjectFile(projectFile, key), c.status);
        } else {
            EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.allAlerts();
            EXPECT_EQ(readProjectFile(projectFile, key), "");
            EXPECT_EQ(readProjectFile(projectFile, out), "");
        }
    }
}

TEST_F(KorvexExecute, OneProgramAtATimeAndRefusedJobs) {
    program("probe", "touch ran\n");
    setKorvexProgramRunning(true);
    std::vector<std::string> command = {"zuno", "probe"}, answers = {"*"};
    EXPECT_FALSE(korvexExecute(command, answers, {}, true, 0, "", 0, false, true, false));
    setKorvexProgramRunning(false);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("Running more than one KORVEX program at a time is not possible."),
              std::string::npos);
    // A job whose files could not be made (id -1) is refused without a word.
    dialogs_.alerts.clear();
    command = {"zuno", "probe"};
    answers = {"*"};
    EXPECT_FALSE(korvexExecute(command, answers, {}, true, 0, "", -1, false, true, false));
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_TRUE(command.empty() && answers.empty());
    EXPECT_FALSE(exists("ran"));
}

TEST_F(KorvexExecute, MayStartGivesTheRefusalsBeforeAnythingStarts) {
    // What a page asks before it changes a file for a run: the same alerts as korvexExecute's,
    // and nothing started or changed.
    program("probe", "touch ran\n");
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> command;
        const char* alert;   // null: may start
    } cases[] = {
        {"it may start", [] {}, {"zuno", "probe"}, nullptr},
        {"another program", [] { setKorvexProgramRunning(true); }, {"zuno", "probe"},
         "\nRunning more than one KORVEX program at a time is not possible."},
        {"a job script made", [&] { writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "created"); },
         {"zuno", "probe"}, "\nAn KORVEX script has been created for this page."},
        {"no executable", [] {}, {"zuno", "absent"}, "\n\n**ERROR, KORVEX executable "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.alerts.clear();
        c.setUp();
        EXPECT_EQ(korvexExecuteMayStart(c.command, false), c.alert == nullptr);
        setKorvexProgramRunning(false);
        if (c.alert) {
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(c.alert, 0), 0u) << dialogs_.alerts[0];
        } else {
            EXPECT_TRUE(dialogs_.alerts.empty());
        }
        reduceProjectFile(projectFile, "PAGE_03_777_jobStatus");
        EXPECT_FALSE(exists("ran"));
    }
}

TEST(DispatchFilter, Decisions) {
    const auto view = [](auto&& set) {
        DispatchView v;
        set(v);
        return v;
    };
    const struct {
        const char* what;
        DispatchView v;
        bool allowed;
    } cases[] = {
        {"a dialog window", view([](DispatchView& v) { v.otherWindow = true; }), true},
        {"the bottom bar", view([](DispatchView&) {}), true},
        {"an input field of the page", view([](DispatchView& v) { v.insideCurrentPage = true; }), false},
        {"Cancel on the page", view([](DispatchView& v) {
             v.insideCurrentPage = true;
             v.pushedLabel = "Cancel";
         }), true},
        {"a button labelled Cancel2", view([](DispatchView& v) {
             v.insideCurrentPage = true;
             v.pushedLabel = "Cancel2";
         }), false},
        {"the Abort button", view([](DispatchView& v) {
             v.insideCurrentPage = true;
             v.insideAbortWidget = true;
         }), true},
        {"the run's panel", view([](DispatchView& v) {
             v.insideCurrentPage = true;
             v.insideRunPanel = true;
         }), true},
        {"the Display viewer", view([](DispatchView& v) { v.insideVisibleViewer = true; }), true},
        {"an accepted widget", view([](DispatchView& v) {
             v.insideCurrentPage = true;
             v.insideAcceptWidget = true;
         }), true},
        {"no current page", view([](DispatchView& v) { v.currentPageKnown = false; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(dispatchAllowed(c.v), c.allowed) << c.what;
}

// The print-out file of a run: written through the descriptor the caller keeps, so that a name
// swapped meanwhile (a link to a file elsewhere, in a directory others may write) changes nothing;
// a named log is never written through a link either.
TEST_F(KorvexExecute, ThePrintOutFileIsWrittenThroughItsDescriptorNeverThroughALink) {
    program("talker", "read a; echo \"printed $a\"; exit 0\n");
    const std::string outside = work + "/outside.txt";
    {
        std::ofstream(outside) << "precious\n";
    }
    {
        const RunLogFile log(work, ".myCommand", ".cmd");
        ASSERT_GE(log.descriptor(), 0);
        ASSERT_EQ(log.name().rfind(work + "/.myCommand_XXXX", 0), 0u) << log.name();
        ASSERT_EQ(log.name().substr(log.name().size() - 4), ".cmd");
        // Another user puts a link to their target in the file's place.
        ASSERT_EQ(::unlink(log.name().c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), log.name().c_str()), 0);
        std::vector<std::string> command = {"zuno", "talker"};
        std::vector<std::string> answers = {"hello", "*"};
        ASSERT_TRUE(korvexExecute(command, answers, {}, false, 0, log.name(), 0, true, true, false, log.descriptor()))
            << dialogs_.allAlerts();
        EXPECT_NE(log.text().find("printed hello"), std::string::npos) << log.text();
    }
    EXPECT_EQ(readText(outside), "precious\n");
    // A named log where a link or a FIFO stands: a new file takes the name, the link's target is
    // left as it was and the FIFO is never waited on.
    ASSERT_EQ(::symlink(outside.c_str(), (work + "/named.log").c_str()), 0);
    ASSERT_EQ(::mkfifo((work + "/fifo.log").c_str(), 0644), 0);
    for (const char* name : {"named.log", "fifo.log"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> command = {"zuno", "talker"};
        std::vector<std::string> answers = {"hello", "*"};
        EXPECT_TRUE(korvexExecute(command, answers, {}, false, 0, work + "/" + name, 0, true, true, false))
            << dialogs_.allAlerts();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work + "/" + name)));
        EXPECT_NE(readText(work + "/" + name).find("printed hello"), std::string::npos);
    }
    EXPECT_EQ(readText(outside), "precious\n");
}
