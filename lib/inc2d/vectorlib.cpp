// Element-wise vector primitives.
//
// Every loop below is a plain counted loop over raw pointers taken from the spans after the count
// guard, so that the compiler can vectorise it (with a run-time overlap check, since an output
// may be one of the inputs). Each iteration reads all of element i before it writes element i.
#include "inc2d/vectorlib.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/unx_io_lib.h"
#include "fft/velorin_lib.h"

namespace kx {

namespace {

// Element counts as the span arithmetic needs them (the guard has made them non-negative and in range).
inline std::size_t usize(std::int64_t n) { return static_cast<std::size_t>(n); }

// Count guards of the two families: n > 0 and n elements fit every span given.
template <class... Spans>
bool real_ok(std::int64_t n, const char* routine, const Spans&... spans) {
    // A count of 0 or less returns false without a message, so the callers do nothing. The fold
    // stops at the first span that is too short, so one call reports at most one misfit.
    return n > 0 && (vector_count_fits(n, 1, spans.size(), "elements", routine) && ...);
}
template <class... Spans>
bool comp_ok(std::int64_t n, const char* routine, const Spans&... spans) {
    // A complex element is two neighbouring doubles, real part first, so n = 3 needs spans of at
    // least 6 values.
    return n > 0 && (vector_count_fits(n, 2, spans.size(), "complex elements", routine) && ...);
}
// Leaves out the n > 0 test of real_ok, for the routines that report the first element even when n
// is below 1.
inline bool fits_real(std::int64_t n, std::size_t size, const char* routine) {
    return vector_count_fits(n, 1, size, "elements", routine);
}

// Shift reduced into 0 ... n - 1 (n >= 1).
inline std::int64_t reduce_shift(std::int64_t s, std::int64_t n) {
    // The remainder takes the sign of s: with n = 5 a shift of 7 gives 2, and -1 gives -1 and then
    // 4.
    std::int64_t r = s % n;
    if (r < 0) r += n;
    return r;
}

}  // namespace

// Kept apart from the check and marked cold, so that the string building stays off the path taken
// when the count fits.
[[gnu::cold]] static void report_misfit(std::int64_t count, std::size_t size, const char* what,
                                        const char* routine) {
    write_empty(6);
    write_line(6, " **ERROR: " + std::to_string(count) + " " + what + " do not fit an array of " +
                      std::to_string(size) + " values (" + routine + ")");
}

bool vector_count_fits(std::int64_t count, std::int64_t per_item, std::size_t size, const char* what,
                       const char* routine) {
    // Negative counts pass as well. A caller that marks an overflow with a negative number must
    // turn it into a large count first.
    if (count <= 0) return true;
    // Compared by division so that a huge count cannot overflow the product.
    if (per_item >= 1 && static_cast<std::uint64_t>(count) <= size / static_cast<std::uint64_t>(per_item))
        return true;
    report_misfit(count, size, what, routine);
    return false;
}

// ---- complex vectors -----------------------------------------------------------------------------

void vc_amplitude(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_AMPLITUDE", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double re = pa[i], im = pa[i + 1];
        // The result stays in complex layout with an imaginary part of 0: 3 + 4i becomes 5 + 0i.
        // Hence b needs 2n values, not n.
        pb[i] = std::sqrt(re * re + im * im);
        pb[i + 1] = 0.0;
    }
}

void vc_square(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_SQUARE", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double re = pa[i], im = pa[i + 1];
        // The squared amplitude without the root: 3 + 4i becomes 25 + 0i.
        pb[i] = re * re + im * im;
        pb[i + 1] = 0.0;
    }
}

void vc_cconj(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_CCONJ", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double re = pa[i], im = pa[i + 1];
        pb[i] = re;
        pb[i + 1] = -im;
    }
}

