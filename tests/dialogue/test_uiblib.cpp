// Stored defaults and message boxes, in process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "imagefile/imagelib.h"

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

// Each test runs in a fresh working directory with a fresh dialogue state, outside GUI mode.
class UibTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/kx_uiblib_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        ::setenv("KORVEX_PID", "uibgtest", 1);
        ::unsetenv("KORVEX_BATCH");
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        kx::uib4.interactive = true;
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Runs f with standard output captured.
    template <class F>
    std::string captured(F f) {
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        f();
        kx::flush_all_units();
        return ::testing::internal::GetCapturedStdout();
    }
    std::string get(const std::string& code) {
        std::string value(600, ' ');
        kx::df_get(code, value);
        return trim(value);
    }
    fs::path old_, dir_;
};

std::string entry(std::size_t i) { return trim(kx::default_answers_module.deftabel[i]); }

}  // namespace

TEST_F(UibTest, StoredValuesAreFoundByTheirWholeCode) {
    spit("_prog.dff", "SIZE:  64\n");
    kx::df_load("kx:prog");
    EXPECT_EQ(trim(kx::default_answers_module.file_dff), "_prog.dff");
    EXPECT_EQ(get("SIZE"), "64");
    EXPECT_EQ(get("SIZ"), "");
    EXPECT_EQ(get("SIZE2"), "");

    kx::df_set("SIZ", "32");
    ASSERT_EQ(kx::default_answers_module.numentries, 2);
    EXPECT_EQ(entry(0), "SIZE:  64");
    EXPECT_EQ(entry(1), "SIZ:  32");
    kx::df_set("SIZE", "128   ");
    EXPECT_EQ(entry(0), "SIZE:  128");
    EXPECT_EQ(get("SIZE"), "128");
}

TEST_F(UibTest, NoFileGivesNoDefaultUntilTheFirstAnswer) {
    kx::df_load("prog");
    EXPECT_FALSE(kx::default_answers_module.loaded);
    EXPECT_EQ(get("SIZE"), "_no_default_");
    kx::df_set("SIZE", "64");
    kx::df_dump();
    EXPECT_EQ(slurp("_prog.dff"), "SIZE:  64\n");

    kx::default_answers_module = kx::DefaultAnswersModule{};
    kx::df_load("prog");
    EXPECT_TRUE(kx::default_answers_module.loaded);
    EXPECT_EQ(get("SIZE"), "64");
}

TEST_F(UibTest, NothingIsWrittenWithoutALoadedTable) {
    // A batch run never loads its defaults: a refused answer marks the code in memory only.
    kx::df_set("SIZE", "_no_default_");
    kx::df_dump();
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(UibTest, ValuesSplitIntoThreeParts) {
    spit("_prog.dff", "I:  3,,7\nR:  1.5\nT:  a, b ,c,d,e\nX:  abc,2x,1e3\nN:  -12,+4,99999999999999999999\n");
    kx::df_load("prog");
    std::string all(80, ' '), t1(20, ' '), t2(20, ' '), t3(20, ' ');
    std::int64_t i1 = -1, i2 = -1, i3 = -1, ierr = -1;
    kx::df_get_i("I", i1, i2, i3, all, t1, t2, t3, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{i1, i2, i3}), (std::vector<std::int64_t>{3, 0, 7}));
    EXPECT_EQ((std::vector<std::string>{trim(t1), trim(t2), trim(t3)}),
              (std::vector<std::string>{"3", "_no_default_", "7"}));
    EXPECT_EQ(trim(all), "3,_no_default_,7");

    double r1 = -1, r2 = -1, r3 = -1;
    kx::df_get_r("R", r1, r2, r3, all, t1, t2, t3, ierr);
    EXPECT_DOUBLE_EQ(r1, 1.5);
    EXPECT_EQ(r2, 0.0);
    EXPECT_EQ(r3, 0.0);
    EXPECT_EQ(trim(t2), "_no_default_");
    EXPECT_EQ(trim(t3), "_no_default_");

    // Parts that are no numbers give 0 and keep their text; integers saturate.
    kx::df_get_r("X", r1, r2, r3, all, t1, t2, t3, ierr);
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(trim(t1), "abc");
    EXPECT_EQ(r2, 0.0);
    EXPECT_DOUBLE_EQ(r3, 1000.0);
    kx::df_get_i("X", i1, i2, i3, all, t1, t2, t3, ierr);
    EXPECT_EQ(i3, 0);  // "1e3" is no integer
    kx::df_get_i("N", i1, i2, i3, all, t1, t2, t3, ierr);
    EXPECT_EQ(i1, -12);
    EXPECT_EQ(i2, 4);
    EXPECT_EQ(i3, INT64_MAX);

    std::string rest(20, ' ');
    kx::df_get_cut("T", rest, t1, t2, t3, ierr);
    EXPECT_EQ((std::vector<std::string>{trim(t1), trim(t2), trim(t3), trim(rest)}),
              (std::vector<std::string>{"a", "b", "c", "d,e"}));
    kx::df_get_cut("MISSING", rest, t1, t2, t3, ierr);
    EXPECT_EQ((std::vector<std::string>{trim(t1), trim(t2), trim(t3), trim(rest)}),
              (std::vector<std::string>{"_no_default_", "_no_default_", "_no_default_", ""}));

    // A blank code leaves everything blank and 0.
    kx::df_get_i(" ", i1, i2, i3, all, t1, t2, t3, ierr);
    EXPECT_EQ(trim(all) + trim(t1) + trim(t2) + trim(t3), "");
    EXPECT_EQ(i1 + i2 + i3, 0);
}

