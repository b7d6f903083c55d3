// The centred 2D and 3D transforms of images and volumes held in memory, on both engines.
//
//   Fft2d/<engine>/<n>   forward then backward inc2d_fft2d (scaled) of an n x n complex image;
//                        the figure is one forward-and-backward pair. The plans are made before
//                        timing starts, as a run that transforms many images of one size would.
//   Fft3d/<engine>/<n>   forward then backward inc3d_fft of an n^3 complex volume, likewise.
//                        The built-in engine refuses 255 (3 * 5 * 17); FFTW takes any size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fft/cuda_dummy.h"
#include "fft/fft_lib.h"
#include "inc3d/inc3d_fft_lib.h"

namespace {

void Fft2d(benchmark::State& state, bool use_fftw) {
    const std::int64_t n = state.range(0);
    kx::fftw_module.use_fftw = use_fftw;
    kx::fftw_module.dbg_fftw = false;
    kx::cuda_module.use_cuda = false;
    std::vector<double> data(static_cast<std::size_t>(2 * n * n));
    for (std::size_t i = 0; i < data.size(); i += 2) data[i] = std::sin(static_cast<double>(i) * 1e-3);
    std::int64_t nx = n, ny = n, ierr = 0;
    kx::inc2d_fft2d(data, nx, ny, true, true, false, ierr);
    kx::inc2d_fft2d(data, nx, ny, false, true, false, ierr);
    if (ierr != 0) {
        state.SkipWithError("transform failed");
        return;
    }
    for (auto _ : state) {
        kx::inc2d_fft2d(data, nx, ny, true, true, false, ierr);
        kx::inc2d_fft2d(data, nx, ny, false, true, false, ierr);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

void Fft3d(benchmark::State& state, bool use_fftw) {
    const std::int64_t n = state.range(0);
    kx::fftw_module.use_fftw = use_fftw;
    kx::fftw_module.dbg_fftw = false;
    kx::cuda_module.use_cuda = false;
    std::vector<double> data(static_cast<std::size_t>(2 * n * n * n));
    for (std::size_t i = 0; i < data.size(); i += 2) data[i] = std::sin(static_cast<double>(i) * 1e-3);
    std::int64_t ierr = 0;
    kx::inc3d_fft(data, n, n, n, true, ierr);
    if (ierr == 0) kx::inc3d_fft(data, n, n, n, false, ierr);
    if (ierr != 0) {
        state.SkipWithError("transform failed");
        return;
    }
    for (auto _ : state) {
        kx::inc3d_fft(data, n, n, n, true, ierr);
        kx::inc3d_fft(data, n, n, n, false, ierr);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n * n);
}

BENCHMARK_CAPTURE(Fft2d, FFTW, true)->Arg(1000)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fft2d, BUILTIN, false)->Arg(1000)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fft3d, FFTW, true)->Arg(255)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Fft3d, BUILTIN, false)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
