// The modulation-picking page's search rules: the ostenmar defaults, the object parameters and
// location limits from the header, the range spinners and the answers typed into ostenmar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/common/typed_defaults.h"
#include "pages/picking/modulation_logic.h"

namespace {

using V = std::vector<std::string>;

// Takes the upper size before the lower. ifol is one less than the number of locations: 0 gives
// one, 9 gives ten.
ModulationHeader header(int ifol, int up, int low, int ex, int ey) { return {ifol, up, low, ex, ey}; }

}  // namespace

TEST(ModulationDefaults, KeysAndFallbacks) {
    EXPECT_EQ(ostenmarStructOf(defaultsRecordOfText("")), OstenmarStruct{});
    // The value ends before the "!" note, so "_mod ! name part" gives "_mod".
    const OstenmarStruct o = ostenmarStructOf(defaultsRecordOfText(
        "PREFIX_APPENDIX: _mod ! name part\nPLT_PEAKS_SUFFIX: _peaks\nN_PARTICLES_WANTED: 120\n"
        "OUT_CLS_REF_SUFFIX : _no\nCENTER_IMAGES: YES\n"));
    EXPECT_EQ(o.PREFIX_APPENDIX, "_mod");
    EXPECT_EQ(o.PLT_PEAKS_SUFFIX, "_peaks");
    EXPECT_EQ(o.N_PARTICLES_WANTED, 120);
    EXPECT_EQ(o.OUT_CLS_REF_SUFFIX, "");   // a blank before the colon is another key
    EXPECT_EQ(ostenmarStructOf(defaultsRecordOfText("N_PARTICLES_WANTED: many\n")).N_PARTICLES_WANTED, 0);
}

