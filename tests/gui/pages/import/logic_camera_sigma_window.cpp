// The sigma window of the camera-correction page: the spinners' ranges taken from the bars of the
// sigma histogram read from its PLT file, the histograms that leave the spinners alone, and the
// two spinners kept apart when the user moves them.
#include "../../shell/logic_utilities_support.h"
#include "pages/import/camera_logic.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

class CameraSigmaWindow : public ScratchTest {
protected:
    // A histogram PLT file as halvorn writes it: three text lines, then "count x 1" per bar.
    std::string plt(const std::string& name, const std::vector<double>& x) {
        std::string text = "Sigmas of the micrographs\nNumber\nSigma\n";
        for (std::size_t i = 0; i < x.size(); ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "  %g       %.10g                1\n", static_cast<double>(i % 4), x[i]);
            text += line;
        }
        spit(dir / (name + ".plt"), text);
        return (dir / name).string();
    }
};

std::vector<double> bars(int n, double first, double width) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(first + i * width);
    return x;
}

TEST_F(CameraSigmaWindow, RangesFromTheHistogramFile) {
    struct Case {
        const char* name;
        std::vector<double> x;
        double lowerMin, lowerMax, lower, upperMin, upperMax, upper, step;
        bool decimals;
    };
    const Case cases[] = {
        // ten bars from 0.5 by 0.5: 3 and 7 bars up
        {"ten", bars(10, 0.5, 0.5), 0.5, 3.5, 2.0, 2.5, 5.0, 4.0, 0.5, true},
        // whole-number bars: whole-number input
        {"whole", bars(20, 1, 2), 1, 27, 13, 15, 39, 29, 2, false},
        // five bars: 1.5 and 3.5 bars, halves up to 2 and 4
        {"halves", bars(5, 0, 1), 0, 3, 2, 3, 4, 4, 1, false},
        // three bars, the fewest that make a window: 0.9 and 2.1 round to 1 and 2
        {"three", bars(3, 1, 0.25), 1, 1.25, 1.25, 1.5, 1.5, 1.5, 0.25, true},
        // single-precision bar centres (as halvorn writes them): the window to six digits
        {"single", {0.175000012, 0.525000036, 0.875000060, 1.225000024, 1.575000048, 1.925000072, 2.275000095,
                    2.625000119, 2.975000143, 3.325000167},
         0.175, 2.275, 1.225, 1.575, 3.325, 2.625, 0.35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        const auto s = sigmaWindowOfPltFile(plt(c.name, c.x), message);
        ASSERT_TRUE(s.has_value()) << message;
        EXPECT_DOUBLE_EQ(s->lower.minimum, c.lowerMin);
        EXPECT_DOUBLE_EQ(s->lower.maximum, c.lowerMax);
        EXPECT_DOUBLE_EQ(s->lower.value, c.lower);
        EXPECT_DOUBLE_EQ(s->upper.minimum, c.upperMin);
        EXPECT_DOUBLE_EQ(s->upper.maximum, c.upperMax);
        EXPECT_DOUBLE_EQ(s->upper.value, c.upper);
        EXPECT_DOUBLE_EQ(s->lower.step, c.step);
        EXPECT_DOUBLE_EQ(s->upper.step, c.step);
        EXPECT_EQ(s->decimals, c.decimals);
    }
}

TEST_F(CameraSigmaWindow, HistogramsWithoutAWindowLeaveTheSpinners) {
    const std::vector<std::vector<double>> none = {
        {0.5, 1.0},             // two bars
        {2, 2, 2, 2},           // all x equal
        {1, 1, 2, 3},           // the first two equal: no width
        {},
    };
    for (const auto& x : none) EXPECT_FALSE(sigmaWindowOfBars(x).has_value()) << x.size();
    std::string message;
    EXPECT_FALSE(sigmaWindowOfPltFile(plt("two", {0.5, 1.0}), message).has_value());
    // a file that is not there says so
    EXPECT_FALSE(sigmaWindowOfPltFile((dir / "missing").string(), message).has_value());
    EXPECT_NE(message, "");
}

TEST_F(CameraSigmaWindow, SpinnersKeptApart) {
    SigmaSpinners s = *sigmaWindowOfBars(bars(10, 0.5, 0.5));   // 2.0 to 4.0
    lowerSigmaChanged(s, 2.5);
    EXPECT_DOUBLE_EQ(s.lower.value, 2.5);
    EXPECT_DOUBLE_EQ(s.upper.minimum, 3.0);
    // pushed up to the upper value: back to its minimum
    lowerSigmaChanged(s, 4.0);
    EXPECT_DOUBLE_EQ(s.lower.value, 0.5);
    EXPECT_DOUBLE_EQ(s.upper.minimum, 1.0);
    upperSigmaChanged(s, 3.0);
    EXPECT_DOUBLE_EQ(s.upper.value, 3.0);
    EXPECT_DOUBLE_EQ(s.lower.maximum, 2.5);
    // the upper one brought down to the lower value: up to its maximum
    upperSigmaChanged(s, 0.5);
    EXPECT_DOUBLE_EQ(s.upper.value, 5.0);
    EXPECT_DOUBLE_EQ(s.lower.maximum, 4.5);
}

}  // namespace
