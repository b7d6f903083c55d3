// The Fourier shell correlation of two volumes, as volcmp computes it for one pair.
//
//   Fsc/<engine>/<n>        both n^3 real volumes expanded to complex, transformed forward
//                           (inc3d_fft) and correlated shell by shell (inc3d_find_fsc_twixt_3dfts);
//                           the figure is one whole comparison, transforms included. The plans are
//                           made before timing starts, as in a run over many volumes of one size.
//   FscShells/<n>           the shell sums alone, on two transforms already made.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fft/cuda_dummy.h"
#include "inc3d/3d_dadadulib_fsc.h"
#include "inc3d/inc3d_fft_lib.h"

namespace {

std::vector<double> noise(std::size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

// Real values into the first half, expanded to (value, 0) pairs, transformed.
bool transform(const std::vector<double>& real, std::vector<double>& comp, std::int64_t n) {
    for (std::size_t i = 0; i < real.size(); ++i) {
        comp[2 * i] = real[i];
        comp[2 * i + 1] = 0.0;
    }
    std::int64_t ierr = 0;
    kx::inc3d_fft(comp, n, n, n, true, ierr);
    return ierr == 0;
}

struct Shells {
    explicit Shells(std::int64_t n)
        : nvox(static_cast<std::size_t>(n)), p1(nvox.size()), p2(nvox.size()), fsc(nvox.size()), info(nvox.size()) {}
    std::vector<std::int64_t> nvox;
    std::vector<double> p1, p2, fsc, info;
    double integral = 0;
    std::int64_t nring = 0;
};

void select_engine(bool use_fftw) {
    kx::fftw_module.use_fftw = use_fftw;
    kx::fftw_module.dbg_fftw = false;
    kx::cuda_module.use_cuda = false;
}

void Fsc(benchmark::State& state, bool use_fftw) {
    select_engine(use_fftw);
    const std::int64_t n = state.range(0);
    const auto voxels = static_cast<std::size_t>(n * n * n);
    const std::vector<double> v1 = noise(voxels, 1), v2 = noise(voxels, 2);
    std::vector<double> f1(2 * voxels), f2(2 * voxels);
    Shells s(n / 2);
    if (!transform(v1, f1, n)) {  // makes the plan
        state.SkipWithError("transform failed");
        return;
    }
    for (auto _ : state) {
        transform(v1, f1, n);
        transform(v2, f2, n);
        kx::inc3d_find_fsc_twixt_3dfts(f1, f2, n, n, n, s.nring, s.nvox, s.p1, s.p2, s.fsc, s.info, s.integral,
                                       false);
        benchmark::DoNotOptimize(s.fsc.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(voxels));
}

void FscShells(benchmark::State& state) {
    select_engine(true);
    const std::int64_t n = state.range(0);
    const auto voxels = static_cast<std::size_t>(n * n * n);
    std::vector<double> f1(2 * voxels), f2(2 * voxels);
    if (!transform(noise(voxels, 1), f1, n) || !transform(noise(voxels, 2), f2, n)) {
        state.SkipWithError("transform failed");
        return;
    }
    Shells s(n / 2);
    for (auto _ : state) {
        kx::inc3d_find_fsc_twixt_3dfts(f1, f2, n, n, n, s.nring, s.nvox, s.p1, s.p2, s.fsc, s.info, s.integral,
                                       false);
        benchmark::DoNotOptimize(s.fsc.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(voxels));
}

BENCHMARK_CAPTURE(Fsc, FFTW, true)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Fsc, BUILTIN, false)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FscShells)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
