// Correlation peak search: synthetic Gaussian and paraboloid peaks at known sub-pixel positions,
// several equal peaks, peaks near the border, the search radius, the line searches and the
// parabola refinement.
#include "inc2d/alignlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "image_index.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;
using I = std::int64_t;

using kx::testing_common::printed;

using testing_inc2d::at;

// An nx x ny image of f(ix, iy).
Vec image(I nx, I ny, const std::function<double(double, double)>& f) {
    Vec v(static_cast<std::size_t>(nx * ny));
    for (I x = 1; x <= nx; ++x)
        for (I y = 1; y <= ny; ++y) v[at(x, y, ny)] = f(static_cast<double>(x), static_cast<double>(y));
    return v;
}

// A Gaussian of height 100 and width s at (x0, y0), periodic over the image.
std::function<double(double, double)> gauss(double x0, double y0, double s, I nx, I ny) {
    return [=](double x, double y) {
        double sum = 0;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                const double dx = x - x0 + i * static_cast<double>(nx), dy = y - y0 + j * static_cast<double>(ny);
                sum += 100.0 * std::exp(-(dx * dx + dy * dy) / (2 * s * s));
            }
        return sum;
    };
}

struct Result {
    I ix = 0, iy = 0, ierr = -1;
    double peak = 0, x = 0, y = 0, maxshift = 0;
};

Result search(const Vec& data, I nx, I ny, double maxshift, bool is_complex = false, bool hor = false,
              bool vert = false, bool print = false) {
    Result r;
    r.maxshift = maxshift;
    top_peak_2d(3, data, nx, ny, is_complex, r.ix, r.iy, r.peak, r.x, r.y, r.maxshift, hor, vert, print, r.ierr);
    return r;
}

TEST(TopPeak, GaussianPeaksAtSubPixelPositions) {
    struct Case {
        I nx, ny;
        double x0, y0;  // peak position
    };
    // Odd and even sizes, near the centre, far off it and next to the border (the neighbourhood
    // wraps round to the opposite border).
    const std::vector<Case> cases = {{32, 32, 17.3, 16.8},  {31, 33, 16.0, 17.0}, {64, 48, 40.6, 11.25},
                                     {32, 32, 1.2, 17.0},   {32, 32, 32.35, 20.0}, {20, 21, 9.45, 3.2}};
    for (const auto& c : cases) {
        const Vec d = image(c.nx, c.ny, gauss(c.x0, c.y0, 1.5, c.nx, c.ny));
        const Result r = search(d, c.nx, c.ny, 0.0);
        const std::string what = std::to_string(c.x0) + ", " + std::to_string(c.y0);
        ASSERT_EQ(r.ierr, 0) << what;
        const double xc = static_cast<double>(c.nx / 2 + 1), yc = static_cast<double>(c.ny / 2 + 1);
        EXPECT_NEAR(r.x, xc - c.x0, 0.05) << what;
        EXPECT_NEAR(r.y, yc - c.y0, 0.05) << what;
        EXPECT_EQ(r.ix, static_cast<I>(xc) - std::lround(c.x0)) << what;
        EXPECT_EQ(r.iy, static_cast<I>(yc) - std::lround(c.y0)) << what;
        EXPECT_NEAR(r.peak, 100.0, 5.0) << what;  // a quadratic fitted to a Gaussian
        EXPECT_DOUBLE_EQ(r.maxshift, 0.5 * static_cast<double>(std::min(c.nx, c.ny)));
    }
}

TEST(TopPeak, ParaboloidRefinesExactly) {
    const I n = 16;  // centre (9, 9)
    const Vec d = image(n, n, [](double x, double y) { return 200.0 - (x - 9.3) * (x - 9.3) - (y - 8.8) * (y - 8.8); });
    const Result r = search(d, n, n, 5.0);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_NEAR(r.x, -0.3, 1e-9);
    EXPECT_NEAR(r.y, 0.2, 1e-9);
    EXPECT_EQ(r.ix, 0);
    EXPECT_EQ(r.iy, 0);
    EXPECT_NEAR(r.peak, 200.0, 1e-9);
    // A single maximum at the centre.
    const Vec c = image(n, n, [](double x, double y) { return 50.0 - (x - 9) * (x - 9) - 2 * (y - 9) * (y - 9); });
    const Result rc = search(c, n, n, 0.0);
    EXPECT_NEAR(rc.x, 0.0, 1e-12);
    EXPECT_NEAR(rc.y, 0.0, 1e-12);
    EXPECT_EQ(rc.ix, 0);
    EXPECT_EQ(rc.iy, 0);
}

