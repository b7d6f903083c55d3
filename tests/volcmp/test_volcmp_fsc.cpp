// FSC between two transforms, isotropic and split by the polar angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "inc3d/inc3d_fft_lib.h"
#include "volcmp/volcmp_fsc.h"

namespace kx {
namespace {

// Holds the output arrays of one FSC call, one entry per shell, with index 0 for the zero
// frequency. The parentheses in the constructor matter: count(n) makes n zeroed entries, while
// count{n} would make a single entry holding n.
struct Curves {
    explicit Curves(std::int64_t n) : count(n), p1(n), p2(n), fsc(n), info(n) {}
    std::vector<std::int64_t> count;
    std::vector<double> p1, p2, fsc, info;
};

// Gives the centred transform of a real noise volume. Values lie as real and imaginary pairs, so
// the step of 2 fills the real parts and leaves the imaginary ones at 0. A fixed seed makes the
// same volume on each run, and different seeds give unrelated volumes.
std::vector<double> noise_transform(std::int64_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    std::vector<double> v(2 * n * n * n, 0.0);
    for (std::size_t k = 0; k < v.size(); k += 2) v[k] = g(gen);
    std::int64_t ierr = 0;
    inc3d_fft(v, n, n, n, true, ierr);
    // This has to be EXPECT, since ASSERT returns without a value and does not compile in a
    // function that returns a vector.
    EXPECT_EQ(ierr, 0);
    return v;
}

// The shell count is passed by value here because the routine may set its own argument to 0; the
// caller's number, which also sizes its loops, stays as it was.
Curves run(const std::vector<double>& a, const std::vector<double>& b, std::int64_t n, std::int64_t nring,
           bool no_norm = false) {
    Curves c(nring);
    double total = 0.0;
    inc3d_find_fsc_twixt_3dfts_x(a, b, n, n, n, nring, c.count, c.p1, c.p2, c.fsc, c.info, total, no_norm, false);
    return c;
}

TEST(VolcmpFsc, SelfNegativeAndNoise) {
    const std::int64_t n = 32, nring = 16;
    const auto a = noise_transform(n, 1), b = noise_transform(n, 2);
    std::vector<double> neg(a);
    for (double& v : neg) v = -v;
    // Negating the transform turns the sign of each product, so the same volume gives the extremes
    // 1 and -1, with unrelated noise between them.
    const Curves self = run(a, a, n, nring), anti = run(a, neg, n, nring), noise = run(a, b, n, nring);
    double mean = 0.0;
    for (std::int64_t s = 0; s < nring; ++s) {
        EXPECT_NEAR(self.fsc[s], 1.0, 1e-12) << s;
        // Shell 0 holds only the zero frequency and reads 1 even against the negated volume; the
        // sign shows from shell 1 on.
        EXPECT_NEAR(anti.fsc[s], s == 0 ? 1.0 : -1.0, 1e-12) << s;
        EXPECT_DOUBLE_EQ(self.info[s], 0.0);
        // Shells 0 and 1 are left out of the mean because they hold just 1 and 18 voxels, where
        // unrelated noise can correlate strongly by chance. The sum thus covers nring - 2 = 14
        // shells.
        if (s > 1) mean += std::fabs(noise.fsc[s]);
    }
    EXPECT_LT(mean / (nring - 2), 0.1);
}

TEST(VolcmpFsc, ShellMembershipAndEmptyShells) {
    const std::int64_t n = 8, nring = 4;
    std::vector<double> a(2 * n * n * n, 1.0), zero(2 * n * n * n, 0.0);
    const Curves c = run(a, a, n, nring);
    EXPECT_EQ(c.count[0], 1);
    // The next distance, sqrt(3) or about 1.73, already belongs to shell 2, so the eight corner
    // neighbours must not be counted here.
    EXPECT_EQ(c.count[1], 18);  // 6 at distance 1 and 12 at sqrt(2)
    // An all-zero partner makes the normalising product 0. The curve must then read 0 and not the
    // NaN that a plain division would give.
    const Curves z = run(a, zero, n, nring);
    for (std::int64_t s = 0; s < nring; ++s) {
        EXPECT_EQ(z.fsc[s], 0.0);
        EXPECT_EQ(z.info[s], 0.0);
        EXPECT_EQ(z.p2[s], 0.0);
    }
    // More shells than the cube holds: the outermost ones stay empty and zero.
    const Curves wide = run(a, a, 2, 6);
    // In a cube of side 2 no voxel is further than sqrt(3) from the centre, so shell 4 cannot
    // receive one.
    EXPECT_EQ(wide.count[4], 0);
    EXPECT_EQ(wide.fsc[4], 0.0);
}

TEST(VolcmpFsc, NoNormalisationOfConstantVolumes) {
    const std::int64_t n = 8, nring = 4;
    const double v = 2.0;
    std::vector<double> a(2 * n * n * n, 0.0);
    // A constant volume has all its signal in the zero frequency, so only shell 0 can be nonzero
    // and its value can be worked out by hand.
    for (std::size_t k = 0; k < a.size(); k += 2) a[k] = v;
    std::int64_t ierr = 0;
    inc3d_fft(a, n, n, n, true, ierr);
    ASSERT_EQ(ierr, 0);
    const Curves c = run(a, a, n, nring, true);
    // The zero frequency sits at index n/2 on each axis, counted from 0. For n = 8 that is 2 * (4
    // + 32 + 256) = 584, the real part of the centre voxel.
    const double f0 = a[2 * ((n / 2) + n * (n / 2) + n * n * (n / 2))];
    // Without normalisation the shell sum is divided by the voxel count, 512 here, and a fixed
    // factor, and not by the power of the two volumes. The tolerance is scaled by the value
    // because the result is not confined to the range -1 to 1.
    EXPECT_NEAR(c.fsc[0], f0 * f0 / (n * n * n * 2.14335), 1e-9 * std::fabs(c.fsc[0]));
    for (std::int64_t s = 1; s < nring; ++s) EXPECT_NEAR(c.fsc[s], 0.0, 1e-9);
}

TEST(VolcmpFsc, AnisotropicSubsets) {
    const std::int64_t n = 16;
    // 60 and 30 degrees split the voxels into two subsets; 0 switches the split off.
    for (double theta : {60.0, 30.0, 0.0}) {
        // The shell count is set afresh for each angle because the routine takes it by reference
        // and may change it.
        std::int64_t nring = 8;
        const auto a = noise_transform(n, 3);
        Curves all(nring), low(nring), high(nring);
        double total = 0.0;
        testing::internal::CaptureStdout();
        inc3d_find_fsc_twixt_3dfts_anisotropic(a, a, n, n, n, nring, all.count, all.p1, all.p2, all.fsc, all.info,
                                               low.count, low.p1, low.p2, low.fsc, low.info, high.count, high.p1,
                                               high.p2, high.fsc, high.info, theta, total, false);
        const std::string out = testing::internal::GetCapturedStdout();
        std::int64_t nall = 0, nlow = 0, nhigh = 0;
        for (std::int64_t s = 0; s < nring; ++s) {
            nall += all.count[s];
            nlow += low.count[s];
            nhigh += high.count[s];
            // The volume is compared with itself, so the curve over all voxels must be 1 in each
            // shell whatever the angle.
            EXPECT_NEAR(all.fsc[s], 1.0, 1e-12);
            EXPECT_EQ(low.info[s], 0.0);
        }
        if (theta <= 0.0) {
            // Without a split both subsets stay empty and no counter is printed, while the curve
            // over all voxels is still computed.
            EXPECT_EQ(nlow + nhigh, 0);
            EXPECT_EQ(out, "");
            continue;
        }
        // Each voxel counted in the shells must fall into exactly one subset; a voxel on the
        // limiting angle may be neither lost nor counted twice.
        EXPECT_EQ(nlow + nhigh, nall);
        EXPECT_EQ(low.count[0], 1);  // the zero frequency has beta 0
        // The angle is named in the message only when it is 60; the other angle gets the shorter
        // wording.
        const std::string expect =
            theta == 60.0 ? "\n Number of side-view voxels (Beta>60) = " : "\n Number of side-view voxels = ";
        EXPECT_EQ(out.rfind(expect, 0), 0u) << out;
        EXPECT_NE(out.find(std::to_string(nhigh) + "\n"), std::string::npos);
    }
}

TEST(VolcmpFsc, ShortArraysAreRefused) {
    const std::int64_t n = 4;
    std::vector<double> a(2 * n * n * n, 1.0);
    // The arrays hold two shells while three are asked for. The routine must print an error and
    // set the count to 0, which is how a caller learns that there is no curve.
    Curves c(2);
    std::int64_t nring = 3;
    double total = 0.0;
    testing::internal::CaptureStdout();
    inc3d_find_fsc_twixt_3dfts_x(a, a, n, n, n, nring, c.count, c.p1, c.p2, c.fsc, c.info, total, false, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("**ERROR"), std::string::npos);
    EXPECT_EQ(nring, 0);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(VolcmpFsc, DebugBlocks) {
    const std::int64_t n = 4;
    std::vector<double> a(2 * n * n * n, 1.0);
    Curves c(2);
    // Two shells are enough here: the headings say 1-64 whatever the number of shells.
    std::int64_t nring = 2;
    double total = 0.0;
    testing::internal::CaptureStdout();
    inc3d_find_fsc_twixt_3dfts_x(a, a, n, n, n, nring, c.count, c.p1, c.p2, c.fsc, c.info, total, false, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\n **DEBUG: FSC (1-64)\n\n", 0), 0u) << out;
    const std::string second = "\n\n **DEBUG: CROSS_INFORMATION* N(1-64)\n\n\n";
    // The products must come after the FSC block, so the search is for the complete second heading
    // with its empty lines.
    const auto p = out.find(second);
    ASSERT_NE(p, std::string::npos) << out;
    // One record of the products follows.
    EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(p + second.size()), out.end(), '\n'), 1) << out;
}

}  // namespace
}  // namespace kx

