// Interpolation kernels: sampling, scatter, back-projection and pixel-pair interpolators.
#include "inc2d/interpol_lib.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kx {

// Reads and writes single values at fractional, 1-based positions of images whose pixels run along
// y within a line and whose lines follow along x. The public samplers forward to shared bodies
// that truncate the position, weigh the neighbouring pixels and, for bilinear, spline and
// widening, merge the sum into the caller's result through apply_result. The scatter kernels run
// the other way and add a value onto the pixels around the position. Sampling and scatter by sinc
// share one footprint walker that differs only in the callback. The back-projection interpolators
// take their limits and line length from the two globals here, which must be filled before such a
// call, while the pixel-pair routines work on pixels the caller has already picked.
InterpolModule interpol_module;
// Holds the tent half-widths, the weight and the limits that backnarr reads. The line length is
// not among them: backnarr takes it from interpol_module, so the two must describe the same image.
InterpolModuleWidening interpol_module_widening;

namespace {

constexpr double kPi = 3.14159265358979;

// Integer parts are kept within +-1e18, so that index arithmetic near them cannot overflow and
// every such index lies outside any image; a coordinate that is not a number maps far outside.
constexpr std::int64_t kIndexLimit = 1'000'000'000'000'000'000;

std::int64_t itrunc(double v) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it,
    // so it is caught first.
    if (std::isnan(v)) return -kIndexLimit;
    // Both limits are tested before the cast because converting a double outside the integer range
    // is undefined. Truncation is towards zero: 2.9 gives 2, and -0.5 gives 0, which the 1-based
    // inside tests still reject.
    if (v >= static_cast<double>(kIndexLimit)) return kIndexLimit;
    if (v <= -static_cast<double>(kIndexLimit)) return -kIndexLimit;
    return static_cast<std::int64_t>(v);
}

std::int64_t inint(double v) {
    if (std::isnan(v)) return -kIndexLimit;
    // Halves round away from zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    return itrunc(v < 0 ? v - 0.5 : v + 0.5);
}

// True when an image of nx * ny * nz values fits an array of `size` values (all sizes >= 1).
bool fits(std::size_t size, std::int64_t nx, std::int64_t ny, std::int64_t nz = 1,
          std::int64_t per_element = 1) {
    // Sizes below 1 are refused here, so the product is positive and its later cast to an unsigned
    // type cannot turn a negative count into a huge one.
    if (nx < 1 || ny < 1 || nz < 1) return false;
    std::int64_t n = 0;
    // Each product is checked for overflow on its own; a wrapped count could otherwise look small
    // enough to fit. per_element is 2 for interleaved complex pixels.
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n) ||
        __builtin_mul_overflow(n, per_element, &n))
        return false;
    return static_cast<std::uint64_t>(n) <= size;
}

bool is_nan(double x, double y) { return std::isnan(x) || std::isnan(y); }

// Pixel (ix, iy) of an image with lines of ny pixels.
inline std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t ny) {
    // Turns 1-based coordinates into a 0-based element: with ny = 8, pixel (2, 3) is element 10.
    // There is no range check, so callers test the position first; a coordinate of 0 would wrap or
    // hit a neighbouring line.
    return static_cast<std::size_t>((ix - 1) * ny + (iy - 1));
}

double clamp01(double f) { return std::clamp(f, 0.0, 1.0); }

// The four cubic-convolution weights (parameter -0.5) for the offsets -1, 0, 1, 2 at fraction t.
// The 4 x 4 table of a point is their outer product w(j, i) = k_j(fx) * k_i(fy).
void cubic_convolution_weights(double t, double w[4]) {
    // The four weights sum to 1 for every t, so a constant image keeps its value. At t = 0 they
    // are 0, 1, 0, 0, which returns the pixel itself; at t = 0.5 they are -0.0625, 0.5625, 0.5625,
    // -0.0625. The negative outer weights mean a result can overshoot the range of its pixels.
    const double t2 = t * t;
    const double t3 = t2 * t;
    w[0] = (-t3 + 2.0 * t2 - t) / 2.0;
    w[1] = (3.0 * t3 - 5.0 * t2 + 2.0) / 2.0;
    w[2] = (-3.0 * t3 + 4.0 * t2 + t) / 2.0;
    w[3] = (t3 - t2) / 2.0;
}

// The shared result rules: zero propagation, empty marker, add; with the deconvolution flag the
// point-spread accumulator follows the result.
void apply_result(double& result, double sum, bool zero_flag, bool deconvolution,
                  double& point_spread, double contribution) {
    // This test comes before the empty marker, and it makes zero sticky: once a result is 0,
    // further calls with the flag keep it 0. A caller that sets the flag must therefore start from
    // kInterpolationEmpty and not from 0. A sum of exactly 0 inside the image counts the same as
    // an outside position.
    if (zero_flag && (sum == 0.0 || result == 0.0)) {
        result = 0.0;
        if (deconvolution) point_spread = 0.0;
        return;
    }
    // The first sample replaces the marker instead of being added to it, and starts the
    // accumulator afresh as well, so point_spread needs no initial value in that case.
    if (result == kInterpolationEmpty) {
        result = sum;
        if (deconvolution) point_spread = contribution;
    } else {
        result += sum;
        if (deconvolution) point_spread += contribution;
    }
}

// An outside position of the kernels that leave the result untouched without the zero flag.
void outside_untouched(double& result, bool zero_flag, bool deconvolution, double& point_spread) {
    // Without the flag an outside position neither adds 0 nor replaces the empty marker, so a
    // caller can still tell that no sample arrived. The bilinear body differs: it passes a sum of
    // 0 to apply_result, which turns the marker into 0.
    if (!zero_flag) return;
    result = 0.0;
    if (deconvolution) point_spread = 0.0;
}

// ---- kernel bodies ----------------------------------------------------------------------------

