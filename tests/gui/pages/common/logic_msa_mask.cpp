// The MSA mask rules the MSA pages share: a width or height sets its corners around the centre,
// the corners keep apart, and a field below its minimum waits while the user types.
#include <gtest/gtest.h>

#include "pages/common/msa_mask.h"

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
        EXPECT_EQ(m.topY.max, c.bottom - 1);
        EXPECT_EQ(m.bottomY.min, c.top + 1);
    }
}

TEST(MsaMaskShared, BelowItsMinimumAFieldWaitsForTheKeyPressToEnd) {
    MsaMask m;
    m.topX = {34, 1, 100};
    m.bottomX = {5, 1, 100};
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
