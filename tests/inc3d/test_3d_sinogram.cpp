// Sinograms of images and sinogram correlation functions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../common/pairs.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "fft/cuda_dummy.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib.h"
#include "inc3d/3d_commonlines.h"
#include "inc3d/3d_sinogram.h"
#include "inc3d/ang_lib.h"

namespace {

// Pi / 180, for the angles that the tests give in degrees and pass to std::sin and std::cos.
constexpr double kRad = 0.017453292519943295;

using kx::testing_common::printed;

// Window settings that sino() hands on to inc2d_sinogram. The defaults switch off zeroing,
// normalisation and mean subtraction, so a test that passes no Window compares plain projection
// sums. Tests fill it by position, so the member order matters: Window{0.5, true, true, false}
// normalises but keeps the mean.
struct Window {
    double radius = 1.0;  // fraction 1: no window effect on the tests that do not ask for one
    bool zero_outside = false, normalise = false, subtract_mean = false;
};

// The sinogram of an nx x ny image without filters; nmax = max(nx, ny) bins per line.
std::vector<double> sino(const std::vector<double>& image, std::int64_t nx, std::int64_t ny, std::int64_t lines,
                         double start, double end, std::int64_t mode = 2, const Window& w = {},
                         std::int64_t* ierr_out = nullptr) {
    // A line must hold the longer image side, so a 24 x 40 image gives lines of 40 bins.
    const std::int64_t nmax = std::max(nx, ny);
    // The buffer starts at -7 instead of 0, so a bin that the call leaves unwritten stands out in
    // tests that expect zeros or a tent.
    std::vector<double> s(static_cast<std::size_t>(lines * nmax), -7.0);
    // Starting from -1 makes a call that never sets ierr fail the check for 0.
    std::int64_t lo = 0, bo = 0, ierr = -1;
    kx::inc2d_sinogram(image, nx, ny, lines, start, end, mode, s, lo, bo, false, false, 0, 0, 0, w.zero_outside,
                       w.radius, w.normalise, w.subtract_mean, ierr);
    // A caller that passes ierr_out wants to look at the status itself, so the checks for success
    // are skipped. Otherwise the status and the returned line and bin counts are checked here for
    // each test that uses this helper.
    if (ierr_out != nullptr) {
        *ierr_out = ierr;
    } else {
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(lo, lines);
        EXPECT_EQ(bo, nmax);
    }
    return s;
}

// An image that is zero but for one unit pixel, with x and y counted from the centre pixel n/2 + 1
// (1-based). No bounds are checked, so x must stay within -nx/2 and nx - nx/2 - 1, and y likewise
// with ny.
std::vector<double> point(std::int64_t nx, std::int64_t ny, std::int64_t x, std::int64_t y) {
    std::vector<double> img(static_cast<std::size_t>(nx * ny), 0.0);
    // y runs fastest. For a 32 x 32 image the point (7, -3) lands at index 13 + 32 * 23 = 749.
    img[static_cast<std::size_t>((y + ny / 2) + ny * (x + nx / 2))] = 1.0;  // (x, y) from the centre
    return img;
}

// Half-width w, in bins, of the tent that one pixel spreads over a line at this angle. Modes 1 and
// 2 give w of at least 1 and modes 3 and 4 at most 1. At 45 degrees the four modes give 1.414,
// 1.414, 0.707 and 0.707.
double tent(std::int64_t mode, double angle) {
    const double s = std::abs(std::sin(angle * kRad)), c = std::abs(std::cos(angle * kRad));
    switch (mode) {
        case 1: return 1 / std::max(s, c);
        case 2: return s + c;
        case 3: return 1 / (s + c);
        default: return std::max(s, c);
    }
}

// The tent has height 1/w and falls to zero at distance w, so its value at distance d is (w - d) /
// w^2. A centred point does not move with the angle, so its peak stays in bin n/2 + 1 and only the
// width changes from line to line.
TEST(Sinogram, CentredPointIsTheSameTentInEveryLine) {
    const std::int64_t n = 32, lines = 72, c = n / 2 + 1;
    for (std::int64_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const auto s = sino(point(n, n, 0, 0), n, n, lines, 0, 360, mode);
        for (std::int64_t j = 0; j < lines; ++j) {
            // The end angle is not sampled: 72 lines over 360 degrees are 5 degrees apart and the
            // last is at 355.
            const double w = tent(mode, 5.0 * static_cast<double>(j));  // 0, 5, ... 355 degrees
            const double* line = s.data() + n * j;
            EXPECT_NEAR(line[c - 1], 1 / w, 1e-12) << j;
            // The direct neighbours are reached only when w exceeds 1. In mode 2 at 45 degrees w
            // is 1.414, so the peak is 0.707 and each neighbour holds 0.414 / 2 = 0.207.
            const double side = w > 1 ? (w - 1) / (w * w) : 0.0;
            EXPECT_NEAR(line[c - 2], side, 1e-12) << j;
            EXPECT_NEAR(line[c], side, 1e-12) << j;
            double rest = 0;
            for (std::int64_t b = 1; b <= n; ++b)
                if (std::abs(b - c) > 1) rest += std::abs(line[b - 1]);
            // Exact zero is right here: w is never above the square root of 2, so no bin two or
            // more away from the centre receives a contribution.
            EXPECT_EQ(rest, 0.0) << j;
        }
    }
}

TEST(Sinogram, OffCentrePointTracesItsSinusoid) {
    // Centroid of each line = centre - x sin(a) + y cos(a): amplitude and phase of the point
    // (within the tenth of a bin a sampled tent wider than one bin can move it).
    const struct {
        // The cases cover a square image, one with unequal sides and a start at -90 degrees, and
        // an odd size whose range does not start at zero.
        std::int64_t nx, ny, x, y, lines;
        double start, end;
    } cases[] = {{32, 32, 7, -3, 72, 0, 360}, {24, 40, -5, 9, 36, -90, 90}, {33, 33, 0, 11, 40, 10, 370}};
    for (const auto& t : cases) {
        const std::int64_t nmax = std::max(t.nx, t.ny);
        const auto s = sino(point(t.nx, t.ny, t.x, t.y), t.nx, t.ny, t.lines, t.start, t.end);
        for (std::int64_t j = 0; j < t.lines; ++j) {
            const double a = (t.start + static_cast<double>(j) * (t.end - t.start) / static_cast<double>(t.lines)) * kRad;
            const double p = static_cast<double>(nmax / 2 + 1) - t.x * std::sin(a) + t.y * std::cos(a);
            double m0 = 0, m1 = 0;
            for (std::int64_t b = 1; b <= nmax; ++b) {
                m0 += s[static_cast<std::size_t>(b - 1 + nmax * j)];
                m1 += static_cast<double>(b) * s[static_cast<std::size_t>(b - 1 + nmax * j)];
            }
            // The line must carry weight before m1 is divided by m0. ASSERT stops the test here,
            // so an empty line cannot produce a NaN centroid.
            ASSERT_GT(m0, 0.5) << j;
            EXPECT_NEAR(m1 / m0, p, 0.1) << "line " << j << " of case x=" << t.x << " y=" << t.y;
        }
    }
}

// The expected bin is c - x sin(a) + y cos(a). Putting (-y, x) in for the point and a + 90 for the
// angle gives the same value, so the two sinograms must agree bin by bin once the line index is
// shifted.
TEST(Sinogram, RotatedImageShiftsTheLines) {
    // A 90-degree turn of the image about its centre, (x, y) -> (-y, x), moves line a to a + 90.
    const std::int64_t n = 32, c = n / 2 + 1, lines = 36;
    std::vector<double> img(static_cast<std::size_t>(n * n), 0.0);
    // Each spot is x, y and weight. The weights differ and the layout has no rotational symmetry,
    // so a wrong shift or a mirrored turn cannot match by chance.
    const int spots[][3] = {{3, 5, 2}, {-6, 2, 1}, {0, -8, 3}, {4, -4, 5}};
    for (const auto& sp : spots) img[static_cast<std::size_t>((sp[1] + c - 1) + n * (sp[0] + c - 1))] = sp[2];
    std::vector<double> turned = img;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        std::vector<double> next(static_cast<std::size_t>(n * n), 0.0);
        for (std::int64_t ix = 1; ix <= n; ++ix)
            for (std::int64_t iy = 1; iy <= n; ++iy) {
                // tx and ty are the 1-based target of the turned pixel. With an even n the grid is
                // not symmetric about c: y = -16 would go to tx = 33, outside the 32 columns, and
                // is dropped. The spots lie well inside, so no weight is lost.
                const std::int64_t x = ix - c, y = iy - c, tx = -y + c, ty = x + c;
                if (tx >= 1 && tx <= n && ty >= 1 && ty <= n)
                    next[static_cast<std::size_t>((ty - 1) + n * (tx - 1))] = turned[static_cast<std::size_t>((iy - 1) + n * (ix - 1))];
            }
        // The turned image is the input of the next pass, so the passes test turns of 90, 180 and
        // 270 degrees.
        turned.swap(next);
        const auto s0 = sino(img, n, n, lines, 0, 360);
        const auto s1 = sino(turned, n, n, lines, 0, 360);
        // 36 lines over 360 degrees make one quarter turn equal to 9 lines. The modulo below wraps
        // lines past the last one, which is valid only because the sinogram covers the full
        // circle.
        const std::int64_t shift = quarter * lines / 4;
        for (std::int64_t j = 0; j < lines; ++j)
            for (std::int64_t b = 0; b < n; ++b)
                ASSERT_NEAR(s1[static_cast<std::size_t>(b + n * ((j + shift) % lines))],
                            s0[static_cast<std::size_t>(b + n * j)], 1e-9)
                    << "quarter " << quarter << " line " << j << " bin " << b;
    }
}

