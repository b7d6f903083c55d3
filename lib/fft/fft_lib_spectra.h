// Spectra and correlation functions of images held in memory, built on the centred 2D
// transform (fft/fft_lib.h), and element-wise conversions of complex images and similarity maps.
//
// Image: nx lines of ny values (ny fastest), pixel (ix, iy) at element iy + ny*(ix - 1), counted
// from 1; a real image holds nx*ny doubles, a complex one nx*ny pairs (real, imaginary). Every
// result keeps the origin of frequency space (or the zero shift) at (nx/2 + 1, ny/2 + 1),
// integer division. Transforms are taken with the scale flag in both directions (each
// direction multiplies by sqrt(1/(nx*ny))) and never transposed.
//
// Type words are the 4-character element types of the suite's header: "COMP" (trailing blanks
// ignored) marks a complex image that already is a centred transform, any other word a real image.
//
// The spectra and correlation functions return ierr 0 when done and 1 on failure. Sizes below 1
// do nothing (ierr 0); a size whose data do not fit the spans passed is refused with the
// count-guard message of the vector primitives (inc2d/vectorlib.h), outputs untouched, ierr 1. A
// transform the engine refuses prints the engine's message and gives ierr 1; the spectra then
// leave the image as it was, the correlation functions leave their work arrays unusable. A
// scratch image that cannot be allocated ends the program (ea_buf).
// Not reentrant (the transform plans are shared).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// ---- spectra of a real image ------------------------------------------------------------------

// image := |F|, F the scaled forward transform of the real image (scratch "DENS_LOCAL").
void inc2d_amplitude(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ierr);
// image := |F|^2, the power spectrum.
void inc2d_power(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ierr);
// image := the phases of F in degrees (-180 ... 180), folded by niceangle into the closed window
// lower ... upper, which must be 360 degrees wide. Another width prints niceangle's message once
// and leaves the phases unfolded.
void inc2d_phases(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                  const double& lower, const double& upper, std::int64_t& ierr);

// ---- correlation functions --------------------------------------------------------------------

// Cross-correlation function of image a with image b: work_a := backward(A * conj(B)), A and B
// the scaled forward transforms of the real inputs, or the inputs themselves when their type is
// "COMP". With mcf set every product z becomes z/sqrt|z| first (the mutual correlation
// function). Without complex_result the real parts are packed into the first nx*ny values of
// work_a. work_b is left holding B. For b equal to a moved by (dx, dy) towards higher indices the
// peak lies at (nx/2 + 1 - dx, ny/2 + 1 - dy), cyclically. Real images hold nx*ny values, complex
// ones and both work arrays 2*nx*ny.
void inc2d_ccf_mcf(std::span<const double> image_a, std::string_view type_a,
                   std::span<const double> image_b, std::string_view type_b, std::span<double> work_a,
                   std::span<double> work_b, const std::int64_t& nx, const std::int64_t& ny,
                   const bool& mcf, const bool& complex_result, std::int64_t& ierr);
// Cross-correlation of the real image with a reference given as its centred transform
// (2*nx*ny values): work := backward(F * conj(R)), with triple set backward(F * conj(R) * |R|^2),
// with mcf set each product z first becomes z/sqrt|z|; the real parts in the first nx*ny values
// of work (2*nx*ny values).
void inc2d_ccf_reference(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         std::span<double> work, std::span<const double> reference, const bool& mcf,
                         const bool& triple, std::int64_t& ierr);

// ---- band-pass factor in Fourier space --------------------------------------------------------

// out := in times the band-pass factor of every element (both parts of a complex element), with
// x = ix - (nx/2 + 1), y = iy - (ny/2 + 1) and s the residual:
//   high-pass H = 1 - (1 - s) exp(-(x^2/rx^2 + y^2/ry^2)), rx, ry from the high-pass radius;
//   low-pass  L = exp(-(x^2/sx^2 + y^2/sy^2)),             sx, sy from the low-pass radius;
//   factor L when the high-pass radius is 0, H when only the low-pass radius is 0, else L*H;
//   with inverse set 1/H where H > 0 (1 elsewhere), whatever the low-pass radius.
// A radius r (its absolute value) with 0 < r <= 1 is a fraction of the half sizes (semi-axes
// r*nx/2 and r*ny/2); a larger one is a length in elements within a line (semi-axes r*nx/ny and
// r). A radius of 0 switches its part off (that part is 1), so both radii 0 give the factor 1.
// in and out may be the same array.
void inc2d_bandpass_mask_impose(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const bool& is_complex, const double& highpass_radius,
                                const double& residual, const double& lowpass_radius, const bool& inverse);

// ---- complex images to real ones --------------------------------------------------------------
// in complex (2*nx*ny values), outputs real (nx*ny values); in and out may be the same array.

// out := sqrt(a^2 + b^2) of every element a + bi.
void inc2d_modreal(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny);
// out := a^2 + b^2.
void inc2d_modreal_squared(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny);
// Running sums over complex images: sum += in (complex), sum_squares += a^2 + b^2 (real).
void inc2d_sqr_vect_sum(std::span<const double> in, std::span<double> sum_squares, std::span<double> sum,
                        const std::int64_t& nx, const std::int64_t& ny);
// As inc2d_sqr_vect_sum, and sum_moduli += sqrt(a^2 + b^2) (real).
void inc2d_sqr_vect_mod_sum(std::span<const double> in, std::span<double> sum_squares, std::span<double> sum,
                            std::span<double> sum_moduli, const std::int64_t& nx, const std::int64_t& ny);

// ---- similarity maps --------------------------------------------------------------------------

// out := log2((n - 1)/(n*(1 - s))) of every value s; 0 where 1 - s <= 0 or the quotient is not a
// positive finite number. in and out may be the same array.
void in2d_s_to_i_image(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& n);
// As in2d_s_to_i_image; total := the sum of out over the elements whose mask value is not 0.
void in2d_s_to_i_image_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& n, std::span<const double> mask,
                            double& total);

}  // namespace kx
