// Translational alignment: whole and sub-pixel shifts of a synthetic particle found through the
// cross-correlation, the limit on the shift, the axis restrictions, the shift-limit convention and
// the masked correlation coefficient.
#include "inc2d/alignlib_translational.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "align_fixtures.h"

namespace kx {
namespace {

using namespace align_test;

// Checks shift finding by cross-correlation on particles placed at known offsets in a 64 x 48
// image. shift_of wraps find_xyshift with fresh work arrays and returns the peak, the shift and
// the limit as the call left it. The reference is passed in already transformed, so one transform
// serves many searches. Further tests apply the shift to the image, and check the limit rule and
// the masked correlation on small tables of values.
constexpr I kNx = 64, kNy = 48;

struct Found {
    double peak = 0, x = 0, y = 0, limit = 0;
    // Starts as a failure, so a test that asserts 0 needs the call to report success.
    I ierr = 1;
};

Found shift_of(const Vec& image, const Vec& ref_ft, double limit, bool horizontal = false, bool vertical = false,
               bool mutual = false, bool total = false) {
    Found f;
    // The limit goes in and comes out through the same field, because the call may rewrite it.
    f.limit = limit;
    Vec work(2 * kNx * kNy), spectrum(kNx), pixels(kNx);
    std::string text(8, 'x');
    find_xyshift(image, kNx, kNy, 1, work, ref_ft, f.peak, f.x, f.y, f.limit, mutual, false, total, kNx / 2, spectrum,
                 pixels, false, false, 0, 0, horizontal, vertical, false, text, f.ierr);
    // text starts as eight x characters, so this shows that the call blanks its whole length.
    EXPECT_EQ(text, std::string(8, ' '));
    return f;
}

TEST(FindXyShift, KnownShiftsAreFoundWithTheSignThatMovesTheImageBack) {
    const Vec ref_ft = transform(particle(kNx, kNy), kNx, kNy);
    struct Case {
        double sx, sy;
        bool mutual, total;
    };
    // The limit of 10 used with these cases lies beyond the longest shift, about 5 pixels for
    // (-4.5, 2.25), so it does not affect them.
    const Case cases[] = {{0, 0, false, false}, {2, -3, false, false},    {1.3, -0.6, false, false},
                          {-4.5, 2.25, false, false}, {-2.7, -1.4, true, false}, {3.2, 0.4, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy << (c.mutual ? " mutual" : "") << (c.total ? " total" : ""));
        const Found f = shift_of(particle(kNx, kNy, 0, c.sx, c.sy), ref_ft, 10, false, false, c.mutual, c.total);
        ASSERT_EQ(f.ierr, 0);
        // The result is the move back onto the reference: a particle at (2, -3) gives (-2, 3).
        EXPECT_NEAR(f.x, -c.sx, 0.1);
        EXPECT_NEAR(f.y, -c.sy, 0.1);
        EXPECT_GT(f.peak, 0);
    }
}

TEST(FindXyShift, LimitAndRestrictions) {
    const Vec ref_ft = transform(particle(kNx, kNy), kNx, kNy);
    const Vec moved = particle(kNx, kNy, 0, 3.4, 0);
    // The integer peak lies within 3.2 pixels, the refined one beyond: no shift, height kept.
    const Found free = shift_of(moved, ref_ft, 10);
    const Found limited = shift_of(moved, ref_ft, 3.2);
    EXPECT_EQ(limited.x, 0);
    EXPECT_EQ(limited.y, 0);
    EXPECT_NEAR(limited.peak, free.peak, 0.05 * free.peak);
    // A limit below one pixel is a fraction of half the smaller size, written back.
    EXPECT_EQ(shift_of(moved, ref_ft, 0.5).limit, 12);

    const Vec diagonal = particle(kNx, kNy, 0, 2, -3);
    // The horizontal flag holds x at 0 and leaves y free; the vertical flag below does the
    // reverse. Swapping the two in the argument list would break these checks.
    const Found h = shift_of(diagonal, ref_ft, 10, true, false);
    EXPECT_EQ(h.x, 0);
    EXPECT_NEAR(h.y, 3, 0.15);
    const Found v = shift_of(particle(kNx, kNy, 0, 2.3, 0), ref_ft, 10, false, true);
    EXPECT_EQ(v.y, 0);
    EXPECT_NEAR(v.x, -2.3, 0.1);
    EXPECT_EQ(shift_of(diagonal, ref_ft, 10, false, true).y, 0);
}

TEST(AlignTranslational, MovesTheImageOntoTheReference) {
    const Vec ref = particle(kNx, kNy);
    const Vec ref_ft = transform(ref, kNx, kNy);
    const Vec image = particle(kNx, kNy, 0, -3, 2);
    Vec out(2 * kNx * kNy), spectrum(kNx), pixels(kNx);
    double peak = 0, x = 0, y = 0, limit = 8;
    I ierr = 1;
    std::string text(4, ' ');
    align_translational(image, kNx, kNy, "BI", 1, out, ref_ft, peak, x, y, limit, false, false, false, kNx / 2,
                        spectrum, pixels, false, false, 0, 0, false, false, false, text, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(x, 3, 0.05);
    EXPECT_NEAR(y, -2, 0.05);
    double worst = 0;
    // out has room for complex values, but the shifted image is real and fills only the first kNx
    // * kNy of them.
    for (I k = 0; k < kNx * kNy; ++k) worst = std::max(worst, std::abs(out[k] - ref[k]));
    EXPECT_LT(worst, 0.05);
}

TEST(GetMaxshift, TheLimitConvention) {
    // For 64 x 32, half the smaller size is 16. Zero or a negative value gives a tenth of that,
    // 1.6; a value below 1 is a fraction, so 0.05 gives 0.8; from 1 upwards it is taken as pixels
    // and stays as it is.
    const std::pair<double, double> cases[] = {{0, 1.6}, {-3, 1.6}, {0.05, 0.8}, {0.5, 8}, {5, 5}, {1, 1}};
    for (auto [in, want] : cases) {
        double s = in;
        get_maxshift(s, 64, 32);
        EXPECT_DOUBLE_EQ(s, want) << in;
    }
}

TEST(FindCccInMask, CoefficientAndItsFailures) {
    const Vec a{1, 2, 3, 4}, neg{-1, -2, -3, -4}, zero(4, 0.0), all(4, 1.0), part{1, 0, 1, 0};
    struct Case {
        const char* what;
        // These are references, and one row binds a vector written in place. Brace initialisation
        // of the aggregate keeps that temporary alive as long as the table; adding a constructor
        // to Case would end this.
        const Vec &image, &ref, &mask;
        double want;
        I count;
        const char* message;
    };
    // In the third row the mask keeps elements 1 and 3, where both vectors hold 1 and 3, so the 9s
    // are ignored and the count is 2. With an empty mask image and reference are both zero inside
    // it, and only the reference message is expected. A zero image gives -9999, a zero reference
    // 0.
    const Case cases[] = {
        {"itself", a, a, all, 1, 4, nullptr},
        {"negative", a, neg, all, -1, 4, nullptr},
        {"part of the mask", a, Vec{1, 9, 3, 9}, part, 1, 2, nullptr},
        {"empty mask", a, a, zero, 0, 0, "Reference all zero within mask"},
        {"zero image", zero, a, all, -9999, 4, "Image all zero within mask"},
        {"zero reference", a, zero, all, 0, 4, "Reference all zero within mask"},
    };
    for (const Case& c : cases) {
        // Both results start at values that no row expects, so each one must be written even when
        // the call reports an error.
        double ccc = 5;
        I count = -1;
        testing::internal::CaptureStdout();
        find_ccc_in_mask(c.image, c.ref, c.mask, 2, 2, ccc, count);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NEAR(ccc, c.want, 1e-12) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        if (c.message)
            EXPECT_EQ(out, std::string(24, ' ') + "**ERROR: " + c.message + " (FIND_CCC_IN_MASK)\n") << c.what;
        else
            EXPECT_EQ(out, "") << c.what;
    }
}

}  // namespace
}  // namespace kx