TEST_F(UibTest, ValuesWithoutATable) {
    std::string all(80, ' '), t1(20, ' '), t2(20, ' '), t3(20, ' '), rest(60, ' ');
    double r1 = 5, r2 = 5, r3 = 5;
    std::int64_t ierr = 1;
    kx::df_get_r("R", r1, r2, r3, all, t1, t2, t3, ierr);
    EXPECT_EQ(trim(all), "_no_default_,_no_default_,_no_default_");
    EXPECT_EQ(trim(t3), "_no_default_");
    EXPECT_EQ(r1 + r2 + r3, 0.0);
    kx::df_get_cut("R", rest, t1, t2, t3, ierr);
    EXPECT_EQ(trim(rest), "_no_default_,_no_default_,_no_default_");
    EXPECT_EQ(trim(t1), "_no_default_");
}

TEST_F(UibTest, BracketedDefaultInTheQuestion) {
    struct Case {
        std::string text, def, want;
    } cases[] = {
        {"Image size", "64", "Image size [64]"},
        {"Image size [32]", "64", "Image size [64]"},
        {"Image size[32]", "64", "Image size [64]"},
        {"", "64", "  [64]"},
        {"Image size [32]", " ", "Image size [32] []"},
    };
    for (const Case& c : cases) {
        std::string text = c.text + std::string(40 - c.text.size(), ' ');
        kx::df_text(text, c.def);
        EXPECT_EQ(trim(text), c.want) << c.text;
        EXPECT_EQ(text.size(), 40u);
    }
    std::string small = "Question  ";
    kx::df_text(small, "123456");
    EXPECT_EQ(small, "Question [");
}

TEST_F(UibTest, FullTableDropsNewCodes) {
    for (int k = 1; k <= 200; ++k) kx::df_set("C" + std::to_string(k), std::to_string(k));
    kx::df_set("C201", "201");
    kx::df_set("C7", "seven");
    EXPECT_EQ(kx::default_answers_module.numentries, 200);
    EXPECT_EQ(get("C201"), "");
    EXPECT_EQ(get("C200"), "200");
    EXPECT_EQ(get("C7"), "seven");
}

TEST_F(UibTest, LongValuesAndEntries) {
    const std::string v600(600, 'v');
    kx::df_set("LONG", v600);
    EXPECT_EQ(entry(0).size(), 540u);  // cut at the entry length
    EXPECT_EQ(get("LONG"), "");        // more than 512 characters: no value
    kx::df_set("LONG", std::string(500, 'w'));
    EXPECT_EQ(get("LONG"), std::string(500, 'w'));
}

// The defaults file is outside input: overlong lines, more lines than entries and lines without
// a code are read within bounds, and every line this run does not change stays as it was.
TEST_F(UibTest, RewriteKeepsEveryLineItDoesNotReplace) {
    std::string text = "A:  1\n";
    text += "LONG:  " + std::string(2000, 'x') + "\n";
    text += "no colon here\n";
    text += "\n";
    text += "B: 2\r\n";
    for (int k = 1; k <= 250; ++k) text += "K" + std::to_string(k) + ":  " + std::to_string(k) + "\n";
    text += "A:  shadowed\n";
    spit("_prog.dff", text);

    kx::df_load("prog");
    ASSERT_EQ(kx::default_answers_module.numentries, 200);
    EXPECT_EQ(entry(1).size(), 540u);
    EXPECT_EQ(get("LONG"), "");  // the cut value is still over 512 characters
    EXPECT_EQ(get("B"), "2");
    EXPECT_EQ(get("K195"), "195");
    EXPECT_EQ(get("K196"), "");  // line 201 of the file is not loaded
    EXPECT_EQ(get("A"), "1");

    kx::df_set("A", "10");
    kx::df_set("K3", "30");
    kx::df_set("K240", "2400");  // the table is full: dropped
    kx::df_dump();

    std::string want = text;
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = want.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        want.replace(at, from.size(), to);
    };
    replace("A:  1\n", "A:  10\n");
    replace("\nK3:  3\n", "\nK3:  30\n");
    EXPECT_EQ(slurp("_prog.dff"), want);

    // A second dump with nothing changed leaves the file byte for byte.
    kx::df_dump();
    EXPECT_EQ(slurp("_prog.dff"), want);
}

