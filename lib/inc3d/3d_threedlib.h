// Exact rearrangements of the voxels of an in-memory volume (the layout of 3d_dadadulib.h):
// reversal of the order along an axis.
//
// Each routine copies the source into the destination first and then exchanges pairs inside the
// destination, so source and destination may be the same array. A volume that does not fit one
// of the spans is refused with the count-guard message of the vector primitives, the destination
// left as it was.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// destination(ix, iy, iz) = source(nx + 1 - ix, iy, iz).
void inc3d_restack_x(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz);
// destination(ix, iy, iz) = source(ix, iy, nz + 1 - iz): the order of the sections reversed.
void inc3d_restack_z(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz);

}  // namespace kx