void bilinear(double& result, double x, double y, std::span<const double> image, std::int64_t nx,
              std::int64_t ny, double scale, bool zero_flag, bool deconv_form, bool deconvolution,
              double& point_spread) {
    // A NaN position or sizes that do not fit the span leave result and point_spread as they were,
    // even with the zero flag set.
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // The plain form also accepts the last line and the last pixel, where the missing neighbours
    // are skipped below. The deconvolution form wants the whole 2 x 2 cell inside the image.
    const bool inside = deconv_form ? (ix >= 1 && ix < nx && iy >= 1 && iy < ny)
                                    : (ix >= 1 && ix <= nx && iy >= 1 && iy <= ny);
    double sum = 0.0;
    double contribution = 0.0;
    if (inside) {
        const double fx = clamp01(x - static_cast<double>(ix));
        const double fy = clamp01(y - static_cast<double>(iy));
        const double w[2][2] = {{(1.0 - fx) * (1.0 - fy), (1.0 - fx) * fy},
                                {fx * (1.0 - fy), fx * fy}};
        const std::int64_t cx = nx / 2 + 1;
        const std::int64_t cy = ny / 2 + 1;
        for (int a = 0; a < 2; ++a) {
            // Past the last line the weight of the missing neighbour is dropped and not shared
            // out, so the value fades: at x = nx + 0.25 on a whole y the result is 0.75 of the
            // last line's pixel. At x = nx exactly the dropped weight is 0.
            if (ix + a > nx) continue;
            for (int b = 0; b < 2; ++b) {
                if (iy + b > ny) continue;
                sum += w[a][b] * scale * image[at(ix + a, iy + b, ny)];
                // Records the bare weight of the pixel (nx/2 + 1, ny/2 + 1), without scale or
                // pixel value: what an image holding a single 1 at that pixel would give here at
                // scale 1.
                if (ix + a == cx && iy + b == cy) contribution = w[a][b];
            }
        }
    }
    apply_result(result, sum, zero_flag, deconv_form && deconvolution, point_spread, contribution);
}

void spline(double& result, double x, double y, std::span<const double> image, std::int64_t nx,
            std::int64_t ny, double scale, bool zero_flag, bool deconvolution,
            double& point_spread) {
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // The table reaches from ix - 1 to ix + 2, so nx - 2 is the last position whose pixels all
    // exist. The lower limit of 3 is one stricter than memory needs; inc2d_put_spline starts at 2.
    if (!(ix >= 3 && ix <= nx - 2 && iy >= 3 && iy <= ny - 2)) {
        outside_untouched(result, zero_flag, deconvolution, point_spread);
        return;
    }
    double wx[4], wy[4];
    cubic_convolution_weights(clamp01(x - static_cast<double>(ix)), wx);
    cubic_convolution_weights(clamp01(y - static_cast<double>(iy)), wy);
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) {
        // Points at the first of four consecutive pixels, so the inner loop runs along y, where
        // the image is contiguous. Each line is reduced with wy first and then weighted once by
        // wx[j].
        const double* line = image.data() + at(ix + j - 1, iy - 1, ny);
        double s = 0.0;
        for (int i = 0; i < 4; ++i) s += wy[i] * scale * line[i];
        sum += wx[j] * s;
    }
    double contribution = 0.0;
    // Table index of the centre line, solved from ix + j - 1 = nx/2 + 1. With nx = 8 and ix = 4
    // the centre line is 5 and dj is 2, the tap at offset +1. An index outside 0 to 3 means that
    // the centre is not under the kernel.
    const std::int64_t dj = nx / 2 + 1 - ix + 1;
    const std::int64_t di = ny / 2 + 1 - iy + 1;
    if (dj >= 0 && dj < 4 && di >= 0 && di < 4) contribution = wx[dj] * wy[di];
    apply_result(result, sum, zero_flag, deconvolution, point_spread, contribution);
}

void widening(double& result, double x, double y, std::span<const double> image, std::int64_t nx,
              std::int64_t ny, double scale, double wide_x, double wide_y, double weight,
              bool zero_flag, bool deconv_form, bool deconvolution, double& point_spread) {
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    // The first pixel strictly above x - wide_x, so its tap is positive. For x = 10.3 and a
    // half-width of 1.5, 9.8 truncates to 9; pixels 9, 10 and 11 get tent heights 0.2, 1.2 and
    // 0.8, and 12 lies past the end at 11.8.
    const std::int64_t ix0 = itrunc(1.0 + x - wide_x);
    const std::int64_t iy0 = itrunc(1.0 + y - wide_y);
    // The limits belong to the tap counts below: four taps from ix0 <= nx - 4, or three from ix0
    // <= nx - 3, both end at nx - 1. Raising a tap count without tightening its limit would move
    // reads towards or past the image edge.
    const bool inside = deconv_form ? (ix0 >= 3 && ix0 <= nx - 3 && iy0 >= 3 && iy0 <= ny - 3)
                                    : (ix0 > 3 && ix0 < nx - 3 && iy0 > 3 && iy0 < ny - 3);
    if (!inside) {
        outside_untouched(result, zero_flag, deconv_form && deconvolution, point_spread);
        return;
    }
    // A half-width from inc2d_prepare_widening reaches about 1.71, and such a tent can cover four
    // pixels: at x = 10.5 with half-width 1.7 it spans 8.8 to 12.2, which holds 9 to 12.
    const int most = deconv_form ? 3 : 4;
    const std::int64_t cx = nx / 2 + 1;
    const std::int64_t cy = ny / 2 + 1;
    double sum = 0.0;
    double contribution = 0.0;
    double taps = 0.0;
    for (int a = 0; a < most; ++a) {
        const std::int64_t ix = ix0 + a;
        if (!(static_cast<double>(ix) < x + wide_x)) break;
        const double tx = wide_x - std::abs(x - static_cast<double>(ix));
        for (int b = 0; b < most; ++b) {
            const std::int64_t iy = iy0 + b;
            if (!(static_cast<double>(iy) < y + wide_y)) break;
            const double tap = tx * (wide_y - std::abs(y - static_cast<double>(iy))) * weight;
            sum += image[at(ix, iy, ny)] * tap * scale;
            // Sums the taps actually used, including weight but not scale. Dividing by it cancels
            // weight, so in this kernel weight has no effect on the mean beyond rounding, as long
            // as it is positive.
            taps += tap;
            if (ix == cx && iy == cy) contribution = tap;
        }
    }
    // The sample is the weighted mean of its footprint: a tent wider than one pixel must not
    // brighten the image (its taps sum to about wide_x*wide_y times the weight, not to 1).
    if (taps > 0.0) {
        sum /= taps;
        contribution /= taps;
    } else {
        // Reached when no tap was taken or the taps do not sum above 0, for example with a weight
        // of 0. The division is avoided and the sample counts as 0, which the zero flag then
        // propagates.
        sum = 0.0;
        contribution = 0.0;
    }
    apply_result(result, sum, zero_flag, deconv_form && deconvolution, point_spread, contribution);
}

