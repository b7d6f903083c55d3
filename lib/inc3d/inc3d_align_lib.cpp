// Alignment of a volume to a reference by correlation.
#include "inc3d/inc3d_align_lib.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_geometry.h"
#include "inc3d/3d_threedlib.h"
#include "inc3d/ang_lib.h"
#include "inc3d/ang_transforms.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {

namespace {

// Finds the rotation and shift that bring a volume onto a reference, and writes the moved volume.
// A turn about one axis comes from align_about(), which resamples matching sections on rings,
// correlates them along the angle and sums the results; the three-axis routine chains such turns
// and multiplies their matrices. A shift comes from the highest point of the three-dimensional
// cross correlation, and the total alignment alternates both while composing 4 x 4 transforms.
// Volumes are stored with y fastest, then x, then z, and the iterating routines use the input
// volume as a work array.
constexpr std::int64_t kOut = 6;
constexpr double kPi = 3.141592653589793;

using Vec = std::vector<double>;

// Returns nothing, so void routines can report and leave with one return statement. It does not
// touch ierr, which must already be 1 by then.
void error_line(const std::string& text) {
    write_empty(kOut);
    write_free(kOut, text);
}

std::string short_real(double value) {
    std::string text(40, ' ');
    std::int64_t length = 0, ierr = 0;
    real_to_text(value, text, length, ierr);
    // A length below 0 is raised to 0 before the cast, which would otherwise make it huge.
    return text.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
}

void value_line(const std::string& label, double value) {
    write_line(kOut, std::string(24, ' ') + label + short_real(value));
}

// n = nx*ny*nz when all sizes are positive and every span given holds n values; else a message
// naming the routine and 0.
std::int64_t volume_count(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::initializer_list<std::size_t> sizes,
                          const char* routine) {
    std::int64_t n = 0;
    // The products are checked for overflow one after the other, and the limit of 2^40 values
    // leaves room for doubling n for complex data and for byte counts. Sizes below 1 stop the
    // chain before any multiplication.
    bool ok = nx >= 1 && ny >= 1 && nz >= 1 && !__builtin_mul_overflow(nx, ny, &n) &&
              !__builtin_mul_overflow(n, nz, &n) && n <= (std::int64_t{1} << 40);
    // Larger spans are accepted; the routines work on their first n values.
    if (ok)
        for (std::size_t s : sizes) ok = ok && static_cast<std::int64_t>(s) >= n;
    if (!ok) {
        error_line("**ERROR: Volume of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                   std::to_string(nz) + " does not fit its array (" + routine + ")");
        return 0;
    }
    return n;
}

// The correlation of vol against ref in Fourier space: the product F(vol)·conj(F(ref)) (its
// amplitudes square-rooted for the mutual correlation), back-transformed, real parts into out.
void correlate(std::span<const double> vol, std::span<const double> ref, std::span<double> out, std::int64_t nx,
               std::int64_t ny, std::int64_t nz, bool mutual, std::int64_t& ierr) {
    const char* routine = mutual ? "INC3D_MCF" : "INC3D_CCF";
    const std::string tail = mutual ? "(INC3D_MCF)" : "(INC3D_CCF)";
    ierr = 1;
    const std::int64_t n = volume_count(nx, ny, nz, {vol.size(), ref.size(), out.size()}, routine);
    if (n == 0) return;
    Vec in, rf;
    // Two doubles are needed per voxel, the real and imaginary parts. The inputs are copied here,
    // and the transforms then run in place on the copies.
    ea_alloc(in, 2 * n, "DENS_LOCAL_IN", routine);
    ea_alloc(rf, 2 * n, "DENS_LOCAL_REF", routine);
    real_to_complex(vol, in, n);
    real_to_complex(ref, rf, n);
    std::int64_t err = 0;
    inc3d_fft(in, nx, ny, nz, true, err);
    if (err != 0) return error_line("**ERROR: Cannot create forward 3D FT of volume " + tail);
    inc3d_fft(rf, nx, ny, nz, true, err);
    if (err != 0) return error_line("**ERROR: Cannot create forward 3D FT of reference " + tail);
    // The reference is the conjugated factor, so the offset of the peak from the centre is the
    // displacement of vol relative to ref. Swapping the two would reverse the sign of every shift
    // derived from it.
    vc_conjmult(in, rf, in, n);
    // Taking the root of the amplitudes alone leaves the phases, and so the place of the peak, as
    // they were, but weakens the dominance of strong coefficients.
    if (mutual) vc_amp_sqrt(in, in, n);
    inc3d_fft(in, nx, ny, nz, false, err);
    if (err != 0)
        return error_line(std::string("**ERROR: Cannot create reverse 3D FT to get ") + (mutual ? "MCF " : "CCF ") +
                          tail);
    // out is first written here, when the inputs are no longer read, so it may be the same array
    // as vol or ref; inc3d_align_translational() relies on this.
    complex_to_real(in, out, n);
    // Only the plain correlation is divided by n; heights of the mutual correlation are on another
    // scale and cannot be compared with it.
    if (!mutual) vr_cmultiply(out, out, n, 1.0 / static_cast<double>(n));
    ierr = 0;
}

// ---- sections -------------------------------------------------------------------------------------

// The sections perpendicular to an axis: `count` planes of `lines` lines of `pixels` values, and
// the element of volume index (x, y, z) for plane k, line l, pixel q (all from 0): "Z" planes iz
// of nx lines of ny, "X" planes ix of ny lines (iy) of nz (iz), "Y" planes iy of nz lines (iz) of
// nx (ix). Lines and pixels run cyclically x -> y -> z, so every plane keeps the handedness.
struct Sections {
    char axis = 'Z';
    std::int64_t nx = 0, ny = 0, nz = 0, count = 0, lines = 0, pixels = 0;
    // The section routines count planes from 1, while k counts from 0 here and in put().
    void get(std::span<const double> vol, std::int64_t k, Vec& plane) const {
        inc3d_get_x_y_or_z_section(vol, nx, ny, nz, axis, k + 1, plane);
    }
    void put(std::span<double> vol, std::int64_t k, const Vec& plane) const {
        inc3d_put_x_y_or_z_section(vol, nx, ny, nz, axis, k + 1, plane);
    }
};

Sections sections_of(char axis, std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    // The starting values describe Z, so a letter other than X or Y is treated as Z. For 10 x 20 x
    // 30 voxels, X gives 10 planes of 20 lines of 30 pixels and Y gives 20 planes of 30 lines of
    // 10.
    Sections s{axis, nx, ny, nz, nz, nx, ny};
    if (axis == 'X') s.count = nx, s.lines = ny, s.pixels = nz;
    if (axis == 'Y') s.count = ny, s.lines = nz, s.pixels = nx;
    return s;
}

// ---- polar resampling of a section ----------------------------------------------------------------

struct PolarGrid {
    std::int64_t nrings = 0, nangles = 0;
    // r_in is the radius of the innermost ring in pixels; from radius rho_w outwards the rings
    // count in full.
    double r_in = 1, rho_w = 1;
};

// Radii as fractions of half the smaller side (below 1) or in pixels; rings from the outer radius
// inwards, angles over a full turn of oversampling*ny/2 samples.
PolarGrid polar_grid(std::int64_t nx, std::int64_t ny, double inner, double outer, std::int64_t oversampling) {
    // With 64 x 64 pixels, inner 0.25 and outer 0.75, half the side is 32, the radii become 8 and
    // 24, and 17 rings result. An inner radius of 0 means 1 pixel and an outer radius of 0 means
    // half the side.
    PolarGrid g;
    const double h = static_cast<double>(std::min(nx, ny)) / 2.0;
    double r_in = 1, r_out = 1;
    if (!(inner == 1.0 && outer == 1.0)) {
        r_in = inner == 0 ? 1.0 : (inner < 1 ? inner * h : inner);
        double gout = outer == 0 ? h : outer;
        if (gout <= 1) gout = outer * h;
        // Keeps the outer ring within half the smaller side: with h = 32 and an inner radius of 8,
        // an outer radius of 40 is cut back to 32.
        r_out = std::nearbyint(1 - r_in + gout) > 1 + h - r_in ? h : gout;
    }
    g.r_in = r_in;
    // An outer radius smaller than the inner one falls back to nx / 2 rings.
    g.nrings = (r_out > 0 && r_out >= r_in) ? static_cast<std::int64_t>(std::nearbyint(1 + r_out - r_in)) : nx / 2;
    g.nangles = oversampling * ny / 2;
    // For a square section this is nangles / (2 pi), the radius at which neighbouring samples on a
    // ring lie one pixel apart. With 64 pixels and an oversampling of 4 there are 128 angles and
    // the radius is about 20.4.
    g.rho_w = static_cast<double>(nx * g.nangles / 2) / (static_cast<double>(ny) * kPi);
    return g;
}

// The section sampled bilinearly on the rings (ring 1 outermost), each ring weighted by its
// radius up to the weighting radius, as interleaved complex values.
void to_polar(const Vec& plane, std::int64_t nx, std::int64_t ny, const PolarGrid& g, Vec& polar) {
    // Pixel positions count from 1 and the centre is n / 2 + 1, the same centre that the shift
    // search and rotate_volume() use.
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    for (std::int64_t j = 1; j <= g.nrings; ++j) {
        const double rho = g.r_in + static_cast<double>(g.nrings - j);
        // Inner rings have more than one sample per pixel and would count too much in the sum, so
        // they are scaled down: with a weighting radius of 20.4, the ring at radius 8 gets a
        // weight of about 0.39.
        const double v = rho < g.rho_w ? rho / g.rho_w : 1.0;
        for (std::int64_t k = 0; k < g.nangles; ++k) {
            const double phi = 2 * kPi * static_cast<double>(k) / static_cast<double>(g.nangles);
            double value = 0;
            // The angle starts on the pixel axis and turns towards the line axis. Both volumes are
            // sampled the same way, so only the difference between their angles matters.
            inc2d_get_bilinear(value, cx + rho * std::sin(phi), cy + rho * std::cos(phi), plane, nx, ny, 1.0, false);
            // Each ring is stored as one contiguous run of nangles complex values, the layout
            // passed to the one-dimensional transform.
            const std::size_t at = static_cast<std::size_t>(2 * (k + g.nangles * (j - 1)));
            polar[at] = value * v;
            // The imaginary part has to be cleared every time, because the buffer is reused and
            // still holds the result for the previous section.
            polar[at + 1] = 0;
        }
    }
}

// The largest of the n values within the window start ... end (from 1, wrapping when start >
// end), the last of equal maxima, refined by a least-squares parabola through `fit` samples
// around it. position and height are the refined ones when the parabola has a curvature.
void peak_lsq(const Vec& values, std::int64_t n, std::int64_t fit, std::int64_t start, std::int64_t end,
              std::int64_t& k, double& position, double& height) {
    // Maps any index, also a negative one, to 1 ... n; for n = 8, 0 becomes 8 and 9 becomes 1.
    auto wrap = [n](std::int64_t i) { return ((i - 1) % n + n) % n + 1; };
    start = wrap(start);
    end = wrap(end);
    double top = -HUGE_VAL;
    k = start;
    // The step counter ends the search after one full turn, and the test on end comes after the
    // comparison, so the end sample takes part.
    for (std::int64_t i = start, steps = 0; steps < n; i = wrap(i + 1), ++steps) {
        if (values[static_cast<std::size_t>(i - 1)] >= top) top = values[static_cast<std::size_t>(i - 1)], k = i;
        if (i == end) break;
    }
    // The samples are divided by top below, so it must not be 0. If all samples are 0 the fit is
    // flat, and the height handed back is -99999.
    if (top == 0) top = -99999;
    // Normal equations of c1 + c2 x + c3 x^2 over x = 1 ... fit.
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    for (std::int64_t i = 1; i <= fit; ++i) {
        const double x = static_cast<double>(i);
        // The peak sample sits at x = fit / 2 + 1, which is 4 for a fit of 7. Its neighbours wrap
        // round the ring and may lie outside the search window.
        const double y = values[static_cast<std::size_t>(wrap(k + i - fit / 2 - 1) - 1)] / top;
        double p = 1;
        for (int e = 0; e < 5; ++e) {
            s[e] += p;
            if (e < 3) t[e] += p * y;
            p *= x;
        }
    }
    const double a[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(a);
    double c[3] = {0, 0, 0};
    // Cramer's rule: each coefficient is the determinant with one column replaced by the
    // right-hand side, divided by d. Dividing the samples by top beforehand keeps the numbers near
    // 1.
    for (int col = 0; col < 3; ++col) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int q = 0; q < 3; ++q) m[r][q] = q == col ? t[r] : a[r][q];
        c[col] = det3(m) / d;
    }
    // Without curvature there is no vertex, and the raw sample is handed back.
    if (std::abs(c[2]) > 1e-12) {
        // The vertex is at x = -c1 / (2 c2), counted so that x = fit / 2 + 1 is sample k: with k =
        // 10 and a vertex at 4.3 the position is 10.3. It is not limited to the fitted samples, so
        // the caller has to check it against k.
        position = static_cast<double>(k - (fit / 2 + 1)) - c[1] / (2 * c[2]);
        height = (c[0] - c[1] * c[1] / (4 * c[2])) * top;
    } else {
        position = static_cast<double>(k);
        height = top;
    }
}

void fold(double& angle) { niceangle(angle, -180.0, 180.0); }

// The rotation angle of the summed ring correlations (q samples a ring, zero offset at q/2 + 1)
// within angle_min ... angle_max, which come back as the range searched.
void angle_of_sum(const Vec& sum, std::int64_t q, double& angle, double& peak, double& angle_min,
                  double& angle_max) {
    const std::int64_t m = q / 2;
    const double step = 360.0 / static_cast<double>(q);
    // A span of 360 or more is set to the full circle before folding, which could otherwise turn
    // both ends into the same angle.
    if (std::abs(angle_max - angle_min) >= 360) {
        angle_min = -180;
        angle_max = 180;
    } else {
        fold(angle_min);
        fold(angle_max);
    }
    auto wrap = [q](std::int64_t i) { return ((i - 1) % q + q) % q + 1; };
    // Limits are rounded to whole samples. With 128 samples the step is 2.8125 degrees, so -30 to
    // 30 becomes samples 54 to 76 around the zero at 65.
    const std::int64_t start = angle_min == -180 ? 1 : wrap(m + static_cast<std::int64_t>(std::nearbyint(angle_min / step)) + 1);
    const std::int64_t end = angle_max == 180 ? q : wrap(m + static_cast<std::int64_t>(std::nearbyint(angle_max / step)) + 1);
    // The caller gets the range that was really searched; the example above comes back as -30.9375
    // to 30.9375.
    angle_min = static_cast<double>(start - m - 1) * step;
    angle_max = static_cast<double>(end - m - 1) * step;
    fold(angle_min);
    fold(angle_max);
    if (end == q && angle_max == -180) angle_max = 180;
    std::int64_t k = 0;
    double y = 0;
    peak_lsq(sum, q, 7, start, end, k, y, peak);
    // The sign is reversed because the peak tells how far the volume is turned away, and the angle
    // handed back has to undo that. a belongs to the peak sample itself, r to the refined
    // position.
    double a = -step * static_cast<double>(k - m - 1), r = -step * (y - static_cast<double>(m) - 1);
    fold(a);
    fold(r);
    double diff = a - r;
    // The difference is folded as well, so that angles on both sides of 180 count as close: -179
    // and 179 differ by 2, not 358.
    fold(diff);
    // The refined angle is trusted only within one sample of the peak; a poor parabola may place
    // its vertex far away, and then the sample's own angle is used.
    angle = std::abs(diff) <= step ? r : a;
    fold(angle);
}

// out(p) = vol(c + R·(p - c)), trilinear, voxels beyond the volume counting as 0.
void rotate_volume(std::span<const double> vol, std::span<double> out, std::int64_t nx, std::int64_t ny,
                   std::int64_t nz, const rot_matrix& r) {
    // Each output voxel fetches its value from the source position, so no gaps appear. vol is read
    // throughout the loop, so out must be a different array.
    const double c[3] = {static_cast<double>(nx / 2 + 1), static_cast<double>(ny / 2 + 1),
                         static_cast<double>(nz / 2 + 1)};
    auto at = [&](std::int64_t x, std::int64_t y, std::int64_t z) -> double {
        // Neighbours outside the volume also count as 0, so values fade out at the border.
        if (x < 1 || x > nx || y < 1 || y > ny || z < 1 || z > nz) return 0.0;
        return vol[static_cast<std::size_t>(y - 1 + ny * ((x - 1) + nx * (z - 1)))];
    };
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                const double p[3] = {static_cast<double>(ix) - c[0], static_cast<double>(iy) - c[1],
                                     static_cast<double>(iz) - c[2]};
                double q[3];
                std::int64_t base[3];
                double f[3];
                for (int i = 0; i < 3; ++i) {
                    q[i] = c[i];
                    for (int j = 0; j < 3; ++j) q[i] += mat_at(r, i + 1, j + 1) * p[j];
                    // Positions within rounding of a voxel are taken on it.
                    const double nearest = std::nearbyint(q[i]);
                    // A sine or cosine that is off in the last digits would otherwise put a
                    // position just beside a voxel and mix in a neighbour. With this step a
                    // quarter turn copies voxels exactly.
                    if (std::abs(q[i] - nearest) < 1e-9) q[i] = nearest;
                    base[i] = static_cast<std::int64_t>(std::floor(q[i]));
                    f[i] = q[i] - static_cast<double>(base[i]);
                }
                double value = 0;
                for (int dz = 0; dz < 2; ++dz)
                    for (int dx = 0; dx < 2; ++dx)
                        for (int dy = 0; dy < 2; ++dy) {
                            const double w = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
                            // Neighbours of weight 0 are not read, so an infinite or undefined
                            // value there cannot spoil the sum.
                            if (w != 0) value += w * at(base[0] + dx, base[1] + dy, base[2] + dz);
                        }
                out[static_cast<std::size_t>(iy - 1 + ny * ((ix - 1) + nx * (iz - 1)))] = value;
            }
}

