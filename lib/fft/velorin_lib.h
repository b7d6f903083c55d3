// Small numerical routines shared by the image-processing subsystems: angle folding, amplitude
// and phase, composition of a rotation with a shift, radius conventions, sub-pixel peak fitting,
// lists of separated peaks, spiral point sets, grey-level scaling and rotation of a pair list.
//
// Angles are degrees. Indices count from 1. No routine keeps state between calls. Arrays are
// caller-owned spans; a count or capacity that does not fit its spans is refused before anything
// is read or written (an empty line and a "**ERROR: ... (ROUTINE)" line on the terminal, the
// outputs left as they were; see vector_count_fits in inc2d/vectorlib.h).
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// ---- angles -----------------------------------------------------------------------------------

// Folds `angle` into the closed window lower ... upper, which must be 360 degrees wide; a value
// within the bound's tolerance (1e-4 for a bound of 180 or 360) outside the window is kept. A
// window of another width prints four lines ("**ERROR: NICEANGLE needs 360 degrees range" and
// the two bounds) and leaves the angle alone. An infinite or NaN angle is left alone.
void niceangle(double& angle, const double& lower, const double& upper);
// Composes the current rotation and shift with the added ones: (x, y) becomes
// (x*c + y*s + add_x, y*c - x*s + add_y) with c, s of the added angle, and the angle
// current + added folded into -180 ... 180.
void equivalent_rot_shift_calculation(const double& add_angle, const double& add_x,
                                      const double& add_y, double& angle, double& x, double& y);
// Copies the old angle and shift into the outputs, then composes them as above.
void equivalent_rotation_and_shift(const double& add_angle, const double& add_x, const double& add_y,
                                   const double& old_angle, const double& old_x, const double& old_y,
                                   double& eq_angle, double& eq_x, double& eq_y);
// real = amp*cos(phase), imaginary = amp*sin(phase).
void amp_phase_2_real_imag(const double& amp, const double& phase, double& real, double& imag);
// Amplitude and phase in -180 ... 180 (+180 on the negative real axis; exact on the axes).
void real_imag_2_amp_phase(const double& real, const double& imag, double& amp, double& phase);

// ---- radii --------------------------------------------------------------------------------------

// Radius in pixels: <= 0 gives half the smaller size, (0, 1) that fraction of it, >= 1 is kept.
void get1radius(double& radius, const std::int64_t& n1, const std::int64_t& n2);
// Both radii in pixels, each against its own size; a second radius <= 0 first takes the first.
void get2radius(double& radius1, double& radius2, const std::int64_t& n1, const std::int64_t& n2);

// ---- peaks --------------------------------------------------------------------------------------

// Sub-pixel peak from a 3x3 neighbourhood (nine values, the first index fastest, centre at
// element 5) by a least-squares quadratic: the offsets of its stationary point from the centre
// along the first and second index, and its height (the centre value when the fit is
// degenerate or the fitted height differs from the centre by more than the 15 % rule).
void peaklsq(std::span<const double> z, double& dx, double& dy, double& height);
// Inserts a new peak into the list of n (in/out) highest peaks held in descending order of
// height, room for nmax, or rejects it; peaks within min_distance of a higher listed peak are
// rejected, lower or equal listed peaks within min_distance of the new one are removed.
// Refused unless 1 <= nmax, n <= nmax and nmax entries fit all three arrays.
void place(std::span<double> heights, std::span<double> x, std::span<double> y,
           const double& new_height, const double& new_x, const double& new_y, std::int64_t& n,
           const std::int64_t& nmax, const double& min_distance);
// The distance check of place: removes the listed peaks of equal or lower height within
// min_distance of the new one, or sets reject when a strictly higher one is that close (list
// then unchanged). reject is cleared first.
void distanc(const double& min_distance, std::span<double> heights, std::span<double> x,
             std::span<double> y, const double& new_height, const double& new_x,
             const double& new_y, std::int64_t& n, bool& reject);

// ---- spiral point sets --------------------------------------------------------------------------

// The spiral angle theta' at which the arc length of r = C*theta^2 has grown by path_length from
// theta: sqrt((3*L/C + (theta^2 + 4)^(3/2))^(2/3) - 4).
double spiral_path(const double& path_length, const double& spiral_constant, const double& theta);
// Integer points (from 1) along a spiral from the image centre (nx/2 + 1, ny/2 + 1): path length
// slope*theta + offset per step, radius radius_factor*theta^radius_exponent. Stops at the first
// point outside the image; at most nmax - 1 points are counted (xpos, ypos need nmax entries).
void spiral_points(const double& length_slope, const double& length_offset,
                   const double& radius_factor, const double& radius_exponent,
                   std::span<std::int64_t> xpos, std::span<std::int64_t> ypos,
                   const std::int64_t& nmax, std::int64_t& count, const std::int64_t& nx,
                   const std::int64_t& ny);

// ---- arrays -------------------------------------------------------------------------------------

// Each of the count values v becomes min(levels - 1, max(0, (v - lower)*(levels - 2)/(upper - lower)))
// (doubles, no rounding); nothing happens when levels < 2.
void scaler(const double& lower, const double& upper, std::span<double> values,
            const std::int64_t& count, const std::int64_t& levels);
// Rotates a list of n pairs of doubles by one pair: pair n moves to position 1.
void shif(std::span<double> pairs, const std::int64_t& n);

}  // namespace kx
