// Rotational alignment: known rotations of a synthetic particle found within the angular step with
// the sign that rotates the image back, the allowed angle window, the rejected refinement and the
// cyclic parabola peak.
#include "inc2d/alignlib_rotational.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "align_fixtures.h"
#include "inc2d/alignlib_reference.h"
#include "inc2d/interpol_polar.h"

namespace kx {
namespace {

using namespace align_test;

// 48 x 48 with tangential sampling 3: q = 72 samples, a step of 5 degrees.
constexpr I kN = 48, kT = 3;
constexpr double kInner = 2, kOuter = 18, kStep = 5;

struct Polar {
    I p = 0, q = 0;
    Vec polar, ft2d;
    explicit Polar(const Vec& ref) {
        I t = kT;
        inc2d_cart2cyl_get_sizes(kN, kN, kInner, kOuter, "FULL", t, p, q);
        polar.assign(2 * p * q, 0);
        ft2d.assign(2 * kN * kN, 0);
        I err = 1;
        reference_to_ft(ref, kN, kN, polar, kT, kInner, kOuter, p, q, ft2d, err);
        EXPECT_EQ(err, 0);
    }
};

TEST(FindRotangle, KnownRotationsAreFoundWithinTheStep) {
    const Polar ref(particle(kN, kN));
    ASSERT_EQ(ref.q, 72);
    for (double turn : {0.0, 15.0, -37.3, 121.0, 178.0, -92.5}) {
        SCOPED_TRACE(turn);
        Vec work(2 * ref.p * ref.q);
        double angle = 99, peak = 0, lo = -180, hi = 180;
        I ierr = 1;
        std::string text(3, 'x');
        find_rotangle(particle(kN, kN, turn), kN, kN, kT, 1, kInner, kOuter, angle, work, ref.polar, "FULL  ", peak, lo,
                      hi, false, false, false, false, text, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(text, "   ");
        double back = angle + turn;
        back = std::remainder(back, 360.0);
        EXPECT_LT(std::abs(back), kStep / 2) << "angle " << angle;
        EXPECT_NEAR(peak, 1, 0.1);
    }
}

TEST(AlignRotational, RotatesTheImageBackOntoTheReference) {
    const Vec reference = particle(kN, kN);
    const Polar ref(reference);
    Vec out(std::max<I>(2 * ref.p * ref.q, kN * kN));
    double angle = 0, peak = 0, lo = -60, hi = 60;
    I ierr = 1;
    std::string text(1, ' ');
    align_rotational(particle(kN, kN, 30), kN, kN, kT, "BI", 1, kInner, kOuter, angle, lo, hi, peak, out, ref.polar,
                     "FULL", true, false, false, false, text, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(angle, -30, kStep / 2);
    EXPECT_EQ(lo, -60);
    EXPECT_EQ(hi, 60);
    const Vec input = particle(kN, kN, 30);
    double worst = 0, before = 0;
    for (I k = 0; k < kN * kN; ++k) {
        worst = std::max(worst, std::abs(out[k] - reference[k]));
        before = std::max(before, std::abs(input[k] - reference[k]));
    }
    EXPECT_LT(worst, 0.2);
    EXPECT_LT(worst, before / 4);
}

// One ring of 72 samples with a Gaussian bump at sample `at`.
Vec bump(double at, double width = 2.5) {
    Vec v(72);
    for (I i = 1; i <= 72; ++i) v[i - 1] = 1 + std::exp(-std::pow((i - at) / width, 2));
    return v;
}

TEST(Angles2dCyl, WindowEffectiveRangeAndRejectedFit) {
    struct Case {
        const char* what;
        double at, lo, hi;
        double want_angle, want_lo, want_hi;
    };
    // m = 36: sample 37 is angle 0, sample i is -(i - 37)*5 degrees.
    const Case cases[] = {
        // The effective range of the whole turn ends one step short of 180: the last sample.
        {"whole turn", 40.3, -90, 300, -16.5, -180, 175},
        {"window -30..30 holds the peak", 33, -30, 30, 20, -30, 30},
        // Peak outside the window (samples 31 ... 43): the fit around the edge sample 43 would
        // move it by more than a step, so the sample angle stands.
        {"peak beyond the window", 46, -30, 30, -30, -30, 30},
        {"range folded", 37, 340, 380, 0, -20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec ring = bump(c.at);
        double angle = 0, peak = 0, lo = c.lo, hi = c.hi;
        I ierr = 1;
        testing::internal::CaptureStdout();
        angles_2d_cyl(7, ring, 1, 72, angle, "FULL", peak, lo, hi, true, ierr);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(ierr, 0);
        EXPECT_NEAR(angle, c.want_angle, 0.5);
        EXPECT_DOUBLE_EQ(lo, c.want_lo);
        EXPECT_DOUBLE_EQ(hi, c.want_hi);
        EXPECT_EQ(out.find("did not refine loc#") != std::string::npos, c.at == 46) << out;
    }
}

TEST(Inc1dPeakLsq, ParabolaWrapAndDegenerateLines) {
    I k = 0;
    double pos = 0, h = 0;
    // An exact parabola: vertex and height found, values in units of the maximum.
    Vec v(20);
    for (I i = 1; i <= 20; ++i) v[i - 1] = 10 - 0.5 * (i - 8.4) * (i - 8.4);
    inc1d_peak_lsq(1, v, 20, 7, 1, 20, k, pos, h, false);
    EXPECT_EQ(k, 8);
    EXPECT_NEAR(pos, 8.4, 1e-9);
    EXPECT_NEAR(h, 10 / v[7], 1e-9);
    // The same parabola across the end of a cyclic line, searched in a wrapping window.
    Vec w(20);
    for (I i = 1; i <= 20; ++i) w[i - 1] = v[(i + 9) % 20];  // w(i) = v(i + 10), cyclic
    inc1d_peak_lsq(1, w, 20, 5, 15, 5, k, pos, h, false);
    EXPECT_EQ(k, 18);
    EXPECT_NEAR(pos, 18.4, 1e-9);
    // Equal maxima: the last wins; a flat line keeps the sample and the maximum itself.
    const Vec flat(9, 2.0);
    inc1d_peak_lsq(1, flat, 9, 3, 2, 6, k, pos, h, false);
    EXPECT_EQ(k, 6);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(h, 2);
    // All zero: the maximum becomes -99999, with a warning.
    const Vec zero(9, 0.0);
    testing::internal::CaptureStdout();
    inc1d_peak_lsq(4, zero, 9, 7, 1, 9, k, pos, h, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h, -99999);
    EXPECT_NE(out.find("**WARNING: Something funny in loc# "), std::string::npos);
    EXPECT_NE(out.find(" SUMMAX is zero"), std::string::npos);
    // Start equal to end: that sample, unrefined.
    inc1d_peak_lsq(1, v, 20, 7, 25, 5, k, pos, h, false);
    EXPECT_EQ(k, 5);
    EXPECT_EQ(h, v[4]);
}

TEST(Inc1dPeakLsq, AnyNumberOfFitPointsFromThree) {
    // An exact parabola is fitted exactly by any n_fit of 3 or more, odd or even, also when the
    // fit points run across the end of the cyclic line; below 3 the sample stands.
    Vec v(30);
    for (I i = 1; i <= 30; ++i) v[i - 1] = 50 - 0.25 * (i - 2.3) * (i - 2.3);
    for (const I n_fit : {3, 4, 6, 8, 11, 13}) {
        I k = 0;
        double pos = 0, h = 0;
        Vec w(30);
        for (I i = 1; i <= 30; ++i) w[i - 1] = i <= 15 ? v[i - 1] : 50 - 0.25 * (i - 32.3) * (i - 32.3);
        inc1d_peak_lsq(1, w, 30, n_fit, 1, 30, k, pos, h, false);
        EXPECT_EQ(k, 2) << n_fit;
        EXPECT_NEAR(pos, 2.3, 1e-9) << n_fit;
        EXPECT_NEAR(h, 50 / w[1], 1e-9) << n_fit;
    }
    // Seven points on noisy data: c3 = (5, 0, -3, -4, -3, 0, 5) . values / 84, as the closed form.
    const Vec y{0.1, 0.5, 0.9, 1.0, 0.7, 0.4, 0.0};
    Vec line(20, -1.0);
    for (std::size_t i = 0; i < y.size(); ++i) line[5 + i] = y[i];
    I k = 0;
    double pos = 0, h = 0;
    inc1d_peak_lsq(1, line, 20, 7, 1, 20, k, pos, h, false);
    const double c3 = (5 * y[0] - 3 * y[2] - 4 * y[3] - 3 * y[4] + 5 * y[6]) / 84.0;
    const double c2 = (-3 * y[0] - 2 * y[1] - y[2] + y[4] + 2 * y[5] + 3 * y[6]) / 28.0;  // in u = x - 4
    EXPECT_EQ(k, 9);
    EXPECT_NEAR(pos, 9 - c2 / (2 * c3), 1e-12);
    for (const I n_fit : {0, 1, 2}) {
        inc1d_peak_lsq(1, line, 20, n_fit, 1, 20, k, pos, h, false);
        EXPECT_EQ(pos, 9);
        EXPECT_EQ(h, 1.0);
    }
}

}  // namespace
}  // namespace kx
