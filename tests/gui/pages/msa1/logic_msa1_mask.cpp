// The first MSA page's mask: its preset from the input's header, the rectangle's size and corner
// rules, and which of its groups are shown.
#include "pages/msa1/msa1_logic.h"

#include <gtest/gtest.h>

namespace {

// Describes an input that exists and has a readable header; tests of bad input spoil one field
// afterwards. ifol is the number of the last image, so the default of 10 images gives 9.
MsaInput maskInput(std::int64_t lines, std::int64_t pixels, std::int64_t particle, std::int64_t images = 10) {
    MsaInput in;
    in.exists = in.header = true;
    in.lines = lines;
    in.pixels = pixels;
    in.particle = particle;
    in.ifol = images - 1;
    return in;
}

// One centre, size and top serve both directions because the images are square. The bottom corner
// has two fields since X and Y part in the last case, 105 against 100.
struct Expected {
    double centre, centreMax, radius, radiusMax, size, top, bottomX, bottomY;
};

TEST(Msa1MaskPreset, SquareImagesWithAndWithoutParticleSize) {
    struct Case {
        const char* what;
        std::int64_t particle;
        Expected e;
    };
    // With a particle of 60 the radius is 33 and the side 66, a tenth more than the particle, and
    // the corners lie 33 either side of 50. Without a particle size the side is 80 of the 100
    // pixels and the radius is at its maximum of 50.
    const std::vector<Case> cases = {
        {"particle 60", 60, {51, 99, 33, 50, 66, 17, 83, 83}},
        {"no particle size", 0, {51, 99, 50, 50, 80, 20, 80, 80}},
        {"particle above the side is the side", 500, {51, 99, 50, 50, 100, -5, 105, 100}},
    };
    for (const Case& c : cases) {
        MsaMask m;
        ASSERT_TRUE(presetMsaMask(maskInput(100, 100, c.particle), m)) << c.what;
        EXPECT_EQ(m.centreX.value, c.e.centre) << c.what;
        EXPECT_EQ(m.centreY.value, c.e.centre) << c.what;
        EXPECT_EQ(m.centreX.max, c.e.centreMax) << c.what;
        EXPECT_EQ(m.centreY.max, c.e.centreMax) << c.what;
        EXPECT_EQ(m.radius.value, c.e.radius) << c.what;
        EXPECT_EQ(m.radius.max, c.e.radiusMax) << c.what;
        EXPECT_EQ(m.width.value, c.e.size) << c.what;
        EXPECT_EQ(m.height.value, c.e.size) << c.what;
        EXPECT_EQ(m.topX.value, c.e.top) << c.what;
        EXPECT_EQ(m.topY.value, c.e.top) << c.what;
        EXPECT_EQ(m.bottomX.value, c.e.bottomX) << c.what;
        EXPECT_EQ(m.bottomY.value, c.e.bottomY) << c.what;
        EXPECT_EQ(m.width.max, 100);
        EXPECT_EQ(m.height.max, 100);
    }
}

// What the drawing checks before it draws: a preset's values never make it preset again.
TEST(Msa1MaskPreset, ValuesStayWithinTheDrawingsLimits) {
    // The sizes are oblong, odd or tiny. Particles of 38 and 39 lie just below a shorter side of
    // 40, where a mask made a tenth larger would pass the edge unless it is held back.
    for (const auto& [lines, pixels, particle] :
         std::vector<std::tuple<int, int, int>>{{40, 100, 0}, {40, 100, 38}, {100, 40, 39}, {7, 9, 7}, {2, 2, 0}}) {
        MsaMask m;
        ASSERT_TRUE(presetMsaMask(maskInput(lines, pixels, particle), m));
        // The radius is bound by the shorter side, while width and height are checked against
        // their own direction.
        const int side = std::min(lines, pixels);
        EXPECT_LE(m.radius.value, msaRound(0.5 * side)) << lines << " x " << pixels;
        EXPECT_LE(m.width.value, pixels) << lines << " x " << pixels;
        EXPECT_LE(m.height.value, lines) << lines << " x " << pixels;
    }
}

TEST(Msa1MaskPreset, NoUsableInputChangesNothing) {
    MsaInput noHeader = maskInput(100, 100, 60);
    noHeader.header = false;
    MsaInput missing = maskInput(100, 100, 60);
    missing.exists = false;
    MsaInput empty = maskInput(0, 100, 60);
    // Each input fails for a single reason: no header, no file, or no lines. The mask must then
    // keep the values of 1 it was built with.
    for (const MsaInput& in : {noHeader, missing, empty}) {
        MsaMask m;
        EXPECT_FALSE(presetMsaMask(in, m));
        EXPECT_EQ(m.radius.value, 1);
        EXPECT_EQ(m.width.value, 1);
        EXPECT_EQ(m.centreX.max, 1);
    }
}

// Width moves the Y corners and height the X corners. The limits follow the corners so that top
// stays before bottom: with width 80 the corners are 10 and 92, so topY may go up to 91 and
// bottomY down to 11.
TEST(Msa1MaskUpdate, SizeSetsItsCornersAroundTheCentre) {
    MsaMask m;
    ASSERT_TRUE(presetMsaMask(maskInput(100, 100, 60), m));
    m.width.value = 80;
    EXPECT_TRUE(updateMsaMask(m, MaskField::width, false));
    EXPECT_EQ(m.topY.value, 10);
    EXPECT_EQ(m.bottomY.value, 92);
    EXPECT_EQ(m.topY.max, 91);
    EXPECT_EQ(m.bottomY.min, 11);
    m.height.value = 30;
    EXPECT_TRUE(updateMsaMask(m, MaskField::height, false));
    EXPECT_EQ(m.topX.value, 35);
    EXPECT_EQ(m.bottomX.value, 67);
    EXPECT_EQ(msaCornersOf(100, 80), std::make_pair(10.0, 92.0));
}

TEST(Msa1MaskUpdate, CornersAreClampedOnlyOutsideAKeyPress) {
    MsaMask m;
    ASSERT_TRUE(presetMsaMask(maskInput(100, 100, 60), m));   // corners 17 to 83
    // A number being typed can pass through a low value, such as 5 on the way to 50, so the key
    // press leaves it alone and returns false. The later update without a key press raises it to
    // 18, one past topX.
    m.bottomX.value = 5;                                   // typed below its minimum of 18
    EXPECT_FALSE(updateMsaMask(m, MaskField::bottomX, true));
    EXPECT_EQ(m.bottomX.value, 5);
    EXPECT_TRUE(updateMsaMask(m, MaskField::bottomX, false));
    EXPECT_EQ(m.bottomX.value, 18);
    // The limit is now 17, not 82, because bottomX was just moved to 18 and topX must stay one
    // below it. The order of these steps therefore matters to the expected value.
    m.topX.value = 200;                                    // above: clamped even during a key press
    EXPECT_TRUE(updateMsaMask(m, MaskField::topX, true));
    EXPECT_EQ(m.topX.value, 17);
}

// A radius of exactly 1 still counts as a fraction and keeps three decimals; 12.7 is shown without
// any.
TEST(Msa1MaskUpdate, RadiusPrecision) {
    EXPECT_EQ(msaRadiusPrecision(0.8), 3);
    EXPECT_EQ(msaRadiusPrecision(1), 3);
    EXPECT_EQ(msaRadiusPrecision(12.7), 0);
}

// ring and mask exclude each other, and hermitian decides between them. Within the mask, the shape
// picks circle or rectangle, a centred mask shows the size group, and one off centre shows the
// corners and makes the centre active.
TEST(Msa1MaskLayout, GroupsFollowHermitianCentredAndShape) {
    struct Case {
        bool hermitian, centred, circular;
        MaskLayout l;
    };
    const std::vector<Case> cases = {
        {true, true, true, {true, false, true, false, true, false, false}},
        {false, true, true, {false, true, true, false, true, false, false}},
        {false, false, true, {false, true, true, false, false, true, true}},
        {false, true, false, {false, true, false, true, true, false, false}},
        {false, false, false, {false, true, false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        const MaskLayout l = msaMaskLayout(c.hermitian, c.centred, c.circular);
        const auto row = std::to_string(c.hermitian) + std::to_string(c.centred) + std::to_string(c.circular);
        EXPECT_EQ(l.ring, c.l.ring) << row;
        EXPECT_EQ(l.mask, c.l.mask) << row;
        // With the mask group hidden, the groups inside it make no difference, so a hermitian row
        // is held to ring and mask alone.
        if (!c.hermitian) {
            EXPECT_EQ(l.circle, c.l.circle) << row;
            EXPECT_EQ(l.rectangle, c.l.rectangle) << row;
            EXPECT_EQ(l.size, c.l.size) << row;
            EXPECT_EQ(l.corner, c.l.corner) << row;
            EXPECT_EQ(l.centreActive, c.l.centreActive) << row;
        }
    }
}

}  // namespace
