// korvexExecute against the kit's stand-in (a dialogue program of the suite): what it took from
// the terminal, its environment, a large print-out before its first question, a question asked
// again after an error, a program that ignores the hang-up and SIGTERM, and a Spawn job of it
// seen running between "created" and "completed".
#include "logic_runner_fixture.h"

#include "../../standins/standin_log.h"
#include "store/project_file.h"
#include "shell/job_ids.h"
#include "shell/job_scripts.h"
#include "shell/job_status.h"
#include "shell/runner.h"
#include "shell/stopping.h"

#include <FL/Fl.H>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>

namespace fs = std::filesystem;

class StandinRun : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        const std::string standin = std::string(KX_DRIVER_DIR) + "/kx_standin";
        if (!fs::exists(standin)) GTEST_SKIP() << "the kit's stand-in is not built";
        // The installation's files (the dialogue needs its lognames and driver files).
        for (const auto& entry : fs::directory_iterator(KX_INSTALL_ROOT))
            if (entry.path().filename() != "zuno") fs::create_symlink(entry.path(), root + "/" + entry.path().filename().string());
        fs::create_symlink(standin, root + "/zuno/probe.e");
    }
    void control(const std::string& text) { writeText(work + "/.standin_probe.ctl", text); }
    bool run(std::vector<std::string> answers, int jobId = 0) {
        std::vector<std::string> command = {"zuno", "probe"};
        const bool ok = korvexExecute(command, answers, {}, false, 0, work + "/run.log", jobId, false, true, false);
        EXPECT_EQ(childPID[WizardChild], 0);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
        return ok;
    }
    standinlog::Run lastRun() {
        const auto runs = standinlog::read(work + "/.standin_probe.log");
        return runs.empty() ? standinlog::Run{} : runs.back();
    }
};

TEST_F(StandinRun, SpawnJobIsSeenRunningBetweenCreatedAndCompleted) {
    // The job's run of the program takes a while before it writes its key.
    control("QUESTIONS: 1\nWAIT: 1.5\nPROJECT: " + projectFile + "\nKEY: 0100_RESULT written\n");
    frontEnv().jobIdSeed = 4343;
    resetJobIdAllocator();
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(run({"value", "*"}, id)) << dialogs_.allAlerts();
    EXPECT_EQ(lastRun().mode, "accumulate");
    ASSERT_TRUE(korvexJobTrailer(id)) << dialogs_.allAlerts();

    // Every status the project file shows, in order, until the job has completed.
    const auto status = [&] { return readProjectFile(projectFile, "PAGE_03_777_jobStatus"); };
    std::vector<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && (seen.empty() || seen.back() != "completed")) {
        const std::string now = status();
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
        ::usleep(10000);
    }
    if (!seen.empty() && seen.front() == "created") seen.erase(seen.begin());
    EXPECT_EQ(seen, (std::vector<std::string>{"running", "completed"}));
    EXPECT_EQ(readProjectFile(projectFile, "0100_RESULT"), "written");
    const auto r = lastRun();
    EXPECT_EQ(r.mode, "batch");
    EXPECT_EQ(r.answer("QUESTION_1"), "value");
    EXPECT_TRUE(r.exited && r.status == 0);
    const std::string script = work + "/acc_" + std::to_string(id) + ".b";
    for (int i = 0; i < 500 && fs::exists(script); ++i) ::usleep(10000);
    EXPECT_FALSE(fs::exists(script));
    Fl::remove_timeout(jobTracker);
}

namespace {

// Presses Exit once the stand-in has taken its first answer and waits for the next.
void exitOnceWaiting(void*) {
    const auto runs = standinlog::read(".standin_probe.log");
    if (runs.empty() || runs.back().answer("QUESTION_1").empty()) {
        Fl::repeat_timeout(0.05, exitOnceWaiting);
        return;
    }
    exitButton_cb(nullptr, nullptr);
}

// Presses Abort once the stand-in waits for its second answer.
void abortOnceWaiting(void*) {
    const auto runs = standinlog::read(".standin_probe.log");
    if (runs.empty() || runs.back().answer("QUESTION_1").empty()) {
        Fl::repeat_timeout(0.05, abortOnceWaiting);
        return;
    }
    korvexKillProcess(true);
}

}  // namespace

TEST_F(StandinRun, AQuietRunThatIgnoresErrorsCanBeAborted) {
    control("QUESTIONS: 3\n");
    Fl::add_timeout(0.05, abortOnceWaiting);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> command = {"zuno", "probe"}, answers = {"value"};
    EXPECT_FALSE(korvexExecute(command, answers, {}, false, 0, "", 0, true, true, false));
    Fl::remove_timeout(abortOnceWaiting);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
    // The dialogue ends on the signal through its own exit; an aborted run gets no error alert.
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.allAlerts();
    EXPECT_EQ(childPID[WizardChild], 0);
    EXPECT_EQ(lastRun().answers.size(), 1u);
}

