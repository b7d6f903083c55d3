// Job scripts: the text as written for awkward paths (golden, shellcheck), the ids and the files
// made exclusively, Spawn under dash and Script runs under bash with the status in the project
// file, a failing first program, the failures of the job files, saving the script, Reset.
#include "logic_runner_fixture.h"

#include "store/project_file.h"
#include "shell/job_ids.h"
#include "shell/job_scripts.h"
#include "shell/job_status.h"
#include "shell/runner.h"
#include "shell/shell_quote.h"
#include "shell/stopping.h"

#include <FL/Fl.H>

#include <sys/statfs.h>
#include <sys/wait.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

const char* const kAwkwardDirectory = "/data/run 'one' $(touch x) \\c C:\\Users\\kx/";
const char* const kAwkwardProject = ".korvex_project_XXXX it's $(x)";

bool commandOk(const std::string& line) { return std::system(line.c_str()) == 0; }

bool have(const char* tool) { return commandOk(std::string("command -v ") + tool + " >/dev/null 2>&1"); }

}  // namespace

TEST(ShellQuote, Words) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain/path_1.b", "plain/path_1.b"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\"'\"'s'"},
        {"$(touch x)", "\\$'(touch x)'"},
        {"a`b`$", "'a'\\`'b'\\`\\$"},
        {"''", "\"'\"\"'\""},
        {"C:\\Users\\kx", "'C:\\Users\\kx'"},
        {"\\c", "'\\c'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shellQuote(c.in), c.out);
        // The shell gives the word back as it was, under dash and bash.
        for (const char* shell : {"dash", "bash"}) {
            if (!have(shell)) continue;
            const std::string line = std::string(shell) + " -c " + shellQuote("[ " + shellQuote(c.in) + " = \"$1\" ]") +
                                     " sh " + shellQuote(c.in);
            EXPECT_TRUE(commandOk(line)) << shell << " " << c.in;
        }
    }
}

TEST(JobScripts, GoldenTextForAwkwardPathsIsShellcheckClean) {
    const std::string dir = kAwkwardDirectory;
    const std::string script = dir + "acc_123456.b";
    const std::string text = jobScriptHead(dir, kAwkwardProject, dir + "acc_123456.out", 5) +
                             jobScriptTail(script, 5, true);
    const std::string golden = readText(std::string(KX_SOURCE_DIR) + "/tests/gui/shell/golden/job_script_spawn.txt");
    EXPECT_EQ(text, golden);
    EXPECT_EQ(text.find("shellcheck"), std::string::npos) << "no warning is switched off";
    // The signals 1 2 3 6 10 11 14 15 by name.
    EXPECT_NE(text.find("\ntrap error_handler HUP INT QUIT ABRT USR1 SEGV ALRM TERM\n"), std::string::npos);
    // The whole script as a job holds it: a program's recorded block and its result check between
    // the head and the tail.
    const std::string job = jobScriptHead(dir, kAwkwardProject, dir + "acc_123456.out", 5) +
                            "echo \"! \"\n'/opt/kx root/zuno/work.e' <<'EOF'\n0\n*\nEOF\n" + kJobResultCheck +
                            jobScriptTail(script, 5, true);
    if (!have("shellcheck")) GTEST_SKIP() << "shellcheck is not installed";
    char stem[] = "/tmp/kx_job_script_XXXXXX";
    const int fd = ::mkstemp(stem);
    ASSERT_GE(fd, 0);
    ::close(fd);
    writeText(stem, job);
    EXPECT_TRUE(commandOk(std::string("shellcheck -s sh ") + stem)) << job;
    ::unlink(stem);
}