void vc_add(std::span<const double> a, std::span<const double> b, std::span<double> c,
            const std::int64_t& n) {
    if (!comp_ok(n, "VC_ADD", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    // Addition treats real and imaginary parts alike, so the pairs are processed as 2n plain
    // values.
    for (std::int64_t i = 0; i < 2 * n; ++i) pc[i] = pa[i] + pb[i];
}

void vc_conjmult(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n) {
    if (!comp_ok(n, "VC_CONJMULT", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double p = pa[i], q = pa[i + 1], u = pb[i], v = pb[i + 1];
        // This is a times the conjugate of b: (1 + 2i) with (3 + 4i) gives 3 + 8 = 11 and 6 - 4 =
        // 2. Swapping the inputs flips the sign of the imaginary part.
        pc[i] = p * u + q * v;
        pc[i + 1] = u * q - p * v;
    }
}

void vc_triple_conjmult(std::span<const double> a, std::span<const double> b, std::span<double> c,
                        const std::int64_t& n) {
    if (!comp_ok(n, "VC_TRIPLE_CONJMULT", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double p = pa[i], q = pa[i + 1], u = pb[i], v = pb[i + 1];
        // The extra factor is the squared amplitude of b. For a = 1 + 2i and b = 3 + 4i it is 25,
        // turning 11 + 2i into 275 + 50i.
        const double b2 = u * u + v * v;
        pc[i] = (p * u + q * v) * b2;
        pc[i + 1] = (u * q - p * v) * b2;
    }
}

void vc_amp_sqrt(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_AMP_SQRT", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        const double re = pa[i], im = pa[i + 1];
        const double amp = std::sqrt(re * re + im * im);
        // Dividing by the root of the amplitude leaves the phase alone and takes the square root
        // of the amplitude: 3 + 4i becomes about 1.34 + 1.79i, of amplitude 2.24. A NaN amplitude
        // fails the test below and gives 0.
        const double root = std::sqrt(amp);
        // a/sqrt|a|; the amplitude 0 gives 0 rather than 0/0.
        pb[i] = amp > 0.0 ? re / root : 0.0;
        pb[i + 1] = amp > 0.0 ? im / root : 0.0;
    }
}

void vc_phase_doubling(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_PHASE_DOUBLING", a, b)) return;
    static constexpr double lower = -180.0, upper = 180.0;
    for (std::size_t i = 0; i < 2 * usize(n); i += 2) {
        double amp = 0.0, phase = 0.0;
        real_imag_2_amp_phase(a[i], a[i + 1], amp, phase);
        // Doubling can leave the range of -180 to 180 degrees: 120 becomes 240, the same direction
        // as -120. The amplitude is carried over unchanged, unlike in a complex square.
        phase *= 2.0;
        niceangle(phase, lower, upper);
        double re = 0.0, im = 0.0;
        amp_phase_2_real_imag(amp, phase, re, im);
        b[i] = re;
        b[i + 1] = im;
    }
}

void vc_phase_halving(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_PHASE_HALVING", a, b)) return;
    for (std::size_t i = 0; i < 2 * usize(n); i += 2) {
        double amp = 0.0, phase = 0.0;
        real_imag_2_amp_phase(a[i], a[i + 1], amp, phase);
        // The phase comes in (-180, 180]: the negative real axis counts as +180.
        double re = 0.0, im = 0.0;
        // The halved phase lies in (-90, 90], so -1 becomes i. Halving therefore undoes
        // vc_phase_doubling only up to the sign: 120 degrees doubles to -120 and halves to -60,
        // the opposite direction.
        amp_phase_2_real_imag(amp, 0.5 * phase, re, im);
        b[i] = re;
        b[i + 1] = im;
    }
}

void vc_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_EXCHANGE", a, b)) return;
    double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < 2 * n; ++i) {
        const double t = pa[i];
        pa[i] = pb[i];
        pb[i] = t;
    }
}

void vc_bi_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n) {
    if (!comp_ok(n, "VC_BI_EXCHANGE", a, b)) return;
    // Halving n before doubling keeps the pairs whole. For n = 5 each half holds two pairs, and
    // the fifth pair of both arrays stays where it is.
    const std::int64_t h = 2 * (n / 2);  // doubles in one half
    double* pa = a.data();
    double* pb = b.data();
    // Each step swaps the lower half of a with the upper half of b, and the lower half of b with
    // the upper half of a. Written one digit per element, a = 1234 and b = 5678 become a = 7856
    // and b = 3412.
    for (std::int64_t i = 0; i < h; ++i) {
        const double t = pa[i];
        pa[i] = pb[h + i];
        pb[h + i] = t;
        const double u = pb[i];
        pb[i] = pa[h + i];
        pa[h + i] = u;
    }
}

