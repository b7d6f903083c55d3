// Resolution measures between two centred transforms: the Fourier shell correlation (FSC) of
// volumes and, with one section, the Fourier ring correlation (FRC) of images, the cross
// information derived from it, the sigma, half-bit and one-bit threshold curves, the cut-off
// where the FSC falls below the half-bit curve, and the Fourier shell phase residual and
// differential phase residual.
//
// Transforms: complex volumes of nx*ny*nz interleaved pairs in the volume layout (y fastest, then
// x, then z), centred: the zero frequency lies at element (nx/2 + 1, ny/2 + 1, nz/2 + 1), integer
// division, as inc3d_fft and inc2d_fft2d leave them. Element (ix, iy, iz) has the frequency
// coordinates x = ix - (nx/2 + 1), y = iy - (ny/2 + 1), z = iz - (nz/2 + 1).
//
// Shells: element r = sqrt(x^2 + y^2 + z^2) belongs to shell nint(r) + 1 (halves away from zero),
// so shell 1 holds the origin alone. The number of shells is nring = min(nx, ny)/2 for nz = 1 and
// min(nx, ny, nz)/2 otherwise; elements beyond shell nring (the corners) take no part.
//
// Per-shell arrays are spans of at least nring entries, shell k at index k - 1: doubles, and 64-bit
// element counts (nvox). A shell without elements, or whose power is zero in either transform,
// has FSC 0, mean powers 0 and phase residuals 0; no value is ever a division by zero.
//
// Refusals: transforms that do not hold 2*nx*ny*nz values, or per-shell arrays too short for the
// shells computed, are refused with the count-guard message ("**ERROR: ... (ROUTINE)" after an
// empty line); nring then comes back 0 and nothing else is written. Work arrays that cannot be
// allocated end the program through ea_buf. Not reentrant only through the transforms it calls.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// The FSC core. nring (out) as above. For every shell k: nvox[k] elements, p1[k] and p2[k] the
// mean power |F1|^2 and |F2|^2, fsc[k] = sum Re(F1 conj F2) / sqrt(sum |F1|^2 * sum |F2|^2)
// (shell 1 taken as its absolute value), info[k] and integral as calculate_cross_information with
// low = nint(0.05*nring) and high = nint(0.5*nring). With debug set it prints the FSC and
// nvox*info of shells 1..64 (those that exist) under "**DEBUG: FSC (1-64)" and
// "**DEBUG: CROSS_INFORMATION* N(1-64)".
void inc3d_find_fsc_twixt_3dfts(std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                                std::span<std::int64_t> nvox, std::span<double> p1, std::span<double> p2,
                                std::span<double> fsc, std::span<double> info, double& integral,
                                const bool& debug);

// The FSC alone. nring on entry: the capacity of fsc (work arrays of that many entries are
// allocated and freed here); on return the number of shells. Runs the core with debug set.
void inc3d_fourier_shell_correlation(std::span<const double> ft1, std::span<const double> ft2,
                                     const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                     std::int64_t& nring, std::span<double> fsc);
// The FSC with the cross information and its integral; nring as above.
void inc3d_fourier_shell_correlation_full(std::span<const double> ft1, std::span<const double> ft2,
                                          const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                          std::int64_t& nring, std::span<double> fsc, std::span<double> info,
                                          double& integral);

// The FRC of two real images of nx lines of ny pixels (unchanged): each is copied into its work
// buffer (2*nx*ny doubles), expanded to (value, 0) and transformed forward with scaling
// (inc2d_fft2d); then the core runs with nz = 1 and debug off. debug only prints
// "**debug: in INC2D_FOURIER_RING_CORRELATION" first. A transform that fails (after its own
// message) gives nring 0: no curve is computed from a lost transform.
void inc2d_fourier_ring_correlation(std::span<const double> im1, std::span<const double> im2,
                                    std::span<double> ft1, std::span<double> ft2, const std::int64_t& nx,
                                    const std::int64_t& ny, std::int64_t& nring, std::span<std::int64_t> nvox,
                                    std::span<double> p1, std::span<double> p2, std::span<double> frc,
                                    std::span<double> info, double& integral, const bool& debug);
