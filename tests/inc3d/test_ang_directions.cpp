// Projection-direction generators and rigid-body transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "inc3d/ang_directions.h"
#include "inc3d/ang_lib.h"
#include "inc3d/ang_transforms.h"
#include "inc3d/ang_triangle.h"

namespace {

using kx::testing_common::printed;

struct Set {
    std::int64_t n = -1;
    std::vector<double> a, b, g;
    explicit Set(std::size_t cap) : a(cap, -1), b(cap, -1), g(cap, -1) {}
};

TEST(Icosahedral, AxesInTableOrder) {
    const struct {
        const char* axis;
        bool both;
        std::int64_t count;
        std::vector<std::array<double, 2>> first;  // (beta, gamma) of the first entries
    } cases[] = {
        {"5", false, 6, {{31.7175, 0}, {31.7175, 180}, {58.2825, 90}, {58.2825, -90}, {90, 31.7175}, {90, 148.2825}}},
        {"5", true, 12, {{31.7175, 0}}},
        {"2", false, 15, {{0, 0}, {36, 58.2825}, {36, -58.2825}, {36, -121.7175}, {36, 121.7175}, {60, 20.9052},
                          {60, -20.9052}, {60, -159.0948}, {60, 159.0948}, {72, 58.2825}, {72, -58.2825},
                          {72, -121.7175}, {72, 121.7175}, {90, 0}, {90, 90}}},
        {"2", true, 30, {}},
        {"3", false, 10, {{20.9052, 90}, {20.9052, -90}, {54.7356, 45}, {54.7356, -45}, {54.7356, -135},
                          {54.7356, 135}, {69.0948, 0}, {69.0948, 180}, {90, 69.0948}, {90, 110.9052}}},
        {"3", true, 20, {}},
    };
    for (const auto& c : cases) {
        Set s(40);
        kx::icosahedral_eulers(s.n, 40, s.a, s.b, s.g, c.axis, c.both);
        ASSERT_EQ(s.n, c.count) << c.axis;
        for (std::size_t k = 0; k < c.first.size(); ++k) {
            EXPECT_EQ(s.a[k], 0);
            EXPECT_NEAR(s.b[k], c.first[k][0], 1e-4) << c.axis << " " << k;
            EXPECT_NEAR(s.g[k], c.first[k][1], 1e-4) << c.axis << " " << k;
        }
        const std::int64_t half = c.count / 2;
        if (c.both && c.axis[0] != '5') {
            for (std::int64_t k = 0; k < half; ++k) {
                EXPECT_NEAR(s.b[k + half], 180 - s.b[k], 1e-12);
                EXPECT_NEAR(std::cos((s.g[k + half] - s.g[k]) * 0.017453292519943295), -1, 1e-12);
            }
        }
    }
    // Vertex 7 follows vertex 6 with both: not the antipode of vertex 1.
    Set s(12);
    kx::icosahedral_eulers(s.n, 12, s.a, s.b, s.g, "5", true);
    EXPECT_NEAR(s.b[6], 148.2825, 1e-4);
    EXPECT_NEAR(s.g[6], 0, 1e-9);
}

// A set larger than the capacity is cut to it after the box; arrays shorter than the capacity
// are refused.
TEST(Icosahedral, CutToTheCapacity) {
    Set full(15), cut(10);
    kx::icosahedral_eulers(full.n, 15, full.a, full.b, full.g, "2", false);
    const std::string out = printed([&] { kx::icosahedral_eulers(cut.n, 10, cut.a, cut.b, cut.g, "2", false); });
    EXPECT_EQ(cut.n, 10);
    EXPECT_NE(out.find("**ERROR: Too many projections\n"), std::string::npos) << out;
    EXPECT_NE(out.find("         Max projections corrected to: 10\n"), std::string::npos) << out;
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(cut.b[k], full.b[k]) << k;
        EXPECT_EQ(cut.g[k], full.g[k]) << k;
    }
    EXPECT_EQ(printed([&] { kx::icosahedral_eulers(full.n, 15, full.a, full.b, full.g, "2", false); }), "");
    Set small(5);
    EXPECT_NE(printed([&] { kx::icosahedral_eulers(small.n, 6, small.a, small.b, small.g, "5", false); }), "");
    EXPECT_EQ(small.n, 0);
}

