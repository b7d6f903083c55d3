// The asymmetric triangle: box, corners, fold-back and search grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "inc3d/ang_lib.h"
#include "inc3d/ang_triangle.h"

namespace {

using kx::rot_matrix;
using kx::vec3;

constexpr double kRad = 0.017453292519943295;

using kx::testing_common::printed;

// The operators of a point group, from the orientations it makes equivalent to the identity.
std::vector<rot_matrix> operators(const std::string& pg) {
    std::vector<double> out(3 * 60);
    std::string name = pg + "    ";
    std::int64_t n = 0, m_out = 0, ierr = 0;
    const double in[3] = {0, 0, 0};
    kx::sym_e_all(in, 1, {}, 0, out, n, {}, m_out, 60, name, "", 6, ierr);
    std::vector<rot_matrix> ops;
    for (std::int64_t k = 0; k < n; ++k) {
        rot_matrix m{};
        vec3 dir{};
        kx::rotmatrix(out[3 * k], out[3 * k + 1], out[3 * k + 2], m, dir);
        ops.push_back(m);
    }
    return ops;
}

double max_diff(const rot_matrix& a, const rot_matrix& b) {
    double d = 0.0;
    for (std::size_t k = 0; k < 9; ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

struct Box {
    double bmin = 0, bmax = 0, bmid = 0, gmin = 0, gmax = 0;
    vec3 nfold{}, cut{}, second{};
    std::int64_t ierr = -1;
};

Box box_of(const std::string& pg) {
    Box b;
    kx::asymmetric_triangle_minmax(pg, b.bmin, b.bmax, b.bmid, b.gmin, b.gmax, b.nfold, b.cut, b.second, b.ierr);
    return b;
}

// Whether a unit direction lies in the box and past its cuts, as the grid accepts points.
bool inside(const std::string& pg, const Box& b, const vec3& v) {
    double beta = 0, gamma = 0;
    kx::direction_vector_to_euler(v, beta, gamma);
    if (beta < b.bmin || beta > b.bmax || gamma < b.gmin || gamma > b.gmax) return false;
    const bool cubic = pg == "O" || pg == "T";
    if (pg == "I" || (cubic && beta > b.bmid)) {
        double s = 0;
        kx::innerprod(v, b.cut, s);
        return s > 0;
    }
    return true;
}

TEST(AsymmetricTriangle, HoldsOneDirectionOfEveryEquivalentSet) {
    // The C, D, T and I triangles are the half of handedness +1: with the mirror image (y
    // negated) of every set they hold exactly one direction; O holds one of every set of its own
    // (its grid adds the mirror views itself).
    // The lower beta edge of I is given as 69.09, a little below the true edge 69.0948, so a
    // sliver of the sphere (about one sample in ten thousand) is held twice.
    const struct {
        const char* pg;
        bool with_mirror;
        int allowed;
    } groups[] = {{"C1", true, 0}, {"C5", true, 0}, {"D2", true, 0}, {"D6", true, 0}, {"O", false, 0}, {"T", true, 0}, {"I", true, 3}};
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal;
    for (const auto& g : groups) {
        const Box box = box_of(g.pg);
        ASSERT_EQ(box.ierr, 0);
        const std::vector<rot_matrix> ops = operators(g.pg);
        int bad = 0;
        for (int trial = 0; trial < 4000; ++trial) {
            vec3 v = {normal(rng), normal(rng), normal(rng)};
            double norm = 0;
            kx::vectornorm(v, 3, norm);
            int hits = 0;
            for (int mirror = 0; mirror < (g.with_mirror ? 2 : 1); ++mirror) {
                const vec3 u = {v[0], mirror ? -v[1] : v[1], v[2]};
                for (const auto& s : ops) {
                    vec3 w{};
                    kx::rotdir(u, w, s);
                    if (inside(g.pg, box, w)) ++hits;
                }
            }
            if (hits != 1) ++bad;
        }
        EXPECT_LE(bad, g.allowed) << g.pg;
    }
}

rot_matrix matrix_of(double a, double b, double g) {
    rot_matrix m{};
    vec3 dir{};
    kx::rotmatrix(a, b, g, m, dir);
    return m;
}

bool equivalent(const std::vector<rot_matrix>& ops, const rot_matrix& x, const rot_matrix& y) {
    rot_matrix yt{}, p{};
    kx::inverserot_2(y, yt);
    kx::mulrotmat(x, yt, p);
    for (const auto& s : ops) {
        if (max_diff(s, p) < 1e-9) return true;
    }
    return false;
}

TEST(AsymmetricTriangle, FoldBackGivesOneRepresentativePerOrientation) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> angle(-180, 180), polar(0, 180);
    for (const char* pg : {"C3", "D4", "T", "O", "I"}) {
        const std::vector<rot_matrix> ops = operators(pg);
        for (int trial = 0; trial < 40; ++trial) {
            const double a = angle(rng), b = polar(rng), g = angle(rng);
            double fa = 0, fb = 0, fg = 0, hand = 0;
            std::int64_t ierr = -1;
            kx::asymmetric_triangle_fold_back(pg, a, b, g, fa, fb, fg, hand, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_TRUE(hand == 1.0 || hand == -1.0);
            const rot_matrix folded = matrix_of(fa, fb, fg);
            EXPECT_TRUE(equivalent(ops, folded, matrix_of(a, b, g))) << pg;
            // Every equivalent copy folds back onto the same orientation and half.
            for (std::size_t k = 1; k < ops.size(); k += 3) {
                rot_matrix copy{};
                kx::mulrotmat(ops[k], matrix_of(a, b, g), copy);
                double ca = 0, cb = 0, cg = 0, ha = 0, hb = 0, hc = 0, h2 = 0;
                kx::rotoeuler(copy, ca, cb, cg);
                kx::asymmetric_triangle_fold_back(pg, ca, cb, cg, ha, hb, hc, h2, ierr);
                EXPECT_LT(max_diff(matrix_of(ha, hb, hc), folded), 1e-9) << pg;
                EXPECT_EQ(h2, hand);
            }
        }
    }
    // One operator: the input unchanged, the handedness not written.
    double fa = 0, fb = 0, fg = 0, hand = 5;
    std::int64_t ierr = -1;
    kx::asymmetric_triangle_fold_back("NONE", 10, 200, 30, fa, fb, fg, hand, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(fa, 10);
    EXPECT_EQ(fb, 200);
    EXPECT_EQ(fg, 30);
    EXPECT_EQ(hand, 5);
    const std::string printed = kx::testing_common::printed(
        [&] { kx::asymmetric_triangle_fold_back("CY3", 10, 20, 30, fa, fb, fg, hand, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(printed.find(
              "\n **ERROR: Incorrect pointgroup (ASYMMETRIC_TRIANGLE_FIND_CORNERS)\n"
              "          Point group = CY3\n"
              "\n **ERROR: Cannot find corners of asym. triangle  (ASYMMETRIC_TRIANGLE_FOLD_BACK)\n"),
              std::string::npos);
}

struct Grid {
    std::vector<double> betas, gammas;
    std::int64_t n = -1, ierr = -1;
    double incr = 0, bincr = 0, bmin = 0, bmax = 0, gincr = 0, gmin = 0, gmax = 0;
    bool fixed = false;
    std::string printed;
};

Grid grid(const std::string& pg, double incr, std::int64_t max, bool mirror = false, bool fixed = false,
          std::array<double, 3> fix = {-999, -999, -999}, std::array<double, 3> band = {-999, -999, -999}) {
    Grid g;
    g.betas.assign(static_cast<std::size_t>(max), -1);
    g.gammas.assign(static_cast<std::size_t>(max), -1);
    g.incr = incr;
    g.fixed = fixed;
    g.printed = kx::testing_common::printed([&] {
        kx::asymmetric_triangle_set(g.betas, g.gammas, max, g.n, g.incr, g.fixed, fix, band, g.bincr, g.bmin, g.bmax,
                                    g.gincr, g.gmin, g.gmax, pg, mirror, g.ierr);
    });
    return g;
}

TEST(AsymmetricTriangle, SearchGridRowsAndRanges) {
    // D2 at 30 degrees: margin 1, rows at beta 1, 31 and 61, gamma from 1 at 30/|sin beta| up to 89.
    const Grid d2 = grid("D2", 30, 100);
    ASSERT_EQ(d2.ierr, 0);
    const double s31 = 30 / std::sin(31 * kRad), s61 = 30 / std::sin(61 * kRad);
    const double want[][2] = {{1, 1}, {31, 1}, {31, 1 + s31}, {61, 1}, {61, 1 + s61}, {61, 1 + 2 * s61}};
    ASSERT_EQ(d2.n, 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(d2.betas[k], want[k][0]);
        EXPECT_NEAR(d2.gammas[k], want[k][1], 1e-12);
    }
    EXPECT_EQ(d2.bmin, 1);
    EXPECT_EQ(d2.bmax, 89);
    EXPECT_EQ(d2.gmax, 89);
    EXPECT_NEAR(d2.gincr, s61, 1e-12);
    EXPECT_EQ(d2.printed, "");

    // C1 at 10: the first row at beta 1 is a row, not the pole; a small increment has a small margin.
    const Grid c1 = grid("C1", 10, 1000);
    EXPECT_EQ(c1.bmin, 1);
    EXPECT_EQ(c1.bmax, 179);
    EXPECT_EQ(c1.betas[0], 1);
    EXPECT_EQ(c1.gammas[0], 1);
    EXPECT_EQ(c1.betas[1], 11);
    std::int64_t needed = 0, ierr = -1;
    kx::dummy_asymmetric_triangle_set(10, "C1", needed, ierr);
    EXPECT_EQ(needed, 2 * c1.n + 100);
    EXPECT_EQ(grid("C1", 0.4, 10).bmin, 0.2);
    // A pole row: D2 at 0.4 with 1 as the only point that fits.
    const Grid pole = grid("D2", 1.5, 1);
    EXPECT_EQ(pole.n, 1);

    // Every grid point of a cubic or icosahedral grid lies in its triangle.
    for (const char* pg : {"O", "T", "I", "D5", "C7"}) {
        const Box box = box_of(pg);
        const Grid g = grid(pg, 3, 20000);
        ASSERT_EQ(g.ierr, 0);
        ASSERT_GT(g.n, 10);
        for (std::int64_t k = 0; k < g.n; ++k) {
            vec3 v{};
            kx::euler_to_direction_vector(g.betas[k], g.gammas[k], v);
            EXPECT_TRUE(inside(pg, box, v)) << pg << " " << g.betas[k] << " " << g.gammas[k];
        }
    }
}

TEST(AsymmetricTriangle, GridThatDoesNotFitRaisesTheIncrement) {
    const Grid g = grid("D2", 30, 4);
    ASSERT_EQ(g.ierr, 0);
    EXPECT_EQ(g.incr, 45);
    EXPECT_EQ(g.bincr, 45);
    EXPECT_EQ(g.n, 3);
    EXPECT_EQ(g.printed,
              "\n **WARNING: Too small array size to hold search angles\n"
              "            Array size needed    =                     5\n"
              "            Array size available =                     4\n"
              "            Angular increment increased to 45.0\n");
    // With mirror views only half the array is available to the grid; O gets the mirrored points.
    const Grid plain = grid("O", 5, 400);
    const Grid mirrored = grid("O", 5, 400, true);
    ASSERT_EQ(mirrored.ierr, 0);
    EXPECT_EQ(mirrored.incr, 5);
    std::int64_t off_zero = 0;
    for (std::int64_t k = 0; k < plain.n; ++k) {
        EXPECT_EQ(mirrored.betas[k], plain.betas[k]);
        if (std::fabs(plain.gammas[k]) >= 0.02) {
            EXPECT_EQ(mirrored.betas[plain.n + off_zero], plain.betas[k]);
            EXPECT_EQ(mirrored.gammas[plain.n + off_zero], -plain.gammas[k]);
            ++off_zero;
        }
    }
    EXPECT_EQ(mirrored.n, plain.n + off_zero);
    const Grid half = grid("O", 5, 2 * plain.n - 1, true);
    EXPECT_GT(half.incr, 5);
    // A tiny increment does not keep the search going for ever.
    const Grid tiny = grid("C1", 1e-9, 50);
    EXPECT_EQ(tiny.ierr, 0);
    EXPECT_LE(tiny.n, 50);
}

TEST(AsymmetricTriangle, FixedAnglesAndErrors) {
    // A fixed beta without band gives one row at the folded-back beta, clamped into the box.
    const Grid row = grid("D2", 5, 1000, false, true, {0, 40, -999}, {0, -999, -999});
    ASSERT_EQ(row.ierr, 0);
    ASSERT_GT(row.n, 1);
    for (std::int64_t k = 0; k < row.n; ++k) EXPECT_NEAR(row.betas[k], 40, 1e-9);
    const Grid band = grid("D2", 5, 1000, false, true, {0, 40, 30}, {0, 10, -999});
    EXPECT_NEAR(band.bmin, 30, 1e-9);
    EXPECT_NEAR(band.bmax, 50, 1e-9);
    EXPECT_NEAR(band.gmin, 30, 1e-9);
    EXPECT_NEAR(band.gmax, 30, 1e-9);
    const Grid clamped = grid("D2", 5, 1000, false, true, {0, 89.9, -999}, {0, -999, -999});
    EXPECT_EQ(clamped.bmin, 89);
    const Grid none = grid("D2", 5, 1000, false, true);
    EXPECT_FALSE(none.fixed);

    const struct {
        const char* pg;
        double incr;
        std::int64_t max;
        std::string printed;
    } errors[] = {
        {"D2", 0, 10, "\n **ERROR: The wanted angular increment is zero (ASYMMETRIC_TRIANGLE_SET)\n"},
        {"X", 5, 10,
         "\n **ERROR: Unknown pointgroup = X (ASYMMETRIC_TRIANGLE_MINMAX)\n"
         "\n **ERROR: Cannot find the asym. triangle\n          (ASYMMETRIC_TRIANGLE_SET)\n"},
        {"C", 5, 10,
         "\n **ERROR: Incorrect pointgroup = C (ASYMMETRIC_TRIANGLE_MINMAX)\n"
         "\n **ERROR: Cannot find the asym. triangle\n          (ASYMMETRIC_TRIANGLE_SET)\n"},
    };
    for (const auto& e : errors) {
        const Grid g = grid(e.pg, e.incr, e.max);
        EXPECT_EQ(g.ierr, 1);
        EXPECT_EQ(g.printed, e.printed);
    }
    std::int64_t needed = 0, ierr = 0;
    EXPECT_EQ(printed([&] { kx::dummy_asymmetric_triangle_set(5, "Q", needed, ierr); }),
              "\n **ERROR: Unknown pointgroup = Q (ASYMMETRIC_TRIANGLE_MINMAX)\n"
              "\n **ERROR: Find the independent part of the hemisphere          (DUMMY_ASYMMETRIC_TRIANGLE_SET)\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(printed([&] { kx::dummy_asymmetric_triangle_set(-1, "C1", needed, ierr); }),
              "\n **ERROR: The wanted angular increment is zero (DUMMY_ASYMMETRIC_TRIANGLE_SET)\n");
    vec3 c[5];
    EXPECT_EQ(printed([&] { kx::asymmetric_triangle_find_corners("Z", c[0], c[1], c[2], c[3], c[4], ierr); }),
              "\n **ERROR: Unknown pointgroup (ASYMMETRIC_TRIANGLE_FIND_CORNERS)\n          Point group = Z\n");
    kx::asymmetric_triangle_find_corners("D4", c[0], c[1], c[2], c[3], c[4], ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(c[2][1], -std::sin(22.5 * kRad), 1e-15);
    EXPECT_EQ(c[1][0], 1.0);
}

}  // namespace
