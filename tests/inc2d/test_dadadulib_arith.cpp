// Element-wise arithmetic on images and volumes: every option and keyword against a direct
// computation, divisions by zero, values without a real result, and the refused inputs.
#include "inc2d/dadadulib_arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;
using Cx = std::complex<double>;

using kx::testing_common::printed;

// Checks the size first, since ASSERT leaves this helper before an index could run past the
// shorter array; the calling test still carries on. The tolerance is absolute near 0 and relative
// for large values: an expected 729 allows about 7.3e-10.
void expect_near(const Vec& got, const Vec& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(std::isfinite(got[i])) << what << " element " << i;
        EXPECT_NEAR(got[i], want[i], 1e-12 * (1.0 + std::fabs(want[i]))) << what << " element " << i;
    }
}

// A 2 x 3 image, real, with a zero in b.
const Vec kA = {1.5, -2.0, 0.0, 4.0, -0.5, 3.0};
// Paired with kA by index: element 1 divides -2 by zero, element 2 has its zero in a instead,
// element 3 ties at 4, and element 5 cancels to 0 in a sum.
const Vec kB = {2.0, 0.0, -1.0, 4.0, 0.25, -3.0};

// The expected values come from plain lambdas, so a new option needs one row here and is then
// checked in both the 2D and the 3D routine.
TEST(TwoBuffers, RealOptionsMatchDirectComputation) {
    struct Case {
        const char* option;
        std::function<double(double, double)> f;
    };
    // Options appear both as two letters and as longer words, and both forms must work. On real
    // data CO equals MU. EX takes b except where b is 0, so element 1 keeps -2, and ME compares
    // signed values, not magnitudes.
    const std::vector<Case> cases = {
        {"AD", [](double a, double b) { return a + b; }},
        {"SUBTRACT", [](double a, double b) { return a - b; }},
        {"MU", [](double a, double b) { return a * b; }},
        {"DIVIDE", [](double a, double b) { return b != 0 ? a / b : 0.0; }},
        {"CO", [](double a, double b) { return a * b; }},
        {"EX", [](double a, double b) { return b != 0 ? b : a; }},
        {"ME", [](double a, double b) { return std::max(a, b); }},
    };
    for (const auto& c : cases) {
        Vec want(kA.size());
        for (std::size_t i = 0; i < kA.size(); ++i) want[i] = c.f(kA[i], kB[i]);
        // The fill of 99 exposes any element the routine leaves unwritten, and the 7 in ierr shows
        // that success really stores 0.
        Vec out(kA.size(), 99.0);
        std::int64_t ierr = 7;
        inc2d_two_images(kA, kB, out, 2, 3, false, c.option, ierr);
        EXPECT_EQ(ierr, 0) << c.option;
        expect_near(out, want, std::string("2D ") + c.option);
        // The 3D routine on a 1 x 3 x 2 volume, written over its first input.
        Vec a = kA;
        // Passing a as both input and output demands that each element be read before it is
        // overwritten. The sizes 1 x 3 x 2 cover the same six values, so the 2D expectation serves
        // again.
        inc3d_two3dim(a, kB, a, false, 1, 3, 2, c.option, ierr);
        EXPECT_EQ(ierr, 0) << c.option;
        expect_near(a, want, std::string("3D ") + c.option);
    }
}