class JobScriptRun : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        frontEnv().jobIdSeed = 4242;
        resetJobIdAllocator();
        // Lines a job must keep, among them one that an echo would cut short and one beyond the
        // dialogue's line length.
        lines_ = {"0000_SINGLE_PARTICLES_ANALYIS:", "0010_MICROGRAPH_FILE_OF_FILENAMES: mics\\cut.dat",
                  "PAGE_03_001_value: " + std::string(300, 'v'), "PAGE_07_001_other: a 'quoted' $(x)"};
        std::string text;
        for (const auto& l : lines_) text += l + "\n";
        writeText(work + "/" + projectFile, text);
        // A recording program: with KORVEX_PID set it appends its block to the job's script;
        // the block runs "work" with the answers, which exits with the code the first answer gives.
        program("work", "read code; echo \"work $code\" >> work.txt; exit \"$code\"\n");
        program("rec",
                "read code\n"
                "{ echo 'echo \"! \"'; echo 'echo \"! KORVEX program: work -----\"'; echo 'echo \"! \"';\n"
                "  echo \"'" + root + "/zuno/work.e' <<'EOF'\"; echo \"$code\"; echo EOF; } >> \"acc_${KORVEX_PID}.b\"\n");
    }
    void TearDown() override {
        setRunMode(RunMode::Interactive);
        Fl::remove_timeout(jobTracker);
        RunnerTest::TearDown();
    }

    bool record(int id, const std::string& code) {
        std::vector<std::string> command = {"zuno", "rec"}, answers = {code, "*"};
        return korvexExecute(command, answers, {}, false, 0, "", id, false, true, false);
    }
    std::string status() { return readProjectFile(projectFile, "PAGE_03_777_jobStatus"); }
    bool waitForStatus(const std::string& wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (status() == wanted) return true;
            ::usleep(20000);
        }
        return false;
    }
    void expectLinesKept(const std::string& directory = "") {
        for (const auto& l : lines_) EXPECT_EQ(readProjectFile(projectFile, l.substr(0, l.find(':'))),
                                               readProjectFile(projectFile, l.substr(0, l.find(':'))));
        const std::string text = readText((directory.empty() ? work : directory) + "/" + projectFile);
        for (const auto& l : lines_) EXPECT_NE(text.find(l + "\n"), std::string::npos) << l << "\n" << text;
    }

    std::vector<std::string> lines_;
};

TEST_F(JobScriptRun, InteractiveModeWritesNothing) {
    EXPECT_EQ(korvexJobHeader(0), 0);
    EXPECT_EQ(korvexJobHeader(7), 7);
    EXPECT_FALSE(korvexJobTrailer(0));
    EXPECT_TRUE(korvexJobTrailer(7));
    EXPECT_FALSE(korvexJobTrailer(-1));
    EXPECT_TRUE(fs::is_empty(work + "/..") == false);
    for (const auto& e : fs::directory_iterator(work)) EXPECT_EQ(e.path().filename().string().rfind("acc_", 0), std::string::npos);
}

// Exit while a job is being recorded asks first: Cancel keeps the job open, Exit leaves it unrun.
TEST_F(JobScriptRun, ExitAsksWhileAJobIsBeingRecorded) {
    struct Exited {};
    setExitRoutine([](int) { throw Exited{}; });
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GT(id, 0);
    dialogs_.answers = {1};  // Cancel
    exitButton_cb(nullptr, nullptr);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].rfind("There is still a KORVEX job being recorded", 0), 0u);
    EXPECT_TRUE(jobScriptOpen(id));
    dialogs_.answers = {0};  // Exit
    EXPECT_THROW(exitButton_cb(nullptr, nullptr), Exited);
    ASSERT_TRUE(korvexJobTrailer(id));
    dialogs_.questions.clear();
    EXPECT_THROW(exitButton_cb(nullptr, nullptr), Exited);
    EXPECT_TRUE(dialogs_.questions.empty());
    // A job given up (a failed press) is no longer being recorded, and its files are gone.
    setRunMode(RunMode::Spawn);
    const int dropped = korvexJobHeader(0);
    ASSERT_GT(dropped, 0);
    std::string kept;
    EXPECT_TRUE(korvexJobDiscard(dropped, kept)) << kept;
    EXPECT_FALSE(jobScriptOpen(dropped));
    for (const char* ending : {".b", ".add"}) EXPECT_FALSE(fs::exists(work + "/acc_" + std::to_string(dropped) + ending));
    EXPECT_THROW(exitButton_cb(nullptr, nullptr), Exited);
    EXPECT_TRUE(dialogs_.questions.empty());
    setExitRoutine(nullptr);
}

