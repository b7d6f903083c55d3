// Random numbers (structure under fixed seeds), sorting and list comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "fft/arraylib.h"

namespace {

using Ints = std::vector<std::int64_t>;
using Reals = std::vector<double>;

using kx::testing_common::printed;

// Reseeding on entry makes the result depend on the seed and n alone, so two calls with equal
// arguments can be compared exactly, whatever was drawn before.
Reals draws(std::int64_t seed, int n) {
    kx::random_set_fixed_seed(seed);
    Reals v(static_cast<std::size_t>(n));
    for (double& x : v) kx::random_get_number(x);
    return v;
}

}  // namespace

// ---- random numbers ---------------------------------------------------------------------------

TEST(Random, FixedSeedRepeatsAndRandomSeedDiffers) {
    const Reals a = draws(4711, 1000);
    EXPECT_EQ(draws(4711, 1000), a);
    EXPECT_NE(draws(4712, 1000), a);
    for (double x : a) {
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    // Roughly uniform: each tenth of [0, 1) holds 50 to 150 of the 1000 values.
    int bins[10] = {};
    // The bin is x * 10 cut to an integer, so 0.37 counts in bin 3. This needs x below 1: a value
    // of 1.0 would give index 10, one past the array.
    for (double x : a) ++bins[static_cast<int>(x * 10)];
    for (int b : bins) EXPECT_TRUE(b > 50 && b < 150) << b;

    // Seeding consumes one number: the sequence after seeding is not the bare state's.
    kx::random_set_random_seed();
    Reals r1(20), r2(20);
    for (double& x : r1) kx::random_get_number(x);
    kx::random_set_random_seed(std::int64_t{0});
    for (double& x : r2) kx::random_get_number(x);
    // Twenty numbers per seeding make a chance match between the two sequences practically
    // impossible.
    EXPECT_NE(r1, r2);
}

TEST(Random, IntegersCoverTheirRange) {
    kx::random_set_fixed_seed(1);
    struct Case {
        std::int64_t n;
        int draws;
    };
    // The draws per range are far more than the range needs: for n = 7 an even generator misses a
    // given value in 2000 draws with probability (6/7)^2000, practically zero.
    for (const Case c : {Case{1, 200}, Case{2, 400}, Case{7, 2000}}) {
        std::set<std::int64_t> seen;
        for (int k = 0; k < c.draws; ++k) {
            std::int64_t v = 0;
            kx::random_get_integer(v, c.n);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, c.n);
            seen.insert(v);
        }
        // The values are already known to lie in 1..n, so n distinct ones mean that each value
        // turned up, both ends included.
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), c.n) << c.n;
    }
}

TEST(Random, GaussAndUniformLines) {
    kx::random_set_fixed_seed(99);
    Reals g(20000);
    kx::inc1d_random_get_gauss(g, static_cast<std::int64_t>(g.size()), 3.0, 2.0);
    const double mean = std::accumulate(g.begin(), g.end(), 0.0) / static_cast<double>(g.size());
    double var = 0.0;
    for (double x : g) var += (x - mean) * (x - mean);
    var /= static_cast<double>(g.size() - 1);
    // The tolerances follow from the sample size. For sigma 2 and 20000 values the standard error
    // of the mean is 2 / sqrt(20000), about 0.014, and that of the deviation about 0.01, so 0.06
    // leaves four to six standard errors. Fewer values would need wider limits.
    EXPECT_NEAR(mean, 3.0, 0.06);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.06);
    // Zero sigma gives the mean itself.
    double v = 1.0;
    kx::random_get_gauss(v, 0.0);
    EXPECT_EQ(std::fabs(v), 0.0);

    // The fill of -99 lies outside the requested range, so an element the call skipped fails the
    // lower bound below.
    Reals u(12 * 10, -99.0);
    kx::inc2d_random_get_number(u, 12, 10, -2.0, 5.0);
    for (double x : u) {
        EXPECT_GE(x, -2.0);
        EXPECT_LT(x, 5.0);
    }
    // n <= 0 and a short buffer: nothing beyond what exists is touched.
    Reals keep(4, 7.0);
    kx::inc1d_random_get_number(keep, 0, 0.0, 1.0);
    kx::inc2d_random_get_gauss(keep, -1, 5, 0.0, 1.0);
    EXPECT_EQ(keep, Reals(4, 7.0));
    kx::inc1d_random_get_number(keep, 100, 0.0, 1.0);  // counts as 4
    // The elements held 7.0 before, so a value below 1 also shows that each of the four was
    // overwritten.
    for (double x : keep) EXPECT_LT(x, 1.0);

    // Noise addition in place: a and b the same array.
    Reals a(1000, 10.0);
    kx::vr_noiseadd(a, a, 1000, 0.5);
    const double m = std::accumulate(a.begin(), a.end(), 0.0) / 1000.0;
    EXPECT_NEAR(m, 10.0, 0.1);
    // The mean would also pass if nothing had been added; the spread between the extremes shows
    // that the values really changed.
    EXPECT_GT(*std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end()), 1.0);
}

