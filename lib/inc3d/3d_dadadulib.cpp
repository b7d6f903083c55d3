// The volume buffer, its element access and the density statistics of volumes and images.
#include "inc3d/3d_dadadulib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/cpu_clones.h"
#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// Reads, writes, copies, rescales and measures volumes and images held as flat arrays of doubles
// that the caller owns. Single-element access turns coordinates into an element number counted
// from 1, tests it against the span, and then reads zeros or writes nothing when the element lies
// outside. The whole-buffer routines first pass a shared count check, which is silent for an empty
// volume and prints a message for a count that does not fit, and then run over the array in
// storage order. The 2D routines reuse the same code with one section. The full survey gathers its
// statistics through templates that take the element as a callable, so real, complex and
// single-precision data share one algorithm. No state is kept between calls.
constexpr std::int64_t kOut = 6;

// nx*ny*nz when every size is at least 1 and the product does not overflow, else 0.
std::int64_t element_count(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    // Two negative sizes would multiply to a positive count, so each size is tested by itself
    // before the product is taken.
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    std::int64_t n = 0;
    // An overflowing product gives -1, distinct from the 0 of an empty volume: counted() stays
    // silent for 0 but reports -1, and statsmask also tells the two apart.
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) return -1;
    return n;
}

// The element count of a buffer the whole-buffer routines work on: false for an empty volume
// (silently) and for one that overflows or does not fit its span (with the count-guard message).
bool counted(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t per_item, std::size_t size,
             const char* routine, std::int64_t& n) {
    // A true result promises n of at least 1, which the callers rely on when they read element 0
    // or divide by n. On refusal n is set to 0, so a loop over it does nothing.
    n = element_count(nx, ny, nz);
    if (n == 0) return false;
    if (n < 0) {
        // The real count cannot be represented here, so the largest 64-bit number goes to the
        // guard in its place, to be refused with the usual message.
        vector_count_fits(std::numeric_limits<std::int64_t>::max(), per_item, size, "elements", routine);
        n = 0;
        return false;
    }
    if (!vector_count_fits(n, per_item, size, "elements", routine)) {
        n = 0;
        return false;
    }
    return true;
}

// Element number (from 1) of (ix, iy, iz), or 0 outside the volume or beyond `size` values of
// `per_item` each.
std::int64_t element_of(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t ix, std::int64_t iy,
                        std::int64_t iz, std::size_t size, std::int64_t per_item) {
    if (ix < 1 || ix > nx || iy < 1 || iy > ny || iz < 1 || iz > nz) return 0;
    // Within the sizes the number cannot overflow unless nx*ny*nz does; test it against the span.
    std::int64_t a = 0, t = 0;
    // Computes (nx*(iz - 1) + ix - 1)*ny + iy with each step checked. For nx = 3, ny = 4 and
    // element (2, 3, 2): 3*1 + 1 = 4 lines lie before it, so a = 4*4 + 3 = 19.
    if (__builtin_mul_overflow(nx, iz - 1, &t) || __builtin_add_overflow(t, ix - 1, &t) ||
        __builtin_mul_overflow(t, ny, &t) || __builtin_add_overflow(t, iy, &a)) {
        return 0;
    }
    // Dividing the span size avoids an overflow from a*per_item and rounds down, so a complex
    // element counts as inside only when both of its values fit: 37 values hold 18 pairs, and
    // element 19 is outside.
    if (static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(size) / static_cast<std::uint64_t>(per_item)) return 0;
    return a;
}

// Takes the real part from pair[0] and the imaginary part from pair[1], so the caller must pass a
// pointer to the start of a pair.
double amplitude(const double* pair) { return std::sqrt(pair[0] * pair[0] + pair[1] * pair[1]); }

// Copies n values from in to out, element by element (nothing when they are the same array).
void copy_values(std::span<const double> in, std::span<double> out, std::int64_t n) {
    if (in.data() == out.data()) return;
    vr_move(in, out, n);
}

// Writes one empty line before the whole group, not before each line.
void say(std::initializer_list<std::string_view> lines) {
    write_empty(kOut);
    for (std::string_view line : lines) write_free(kOut, line);
}

}  // namespace

// ---- Voxel and pixel access ---------------------------------------------------------------------

