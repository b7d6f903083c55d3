// Text histograms, curve print-outs and value lists: byte-exact print-outs for representative
// inputs (the layouts follow the Fortran edit descriptors; bin values checked against numpy).
#include "fft/velorin_print.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/pltlib.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using Vec = std::vector<double>;
using IVec = std::vector<std::int64_t>;

using kx::testing_common::printed;

std::string stars(std::size_t n) { return std::string(n, '*'); }

// ---- printfunc ------------------------------------------------------------------------------------

std::string curve(const Vec& v, std::int64_t& width, std::int64_t option, double lo, double hi,
                  const std::string& title = "FSC") {
    // The count always equals the vector's size here, so a count that does not fit has to be
    // tested by calling printfunc directly. width is passed by reference because printfunc writes
    // the corrected width back to the caller.
    return printed([&] { printfunc(6, title, v, static_cast<std::int64_t>(v.size()), width, option, lo, hi); });
}

// With option 1 and both bounds 0, the axis top comes from the largest value, here 1.0, while the
// bottom stays at 0 although the curve goes down to -0.2. A full bar is width - 20, so 77 gives 57
// stars, and 0.5 gives 28.5, rounded up to 29. The negative value gets a row but no bar.
TEST(PrintFunc, VolcmpCallRunsTheAxisFromZeroToTheLargestValue) {
    std::int64_t width = 77;
    const std::string out = curve({1.0, 0.5, 0.0, -0.2}, width, 1, 0.0, 0.0, "FSC curve   ");
    EXPECT_EQ(out,
              "\n\n FSC curve\n\n"
              "    1         1.000 |" + stars(57) + "\n"
              "    2         0.500 |" + stars(29) + "\n"
              "    3         0.000 |\n"
              "    4        -0.200 |\n"
              "\n");
    EXPECT_EQ(width, 77);
    // The axis stays in printfunc_module after the call; a later call with another option draws
    // against it.
    EXPECT_EQ(printfunc_module.axmin, 0.0);
    EXPECT_EQ(printfunc_module.axmax, 1.0);
}

// Values need not be equal to end here: it is the axis that must have no length. In the last case
// the bounds 3.0 and 3.0 make printfunc take the largest value as the top, which is 3.0 again, so
// 1.0 and 3.0 give the same warning as a flat curve.
TEST(PrintFunc, AnEmptyAxisRangeDrawsNothing) {
    struct Case {
        Vec values;
        std::int64_t option;
        double lo, hi;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0.0, 0.0, 0.0}, 1, 0.0, 0.0, "0.0"},     // volcmp's curve that is 0 everywhere
        {{2.5, 2.5}, 0, 0.0, 0.0, "2.5"},          // a flat curve
        {{2.5}, 0, 0.0, 0.0, "2.5"},               // one point
        {{1.0, 3.0}, 1, 3.0, 3.0, "3.0"},          // equal bounds: the largest value is the maximum
    };
    for (const auto& c : cases) {
        std::int64_t width = 0;
        EXPECT_EQ(curve(c.values, width, c.option, c.lo, c.hi), "\n **WARNING: All values are equal (" + c.text + ")\n\n")
            << c.text;
        // This path leaves width as passed: the 0 is not replaced by the default of 80.
        EXPECT_EQ(width, 0);
    }
}

// Zero and negative widths become 80 and widths above 132 become 132; anything between is kept.
// The bar then gets width - 20 columns, so 21 leaves one star and 20 or less leaves none, without
// the width being raised.
TEST(PrintFunc, WidthIsCorrectedAndSetsTheBar) {
    struct Case {
        std::int64_t width, back;
        std::string bar;  // of the largest value
    };
    const std::vector<Case> cases = {
        {0, 80, stars(60)},     {-5, 80, stars(60)}, {200, 132, stars(112)}, {132, 132, stars(112)},
        {21, 21, stars(1)},     {20, 20, ""},        {1, 1, ""},
    };
    for (const auto& c : cases) {
        // A copy is needed because the call overwrites width, and the failure messages must still
        // show the width passed in.
        std::int64_t width = c.width;
        const std::string out = curve({0.0, 0.5}, width, 0, 0.0, 0.0);
        EXPECT_EQ(width, c.back) << c.width;
        // The newline in the searched text fixes the bar's length: without it a longer bar would
        // match too.
        EXPECT_NE(out.find("    2         0.500 |" + c.bar + "\n"), std::string::npos) << c.width << out;
        EXPECT_NE(out.find("    1         0.000 |\n"), std::string::npos) << c.width;
    }
}

