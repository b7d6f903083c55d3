// PLT curve files and digit glyphs.
#include "base/pltlib.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../common/capture.h"
#include "../common/scratch.h"
#include "base/unx_io_lib.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh working directory that is also the installation root.
class Plt : public kx::testing_common::RootDirTest {
protected:
    void SetUp() override {
        enter("kx_plt_");
    }
    void TearDown() override {
        leave();
    }
};

using kx::testing_common::printed;

// One data line as the reader hands it back: n counts the values taken from the line, and x holds
// all five, with defaults standing in for those the line did not give.
struct Line {
    std::int64_t n;
    std::array<double, 5> x;
};

// All data lines of an open unit, read until the reader reports the end.
std::vector<Line> read_all(std::int64_t unit) {
    std::vector<Line> out;
    // A unit of 0 is the reader's end signal. The cap of 100 lines keeps a reader that fails to
    // signal the end from looping forever; the test files here are far shorter.
    while (unit != 0 && out.size() < 100) {
        // The reader is expected to set n for a line it delivers, so the impossible -7 would show
        // up in a comparison if it did not.
        Line l{-7, {}};
        kx::plt_xrcoos(unit, l.x[0], l.x[1], l.x[2], l.x[3], l.x[4], l.n);
        // The unit is tested again after the call, because the call that meets the end fills in
        // defaults and zeroes the unit without delivering a line.
        if (unit != 0) out.push_back(l);
    }
    return out;
}