// The single-axis alignment shared by the Z routine and the X/Y/Z routine.
void align_about(char axis, std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                 std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t oversampling,
                 std::string_view interpolation, double r_inner, double r_outer, double& angle, double& angle_min,
                 double& angle_max, double& peak, const std::string& routine, std::string* error_text,
                 std::int64_t& ierr) {
    ierr = 1;
    const std::string tail = "(" + routine + ")";
    if (volume_count(nx, ny, nz, {vol.size(), ref.size(), out.size()}, routine.c_str()) == 0) return;
    const Sections sec = sections_of(axis, nx, ny, nz);
    // The grid is laid over the section's own lines and pixels, which differ with the axis. An
    // oversampling of 0 or less is replaced by 4.
    const PolarGrid g = polar_grid(sec.lines, sec.pixels, r_inner, r_outer, oversampling > 0 ? oversampling : 4);
    const std::int64_t np = g.nrings * g.nangles;
    // Stops before any allocation when the section is too small to give a ring of at least two
    // angles.
    if (g.nrings < 1 || g.nangles < 2) {
        error_line("**ERROR: No polar grid for sections of " + std::to_string(sec.lines) + " x " +
                   std::to_string(sec.pixels) + " " + tail);
        return;
    }
    Vec pv, pr, sum, cv, cr;
    ea_alloc(pv, 2 * np, "DENS3D_IN_SECT_CYL", routine);
    ea_alloc(pr, 2 * np, "DENS3D_REF_SECT_CYL", routine);
    // The correlations of all sections are added into this array, so it has to start at zero and
    // must not be cleared inside the loop.
    ea_alloc(sum, g.nangles, "DENS3D_CYL_CCF_SUM", routine);
    ea_alloc(cv, sec.lines * sec.pixels, "DENS3D_IN_SECT_CARTH", routine);
    ea_alloc(cr, sec.lines * sec.pixels, "DENS3D_REF_SECT_CARTH", routine);
    for (std::int64_t k = 0; k < sec.count; ++k) {
        std::int64_t err = 0;
        sec.get(vol, k, cv);
        to_polar(cv, sec.lines, sec.pixels, g, pv);
        inc2d_fft1d(pv, g.nrings, g.nangles, true, false, err);
        if (err != 0) return error_line("**ERROR: Cannot create forw. 1D FT of volume " + tail);
        sec.get(ref, k, cr);
        to_polar(cr, sec.lines, sec.pixels, g, pr);
        inc2d_fft1d(pr, g.nrings, g.nangles, true, false, err);
        if (err != 0) return error_line("**ERROR: Cannot create forw. 1D FT of reference " + tail);
        // The product is again volume times conjugated reference; angle_of_sum() depends on this
        // order for the sign of the angle.
        vc_conjmult(pv, pr, pv, np);
        inc2d_fft1d(pv, g.nrings, g.nangles, false, true, err);
        if (err != 0) {
            // Only this failure sets the caller's text; the others print and leave it as it was.
            // The pointer is null when the Z routine calls.
            if (error_text) *error_text = "**ERROR: Cannot create reverse 1D FT of volume";
            return error_line("**ERROR: Cannot create reverse 1D FT of volume " + tail);
        }
        // All rings of all sections share the one unknown angle, so their correlations add up at
        // the same sample while noise does not. Only the real parts are summed.
        for (std::int64_t j = 0; j < g.nrings; ++j)
            for (std::int64_t q = 0; q < g.nangles; ++q)
                sum[static_cast<std::size_t>(q)] += pv[static_cast<std::size_t>(2 * (q + g.nangles * j))];
    }
    angle_of_sum(sum, g.nangles, angle, peak, angle_min, angle_max);
    // Checked before the first section is written, so out is untouched when no angle was found.
    if (!std::isfinite(angle)) return error_line("**ERROR: Cannot find rotation angle " + tail);
    for (std::int64_t k = 0; k < sec.count; ++k) {
        sec.get(vol, k, cv);
        // The reference sections are no longer needed, so cr now takes the rotated section. The
        // turn uses the original Cartesian section, not the polar samples.
        inc2d_rotate_image(cv, cr, sec.lines, sec.pixels, angle, interpolation);
        sec.put(out, k, cr);
    }
    ierr = 0;
}

}  // namespace