// ---- windowed sinc ----------------------------------------------------------------------------

struct SincAxis {
    // The defaults describe an empty range, with hi below lo.
    std::int64_t lo = 1;
    std::int64_t hi = 0;
    double c = 0.0;
};

double sinc_tap(double d, bool windowed, double width) {
    return windowed ? sincf(d) * hann(d, width) : sincf(d);
}

// Taps along an axis are computed once per call when its range is at most this long.
constexpr std::int64_t kKeptTaps = 4096;

// The taps sinc_tap(c - i) for i = lo ... hi into taps[0 ...], with one sine (and one Hann
// cosine) per run of 32 taps instead of one per tap: sin(pi (d - k)) = (-1)^k sin(pi d), and the
// Hann cosine steps by the angle-addition rule. Agrees with sinc_tap to rounding.
void axis_taps(double c, std::int64_t lo, std::int64_t hi, bool windowed, double width,
               double* taps) {
    // Must stay even: the sign of a tap is chosen from the parity of k counted from the start of
    // the range, which equals the parity within the run only for an even run length. Restarting
    // each run also stops rounding errors of the stepped cosine from building up.
    constexpr std::int64_t kRun = 32;
    // A width of 1 would divide by zero in the step, so that case goes through hann tap by tap.
    const bool stepped_hann = windowed && width != 1.0;
    const double w = stepped_hann ? 6.283185307 / (width - 1.0) : 0.0;
    const double cw = std::cos(w), sw = std::sin(w);
    double s0 = 0.0, ch = 1.0, sh = 0.0;
    for (std::int64_t k = 0; k <= hi - lo; ++k) {
        const double d = c - static_cast<double>(lo + k);
        if (k % kRun == 0) {
            // One sine serves the whole run because neighbouring pixels are exactly 1 apart and
            // the sine of pi d only changes sign from one to the next.
            s0 = std::sin(kPi * d);
            if (stepped_hann) {
                ch = std::cos(w * d);
                sh = std::sin(w * d);
            }
        }
        const double pd = kPi * d;
        // Uses the same threshold as sincf, so a position on a pixel gives 1 and not 0/0.
        double t = std::abs(pd) <= 1e-5 ? 1.0 : ((k % 2 == 0) ? s0 : -s0) / pd;
        if (windowed) t *= stepped_hann ? 0.5 * (1.0 + ch) : hann(d, width);
        taps[k] = t;
        // w*(d - 1): cos(a - w) = cos a cos w + sin a sin w, sin(a - w) = sin a cos w - cos a sin w.
        const double cn = ch * cw + sh * sw;
        // Both new values need the old cosine and the old sine. The new cosine is therefore held
        // in cn, and ch is replaced only after sh has been computed.
        sh = sh * cw - ch * sw;
        ch = cn;
    }
}

