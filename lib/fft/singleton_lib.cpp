// The built-in mixed-radix transform.
//
// The transform is Singleton's decimation-in-frequency scheme. n is factored into a symmetric
// list: the square factors s1 ... sK, then the square-free factors q1 ... qM, then the square
// factors again in reverse order (sK ... s1). One pass per factor, in list order, combines the
// values that lie span/p apart within each block of the current span and multiplies the results
// by the rotation factors; the result comes out in digit-reversed order. Because the list is
// symmetric, the reordering splits into exchanges of the two square parts (an involution, done
// by swaps in place) and, for more than one square-free factor, a permutation of the square-free
// digits, done along its cycles from a small table.
#include "fft/singleton_lib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

#include "base/unx_io_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kMaxFactor = 23;       // largest factor with a pass of its own
constexpr std::int64_t kMaxSquareFree = 210;  // largest product of several square-free factors
// Every 64-bit size has fewer than 64 prime factors, so its factor list always fits.
constexpr int kMaxFactors = 64;
// Rotation factors held at once: a pass computes them for a run of values, then sweeps the data
// block by block over that run, so that each block is combined while it is in the cache.
constexpr std::int64_t kTwiddles = 4096;

// Routine-level work storage, shared by all calls.
struct Work {
  std::int64_t factor[kMaxFactors];  // the factor list in pass order
  int nfactor = 0;                   // its length
  int nsquare = 0;                   // square factors at each end of the list
  int nfree = 0;                     // square-free factors in the middle
  std::int64_t square_product = 1;   // product of the square factors of one end
  std::int64_t free_product = 1;     // product of the square-free factors
  // Rotation tables of the general odd kernel: cos and (signed) sin of 2 pi k / p.
  double rot_cos[kMaxFactor];
  double rot_sin[kMaxFactor];
  // Sums and differences of the paired values of the general odd kernel.
  double sum_re[kMaxFactor / 2], sum_im[kMaxFactor / 2];
  double dif_re[kMaxFactor / 2], dif_im[kMaxFactor / 2];
  // Rotation factors of a run of values of one pass: for value j of the run, w^r (r = 1 ... p - 1)
  // as (real, imaginary) at 2 ((j - first) (p - 1) + r - 1).
  double twiddle[2 * kTwiddles];
  // Square-free permutation: destination of each square-free digit group, and visit marks.
  std::int16_t dest[kMaxSquareFree];
  bool seen[kMaxSquareFree];
  // Digit weights of the square-factor exchange.
  std::int64_t low_weight[kMaxFactors], high_weight[kMaxFactors];
  std::int64_t digit_h[kMaxFactors], digit_l[kMaxFactors];
};

Work work;

void refuse(const std::string& first, const std::string& second) {
  write_empty(6);
  write_free(6, first);
  if (!second.empty()) write_free(6, second);
}

void refuse_size(const char* limit) {
  refuse("**ERROR: Array dimensions incompatible with Singleton algorithm (SINGLETON)",
         std::string("         Array dimensions must be factorisable with ") + limit);
}

// Fills the factor list of n. Returns false when n has a prime factor above kMaxFactor (the list
// is then not filled).
bool factorize(std::int64_t n, Work& w) {
  // Any prime factor above the largest kernel refuses the size, whatever the rest of the list.
  std::int64_t rest = n;
  for (std::int64_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23}) {
    while (rest % p == 0) rest /= p;
  }
  if (rest != 1) return false;

  int k = 0;
  std::int64_t m = n;
  std::int64_t square = 1;
  while (m % 16 == 0) {
    w.factor[k++] = 4;
    square *= 4;
    m /= 16;
  }
  for (std::int64_t j = 3; j <= kMaxFactor && j * j <= m; j += 2) {
    while (m % (j * j) == 0) {
      w.factor[k++] = j;
      square *= j;
      m /= j * j;
    }
  }
  int nfree = 0;
  if (m <= 4) {
    if (m > 1) {
      w.factor[k++] = m;
      nfree = 1;
    }
  } else {
    if (m % 4 == 0) {
      w.factor[k++] = 2;
      square *= 2;
      m /= 4;
    }
    for (std::int64_t j = 2; j <= m; j = (j == 2) ? 3 : j + 2) {
      if (m % j == 0) {
        w.factor[k++] = j;
        ++nfree;
        m /= j;
      }
    }
  }
  const int nsquare = k - nfree;
  std::int64_t free_product = 1;
  for (int i = nsquare; i < k; ++i) free_product *= w.factor[i];
  for (int i = nsquare - 1; i >= 0; --i) w.factor[k++] = w.factor[i];
  w.nfactor = k;
  w.nsquare = nsquare;
  w.nfree = nfree;
  w.square_product = square;
  w.free_product = free_product;
  return true;
}