TEST_F(StandinRun, AQuietRunThatIgnoresErrorsStillLetsExitEndIt) {
    // The command list and the question pass run this way; the stand-in waits for a second answer
    // that never comes.
    control("QUESTIONS: 3\n");
    const pid_t frontEnd = ::fork();
    ASSERT_GE(frontEnd, 0);
    if (frontEnd == 0) {
        setExitRoutine([](int status) { ::_exit(40 + status); });
        dialogs_.answers = {0};   // Abort
        Fl::add_timeout(0.05, exitOnceWaiting);
        std::vector<std::string> command = {"zuno", "probe"}, answers = {"value"};
        korvexExecute(command, answers, {}, false, 0, "", 0, true, true, false);
        ::_exit(1);
    }
    int status = 0;
    pid_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while ((done = ::waitpid(frontEnd, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        ::usleep(10000);
    const auto exited = std::chrono::steady_clock::now();
    const long standin = lastRun().pid;
    if (done == 0) {
        ::kill(frontEnd, SIGKILL);
        ::waitpid(frontEnd, nullptr, 0);
        if (standin > 1) ::kill(static_cast<pid_t>(standin), SIGKILL);
        FAIL() << "the window froze: Exit was never reached";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 40) << "Exit with status 0, raw " << status;
    // Exit asked first, then ended the program within the limits.
    ASSERT_GT(standin, 1);
    // Ended: gone, or a zombie that its new parent has not reaped yet.
    const auto ended = [standin] {
        std::ifstream stat("/proc/" + std::to_string(standin) + "/stat");
        std::string text;
        return !std::getline(stat, text) || text.find(") Z") != std::string::npos;
    };
    const double limit = frontEnv().timers.killTerm + frontEnv().timers.killKill + 1.0;
    while (!ended() && std::chrono::duration<double>(std::chrono::steady_clock::now() - exited).count() < limit)
        ::usleep(10000);
    EXPECT_TRUE(ended()) << "the program outlived the front end";
    EXPECT_EQ(lastRun().answers.size(), 1u);
}

// The installed programs themselves.
using KorvexExecuteInstalled = RunnerTest;

TEST_F(StandinRun, TakesTheListTypedBeforeItsFirstQuestion) {
    control("PRINT_BEFORE: 20000\n");
    ASSERT_TRUE(run({"first", "second value", "*"})) << dialogs_.allAlerts() << readText(work + "/run.log");
    const auto r = lastRun();
    EXPECT_TRUE(r.tty);
    EXPECT_EQ(r.mode, "interactive");
    EXPECT_EQ(r.answers, (std::vector<std::pair<std::string, std::string>>{
                             {"QUESTION_1", "first"}, {"QUESTION_2", "second value"}}));
    EXPECT_TRUE(r.exited && r.status == 0);
    EXPECT_EQ(r.env.size(), 4u);
    EXPECT_EQ(r.env.count("KORVEX_ROOT") + r.env.count("LD_LIBRARY_PATH") + r.env.count("PATH"), 3u);
    EXPECT_EQ(r.env.at("KORVEX_PLAIN_ANSWERS"), "1");
    // Echo is on: the typed answers are part of the print-out.
    EXPECT_NE(readText(work + "/run.log").find("second value"), std::string::npos);

    ASSERT_TRUE(run({"one", "*"}, 7));
    EXPECT_EQ(lastRun().env.size(), 5u);
    EXPECT_EQ(lastRun().env.at("KORVEX_PID"), "7");
}

TEST_F(StandinRun, HundredLongAnswersAgainstAMegabyteBeforeTheFirstQuestion) {
    control("PRINT_BEFORE: 1000000\n");
    std::vector<std::string> answers;
    for (int i = 0; i < 100; ++i) answers.push_back(std::string(199, 'a' + i % 26) + std::to_string(i % 10));
    answers.push_back("*");
    ASSERT_TRUE(run(answers)) << dialogs_.allAlerts();
    const auto r = lastRun();
    ASSERT_EQ(r.answers.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.answers[i].second, answers[i].substr(0, 200)) << i;
}

TEST_F(StandinRun, QuestionAskedAgainAfterAnErrorGetsNoFurtherAnswers) {
    // The answers behind would be taken for the question asked again, and the run would write
    // its key after a moment of work.
    control("QUESTIONS: 1\nERROR_REASK: not an image\nWAIT: 1\nPROJECT: " + projectFile +
            "\nKEY: 0100_RESULT written\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(run({"bad", "good"}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"An KORVEX error has occurred.\n"});
    EXPECT_EQ(readProjectFile(projectFile, "0100_RESULT"), "");
    EXPECT_TRUE(lastRun().eventValues("KEY").empty());
}

TEST_F(StandinRun, ProgramIgnoringHangupAndTermIsEndedWithinTheLimits) {
    control("QUESTIONS: 1\nIGNORE: HUP TERM\nERROR_GO_ON: going on regardless\nROUNDS: 30\nPAUSE: 1\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(run({"x"}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    EXPECT_FALSE(lastRun().exited);
}

TEST_F(KorvexExecuteInstalled, RealFx2fxConvertsWithItsListTypedBeforeItsFirstPrompt) {
    const std::string fx2fx = std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.e";
    if (!fs::exists(fx2fx)) GTEST_SKIP() << "fx2fx is not installed";
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    // A 5 x 4 MRC image written by the field's own library.
    ASSERT_EQ(std::system("/usr/bin/python3 -c \"import mrcfile, numpy as np\n"
                          "with mrcfile.new('in.mrc') as m: m.set_data(np.arange(20, dtype=np.float32).reshape(4, 5))\""),
              0);
    std::vector<std::string> command = {"fx2fx", "fx2fx"};
    std::vector<std::string> answers = {"2D", "MRC", "MRC_2000/2014", "SINGLE_IMAGE_FILE", "in.mrc", "KORVEX",
                                        "out", "1.5", "YES", "THRESHOLD_DENSITIES", "NO", "*"};
    EXPECT_TRUE(korvexExecute(command, answers, {}, false, 0, work + "/run.log", 0, false, true, false))
        << dialogs_.allAlerts() << readText(work + "/run.log");
    EXPECT_NE(readText(work + "/run.log").find("Converted image: out"), std::string::npos);
    EXPECT_EQ(fs::file_size(work + "/out.img"), 20u * 4u);
    EXPECT_TRUE(fs::exists(work + "/out.hed"));
}

// The runner hangs up the terminal of a failed run, which often fell while fx2fx rewrote its stored
// defaults: the temporary file of that rewrite goes with the program.
TEST_F(KorvexExecuteInstalled, RealFx2fxThatFailsLeavesNoTemporaryFile) {
    const std::string fx2fx = std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.e";
    if (!fs::exists(fx2fx)) GTEST_SKIP() << "fx2fx is not installed";
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        dialogs_.alerts.clear();
        std::vector<std::string> command = {"fx2fx", "fx2fx"};
        std::vector<std::string> answers = {"2D", "MRC", "MRC_2000/2014", "SINGLE_IMAGE_FILE", "missing.mrc", "KORVEX",
                                            "out", "1.5", "YES", "THRESHOLD_DENSITIES", "NO", "*"};
        EXPECT_FALSE(korvexExecute(command, answers, {}, false, 0, "", 0, false, true, false));
        for (const auto& e : fs::directory_iterator(work))
            EXPECT_NE(e.path().filename().string().rfind("._fx2fx.dff.", 0), 0u) << e.path();
    }
}

TEST_F(KorvexExecuteInstalled, RealFx2fxIsNeverGivenAValueThatItsTerminalWouldTurnIntoACommand) {
    const std::string fx2fx = std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.e";
    if (!fs::exists(fx2fx)) GTEST_SKIP() << "fx2fx is not installed";
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    // Kill line, rub-out, word erase, carriage return and line start: each, typed on the terminal,
    // leaves a line that begins with "!" for the dialogue.
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"\x15!touch f", "^U!touch f"}, {"a\x7f!touch f", "a^?!touch f"}, {"a\x17!touch f", "a^W!touch f"},
        {"a\r!touch f", "a^M!touch f"}, {"touch f\x01!", "touch f^A!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove(work + "/f");
        dialogs_.alerts.clear();
        std::vector<std::string> command = {"fx2fx", "fx2fx"};
        std::vector<std::string> answers = {"2D", "MRC", "MRC_2000/2014", "SINGLE_IMAGE_FILE", c.value, "KORVEX",
                                            "out", "1.5", "YES", "THRESHOLD_DENSITIES", "NO", "*"};
        EXPECT_FALSE(korvexExecute(command, answers, {}, false, 0, work + "/run.log", 0, false, true, false));
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_NE(dialogs_.alerts[0].find(std::string("\n   ") + c.shown + "\n"), std::string::npos)
            << dialogs_.alerts[0];
        EXPECT_FALSE(fs::exists(work + "/f"));
        EXPECT_FALSE(korvexProgramRunning());
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
    }
}
