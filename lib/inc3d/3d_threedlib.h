// Exact rearrangements of the voxels of an in-memory volume (the layout of 3d_dadadulib.h):
// reversal of the order along an axis, reflection about the centre, exchange of axes, plane
// sections, block averaging and block replication.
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

// destination(ix, iy, iz) = source(ix, ny + 1 - iy, iz).
void inc3d_restack_y(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz);
// All three axes reversed.
void inc3d_restack_all(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& nz);

// Reflection about the centre index n/2 + 1 along one axis: i <-> 2(n/2 + 1) - i. On an even
// axis index 1, which has no partner, stays where it is (1, 2, 3, 4 -> 1, 4, 3, 2); on an odd one
// this is the plain reversal. Source and destination may be the same array.
void inc3d_mirror_x(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz);
void inc3d_mirror_y(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz);
void inc3d_mirror_z(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz);
// Inversion through the centre: the mirror along all three axes.
void inc3d_mirror_all(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz);
// The keyword "FLIP" of inc3d_arithm on a real volume.
void inc3d_flip(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                const std::int64_t& ny, const std::int64_t& nz);

// Exchanges of axes; source and destination must be different arrays.
// Destination of sizes (ny, nz, nx): destination(iy, iz, ix) = source(ix, iy, iz).
void inc3d_transpose_xyz_to_yzx(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, std::span<double> destination);
// Destination of sizes (nz, nx, ny): destination(iz, ix, iy) = source(ix, iy, iz).
void inc3d_transpose_xyz_to_zxy(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, std::span<double> destination);
// Destination of sizes (nz, ny, nx): destination(iz, iy, ix) = source(ix, iy, iz). Note that the
// destination comes second here.
void inc3d_transpose_xyz_to_zyx(std::span<const double> source, std::span<double> destination,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);

// The plane perpendicular to an axis as a 2D image (nx lines of ny pixels for "Z", ny lines of nz
// pixels for "X": line iy pixel iz, nz lines of nx pixels for "Y": line iz pixel ix). Any other
// letter, an index outside the axis or a section or volume too small for the plane does nothing.
void inc3d_get_x_y_or_z_section(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, char axis, const std::int64_t& index,
                                std::span<double> section);
// The exact inverse: the section written into the plane.
void inc3d_put_x_y_or_z_section(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, char axis, const std::int64_t& index,
                                std::span<const double> section);

// Block averaging: each axis of size n > 1 becomes n/factor (an axis of size 1 stays 1), output
// voxel j the mean of the input block (j - 1)*factor + 1 ... j*factor (the sum over the block
// divided by factor to the number of axes longer than 1); input beyond the last whole block is
// not used. A factor <= 0 gives "**ERROR: Coarse parameter is less/equal zero (INC3D_COARSE)"
// and ierr 1, the destination untouched; so does a volume that does not fit the spans.
void inc3d_coarse(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, std::span<double> destination,
                  std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr);
// Block replication: each axis of size n >= 2 becomes n*factor (an axis of size 1 stays 1), every
// input voxel filling its factor^3 block. A factor < 1 gives "**ERROR: Replication parameter is
// less/equal zero (INC3D_REPLICATE)" and ierr 1; so does an output that does not fit the spans.
void inc3d_replicate(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, std::span<double> destination,
                     std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr);

}  // namespace kx
