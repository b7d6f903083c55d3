// Geometric mappings of 2D images held in memory.
#include "inc2d/dadadulib_geometry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "inc2d/dadadulib_rearrange.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_geometry.h"

namespace kx {

namespace {

constexpr double kPi = 3.141592653589793;

// nx*ny when both are positive and the image fits every span; 0 after the count-guard message else.
std::int64_t fitting(std::int64_t nx, std::int64_t ny, std::initializer_list<std::size_t> sizes, const char* routine) {
    // A size below 1 gives 0 with no message, so callers return before touching their output.
    if (nx < 1 || ny < 1) return 0;
    std::int64_t n = 0;
    // A product beyond 64 bits is replaced by a count far larger than a span of doubles can hold,
    // so the guard below refuses it instead of working with a wrapped value.
    if (__builtin_mul_overflow(nx, ny, &n)) n = INT64_MAX / 4;
    // The first span that is too short ends the check, so a refusal is reported once.
    for (std::size_t s : sizes)
        if (!vector_count_fits(n, 1, s, "values", routine)) return 0;
    return n;
}

// Every destination pixel set to the kernel's value at source(ix, iy).
template <class Source>
void map_image(std::span<const double> source, std::span<double> destination, std::int64_t nx, std::int64_t ny,
               InterpolationKernel kernel, double wx, double wy, double w, Source position) {
    // The destination is cleared before the first source value is read, so an array shared by both
    // would be sampled as zeros.
    std::fill_n(destination.begin(), nx * ny, 0.0);
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            double x = 0, y = 0;
            // The mapping runs backwards, from destination pixel to source position. Each
            // destination pixel therefore gets exactly one value and a rotation or magnification
            // leaves no holes.
            position(ix, iy, x, y);
            destination[static_cast<std::size_t>(iy - 1 + ny * (ix - 1))] =
                inc2d_sample(kernel, x, y, source, nx, ny, wx, wy, w);
        }
}

// Cosine and sine with the exact values at whole multiples of 90 degrees.
void exact_cos_sin(double angle, double& c, double& s) {
    const double turns = angle / 90.0;
    // The bound keeps the cast below inside the 64-bit range. An infinite angle fails it and a NaN
    // fails the equality, so both go on to the library cosine and sine.
    if (turns == std::trunc(turns) && std::abs(turns) < 9e15) {
        // The second modulo lifts negative remainders into 0..3: -90 degrees gives turns -1,
        // remainder -1, q 3, hence c 0 and s -1.
        const auto q = ((static_cast<std::int64_t>(turns) % 4) + 4) % 4;
        // The library cosine of 90 degrees is about 6e-17 rather than 0, which would push
        // positions slightly off whole pixels and possibly past the border.
        c = q == 0 ? 1 : q == 2 ? -1 : 0;
        s = q == 1 ? 1 : q == 3 ? -1 : 0;
        return;
    }
    c = std::cos(angle * kPi / 180.0);
    s = std::sin(angle * kPi / 180.0);
}

// Index i (from 1, any integer) wrapped into 1..n.
std::int64_t wrap(std::int64_t i, std::int64_t n) { return ((i - 1) % n + n) % n + 1; }

// Only prints: ierr must already hold the status when this is called, as the callers return
// straight after it.
void error_lines(const std::string& text) {
    write_empty(6);
    write_free(6, text);
    write_line(6, "         (INC2D_RESIZE_IN_FOURIER_SPACE)");
}

}  // namespace

// Rotation and shift in one resampling step. The rotate and shift routines below call this with
// the unused part set to zero, so a change here alters all three.
void inc2d_move_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const double& angle, const double& x_shift, const double& y_shift,
                      std::string_view mode) {
    if (fitting(nx, ny, {source.size(), destination.size()}, "INC2D_MOVE_IMAGE") == 0) return;
    // Integer division puts the centre on a whole pixel: 3 for a size of 4 as well as for 5.
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    double c = 1, s = 0;
    exact_cos_sin(angle, c, s);
    const InterpolationKernel kernel = interpolation_kernel(mode);
    double wx = 1, wy = 1, w = 1;
    // The angle is the same for the whole image, so the widening weights are prepared once; other
    // kernels receive 1 for all three.
    if (kernel == InterpolationKernel::widening) inc2d_prepare_widening(angle, wx, wy, w);
    // The shifts arrive by reference; copies keep the mapping constant while the destination is
    // being written.
    const double sx = x_shift, sy = y_shift;
    map_image(source, destination, nx, ny, kernel, wx, wy, w, [&](std::int64_t ix, std::int64_t iy, double& x, double& y) {
        // The shift is removed before rotating, so it applies in destination axes. For a 5 x 5
        // image at 90 degrees without shift, destination (4, 3) has u = 1, v = 0 and samples
        // source (3, 4).
        const double u = static_cast<double>(ix) - cx - sx, v = static_cast<double>(iy) - cy - sy;
        x = cx + c * u - s * v;
        y = cy + s * u + c * v;
    });
}

