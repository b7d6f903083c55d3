// The MSA mask rules the MSA pages share: a width or height sets its corners around the centre,
// the corners keep apart, and a field below its minimum waits while the user types.
#include <gtest/gtest.h>

#include "pages/common/msa_mask.h"

// Here a width moves the Y corners, not the X ones. The numbers fit a centre of 51 and a distance
// of half the width, truncated, plus one: 31 gives 51 - 16 = 35 and 51 + 16 = 67, 32 gives 34 and
// 68.
TEST(MsaMaskShared, WidthSetsItsCornersAroundTheCentre) {
    struct Case {
        double max, value, top, bottom;
    };
    for (const Case& c : {Case{100, 31, 35, 67}, Case{100, 32, 34, 68}, Case{100, 80, 10, 92}}) {
        MsaMask m;
        m.width = {c.value, 1, c.max};
        m.topY.max = m.bottomY.max = c.max;
        EXPECT_TRUE(updateMsaMask(m, MaskField::width, false));
        EXPECT_EQ(m.topY.value, c.top) << c.value;
        EXPECT_EQ(m.bottomY.value, c.bottom) << c.value;
        // Each corner's limit follows the other corner: with 35 and 67, the top stops at 66 and
        // the bottom starts at 36.
        EXPECT_EQ(m.topY.max, c.bottom - 1);
        EXPECT_EQ(m.bottomY.min, c.top + 1);
    }
}

TEST(MsaMaskShared, BelowItsMinimumAFieldWaitsForTheKeyPressToEnd) {
    MsaMask m;
    m.topX = {34, 1, 100};
    m.bottomX = {5, 1, 100};
    // The bound that counts is topX + 1 = 35, not the minimum of 1 given above. While typing goes
    // on, 5 may still become 50, so it stays and the call returns false.
    EXPECT_FALSE(updateMsaMask(m, MaskField::bottomX, true));
    EXPECT_EQ(m.bottomX.value, 5);
    EXPECT_TRUE(updateMsaMask(m, MaskField::bottomX, false));   // leaving the field
    EXPECT_EQ(m.bottomX.value, 35);
    EXPECT_EQ(msaMinPerClass(BrenvikStruct{}), 20);
    BrenvikStruct zero;
    zero.N_MIN_PER_CLASS = 0;
    EXPECT_EQ(msaMinPerClass(zero), 20);
    zero.N_MIN_PER_CLASS = -3;
    EXPECT_EQ(msaMinPerClass(zero), 20);
}

TEST(MsaMaskShared, PresetLimitsAndRectangle) {
    MsaInput in;
    in.exists = in.header = true;
    in.lines = 128;
    in.pixels = 64;
    MsaMask m;
    // centreX follows the pixels (64 / 2 + 1 = 33), yet the X corners are limited by the lines and
    // the Y corners by the pixels.
    msaPresetLimits(in, m);
    EXPECT_EQ(m.centreX.value, 33);
    EXPECT_EQ(m.centreX.max, 63);
    EXPECT_EQ(m.centreY.value, 65);
    EXPECT_EQ(m.centreY.max, 127);
    EXPECT_EQ(m.radius.max, 32);
    EXPECT_EQ(m.width.max, 64);
    EXPECT_EQ(m.height.max, 128);
    EXPECT_EQ(m.bottomX.max, 128);
    EXPECT_EQ(m.bottomY.max, 64);
    // 31.9 becomes a side of 32, laid 16 to each side of 128 / 2 = 64 and 64 / 2 = 32.
    msaPresetRectangle(m, 128, 64, 31.9);
    EXPECT_EQ(m.width.value, 32);
    EXPECT_EQ(m.topX.value, 48);
    EXPECT_EQ(m.bottomX.value, 80);
    EXPECT_EQ(m.topY.value, 16);
    EXPECT_EQ(m.bottomY.value, 48);
    // A size of 0 takes the preset from the dimensions instead: 80 of 100, with corners at 20 and
    // 80.
    msaPresetRectangle(m, 100, 100, 0);
    EXPECT_EQ(m.height.value, 80);
    EXPECT_EQ(m.topX.value, 20);
    EXPECT_EQ(m.bottomY.value, 80);
}
