// Stopping programs: Abort during a run reaches the program's children and grandchildren and the
// run is reported as ended by a signal; Exit with and without a running program.
#include "logic_runner_fixture.h"

#include "shell/runner.h"
#include "shell/runner_core.h"
#include "shell/stopping.h"

#include <FL/Fl.H>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>

namespace {

bool processGone(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text) || text.find(") Z") != std::string::npos) return true;
        ::usleep(10000);
    }
    return false;
}

pid_t readPid(const std::string& file) {
    pid_t pid = 0;
    for (int i = 0; i < 300 && pid <= 0; ++i) {
        std::ifstream(file) >> pid;
        if (pid <= 0) ::usleep(10000);
    }
    return pid;
}

struct ExitCalled {
    int status;
};
[[noreturn]] void throwingExit(int status) { throw ExitCalled{status}; }

// Abort only once the program has started its children.
void abortOnceStarted(void*) {
    if (::access("grandchild.pid", F_OK) != 0) {
        Fl::repeat_timeout(0.05, abortOnceStarted);
        return;
    }
    korvexKillProcess(true);
}

}  // namespace

class Stopping : public RunnerTest {
protected:
    void TearDown() override {
        setExitRoutine(nullptr);
        setKorvexProgramRunning(false);
        for (pid_t& p : childPID) p = 0;
        RunnerTest::TearDown();
    }
};

TEST_F(Stopping, AbortEndsChildGrandchildAndProgramAndTheRunReportsIt) {
    // The program's child ignores nothing; its grandchild sits in the program's process group.
    program("busy",
            "sleep 60 & echo $! > child.pid\n"
            "sh -c 'sleep 60 & echo $! > grandchild.pid; wait' &\n"
            "echo started; exec sleep 60\n");
    Fl::add_timeout(0.05, abortOnceStarted);
    std::vector<std::string> command = {"zuno", "busy"}, answers = {"*"};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(korvexExecute(command, answers, {}, true, 0, "", 0, false, true, false));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
    // The abort line in the panel says it; no alert calls the abort an error.
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.allAlerts();
    EXPECT_TRUE(processGone(readPid(work + "/child.pid")));
    EXPECT_TRUE(processGone(readPid(work + "/grandchild.pid")));
    EXPECT_EQ(childPID[WizardChild], 0);
}

TEST_F(Stopping, AProgramWaitingForItsChildIsReportedAsAbortedNotAsSuccess) {
    // A shell in `wait` returns as soon as its child ends; signalled after its child it could
    // end with status 0 and the aborted run would pass as a success.
    for (int round = 0; round < 5; ++round) {
        ::unlink("grandchild.pid");
        program("waiter", "sleep 60 & echo $! > grandchild.pid\necho started\nwait\n");
        dialogs_.alerts.clear();
        Fl::add_timeout(0.05, abortOnceStarted);
        std::vector<std::string> command = {"zuno", "waiter"}, answers = {"*"};
        EXPECT_FALSE(korvexExecute(command, answers, {}, true, 0, "", 0, false, true, false)) << round;
        EXPECT_TRUE(dialogs_.alerts.empty()) << round << dialogs_.allAlerts();
    }
}

TEST_F(Stopping, KillingAProcessWithoutChildrenOrAnEmptySlotSendsNothingElse) {
    // An empty slot: nothing is signalled (the test would end by SIGTERM otherwise).
    childPID[WizardChild] = 0;
    korvexKillProcess(false);
    korvexKillMasterProcess(false);
    korvexKillChildProcesses(0);
    korvexKillChildProcesses(-1);
    // A process without children: only it ends.
    const pid_t lone = ::fork();
    if (lone == 0) {
        ::pause();
        ::_exit(0);
    }
    korvexKillChildProcesses(lone);
    EXPECT_EQ(::waitpid(lone, nullptr, WNOHANG), 0);
    childPID[WizardChild] = lone;
    korvexKillMasterProcess(false);
    int status = 0;
    ASSERT_EQ(::waitpid(lone, &status, 0), lone);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(childPID[WizardChild], 0);
}

TEST_F(Stopping, ExitAsksOnlyWhileAProgramRuns) {
    setExitRoutine(throwingExit);
    try {
        exitButton_cb(nullptr, nullptr);
        ADD_FAILURE() << "no exit";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(dialogs_.questions.empty());

    // A "running" program with a child of its own.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        ::setpgid(0, 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        [[maybe_unused]] ssize_t n = ::write(ready[1], &child, sizeof child);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::_exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : 1);
    }
    pid_t child = 0;
    ASSERT_EQ(::read(ready[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    childPID[5] = program;
    setKorvexProgramRunning(true);

    dialogs_.answers = {1};  // Cancel
    exitButton_cb(nullptr, nullptr);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].rfind("There is still an KORVEX program executing.\n", 0), 0u);
    EXPECT_EQ(::waitpid(program, nullptr, WNOHANG), 0);

    dialogs_.answers = {0};  // Abort
    try {
        exitButton_cb(nullptr, nullptr);
        ADD_FAILURE() << "no exit";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    // The program's child got SIGTERM (the program itself, in the same group, too).
    EXPECT_TRUE(processGone(child));
    ::close(ready[0]);
    ::close(ready[1]);
}
