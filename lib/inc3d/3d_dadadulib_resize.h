// Sub-volumes, centred padding and cropping, and the resizing of volumes in Fourier space.
//
// Volumes in the volume buffer layout (inc3d/3d_dadadulib.h): element (ix, iy, iz) at
// iy + ny*((ix - 1) + nx*(iz - 1)); complex volumes hold interleaved (real, imaginary) pairs.
// A box on one axis of input size n is a start s (from 1, may lie below 1 or beyond n) and an
// output length no; it covers input indices s ... s + no - 1, and indices outside 1 ... n give 0.
// The centre of an axis of n elements is element n/2 + 1 (integer division).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Cuts a box out of a volume, or embeds a volume in a larger box of zeros. option, trimmed of
// trailing blanks and compared case-sensitively, sets the box on every axis:
//   "GENERAL"    length and start as given;
//   "APERIODIC"  length as given; start s - no/2 (written back): s is where output element
//                no/2 + 1 falls;
//   "CENTER"     length as given; start n/2 - no/2 + 1 (written back): centre on centre;
//   "PAD"        length 2n and start n/2 - n + 1 (both written back);
//   "SMALLPAD"   length n + n/2 and start n/2 - no/2 + 1 (both written back).
// The destination, nx_out*ny_out*nz_out elements (pairs when is_complex is set), is filled in
// storage order in one pass; a source sharing memory with the destination is read from a copy.
// Refusals, each after an empty line, with ierr 1 and nothing written back or copied:
//   another option: "**ERROR: No such option available: <option> (INC3D_SUBFILE)";
//   a size below 1, or a box whose sizes or starts do not fit 64-bit integers:
//   "**ERROR: Impossible box sizes or starts (INC3D_SUBFILE)";
//   a source or destination that the sizes do not fit: the count-guard message.
void inc3d_subfile(const std::string& option, const bool& is_complex, std::span<const double> source,
                   std::span<double> destination, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::int64_t& x_start, std::int64_t& y_start, std::int64_t& z_start,
                   std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr);

// inc3d_subfile of a real volume; its failure adds "**ERROR: Cannot perform subfile operation
// (INC3D_SUBFILE_REAL)" after an empty line, ierr 1.
void inc3d_subfile_real(const std::string& option, std::span<const double> source, std::span<double> destination,
                        const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                        std::int64_t& x_start, std::int64_t& y_start, std::int64_t& z_start,
                        std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr);

// Crops or zero-pads a real volume about its centre to nx_out x ny_out x nz_out ("CENTER"), each
// axis on its own. An output size below 1: "**ERROR: Output volume less/equal zero
// (INC3D_PAD_CENTER)" and "         X,Y,Z = <nx>,<ny>,<nz>", ierr 1.
void inc3d_pad_center(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz, const std::int64_t& nx_out,
                      const std::int64_t& ny_out, const std::int64_t& nz_out, std::int64_t& ierr);

// Resizes a real volume by cropping or zero-padding its centred Fourier transform to
// nx_out x ny_out x nz_out; the mean is kept, and a signal band-limited to the smaller grid is
// resampled onto the new one. Two complex scratch volumes are allocated for the call (failure ends
// the program through ea_buf: "DENS_LOCAL_IN", "DENS_LOCAL_OUT"). A transform or box that fails:
// "**ERROR: Cannot create forward 3D FT", "**ERROR: Cannot subfile in Fourier space" or
// "**ERROR: Cannot create reverse 3D FT", then "         (INC3D_RESIZE_IN_FOURIER_SPACE)", ierr 1.
void inc3d_resize_in_fourier_space(std::span<const double> source, std::span<double> destination,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   const std::int64_t& nx_out, const std::int64_t& ny_out,
                                   const std::int64_t& nz_out, std::int64_t& ierr);

}  // namespace kx
