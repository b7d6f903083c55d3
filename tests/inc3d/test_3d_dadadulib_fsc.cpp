// Fourier shell and ring correlation, threshold curves and phase residuals, each against a direct
// computation written out from the shell rule.
#include "inc3d/3d_dadadulib_fsc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {
namespace {

using namespace testing_fft;
using Counts = std::vector<std::int64_t>;

// Extents of a volume, or of a single image when nz is 1. The data laid over it runs iy fastest,
// then ix, then iz, so the order of the fields is not the storage order.
struct Size3 {
    std::int64_t nx, ny, nz;
};
std::string name(const Size3& s) {
    return std::to_string(s.nx) + "x" + std::to_string(s.ny) + "x" + std::to_string(s.nz);
}
std::int64_t volume(const Size3& s) { return s.nx * s.ny * s.nz; }
// Half the smallest extent, by integer division: 7x9x5 gives 5 / 2 = 2. For an image nz has to
// stay out of the minimum, or 6x5x1 would give 0 instead of 2.
std::int64_t expected_shells(const Size3& s) {
    return s.nz == 1 ? std::min(s.nx, s.ny) / 2 : std::min({s.nx, s.ny, s.nz}) / 2;
}

// The shell (from 1) of element (ix, iy, iz), counted from 0, by the rule as written.
std::int64_t shell_of(const Size3& s, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    // The origin sits at index n / 2 by integer division: index 4 for an extent of 8 (offsets
    // -4..3) and index 3 for 7 (offsets -3..3).
    const double x = static_cast<double>(ix - s.nx / 2), y = static_cast<double>(iy - s.ny / 2),
                 z = static_cast<double>(iz - s.nz / 2);
    // The distance is the root of an integer and (k + 1/2)^2 is never an integer, so no element
    // lies on a border between shells and the tie rule of std::round plays no part.
    return static_cast<std::int64_t>(std::round(std::sqrt(x * x + y * y + z * z))) + 1;
}

// Everything the core returns, computed directly.
struct Curves {
    std::int64_t nring = 0;
    Counts nvox;
    // Entry i belongs to shell i + 1. While direct_fsc loops over the elements p1 and p2 are sums;
    // on return they are means per element.
    Vec p1, p2, fsc, info;
    double integral = 0;
};

// Sums counts, powers and cross terms per shell in one pass over the elements, then turns the sums
// into curves in a second pass over the shells. Both inputs must hold 2 * volume(s) doubles as
// real, imaginary pairs, since nothing is checked here.
Curves direct_fsc(const Vec& f1, const Vec& f2, const Size3& s) {
    Curves c;
    c.nring = expected_shells(s);
    const auto n = static_cast<std::size_t>(c.nring);
    c.nvox.assign(n, 0);
    c.p1.assign(n, 0);
    c.p2.assign(n, 0);
    c.fsc.assign(n, 0);
    c.info.assign(n, 0);
    Vec cross(n, 0);
    for (std::int64_t iz = 0; iz < s.nz; ++iz)
        for (std::int64_t ix = 0; ix < s.nx; ++ix)
            for (std::int64_t iy = 0; iy < s.ny; ++iy) {
                const std::int64_t k = shell_of(s, ix, iy, iz);
                // Corners and the far edges lie beyond the last shell: in 8x8x8 there are 4
                // shells, and an offset of -4 along one axis is already shell 5. Skipping them
                // also keeps k - 1 inside the arrays.
                if (k > c.nring) continue;
                // The factor 2 steps over real, imaginary pairs. In 8x8x8 the element ix = 1, iy =
                // 2, iz = 0 starts at 2 * (2 + 8) = 20.
                const std::size_t e = static_cast<std::size_t>(2 * (iy + s.ny * (ix + s.nx * iz)));
                const cd a(f1[e], f1[e + 1]), b(f2[e], f2[e + 1]);
                const auto i = static_cast<std::size_t>(k - 1);
                c.nvox[i] += 1;
                c.p1[i] += std::norm(a);
                c.p2[i] += std::norm(b);
                // Just the real part counts, so two elements 90 degrees apart in phase add nothing
                // and opposite ones subtract.
                cross[i] += (a * std::conj(b)).real();
            }
    // std::round takes halves away from zero. With 5 shells low is round(0.25) = 0 and high is
    // round(2.5) = 3, so shells 1 and 2 enter the integral; rounding halves to even would give 2
    // and lose shell 2.
    const double low = std::round(0.05 * static_cast<double>(c.nring)), high = std::round(0.5 * static_cast<double>(c.nring));
    for (std::size_t i = 0; i < n; ++i) {
        // Shell 1 holds the origin alone and its sign is dropped. This has to come before the
        // division, so that a volume against its negative gives +1 here and -1 in the other
        // shells.
        if (i == 0) cross[i] = std::abs(cross[i]);
        // Taken while p1 and p2 are still sums, as cross is. After the division by nvox below, t
        // would be too small by a factor of nvox.
        const double t = std::sqrt(c.p1[i] * c.p2[i]);
        c.fsc[i] = t > 0 ? cross[i] / t : 0;
        if (c.nvox[i] > 0) {
            c.p1[i] /= static_cast<double>(c.nvox[i]);
            c.p2[i] /= static_cast<double>(c.nvox[i]);
        }
        // A correlation of 0.6 gives log2(1.6 / 0.4) = 2 bits. At exactly 1 or -1 the expression
        // is infinite, and a value off by rounding, such as 1 - 1e-15, would give about 51 bits,
        // so anything within 1e-12 of the ends counts as 0.
        c.info[i] = std::abs(c.fsc[i]) < 1 - 1e-12 ? std::log2((1 + c.fsc[i]) / (1 - c.fsc[i])) : 0;
        const double k = static_cast<double>(i + 1);
        // Both bounds are exclusive, and the absolute value is taken per shell, so shells of
        // opposite sign do not cancel.
        if (k > low && k < high) c.integral += std::abs(c.info[i] * static_cast<double>(c.nvox[i]));
    }
    return c;
}

// Runs the library routine on outputs prefilled with values it should not produce, nring with -7
// and the rest with -1, so a test can tell a written entry from an untouched one. A capacity of 0
// means as many entries as the size has shells.
Curves core(const Vec& f1, const Vec& f2, const Size3& s, std::size_t capacity = 0, bool debug = false) {
    // At least one entry, so the arrays are not empty for sizes without shells such as 1x1x1.
    if (capacity == 0) capacity = static_cast<std::size_t>(std::max<std::int64_t>(expected_shells(s), 1));
    Curves c;
    c.nring = -7;
    c.nvox.assign(capacity, -1);
    c.p1.assign(capacity, -1);
    c.p2.assign(capacity, -1);
    c.fsc.assign(capacity, -1);
    c.info.assign(capacity, -1);
    c.integral = -1;
    inc3d_find_fsc_twixt_3dfts(f1, f2, s.nx, s.ny, s.nz, c.nring, c.nvox, c.p1, c.p2, c.fsc, c.info, c.integral, debug);
    return c;
}

// The centred transform of a real volume.
Vec transform(const Vec& real, const Size3& s) {
    Vec f(2 * real.size(), 0.0);
    for (std::size_t i = 0; i < real.size(); ++i) f[2 * i] = real[i];
    std::int64_t ierr = -1;
    inc3d_fft(f, s.nx, s.ny, s.nz, true, ierr);
    // A non-fatal check, because the ASSERT macros of gtest need a function returning void. On
    // failure the test is marked failed but still goes on with whatever f holds.
    EXPECT_EQ(ierr, 0);
    return f;
}

// Even, odd and mixed extents, with two single images. 2x2x2 is the smallest case: one shell, low
// 0 and high round(0.5) = 1, so no shell lies strictly between them and the integral is 0.
const std::vector<Size3> kSizes = {{8, 8, 8}, {7, 9, 5}, {6, 5, 1}, {9, 7, 1}, {16, 12, 10}, {5, 5, 5}, {2, 2, 2}};

// ---- the core --------------------------------------------------------------------------------

TEST(Fsc, CoreMatchesDirectSumsByTheShellRule) {
    for (const Size3& s : kSizes) {
        const auto n = static_cast<std::size_t>(2 * volume(s));
        const Vec f1 = random_values(n, 11), f2 = random_values(n, 12);
        const Curves want = direct_fsc(f1, f2, s);
        const Curves got = core(f1, f2, s);
        // Fatal, because the loop below indexes the result by the expected count.
        ASSERT_EQ(got.nring, want.nring) << name(s);
        for (std::size_t i = 0; i < static_cast<std::size_t>(want.nring); ++i) {
            EXPECT_EQ(got.nvox[i], want.nvox[i]) << name(s) << " shell " << i + 1;
            EXPECT_NEAR(got.p1[i], want.p1[i], 1e-12) << name(s);
            EXPECT_NEAR(got.p2[i], want.p2[i], 1e-12) << name(s);
            EXPECT_NEAR(got.fsc[i], want.fsc[i], 1e-12) << name(s);
            // Looser than for fsc: the slope of the logarithm grows as 1 / (1 - fsc^2), so
            // rounding in a correlation near 1 or -1 is magnified. The integral multiplies by nvox
            // on top, hence its 1e-9.
            EXPECT_NEAR(got.info[i], want.info[i], 1e-10) << name(s);
        }
        EXPECT_NEAR(got.integral, want.integral, 1e-9) << name(s);
        if (want.nring >= 1) {
            EXPECT_EQ(got.nvox[0], 1) << "the origin alone in shell 1, " << name(s);
        }
        // The array entries beyond the shells are left alone.
        for (std::size_t i = static_cast<std::size_t>(want.nring); i < got.fsc.size(); ++i) EXPECT_EQ(got.fsc[i], -1);
    }
}

TEST(Fsc, ShellCountsOfTheCube) {
    // 64^3: shell 2 holds the 6 neighbours at 1 and the 12 at sqrt 2; the 8 at sqrt 3 go to shell 3.
    const Size3 s{64, 64, 64};
    const Vec f(static_cast<std::size_t>(2 * volume(s)), 1.0);
    const Curves got = core(f, f, s);
    ASSERT_EQ(got.nring, 32);
    EXPECT_EQ(got.nvox[0], 1);
    EXPECT_EQ(got.nvox[1], 18);
    const Curves want = direct_fsc(f, f, s);
    EXPECT_EQ(got.nvox, want.nvox);
    // The arrays are longer than 64x64x40 needs and are still accepted. The smallest extent sets
    // the count, 40 / 2 = 20.
    EXPECT_EQ(core(f, f, {64, 64, 40}).nring, 20);
}

TEST(Fsc, VolumeWithItselfAndScaledCopyAndNegative) {
    for (const Size3& s : {Size3{16, 16, 16}, Size3{15, 17, 13}, Size3{20, 18, 1}}) {
        const Vec real = random_values(static_cast<std::size_t>(volume(s)), 5);
        const Vec f = transform(real, s);
        // The correlation is divided by the root of both powers, so a positive factor cancels out
        // while a sign stays.
        Vec scaled = f, negative = f;
        for (double& v : scaled) v *= 3.75;
        for (double& v : negative) v = -v;
        const Curves self = core(f, f, s), sc = core(f, scaled, s), neg = core(f, negative, s);
        for (std::int64_t k = 0; k < self.nring; ++k) {
            const auto i = static_cast<std::size_t>(k);
            EXPECT_NEAR(self.fsc[i], 1.0, 1e-12) << name(s) << " shell " << k + 1;
            EXPECT_EQ(self.info[i], 0.0);
            EXPECT_EQ(self.p1[i], self.p2[i]);
            EXPECT_NEAR(sc.fsc[i], 1.0, 1e-12) << name(s);
            EXPECT_EQ(sc.info[i], 0.0) << "rounding of an exact 1 carries no information";
            EXPECT_EQ(neg.info[i], 0.0);
            // Power goes with the square of the factor, 14.0625 here. The tolerance is relative to
            // the value because its size depends on the data.
            EXPECT_NEAR(sc.p2[i], 3.75 * 3.75 * sc.p1[i], 1e-9 * sc.p2[i]);
            // The first shell is never negative.
            EXPECT_NEAR(neg.fsc[i], k == 0 ? 1.0 : -1.0, 1e-12) << name(s);
        }
        EXPECT_EQ(self.integral, 0.0);
        EXPECT_EQ(sc.integral, 0.0);
    }
}

TEST(Fsc, IndependentNoiseStaysWithinItsBand) {
    const Size3 s{32, 32, 32};
    const Vec f1 = transform(random_values(static_cast<std::size_t>(volume(s)), 1), s);
    const Vec f2 = transform(random_values(static_cast<std::size_t>(volume(s)), 2), s);
    const Curves c = core(f1, f2, s);
    double sum = 0;
    // Starts at shell 2: the origin alone always correlates to 1 unless it is zero, which would
    // pull the mean away from 0.
    for (std::int64_t k = 2; k <= c.nring; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // A real volume's transform holds nvox/2 independent values per shell.
        const double band = 5.0 * std::sqrt(2.0 / static_cast<double>(c.nvox[i]));
        // A correlation cannot exceed 1, so the band starts to bind once a shell holds more than
        // 50 elements. Shell 2 with its 18 has a band of 5 / 3, while shell 3 with 62 has about
        // 0.9.
        EXPECT_LT(std::abs(c.fsc[i]), band) << "shell " << k;
        sum += c.fsc[i];
    }
    EXPECT_LT(std::abs(sum / static_cast<double>(c.nring - 1)), 0.05);
}

TEST(Fsc, ZeroPowerGivesZeroNotNaN) {
    const Size3 s{8, 6, 4};
    const Vec f = random_values(static_cast<std::size_t>(2 * volume(s)), 3), zero(f.size(), 0.0);
    // One volume empty, then both. The empty one is the second argument in both calls, which is
    // why p2 is checked and p1 is not.
    for (const Curves& c : {core(f, zero, s), core(zero, zero, s)}) {
        ASSERT_EQ(c.nring, 2);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(c.fsc[i], 0.0);
            EXPECT_EQ(c.info[i], 0.0);
            EXPECT_EQ(c.p2[i], 0.0);
        }
        EXPECT_EQ(c.integral, 0.0);
    }
}

