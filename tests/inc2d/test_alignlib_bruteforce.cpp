// Brute-force alignment: a particle turned far beyond the reach of one iterative alignment found
// through the pre-rotations, the pick among equal peaks, the fallback to the single alignment,
// and the rotated reference stack with its "korvex.dbg" switch.
#include "inc2d/alignlib_bruteforce.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "align_fixtures.h"
#include "inc2d/alignlib_combined.h"
#include "inc2d/alignlib_reference.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_polar.h"

namespace kx {
namespace {

using namespace align_test;

// Judges the brute-force search by what it makes of a known particle. The fixture turns the
// reference into its polar and Fourier transforms before each test; run() then sends an input
// through align_bf_image or plain align_image with matching arguments, and misfit() measures how
// far the result is from the reference. prepare() has to come before run(), since it sets the p_
// and q_ that size the buffers. The tests without the fixture compare slots of the rotated stack
// with references rotated and transformed one by one.
constexpr I kN = 48, kT = 3;
// kStep reaches no library call here; it sets the angular tolerance, 5 / 2 = 2.5 degrees.
constexpr double kInner = 2, kOuter = 18, kStep = 5;

struct Result {
    double angle = 0, x = 0, y = 0, peak_t = 0, peak_r = 0;
    bool not_moved = false;
    I iterations = 0, ierr = -1;
    Vec out;
    std::string printed;
};

class BruteForce : public testing::Test {
protected:
    void prepare(const Vec& reference) {
        reference_ = reference;
        I t = kT;
        inc2d_cart2cyl_get_sizes(kN, kN, kInner, kOuter, "FULL", t, p_, q_);
        polar_.assign(2 * p_ * q_, 0);
        ft_.assign(2 * kN * kN, 0);
        // Starts at 1 so that a call leaving it untouched fails the check. A fatal failure during
        // SetUp makes GoogleTest skip the test body, so no test runs on unbuilt transforms.
        I err = 1;
        reference_to_ft(reference_, kN, kN, polar_, kT, kInner, kOuter, p_, q_, ft_, err);
        ASSERT_EQ(err, 0);
    }
    void SetUp() override { prepare(particle(kN, kN)); }
    // n_rotations < 0 calls align_image itself.
    Result run(const Vec& input, I n_rotations, std::string word, double lo = -30, double hi = 30, bool debug = false) {
        Result r;
        r.out.assign(kN * kN, 0);
        Vec scratch(std::max(2 * kN * kN, 2 * p_ * q_)), none(2);
        std::string text(1, ' ');
        bool rotation_first = false;
        double shift = 6;
        testing::internal::CaptureStdout();
        if (n_rotations < 0)
            align_image(input, 1, kN, kN, r.out, scratch, polar_, ft_, kT, "BI", word, rotation_first, 5, shift, lo, hi,
                        r.angle, r.x, r.y, r.peak_t, r.peak_r, r.not_moved, r.iterations, false, kInner, kOuter, false,
                        false, 0, 0, false, false, 2, none, none, none, none, none, 0, text, r.ierr, false, debug);
        else
            align_bf_image(input, 1, kN, kN, r.out, scratch, polar_, ft_, kT, "BI", word, n_rotations, rotation_first,
                           5, shift, lo, hi, r.angle, r.x, r.y, r.peak_t, r.peak_r, r.not_moved, r.iterations, false,
                           kInner, kOuter, false, false, 0, 0, false, false, 2, none, none, none, none, none, 0, text,
                           r.ierr, false, debug);
        r.printed = testing::internal::GetCapturedStdout();
        return r;
    }
    // Largest absolute pixel difference, so a single bad pixel raises it. The blobs are 0.5 to 1.2
    // high, which gives the scale for limits such as 0.15 and 0.3.
    double misfit(const Vec& out) const {
        double worst = 0;
        for (I k = 0; k < kN * kN; ++k) worst = std::max(worst, std::abs(out[k] - reference_[k]));
        return worst;
    }
    Vec reference_, polar_, ft_;
    I p_ = 0, q_ = 0;
};

// Undoing 100 degrees takes -100. A pre-rotation of -90, which the translation-only test pins down
// for four rotations, leaves -10, inside the range -30 ... 30.
TEST_F(BruteForce, PreRotationsReachWhatOneAlignmentCannot) {
    const Vec input = particle(kN, kN, 100, 1, -1);
    const Result single = run(input, 1, "ALIGN");
    ASSERT_EQ(single.ierr, 0);
    EXPECT_GT(misfit(single.out), 0.3);  // -30 ... 30 cannot undo 100 degrees
    const Result bf = run(input, 4, "ALIGN", -30, 30, true);
    ASSERT_EQ(bf.ierr, 0) << bf.printed;
    EXPECT_NEAR(bf.angle, -100, kStep / 2);
    EXPECT_LT(misfit(bf.out), 0.15);
    for (const char* debug : {"**: EQU_A, EQU_X, EQU_Y:", "**DEBUG_B: ANGLE, XSHIFT, YSHIFT:",
                              "** BF RESULTS: PRE_ANGLE_BEST :", "** BF RESULTS: PEAK_BEST      :"})
        EXPECT_NE(bf.printed.find(debug), std::string::npos) << debug;
}

TEST_F(BruteForce, TranslationOnlyPicksTheBestPreRotation) {
    const Result r = run(particle(kN, kN, 90, 1.5, 2), 4, "TRANSLATIONAL");
    ASSERT_EQ(r.ierr, 0);
    // No rotational search follows, so the angle is the bare pre-rotation and is not given the
    // kStep / 2 tolerance.
    EXPECT_DOUBLE_EQ(r.angle, -90);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_LT(misfit(r.out), 0.1);
}

TEST_F(BruteForce, FewerThanTwoPreRotationsIsTheSingleAlignment) {
    const Vec input = particle(kN, kN, 12, -1, 0.5);
    const Result want = run(input, -1, "ALIGN");
    // Both counts must reproduce align_image bit for bit, hence the exact comparison of doubles
    // and of the whole image.
    for (I n : {0, 1}) {
        const Result r = run(input, n, "ALIGN");
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.angle, want.angle);
        EXPECT_EQ(r.x, want.x);
        EXPECT_EQ(r.y, want.y);
        EXPECT_EQ(r.out, want.out);
    }
}

TEST(BfPrepareRefRots, RotatedTransformsAndTheDebugSwitch) {
    const TempRoot root("bfrots");
    const Vec ref = particle(kN, kN);
    for (bool debug_file : {false, true}) {
        SCOPED_TRACE(debug_file);
        // TempRoot has made its work directory current, so the relative name lands there and is
        // removed with it. The file stays for the rest of the test, which is why the pass without
        // it comes first.
        if (debug_file) std::ofstream("korvex.dbg") << "\n";
        Vec stack(3 * 2 * kN * kN), angles(5, -1);
        I ierr = 1;
        testing::internal::CaptureStdout();
        // Locations 3 to 5 take 0 to 10 degrees in steps of 5. angles is indexed by location, so
        // its first two entries keep their -1, while the stack begins at location 3: slot 0
        // belongs to angles[2].
        bf_prepare_ref_rots(kN, kN, 3, 5, 0, 10, 5, "BILINEAR", ref, stack, angles, ierr);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(angles, (Vec{-1, -1, 0, 5, 10}));
        for (I slot = 0; slot < 3; ++slot) {
            Vec turned(kN * kN);
            inc2d_rotate_image(ref, turned, kN, kN, angles[2 + slot], "B");
            const Vec want = transform(turned, kN, kN);
            for (I k = 0; k < 2 * kN * kN; ++k) ASSERT_NEAR(stack[slot * 2 * kN * kN + k], want[k], 1e-9);
        }
        EXPECT_EQ(printed.find("**debug: debug messages will be printed") != std::string::npos, debug_file);
        EXPECT_EQ(printed.find("**debug: generating ref rotated by") != std::string::npos, debug_file);
    }
    // Room for one transform where three are asked for. ierr starts at 0, so the error has to come
    // from the call.
    Vec small(2 * kN * kN), angles(5);
    I ierr = 0;
    testing::internal::CaptureStdout();
    bf_prepare_ref_rots(kN, kN, 3, 5, 0, 10, 5, "B", ref, small, angles, ierr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("         (BF_PREPARE_REF_ROTS)"), std::string::npos);
    EXPECT_EQ(ierr, 1);
}

TEST(BfPrepareRefRots, TheWholeInterpolationWordChoosesTheKernel) {
    // "SI" and "SP" share their first letter; each stack is the one its own kernel gives.
    const TempRoot root("bfword");
    const Vec ref = particle(kN, kN);
    std::vector<Vec> stacks;
    for (const char* word : {"SINC", "SPLINE", "BILINEAR"}) {
        Vec stack(2 * 2 * kN * kN), angles(2);
        I ierr = 1;
        bf_prepare_ref_rots(kN, kN, 1, 2, 20, 0, 17, word, ref, stack, angles, ierr);
        ASSERT_EQ(ierr, 0);
        for (I slot = 0; slot < 2; ++slot) {
            Vec turned(kN * kN);
            inc2d_rotate_image(ref, turned, kN, kN, angles[slot], word);
            const Vec want = transform(turned, kN, kN);
            for (I k = 0; k < 2 * kN * kN; ++k) ASSERT_NEAR(stack[slot * 2 * kN * kN + k], want[k], 1e-9) << word;
        }
        stacks.push_back(stack);
    }
    const auto differ = [](const Vec& a, const Vec& b) {
        double d = 0;
        for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
        return d;
    };
    // Matching the separately rotated image is not proof enough: if the word were cut to its first
    // letter everywhere, SINC and SPLINE would still meet their expectations. The stacks must
    // therefore also differ from each other.
    EXPECT_GT(differ(stacks[0], stacks[1]), 1e-6);
    EXPECT_GT(differ(stacks[0], stacks[2]), 1e-6);
    EXPECT_GT(differ(stacks[1], stacks[2]), 1e-6);
}

}  // namespace
}  // namespace kx
