// Common lines of two orientations and the predicted sinecorr peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "inc3d/3d_commonlines.h"
#include "inc3d/ang_lib.h"

namespace {

using kx::rot_matrix;
using kx::vec3;

constexpr double kRad = 0.017453292519943295;

using kx::testing_common::printed;

void common_line(const std::array<double, 3>& e1, const std::array<double, 3>& e2, double& a1, double& a2) {
    std::int64_t unit = 6;
    kx::comm_line_dir(e1, e2, a1, a2, false, unit);
}

TEST(CommonLines, KnownOrientations) {
    const struct {
        std::array<double, 3> e1, e2;
        double a1, a2;
    } cases[] = {
        {{0, 0, 0}, {0, 90, 0}, 90, 90},     // z and x views share the y axis
        {{0, 0, 0}, {0, 90, 90}, 180, 90},   // z and y views share the x axis (negated)
        {{10, 20, 30}, {10, 20, 30}, 0, 0},  // no common line
        {{0, 0, 0}, {0, 180, 0}, 0, 0},      // opposite views: none either
    };
    for (const auto& c : cases) {
        double a1 = -1, a2 = -1;
        common_line(c.e1, c.e2, a1, a2);
        EXPECT_NEAR(a1, c.a1, 1e-12);
        EXPECT_NEAR(a2, c.a2, 1e-12);
    }
}

TEST(CommonLines, LieOnTheIntersectionOfBothProjectionPlanes) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> angle(-180, 180), polar(0, 180);
    for (int trial = 0; trial < 200; ++trial) {
        const std::array<double, 3> e1 = {angle(rng), polar(rng), angle(rng)}, e2 = {angle(rng), polar(rng), angle(rng)};
        double a1 = 0, a2 = 0;
        common_line(e1, e2, a1, a2);
        EXPECT_GE(a1, -90);
        EXPECT_LE(a1, 270);
        // The in-plane direction of each projection, carried into the volume's frame.
        rot_matrix r1{}, r2{};
        vec3 d1{}, d2{}, w1{}, w2{};
        kx::rotmatrix(e1[0], e1[1], e1[2], r1, d1);
        kx::rotmatrix(e2[0], e2[1], e2[2], r2, d2);
        kx::rotdir({std::cos(a1 * kRad), std::sin(a1 * kRad), 0}, w1, r1);
        kx::rotdir({std::cos(a2 * kRad), std::sin(a2 * kRad), 0}, w2, r2);
        // Both are the same line, perpendicular to both viewing directions.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(w1[k], w2[k], 1e-9);
        double s = 0;
        kx::innerprod(w1, d1, s);
        EXPECT_NEAR(s, 0, 1e-9);
        kx::innerprod(w1, d2, s);
        EXPECT_NEAR(s, 0, 1e-9);
    }
}

TEST(CommonLines, PrintOut) {
    double a1 = 0, a2 = 0;
    std::int64_t unit = 0;
    const std::array<double, 3> e1 = {0, 0, 0}, e2 = {0, 90, 0};
    const std::string printed = kx::testing_common::printed([&] { kx::comm_line_dir(e1, e2, a1, a2, true, unit); });
    EXPECT_EQ(unit, 6);
    const auto row = [](const std::string& label, std::initializer_list<const char*> values) {
        std::string line = " " + label;
        for (const char* v : values) line += std::string("   ") + v;
        return line + "\n";
    };
    EXPECT_EQ(printed, "\n **************** COMM_LINE_DIR OUTPUT ************\n\n" +
                           row("Input Euler vec#1:         ", {"   0.000", "   0.000", "   0.000"}) +
                           row("Associated direction vec#1:", {"   0.000", "   0.000", "   1.000"}) + "\n" +
                           row("Input Euler vec#2:         ", {"   0.000", "  90.000", "   0.000"}) +
                           row("Associated direction vec#2:", {"   1.000", "   0.000", "   0.000"}) + "\n" +
                           row("Common line #1-#2:         ", {"   0.000", "   1.000", "   0.000"}) + "\n" +
                           row("Common line in coos sys #1:", {"   0.000", "   1.000", "   0.000"}) +
                           row("Direction in coos sys #1:  ", {"  90.000"}) + "\n" +
                           row("Common line in coos sys #2:", {"   0.000", "   1.000", "   0.000"}) +
                           row("Direction in coos sys #2:  ", {"  90.000"}) + "\n" +
                           " *****************************************************\n\n");
}

