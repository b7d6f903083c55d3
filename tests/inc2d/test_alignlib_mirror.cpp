// Mirror-axis alignment: images mirror-symmetric about lines of known direction.
#include "inc2d/alignlib_mirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "align_fixtures.h"
#include "inc2d/dadadulib_rearrange.h"

namespace kx {
namespace {

using namespace align_test;

constexpr I kN = 48;

// Two blobs mirrored about the line through the centre at phi degrees from the x axis.
Vec symmetric(double phi) {
    const double a = phi * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    Vec v(kN * kN);
    const double xs[] = {6, -5, 2}, ys[] = {4, 7, -8};
    for (int b = 0; b < 3; ++b) {
        // The blob and its mirror image about the axis (c, s).
        const double d = xs[b] * c + ys[b] * s;
        const double mx = 2 * d * c - xs[b], my = 2 * d * s - ys[b];
        for (I ix = 1; ix <= kN; ++ix)
            for (I iy = 1; iy <= kN; ++iy) {
                const double x = ix - 25.0, y = iy - 25.0;
                v[iy - 1 + kN * (ix - 1)] += std::exp(-((x - xs[b]) * (x - xs[b]) + (y - ys[b]) * (y - ys[b])) / 6) +
                                             std::exp(-((x - mx) * (x - mx) + (y - my) * (y - my)) / 6);
            }
    }
    return v;
}

TEST(MirrorHorizAndAlign, AxisDirectionFollowsTheImage) {
    // An image symmetric about the x axis is its own horizontal mirror: theta 0 gives 90.
    double base = 0;
    for (double phi : {0.0, 20.0, -30.0, 40.0}) {
        SCOPED_TRACE(phi);
        const Vec image = symmetric(phi), copy = image;
        Vec mirrored(kN * kN), want(kN * kN);
        double angle = 0;
        I ierr = 1;
        std::string text(1, ' ');
        inc2d_mirror_horiz_and_align(image, mirrored, kN, kN, angle, text, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(image, copy);
        inc2d_mirror_horizontally(image, want, kN, kN);
        EXPECT_EQ(mirrored, want);
        if (phi == 0) {
            EXPECT_NEAR(angle, 90, 1.5);
            base = angle;
        } else {
            // The axis turns with the image: the angle moves with phi (within the fit of the rotation).
            EXPECT_NEAR(angle - base, phi, 1.5) << angle;
        }
    }
}

}  // namespace
}  // namespace kx
