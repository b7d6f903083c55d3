// The built-in mixed-radix transform against FFTW 3 and against the defining sums.
#include "fft/singleton_lib.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;

using kx::testing_common::printed;

// ntot complex values, interleaved, uniform in -1 ... 1.
Vec random_values(std::int64_t ntot, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(static_cast<std::size_t>(2 * ntot));
  for (double& x : v) x = u(gen);
  return v;
}

// Transforms one dimension of interleaved data in place with the routine; returns ierr.
std::int64_t run(Vec& data, std::int64_t ntot, std::int64_t n, std::int64_t nspan, std::int64_t isn) {
  std::int64_t ierr = 0;
  singleton(std::span<double>(data), std::span<double>(data).subspan(1), ntot, n, nspan, isn, ierr);
  return ierr;
}

// The same transform by FFTW: `howmany` lines of n values, consecutive values `stride` apart
// and lines starting at the offsets of the outer blocks and inner positions.
Vec fftw_dim(const Vec& in, std::int64_t ntot, std::int64_t n, std::int64_t nspan, int sign) {
  Vec out = in;
  const std::int64_t jc = nspan / n;
  auto* z = reinterpret_cast<fftw_complex*>(out.data());
  const int nn = static_cast<int>(n);
  // One batch per outer block: jc lines interleaved with stride jc.
  fftw_plan plan = fftw_plan_many_dft(1, &nn, static_cast<int>(jc), z, nullptr, static_cast<int>(jc), 1, z,
                                      nullptr, static_cast<int>(jc), 1, sign, FFTW_ESTIMATE);
  for (std::int64_t o = 0; o < ntot / nspan; ++o) {
    fftw_complex* block = z + o * nspan;
    fftw_execute_dft(plan, block, block);
  }
  fftw_destroy_plan(plan);
  return out;
}

// Relative error ||x - y|| / ||y|| over all values.
double rel_error(const Vec& x, const Vec& y) {
  double diff = 0.0, norm = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    diff += (x[i] - y[i]) * (x[i] - y[i]);
    norm += y[i] * y[i];
  }
  return std::sqrt(diff / norm);
}

constexpr double kTol = 1e-12;

// Sizes of every kind the factoring meets: the special kernels 2, 3, 4, 5, odd primes up to 23,
// square factors (16 -> 4, odd squares, the square 2 of a remainder divisible by 4), several
// square-free factors up to the product 210, the middle factor 4, large powers, and a size whose
// factor list has 12 entries (3^9 * 8: 3 3 3 3 2 | 2 3 | 2 3 3 3 3).
const std::vector<std::int64_t> kSizes = {
    2,   3,   4,    5,    6,    7,    8,    9,     11,    12,    13,    16,    17,    19,    23,
    25,  27,  30,   32,   36,   46,   49,   64,    81,    92,    100,   120,   121,   143,   210,
    360, 420, 512,  529,  840,  1000, 1024, 1386,  2401,  4096,  6561,  15625, 59049, 65536, 157464,
    262144};

TEST(Singleton, OneDimensionAgreesWithFftw) {
  for (const std::int64_t n : kSizes) {
    const Vec x = random_values(n, static_cast<unsigned>(n));
    for (const int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
      Vec data = x;
      ASSERT_EQ(run(data, n, n, n, 2 * sign), 0) << "n=" << n;
      EXPECT_LT(rel_error(data, fftw_dim(x, n, n, n, sign)), kTol) << "n=" << n << " sign=" << sign;
    }
  }
}

TEST(Singleton, ForwardThenBackwardMultipliesByN) {
  for (const std::int64_t n : {6, 360, 1000, 4096, 157464}) {
    const Vec x = random_values(n, 7);
    Vec data = x;
    std::int64_t ierr = 5;  // success leaves ierr alone
    singleton(data, std::span<double>(data).subspan(1), n, n, n, -2, ierr);
    singleton(data, std::span<double>(data).subspan(1), n, n, n, +2, ierr);
    EXPECT_EQ(ierr, 5);
    Vec want = x;
    for (double& v : want) v *= static_cast<double>(n);
    EXPECT_LT(rel_error(data, want), kTol) << "n=" << n;
  }
}

// The defining sums: forward exp(-2 pi i jk/n), backward exp(+2 pi i jk/n), no scaling.
TEST(Singleton, SignConventionAgainstTheDefiningSum) {
  for (const std::int64_t n : {5, 12, 21, 44, 210}) {
    const Vec x = random_values(n, 11);
    for (const int dir : {-1, 1}) {
      Vec want(x.size());
      for (std::int64_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (std::int64_t j = 0; j < n; ++j) {
          const long double arg = dir * 2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) /
                                  static_cast<long double>(n);
          sum += std::complex<long double>(x[2 * j], x[2 * j + 1]) * std::polar(1.0L, arg);
        }
        want[2 * k] = static_cast<double>(sum.real());
        want[2 * k + 1] = static_cast<double>(sum.imag());
      }
      Vec data = x;
      ASSERT_EQ(run(data, n, n, n, 2 * dir), 0);
      EXPECT_LT(rel_error(data, want), kTol) << "n=" << n << " dir=" << dir;
    }
  }
}