// Where the values lie: value x of the dimension, in outer block o, at inner offset i, is
// re[((o * nspan) + i + x * jc) * inc] (and im alike).
struct Layout {
  double* re;
  double* im;
  std::int64_t inc;     // stride between successive complex values, in doubles
  std::int64_t jc;      // values between successive elements of the dimension
  std::int64_t nspan;   // values in one outer block
  std::int64_t nouter;  // number of outer blocks
  std::int64_t n;       // length of the dimension
};

// Multiplies value r of a butterfly by the rotation factor w^r of the list tw.
inline void rotate(double* re, double* im, std::int64_t at, std::int64_t r, const double* tw) {
  const double xr = re[at], xi = im[at];
  const double wr = tw[2 * r - 2], wi = tw[2 * r - 1];
  re[at] = xr * wr - xi * wi;
  im[at] = xr * wi + xi * wr;
}

// Kernels: combine the p values re[q * d], im[q * d], q = 0 ... p - 1, into their p-point
// transform (value r at r * d), then rotate value r by w^r from tw unless tw is null.
struct Radix2 {
  void operator()(double* re, double* im, std::int64_t d, const double* tw) const {
    const double ar = re[0], ai = im[0], br = re[d], bi = im[d];
    re[0] = ar + br;
    im[0] = ai + bi;
    re[d] = ar - br;
    im[d] = ai - bi;
    if (tw) rotate(re, im, d, 1, tw);
  }
};

struct Radix3 {
  double s120;  // signed sin 120
  void operator()(double* re, double* im, std::int64_t d, const double* tw) const {
    const double x0r = re[0], x0i = im[0];
    const double tr = re[d] + re[2 * d], ti = im[d] + im[2 * d];
    const double ur = re[d] - re[2 * d], ui = im[d] - im[2 * d];
    const double cr = x0r - 0.5 * tr, ci = x0i - 0.5 * ti;
    re[0] = x0r + tr;
    im[0] = x0i + ti;
    re[d] = cr - s120 * ui;
    im[d] = ci + s120 * ur;
    re[2 * d] = cr + s120 * ui;
    im[2 * d] = ci - s120 * ur;
    if (tw) {
      rotate(re, im, d, 1, tw);
      rotate(re, im, 2 * d, 2, tw);
    }
  }
};

struct Radix4 {
  double s90;  // signed sin 90: -1 forward, +1 backward
  void operator()(double* re, double* im, std::int64_t d, const double* tw) const {
    const double x0r = re[0], x0i = im[0], x1r = re[d], x1i = im[d];
    const double x2r = re[2 * d], x2i = im[2 * d], x3r = re[3 * d], x3i = im[3 * d];
    const double ar = x0r + x2r, ai = x0i + x2i, br = x0r - x2r, bi = x0i - x2i;
    const double cr = x1r + x3r, ci = x1i + x3i, er = x1r - x3r, ei = x1i - x3i;
    re[0] = ar + cr;
    im[0] = ai + ci;
    re[d] = br - s90 * ei;
    im[d] = bi + s90 * er;
    re[2 * d] = ar - cr;
    im[2 * d] = ai - ci;
    re[3 * d] = br + s90 * ei;
    im[3 * d] = bi - s90 * er;
    if (tw) {
      rotate(re, im, d, 1, tw);
      rotate(re, im, 2 * d, 2, tw);
      rotate(re, im, 3 * d, 3, tw);
    }
  }
};

struct Radix5 {
  double c72, s72, c144, s144;  // the sines signed
  void operator()(double* re, double* im, std::int64_t d, const double* tw) const {
    const double x0r = re[0], x0i = im[0];
    const double t1r = re[d] + re[4 * d], t1i = im[d] + im[4 * d];
    const double u1r = re[d] - re[4 * d], u1i = im[d] - im[4 * d];
    const double t2r = re[2 * d] + re[3 * d], t2i = im[2 * d] + im[3 * d];
    const double u2r = re[2 * d] - re[3 * d], u2i = im[2 * d] - im[3 * d];
    const double a1r = x0r + c72 * t1r + c144 * t2r, a1i = x0i + c72 * t1i + c144 * t2i;
    const double b1r = s72 * u1r + s144 * u2r, b1i = s72 * u1i + s144 * u2i;
    const double a2r = x0r + c144 * t1r + c72 * t2r, a2i = x0i + c144 * t1i + c72 * t2i;
    const double b2r = s144 * u1r - s72 * u2r, b2i = s144 * u1i - s72 * u2i;
    re[0] = x0r + t1r + t2r;
    im[0] = x0i + t1i + t2i;
    re[d] = a1r - b1i;
    im[d] = a1i + b1r;
    re[4 * d] = a1r + b1i;
    im[4 * d] = a1i - b1r;
    re[2 * d] = a2r - b2i;
    im[2 * d] = a2i + b2r;
    re[3 * d] = a2r + b2i;
    im[3 * d] = a2i - b2r;
    if (tw) {
      for (std::int64_t r = 1; r < 5; ++r) rotate(re, im, r * d, r, tw);
    }
  }
};