void inc3d_get_voxel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                     const std::int64_t& iz, double& value) {
    const std::int64_t a = element_of(nx, ny, nz, ix, iy, iz, dens.size(), 1);
    // Element numbers count from 1 and array indices from 0, hence a - 1. The value 0 returned for
    // an outside element looks the same as a stored 0.
    value = a > 0 ? dens[static_cast<std::size_t>(a - 1)] : 0.0;
}

void inc3d_set_voxel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                     const std::int64_t& iz, const double& value) {
    const std::int64_t a = element_of(nx, ny, nz, ix, iy, iz, dens.size(), 1);
    if (a > 0) dens[static_cast<std::size_t>(a - 1)] = value;
}

void inc3d_get_complex_voxel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                             const std::int64_t& iz, double& re, double& imag) {
    const std::int64_t a = element_of(nx, ny, nz, ix, iy, iz, dens.size(), 2);
    if (a > 0) {
        // Pair a occupies indices 2a - 2 and 2a - 1; element 19 is read from 36 and 37. The limit
        // in element_of was taken with two values per element, so both lie within the span.
        re = dens[static_cast<std::size_t>(2 * a - 2)];
        imag = dens[static_cast<std::size_t>(2 * a - 1)];
    } else {
        re = 0.0;
        imag = 0.0;
    }
}

void inc3d_set_complex_voxel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                             const std::int64_t& iz, const double& re, const double& imag) {
    const std::int64_t a = element_of(nx, ny, nz, ix, iy, iz, dens.size(), 2);
    // Both parts are stored or neither is, so an element at the end of a short span is never half
    // written.
    if (a > 0) {
        dens[static_cast<std::size_t>(2 * a - 2)] = re;
        dens[static_cast<std::size_t>(2 * a - 1)] = imag;
    }
}

void inc2d_get_pixel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& ix, const std::int64_t& iy, double& value) {
    // With nz = iz = 1 the section term drops out and the element number becomes ny*(ix - 1) + iy,
    // the same rule as inc2d_2dcoos_to_iaddress.
    inc3d_get_voxel(dens, nx, ny, 1, ix, iy, 1, value);
}

void inc2d_set_pixel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& ix, const std::int64_t& iy, const double& value) {
    inc3d_set_voxel(dens, nx, ny, 1, ix, iy, 1, value);
}

void inc2d_get_complex_pixel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& ix, const std::int64_t& iy, double& re, double& imag) {
    inc3d_get_complex_voxel(dens, nx, ny, 1, ix, iy, 1, re, imag);
}

void inc2d_set_complex_pixel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& ix, const std::int64_t& iy, const double& re,
                             const double& imag) {
    inc3d_set_complex_voxel(dens, nx, ny, 1, ix, iy, 1, re, imag);
}

void inc2d_2dcoos_to_iaddress(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& nx,
                              const std::int64_t& ny, std::int64_t& address) {
    // Valid addresses start at 1, so -1 cannot be mistaken for one. No buffer is involved here:
    // the result is tested against the sizes only, not against any span.
    if (ix < 1 || ix > nx || iy < 1 || iy > ny) {
        address = -1;
        return;
    }
    std::int64_t t = 0;
    if (__builtin_mul_overflow(ix - 1, ny, &t) || __builtin_add_overflow(t, iy, &address)) address = -1;
}

void inc3d_iaddress_to_3dcoos_real(const std::int64_t& address, const std::int64_t& nx, const std::int64_t& ny,
                                   const std::int64_t& nz, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz) {
    (void)nz;
    std::int64_t plane = 0;
    // Sizes below 1 are refused before the divisions, which keeps plane and ny from being zero
    // divisors.
    if (address < 1 || nx < 1 || ny < 1 || __builtin_mul_overflow(nx, ny, &plane)) {
        ix = iy = iz = 0;
        return;
    }
    // Working from address - 1 keeps the last element of a section in that section. For address 19
    // with nx = 3 and ny = 4, plane is 12 and r = 18 mod 12 = 6, giving iz = 2, ix = 6/4 + 1 = 2
    // and iy = 6 mod 4 + 1 = 3. An address past the volume gives an iz above nz, as nz is not
    // consulted.
    const std::int64_t r = (address - 1) % plane;
    iz = (address - 1) / plane + 1;
    ix = r / ny + 1;
    iy = r % ny + 1;
}

// ---- Copies, fills and the size test ------------------------------------------------------------