TEST(Unsphere, RingsAndCapacity) {
    Set s(500);
    kx::unsphere(false, 90, 500, s.n, s.a, s.b, s.g);
    EXPECT_EQ(s.n, 1);
    kx::unsphere(true, 15, 500, s.n, s.a, s.b, s.g);
    ASSERT_GT(s.n, 10);
    EXPECT_EQ(s.b[0], 0);
    const double f = 2 * std::sin(7.5 * 0.017453292519943295) / (1 - std::cos(7.5 * 0.017453292519943295));
    const double step = 360 / (std::sin(15 * 0.017453292519943295) * f);
    EXPECT_EQ(s.b[1], 15);
    EXPECT_EQ(s.g[1], 0);
    EXPECT_NEAR(s.g[2], step, 1e-12);
    EXPECT_NEAR(s.a[2], -std::cos(15 * 0.017453292519943295) * step, 1e-12);
    for (std::int64_t k = 1; k < s.n; ++k) EXPECT_LT(s.b[k], 90);
    const std::int64_t full = s.n;
    Set cut(5);
    const std::string printed = kx::testing_common::printed(
        [&] { kx::unsphere(false, 15, 5, cut.n, cut.a, cut.b, cut.g); });
    EXPECT_EQ(cut.n, 5);
    EXPECT_LT(5, full);
    EXPECT_EQ(printed, "**ERROR: Number of projections restricted to 5\n");
    // A step of zero is refused instead of adding rings for ever.
    EXPECT_NE(kx::testing_common::printed([&] { kx::unsphere(false, 0, 500, s.n, s.a, s.b, s.g); }), "");
    EXPECT_EQ(s.n, 0);
}