void inc3d_ccf(std::span<const double> vol, std::span<const double> ref, std::span<double> ccf,
               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    correlate(vol, ref, ccf, nx, ny, nz, false, ierr);
}

void inc3d_mcf(std::span<const double> vol, std::span<const double> ref, std::span<double> mcf,
               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    correlate(vol, ref, mcf, nx, ny, nz, true, ierr);
}

void inc3d_ccc_non_zero(std::span<const double> vol, std::span<const double> ref, const std::int64_t& nx,
                        const std::int64_t& ny, const std::int64_t& nz, double& ccc, double& msd, double& mad) {
    ccc = msd = mad = 0;
    const std::int64_t n = volume_count(nx, ny, nz, {vol.size(), ref.size()}, "INC3D_CCC_NON_ZERO");
    if (n == 0) return;
    double mn = 0, mx = 0, mean = 0, r_vol = 0, r_ref = 0;
    std::int64_t count = 0;
    // Both surveys use the voxels where ref is not 0 as the mask, so the count is the same for
    // both volumes.
    inc3d_survey_mask_non_zero(vol, ref, nx, ny, nz, mn, mx, mean, r_vol, count);
    inc3d_survey_mask_non_zero(ref, ref, nx, ny, nz, mn, mx, mean, r_ref, count);
    // An empty mask or a flat zero volume has no coefficient: all three stay 0.
    if (count < 1 || !(r_vol > 0) || !(r_ref > 0)) return;
    double sc = 0, sd = 0, sa = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double r = ref[static_cast<std::size_t>(i)];
        // The loop applies the same mask as the surveys; voxels where only ref is 0 do not enter
        // the sums, whatever vol holds there.
        if (r == 0) continue;
        const double a = vol[static_cast<std::size_t>(i)] / r_vol, b = r / r_ref;
        sc += a * b;
        sd += (a - b) * (a - b);
        sa += std::abs(a - b);
    }
    const double c = static_cast<double>(count);
    // The three results are means over the mask times 100. The two differences are taken between
    // the scaled values, not the original densities.
    ccc = 100 * sc / c;
    msd = 100 * sd / c;
    mad = 100 * sa / c;
}

