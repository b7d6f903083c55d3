// The asymmetric triangle of a point group: the part of the sphere of viewing directions that
// holds one representative of every set of symmetry-equivalent directions, as a box of beta and
// gamma limits with extra cuts, as five corner directions, as a grid of search directions, and
// the fold-back of any orientation onto its equivalent inside the triangle.
//
// A direction is (beta, gamma) in degrees, its unit vector (cos gamma sin beta, sin gamma sin beta,
// cos beta). Point-group names are the normalised names of ang_lib.h. The triangle has two halves
// of opposite handedness (+1, -1) that share corners 1, 2 and 5; corner 3 belongs to the +1 half,
// corner 4 to the -1 half. All messages go to the terminal, each after an empty line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "inc3d/ang_lib.h"

namespace kx {

// The box of the triangle: beta and gamma limits; for O and T also beta_mid, the three-fold
// direction (1, 1, 1), dirvec2 = (1, 0, 0) and the cutting direction dirvec1 = dirvec2 x (1, 1, 1);
// for I the five-fold direction F, dirvec2 = G (beta 69.09, gamma 0) and dirvec1 = F x G; for CY
// and DY names dirvec1 = the direction of (180 - 360/n, 0). Outputs not set for a group stay as
// they were. ierr 1 for a "C", "D", "CY" or "DY" name without a fold ("**ERROR: Incorrect
// pointgroup = ") or a name of no row ("**ERROR: Unknown pointgroup = ").
void asymmetric_triangle_minmax(std::string_view pointgroup, double& beta_min, double& beta_max, double& beta_mid,
                                double& gamma_min, double& gamma_max, vec3& dir_n_fold, vec3& dirvec1,
                                vec3& dirvec2, std::int64_t& ierr);

// The five corner unit vectors of the triangle.
void asymmetric_triangle_find_corners(std::string_view pointgroup, vec3& corner1, vec3& corner2, vec3& corner3,
                                      vec3& corner4, vec3& corner5, std::int64_t& ierr);

// The symmetry-equivalent orientation of (alpha_in, beta_in, gamma_in) closest to the triangle's
// corners, with the handedness (+1.0 or -1.0) of the half it lies in. Under a group of one
// operator the input comes back unchanged and handedness is not written.
void asymmetric_triangle_fold_back(std::string_view pointgroup, const double& alpha_in, const double& beta_in,
                                   const double& gamma_in, double& alpha_out, double& beta_out, double& gamma_out,
                                   double& handedness, std::int64_t& ierr);

// A grid of directions over the triangle at about wanted_increment degrees, rows of constant beta
// at that step and gamma at wanted_increment/|sin beta|, the box shrunk by min(1, increment/2).
// Fixed angles (use_fixed_angles; elements 2 and 3 of fixed_angles and fixed_increments are beta
// and gamma, -999 meaning not fixed) limit the rows to a band, or one value, around the folded
// back fixed direction. A grid that does not fit max_search_angles (half of it with
// include_mirror_views) raises the increment by a tenth of the given one until it fits, hands
// the increment back and reports it. With include_mirror_views an "O" grid is followed by its
// points of gamma off 0 and 180 with gamma negated.
void asymmetric_triangle_set(std::span<double> betas, std::span<double> gammas, const std::int64_t& max_search_angles,
                             std::int64_t& n_angles, double& wanted_increment, bool& use_fixed_angles,
                             std::span<const double, 3> fixed_angles, std::span<const double, 3> fixed_increments,
                             double& beta_increment, double& beta_min, double& beta_max, double& gamma_increment,
                             double& gamma_min, double& gamma_max, std::string_view pointgroup,
                             const bool& include_mirror_views, std::int64_t& ierr);

// An array length (2 x points + 100) large enough for asymmetric_triangle_set with the same
// increment and group.
void dummy_asymmetric_triangle_set(const double& wanted_increment, std::string_view pointgroup,
                                   std::int64_t& n_needed, std::int64_t& ierr);

}  // namespace kx
