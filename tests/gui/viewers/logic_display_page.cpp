// The Display page's rules: the curve hand-off name and test, the profile program's answers with
// rows bounded by IXLP and columns by IYLP.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "viewers/display_page_logic.h"
#include "viewers/image_header.h"

TEST(GuiDisplayPageLogic, CurveHandOffName) {
    EXPECT_STREQ(kPlotFileNameKey, "PAGE_00_004_plotFileName");
    const std::pair<const char*, const char*> cases[] = {
        {"curve", "curve.img"}, {"curve.hed", "curve.img"}, {"curve.img", "curve.img"},
        {"dir/a.b", "dir/a.img"}, {"./c", "./c.img"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(curveHandOffName(in), out) << in;
}

TEST(GuiDisplayPageLogic, CurveHeaderNeedsWordsAndOneLine) {
    imFile f;
    EXPECT_FALSE(isCurveHeader(f));   // no words: an image
    f.headerWords.reset(new std::uint32_t[256]());
    f.headerWordCount = 256;
    f.headerWords[12] = 1;             // IXLP
    f.headerWords[13] = 500;           // IYLP
    EXPECT_TRUE(isCurveHeader(f));
    f.headerWords[12] = 2;
    EXPECT_FALSE(isCurveHeader(f));
}

TEST(GuiDisplayPageLogic, ProfileCoordinatesCountFromOneWithinTheBound) {
    const struct {
        int offset, bound, want;
    } cases[] = {
        {0, 40, 1}, {5, 40, 6}, {39, 40, 40}, {40, 40, 40}, {400, 40, 40},   // a release past the edge
        {-3, 40, 1}, {INT_MIN, 40, 1}, {INT_MAX, 40, 40}, {7, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(profileCoordinate(c.offset, c.bound), c.want) << c.offset << " " << c.bound;
}

TEST(GuiDisplayPageLogic, ProfileAnswersAreRowThenColumn) {
    // location 3, from x 10 y 2 to x 59 y 39 on 40 lines (IXLP) of 60 pixels (IYLP)
    const std::int32_t line[5] = {3, 10, 2, 59, 39};
    EXPECT_EQ(profileAnswers("img", line, "./.myProfile_x.plt", 40, 60),
              (std::vector<std::string>{"img,3", "./.myProfile_x.plt", "3,11", "40,60", "*"}));
    // a line dragged beyond the right and the bottom edge of a picture 60 wide and 40 high: columns
    // stop at IYLP, rows at IXLP (the bounds are not swapped)
    const std::int32_t beyond[5] = {1, -5, 45, 70, -1};
    EXPECT_EQ(profileAnswers("a.img", beyond, "p.plt", 40, 60),
              (std::vector<std::string>{"a.img,1", "p.plt", "40,1", "1,60", "*"}));
}
