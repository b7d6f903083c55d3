// The streak mask against the window means computed directly from the image.
#include "excore/excorelib_streak.h"

#include <gtest/gtest.h>

#include "base/fortran_format.h"
#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::EcFile;

// Runs kx::ec_streak on small generated images and checks the written pixels, the label, the
// header history and the print-out. The expected pixels come from expected(), which averages the
// window directly over an image rebuilt from value(), the formula that also filled the input.
// streak() packs one call and catches its output in a Run, and history() reads the text back from
// a written location. Files have plain relative names, so the loops that write an output pair
// remove the previous one first.
class Streak : public PairDir {
protected:
    // 37 and 101 have no common factor, so 101 successive pixels all differ and a shifted window
    // cannot give the right means by chance. The term loc * 1000 keeps locations apart: location
    // 2, index 3 gives 2000 + 111 % 101 = 2010.
    static double value(std::int64_t loc, std::int64_t i) { return double(loc * 1000 + (i * 37) % 101); }

    struct Run {
        // Starts at -1, which is neither of the codes 0 and 1 the tests expect, so a call that
        // leaves it unset fails.
        std::int64_t ierr = -1;
        // The 49 blanks are the exact label width: 16 characters up to the first colon, two fields
        // of 5, 13 for the second caption and two more fields of 5.
        std::string label = std::string(49, ' '), printed;
        EcFile in, out;
    };
    static Run streak(const std::string& fin, std::int64_t first, std::int64_t last, const std::string& fout,
                      std::int64_t first_out, const std::string& mode, std::vector<double> window, bool zero,
                      bool centre, std::int64_t lbuf = -1) {
        Run r;
        r.in.file = fin, r.in.first = first, r.in.last = last;
        r.out.file = fout, r.out.first = first_out;
        r.printed = captured([&] {
            kx::ec_streak(6, lbuf, r.in, r.out, r.label, mode, window, zero, centre, {}, r.ierr);
        });
        return r;
    }
    static std::string history(const std::string& base, std::int64_t loc) {
        kx::Idat h;
        // The read-only flag has to be in the header array before openim, which receives it
        // through h. openim then sets num, the handle that read_head and closeim need.
        h.idat(kReadonly) = 1;
        std::string type(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, l = 0;
        kx::openim(num, base, h, l, "OLD", type);
        kx::read_head(num, loc, h, type, name, hist);
        kx::closeim(num, h);
        return hist;
    }
};

// The expected image: the window [l1..l2] x [p1..p2] replaced by its line (or column) means,
// mirror-averaged with `centre`.
std::vector<double> expected(const std::vector<double>& img, std::int64_t ix, std::int64_t iy, bool horizontal,
                             std::int64_t l1, std::int64_t p1, std::int64_t l2, std::int64_t p2, bool zero, bool centre) {
    // The profile has one entry for each line in horizontal mode and one for each pixel column in
    // vertical mode. Entries outside the window stay 0.
    const std::int64_t n = horizontal ? ix : iy;
    std::vector<double> prof(std::size_t(n), 0.0);
    // Lines and pixels count from 1 and are stored line after line, so line x, pixel p is element
    // (x - 1) * iy + p - 1.
    for (std::int64_t x = l1; x <= l2; ++x)
        for (std::int64_t p = p1; p <= p2; ++p)
            prof[std::size_t((horizontal ? x : p) - 1)] += img[std::size_t((x - 1) * iy + p - 1)];
    // The divisor is the window's extent across the averaged direction: pixels 2 to 5 in
    // horizontal mode give 4.
    for (double& v : prof) v /= double(horizontal ? p2 - p1 + 1 : l2 - l1 + 1);
    // Entry i is averaged with entry n - 1 - i of the whole axis, so the window must already be
    // symmetric; otherwise a mean would be mixed with a 0 from outside it. The copy m keeps the
    // second half from using values already averaged.
    if (centre) {
        std::vector<double> m = prof;
        for (std::int64_t i = 0; i < n; ++i) m[std::size_t(i)] = (prof[std::size_t(i)] + prof[std::size_t(n - 1 - i)]) / 2;
        prof = m;
    }
    std::vector<double> out = img;
    for (std::int64_t x = 1; x <= ix; ++x)
        for (std::int64_t p = 1; p <= iy; ++p) {
            double& o = out[std::size_t((x - 1) * iy + p - 1)];
            if (x >= l1 && x <= l2 && p >= p1 && p <= p2)
                o = prof[std::size_t((horizontal ? x : p) - 1)];
            else if (zero)
                o = 0;
        }
    return out;
}

TEST_F(Streak, WindowsAgainstTheirMeans) {
    constexpr std::int64_t ix = 9, iy = 7;
    make_pair("img", "REAL", ix, iy, 2, value);
    struct Case {
        std::string mode;
        std::vector<double> window;
        bool zero, centre;
        std::int64_t l1, p1, l2, p2;  // the window after limiting and centring
        std::int64_t lbuf;
    };
    // A window is first line, first pixel, last line, last pixel. A 0 as last value reaches the
    // edge, 3.4 and 7.5 become 3 and 8, and 99 is cut to the 9 lines. In the symmetric vertical
    // case the last pixel 4 becomes 7 + 1 - 2 = 6.
    for (const Case& c : std::vector<Case>{
             {"HORIZONTAL", {0, 0, 0, 0}, false, false, 1, 1, 9, 7, -1},   // every line its mean
             {"VERTICAL", {0, 0, 0, 0}, false, false, 1, 1, 9, 7, 0},      // every column
             {"HORIZONTAL", {3.4, 1, 7.5, 0}, false, false, 3, 1, 8, 7, -1},
             {"HORIZONTAL", {3, 2, 7, 5}, true, false, 3, 2, 7, 5, 0},      // centred: 3 + 7 = 10
             {"VERTICAL", {2, 2, 6, 4}, true, true, 2, 2, 6, 6, -1},        // made symmetric: 2 .. 6
             {"VERTICAL", {1, 3, 99, 5}, false, true, 1, 3, 9, 5, -1},
         }) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.window[0]) + " " + std::to_string(c.window[1]));
        // Without the removal the count of locations in o could come from the case before.
        fs::remove("o.hed"), fs::remove("o.img");
        Run r = streak("img", 0, 0, "o", 1, c.mode, c.window, c.zero, c.centre, c.lbuf);
        ASSERT_EQ(r.ierr, 0) << r.printed;
        ASSERT_EQ(locations("o"), 2);
        char want_label[64];
        std::snprintf(want_label, sizeof want_label, "STREAK/TOP-LEFT:%5lld%5lld BOTTM-RIGHT:%5lld%5lld",
                      (long long)c.l1, (long long)c.p1, (long long)c.l2, (long long)c.p2);
        EXPECT_EQ(r.label, want_label);
        for (std::int64_t loc = 1; loc <= 2; ++loc) {
            std::vector<double> img(ix * iy);
            for (std::size_t i = 0; i < img.size(); ++i) img[i] = value(loc, std::int64_t(i));
            const std::vector<double> want =
                expected(img, ix, iy, c.mode == "HORIZONTAL", c.l1, c.p1, c.l2, c.p2, c.zero, c.centre);
            const std::vector<double> got = read_loc("o", loc);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-3) << loc << " " << i;
            EXPECT_EQ(history("o", loc).find(want_label) != std::string::npos, true) << history("o", loc);
        }
    }
}