// inc3d_fourier_shell_correlation with nz = 1 on two centred image transforms.
void inc2d_fourier_ring_correlation_double(std::span<const double> ft1, std::span<const double> ft2,
                                           const std::int64_t& nx, const std::int64_t& ny, std::int64_t& nring,
                                           std::span<double> frc);

// info[k] = log2((1 + fsc[k]) / (1 - fsc[k])) when |fsc[k]| < 1, else 0, for k = 1..n;
// integral = sum |info[k]*nvox[k]| over low < k < high. n <= 0 gives integral 0. A correlation
// within 1e-12 of +-1 counts as +-1 (info 0): it is an exact +-1 met with rounding, as in a shell
// of one element or against a scaled copy, not some 40 to 53 bits of information.
void calculate_cross_information(const std::int64_t& n, std::span<const double> fsc,
                                 std::span<const std::int64_t> nvox, std::span<double> info,
                                 const std::int64_t& low, const std::int64_t& high, double& integral);

// Threshold curves from the shell counts m = nvox[k], k = 1..n. Volumes (threed set):
// e = max(1, m*fill^2 / (2*symmetry)), sigma curve sigma_factor/sqrt(e) where e >= 100, else 0;
// images: e = max(1, m*fill/2), sigma curve sigma_factor/sqrt(e); the sigma curve is at most 1.
// With a = sqrt(e): half-bit (0.2071 + 1.9102/a) / (1.2071 + 0.9102/a), one-bit
// (0.5 + 2.4142/a) / (1.5 + 1.4142/a). A symmetry factor below 1 (no point group has one)
// counts as 1.
void inc3d_find_fsc_threshold_curves(const std::int64_t& n, std::span<const std::int64_t> nvox, const double& fill,
                                     const double& symmetry_factor, const double& sigma_factor,
                                     std::span<double> sigma_curve, std::span<double> half_bit,
                                     std::span<double> one_bit, const bool& threed);

// The shell b where the FSC falls below the half-bit curve, searched in low..high (clamped to
// 1..n): K is the highest shell there with fsc >= half-bit; b is the lowest shell of low..K-1
// with fsc < half-bit, or K when there is none; no K gives b = 1. cutoff = (b - 1)*100/(n - 1),
// the position of b in percent of the shell range; 0 for n below 2.
void find_fsc_half_bit_cutoff(const std::int64_t& n, std::span<const double> fsc, std::span<const double> half_bit,
                              const std::int64_t& low, const std::int64_t& high, double& cutoff);

// Phase residuals per shell, in degrees. nring below 1 on entry is computed as above and written
// back; otherwise the caller's nring is used. With A1, A2 the amplitudes and d the phase
// difference folded into -180..180 (absolute value) of each element:
// fspr[k] = sum d*A1*A2 / sum A1*A2, dpr[k] = sqrt(sum d^2*(A1 + A2) / sum (A1 + A2)); shell 1
// and shells without weight give 0. With debug set it prints fspr and dpr of shells 1..64 under
// "**DEBUG: FSPR (1-64)" and "**DEBUG: DPR_DIFFERENTIAL_PHASE_RESIDUAL(I)(1-64)".
void inc3d_find_phase_residual(std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx,
                               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                               std::span<double> fspr, std::span<double> dpr, const bool& debug);

// The parts of the phase residuals above, for other ways over the elements: the amplitudes a1, a2
// of the elements (a, b) and (c, d) and the absolute difference of their phases folded into
// -180..180 (the return value); and the residuals of the sums, fspr = sum d*A1*A2 and dpr = sum
// d^2*(A1 + A2) over the weights wa = sum A1*A2 and wb = sum A1 + A2, shell 1 and shells without
// weight 0.
double inc3d_phase_difference(double a, double b, double c, double d, double& a1, double& a2);
void inc3d_phase_residuals_of_sums(std::span<double> fspr, std::span<double> dpr, std::span<const double> wa,
                                   std::span<const double> wb);

}  // namespace kx
