// The storage order of the 2D test images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::testing_inc2d {

// Index of pixel (ix, iy), 1-based, of an image of nx lines of ny values.
inline std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * (ix - 1));
}

}  // namespace kx::testing_inc2d