// In a child process: dumps that meet the file-size limit. 0 when both report failure, the
// file the dump created is gone and the one it found is still there.
int dumps_over_the_file_size_limit() {
    // The default action of SIGXFSZ ends the process. Once it is ignored, a write over the limit
    // fails with an error that the dump can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 200 bytes hold only a few lines: a two-column line takes 32 bytes, so the 100 points below
    // need 3200 and both dumps must fail part way. The limit applies to the whole process and the
    // hard limit is lowered too, which is why this runs in a child.
    const rlimit limit{200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<double> many(100, 1.0);
    // The temporary stream closes at the end of this statement, so the old file is on disk before
    // the dump meets it.
    std::ofstream("kept.plt") << "old\n";
    const bool created_ok = kx::plt_xdump("created", many, many, {}, {}, {}, 100, 2);
    const bool kept_ok = kx::plt_xdump("kept", many, many, {}, {}, {}, 100, 2);
    // Only the presence of kept.plt is checked, not its contents. The result serves as the child's
    // exit code, since expectations that fail in the child would not reach the parent's test.
    return !created_ok && !kept_ok && !fs::exists("created.plt") && fs::exists("kept.plt") ? 0 : 1;
}

// ---- writing: byte-exact lines ----------------------------------------------------------------

TEST_F(Plt, PointAndValueLinesAreByteExact) {
    std::int64_t unit = 0;
    kx::plt_open(unit, "lines", "NEW");
    ASSERT_NE(unit, 0);
    // The curve number goes in and out: a 0 comes back as 1, and 1 is also what ends the first
    // expected line. The 123 set further down is written as it stands.
    std::int64_t curve = 0;
    EXPECT_TRUE(kx::plt_wcoos(unit, 1.5, 2.0, curve));
    EXPECT_EQ(curve, 1);
    curve = 123;
    EXPECT_TRUE(kx::plt_wcoos(unit, -2.5e-5, 0.0, curve));
    // The value lines, one value each, compared with what gfortran writes in G15.8.
    const std::vector<std::pair<double, std::string>> g158 = {
        {1.5, "  1.5000000    "},      {0.0, "  0.0000000    "},
        {-1.25, " -1.2500000    "},    {0.1, " 0.10000000    "},
        {0.09999999, " 0.99999990E-01"}, {99999999.0, "  99999999.    "},
        {12345.678, "  12345.678    "}, {-0.5, "-0.50000000    "},
        {123456.789, "  123456.79    "}, {1e-300, " 0.10000000-299"},
    };
    // The last argument is how many of the five values go on the line. The table covers the
    // changes of form: 0.1 stays fixed while 0.09999999 takes an exponent, 99999999 uses all eight
    // digits before the point, and the three-digit exponent of 1e-300 pushes out the letter E.
    for (const auto& [v, text] : g158) EXPECT_TRUE(kx::plt_xwcoos(unit, v, 0, 0, 0, 0, 1));
    EXPECT_TRUE(kx::plt_xwcoos(unit, 1, 2, 3, 4, 5, 9));   // counts as 5
    EXPECT_TRUE(kx::plt_xwcoos(unit, 1, 2, 3, 4, 5, 0));   // nothing
    EXPECT_TRUE(kx::plt_xwcoos(unit, -3, 2, 3, 4, 5, 2));
    EXPECT_TRUE(kx::plt_close(unit));

    // Point lines carry six significant digits and end with the curve number, unlike the
    // eight-digit value lines that follow. The small value -2.5e-5 appears as -0.250000E-04, with
    // its digits behind a leading zero.
    std::string expected =
        "  1.50000       2.00000                1\n"
        "-0.250000E-04   0.00000              123\n";
    // The numbers are padded with trailing blanks where the form has no exponent, and those blanks
    // are part of the comparison. Trimming line ends in an editor would break the expected
    // strings.
    for (const auto& [v, text] : g158) expected += text + "\n";
    expected +=
        "  1.0000000       2.0000000       3.0000000       4.0000000       5.0000000    \n"
        " -3.0000000       2.0000000    \n";
    EXPECT_EQ(get("lines.plt"), expected);
}

// Titles lose their trailing blanks but keep the leading ones, and a title of blanks alone gives
// no line. The first array fills the first column, each point gets curve number 1, and the
// extension .dat is replaced by .plt.
TEST_F(Plt, DumpplotWritesTitlesThenPoints) {
    const std::vector<double> v = {0.5, 0.25};
    const std::vector<double> h = {1.0, 2.0};
    EXPECT_TRUE(kx::plt_dumpplot("  FSC curve   ", "          ", "Resolution", v, h, 2, "fsc.dat"));
    EXPECT_EQ(get("fsc.plt"),
              "  FSC curve\n"
              "Resolution\n"
              " 0.500000       1.00000                1\n"
              " 0.250000       2.00000                1\n");
    EXPECT_FALSE(fs::exists("fsc.dat"));
}

TEST_F(Plt, DumpsReplaceAppendAndPickPoints) {
    const std::vector<double> a = {1, 2, 3}, b = {10, 20, 30};
    // The old file is much longer than the 64 bytes of the two new lines, so a dump that overwrote
    // without truncating would leave some of the x characters behind.
    put("d.plt", std::string(2000, 'x') + "\n");
    EXPECT_TRUE(kx::plt_xdump("d", a, b, {}, {}, {}, 2, 2));
    // The two counts at the end are points, then values per point. One point with one value writes
    // only a[0], although b is passed as well.
    EXPECT_TRUE(kx::plt_xdump_append("d", a, b, {}, {}, {}, 1, 1));
    // Indices count from 1 and set the order of the lines: {3, 1} writes 3 and 30 first, then 1
    // and 10. This dump adds to the file, since the three earlier lines are still there
    // afterwards.
    const std::vector<std::int64_t> index = {3, 1};
    EXPECT_TRUE(kx::plt_xdump_ipoint("d", a, b, {}, {}, {}, 2, 2, index));
    EXPECT_EQ(get("d.plt"),
              "  1.0000000       10.000000    \n"
              "  2.0000000       20.000000    \n"
              "  1.0000000    \n"
              "  3.0000000       30.000000    \n"
              "  1.0000000       10.000000    \n");
    // Appending creates a missing file.
    EXPECT_TRUE(kx::plt_xdump_append("new", a, b, {}, {}, {}, 1, 1));
    EXPECT_EQ(get("new.plt"), "  1.0000000    \n");
}

TEST_F(Plt, DumpsRefuseArraysTooShortAndWriteNothing) {
    // b holds one value where the calls below ask for two or three points, so it is too short as a
    // used column. Columns beyond the value count may be empty, as the {} arguments show.
    const std::vector<double> a = {1, 2, 3}, b = {10};
    std::string out = printed([&] {
        EXPECT_FALSE(kx::plt_xdump("short", a, b, {}, {}, {}, 3, 2));
        // The first index is good and the second lies one past the three values. The whole dump
        // must still be refused, with no line for point 1 left behind.
        const std::vector<std::int64_t> bad = {1, 4};
        EXPECT_FALSE(kx::plt_xdump_ipoint("short", a, a, {}, {}, {}, 2, 2, bad));
        const std::vector<std::int64_t> zero = {0};
        EXPECT_FALSE(kx::plt_xdump_ipoint("short", a, a, {}, {}, {}, 1, 1, zero));
        // A refused plot dump adds a message of its own, so the caller sees which routine gave up.
        // All four calls use the same name, and the single check for short.plt at the end covers
        // them together.
        EXPECT_FALSE(kx::plt_dumpplot("t", "", "", a, b, 2, "short"));
    });
    EXPECT_NE(out.find(" **ERROR: Too few values for the PLT lines (PLT_XDUM_WORK)"), std::string::npos);
    EXPECT_NE(out.find(" **ERROR: Point index out of range (PLT_XDUM_WORK)"), std::string::npos);
    EXPECT_NE(out.find(" **ERROR: Cannot dump plot (PLT_DUMPPLOT)"), std::string::npos);
    EXPECT_FALSE(fs::exists("short.plt"));
}

TEST_F(Plt, FailedWritesAreReported) {
    // A unit opened read-only refuses the line.
    put("ro.plt", "1 2\n");
    std::int64_t unit = 0;
    kx::plt_open(unit, "ro", "READONLY");
    ASSERT_NE(unit, 0);
    std::int64_t curve = 1;
    std::string out = printed([&] { EXPECT_FALSE(kx::plt_wcoos(unit, 1, 2, curve)); });
    EXPECT_NE(out.find(" **ERROR: Cannot write PLT file (PLT_WCOOS)"), std::string::npos);
    // The unit stays open after a refused line, so the test closes it before comparing the file
    // with its original text.
    kx::plt_close(unit);
    EXPECT_EQ(get("ro.plt"), "1 2\n");

    // A full device: the data cannot be written when the file is closed.
    fs::create_symlink("/dev/full", "full.plt");
    const std::vector<double> a = {1, 2};
    // The name full gets the extension .plt and so reaches the link made above. Opening it
    // succeeds, and the error can only come from storing the data.
    out = printed([&] { EXPECT_FALSE(kx::plt_xdump("full", a, a, {}, {}, {}, 2, 2)); });
    EXPECT_NE(out.find(" **ERROR: Cannot write PLT file (PLT_XDUM_WORK)"), std::string::npos);
    out = printed([&] { EXPECT_FALSE(kx::plt_dumpplot("t", "", "", a, a, 2, "full")); });
    EXPECT_NE(out.find(" **ERROR: Cannot dump plot (PLT_DUMPPLOT)"), std::string::npos);

    // A write that fails part way removes the file the dump created, and keeps one it did not.
    EXPECT_EXIT(std::_Exit(dumps_over_the_file_size_limit()), ::testing::ExitedWithCode(0), "");

    // A directory that does not exist cannot take the file.
    out = printed([&] { EXPECT_FALSE(kx::plt_xdump("nodir/x", a, a, {}, {}, {}, 2, 2)); });
    // The message shows the name as the caller gave it, without the extension that the open adds.
    EXPECT_NE(out.find("\n **ERROR: Cannot open PLT file (PLT_XDUM_WORK)\n"
                       "          File = nodir/x\n"),
              std::string::npos);
}

// ---- opening ------------------------------------------------------------------------------------

TEST_F(Plt, OpenSetsExtensionResolvesNamesAndAppends) {
    fs::create_directory("sub");
    // The driver file maps the logical name plt: to the directory sub. With the closing slash in
    // the entry, plt:run.dat becomes sub/run.dat, and the extension is then replaced to give
    // sub/run.plt.
    put("lognames.drv", "plt: " + (dir_ / "sub").string() + "/\n");
    std::int64_t unit = -3;
    kx::plt_open(unit, "plt:run.dat", "NEW");
    ASSERT_GE(unit, 83);
    std::int64_t curve = 2;
    kx::plt_wcoos(unit, 1, 2, curve);
    kx::plt_close(unit);
    EXPECT_TRUE(fs::exists("sub/run.plt"));

    unit = 0;
    // Without an extension the name leads to the same file as plt:run.dat did. The value line must
    // follow the point line written before, which shows that APPEND keeps the old contents.
    kx::plt_open(unit, "plt:run", "APPEND");
    ASSERT_NE(unit, 0);
    kx::plt_xwcoos(unit, 7, 0, 0, 0, 0, 1);
    kx::plt_close(unit);
    EXPECT_EQ(get("sub/run.plt"),
              "  1.00000       2.00000                2\n  7.0000000    \n");

    EXPECT_TRUE(kx::plt_exist("plt:run.xyz"));
    std::string out = printed([&] {
        EXPECT_FALSE(kx::plt_exist("nothere"));
        // Starting from 50 makes the reset visible: a failed open has to set the unit to 0, the
        // value that callers test. A failed READONLY open must not create the file either.
        unit = 50;
        kx::plt_open(unit, "nothere", "READONLY");
    });
    EXPECT_EQ(unit, 0);
    EXPECT_NE(out.find("\n **INFO: PLT file nothere does not (yet) exist\n"), std::string::npos);
    EXPECT_NE(out.find("\n **ERROR: Cannot open PLT file (PLT_OPEN)\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("nothere.plt"));
}

// ---- reading ------------------------------------------------------------------------------------

TEST_F(Plt, ReaderSkipsTextAndBlankLinesAndSetsDefaults) {
    // Only "1 2" and the tab-led "3" count as data. "12 A" is text although it starts with digits,
    // and a lone point is text too. Missing values take the defaults 0, 0, 1, 0, 0, so the third
    // one is 1 and not 0.
    put("r.plt", "Resolution curve\n\n   \t \n1 2\nA 12\n12 A\n.\n\t3\n");
    std::int64_t unit = 0;
    kx::plt_open(unit, "r", "READONLY");
    // The reader zeroes the caller's variable at the end of the file, so the number is kept here
    // to ask later whether that unit was really closed.
    const std::int64_t opened = unit;
    ASSERT_NE(unit, 0);
    const auto lines = read_all(unit);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].n, 2);
    EXPECT_EQ(lines[0].x, (std::array<double, 5>{1, 2, 1, 0, 0}));
    EXPECT_EQ(lines[1].n, 1);
    EXPECT_EQ(lines[1].x, (std::array<double, 5>{3, 0, 1, 0, 0}));
    // The end closes the file; the caller's values are the defaults and n is kept.
    EXPECT_FALSE(kx::unit_is_open(opened));
    // With the unit at 0 there is nothing to read. The call must still set the five values to
    // their defaults, while n stays as the caller had it.
    std::int64_t n = 42;
    double x1 = 9, x2 = 9, x3 = 9, x4 = 9, x5 = 9;
    kx::plt_xrcoos(unit, x1, x2, x3, x4, x5, n);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(n, 42);
    EXPECT_EQ((std::array<double, 5>{x1, x2, x3, x4, x5}), (std::array<double, 5>{0, 0, 1, 0, 0}));

    // plt_trcoos hands back the text lines.
    unit = 0;
    kx::plt_open(unit, "r", "READONLY");
    std::vector<std::pair<std::int64_t, std::string>> seen;
    // The size of this string is the room for a text line: longer lines are cut to 10 characters
    // and shorter ones filled with blanks, as in "A 12      ". It has to be sized before the call.
    std::string text(10, '#');
    while (unit != 0 && seen.size() < 20) {
        // A count of 0 marks a text line and a positive count a data line. The -1 set before each
        // call would reveal a count that was not written.
        n = -1;
        kx::plt_trcoos(unit, x1, x2, x3, x4, x5, n, text);
        // For a data line the first value is kept as text, so 1 becomes "1.000000" and both kinds
        // of line fit one list. Blank lines give no entry here either.
        if (unit != 0) seen.emplace_back(n, n == 0 ? text : std::to_string(x1));
    }
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {0, "Resolutio"}, {2, "1.000000"}, {0, "A 12      "}, {0, "12 A      "},
        {0, ".         "}, {1, "3.000000"}};
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(seen[0].second, "Resolution");  // cut at the text's size of 10
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << i;
}