void vc_cyclical_shift(std::span<double> a, const std::int64_t& n, const std::int64_t& s) {
    if (!comp_ok(n, "VC_CYCLICAL_SHIFT", a)) return;
    // Must come after the guard, which ensures the n >= 1 that the remainder needs.
    const std::int64_t r = reduce_shift(s, n);
    if (r == 0) return;
    // In place: the pair at p lands at p - r; std::rotate works without scratch memory, along
    // gcd(n, r) cycles or by block exchanges, and moves every pair exactly to its place.
    const auto first = a.begin();
    // The offsets are doubled so that real and imaginary parts stay together. Elements A, B, C
    // become B, C, A for a shift of 1, and C, A, B for -1, which reduces to 2.
    std::rotate(first, first + static_cast<std::ptrdiff_t>(2 * r), first + static_cast<std::ptrdiff_t>(2 * n));
}

// ---- real vectors ---------------------------------------------------------------------------------

void vr_add(std::span<const double> a, std::span<const double> b, std::span<double> c,
            const std::int64_t& n) {
    if (!real_ok(n, "VR_ADD", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < n; ++i) pc[i] = pa[i] + pb[i];
}

void vr_subtract(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n) {
    if (!real_ok(n, "VR_SUBTRACT", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < n; ++i) pc[i] = pa[i] - pb[i];
}

void vr_multiply(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n) {
    if (!real_ok(n, "VR_MULTIPLY", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < n; ++i) pc[i] = pa[i] * pb[i];
}

void vr_divide(std::span<const double> a, std::span<const double> b, std::span<double> c,
               const std::int64_t& n) {
    if (!real_ok(n, "VR_DIVIDE", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = pb[i];
        // A divisor of 0, of either sign, gives 0 instead of an infinity or NaN. A NaN divisor
        // compares unequal to 0 and passes into the result.
        pc[i] = d != 0.0 ? pa[i] / d : 0.0;
    }
}

void vr_cadd(std::span<const double> a, std::span<double> b, const std::int64_t& n, const double& x) {
    if (!real_ok(n, "VR_CADD", a, b)) return;
    // The copy matters because x is a reference and may name an element of b, which the loop
    // overwrites; the same holds for the other routines that take a constant this way.
    const double v = x;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[i] + v;
}

void vr_csubtract(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& x) {
    if (!real_ok(n, "VR_CSUBTRACT", a, b)) return;
    const double v = x;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[i] - v;
}

void vr_cmultiply(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& x) {
    if (!real_ok(n, "VR_CMULTIPLY", a, b)) return;
    const double v = x;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[i] * v;
}

void vr_c2r_divide(std::span<const double> a, std::span<const double> r, std::span<double> c,
                   const std::int64_t& n) {
    // Two guards because the lengths differ: a and c hold n pairs, r holds n single values.
    if (!comp_ok(n, "VR_C2R_DIVIDE", a, c) || !real_ok(n, "VR_C2R_DIVIDE", r)) return;
    const double* pa = a.data();
    const double* pr = r.data();
    double* pc = c.data();
    // c may be a, but it must not share storage with r: the first pass writes c[0] and c[1], and
    // r[1] is not read until the second.
    for (std::int64_t i = 0; i < n; ++i) {
        const double re = pa[2 * i], im = pa[2 * i + 1], d = pr[i];
        // The divisor is used as it comes, unlike in vr_divide: a zero in r gives infinities or
        // NaN.
        pc[2 * i] = re / d;
        pc[2 * i + 1] = im / d;
    }
}

void vr_c2r_multiply(std::span<const double> a, std::span<const double> r, std::span<double> c,
                     const std::int64_t& n) {
    if (!comp_ok(n, "VR_C2R_MULTIPLY", a, c) || !real_ok(n, "VR_C2R_MULTIPLY", r)) return;
    const double* pa = a.data();
    const double* pr = r.data();
    double* pc = c.data();
    // One real factor scales both parts of a pair, so the phase is kept for positive factors. As
    // in vr_c2r_divide, c may be a but must not overlap r.
    for (std::int64_t i = 0; i < n; ++i) {
        const double re = pa[2 * i], im = pa[2 * i + 1], f = pr[i];
        pc[2 * i] = re * f;
        pc[2 * i + 1] = im * f;
    }
}

void vr_invert(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_INVERT", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        // A zero stays 0, so inverting twice brings zeros back as zeros.
        pb[i] = v != 0.0 ? 1.0 / v : 0.0;
    }
}

void vr_invert2_pos(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_INVERT2_POS", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        // Zero, negative and NaN values give 1, a neutral factor, where vr_invert gives 0 for zero
        // and keeps the sign of negatives: 4 becomes 0.25 and -2 becomes 1.
        pb[i] = v > 0.0 ? 1.0 / v : 1.0;
    }
}

void vr_sqrt(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_SQRT", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    // The absolute value keeps negative inputs from producing NaN: -9 gives 3, and the sign is
    // lost.
    for (std::int64_t i = 0; i < n; ++i) pb[i] = std::sqrt(std::fabs(pa[i]));
}

void vr_square(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_SQUARE", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[i] * pa[i];
}

void vr_logmod(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_LOGMOD", a, b)) return;
    const double* pa = a.data();
    double* pb = b.data();
    // Natural logarithm of the magnitude: -1 gives 0, and an input of 0 gives minus infinity.
    for (std::int64_t i = 0; i < n; ++i) pb[i] = std::log(std::fabs(pa[i]));
}

void vr_merge(std::span<const double> a, std::span<const double> b, std::span<double> c,
              const std::int64_t& n) {
    if (!real_ok(n, "VR_MERGE", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    double* pc = c.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double u = pa[i], v = pb[i];
        // The larger of the two values. The comparison is false when either one is NaN, so the
        // value of b is then taken: a NaN in a is dropped, one in b is kept.
        pc[i] = u > v ? u : v;
    }
}

void vr_threshold(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& t) {
    if (!real_ok(n, "VR_THRESHOLD", a, b)) return;
    const double th = t;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        // Raises values below the threshold to it. A NaN fails the comparison and is replaced by
        // the threshold as well.
        pb[i] = v > th ? v : th;
    }
}

void vr_threshold_low_high(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                           const double& low, const double& high) {
    if (!real_ok(n, "VR_THRESHOLD_LOW_HIGH", a, b)) return;
    const double lo = low, hi = high;
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        // With limits 0 and 1 the values -0.5, 0.5 and 2 become 0, 0.5 and 1. A NaN fails both
        // comparisons and passes through, unlike in vr_threshold.
        pb[i] = v < lo ? lo : (v > hi ? hi : v);
    }
}

void vr_signed_threshold(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                         const double& t) {
    if (!real_ok(n, "VR_SIGNED_THRESHOLD", a, b)) return;
    // The sign of t has no effect; the threshold acts on magnitudes.
    const double th = std::fabs(t);
    const double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        // Pushes small values away from zero and keeps their sign: with a threshold of 3, 1
        // becomes 3, -1 becomes -3, and 5 stays. Zero counts as positive and becomes 3.
        pb[i] = v >= 0.0 ? (v > th ? v : th) : (v < -th ? v : -th);
    }
}