// The notation is chosen from the axis bounds, not from the value alone: 12.5 on an axis up to
// 2000 is printed as 1.250E+01, while -12.5 on an axis up to 999 stays -12.500. The value matters
// when it overflows the field, as 123456789.000 needs 13 characters and so turns to exponent form.
TEST(PrintFunc, ValueColumnFollowsTheAxisRange) {
    struct Case {
        double lo, hi, v;
        std::string field;
    };
    const std::vector<Case> cases = {
        {-0.5, 0.5, 0.25, "       0.250"},  {0.0, 999.0, -12.5, "     -12.500"},
        {0.0, 2000.0, 12.5, "   1.250E+01"}, {-1000.0, 1.0, 0.5, "   5.000E-01"},
        {0.0, 0.05, 0.02, "   2.000E-02"},  {1.0, 1.05, 1.02, "   1.020E+00"},
        {-1.0, 0.005, 0.0, "   0.000E+00"}, {0.0, 1.0, 123456789.0, "   1.235E+08"},  // too wide for F12.3
    };
    for (const auto& c : cases) {
        std::int64_t width = 80;
        const std::string out = curve({c.v}, width, 1, c.lo, c.hi);
        EXPECT_NE(out.find("    1  " + c.field + " |"), std::string::npos) << c.lo << " " << c.hi << out;
    }
}

// Values above the axis get a full bar and the mark ++, even when they are just past the top, as
// 1.04 is. Values below it get neither bar nor mark, so a low value looks like one at the axis
// minimum. Infinity is treated as above the axis, and NaN draws nothing.
TEST(PrintFunc, ValuesOutsideTheAxis) {
    std::int64_t width = 40;  // bars of 20
    const double inf = std::numeric_limits<double>::infinity();
    const std::string out =
        curve({0.0, 1.0, 1.04, 2.0, -3.0, inf, std::numeric_limits<double>::quiet_NaN()}, width, 1, 0.0, 1.0);
    EXPECT_EQ(out,
              "\n\n FSC\n\n"
              "    1         0.000 |\n"
              "    2         1.000 |" + stars(20) + "\n"
              "    3         1.040 |" + stars(20) + " ++\n"
              "    4         2.000 |" + stars(20) + " ++\n"
              "    5        -3.000 |\n"
              "    6      Infinity |" + stars(20) + " ++\n"
              "    7           NaN |\n"
              "\n");
}

TEST(PrintFunc, OtherOptionsReuseTheLastRange) {
    std::int64_t width = 30;
    // The print-out is dropped; the call is made to leave the axis 0 to 4 in printfunc_module for
    // the next one.
    curve({0.0, 4.0}, width, 0, 0.0, 0.0);
    // Option 7 ignores the bounds 100 and 200 and keeps 0 to 4. Width 30 gives bars of 10, so 1.0
    // is 2.5 stars, rounded up to 3, and 8.0 is cut at 10 with the ++ mark.
    const std::string out = curve({1.0, 8.0}, width, 7, 100.0, 200.0);
    EXPECT_EQ(out, "\n\n FSC\n\n    1         1.000 |" + stars(3) + "\n    2         8.000 |" + stars(10) + " ++\n\n");
    EXPECT_EQ(printfunc_module.axmax, 4.0);
}

