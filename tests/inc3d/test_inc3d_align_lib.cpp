// Correlation functions, translational and rotational alignment of volumes against copies moved
// by known amounts.
#include "inc3d/inc3d_align_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "inc3d/ang_lib.h"

namespace {

using kx::testing_fft::Engine;
using kx::testing_fft::EngineScope;
using kx::testing_fft::printed;
using Vec = std::vector<double>;

// Positions are in voxels from the volume's centre, so one list draws the same object in volumes
// of any size.
struct Blob {
    double x, y, z, sigma, height;
};

// A sum of Gaussian blobs, positions relative to the centre (n/2 + 1 on each axis).
Vec blobs(std::int64_t nx, std::int64_t ny, std::int64_t nz, const std::vector<Blob>& list, double dx = 0,
          double dy = 0, double dz = 0) {
    // Values are stored with y running fastest, then x, then z. The index formulas in these tests
    // rely on that order; exchanging x and y would keep the length right but turn the object into
    // its mirror image.
    Vec v(static_cast<std::size_t>(nx * ny * nz));
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                // Taking dx off the coordinate moves the object by +dx. With ix counted from 1 the
                // centre is nx/2 + 1, voxel 9 for 16 and voxel 8 for 15, so an even side has one
                // more voxel before the centre than after it.
                const double px = static_cast<double>(ix - (nx / 2 + 1)) - dx,
                             py = static_cast<double>(iy - (ny / 2 + 1)) - dy,
                             pz = static_cast<double>(iz - (nz / 2 + 1)) - dz;
                double s = 0;
                for (const Blob& b : list) {
                    const double r2 = (px - b.x) * (px - b.x) + (py - b.y) * (py - b.y) + (pz - b.z) * (pz - b.z);
                    s += b.height * std::exp(-r2 / (2 * b.sigma * b.sigma));
                }
                v[static_cast<std::size_t>(iy - 1 + ny * ((ix - 1) + nx * (iz - 1)))] = s;
            }
    return v;
}

// An object without symmetry, well inside a sphere of radius 6.
const std::vector<Blob> kObject = {{0, 0, 0, 1.8, 1.0}, {4, 0.5, -1, 1.2, 0.8}, {-1, 3.5, 1, 1.3, 0.6},
                                   {0.5, -1, 4, 1.1, 0.9}, {-3, -2.5, -2, 1.0, 0.5}};

// v(i) = src(i - d), indices wrapped, on a cube of side n.
Vec cyclic(const Vec& src, std::int64_t n, double dx, double dy, double dz) {
    // The casts below cut the shifts to whole voxels, so only whole-number moves give the copy
    // asked for. What leaves on one side enters on the other, so no value of src is lost.
    Vec v(src.size());
    // In C++ the result of % keeps the sign of the dividend, so n is added and the remainder taken
    // again: with n = 16, -1 gives 15 and 17 gives 1.
    auto w = [n](std::int64_t i) { return ((i % n) + n) % n; };
    for (std::int64_t iz = 0; iz < n; ++iz)
        for (std::int64_t ix = 0; ix < n; ++ix)
            for (std::int64_t iy = 0; iy < n; ++iy)
                v[static_cast<std::size_t>(iy + n * (ix + n * iz))] = src[static_cast<std::size_t>(
                    w(iy - static_cast<std::int64_t>(dy)) +
                    n * (w(ix - static_cast<std::int64_t>(dx)) + n * w(iz - static_cast<std::int64_t>(dz))))];
    return v;
}

class inc3dAlign : public ::testing::TestWithParam<Engine> {
protected:
    // As a member of the fixture, the scope picks the engine before the test body starts and lasts
    // until the fixture is destroyed.
    EngineScope scope_{GetParam()};
};