// The values of one data line, compared with what gfortran's list-directed READ gives when
// five, four, ... one values are asked for in turn.
TEST_F(Plt, DataLinesReadAsFortranListInput) {
    const double inf = INFINITY;
    struct Case {
        const char* line;
        std::int64_t n;
        std::array<double, 5> x;
    };
    // The count n is the largest request that the line satisfies. In "1 2 abc 3" requests for
    // five, four and three values fail at abc, and two succeeds. A slash ends the input and leaves
    // the rest at their defaults, so "1 2 / 7" satisfies a request for five. "1," has nothing
    // after the comma, so only one value can be read.
    const std::vector<Case> cases = {
        {"1,2,3,4,5,6", 5, {1, 2, 3, 4, 5}},
        {"1 2 abc 3", 2, {1, 2, 1, 0, 0}},
        {"1,,3", 3, {1, 0, 3, 0, 0}},
        {"1 2 / 7", 5, {1, 2, 1, 0, 0}},
        {"2*3.5 1", 3, {3.5, 3.5, 1, 0, 0}},
        {"1.5d2 2.5+3 .5 5. -.5e-1", 5, {150, 2500, 0.5, 5, -0.05}},
        {"1E5 2.E-3 1q2 1.D+2 +5", 5, {1e5, 2e-3, 100, 100, 5}},
        {"1e400 2", 2, {inf, 2, 1, 0, 0}},
        {"1e-400 2", 2, {0, 2, 1, 0, 0}},
        {"1,", 1, {1, 0, 1, 0, 0}},
        {"1 , 2 ,, 3", 4, {1, 2, 1, 3, 0}},
        {"3* 4", 4, {0, 0, 1, 4, 0}},
        {"1;2 3", 3, {1, 2, 3, 0, 0}},
        {"-4.", 1, {-4, 0, 1, 0, 0}},
        {"1\t2\t\t3", 3, {1, 2, 3, 0, 0}},
    };
    // The cases share one file, one line each and in order, so lines[i] belongs to cases[i]. A
    // line wrongly taken as text would shift the pairs, which is why the sizes are asserted first.
    // An empty place between commas counts but keeps its default: "1,,3" gives n = 3 and a second
    // value of 0. "3* 4" skips three places in the same way.
    std::string file;
    for (const auto& c : cases) file += std::string(c.line) + "\n";
    put("l.plt", file);
    std::int64_t unit = 0;
    kx::plt_open(unit, "l", "READONLY");
    const auto lines = read_all(unit);
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i].n, cases[i].n) << cases[i].line;
        EXPECT_EQ(lines[i].x, cases[i].x) << cases[i].line;
    }
}

