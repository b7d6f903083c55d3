// One-dimensional signal utilities against direct computation: peak lists, the centred line
// transform, Gaussian masks and filters, correlation functions and the power spectrum.
#include "inc3d/lib_1d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "fft/fft_lib.h"

namespace kx {
namespace {

using namespace testing_fft;

// ---- peaks -------------------------------------------------------------------------------------

struct PeakCase {
    // Positions count from 1, as the tables below show: in {1, 5, 2, 7, 3} the 7 is listed at 4.
    Vec line;
    std::int64_t width, maxpeaks, margin;
    Vec values, positions;  // the first entries expected; the rest 0
    // The call takes width, maxpeaks and margin by reference and writes back the values it really
    // used, so each case states them before and after.
    std::int64_t width_after, maxpeaks_after, margin_after;
};

TEST(Peaks1d, AllPeaksOfACyclicLine) {
    const std::vector<PeakCase> cases = {
        // The first value is no peak: its cyclic neighbour 3 is larger.
        {{1, 5, 2, 7, 3}, 3, 5, 0, {7, 5}, {4, 2}, 3, 5, 0},
        // A plateau holds no peak.
        {{2, 4, 4, 1}, 3, 4, 0, {}, {}, 3, 4, 0},
        // The window wraps at the end: 6 at 5 sees 1 and the 5 at position 1.
        {{5, 1, 2, 1, 6}, 3, 5, 0, {6, 2}, {5, 3}, 3, 5, 0},
        // Width 9 is taken as 7, -1 as 3; maxpeaks beyond n becomes n, a negative margin 0.
        {{1, 2, 3, 9, 3, 2, 1, 0, 4, 0}, 9, 3, 0, {9, 4}, {4, 9}, 7, 3, 0},
        {{1, 5, 2, 7, 3}, -1, 10, -2, {7, 5}, {4, 2}, 3, 5, 0},
        // A margin keeps the ends out.
        {{9, 1, 1, 1, 2, 1}, 3, 3, 1, {2}, {5}, 3, 3, 1},
    };
    for (const PeakCase& c : cases) {
        std::int64_t width = c.width, maxpeaks = c.maxpeaks, margin = c.margin;
        const auto n = static_cast<std::int64_t>(c.line.size());
        // Both buffers start at -1, a value no case expects, so an entry the call fails to write
        // shows up in the comparison.
        Vec positions(10, -1), values(10, -1);
        all_1d_peaks(c.line, n, width, maxpeaks, positions, values, margin);
        EXPECT_EQ(width, c.width_after);
        EXPECT_EQ(maxpeaks, c.maxpeaks_after);
        EXPECT_EQ(margin, c.margin_after);
        Vec want_v = c.values, want_p = c.positions;
        // Slots beyond the peaks found must be 0 up to the adjusted maxpeaks. With width 9 and
        // maxpeaks 3, the expected values {9, 4} become {9, 4, 0}.
        want_v.resize(static_cast<std::size_t>(maxpeaks), 0.0);
        want_p.resize(static_cast<std::size_t>(maxpeaks), 0.0);
        EXPECT_EQ(Vec(values.begin(), values.begin() + maxpeaks), want_v);
        EXPECT_EQ(Vec(positions.begin(), positions.begin() + maxpeaks), want_p);
    }
}

TEST(Peaks1dDeathTest, EvenWidthEndsTheProgram) {
    const Vec line = {1, 5, 2, 7, 3};
    // 0 counts as an even width and ends the program, unlike the -1 in the table above, which is
    // replaced by 3.
    for (std::int64_t w : {4, 0}) {
        std::int64_t width = w, maxpeaks = 5, margin = 0, n = 5;
        Vec positions(5), values(5);
        EXPECT_EXIT(all_1d_peaks(line, n, width, maxpeaks, positions, values, margin), ::testing::ExitedWithCode(1), "");
    }
}

TEST(Peaks1d, PlaceKeepsTheListSortedAndSeparated) {
    struct Peak {
        double value, position;
    };
    struct Case {
        std::vector<Peak> entered;
        std::int64_t maxpeaks;
        // Two peaks exactly this far apart already count as neighbours: with distance 2, the 8 at
        // position 12 removes the 5 at 10.
        double distance;
        std::vector<Peak> want;
    };
    const std::vector<Case> cases = {
        {{{3, 1}, {9, 10}, {5, 20}}, 2, 2, {{9, 10}, {5, 20}}},  // the smallest drops out
        {{{9, 10}, {5, 11}}, 3, 2, {{9, 10}}},                    // a higher neighbour rejects
        {{{5, 10}, {4, 30}, {8, 12}}, 3, 2, {{8, 12}, {4, 30}}},  // a lower neighbour is removed
        {{{5, 1}, {5, 20}}, 3, 2, {{5, 1}, {5, 20}}},             // ties keep the older first
        {{{5, 10}, {5, 11}}, 3, 2, {{5, 11}}},                    // an equal neighbour is replaced
        {{{1, 1}, {2, 10}}, 2, 2, {{2, 10}, {1, 1}}},
        {{{2, 1}, {1, 10}, {0.5, 20}}, 2, 2, {{2, 1}, {1, 10}}},  // a full list ignores a smaller one
        {{{2, 1}}, 0, 2, {}},                                      // no room: nothing listed
    };
    for (const Case& c : cases) {
        Vec values(4, 0), positions(4, 0);
        // The count is carried from call to call and says how much of the two arrays is in use, so
        // it has to start at 0 with each new list.
        std::int64_t count = 0;
        for (const Peak& p : c.entered) place_1d(values, positions, p.value, p.position, count, c.maxpeaks, c.distance);
        // This stops the test on a mismatch, because the loop below compares only entries that
        // belong to the list.
        ASSERT_EQ(count, static_cast<std::int64_t>(c.want.size()));
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(values[i], c.want[i].value);
            EXPECT_EQ(positions[i], c.want[i].position);
        }
    }
}

// ---- transforms and filters --------------------------------------------------------------------

class Line1d : public ::testing::TestWithParam<Engine> {
  protected:
    // As a fixture member this is built before the test body and destroyed after it, so the engine
    // named by the parameter covers the whole body.
    EngineScope scope_{GetParam()};
};

// Complex lines are stored as real and imaginary parts in turn: element i sits at 2i and 2i + 1.
// The imaginary parts keep the 0.0 they are created with.
Vec complex_of(const Vec& line) {
    Vec c(2 * line.size(), 0.0);
    for (std::size_t i = 0; i < line.size(); ++i) c[2 * i] = line[i];
    return c;
}

// The real parts of the scaled inverse of a centred transform.
Vec real_inverse(const Vec& f) {
    const auto n = static_cast<std::int64_t>(f.size() / 2);
    // The sum with sign +1 carries no scale, so each value is divided by n below. The imaginary
    // parts are dropped.
    Vec back = naive_dft(f, {n}, +1);
    Vec out(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = back[static_cast<std::size_t>(2 * i)] / static_cast<double>(n);
    return out;
}

// The Gaussian factor written out: width w elements from a cut-off as the rule reads.
double factor(char mode, std::int64_t k, std::int64_t n, double low, double t, double high) {
    // A cut-off in (0, 1] is a fraction of n/2, anything else a width in elements. For n = 16,
    // 0.25 means 2 elements and 3.0 stays 3; exactly 1 is still a fraction and means 8.
    auto width = [n](double c) { return c > 0 && c <= 1 ? c * static_cast<double>(n) / 2 : c; };
    // The origin of the centred transform is element n/2, rounded down: 8 for n = 16, 10 for n =
    // 21.
    const double x = static_cast<double>(k - n / 2);
    // At the origin the exponential is 1 and the factor is t; far from it the factor tends to 1.
    const double hp = 1 - (1 - t) * std::exp(-x * x / std::pow(width(low), 2));
    const double lp = std::exp(-x * x / std::pow(width(high), 2));
    switch (mode) {
        case 'H': return hp;
        // With t = 0 the high-pass factor is 0 at the origin and has no inverse, so 1 is used
        // there.
        case 'I': return hp > 0 ? 1 / hp : 1;
        case 'B': return hp * lp;
        case 'L': return lp;
        default: return 1;
    }
}

TEST_P(Line1d, TransformMatchesNaiveCentredDft) {
    // Even and odd lengths put the centre differently, and 1 is the shortest line possible.
    for (std::int64_t n : {16, 15, 12, 1}) {
        const Vec data = random_values(static_cast<std::size_t>(2 * n), static_cast<unsigned>(n));
        Vec f = data;
        // Starting at -1 proves that the call itself sets the 0 for success.
        std::int64_t ierr = -1;
        inc1d_fft(f, n, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(f, naive_dft(data, {n}, -1)), 1e-12) << n;
        // f still holds the transform here. The result is compared with the data undivided, so the
        // inverse must include the factor 1/n.
        inc1d_fft(f, n, false, true, ierr);
        EXPECT_LT(max_diff(f, data), 1e-13) << n;
    }
}

TEST(Line1dChecks, TransformFailureIsReported) {
    // The refusal of length 29 belongs to the built-in engine, so this test selects it instead of
    // running once per engine.
    EngineScope builtin(Engine::Builtin);
    Vec f(58, 1.0);
    std::int64_t ierr = 0;
    const std::string out = printed([&] { inc1d_fft(f, 29, true, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot calculate 1D FT (INC1D_FFT)\n"), std::string::npos) << out;
    // The amplitude-square-root filter of a refused length reports it, into either result size.
    for (std::size_t size : {58u, 116u}) {
        // Here f is read as 58 real values, and 58 = 2 * 29 is refused as well. The two result
        // sizes are n and 2n.
        Vec result(size, 0.0);
        ierr = 0;
        const std::string said = printed([&] { inc1d_asq_filt(f, result, 58, ierr); });
        EXPECT_EQ(ierr, 1) << size;
        EXPECT_NE(said.find("(FFT1D)"), std::string::npos) << said;
    }
}

TEST(Line1dChecks, BandimFactors) {
    const std::int64_t n = 16;
    // With every input value 1 the output is the factor itself.
    const Vec ones(2 * n, 1.0);
    struct Case {
        char mode;
        double low, t, high;
        // Only cut-offs the mode uses are converted. For n = 16, 'L' turns high 6.0 into 6 / 8 =
        // 0.75 but leaves low at 3.0, and 'X' leaves both.
        double low_after, high_after;
    };
    const std::vector<Case> cases = {
        {'H', 0.25, 0.2, 0.5, 0.25, 0.5},    {'I', 0.25, 0.2, 0.5, 0.25, 0.5},
        {'B', 3.0, 0.3, 6.0, 0.375, 0.75},  // widths in elements come back as fractions of n/2
        {'L', 3.0, 0.3, 6.0, 3.0, 0.75},     {'H', 3.0, 0.3, 6.0, 0.375, 6.0},
        {'X', 3.0, 0.3, 6.0, 3.0, 6.0},      {'h', 0.25, 0.2, 0.5, 0.25, 0.5},  // upper case only
    };
    for (const Case& c : cases) {
        double low = c.low, high = c.high;
        Vec out(2 * n, -1);
        // The blanks after the letter must not matter. low and high are overwritten, so the
        // expected factor below is computed from the values in c.
        inc1d_bandim(ones, out, n, true, low, c.t, high, std::string(1, c.mode) + "   ");
        EXPECT_EQ(low, c.low_after) << c.mode;
        EXPECT_EQ(high, c.high_after) << c.mode;
        for (std::int64_t k = 0; k < n; ++k) {
            const double f = factor(c.mode, k, n, c.low, c.t, c.high);
            EXPECT_NEAR(out[static_cast<std::size_t>(2 * k)], f, 1e-15) << c.mode << " " << k;
            EXPECT_NEAR(out[static_cast<std::size_t>(2 * k + 1)], f, 1e-15) << c.mode << " " << k;
        }
    }
    // The origin: high-pass keeps the transmission, its inverse multiplies by 1/T.
    double low = 0.25, high = 0.5;
    Vec out(2 * n);
    inc1d_bandim(ones, out, n, true, low, 0.2, high, "H");
    EXPECT_NEAR(out[2 * (n / 2)], 0.2, 1e-15);
    inc1d_bandim(ones, out, n, true, low, 0.2, high, "I");
    EXPECT_NEAR(out[2 * (n / 2)], 5.0, 1e-14);

    // Real data: n values, one factor each; H then L applies both.
    Vec real(static_cast<std::size_t>(n), 1.0);
    // Input and output are the same line, so the second call multiplies what the first left. The
    // flag false means one value per element instead of a pair.
    inc1d_bandim(real, real, n, false, low, 0.2, high, "H");
    inc1d_bandim(real, real, n, false, low, 0.2, high, "L");
    for (std::int64_t k = 0; k < n; ++k)
        EXPECT_NEAR(real[static_cast<std::size_t>(k)], factor('B', k, n, 0.25, 0.2, 0.5), 1e-15);

    // A zero width: the Gaussian is 1 at the origin and 0 elsewhere, never 0/0.
    low = 0.0, high = 0.0;
    inc1d_bandim(ones, out, n, true, low, 0.2, high, "L");
    for (std::int64_t k = 0; k < n; ++k) EXPECT_EQ(out[static_cast<std::size_t>(2 * k)], k == n / 2 ? 1.0 : 0.0);
    inc1d_bandim(ones, out, n, true, low, 0.2, high, "H");
    // In doubles 1 - (1 - 0.2) comes out slightly below 0.2, so this comparison allows a few units
    // in the last place.
    for (std::int64_t k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(out[static_cast<std::size_t>(2 * k)], k == n / 2 ? 0.2 : 1.0);
}

TEST_P(Line1d, FilterIsTheMaskedTransform) {
    struct Case {
        std::string mode;
        char applied;
    };
    for (std::int64_t n : {32, 21}) {
        const Vec line = random_values(static_cast<std::size_t>(n), 3);
        // low is a fraction and high a width in elements, so one run covers both readings: for n =
        // 32, 0.2 means 3.2 elements.
        const double low = 0.2, t = 0.1, high = 4.0;
        // Leading blanks are skipped and the first letter decides. An unknown word gives the
        // band-pass here, whereas inc1d_bandim leaves the data unchanged for an unknown letter.
        for (const Case& c : {Case{"LOW", 'L'}, Case{"  HIGH", 'H'}, Case{"BAND", 'B'}, Case{"x", 'B'}}) {
            Vec work(static_cast<std::size_t>(2 * n), 7);
            std::int64_t ierr = -1;
            inc1d_filter(line, work, n, low, t, high, c.mode, ierr);
            ASSERT_EQ(ierr, 0);
            Vec f = naive_dft(complex_of(line), {n}, -1);
            for (std::int64_t k = 0; k < n; ++k) {
                // The unused cut-off is passed as 0. That makes its Gaussian 0/0 at the origin,
                // which does no harm because factor returns only the term of the chosen mode.
                const double g = factor(c.applied, k, n, c.applied == 'L' ? 0 : low, c.applied == 'L' ? 0 : t,
                                        c.applied == 'H' ? 0 : high);
                f[static_cast<std::size_t>(2 * k)] *= g;
                f[static_cast<std::size_t>(2 * k + 1)] *= g;
            }
            // The filtered line is the first n values of work; the other n are not compared.
            EXPECT_LT(max_diff(Vec(work.begin(), work.begin() + n), real_inverse(f)), 1e-12) << c.mode << " " << n;
        }
    }
}

TEST_P(Line1d, AutoAndSelfCorrelation) {
    // One value v anywhere: v^2 at the zero shift n/2 + 1.
    for (std::int64_t n : {16, 15}) {
        // The autocorrelation does not depend on where the value stands, so the first, an inner
        // and the last position must give the same result.
        for (std::int64_t at : {std::int64_t{0}, std::int64_t{3}, n - 1}) {
            Vec line(static_cast<std::size_t>(n), 0.0), work(static_cast<std::size_t>(2 * n));
            line[static_cast<std::size_t>(at)] = 1.5;
            std::int64_t ierr = -1;
            inc1d_acf(line, work, n, "ACF", ierr);
            ASSERT_EQ(ierr, 0);
            for (std::int64_t p = 0; p < n; ++p)
                EXPECT_NEAR(work[static_cast<std::size_t>(p)], p == n / 2 ? 2.25 : 0.0, 1e-13) << n << " " << at;
        }
        // A random line: the cyclic autocorrelation sum, and the SCF from |F|.
        const Vec line = random_values(static_cast<std::size_t>(n), 9);
        Vec work(static_cast<std::size_t>(2 * n));
        std::int64_t ierr = -1;
        inc1d_acf(line, work, n, "ACF_MODE", ierr);
        // The shifts run from -8 to 7 for n = 16 and from -7 to 7 for n = 15, so n/2 + s reaches
        // every index once.
        for (std::int64_t s = -n / 2; s < n - n / 2; ++s) {
            double sum = 0;
            // The remainder of a negative number is negative in C++, hence the added n: j = 0, s =
            // -8, n = 16 gives -8, then 8.
            for (std::int64_t j = 0; j < n; ++j) sum += line[static_cast<std::size_t>(((j + s) % n + n) % n)] * line[static_cast<std::size_t>(j)];
            EXPECT_NEAR(work[static_cast<std::size_t>(n / 2 + s)], sum, 1e-12);
        }
        inc1d_acf(line, work, n, "SCF", ierr);
        Vec f = naive_dft(complex_of(line), {n}, -1);
        for (std::size_t i = 0; i < f.size(); i += 2) {
            f[i] = std::hypot(f[i], f[i + 1]);
            f[i + 1] = 0;
        }
        EXPECT_LT(max_diff(Vec(work.begin(), work.begin() + n), real_inverse(f)), 1e-12);
        // This mode leaves the transform as it is, so going forward and back returns the line.
        inc1d_acf(line, work, n, "NONE", ierr);
        EXPECT_LT(max_diff(Vec(work.begin(), work.begin() + n), line), 1e-13);
    }
}

TEST_P(Line1d, CrossCorrelation) {
    for (std::int64_t n : {16, 15}) {
        const Vec a = random_values(static_cast<std::size_t>(n), 13);
        Vec b(a.size());
        // The copy is cyclic: the last two values of a become the first two of b.
        for (std::int64_t j = 0; j < n; ++j) b[static_cast<std::size_t>((j + 2) % n)] = a[static_cast<std::size_t>(j)];
        Vec out(static_cast<std::size_t>(n));
        std::int64_t ierr = -1;
        inc1d_ccf(a, b, out, n, false, ierr);
        ASSERT_EQ(ierr, 0);
        // b is a moved by +2: the peak lies two positions below the zero shift.
        EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), n / 2 - 2) << n;
        for (std::int64_t s = -n / 2; s < n - n / 2; ++s) {
            double sum = 0;
            // The shift applies to the first line and the second stays put. Swapping the arguments
            // would mirror the peak to the other side of the centre.
            for (std::int64_t j = 0; j < n; ++j) sum += a[static_cast<std::size_t>(((j + s) % n + n) % n)] * b[static_cast<std::size_t>(j)];
            EXPECT_NEAR(out[static_cast<std::size_t>(n / 2 + s)], sum, 1e-12);
        }
        inc1d_ccf(a, a, out, n, true, ierr);
        EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), n / 2);
        // The MCF: the product's amplitudes square-rooted.
        const Vec fa = naive_dft(complex_of(a), {n}, -1);
        // The product of a line with itself is |F|^2 with zero phase, so its rooted amplitude is
        // |F|. The imaginary parts stay 0.
        Vec m(fa.size());
        for (std::size_t i = 0; i < fa.size(); i += 2) m[i] = std::sqrt(fa[i] * fa[i] + fa[i + 1] * fa[i + 1]);
        EXPECT_LT(max_diff(out, real_inverse(m)), 1e-12);
    }
}

TEST_P(Line1d, PowerSpectrumAndAmplitudeSquareRoot) {
    std::int64_t st = -1;
    const std::int64_t n = 20;
    const Vec line = random_values(static_cast<std::size_t>(n), 17);
    Vec work(static_cast<std::size_t>(2 * n));
    std::int64_t ierr = -1;
    inc1d_power(line, work, n, ierr);
    ASSERT_EQ(ierr, 0);
    const Vec f = naive_dft(complex_of(line), {n}, -1);
    for (std::int64_t k = 0; k < n; ++k) {
        const double p = f[static_cast<std::size_t>(2 * k)] * f[static_cast<std::size_t>(2 * k)] +
                         f[static_cast<std::size_t>(2 * k + 1)] * f[static_cast<std::size_t>(2 * k + 1)];
        // The natural logarithm magnifies relative errors where the power is small, so the
        // tolerance is wider than for the other transforms.
        EXPECT_NEAR(work[static_cast<std::size_t>(k)], std::log(p), 1e-10);
    }
    // The filter, into a result of n values and into a work line of 2n.
    Vec want(static_cast<std::size_t>(2 * n)), small(static_cast<std::size_t>(n)), big(static_cast<std::size_t>(2 * n));
    // asq_filt_1d sets the reference, and both result sizes must reproduce its first n values
    // exactly, not just closely.
    asq_filt_1d(line, want, n, st);
    inc1d_asq_filt(line, small, n, st);
    inc1d_asq_filt(line, big, n, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(small, Vec(want.begin(), want.begin() + n));
    EXPECT_EQ(Vec(big.begin(), big.begin() + n), small);
}

// Each Line1d test runs once per engine. The generated name must be unique and made of letters,
// digits or underscores, as the test framework requires.
INSTANTIATE_TEST_SUITE_P(Engines, Line1d, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(Line1dChecks, ShortArraysAreRefused) {
    const Vec line(8, 1.0);
    // Each array is one value short for n = 8: work needs 2n = 16 values, the cross-correlation
    // result n = 8.
    Vec work(15), out(7);
    std::int64_t ierr = 0;
    const std::string msg = printed([&] {
        inc1d_acf(line, work, 8, "ACF", ierr);
        EXPECT_EQ(ierr, 1);
        // Reset before each call, so that a 1 left by the previous one cannot pass for a new
        // refusal.
        ierr = 0;
        inc1d_filter(line, work, 8, 0.1, 0.1, 0.5, "L", ierr);
        EXPECT_EQ(ierr, 1);
        ierr = 0;
        inc1d_ccf(line, line, out, 8, false, ierr);
        EXPECT_EQ(ierr, 1);
        ierr = 0;
        inc1d_power(line, work, 8, ierr);
        EXPECT_EQ(ierr, 1);
    });
    EXPECT_NE(msg.find("(INC1D_ACF)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("(INC1D_CCF)"), std::string::npos) << msg;
    // The size check has to come before any writing: after three refused calls work still holds
    // its initial zeros.
    EXPECT_EQ(work, Vec(15, 0.0));
}

}  // namespace
}  // namespace kx
