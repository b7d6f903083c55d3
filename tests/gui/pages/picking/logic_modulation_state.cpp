// The modulation-picking page's keys in the project file: the dump of pages keys 000 to 021, the
// extraction and polishing blocks, and their restores with the failures of a missing key.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/extraction/extraction_state.h"
#include "pages/picking/modulation_state.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

using W = ModulationWidget;

// Writes down what a restore does to the page, one line of text per call, with the widget given by
// its enum number. The port's functions hold a pointer to this recorder, so the recorder has to
// outlive them.
struct Recorder {
    std::vector<std::string> calls;
    ModulationRestorePort port() {
        ModulationRestorePort p;
        p.input = [this](const std::string& t) { calls.push_back("input " + t); };
        p.radio = [this](W w, int i) { calls.push_back("radio " + std::to_string(static_cast<int>(w)) + " " + std::to_string(i)); };
        p.radioValue = [this](W w, int i, bool on) {
            calls.push_back("set " + std::to_string(static_cast<int>(w)) + " " + std::to_string(i) + (on ? " on" : " off"));
        };
        p.value = [this](W w, double v) {
            std::ostringstream o;
            // Twelve digits, since the stream's default of six would turn 4194304 into 4.1943e+06.
            o << std::setprecision(12) << "value " << static_cast<int>(w) << " " << v;
            calls.push_back(o.str());
        };
        return p;
    }
    // Looks for the whole line and ignores order, so it tells whether a call came, not when.
    bool has(const std::string& c) const {
        for (const auto& x : calls)
            if (x == c) return true;
        return false;
    }
};

// Builds the same text as the recorder's value call. The two must keep the same precision and
// layout, or has() finds nothing and the checks that expect no call would pass for the wrong
// reason.
std::string value(W w, double v) {
    std::ostringstream o;
    o << std::setprecision(12) << "value " << static_cast<int>(w) << " " << v;
    return o.str();
}

class ModulationState : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        spit(dir / "proj", "0243_PICK_MODULATION_PEAKS: p\n");
        s.input = "mics";
        s.mpiParallelisation = true;
        s.mpiNodes = 5;
        s.lowerSize = 20;
        s.upperSize = 40;
        s.boxSize = 80;
        s.PLowSize = 20;
        s.PUpSize = 40;
        // The two edges differ, so a mix-up of x and y would show.
        s.PickEdgeX = 40;
        s.PickEdgeY = 3;
        // Seven digits: a number written with six would lose its end.
        s.expectedParticles = 4194304;
        s.findMode = 3;
        s.locParticles_1.value = 2;
        s.locParticles_21.value = 3;
        s.locParticles_22.value = 9;
    }
    // Returns void because ASSERT_TRUE needs it. A failure here ends just this helper, and the
    // test goes on after the call.
    void dump(const std::string& run = "findParticles") {
        ASSERT_TRUE(writePageKeys("proj", modulationPageKeys(s, run).entries()));
    }
    void set(const std::string& key, const std::string& v) { ASSERT_TRUE(writeProjectFile("proj", key, v)); }
    ModulationSettings s;
};

}  // namespace

TEST_F(ModulationState, TheKeysAsWritten) {
    dump();
    const std::vector<std::pair<int, std::string>> want = {
        {0, "title: Pick Particles: Modulation Search"}, {1, "input: mics"}, {2, "mpiParallelisation: 1"},
        {3, "mpiNodes: 5"}, {4, "pickingModeButton_1: 1"}, {5, "pickingModeButton_2: 0"},
        {6, "pickingModeButton_3: 0"}, {7, "lowerSizeValue: 20"}, {8, "upperSizeValue: 40"},
        {9, "boxSizeValue: 80"}, {10, "PLowSize: 20"}, {11, "PUpSize: 40"}, {12, "PickEdgeX: 40"},
        {13, "PickEdgeY: 3"}, {14, "expectedParticles: 4194304"}, {15, "findParticlesButton_1: 0"},
        {16, "findParticlesButton_2: 0"}, {17, "findParticlesButton_3: 1"}, {18, "locParticles_1: 2"},
        {19, "locParticles_21: 3"}, {20, "locParticles_22: 9"}, {21, "runButtonName: findParticles"}};
    const std::string text = slurp(dir / "proj");
    for (const auto& [ordinal, line] : want) {
        char key[16];
        // The ordinal is padded to three digits: 7 on page 8 gives "PAGE_08_007_".
        std::snprintf(key, sizeof key, "PAGE_08_%03d_", ordinal);
        // The line end is part of the search, so a longer value such as "mpiNodes: 50" does not
        // pass for "mpiNodes: 5".
        EXPECT_NE(text.find(key + line + "\n"), std::string::npos) << line;
    }
    ASSERT_TRUE(writePageKeys("proj", extractionPageKeys(8, ExtractionOptions{}, 21).entries()));
    // Both blocks are given 21 as the ordinal of runButtonName, so they write the same key, and
    // the polishing, written last, replaces the name the extraction left.
    ASSERT_TRUE(writePageKeys("proj", polishingPageKeys(8, 5, 17, 21).entries()));
    const std::string blocks = slurp(dir / "proj");
    for (const char* line : {"PAGE_08_100_subtitle: extract particles", "PAGE_08_101_extractParticlesButton_1: 0",
                             "PAGE_08_102_extractParticlesButton_2: 1", "PAGE_08_103_extractParticlesOption_1: 1",
                             "PAGE_08_104_extractParticlesOption_2: 1", "PAGE_08_105_extractParticlesOption_3: 0",
                             "PAGE_08_106_extractParticlesSigma: 1.5", "PAGE_08_200_subtitle: further polishing",
                             "PAGE_08_201_furtherPolishingFirstImages: 5", "PAGE_08_202_furtherPolishingLastImages: 17",
                             "PAGE_08_021_runButtonName: removeParticles"})
        EXPECT_NE(blocks.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(blocks.find("runButtonName: extractParticles"), std::string::npos);
}

TEST_F(ModulationState, FullAndParametersOnlyRestores) {
    dump("extractParticles");
    Recorder full;
    const ModulationRestore r = restoreModulationPage("proj", false, full.port());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.run, "extractParticles");
    EXPECT_TRUE(full.has("input mics"));
    EXPECT_TRUE(full.has("radio 0 1"));
    EXPECT_TRUE(full.has(value(W::expectedParticles, 4194304)));
    // The three findParticles keys, 015 to 017, come back as one choice: the third is on, so the
    // radio is set to 3.
    EXPECT_TRUE(full.has("radio " + std::to_string(static_cast<int>(W::findParticles)) + " 3"));
    EXPECT_TRUE(full.has(value(W::locParticles_22, 9)));

    Recorder params;
    // With true the restore takes the parameters alone: the input is left as it is and run comes
    // back empty, though the file names extractParticles.
    const ModulationRestore p = restoreModulationPage("proj", true, params.port());
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.run, "");
    EXPECT_FALSE(params.has("input mics"));
}