// These lines are taken as data, yet not even one value can be read from them: a sign without
// digits, a number with two points, a repeat count of 0. The reader then treats the file as
// finished, closes the unit, and the good line "2" after it is not delivered.
TEST_F(Plt, LineWithoutAReadableValueEndsTheRead) {
    for (const char* bad : {"+, 2", "1.5.2 1", "0*1 1"}) {
        put("b.plt", std::string("1\n") + bad + "\n2\n");
        std::int64_t unit = 0;
        kx::plt_open(unit, "b", "READONLY");
        const std::int64_t opened = unit;
        EXPECT_EQ(read_all(unit).size(), 1u) << bad;
        EXPECT_FALSE(kx::unit_is_open(opened)) << bad;
    }
}

TEST_F(Plt, XgetReadsWithinTheCallersCapacity) {
    put("c.plt", "Title\n1 2 3\n4 5 6 7 8\n9 10 11\n");
    // The -1 shows which elements were left alone. The fourth column exists only on the second
    // data line, so d becomes -1, 7, -1: a value missing from a line keeps the caller's element
    // and does not get a default.
    std::vector<double> a(10, -1), b(10, -1), c(10, -1), d(10, -1), e(10, -1);
    // On entry nvalues is the least number of values each line must have. On return it is the
    // count on the last line read: 3 here from "9 10 11", although the line before has 5.
    std::int64_t nread = -1, nvalues = 3;
    kx::plt_xget("c", a, b, c, d, e, 10, nread, nvalues);
    EXPECT_EQ(nread, 3);
    EXPECT_EQ(nvalues, 3);
    EXPECT_EQ(std::vector<double>(a.begin(), a.begin() + 4), (std::vector<double>{1, 4, 9, -1}));
    EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 3), (std::vector<double>{-1, 7, -1}));

    // nmax cuts silently.
    nvalues = 1;
    kx::plt_xget("c", a, b, c, d, e, 2, nread, nvalues);
    EXPECT_EQ(nread, 2);
    EXPECT_EQ(nvalues, 5);

    // Arrays shorter than nmax bound the read, with the warning; unused columns may be empty.
    std::vector<double> a2(2, -1), b2(2, -1);
    // Only the columns that nvalues asks for have to have room. The two arrays of 2 therefore stop
    // the read at two lines although nmax is 10, and the empty c, d and e do not matter.
    nvalues = 2;
    std::string out = printed([&] { kx::plt_xget("c", a2, b2, {}, {}, {}, 10, nread, nvalues); });
    EXPECT_EQ(nread, 2);
    EXPECT_EQ(a2, (std::vector<double>{1, 4}));
    EXPECT_NE(out.find(" **WARNING in PLT_XGET: Arrays hold fewer than NMAX lines; reading stops at 2"),
              std::string::npos);
    // ... but not when the file ends there.
    put("two.plt", "1 2\n3 4\n");
    nvalues = 2;
    // The arrays are full after two lines here as well, but nothing is left in the file, so no
    // warning may appear. Full arrays alone are not enough reason to warn.
    out = printed([&] { kx::plt_xget("two", a2, b2, {}, {}, {}, 10, nread, nvalues); });
    EXPECT_EQ(nread, 2);
    EXPECT_EQ(out, "");

    // Too few values on a line.
    put("f.plt", "1 2 3\n4 5\n6 7 8\n");
    // The second line has two values where three are required. The read fails as a whole: nread
    // becomes 0 although the first line was good, and nvalues reports the 2 that were found.
    nvalues = 3;
    out = printed([&] { kx::plt_xget("f", a, b, c, d, e, 10, nread, nvalues); });
    EXPECT_EQ(nread, 0);
    EXPECT_EQ(nvalues, 2);
    EXPECT_EQ(out, "\n **ERROR in PLT_XGET: Too few values found\n\n");

    // A missing file.
    nread = 5;
    printed([&] { kx::plt_xget("missing", a, b, c, d, e, 10, nread, nvalues); });
    EXPECT_EQ(nread, 0);
}