TEST(ModulationHeaderParameters, SizesBoxAndEdges) {
    struct Case {
        ModulationHeader h;
        double lower, upper, box;
        int edgeX, edgeY;
    };
    // The box is twice the upper size, 40 giving 80. The edge in x is raised to at least 40 here,
    // so 0 becomes 40 and 55 stays; a 0 in y stays 0.
    const Case cases[] = {
        {header(0, 40, 20, 0, 0), 20, 40, 80, 40, 0},
        {header(0, 40, 20, 55, 7), 20, 40, 80, 55, 7},    // the larger edge in x; y as it stands
        {header(0, 0, 0, 0, 0), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ModulationSettings s;
        modulationFromHeader(s, c.h);
        EXPECT_EQ(s.lowerSize, c.lower);
        EXPECT_EQ(s.upperSize, c.upper);
        EXPECT_EQ(s.boxSize, c.box);
        EXPECT_EQ(s.PUpSize, c.h.pupsize);
        EXPECT_EQ(s.PLowSize, c.h.plowsize);
        EXPECT_EQ(s.PickEdgeX, c.edgeX);
        EXPECT_EQ(s.PickEdgeY, c.edgeY);
    }
    // No record (empty field or unreadable header): every parameter 0, the limits stay.
    ModulationSettings s;
    // Filled from a real header first, since zeros in fresh settings would prove nothing. ifol 9
    // sets the maximum to 10, which the empty record then leaves.
    modulationFromHeader(s, header(9, 40, 20, 3, 4));
    modulationFromHeader(s, std::nullopt);
    EXPECT_EQ(s.lowerSize + s.upperSize + s.boxSize, 0);
    EXPECT_EQ(s.PLowSize + s.PUpSize + s.PickEdgeX + s.PickEdgeY, 0);
    EXPECT_EQ(s.locParticles_1.maximum, 10);
}

TEST(ModulationHeaderParameters, LocationLimits) {
    ModulationSettings one;
    one.locParticles_21.value = 4;
    one.locParticles_22.value = 6;
    modulationFromHeader(one, header(0, 40, 20, 0, 0));
    EXPECT_EQ(one.locParticles_1.maximum, 1);
    // PickSpinner lists minimum, maximum and value. With one location the maximum is 1 for both
    // ends, and the values 4 and 6 come down to it; the minimum of the second spinner stays 2 even
    // so.
    EXPECT_EQ(one.locParticles_21, (PickSpinner{1, 1, 1}));
    EXPECT_EQ(one.locParticles_22, (PickSpinner{2, 1, 1}));

    ModulationSettings ten;
    ten.locParticles_21.value = 4;
    ten.locParticles_22.value = 6;
    modulationFromHeader(ten, header(9, 40, 20, 0, 0));
    EXPECT_EQ(ten.locParticles_1.maximum, 10);
    // With ten locations the first end goes up to 9 and the second starts at 2, so each leaves a
    // place for the other; 4 and 6 lie inside and are kept.
    EXPECT_EQ(ten.locParticles_21, (PickSpinner{1, 9, 4}));
    EXPECT_EQ(ten.locParticles_22, (PickSpinner{2, 10, 6}));
}

TEST(ModulationLocations, ChoiceAndRangeSpinners) {
    ModulationSettings s;
    s.locParticles_1.value = 7.9;
    s.locParticles_21.value = 3;
    s.locParticles_22.value = 5;
    // The fraction is cut, not rounded: 7.9 means location 7, and a single location is a range
    // with equal ends.
    EXPECT_EQ(modulationLocations(s), (LocationRange{1, 7, 7}));
    s.findMode = 2;
    EXPECT_EQ(modulationLocations(s), (LocationRange{2, 3, 5}));
    s.findMode = 3;
    EXPECT_EQ(modulationLocations(s), (LocationRange{0, 0, 0}));

    s.findMode = 1;
    s.locParticles_21.value = 8;
    // A change of the range selects the range choice by itself, and a first end past the second is
    // pulled back to it: 8 becomes 5.
    modulationRangeChanged(s);
    EXPECT_EQ(s.findMode, 2);
    EXPECT_EQ(s.locParticles_21.value, 5);
}

TEST(ModulationSearchAnswers, TheEdgeCases) {
    ModulationSettings s;
    s.input = "mics";
    s.boxSize = 100;
    s.PUpSize = 60;
    s.PickEdgeX = 30;
    s.PickEdgeY = 80;
    s.lowerSize = 40;
    s.upperSize = 60;
    s.expectedParticles = 50;
    s.mpiParallelisation = true;
    s.mpiNodes = 5;
    s.locParticles_1.value = 7;
    // A test run: the parallel group is inactive, so "NO" and no nodes.
    s.findMode = 1;
    s.mpiGroupActive = false;
    // Half the box is the least edge: box 100 raises 30 to 50 and keeps 80.
    EXPECT_EQ(modulationSearchAnswers(s, "MODULATION"),
              (V{"MODULATION", "mics,7", "40", "60", "50", "66", "50,80", "NO", "*"}));
    // A range with five nodes.
    s.findMode = 2;
    s.mpiGroupActive = true;
    s.locParticles_21.value = 3;
    s.locParticles_22.value = 5;
    EXPECT_EQ(modulationSearchAnswers(s, "EUCLIDIAN"),
              (V{"EUCLIDIAN", "mics,3,5", "40", "60", "50", "66", "50,80", "YES", "5", "*"}));
    // All micrographs, box 99.7 counting as 99; a hidden left pane types "NO".
    s.findMode = 3;
    s.boxSize = 99.7;
    s.PUpSize = 20;
    s.PickEdgeX = 0;
    s.PickEdgeY = 0;
    s.leftPaneVisible = false;
    // Box 99 halves to 49 in whole numbers, which lifts both zero edges. Parallel running is still
    // switched on with its group active, so the "NO" comes from the hidden pane alone.
    EXPECT_EQ(modulationSearchAnswers(s, "MODULATION"),
              (V{"MODULATION", "mics", "40", "60", "50", "66", "49,49", "NO", "*"}));
}
