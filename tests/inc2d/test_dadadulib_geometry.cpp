// Image moves, zooms and resizing against the mapping formulas.
#include "inc2d/dadadulib_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"

namespace kx {
namespace {

using I = std::int64_t;
using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;

// Element of the 1-based pixel (ix, iy), with iy running fastest: for ny = 10, pixel (2, 3) is
// element 12.
std::size_t px(I ny, I ix, I iy) { return static_cast<std::size_t>(iy - 1 + ny * (ix - 1)); }

// f receives the 1-based coordinates as doubles, so the same function can later be evaluated at
// fractional source positions.
Vec filled(I nx, I ny, const std::function<double(double, double)>& f) {
    Vec v(static_cast<std::size_t>(nx * ny));
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) v[px(ny, ix, iy)] = f(double(ix), double(iy));
    return v;
}

// Each pixel carries its own position, (3, 7) being 307, which is unique while ny stays below 100.
// A misplaced pixel therefore cannot pass as the right one.
Vec coded(I nx, I ny) { return filled(nx, ny, [](double x, double y) { return 100 * x + y; }); }
// Bilinear interpolation reproduces a linear function up to rounding, so the expected value at a
// fractional position is the ramp itself. On the images used here it stays at 4 or more, so a
// pixel cleared to 0 cannot match by chance.
double ramp(double x, double y) { return 2 * x - 3 * y + 50; }

TEST(ImageMove, WholePixelShiftsAndQuarterTurnsAreExact) {
    // The centre n/2 + 1 is 5 for both sizes, but the even image has one line more below the
    // centre than above it.
    for (const I n : {8, 9}) {
        const Vec src = coded(n, n);
        const double c = double(n / 2 + 1);
        // Shift (1, 0): line ix holds source line ix - 1, line 1 is 0.
        Vec dst(src.size(), -1.0);
        inc2d_move_image(src, dst, n, n, 0, 1, 0, "BI");
        for (I ix = 1; ix <= n; ++ix)
            for (I iy = 1; iy <= n; ++iy) ASSERT_EQ(dst[px(n, ix, iy)], ix == 1 ? 0.0 : src[px(n, ix - 1, iy)]);
        struct Turn {
            double angle;
            I dx, dy;  // where the source pixel (cx + 1, cy) lands, relative to the centre
        };
        // Follows from the mapping in the next test: at 90 degrees a destination offset (u, v)
        // reads source offset (-v, u), so source (1, 0) appears at (0, -1). The list also holds
        // equal turns written differently, 270 and -90, and full turns in both directions.
        for (const Turn t : {Turn{90, 0, -1}, Turn{270, 0, 1}, Turn{-90, 0, 1}, Turn{180, -1, 0}, Turn{360, 1, 0}, Turn{-720, 1, 0}}) {
            Vec one(src.size(), 0.0), out(src.size(), -1.0);
            // A single lit pixel next to the centre shows the direction of the turn, and comparing
            // the whole image without tolerance also catches weight leaking into its neighbours.
            one[px(n, I(c) + 1, I(c))] = 1.0;
            inc2d_rotate_image(one, out, n, n, t.angle, "BI");
            Vec want(src.size(), 0.0);
            want[px(n, I(c) + t.dx, I(c) + t.dy)] = 1.0;
            EXPECT_EQ(out, want) << t.angle;
        }
        inc2d_rotate_image(src, dst, n, n, 360, "BI");
        EXPECT_EQ(dst, src);
    }
}

TEST(ImageMove, SubPixelMovesFollowTheFormula) {
    const I nx = 12, ny = 10;
    const Vec src = filled(nx, ny, ramp);
    // These are nx/2 + 1 and ny/2 + 1 for 12 x 10.
    const double cx = 7, cy = 6;
    struct Case {
        double angle, sx, sy;
    };
    for (const Case k : {Case{0, 0.5, -1.25}, Case{30, 0, 0}, Case{-17, 1.5, 0.25}}) {
        Vec dst(src.size());
        inc2d_move_image(src, dst, nx, ny, k.angle, k.sx, k.sy, "BILINEAR");
        const double c = std::cos(k.angle * kPi / 180), s = std::sin(k.angle * kPi / 180);
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                // The mapping runs from destination to source: the shift is taken off first, then
                // the offset is rotated about the centre. Turning the order round would rotate the
                // shift as well. In the first case pixel (7, 6) has u = -0.5 and v = 1.25, so it
                // reads source (6.5, 7.25), where the ramp is 41.25.
                const double u = ix - cx - k.sx, v = iy - cy - k.sy;
                const double x = cx + c * u - s * v, y = cy + s * u + c * v;
                if (x < 1 || x >= nx || y < 1 || y >= ny) continue;  // edges: the kernel's own rule
                ASSERT_NEAR(dst[px(ny, ix, iy)], ramp(x, y), 1e-9) << k.angle << " " << ix << " " << iy;
            }
    }
    // Nearest mode with a zero move copies the image, its last line and last pixels included.
    const Vec coded_src = coded(nx, ny);
    Vec dst(src.size(), -1.0);
    inc2d_shift_image(coded_src, dst, nx, ny, 0, 0, "N");
    EXPECT_EQ(dst, coded_src);
}