TEST(TopPeak, SeveralPeaksAndTheSearchRadius) {
    const I n = 32;  // centre (17, 17)
    // The higher of two peaks wins while both lie within the radius; outside it, the lower.
    Vec two = image(n, n, [&](double x, double y) {
        return gauss(14.0, 15.0, 1.2, n, n)(x, y) + 1.5 * gauss(25.0, 26.0, 1.2, n, n)(x, y);
    });
    Result r = search(two, n, n, 0.0);
    EXPECT_EQ(r.ix, 17 - 25);
    EXPECT_EQ(r.iy, 17 - 26);
    r = search(two, n, n, 6.0);
    EXPECT_EQ(r.ix, 17 - 14);
    EXPECT_EQ(r.iy, 17 - 15);
    // A fraction of half the image size.
    r = search(two, n, n, 0.25);
    EXPECT_DOUBLE_EQ(r.maxshift, 4.0);
    EXPECT_EQ(r.ix, 17 - 14);

    // Equal maxima: the one nearer the centre wins; at equal distance the first in scan order.
    struct Case {
        I x1, y1, x2, y2, want_x, want_y;
    };
    for (const Case c : {Case{18, 17, 15, 17, 18, 17}, Case{19, 17, 17, 16, 17, 16}, Case{17, 18, 17, 16, 17, 16},
                         Case{16, 17, 18, 17, 16, 17}}) {
        Vec d(static_cast<std::size_t>(n * n), 0.0);
        d[at(c.x1, c.y1, n)] = 10.0;
        d[at(c.x2, c.y2, n)] = 10.0;
        Result s;
        const std::string text = printed([&] { s = search(d, n, n, 0.0, false, false, false, true); });
        EXPECT_EQ(s.ix, 17 - c.want_x);
        EXPECT_EQ(s.iy, 17 - c.want_y);
        EXPECT_NE(text.find("**WARNING: Multiple translational peaks for loc# 3\n"), std::string::npos);
    }
}

TEST(TopPeak, WindowIsSymmetricAlongBothAxes) {
    // Even sizes, w = 3: the window runs from yc - 3 to yc + 3 along y as along x, so peaks at
    // shifts -(w - 1) and -w are found in either direction.
    const I n = 16;  // centre (9, 9)
    struct Case {
        I x, y, want_x, want_y;
    };
    for (const Case c : {Case{9, 11, 0, -2}, Case{9, 12, 0, -3}, Case{9, 6, 0, 3}, Case{11, 9, -2, 0}, Case{6, 9, 3, 0}}) {
        Vec d(static_cast<std::size_t>(n * n), 0.0);
        d[at(c.x, c.y, n)] = 20.0;
        d[at(9, 8, n)] = 10.0;
        const Result r = search(d, n, n, 3.0);
        EXPECT_EQ(r.ierr, 0);
        EXPECT_EQ(r.ix, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(r.iy, c.want_y) << c.x << "," << c.y;
    }
    // A radius of one pixel still holds the centre and its four neighbours.
    Vec p = image(n, n, [](double x, double y) { return 30.0 - (x - 10.0) * (x - 10.0) - (y - 9.2) * (y - 9.2); });
    const Result r = search(p, n, n, 1.0);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.ix, -1);
    EXPECT_EQ(r.iy, 0);
    EXPECT_NEAR(r.y, -0.2, 1e-9);
}

TEST(TopPeak, FitBeyondOnePixelFallsBackToThePixel) {
    // The true peak lies 4 pixels out; within a radius of 2 the nearest pixel is the maximum and
    // the exact paraboloid points beyond it.
    const I n = 16;
    const Vec d = image(n, n, [](double x, double y) { return 300.0 - (x - 13.0) * (x - 13.0) - (y - 9.0) * (y - 9.0); });
    Result r;
    const std::string text = printed([&] { r = search(d, n, n, 2.0, false, false, false, true); });
    EXPECT_EQ(r.ix, -2);
    EXPECT_EQ(r.iy, 0);
    EXPECT_DOUBLE_EQ(r.x, -2.0);
    EXPECT_DOUBLE_EQ(r.y, 0.0);
    EXPECT_NEAR(r.peak, 300.0, 1e-9);  // the fitted height
    EXPECT_NE(text.find("**WARNING: Transl. least square fit did not refine loc # 3\n"
                        "           Raw peak coordinates       : 11, 9\n"),
              std::string::npos);
}

TEST(TopPeak, ComplexDataSearchTheAmplitude) {
    const I nx = 24, ny = 20;
    const auto g = gauss(15.4, 9.7, 1.5, nx, ny);
    Vec real = image(nx, ny, g), cx(2 * real.size());
    for (std::size_t p = 0; p < real.size(); ++p) {
        const double phase = 0.7 * static_cast<double>(p);
        cx[2 * p] = real[p] * std::cos(phase);
        cx[2 * p + 1] = real[p] * std::sin(phase);
    }
    const Result a = search(real, nx, ny, 0.0), b = search(cx, nx, ny, 0.0, true);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(b.x, 13.0 - 15.4, 0.05);
    // The line searches too.
    const Result h = search(cx, nx, ny, 0.0, true, true), hr = search(real, nx, ny, 0.0, false, true);
    EXPECT_EQ(h.ierr, 0);
    EXPECT_NEAR(h.y, hr.y, 1e-9);
    EXPECT_EQ(h.x, 0.0);
}

