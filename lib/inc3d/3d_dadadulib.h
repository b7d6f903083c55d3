// The volume buffer: element access, whole-buffer copies and fills, the size test, the element
// address of a voxel, and the density statistics of volumes and images.
//
// Layout: a volume of nx x ny x nz doubles (nx = IXLP lines per section, ny = IYLP values per
// line, nz = IZLP sections); indices count from 1; element (ix, iy, iz) has the element number
// a = iy + ny*((ix - 1) + nx*(iz - 1)), y running fastest, and sits at position a (array index
// a - 1). A complex volume holds element a as the pair at positions 2a - 1 (real) and 2a
// (imaginary), 2*nx*ny*nz doubles in all; a complex flag passed beside the sizes says which.
// A 2D image is a volume with nz = 1. Buffers belong to the caller; nothing here allocates.
//
// Bounds: the accessors test every index against 1 and its size before they compute an element
// number, and an element that would lie beyond the caller's span counts as outside as well, so
// no call ever touches memory outside the buffer. The whole-buffer routines refuse a count that
// does not fit the spans with the count-guard message of the vector primitives
// ("**ERROR: ... (ROUTINE)" after an empty line) and leave their outputs as that message says.
#pragma once

#include <cstdint>
#include <span>

#include "imagefile/idat_lib.h"

namespace kx {

// ---- Voxel and pixel access ---------------------------------------------------------------------

// value = element (ix, iy, iz); 0 when any index lies outside 1..n of its axis.
void inc3d_get_voxel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                     const std::int64_t& iz, double& value);
// Stores value at (ix, iy, iz); nothing happens outside the volume.
void inc3d_set_voxel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                     const std::int64_t& iz, const double& value);
// The pair of element (ix, iy, iz) of a complex volume; (0, 0) outside.
void inc3d_get_complex_voxel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                             const std::int64_t& iz, double& re, double& imag);
// Stores the pair at (ix, iy, iz) of a complex volume; nothing happens outside.
void inc3d_set_complex_voxel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const std::int64_t& ix, const std::int64_t& iy,
                             const std::int64_t& iz, const double& re, const double& imag);
// The 2D faces: the 3D accessors with nz = 1, iz = 1.
void inc2d_get_pixel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& ix, const std::int64_t& iy, double& value);
void inc2d_set_pixel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& ix, const std::int64_t& iy, const double& value);
void inc2d_get_complex_pixel(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& ix, const std::int64_t& iy, double& re, double& imag);
void inc2d_set_complex_pixel(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& ix, const std::int64_t& iy, const double& re,
                             const double& imag);

// address = iy + ny*(ix - 1); -1 when ix is outside 1..nx or iy outside 1..ny.
void inc2d_2dcoos_to_iaddress(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& nx,
                              const std::int64_t& ny, std::int64_t& address);
// The coordinates of element number `address` (from 1): with r = (address - 1) mod (nx*ny),
// iz = (address - 1) div (nx*ny) + 1, ix = r div ny + 1, iy = r mod ny + 1; nz is not needed.
// The exact inverse of the element-number rule for every address 1..nx*ny*nz. An address below
// 1 or sizes nx, ny below 1 give (0, 0, 0).
void inc3d_iaddress_to_3dcoos_real(const std::int64_t& address, const std::int64_t& nx, const std::int64_t& ny,
                                   const std::int64_t& nz, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz);

// ---- Copies, fills and the size test ------------------------------------------------------------
// Input and output of a copy may be the same buffer.

// Copies nx*ny*nz values (a real volume), element by element.
void inc3d_copyim(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz);
// Copies nx*ny*nz values, twice as many when is_complex is set.
void inc3d_imcopy(std::span<const double> in, std::span<double> out, const bool& is_complex,
                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);
// Copies nx*ny values, twice as many when is_complex is set.
void inc2d_copyim(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex);
// Copies nx*ny values.
void inc2d_copyim_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny);
// Sets all nx*ny*nz values to value; nothing when the product is not positive.
void inc3d_set_volume(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz, const double& value);
// Sets nx*ny values to value; nothing when the product is not positive.
void setplane(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& value);
// fits = nx*ny*nz elements (doubled for a complex volume) are at most 2^31; false above (and
// when the product overflows).
void inc3d_test_2gb(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                    const bool& is_complex, bool& fits);