TEST(ImageMove, MagnificationAndDistortion) {
    const I nx = 16, ny = 16;
    const double c = 9;
    const Vec src = filled(nx, ny, ramp);
    for (const double angle : {0.0, 37.0, 90.0}) {
        Vec dst(src.size());
        // With both magnifications 1 the axis direction has no effect, so each angle must give the
        // image back.
        inc2d_anisotropic_magnification_zoom(src, dst, nx, ny, angle, 1, 1, "BI");
        // The border is left out, since a position there that is off by a rounding error may fall
        // outside the image.
        for (I ix = 2; ix < nx; ++ix)
            for (I iy = 2; iy < ny; ++iy) ASSERT_NEAR(dst[px(ny, ix, iy)], src[px(ny, ix, iy)], 1e-9);
    }
    // Angle 0: magnified by a along x and b along y.
    Vec dst(src.size());
    inc2d_anisotropic_magnification_zoom(src, dst, nx, ny, 0, 4, 2, "BI");
    // The distance from the centre is divided by 2 along x and by 4 along y, so in this call the 4
    // acts along y and the 2 along x. Pixel (1, 1) reads source (5, 7), giving 39. Magnifying
    // pulls each position towards the centre, so no pixel has to be skipped.
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) ASSERT_NEAR(dst[px(ny, ix, iy)], ramp(c + (ix - c) / 2, c + (iy - c) / 4), 1e-9);
    inc2d_distort_image(src, dst, nx, ny, 0, 0, 0, "BI");
    EXPECT_EQ(dst, src);
    // Coefficient 0.5 about (c + 1, c - 1): radius r samples r + 0.5 r³/8³ outwards.
    inc2d_distort_image(src, dst, nx, ny, 1, -1, 0.5, "BI");
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) {
            const double dx = ix - c - 1, dy = iy - c + 1, r = std::hypot(dx, dy);
            // grow is the outward displacement divided by r, ready to multiply dx and dy; 512 is 8
            // cubed, with 8 = nx/2. Pixel (14, 8) has r = 4, a displacement of 0.5 * 64 / 512 =
            // 0.0625, and reads x = 14.0625. The test on r avoids 0/0 at the distortion centre.
            const double grow = r > 0 ? 0.5 * r * r * r / 512 / r : 0;
            const double x = ix + grow * dx, y = iy + grow * dy;
            if (x < 1 || x >= nx || y < 1 || y >= ny) continue;
            ASSERT_NEAR(dst[px(ny, ix, iy)], ramp(x, y), 1e-9);
        }
}

TEST(ImageZoom, ZoomKeepsALinearRamp) {
    for (const I n : {10, 11}) {
        // The second size is two larger and its zoom twice as strong, so swapped axes or factors
        // change the result.
        const Vec src = filled(n, n + 2, ramp);
        const double cx = double(n / 2 + 1), cy = double((n + 2) / 2 + 1);
        for (const double z : {1.0, 2.0, 1.6}) {
            Vec dst(src.size(), -1.0);
            I ierr = -1;
            inc2d_zoom(src, dst, n, n + 2, z, 2 * z, ierr);
            EXPECT_EQ(ierr, 0);
            // All pixels are checked, the last line included: at z = 1 it maps exactly onto itself
            // and must keep its value although no line follows it. For n = 10 and z = 2, pixel
            // (10, 1) reads source (6 + 4/2, 7 - 6/4) = (8, 5.5).
            for (I ix = 1; ix <= n; ++ix)
                for (I iy = 1; iy <= n + 2; ++iy)
                    ASSERT_NEAR(dst[px(n + 2, ix, iy)], ramp(cx + (ix - cx) / z, cy + (iy - cy) / (2 * z)), 1e-12);
        }
    }
}

