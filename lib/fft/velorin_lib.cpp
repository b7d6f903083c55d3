// Angle folding, amplitude and phase, radii, sub-pixel peaks, peak lists, spiral point sets and
// two small array routines.
#include "fft/velorin_lib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// Folding tolerance of a value: 10^(k - 6) with k the integer part of log10|v|, 0 for |v| <= 1e-6.
double fold_tolerance(double v) {
    const double a = std::fabs(v);
    if (!(a > 0.000001)) return 0.0;
    const double k = std::trunc(std::log10(a));
    return std::pow(10.0, k - 6.0);
}

// From this magnitude on a step of 360 can no longer be represented exactly.
constexpr double kExactSteps = 4503599627370496.0;  // 2^52

}  // namespace

// ---- angles -----------------------------------------------------------------------------------

void niceangle(double& angle, const double& lower, const double& upper) {
    const double lo = lower, hi = upper;
    // The window must be 360 degrees wide; the second form also refuses bounds so large that their
    // difference is lost to rounding (folding could never reach such a window).
    if (std::fabs(hi - 360.0 - lo) > 0.0001 || !(std::fabs((hi - lo) - 360.0) <= 0.0001)) {
        write_empty(6);
        write_line(6, ld_line("**ERROR: NICEANGLE needs 360 degrees range"));
        write_line(6, ld_line("         LOWER = ", lo));
        write_line(6, ld_line("         UPPER = ", hi));
        return;
    }
    double a = angle;
    if (!std::isfinite(a)) return;  // nothing to fold; 360-degree steps would never leave the value
    // Far outside the window, whole turns are taken off at once. Every 360-degree step is exact
    // below 2^52, so the jump lands on a value the stepping below would pass through anyway, and
    // the result is the same as stepping all the way.
    if (std::fabs(a) >= kExactSteps) a = std::fmod(a, 360.0);
    if (a > hi + 720.0) {
        const double turns = std::floor((a - hi) / 360.0) - 1.0;
        a -= 360.0 * turns;
    } else if (a < lo - 720.0) {
        const double turns = std::floor((lo - a) / 360.0) - 1.0;
        a += 360.0 * turns;
    }
    const double tol_hi = fold_tolerance(hi);
    while (a >= hi && a - hi > tol_hi) a -= 360.0;
    while (a < lo && lo - a > fold_tolerance(a)) a += 360.0;
    angle = a;
}

void equivalent_rot_shift_calculation(const double& add_angle, const double& add_x,
                                      const double& add_y, double& angle, double& x, double& y) {
    const double rad = add_angle / kDegPerRad;
    const double c = std::cos(rad), s = std::sin(rad);
    const double ax = add_x, ay = add_y, added = add_angle;
    const double ox = x, oy = y;
    x = ox * c + oy * s + ax;
    y = oy * c - ox * s + ay;
    double folded = angle + added;
    niceangle(folded, -180.0, 180.0);
    angle = folded;
}

void equivalent_rotation_and_shift(const double& add_angle, const double& add_x, const double& add_y,
                                   const double& old_angle, const double& old_x, const double& old_y,
                                   double& eq_angle, double& eq_x, double& eq_y) {
    // Inputs are taken before anything is written: an output may be one of them.
    const double aa = add_angle, ax = add_x, ay = add_y;
    double a = old_angle, x = old_x, y = old_y;
    equivalent_rot_shift_calculation(aa, ax, ay, a, x, y);
    eq_angle = a;
    eq_x = x;
    eq_y = y;
}

void amp_phase_2_real_imag(const double& amp, const double& phase, double& real, double& imag) {
    const double a = amp, p = phase * kRadPerDeg;
    real = a * std::cos(p);
    imag = a * std::sin(p);
}

void real_imag_2_amp_phase(const double& real, const double& imag, double& amp, double& phase) {
    const double u = real, v = imag;
    double p;
    if (v == 0.0) {
        p = u >= 0.0 ? 0.0 : 180.0;
    } else if (u == 0.0) {
        p = v > 0.0 ? 90.0 : -90.0;
    } else {
        p = std::atan(v / u) * kDegPerRad;
        if (u < 0.0) p = p > 0.0 ? p - 180.0 : p + 180.0;
    }
    amp = std::sqrt(u * u + v * v);
    phase = p;
}

// ---- radii --------------------------------------------------------------------------------------

void get1radius(double& radius, const std::int64_t& n1, const std::int64_t& n2) {
    const double h = 0.5 * static_cast<double>(std::min(n1, n2));
    if (radius <= 0.0)
        radius = h;
    else if (radius < 1.0)
        radius *= h;
}