// A count of zero is no error: the title and the closing lines are printed with no rows between
// them. A count larger than the array is refused before the title is printed, so the error line is
// the whole output.
TEST(PrintFunc, EmptyCurvesAndMisfitCounts) {
    std::int64_t width = 80;
    EXPECT_EQ(curve({}, width, 0, 0.0, 0.0), "\n\n FSC\n\n\n");
    const Vec two = {1.0, 2.0};
    EXPECT_EQ(printed([&] { printfunc(6, "T", two, 3, width, 0, 0.0, 0.0); }),
              "\n **ERROR: 3 values do not fit an array of 2 values (PRINTFUNC)\n");
}

TEST(PrintFunc, WritesOnTheUnitGiven) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const fs::path file = fs::temp_directory_path() / ("kx_printfunc_" + std::to_string(::getpid()) + ".txt");
    std::int64_t unit = 40, ierr = 0;
    open_text(unit, file.string(), "UNKNOWN", false, false, ierr);
    ASSERT_EQ(ierr, 0);
    std::int64_t width = 24;
    const Vec v = {0.0, 1.0};
    // Unit 6 is what the capture sees, so an empty string shows that nothing leaked there while
    // printing on unit 40.
    EXPECT_EQ(printed([&] { printfunc(unit, "On file", v, 2, width, 0, 0.0, 0.0); }), "");
    // The unit must be closed before the file is read, or text still buffered could be missing.
    close_unit(unit);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\n\n On file\n\n    1         0.000 |\n    2         1.000 |****\n\n");
    fs::remove(file);
}

// ---- printxfunc ------------------------------------------------------------------------------------

TEST(PrintXFunc, RowsWithAFixedScaleOf59Stars) {
    // The argument is 80 characters long, which matters twice: the title is printed with its
    // trailing blanks, and the same string receives the last row afterwards.
    std::string line = "Title line" + std::string(70, ' ');
    const Vec v = {1.0, 2.0, 3.0};
    // With option 0 the scale runs from the smallest to the largest value, so 1.0 gets no stars,
    // 3.0 gets 59, and 2.0, halfway, gets 29.5 rounded up to 30.
    const std::string out = printed([&] { printxfunc(6, line, v, 3, 0); });
    EXPECT_EQ(out, "\n\n Title line" + std::string(70, ' ') + "\n"
                   "    1   0.1000E+01 :\n"
                   "    2   0.2000E+01 : " + stars(30) + "\n"
                   "    3   0.3000E+01 : " + stars(59) + "\n"
                   "  \n");
    // the argument holds the last row, blank-padded
    EXPECT_EQ(line, "   3   0.3000E+01 : " + stars(59) + " ");
}

TEST(PrintXFunc, OptionOneStartsTheScaleAtZero) {
    std::string line = "T";
    const Vec v = {1.0, 2.0, -0.5};
    // The count of 2 leaves -0.5 out of the curve. Starting from zero, 1.0 is half of 2.0 and gets
    // 30 stars; with option 0 it would be the bottom of the scale and get none.
    const std::string out = printed([&] { printxfunc(6, line, v, 2, 1); });
    EXPECT_EQ(out, "\n\n T\n    1   0.1000E+01 : " + stars(30) + "\n    2   0.2000E+01 : " + stars(59) + "\n  \n");
    // a row longer than the argument is printed in full and kept as far as it goes
    EXPECT_EQ(line, " ");
    EXPECT_NE(printed([&] { printxfunc(6, line, v, 3, 1); }).find("    3  -0.5000E+00 :\n"), std::string::npos);
}

