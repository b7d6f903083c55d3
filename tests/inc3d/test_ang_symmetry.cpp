// Symmetry-related orientations of the point groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "inc3d/ang_lib.h"

namespace {

using kx::rot_matrix;
using kx::vec3;

// Checks that sym_e_all expands orientations into all their equivalents under a point group, in a
// fixed order and within the given room. generate makes the call and gathers the outputs, the
// rewritten group name and the printed text in a Generated. Results are mostly compared as
// rotation matrices through matrix_of and max_diff, since different Euler triples can describe one
// rotation. Feeding in the identity yields the operators themselves, which matrices and contains
// then use to examine the group as a whole.
double max_diff(const rot_matrix& a, const rot_matrix& b) {
    double d = 0.0;
    for (std::size_t k = 0; k < 9; ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

// Reads three consecutive doubles, so a caller can point straight at orientation k of a flat list,
// at offset 3·k.
rot_matrix matrix_of(const double* e) {
    rot_matrix m{};
    vec3 dir{};
    kx::rotmatrix(e[0], e[1], e[2], m, dir);
    return m;
}

struct Generated {
    // The start value -1 is no valid result, so an output that the call leaves unwritten shows up
    // in the checks.
    std::int64_t ierr = -1, n = -1, m_out = -1;
    std::vector<double> eulers, props;
    std::string pointgroup, printed;
};

Generated generate(const std::string& pg, std::vector<double> in, std::int64_t capacity, std::int64_t m = 0,
                   std::vector<double> props_in = {}) {
    Generated g;
    // The capacity counts orientations, each of three angles. The filler 777 makes slots that were
    // never written recognisable.
    g.eulers.assign(static_cast<std::size_t>(3 * capacity), 777.0);
    // A negative m is raised to 0 first, because the conversion to size_t would otherwise ask for
    // an enormous buffer.
    g.props.assign(static_cast<std::size_t>(std::max<std::int64_t>(m, 0) * capacity), 777.0);
    // The call rewrites the name in place, for instance 222 to D2, so it gets a modifiable copy
    // padded with blanks; the padding is trimmed again below.
    std::string name = pg + std::string(8, ' ');
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    kx::sym_e_all(in, static_cast<std::int64_t>(in.size() / 3), props_in, m, g.eulers, g.n, g.props, g.m_out,
                  capacity, name, "", 6, g.ierr);
    kx::flush_all_units();
    g.printed = ::testing::internal::GetCapturedStdout();
    g.pointgroup = name.substr(0, name.find_last_not_of(' ') + 1);
    return g;
}

std::vector<rot_matrix> matrices(const Generated& g) {
    std::vector<rot_matrix> out;
    // Needs n to be no larger than the capacity given to generate: sym_e_all can report more
    // orientations than it stored, and this would then read past the end.
    for (std::int64_t k = 0; k < g.n; ++k) out.push_back(matrix_of(&g.eulers[static_cast<std::size_t>(3 * k)]));
    return out;
}

bool contains(const std::vector<rot_matrix>& set, const rot_matrix& m) {
    for (const auto& s : set) {
        // Far looser than the rounding of one product, yet far below the 1e-6 by which the
        // operators of a group must differ, so a match is unambiguous.
        if (max_diff(s, m) < 1e-9) return true;
    }
    return false;
}

TEST(SymEAll, EveryGroupIsClosedAndHasItsOrder) {
    const struct {
        const char* given;
        const char* normalised;
        std::int64_t order;
    } groups[] = {{"NONE", "C1", 1}, {"C5", "C5", 5}, {"CY4", "CY4", 4}, {"222", "D2", 4}, {"D7", "D7", 14},
                  {"DY3", "DY3", 6}, {"23", "T", 12}, {"O", "O", 24},    {"I", "I", 60}};
    const double probe[3] = {23.0, 41.0, -67.0};
    const rot_matrix r_probe = matrix_of(probe);
    for (const auto& grp : groups) {
        // With the identity as input, each output orientation is an operator of the group. Room
        // for 60 is enough for the largest group here, I.
        const Generated id = generate(grp.given, {0, 0, 0}, 60);
        ASSERT_EQ(id.ierr, 0) << grp.given;
        EXPECT_EQ(id.pointgroup, grp.normalised);
        ASSERT_EQ(id.n, grp.order) << grp.given;
        const std::vector<rot_matrix> set = matrices(id);
        EXPECT_LT(max_diff(set[0], {1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-12);
        for (std::size_t i = 0; i < set.size(); ++i) {
            for (std::size_t j = 0; j < set.size(); ++j) {
                if (i < j) {
                    EXPECT_GT(max_diff(set[i], set[j]), 1e-6) << grp.given << " duplicate";
                }
                rot_matrix p{};
                // The right count, no duplicates and every product found in the set together prove
                // that the operators form the complete group.
                kx::mulrotmat(set[i], set[j], p);
                EXPECT_TRUE(contains(set, p)) << grp.given << " not closed";
            }
        }
        // Any orientation is carried by the same operators, from the left, in the same order.
        const Generated moved = generate(grp.given, {probe[0], probe[1], probe[2]}, 60);
        ASSERT_EQ(moved.n, grp.order);
        for (std::int64_t k = 0; k < moved.n; ++k) {
            rot_matrix want{};
            // The operator stands on the left of the probe. Comparing index by index also pins the
            // order, which must not depend on the input orientation.
            kx::mulrotmat(set[static_cast<std::size_t>(k)], r_probe, want);
            EXPECT_LT(max_diff(matrix_of(&moved.eulers[static_cast<std::size_t>(3 * k)]), want), 1e-9);
        }
    }
}

TEST(SymEAll, OrderOfOperatorsAndAxes) {
    // D2: the input, its half turn about z, then the half turns about x of those two.
    const Generated d2 = generate("D2", {10, 20, 30}, 4);
    ASSERT_EQ(d2.n, 4);
    const rot_matrix rz = {-1, 0, 0, 0, -1, 0, 0, 0, 1}, rx = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    const double in[3] = {10, 20, 30};
    rot_matrix r = matrix_of(in), a{}, b{}, c{};
    kx::mulrotmat(rz, r, a);
    kx::mulrotmat(rx, r, b);
    kx::mulrotmat(rx, a, c);
    const rot_matrix want[4] = {r, a, b, c};
    for (int k = 0; k < 4; ++k) EXPECT_LT(max_diff(matrix_of(&d2.eulers[static_cast<std::size_t>(3 * k)]), want[k]), 1e-12);

    // CY4 turns about y, DY3 has its two-fold axis along y.
    const Generated cy = generate("CY4", {0, 0, 0}, 4);
    // By column, this is the quarter turn about y: x goes to -z and z goes to x.
    const rot_matrix ry90 = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    EXPECT_LT(max_diff(matrix_of(&cy.eulers[3]), ry90), 1e-12);
    const Generated dy = generate("DY3", {0, 0, 0}, 6);
    // Offset 9 is the fourth orientation, the first one after the three turns of the three-fold
    // axis.
    EXPECT_LT(max_diff(matrix_of(&dy.eulers[9]), {-1, 0, 0, 0, 1, 0, 0, 0, -1}), 1e-12);

    // Several inputs: operator major, every input under the identity first.
    const Generated two = generate("C2", {0, 10, 0, 0, 20, 0}, 4);
    ASSERT_EQ(two.n, 4);
    EXPECT_NEAR(two.eulers[1], 10, 1e-12);
    EXPECT_NEAR(two.eulers[4], 20, 1e-12);
    EXPECT_NEAR(two.eulers[7], 10, 1e-12);
    EXPECT_NEAR(two.eulers[8], 180, 1e-12);
}

TEST(SymEAll, PropertiesTravelWithTheirOrientation) {
    const Generated g = generate("D3", {0, 10, 0, 5, 50, 5}, 12, 2, {1, 2, 3, 4});
    ASSERT_EQ(g.ierr, 0);
    ASSERT_EQ(g.n, 12);
    EXPECT_EQ(g.m_out, 2);
    for (std::int64_t k = 0; k < 12; ++k) {
        // D3 has 6 operators, so two inputs give 12 slots, and the inputs alternate: even slots
        // carry the properties (1, 2), odd ones (3, 4).
        const double first = k % 2 == 0 ? 1 : 3;
        EXPECT_EQ(g.props[static_cast<std::size_t>(2 * k)], first);
        EXPECT_EQ(g.props[static_cast<std::size_t>(2 * k + 1)], first + 1);
    }
}

TEST(SymEAll, CapacityFoldZeroAndRefusedNames) {
    // I with room for 59: reported, n_out 60, nothing written beyond the 59th orientation.
    const Generated over = generate("I", {0, 0, 0}, 60);
    {
        // The buffer is one orientation longer than the span and capacity handed over, so a write
        // past the 59th would destroy the filler and be noticed.
        std::vector<double> out(3 * 60, 777.0);
        std::string name = "I ";
        std::int64_t n = 0, m_out = 0, ierr = 0;
        const std::vector<double> in = {0, 0, 0};
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        kx::sym_e_all(in, 1, {}, 0, std::span<double>(out).first(3 * 59), n, {}, m_out, 59, name, "", 6, ierr);
        kx::flush_all_units();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ierr, 1);
        // The count is the number needed, not the number stored, so a caller can learn from it how
        // much room to provide.
        EXPECT_EQ(n, 60);
        EXPECT_EQ(printed,
                  "\n **ERROR: Insufficient array space to use all angles (SYM_E_ROT)\n"
                  "\n **ERROR: Too many Euler sets generated by symmetry operation (SYM_E_ALL)                   60  >"
                  "                    59\n");
        for (std::size_t k = 3 * 59; k < out.size(); ++k) EXPECT_EQ(out[k], 777.0);
        for (std::size_t k = 0; k < 3 * 59; ++k) EXPECT_EQ(out[k], over.eulers[k]);
    }
    // A fold of 0 is no symmetry: a plain copy after the warning (the unusual name is warned too).
    const Generated c0 = generate("C0", {1, 2, 3}, 1);
    EXPECT_EQ(c0.ierr, 0);
    EXPECT_EQ(c0.n, 1);
    // Exact equality holds only if the angles are copied; a way through a matrix and back could
    // change the last digits.
    EXPECT_EQ(c0.eulers, (std::vector<double>{1, 2, 3}));
    EXPECT_NE(c0.printed.find("\n **WARNING: No symmetry specified. Am using C1 (SYM_E_ROT)\n"), std::string::npos);

    // Names are case sensitive: C5 is accepted above, c5 is not.
    const Generated bad = generate("c5", {0, 0, 0}, 5);
    EXPECT_EQ(bad.ierr, 1);
    EXPECT_EQ(bad.printed,
              "\n **ERROR: You specified an incorrect pointgroup: c5\n"
              "\n **ERROR: Cannot convert to Schoenvlies notation (SYM_E_ALL)\n");
    // CYX starts like a cyclic name but has no number after it, so it ends in a different error
    // from the one for c5.
    const Generated nofold = generate("CYX", {0, 0, 0}, 5);
    EXPECT_EQ(nofold.ierr, 1);
    EXPECT_NE(nofold.printed.find("**ERROR: Cannot read the fold of pointgroup: CYX (SYM_E_ALL)"), std::string::npos);
}

}  // namespace