TEST(Fsc, SizesThatDoNotFitAreRefused) {
    const Size3 s{8, 8, 8};
    // Short by a single complex element, the smallest mismatch in whole elements.
    const Vec f(static_cast<std::size_t>(2 * volume(s)), 1.0), short_f(f.size() - 2, 1.0);
    Curves c;
    std::string out = printed([&] { c = core(f, short_f, s); });
    EXPECT_EQ(c.nring, 0);
    EXPECT_NE(out.find("**ERROR: "), std::string::npos) << out;
    EXPECT_NE(out.find("(INC3D_FIND_FSC_TWIXT_3DFTS)"), std::string::npos) << out;
    // Still the prefilled value: a refusal sets nring to 0 and leaves the curve untouched.
    EXPECT_EQ(c.fsc[0], -1.0);
    // Per-shell arrays shorter than the shells.
    out = printed([&] { c = core(f, f, s, 3); });
    // 8x8x8 has 4 shells and the arrays had 3 entries.
    EXPECT_EQ(c.nring, 0);
    EXPECT_NE(out.find("(INC3D_FIND_FSC_TWIXT_3DFTS)"), std::string::npos) << out;
    // Sizes below 1 or a single voxel: no shells, no message.
    out = printed([&] { c = core(f, f, {1, 1, 1}); });
    EXPECT_EQ(c.nring, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(core(f, f, {0, 8, 8}).nring, 0);
}

TEST(Fsc, DebugPrintsTheCurvesOfTheExistingShells) {
    // Three shells, so three values per curve although the title reads 1-64. The comparison is of
    // whole strings, so the correlation of a volume with itself must print as 1 to the last digit.
    const Size3 s{6, 6, 6};
    const Vec f1 = random_values(static_cast<std::size_t>(2 * volume(s)), 7);
    const std::string out = printed([&] { core(f1, f1, s, 0, true); });
    // List-directed doubles: 25 characters each, after one blank.
    const std::string one = "  1.0000000000000000     ";
    const std::string zero = "  0.0000000000000000     ";
    EXPECT_EQ(out, "\n **DEBUG: FSC (1-64)\n\n " + one + " " + one + " " + one + "\n" +
                       "\n **DEBUG: CROSS_INFORMATION* N(1-64)\n\n " + zero + " " + zero + " " + zero + "\n");

    // 65 rings: the first 64 are printed.
    const Size3 big{130, 131, 1};
    const Vec f2 = random_values(static_cast<std::size_t>(2 * volume(big)), 8);
    const std::string lines = printed([&] { core(f2, f2, big, 0, true); });
    // The first empty line follows the title. Adding 3 skips both line ends and the leading blank,
    // so what is measured is 64 * 25 characters plus 63 blanks, 1663 in all.
    const std::size_t first = lines.find("\n\n ") + 3;
    const std::string curve = lines.substr(first, lines.find('\n', first) - first);
    EXPECT_EQ(curve.size(), 64u * 26u - 1u);  // 64 fields of 25 with a blank between
}

// ---- the wrappers and the image path --------------------------------------------------------------

TEST(Fsc, WrappersTakeTheCallersCapacity) {
    const Size3 s{10, 12, 14};
    const Vec f1 = random_values(static_cast<std::size_t>(2 * volume(s)), 21), f2 = random_values(f1.size(), 22);
    const Curves want = core(f1, f2, s);
    // Goes in as the capacity of the arrays and comes back as the number of shells: 8 in, 10 / 2 =
    // 5 out.
    std::int64_t nring = 8;
    Vec fsc(8, -1), info(8, -1);
    double integral = -1;
    const std::string out = printed([&] { inc3d_fourier_shell_correlation_full(f1, f2, s.nx, s.ny, s.nz, nring, fsc, info, integral); });
    ASSERT_EQ(nring, 5);
    // This wrapper has no debug argument, yet it prints the curves.
    EXPECT_NE(out.find("**DEBUG: FSC (1-64)"), std::string::npos);
    for (std::size_t i = 0; i < 5; ++i) {
        // Compared exactly, not within a tolerance: the wrapper must give the same bits as the
        // direct call to the core.
        EXPECT_EQ(fsc[i], want.fsc[i]);
        EXPECT_EQ(info[i], want.info[i]);
    }
    EXPECT_EQ(integral, want.integral);

    // A capacity of exactly the shell count is accepted.
    nring = 5;
    Vec plain(5, -1);
    printed([&] { inc3d_fourier_shell_correlation(f1, f2, s.nx, s.ny, s.nz, nring, plain); });
    EXPECT_EQ(nring, 5);
    EXPECT_EQ(plain, Vec(want.fsc.begin(), want.fsc.begin() + 5));

    // A capacity below the shells: refused, nothing written.
    for (std::int64_t capacity : {4, 0, -3}) {
        nring = capacity;
        // Has room for all 5 shells, so the refusal must come from the capacity passed in nring,
        // not from the length of the vector.
        Vec small(5, -1);
        const std::string msg = printed([&] { inc3d_fourier_shell_correlation(f1, f2, s.nx, s.ny, s.nz, nring, small); });
        EXPECT_EQ(nring, 0) << capacity;
        EXPECT_EQ(small, Vec(5, -1));
        EXPECT_NE(msg.find("**ERROR: "), std::string::npos) << msg;
    }
}

// Runs each test under the engine given as its parameter. gtest builds a new fixture object per
// test, so scope_ is in place before the body starts and goes away after it.
class Frc : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Frc, ImagesThroughTheOneSectionPath) {
    // 64 x 64: 32 rings, low 2 and high 16, the integral over rings 3..15.
    for (const Size3& s : {Size3{64, 64, 1}, Size3{15, 12, 1}}) {
        const auto n = static_cast<std::size_t>(volume(s));
        const Vec im1 = random_values(n, 31), im2 = random_values(n, 32);
        const Vec keep1 = im1;
        // Work space of two doubles per pixel, filled with 9 so that results depending on zeroed
        // buffers would show up.
        Vec w1(2 * n, 9), w2(2 * n, 9);
        // Here nring enters as 0 and still comes back as the ring count, so unlike in the wrappers
        // above it is not read as a capacity.
        Curves got;
        got.nvox.assign(40, 0);
        got.p1.assign(40, 0);
        got.p2.assign(40, 0);
        got.fsc.assign(40, 0);
        got.info.assign(40, 0);
        const std::string out = printed([&] {
            inc2d_fourier_ring_correlation(im1, im2, w1, w2, s.nx, s.ny, got.nring, got.nvox, got.p1, got.p2, got.fsc,
                                           got.info, got.integral, true);
        });
        // With debug on, this line is all the output; the curves are not printed on this path.
        EXPECT_EQ(out, " **debug: in INC2D_FOURIER_RING_CORRELATION\n");
        EXPECT_EQ(im1, keep1);

        // The oracle: the naive centred DFT scaled by 1/sqrt(nx*ny).
        Vec c1(2 * n, 0), c2(2 * n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            c1[2 * i] = im1[i];
            c2[2 * i] = im2[i];
        }
        Vec t1 = naive_dft(c1, {s.nx, s.ny}, -1), t2 = naive_dft(c2, {s.nx, s.ny}, -1);
        // The scale cancels in the correlation, so the check that depends on it is the one on p1.
        const double scale = 1.0 / std::sqrt(static_cast<double>(n));
        for (double& v : t1) v *= scale;
        for (double& v : t2) v *= scale;
        const Curves want = direct_fsc(t1, t2, s);
        ASSERT_EQ(got.nring, want.nring) << name(s);
        for (std::size_t i = 0; i < static_cast<std::size_t>(want.nring); ++i) {
            EXPECT_EQ(got.nvox[i], want.nvox[i]);
            EXPECT_NEAR(got.fsc[i], want.fsc[i], 1e-10);
            EXPECT_NEAR(got.p1[i], want.p1[i], 1e-10);
        }
        EXPECT_NEAR(got.integral, want.integral, 1e-8) << name(s);
        if (s.nx == 64) {
            double rings_3_to_15 = 0;
            // Index 2 is ring 3 and index 14 is ring 15. The sum uses the returned curves
            // themselves, so it tests the bounds of the integral apart from the direct
            // computation.
            for (std::size_t i = 2; i <= 14; ++i) rings_3_to_15 += std::abs(got.info[i] * static_cast<double>(got.nvox[i]));
            EXPECT_NEAR(got.integral, rings_3_to_15, 1e-9);
        }

        // The same through the transforms handed in.
        std::int64_t nring = 40;
        Vec frc(40, -1);
        printed([&] { inc2d_fourier_ring_correlation_double(t1, t2, s.nx, s.ny, nring, frc); });
        EXPECT_EQ(nring, want.nring);
        // Tighter than the 1e-10 above because both sides start from the same transforms t1 and
        // t2; there the engine and the naive transform differ by rounding. Index 1 is ring 2.
        EXPECT_NEAR(frc[1], want.fsc[1], 1e-12);
    }
}

