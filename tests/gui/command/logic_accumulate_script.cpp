// Accumulate scripts: the text for a working directory with a blank and a quote (byte for byte,
// `sh -n` and real runs under dash and bash, a failing first record stopping the script), the
// states of the toggle, the script's files made exclusively with their mode and the failures, the
// saved name and the saving, the instructions.
#include "../shell/logic_runner_fixture.h"

#include "command/accumulate_script.h"
#include "shell/job_ids.h"
#include "shell/shell_quote.h"

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A record as a recording program appends it: its call line and its answers as a here-document.
std::string record(const std::string& program, const std::string& answer) {
    return program + " <<'EOF'\n" + answer + "\n*\nEOF\n";
}

// The exit status of `shell script`, run in `directory` with its print-out to `log`.
int runScript(const char* shell, const std::string& script, const std::string& log) {
    const std::string line = std::string(shell) + " " + shellQuote(script) + " >" + shellQuote(log) + " 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AccumulateScript : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        // A working directory whose name holds a blank and a quote.
        dir = work + "/it's a dir/";
        fs::create_directories(dir);
        frontEnv().jobIdSeed = 2727;
        resetJobIdAllocator();
    }
    void TearDown() override {
        resetJobIdAllocator();
        RunnerTest::TearDown();
    }
    std::string dir;
};

}  // namespace

TEST_F(AccumulateScript, HeaderAndTrailerAreTheFixedLinesWithAQuotedCd) {
    const std::string expected =
        "#!/bin/sh\n#\n# KORVEX BATCH FILE - DO NOT EDIT\n#\n"
        "echo \"! \"\necho \"! \"\necho \"! ================= \"\necho \"! KORVEX BATCH FILE \"\n"
        "echo \"! ================= \"\necho \"! \"\n#\n# KORVEX environment\n#\nexport KORVEX_BATCH=1\n"
        "#\n# Working directory\n#\ncd '" + work + "/it'\"'\"'s a dir/' || exit 1\n";
    EXPECT_EQ(accumulateScriptHeader(dir), expected);
    EXPECT_EQ(accumulateScriptTrailer(), "#\n# Exit\n#\nexit 0\n");
    EXPECT_EQ(std::string(kAccumulateRecordCheck), "case $? in 0) ;; *) exit 1 ;; esac\n");
    // An empty working directory stands for the current one.
    EXPECT_NE(accumulateScriptHeader("").find("\ncd . || exit 1\n"), std::string::npos);
}

// Two recorded programs under dash and bash: both run in the working directory when they succeed;
// when the first fails without an error line the second does not run and the script fails.
TEST_F(AccumulateScript, ScriptsParseAndStopAtTheFirstFailingRecord) {
    const std::string step = program("step", "read a; read star; echo \"$a\" >> steps.txt; exit \"$a\"\n");
    const int id = cmdJobHeader(dir);
    ASSERT_NE(id, 0) << dialogs_.allAlerts();
    const std::string script = accumulateScriptPath(dir, id);
    std::string reason;
    const auto appendRecord = [&](const std::string& answer) {
        std::ofstream(script, std::ios::app) << record(step, answer);
        ASSERT_TRUE(appendAccumulateRecordCheck(dir, id, reason)) << reason;
    };
    appendRecord("0");
    appendRecord("0");
    ASSERT_TRUE(appendAccumulateTrailer(dir, id, reason)) << reason;
    const std::string good = readText(script);
    EXPECT_EQ(good, accumulateScriptHeader(dir) + record(step, "0") + kAccumulateRecordCheck + record(step, "0") +
                        kAccumulateRecordCheck + accumulateScriptTrailer());

    std::string failing = accumulateScriptHeader(dir) + record(step, "1") + kAccumulateRecordCheck +
                          record(step, "0") + kAccumulateRecordCheck + accumulateScriptTrailer();
    const std::string bad = work + "/bad.b";
    writeText(bad, failing, 0770);

    int shells = 0;
    for (const char* shell : {"dash", "bash"}) {
        if (!have(shell)) continue;
        ++shells;
        SCOPED_TRACE(shell);
        for (const std::string& s : {script, bad})
            EXPECT_EQ(std::system((std::string(shell) + " -n " + shellQuote(s)).c_str()), 0) << readText(s);
        fs::remove(dir + "steps.txt");
        EXPECT_EQ(runScript(shell, script, work + "/log"), 0) << readText(work + "/log");
        EXPECT_EQ(readText(dir + "steps.txt"), "0\n0\n");
        fs::remove(dir + "steps.txt");
        EXPECT_EQ(runScript(shell, bad, work + "/log"), 1) << readText(work + "/log");
        EXPECT_EQ(readText(dir + "steps.txt"), "1\n");
    }
    if (shells == 0) GTEST_SKIP() << "neither dash nor bash is installed";
}