TEST_F(Streak, CentringTestAndCorrection) {
    struct Case {
        std::int64_t ix, l1, l2;
        bool warned;
        std::int64_t corrected;
    };
    for (const Case& c : std::vector<Case>{{513, 250, 264, false, 264},
                                           {513, 250, 260, true, 264},
                                           {512, 250, 263, false, 263},
                                           {512, 250, 262, true, 264},
                                           {8, 1, 3, true, 8}}) {  // 2h + 2 - 1 = 9 would leave the image
        SCOPED_TRACE(std::to_string(c.ix) + " " + std::to_string(c.l2));
        make_pair("tall", "REAL", c.ix, 3, 1, [](auto, std::int64_t i) { return double(i % 13); });
        fs::remove("o.hed"), fs::remove("o.img");
        Run r = streak("tall", 1, 1, "o", 1, "HORIZONTAL", {double(c.l1), 0, double(c.l2), 0}, false, true);
        // A window off centre is corrected with a warning and is no error, so the code is 0 in
        // each case.
        ASSERT_EQ(r.ierr, 0) << r.printed;
        EXPECT_EQ(r.printed.find("**WARNING: Mask is not centered in vertical direction (EC_STREAK)") != std::string::npos,
                  c.warned);
        // The last line's number begins at character 39 of the label, after 16 + 10 + 13
        // characters.
        EXPECT_EQ(r.label.substr(39, 5), kx::fmt_i(c.corrected, 5)) << r.label;
    }
}

