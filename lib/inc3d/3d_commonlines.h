// Common lines: two projections of one object with orientations e1 and e2 (Euler triples, see
// ang_lib.h) share the line perpendicular to both viewing directions. These routines give that
// line and its in-plane angle in each projection (degrees, folded into -90 ... 270), predict where
// the peaks of the sinogram correlation function of two projections lie for every point-group
// copy of the second orientation, mark such peaks in a sinecorr image, and measure the angle
// between two viewing directions.
//
// Sinecorr position of an angle a in a sinogram of n lines whose first line lies at -90 degrees:
// (a + 90)/360 * n + 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The common line of two orientations and its angle in each projection. With `print` the whole
// computation is printed on `unit`; a unit below 1 becomes the terminal and is handed back.
// Two equal (or opposite) viewing directions have no common line: both angles are 0.
void comm_line_dir(std::span<const double, 3> euler1, std::span<const double, 3> euler2, double& angle1,
                   double& angle2, const bool& print, std::int64_t& unit);

// The point-group copies of euler2 (related, 3 x capacity; n_related of them) and for every copy
// k the common-line angles and the sinecorr peak (peaks_x along the lines1 lines of the first
// sinogram, peaks_y along the lines2 of the second). ierr 1 when the copies cannot be made or the
// result arrays cannot hold them.
void predict_sinecorr_peaks(std::span<const double, 3> euler1, std::span<const double, 3> euler2,
                            std::span<double> related, std::int64_t& n_related, const std::int64_t& capacity,
                            std::string& pointgroup, const std::int64_t& lines1, const std::int64_t& lines2,
                            std::span<double> angles1, std::span<double> angles2, std::span<double> peaks_x,
                            std::span<double> peaks_y, const bool& print, std::int64_t& unit, std::int64_t& ierr);

// Adds `value` at every peak and at its opposite common line (both angles + 180) in the sinecorr
// image of lines1 lines of lines2 values (pixel (x, y) at element y + lines2*(x - 1), from 1);
// peaks_x and peaks_y receive the positions as computed, (angle + 90)/360 * lines + 1. The
// sinecorr covers a whole turn, so the pixel marked is the nearest position wrapped into
// 1 ... lines (an angle of 270 marks line 1).
void draw_sinec_peaks(std::span<double> image, const std::int64_t& lines1, const std::int64_t& lines2,
                      std::span<double> peaks_x, std::span<double> peaks_y, const std::int64_t& n_peaks,
                      std::span<const double> angles1, std::span<const double> angles2, const double& value);

// The angle in degrees between the viewing directions of (beta1, gamma1) and (beta2, gamma2).
void angle_between_eulers(const double& beta1, const double& gamma1, const double& beta2, const double& gamma2,
                          double& angle);

}  // namespace kx
