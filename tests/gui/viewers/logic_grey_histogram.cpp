// The histogram's rules: the answers typed into morvash, the slider range from the curve and the
// keys (in density units), the sliders' first setting and their moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewers/grey_histogram.h"

TEST(GuiGreyHistogramLogic, AnswersInTheirOrder) {
    EXPECT_EQ(morvashAnswers("stack", "./.myHistogram_abc.plt", "proj"),
              (std::vector<std::string>{"GUI_GLOBAL", "stack", "./.myHistogram_abc.plt", "0,0", "64,79", "NO", "proj",
                                        "*"}));
}

TEST(GuiGreyHistogramLogic, RangeFromCurveAndKeys) {
    const std::vector<double> curve{-1.5, -0.5, 0.5, 1.5};
    const struct {
        std::vector<double> densities;
        std::string minKey, maxKey;
        double step, minimum, maximum;
        bool ranged;
    } cases[] = {
        {curve, "", "", 1.0, -1.5, 1.5, true},                 // keys absent: the curve's extremes
        {curve, "-2.25", "3.5", 1.0, -2.25, 3.5, true},        // keys win; the step from the curve
        {curve, " -2 ", "", 1.0, -2.0, 1.5, true},             // one key
        {curve, "abc", "1e999", 1.0, -1.5, 1.5, true},         // unreadable keys count as absent
        {{3.0, 1.0}, "0", "9", 0.0, 0.0, 9.0, false},          // two densities: no step
        {{}, "", "", 0.0, 0.0, 0.0, false},                    // no curve
        {{2.0, 2.0, 2.0}, "", "", 0.0, 2.0, 2.0, false},       // one density
        {{5.0, 4.0, 3.0}, "", "", 1.0, 3.0, 5.0, true},        // descending: absolute step
    };
    for (const auto& c : cases) {
        const HistogramRange r = histogramRange(c.densities, c.minKey, c.maxKey);
        EXPECT_DOUBLE_EQ(r.step, c.step) << c.minKey;
        EXPECT_DOUBLE_EQ(r.minimum, c.minimum) << c.minKey;
        EXPECT_DOUBLE_EQ(r.maximum, c.maximum) << c.minKey;
        EXPECT_EQ(r.ranged(), c.ranged) << c.minKey;
    }
}

TEST(GuiGreyHistogramLogic, PlottedAbscissaeBackToDensities) {
    // A plot that shows 0 ... 2500 as 0 ... 2.5 ("x 1.000") multiplied its values by 0.001.
    const std::vector<double> d = densitiesOfPlot({0.0, 0.5, 2.5}, 0.001);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_DOUBLE_EQ(d[1], 500.0);
    EXPECT_DOUBLE_EQ(d[2], 2500.0);
    EXPECT_EQ(densitiesOfPlot({7.0}, 0.0), std::vector<double>{7.0});
    const HistogramRange r = histogramRange(densitiesOfPlot({0.0, 0.5, 1.0, 2.5}, 0.001), "", "");
    EXPECT_DOUBLE_EQ(r.step, 500.0);
    EXPECT_DOUBLE_EQ(r.maximum, 2500.0);
}

TEST(GuiGreyHistogramLogic, SlidersSetAndKeptApart) {
    HistogramRange range;
    range.step = 0.5;
    range.minimum = -2;
    range.maximum = 3;
    HistogramLimits l = initialLimits(range);
    EXPECT_DOUBLE_EQ(l.left.minimum, -2);
    EXPECT_DOUBLE_EQ(l.left.maximum, 2.5);   // max - step
    EXPECT_DOUBLE_EQ(l.left.value, -2);
    EXPECT_DOUBLE_EQ(l.right.minimum, -1.5); // min + step
    EXPECT_DOUBLE_EQ(l.right.maximum, 3);
    EXPECT_DOUBLE_EQ(l.right.value, 3);
    EXPECT_DOUBLE_EQ(l.left.step, 0.5);

    moveLeftLimit(l, 1.0);
    EXPECT_DOUBLE_EQ(l.left.value, 1.0);
    EXPECT_DOUBLE_EQ(l.right.minimum, 1.5);
    moveRightLimit(l, 2.0);
    EXPECT_DOUBLE_EQ(l.right.value, 2.0);
    EXPECT_DOUBLE_EQ(l.left.maximum, 1.5);
    // onto or past the other one: back to its own bound
    moveLeftLimit(l, 2.0);
    EXPECT_DOUBLE_EQ(l.left.value, -2.0);
    EXPECT_DOUBLE_EQ(l.right.minimum, -1.5);
    moveRightLimit(l, -2.0);
    EXPECT_DOUBLE_EQ(l.right.value, 3.0);
    EXPECT_DOUBLE_EQ(l.left.maximum, 2.5);
}
