// The asymmetric triangle of a point group: box, corners, fold-back and search grid.
#include "inc3d/ang_triangle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// Works out which viewing directions represent a point group once each and samples them.
// asymmetric_triangle_minmax() turns a group name into limits and a cutting direction; get_box()
// packs these into a triangle_box, and walk_grid() steps through that box for both the routine
// that stores the grid and the one that only counts it. Folding back takes another path: it lists
// the symmetry-equivalent orientations and compares them with the corner directions, and the grid
// routine calls it for fixed angles. Nothing is kept between calls, and failures are reported
// through ierr and a message on unit 6.
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kOctMid = 54.735610317245346;
constexpr double kIcosBetaFrom = 69.09;
constexpr vec3 kIcosFive = {0.85065080835204, 0.5257311121191336, 0.0};
// After this many raises of a grid that does not fit, each further raise doubles its step, so
// that a tiny wanted increment cannot keep the search going for ever.
constexpr std::int64_t kPlainRaises = 1000;

// A length below 0 is raised to 0, since the cast to size_t would make it huge and return the
// whole string.
std::string trimmed(std::string_view s) {
    return std::string(s.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(len_ch(s), 0))));
}

// The fold after the letters as a number; a fold below 1 counts as 1, as the orientation
// generator treats it.
bool fold_after(const std::string& pg, std::size_t from, double& n) {
    std::int64_t fold = 0;
    if (!point_group_fold(pg, from, fold)) return false;
    // The clamp keeps the later divisions by n finite: a fold of 0 becomes 1, which gives a C name
    // a gamma limit of 180. On failure n is left as it was.
    n = static_cast<double>(std::max<std::int64_t>(fold, 1));
    return true;
}

vec3 direction(double beta, double gamma) {
    vec3 v{};
    euler_to_direction_vector(beta, gamma, v);
    return v;
}

// A string shorter than the prefix compares unequal, so an empty name gives false.
bool starts_with(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// The acceptance rules of a grid point shared by the grid and its size.
struct triangle_box {
    std::string pg;
    double beta_min = 0.0, beta_max = 0.0, beta_mid = 0.0, gamma_min = 0.0, gamma_max = 0.0;
    // Of these, accepted() reads cut alone. Plain C and D names leave it at zero, but they are
    // accepted before the cut is tested.
    vec3 n_fold{}, cut{}, second{};
};

// 1: accepted; 0: refused by the cut (the row ends); the C and D names accept every point.
int accepted(const triangle_box& box, double beta, double gamma) {
    if (box.pg[0] == 'C' || box.pg[0] == 'D') return 1;
    const bool cubic = box.pg == "O" || box.pg == "T";
    // Up to beta_mid the whole row to gamma 45 lies on the kept side, so the test is skipped. At
    // beta_mid and gamma 45 the product with the cut is 0, and rounding could otherwise refuse
    // that corner.
    if (cubic && beta <= box.beta_mid) return 1;
    if (box.pg == "I" || cubic) {
        double s = 0.0;
        innerprod(direction(beta, gamma), box.cut, s);
        // A point exactly on the cutting plane is refused. For O the cut is (0, -1, 1), so z > y
        // is needed: at beta 80 the row ends near gamma 10.2.
        return s > 0.0 ? 1 : 0;
    }
    return 1;
}

// Walks the grid rows of [beta_from, beta_to] x [gamma_from, gamma_to] at incr, calling put(beta,
// gamma) for every accepted point; put returns false to stop the walk (the walk then returns
// false). gamma_step receives the gamma step of the last row.
template <class Put>
bool walk_grid(const triangle_box& box, double incr, double beta_from, double beta_to, double gamma_from,
               double gamma_to, double& gamma_step, Put put) {
    for (std::int64_t j = 0;; ++j) {
        // Each row is computed from its index and not by repeated addition, so rounding does not
        // build up over a long grid.
        const double beta = beta_from + static_cast<double>(j) * incr;
        if (!(beta <= beta_to)) break;
        // Near the pole gamma has no meaning and the gamma step would blow up, so the row yields
        // the single point (0, 0), whatever the gamma range or the cut.
        if (beta < 0.5) {
            if (!put(0.0, 0.0)) return false;
        } else if (beta == 180.0) {
            if (!put(180.0, 0.0)) return false;
        } else {
            // Dividing by sin(beta) keeps neighbours about incr apart on the sphere: an increment
            // of 5 gives a gamma step of 10 at beta 30. Pole rows do not reach this line and leave
            // gamma_step alone.
            const double gi = incr / std::fabs(std::sin(beta * kRadPerDeg));
            gamma_step = gi;
            for (std::int64_t k = 0;; ++k) {
                const double gamma = gamma_from + static_cast<double>(k) * gi;
                if (!(gamma <= gamma_to)) break;
                if (accepted(box, beta, gamma) == 0) break;
                if (!put(beta, gamma)) return false;
            }
        }
    }
    return true;
}

// Returns false when the name is not recognised; asymmetric_triangle_minmax() has then already
// printed its message.
bool get_box(std::string_view pointgroup, triangle_box& box) {
    box.pg = trimmed(pointgroup);
    std::int64_t ierr = 0;
    asymmetric_triangle_minmax(pointgroup, box.beta_min, box.beta_max, box.beta_mid, box.gamma_min, box.gamma_max,
                               box.n_fold, box.cut, box.second, ierr);
    return ierr == 0;
}

}  // namespace

