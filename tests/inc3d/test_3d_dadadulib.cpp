// The volume buffer: voxel addressing and access, copies, the size test, restacking, and the
// statistics of volumes and images, each checked against a direct computation.
#include "inc3d/3d_dadadulib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "inc3d/3d_threedlib.h"

namespace {

using Vec = std::vector<double>;

using kx::testing_common::printed;

// The element number of (ix, iy, iz), written out from the layout rule.
std::int64_t address(std::int64_t ix, std::int64_t iy, std::int64_t iz, std::int64_t nx, std::int64_t ny) {
    // Within a volume iy runs fastest, then ix, then iz, and the numbers start at 1. For nx = 3
    // and ny = 5, voxel (2, 1, 1) is element 1 + 5 * 1 = 6 and (1, 1, 2) is element 1 + 5 * 3 =
    // 16. Code that indexes a vector with the result must subtract 1.
    return iy + ny * ((ix - 1) + nx * (iz - 1));
}

// Equal seeds repeat the same noise, so cases that share a seed and a length differ only in offset
// and scale.
Vec random_volume(std::size_t n, unsigned seed, double offset = 0.0, double scale = 1.0) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    Vec v(n);
    for (double& x : v) x = offset + scale * dist(gen);
    return v;
}

// ---- Addressing and access ------------------------------------------------------------------------

TEST(inc3dBuffer, EveryAddressOfAnOddVolumeGoesBothWays) {
    // Three different sizes, so that swapping two axes in the address formula gives wrong numbers
    // instead of passing by symmetry.
    const std::int64_t nx = 3, ny = 5, nz = 7;
    Vec dens(nx * ny * nz);
    // Each element holds its own number, so the value read back tells which element was addressed.
    for (std::size_t i = 0; i < dens.size(); ++i) dens[i] = static_cast<double>(i + 1);
    for (std::int64_t iz = 1; iz <= nz; ++iz) {
        for (std::int64_t ix = 1; ix <= nx; ++ix) {
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                const std::int64_t a = address(ix, iy, iz, nx, ny);
                double v = 0;
                kx::inc3d_get_voxel(dens, nx, ny, nz, ix, iy, iz, v);
                ASSERT_EQ(v, static_cast<double>(a));
                std::int64_t jx = 0, jy = 0, jz = 0;
                kx::inc3d_iaddress_to_3dcoos_real(a, nx, ny, nz, jx, jy, jz);
                ASSERT_EQ(jx, ix);
                ASSERT_EQ(jy, iy);
                ASSERT_EQ(jz, iz);
            }
        }
    }
    // The last element of a line is where the inverse can slip: a plain remainder of 5 by ny = 5
    // would give iy = 0 instead of 5 on the first line.
    std::int64_t ix = 0, iy = 0, iz = 0;
    kx::inc3d_iaddress_to_3dcoos_real(ny, nx, ny, nz, ix, iy, iz);
    EXPECT_EQ((std::vector<std::int64_t>{ix, iy, iz}), (std::vector<std::int64_t>{1, ny, 1}));
    kx::inc3d_iaddress_to_3dcoos_real(nx * ny * nz, nx, ny, nz, ix, iy, iz);
    EXPECT_EQ((std::vector<std::int64_t>{ix, iy, iz}), (std::vector<std::int64_t>{nx, ny, nz}));
}

