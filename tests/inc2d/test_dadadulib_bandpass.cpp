// Band-pass and whitening filters of images on both engines: images of known spectrum, the
// amplitude square root, flattened shells, and the modulation and variance images.
#include "inc2d/dadadulib_bandpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "inc3d/3d_dadadulib_filters.h"

namespace kx {
namespace {

using namespace testing_fft;
using I = std::int64_t;

// Two plane waves, along x of frequency k1 with weight w1, along y of frequency k2 with weight w2.
Vec waves(I nx, I ny, I k1, double w1, I k2, double w2) {
    // y runs fastest, at index iy + ny * ix, and weight_at indexes in the same order. Whole-number
    // frequencies confine each wave to one pair of opposite points in the transform.
    Vec v(nx * ny);
    for (I ix = 0; ix < nx; ++ix)
        for (I iy = 0; iy < ny; ++iy)
            v[iy + ny * ix] = w1 * std::cos(2 * M_PI * k1 * ix / double(nx)) + w2 * std::cos(2 * M_PI * k2 * iy / double(ny));
    return v;
}

// Imposes the mask on an array of ones, so what remains is the weight itself. x and y are signed
// offsets from the origin, which sits at nx/2, ny/2; offset (3, 0) in 16 x 12 reads complex
// element 6 + 12 * 11 = 138.
double weight_at(I nx, I ny, double low, double transmit, double high, I x, I y) {
    Vec ones(2 * nx * ny, 1.0);
    inc2d_bandpass_mask_impose(ones, ones, nx, ny, true, low, transmit, high, false);
    return ones[2 * ((y + ny / 2) + ny * (x + nx / 2))];
}

// Flattened transform of a real image, by the transform and the shell routines.
Vec whitened(const Vec& image, I nx, I ny, I nring) {
    // The image goes into the real parts, every second double, with the imaginary parts left 0.
    Vec ft(2 * nx * ny, 0.0);
    for (std::size_t k = 0; k < image.size(); ++k) ft[2 * k] = image[k];
    I mx = nx, my = ny, ierr = 1;
    inc2d_fft2d(ft, mx, my, true, true, false, ierr);
    Vec spec(nring);
    // The spectrum must be taken before the filter is imposed, as the second call overwrites ft
    // and needs the shell values of the unflattened transform.
    inc2d_find_radial_spectrum(ft, nx, ny, true, nring, spec);
    inc2d_impose_inv_radial_filter(ft, ft, nx, ny, nring, spec);
    return ft;
}

class ImageBandpass : public ::testing::TestWithParam<Engine> {
  protected:
    // Held as a member so that the engine scope opens before the test body and closes after it.
    EngineScope scope_{GetParam()};
};

TEST_P(ImageBandpass, KnownSpectrumAndIdentity) {
    // One even and one odd size, since the origin nx/2 rounds down for odd sizes.
    for (auto [nx, ny] : std::vector<std::pair<I, I>>{{16, 12}, {9, 15}}) {
        const Vec in = waves(nx, ny, 3, 1.0, 2, 0.5);
        Vec out(in.size());
        I ierr = 1;
        inc2d_bandpass_filter_real(in, out, nx, ny, 0.2, 0.1, 0.5, ierr);
        ASSERT_EQ(ierr, 0);
        const double w1 = weight_at(nx, ny, 0.2, 0.1, 0.5, 3, 0), w2 = weight_at(nx, ny, 0.2, 0.1, 0.5, 0, 2);
        // The filter is linear and its weight is the same at opposite frequencies, so each wave
        // must return with its shape kept and its height multiplied by its own weight.
        EXPECT_LT(max_diff(out, waves(nx, ny, 3, w1, 2, 0.5 * w2)), 1e-12) << engine_name(GetParam());
        // transmit 1 with high 0 leaves the image as it was.
        const Vec noise = random_values(in.size(), 4);
        inc2d_bandpass_filter(noise, out, nx, ny, false, 0.3, 1.0, 0.0, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(out, noise), 1e-12);
    }
}

TEST_P(ImageBandpass, AmplitudeSquareRoot) {
    const I nx = 8, ny = 8;
    Vec ft(2 * nx * ny, 0.0), out(ft.size());
    // Complex element y = 3, x = 5 lies one step from the origin (4, 4) in each direction. Its
    // amplitude of 4 must become 2 while the phase of 0.6 stays.
    const I k = 3 + ny * 5;
    ft[2 * k] = 4 * std::cos(0.6), ft[2 * k + 1] = 4 * std::sin(0.6);
    I ierr = 1;
    inc2d_bandpass_filter_asq(ft, out, nx, ny, true, 0.5, 1.0, 0.0, false, true, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(out[2 * k], 2 * std::cos(0.6), 1e-14);
    EXPECT_NEAR(out[2 * k + 1], 2 * std::sin(0.6), 1e-14);
    // The real path square-roots the amplitudes of the image's transform.
    const Vec in = waves(nx, ny, 2, 1.0, 0, 0.0);  // amplitude nx*ny/2/sqrt(nx*ny) = 4 at x = +-2
    Vec r(in.size());
    // Amplitude 4 turns into 2, which halves the wave from 1.0 to 0.5. The factor depends on the
    // amplitude, since a root is not linear.
    inc2d_bandpass_filter_asq(in, r, nx, ny, false, 0.5, 1.0, 0.0, false, true, ierr);
    ASSERT_EQ(ierr, 0);
    // (The root lifts the rounding residue of the empty frequencies to about 1e-8.)
    EXPECT_LT(max_diff(r, waves(nx, ny, 2, 0.5, 0, 0.0)), 1e-6);
}

TEST_P(ImageBandpass, WhiteningFlattensShells) {
    const I nx = 12, ny = 10, nring = 5;
    const Vec image = random_values(nx * ny, 9);
    Vec ft(2 * nx * ny, 0.0);
    for (I k = 0; k < nx * ny; ++k) ft[2 * k] = image[k];
    I mx = nx, my = ny, ierr = 1;
    inc2d_fft2d(ft, mx, my, true, true, false, ierr);
    Vec out(ft.size()), spectrum(nring), expect_spec(nring);
    inc2d_normalize_radial_spectrum_comp(ft, out, nx, ny, false, false, 0, 0, spectrum, nring, true);
    inc2d_find_radial_spectrum(ft, nx, ny, true, nring, expect_spec);
    // Exact equality holds the reported spectrum to that of the input transform, not of the
    // flattened output.
    EXPECT_EQ(spectrum, expect_spec);
    // One shell more than was flattened, to show that frequencies beyond the last ring are set to
    // 0 and not passed through.
    Vec flat(nring + 1);
    inc2d_find_radial_spectrum(out, nx, ny, true, nring + 1, flat);
    for (I s = 0; s < nring; ++s) EXPECT_NEAR(flat[s], 1.0, 1e-12);
    EXPECT_EQ(flat[nring], 0.0);
    // Low-pass and band-pass weights by their formula (RX = nx*w/2, RY = ny*w/2; RY = w*ny/nx).
    const Vec base = out;
    // base keeps the flattened, unweighted transform, because each pass of the loop overwrites
    // out.
    for (bool lowpass : {true, false}) {
        inc2d_normalize_radial_spectrum_comp(ft, out, nx, ny, lowpass, true, 0.5, 2.4, spectrum, nring, true);
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                // With indices counted from 1 the origin is at nx/2 + 1 = 7 and ny/2 + 1 = 6.
                const double x = ix - 7.0, y = iy - 6.0;
                // The width 0.5 gives radii 12 * 0.5 / 2 = 3 and 10 * 0.5 / 2 = 2.5, squared here
                // to 9 and 6.25.
                const double glp = std::exp(-(x * x / 9.0 + y * y / 6.25));
                // The second width, 2.4, is already the radius along x; along y it becomes 2.4 *
                // 10 / 12 = 2.
                const double ghp = std::exp(-(x * x / 5.76 + y * y / 4.0));
                const double w = lowpass ? glp : glp * (1 - ghp);
                const I k = iy - 1 + ny * (ix - 1);
                ASSERT_NEAR(out[2 * k], base[2 * k] * w, 1e-14);
                ASSERT_NEAR(out[2 * k + 1], base[2 * k + 1] * w, 1e-14);
            }
    }
}

TEST_P(ImageBandpass, WhiteningFilterOfAnImage) {
    const I nx = 9, ny = 11, nring = 6;
    const Vec image = random_values(nx * ny, 2);
    // Expected: the whitened transform (odd sizes keep it Hermitian), transformed back.
    Vec expect = whitened(image, nx, ny, nring);
    I mx = nx, my = ny, ierr = 1;
    inc2d_fft2d(expect, mx, my, false, true, false, ierr);
    // The buffer needs two doubles per pixel although the input is real, because the transform is
    // held in the same array.
    Vec buffer(2 * nx * ny, 0.0), spectrum(nring);
    std::copy(image.begin(), image.end(), buffer.begin());
    inc2d_bandpass_frn_real(buffer, "REAL", nx, ny, true, nring, spectrum, false, false, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    // The routine packs the real result without gaps, whereas the reference keeps it in the real
    // parts, hence k against 2 * k.
    for (I k = 0; k < nx * ny; ++k) ASSERT_NEAR(buffer[k], expect[2 * k], 1e-12);
    // A transform in: a real image in the first half of the array out.
    Vec comp = whitened(image, nx, ny, nring);
    Vec again = whitened(image, nx, ny, nring);
    // The type is accepted with trailing blanks.
    inc2d_bandpass_frn_real(again, "COMP    ", nx, ny, true, nring, spectrum, false, false, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
    inc2d_fft2d(comp, mx, my, false, true, false, ierr);  // flattening a flat transform changes nothing
    for (I k = 0; k < nx * ny; ++k) ASSERT_NEAR(again[k], comp[2 * k], 1e-12);
}

TEST_P(ImageBandpass, ModulationAndVarianceImages) {
    const I nx = 10, ny = 8;
    const Vec in = random_values(nx * ny, 12);
    for (bool amplitude : {true, false}) {
        Vec expect(in.size());
        I ierr = 1;
        // The expected image is built in three steps: band-pass, absolute value or square, then
        // low-pass. Their order matters, as smoothing before the absolute value would give a
        // different image.
        inc2d_bandpass_filter_real(in, expect, nx, ny, 0.3, 0.0, 0.8, ierr);
        for (double& v : expect) v = amplitude ? std::abs(v) : v * v;
        // With transmit 1 the low frequencies pass in full, so only the low-pass of width 0.4 acts
        // here.
        inc2d_bandpass_filter_real(expect, expect, nx, ny, 0.01, 1.0, 0.4, ierr);
        Vec image = in;
        if (amplitude)
            inc2d_ft_modulation_image(image, nx, ny, 0.3, 0.8, 0.4, ierr);
        else
            inc2d_ft_variance_image(image, nx, ny, 0.3, 0.8, 0.4, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(image, expect), 1e-12);
        Vec out(in.size());
        // The width comes before the flags in this call but after both cut-offs in the two
        // routines above, an easy pair to mix up as all are doubles.
        inc2d_ft_varmod_image(in, out, nx, ny, 0.4, amplitude, false, 0.3, 0.8, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(out, expect), 1e-12);
        // highpass_only: the first pass is the high-pass of the width.
        inc2d_bandpass_filter_real(in, expect, nx, ny, 0.4, 0.0, 0.0, ierr);
        for (double& v : expect) v = amplitude ? std::abs(v) : v * v;
        inc2d_bandpass_filter_real(expect, expect, nx, ny, 0.01, 1.0, 0.4, ierr);
        // The low and high cut-offs 0.3 and 0.8 are still passed; they must draw the warning and
        // leave the result unaffected.
        EXPECT_EQ(printed([&] { inc2d_ft_varmod_image(in, out, nx, ny, 0.4, amplitude, true, 0.3, 0.8, ierr); }),
                  "\n **WARNING: LOW/CUT_OFF_HIGH specified, but will not be used\n");
        EXPECT_LT(max_diff(out, expect), 1e-12);
    }
}

// Runs each ImageBandpass test once per engine and puts the engine's name into the test name.
INSTANTIATE_TEST_SUITE_P(Engines, ImageBandpass, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(ImageBandpassFailures, ShortBuffersAndBadSizes) {
    Vec in(10, 1.0), out(10, 7.0);
    I ierr = 0;
    // 4 x 4 needs 16 values and both arrays hold 10; the 7s must survive the refusal.
    const std::string said = printed([&] { inc2d_bandpass_filter_real(in, out, 4, 4, 0.5, 0, 0, ierr); });
    EXPECT_NE(ierr, 0);
    EXPECT_NE(said.find("\n **ERROR: Cannot calculate band-pass filter (INC2D_BANDPASS_FILTER_REAL)\n"), std::string::npos);
    EXPECT_EQ(out, Vec(10, 7.0));
    // One double short of the 32 that a 4 x 4 transform takes, so a check against the 16 real
    // pixels alone would let it through.
    Vec image(2 * 16 - 1, 1.0), spectrum(3);
    ierr = 0;
    (void)printed([&] { inc2d_bandpass_frn_real(image, "REAL", 4, 4, true, 3, spectrum, false, false, 0, 0, ierr); });
    EXPECT_NE(ierr, 0);
    EXPECT_EQ(image, Vec(2 * 16 - 1, 1.0));
    // The same array is long enough for this call, which must fail on its zero size alone.
    ierr = 0;
    (void)printed([&] { inc2d_ft_modulation_image(image, 0, 4, 0.5, 0.5, 0.5, ierr); });
    EXPECT_NE(ierr, 0);
}

}  // namespace
}  // namespace kx
