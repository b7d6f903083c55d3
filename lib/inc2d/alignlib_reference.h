// Reference preparation for alignment: the reference is filtered once and turned into the two
// transforms every alignment step correlates against.
//
// Images are nx*ny doubles in the image layout. The 2D transform is nx*ny interleaved complex
// values, the centred forward transform (scaled) of the filtered reference. The polar transform is
// p rings of q angular samples (samples fastest), each ring the forward 1D transform (not scaled)
// of that ring of the polar resampling. Failures print an empty line and the message with the
// routine name in parentheses and set ierr 1; ierr 0 on success.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Polar resampling of image ("FULL" turn, weight normalisation on, oversampling = tangential
// sampling) into polar (at least 2*p*q doubles), every ring transformed forward; the image
// expanded to complex and transformed forward (centred, scaled) into ft2d (2*nx*ny doubles).
// The ring and sample counts of the resampling must equal p and q: "**ERROR: Polar sizes do not
// match the reference transform (REFERENCE_TO_FT)" otherwise, and for arrays too small.
void reference_to_ft(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                     std::span<double> polar, const std::int64_t& tangential, const double& inner,
                     const double& outer, const std::int64_t& p, const std::int64_t& q,
                     std::span<double> ft2d, std::int64_t& ierr);

// Copies reference into filtered (2*nx*ny doubles of work space) and applies the first filter
// whose flag is set: Fourier-ring normalisation (inc2d_bandpass_frn_real), Gaussian low-pass
// (0, 1, width_lowpass), band-pass (width_highpass, 0, width_lowpass), or the high-frequency
// cut-off: radius r in (0, 1] is min(nx, ny)*r/2 pixels, edge e in (0, 1] is min(nx, ny)*e,
// and the centred transform is multiplied by the "SOFTCIRCLE" mask (edge exactly 0) or the
// "CIRCLE" mask with parameters (r - 4e, edge as given). With debug set the filtered copy is
// saved as "test_bandpass_frn_ref", "test_lowpass_ref", "test_bandpass_ref" or
// "test_hf_cutoff_ref". Then reference_to_ft of the filtered copy.
void prepare_reference(std::span<const double> reference, std::span<double> filtered, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& tangential, std::span<double> polar,
                       std::span<double> ft2d, const bool& frn, const double& inner, const double& outer,
                       const std::int64_t& p, const std::int64_t& q, const bool& amplitude,
                       const std::int64_t& nring, std::span<double> spectrum, std::span<double> pixel_count,
                       const bool& lowpass, const bool& bandpass, const double& width_lowpass,
                       const double& width_highpass, const bool& cutoff, const double& cutoff_radius,
                       const double& cutoff_edge, const bool& debug, std::int64_t& ierr);

}  // namespace kx