void vr_set(std::span<double> a, const std::int64_t& n, const double& x) {
    if (!real_ok(n, "VR_SET", a)) return;
    // Copied first because x may refer to an element of a.
    const double v = x;
    double* pa = a.data();
    for (std::int64_t i = 0; i < n; ++i) pa[i] = v;
}

void vr_move(std::span<const double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_MOVE", a, b)) return;
    // Element by element from the first forwards, also when b overlaps a.
    const double* pa = a.data();
    double* pb = b.data();
    // The direction shows when b begins inside a: if b starts one element after a, the first value
    // is copied into every place. If b starts before a, the values move intact. A memmove would
    // differ in the first case.
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[i];
}

void vr_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_EXCHANGE", a, b)) return;
    double* pa = a.data();
    double* pb = b.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = pa[i];
        pa[i] = pb[i];
        pb[i] = t;
    }
}

void vr_bi_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n) {
    if (!real_ok(n, "VR_BI_EXCHANGE", a, b)) return;
    // For odd n the middle of the split rounds down, and the last element of both arrays is left
    // in place.
    const std::int64_t h = n / 2;
    double* pa = a.data();
    double* pb = b.data();
    // The same crosswise swap of halves as in vc_bi_exchange, on single values.
    for (std::int64_t i = 0; i < h; ++i) {
        const double t = pa[i];
        pa[i] = pb[h + i];
        pb[h + i] = t;
        const double u = pb[i];
        pb[i] = pa[h + i];
        pa[h + i] = u;
    }
}

