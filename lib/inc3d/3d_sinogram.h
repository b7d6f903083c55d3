// Sinograms of images and sinogram correlation functions (sinecorrs).
//
// Image: nx lines of ny doubles, pixel (ix, iy) at iy + ny*(ix - 1), centre (nx/2 + 1, ny/2 + 1).
// Sinogram: n_lines lines of nmax = max(nx, ny) bins; line j is the projection along the direction
// angle_j = start + (j - 1)*(end - start)/n_lines degrees (the end angle itself is not sampled),
// bin b at element b + nmax*(j - 1); bin nmax/2 + 1 is the projection of the image centre. A pixel
// at (x, y) from the centre projects to p = (nmax/2 + 1) - x*sin(angle) + y*cos(angle).
// Sinogram files keep the start and end angles under "SINOSTRT" and "SINOEND".
//
// Sinecorr of sinograms A and B (n lines of nb bins each): a square image, element (p, q) at
// p + size*(q - 1).
//   360 degrees: size n, element (k, j) the correlation coefficient of line k of A with line j of B.
//   180 degrees: size 2n, in percent, element (k, j) the coefficient of line j of A with line k of
//   B, where an index above n stands for line (index - n) reversed about bin nb/2 + 1 (the same
//   direction turned by 180 degrees).
//
// The scratch arrays of inc2d_sinogram and ic_sinecorr are kept for the run and grow when a later
// call needs more; the routines are not reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// The sinogram of one image. width_mode (1 ... 4) chooses the half-width w of the tent that
// spreads a pixel over the bins, from s = |sin|, c = |cos| of the direction: 1: 1/max(s, c),
// 2: s + c, 3: 1/(s + c), 4: max(s, c); a pixel adds (w - |p - b|)*v/w^2 to bin b. Then, in this
// order and each when asked: every line band-pass filtered (inc1d_filter with band_1 ... band_3),
// amplitude-square-root filtered (asq_filt_1d), and treated in the window of bins
// nint(nmax/2 + 1 -+ r): r = radius (0 or less: 0.7; below 1: a fraction of nmax/2); the window's
// mean subtracted (subtract_mean), bins outside set to 0 (zero_outside), the window scaled to a
// root mean square of 1 (normalise; a window of zeros is left as it is). lines_out and bins_out
// come back as n_lines and nmax; on entry they may ask for a larger scratch line.
// Failures (ierr 1): sizes below 1, a sinogram array too small, a width_mode outside 1 ... 4,
// a filter failure, a scratch line that cannot be allocated.
void inc2d_sinogram(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& n_lines, const double& start, const double& end,
                    const std::int64_t& width_mode, std::span<double> sinogram, std::int64_t& lines_out,
                    std::int64_t& bins_out, const bool& amplitude_filter, const bool& band_pass,
                    const double& band_1, const double& band_2, const double& band_3, const bool& zero_outside,
                    const double& radius, const bool& normalise, const bool& subtract_mean, std::int64_t& ierr);

// Length in doubles of the scratch line inc2d_sinogram keeps for the run (0 before its first use).
std::int64_t inc2d_sinogram_scratch_length();

// The sinograms (width_mode 2) of locations first ... last of the image file `input` written as
// the new or extended file `output` from location first_out on (REAL, IXLP n_lines, IYLP nmax).
// image and sinogram are the caller's buffers (their sizes are those of the spans); idat_in and
// idat_out receive the headers and are cleared at the end. With print the input and output
// headers are shown, with print and progress a progress bar on unit. A non-zero n_locations is
// stored in the first slot (IMN) of the output header before it is closed. A failure removes an
// output this call created; ierr 1 on any failure, after its message.
void ic_sinogram(std::string_view input, std::int64_t& first, std::int64_t& last, std::span<double> image,
                 Idat& idat_in, Idat& idat_out, std::string_view output, std::int64_t& first_out,
                 std::span<double> sinogram, const bool& print, const bool& progress, const std::int64_t& unit,
                 const std::int64_t& n_lines, const double& start, const double& end,
                 const bool& amplitude_filter, const bool& band_pass, const double& band_1, const double& band_2,
                 const double& band_3, const bool& zero_outside, const double& radius, const bool& normalise,
                 const bool& subtract_mean, const std::int64_t& n_locations, std::int64_t& ierr);

