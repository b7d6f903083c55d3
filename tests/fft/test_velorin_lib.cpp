// Angle folding, amplitude and phase, rotation with shift, radii, sub-pixel peaks, peak lists,
// spiral point sets, grey-level scaling and pair rotation. Expected values from hand
// computation or numpy (least-squares fits with numpy.linalg.lstsq).
#include "fft/velorin_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;

using kx::testing_common::printed;

// ---- niceangle ----------------------------------------------------------------------------------

TEST(NiceAngle, FoldsIntoTheClosedWindow) {
    struct Case {
        double angle, lower, upper, want;
    };
    const std::vector<Case> cases = {
        {360.0, 0.0, 360.0, 360.0},          // the upper bound stays
        {720.0, 0.0, 360.0, 360.0},
        {-360.0, 0.0, 360.0, 0.0},
        {0.0, 0.0, 360.0, 0.0},
        {-0.5, 0.0, 360.0, 359.5},
        {180.00005, -180.0, 180.0, 180.00005},  // within the tolerance of 180: kept
        {180.0002, -180.0, 180.0, -179.9998},
        {-180.00005, -180.0, 180.0, -180.00005},
        {-180.0, -180.0, 180.0, -180.0},
        {540.0, -180.0, 180.0, 180.0},
        {-540.0, -180.0, 180.0, -180.0},
        {1000030.0, -180.0, 180.0, -50.0},   // far outside: whole turns at once
        {-1000000.0, 0.0, 360.0, 80.0},
        {725.25, 10.0, 370.0, 365.25},
    };
    for (const auto& c : cases) {
        double a = c.angle;
        const std::string text = printed([&] { niceangle(a, c.lower, c.upper); });
        EXPECT_NEAR(a, c.want, 1e-9) << c.angle << " in " << c.lower << " ... " << c.upper;
        EXPECT_EQ(text, "");
    }
}

TEST(NiceAngle, SameAsTurnByTurnStepping) {
    // The folding must give exactly what stepping by 360 degrees gives, also far from the window.
    auto tol = [](double v) {
        const double a = std::fabs(v);
        return a > 0.000001 ? std::pow(10.0, std::trunc(std::log10(a)) - 6.0) : 0.0;
    };
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> dist(-2.0e5, 2.0e5);
    const std::pair<double, double> windows[] = {{-180.0, 180.0}, {0.0, 360.0}, {-90.5, 269.5}};
    for (const auto& [lo, hi] : windows) {
        for (int k = 0; k < 2000; ++k) {
            const double start = k < 4 ? std::vector<double>{lo, hi, lo - 360.0, hi + 720.0}[k] : dist(gen);
            double step = start;
            while (step >= hi && step - hi > tol(hi)) step -= 360.0;
            while (step < lo && lo - step > tol(step)) step += 360.0;
            double a = start;
            niceangle(a, lo, hi);
            ASSERT_EQ(a, step) << start << " in " << lo << " ... " << hi;
        }
    }
}

TEST(NiceAngle, WrongWindowAndValuesThatCannotBeFolded) {
    double a = 400.0;
    std::string text = printed([&] { niceangle(a, 0.0, 180.0); });
    EXPECT_EQ(a, 400.0);
    EXPECT_EQ(text,
              "\n"
              " **ERROR: NICEANGLE needs 360 degrees range\n"
              "          LOWER =    0.0000000000000000     \n"
              "          UPPER =    180.00000000000000     \n");
    // A window whose width is lost to rounding cannot be folded into either.
    a = 0.0;
    text = printed([&] { niceangle(a, 1e300, 1e300 + 360.0); });
    EXPECT_EQ(a, 0.0);
    EXPECT_NE(text.find("needs 360 degrees range"), std::string::npos);

    // Infinite and NaN angles come back as they are, without hanging; huge ones are folded.
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {inf, -inf}) {
        a = v;
        niceangle(a, -180.0, 180.0);
        EXPECT_EQ(a, v);
    }
    a = std::nan("");
    niceangle(a, -180.0, 180.0);
    EXPECT_TRUE(std::isnan(a));
    for (double v : {1e300, -3.0e17, 9.0e15 + 2.0}) {
        a = v;
        niceangle(a, -180.0, 180.0);
        EXPECT_GE(a, -180.0) << v;
        EXPECT_LE(a, 180.0) << v;
        EXPECT_NEAR(std::remainder(a - std::fmod(v, 360.0), 360.0), 0.0, 1e-9) << v;
    }
}

// ---- amplitude, phase, rotation with shift ------------------------------------------------------