void inc3d_copyim(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz) {
    std::int64_t n = 0;
    // The count is tested against the shorter of the two spans, so one check covers both the reads
    // and the writes.
    if (!counted(nx, ny, nz, 1, std::min(in.size(), out.size()), "INC3D_COPYIM", n)) return;
    copy_values(in, out, n);
}

void inc3d_imcopy(std::span<const double> in, std::span<double> out, const bool& is_complex,
                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    const std::int64_t per = is_complex ? 2 : 1;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, per, std::min(in.size(), out.size()), "INC3D_IMCOPY", n)) return;
    // The count n is in elements, while the copy works in single values, so a complex volume needs
    // the factor 2 here as well as in the check above.
    copy_values(in, out, n * per);
}

void inc2d_copyim(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex) {
    const std::int64_t per = is_complex ? 2 : 1;
    std::int64_t n = 0;
    if (!counted(nx, ny, 1, per, std::min(in.size(), out.size()), "INC2D_COPYIM", n)) return;
    copy_values(in, out, n * per);
}

void inc2d_copyim_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny) {
    std::int64_t n = 0;
    if (!counted(nx, ny, 1, 1, std::min(in.size(), out.size()), "INC2D_COPYIM_REAL", n)) return;
    copy_values(in, out, n);
}

void inc3d_set_volume(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz, const double& value) {
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, dens.size(), "INC3D_SET_VOLUME", n)) return;
    vr_set(dens, n, value);
}

void setplane(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& value) {
    std::int64_t n = 0;
    if (!counted(nx, ny, 1, 1, dens.size(), "SETPLANE", n)) return;
    vr_set(dens, n, value);
}

void inc3d_test_2gb(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                    const bool& is_complex, bool& fits) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t n = 0;
    // The steps run in order and stop at the first overflow; the doubling is tried only for
    // complex data. Sizes are not tested against 1, so a product of 0 counts as fitting.
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n) ||
        (is_complex && __builtin_mul_overflow(n, 2, &n))) {
        fits = false;
        return;
    }
    // The limit itself still fits: 1024 x 1024 x 2048 is exactly 2^31 and passes as a real volume,
    // while the same sizes as a complex volume give 2^32 and fail.
    fits = n <= kLimit;
}

// ---- Statistics ---------------------------------------------------------------------------------

