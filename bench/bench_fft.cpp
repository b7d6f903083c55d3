// The centred 2D and 3D transforms of images and volumes held in memory, on both engines.
//
//   Fft2d/<engine>/<n>   forward then backward inc2d_fft2d (scaled) of an n x n complex image;
//                        the figure is one forward-and-backward pair. The plans are made before
//                        timing starts, as a run that transforms many images of one size would.
//   Fft3d/<engine>/<n>   forward then backward inc3d_fft of an n^3 complex volume, likewise.
//                        The built-in engine refuses 255 (3 * 5 * 17); FFTW takes any size.
//   VsFftw/Lines/<lines>/<n>, VsFftw/Volume/<n>
//                        inc2d_fft1d of <lines> lines of n, and inc3d_fft of an n^3 volume, on the
//                        FFTW engine (forward, then backward scaled), against a raw FFTW plan of
//                        the same transforms on the same data in the same run (one plan for all
//                        lines, resp. one 3D plan, made once, and the scaling loop). The time
//                        shown is the library's; the counters give both times in ms per pair and
//                        their ratio library / FFTW (aim: 1.5 or less).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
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

double seconds_of(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The library pair and the raw pair in turn on copies of the same data; the iteration time is
// the library's.
void compare(benchmark::State& state, const std::function<bool(std::vector<double>&)>& library,
             fftw_plan forward, fftw_plan backward, std::vector<double>& raw, double scale,
             const std::vector<double>& input) {
    std::vector<double> data = input;
    if (!library(data)) {
        state.SkipWithError("transform failed");
        return;
    }
    double t_library = 0.0, t_raw = 0.0;
    for (auto _ : state) {
        data = input;
        const double a = seconds_of([&] { library(data); });
        raw = input;
        const double b = seconds_of([&] {
            fftw_execute(forward);
            fftw_execute(backward);
            for (double& v : raw) v *= scale;
        });
        benchmark::DoNotOptimize(data.data());
        benchmark::DoNotOptimize(raw.data());
        state.SetIterationTime(a);
        t_library += a;
        t_raw += b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = 1e3 * t_library / n;
    state.counters["fftw_ms"] = 1e3 * t_raw / n;
    state.counters["ratio"] = t_library / t_raw;
}

std::vector<double> wave(std::size_t values) {
    std::vector<double> v(values);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<double>(i) * 1e-3) + (i % 7) * 0.1;
    return v;
}

void VsFftwLines(benchmark::State& state) {
    const std::int64_t lines = state.range(0), n = state.range(1);
    kx::fftw_module.use_fftw = true;
    kx::fftw_module.dbg_fftw = false;
    kx::cuda_module.use_cuda = false;
    const std::vector<double> input = wave(static_cast<std::size_t>(2 * lines * n));
    std::vector<double> raw(input.size());
    auto* c = reinterpret_cast<fftw_complex*>(raw.data());
    const int len = static_cast<int>(n);
    fftw_plan f = fftw_plan_many_dft(1, &len, static_cast<int>(lines), c, nullptr, 1, len, c, nullptr, 1, len,
                                     FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan b = fftw_plan_many_dft(1, &len, static_cast<int>(lines), c, nullptr, 1, len, c, nullptr, 1, len,
                                     FFTW_BACKWARD, FFTW_ESTIMATE);
    compare(
        state,
        [&](std::vector<double>& d) {
            std::int64_t ierr = 0;
            kx::inc2d_fft1d(d, lines, n, true, false, ierr);
            if (ierr == 0) kx::inc2d_fft1d(d, lines, n, false, true, ierr);
            return ierr == 0;
        },
        f, b, raw, 1.0 / static_cast<double>(n), input);
    fftw_destroy_plan(f);
    fftw_destroy_plan(b);
}

void VsFftwVolume(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    kx::fftw_module.use_fftw = true;
    kx::fftw_module.dbg_fftw = false;
    kx::cuda_module.use_cuda = false;
    const std::vector<double> input = wave(static_cast<std::size_t>(2 * n * n * n));
    std::vector<double> raw(input.size());
    auto* c = reinterpret_cast<fftw_complex*>(raw.data());
    const int m = static_cast<int>(n);
    fftw_plan f = fftw_plan_dft_3d(m, m, m, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan b = fftw_plan_dft_3d(m, m, m, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
    compare(
        state,
        [&](std::vector<double>& d) {
            std::int64_t ierr = 0;
            kx::inc3d_fft(d, n, n, n, true, ierr);
            if (ierr == 0) kx::inc3d_fft(d, n, n, n, false, ierr);
            return ierr == 0;
        },
        f, b, raw, 1.0 / static_cast<double>(n * n * n), input);
    fftw_destroy_plan(f);
    fftw_destroy_plan(b);
}

BENCHMARK(VsFftwLines)->Name("VsFftw/Lines")->Args({4096, 512})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VsFftwVolume)->Name("VsFftw/Volume")->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fft2d, FFTW, true)->Arg(1000)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fft2d, BUILTIN, false)->Arg(1000)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fft3d, FFTW, true)->Arg(255)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Fft3d, BUILTIN, false)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