void vr_pointer(std::span<const double> a, std::span<double> b, std::span<const std::int64_t> index,
                const std::int64_t& n) {
    // The length of a is not tied to n, so a is left out of this guard; its size bounds the index
    // values instead.
    if (!real_ok(n, "VR_POINTER", b, index)) return;
    const std::int64_t na = static_cast<std::int64_t>(a.size());
    const std::int64_t* px = index.data();
    // The whole index is checked before the first write, so one bad entry leaves b untouched.
    for (std::int64_t i = 0; i < n; ++i) {
        if (px[i] < 1 || px[i] > na) {
            write_empty(6);
            write_line(6, " **ERROR: Index " + std::to_string(px[i]) + " at position " +
                              std::to_string(i + 1) + " outside the array of " + std::to_string(na) +
                              " values (VR_POINTER)");
            return;
        }
    }
    const double* pa = a.data();
    double* pb = b.data();
    // The index counts from 1. b must not overlap a, because later entries may look up places
    // already replaced: with b = a = (10, 20) and index (2, 1) both values would end as 20.
    for (std::int64_t i = 0; i < n; ++i) pb[i] = pa[px[i] - 1];
}

void vr_cyclical_shift(std::span<double> a, const std::int64_t& n, const std::int64_t& s) {
    if (!real_ok(n, "VR_CYCLICAL_SHIFT", a)) return;
    const std::int64_t r = reduce_shift(s, n);
    if (r == 0) return;
    // In place: the value at p lands at p - r (see vc_cyclical_shift).
    const auto first = a.begin();
    // With n = 5 and a shift of 2 the values 1 2 3 4 5 become 3 4 5 1 2.
    std::rotate(first, first + static_cast<std::ptrdiff_t>(r), first + static_cast<std::ptrdiff_t>(n));
}

