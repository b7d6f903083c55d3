// Interpolation kernels: sampling an in-core image (or volume) at a real-valued position, the
// scatter (put) kernels that spread one value onto the neighbouring pixels, the back-projection
// interpolators that take their image sizes from module records, and the pixel-pair
// interpolators between two given pairs of neighbouring pixels.
//
// Images are nx lines of ny pixels in double precision: pixel (ix, iy) is element
// iy + ny*(ix - 1), 1-based; a volume adds the section index iz (element
// iy + ny*((ix - 1) + nx*(iz - 1))). x runs over the lines, y along a line. Integer parts of
// positions are taken by truncation toward zero (trunc), not by floor.
//
// Result rules of the sampling kernels (each kernel says which ones it follows):
//   - plain add: the interpolated sum is added to `result`;
//   - empty marker: a result holding exactly -9999 before the call is replaced by the sum;
//   - zero propagation: with the zero flag set, when the sum is exactly 0 or the result is
//     exactly 0 before the call, the result becomes 0 and nothing is added.
// No kernel reports an error, allocates or keeps state (the Hann flag of the windowed sinc is
// the one argument a call may change for later calls).
//
// Memory guard: sizes below 1, a size product that overflows, or an image array holding fewer
// than nx*ny (nx*ny*nz) values make a call do nothing at all (result and image untouched); so
// does a position that is not a number. The kernels never read or write outside the arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// The value that marks an empty result.
inline constexpr double kInterpolationEmpty = -9999.0;

// ---- kernel choice by mode text -------------------------------------------------------------------

enum class InterpolationKernel { bilinear, nearest, smith_bilinear, sinc, spline, widening };

// The kernel chosen by the first one or two characters of a mode text: "W" widening, "SI"
// windowed sinc, "SP" cubic spline, "SM" Smith bilinear, "N" nearest, anything else bilinear.
InterpolationKernel interpolation_kernel(std::string_view mode);

// The value of `image` at (x, y) with the chosen kernel, as the geometry routines sample: result
// 0, scale 1, zero flag off. wide_x, wide_y and weight are the widening parameters
// (inc2d_prepare_widening) and are read only by the widening kernel.
double inc2d_sample(const InterpolationKernel& kernel, const double& x, const double& y,
                    std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                    const double& wide_x = 1.0, const double& wide_y = 1.0,
                    const double& weight = 1.0);

// ---- sampling kernels -----------------------------------------------------------------------------

// Plain add. Nothing for x < 1 or x > n; at x = n values(n); else linear between values(i) and
// values(i + 1), i = trunc(x). n is limited to the size of `values`.
void inc1d_get_linear(double& result, const double& x, std::span<const double> values,
                      const std::int64_t& n);

// Bilinear, empty marker and zero propagation. Inside when 1 <= trunc(x) <= nx and
// 1 <= trunc(y) <= ny; fractions clamped to [0, 1]; a neighbour beyond the last line or pixel
// is skipped and its weight lost. Outside the sum is 0 (so an empty marker becomes 0).
void inc2d_get_bilinear(double& result, const double& x, const double& y,
                        std::span<const double> image, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const bool& zero_flag);

// Nearest pixel (trunc(x + 0.5), trunc(y + 0.5)), plain add, taken when 1 <= ix <= nx and
// 1 <= iy <= ny (0 is added outside).
void inc2d_get_nearest(double& result, const double& x, const double& y,
                       std::span<const double> image, const std::int64_t& nx,
                       const std::int64_t& ny);

// Smith bilinear, plain add of scale * value. All four pixels a = (ix, iy), b = (ix + 1, iy),
// c = (ix, iy + 1), d = (ix + 1, iy + 1) must be inside. The plane through a, b, c when
// |a - d| < |b - c|, else through a, b, d, whatever half of the square the position lies in.
void inc2d_get_smith_bilinear(double& result, const double& x, const double& y,
                              std::span<const double> image, const std::int64_t& nx,
                              const std::int64_t& ny, const double& scale);

// inc3d_get_sinc with z = 1, nz = 1, the Hann flag set and a window width of 32.
void inc2d_get_sinc(double& result, const double& x, const double& y,
                    std::span<const double> image, const std::int64_t& nx,
                    const std::int64_t& ny);

// Windowed sinc, plain add. W = the width rounded. With the Hann flag set and W below every
// size (nz only when nz >= 2) each axis runs from trunc(c) - h to trunc(c) + h + 1,
// h = trunc(width/2), clamped to the volume (nothing at all when a range misses the volume),
// with taps sincf(d)*hann(d, width). Otherwise the flag is cleared (written back) and every
// axis runs over the whole volume with taps sincf(d).
void inc3d_get_sinc(double& result, const double& x, const double& y, const double& z,
                    std::span<const double> volume, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, bool& hann_flag,
                    const double& width);

