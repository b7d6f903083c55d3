// The plotting layer and the plot widget's arithmetic as plain functions: the world-to-pixel map,
// the 1-2-5 tick series with its subdivisions, tick-label formats, power-of-ten factors and ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "plot/cartesian.h"
#include "plot/plot_math.h"

// Checks the pure arithmetic behind the plots against tables of literal inputs and expected
// results, with no widget, canvas or file involved. Each test loops over its rows and streams an
// input into the failure text, so a mismatch names its row and the later rows usually still run.
// Results are chained where the functions depend on each other: the steps from caTickSteps go into
// caTicks, and the unit text that plotPowerScale yields is the kind plotTextWithUnit appends. The
// tests share no state, so their order does not matter.
TEST(PlotLayer, MapIsLinearAndRounded) {
    struct Case { double v, lo, hi; int p0, p1, expected; };
    // Swapped pixel ends turn the axis round: 5 in 0..10 over 100..0 gives 100 + 0.5 * (0 - 100) =
    // 50. Rounding is to nearest, so 12.6 becomes 13.
    const Case cases[] = {
        {0, 0, 10, 0, 100, 0},    {10, 0, 10, 0, 100, 100},  {2.5, 0, 10, 0, 100, 25},
        {5, 0, 10, 100, 0, 50},   {0, 0, 10, 299, 0, 299},   {-5, 0, 10, 0, 100, -50},   // outside: off the canvas
        {0.126, 0, 1, 0, 100, 13}, {3, 3, 3, 10, 20, 15},                                 // empty range: middle
        {1e300, 0, 1, 0, 100, 1000000},                                                    // bounded far away
    };
    for (const Case& c : cases) EXPECT_EQ(caMap(c.v, c.lo, c.hi, c.p0, c.p1), c.expected) << c.v;
    // NaN has no defined conversion to int, so it takes the middle pixel, as an empty range does.
    EXPECT_EQ(caMap(std::nan(""), 0, 1, 0, 100), 50);
}

TEST(PlotLayer, SegmentsClipToTheRectangle) {
    struct Case { double x0, y0, x1, y1; bool kept; double cx0, cy0, cx1, cy1; };
    // The corner row runs along y = x + 100 and meets the square only at (0, 100): it is kept,
    // with both ends on that point.
    const Case cases[] = {
        {10, 10, 20, 20, true, 10, 10, 20, 20},        // inside
        {-100, 50, 200, 50, true, 0, 50, 100, 50},     // across
        {50, 50, 1e7, 50, true, 50, 50, 100, 50},      // far away
        {-10, -10, -5, 200, false, 0, 0, 0, 0},        // left of it
        {-50, 50, 50, 150, true, 0, 100, 0, 100},      // touches a corner
    };
    for (const Case& c : cases) {
        // The clipper rewrites the end points in place, so each row works on copies.
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(caClipSegment(x0, y0, x1, y1, 0, 0, 100, 100), c.kept) << c.x0;
        if (!c.kept) continue;
        EXPECT_NEAR(x0, c.cx0, 1e-9);
        EXPECT_NEAR(y0, c.cy0, 1e-9);
        EXPECT_NEAR(x1, c.cx1, 1e-9);
        EXPECT_NEAR(y1, c.cy1, 1e-9);
    }
    // Comparisons with NaN are false, so a test that only looks for "outside" would let this
    // segment through.
    double x0 = std::nan(""), y0 = 0, x1 = 1, y1 = 1;
    EXPECT_FALSE(caClipSegment(x0, y0, x1, y1, 0, 0, 100, 100));
}

TEST(PlotLayer, NiceStepsFollowOneTwoFive) {
    // The step is the smallest 1, 2 or 5 times a power of ten not below the rough one; zero and
    // negative input give 1.
    const std::pair<double, double> cases[] = {
        {0.7, 1}, {1, 1}, {1.01, 2}, {2, 2}, {2.1, 5}, {4.9, 5}, {5.1, 10}, {0.03, 0.05}, {0.3, 0.5},
        {120, 200}, {999, 1000}, {0, 1}, {-3, 1},
    };
    for (const auto& [rough, step] : cases) EXPECT_DOUBLE_EQ(caNiceStep(rough), step) << rough;
}