TEST(PrintXFunc, RefusedCurves) {
    std::string line = "Curve ";
    const Vec many(2000, 1.0);
    std::vector<double> ramp(2000);
    // The ramp's values all differ, so the refusal of 2000 points cannot come from the check for
    // equal values.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    EXPECT_EQ(printed([&] { printxfunc(6, line, ramp, 2000, 0); }),
              "\n\n Curve \n\n\n **ERROR: More than 1999 points in curve\n");
    // The count may be smaller than the array: five of the 2000 values are looked at.
    EXPECT_EQ(printed([&] { printxfunc(6, line, many, 5, 0); }),
              "\n\n Curve \n\n\n **ERROR: All values equal (in PRINTFUNCX)   1.0000000000000000     \n");
    EXPECT_EQ(printed([&] { printxfunc(6, line, many, 0, 0); }), "\n\n Curve \n  \n");
    // None of the three calls above wrote a row, so the argument still holds the title. Callers
    // cannot rely on this once a curve is drawn.
    EXPECT_EQ(line, "Curve ");
    // 1999 points are drawn
    const std::string out = printed([&] { printxfunc(6, line, ramp, 1999, 0); });
    // The last of the 1999 points is 1998, the largest, so it gets the full 59 stars.
    EXPECT_NE(out.find("\n 1999   0.1998E+04 : " + stars(59) + "\n  \n"), std::string::npos);
}

// ---- realprt, real2prt --------------------------------------------------------------------------------

TEST(ValueLists, ColumnsAndClosingLines) {
    // The values run from -3.0 to 9.0 in steps of 1.5. Nine of them are enough to fill a row and
    // start a second one in both lists, as realprt puts seven on a row and real2prt eight.
    Vec v(9);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.5 * static_cast<double>(i) - 3.0;
    const std::string seven = " -0.300E+01 -0.150E+01  0.000E+00  0.150E+01  0.300E+01  0.450E+01  0.600E+01\n";
    struct Case {
        std::int64_t n;
        std::string title, realprt, real2prt;
    };
    // When the count is a multiple of the row length, zero included, a closing line follows: empty
    // for realprt, a single blank for real2prt. That is why 7 ends with an extra line in the first
    // and 8 in the second. A blank title is left out by realprt but printed as a blank line by
    // real2prt.
    const std::vector<Case> cases = {
        {0, "", "\n", "\n \n\n \n"},
        {1, "Values  ", "\n Values\n\n -0.300E+01\n", "\n Values\n\n -0.30E+01\n"},
        {7, "", seven + "\n", "\n \n\n -0.30E+01 -0.15E+01  0.00E+00  0.15E+01  0.30E+01  0.45E+01  0.60E+01\n"},
        {8, "  ", seven + "  0.750E+01\n",
         "\n \n\n -0.30E+01 -0.15E+01  0.00E+00  0.15E+01  0.30E+01  0.45E+01  0.60E+01  0.75E+01\n \n"},
        {9, "T", "\n T\n\n" + seven + "  0.750E+01  0.900E+01\n",
         "\n T\n\n -0.30E+01 -0.15E+01  0.00E+00  0.15E+01  0.30E+01  0.45E+01  0.60E+01  0.75E+01\n"
         "  0.90E+01\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printed([&] { realprt(c.title, v, c.n); }), c.realprt) << c.n;
        EXPECT_EQ(printed([&] { real2prt(6, c.title, v, c.n); }), c.real2prt) << c.n;
    }
    EXPECT_EQ(printed([&] { realprt("T", v, 10); }), "\n **ERROR: 10 values do not fit an array of 9 values (REALPRT)\n");
}

// ---- histo2gram ---------------------------------------------------------------------------------------

const std::string kMeaning = " Meaning of columns: # remaining, # accumulated, # in this bin, bin value\n";

// As with curve, the count is taken from the vector and the corrected width comes back through the
// reference.
std::string histogram(const Vec& v, std::int64_t nbins, std::int64_t& width, const std::string& title = "H") {
    return printed([&] { histo2gram(6, title, v, static_cast<std::int64_t>(v.size()), nbins, width); });
}

// The range 1 to 4 is cut into bins of 0.75, and the value 4, on the upper edge, is counted in the
// last one. The bin value is the centre: 1.375 is printed as 1.38. Remaining and accumulated add
// up to 4 in each row. The default width is 79, and 79 - 3 count columns of one digit - 22 leaves
// bars of 54.
TEST(Histo2gram, FourValuesInFourBins) {
    std::int64_t width = 0;
    EXPECT_EQ(histogram({1, 2, 3, 4}, 4, width, "Four values  "),
              "\n Four values\n\n"
              " 3 1 1   1.38E+00 |" + stars(54) + "\n"
              " 2 2 1   2.12E+00 |" + stars(54) + "\n"
              " 1 3 1   2.88E+00 |" + stars(54) + "\n"
              " 0 4 1   3.62E+00 |" + stars(54) + "\n"
              "\n" + kMeaning);
    EXPECT_EQ(width, 79);
}

// 0 ... 9 four times and 1000: mean 28.78, sigma 153.59, so the range is clipped at 643.14.
Vec with_outlier() {
    // The upper limit is the mean plus four sigma, 28.78 + 4 * 153.59. The lower limit stays at
    // the smallest value, 0, because the mean minus four sigma lies below it.
    Vec v;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 10; ++i) v.push_back(i);
    v.push_back(1000.0);
    return v;
}