void get2radius(double& radius1, double& radius2, const std::int64_t& n1, const std::int64_t& n2) {
    if (radius2 <= 0.0) radius2 = radius1;
    auto resolve = [](double& r, std::int64_t n) {
        if (r <= 0.0)
            r = 0.5 * static_cast<double>(n);
        else if (r < 1.0)
            r = r * static_cast<double>(n) * 0.5;
    };
    resolve(radius1, n1);
    resolve(radius2, n2);
}

// ---- peaks --------------------------------------------------------------------------------------

void peaklsq(std::span<const double> z, double& dx, double& dy, double& height) {
    if (!vector_count_fits(9, 1, z.size(), "values", "PEAKLSQ")) return;
    const double centre = z[4];
    double m = 0.0;
    for (std::size_t k = 0; k < 9; ++k) m += z[k];
    m /= 9.0;
    if (m == 0.0) {
        dx = 0.0;
        dy = 0.0;
        height = centre;
        return;
    }
    // Normalised values w(i, j), i the first index; coordinates taken from the centre (-1, 0, 1).
    // On the 3x3 grid the least-squares quadratic A + B x + C y + D x^2 + E y^2 + G x y has the
    // closed forms below; D, E and G are those of the fit in the 1-based indices.
    double w[3][3];  // w[j][i]
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) w[j][i] = z[static_cast<std::size_t>(i + 3 * j)] / m;
    double sum = 0.0, row[3] = {0, 0, 0}, col[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            sum += w[j][i];
            row[i] += w[j][i];  // sum over j at fixed i
            col[j] += w[j][i];  // sum over i at fixed j
        }
    const double b = (row[2] - row[0]) / 6.0;
    const double c = (col[2] - col[0]) / 6.0;
    const double d = (row[0] + row[2] - 2.0 * row[1]) / 6.0;
    const double e = (col[0] + col[2] - 2.0 * col[1]) / 6.0;
    const double g = (w[0][0] - w[2][0] - w[0][2] + w[2][2]) / 4.0;
    const double a = sum / 9.0 - (2.0 / 3.0) * (d + e);
    const double t = 4.0 * d * e - g * g;
    if (t == 0.0) {
        dx = 0.0;
        dy = 0.0;
        height = centre;
        return;
    }
    const double xs = (g * c - 2.0 * e * b) / t;
    const double ys = (g * b - 2.0 * d * c) / t;
    const double fitted = m * (a + b * xs + c * ys + d * xs * xs + e * ys * ys + g * xs * ys);
    dx = xs;
    dy = ys;
    height = std::fabs((fitted - centre) / (centre + fitted)) > 0.15 ? centre : fitted;
}

void distanc(const double& min_distance, std::span<double> heights, std::span<double> x,
             std::span<double> y, const double& new_height, const double& new_x,
             const double& new_y, std::int64_t& n, bool& reject) {
    reject = false;
    const std::int64_t count = n;
    if (count <= 0) return;
    if (!vector_count_fits(count, 1, heights.size(), "peaks", "DISTANC") ||
        !vector_count_fits(count, 1, x.size(), "peaks", "DISTANC") ||
        !vector_count_fits(count, 1, y.size(), "peaks", "DISTANC"))
        return;
    const double dmin = min_distance, h = new_height, px = new_x, py = new_y;
    std::size_t k = 0, m = static_cast<std::size_t>(count);
    while (k < m) {
        const double dist = std::sqrt((px - x[k]) * (px - x[k]) + (py - y[k]) * (py - y[k]));
        if (dist <= dmin) {
            if (heights[k] > h) {
                reject = true;
                break;
            }
            // Removed: the entries behind move up, and the one now at k is examined next.
            for (std::size_t j = k; j + 1 < m; ++j) {
                heights[j] = heights[j + 1];
                x[j] = x[j + 1];
                y[j] = y[j + 1];
            }
            --m;
            continue;
        }
        ++k;
    }
    n = static_cast<std::int64_t>(m);
}

void place(std::span<double> heights, std::span<double> x, std::span<double> y,
           const double& new_height, const double& new_x, const double& new_y, std::int64_t& n,
           const std::int64_t& nmax, const double& min_distance) {
    const std::int64_t cap = nmax;
    if (cap < 1 || n > cap) {
        write_empty(6);
        write_line(6, " **ERROR: Peak list of " + std::to_string(n) + " entries does not fit its room of " +
                          std::to_string(cap) + " (PLACE)");
        return;
    }
    if (!vector_count_fits(cap, 1, heights.size(), "peaks", "PLACE") ||
        !vector_count_fits(cap, 1, x.size(), "peaks", "PLACE") ||
        !vector_count_fits(cap, 1, y.size(), "peaks", "PLACE"))
        return;
    // The new peak may be an element of the lists: take it before anything moves.
    const double h = new_height, px = new_x, py = new_y, dmin = min_distance;
    auto set_only = [&] {
        heights[0] = h;
        x[0] = px;
        y[0] = py;
        n = 1;
    };
    if (n <= 0) {
        set_only();
        return;
    }
    const std::size_t capz = static_cast<std::size_t>(cap);
    if (n >= cap && heights[capz - 1] >= h) return;
    bool reject = false;
    distanc(dmin, heights, x, y, h, px, py, n, reject);
    if (reject) return;
    if (n <= 0) {
        set_only();
        return;
    }
    // After the last entry whose height is at least the new one.
    std::size_t m = static_cast<std::size_t>(n);
    std::size_t pos = m;
    while (pos > 0 && !(heights[pos - 1] >= h)) --pos;
    const std::size_t last = std::min(m, capz - 1);  // index the moved entries end at
    for (std::size_t j = last; j > pos; --j) {
        heights[j] = heights[j - 1];
        x[j] = x[j - 1];
        y[j] = y[j - 1];
    }
    heights[pos] = h;
    x[pos] = px;
    y[pos] = py;
    n = static_cast<std::int64_t>(std::min(m + 1, capz));
}