void asymmetric_triangle_minmax(std::string_view pointgroup, double& beta_min, double& beta_max, double& beta_mid,
                                double& gamma_min, double& gamma_max, vec3& dir_n_fold, vec3& dirvec1,
                                vec3& dirvec2, std::int64_t& ierr) {
    const std::string pg = trimmed(pointgroup);
    ierr = 0;
    double n = 0.0;
    // Returns nothing, so that a branch can report and leave in one statement. Limits that were
    // not yet assigned keep the caller's values.
    const auto incorrect = [&]() {
        write_empty(6);
        write_free(6, "**ERROR: Incorrect pointgroup = " + pg + " (ASYMMETRIC_TRIANGLE_MINMAX)");
        ierr = 1;
    };
    // The two-letter names must be tested first: they also start with C or D, and the next branch
    // would look for the fold at the Y.
    if (starts_with(pg, "CY") || starts_with(pg, "DY")) {
        if (!fold_after(pg, 2, n)) return incorrect();
        // With n = 8 beta starts at 45 and runs to 180 for CY8 or to 90 for DY8.
        beta_min = 90.0 - 360.0 / n;
        beta_max = pg[0] == 'C' ? 180.0 : 90.0;
        gamma_min = 0.0;
        gamma_max = 90.0;
        dirvec1 = direction(180.0 - 360.0 / n, 0.0);
    } else if (starts_with(pg, "C") || starts_with(pg, "D")) {
        if (!fold_after(pg, 1, n)) return incorrect();
        beta_min = 0.0;
        beta_max = pg[0] == 'C' ? 180.0 : 90.0;
        gamma_min = 0.0;
        // Half of the 360/n sector, the other half being its mirror image: C4 gives gamma 0 to 45.
        gamma_max = 180.0 / n;
    } else if (pg == "O" || pg == "T") {
        beta_min = 0.0;
        beta_max = 90.0;
        gamma_min = 0.0;
        gamma_max = 45.0;
        beta_mid = kOctMid;
        dir_n_fold = {1.0, 1.0, 1.0};
        dirvec2 = {1.0, 0.0, 0.0};
        // The order of the factors sets the sign of the cut. (1, 0, 0) x (1, 1, 1) is (0, -1, 1);
        // swapped, accepted() would refuse the inside and keep the outside.
        outerprod(dirvec2, dir_n_fold, dirvec1);
    } else if (pg == "I") {
        double bf = 0.0, gf = 0.0;
        // The five-fold direction lies in the plane z = 0, so beta comes out as 90 and gamma as
        // about 31.72.
        direction_vector_to_euler(kIcosFive, bf, gf);
        beta_min = kIcosBetaFrom;
        beta_max = bf;
        gamma_min = 0.0;
        gamma_max = gf;
        dir_n_fold = kIcosFive;
        dirvec2 = direction(kIcosBetaFrom, 0.0);
        // Here too the order matters. The product is about (0.188, -0.304, -0.491), positive for
        // directions inside the triangle, such as beta 80 and gamma 0.
        outerprod(dir_n_fold, dirvec2, dirvec1);
    } else {
        write_empty(6);
        write_free(6, "**ERROR: Unknown pointgroup = " + pg + " (ASYMMETRIC_TRIANGLE_MINMAX)");
        ierr = 1;
    }
}

