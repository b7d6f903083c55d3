// Geometric resampling of in-memory volumes (the layout of 3d_dadadulib.h): sub-voxel and cyclic
// shifts, rotation by an Euler triple, zoom about the centre, resampling to a new size, and the
// two centrings (centre of mass, centre of point symmetry).
//
// Centre c = (nx/2 + 1, ny/2 + 1, nz/2 + 1), integer division. A positive shift moves the content
// towards higher indices. Destinations are distinct from sources and every destination voxel is
// written; voxels without a source value become 0. The interpolated routines sample trilinearly
// (interpol_trilinear.h). A volume that does not fit its spans is refused with the count-guard
// message of the vector primitives and the destination is left as it was.
#pragma once

#include <cstdint>
#include <span>

#include "inc3d/ang_lib.h"

namespace kx {

// destination(p) = source(p - shift), trilinear between trunc(q) and trunc(q) + 1 on each axis
// for a source position q inside [1, n] on every axis (a neighbour beyond n is dropped, so q = n
// reads the edge voxel alone); 0 elsewhere.
void inc3d_shift(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                 const std::int64_t& ny, const std::int64_t& nz, const double& x_shift, const double& y_shift,
                 const double& z_shift);
// destination(i) = source(i - shift) with every index wrapped cyclically into 1..n.
void inc3d_shift_int(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const std::int64_t& x_shift,
                     const std::int64_t& y_shift, const std::int64_t& z_shift);

// The centre of mass of the voxels with value >= threshold within the radius (converted in place
// by get1radius with min(nx, ny) and nz) about c: centre = c + mean offset, shift = -mean offset
// (0 when the selected values sum to 0).
void inc3d_find_center_mass(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                            const std::int64_t& nz, const double& threshold, double& radius, double& x_centre,
                            double& y_centre, double& z_centre, double& x_shift, double& y_shift,
                            double& z_shift);
// Moves the centre of mass to c (inc3d_shift by the shift found). A failed scratch allocation
// ends the program ("DENS_LOCAL", "INC3D_CENTER_MASS").
void inc3d_center_mass(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                       const std::int64_t& nz, const double& threshold, double& radius, double& x_shift,
                       double& y_shift, double& z_shift);
// Moves the centre of point symmetry to c: half the translation that aligns the volume onto its
// inversion through c, applied with inc3d_shift. ierr 1 after a message when a scratch volume
// cannot be had or the alignment fails, the volume then unchanged.
void inc3d_center_mirror(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& nz, double& x_shift, double& y_shift, double& z_shift,
                         std::int64_t& ierr);

// Rotation by the Euler triple (alpha, beta, gamma, degrees; R = rotmatrix) about the centre
// vector (0, 0, 0 is replaced by c and written back). With shift_after clear a feature at source
// position q lands at R·(q - centre) + centre - shift; with it set the destination samples the
// source at R·(p - centre) - shift + centre. ierr 0.
void inc3d_rotate(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, std::span<double> destination, const vec3& euler, const vec3& shift,
                  vec3& centre, const bool& shift_after, std::int64_t& ierr);
// Zoom about c: destination(p) samples the source at c + (p - c)/zoom per axis. ierr 0.
void inc3d_zoom_3d(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::span<double> destination, const double& x_zoom,
                   const double& y_zoom, const double& z_zoom, std::int64_t& ierr);
// Resampling to nx_out x ny_out x nz_out: output index j of an axis of input size n and output
// size m samples the source at (j - (m/2 + 1))·n/m + (n/2 + 1). ierr 0.
void inc3d_blowup(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, std::span<double> destination, const std::int64_t& nx_out,
                  const std::int64_t& ny_out, const std::int64_t& nz_out, std::int64_t& ierr);

}  // namespace kx
