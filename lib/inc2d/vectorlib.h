// Element-wise vector primitives: the innermost loops of the in-memory processing.
//
// Images and volumes are passed here as flat arrays of their element count, so one routine
// serves lines, images and volumes alike. Two families share one calling style:
//   vr_*  real vectors:    n doubles;
//   vc_*  complex vectors: n elements of two doubles (real, imaginary), 2n doubles in all.
//
// Calling style: the vectors first, then the count n, then any scalar. Vectors are caller-owned
// spans; no routine allocates. An output may be the same array as an input: every routine reads
// element i before it writes element i. Indices reported back count from 1; "first" means the
// smallest index among equal values. Sums start at 0 and add in index order in double precision.
//
// A count of 0 or less does nothing (vr_max and vr_minmax still report the first element and
// index 1, when there is one).
//
// Count guard: a count whose elements do not fit every span passed (n doubles for a real vector,
// 2n for a complex one) is refused before anything is read or written. The routine then writes
// an empty line and one "**ERROR: ... (ROUTINE)" line on the terminal, leaves all its outputs
// untouched and returns; it never reads or writes beyond a span's end. The check costs one
// comparison per vector and call, so the loops themselves stay free of bounds tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx {

// ---- count guard shared by the numerical routines ------------------------------------------------

// True when `count` items of `per_item` values each fit an array of `size` values (a count of 0
// or less always fits). Otherwise reports, after an empty line on the terminal,
// "**ERROR: <count> <what> do not fit an array of <size> values (<ROUTINE>)" and returns false.
bool vector_count_fits(std::int64_t count, std::int64_t per_item, std::size_t size, const char* what,
                       const char* routine);

// ---- complex vectors (2n doubles) -----------------------------------------------------------------

// b(i) = (|a(i)|, 0).
void vc_amplitude(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b(i) = (|a(i)|^2, 0).
void vc_square(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b(i) = conj(a(i)).
void vc_cconj(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// c = a + b over all 2n doubles.
void vc_add(std::span<const double> a, std::span<const double> b, std::span<double> c,
            const std::int64_t& n);
// c(i) = a(i)*conj(b(i)): real p*u + q*v, imaginary u*q - p*v for a = p + qi, b = u + vi.
void vc_conjmult(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n);
// c(i) = a(i)*conj(b(i))*|b(i)|^2.
void vc_triple_conjmult(std::span<const double> a, std::span<const double> b, std::span<double> c,
                        const std::int64_t& n);
// b(i) = a(i)/sqrt|a(i)| (amplitude square-rooted, phase kept); 0 where |a(i)| = 0.
void vc_amp_sqrt(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b(i) keeps the amplitude of a(i) and takes twice its phase, folded into -180 ... 180 (closed).
void vc_phase_doubling(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b(i) keeps the amplitude of a(i) and takes half its phase, the phase taken in (-180, 180].
void vc_phase_halving(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// a and b exchange their 2n doubles.
void vc_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n);
// Crosswise exchange of halves: for i = 1 ... n/2, a(i) <-> b(n/2 + i) and b(i) <-> a(n/2 + i).
void vc_bi_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n);
// In place, without scratch: element p moves to p - s, cyclically (s reduced modulo n, negative
// shifts too); s = 0 changes nothing.
void vc_cyclical_shift(std::span<double> a, const std::int64_t& n, const std::int64_t& s);

// ---- real vectors (n doubles) ---------------------------------------------------------------------

// c = a + b.
void vr_add(std::span<const double> a, std::span<const double> b, std::span<double> c,
            const std::int64_t& n);
// c = a - b.
void vr_subtract(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n);
// c = a*b.
void vr_multiply(std::span<const double> a, std::span<const double> b, std::span<double> c,
                 const std::int64_t& n);
// c = a/b where b != 0, else 0.
void vr_divide(std::span<const double> a, std::span<const double> b, std::span<double> c,
               const std::int64_t& n);
// b = a + x.
void vr_cadd(std::span<const double> a, std::span<double> b, const std::int64_t& n, const double& x);
// b = a - x.
void vr_csubtract(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& x);
// b = a*x.
void vr_cmultiply(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& x);
// c(i) = a(i)/r(i), both parts; a and c complex (2n doubles), r real (n doubles); no test for 0.
void vr_c2r_divide(std::span<const double> a, std::span<const double> r, std::span<double> c,
                   const std::int64_t& n);
// c(i) = a(i)*r(i), both parts; a and c complex (2n doubles), r real (n doubles).
void vr_c2r_multiply(std::span<const double> a, std::span<const double> r, std::span<double> c,
                     const std::int64_t& n);
// b = 1/a where a != 0, else 0.
void vr_invert(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b = 1/a where a > 0, else 1.
void vr_invert2_pos(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b = sqrt|a|.
void vr_sqrt(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b = a^2.
void vr_square(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// b = ln|a| (-infinity for 0).
void vr_logmod(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// c = max(a, b).
void vr_merge(std::span<const double> a, std::span<const double> b, std::span<double> c,
              const std::int64_t& n);
// b = max(a, t).
void vr_threshold(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                  const double& t);
// b = low where a < low, high where a > high, else a.
void vr_threshold_low_high(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                           const double& low, const double& high);
// Values pushed away from zero: b = max(a, |t|) where a >= 0, min(a, -|t|) where a < 0.
void vr_signed_threshold(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                         const double& t);
// a = x.
void vr_set(std::span<double> a, const std::int64_t& n, const double& x);
// b = a, copied element by element from the first forwards (so an overlapping b behind a
// repeats the leading values, as a forward copy does).
void vr_move(std::span<const double> a, std::span<double> b, const std::int64_t& n);
// a and b exchange their values.
void vr_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n);
// Crosswise exchange of halves: for i = 1 ... n/2, a(i) <-> b(n/2 + i) and b(i) <-> a(n/2 + i).
void vr_bi_exchange(std::span<double> a, std::span<double> b, const std::int64_t& n);
// Gather: b(i) = a(index(i)), index 1-based. An index outside 1 ... size of a refuses the whole
// call (message as for the count guard, b untouched).
void vr_pointer(std::span<const double> a, std::span<double> b, std::span<const std::int64_t> index,
                const std::int64_t& n);
// In place, without scratch: value p moves to p - s, cyclically (s reduced modulo n, negative
// shifts too); s = 0 changes nothing.
void vr_cyclical_shift(std::span<double> a, const std::int64_t& n, const std::int64_t& s);
// sum = sum of a*b.
void vr_inprod(std::span<const double> a, std::span<const double> b, const std::int64_t& n,
               double& sum);
// sum = sum of a*b*c.
void vr_meinprod(std::span<const double> a, std::span<const double> b, std::span<const double> c,
                 const std::int64_t& n, double& sum);
// The first largest value and its index; for n < 2 the first value and 1.
void vr_max(std::span<const double> a, const std::int64_t& n, double& max, std::int64_t& index);
// The first largest and first smallest values and their indices; for n < 2 the first value and
// index 1 for both.
void vr_minmax(std::span<const double> a, const std::int64_t& n, double& max, std::int64_t& imax,
               double& min, std::int64_t& imin);
// mean = sum/n, sigma = sqrt|sum((a - mean)^2)/n| (divided by n), first smallest and first
// largest value with their indices; two passes. Nothing is written when n <= 0.
void vr_stat(std::span<const double> a, const std::int64_t& n, double& mean, double& sigma,
             double& min, std::int64_t& imin, double& max, std::int64_t& imax);

}  // namespace kx