// Looks up five (beta, gamma) pairs by group name and turns them into unit vectors at the end, so
// the corner outputs stay untouched on an error. An empty name falls through to the unknown-group
// message.
void asymmetric_triangle_find_corners(std::string_view pointgroup, vec3& corner1, vec3& corner2, vec3& corner3,
                                      vec3& corner4, vec3& corner5, std::int64_t& ierr) {
    const std::string pg = trimmed(pointgroup);
    struct pair {
        double beta, gamma;
    } c[5];
    double n = 0.0;
    ierr = 0;
    if (!pg.empty() && (pg[0] == 'C' || pg[0] == 'D')) {
        // The corners are those of groups about z; a "CY" or "DY" fold is not read here.
        if (!fold_after(pg, 1, n)) {
            write_empty(6);
            write_free(6, "**ERROR: Incorrect pointgroup (ASYMMETRIC_TRIANGLE_FIND_CORNERS)");
            write_free(6, "         Point group = " + pg);
            ierr = 1;
            return;
        }
        if (pg[0] == 'C') {
            // For C4 the corners are both poles and the equator points at gamma 45 and -45; D4
            // below has one pole and gamma -22.5 and 22.5.
            c[0] = {0.0, 0.0}, c[1] = {180.0, 0.0}, c[2] = {90.0, 180.0 / n}, c[3] = {90.0, -180.0 / n};
        } else {
            c[0] = {0.0, 0.0}, c[1] = {90.0, 0.0}, c[2] = {90.0, -90.0 / n}, c[3] = {90.0, 90.0 / n};
        }
        c[4] = {90.0, 0.0};
    } else if (pg == "O") {
        c[0] = {45.0, 45.0}, c[1] = {90.0, 45.0}, c[2] = {90.0, 0.0}, c[3] = {90.0, 90.0}, c[4] = {90.0, 0.0};
    } else if (pg == "T") {
        c[0] = {90.0, 0.0}, c[1] = {90.0, 90.0}, c[2] = {60.0, 45.0}, c[3] = {120.0, 45.0}, c[4] = {90.0, 0.0};
    } else if (pg == "I") {
        c[0] = {69.09, 0.0}, c[1] = {90.0, 0.0}, c[2] = {90.0, -31.72}, c[3] = {90.0, 31.72}, c[4] = {90.0, 0.0};
    } else {
        write_empty(6);
        write_free(6, "**ERROR: Unknown pointgroup (ASYMMETRIC_TRIANGLE_FIND_CORNERS)");
        write_free(6, "         Point group = " + pg);
        ierr = 1;
        return;
    }
    corner1 = direction(c[0].beta, c[0].gamma);
    corner2 = direction(c[1].beta, c[1].gamma);
    corner3 = direction(c[2].beta, c[2].gamma);
    corner4 = direction(c[3].beta, c[3].gamma);
    corner5 = direction(c[4].beta, c[4].gamma);
}