TEST(inc3dBuffer, IndicesOutsideTheVolumeNeverTouchMemory) {
    const std::int64_t nx = 3, ny = 4, nz = 2;
    const Vec original(nx * ny * nz, 5.0);
    Vec dens = original;
    struct Index {
        std::int64_t ix, iy, iz;
    };
    // Each index leaves the volume on one axis by one step. A test of the element number alone
    // would not do: (1, ny + 1, 1) is element 5, which lies inside the buffer but belongs to voxel
    // (2, 1, 1), so the indices must be tested axis by axis.
    for (const Index& i : {Index{0, 1, 1}, Index{nx + 1, 1, 1}, Index{1, 0, 1}, Index{1, ny + 1, 1},
                           Index{1, 1, 0}, Index{1, 1, nz + 1}}) {
        double v = -1;
        kx::inc3d_get_voxel(dens, nx, ny, nz, i.ix, i.iy, i.iz, v);
        EXPECT_EQ(v, 0.0);
        kx::inc3d_set_voxel(dens, nx, ny, nz, i.ix, i.iy, i.iz, 9.0);
        // One section only, because the 24 doubles hold 12 complex pairs, just 3 x 4 x 1. The
        // index with iz = nz + 1 = 3 is still outside.
        kx::inc3d_set_complex_voxel(dens, nx, ny, 1, i.ix, i.iy, i.iz, 9.0, 9.0);
    }
    EXPECT_EQ(dens, original);
    // A buffer shorter than its sizes claim: the element beyond it counts as outside.
    Vec shorter(5, 1.0);
    double v = -1;
    // The indices are valid for the stated sizes, but voxel (3, 4, 2) is element 24 of a buffer of
    // 5.
    kx::inc3d_get_voxel(shorter, nx, ny, nz, nx, ny, nz, v);
    EXPECT_EQ(v, 0.0);
    kx::inc3d_set_voxel(shorter, nx, ny, nz, 2, 2, 1, 7.0);  // element 6 of 5
    EXPECT_EQ(shorter, Vec(5, 1.0));

    std::int64_t a = 0;
    // An address of -1 stands for a pixel outside the image; valid addresses start at 1, so the
    // two cannot be confused.
    kx::inc2d_2dcoos_to_iaddress(nx + 1, 1, nx, ny, a);
    EXPECT_EQ(a, -1);
    kx::inc2d_2dcoos_to_iaddress(2, 1, nx, ny, a);
    EXPECT_EQ(a, ny + 1);
}

TEST(inc3dBuffer, ComplexElementsAreInterleavedPairs) {
    const std::int64_t nx = 2, ny = 3;
    Vec dens(2 * nx * ny, 0.0);
    kx::inc2d_set_complex_pixel(dens, nx, ny, 1, 1, 1.5, -2.5);
    kx::inc2d_set_complex_pixel(dens, nx, ny, 1, 2, 3.5, 4.5);
    // The last voxel is element 6, so its pair fills the doubles at offsets 10 and 11, the end of
    // the buffer.
    kx::inc3d_set_complex_voxel(dens, nx, ny, 1, nx, ny, 1, 7.0, 8.0);
    EXPECT_EQ(dens[0], 1.5);
    EXPECT_EQ(dens[1], -2.5);
    EXPECT_EQ(dens[2], 3.5);
    EXPECT_EQ(dens[3], 4.5);
    EXPECT_EQ(dens[10], 7.0);
    EXPECT_EQ(dens[11], 8.0);
    double re = 0, im = 0;
    kx::inc2d_get_complex_pixel(dens, nx, ny, 1, 2, re, im);
    EXPECT_EQ(re, 3.5);
    EXPECT_EQ(im, 4.5);
    kx::inc2d_get_complex_pixel(dens, nx, ny, 3, 1, re, im);
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);
}

TEST(inc3dBuffer, SizeTestAtTheTwoGigaElementLimit) {
    struct Case {
        std::int64_t nx, ny, nz;
        bool is_complex, fits;
    };
    const Case cases[] = {
        {1 << 16, 1 << 15, 1, false, true},          // 2^31
        {2147483649LL, 1, 1, false, false},          // 2^31 + 1
        {1073741825LL, 1, 1, true, false},           // complex, doubled beyond 2^31
        {1 << 30, 1, 1, true, true},                 // complex, exactly 2^31
        {std::int64_t{1} << 40, std::int64_t{1} << 40, 1, false, false},  // product overflows
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected answer, so a routine that leaves the flag unset
        // fails in each case.
        bool fits = !c.fits;
        kx::inc3d_test_2gb(c.nx, c.ny, c.nz, c.is_complex, fits);
        EXPECT_EQ(fits, c.fits) << c.nx << " x " << c.ny << " x " << c.nz << " complex " << c.is_complex;
    }
}

