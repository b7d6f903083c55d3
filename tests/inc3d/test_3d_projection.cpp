// Forward projection of volumes: the projection along z, rotated volumes against pre-rotated
// copies, single voxels landing where the geometry puts them, the operation modes and the errors.
#include "inc3d/3d_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace {

using Vec = std::vector<double>;
using kx::vec3;

// Positions count from 1, with iy fastest, then ix, then iz. In a 16-cube, voxel (9, 9, 3) is
// element 8 + 16 * (8 + 16 * 2) = 648.
std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t iz, std::int64_t nx, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * ((ix - 1) + nx * (iz - 1)));
}

// Values lie between 0.5 and 2, so no voxel is 0. This matters because the projection does not
// count zero voxels, and the tests expect a count of n cubed.
Vec random_volume(std::int64_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    Vec v(static_cast<std::size_t>(n * n * n));
    for (double& x : v) x = u(gen);
    return v;
}

// The numbers start at -1, which no successful call is expected to return, so a field left unset
// shows up in the comparisons.
struct Projection {
    Vec image;
    std::int64_t nxo = -1, nyo = -1, count = -1, ierr = -1;
    std::string out;
};

Projection project(const Vec& vol, std::int64_t nx, std::int64_t ny, std::int64_t nz, vec3 euler,
                   const std::string& op, const std::string& interp, double threshold = -1e30,
                   vec3 centre = {0, 0, 0}, bool print = false, std::size_t size = 0) {
    Projection p;
    // The image starts at -99 so that untouched pixels can be told from cleared ones. A size of 0
    // selects the roomy default, which also holds the 72 by 72 image of the oblique mode.
    p.image.assign(size ? size : static_cast<std::size_t>(4 * 72 * 72), -99.0);
    // Text still waiting in the units from earlier work must leave before the capture starts, or
    // it would be counted as output of this call.
    kx::flush_all_units();
    testing::internal::CaptureStdout();
    kx::inc3d_forward(vol, nx, ny, nz, p.image, p.nxo, p.nyo, euler, centre, op, interp, threshold, p.count,
                      print, p.ierr);
    // The units keep their own buffers, so they are flushed before the capture ends; otherwise the
    // text of this call could be missing from out.
    kx::flush_all_units();
    p.out = testing::internal::GetCapturedStdout();
    // The image is cut to the projection only after success. After an error it keeps its full
    // length, so a test can check that the whole array is untouched.
    if (p.ierr == 0) p.image.resize(static_cast<std::size_t>(p.nxo * p.nyo));
    return p;
}

// R = Rz(gamma) Ry(beta) Rz(alpha), row-major, computed here from the convention itself.
std::array<std::array<double, 3>, 3> rotation(double a, double b, double g) {
    const double d = 3.141592653589793 / 180.0;
    auto rz = [&](double t) {
        return std::array<std::array<double, 3>, 3>{{{std::cos(t * d), -std::sin(t * d), 0}, {std::sin(t * d), std::cos(t * d), 0}, {0, 0, 1}}};
    };
    const std::array<std::array<double, 3>, 3> ry{{{std::cos(b * d), 0, std::sin(b * d)}, {0, 1, 0}, {-std::sin(b * d), 0, std::cos(b * d)}}};
    auto mul = [](const auto& p, const auto& q) {
        std::array<std::array<double, 3>, 3> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
        return r;
    };
    // The factor on the right acts first, so alpha turns before beta and gamma. For (90, 0, 0) the
    // product is Rz(90), with r[0][1] = -1 and r[1][0] = 1.
    return mul(rz(g), mul(ry, rz(a)));
}