TEST(SinecorrPeaks, PredictedForEveryPointGroupCopy) {
    const std::array<double, 3> e1 = {0, 0, 0}, e2 = {0, 90, 0};
    std::vector<double> related(3 * 8, -1), a1(8, -1), a2(8, -1), px(8, -1), py(8, -1);
    std::int64_t n = 0, ierr = -1, unit = 6;
    std::string pg = "C1  ";
    kx::predict_sinecorr_peaks(e1, e2, related, n, 8, pg, 360, 180, a1, a2, px, py, false, unit, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(n, 1);
    // 90 degrees lies at n/2 + 1 of a sinogram of n lines whose first line is at -90.
    EXPECT_NEAR(px[0], 181, 1e-9);
    EXPECT_NEAR(py[0], 91, 1e-9);

    pg = "222 ";
    kx::predict_sinecorr_peaks(e1, e2, related, n, 8, pg, 360, 360, a1, a2, px, py, false, unit, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(pg, "D2  ");
    ASSERT_EQ(n, 4);
    for (int k = 0; k < 4; ++k) {
        double b1 = 0, b2 = 0;
        common_line(e1, {related[3 * k], related[3 * k + 1], related[3 * k + 2]}, b1, b2);
        EXPECT_EQ(a1[k], b1);
        EXPECT_EQ(a2[k], b2);
        EXPECT_NEAR(px[k], (b1 + 90) / 360 * 360 + 1, 1e-9);
    }
    // The copies come in the generator's order: the half turn about z second.
    EXPECT_NEAR(related[4], 90, 1e-9);
    EXPECT_NEAR(std::fabs(related[5]), 180, 1e-9);

    pg = "Q";
    const std::string printed = kx::testing_common::printed(
        [&] { kx::predict_sinecorr_peaks(e1, e2, related, n, 8, pg, 360, 360, a1, a2, px, py, false, unit, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(printed.find("\n **ERROR: Cannot calculate symmetry related Euler angles (PREDICT_SINECORR_PEAKS)\n"),
              std::string::npos);
}

TEST(SinecorrPeaks, MarkedInTheImageWithTheirOppositeLines) {
    const std::int64_t lines1 = 36, lines2 = 18;
    std::vector<double> image(static_cast<std::size_t>(lines1 * lines2), 0.0);
    const std::vector<double> a1 = {-90, 90, 270}, a2 = {0, -90, -90};
    std::vector<double> px(3), py(3);
    kx::draw_sinec_peaks(image, lines1, lines2, px, py, 3, a1, a2, 1.0);
    const auto at = [&](std::int64_t x, std::int64_t y) { return image[static_cast<std::size_t>(y - 1 + lines2 * (x - 1))]; };
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(py[0], 5.5);
    EXPECT_EQ(at(1, 6), 1.0);    // peak 1, halves rounded away from zero
    EXPECT_EQ(at(19, 15), 1.0);  // its opposite line: 90 and 180 degrees
    EXPECT_EQ(at(19, 1), 1.0);   // peak 2
    EXPECT_EQ(at(19, 10), 1.0);  // the opposite of peak 3 (270 + 180 folds to 90)
    // Peak 3 at 270 degrees and the opposite of peak 2 (at 270 too) lie one line beyond the
    // image: the sinecorr is a whole turn, so they mark its first line.
    EXPECT_EQ(px[2], lines1 + 1);
    EXPECT_EQ(at(1, 1), 1.0);   // peak 3: 270 and -90
    EXPECT_EQ(at(1, 10), 1.0);  // the opposite of peak 2: 270 and 90
    double sum = 0;
    for (double v : image) sum += v;
    EXPECT_EQ(sum, 6.0);
}

TEST(AngleBetweenEulers, ViewingDirections) {
    const struct {
        double b1, g1, b2, g2, angle;
    } cases[] = {{90, 0, 90, 90, 90}, {0, 0, 180, 0, 180}, {30, 40, 30, 40, 0}, {45, 0, 45, 180, 90}};
    for (const auto& c : cases) {
        double angle = -1;
        kx::angle_between_eulers(c.b1, c.g1, c.b2, c.g2, angle);
        EXPECT_NEAR(angle, c.angle, 1e-9);
    }
}

}  // namespace