void vr_inprod(std::span<const double> a, std::span<const double> b, const std::int64_t& n,
               double& sum) {
    // An empty product is a defined 0, so this case is taken before the guard, which would return
    // with sum unset. A count that does not fit is reported and leaves sum as it was.
    if (n <= 0) {
        sum = 0.0;
        return;
    }
    if (!real_ok(n, "VR_INPROD", a, b)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    // Summed in a local variable and stored once, so the loop does not depend on where sum lives.
    double s = 0.0;
    for (std::int64_t i = 0; i < n; ++i) s += pa[i] * pb[i];
    sum = s;
}

void vr_meinprod(std::span<const double> a, std::span<const double> b, std::span<const double> c,
                 const std::int64_t& n, double& sum) {
    // As in vr_inprod, an empty vector gives 0, while a misfit leaves sum unchanged.
    if (n <= 0) {
        sum = 0.0;
        return;
    }
    if (!real_ok(n, "VR_MEINPROD", a, b, c)) return;
    const double* pa = a.data();
    const double* pb = b.data();
    const double* pc = c.data();
    double s = 0.0;
    for (std::int64_t i = 0; i < n; ++i) s += pa[i] * pb[i] * pc[i];
    sum = s;
}

void vr_max(std::span<const double> a, const std::int64_t& n, double& max, std::int64_t& index) {
    // The first value is reported even for n < 2, so at least one element must be there.
    if (!fits_real(n < 1 ? 1 : n, a.size(), "VR_MAX")) return;
    const double* pa = a.data();
    double m = pa[0];
    std::int64_t k = 0;
    for (std::int64_t i = 1; i < n; ++i) {
        // The strict comparison keeps the first of equal maxima: 3, 7, 7 gives 7 at index 2. A NaN
        // in a later place is never picked, but one in the first place stays the result.
        if (pa[i] > m) {
            m = pa[i];
            k = i;
        }
    }
    max = m;
    // Positions are reported from 1. For n below 2 the loop does not run and the index is 1.
    index = k + 1;
}

void vr_minmax(std::span<const double> a, const std::int64_t& n, double& max, std::int64_t& imax,
               double& min, std::int64_t& imin) {
    // As in vr_max, the first value is read whatever n is. A misfit leaves the four outputs
    // untouched.
    if (!fits_real(n < 1 ? 1 : n, a.size(), "VR_MINMAX")) return;
    const double* pa = a.data();
    double hi = pa[0], lo = pa[0];
    std::int64_t khi = 0, klo = 0;
    for (std::int64_t i = 1; i < n; ++i) {
        const double v = pa[i];
        // Both extremes start from the first element and change on strict comparisons, so a
        // constant vector reports index 1 for both.
        if (v > hi) {
            hi = v;
            khi = i;
        }
        if (v < lo) {
            lo = v;
            klo = i;
        }
    }
    max = hi;
    imax = khi + 1;
    min = lo;
    imin = klo + 1;
}

// The minimum comes before the maximum in this argument list, the reverse of vr_minmax; as both
// pairs have the same types, a swapped call would still compile.
void vr_stat(std::span<const double> a, const std::int64_t& n, double& mean, double& sigma,
             double& min, std::int64_t& imin, double& max, std::int64_t& imax) {
    // Unlike vr_minmax, a count of 0 or less leaves the outputs unchanged, since a mean needs at
    // least one value.
    if (!real_ok(n, "VR_STAT", a)) return;
    const double* pa = a.data();
    double sum = 0.0, hi = pa[0], lo = pa[0];
    std::int64_t khi = 0, klo = 0;
    // Starts at 0 because the sum needs the first element too; comparing that element with itself
    // changes neither extreme.
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = pa[i];
        sum += v;
        if (v > hi) {
            hi = v;
            khi = i;
        }
        if (v < lo) {
            lo = v;
            klo = i;
        }
    }
    const double dn = static_cast<double>(n);
    const double m = sum / dn;
    double dev = 0.0;
    // A second pass, because the deviations need the finished mean.
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = pa[i] - m;
        dev += d * d;
    }
    mean = m;
    // Divides by n, not n - 1: the values 1, 2, 3, 4 have mean 2.5, squared deviations adding up
    // to 5, and sigma = sqrt(1.25), about 1.118. A single value gives 0.
    sigma = std::sqrt(std::fabs(dev / dn));
    min = lo;
    imin = klo + 1;
    max = hi;
    imax = khi + 1;
}

}  // namespace kx