// Runs f(first element index from 0, tap product of x and z, y taps, count) for every run of
// consecutive elements along y in the footprint of a windowed sinc at (x, y, z). `rounded` compares the rounded width with the sizes (sampling),
// otherwise the width itself (scatter).
template <class F>
void sinc_footprint(double x, double y, double z, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz, bool& hann_flag, double width, bool rounded, F f) {
    if (std::isnan(width)) return;
    bool windowed = hann_flag;
    if (windowed) {
        bool too_wide;
        if (rounded) {
            // Sampling rounds first, scatter does not: with width 31.6 and nx = 32, sampling sees
            // 32 and drops the window, while scatter sees 31.6 and keeps it.
            const std::int64_t w = inint(width);
            too_wide = w >= nx || w >= ny || (nz >= 2 && w >= nz);
        } else {
            too_wide = width >= static_cast<double>(nx) || width >= static_cast<double>(ny) ||
                       (nz >= 2 && width >= static_cast<double>(nz));
        }
        if (too_wide) {
            // The change is visible to the caller, since the flag is a reference. A caller that
            // reuses the variable for later calls has them run without the window too, even where
            // the width would fit. A depth of 1 takes no part in the test.
            hann_flag = false;
            windowed = false;
        }
    }
    SincAxis ax[3];
    const double c[3] = {x, y, z};
    const std::int64_t n[3] = {nx, ny, nz};
    // Half the width, truncated. The window then runs from t - h to t + h + 1, so width 32 covers
    // 34 pixels before clipping.
    const std::int64_t h = itrunc(width / 2.0);
    for (int k = 0; k < 3; ++k) {
        ax[k].c = c[k];
        if (windowed) {
            const std::int64_t t = itrunc(c[k]);
            std::int64_t lo = t - h;
            std::int64_t hi = t + h + 1;
            // The window misses the axis altogether, so the callback is not run. With n = 100 and
            // h = 16, a position of 117 starts at 101 and is dropped, while 116.9 still reaches
            // pixel 100.
            if (lo > n[k] || hi <= 0) return;
            ax[k].lo = std::max<std::int64_t>(lo, 1);
            ax[k].hi = std::min(hi, n[k]);
        } else {
            // Without the window every pixel of the axis takes part, wherever the position lies,
            // so the cost grows with the whole image and a position outside it still yields a
            // value.
            ax[k].lo = 1;
            ax[k].hi = n[k];
        }
    }
    const std::int64_t xlen = ax[0].hi - ax[0].lo + 1;
    const std::int64_t ylen = ax[1].hi - ax[1].lo + 1;
    if (xlen <= 0 || ylen <= 0) return;
    // The two buffers take 64 KiB of stack per call, which is why their length is capped and
    // longer ranges are handled differently: x taps one at a time, y taps in pieces.
    double tx_kept[kKeptTaps];
    double ty_kept[kKeptTaps];
    const bool keep_x = xlen <= kKeptTaps;
    const bool keep_y = ylen <= kKeptTaps;
    if (keep_x) axis_taps(x, ax[0].lo, ax[0].hi, windowed, width, tx_kept);
    if (keep_y) axis_taps(y, ax[1].lo, ax[1].hi, windowed, width, ty_kept);
    for (std::int64_t iz = ax[2].lo; iz <= ax[2].hi; ++iz) {
        // For the 2D wrappers nz is 1 and z is 1.0, so this tap is 1 and the walk reduces to a
        // plane.
        const double tz = sinc_tap(z - static_cast<double>(iz), windowed, width);
        for (std::int64_t ix = ax[0].lo; ix <= ax[0].hi; ++ix) {
            const double txz = tz * (keep_x ? tx_kept[ix - ax[0].lo]
                                            : sinc_tap(x - static_cast<double>(ix), windowed, width));
            // Element of the first pixel of line ix in section iz: y runs fastest, then x, then z.
            // The offset along y is added when the callback is called.
            const std::size_t base = static_cast<std::size_t>(ny * ((ix - 1) + nx * (iz - 1)));
            if (keep_y) {
                f(base + static_cast<std::size_t>(ax[1].lo - 1), txz, ty_kept, ylen);
                continue;
            }
            // A long line: its taps in pieces of the kept length.
            for (std::int64_t c0 = ax[1].lo; c0 <= ax[1].hi; c0 += kKeptTaps) {
                // ty_kept is refilled for each piece here because keep_y is false. A range of
                // 10000 pixels is handed over as runs of 4096, 4096 and 1808.
                const std::int64_t c1 = std::min(ax[1].hi, c0 + kKeptTaps - 1);
                axis_taps(y, c0, c1, windowed, width, ty_kept);
                f(base + static_cast<std::size_t>(c0 - 1), txz, ty_kept, c1 - c0 + 1);
            }
        }
    }
}

// Memory bounds of the back-projection interpolators: the pixels (ix_lo, iy_lo) ...
// (ix_hi, iy_hi) with lines of `line` pixels lie in an array of `size` values.
bool footprint_in(std::size_t size, std::int64_t ix_lo, std::int64_t iy_lo, std::int64_t ix_hi,
                  std::int64_t iy_hi, std::int64_t line) {
    // Tests the element count up to the last pixel against the span, with overflow checks. It does
    // not compare iy_hi with the line length; the callers' own limits deal with that.
    if (line < 1 || ix_lo < 1 || iy_lo < 1 || ix_hi < ix_lo || iy_hi < iy_lo) return false;
    std::int64_t last = 0;
    if (__builtin_mul_overflow(ix_hi - 1, line, &last) || __builtin_add_overflow(last, iy_hi, &last))
        return false;
    return static_cast<std::uint64_t>(last) <= size;
}

// Follows the truncation of itrunc, so 7.25 gives 0.25 but -0.25 gives -0.25 and not 0.75. The
// pixel-pair routines expect positions of 0 or more.
double fraction(double v) { return v - static_cast<double>(itrunc(v)); }

}  // namespace

// ---- kernel choice --------------------------------------------------------------------------------

InterpolationKernel interpolation_kernel(std::string_view mode) {
    // Matching is case-sensitive and by prefix. The kernels that begin with S need their second
    // letter, so a bare "S", an empty string or an unknown name ends up as bilinear.
    if (mode.starts_with("W")) return InterpolationKernel::widening;
    if (mode.starts_with("SI")) return InterpolationKernel::sinc;
    if (mode.starts_with("SP")) return InterpolationKernel::spline;
    if (mode.starts_with("SM")) return InterpolationKernel::smith_bilinear;
    if (mode.starts_with("N")) return InterpolationKernel::nearest;
    return InterpolationKernel::bilinear;
}

double inc2d_sample(const InterpolationKernel& kernel, const double& x, const double& y,
                    std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                    const double& wide_x, const double& wide_y, const double& weight) {
    // Starting from 0 with the zero flag off makes each kernel return its plain sum, and 0 where
    // it leaves the result untouched. With the zero flag on, this start value would force every
    // answer to 0.
    double r = 0.0;
    switch (kernel) {
        case InterpolationKernel::widening:
            inc2d_get_widening(r, x, y, image, nx, ny, 1.0, wide_x, wide_y, weight, false);
            break;
        case InterpolationKernel::sinc: inc2d_get_sinc(r, x, y, image, nx, ny); break;
        case InterpolationKernel::spline: inc2d_get_spline(r, x, y, image, nx, ny, 1.0, false); break;
        case InterpolationKernel::smith_bilinear:
            inc2d_get_smith_bilinear(r, x, y, image, nx, ny, 1.0);
            break;
        case InterpolationKernel::nearest: inc2d_get_nearest(r, x, y, image, nx, ny); break;
        case InterpolationKernel::bilinear: inc2d_get_bilinear(r, x, y, image, nx, ny, 1.0, false); break;
    }
    return r;
}