TEST(Histo2gram, AFarOutlierClipsTheRange) {
    std::int64_t width = 60;  // bars of 32 for the 40 values of bin 2
    // The first and last bins are set aside for values outside the range, so three bins of 214.38
    // cover 0 to 643.14. The edge bins are labelled half a range outside it, at -321.57 and
    // 964.71, and not at the value they hold. The single outlier is 1/40 of 32 stars, 0.8, rounded
    // up to one.
    EXPECT_EQ(histogram(with_outlier(), 5, width),
              "\n H\n\n"
              " 41  0  0  -3.22E+02 |\n"
              "  1 40 40   1.07E+02 |" + stars(32) + "\n"
              "  1 40  0   3.22E+02 |\n"
              "  1 40  0   5.36E+02 |\n"
              "  0 41  1   9.65E+02 |*\n"
              " \n"
              " Low values binned at  lower edge : 0\n"
              " High values binned at higher edge: 1\n"
              "\n" + kMeaning);
    // With fewer than three bins there is no room for the edge bins: the whole range is binned.
    EXPECT_EQ(histogram(with_outlier(), 2, width),
              "\n H\n\n  1 40 40   2.50E+02 |" + stars(32) + "\n  0 41  1   7.50E+02 |*\n\n" + kMeaning);
    EXPECT_EQ(histogram(with_outlier(), 1, width), "\n H\n\n  0 41 41   5.00E+02 |" + stars(32) + "\n\n" + kMeaning);
}

// Three bins of width 1 start at -4.0, and both values of -1.0 lie on the upper edge and go to the
// last bin. A width too small for a bar is returned unchanged, while 500 is cut to 132. The bin
// with one of the two values gets half of 107, rounded up to 54.
TEST(Histo2gram, NegativeValuesAndWidthLimits) {
    std::int64_t width = 1;  // no room for a bar
    EXPECT_EQ(histogram({-4.0, -1.0, -1.0}, 3, width),
              "\n H\n\n 2 1 1  -3.50E+00 |\n 2 1 0  -2.50E+00 |\n 0 3 2  -1.50E+00 |\n\n" + kMeaning);
    EXPECT_EQ(width, 1);
    width = 500;
    const std::string out = histogram({-4.0, -1.0, -1.0}, 3, width);
    EXPECT_EQ(width, 132);
    EXPECT_NE(out.find(" 0 3 2  -1.50E+00 |" + stars(107) + "\n"), std::string::npos);  // 132 - 3 - 22
    EXPECT_NE(out.find(" 2 1 1  -3.50E+00 |" + stars(54) + "\n"), std::string::npos);
}

