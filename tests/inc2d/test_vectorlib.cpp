// Element-wise vector primitives: complex and real families, exchanges and cyclic shifts,
// reductions, and the count guard. Expected values were computed with numpy.
#include "inc2d/vectorlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;

using kx::testing_common::printed;

// Compares element by element with a tolerance that is absolute near zero and relative for large
// values: a wanted 0 allows 1e-13, a wanted 275 allows about 2.8e-11. The size check has to be an
// ASSERT, because it leaves this helper before the loop could index past a shorter result; the
// calling test itself carries on.
void expect_close(const Vec& got, const Vec& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // An infinity needs an exact comparison: inf minus inf is NaN, which no tolerance accepts.
        // The logarithm of 0 in the vr_logmod case takes this branch.
        if (std::isinf(want[i])) {
            EXPECT_EQ(got[i], want[i]) << what << " element " << i;
        } else {
            EXPECT_NEAR(got[i], want[i], 1e-13 * (1.0 + std::fabs(want[i]))) << what << " element " << i;
        }
    }
}

// Complex vectors of five elements: a = (1+2i, -3+0.5i, 0, -1-i, 2.5-4i),
// b = (3+4i, 2-i, 1+i, -2i, -0.5+0.25i).
const Vec kA = {1.0, 2.0, -3.0, 0.5, 0.0, 0.0, -1.0, -1.0, 2.5, -4.0};
const Vec kB = {3.0, 4.0, 2.0, -1.0, 1.0, 1.0, 0.0, -2.0, -0.5, 0.25};
// Counts complex elements, not doubles: 5 here stands for the 10 doubles of kA and kB.
constexpr std::int64_t kNc = 5;

TEST(VectorComplex, BinaryRoutines) {
    using Fn = std::function<void(std::span<const double>, std::span<const double>, std::span<double>,
                                  const std::int64_t&)>;
    struct Case {
        const char* name;
        Fn fn;
        Vec want;
    };
    // The second operand is the conjugated one: (1+2i) * conj(3+4i) = (3+8) + (6-4)i = 11+2i. The
    // triple product multiplies this by |b|^2 as well, here 25, which gives 275+50i.
    const std::vector<Case> cases = {
        {"vc_add", vc_add, {4.0, 6.0, -1.0, -0.5, 1.0, 1.0, -1.0, -3.0, 2.0, -3.75}},
        {"vc_conjmult", vc_conjmult, {11.0, 2.0, -6.5, -2.0, 0.0, 0.0, 2.0, -2.0, -2.25, 1.375}},
        {"vc_triple_conjmult", vc_triple_conjmult,
         {275.0, 50.0, -32.5, -10.0, 0.0, 0.0, 8.0, -8.0, -0.703125, 0.4296875}},
    };
    for (const auto& c : cases) {
        // The filler 99 occurs in no wanted result, so an element the routine leaves unwritten
        // fails the comparison, including those that should be 0.
        Vec out(kA.size(), 99.0);
        c.fn(kA, kB, out, kNc);
        expect_close(out, c.want, c.name);
        // The output may be either input.
        Vec a = kA;
        // In place, both parts of an element must be read before either is stored. If vc_conjmult
        // stored the real part 11 first, the imaginary part would become 2*3 - 11*4 = -38 instead
        // of 2.
        c.fn(a, kB, a, kNc);
        expect_close(a, c.want, std::string(c.name) + " into a");
        Vec b = kB;
        c.fn(kA, b, b, kNc);
        expect_close(b, c.want, std::string(c.name) + " into b");
    }
}

