// Orientations and point groups.
//
// Euler triples (alpha, beta, gamma) are doubles in degrees in the Z-Y-Z convention: the rotation
// of a triple is R = Rz(gamma)·Ry(beta)·Rz(alpha), acting on column vectors, with
// Rz(t) = [[cos t, -sin t, 0], [sin t, cos t, 0], [0, 0, 1]] and
// Ry(t) = [[cos t, 0, sin t], [0, 1, 0], [-sin t, 0, cos t]]. A rotation matrix is nine doubles
// stored column by column: m11, m21, m31, m12, m22, m32, m13, m23, m33. The viewing direction of
// a triple is R's third column, (cos gamma sin beta, sin gamma sin beta, cos beta).
// phase(x, y) is the angle of the point (x, y) from the positive x axis, in (-180, 180], exact on
// the axes.
//
// Point groups: a point-group name as a user or an answer file writes it is brought to its
// Schoenflies form by schoenvlies. Normalised names: "C1" ... "C22" and other "C" names ("C24",
// "CY5"), "D2" ... "D9", "D17" and other "D" names ("D10", "DY3"), "T", "O" and "I". The fold of
// a "C", "D", "CY" or "DY" name is the integer after the letters. The symmetry operators act about
// fixed axes of the volume: the n-fold axis along z (along y for "CY"), the dihedral two-fold axis
// along x (along y for "DY"), the three-fold axes of the cubic groups along the cube diagonals,
// and for I the five-fold axis (0, 0.85065080835204, 0.5257311121191336).
//
// Orientation list: Euler triples as three consecutive doubles, orientation i (from 1) at elements
// 3i-2 ... 3i. A property list carries m doubles with every orientation (elements m(i-1)+1 ... mi).
//
// No routine keeps state between calls. Messages go to the terminal (unit 6) unless a unit is
// named; every message is preceded by an empty line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

using rot_matrix = std::array<double, 9>;
using vec3 = std::array<double, 3>;

// Element m(i, j) (row i, column j, both from 1) of a matrix stored column by column.
constexpr double& mat_at(rot_matrix& m, int i, int j) { return m[static_cast<std::size_t>((i - 1) + 3 * (j - 1))]; }
constexpr double mat_at(const rot_matrix& m, int i, int j) {
    return m[static_cast<std::size_t>((i - 1) + 3 * (j - 1))];
}

// ---- Euler triples and rotation matrices ---------------------------------------------------------

// R of the triple; dir = its third column scaled to length 1. Sines and cosines are exact within
// 1e-5 degrees of 0, +-180, 90 and -90 for alpha and gamma, of 0, 180 and 90 for beta.
void rotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir);
// The triple whose rotmatrix is m: beta in [0, 180], alpha and gamma in (-180, 180]. Within 1e-6
// of a pole (m33 = +-1) alpha is 0 and gamma carries the whole turn about z.
void rotoeuler(const rot_matrix& m, double& alpha, double& beta, double& gamma);
// The transpose (inverse) of R with plain sines and cosines; dir = its third column, unit length.
void invrotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir);
// The older convention: Rz(-gamma)·Ry(-beta)·Rz(-alpha), plain sines and cosines; dir as above.
void old_rotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir);
// The inverse of old_rotmatrix: beta in [0, 180]; within 1e-6 of a pole alpha is 0 and gamma
// carries the whole turn about z.
void old_rotoeuler(const rot_matrix& m, double& alpha, double& beta, double& gamma);
// The viewing direction of (any alpha, beta, gamma); copies of the angles are folded into
// -180 ... 180 first.
void euler_to_direction_vector(const double& beta, const double& gamma, vec3& v);
// beta = arccos(z/|v|), gamma = phase(x, y); a zero vector gives 0, 0; gamma is 0 when beta <= 1e-7.
void direction_vector_to_euler(const vec3& v, double& beta, double& gamma);
// The triple of R(rotation)·R(orientation): the orientation followed by a further rotation.
void rm3d_rotate_euler_angles(const double& alpha, const double& beta, const double& gamma,
                              const double& alpha_r, const double& beta_r, const double& gamma_r,
                              double& alpha_o, double& beta_o, double& gamma_o);
// The triple of the inverse rotation.
void rm3d_invert_euler_angles(const double& alpha, const double& beta, const double& gamma,
                              double& alpha_o, double& beta_o, double& gamma_o);
// m = Rz(az)·Ry(ay)·Rx(ax) (exact sines and cosines as rotmatrix, ay as beta); dir as above.
void rm3d_rot_xyz_to_rotmatrix(const double& ax, const double& ay, const double& az, rot_matrix& m, vec3& dir);

// ---- Matrices and vectors ---------------------------------------------------------------------------

void inverserot_1(rot_matrix& m);                         // m replaced by its transpose
void inverserot_2(const rot_matrix& m, rot_matrix& t);    // t = transpose of m
void mulrotmat(const rot_matrix& a, const rot_matrix& b, rot_matrix& c);  // c = a·b
void rotdir(const vec3& v, vec3& w, const rot_matrix& m);  // w = m·v
void innerprod(const vec3& a, const vec3& b, double& s);   // s = a·b
// s = a·b and the angle between a and b in degrees (0 and 180 where the normalised product reaches
// +-1). A zero vector: "**WARNING (in INNER_A_PRODUCT): zero norm vector used", angle 0.
void inner_a_product(const vec3& a, const vec3& b, double& s, double& angle);
void outerprod(const vec3& a, const vec3& b, vec3& c);     // c = a x b
// norm = length of the first n values of v; v scaled to length 1 when norm > 0. An n that does
// not fit v is refused with the count-guard message (norm 0, v unchanged).
void vectornorm(std::span<double> v, const std::int64_t& n, double& norm);
void vectornorm(vec3& v, const std::int64_t& n, double& norm);
// d = a·(b x c), the determinant of the matrix with columns a, b, c.
void determ(const vec3& a, const vec3& b, const vec3& c, double& d);
// The matrix on the unit: an empty line (or an empty line, the title after one blank and an
// empty line), then its three rows, each value F10.6 followed by 5 blanks, then an empty line.
void print3x3(const std::int64_t& unit, std::string_view title, const rot_matrix& m);
// The number of symmetry operations of a point group: Cn and CYn n, Dn and DYn 2n, I 60, O 24,
// T 12, N... 1. Another first letter (or a fold that cannot be read) gives factor 1 and ierr 1,
// with "**ERROR: Unknown pointgroup symmetry found" only when verbose. A fold below 1 counts as 1.
void get_symmetry_factor(std::string_view name, double& factor, const bool& verbose, std::int64_t& ierr);

