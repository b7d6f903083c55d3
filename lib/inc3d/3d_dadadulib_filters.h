// Band-pass mask and Fourier-space filters of volumes, radial spectra and spectrum flattening.
//
// Volume: nx*ny*nz doubles in the layout of inc3d/3d_dadadulib.h; a complex volume holds
// nx*ny*nz pairs (real, imaginary). Transforms are those of inc3d_fft (inc3d/inc3d_fft_lib.h):
// centred at (nx/2 + 1, ny/2 + 1, nz/2 + 1), integer division, forward unscaled, backward scaled
// by 1/(nx*ny*nz). Offsets x = ix - (nx/2 + 1), likewise y and z, in voxels. A 2D image is a
// volume with nz = 1. In and out may be the same buffer everywhere.
//
// Band-pass triple: low, the 1/e radius of the Gaussian that the high-pass removes; transmit,
// the weight that removal keeps at the origin; high, the 1/e radius of the Gaussian low-pass.
//
// Shell of a voxel: s = nint(r) + 1, r = sqrt(x^2 + y^2 + z^2), so shell 1 holds the origin alone.
// Profiles hold nring values, element s for shell s; voxels beyond shell nring take no part.
//
// Sizes below 1, or data that do not fit the spans passed, are refused with a message (the
// count-guard message of the vector primitives), outputs untouched, ierr 1 where there is one.
// Work volumes that cannot be allocated end the program (ea_buf), except in spectrum
// flattening, which reports them. Not reentrant (the mask keeps its last radii; the transform
// plans are shared).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// ---- band-pass mask and filters -----------------------------------------------------------------

// out = w*in for every voxel (both parts when complex). Low-frequency radii: 0 <= low <= 1 gives
// (nx/2, ny/2, nz/2)*low (RZ = RY when nz = 1); low > 1 gives RY = low, RX = low*nx/ny,
// RZ = low*nz/ny (0 when nz = 1); low < 0 keeps the radii of the previous call (before any call
// that gave radii it acts as low = 0). High-frequency radii: 0 <= high <= 1 gives (nx/2, ny/2, nz/2)*high, otherwise
// HY = high, HX = high*nx/ny, HZ = high*nz/ny. G = exp(-[(x/RX)^2 + (y/RY)^2 + (z/RZ)^2]), a
// radius of 0 giving the limit (1 on its centre plane, 0 off it); z terms 0 when nz = 1.
// Weight, t = transmit: inverse set: 1/h, h = 1 - (1 - t)*G_low, 1 where h <= 0; else low = 0:
// G_high; low != 0 and high != 0: G_high*(1 - (1 - t)*G_low); high = 0: 1 - (1 - t)*G_low.
void inc3d_bandpass_mask_impose(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                                const double& low, const double& transmit, const double& high,
                                const bool& inverse);
// Band-pass filter: a transform (complex set) is masked directly; a real volume is transformed,
// masked and transformed back (work "DENS_LOCAL"). Failures: "**ERROR: Cannot create forward 3D
// FT (INC3D_BANDPASS_FILTER)" or "... reverse ...", ierr 1.
void inc3d_bandpass_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                           const double& low, const double& transmit, const double& high, std::int64_t& ierr);
// The filter of a real volume; a failure adds "**ERROR: Cannot calculate band-pass filter
// (INC3D_BANDPASS_FILTER_REAL)".
void inc3d_bandpass_filter_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, const double& low,
                                const double& transmit, const double& high, std::int64_t& ierr);
// A real volume filtered by inc3d_soft_shell_mask applied to its transform; the radii are
// converted in the caller's variables as that mask does.
void inc3d_shell_soft_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                             const std::int64_t& ny, const std::int64_t& nz, double& inner, double& outer,
                             double& edge, std::int64_t& ierr);
// A real volume filtered by inc3d_sphere_mask applied to its transform.
void inc3d_sphere_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, const double& radius, std::int64_t& ierr);
// Local modulation (amplitude set: |v|) or variance (v^2) volume: a band-pass (low, 0, high), or
// with highpass_only the high-pass (width, 0, 0) after a warning, then the value map, then the
// Gaussian low-pass (0.01, 1, width).
void inc3d_ft_varmod_volume(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& nz, const double& width,
                            const bool& amplitude, const bool& highpass_only, const double& low,
                            const double& high, std::int64_t& ierr);

