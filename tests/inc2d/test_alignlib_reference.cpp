// Reference preparation: both transforms against the routines they are made of, the choice of
// one filter, the cut-off radius and edge conversion and mask choice, and the debug dumps.
#include "inc2d/alignlib_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "align_fixtures.h"
#include "inc2d/dadadulib_bandpass.h"
#include "inc2d/interpol_polar.h"
#include "inc3d/3d_dadadulib_arithm.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using Vec = std::vector<double>;
using I = std::int64_t;
using align_test::TempRoot;

// Checks prepare_reference by building the filtered image and both of its transforms a second time
// from lower-level routines. The fixture works out the polar sizes p_ and q_ before each test, and
// run hands them over with debug set and returns the filtered image. That image is compared first,
// and expected_transforms then gives the polar and 2D transforms it should lead to. Width and
// height differ, so exchanging them would show in the results.
constexpr I kNx = 64, kNy = 32, kT = 2;
constexpr double kInner = 2, kOuter = 12;

// Pixels are stored with y running fastest, at iy - 1 + kNy * (ix - 1). The off-centre, stretched
// Gaussian has no symmetry that could hide a flipped axis, and the sine wave adds finer detail for
// the filters to act on.
Vec blob() {
    Vec v(kNx * kNy);
    for (I ix = 1; ix <= kNx; ++ix)
        for (I iy = 1; iy <= kNy; ++iy) {
            const double x = ix - 30.5, y = iy - 18.0;
            v[iy - 1 + kNy * (ix - 1)] = std::exp(-(x * x + 2 * y * y) / 20.0) + 0.3 * std::sin(0.9 * ix + 0.4 * iy);
        }
    return v;
}

// The transforms made straight from their parts.
void expected_transforms(const Vec& image, Vec& polar, Vec& ft2d) {
    I p = 0, q = 0, t = kT;
    inc2d_cart2cyl_get_sizes(kNx, kNy, kInner, kOuter, "FULL", t, p, q);
    polar.assign(2 * p * q, 0.0);
    // t goes in as a variable, so it is set again to let both calls start from kT.
    t = kT;
    inc2d_cart_2_cyl(image, polar, kNx, kNy, kInner, kOuter, p, q, "FULL", true, t);
    // Expands p * q real values to complex pairs in the same array, which is why polar was given 2
    // * p * q values.
    real_to_complex(polar, polar, p * q);
    I err = 0;
    inc2d_fft1d(polar, p, q, true, false, err);
    ft2d.assign(2 * kNx * kNy, 0.0);
    real_to_complex(image, ft2d, kNx * kNy);
    I nx = kNx, ny = kNy;
    inc2d_fft2d(ft2d, nx, ny, true, true, false, err);
}

// The arrays may be longer than n, but not shorter. The size checks come first because the loop
// indexes both, and it stops at the first value that differs.
void expect_near(const Vec& a, const Vec& b, std::size_t n) {
    ASSERT_GE(a.size(), n);
    ASSERT_GE(b.size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(a[i], b[i], 1e-9) << "at " << i;
}

class PrepareReference : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<TempRoot>("prepref");
        dir_ = root_->work();
        I t = kT;
        inc2d_cart2cyl_get_sizes(kNx, kNy, kInner, kOuter, "FULL", t, p_, q_);
    }
    void TearDown() override { root_.reset(); }
    // The table of cases fills this by position, so the order of the fields matters. The defaults
    // switch every filter off, which makes run({}) the unfiltered case.
    struct Flags {
        bool frn = false, lowpass = false, bandpass = false, cutoff = false;
        double radius = 0, edge = 0;
    };
    // Runs the preparation with debug set; returns the filtered copy.
    Vec run(const Flags& f, Vec& polar, Vec& ft2d, I& ierr) {
        const Vec ref = blob();
        // filtered has room for complex values during the work. Only the first kNx * kNy values
        // are the real image, hence the resize before returning.
        Vec filtered(2 * kNx * kNy), spectrum(kNx), pixels(kNx);
        polar.assign(2 * p_ * q_, 0.0);
        ft2d.assign(2 * kNx * kNy, 0.0);
        prepare_reference(ref, filtered, kNx, kNy, kT, polar, ft2d, f.frn, kInner, kOuter, p_, q_, true, kNx / 2,
                          spectrum, pixels, f.lowpass, f.bandpass, 0.4, 0.05, f.cutoff, f.radius, f.edge, true, ierr);
        EXPECT_EQ(ref, blob());
        filtered.resize(kNx * kNy);
        return filtered;
    }
    std::unique_ptr<TempRoot> root_;
    fs::path dir_;
    I p_ = 0, q_ = 0;
};

