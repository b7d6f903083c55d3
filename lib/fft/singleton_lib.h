// The built-in mixed-radix transform: Singleton's fast Fourier transform (1969) in double
// precision, the engine every transform falls back on when FFTW is not chosen.
//
// One call transforms one dimension of a multi-dimensional array of complex values in place.
// The real parts lie in `a`, the imaginary parts in `b`, both stepped by |isn| doubles; callers
// hold the values interleaved (real, imaginary, ...) and pass a = data, b = data.subspan(1) and
// isn = -2 or +2.
//   ntot   the total number of complex values;
//   n      the length of the dimension to transform;
//   nspan  n times the sizes of all dimensions that vary faster than it (n for the fastest
//          dimension, ntot for the slowest);
//   isn    its sign gives the direction, its magnitude the stride: negative is the forward
//          transform exp(-2 pi i jk/n), positive the backward transform exp(+2 pi i jk/n);
//   ierr   set to 1 when the size is refused, left unchanged on success (callers set it to 0).
// A multi-dimensional transform is one call per dimension with the same ntot. No scaling is
// applied in either direction, so forward then backward multiplies the data by n.
//
// Limits: n must factor into primes of at most 23, and when it has more than one square-free
// factor their product must be at most 210. A refused size prints an empty line and
//   " **ERROR: Array dimensions incompatible with Singleton algorithm (SINGLETON)"
// with a continuation line naming the limit; the data are not touched then. Sizes that do not
// fit each other or the arrays (n not dividing nspan, nspan not dividing ntot, the arrays too
// short for ntot values at that stride, isn = 0) are refused the same way with their own message.
// n < 2 returns at once with the data unchanged.
//
// In place and without allocation; not reentrant (the work tables are shared by all calls).
#pragma once

#include <cstdint>
#include <span>

namespace kx {

void singleton(std::span<double> a, std::span<double> b, const std::int64_t& ntot, const std::int64_t& n,
               const std::int64_t& nspan, const std::int64_t& isn, std::int64_t& ierr);

}  // namespace kx