// sin(pi d)/(pi d) with pi = 3.14159265358979; exactly 1 when |pi d| <= 1e-5.
double sincf(const double& d);
// 0.5*(1 + cos(6.283185307*d/(width - 1))). A width of exactly 1 (a window of one pixel) gives
// 1 at d = 0 and 0 elsewhere.
double hann(const double& d, const double& width);

// Cubic convolution (parameter -0.5), empty marker and zero propagation. Inside when
// 3 <= trunc(x) <= nx - 2 and 3 <= trunc(y) <= ny - 2. Outside: with the zero flag the result
// becomes 0, otherwise it is left untouched.
void inc2d_get_spline(double& result, const double& x, const double& y,
                      std::span<const double> image, const std::int64_t& nx,
                      const std::int64_t& ny, const double& scale, const bool& zero_flag);

// Widening parameters for a rotation by `angle` degrees: w = 1 + min(|cos a|, |sin a|),
// wide_x = wide_y = w, weight = 1/(wide_x*wide_y).
void inc2d_prepare_widening(const double& angle, double& wide_x, double& wide_y, double& weight);

// Tent kernel of half-widths wide_x, wide_y, empty marker and zero propagation.
// ix0 = trunc(1 + x - wide_x), iy0 likewise; inside when 3 < ix0 < nx - 3 and
// 3 < iy0 < ny - 3; lines ix0, ix0 + 1, ... while ix < x + wide_x (at most four), pixels
// likewise; taps (wide_x - |x - ix|)*(wide_y - |y - iy|)*weight, the sum of tap * pixel divided
// by the sum of the taps (so a constant image stays constant at every angle), times scale.
// Outside as the spline.
void inc2d_get_widening(double& result, const double& x, const double& y,
                        std::span<const double> image, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const double& wide_x,
                        const double& wide_y, const double& weight, const bool& zero_flag);

// Deconvolution forms. With the deconvolution flag clear they behave as the base kernel (with
// their own bounds below). With it set, the kernel weight (without scale) that the sample gives
// the centre pixel (nx/2 + 1, ny/2 + 1) is the contribution: it is added to `point_spread` when
// the result is added to, replaces it when an empty marker is replaced, and `point_spread`
// becomes 0 whenever the result is set to 0 by zero propagation or by an outside position with
// the zero flag set.
// Bilinear, accepted when 1 <= trunc(x) < nx and 1 <= trunc(y) < ny.
void inc2d_get_bilinear_deconv(double& result, const double& x, const double& y,
                               std::span<const double> image, const std::int64_t& nx,
                               const std::int64_t& ny, const double& scale,
                               const bool& zero_flag, const bool& deconvolution,
                               double& point_spread);
// Spline, bounds as the base.
void inc2d_get_spline_deconv(double& result, const double& x, const double& y,
                             std::span<const double> image, const std::int64_t& nx,
                             const std::int64_t& ny, const double& scale, const bool& zero_flag,
                             const bool& deconvolution, double& point_spread);
// Widening, accepted when 3 <= ix0 <= nx - 3 and 3 <= iy0 <= ny - 3, at most three lines and
// three pixels; taps and contribution divided by the sum of the taps as in the base kernel.
void inc2d_get_widening_deconv(double& result, const double& x, const double& y,
                               std::span<const double> image, const std::int64_t& nx,
                               const std::int64_t& ny, const double& scale,
                               const double& wide_x, const double& wide_y, const double& weight,
                               const bool& zero_flag, const bool& deconvolution,
                               double& point_spread);

// ---- scatter kernels ------------------------------------------------------------------------------
// Each spreads `value` onto the neighbours of (x, y), adding to the image; a value of exactly 0
// changes nothing (except for the surface form).

// Bilinear weights as inc2d_get_bilinear, inside when 1 <= trunc(x) <= nx and
// 1 <= trunc(y) <= ny, onto the neighbours within the image. Outside nothing is added and no
// pixel is changed.
void inc2d_put_bilinear(const double& value, const double& x, const double& y,
                        std::span<double> image, const std::int64_t& nx, const std::int64_t& ny);
// Adds the value to pixel (trunc(x + 0.5), trunc(y + 0.5)) when 1 <= ix <= nx and 1 <= iy <= ny.
void inc2d_put_nearest(const double& value, const double& x, const double& y,
                       std::span<double> image, const std::int64_t& nx, const std::int64_t& ny);
// inc3d_put_sinc with z = 1, nz = 1, the Hann flag set and a window width of 32.
void inc2d_put_sinc(const double& value, const double& x, const double& y,
                    std::span<double> image, const std::int64_t& nx, const std::int64_t& ny);