TEST_F(Streak, InPlaceAndWithinTheFile) {
    constexpr std::int64_t ix = 6, iy = 5;
    make_pair("img", "REAL", ix, iy, 4, value);
    auto want = [&](std::int64_t loc) {
        std::vector<double> img(ix * iy);
        for (std::size_t i = 0; i < img.size(); ++i) img[i] = value(loc, std::int64_t(i));
        return expected(img, ix, iy, true, 2, 1, 5, 5, false, false);
    };
    Run r = streak("img", 1, 2, "img", 3, "HORIZONTAL", {2, 0, 5, 0}, false, false);  // into locations 3 and 4
    ASSERT_EQ(r.ierr, 0) << r.printed;
    for (std::int64_t k = 1; k <= 2; ++k) {
        const std::vector<double> w = want(k), got = read_loc("img", k + 2), kept = read_loc("img", k);
        for (std::size_t i = 0; i < w.size(); ++i) ASSERT_NEAR(got[i], w[i], 1e-3);
        EXPECT_EQ(kept[7], value(k, 7));
    }
    // Locations 3 and 4 now hold masked images, so the input is written anew before the in-place
    // run.
    make_pair("img", "REAL", ix, iy, 4, value);
    r = streak("img", 0, 0, "img", 0, "HORIZONTAL", {2, 0, 5, 0}, false, false);
    ASSERT_EQ(r.ierr, 0) << r.printed;
    // Still 4 locations: the results replaced the images and were not appended.
    EXPECT_EQ(locations("img"), 4);
    for (std::int64_t k = 1; k <= 4; ++k) {
        const std::vector<double> w = want(k), got = read_loc("img", k);
        for (std::size_t i = 0; i < w.size(); ++i) ASSERT_NEAR(got[i], w[i], 1e-3);
    }
}

TEST_F(Streak, ComplexInputIntoASecondFileStaysComplex) {
    make_pair("cx", "COMP", 4, 3, 1, [](auto, std::int64_t i) { return double(i); });
    Run r = streak("cx", 1, 1, "o", 1, "VERTICAL", {0, 0, 0, 0}, false, false);
    ASSERT_EQ(r.ierr, 0) << r.printed;
    std::string type;
    const std::vector<double> got = read_loc("o", 1, nullptr, &type);
    EXPECT_EQ(type, "COMP");
    // 4 lines of 3 pixels with 2 numbers each make 24. Column j holds j, 6 + j, 12 + j and 18 + j,
    // whose mean is 9 + j.
    ASSERT_EQ(got.size(), 24u);
    // Pixels 1..3 of each line (its first three values) are column means; the rest is copied.
    for (std::int64_t x = 0; x < 4; ++x)
        for (std::int64_t j = 0; j < 6; ++j)
            EXPECT_EQ(got[std::size_t(x * 6 + j)], j < 3 ? 9.0 + j : double(x * 6 + j));
}

TEST_F(Streak, Refusals) {
    make_pair("img", "REAL", 4, 4, 3, value);
    struct Case {
        std::string mode, out;
        std::int64_t first_out;
        const char* in;
        const char* message;
    };
    // The mode is case-sensitive. In the last case locations 1 to 3 would go to 2 to 4 of the same
    // file, which overlaps the input in 2 and 3.
    for (const Case& c : std::vector<Case>{
             {"horizontal", "o", 1, "img", "**ERROR: Unrecognised mode (EC_STREAK)"},
             {"", "o", 1, "img", "**ERROR: No mode specified (EC_STREAK)"},
             {"VERTICAL", "o", 1, "none", "**ERROR: Cannot open input file (EC_STREAK)"},
             {"VERTICAL", "img", 2, "img", "**ERROR: Overlapping locations (EC_STREAK)"},
         }) {
        SCOPED_TRACE(c.mode + " " + c.in);
        Run r = streak(c.in, 1, 3, c.out, c.first_out, c.mode, {0, 0, 0, 0}, false, false);
        EXPECT_EQ(r.ierr, 1);
        EXPECT_TRUE(has_line(r.printed, c.message)) << r.printed;
        EXPECT_FALSE(fs::exists("o.hed") || fs::exists("o.img"));
        // A refused run must leave the input as it was, so a pixel of location 2 still has its
        // generated value.
        EXPECT_EQ(read_loc("img", 2)[5], value(2, 5));
    }
}

}  // namespace
