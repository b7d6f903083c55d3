// Sinograms of images and sinogram correlation functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "inc3d/3d_commonlines.h"
#include "inc3d/3d_sinogram.h"
#include "inc3d/ang_lib.h"

namespace {

constexpr double kRad = 0.017453292519943295;

std::string captured(const std::function<void()>& body) {
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    body();
    kx::flush_all_units();
    return ::testing::internal::GetCapturedStdout();
}

struct Window {
    double radius = 1.0;  // fraction 1: no window effect on the tests that do not ask for one
    bool zero_outside = false, normalise = false, subtract_mean = false;
};

// The sinogram of an nx x ny image without filters; nmax = max(nx, ny) bins per line.
std::vector<double> sino(const std::vector<double>& image, std::int64_t nx, std::int64_t ny, std::int64_t lines,
                         double start, double end, std::int64_t mode = 2, const Window& w = {},
                         std::int64_t* ierr_out = nullptr) {
    const std::int64_t nmax = std::max(nx, ny);
    std::vector<double> s(static_cast<std::size_t>(lines * nmax), -7.0);
    std::int64_t lo = 0, bo = 0, ierr = -1;
    kx::inc2d_sinogram(image, nx, ny, lines, start, end, mode, s, lo, bo, false, false, 0, 0, 0, w.zero_outside,
                       w.radius, w.normalise, w.subtract_mean, ierr);
    if (ierr_out != nullptr) {
        *ierr_out = ierr;
    } else {
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(lo, lines);
        EXPECT_EQ(bo, nmax);
    }
    return s;
}

std::vector<double> point(std::int64_t nx, std::int64_t ny, std::int64_t x, std::int64_t y) {
    std::vector<double> img(static_cast<std::size_t>(nx * ny), 0.0);
    img[static_cast<std::size_t>((y + ny / 2) + ny * (x + nx / 2))] = 1.0;  // (x, y) from the centre
    return img;
}

double tent(std::int64_t mode, double angle) {
    const double s = std::abs(std::sin(angle * kRad)), c = std::abs(std::cos(angle * kRad));
    switch (mode) {
        case 1: return 1 / std::max(s, c);
        case 2: return s + c;
        case 3: return 1 / (s + c);
        default: return std::max(s, c);
    }
}

TEST(Sinogram, CentredPointIsTheSameTentInEveryLine) {
    const std::int64_t n = 32, lines = 72, c = n / 2 + 1;
    for (std::int64_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const auto s = sino(point(n, n, 0, 0), n, n, lines, 0, 360, mode);
        for (std::int64_t j = 0; j < lines; ++j) {
            const double w = tent(mode, 5.0 * static_cast<double>(j));  // 0, 5, ... 355 degrees
            const double* line = s.data() + n * j;
            EXPECT_NEAR(line[c - 1], 1 / w, 1e-12) << j;
            const double side = w > 1 ? (w - 1) / (w * w) : 0.0;
            EXPECT_NEAR(line[c - 2], side, 1e-12) << j;
            EXPECT_NEAR(line[c], side, 1e-12) << j;
            double rest = 0;
            for (std::int64_t b = 1; b <= n; ++b)
                if (std::abs(b - c) > 1) rest += std::abs(line[b - 1]);
            EXPECT_EQ(rest, 0.0) << j;
        }
    }
}

TEST(Sinogram, OffCentrePointTracesItsSinusoid) {
    // Centroid of each line = centre - x sin(a) + y cos(a): amplitude and phase of the point
    // (within the tenth of a bin a sampled tent wider than one bin can move it).
    const struct {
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
            ASSERT_GT(m0, 0.5) << j;
            EXPECT_NEAR(m1 / m0, p, 0.1) << "line " << j << " of case x=" << t.x << " y=" << t.y;
        }
    }
}

