// Polar resampling: sizes and radii at their limits, resampling against closed forms, spreading
// back onto the cartesian grid, and the fatal path of missing cartesian sizes.
#include "inc2d/interpol_polar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace {

using Vec = std::vector<double>;
constexpr double kTwoPi = 6.283185307179586;

// An nx x ny image of f(dx, dy), dx = ix - cx across lines, dy = iy - cy along a line.
template <class F>
Vec image_of(std::int64_t nx, std::int64_t ny, F f) {
    Vec im(static_cast<std::size_t>(nx * ny));
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy)
            im[static_cast<std::size_t>((ix - 1) * ny + iy - 1)] =
                f(static_cast<double>(ix - (nx / 2 + 1)), static_cast<double>(iy - (ny / 2 + 1)));
    return im;
}

TEST(inc2dPolar, SizesAndRadiiAtTheirLimits) {
    struct Case {
        std::int64_t nx, ny;
        double inner, outer;
        const char* mode;
        std::int64_t over;
        double inner_px, outer_px;
        std::int64_t over_out, nrings, nangles;
    };
    const Case cases[] = {
        {64, 64, 0.0, 0.0, "FULL", 0, 1.0, 32.0, 4, 32, 128},     // defaults
        {100, 80, 0.5, 0.9, "FULL", 4, 20.0, 36.0, 4, 17, 160},   // fractions of 40
        {64, 64, 1.0, 1.0, "FULL", 2, 1.0, 1.0, 2, 1, 64},        // one ring of radius 1
        {64, 64, 3.0, 50.0, "FULL", 4, 3.0, 32.0, 4, 30, 128},    // outer cut to half the side
        {64, 64, 0.0, 1.0, "FULL", 4, 1.0, 32.0, 4, 32, 128},     // outer 1: the whole half
        {64, 64, 0.0, 0.0, "HALF", 4, 1.0, 32.0, 4, 32, 64},      // half a turn
        {64, 64, 20.0, 10.0, "FULL", 4, 20.0, 10.0, 4, 32, 128},  // outer inside inner: nx/2 rings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + " " + std::to_string(c.inner) + " " +
                     std::to_string(c.outer) + " " + c.mode);
        double in = -1, out = -1;
        kx::cart_cyl_fraction_2_pixel(c.inner, c.outer, c.nx, c.ny, in, out);
        EXPECT_DOUBLE_EQ(in, c.inner_px);
        EXPECT_DOUBLE_EQ(out, c.outer_px);
        std::int64_t over = c.over, nrings = 0, nangles = 0;
        kx::inc2d_cart2cyl_get_sizes(c.nx, c.ny, c.inner, c.outer, c.mode, over, nrings, nangles);
        EXPECT_EQ(over, c.over_out);
        EXPECT_EQ(nrings, c.nrings);
        EXPECT_EQ(nangles, c.nangles);
        // The resampler reports the same sizes.
        std::int64_t over2 = c.over, r2 = 0, a2 = 0;
        const Vec im(static_cast<std::size_t>(c.nx * c.ny), 1.0);
        Vec polar(static_cast<std::size_t>(c.nrings * c.nangles));
        kx::inc2d_cart_2_cyl(im, polar, c.nx, c.ny, c.inner, c.outer, r2, a2, c.mode, false, over2);
        EXPECT_EQ((std::vector<std::int64_t>{over2, r2, a2}), (std::vector<std::int64_t>{c.over_out, c.nrings, c.nangles}));
    }
}

TEST(inc2dPolar, StackSizesMatchWhatTheResamplerWrites) {
    // A non-positive oversampling counts as the resampler's default, so a stack sized by the
    // parameters is never overrun.
    std::int64_t nrings = 0, nangles = 0, nz = 0;
    kx::inc3d_cart_2_cyl_parameters(32, 32, 3, 0, 0.0, 0.0, nrings, nangles, nz);
    EXPECT_EQ((std::vector<std::int64_t>{nrings, nangles, nz}), (std::vector<std::int64_t>{16, 64, 3}));
    const Vec vol(32 * 32 * 3, 2.0);
    Vec stack(static_cast<std::size_t>(nrings * nangles * nz), -1.0);
    std::int64_t r = 0, a = 0, z = 0;
    kx::inc3d_cart_2_cyl(vol, 32, 32, 3, "HALF", 0, 0.0, 0.0, stack, r, a, z);
    EXPECT_EQ((std::vector<std::int64_t>{r, a, z}), (std::vector<std::int64_t>{16, 64, 3}));
    // Every section is resampled with the radial weighting: the inner ring (radius 1) of each
    // section carries 2 * 1/rho_w, rho_w = trunc(32*64/2)/(32*pi).
    const double rho_w = 1024.0 / (32.0 * 3.141592653589793);
    for (std::int64_t iz = 0; iz < 3; ++iz) {
        EXPECT_NEAR(stack[static_cast<std::size_t>(iz * 16 * 64 + 15 * 64 + 5)], 2.0 / rho_w, 1e-12);
        EXPECT_NEAR(stack[static_cast<std::size_t>(iz * 16 * 64 + 5)], 2.0, 1e-12);  // radius 16
    }
    // A stack buffer too short is refused and left alone.
    Vec short_stack(100, -1.0);
    testing::internal::CaptureStdout();
    kx::inc3d_cart_2_cyl(vol, 32, 32, 3, "FULL", 4, 0.0, 0.0, short_stack, r, a, z);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(INC3D_CART_2_CYL)"), std::string::npos);
    EXPECT_EQ(short_stack, Vec(100, -1.0));
}

