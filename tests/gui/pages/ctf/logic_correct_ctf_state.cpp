// The CTF-correction page's keys in the project file: the dump of its 24 keys and of a selection,
// the three restores (everything, values only, the parallel choice alone), the replay table and the
// failures of a missing key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/ctf/correct_ctf_logic.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

// Turns every call of the restore port into a line of text, so a test can compare the whole
// sequence or look for one entry. The callbacks hold a pointer to the recorder, so it must stay in
// place for as long as its port is in use.
struct Recorder {
    std::vector<std::string> calls;
    CorrectCTFRestorePort port() {
        CorrectCTFRestorePort p;
        p.inputs = [this](const std::string& a, const std::string& m) { calls.push_back("inputs " + a + " " + m); };
        p.cls = [this](const std::string& c) { calls.push_back("cls " + c); };
        p.mpi = [this](bool on) { calls.push_back(on ? "mpi yes" : "mpi no"); };
        p.mpiNodes = [this](double v) { calls.push_back("nodes " + pageKeyReal(v)); };
        p.numMovieFrames = [this](std::int32_t f) { calls.push_back("frames " + std::to_string(f)); };
        // The three radio buttons become three digits: file option 2 reads "options 010".
        p.fileOptions = [this](bool a, bool b, bool c) {
            calls.push_back(std::string("options ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0"));
        };
        // The index tells the number boxes apart; in the full restore below 1 and 2 are the inner
        // and outer radius, 4 the end radius and 5 the step size.
        p.value = [this](int i, double v) { calls.push_back("value " + std::to_string(i) + " " + pageKeyReal(v)); };
        p.sumFrames = [this](double a, double b) { calls.push_back("sum " + pageKeyReal(a) + "," + pageKeyReal(b)); };
        p.testRun = [this](bool on) { calls.push_back(on ? "test on" : "test off"); };
        p.testLocations = [this](double a, double b) {
            calls.push_back("locations " + pageKeyReal(a) + "," + pageKeyReal(b));
        };
        return p;
    }
    // Ignores order and repeats, for tests that care about single entries only.
    bool has(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// Holds settings that differ from one another where a mix-up could hide, and a scratch project
// file. The tests name that file "proj" and dir / "proj" in turn, so the working directory has to
// be the scratch directory.
class CorrectCTFState : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // These radii differ from the page's own 0.1 and 0.8 set below, so a restored value tells
        // which keys it was read from.
        spit(dir / "proj", "0185_AMPLITUDES_MSA_INNER_RADIUS: 0.2\n0186_AMPLITUDES_MSA_OUTER_RADIUS: 0.7\n");
        s.inputAmplitude = "amps";
        s.inputMicrograph = "mics";
        s.inputCLS = "cls";
        s.mpiParallelisation = true;
        s.mpiNodes = 12;
        s.fileOption = 2;
        s.innerRadius = 0.1;
        s.outerRadius = 0.8;
        // The smallest and the largest number of the page; both must reach the file as plain
        // decimals, 0.0001 and 100000.
        s.stepSize = 0.0001;
        s.endRadius = 100000;
        s.testLocation1 = 4;
        s.testLocation2 = 5;
    }
    // Returns the page's lines in file order and leaves out other keys, such as the two radii
    // written in SetUp.
    std::vector<std::string> pageLines() {
        std::vector<std::string> page;
        std::istringstream in(slurp(dir / "proj"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("PAGE_07_", 0) == 0) page.push_back(line);
        return page;
    }
    CorrectCTFSettings s;
};

}  // namespace

TEST_F(CorrectCTFState, DumpAndSelectionKeys) {
    ASSERT_TRUE(writePageKeys("proj", correctCTFPageKeys(s, "runAll").entries()));
    std::vector<std::string> page = pageLines();
    // The keys run from 000 to 023, so up to here an index into `page` equals the key's number.
    // The size must be asserted first, as the lines below index without a check.
    ASSERT_EQ(page.size(), 24u);
    EXPECT_EQ(page[0], "PAGE_07_000_title: CTF Correction");
    EXPECT_EQ(page[4], "PAGE_07_004_mpiParallelisation: 1");
    EXPECT_EQ(page[8], "PAGE_07_008_fileOptionButton_2: 1");
    EXPECT_EQ(page[14], "PAGE_07_014_endRadiusBox: 100000");
    EXPECT_EQ(page[15], "PAGE_07_015_stepSizeBox: 0.0001");
    EXPECT_EQ(page[23], "PAGE_07_023_runButtonName: runAll");

    // A selection: 100 to 102 after the page, one runButtonName; a second one replaces them.
    for (const bool good : {false, true}) {
        s.selectBad = !good;
        s.selectGood = good;
        ASSERT_TRUE(writePageKeys("proj", correctCTFSelectionKeys(s, "extractMicrographs").entries()));
    }
    page = pageLines();
    ASSERT_EQ(page.size(), 27u);
    // The button name changes in its old place at index 23; the selection keys follow at 24 to 26
    // although they are numbered from 100.
    EXPECT_EQ(page[23], "PAGE_07_023_runButtonName: extractMicrographs");
    EXPECT_EQ(page[24], "PAGE_07_100_subtitle: extract micrographs");
    EXPECT_EQ(page[25], "PAGE_07_101_selectBadMicrographsButton: 0");
    EXPECT_EQ(page[26], "PAGE_07_102_selectGoodMicrographsButton: 1");
    const CorrectCTFSelectionRadios radios = correctCTFStoredSelection("proj");
    EXPECT_FALSE(radios.bad);
    EXPECT_TRUE(radios.good);
}