void asymmetric_triangle_fold_back(std::string_view pointgroup, const double& alpha_in, const double& beta_in,
                                   const double& gamma_in, double& alpha_out, double& beta_out, double& gamma_out,
                                   double& handedness, std::int64_t& ierr) {
    // This capacity sizes the array and is also passed to sym_e_all(), so both uses must stay the
    // same.
    constexpr std::int64_t kCapacity = 60;
    const double in[3] = {alpha_in, beta_in, gamma_in};
    std::array<double, 3 * kCapacity> related{};
    std::int64_t n_related = 0, m_out = 0, jerr = 0;
    // The name is padded with blanks to at least kPointGroupNameLength characters;
    // asymmetric_triangle_find_corners() trims them off again.
    std::string pg(std::max<std::size_t>(pointgroup.size(), kPointGroupNameLength), ' ');
    pg.replace(0, pointgroup.size(), pointgroup);
    sym_e_all(in, 1, {}, 0, related, n_related, {}, m_out, kCapacity, pg, "", 6, jerr);
    if (jerr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot get all symmetry directions  (ASYMMETRIC_TRIANGLE_FOLD_BACK)");
        ierr = 1;
        return;
    }
    vec3 c1{}, c2{}, c3{}, c4{}, c5{};
    asymmetric_triangle_find_corners(pg, c1, c2, c3, c4, c5, jerr);
    if (jerr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot find corners of asym. triangle  (ASYMMETRIC_TRIANGLE_FOLD_BACK)");
        ierr = 1;
        return;
    }
    ierr = 0;
    if (n_related < 2) {
        alpha_out = alpha_in;
        beta_out = beta_in;
        gamma_out = gamma_in;
        return;
    }
    double best = 1e10;
    // Starting from the input leaves the outputs defined even if no comparison below succeeds, as
    // with angles that are not numbers.
    double a = alpha_in, b = beta_in, g = gamma_in, h = handedness;
    for (std::int64_t j = 0; j < n_related; ++j) {
        const double* e = &related[static_cast<std::size_t>(3 * j)];
        const vec3 d = direction(e[1], e[2]);
        double s = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0;
        inner_a_product(d, c1, s, a1);
        inner_a_product(d, c2, s, a2);
        inner_a_product(d, c3, s, a3);
        inner_a_product(d, c4, s, a4);
        inner_a_product(d, c5, s, a5);
        // The two sums differ only in corner 3 against corner 4, so the nearer of these decides
        // the half.
        const double right = a1 + a2 + a3 + a5, left = a1 + a2 + a4 + a5;
        if (right <= best) {
            a = e[0], b = e[1], g = e[2], h = 1.0, best = right;
        }
        // Ties go to the later candidate, and this half is tested second: a direction equally far
        // from corners 3 and 4 gets handedness -1.
        if (left <= best) {
            a = e[0], b = e[1], g = e[2], h = -1.0, best = left;
        }
    }
    alpha_out = a;
    beta_out = b;
    gamma_out = g;
    handedness = h;
}