TEST(Random, PoissonPlacesRoundedEventCount) {
    kx::random_set_fixed_seed(5);
    // The total is nx * ny * mean rounded to a whole number of events, and does not vary from draw
    // to draw; the seed affects just where the events land.
    struct Case {
        std::int64_t nx, ny;
        double mean;
        double total;
    };
    // On 100 pixels a mean of 0.004 gives 0.4 events, rounded to 0, while 0.005 gives 0.5, rounded
    // up to 1. A negative or NaN mean counts as no events.
    for (const Case c : {Case{10, 10, 0.5, 50}, Case{10, 10, 0.004, 0}, Case{10, 10, 0.005, 1},
                         Case{3, 7, 2.0, 42}, Case{10, 10, -1.0, 0}, Case{10, 10, NAN, 0}}) {
        // The fill of 9 must be cleared by the call even when there are no events to place;
        // otherwise the 10 by 10 cases would start from a sum of 900.
        Reals b(static_cast<std::size_t>(c.nx * c.ny), 9.0);
        kx::inc2d_random_get_poisson(b, c.nx, c.ny, c.mean);
        EXPECT_EQ(std::accumulate(b.begin(), b.end(), 0.0), c.total) << c.mean;
        for (double x : b) EXPECT_EQ(x, std::floor(x));
    }
    Reals line(50, 3.0);
    kx::inc1d_random_get_poisson(line, 50, 1.0);
    EXPECT_EQ(std::accumulate(line.begin(), line.end(), 0.0), 50.0);
}

TEST(Random, SelectionTable) {
    // m goes in as the requested count and comes back as the count delivered. A negative request
    // is taken by its absolute value, and one above n is cut to n: -3 gives 3, 20 of 10 gives 10.
    struct Case {
        std::int64_t n, m;
        bool drawing_order;
        std::int64_t m_after;
    };
    const Case cases[] = {
        {10, -3, false, 3}, {10, 20, false, 10}, {10, 8, false, 8}, {10, 5, false, 5},
        {10, 8, true, 8},   {10, 10, true, 10},  {10, 0, false, 0}, {0, 4, false, 0},
        {1000000000000, 5, true, 5},  // a wide range costs no more than the list
        {10, 12, true, 10},
    };
    for (const Case& c : cases) {
        kx::random_set_fixed_seed(17);
        // Selected numbers start at 1, so -1 marks an untouched slot. Twelve slots leave at least
        // two free, as the largest count delivered is 10.
        Ints list(12, -1);
        std::int64_t m = c.m;
        kx::random_selection(list, c.n, m, c.drawing_order);
        // This has to be an ASSERT: the lines below use m as an iterator offset and as an index
        // into the list.
        ASSERT_EQ(m, c.m_after) << c.n << " " << c.m;
        const Ints got(list.begin(), list.begin() + m);
        const std::set<std::int64_t> distinct(got.begin(), got.end());
        EXPECT_EQ(static_cast<std::int64_t>(distinct.size()), m);
        for (std::int64_t v : got) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, c.n);
        }
        if (!c.drawing_order) {
            // Without the drawing-order flag the selection is delivered in ascending order,
            // whichever way it was found.
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        }
        if (m == c.n && !c.drawing_order) {
            Ints all(static_cast<std::size_t>(c.n));
            std::iota(all.begin(), all.end(), 1);
            EXPECT_EQ(got, all);
        }
        EXPECT_EQ(list[static_cast<std::size_t>(m)], -1);  // nothing beyond m
    }
    // In drawing order the list is not simply ascending (for this seed and size).
    kx::random_set_fixed_seed(3);
    // Selecting 30 of 30 gives a permutation of 1..30, so the order is the one thing left to vary.
    Ints list(30);
    std::int64_t m = 30;
    kx::random_selection(list, 30, m, true);
    EXPECT_FALSE(std::is_sorted(list.begin(), list.end()));
    // m = 8 of 10 without the flag is the complement of two numbers drawn first.
    kx::random_set_fixed_seed(21);
    Ints eight(8);
    m = 8;
    kx::random_selection(eight, 10, m, false);
    // The seed is set again so that this call draws the same two numbers that the request for
    // eight drew to leave out.
    kx::random_set_fixed_seed(21);
    Ints two(2);
    std::int64_t m2 = 2;
    kx::random_selection(two, 10, m2, false);
    Ints rest;
    for (std::int64_t k = 1; k <= 10; ++k)
        if (std::find(two.begin(), two.end(), k) == two.end()) rest.push_back(k);
    // If the two numbers are 3 and 7, the eight must be 1 2 4 5 6 8 9 10. Ascending order is part
    // of the comparison.
    EXPECT_EQ(eight, rest);
}