// ---- spiral point sets --------------------------------------------------------------------------

double spiral_path(const double& path_length, const double& spiral_constant, const double& theta) {
    const double t2 = theta * theta + 4.0;
    const double arc = 3.0 * path_length / spiral_constant + t2 * std::sqrt(t2);
    return std::sqrt(std::pow(arc, 2.0 / 3.0) - 4.0);
}

namespace {

// One coordinate of a spiral point: trunc(v + 0.5) + offset, or false when it is not a number.
// Positions far outside any image are held at +-2^62 so that the sum cannot overflow.
bool spiral_coordinate(double v, std::int64_t offset, std::int64_t& pos) {
    const double t = std::trunc(v + 0.5);
    if (std::isnan(t)) return false;
    constexpr double big = 4611686018427387904.0;  // 2^62
    const double c = std::clamp(t, -big, big);
    pos = static_cast<std::int64_t>(c) + std::clamp<std::int64_t>(offset, -(std::int64_t{1} << 61),
                                                                  std::int64_t{1} << 61);
    return true;
}

}  // namespace

void spiral_points(const double& length_slope, const double& length_offset,
                   const double& radius_factor, const double& radius_exponent,
                   std::span<std::int64_t> xpos, std::span<std::int64_t> ypos,
                   const std::int64_t& nmax, std::int64_t& count, const std::int64_t& nx,
                   const std::int64_t& ny) {
    const std::int64_t cap = nmax, sx = nx, sy = ny;
    if (cap <= 0) {
        count = 0;
        return;
    }
    if (!vector_count_fits(cap, 1, xpos.size(), "points", "SPIRAL_POINTS") ||
        !vector_count_fits(cap, 1, ypos.size(), "points", "SPIRAL_POINTS")) {
        count = 0;
        return;
    }
    const double slope = length_slope, offset = length_offset, rf = radius_factor,
                 rexp = radius_exponent;
    // Only the spiral angle of the current point is needed to go on, so it is kept in a scalar.
    double theta = 0.0;
    xpos[0] = sx / 2 + 1;
    ypos[0] = sy / 2 + 1;
    for (std::int64_t i = 1;; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (xpos[k] > sx || ypos[k] <= 0 || ypos[k] > sy || i >= cap) {
            count = i - 1;
            return;
        }
        const double path = slope * theta + offset;
        theta = spiral_path(path, rf, theta);
        const double r = rf * std::pow(theta, rexp);
        std::int64_t px = 0, py = 0;
        if (!spiral_coordinate(r * std::cos(theta), sx / 2 + 1, px) ||
            !spiral_coordinate(r * std::sin(theta), sy / 2 + 1, py) || px <= 0) {
            count = i;
            return;
        }
        xpos[k + 1] = px;
        ypos[k + 1] = py;
    }
}

// ---- arrays -------------------------------------------------------------------------------------

void scaler(const double& lower, const double& upper, std::span<double> values,
            const std::int64_t& count, const std::int64_t& levels) {
    if (levels < 2 || count <= 0) return;
    if (!vector_count_fits(count, 1, values.size(), "values", "SCALER")) return;
    const double lo = lower, range = upper - lower;
    const double top = static_cast<double>(levels - 1), steps = static_cast<double>(levels - 2);
    double* p = values.data();
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = (p[i] - lo) * steps / range;
        const double c = v > 0.0 ? v : 0.0;
        p[i] = c < top ? c : top;
    }
}

void shif(std::span<double> pairs, const std::int64_t& n) {
    if (n <= 1) return;
    if (!vector_count_fits(n, 2, pairs.size(), "pairs", "SHIF")) return;
    const auto first = pairs.begin();
    const auto end = first + static_cast<std::ptrdiff_t>(2 * n);
    std::rotate(first, end - 2, end);
}

}  // namespace kx
