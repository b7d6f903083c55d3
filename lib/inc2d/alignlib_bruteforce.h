// Brute-force alignment over pre-rotations, and rotated reference stacks.
//
// An iterative alignment only finds the rotation near its start; align_bf_image tries N evenly
// spaced pre-rotations (trial i at (i - 1)*360/N degrees), aligns each with the shift-first
// scheme and keeps the trial of the highest translational peak (the later one of equal peaks).
// Errors print an empty line and their lines and set ierr 1. Not reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// The arguments of align_image (alignlib_combined.h) with the number of pre-rotations N after the
// alignment word. N <= 1 is align_image itself (failure: "**ERROR: Cannot align image
// (ALIGN_BF_IMAGE)"). Otherwise angle and shifts are the best trial's composed transform (the
// pre-rotation followed by the alignment found for it) and the output is the input moved by them
// once; the peak heights, the not-moved flag and the iterations are those of the last trial. A
// failing trial: "**ERROR: Cannot shift-rot align image (ALIGN_BF_IMAGE)".
void align_bf_image(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                    const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                    std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                    std::string_view interpolation, std::string& word, const std::int64_t& n_rotations,
                    bool& rotation_first, const std::int64_t& max_iterations, double& max_shift, double& min_angle,
                    double& max_angle, double& angle, double& xshift, double& yshift, double& peak_trans,
                    double& peak_rot, bool& not_moved, std::int64_t& iterations, const bool& mutual,
                    const double& inner, const double& outer, const bool& lowpass, const bool& bandpass,
                    const double& width_lowpass, const double& width_highpass, const bool& frn, const bool& total,
                    const std::int64_t& nring, std::span<double> spectrum, std::span<double> spectrum2,
                    std::span<double> ring_correlation, std::span<double> cross_information,
                    std::span<double> pixel_count, const double& integrated_cross_information, std::string& text,
                    std::int64_t& ierr, const bool& print, const bool& debug);

// For rotation numbers i = first ... last: angles(i) (1-based, so angles holds at least last
// values) = midpoint - offset + (i - 1)*step; slot i - first + 1 of the stack (2*nx*ny doubles a
// slot) is the reference rotated by angles(i) with the interpolation word (its kernel letters),
// transformed forward (centred, scaled). Debug lines when the file "korvex.dbg" exists. Failures:
// "**ERROR: Cannot create 2D FT of rotated reference" and "         (BF_PREPARE_REF_ROTS)"; a
// range or arrays that do not fit: "**ERROR: Rotation range does not fit its arrays" and the same
// second line.
void bf_prepare_ref_rots(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& first,
                         const std::int64_t& last, const double& midpoint, const double& offset, const double& step,
                         std::string_view interpolation, std::span<const double> reference, std::span<double> stack,
                         std::span<double> angles, std::int64_t& ierr);

}  // namespace kx