// A working directory that has gone away ends the script before any record runs.
TEST_F(AccumulateScript, AMissingWorkingDirectoryRunsNoRecord) {
    if (!have("dash")) GTEST_SKIP() << "dash is not installed";
    const std::string gone = work + "/gone/";
    const std::string script = work + "/gone.b";
    writeText(script, accumulateScriptHeader(gone) + "touch ran\n" + accumulateScriptTrailer(), 0770);
    EXPECT_NE(runScript("dash", script, work + "/log"), 0);
    EXPECT_FALSE(fs::exists(work + "/ran"));
}

TEST(AccumulateStates, Transitions) {
    using S = AccumulateState;
    using E = AccumulateEvent;
    const struct {
        S from;
        E event;
        S to;
    } cases[] = {
        {S::Off, E::Press, S::Open},
        {S::Off, E::StartFailed, S::Off},
        {S::Open, E::Press, S::Open},  // never a second script
        {S::Open, E::Recorded, S::Recorded},
        {S::Open, E::RecordingFailed, S::Open},
        {S::Open, E::Release, S::Off},
        {S::Recorded, E::Recorded, S::Recorded},
        {S::Recorded, E::RecordingFailed, S::Recorded},
        {S::Recorded, E::Release, S::Recorded},  // the question decides
        {S::Recorded, E::ReleaseContinue, S::Recorded},
        {S::Recorded, E::ReleaseRemove, S::Off},
        {S::Recorded, E::ReleaseStore, S::Off},
        {S::Recorded, E::ReleaseOther, S::Off},
        {S::Recorded, E::RunScript, S::Off},
        {S::Recorded, E::CreateScript, S::Off},
        {S::Off, E::Recorded, S::Off},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextAccumulateState(c.from, c.event), c.to)
            << static_cast<int>(c.from) << " on " << static_cast<int>(c.event);

    EXPECT_FALSE(accumulateReleaseAsks(S::Open));
    EXPECT_TRUE(accumulateReleaseAsks(S::Recorded));
    EXPECT_EQ(accumulateReleaseEvent(0), E::ReleaseContinue);
    EXPECT_EQ(accumulateReleaseEvent(1), E::ReleaseRemove);
    EXPECT_EQ(accumulateReleaseEvent(2), E::ReleaseStore);
    EXPECT_EQ(accumulateReleaseEvent(-1), E::ReleaseOther);
    EXPECT_STREQ(kAccumulateReleaseQuestion, "Accumulated commands script file exist - how to proceed");
    EXPECT_STREQ(kAccumulateReleaseButtons[0], "Continue in mode accumulate");
    EXPECT_STREQ(kAccumulateReleaseButtons[1], "Remove script");
    EXPECT_STREQ(kAccumulateReleaseButtons[2], "Store script");
}

TEST(AccumulateStates, Looks) {
    const struct {
        AccumulateState state;
        bool down;
        unsigned colour;
        const char* label;
        bool buttons;
    } cases[] = {
        {AccumulateState::Off, false, 56, "Run command", false},
        {AccumulateState::Open, true, 88, "Accumulate command", false},
        {AccumulateState::Recorded, true, 88, "Accumulate command", true},
    };
    for (const auto& c : cases) {
        const AccumulateLook look = accumulateLook(c.state);
        EXPECT_EQ(look.toggleDown, c.down);
        EXPECT_EQ(look.labelColour, c.colour);
        EXPECT_STREQ(look.runLabel, c.label);
        EXPECT_EQ(look.scriptButtonsActive, c.buttons);
    }
}

