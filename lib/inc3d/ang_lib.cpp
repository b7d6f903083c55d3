// Orientations, rotation matrices and point groups.
#include "inc3d/ang_lib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// The given name as judged: at most kPointGroupNameLength characters, trailing blanks cut.
std::string judged_name(std::string_view name) {
    // The loop below compares with ' ', so trailing tabs and other control characters go as well.
    // The unsigned cast keeps bytes above 127 from counting as negative and being cut.
    std::string_view s = name.substr(0, std::min(name.size(), kPointGroupNameLength));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Copies `text` into the fixed-length `out`: blank-padded, cut at its size.
void put_fixed(std::string& out, std::string_view text) {
    // The size of out is left as it is, so the string must have its length before the call, as
    // sym_e_all arranges with kPointGroupNameLength blanks.
    const std::size_t n = std::min(out.size(), text.size());
    out.replace(0, n, text.substr(0, n));
    for (std::size_t i = n; i < out.size(); ++i) out[i] = ' ';
}

// The Schoenflies name of `pg`, or empty when no rule accepts it. `unusual` tells which warning
// applies: 'C' or 'D' for a name accepted as it is, 0 otherwise.
std::string normalise(const std::string& pg, char& unusual) {
    unusual = 0;
    // "7" and "C7" both give "C7". The count ends at 22 because "23" is the tetrahedral name
    // tested further down; "C23" is still accepted by the next rule.
    for (int n = 1; n <= 22; ++n) {
        const std::string digits = std::to_string(n);
        if (pg == digits || pg == "C" + digits) return "C" + digits;
    }
    // Takes the remaining C names unchanged, among them the "CY" forms such as "CY5", whose Y
    // sym_e_all reads as an axis along y.
    if (pg[0] == 'C') {
        unusual = 'C';
        return pg;
    }
    static constexpr std::string_view kDihedral[][2] = {
        {"222", "D2"}, {"32", "D3"}, {"422", "D4"}, {"52", "D5"},   {"622", "D6"},
        {"72", "D7"},  {"822", "D8"}, {"92", "D9"}, {"172", "D17"},
    };
    // Must come before the general D rule, or the listed names such as "D3" would be flagged as
    // unusual. "32" and "D3" both give "D3"; "D10" is not in the table and falls through.
    for (const auto& d : kDihedral) {
        if (pg == d[0] || pg == d[1]) return std::string(d[1]);
    }
    if (pg[0] == 'D') {
        unusual = 'D';
        return pg;
    }
    // These three rules look at the first letter alone, so the result is the bare letter whatever
    // follows it.
    if (pg == "23" || pg[0] == 'T') return "T";
    if (pg == "432" || pg[0] == 'O') return "O";
    if (pg == "532" || pg[0] == 'I') return "I";
    return {};
}

}  // namespace

void schoenvlies(const std::int64_t& unit, std::string& name, std::string& normalised,
                 const bool& full_output, std::int64_t& ierr) {
    std::string pg = judged_name(name);

    // No symmetry: "N", "NO", "NON" or anything beginning with "NONE".
    const std::size_t k = std::min<std::size_t>(pg.size(), 4);
    // Compares as many characters as the name has, up to four: "NO" is held against "NO" and
    // matches, "NAB" against "NON" and does not. The test for an empty name is needed because
    // comparing zero characters would succeed.
    if (!pg.empty() && pg.compare(0, k, std::string_view("NONE").substr(0, k)) == 0) {
        put_fixed(name, "C1");
        pg = "C1";
    }

    if (pg.empty()) {
        // This message depends on full_output, while the one for an incorrect name below is
        // written in either case. Both failures leave normalised untouched.
        if (full_output) {
            write_empty(unit);
            write_free(unit, "**ERROR: No POINTGROUP specified");
        }
        ierr = 1;
        return;
    }

    char unusual = 0;
    const std::string result = normalise(pg, unusual);
    if (result.empty()) {
        write_empty(unit);
        write_free(unit, "**ERROR: You specified an incorrect pointgroup: " + pg);
        ierr = 1;
        return;
    }
    if (full_output && unusual == 'C') {
        write_empty(unit);
        write_free(unit, "**WARNING: You specified an unusual cyclical pointgroup: " + pg);
        write_empty(unit);
    } else if (full_output && unusual == 'D') {
        write_empty(unit);
        write_free(unit, "**WARNING: You specified an unusual dihedral pointgroup: " + pg);
    }
    put_fixed(normalised, result);
    ierr = 0;
}

}  // namespace kx

