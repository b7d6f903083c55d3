// Small helpers the 2D image routines share; not part of the library's interface.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/unx_io_lib.h"

namespace kx::inc2d_detail {

// An empty line, then the message as a free-form line on unit 6.
inline void say(std::string_view line) {
    write_empty(6);
    write_free(6, line);
}

// nx*ny, 0 when a size is below 1; an overflowing product becomes a count no buffer can hold,
// which the count guard refuses.
inline std::int64_t count_of(std::int64_t nx, std::int64_t ny) {
    std::int64_t n = 0;
    if (nx < 1 || ny < 1) return 0;
    if (__builtin_mul_overflow(nx, ny, &n)) return INT64_MAX / 4;
    return n;
}

// The sum of the weights, sw, and of the weighted values, swv, over the first n pixels; false
// after "**ERROR: Mask holds no pixel above 0 (routine)" when sw is not above 0.
inline bool mask_sums(std::span<const double> values, std::span<const double> weights, std::int64_t n,
                      const std::string& routine, double& sw, double& swv) {
    sw = 0.0;
    swv = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        sw += weights[i];
        swv += values[i] * weights[i];
    }
    if (sw > 0.0) return true;
    say("**ERROR: Mask holds no pixel above 0 (" + routine + ")");
    return false;
}

}  // namespace kx::inc2d_detail
