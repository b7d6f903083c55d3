// Sets of projection directions, each an Euler triple in degrees (ang_lib.h): a spiral from the
// pole to the equator, rings of equal angular spacing, the symmetry axes of an icosahedron, and
// random orientations. A set is a count and three arrays alpha, beta, gamma; entry k (from 1) is
// the triple of projection k. Random numbers come from the run's random source (random_get_number),
// which the caller seeds. Messages go to the terminal, each after an empty line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "inc3d/ang_lib.h"

namespace kx {

// One random orientation: beta distributed as sin beta over [0, 180) outside the band
// 90 - stay_away < beta < 90 + stay_away, alpha and gamma uniform in [-180, 180). A band that
// leaves no direction (stay_away of 90 or more) prints "**ERROR: No direction outside the
// stay-away band (RAND_EULER)" and gives (0, 0, 0).
void rand_euler(double& alpha, double& beta, double& gamma, const double& stay_away);

// One random orientation with angles fixed (a *_fix other than -999) or drawn within a range of a
// fixed value (a *_range neither 0 nor -999), optionally folded into the asymmetric triangle of
// the point group. ierr 1 when all three angles are fixed, when no beta can be drawn from the
// range and band given, or when the fold-back fails.
void rand_euler_with_options(double& alpha, double& beta, double& gamma, const double& alpha_fix,
                             const double& beta_fix, const double& gamma_fix, const double& alpha_range,
                             const double& beta_range, const double& gamma_range, const double& stay_away,
                             const bool& fold, std::string_view pointgroup, std::int64_t& ierr);

// n directions along a spiral of `turns` turns from near the pole (beta 0) to the equator, spaced
// by equal path length along the curve of spiral_spisphere. ierr 1 (after a message) when n or
// turns is below 1 or the arrays hold fewer than n entries.
void spisphere(const std::int64_t& n, const std::int64_t& turns, std::span<double> alpha, std::span<double> beta,
               std::span<double> gamma, std::int64_t& ierr);

// One point of the spiral curve: c = pitch·theta/(2 pi), r = sqrt(1 - c), point =
// (r sin theta, -r cos theta, sqrt r); c > 1 is refused with "**ERROR: C1 > 1.0 (SPIRAL)".
void spiral_spisphere(const double& pitch, const double& theta, vec3& point, std::int64_t& ierr);

// Rings of directions at steps of delta in beta (the pole first, then the rings below the
// equator); with rotate_alpha, alpha = -cos(beta)·gamma. At most `capacity` entries (arrays
// shorter than that, or a delta that is not positive, are refused with count 0): a set cut
// there shows the message "**ERROR: Number of projections restricted to <capacity>".
void unsphere(const bool& rotate_alpha, const double& delta, const std::int64_t& capacity, std::int64_t& count,
              std::span<double> alpha, std::span<double> beta, std::span<double> gamma);

// The 5-fold ("5": 6 or, with both, 12), 2-fold ("2": 15 or 30) or 3-fold ("3": 10 or 20) axes
// of the icosahedron chosen by the first character of `axis`; with both the second hemisphere
// too. At most `capacity` entries: a larger set is cut to its first `capacity` entries after the
// box of projections_capped. Arrays shorter than the capacity, or another axis, give count 0
// after a message.
void icosahedral_eulers(std::int64_t& count, const std::int64_t& capacity, std::span<double> alpha,
                        std::span<double> beta, std::span<double> gamma, std::string_view axis, const bool& both);

// The message box of a set of directions cut to the capacity: an empty line, then
// "**ERROR: Too many projections" and "         Max projections corrected to: " with the
// capacity, as a two-line ERROR box of the dialogue.
void projections_capped(const std::int64_t& capacity);

}  // namespace kx