// =================================================================================================
// Euler triples and rotation matrices
// =================================================================================================

namespace kx {

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDegPerRad = 57.29577951308232;
// In degrees. Within this distance of the listed right angles the sine and cosine are set to exact
// 0 and ±1, where the library functions would leave residues near 1e-16 in the matrices.
constexpr double kExactTolerance = 1e-5;

struct cos_sin {
    double c, s;
};

// The exact values of alpha and gamma (also ax and az).
cos_sin exact_cs_azimuth(double t) {
    // The angle is not folded first: 270 matches no case and takes the library functions, although
    // -90 gives exact values.
    if (std::fabs(t) <= kExactTolerance) return {1.0, 0.0};
    if (std::fabs(t - 180.0) <= kExactTolerance || std::fabs(t + 180.0) <= kExactTolerance) return {-1.0, 0.0};
    if (std::fabs(t - 90.0) <= kExactTolerance) return {0.0, 1.0};
    if (std::fabs(t + 90.0) <= kExactTolerance) return {0.0, -1.0};
    return {std::cos(t * kRadPerDeg), std::sin(t * kRadPerDeg)};
}

// The exact values of beta (also ay): none at -90 and -180.
cos_sin exact_cs_polar(double t) {
    if (std::fabs(t) <= kExactTolerance) return {1.0, 0.0};
    if (std::fabs(t - 180.0) <= kExactTolerance) return {-1.0, 0.0};
    if (std::fabs(t - 90.0) <= kExactTolerance) return {0.0, 1.0};
    return {std::cos(t * kRadPerDeg), std::sin(t * kRadPerDeg)};
}

// Leaves the rounding residues in, so a matrix built from it can differ from one of rotmatrix in
// the last digits at right angles.
cos_sin plain_cs(double t) { return {std::cos(t * kRadPerDeg), std::sin(t * kRadPerDeg)}; }

// The angle of the point (x, y), used as degrees by the callers; the amplitude is dropped.
double phase(double x, double y) {
    double amp = 0.0, ph = 0.0;
    real_imag_2_amp_phase(x, y, amp, ph);
    return ph;
}

// The nine elements of Rz(g)·Ry(b)·Rz(a) from the sines and cosines.
void zyz_matrix(const cos_sin& a, const cos_sin& b, const cos_sin& g, rot_matrix& m) {
    // Alpha acts first, then beta, then gamma. The third column depends on beta and gamma alone
    // and the third row on alpha and beta alone, which is what rotoeuler relies on to separate the
    // angles.
    mat_at(m, 1, 1) = a.c * b.c * g.c - a.s * g.s;
    mat_at(m, 1, 2) = -a.s * b.c * g.c - a.c * g.s;
    mat_at(m, 1, 3) = b.s * g.c;
    mat_at(m, 2, 1) = a.s * g.c + a.c * b.c * g.s;
    mat_at(m, 2, 2) = a.c * g.c - a.s * b.c * g.s;
    mat_at(m, 2, 3) = b.s * g.s;
    mat_at(m, 3, 1) = -a.c * b.s;
    mat_at(m, 3, 2) = a.s * b.s;
    mat_at(m, 3, 3) = b.c;
}

// dir = the third column of m, scaled to length 1.
void third_column(const rot_matrix& m, vec3& dir) {
    dir = {mat_at(m, 1, 3), mat_at(m, 2, 3), mat_at(m, 3, 3)};
    double norm = 0.0;
    vectornorm(dir, 3, norm);
}

}  // namespace

// dir is where the rotation carries the z axis: (0, 90, 0) gives exactly (1, 0, 0). Alpha has no
// influence on it.
void rotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir) {
    zyz_matrix(exact_cs_azimuth(alpha), exact_cs_polar(beta), exact_cs_azimuth(gamma), m);
    third_column(m, dir);
}