TEST_F(PrepareReference, NoFilterGivesTheTransformsOfTheReferenceAndNoDump) {
    Vec polar, ft2d, want_polar, want_ft;
    I ierr = 1;
    const Vec filtered = run({}, polar, ft2d, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(filtered, blob());
    expected_transforms(blob(), want_polar, want_ft);
    expect_near(polar, want_polar, want_polar.size());
    expect_near(ft2d, want_ft, want_ft.size());
    // Debug is on in run, so an empty directory means that a dump depends on a filter having run
    // as well.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PrepareReference, OnlyTheFirstFilterRunsAndIsDumped) {
    // Low-pass and band-pass share this routine: a low limit of 0 with transmission 1 keeps the
    // low frequencies, while 0.05 with transmission 0 removes them.
    auto gauss = [](double low, double transmit, double high) {
        Vec v = blob();
        I err = 0;
        inc2d_bandpass_filter_real(v, v, kNx, kNy, low, transmit, high, err);
        return v;
    };
    // The cut-off done by hand: forward transform, multiplication by a circle in Fourier space,
    // transform back, then the real part. v holds complex values until the final resize.
    auto cut = [](const char* mode, double p1, double p2) {
        Vec v(2 * kNx * kNy);
        real_to_complex(blob(), v, kNx * kNy);
        I nx = kNx, ny = kNy, err = 0;
        inc2d_fft2d(v, nx, ny, true, true, false, err);
        const std::array<double, 2> params{p1, p2};
        inc3d_arithm(v, v, kNx, kNy, 1, true, mode, params, err);
        inc2d_fft2d(v, nx, ny, false, true, false, err);
        complex_to_real(v, v, kNx * kNy);
        v.resize(kNx * kNy);
        return v;
    };
    struct Case {
        const char* what;
        Flags flags;
        Vec want;
        const char* dump;
    };
    // The first row sets all three flags, so its expected image shows which filter takes
    // precedence. The other rows set one flag each.
    const Case cases[] = {
        {"low-pass wins over band-pass and cut-off", {false, true, true, true, 0.5, 0}, gauss(0, 1, 0.4),
         "test_lowpass_ref"},
        {"band-pass", {false, false, true, false, 0, 0}, gauss(0.05, 0, 0.4), "test_bandpass_ref"},
        // 0.5 of 64 x 32 is 8 pixels; an edge of exactly 0 is the soft circle.
        {"cut-off, fraction, soft", {false, false, false, true, 0.5, 0}, cut("SOFTCIRCLE", 8, 0),
         "test_hf_cutoff_ref"},
        // radius 20 pixels, edge 0.0625 of 32 = 2 pixels: the hard circle of 20 - 8.
        {"cut-off, pixels, hard", {false, false, false, true, 20, 0.0625}, cut("CIRCLE", 12, 0.0625),
         "test_hf_cutoff_ref"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cut-off cases write the same dump name, so a file left by the earlier one would
        // satisfy the later check.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        Vec polar, ft2d, want_polar, want_ft;
        I ierr = 1;
        const Vec filtered = run(c.flags, polar, ft2d, ierr);
        ASSERT_EQ(ierr, 0);
        expect_near(filtered, c.want, c.want.size());
        // The transforms are expected from the filtered image, so a routine that transformed the
        // untouched reference would fail here.
        expected_transforms(c.want, want_polar, want_ft);
        expect_near(ft2d, want_ft, want_ft.size());
        expect_near(polar, want_polar, want_polar.size());
        EXPECT_TRUE(fs::exists(std::string(c.dump) + ".hed"));
        EXPECT_TRUE(fs::exists(std::string(c.dump) + ".img"));
    }
}

TEST_F(PrepareReference, FourierRingNormalisationIsTheWhiteningFilter) {
    Vec want = blob(), spectrum(kNx);
    // The resize keeps the image in the first half and fills the rest with zeros, giving the
    // filter a buffer of complex size.
    want.resize(2 * kNx * kNy);
    I err = 1;
    inc2d_bandpass_frn_real(want, "REAL", kNx, kNy, true, kNx / 2, spectrum, true, false, 0.4, 0.05, err);
    ASSERT_EQ(err, 0);
    want.resize(kNx * kNy);
    Vec polar, ft2d;
    I ierr = 1;
    Flags f;
    // Both flags are set, yet one combined call gives the expected image and the dump carries the
    // name of the ring normalisation. The low-pass is thus part of that step and not a second
    // filter.
    f.frn = f.lowpass = true;
    const Vec filtered = run(f, polar, ft2d, ierr);
    ASSERT_EQ(ierr, 0);
    expect_near(filtered, want, want.size());
    EXPECT_TRUE(fs::exists("test_bandpass_frn_ref.hed"));
}

TEST_F(PrepareReference, PolarSizesThatDoNotMatchAreRefused) {
    const Vec ref = blob();
    Vec filtered(2 * kNx * kNy), polar(2 * p_ * q_ + 64), ft2d(2 * kNx * kNy), spectrum(kNx), pixels(kNx);
    // Starts at 0, unlike in the other tests, because here the call must write the 1.
    I ierr = 0;
    testing::internal::CaptureStdout();
    // q_ + 1 disagrees with the size that follows from the radii and kT, while p_ is correct.
    prepare_reference(ref, filtered, kNx, kNy, kT, polar, ft2d, false, kInner, kOuter, p_, q_ + 1, false, 0,
                      spectrum, pixels, false, false, 0, 0, false, 0, 0, false, ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("**ERROR: Cannot create Fourier transforms of reference"), std::string::npos) << out;
    EXPECT_NE(out.find("         (PREPARE_REFERENCE)"), std::string::npos) << out;
    I err = 0;
    // Now the polar sizes are right but the 2D output has 10 values where 2 * 64 * 32 = 4096 are
    // needed, so this call is refused for its buffer.
    reference_to_ft(ref, kNx, kNy, polar, kT, kInner, kOuter, p_, q_, std::span<double>(ft2d).first(10), err);
    EXPECT_EQ(err, 1);
}

}  // namespace
}  // namespace kx