// ---- sampling kernels -----------------------------------------------------------------------------

void inc1d_get_linear(double& result, const double& x, std::span<const double> values,
                      const std::int64_t& n_in) {
    // The count is cut to the span, so an n_in that is too large shortens the usable range and
    // causes no read past the end.
    const std::int64_t n = std::min<std::int64_t>(n_in, static_cast<std::int64_t>(values.size()));
    // Written as a negated range so that a NaN position is refused as well.
    if (n < 1 || !(x >= 1.0 && x <= static_cast<double>(n))) return;
    const std::int64_t i = itrunc(x);
    const auto v = [&](std::int64_t k) { return values[static_cast<std::size_t>(k - 1)]; };
    // Only x = n gets here, where v(i + 1) would lie past the end. Elsewhere the two neighbours
    // are blended: x = 2.25 between values 10 and 14 adds 11.
    if (i >= n) {
        result += v(n);
    } else {
        result += v(i) + (x - static_cast<double>(i)) * (v(i + 1) - v(i));
    }
}

void inc2d_get_bilinear(double& result, const double& x, const double& y,
                        std::span<const double> image, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const bool& zero_flag) {
    double unused = 0.0;
    bilinear(result, x, y, image, nx, ny, scale, zero_flag, false, false, unused);
}

void inc2d_get_nearest(double& result, const double& x, const double& y,
                       std::span<const double> image, const std::int64_t& nx,
                       const std::int64_t& ny) {
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    // Pixel 1 takes positions from 0.5 up to but not including 1.5, so a position up to half a
    // pixel outside the image still finds the edge pixel.
    const std::int64_t ix = itrunc(x + 0.5);
    const std::int64_t iy = itrunc(y + 0.5);
    if (ix >= 1 && ix <= nx && iy >= 1 && iy <= ny) result += image[at(ix, iy, ny)];
}

void inc2d_get_smith_bilinear(double& result, const double& x, const double& y,
                              std::span<const double> image, const std::int64_t& nx,
                              const std::int64_t& ny, const double& scale) {
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // All four corners are read without further checks, so the last line and last pixel are
    // refused, even at x = nx exactly where inc2d_get_bilinear still answers.
    if (!(ix >= 1 && ix + 1 <= nx && iy >= 1 && iy + 1 <= ny)) return;
    const double a = image[at(ix, iy, ny)];
    const double b = image[at(ix + 1, iy, ny)];
    const double c = image[at(ix, iy + 1, ny)];
    const double d = image[at(ix + 1, iy + 1, ny)];
    const double fx = x - static_cast<double>(ix);
    const double fy = y - static_cast<double>(iy);
    const double value = std::abs(a - d) < std::abs(b - c)
                             ? (1.0 - fx - fy) * a + fx * b + fy * c
                             : (1.0 - fx) * a + (fx - fy) * b + fy * d;
    result += scale * value;
}

void inc2d_get_sinc(double& result, const double& x, const double& y,
                    std::span<const double> image, const std::int64_t& nx,
                    const std::int64_t& ny) {
    // A fresh local flag for each call, because the walker may clear it. On an image of 32 or
    // fewer pixels along either axis the window is dropped and all pixels are summed.
    bool hann_flag = true;
    inc3d_get_sinc(result, x, y, 1.0, image, nx, ny, 1, hann_flag, 32.0);
}

void inc3d_get_sinc(double& result, const double& x, const double& y, const double& z,
                    std::span<const double> volume, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, bool& hann_flag,
                    const double& width) {
    if (is_nan(x, y) || std::isnan(z) || !fits(volume.size(), nx, ny, nz)) return;
    // The footprint is gathered here and added to result once. The taps are not divided by their
    // sum, so a constant image may come back slightly changed.
    double sum = 0.0;
    const double* v = volume.data();
    sinc_footprint(x, y, z, nx, ny, nz, hann_flag, width, true,
                   [&](std::size_t k0, double txz, const double* ty, std::int64_t len) {
                       // Four partial sums let the line's dot product run in parallel.
                       const double* p = v + k0;
                       double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                       std::int64_t i = 0;
                       for (; i + 4 <= len; i += 4) {
                           s0 += ty[i] * p[i];
                           s1 += ty[i + 1] * p[i + 1];
                           s2 += ty[i + 2] * p[i + 2];
                           s3 += ty[i + 3] * p[i + 3];
                       }
                       // Takes the up to three elements left over when the run length is not a
                       // multiple of 4.
                       for (; i < len; ++i) s0 += ty[i] * p[i];
                       sum += txz * ((s0 + s1) + (s2 + s3));
                   });
    result += sum;
}

double sincf(const double& d) {
    const double pd = kPi * d;
    // Avoids 0/0. At the threshold the true quotient differs from 1 by only about 1.7e-11.
    if (std::abs(pd) <= 1e-5) return 1.0;
    return std::sin(pd) / pd;
}

double hann(const double& d, const double& width) {
    // A window of one pixel has no width to divide by: it keeps the centre only.
    if (width == 1.0) return d == 0.0 ? 1.0 : 0.0;
    // Is 1 at the centre and falls to 0 at (width - 1)/2: for width 32 that is 0.5 at 7.75 pixels
    // and 0 at 15.5. axis_taps repeats this constant and formula in stepped form, so a change must
    // be made in both.
    return 0.5 * (1.0 + std::cos(6.283185307 * d / (width - 1.0)));
}

void inc2d_get_spline(double& result, const double& x, const double& y,
                      std::span<const double> image, const std::int64_t& nx,
                      const std::int64_t& ny, const double& scale, const bool& zero_flag) {
    double unused = 0.0;
    spline(result, x, y, image, nx, ny, scale, zero_flag, false, unused);
}