void inc3d_align_translational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, double& sx,
                               double& sy, double& sz, double& ccc, const bool& verbose, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t n = volume_count(nx, ny, nz, {vol.size(), ref.size(), out.size()}, "INC3D_ALIGN_TRANSLATIONAL");
    if (n == 0) return;
    Vec v, r;
    ea_alloc(v, n, "DENS3D_IN_LOC", "INC3D_ALIGN_TRANSLATIONAL");
    ea_alloc(r, n, "DENS3D_REF_LOC", "INC3D_ALIGN_TRANSLATIONAL");
    std::copy_n(vol.begin(), n, v.begin());
    std::copy_n(ref.begin(), n, r.begin());
    std::int64_t err = 0;
    // v is both input and output here: it goes in as the volume and comes back as the correlation
    // map.
    inc3d_ccf(v, r, v, nx, ny, nz, err);
    if (err != 0) return error_line("**ERROR: Cannot calculate CCF (INC3D_ALIGN_TRANSLATIONAL)");
    std::int64_t px = 0, py = 0, pz = 0;
    double top = 0;
    inc3d_top_peak(v, nx, ny, nz, px, py, pz, top);
    // The map has its zero shift at n / 2 + 1. With nx = 64 and a peak at 36, dx is 36 - 33 = 3
    // and the volume has to move by -3. Shifts are whole voxels.
    const std::int64_t dx = px - (nx / 2 + 1), dy = py - (ny / 2 + 1), dz = pz - (nz / 2 + 1);
    sx = static_cast<double>(-dx);
    sy = static_cast<double>(-dy);
    sz = static_cast<double>(-dz);
    if (verbose) {
        write_empty(kOut);
        value_line("Alignment shift in X direction      : ", sx);
        value_line("Alignment shift in Y direction      : ", sy);
        value_line("Alignment shift in Z direction      : ", sz);
    }
    // The shift is applied to the original volume; v, whose map is no longer needed, receives the
    // result.
    inc3d_shift_int(vol, v, nx, ny, nz, -dx, -dy, -dz);
    std::copy_n(v.begin(), n, out.begin());
    double msd = 0, mad = 0;
    // Measured on the shifted volume, so ccc describes out and not the input.
    inc3d_ccc_non_zero(out, ref, nx, ny, nz, ccc, msd, mad);
    if (verbose) value_line("Alignment cross correlation CCC (%) :", ccc);
    ierr = 0;
}