// Resizing goes through Fourier space, so these tests run once per engine; the scope member lives
// as long as the fixture gtest builds for each test.
class ImageResize : public ::testing::TestWithParam<testing_fft::Engine> {
  protected:
    testing_fft::EngineScope scope_{GetParam()};
};

TEST_P(ImageResize, FourierResizeScalesAndKeepsABandLimitedWave) {
    const Vec one(64 * 64, 1.0);
    Vec big(128 * 128, -1.0);
    I ierr = -1;
    inc2d_resize_in_fourier_space(one, big, 64, 64, 128, 128, 0, ierr);
    ASSERT_EQ(ierr, 0);
    // Each transform scales by 1/sqrt(N) of its own size, so a constant 1 becomes 64 at zero
    // frequency and 64/128 = 0.5 after the larger backward transform.
    for (double v : big) ASSERT_NEAR(v, 0.5, 1e-12);
    // A wave of 3 and 2 periods per image keeps its periods per image; its amplitude scales by
    // sqrt(16*12/(32*20)).
    struct Case {
        I nx, ny, mx, my;
    };
    // One enlargement and one reduction, the latter with odd sizes. The wave survives the
    // reduction because 3 periods on 9 lines and 2 on 10 pixels stay below half the sampling rate.
    for (const Case k : {Case{16, 12, 32, 20}, Case{15, 12, 9, 10}}) {
        auto wave = [](double x, double y, I nx, I ny) {
            // The phase is 0 at the centre pixel n/2 + 1, so the expected wave lines up only if
            // the resize maps centre onto centre for even and odd sizes alike.
            return std::cos(2 * kPi * (3 * (x - double(nx / 2 + 1)) / double(nx) + 2 * (y - double(ny / 2 + 1)) / double(ny)));
        };
        const Vec src = filled(k.nx, k.ny, [&](double x, double y) { return wave(x, y, k.nx, k.ny); });
        Vec dst(static_cast<std::size_t>(k.mx * k.my));
        inc2d_resize_in_fourier_space(src, dst, k.nx, k.ny, k.mx, k.my, 0, ierr);
        ASSERT_EQ(ierr, 0);
        // For 15 x 12 to 9 x 10 this is sqrt(180/90), about 1.414: the amplitude grows when the
        // image shrinks.
        const double scale = std::sqrt(double(k.nx * k.ny) / double(k.mx * k.my));
        for (I ix = 1; ix <= k.mx; ++ix)
            for (I iy = 1; iy <= k.my; ++iy)
                ASSERT_NEAR(dst[px(k.my, ix, iy)], scale * wave(double(ix), double(iy), k.mx, k.my), 1e-9);
    }
}

TEST(ImageResizeFailures, ShortDestinationIsRefusedUntouched) {
    const Vec one(16, 1.0);
    // A 4 x 3 result needs 12 elements and 10 are given.
    Vec small(10, -1.0);
    I ierr = 0;
    testing::internal::CaptureStdout();
    inc2d_resize_in_fourier_space(one, small, 4, 4, 4, 3, 0, ierr);
    // gtest allows one stdout capture at a time, so this one has to be ended before another test
    // starts its own.
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(small, Vec(10, -1.0));
}

INSTANTIATE_TEST_SUITE_P(Engines, ImageResize,
                         ::testing::Values(testing_fft::Engine::Fftw, testing_fft::Engine::Builtin),
                         [](const auto& info) { return std::string(testing_fft::engine_name(info.param)); });

TEST(ImageResample, BlowUpSamplesPeriodically) {
    const I nf = 4, ns = 4, mf = 8, ms = 8;
    Vec src(16);
    // The remainder makes the values irregular, so a wrong neighbour or weight is not hidden as it
    // would be on a ramp.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = double(i * i % 7) + 0.5 * double(i);
    Vec dst(64, -1.0);
    inc2d_blow_up(src, nf, ns, dst, mf, ms);
    // In these resampling tests the first index runs fastest, the opposite of px. Both indices are
    // 1-based and wrap, so element 5 is element 1 again.
    auto s = [&](I f, I q) { return src[static_cast<std::size_t>((f - 1 + 4) % 4 + nf * ((q - 1 + 4) % 4))]; };
    for (I j = 1; j <= ms; ++j)
        for (I i = 1; i <= mf; ++i) {
            // Destination centre 5 maps to source centre 3 in steps of one half. Element 1 reads
            // position 1, and element 8 reads 4.5, whose right neighbour 5 wraps to 1.
            const double u = (i - 5) / 2.0 + 3, d = (j - 5) / 2.0 + 3;
            const I p = I(std::floor(u)), q = I(std::floor(d));
            const double fu = u - p, fd = d - q;
            const double want = (1 - fu) * ((1 - fd) * s(p, q) + fd * s(p, q + 1)) + fu * ((1 - fd) * s(p + 1, q) + fd * s(p + 1, q + 1));
            ASSERT_DOUBLE_EQ(dst[static_cast<std::size_t>(i - 1 + mf * (j - 1))], want) << i << " " << j;
        }
    // Element 8 lies halfway between source elements 4 and 1.
    EXPECT_DOUBLE_EQ(dst[7 + 8 * 4], 0.5 * (src[3 + 4 * 2] + src[0 + 4 * 2]));
}

