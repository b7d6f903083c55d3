// Centred 2D and 1D transforms on both engines, against a naive centred DFT.
#include "fft/fft_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fft/incfftlib.h"
#include "fft/singleton_lib.h"
#include "fft_oracle.h"

namespace kx {
namespace {

using namespace testing_fft;

// nx is the number of lines and ny the number of elements in a line; elements of one line are
// adjacent in memory.
struct Size2 {
    std::int64_t nx, ny;
};
// Even, odd, mixed, lines of one element, single lines, and a transposed pair of shapes.
const std::vector<Size2> kSizes = {{4, 6}, {5, 7}, {6, 5}, {65, 63}, {1, 8}, {8, 1}, {1, 1}, {3, 1}, {64, 128}, {128, 64}};

class Fft2d : public ::testing::TestWithParam<Engine> {
  protected:
    // As a member, the scope is built before the test body and destroyed after it, so the engine
    // parameter holds for the whole test.
    EngineScope scope_{GetParam()};
};

TEST_P(Fft2d, MatchesNaiveCentredTransform) {
    for (const auto& s : kSizes) {
        // Real and imaginary parts alternate, so an image takes 2 * nx * ny doubles.
        const std::size_t values = static_cast<std::size_t>(2 * s.nx * s.ny);
        const Vec input = random_values(values, static_cast<unsigned>(s.nx * 1000 + s.ny));
        Vec real_input = input;
        // The reference for the forward transform gets zeros for the imaginary parts, while the
        // routine under test gets the random ones and has to disregard them.
        for (std::size_t i = 1; i < values; i += 2) real_input[i] = 0.0;
        // An unscaled result is a sum over nx * ny elements, so the rounding error allowed grows
        // with that count.
        const double tol = 1e-10 * static_cast<double>(s.nx * s.ny);

        // Forward: unscaled, the imaginary parts given are ignored.
        Vec data = input;
        // The sizes go in by reference and can come back exchanged, hence the local copies. ierr
        // starts at -1 so that a 0 must come from the call.
        std::int64_t nx = s.nx, ny = s.ny, ierr = -1;
        inc2d_fft2d(data, nx, ny, true, false, false, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(nx, s.nx);
        EXPECT_LT(max_diff(data, naive_dft(real_input, {s.nx, s.ny}, -1)), tol) << s.nx << "x" << s.ny;

        // Backward: complex data as they are, exponent +.
        data = input;
        inc2d_fft2d(data, nx, ny, false, false, false, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(data, naive_dft(input, {s.nx, s.ny}, +1)), tol) << s.nx << "x" << s.ny;

        // Forward and backward, both scaled: the real parts come back with zero imaginary parts.
        data = input;
        inc2d_fft2d(data, nx, ny, true, true, false, ierr);
        inc2d_fft2d(data, nx, ny, false, true, false, ierr);
        // Each scaled 2D call divides by the square root of nx * ny, so the two together restore
        // the original size of the values.
        EXPECT_LT(max_diff(data, real_input), 1e-12 * std::sqrt(static_cast<double>(s.nx * s.ny)) + 1e-14)
            << s.nx << "x" << s.ny;
    }
}

TEST_P(Fft2d, CentreImpulseAndConstant) {
    for (const auto& s : std::vector<Size2>{{8, 8}, {6, 10}, {65, 63}, {7, 4}}) {
        const std::int64_t n = s.nx * s.ny;
        // The origin sits at the 0-based pixel (nx / 2, ny / 2), rounded down for odd sizes. For 8
        // x 8 that is element 4 * 8 + 4 = 36, double 72.
        const std::size_t centre = static_cast<std::size_t>(2 * ((s.nx / 2) * s.ny + s.ny / 2));
        Vec data(static_cast<std::size_t>(2 * n), 0.0);
        data[centre] = 1.0;
        std::int64_t nx = s.nx, ny = s.ny, ierr = -1;
        inc2d_fft2d(data, nx, ny, true, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        Vec want(data.size(), 0.0);
        // An impulse at the origin has a transform without phase: the same real value everywhere.
        // If the centre were off by one pixel, the phase would vary over the image and the
        // comparison would fail.
        for (std::size_t i = 0; i < want.size(); i += 2) want[i] = 1.0 / std::sqrt(static_cast<double>(n));
        EXPECT_LT(max_diff(data, want), 1e-14) << s.nx << "x" << s.ny;

        Vec constant(static_cast<std::size_t>(2 * n), 0.0);
        for (std::size_t i = 0; i < constant.size(); i += 2) constant[i] = 2.5;
        inc2d_fft2d(constant, nx, ny, true, false, false, ierr);
        Vec peak(constant.size(), 0.0);
        // The reverse case: a constant collects in the centre pixel as the plain sum, for 8 x 8
        // 2.5 * 64 = 160, with 0 elsewhere.
        peak[centre] = 2.5 * static_cast<double>(n);
        EXPECT_LT(max_diff(constant, peak), 1e-11 * static_cast<double>(n)) << s.nx << "x" << s.ny;
    }
}

TEST_P(Fft2d, TransposedResult) {
    const std::int64_t sx = 5, sy = 8;
    const Vec input = random_values(2 * sx * sy, 7);
    Vec plain = input;
    std::int64_t nx = sx, ny = sy, ierr = -1;
    inc2d_fft2d(plain, nx, ny, true, false, false, ierr);
    Vec turned = input;
    inc2d_fft2d(turned, nx, ny, true, false, true, ierr);
    ASSERT_EQ(ierr, 0);
    // A transposed result also exchanges the caller's sizes, so nx and ny describe the array as it
    // now stands.
    EXPECT_EQ(nx, sy);
    EXPECT_EQ(ny, sx);
    for (std::int64_t ix = 0; ix < sx; ++ix)
        for (std::int64_t iy = 0; iy < sy; ++iy)
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(turned[static_cast<std::size_t>(2 * (iy * sx + ix) + p)],
                          plain[static_cast<std::size_t>(2 * (ix * sy + iy) + p)]);
}

TEST_P(Fft2d, RefusedSizesLeaveTheDataUntouched) {
    struct Bad {
        std::int64_t nx, ny;
        std::size_t values;
        const char* message;
    };
    // The third entry is one double short of the 32 that 4 x 4 needs. In the last, nx * ny still
    // fits 64 bits but twice that does not, so a wrapped product could pass for a small size.
    const std::vector<Bad> bad = {
        {0, 4, 8, "**ERROR: Sizes 0 x 4 must be at least 1 (INC2D_FFT2D)"},
        {4, -1, 8, "**ERROR: Sizes 4 x -1 must be at least 1 (INC2D_FFT2D)"},
        {4, 4, 31, "do not fit an array of 31 values (INC2D_FFT2D)"},
        {INT64_MAX / 4, 4, 32, "(INC2D_FFT2D)"},
    };
    for (const auto& b : bad) {
        Vec data = random_values(b.values, 3);
        const Vec original = data;
        // ierr starts at 0 here, so the 1 expected below has to be set by the refusal.
        std::int64_t nx = b.nx, ny = b.ny, ierr = 0;
        const std::string text = printed([&] { inc2d_fft2d(data, nx, ny, true, false, false, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(data, original);
        EXPECT_NE(text.find(b.message), std::string::npos) << text;
    }
}

class Fft1d : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Fft1d, LinesMatchNaiveTransform) {
    std::int64_t st = -1;
    for (std::int64_t n : {1, 2, 7, 8, 63, 64, 100}) {
        const std::int64_t nlines = 3;
        const Vec input = random_values(static_cast<std::size_t>(2 * nlines * n), static_cast<unsigned>(n));
        const double tol = 1e-11 * static_cast<double>(n);
        for (bool forward : {true, false}) {
            Vec want;
            // The reference is made line by line and joined, so the batch call must treat its
            // three lines as separate 1D transforms and not mix them.
            for (std::int64_t l = 0; l < nlines; ++l) {
                Vec line(input.begin() + 2 * l * n, input.begin() + 2 * (l + 1) * n);
                // Imaginary parts count in both directions here, unlike the 2D forward transform,
                // which ignores them.
                Vec t = naive_dft(line, {n}, forward ? -1 : 1);
                want.insert(want.end(), t.begin(), t.end());
            }
            Vec batch = input;
            std::int64_t ierr = -1;
            inc2d_fft1d(batch, nlines, n, forward, false, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_LT(max_diff(batch, want), tol) << "inc2d_fft1d n=" << n;

            Vec single(input.begin(), input.begin() + 2 * n);
            fft1d(single, n, forward, false, st);
            EXPECT_EQ(st, 0);
            EXPECT_LT(max_diff(single, Vec(want.begin(), want.begin() + 2 * n)), tol) << "fft1d n=" << n;
        }
        // Forward unscaled, backward scaled: the complex input comes back.
        Vec batch = input;
        std::int64_t ierr = -1;
        inc2d_fft1d(batch, nlines, n, true, false, ierr);
        // One scaled call undoes an unscaled one, so the 1D factor is 1 / n in a single step, not
        // the square root used in 2D.
        inc2d_fft1d(batch, nlines, n, false, true, ierr);
        EXPECT_LT(max_diff(batch, input), 1e-14 * static_cast<double>(n) + 1e-15) << n;
        Vec single(input.begin(), input.begin() + 2 * n);
        fft1d(single, n, true, false, st);
        fft1d(single, n, false, true, st);
        EXPECT_LT(max_diff(single, Vec(input.begin(), input.begin() + 2 * n)), 1e-14 * static_cast<double>(n) + 1e-15);
    }
}

TEST_P(Fft1d, CentreImpulseScaled) {
    std::int64_t st = -1;
    const std::int64_t n = 63;
    Vec line(2 * n, 0.0);
    line[2 * (n / 2)] = 1.0;
    fft1d(line, n, true, true, st);
    for (std::int64_t i = 0; i < n; ++i) {
        // The impulse is at element 63 / 2 = 31, the centre, so the scaled result is 1 / 63
        // everywhere with no imaginary part.
        EXPECT_NEAR(line[static_cast<std::size_t>(2 * i)], 1.0 / n, 1e-15);
        EXPECT_NEAR(line[static_cast<std::size_t>(2 * i + 1)], 0.0, 1e-15);
    }
}


// ---- Both engines -------------------------------------------------------------------------

TEST(FftEngines, AgreeToRounding) {
    struct S {
        std::int64_t nx, ny;
    };
    for (const S s : {S{64, 128}, S{63, 45}, S{210, 12}, S{1, 360}}) {
        const Vec input = random_values(static_cast<std::size_t>(2 * s.nx * s.ny), 11);
        Vec by_fftw = input, by_builtin = input;
        std::int64_t nx = s.nx, ny = s.ny, e1 = -1, e2 = -1;
        for (bool forward : {true, false}) {
            {
                // The braces end this scope before the next one is built, so the two engine
                // choices never overlap.
                EngineScope e(Engine::Fftw);
                inc2d_fft2d(by_fftw, nx, ny, forward, true, false, e1);
            }
            {
                EngineScope e(Engine::Builtin);
                // Each engine carries on from its own forward result, so the second round compares
                // complete forward and backward runs and not just single transforms.
                inc2d_fft2d(by_builtin, nx, ny, forward, true, false, e2);
            }
            ASSERT_EQ(e1, 0);
            ASSERT_EQ(e2, 0);
            EXPECT_LT(max_diff(by_fftw, by_builtin), 1e-12) << s.nx << "x" << s.ny << " forward " << forward;
        }
        Vec l1 = input, l2 = input;
        {
            EngineScope e(Engine::Fftw);
            inc2d_fft1d(l1, s.nx, s.ny, true, false, e1);
        }
        {
            EngineScope e(Engine::Builtin);
            inc2d_fft1d(l2, s.nx, s.ny, true, false, e2);
        }
        // These results are unscaled and therefore larger than the 2D ones above, hence the wider
        // tolerance.
        EXPECT_LT(max_diff(l1, l2), 1e-11) << s.nx << "x" << s.ny;
    }
}

// Sizes the built-in engine refuses: the pass is named, the next call of a good size works.
TEST(FftBuiltin, RefusedSizes) {
    std::int64_t st = -1;
    EngineScope scope(Engine::Builtin);
    struct Bad {
        std::int64_t nx, ny;
        bool forward;
        int pass;
    };
    // 29 is the refused prime, and its place tells the order of the passes: forward runs along the
    // lines first (1) and across them second (2), backward across first (3) and along last (4).
    // 2310 = 2 * 3 * 5 * 7 * 11 is refused without any large prime.
    for (const Bad b : {Bad{64, 29, true, 1}, Bad{29, 64, true, 2}, Bad{29, 64, false, 3}, Bad{64, 29, false, 4},
                        Bad{4, 2310, true, 1}}) {
        Vec data = random_values(static_cast<std::size_t>(2 * b.nx * b.ny), 5);
        std::int64_t nx = b.nx, ny = b.ny, ierr = 0;
        const std::string text = printed([&] { inc2d_fft2d(data, nx, ny, b.forward, false, false, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(text.find("(SINGLETON)"), std::string::npos) << text;
        EXPECT_NE(text.find("\n\n **ERROR: SINGLETON (" + std::to_string(b.pass) +
                            ") not terminated successfully (INC2D_FFT2D)\n"),
                  std::string::npos)
            << text;
        // A good size straight after each refusal shows that the failed call leaves nothing behind
        // that spoils the next one.
        Vec good = random_values(2 * 64 * 64, 6);
        std::int64_t gx = 64, gy = 64;
        inc2d_fft2d(good, gx, gy, true, false, false, ierr);
        EXPECT_EQ(ierr, 0);
    }
    // 58 = 2 * 29 contains the refused prime; three lines of 58 complex elements are filled.
    Vec lines = random_values(2 * 3 * 58, 8);
    std::int64_t ierr = 0;
    std::string text = printed([&] { inc2d_fft1d(lines, 3, 58, true, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("\n **ERROR: SINGLETON not terminated successfully (INC2D_FFT1D)\n"), std::string::npos) << text;

    text = printed([&] { fft1d(lines, 58, true, false, st); });
    EXPECT_EQ(st, 1);
    EXPECT_NE(text.find("\n **ERROR: SINGLETON not terminated successfully (FFT1D)\n"), std::string::npos) << text;
    Vec line = random_values(2 * 64, 9);
    const Vec want = naive_dft(line, {64}, -1);
    // A successful call prints nothing and resets the status that the failure before it left at 1.
    EXPECT_EQ(printed([&] { fft1d(line, 64, true, false, st); }), "");
    EXPECT_EQ(st, 0);
    EXPECT_LT(max_diff(line, want), 1e-11);

    // The filter on a refused length says so instead of handing back a result: a signal of
    // ones would otherwise come back as its element-wise square root, ones.
    const Vec ones(58, 1.0);
    Vec work(2 * 58, 0.0);
    // The filter calls fft1d, so the refusal is reported under that name and its status is passed
    // on to the caller.
    text = printed([&] { asq_filt_1d(ones, work, 58, st); });
    EXPECT_EQ(st, 1);
    EXPECT_NE(text.find("(FFT1D)"), std::string::npos) << text;
    Vec room(2 * 64, 0.0);
    asq_filt_1d(Vec(64, 1.0), room, 64, st);
    EXPECT_EQ(st, 0);
}

// ---- The amplitude-square-root filter and the older entry -----------------------------------

TEST_P(Fft1d, AmplitudeSquareRootFilter) {
    std::int64_t st = -1;
    for (std::int64_t n : {16, 15}) {
        // 4 at one element: a transform of amplitude 4 everywhere with a linear phase; the filter
        // halves the amplitude and keeps the phase, so 2 at the same element comes back.
        Vec signal(static_cast<std::size_t>(n), 0.0);
        signal[3] = 4.0;
        const Vec kept = signal;
        // The work array needs two doubles for each signal element, since it holds the complex
        // transform; the filtered signal ends up in its first n values. The 99s show any value
        // left unwritten.
        Vec work(static_cast<std::size_t>(2 * n), 99.0);
        asq_filt_1d(signal, work, n, st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(signal, kept);
        Vec want(static_cast<std::size_t>(n), 0.0);
        want[3] = 2.0;
        EXPECT_LT(max_diff(Vec(work.begin(), work.begin() + n), want), 1e-13) << n;

        Vec zeros(static_cast<std::size_t>(n), 0.0);
        // A zero amplitude has no phase to keep; the result must be exactly 0 and not the outcome
        // of a division by 0. The work array still holds the previous result.
        asq_filt_1d(zeros, work, n, st);
        EXPECT_EQ(Vec(work.begin(), work.begin() + n), zeros);
    }
}

TEST(Fftmcf, TransformsLikeTheEngineAndStopsOnRefusedSizes) {
    const std::int64_t n = 60;
    Vec data = random_values(2 * n, 4);
    // Uncentred: the plain DFT of the data as they stand is the centred transform of the data
    // rotated to the centre.
    Vec centred = data;
    // The reference DFT is centred, so the data are rotated before it and the result is rotated
    // back after it; the last argument selects the direction.
    inc2d_sectorize_1d_comp(centred, 1, n, false);
    Vec want = naive_dft(centred, {n}, -1);
    inc2d_sectorize_1d_comp(want, 1, n, true);
    std::int64_t isn = -2;
    // Real and imaginary parts are passed as two spans one double apart. The size of isn, 2, is
    // the step between elements of either span, and its sign is that of the exponent. An unchanged
    // isn means success.
    fftmcf(data, std::span<double>(data).subspan(1), n, n, n, isn);
    EXPECT_EQ(isn, -2);
    EXPECT_LT(max_diff(data, want), 1e-11);

    // Every size the engine itself takes passes fftmcf's size test.
    for (std::int64_t m = 2; m <= 2400; ++m) {
        Vec probe(static_cast<std::size_t>(2 * m), 0.0);
        std::int64_t status = 0;
        (void)printed([&] {
            singleton(probe, std::span<double>(probe).subspan(1), m, m, m, -2, status);
        });
        // Sizes that the engine refuses are passed over, as the claim concerns only those it
        // takes. The probe is all zeros and stays so, which lets both calls use the same array.
        if (status != 0) continue;
        std::int64_t code = -2;
        fftmcf(probe, std::span<double>(probe).subspan(1), m, m, m, code);
        // A refusal inside fftmcf ends the program, as the exit test below shows, so a size
        // wrongly refused would stop the whole run before this check.
        ASSERT_EQ(code, -2) << m;
    }
    // The messages go to the terminal, the stop text to standard error; both are read from there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Vec bad(2 * 47, 1.0);
            std::int64_t code = -2;
            fftmcf(bad, std::span<double>(bad).subspan(1), 47, 47, 47, code);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*ERROR: Array dimensions incompatible  with Singleton FFT algorithm!\\*\\*\n"
        " \\*\\*Array dimensions MUST be factorisable with prime factors smaller than 23 !\\*\\*\n"
        "\\*\\*Program aborted in Singleton FFTMCF subroutine\\*\\*");
}

// Runs each 2D test once for either engine, with the engine's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, Fft2d, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });
INSTANTIATE_TEST_SUITE_P(Engines, Fft1d, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

// The plans of each routine and direction: made once per shape, replaced only for the direction of
// a call with other sizes, each step printed with the FFTW debug flag.
TEST(FftPlans, DebugLinesPerShapeAndDirection) {
    std::int64_t st = -1;
    EngineScope scope(Engine::Fftw);
    std::int64_t ierr = 0;
    // Runs one 2D transform in the direction given. The data do not matter, as the callers look at
    // the printed lines alone.
    auto fwd2 = [&](std::int64_t sx, std::int64_t sy, bool forward) {
        Vec d = random_values(static_cast<std::size_t>(2 * sx * sy), 1);
        std::int64_t nx = sx, ny = sy;
        inc2d_fft2d(d, nx, ny, forward, false, false, ierr);
    };
    // Plans of some earlier shape in both directions, whatever ran before.
    fwd2(3, 3, true);
    // With a plan present in both directions, the next new shape must print a release as well as a
    // creation. The debug flag is still off, so these two calls print nothing.
    fwd2(3, 3, false);
    fftw_module.dbg_fftw = true;
    const std::string replace_f =
        " INCFFT2D::TMP_F deallocated\n INCFFT2D::PLAN_F destroyed\n"
        " INCFFT2D::TMP_F allocated\n INCFFT2D::PLAN_F initialized\n";
    const std::string replace_b =
        " INCFFT2D::TMP_B deallocated\n INCFFT2D::PLAN_B destroyed\n"
        " INCFFT2D::TMP_B allocated\n INCFFT2D::PLAN_B initialized\n";
    EXPECT_EQ(printed([&] { fwd2(12, 20, true); }), replace_f);
    EXPECT_EQ(printed([&] { fwd2(12, 20, true); }), "");
    EXPECT_EQ(printed([&] { fwd2(12, 20, false); }), replace_b);
    // Making the backward plan has left the forward one in place: each direction keeps its own, so
    // alternating between them makes no new plans.
    EXPECT_EQ(printed([&] { fwd2(12, 20, true); fwd2(12, 20, false); }), "");
    // Same element count, other shape: a new plan.
    EXPECT_EQ(printed([&] { fwd2(20, 12, true); }), replace_f);
    fftw_module.dbg_fftw = false;
    // The shape changes again, so the plan is replaced, but with the flag off nothing is printed.
    EXPECT_EQ(printed([&] { fwd2(3, 3, true); }), "");

    Vec line(2 * 9, 1.0);
    fftw_module.dbg_fftw = true;
    std::string text = printed([&] { inc2d_fft1d(line, 1, 9, true, false, ierr); inc2d_fft1d(line, 1, 9, true, false, ierr); });
    // Whether an older plan is released first depends on the tests run before, so the text is
    // searched and not compared whole.
    EXPECT_NE(text.find(" INCFFT1D::TMP_F allocated\n INCFFT1D::PLAN_F initialized\n"), std::string::npos) << text;
    // First and last occurrence coincide, so the two calls made the plan once.
    EXPECT_EQ(text.find("INCFFT1D::PLAN_F initialized"), text.rfind("INCFFT1D::PLAN_F initialized"));
    text = printed([&] { fft1d(line, 9, false, true, st); fft1d(line, 9, false, true, st); });
    // The leading blank matters: without it the text would also match inside INCFFT1D. The
    // single-line routine has plans of its own, separate from those of the batch routine.
    EXPECT_NE(text.find(" FFT1D::TMP_B allocated\n FFT1D::PLAN_B initialized\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FFT1D::PLAN_B initialized"), text.rfind("FFT1D::PLAN_B initialized"));
    EXPECT_EQ(text.find("INCFFT1D"), std::string::npos);
}

// The graphics-card engine exists only as stubs that make no plan: a transform on it fails
// plainly instead of returning the data untransformed.
TEST(FftCuda, NoPlanIsAFailure) {
    EngineScope scope(Engine::Fftw);
    // Set on top of the FFTW choice: the card engine is asked first, and its failure is reported
    // without falling back to FFTW.
    cuda_module.use_cuda = true;
    cuda_module.dbg_cuda = true;
    Vec data = random_values(2 * 4 * 4, 2);
    const Vec original = data;
    std::int64_t nx = 4, ny = 4, ierr = 0;
    const std::string text = printed([&] { inc2d_fft2d(data, nx, ny, true, false, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(data, original);
    // The device set-up is marked as done even though no plan could be made.
    EXPECT_TRUE(cuda_module.init_cuda);
    EXPECT_NE(text.find(" INCFFT2D::TMP allocated\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n **ERROR: No graphics-card transform plan available (INC2D_FFT2D)\n"), std::string::npos)
        << text;
    ierr = 0;
    inc2d_fft1d(data, 4, 4, true, false, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(data, original);
}

}  // namespace
}  // namespace kx