TEST(inc3dForward, ProjectionAlongZIsTheSumOverSections) {
    const std::int64_t n = 32;
    const Vec vol = random_volume(n, 7);
    Vec sum(static_cast<std::size_t>(n * n), 0.0);
    // The sum runs over iz for each pixel, and pixels are stored like one section, with iy
    // fastest.
    for (std::int64_t iz = 1; iz <= n; ++iz)
        for (std::int64_t ix = 1; ix <= n; ++ix)
            for (std::int64_t iy = 1; iy <= n; ++iy) sum[static_cast<std::size_t>((ix - 1) * n + iy - 1)] += vol[at(ix, iy, iz, n, n)];
    // Every kernel is exact at whole positions where it reaches; "HE" scatters nothing.
    struct Case {
        const char* interp;
        std::int64_t lo, hi;  // the pixels compared
    };
    // Each kernel is compared between its own limits, the same for rows and columns: "SP", "NA"
    // and "WI" leave out a border, and "NE" leaves out the last row and column.
    for (const Case& c : {Case{"BI", 1, 32}, Case{"SINC", 1, 32}, Case{"SP", 4, 28}, Case{"NA", 4, 28},
                          Case{"WI", 4, 28}, Case{"NE", 1, 31}}) {
        SCOPED_TRACE(c.interp);
        const Projection p = project(vol, n, n, n, {0, 0, 0}, "PROJECT", c.interp);
        ASSERT_EQ(p.ierr, 0);
        ASSERT_EQ(p.nxo, 32);
        EXPECT_EQ(p.count, n * n * n);
        for (std::int64_t ix = c.lo; ix <= c.hi; ++ix)
            for (std::int64_t iy = c.lo; iy <= c.hi; ++iy) {
                const std::size_t k = static_cast<std::size_t>((ix - 1) * n + iy - 1);
                ASSERT_NEAR(p.image[k], sum[k], 1e-9) << ix << "," << iy;
            }
    }
    const Projection he = project(vol, n, n, n, {0, 0, 0}, "FO", "HE");
    // The voxels are counted although this kernel adds nothing. The image of zeros also shows that
    // the -99 filling was cleared.
    EXPECT_EQ(he.count, n * n * n);
    EXPECT_EQ(he.image, Vec(static_cast<std::size_t>(n * n), 0.0));
}

TEST(inc3dForward, RotatedVolumeProjectsAsItsPreRotatedCopy) {
    // Quarter and half turns move voxels onto voxels: the copy rotated by hand (voxel c + d to
    // c + M d, M the transpose of R) projected along z must equal the projection at the angles.
    const std::int64_t n = 15, c = 8;
    const Vec vol = random_volume(n, 11);
    const vec3 angles[] = {{90, 0, 0}, {0, 90, 0}, {0, 90, 90}, {90, 90, 0}, {0, 180, 0}, {-90, 90, 180}};
    for (const vec3& e : angles) {
        SCOPED_TRACE(std::to_string(e[0]) + "," + std::to_string(e[1]) + "," + std::to_string(e[2]));
        const auto r = rotation(e[0], e[1], e[2]);
        Vec copy(vol.size(), 0.0);
        for (std::int64_t iz = 1; iz <= n; ++iz)
            for (std::int64_t ix = 1; ix <= n; ++ix)
                for (std::int64_t iy = 1; iy <= n; ++iy) {
                    const double d[3] = {double(ix - c), double(iy - c), double(iz - c)};
                    std::int64_t q[3];
                    // Summing over the first index of r applies the transpose, and llround removes
                    // the residue of the sines and cosines. For (90, 0, 0), voxel (9, 8, 8) goes
                    // to (8, 7, 8).
                    for (int i = 0; i < 3; ++i)
                        q[i] = c + std::llround(r[0][i] * d[0] + r[1][i] * d[1] + r[2][i] * d[2]);
                    copy[at(q[0], q[1], q[2], n, n)] = vol[at(ix, iy, iz, n, n)];
                }
        for (const char* interp : {"BI", "SP"}) {
            const Projection rotated = project(vol, n, n, n, e, "PR", interp);
            // Both projections use the same kernel, so whatever it does at the border affects them
            // alike and the full images can be compared.
            const Projection reference = project(copy, n, n, n, {0, 0, 0}, "PR", interp);
            ASSERT_EQ(rotated.ierr, 0);
            for (std::size_t k = 0; k < rotated.image.size(); ++k)
                ASSERT_NEAR(rotated.image[k], reference.image[k], 1e-9) << interp << " pixel " << k;
        }
    }
}