// Repeats the Frc tests per engine. The lambda supplies the name suffix, which gtest requires to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, Frc, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(FrcChecks, AFailedTransformGivesNoCurve) {
    EngineScope builtin(Engine::Builtin);
    const Size3 s{29, 29, 1};  // a prime the built-in engine does not take
    const auto n = static_cast<std::size_t>(volume(s));
    const Vec im = random_values(n, 41);
    // 29 / 2 = 14 rings fit into 20 entries, so an empty result cannot be due to the capacity.
    Vec w1(2 * n), w2(2 * n), frc(20, -1), p1(20), p2(20), info(20);
    Counts nvox(20);
    std::int64_t nring = -1;
    double integral = -1;
    const std::string out = printed([&] {
        inc2d_fourier_ring_correlation(im, im, w1, w2, s.nx, s.ny, nring, nvox, p1, p2, frc, info, integral, false);
    });
    EXPECT_EQ(nring, 0);
    EXPECT_EQ(frc, Vec(20, -1));
    // The message must carry the name of the transform routine, which shows where the failure
    // arose.
    EXPECT_NE(out.find("(INC2D_FFT2D)"), std::string::npos) << out;
}

// ---- cross information, threshold curves and the half-bit cut-off ----------------------------------

TEST(Fsc, CrossInformationPerShellAndItsBounds) {
    // The values with 1e-15 lie inside the tolerance around 1 and -1 and must give 0; 1 - 1e-9
    // lies outside and gives about 30.9 bits. The last is the next double above 1, for which the
    // formula would take the logarithm of a negative number.
    const Vec fsc = {1.0, -1.0, 0.6, 0.0, -0.6, 0.6, 1 - 1e-15, -1 + 1e-15, 1 - 1e-9, 1.0000000000000002};
    const Counts nvox = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Vec info(10, -1);
    double integral = -1;
    // Shell 6 would add |2*6| = 12, so the 16 expected below also shows that the upper bound is
    // exclusive.
    calculate_cross_information(10, fsc, nvox, info, 1, 6, integral);
    EXPECT_EQ(info[0], 0.0);
    EXPECT_EQ(info[1], 0.0);
    EXPECT_NEAR(info[2], 2.0, 1e-15);
    EXPECT_EQ(info[3], 0.0);
    EXPECT_NEAR(info[4], -2.0, 1e-15);
    EXPECT_EQ(info[6], 0.0);
    EXPECT_EQ(info[7], 0.0);
    EXPECT_NEAR(info[8], std::log2(2 / 1e-9), 1e-6);
    EXPECT_EQ(info[9], 0.0);
    // Shells 2..5: |0*2| + |2*3| + 0 + |-2*5|.
    EXPECT_NEAR(integral, 16.0, 1e-13);
    // The integral still holds 16 from the call before, so a 0 proves it is set even when there
    // are no shells.
    calculate_cross_information(0, fsc, nvox, info, 0, 10, integral);
    EXPECT_EQ(integral, 0.0);
}