TEST(Sinogram, RotatedImageShiftsTheLines) {
    // A 90-degree turn of the image about its centre, (x, y) -> (-y, x), moves line a to a + 90.
    const std::int64_t n = 32, c = n / 2 + 1, lines = 36;
    std::vector<double> img(static_cast<std::size_t>(n * n), 0.0);
    const int spots[][3] = {{3, 5, 2}, {-6, 2, 1}, {0, -8, 3}, {4, -4, 5}};
    for (const auto& sp : spots) img[static_cast<std::size_t>((sp[1] + c - 1) + n * (sp[0] + c - 1))] = sp[2];
    std::vector<double> turned = img;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        std::vector<double> next(static_cast<std::size_t>(n * n), 0.0);
        for (std::int64_t ix = 1; ix <= n; ++ix)
            for (std::int64_t iy = 1; iy <= n; ++iy) {
                const std::int64_t x = ix - c, y = iy - c, tx = -y + c, ty = x + c;
                if (tx >= 1 && tx <= n && ty >= 1 && ty <= n)
                    next[static_cast<std::size_t>((ty - 1) + n * (tx - 1))] = turned[static_cast<std::size_t>((iy - 1) + n * (ix - 1))];
            }
        turned.swap(next);
        const auto s0 = sino(img, n, n, lines, 0, 360);
        const auto s1 = sino(turned, n, n, lines, 0, 360);
        const std::int64_t shift = quarter * lines / 4;
        for (std::int64_t j = 0; j < lines; ++j)
            for (std::int64_t b = 0; b < n; ++b)
                ASSERT_NEAR(s1[static_cast<std::size_t>(b + n * ((j + shift) % lines))],
                            s0[static_cast<std::size_t>(b + n * j)], 1e-9)
                    << "quarter " << quarter << " line " << j << " bin " << b;
    }
}

