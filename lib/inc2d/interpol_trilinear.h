// Trilinear sampling of a volume at a real-valued position: three readers of an in-core volume
// and one of a volume kept on disk through the plane cache.
//
// Positions are 1-based real voxel coordinates. On each axis the lower corner is i0 = trunc(c)
// for c > 0 and trunc(c - 1) for c <= 0, the upper one i0 + 1, the fraction f = c - i0. A whole
// position above zero reads its voxel alone; any other reads the eight corners and interpolates
// trilinearly. Voxels outside the volume read 0.
#pragma once

#include <cstdint>
#include <span>

#include "excore/3d_bufflib.h"

namespace kx {

// The trilinear value added to result (the name is historical: it does not use a spline).
void inc3d_get_spline(double& result, const double& x, const double& y, const double& z,
                      std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz);
// The trilinear value added to result.
void inc3d_get_trilinear(double& result, const double& x, const double& y, const double& z,
                         std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& nz);
// The trilinear value stored in result.
void inc3d_intp_backtrilin(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                           const std::int64_t& nz, const double& x, const double& y, const double& z,
                           double& result);
// The trilinear value of volume loc3d read through the plane cache (get_voxel_buf), stored in
// result with status 0; a loc3d below 1 becomes 1. When the cache cannot deliver a voxel the
// routine stops with status 1 and result unchanged.
void backtrilin(double& result, std::int64_t& loc3d, const double& x, const double& y, const double& z,
                PlaneCache& cache, std::int64_t& status);

}  // namespace kx