void inc3d_z_align_rotational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                              const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                              const std::int64_t& oversampling, std::string_view interpolation,
                              const std::int64_t& /*loc*/, const double& r_inner, const double& r_outer,
                              double& angle, double& angle_min, double& angle_max, double& peak,
                              std::string_view /*caller*/, std::int64_t& ierr) {
    // No error text is passed on, so failures show only as messages and ierr.
    align_about('Z', vol, ref, out, nx, ny, nz, oversampling, interpolation, r_inner, r_outer, angle, angle_min,
                angle_max, peak, "INC3D_Z_ALIGN_ROTATIONAL", nullptr, ierr);
}

void inc3d_x_y_z_align_rotational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::string_view axis, const std::int64_t& oversampling,
                                  std::string_view interpolation, const std::int64_t& /*loc*/,
                                  const double& r_inner, const double& r_outer, double& angle, double& angle_min,
                                  double& angle_max, double& peak, std::string_view /*caller*/,
                                  std::string& error_text, std::int64_t& ierr) {
    error_text = " ";
    const std::string a(axis.substr(0, static_cast<std::size_t>(len_ch(axis))));
    const std::string tail = " (INC3D_X_Y_Z_ALIGN_ROTATIONAL)";
    // Only a single letter passes, in either case, so a[0] exists below.
    if (a != "X" && a != "Y" && a != "Z" && a != "x" && a != "y" && a != "z") {
        error_line("**ERROR: No such axis: " + a + tail);
        ierr = 1;
        return;
    }
    // The cast to unsigned char is needed because toupper() is undefined for negative values.
    align_about(static_cast<char>(std::toupper(static_cast<unsigned char>(a[0]))), vol, ref, out, nx, ny, nz,
                oversampling, interpolation, r_inner, r_outer, angle, angle_min, angle_max, peak,
                "INC3D_X_Y_Z_ALIGN_ROTATIONAL", &error_text, ierr);
}