namespace {

// The sums of the survey: extremes, sum and sum of squares of the values, and the sums of their
// deviations from a shift (the first value), from which the spread follows without a second pass.
struct SurveySums {
    // The fields dev and devsq are relative to the shift passed to survey_sums, so they mean
    // nothing without it; sum and sumsq are of the plain values.
    double lo = 0, hi = 0, sum = 0, sumsq = 0, dev = 0, devsq = 0;
};

// Eight values at a time in two sets of four lanes, each lane of the accumulators taking the
// values of its place modulo 8 (one vector register a set where the processor has AVX2, two
// elsewhere), so that the two sets' additions do not wait on each other; the rest one by one
// into the first lane. The sets are added lane by lane, then the lanes are combined as two pairs,
// (0 + 1) + (2 + 3). The sum of squares is taken only where it is asked for.
using Four = double __attribute__((vector_size(32)));

// Lane-wise accumulators for one set. The extremes have no default and must be started from a real
// value, while the sums start at 0. With Squares false, s2 stays 0 and is still safe to merge and
// total.
template <bool Squares>
struct SumsOfFour {
    Four lo, hi, s = {}, s2 = {}, d1 = {}, d2 = {};
    [[gnu::always_inline]] void add(const Four& e, const Four& sh) {
        // The comparison selects lane by lane. A NaN in e compares false and leaves the extreme as
        // it was, matching std::min and std::max in the one-by-one loop; it does enter the sums.
        lo = e < lo ? e : lo;
        hi = hi < e ? e : hi;
        s += e;
        if constexpr (Squares) s2 += e * e;
        const Four d = e - sh;
        d1 += d;
        d2 += d * d;
    }
    // Merges the other set into this one without combining lanes, so the final lane order is still
    // decided in one place, at the end of survey_sums.
    [[gnu::always_inline]] void take(const SumsOfFour& b) {
        lo = b.lo < lo ? b.lo : lo;
        hi = hi < b.hi ? b.hi : hi;
        s += b.s;
        s2 += b.s2;
        d1 += b.d1;
        d2 += b.d2;
    }
};

// The shift must be one of the n values, because it also starts lo and hi; a foreign number could
// end up as the minimum or maximum. Floating-point sums depend on the order of addition, so
// changing the lane layout or the final pairing can change the last bits of the results.
template <bool Squares, typename Value>
[[gnu::always_inline]] inline SurveySums survey_sums(std::int64_t n, double shift, Value value) {
    const Four sh = {shift, shift, shift, shift};
    SumsOfFour<Squares> a{sh, sh}, b{sh, sh};
    std::int64_t i = 0;
    // Only full blocks of eight are taken here. With n = 10 this runs once for values 0 to 7, and
    // values 8 and 9 go to lane 0 in the loop below.
    for (; i + 8 <= n; i += 8) {
        a.add(Four{value(i), value(i + 1), value(i + 2), value(i + 3)}, sh);
        b.add(Four{value(i + 4), value(i + 5), value(i + 6), value(i + 7)}, sh);
    }
    // The merge comes before the remainder loop, so the leftover values are added to lane 0 of the
    // already combined sums. Moving it after would change the rounding order.
    a.take(b);
    for (; i < n; ++i) {
        const double e = value(i);
        a.lo[0] = std::min(a.lo[0], e);
        a.hi[0] = std::max(a.hi[0], e);
        a.s[0] += e;
        if constexpr (Squares) a.s2[0] += e * e;
        const double d = e - shift;
        a.d1[0] += d;
        a.d2[0] += d * d;
    }
    SurveySums r;
    r.lo = r.hi = shift;
    for (int k = 0; k < 2; ++k) {
        // Lanes k and k + 2 are folded together, so two rounds cover all four.
        r.lo = std::min(std::min(r.lo, a.lo[k]), a.lo[k + 2]);
        r.hi = std::max(std::max(r.hi, a.hi[k]), a.hi[k + 2]);
    }
    const auto total = [](const Four& x) { return (x[0] + x[1]) + (x[2] + x[3]); };
    r.sum = total(a.s);
    r.sumsq = total(a.s2);
    r.dev = total(a.d1);
    r.devsq = total(a.d2);
    return r;
}

// Returns the bare sum of (value - mean)^2, not divided by n. It calls value again for each index,
// so the callable must give the same values as in the first pass.
template <typename Value>
[[gnu::always_inline]] inline double squared_deviations(std::int64_t n, double mean, Value value) {
    const Four m = {mean, mean, mean, mean};
    Four a = {};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Four e = Four{value(i), value(i + 1), value(i + 2), value(i + 3)} - m;
        a += e * e;
    }
    for (; i < n; ++i) {
        const double e = value(i) - mean;
        a[0] += e * e;
    }
    return (a[0] + a[1]) + (a[2] + a[3]);
}

}  // namespace

// The survey of n values value(0) .. value(n - 1).
template <bool Squares = true, typename Value>
[[gnu::always_inline]] inline void survey_of(std::int64_t n, Value value, double& min, double& max, double& mean,
                                             double& sigma, double& sum, double& sumsq) {
    // Needs n of at least 1: value(0) is read as the shift, and n is a divisor below. The callers
    // make sure of this through counted().
    const SurveySums r = survey_sums<Squares>(n, value(0), value);
    const double count = static_cast<double>(n);
    const double m = r.sum / count;
    // The spread from the deviations about the first value loses nothing while that value lies
    // within a hundred standard deviations of the mean; farther off, a second pass about the
    // mean takes it exactly.
    const double shift = r.dev / count;
    // Mean square about the first value, less the squared distance from that value to the mean.
    // For 1, 2, 3, 6: dev = 8 and devsq = 30, so shift = 2 and var = 7.5 - 4 = 3.5, the same as
    // 14/4 taken about the mean 3.
    const double var = r.devsq / count - shift * shift;
    double spread = var * count;
    // The condition is negated so that a NaN or non-positive var also leads to the second pass. A
    // shift of exactly 0, as in a constant volume, subtracts nothing and needs none. A first value
    // followed by n - 1 zeros gives shift^2/var = n - 1, so the second pass starts beyond about
    // ten thousand values.
    if (!(var > 0.0 && shift * shift <= 1e4 * var) && shift != 0.0) spread = squared_deviations(n, m, value);
    min = r.lo;
    max = r.hi;
    mean = m;
    // Rounding can leave a tiny negative spread; the absolute value keeps the square root from
    // turning it into NaN.
    sigma = std::sqrt(std::fabs(spread / count));
    sum = r.sum;
    sumsq = r.sumsq;
}