TEST(Random, ElementNewInArray) {
    const Ints list = {4, 8, 15, 16};
    struct Case {
        std::int64_t count, value;
        bool is_new;
    };
    // The count limits the search: 15 is third in the list, so it is new among the first 2 but not
    // among 4. Counts of 0 and -1 search nothing, and 99 is cut to the list's length, where 16 is
    // still found.
    for (const Case c : {Case{4, 15, false}, Case{2, 15, true}, Case{0, 4, true}, Case{-1, 4, true},
                         Case{4, 23, true}, Case{99, 16, false}}) {
        // Starting from the opposite answer makes a call that leaves the flag unset fail.
        bool is_new = !c.is_new;
        kx::element_new_in_array(list, c.count, c.value, is_new);
        EXPECT_EQ(is_new, c.is_new) << c.count << " " << c.value;
    }
}

// ---- sorting ----------------------------------------------------------------------------------

TEST(Sort, ValuesTable) {
    struct Case {
        Reals in;
        std::int64_t n;
        Reals up, down;
    };
    const Case cases[] = {
        {{3, 1, 2}, 3, {1, 2, 3}, {3, 2, 1}},
        {{3, 1, 2}, 1, {3, 1, 2}, {3, 1, 2}},
        {{3, 1, 2}, 0, {3, 1, 2}, {3, 1, 2}},
        {{5, -1, 5, 0, 2}, 5, {-1, 0, 2, 5, 5}, {5, 5, 2, 0, -1}},
        {{9, 8, 7, 1}, 3, {7, 8, 9, 1}, {9, 8, 7, 1}},  // only the first n
        {{2, 1}, 40, {1, 2}, {2, 1}},                   // n beyond the array
    };
    for (const Case& c : cases) {
        Reals a = c.in;
        kx::sortup(a, c.n);
        EXPECT_EQ(a, c.up);
        a = c.in;
        kx::sortdown(a, c.n);
        EXPECT_EQ(a, c.down);
        // The table holds whole numbers, so the same rows serve the integer sort without loss.
        Ints i(c.in.begin(), c.in.end());
        kx::sortiup(i, c.n);
        EXPECT_EQ(i, Ints(c.up.begin(), c.up.end()));
    }
    // Larger random arrays come out as sorted permutations of their input.
    kx::random_set_fixed_seed(8);
    for (int n : {2, 17, 256, 1001}) {
        Reals a(static_cast<std::size_t>(n));
        kx::inc1d_random_get_number(a, n, -5.0, 5.0);
        Reals ref = a;
        std::sort(ref.begin(), ref.end());
        kx::sortup(a, n);
        EXPECT_EQ(a, ref);
        // The array is already ascending here, so this also covers sorting an input in exactly the
        // reverse order.
        kx::sortdown(a, n);
        std::reverse(ref.begin(), ref.end());
        EXPECT_EQ(a, ref);
    }
}