TEST(inc3dForward, PointVoxelLandsAtItsProjectedPosition) {
    struct Case {
        std::int64_t nx, ny, nz;
        vec3 euler, centre;
        std::int64_t ix, iy, iz;
        std::int64_t side;
    };
    const Case cases[] = {
        {32, 32, 32, {30, 40, 50}, {0, 0, 0}, 20, 12, 9, 32},
        {32, 32, 32, {-70, 120, 10}, {0, 0, 0}, 5, 27, 22, 32},
        {32, 48, 16, {15, 75, -35}, {0, 0, 0}, 10, 40, 3, 48},      // side of the largest size
        {32, 32, 32, {0, 0, 0}, {10.4, 20.6, 3}, 12, 22, 30, 32},   // centre rounded to (10, 21, 3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.euler[0]) + "," + std::to_string(c.euler[1]) + "," + std::to_string(c.euler[2]));
        Vec vol(static_cast<std::size_t>(c.nx * c.ny * c.nz), 0.0);
        vol[at(c.ix, c.iy, c.iz, c.nx, c.ny)] = 2.0;
        // With a threshold of 0 the empty voxels are still left out, so the count is 1 for the
        // single bright voxel.
        const Projection p = project(vol, c.nx, c.ny, c.nz, c.euler, "PR", "BI", 0.0, c.centre);
        ASSERT_EQ(p.ierr, 0);
        ASSERT_EQ(p.nxo, c.side);
        ASSERT_EQ(p.nyo, c.side);
        EXPECT_EQ(p.count, 1);
        // A centre of (0, 0, 0) stands for the default n/2 + 1 on each axis; other centres are
        // rounded to whole voxels.
        const bool centred = c.centre == vec3{0, 0, 0};
        const double cen[3] = {centred ? double(c.nx / 2 + 1) : std::round(c.centre[0]),
                               centred ? double(c.ny / 2 + 1) : std::round(c.centre[1]),
                               centred ? double(c.nz / 2 + 1) : std::round(c.centre[2])};
        const double d[3] = {c.ix - cen[0], c.iy - cen[1], c.iz - cen[2]};
        const auto r = rotation(c.euler[0], c.euler[1], c.euler[2]);
        // The rotation centre lands on this pixel whatever centre was chosen in the volume. In the
        // last case x is 17 + (12 - 10) = 19 and y is 17 + (22 - 21) = 18.
        const double pc = double(c.side / 2 + 1);
        // The columns of R are used, which is the transpose acting on d. The third component is
        // not needed, since the projection runs along it.
        const double x = pc + r[0][0] * d[0] + r[1][0] * d[1] + r[2][0] * d[2];
        const double y = pc + r[0][1] * d[0] + r[1][1] * d[1] + r[2][1] * d[2];
        // The cast cuts toward zero, which equals rounding down here because the positions in
        // these cases are positive.
        const std::int64_t x0 = static_cast<std::int64_t>(x), y0 = static_cast<std::int64_t>(y);
        const double fx = x - double(x0), fy = y - double(y0);
        Vec want(static_cast<std::size_t>(c.side * c.side), 0.0);
        auto put = [&](std::int64_t i, std::int64_t j, double w) { want[static_cast<std::size_t>((i - 1) * c.side + j - 1)] += 2.0 * w; };
        // The voxel's value is shared among the four pixels around its position, with weights that
        // add up to 1. At a whole position fx and fy are 0 and the first pixel gets everything.
        put(x0, y0, (1 - fx) * (1 - fy));
        put(x0 + 1, y0, fx * (1 - fy));
        put(x0, y0 + 1, (1 - fx) * fy);
        put(x0 + 1, y0 + 1, fx * fy);
        for (std::size_t k = 0; k < want.size(); ++k) ASSERT_NEAR(p.image[k], want[k], 1e-9) << "pixel " << k;
    }
}

TEST(inc3dForward, ObliqueModeUsesTheLargerProjection) {
    Vec vol(32 * 48 * 16, 0.0);
    vol[at(16, 24, 8, 32, 48)] = 1.0;
    const Projection p = project(vol, 32, 48, 16, {10, 20, 30}, "PR", "OB");
    ASSERT_EQ(p.ierr, 0);
    // The largest size is 48, and the oblique image has one and a half times that side, where "BI"
    // gives 48 for a volume of this shape.
    EXPECT_EQ(p.nxo, 72);
    EXPECT_EQ(p.nyo, 72);
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.out, "");  // no angle line without the print flag
}

TEST(inc3dForward, VoxelsLandingOutsideLeaveTheBorderAsItWas) {
    // Centre (1, 1, 1) of an 8-cube: voxel (4, 4, 1) lands on the last pixel (8, 8), voxel
    // (5, 5, 1) after it beyond the projection; the border pixel keeps its value.
    Vec vol(512, 0.0);
    vol[at(4, 4, 1, 8, 8)] = 3.0;
    vol[at(5, 5, 1, 8, 8)] = 4.0;
    const Projection p = project(vol, 8, 8, 8, {0, 0, 0}, "PR", "BI", 0.0, {1, 1, 1});
    ASSERT_EQ(p.ierr, 0);
    // The count covers voxels that pass the threshold, including the one that lands beyond the
    // image. The projection centre is pixel 5, so voxel 4 goes to 4 - 1 + 5 = 8 and voxel 5 to 9.
    EXPECT_EQ(p.count, 2);
    EXPECT_DOUBLE_EQ(p.image[63], 3.0);
    double total = 0.0;
    for (double v : p.image) total += v;
    // A total equal to the one border value shows that nothing of the 4 was written to another
    // pixel.
    EXPECT_DOUBLE_EQ(total, 3.0);
}