// Each case lists the first and last 1-based bin that the window keeps on a line of 64 bins with
// its centre at bin 33. Outside them the line must be exactly zero, and the statistics are taken
// over the inside bins alone.
TEST(Sinogram, WindowMeanAndNormalisation) {
    const std::int64_t n = 64, lines = 12;
    std::vector<double> img(n * n);
    // The offset keeps each pixel between 0.5 and 2.5, so the lines have a mean clearly different
    // from zero and its subtraction has a visible effect.
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::sin(0.37 * static_cast<double>(i)) + 1.5;
    const struct {
        double radius;
        // Radius 0.5 is a fraction of the half length: 16 bins to each side, 17 to 49. Radius 10
        // counts bins, giving 23 to 43. Zero and negative values both select the same built-in
        // radius, 22 bins here. At 0.999 the window would reach bin 65 and is cut at 64.
        std::int64_t first, last;
    } cases[] = {{0.5, 17, 49}, {0, 11, 55}, {-3, 11, 55}, {10, 23, 43}, {0.999, 1, 64}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.radius);
        for (const bool mean : {false, true}) {
            const auto s = sino(img, n, n, lines, 0, 180, 2, Window{t.radius, true, true, mean});
            for (std::int64_t j = 0; j < lines; ++j) {
                double sum = 0, sq = 0, outside = 0;
                for (std::int64_t b = 1; b <= n; ++b) {
                    const double v = s[static_cast<std::size_t>(b - 1 + n * j)];
                    if (b < t.first || b > t.last) {
                        outside += std::abs(v);
                    } else {
                        sum += v;
                        sq += v * v;
                    }
                }
                // The count includes both ends: bins 17 to 49 are 33 values.
                const double cnt = static_cast<double>(t.last - t.first + 1);
                EXPECT_EQ(outside, 0.0);
                // Normalisation brings the mean square inside the window to 1, whether or not the
                // mean was subtracted first.
                EXPECT_NEAR(sq / cnt, 1.0, 1e-9);
                // Without subtraction the mean is not fixed to a known value, so it is checked
                // only when that was asked for.
                if (mean) {
                    EXPECT_NEAR(sum / cnt, 0.0, 1e-9);
                }
            }
        }
    }
    // A window that holds only zeros stays zero instead of turning into NaN.
    const auto z = sino(std::vector<double>(n * n, 0.0), n, n, lines, 0, 180, 2, Window{0.5, true, true, true});
    for (double v : z) ASSERT_EQ(v, 0.0);
}