// The surveys are built for AVX2 as well (KX_CLONES), with the same sums to the bit.
KX_CLONES void inc3d_survey_full(std::span<const double> dens, const bool& is_complex, const std::int64_t& nx,
                                        const std::int64_t& ny, const std::int64_t& nz, double& min, double& max,
                                        double& mean, double& sigma, double& sum, double& sumsq) {
    // The outputs are cleared before the count check, so a refused or empty volume returns zeros
    // and not the caller's old values.
    min = max = mean = sigma = sum = sumsq = 0.0;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, is_complex ? 2 : 1, dens.size(), "INC3D_SURVEY_FULL", n)) return;
    const double* d = dens.data();
    // The amplitude is recomputed on each call instead of being stored, so a complex survey needs
    // no extra buffer. Index i counts pairs, hence the step of 2.
    if (is_complex) survey_of(n, [d](std::int64_t i) { return amplitude(d + 2 * i); }, min, max, mean, sigma, sum, sumsq);
    else survey_of(n, [d](std::int64_t i) { return d[i]; }, min, max, mean, sigma, sum, sumsq);
}

void inc3d_survey(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, double& min, double& max, double& mean, double& sigma) {
    double sum = 0, sumsq = 0;
    inc3d_survey_full(dens, false, nx, ny, nz, min, max, mean, sigma, sum, sumsq);
}

KX_CLONES void inc3d_survey(std::span<const float> values, const std::int64_t& nx, const std::int64_t& ny,
                                   const std::int64_t& nz, double& min, double& max, double& mean, double& sigma) {
    min = max = mean = sigma = 0.0;
    std::int64_t n = 0;
    // The guard message carries the name INC3D_SURVEY_FULL, the same name that the overload for
    // doubles reports through inc3d_survey_full.
    if (!counted(nx, ny, nz, 1, values.size(), "INC3D_SURVEY_FULL", n)) return;
    // Each value widened as it is taken: the sums run as they do over the same values in doubles.
    const float* f = values.data();
    double sum = 0, sumsq = 0;
    // The sum of squares is not among the outputs, so Squares is false and its additions are left
    // out; sumsq comes back as 0 and is dropped.
    survey_of<false>(n, [f](std::int64_t i) { return static_cast<double>(f[i]); }, min, max, mean, sigma, sum, sumsq);
}

void inc3d_average(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, double& mean) {
    mean = 0.0;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, dens.size(), "INC3D_AVERAGE", n)) return;
    double s = 0;
    // One running sum in storage order. The surveys add in separate lanes, so their mean of the
    // same data can differ from this one in the last bits.
    for (std::int64_t i = 0; i < n; ++i) s += dens[static_cast<std::size_t>(i)];
    mean = s / static_cast<double>(n);
}

void inc3d_survey_non_zero(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                           const std::int64_t& nz, double& min, double& max, double& mean, double& sigma,
                           std::int64_t& count) {
    min = max = mean = sigma = 0.0;
    count = 0;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, dens.size(), "INC3D_SURVEY_NON_ZERO", n)) return;
    const double* d = dens.data();
    double lo = d[0], hi = d[0], s = 0;
    std::int64_t c = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = d[i];
        if (v == 0.0) continue;
        // The extremes restart at the first non-zero value, so a zero in element 1 does not count
        // as minimum or maximum. For 0, 3, 5 the result is min 3, max 5, count 2, mean 4 and sigma
        // 1.
        if (c == 0) {
            lo = hi = v;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        s += v;
        ++c;
    }
    min = lo;
    max = hi;
    count = c;
    // Returns before the divisions by c; mean and sigma keep the zeros set at the start.
    if (c == 0) return;
    const double m = s / static_cast<double>(c);
    double dev = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (d[i] == 0.0) continue;
        const double e = d[i] - m;
        dev += e * e;
    }
    mean = m;
    sigma = std::sqrt(std::fabs(dev / static_cast<double>(c)));
}

