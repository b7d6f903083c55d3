// The programs' side of the project file: reading, writing and deleting keys, in process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/zuno_project_lib.h"

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

const std::string kFile = ".korvex_project_testXXXXabcdef";

// Each test runs in a fresh working directory, which is also the installation root.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/kx_project_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        const char* root = std::getenv("KORVEX_ROOT");
        had_root_ = root != nullptr;
        if (had_root_) old_root_ = root;
        ::setenv("KORVEX_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (had_root_) {
            ::setenv("KORVEX_ROOT", old_root_.c_str(), 1);
        } else {
            ::unsetenv("KORVEX_ROOT");
        }
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    template <class F>
    std::string captured(F f) {
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        f();
        kx::flush_all_units();
        return ::testing::internal::GetCapturedStdout();
    }
    // Reads `code`; the value (trimmed) and the status.
    std::string read(const std::string& code, std::int64_t& ierr, std::size_t room = 600) {
        std::string value(room, '#');
        kx::gui_project_file_read(kFile, code, value, ierr);
        return trim(value);
    }
    std::int64_t write(const std::string& code, const std::string& value) {
        std::int64_t ierr = -1;
        kx::gui_project_file_write(kFile, std::string(code) + std::string(80 - std::min<std::size_t>(80, code.size()), ' '),
                                   value + std::string(20, ' '), ierr);
        return ierr;
    }
    // Names in the directory other than the project file (left-over temporary files).
    std::vector<std::string> others() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_)) {
            if (e.path().filename() != kFile && e.path().filename() != "target") v.push_back(e.path().filename());
        }
        return v;
    }
    fs::path old_, dir_;
    bool had_root_ = false;
    std::string old_root_;
};

// ---- reading -----------------------------------------------------------------------------------

TEST_F(ProjectFile, KeysAreReadByTheFrontEndsRules) {
    const std::string long_value(512, 'x');
    spit(kFile, join({"0000_SINGLE_PARTICLES_ANALYIS:",
                      "0020_MICROGRAPH_IMPORT: mics.hed",
                      "0021_WITH_COMMENT:   v1   ! said so",
                      "!c0022_BANG: a!b",
                      " 0023_LEADING: no",
                      "0024_SPACED : no",
                      "0025_TWICE: first",
                      "0025_TWICE: second",
                      "0026_EMPTY:",
                      "0027_LONG: " + long_value,
                      "0028_CR: dos\r",
                      "0029_COLONS: a:b:c"}));
    const struct {
        const char* code;
        std::string value;  // as returned, trailing blanks cut
        std::int64_t ierr;
    } cases[] = {
        {"0020_MICROGRAPH_IMPORT", " mics.hed", 0},  // the writer's blank stays in front
        {"  0020_MICROGRAPH_IMPORT  ", " mics.hed", 0},
        {"MICROGRAPH_IMPORT", "", 1},                // never a part of a longer key
        {"0020_MICROGRAPH", "", 1},
        {"0021_WITH_COMMENT", "   v1", 0},           // "!" starts a comment
        {"!c0022_BANG", " a!b", 0},                 // "!" before the ":" belongs to the key
        {"0023_LEADING", "", 1},                     // keys are not trimmed
        {"0024_SPACED", "", 1},
        {"0025_TWICE", " first", 0},
        {"0026_EMPTY", "", 0},
        {"0027_LONG", " " + long_value, 0},          // never cut at 200
        {"0028_CR", " dos", 0},
        {"0029_COLONS", " a:b:c", 0},
    };
    for (const auto& c : cases) {
        std::int64_t ierr = -1;
        std::string value;
        captured([&] { value = read(c.code, ierr); });
        EXPECT_EQ(value, c.value) << c.code;
        EXPECT_EQ(ierr, c.ierr) << c.code;
    }
}