TEST(Sort, TrackMovesCompanions) {
    Reals keys = {3, 1, 2, 5};
    // Each companion is ten times its key, so a pair that was split shows at once.
    Reals comp = {30, 10, 20, 50};
    kx::sortrack(keys, comp, 4, 0);
    EXPECT_EQ(keys, (Reals{1, 2, 3, 5}));
    EXPECT_EQ(comp, (Reals{10, 20, 30, 50}));
    // The sign of the last argument gives the direction: -1 sorts downwards, while 0 above sorted
    // upwards.
    kx::sortrack(keys, comp, 4, -1);
    EXPECT_EQ(keys, (Reals{5, 3, 2, 1}));
    EXPECT_EQ(comp, (Reals{50, 30, 20, 10}));
    // Equal keys end where the heap sort puts them, which is not their input order.
    Reals same = {1, 1, 1};
    Reals who = {1, 2, 3};
    kx::sortrack(same, who, 3, 1);
    // This fixes the order of ties. A stable sort in its place would leave 1 2 3 and fail here.
    EXPECT_EQ(who, (Reals{2, 3, 1}));
}

TEST(Sort, CharTable) {
    // Both the count and the working string limit how many characters of an entry take part. With
    // a count of 2, ZZZZ is stored back as ZZ followed by blanks, although the working string has
    // 8 characters.
    struct Case {
        std::vector<std::string> in;
        std::int64_t count;
        std::size_t work;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"B", "A"}, 0, 1, {"A", "B"}},  // count 0: the working string's length
        {{"PEAR  ", "APPLE ", "FIG   ", "APP   "}, 6, 6, {"APP   ", "APPLE ", "FIG   ", "PEAR  "}},
        {{"b", "B", "a", "A"}, 1, 1, {"A", "B", "a", "b"}},  // byte order
        {{"AB  ", "A   "}, 4, 4, {"A   ", "AB  "}},          // blank padding sorts first
        {{"ZZZZ", "AAAA", "MMMM"}, 2, 8, {"AA  ", "MM  ", "ZZ  "}},  // entries keep 2 characters
    };
    for (const Case& c : cases) {
        std::vector<std::string> s = c.in;
        std::string work(c.work, ' ');
        kx::sortchar(s, c.count, static_cast<std::int64_t>(s.size()), work);
        EXPECT_EQ(s, c.out);
    }
    // Zero lengths: the message, and nothing sorted.
    std::vector<std::string> s = {"B", "A"};
    std::string none;
    // The count is 1, but a working string without room for a character still brings the usable
    // length to zero.
    const std::string out = printed([&] { kx::sortchar(s, 1, 2, none); });
    EXPECT_EQ(out, "\n **ERROR: Zero length characters in SORTCHAR\n");
    EXPECT_EQ(s, (std::vector<std::string>{"B", "A"}));
    std::vector<std::string> empty = {"", ""};
    std::string w(4, ' ');
    EXPECT_EQ(printed([&] { kx::sortchar(empty, 4, 2, w); }), "\n **ERROR: Zero length characters in SORTCHAR\n");
}

