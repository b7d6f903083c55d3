// Rigid-body transforms, shear geometry of projections and cubic interpolation weights.
#include "inc3d/ang_transforms.h"

#include <cmath>

namespace kx {

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

// Indices count from 1 and columns are contiguous, so at4(4, 1) is element 3 and at4(1, 4) is
// element 12.
constexpr std::size_t at4(int i, int j) { return static_cast<std::size_t>((i - 1) + 4 * (j - 1)); }
constexpr std::size_t at2(int i, int j) { return static_cast<std::size_t>((i - 1) + 2 * (j - 1)); }

// A 2 x 2 matrix from its rows.
matrix2 rows2(double a11, double a12, double a21, double a22) { return {a11, a21, a12, a22}; }

matrix2 mul2(const matrix2& a, const matrix2& b) {
    matrix2 c{};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) c[at2(i, j)] = a[at2(i, 1)] * b[at2(1, j)] + a[at2(i, 2)] * b[at2(2, j)];
    return c;
}

}  // namespace

// The rotation fills the upper-left 3 x 3 block and the shifts go into row 4, elements 3, 7 and
// 11, while column 4 stays 0, 0, 0, 1. Such a matrix acts on row vectors multiplied from the left,
// so in a product the left factor is applied first.
void m4by4_get_matrix_from_shift_rot(const double& alpha, const double& beta, const double& gamma, const double& sx,
                                     const double& sy, const double& sz, transform_matrix& s) {
    rot_matrix r{};
    vec3 dir{};
    rotmatrix(alpha, beta, gamma, r, dir);
    transform_matrix t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t[at4(i, j)] = mat_at(r, i, j);
    t[at4(4, 1)] = sx;
    t[at4(4, 2)] = sy;
    t[at4(4, 3)] = sz;
    t[at4(4, 4)] = 1.0;
    // Built in a local and copied last, so the inputs may refer to elements of s.
    s = t;
}

// The product a·b is summed into a local, so c may be the same matrix as a or b.
void m4by4_multiply_matrices(const transform_matrix& a, const transform_matrix& b, transform_matrix& c) {
    transform_matrix r{};
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= 4; ++k) sum += a[at4(i, k)] * b[at4(k, j)];
            r[at4(i, j)] = sum;
        }
    }
    c = r;
}

void m4by4_get_shift_rot_from_matrix(const transform_matrix& s, double& alpha, double& beta, double& gamma,
                                     double& sx, double& sy, double& sz) {
    rot_matrix r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mat_at(r, i, j) = s[at4(i, j)];
    // The shifts are read before any output is written, in case an output refers to an element of
    // s.
    const double x = s[at4(4, 1)], y = s[at4(4, 2)], z = s[at4(4, 3)];
    rotoeuler(r, alpha, beta, gamma);
    sx = x;
    sy = y;
    sz = z;
}

// The last six arguments are both the existing transform and the result. The product s_old·s_add
// gives the rotation R_old·R_add and the shift row s_old·R_add + s_add, so the old shift is turned
// by the added rotation before the added shift joins it.
void threed_equivalent_rot_shift_calculation(const double& alpha_a, const double& beta_a, const double& gamma_a,
                                             const double& sx_a, const double& sy_a, const double& sz_a,
                                             double& alpha, double& beta, double& gamma, double& sx, double& sy,
                                             double& sz) {
    transform_matrix s_old{}, s_add{}, e{};
    m4by4_get_matrix_from_shift_rot(alpha, beta, gamma, sx, sy, sz, s_old);
    m4by4_get_matrix_from_shift_rot(alpha_a, beta_a, gamma_a, sx_a, sy_a, sz_a, s_add);
    m4by4_multiply_matrices(s_old, s_add, e);
    m4by4_get_shift_rot_from_matrix(e, alpha, beta, gamma, sx, sy, sz);
}

void threed_equivalent_rotation_and_shift(const double& alpha_a, const double& beta_a, const double& gamma_a,
                                          const double& sx_a, const double& sy_a, const double& sz_a,
                                          const double& alpha_o, const double& beta_o, const double& gamma_o,
                                          const double& sx_o, const double& sy_o, const double& sz_o,
                                          double& alpha_r, double& beta_r, double& gamma_r, double& sx_r,
                                          double& sy_r, double& sz_r) {
    // Working on a copy keeps the _o values unchanged and lets the results share variables with
    // any input.
    double t[6] = {alpha_o, beta_o, gamma_o, sx_o, sy_o, sz_o};
    const double add[6] = {alpha_a, beta_a, gamma_a, sx_a, sy_a, sz_a};
    threed_equivalent_rot_shift_calculation(add[0], add[1], add[2], add[3], add[4], add[5], t[0], t[1], t[2], t[3],
                                            t[4], t[5]);
    alpha_r = t[0];
    beta_r = t[1];
    gamma_r = t[2];
    sx_r = t[3];
    sy_r = t[4];
    sz_r = t[5];
}

