// Exact rearrangements of 2D images held in memory.
//
// Image: nx lines of ny doubles, pixel (ix, iy) at element iy + ny*(ix - 1), counted from 1.
// Buffers belong to the caller. Failures are printed after an empty line and returned as ierr 1;
// nothing here ends the program.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Places the real nx x ny source into an nx_out x ny_out destination of zeros, in lines
// (nx_out - nx)/2 + 1 ... and pixels (ny_out - ny)/2 + 1 ...; ierr 0. A smaller output size
// ("**ERROR: Too small output image size (INC2D_SHORT)" with both sizes) or complex data
// ("**ERROR: Complex images are not allowed (INC2D_SHORT)") give ierr 1, the destination
// untouched, as does a size whose data do not fit the spans (the count-guard message). The
// source and the destination must be different arrays.
void inc2d_pad(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nx_out, const std::int64_t& ny_out,
               const bool& is_complex, std::int64_t& ierr);

}  // namespace kx