TEST(AmpPhase, ConversionsBothWays) {
    struct Case {
        double re, im, amp, phase;
    };
    const std::vector<Case> cases = {
        {-1.0, 0.0, 1.0, 180.0},  {0.0, -2.0, 2.0, -90.0},     {-1.0, -1.0, std::sqrt(2.0), -135.0},
        {1.0, 0.0, 1.0, 0.0},     {0.0, 3.0, 3.0, 90.0},       {1.0, 1.0, std::sqrt(2.0), 45.0},
        {-1.0, 1.0, std::sqrt(2.0), 135.0}, {0.0, 0.0, 0.0, 0.0}, {3.0, -4.0, 5.0, -53.13010235415598},
    };
    for (const auto& c : cases) {
        double amp = -1, phase = -1;
        real_imag_2_amp_phase(c.re, c.im, amp, phase);
        EXPECT_NEAR(amp, c.amp, 1e-14) << c.re << "," << c.im;
        EXPECT_NEAR(phase, c.phase, 1e-12) << c.re << "," << c.im;
        double re = 9, im = 9;
        amp_phase_2_real_imag(amp, phase, re, im);
        EXPECT_NEAR(re, c.re, 1e-14);
        EXPECT_NEAR(im, c.im, 1e-14);
    }
    // The axes are exact.
    double amp = 0, phase = 0;
    real_imag_2_amp_phase(-2.5, 0.0, amp, phase);
    EXPECT_EQ(phase, 180.0);
    real_imag_2_amp_phase(0.0, -0.1, amp, phase);
    EXPECT_EQ(phase, -90.0);
}

TEST(RotShift, CompositionAndCopy) {
    struct Case {
        double add_a, add_x, add_y, a, x, y;   // added; current
        double want_a, want_x, want_y;
    };
    const std::vector<Case> cases = {
        {90.0, 1.0, 2.0, 100.0, 3.0, 4.0, -170.0, 5.0, -1.0},
        {0.0, 0.5, -0.5, 20.0, 1.0, 1.0, 20.0, 1.5, 0.5},
        // numpy: c, s = cos, sin(30 deg); (x c + y s + 0.25, y c - x s - 1)
        {30.0, 0.25, -1.0, 170.0, 2.0, -3.0, -160.0, 0.482050807568877, -4.598076211353316},
    };
    for (const auto& c : cases) {
        double a = c.a, x = c.x, y = c.y;
        equivalent_rot_shift_calculation(c.add_a, c.add_x, c.add_y, a, x, y);
        EXPECT_NEAR(a, c.want_a, 1e-12);
        EXPECT_NEAR(x, c.want_x, 1e-12);
        EXPECT_NEAR(y, c.want_y, 1e-12);
        double ea = 0, ex = 0, ey = 0;
        equivalent_rotation_and_shift(c.add_a, c.add_x, c.add_y, c.a, c.x, c.y, ea, ex, ey);
        EXPECT_EQ(ea, a);
        EXPECT_EQ(ex, x);
        EXPECT_EQ(ey, y);
    }
    // The outputs may be the very variables of the added or old values.
    double aa = 90.0, ax = 1.0, ay = 2.0;
    double oa = 100.0, ox = 3.0, oy = 4.0;
    equivalent_rotation_and_shift(aa, ax, ay, oa, ox, oy, aa, ax, ay);
    EXPECT_NEAR(aa, -170.0, 1e-12);
    EXPECT_NEAR(ax, 5.0, 1e-12);
    EXPECT_NEAR(ay, -1.0, 1e-12);
}

// ---- radii --------------------------------------------------------------------------------------

TEST(Radius, DefaultFractionAndPixels) {
    struct Case {
        double r;
        double want;
    };
    for (const auto& c : std::vector<Case>{{0.0, 16.0}, {-3.0, 16.0}, {0.5, 8.0}, {20.0, 20.0}, {1.0, 1.0}}) {
        double r = c.r;
        get1radius(r, 64, 32);
        EXPECT_EQ(r, c.want) << c.r;
    }
    struct Case2 {
        double r1, r2, want1, want2;
    };
    const std::vector<Case2> cases = {
        {0.5, 0.0, 16.0, 8.0},    // second takes the first, then each its own size
        {0.0, 0.0, 32.0, 16.0},
        {0.25, 0.75, 8.0, 12.0},
        {40.0, -1.0, 40.0, 40.0},
        {5.0, 0.5, 5.0, 8.0},
    };
    for (const auto& c : cases) {
        double r1 = c.r1, r2 = c.r2;
        get2radius(r1, r2, 64, 32);
        EXPECT_EQ(r1, c.want1) << c.r1 << "," << c.r2;
        EXPECT_EQ(r2, c.want2) << c.r1 << "," << c.r2;
    }
}