// ---- radial spectra and spectrum flattening -----------------------------------------------------

// spectrum(s) := the mean over shell s of |F|^2, or of |F| when amplitude is set; 0 for an empty
// shell. nring below 1 does nothing.
void inc3d_find_radial_spectrum(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, const bool& amplitude, const std::int64_t& nring,
                                std::span<double> spectrum);
// Each voxel of shell s divided by profile(s) when s <= nring and profile(s) > 0, else (0, 0).
void inc3d_impose_inv_radial_filter(std::span<const double> ft_in, std::span<double> ft_out,
                                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                    const std::int64_t& nring, std::span<const double> profile);
// Spectrum flattening: the transform of in (in itself when complex) divided by its amplitude
// profile over ny/2 + 1 shells, then band-pass masked (low, transmit, high); a transform is
// returned as such, a real volume transformed back and scaled to a largest magnitude of 10 (left
// as zeros when it is 0 everywhere). Failures (reported, ierr 1): "**ERROR: Cannot allocate
// DENS_LOCAL (INC3D_NORMALIZE_RADIAL_SPECTRUM)" or "RADIAL_SPECTRUM_1" with
// "         Array size needed = <n>", and the forward and reverse transforms.
void inc3d_normalize_radial_spectrum(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                     const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                                     const double& low, const double& transmit, const double& high,
                                     std::int64_t& ierr);
// profile(s) := the mean of the real volume over shell s; 0 for an empty shell.
void inc3d_find_radial_density(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                               const std::int64_t& nz, const std::int64_t& nring, std::span<double> profile);

// The 2D faces (nz = 1).
void inc2d_find_radial_spectrum(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                                const bool& amplitude, const std::int64_t& nring, std::span<double> spectrum);
void inc2d_impose_inv_radial_filter(std::span<const double> ft_in, std::span<double> ft_out,
                                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nring,
                                    std::span<const double> profile);
// A failure adds "**ERROR: Cannot normalize radial power spectrum (INC2D_NORMALIZE_RADIAL_SPECTRUM)".
void inc2d_normalize_radial_spectrum(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                     const std::int64_t& ny, const bool& is_complex, const double& low,
                                     const double& transmit, const double& high, std::int64_t& ierr);
// inc2d_find_radial_spectrum; the sixth argument is not read.
void inc2d_find_radial_density(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                               const bool& amplitude, const std::int64_t& nring, std::span<const double> unused,
                               std::span<double> spectrum);

// ---- deconvolution, variance normalisation and threshold masks ----------------------------------

// out := rec divided in Fourier space by the transfer function of its point-spread function psf
// (the reconstruction of one point at the centre, whose centre voxel should be count_a*count_b):
// filter := the real parts of the transform of psf scaled to count_a*count_b at the origin, then
// 1/max(filter, 1), times the soft sphere (0.8, 0.12) of inc3d_soft_mask; the transform of rec is
// multiplied by filter and transformed back. With verbose the steps are marked on unit
// (marktime). Failures return ierr 1 and the message in `message` (its length kept), printing
// nothing: "**ERROR: Cannot allocate density array (INC3D_PSF_INVERT)", "**ERROR: Cannot create
// FT of 3D_PS", "**ERROR: Total density of 3D-PSF is zero (INC3D_PSF_INVERT)", "**ERROR: Cannot
// create FT of unfiltered 3D", "**ERROR: Cannot create rev FT to get 3D volume".
void inc3d_psf_deconvolute(std::span<const double> rec, std::span<double> out, std::span<const double> psf,
                           std::span<double> filter, const std::int64_t& count_a, const std::int64_t& count_b,
                           const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                           const std::int64_t& unit, std::int64_t& ierr, std::string& message, const bool& verbose);
// out := (in - mean)*sigma/sigma(in), sigma(in) the population deviation; a sigma of 0 becomes
// 10 (in the caller's variable too). A constant volume prints "**WARNING: Something funny with
// your volume" and "           Sigma = sigma_noise = <sigma>" and gives in - mean.
void inc3d_normvar(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny, const std::int64_t& nz, double& sigma);
// mask := 1 where in >= threshold, else 0; out := in*mask; fraction := the share of ones.
void inc3d_dust_off(std::span<const double> in, std::span<double> mask, std::span<double> out,
                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                    const double& threshold, double& fraction);

}  // namespace kx