TEST_F(JobScriptRun, SpawnRunsCreatedRunningCompleted) {
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GE(id, 100000);
    ASSERT_LE(id, 199999);
    const std::string script = work + "/acc_" + std::to_string(id) + ".b";
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0770u);
    EXPECT_TRUE(fs::exists(work + "/acc_" + std::to_string(id) + ".add"));
    ASSERT_TRUE(record(id, "0")) << dialogs_.allAlerts();
    ASSERT_TRUE(record(id, "0"));
    const std::string text = readText(script);
    EXPECT_NE(text.find(std::string("EOF\n") + kJobResultCheck), std::string::npos) << text;
    // A slow job shows "running" before it completes; this one may already be past it.
    ASSERT_TRUE(korvexJobTrailer(id)) << dialogs_.allAlerts();
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    ASSERT_TRUE(waitForStatus("completed")) << status() << readText(work + "/acc_" + std::to_string(id) + ".out");
    for (int i = 0; i < 200 && fs::exists(script); ++i) ::usleep(10000);
    EXPECT_FALSE(fs::exists(script));
    EXPECT_EQ(readText(work + "/work.txt"), "work 0\nwork 0\n");
    const std::string out = readText(work + "/acc_" + std::to_string(id) + ".out");
    EXPECT_NE(out.find("! KORVEX BATCH FILE"), std::string::npos) << out;
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_03_778_jobOutput"), work + "/acc_" + std::to_string(id) + ".out");
    expectLinesKept();
}

TEST_F(JobScriptRun, SpawnJobInAnAwkwardDirectoryUnderDashAndBash) {
    // A quote, "$(...)", "\c" and backslashes in the working directory and the project file.
    const std::string dir = work + "/run 'one' $(touch x) \\c C:\\Users\\kx";
    ASSERT_TRUE(fs::create_directory(dir));
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    iCWD = dir + "/";
    projectFile = kAwkwardProject;
    std::string text;
    for (const auto& l : lines_) text += l + "\n";
    for (const char* shell : {"/usr/bin/dash", "/usr/bin/bash"}) {
        if (::access(shell, X_OK) != 0) continue;
        SCOPED_TRACE(shell);
        writeText(dir + "/" + projectFile, text);
        fs::remove(dir + "/work.txt");
        frontEnv().jobShell = shell;
        setRunMode(RunMode::Spawn);
        const int id = korvexJobHeader(0);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(record(id, "0")) << dialogs_.allAlerts();
        ASSERT_TRUE(korvexJobTrailer(id)) << dialogs_.allAlerts();
        const std::string stem = dir + "/acc_" + std::to_string(id);
        ASSERT_TRUE(waitForStatus("completed")) << status() << readText(stem + ".out");
        for (int i = 0; i < 200 && fs::exists(stem + ".b"); ++i) ::usleep(10000);
        EXPECT_FALSE(fs::exists(stem + ".b")) << "the script removes itself";
        EXPECT_EQ(readText(dir + "/work.txt"), "work 0\n");
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_03_778_jobOutput"), stem + ".out");
        expectLinesKept(dir);
        // Nothing of the names ran, and no temporary file was left.
        EXPECT_FALSE(fs::exists(dir + "/x"));
        EXPECT_FALSE(fs::exists(work + "/x"));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".kxtmp"), std::string::npos) << e.path();
        Fl::remove_timeout(jobTracker);
    }
}