// ---- peaklsq ------------------------------------------------------------------------------------

// Nine values of f(i, j), element i + 3 (j - 1).
Vec grid(double (*f)(double, double)) {
    Vec z;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) z.push_back(f(i, j));
    return z;
}

TEST(PeakLsq, FitsAndFallbacks) {
    struct Case {
        const char* name;
        Vec z;
        double dx, dy, height;
    };
    const std::vector<Case> cases = {
        // An exact quadratic with its maximum 10 at (2.3, 1.8): offsets along the first and second index.
        {"quadratic",
         grid([](double i, double j) {
             return 10.0 - (i - 2.3) * (i - 2.3) - 2.0 * (j - 1.8) * (j - 1.8) + 0.5 * (i - 2.3) * (j - 1.8);
         }),
         0.3, -0.2, 10.0},
        // Equal values: singular fit.
        {"flat", Vec(9, 2.5), 0.0, 0.0, 2.5},
        // Zero mean.
        {"zero mean", {-0.5, -0.5, -0.5, -0.5, 4.0, -0.5, -0.5, -0.5, -0.5}, 0.0, 0.0, 4.0},
        // A steep peak far off the centre: fitted height 10 against the centre 5.95 breaks the
        // 15 % rule, so the centre value comes back (the offsets stay those of the fit).
        {"15 % rule",
         grid([](double i, double j) { return 10.0 - 5.0 * (i - 2.9) * (i - 2.9) - 5.0 * (j - 2.0) * (j - 2.0); }),
         0.9, 0.0, 5.95},
        // numpy.linalg.lstsq on noisy neighbourhoods.
        {"noisy 1",
         {1.4376431999070005, 1.8458207014543633, 1.6635285353677902, 0.8378107849858878, 3.0,
          1.8103301680943928, 0.5078979568483621, 1.7318426275741494, 1.6956041431280693},
         0.20892528461633786, -0.14710872505604633, 2.514715617492782},
        {"noisy 2",
         {1.201902429265581, 0.9545486402289702, 0.91763841815116, 0.8823043814811868, 3.0,
          1.2568223884369298, 1.3302460281117388, 1.993250425151589, 1.6889928788206297},
         0.09703131820795274, 0.4635697334813753, 2.3046316554123445},
        {"noisy 3",
         {1.433268844161744, 1.9834402215228273, 0.8229630473533984, 0.7403180507867668, 3.0,
          0.565913011942075, 0.5535204181603942, 1.2723332304070554, 1.1993090379879336},
         -0.07555692819168303, -0.5034290096009784, 2.2868205046513213},
    };
    for (const auto& c : cases) {
        double dx = 99, dy = 99, h = 99;
        peaklsq(c.z, dx, dy, h);
        EXPECT_NEAR(dx, c.dx, 1e-12) << c.name;
        EXPECT_NEAR(dy, c.dy, 1e-12) << c.name;
        EXPECT_NEAR(h, c.height, 1e-12) << c.name;
    }
    // Fewer than nine values are refused.
    double dx = 7, dy = 7, h = 7;
    const std::string text = printed([&] { peaklsq(Vec(8, 1.0), dx, dy, h); });
    EXPECT_EQ(h, 7.0);
    EXPECT_NE(text.find("(PEAKLSQ)"), std::string::npos);
}

// ---- peak lists ---------------------------------------------------------------------------------

struct Peaks {
    Vec h, x, y;
    std::int64_t n;
};

