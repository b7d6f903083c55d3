// Test helpers of the centred transforms: a naive centred DFT, random data, print-out capture
// and the engine switch.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "fft/cuda_dummy.h"

namespace kx::testing_fft {

using Vec = std::vector<double>;
using cd = std::complex<double>;

// The naive transform of an interleaved complex array of sizes dims (slowest first), origin at
// n/2 + 1 of every axis, exponent sign `sign`, unscaled.
inline Vec naive_dft(const Vec& in, const std::vector<std::int64_t>& dims, int sign) {
    // Counts complex elements, so the input must hold 2 * total doubles.
    std::int64_t total = 1;
    for (auto d : dims) total *= d;
    // Separable: one axis after the other.
    std::vector<cd> a(static_cast<std::size_t>(total));
    for (std::int64_t i = 0; i < total; ++i) a[static_cast<std::size_t>(i)] = {in[2 * i], in[2 * i + 1]};
    // inner is the number of elements behind the current axis and outer the number of index
    // combinations before it. For sizes 4, 3, 2 the pairs (outer, inner) are (1, 6), (4, 2) and
    // (12, 1), and element j of a row lies at (o * n + j) * inner + in_.
    std::int64_t inner = total;
    std::int64_t outer = 1;
    for (std::size_t axis = 0; axis < dims.size(); ++axis) {
        const std::int64_t n = dims[axis];
        inner /= n;
        // Each output element needs all n inputs of its row, so the results go to a second array
        // and are swapped in after the axis is done.
        std::vector<cd> b(a.size());
        std::vector<cd> w(static_cast<std::size_t>(n * n));
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t j = 0; j < n; ++j) {
                // Subtracting n / 2 puts the zero of both index ranges on the centre: for n = 4
                // the 0-based index 2 has phase 0 throughout.
                const double ph = sign * 2.0 * M_PI * static_cast<double>((k - n / 2) * (j - n / 2)) / static_cast<double>(n);
                w[static_cast<std::size_t>(k * n + j)] = {std::cos(ph), std::sin(ph)};
            }
        for (std::int64_t o = 0; o < outer; ++o)
            for (std::int64_t in_ = 0; in_ < inner; ++in_)
                for (std::int64_t k = 0; k < n; ++k) {
                    cd s = 0;
                    for (std::int64_t j = 0; j < n; ++j)
                        s += w[static_cast<std::size_t>(k * n + j)] * a[static_cast<std::size_t>((o * n + j) * inner + in_)];
                    b[static_cast<std::size_t>((o * n + k) * inner + in_)] = s;
                }
        a.swap(b);
        outer *= n;
    }
    Vec out(static_cast<std::size_t>(2 * total));
    for (std::int64_t i = 0; i < total; ++i) {
        out[static_cast<std::size_t>(2 * i)] = a[static_cast<std::size_t>(i)].real();
        out[static_cast<std::size_t>(2 * i + 1)] = a[static_cast<std::size_t>(i)].imag();
    }
    return out;
}

// A fixed seed gives the same numbers in each run, so a failure can be repeated.
inline Vec random_values(std::size_t count, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec v(count);
    for (auto& x : v) x = u(gen);
    return v;
}

inline double max_diff(const Vec& a, const Vec& b) {
    // Arrays of different length give infinity, so that no tolerance accepts them.
    double m = a.size() == b.size() ? 0.0 : INFINITY;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

using testing_common::printed;

enum class Engine { Fftw, Builtin };
inline const char* engine_name(Engine e) { return e == Engine::Fftw ? "FFTW" : "BUILTIN"; }

// Selects the engine for one test and restores the engine state afterwards.
class EngineScope {
  public:
    // The global switches are copied in the initialiser list, before the body changes them. Nested
    // scopes restore correctly because the inner one ends first.
    explicit EngineScope(Engine e) : cuda_(cuda_module), fftw_(fftw_module) {
        // CUDA is off for both engines, so only use_fftw decides between them.
        cuda_module.use_cuda = false;
        cuda_module.dbg_cuda = false;
        fftw_module.use_fftw = e == Engine::Fftw;
        fftw_module.dbg_fftw = false;
    }
    ~EngineScope() {
        cuda_module = cuda_;
        fftw_module = fftw_;
    }

  private:
    CudaModule cuda_;
    FftwModule fftw_;
};

}  // namespace kx::testing_fft
