// The MSA mask of the MSA and classification pages: its preset from the input's header and the
// hold that keeps a drawing from presetting without end.
#include <gtest/gtest.h>

#include <vector>

#include "pages/msa/msa_logic.h"

namespace {

MsaInput pair(std::int64_t lines, std::int64_t pixels, std::int64_t particle) {
    MsaInput in;
    in.exists = in.header = true;
    in.lines = lines;
    in.pixels = pixels;
    in.particle = particle;
    in.ifol = 9;
    return in;
}

}  // namespace

TEST(MsaPageMask, PresetFromTheHeader) {
    struct Case {
        std::int64_t lines, pixels, particle;
        double cx, cxMax, cy, cyMax, radius, radiusMax, size, topX, bottomX, topY, bottomY;
    };
    const std::vector<Case> cases = {
        {100, 100, 64, 51, 99, 51, 99, 32, 50, 32, 34, 66, 34, 66},
        {100, 100, 0, 51, 99, 51, 99, 50, 50, 80, 20, 80, 20, 80},
        {128, 64, 200, 33, 63, 65, 127, 32, 32, 32, 48, 80, 16, 48},
        {100, 100, -5, 51, 99, 51, 99, 50, 50, 80, 20, 80, 20, 80},   // a negative size is none
    };
    for (const Case& c : cases) {
        MsaMask m;
        ASSERT_TRUE(msaPresetMask(pair(c.lines, c.pixels, c.particle), m));
        const auto row = std::to_string(c.lines) + "x" + std::to_string(c.pixels) + "/" + std::to_string(c.particle);
        EXPECT_EQ(m.centreX.value, c.cx) << row;
        EXPECT_EQ(m.centreX.max, c.cxMax) << row;
        EXPECT_EQ(m.centreY.value, c.cy) << row;
        EXPECT_EQ(m.centreY.max, c.cyMax) << row;
        EXPECT_EQ(m.radius.value, c.radius) << row;
        EXPECT_EQ(m.radius.max, c.radiusMax) << row;
        EXPECT_EQ(m.width.value, c.size) << row;
        EXPECT_EQ(m.height.value, c.size) << row;
        EXPECT_EQ(m.topX.value, c.topX) << row;
        EXPECT_EQ(m.bottomX.value, c.bottomX) << row;
        EXPECT_EQ(m.topY.value, c.topY) << row;
        EXPECT_EQ(m.bottomY.value, c.bottomY) << row;
        EXPECT_EQ(m.topX.max, c.bottomX - 1) << row;
        EXPECT_EQ(m.bottomY.min, c.topY + 1) << row;
    }
}

TEST(MsaPageMask, NoUsableInputChangesNothing) {
    MsaInput noHeader = pair(100, 100, 64);
    noHeader.header = false;
    MsaInput missing = pair(100, 100, 64);
    missing.exists = false;
    for (const MsaInput& in : {noHeader, missing, pair(0, 100, 64)}) {
        MsaMask m;
        const MsaMask before = m;
        EXPECT_FALSE(msaPresetMask(in, m));
        EXPECT_FALSE(msaFitMaskForDrawing(in, true, m));
        EXPECT_EQ(m.radius.value, before.radius.value);
        EXPECT_EQ(m.width.value, before.width.value);
    }
}

TEST(MsaPageMask, DrawingPresetsAtMostOnceAndHoldsTheMaskInTheImage) {
    // 32 lines of 64 pixels with a particle of 32: the preset gives 17, the drawing's limit is 16.
    MsaMask m;
    ASSERT_TRUE(msaPresetMask(pair(32, 64, 32), m));
    EXPECT_EQ(m.radius.value, 17);
    ASSERT_TRUE(msaFitMaskForDrawing(pair(32, 64, 32), true, m));
    EXPECT_EQ(m.radius.value, 16);
    ASSERT_TRUE(msaFitMaskForDrawing(pair(32, 64, 32), true, m));
    EXPECT_EQ(m.radius.value, 16);
    // A radius that fits is left alone, also a fraction.
    m.radius.value = 0.5;
    ASSERT_TRUE(msaFitMaskForDrawing(pair(32, 64, 32), true, m));
    EXPECT_EQ(m.radius.value, 0.5);
    // 128 lines of 64 pixels without a particle size: the preset's width 102 is wider than a line.
    MsaMask r;
    ASSERT_TRUE(msaPresetMask(pair(128, 64, 0), r));
    EXPECT_EQ(r.width.value, 102);
    ASSERT_TRUE(msaFitMaskForDrawing(pair(128, 64, 0), false, r));
    EXPECT_EQ(r.width.value, 64);
    EXPECT_EQ(r.height.value, 102);
    // A user's rectangle that fits is kept.
    r.width.value = 20;
    r.height.value = 30;
    ASSERT_TRUE(msaFitMaskForDrawing(pair(128, 64, 0), false, r));
    EXPECT_EQ(r.width.value, 20);
    EXPECT_EQ(r.height.value, 30);
}
