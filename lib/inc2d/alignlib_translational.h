// Translational alignment by cross-correlation.
//
// Images are nx*ny doubles in the image layout (pixel (ix, iy) at iy + ny*(ix - 1)), centre
// (nx/2 + 1, ny/2 + 1). The reference transform is the centred forward transform (scaled) of the
// prepared reference, nx*ny interleaved complex values (alignlib_reference.h). A shift is the
// centre minus the refined correlation peak: moving the image by it with inc2d_move_image
// brings it onto the reference. Errors print an empty line and the message with the routine
// name in parentheses and set ierr 1. The text line is set to blanks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Cross-correlation of image with the reference through their transforms: the image's transform,
// optionally whitened by its radial spectrum (frn; inc2d_normalize_radial_spectrum_comp with the
// low-pass and band-pass settings, amplitude off), times conj(reference) (times |reference|^2 with
// total), amplitudes square-rooted with mutual, transformed back; the real correlation function
// is left in the first nx*ny doubles of work (2*nx*ny doubles). Its peak (top_peak_2d, silent)
// gives the peak height and shifts; shifts longer than the maximum shift (converted to pixels in
// place) become 0, the height stays. pixel_count and print are not used.
void find_xyshift(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& loc, std::span<double> work, std::span<const double> ref_ft, double& peak,
                  double& xshift, double& yshift, double& maxshift, const bool& mutual, const bool& frn,
                  const bool& total, const std::int64_t& nring, std::span<double> spectrum,
                  std::span<double> pixel_count, const bool& lowpass, const bool& bandpass,
                  const double& width_lowpass, const double& width_highpass, const bool& horizontal,
                  const bool& vertical, const bool& print, std::string& text, std::int64_t& ierr);

// find_xyshift with out (2*nx*ny doubles) as its work array, then out := image moved by the
// shifts found (angle 0, the interpolation word as given).
void align_translational(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         std::string_view interpolation, const std::int64_t& loc, std::span<double> out,
                         std::span<const double> ref_ft, double& peak, double& xshift, double& yshift,
                         double& maxshift, const bool& mutual, const bool& frn, const bool& total,
                         const std::int64_t& nring, std::span<double> spectrum, std::span<double> pixel_count,
                         const bool& lowpass, const bool& bandpass, const double& width_lowpass,
                         const double& width_highpass, const bool& horizontal, const bool& vertical,
                         const bool& print, std::string& text, std::int64_t& ierr);

// The shift limit in pixels, m = min(nx, ny): <= 0 gives 0.1*m/2, (0, 1) a fraction of m/2,
// >= 1 stays.
void get_maxshift(double& shift, const std::int64_t& nx, const std::int64_t& ny);

// Correlation coefficient of image and reference over the pixels where mask is not 0:
// sum(i*r)/sqrt(sum(r^2)*sum(i^2)); count is the number of those pixels. No mask pixel: 0 and
// "**ERROR: Reference all zero within mask (FIND_CCC_IN_MASK)"; the image zero on every mask
// pixel: -9999 and "**ERROR: Image all zero within mask (FIND_CCC_IN_MASK)"; otherwise the
// reference zero on every mask pixel: 0 and the reference message. Messages are whole lines of
// 24 blanks and the text.
void find_ccc_in_mask(std::span<const double> image, std::span<const double> reference,
                      std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                      double& coefficient, std::int64_t& count);

}  // namespace kx