void inc2d_rotate_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                        const std::int64_t& ny, const double& angle, std::string_view mode) {
    inc2d_move_image(source, destination, nx, ny, angle, 0.0, 0.0, mode);
}

void inc2d_shift_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                       const std::int64_t& ny, const double& x_shift, const double& y_shift, std::string_view mode) {
    inc2d_move_image(source, destination, nx, ny, 0.0, x_shift, y_shift, mode);
}

void inc2d_anisotropic_magnification_zoom(std::span<const double> source, std::span<double> destination,
                                          const std::int64_t& nx, const std::int64_t& ny, const double& angle,
                                          const double& magnification_b, const double& magnification_a,
                                          std::string_view mode) {
    if (fitting(nx, ny, {source.size(), destination.size()}, "INC2D_ANISOTROPIC_MAGNIFICATION_ZOOM") == 0) return;
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    const double c = std::cos(angle * kPi / 180.0), s = std::sin(angle * kPi / 180.0);
    const InterpolationKernel kernel = interpolation_kernel(mode);
    double wx = 1, wy = 1, w = 1;
    if (kernel == InterpolationKernel::widening) inc2d_prepare_widening(angle, wx, wy, w);
    // The parameter list has magnification_b before magnification_a. Both are divisors in the
    // mapping and must not be 0.
    const double a = magnification_a, b = magnification_b;
    map_image(source, destination, nx, ny, kernel, wx, wy, w, [&](std::int64_t ix, std::int64_t iy, double& x, double& y) {
        const double u = static_cast<double>(ix) - cx, v = static_cast<double>(iy) - cy;
        // The offset is turned into the magnification axes, divided there, and turned back by the
        // next two lines. With a = b = 1 the turns cancel and the pixel maps to itself; with a = b
        // = 2 a pixel 4 from the centre samples 2 from it.
        const double t1 = (c * u - s * v) / a, t2 = (s * u + c * v) / b;
        x = cx + c * t1 + s * t2;
        y = cy - s * t1 + c * t2;
    });
}

void inc2d_distort_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                         const std::int64_t& ny, const double& x_offset, const double& y_offset,
                         const double& coefficient, std::string_view mode) {
    if (fitting(nx, ny, {source.size(), destination.size()}, "INC2D_DISTORT_IMAGE") == 0) return;
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    // Only ny sets the radius scale, whatever nx is. For ny = 10 and coefficient 2, e = 2/125 =
    // 0.016, and a pixel at radius 5 is displaced by 0.016 * 125 = 2.
    const double half = static_cast<double>(ny / 2);
    // An image of one pixel per line has no radius to scale by: no distortion.
    const double e = half > 0 ? coefficient / (half * half * half) : 0.0;
    const InterpolationKernel kernel = interpolation_kernel(mode);
    double wx = 1, wy = 1, w = 1;
    if (kernel == InterpolationKernel::widening) inc2d_prepare_widening(0.0, wx, wy, w);
    // Kept outside the lambda, so the distortion centre, which has no direction, reuses the
    // previous angle. The displacement u is 0 there, so the value does not matter.
    double phi = 0.0;
    map_image(source, destination, nx, ny, kernel, wx, wy, w, [&](std::int64_t ix, std::int64_t iy, double& x, double& y) {
        const double dx = static_cast<double>(ix) - cx - x_offset, dy = static_cast<double>(iy) - cy - y_offset;
        const double r2 = dx * dx + dy * dy;
        // r2 * sqrt(r2) is the cube of the radius. Testing e first gives an exact 0 without
        // distortion, even if r2 were infinite and the product a NaN.
        const double u = e != 0.0 ? e * r2 * std::sqrt(r2) : 0.0;
        if (dx != 0.0 || dy != 0.0) phi = std::atan2(dy, dx);
        // The displacement is added to the pixel's own position, so the offsets move only the
        // centre of distortion, not the image.
        x = static_cast<double>(ix) + u * std::cos(phi);
        y = static_cast<double>(iy) + u * std::sin(phi);
    });
}

