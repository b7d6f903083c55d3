// The band-pass mask at the origin and its cut-offs, the Fourier-space filters applied to volumes
// of known spectrum, radial spectra of volumes with a known radial profile, and spectrum
// flattening, on both engines where a transform is involved.
#include "inc3d/3d_dadadulib_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "../fft/fft_oracle.h"
#include "inc3d/3d_dadadulib_arithm.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {
namespace {

using namespace testing_fft;
using I = std::int64_t;

struct Size3 {
    I nx, ny, nz;
};

I index_of(const Size3& s, I x, I y, I z) {  // offsets from the centre, element index from 0
    // No bounds check: offsets must lie from -n/2 to n/2 - 1 on an even axis and to n/2 on an odd
    // one. The centre of 8 x 16 x 4 is 8 + 16 * (4 + 8 * 2) = 328.
    return (y + s.ny / 2) + s.ny * ((x + s.nx / 2) + s.nx * (z + s.nz / 2));
}

// The weight of the mask at every voxel, read off a complex volume of ones.
Vec mask_weights(const Size3& s, double low, double transmit, double high, bool inverse) {
    const I n = s.nx * s.ny * s.nz;
    Vec v(2 * n, 1.0);
    // The same buffer is input and output, so every caller of this helper also exercises masking
    // in place.
    inc3d_bandpass_mask_impose(v, v, s.nx, s.ny, s.nz, true, low, transmit, high, inverse);
    Vec w(n);
    for (I k = 0; k < n; ++k) w[k] = v[2 * k];
    return w;
}

TEST(Inc3dBandpassMask, WeightsAtTheOriginAndCutOffs) {
    // The fall-off is exp(-S), with S the squared distance in semi-axes, so it has dropped to 1/e
    // where S is 1. Most cases are placed at such a point.
    const double e1 = std::exp(-1.0);
    struct Case {
        const char* what;
        Size3 s;
        double low, transmit, high;
        bool inverse;
        I x, y, z;
        double expect;
    };
    // The box has three different sizes, so a mix-up of axes changes the weight. Its half sizes
    // are 4, 8 and 2.
    const Size3 cube{64, 64, 64}, box{8, 16, 4}, flat{8, 16, 1};
    // The high-pass factor is 1 - (1 - transmit) * exp(-S). A cut-off up to 1 is a fraction of
    // each half size; above 1 it is in voxels along y and scaled for the other axes, so 6 in the
    // box gives 6 * 8 / 16 = 3 along x. low = 0 drops this factor together with transmit. high = 0
    // means no low-pass beside a non-zero low, but with low = 0 it leaves the origin alone. The
    // inverse gives 1, not infinity, where the weight is 0.
    const std::vector<Case> cases = {
        {"band-pass origin keeps transmit", box, 0.5, 0.3, 0.8, false, 0, 0, 0, 0.3},
        {"high-pass 1/e point, fraction", cube, 0.5, 0.0, 0.0, false, 16, 0, 0, 1 - e1},
        {"high-pass 1/e point, voxels", cube, 16, 0.0, 0.0, false, 0, 0, 16, 1 - e1},
        {"low = 1 is half the size", box, 1.0, 0.0, 0.0, false, 0, -8, 0, 1 - e1},
        {"low in voxels scales x by nx/ny", box, 6, 0.0, 0.0, false, 3, 0, 0, 1 - e1},
        {"low in voxels scales z by nz/ny", box, 8, 0.5, 0.0, false, 0, 0, -2, 1 - 0.5 * e1},
        {"low-pass only at its cut-off", box, 0.0, 0.3, 0.5, false, 2, 0, 0, e1},
        {"low-pass in voxels", box, 0.0, 0.3, 4, false, 0, 4, 0, e1},
        {"band-pass product", box, 0.5, 0.2, 0.5, false, 0, 4, 0, e1 * (1 - 0.8 * e1)},
        {"inverse multiplies the origin by 1/t", box, 0.5, 0.2, 0.9, true, 0, 0, 0, 5.0},
        {"inverse of 1 - (1 - t)/e", box, 0.5, 0.2, 0.0, true, 2, 0, 0, 1 / (1 - 0.8 * e1)},
        {"inverse with t = 1 - ... at h = 0 is 1", box, 0.5, 0.0, 0.0, true, 0, 0, 0, 1.0},
        {"a 2D image leaves z out", flat, 0.5, 0.0, 0.0, false, 2, 4, 0, 1 - std::exp(-2.0)},
        {"2D low in voxels", flat, 4, 0.0, 0.0, false, 2, 0, 0, 1 - e1},
        {"low = 0 and high = 0: the origin alone", box, 0.0, 0.0, 0.0, false, 0, 0, 0, 1.0},
        {"low = 0 and high = 0 off the origin", box, 0.0, 0.0, 0.0, false, 0, 1, 0, 0.0},
    };
    for (const auto& c : cases) {
        const Vec w = mask_weights(c.s, c.low, c.transmit, c.high, c.inverse);
        EXPECT_NEAR(w[index_of(c.s, c.x, c.y, c.z)], c.expect, 1e-14) << c.what;
        // Looks at the whole volume and not just the tabled voxel, because a division by zero
        // could appear elsewhere, above all in the inverse cases.
        for (double v : w) ASSERT_TRUE(std::isfinite(v)) << c.what;
    }
    // transmit = 1: the band-pass is the low-pass alone.
    EXPECT_EQ(mask_weights(box, 0.5, 1.0, 0.6, false), mask_weights(box, 0.0, 0.3, 0.6, false));
    // A negative low keeps the radii of the last call.
    const Vec first = mask_weights(box, 0.4, 0.1, 0.0, false);
    (void)mask_weights(box, 0.4, 0.1, 0.0, false);
    // The mask code holds its radii between calls, so the result depends on call order. This
    // comparison must directly follow calls with low = 0.4; a call with another low in between
    // would change what -1 stands for.
    EXPECT_EQ(mask_weights(box, -1.0, 0.1, 0.0, false), first);
    // A 2D image gets the weights of a volume's centre section.
    const Vec vol = mask_weights({8, 16, 5}, 0.5, 0.3, 0.7, false);
    const Vec img = mask_weights(flat, 0.5, 0.3, 0.7, false);
    // A section has 8 * 16 = 128 values, and the centre section of five is the third, so two
    // sections are skipped.
    for (I k = 0; k < 8 * 16; ++k) EXPECT_NEAR(img[k], vol[k + 2 * 8 * 16], 1e-15);
    // Real data: one weight per value.
    Vec real(8 * 16, 2.0);
    inc3d_bandpass_mask_impose(real, real, 8, 16, 1, false, 0.5, 0.3, 0.7, false);
    for (I k = 0; k < 8 * 16; ++k) EXPECT_DOUBLE_EQ(real[k], 2 * img[k]);
}

// A negative low before any call that gave radii acts as low 0: weight 1 at the origin, not the
// transmit factor. Run in a fresh process, since the radii are kept for the run.
TEST(Inc3dBandpassMask, NegativeLowOnTheFirstCallActsAsZero) {
    // The threadsafe style runs the test binary again for the child process. A plain fork would
    // inherit the radii that earlier tests have already stored.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Size3 box{8, 16, 4};
    // Inside the child the negative low must be masked first, as computing the reference first
    // would store radii. The outcome travels back as the exit code, 0 for a match.
    EXPECT_EXIT(
        {
            const Vec got = mask_weights(box, -1.0, 0.3, 0.5, false);
            const Vec want = mask_weights(box, 0.0, 0.3, 0.5, false);
            std::exit(got == want && got[index_of(box, 0, 0, 0)] == 1.0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A real volume of two plane waves along x, of frequencies k1 and k2.
Vec waves(const Size3& s, I k1, I k2) {
    // The k1 wave varies with ix at amplitude 1 and the k2 wave with iy at amplitude 0.5. Nothing
    // varies with z, so the spectrum sits at offsets (±k1, 0, 0) and (0, ±k2, 0).
    Vec v(s.nx * s.ny * s.nz);
    I k = 0;
    for (I iz = 0; iz < s.nz; ++iz)
        for (I ix = 0; ix < s.nx; ++ix)
            for (I iy = 0; iy < s.ny; ++iy, ++k)
                v[k] = std::cos(2 * M_PI * k1 * ix / double(s.nx)) + 0.5 * std::cos(2 * M_PI * k2 * iy / double(s.ny));
    return v;
}
// The expected result of a filter on waves(): each cosine is multiplied by the weight at its
// frequency. This holds because the weights are real and equal at opposite offsets, so no phase
// shift arises.
Vec scaled_waves(const Size3& s, I k1, double w1, I k2, double w2) {
    Vec v(s.nx * s.ny * s.nz);
    I k = 0;
    for (I iz = 0; iz < s.nz; ++iz)
        for (I ix = 0; ix < s.nx; ++ix)
            for (I iy = 0; iy < s.ny; ++iy, ++k)
                v[k] = w1 * std::cos(2 * M_PI * k1 * ix / double(s.nx)) +
                       0.5 * w2 * std::cos(2 * M_PI * k2 * iy / double(s.ny));
    return v;
}

class VolumeFilters : public ::testing::TestWithParam<Engine> {
  protected:
    // Set up from the test parameter before the body runs and kept as a member, so it lasts for
    // the whole test.
    EngineScope scope_{GetParam()};
};

TEST_P(VolumeFilters, BandpassOfKnownSpectrum) {
    for (const Size3& s : std::vector<Size3>{{8, 10, 6}, {9, 7, 5}}) {
        const Vec w = mask_weights(s, 0.3, 0.1, 0.6, false);
        // The frequencies must exist on both grids: an axis of 7 reaches offset 3, just enough for
        // the y wave.
        const double w1 = w[index_of(s, 2, 0, 0)], w2 = w[index_of(s, 0, 3, 0)];
        const Vec in = waves(s, 2, 3);
        Vec out(in.size());
        I ierr = 1;
        inc3d_bandpass_filter_real(in, out, s.nx, s.ny, s.nz, 0.3, 0.1, 0.6, ierr);
        ASSERT_EQ(ierr, 0);
        // The tolerance leaves room for the rounding of a forward and a reverse transform.
        EXPECT_LT(max_diff(out, scaled_waves(s, 2, w1, 3, w2)), 1e-12) << engine_name(GetParam());
        // A transform is masked directly.
        Vec ft(2 * in.size(), 1.0), direct(ft.size());
        // With the complex flag set the input is taken as a transform already, so the mask is
        // applied without any FFT. On an input of ones the real parts are the weights themselves,
        // which allows an exact comparison.
        inc3d_bandpass_filter(ft, direct, s.nx, s.ny, s.nz, true, 0.3, 0.1, 0.6, ierr);
        ASSERT_EQ(ierr, 0);
        for (std::size_t k = 0; k < w.size(); ++k) ASSERT_EQ(direct[2 * k], w[k]);
    }
}

TEST_P(VolumeFilters, ShellAndSphereFiltersKeepTheWavesInside) {
    // Half of 12 is 6, so the wave at distance 5 still lies inside the grid and below its highest
    // frequency.
    const Size3 s{12, 12, 6};
    const Vec in = waves(s, 2, 5);  // shells at distances 2 and 5
    Vec out(in.size());
    I ierr = 1;
    inc3d_sphere_filter(in, out, s.nx, s.ny, s.nz, 3.5, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_LT(max_diff(out, scaled_waves(s, 2, 1, 5, 0)), 1e-12);
    // With a hard edge the shell from 4 to 6 drops the wave at 2 and keeps the one at 5, the
    // reverse of the sphere of radius 3.5 above.
    double inner = 4, outer = 6, edge = 0;
    inc3d_shell_soft_filter(in, out, s.nx, s.ny, s.nz, inner, outer, edge, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_LT(max_diff(out, scaled_waves(s, 2, 0, 5, 1)), 1e-12);
    inner = 0.5, outer = 1, edge = 0;  // fractions of ny/2, converted in place
    inc3d_shell_soft_filter(in, out, s.nx, s.ny, s.nz, inner, outer, edge, ierr);
    // ny/2 is 6, so 0.5 becomes 3 and 1 becomes 6. An outer radius of exactly 1 is still a
    // fraction here.
    EXPECT_EQ(inner, 3.0);
    EXPECT_EQ(outer, 6.0);
    EXPECT_LT(max_diff(out, scaled_waves(s, 2, 0, 5, 1)), 1e-12);
    // In place.
    Vec same = in;
    inc3d_sphere_filter(same, same, s.nx, s.ny, s.nz, 3.5, ierr);
    EXPECT_LT(max_diff(same, scaled_waves(s, 2, 1, 5, 0)), 1e-12);
}

TEST_P(VolumeFilters, ModulationAndVarianceVolumes) {
    const Size3 s{8, 8, 4};
    const Vec in = random_values(8 * 8 * 4, 5);
    for (bool amplitude : {true, false}) {
        // The reference is built in three steps from calls tested above: a high-pass at 0.5, then
        // the absolute value or the square of each voxel, then a low-pass at 0.5. The last step
        // passes transmit = 1, which turns the band-pass into the low-pass alone.
        Vec expect(in.size());
        I ierr = 1;
        inc3d_bandpass_filter_real(in, expect, s.nx, s.ny, s.nz, 0.5, 0.0, 0.0, ierr);
        for (double& v : expect) v = amplitude ? std::abs(v) : v * v;
        inc3d_bandpass_filter_real(expect, expect, s.nx, s.ny, s.nz, 0.01, 1.0, 0.5, ierr);
        Vec out(in.size());
        // The call asks for a band-pass with 0.2 and 0.9, but the reference uses neither value.
        // Matching it shows that the request leads to the warning and the plain high-pass.
        const std::string said = printed(
            [&] { inc3d_ft_varmod_volume(in, out, s.nx, s.ny, s.nz, 0.5, amplitude, true, 0.2, 0.9, ierr); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(said, "\n **WARNING: Band-pass specified, but will use a high-pass\n");
        EXPECT_LT(max_diff(out, expect), 1e-12);
    }
}

// Runs the fixture's tests once per engine. The returned name becomes part of the test name, so it
// must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, VolumeFilters, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(Inc3dFilters, RefuseBadSizesAndShortBuffers) {
    // A 4 x 4 x 1 volume needs 16 values and both buffers hold 10. The 7s in out must survive,
    // which shows that the check comes before any write.
    Vec in(10, 1.0), out(10, 7.0);
    I ierr = 0;
    (void)printed([&] { inc3d_bandpass_filter_real(in, out, 4, 4, 1, 0.5, 0, 0, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, Vec(10, 7.0));
    ierr = 0;
    (void)printed([&] { inc3d_sphere_filter(in, out, 0, 4, 1, 0.5, ierr); });
    EXPECT_EQ(ierr, 1);
}

// ---- radial spectra ------------------------------------------------------------------------------

I shell(const Size3& s, I ix, I iy, I iz) {
    const double x = double(ix - (s.nx / 2 + 1)), y = double(iy - (s.ny / 2 + 1)), z = double(iz - (s.nz / 2 + 1));
    // The distance is rounded to the nearest whole number and shells count from 1. A diagonal
    // neighbour at 1.414 falls in shell 2, and the corner of a 4 x 4 image at 2.828 in shell 4.
    return I(std::floor(std::sqrt(x * x + y * y + z * z) + 0.5)) + 1;
}

TEST(Inc3dRadial, ShellCountsOfA4x4Image) {
    // One unit voxel in a shell gives 1/count there: shells 1, 2, 3, 4 hold 1, 8, 6, 1.
    const Size3 s{4, 4, 1};
    // The voxels are given as offsets, which run from -2 to 1 on an axis of 4, so the only voxel
    // in shell 4 is the corner (-2, -2).
    for (auto [x, y, count, sh] : std::vector<std::tuple<I, I, double, I>>{{0, 0, 1, 1}, {1, 1, 8, 2}, {-2, 1, 6, 3}, {-2, -2, 1, 4}}) {
        Vec ft(32, 0.0);
        ft[2 * index_of(s, x, y, 0)] = 3.0;
        // Six rings are asked for though the image has four shells. The -1 shows that empty rings
        // are written as 0 and not left alone or divided by a count of 0.
        Vec spec(6, -1.0);
        inc2d_find_radial_spectrum(ft, 4, 4, false, 6, spec);
        // The amplitude 3 enters as its square, so shell 2 with its 8 voxels gives 9 / 8 = 1.125,
        // while the amplitude-like mean below gives 3 / 8.
        for (I k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(spec[k], k + 1 == sh ? 9.0 / count : 0.0) << x << "," << y;
        Vec dens(6, -1.0);
        inc2d_find_radial_density(ft, 4, 4, true, 6, Vec{}, dens);
        for (I k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(dens[k], k + 1 == sh ? 3.0 / count : 0.0);  // shells 5, 6 empty
    }
}

TEST(Inc3dRadial, KnownProfileOnEvenAndOddSizes) {
    // Every size must reach shell 6, or an empty ring would give 0 instead of the profile. The
    // corner of 8 x 6 x 4 is at sqrt(16 + 9 + 4) = 5.39, which is just shell 6.
    for (const Size3& s : std::vector<Size3>{{8, 6, 4}, {7, 9, 5}, {11, 13, 1}}) {
        const I n = s.nx * s.ny * s.nz, nring = 6;
        Vec ft(2 * n), dens(n);
        I k = 0;
        for (I iz = 1; iz <= s.nz; ++iz)
            for (I ix = 1; ix <= s.nx; ++ix)
                for (I iy = 1; iy <= s.ny; ++iy, ++k) {
                    // The amplitude is constant within a shell while the phase changes from voxel
                    // to voxel. Averaging the complex values before taking the modulus would
                    // cancel most of it and miss the profile.
                    const double a = double(shell(s, ix, iy, iz) * shell(s, ix, iy, iz)), ph = 0.7 * double(k);
                    ft[2 * k] = a * std::cos(ph), ft[2 * k + 1] = a * std::sin(ph);
                    // Negative values make sure that the density profile averages signed values
                    // and not magnitudes.
                    dens[k] = -double(shell(s, ix, iy, iz));
                }
        Vec amp(nring), pow(nring), prof(nring);
        inc3d_find_radial_spectrum(ft, s.nx, s.ny, s.nz, true, nring, amp);
        inc3d_find_radial_spectrum(ft, s.nx, s.ny, s.nz, false, nring, pow);
        inc3d_find_radial_density(dens, s.nx, s.ny, s.nz, nring, prof);
        for (I r = 1; r <= nring; ++r) {
            EXPECT_NEAR(amp[r - 1], double(r * r), 1e-12);
            EXPECT_NEAR(pow[r - 1], double(r * r * r * r), 1e-9);
            EXPECT_DOUBLE_EQ(prof[r - 1], -double(r));
        }
        // Dividing by the amplitude profile flattens every amplitude up to nring, zeroes the rest.
        Vec flat(2 * n);
        // The filter divides by the measured profile, so a voxel in shell 3 of amplitude 9 ends at
        // 1. Shells beyond the profile have nothing to be divided by and are set to 0.
        inc3d_impose_inv_radial_filter(ft, flat, s.nx, s.ny, s.nz, nring, amp);
        k = 0;
        for (I iz = 1; iz <= s.nz; ++iz)
            for (I ix = 1; ix <= s.nx; ++ix)
                for (I iy = 1; iy <= s.ny; ++iy, ++k)
                    ASSERT_NEAR(std::hypot(flat[2 * k], flat[2 * k + 1]), shell(s, ix, iy, iz) <= nring ? 1.0 : 0.0, 1e-12);
        // nring = 1 keeps the origin only; a profile value <= 0 zeroes its shell.
        inc3d_impose_inv_radial_filter(ft, flat, s.nx, s.ny, s.nz, 1, Vec{2.0});
        // The origin is halved by the profile value 2; the other voxels lie in shells beyond the
        // single ring.
        for (I j = 0; j < n; ++j) ASSERT_EQ(flat[2 * j], j == index_of(s, 0, 0, 0) ? ft[2 * j] / 2 : 0.0);
        // Works in place and wipes ft, so it has to stay the last use of ft for this size.
        inc3d_impose_inv_radial_filter(ft, ft, s.nx, s.ny, s.nz, 1, Vec{0.0});
        EXPECT_EQ(ft, Vec(2 * n, 0.0));
    }
}

TEST(Inc3dRadial, ShortProfilesAreRefused) {
    // Five rings are requested with room for two; the refusal must leave both entries at -1.
    Vec ft(2 * 27, 1.0), spec(2, -1.0);
    EXPECT_NE(printed([&] { inc3d_find_radial_spectrum(ft, 3, 3, 3, true, 5, spec); }).find("(INC3D_FIND_RADIAL_SPECTRUM)"),
              std::string::npos);
    EXPECT_EQ(spec, Vec(2, -1.0));
    Vec out(ft.size(), 7.0);
    (void)printed([&] { inc3d_impose_inv_radial_filter(ft, out, 3, 3, 3, 5, spec); });
    // The same two-entry spec now serves as the profile, too short for five rings, and out must
    // keep its 7s.
    EXPECT_EQ(out, Vec(ft.size(), 7.0));
    (void)printed([&] { inc3d_find_radial_density(Vec(26, 1.0), 3, 3, 3, 2, spec); });
    // Here the ring count fits and the volume is one value short of 27.
    EXPECT_EQ(spec, Vec(2, -1.0));
}

// ---- spectrum flattening -------------------------------------------------------------------------

class Flattening : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Flattening, GivesAFlatSpectrum) {
    // Odd sizes keep the flattened transform Hermitian, so the real result carries all of it.
    // low 0.5 with transmit 1 and high 0 makes the band-pass weight 1 everywhere.
    for (const Size3& s : std::vector<Size3>{{9, 9, 7}, {9, 11, 1}}) {
        // Flattening covers shells 1 to ny/2 + 1, so ny = 9 gives 5 rings and ny = 11 gives 6.
        const I n = s.nx * s.ny * s.nz, rings = s.ny / 2 + 1;
        const Vec in = random_values(n, 17);
        Vec out(n);
        I ierr = 1;
        inc3d_normalize_radial_spectrum(in, out, s.nx, s.ny, s.nz, false, 0.5, 1.0, 0.0, ierr);
        ASSERT_EQ(ierr, 0);
        double largest = 0;
        for (double v : out) largest = std::max(largest, std::abs(v));
        // A real result is rescaled so that its largest magnitude is 10. The level of its spectrum
        // is therefore arbitrary, and the rings below are compared with the first one and not with
        // 1.
        EXPECT_NEAR(largest, 10.0, 1e-12);
        Vec ft(2 * n);
        for (I k = 0; k < n; ++k) ft[2 * k] = out[k], ft[2 * k + 1] = 0;
        inc3d_fft(ft, s.nx, s.ny, s.nz, true, ierr);
        Vec spec(rings + 2);
        // Two rings more than were flattened are measured, to see that the corners of the
        // transform were set to 0.
        inc3d_find_radial_spectrum(ft, s.nx, s.ny, s.nz, true, rings + 2, spec);
        for (I r = 0; r < rings; ++r) EXPECT_NEAR(spec[r], spec[0], 1e-9 * spec[0]) << r;
        EXPECT_GT(spec[0], 0.0);
        EXPECT_LT(spec[rings] + spec[rings + 1], 1e-9 * spec[0]);
        // A transform is flattened and masked, not rescaled.
        Vec comp(2 * n);
        // The input only needs to have non-zero imaginary parts; any complex values serve, since
        // the call takes them as a transform and does no FFT.
        for (I j = 0; j < n; ++j) comp[2 * j] = in[j], comp[2 * j + 1] = in[(j + 1) % n];
        Vec cout(2 * n);
        inc3d_normalize_radial_spectrum(comp, cout, s.nx, s.ny, s.nz, true, 0.5, 1.0, 0.0, ierr);
        ASSERT_EQ(ierr, 0);
        Vec cspec(rings + 1);
        inc3d_find_radial_spectrum(cout, s.nx, s.ny, s.nz, true, rings + 1, cspec);
        // Without rescaling every ring has a mean amplitude of exactly the flattened value 1, up
        // to rounding.
        for (I r = 0; r < rings; ++r) EXPECT_NEAR(cspec[r], 1.0, 1e-12);
        EXPECT_EQ(cspec[rings], 0.0);
    }
}

TEST_P(Flattening, BandpassStepAndTwoDimensionalFace) {
    const Size3 s{8, 10, 1};
    const I n = 80;
    const Vec in = random_values(n, 23);
    Vec comp(2 * n), flat(2 * n), masked(2 * n);
    for (I j = 0; j < n; ++j) comp[2 * j] = in[j];
    I ierr = 1;
    // transmit = 1 and high = 0 give weight 1 everywhere, so flat holds the flattened transform
    // alone. Applying the mask to it separately must then equal the one-step call, which shows
    // that flattening comes before the mask.
    inc3d_normalize_radial_spectrum(comp, flat, 8, 10, 1, true, 0.5, 1.0, 0.0, ierr);
    inc3d_normalize_radial_spectrum(comp, masked, 8, 10, 1, true, 0.3, 0.2, 0.7, ierr);
    inc3d_bandpass_mask_impose(flat, flat, 8, 10, 1, true, 0.3, 0.2, 0.7, false);
    EXPECT_LT(max_diff(masked, flat), 1e-15);
    // Voxels beyond ny/2 + 0.5 from the origin end as 0.
    EXPECT_EQ(masked[2 * index_of(s, -4, -5, 0)], 0.0);
    EXPECT_NE(masked[2 * index_of(s, 0, -5, 0)], 0.0);
    Vec a(n), b(n);
    inc3d_normalize_radial_spectrum(in, a, 8, 10, 1, false, 0.3, 0.2, 0.7, ierr);
    inc2d_normalize_radial_spectrum(in, b, 8, 10, false, 0.3, 0.2, 0.7, ierr);
    EXPECT_EQ(ierr, 0);
    // An exact match is required: the two-dimensional call must do the same arithmetic as the
    // volume call with nz = 1.
    EXPECT_EQ(a, b);
    // A zero input stays zero rather than becoming NaN.
    Vec zero(n, 0.0), z(n, 5.0);
    // An all-zero volume has a profile of zeros and a largest magnitude of 0, so both the
    // flattening and the scaling to 10 would divide by zero. z starts at 5 to show that the zeros
    // are written.
    inc3d_normalize_radial_spectrum(zero, z, 8, 10, 1, false, 0.3, 0.2, 0.7, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z, zero);
}

INSTANTIATE_TEST_SUITE_P(Engines, Flattening, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(Inc3dFlattening, Failures) {
    Vec in(10), out(10);
    I ierr = 0;
    (void)printed([&] { inc3d_normalize_radial_spectrum(in, out, 4, 4, 1, false, 0.5, 1, 0, ierr); });
    EXPECT_EQ(ierr, 1);
    const std::string said =
        printed([&] { inc2d_normalize_radial_spectrum(in, out, 0, 4, false, 0.5, 1, 0, ierr); });
    EXPECT_EQ(ierr, 1);
    // The two-dimensional call names itself in the message and not the volume routine.
    EXPECT_NE(said.find("\n **ERROR: Cannot normalize radial power spectrum (INC2D_NORMALIZE_RADIAL_SPECTRUM)\n"),
              std::string::npos);
}

// ---- deconvolution, variance normalisation and threshold masks ----------------------------------

class Deconvolution : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Deconvolution, PointPsfGivesAKnownFilter) {
    // A point PSF of weight count_a*count_b has a flat transform of that value: the filter is its
    // inverse (weights above 1 are damped) inside the soft sphere, and 1 for a weight of 1.
    const Size3 s{8, 10, 6};
    const I n = s.nx * s.ny * s.nz;
    const Vec rec = random_values(n, 31);
    Vec sphere(2 * n, 0.0), ones(n, 1.0), soft(n);
    // Masking ones returns the weights themselves. The radius is 0.8 * 10 / 2 = 4 voxels and the
    // edge 0.12 * 8 / 2 = 0.48, in line with the SOFTCIRCLE formula.
    inc3d_soft_mask(ones, soft, s.nx, s.ny, s.nz, 0.8, 0.12);
    for (I k = 0; k < n; ++k) sphere[2 * k] = rec[k];
    I ierr = 1;
    inc3d_fft(sphere, s.nx, s.ny, s.nz, true, ierr);
    // The expected volume is the reconstruction with its transform weighted by the soft sphere,
    // computed once; each pair of counts below only divides it by ca * cb.
    for (I k = 0; k < n; ++k) sphere[2 * k] *= soft[k], sphere[2 * k + 1] *= soft[k];
    inc3d_fft(sphere, s.nx, s.ny, s.nz, false, ierr);
    for (auto [ca, cb] : std::vector<std::pair<I, I>>{{1, 1}, {2, 3}}) {
        Vec psf(n, 0.0), out(n), filter(n);
        psf[index_of(s, 0, 0, 0)] = double(ca * cb);
        // The message buffer is filled with x so that a successful call can be shown to leave it
        // alone.
        std::string message(80, 'x');
        const std::string said = printed(
            [&] { inc3d_psf_deconvolute(rec, out, psf, filter, ca, cb, s.nx, s.ny, s.nz, 6, ierr, message, true); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(message, std::string(80, 'x'));
        for (I k = 0; k < n; ++k) {
            // For counts 2 and 3 the PSF transform is 6 everywhere, so the filter is the soft
            // weight divided by 6.
            ASSERT_NEAR(filter[k], soft[k] / double(ca * cb), 1e-12);
            ASSERT_NEAR(out[k], sphere[2 * k] / double(ca * cb), 1e-12);
        }
        // The four value lines in E12.4: a total of 10^7 and more still fits its field.
        const std::string total = ca == 2 ? "0.6000E+01" : "0.1000E+01";
        const std::vector<std::string> labels = {
            ca == 2 ? "Central voxel density in 3D-PSF:    6.00" : "Central voxel density in 3D-PSF:    1.00",
            "Total density in 3D-PSF:  " + total, "Actual central density in FT of 3D-PSF:  " + total,
            "Applying SCALE_FACTOR:  0.1000E+01", "Applying THRESHOLD:  0.1000E+01",
            "Now calculating FT of the 3D-RECONSTRUCTION", "Now calculating filtered 3D-REC (Reverse 3D-FFT)"};
        for (const std::string& label : labels) EXPECT_NE(said.find(label), std::string::npos) << label << said;
    }
    {
        Vec psf(n, 0.0), out(n), filter(n);
        // The density equals 4000 * 5000, the product of the two counts, as in the cases above.
        psf[index_of(s, 0, 0, 0)] = 2e7;
        std::string message(80, ' ');
        const std::string said = printed(
            [&] { inc3d_psf_deconvolute(rec, out, psf, filter, 4000, 5000, s.nx, s.ny, s.nz, 6, ierr, message, true); });
        ASSERT_EQ(ierr, 0);
        EXPECT_NE(said.find("Total density in 3D-PSF:  0.2000E+08"), std::string::npos) << said;
        EXPECT_EQ(said.find("***"), std::string::npos) << said;  // no field overflows into stars
    }
    // A PSF without density cannot be normalised: refused, not divided by zero.
    Vec psf(n, 0.0), out(n, 7.0), filter(n);
    std::string message(70, ' ');
    // With the last argument false nothing is printed even on failure, so the error text in
    // message and ierr are the only signs the caller gets.
    EXPECT_EQ(printed([&] { inc3d_psf_deconvolute(rec, out, psf, filter, 1, 1, s.nx, s.ny, s.nz, 6, ierr, message, false); }),
              "");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(message.size(), 70u);
    // The text takes 59 characters and the 60th is a blank: the message is padded and the string
    // keeps its length of 70.
    EXPECT_EQ(message.substr(0, 60), "**ERROR: Total density of 3D-PSF is zero (INC3D_PSF_INVERT) ");
    EXPECT_EQ(out, Vec(n, 7.0));
}

INSTANTIATE_TEST_SUITE_P(Engines, Deconvolution, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(Inc3dNormvar, ZeroMeanAndWantedSigma) {
    Vec in(64);
    // The squares are near 1e12 while the variance is 4, so a sigma taken from the difference of
    // large sums would lose digits. The mean has to be handled with care for the 1e-8 tolerance
    // below to hold.
    for (I k = 0; k < 64; ++k) in[k] = 1e6 + ((k % 2) ? 2.0 : -2.0);  // sigma 2 on a large offset
    Vec out(64);
    double sigma = 0.0;
    inc3d_normvar(in, out, 4, 4, 4, sigma);
    // A requested sigma of 0 selects 10, which is written back to the caller. The deviations of ±2
    // then become ±10.
    EXPECT_EQ(sigma, 10.0);
    for (I k = 0; k < 64; ++k) EXPECT_NEAR(out[k], (k % 2) ? 10.0 : -10.0, 1e-8);
    // 1e6 + 0.1 has no exact binary form, so the computed mean may carry rounding, yet the volume
    // must still count as flat. Dividing by its tiny deviation would amplify noise.
    Vec flat(8, 1e6 + 0.1), zeros(8, 5.0);
    double want = 3.0;
    EXPECT_EQ(printed([&] { inc3d_normvar(flat, zeros, 2, 2, 2, want); }),
              "\n **WARNING: Something funny with your volume\n            Sigma = sigma_noise = 0.0\n\n\n");
    EXPECT_EQ(zeros, Vec(8, 0.0));
    // On a flat volume the requested sigma is left as the caller set it.
    EXPECT_EQ(want, 3.0);
}

TEST(Inc3dDustOff, MaskAndFraction) {
    const Vec in = {1, 5, 3, 7, 2, 9, 4, 8};
    Vec mask(8, 9.0), out(8, 9.0);
    double fraction = -1;
    inc3d_dust_off(in, mask, out, 2, 2, 2, 4.0, fraction);
    // The threshold is inclusive: the voxel of value exactly 4 is kept. The fraction is the kept
    // voxels over all of them, five of eight.
    EXPECT_EQ(mask, (Vec{0, 1, 0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(out, (Vec{0, 5, 0, 7, 0, 9, 4, 8}));
    EXPECT_DOUBLE_EQ(fraction, 5.0 / 8.0);
    // No voxel reaches 10, so both outputs must be overwritten with zeros rather than keep the
    // earlier result.
    inc3d_dust_off(in, mask, out, 2, 2, 2, 10.0, fraction);
    EXPECT_EQ(fraction, 0.0);
    EXPECT_EQ(out, Vec(8, 0.0));
}

}  // namespace
}  // namespace kx
