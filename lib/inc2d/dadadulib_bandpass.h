// Band-pass filters and whitening filters of images held in memory, and the local modulation and
// variance images built from two filter passes.
//
// Image: nx lines of ny doubles (the volume buffer layout of inc3d/3d_dadadulib.h with one
// section); a complex image holds nx*ny pairs (real, imaginary), a centred transform with its
// origin at (nx/2 + 1, ny/2 + 1), integer division. Transforms are inc2d_fft2d (fft/fft_lib.h)
// with the scale flag set in both directions and no transposition, so a forward and a backward
// pass return the input. The band-pass triple (low, transmit, high) is handed to
// inc2d_bandpass_mask_impose (fft/fft_lib_spectra.h) as its high-pass radius, residual and
// low-pass radius. Whitening divides a transform by its radial amplitude profile
// (inc2d_find_radial_spectrum, inc3d/3d_dadadulib_filters.h).
//
// ierr is 0 on success and non-zero after a message printed after an empty line; the output is
// then incomplete. Sizes below 1, or data that do not fit the spans passed, are refused that way.
// Not reentrant (the transform plans are shared).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// Band-pass (or, with inverse, inverse high-pass) filter; with asq every pair of the filtered
// transform then has its amplitude square-rooted (phase kept). complex set: in is a transform,
// masked into out. complex clear: in is real, transformed (a work array of 2*nx*ny doubles),
// masked and transformed back into out. Failures: "**ERROR: Cannot allocate complex scratch
// array (INC2D_BANDPASS_FILTER_ASQ)", "**ERROR: Cannot calculate forward Fourier transform
// (INC2D_BANDPASS_FILTER_ASQ)", "**ERROR: Cannot calculate inverse Fourier transform (...)".
void inc2d_bandpass_filter_asq(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                               const std::int64_t& ny, const bool& is_complex, const double& low,
                               const double& transmit, const double& high, const bool& inverse,
                               const bool& asq, std::int64_t& ierr);
// inc2d_bandpass_filter_asq with inverse and asq clear; a failure adds "**ERROR: Cannot
// calculate band-pass filter (INC2D_BANDPASS_FILTER)".
void inc2d_bandpass_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const bool& is_complex, const double& low,
                           const double& transmit, const double& high, std::int64_t& ierr);
// The same for a real image ("... (INC2D_BANDPASS_FILTER_REAL)").
void inc2d_bandpass_filter_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const double& low, const double& transmit,
                                const double& high, std::int64_t& ierr);

// Whitening of a centred transform: spectrum := its radial profile over nring shells (amplitudes
// with amplitude set, else powers), out := in divided by it, then multiplied by G_lp (lowpass) or
// G_lp*(1 - G_hp) (bandpass, when lowpass is clear), G = exp(-(x^2/RX^2 + y^2/RY^2)) of its width
// w: 0 < w <= 1 gives RX = nx*w/2, RY = ny*w/2, otherwise RX = w and RY = w*ny/nx (a width of 0
// keeps the origin alone). in and out may be the same array.
void inc2d_normalize_radial_spectrum_comp(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                          const std::int64_t& ny, const bool& lowpass, const bool& bandpass,
                                          const double& width_lowpass, const double& width_highpass,
                                          std::span<double> spectrum, const std::int64_t& nring,
                                          const bool& amplitude);
// Whitening filter of an image in place (image holds 2*nx*ny doubles): unless type is "COMP"
// (trailing blanks ignored) the real image is transformed first; the whitened transform is
// transformed back and its real parts kept in the first nx*ny values. Failures: "**ERROR:
// Cannot calculate forw. 2D FT (INC2D_BANDPASS_FRN_REAL)", "**ERROR: Cannot calculate rev. 2D FT
// (INC2D_BANDPASS_FRN_REAL)".
void inc2d_bandpass_frn_real(std::span<double> image, std::string_view type, const std::int64_t& nx,
                             const std::int64_t& ny, const bool& amplitude, const std::int64_t& nring,
                             std::span<double> spectrum, const bool& lowpass, const bool& bandpass,
                             const double& width_lowpass, const double& width_highpass, std::int64_t& ierr);

// Local modulation (|v|) or variance (v^2) image in place: the band-pass (low, 0, high), the
// value map, then the Gaussian low-pass (0.01, 1, width).
void inc2d_ft_modulation_image(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                               const double& low, const double& high, const double& width, std::int64_t& ierr);
void inc2d_ft_variance_image(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                             const double& low, const double& high, const double& width, std::int64_t& ierr);
// The same from in into out, |v| with amplitude set, else v^2; with highpass_only the first pass
// is the high-pass (width, 0, 0), after "**WARNING: LOW/CUT_OFF_HIGH specified, but will not be
// used".
void inc2d_ft_varmod_image(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const double& width, const bool& amplitude,
                           const bool& highpass_only, const double& low, const double& high, std::int64_t& ierr);

}  // namespace kx