void inc2d_prepare_widening(const double& angle, double& wide_x, double& wide_y, double& weight) {
    const double a = angle * 3.141592653589793 / 180.0;
    // The angle is in degrees. The half-width is 1 at 0, where the tent equals the bilinear one,
    // 1.5 at 30 and about 1.71 at 45, then shrinks again towards 90. The weights are 1, about
    // 0.444 and about 0.343.
    const double w = 1.0 + std::min(std::abs(std::cos(a)), std::abs(std::sin(a)));
    wide_x = w;
    wide_y = w;
    weight = 1.0 / (wide_x * wide_y);
}

void inc2d_get_widening(double& result, const double& x, const double& y,
                        std::span<const double> image, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const double& wide_x,
                        const double& wide_y, const double& weight, const bool& zero_flag) {
    double unused = 0.0;
    widening(result, x, y, image, nx, ny, scale, wide_x, wide_y, weight, zero_flag, false, false,
             unused);
}

void inc2d_get_bilinear_deconv(double& result, const double& x, const double& y,
                               std::span<const double> image, const std::int64_t& nx,
                               const std::int64_t& ny, const double& scale,
                               const bool& zero_flag, const bool& deconvolution,
                               double& point_spread) {
    bilinear(result, x, y, image, nx, ny, scale, zero_flag, true, deconvolution, point_spread);
}

void inc2d_get_spline_deconv(double& result, const double& x, const double& y,
                             std::span<const double> image, const std::int64_t& nx,
                             const std::int64_t& ny, const double& scale, const bool& zero_flag,
                             const bool& deconvolution, double& point_spread) {
    spline(result, x, y, image, nx, ny, scale, zero_flag, deconvolution, point_spread);
}

void inc2d_get_widening_deconv(double& result, const double& x, const double& y,
                               std::span<const double> image, const std::int64_t& nx,
                               const std::int64_t& ny, const double& scale,
                               const double& wide_x, const double& wide_y, const double& weight,
                               const bool& zero_flag, const bool& deconvolution,
                               double& point_spread) {
    widening(result, x, y, image, nx, ny, scale, wide_x, wide_y, weight, zero_flag, true,
             deconvolution, point_spread);
}

// ---- scatter kernels ------------------------------------------------------------------------------

