// Rotational alignment by polar resampling.
//
// The image is resampled into p rings of q angular samples (inc2d_cart_2_cyl, weight
// normalisation on), every ring is correlated with the same ring of the polar reference transform
// (alignlib_reference.h) through 1D transforms, and the peak of the ring correlations summed over
// all rings gives the angle (degrees, folded into -180 ... 180) that inc2d_move_image needs to
// rotate the image onto the reference. The angular step is s = 360/q, 180/q for a polar mode word
// beginning "HALF". Errors print an empty line and the message with the routine name in
// parentheses and set ierr 1. The text lines are set to blanks. The summed correlation and the fit
// coefficients are routine storage: not reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// The angle of image against the polar reference transform (2*p*q doubles), within the angle
// range (written back as the effective range of angles_2d_cyl), and the peak height of the fit.
// polar_work holds at least 2*p*q doubles. Correlation c = a*conj(b), times |b|^2 with total,
// amplitudes square-rooted with mutual; frn has no effect here; the search runs silent.
void find_rotangle(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& tangential, const std::int64_t& loc, const double& inner, const double& outer,
                   double& angle, std::span<double> polar_work, std::span<const double> polar_ref,
                   std::string_view mode, double& peak, double& min_angle, double& max_angle, const bool& mutual,
                   const bool& frn, const bool& total, const bool& print, std::string& text, std::int64_t& ierr);

// find_rotangle with out as the polar work array (at least max(2*p*q, nx*ny) doubles), then out :=
// image rotated by the angle with the interpolation word.
void align_rotational(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& tangential, std::string_view interpolation, const std::int64_t& loc,
                      const double& inner, const double& outer, double& angle, double& min_angle, double& max_angle,
                      double& peak, std::span<double> out, std::span<const double> polar_ref, std::string_view mode,
                      const bool& mutual, const bool& frn, const bool& total, const bool& print, std::string& text,
                      std::int64_t& ierr);

// The angle of the peak of the p rings of q ring correlations (zero offset at sample q/2 + 1)
// summed, searched within the allowed range (|max - min| >= 360: the whole turn; the effective
// range returned in min_angle and max_angle) and refined by a 7-point parabola
// (inc1d_peak_lsq); a refinement moving the angle by more than one step is dropped (a warning with
// the print flag).
void angles_2d_cyl(const std::int64_t& loc, std::span<const double> correlations, const std::int64_t& p,
                   const std::int64_t& q, double& angle, std::string_view mode, double& peak, double& min_angle,
                   double& max_angle, const bool& print, std::int64_t& ierr);

// The maximum of the cyclic line values(1 ... n) within start ... end (brought into 1 ... n; a
// window with start > end wraps; the last of equal maxima wins; a maximum of exactly 0 becomes
// -99999), refined by the least-squares parabola through the n_fit (3 or more) values around it,
// samples k + i - n_fit/2 - 1 for i = 1 ... n_fit, taken cyclically and divided by the maximum:
// position k + vertex offset and the parabola's height at its vertex (in units of the maximum). A
// flat fit (|c3| <= 1e-12) or an n_fit below 3 gives position k and the maximum itself.
void inc1d_peak_lsq(const std::int64_t& loc, std::span<const double> values, const std::int64_t& n,
                    const std::int64_t& n_fit, const std::int64_t& start, const std::int64_t& end, std::int64_t& index,
                    double& position, double& height, const bool& print);

}  // namespace kx