// The sinecorr of sino_a and sino_b (n lines of nb bins) for a range of 180 or 360 degrees;
// log_scale (360 only) replaces c by log2(1/(1 - |c|)) (0 for |c| = 1). lines_out = bins_out = n.
// ierr 1 for any other range, or arrays too small for the sizes.
void inc2d_sinecorr(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                    const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                    std::int64_t& bins_out, const std::int64_t& range, const bool& log_scale, std::int64_t& ierr);

// The 360-degree kernel (n x n coefficients).
void sine_corr_360(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                   const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                   std::int64_t& bins_out, const bool& log_scale);
// The 180-degree kernel (2n x 2n percentages over bins 2 ... nb).
void sine_corr_180(std::span<const double> sino_a, std::span<const double> sino_b, const std::int64_t& n,
                   const std::int64_t& nb, std::span<double> sinecorr, std::int64_t& lines_out,
                   std::int64_t& bins_out);

// Sinecorrs between the sinograms of the file sino_file (open already when num_sino > 0 on entry),
// written as REAL images of size x size (size n for 360-degree, 2n for 180-degree sinograms) into
// out_file (open already when num_out > 0) from location first_out on; last_out is the last
// location written. option (trimmed, exact) pairs every location L2 of first ... last with:
// "SELFONLY" L2; "LASTONLY" last; "LASTSPECIAL" last + 1; "ANCHOR" the first location given (L2
// itself skipped) and "ONE_ONLY" the same, both over the whole file; "C1_FIRST3" L2 + 1 ... last;
// "GENERAL" 1 ... L2. The sinecorr of a pair takes A = sinogram L1 and B = sinogram L2. With both
// progress flags each pair is reported on unit through progress_text. Pairs opened here are
// closed again, pairs open on entry stay open; an output open on entry must hold images of the
// sinecorr size. The locations are written as REAL (type is not used) with status (blank:
// "UNKNOWN") and program text progdat (blank: "SINECORR"). A failure removes an output this call
// created; ierr 1 on any failure, after its message.
void ic_sinecorr(const std::int64_t& unit, std::string& progress_text, const bool& progress1, const bool& progress2,
                 std::string_view sino_file, std::int64_t& num_sino, Idat& idat_sino, std::span<double> sino_buf,
                 std::int64_t& first, std::int64_t& last, std::string_view out_file, std::int64_t& num_out,
                 Idat& idat_out, std::int64_t& first_out, std::int64_t& last_out, std::span<double> sinecorr_buf,
                 const std::string& type, const std::string& status, std::string_view progdat,
                 std::string_view option, std::int64_t& ierr);

// Length in doubles of the scratch sinogram ic_sinecorr keeps for the run (0 before its first use).
std::int64_t ic_sinecorr_scratch_length();

// Pixel (ix, iy) of an nx x ny image with both indices folded cyclically into the image.
void inc2d_get_r_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                        double& value, const std::int64_t& ix, const std::int64_t& iy);
// The bilinear value at (x, y) with cyclic borders.
void inc2d_get_i_ripixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         double& value, const double& x, const double& y);

// ny samples of a sinecorr from (x0, y0) on, stepping by direction ("H" (0, 1), "V" (1, 0),
// "D" (1, 1)) and sampled by "B" bilinear or "N" nearest, with cyclic borders. ierr 1 for an
// unknown direction or sampling, or too short a values array.
void inc2d_extract_sinecorr_line(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                                 const double& x0, const double& y0, std::span<double> values,
                                 const std::string& direction, const std::string& sampling, std::int64_t& ierr);

}  // namespace kx