TEST(inc2dPolar, RadiallySymmetricImageIsConstantAlongTheAngles) {
    // r^2 sampled bilinearly is rho^2 plus at most 0.5 (0.25 per axis), whatever the angle.
    const std::int64_t n = 64;
    const Vec im = image_of(n, n, [](double dx, double dy) { return dx * dx + dy * dy; });
    for (bool weighting : {false, true}) {
        std::int64_t over = 4, nrings = 0, nangles = 0;
        Vec polar(30 * 128);
        kx::inc2d_cart_2_cyl(im, polar, n, n, 0.0, 30.0, nrings, nangles, "FULL", weighting, over);
        ASSERT_EQ(nrings, 30);
        ASSERT_EQ(nangles, 128);
        const double rho_w = static_cast<double>(64 * 128 / 2) / (64.0 * 3.141592653589793);
        for (std::int64_t j = 1; j <= nrings; ++j) {
            const double rho = 1.0 + static_cast<double>(nrings - j);
            const double v = weighting && rho < rho_w ? rho / rho_w : 1.0;
            for (std::int64_t k = 0; k < nangles; ++k) {
                const double p = polar[static_cast<std::size_t>((j - 1) * nangles + k)] / v;
                EXPECT_GE(p, rho * rho - 1e-9) << "ring " << j << " angle " << k;
                EXPECT_LE(p, rho * rho + 0.5 + 1e-9) << "ring " << j << " angle " << k;
            }
        }
    }
}

TEST(inc2dPolar, OneAngularHarmonicFollowsItsFormula) {
    // A linear image is sampled exactly by the bilinear kernel: 3 rho sin(phi) - 2 rho cos(phi) + 5,
    // phi from the direction of increasing y towards increasing x; sample 0 at (cx, cy + rho).
    const Vec im = image_of(64, 48, [](double dx, double dy) { return 3.0 * dx - 2.0 * dy + 5.0; });
    for (const char* mode : {"FULL", "HALF"}) {
        std::int64_t over = 4, nrings = 0, nangles = 0;
        Vec polar(24 * 96, -7.0);
        kx::inc2d_cart_2_cyl(im, polar, 64, 48, 2.0, 20.0, nrings, nangles, mode, false, over);
        ASSERT_EQ(nrings, 19);
        ASSERT_EQ(nangles, std::string(mode) == "HALF" ? 48 : 96);
        for (std::int64_t j = 1; j <= nrings; ++j) {
            const double rho = 2.0 + static_cast<double>(nrings - j);
            for (std::int64_t k = 0; k < nangles; ++k) {
                const double phi = kTwoPi * static_cast<double>(k) / 96.0;
                EXPECT_NEAR(polar[static_cast<std::size_t>((j - 1) * nangles + k)],
                            3.0 * rho * std::sin(phi) - 2.0 * rho * std::cos(phi) + 5.0, 1e-9)
                    << mode << " ring " << j << " angle " << k;
            }
        }
        EXPECT_EQ(polar[static_cast<std::size_t>(nrings * nangles)], -7.0);  // nothing beyond the image
    }
}

TEST(inc2dPolar, ResamplingRefusesAShortPolarBuffer) {
    const Vec im(64 * 64, 1.0);
    Vec polar(100, -1.0);
    std::int64_t over = 0, nrings = 0, nangles = 0;
    testing::internal::CaptureStdout();
    kx::inc2d_cart_2_cyl(im, polar, 64, 64, 0.0, 0.0, nrings, nangles, "FULL", false, over);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("do not fit an array of 100 values (INC2D_CART_2_CYL)"),
              std::string::npos);
    EXPECT_EQ(polar, Vec(100, -1.0));
    EXPECT_EQ(nrings * nangles, 32 * 128);
}