void inc2d_zoom(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                const std::int64_t& ny, const double& x_zoom, const double& y_zoom, std::int64_t& ierr) {
    // The image is passed as a volume of one section with zoom 1 across sections; the status comes
    // back to the caller unchanged.
    inc3d_zoom_3d(source, nx, ny, 1, destination, x_zoom, y_zoom, 1.0, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot zoom image (INC2D_ZOOM)");
    }
}

void inc2d_resize_in_fourier_space(std::span<const double> source, std::span<double> destination,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nx_out,
                                   const std::int64_t& ny_out, const std::int64_t& /*unused*/, std::int64_t& ierr) {
    // Set first, so that a refused size or a failed allocation returns 1 without further code;
    // later steps overwrite it with their own status.
    ierr = 1;
    const std::int64_t n_in = fitting(nx, ny, {source.size()}, "INC2D_RESIZE_IN_FOURIER_SPACE");
    if (n_in == 0) return;
    const std::int64_t n_out = fitting(nx_out, ny_out, {destination.size()}, "INC2D_RESIZE_IN_FOURIER_SPACE");
    if (n_out == 0) return;
    std::vector<double> in, out;
    try {
        // Two doubles per complex value. The doubling cannot overflow, because n_in values already
        // fit in the source span.
        in.assign(static_cast<std::size_t>(2 * n_in), 0.0);
    } catch (const std::exception&) {
        return error_lines("**ERROR: Cannot allocate DENS_LOCAL1 array");
    }
    try {
        out.assign(static_cast<std::size_t>(2 * n_out), 0.0);
    } catch (const std::exception&) {
        return error_lines("**ERROR: Cannot allocate DENS_LOCAL2 array");
    }
    real_to_complex(source, in, n_in);
    // The steps report into err rather than ierr, so ierr stays 1 until a step fails with its own
    // status or everything has succeeded.
    std::int64_t fx = nx, fy = ny, err = 0;
    inc2d_fft2d(in, fx, fy, true, true, false, err);
    if (err != 0) {
        ierr = err;
        return error_lines("**ERROR: Cannot calculate forward Fourier transform");
    }
    std::int64_t xs = 0, ys = 0, mx = nx_out, my = ny_out;
    inc2d_subfile("CENTER", true, in, out, nx, ny, xs, ys, mx, my, err);
    if (err != 0) {
        ierr = err;
        return error_lines("**ERROR: Cannot get sub-image in Fourier space");
    }
    std::int64_t bx = nx_out, by = ny_out;
    // The fourth argument selects the direction, true above and false here. Each transform scales
    // by the root of its own element count: a 4 x 4 image of ones has a central term 16/4 = 4,
    // which after cropping to 2 x 2 comes back as 4/2 = 2 in each pixel.
    inc2d_fft2d(out, bx, by, false, true, false, err);
    if (err != 0) {
        ierr = err;
        return error_lines("**ERROR: Cannot calculate reverse Fourier transform");
    }
    // The destination is first written here, after the last step that can fail, which is what
    // leaves it untouched on errors.
    complex_to_real(out, destination, n_out);
    ierr = 0;
}

