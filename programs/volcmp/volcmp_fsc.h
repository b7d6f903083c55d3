// volcmp: the Fourier shell correlation between two centred transforms, over the caller's number
// of shells, isotropic or split by the polar angle of each Fourier voxel.
//
// Transforms: nx*ny*nz interleaved complex values in the volume layout (y fastest, then x, then
// z), the zero frequency at (nx/2 + 1, ny/2 + 1, nz/2 + 1); an image is a volume of one section.
// A voxel at frequency (kx, ky, kz) lies in shell nint(sqrt(kx^2 + ky^2 + kz^2)) + 1; voxels
// beyond shell nring take no part. Per-shell arrays hold at least nring entries, shell s at
// index s - 1. Transforms or arrays too short for nring are refused with the count-guard message
// and nring comes back 0 with nothing written.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// FSC and cross information over nring shells. fsc(s) = sum Re(F1 conj F2) / sqrt(sum |F1|^2 *
// sum |F2|^2), shell 1 taken as its absolute value; with no_normalisation set the divisor is
// ny^3 * 2.14335 * count(s) instead. info and the total as calculate_cross_information with the
// cut-off shells nint(0.05*nring) and nint(0.5*nring). debug prints the first 64 FSC values and
// count*info products.
void inc3d_find_fsc_twixt_3dfts_x(std::span<const double> ft1, std::span<const double> ft2,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
                                  std::span<double> power2, std::span<double> fsc, std::span<double> info,
                                  double& total_info, const bool& no_normalisation, const bool& debug);

// As above for all voxels, and, when theta > 0 (degrees), also for the low-beta set (voxels whose
// polar angle beta from the z axis is at most theta, or at least 180 - theta) and the high-beta
// set (the rest). Prints the voxel counters of both sets. The cross information is computed for
// the set of all voxels only; the subsets' info arrays stay 0.
void inc3d_find_fsc_twixt_3dfts_anisotropic(
    std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx, const std::int64_t& ny,
    const std::int64_t& nz, std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
    std::span<double> power2, std::span<double> fsc, std::span<double> info, std::span<std::int64_t> count_lowbeta,
    std::span<double> power1_lowbeta, std::span<double> power2_lowbeta, std::span<double> fsc_lowbeta,
    std::span<double> info_lowbeta, std::span<std::int64_t> count_highbeta, std::span<double> power1_highbeta,
    std::span<double> power2_highbeta, std::span<double> fsc_highbeta, std::span<double> info_highbeta,
    const double& theta, double& total_info, const bool& debug);

// The same three over the half spectra of two real volumes of nx*ny*nz voxels
// (volcmp_spectrum.h), each of at least volcmp_half_spectrum_values(nx, ny, nz) values: the sums
// run over the voxels of the whole transforms, an element of the half spectrum standing for
// itself and for its conjugate partner when that is another voxel. The curves are those of the
// centred transforms up to rounding.
void volcmp_half_fsc(std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                     std::span<std::int64_t> count, std::span<double> power1, std::span<double> power2,
                     std::span<double> fsc, std::span<double> info, double& total_info, const bool& no_normalisation,
                     const bool& debug);
void volcmp_half_fsc_anisotropic(
    std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx, const std::int64_t& ny,
    const std::int64_t& nz, std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
    std::span<double> power2, std::span<double> fsc, std::span<double> info, std::span<std::int64_t> count_lowbeta,
    std::span<double> power1_lowbeta, std::span<double> power2_lowbeta, std::span<double> fsc_lowbeta,
    std::span<double> info_lowbeta, std::span<std::int64_t> count_highbeta, std::span<double> power1_highbeta,
    std::span<double> power2_highbeta, std::span<double> fsc_highbeta, std::span<double> info_highbeta,
    const double& theta, double& total_info, const bool& debug);
// The phase residuals of inc3d_find_phase_residual (inc3d/3d_dadadulib_fsc.h), without its debug
// print-out, over two half spectra.
void volcmp_half_phase_residual(std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                                std::span<double> fspr, std::span<double> dpr);

}  // namespace kx
