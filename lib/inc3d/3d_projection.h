// Forward projection of an in-core volume onto a square image along the viewing direction of an
// Euler triple: every voxel above a threshold is moved to its projected position and spread onto
// the image with a scatter kernel, giving a plain projection, a binary mask of the projected area
// or a depth (surface) image.
//
// The volume is nx x ny x nz doubles (voxel (ix, iy, iz) at element
// iy + ny*((ix - 1) + nx*(iz - 1))); the projection nxo x nyo doubles in the image layout, with
// nxo = nyo = max(nx, ny, nz), or that plus its half (integer division) for the oblique mode, and
// its centre pc = nxo/2 + 1 on both axes. The caller provides the projection buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "inc3d/ang_lib.h"

namespace kx {

// The side of the projection inc3d_forward makes of an nx x ny x nz volume with this
// interpolation mode (the oblique mode "OB" and any other), 0 for an empty volume.
std::int64_t inc3d_forward_size(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                std::string_view interpolation_mode);

// Projects the volume. euler: (alpha, beta, gamma) in degrees; centre: the centre of rotation,
// rounded to whole voxels, (0, 0, 0) for (nx/2 + 1, ny/2 + 1, nz/2 + 1). Voxel v at d = voxel
// position - centre lands at X = pc + M11 dx + M12 dy + M13 dz, Y = pc + M21 dx + M22 dy + M23 dz,
// with M the transpose of rotmatrix's matrix, or for "OB" the shear matrix of optnarrow.
//
// Operation mode (first two characters): "PR" or "FO" projection (the scattered values add up),
// "MA" projection with every non-zero pixel then set to 1, "SU" surface: every pixel starts at
// -12.5 and keeps the largest depth 20*(M31 dx + M32 dy + M33 dz)/nz spread onto it with the wide
// tent (the interpolation mode is not read). Interpolation mode (first two characters): "BI"
// bilinear, "NE" nearest, "OB" nearest with the oblique matrix, "SI" windowed sinc, "SP" cubic,
// "NA" tent of the narrow widths max |M1j|, max |M2j|, "WI" tent of the wide widths sum |M1j|,
// sum |M2j| (weight 1/(wx*wy)^2), "HE" nothing spread (the projection stays 0).
//
// count: the voxels v != 0 with v >= threshold, visited in storage order. With the print flag a
// line of the three angles (F10.2), five blanks and the viewing direction (F10.4) is printed
// (not for "OB"). Voxels that land outside the projection add nothing. An unknown mode prints
// "**ERROR: No MODE_OF_OPERATION defined" or "**ERROR: No MODE_OF_INTERPOLATION defined" after
// an empty line; a volume or projection array too short for the sizes is refused with the
// count-guard message; each gives ierr 1 with nothing written. ierr 0 otherwise.
void inc3d_forward(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::span<double> projection, std::int64_t& nxo, std::int64_t& nyo,
                   const vec3& euler, const vec3& centre, std::string_view operation_mode,
                   std::string_view interpolation_mode, const double& threshold, std::int64_t& count,
                   const bool& print, std::int64_t& ierr);

}  // namespace kx