TEST(PeakList, PlaceInsertsRejectsAndRemoves) {
    // Heights 10, 8, 6 listed far apart along x; minimum distance 5.
    const Peaks base{{10, 8, 6}, {0, 100, 200}, {0, 0, 0}, 3};
    struct Case {
        const char* name;
        Peaks start;
        std::int64_t nmax;
        double h, x, y;
        Peaks want;
    };
    const std::vector<Case> cases = {
        {"far from all", base, 3, 7, 300, 300, {{10, 8, 7}, {0, 100, 300}, {0, 0, 300}, 3}},
        {"near a higher peak", base, 3, 7, 101, 0, base},
        {"near the lower peak only", base, 3, 7, 201, 1, {{10, 8, 7}, {0, 100, 201}, {0, 0, 1}, 3}},
        {"not above the lowest of a full list", base, 3, 6, 500, 0, base},
        {"equal heights keep the older first",
         {{10, 8, 6, 0}, {0, 100, 200, 0}, {0, 0, 0, 0}, 3}, 4, 8, 300, 0,
         {{10, 8, 8, 6}, {0, 100, 300, 200}, {0, 0, 0, 0}, 4}},
        {"an equal close peak is replaced", base, 3, 8, 100.5, 0, {{10, 8, 6}, {0, 100.5, 200}, {0, 0, 0}, 3}},
        {"two close lower peaks both go",
         {{10, 5, 4, 0}, {0, 50, 52, 0}, {0, 0, 0, 0}, 3}, 4, 9, 51, 0,
         {{10, 9, 4, 0}, {0, 51, 52, 0}, {0, 0, 0, 0}, 2}},
        {"the list emptied by removals", {{5, 0}, {0, 0}, {0, 0}, 1}, 2, 9, 1, 0, {{9, 0}, {1, 0}, {0, 0}, 1}},
        {"an empty list", {{0, 0}, {0, 0}, {0, 0}, 0}, 2, 3, 4, 5, {{3, 0}, {4, 0}, {5, 0}, 1}},
    };
    for (const auto& c : cases) {
        Peaks p = c.start;
        const std::string text = printed([&] { place(p.h, p.x, p.y, c.h, c.x, c.y, p.n, c.nmax, 5.0); });
        EXPECT_EQ(p.n, c.want.n) << c.name;
        // Entries beyond the count are not compared where removals leave old values behind.
        for (std::int64_t k = 0; k < c.want.n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            EXPECT_EQ(p.h[i], c.want.h[i]) << c.name << " entry " << k + 1;
            EXPECT_EQ(p.x[i], c.want.x[i]) << c.name << " entry " << k + 1;
            EXPECT_EQ(p.y[i], c.want.y[i]) << c.name << " entry " << k + 1;
        }
        EXPECT_EQ(text, "") << c.name;
    }

    // The new peak may be given as an element of the lists themselves.
    Peaks p = base;
    place(p.h, p.x, p.y, p.h[2], p.x[2], p.y[2], p.n, 3, 5.0);
    EXPECT_EQ(p.h, (Vec{10, 8, 6}));
    EXPECT_EQ(p.x, (Vec{0, 100, 200}));
    EXPECT_EQ(p.n, 3);
}

TEST(PeakList, DistancFlagAndRefusals) {
    Peaks p{{10, 8, 6}, {0, 100, 200}, {0, 0, 0}, 3};
    bool reject = true;
    distanc(5.0, p.h, p.x, p.y, 9.0, 3.0, 4.0, p.n, reject);  // distance exactly 5 from the 10
    EXPECT_TRUE(reject);
    EXPECT_EQ(p.n, 3);
    distanc(5.0, p.h, p.x, p.y, 9.0, 300.0, 0.0, p.n, reject);
    EXPECT_FALSE(reject);
    EXPECT_EQ(p.n, 3);

    // A capacity beyond the arrays, a count beyond the capacity and no room at all are refused.
    struct Bad {
        std::int64_t n, nmax;
    };
    for (const auto& b : std::vector<Bad>{{3, 4}, {3, 2}, {0, 0}}) {
        Peaks q{{10, 8, 6}, {0, 100, 200}, {0, 0, 0}, b.n};
        const std::string text = printed([&] { place(q.h, q.x, q.y, 20.0, 50.0, 50.0, q.n, b.nmax, 5.0); });
        EXPECT_EQ(q.n, b.n);
        EXPECT_EQ(q.h, (Vec{10, 8, 6}));
        EXPECT_NE(text.find("(PLACE)"), std::string::npos) << b.n << " " << b.nmax;
    }
}

// ---- spiral point sets --------------------------------------------------------------------------