TEST_F(CorrectCTFState, ThreeRestores) {
    ASSERT_TRUE(writePageKeys("proj", correctCTFPageKeys(s, "findCTF").entries()));
    Recorder all;
    // The two flags choose the restore: false, false brings back everything, true, false the
    // values only, and true, true just the parallel choice.
    CorrectCTFRestore r = correctCTFRestore("proj", false, false, all.port());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.run, "findCTF");
    // The order of the calls is part of the check. The radii are 0.1 and 0.8, the page's own,
    // although the file also holds 0.2 and 0.7.
    EXPECT_EQ(all.calls, (std::vector<std::string>{"inputs amps mics", "cls cls", "mpi yes", "nodes 12", "frames 1",
                                                  "options 010", "value 0 0.03", "value 1 0.1", "value 2 0.8",
                                                  "value 3 0", "value 4 100000", "value 5 0.0001", "value 6 0",
                                                  "value 7 0", "sum 1,1", "test off", "locations 4,5"}));

    Recorder values;   // the radii of page 6 in place of the page's own, no inputs, no radios
    EXPECT_TRUE(correctCTFRestore("proj", true, false, values.port()).ok);
    EXPECT_TRUE(values.has("value 1 0.2"));
    EXPECT_TRUE(values.has("value 2 0.7"));
    EXPECT_FALSE(values.has("inputs amps mics"));
    EXPECT_FALSE(values.has("options 010"));

    // The parallel choice alone needs no title.
    std::string text = slurp(dir / "proj");
    // The length covers the line and its line feed, so the neighbouring keys stay whole. If the
    // title were not found, erase would throw and the test would fail.
    text.erase(text.find("PAGE_07_000_title"), std::string("PAGE_07_000_title: CTF Correction\n").size());
    spit(dir / "proj", text);
    Recorder mpi;
    EXPECT_TRUE(correctCTFRestore("proj", true, true, mpi.port()).ok);
    EXPECT_EQ(mpi.calls, (std::vector<std::string>{"mpi yes", "nodes 12"}));
    Recorder none;
    r = correctCTFRestore("proj", false, false, none.port());
    EXPECT_FALSE(r.ok);
    // The title has ordinal 0, so the full restore stops at its very first key.
    EXPECT_EQ(r.failedAt, 0);
}

TEST_F(CorrectCTFState, MissingKeysAndFrames) {
    // With 40 frames the two frame keys are required, which is why ordinal 18 can be among the
    // failing ones below.
    s.numMovieFrames = 40;
    ASSERT_TRUE(writePageKeys("proj", correctCTFPageKeys(s, "runAll").entries()));
    for (int ordinal : {2, 5, 12, 18, 21, 23}) {
        // Writing the full set again repairs the key that the previous pass emptied, so each pass
        // lacks just one.
        ASSERT_TRUE(writePageKeys("proj", correctCTFPageKeys(s, "runAll").entries()));
        const PageKeyEntries e = correctCTFPageKeys(s, "runAll").entries();
        // An empty value counts as a missing key. The entries are in ordinal order, so the ordinal
        // serves as the index.
        ASSERT_TRUE(writeProjectFile("proj", e[static_cast<std::size_t>(ordinal)].first, ""));
        Recorder rec;
        const CorrectCTFRestore r = correctCTFRestore("proj", false, false, rec.port());
        EXPECT_FALSE(r.ok) << ordinal;
        EXPECT_EQ(r.failedAt, ordinal);
    }
    // Single micrographs: the frame keys may be missing.
    s.numMovieFrames = 1;
    ASSERT_TRUE(writePageKeys("proj", correctCTFPageKeys(s, "runAll").entries()));
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_07_018_sumMovieFramesCTFFirst"));
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_07_019_sumMovieFramesCTFLast"));
    Recorder rec;
    EXPECT_TRUE(correctCTFRestore("proj", false, false, rec.port()).ok);
    // A fractional node count restores as its whole part.
    ASSERT_TRUE(writeProjectFile("proj", "PAGE_07_005_mpiNodes", "7.9"));
    Recorder frac;
    EXPECT_TRUE(correctCTFRestore("proj", true, true, frac.port()).ok);
    EXPECT_TRUE(frac.has("nodes 7"));
}

// The table goes from stored button names to what a replay starts. A stored correctCTF replays as
// the whole run, not as a flip alone. The mode word FIND_CTF is no button name and gives no
// replay.
TEST(CorrectCTFReplays, Table) {
    EXPECT_EQ(correctCTFReplayOf("findCTF"), CorrectCTFReplay::findCTF);
    EXPECT_EQ(correctCTFReplayOf("correctCTF"), CorrectCTFReplay::runAll);
    EXPECT_EQ(correctCTFReplayOf("runAll"), CorrectCTFReplay::runAll);
    EXPECT_EQ(correctCTFReplayOf("extractMicrographs"), CorrectCTFReplay::extract);
    EXPECT_EQ(correctCTFReplayOf("useAllMicrographs"), CorrectCTFReplay::useAll);
    EXPECT_FALSE(correctCTFReplayOf("FIND_CTF"));
}