TEST(TwoBuffers, ComplexOptionsMatchDirectComputation) {
    // Pairs: a = (1+2i, -3+0.5i, 0, 2-i), b = (3+4i, 0, 1+i, -2+i).
    const Vec a = {1, 2, -3, 0.5, 0, 0, 2, -1};
    // The second pair gives a zero divisor, and the last pair has squared amplitude 5 on both
    // sides, which makes it a tie for ME.
    const Vec b = {3, 4, 0, 0, 1, 1, -2, 1};
    const std::int64_t nx = 2, ny = 2;
    struct Case {
        const char* option;
        std::function<Cx(Cx, Cx)> f;
        // Marks the option whose 2D result is divided by the number of complex elements while the
        // 3D result is not.
        bool scaled_in_2d;
    };
    const std::vector<Case> cases = {
        {"AD", [](Cx p, Cx q) { return p + q; }, false},
        {"SU", [](Cx p, Cx q) { return p - q; }, false},
        {"MU", [](Cx p, Cx q) { return p * q; }, false},
        {"DI", [](Cx p, Cx q) { return q != Cx(0, 0) ? p / q : Cx(0, 0); }, false},
        {"CO", [](Cx p, Cx q) { return p * std::conj(q); }, true},
        {"EX", [](Cx p, Cx q) { return std::abs(q) != 0 ? q : p; }, false},
        {"ME", [](Cx p, Cx q) { return std::norm(p) > std::norm(q) ? p : q; }, false},
    };
    for (const auto& c : cases) {
        Vec want2(8), want3(8);
        for (std::size_t k = 0; k < 4; ++k) {
            const Cx r = c.f({a[2 * k], a[2 * k + 1]}, {b[2 * k], b[2 * k + 1]});
            // 0.25 is 1 / (2 * 2). For the first pair, (1+2i) times the conjugate of (3+4i) is
            // 11+2i, so 2D must give 2.75+0.5i and 3D 11+2i.
            const double s = c.scaled_in_2d ? 0.25 : 1.0;
            want2[2 * k] = r.real() * s;
            want2[2 * k + 1] = r.imag() * s;
            want3[2 * k] = r.real();
            want3[2 * k + 1] = r.imag();
        }
        Vec out(8, 99.0);
        std::int64_t ierr = 7;
        // With the complex flag set, nx and ny count complex elements: 2 x 2 here stands for 8
        // doubles, stored as real and imaginary parts side by side.
        inc2d_two_images(a, b, out, nx, ny, true, c.option, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(out, want2, std::string("2D complex ") + c.option);
        inc3d_two3dim(a, b, out, true, nx, ny, 1, c.option, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(out, want3, std::string("3D complex ") + c.option);
    }
}

TEST(TwoBuffers, DocumentedValues) {
    std::int64_t ierr = 0;
    Vec out(2);
    inc2d_two_images(Vec{1, 2}, Vec{3, 4}, out, 1, 1, true, "DI", ierr);
    // (1+2i)/(3+4i) = (1+2i)(3-4i)/25 = (11+2i)/25.
    expect_near(out, {0.44, 0.08}, "complex quotient");
    // The conjugate product of (1, 1) with itself over a 2 x 2 image: scaled in 2D, not in 3D.
    const Vec ones(8, 1.0);
    Vec o2(8), o3(8);
    inc2d_two_images(ones, ones, o2, 2, 2, true, "CO", ierr);
    inc3d_two3dim(ones, ones, o3, true, 2, 2, 1, "CO", ierr);
    // (1+i)(1-i) is 2 with no imaginary part; divided by the 4 elements it gives 0.5.
    EXPECT_DOUBLE_EQ(o2[0], 0.5);
    EXPECT_DOUBLE_EQ(o2[1], 0.0);
    EXPECT_DOUBLE_EQ(o3[0], 2.0);
    // Equal amplitudes merge to b.
    inc2d_two_images(Vec{3, 4}, Vec{0, -5}, out, 1, 1, true, "ME", ierr);
    // Both amplitudes are 5, so a strict comparison is needed for b to win the tie.
    expect_near(out, {0, -5}, "merge of equal amplitudes");
    Vec r(2);
    inc2d_two_images(Vec{7, 7}, Vec{0, -1}, r, 1, 2, false, "EX", ierr);
    // The first element keeps 7 because b is 0 there; the second takes -1 from b.
    expect_near(r, {7, -1}, "exchange");
}

TEST(TwoBuffers, UnknownOptionIsRefusedAndLeavesOutput) {
    Vec out(kA.size(), 5.0);
    std::int64_t ierr = 0;
    const std::string text = printed([&] { inc2d_two_images(kA, kB, out, 2, 3, false, "XY", ierr); });
    EXPECT_EQ(ierr, 1);
    // The 2D routine reports the option on a second line, whereas the 3D routine puts it inside
    // the first line with its trailing blanks cut.
    EXPECT_EQ(text, "\n **ERROR: Incorrect option specified (INC2D_TWO_IMAGES)\n         Option = XY\n");
    EXPECT_EQ(out, Vec(kA.size(), 5.0));
    ierr = 0;
    // A single letter padded with blanks does not count as a short form of AD.
    const std::string text3 = printed([&] { inc3d_two3dim(kA, kB, out, false, 2, 3, 1, "A       ", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(text3, "\n **ERROR: Incorrect option specified: A (INC3D_TWO3DIM)\n");
    EXPECT_EQ(out, Vec(kA.size(), 5.0));
    // A buffer too short for the sizes is refused before anything is touched.
    ierr = 0;
    // 3 x 3 needs 9 values and the buffers hold 6. The option is a valid one, so only the size
    // check can cause this refusal.
    const std::string guard = printed([&] { inc2d_two_images(kA, kB, out, 3, 3, false, "AD", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(guard.find("INC2D_TWO_IMAGES"), std::string::npos);
    EXPECT_EQ(out, Vec(kA.size(), 5.0));
}

TEST(TwoBuffers, PlainRoutines) {
    Vec out(6);
    inc2d_addimg(kA, kB, out, 2, 3);
    expect_near(out, {3.5, -2, -1, 8, -0.25, 0}, "addimg");
    // The size triples change from call to call but multiply to 6 each time, because these
    // routines work element by element and the shape must not alter the result.
    inc3d_add_dens(kA, kB, out, 1, 2, 3);
    expect_near(out, {3.5, -2, -1, 8, -0.25, 0}, "add_dens");
    inc3d_mult_dens(kA, kB, out, 3, 2, 1);
    expect_near(out, {3, 0, 0, 16, -0.125, -9}, "mult_dens");
    inc2d_divimg(kA, kB, out, 2, 3);
    expect_near(out, {0.75, 0, 0, 1, -2, -1}, "divimg, 0 for a zero divisor");
    // Factors outside 0 to 1 are clamped: -1 returns a and 3 returns b. At 0.25 the first element
    // is 0.75 * 1.5 + 0.25 * 2 = 1.625.
    for (const double f : {-1.0, 0.0, 0.25, 1.0, 3.0}) {
        Vec want(6);
        const double g = std::clamp(f, 0.0, 1.0);
        for (std::size_t i = 0; i < 6; ++i) want[i] = (1 - g) * kA[i] + g * kB[i];
        inc2d_between(kA, kB, 2, 3, out, f);
        expect_near(out, want, "between " + std::to_string(f));
    }
    Vec c(12);
    lincimg(Vec{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}, Vec(12, 1.0), c, 2, 3, true, 2.0, -1.0);
    // Computes 2 * a - 1 * b on each double, so real and imaginary parts get the same weights: 2 *
    // 6 - 1 = 11.
    expect_near(c, {1, 3, 5, 7, 9, 11, 1, 3, 5, 7, 9, 11}, "lincimg complex");
}

TEST(Arithm, ConstantOptionsAndRefusals) {
    struct Case {
        const char* option;
        double c;
        bool is_complex;
        Vec want;
    };
    const Vec in = {1, -2, 4, 0.5};
    const std::vector<Case> cases = {
        {"ADD", 1.5, false, {2.5, -0.5, 5.5, 2}},
        {"SU", 1, false, {0, -3, 3, -0.5}},
        {"MULT", -2, false, {-2, 4, -8, -1}},
        {"DI", 4, false, {0.25, -0.5, 1, 0.125}},
        // A complex element (1, -2) gets the constant added to both parts.
        {"AD", 1, true, {2, -1, 5, 1.5}},
    };
    for (const auto& c : cases) {
        Vec out(4, 9.0);
        std::int64_t ierr = 7;
        // A complex case halves nx, so that 1 x 2 complex elements cover the same four doubles as
        // 2 x 2 real ones.
        inc2d_arithm(in, out, c.is_complex ? 1 : 2, 2, c.is_complex, c.option, c.c, ierr);
        EXPECT_EQ(ierr, 0) << c.option;
        expect_near(out, c.want, c.option);
    }
    Vec out(4, 9.0);
    std::int64_t ierr = 0;
    // A zero constant refuses the whole call, unlike a zero element in a divisor image, which only
    // sets that one result to 0.
    EXPECT_EQ(printed([&] { inc2d_arithm(in, out, 2, 2, false, "DI", 0.0, ierr); }),
              "\n **ERROR: Division by zero wanted (ARITHM)\n");
    EXPECT_EQ(ierr, 1);
    ierr = 0;
    EXPECT_EQ(printed([&] { inc2d_arithm(in, out, 2, 2, false, "CO", 2.0, ierr); }),
              "\n **ERROR: Incorrect arithm option (ARITHM)\n");
    EXPECT_EQ(ierr, 1);
    // Checked once after both refusals, so neither of them may have written to the output.
    EXPECT_EQ(out, Vec(4, 9.0));
}

TEST(SingleBuffer, FunctionsGiveRealResultsOnly) {
    // Chosen to hold exact squares (4, 2.25), exact cubes (-8, 27), a zero and negatives, which
    // between them reach the branches for values without a real result.
    const Vec in = {4, -8, 0, 2.25, -1, 27};
    Vec out(6);
    inc2d_square(in, out, 2, 3, false);
    expect_near(out, {16, 64, 0, 5.0625, 1, 729}, "square");
    inc3d_square(in, out, 1, 3, 1, true);
    // Each complex element becomes its squared amplitude with imaginary part 0: (4, -8) gives 16 +
    // 64 = 80.
    expect_near(out, {80, 0, 5.0625, 0, 730, 0}, "complex square");
    inc2d_square_root(in, out, 3, 2);
    expect_near(out, {2, 0, 0, 1.5, 0, std::sqrt(27.0)}, "square root, 0 below 0");
    // The root is a variable because the routine may write it back, as the call with 0 shows.
    std::int64_t n = 3;
    inc2d_nth_root(in, out, 2, 3, n);
    // std::pow gives NaN for a negative base with a fractional exponent, so an odd root has to
    // treat the sign apart: -8 must give -2.
    expect_near(out, {std::cbrt(4.0), -2, 0, std::cbrt(2.25), -1, 3}, "odd root of negatives is real");
    n = 2;
    inc2d_nth_root(in, out, 2, 3, n);
    expect_near(out, {2, 0, 0, 1.5, 0, std::sqrt(27.0)}, "even root of negatives is 0");
    n = 0;
    inc2d_nth_root(in, out, 2, 3, n);
    EXPECT_EQ(n, 1);
    expect_near(out, in, "root 0 becomes 1 and copies");
    inc2d_expo(in, out, 2, 3, 2.0);
    expect_near(out, {16, 64, 0, 5.0625, 1, 729}, "whole power of negatives");
    inc2d_expo(in, out, 2, 3, 1.5);
    expect_near(out, {8, 0, 0, 3.375, 0, std::pow(27.0, 1.5)}, "non-integral power of negatives is 0");
    inc2d_expo(in, out, 2, 3, 0.5);
    expect_near(out, {2, 0, 0, 1.5, 0, std::sqrt(27.0)}, "root-like power");
    inc2d_expo(in, out, 2, 3, -1.0);
    // Zero to a negative power would be infinite; the expected result is 0.
    expect_near(out, {0.25, -0.125, 0, 1 / 2.25, -1, 1 / 27.0}, "negative power, 0 for 0");
    inc3d_absolute(in, out, 1, 2, 3);
    expect_near(out, {4, 8, 0, 2.25, 1, 27}, "absolute");
    inc2d_tricky_log(in, out, 2, 3);
    // Positive values give log10(1 + v), so 4 gives log10(5); values at or below 0 give 0.
    expect_near(out, {std::log10(5.0), 0, 0, std::log10(3.25), 0, std::log10(28.0)}, "tricky log");
}

TEST(SingleBuffer, FillsThresholdsBinarize) {
    Vec d = {0, 1, 0, -2};
    fill_blanks(d, 2, 2, 7.0);
    EXPECT_EQ(d, (Vec{7, 1, 7, -2}));
    Vec out(4, 5.0);
    // Only the blanks are written to the separate output: the 5s survive at the places where the
    // input was not 0.
    inc3d_fill_blanks(Vec{0, 1, 0, -2}, out, 1, 2, 2, 7.0);
    EXPECT_EQ(out, (Vec{7, 5, 7, 5}));

    d = {-3, 0, 2, 5};
    // Mode -1 raises values below the threshold to it, and mode 0 lowers those above it.
    inc2d_threshim(d, 2, 2, 1.0, -1);
    EXPECT_EQ(d, (Vec{1, 1, 2, 5}));
    d = {-3, 0, 2, 5};
    inc2d_threshim(d, 2, 2, 1.0, 0);
    EXPECT_EQ(d, (Vec{-3, 0, 1, 1}));
    out.assign(4, 9.0);
    // The mode numbers differ from inc2d_threshim: here 1 lowers the high values, -1 raises the
    // low ones, and 0 writes nothing at all.
    inc3d_threshold(Vec{-3, 0, 2, 5}, out, 2, 2, 1, 1.0, 1);
    EXPECT_EQ(out, (Vec{-3, 0, 1, 1}));
    inc3d_threshold(Vec{-3, 0, 2, 5}, out, 2, 2, 1, 1.0, -1);
    EXPECT_EQ(out, (Vec{1, 1, 2, 5}));
    out.assign(4, 9.0);
    inc3d_threshold(Vec{-3, 0, 2, 5}, out, 2, 2, 1, 1.0, 0);
    EXPECT_EQ(out, Vec(4, 9.0));
    double fraction = -1;
    inc3d_binarize(Vec{-3, 1, 2, 0.5}, out, 1, 1, 4, 1.0, fraction);
    // A value equal to the threshold counts as 1, so two of the four elements are set and the
    // fraction is 0.5.
    EXPECT_EQ(out, (Vec{0, 1, 1, 0}));
    EXPECT_DOUBLE_EQ(fraction, 0.5);

    // Real thresholds.
    struct Case {
        const char* mode;
        Vec want;
    };
    // Limits are inclusive: 0 and 10 are themselves replaced, by -1 and 99. LOWER acts on the low
    // side, but LO changes nothing, so this mode cannot be shortened the way the arithmetic
    // options can.
    for (const Case& c : {Case{"BOTH", {-1, -1, 99, 5}}, Case{"LOWER", {-1, -1, 10, 5}},
                          Case{"HIGH", {-5, 0, 99, 5}}, Case{"LO", {-5, 0, 10, 5}}}) {
        d = {-5, 0, 10, 5};
        inc2d_threshold(d, false, 2, 2, c.mode, 0.0, 10.0, -1.0, 99.0);
        EXPECT_EQ(d, c.want) << c.mode;
    }
    // Complex: squared amplitudes 25, 1, 100.
    d = {3, 4, 1, 0, 6, 8};
    inc2d_threshold(d, true, 1, 3, "BOTH", 2.0, 50.0, -1.0, 99.0);
    // The limits 2 and 50 apply to the squared amplitude, so 25 stays while 1 and 100 are cleared.
    // Rejected elements become 0 in both parts; the replacement values -1 and 99 are not used.
    EXPECT_EQ(d, (Vec{3, 4, 0, 0, 0, 0}));
}

TEST(ZeroFloat, MeanRemovalUnderMask) {
    const Vec in = {1, 2, 3, 4, 5, 6};
    const Vec mask = {1, 0.5, 0, 1, 0, 0.5};
    // The mean is weighted by the mask: 1*1 + 2*0.5 + 4*1 + 6*0.5 = 9 over a mask sum of 3 gives
    // 3.
    const double mean = (1 + 1 + 4 + 3) / 3.0;
    Vec out(6);
    std::int64_t ierr = 7;
    inc2d_zero_float("MASK", in, out, mask, 2, 3, ierr);
    EXPECT_EQ(ierr, 0);
    Vec want(6);
    // Mode M also multiplies by the mask, so the second element becomes (2 - 3) * 0.5 = -0.5.
    for (std::size_t i = 0; i < 6; ++i) want[i] = (in[i] - mean) * mask[i];
    expect_near(out, want, "M");
    for (const char* mode : {"S", "W"}) {
        inc2d_zero_float(mode, in, out, mask, 3, 2, ierr);
        EXPECT_EQ(ierr, 0);
        // S and W use the mask for the mean only and subtract it everywhere, even where the mask
        // is 0: the fifth element becomes 2.
        for (std::size_t i = 0; i < 6; ++i) want[i] = in[i] - mean;
        expect_near(out, want, mode);
    }
}

TEST(ZeroFloat, Refusals) {
    const Vec in = {1, 2, 3, 4};
    struct Case {
        const char* mode;
        Vec mask;
        const char* text;
    };
    // The first offending pixel is the one reported, 1.5 and not the later 2. An all-zero mask has
    // values in range but no weight to divide the mean by.
    const std::vector<Case> cases = {
        {"X", {1, 1, 1, 1}, "\n **ERROR: Wrong norm variance mode specified (INC2D_ZERO_FLOAT)\n"},
        {"M", {1, 1.5, 2, 1},
         "\n **ERROR: Incorrect mask given (INC2D_ZERO_FLOAT)\n         Pixel density > 1 found = 1.5\n"},
        {"S", {1, 0, -0.25, 1},
         "\n **ERROR: Incorrect mask given (INC2D_ZERO_FLOAT)\n         Pixel density < 0 found = -0.25\n"},
        {"S", {0, 0, 0, 0}, "\n **ERROR: Mask holds no pixel above 0 (INC2D_ZERO_FLOAT)\n"},
    };
    for (const auto& c : cases) {
        Vec out(4, 9.0);
        std::int64_t ierr = 0;
        EXPECT_EQ(printed([&] { inc2d_zero_float(c.mode, in, out, c.mask, 2, 2, ierr); }), c.text);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, Vec(4, 9.0));
    }
}

}  // namespace
}  // namespace kx