TEST_P(inc3dAlign, TranslationFoundByTheCcfPeak) {
    struct Case {
        std::int64_t n;
        double dx, dy, dz;
        double want_x, want_y, want_z;
    };
    // The shift returned brings the moved copy back: minus the move, to the nearest voxel.
    const Case cases[] = {{16, 0, 0, 0, 0, 0, 0},        {16, 2, 0, -1, -2, 0, 1}, {15, -3, 1, 2, 3, -1, -2},
                          {16, 2.3, -1.4, 0.6, -2, 1, -1}, {15, -0.4, 0.45, 1.7, 0, 0, -2}};
    for (const Case& c : cases) {
        const Vec ref = blobs(c.n, c.n, c.n, kObject);
        // One fractional component is enough to draw the object afresh, because cyclic would cut
        // 2.3 to 2 and produce a different move.
        const bool whole = c.dx == std::round(c.dx) && c.dy == std::round(c.dy) && c.dz == std::round(c.dz);
        // Whole voxels: an exact cyclic copy; otherwise the object drawn at the moved place.
        const Vec vol = whole ? cyclic(ref, c.n, c.dx, c.dy, c.dz) : blobs(c.n, c.n, c.n, kObject, c.dx, c.dy, c.dz);
        Vec out(vol.size(), -1.0);
        // The shifts and ierr start with values that no case expects, so a call that returns
        // without setting them fails the checks below.
        double sx = 9, sy = 9, sz = 9, ccc = 0;
        std::int64_t ierr = 5;
        kx::inc3d_align_translational(vol, ref, out, c.n, c.n, c.n, sx, sy, sz, ccc, false, ierr);
        ASSERT_EQ(ierr, 0);
        // Compared exactly, because the shift has to be a whole number of voxels. A move of (2.3,
        // -1.4, 0.6) must give (-2, 1, -1), the opposite move rounded on each axis. A returned
        // -0.0 counts as equal to 0.
        EXPECT_EQ((std::vector<double>{sx, sy, sz}), (std::vector<double>{c.want_x, c.want_y, c.want_z}))
            << c.n << ": " << c.dx << "," << c.dy << "," << c.dz;
        if (whole) {
            // Moving a wrapped copy back restores every voxel, so the correlation is full and out
            // equals ref up to rounding.
            EXPECT_NEAR(ccc, 100.0, 1e-6);
            for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], ref[i], 1e-9);
        } else {
            // A whole-voxel shift leaves a remainder here: 2.3 moved back by 2 is still 0.3 off,
            // and -1.4 moved back by 1 is 0.4 off. The correlation therefore has to stay below 100
            // while remaining high.
            EXPECT_GT(ccc, 80.0);
            EXPECT_LT(ccc, 100.0);
        }
    }
}

TEST_P(inc3dAlign, VerbosePrintOutOfTheTranslation) {
    const std::int64_t n = 12;
    const Vec ref = blobs(n, n, n, kObject);
    // The copy is moved by +2 in x and -1 in z, so the printed lines must show -2.0 and 1.0: the
    // shift that undoes the move, not the move itself.
    const Vec vol = cyclic(ref, n, 2, 0, -1);
    Vec out(vol.size());
    double sx = 0, sy = 0, sz = 0, ccc = 0;
    std::int64_t ierr = 5;
    const std::string log =
        printed([&] { kx::inc3d_align_translational(vol, ref, out, n, n, n, sx, sy, sz, ccc, true, ierr); });
    const std::string pad(24, ' ');
    EXPECT_EQ(log, "\n" + pad + "Alignment shift in X direction      : -2.0\n" + pad +
                       "Alignment shift in Y direction      : 0.0\n" + pad +
                       "Alignment shift in Z direction      : 1.0\n" + pad +
                       "Alignment cross correlation CCC (%) :100.0\n");
}

