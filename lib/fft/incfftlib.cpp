// Centred in-core transforms and their centring rotations.
#include "fft/incfftlib.h"

#include <cstddef>

#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// True when nlines lines of n items of `per_item` doubles fit the span; the product is formed
// only after it is known not to overflow.
bool lines_fit(std::int64_t nlines, std::int64_t n, std::int64_t per_item, std::size_t size,
               const char* routine) {
    if (!vector_count_fits(n, per_item, size, per_item == 1 ? "elements a line" : "complex elements a line",
                           routine))
        return false;
    const std::int64_t per_line = n * per_item;  // cannot overflow: it fits the span
    return vector_count_fits(nlines, per_line, size, "lines", routine);
}

}  // namespace

void inc2d_sectorize_1d_real(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward) {
    if (nlines <= 0 || n <= 1) return;
    if (!lines_fit(nlines, n, 1, data.size(), "INC2D_SECTORIZE_1D_REAL")) return;
    const std::int64_t h = n / 2;
    const std::size_t len = static_cast<std::size_t>(n);
    for (std::int64_t l = 0; l < nlines; ++l) {
        std::span<double> line = data.subspan(static_cast<std::size_t>(l) * len, len);
        if (n % 2 == 0) {
            // The two halves change places; forward and backward are the same exchange.
            vr_exchange(line.first(static_cast<std::size_t>(h)), line.subspan(static_cast<std::size_t>(h)), h);
        } else {
            // forward: new(i) = old(i + n/2), backward: new(i) = old(i - n/2), cyclically.
            vr_cyclical_shift(line, n, forward ? h : -h);
        }
    }
}

void inc2d_sectorize_1d_comp(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward) {
    if (nlines <= 0 || n <= 1) return;
    if (!lines_fit(nlines, n, 2, data.size(), "INC2D_SECTORIZE_1D_COMP")) return;
    const std::int64_t h = n / 2;
    const std::size_t len = 2 * static_cast<std::size_t>(n);
    for (std::int64_t l = 0; l < nlines; ++l) {
        std::span<double> line = data.subspan(static_cast<std::size_t>(l) * len, len);
        if (n % 2 == 0) {
            vc_exchange(line.first(2 * static_cast<std::size_t>(h)),
                        line.subspan(2 * static_cast<std::size_t>(h)), h);
        } else {
            vc_cyclical_shift(line, n, forward ? h : -h);
        }
    }
}

}  // namespace kx
