// Answer checks and the device look-ups, in process: each run mode is set in the dialogue state
// (GUI wrapper mode through its marker file); the ends of a run are death tests whose standard
// output goes to a file.
#include "dialogue/uib_checks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"

namespace fs = std::filesystem;

namespace {

// Cuts the blank padding of fixed-length strings; leading blanks stay, because the expected texts
// depend on them.
std::string trim(const std::string& s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Reads the file unchanged, line ends included, so comparisons are exact. A file that cannot be
// opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file; the closing stream writes everything out before the next call reads it.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Gives a string of exactly n characters, the form of the name arguments: fixed("DISP", 12) is
// "DISP" and eight blanks, and a longer text is cut at n.
std::string fixed(const std::string& s, std::size_t n) {
    std::string t(n, ' ');
    t.replace(0, std::min(n, s.size()), s.substr(0, n));
    return t;
}

// What a numeric check stores for a refused answer: the mark stands three times even when the
// question has a single value.
const std::string kNo3 = "_no_default_,_no_default_,_no_default_";
// The count line of a record: a blank and the 64-bit integer in its list-directed width.
std::string count_line(int n) { return " " + std::string(19, ' ') + std::to_string(n) + "\n"; }

enum class Mode { interactive, batch, gui, first_pass, accumulate, shadow };

// A fresh working directory holding the stored defaults "_chk.dff" and a root with the
// logical names and the driver file; the dialogue state is set per test.
class CheckTest : public ::testing::Test {
protected:
    // Prepares directory, environment and dialogue state for one test. uib4 is not reset among the
    // others because set_mode does that, and set_mode comes last since it removes its marker file
    // relative to the new working directory.
    void SetUp() override {
        old_ = fs::current_path();
        // mkdtemp writes the generated name into its argument, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kx_checks_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "root");
        fs::create_directories(dir_ / "work");
        spit(dir_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\n");
        spit(dir_ / "root" / "korvex.dim", "ALL::ALL:OUTPUT_BUFFERING = 0\n");
        fs::current_path(dir_ / "work");
        for (const char* name : {"KORVEX_ROOT", "KORVEX_PID", "KORVEX_BATCH"}) {
            const char* v = std::getenv(name);
            // The one-character text "\x01" stands for a variable that was not set; TearDown
            // compares with the same text to choose between unsetting and restoring.
            saved_.emplace_back(name, v ? std::string(v) : std::string("\x01"));
        }
        ::setenv("KORVEX_ROOT", (dir_ / "root").c_str(), 1);
        ::setenv("KORVEX_PID", "chkgtest", 1);
        ::unsetenv("KORVEX_BATCH");
        // The braces fill Saved by position, so this list must keep the member order of the
        // struct.
        saved_state_ = {kx::uib1, kx::uib3, kx::uib4, kx::uib7, kx::mpi_module};
        kx::uib1 = kx::Uib1{};
        kx::uib3 = kx::Uib3{};
        kx::uib7 = kx::Uib7{};
        kx::mpi_module = kx::MpiModule{};
        kx::default_answers_module = kx::DefaultAnswersModule{};
        set_mode(Mode::interactive);
    }
    void TearDown() override {
        // A test that stopped early can leave this unit open. It has to be closed before uib1 is
        // restored, because the restored state no longer knows the number, and before the
        // directory is removed.
        if (kx::uib1.lun_add > 0) kx::close_unit(kx::uib1.lun_add);
        kx::uib1 = saved_state_.u1;
        kx::uib3 = saved_state_.u3;
        kx::uib4 = saved_state_.u4;
        kx::uib7 = saved_state_.u7;
        kx::mpi_module = saved_state_.mpi;
        kx::default_answers_module = kx::DefaultAnswersModule{};
        fs::current_path(old_);
        for (const auto& [name, value] : saved_) {
            if (value == "\x01") {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        fs::remove_all(dir_);
    }

    // Switches completely to one mode: the flags in three state blocks and the marker file are
    // cleared first, so tests that loop over modes do not carry one over into the next.
    void set_mode(Mode m) {
        kx::uib4 = kx::Uib4{};
        kx::uib3.first_pass = false;
        kx::uib1.shadow = false;
        // Removing a file that does not exist is no error for fs::remove, so the first call needs
        // no test for it.
        fs::remove("acc_chkgtest.gui");
        switch (m) {
            case Mode::batch: kx::uib4.batch = true; break;
            // A first pass is GUI wrapper mode plus one flag, hence the fall through to the marker
            // file and the wrapper settings.
            case Mode::first_pass: kx::uib3.first_pass = true; [[fallthrough]];
            case Mode::gui:
                // The name contains the value SetUp gives to KORVEX_PID; if one changes, the other
                // must follow.
                spit("acc_chkgtest.gui", "");
                kx::uib4.gui_wrapper = true;
                kx::uib4.interactive = true;
                break;
            case Mode::accumulate: kx::uib4.accumulate = true; kx::uib4.interactive = true; break;
            case Mode::shadow: kx::uib1.shadow = true; kx::uib4.interactive = true; break;
            case Mode::interactive: kx::uib4.interactive = true; break;
        }
    }
    // Stored defaults of the program "chk", loaded from `text`.
    void defaults(const std::string& text) {
        // Writes the file and loads it again into an empty module, so answers loaded earlier in
        // the same test cannot show through.
        spit("_chk.dff", text);
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::df_load("chk");
    }
    // Reads the default held in memory, not the file. The buffer is far longer than the stored
    // texts used here, so nothing is cut.
    std::string stored(const std::string& code) {
        std::string v(600, ' ');
        kx::df_get(code, v);
        return trim(v);
    }
    // Returns what f writes to standard output. The units are flushed before the capture starts,
    // so older pending text stays out, and again before it ends, so no text of f is left in a
    // buffer.
    template <class F>
    std::string captured(F f) {
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        f();
        kx::flush_all_units();
        return ::testing::internal::GetCapturedStdout();
    }
    // Runs f in a child whose standard output goes to "child.out"; gives the child's exit code and
    // output (the code -1 when f returned).
    std::pair<int, std::string> ended(const std::function<void()>& f) {
        // Buffers must be empty before the fork: the child inherits a copy and would write pending
        // text a second time into its own output.
        kx::flush_all_units();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The exit code 99 tells a failed redirection apart from the codes 0 and 1 that the
            // tests expect.
            if (std::freopen("child.out", "w", stdout) == nullptr) ::_exit(99);
            // The checks under test end the process inside this call. Only a function that returns
            // reaches the _exit(255) below, which skips the exit handlers and the remaining tests
            // in the child.
            f();
            kx::flush_all_units();
            ::_exit(255);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal gets 1000, a value no real exit code can have, so it cannot
        // be mistaken for a normal end.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
        return {code == 255 ? -1 : code, slurp("child.out")};
    }

    // Copies of the dialogue state from before the test. SetUp fills them by position, so a new
    // member needs its value at the same place in that list.
    struct Saved {
        kx::Uib1 u1;
        kx::Uib3 u3;
        kx::Uib4 u4;
        kx::Uib7 u7;
        kx::MpiModule mpi;
    };
    fs::path old_, dir_;
    // Variable names with their old values, where "\x01" means not set.
    std::vector<std::pair<std::string, std::string>> saved_;
    Saved saved_state_;
};

// One call of a bound or parity check on an integer or a real.
struct Call {
    // Besides labelling the case, the name steers given_text: one that contains "real" has its
    // value printed with one decimal.
    const char* name;
    std::function<void(double&, std::int64_t&, bool&)> run;  // value, changed, ask again
    double value;     // value given
    double expected;  // value after the check
    const char* line1;
    const char* used;  // line 3 of the batch box, "" when the check passes
};

// Wraps an integer check in the signature used for reals, so one table can hold both kinds. The
// small values of the table convert to double and back without loss.
std::function<void(double&, std::int64_t&, bool&)> on_int(
    std::function<void(std::int64_t&, std::int64_t&, bool&)> f) {
    // The check is captured by value because the returned function outlives this call.
    return [f](double& v, std::int64_t& changed, bool& again) {
        auto i = static_cast<std::int64_t>(v);
        f(i, changed, again);
        v = static_cast<double>(i);
    };
}

// Code of the stored default that the numeric checks work on; the "SIZE:" lines given to defaults
// must match it.
const std::string kCode = "SIZE";

// Builds the table shared by the batch and the interactive test. Both run the same refusals, but
// the rows that pass are used only in the batch test.
std::vector<Call> calls() {
    using kx::uib_check_even, kx::uib_check_odd;
    // Bound and replacement are captured by value, since the lambda is called long after this
    // helper has returned.
    const auto min_int = [](std::int64_t bound, std::int64_t repl) {
        return on_int([=](std::int64_t& v, std::int64_t& c, bool& a) { kx::uib_check_min_int(v, 1, kCode, bound, repl, c, a); });
    };
    const auto max_int = [](std::int64_t bound, std::int64_t repl) {
        return on_int([=](std::int64_t& v, std::int64_t& c, bool& a) { kx::uib_check_max_int(v, 1, kCode, bound, repl, c, a); });
    };
    const auto minmax = on_int([](std::int64_t& v, std::int64_t& c, bool& a) {
        kx::uib_check_minmax_int(v, 1, kCode, 1, 10, c, a);
    });
    // The replacement 2.5 differs from the bound 1.5, so the result shows which of the two was
    // taken.
    const auto min_real = [](double& v, std::int64_t& c, bool& a) { kx::uib_check_min_real(v, 1, kCode, 1.5, 2.5, c, a); };
    const auto max_real = [](double& v, std::int64_t& c, bool& a) { kx::uib_check_max_real(v, 1, kCode, 2.5, 2.0, c, a); };
    const auto minmax_real = [](double& v, std::int64_t& c, bool& a) {
        kx::uib_check_minmax_real(v, 1, kCode, 0.5, 1.5, c, a);
    };
    // A parity check has no bound or replacement: a refused value moves up by one, so 3 becomes 4
    // for even and -2 becomes -1 for odd.
    const auto even = on_int([](std::int64_t& v, std::int64_t& c, bool& a) { uib_check_even(v, 0, kCode, c, a); });
    const auto odd = on_int([](std::int64_t& v, std::int64_t& c, bool& a) { uib_check_odd(v, 0, kCode, c, a); });
    const char* gt1 = " **ERROR: The desired value has to be > or = 1";
    const char* lt10 = " **ERROR: The desired value has to be < or = 10";
    // A replacement that would itself break the bound gives way to it: with minimum 1 and
    // replacement -3 the value -7 becomes 1, and with maximum 10 and replacement 20 the value 12
    // becomes 10.
    return {
        {"min passes at the bound", min_int(1, 5), 1, 1, "", ""},
        {"min", min_int(1, 5), 0, 5, gt1, "         Increased value used = 5"},
        {"min takes the bound over a smaller replacement", min_int(1, -3), -7, 1, gt1,
         "         Increased value used = 1"},
        {"max passes at the bound", max_int(10, 8), 10, 10, "", ""},
        {"max", max_int(10, 8), 12, 8, lt10, "         Decreased value used = 8"},
        {"max takes the bound over a larger replacement", max_int(10, 20), 12, 10, lt10,
         "         Decreased value used = 10"},
        {"minmax above", minmax, 12, 10, lt10, "         Decreased value used = 10"},
        {"minmax below (no upper check)", minmax, 0, 1, gt1, "         Increased value used = 1"},
        {"minmax inside", minmax, 10, 10, "", ""},
        {"min real passes at the bound", min_real, 1.5, 1.5, "", ""},
        {"min real", min_real, 0.5, 2.5, " **ERROR: The desired value has to be > or = 1.5",
         "         Increased value used = 2.5"},
        {"max real", max_real, 3.5, 2.0, " **ERROR: The desired value has to be < or = 2.5",
         "         Decreased value used = 2.0"},
        {"minmax real above", minmax_real, 2.0, 1.5, " **ERROR: The desired value has to be < or = 1.5",
         "         Decreased value used = 1.5"},
        {"even passes", even, -4, -4, "", ""},
        {"even", even, 3, 4, "**ERROR: The desired value has to be even", "         Increased value used = 4"},
        {"odd passes negative", odd, -3, -3, "", ""},
        {"odd", odd, -2, -1, "**ERROR: The desired value has to be odd", "         Increased value used = -1"},
    };
}

// Formats the given value as the box shows it: integers plainly, as "12", and reals with one
// decimal, as "3.5".
std::string given_text(const Call& c) {
    std::ostringstream s;
    if (std::string(c.name).find("real") != std::string::npos) {
        s.setf(std::ios::fixed);
        s.precision(1);
    }
    s << c.value;
    return s.str();
}

}  // namespace

TEST_F(CheckTest, BatchRunsGoOnWithTheReplacedValue) {
    set_mode(Mode::batch);
    for (const Call& c : calls()) {
        SCOPED_TRACE(c.name);
        double v = c.value;
        // Both outputs start with values the call must change, so an output that is never written
        // fails the test.
        std::int64_t changed = -1;
        bool again = true;
        const std::string out = captured([&] { c.run(v, changed, again); });
        EXPECT_EQ(v, c.expected);
        EXPECT_FALSE(again);
        // An empty third line marks a row that passes; it must neither print nor report a change.
        if (*c.used == '\0') {
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_EQ(changed, 1);
        // Batch mode shows three lines with aligned equal signs, the last naming the value used.
        // Interactive mode has only two, because the user is asked again.
        EXPECT_EQ(out, std::string(c.line1) + "\n         Value given          = " + given_text(c) + "\n" + c.used + "\n");
    }
}

TEST_F(CheckTest, InteractiveRunsAskAgainWithoutADefault) {
    for (const Call& c : calls()) {
        if (*c.used == '\0') continue;
        SCOPED_TRACE(c.name);
        // Loaded anew for each row, because the previous refusal has replaced the stored default
        // by the marks.
        defaults("SIZE:  0\n");
        double v = c.value;
        std::int64_t changed = -1;
        bool again = false;
        const std::string out = captured([&] { c.run(v, changed, again); });
        // The value is replaced even though the question will be repeated, so callers must go by
        // the ask-again flag and not by the value.
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(changed, 1);
        EXPECT_TRUE(again);
        EXPECT_EQ(out, "\n" + std::string(c.line1) + "\n         Value given = " + given_text(c) + "\n\n");
        EXPECT_EQ(stored(kCode), kNo3);
        // The mark is written to the file as well as to memory, so a restarted program finds it
        // too.
        EXPECT_EQ(slurp("_chk.dff"), "SIZE:  " + kNo3 + "\n");
    }
}

TEST_F(CheckTest, ExtremeValuesAreReplacedWithinRange) {
    set_mode(Mode::batch);
    // The largest 64-bit integer is odd and has no even neighbour above it, so the even check has
    // to step down by one here instead of up.
    std::int64_t v = std::numeric_limits<std::int64_t>::max(), changed = 0;
    bool again = true;
    captured([&] { kx::uib_check_even(v, 0, kCode, changed, again); });
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::max() - 1);
    // The smallest 64-bit integer is even, so the usual step up gives an odd value without leaving
    // the range.
    v = std::numeric_limits<std::int64_t>::min();
    captured([&] { kx::uib_check_odd(v, 0, kCode, changed, again); });
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min() + 1);
    // A value that is no number is outside every bound.
    for (const bool upper : {false, true}) {
        // Comparisons with NaN are false, so a plain "less than the bound" test would let it pass.
        // The expected replacements are 2.5 for the minimum check and 2.0 for the maximum check.
        double r = std::numeric_limits<double>::quiet_NaN();
        changed = 0;
        captured([&] {
            if (upper) {
                kx::uib_check_max_real(r, 1, kCode, 2.5, 2.0, changed, again);
            } else {
                kx::uib_check_min_real(r, 1, kCode, 1.5, 2.5, changed, again);
            }
        });
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(r, upper ? 2.0 : 2.5);
    }
}

TEST_F(CheckTest, RefusedAnswerLeavesTheRecordings) {
    // The add file of accumulate and shadow mode and the parallel answer file give the refused
    // answer's line to the next answer; a run that goes on keeps it.
    struct Case {
        Mode mode;
        // Number of old lines left before the next answer arrives: 1 means that the refused "0" is
        // gone, 2 that it is still there.
        std::int64_t add_lines, mpi_lines;
    };
    // The files are treated separately: accumulate and shadow mode take the line back from both,
    // interactive mode only from the parallel answer file, and batch mode from neither, since it
    // goes on with the replaced value.
    for (const Case& c : {Case{Mode::accumulate, 1, 1}, Case{Mode::shadow, 1, 1}, Case{Mode::interactive, 2, 1},
                          Case{Mode::batch, 2, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        set_mode(c.mode);
        std::int64_t add = 86, mpi = 47, ierr = 0;
        kx::open_text(add, "acc_chkgtest.add", "UNKNOWN", false, false, ierr);
        ASSERT_EQ(ierr, 0);
        kx::open_text(mpi, "answers.mpi", "UNKNOWN", false, false, ierr);
        ASSERT_EQ(ierr, 0);
        // "7" stands for an earlier accepted answer that must survive, "0" for the one the check
        // is about to refuse.
        for (const char* l : {"7", "0"}) {
            kx::write_line(add, l);
            kx::write_line(mpi, l);
        }
        // The check receives no unit numbers; it finds the open files through these two state
        // fields.
        kx::uib1.lun_add = add;
        kx::mpi_module.lun_mpi = mpi;
        std::int64_t v = 0, changed = 0;
        bool again = false;
        captured([&] { kx::uib_check_min_int(v, 1, kCode, 1, 5, changed, again); });
        // Written after the check to show where the next answer lands: over the refused line or
        // behind it.
        kx::write_line(add, "5");
        kx::write_line(mpi, "5");
        // Closing comes before the files are read, so all lines are on disk. The numbers are
        // cleared afterwards so that TearDown does not close the unit a second time.
        kx::close_unit(add);
        kx::close_unit(mpi);
        kx::uib1.lun_add = 0;
        kx::mpi_module.lun_mpi = 0;
        EXPECT_EQ(slurp("acc_chkgtest.add"), c.add_lines == 1 ? "7\n5\n" : "7\n0\n5\n");
        EXPECT_EQ(slurp("answers.mpi"), c.mpi_lines == 1 ? "7\n5\n" : "7\n0\n5\n");
        // Both files are removed so that the next mode starts with new ones and not with these
        // lines.
        fs::remove("acc_chkgtest.add");
        fs::remove("answers.mpi");
    }
}

TEST_F(CheckTest, GuiWrapperModeReportsOnceThenEndsWithRedo) {
    set_mode(Mode::gui);
    // Not marked yet: the box as a record, "REDO:", exit code 0, the default marked.
    defaults("SIZE:  0\nR:  0.5\n");
    // Runs in a child because the check ends the process. What the child changes in memory is
    // lost, so the mark can be seen only by loading the file again, as done below.
    auto [code, out] = ended([] {
        std::int64_t v = 0, changed = 0;
        bool again = false;
        kx::uib_check_min_int(v, 1, kCode, 1, 5, changed, again);
    });
    EXPECT_EQ(code, 0);
    // In this mode the box is sent as a record: a heading, the number of lines, then each line
    // with one more blank in front. The 2 covers the error line and the value line.
    EXPECT_EQ(out, " ERROR:\n" + count_line(2) + "  **ERROR: The desired value has to be > or = 1\n" +
                       "          Value given = 0\n REDO:\n");
    defaults(slurp("_chk.dff"));
    EXPECT_EQ(stored(kCode), kNo3);

    // A real check announces one line, so only its first is shown.
    std::tie(code, out) = ended([] {
        double v = 0.5;
        std::int64_t changed = 0;
        bool again = false;
        kx::uib_check_min_real(v, 1, "R", 1.5, 2.5, changed, again);
    });
    EXPECT_EQ(code, 0);
    // The count of 1 covers the error line alone, so "Value given" is missing from the record.
    EXPECT_EQ(out, " ERROR:\n" + count_line(1) + "  **ERROR: The desired value has to be > or = 1.5\n REDO:\n");

    // Marked: silent, ask-again false, the value replaced.
    struct Silent {
        const char* stored;
        // How many values the question has. With 2, the text "3,_no_default_" counts as marked
        // although its first value has a default.
        std::int64_t nvalues;
        bool parity;
    };
    // The two parity rows carry no mark at all and still stay silent; a parity check reads the
    // stored default the other way round, as the loop further down confirms.
    for (const Silent& s : {Silent{"_no_default_,_no_default_,_no_default_", 1, false},
                            Silent{"3,_no_default_", 2, false}, Silent{"3", 1, true}, Silent{"", 1, true}}) {
        SCOPED_TRACE(s.stored);
        defaults(std::string("SIZE:  ") + s.stored + "\n");
        // An odd 3 fails the even check and becomes 4; 0 fails the minimum of 1 and becomes 5.
        std::int64_t v = s.parity ? 3 : 0, changed = 0;
        bool again = true;
        const std::string o = captured([&] {
            if (s.parity) {
                kx::uib_check_even(v, 0, kCode, changed, again);
            } else {
                kx::uib_check_min_int(v, s.nvalues, kCode, 1, 5, changed, again);
            }
        });
        EXPECT_EQ(o, "");
        EXPECT_FALSE(again);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(v, s.parity ? 4 : 5);
    }
    // A second value with a default is not marked; a parity default holding the mark is reported.
    for (const char* s : {"3,4", "_no_default_"}) {
        SCOPED_TRACE(s);
        defaults(std::string("SIZE:  ") + s + "\n");
        const bool parity = std::string(s) == "_no_default_";
        std::tie(code, out) = ended([parity] {
            std::int64_t v = parity ? 3 : 0, changed = 0;
            bool again = false;
            if (parity) {
                kx::uib_check_even(v, 0, kCode, changed, again);
            } else {
                kx::uib_check_min_int(v, 2, kCode, 1, 5, changed, again);
            }
        });
        EXPECT_EQ(code, 0);
        EXPECT_NE(out.find(" REDO:\n"), std::string::npos);
    }
}

// The first pass ends with "REDO:" like normal GUI wrapper mode but prints no box, and the mark it
// leaves keeps the second pass from ending again.
TEST_F(CheckTest, FirstPassMarksSilentlyAndEndsOnlyOnce) {
    set_mode(Mode::first_pass);
    defaults("SIZE:  0\n");
    auto [code, out] = ended([] {
        std::int64_t v = 0, changed = 0;
        bool again = false;
        kx::uib_check_min_int(v, 1, kCode, 1, 5, changed, again);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, " REDO:\n");
    // Takes over the mark written by the child; without this reload the parent would still hold
    // the old default 0 and end as well.
    defaults(slurp("_chk.dff"));
    EXPECT_EQ(stored(kCode), kNo3);
    // The repeated pass finds the mark and goes on.
    std::int64_t v = 0, changed = 0;
    bool again = true;
    // Called directly and not in a child: if the mark were ignored, the check would end the whole
    // test program here.
    EXPECT_EQ(captured([&] { kx::uib_check_min_int(v, 1, kCode, 1, 5, changed, again); }), "");
    EXPECT_FALSE(again);
    EXPECT_EQ(v, 5);
}

TEST_F(CheckTest, MissingFilesAreNamedByKind) {
    // Only the header is created, without an image file. Kind 1 therefore accepts "here", while
    // kinds 2 and -2, which want both files, refuse it.
    spit("here.hed", "");
    spit("here.txt", "");
    struct Case {
        std::int64_t kind;
        const char* name;
        const char* shown;  // the box, "" when the file is present
        // A refused name comes back with the extension of its kind, as "gone" becomes "gone.cls"
        // for kind 5. Kinds 1 to 4 leave it alone, and so does a text file that is found: "here"
        // stays "here".
        const char* name_after;
    };
    // Kind -2 differs from 2 only in the message, which adds the file name on a second line.
    const Case cases[] = {
        {1, "here", "", "here"},
        {9, "here", "", "here"},
        {10, "here.txt", "", "here.txt"},
        {1, "gone", "**ERROR: No such header file available\n", "gone"},
        {2, "here", "**ERROR: No such KORVEX file (hed/img) available\n", "here"},
        {-2, "here", "**ERROR: No such KORVEX file (hed/img) available:\n         here\n", "here"},
        {3, "gone", " **ERROR: No such KORVEX image (hed/img) and/or PLT file available\n", "gone"},
        {4, "gone", "**ERROR: No such PLT file available\n", "gone"},
        {5, "gone", "**ERROR: No such classification file available:\n         gone.cls\n", "gone.cls"},
        {6, "gone", "**ERROR: No such help file available:\n         gone.hlp\n", "gone.hlp"},
        {7, "gone", "**ERROR: No such Fortran file available:\n         gone.for\n", "gone.for"},
        {8, "gone", "**ERROR: No such Fortran file available:\n         gone.f\n", "gone.f"},
        {9, "gone", "**ERROR: No such text file available:\n         gone.txt\n", "gone.txt"},
        {10, "gone.dat", "**ERROR: No such file available:\n         gone.dat\n", "gone.dat"},
        {11, "gone.pdb", "**ERROR: No such PDB file available:\n         gone.pdb\n", "gone.pdb"},
        {12, "gone.x", "**ERROR: No such file available:\n         gone.x\n", "gone.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.name);
        defaults("IN:  x\n");
        // Leaves room for an added extension; the size check below makes sure that the name is not
        // lengthened or shortened by it.
        std::string name = fixed(c.name, 40);
        std::int64_t error = -1;
        bool again = false;
        const std::string out = captured([&] { kx::uib_check_exist(name, "IN", c.kind, error, again); });
        EXPECT_EQ(trim(name), c.name_after);
        EXPECT_EQ(name.size(), 40u);
        if (*c.shown == '\0') {
            EXPECT_EQ(out, "");
            EXPECT_EQ(error, 0);
            EXPECT_FALSE(again);
            // A file that is found must leave the stored default untouched.
            EXPECT_EQ(stored("IN"), "x");
            continue;
        }
        EXPECT_EQ(out, std::string("\n") + c.shown + "\n");
        EXPECT_EQ(error, 1);
        EXPECT_TRUE(again);
        // A file question is marked with a single entry, unlike the three marks of the numeric
        // checks.
        EXPECT_EQ(stored("IN"), "_no_default_");
    }
}

TEST_F(CheckTest, MissingFileOutcomeByMode) {
    // Accumulate mode and a blank name in GUI wrapper mode pass without looking.
    for (Mode m : {Mode::accumulate, Mode::gui}) {
        set_mode(m);
        // The file "gone" does not exist, so the pass in accumulate mode shows that no look-up
        // takes place. In GUI wrapper mode only the blank name passes; the same missing file ends
        // the run further down.
        std::string name = fixed(m == Mode::gui ? "" : "gone", 20);
        std::int64_t error = -1;
        bool again = true;
        EXPECT_EQ(captured([&] { kx::uib_check_exist(name, "IN", 10, error, again); }), "");
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(again);
    }
    // Shared by the three modes that end the run, so the differences in exit code and output come
    // from the mode alone.
    const auto missing = [] {
        std::string name = fixed("gone", 20);
        std::int64_t error = 0;
        bool again = false;
        kx::uib_check_exist(name, "IN", -2, error, again);
    };
    set_mode(Mode::batch);
    auto [code, out] = ended(missing);
    // Batch mode cannot ask again and has no replacement for a file, so the run ends with code 1.
    // The GUI modes below end with 0, because "REDO:" requests a new start.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "**ERROR: No such KORVEX file (hed/img) available:\n         gone\n");

    set_mode(Mode::gui);
    std::tie(code, out) = ended(missing);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, " ERROR:\n" + count_line(2) + " **ERROR: No such KORVEX file (hed/img) available:\n" +
                       "          gone\n REDO:\n");

    set_mode(Mode::first_pass);
    std::tie(code, out) = ended(missing);
    EXPECT_EQ(code, 0);
    // The first pass keeps the box back and leaves only the request to start again.
    EXPECT_EQ(out, " REDO:\n");
}

TEST_F(CheckTest, EqualFileNamesAreRefused) {
    struct Case {
        const char* label1;
        const char* label2;
        const char* line;
    };
    // Without a second label the message cannot name both files and falls back to the general
    // text, which also begins without the leading blank.
    for (const Case& c : {Case{"Input file", "Output file", " **ERROR: Input file must be different from Output file\n"},
                          Case{"Input file", "", "**ERROR: Need different file names\n"}}) {
        defaults("OUT:  b\n");
        // The two leading blanks do not make the name different: it is still refused as equal to
        // "a.hed".
        std::string name2 = fixed("  a.hed", 30);
        std::int64_t same = -1;
        bool again = false;
        const std::string out = captured([&] { kx::uib_check_same(fixed("a.hed", 30), c.label1, name2, c.label2,
                                                                   "OUT", same, again); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(same, 1);
        EXPECT_TRUE(again);
        EXPECT_EQ(stored("OUT"), "_no_default_");
    }
    std::string name2 = fixed("b.hed", 30);
    std::int64_t same = -1;
    bool again = true;
    // The first name is passed without padding here, while the second is padded to 30 characters;
    // both forms are accepted.
    EXPECT_EQ(captured([&] { kx::uib_check_same("a.hed", "A", name2, "B", "OUT", same, again); }), "");
    EXPECT_EQ(same, 0);
    EXPECT_FALSE(again);

    // GUI wrapper mode: a name without a value passes.
    set_mode(Mode::gui);
    // Both names are equal in these rows, yet nothing is refused, because a blank or marked name
    // is not an answer yet.
    for (const char* n : {"", "_no_default_"}) {
        name2 = fixed(n, 30);
        EXPECT_EQ(captured([&] { kx::uib_check_same(fixed(n, 30), "A", name2, "B", "OUT", same, again); }), "");
        EXPECT_EQ(same, 0);
    }
    set_mode(Mode::batch);
    // Equal names in batch mode end the process with code 1, so this call needs a child too.
    auto [code, out] = ended([] {
        std::string n2 = "a";
        std::int64_t s = 0;
        bool a = false;
        kx::uib_check_same("a", "A", n2, "B", "OUT", s, a);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, " **ERROR: A must be different from B\n");
}

// ---- Device look-ups without a question ------------------------------------------------------------------

TEST_F(CheckTest, DeviceFileChoices) {
    struct Case {
        const char* file;  // nullptr: no file
        std::int64_t ierr;
        const char* name;
        std::int64_t number;
        const char* message;
    };
    // A line holds the device number in its first five columns, then the device name, a comma and
    // the node name. Blanks and letter case are ignored: "   12 x11 , myunx " gives X11 with
    // number 12. A broken line is an error even when an earlier line already fits this node.
    const Case cases[] = {
        {"    7X11,MYUNX\n", 0, "X11", 7, ""},
        {"   12 x11 , myunx \n    3PS,OTHER\n", 0, "X11", 12, ""},
        {"    1X11,OTHER\n    2PS,FAR\n", 1, "", -1, "\n**ERROR: No device available for this node (FINDEV)\n"},
        {"    1X11,MYUNX\n    2PS, \n", 1, "", -1, "\n**ERROR: Something wrong in driver file (FINDEV)\n"},
        {"    1,MYUNX\n", 1, "", -1, "\n**ERROR: No device names specified driver file (FINDEV)\n"},
        {"    1MYUNX\n    2PS,OTHER\n", 1, "", -1, "\n**ERROR: List of devices is empty (FINDEV)\n"},
        {"   x1X11,MYUNX\n", 1, "", -1, "\n**ERROR: Cannot read device number in driver file (FINDEV)\n"},
        {nullptr, 1, "", -1, "\n **ERROR: Cannot open driver file (FINDEV)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        // Removed before each row, so the row without a file does not find the one of the row
        // before.
        fs::remove("devices.drv");
        if (c.file != nullptr) spit("devices.drv", c.file);
        std::string name = fixed("", 20);
        std::int64_t number = -1, ierr = -1;
        const std::string out = captured([&] { kx::findev("devices.drv", name, number, ierr); });
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(trim(name), c.name);
        // After a failure the number is still -1 and the name blank, so a caller cannot pick up a
        // half-read device.
        EXPECT_EQ(number, c.number);
        // The full message: a missing file is also reported by the unit table.
        if (c.file != nullptr) {
            EXPECT_EQ(out, c.message);
        } else {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        // Checked after good and failing rows alike: the look-up must not leave its unit open on
        // any of these ways out.
        EXPECT_FALSE(kx::unit_is_open(37));
    }
}

TEST_F(CheckTest, DriverFileDisplayChoices) {
    struct Case {
        const char* driver;
        const char* key;
        std::int64_t ierr;
        const char* name;
        std::int64_t number;
        const char* message;
    };
    // An entry holds number, device name and node name separated by commas. An empty number only
    // skips the entry, but an unreadable one such as "1.5" is an error, as is an empty device
    // name. An empty node name is an error unless an entry of the current node was kept before it.
    const Case cases[] = {
        {"DISP1 = 1,X11,MYUNX\nDISP2 = 2,PS,OTHER\n", "DISP", 0, "X11", 1, ""},
        // The current node's first device without a question.
        {"DISP1 = 4,PS,OTHER\nDISP2 = 1,X11,MYUNX\nDISP3 = 3,PS,MYUNX\n", "DISPRBF", 0, "X11", 1, ""},
        // A longer code is another entry: DISP10 does not answer DISP1.
        {"DISP10 = 9,BIG,MYUNX\nDISP1 = 1,X11,OTHER\n", "DISP", 0, "BIG", 9, ""},
        // Entries without a number are skipped; one with a node name missing after a kept
        // entry of the current node too.
        {"DISP1 = ,PS,MYUNX\nDISP2 = X11\nDISP3 = 5,X11,MYUNX\nDISP4 = 6,PS,\n", "DISP", 0, "X11", 5, ""},
        {"DISP1 = 2,PS,\nDISP2 = 5,X11,MYUNX\n", "DISP", 1, "", -1, "**ERROR: Cannot read node name in driver file\n"},
        {"DISP1 = 1,,MYUNX\n", "DISP", 1, "", -1, "**ERROR: Cannot read device name in driver file\n"},
        {"DISP1 = 1.5,X11,MYUNX\n", "DISP", 1, "", -1, "**ERROR: Cannot read device number in driver file\n"},
        {"DISP1 = 1,X11,OTHER\n", "DISP", 1, "", -1, "**ERROR: No device available for this node\n"},
        {"FFT = FFTW\n", "DISP", 1, "", -1, "**ERROR: No device available for this node\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // The driver file is replaced for each row, so the numbered entries of one row cannot
        // answer the look-up of the next.
        spit(dir_ / "root" / "korvex_unx.drv", c.driver);
        std::string key = fixed(c.key, 12);
        std::string name = fixed("", 20);
        std::int64_t number = -1, ierr = -1;
        const std::string out = captured([&] { kx::find_disp(key, name, number, ierr); });
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(trim(name), c.name);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(out, c.message);
        // The look-up rewrites the caller's key: "DISPRBF" comes back as "DISP". The key must
        // therefore be a variable, and its old text is gone after the call.
        EXPECT_EQ(key, fixed("DISP", 12));
    }
}