TEST(Histo2gram, NoHistogram) {
    const std::string equal = "\n\n **WARNING: All density values are equal\n";
    struct Case {
        Vec values;
        std::int64_t nbins;
        std::string out;
    };
    // Each refusal is a message and a normal return, even for 2^50 bins, whose array cannot be
    // allocated. The integer histograms end the program in that case.
    const std::vector<Case> cases = {
        {{}, 4, "\n **ERROR: No values for a histogram (HISTO2GRAM_ALL)\n"},
        {{7.0}, 4, equal + "            Value = 7.0\n            No histogram created\n"},
        // the rounded mean of these is not 0.1: the extremes tell that they are equal
        {{0.1, 0.1, 0.1}, 4, equal + "            Value = 0.1\n            No histogram created\n"},
        {{1.0, 2.0}, 0, "\n **ERROR: Fewer than 1 bin for a histogram (HISTO2GRAM_ALL)\n"},
        {{1.0, 2.0}, -3, "\n **ERROR: Fewer than 1 bin for a histogram (HISTO2GRAM_ALL)\n"},
        {{1.0, 2.0}, std::int64_t{1} << 50, "\n **ERROR: Cannot allocate N_BINS array (HISTO2GRAM_ALL)\n"},
    };
    for (const auto& c : cases) {
        std::int64_t width = 0;
        EXPECT_EQ(histogram(c.values, c.nbins, width), c.out) << c.values.size() << " " << c.nbins;
        EXPECT_EQ(width, 0);
    }
    const Vec two = {1.0, 2.0};
    std::int64_t width = 0;
    EXPECT_EQ(printed([&] { histo2gram(6, "H", two, 3, 2, width); }),
              "\n **ERROR: 3 values do not fit an array of 2 values (HISTO2GRAM_ALL)\n");
}

// Each test runs in a fresh working directory.
class Histo2gramf : public ::testing::Test {
protected:
    // histo2gramf creates its plot file under a relative name, so the working directory decides
    // where it lands. Process id and test name keep the directories apart, and removing the
    // directory first clears what an earlier run may have left.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("kx_histo_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        ::setenv("KORVEX_ROOT", dir_.c_str(), 1);  // PLT names go through the logical names
    }
    // The order counts: the units are flushed while their files still exist, and the old working
    // directory is restored before this one is deleted, so that the process is not left in a
    // directory that is gone.
    void TearDown() override {
        flush_all_units();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_, dir_;
};

TEST_F(Histo2gramf, BlankTextsTakeTheirDefaultsAndTheCurveReadsBack) {
    // The lengths are part of the test: defaults are written into the caller's strings without
    // changing their size, padded with blanks or cut. xt has five characters, too few for "Value
    // -->".
    std::string title(20, ' '), name(40, ' '), xt(5, ' '), yt(30, ' ');
    std::int64_t width = 0;
    const Vec v = {1, 2, 3, 4, 4};
    const std::string out = printed([&] { histo2gramf(6, title, v, 5, 4, width, name, xt, yt); });
    EXPECT_EQ(out.substr(0, 4), "\n \n\n");  // the print-out shows the title as given
    EXPECT_TRUE(out.ends_with("\n" + kMeaning + "\n\n Output plot file created: histogram\n")) << out;
    EXPECT_EQ(title, "Histogram" + std::string(11, ' '));
    EXPECT_EQ(name, "histogram" + std::string(31, ' '));
    EXPECT_EQ(xt, "Value");  // cut at the caller's length
    EXPECT_EQ(yt, "^|| Number in bin" + std::string(13, ' '));

    std::ifstream in("histogram.plt");
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1, "Histogram");
    // The file gets the whole default label, although the caller's xt could hold just "Value".
    EXPECT_EQ(l2, "Value -->");
    EXPECT_EQ(l3, "^|| Number in bin");

    std::int64_t unit = 83, got = 0;
    plt_open(unit, "histogram", "READONLY");
    ASSERT_NE(unit, 0);
    // Five values fall in bins of 0.75, with both fours in the last. The centres are exact in
    // binary and need three decimals at most, so they can be compared for equality after being
    // read back.
    const Vec counts = {1, 1, 1, 2}, centres = {1.375, 2.125, 2.875, 3.625};
    for (std::size_t k = 0; k < 4; ++k) {
        double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0;
        plt_xrcoos(unit, x1, x2, x3, x4, x5, got);
        // The unit is set to 0 when no further point can be read, so a short file must stop the
        // test here.
        ASSERT_NE(unit, 0) << k;
        EXPECT_EQ(x1, counts[k]);
        EXPECT_EQ(x2, centres[k]);
        EXPECT_EQ(x3, 1.0);
    }
    double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0;
    // The fifth read is expected to find the end of the file and clear the unit.
    plt_xrcoos(unit, x1, x2, x3, x4, x5, got);
    EXPECT_EQ(unit, 0);  // four points, nothing more
}