TEST(VectorComplex, UnaryRoutines) {
    using Fn = std::function<void(std::span<const double>, std::span<double>, const std::int64_t&)>;
    struct Case {
        const char* name;
        Fn fn;
        Vec want;
    };
    // Amplitude and square go into the real part, and the imaginary part is set to 0. The two
    // phase routines keep the amplitude: -1-i has amplitude 1.414 and phase -135, so doubling
    // gives -270, which is 90 degrees or 0+1.414i, and halving gives -67.5 degrees or
    // 0.541-1.307i. vc_amp_sqrt does the reverse, keeping the phase and taking the root of the
    // amplitude.
    const std::vector<Case> cases = {
        {"vc_amplitude", vc_amplitude,
         {2.23606797749979, 0.0, 3.0413812651491092, 0.0, 0.0, 0.0, 1.4142135623730951, 0.0,
          4.716990566028302, 0.0}},
        {"vc_square", vc_square, {5.0, 0.0, 9.25, 0.0, 0.0, 0.0, 2.0, 0.0, 22.25, 0.0}},
        {"vc_cconj", vc_cconj, {1.0, -2.0, -3.0, -0.5, 0.0, 0.0, -1.0, 1.0, 2.5, 4.0}},
        {"vc_amp_sqrt", vc_amp_sqrt,
         {0.668740304976422, 1.337480609952844, -1.7202272441443403, 0.2867045406907234, 0.0, 0.0,
          -0.8408964152537146, -0.8408964152537146, 1.1510852922385681, -1.8417364675817092}},
        {"vc_phase_doubling", vc_phase_doubling,
         {-1.3416407864998736, 1.7888543819998322, 2.8769822778437515, -0.9863939238321443, 0.0, 0.0,
          0.0, 1.4142135623730951, -2.0669958660124013, -4.23999152002544}},
        {"vc_phase_halving", vc_phase_halving,
         {1.9021130325903073, 1.1755705045849463, 0.25085474338017877, 3.031018293861596, 0.0, 0.0,
          0.5411961001461971, -1.3065629648763766, 4.125680332688825, -2.2866485940049075}},
    };
    for (const auto& c : cases) {
        Vec out(kA.size(), 99.0);
        c.fn(kA, out, kNc);
        expect_close(out, c.want, c.name);
        Vec a = kA;
        c.fn(a, a, kNc);
        expect_close(a, c.want, std::string(c.name) + " in place");
    }
}

// Checks the ends of the phase range, where a sign decides the result: halving 180 and halving
// -180 give opposite vectors, although both phases describe the same number.
TEST(VectorComplex, PhaseEdgeCases) {
    // 0 + 1i has phase 90; doubled it stays at 180 (the window is closed), i.e. -1 + 0i.
    Vec out(2);
    vc_phase_doubling(Vec{0.0, 1.0}, out, 1);
    EXPECT_NEAR(out[0], -1.0, 1e-15);
    EXPECT_NEAR(out[1], 0.0, 1e-15);
    // -1 + 0i has phase 180 (not -180): its half is 90, i.e. 0 + 1i.
    vc_phase_halving(Vec{-1.0, 0.0}, out, 1);
    EXPECT_NEAR(out[0], 0.0, 1e-15);
    EXPECT_NEAR(out[1], 1.0, 1e-15);
    // Just below the negative real axis the phase is near -180 and its half near -90.
    vc_phase_halving(Vec{-1.0, -1e-9}, out, 1);
    // The real part is not exactly 0 here: the phase lies 1e-9 rad from -180 degrees, so its half
    // lies 5e-10 rad from -90 and the cosine is about 5e-10. Hence the wider tolerance.
    EXPECT_NEAR(out[0], 0.0, 1e-8);
    EXPECT_NEAR(out[1], -1.0, 1e-15);
    // amp_sqrt: 4 gives 2, 0 gives 0 (not NaN).
    Vec roots(4, 9.0);
    vc_amp_sqrt(Vec{4.0, 0.0, 0.0, 0.0}, roots, 2);
    EXPECT_EQ(roots, (Vec{2.0, 0.0, 0.0, 0.0}));
}