void rotoeuler(const rot_matrix& m, double& alpha, double& beta, double& gamma) {
    const double m33 = mat_at(m, 3, 3);
    // At beta 0, alpha and gamma turn about the same axis and only their sum can be recovered; it
    // all goes into gamma, so (30, 0, 40) comes back as (0, 0, 70). The tolerance is on the cosine
    // and takes in directions up to about 0.08 degrees from the pole.
    if (std::fabs(m33 - 1.0) <= 1e-6) {
        alpha = 0.0;
        beta = 0.0;
        gamma = phase(mat_at(m, 1, 1), mat_at(m, 2, 1));
        return;
    }
    // At beta 180 the elements hold -cos and -sin of gamma - alpha, hence the two signs: (30, 180,
    // 40) comes back as (0, 180, 10).
    if (std::fabs(m33 + 1.0) <= 1e-6) {
        alpha = 0.0;
        beta = 180.0;
        gamma = phase(-mat_at(m, 1, 1), -mat_at(m, 2, 1));
        return;
    }
    double b = 0.0, a = 0.0, g = 0.0, unused = 0.0;
    // The third row is (-cos a sin b, sin a sin b, cos b), so with its first element negated it is
    // a direction whose azimuth is alpha. The third column gives gamma in the same way. Beta comes
    // out between 0 and 180, so a negative beta returns as an equivalent triple.
    direction_vector_to_euler({-mat_at(m, 3, 1), mat_at(m, 3, 2), m33}, b, a);
    direction_vector_to_euler({mat_at(m, 1, 3), mat_at(m, 2, 3), m33}, unused, g);
    alpha = a;
    beta = b;
    gamma = g;
}

void invrotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir) {
    zyz_matrix(plain_cs(alpha), plain_cs(beta), plain_cs(gamma), m);
    // For a rotation the transpose is the inverse. dir is taken afterwards and therefore belongs
    // to the inverse matrix, not to the orientation passed in.
    inverserot_1(m);
    third_column(m, dir);
}

void old_rotmatrix(const double& alpha, const double& beta, const double& gamma, rot_matrix& m, vec3& dir) {
    const cos_sin a = plain_cs(alpha), b = plain_cs(beta), g = plain_cs(gamma);
    // Equals what zyz_matrix gives with all three angles negated. The two conventions do not mix:
    // a matrix made here has to be decoded by old_rotoeuler, not by rotoeuler.
    mat_at(m, 1, 1) = a.c * b.c * g.c - a.s * g.s;
    mat_at(m, 1, 2) = a.s * b.c * g.c + a.c * g.s;
    mat_at(m, 1, 3) = -g.c * b.s;
    mat_at(m, 2, 1) = -a.c * b.c * g.s - a.s * g.c;
    mat_at(m, 2, 2) = a.c * g.c - a.s * b.c * g.s;
    mat_at(m, 2, 3) = g.s * b.s;
    mat_at(m, 3, 1) = a.c * b.s;
    mat_at(m, 3, 2) = a.s * b.s;
    mat_at(m, 3, 3) = b.c;
    third_column(m, dir);
}

void old_rotoeuler(const rot_matrix& m, double& alpha, double& beta, double& gamma) {
    double b = 0.0, a = 0.0, g = 0.0;
    // In this convention the third row gives alpha directly and the first element of the third
    // column carries the minus sign, the reverse of rotoeuler.
    direction_vector_to_euler({mat_at(m, 3, 1), mat_at(m, 3, 2), mat_at(m, 3, 3)}, b, a);
    direction_vector_to_euler({-mat_at(m, 1, 3), mat_at(m, 2, 3), mat_at(m, 3, 3)}, b, g);
    // At a pole the third row and column vanish and carry no angle: the turn about z is all gamma.
    if (b <= 1e-6) {
        // Here m11 and m21 are the cosine and minus the sine of alpha + gamma, so (30, 0, 40)
        // decodes to (0, 0, 70). The pole is judged on beta in degrees, not on its cosine as in
        // rotoeuler.
        a = 0.0;
        g = phase(mat_at(m, 1, 1), -mat_at(m, 2, 1));
    } else if (b >= 180.0 - 1e-6) {
        a = 0.0;
        // At beta 180 the same elements hold -cos and +sin of gamma - alpha, so (30, 180, 40)
        // decodes to gamma 10.
        g = phase(-mat_at(m, 1, 1), mat_at(m, 2, 1));
    }
    alpha = a;
    beta = b;
    gamma = g;
}

void euler_to_direction_vector(const double& beta, const double& gamma, vec3& v) {
    // Works on copies because niceangle changes its argument. The result is the same direction as
    // the dir of rotmatrix, apart from the exact values at right angles.
    double b = beta, g = gamma;
    niceangle(b, -180.0, 180.0);
    niceangle(g, -180.0, 180.0);
    const cos_sin cb = plain_cs(b), cg = plain_cs(g);
    v = {cg.c * cb.s, cg.s * cb.s, cb.c};
}