TEST(Spiral, PathLengthAndPoints) {
    // numpy values; and the arc length of r = C theta^2 grows by exactly the path length.
    EXPECT_NEAR(spiral_path(2.0, 0.5, 1.0), 2.0321909575822286, 1e-14);
    EXPECT_NEAR(spiral_path(0.3, 2.0, 0.0), 0.3855227545281068, 1e-14);
    auto arc = [](double c, double t) { return c / 3.0 * (std::pow(t * t + 4.0, 1.5) - 8.0); };
    for (const auto& [l, c, t] : {std::tuple{1.0, 1.0, 0.0}, std::tuple{5.0, 0.2, 3.0}, std::tuple{0.01, 3.0, 10.0}}) {
        const double t2 = spiral_path(l, c, t);
        EXPECT_NEAR(arc(c, t2) - arc(c, t), l, 1e-9 * (1.0 + arc(c, t2)));
    }

    struct Case {
        double slope, offset, factor, exponent;
        std::int64_t nmax, nx, ny;
        std::vector<std::pair<std::int64_t, std::int64_t>> want;
    };
    const std::vector<Case> cases = {
        // Ends when a point leaves the image on the left (x <= 0).
        {0.0, 1.0, 0.5, 2.0, 1000, 8, 8, {{5, 5}, {5, 6}, {5, 7}, {5, 7}, {4, 7}, {3, 7}, {2, 6}, {1, 5}, {1, 5}}},
        {0.2, 0.5, 0.3, 1.5, 1000, 10, 7,
         {{6, 4}, {6, 4}, {6, 5}, {6, 5}, {6, 5}, {5, 4}, {5, 4}, {5, 4}, {5, 3}, {6, 3}, {6, 2},
          {6, 2}, {6, 2}, {7, 2}, {7, 2}, {8, 2}, {9, 2}, {9, 3}, {10, 3}, {10, 4}, {10, 4}}},
        // At most nmax - 1 points.
        {0.0, 1.0, 0.5, 2.0, 5, 64, 64, {{33, 33}, {33, 34}, {33, 35}, {33, 35}}},
        {0.0, 1.0, 0.5, 2.0, 1, 64, 64, {}},
        {0.0, 1.0, 0.5, 2.0, 0, 64, 64, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> xs(static_cast<std::size_t>(std::max<std::int64_t>(c.nmax, 1)), -9),
            ys(xs.size(), -9);
        std::int64_t count = -1;
        spiral_points(c.slope, c.offset, c.factor, c.exponent, xs, ys, c.nmax, count, c.nx, c.ny);
        ASSERT_EQ(count, static_cast<std::int64_t>(c.want.size())) << "nmax " << c.nmax;
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            EXPECT_EQ(xs[k], c.want[k].first) << "point " << k + 1;
            EXPECT_EQ(ys[k], c.want[k].second) << "point " << k + 1;
        }
    }

    // A spiral constant of 0 gives no next angle: the set ends after the centre, without a
    // conversion of NaN to an integer.
    std::vector<std::int64_t> xs(10, 0), ys(10, 0);
    std::int64_t count = -1;
    spiral_points(0.0, 1.0, 0.0, 2.0, xs, ys, 10, count, 16, 16);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(xs[0], 9);
    // Arrays shorter than the capacity are refused.
    count = -1;
    const std::string text = printed([&] { spiral_points(0.0, 1.0, 0.5, 2.0, xs, ys, 11, count, 16, 16); });
    EXPECT_EQ(count, 0);
    EXPECT_NE(text.find("(SPIRAL_POINTS)"), std::string::npos);
}

// ---- scaler and shif ----------------------------------------------------------------------------

TEST(Arrays, ScalerAndShif) {
    struct Case {
        double lower, upper;
        std::int64_t levels;
        Vec in, want;
    };
    const std::vector<Case> cases = {
        {0.0, 10.0, 12, {-1.0, 0.0, 5.5, 10.0, 20.0}, {0.0, 0.0, 5.5, 10.0, 11.0}},
        {-1.0, 1.0, 256, {-1.0, 0.0, 0.5, 1.0}, {0.0, 127.0, 190.5, 254.0}},
        {0.0, 10.0, 1, {-1.0, 20.0}, {-1.0, 20.0}},  // fewer than 2 levels: unchanged
    };
    for (const auto& c : cases) {
        Vec v = c.in;
        scaler(c.lower, c.upper, v, static_cast<std::int64_t>(v.size()), c.levels);
        EXPECT_EQ(v, c.want) << c.levels;
    }

    Vec pairs = {1, 2, 3, 4, 5, 6, 7, 8};
    shif(pairs, 3);
    EXPECT_EQ(pairs, (Vec{5, 6, 1, 2, 3, 4, 7, 8}));
    shif(pairs, 1);
    EXPECT_EQ(pairs, (Vec{5, 6, 1, 2, 3, 4, 7, 8}));
    const std::string text = printed([&] { shif(pairs, 5); });
    EXPECT_EQ(pairs, (Vec{5, 6, 1, 2, 3, 4, 7, 8}));
    EXPECT_NE(text.find("(SHIF)"), std::string::npos);
}

}  // namespace
}  // namespace kx
