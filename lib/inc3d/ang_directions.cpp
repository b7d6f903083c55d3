// Projection-direction generators.
#include "inc3d/ang_directions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "dialogue/uiblib.h"
#include "fft/arraylib.h"
#include "fft/velorin_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/ang_triangle.h"

namespace kx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDegPerRad = 57.29577951308232;
// Stands for an angle or a range that is not given. It is compared exactly, so a caller must pass
// this very value: -998.9 would count as a fixed angle.
constexpr double kFree = -999.0;
// Number of points in the path-length table of spisphere. The directions are picked from these
// points, so it also sets how finely a spiral can be divided.
constexpr std::int64_t kPathSteps = 4096;

double draw() {
    double u = 0.0;
    random_get_number(u);
    return u;
}

// The intervals of beta that may be drawn: [0, 180], within [centre - range, centre + range]
// when ranged, outside the stay-away band 90 - stay_away < beta < 90 + stay_away. Returns their
// number (0, 1 or 2).
int beta_intervals(double stay_away, bool ranged, double centre, double range, double lo_hi[2][2]) {
    // With stay_away 10 and no range the result is [0, 80] and [100, 180]. With centre 85 and
    // range 10, lo is 75 and hi is 95, so only [75, 80] remains, because the upper part would have
    // to start at 100.
    double lo = 0.0, hi = 180.0;
    if (ranged) {
        lo = std::max(lo, centre - range);
        hi = std::min(hi, centre + range);
    }
    // An interval of zero width counts as empty, so a range that only touches 0 or 180 from
    // outside yields nothing to draw from.
    if (!(lo < hi)) return 0;
    if (!(stay_away > 0.0)) {
        lo_hi[0][0] = lo, lo_hi[0][1] = hi;
        return 1;
    }
    int n = 0;
    // The lower part is stored before the upper one, and n moves on only when a part is not empty.
    // A single remaining part is therefore at index 0, whichever side of the band it lies on.
    if (lo < std::min(hi, 90.0 - stay_away)) lo_hi[n][0] = lo, lo_hi[n][1] = std::min(hi, 90.0 - stay_away), ++n;
    if (std::max(lo, 90.0 + stay_away) < hi) lo_hi[n][0] = std::max(lo, 90.0 + stay_away), lo_hi[n][1] = hi, ++n;
    return n;
}

// After this many rejected draws beta is drawn from the same distribution directly, so that a
// narrow range near a pole cannot keep the rejection going for ever.
constexpr std::int64_t kRejections = 1000000;

// Beta as sin beta over [0, 180) outside the stay-away band and, with a range, inside
// [centre - range, centre + range]; false when no beta can be drawn.
bool draw_beta(double stay_away, bool ranged, double centre, double range, double& beta) {
    // Beta is first drawn by rejection: theta is uniform over the half circle and is kept with
    // probability sin(theta). The band and range tests come after that, so they cut pieces out of
    // the distribution without changing its shape elsewhere.
    double iv[2][2] = {};
    const int n = beta_intervals(stay_away, ranged, centre, range, iv);
    // Without this test an empty range would use up all the rejection rounds and then draw from
    // intervals of weight zero.
    if (n == 0) return false;
    for (std::int64_t k = 0; k < kRejections; ++k) {
        const double theta = draw() * kPi;
        if (draw() > std::sin(theta)) continue;
        const double b = theta * kDegPerRad;
        // A stay_away of 0 makes this condition impossible, so no beta is refused, not even 90.
        if (90.0 - stay_away < b && b < 90.0 + stay_away) continue;
        if (ranged && (b < centre - range || b > centre + range)) continue;
        beta = b;
        return true;
    }
    // cos beta is uniform over the sin-weighted intervals.
    double w[2] = {0.0, 0.0};
    // The integral of sin beta over an interval is the difference of the cosines at its ends. A
    // stay_away of 30 gives [0, 60] the weight 1 - 0.5 and [120, 180] the weight -0.5 + 1, so both
    // halves are equally likely.
    for (int i = 0; i < n; ++i) w[i] = std::cos(iv[i][0] * kRadPerDeg) - std::cos(iv[i][1] * kRadPerDeg);
    // The random number for the choice is drawn only when there are two intervals; with one, the
    // next number of the sequence goes straight into the cosine.
    const int pick = (n == 2 && draw() * (w[0] + w[1]) >= w[0]) ? 1 : 0;
    const double c0 = std::cos(iv[pick][0] * kRadPerDeg);
    const double c = c0 - draw() * w[pick];
    // The inner clamp keeps rounding from pushing the cosine outside the domain of acos, which
    // would give NaN. The outer one keeps the angle from slipping past the ends of its interval on
    // the way back to degrees.
    beta = std::clamp(std::acos(std::clamp(c, -1.0, 1.0)) * kDegPerRad, iv[pick][0], iv[pick][1]);
    return true;
}