TEST(Sinogram, WindowMeanAndNormalisation) {
    const std::int64_t n = 64, lines = 12;
    std::vector<double> img(n * n);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::sin(0.37 * static_cast<double>(i)) + 1.5;
    const struct {
        double radius;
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
                const double cnt = static_cast<double>(t.last - t.first + 1);
                EXPECT_EQ(outside, 0.0);
                EXPECT_NEAR(sq / cnt, 1.0, 1e-9);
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

TEST(Sinogram, BadArgumentsAreRefused) {
    const std::int64_t n = 8;
    const struct {
        std::int64_t nx, lines, mode;
    } cases[] = {{n, 4, 0}, {n, 4, 5}, {0, 4, 2}, {n, 0, 2}};
    for (const auto& t : cases) {
        std::int64_t ierr = 0;
        const std::string out = captured([&] { sino(std::vector<double>(n * n, 1.0), t.nx, n, t.lines, 0, 180, t.mode, {}, &ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find("(INC2D_SINOGRAM)"), std::string::npos) << out;
    }
    std::vector<double> small(10);
    std::int64_t lo = 0, bo = 0, ierr = 0;
    captured([&] {
        kx::inc2d_sinogram(std::vector<double>(n * n, 1.0), n, n, 4, 0, 180, 2, small, lo, bo, false, false, 0, 0, 0,
                           false, 1, false, false, ierr);
    });
    EXPECT_EQ(ierr, 1);
}

TEST(Sinogram, ScratchLineIsKeptAndGrows) {
    std::int64_t lo = 0, bo = 0, ierr = 0;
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
    lo = 300;                            // the caller asks for more on entry
    EXPECT_GE(run(8, 4, false), 600);
    EXPECT_EQ(lo, 4);
}

// ---- sinecorr ----------------------------------------------------------------------------------

std::vector<double> test_sinogram(std::int64_t n, std::int64_t nb, double seed) {
    std::vector<double> s(static_cast<std::size_t>(n * nb));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(seed * static_cast<double>(i + 1)) + 0.3 * std::cos(0.7 * i);
    return s;
}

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
        const std::int64_t size = t.range == 180 ? 2 * t.n : t.n;
        std::vector<double> sc(static_cast<std::size_t>(size * size));
        std::int64_t lo = 0, bo = 0, ierr = -1;
        kx::inc2d_sinecorr(a, a, t.n, t.nb, sc, lo, bo, t.range, t.log, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(lo, t.n);
        EXPECT_EQ(bo, t.n);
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
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 2; i <= nb; ++i) b[static_cast<std::size_t>(i - 1 + nb * j)] = a[static_cast<std::size_t>(nb + 2 - i - 1 + nb * j)];
    std::vector<double> sc(4 * n * n);
    std::int64_t lo = 0, bo = 0, ierr = -1;
    kx::inc2d_sinecorr(a, b, n, nb, sc, lo, bo, 180, false, ierr);
    ASSERT_EQ(ierr, 0);
    const std::int64_t size = 2 * n;
    for (std::int64_t j = 0; j < n; ++j) {
        EXPECT_NEAR(sc[static_cast<std::size_t>((j + n) + size * j)], 100.0, 1e-9);
        EXPECT_NEAR(sc[static_cast<std::size_t>(j + size * (j + n))], 100.0, 1e-9);
    }
}

TEST(Sinecorr, UnhandledRangesAreRefused) {
    const auto a = test_sinogram(4, 8, 1.0);
    std::vector<double> sc(64);
    const struct {
        std::int64_t range;
        const char* text;
    } cases[] = {{90, "**ERROR: Incorrect sinogram range ="}, {0, "**ERROR: Incorrect sinogram range ="},
                 {720, "**ERROR: Sinogram range > 360 not yet implemented"}};
    for (const auto& t : cases) {
        std::int64_t lo = 0, bo = 0, ierr = 0;
        const std::string out = captured([&] { kx::inc2d_sinecorr(a, a, 4, 8, sc, lo, bo, t.range, false, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find(t.text), std::string::npos) << out;
    }
    std::int64_t lo = 0, bo = 0, ierr = 0;
    std::vector<double> tiny(10);
    captured([&] { kx::inc2d_sinecorr(a, a, 4, 8, tiny, lo, bo, 180, false, ierr); });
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
                img[static_cast<std::size_t>((iy - 1) + n * (ix - 1))] += bl[3] * std::exp(-(dx * dx + dy * dy) / 4.5);
            }
    }
    return img;
}

TEST(Sinecorr, ProjectionsOfAVolumePeakAtTheirCommonLines) {
    const std::int64_t n = 48, lines = 120;
    const std::array<double, 3> pairs[][2] = {
        {{0, 0, 0}, {0, 90, 0}}, {{10, 40, -30}, {-70, 110, 25}}, {{0, 0, 0}, {35, 60, 20}}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(pr[1][1]);
        const Window w{0.9, true, true, true};
        const auto s1 = sino(project(pr[0], n), n, n, lines, -180, 180, 2, w);
        const auto s2 = sino(project(pr[1], n), n, n, lines, -180, 180, 2, w);
        std::vector<double> sc(lines * lines);
        std::int64_t lo = 0, bo = 0, ierr = -1;
        kx::inc2d_sinecorr(s1, s2, lines, n, sc, lo, bo, 360, false, ierr);
        ASSERT_EQ(ierr, 0);
        const auto best = std::max_element(sc.begin(), sc.end()) - sc.begin();
        const std::int64_t k = best % lines + 1, j = best / lines + 1;  // line k of s1, line j of s2

        std::vector<double> related(3), a1(1), a2(1), px(1), py(1);
        std::int64_t n_related = 0, unit = 6, perr = -1;
        std::string group = "C1";
        kx::predict_sinecorr_peaks(pr[0], pr[1], related, n_related, 1, group, lines, lines, a1, a2, px, py, false,
                                   unit, perr);
        ASSERT_EQ(perr, 0);
        auto near = [&](double want, std::int64_t got) {
            const double d = std::fmod(std::abs(want - static_cast<double>(got)), static_cast<double>(lines));
            return std::min(d, static_cast<double>(lines) - d) <= 1.01;
        };
        // The peak, or its twin at the opposite common line (both lines reversed).
        const bool direct = near(px[0], k) && near(py[0], j);
        const bool opposite = near(px[0] + lines / 2, k) && near(py[0] + lines / 2, j);
        EXPECT_TRUE(direct || opposite) << "peak at (" << k << ", " << j << "), predicted (" << px[0] << ", " << py[0]
                                        << "), value " << sc[static_cast<std::size_t>(best)];
    }
}

// ---- sampling a sinecorr ---------------------------------------------------------------------------

TEST(SinecorrLine, CyclicSampling) {
    const std::int64_t nx = 5, ny = 4;
    std::vector<double> img(nx * ny);
    std::iota(img.begin(), img.end(), 1.0);  // pixel (ix, iy) = iy + 4 (ix - 1)
    auto px = [&](std::int64_t ix, std::int64_t iy) { return static_cast<double>(((iy - 1) % ny + ny) % ny + 1 + ny * (((ix - 1) % nx + nx) % nx)); };
    const struct {
        const char* dir;
        const char* sampling;
        double x0, y0;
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
        const std::string out = captured([&] { kx::inc2d_extract_sinecorr_line(img, nx, ny, 1, 1, values, t.dir, t.sampling, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find(t.text), std::string::npos) << out;
    }
}

}  // namespace
