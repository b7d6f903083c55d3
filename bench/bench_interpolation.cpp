// Sampling speed of the interpolation kernels on a 1024 x 1024 image, as an image rotation
// samples it: every output pixel reads the source at its position rotated by 7 degrees about
// the centre. The figure reported is samples per second.
//
//   Rotate/bilinear      all 1024 x 1024 output pixels, bilinear kernel
//   Rotate/spline        all output pixels, cubic convolution kernel
//   Rotate/sinc/<rows>   the first <rows> output lines, windowed sinc (32-pixel Hann window,
//                        34 x 34 taps a sample)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "inc2d/interpol_lib.h"

namespace {

constexpr std::int64_t kN = 1024;

const std::vector<double>& source() {
    static const std::vector<double> im = [] {
        std::vector<double> v(static_cast<std::size_t>(kN * kN));
        for (std::int64_t ix = 0; ix < kN; ++ix)
            for (std::int64_t iy = 0; iy < kN; ++iy)
                v[static_cast<std::size_t>(ix * kN + iy)] =
                    std::sin(0.05 * static_cast<double>(ix)) * std::cos(0.03 * static_cast<double>(iy));
        return v;
    }();
    return im;
}

void rotate(benchmark::State& state, kx::InterpolationKernel kernel, std::int64_t rows) {
    const std::vector<double>& im = source();
    const double a = 7.0 * 3.141592653589793 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double centre = static_cast<double>(kN / 2 + 1);
    std::vector<double> out(static_cast<std::size_t>(rows * kN));
    for (auto _ : state) {
        for (std::int64_t ix = 1; ix <= rows; ++ix) {
            const double dx = static_cast<double>(ix) - centre;
            for (std::int64_t iy = 1; iy <= kN; ++iy) {
                const double dy = static_cast<double>(iy) - centre;
                const double x = centre + c * dx - s * dy;
                const double y = centre + s * dx + c * dy;
                out[static_cast<std::size_t>((ix - 1) * kN + iy - 1)] =
                    kx::inc2d_sample(kernel, x, y, im, kN, kN);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows * kN);
}

void BM_RotateBilinear(benchmark::State& state) { rotate(state, kx::InterpolationKernel::bilinear, kN); }
void BM_RotateSpline(benchmark::State& state) { rotate(state, kx::InterpolationKernel::spline, kN); }
void BM_RotateSinc(benchmark::State& state) { rotate(state, kx::InterpolationKernel::sinc, state.range(0)); }

BENCHMARK(BM_RotateBilinear)->Name("Rotate/bilinear")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateSpline)->Name("Rotate/spline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateSinc)->Name("Rotate/sinc")->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