// The trailing blanks of the name are dropped for the file, which becomes dens.plt, but the
// caller's string keeps them. With equal values the message replaces the whole print-out, title
// included.
TEST_F(Histo2gramf, GivenTextsAreKeptAndEqualValuesWriteNoFile) {
    std::string title = "Densities", name = "dens  ", xt = "Density", yt = "Count";
    std::int64_t width = 80;
    const Vec v = {1, 2, 3, 4};
    printed([&] { histo2gramf(6, title, v, 4, 4, width, name, xt, yt); });
    std::ifstream in("dens.plt");
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1 + "|" + l2 + "|" + l3, "Densities|Density|Count");
    EXPECT_EQ(name, "dens  ");

    std::string blank(10, ' ');
    const Vec equal = {2.0, 2.0};
    EXPECT_EQ(printed([&] { histo2gramf(6, blank, equal, 2, 4, width, blank, blank, blank); }),
              "\n\n **ERROR: All density values are equal\n          Value = 2.0\n"
              "          No histogram and no PLT file created\n");
    // This is the file the blank name would have led to by default.
    EXPECT_FALSE(fs::exists("histogram.plt"));
}

// The fresh directory has no such folder, so opening the file fails. The closing announcement must
// then be absent, although the histogram itself does not depend on the file.
TEST_F(Histo2gramf, APltFileThatCannotBeWrittenIsNotAnnounced) {
    std::string title = "T", name = "no_such_folder/h", xt = "x", yt = "y";
    std::int64_t width = 80;
    const Vec v = {1, 2, 3, 4};
    const std::string out = printed([&] { histo2gramf(6, title, v, 4, 4, width, name, xt, yt); });
    EXPECT_NE(out.find("Cannot open PLT file"), std::string::npos) << out;
    EXPECT_EQ(out.find("Output plot file created"), std::string::npos) << out;
}

// ---- integer histograms ---------------------------------------------------------------------------------

const std::string kMeaningShort = " Meaning of columns: # in this bin, bin value\n";

// A range of n gives rows 0 to n + 1, so 3 ends at 4. The rows <0 and >4 appear because -1 and 9
// fall outside; they show counts but no bar. The bar fills what the row's text leaves of the
// width: 80 - 8 = 72.
TEST(IntegerHistograms, Histo3gramWithLimitRows) {
    const IVec v = {-1, 0, 4, 9};
    std::int64_t width = 0;
    EXPECT_EQ(printed([&] { histo3gram(6, "Counts ", v, 4, 3, width); }),
              "\n Counts\n\n"
              " 1  <0 |\n"
              " 1   0 |" + stars(72) + "\n"
              " 0   1 |\n"
              " 0   2 |\n"
              " 0   3 |\n"
              " 1   4 |" + stars(72) + "\n"
              " 1  >4 |\n"
              "\n" + kMeaningShort);
    EXPECT_EQ(width, 80);
}