TEST(VectorReal, BinaryRoutines) {
    using Fn = std::function<void(std::span<const double>, std::span<const double>, std::span<double>,
                                  const std::int64_t&)>;
    const Vec a = {1.5, -2.0, 0.0, 4.0, -0.25, 3.0};
    const Vec b = {2.0, 0.0, -1.0, 0.5, -0.25, 3.0};
    struct Case {
        const char* name;
        Fn fn;
        Vec want;
    };
    // The operands put a 0 on either side: -2/0 must give 0 rather than an infinity, and 0/-1 is
    // an ordinary quotient. vr_merge takes the larger value of each pair, so -2 and 0 give 0.
    const std::vector<Case> cases = {
        {"vr_add", vr_add, {3.5, -2.0, -1.0, 4.5, -0.5, 6.0}},
        {"vr_subtract", vr_subtract, {-0.5, -2.0, 1.0, 3.5, 0.0, 0.0}},
        {"vr_multiply", vr_multiply, {3.0, 0.0, 0.0, 2.0, 0.0625, 9.0}},
        {"vr_divide", vr_divide, {0.75, 0.0, 0.0, 8.0, 1.0, 1.0}},  // 0 where b = 0
        {"vr_merge", vr_merge, {2.0, 0.0, 0.0, 4.0, -0.25, 3.0}},
    };
    for (const auto& c : cases) {
        Vec out(a.size(), 99.0);
        c.fn(a, b, out, 6);
        expect_close(out, c.want, c.name);
        Vec x = a;
        c.fn(x, b, x, 6);
        expect_close(x, c.want, std::string(c.name) + " into a");
    }
}

TEST(VectorReal, UnaryAndScalarRoutines) {
    using Fn = std::function<void(std::span<const double>, std::span<double>, const std::int64_t&)>;
    const Vec a = {1.5, -2.0, 0.0, 4.0, -0.25, 3.0};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Fn fn;
        Vec want;
    };
    // Binds the trailing scalar argument, so that routines with one parameter fit the
    // three-argument Fn of the table. It is captured by value because the callable outlives this
    // call.
    auto with = [](auto f, double x) {
        return [f, x](std::span<const double> p, std::span<double> q, const std::int64_t& n) { f(p, q, n, x); };
    };
    // The inputs hold negative values and a 0 to separate the special rules. vr_invert maps 0 to
    // 0, while vr_invert2_pos gives 1 for anything not above 0. vr_sqrt and vr_logmod work on the
    // magnitude, so -0.25 gives 0.5 and -1.386. vr_signed_threshold raises small magnitudes to the
    // limit and keeps the sign, with 0 counted as positive.
    const std::vector<Case> cases = {
        {"vr_invert", vr_invert, {0.6666666666666666, -0.5, 0.0, 0.25, -4.0, 0.3333333333333333}},
        {"vr_invert2_pos", vr_invert2_pos, {0.6666666666666666, 1.0, 1.0, 0.25, 1.0, 0.3333333333333333}},
        {"vr_sqrt", vr_sqrt, {1.224744871391589, 1.4142135623730951, 0.0, 2.0, 0.5, 1.7320508075688772}},
        {"vr_square", vr_square, {2.25, 4.0, 0.0, 16.0, 0.0625, 9.0}},
        {"vr_logmod", vr_logmod,
         {0.4054651081081644, 0.6931471805599453, -inf, 1.3862943611198906, -1.3862943611198906,
          1.0986122886681096}},
        {"vr_move", vr_move, a},
        {"vr_cadd 0.75", with(vr_cadd, 0.75), {2.25, -1.25, 0.75, 4.75, 0.5, 3.75}},
        {"vr_csubtract 0.75", with(vr_csubtract, 0.75), {0.75, -2.75, -0.75, 3.25, -1.0, 2.25}},
        {"vr_cmultiply -1.5", with(vr_cmultiply, -1.5), {-2.25, 3.0, 0.0, -6.0, 0.375, -4.5}},
        {"vr_threshold 0.5", with(vr_threshold, 0.5), {1.5, 0.5, 0.5, 4.0, 0.5, 3.0}},
        {"vr_signed_threshold -1", with(vr_signed_threshold, -1.0), {1.5, -2.0, 1.0, 4.0, -1.0, 3.0}},
        {"vr_threshold_low_high -1 2",
         [](std::span<const double> p, std::span<double> q, const std::int64_t& n) {
             // Two limits do not fit the one-scalar adapter above, so this case has its own
             // lambda. It clamps to the range -1 to 2: -2 becomes -1 and 4 becomes 2.
             vr_threshold_low_high(p, q, n, -1.0, 2.0);
         },
         {1.5, -1.0, 0.0, 2.0, -0.25, 2.0}},
    };
    for (const auto& c : cases) {
        Vec out(a.size(), 99.0);
        c.fn(a, out, 6);
        expect_close(out, c.want, c.name);
        Vec x = a;
        c.fn(x, x, 6);
        expect_close(x, c.want, std::string(c.name) + " in place");
    }
}