void direction_vector_to_euler(const vec3& v, double& beta, double& gamma) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negation so that a NaN length is caught along with a zero one; both give the
    // direction of the z axis.
    if (!(l > 0.0)) {
        beta = 0.0;
        gamma = 0.0;
        return;
    }
    // The vector need not have length 1: (1, 1, 1) gives beta 54.74 and gamma 45. The clamp keeps
    // a quotient that rounding pushed past ±1 from turning acos into NaN.
    const double b = std::fabs(std::acos(std::clamp(v[2] / l, -1.0, 1.0)) * kDegPerRad);
    // So close to the z axis x and y are mere residues, and gamma is set to 0 instead of an
    // arbitrary angle.
    const double g = b <= 1e-7 ? 0.0 : phase(v[0], v[1]);
    beta = b;
    gamma = g;
}

void rm3d_rotate_euler_angles(const double& alpha, const double& beta, const double& gamma,
                              const double& alpha_r, const double& beta_r, const double& gamma_r,
                              double& alpha_o, double& beta_o, double& gamma_o) {
    rot_matrix r_in{}, r_rot{}, r_out{};
    vec3 dir{};
    rotmatrix(alpha, beta, gamma, r_in, dir);
    rotmatrix(alpha_r, beta_r, gamma_r, r_rot, dir);
    // The second triple stands on the left and thus acts after the first. The outputs are written
    // last, so they may be the same variables as the inputs.
    mulrotmat(r_rot, r_in, r_out);
    rotoeuler(r_out, alpha_o, beta_o, gamma_o);
}

void rm3d_invert_euler_angles(const double& alpha, const double& beta, const double& gamma,
                              double& alpha_o, double& beta_o, double& gamma_o) {
    rot_matrix r{};
    vec3 dir{};
    rotmatrix(alpha, beta, gamma, r, dir);
    // The inverse of (alpha, beta, gamma) is the rotation (-gamma, -beta, -alpha); going through
    // the matrix returns it in rotoeuler's form, with beta between 0 and 180.
    inverserot_1(r);
    rotoeuler(r, alpha_o, beta_o, gamma_o);
}

void rm3d_rot_xyz_to_rotmatrix(const double& ax, const double& ay, const double& az, rot_matrix& m, vec3& dir) {
    // Builds Rz(az) · Ry(ay) · Rx(ax), so the turn about x acts first. With (90, 0, 0) the z axis
    // is carried to (0, -1, 0), which is then dir.
    const cos_sin x = exact_cs_azimuth(ax), y = exact_cs_polar(ay), z = exact_cs_azimuth(az);
    mat_at(m, 1, 1) = y.c * z.c;
    mat_at(m, 2, 1) = y.c * z.s;
    mat_at(m, 3, 1) = -y.s;
    mat_at(m, 1, 2) = x.s * y.s * z.c - x.c * z.s;
    mat_at(m, 2, 2) = x.c * z.c + x.s * y.s * z.s;
    mat_at(m, 3, 2) = x.s * y.c;
    mat_at(m, 1, 3) = x.c * y.s * z.c + x.s * z.s;
    mat_at(m, 2, 3) = x.c * y.s * z.s - x.s * z.c;
    mat_at(m, 3, 3) = x.c * y.c;
    third_column(m, dir);
}

// ---- Matrices and vectors -----------------------------------------------------------------------

void inverserot_1(rot_matrix& m) {
    // A transpose in place; it is the inverse only as long as m is a pure rotation.
    std::swap(mat_at(m, 1, 2), mat_at(m, 2, 1));
    std::swap(mat_at(m, 1, 3), mat_at(m, 3, 1));
    std::swap(mat_at(m, 2, 3), mat_at(m, 3, 2));
}

void inverserot_2(const rot_matrix& m, rot_matrix& t) {
    // Works through a copy, so t may be the same matrix as m.
    rot_matrix r = m;
    inverserot_1(r);
    t = r;
}

void mulrotmat(const rot_matrix& a, const rot_matrix& b, rot_matrix& c) {
    // The product a · b is gathered in a local matrix, so c may be a or b itself. Applied to a
    // vector, b acts first.
    rot_matrix r{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            for (int k = 1; k <= 3; ++k) s += mat_at(a, i, k) * mat_at(b, k, j);
            mat_at(r, i, j) = s;
        }
    }
    c = r;
}

void rotdir(const vec3& v, vec3& w, const rot_matrix& m) {
    // The components are gathered in r first, so w may be the same vector as v.
    vec3 r{};
    for (int i = 1; i <= 3; ++i) {
        r[static_cast<std::size_t>(i - 1)] = mat_at(m, i, 1) * v[0] + mat_at(m, i, 2) * v[1] + mat_at(m, i, 3) * v[2];
    }
    w = r;
}