TEST(ImageResample, CyclicShift) {
    const I nf = 5, ns = 4;
    Vec src(20);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::sin(1.3 * double(i)) + 2;
    // The remainder is taken twice because % keeps the sign of a negative operand: for f = -6 and
    // nf = 5, -7 % 5 is -2, which becomes 3, the index of element 4.
    auto s = [&](I f, I q) { return src[static_cast<std::size_t>(((f - 1) % nf + nf) % nf + nf * (((q - 1) % ns + ns) % ns))]; };
    Vec dst(20, -1.0);
    // Without the cyclic flag: a zero shift copies; a whole shift moves the image and clears
    // what comes in across the border; a sub-pixel shift also clears the element whose
    // neighbour lies across it.
    inc2d_shift_cyclical(src, dst, nf, ns, 0, 0, false);
    EXPECT_EQ(dst, src);
    struct Plain {
        double slow, fast;
    };
    // The slow shift comes first, as in the call. The pairs cover whole and fractional shifts in
    // both directions.
    for (const Plain k : {Plain{0, 2}, Plain{-1, 0}, Plain{0, 0.5}, Plain{-0.25, 1}}) {
        inc2d_shift_cyclical(src, dst, nf, ns, k.slow, k.fast, false);
        for (I j = 1; j <= ns; ++j)
            for (I i = 1; i <= nf; ++i) {
                const double f = i - k.fast, b = j - k.slow;
                const double fu = f - std::floor(f), fd = b - std::floor(b);
                const bool in = f >= 1 && f <= nf && b >= 1 && b <= ns && (fu == 0 || std::floor(f) + 1 <= nf) &&
                                (fd == 0 || std::floor(b) + 1 <= ns);
                // For a whole position on the last element, s wraps the neighbour index back to 1,
                // but its weight is 0, so it adds nothing.
                const double want = in ? (1 - fu) * ((1 - fd) * s(I(f), I(b)) + fd * s(I(f), I(b) + 1)) +
                                             fu * ((1 - fd) * s(I(f) + 1, I(b)) + fd * s(I(f) + 1, I(b) + 1))
                                       : 0.0;
                ASSERT_NEAR(dst[static_cast<std::size_t>(i - 1 + nf * (j - 1))], want, 1e-12)
                    << k.slow << " " << k.fast << " " << i << " " << j;
            }
    }
    struct Case {
        double slow, fast;
    };
    // Shifts may exceed the image: on 5 x 4, (-3, 7) is the same cyclic move as (1, 2).
    for (const Case k : {Case{1, 2}, Case{-3, 7}, Case{0.5, -0.25}, Case{1.5, 2.75}, Case{-2.5, -6.5}}) {
        inc2d_shift_cyclical(src, dst, nf, ns, k.slow, k.fast, true);
        for (I j = 1; j <= ns; ++j)
            for (I i = 1; i <= nf; ++i) {
                const double f = i - k.fast, b = j - k.slow;
                // floor is needed because positions can be negative here: element 1 with fast
                // shift 2.75 reads -1.75, which splits into -2 and 0.25. Truncation would give -1
                // and a negative weight.
                const I p = I(std::floor(f)), q = I(std::floor(b));
                const double fu = f - p, fd = b - q;
                const double want = (1 - fu) * ((1 - fd) * s(p, q) + fd * s(p, q + 1)) + fu * ((1 - fd) * s(p + 1, q) + fd * s(p + 1, q + 1));
                ASSERT_NEAR(dst[static_cast<std::size_t>(i - 1 + nf * (j - 1))], want, 1e-12) << k.slow << " " << k.fast;
            }
    }
}

}  // namespace
}  // namespace kx