void inc2d_blow_up(std::span<const double> source, const std::int64_t& nf, const std::int64_t& ns,
                   std::span<double> destination, const std::int64_t& mf, const std::int64_t& ms) {
    if (fitting(nf, ns, {source.size()}, "INC2D_BLOW_UP") == 0 || fitting(mf, ms, {destination.size()}, "INC2D_BLOW_UP") == 0)
        return;
    std::fill_n(destination.begin(), mf * ms, 0.0);
    // Both indices count from 1, with f running along consecutive memory.
    auto at = [&](std::int64_t f, std::int64_t s) { return source[static_cast<std::size_t>(f - 1 + nf * (s - 1))]; };
    for (std::int64_t j = 1; j <= ms; ++j) {
        const double d = static_cast<double>(j - (ms / 2 + 1)) * static_cast<double>(ns) / static_cast<double>(ms) +
                         static_cast<double>(ns / 2 + 1);
        // Floor rather than truncation keeps the fraction in the range from 0 up to 1 for
        // positions below 0 too, as the weights need.
        const double qd = std::floor(d), fd = d - qd;
        const std::int64_t q0 = wrap(static_cast<std::int64_t>(qd), ns), q1 = wrap(static_cast<std::int64_t>(qd) + 1, ns);
        for (std::int64_t i = 1; i <= mf; ++i) {
            const double u = static_cast<double>(i - (mf / 2 + 1)) * static_cast<double>(nf) / static_cast<double>(mf) +
                             static_cast<double>(nf / 2 + 1);
            const double pu = std::floor(u), fu = u - pu;
            const std::int64_t p0 = wrap(static_cast<std::int64_t>(pu), nf), p1 = wrap(static_cast<std::int64_t>(pu) + 1, nf);
            destination[static_cast<std::size_t>(i - 1 + mf * (j - 1))] =
                (1 - fu) * ((1 - fd) * at(p0, q0) + fd * at(p0, q1)) + fu * ((1 - fd) * at(p1, q0) + fd * at(p1, q1));
        }
    }
}

// The sizes come fast axis first but the shifts slow axis first, so arguments are easily swapped
// in a call.
void inc2d_shift_cyclical(std::span<const double> source, std::span<double> destination, const std::int64_t& nf,
                          const std::int64_t& ns, const double& slow_shift, const double& fast_shift,
                          const bool& cyclic) {
    if (fitting(nf, ns, {source.size(), destination.size()}, "INC2D_SHIFT_CYCLICAL") == 0) return;
    // A shift beyond any meaningful position leaves nothing to sample.
    if (!(std::abs(slow_shift) <= 1e15) || !(std::abs(fast_shift) <= 1e15)) {
        // The negated comparisons also send a NaN shift here. The limit keeps the later casts to
        // 64-bit integers in range, and it applies to cyclic shifts as well, which then give
        // zeros.
        std::fill_n(destination.begin(), nf * ns, 0.0);
        return;
    }
    auto at = [&](std::int64_t f, std::int64_t s) { return source[static_cast<std::size_t>(f - 1 + nf * (s - 1))]; };
    // Position, lower index and fraction on one axis; floor, so that a position below 1 takes the
    // neighbours on both sides of it rather than the lower one alone. True when no neighbour of
    // non-zero weight lies across the border (a whole position needs no successor, so a zero
    // shift is a copy).
    auto split = [](double pos, std::int64_t n, std::int64_t& lo, std::int64_t& hi, double& frac) {
        const double base = std::floor(pos);
        frac = pos - base;
        const auto b = static_cast<std::int64_t>(base);
        // Indices are wrapped in both modes, so the reads stay inside the source; the returned
        // flag alone tells whether the border was crossed.
        lo = wrap(b, n);
        hi = wrap(b + 1, n);
        const bool lo_in = (b >= 1 && b <= n) || frac == 1.0;
        // For n = 5, position 5 has fraction 0 and counts as inside although its successor is 6;
        // position 5.5 needs that successor and counts as outside.
        const bool hi_in = (b + 1 >= 1 && b + 1 <= n) || frac == 0.0;
        return lo_in && hi_in;
    };
    for (std::int64_t j = 1; j <= ns; ++j) {
        std::int64_t q0 = 0, q1 = 0;
        double fd = 0;
        // The slow position depends only on j, so it is split once per line and reused for every
        // i.
        const bool slow_in = split(static_cast<double>(j) - slow_shift, ns, q0, q1, fd);
        for (std::int64_t i = 1; i <= nf; ++i) {
            std::int64_t p0 = 0, p1 = 0;
            double fu = 0;
            const bool fast_in = split(static_cast<double>(i) - fast_shift, nf, p0, p1, fu);
            double v = 0.0;
            // With nf = 4 and fast_shift 1.5, i = 1 has position -0.5 and neighbours -1 and 0,
            // wrapped to 3 and 4. A cyclic shift averages those two; otherwise the element stays
            // 0.
            if (cyclic || (slow_in && fast_in))
                v = (1 - fu) * ((1 - fd) * at(p0, q0) + fd * at(p0, q1)) + fu * ((1 - fd) * at(p1, q0) + fd * at(p1, q1));
            destination[static_cast<std::size_t>(i - 1 + nf * (j - 1))] = v;
        }
    }
}

}  // namespace kx