TEST(Fsc, ThresholdCurvesFollowTheirFormulas) {
    // m is the number of elements in the shell; the other fields are passed on as the parameters
    // of the curves.
    struct Case {
        std::int64_t m;
        double fill, sym, sigma;
        bool threed;
    };
    const std::vector<Case> cases = {
        {1, 1.0, 1.0, 3.0, true},      {1, 1.0, 1.0, 3.0, false},   {150, 1.0, 1.0, 3.0, true},
        {250, 0.5, 2.0, 3.0, true},    {800, 0.7, 1.0, 3.0, true},   {100000, 0.6, 60.0, 3.0, true},
        {10, 1.0, 1.0, 2.0, false},    {0, 1.0, 1.0, 3.0, false},    {5000, 0.8, 4.0, 1.0, false},
        {100, 1.0, 0.0, 3.0, true},  // no point group has a factor below 1: counted as 1
    };
    const auto n = static_cast<std::int64_t>(cases.size());
    Counts nvox;
    for (const Case& c : cases) nvox.push_back(c.m);
    for (bool threed : {true, false}) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            if (c.threed != threed) continue;
            Vec sigma(cases.size()), half(cases.size()), one(cases.size());
            // The counts of all cases go in together with the parameters of this one, so entry i
            // alone is meaningful and compared.
            inc3d_find_fsc_threshold_curves(n, nvox, c.fill, c.sym, c.sigma, sigma, half, one, threed);
            const double sym = c.sym < 1 ? 1 : c.sym;
            // The effective number of independent elements. For 800 elements with fill 0.7 in 3D
            // it is 800 * 0.49 / 2 = 196, so a = 14 and the sigma curve is 3 / 14. The floor of 1
            // keeps a count of 0 from dividing by zero.
            const double e = threed ? std::max(1.0, c.m * c.fill * c.fill / (2 * sym)) : std::max(1.0, c.m * c.fill / 2);
            const double a = std::sqrt(e);
            const double g = threed && e < 100 ? 0.0 : c.sigma / a;
            EXPECT_DOUBLE_EQ(sigma[i], std::min(1.0, g)) << i;
            // The constants make this exactly 1 at a = 1, as 2.1173 / 2.1173, and it falls towards
            // 0.2071 / 1.2071, about 0.17, in large shells. The one-bit curve below also starts at
            // 1 but falls towards 1/3.
            EXPECT_DOUBLE_EQ(half[i], (0.2071 + 1.9102 / a) / (1.2071 + 0.9102 / a)) << i;
            EXPECT_DOUBLE_EQ(one[i], (0.5 + 2.4142 / a) / (1.5 + 1.4142 / a)) << i;
            EXPECT_TRUE(std::isfinite(half[i]) && std::isfinite(sigma[i])) << i;
        }
    }
    // One shell element: both bit curves are 1; the 3D sigma curve is 0 below e = 100, the ring
    // curve never.
    Vec sigma(1), half(1), one(1);
    inc3d_find_fsc_threshold_curves(1, Counts{1}, 1.0, 1.0, 3.0, sigma, half, one, true);
    EXPECT_DOUBLE_EQ(half[0], 1.0);
    EXPECT_DOUBLE_EQ(one[0], 1.0);
    EXPECT_EQ(sigma[0], 0.0);
    // 150 elements give e = 75 and 30 / sqrt(75), about 3.46, which is capped at 1. In 3D the same
    // e is below 100 and the curve would be 0.
    inc3d_find_fsc_threshold_curves(1, Counts{150}, 1.0, 1.0, 30.0, sigma, half, one, false);
    EXPECT_EQ(sigma[0], 1.0);
}

