// Euler triples, rotation matrices, directions and vector helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "inc3d/ang_lib.h"

namespace {

using kx::rot_matrix;
using kx::vec3;

// Checks the rotation, direction, vector, printing and symmetry-factor routines against results
// worked out independently here. compose multiplies out the three elementary rotations;
// compose_deg feeds it library cosines and sines, while quarter feeds it exact ones, so one
// reference serves both close and exact comparisons. Matrices are nine doubles stored by column,
// so slots 6 to 8 hold the third column, which is also the direction that rotmatrix returns.
// max_diff reduces a comparison of two matrices to the largest element error. Cases that look at
// printed text flush the output units before and after capturing it.
constexpr double kRad = 0.017453292519943295;

// Rz(g)·Ry(b)·Rz(a) from elementary matrices, with the given cosines and sines.
rot_matrix compose(double ca, double sa, double cb, double sb, double cg, double sg) {
    const double rz_a[3][3] = {{ca, -sa, 0}, {sa, ca, 0}, {0, 0, 1}};
    const double ry_b[3][3] = {{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}};
    const double rz_g[3][3] = {{cg, -sg, 0}, {sg, cg, 0}, {0, 0, 1}};
    // Both products are accumulated with +=, so they must start at zero. Rz(a) is applied first: t
    // is Ry·Rz(a), and r is Rz(g)·t.
    double t[3][3] = {}, r[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) t[i][j] += ry_b[i][k] * rz_a[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += rz_g[i][k] * t[k][j];
    rot_matrix m{};
    // Row 0, column 2 goes to slot 0 + 3·2 = 6; mat_at names the same element (1, 3) because it
    // counts from 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(i + 3 * j)] = r[i][j];
    return m;
}

rot_matrix compose_deg(double a, double b, double g) {
    return compose(std::cos(a * kRad), std::sin(a * kRad), std::cos(b * kRad), std::sin(b * kRad),
                   std::cos(g * kRad), std::sin(g * kRad));
}

double max_diff(const rot_matrix& a, const rot_matrix& b) {
    double d = 0.0;
    for (std::size_t k = 0; k < 9; ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

// Exact cosine and sine of a multiple of 90 degrees.
void quarter(int deg, double& c, double& s) {
    // The remainder of a negative number is negative in C++, hence the + 4 and the second % 4: -90
    // gives -1, then 3, and so the pair (0, -1). The argument must be a multiple of 90, since the
    // division drops any rest.
    const int q = ((deg / 90) % 4 + 4) % 4;
    const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    c = cs[q][0];
    s = cs[q][1];
}

TEST(Rotmatrix, ExactAtQuarterTurns) {
    // Every combination of the exact angles: each element must be exact, not merely close.
    for (int a : {-180, -90, 0, 90, 180}) {
        for (int b : {0, 90, 180}) {
            for (int g : {-180, -90, 0, 90, 180}) {
                double ca, sa, cb, sb, cg, sg;
                quarter(a, ca, sa);
                quarter(b, cb, sb);
                quarter(g, cg, sg);
                rot_matrix m{};
                vec3 dir{};
                kx::rotmatrix(a, b, g, m, dir);
                // The reference is built from 0, 1 and -1 only, so its products and sums carry no
                // rounding and EXPECT_EQ is fair. A zero of either sign compares equal.
                const rot_matrix want = compose(ca, sa, cb, sb, cg, sg);
                for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(m[k], want[k]) << a << " " << b << " " << g << " k=" << k;
                // The direction is the third column of the matrix, hence slots 6 to 8.
                EXPECT_EQ(dir[0], want[6]);
                EXPECT_EQ(dir[1], want[7]);
                EXPECT_EQ(dir[2], want[8]);
            }
        }
    }
    rot_matrix m{};
    vec3 dir{};
    kx::rotmatrix(0, 90, 0, m, dir);
    EXPECT_EQ(kx::mat_at(m, 1, 3), 1.0);
    EXPECT_EQ(kx::mat_at(m, 3, 3), 0.0);
    EXPECT_EQ(kx::mat_at(m, 3, 1), -1.0);
    // Beta has no exact value at -90; the tolerance is 1e-5 degrees.
    kx::rotmatrix(0, -90, 0, m, dir);
    // Since kRad is rounded, the library cosine of -90 degrees is about 6e-17 and not 0, which
    // tells this path from the exact one.
    EXPECT_NE(kx::mat_at(m, 3, 3), 0.0);
    EXPECT_NEAR(kx::mat_at(m, 3, 3), 0.0, 1e-15);
    // 90.000009 is 9e-6 away from 90 and snaps to the exact values; 90.00002 is 2e-5 away and does
    // not.
    kx::rotmatrix(0, 90.000009, 0, m, dir);
    EXPECT_EQ(kx::mat_at(m, 3, 3), 0.0);
    kx::rotmatrix(0, 90.00002, 0, m, dir);
    EXPECT_NE(kx::mat_at(m, 3, 3), 0.0);
    kx::rotmatrix(90.000009, 0, 0, m, dir);
    EXPECT_EQ(kx::mat_at(m, 1, 1), 0.0);
    EXPECT_EQ(kx::mat_at(m, 2, 1), 1.0);
    // 270 is not one of the exact angles.
    kx::rotmatrix(270, 0, 0, m, dir);
    EXPECT_NE(kx::mat_at(m, 1, 1), 0.0);
}

TEST(Rotmatrix, OrthonormalWithDeterminantOne) {
    // The steps do not divide the ranges evenly, so the grid is mostly made of ordinary angles,
    // and beta and gamma also run outside their usual ranges.
    for (double a = -180; a <= 180; a += 37.5) {
        for (double b = -90; b <= 270; b += 23.0) {
            for (double g = -200; g <= 200; g += 41.0) {
                rot_matrix m{}, mt{}, p{};
                vec3 dir{};
                kx::rotmatrix(a, b, g, m, dir);
                EXPECT_LT(max_diff(m, compose_deg(a, b, g)), 1e-14);
                // A product of the matrix with its transpose equal to the identity proves the rows
                // orthonormal, but a mirror image would pass too; the determinant of +1 below
                // rules that out.
                kx::inverserot_2(m, mt);
                kx::mulrotmat(m, mt, p);
                EXPECT_LT(max_diff(p, {1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-14);
                double d = 0.0;
                kx::determ({m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}, d);
                EXPECT_NEAR(d, 1.0, 1e-14);
                // The inverse from invrotmatrix is the transpose; its direction is R's third row.
                rot_matrix inv{};
                vec3 idir{};
                kx::invrotmatrix(a, b, g, inv, idir);
                EXPECT_LT(max_diff(inv, mt), 1e-14);
                EXPECT_NEAR(idir[0], kx::mat_at(m, 3, 1), 1e-14);
                EXPECT_NEAR(idir[2], kx::mat_at(m, 3, 3), 1e-14);
                vec3 v{};
                // Alpha is not passed because Rz(a) acts first and leaves the z axis where it is,
                // so the third column depends on beta and gamma alone.
                kx::euler_to_direction_vector(b, g, v);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], dir[k], 1e-14);
            }
        }
    }
}

TEST(Rotoeuler, InvertsRotmatrixIncludingThePoles) {
    // The list holds both poles, values 0.0005 degrees away from them, and -30 and 200, which lie
    // outside the range that rotoeuler returns. Those two must come back as another triple for the
    // same rotation: (a, -30, g) equals (a + 180, 30, g + 180).
    const double betas[] = {0.0, 0.0005, 12.5, 45, 90, 90.00001, 133.3, 179.9995, 180.0, -30.0, 200.0};
    for (double a = -180; a <= 180; a += 22.5) {
        for (double b : betas) {
            for (double g = -180; g <= 180; g += 30) {
                rot_matrix m{}, back{};
                vec3 dir{};
                kx::rotmatrix(a, b, g, m, dir);
                double ao = 0, bo = 0, go = 0;
                kx::rotoeuler(m, ao, bo, go);
                EXPECT_GE(bo, 0.0);
                EXPECT_LE(bo, 180.0);
                // Alpha and gamma lie in a half-open range, so a half turn has one spelling, 180,
                // and never -180.
                EXPECT_GT(ao, -180.0);
                EXPECT_LE(ao, 180.0);
                EXPECT_GT(go, -180.0);
                EXPECT_LE(go, 180.0);
                // The triples themselves may differ from the input, so the matrix is rebuilt from
                // the result and compared instead.
                kx::rotmatrix(ao, bo, go, back, dir);
                // Near a pole alpha is set to 0, and such a matrix cannot reproduce the small tilt
                // terms. For beta 0.0005 they are about sin(0.0005°) = 8.7e-6, which is why the
                // limit there is 2e-5 and not 1e-12.
                const bool pole = std::fabs(std::fabs(kx::mat_at(m, 3, 3)) - 1.0) <= 1e-6;
                EXPECT_LT(max_diff(back, m), pole ? 2e-5 : 1e-12) << a << " " << b << " " << g;
                if (pole) {
                    EXPECT_EQ(ao, 0.0);
                }
            }
        }
    }
    // At beta 0 both turns are about the same axis and add up in gamma: 30 + 50 = 80. At beta 180
    // alpha counts backwards: 50 - 30 = 20, and 0 - 90 = -90. The last case shows -180 being
    // returned as 180.
    const struct {
        double in[3], out[3];
    } cases[] = {{{30, 180, 50}, {0, 180, 20}}, {{30, 0, 50}, {0, 0, 80}}, {{0, 0, 180}, {0, 0, 180}},
                 {{90, 180, 0}, {0, 180, -90}}, {{10, 20, 30}, {10, 20, 30}}, {{-180, 90, -180}, {180, 90, 180}}};
    for (const auto& c : cases) {
        rot_matrix m{};
        vec3 dir{};
        kx::rotmatrix(c.in[0], c.in[1], c.in[2], m, dir);
        double a = 0, b = 0, g = 0;
        kx::rotoeuler(m, a, b, g);
        EXPECT_NEAR(a, c.out[0], 1e-12);
        EXPECT_NEAR(b, c.out[1], 1e-12);
        EXPECT_NEAR(g, c.out[2], 1e-12);
    }
}

TEST(Rotations, OlderConventionXyzAndComposition) {
    for (double a = -170; a <= 180; a += 50) {
        // Beta stays strictly between 0 and 180, where the Euler triple is unique, so the angles
        // can be compared directly. Alpha reaches 180 itself and must not come back as -180.
        for (double b = 10; b < 180; b += 35) {
            for (double g = -160; g <= 180; g += 55) {
                // The older matrix is Rz(-g)·Ry(-b)·Rz(-a), and old_rotoeuler inverts it.
                rot_matrix m{};
                vec3 dir{};
                kx::old_rotmatrix(a, b, g, m, dir);
                EXPECT_LT(max_diff(m, compose_deg(-a, -b, -g)), 1e-14);
                double ao = 0, bo = 0, go = 0;
                kx::old_rotoeuler(m, ao, bo, go);
                EXPECT_NEAR(ao, a, 1e-9);
                EXPECT_NEAR(bo, b, 1e-9);
                EXPECT_NEAR(go, g, 1e-9);
                // Rz(az)·Ry(ay)·Rx(ax), from the product Rz·Ry·Rz with alpha = 0 times Rx.
                rot_matrix xyz{}, zy = compose_deg(0, b, g), rx{}, want{};
                kx::rm3d_rot_xyz_to_rotmatrix(a, b, g, xyz, dir);
                // Written by column: (1, 0, 0), (0, cos, sin), (0, -sin, cos). Here a serves as
                // the angle about x, b about y and g about z.
                rx = {1, 0, 0, 0, std::cos(a * kRad), std::sin(a * kRad), 0, -std::sin(a * kRad), std::cos(a * kRad)};
                kx::mulrotmat(zy, rx, want);
                EXPECT_LT(max_diff(xyz, want), 1e-14);
                // A further rotation composes from the left; the inverse is the transpose.
                double ro[3], io[3];
                kx::rm3d_rotate_euler_angles(a, b, g, 15, 25, 35, ro[0], ro[1], ro[2]);
                rot_matrix r1 = compose_deg(a, b, g), r2 = compose_deg(15, 25, 35), prod{};
                kx::mulrotmat(r2, r1, prod);
                // Compared as matrices, because the composed rotation may come near a pole or a
                // half turn, where close rotations can have very different angles.
                EXPECT_LT(max_diff(compose_deg(ro[0], ro[1], ro[2]), prod), 1e-12);
                kx::rm3d_invert_euler_angles(a, b, g, io[0], io[1], io[2]);
                // inverserot_1 transposes r1 in place, unlike inverserot_2 with its separate
                // output, so this has to come after the product that still needs the original r1.
                kx::inverserot_1(r1);
                EXPECT_LT(max_diff(compose_deg(io[0], io[1], io[2]), r1), 1e-12);
            }
        }
    }
}

TEST(Directions, VectorsToAnglesAndBack) {
    // Gamma has no meaning on the z axis and is expected to be 0 there, as for the zero vector. In
    // the last case x and y are negligible beside z = 1e20, so it counts as a pole too; taken
    // alone they would give a gamma of 90.
    const struct {
        vec3 v;
        double beta, gamma;
    } cases[] = {{{0, 0, -2}, 180, 0}, {{0, 1, 0}, 90, 90}, {{0, 0, 0}, 0, 0},     {{0, 0, 5}, 0, 0},
                 {{-1, 0, 0}, 90, 180}, {{0, -3, 0}, 90, -90}, {{1, 1, 0}, 90, 45}, {{1e-12, 1, 1e20}, 0, 0}};
    for (const auto& c : cases) {
        double b = -1, g = -1;
        kx::direction_vector_to_euler(c.v, b, g);
        EXPECT_NEAR(b, c.beta, 1e-12);
        EXPECT_NEAR(g, c.gamma, 1e-12);
    }
    // Copies of the angles are folded into -180 ... 180 before the sines and cosines.
    vec3 v{};
    // 190 folds to -170 and 370 to 10. The expected values use the folded angles in the same
    // expressions, which permits exact equality.
    const double beta = 190, gamma = 370;
    kx::euler_to_direction_vector(beta, gamma, v);
    EXPECT_EQ(beta, 190);
    EXPECT_EQ(v[2], std::cos(-170 * kRad));
    EXPECT_EQ(v[0], std::cos(10 * kRad) * std::sin(-170 * kRad));
}

TEST(Vectors, ProductsAnglesAndNorms) {
    double s = 0, angle = -1;
    kx::inner_a_product({2, 0, 0}, {5, 0, 0}, s, angle);
    EXPECT_EQ(angle, 0.0);
    // Rounding may put the normalised product of parallel vectors just outside [-1, 1].
    for (double f = 0.1; f < 3; f += 0.1) {
        kx::inner_a_product({f, f, f}, {3 * f, 3 * f, 3 * f}, s, angle);
        // The arc cosine is steep near 1: a cosine just 1.1e-16 below 1 already means about 8.5e-7
        // degrees, so a much tighter limit would fail on rounding alone.
        EXPECT_NEAR(angle, 0.0, 1e-5);
        kx::inner_a_product({f, 0.7 * f, f}, {-f, -0.7 * f, -f}, s, angle);
        EXPECT_NEAR(angle, 180.0, 1e-5);
    }
    kx::inner_a_product({1, 2, 3}, {-2, -4, -6}, s, angle);
    // The product in s is not normalised: -2 - 8 - 18 = -28. The angle is in degrees.
    EXPECT_EQ(angle, 180.0);
    EXPECT_EQ(s, -28.0);
    kx::inner_a_product({1, 0, 0}, {0, 0, 2}, s, angle);
    EXPECT_NEAR(angle, 90.0, 1e-12);
    // Flushing first keeps text still buffered from earlier calls out of the capture; the second
    // flush brings the warning into it.
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    kx::inner_a_product({0, 0, 0}, {1, 0, 0}, s, angle);
    kx::flush_all_units();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " **WARNING (in INNER_A_PRODUCT): zero norm vector used\n");
    EXPECT_EQ(angle, 0.0);

    vec3 c{};
    kx::outerprod({1, 0, 0}, {0, 1, 0}, c);
    EXPECT_EQ(c, (vec3{0, 0, 1}));
    double norm = 0;
    // The count of 3 limits both the norm, sqrt(9 + 16 + 144) = 13, and the scaling, so the fourth
    // element keeps its 99.
    std::vector<double> v = {3, 4, 12, 99};
    kx::vectornorm(v, 3, norm);
    EXPECT_EQ(norm, 13.0);
    EXPECT_EQ(v, (std::vector<double>{3.0 / 13, 4.0 / 13, 12.0 / 13, 99}));
    // A zero vector must be left as it is, since dividing by its norm would fill it with NaN.
    std::vector<double> zero = {0, 0};
    kx::vectornorm(zero, 2, norm);
    EXPECT_EQ(norm, 0.0);
    EXPECT_EQ(zero, (std::vector<double>{0, 0}));
    vec3 w{};
    kx::rotdir({1, 0, 0}, w, compose(0, 1, 1, 0, 1, 0));  // Rz(90)
    EXPECT_NEAR(w[1], 1.0, 1e-15);
}

TEST(Print3x3, Layout) {
    rot_matrix m{};
    vec3 dir{};
    kx::rotmatrix(0, 90, 0, m, dir);
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    // Trailing blanks of the title are dropped, and an all-blank title leaves just one empty line
    // above the rows.
    kx::print3x3(6, "Rotation   ", m);
    kx::print3x3(6, "   ", m);
    kx::flush_all_units();
    // The text runs row by row although storage is by column, so element (3, 1) = -1 starts the
    // last row. Unlike a numeric comparison, the text also fixes the sign of the zero in (1, 2).
    const std::string rows =
        "   0.000000      -0.000000       1.000000     \n"
        "   0.000000       1.000000       0.000000     \n"
        "  -1.000000       0.000000       0.000000     \n\n";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n Rotation\n\n" + rows + "\n" + rows);
}

TEST(SymmetryFactor, PointGroupNames) {
    // Cyclic names give their fold and dihedral ones twice the fold: D5 gives 10. Blanks around a
    // name are ignored and a fold of 0 counts as 1. A missing number or trailing text is an error,
    // and the factor is then still set to 1.
    const struct {
        const char* name;
        double factor;
        std::int64_t ierr;
    } cases[] = {{"C7", 7, 0},  {"D5", 10, 0}, {"CY5", 5, 0},  {"DY3", 6, 0},  {"I", 60, 0},
                 {"O", 24, 0},  {"T", 12, 0},  {"NONE", 1, 0}, {"  C12 ", 12, 0}, {"C0", 1, 0},
                 {"X3", 1, 1},  {"C", 1, 1},   {"C5X", 1, 1},  {"", 1, 1}};
    for (const auto& c : cases) {
        double f = -1;
        std::int64_t ierr = -1;
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        kx::get_symmetry_factor(c.name, f, false, ierr);
        kx::flush_all_units();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(f, c.factor) << c.name;
        EXPECT_EQ(ierr, c.ierr) << c.name;
    }
    double f = 0;
    std::int64_t ierr = 0;
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    // The flag set to true enables the message; the loop above passes false and expects silence
    // even for the names that fail.
    kx::get_symmetry_factor("X3", f, true, ierr);
    kx::flush_all_units();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n **ERROR: Unknown pointgroup symmetry found\n          in GET_SYMMETRY_FACTOR: X3\n");
}

}  // namespace