// Here vectors are columns, unlike the 4 x 4 routines: the new rotation multiplies from the left,
// and the total shift becomes r_new·s_tot + s_new. Both results are complete before r_tot and
// s_tot are overwritten, because the shift needs the old total.
void rm3d_equivalent_rot_shift_update(rot_matrix& r_tot, vec3& s_tot, const rot_matrix& r_new, const vec3& s_new) {
    rot_matrix r{};
    mulrotmat(r_new, r_tot, r);
    vec3 s{};
    rotdir(s_tot, s, r_new);
    for (std::size_t k = 0; k < 3; ++k) s[k] += s_new[k];
    r_tot = r;
    s_tot = s;
}

void rm3d_invert_angles_and_shifts(const double& alpha, const double& beta, const double& gamma, const double& sx,
                                   const double& sy, const double& sz, double& alpha_i, double& beta_i,
                                   double& gamma_i, double& sx_i, double& sy_i, double& sz_i) {
    rot_matrix r{};
    vec3 dir{};
    rotmatrix(alpha, beta, gamma, r, dir);
    inverserot_1(r);
    // Negated copies are taken before the outputs are written, so the call may work in place.
    const double x = -sx, y = -sy, z = -sz;
    rotoeuler(r, alpha_i, beta_i, gamma_i);
    sx_i = x;
    sy_i = y;
    sz_i = z;
}

// Rows 1 and 2 of m are both perpendicular to (y, -x, z), so they give the same pair for all
// points on a line along that vector. That pair is the point where the line meets a coordinate
// plane. Row 3 of m is not written. The matrices hexsquare and squarehex are inverses of each
// other.
void optnarrow(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, matrix2& hexsquare,
               matrix2& squarehex) {
    const double ca = std::cos(alpha * kRadPerDeg), sa = std::sin(alpha * kRadPerDeg);
    const double cb = std::cos(beta * kRadPerDeg), sb = std::sin(beta * kRadPerDeg);
    const double cg = std::cos(gamma * kRadPerDeg), sg = std::sin(gamma * kRadPerDeg);
    const double x = cg * sb, y = sg * sb, z = cb;
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    double r1[3] = {}, r2[3] = {};
    matrix2 h{}, q{};
    bool any = false;
    // The largest component becomes the divisor. As (x, y, z) has length 1, it is at least about
    // 0.577 in size, so no branch divides by a value near zero. On a tie several branches run and
    // the last one wins. With all angles 0, z is 1 and the rows are (1, 0, 0) and (0, 1, 0).
    if (az >= ay && az >= ax) {
        r1[0] = 1, r1[1] = 0, r1[2] = -y / z;
        r2[0] = 0, r2[1] = 1, r2[2] = x / z;
        h = rows2(cg, sg, -sg * cb, cg * cb);
        q = rows2(cg, -sg / cb, sg, cg / cb);
        any = true;
    }
    if (ay >= ax && az <= ay) {
        r1[0] = cg / sg, r1[1] = 1, r1[2] = 0;
        r2[0] = -cb / (sg * sb), r2[1] = 0, r2[2] = 1;
        h = rows2(sg, 0, cg * cb, sb);
        q = rows2(1 / sg, 0, -cg * cb / (sg * sb), 1 / sb);
        any = true;
    }
    if (az <= ax && ay <= ax) {
        r1[0] = 0, r1[1] = cb / (sb * cg), r1[2] = 1;
        r2[0] = 1, r2[1] = sg / cg, r2[2] = 0;
        h = rows2(0, cg, sb, -sg * cb);
        q = rows2(sg * cb / (sb * cg), 1 / sb, 1 / cg, 0);
        any = true;
    }
    // The comparisons all fail for NaN, and the three output matrices keep their earlier contents.
    if (!any) return;  // only for angles that are not numbers
    for (int j = 1; j <= 3; ++j) {
        mat_at(m, 1, j) = r1[j - 1];
        mat_at(m, 2, j) = r2[j - 1];
    }
    // The alpha turn multiplies h from the left and its transpose multiplies q from the right,
    // which keeps the two products inverse because q is the inverse of h in each branch.
    hexsquare = mul2(rows2(ca, sa, -sa, ca), h);
    squarehex = mul2(q, rows2(ca, -sa, sa, ca));
}

// Cubic convolution (Catmull-Rom) weights for the samples at -1, 0, 1 and 2 around a fractional
// position t from 0 to 1. They sum to 1: t = 0 gives 0, 1, 0, 0, and t = 0.5 gives -0.0625,
// 0.5625, 0.5625, -0.0625.
void weights_of_projected_pixels(const double& fx, const double& fy, std::array<double, 16>& weights) {
    const auto w = [](double t, double out[4]) {
        const double t2 = t * t, t3 = t2 * t;
        out[0] = (-t3 + 2 * t2 - t) / 2;
        out[1] = (3 * t3 - 5 * t2 + 2) / 2;
        out[2] = (-3 * t3 + 4 * t2 + t) / 2;
        out[3] = (t3 - t2) / 2;
    };
    double wx[4], wy[4];
    w(fx, wx);
    w(fy, wy);
    // The x index runs fastest, so a caller must read its 4 x 4 pixels in the same order.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) weights[static_cast<std::size_t>(i + 4 * j)] = wx[i] * wy[j];
}

}  // namespace kx
