// Formatted text images: the layout of a format string, the numeric input fields, one read under
// a layout on lines given as strings, the free-form reads, and the reader and writer on text
// files with their refusals.
#include "formats/em_formatted_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace {

namespace fs = std::filesystem;
namespace fd = kx::formatted_detail;
using fd::LayoutKind;
using fd::ReadEnd;

// A record source over the given lines.
struct Lines {
    // Input text, one entry for each line and without line ends.
    std::vector<std::string> lines;
    // Index of the next line to hand out. It belongs to the object and not to the source, so a
    // second call of source() goes on where the first one stopped; the tests below count on this
    // when they call source() again for a second read.
    std::size_t next = 0;
    fd::RecordSource source() {
        // The closure holds a pointer to this object, so the Lines must outlive the source and
        // stay where it is. A return of 0 means that a line was delivered, and -1 that the lines
        // have run out; in the latter case the caller's string is left as it was.
        return [this](std::string& line) {
            if (next >= lines.size()) return -1;
            line = lines[next++];
            return 0;
        };
    }
};

TEST(FormattedLayout, KindAndRepeatCount) {
    struct Case {
        const char* form;
        LayoutKind kind;
        std::int64_t repeat;
    };
    // The repeat count is that of a data field, not of a skip: "2X,5F8.2" gives 5. With two data
    // fields the last one decides, so "5F8.2,I3" is an integer form with repeat 1. Counts of 0 and
    // 99999 keep their kind but report 0. "10D12.4" is unknown here although LineLayout::parse
    // takes D fields, so the two functions do not accept the same set of forms.
    const Case cases[] = {
        {"30I4", LayoutKind::kInteger, 30},   {"10F8.4", LayoutKind::kReal, 10},
        {"E12.5", LayoutKind::kReal, 1},      {"FREE", LayoutKind::kFree, 0},
        {"  free   ", LayoutKind::kFree, 0},  {"A10", LayoutKind::kUnknown, 0},
        {"4F8.2", LayoutKind::kReal, 4},      {"2X,5F8.2", LayoutKind::kReal, 5},
        {"16i4", LayoutKind::kInteger, 16},   {"3G14.6", LayoutKind::kReal, 3},
        {"6E12.4", LayoutKind::kReal, 6},     {"0F8.2", LayoutKind::kReal, 0},
        {"99999F8.2", LayoutKind::kReal, 0},  {"10D12.4", LayoutKind::kUnknown, 0},
        {"5F8.2,I3", LayoutKind::kInteger, 1},
    };
    for (const Case& c : cases) {
        LayoutKind kind = LayoutKind::kUnknown;
        // The preset of -1 is a value no case expects, so a repeat of 0 proves that layout_of
        // wrote it, also for the unknown forms, whose kind equals the preset.
        std::int64_t repeat = -1;
        fd::layout_of(c.form, kind, repeat);
        EXPECT_EQ(kind, c.kind) << c.form;
        EXPECT_EQ(repeat, c.repeat) << c.form;
    }
}

TEST(FormattedLayout, ParsesTheEditDescriptorsAndRefusesTheRest) {
    // Blanks inside the string and the case of letters do not matter: " 10 f 8 . 4 " is 10F8.4.
    // Groups may hold skips, and an integer field may carry a minimum digit count as in I6.3.
    for (const char* good : {"30I4", "10F8.4", "E12.5", "4ES12.4E3", "3(1X,F6.2)", "I6.3", "2D10.3",
                             "5G12.4", "4F8.2/", "2(I3,:,1X)", " 10 f 8 . 4 "}) {
        fd::LineLayout layout;
        EXPECT_TRUE(layout.parse(good)) << good;
    }
    // A layout must hold a field that takes a value: "1X" alone would skip for ever. "I4,(1X)" is
    // refused too, because a Fortran format that runs out starts again at its last group, and that
    // group takes nothing. In the nested case 10000 x 10000 = 100 million skips come before the
    // first I4, so the field alone does not make it acceptable. Real fields need their decimals
    // and a width above zero, and a repeat of 0 is refused.
    for (const char* bad : {"10F8", "A10", "1X", "I4,(1X)", "F0.3", "0I4", "10F8.4)", "(10F8.4", "1PE12.5",
                            "I", "10L2", "'x',I4",
                            "10000(10000(10000(1X)),I4)"}) {
        fd::LineLayout layout;
        EXPECT_FALSE(layout.parse(bad)) << bad;
    }
}

