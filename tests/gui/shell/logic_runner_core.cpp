// The runner's core without a display: environment, answer checks, print-out cleaning, the error
// marker across reads, typing while reading, and ending programs within limits.
#include "shell/runner_core.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owns a unique directory for one test. The destructor deletes it with everything the scripts
// wrote there, also when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char stem[] = "/tmp/kx_runner_core_XXXXXX";
        path_ = ::mkdtemp(stem);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string script(const std::string& name, const std::string& body) const {
        const std::string p = path_ + "/" + name;
        // The unnamed stream closes the file at the end of this statement. A script still open for
        // writing could not be executed (ETXTBSY).
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
        return p;
    }

private:
    std::string path_;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program until its print-out ends; returns the print-out and the wait status.
struct Result {
    std::string printOut;
    int status = -1;
    bool writeFailed = false;
};

// The default environment holds nothing but PATH, which the scripts need to find sleep, tr and the
// like.
Result runToEnd(const std::string& path, const std::vector<std::string>& answers,
                const std::vector<std::string>& env = {"PATH=/usr/bin:/bin"}) {
    ProgramRun run;
    std::string reason;
    Result r;
    EXPECT_TRUE(run.start(path, {}, env, answers, reason)) << reason;
    // A step that brings neither print-out nor an end just goes round again. There is no time
    // limit here, so a script passed in has to end by itself.
    for (;;) {
        std::string chunk;
        const auto s = run.step(chunk, 0.05);
        if (s == ProgramRun::Step::Output) r.printOut += chunk;
        if (s == ProgramRun::Step::WriteFailed) r.writeFailed = true;
        if (s == ProgramRun::Step::Ended || s == ProgramRun::Step::WriteFailed) break;
    }
    // The status is in the form of waitpid, to be read with WIFEXITED, WIFSIGNALED and their kin.
    r.status = run.reap(sleepWait);
    return r;
}

}  // namespace

TEST(RunnerCore, EnvironmentHasThreeEntriesOrFourWithAJob) {
    // An empty library path still gives the entry "LD_LIBRARY_PATH=". Job id 0 adds no KORVEX_PID,
    // which leaves four entries; id 5 adds a fifth at the end.
    EXPECT_EQ(programEnvironment("/r", "", "/bin", 0),
              (std::vector<std::string>{"KORVEX_ROOT=/r", "LD_LIBRARY_PATH=", "PATH=/bin", "KORVEX_PLAIN_ANSWERS=1"}));
    const auto env = programEnvironment("/r", "/l", "/bin", 5);
    ASSERT_EQ(env.size(), 5u);
    EXPECT_EQ(env.back(), "KORVEX_PID=5");
}