TEST_F(ProjectFile, ReadMessagesAndFailures) {
    std::int64_t ierr = -1;
    std::string value;
    // A missing file.
    std::string out = captured([&] { value = read("0020_X", ierr); });
    EXPECT_EQ(out, "\n **ERROR: Project file does not exist (GUI_PROJECT_FILE_READ)\n"
                   "          File = " + kFile + "\n          Code = 0020_X\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, "");
    EXPECT_FALSE(fs::exists(kFile));

    const std::string content = "0000_SINGLE_PARTICLES_ANALYIS:\n0010_A: a\n";
    spit(kFile, content);
    out = captured([&] { value = read("0020_X", ierr); });
    EXPECT_EQ(out, "\n **WARNING: Cannot find code in project file (GUI_PROJECT_FILE_READ)\n"
                   "            File = " + kFile + "\n            Code = 0020_X\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, "");

    // A blank code leaves the value as it was.
    std::string untouched(10, '#');
    out = captured([&] { kx::gui_project_file_read(kFile, std::string(80, ' '), untouched, ierr); });
    EXPECT_EQ(out, "\n **WARNING: No code given to read project file (GUI_PROJECT_FILE_READ)\n");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(untouched, std::string(10, '#'));

    // A value that does not fit the caller's text is refused, not cut. The blank in front of it
    // is dropped when only that does not fit.
    spit(kFile, "0010_A: abcdef\n");
    out = captured([&] { value = read("0010_A", ierr, 6); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value, "abcdef");
    out = captured([&] { value = read("0010_A", ierr, 5); });
    EXPECT_EQ(out, "\n **ERROR: Value in project file is too long (GUI_PROJECT_FILE_READ)\n"
                   "          File = " + kFile + "\n          Code = 0010_A\n          Max. length = 5\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(value, "");
    EXPECT_EQ(slurp(kFile), "0010_A: abcdef\n");  // reading changes nothing
}

// ---- writing -----------------------------------------------------------------------------------

TEST_F(ProjectFile, NewKeysGoInLabelOrderAheadOfPageEntries) {
    // A missing file gets exactly the one line.
    EXPECT_EQ(write("0020_MICROGRAPH_IMPORT", "  mics.hed"), 0);
    EXPECT_EQ(slurp(kFile), "0020_MICROGRAPH_IMPORT: mics.hed\n");
    // So does an empty one.
    spit(kFile, "");
    EXPECT_EQ(write("0020_MICROGRAPH_IMPORT", "mics.hed"), 0);
    EXPECT_EQ(slurp(kFile), "0020_MICROGRAPH_IMPORT: mics.hed\n");
    // A file of page entries only: the new line comes first.
    spit(kFile, "PAGE_00_001_projectName: p\nPAGE_00_002_prefixName: q\n");
    EXPECT_EQ(write("0020_MICROGRAPH_IMPORT", "mics.hed"), 0);
    EXPECT_EQ(slurp(kFile), "0020_MICROGRAPH_IMPORT: mics.hed\nPAGE_00_001_projectName: p\nPAGE_00_002_prefixName: q\n");

    const std::vector<std::string> start = {"0000_SINGLE_PARTICLES_ANALYIS:", "0010_MICROGRAPH_FILE_OF_FILENAMES: list.txt",
                                            "0030_MICROGRAPH_INPUT: in.hed", "PAGE_00_001_projectName: p"};
    spit(kFile, join(start));
    EXPECT_EQ(write("0020_MICROGRAPH_IMPORT", "mics.hed"), 0);
    std::vector<std::string> want = {start[0], start[1], "0020_MICROGRAPH_IMPORT: mics.hed", start[2], start[3]};
    EXPECT_EQ(slurp(kFile), join(want));
    // Written again: replaced in place.
    EXPECT_EQ(write("0020_MICROGRAPH_IMPORT", "other.hed"), 0);
    want[2] = "0020_MICROGRAPH_IMPORT: other.hed";
    EXPECT_EQ(slurp(kFile), join(want));
    // The same label number under another name: behind the existing key.
    EXPECT_EQ(write("0020_OTHER", "o"), 0);
    want.insert(want.begin() + 3, "0020_OTHER: o");
    EXPECT_EQ(slurp(kFile), join(want));
    // The largest number yet: at the end of the numbered lines, ahead of the page entries.
    EXPECT_EQ(write("0040_LAST", "l"), 0);
    want.insert(want.begin() + 5, "0040_LAST: l");
    EXPECT_EQ(slurp(kFile), join(want));
    // Deletion requests accumulate, the newest first, and are never replaced.
    EXPECT_EQ(write("9000_DELETE", "a.hed"), 0);
    EXPECT_EQ(write("9000_DELETE", "b.hed"), 0);
    EXPECT_EQ(write("9000_DELETE", "b.hed"), 0);
    want.insert(want.begin() + 6, {"9000_DELETE: b.hed", "9000_DELETE: b.hed", "9000_DELETE: a.hed"});
    EXPECT_EQ(slurp(kFile), join(want));
    // A key without a label number goes last.
    EXPECT_EQ(write("MY_KEY", "m"), 0);
    want.push_back("MY_KEY: m");
    EXPECT_EQ(slurp(kFile), join(want));
    EXPECT_TRUE(others().empty());
}

TEST_F(ProjectFile, AKeyIsReplacedWhereverItStands) {
    // The front end appends a key and sorts only its page entries: a result entry can stand
    // behind page entries, or twice.
    spit(kFile, join({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a", "PAGE_01_000_title: T", "0020_B: old",
                      "PAGE_01_001_x: 1", "0010_A: again", "9000_DELETE: d.hed"}));
    EXPECT_EQ(write("0020_B", "new"), 0);
    EXPECT_EQ(write("0010_A", "one"), 0);
    EXPECT_EQ(slurp(kFile), join({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: one", "PAGE_01_000_title: T",
                                  "0020_B: new", "PAGE_01_001_x: 1", "9000_DELETE: d.hed"}));
    // A deletion request standing anywhere gets the new one in front of it.
    EXPECT_EQ(write("9000_DELETE", "e.hed"), 0);
    EXPECT_EQ(slurp(kFile), join({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: one", "PAGE_01_000_title: T",
                                  "0020_B: new", "PAGE_01_001_x: 1", "9000_DELETE: e.hed", "9000_DELETE: d.hed"}));
    // A line of the bare key without a colon is the key's line too (the front end's rule).
    spit(kFile, "0010_A\n0020_B: b\n");
    EXPECT_EQ(write("0010_A", "a"), 0);
    EXPECT_EQ(slurp(kFile), "0010_A: a\n0020_B: b\n");
}

TEST_F(ProjectFile, LinesTheFrontEndOwnsAreKeptByteForByte) {
    const std::string long_line = "PAGE_03_005_note: " + std::string(300, 'n');
    const std::vector<std::string> before = {
        "0000_SINGLE_PARTICLES_ANALYIS:",
        "0010_MICROGRAPH_FILE_OF_FILENAMES: list.txt   ",  // trailing blanks
        "0020_MICROGRAPH_IMPORT: old.hed ! imported by hand",
        "0030_MICROGRAPH_INPUT:\tin.hed\r",
        "",
        "! a comment the user wrote",
        "a line without a colon",
        " 0040_LEADING: x",
        "0050_CTF: c",
        std::string("0060_BINARY: a\0b", 16),
        "PAGE_00_001_projectName: my project   ",
        long_line,
        "PAGE_03_777_jobStatus: completed",
    };
    spit(kFile, join(before));
    const std::string export_name = "/data/" + std::string(500, 'e') + ".hed";  // 511 characters
    ASSERT_EQ(write("0020_MICROGRAPH_IMPORT", export_name), 0);
    std::vector<std::string> after = before;
    after[2] = "0020_MICROGRAPH_IMPORT: " + export_name;
    EXPECT_EQ(slurp(kFile), join(after));
    std::int64_t ierr = -1;
    EXPECT_EQ(read("0020_MICROGRAPH_IMPORT", ierr), " " + export_name);
    EXPECT_EQ(ierr, 0);

    // A file whose last line has no line end: the line is kept and ended.
    spit(kFile, "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: p");
    ASSERT_EQ(write("0010_A", "a"), 0);
    EXPECT_EQ(slurp(kFile), "0000_SINGLE_PARTICLES_ANALYIS:\n0010_A: a\nPAGE_00_001_projectName: p\n");
    EXPECT_TRUE(others().empty());
}

TEST_F(ProjectFile, RefusedWritesLeaveTheFileAlone) {
    const std::string content = "0000_SINGLE_PARTICLES_ANALYIS:\n0010_A: a\n";
    spit(kFile, content);
    const struct {
        std::string code, value;
        std::int64_t ierr;
        std::string message;
    } cases[] = {
        {"", "", 0, ""},
        {"0020_X", "   ", 0,
         "\n **WARNING: No string given to update project file\n            (GUI_PROJECT_FILE_WRITE)\n"
         "            Code = 0020_X\n"},
        {"  ", "v.hed", 0,
         "\n **WARNING: No code given to update project file\n            (GUI_PROJECT_FILE_WRITE)\n"
         "            String = v.hed\n"},
        {"0020_X", "a.hed\n9000_DELETE: precious.hed", 1,
         "\n **ERROR: Line end in string given to update project file\n          (GUI_PROJECT_FILE_WRITE)\n"
         "          File = " + kFile + "\n          Code = 0020_X\n"},
        {"0020_X: y", "v", 1,
         "\n **ERROR: Invalid code given to update project file\n          (GUI_PROJECT_FILE_WRITE)\n"
         "          File = " + kFile + "\n          Code = 0020_X: y\n"},
    };
    for (const auto& c : cases) {
        std::int64_t ierr = -1;
        const std::string out = captured([&] { kx::gui_project_file_write(kFile, c.code, c.value, ierr); });
        EXPECT_EQ(out, c.message) << c.code;
        EXPECT_EQ(ierr, c.ierr) << c.code;
        EXPECT_EQ(slurp(kFile), content) << c.code;
    }
}

TEST_F(ProjectFile, AFailedWriteLeavesTheOldFile) {
    std::vector<std::string> lines = {"0000_SINGLE_PARTICLES_ANALYIS:"};
    for (int i = 1; i <= 300; ++i) lines.push_back("PAGE_01_" + std::to_string(100 + i) + "_w: value");
    const std::string content = join(lines);
    spit(kFile, content);
    ::chmod(kFile.c_str(), 0640);
    // The file-size limit lets the first 4096 bytes of the new file through, then refuses (the
    // captured print-out stays below it).
    std::vector<std::string> new_lines = lines;
    new_lines.insert(new_lines.begin() + 1, "0010_A: a.hed");
    const std::string new_content = join(new_lines);
    const std::int64_t cut_line = 1 + std::count(new_content.begin(), new_content.begin() + 4096, '\n');

    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::int64_t ierr = -1;
    const std::string out = captured([&] { ierr = write("0010_A", "a.hed"); });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot write line to project file\n          (GUI_PROJECT_FILE_WRITE)\n"
                   "          File = " + kFile + "\n          Line = " + std::to_string(cut_line) +
                   "\n          Code = 0010_A\n");
    EXPECT_EQ(slurp(kFile), content);
    EXPECT_TRUE(others().empty());

    // The same write without the limit; the permissions stay.
    EXPECT_EQ(write("0010_A", "a.hed"), 0);
    EXPECT_EQ(slurp(kFile), new_content);
    struct stat st {};
    ASSERT_EQ(::stat(kFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProjectFile, ALinkedProjectFileStaysALink) {
    spit("target", "0000_SINGLE_PARTICLES_ANALYIS:\n");
    fs::create_symlink("target", kFile);
    EXPECT_EQ(write("0010_A", "a"), 0);
    EXPECT_TRUE(fs::is_symlink(kFile));
    EXPECT_EQ(slurp("target"), "0000_SINGLE_PARTICLES_ANALYIS:\n0010_A: a\n");
}

// The writers wait for the lock on the file's directory (flock, as the front end and the job
// scripts take it) and so never write over a holder's new line.
TEST_F(ProjectFile, WritersWaitForTheDirectoryLock) {
    spit(kFile, "0000_SINGLE_PARTICLES_ANALYIS:\n");
    const int dirfd = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(dirfd, LOCK_EX), 0);
    const std::string seen = slurp(kFile);  // a holder's read ...
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    kx::flush_all_units();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(dirfd);
        char c;
        if (::read(go[0], &c, 1) != 1) ::_exit(3);
        std::int64_t e1 = -1, e2 = -1;
        kx::gui_project_file_write(kFile, "0010_PROGRAM", "p", e1);
        kx::gui_project_file_delete_line(kFile, "0005_GONE", e2);
        kx::flush_all_units();
        ::_exit(e1 == 0 && e2 == 0 ? 0 : 1);
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // ... and, some time later, its rewrite (by rename, as every writer does).
    ::usleep(150000);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program wrote while the directory was locked";
    spit(".holder_tmp", seen + "0005_GONE: x\n0020_HOLDER: h\n");
    ASSERT_EQ(std::rename(".holder_tmp", kFile.c_str()), 0);
    ::flock(dirfd, LOCK_UN);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(kFile), "0000_SINGLE_PARTICLES_ANALYIS:\n0010_PROGRAM: p\n0020_HOLDER: h\n");
    ::close(dirfd);
    ::close(go[0]);
    ::close(go[1]);
}

// ---- deleting ----------------------------------------------------------------------------------

TEST_F(ProjectFile, DeletingKeys) {
    const std::vector<std::string> lines = {
        "0000_SINGLE_PARTICLES_ANALYIS:",
        "0010_A: a",
        "0020_MICROGRAPH_IMPORT: one",
        "0020_MICROGRAPH_IMPORT_MORE: kept",
        "",
        "! 0020_MICROGRAPH_IMPORT: a comment",
        "0020_MICROGRAPH_IMPORT",
        "0030_C: c   ",
        "9000_DELETE: x.hed",
        "9000_DELETE: y.hed",
        "PAGE_00_001_projectName: p",
        "0020_MICROGRAPH_IMPORT: two",
    };
    spit(kFile, join(lines));
    std::int64_t ierr = -1;
    kx::gui_project_file_delete_line(kFile, "0020_MICROGRAPH_IMPORT", ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<std::string> want = lines;
    want.erase(want.begin() + 11);
    want.erase(want.begin() + 2);
    EXPECT_EQ(slurp(kFile), join(want));

    // Everything numbered above 0020 goes, deletion requests included.
    kx::gui_project_file_delete_lines_after(kFile, "0020_MICROGRAPH_IMPORT", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(slurp(kFile), join({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a", "0020_MICROGRAPH_IMPORT_MORE: kept",
                                  "", "! 0020_MICROGRAPH_IMPORT: a comment", "0020_MICROGRAPH_IMPORT",
                                  "PAGE_00_001_projectName: p"}));

    // Nothing to remove: the file is not rewritten.
    struct stat st1 {}, st2 {};
    ::stat(kFile.c_str(), &st1);
    kx::gui_project_file_delete_line(kFile, "0099_NONE", ierr);
    EXPECT_EQ(ierr, 0);
    ::stat(kFile.c_str(), &st2);
    EXPECT_EQ(st1.st_ino, st2.st_ino);

    // A blank code.
    const std::string out = captured([&] { kx::gui_project_file_delete_lines_after(kFile, "   ", ierr); });
    EXPECT_EQ(out, "\n **WARNING: No code given for project file update\n"
                   "            (GUI_PROJECT_FILE_DELETE_LINES_AFTER)\n");
    EXPECT_EQ(ierr, 0);

    // A missing file is created empty.
    fs::remove(kFile);
    kx::gui_project_file_delete_line(kFile, "0010_A", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(fs::exists(kFile));
    EXPECT_EQ(slurp(kFile), "");
    EXPECT_TRUE(others().empty());
}

// ---- counting and constants --------------------------------------------------------------------

TEST_F(ProjectFile, LinesAreCounted) {
    const struct {
        std::string content;
        std::int64_t n;
    } cases[] = {
        {"", 0}, {"a\n", 1}, {"a", 1}, {"a\nb", 2}, {"\n\n", 2}, {std::string(300, 'x') + "\n", 1},
    };
    for (const auto& c : cases) {
        spit(kFile, c.content);
        std::int64_t n = -1;
        std::int64_t ierr = -1;
        kx::gui_n_line_in_file(kFile, n, ierr);
        EXPECT_EQ(n, c.n) << c.content.size();
        EXPECT_EQ(ierr, 0);
    }
    fs::remove(kFile);
    std::int64_t n = -1;
    std::int64_t ierr = -1;
    kx::gui_n_line_in_file(kFile, n, ierr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(fs::exists(kFile));

    std::string label(80, '#');
    std::int64_t length = 0;
    kx::gui_define_first_project_file_label(label, length);
    EXPECT_EQ(label, "0000_SINGLE_PARTICLES_ANALYIS" + std::string(51, ' '));
    EXPECT_EQ(length, 29);
    kx::gui_define_length_of_project_file_label_numbers(n);
    EXPECT_EQ(n, 4);
}

}  // namespace
