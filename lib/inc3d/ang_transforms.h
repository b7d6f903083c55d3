// Rigid-body transforms (a rotation given as an Euler triple, and a shift) packed into 4 x 4
// matrices, their composition and inversion, a running total of rotations and shifts, the shear
// geometry of a projection along the volume axis closest to a viewing direction, and the cubic
// interpolation weights of a point between pixels.
//
// A transform matrix S is 16 doubles stored column by column (S(i, j) at (i-1) + 4(j-1)):
// S = [[R, 0], [s^T, 1]] with R the rotation matrix of the triple (ang_lib.h) in rows and columns
// 1 ... 3 and the shift s in row 4, so that a row vector (x, y, z, 1)·S is (R^T·x + s, 1).
// 2 x 2 matrices are four doubles stored column by column.
#pragma once

#include <array>

#include "inc3d/ang_lib.h"

namespace kx {

using transform_matrix = std::array<double, 16>;
using matrix2 = std::array<double, 4>;

// S = [[R, 0], [s^T, 1]] with R = rotmatrix(alpha, beta, gamma).
void m4by4_get_matrix_from_shift_rot(const double& alpha, const double& beta, const double& gamma, const double& sx,
                                     const double& sy, const double& sz, transform_matrix& s);
// c = a·b.
void m4by4_multiply_matrices(const transform_matrix& a, const transform_matrix& b, transform_matrix& c);
// The triple of S's rotation (rotoeuler) and the shift from its row 4.
void m4by4_get_shift_rot_from_matrix(const transform_matrix& s, double& alpha, double& beta, double& gamma,
                                     double& sx, double& sy, double& sz);
// The transform (alpha ... sz, in/out) T becomes the transform of S(T)·S(added): rotation
// R_T·R_added, shift s_T·R_added + s_added (the old shift carried through the added rotation from
// the row side).
void threed_equivalent_rot_shift_calculation(const double& alpha_a, const double& beta_a, const double& gamma_a,
                                             const double& sx_a, const double& sy_a, const double& sz_a,
                                             double& alpha, double& beta, double& gamma, double& sx, double& sy,
                                             double& sz);
// The same with the old transform given apart: result = old, then the added transform applied.
void threed_equivalent_rotation_and_shift(const double& alpha_a, const double& beta_a, const double& gamma_a,
                                          const double& sx_a, const double& sy_a, const double& sz_a,
                                          const double& alpha_o, const double& beta_o, const double& gamma_o,
                                          const double& sx_o, const double& sy_o, const double& sz_o,
                                          double& alpha_r, double& beta_r, double& gamma_r, double& sx_r,
                                          double& sy_r, double& sz_r);
// Running total: R_tot = R_new·R_tot, s_tot = R_new·s_tot + s_new.
void rm3d_equivalent_rot_shift_update(rot_matrix& r_tot, vec3& s_tot, const rot_matrix& r_new, const vec3& s_new);
// The triple of the inverse rotation and the shift negated component by component.
void rm3d_invert_angles_and_shifts(const double& alpha, const double& beta, const double& gamma, const double& sx,
                                   const double& sy, const double& sz, double& alpha_i, double& beta_i,
                                   double& gamma_i, double& sx_i, double& sy_i, double& sz_i);
// The shear geometry of the viewing direction of (alpha, beta, gamma): rows 1 and 2 of m (row 3
// is left as it was) and the 2 x 2 matrices HEXSQUARE and SQUAREHEX (its inverse), built for the
// volume axis with the largest direction component (on ties x before y before z).
void optnarrow(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, matrix2& hexsquare,
               matrix2& squarehex);
// The 16 weights W(i, j) = w_i(fx)·w_j(fy) (i fastest) of cubic convolution (Keys, a = -1/2) for
// the samples at offsets -1, 0, 1, 2 from the base sample.
void weights_of_projected_pixels(const double& fx, const double& fy, std::array<double, 16>& weights);

}  // namespace kx