// ---- Statistics ---------------------------------------------------------------------------------
// N = nx*ny*nz, elements visited in storage order. All outputs are written on every call; an
// empty volume (N below 1) or one that does not fit its span gives zeros (after the count-guard
// message for the latter). Sigma is the population one (divisor N) except in survdens and
// survdens_direct (divisor N - 1). Every sum of squared deviations is taken about the mean in a
// second pass, so a large common offset costs no precision.

// Statistics of all elements; for a complex buffer of the amplitudes sqrt(re^2 + imag^2).
// min and max follow from element 1; sum = sum of e, sumsq = sum of e^2; mean = sum / N;
// sigma = sqrt(|sum (e - mean)^2 / N|).
void inc3d_survey_full(std::span<const double> dens, const bool& is_complex, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& nz, double& min, double& max, double& mean,
                       double& sigma, double& sum, double& sumsq);
// inc3d_survey_full of a real volume without the sums.
void inc3d_survey(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, double& min, double& max, double& mean, double& sigma);
// The same of single-precision values, with the results of their survey in doubles.
void inc3d_survey(std::span<const float> values, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, double& min, double& max, double& mean, double& sigma);
// Mean of all elements.
void inc3d_average(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, double& mean);
// Statistics of the elements that are not 0 (a NaN counts); with no such element: count 0,
// mean and sigma 0, min and max the value of element 1.
void inc3d_survey_non_zero(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                           const std::int64_t& nz, double& min, double& max, double& mean, double& sigma,
                           std::int64_t& count);
// min, max and mean of dens where the mask is not 0, and rms = sqrt(|sum v^2 / count|) over the
// same elements (no mean removed); with no such element: count 0, mean and rms 0, min and max
// the value of element 1.
void inc3d_survey_mask_non_zero(std::span<const double> dens, std::span<const double> mask,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                double& min, double& max, double& mean, double& rms, std::int64_t& count);
// The largest value and the coordinates of its first element in storage order.
void inc3d_top_peak(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& nz, std::int64_t& ix, std::int64_t& iy, std::int64_t& iz, double& peak);
// out = (v - old_min) / (old_max - old_min) * (new_max - new_min) + new_min; when old_min equals
// old_max, each value is clamped instead: new_max if v >= new_max, else max(new_min, v).
void inc3d_scale_dens_minmax(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                             const std::int64_t& ny, const std::int64_t& nz, const double& old_min,
                             const double& old_max, const double& new_min, const double& new_max);
// inc3d_scale_dens_minmax with the old range taken from inc3d_survey of in.
void inc3d_scale_dens_minmax_local(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                   const std::int64_t& ny, const std::int64_t& nz, const double& new_min,
                                   const double& new_max);
// out = in + (new_mean - mean of in).
void inc3d_float(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                 const std::int64_t& ny, const std::int64_t& nz, const double& new_mean);
// inc3d_float with new mean 0.
void inc3d_zerofloat(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz);
// min, max, mean and sample sigma of the nx*ny values, stored as AVDENS, SIGMA, DENSMIN and
// DENSMAX of idat (put_idat_statistics).
void survdens(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, Idat& idat);
// The same statistics returned directly, with the variance: mean = sum / N; variance = the sum
// of squared deviations from the mean over N - 1 (0 for a single value; a variance from -1e-6 up
// to 0 counts as 0); sigma = sqrt(variance).
void survdens_direct(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, double& mean,
                     double& sigma, double& variance, double& max, double& min);
// Population sigma of the lines line1..line2 (elements ny*(line1 - 1) + 1 to ny*line2); nx is
// not used. An empty range gives 0.
void inc2d_get_sigma(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& line1, const std::int64_t& line2, double& sigma);
// Correlation coefficient of img and ref over the pixels where ref is not 0 (no means removed):
// sum ref*img / sqrt(sum ref^2 * sum img^2). No such pixel (or nx below 1): "**ERROR: Reference
// densities are all zero (STATSMASK)", ccc 0, count 0. Image all zero under the mask:
// "**WARNING: Image densities are all zero within mask (STATSMASK)", ccc -9999.
void statsmask(std::span<const double> ref, std::span<const double> img, const std::int64_t& nx,
               const std::int64_t& ny, double& ccc, std::int64_t& count);

}  // namespace kx