TEST(Fsc, HalfBitCutOff) {
    struct Case {
        std::vector<std::int64_t> above;  // shells with fsc >= half-bit
        std::int64_t n, low, high;
        double want;
    };
    auto range = [](std::int64_t a, std::int64_t b) {
        std::vector<std::int64_t> v;
        for (std::int64_t k = a; k <= b; ++k) v.push_back(k);
        return v;
    };
    std::vector<std::int64_t> with30 = range(1, 10);
    with30.push_back(30);
    // The expected numbers fit 100 * (count - 1) / (n - 1): ten shells give 9 / 40, or 22.5, and
    // the separate shell 30 makes it 10 / 40, or 25. With no shell above the curve the result is
    // 0, not negative.
    const std::vector<Case> cases = {
        {range(1, 10), 41, 1, 40, 22.5},
        {with30, 41, 1, 40, 25.0},
        {{}, 41, 1, 40, 0.0},
        {range(1, 41), 41, 1, 41, 100.0},
        {range(1, 10), 41, -5, 400, 22.5},  // bounds outside 1..n are clamped
        {range(1, 1), 1, 1, 1, 0.0},        // a single shell has no range to measure in
    };
    for (const Case& c : cases) {
        Vec fsc(static_cast<std::size_t>(c.n), 0.1), half(static_cast<std::size_t>(c.n), 0.2);
        for (std::int64_t k : c.above) fsc[static_cast<std::size_t>(k - 1)] = 0.9;
        double cutoff = -1;
        find_fsc_half_bit_cutoff(c.n, fsc, half, c.low, c.high, cutoff);
        EXPECT_DOUBLE_EQ(cutoff, c.want) << c.n << " " << c.low << " " << c.high;
    }
}

