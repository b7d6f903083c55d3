// Median and block filters of images in memory; the figure reported is pixels per second.
//
//   MedianSlow/<w>     the sorting median filter, w x w window, 1024 x 1024 image
//   MedianFast/<w>     the running-histogram median filter, w x w window, on its largest image
//                      (128 x 128) of integer grey levels 0 ... 255
//   BlockFilter/<n>    the periodic box mean, n x n block, 1024 x 1024 image (cost independent of n)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "inc2d/dadadulib_filters.h"

namespace {

std::vector<double> test_image(std::int64_t nx, std::int64_t ny) {
    std::vector<double> d(static_cast<std::size_t>(nx * ny));
    for (std::int64_t i = 0; i < nx * ny; ++i)
        d[static_cast<std::size_t>(i)] = std::floor(128.0 + 100.0 * std::sin(0.37 * static_cast<double>(i)) *
                                                                std::cos(1e-3 * static_cast<double>(i)));
    return d;
}

void MedianSlow(benchmark::State& state) {
    const std::int64_t n = 1024, w = state.range(0);
    const std::vector<double> in = test_image(n, n);
    std::vector<double> out(in.size());
    std::int64_t ierr = 0;
    for (auto _ : state) {
        kx::inc2d_median_filter_slow(in, out, n, n, w, w, ierr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(MedianSlow)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

void MedianFast(benchmark::State& state) {
    const std::int64_t n = 128, w = state.range(0);
    const std::vector<double> in = test_image(n, n);
    std::vector<double> work(in.size());
    std::int64_t ierr = 0;
    for (auto _ : state) {
        work = in;
        kx::inc2d_median_filter(work, n, n, 0, 255, w, w, ierr);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(MedianFast)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

void BlockFilter(benchmark::State& state) {
    const std::int64_t n = 1024, b = state.range(0);
    const std::vector<double> in = test_image(n, n);
    std::vector<double> out(in.size());
    std::int64_t ierr = 0;
    double factor = 1.0;
    for (auto _ : state) {
        kx::inc2d_block_filter(in, out, n, n, b, false, factor, ierr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BlockFilter)->Arg(3)->Arg(31)->Unit(benchmark::kMillisecond);

}  // namespace
