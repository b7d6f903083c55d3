// Combined rotational and translational alignment of one image to a prepared reference.
//
// The alignment word chooses the mode by its first letters (compared as given, upper case):
// "A" rotation and translation (up to the maximum number of iterations), "ROT" rotation only,
// "T" translation only, "1" translation only (shift-first scheme only), "H" / "V" translation
// along the horizontal / vertical axis only; the last five run one iteration. Each iteration
// composes its rotation and shift with the transform found so far
// (equivalent_rot_shift_calculation) and re-creates the aligned image from the untouched input,
// so interpolation errors do not accumulate. With the interpolation word "SINC" the iterations
// use "BI" and only the final image is made with "SINC". Results: angle in degrees (-180 ... 180)
// and shifts in pixels as inc2d_move_image applies them, the peak heights of the last iteration,
// the not-moved flag (all three 0) and the iterations done.
//
// Arrays: input and output nx*ny doubles (the input is never changed), scratch at least
// max(2*nx*ny, 2*p*q) doubles, the polar reference transform 2*p*q and the 2D one 2*nx*ny doubles
// (alignlib_reference.h). The second spectrum, ring-correlation, cross-information and integrated
// cross-information arguments are carried along unused. Errors print an empty line and their
// lines and set ierr 1. The text line is set to blanks. Not reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

#define KX_ALIGN_IMAGE_TAIL                                                                                      \
    double &max_shift, double &min_angle, double &max_angle, double &angle, double &xshift, double &yshift,      \
        double &peak_trans, double &peak_rot, bool &not_moved, std::int64_t &iterations, const bool &mutual,       \
        const double &inner, const double &outer, const bool &lowpass, const bool &bandpass,                     \
        const double &width_lowpass, const double &width_highpass, const bool &frn, const bool &total,           \
        const std::int64_t &nring, std::span<double> spectrum, std::span<double> spectrum2,                      \
        std::span<double> ring_correlation, std::span<double> cross_information, std::span<double> pixel_count, \
        const double &integrated_cross_information, std::string &text, std::int64_t &ierr, const bool &print,    \
        const bool &debug

// The scheme chosen by the rotation-first flag, which the word's first letter sets ("R") or
// clears ("T", "1", "H", "V") first. Failures: "**ERROR: Cannot rot-shift align image
// (ALIGN_IMAGE)" or "**ERROR: Cannot shift-rot align image (ALIGN_IMAGE)".
void align_image(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> output, std::span<double> scratch, std::span<const double> polar_ref,
                 std::span<const double> ref_ft, const std::int64_t& tangential, std::string_view interpolation,
                 std::string& word, bool& rotation_first, const std::int64_t& max_iterations, KX_ALIGN_IMAGE_TAIL);

// Rotation first, then shift, in each iteration; the angle range (working copy) is narrowed to
// the effective range of the rotational search and written back; a composed angle beyond the
// range is clamped to it.
void align_rot_shift(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                     std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                     std::string_view interpolation, std::string& word, const std::int64_t& max_iterations,
                     KX_ALIGN_IMAGE_TAIL);

// Shift first, then rotation, in each iteration; a composed step that leaves the shift limit or
// the angle range is dropped.
void align_shift_rot(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                     std::span<const double> polar_ref, std::span<const double> ref_ft, const std::int64_t& tangential,
                     std::string_view interpolation, std::string& word, const std::int64_t& max_iterations,
                     KX_ALIGN_IMAGE_TAIL);

#undef KX_ALIGN_IMAGE_TAIL

// align_image with every Fourier-space option off (no filters, plain correlation, a radial
// spectrum of 2 rings of zeros) and debug off. Failure: "**ERROR: Cannot align image
// (ALIGN_IMAGE_NO_FOURIER_OPTIONS)".
void align_image_no_fourier_options(std::span<const double> input, const std::int64_t& loc, const std::int64_t& nx,
                                    const std::int64_t& ny, std::span<double> output, std::span<double> scratch,
                                    std::span<const double> polar_ref, std::span<const double> ref_ft,
                                    const std::int64_t& tangential, std::string_view interpolation, std::string& word,
                                    bool& rotation_first, const std::int64_t& max_iterations, double& max_shift,
                                    double& min_angle, double& max_angle, double& angle, double& xshift,
                                    double& yshift, double& peak_trans, double& peak_rot, bool& not_moved,
                                    std::int64_t& iterations, const bool& mutual, const double& inner,
                                    const double& outer, std::string& text, std::int64_t& ierr, const bool& print);

}  // namespace kx
