// The Movie page's arithmetic: delays, the speed tip and the loop over the images.
#include <gtest/gtest.h>

#include "viewers/movie_logic.h"

TEST(GuiMovieLogic, DelaysAndTips) {
    const struct {
        double speed, delay;
        const char* tip;
    } cases[] = {
        {1.0, 1.0, "1.00 frames per second"},
        {2.0, 0.69897, "1.43 frames per second"},
        {5.0, 0.30103, "3.32 frames per second"},
        {9.0, 0.0457575, "21.85 frames per second"},
        {9.999, 0.0000434, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(movieDelay(c.speed), c.delay, 5e-7) << c.speed;
        if (c.tip) {
            EXPECT_EQ(movieTipText(c.speed), c.tip) << c.speed;
        }
    }
    // at the top of the range the single-precision logarithm decides the figure; it stays short
    EXPECT_LT(movieTipText(9.999).size(), 30u);
    EXPECT_NE(movieTipText(9.999).find(" frames per second"), std::string::npos);
}

TEST(GuiMovieLogic, NextImageWrapsAfterTheLast) {
    const struct {
        double counter;
        int count, next;
    } cases[] = {
        {1, 3, 2}, {2.7, 3, 3}, {3, 3, 1}, {1, 1, 1}, {0, 5, 1}, {7, 5, 1}, {1, 0, 1}, {-4, 5, 1}, {1e12, 5, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(nextMovieLocation(c.counter, c.count), c.next) << c.counter;
}