void asymmetric_triangle_set(std::span<double> betas, std::span<double> gammas, const std::int64_t& max_search_angles,
                             std::int64_t& n_angles, double& wanted_increment, bool& use_fixed_angles,
                             std::span<const double, 3> fixed_angles, std::span<const double, 3> fixed_increments,
                             double& beta_increment, double& beta_min, double& beta_max, double& gamma_increment,
                             double& gamma_min, double& gamma_max, std::string_view pointgroup,
                             const bool& include_mirror_views, std::int64_t& ierr) {
    // Set first, so that every early return reports failure; only the last statement clears it.
    ierr = 1;
    if (!(wanted_increment > 0.0)) {
        write_empty(6);
        write_free(6, "**ERROR: The wanted angular increment is zero (ASYMMETRIC_TRIANGLE_SET)");
        return;
    }
    const std::int64_t max_angles = max_search_angles;
    if (!vector_count_fits(max_angles, 1, betas.size(), "search angles", "ASYMMETRIC_TRIANGLE_SET") ||
        !vector_count_fits(max_angles, 1, gammas.size(), "search angles", "ASYMMETRIC_TRIANGLE_SET")) {
        return;
    }
    // Mirroring can add one point for each point found, so only half the array is offered to the
    // grid.
    const std::int64_t capacity = include_mirror_views ? max_angles / 2 : max_angles;
    if (capacity < 1) {
        write_empty(6);
        write_line(6, ld_line("**ERROR: No room for search angles (ASYMMETRIC_TRIANGLE_SET)", max_angles));
        return;
    }
    std::fill_n(betas.begin(), static_cast<std::size_t>(max_angles), 0.0);
    std::fill_n(gammas.begin(), static_cast<std::size_t>(max_angles), 0.0);

    // Fixed angles.
    constexpr double kFree = -999.0;
    double beta_fix = kFree, gamma_fix = kFree, beta_band = kFree, gamma_band = kFree;
    if (use_fixed_angles) {
        beta_fix = fixed_angles[1];
        gamma_fix = fixed_angles[2];
        beta_band = fixed_increments[1];
        gamma_band = fixed_increments[2];
        if (beta_fix == kFree && gamma_fix == kFree) use_fixed_angles = false;
    }
    const bool fixed = use_fixed_angles;
    // Recorded before the fold-back, which overwrites the -999 marks in beta_fix and gamma_fix.
    const bool beta_fixed = fixed && beta_fix != kFree, gamma_fixed = fixed && gamma_fix != kFree;
    if (fixed) {
        // h needs a starting value because the fold-back does not write it for a group of one
        // operator.
        double a = 0.0, b = 0.0, g = 0.0, h = 1.0;
        std::int64_t jerr = 0;
        asymmetric_triangle_fold_back(pointgroup, 0.0, beta_fix, gamma_fix, a, b, g, h, jerr);
        if (jerr != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot fold back into asym. triangle ");
            write_free(6, "         (ASYMMETRIC_TRIANGLE_SET)");
            return;
        }
        beta_fix = b;
        gamma_fix = g;
    }

    triangle_box box;
    if (!get_box(pointgroup, box)) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot find the asym. triangle");
        write_free(6, "         (ASYMMETRIC_TRIANGLE_SET)");
        return;
    }
    const double given = wanted_increment;
    // An increment of 5 gives a margin of 1, so C4 is searched over beta 1 to 179 and gamma 1 to
    // 44. The margin keeps this value when the increment is raised later.
    const double margin = std::min(1.0, given / 2.0);
    const double b_lo = box.beta_min + margin, b_hi = box.beta_max - margin;
    const double g_lo = box.gamma_min + margin, g_hi = box.gamma_max - margin;
    const auto clamp_box = [](double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); };
    const auto range = [&](bool is_fixed, double fix, double band, double lo, double hi, double& from, double& to) {
        if (!is_fixed) {
            from = lo, to = hi;
        } else if (band == kFree) {
            from = to = clamp_box(fix, lo, hi);
        } else {
            // Both ends are clamped to the box: beta 30 with a band of 10 searches 20 to 40. A
            // negative band collapses to one value.
            from = clamp_box(fix - band, lo, hi);
            to = clamp_box(fix + band, lo, hi);
            if (to < from) to = from;
        }
    };
    range(beta_fixed, beta_fix, beta_band, b_lo, b_hi, beta_min, beta_max);
    range(gamma_fixed, gamma_fix, gamma_band, g_lo, g_hi, gamma_min, gamma_max);

    double incr = given;
    // The step is taken from the given increment and does not compound: 5 goes to 5.5, then 6.0.
    double step = given / 10.0;
    beta_increment = incr;
    std::int64_t count = 0, raises = 0;
    // Each try starts again at element 0. It ends because a large enough increment leaves one row
    // with at most one point, and capacity is at least 1. A failed try may leave entries beyond
    // the final count, so callers must read only n_angles of them.
    for (;;) {
        count = 0;
        const bool fitted = walk_grid(box, incr, beta_min, beta_max, gamma_min, gamma_max, gamma_increment,
                                      [&](double b, double g) {
                                          if (count + 1 > capacity) return false;
                                          betas[static_cast<std::size_t>(count)] = b;
                                          gammas[static_cast<std::size_t>(count)] = g;
                                          ++count;
                                          return true;
                                      });
        if (fitted) break;
        if (raises == 0) {
            write_empty(6);
            write_free(6, "**WARNING: Too small array size to hold search angles");
            // The walk stopped at the first point without room, so this is the least size that
            // could do, not the full need.
            write_line(6, ld_line("           Array size needed    = ", count + 1));
            write_line(6, ld_line("           Array size available = ", capacity));
        }
        // After 1000 plain raises the increment is 101 times the given one; from there the step
        // doubles each time.
        if (raises >= kPlainRaises) step *= 2.0;
        ++raises;
        incr += step;
        wanted_increment = incr;
        beta_increment = incr;
    }
    if (raises > 0) {
        std::string text(21, ' ');
        std::int64_t length = 0, jerr = 0;
        real_to_text(incr, text, length, jerr);
        write_free(6, "           Angular increment increased to " + trimmed(text));
    }
    if (include_mirror_views && box.pg[0] == 'O') {
        // The count is frozen because the loop appends to the same arrays. At most 2 x capacity
        // entries result, which fits max_angles.
        const std::int64_t n = count;
        for (std::int64_t i = 0; i < n; ++i) {
            const double g = gammas[static_cast<std::size_t>(i)];
            if (std::fabs(g) >= 0.02 && std::fabs(g) != 180.0) {
                betas[static_cast<std::size_t>(count)] = betas[static_cast<std::size_t>(i)];
                gammas[static_cast<std::size_t>(count)] = -g;
                ++count;
            }
        }
    }
    n_angles = count;
    ierr = 0;
}