// Converts the signed counters used here to an array index. There is no range check: k must be 0
// or more, and loops that count from 1 pass k - 1.
std::size_t at(std::int64_t k) { return static_cast<std::size_t>(k); }

}  // namespace

// Beta is drawn before alpha and gamma, and takes a varying number of random numbers. Changing the
// order of the draws changes the orientations that a given seed produces. The results are kept in
// locals until all three exist.
void rand_euler(double& alpha, double& beta, double& gamma, const double& stay_away) {
    double b = 0.0;
    if (!draw_beta(stay_away, false, 0.0, 0.0, b)) {
        write_empty(6);
        write_free(6, "**ERROR: No direction outside the stay-away band (RAND_EULER)");
        alpha = beta = gamma = 0.0;
        return;
    }
    const double a = draw() * 360.0 - 180.0;
    const double g = draw() * 360.0 - 180.0;
    alpha = a;
    beta = b;
    gamma = g;
}

// The angles are worked out in locals and stored only at the end, so each failing return leaves
// alpha, beta and gamma as the caller had them, with ierr still 1 from the first statement.
void rand_euler_with_options(double& alpha, double& beta, double& gamma, const double& alpha_fix,
                             const double& beta_fix, const double& gamma_fix, const double& alpha_range,
                             const double& beta_range, const double& gamma_range, const double& stay_away,
                             const bool& fold, std::string_view pointgroup, std::int64_t& ierr) {
    ierr = 1;
    const auto is_fixed = [](double fix) { return fix != kFree; };
    // Both 0 and the free mark mean no range, so a fixed angle with a range of 0 is taken exactly
    // as given, apart from what the stay-away band does to beta.
    const auto has_range = [](double range) { return range != 0.0 && range != kFree; };
    if (is_fixed(alpha_fix) && is_fixed(beta_fix) && is_fixed(gamma_fix)) {
        write_empty(6);
        write_free(6, "**ERROR: All Euler angles are fixed (RAND_EULER_WITH_OPTIONS)");
        return;
    }
    const double s = stay_away;
    double b = 0.0;
    // A fixed beta is moved instead of drawn. With stay_away 10 the exact values 0, 90 and 180
    // become 10, 80 and 170, while other values are only pushed out of the band: 85 becomes 80, 95
    // becomes 100 and 45 stays.
    if (is_fixed(beta_fix) && !has_range(beta_range)) {
        const double fix = beta_fix;
        if (fix == 0.0) {
            b = s;
        } else if (fix == 90.0) {
            b = 90.0 - s;
        } else if (fix == 180.0) {
            b = 180.0 - s;
        } else if (fix < 90.0) {
            b = std::min(90.0 - s, fix);
        } else {
            b = std::max(90.0 + s, fix);
        }
    } else if (!draw_beta(s, is_fixed(beta_fix), beta_fix, beta_range, b)) {
        // Reached when beta is free or has a range and no interval is left to draw from. For a
        // free beta the range is ignored, since it has no centre.
        write_empty(6);
        write_free(6, "**ERROR: No beta angle within the range and outside the stay-away band");
        write_free(6, "         (RAND_EULER_WITH_OPTIONS)");
        return;
    }
    // A fixed angle without a range uses no random number, so fixing one angle also shifts the
    // sequence for the angles after it. With a range, 30 and 10 give a value in [20, 40); the
    // result is not wrapped to ±180.
    const auto other = [&](double fix, double range) {
        if (is_fixed(fix) && !has_range(range)) return fix;
        if (is_fixed(fix)) return fix - range + 2.0 * range * draw();
        return draw() * 360.0 - 180.0;
    };
    const double a = other(alpha_fix, alpha_range);
    const double g = other(gamma_fix, gamma_range);
    if (fold && a != 0.0) {
        // The fold writes to temporaries, so that a failure cannot leave a half-changed triple in
        // the caller's variables.
        double fa = 0.0, fb = 0.0, fg = 0.0, hand = 1.0;
        std::int64_t jerr = 0;
        asymmetric_triangle_fold_back(pointgroup, a, b, g, fa, fb, fg, hand, jerr);
        if (jerr != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot fold back into asym. triangle ");
            write_free(6, "         (RAND_EULER_WITH_OPTIONS)");
            return;
        }
        alpha = fa;
        beta = fb;
        gamma = fg;
    } else {
        alpha = a;
        beta = b;
        gamma = g;
    }
    ierr = 0;
}

