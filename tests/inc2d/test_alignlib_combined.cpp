// Combined alignment: a rotated and shifted particle brought back onto the reference by both
// schemes, the modes of the alignment word and their single iteration, the degenerate ranges and
// their errors, the unmoved image and the debug lines.
#include "inc2d/alignlib_combined.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../fft/fft_oracle.h"
#include "align_fixtures.h"
#include "inc2d/alignlib_reference.h"
#include "inc2d/interpol_polar.h"

namespace kx {
namespace {

using namespace align_test;

// Moves a synthetic particle by a known amount, aligns it, and compares the reported angle and
// shift with the inverse move and the output image with the reference. The fixture builds the
// reference's polar and Fourier transforms before each test; run() hands them to align_image with
// fresh work buffers and gathers results and printed text in one Aligned. Two checks bypass run():
// one calls align_rot_shift directly, the other align_image_no_fourier_options. SetUp has to size
// polar_ from the p_ and q_ it has just obtained, and run() relies on the same two values.
constexpr I kN = 48, kT = 3;
constexpr double kInner = 2, kOuter = 18, kStep = 5;

// word, lo and hi go into the call and are read back afterwards, because the alignment may rewrite
// them. iterations and ierr start at -1, so a call that sets neither is noticed.
struct Aligned {
    std::string word;
    double angle = 0, x = 0, y = 0, peak_t = 0, peak_r = 0, shift = 0, lo = 0, hi = 0;
    bool not_moved = false;
    I iterations = -1, ierr = -1;
    Vec out;
    std::string printed;
};

class AlignImage : public testing::Test {
protected:
    void SetUp() override {
        reference_ = particle(kN, kN);
        I t = kT;
        inc2d_cart2cyl_get_sizes(kN, kN, kInner, kOuter, "FULL", t, p_, q_);
        polar_.assign(2 * p_ * q_, 0);
        ft_.assign(2 * kN * kN, 0);
        I err = 1;
        reference_to_ft(reference_, kN, kN, polar_, kT, kInner, kOuter, p_, q_, ft_, err);
        ASSERT_EQ(err, 0);
    }
    Aligned run(const Vec& input, std::string word, bool rotation_first, double max_shift = 8, double lo = -180,
                double hi = 180, I max_iterations = 6, bool debug = false, std::string_view interpolation = "BI") {
        Aligned a;
        a.shift = max_shift;
        a.lo = lo;
        a.hi = hi;
        // The blobs are all positive, so a pixel the call leaves at -1 is off by more than 1 and
        // fails every misfit limit used here.
        a.out.assign(kN * kN, -1);
        // scratch must hold a full complex image, 2 * 48 * 48 = 4608 values, or the polar
        // transform, whichever is larger. spectrum and pixels merely fill arguments and are passed
        // with two elements each.
        Vec scratch(std::max(2 * kN * kN, 2 * p_ * q_)), spectrum(2), pixels(2);
        std::string text(2, 'x');
        // Kept to prove, after the call, that the alignment leaves its input unchanged.
        const Vec copy = input;
        testing::internal::CaptureStdout();
        align_image(input, 3, kN, kN, a.out, scratch, polar_, ft_, kT, interpolation, word, rotation_first,
                    max_iterations, a.shift, a.lo, a.hi, a.angle, a.x, a.y, a.peak_t, a.peak_r, a.not_moved,
                    a.iterations, false, kInner, kOuter, false, false, 0, 0, false, false, 2, spectrum, spectrum,
                    spectrum, spectrum, pixels, 0, text, a.ierr, false, debug);
        a.printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(input, copy);
        a.word = word;
        return a;
    }
    double misfit(const Vec& out) const {
        double worst = 0;
        for (I k = 0; k < kN * kN; ++k) worst = std::max(worst, std::abs(out[k] - reference_[k]));
        return worst;
    }
    Vec reference_, polar_, ft_;
    I p_ = 0, q_ = 0;
};

TEST_F(AlignImage, BothSchemesBringARotatedShiftedParticleBack) {
    using testing_fft::Engine;
    const Vec input = particle(kN, kN, 20, 1.5, -2);
    for (auto [engine, rotation_first] : {std::pair{Engine::Fftw, false}, std::pair{Engine::Fftw, true},
                                          std::pair{Engine::Builtin, false}, std::pair{Engine::Builtin, true}}) {
        // Selects the engine for this pass. The reference transforms date from SetUp, before this
        // object exists, so all four passes share the same ones.
        const testing_fft::EngineScope scope(engine);
        SCOPED_TRACE(std::string(testing_fft::engine_name(engine)) + (rotation_first ? " rotation first" : " shift first"));
        const Aligned a = run(input, "ALIGN", rotation_first);
        ASSERT_EQ(a.ierr, 0) << a.printed;
        EXPECT_NEAR(a.angle, -20, kStep / 2);
        // The move that undoes (20, (1.5, -2)) is (-20, -R(20)(1.5, -2)).
        const double c = std::cos(20 * M_PI / 180), s = std::sin(20 * M_PI / 180);
        // With cos 20 = 0.940 and sin 20 = 0.342 the expected shift is about (-2.09, 1.37), not
        // simply (-1.5, 2), because the shift is applied after the rotation.
        EXPECT_NEAR(a.x, -(1.5 * c - (-2) * s), 0.3);
        EXPECT_NEAR(a.y, -(1.5 * s + (-2) * c), 0.3);
        // More than one iteration shows that the combined mode really repeats; 6 is the default
        // limit of run().
        EXPECT_GT(a.iterations, 1);
        EXPECT_LE(a.iterations, 6);
        EXPECT_LT(misfit(a.out), 0.15);
        EXPECT_FALSE(a.not_moved);
    }
}

TEST_F(AlignImage, SingleModesRunOneIteration) {
    struct Case {
        const char* word;
        Vec input;
        double angle, x, y;
    };
    // The expected values are the inverse of the move built into each input. HORIZONTAL shifts
    // along y, the index within a line, and VERTICAL along x. "1" must behave like TRANSLATIONAL.
    const Case cases[] = {
        {"TRANSLATIONAL", particle(kN, kN, 0, -2.5, 1.25), 0, 2.5, -1.25},
        {"1", particle(kN, kN, 0, -2.5, 1.25), 0, 2.5, -1.25},
        {"ROTATIONAL", particle(kN, kN, -35), 35, 0, 0},
        {"HORIZONTAL", particle(kN, kN, 0, 0, 3), 0, 0, -3},
        {"VERTICAL", particle(kN, kN, 0, 2, 0), 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Aligned a = run(c.input, c.word, false);
        ASSERT_EQ(a.ierr, 0) << a.printed;
        EXPECT_EQ(a.iterations, 1);
        // Where no rotation is expected the tolerance is 0, so the angle must be exactly 0;
        // otherwise it is 2.5 degrees.
        EXPECT_NEAR(a.angle, c.angle, c.angle == 0 ? 0 : kStep / 2);
        EXPECT_NEAR(a.x, c.x, 0.1);
        EXPECT_NEAR(a.y, c.y, 0.1);
        EXPECT_LT(misfit(a.out), 0.15);
    }
}

TEST_F(AlignImage, WordsAndDegenerateRanges) {
    const Vec input = particle(kN, kN, 0, 1, 1);
    // "A" without angle freedom is translational, without shift freedom rotational.
    Aligned a = run(input, "ALL", false, 8, 0, 0);
    EXPECT_EQ(a.ierr, 0);
    EXPECT_EQ(a.word, "TRANSLATIONAL");
    EXPECT_EQ(a.iterations, 1);
    a = run(input, "ALL", true, 0);
    EXPECT_EQ(a.ierr, 0);
    // Compares just the ten letters of ROTATIONAL, so anything after them in the word is ignored.
    EXPECT_EQ(a.word.substr(0, 10), "ROTATIONAL");
    // A span of 360 or more is the whole turn, written back.
    a = run(input, "T", false, 8, -90, 300);
    EXPECT_EQ(a.lo, -180);
    EXPECT_EQ(a.hi, 180);

    struct Bad {
        const char* word;
        bool rotation_first;
        double shift, lo, hi;
        const char* message;
    };
    // An explicit word without the freedom it needs is an error, whereas "ALL" above falls back to
    // the other mode. rotation_first decides which scheme is named in the message, and align_image
    // must add its own line after the failure.
    const Bad bad[] = {
        {"RX", true, 8, -180, 180, "**ERROR: Unrecognised option (ALIGN_ROT_SHIFT)\n          Option = RX\n"},
        {"ZZ", false, 8, -180, 180, "**ERROR: Unrecognised option (ALIGN_SHIFT_ROT)"},
        {"TRANSLATIONAL", false, 0, -180, 180, "**ERROR: Trans. alignment with 0 shift freedom\n          (ALIGN_SHIFT_ROT)"},
        {"ROTATIONAL", true, 8, 0, 0, "**ERROR: Rot. alignment with 0 degree freedom\n          (ALIGN_ROT_SHIFT)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.word);
        a = run(input, b.word, b.rotation_first, b.shift, b.lo, b.hi);
        EXPECT_EQ(a.ierr, 1);
        EXPECT_NE(a.printed.find(b.message), std::string::npos) << a.printed;
        EXPECT_NE(a.printed.find("align image (ALIGN_IMAGE)"), std::string::npos) << a.printed;
    }

    // "1" belongs to the shift-first scheme only.
    Vec out(kN * kN), scratch(2 * kN * kN), none(2);
    std::string word = "1", text(1, ' ');
    double shift = 5, lo = -10, hi = 10, angle, x, y, pt, pr;
    bool not_moved;
    I iterations, ierr = 0;
    testing::internal::CaptureStdout();
    // Called directly with the word that the shift-first scheme accepted as a translation in
    // SingleModesRunOneIteration. ierr starts at 0, so the 1 must be set here.
    align_rot_shift(input, 1, kN, kN, out, scratch, polar_, ft_, kT, "BI", word, 3, shift, lo, hi, angle, x, y, pt, pr,
                    not_moved, iterations, false, kInner, kOuter, false, false, 0, 0, false, false, 2, none, none, none,
                    none, none, 0, text, ierr, false, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("**ERROR: Unrecognised option (ALIGN_ROT_SHIFT)"),
              std::string::npos);
    EXPECT_EQ(ierr, 1);
}

TEST_F(AlignImage, TheReferenceItselfIsNotMoved) {
    const Aligned a = run(reference_, "TRANSLATIONAL", false);
    ASSERT_EQ(a.ierr, 0);
    EXPECT_NEAR(a.x, 0, 1e-9);
    EXPECT_NEAR(a.y, 0, 1e-9);
    EXPECT_LT(misfit(a.out), 1e-9);
    EXPECT_TRUE(a.not_moved) << a.x << " " << a.y;
    // Up to 6 iterations are allowed, but an input that already matches must stop after the first.
    // Debug output is switched on to check its three line headings.
    const Aligned b = run(reference_, "ALIGN", true, 8, -180, 180, 6, true, "SINC");
    ASSERT_EQ(b.ierr, 0);
    EXPECT_NEAR(b.angle, 0, 0.05);
    EXPECT_EQ(b.iterations, 1);
    EXPECT_NE(b.printed.find("**DEBUG: IMN1 =========== :"), std::string::npos);
    EXPECT_NE(b.printed.find("**DEBUG: XSHIF/ YSHIF/ CCC:"), std::string::npos);
    EXPECT_NE(b.printed.find("**DEBUG: ROT / PEAK       :"), std::string::npos);
}

TEST(AlignImageNoFourierOptions, ReportsTheFailureOfTheAlignment) {
    const Vec image = particle(kN, kN);
    Vec out(kN * kN), scratch(2 * kN * kN), polar(2), ft(2 * kN * kN);
    // The word has to stay unrecognised: polar holds two values and ft only zeros, which is no
    // reference for a real alignment. The test looks for the message of the outer function, so the
    // inner failure must be passed on.
    std::string word = "QQ", text(1, ' ');
    bool rotation_first = false, not_moved = false;
    double shift = 5, lo = -10, hi = 10, angle, x, y, pt, pr;
    I iterations = 0, ierr = 0;
    testing::internal::CaptureStdout();
    align_image_no_fourier_options(image, 1, kN, kN, out, scratch, polar, ft, kT, "BI", word, rotation_first, 3, shift,
                                   lo, hi, angle, x, y, pt, pr, not_moved, iterations, false, kInner, kOuter, text, ierr,
                                   false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(printed.find("**ERROR: Cannot align image (ALIGN_IMAGE_NO_FOURIER_OPTIONS)"), std::string::npos);
}

}  // namespace
}  // namespace kx