TEST(inc3dBuffer, CopiesAndFillsRespectTheirCounts) {
    const Vec in = random_volume(30, 1);
    Vec out(30, 0.0);
    kx::inc3d_imcopy(in, out, true, 3, 5, 1);  // 15 pairs
    EXPECT_EQ(out, in);
    Vec same = in;
    // Source and destination are the same buffer, which the copy must leave unchanged.
    kx::inc3d_copyim(same, same, 2, 3, 5);
    EXPECT_EQ(same, in);
    // A count beyond the buffer is refused with the count-guard message, nothing copied.
    Vec small(10, 0.0);
    // 3 x 5 = 15 elements are asked for and the destination has 10; the refusal must come before
    // the first element is written.
    const std::string out_text = printed([&] { kx::inc2d_copyim(in, small, 3, 5, false); });
    EXPECT_NE(out_text.find("(INC2D_COPYIM)"), std::string::npos) << out_text;
    EXPECT_EQ(small, Vec(10, 0.0));
    // Only the first 2 x 3 = 6 elements belong to the plane; the four behind them must stay 0.
    kx::setplane(small, 2, 3, 4.0);
    EXPECT_EQ(small, (Vec{4, 4, 4, 4, 4, 4, 0, 0, 0, 0}));
    // A size of 0 makes the count 0, so the 4.0 of the previous fill must survive.
    kx::inc3d_set_volume(small, 0, 3, 1, 9.0);
    EXPECT_EQ(small[0], 4.0);
}

// ---- Restacking -----------------------------------------------------------------------------------

TEST(inc3dRestack, MatchesTheDirectReversalOnOddVolumesInAndOutOfPlace) {
    struct Size {
        std::int64_t nx, ny, nz;
    };
    // The sizes mix odd axes, whose middle plane maps onto itself, with even axes and axes of
    // length 1, where the reversal changes nothing.
    for (const Size& s : {Size{3, 4, 5}, Size{5, 3, 1}, Size{1, 1, 1}, Size{4, 1, 4}, Size{2, 7, 3}}) {
        const auto n = static_cast<std::size_t>(s.nx * s.ny * s.nz);
        const Vec in = random_volume(n, 7);
        Vec want_x(n), want_z(n);
        for (std::int64_t iz = 1; iz <= s.nz; ++iz)
            for (std::int64_t ix = 1; ix <= s.nx; ++ix)
                for (std::int64_t iy = 1; iy <= s.ny; ++iy) {
                    const auto a = static_cast<std::size_t>(address(ix, iy, iz, s.nx, s.ny) - 1);
                    want_x[a] = in[static_cast<std::size_t>(address(s.nx + 1 - ix, iy, iz, s.nx, s.ny) - 1)];
                    want_z[a] = in[static_cast<std::size_t>(address(ix, iy, s.nz + 1 - iz, s.nx, s.ny) - 1)];
                }
        Vec out(n, -1.0);
        kx::inc3d_restack_x(in, out, s.nx, s.ny, s.nz);
        EXPECT_EQ(out, want_x) << s.nx << "x" << s.ny << "x" << s.nz;
        kx::inc3d_restack_z(in, out, s.nx, s.ny, s.nz);
        EXPECT_EQ(out, want_z) << s.nx << "x" << s.ny << "x" << s.nz;
        Vec inplace = in;
        // In place the planes have to be exchanged in pairs: a plain forward copy would overwrite
        // the first half before it is read for the second. Reversing twice must then restore the
        // input.
        kx::inc3d_restack_x(inplace, inplace, s.nx, s.ny, s.nz);
        EXPECT_EQ(inplace, want_x);
        kx::inc3d_restack_x(inplace, inplace, s.nx, s.ny, s.nz);
        EXPECT_EQ(inplace, in);
        // A failed EXPECT does not end the test, so the buffer is reset to keep the Z check
        // independent of the X result.
        inplace = in;
        kx::inc3d_restack_z(inplace, inplace, s.nx, s.ny, s.nz);
        EXPECT_EQ(inplace, want_z);
    }
    // On an axis of 4 the order 1, 2, 3, 4 becomes 4, 3, 2, 1.
    Vec axis{1, 2, 3, 4};
    kx::inc3d_restack_z(axis, axis, 1, 1, 4);
    EXPECT_EQ(axis, (Vec{4, 3, 2, 1}));
}

TEST(inc3dRestack, RefusesAVolumeLargerThanItsBuffers) {
    Vec in(10, 1.0), out(10, 0.0);
    // 3 x 2 x 2 = 12 elements are claimed for buffers of 10.
    const std::string text = printed([&] { kx::inc3d_restack_x(in, out, 3, 2, 2); });
    EXPECT_NE(text.find("(INC3D_RESTACK_X)"), std::string::npos) << text;
    EXPECT_EQ(out, Vec(10, 0.0));
}