void inc3d_survey_mask_non_zero(std::span<const double> dens, std::span<const double> mask,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                double& min, double& max, double& mean, double& rms, std::int64_t& count) {
    min = max = mean = rms = 0.0;
    count = 0;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, std::min(dens.size(), mask.size()), "INC3D_SURVEY_MASK_NON_ZERO", n)) return;
    const double* d = dens.data();
    const double* w = mask.data();
    double lo = d[0], hi = d[0], s = 0, s2 = 0;
    std::int64_t c = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // The mask only selects and does not weight: 0.5 counts the same as 1. Densities of 0
        // under the mask are counted too. For densities 3, 4, 9 and mask 1, 0.5, 0 the mean is 3.5
        // and rms = sqrt(25/2), about 3.54.
        if (w[i] == 0.0) continue;
        const double v = d[i];
        if (c == 0) {
            lo = hi = v;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        s += v;
        s2 += v * v;
        ++c;
    }
    min = lo;
    max = hi;
    count = c;
    if (c == 0) return;
    mean = s / static_cast<double>(c);
    rms = std::sqrt(std::fabs(s2 / static_cast<double>(c)));
}

void inc3d_top_peak(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& nz, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz, double& peak) {
    ix = iy = iz = 0;
    peak = 0.0;
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, dens.size(), "INC3D_TOP_PEAK", n)) return;
    const double* d = dens.data();
    std::int64_t at = 0;
    double best = d[0];
    for (std::int64_t i = 1; i < n; ++i) {
        // The strict comparison keeps the first of several equal peaks; with >= the last one would
        // win.
        if (d[i] > best) {
            best = d[i];
            at = i;
        }
    }
    peak = best;
    // The loop index counts from 0 and the conversion expects an element number from 1, hence at +
    // 1.
    inc3d_iaddress_to_3dcoos_real(at + 1, nx, ny, nz, ix, iy, iz);
}

void inc3d_scale_dens_minmax(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                             const std::int64_t& ny, const std::int64_t& nz, const double& old_min,
                             const double& old_max, const double& new_min, const double& new_max) {
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, std::min(in.size(), out.size()), "INC3D_SCALE_DENS_MINMAX", n)) return;
    // The limits arrive by reference. Local copies keep the scale fixed during the loop, even if
    // one of them refers to an element of out.
    const double lo = old_min, hi = old_max, a = new_min, b = new_max;
    if (lo != hi) {
        const double factor = (b - a) / (hi - lo);
        for (std::int64_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // Old range 10 to 20 and new range 0 to 100 give factor 10, so 15 becomes 50. Nothing
            // is clamped here: 25 becomes 150. Each result depends only on the same element of in,
            // so scaling in place works.
            out[k] = (in[k] - lo) * factor + a;
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double v = in[k];
            // With no old range there is no factor, since hi - lo would be a zero divisor. For a
            // new range of 0 to 1, 1.5 becomes 1, -2 becomes 0 and 0.3 stays.
            out[k] = v >= b ? b : std::max(a, v);
        }
    }
}

void inc3d_scale_dens_minmax_local(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                   const std::int64_t& ny, const std::int64_t& nz, const double& new_min,
                                   const double& new_max) {
    double lo = 0, hi = 0, mean = 0, sigma = 0;
    inc3d_survey(in, nx, ny, nz, lo, hi, mean, sigma);
    // A constant volume has lo equal to hi and so takes the clamping branch, keeping its value if
    // that already lies in the new range.
    inc3d_scale_dens_minmax(in, out, nx, ny, nz, lo, hi, new_min, new_max);
}

void inc3d_float(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                 const std::int64_t& ny, const std::int64_t& nz, const double& new_mean) {
    std::int64_t n = 0;
    if (!counted(nx, ny, nz, 1, std::min(in.size(), out.size()), "INC3D_FLOAT", n)) return;
    double mean = 0;
    inc3d_average(in, nx, ny, nz, mean);
    // The mean is complete before anything is written, so in and out may be the same buffer. A
    // mean of 12 and a new mean of 2 add -10 to each value.
    vr_cadd(in, out, n, new_mean - mean);
}

void inc3d_zerofloat(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz) {
    inc3d_float(in, out, nx, ny, nz, 0.0);
}