void inc2d_put_bilinear(const double& value, const double& x, const double& y,
                        std::span<double> image, const std::int64_t& nx, const std::int64_t& ny) {
    // A value of 0 would change nothing, so the work is skipped. The range test below also guards
    // the writes.
    if (value == 0.0 || is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    if (!(ix >= 1 && ix <= nx && iy >= 1 && iy <= ny)) return;  // outside: nothing is spread
    const double fx = clamp01(x - static_cast<double>(ix));
    const double fy = clamp01(y - static_cast<double>(iy));
    const double w[2][2] = {{(1.0 - fx) * (1.0 - fy), (1.0 - fx) * fy}, {fx * (1.0 - fy), fx * fy}};
    for (int a = 0; a < 2; ++a) {
        if (ix + a > nx) continue;
        for (int b = 0; b < 2; ++b) {
            // As in sampling, the share of a missing neighbour is dropped: at x = nx + 0.25 on a
            // whole y only 0.75 of the value enters the image. With all four neighbours present
            // the weights sum to 1 and the whole value is kept.
            if (iy + b > ny) continue;
            image[at(ix + a, iy + b, ny)] += w[a][b] * value;
        }
    }
}

void inc2d_put_nearest(const double& value, const double& x, const double& y,
                       std::span<double> image, const std::int64_t& nx, const std::int64_t& ny) {
    if (value == 0.0 || is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x + 0.5);
    const std::int64_t iy = itrunc(y + 0.5);
    if (ix >= 1 && ix <= nx && iy >= 1 && iy <= ny) image[at(ix, iy, ny)] += value;
}

void inc2d_put_sinc(const double& value, const double& x, const double& y,
                    std::span<double> image, const std::int64_t& nx, const std::int64_t& ny) {
    // As in inc2d_get_sinc, the flag is local, so a cleared window does not carry over to the next
    // value spread.
    bool hann_flag = true;
    inc3d_put_sinc(value, x, y, 1.0, image, nx, ny, 1, hann_flag, 32.0);
}

void inc3d_put_sinc(const double& value, const double& x, const double& y, const double& z,
                    std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                    const std::int64_t& nz, bool& hann_flag, const double& width) {
    if (value == 0.0 || is_nan(x, y) || std::isnan(z) || !fits(volume.size(), nx, ny, nz)) return;
    double* v = volume.data();
    const double val = value;
    sinc_footprint(x, y, z, nx, ny, nz, hann_flag, width, false,
                   [&](std::size_t k0, double txz, const double* ty, std::int64_t len) {
                       double* p = v + k0;
                       const double t = txz * val;
                       // Adds to the pixels one run at a time, with the x and z taps and the value
                       // folded into t beforehand. Contributions from repeated calls accumulate,
                       // so the volume must hold its starting values before the first one.
                       for (std::int64_t i = 0; i < len; ++i) p[i] += t * ty[i];
                   });
}

void inc2d_put_spline(const double& value, const double& x, const double& y,
                      std::span<double> image, const std::int64_t& nx, const std::int64_t& ny) {
    if (value == 0.0 || is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // The lines and pixels written run from ix - 1 to ix + 2 and iy - 1 to iy + 2, and these
    // limits keep them within 1 to nx and 1 to ny. Nearer the edge nothing is written at all, so
    // no partial share is deposited.
    if (!(ix >= 2 && ix <= nx - 2 && iy >= 2 && iy <= ny - 2)) return;
    double wx[4], wy[4];
    cubic_convolution_weights(clamp01(x - static_cast<double>(ix)), wx);
    cubic_convolution_weights(clamp01(y - static_cast<double>(iy)), wy);
    for (int j = 0; j < 4; ++j) {
        double* line = image.data() + at(ix + j - 1, iy - 1, ny);
        // The sixteen products sum to 1, so the total of the image rises by value, although the
        // negative outer weights lower some pixels when value is positive.
        for (int i = 0; i < 4; ++i) line[i] += wx[j] * wy[i] * value;
    }
}

namespace {

// The footprint of the widening scatter kernels: f(pixel, tap without weight).
template <class F>
void widening_footprint(double x, double y, std::int64_t nx, std::int64_t ny, double wide_x,
                        double wide_y, F f) {
    const std::int64_t ix0 = itrunc(1.0 + x - wide_x);
    const std::int64_t iy0 = itrunc(1.0 + y - wide_y);
    // With at most three taps per axis, ix0 of at most nx - 3 keeps the last one at nx - 1. The
    // callers have already checked that nx x ny pixels fit the span, which the callback relies on.
    if (!(ix0 > 2 && ix0 < nx - 2 && iy0 > 2 && iy0 < ny - 2)) return;
    for (int a = 0; a < 3; ++a) {
        const std::int64_t ix = ix0 + a;
        if (!(static_cast<double>(ix) < x + wide_x)) break;
        const double tx = wide_x - std::abs(x - static_cast<double>(ix));
        for (int b = 0; b < 3; ++b) {
            const std::int64_t iy = iy0 + b;
            if (!(static_cast<double>(iy) < y + wide_y)) break;
            f(at(ix, iy, ny), tx * (wide_y - std::abs(y - static_cast<double>(iy))));
        }
    }
}

}  // namespace

void inc2d_put_widening(const double& value, const double& x, const double& y,
                        std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                        const double& wide_x, const double& wide_y, const double& weight) {
    if (value == 0.0 || is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    double* im = image.data();
    // weight is the only scaling here: the taps are not divided by their sum as in the sampling
    // kernel, so the total added varies a little with the position inside the pixel.
    widening_footprint(x, y, nx, ny, wide_x, wide_y,
                       [&](std::size_t k, double tap) { im[k] += tap * value * weight; });
}

void inc2d_put_surface_widening(const double& value, const double& x, const double& y,
                                const double& z, std::span<double> image,
                                const std::int64_t& nx, const std::int64_t& ny,
                                const double& wide_x, const double& wide_y,
                                const double& weight) {
    (void)z;
    (void)weight;
    // Has no shortcut for a value of 0, since 0 can still raise a negative pixel.
    if (is_nan(x, y) || !fits(image.size(), nx, ny)) return;
    double* im = image.data();
    // Keeps the larger of pixel and value over the footprint and ignores the tap height, so the
    // outcome does not depend on the order in which points arrive.
    widening_footprint(x, y, nx, ny, wide_x, wide_y,
                       [&](std::size_t k, double) { im[k] = std::max(im[k], value); });
}

// ---- back-projection interpolators ----------------------------------------------------------------

void backbilin(std::span<const double> image, double& result, const double& x, const double& y,
               const double& weight) {
    if (is_nan(x, y)) return;
    const InterpolModule& m = interpol_module;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // The upper limits are strict because the cell also reads line ix + 1 and pixel iy + 1.
    if (!(ix >= 1 && ix < m.ixlp1 && iy >= 1 && iy < m.iylp1)) return;
    // The limits come from the global and the span from the caller, so they may disagree. This
    // check refuses a read past the end of a span that is shorter than the global says.
    if (!footprint_in(image.size(), ix, iy, ix + 1, iy + 1, m.iylp1)) return;
    const double fx = std::max(0.0, x - static_cast<double>(ix));
    const double fy = std::max(0.0, y - static_cast<double>(iy));
    const std::int64_t line = m.iylp1;
    const double sum = (1.0 - fx) * (1.0 - fy) * image[at(ix, iy, line)] +
                       (1.0 - fx) * fy * image[at(ix, iy + 1, line)] +
                       fx * (1.0 - fy) * image[at(ix + 1, iy, line)] +
                       fx * fy * image[at(ix + 1, iy + 1, line)];
    result += weight * sum;
}

void backnarr(std::span<const double> image, double& result, const double& x, const double& y,
              const double& weight) {
    if (is_nan(x, y)) return;
    const InterpolModule& m = interpol_module;
    const InterpolModuleWidening& w = interpol_module_widening;
    const std::int64_t ix0 = itrunc(1.0 - w.widex + x);
    const std::int64_t iy0 = itrunc(1.0 - w.widey + y);
    // All four limits are strict, and mmax and nmax serve twice: as the lower limits here and as
    // the largest tap offsets below.
    if (!(w.mmax < ix0 && ix0 < w.ixlp1m && w.nmax < iy0 && iy0 < w.iylp1n)) return;
    // The lines and pixels taken: offsets 0 ... mmax (nmax) while inside the tent.
    std::int64_t nl = 0;
    while (nl <= w.mmax && static_cast<double>(ix0 + nl) < x + w.widex) ++nl;
    // Counts the pixels before any is read, so the memory check can cover the exact footprint. At
    // most nmax + 1 are taken, fewer where the tent ends first.
    std::int64_t np = 0;
    while (np <= w.nmax && static_cast<double>(iy0 + np) < y + w.widey) ++np;
    if (nl == 0 || np == 0) return;
    if (!footprint_in(image.size(), ix0, iy0, ix0 + nl - 1, iy0 + np - 1, m.iylp1)) return;
    double sum = 0.0;
    for (std::int64_t i = 0; i < nl; ++i) {
        const std::int64_t ix = ix0 + i;
        const double tx = w.widex - std::abs(x - static_cast<double>(ix));
        for (std::int64_t j = 0; j < np; ++j) {
            const std::int64_t iy = iy0 + j;
            // wwide is the tent's own scale from the global, while weight is the caller's and is
            // applied once at the end.
            sum += tx * (w.widey - std::abs(y - static_cast<double>(iy))) * w.wwide *
                   image[at(ix, iy, m.iylp1)];
        }
    }
    result += weight * sum;
}

void backsplin(std::span<const double> image, double& result, const double& x, const double& y,
               const double& weight) {
    if (is_nan(x, y)) return;
    const InterpolModule& m = interpol_module;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    if (!(ix > 2 && ix < m.ixlp11 && iy > 2 && iy < m.iylp11)) return;
    // Checks the full 4 x 4 block, one pixel before and two after the position, since ixlp11 and
    // iylp11 come from the global and not from the span.
    if (!footprint_in(image.size(), ix - 1, iy - 1, ix + 2, iy + 2, m.iylp1)) return;
    double wx[4], wy[4];
    cubic_convolution_weights(clamp01(x - static_cast<double>(ix)), wx);
    cubic_convolution_weights(clamp01(y - static_cast<double>(iy)), wy);
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) {
        const double* line = image.data() + at(ix + j - 1, iy - 1, m.iylp1);
        for (int i = 0; i < 4; ++i) sum += wx[j] * wy[i] * line[i];
    }
    result += weight * sum;
}

// ---- pixel pairs ----------------------------------------------------------------------------------

void intprreal(std::span<const double> first, std::span<const double> second, const double& x,
               const double& y, double& value) {
    // value is overwritten in every case, and spans that are too short give 0, unlike the
    // samplers, which add to their result.
    if (first.size() < 2 || second.size() < 2) {
        value = 0.0;
        return;
    }
    // Only the fractions of x and y are used, so the caller must already have chosen the spans:
    // first is two pixels along y in line ix, second the same two in the next line. With {1, 3},
    // {5, 9}, x = 4.5 and y = 2.5 the blends along y are 2 and 7, and the value is 4.5.
    const double fx = fraction(x);
    const double fy = fraction(y);
    const double a = first[0] + fy * (first[1] - first[0]);
    const double b = second[0] + fy * (second[1] - second[0]);
    value = a + fx * (b - a);
}

void intprcomp(std::span<const double> first, std::span<const double> second, const double& x,
               const double& y, double& re, double& im, const std::int64_t& pair_mode) {
    if (first.size() < 4 || second.size() < 4) {
        re = 0.0;
        im = 0.0;
        return;
    }
    const double fx = fraction(x);
    const double fy = fraction(y);
    auto lerp2 = [&](double p11, double p12, double p21, double p22) {
        const double a = p11 + fy * (p12 - p11);
        const double b = p21 + fy * (p22 - p21);
        return a + fx * (b - a);
    };
    // Mode 0 takes real and imaginary parts interleaved, with one line in each span. Any other
    // mode takes the four real parts in first and the four imaginary parts in second, ordered
    // along y and then along x.
    if (pair_mode == 0) {
        re = lerp2(first[0], first[2], second[0], second[2]);
        im = lerp2(first[1], first[3], second[1], second[3]);
    } else {
        re = lerp2(first[0], first[1], first[2], first[3]);
        im = lerp2(second[0], second[1], second[2], second[3]);
    }
}

void intpwreal(std::span<double> first, std::span<double> second, const double& x,
               const double& y, const double& value) {
    if (first.size() < 2 || second.size() < 2) return;
    const double fx = fraction(x);
    const double fy = fraction(y);
    // Spreads with the same weights that intprreal reads with, and adds. With fractions 0.5 in x
    // and 0.25 in y the shares are 0.375, 0.125, 0.375 and 0.125, which sum to 1.
    first[0] += (1.0 - fx) * (1.0 - fy) * value;
    first[1] += (1.0 - fx) * fy * value;
    second[0] += fx * (1.0 - fy) * value;
    second[1] += fx * fy * value;
}

void intpwcomp(std::span<double> first, std::span<double> second, const double& x,
               const double& y, const double& re, const double& im,
               const std::int64_t& pair_mode) {
    if (first.size() < 4 || second.size() < 4) return;
    const double fx = fraction(x);
    const double fy = fraction(y);
    const double w11 = (1.0 - fx) * (1.0 - fy), w12 = (1.0 - fx) * fy;
    const double w21 = fx * (1.0 - fy), w22 = fx * fy;
    // The layouts match those of intprcomp for the same pair_mode, so reading and writing must use
    // the same mode on the same data.
    if (pair_mode == 0) {
        first[0] += w11 * re;
        first[1] += w11 * im;
        first[2] += w12 * re;
        first[3] += w12 * im;
        second[0] += w21 * re;
        second[1] += w21 * im;
        second[2] += w22 * re;
        second[3] += w22 * im;
    } else {
        first[0] += w11 * re;
        first[1] += w12 * re;
        first[2] += w21 * re;
        first[3] += w22 * re;
        second[0] += w11 * im;
        second[1] += w12 * im;
        second[2] += w21 * im;
        second[3] += w22 * im;
    }
}

void compintpl(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               const double& x, const double& y, double& re, double& im) {
    // Both parts are set to 0 before any test, so a NaN, an image that does not fit or a position
    // outside returns 0 + 0i and not the caller's old values.
    re = 0.0;
    im = 0.0;
    if (is_nan(x, y) || !fits(image.size(), nx, ny, 1, 2)) return;
    const std::int64_t ix = itrunc(x);
    const std::int64_t iy = itrunc(y);
    // Strict upper limits keep both neighbours along y in one line and the line ix + 1 in the
    // image, so the two spans of four values below stay in range. A position exactly on the last
    // line or pixel gives 0.
    if (!(ix >= 1 && ix < nx && iy >= 1 && iy < ny)) return;
    // Each pixel takes two doubles, so the element number is doubled: with ny = 8, pixel (2, 3)
    // starts at 20 and its neighbour in the next line at 36.
    const std::size_t a = 2 * at(ix, iy, ny);
    const std::size_t b = 2 * at(ix + 1, iy, ny);
    intprcomp(image.subspan(a, 4), image.subspan(b, 4), x, y, re, im, 0);
}

}  // namespace kx
