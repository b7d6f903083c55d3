// Local filters and preparations of 2D images held in memory: the block (box) filter with its
// periodic box sums, the median filters, outlier removal and variance normalisation.
//
// Image: nx lines of ny doubles (the volume buffer layout of inc3d/3d_dadadulib.h with one
// section); pixel (ix, iy) is element iy + ny*(ix - 1), counted from 1. Buffers belong to the
// caller; work arrays are obtained for the call and released before return. A size that does
// not fit the spans passed is refused with the count-guard message of the vector primitives
// (inc2d/vectorlib.h), ierr 1, outputs untouched. Every failure is printed after an empty line
// with the routine's name in parentheses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// ---- block filter and periodic box sums ---------------------------------------------------------

// Periodic running sum of half width h along one line of n values: out(j) = sum of in(k) for
// k = j - h ... j + h, indices continued periodically (h below 0: nothing is written). in and
// out must be different arrays.
void convoline(std::span<const double> line_in, std::span<double> line_out, const std::int64_t& h,
               const std::int64_t& n);
// out = periodic box sum of half width h over lines x - h ... x + h and pixels y - h ... y + h,
// at a fixed cost per pixel whatever h. An input sharing the output is read from a copy. A
// negative h: "**ERROR: Negative box half width (CONVPLAN)", ierr 1 (an h whose box side 2h + 1
// is no 64-bit integer: "**ERROR: Too large box half width (CONVPLAN)"). A box wider than the
// image wraps round it more than once (each pixel counted as often as the box covers it).
void convplan(std::span<const double> in, std::span<double> out, const std::int64_t& nx, const std::int64_t& ny,
              const std::int64_t& h, std::int64_t& ierr);
// Local mean over the box of half width h = n/2 (B = (2h + 1)^2 pixels; an even n acts as
// n + 1), periodic at the borders; with highpass set out = in - factor*(local mean), a factor of
// exactly 0 first becoming 1 (also in the caller's variable). Failure of the box sum:
// "**ERROR: Convolving image failed (INC2D_BLOCK_FILTER)", ierr its status. in and out may be
// the same array.
void inc2d_block_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                        const std::int64_t& ny, const std::int64_t& n, const bool& highpass, double& factor,
                        std::int64_t& ierr);

// ---- median filters -----------------------------------------------------------------------------
// The window is (2g + 1) x (2h + 1), g = (wx - 1)/2 and h = (wy - 1)/2 (a size below 1 counts as
// 1), centred on the output pixel; the median is the value of rank (N + 1)/2 of its N values in
// ascending order. Only the positions whose whole window lies in the image are filtered.

// Fast filter in place on integer grey levels gmin ... gmax (each value clamped to the range and
// rounded to the nearest level, halves upwards), with a running histogram down each column; the
// filtered pixels hold their median level, the others keep their values. Refused (ierr 1,
// nothing written) for more than 16384 pixels ("**ERROR: Too large image "), levels beyond
// -1024 ... 1024 ("**ERROR: Too many gray levels ") and gmin >= gmax ("**ERROR: Minimun >
// maxinum graylevel "), each followed by "(INC2D_MEDIAN_FILTER)". A NaN counts as gmin.
void inc2d_median_filter(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& gmin, const std::int64_t& gmax, const std::int64_t& wx,
                         const std::int64_t& wy, std::int64_t& ierr);
// Median filter of any values into out, the window sorted at every position (sortup); out is not
// written outside the filtered positions. An input sharing the output is read from a copy.
void inc2d_median_filter_slow(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                              const std::int64_t& ny, const std::int64_t& wx, const std::int64_t& wy,
                              std::int64_t& ierr);

// ---- outlier removal and variance normalisation -------------------------------------------------

// out = in with its outliers replaced. threshold <= 0: out is not written, ierr 0. Otherwise the
// band m -/+ threshold*sigma (mean and population sigma of the image) is moved, at most twice,
// to the mean of the pixels inside it (a pixel <= lo or >= hi is an outlier; sigma stays); when a
// pass finds no outlier out is an exact copy of in. Each outlier of the last pass becomes the
// mean of the in-band input values of its neighbours ix - k ... ix + 2, iy - k ... iy + 2
// (k = 2, or 1 when nx or ny is 3), or m when there is none or the image is narrower than 3.
// A constant image has no outliers; a pass without an in-band pixel keeps its band.
void inc2d_dust_off(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const double& threshold, std::int64_t& ierr);
// out = (in - mean)*factor, times the mask for mode "M". mode by its first character: "M" and
// "S" take the statistics over the pixels whose mask value is not 0, "N" and "W" over all
// pixels, weighted by the mask: W = sum w, mean = sum(in*w)/W, sigma = sqrt(sum w*in^2/W -
// mean^2) (0 when not positive), the weighted standard deviation. factor = sigma_wanted/sigma, or 1 when sigma_wanted <= 0 or
// sigma is 0. Failures (ierr 1, out not written): another mode, a mask value above 1 or below 0
// (the first met), a mask without weight ("**ERROR: Mask holds no pixel above 0
// (INC2D_NORM_VARIANCE)").
void inc2d_norm_variance(std::string_view mode, std::span<const double> in, std::span<double> out,
                         std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                         const double& sigma, std::int64_t& ierr);

}  // namespace kx