// Any odd p up to kMaxFactor, from the rotation tables of p set up for the pass.
struct RadixOdd {
  std::int64_t p;
  Work* work;
  void operator()(double* re, double* im, std::int64_t d, const double* tw) const {
    Work& w = *work;
    const std::int64_t h = (p - 1) / 2;
    const double x0r = re[0], x0i = im[0];
    double yr = x0r, yi = x0i;
    for (std::int64_t q = 1; q <= h; ++q) {
      const std::int64_t lo = q * d, hi = (p - q) * d;
      w.sum_re[q - 1] = re[lo] + re[hi];
      w.sum_im[q - 1] = im[lo] + im[hi];
      w.dif_re[q - 1] = re[lo] - re[hi];
      w.dif_im[q - 1] = im[lo] - im[hi];
      yr += w.sum_re[q - 1];
      yi += w.sum_im[q - 1];
    }
    re[0] = yr;
    im[0] = yi;
    for (std::int64_t r = 1; r <= h; ++r) {
      double ar = x0r, ai = x0i, br = 0.0, bi = 0.0;
      std::int64_t k = 0;
      for (std::int64_t q = 1; q <= h; ++q) {
        k += r;
        if (k >= p) k -= p;
        ar += w.rot_cos[k] * w.sum_re[q - 1];
        ai += w.rot_cos[k] * w.sum_im[q - 1];
        br += w.rot_sin[k] * w.dif_re[q - 1];
        bi += w.rot_sin[k] * w.dif_im[q - 1];
      }
      re[r * d] = ar - bi;
      im[r * d] = ai + br;
      re[(p - r) * d] = ar + bi;
      im[(p - r) * d] = ai - br;
    }
    if (tw) {
      for (std::int64_t r = 1; r < p; ++r) rotate(re, im, r * d, r, tw);
    }
  }
};

// One pass with factor p over blocks of `span` elements of the dimension. The rotation factor of
// element j of a block is exp(+-2 pi i j r / span) for output r.
template <class Kernel>
void pass(const Layout& g, std::int64_t p, std::int64_t span, double sign, const Kernel& kernel) {
  const std::int64_t len = span / p;
  const std::int64_t d = len * g.jc * g.inc;
  const std::int64_t per = p - 1;
  const std::int64_t run = kTwiddles / per;
  const double theta = sign * 2.0 * std::numbers::pi / static_cast<double>(span);
  // Recurrence for exp(i theta j): c -= alpha c + beta s, s += beta c - alpha s, with an exact
  // restart every 32 steps to keep the rounding from growing.
  const double half = std::sin(0.5 * theta);
  const double alpha = 2.0 * half * half, beta = std::sin(theta);
  double c = 1.0, s = 0.0;
  double* const tw = work.twiddle;
  for (std::int64_t first = 0; first < len; first += run) {
    const std::int64_t last = std::min(len, first + run);
    for (std::int64_t j = std::max<std::int64_t>(first, 1); j < last; ++j) {
      if (j % 32 == 0) {
        c = std::cos(theta * static_cast<double>(j));
        s = std::sin(theta * static_cast<double>(j));
      } else {
        const double cn = c - (alpha * c + beta * s);
        s = s + (beta * c - alpha * s);
        c = cn;
      }
      double* t = tw + 2 * (j - first) * per;
      t[0] = c;
      t[1] = s;
      for (std::int64_t r = 1; r < per; ++r) {
        t[2 * r] = t[2 * r - 2] * c - t[2 * r - 1] * s;
        t[2 * r + 1] = t[2 * r - 2] * s + t[2 * r - 1] * c;
      }
    }
    for (std::int64_t o = 0; o < g.nouter; ++o) {
      for (std::int64_t block = 0; block < g.n; block += span) {
        for (std::int64_t j = first; j < last; ++j) {
          const double* t = j == 0 ? nullptr : tw + 2 * (j - first) * per;
          const std::int64_t start = (o * g.nspan + (block + j) * g.jc) * g.inc;
          for (std::int64_t i = 0; i < g.jc; ++i) {
            const std::int64_t at = start + i * g.inc;
            kernel(g.re + at, g.im + at, d, t);
          }
        }
      }
    }
  }
}

