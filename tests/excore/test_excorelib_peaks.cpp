// Peak search over an image file against peaks placed in generated images.
#include "excore/excorelib_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;

class AllPeak : public PairDir {
protected:
    struct Result {
        std::vector<double> h, x, y;
        std::vector<std::vector<double>> plt;  // X, Y, location, height
        std::int64_t border = 0;
        std::string out;
    };
    static Result search(const std::string& file, std::int64_t first, std::int64_t last, std::int64_t maxp,
                         double mindist = 0, std::int64_t border = 0, std::string mode = "NONE", double factor = 0) {
        Result r;
        r.h.assign(std::size_t(maxp), 0), r.x = r.h, r.y = r.h;
        kx::EcFile f;
        f.file = file, f.first = first, f.last = last;
        kx::EcPeakSearch s;
        s.plt = "peaks", s.heights = r.h, s.x = r.x, s.y = r.y;
        s.n = 3, s.min_distance = mindist, s.border = border, s.max_peaks = maxp, s.mode = mode, s.factor = factor;
        std::int64_t ierr = 1;
        r.out = captured([&] { kx::ec_allpeak(6, false, -1, f, s, true, ierr); });
        EXPECT_EQ(ierr, 0);
        r.border = s.border;
        std::ifstream in("peaks.plt");
        for (std::string line; std::getline(in, line);) {
            std::istringstream is(line);
            std::vector<double> v(4);
            if (is >> v[0] >> v[1] >> v[2] >> v[3]) r.plt.push_back(v);
        }
        return r;
    }
};

// 16 x 16 images: location 1 a symmetric peak of 10 at (6, 9), a plateau of two 8s at (11, 4-5)
// and a peak of 5 at (2, 2) inside the border; location 2 a lopsided peak of 6 at (10, 10).
double image(std::int64_t loc, std::int64_t i) {
    const std::int64_t x = i / 16 + 1, y = i % 16 + 1;
    if (loc == 1) {
        if (x == 6 && y == 9) return 10;
        if (std::abs(x - 6) + std::abs(y - 9) == 1) return 4;
        if (x == 11 && (y == 4 || y == 5)) return 8;
        if (x == 2 && y == 2) return 5;
        return 0;
    }
    if (x == 10 && y == 10) return 6;
    if (x == 11 && y == 10) return 5;  // pulls the fit towards larger X
    return 0;
}

TEST_F(AllPeak, PeaksPlateausBordersAndThePltFile) {
    make_pair("im", "REAL", 16, 16, 2, image);
    Result r = search("im", 1, 2, 3);
    EXPECT_EQ(r.border, 2);  // n/2 + 1
    // Location 1: one peak only (the plateau is no peak, (2, 2) lies in the border), at (6, 9).
    ASSERT_EQ(r.plt.size(), 2u);
    EXPECT_NEAR(r.plt[0][0], 6, 1e-9);
    EXPECT_NEAR(r.plt[0][1], 9, 1e-9);
    EXPECT_EQ(r.plt[0][2], 1);
    EXPECT_NEAR(r.plt[0][3], 10, 1.5);  // the fitted height
    // Location 2: refined towards the larger neighbour along X, same Y.
    EXPECT_EQ(r.plt[1][2], 2);
    EXPECT_GT(r.plt[1][0], 10);
    EXPECT_LT(r.plt[1][0], 10.7);
    EXPECT_NEAR(r.plt[1][1], 10, 1e-9);
    EXPECT_NE(r.out.find("     Loc #  Peak #   X-coord   Y-coord   Peak height"), std::string::npos);
    // The arguments hold the last location's list.
    EXPECT_NEAR(r.x[0], r.plt[1][0], 1e-6);
    EXPECT_EQ(r.h[1], 0);
}

TEST_F(AllPeak, MostPeaksKeptInOrderAndTheDensityThreshold) {
    // Isolated single-pixel peaks of heights 1..9 on a 20 x 20 zero image.
    auto many = [](std::int64_t, std::int64_t i) {
        const std::int64_t x = i / 20 + 1, y = i % 20 + 1;
        return (x % 4 == 1 && y % 4 == 1 && x > 4 && x < 18 && y > 4 && y < 18) ? double(x + y) / 2 : 0.0;
    };
    make_pair("m", "REAL", 20, 20, 1, many);
    Result r = search("m", 1, 1, 5);
    ASSERT_EQ(r.plt.size(), 5u);  // of 16
    for (std::size_t i = 1; i < r.plt.size(); ++i) EXPECT_GE(r.plt[i - 1][3], r.plt[i][3]);
    EXPECT_EQ(r.plt[0][3], 17.0);
    // Above mean + 0 sigma: all 16; above mean + 50 sigma: none, and no line of the earlier
    // search is left in the PLT file.
    EXPECT_EQ(search("m", 1, 1, 20, 0, 0, "DENSITY", 0).plt.size(), 16u);
    const Result none = search("m", 1, 1, 20, 0, 0, "DENSITY", 50);
    EXPECT_TRUE(none.plt.empty()) << none.plt.size() << none.out;
}

TEST_F(AllPeak, ComplexFilesByTheirModuliAndAMissingFile) {
    make_pair("c", "COMP", 8, 8, 1, [](std::int64_t, std::int64_t i) { return i == 2 * (3 * 8 + 4) + 1 ? -7.0 : 0.0; });
    Result r = search("c", 1, 1, 2);
    ASSERT_EQ(r.plt.size(), 1u);
    EXPECT_EQ(r.plt[0][0], 4);
    EXPECT_EQ(r.plt[0][1], 5);
    EXPECT_EQ(r.plt[0][3], 7);
    auto body = [] {
        dup2(2, 1);
        kx::EcFile f;
        f.file = "absent", f.first = 1, f.last = 1;
        kx::EcPeakSearch s;
        s.plt = "p";
        std::int64_t ierr = 0;
        kx::ec_allpeak(6, false, -1, f, s, false, ierr);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(1), "Cannot open input file \\(EC_ALLPEAK\\)");
    // A PLT file that cannot be opened (its directory does not exist).
    auto no_plt = [] {
        dup2(2, 1);
        kx::EcFile f;
        f.file = "c", f.first = 1, f.last = 1;
        kx::EcPeakSearch s;
        s.plt = "nowhere/p";
        std::int64_t ierr = 0;
        kx::ec_allpeak(6, false, -1, f, s, false, ierr);
    };
    EXPECT_EXIT(no_plt(), testing::ExitedWithCode(1),
                "Cannot open PLT file \\(EC_ALLPEAK\\)\n +File = nowhere/p");
    EXPECT_FALSE(fs::exists("nowhere"));
}

}  // namespace