// The files of a new script: a fresh id, another run's script left as it is, the answers file
// empty, the header only, mode 0770 whatever the umask.
TEST_F(AccumulateScript, HeaderMakesFreshFilesAndLeavesAnotherRunsScript) {
    const int taken = allocateJobId(dir);
    resetJobIdAllocator();
    writeText(jobFileName(dir, taken, ".b"), "another run's script\n");
    const mode_t oldMask = ::umask(077);
    const int id = cmdJobHeader(dir);
    ::umask(oldMask);
    ASSERT_NE(id, 0) << dialogs_.allAlerts();
    EXPECT_NE(id, taken);
    EXPECT_GE(id, 100000);
    EXPECT_LE(id, 199999);
    EXPECT_EQ(readText(jobFileName(dir, taken, ".b")), "another run's script\n");
    EXPECT_EQ(readText(jobFileName(dir, id, ".add")), "");
    EXPECT_EQ(readText(accumulateScriptPath(dir, id)), accumulateScriptHeader(dir));
    struct stat st {};
    ASSERT_EQ(::stat(accumulateScriptPath(dir, id).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0770u);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A directory that cannot hold the script: alerted, 0 (back to Off), no file left behind.
TEST_F(AccumulateScript, HeaderFailureIsAlertedAndLeavesNoFile) {
    const std::string missing = work + "/missing/";
    EXPECT_EQ(cmdJobHeader(missing), 0);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("**ERROR, The accumulate file " + missing + "acc_"), std::string::npos);
    EXPECT_NE(dialogs_.alerts[0].find("Mode accumulate is switched off."), std::string::npos);

    // A directory without write permission.
    if (::geteuid() == 0) return;  // the superuser writes anywhere
    const std::string locked = work + "/locked/";
    fs::create_directories(locked);
    ::chmod(locked.c_str(), 0500);
    EXPECT_EQ(cmdJobHeader(locked), 0);
    ::chmod(locked.c_str(), 0700);
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(AccumulateScript, AppendingToAMissingScriptFails) {
    std::string reason;
    EXPECT_FALSE(appendAccumulateRecordCheck(dir, 123456, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(accumulateScriptPath(dir, 123456)));
}

TEST(AccumulateSaving, DefaultNameIsTheLocalDate) {
    std::tm local {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    EXPECT_EQ(accumulateScriptDefaultName(std::mktime(&local)), "script_20260105.b");
}

TEST(AccumulateSaving, InstructionsPutDotSlashOnlyBeforeABareName) {
    const struct {
        const char* script;
        const char* run;
        const char* background;
    } cases[] = {
        {"script_20260105.b", "   ./script_20260105.b", "   ./script_20260105.b >& script_20260105.log"},
        {"/home/kx/s.b", "   /home/kx/s.b", "   /home/kx/s.b >& /home/kx/s.log"},
        {"sub/s.b", "   sub/s.b", "   sub/s.b >& sub/s.log"},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const std::string& piece : accumulateScriptInstructions(c.script)) text += piece;
        EXPECT_NE(text.find(std::string("Script/batch file created: ") + c.script + "\n"), std::string::npos);
        EXPECT_NE(text.find(std::string("Run the script giving the command\n") + c.run + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(c.background) + "\n\n"), std::string::npos) << text;
    }
}

TEST_F(AccumulateScript, SavingAsksBeforeReplacingAndKeepsTheScriptOnFailure) {
    const int id = cmdJobHeader(dir);
    ASSERT_NE(id, 0);
    const std::string script = accumulateScriptPath(dir, id);
    const std::string target = work + "/script_20260105.b";

    // The chooser: the default name proposed for a new file; cancelled, nothing moves.
    EXPECT_EQ(chooseAndSaveAccumulateScript(script, frontEnv().now()), script);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].type, 4);
    EXPECT_EQ(dialogs_.requests[0].title, "KORVEX File Chooser");
    EXPECT_EQ(dialogs_.requests[0].proposedName, accumulateScriptDefaultName(frontEnv().now()));
    EXPECT_TRUE(dialogs_.requests[0].preview);

    // An existing file: "Cancel" keeps both files, "Overwrite" replaces it.
    writeText(target, "earlier script\n");
    dialogs_.answers = {1};
    EXPECT_EQ(saveAccumulateScript(script, target), script);
    EXPECT_EQ(readText(target), "earlier script\n");
    EXPECT_TRUE(fs::exists(script));
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0], "The chosen file already exists");
    dialogs_.answers = {0};
    EXPECT_EQ(saveAccumulateScript(script, target), target);
    EXPECT_EQ(readText(target), accumulateScriptHeader(dir));
    EXPECT_FALSE(fs::exists(script));

    // A place the script cannot go: alerted, the script keeps its name.
    const int second = cmdJobHeader(dir);
    ASSERT_NE(second, 0);
    const std::string kept = accumulateScriptPath(dir, second);
    EXPECT_EQ(saveAccumulateScript(kept, work + "/no such dir/s.b"), kept);
    EXPECT_TRUE(fs::exists(kept));
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_NE(dialogs_.alerts.back().find("It is kept as " + kept), std::string::npos);
}