inline void swap_values(const Layout& g, std::int64_t at, std::int64_t bt) {
  std::swap(g.re[at], g.re[bt]);
  std::swap(g.im[at], g.im[bt]);
}

// Exchanges the two square parts of the digit-reversed positions. Element x of the dimension is
// x = hi * (Q S) + mid * S + lo with S the product of one end's square factors and Q that of the
// square-free ones. The value at (hi, lo) belongs at (rev(lo), rev'(hi)), where rev reads the
// digits of lo (radices s1 ... sK from the least significant) as digits of hi (radices sK ... s1
// from the least significant), and rev' the other way round; the map is its own inverse.
void exchange_squares(const Layout& g, Work& w) {
  const int k = w.nsquare;
  const std::int64_t S = w.square_product, Q = w.free_product;
  // low_weight[t]: weight of digit t (radix s_t) in lo; high_weight[t]: its weight in hi.
  std::int64_t weight = 1;
  for (int t = 0; t < k; ++t) {
    w.low_weight[t] = weight;
    weight *= w.factor[t];
  }
  weight = 1;
  for (int t = k - 1; t >= 0; --t) {
    w.high_weight[t] = weight;
    weight *= w.factor[t];
  }
  const std::int64_t hi_step = Q * S * g.jc * g.inc, mid_step = S * g.jc * g.inc;
  const std::int64_t lo_step = g.jc * g.inc;
  for (int t = 0; t < k; ++t) w.digit_h[t] = 0;
  std::int64_t hi_partner = 0;  // rev'(hi): the lo of the partner
  for (std::int64_t hi = 0; hi < S; ++hi) {
    for (int t = 0; t < k; ++t) w.digit_l[t] = 0;
    std::int64_t lo_partner = 0;  // rev(lo): the hi of the partner
    for (std::int64_t lo = 0; lo < S; ++lo) {
      if (hi * S + lo < lo_partner * S + hi_partner) {
        const std::int64_t a0 = hi * hi_step + lo * lo_step;
        const std::int64_t b0 = lo_partner * hi_step + hi_partner * lo_step;
        for (std::int64_t o = 0; o < g.nouter; ++o) {
          for (std::int64_t mid = 0; mid < Q; ++mid) {
            const std::int64_t base = o * g.nspan * g.inc + mid * mid_step;
            for (std::int64_t i = 0; i < g.jc; ++i) {
              swap_values(g, base + a0 + i * g.inc, base + b0 + i * g.inc);
            }
          }
        }
      }
      // Next lo: digit 0 (radix s1) is the least significant.
      for (int t = 0; t < k; ++t) {
        lo_partner += w.high_weight[t];
        if (++w.digit_l[t] < w.factor[t]) break;
        lo_partner -= w.factor[t] * w.high_weight[t];
        w.digit_l[t] = 0;
      }
    }
    // Next hi: digit K-1 (radix sK) is the least significant.
    for (int t = k - 1; t >= 0; --t) {
      hi_partner += w.low_weight[t];
      if (++w.digit_h[t] < w.factor[t]) break;
      hi_partner -= w.factor[t] * w.low_weight[t];
      w.digit_h[t] = 0;
    }
  }
}

