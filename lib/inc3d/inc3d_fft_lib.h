// The centred 3D Fourier transform of volumes held in memory.
//
// Layout: a complex volume of nx*ny*nz voxels, each a pair of doubles (real, imaginary); voxel
// (ix, iy, iz), counted from 1, is complex element iy + ny*((ix - 1) + nx*(iz - 1)): y runs
// fastest, then x, then z. The origin of real space and the zero frequency lie at voxel
// (nx/2 + 1, ny/2 + 1, nz/2 + 1), integer division, for even and odd sizes alike; a voxel's
// frequency along an axis of length n is its index minus (n/2 + 1).
//
// Forward: F(k) = sum f(x) exp(-2 pi i k.x/n), unscaled; reverse: the sum with exp(+2 pi i ...)
// scaled by 1/(nx*ny*nz), so forward then reverse returns the input.
//
// Engine: FFTW 3 when use_fftw is set (fft/cuda_dummy.h), otherwise the built-in mixed-radix
// transform. One FFTW plan per direction is kept for the run, made with the estimate flag on its
// own scratch array and remade only when a transform of that direction comes with another shape
// (the three sizes, not just their product); with the FFTW debug flag set each plan event prints
// one line ("INC3D_FFT::TMP_F allocated", "INC3D_FFT::PLAN_F initialized", ...). Not reentrant.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Transforms the complex volume in place (forward: real space to Fourier space; reverse: back).
// ierr 0 on success; 1 after an empty line and a message: the built-in engine refused a length
// ("**ERROR: Forward SINGLETON (p) not finished successfully (INC3D_FFT)", p the failing pass
// 1 ... 3 of that direction, "Reverse" for the reverse direction; the volume is then lost), a
// size below 1 or a volume too large for its array, or a plan scratch array that cannot be
// allocated (the volume is then untouched).
void inc3d_fft(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
               const bool& forward, std::int64_t& ierr);

// comp_out := real_in (nx*ny*nz values) with zero imaginary parts, transformed forward. The two
// may be one buffer of 2*nx*ny*nz values. On failure prints
// "**ERROR: Cannot create forward 3D FT of volume (INC3D_FFT3D_FORWARD)" and returns ierr 1.
void inc3d_fft3d_forward(std::span<const double> real_in, std::span<double> comp_out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);

// Transforms comp_in in place to real space (comp_in is overwritten) and copies its real parts
// into real_out. On failure prints "**ERROR: Cannot create reverse 3D FT of volume
// (INC3D_FFT3D_REVERSE)", returns ierr 1 and leaves real_out untouched.
void inc3d_fft3d_reverse(std::span<double> comp_in, std::span<double> real_out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);

// Moves the origin of a complex volume from the centre to the first voxel (forward) or back,
// along each axis independently: new(k) = old((k + n/2) mod n) forward, old((k - n/2) mod n)
// backward, counted from 0. Even sizes (or nz = 1 with even nx and ny) work in place; otherwise
// through one scratch volume, whose failed allocation ends the program through ea_buf
// ("DENS_SCR1", "INC3D_SECTORIZE_3D_COMP"). Sizes below 1 do nothing; a volume too large for its
// array is refused with the count-guard message.
void inc3d_sectorize_3d_comp(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const bool& forward);

// The older octant exchange of an even-sized complex volume: voxel (ix, iy, iz) changes places
// with (ix + nx/2, iy + ny/2, iz + nz/2), cyclically; the same as inc3d_sectorize_3d_comp for
// even sizes. An odd size is refused with a message, the volume untouched.
void xyz_sectorize(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);

}  // namespace kx