#include "inc3d/3d_dadadulib_fsc.h"
#include "volcmp/volcmp_spectrum.h"

namespace kx {
namespace {

// Two correlated real volumes, transformed both ways: centred (expanded to complex) and as half
// spectra.
struct Pair {
    // The centred arrays hold two values for each voxel. The half arrays hold only part of the
    // spectrum, with a length given by volcmp_half_spectrum_values.
    std::vector<double> centred1, centred2, half1, half2;
};

Pair transformed_pair(std::int64_t nx, std::int64_t ny, std::int64_t nz, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    const auto voxels = static_cast<std::size_t>(nx * ny * nz);
    const auto half = static_cast<std::size_t>(volcmp_half_spectrum_values(nx, ny, nz));
    Pair p{std::vector<double>(2 * voxels, 0.0), std::vector<double>(2 * voxels, 0.0), std::vector<double>(half),
           std::vector<double>(half)};
    // ready fixes the volume size for the forward calls below, which receive only the array, so it
    // has to come first.
    VolcmpHalfTransform t;
    EXPECT_TRUE(t.ready(nx, ny, nz));
    for (std::size_t i = 0; i < voxels; ++i) {
        // The second volume shares part of the first: the correlation is 0.6 / sqrt(1.36), about
        // 0.51. The curves therefore stay away from 0 and 1, where a wrong weight in a shell could
        // go unnoticed.
        const double a = g(gen), b = 0.6 * a + g(gen);
        // Both forms start from the same voxels. The half arrays take them packed from index 0 and
        // are transformed in place, so they must be at least as long as the voxel count.
        p.centred1[2 * i] = p.half1[i] = a;
        p.centred2[2 * i] = p.half2[i] = b;
    }
    std::int64_t ierr = 0;
    inc3d_fft(p.centred1, nx, ny, nz, true, ierr);
    EXPECT_EQ(ierr, 0);
    inc3d_fft(p.centred2, nx, ny, nz, true, ierr);
    EXPECT_EQ(ierr, 0);
    t.forward(p.half1);
    t.forward(p.half2);
    return p;
}

// Voxel counts must agree exactly, while sums may differ by rounding because the two routines add
// in different orders. The powers use a purely relative limit; the information also gets an
// absolute part for values near 0.
void expect_same_curves(const Curves& want, const Curves& got, std::int64_t nring, const char* what) {
    for (std::int64_t s = 0; s < nring; ++s) {
        EXPECT_EQ(got.count[s], want.count[s]) << what << " shell " << s;
        EXPECT_NEAR(got.fsc[s], want.fsc[s], 1e-11) << what << " shell " << s;
        EXPECT_NEAR(got.info[s], want.info[s], 1e-9 * (1 + std::fabs(want.info[s]))) << what << " shell " << s;
        EXPECT_NEAR(got.p1[s], want.p1[s], 1e-11 * want.p1[s]) << what << " shell " << s;
        EXPECT_NEAR(got.p2[s], want.p2[s], 1e-11 * want.p2[s]) << what << " shell " << s;
    }
}

// The half spectra give the curves of the centred transforms in every mode: even and odd sizes,
// images, and more shells than the smallest axis holds, so that the Nyquist line of an even y
// axis, which stands for itself alone, lies within the shells.
TEST(VolcmpHalfSpectra, CurvesOfTheCentredTransforms) {
    struct Case {
        std::int64_t nx, ny, nz, nring;
    };
    // In 8x8x8 with four shells the Nyquist distance 4 lies outside shells 0 to 3. In 10x4x1 the y
    // Nyquist distance is 2 and lies inside, so counting that line twice would show up in the
    // voxel counts.
    for (const Case c : {Case{8, 8, 8, 4}, Case{9, 7, 6, 3}, Case{6, 10, 5, 2}, Case{10, 9, 7, 6}, Case{12, 6, 10, 5},
                         Case{12, 9, 1, 4}, Case{9, 12, 1, 6}, Case{10, 4, 1, 4}, Case{16, 16, 16, 8}}) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz));
        const Pair p = transformed_pair(c.nx, c.ny, c.nz, static_cast<unsigned>(c.nx * 100 + c.ny * 10 + c.nz));
        for (bool no_norm : {false, true}) {
            Curves want(c.nring), got(c.nring);
            // Each routine gets its own shell count, since both take it by reference; a refusal by
            // one then shows as a difference at the ASSERT below.
            std::int64_t n1 = c.nring, n2 = c.nring;
            double t1 = 0, t2 = 0;
            inc3d_find_fsc_twixt_3dfts_x(p.centred1, p.centred2, c.nx, c.ny, c.nz, n1, want.count, want.p1, want.p2,
                                         want.fsc, want.info, t1, no_norm, false);
            volcmp_half_fsc(p.half1, p.half2, c.nx, c.ny, c.nz, n2, got.count, got.p1, got.p2, got.fsc, got.info, t2,
                            no_norm, false);
            ASSERT_EQ(n2, n1);
            EXPECT_NEAR(t2, t1, 1e-9 * (1 + std::fabs(t1)));
            // Unnormalised values grow with the volume, so their limit is scaled by the expected
            // value; normalised ones keep the plain limit.
            for (std::int64_t s = 0; s < c.nring; ++s)
                EXPECT_NEAR(got.fsc[s], want.fsc[s], 1e-11 * (no_norm ? std::fabs(want.fsc[s]) + 1 : 1)) << s;
            if (!no_norm) expect_same_curves(want, got, c.nring, "isotropic");
        }
        for (double theta : {60.0, 45.0}) {
            Curves all[2] = {Curves(c.nring), Curves(c.nring)}, low[2] = {Curves(c.nring), Curves(c.nring)},
                   high[2] = {Curves(c.nring), Curves(c.nring)};
            std::string out[2];
            for (int k = 0; k < 2; ++k) {
                std::int64_t n = c.nring;
                double total = 0;
                // Both routines must keep the same parameter list, or this choice between them no
                // longer compiles. Index 0 is the centred routine, whose results serve as the
                // reference, and index 1 the half-spectrum one.
                auto* const split = k == 0 ? inc3d_find_fsc_twixt_3dfts_anisotropic : volcmp_half_fsc_anisotropic;
                const std::vector<double>& a = k == 0 ? p.centred1 : p.half1;
                const std::vector<double>& b = k == 0 ? p.centred2 : p.half2;
                testing::internal::CaptureStdout();
                split(a, b, c.nx, c.ny, c.nz, n, all[k].count, all[k].p1, all[k].p2, all[k].fsc, all[k].info,
                      low[k].count, low[k].p1, low[k].p2, low[k].fsc, low[k].info, high[k].count, high[k].p1,
                      high[k].p2, high[k].fsc, high[k].info, theta, total, false);
                out[k] = testing::internal::GetCapturedStdout();
            }
            EXPECT_EQ(out[1], out[0]);  // the voxel counters of both sets
            expect_same_curves(all[0], all[1], c.nring, "all");
            expect_same_curves(low[0], low[1], c.nring, "low beta");
            expect_same_curves(high[0], high[1], c.nring, "high beta");
        }
        std::vector<double> fspr[2] = {std::vector<double>(c.nring), std::vector<double>(c.nring)},
                            dpr[2] = {std::vector<double>(c.nring), std::vector<double>(c.nring)};
        std::int64_t n1 = c.nring, n2 = c.nring;
        inc3d_find_phase_residual(p.centred1, p.centred2, c.nx, c.ny, c.nz, n1, fspr[0], dpr[0], false);
        volcmp_half_phase_residual(p.half1, p.half2, c.nx, c.ny, c.nz, n2, fspr[1], dpr[1]);
        ASSERT_EQ(n2, n1);
        for (std::int64_t s = 0; s < c.nring; ++s) {
            EXPECT_NEAR(fspr[1][s], fspr[0][s], 1e-9) << s;
            EXPECT_NEAR(dpr[1][s], dpr[0][s], 1e-9) << s;
        }
    }
}

TEST(VolcmpHalfSpectra, ShortSpectraAreRefused) {
    const std::int64_t n = 4;
    // The spectrum is one value too short while the curve arrays fit the two shells, so its length
    // is the only ground for the refusal.
    std::vector<double> a(static_cast<std::size_t>(volcmp_half_spectrum_values(n, n, n) - 1), 1.0);
    Curves c(2);
    std::int64_t nring = 2;
    double total = 0.0;
    testing::internal::CaptureStdout();
    volcmp_half_fsc(a, a, n, n, n, nring, c.count, c.p1, c.p2, c.fsc, c.info, total, false, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("**ERROR"), std::string::npos);
    EXPECT_EQ(nring, 0);
}

}  // namespace
}  // namespace kx
