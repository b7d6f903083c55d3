// Program identity, operating system, program calls; progress and time marks.
#include "base/system_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

std::string blank(std::size_t n) { return std::string(n, ' '); }

// Brings a text to exactly n characters, cutting a longer one and filling a shorter one with
// blanks, so an expected value has the fixed length of the string handed to the call:
// padded("UNIX", 8) is UNIX and four blanks.
std::string padded(const std::string& s, std::size_t n) {
    std::string out = s.substr(0, std::min(s.size(), n));
    out.resize(n, ' ');
    return out;
}

// A fixed clock: 1 February 2024, 13:45:07.
class Marks : public testing::Test {
protected:
    // The clock and the progress marks are state of the library that outlives a test, so both are
    // set anew here and each test of this fixture starts from the same time and from empty marks.
    void SetUp() override {
        fixed_clock c;
        c.year = 2024;
        c.month = 2;
        c.day = 1;
        c.hour = 13;
        c.minute = 45;
        c.second = 7;
        set_clock(c);
        reset_progress_marks();
    }
    // Passing nullptr withdraws the pointer to clock_ before the fixture, and clock_ with it, is
    // destroyed.
    void TearDown() override {
        set_fixed_clock(nullptr);
        reset_progress_marks();
    }
    // Copies into the member first and hands over the member's address, because the argument may
    // be a local variable that ends sooner than the test.
    void set_clock(const fixed_clock& c) {
        clock_ = c;
        set_fixed_clock(&clock_);
    }
    void set_cpu(std::int64_t mark) {
        clock_.cpu_mark = mark;
        set_fixed_clock(&clock_);
    }
    fixed_clock clock_;
};

const std::string kStamp = " 01-02-2024 13:45:07 ** ";

// ---- identity and operating system -------------------------------------------------------

TEST(Identity, OperatingSystemOfThisMachine) {
    // Filling with x shows whether the call overwrites the whole length: a character it left alone
    // would survive and break the comparison with the blank-padded text.
    std::string os_class(8, 'x');
    std::string platform(12, 'x');
    std::int64_t version = -5;
    find_operating_system(os_class, version, platform);
    EXPECT_EQ(os_class, padded("UNIX", 8));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(platform, padded("LINUX", 12));

    std::string cls(10, 'x');
    get_os(cls);
    EXPECT_EQ(cls, padded("UNIX", 10));
}

TEST(Identity, NodeNameAndProcessNumber) {
    std::string node(8, 'x');
    nodename(node);
    EXPECT_EQ(node, padded("MYUNX", 8));
    std::string shortnode(3, 'x');
    nodename(shortnode);
    EXPECT_EQ(shortnode, "MYU");

    const std::string pid = std::to_string(getpid());
    std::string wide(20, 'x');
    std::int64_t length = -1;
    get_process_name(wide, length);
    EXPECT_EQ(wide, padded(pid, 20));
    EXPECT_EQ(length, static_cast<std::int64_t>(pid.size()));

    // Too narrow: the last digits are dropped.
    std::string narrow(3, 'x');
    get_process_name(narrow, length);
    EXPECT_EQ(narrow, padded(pid.substr(0, 3), 3));
    EXPECT_EQ(length, static_cast<std::int64_t>(std::min<std::size_t>(3, pid.size())));
}

TEST(Identity, SourceFileName) {
    std::string file(20, 'x');
    // The dot in the directory name is not taken for the start of an extension; only the .e at the
    // end gives way to .f.
    getsfile("dir.v2/fx2fx.e", file);
    EXPECT_EQ(file, padded("dir.v2/fx2fx.f", 20));
    getsfile("  fx2fx", file);
    EXPECT_EQ(file, padded("fx2fx.f", 20));

    std::string narrow(6, 'x');
    const std::string out = printed([&] { getsfile("fx2fx", narrow); });
    EXPECT_NE(out.find("\n **ERROR: Cannot append Fortran extension (GETSFILE)\n"), std::string::npos);
}

// ---- splitting program calls ----------------------------------------------------------------

class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string at once, because a pointer from getenv may become
        // invalid with the setenv that follows.
        const char* old = std::getenv("KORVEX_ROOT");
        had_root_ = old != nullptr;
        if (had_root_) old_root_ = old;
        setenv("KORVEX_ROOT", fs::temp_directory_path().c_str(), 1);
    }
    void TearDown() override {
        if (had_root_) {
            setenv("KORVEX_ROOT", old_root_.c_str(), 1);
        } else {
            unsetenv("KORVEX_ROOT");
        }
    }
    // Tells a variable that was not set from one that was set to an empty text; TearDown removes
    // it in the first case and restores it in the second.
    bool had_root_ = false;
    std::string old_root_;
};

