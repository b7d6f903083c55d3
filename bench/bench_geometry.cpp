// Polar resampling of a 512 x 512 image and forward projection of a 128^3 volume. The figure
// reported is samples per second (polar samples, or voxels projected).
//
//   Polar/full       inc2d_cart_2_cyl, full turn, oversampling 4: 256 rings x 1024 angles
//   Polar/weighted   the same with the radial weighting
//   Project/<kernel> inc3d_forward of every voxel of a 128^3 volume at (30, 40, 50) degrees,
//                    with the bilinear, nearest, cubic and wide-tent scatter kernels
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "inc2d/interpol_polar.h"
#include "inc3d/3d_projection.h"

namespace {

constexpr std::int64_t kImage = 512;
constexpr std::int64_t kVolume = 128;

// The image is built on the first call and kept for the whole process, so both polar variants read
// the same 2 MiB of doubles and must not alter it. iy runs fastest: the sample at ix = 2, iy = 3
// lies at 2 * 512 + 3 = 1027.
const std::vector<double>& image() {
    static const std::vector<double> im = [] {
        std::vector<double> v(static_cast<std::size_t>(kImage * kImage));
        for (std::int64_t ix = 0; ix < kImage; ++ix)
            for (std::int64_t iy = 0; iy < kImage; ++iy)
                v[static_cast<std::size_t>(ix * kImage + iy)] =
                    std::sin(0.05 * static_cast<double>(ix)) * std::cos(0.03 * static_cast<double>(iy));
        return v;
    }();
    return im;
}

// Built once like the image and shared by the four kernel runs.
const std::vector<double>& volume() {
    static const std::vector<double> vol = [] {
        std::vector<double> v(static_cast<std::size_t>(kVolume * kVolume * kVolume));
        std::size_t k = 0;
        for (std::int64_t iz = 0; iz < kVolume; ++iz)
            for (std::int64_t ix = 0; ix < kVolume; ++ix)
                for (std::int64_t iy = 0; iy < kVolume; ++iy)
                    v[k++] = 1.5 + std::sin(0.1 * static_cast<double>(ix + 2 * iy + 3 * iz));
        return v;
    }();
    return vol;
}

void polar(benchmark::State& state, bool weighting) {
    const std::vector<double>& im = image();
    std::int64_t over = 4, nrings = 0, nangles = 0;
    // The sizes must be known before the output is allocated, and the same oversampling goes to
    // both calls: 256 rings of 1024 angles need 262144 values.
    kx::inc2d_cart2cyl_get_sizes(kImage, kImage, 0.0, 0.0, "FULL", over, nrings, nangles);
    std::vector<double> out(static_cast<std::size_t>(nrings * nangles));
    for (auto _ : state) {
        kx::inc2d_cart_2_cyl(im, out, kImage, kImage, 0.0, 0.0, nrings, nangles, "FULL", weighting, over);
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize this makes the compiler treat the output as read, so the
        // writes of each pass cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nrings * nangles);
}

void project(benchmark::State& state, const char* kernel) {
    const std::vector<double>& vol = volume();
    std::vector<double> out(static_cast<std::size_t>(kVolume * kVolume));
    std::int64_t nxo = 0, nyo = 0, count = 0, ierr = 0;
    for (auto _ : state) {
        kx::inc3d_forward(vol, kVolume, kVolume, kVolume, out, nxo, nyo, {30.0, 40.0, 50.0}, {0.0, 0.0, 0.0}, "PR",
                          kernel, 0.0, count, false, ierr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (ierr != 0) state.SkipWithError("projection failed");
    // count is multiplied by the iterations, so it has to be the number of voxels of a single call
    // and not a running total.
    state.SetItemsProcessed(state.iterations() * count);
}

// Without UseRealTime the rates are taken from the CPU time of the main thread, not from elapsed
// time.
BENCHMARK_CAPTURE(polar, full, false)->Name("Polar/full")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(polar, weighted, true)->Name("Polar/weighted")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(project, bilinear, "BI")->Name("Project/bilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(project, nearest, "NE")->Name("Project/nearest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(project, spline, "SP")->Name("Project/spline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(project, wide, "WI")->Name("Project/wide")->Unit(benchmark::kMillisecond);

}  // namespace