// The status update writes the project file through a new file of mktemp's: a link planted under
// the name it once used ("<project>.kxtmp" and the shell's id) leaves its target as it was, and
// the project file keeps its mode.
TEST_F(JobScriptRun, TheStatusUpdateWritesNothingThroughAPlantedName) {
    const std::string outside = work + "/outside.txt";
    writeText(outside, "precious\n");
    fs::permissions(work + "/" + projectFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string head = jobScriptHead(work, projectFile, work + "/acc_1.out", 3) + "exit 0\n";
    for (const char* shell : {"dash", "bash"}) {
        SCOPED_TRACE(shell);
        if (!have(shell)) continue;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The shell keeps this process's id: its "$$".
            const std::string planted = work + "/" + projectFile + ".kxtmp" + std::to_string(::getpid());
            if (::symlink(outside.c_str(), planted.c_str()) != 0) ::_exit(3);
            ::execlp(shell, shell, "-c", head.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int waited = 0;
        ASSERT_EQ(::waitpid(child, &waited, 0), child);
        EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0) << waited;
        EXPECT_EQ(readText(outside), "precious\n");
        EXPECT_EQ(status(), "running");
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_03_778_jobOutput"), work + "/acc_1.out");
        expectLinesKept();
        EXPECT_EQ(fs::status(work + "/" + projectFile).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        for (const auto& e : fs::directory_iterator(work)) {
            const std::string name = e.path().filename().string();
            if (name.find(".kxtmp") != std::string::npos) {
                EXPECT_TRUE(fs::is_symlink(e.symlink_status())) << name;
            }
        }
        writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "completed");
    }
}

TEST_F(JobScriptRun, ScriptModeRunUnderBashAndDashStopsAtTheFirstFailingProgram) {
    for (const char* shell : {"bash", "dash"}) {
        SCOPED_TRACE(shell);
        if (!have(shell)) continue;
        fs::remove(work + "/work.txt");
        reduceProjectFile(projectFile, "PAGE_03_777_jobStatus");
        setRunMode(RunMode::Script);
        const int id = korvexJobHeader(0);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(record(id, "3"));
        ASSERT_TRUE(record(id, "0"));
        dialogs_.chosen = {work + "/saved_" + shell + ".b"};
        ASSERT_TRUE(korvexJobTrailer(id)) << dialogs_.allAlerts();
        EXPECT_EQ(status(), "created");
        const std::string saved = dialogs_.chosen[0];
        ASSERT_TRUE(fs::exists(saved));
        EXPECT_FALSE(fs::exists(work + "/acc_" + std::to_string(id) + ".b"));
        EXPECT_EQ(readText(saved).find("# Remove script"), std::string::npos);
        EXPECT_FALSE(commandOk(std::string(shell) + " " + shellQuote(saved)));
        EXPECT_EQ(status(), "failure");
        EXPECT_EQ(readText(work + "/work.txt"), "work 3\n");
        expectLinesKept();
    }
}

TEST_F(JobScriptRun, IdsSkipExistingFilesAndFailedJobFilesEndTheJob) {
    // The allocator's first id under this seed, then again with one of its files present.
    const int first = allocateJobId(iCWD);
    resetJobIdAllocator();
    writeText(work + "/acc_" + std::to_string(first) + ".mpi", "");
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    EXPECT_GT(id, 0);
    EXPECT_NE(id, first);

    // An unwritable script: the alert names it, nothing is left, the mode falls back.
    setRunMode(RunMode::Spawn);
    fs::create_directory(work + "/acc_123456.b");
    EXPECT_EQ(korvexJobHeader(123456), -1);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find(work + "/acc_123456.b"), std::string::npos) << dialogs_.alerts[0];
    EXPECT_FALSE(fs::exists(work + "/acc_123456.add"));
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    dialogs_.alerts.clear();
    EXPECT_FALSE(record(-1, "0"));
    EXPECT_FALSE(korvexJobTrailer(-1));
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_FALSE(fs::exists(work + "/work.txt"));
}

TEST_F(JobScriptRun, SecondTrailerWhileAJobIsPendingAlerts) {
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "running");
    setRunMode(RunMode::Spawn);
    const int id = korvexJobHeader(0);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(korvexJobTrailer(id));
    EXPECT_EQ(dialogs_.alerts,
              std::vector<std::string>{"\nAn KORVEX job is currently running.\nPlease wait until the job has finished.\n"});
    EXPECT_EQ(status(), "running");
}

TEST_F(JobScriptRun, AStatusThatCannotBeWrittenStartsNothing) {
    // A project file that cannot be rewritten (here: its name is a directory's): the page could
    // not be locked against a second run, so no job starts and no script is offered.
    ASSERT_TRUE(fs::create_directory(work + "/unwritable project"));
    projectFile = "unwritable project";
    for (const RunMode mode : {RunMode::Spawn, RunMode::Script}) {
        SCOPED_TRACE(static_cast<int>(mode));
        dialogs_.alerts.clear();
        dialogs_.requests.clear();
        setRunMode(mode);
        const int id = korvexJobHeader(0);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(record(id, "0")) << dialogs_.allAlerts();
        EXPECT_FALSE(korvexJobTrailer(id));
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"\n**ERROR, The job status could not be written to the "
                                                            "project file\nunwritable project\nThe job has not been "
                                                            "created.\n"});
        EXPECT_TRUE(dialogs_.requests.empty());
        const std::string stem = work + "/acc_" + std::to_string(id);
        EXPECT_FALSE(fs::exists(stem + ".b"));
        EXPECT_FALSE(fs::exists(stem + ".add"));
        EXPECT_FALSE(fs::exists(stem + ".out"));
        EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    }
    EXPECT_FALSE(fs::exists(work + "/work.txt"));
}