TEST(Singleton, ImpulseAndPureFrequency) {
  const std::int64_t n = 60;
  Vec impulse(2 * n, 0.0);
  impulse[0] = 1.0;
  ASSERT_EQ(run(impulse, n, n, n, -2), 0);
  for (std::int64_t k = 0; k < n; ++k) {
    EXPECT_NEAR(impulse[2 * k], 1.0, 1e-15);
    EXPECT_NEAR(impulse[2 * k + 1], 0.0, 1e-15);
  }
  Vec wave(2 * n);
  for (std::int64_t j = 0; j < n; ++j) {
    wave[2 * j] = std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / n);
    wave[2 * j + 1] = std::sin(2.0 * std::numbers::pi * static_cast<double>(j) / n);
  }
  ASSERT_EQ(run(wave, n, n, n, -2), 0);
  for (std::int64_t k = 0; k < n; ++k) {
    EXPECT_NEAR(wave[2 * k], k == 1 ? static_cast<double>(n) : 0.0, 1e-12) << k;
    EXPECT_NEAR(wave[2 * k + 1], 0.0, 1e-12) << k;
  }
}

// A volume of n1 x n2 x n3 (n1 fastest): one call per dimension, each with its own span, gives
// FFTW's 3D transform; a single middle or slowest dimension gives FFTW's batch of lines.
TEST(Singleton, DimensionsThroughTheirSpans) {
  struct Shape {
    std::int64_t n1, n2, n3;
  };
  for (const Shape s : {Shape{8, 6, 5}, Shape{12, 9, 10}, Shape{7, 16, 3}, Shape{30, 1, 4}}) {
    const std::int64_t ntot = s.n1 * s.n2 * s.n3;
    const Vec x = random_values(ntot, 3);
    for (const int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
      Vec data = x;
      ASSERT_EQ(run(data, ntot, s.n1, s.n1, 2 * sign), 0);
      ASSERT_EQ(run(data, ntot, s.n2, s.n1 * s.n2, 2 * sign), 0);
      ASSERT_EQ(run(data, ntot, s.n3, ntot, 2 * sign), 0);
      Vec want = x;
      auto* z = reinterpret_cast<fftw_complex*>(want.data());
      fftw_plan plan = fftw_plan_dft_3d(static_cast<int>(s.n3), static_cast<int>(s.n2), static_cast<int>(s.n1), z,
                                        z, sign, FFTW_ESTIMATE);
      fftw_execute(plan);
      fftw_destroy_plan(plan);
      EXPECT_LT(rel_error(data, want), kTol) << s.n1 << "x" << s.n2 << "x" << s.n3 << " sign=" << sign;

      Vec middle = x;
      ASSERT_EQ(run(middle, ntot, s.n2, s.n1 * s.n2, 2 * sign), 0);
      if (s.n2 > 1) {
        EXPECT_LT(rel_error(middle, fftw_dim(x, ntot, s.n2, s.n1 * s.n2, sign)), kTol);
      }
      Vec slowest = x;
      ASSERT_EQ(run(slowest, ntot, s.n3, ntot, 2 * sign), 0);
      EXPECT_LT(rel_error(slowest, fftw_dim(x, ntot, s.n3, ntot, sign)), kTol);
    }
  }
}

// Real and imaginary parts in two separate arrays (stride 1), and interleaved with a third value
// between the pairs (stride 3) that the transform must not touch.
TEST(Singleton, OtherStrides) {
  const std::int64_t n = 180;
  const Vec x = random_values(n, 5);
  const Vec want = fftw_dim(x, n, n, n, FFTW_FORWARD);
  Vec re(n), im(n);
  for (std::int64_t j = 0; j < n; ++j) {
    re[j] = x[2 * j];
    im[j] = x[2 * j + 1];
  }
  std::int64_t ierr = 0;
  singleton(re, im, n, n, n, -1, ierr);
  ASSERT_EQ(ierr, 0);
  Vec got(2 * n);
  for (std::int64_t j = 0; j < n; ++j) {
    got[2 * j] = re[j];
    got[2 * j + 1] = im[j];
  }
  EXPECT_LT(rel_error(got, want), kTol);

  Vec wide(3 * n - 1);
  for (std::int64_t j = 0; j < n; ++j) {
    wide[3 * j] = x[2 * j];
    wide[3 * j + 1] = x[2 * j + 1];
    if (3 * j + 2 < 3 * n - 1) wide[3 * j + 2] = 99.0;
  }
  singleton(wide, std::span<double>(wide).subspan(1), n, n, n, -3, ierr);
  ASSERT_EQ(ierr, 0);
  for (std::int64_t j = 0; j < n; ++j) {
    got[2 * j] = wide[3 * j];
    got[2 * j + 1] = wide[3 * j + 1];
    if (3 * j + 2 < 3 * n - 1) {
      ASSERT_EQ(wide[3 * j + 2], 99.0) << j;
    }
  }
  EXPECT_LT(rel_error(got, want), kTol);
}