TEST_F(ModulationState, LoadCases) {
    // 013 missing: restored up to PickEdgeX, then false.
    dump();
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_08_013_PickEdgeY"));
    Recorder missing;
    // What was set before the gap is not taken back: 012 has reached the page, 014 has not.
    const ModulationRestore m = restoreModulationPage("proj", false, missing.port());
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.failedAt, 13);
    EXPECT_TRUE(missing.has(value(W::PickEdgeX, 40)));
    EXPECT_FALSE(missing.has(value(W::expectedParticles, 4194304)));

    // 1.5 restores 1; a radio "yes" is off.
    dump();
    set("PAGE_08_007_lowerSizeValue", "1.5");
    set("PAGE_08_002_mpiParallelisation", "yes");
    Recorder half;
    EXPECT_TRUE(restoreModulationPage("proj", false, half.port()).ok);
    EXPECT_TRUE(half.has(value(W::lowerSize, 1)));
    EXPECT_TRUE(half.has("radio 0 0"));

    // "Interactive" stored: the page is left, the load is good and the sizes stay.
    set("PAGE_08_004_pickingModeButton_1", "0");
    set("PAGE_08_005_pickingModeButton_2", "1");
    Recorder away;
    // The restore sets the picking mode, then stops before the sizes; leftPage tells this good end
    // from a full restore.
    const ModulationRestore a = restoreModulationPage("proj", true, away.port());
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.leftPage);
    EXPECT_TRUE(away.has("radio " + std::to_string(static_cast<int>(W::pickingMode)) + " 2"));
    // 007 still holds the 1.5 from above, so a restored size would show as 1.
    EXPECT_FALSE(away.has(value(W::lowerSize, 1)));

    // No page key at all.
    spit(dir / "proj", "0243_PICK_MODULATION_PEAKS: p\n");
    Recorder none;
    // The file is there but holds no page keys, so the restore fails before it has touched the
    // page.
    EXPECT_FALSE(restoreModulationPage("proj", false, none.port()).ok);
    EXPECT_TRUE(none.calls.empty());
}

TEST_F(ModulationState, ExtractionAndPolishingBlocks) {
    struct Case {
        const char *b1, *b2;
        std::vector<std::string> want;
    };
    // With both buttons stored as on, the first wins; with both off, no choice is forced and the
    // two values stand as set.
    const Case cases[] = {
        {"0", "0", {"value 1 off", "value 2 off"}},
        {"1", "1", {"value 1 on", "value 2 on", "only 1"}},
        {"0", "1", {"value 1 off", "value 2 on", "only 2"}},
    };
    for (const Case& c : cases) {
        ExtractionOptions o;
        o.minMax = true;
        o.sigmaFactor = 2.5;
        // Written anew for each case, which also brings back the 105 key that the end of the
        // previous case removed.
        ASSERT_TRUE(writePageKeys("proj", extractionPageKeys(8, o, 21).entries()));
        set("PAGE_08_101_extractParticlesButton_1", c.b1);
        set("PAGE_08_102_extractParticlesButton_2", c.b2);
        std::vector<std::string> calls;
        double sigma = 0;
        ExtractionRestorePort port;
        port.radioValue = [&](int r, bool on) { calls.push_back("value " + std::to_string(r) + (on ? " on" : " off")); };
        port.radioOnly = [&](int r) { calls.push_back("only " + std::to_string(r)); };
        port.check = [&](int, bool) {};
        port.sigma = [&](double v) { sigma = v; };
        EXPECT_TRUE(restoreExtractionBlock("proj", 8, port));
        EXPECT_EQ(calls, c.want);
        EXPECT_EQ(sigma, 2.5);
        ASSERT_TRUE(reduceProjectFile("proj", "PAGE_08_105_extractParticlesOption_3"));
        EXPECT_FALSE(restoreExtractionBlock("proj", 8, port));
    }

    ASSERT_TRUE(writePageKeys("proj", polishingPageKeys(8, 3, 10, 21).entries()));
    std::vector<double> got;
    const auto spinner = [&](int, double v) { got.push_back(v); };
    EXPECT_TRUE(restorePolishingBlock("proj", 8, spinner));
    EXPECT_EQ(got, (std::vector<double>{3, 10}));
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_08_202_furtherPolishingLastImages"));
    got.clear();
    EXPECT_FALSE(restorePolishingBlock("proj", 8, spinner));
    // 201 was applied before the missing 202 was found, so a failed restore can leave the block
    // half changed.
    EXPECT_EQ(got, (std::vector<double>{3}));
}