// The transpose of inc3d_get_sinc; the width is compared with the sizes as a real number.
void inc3d_put_sinc(const double& value, const double& x, const double& y, const double& z,
                    std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& nz, bool& hann_flag, const double& width);
// Cubic weights, inside when 2 <= trunc(x) <= nx - 2 and 2 <= trunc(y) <= ny - 2.
void inc2d_put_spline(const double& value, const double& x, const double& y,
                      std::span<double> image, const std::int64_t& nx, const std::int64_t& ny);
// Tent weights (wide_x - |x - ix|)*(wide_y - |y - iy|)*weight, inside when 2 < ix0 < nx - 2
// and 2 < iy0 < ny - 2, at most three lines and three pixels.
void inc2d_put_widening(const double& value, const double& x, const double& y,
                        std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                        const double& wide_x, const double& wide_y, const double& weight);
// The footprint and bounds of inc2d_put_widening; each covered pixel becomes the larger of
// itself and the value (z and weight are not used; a value of 0 counts).
void inc2d_put_surface_widening(const double& value, const double& x, const double& y,
                                const double& z, std::span<double> image,
                                const std::int64_t& nx, const std::int64_t& ny,
                                const double& wide_x, const double& wide_y,
                                const double& weight);

// ---- back-projection interpolators ----------------------------------------------------------------
// The image sizes come from the module records below, set by the calling program; lines are
// iylp1 pixels long. Each adds weight * (sum of taps * pixels) to `result`; outside positions
// add nothing, and so does a footprint that would reach outside the image array.

struct InterpolModule {
    std::int64_t ixlp1 = 0;   // number of lines
    std::int64_t iylp1 = 0;   // pixels per line
    std::int64_t ixlp11 = 0;  // upper bounds of the cubic form
    std::int64_t iylp11 = 0;
};

struct InterpolModuleWidening {
    double widex = 1.0;  // half-widths
    double widey = 1.0;
    double wwide = 1.0;  // weight
    std::int64_t mmax = 0;  // lower bounds and the largest line and pixel offsets
    std::int64_t nmax = 0;
    std::int64_t ixlp1m = 0;  // upper bounds
    std::int64_t iylp1n = 0;
};

extern InterpolModule interpol_module;
extern InterpolModuleWidening interpol_module_widening;

// Bilinear, inside when 1 <= trunc(x) < ixlp1 and 1 <= trunc(y) < iylp1.
void backbilin(std::span<const double> image, double& result, const double& x, const double& y,
               const double& weight);
// Tent, ix0 = trunc(1 - widex + x), iy0 likewise; inside when mmax < ix0 < ixlp1m and
// nmax < iy0 < iylp1n; lines ix0 + i, i = 0 ... mmax, while ix0 + i < x + widex, pixels
// likewise with nmax and widey; taps (widex - |x - ix|)*(widey - |y - iy|)*wwide.
void backnarr(std::span<const double> image, double& result, const double& x, const double& y,
              const double& weight);
// Cubic, inside when 2 < trunc(x) < ixlp11 and 2 < trunc(y) < iylp11.
void backsplin(std::span<const double> image, double& result, const double& x, const double& y,
               const double& weight);

// ---- pixel pairs ----------------------------------------------------------------------------------
// For (x, y), fx = x - trunc(x) and fy = y - trunc(y). The first pair holds the pixels (ix, iy)
// and (ix, iy + 1), the second (ix + 1, iy) and (ix + 1, iy + 1). Complex pair mode 0: each
// pair holds two interleaved complex pixels (4 doubles); mode != 0: the first argument holds the
// four real parts in the order (ix, iy), (ix, iy + 1), (ix + 1, iy), (ix + 1, iy + 1), the
// second the four imaginary parts. Pairs shorter than that give 0 (reads) or change nothing
// (writes).

// value = A + fx*(B - A), A = first(1) + fy*(first(2) - first(1)), B likewise from second.
void intprreal(std::span<const double> first, std::span<const double> second, const double& x,
               const double& y, double& value);
void intprcomp(std::span<const double> first, std::span<const double> second, const double& x,
               const double& y, double& re, double& im, const std::int64_t& pair_mode);
// Adds (1 - fx)(1 - fy), (1 - fx)fy, fx(1 - fy) and fx*fy times the value to first(1),
// first(2), second(1) and second(2).
void intpwreal(std::span<double> first, std::span<double> second, const double& x,
               const double& y, const double& value);
void intpwcomp(std::span<double> first, std::span<double> second, const double& x,
               const double& y, const double& re, const double& im,
               const std::int64_t& pair_mode);
// Bilinear value of an interleaved complex image of nx lines of ny complex pixels, inside when
// 1 <= trunc(x) < nx and 1 <= trunc(y) < ny; outside both parts are 0.
void compintpl(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               const double& x, const double& y, double& re, double& im);

}  // namespace kx