// ---- Statistics -----------------------------------------------------------------------------------

struct TwoPass {
    // var_sum is the undivided sum of squared deviations; callers divide by n for the population
    // variance or by n - 1 for the sample variance.
    double min, max, mean, var_sum;
};

// Finds the mean first and then sums the squared deviations from it, in long double, so a large
// common offset cancels before squaring. The input must not be empty, as v[0] seeds the extremes.
TwoPass two_pass(const Vec& v) {
    long double s = 0;
    double lo = v[0], hi = v[0];
    for (double x : v) {
        s += x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const long double m = s / static_cast<long double>(v.size());
    long double d = 0;
    for (double x : v) d += (x - m) * (x - m);
    return {lo, hi, static_cast<double>(m), static_cast<double>(d)};
}

TEST(inc3dSurvey, AgreesWithATwoPassComputationAlsoUnderALargeOffset) {
    struct Case {
        double offset, scale;
    };
    // The last case puts a spread of 0.001 on values near 1e9, where the mean must be removed
    // before squaring.
    for (const Case& c : {Case{0.0, 1.0}, Case{-3.5, 200.0}, Case{1e9, 1e-3}}) {
        const std::int64_t nx = 7, ny = 9, nz = 5;
        const Vec v = random_volume(nx * ny * nz, 11, c.offset, c.scale);
        const TwoPass want = two_pass(v);
        const double n = static_cast<double>(v.size());
        const double want_sigma = std::sqrt(want.var_sum / n);
        double mn = 0, mx = 0, mean = 0, sigma = 0, sum = 0, sumsq = 0;
        kx::inc3d_survey_full(v, false, nx, ny, nz, mn, mx, mean, sigma, sum, sumsq);
        EXPECT_EQ(mn, want.min);
        EXPECT_EQ(mx, want.max);
        EXPECT_NEAR(mean, want.mean, 1e-12 * (1 + std::fabs(want.mean)));
        EXPECT_NEAR(sigma, want_sigma, 1e-6 * want_sigma) << "offset " << c.offset;
        EXPECT_NEAR(sum, want.mean * n, 1e-9 * (1 + std::fabs(want.mean * n)));

        double smin = 0, smax = 0, smean = 0, ssigma = 0;
        kx::inc3d_survey(v, nx, ny, nz, smin, smax, smean, ssigma);
        EXPECT_EQ(ssigma, sigma);

        // Single-precision values survey exactly as their doubles do, the second pass included.
        const std::vector<float> f(v.begin(), v.end());
        // The reference is the widened floats, not v, because narrowing already rounds. Near 1e9
        // floats lie 64 apart, so that case collapses to a single value, while widening back to
        // double is exact.
        const Vec widened(f.begin(), f.end());
        double fmin = 0, fmax = 0, fmean = 0, fsigma = 0;
        kx::inc3d_survey(std::span<const float>(f), nx, ny, nz, fmin, fmax, fmean, fsigma);
        kx::inc3d_survey(widened, nx, ny, nz, smin, smax, smean, ssigma);
        EXPECT_EQ((Vec{fmin, fmax, fmean, fsigma}), (Vec{smin, smax, smean, ssigma}));

        // The sample statistics of the 2D routine: the same sums over N - 1.
        double dmean = 0, dsigma = 0, dvar = 0, dmax = 0, dmin = 0;
        // The volume is passed as one image of nx * nz = 35 lines of ny = 9 values, which has the
        // same storage order. This routine returns the maximum before the minimum, unlike
        // inc3d_survey.
        kx::survdens_direct(v, nx * nz, ny, dmean, dsigma, dvar, dmax, dmin);
        const double want_sample = std::sqrt(want.var_sum / (n - 1));
        EXPECT_NEAR(dsigma, want_sample, 1e-6 * want_sample) << "offset " << c.offset;
        EXPECT_EQ(dmin, want.min);
        EXPECT_EQ(dmax, want.max);
    }
    // Where a one-pass sum of squares would lose the spread: the offset case above is such one.
    const Vec v = random_volume(315, 11, 1e9, 1e-3);
    double s = 0, s2 = 0;
    for (double x : v) {
        s += x;
        s2 += x * x;
    }
    // The squares are near 1e18, where doubles lie 128 apart, while the variance sought is about
    // 1e-6, so the subtraction leaves mostly rounding error.
    const double naive = (s2 - s * s / 315.0) / 315.0;
    const double truth = two_pass(v).var_sum / 315.0;
    EXPECT_GT(std::fabs(naive - truth), 10 * truth);
}

TEST(inc3dSurvey, EdgeCasesOfTheSurveyRoutines) {
    double mn = 0, mx = 0, mean = 0, sigma = -1, sum = 0, sumsq = 0;
    kx::inc3d_survey(Vec{2.5}, 1, 1, 1, mn, mx, mean, sigma);
    EXPECT_EQ((Vec{mn, mx, mean, sigma}), (Vec{2.5, 2.5, 2.5, 0.0}));

    // A complex volume: the first pair (3, 4), every other of amplitude 7.
    Vec c{3, 4, 7, 0, 0, -7, 7, 0};
    // Complex statistics are taken over amplitudes: 5, 7, 7, 7, with sum 26. A minimum seeded from
    // the raw first value 3 would be caught here.
    kx::inc3d_survey_full(c, true, 2, 2, 1, mn, mx, mean, sigma, sum, sumsq);
    EXPECT_EQ(mn, 5.0);
    EXPECT_EQ(mx, 7.0);
    EXPECT_DOUBLE_EQ(sum, 26.0);
    EXPECT_DOUBLE_EQ(sumsq, 25.0 + 3 * 49.0);

    // Zero everywhere but 2 and 4.
    Vec z(12, 0.0);
    z[3] = 2;
    z[8] = 4;
    std::int64_t count = 0;
    // Zeros are left out of the count as well as the sums: the mean is (2 + 4) / 2 = 3 and the
    // population sigma sqrt((1 + 1) / 2) = 1.
    kx::inc3d_survey_non_zero(z, 3, 4, 1, mn, mx, mean, sigma, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ((Vec{mn, mx, mean, sigma}), (Vec{2, 4, 3, 1}));
    double rms = 0;
    // The volume serves as its own mask. The rms is taken about zero, not about the mean: sqrt((4
    // + 16) / 2) = sqrt(10).
    kx::inc3d_survey_mask_non_zero(z, z, 3, 4, 1, mn, mx, mean, rms, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mean, 3.0);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(10.0));
    // No element counts: mean and rms 0, min and max element 1.
    Vec none(4, 0.0);
    none[0] = 6;
    kx::inc3d_survey_mask_non_zero(none, Vec(4, 0.0), 2, 2, 1, mn, mx, mean, rms, count);
    EXPECT_EQ((Vec{mn, mx, mean, rms}), (Vec{6, 6, 0, 0}));
    EXPECT_EQ(count, 0);

    // An empty volume and one that does not fit its buffer give zeros.
    mn = mx = mean = sigma = 9;
    kx::inc3d_survey(Vec{}, 0, 1, 1, mn, mx, mean, sigma);
    EXPECT_EQ((Vec{mn, mx, mean, sigma}), (Vec{0, 0, 0, 0}));
    // Six elements are claimed and five exist. The message names the full survey although
    // inc3d_survey was called, so the text checked here depends on that name.
    const std::string text = printed([&] { kx::inc3d_survey(Vec(5, 1.0), 2, 3, 1, mn, mx, mean, sigma); });
    EXPECT_NE(text.find("(INC3D_SURVEY_FULL)"), std::string::npos) << text;
    EXPECT_EQ(mean, 0.0);
}

TEST(inc3dSurvey, PeakScalingAndTheSampleStatisticsOfImages) {
    // The largest value first in storage order; equal maxima give the first.
    Vec v{9, 1, 9, 3, 2, 0};
    std::int64_t ix = 0, iy = 0, iz = 0;
    double peak = 0;
    kx::inc3d_top_peak(v, 1, 3, 2, ix, iy, iz, peak);
    EXPECT_EQ((std::vector<std::int64_t>{ix, iy, iz}), (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_EQ(peak, 9.0);
    v = {0, 1, 2, 3, 8, 5, 8, 1, 0, 0, 0, 0};
    // The first 8 is element 5, which is iy = 2 + 3 * 1, hence voxel (2, 2, 1); the equal value at
    // element 7 must not replace it.
    kx::inc3d_top_peak(v, 2, 3, 2, ix, iy, iz, peak);
    EXPECT_EQ((std::vector<std::int64_t>{ix, iy, iz}), (std::vector<std::int64_t>{2, 2, 1}));

    // A degenerate old range clamps instead of dividing by zero.
    Vec in{7, -3, 0.4}, out(3, 0.0);
    // With old limits 5 and 5 there is no scale factor, so values are only limited to the new
    // range 0 to 1: 7 becomes 1, -3 becomes 0 and 0.4 stays.
    kx::inc3d_scale_dens_minmax(in, out, 3, 1, 1, 5, 5, 0, 1);
    EXPECT_EQ(out, (Vec{1, 0, 0.4}));
    // The local variant takes the old range from the data, here -3 to 7, so 0.4 maps to (0.4 + 3)
    // / 10 * 10 = 3.4.
    kx::inc3d_scale_dens_minmax_local(in, out, 3, 1, 1, 0, 10);
    EXPECT_DOUBLE_EQ(out[0], 10.0);
    EXPECT_DOUBLE_EQ(out[1], 0.0);
    EXPECT_DOUBLE_EQ(out[2], 3.4);
    // Works in place and shifts the values to a mean of zero, so their sum vanishes up to
    // rounding.
    kx::inc3d_zerofloat(in, in, 3, 1, 1);
    EXPECT_NEAR(in[0] + in[1] + in[2], 0.0, 1e-12);

    kx::Idat idat;
    kx::survdens(Vec{1, 3}, 1, 2, idat);
    double avdens = 0, sigma = 0, dmin = 0, dmax = 0;
    kx::get_idat_statistics(idat, avdens, sigma, dmin, dmax);
    EXPECT_DOUBLE_EQ(avdens, 2.0);
    EXPECT_NEAR(sigma, std::sqrt(2.0), 1e-6);  // stored in single precision
    EXPECT_EQ(dmin, 1.0);
    EXPECT_EQ(dmax, 3.0);
    // A single value has no spread (not 0/0).
    double mean = 0, var = -1, mx = 0, mn = 0;
    kx::survdens_direct(Vec{4}, 1, 1, mean, sigma, var, mx, mn);
    EXPECT_EQ(var, 0.0);
    EXPECT_EQ(sigma, 0.0);

    // Population sigma of lines 2..3 of a 3 x 2 image: the values 3, 4, 5, 6.
    kx::inc2d_get_sigma(Vec{1, 2, 3, 4, 5, 6}, 3, 2, 2, 3, sigma);
    // The mean of the four values is 4.5 and the squared deviations add up to 5, so the variance
    // is 5 / 4 = 1.25.
    EXPECT_DOUBLE_EQ(sigma, std::sqrt(1.25));
}

TEST(inc3dSurvey, StatsmaskReportsAnEmptyMaskAndAZeroImage) {
    double ccc = 1;
    std::int64_t count = 5;
    // The first argument is the reference, and its nonzero elements form the mask. With none, both
    // results must be reset to 0 from their starting values.
    std::string text = printed([&] { kx::statsmask(Vec(4, 0.0), Vec(4, 1.0), 2, 2, ccc, count); });
    EXPECT_EQ(text, "\n **ERROR: Reference densities are all zero (STATSMASK)\n");
    EXPECT_EQ(ccc, 0.0);
    EXPECT_EQ(count, 0);
    text = printed([&] { kx::statsmask(Vec(4, 1.0), Vec(4, 0.0), 2, 2, ccc, count); });
    EXPECT_EQ(text, "\n **WARNING: Image densities are all zero within mask (STATSMASK)\n");
    // A zero image under a valid mask gives -9999, outside the range of a correlation, so it can
    // be told from the 0 of an empty mask.
    EXPECT_EQ(ccc, -9999.0);
    // Element 2 is masked out by its zero reference, so the image value 5 does not count. No mean
    // is subtracted: the products sum to 2 + 8 + 2 = 12 and the squares to 6 and 24, giving 12 /
    // sqrt(144) = 1, as the image is twice the reference within the mask.
    kx::statsmask(Vec{1, 0, 2, 1}, Vec{2, 5, 4, 2}, 2, 2, ccc, count);
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(ccc, 12.0 / std::sqrt(6.0 * 24.0));
}

}  // namespace