TEST_F(CommandLine, SplitsProgramAndArguments) {
    struct row {
        const char* line;
        const char* line_out;
        const char* program;
        const char* arguments;
    };
    // In the first row the program is put in lower case and gets .e, giving stand/prog.e, while
    // the arguments turn to upper case only in their own string and the line keeps "a b". A name
    // that ends in .e is not extended again, but run.x becomes run.x.e.
    const row rows[] = {
        {"stand/Prog a b", "stand/prog.e a b", "stand/prog.e", "A B"},
        {"  Tool.e  x", "tool.e  x", "tool.e", "X"},
        {"prog", "prog.e", "prog.e", ""},
        {"/opt/kv/run.x", "/opt/kv/run.x.e", "/opt/kv/run.x.e", ""},
        // The program ends at the first blank behind the last "/" of the whole line.
        {"bin/p one/two three", "bin/p one/two.e three", "bin/p one/two.e", "THREE"},
        {"", "", "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        std::string line_out(40, 'x');
        std::string program(40, 'x');
        std::string arguments(40, 'x');
        get_command_line(r.line, line_out, program, arguments);
        EXPECT_EQ(line_out, padded(r.line_out, 40));
        EXPECT_EQ(program, padded(r.program, 40));
        EXPECT_EQ(arguments, padded(r.arguments, 40));
    }
}

TEST_F(CommandLine, ResultsKeepTheCallersLength) {
    // The three strings are cut independently, each to its own length: the full results would be
    // "stand/prog.e abc", "stand/prog.e" and "ABC".
    std::string line_out(8, 'x');
    std::string program(6, 'x');
    std::string arguments(2, 'x');
    get_command_line("stand/prog abc", line_out, program, arguments);
    EXPECT_EQ(line_out, "stand/pr");
    EXPECT_EQ(program, "stand/");
    EXPECT_EQ(arguments, "AB");
}

TEST(ProgramCalls, BlankProgramIsRefused) {
    std::int64_t ierr = 0;
    const std::string out = printed([&] { run_program_two_arguments(blank(10), "a", "b", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: No program specified (RUN_PROGRAM_TWO_ARGUMENTS)\n");
}

TEST(ProgramCalls, HelpForRunningAJobScript) {
    // The blanks behind the job name must not reach the printed commands, and the log name is
    // formed by putting .log in place of .b.
    const std::string out = printed([] { print_help_run_batch(6, padded("acc_devpts3.b", 30)); });
    EXPECT_EQ(out,
              "   To run the job on the monitor please use\n"
              "   UNIX command:   ./acc_devpts3.b\n"
              "\n"
              "   To run it as a hidden job please use the\n"
              "   UNIX command:   ./acc_devpts3.b >& acc_devpts3.log &\n"
              "\n"
              "   To display all actual results use the\n"
              "   UNIX command:   tail -f acc_devpts3.log\n"
              "\n");
}

// ---- dates and times ---------------------------------------------------------------------

TEST_F(Marks, DateAndTimeTexts) {
    fixed_clock c;
    c.year = 2026;
    c.month = 3;
    c.day = 7;
    c.hour = 9;
    c.minute = 5;
    c.second = 3;
    set_clock(c);

    std::string date(12, 'x');
    kxdate(date);
    EXPECT_EQ(date, "07-03-2026  ");
    std::string time(10, 'x');
    kxtime(time);
    EXPECT_EQ(time, "09:05:03  ");
    std::string cut(5, 'x');
    kxtime(cut);
    EXPECT_EQ(cut, "09:05");
    std::int64_t value = 0;
    // The value is year * 10000 + month * 100 + day, here 20260000 + 300 + 7.
    date_as_integer(value);
    EXPECT_EQ(value, 20260307);
}

TEST_F(Marks, TimeMarkLines) {
    EXPECT_EQ(printed([] { marktime(6, padded("Reading images", 40)); }),
              "\n" + kStamp + "Reading images\n");
    EXPECT_EQ(printed([] { marktime2(6, "  indented text   "); }), kStamp + "  indented text\n");
}

TEST_F(Marks, ProgressLinesHaveAnEmptyLineOnlyTwice) {
    const std::string out = printed([] {
        // Depends on the reset in SetUp: the first two calls after it print an empty line in
        // front, so the third is the first one without.
        mark_progress(padded("Aligning", 20), 17);
        mark_progress("Aligning", -3);
        mark_progress("Aligning", 1234567);
    });
    EXPECT_EQ(out,
              "\n 13:45:07  Aligning : 17\n"
              "\n 13:45:07  Aligning : -3\n"
              " 13:45:07  Aligning : 1234567\n");
}

TEST_F(Marks, CpuTime) {
    struct row {
        std::int64_t start, now;
        const char* line;
    };
    // A CPU mark counts ten-thousandths of a second: 1920000 is 192 seconds, or 3 min 12. In the
    // second row the difference 755000 - 5000 = 750000 gives 75 seconds. The minutes have a field
    // of four characters, which 6000 just fills.
    const row rows[] = {
        {0, 1920000, "CPU time:   3 min 12.00 sec"},
        {5000, 755000, "CPU time:   1 min 15.00 sec"},
        {0, 759999, "CPU time:   1 min 15.00 sec"},  // whole seconds only
        {0, 0, "CPU time:   0 min  0.00 sec"},
        {0, 3600000000, "CPU time:6000 min  0.00 sec"},
    };
    for (const row& r : rows) {
        set_cpu(r.start);
        std::int64_t mark = -1;
        starttime(mark);
        EXPECT_EQ(mark, r.start);
        set_cpu(r.now);
        // secondhs replaces the start mark by the present one, which is why typcputim below is
        // given r.start and not mark.
        secondhs(mark);
        EXPECT_EQ(mark, r.now);
        EXPECT_EQ(printed([&] { typcputim(r.start); }), "\n" + std::string(r.line) + "\n\n");
    }
}

// ---- progress bars ------------------------------------------------------------------------

std::string bar(const std::string& text, int cells, const std::string& field) {
    return kStamp + text + ": " + std::string(cells, '>') + std::string(25 - cells, '_') + field + "\n";
}

TEST(ProgressStep, Table) {
    // Rows sit on both sides of each change of step: 39 and 40, 319 and 320, 3169 and 3170, 31629
    // and 31630. Counts of zero or less give step 0.
    const std::pair<std::int64_t, std::int64_t> rows[] = {
        {-4, 0}, {0, 0}, {1, 1}, {2, 1}, {9, 1}, {39, 1}, {40, 20}, {100, 20}, {319, 20},
        {320, 30}, {3169, 30}, {3170, 40}, {31629, 40}, {31630, 50},
    };
    for (const auto& [n, expected] : rows) {
        std::int64_t step = -1;
        marktime_percentage_show_it(n, step);
        EXPECT_EQ(step, expected) << "n = " << n;
    }
}

TEST_F(Marks, BarOverOneHundredItems) {
    // Cells are the percentage divided by 4, rounded to the nearest: 20% gives 5 and the 1% of the
    // first item gives 0.
    const std::string expected = bar("Progress", 0, "   1% done") + bar("Progress", 5, "  20% done") +
                                 bar("Progress", 10, "  40% done") + bar("Progress", 15, "  60% done") +
                                 bar("Progress", 20, "  80% done") + bar("Progress", 25, " 100% done");
    auto loop = [] {
        // A blank text is replaced by "Progress" in the printed line.
        for (std::int64_t i = 1; i <= 100; ++i) marktime_percentage(6, blank(12), i, 100);
    };
    EXPECT_EQ(printed(loop), expected);
    // A second loop starts afresh at its first item.
    EXPECT_EQ(printed(loop), expected);
}

TEST_F(Marks, BarSmallCounts) {
    // One item: nothing at all.
    EXPECT_EQ(printed([] { marktime_percentage(6, "One", 1, 1); }), "");
    // Four items: each one prints; the first shows 6 cells but still reads 1%.
    EXPECT_EQ(printed([] {
                  // The items stand at 25, 50, 75 and 100 percent, which is 6.25, 12.5, 18.75 and
                  // 25 cells, rounded to 6, 13, 19 and 25.
                  for (std::int64_t i = 1; i <= 4; ++i) marktime_percentage(6, "Four", i, 4);
              }),
              bar("Four", 6, "   1% done") + bar("Four", 13, "  50% done") +
                  bar("Four", 19, "  75% done") + bar("Four", 25, " 100% done"));
    // Many items: the first item is below one percent.
    EXPECT_EQ(printed([] { marktime_percentage(6, "Many", 1, 1000); }), bar("Many", 0, " < 1% done"));
}

TEST_F(Marks, BarNearTheEndReads99) {
    // n = 50: the step is 20, so after 80% at i = 40 the next line is the final one.
    std::string out = printed([] {
        // The step counts items and not percent, so lines come at items 20 and 40, which are 40%
        // and 80%. Item 1 is 2%, half a cell, and rounds up to one.
        for (std::int64_t i = 1; i <= 50; ++i) marktime_percentage(6, "Half", i, 50);
    });
    EXPECT_EQ(out, bar("Half", 1, "   1% done") + bar("Half", 10, "  40% done") + bar("Half", 20, "  80% done") +
                       bar("Half", 25, " 100% done"));
    // 98% before the last item of a loop that has printed: all cells and "99% done".
    reset_progress_marks();
    out = printed([] {
        marktime_percentage(6, "Near", 1, 2040);
        // 2010 is a multiple of 30, the step that the table above gives for 2040 items, and 98.5%
        // of 25 cells rounds to all of them.
        marktime_percentage(6, "Near", 2010, 2040);
    });
    EXPECT_EQ(out, bar("Near", 0, " < 1% done") + bar("Near", 25, "  99% done"));
}

TEST_F(Marks, OlderBarNeverStartsAgain) {
    auto loop = [] {
        // The first run gives the same steps as marktime_percentage; the difference shows only in
        // the second, where the first item does not clear the remembered percentage.
        for (std::int64_t i = 1; i <= 100; ++i) marktime_percentage2(6, "Old", i, 100);
    };
    EXPECT_EQ(printed(loop), bar("Old", 0, "   1% done") + bar("Old", 5, "  20% done") +
                                 bar("Old", 10, "  40% done") + bar("Old", 15, "  60% done") +
                                 bar("Old", 20, "  80% done") + bar("Old", 25, " 100% done"));
    // The remembered percentage stays at 80: only the first and the last item print.
    EXPECT_EQ(printed(loop), bar("Old", 0, "   1% done") + bar("Old", 25, " 100% done"));
    EXPECT_EQ(printed([] { marktime_percentage2(6, "Old", 1, 1); }), "");
}

// ---- shares of a parallel run ------------------------------------------------------------------

TEST_F(Marks, ShareOfOneProcess) {
    // Walks one process through images 1 to 100 with a step of a quarter. Lines appear at 25, 50
    // and 75 percent, and none at 100.
    auto run = [](std::int64_t process, std::int64_t nprocesses) {
        return printed([&] {
            for (std::int64_t i = 1; i <= 100; ++i)
                marktime2_fraction_on_process(6, process, nprocesses, 0.25, i, 1, 100);
        });
    };
    const std::string line = "% of images handled in process ";
    EXPECT_EQ(run(3, 4), kStamp + "25" + line + "3\n" + kStamp + "50" + line + "3\n" + kStamp + "75" +
                             line + "3\n");
    // The number is right-justified in the digits of the highest process number.
    EXPECT_EQ(run(3, 11).substr(0, kStamp.size() + 2 + line.size() + 3),
              kStamp + "25" + line + " 3\n");
    // With ten processes the highest number is 9, so one digit is enough; with eleven it is 10,
    // and the 3 above gets a blank in front. This call also leaves 9 behind for the check on
    // process 0, so the calls must stay in this order.
    EXPECT_EQ(run(9, 10).substr(0, kStamp.size() + 2 + line.size() + 2), kStamp + "25" + line + "9\n");
    // Process 0 keeps the number of the previous call.
    EXPECT_EQ(run(0, 11).substr(0, kStamp.size() + 2 + line.size() + 2), kStamp + "25" + line + "9\n");
}

TEST_F(Marks, ShareOfASingleProcessRun) {
    // A run of one process: the number takes one digit.
    const std::string out = printed([] {
        for (std::int64_t i = 11; i <= 20; ++i) marktime2_fraction_on_process(6, 1, 1, 0.5, i, 11, 20);
    });
    EXPECT_EQ(out, kStamp + "50% of images handled in process 1\n");
}

TEST_F(Marks, ShareWithoutWork) {
    auto some = [](double fraction, std::int64_t first, std::int64_t last) {
        return printed([&] {
            // The loop runs from first to first + 10 regardless of last, so that the call is made
            // eleven times even for the empty range 10 to 5.
            for (std::int64_t i = first; i <= first + 10; ++i)
                marktime2_fraction_on_process(6, 2, 4, fraction, i, first, last);
        });
    };
    EXPECT_EQ(some(0.0, 1, 100), "");
    EXPECT_EQ(some(-0.5, 1, 100), "");
    EXPECT_EQ(some(0.5, 10, 5), "");  // an empty range of images
}

}  // namespace
}  // namespace kx