TEST_P(inc3dAlign, CcfAndMcfOfAVolumeWithItselfPeakAtTheCentre) {
    for (std::int64_t n : {8, 9}) {
        // The three sides differ, 8 x 9 x 7 for n = 8, so axes exchanged inside the correlation
        // would put the peak at another index.
        const Vec v = blobs(n, n + 1, n - 1, kObject);
        for (bool mutual : {false, true}) {
            Vec f = v;  // the output may be an input
            std::int64_t ierr = 5;
            if (mutual) kx::inc3d_mcf(f, v, f, n, n + 1, n - 1, ierr);
            else kx::inc3d_ccf(f, v, f, n, n + 1, n - 1, ierr);
            ASSERT_EQ(ierr, 0);
            const std::size_t top = std::max_element(f.begin(), f.end()) - f.begin();
            const std::int64_t ny = n + 1, nx = n;
            // Zero shift lies at the centre voxel, counted from 0 here. For n = 8 that is iy 4, ix
            // 4, iz 3, at index 4 + 9 * (4 + 8 * 3) = 256.
            EXPECT_EQ(top, static_cast<std::size_t>((ny / 2) + ny * ((nx / 2) + nx * ((n - 1) / 2)))) << n << mutual;
            if (!mutual) {
                double sum2 = 0;
                for (double x : v) sum2 += x * x;
                // At zero shift the correlation of v with itself is its sum of squares; the
                // division by the voxel count pins down the scale of the CCF. For the MCF only the
                // place of the peak is checked.
                EXPECT_NEAR(f[top], sum2 / static_cast<double>(v.size()), 1e-9);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, inc3dAlign, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(kx::testing_fft::engine_name(info.param)); });

TEST(inc3dCcc, OnlyTheReferenceMaskCountsAndScaleDoesNot) {
    const Vec vol = {1, -2, 3, 4, 0.5, 7, 8, -1};
    Vec ref(vol.size());
    // The reference is vol times 2. A factor does not change the coefficient, and msd and mad of 0
    // show that the difference measures are free of the factor as well.
    for (std::size_t i = 0; i < vol.size(); ++i) ref[i] = 2 * vol[i];
    double ccc = 0, msd = 9, mad = 9;
    kx::inc3d_ccc_non_zero(vol, ref, 2, 2, 2, ccc, msd, mad);
    EXPECT_NEAR(ccc, 100, 1e-12);
    EXPECT_NEAR(msd, 0, 1e-12);
    EXPECT_NEAR(mad, 0, 1e-12);
    // Where ref is 0, vol never counts; an empty mask gives zeros, not a division by zero.
    Vec vol2 = vol, ref2 = ref;
    // Positions 1 and 6 leave the mask because ref is 0 there. The huge values that vol2 gets at
    // those places would ruin the coefficient if they counted, and vol3, with zeros there, must
    // give the same result.
    ref2[1] = ref2[6] = 0;
    vol2[1] = 1e6;
    vol2[6] = -3e5;
    Vec ref3 = ref;
    ref3[1] = ref3[6] = 0;
    Vec vol3 = vol;
    vol3[1] = vol3[6] = 0;
    double c2 = 0, c3 = 0;
    kx::inc3d_ccc_non_zero(vol2, ref2, 2, 2, 2, c2, msd, mad);
    kx::inc3d_ccc_non_zero(vol3, ref3, 2, 2, 2, c3, msd, mad);
    EXPECT_NEAR(c2, 100, 1e-12);
    EXPECT_NEAR(c2, c3, 1e-12);
    // ccc still holds the 100 of the first call, so a 0 here shows that an empty mask is written
    // out as a result and not just skipped.
    kx::inc3d_ccc_non_zero(vol, Vec(8, 0.0), 2, 2, 2, ccc, msd, mad);
    EXPECT_EQ((std::vector<double>{ccc, msd, mad}), (std::vector<double>{0, 0, 0}));
    // An offset changes the coefficient: it is not centred on the means.
    Vec shifted = vol;
    // With sums 20.5 for vol and 144.25 for its squares, the uncentred coefficient is (144.25 +
    // 205) / sqrt(144.25 * 1354.25), about 79 %. A coefficient centred on the means would still be
    // 100.
    for (double& x : shifted) x += 10;
    kx::inc3d_ccc_non_zero(shifted, ref, 2, 2, 2, ccc, msd, mad);
    EXPECT_LT(ccc, 99);
}

// The rotation R of a triple as the alignment returns it satisfies out(p) = vol(c + R(p - c)); a
// copy made with the triple's inverse is thus brought back by the triple itself.
double angle_between(const kx::rot_matrix& a, const kx::rot_matrix& b) {
    double tr = 0;  // trace of a^T b
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) tr += kx::mat_at(a, i, j) * kx::mat_at(b, i, j);
    // The trace of a rotation by an angle t is 1 + 2 cos t, so a 30 degree turn has trace 2.732
    // and gives back 30. The clamp is needed because rounding can push the cosine just past 1,
    // where acos returns NaN.
    return std::acos(std::clamp((tr - 1) / 2, -1.0, 1.0)) * 180 / 3.141592653589793;
}

TEST(inc3dRotational, AVolumeEqualToItsReferenceStaysPut) {
    const std::int64_t n = 24;
    Vec vol = blobs(n, n, n, kObject);
    const Vec ref = vol;
    Vec out(vol.size());
    std::int64_t it = 0, ierr = 5;
    // The 9s must not survive: with iterations allowed, the result has to be the zero rotation
    // whatever a, b and g held before the call.
    double a = 9, b = 9, g = 9, ccc = 0;
    std::string text(80, ' ');
    kx::inc3d_all_align_rotational(vol, ref, out, n, n, n, "XYZ", 5, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b, g, ccc,
                                   "TEST", false, text, ierr);
    ASSERT_EQ(ierr, 0);
    // Five iterations are allowed, but the first already finds nothing left to turn, so the loop
    // has to stop there.
    EXPECT_EQ(it, 1);
    kx::rot_matrix r{}, id{};
    kx::vec3 d{};
    kx::rotmatrix(a, b, g, r, d);
    kx::rotmatrix(0, 0, 0, id, d);
    // Matrices are compared instead of angles because different triples can stand for one
    // rotation: when the middle angle is 0, the outer two turn about the same axis.
    EXPECT_LT(angle_between(r, id), 1e-6);
    EXPECT_NEAR(ccc, 100, 1e-6);
    // The input volume must come back bit for bit as it went in.
    EXPECT_EQ(vol, ref);
}

TEST(inc3dRotational, OneAxisRotationIsFoundWithinAStep) {
    const std::int64_t n = 24;
    const Vec ref = blobs(n, n, n, kObject);
    struct Case {
        const char* axis;
        double ax, ay, az;
    };
    const Case cases[] = {{"Z", 0, 0, 30}, {"X", -25, 0, 0}, {"Y", 0, 40, 0}};
    for (const Case& c : cases) {
        // vol(p) = ref(c + Q(p - c)) with Q the axis rotation: the alignment must find the inverse.
        kx::rot_matrix q{};
        kx::vec3 d{};
        // inc3d_all_align_rotational takes an Euler triple, so the axis angles go through a matrix
        // to a, b, g. Called with 0 iterations, it searches for nothing and just writes src,
        // turned by that triple, to vol.
        kx::rm3d_rot_xyz_to_rotmatrix(c.ax, c.ay, c.az, q, d);
        double a = 0, b = 0, g = 0;
        kx::rotoeuler(q, a, b, g);
        Vec vol(ref.size()), src = ref;
        std::int64_t it = 0, ierr = 5;
        double ccc = 0;
        std::string text(80, ' ');
        kx::inc3d_all_align_rotational(src, ref, vol, n, n, n, "XYZ", 0, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b, g,
                                       ccc, "TEST", false, text, ierr);
        ASSERT_EQ(ierr, 0);
        Vec out(ref.size());
        double angle = 0, peak = 0, lo = -180, hi = 180;
        kx::inc3d_x_y_z_align_rotational(vol, ref, out, n, n, n, c.axis, 4, "BI", 1, 0, 0.45, angle, lo, hi, peak,
                                         "TEST", text, ierr);
        ASSERT_EQ(ierr, 0);
        // Only one of the three angles is non-zero in each case, so their sum is the applied
        // angle; the sign is reversed because the alignment returns the turn that undoes it.
        const double want = -(c.ax + c.ay + c.az);
        // The tolerance is one step of 7.5 degrees, a full turn divided by twice the side of 24.
        EXPECT_NEAR(angle, want, 360.0 / 48) << c.axis;
        // text went in as 80 blanks and holds a single one after the calls, so a caller cannot
        // count on its length being kept.
        EXPECT_EQ(text, " ");
    }
}

TEST(inc3dRotational, SectionsOfANonCubicVolumeAreTakenWithTheirOwnSizes) {
    // A turn about X works on sections of 26 by 30 and a turn about Y on sections of 22 by 30.
    // With three different sides, a size taken from the wrong axis cannot go unnoticed as it would
    // in a cube.
    const std::int64_t nx = 22, ny = 26, nz = 30;
    const Vec ref = blobs(nx, ny, nz, kObject);
    for (const char* axis : {"X", "Y"}) {
        const double ax = *axis == 'X' ? 20 : 0, ay = *axis == 'Y' ? -30 : 0;
        kx::rot_matrix q{};
        kx::vec3 d{};
        kx::rm3d_rot_xyz_to_rotmatrix(ax, ay, 0, q, d);
        double a = 0, b = 0, g = 0, ccc = 0;
        kx::rotoeuler(q, a, b, g);
        Vec src = ref, vol(ref.size()), out(ref.size());
        std::int64_t it = 0, ierr = 5;
        std::string text(80, ' ');
        kx::inc3d_all_align_rotational(src, ref, vol, nx, ny, nz, "XYZ", 0, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b,
                                       g, ccc, "TEST", false, text, ierr);
        double angle = 0, peak = 0, lo = -180, hi = 180;
        kx::inc3d_x_y_z_align_rotational(vol, ref, out, nx, ny, nz, axis, 4, "BI", 1, 0, 0.45, angle, lo, hi, peak,
                                         "TEST", text, ierr);
        ASSERT_EQ(ierr, 0);
        // The tolerance follows the smallest side: a full turn over 2 * 22 = 44 steps is about 8.2
        // degrees.
        EXPECT_NEAR(angle, -(ax + ay), 360.0 / 44) << axis;
    }
}

TEST(inc3dRotational, AnEulerRotatedCopyIsBroughtBack) {
    const std::int64_t n = 24;
    const Vec ref = blobs(n, n, n, kObject);
    struct Case {
        const char* mode;
        double t[3];
    };
    // Z-Y-Z steps ("ABG", "GBA") are checked on turns the Y step sees well.
    const Case cases[] = {{"XYZ", {20, 15, -10}}, {"XYZ", {-35, 25, 40}}, {"XYZ", {30, 20, -25}},
                          {"ABG", {40, 25, 0}},    {"GBA", {-30, 15, 0}}};
    for (const Case& c : cases) {
        const char* mode = c.mode;
        const double* t = c.t;
        // vol = ref rotated by the triple (the caller's triple applied with no iterations).
        Vec src = ref, vol(ref.size());
        // The alignment below writes the angles it finds into a, b and g, so the applied triple is
        // read again from t for the comparison.
        double a = t[0], b = t[1], g = t[2], ccc = 0;
        std::int64_t it = 0, ierr = 5;
        std::string text(80, ' ');
        kx::inc3d_all_align_rotational(src, ref, vol, n, n, n, "XYZ", 0, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b, g,
                                       ccc, "TEST", false, text, ierr);
        ASSERT_EQ(ierr, 0);
        Vec out(ref.size());
        kx::inc3d_all_align_rotational(vol, ref, out, n, n, n, mode, 8, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b, g,
                                       ccc, "TEST", false, text, ierr);
        ASSERT_EQ(ierr, 0);
        // The found rotation undoes the applied one: R_applied · R_found = identity.
        kx::rot_matrix applied{}, found{}, prod{}, id{};
        kx::vec3 d{};
        kx::rotmatrix(t[0], t[1], t[2], applied, d);
        kx::rotmatrix(a, b, g, found, d);
        // The first call gives vol(p) = ref(c + A(p - c)) and the second out(p) = vol(c + F(p -
        // c)), which together is ref(c + AF(p - c)). The product in this order has to be the
        // identity for out to match ref.
        kx::mulrotmat(applied, found, prod);
        kx::rotmatrix(0, 0, 0, id, d);
        EXPECT_LT(angle_between(prod, id), 360.0 / 48) << mode << " " << t[0] << "," << t[1] << "," << t[2];
        // The volume has been resampled twice by now, so a correlation above 95 is asked for and
        // not a full 100.
        EXPECT_GT(ccc, 95);
    }
}

TEST(inc3dRotational, CombinedAlignmentOfARotatedAndShiftedCopy) {
    const std::int64_t n = 24;
    const Vec ref = blobs(n, n, n, kObject);
    // The object is drawn off centre and then turned about the centre by the next call, so the
    // shift to be found is not simply minus (2, -1, 1). The correlation is checked instead of sx,
    // sy and sz.
    Vec src = blobs(n, n, n, kObject, 2, -1, 1), vol(ref.size());
    double a = 0, b = 0, g = 25, ccc = 0, sx = 0, sy = 0, sz = 0;
    std::int64_t it = 0, ierr = 5, over = 2;
    std::string text(80, ' ');
    kx::inc3d_all_align_rotational(src, ref, vol, n, n, n, "XYZ", 0, it, 4, "BI", 1, 0, 0.45, -180, 180, a, b, g, ccc,
                                   "TEST", false, text, ierr);
    Vec out(ref.size());
    const std::string log = printed([&] {
        kx::inc3d_total_align_rot_transl(vol, ref, out, n, n, n, "TOTAL", 4, it, over, "BI", 1, 0, 0.45, -180, 180,
                                         a, b, g, sx, sy, sz, ccc, "TEST", false, " ", ierr);
    });
    ASSERT_EQ(ierr, 0);
    // The total alignment changes the value passed as over, here from 2 to 6, which is why it
    // needs a variable. The second call below starts from the 6.
    EXPECT_EQ(over, 6);
    EXPECT_GT(ccc, 95) << log;
    // The absent warning means that the four iterations allowed must be enough for this object.
    EXPECT_EQ(log.find("did NOT yet stabilize"), std::string::npos) << log;

    // Without TOT: one rotational pass, no shift, no warning.
    Vec vol2 = blobs(n, n, n, kObject, 3, 0, 0);
    const std::string one = printed([&] {
        kx::inc3d_total_align_rot_transl(vol2, ref, out, n, n, n, "ROT", 2, it, over, "BI", 1, 0, 0.45, -180, 180, a,
                                         b, g, sx, sy, sz, ccc, "TEST", false, " ", ierr);
    });
    ASSERT_EQ(ierr, 0);
    // sx, sy and sz still hold what the first alignment returned, so zeros show that a pass
    // without shifts resets them. The object is 3 voxels off in x, and that must not be reported.
    EXPECT_EQ((std::vector<double>{sx, sy, sz}), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(one, "");
}

TEST(inc3dRotational, RefusalsAreReported) {
    const std::int64_t n = 8;
    Vec vol(n * n * n, 1.0), ref = vol, out = vol;
    std::int64_t it = 0, ierr = 0;
    double a = 0, b = 0, g = 0, ccc = 0;
    std::string text(80, ' ');
    std::string log = printed([&] {
        kx::inc3d_all_align_rotational(vol, ref, out, n, n, n, "QQQ", 1, it, 4, "BI", 1, 0, 0, -180, 180, a, b, g, ccc,
                                       "TEST", false, text, ierr);
    });
    // ierr went in as 0, so the 1 can only come from the refusal itself.
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(log, "\n **ERROR: Invalid mode of operation = QQQ (INC3D_ALL_ALIGN_ROTATIONAL)\n");
    // One value short of the 8 * 8 * 8 = 512 voxels. Only the end of the message is matched, so
    // the test does not depend on how the array and its sizes are worded.
    Vec shorter(n * n * n - 1);
    double sx = 0, sy = 0, sz = 0;
    log = printed([&] { kx::inc3d_align_translational(shorter, ref, out, n, n, n, sx, sy, sz, ccc, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(log.find("does not fit its array (INC3D_ALIGN_TRANSLATIONAL)"), std::string::npos) << log;
}

}  // namespace