void survdens_direct(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, double& mean,
                     double& sigma, double& variance, double& max, double& min) {
    mean = sigma = variance = max = min = 0.0;
    std::int64_t n = 0;
    if (!counted(nx, ny, 1, 1, dens.size(), "SURVDENS_DIRECT", n)) return;
    const double* d = dens.data();
    double lo = d[0], hi = d[0], s = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        lo = std::min(lo, d[i]);
        hi = std::max(hi, d[i]);
        s += d[i];
    }
    const double m = s / static_cast<double>(n);
    // The sum of squares minus N mean^2, taken as the sum of squared deviations: the same value,
    // without the cancellation that a large offset brings to the one-pass form.
    double dev = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double e = d[i] - m;
        dev += e * e;
    }
    // A single value would divide by n - 1 = 0, so its variance is set to 0. For 2, 4, 6 the mean
    // is 4, dev is 8, the variance 8/2 = 4 and sigma 2.
    double var = n > 1 ? dev / static_cast<double>(n - 1) : 0.0;
    if (var >= -0.000001 && var <= 0.0) var = 0.0;
    mean = m;
    variance = var;
    sigma = std::sqrt(var);
    max = hi;
    min = lo;
}

void survdens(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, Idat& idat) {
    double mean = 0, sigma = 0, variance = 0, max = 0, min = 0;
    survdens_direct(dens, nx, ny, mean, sigma, variance, max, min);
    // The order of the extremes differs between the two calls: survdens_direct returns max before
    // min, while min goes first here. Both are doubles, so the compiler would not notice a swap.
    // After a refused count the zeros are stored as well.
    put_idat_statistics(idat, mean, sigma, min, max);
}

void inc2d_get_sigma(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& line1, const std::int64_t& line2, double& sigma) {
    (void)nx;
    sigma = 0.0;
    // Past this test the range holds at least one full line, so n is at least ny and cannot be a
    // zero divisor.
    if (ny < 1 || line1 < 1 || line2 < line1) return;
    std::int64_t first = 0, last = 0;
    if (__builtin_mul_overflow(ny, line1 - 1, &first) || __builtin_mul_overflow(ny, line2, &last)) {
        vector_count_fits(std::numeric_limits<std::int64_t>::max(), 1, dens.size(), "values", "INC2D_GET_SIGMA");
        return;
    }
    // Only the end of the range is tested against the span. Since nx is ignored, line2 may exceed
    // it as long as the buffer reaches that far.
    if (!vector_count_fits(last, 1, dens.size(), "values", "INC2D_GET_SIGMA")) return;
    const std::int64_t n = last - first;
    double s = 0;
    for (std::int64_t i = first; i < last; ++i) s += dens[static_cast<std::size_t>(i)];
    const double m = s / static_cast<double>(n);
    double dev = 0;
    for (std::int64_t i = first; i < last; ++i) {
        const double e = dens[static_cast<std::size_t>(i)] - m;
        dev += e * e;
    }
    sigma = std::sqrt(std::fabs(dev / static_cast<double>(n)));
}

void statsmask(std::span<const double> ref, std::span<const double> img, const std::int64_t& nx,
               const std::int64_t& ny, double& ccc, std::int64_t& count) {
    ccc = 0.0;
    count = 0;
    // Sizes below 1 leave no pixel to count; a count beyond the buffers is refused.
    std::int64_t n = 0;
    // Empty sizes skip counted() and leave n at 0, so they pass through the loop to the message
    // about an all-zero reference. An overflowing product gives -1 here, not 0, so it does reach
    // counted() and is reported there.
    if (element_count(nx, ny, 1) != 0 && !counted(nx, ny, 1, 1, std::min(ref.size(), img.size()), "STATSMASK", n)) {
        return;
    }
    double ri = 0, ii = 0, rr = 0;
    std::int64_t c = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (ref[k] == 0.0) continue;
        ri += ref[k] * img[k];
        ii += img[k] * img[k];
        rr += ref[k] * ref[k];
        ++c;
    }
    if (c == 0) {
        say({"**ERROR: Reference densities are all zero (STATSMASK)"});
        return;
    }
    // The count is stored before the image is tested, so the warning case still returns the number
    // of pixels under the mask.
    count = c;
    if (ii == 0.0) {
        say({"**WARNING: Image densities are all zero within mask (STATSMASK)"});
        // The value lies far outside the -1 to 1 of a real coefficient, so callers can tell it
        // apart; it also avoids the division by zero below.
        ccc = -9999.0;
        return;
    }
    // A common factor on either image cancels out. For ref 1, 2, 0 and img 2, 4, 9 the third pixel
    // is skipped, ri = 10, rr = 5 and ii = 20, so ccc = 10/sqrt(100) = 1.
    ccc = ri / std::sqrt(rr * ii);
}

}  // namespace kx