// ---- phase residuals -----------------------------------------------------------------------------

struct Residuals {
    // Goes in as the number of shells wanted, with 0 leaving the choice to the routine, and comes
    // back as the number used or 0 after a refusal.
    std::int64_t nring;
    Vec fspr, dpr;
};

// The arrays have a fixed 40 entries whatever the size, prefilled with -1, so a request for more
// than 40 shells must be refused.
Residuals residuals(const Vec& f1, const Vec& f2, const Size3& s, std::int64_t nring = 0, bool debug = false) {
    Residuals r{nring, Vec(40, -1), Vec(40, -1)};
    inc3d_find_phase_residual(f1, f2, s.nx, s.ny, s.nz, r.nring, r.fspr, r.dpr, debug);
    return r;
}

TEST(PhaseResidual, AgainstDirectSums) {
    for (const Size3& s : {Size3{8, 10, 6}, Size3{9, 9, 1}}) {
        const Vec f1 = random_values(static_cast<std::size_t>(2 * volume(s)), 51), f2 = random_values(f1.size(), 52);
        const std::int64_t nring = expected_shells(s);
        Vec a(static_cast<std::size_t>(nring)), wa = a, b = a, wb = a;
        for (std::int64_t iz = 0; iz < s.nz; ++iz)
            for (std::int64_t ix = 0; ix < s.nx; ++ix)
                for (std::int64_t iy = 0; iy < s.ny; ++iy) {
                    const std::int64_t k = shell_of(s, ix, iy, iz);
                    if (k > nring) continue;
                    const std::size_t e = static_cast<std::size_t>(2 * (iy + s.ny * (ix + s.nx * iz)));
                    const cd u(f1[e], f1[e + 1]), v(f2[e], f2[e + 1]);
                    // The argument of the product is the phase difference already wrapped into
                    // -180..180, so phases of 170 and -170 degrees differ by 20 and not by 340.
                    const double d = std::abs(std::arg(u * std::conj(v))) * 180.0 / M_PI;
                    const auto i = static_cast<std::size_t>(k - 1);
                    // fspr is the mean difference weighted by the product of the amplitudes. dpr,
                    // summed below, is the root of the mean squared difference weighted by their
                    // sum.
                    a[i] += d * std::abs(u) * std::abs(v);
                    wa[i] += std::abs(u) * std::abs(v);
                    b[i] += d * d * (std::abs(u) + std::abs(v));
                    wb[i] += std::abs(u) + std::abs(v);
                }
        const Residuals r = residuals(f1, f2, s);
        ASSERT_EQ(r.nring, nring);
        // The residual of shell 1 is fixed at 0 whatever the phases at the origin, so the
        // comparison with the sums starts at shell 2.
        EXPECT_EQ(r.fspr[0], 0.0);
        EXPECT_EQ(r.dpr[0], 0.0);
        for (std::size_t i = 1; i < static_cast<std::size_t>(nring); ++i) {
            EXPECT_NEAR(r.fspr[i], a[i] / wa[i], 1e-9) << name(s);
            EXPECT_NEAR(r.dpr[i], std::sqrt(b[i] / wb[i]), 1e-9) << name(s);
        }
    }
}

