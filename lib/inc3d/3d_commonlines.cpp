// Common lines and predicted sinecorr peaks.
#include "inc3d/3d_commonlines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/ang_lib.h"

namespace kx {

namespace {

// Callers must pass a value of 0 or more: a negative one would wrap to a huge index.
std::size_t at(std::int64_t k) { return static_cast<std::size_t>(k); }

// A labelled line of the print-out: a blank, the label, then each value as 3 blanks and F8.3.
void value_line(std::int64_t unit, std::string_view label, std::span<const double> values) {
    std::string line = " " + std::string(label);
    for (double v : values) line += "   " + fmt_f(v, 8, 3);
    write_line(unit, line);
}

// The span covers the by-value parameter, which lives until the call returns, so the single value
// needs no array of its own.
void value_line(std::int64_t unit, std::string_view label, double value) {
    value_line(unit, label, std::span<const double>(&value, 1));
}

// The in-plane angle of a line given in the frame of a projection.
double line_angle(const vec3& line) {
    double beta = 0.0, gamma = 0.0;
    direction_vector_to_euler(line, beta, gamma);
    niceangle(gamma, -90.0, 270.0);
    return gamma;
}

// The result is 1-based and not rounded. With 120 lines, -90 gives 1, 0 gives 31 and 270 gives
// 121, one past the last line, so a caller that indexes an image must round and wrap it.
double sinecorr_position(double angle, std::int64_t lines) {
    return (angle + 90.0) / 360.0 * static_cast<double>(lines) + 1.0;
}

}  // namespace

void comm_line_dir(std::span<const double, 3> euler1, std::span<const double, 3> euler2, double& angle1,
                   double& angle2, const bool& print, std::int64_t& unit) {
    rot_matrix r1{}, r2{};
    vec3 dir1{}, dir2{}, l{}, l1{}, l2{};
    rotmatrix(euler1[0], euler1[1], euler1[2], r1, dir1);
    rotmatrix(euler2[0], euler2[1], euler2[2], r2, dir2);
    // The cross product of the two viewing directions is perpendicular to both, hence the shared
    // line, still in the common frame. Parallel directions make it the zero vector.
    outerprod(dir1, dir2, l);
    double norm = 0.0;
    vectornorm(l, 3, norm);
    // Each matrix is inverted in place, then carries the common line into the frame of its own
    // projection. From here on r1 and r2 no longer hold the forward rotations.
    inverserot_1(r1);
    rotdir(l, l1, r1);
    inverserot_1(r2);
    rotdir(l, l2, r2);
    const double a1 = line_angle(l1), a2 = line_angle(l2);
    angle1 = a1;
    angle2 = a2;
    // This comes before the print test, so a unit below 1 is handed back as 6 even when nothing is
    // printed.
    if (unit < 1) unit = 6;
    if (!print) return;
    const std::int64_t u = unit;
    write_empty(u);
    write_free(u, "**************** COMM_LINE_DIR OUTPUT ************");
    write_empty(u);
    value_line(u, "Input Euler vec#1:         ", euler1);
    value_line(u, "Associated direction vec#1:", dir1);
    write_empty(u);
    value_line(u, "Input Euler vec#2:         ", euler2);
    value_line(u, "Associated direction vec#2:", dir2);
    write_empty(u);
    value_line(u, "Common line #1-#2:         ", l);
    write_empty(u);
    value_line(u, "Common line in coos sys #1:", l1);
    value_line(u, "Direction in coos sys #1:  ", a1);
    write_empty(u);
    value_line(u, "Common line in coos sys #2:", l2);
    value_line(u, "Direction in coos sys #2:  ", a2);
    write_empty(u);
    write_free(u, std::string(18, '*') + std::string(35, '*'));
    write_empty(u);
}

void predict_sinecorr_peaks(std::span<const double, 3> euler1, std::span<const double, 3> euler2,
                            std::span<double> related, std::int64_t& n_related, const std::int64_t& capacity,
                            std::string& pointgroup, const std::int64_t& lines1, const std::int64_t& lines2,
                            std::span<double> angles1, std::span<double> angles2, std::span<double> peaks_x,
                            std::span<double> peaks_y, const bool& print, std::int64_t& unit, std::int64_t& ierr) {
    // Failure is assumed from the start: every early return leaves 1, and only the last statement
    // clears it.
    ierr = 1;
    std::int64_t m_out = 0, jerr = 0, n = 0;
    sym_e_all(euler2, 1, {}, 0, related, n, {}, m_out, capacity, pointgroup, "", 6, jerr);
    if (jerr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot calculate symmetry related Euler angles (PREDICT_SINECORR_PEAKS)");
        return;
    }
    // Set before the room check, so a caller whose result arrays are too small still learns how
    // many copies there are, along with ierr 1.
    n_related = n;
    // The shortest of the four result arrays sets the limit, so one check covers them all.
    const std::size_t room = std::min({angles1.size(), angles2.size(), peaks_x.size(), peaks_y.size()});
    if (!vector_count_fits(n, 1, room, "symmetry copies", "PREDICT_SINECORR_PEAKS")) return;
    if (print) {
        if (unit < 1) unit = 6;
        write_empty(unit);
        write_free(unit, "**************** PREDICT_SINECORR_PEAKS OUTPUT ************");
    }
    for (std::int64_t k = 0; k < n; ++k) {
        double a1 = 0.0, a2 = 0.0;
        // Copy k occupies elements 3k ... 3k + 2 of related, so k = 2 reads 6, 7 and 8. The first
        // orientation stays fixed while the second runs through its copies.
        comm_line_dir(euler1, std::span<const double, 3>(related.subspan(at(3 * k), 3)), a1, a2, print, unit);
        angles1[at(k)] = a1;
        angles2[at(k)] = a2;
        peaks_x[at(k)] = sinecorr_position(a1, lines1);
        peaks_y[at(k)] = sinecorr_position(a2, lines2);
        if (print) {
            write_empty(unit);
            value_line(unit, "Direction in coos sys #1:  ", a1);
            write_empty(unit);
            value_line(unit, "Direction in coos sys #2:  ", a2);
        }
    }
    if (print) {
        write_empty(unit);
        write_free(unit, std::string(18, '*') + std::string(44, '*'));
        write_empty(unit);
    }
    ierr = 0;
}

void draw_sinec_peaks(std::span<double> image, const std::int64_t& lines1, const std::int64_t& lines2,
                      std::span<double> peaks_x, std::span<double> peaks_y, const std::int64_t& n_peaks,
                      std::span<const double> angles1, std::span<const double> angles2, const double& value) {
    // A negative count becomes 0, and the loop below then does nothing.
    const std::int64_t n = std::max<std::int64_t>(n_peaks, 0);
    const std::size_t room = std::min({angles1.size(), angles2.size(), peaks_x.size(), peaks_y.size()});
    if (!vector_count_fits(n, 1, room, "peaks", "DRAW_SINEC_PEAKS")) return;
    // Line counts below 1 are refused separately because vector_count_fits accepts a count of 0 or
    // less, while wrap divides by these numbers.
    if (lines1 < 1 || lines2 < 1 || !vector_count_fits(lines1, lines2, image.size(), "lines", "DRAW_SINEC_PEAKS")) {
        return;
    }
    // The sinecorr is cyclic over 360 degrees: a position one line beyond it (an angle of 270)
    // is its first line.
    const auto wrap = [](std::int64_t i, std::int64_t n) {
        // The remainder takes the sign of the dividend, so a negative one needs n added. For n =
        // 120, position 121 becomes 1 and position 0 becomes 120.
        i = (i - 1) % n;
        return (i < 0 ? i + n : i) + 1;
    };
    const auto mark = [&](double x, double y) {
        // llround has no defined result for non-finite values or those beyond the integer range,
        // so such a position is skipped; it still stands in peaks_x and peaks_y.
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e15 || std::abs(y) > 1e15) return;
        const std::int64_t ix = wrap(std::llround(x), lines1), iy = wrap(std::llround(y), lines2);
        // y runs fastest: with lines2 = 100, pixel (3, 5) is element 4 + 200 = 204 counted from 0.
        // Marks falling on the same pixel add up.
        image[at(iy - 1 + lines2 * (ix - 1))] += value;
    };
    for (std::int64_t k = 0; k < n; ++k) {
        const double a1 = angles1[at(k)], a2 = angles2[at(k)];
        // Positions are recomputed from the angles, so whatever peaks_x and peaks_y held on entry
        // is overwritten.
        peaks_x[at(k)] = sinecorr_position(a1, lines1);
        peaks_y[at(k)] = sinecorr_position(a2, lines2);
        mark(peaks_x[at(k)], peaks_y[at(k)]);
        double t1 = a1 + 180.0, t2 = a2 + 180.0;
        niceangle(t1, -90.0, 270.0);
        niceangle(t2, -90.0, 270.0);
        const double ox = static_cast<double>(std::llround((t1 + 90.0) / 360.0 * static_cast<double>(lines1)) + 1);
        const double oy = static_cast<double>(std::llround((t2 + 90.0) / 360.0 * static_cast<double>(lines2)) + 1);
        mark(ox, oy);
    }
}

// The third Euler angle is not asked for, since beta and gamma alone fix a viewing direction. The
// inner product s is a by-product and is dropped.
void angle_between_eulers(const double& beta1, const double& gamma1, const double& beta2, const double& gamma2,
                          double& angle) {
    vec3 v1{}, v2{};
    euler_to_direction_vector(beta1, gamma1, v1);
    euler_to_direction_vector(beta2, gamma2, v2);
    double s = 0.0;
    inner_a_product(v1, v2, s, angle);
}

}  // namespace kx