// Modes on either side of the valid 1 to 4, an empty image side and a line count of zero must each
// give ierr = 1 and a message that names the routine. The message is captured by printed().
TEST(Sinogram, BadArgumentsAreRefused) {
    const std::int64_t n = 8;
    const struct {
        std::int64_t nx, lines, mode;
    } cases[] = {{n, 4, 0}, {n, 4, 5}, {0, 4, 2}, {n, 0, 2}};
    for (const auto& t : cases) {
        // Starts at 0, the success value, so the check for 1 proves that the status was set by the
        // call.
        std::int64_t ierr = 0;
        const std::string out = printed([&] { sino(std::vector<double>(n * n, 1.0), t.nx, n, t.lines, 0, 180, t.mode, {}, &ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find("(INC2D_SINOGRAM)"), std::string::npos) << out;
    }
    // Four lines of 8 bins need 32 values, so a buffer of 10 must be refused.
    std::vector<double> small(10);
    std::int64_t lo = 0, bo = 0, ierr = 0;
    printed([&] {
        kx::inc2d_sinogram(std::vector<double>(n * n, 1.0), n, n, 4, 0, 180, 2, small, lo, bo, false, false, 0, 0, 0,
                           false, 1, false, false, ierr);
    });
    EXPECT_EQ(ierr, 1);
}

// The amplitude filter on a line length the built-in engine refuses (58 = 2 x 29) fails the call.
TEST(Sinogram, RefusedFilterLengthFails) {
    // The engine choice is a global that other tests also see. It is saved here and put back
    // before the checks, so a failed expectation cannot leave the changed value behind.
    const bool fftw = kx::fftw_module.use_fftw;
    kx::fftw_module.use_fftw = false;
    const std::int64_t n = 58;
    std::vector<double> s(static_cast<std::size_t>(4 * n));
    std::int64_t lo = 0, bo = 0, ierr = 0;
    const std::string out = printed([&] {
        kx::inc2d_sinogram(point(n, n, 3, 1), n, n, 4, 0, 180, 2, s, lo, bo, true, false, 0, 0, 0, false, 1, false,
                           false, ierr);
    });
    kx::fftw_module.use_fftw = fftw;
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot calculate 1D filter (INC2D_SINOGRAM)\n"), std::string::npos) << out;
}

// The scratch line outlives a call, so the runs depend on their order: a first size, a larger one,
// a smaller one, then a request through lo. The first check is a lower bound, because an earlier
// test in the same process may already have made the scratch longer.
TEST(Sinogram, ScratchLineIsKeptAndGrows) {
    std::int64_t lo = 0, bo = 0, ierr = 0;
    // lo and bo are captured by reference, since they carry values in both directions: requested
    // sizes on entry and the actual line and bin counts on return. That is why they are reset
    // before the runs that should request nothing.
    auto run = [&](std::int64_t n, std::int64_t lines, bool filters) {
        std::vector<double> img(static_cast<std::size_t>(n * n));
        for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::cos(0.11 * static_cast<double>(i * i % 97));
        std::vector<double> s(static_cast<std::size_t>(lines * n));
        kx::inc2d_sinogram(img, n, n, lines, 0, 180, 2, s, lo, bo, filters, filters, 0.02, 0.1, 0.4, true, 0.8,
                           true, true, ierr);
        EXPECT_EQ(ierr, 0);
        for (double v : s) EXPECT_TRUE(std::isfinite(v));
        return kx::inc2d_sinogram_scratch_length();
    };
    lo = bo = 0;
    const std::int64_t first = run(16, 8, true);
    EXPECT_GE(first, 2 * 16);
    lo = bo = 0;
    const std::int64_t second = run(64, 40, true);  // larger: the scratch grows
    EXPECT_GE(second, 2 * 64);
    lo = bo = 0;
    EXPECT_EQ(run(8, 4, true), second);  // smaller: the scratch is kept as it is
    // An entry value of 300 asks for a scratch of at least twice that, 600, although the image has
    // only 8 bins per line. On return lo holds the 4 lines really made.
    lo = 300;                            // the caller asks for more on entry
    EXPECT_GE(run(8, 4, false), 600);
    EXPECT_EQ(lo, 4);
}

// ---- sinecorr ----------------------------------------------------------------------------------

std::vector<double> test_sinogram(std::int64_t n, std::int64_t nb, double seed) {
    std::vector<double> s(static_cast<std::size_t>(n * nb));
    // A sum of two waves with unrelated periods, so the lines differ from each other and a
    // correlation can tell them apart. The same seed gives the same values again.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(seed * static_cast<double>(i + 1)) + 0.3 * std::cos(0.7 * i);
    return s;
}

// A line correlated with itself must give the top value on the diagonal. That value depends on the
// range and the flag: 1 for 360 degrees, 0 for the same with log set, and 100 for 180 degrees.
TEST(Sinecorr, SelfCorrelationDiagonal) {
    const struct {
        std::int64_t range, n, nb;
        bool log;
        double diagonal;
    } cases[] = {{360, 12, 16, false, 1.0}, {360, 12, 16, true, 0.0}, {180, 10, 16, false, 100.0},
                 {180, 9, 15, false, 100.0}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.range);
        const auto a = test_sinogram(t.n, t.nb, 1.3);
        const auto a_copy = a;
        // A 180-degree sinogram lacks the opposite directions, so each line is used a second time
        // in reverse and both sides of the result double: 10 lines give 20 x 20 values. The line
        // counts returned in lo and bo stay at the undoubled number.
        const std::int64_t size = t.range == 180 ? 2 * t.n : t.n;
        std::vector<double> sc(static_cast<std::size_t>(size * size));
        std::int64_t lo = 0, bo = 0, ierr = -1;
        kx::inc2d_sinecorr(a, a, t.n, t.nb, sc, lo, bo, t.range, t.log, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(lo, t.n);
        EXPECT_EQ(bo, t.n);
        // The same vector is passed as both inputs, and it must come back unchanged.
        EXPECT_EQ(a, a_copy);
        for (std::int64_t k = 0; k < size; ++k) EXPECT_NEAR(sc[static_cast<std::size_t>(k + size * k)], t.diagonal, 1e-9) << k;
    }
}

TEST(Sinecorr, ReversedLinesMatchTheTurnedDirection) {
    // B is A with every line turned about bin nb/2 + 1: the 180-degree sinecorr finds 100 at
    // (line j of B, line j of A reversed) and (line j of B reversed, line j of A).
    const std::int64_t n = 6, nb = 16;
    const auto a = test_sinogram(n, nb, 0.9);
    auto b = a;
    // Bin i swaps with bin nb + 2 - i: with 16 bins, 2 goes with 16 and 9 stays in place. Bin 1
    // would pair with bin 17, which does not exist, so the loop starts at 2 and bin 1 keeps the
    // value copied from A.
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 2; i <= nb; ++i) b[static_cast<std::size_t>(i - 1 + nb * j)] = a[static_cast<std::size_t>(nb + 2 - i - 1 + nb * j)];
    std::vector<double> sc(4 * n * n);
    std::int64_t lo = 0, bo = 0, ierr = -1;
    kx::inc2d_sinecorr(a, b, n, nb, sc, lo, bo, 180, false, ierr);
    ASSERT_EQ(ierr, 0);
    const std::int64_t size = 2 * n;
    for (std::int64_t j = 0; j < n; ++j) {
        // The fast index runs over the lines of A and the slow one over the lines of B, with the
        // reversed lines at n and above. For j = 2 the two elements are 8 + 12 * 2 = 32 and 2 + 12
        // * 8 = 98.
        EXPECT_NEAR(sc[static_cast<std::size_t>((j + n) + size * j)], 100.0, 1e-9);
        EXPECT_NEAR(sc[static_cast<std::size_t>(j + size * (j + n))], 100.0, 1e-9);
    }
}

TEST(Sinecorr, UnhandledRangesAreRefused) {
    const auto a = test_sinogram(4, 8, 1.0);
    // 64 values hold the 8 x 8 result that 4 lines need even at 180 degrees, so only the range can
    // cause the refusals below. The buffer of 10 further down then tests the size check by itself.
    std::vector<double> sc(64);
    const struct {
        std::int64_t range;
        const char* text;
    } cases[] = {{90, "**ERROR: Incorrect sinogram range ="}, {0, "**ERROR: Incorrect sinogram range ="},
                 {720, "**ERROR: Sinogram range > 360 not yet implemented"}};
    for (const auto& t : cases) {
        std::int64_t lo = 0, bo = 0, ierr = 0;
        const std::string out = printed([&] { kx::inc2d_sinecorr(a, a, 4, 8, sc, lo, bo, t.range, false, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find(t.text), std::string::npos) << out;
    }
    std::int64_t lo = 0, bo = 0, ierr = 0;
    std::vector<double> tiny(10);
    printed([&] { kx::inc2d_sinecorr(a, a, 4, 8, tiny, lo, bo, 180, false, ierr); });
    EXPECT_EQ(ierr, 1);
}

// Projection of a few Gaussian blobs for orientation e: the blob at r lands at (u, v), the first
// two components of R^T r, with u along ix and v along iy. A sinogram line at angle t projects onto
// (-sin t, cos t), so the common line at in-plane angle a is line t = a - 90: with the first line at
// -180 degrees its index is (a + 90)/360 n + 1, the position that predict_sinecorr_peaks gives.
std::vector<double> project(const std::array<double, 3>& e, std::int64_t n) {
    kx::rot_matrix m{};
    kx::vec3 dir{};
    kx::rotmatrix(e[0], e[1], e[2], m, dir);
    // Position and weight of each blob. The farthest lies about 9.4 from the origin, so in any
    // orientation the blobs stay well inside the 48 x 48 image and its 0.9 window. Without
    // symmetry in the set, false common lines are unlikely to win.
    const double blobs[][4] = {{6, 0, 0, 1.0}, {0, 9, 2, 0.7}, {-4, -3, 7, 1.3}, {2, -7, -5, 0.9}, {-8, 4, -3, 0.5}};
    std::vector<double> img(static_cast<std::size_t>(n * n), 0.0);
    const double c = static_cast<double>(n / 2 + 1);
    for (const auto& bl : blobs) {
        double u = 0, v = 0;
        for (int j = 1; j <= 3; ++j) {
            u += kx::mat_at(m, j, 1) * bl[j - 1];
            v += kx::mat_at(m, j, 2) * bl[j - 1];
        }
        for (std::int64_t ix = 1; ix <= n; ++ix)
            for (std::int64_t iy = 1; iy <= n; ++iy) {
                const double dx = static_cast<double>(ix) - c - u, dy = static_cast<double>(iy) - c - v;
                // Adds a Gaussian with a standard deviation of 1.5 pixels (2 * 1.5^2 = 4.5).
                // Overlapping blobs sum, as densities do in a projection.
                img[static_cast<std::size_t>((iy - 1) + n * (ix - 1))] += bl[3] * std::exp(-(dx * dx + dy * dy) / 4.5);
            }
    }
    return img;
}

// Checks the whole chain: two projections of one volume are turned into sinograms, these are
// correlated, and the highest value must lie where predict_sinecorr_peaks places the common line
// from the two orientations alone.
TEST(Sinecorr, ProjectionsOfAVolumePeakAtTheirCommonLines) {
    const std::int64_t n = 48, lines = 120;
    const std::array<double, 3> pairs[][2] = {
        {{0, 0, 0}, {0, 90, 0}}, {{10, 40, -30}, {-70, 110, 25}}, {{0, 0, 0}, {35, 60, 20}}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(pr[1][1]);
        // With the mean removed and each line normalised, a high correlation comes from the shape
        // of the lines and not from their total density.
        const Window w{0.9, true, true, true};
        const auto s1 = sino(project(pr[0], n), n, n, lines, -180, 180, 2, w);
        const auto s2 = sino(project(pr[1], n), n, n, lines, -180, 180, 2, w);
        std::vector<double> sc(lines * lines);
        std::int64_t lo = 0, bo = 0, ierr = -1;
        kx::inc2d_sinecorr(s1, s2, lines, n, sc, lo, bo, 360, false, ierr);
        ASSERT_EQ(ierr, 0);
        const auto best = std::max_element(sc.begin(), sc.end()) - sc.begin();
        // Turns the flat offset into 1-based line numbers. Offset 245 with 120 lines gives k = 6
        // and j = 3.
        const std::int64_t k = best % lines + 1, j = best / lines + 1;  // line k of s1, line j of s2

        std::vector<double> related(3), a1(1), a2(1), px(1), py(1);
        std::int64_t n_related = 0, unit = 6, perr = -1;
        std::string group = "C1";
        kx::predict_sinecorr_peaks(pr[0], pr[1], related, n_related, 1, group, lines, lines, a1, a2, px, py, false,
                                   unit, perr);
        ASSERT_EQ(perr, 0);
        // Distance on the circle of lines, since the last line is next to the first: 120.5 against
        // 1 differs by 119.5, which wraps to 0.5. The limit allows about one line, that is 3
        // degrees, for the peak falling on a whole line number.
        auto near = [&](double want, std::int64_t got) {
            const double d = std::fmod(std::abs(want - static_cast<double>(got)), static_cast<double>(lines));
            return std::min(d, static_cast<double>(lines) - d) <= 1.01;
        };
        // The peak, or its twin at the opposite common line (both lines reversed).
        const bool direct = near(px[0], k) && near(py[0], j);
        // Both coordinates move by 60 lines, or 180 degrees. A sum beyond 120 needs no extra care,
        // because near() reduces it.
        const bool opposite = near(px[0] + lines / 2, k) && near(py[0] + lines / 2, j);
        EXPECT_TRUE(direct || opposite) << "peak at (" << k << ", " << j << "), predicted (" << px[0] << ", " << py[0]
                                        << "), value " << sc[static_cast<std::size_t>(best)];
    }
}

// ---- sampling a sinecorr ---------------------------------------------------------------------------

TEST(SinecorrLine, CyclicSampling) {
    const std::int64_t nx = 5, ny = 4;
    std::vector<double> img(nx * ny);
    // Values 1 to 20, all different, so a sample from a wrong pixel is noticed.
    std::iota(img.begin(), img.end(), 1.0);  // pixel (ix, iy) = iy + 4 (ix - 1)
    // Expected pixel with both indices wrapped, so a table entry may run past the edge: px(2, 5)
    // is px(2, 1) = 5. The second modulo also brings negative indices into range.
    auto px = [&](std::int64_t ix, std::int64_t iy) { return static_cast<double>(((iy - 1) % ny + ny) % ny + 1 + ny * (((ix - 1) % nx + nx) % nx)); };
    const struct {
        const char* dir;
        const char* sampling;
        double x0, y0;
        // H steps along iy, V along ix and D along both, one pixel per sample. The first case
        // reads 7, 8, 5, 6. Bilinear sampling wraps too: at (1, 4.5) it averages pixels 4 and 1 to
        // 2.5.
        std::vector<double> want;
    } cases[] = {
        {"H", "N", 2, 3, {px(2, 3), px(2, 4), px(2, 5), px(2, 6)}},     // across the right border
        {"V", "NEAREST", 4, 1, {px(4, 1), px(5, 1), px(6, 1), px(7, 1)}},
        {"D", "N", 5, 4, {px(5, 4), px(6, 5), px(7, 6), px(8, 7)}},
        {"H", "B", 1, 4.5, {(px(1, 4) + px(1, 5)) / 2, (px(1, 5) + px(1, 6)) / 2, (px(1, 6) + px(1, 7)) / 2, (px(1, 7) + px(1, 8)) / 2}},
        {"V", "BILINEAR", 5.25, 2, {0.75 * px(5, 2) + 0.25 * px(6, 2), 0.75 * px(6, 2) + 0.25 * px(7, 2),
                                    0.75 * px(7, 2) + 0.25 * px(8, 2), 0.75 * px(8, 2) + 0.25 * px(9, 2)}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.dir) + t.sampling);
        // One value is taken per element along ny, whatever the direction. The fill of -1 does not
        // occur in the image, so an unset sample fails.
        std::vector<double> values(ny, -1.0);
        std::int64_t ierr = -1;
        kx::inc2d_extract_sinecorr_line(img, nx, ny, t.x0, t.y0, values, t.dir, t.sampling, ierr);
        ASSERT_EQ(ierr, 0);
        for (std::int64_t i = 0; i < ny; ++i) EXPECT_NEAR(values[i], t.want[i], 1e-12) << i;
    }
    const struct {
        const char *dir, *sampling, *text;
    } bad[] = {{"X", "N", "**ERROR: No correct mode specified:X (INC2D_EXTRACT_SINECORR_LINE)"},
               {"H", "Q", "**ERROR: No correct interpolation specified:Q (INC2D_EXTRACT_SINECORR_LINE)"}};
    for (const auto& t : bad) {
        std::vector<double> values(ny);
        std::int64_t ierr = 0;
        const std::string out = printed([&] { kx::inc2d_extract_sinecorr_line(img, nx, ny, 1, 1, values, t.dir, t.sampling, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find(t.text), std::string::npos) << out;
    }
}


// ---- files ---------------------------------------------------------------------------------------

namespace fs = std::filesystem;
using kx::Idat;

// Fixture for the file-based routines. Tests usually call write_stack for the images,
// make_sinograms to turn them into a sinogram file, and read to get a location back for comparison
// with a result computed in memory.
class SinogramFiles : public kx::testing_common::PairFilesTest {
protected:
    void SetUp() override {
        enter("kx_sino_", "sinogtest");
    }
    void TearDown() override {
        leave();
    }

    // The pattern depends on the location number, so a mixed-up location is noticed, and it can be
    // computed again later instead of being stored.
    static std::vector<double> image(std::int64_t loc, std::int64_t nx, std::int64_t ny) {
        std::vector<double> img(static_cast<std::size_t>(nx * ny));
        for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::sin(0.3 * loc + 0.05 * static_cast<double>(i * (loc + 2) % 89));
        return img;
    }

    // A stack of `count` REAL images nx x ny.
    static void write_stack(const std::string& file, std::int64_t nx, std::int64_t ny, std::int64_t count) {
        Idat idat;
        std::string t = "REAL";
        // openim takes the sizes from these variables rather than from the constant parameters.
        // num is the file number, and 0 means that a step failed, which is why it is checked after
        // the opening and after each write.
        std::int64_t num = 0, lbuf = 0, x = nx, y = ny, n = count;
        kx::inc2d_openim(num, file, idat, lbuf, "NEW", t, x, y, n);
        ASSERT_NE(num, 0);
        for (std::int64_t l = 1; l <= count; ++l) {
            kx::dumplane(num, idat, l, "WRITER", "NEW", "made;", image(l, nx, ny), "REAL", "image");
            ASSERT_NE(num, 0);
        }
        kx::inc2d_closeim(num, idat);
    }

    // Returns the status without checking it, so the same helper serves tests that expect a
    // refusal. Leaving first and last at 0 takes the whole stack.
    static std::int64_t make_sinograms(const std::string& in, const std::string& out, std::int64_t lines, double start,
                                       double end, std::int64_t first = 0, std::int64_t last = 0) {
        // Room for images up to 64 x 64 and sinograms up to 25600 values. The refusal test relies
        // on this limit: 5000 lines of 16 bins need 80000.
        std::vector<double> img(64 * 64), sg(400 * 64);
        Idat hi, ho;
        std::int64_t first_out = 1, ierr = -1;
        kx::ic_sinogram(in, first, last, img, hi, ho, out, first_out, sg, false, false, 6, lines, start, end, false,
                        false, 0, 0, 0, true, 0.8, true, true, 0, ierr);
        return ierr;
    }

    // Location loc of a pair: its header and data.
    static std::vector<double> read(const std::string& file, std::int64_t loc, Idat& head) {
        Idat idat;
        put_into_idat(idat, "READONLY", 0.0, 1);
        std::string t(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, file, idat, lbuf, "OLD", t);
        // EXPECT is used because this function returns a value, and the ASSERT macros of
        // googletest compile only in functions that return void.
        EXPECT_NE(num, 0);
        std::int64_t nx = 0, ny = 0;
        kx::get_idat_img_size_2d(idat, nx, ny);
        std::vector<double> d(static_cast<std::size_t>(nx * ny));
        // getplane fills head with the header of the wanted location, while idat stays as the
        // opened file left it and is used to close it.
        head = idat;
        kx::getplane(num, head, loc, d, t, name, hist);
        EXPECT_NE(num, 0);
        kx::closeim(num, idat);
        return d;
    }
};

TEST_F(SinogramFiles, SinogramsOfAStackCarryTheirAngles) {
    write_stack("imgs", 20, 24, 3);
    ASSERT_EQ(make_sinograms("imgs", "sinos", 36, 0, 360), 0);
    for (std::int64_t l = 1; l <= 3; ++l) {
        Idat head;
        const auto got = read("sinos", l, head);
        std::int64_t nx = 0, ny = 0, iv = 0;
        kx::get_idat_img_size_2d(head, nx, ny);
        // The lines are stored along nx and the bins along ny, so a sinogram line is contiguous.
        // The 24 bins come from the longer side of the 20 x 24 images.
        EXPECT_EQ(nx, 36);
        EXPECT_EQ(ny, 24);
        double start = -1, end = -1;
        kx::get_from_idat(head, "SINOSTRT", start, iv);
        kx::get_from_idat(head, "SINOEND", end, iv);
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(end, 360.0);
        std::vector<double> want(36 * 24);
        std::int64_t lo = 0, bo = 0, ierr = -1;
        // Must use the same window settings as make_sinograms (zeroed outside 0.8, normalised,
        // mean removed), or the comparison below fails.
        kx::inc2d_sinogram(image(l, 20, 24), 20, 24, 36, 0, 360, 2, want, lo, bo, false, false, 0, 0, 0, true, 0.8,
                           true, true, ierr);
        ASSERT_EQ(ierr, 0);
        // The values went through a REAL file, so they are compared with a tolerance that grows
        // with their size, not for equality.
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::abs(want[i]))) << l;
    }
}

TEST_F(SinogramFiles, SinogramRefusals) {
    write_stack("imgs", 16, 16, 2);
    std::string out = printed([&] { EXPECT_EQ(make_sinograms("imgs", "imgs", 12, 0, 180), 1); });
    EXPECT_NE(out.find("**ERROR: Input and output files must be different (IC_SINOGRAM)"), std::string::npos) << out;
    out = printed([&] { EXPECT_EQ(make_sinograms("nothere", "sinos", 12, 0, 180), 1); });
    EXPECT_NE(out.find("**ERROR: Cannot open input file (IC_SINOGRAM)"), std::string::npos) << out;
    // A refused call must not leave an output file behind. The next case needs this too, as it
    // uses the same output name.
    EXPECT_FALSE(fs::exists("sinos.hed"));
    out = printed([&] { EXPECT_EQ(make_sinograms("imgs", "sinos", 5000, 0, 180), 1); });  // 5000 x 16 > buffer
    EXPECT_NE(out.find("**ERROR: Too small buffer size for sinogram (IC_SINOGRAM)"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("sinos.hed"));
}

struct Sinecorrs {
    std::int64_t ierr = -1, last_out = 0;
    std::string printed;
};

// Runs ic_sinecorr over the locations first to last and returns status, last output location and
// captured text together. The default buffer of 6400 values fits the largest result of the pairing
// test, 24 x 24 = 576; a smaller one provokes the size refusal.
Sinecorrs run_sinecorr(const std::string& sinos, const std::string& out, const std::string& option, std::int64_t first,
                       std::int64_t last, std::size_t buffer = 80 * 80, bool progress = false) {
    Sinecorrs r;
    std::vector<double> sg(64 * 64), sc(buffer);
    Idat hs, ho;
    std::string text(80, ' ');
    std::int64_t num_s = 0, num_o = 0, first_out = 1;
    r.printed = kx::testing_common::printed([&] {
        kx::ic_sinecorr(6, text, progress, progress, sinos, num_s, hs, sg, first, last, out, num_o, ho, first_out, r.last_out,
                        sc, "REAL", "UNKNOWN", "SINECORR", option, r.ierr);
    });
    return r;
}

// For each option the table lists which sinogram pairs are correlated and in which order they are
// written. GENERAL, for example, takes each second sinogram L2 with L1 from 1 to L2, so three
// sinograms give six results.
TEST_F(SinogramFiles, SinecorrPairingSchemes) {
    write_stack("imgs", 16, 16, 3);
    // The range is the difference of the stored angles, so -90 to 270 counts as 360 degrees.
    ASSERT_EQ(make_sinograms("imgs", "s360", 24, -90, 270), 0);
    ASSERT_EQ(make_sinograms("imgs", "s180", 10, 0, 180), 0);
    const struct {
        const char* file;
        const char* option;
        std::int64_t first, last, range, n;
        std::vector<std::pair<int, int>> pairs;  // (L1, L2)
    } cases[] = {
        {"s360", "GENERAL", 1, 3, 360, 24, {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {"s360", "ANCHOR  ", 2, 2, 360, 24, {{2, 1}, {2, 3}}},
        {"s180", "ONE_ONLY", 3, 3, 180, 10, {{3, 1}, {3, 2}, {3, 3}}},
        {"s180", "SELFONLY", 2, 3, 180, 10, {{2, 2}, {3, 3}}},
        {"s360", "C1_FIRST3", 1, 3, 360, 24, {{2, 1}, {3, 1}, {3, 2}}},
        {"s360", "LASTONLY", 1, 2, 360, 24, {{2, 1}, {2, 2}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.option);
        // The cases share one output name but differ in image size and count, so the pair from the
        // previous case is removed first.
        fs::remove("sc.hed");
        fs::remove("sc.img");
        const Sinecorrs r = run_sinecorr(t.file, "sc", t.option, t.first, t.last, 80 * 80, true);
        ASSERT_EQ(r.ierr, 0) << r.printed;
        // Counts the progress lines in the captured text, as progress is switched on for this run.
        // There must be exactly one for each pair.
        std::size_t reports = 0;
        for (auto p = r.printed.find("Working on sinecorr twixt #"); p != std::string::npos;
             p = r.printed.find("Working on sinecorr twixt #", p + 1))
            ++reports;
        EXPECT_EQ(reports, t.pairs.size()) << r.printed;
        EXPECT_EQ(r.last_out, static_cast<std::int64_t>(t.pairs.size()));
        const std::int64_t size = t.range == 180 ? 2 * t.n : t.n;
        for (std::size_t i = 0; i < t.pairs.size(); ++i) {
            Idat h1, h2, ho;
            // The expected result is computed from the sinograms as read back from the file, so
            // both sides start from the same stored values. Pair i must be found at output
            // location i + 1, which also tests the order of writing.
            const auto a = read(t.file, t.pairs[i].first, h1);
            const auto b = read(t.file, t.pairs[i].second, h2);
            std::vector<double> want(static_cast<std::size_t>(size * size));
            std::int64_t lo = 0, bo = 0, ierr = -1;
            kx::inc2d_sinecorr(a, b, t.n, 16, want, lo, bo, t.range, false, ierr);
            ASSERT_EQ(ierr, 0);
            const auto got = read("sc", static_cast<std::int64_t>(i) + 1, ho);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < want.size(); ++k) ASSERT_NEAR(got[k], want[k], 1e-4 * (1 + std::abs(want[k]))) << i;
        }
    }
    // The scratch sinogram is kept; a file of larger sinograms makes it grow.
    const std::int64_t kept = kx::ic_sinecorr_scratch_length();
    EXPECT_GE(kept, 2 * 24 * 24);
    write_stack("big", 32, 32, 2);
    ASSERT_EQ(make_sinograms("big", "sbig", 40, 0, 360), 0);
    fs::remove("sc.hed");
    fs::remove("sc.img");
    // 40 lines over 360 degrees need exactly 40 x 40 values, so the buffer has no room to spare
    // and must still be accepted.
    const Sinecorrs r = run_sinecorr("sbig", "sc", "SELFONLY", 1, 2, 40 * 40);
    ASSERT_EQ(r.ierr, 0) << r.printed;
    EXPECT_GE(kx::ic_sinecorr_scratch_length(), 2 * 40 * 40);
}

TEST_F(SinogramFiles, SinecorrRefusals) {
    write_stack("imgs", 16, 16, 2);
    ASSERT_EQ(make_sinograms("imgs", "s90", 10, 0, 90), 0);
    ASSERT_EQ(make_sinograms("imgs", "s360", 24, 0, 360), 0);
    // Each case breaks one thing: the angular range, the option name, the buffer size (100 against
    // 24 x 24 = 576), the input file, or the second sinogram of the pair. The text identifies
    // which check refused the call.
    const struct {
        const char *file, *option;
        std::size_t buffer;
        const char* text;
    } cases[] = {
        {"s90", "GENERAL", 6400, "**ERROR: Incorrect sinogram range ="},
        {"s360", "EVERYTHING", 6400, "**ERROR: Unrecognised option = EVERYTHING (IC_SINECORR)"},
        {"s360", "GENERAL", 100, "**ERROR: Too small buffer size for sinecorr (IC_SINECORR)"},
        {"none", "GENERAL", 6400, "**ERROR: Cannot open sinogram file (IC_SINECORR)"},
        {"s360", "LASTSPECIAL", 6400, "**ERROR: Cannot get second sinogram (IC_SINECORR)"},
    };
    for (const auto& t : cases) {
        const Sinecorrs r = run_sinecorr(t.file, "sc", t.option, 0, 0, t.buffer);
        EXPECT_EQ(r.ierr, 1);
        EXPECT_NE(r.printed.find(t.text), std::string::npos) << r.printed;
        // A failure after the output was made removes it.
        EXPECT_FALSE(fs::exists("sc.hed")) << t.option;
    }
}

}  // namespace