// Runs three single-axis alignments per iteration, each on the result of the one before, with vol
// and out taking turns as source and target. The matrices are multiplied up, and at the end the
// original volume is turned once by the product. vol is overwritten on the way and restored before
// the normal return.
void inc3d_all_align_rotational(std::span<double> vol, std::span<const double> ref, std::span<double> out,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                std::string_view mode, const std::int64_t& iterations,
                                std::int64_t& current_iteration, const std::int64_t& oversampling,
                                std::string_view interpolation, const std::int64_t& /*loc*/, const double& r_inner,
                                const double& r_outer, const double& angle_min, const double& angle_max,
                                double& alpha, double& beta, double& gamma, double& ccc, std::string_view /*caller*/,
                                const bool& verbose, std::string& error_text, std::int64_t& ierr) {
    const std::string routine = "INC3D_ALL_ALIGN_ROTATIONAL";
    ierr = 1;
    // Only the first three letters count, and case does not matter.
    std::string m(mode.substr(0, std::min<std::size_t>(3, static_cast<std::size_t>(len_ch(mode)))));
    capital(m, static_cast<std::int64_t>(m.size()));
    struct Step {
        char axis;
        const char* label;
    };
    std::array<Step, 3> steps{};
    const char* name = "XYZ";
    if (m == "XYZ") {
        steps = {{{'X', "Alignment angle around X-axis       : "},
                  {'Y', "Alignment angle around Y-axis       : "},
                  {'Z', "Alignment angle around Z-axis       : "}}};
    } else if (m == "ABG") {
        name = "ABG";
        // ABG and GBA turn about the same axes, Z, Y and Z, in the same order; only the labels and
        // the name in messages differ.
        steps = {{{'Z', "Alignment angle alpha - Z-axis      : "},
                  {'Y', "Alignment angle beta - Y-axis       : "},
                  {'Z', "Alignment angle gamma - new Z-axis  : "}}};
    } else if (m == "GBA") {
        name = "GBA";
        steps = {{{'Z', "Alignment angle gamma - Z-axis      : "},
                  {'Y', "Alignment angle beta - Y-axis       : "},
                  {'Z', "Alignment angle alpha - Z-axis      : "}}};
    } else {
        error_line("**ERROR: Invalid mode of operation = " + std::string(mode.substr(0, static_cast<std::size_t>(len_ch(mode)))) +
                   " (" + routine + ")");
        return;
    }
    const std::int64_t n = volume_count(nx, ny, nz, {vol.size(), ref.size(), out.size()}, routine.c_str());
    if (n == 0) return;
    Vec saved;
    ea_alloc(saved, n, "DENS_3D_IN_SAVE", routine);
    std::copy_n(vol.begin(), n, saved.begin());
    rot_matrix r{};
    vec3 dir{};
    // Zero angles give the identity, the starting value of the running product.
    rotmatrix(0.0, 0.0, 0.0, r, dir);
    double msd = 0, mad = 0;
    for (std::int64_t it = 1; it <= iterations; ++it) {
        current_iteration = it;
        if (verbose && iterations > 1) marktime(kOut, "Iteration # " + std::to_string(it));
        if (verbose) write_empty(kOut);
        double s = 0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            // X: vol into out, Y: out into vol, Z: vol into out.
            std::span<const double> from = k == 1 ? std::span<const double>(out) : std::span<const double>(vol);
            std::span<double> to = k == 1 ? vol : out;
            // lo and hi are fresh copies for each step, because align_about() overwrites them with
            // the range it searched.
            double angle = 0, peak = 0, lo = angle_min, hi = angle_max;
            std::int64_t err = 0;
            align_about(steps[k].axis, from, ref, to, nx, ny, nz, oversampling, interpolation, r_inner, r_outer, angle,
                        lo, hi, peak, "INC3D_X_Y_Z_ALIGN_ROTATIONAL", &error_text, err);
            if (err != 0) {
                error_line(std::string("**ERROR: Cannot align ") + name + " rotationally (" + steps[k].axis + ") (" +
                           routine + ")");
                return;
            }
            rot_matrix step{}, next{};
            const double ax = steps[k].axis == 'X' ? angle : 0, ay = steps[k].axis == 'Y' ? angle : 0,
                         az = steps[k].axis == 'Z' ? angle : 0;
            rm3d_rot_xyz_to_rotmatrix(ax, ay, az, step, dir);
            // The new turn goes on the right. With out(p) = vol(R·p), turning that result by S
            // gives vol(R·S·p), so R·S is the matrix that rotate_volume() needs.
            mulrotmat(r, step, next);
            r = next;
            s += std::abs(angle);
            if (verbose) {
                value_line(steps[k].label, angle);
                value_line("Alignment rotational correlation    : ", peak);
            }
        }
        rotoeuler(r, alpha, beta, gamma);
        inc3d_ccc_non_zero(out, ref, nx, ny, nz, ccc, msd, mad);
        if (verbose) {
            write_empty(kOut);
            value_line("Alignment angle alpha               : ", alpha);
            value_line("Alignment angle beta                : ", beta);
            value_line("Alignment angle gamma               : ", gamma);
            value_line("Alignment cross correlation CCC (%) : ", ccc);
        }
        // s adds up the absolute angles of the three steps, so turns in opposite directions cannot
        // cancel. Turns of 0.004, 0.003 and 0.002 degrees make 0.009 and end the loop.
        if (s <= 0.01) break;
        // Three steps leave the result in out, and the next iteration reads vol. After the last
        // iteration the copy is left out, since vol is restored anyway.
        if (it < iterations) std::copy_n(out.begin(), n, vol.begin());
    }
    // Each step interpolated the densities again. Starting over from the saved input, the result
    // in out is interpolated only once, however many iterations were run.
    std::copy_n(saved.begin(), n, vol.begin());
    // The matrix is rebuilt from the angles handed back, so that out matches them. With iterations
    // below 1 the loop is skipped and the angles passed in are applied.
    rotmatrix(alpha, beta, gamma, r, dir);
    rotate_volume(vol, out, nx, ny, nz, r);
    inc3d_ccc_non_zero(out, ref, nx, ny, nz, ccc, msd, mad);
    if (verbose) value_line("CCC after equivalent 3D rotation (%): ", ccc);
    ierr = 0;
}

