// Autocorrelation and self-correlation functions of images, cross-correlation with a given
// reference transform, and the Hermitian packing of the centred transform of a real image.
//
// Image: nx lines of ny doubles (ny fastest), pixel (ix, iy) at element iy + ny*(ix - 1), counted
// from 1; a complex image holds nx*ny pairs (real, imaginary). Transforms are the centred ones of
// fft/fft_lib.h, origin (nx/2 + 1, ny/2 + 1), scaled by sqrt(1/(nx*ny)) in both directions.
//
// Hermitian image: nx*ny doubles for the centred transform of a real image. With the centre
// element c = (nx/2)*ny + ny/2 + 1, value a <= c holds the real part of transform element a and
// value a > c its imaginary part; the mirror of element a through the centre is element 2c - a.
// For an even nx the first line and for an even ny the first column have no mirror partner and
// come back from the packing as 0.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// The autocorrelation function (backward transform of |F|^2), or with scf set the self-correlation
// function (of |F|), of the real image, of size nx2 x ny2, real, in the first nx2*ny2 values of
// out (which holds 2*nx2*ny2). nx2 = ny2 = 0 first become nx, ny with pad false; sizes that then
// differ from nx, ny set pad. With pad the image is first placed in the centre of an nx2 x ny2
// image of zeros (inc2d_pad). Failures, after an empty line: "**ERROR: Cannot pad input image
// (INC2D_ACF_SCF)", "**ERROR: Fourier transform input image (INC2D_ACF_SCF)", "**ERROR: Cannot
// calculate reverse FT (INC2D_ACF_SCF)", or the count-guard message; ierr 1 (the inner status
// when it is not 0), else 0. in and out may be the same array.
void inc2d_acf_scf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny, std::int64_t& nx2, std::int64_t& ny2, bool& pad, const bool& scf,
                   std::int64_t& ierr);

// Cross-correlation of the real image with a reference given as its centred transform
// (2*nx*ny values): work (2*nx*ny values) := backward(F * conj(R)), with mcf set every product z
// first becomes z/sqrt|z| (the mutual correlation function); the real parts in the first nx*ny
// values of work. ierr 0 when done, 1 when a transform failed (after the engine's message) or
// the data do not fit the spans.
void inc2d_ccf(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> work, std::span<const double> reference, const bool& mcf, std::int64_t& ierr);

// Packs the centred transform (2*nx*ny values) into the Hermitian image (nx*ny values); the two
// may be the same array.
void inc2d_comp_to_herm(std::span<const double> comp, std::span<double> herm, const std::int64_t& nx,
                        const std::int64_t& ny);
// Unpacks a Hermitian image into the full centred transform: element a < c gets
// (herm(a), -herm(2c - a)), c gets (herm(c), 0), a > c (herm(2c - a), herm(a)); the elements
// without a mirror partner (0, 0). The two may be the same array (of 2*nx*ny values).
void inc2d_herm_to_comp(std::span<const double> herm, std::span<double> comp, const std::int64_t& nx,
                        const std::int64_t& ny);

}  // namespace kx
