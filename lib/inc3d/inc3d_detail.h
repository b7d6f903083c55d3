// Small helpers the 3D volume routines share; not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx::inc3d_detail {

// An empty line, then the message as a free-form line on unit 6.
inline void say(std::string_view line) {
    write_empty(6);
    write_free(6, line);
}

// nx*ny*nz; 0 (after a message) when a size is below 1; an overflowing product becomes a count
// no array can hold, which the count guard refuses.
inline std::int64_t volume_count(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::string_view routine) {
    if (nx < 1 || ny < 1 || nz < 1) {
        say("**ERROR: Volume sizes " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
            std::to_string(nz) + " must be at least 1 (" + std::string(routine) + ")");
        return 0;
    }
    std::int64_t n = 0;
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) return INT64_MAX / 4;
    return n;
}

// True when n elements of per doubles fit a span of `size` doubles (the count-guard message
// otherwise).
inline bool fits(std::int64_t n, std::int64_t per, std::size_t size, const std::string& routine) {
    return vector_count_fits(n, per, size, per == 2 ? "complex elements" : "values", routine.c_str());
}

// Transforms the complex volume in place, forward or reverse; false after
// "**ERROR: Cannot create forward 3D FT (routine)" (or "reverse").
inline bool transform_3d(std::span<double> work, std::int64_t nx, std::int64_t ny, std::int64_t nz, bool forward,
                         const std::string& routine) {
    std::int64_t status = 0;
    inc3d_fft(work, nx, ny, nz, forward, status);
    if (status == 0) return true;
    say(std::string("**ERROR: Cannot create ") + (forward ? "forward" : "reverse") + " 3D FT (" + routine + ")");
    return false;
}

}  // namespace kx::inc3d_detail