TEST(RunnerCore, RefusedAnswers) {
    struct Case {
        std::vector<std::string> answers;
        const char* refused;  // nullptr: accepted
    };
    // The expected text is the whole refused answer, line feed included. A "!" or "$" counts at
    // the front, even behind blanks ("  $HOME"), but not inside ("va$lue"). A "*" may only stand
    // alone as the last answer: in a, *, b, * the first star is refused, while "x*" passes.
    const Case cases[] = {
        {{"GUI_MODE\n", "file.hed\n", "*\n"}, nullptr},
        {{"a", "*"}, nullptr},
        {{"!touch x\n", "*\n"}, "!touch x\n"},
        {{"$(touch x)\n", "*\n"}, "$(touch x)\n"},
        {{"  $HOME\n", "*\n"}, "  $HOME\n"},
        {{"a\n", "*\n", "b\n", "*\n"}, "*\n"},
        {{"a\n", "*abc\n", "*\n"}, "*abc\n"},
        {{"two\n!lines\n", "*\n"}, "two\n!lines\n"},
        {{"a\n", "x*\n", "va$lue\n", "*\n"}, nullptr},
        {{"*\n*\n"}, "*\n*\n"},
        // The terminal and the line editor act on control bytes before the program reads the
        // line: a kill, rub-out, word erase, carriage return or line start can bring a "!" to
        // the front. Every byte below 0x20 but the final line feed, and DEL, is refused.
        {{"\x15!touch f\n", "*\n"}, "\x15!touch f\n"},
        {{"a\x7f!touch f\n", "*\n"}, "a\x7f!touch f\n"},
        {{"a\x17!touch f\n", "*\n"}, "a\x17!touch f\n"},
        {{"a\r!touch f\n", "*\n"}, "a\r!touch f\n"},
        {{"touch f\x01!\n", "*\n"}, "touch f\x01!\n"},
        {{"tab\there\n", "*\n"}, "tab\there\n"},
        {{"two\nlines\n", "*\n"}, "two\nlines\n"},
        {{"a\n", "plain value\x1b\n", "*\n"}, "plain value\x1b\n"},
        {{"caf\xc3\xa9 value\n", "*\n"}, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = refusedAnswer(c.answers);
        // value_or makes a wrongly accepted answer show up as "<accepted>" in the failure instead
        // of reading an empty optional.
        if (c.refused)
            EXPECT_EQ(r.value_or("<accepted>"), c.refused);
        else
            EXPECT_FALSE(r.has_value()) << *r;
    }
    // The result is an index counted from 0, with -1 when no answer is empty.
    EXPECT_EQ(firstEmptyAnswer({"a", "", "b"}), 1);
    EXPECT_EQ(firstEmptyAnswer({"a", "b"}), -1);
}

TEST(RunnerCore, CleaningRemovesTheCursorBackAtItsPlaceAndCarriageReturns) {
    // Four bytes: a blank, ESC, "[" and "D". With 80 letters in front the sequence starts at
    // offset 80, so it stays even where "zz" makes the text 86 bytes long.
    const std::string seq = " \x1b[D";
    const std::string a80(80, 'a'), a81(81, 'a');
    const struct {
        std::string in, out;
    } cases[] = {
        {a81 + seq, a81},                         // 85 bytes, the sequence at 81 to 84
        {a81 + seq + "z", a81 + "z"},
        {a80 + seq + "zz", a80 + seq + "zz"},     // at another place
        {a80 + seq, a80 + seq},                   // 84 bytes: never changed
        {"line\r\nnext\r\n", "line\nnext\n"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        cleanPrintOut(s);
        EXPECT_EQ(s, c.out);
    }
}

// The scanner has to carry the end of one read over to the next. The marker is complete at
// "**ERROR", without the colon: the pieces "*", "*", "ERRO", "R" report it on the "R". After reset
// neither a found marker nor a kept piece counts any more.
TEST(RunnerCore, ErrorMarkerFoundAcrossReads) {
    ErrorMarkerScanner scan;
    EXPECT_FALSE(scan.feed("some print-out **ER"));
    EXPECT_TRUE(scan.feed("ROR: bad value\n"));
    scan.reset();
    EXPECT_FALSE(scan.feed("*"));
    EXPECT_FALSE(scan.feed("*"));
    EXPECT_FALSE(scan.feed("ERRO"));
    EXPECT_TRUE(scan.feed("R"));
    scan.reset();
    EXPECT_FALSE(scan.feed("**WARNING only\n"));
}

// Print-out handled as a C string would end at the NUL, and the error marker behind it would go
// unseen.
TEST(RunnerCore, NulBytesAreDroppedNotCutAt) {
    TempDir dir;
    const auto prog = dir.script("nul.sh", "printf 'before\\000after **ERROR: late\\n'\n");
    const Result r = runToEnd(prog, {});
    EXPECT_NE(r.printOut.find("beforeafter **ERROR: late"), std::string::npos) << r.printOut;
}

TEST(RunnerCore, AnswersTypedBeforeTheFirstQuestionAreEchoedAndTaken) {
    TempDir dir;
    // The sleep holds back the first read, so the answers reach the terminal before the program
    // asks for them. env.txt lands in the temporary directory because the program inherits the
    // current one.
    const auto prog = dir.script("ask.sh",
                                 "sleep 0.2\n"
                                 "read a; read b\n"
                                 "printf 'got <%s> <%s>\\n' \"$a\" \"$b\"\n"
                                 "env | sort > env.txt\n");
    ::chdir(dir.path().c_str());
    const Result r = runToEnd(prog, {"first\n", "second\n"}, programEnvironment("/root", "", "/usr/bin:/bin", 0));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    // Echo is on: the answers appear before the program's own print-out.
    const auto echoed = r.printOut.find("first");
    ASSERT_NE(echoed, std::string::npos) << r.printOut;
    EXPECT_LT(echoed, r.printOut.find("got <first> <second>"));
    const std::string env = readAll(dir.path() + "/env.txt");
    EXPECT_NE(env.find("KORVEX_ROOT=/root\n"), std::string::npos) << env;
    EXPECT_NE(env.find("LD_LIBRARY_PATH=\n"), std::string::npos);
    // The program gets just the list passed to start, so nothing of the test's own environment,
    // such as HOME, may appear.
    EXPECT_EQ(env.find("HOME="), std::string::npos);
    EXPECT_EQ(env.find("TERM="), std::string::npos);
    ::chdir("/");
}

// The program blocks in writing while nobody reads its print-out, and it takes no answers until
// that is written. Typing all answers first and reading afterwards would leave both sides waiting,
// so step has to do both in turns.
TEST(RunnerCore, ManyLongAnswersAgainstALargePrintOutDoNotDeadlock) {
    TempDir dir;
    // A megabyte of print-out before the first answer is read, then 100 answers of 200 bytes.
    const auto prog = dir.script("big.sh",
                                 "head -c 1000000 /dev/zero | tr '\\000' x\n"
                                 "n=0; total=0\n"
                                 "while [ $n -lt 100 ]; do read l; n=$((n+1)); total=$((total+${#l})); done\n"
                                 "echo; echo \"answers $n bytes $total\"\n");
    std::vector<std::string> answers(100, std::string(200, 'q') + "\n");
    const Result r = runToEnd(prog, answers);
    EXPECT_FALSE(r.writeFailed);
    // read strips the line feed, so each answer counts 200 bytes and 100 of them 20000; a lost or
    // cut answer changes the sum.
    EXPECT_NE(r.printOut.find("answers 100 bytes 20000"), std::string::npos) << r.printOut.substr(r.printOut.size() - 200);
    EXPECT_GE(r.printOut.size(), 1000000u);
}

TEST(RunnerCore, FailedExecIsARunEndedBySignal) {
    TempDir dir;
    const std::string notAProgram = dir.path() + "/text.e";
    // The literal is split because "E" is a hex digit: in one piece, "\x7fE" would be read as a
    // single escape.
    std::ofstream(notAProgram) << "\x7f" "ELF garbage";
    ::chmod(notAProgram.c_str(), 0755);
    const Result r = runToEnd(notAProgram, {});
    // start has already succeeded when the exec fails, so the failure shows only in the wait
    // status, as an end by signal.
    EXPECT_TRUE(WIFSIGNALED(r.status));
}

TEST(RunnerCore, EndWithinLimitsEndsAProgramIgnoringHangupAndTermAndItsGrandchild) {
    TempDir dir;
    const std::string pidFile = dir.path() + "/grandchild.pid";
    // Signals ignored through trap '' stay ignored in the programs the shell starts, so the sleep
    // in the background survives HUP and TERM too.
    const auto prog = dir.script("stubborn.sh",
                                 "trap '' HUP TERM\n"
                                 "sleep 30 & echo $! > " + pidFile + "\n"
                                 "echo ready\n"
                                 "while :; do sleep 1; done\n");
    ProgramRun run;
    std::string reason;
    ASSERT_TRUE(run.start(prog, {}, {"PATH=/usr/bin:/bin"}, {}, reason));
    const pid_t pid = run.pid();
    std::string out;
    // "ready" is printed after the trap is set and the pid file written. Ending the run earlier
    // could kill the script by a plain HUP, or leave no grandchild pid to check.
    while (out.find("ready") == std::string::npos) {
        std::string chunk;
        if (run.step(chunk, 0.1) == ProgramRun::Step::Output) out += chunk;
    }
    const auto t0 = std::chrono::steady_clock::now();
    // The two limits add up to 0.3 s before SIGKILL is the only means left; the 2 s allowed below
    // leave room for a busy machine.
    const int status = run.endWithin(0.1, 0.2, sleepWait);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_LT(took, 2.0);
    // Reaped: no zombie is left.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    // The grandchild of the same process group is gone as well.
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    // The pid stays 0 if the file could not be read, and the search in /proc would then prove
    // nothing.
    ASSERT_GT(grandchild, 1);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string text;
        // The orphan is reaped by another process, perhaps late, so a zombie (state Z behind the
        // name in parentheses) counts as gone. The loop allows 200 times 0.01 s, about 2 s.
        gone = !std::getline(stat, text) || text.find(") Z") != std::string::npos;
        if (!gone) sleepWait(0.01);
    }
    EXPECT_TRUE(gone);
}

TEST(RunnerCore, TerminateProcessGroupNeverSignalsOwnOrLowGroups) {
    // None of these may reach the test itself (it would end by SIGTERM).
    terminateProcessGroup(0);
    // For kill, a target of -1 means every process the caller may signal, so a group id of 1 must
    // never be negated and passed on.
    terminateProcessGroup(1);
    terminateProcessGroup(-1);
    terminateProcessGroup(::getpid());
    SUCCEED();
}