TEST(FormattedFields, IntegerFields) {
    struct Case {
        const char* field;
        bool ok;
        std::int64_t value;
    };
    // Blanks are dropped wherever they stand, so " 1 2" is 12 and "+ 5" is 5, and a wholly blank
    // field is 0. A sign without digits is an error. The range is that of 64 bits: the smallest
    // value is accepted, while the same digits without the minus sign overflow and are refused.
    const Case cases[] = {
        {"  12", true, 12},  {"    ", true, 0},        {" 1 2", true, 12},
        {"-7", true, -7},    {"+ 5", true, 5},         {"1.5", false, 0},
        {"-", false, 0},     {"12a", false, 0},        {"9223372036854775807", true, 9223372036854775807},
        {"9223372036854775808", false, 0},             {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        std::int64_t v = -99;
        EXPECT_EQ(fd::parse_integer_field(c.field, v), c.ok) << c.field;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.field;
        }
    }
}

TEST(FormattedFields, RealFieldsWithImpliedDecimals) {
    struct Case {
        const char* field;
        std::int64_t d;
        bool ok;
        double value;
    };
    // The decimals d count only when the field has no point: "  123   " with d = 2 is 123 / 100 =
    // 1.23, but "1.5" stays 1.5. The scaling goes together with an exponent: "2 1e2" loses its
    // blank, becomes 21e2 = 2100 and with d = 2 gives 21. An exponent may come without its letter,
    // so "1.0-2" is 0.01. A point without digits and an exponent letter without digits are errors.
    const Case cases[] = {
        {"  123   ", 2, true, 1.23},  {"1.5", 2, true, 1.5},     {"2 1e2", 2, true, 21.0},
        {"1.0-2", 0, true, 0.01},     {"        ", 3, true, 0.0}, {"-.5", 4, true, -0.5},
        {"1.5D3", 1, true, 1500.0},   {"1.5E+3", 1, true, 1500.0}, {"12345", 4, true, 1.2345},
        {"0.1", 0, true, 0.1},        {"abc", 0, false, 0.0},    {"1.5e", 0, false, 0.0},
        {"1.2.3", 0, false, 0.0},     {".", 0, false, 0.0},      {"1.5x", 0, false, 0.0},
    };
    for (const Case& c : cases) {
        double v = -99.0;
        EXPECT_EQ(fd::parse_real_field(c.field, c.d, v), c.ok) << c.field;
        if (c.ok) {
            // Four units in the last place are allowed here, since the scaling by powers of ten
            // may round.
            EXPECT_DOUBLE_EQ(v, c.value) << c.field;
        }
    }
    // Infinity and NaN are accepted as words in this parser. They need checks of their own because
    // NaN compares unequal to itself.
    double v = 0.0;
    ASSERT_TRUE(fd::parse_real_field("-Infinity", 0, v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(fd::parse_real_field("NaN", 0, v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(FormattedRead, OneReadUnderALayout) {
    fd::LineLayout layout;
    ASSERT_TRUE(layout.parse("4F8.2"));
    // In the second line the first field would cover all eight columns, "   5.5,6". The comma in
    // column 7 ends it at 5.5, and the next field starts in column 8 with "6". The line "extra"
    // stays unread: a read that has its values does not go on to another line.
    Lines in{{"    1.00    2.00    3.00    4.00", "   5.5,6", "extra"}};
    // Filled with -1, so that the zeros expected from the blank padding must have been written by
    // the read.
    std::vector<double> out(8, -1.0);
    // a line shorter than its layout reads as padded with blanks; a comma ends a field early
    ASSERT_EQ(fd::read_values(layout, in.source(), false, out.data(), 4), ReadEnd::kDone);
    ASSERT_EQ(fd::read_values(layout, in.source(), false, out.data() + 4, 4), ReadEnd::kDone);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 4, 5.5, 0.06, 0, 0}));  // "6" takes two decimals
    // more values than a line holds: the layout starts again on the next line
    Lines more{{"   1.0   2.0", "   3.0   4.0", "   5.0"}};
    fd::LineLayout two;
    ASSERT_TRUE(two.parse("2F6.1"));
    // Five values at two a line use three lines, and the last line gives one value.
    ASSERT_EQ(fd::read_values(two, more.source(), false, out.data(), 5), ReadEnd::kDone);
    EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 5), (std::vector<double>{1, 2, 3, 4, 5}));
    // All three lines are used up, so asking for one more value reports the end of the input and
    // not an error.
    EXPECT_EQ(fd::read_values(two, more.source(), false, out.data(), 1), ReadEnd::kEndOfFile);
    // integer layout: integers; a real field in an integer read is an error
    fd::LineLayout ints;
    ASSERT_TRUE(ints.parse("3I4"));
    // In columns of four the first line holds "  12", "    " and "-3": the blank field in the
    // middle counts as 0 and is not skipped, and the last field is padded.
    Lines i{{"  12    -3", " 1.5"}};
    ASSERT_EQ(fd::read_values(ints, i.source(), true, out.data(), 3), ReadEnd::kDone);
    EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 3), (std::vector<double>{12, 0, -3}));
    EXPECT_EQ(fd::read_values(ints, i.source(), true, out.data(), 3), ReadEnd::kError);
    // groups, skips and a new line in the layout
    fd::LineLayout grouped;
    // The group skips a column and reads two, twice: 11 and 22 from " 11 22". The slash then moves
    // to the next line, where I3 takes 333.
    ASSERT_TRUE(grouped.parse("2(1X,I2),/,I3"));
    Lines g{{" 11 22", "333"}};
    ASSERT_EQ(fd::read_values(grouped, g.source(), true, out.data(), 3), ReadEnd::kDone);
    EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 3), (std::vector<double>{11, 22, 333}));
}