TEST(inc2dPolar, SpreadingPutsEachSampleWhereItsRingAndAngleLie) {
    // One sample of 8 on ring j (radius 1 + nrings - j) at angle sample k: the full turn puts it
    // at one place, the half turn at that place and the opposite one.
    struct Case {
        const char* mode;
        bool weighting;
        std::int64_t j, k;  // k from 1
        std::vector<std::pair<std::int64_t, std::int64_t>> pixels;
        double weight;
    };
    const std::int64_t n = 32, nrings = 16, nangles = 64;
    const double rho_w = static_cast<double>(16 * 64) / (32.0 * 3.141592653589793);  // 10.19
    const Case cases[] = {
        {"FULL", true, 6, 1, {{17, 17 + 11}}, 1.0},           // radius 11 at phi 0: along +y
        {"FULL", true, 6, 17, {{17 + 11, 17}}, 1.0},          // phi pi/2: along +x
        {"FULL", false, 12, 33, {{17, 17 - 5}}, 5.0 / rho_w},  // radius 5, weighted when the flag is clear
        {"HALF", true, 6, 1, {{17, 28}, {17, 6}}, 1.0},       // the half turn on both halves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " ring " + std::to_string(c.j) + " angle " + std::to_string(c.k));
        Vec polar(static_cast<std::size_t>(nrings * nangles), 0.0);
        polar[static_cast<std::size_t>((c.j - 1) * nangles + c.k - 1)] = 8.0;
        Vec im(static_cast<std::size_t>(n * n), -3.0);
        std::int64_t over = 0;
        kx::inc2d_cyl_2_cart(im, polar, n, n, nrings, nangles, 0.0, c.mode, c.weighting, over);
        EXPECT_EQ(over, 4);
        Vec want(static_cast<std::size_t>(n * n), 0.0);
        for (const auto& [ix, iy] : c.pixels) want[static_cast<std::size_t>((ix - 1) * n + iy - 1)] += 8.0 * c.weight;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(im[i], want[i], 1e-9) << "element " << i;
    }
}

TEST(inc2dPolar, SpreadingOutsideTheImageAddsNothing) {
    // Ring radius 17 on a 32 x 32 image: samples near phi = pi/2 reach x = 34, beyond the last
    // line, after others have spread onto the last line. What those spread stays, and the total
    // is that of the samples inside.
    const std::int64_t n = 32, nrings = 2, nangles = 1024;
    Vec polar(static_cast<std::size_t>(nrings * nangles), 0.0);
    for (std::int64_t k = 0; k < nangles; ++k) polar[static_cast<std::size_t>(k)] = 1.0;  // ring 1: radius 17
    Vec im(static_cast<std::size_t>(n * n));
    std::int64_t over = 4;
    kx::inc2d_cyl_2_cart(im, polar, n, n, nrings, nangles, 16.0, "FULL", true, over);
    double inside = 0.0;
    for (std::int64_t k = 0; k < nangles; ++k) {
        const double phi = kTwoPi * static_cast<double>(k) / 1024.0;
        const double x = 17.0 + 17.0 * std::sin(phi), y = 17.0 + 17.0 * std::cos(phi);
        if (std::trunc(x) < 1 || std::trunc(x) > n || std::trunc(y) < 1 || std::trunc(y) > n) continue;
        // The bilinear weights of neighbours within the image.
        const double fx = x - std::trunc(x), fy = y - std::trunc(y);
        const bool xin = std::trunc(x) + 1 <= n, yin = std::trunc(y) + 1 <= n;
        inside += (1 - fx) * (1 - fy) + (xin ? fx * (1 - fy) : 0.0) + (yin ? (1 - fx) * fy : 0.0) +
                  (xin && yin ? fx * fy : 0.0);
    }
    double total = 0.0;
    for (double v : im) total += v;
    EXPECT_NEAR(total, inside, 1e-9);
}

TEST(inc2dPolarDeathTest, SpreadingWithoutCartesianSizesEndsTheProgram) {
    const Vec polar(4, 1.0);
    for (std::int64_t nx : {0, 8}) {
        const std::int64_t ny = nx == 0 ? 8 : -1;
        Vec im(64);
        std::int64_t over = 4;
        EXPECT_EXIT(
            {
                dup2(2, 1);
                kx::inc2d_cyl_2_cart(im, polar, nx, ny, 2, 2, 0.0, "FULL", false, over);
                kx::flush_all_units();
            },
            testing::ExitedWithCode(1),
            "\\*\\*ERROR: No carthesian output co-ordinates specified(.|\n)*INC2D_CYL_2_CART")
            << nx;
    }
}

}  // namespace