TEST(Sort, PointerSorts) {
    const Reals v = {5, 3, 5, 1};
    Ints p(4, 0);
    kx::sortpoint(v, p, 4, 1);
    // The pointers count from 1: the smallest value is at position 4, then 3 at position 2, then
    // the two fives at 1 and 3. The downward order below is the exact reverse, ties included.
    EXPECT_EQ(p, (Ints{4, 2, 1, 3}));
    kx::sortpoint(v, p, 4, -1);
    EXPECT_EQ(p, (Ints{3, 1, 2, 4}));
    Ints one(2, 0);
    kx::sortpoint(v, one, 0, 1);
    // A count of 0 still sets the first pointer to 1; the second keeps its 0.
    EXPECT_EQ(one, (Ints{1, 0}));
    EXPECT_EQ(v, (Reals{5, 3, 5, 1}));  // the data stay

    // Preselection: the values at positions 4, 1, 2, then sorted.
    Reals work(3);
    Ints ptr(3);
    kx::sort_point_point(v, work, ptr, Ints{4, 1, 2}, 3, 1);
    EXPECT_EQ(work, (Reals{1, 5, 3}));
    // The pointers refer to the work array, not to the original data: 1, 3, 5 are found at work
    // positions 1, 3, 2. The work array itself stays in selection order.
    EXPECT_EQ(ptr, (Ints{1, 3, 2}));

    Reals arr = {10, 20, 30, 40};
    Reals scratch(4);
    // Entry k of the pointer list names the old position of the value that moves to k, so the list
    // from a pointer sort can be applied directly: 4 2 1 3 brings 40 to the front.
    kx::sort_impose(Ints{4, 2, 1, 3}, arr, 4, scratch);
    EXPECT_EQ(arr, (Reals{40, 20, 10, 30}));
}

TEST(Sort, MultiKeyTable) {
    struct Case {
        Reals k1;
        std::int64_t o1;
        Reals k2;
        std::int64_t o2;
        Reals k1_out, k2_out, third_out;
    };
    // The second order is relative to the first. In the last row the first key falls, and among
    // equal first keys the second falls too, 3 before 1, although its order is given as 1. With a
    // rising first key, 1 and -1 mean rising and falling.
    const Case cases[] = {
        {{1, 1, 0}, 1, {2, 1, 3}, 1, {0, 1, 1}, {3, 1, 2}, {3, 2, 1}},
        {{1, 1, 0}, 1, {2, 1, 3}, -1, {0, 1, 1}, {3, 2, 1}, {3, 1, 2}},
        {{2, 1, 2, 1}, -1, {1, 2, 3, 4}, 1, {2, 2, 1, 1}, {3, 1, 4, 2}, {3, 1, 4, 2}},
    };
    for (const Case& c : cases) {
        Reals k1 = c.k1, k2 = c.k2;
        Reals third(k1.size());
        // The third array starts as the row numbers, so its output shows which input row ended
        // where.
        std::iota(third.begin(), third.end(), 1.0);
        Ints p(k1.size());
        Reals scratch(k1.size());
        kx::sort_two_index(k1, c.o1, k2, c.o2, third, p, scratch, static_cast<std::int64_t>(k1.size()));
        EXPECT_EQ(k1, c.k1_out);
        EXPECT_EQ(k2, c.k2_out);
        EXPECT_EQ(third, c.third_out);
    }

    // Euler sort: by the third array, then the second, the fourth and the first.
    Reals a1 = {2, 1, 9, 0, 5}, a2 = {1, 1, 0, 1, 1}, a3 = {7, 7, 7, 7, 3}, a4 = {0, 0, 0, 9, 0};
    Reals a5 = {1, 2, 3, 4, 5};
    Ints p(5);
    Reals scratch(5);
    // Row 5 leads with the smallest third value, 3. Of the rest, row 3 has the smallest second
    // value, 0. Rows 1, 2 and 4 tie there; the 9 in the fourth array puts row 4 last, and the
    // first array puts row 2 before row 1.
    kx::sort_euler(a1, a2, a3, a4, a5, p, scratch, 5);
    EXPECT_EQ(a5, (Reals{5, 3, 2, 1, 4}));
    EXPECT_EQ(a3, (Reals{3, 7, 7, 7, 7}));
}

// ---- list comparison --------------------------------------------------------------------------