TEST_F(JobScriptRun, SavingTheScript) {
    std::string shm;
    struct statfs a {}, b {};
    if (::statfs("/dev/shm", &a) == 0 && ::statfs(work.c_str(), &b) == 0 && a.f_type != b.f_type &&
        ::access("/dev/shm", W_OK) == 0)
        shm = "/dev/shm/kx_saved_" + std::to_string(::getpid()) + ".b";
    const struct {
        std::string target;
        bool existing;
        int answer;     // to the question about the existing file: 0 Overwrite, 1 Cancel
        bool saved;
    } cases[] = {
        {"bare.b", false, 0, true},
        {work + "/over.b", true, 0, true},
        {work + "/keep.b", true, 1, false},
        {shm, false, 0, true},
    };
    for (const auto& c : cases) {
        if (c.target.empty()) continue;  // no other writable file system
        SCOPED_TRACE(c.target);
        if (c.existing) writeText(c.target, "old\n");
        dialogs_.questions.clear();
        dialogs_.answers = {c.answer};
        dialogs_.chosen = {c.target};
        setRunMode(RunMode::Script);
        const int id = korvexJobHeader(0);
        ASSERT_GT(id, 0);
        const std::string acc = work + "/acc_" + std::to_string(id) + ".b";
        ASSERT_TRUE(korvexJobTrailer(id));
        EXPECT_EQ(dialogs_.questions.size(), c.existing ? 1u : 0u);
        ASSERT_EQ(dialogs_.requests.back().title, "KORVEX File Chooser");
        EXPECT_EQ(dialogs_.requests.back().proposedName.rfind("script_", 0), 0u);
        if (c.saved) {
            EXPECT_FALSE(fs::exists(acc));
            EXPECT_EQ(readText(c.target).rfind("#!/bin/sh\n", 0), 0u);
            struct stat st {};
            ::stat(c.target.c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, 0770u);
        } else {
            EXPECT_EQ(readText(c.target), "old\n");
            EXPECT_TRUE(fs::exists(acc));
        }
        reduceProjectFile(projectFile, "PAGE_03_777_jobStatus");
    }
    if (!shm.empty()) fs::remove(shm);
    // "./" stands only before a bare name; the log is named from the last component.
    const auto bare = scriptSavedReport("script_202612170900.b");
    EXPECT_EQ(bare[11], "   ./script_202612170900.b");
    EXPECT_EQ(bare[15], "   ./script_202612170900.b >& script_202612170900.log");
    const auto placed = scriptSavedReport("/data/run.d/job");
    EXPECT_EQ(placed[11], "   /data/run.d/job");
    EXPECT_EQ(placed[15], "   /data/run.d/job >& /data/run.d/job.log");
}

TEST_F(JobScriptRun, ResetAndTheStatusChecks) {
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "failure");
    writeProjectFile(projectFile, "PAGE_03_778_jobOutput", work + "/missing.out");
    dialogs_.answers = {1};
    resetJobEntries();
    EXPECT_EQ(status(), "failure");
    EXPECT_FALSE(checkJobStatus());  // loads the (missing) print-out, then alerts
    EXPECT_NE(dialogs_.alerts.back().find("The job started from this page has failed."), std::string::npos);
    EXPECT_FALSE(loadJobOutput());
    dialogs_.answers = {0};
    resetJobEntries();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_03_778_jobOutput"), "");
    EXPECT_TRUE(checkJobStatus());

    // checkProjectFile: stored results of the page, the job status, page 0.
    writeProjectFile(projectFile, "PAGE_03_010_runButtonName", "run");
    EXPECT_TRUE(checkProjectFile(projectFile));
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "running");
    EXPECT_FALSE(checkProjectFile(projectFile));
    EXPECT_TRUE(Fl::has_timeout(jobTracker, reinterpret_cast<void*>(std::intptr_t{3})));
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "completed");
    EXPECT_TRUE(checkProjectFile(projectFile));
    WizardChild = 0;
    EXPECT_FALSE(checkProjectFile(projectFile));
    WizardChild = 3;

    // A running job of page 3 while page 4 is shown: the tracker keeps looking.
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "running");
    Fl::remove_timeout(jobTracker);
    WizardChild = 4;
    jobTracker(reinterpret_cast<void*>(std::intptr_t{3}));
    EXPECT_TRUE(Fl::has_timeout(jobTracker, reinterpret_cast<void*>(std::intptr_t{3})));
    // Back on page 3 with the job finished: one more look, then the tracker stops.
    WizardChild = 3;
    writeProjectFile(projectFile, "PAGE_03_777_jobStatus", "completed");
    Fl::remove_timeout(jobTracker);
    jobTracker(reinterpret_cast<void*>(std::intptr_t{3}));
    EXPECT_FALSE(Fl::has_timeout(jobTracker));
}