void innerprod(const vec3& a, const vec3& b, double& s) { s = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void inner_a_product(const vec3& a, const vec3& b, double& s, double& angle) {
    const double p = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // The inner product is set before the length test, so it is valid also for a zero vector,
    // where the angle is 0 by convention.
    s = p;
    if (!(na > 0.0) || !(nb > 0.0)) {
        write_free(6, "**WARNING (in INNER_A_PRODUCT): zero norm vector used");
        angle = 0.0;
        return;
    }
    const double c = p / (na * nb);
    // Rounding can carry c slightly past ±1 for parallel vectors; these cases give 180 and 0 where
    // acos would give NaN.
    if (c <= -1.0) {
        angle = 180.0;
    } else if (c >= 1.0) {
        angle = 0.0;
    } else {
        angle = std::acos(c) * kDegPerRad;
    }
}

void outerprod(const vec3& a, const vec3& b, vec3& c) {
    // Right-handed: x times y gives z. All components are computed before c is written, so c may
    // be a or b.
    const vec3 r = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    c = r;
}

void vectornorm(std::span<double> v, const std::int64_t& n, double& norm) {
    if (!vector_count_fits(n, 1, v.size(), "values", "VECTORNORM")) {
        norm = 0.0;
        return;
    }
    double s = 0.0;
    for (std::int64_t k = 0; k < n; ++k) s += v[static_cast<std::size_t>(k)] * v[static_cast<std::size_t>(k)];
    norm = std::sqrt(s);
    // A zero vector is left as it is and reported by norm 0, which avoids a division by zero. (3,
    // 4, 0) becomes (0.6, 0.8, 0) with norm 5.
    if (norm > 0.0) {
        for (std::int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] /= norm;
    }
}

// The explicit span selects the overload above; passing v itself would call this one again without
// end.
void vectornorm(vec3& v, const std::int64_t& n, double& norm) { vectornorm(std::span<double>(v), n, norm); }

void determ(const vec3& a, const vec3& b, const vec3& c, double& d) {
    // The triple product a · (b × c): positive for a right-handed set, 0 when the vectors lie in
    // one plane.
    vec3 bc{};
    outerprod(b, c, bc);
    innerprod(a, bc, d);
}

void print3x3(const std::int64_t& unit, std::string_view title, const rot_matrix& m) {
    write_empty(unit);
    if (len_ch(title) > 0) {
        write_line(unit, " " + std::string(title.substr(0, static_cast<std::size_t>(len_ch(title)))));
        write_empty(unit);
    }
    for (int i = 1; i <= 3; ++i) {
        std::string line = " ";
        for (int j = 1; j <= 3; ++j) line += fmt_f(mat_at(m, i, j), 10, 6) + "     ";
        write_line(unit, line);
    }
    write_empty(unit);
}

bool point_group_fold(std::string_view name, const std::size_t& from, std::int64_t& fold) {
    if (from >= name.size()) return false;
    std::string_view s = name.substr(from);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // The number ends at the first blank, comma or slash, or at the end of the name: "D7,X" read
    // from index 1 gives the token "7".
    const std::size_t end = s.find_first_of(" ,/");
    const std::string token(s.substr(0, end));
    if (token.empty()) return false;
    // strtoll sets errno on overflow but does not clear it, so an older error would otherwise be
    // taken for a failure of this number.
    errno = 0;
    char* stop = nullptr;
    const long long v = std::strtoll(token.c_str(), &stop, 10);
    // Refuses overflow, a token without digits and trailing characters as in "7A", leaving fold
    // unchanged. Zero and negative numbers pass; the callers deal with them.
    if (errno != 0 || stop == token.c_str() || *stop != '\0') return false;
    fold = v;
    return true;
}

void get_symmetry_factor(std::string_view name, double& factor, const bool& verbose, std::int64_t& ierr) {
    std::string pg(name);
    std::int64_t length = 0;
    left_text(pg, length);
    pg.resize(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
    ierr = 0;
    std::int64_t fold = 0;
    const char first = pg.empty() ? ' ' : pg[0];
    // The number starts behind the Y when there is one: "C4" gives the factor 4, "D4" gives 8 and
    // "DY7" gives 14. The name is not normalised here, so a purely numeric name such as "532" is
    // unknown.
    const std::size_t from = pg.size() > 1 && pg[1] == 'Y' ? 2 : 1;
    bool known = true;
    if (first == 'C' || first == 'D') {
        known = point_group_fold(pg, from, fold);
        // A fold below 1 is no symmetry, as the orientation generator treats it.
        if (known) factor = static_cast<double>(std::max<std::int64_t>(fold, 1)) * (first == 'D' ? 2.0 : 1.0);
    } else if (first == 'I') {
        factor = 60.0;
    } else if (first == 'O') {
        factor = 24.0;
    } else if (first == 'T') {
        factor = 12.0;
    } else if (first == 'N') {
        factor = 1.0;
    } else {
        known = false;
    }
    if (!known) {
        if (verbose) {
            write_empty(6);
            write_free(6, "**ERROR: Unknown pointgroup symmetry found");
            write_free(6, "         in GET_SYMMETRY_FACTOR: " + pg);
        }
        ierr = 1;
        // Leaves a usable factor behind even when the caller looks at ierr late or not at all.
        factor = 1.0;
    }
}

// =================================================================================================
// Symmetry-related orientations
// =================================================================================================

void rot_eulers(std::span<const double, 3> euler_in, std::span<double, 3> euler_out, const rot_matrix& matrix) {
    rot_matrix r{}, s{};
    vec3 dir{};
    rotmatrix(euler_in[0], euler_in[1], euler_in[2], r, dir);
    // The matrix stands on the left and acts after the orientation. euler_in is used up before
    // euler_out is written, so both may be the same three values, as in the in-place passes of
    // sym_e_rot.
    mulrotmat(matrix, r, s);
    rotoeuler(s, euler_out[0], euler_out[1], euler_out[2]);
}

namespace {

// Whether `count` orientations of `per` values fit an array of `size` (always, for no values).
bool list_fits(std::int64_t count, std::int64_t per, std::size_t size, const char* routine) {
    // Without values per orientation the array is not used, so even an empty one is accepted.
    return per <= 0 || vector_count_fits(count, per, size, "orientations", routine);
}

void insufficient_space() {
    write_empty(6);
    write_free(6, "**ERROR: Insufficient array space to use all angles (SYM_E_ROT)");
}

// The rotation by phi degrees about u: A·Rz(phi)·Aᵀ with A carrying the z axis onto u.
rot_matrix axis_rotation(const vec3& u, double phi) {
    // The transpose brings u onto z, the turn is made there, and A brings the axis back. u may
    // have any non-zero length, as kAxis111 does. For u along x and phi = 180 the result is the
    // diagonal matrix (1, -1, -1).
    double bu = 0.0, gu = 0.0;
    direction_vector_to_euler(u, bu, gu);
    rot_matrix a{}, at{}, rz{}, t{}, s{};
    vec3 dir{};
    rotmatrix(0.0, bu, gu, a, dir);
    rotmatrix(phi, 0.0, 0.0, rz, dir);
    inverserot_2(a, at);
    mulrotmat(a, rz, t);
    mulrotmat(t, at, s);
    return s;
}

constexpr vec3 kAxisX = {1.0, 0.0, 0.0};
constexpr vec3 kAxisY = {0.0, 1.0, 0.0};
constexpr vec3 kAxisZ = {0.0, 0.0, 1.0};
constexpr vec3 kAxis111 = {1.0, 1.0, 1.0};
// A unit vector in the y-z plane, y to z in the golden ratio. It fits the twofold axes along x, y
// and z used by sym_e_icos; in another setting the generators would not close to 60 rotations.
constexpr vec3 kAxisIcos5 = {0.0, 0.85065080835204, 0.5257311121191336};

struct generator {
    vec3 axis;
    std::int64_t fold;
};

// The generators applied one after the other: the first from the inputs into the outputs, each
// later one in place on the outputs. Stops at the first overflow.
void run_generators(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
                    std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
                    std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
                    const std::int64_t& capacity, std::span<const generator> gens) {
    bool first = true;
    for (const generator& g : gens) {
        if (first) {
            sym_e_rot(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, capacity,
                      g.axis, g.fold);
            first = false;
        } else {
            // n_out is an output of the call that also needs it as input, so the count goes in as
            // a copy.
            const std::int64_t count = n_out;
            sym_e_rot(unit, eulers_out, count, properties_out, m, eulers_out, n_out, properties_out, m_out,
                      capacity, g.axis, g.fold);
        }
        // After an overflow n_out is larger than the number of entries filled, and a further
        // generator would read past them.
        if (n_out > capacity) return;
    }
}

}  // namespace

void sym_e_rot(const std::int64_t& unit, std::span<const double> eulers_in, const std::int64_t& n_in,
               std::span<const double> properties_in, const std::int64_t& m, std::span<double> eulers_out,
               std::int64_t& n_out, std::span<double> properties_out, std::int64_t& m_out,
               const std::int64_t& capacity, const vec3& axis, const std::int64_t& n_fold) {
    // Copied because the parameters are references that may share storage with the counts written
    // below.
    const std::int64_t nin = n_in, mm = std::max<std::int64_t>(m, 0), cap = capacity;
    std::int64_t n = n_fold;
    if (n < 1) {
        write_empty(unit);
        write_free(unit, "**WARNING: No symmetry specified. Am using C1 (SYM_E_ROT)");
        n = 1;
    }
    m_out = m;
    if (nin < 1) {
        n_out = 0;
        return;
    }
    if (!list_fits(nin, 3, eulers_in.size(), "SYM_E_ROT") ||
        !list_fits(nin, mm, properties_in.size(), "SYM_E_ROT") ||
        !list_fits(cap, 3, eulers_out.size(), "SYM_E_ROT") ||
        !list_fits(cap, mm, properties_out.size(), "SYM_E_ROT")) {
        n_out = 0;
        return;
    }
    const auto sz = [](std::int64_t k) { return static_cast<std::size_t>(k); };
    if (n == 1) {
        // Set before the space test, so on overflow the caller sees n_out above capacity, the sign
        // that run_generators and sym_e_all look for.
        n_out = nin;
        if (nin > cap) {
            insufficient_space();
            return;
        }
        // In an in-place call the values are already where they belong, and copy_n must not be
        // given a destination at the start of its own source.
        if (eulers_in.data() != eulers_out.data()) {
            std::copy_n(eulers_in.begin(), sz(3 * nin), eulers_out.begin());
        }
        if (mm > 0 && properties_in.data() != properties_out.data()) {
            std::copy_n(properties_in.begin(), sz(mm * nin), properties_out.begin());
        }
        return;
    }
    const double step = 360.0 / static_cast<double>(n);
    std::int64_t count = 0;
    // The turn by 0 comes first and puts the inputs back into their own places; later turns write
    // behind them. This order makes the in-place call work: 2 inputs with fold 3 fill places 0-1
    // at 0 degrees, 2-3 at 120 and 4-5 at 240. The first pass re-expresses the triples too, so
    // (30, 0, 40) turns into (0, 0, 70), while fold 1 copies them unchanged.
    for (std::int64_t k = 0; k < n; ++k) {
        const rot_matrix s = axis_rotation(axis, static_cast<double>(k) * step);
        for (std::int64_t i = 0; i < nin; ++i) {
            if (count >= cap) {
                insufficient_space();
                // The first cap entries stay filled; cap + 1 marks the overflow and is not the
                // number that would have been needed.
                n_out = cap + 1;
                return;
            }
            const std::array<double, 3> e = {eulers_in[sz(3 * i)], eulers_in[sz(3 * i + 1)], eulers_in[sz(3 * i + 2)]};
            rot_eulers(std::span<const double, 3>(e), std::span<double, 3>(eulers_out.subspan(sz(3 * count), 3)), s);
            // The m properties travel unchanged with their orientation, so symmetry mates carry
            // identical values.
            for (std::int64_t p = 0; p < mm; ++p) properties_out[sz(mm * count + p)] = properties_in[sz(mm * i + p)];
            ++count;
        }
    }
    n_out = count;
}

// The parameter list shared by the sym_e_ routines. The trailing string_view has no name, so the
// mode handed in has no effect on them.
#define KX_SYM_ARGS                                                                                              \
    const std::int64_t &unit, std::span<const double> eulers_in, const std::int64_t &n_in,                      \
        std::span<const double> properties_in, const std::int64_t &m, std::span<double> eulers_out,             \
        std::int64_t &n_out, std::span<double> properties_out, std::int64_t &m_out, const std::int64_t &capacity, \
        std::string_view
#define KX_SYM_PASS unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, capacity

void sym_e_cyclic(KX_SYM_ARGS, const std::int64_t& n_fold) {
    const generator g[] = {{kAxisZ, n_fold}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_y_cycl(KX_SYM_ARGS, const std::int64_t& n_fold) {
    const generator g[] = {{kAxisY, n_fold}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_dihedral(KX_SYM_ARGS, const std::int64_t& n_fold) {
    // The n turns about z are doubled by the twofold axis along x: fold 5 makes 10 orientations of
    // one, in line with get_symmetry_factor.
    const generator g[] = {{kAxisZ, n_fold}, {kAxisX, 2}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_2_dihedral(KX_SYM_ARGS, const std::int64_t& n_fold) {
    // As sym_e_dihedral, with the twofold axis along y instead of x.
    const generator g[] = {{kAxisZ, n_fold}, {kAxisY, 2}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_tetra(KX_SYM_ARGS) {
    // The counts multiply: 2 · 2 · 3 = 12 orientations for each input.
    const generator g[] = {{kAxisZ, 2}, {kAxisX, 2}, {kAxis111, 3}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_cubic(KX_SYM_ARGS) {
    // A fourfold z axis in place of the twofold one doubles the tetrahedral set: 4 · 2 · 3 = 24.
    const generator g[] = {{kAxisZ, 4}, {kAxisX, 2}, {kAxis111, 3}};
    run_generators(KX_SYM_PASS, g);
}

void sym_e_icos(KX_SYM_ARGS) {
    // The first three generators are those of sym_e_tetra; the fivefold axis multiplies their 12
    // to 60.
    const generator g[] = {{kAxisZ, 2}, {kAxisX, 2}, {kAxis111, 3}, {kAxisIcos5, 5}};
    run_generators(KX_SYM_PASS, g);
}

#undef KX_SYM_ARGS
#undef KX_SYM_PASS

void sym_e_all(std::span<const double> eulers_in, const std::int64_t& n_in, std::span<const double> properties_in,
               const std::int64_t& m, std::span<double> eulers_out, std::int64_t& n_out,
               std::span<double> properties_out, std::int64_t& m_out, const std::int64_t& capacity,
               std::string& pointgroup, std::string_view mode, const std::int64_t& unit, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t mm = std::max<std::int64_t>(m, 0);
    if (!list_fits(n_in, 3, eulers_in.size(), "SYM_E_ALL") ||
        !list_fits(n_in, mm, properties_in.size(), "SYM_E_ALL") ||
        !list_fits(capacity, 3, eulers_out.size(), "SYM_E_ALL") ||
        !list_fits(capacity, mm, properties_out.size(), "SYM_E_ALL")) {
        return;
    }
    std::string normalised(kPointGroupNameLength, ' ');
    std::int64_t jerr = 0;
    schoenvlies(unit, pointgroup, normalised, true, jerr);
    if (jerr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot convert to Schoenvlies notation (SYM_E_ALL)");
        return;
    }
    const std::string pg = normalised.substr(0, static_cast<std::size_t>(len_ch(normalised)));
    // The caller's text is replaced by the normalised name, blank-padded and with its length kept:
    // "532" becomes "I".
    for (std::size_t i = 0; i < pointgroup.size(); ++i) pointgroup[i] = i < pg.size() ? pg[i] : ' ';

    const std::int64_t cap = std::max<std::int64_t>(capacity, 0);
    const bool two = pg.size() > 1 && pg[1] == 'Y';
    std::int64_t fold = 0;
    // A bare "C" or "D" gets through schoenvlies with a warning but has no number to read, so it
    // ends here with ierr 1.
    if ((pg[0] == 'C' || pg[0] == 'D') && !point_group_fold(pg, two ? 2 : 1, fold)) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot read the fold of pointgroup: " + pg + " (SYM_E_ALL)");
        return;
    }
    if (pg[0] == 'C' && two) {
        sym_e_y_cycl(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode, fold);
    } else if (pg[0] == 'C') {
        sym_e_cyclic(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode, fold);
    } else if (pg[0] == 'D' && two) {
        sym_e_2_dihedral(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode,
                         fold);
    } else if (pg[0] == 'D') {
        sym_e_dihedral(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode,
                       fold);
    } else if (pg == "T") {
        sym_e_tetra(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode);
    } else if (pg == "O") {
        sym_e_cubic(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode);
    } else {
        // What remains here is "I", since normalise returns nothing but C and D names, "T", "O"
        // and "I".
        sym_e_icos(unit, eulers_in, n_in, properties_in, m, eulers_out, n_out, properties_out, m_out, cap, mode);
    }
    // The generators report an overflow through n_out alone. The output arrays may then hold part
    // of the set, and ierr stays 1.
    if (n_out > cap) {
        write_empty(6);
        write_line(6, ld_line("**ERROR: Too many Euler sets generated by symmetry operation (SYM_E_ALL)", n_out,
                              " > ", cap));
        return;
    }
    ierr = 0;
}

}  // namespace kx