// Runs the same walk over the whole box, without fixed angles, and counts instead of storing.
void dummy_asymmetric_triangle_set(const double& wanted_increment, std::string_view pointgroup,
                                   std::int64_t& n_needed, std::int64_t& ierr) {
    ierr = 1;
    const double incr = wanted_increment;
    if (!(incr > 0.0)) {
        write_empty(6);
        write_free(6, "**ERROR: The wanted angular increment is zero (DUMMY_ASYMMETRIC_TRIANGLE_SET)");
        return;
    }
    triangle_box box;
    if (!get_box(pointgroup, box)) {
        write_empty(6);
        write_free(6, "**ERROR: Find the independent part of the hemisphere          (DUMMY_ASYMMETRIC_TRIANGLE_SET)");
        return;
    }
    const double margin = std::min(1.0, incr / 2.0);
    const double b_lo = box.beta_min + margin, b_hi = box.beta_max - margin;
    const double g_lo = box.gamma_min + margin, g_hi = box.gamma_max - margin;
    // No array could hold a grid this fine; counting it would take for ever.
    const double rows = std::max(0.0, (b_hi - b_lo) / incr) + 1.0;
    const double per_row = std::max(0.0, (g_hi - g_lo) / incr) + 1.0;
    if (rows * per_row > 1e9) {
        write_empty(6);
        write_free(6, "**ERROR: The wanted angular increment is too small (DUMMY_ASYMMETRIC_TRIANGLE_SET)");
        return;
    }
    std::int64_t count = 0;
    double gamma_step = 0.0;
    walk_grid(box, incr, b_lo, b_hi, g_lo, g_hi, gamma_step, [&](double, double) {
        ++count;
        return true;
    });
    // The factor 2 matches the halving for mirror views: 300 points give 700, of which half still
    // holds all 300.
    n_needed = 2 * count + 100;
    ierr = 0;
}

}  // namespace kx