TEST(PhaseResidual, PhaseShiftedCopy) {
    const Size3 s{12, 12, 12};
    const Vec f = transform(random_values(static_cast<std::size_t>(volume(s)), 61), s);
    for (double theta : {0.0, 30.0, -75.0, 170.0, 200.0}) {
        // Every element turned by theta: the residual is |theta| folded into 0..180 in every shell but 1.
        const cd turn = std::polar(1.0, theta * M_PI / 180.0);
        Vec g(f.size());
        for (std::size_t i = 0; i < f.size(); i += 2) {
            const cd v = cd(f[i], f[i + 1]) * turn;
            g[i] = v.real();
            g[i + 1] = v.imag();
        }
        // A turn of 200 degrees is the same as -160, so 160 is expected.
        const double want = theta > 180 ? 360 - theta : std::abs(theta);
        const Residuals r = residuals(f, g, s);
        ASSERT_EQ(r.nring, 6);
        for (std::size_t i = 1; i < 6; ++i) {
            // With the same difference in all elements the weights drop out, so the mean and the
            // root mean square both equal the angle.
            EXPECT_NEAR(r.fspr[i], want, 1e-9) << theta;
            EXPECT_NEAR(r.dpr[i], want, 1e-9) << theta;
        }
    }
}

TEST(PhaseResidual, CallersShellsAndEmptyShells) {
    const Size3 s{8, 8, 8};
    const Vec f = random_values(static_cast<std::size_t>(2 * volume(s)), 71), zero(f.size(), 0.0);
    // More shells than the transform fills, and all-zero amplitudes: 0, never a division by zero.
    Residuals r = residuals(f, f, s, 10);
    // The farthest corner of 8x8x8 is at sqrt(48), about 6.93, which is shell 8. Shells 9 and 10
    // are therefore empty and must still come out as 0.
    EXPECT_EQ(r.nring, 10);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(r.fspr[i], 0.0);
    EXPECT_EQ(r.fspr[10], -1.0);
    r = residuals(f, zero, s);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.fspr[i], 0.0);
        // Only finiteness is asked of dpr: its weight is the sum of the amplitudes, which does not
        // vanish when just one transform is zero.
        EXPECT_TRUE(std::isfinite(r.dpr[i]));
    }
    // Arrays too short for the caller's shells, transforms too short: refused.
    const std::string out = printed([&] { r = residuals(f, f, s, 41); });
    EXPECT_EQ(r.nring, 0);
    EXPECT_NE(out.find("(INC3D_FIND_PHASE_RESIDUAL)"), std::string::npos);
    // One double short, so the last element lacks its imaginary part.
    const Vec short_f(f.begin(), f.end() - 1);
    printed([&] { r = residuals(f, short_f, s); });
    EXPECT_EQ(r.nring, 0);
    EXPECT_EQ(r.fspr[0], -1.0);
}

TEST(PhaseResidual, DebugPrintsBothCurves) {
    // 4 / 2 = 2 shells, so each curve prints two values, all 0 since the phases of f against
    // itself do not differ.
    const Size3 s{4, 4, 4};
    const Vec f = random_values(static_cast<std::size_t>(2 * volume(s)), 81);
    const std::string out = printed([&] { residuals(f, f, s, 0, true); });
    const std::string zero = "  0.0000000000000000     ";
    EXPECT_EQ(out, "\n **DEBUG: FSPR (1-64)\n\n " + zero + " " + zero + "\n" +
                       "\n **DEBUG: DPR_DIFFERENTIAL_PHASE_RESIDUAL(I)(1-64)\n\n " + zero + " " + zero + "\n");
}

}  // namespace
}  // namespace kx