TEST(CompareArray, Table) {
    // Equal values are paired one to one, not treated as a set: three fives against two give two
    // common and one left only in a. Both inputs come back sorted, which is why the test passes
    // copies.
    struct Case {
        Ints a, b;
        Ints only_a, only_b, common;
        Ints a_sorted, b_sorted;
    };
    const Case cases[] = {
        {{3, 1, 1, 4}, {4, 1, 8}, {1, 3}, {8}, {1, 4}, {1, 1, 3, 4}, {1, 4, 8}},
        {{1, 2}, {2}, {1}, {}, {2}, {1, 2}, {2}},
        {{5, 5, 5}, {5, 5}, {5}, {}, {5, 5}, {5, 5, 5}, {5, 5}},
        {{1, 2, 3}, {4, 5}, {1, 2, 3}, {4, 5}, {}, {1, 2, 3}, {4, 5}},
        {{}, {2, 1}, {}, {1, 2}, {}, {}, {1, 2}},
    };
    for (const Case& c : cases) {
        Ints a = c.a, b = c.b;
        // Eight slots exceed the largest count in the table, so the slot just after each result
        // exists and can be checked for the fill value.
        Ints oa(8, -7), ob(8, -7), cm(8, -7);
        std::int64_t na = -1, nb = -1, nc = -1;
        kx::compare_array(a, b, static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()), oa, ob,
                          cm, na, nb, nc);
        EXPECT_EQ(Ints(oa.begin(), oa.begin() + na), c.only_a);
        EXPECT_EQ(Ints(ob.begin(), ob.begin() + nb), c.only_b);
        EXPECT_EQ(Ints(cm.begin(), cm.begin() + nc), c.common);
        EXPECT_EQ(a, c.a_sorted);
        EXPECT_EQ(b, c.b_sorted);
        EXPECT_EQ(oa[static_cast<std::size_t>(na)], -7);  // nothing written beyond the count
    }
}

// ---- interleave, flips and cyclic rotations -----------------------------------------------------

TEST(Interleave, RoundTripInPlaceAndApart) {
    Reals buf = {1, 2, 3, 9, 9, 9};
    // In place, the values must be spread from the last to the first. Going forwards, writing the
    // first pair (1, 0) would overwrite the 2 at index 1 before it was read.
    kx::real_to_complex(buf, buf, 3);
    EXPECT_EQ(buf, (Reals{1, 0, 2, 0, 3, 0}));
    kx::complex_to_real(buf, buf, 3);
    // Packing back fills just the first three places; what is left behind them is not part of the
    // result.
    EXPECT_EQ((Reals(buf.begin(), buf.begin() + 3)), (Reals{1, 2, 3}));

    const Reals in = {-1.5, 4, 7};
    Reals c(6, 9), back(3, 9);
    kx::real_to_complex(in, c, 3);
    EXPECT_EQ(c, (Reals{-1.5, 0, 4, 0, 7, 0}));
    kx::complex_to_real(c, back, 3);
    EXPECT_EQ(back, in);

    // A count beyond the arrays touches nothing outside them; 0 changes nothing.
    Reals small = {5, 6, 7};
    kx::real_to_complex(small, small, 3);  // room for one element only
    // Three doubles hold one complete pair, so the count of 3 is cut to 1: the 6 becomes a zero
    // imaginary part, and the 7 stays.
    EXPECT_EQ(small, (Reals{5, 0, 7}));
    kx::complex_to_real(small, small, 0);
    EXPECT_EQ(small, (Reals{5, 0, 7}));
}