TEST(inc3dForward, OperationModesThresholdAndCount) {
    const std::int64_t n = 16;
    Vec vol(static_cast<std::size_t>(n * n * n), 0.0);
    // This voxel and the next share pixel (9, 9) in sections 3 and 12. The third lands alone on
    // (4, 6).
    vol[at(9, 9, 3, n, n)] = 5.0;
    vol[at(9, 9, 12, n, n)] = 1.0;
    vol[at(4, 6, 7, n, n)] = 0.5;

    // Mask: every touched pixel becomes 1, the rest stays 0.
    const Projection mask = project(vol, n, n, n, {0, 0, 0}, "MASK", "BI", 0.0);
    Vec want(static_cast<std::size_t>(n * n), 0.0);
    // Pixel (9, 9) is element 8 * 16 + 8 and pixel (4, 6) is 3 * 16 + 5. The first receives two
    // voxels, yet the mask stays at 1.
    want[8 * n + 8] = want[3 * n + 5] = 1.0;
    EXPECT_EQ(mask.image, want);

    // Threshold: only values at or above it, and never a zero voxel.
    EXPECT_EQ(project(vol, n, n, n, {0, 0, 0}, "PR", "BI", 1.0).count, 2);
    EXPECT_EQ(project(vol, n, n, n, {0, 0, 0}, "PR", "BI", 0.0).count, 3);
    Vec negative(vol.size(), -1.0);
    const Projection none = project(negative, n, n, n, {0, 0, 0}, "PR", "BI", 0.0);
    EXPECT_EQ(none.count, 0);
    // The image is cleared even when no voxel passes.
    EXPECT_EQ(none.image, Vec(static_cast<std::size_t>(n * n), 0.0));

    // Surface: -12.5 everywhere untouched, the largest depth 20 (z - c)/nz where voxels land.
    const Projection empty = project(Vec(vol.size(), 0.0), n, n, n, {0, 0, 0}, "SU", "XX");
    ASSERT_EQ(empty.ierr, 0);
    EXPECT_EQ(empty.image, Vec(static_cast<std::size_t>(n * n), -12.5));
    const Projection surface = project(vol, n, n, n, {0, 0, 0}, "SURF", "", 0.0);
    // Section 12 gives 20 * 3/16 = 3.75 and section 3 gives -7.5, so the larger depth must win
    // whichever voxel comes first.
    EXPECT_DOUBLE_EQ(surface.image[8 * n + 8], 20.0 * (12 - 9) / 16.0);
    EXPECT_DOUBLE_EQ(surface.image[3 * n + 5], 20.0 * (7 - 9) / 16.0);
    EXPECT_DOUBLE_EQ(surface.image[0], -12.5);
}

TEST(inc3dForward, PrintLineAndRefusals) {
    const Vec vol(8 * 8 * 8, 1.0);
    const Projection p = project(vol, 8, 8, 8, {10, 90, -45}, "PR", "BI", 0.0, {0, 0, 0}, true);
    // The last three numbers are the third column of R: cos(gamma) sin(beta), sin(gamma) sin(beta)
    // and cos(beta). For beta 90 and gamma -45 that is 0.7071, -0.7071 and 0; alpha has no
    // influence.
    EXPECT_EQ(p.out, "      10.00     90.00    -45.00         0.7071   -0.7071    0.0000\n");

    struct Case {
        const char* op;
        const char* interp;
        std::size_t size;
        const char* message;
    };
    const Case cases[] = {
        {"XX", "BI", 0, "\n **ERROR: No MODE_OF_OPERATION defined\n"},
        {"PR", "ZZ", 0, "\n **ERROR: No MODE_OF_INTERPOLATION defined\n"},
        {"PR", "BI", 63, "\n **ERROR: 64 projection pixels do not fit an array of 63 values (INC3D_FORWARD)\n"},
    };
    for (const Case& c : cases) {
        // The table's 0 is replaced by 100, because project would take 0 as its large default. An
        // array of 100 holds the 64 pixels, so the first two cases fail for their names alone.
        const Projection bad = project(vol, 8, 8, 8, {0, 0, 0}, c.op, c.interp, 0.0, {0, 0, 0}, false, c.size ? c.size : 100);
        EXPECT_EQ(bad.ierr, 1) << c.op << c.interp;
        EXPECT_EQ(bad.out, c.message);
        EXPECT_EQ(bad.image, Vec(c.size ? c.size : 100, -99.0));  // nothing written
    }
}

}  // namespace