TEST(IntegerHistograms, Histo3gramWithoutLimitRowsAndEmptyLists) {
    // All values lie within 0 to 10, so the limit rows are left out. The text takes 9 of 30
    // columns; the largest count, 7, gets the remaining 21, which makes three stars per value.
    const IVec v = {0, 1, 1, 10, 10, 10, 10, 10, 10, 10};
    std::int64_t width = 30;
    EXPECT_EQ(printed([&] { histo3gram(6, "T", v, 10, 9, width); }),
              "\n T\n\n"
              "  1   0 |" + stars(3) + "\n"
              "  2   1 |" + stars(6) + "\n"
              "  0   2 |\n  0   3 |\n  0   4 |\n  0   5 |\n  0   6 |\n  0   7 |\n  0   8 |\n  0   9 |\n"
              "  7  10 |" + stars(21) + "\n"
              "\n" + kMeaningShort);
    // no values: every row 0 and no bar (nothing to scale by)
    width = 200;
    EXPECT_EQ(printed([&] { histo3gram(6, "E", v, 0, 0, width); }), "\n E\n\n 0  0 |\n 0  1 |\n\n" + kMeaningShort);
    EXPECT_EQ(width, 132);
    // A range of -1 is still valid, since n + 1 is then 0 and one row remains; -2 is the first to
    // be refused.
    EXPECT_EQ(printed([&] { histo3gram(6, "E", v, 0, -1, width); }), "\n E\n\n 0  0 |\n\n" + kMeaningShort);
    EXPECT_EQ(printed([&] { histo3gram(6, "E", v, 3, -2, width); }), "\n **ERROR: Negative bin range (HISTO3GRAM)\n");
    EXPECT_EQ(printed([&] { histo3gram(6, "E", v, 11, 3, width); }),
              "\n **ERROR: 11 values do not fit an array of 10 values (HISTO3GRAM)\n");
}

// Here a range of n means rows -n to n, without the extra row of histo3gram, so 0 is the smallest
// valid range and -1 is refused. Just the value 2 falls inside and gets the full bar of 80 - 9 =
// 71.
TEST(IntegerHistograms, Histo4gramSymmetricRange) {
    const IVec v = {-3, 2, 5};
    std::int64_t width = 0;
    EXPECT_EQ(printed([&] { histo4gram(6, "Shifts", v, 3, 2, width); }),
              "\n Shifts\n\n"
              " 1 <-2 |\n"
              " 0   -2 |\n"
              " 0   -1 |\n"
              " 0    0 |\n"
              " 0    1 |\n"
              " 1    2 |" + stars(71) + "\n"
              " 1  >2 |\n"
              "\n" + kMeaningShort);
    // Every value outside the range: the limit rows only hold counts, and nothing is drawn.
    const IVec out = {-7, 9, 9};
    width = 40;
    EXPECT_EQ(printed([&] { histo4gram(6, "Out", out, 3, 0, width); }),
              "\n Out\n\n 1 < 0 |\n 0    0 |\n 2  >0 |\n\n" + kMeaningShort);
    EXPECT_EQ(printed([&] { histo4gram(6, "E", out, 3, -1, width); }), "\n **ERROR: Negative bin range (HISTO4GRAM)\n");
}

// The rows run to n + 1 = 2 as in histo3gram. The limit rows take part in the running sums: the -1
// is already accumulated before row 0, and remaining plus accumulated is 5 throughout. Bars are
// scaled by the largest inner count, so 2 gives 66 stars and 1 gives 33.
TEST(IntegerHistograms, Histo5gramCumulativeColumns) {
    const IVec v = {-1, 0, 0, 2, 5};
    std::int64_t width = 0;
    EXPECT_EQ(printed([&] { histo5gram(6, "Cumulative", v, 5, 1, width); }),
              "\n Cumulative\n\n"
              " 4  1  1  <0 |\n"
              " 2  3  2   0 |" + stars(66) + "\n"
              " 2  3  0   1 |\n"
              " 1  4  1   2 |" + stars(33) + "\n"
              " 0  5  1  >2 |\n"
              "\n" + kMeaning);
}

TEST(IntegerHistogramsDeathTest, BinsBeyondMemoryEndTheProgram) {
    const IVec v = {1};
    std::int64_t width = 80;
    // With this range the row count exceeds what a signed 64-bit integer holds: n + 2 for
    // histo3gram and 2n + 1 for histo4gram. A count that wrapped round must not pass as a small
    // one.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1;
    EXPECT_EXIT(histo3gram(6, "T", v, 1, huge, width), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(histo4gram(6, "T", v, 1, huge, width), testing::ExitedWithCode(1), "");
    // 2^50 can be counted without overflow, so this case depends on the allocation failing. The
    // empty pattern accepts any error text; the exit code is what is tested.
    EXPECT_EXIT(histo5gram(6, "T", v, 1, std::int64_t{1} << 50, width), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace kx