TEST(Spisphere, FromThePoleToTheEquator) {
    Set s(50);
    std::int64_t ierr = -1;
    kx::spisphere(50, 4, s.a, s.b, s.g, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_LT(s.b[0], 2.0);
    EXPECT_NEAR(s.b[49], 90, 1e-9);
    for (int k = 1; k < 50; ++k) {
        EXPECT_GE(s.b[k], s.b[k - 1]);
        EXPECT_EQ(s.a[k], 0);
        EXPECT_GE(s.g[k], -180);
        EXPECT_LE(s.g[k], 180);
    }
    Set one(1);
    kx::spisphere(1, 4, one.a, one.b, one.g, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(one.b[0], s.b[0]);
    // No direction at all is refused, not returned as a success with nothing filled.
    for (std::int64_t n : {0, -3}) {
        ierr = 0;
        EXPECT_NE(printed([&] { kx::spisphere(n, 4, one.a, one.b, one.g, ierr); }).find("(SPISPHERE)"),
                  std::string::npos);
        EXPECT_EQ(ierr, 1) << n;
    }
    kx::vec3 p{};
    EXPECT_EQ(printed([&] { kx::spiral_spisphere(1.0, 7.0, p, ierr); }), "\n **ERROR: C1 > 1.0 (SPIRAL)\n");
    EXPECT_EQ(ierr, 1);
    kx::spiral_spisphere(1.0, 0.0, p, ierr);
    EXPECT_EQ(p, (kx::vec3{0, -1, 1}));
}

TEST(RandEuler, BandsFixedAnglesAndFolding) {
    kx::random_set_fixed_seed(12345);
    for (int k = 0; k < 2000; ++k) {
        double a = 0, b = 0, g = 0;
        kx::rand_euler(a, b, g, 30);
        EXPECT_TRUE(b <= 60 || b >= 120) << b;
        EXPECT_GE(a, -180);
        EXPECT_LT(a, 180);
        std::int64_t ierr = -1;
        kx::rand_euler_with_options(a, b, g, -999, 90, -999, 0, 0, 0, 10, false, "C1", ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(b, 80);
        kx::rand_euler_with_options(a, b, g, 20, 40, -999, 5, 5, -999, 0, false, "C1", ierr);
        EXPECT_GE(b, 35);
        EXPECT_LE(b, 45);
        EXPECT_GE(a, 15);
        EXPECT_LE(a, 25);
    }
    double a = 0, b = 0, g = 0;
    std::int64_t ierr = 0;
    EXPECT_EQ(printed([&] { kx::rand_euler_with_options(a, b, g, 1, 2, 3, 0, 0, 0, 0, false, "C1", ierr); }),
              "\n **ERROR: All Euler angles are fixed (RAND_EULER_WITH_OPTIONS)\n");
    EXPECT_EQ(ierr, 1);
    // A range that lies wholly in the stay-away band is refused instead of drawn for ever.
    EXPECT_NE(printed([&] { kx::rand_euler_with_options(a, b, g, -999, 90, -999, 0, 5, 0, 20, false, "C1", ierr); }),
              "");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(printed([&] { kx::rand_euler(a, b, g, 90); }),
              "\n **ERROR: No direction outside the stay-away band (RAND_EULER)\n");
    // A range too narrow for rejection to find in reasonable time is still drawn, within it.
    kx::rand_euler_with_options(a, b, g, -999, 0, -999, 0, 1e-7, 0, 0, false, "C1", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 1e-7);
    // Folded into the asymmetric triangle: the fold-back's own result.
    kx::rand_euler_with_options(a, b, g, 33, 44, -999, 0, 0, 0, 0, true, "D2", ierr);
    EXPECT_EQ(ierr, 0);
    double fa = 0, fb = 0, fg = 0, h = 0;
    std::int64_t jerr = 0;
    kx::asymmetric_triangle_fold_back("D2", a, b, g, fa, fb, fg, h, jerr);
    EXPECT_NEAR(fa, a, 1e-9);
    EXPECT_NEAR(fb, b, 1e-9);
    EXPECT_NEAR(fg, g, 1e-9);
}

TEST(RigidBody, PackingCombiningAndInverting) {
    kx::transform_matrix s{};
    kx::m4by4_get_matrix_from_shift_rot(0, 0, 0, 1, 2, 3, s);
    EXPECT_EQ(s, (kx::transform_matrix{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
    double t[6];
    kx::m4by4_get_shift_rot_from_matrix(s, t[0], t[1], t[2], t[3], t[4], t[5]);
    EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{0, 0, 0, 1, 2, 3}));

    // The old shift is carried through the added rotation from the row side.
    double r[6];
    kx::threed_equivalent_rotation_and_shift(0, 0, 90, 0, 0, 0, 0, 0, 0, 1, 0, 0, r[0], r[1], r[2], r[3], r[4], r[5]);
    EXPECT_NEAR(r[2], 90, 1e-12);
    EXPECT_NEAR(r[3], 0, 1e-12);
    EXPECT_NEAR(r[4], -1, 1e-12);
    EXPECT_NEAR(r[5], 0, 1e-12);
    kx::rm3d_invert_angles_and_shifts(0, 0, 90, 1, 2, 3, r[0], r[1], r[2], r[3], r[4], r[5]);
    EXPECT_EQ(std::vector<double>(r, r + 6), (std::vector<double>{0, 0, -90, -1, -2, -3}));

    // A transform followed by its equivalent combination agrees with the matrix product.
    double c[6] = {10, 20, 30, 1, 2, 3};
    kx::threed_equivalent_rot_shift_calculation(40, 50, 60, 4, 5, 6, c[0], c[1], c[2], c[3], c[4], c[5]);
    kx::transform_matrix a{}, b{}, p{}, e{};
    kx::m4by4_get_matrix_from_shift_rot(10, 20, 30, 1, 2, 3, a);
    kx::m4by4_get_matrix_from_shift_rot(40, 50, 60, 4, 5, 6, b);
    kx::m4by4_multiply_matrices(a, b, p);
    kx::m4by4_get_matrix_from_shift_rot(c[0], c[1], c[2], c[3], c[4], c[5], e);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(e[k], p[k], 1e-12);

    kx::rot_matrix tot{}, rn{};
    kx::vec3 st = {1, 0, 0}, dir{};
    kx::rotmatrix(0, 0, 0, tot, dir);
    kx::rotmatrix(0, 0, 90, rn, dir);
    kx::rm3d_equivalent_rot_shift_update(tot, st, rn, {0, 0, 5});
    EXPECT_NEAR(st[1], 1, 1e-15);
    EXPECT_NEAR(st[2], 5, 1e-15);
    EXPECT_EQ(tot, rn);
}

TEST(Optnarrow, AxisCasesAndInverse) {
    const struct {
        double beta, gamma;
        double row1[3], row2[3];
    } cases[] = {
        {0, 0, {1, 0, 0}, {0, 1, 0}},      // z case
        {90, 0, {0, 0, 1}, {1, 0, 0}},     // x case
        {90, 90, {0, 1, 0}, {0, 0, 1}},    // y case
        {90, 45, {0, 0, 1}, {1, 1, 0}},    // |x| = |y|: x
    };
    for (const auto& c : cases) {
        kx::rot_matrix m{};
        m.fill(7);
        kx::matrix2 h{}, q{};
        kx::optnarrow(25, c.beta, c.gamma, m, h, q);
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(kx::mat_at(m, 1, j), c.row1[j - 1], 1e-12) << c.beta << " " << c.gamma;
            EXPECT_NEAR(kx::mat_at(m, 2, j), c.row2[j - 1], 1e-12) << c.beta << " " << c.gamma;
            EXPECT_EQ(kx::mat_at(m, 3, j), 7);
        }
        // SQUAREHEX is the inverse of HEXSQUARE.
        const double p11 = h[0] * q[0] + h[2] * q[1], p21 = h[1] * q[0] + h[3] * q[1];
        const double p12 = h[0] * q[2] + h[2] * q[3], p22 = h[1] * q[2] + h[3] * q[3];
        EXPECT_NEAR(p11, 1, 1e-12);
        EXPECT_NEAR(p22, 1, 1e-12);
        EXPECT_NEAR(p12, 0, 1e-12);
        EXPECT_NEAR(p21, 0, 1e-12);
    }
}

TEST(CubicWeights, TableSumsToOne) {
    std::array<double, 16> w{};
    kx::weights_of_projected_pixels(0, 0, w);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(w[k], k == 5 ? 1.0 : 0.0);
    for (double fx : {0.1, 0.5, 0.77}) {
        kx::weights_of_projected_pixels(fx, 0.3, w);
        double sum = 0;
        for (double v : w) sum += v;
        EXPECT_NEAR(sum, 1, 1e-14);
        // i along the first coordinate: W(2, 1) = w2(fx)·w1(fy).
        const double t = fx, u = 0.3;
        EXPECT_NEAR(w[1], (3 * t * t * t - 5 * t * t + 2) / 2 * (-u * u * u + 2 * u * u - u) / 2, 1e-15);
    }
}

}  // namespace
