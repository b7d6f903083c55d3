// Spectra, correlation functions, the band-pass factor and the element-wise conversions of
// images, on both engines where a transform is involved, against a naive centred DFT.
#include "fft/fft_lib_spectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fft_oracle.h"
#include "inc2d/vectorlib.h"

namespace kx {
namespace {

using namespace testing_fft;

struct Size2 {
    std::int64_t nx, ny;
};

// The scaled centred forward transform of a real image, by the naive DFT.
Vec oracle_transform(const Vec& real, std::int64_t nx, std::int64_t ny) {
    // The image becomes interleaved complex data with zero imaginary parts. The naive sum is
    // unscaled, so the result is divided by sqrt(nx * ny), which is 8 for an 8 x 8 image, to match
    // the library's scaling.
    Vec comp(2 * real.size(), 0.0);
    for (std::size_t i = 0; i < real.size(); ++i) comp[2 * i] = real[i];
    Vec f = naive_dft(comp, {nx, ny}, -1);
    for (auto& v : f) v /= std::sqrt(static_cast<double>(nx * ny));
    return f;
}

// 0-based element of the largest value among the first n.
std::size_t peak_of(const Vec& v, std::int64_t n) {
    // The limit n matters: the work arrays are 2n long, and a real correlation result fills only
    // the first n elements.
    return static_cast<std::size_t>(std::max_element(v.begin(), v.begin() + n) - v.begin());
}

// Cyclic move of a real image by (dx, dy) towards higher indices.
Vec moved(const Vec& a, std::int64_t nx, std::int64_t ny, std::int64_t dx, std::int64_t dy) {
    Vec b(a.size());
    for (std::int64_t ix = 0; ix < nx; ++ix)
        for (std::int64_t iy = 0; iy < ny; ++iy)
            b[static_cast<std::size_t>(((ix + dx) % nx) * ny + (iy + dy) % ny)] = a[static_cast<std::size_t>(ix * ny + iy)];
    return b;
}

class Spectra : public ::testing::TestWithParam<Engine> {
  protected:
    // As a member, the scope is set up before the test body and lasts until the fixture is
    // destroyed, so the engine of the parameter holds for the whole test.
    EngineScope scope_{GetParam()};
};

TEST_P(Spectra, AmplitudePowerAndPhasesMatchTheNaiveTransform) {
    std::int64_t st = -1;
    // Even and odd sizes both occur, because the centre nx / 2 is rounded down for odd ones, and
    // non-square sizes would show lines and pixels being swapped.
    for (const auto& s : std::vector<Size2>{{8, 8}, {5, 7}, {6, 9}, {64, 32}}) {
        const std::int64_t n = s.nx * s.ny;
        const Vec image = random_values(static_cast<std::size_t>(n), static_cast<unsigned>(n));
        const Vec f = oracle_transform(image, s.nx, s.ny);
        // The routines replace the image by their result, so each gets a copy of its own.
        Vec amp = image, power = image, phases = image;
        inc2d_amplitude(amp, s.nx, s.ny, st);
        inc2d_power(power, s.nx, s.ny, st);
        inc2d_phases(phases, s.nx, s.ny, 0.0, 360.0, st);
        for (std::int64_t k = 0; k < n; ++k) {
            const double re = f[2 * k], im = f[2 * k + 1];
            EXPECT_NEAR(amp[k], std::hypot(re, im), 1e-12) << s.nx << "x" << s.ny << " element " << k;
            EXPECT_NEAR(power[k], re * re + im * im, 1e-12);
            ASSERT_GE(phases[k], 0.0);
            ASSERT_LE(phases[k], 360.0);
            // The two angles come from different windows: 270 from the routine and -90 from atan2
            // are the same direction. The remainder by 360 turns their difference of 360 into 0,
            // and likewise joins values just above 0 with values just below 360.
            const double d = std::remainder(phases[k] - std::atan2(im, re) * 180.0 / M_PI, 360.0);
            EXPECT_NEAR(d, 0.0, 1e-7) << s.nx << "x" << s.ny << " element " << k;
        }
    }
}

TEST_P(Spectra, KnownImages) {
    std::int64_t st = -1;
    const std::int64_t nx = 16, ny = 12, n = nx * ny;
    const double root = std::sqrt(static_cast<double>(n));
    // One non-zero value anywhere: a flat amplitude spectrum |v|/sqrt(N).
    for (std::int64_t at : {0L, 7L, (nx / 2) * ny + ny / 2, n - 1}) {
        Vec image(static_cast<std::size_t>(n), 0.0);
        // A negative value shows that the amplitude is a modulus. The position affects only the
        // phases, so each element becomes 3 / sqrt(192), about 0.2165, for the first, the centre
        // and the last element alike.
        image[at] = -3.0;
        inc2d_amplitude(image, nx, ny, st);
        for (double v : image) ASSERT_NEAR(v, 3.0 / root, 1e-13) << "delta at " << at;
    }
    // A constant: the power c^2 N at the centre only.
    Vec constant(static_cast<std::size_t>(n), 1.5);
    inc2d_power(constant, nx, ny, st);
    // A constant c sums to c * N at the origin, and the scaling leaves c * sqrt(N). Squared, this
    // is 2.25 * 192 = 432, expected at element 8 * 12 + 6 = 102.
    const std::size_t centre = static_cast<std::size_t>((nx / 2) * ny + ny / 2);
    for (std::size_t k = 0; k < constant.size(); ++k)
        EXPECT_NEAR(constant[k], k == centre ? 2.25 * static_cast<double>(n) : 0.0, 1e-11) << k;
    // A cosine of 3 periods within the lines and 2 across: two peaks of sqrt(N)/2, mirrored
    // through the centre.
    Vec wave(static_cast<std::size_t>(n));
    // A cosine is the sum of two exponentials of weight one half. Each sums to N / 2 and, once
    // scaled, to sqrt(N) / 2, about 6.93.
    for (std::int64_t ix = 0; ix < nx; ++ix)
        for (std::int64_t iy = 0; iy < ny; ++iy)
            wave[ix * ny + iy] = std::cos(2 * M_PI * (2.0 * ix / nx + 3.0 * iy / ny));
    inc2d_amplitude(wave, nx, ny, st);
    // The peaks lie 2 lines and 3 pixels to either side of the centre: (10, 9) is element 129 and
    // (6, 3) is element 75.
    const std::size_t up = static_cast<std::size_t>((nx / 2 + 2) * ny + ny / 2 + 3);
    const std::size_t down = static_cast<std::size_t>((nx / 2 - 2) * ny + ny / 2 - 3);
    for (std::size_t k = 0; k < wave.size(); ++k)
        EXPECT_NEAR(wave[k], k == up || k == down ? root / 2 : 0.0, 1e-12) << k;
}

TEST_P(Spectra, CrossCorrelationPeaksAtTheMoveWithTheCentreAsZeroShift) {
    std::int64_t st = -1;
    struct Case {
        std::int64_t nx, ny, dx, dy;
    };
    for (const Case& c : std::vector<Case>{{64, 32, 1, 2}, {9, 7, 0, 0}, {9, 7, 3, 5}, {8, 8, 4, 1}}) {
        const std::int64_t n = c.nx * c.ny;
        const Vec a = random_values(static_cast<std::size_t>(n), 11);
        const Vec b = moved(a, c.nx, c.ny, c.dx, c.dy);
        // The peak lies at the centre minus the move, cyclically.
        const std::int64_t px = ((c.nx / 2 - c.dx) % c.nx + c.nx) % c.nx;
        // The second image is the moved one, so the peak goes the opposite way. For 9 x 7 moved by
        // (3, 5), the line is 4 - 3 = 1 and the pixel 3 - 5 = -2, which wraps to 5: element 1 * 7
        // + 5 = 12.
        const std::int64_t py = ((c.ny / 2 - c.dy) % c.ny + c.ny) % c.ny;
        double sum_sq = 0.0;
        for (double v : a) sum_sq += v * v;
        for (bool mcf : {false, true}) {
            // Both arrays have room for complex data, since the transforms are made in them. After
            // the call the first n elements of wa hold the correlation and wb holds the transform
            // of the second image.
            Vec wa(2 * n), wb(2 * n);
            inc2d_ccf_mcf(a, "REAL", b, "REAL", wa, wb, c.nx, c.ny, mcf, false, st);
            EXPECT_EQ(peak_of(wa, n), static_cast<std::size_t>(px * c.ny + py))
                << c.nx << "x" << c.ny << " moved " << c.dx << "," << c.dy << (mcf ? " mcf" : " ccf");
            // The height is known in closed form only for the plain CCF, where it is the sum of
            // squares over sqrt(n). For the MCF just the position is checked.
            if (!mcf) {
                EXPECT_NEAR(wa[px * c.ny + py], sum_sq / std::sqrt(static_cast<double>(n)), 1e-10);
            }

            // The same from the transforms ("COMP" inputs are taken as they are), with the
            // complex result kept: real parts as before, imaginary parts 0 for real images.
            Vec fa(2 * n), fb = wb, wa2(2 * n), wb2(2 * n);
            Vec dummy(2 * n);
            // This call is made for its side effect: with a in second place, its transform is left
            // in fa. The correlation in dummy is not used.
            inc2d_ccf_mcf(b, "REAL", a, "REAL", dummy, fa, c.nx, c.ny, mcf, false, st);
            // The trailing blanks in the second type are deliberate input: a type padded to a
            // longer field must still count as "COMP".
            inc2d_ccf_mcf(fa, "COMP", fb, "COMP    ", wa2, wb2, c.nx, c.ny, mcf, true, st);
            // An exact comparison, since a transform given as input is only passed on to the work
            // array, with no arithmetic on it, in MCF mode too.
            EXPECT_EQ(wb2, fb);
            for (std::int64_t k = 0; k < n; ++k) {
                // The complex result is interleaved, so element k of the real result is found at 2
                // * k.
                ASSERT_NEAR(wa2[2 * k], wa[k], 1e-12);
                ASSERT_NEAR(wa2[2 * k + 1], 0.0, 1e-12);
            }

            // With the reference transform given: the same function.
            Vec w(2 * n);
            inc2d_ccf_reference(a, c.nx, c.ny, w, fb, mcf, false, st);
            for (std::int64_t k = 0; k < n; ++k) ASSERT_NEAR(w[k], wa[k], 1e-12);
        }
    }
}

TEST_P(Spectra, TripleCorrelationWeighsByTheReferencePower) {
    std::int64_t st = -1;
    const std::int64_t nx = 10, ny = 6, n = nx * ny;
    const Vec a = random_values(static_cast<std::size_t>(n), 5), b = random_values(static_cast<std::size_t>(n), 6);
    Vec wa(2 * n), fb(2 * n);
    // Needed for fb, which receives the transform of b; the correlation in wa plays no further
    // part.
    inc2d_ccf_mcf(a, "REAL", b, "REAL", wa, fb, nx, ny, false, false, st);
    // Weighted reference R |R|^2 as a "COMP" input gives the triple product.
    Vec power(static_cast<std::size_t>(n)), weighted(2 * n);
    // The power of the reference, |R|^2, element by element. The multiplication that follows
    // scales both parts of R by it.
    for (std::int64_t k = 0; k < n; ++k) power[k] = fb[2 * k] * fb[2 * k] + fb[2 * k + 1] * fb[2 * k + 1];
    vr_c2r_multiply(fb, power, weighted, n);
    Vec want(2 * n), scratch(2 * n), got(2 * n);
    // The expected result takes the long way: a plain correlation with the weighted reference. The
    // next call gets the unweighted transform and must apply the weight itself, switched on by its
    // last flag.
    inc2d_ccf_mcf(a, "REAL", weighted, "COMP", want, scratch, nx, ny, false, false, st);
    inc2d_ccf_reference(a, nx, ny, got, fb, false, true, st);
    for (std::int64_t k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 1e-12);
}

// Runs each Spectra test once per engine and puts the engine's name into the test name, so a
// failure tells which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, Spectra, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

// Every routine returns status 1 on a line length the built-in engine refuses (58 = 2 x 29), and
// 0 on one it takes.
TEST(SpectraFailures, RefusedLengthGivesStatusOne) {
    EngineScope builtin(Engine::Builtin);
    using Run = std::function<void(std::int64_t ny, std::int64_t& st)>;
    // Four lines are accepted by the built-in engine, as the runs with 64 show, so only the line
    // length decides between refusal and success.
    const std::int64_t nx = 4;
    // Each entry builds its own input for the given line length and runs one routine. The local
    // arrays make the entries independent of each other and repeatable with both lengths.
    const std::vector<std::pair<const char*, Run>> routines = {
        {"amplitude", [&](std::int64_t ny, std::int64_t& st) {
             Vec image = random_values(static_cast<std::size_t>(nx * ny), 1);
             inc2d_amplitude(image, nx, ny, st);
         }},
        {"power", [&](std::int64_t ny, std::int64_t& st) {
             Vec image = random_values(static_cast<std::size_t>(nx * ny), 1);
             inc2d_power(image, nx, ny, st);
         }},
        {"phases", [&](std::int64_t ny, std::int64_t& st) {
             Vec image = random_values(static_cast<std::size_t>(nx * ny), 1);
             inc2d_phases(image, nx, ny, -180.0, 180.0, st);
         }},
        {"ccf_mcf real", [&](std::int64_t ny, std::int64_t& st) {
             const Vec a = random_values(static_cast<std::size_t>(nx * ny), 1);
             Vec wa(static_cast<std::size_t>(2 * nx * ny)), wb(wa.size());
             inc2d_ccf_mcf(a, "REAL", a, "REAL", wa, wb, nx, ny, true, false, st);
         }},
        {"ccf_mcf transforms", [&](std::int64_t ny, std::int64_t& st) {
             // Only the backward transform is left to fail.
             const Vec f = random_values(static_cast<std::size_t>(2 * nx * ny), 1);
             Vec wa(f.size()), wb(f.size());
             inc2d_ccf_mcf(f, "COMP", f, "COMP", wa, wb, nx, ny, false, true, st);
         }},
        {"ccf_reference", [&](std::int64_t ny, std::int64_t& st) {
             const Vec a = random_values(static_cast<std::size_t>(nx * ny), 1);
             const Vec r = random_values(static_cast<std::size_t>(2 * nx * ny), 2);
             Vec w(r.size());
             inc2d_ccf_reference(a, nx, ny, w, r, false, true, st);
         }},
    };
    for (const auto& [name, run] : routines) {
        // The status starts at -1, a value that is neither success nor refusal, so a routine that
        // never sets it fails the check. It is set back before the second run for the same reason.
        std::int64_t st = -1;
        const std::string out = printed([&] { run(58, st); });
        EXPECT_EQ(st, 1) << name;
        // The message names the inner transform, so a failure must be reported from there
        // whichever routine was called.
        EXPECT_NE(out.find("(INC2D_FFT2D)"), std::string::npos) << name << out;
        st = -1;
        // An accepted length must print nothing at all.
        EXPECT_EQ(printed([&] { run(64, st); }), "") << name;
        EXPECT_EQ(st, 0) << name;
    }
}

TEST(SpectraFailures, RefusedTransformLeavesTheImageAndABadPhaseWindowIsSaidOnce) {
    std::int64_t st = -1;
    const Vec image = random_values(29 * 29, 3);
    {
        EngineScope builtin(Engine::Builtin);  // 29 is no size of the built-in engine
        Vec amp = image;
        const std::string out = printed([&] { inc2d_amplitude(amp, 29, 29, st); });
        EXPECT_EQ(st, 1);
        EXPECT_NE(out.find("(INC2D_FFT2D)"), std::string::npos) << out;
        // An exact comparison: a refused transform must not leave a half-converted image behind.
        EXPECT_EQ(amp, image);
    }
    EngineScope fftw(Engine::Fftw);
    Vec phases(image.begin(), image.begin() + 64);
    // The window from 0 to 180 covers only half a turn, so not every phase can be brought into it.
    // The full-turn windows used in the other tests have no such trouble.
    const std::string out = printed([&] { inc2d_phases(phases, 8, 8, 0.0, 180.0, st); });
    std::size_t count = 0;
    // Counts the occurrences, resuming one character after each find. With 64 elements in the
    // image, a count of 1 shows that the message comes once per call and not once per element.
    for (std::size_t p = out.find("NICEANGLE"); p != std::string::npos; p = out.find("NICEANGLE", p + 1)) ++count;
    EXPECT_EQ(count, 1u) << out;
    // After the complaint the phases still lie in the ordinary window from -180 to 180.
    for (double p : phases) EXPECT_TRUE(p >= -180.0 && p <= 180.0);
    // A size that does not fit the image is refused, the image untouched.
    Vec small(10, 1.0);
    EXPECT_NE(printed([&] { inc2d_power(small, 4, 4, st); }).find("(INC2D_POWER)"), std::string::npos);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(small, Vec(10, 1.0));
}

// ---- band-pass factor -------------------------------------------------------------------------

TEST(BandpassMask, FactorAtTheOriginAndTheCutOffs) {
    // The Gaussian factors fall to exp(-1) at their cut-off radius, which is the value expected at
    // several offsets below.
    const double e = std::exp(-1.0);
    struct Case {
        std::int64_t nx, ny;
        double high, residual, low;
        bool inverse;
        std::int64_t dx, dy;  // offset from the centre
        double want;
    };
    // Radii are fractions of half the size: 0.5 of 64 is 16 pixels, 0.25 is 8. The high-pass
    // factor is H = 1 - (1 - s) * exp(-r^2 / R^2), giving s at the origin: with s = 0.1 it is 0.1
    // there and 1 - 0.9 / e at 8 pixels. The inverse uses 1 / H. The low-pass with radius 16
    // multiplies by exp(-0.25) at 8 pixels.
    const std::vector<Case> cases = {
        {64, 64, 0.0, 0.0, 0.5, false, 0, 0, 1.0},
        {64, 64, 0.0, 0.0, 0.5, false, 16, 0, e},
        {64, 64, 0.0, 0.0, 0.5, false, 0, -16, e},
        {64, 64, 0.0, 0.0, -16.0, false, 16, 0, e},  // a length in pixels, its absolute value
        {64, 64, 0.25, 0.1, 0.0, false, 0, 0, 0.1},
        {64, 64, 0.25, 0.1, 0.0, false, 8, 0, 1.0 - 0.9 * e},
        {64, 64, 0.25, 0.1, 0.0, false, 31, 31, 1.0 - 0.9 * std::exp(-2.0 * 31 * 31 / 64.0)},
        {64, 64, 0.25, 0.1, 0.0, true, 0, 0, 10.0},
        {64, 64, 0.25, 0.1, 0.5, true, 8, 0, 1.0 / (1.0 - 0.9 * e)},  // the low-pass ignored
        {64, 64, 0.25, 0.1, 0.5, false, 8, 0, (1.0 - 0.9 * e) * std::exp(-0.25)},
        {64, 64, 0.25, 1.0, 0.0, true, 0, 0, 1.0},
        {64, 64, 0.25, 2.0, 0.0, true, 0, 0, 0.5},   // H = 2
        {64, 64, 0.25, -1.0, 0.0, true, 0, 0, 1.0},  // H = -1 < 0: factor 1
        {64, 32, 0.0, 0.0, 0.5, false, 16, 0, e},    // semi-axes 16 across, 8 within
        {64, 32, 0.0, 0.0, 0.5, false, 0, 8, e},
        {64, 32, 0.0, 0.0, 8.0, false, 16, 0, e},    // 8 pixels within, 16 across
        {64, 32, 0.0, 0.0, 8.0, false, 0, 8, e},
        {7, 5, 0.0, 0.0, 0.0, false, 2, 1, 1.0},     // both radii 0: no filter
        {7, 5, 0.0, 0.0, 0.0, true, 0, 0, 1.0},
    };
    for (const Case& c : cases) {
        const std::int64_t n = c.nx * c.ny;
        // The offset is counted from the centre: for 64 x 64 and (16, 0) this is element 48 * 64 +
        // 32 = 3104.
        const std::size_t at = static_cast<std::size_t>((c.nx / 2 + c.dx) * c.ny + c.ny / 2 + c.dy);
        const double want = c.want;
        // Constant input of 2 makes the output twice the factor, so the factor can be read off at
        // a single element.
        Vec real(static_cast<std::size_t>(n), 2.0), out(static_cast<std::size_t>(n));
        inc2d_bandpass_mask_impose(real, out, c.nx, c.ny, false, c.high, c.residual, c.low, c.inverse);
        EXPECT_NEAR(out[at], 2.0 * want, 1e-12) << c.nx << "x" << c.ny << " hp " << c.high << " s " << c.residual
                                                 << " lp " << c.low << " inv " << c.inverse << " at " << c.dx << "," << c.dy;
        // Complex data, in place: both parts.
        Vec comp(2 * n, -1.0);
        inc2d_bandpass_mask_impose(comp, comp, c.nx, c.ny, true, c.high, c.residual, c.low, c.inverse);
        EXPECT_NEAR(comp[2 * at], -want, 1e-12);
        EXPECT_NEAR(comp[2 * at + 1], -want, 1e-12);
    }
}

// ---- element-wise conversions -------------------------------------------------------------------

TEST(ComplexToReal, ModuliAndRunningSums) {
    // Six complex numbers as a 2 x 3 image. The first pair (3, 4) has modulus 5 and squared
    // modulus 25.
    const Vec comp = {3, 4, -1, 0, 0, -2, 0.5, -0.5, 0, 0, 6, 8};
    Vec mod(6), sq(6);
    inc2d_modreal(comp, mod, 2, 3);
    inc2d_modreal_squared(comp, sq, 2, 3);
    EXPECT_EQ(mod, (Vec{5, 1, 2, std::sqrt(0.5), 0, 10}));
    EXPECT_EQ(sq, (Vec{25, 1, 4, 0.5, 0, 100}));
    // Output and input may be the same array: the six moduli then occupy its first half, and only
    // that half is compared.
    Vec in_place = comp;
    inc2d_modreal(in_place, in_place, 2, 3);
    EXPECT_EQ(Vec(in_place.begin(), in_place.begin() + 6), mod);

    // The sums start at 1, not 0, so a routine that overwrote them instead of adding would be
    // found out.
    Vec sum_sq(6, 1.0), sum(12, 1.0), sum_mod(6, 1.0);
    inc2d_sqr_vect_sum(comp, sum_sq, sum, 2, 3);
    // Both calls add to sum_sq and sum, but only this one adds to sum_mod. For element 0 that
    // gives 1 + 2 * 25 = 51, a real sum of 1 + 2 * 3 = 7 and 1 + 5 = 6.
    inc2d_sqr_vect_mod_sum(comp, sum_sq, sum, sum_mod, 2, 3);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(sum_sq[k], 1.0 + 2 * sq[k]);
        EXPECT_DOUBLE_EQ(sum_mod[k], 1.0 + mod[k]);
        EXPECT_DOUBLE_EQ(sum[2 * k], 1.0 + 2 * comp[2 * k]);
        EXPECT_DOUBLE_EQ(sum[2 * k + 1], 1.0 + 2 * comp[2 * k + 1]);
    }
}

TEST(SimilarityMaps, InformationPerElementAndMaskedTotal) {
    const Vec s = {0.75, 0.5, 0.0, 1.0, 1.5, -1.0};
    Vec out(6);
    in2d_s_to_i_image(s, out, 2, 3, 2);
    // For two members the expected values follow log2(0.5 / (1 - s)): 0.75 gives log2(2) = 1, 0.5
    // gives 0 and 0 gives -1. From s = 1 on there is no positive quotient, and the result is 0
    // instead of an infinity or NaN.
    EXPECT_EQ(out, (Vec{1.0, 0.0, -1.0, 0.0, 0.0, std::log2(0.25)}));
    // Starting from -9 shows that the total is set by the call and not added to what was there.
    double total = -9.0;
    in2d_s_to_i_image_mask(s, out, 3, 2, 2, Vec{1, 0, 1, 1, 0, 0}, total);
    EXPECT_DOUBLE_EQ(total, 0.0);  // 1 + (-1) + 0
    // With the mask on the first element alone, only its value of 1 enters the total.
    in2d_s_to_i_image_mask(s, out, 3, 2, 2, Vec{1, 0, 0, 0, 0, 0}, total);
    EXPECT_DOUBLE_EQ(total, 1.0);
    // One member (n = 1) or none: no positive quotient, 0 everywhere.
    for (std::int64_t members : {1, 0}) {
        in2d_s_to_i_image(s, out, 2, 3, members);
        EXPECT_EQ(out, Vec(6, 0.0)) << members;
    }
}

}  // namespace
}  // namespace kx