// ---- Point groups -------------------------------------------------------------------------------------

// The fold of a point-group name: the integer read in free format from character `from` (from 0)
// on, a first item ended by a blank, comma or slash; false when there is none ("C", "CYX", "C5X").
bool point_group_fold(std::string_view name, const std::size_t& from, std::int64_t& fold);

// Longest normalised point-group name; only this many characters of a given name are judged.
inline constexpr std::size_t kPointGroupNameLength = 12;

// Normalises the point-group `name` into `normalised` (blank-padded or cut to its size):
//   - "N", "NO", "NON" or a name beginning "NONE" means no symmetry: `name` itself becomes "C1";
//   - "1" ... "22" and "C1" ... "C22" give C1 ... C22;
//   - "222"/"D2", "32"/"D3", "422"/"D4", "52"/"D5", "622"/"D6", "72"/"D7", "822"/"D8",
//     "92"/"D9" and "172"/"D17" give D2 ... D9 and D17;
//   - any other name beginning "C" or "D" stays as it is (with `full_output`, a warning about an
//     unusual cyclical or dihedral point group on `unit`);
//   - "23" or a name beginning "T" gives T, "432" or "O..." gives O, "532" or "I..." gives I.
// Names are compared exactly and with case ("c5" is refused), after trailing blanks are cut.
// ierr 0 on success; 1 for a blank name (message only with `full_output`) or any other name
// (message always); `normalised` is then left as it was.
void schoenvlies(const std::int64_t& unit, std::string& name, std::string& normalised,
                 const bool& full_output, std::int64_t& ierr);

// One orientation times one operator: euler_out = rotoeuler(matrix·rotmatrix(euler_in)).
void rot_eulers(std::span<const double, 3> euler_in, std::span<double, 3> euler_out, const rot_matrix& matrix);

// The n_fold rotations about `axis` (any length) applied to every input orientation, operator
// major: all inputs under the rotation by 0, then all under 360/n_fold, and so on; the m
// properties of input i travel with every orientation made from it. A fold below 1 warns on
// `unit` and counts as 1 (a plain copy). The output may be the input list itself (the rotation by
// 0 rewrites each orientation in place and the others append behind). Nothing is written beyond
// `capacity`: the orientation that would exceed it prints "**ERROR: Insufficient array space to
// use all angles (SYM_E_ROT)" and the routine returns with n_out = capacity + 1 (n_in for a copy).
void sym_e_rot(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
               std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
               std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
               const std::int64_t& capacity, const vec3& axis, const std::int64_t& n_fold);

// The group routines: fill the output lists with every orientation the group makes equivalent to
// each input, generators applied in order (each later one to everything produced so far):
// Cn: z n-fold; CYn: y n-fold; Dn: z n-fold, x two-fold; DYn: z n-fold, y two-fold;
// T: z two-fold, x two-fold, (1,1,1) three-fold; O: z four-fold, x two-fold, (1,1,1) three-fold;
// I: z two-fold, x two-fold, (1,1,1) three-fold, the five-fold axis above. `mode` is not used.
void sym_e_cyclic(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                  std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                  std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                  const std::int64_t& capacity, std::string_view mode, const std::int64_t& n_fold);
void sym_e_y_cycl(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                  std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                  std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                  const std::int64_t& capacity, std::string_view mode, const std::int64_t& n_fold);
void sym_e_dihedral(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                    std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                    std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                    const std::int64_t& capacity, std::string_view mode, const std::int64_t& n_fold);
void sym_e_2_dihedral(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                      std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                      std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                      const std::int64_t& capacity, std::string_view mode, const std::int64_t& n_fold);
void sym_e_tetra(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                 std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                 std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                 const std::int64_t& capacity, std::string_view mode);
void sym_e_cubic(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                 std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                 std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                 const std::int64_t& capacity, std::string_view mode);
void sym_e_icos(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                const std::int64_t& capacity, std::string_view mode);

// Every orientation the point group makes equivalent to the n_in inputs (the group routine chosen
// by the normalised name, which replaces `pointgroup`, blank-padded or cut to its size). ierr 1
// after "**ERROR: Cannot convert to Schoenvlies notation (SYM_E_ALL)" for a refused name, after
// "**ERROR: Too many Euler sets generated by symmetry operation (SYM_E_ALL)" with the counts when
// more than `capacity` orientations result (the lists then hold what fitted), and after the
// count-guard message when n_in or capacity do not fit the lists. `unit` takes the warnings.
void sym_e_all(std::span<const double> eulers_in, const std::int64_t& n_in, std::span<const double> properties_in,
               const std::int64_t& m, std::span<double> eulers_out, std::int64_t& n_out,
               std::span<double> properties_out, std::int64_t& m_out, const std::int64_t& capacity,
               std::string& pointgroup, std::string_view mode, const std::int64_t& unit, std::int64_t& ierr);

}  // namespace kx
