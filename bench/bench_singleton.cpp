// The built-in mixed-radix transform next to FFTW 3 (double, plans made with the estimate flag
// as the suite makes them), on the same interleaved data, in place.
//
//   Singleton/<n>, Fftw/<n>          one forward line of n complex values
//   Singleton2d/<n>, Fftw2d/<n>      one forward n x n image (Singleton: one call per dimension)
//
// 4095 = 3^2 5 7 13 is beyond the built-in transform (more than 210 for its square-free part), so
// the odd sizes here are 1000 and 3600.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fft/singleton_lib.h"

namespace {

std::vector<double> values(std::int64_t ntot) {
  std::vector<double> v(static_cast<std::size_t>(2 * ntot));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.37 * static_cast<double>(i));
  return v;
}

void Singleton(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<double> data = values(n);
  std::int64_t ierr = 0;
  for (auto _ : state) {
    kx::singleton(data, std::span<double>(data).subspan(1), n, n, n, -2, ierr);
    benchmark::DoNotOptimize(data.data());
  }
  if (ierr != 0) state.SkipWithError("size refused");
  state.SetItemsProcessed(state.iterations() * n);
}

void Fftw(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<double> data = values(n);
  auto* z = reinterpret_cast<fftw_complex*>(data.data());
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), z, z, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(data.data());
  }
  fftw_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n);
}

void Singleton2d(benchmark::State& state) {
  const std::int64_t n = state.range(0), ntot = n * n;
  std::vector<double> data = values(ntot);
  std::int64_t ierr = 0;
  for (auto _ : state) {
    kx::singleton(data, std::span<double>(data).subspan(1), ntot, n, n, -2, ierr);
    kx::singleton(data, std::span<double>(data).subspan(1), ntot, n, ntot, -2, ierr);
    benchmark::DoNotOptimize(data.data());
  }
  if (ierr != 0) state.SkipWithError("size refused");
  state.SetItemsProcessed(state.iterations() * ntot);
}

void Fftw2d(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<double> data = values(n * n);
  auto* z = reinterpret_cast<fftw_complex*>(data.data());
  fftw_plan plan = fftw_plan_dft_2d(static_cast<int>(n), static_cast<int>(n), z, z, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(data.data());
  }
  fftw_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(Singleton)->Arg(1024)->Arg(4096)->Arg(1000)->Arg(3600)->Arg(65536);
BENCHMARK(Fftw)->Arg(1024)->Arg(4096)->Arg(1000)->Arg(3600)->Arg(65536);
BENCHMARK(Singleton2d)->Arg(512)->Arg(360)->Unit(benchmark::kMillisecond);
BENCHMARK(Fftw2d)->Arg(512)->Arg(360)->Unit(benchmark::kMillisecond);

}  // namespace
