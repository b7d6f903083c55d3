// Interpolation kernels: sampling by mode text, result rules, edges, scatter kernels as the
// transposes of the sampling kernels, back-projection interpolators and pixel pairs.
#include "inc2d/interpol_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace kx {
namespace {

using Vec = std::vector<double>;
using K = InterpolationKernel;

// An nx x ny image with pixel (ix, iy) = f(ix, iy).
Vec image_of(std::int64_t nx, std::int64_t ny, const std::function<double(double, double)>& f) {
    Vec v(static_cast<std::size_t>(nx * ny));
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy)
            v[static_cast<std::size_t>((ix - 1) * ny + iy - 1)] =
                f(static_cast<double>(ix), static_cast<double>(iy));
    return v;
}

double& px(Vec& v, std::int64_t ny, std::int64_t ix, std::int64_t iy) {
    return v[static_cast<std::size_t>((ix - 1) * ny + iy - 1)];
}

double widened(K k, double x, double y, const Vec& im, std::int64_t nx, std::int64_t ny,
               double angle = 0.0) {
    double wx = 0, wy = 0, w = 0;
    inc2d_prepare_widening(angle, wx, wy, w);
    return inc2d_sample(k, x, y, im, nx, ny, wx, wy, w);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(InterpolationMode, FirstLettersChooseTheKernel) {
    const std::pair<const char*, K> cases[] = {
        {"W", K::widening},   {"WIDENING", K::widening}, {"SINC", K::sinc},
        {"SI", K::sinc},      {"SPLINE", K::spline},     {"SMITH", K::smith_bilinear},
        {"NEAREST", K::nearest}, {"BILINEAR", K::bilinear}, {"S", K::bilinear},
        {"", K::bilinear},    {"LINEAR", K::bilinear},   {"sinc", K::bilinear},
    };
    for (const auto& [mode, kernel] : cases) EXPECT_EQ(interpolation_kernel(mode), kernel) << mode;
}

TEST(Sampling, EveryKernelIsExactAtGridPoints) {
    const std::int64_t nx = 40, ny = 48;
    const Vec im = image_of(nx, ny, [](double x, double y) { return std::sin(x) * 7 + y * y / 9; });
    for (const char* mode : {"BI", "N", "SM", "SI", "SP", "W"}) {
        for (auto [ix, iy] : {std::pair{5, 6}, {20, 31}, {35, 8}}) {
            const double got = widened(interpolation_kernel(mode), ix, iy, im, nx, ny);
            EXPECT_NEAR(got, im[static_cast<std::size_t>((ix - 1) * ny + iy - 1)], 1e-9)
                << mode << " at " << ix << "," << iy;
        }
    }
}

TEST(Sampling, KnownValuesBetweenGridPoints) {
    const std::int64_t nx = 12, ny = 14;
    const Vec lin = image_of(nx, ny, [](double x, double y) { return 3 * x - 2 * y + 5; });
    const Vec quad = image_of(nx, ny, [](double x, double y) { return x * x - 0.5 * y * y + x * y; });
    struct Case {
        const char* mode;
        const Vec* im;
        double x, y, want;
    };
    const Case cases[] = {
        {"BI", &lin, 5.25, 6.5, 3 * 5.25 - 2 * 6.5 + 5},
        {"SM", &lin, 5.75, 6.125, 3 * 5.75 - 2 * 6.125 + 5},
        {"W", &lin, 5.3, 7.9, 3 * 5.3 - 2 * 7.9 + 5},  // 0 degrees: bilinear
        {"SP", &lin, 5.3, 7.9, 3 * 5.3 - 2 * 7.9 + 5},
        {"SP", &quad, 6.4, 5.7, 6.4 * 6.4 - 0.5 * 5.7 * 5.7 + 6.4 * 5.7},  // cubic convolution keeps quadratics
        {"N", &lin, 5.4, 6.6, 3 * 5 - 2 * 7 + 5},
        {"N", &lin, 5.5, 6.49, 3 * 6 - 2 * 6 + 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(widened(interpolation_kernel(c.mode), c.x, c.y, *c.im, nx, ny), c.want, 1e-12)
            << c.mode << " at " << c.x << "," << c.y;

    // One dimension: linear between values, the last value at x = n, nothing outside.
    const Vec line = {1, 3, 7};
    double r = 10;
    inc1d_get_linear(r, 1.5, line, 3);
    EXPECT_DOUBLE_EQ(r, 12);
    r = 0;
    inc1d_get_linear(r, 3.0, line, 3);
    EXPECT_DOUBLE_EQ(r, 7);
    for (double x : {0.99, 3.01, kNan}) {
        r = 1;
        inc1d_get_linear(r, x, line, 3);
        EXPECT_EQ(r, 1) << x;
    }
}

TEST(Sampling, PartitionOfUnity) {
    const std::int64_t nx = 20, ny = 24;
    const Vec c = image_of(nx, ny, [](double, double) { return 7.0; });
    for (const char* mode : {"BI", "SM", "SP", "W"})
        for (auto [x, y] : {std::pair{4.3, 5.9}, {10.5, 10.5}, {16.01, 19.99}})
            EXPECT_NEAR(widened(interpolation_kernel(mode), x, y, c, nx, ny), 7.0, 1e-12) << mode;
    // The widening tent keeps a constant at every angle, not only at multiples of 90 degrees; so
    // does its deconvolution form, whose centre weights then sum to 1 over a sample's footprint.
    for (double angle : {30.0, 45.0, 60.0, 137.0})
        for (auto [x, y] : {std::pair{8.3, 9.9}, {10.5, 10.5}, {11.0, 12.0}}) {
            EXPECT_NEAR(widened(K::widening, x, y, c, nx, ny, angle), 7.0, 1e-12) << angle;
            double wx = 0, wy = 0, w = 0, r = 0, ps = 0;
            inc2d_prepare_widening(angle, wx, wy, w);
            inc2d_get_widening_deconv(r, x, y, c, nx, ny, 1.0, wx, wy, w, false, false, ps);
            EXPECT_NEAR(r, 7.0, 1e-12) << angle;
        }
}

TEST(Sampling, EdgesAndOutsidePositions) {
    const std::int64_t nx = 10, ny = 12;
    const Vec im = image_of(nx, ny, [](double x, double y) { return 100 * x + y; });
    auto bil = [&](double x, double y, double r = 0, bool zero = false) {
        inc2d_get_bilinear(r, x, y, im, nx, ny, 1.0, zero);
        return r;
    };
    // Beyond the last line the missing neighbour's weight is lost.
    EXPECT_DOUBLE_EQ(bil(nx + 0.5, 4), 0.5 * (100 * nx + 4));
    EXPECT_DOUBLE_EQ(bil(nx, ny), 100 * nx + ny);
    // trunc, not floor: x between 0 and 1 is outside; outside turns an empty marker into 0.
    EXPECT_EQ(bil(0.7, 4, 5), 5);
    EXPECT_EQ(bil(-0.5, 4, kInterpolationEmpty), 0);
    EXPECT_EQ(bil(nx + 1.0, 4, kInterpolationEmpty), 0);
    EXPECT_EQ(bil(3.5, 4.5, kInterpolationEmpty), 354.5);
    // Nearest samples the last line and the last pixel of a line; beyond them it adds 0.
    EXPECT_EQ(widened(K::nearest, nx, 3, im, nx, ny), 100 * nx + 3);
    EXPECT_EQ(widened(K::nearest, 3, ny, im, nx, ny), 300 + ny);
    EXPECT_EQ(widened(K::nearest, nx + 0.45, ny + 0.45, im, nx, ny), 100 * nx + ny);
    EXPECT_EQ(widened(K::nearest, nx + 0.5, 3, im, nx, ny), 0);
    EXPECT_EQ(widened(K::nearest, 3, ny + 0.5, im, nx, ny), 0);
    EXPECT_EQ(widened(K::nearest, 0.45, 3, im, nx, ny), 0);
    EXPECT_EQ(widened(K::nearest, 0.6, 3, im, nx, ny), 103);
    // Smith needs all four pixels.
    EXPECT_EQ(widened(K::smith_bilinear, nx + 0.0, 3, im, nx, ny), 0);
    EXPECT_EQ(widened(K::smith_bilinear, nx - 0.5, 3, im, nx, ny), 100 * (nx - 0.5) + 3);

    // Spline and widening: outside without the zero flag leaves the result, with it zeroes it.
    double wx = 0, wy = 0, w = 0;
    inc2d_prepare_widening(0, wx, wy, w);
    for (auto [x, y] : {std::pair{2.5, 6.0}, {9.5, 6.0}, {5.0, 11.5}}) {
        for (bool zero : {false, true}) {
            double rs = kInterpolationEmpty, rw = kInterpolationEmpty;
            inc2d_get_spline(rs, x, y, im, nx, ny, 1.0, zero);
            inc2d_get_widening(rw, x, y, im, nx, ny, 1.0, wx, wy, w, zero);
            EXPECT_EQ(rs, zero ? 0 : kInterpolationEmpty) << x << "," << y;
            EXPECT_EQ(rw, zero ? 0 : kInterpolationEmpty) << x << "," << y;
        }
    }
    // Spline accepts 3 ... n - 2; widening 3 < trunc(1 + x - w) < n - 3.
    double r = 0;
    inc2d_get_spline(r, 3, nx - 2, im, nx, ny, 1.0, false);
    EXPECT_NEAR(r, 300 + nx - 2, 1e-12);
    r = 0;
    inc2d_get_widening(r, 3.9, 5, im, nx, ny, 1.0, wx, wy, w, false);
    EXPECT_EQ(r, 0);
    inc2d_get_widening(r, 5, 6, im, nx, ny, 1.0, wx, wy, w, false);
    EXPECT_DOUBLE_EQ(r, 506);
}

TEST(Sampling, ZeroPropagationAndScale) {
    const std::int64_t nx = 8, ny = 8;
    Vec im = image_of(nx, ny, [](double x, double) { return x > 4 ? 2.0 : 0.0; });
    double r = 5;
    inc2d_get_bilinear(r, 2.5, 3.5, im, nx, ny, 1.0, true);  // all four neighbours 0
    EXPECT_EQ(r, 0);
    r = 0;
    inc2d_get_bilinear(r, 6.5, 3.5, im, nx, ny, 1.0, true);  // a held 0 stays 0
    EXPECT_EQ(r, 0);
    r = 1;
    inc2d_get_bilinear(r, 6.5, 3.5, im, nx, ny, 3.0, true);
    EXPECT_DOUBLE_EQ(r, 7);
    r = 1;
    inc2d_get_spline(r, 5.0, 5.0, im, nx, ny, 0.5, false);
    EXPECT_DOUBLE_EQ(r, 2);
    r = kInterpolationEmpty;
    inc2d_get_spline(r, 5.0, 5.0, im, nx, ny, 1.0, true);
    EXPECT_DOUBLE_EQ(r, 2);
}

TEST(Sampling, SmithPlaneChosenByTheDiagonalTest) {
    // a = (3, 3), b = (4, 3), c = (3, 4), d = (4, 4) in a 6 x 6 image.
    auto at = [](double a, double b, double c, double d, double x, double y) {
        Vec im(36, 0.0);
        px(im, 6, 3, 3) = a;
        px(im, 6, 4, 3) = b;
        px(im, 6, 3, 4) = c;
        px(im, 6, 4, 4) = d;
        double r = 0;
        inc2d_get_smith_bilinear(r, x, y, im, 6, 6, 2.0);
        return r;
    };
    // |a - d| = |b - c|: the plane through a, b and d, also in the half nearer to c.
    EXPECT_DOUBLE_EQ(at(1, 0, 0, 1, 3.5, 3.25), 2 * (0.5 + 0.25));
    EXPECT_DOUBLE_EQ(at(1, 0, 0, 1, 3.1, 3.8), 2 * (0.9 + 0.8));
    // |a - d| < |b - c|: the plane through a, b and c, also in the half nearer to d.
    EXPECT_DOUBLE_EQ(at(1, 0, 3, 1, 3.8, 3.7), 2 * ((1 - 0.8 - 0.7) + 0.7 * 3));
}

TEST(Sampling, WindowedSincRangesAndHannFlag) {
    EXPECT_EQ(hann(0, 32), 1);
    EXPECT_NEAR(hann(15.5, 32), 0, 1e-12);
    EXPECT_EQ(sincf(0), 1);
    EXPECT_EQ(sincf(1e-6), 1);
    EXPECT_NEAR(sincf(0.5), 2 / std::numbers::pi, 1e-12);
    EXPECT_EQ(hann(0, 1), 1);  // a one-pixel window keeps the centre, no division by zero
    EXPECT_EQ(hann(0.5, 1), 0);

    // 64 x 64: the window runs from trunc(x) - 16 to trunc(x) + 17 on both axes.
    const std::int64_t n = 64;
    const double x = 30.4, y = 29.7;
    struct Spike {
        std::int64_t ix, iy;
        bool seen;
    };
    for (const Spike s : {Spike{14, 29, true}, Spike{13, 29, false}, Spike{47, 30, true},
                          Spike{48, 30, false}, Spike{30, 46, true}, Spike{30, 47, false}}) {
        Vec im(n * n, 0.0);
        px(im, n, s.ix, s.iy) = 1;
        double r = 0;
        inc2d_get_sinc(r, x, y, im, n, n);
        const double dx = x - s.ix, dy = y - s.iy;
        EXPECT_NEAR(r, s.seen ? sincf(dx) * hann(dx, 32) * sincf(dy) * hann(dy, 32) : 0, 1e-15)
            << s.ix << "," << s.iy;
    }
    // 32 x 64: no window, every pixel is summed with plain sinc taps.
    {
        Vec im(32 * 64, 0.0);
        px(im, 64, 1, 64) = 1;
        double r = 0;
        inc2d_get_sinc(r, 20.3, 10.6, im, 32, 64);
        EXPECT_NEAR(r, sincf(20.3 - 1) * sincf(10.6 - 64), 1e-15);
    }
    // Lines longer than the kept taps are summed in pieces.
    {
        const std::int64_t ny = 5000;
        Vec im(2 * ny, 0.0);
        px(im, ny, 1, 4500) = 1;
        px(im, ny, 2, 30) = 2;
        double r = 0;
        inc2d_get_sinc(r, 1.3, 4400.2, im, 2, ny);
        EXPECT_NEAR(r, sincf(0.3) * sincf(-99.8) + 2 * sincf(-0.7) * sincf(4370.2), 1e-14);
    }
    // A volume: the flag is cleared (and written back) when the width reaches nz.
    const std::int64_t nx = 40, ny = 40, nz = 8;
    Vec vol(nx * ny * nz, 1.0);
    bool flag = true;
    double r = 0;
    inc3d_get_sinc(r, 10, 11, 3, vol, nx, ny, nz, flag, 8.4);
    EXPECT_FALSE(flag);
    flag = true;
    inc3d_get_sinc(r, 10, 11, 3, vol, nx, ny, nz, flag, 7.4);
    EXPECT_TRUE(flag);
    // A window wholly outside the volume adds nothing.
    r = 0;
    inc3d_get_sinc(r, 60, 11, 3, vol, nx, ny, nz, flag, 7.4);
    EXPECT_EQ(r, 0);
}

TEST(Sampling, WideningParameters) {
    struct Case {
        double angle, w;
    };
    for (const Case c : {Case{0, 1}, Case{90, 1}, Case{-180, 1}, Case{45, 1 + std::sqrt(0.5)},
                         Case{30, 1.5}}) {
        double wx = 0, wy = 0, weight = 0;
        inc2d_prepare_widening(c.angle, wx, wy, weight);
        EXPECT_NEAR(wx, c.w, 1e-12) << c.angle;
        EXPECT_EQ(wx, wy);
        EXPECT_NEAR(weight, 1 / (c.w * c.w), 1e-12) << c.angle;
    }
    double wx = 0, wy = 0, weight = 0;
    inc2d_prepare_widening(45, wx, wy, weight);
    EXPECT_NEAR(weight, 0.3431, 1e-4);
}

TEST(Sampling, DeconvolutionFormsTrackTheCentreWeight) {
    const std::int64_t nx = 8, ny = 8;  // centre pixel (5, 5)
    const Vec im = image_of(nx, ny, [](double x, double y) { return x + y; });
    // Bilinear at (4.25, 4.5): the centre is the (ix + 1, iy + 1) neighbour, weight 0.125.
    double r = 1, ps = 1;
    inc2d_get_bilinear_deconv(r, 4.25, 4.5, im, nx, ny, 2.0, false, true, ps);
    EXPECT_DOUBLE_EQ(r, 1 + 2 * 8.75);
    EXPECT_DOUBLE_EQ(ps, 1.125);
    r = kInterpolationEmpty;
    inc2d_get_bilinear_deconv(r, 4.25, 4.5, im, nx, ny, 1.0, false, true, ps);
    EXPECT_DOUBLE_EQ(ps, 0.125);
    r = 0;
    inc2d_get_bilinear_deconv(r, 4.25, 4.5, im, nx, ny, 1.0, true, true, ps);
    EXPECT_EQ(ps, 0);
    // Without the flag the accumulator is left alone; the last line is refused (base accepts).
    ps = 3;
    r = 0;
    inc2d_get_bilinear_deconv(r, 4.25, 4.5, im, nx, ny, 1.0, false, false, ps);
    EXPECT_EQ(ps, 3);
    r = 0;
    inc2d_get_bilinear_deconv(r, nx, 4.5, im, nx, ny, 1.0, false, true, ps);
    EXPECT_EQ(r, 0);

    // Spline and widening at the centre itself: weight 1; off the footprint: 0.
    r = 0, ps = 0;
    inc2d_get_spline_deconv(r, 5, 5, im, nx, ny, 1.0, false, true, ps);
    EXPECT_NEAR(ps, 1, 1e-15);
    EXPECT_NEAR(r, 10, 1e-12);
    ps = 0;
    inc2d_get_spline_deconv(r, 3, 3, im, nx, ny, 1.0, false, true, ps);
    EXPECT_EQ(ps, 0);
    r = 0, ps = 0;
    inc2d_get_widening_deconv(r, 5, 5, im, nx, ny, 1.0, 1.0, 1.0, 1.0, false, true, ps);
    EXPECT_DOUBLE_EQ(ps, 1);
    EXPECT_DOUBLE_EQ(r, 10);
    // Outside with the zero flag: result and accumulator 0.
    r = 4, ps = 4;
    inc2d_get_widening_deconv(r, 1, 1, im, nx, ny, 1.0, 1.0, 1.0, 1.0, true, true, ps);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ps, 0);
}

TEST(Sampling, MemoryGuardAndNotANumber) {
    const Vec im(10, 1.0);  // too short for 4 x 4
    for (K k : {K::bilinear, K::nearest, K::smith_bilinear, K::sinc, K::spline, K::widening})
        EXPECT_EQ(widened(k, 2, 2, im, 4, 4), 0);
    double r = kInterpolationEmpty;
    inc2d_get_bilinear(r, kNan, 2, Vec(16, 1.0), 4, 4, 1.0, false);
    EXPECT_EQ(r, kInterpolationEmpty);
    Vec big(16, 1.0);
    inc2d_put_bilinear(1, kNan, 2, big, 4, 4);
    inc2d_put_bilinear(1, 2, 2, std::span<double>(big).first(15), 4, 4);
    EXPECT_EQ(big, Vec(16, 1.0));
}

// ---- scatter kernels ------------------------------------------------------------------------------

TEST(Scatter, KnownFootprintsAndEdges) {
    const std::int64_t nx = 6, ny = 7;
    Vec im(nx * ny, 0.0);
    inc2d_put_bilinear(1, 2.25, 3.5, im, nx, ny);
    EXPECT_DOUBLE_EQ(px(im, ny, 2, 3), 0.375);
    EXPECT_DOUBLE_EQ(px(im, ny, 2, 4), 0.375);
    EXPECT_DOUBLE_EQ(px(im, ny, 3, 3), 0.125);
    EXPECT_DOUBLE_EQ(px(im, ny, 3, 4), 0.125);
    EXPECT_DOUBLE_EQ(std::accumulate(im.begin(), im.end(), 0.0), 1);

    Vec ones(nx * ny, 1.0);
    inc2d_put_bilinear(0, 0.5, 5, ones, nx, ny);  // a zero value changes nothing, even outside
    EXPECT_EQ(ones, Vec(nx * ny, 1.0));
    // Outside nothing is spread and no pixel is cleared.
    for (auto [x, y] : {std::pair{0.5, 5.0}, {3.0, 99.0}, {-2.0, -2.0}, {nx + 1.0, 2.0}})
        inc2d_put_bilinear(2, x, y, ones, nx, ny);
    EXPECT_EQ(ones, Vec(nx * ny, 1.0));

    Vec z(nx * ny, 0.0);
    inc2d_put_nearest(5, nx, 1, z, nx, ny);  // the last line and the last pixel are reached
    inc2d_put_nearest(5, 2, ny, z, nx, ny);
    EXPECT_EQ(px(z, ny, nx, 1), 5);
    EXPECT_EQ(px(z, ny, 2, ny), 5);
    inc2d_put_nearest(5, nx + 0.5, 1, z, nx, ny);  // beyond them nothing
    inc2d_put_nearest(5, 2, ny + 0.5, z, nx, ny);
    inc2d_put_nearest(5, 0.4, 2, z, nx, ny);
    EXPECT_DOUBLE_EQ(std::accumulate(z.begin(), z.end(), 0.0), 10);
    z.assign(z.size(), 0.0);
    inc2d_put_nearest(5, 2.4, 2.6, z, nx, ny);
    EXPECT_EQ(px(z, ny, 2, 3), 5);

    // The surface form keeps the larger of pixel and value, a value of 0 included.
    const std::int64_t n = 10;
    Vec s(n * n, -12.5);
    inc2d_put_surface_widening(-20, 5, 5, 0, s, n, n, 1, 1, 1);
    EXPECT_EQ(s, Vec(n * n, -12.5));
    inc2d_put_surface_widening(0, 5.5, 5, 0, s, n, n, 1, 1, 1);
    EXPECT_EQ(px(s, n, 5, 5), 0);
    EXPECT_EQ(px(s, n, 6, 5), 0);
    EXPECT_EQ(std::count(s.begin(), s.end(), 0.0), 2);
}

TEST(Scatter, InsideKernelsConserveTheTotal) {
    const std::int64_t nx = 16, ny = 18;
    double wx = 0, wy = 0, w = 0;
    inc2d_prepare_widening(0, wx, wy, w);
    using Put = std::function<void(double, double, double, Vec&)>;
    const std::pair<const char*, Put> kernels[] = {
        {"bilinear", [&](double v, double x, double y, Vec& im) { inc2d_put_bilinear(v, x, y, im, nx, ny); }},
        {"nearest", [&](double v, double x, double y, Vec& im) { inc2d_put_nearest(v, x, y, im, nx, ny); }},
        {"spline", [&](double v, double x, double y, Vec& im) { inc2d_put_spline(v, x, y, im, nx, ny); }},
        {"widening", [&](double v, double x, double y, Vec& im) {
             inc2d_put_widening(v, x, y, im, nx, ny, wx, wy, w);
         }},
    };
    for (const auto& [name, put] : kernels) {
        Vec im(nx * ny, 0.0);
        double total = 0;
        for (auto [x, y, v] : {std::tuple{4.3, 5.9, 2.0}, {10.5, 10.5, -1.5}, {12.01, 14.99, 0.25}}) {
            put(v, x, y, im);
            total += v;
        }
        EXPECT_NEAR(std::accumulate(im.begin(), im.end(), 0.0), total, 1e-12) << name;
    }
}

TEST(Scatter, PutIsTheTransposeOfGet) {
    // <put(v at p), g> = v * get(g at p) for every kernel with the same footprint.
    const std::int64_t nx = 40, ny = 44;
    const Vec g = image_of(nx, ny, [](double x, double y) { return std::cos(0.3 * x) + std::sin(0.2 * y * x); });
    const double v = 1.75;
    for (auto [x, y] : {std::pair{7.3, 9.6}, {20.5, 21.25}, {33.9, 30.1}}) {
        auto dot = [&](const Vec& a) { return std::inner_product(a.begin(), a.end(), g.begin(), 0.0); };
        Vec a(nx * ny, 0.0), b(nx * ny, 0.0), c(nx * ny, 0.0), d(nx * ny, 0.0);
        inc2d_put_bilinear(v, x, y, a, nx, ny);
        inc2d_put_spline(v, x, y, b, nx, ny);
        inc2d_put_sinc(v, x, y, c, nx, ny);
        inc2d_put_widening(v, x, y, d, nx, ny, 1, 1, 1);
        double rb = 0, rs = 0, rsi = 0, rw = 0;
        inc2d_get_bilinear(rb, x, y, g, nx, ny, 1, false);
        inc2d_get_spline(rs, x, y, g, nx, ny, 1, false);
        inc2d_get_sinc(rsi, x, y, g, nx, ny);
        inc2d_get_widening(rw, x, y, g, nx, ny, 1, 1, 1, 1, false);
        EXPECT_NEAR(dot(a), v * rb, 1e-12);
        EXPECT_NEAR(dot(b), v * rs, 1e-12);
        EXPECT_NEAR(dot(c), v * rsi, 1e-12);
        EXPECT_NEAR(dot(d), v * rw, 1e-12);
    }
    // The scatter sinc compares the real width with the sizes: 31.6 < 32 keeps the window,
    // where the sampling form (rounding to 32) drops it.
    Vec vol(32 * 40 * 1, 0.0);
    bool flag = true;
    inc3d_put_sinc(1, 10, 10, 1, vol, 32, 40, 1, flag, 31.6);
    EXPECT_TRUE(flag);
    double r = 0;
    inc3d_get_sinc(r, 10, 10, 1, vol, 32, 40, 1, flag, 31.6);
    EXPECT_FALSE(flag);
}

// ---- back-projection interpolators and pixel pairs -----------------------------------------------

TEST(BackProjection, ModuleSizesDriveTheInterpolators) {
    const std::int64_t nx = 12, ny = 10;
    const Vec lin = image_of(nx, ny, [](double x, double y) { return 2 * x - y + 1; });
    interpol_module = {nx, ny, nx - 1, ny - 1};
    interpol_module_widening = {1.0, 1.0, 1.0, 1, 1, nx - 1, ny - 1};
    const double x = 5.25, y = 6.5, want = 2 * x - y + 1;
    double r = 1;
    backbilin(lin, r, x, y, 2.0);
    EXPECT_DOUBLE_EQ(r, 1 + 2 * want);
    r = 0;
    backsplin(lin, r, x, y, 1.0);
    EXPECT_NEAR(r, want, 1e-12);
    r = 0;
    backnarr(lin, r, x, y, 1.0);
    EXPECT_NEAR(r, want, 1e-12);
    // Outside positions add nothing.
    for (auto [px_, py] : {std::pair{double(nx), 3.0}, {3.0, double(ny)}, {0.5, 3.0}}) {
        r = 0;
        backbilin(lin, r, px_, py, 1.0);
        EXPECT_EQ(r, 0) << px_ << "," << py;
    }
    r = 0;
    backsplin(lin, r, 2.5, 5, 1.0);
    EXPECT_EQ(r, 0);
    // Module sizes larger than the image array: nothing is read beyond it.
    interpol_module = {nx + 5, ny, nx + 4, ny - 1};
    r = 0;
    backbilin(lin, r, nx + 1.5, 3, 1.0);
    backsplin(lin, r, nx + 0.5, 5, 1.0);
    EXPECT_EQ(r, 0);
    interpol_module = {};
    interpol_module_widening = {};
}

TEST(PixelPairs, RealAndComplexLayouts) {
    const Vec first = {1, 3}, second = {5, 11};
    double v = 0;
    intprreal(first, second, 7.0, 2.0, v);
    EXPECT_EQ(v, 1);
    intprreal(first, second, 7.5, 2.25, v);
    EXPECT_DOUBLE_EQ(v, 0.5 * (1.5 + 6.5));

    // Mode 0: interleaved pairs; mode 1: four real parts, then four imaginary parts.
    const Vec f0 = {1, -1, 3, -3}, s0 = {5, -5, 11, -11};
    const Vec re4 = {1, 3, 5, 11}, im4 = {-1, -3, -5, -11};
    double re = 0, im = 0;
    intprcomp(f0, s0, 0.5, 0.25, re, im, 0);
    EXPECT_DOUBLE_EQ(re, 4);
    EXPECT_DOUBLE_EQ(im, -4);
    intprcomp(re4, im4, 0.5, 0.25, re, im, 1);
    EXPECT_DOUBLE_EQ(re, 4);
    EXPECT_DOUBLE_EQ(im, -4);

    Vec a(2, 0.0), b(2, 0.0);
    intpwreal(a, b, 3.25, 1.5, 8);
    EXPECT_EQ(a, (Vec{3, 3}));
    EXPECT_EQ(b, (Vec{1, 1}));
    Vec c0(4, 0.0), d0(4, 0.0), c1(4, 0.0), d1(4, 0.0);
    intpwcomp(c0, d0, 3.25, 1.5, 8, -4, 0);
    EXPECT_EQ(c0, (Vec{3, -1.5, 3, -1.5}));
    EXPECT_EQ(d0, (Vec{1, -0.5, 1, -0.5}));
    intpwcomp(c1, d1, 3.25, 1.5, 8, -4, 1);
    EXPECT_EQ(c1, (Vec{3, 3, 1, 1}));
    EXPECT_EQ(d1, (Vec{-1.5, -1.5, -0.5, -0.5}));

    // compintpl on a 4 x 5 complex image, pixel (ix, iy) = (10 ix + iy, -iy).
    const std::int64_t nx = 4, ny = 5;
    Vec cim;
    for (int ix = 1; ix <= nx; ++ix)
        for (int iy = 1; iy <= ny; ++iy) {
            cim.push_back(10 * ix + iy);
            cim.push_back(-iy);
        }
    compintpl(cim, nx, ny, 2.5, 3.0, re, im);
    EXPECT_DOUBLE_EQ(re, 28);
    EXPECT_DOUBLE_EQ(im, -3);
    compintpl(cim, nx, ny, 4.0, 3.0, re, im);
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 0);
    compintpl(cim, nx, ny, 1.0, 4.75, re, im);
    EXPECT_DOUBLE_EQ(re, 14.75);
}

}  // namespace
}  // namespace kx