TEST(VectorReal, EdgeCasesOfThresholdsAndInverse) {
    Vec out(4);
    // The threshold is given as -1 but acts through its magnitude: 0.5 goes up to 1, -0.5 goes
    // down to -1, and values already beyond 1 in magnitude stay.
    vr_signed_threshold(Vec{0.5, -0.5, 2.0, -2.0}, out, 4, -1.0);
    EXPECT_EQ(out, (Vec{1.0, -1.0, 2.0, -2.0}));
    // Shrinks the vector to the count used next, since the comparison below covers the whole
    // vector.
    out.assign(3, 0.0);
    vr_invert2_pos(Vec{2.0, 0.0, -1.0}, out, 3);
    EXPECT_EQ(out, (Vec{0.5, 1.0, 1.0}));
}

TEST(VectorReal, ComplexByRealRoutines) {
    // One real value per complex element, so 5 values serve the 10 doubles of kA. Both parts of an
    // element use the same one: (-3+0.5i) / 4 = -0.75+0.125i.
    const Vec r = {2.0, 4.0, -0.5, 1.0, 8.0};
    Vec out(kA.size(), 99.0);
    vr_c2r_divide(kA, r, out, kNc);
    expect_close(out, {0.5, 1.0, -0.75, 0.125, 0.0, 0.0, -1.0, -1.0, 0.3125, -0.5}, "vr_c2r_divide");
    vr_c2r_multiply(kA, r, out, kNc);
    expect_close(out, {2.0, 4.0, -12.0, 2.0, 0.0, 0.0, -1.0, -1.0, 20.0, -32.0}, "vr_c2r_multiply");
    // Division by 0 follows floating-point rules.
    Vec z(2);
    // Unlike vr_divide, which gives 0 for a zero divisor, this routine lets the infinities
    // through, each with the sign of its part.
    vr_c2r_divide(Vec{1.0, -1.0}, Vec{0.0}, z, 1);
    EXPECT_EQ(z[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(z[1], -std::numeric_limits<double>::infinity());
}

TEST(VectorShift, CyclicalShiftsMatchRoll) {
    // Expected: numpy.roll(a, -s) for a = 1 ... n; s negative and beyond n included, and both
    // coprime and common-divisor pairs (n = 6 with s = 2, 3, 4).
    struct Case {
        std::int64_t n, s;
        Vec want;
    };
    // A positive s moves elements towards the front, and only s modulo n matters: 13 acts as 1,
    // and -14 as 4. Common divisors deserve their own rows because an in-place shift that follows
    // chains of positions needs several of them: for n = 6, s = 4 the chain from element 1 visits
    // only 1, 5 and 3.
    const std::vector<Case> cases = {
        {6, 2, {3, 4, 5, 6, 1, 2}},
        {6, 3, {4, 5, 6, 1, 2, 3}},
        {6, 4, {5, 6, 1, 2, 3, 4}},
        {6, 0, {1, 2, 3, 4, 5, 6}},
        {6, 6, {1, 2, 3, 4, 5, 6}},
        {6, -1, {6, 1, 2, 3, 4, 5}},
        {6, 13, {2, 3, 4, 5, 6, 1}},
        {6, -14, {5, 6, 1, 2, 3, 4}},
        {7, 3, {4, 5, 6, 7, 1, 2, 3}},
        {7, -3, {5, 6, 7, 1, 2, 3, 4}},
        {1, 5, {1}},
    };
    for (const auto& c : cases) {
        Vec a(static_cast<std::size_t>(c.n));
        std::iota(a.begin(), a.end(), 1.0);
        a.push_back(-7.0);  // beyond the count: must stay
        vr_cyclical_shift(a, c.n, c.s);
        Vec want = c.want;
        want.push_back(-7.0);
        EXPECT_EQ(a, want) << "real n=" << c.n << " s=" << c.s;

        // The same shift on complex elements (k + 10k i) moves whole pairs.
        Vec z, wz;
        // The imaginary part is ten times the real one, so a shift by single doubles instead of
        // pairs would be visible at once.
        for (std::int64_t k = 1; k <= c.n; ++k) z.insert(z.end(), {double(k), 10.0 * k});
        for (double k : c.want) wz.insert(wz.end(), {k, 10.0 * k});
        vc_cyclical_shift(z, c.n, c.s);
        EXPECT_EQ(z, wz) << "complex n=" << c.n << " s=" << c.s;
    }
}

TEST(VectorShift, ExchangesAndMoves) {
    Vec a = {1, 2, 3, 4, 5}, b = {6, 7, 8, 9, 10};
    vr_exchange(a, b, 5);
    EXPECT_EQ(a, (Vec{6, 7, 8, 9, 10}));
    EXPECT_EQ(b, (Vec{1, 2, 3, 4, 5}));

    // Crosswise halves; for an odd count the last element stays.
    struct Case {
        std::int64_t n;
        Vec a, b, want_a, want_b;
    };
    // The first half of each vector trades places with the second half of the other. For n = 5 a
    // half is 2 elements, so a receives 8, 9 and then 6, 7, while 5 and 10 stay where they are.
    const std::vector<Case> bi = {
        {4, {1, 2, 3, 4}, {5, 6, 7, 8}, {7, 8, 5, 6}, {3, 4, 1, 2}},
        {5, {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {8, 9, 6, 7, 5}, {3, 4, 1, 2, 10}},
    };
    for (const auto& c : bi) {
        Vec x = c.a, y = c.b;
        vr_bi_exchange(x, y, c.n);
        EXPECT_EQ(x, c.want_a) << "vr_bi_exchange n=" << c.n;
        EXPECT_EQ(y, c.want_b) << "vr_bi_exchange n=" << c.n;
    }
    // Complex: the same pattern on pairs.
    Vec za = {1, -1, 2, -2, 3, -3, 4, -4}, zb = {5, -5, 6, -6, 7, -7, 8, -8};
    vc_bi_exchange(za, zb, 4);
    EXPECT_EQ(za, (Vec{7, -7, 8, -8, 5, -5, 6, -6}));
    EXPECT_EQ(zb, (Vec{3, -3, 4, -4, 1, -1, 2, -2}));
    // Continues from the vectors left by the crosswise exchange, so the order of the two calls
    // matters. A count of 2 swaps the first four doubles only; the rest must keep their values.
    vc_exchange(za, zb, 2);
    EXPECT_EQ(za, (Vec{3, -3, 4, -4, 5, -5, 6, -6}));
    EXPECT_EQ(zb, (Vec{7, -7, 8, -8, 1, -1, 2, -2}));

    // vr_move copies from the first element forwards: a target one place behind its source
    // repeats the first value.
    Vec m = {1, 2, 3, 4, 5};
    // Source and target overlap by three elements, so each step reads the value the step before
    // has just written. A copy that protected the source would give 1, 1, 2, 3, 4 instead.
    vr_move(std::span<const double>(m).first(4), std::span<double>(m).subspan(1), 4);
    EXPECT_EQ(m, (Vec{1, 1, 1, 1, 1}));
    Vec s(4);
    // The count is one less than the size, so the last element must keep its initial 0.
    vr_set(s, 3, 2.5);
    EXPECT_EQ(s, (Vec{2.5, 2.5, 2.5, 0.0}));
}

TEST(VectorShift, PointerGather) {
    const Vec a = {10, 20, 30, 40};
    // Indices count from 1 and may repeat: element k of the result is a[index[k] - 1], so index 4
    // fetches 40 and both entries of 1 fetch 10.
    const std::vector<std::int64_t> index = {4, 1, 1, 3};
    Vec b(4);
    vr_pointer(a, b, index, 4);
    EXPECT_EQ(b, (Vec{40, 10, 10, 30}));
    // An index outside the source is refused: nothing is read or written.
    for (std::int64_t bad : {0, 5, -3}) {
        Vec out(2, 7.0);
        // The valid index comes first on purpose. The output still holding 7 in its first place
        // shows that all indices are checked before anything is written.
        const std::vector<std::int64_t> idx = {1, bad};
        const std::string text = printed([&] { vr_pointer(a, out, idx, 2); });
        EXPECT_EQ(out, (Vec{7.0, 7.0}));
        EXPECT_NE(text.find("**ERROR: Index " + std::to_string(bad)), std::string::npos) << text;
        EXPECT_NE(text.find("(VR_POINTER)"), std::string::npos);
    }
}

TEST(VectorReduce, SumsExtremesAndStatistics) {
    const Vec a = {1.5, -2.0, 0.0, 4.0, -0.25, 3.0};
    const Vec b = {2.0, 0.0, -1.0, 0.5, -0.25, 3.0};
    const Vec c = {0.5, 1.0, -2.0, 3.0, 4.0, -1.0};
    double sum = 99.0;
    // The products add up to 3 + 0 + 0 + 2 + 0.0625 + 9 = 14.0625. With the third factor below
    // they become 1.5 + 6 + 0.25 - 9 = -1.25.
    vr_inprod(a, b, 6, sum);
    EXPECT_DOUBLE_EQ(sum, 14.0625);
    vr_meinprod(a, b, c, 6, sum);
    EXPECT_DOUBLE_EQ(sum, -1.25);
    // An empty sum is a valid result, so a count of 0 stores 0 over the -1.25 from before. A
    // refused count behaves differently and leaves the variable alone.
    vr_inprod(a, b, 0, sum);
    EXPECT_EQ(sum, 0.0);

    // Positions count from 1, and equal extremes report the first one. With n below 2 the first
    // stored value is returned for both extremes, even for a negative count.
    struct MaxCase {
        Vec a;
        std::int64_t n;
        double max;
        std::int64_t imax;
        double min;
        std::int64_t imin;
    };
    const std::vector<MaxCase> cases = {
        {{1, 3, 3}, 3, 3, 2, 1, 1},               // the first of equal maxima
        {{5, -1, 7, 7, -1, 2}, 6, 7, 3, -1, 2},   // the first of equal minima too
        {{4, 9}, 1, 4, 1, 4, 1},                  // n < 2: the first value and 1
        {{4, 9}, 0, 4, 1, 4, 1},
        {{-2, -8, -8}, -3, -2, 1, -2, 1},
    };
    for (const auto& m : cases) {
        double mx = 0, mn = 0;
        std::int64_t ix = 0, in = 0;
        vr_max(m.a, m.n, mx, ix);
        EXPECT_EQ(mx, m.max) << "n=" << m.n;
        EXPECT_EQ(ix, m.imax) << "n=" << m.n;
        // Cleared so that the maximum and its position must come from vr_minmax and not from the
        // vr_max call above.
        mx = 0;
        ix = 0;
        vr_minmax(m.a, m.n, mx, ix, mn, in);
        EXPECT_EQ(mx, m.max);
        EXPECT_EQ(ix, m.imax);
        EXPECT_EQ(mn, m.min);
        EXPECT_EQ(in, m.imin);
    }

    struct StatCase {
        Vec a;
        double mean, sigma, min;
        std::int64_t imin;
        double max;
        std::int64_t imax;
    };
    // Sigma divides by n, not n - 1: for 1, 2, 3, 4 the squared deviations sum to 5, and 5/4 gives
    // the root of 1.25. A single value therefore has sigma 0.
    const std::vector<StatCase> stats = {
        {{1, 2, 3, 4}, 2.5, std::sqrt(1.25), 1, 1, 4, 4},
        {{3, -1, 7, 7, -1, 2.5, 0}, 2.5, 3.1959796173138706, -1, 2, 7, 3},
        {{-4}, -4, 0, -4, 1, -4, 1},
    };
    for (const auto& s : stats) {
        double mean = 0, sigma = 0, mn = 0, mx = 0;
        std::int64_t imn = 0, imx = 0;
        vr_stat(s.a, static_cast<std::int64_t>(s.a.size()), mean, sigma, mn, imn, mx, imx);
        EXPECT_DOUBLE_EQ(mean, s.mean);
        EXPECT_NEAR(sigma, s.sigma, 1e-14);
        EXPECT_EQ(mn, s.min);
        EXPECT_EQ(imn, s.imin);
        EXPECT_EQ(mx, s.max);
        EXPECT_EQ(imx, s.imax);
    }
    // n <= 0 writes nothing.
    double mean = 9, sigma = 9, mn = 9, mx = 9;
    std::int64_t imn = 9, imx = 9;
    // Presets of 9 differ from what an empty sum would give, so this also shows that vr_stat does
    // not reset its results as vr_inprod does.
    vr_stat(a, 0, mean, sigma, mn, imn, mx, imx);
    EXPECT_EQ(mean, 9);
    EXPECT_EQ(sigma, 9);
    EXPECT_EQ(imn, 9);
    EXPECT_EQ(imx, 9);
}

TEST(VectorGuard, CountBeyondTheStorageIsRefused) {
    // Every shape of argument list: the too-short span may be any of them; nothing is written.
    Vec a(4, 1.0), b(4, 2.0), c(3, 5.0);
    // Only the output is short. The three elements that would fit must stay untouched too, because
    // the call is refused as a whole and not cut down to the available room.
    std::string text = printed([&] { vr_add(a, b, c, 4); });
    EXPECT_EQ(c, Vec(3, 5.0));
    EXPECT_EQ(text, "\n **ERROR: 4 elements do not fit an array of 3 values (VR_ADD)\n");

    // Here both arguments are outputs, so the longer one must also be unchanged; a swap that
    // stopped halfway would have altered it.
    text = printed([&] { vr_exchange(a, c, 4); });
    EXPECT_EQ(a, Vec(4, 1.0));
    EXPECT_EQ(c, Vec(3, 5.0));
    EXPECT_NE(text.find("(VR_EXCHANGE)"), std::string::npos);

    // Complex counts need 2n doubles: 2 complex elements do not fit 3 doubles.
    Vec z(3, 4.0);
    // The message gives the count in complex elements but the room in doubles, hence 2 against 3.
    text = printed([&] { vc_conjmult(a, b, z, 2); });
    EXPECT_EQ(z, Vec(3, 4.0));
    EXPECT_EQ(text, "\n **ERROR: 2 complex elements do not fit an array of 3 values (VC_CONJMULT)\n");
    text = printed([&] { vc_cyclical_shift(z, 2, 1); });
    EXPECT_EQ(z, Vec(3, 4.0));
    EXPECT_FALSE(text.empty());

    // The mixed complex/real routine checks the real vector by its own count.
    Vec out(4, 0.0);
    // The complex vectors hold 4 doubles and fit 2 elements exactly, so only the real vector, with
    // 1 value where 2 are needed, can cause the refusal.
    text = printed([&] { vr_c2r_multiply(a, Vec{1.0}, out, 2); });
    EXPECT_EQ(out, Vec(4, 0.0));
    EXPECT_NE(text.find("(VR_C2R_MULTIPLY)"), std::string::npos);

    // A huge count cannot overflow the size computation.
    text = printed([&] { vc_add(a, b, out, std::numeric_limits<std::int64_t>::max()); });
    EXPECT_EQ(out, Vec(4, 0.0));
    EXPECT_FALSE(text.empty());

    // Reductions leave their results as they were; vr_max needs the first element even for n < 2.
    double sum = 3.0, mx = 3.0;
    std::int64_t ix = 3;
    printed([&] { vr_inprod(a, c, 4, sum); });
    EXPECT_EQ(sum, 3.0);
    text = printed([&] { vr_max(Vec{}, 0, mx, ix); });
    EXPECT_EQ(mx, 3.0);
    EXPECT_EQ(ix, 3);
    EXPECT_NE(text.find("(VR_MAX)"), std::string::npos);

    // Counts of 0 or less do nothing and say nothing.
    text = printed([&] {
        vr_add(a, b, c, 0);
        vr_cyclical_shift(c, -2, 1);
        vc_amplitude(a, c, -1);
    });
    EXPECT_EQ(text, "");
    EXPECT_EQ(c, Vec(3, 5.0));
}

}  // namespace
}  // namespace kx