TEST(Flips, AboutFirstElementCentreAndFull) {
    struct Case {
        // cflip is used with integers further down as well; this pointer type selects its version
        // for doubles.
        void (*f)(std::span<double>, const std::int64_t&);
        Reals in, out;
    };
    // flip2 mirrors cyclically about element n / 2 + 1. For both 4 and 5 values that is element 3,
    // so position p goes to 6 - p. With 4 values position 1 wraps round to itself; with 5 the
    // result is a full reversal.
    const Case cases[] = {
        {kx::flip, {1, 2, 3, 4, 5}, {1, 5, 4, 3, 2}},
        {kx::flip, {1, 2, 3, 4}, {1, 4, 3, 2}},
        {kx::flip, {1, 2}, {1, 2}},
        {kx::flip2, {1, 2, 3, 4}, {1, 4, 3, 2}},
        {kx::flip2, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {kx::flip2, {7}, {7}},
        {kx::flipy, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {kx::flipy, {1, 2, 3}, {3, 2, 1}},
        {kx::cflip, {1, 2, 3, 4}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        Reals v = c.in;
        c.f(v, static_cast<std::int64_t>(v.size()));
        EXPECT_EQ(v, c.out) << "n = " << c.in.size();
    }
    // Only the first n values take part.
    Reals part = {1, 2, 3, 4, 5};
    kx::flipy(part, 3);
    EXPECT_EQ(part, (Reals{3, 2, 1, 4, 5}));

    Ints i8 = {10, 20, 30};
    kx::cflip(i8, 3);
    EXPECT_EQ(i8, (Ints{30, 20, 10}));
}

TEST(Flips, ComplexAboutCentreKeepsPairsTogether) {
    // Element k is (k, -k).
    auto line = [](int n) {
        Reals v;
        for (int k = 1; k <= n; ++k) {
            v.push_back(k);
            v.push_back(-k);
        }
        return v;
    };
    // Returns the real parts, after checking that each is still followed by its own negative.
    // EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    auto order = [](const Reals& v) {
        Reals r;
        for (std::size_t k = 0; k < v.size(); k += 2) {
            EXPECT_EQ(v[k + 1], -v[k]);
            r.push_back(v[k]);
        }
        return r;
    };
    Reals even = line(4);
    // The count is in complex elements, so 4 covers the 8 doubles of the vector.
    kx::c2flip(even, 4);
    EXPECT_EQ(order(even), (Reals{1, 4, 3, 2}));
    Reals odd = line(5);
    kx::c2flip(odd, 5);
    EXPECT_EQ(order(odd), (Reals{5, 4, 3, 2, 1}));
    Reals six = line(6);
    kx::c2flip(six, 6);
    EXPECT_EQ(order(six), (Reals{1, 6, 5, 4, 3, 2}));
}

namespace {

// The expected rotation: value at p moves to p - s, cyclically.
template <class T>
std::vector<T> rotated(const std::vector<T>& v, std::int64_t s) {
    // The length is made signed because p + s can be negative. C++ remainders keep the sign, hence
    // the added n: for n = 6, s = -2 and p = 0 the remainder is -2, which becomes index 4.
    const auto n = static_cast<std::int64_t>(v.size());
    std::vector<T> r(v.size());
    for (std::int64_t p = 0; p < n; ++p) r[static_cast<std::size_t>(p)] = v[static_cast<std::size_t>(((p + s) % n + n) % n)];
    return r;
}

}  // namespace

TEST(Rotations, CycliShiftsAndNormalisesTheArgument) {
    // The shift is written back normalised. Positive shifts end in 1..n, so 12 on length 6 gives 6
    // and not 0; negative ones end in 0..n-1, so -6 gives 0 and -15 gives 3.
    struct Case {
        std::int64_t n, shift, shift_after;
        Reals out;
    };
    const Case cases[] = {
        {6, 2, 2, {3, 4, 5, 6, 1, 2}},
        {6, -2, 4, {5, 6, 1, 2, 3, 4}},
        {6, 4, 4, {5, 6, 1, 2, 3, 4}},   // two cycles of three
        {6, 6, 6, {1, 2, 3, 4, 5, 6}},
        {6, 0, 0, {1, 2, 3, 4, 5, 6}},
        {6, 8, 2, {3, 4, 5, 6, 1, 2}},   // over-length
        {6, 12, 6, {1, 2, 3, 4, 5, 6}},
        {6, -6, 0, {1, 2, 3, 4, 5, 6}},
        {6, -15, 3, {4, 5, 6, 1, 2, 3}},
        {6, 3, 3, {4, 5, 6, 1, 2, 3}},   // three cycles of two
    };
    for (const Case& c : cases) {
        Reals v = {1, 2, 3, 4, 5, 6};
        std::int64_t s = c.shift;
        kx::cycli(v, c.n, s);
        EXPECT_EQ(v, c.out) << "shift " << c.shift;
        EXPECT_EQ(s, c.shift_after) << "shift " << c.shift;
    }
    // A huge shift is normalised at once, not by repeated subtraction.
    Reals v = {1, 2, 3};
    // 3e18 is divisible by 3, so the remainder is 1, and the value still fits in 64 bits.
    std::int64_t big = 3'000'000'000'000'000'001;
    kx::cycli(v, 3, big);
    EXPECT_EQ(v, (Reals{2, 3, 1}));
    EXPECT_EQ(big, 1);
}

TEST(Rotations, KeptDecompositionFollowsTheLength) {
    Reals six = {1, 2, 3, 4, 5, 6}, five = {1, 2, 3, 4, 5};
    std::int64_t s = 2;
    kx::cycli(six, 6, s);
    // Same shift, new length: for 6 and 2 there are two cycles of three, for 5 and 2 a single
    // cycle of five. Reusing the cycles of the first call would scramble this array.
    kx::cycli(five, 5, s);
    EXPECT_EQ(six, (Reals{3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(five, (Reals{3, 4, 5, 1, 2}));

    Ints a(12), b(7);
    std::iota(a.begin(), a.end(), 100);
    std::iota(b.begin(), b.end(), 100);
    const Ints a0 = a, b0 = b;
    std::int64_t t = 4;
    // Length 12 with shift 4 splits into four cycles of three, while length 7 below forms one
    // cycle of seven.
    kx::i_cycli(a, 12, t);
    kx::i_cycli(b, 7, t);
    EXPECT_EQ(a, rotated(a0, 4));
    EXPECT_EQ(b, rotated(b0, 4));
}

TEST(Rotations, EachElementTypeAgainstReference) {
    for (std::int64_t n : {1, 2, 7, 12, 30}) {
        for (std::int64_t shift : {-29, -7, -1, 1, 5, 11, 29, 45}) {
            Reals d(static_cast<std::size_t>(n));
            Ints i8(static_cast<std::size_t>(n));
            std::vector<std::int16_t> i2(static_cast<std::size_t>(n));
            for (std::int64_t k = 0; k < n; ++k) {
                d[static_cast<std::size_t>(k)] = static_cast<double>(k) + 0.5;
                // From k = 3 on these values no longer fit in 32 bits, so a move through a
                // narrower type would show.
                i8[static_cast<std::size_t>(k)] = -k * 1'000'000'007LL;
                i2[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k - 15);
            }
            const Reals d0 = d;
            const Ints i80 = i8;
            const auto i20 = i2;
            // Each routine writes its shift back, so each needs its own copy.
            std::int64_t s1 = shift, s2 = shift, s3 = shift;
            kx::cycli(d, n, s1);
            kx::i_cycli(i8, n, s2);
            EXPECT_EQ(d, rotated(d0, shift)) << n << " " << shift;
            EXPECT_EQ(i8, rotated(i80, shift)) << n << " " << shift;
            EXPECT_GE(s1, 0);
            EXPECT_LE(s1, n);
            kx::rotat(i2, n, s3);
            if (shift <= -n) {
                EXPECT_EQ(i2, i20) << n << " " << shift;  // outside its range: left alone
                // rotat adds n once and does not reduce further: -29 on length 7 comes back as
                // -22, and the array is unchanged.
                EXPECT_EQ(s3, shift + n);
            } else {
                EXPECT_EQ(i2, rotated(i20, shift)) << n << " " << shift;
                // A positive shift beyond the length still rotates correctly but comes back
                // unreduced, unlike with cycli: 45 on length 7 turns the array by 3 and stays 45.
                EXPECT_EQ(s3, shift < 0 ? shift + n : shift);
            }
        }
    }
    // Only the first n values rotate; a count of 0 does nothing.
    std::vector<std::int16_t> w = {1, 2, 3, 4, 5};
    std::int64_t s = 1;
    kx::rotat(w, 3, s);
    EXPECT_EQ(w, (std::vector<std::int16_t>{2, 3, 1, 4, 5}));
    kx::rotat(w, 0, s);
    // A length of 0 must be caught before the shift is reduced, as a remainder by zero is
    // undefined.
    kx::cycli(std::span<double>{}, 0, s);
    EXPECT_EQ(w, (std::vector<std::int16_t>{2, 3, 1, 4, 5}));
}