TEST_F(Plt, XgetColumn) {
    put("c.plt", "1 2 3\n4 5 6\n");
    std::vector<double> v(4, -1);
    // The column is forced into 1 to 5 and handed back, so 9 becomes 5. The lines have three
    // values, so column 5 is then reported as absent, with nread 0 and ok false.
    std::int64_t column = 9, nread = -1;
    bool ok = false;
    std::string out = printed([&] { kx::plt_xget_column("c", v, 4, column, nread, ok); });
    EXPECT_EQ(column, 5);
    EXPECT_EQ(nread, 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "\n **ERROR in PLT_XGET_COLUMN: Column 5 not present in the PLT file\n\n");

    column = 3;
    kx::plt_xget_column("c", v, 4, column, nread, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(nread, 2);
    EXPECT_EQ(v, (std::vector<double>{3, 6, -1, -1}));

    column = 0;
    // One element of room with nmax 4 gives one line and still counts as success. Column 0 is
    // raised to 1, so the element receives the first value of the first line.
    std::vector<double> one(1, -1);
    printed([&] { kx::plt_xget_column("c", one, 4, column, nread, ok); });
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(nread, 1);
    EXPECT_EQ(one[0], 1);

    // ok is still true from the call before, so this checks that a missing file sets it to false.
    printed([&] { kx::plt_xget_column("missing", v, 4, column, nread, ok); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(nread, 0);
}

TEST_F(Plt, NumberOfLines) {
    put("n.plt", "Title\n1 2\n\n3\n4 5 6\n   \n");
    std::int64_t count = -1;
    // The title counts as a line while empty and blank lines do not: six lines in the file give 4.
    // The name n.txt leads to n.plt.
    kx::plt_num_of_lines("n.txt", count);
    EXPECT_EQ(count, 4);
    printed([&] { kx::plt_num_of_lines("missing", count); });
    EXPECT_EQ(count, 0);
}

TEST_F(Plt, ReadingLeavesTheFileAsItWas) {
    // The last line lacks a line end and must still be read and counted: two data lines for
    // plt_xget, three lines in all with the title. Comparing the whole text afterwards would also
    // reveal a line end added on closing.
    const std::string text = "Title\n1 2\n3";  // no line end at the end
    put("k.plt", text);
    fs::permissions("k.plt", fs::perms::owner_read);
    std::vector<double> a(5), b(5);
    std::int64_t nread = 0, nvalues = 1, count = 0;
    kx::plt_xget("k", a, b, {}, {}, {}, 5, nread, nvalues);
    EXPECT_EQ(nread, 2);
    kx::plt_num_of_lines("k", count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(get("k.plt"), text);
}

// ---- digit glyphs -------------------------------------------------------------------------------

class Glyphs : public ::testing::Test {
protected:
    void SetUp() override { kx::cypher_load(table_); }

    // The pixels (x, y) set to 0 in an image of ones.
    static std::set<std::pair<std::int64_t, std::int64_t>> zeros(const std::vector<double>& img,
                                                                 std::int64_t ny) {
        std::set<std::pair<std::int64_t, std::int64_t>> out;
        for (std::size_t i = 0; i < img.size(); ++i) {
            if (img[i] == 0.0) {
                const auto p = static_cast<std::int64_t>(i);
                out.insert({p / ny + 1, p % ny + 1});
            }
        }
        return out;
    }

    std::array<std::int64_t, kx::kCypherTableSize> table_{};
};

TEST_F(Glyphs, TableHoldsTheDigits) {
    // Row 4 of each digit, left to right.
    const std::array<const char*, 10> row4 = {"#.#.#", "..#..", "...#.", "..##.", "#####",
                                              ".###.", "####.", "...#.", ".###.", ".####"};
    std::int64_t total = 0;
    for (std::int64_t d = 0; d < 10; ++d) {
        std::string row;
        // Digits index the table from 0, but glyph rows and columns from 1 to 7 and 1 to 5.
        for (std::int64_t c = 1; c <= 5; ++c) row += table_[kx::cypher_index(d, 4, c)] ? '#' : '.';
        EXPECT_EQ(row, row4[static_cast<std::size_t>(d)]) << d;
        for (std::int64_t r = 1; r <= 7; ++r)
            for (std::int64_t c = 1; c <= 5; ++c) total += table_[kx::cypher_index(d, r, c)];
    }
    // The terms are the pixel counts of the digits 0 to 9 in order. Later tests rely on some of
    // them: 11 for digit 1, 15 for digit 2, 12 for digit 4 and 17 for digit 8.
    EXPECT_EQ(total, 19 + 11 + 15 + 12 + 12 + 16 + 16 + 11 + 17 + 16);
}

TEST_F(Glyphs, DigitOneInTheMiddle) {
    // The glyph is mirrored in x: its column 1 lands at x + 2 and its column 5 at x - 2. For the
    // centre (10, 10), row 3 and column 1 give the pixel (12, 9).
    std::vector<double> img(400, 1.0);
    kx::generate_cypher(20, 20, img, 10, 10, 1, table_);
    // Glyph column c lands on x + 3 - c, row r on y + r - 4.
    const std::set<std::pair<std::int64_t, std::int64_t>> expected = {
        {10, 7}, {11, 8}, {10, 8}, {12, 9}, {10, 9}, {10, 10}, {10, 11}, {10, 12},
        {11, 13}, {10, 13}, {9, 13}};
    EXPECT_EQ(zeros(img, 20), expected);

    std::vector<double> same(400, 1.0);
    // A value outside 0 to 9 draws nothing. 42 is not split into digits here; that is the work of
    // generate_cypher_number.
    for (const std::int64_t bad : {-1, 10, 42}) kx::generate_cypher(20, 20, same, 10, 10, bad, table_);
    EXPECT_EQ(zeros(same, 20).size(), 0u);
}

TEST_F(Glyphs, NumberDrawsDigitsWithoutSign) {
    std::vector<double> img(60 * 20, 1.0), four(60 * 20, 1.0);
    // The sign is dropped and the digits are placed 7 apart towards lower x, which suits glyphs
    // mirrored in x. For x = 40 the 4 is centred at 30 and the 2 at 23. Comparing whole images
    // also rules out stray pixels, and the sum 12 + 15 shows that the digits do not overlap.
    kx::generate_cypher_number(60, 20, img, 40, 10, -42, table_);
    kx::generate_cypher(60, 20, four, 30, 10, 4, table_);
    kx::generate_cypher(60, 20, four, 23, 10, 2, table_);
    EXPECT_EQ(img, four);
    EXPECT_EQ(zeros(img, 20).size(), 12u + 15u);
}

// A glyph over an edge loses the pixels outside the image and never continues in the
// neighbouring image column.
TEST_F(Glyphs, ClippedAtEveryEdge) {
    const std::int64_t nx = 12, ny = 9;
    struct Case {
        std::int64_t x, y, visible;
    };
    // Digit 8 (17 pixels): rows .###. #...# #...# .###. #...# #...# .###.
    const std::vector<Case> cases = {
        {1, 5, 17 - 3 - 4},      // glyph columns 4 and 5 fall at x = 0 and -1
        {nx, 5, 17 - 4 - 3},     // glyph columns 1 and 2 fall beyond nx
        {6, 1, 17 - 3 - 2 - 2},  // glyph rows 1 to 3 fall above y = 1
        {6, ny, 17 - 2 - 2 - 3}, // glyph rows 5 to 7 fall beyond ny
        {1, 1, 2 + 1 + 1 + 2},   // a corner: glyph rows 4..7, columns 1..3
        {nx, ny, 2 + 1 + 1 + 2}, // the opposite corner: glyph rows 1..4, columns 3..5
    };
    for (const auto& c : cases) {
        std::vector<double> img(static_cast<std::size_t>(nx * ny), 1.0);
        kx::generate_cypher(nx, ny, img, c.x, c.y, 8, table_);
        const auto z = zeros(img, ny);
        EXPECT_EQ(static_cast<std::int64_t>(z.size()), c.visible) << c.x << "," << c.y;
        // The count alone would miss a pixel that moved. With ny = 9, a glyph row falling at y =
        // 10 would be stored as y = 1 of the next column, 8 away from the centre at y = 9, and so
        // break the limit of 3.
        for (const auto& [px, py] : z) {
            EXPECT_LE(std::abs(px - c.x), 2) << c.x << "," << c.y;
            EXPECT_LE(std::abs(py - c.y), 3) << c.x << "," << c.y;
        }
    }
    // An image array smaller than nx * ny is never written past its end.
    std::vector<double> small(20, 1.0);
    // The centre (3, 5) itself would be element 2 * 9 + 4 = 22, past the 20 that exist, so the
    // bound has to come from the array's size and not from nx and ny.
    kx::generate_cypher(nx, ny, small, 3, 5, 8, table_);
    // Columns 1 and 2 take 4 and 3 pixels; column 3 ends with pixel 20 = (3, 2).
    EXPECT_EQ(zeros(small, ny).size(), 4u + 3u + 1u);
}

}  // namespace
