// The MSA mask block as widgets: the nine fields read into and written from the plain mask, the
// field a widget is, and the radius's text.
#include "pages/common/msa_mask_fields.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Value_Input.H>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class MsaMaskFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fl_Group::current(nullptr);
        group = std::make_unique<Fl_Group>(0, 0, 300, 300);
        f.centred = new Fl_Check_Button(0, 0, 10, 10);
        for (Fl_Value_Input** v : {&f.centreX, &f.centreY, &f.radius, &f.width, &f.height, &f.topX, &f.bottomX, &f.topY,
                                   &f.bottomY})
            *v = new Fl_Value_Input(0, 0, 50, 20);
        group->end();
        Fl_Group::current(nullptr);
    }
    std::unique_ptr<Fl_Group> group;
    MsaMaskFields f;
};

TEST_F(MsaMaskFieldsTest, EachFieldIsReadAndWrittenWithItsLimits) {
    MsaMask mask;
    double n = 1;
    for (MaskField k : {MaskField::centreX, MaskField::centreY, MaskField::radius, MaskField::width, MaskField::height,
                        MaskField::topX, MaskField::bottomX, MaskField::topY, MaskField::bottomY}) {
        mask.field(k) = {n, n - 1, n + 100};   // a value of each field of its own
        n += 1;
    }
    mask.bottomY.value = 500;   // beyond its maximum: written as it stands
    f.write(mask);
    EXPECT_EQ(f.bottomY->value(), 500);
    EXPECT_EQ(f.topX->minimum(), 5);
    MsaMask back = f.read();
    for (MaskField k : {MaskField::centreX, MaskField::radius, MaskField::topY, MaskField::bottomY}) {
        EXPECT_EQ(back.field(k).value, mask.field(k).value);
        EXPECT_EQ(back.field(k).min, mask.field(k).min);
        EXPECT_EQ(back.field(k).max, mask.field(k).max);
    }
    // which field a widget is: the corners are told apart, other widgets are none
    MaskField which = MaskField::radius;
    EXPECT_TRUE(f.which(f.bottomX, which));
    EXPECT_EQ(which, MaskField::bottomX);
    EXPECT_TRUE(f.which(f.topY, which));
    EXPECT_EQ(which, MaskField::topY);
    EXPECT_FALSE(f.which(f.centred, which));
    EXPECT_FALSE(f.which(nullptr, which));
}

TEST_F(MsaMaskFieldsTest, ARadiusInPixelsShowsNoDecimalsAFractionThree) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{12.7, "12"}, {32, "32"}, {0.5, "0.500"}, {1, "1.000"}};
    for (const auto& c : cases) {
        f.radius->value(c.value);
        showMsaRadius(f.radius);
        EXPECT_STREQ(f.radius->input.value(), c.text) << c.value;
        EXPECT_EQ(f.radius->value(), c.value);   // the field keeps its value
    }
}

}  // namespace