TEST(FormattedRead, FreeFormValues) {
    // Lines are taken in this order: 1.5, then two blank ones passed over on the way to the
    // repeat, the null value, the bad number, -2e3 and 12. Adding or removing a line here shifts
    // the expectations below.
    Lines in{{"1.5 2.5", "", "   ", " 3*4.5", ",", " 7.5abc", "  -2e3, 9", "12"}};
    const fd::RecordSource src = in.source();
    double v = -1.0;
    ASSERT_EQ(fd::read_free_value(src, v), ReadEnd::kDone);
    EXPECT_EQ(v, 1.5);  // only the first number of a line
    ASSERT_EQ(fd::read_free_value(src, v), ReadEnd::kDone);
    EXPECT_EQ(v, 4.5);  // blank lines skipped; a repeat takes its value
    // Reset, so that a value left untouched by the null item can be told from the 4.5 read before.
    v = -1.0;
    ASSERT_EQ(fd::read_free_value(src, v), ReadEnd::kDone);
    EXPECT_EQ(v, -1.0);  // a null value leaves the value
    // " 7.5abc" fails as a whole; its leading 7.5 is not accepted. The failing line is used up, so
    // the next call gets a fresh line and succeeds.
    EXPECT_EQ(fd::read_free_value(src, v), ReadEnd::kError);
    ASSERT_EQ(fd::read_free_value(src, v), ReadEnd::kDone);
    EXPECT_EQ(v, -2000.0);
    ASSERT_EQ(fd::read_free_value(src, v), ReadEnd::kDone);
    EXPECT_EQ(v, 12.0);
    EXPECT_EQ(fd::read_free_value(src, v), ReadEnd::kEndOfFile);
}