void inc3d_total_align_rot_transl(std::span<double> vol, std::span<const double> ref, std::span<double> out,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::string_view mode, const std::int64_t& rot_iterations,
                                  std::int64_t& current_iteration, std::int64_t& oversampling,
                                  std::string_view interpolation, const std::int64_t& loc, const double& r_inner,
                                  const double& r_outer, const double& angle_min, const double& angle_max,
                                  double& alpha, double& beta, double& gamma, double& sx, double& sy, double& sz,
                                  double& ccc, std::string_view caller, const bool& verbose,
                                  std::string_view error_text, std::int64_t& ierr) {
    // The steps write their error text into this local copy, so the caller's text does not change.
    std::string text(error_text);
    // The caller's variable is overwritten too, whatever value it had.
    oversampling = 6;
    alpha = beta = gamma = 0;
    transform_matrix e{}, step{}, next{};
    m4by4_get_matrix_from_shift_rot(0, 0, 0, 0, 0, 0, e);
    // The comparison needs capitals, as the mode is not converted here. Any other mode means one
    // rotational pass without a shift.
    const bool tot = mode.substr(0, std::min<std::size_t>(3, mode.size())) == "TOT";
    const std::int64_t passes = tot ? 10 : 1;
    const std::int64_t n = volume_count(nx, ny, nz, {vol.size(), ref.size(), out.size()}, "INC3D_TOTAL_ALIGN_ROT_TRANSL");
    ierr = 1;
    if (n == 0) return;
    for (std::int64_t i = 1; i <= passes; ++i) {
        if (tot) marktime(kOut, "Total alignment iteration # " + std::to_string(i));
        std::int64_t err = 0;
        inc3d_all_align_rotational(vol, ref, out, nx, ny, nz, "XYZ", rot_iterations, current_iteration, oversampling,
                                   interpolation, loc, r_inner, r_outer, angle_min, angle_max, alpha, beta, gamma, ccc,
                                   caller, verbose, text, err);
        if (err != 0) return error_line("**ERROR: Cannot align rotationally (INC3D_TOTAL_ALIGN_ROT_TRANSL)");
        double d = 0;
        sx = sy = sz = 0;
        if (tot) {
            // The rotated volume becomes the input of the shift search, and the shifted one below
            // the input of the next pass. In this mode the caller's vol is therefore not
            // preserved.
            std::copy_n(out.begin(), n, vol.begin());
            inc3d_align_translational(vol, ref, out, nx, ny, nz, sx, sy, sz, ccc, verbose, err);
            if (err != 0) return error_line("**ERROR: Cannot align translationally (INC3D_TOTAL_ALIGN_ROT_TRANSL)");
            // Shifts are whole voxels, so the limit of 0.001 below means that no shift was found
            // at all. Without TOT d stays 0 and the loop ends after one pass.
            d = std::abs(sx) + std::abs(sy) + std::abs(sz);
            std::copy_n(out.begin(), n, vol.begin());
        }
        m4by4_get_matrix_from_shift_rot(alpha, beta, gamma, sx, sy, sz, step);
        // Later transforms go on the right, because a row vector is multiplied from the left: the
        // shift so far is carried through the new rotation before the new shift is added.
        m4by4_multiply_matrices(e, step, next);
        e = next;
        if (d <= 0.001) break;
        // Reached only if the tenth pass still moved the volume. This is a warning: the transform
        // is handed back and ierr becomes 0.
        if (tot && i == passes) {
            write_empty(kOut);
            write_free(kOut, "**WARNING: Translational alignment did NOT yet stabilize");
        }
    }
    // Replaces the values of the last pass, which may be near zero, by the total over all passes.
    // ccc remains that of the last pass.
    m4by4_get_shift_rot_from_matrix(e, alpha, beta, gamma, sx, sy, sz);
    ierr = 0;
}

}  // namespace kx