TEST(PlotLayer, TickStepsAndSubdivisions) {
    struct Case { double lo, hi; int pixels, majorPx, labelPx; double minor, major, label; };
    // The rough step is range * spacing / pixels: 10 * 40 / 200 = 2 for majors, and 10 * 90 / 200
    // = 4.5 for labels, which rounds to 5 and then moves on to 10.
    const Case cases[] = {
        {0, 10, 400, 40, 40, 0.2, 1, 1},        // mantissa 1: five subdivisions
        {0, 10, 200, 40, 40, 0.5, 2, 2},        // mantissa 2: four
        {0, 10, 100, 40, 40, 1, 5, 5},          // mantissa 5: five
        {0, 10, 400, 40, 90, 0.2, 1, 5},        // labels further apart, still on majors
        {0, 10, 200, 40, 90, 0.5, 2, 10},       // 5 is no multiple of 2: the next is 10
        {-2500, 2500, 500, 40, 40, 100, 500, 500},
        {0, 0.001, 500, 50, 50, 0.00002, 0.0001, 0.0001},
    };
    for (const Case& c : cases) {
        const CaTickSteps s = caTickSteps(c.lo, c.hi, c.pixels, c.majorPx, c.labelPx);
        // The tolerance is relative because the steps run from 0.00002 to 500.
        EXPECT_NEAR(s.minor, c.minor, c.minor * 1e-9) << c.hi << " " << c.pixels;
        EXPECT_NEAR(s.major, c.major, c.major * 1e-9) << c.hi << " " << c.pixels;
        EXPECT_NEAR(s.label, c.label, c.label * 1e-9) << c.hi << " " << c.pixels;
    }
    // An empty range yields a major step of 0, which caTicks must accept without looping or
    // dividing by it.
    const CaTickSteps none = caTickSteps(1, 1, 100, 40, 40);
    EXPECT_EQ(none.major, 0);
    EXPECT_TRUE(caTicks(1, 1, none).empty());
}

TEST(PlotLayer, TicksCarryTheirLevel) {
    CaTickSteps s;
    s.minor = 0.5;
    s.major = 1;
    s.label = 2;
    const auto ticks = caTicks(-1.2, 2.2, s);
    // Fatal on mismatch, since the loop below indexes levels by the tick count.
    ASSERT_EQ(ticks.size(), 7u);   // -1, -0.5, 0, 0.5, 1, 1.5, 2
    const int levels[] = {1, 0, 2, 0, 1, 0, 2};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].value, -1 + 0.5 * static_cast<double>(i));
        EXPECT_EQ(ticks[i].level, levels[i]) << i;
    }
    // Negative zero compares equal to 0 but would print as "-0" in a label.
    EXPECT_FALSE(std::signbit(ticks[2].value));
    // A runaway range gives no ticks rather than a huge list.
    EXPECT_TRUE(caTicks(0, 1e12, s).empty());
    // The upper end is 3 * 0.1 as a double; rounding must not lose the tick there.
    EXPECT_EQ(caTicks(0.1, 0.30000000000000004, CaTickSteps{0.1, 0.1, 0.1}).size(), 3u);
}

TEST(PlotLayer, LabelFormatsTakeOneFloatingConversionOnly) {
    // The format reaches a printf-style call with one double, so anything but a single floating
    // conversion falls back to "%.2f"; "%%" does not count as a conversion.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"%.2f", 1.5, "1.50"}, {"%.0f", 12.4, "12"}, {"%5.5g", 0.25, " 0.25"}, {"%e", 1000, "1.000000e+03"},
        {nullptr, 2, "2.00"}, {"", 2, "2.00"}, {"%s", 2, "2.00"}, {"%d", 2, "2.00"}, {"%f %f", 2, "2.00"},
        {"%n", 2, "2.00"}, {"v=%.1f%%", 2, "v=2.0%"},
    };
    for (const auto& [format, value, text] : cases) EXPECT_EQ(caFormatLabel(format, value), text) << (format ? format : "null");
}