TEST(FormattedWrite, NearestInteger) {
    // Halves go away from zero, so 2.5 gives 3 and -0.5 gives -1. Values beyond the 64-bit range
    // are held at its ends, and NaN becomes 0; a plain cast would be undefined for these inputs.
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.5, -1}, {0.0, 0}, {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()}, {std::nan(""), 0}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(fd::nearest_integer(value), expected) << value;
}

// The reader and writer on text files.
class FormattedFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // Process number and test name together keep tests that run at the same time in separate
        // directories.
        dir = fs::temp_directory_path() / ("kx_formatted_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Writes the values and returns the file's text and the status.
    std::string write(const std::vector<double>& values, const std::string& form, std::int64_t& ierr,
                      const std::string& name = "FORMATTED") {
        std::int64_t unit = 19;
        std::int64_t err = 0;
        kx::open_text(unit, file("out.txt"), "UNKNOWN", false, false, err);
        // A fatal ASSERT cannot be used in a function that returns a value, so the helpers check
        // with EXPECT and go on.
        EXPECT_EQ(err, 0);
        // The number is kept apart before the call, so that closing does not depend on what unit
        // holds afterwards.
        const std::int64_t opened = unit;
        kx::write_format_data(unit, name, values, static_cast<std::int64_t>(values.size()), form, ierr);
        kx::close_unit(opened);
        // Read back after close_unit, when the text is complete in the file.
        std::ifstream in(file("out.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads count values from the text.
    std::vector<double> read(const std::string& text, const std::string& form, std::int64_t count,
                             std::int64_t& ierr, std::int64_t& unit) {
        // The stream is a temporary, so the file is closed at the end of this statement, before
        // the import opens it.
        std::ofstream(file("in.txt")) << text;
        kx::open_format_import(unit, file("in.txt"), ierr);
        EXPECT_EQ(ierr, 0);
        // read_format_data sets unit to 0 when it refuses the file, so the number needed for
        // closing is saved first. The caller still sees the changed unit through its reference.
        const std::int64_t opened = unit;
        // The -7 marks elements that the read did not fill.
        std::vector<double> out(static_cast<std::size_t>(count), -7.0);
        kx::read_format_data(unit, form, out, count, ierr);
        kx::close_unit(opened);
        return out;
    }
    static std::string captured(const std::function<void()>& body) {
        // The first flush keeps earlier pending output out of the capture; the second one, after
        // body, brings the body's own messages into it.
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        body();
        kx::flush_all_units();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(FormattedFiles, WritesLinesOfTheRepeatCount) {
    std::int64_t ierr = 1;
    // Ten values at four a line give lines of 4, 4 and 2. The writer accepts a last line that is
    // not full, while the reader refuses such a count.
    EXPECT_EQ(write({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "4F8.2", ierr),
              "    1.00    2.00    3.00    4.00\n    5.00    6.00    7.00    8.00\n    9.00   10.00\n");
    EXPECT_EQ(ierr, 0);
    // An integer form stores the nearest integer, with halves going away from zero.
    EXPECT_EQ(write({2.5, -2.5}, "1I4", ierr), "   3\n  -3\n");
    // The free form puts one value on a line and ignores any repeat.
    EXPECT_EQ(write({0.5, -1.25}, "FREE", ierr), "  0.50000000000000000     \n  -1.2500000000000000     \n");
    std::vector<double> pgm(20);
    for (std::size_t i = 0; i < pgm.size(); ++i) pgm[i] = static_cast<double>(i * 10);
    // For a PGM the blanks at the start of a line are dropped: the first I4 field is "   0" but
    // the text begins with "0". Fields inside the line keep their width, and 20 values split into
    // 16 and 4.
    EXPECT_EQ(write(pgm, "16I4", ierr, "PGM_P2"),
              "0  10  20  30  40  50  60  70  80  90 100 110 120 130 140 150\n160 170 180 190\n");
}

TEST_F(FormattedFiles, ReadsLinesAndRefusesMismatchedCounts) {
    std::int64_t ierr = 1;
    std::int64_t unit = 0;
    const std::string twelve = "    1.00    2.00    3.00    4.00\n    5.00    6.00    7.00    8.00\n"
                               "    9.00   10.00   11.00   12.00\n";
    // Twelve is a multiple of the repeat count 4, which the reader requires.
    std::vector<double> v = read(twelve, "4F8.2", 12, ierr, unit);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_NE(unit, 0);

    // 10 values at 4 a line leave 2 over, so the read is refused although the file holds enough
    // numbers. A refusal sets ierr to 1 and the unit to 0.
    std::string out = captured([&] { v = read(twelve, "4F8.2", 10, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(out, "\n **ERROR: Format given and image dimensions do not fit (READ_FORMAT_DATA)\n"
                   "          Form             = 4F8.2\n          Number of pixels = 10\n");

    out = captured([&] { v = read(twelve, "A10", 12, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Input format not recognized:  (READ_FORMAT_DATA)\n          Form = A10\n");

    out = captured([&] { v = read("  12  34\n", "30I4", 30, ierr, unit); });
    EXPECT_EQ(ierr, 0);  // one line of 30 fields: the short line is padded with blanks
    EXPECT_EQ(v[0], 12.0);
    EXPECT_EQ(v[1], 34.0);
    EXPECT_EQ(v[29], 0.0);

    // The same short line at the end of a file without its line end: the file was cut inside it.
    out = captured([&] { v = read("  12  34", "30I4", 30, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(out, "\n **ERROR: Formatted file is truncated inside its last line (READ_FORMAT_DATA)\n"
                   "          Form              = 30I4\n          Values expected   = 30\n");
    // A complete last line without its line end is read; short lines before it stay padded.
    v = read(twelve.substr(0, twelve.size() - 1), "4F8.2", 12, ierr, unit);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[11], 12.0);
    // The last line has no line end but fills its 4 x 4 = 16 columns, so it counts as complete.
    // The first two lines are short but ended, and their missing fields become 0.
    v = read("  12\n  34\n  56  78  90   1", "4I4", 12, ierr, unit);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v, (std::vector<double>{12, 0, 0, 0, 34, 0, 0, 0, 56, 78, 90, 1}));

    // 16 passes the multiple-of-4 check, and the read then runs out after the three lines present.
    // The message gives 17, one more than the count asked for, not the 12 values found.
    out = captured([&] { v = read(twelve, "4F8.2", 16, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Format and number of values found do not fit (READ_FORMAT_DATA)\n"
                   "          Form              = 4F8.2\n          No more available = 17\n");

    // The free read takes one number from a line, so the 3.5 does not serve as the third value.
    // The number in the message is the place of the value that was missing.
    out = captured([&] { v = read("1.5\n2.5 3.5\n", "FREE", 3, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Format and number of values found do not fit (READ_FORMAT_DATA)\n"
                   "          Form       = * (free)\n          Last value = 3\n");

    // Text that is no number gets another message than a file that ends too early.
    out = captured([&] { v = read("1.5\nx\n", "FREE", 2, ierr, unit); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot read data from formatted file(READ_FORMAT_DATA)\n"
                   "          Form       = * (free)\n          Last value = 2\n");
}

TEST_F(FormattedFiles, RefusedWritesAndAnImportThatDoesNotExist) {
    std::int64_t ierr = 0;
    // The text that write returns is dropped; the status and the printed message are what counts
    // here.
    std::string out = captured([&] { write({1, 2}, "A10", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Output format not recognized:  (WRITE_FORMAT_DATA)\n          Form = A10\n");
    // a PGM line longer than 256 characters cannot be formed
    out = captured([&] { write(std::vector<double>(100, 7), "100I4", ierr, "PGM"); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot write PGM line (WRITE_FORMAT_DATA)\n          Format = 100I4\n");

    std::int64_t unit = 0;
    out = captured([&] { kx::open_format_import(unit, file("missing.txt"), ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    EXPECT_FALSE(fs::exists(file("missing.txt")));  // reading never creates the file
}

}  // namespace