TEST(HorVertPeak, ShiftsAlongOneAxis) {
    const I nx = 20, ny = 24;  // centre (11, 13)
    const Vec d = image(nx, ny, gauss(12.6, 10.3, 2.0, nx, ny));
    Result h = search(d, nx, ny, 0.0, false, true, false);
    EXPECT_EQ(h.ierr, 0);
    EXPECT_EQ(h.x, 0.0);
    EXPECT_EQ(h.ix, 0);
    EXPECT_NEAR(h.y, 13 - 10.3, 0.1);
    EXPECT_EQ(h.iy, 13 - 10);
    Result v = search(d, nx, ny, 0.0, false, false, true);
    EXPECT_EQ(v.ierr, 0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.iy, 0);
    EXPECT_NEAR(v.x, 11 - 12.6, 0.1);
    EXPECT_EQ(v.ix, 11 - 13);
    // Values far below any fixed start value still give their maximum.
    Vec low = d;
    for (auto& x : low) x -= 1e6;
    v = search(low, nx, ny, 0.0, false, false, true);
    EXPECT_NEAR(v.x, 11 - 12.6, 0.1);
    // A small radius is converted once: 0.25 of half the smaller size is 2.5 pixels.
    v = search(d, nx, ny, 0.25, false, false, true);
    EXPECT_DOUBLE_EQ(v.maxshift, 2.5);
    // Neither flag.
    Result r;
    r.maxshift = 0.0;
    const std::string text = printed([&] {
        hor_vert_peak(1, d, nx, ny, r.ix, r.iy, r.peak, r.x, r.y, r.maxshift, false, false, false, r.ierr);
    });
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(text, "\n **ERROR: Neither horizontal nor vertical peak search wanted (HOR_VERT_PEAK)\n");
}

TEST(LinePeak, ParabolaRefinement) {
    struct Case {
        Vec v;
        double offset, value;
        bool warns;
    };
    for (const auto& c : {Case{{1, 2, 1}, 0.0, 2.0, false}, Case{{1, 2, 2}, 0.5, 2.125, false},
                          Case{{1, 1, 1}, 0.0, 1.0, true}, Case{{3, 2, 3}, 0.0, 2.0, true}}) {
        double offset = 9, value = 9;
        I ierr = 7;
        const std::string text = printed([&] { line_peak_fine(c.v, offset, value, true, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_DOUBLE_EQ(offset, c.offset);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(text, c.warns ? "**WARNING: Incorrect approximate peak (LINE_PEAK_FINE)\n" : "");
    }
}

TEST(LinePeak, TopPeakOfALine) {
    struct Case {
        Vec line;
        I start, end;
        bool cyclic;
        double position, value;
        bool several;
    };
    const std::vector<Case> cases = {
        {{1, 2, 5, 4, 1}, 1, 5, false, 3.25, 5.125, false},
        {{9, 2, 5, 4, 1}, 1, 5, false, 1.0, 9.0, false},        // at the first position: not refined
        {{1, 2, 5, 4, 9}, 2, 5, false, 5.0, 9.0, false},        // at the last
        {{9, 2, 5, 4, 1}, 2, 5, false, 3.25, 5.125, false},     // the window hides the higher value
        {{8, 2, 1, 4, 9}, 1, 5, true, 1.0 / 3.0, 9.0 + 1.0 / 3.0, false},  // 5 + 1/3 wraps to 1/3
        {{9, 2, 9, 4, 1}, 1, 5, false, 1.0, 9.0, true},
    };
    for (const auto& c : cases) {
        double position = 0, value = 0;
        bool several = !c.several;
        I ierr = 7;
        line_top_peak(c.line, static_cast<I>(c.line.size()), c.start, c.end, c.cyclic, position, value, several,
                      false, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(position, c.position, 1e-12);
        EXPECT_NEAR(value, c.value, 1e-12);
        EXPECT_EQ(several, c.several);
    }
    double position = 0, value = 0;
    bool several = false;
    I ierr = 0;
    const Vec line = {1, 2, 3};
    EXPECT_EQ(printed([&] { line_top_peak(line, 3, 3, 2, false, position, value, several, false, ierr); }),
              "\n **ERROR: Empty peak search range (LINE_TOP_PEAK)\n");
    EXPECT_EQ(ierr, 1);
}

}  // namespace
}  // namespace kx