void spiral_spisphere(const double& pitch, const double& theta, vec3& point, std::int64_t& ierr) {
    // The fraction of the way along theta: with pitch 1/turns it reaches 1 at theta = 2 pi turns.
    // Beyond that 1 - c is negative and the root would be NaN, hence the refusal; point is then
    // left unwritten.
    const double c = pitch * theta / (2.0 * kPi);
    if (c > 1.0) {
        write_empty(6);
        write_free(6, "**ERROR: C1 > 1.0 (SPIRAL)");
        ierr = 1;
        return;
    }
    const double r = std::sqrt(1.0 - c);
    point = {r * std::sin(theta), -r * std::cos(theta), std::sqrt(r)};
    ierr = 0;
}

// Works in two passes: the first adds up chord lengths between neighbouring points of the curve,
// the second walks that table and takes the point nearest above each equal share of the total
// length.
void spisphere(const std::int64_t& n, const std::int64_t& turns, std::span<double> alpha, std::span<double> beta,
               std::span<double> gamma, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t count = n;
    if (!vector_count_fits(count, 1, std::min({alpha.size(), beta.size(), gamma.size()}), "directions", "SPISPHERE")) {
        return;
    }
    if (count < 1) {
        write_empty(6);
        write_line(6, ld_line("**ERROR: A spiral needs at least one direction (SPISPHERE)", count));
        return;
    }
    if (turns < 1) {
        write_empty(6);
        write_line(6, ld_line("**ERROR: A spiral needs at least one turn (SPISPHERE)", turns));
        return;
    }
    const double pitch = 1.0 / static_cast<double>(turns);
    // The largest theta, 2 pi times the number of turns. The step is negative, so the walk goes
    // from there down to theta 0, which is from near the pole to the equator.
    const double theta0 = 2.0 * kPi / pitch;
    const double step = -theta0 / static_cast<double>(kPathSteps);
    std::vector<double> path(at(kPathSteps), 0.0);
    // Entry i - 1 holds the length from point 1 to point i, so entry 0 stays 0. The walk begins
    // one step below theta0, where c is 1 - 1/4096, which keeps rounding from lifting c above 1
    // and failing the call.
    for (std::int64_t i = 2; i <= kPathSteps; ++i) {
        vec3 p1{}, p2{};
        std::int64_t jerr = 0;
        spiral_spisphere(pitch, theta0 + static_cast<double>(i - 1) * step, p1, jerr);
        if (jerr != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot get spiral coordinates (1) (SPISPHERE)");
            return;
        }
        spiral_spisphere(pitch, theta0 + static_cast<double>(i) * step, p2, jerr);
        if (jerr != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot get spiral coordinates (2) (SPISPHERE)");
            return;
        }
        const double dx = p2[0] - p1[0], dy = p2[1] - p1[1], dz = p2[2] - p1[2];
        path[at(i - 1)] = path[at(i - 2)] + std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // n directions leave n - 1 gaps. A single direction has none, so d is 0 instead of a division
    // by zero and the first table point is taken.
    const double d = count > 1 ? path[at(kPathSteps - 1)] / static_cast<double>(count - 1) : 0.0;
    // The targets never decrease, so j goes on from where the previous direction stopped and the
    // table is passed only once.
    std::int64_t j = 1;
    for (std::int64_t k = 1; k <= count; ++k) {
        // The small allowance keeps a target that rounding has put just above a table entry from
        // moving on to the next point.
        const double target = static_cast<double>(k - 1) * d - 1e-6;
        while (j < kPathSteps && path[at(j - 1)] < target) ++j;
        const double theta = theta0 + static_cast<double>(j) * step;
        double a = 0.0;
        // Here cos beta is sqrt(c). The first point, c = 4095/4096, gives sin beta = 1/64 and beta
        // of about 0.9 degrees; the last gives 90. The max catches a theta that rounding leaves
        // just below 0.
        double b = std::acos(std::sqrt(std::max(0.0, pitch * theta / (2.0 * kPi)))) * kDegPerRad;
        double g = theta * kDegPerRad;
        niceangle(a, -180.0, 180.0);
        niceangle(b, -180.0, 180.0);
        niceangle(g, -180.0, 180.0);
        alpha[at(k - 1)] = a;
        beta[at(k - 1)] = b;
        gamma[at(k - 1)] = g;
    }
    ierr = 0;
}

void unsphere(const bool& rotate_alpha, const double& delta, const std::int64_t& capacity, std::int64_t& count,
              std::span<double> alpha, std::span<double> beta, std::span<double> gamma) {
    const std::int64_t cap = capacity;
    if (!vector_count_fits(cap, 1, std::min({alpha.size(), beta.size(), gamma.size()}), "directions", "UNSPHERE")) {
        count = 0;
        return;
    }
    const double dl = delta;
    // Written as a negated comparison so that NaN is refused too.
    if (!(dl > 0.0)) {
        // Rings at steps of zero would never reach the equator.
        write_empty(6);
        write_line(6, ld_line("**ERROR: The angular increment must be positive (UNSPHERE)", dl));
        count = 0;
        return;
    }
    // Roughly the number of directions a ring at the equator would hold; a ring at beta b gets sin
    // b times as many. For delta 17, f is about 26.9, so the ring at 17 has a step of about 45.8
    // degrees and 8 entries, the one at 85 has 27.
    const double f = 2.0 * std::sin(dl / 2.0 * kRadPerDeg) / (1.0 - std::cos(dl / 2.0 * kRadPerDeg));
    std::int64_t n = 0;
    const auto add = [&](double a, double b, double g) {
        if (n >= cap) return false;
        alpha[at(n)] = a;
        beta[at(n)] = b;
        gamma[at(n)] = g;
        ++n;
        return true;
    };
    // The pole is a single direction and comes first. False from add means that there was no room
    // for one more entry, so a set that fits the capacity exactly is not reported as cut.
    bool full = !add(0.0, 0.0, 0.0);
    if (!full && dl < 90.0) {
        for (std::int64_t row = 1; !full; ++row) {
            const double b = static_cast<double>(row) * dl;
            if (!(b < 90.0)) break;
            const double step = 360.0 / (std::sin(b * kRadPerDeg) * f);
            for (std::int64_t k = 0;; ++k) {
                const double g = static_cast<double>(k) * step;
                // The step seldom divides 360, so the gap between the last entry and gamma 360 is
                // usually narrower than the others.
                if (!(g < 360.0)) break;
                const double a = rotate_alpha ? -std::cos(b * kRadPerDeg) * g : 0.0;
                if (!add(a, b, g)) {
                    full = true;
                    break;
                }
            }
        }
    }
    count = n;
    if (full) {
        count = std::max<std::int64_t>(cap, 0);
        uib_write_itout("**ERROR: Number of projections restricted to " + std::to_string(capacity), 1, 1, "WARNING");
    }
}

void projections_capped(const std::int64_t& capacity) {
    // Both lines belong to one box: the numbers are the line and the line count, so adding a line
    // means changing both calls.
    uib_write_bline();
    uib_write_itout("**ERROR: Too many projections", 1, 2, "ERROR");
    uib_write_itout("         Max projections corrected to: " + std::to_string(capacity), 2, 2, "ERROR");
}

void icosahedral_eulers(std::int64_t& count, const std::int64_t& capacity, std::span<double> alpha,
                        std::span<double> beta, std::span<double> gamma, std::string_view axis, const bool& both) {
    constexpr double a = 0.525731, b = 0.850651;
    // The first six vertices have z of 0 or more and the last six are their opposites, so the
    // first six name each 5-fold axis once. The vertex numbers in the sums below count from 1 in
    // this order, so reordering the table breaks both.
    static constexpr std::array<vec3, 12> vertex = {{{a, 0, b},
                                                     {-a, 0, b},
                                                     {0, b, a},
                                                     {0, -b, a},
                                                     {b, a, 0},
                                                     {-b, a, 0},
                                                     {a, 0, -b},
                                                     {-a, 0, -b},
                                                     {0, b, -a},
                                                     {0, -b, -a},
                                                     {b, -a, 0},
                                                     {-b, -a, 0}}};
    // Adding two neighbouring vertices gives the direction of an edge centre, a 2-fold axis;
    // adding the three of a face gives its centre, a 3-fold axis. The sums are not scaled to unit
    // length.
    const auto sum = [](std::initializer_list<int> ids) {
        vec3 v{};
        for (int id : ids)
            for (std::size_t k = 0; k < 3; ++k) v[k] += vertex[static_cast<std::size_t>(id - 1)][k];
        return v;
    };
    // The sign variants (+x, +y), (+x, -y), (-x, -y), (-x, +y) of a vector's x and y.
    const auto four = [](const vec3& v) {
        return std::vector<vec3>{{v[0], v[1], v[2]}, {v[0], -v[1], v[2]}, {-v[0], -v[1], v[2]}, {-v[0], v[1], v[2]}};
    };
    std::vector<std::array<double, 3>> set;  // (alpha, beta, gamma)
    const auto add = [&](const vec3& v) {
        double be = 0.0, ga = 0.0;
        direction_vector_to_euler(v, be, ga);
        set.push_back({0.0, be, ga});
    };
    const char first = axis.empty() ? ' ' : axis[0];
    if (first == '5') {
        for (int k = 1; k <= (both ? 12 : 6); ++k) add(vertex[static_cast<std::size_t>(k - 1)]);
    } else if (first == '2' || first == '3') {
        if (first == '2') {
            // The axis along z and the two in the xy plane are written directly, since sign
            // variants of them would repeat. With the four variants of each of the three edge sums
            // this makes 1 + 12 + 2 = 15.
            set.push_back({0.0, 0.0, 0.0});
            for (const vec3& m : {sum({1, 3}), sum({1, 5}), sum({3, 5})})
                for (const vec3& v : four(m)) add(v);
            set.push_back({0.0, 90.0, 0.0});
            set.push_back({0.0, 90.0, 90.0});
        } else {
            // Each of these sums has one zero coordinate: x in f123, y in f1511 and z in f359.
            // Only one sign is therefore flipped for each; four would repeat directions or add
            // opposites of those at z = 0. Together with the four from vertices 1, 3 and 5 this
            // makes 10.
            const vec3 f123 = sum({1, 2, 3}), f1511 = sum({1, 5, 11}), f359 = sum({3, 5, 9});
            add(f123);
            add({f123[0], -f123[1], f123[2]});
            for (const vec3& v : four(sum({1, 3, 5}))) add(v);
            add(f1511);
            add({-f1511[0], f1511[1], f1511[2]});
            add(f359);
            add({-f359[0], f359[1], f359[2]});
        }
        if (both) {
            // The size is taken before the loop because the loop itself lengthens the set. Each
            // opposite has beta mirrored and gamma turned by half a circle, as (0, 90, 90) gives
            // (0, 90, -90).
            const std::size_t n = set.size();
            for (std::size_t k = 0; k < n; ++k) {
                double g = set[k][2] + 180.0;
                niceangle(g, -180.0, 180.0);
                set.push_back({set[k][0], 180.0 - set[k][1], g});
            }
        }
    } else {
        write_empty(6);
        write_free(6, "**ERROR: Unknown symmetry axis: " + std::string(axis.substr(0, 1)) + " (ICOSAHEDRAL_EULERS)");
        count = 0;
        return;
    }
    const std::int64_t cap = std::max<std::int64_t>(capacity, 0);
    if (!vector_count_fits(cap, 1, std::min({alpha.size(), beta.size(), gamma.size()}), "directions",
                           "ICOSAHEDRAL_EULERS")) {
        count = 0;
        return;
    }
    std::int64_t n = static_cast<std::int64_t>(set.size());
    // Second-hemisphere entries are stored last, so a cut removes those first.
    if (n > cap) {
        projections_capped(cap);
        n = cap;
    }
    for (std::int64_t k = 0; k < n; ++k) {
        alpha[at(k)] = set[at(k)][0];
        beta[at(k)] = set[at(k)][1];
        gamma[at(k)] = set[at(k)][2];
    }
    count = n;
}

}  // namespace kx