TEST(PlotMath, PowerOfTenFactors) {
    struct Case { double lo, hi; int exponent; double multiplier; const char* unit; };
    // With 0..2500 the exponent is 3, so values are multiplied by 0.001 and 2500 reads 2.5 beside
    // "x 1.000", the dots grouping thousands.
    const Case cases[] = {
        {0, 2500, 3, 1e-3, "x 1.000"},
        {0, 250, 2, 1, ""},                           // 10^2 and below: unscaled
        {-3e6, 2e6, 6, 1e-6, "x 1.000.000"},
        {0.0001, 0.0005, -2, 1, ""},
        {0, 5e12, 12, 1e-12, "x 1.000.000.000.000"},  // beyond a 32-bit integer
        {-5000, 0.5, 3, 1e3, "x 1/1.000"},            // the smaller end decides the direction
        {0, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        const PlotPowerScale s = plotPowerScale(c.lo, c.hi);
        EXPECT_EQ(s.exponent, c.exponent) << c.hi;
        EXPECT_DOUBLE_EQ(s.multiplier, c.multiplier) << c.hi;
        EXPECT_EQ(s.unitText, c.unit) << c.hi;
    }
    EXPECT_EQ(groupedPowerOfTen(0), "1");
    EXPECT_EQ(groupedPowerOfTen(2), "100");
    EXPECT_EQ(groupedPowerOfTen(3), "1.000");
    // 10^22 exceeds a 64-bit integer, so the digits cannot come from integer formatting.
    EXPECT_EQ(groupedPowerOfTen(22), "10.000.000.000.000.000.000.000");
}

TEST(PlotMath, UnitTextsAndRanges) {
    EXPECT_EQ(plotTextWithUnit("", "x 1.000"), "x 1.000");
    EXPECT_EQ(plotTextWithUnit("Frequency", "x 1.000"), "Frequency (x 1.000)");
    EXPECT_EQ(plotTextWithUnit("Frequency", ""), "Frequency");
    struct Case { double low, high, dmin, dmax, llim, hlim, min, max; };
    // A low or high of 0 means "not set" and takes the data's end. Limits of 1 and 4 narrow data
    // of -1..5, while -9 and 9 lie outside it and change nothing.
    const Case cases[] = {
        {0, 0, -1, 5, 0, 0, -1, 5}, {0, 3, -1, 5, 0, 0, -1, 3}, {2, 0, -1, 5, 0, 0, 2, 5},
        {2, 3, -1, 5, 0, 0, 2, 3},  {0, 0, -1, 5, 1, 4, 1, 4},  {0, 0, -1, 5, -9, 9, -1, 5},
    };
    for (const Case& c : cases) {
        double lo = 0, hi = 0;
        plotAxisRange(c.low, c.high, c.dmin, c.dmax, c.llim, c.hlim, lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.min);
        EXPECT_DOUBLE_EQ(hi, c.max);
    }
    struct Open { double lo, hi, openLo, openHi; };
    // An empty range opens by a tenth of the value's magnitude, so -2 still gets its lower end
    // first; 0 has no tenth and opens by 1.
    const Open opens[] = {{5, 5, 4.5, 5.5}, {-2, -2, -2.2, -1.8}, {0, 0, -1, 1}, {1, 3, 1, 3}};
    for (const Open& o : opens) {
        double lo = o.lo, hi = o.hi;
        plotOpenRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, o.openLo);
        EXPECT_DOUBLE_EQ(hi, o.openHi);
    }
    double mean = 0, sigma = 0;
    // Sigma divides by n: the squared deviations 9 + 1 + 1 + 9 = 20 over 4 give 5, where n - 1
    // would give 20 / 3.
    plotMeanSigma({1, 3, 5, 7}, mean, sigma);
    EXPECT_DOUBLE_EQ(mean, 4);
    EXPECT_DOUBLE_EQ(sigma, std::sqrt(5.0));
}
