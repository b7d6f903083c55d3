// Centred 2D and 1D transforms on both engines, against a naive centred DFT.
#include "fft/fft_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fft_oracle.h"

namespace kx {
namespace {

using namespace testing_fft;

struct Size2 {
    std::int64_t nx, ny;
};
// Even, odd, mixed, lines of one element, single lines, and a transposed pair of shapes.
const std::vector<Size2> kSizes = {{4, 6}, {5, 7}, {6, 5}, {65, 63}, {1, 8}, {8, 1}, {1, 1}, {3, 1}, {64, 128}, {128, 64}};

class Fft2d : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Fft2d, MatchesNaiveCentredTransform) {
    for (const auto& s : kSizes) {
        const std::size_t values = static_cast<std::size_t>(2 * s.nx * s.ny);
        const Vec input = random_values(values, static_cast<unsigned>(s.nx * 1000 + s.ny));
        Vec real_input = input;
        for (std::size_t i = 1; i < values; i += 2) real_input[i] = 0.0;
        const double tol = 1e-10 * static_cast<double>(s.nx * s.ny);

        // Forward: unscaled, the imaginary parts given are ignored.
        Vec data = input;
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
        EXPECT_LT(max_diff(data, real_input), 1e-12 * std::sqrt(static_cast<double>(s.nx * s.ny)) + 1e-14)
            << s.nx << "x" << s.ny;
    }
}

TEST_P(Fft2d, CentreImpulseAndConstant) {
    for (const auto& s : std::vector<Size2>{{8, 8}, {6, 10}, {65, 63}, {7, 4}}) {
        const std::int64_t n = s.nx * s.ny;
        const std::size_t centre = static_cast<std::size_t>(2 * ((s.nx / 2) * s.ny + s.ny / 2));
        Vec data(static_cast<std::size_t>(2 * n), 0.0);
        data[centre] = 1.0;
        std::int64_t nx = s.nx, ny = s.ny, ierr = -1;
        inc2d_fft2d(data, nx, ny, true, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        Vec want(data.size(), 0.0);
        for (std::size_t i = 0; i < want.size(); i += 2) want[i] = 1.0 / std::sqrt(static_cast<double>(n));
        EXPECT_LT(max_diff(data, want), 1e-14) << s.nx << "x" << s.ny;

        Vec constant(static_cast<std::size_t>(2 * n), 0.0);
        for (std::size_t i = 0; i < constant.size(); i += 2) constant[i] = 2.5;
        inc2d_fft2d(constant, nx, ny, true, false, false, ierr);
        Vec peak(constant.size(), 0.0);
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
    const std::vector<Bad> bad = {
        {0, 4, 8, "**ERROR: Sizes 0 x 4 must be at least 1 (INC2D_FFT2D)"},
        {4, -1, 8, "**ERROR: Sizes 4 x -1 must be at least 1 (INC2D_FFT2D)"},
        {4, 4, 31, "do not fit an array of 31 values (INC2D_FFT2D)"},
        {INT64_MAX / 4, 4, 32, "(INC2D_FFT2D)"},
    };
    for (const auto& b : bad) {
        Vec data = random_values(b.values, 3);
        const Vec original = data;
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
    for (std::int64_t n : {1, 2, 7, 8, 63, 64, 100}) {
        const std::int64_t nlines = 3;
        const Vec input = random_values(static_cast<std::size_t>(2 * nlines * n), static_cast<unsigned>(n));
        const double tol = 1e-11 * static_cast<double>(n);
        for (bool forward : {true, false}) {
            Vec want;
            for (std::int64_t l = 0; l < nlines; ++l) {
                Vec line(input.begin() + 2 * l * n, input.begin() + 2 * (l + 1) * n);
                Vec t = naive_dft(line, {n}, forward ? -1 : 1);
                want.insert(want.end(), t.begin(), t.end());
            }
            Vec batch = input;
            std::int64_t ierr = -1;
            inc2d_fft1d(batch, nlines, n, forward, false, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_LT(max_diff(batch, want), tol) << "inc2d_fft1d n=" << n;

            Vec single(input.begin(), input.begin() + 2 * n);
            fft1d(single, n, forward, false);
            EXPECT_LT(max_diff(single, Vec(want.begin(), want.begin() + 2 * n)), tol) << "fft1d n=" << n;
        }
        // Forward unscaled, backward scaled: the complex input comes back.
        Vec batch = input;
        std::int64_t ierr = -1;
        inc2d_fft1d(batch, nlines, n, true, false, ierr);
        inc2d_fft1d(batch, nlines, n, false, true, ierr);
        EXPECT_LT(max_diff(batch, input), 1e-14 * static_cast<double>(n) + 1e-15) << n;
        Vec single(input.begin(), input.begin() + 2 * n);
        fft1d(single, n, true, false);
        fft1d(single, n, false, true);
        EXPECT_LT(max_diff(single, Vec(input.begin(), input.begin() + 2 * n)), 1e-14 * static_cast<double>(n) + 1e-15);
    }
}

TEST_P(Fft1d, CentreImpulseScaled) {
    const std::int64_t n = 63;
    Vec line(2 * n, 0.0);
    line[2 * (n / 2)] = 1.0;
    fft1d(line, n, true, true);
    for (std::int64_t i = 0; i < n; ++i) {
        EXPECT_NEAR(line[static_cast<std::size_t>(2 * i)], 1.0 / n, 1e-15);
        EXPECT_NEAR(line[static_cast<std::size_t>(2 * i + 1)], 0.0, 1e-15);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Fft2d, ::testing::Values(Engine::Fftw),
                         [](const auto& info) { return std::string(engine_name(info.param)); });
INSTANTIATE_TEST_SUITE_P(Engines, Fft1d, ::testing::Values(Engine::Fftw),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

// The plans of each routine and direction: made once per shape, replaced only for the direction of
// a call with other sizes, each step printed with the FFTW debug flag.
TEST(FftPlans, DebugLinesPerShapeAndDirection) {
    EngineScope scope(Engine::Fftw);
    std::int64_t ierr = 0;
    auto fwd2 = [&](std::int64_t sx, std::int64_t sy, bool forward) {
        Vec d = random_values(static_cast<std::size_t>(2 * sx * sy), 1);
        std::int64_t nx = sx, ny = sy;
        inc2d_fft2d(d, nx, ny, forward, false, false, ierr);
    };
    // Plans of some earlier shape in both directions, whatever ran before.
    fwd2(3, 3, true);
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
    EXPECT_EQ(printed([&] { fwd2(12, 20, true); fwd2(12, 20, false); }), "");
    // Same element count, other shape: a new plan.
    EXPECT_EQ(printed([&] { fwd2(20, 12, true); }), replace_f);
    fftw_module.dbg_fftw = false;
    EXPECT_EQ(printed([&] { fwd2(3, 3, true); }), "");

    Vec line(2 * 9, 1.0);
    fftw_module.dbg_fftw = true;
    std::string text = printed([&] { inc2d_fft1d(line, 1, 9, true, false, ierr); inc2d_fft1d(line, 1, 9, true, false, ierr); });
    EXPECT_NE(text.find(" INCFFT1D::TMP_F allocated\n INCFFT1D::PLAN_F initialized\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("INCFFT1D::PLAN_F initialized"), text.rfind("INCFFT1D::PLAN_F initialized"));
    text = printed([&] { fft1d(line, 9, false, true); fft1d(line, 9, false, true); });
    EXPECT_NE(text.find(" FFT1D::TMP_B allocated\n FFT1D::PLAN_B initialized\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FFT1D::PLAN_B initialized"), text.rfind("FFT1D::PLAN_B initialized"));
    EXPECT_EQ(text.find("INCFFT1D"), std::string::npos);
}

}  // namespace
}  // namespace kx