TEST(Singleton, LengthOneChangesNothing) {
  Vec data = {1.5, -2.5, 3.0, 4.0};
  const Vec before = data;
  std::int64_t ierr = 7;
  const std::string out = printed([&] { singleton(data, std::span<double>(data).subspan(1), 2, 1, 1, -2, ierr); });
  EXPECT_EQ(data, before);
  EXPECT_EQ(ierr, 7);
  EXPECT_EQ(out, "");
}

const std::string kIncompatible =
    "\n **ERROR: Array dimensions incompatible with Singleton algorithm (SINGLETON)\n";
const std::string kPrimeLimit = "          Array dimensions must be factorisable with prime factors < 23\n";
const std::string kFreeLimit = "          Array dimensions must be factorisable with fewer than 209 factors\n";

// Refused sizes print the two lines, set ierr and leave the data as they were.
TEST(Singleton, RefusedSizes) {
  struct Case {
    std::int64_t n;
    std::string limit;
  };
  const std::vector<Case> cases = {
      {29, kPrimeLimit},    {31, kPrimeLimit},   {58, kPrimeLimit},  {29 * 29, kPrimeLimit},
      {2 * 3 * 29, kPrimeLimit},                 {1000003, kPrimeLimit},
      {2310, kFreeLimit},   {4095, kFreeLimit},  {2 * 11 * 23, kFreeLimit}, {19 * 23, kFreeLimit},
      {4 * 9 * 2 * 3 * 5 * 11, kFreeLimit},
  };
  for (const auto& c : cases) {
    Vec data = random_values(c.n, 1);
    const Vec before = data;
    std::int64_t ierr = 0;
    const std::string out = printed([&] { ierr = run(data, c.n, c.n, c.n, -2); });
    EXPECT_EQ(ierr, 1) << c.n;
    EXPECT_EQ(out, kIncompatible + c.limit) << c.n;
    EXPECT_EQ(data, before) << c.n;
  }
}

// Sizes that do not fit each other or the arrays are refused before anything is touched.
TEST(Singleton, InconsistentSizesAndShortArrays) {
  struct Case {
    std::int64_t size, ntot, n, nspan, isn;
    std::string message;
  };
  const std::vector<Case> cases = {
      {24, 12, 5, 12, -2, " **ERROR: Transform length 5, span 12 and total 12 do not fit each other (SINGLETON)"},
      {24, 12, 4, 8, -2, " **ERROR: Transform length 4, span 8 and total 12 do not fit each other (SINGLETON)"},
      {24, 12, 8, 4, -2, " **ERROR: Transform length 8, span 4 and total 12 do not fit each other (SINGLETON)"},
      {24, 12, 4, 24, 2, " **ERROR: Transform length 4, span 24 and total 12 do not fit each other (SINGLETON)"},
      {22, 12, 12, 12, -2,
       " **ERROR: 12 complex values at stride 2 do not fit arrays of 22 and 21 values (SINGLETON)"},
      {24, 12, 12, 12, 4,
       " **ERROR: 12 complex values at stride 4 do not fit arrays of 24 and 23 values (SINGLETON)"},
      {24, 12, 12, 12, 0, " **ERROR: Direction and stride isn = 0 (SINGLETON)"},
      {24, 12, 12, 12, INT64_MIN, " **ERROR: Direction and stride isn = -9223372036854775808 (SINGLETON)"},
  };
  for (const auto& c : cases) {
    Vec data = random_values(c.size / 2, 2);
    data.resize(static_cast<std::size_t>(c.size));
    const Vec before = data;
    std::int64_t ierr = 0;
    const std::string out = printed([&] { ierr = run(data, c.ntot, c.n, c.nspan, c.isn); });
    EXPECT_EQ(ierr, 1) << c.message;
    EXPECT_EQ(out, "\n" + c.message + "\n");
    EXPECT_EQ(data, before) << c.message;
  }
}

}  // namespace
}  // namespace kx