TEST_F(UibTest, RewriteKeepsWhatAnotherWriterChanged) {
    spit("_prog.dff", "A:  1\nB:  2\n");
    kx::df_load("prog");
    // The front end stores another answer meanwhile.
    spit("_prog.dff", "A:  1\nB: 20\nC: 3\n");
    kx::df_set("A", "5");
    kx::df_set("D", "4");
    kx::df_dump();
    EXPECT_EQ(slurp("_prog.dff"), "A:  5\nB: 20\nC: 3\nD:  4\n");

    // The file removed meanwhile: the whole table is written.
    fs::remove("_prog.dff");
    kx::df_set("A", "6");
    kx::df_dump();
    EXPECT_EQ(slurp("_prog.dff"), "A:  6\nB:  2\nD:  4\n");
}

TEST_F(UibTest, RewriteKeepsThePermissions) {
    spit("_prog.dff", "A:  1\n");
    ASSERT_EQ(::chmod("_prog.dff", 0640), 0);
    kx::df_load("prog");
    kx::df_set("A", "2");
    kx::df_dump();
    struct stat st {};
    ASSERT_EQ(::stat("_prog.dff", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp("_prog.dff"), "A:  2\n");
    // Nothing but the defaults file is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(UibTest, FailedRewriteIsReportedAndChangesNothing) {
    kx::df_set("A", "1");
    kx::default_answers_module.file_dff = "missing/_prog.dff" + std::string(63, ' ');
    const std::string out = captured([] { kx::df_dump(); });
    EXPECT_EQ(out,
              "**WARNING: Cannot open DFF file (DF_DUMP)\n"
              "           File = missing/_prog.dff\n");
    EXPECT_TRUE(fs::is_empty(dir_));

    // An unreadable old file is not replaced: its other lines could not be kept.
    if (::geteuid() != 0) {
        spit("_prog.dff", "B:  2\n");
        ASSERT_EQ(::chmod("_prog.dff", 0200), 0);
        kx::default_answers_module.file_dff = "_prog.dff" + std::string(71, ' ');
        const std::string out2 = captured([] { kx::df_dump(); });
        EXPECT_NE(out2.find("Cannot open DFF file (DF_DUMP)"), std::string::npos);
        ::chmod("_prog.dff", 0600);
        EXPECT_EQ(slurp("_prog.dff"), "B:  2\n");
    }
}

// The front end hangs up the terminal of a failed run, which may fall while the defaults are being
// rewritten: the program ends as the signal ends it, and its temporary file goes with it; the old
// file stays as it was. A program that ignores the signal goes on and replaces the file.
TEST_F(UibTest, ARewriteEndedByASignalLeavesNoTemporaryFile) {
    spit("_fx2fx.dff", "OLD:  1\n");
    const auto rewrite = [](int sig, bool ignored) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(sig, ignored ? SIG_IGN : SIG_DFL);
            const kx::replace_status st = kx::write_replacing_file("_fx2fx.dff", [sig](std::FILE* f) {
                std::fputs("NEW:  2\n", f);
                std::fflush(f);
                ::raise(sig);
                return true;
            });
            ::_exit(st == kx::replace_status::ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    for (const int sig : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const int status = rewrite(sig, false);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"_fx2fx.dff"});
        EXPECT_EQ(slurp("_fx2fx.dff"), "OLD:  1\n");
    }
    const int status = rewrite(SIGHUP, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp("_fx2fx.dff"), "NEW:  2\n");
}

TEST_F(UibTest, LoadWarnings) {
    // A source name whose file name does not fit the 80 characters of the name.
    const std::string out = captured([] { kx::df_load("kx:" + std::string(100, 'p')); });
    EXPECT_NE(out.find("**WARNING: Cannot append DFF extension (DF_LOAD)\n"), std::string::npos);
    EXPECT_FALSE(kx::default_answers_module.loaded);
}

TEST_F(UibTest, ForcedBatch) {
    kx::uib4.accumulate = true;
    std::int64_t ierr = 7;
    kx::set_uib4_common(ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(kx::uib4.batch);
    EXPECT_FALSE(kx::uib4.interactive);
    EXPECT_FALSE(kx::uib4.accumulate);
}

TEST_F(UibTest, BoxArgumentsAreHandedBack) {
    spit("acc_uibgtest.gui", "");
    std::int64_t i = 0, n = -3;
    std::string kind = "  MODE ";
    const std::string out = captured([&] { kx::uib_write_itout(std::string("x"), i, n, kind); });
    EXPECT_EQ(i, 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(kind, "MODE   ");
    EXPECT_EQ(out, " MODE:\n                    1\n x\n");
}

TEST(EaSize, ImpossibleSizesAreRefusedBeforeAllocating) {
    EXPECT_TRUE(kx::ea_size_ok(0, 8));
    EXPECT_TRUE(kx::ea_size_ok(1 << 20, 8));
    EXPECT_FALSE(kx::ea_size_ok(-1, 8));
    EXPECT_FALSE(kx::ea_size_ok(INT64_MAX / 4, 8));  // the byte count overflows
    EXPECT_FALSE(kx::ea_size_ok(std::int64_t{1} << 60, 1));  // more than memory and swap
    EXPECT_FALSE(kx::ea_size_ok(10, 0));
}