// Reverses the square-free digits: the group mid (digits q1 ... qM read from the most
// significant) belongs at mid' (the same digits read from the least significant).
void permute_square_free(const Layout& g, Work& w) {
  const int k0 = w.nsquare, m = w.nfree;
  const std::int64_t Q = w.free_product, S = w.square_product;
  for (std::int64_t mid = 0; mid < Q; ++mid) {
    // The least significant digit of mid has the radix of the last square-free factor; in mid'
    // digit t weighs the product of the factors before it.
    std::int64_t rest = mid, to = 0;
    for (int t = m - 1; t >= 0; --t) {
      const std::int64_t q = w.factor[k0 + t];
      const std::int64_t digit = rest % q;
      rest /= q;
      std::int64_t weight = 1;
      for (int u = 0; u < t; ++u) weight *= w.factor[k0 + u];
      to += digit * weight;
    }
    w.dest[mid] = static_cast<std::int16_t>(to);
    w.seen[mid] = false;
  }
  const std::int64_t run = S * g.jc;  // the square part below and the inner offsets, contiguous
  const std::int64_t mid_step = S * g.jc * g.inc, hi_step = Q * S * g.jc * g.inc;
  for (std::int64_t start = 0; start < Q; ++start) {
    if (w.seen[start]) continue;
    w.seen[start] = true;
    if (w.dest[start] == start) continue;
    for (std::int64_t c = w.dest[start]; c != start; c = w.dest[c]) w.seen[c] = true;
    for (std::int64_t o = 0; o < g.nouter; ++o) {
      for (std::int64_t hi = 0; hi < S; ++hi) {
        const std::int64_t base = o * g.nspan * g.inc + hi * hi_step;
        for (std::int64_t e = 0; e < run; ++e) {
          const std::int64_t at = base + e * g.inc;
          double carry_re = g.re[at + start * mid_step], carry_im = g.im[at + start * mid_step];
          for (std::int64_t c = w.dest[start]; c != start; c = w.dest[c]) {
            std::swap(carry_re, g.re[at + c * mid_step]);
            std::swap(carry_im, g.im[at + c * mid_step]);
          }
          g.re[at + start * mid_step] = carry_re;
          g.im[at + start * mid_step] = carry_im;
        }
      }
    }
  }
}

}  // namespace

void singleton(std::span<double> a, std::span<double> b, const std::int64_t& ntot, const std::int64_t& n,
               const std::int64_t& nspan, const std::int64_t& isn, std::int64_t& ierr) {
  if (n < 2) return;
  if (isn == 0 || isn == INT64_MIN) {
    refuse("**ERROR: Direction and stride isn = " + std::to_string(isn) + " (SINGLETON)", "");
    ierr = 1;
    return;
  }
  if (nspan < n || nspan % n != 0 || ntot < nspan || ntot % nspan != 0) {
    refuse("**ERROR: Transform length " + std::to_string(n) + ", span " + std::to_string(nspan) +
               " and total " + std::to_string(ntot) + " do not fit each other (SINGLETON)",
           "");
    ierr = 1;
    return;
  }
  const std::int64_t inc = isn < 0 ? -isn : isn;
  // The last value lies at (ntot - 1) * inc; compared by division so that nothing overflows.
  const auto fits = [&](std::size_t size) {
    return size >= 1 && static_cast<std::uint64_t>(ntot - 1) <= (size - 1) / static_cast<std::uint64_t>(inc);
  };
  if (!fits(a.size()) || !fits(b.size())) {
    refuse("**ERROR: " + std::to_string(ntot) + " complex values at stride " + std::to_string(inc) +
               " do not fit arrays of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " values (SINGLETON)",
           "");
    ierr = 1;
    return;
  }

  Work& w = work;
  if (!factorize(n, w)) {
    refuse_size("prime factors < 23");
    ierr = 1;
    return;
  }
  if (w.nfree > 1 && w.free_product > kMaxSquareFree) {
    refuse_size("fewer than 209 factors");
    ierr = 1;
    return;
  }

  const double sign = isn < 0 ? -1.0 : 1.0;
  const Layout g{a.data(), b.data(), inc, nspan / n, nspan, ntot / nspan, n};
  const double two_pi = 2.0 * std::numbers::pi;
  std::int64_t span = n;
  for (int f = 0; f < w.nfactor; ++f) {
    const std::int64_t p = w.factor[f];
    switch (p) {
      case 2:
        pass(g, p, span, sign, Radix2{});
        break;
      case 3:
        pass(g, p, span, sign, Radix3{sign * std::sin(two_pi / 3.0)});
        break;
      case 4:
        pass(g, p, span, sign, Radix4{sign});
        break;
      case 5:
        pass(g, p, span, sign,
             Radix5{std::cos(two_pi / 5.0), sign * std::sin(two_pi / 5.0), std::cos(2.0 * two_pi / 5.0),
                    sign * std::sin(2.0 * two_pi / 5.0)});
        break;
      default:
        for (std::int64_t k = 0; k < p; ++k) {
          w.rot_cos[k] = std::cos(two_pi * static_cast<double>(k) / static_cast<double>(p));
          w.rot_sin[k] = sign * std::sin(two_pi * static_cast<double>(k) / static_cast<double>(p));
        }
        pass(g, p, span, sign, RadixOdd{p, &w});
        break;
    }
    span /= p;
  }

  if (w.nsquare > 0) exchange_squares(g, w);
  if (w.nfree > 1) permute_square_free(g, w);
}

}  // namespace kx
