// The correlation-picking page's keys in the project file: the dump of keys 000 to 022, the
// restore of each group with the failures of a missing key, and the replay of the stored run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/corrpick/corrpick_state.h"

using namespace gl_test;

namespace {

using W = CorrelationWidget;

// The last value each widget got; radios as the index set alone.
struct Recorder {
    // Indexing these maps creates a missing entry, so a widget that was not reported reads as
    // empty, 0 or false. Checks that a widget was left alone therefore use count().
    std::map<W, std::string> texts;
    std::map<W, double> values;
    std::map<W, bool> flags;
    std::map<W, int> radios;
    // Keyed by widget and button number together, because the port reports the state of a single
    // radio apart from the selected index kept in radios.
    std::map<std::pair<W, int>, bool> radioValues;
    // The lambdas capture this, so the port works only while its recorder lives at the same
    // address. The tests build it in the call's argument list, from a local recorder that outlives
    // the call.
    CorrelationRestorePort port() {
        CorrelationRestorePort p;
        p.text = [this](W w, const std::string& t) { texts[w] = t; };
        p.flag = [this](W w, bool on) { flags[w] = on; };
        p.radioValue = [this](W w, int i, bool on) { radioValues[{w, i}] = on; };
        p.radio = [this](W w, int i) { radios[w] = i; };
        p.value = [this](W w, double v) { values[w] = v; };
        return p;
    }
};

// Fixture with a project file of its own for each test. The values in v go out through store,
// single lines are then changed with edit, and restoreCorrelationPage reads the file back into a
// Recorder.
class CorrelationState : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        project = (dir / "proj").string();
        // A key that does not belong to the page, there so that the dump test can see it survive
        // the writing of the page keys.
        spit(project, "0246_PICK_CORRELATION_IMAGE: ccf\n");
        v.inputMicrograph = "mics";
        v.inputReferences = "refs";
        v.mpiParallelisation = true;
        v.mpiNodes = 5;
        v.resize = true;
        v.summing = 3;
        v.filter = false;
        v.cutOff = 0.25;
        v.rotSymm = 2;
        v.orientations = 72;
        // Four different numbers, so that two object parameters exchanged on the way to the file
        // or back would show.
        v.objectParameters[0] = 80;
        v.objectParameters[1] = 50;
        v.objectParameters[2] = 40;
        v.objectParameters[3] = 100;
        v.findMode = 2;
        v.locParticles_1 = 4;
        v.locParticles_21 = 2;
        v.locParticles_22 = 7;
    }
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on after
    // a failed write and meets the failure again in its own checks.
    void store(const std::string& run) {
        ASSERT_TRUE(writePageKeys(project, correlationPageKeys(v, run).entries()));
    }
    // Works on the plain text, past the key writer, so a test can store values the page would not
    // produce. A key that has no line is not added: the file is then written back as it was.
    void edit(const std::string& key, const std::string& value) {   // value empty: the line removed
        std::string text = slurp(project), out;
        std::size_t from = 0;
        // A line is taken only up to a newline, so the text must end with one for its last line to
        // be copied.
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = text.substr(from, end - from);
            // rfind with position 0 tests the start of the line alone. The colon closes the key,
            // so a longer key with the same beginning does not match.
            if (line.rfind(key + ":", 0) == 0) {
                if (!value.empty()) out += key + ": " + value + "\n";
            } else {
                out += line + "\n";
            }
        }
        spit(project, out);
    }
    std::string project;
    CorrelationPageValues v;
};

}  // namespace

TEST_F(CorrelationState, DumpWritesTheTwentyThreeKeysInOrder) {
    store("findParticles");
    const std::string text = slurp(project);
    // A radio group takes one key per button: rotSymm 2 gives 0 and 1 in keys 009 and 010, and
    // findMode 2 gives 0, 1, 0 in keys 016 to 018.
    const char* const lines[] = {
        "PAGE_12_000_title: Pick Particles: Correlation Search",
        "PAGE_12_001_inputMicrograph: mics",
        "PAGE_12_002_inputReferences: refs",
        "PAGE_12_003_mpiParallelisation: 1",
        "PAGE_12_004_mpiNodes: 5",
        "PAGE_12_005_resizeMicrographsButton: 1",
        "PAGE_12_006_resizeMicrographsSummingParameterValue: 3",
        "PAGE_12_007_filterMicrographsButton: 0",
        "PAGE_12_008_filterMicrographsCutOffValue: 0.25",
        "PAGE_12_009_rotSymmReferencesButton_1: 0",
        "PAGE_12_010_rotSymmReferencesButton_2: 1",
        "PAGE_12_011_rotSymmReferencesSpinner: 72",
        "PAGE_12_012_objectParameters_1: 80",
        "PAGE_12_015_objectParameters_4: 100",
        "PAGE_12_016_findParticlesButton_1: 0",
        "PAGE_12_017_findParticlesButton_2: 1",
        "PAGE_12_018_findParticlesButton_3: 0",
        "PAGE_12_019_locParticles_1: 4",
        "PAGE_12_020_locParticles_21: 2",
        "PAGE_12_021_locParticles_22: 7",
        "PAGE_12_022_runButtonName: findParticles",
    };
    std::size_t at = 0;
    for (const char* l : lines) {
        // The added newline ties the match to the end of the line; without it "mpiNodes: 5" would
        // also be found in "mpiNodes: 50".
        const std::size_t found = text.find(std::string(l) + "\n");
        ASSERT_NE(found, std::string::npos) << l;
        // The 1 is added because at starts at 0: a first line at offset 0 gives 1 > 0 and passes.
        EXPECT_GT(found + 1, at) << l << " out of order";
        at = found;
    }
    EXPECT_NE(text.find("0246_PICK_CORRELATION_IMAGE: ccf"), std::string::npos);

    Recorder rec;
    // Group 0 restores the whole page and is the one that also hands back the stored run name.
    const CorrelationRestore r = restoreCorrelationPage(project, 0, rec.port());
    ASSERT_TRUE(r.ok) << r.failedAt;
    EXPECT_EQ(r.run, "findParticles");
    EXPECT_EQ(rec.texts[W::inputMicrograph], "mics");
    EXPECT_EQ(rec.texts[W::inputReferences], "refs");
    EXPECT_TRUE(rec.flags[W::mpiParallelisation]);
    EXPECT_TRUE(rec.flags[W::resize]);
    EXPECT_FALSE(rec.flags[W::filter]);
    EXPECT_EQ(rec.values[W::summing], 3);
    // 0.25 has an exact binary form, so the value read back from the text can be compared without
    // a tolerance.
    EXPECT_EQ(rec.values[W::cutOff], 0.25);
    // Radio indices count from 1: the 1 stored in key 010, the second button, comes back as index
    // 2.
    EXPECT_EQ(rec.radios[W::rotSymm], 2);
    EXPECT_EQ(rec.values[W::orientations], 72);
    EXPECT_EQ(rec.values[W::objectParameters_4], 100);
    EXPECT_EQ(rec.radios[W::findParticles], 2);
    EXPECT_EQ(rec.values[W::locParticles_22], 7);
}

TEST_F(CorrelationState, GroupsRestoreOnlyTheirWidgets) {
    store("runAll");
    struct Case {
        int group;
        std::vector<W> set, untouched;
    };
    // Group 1 covers the resizing, 2 the filter, 3 the orientations and object parameters, and 4
    // all of these with the MPI settings, but not the input files.
    const Case cases[] = {
        {1, {W::resize, W::summing}, {W::filter, W::cutOff, W::orientations, W::mpiNodes, W::inputMicrograph}},
        {2, {W::filter, W::cutOff}, {W::resize, W::summing, W::orientations, W::objectParameters_1}},
        {3, {W::orientations, W::objectParameters_1, W::objectParameters_4}, {W::resize, W::filter, W::mpiNodes}},
        {4, {W::resize, W::filter, W::orientations, W::mpiNodes}, {W::inputMicrograph, W::inputReferences}},
    };
    for (const Case& c : cases) {
        // A new recorder for each group, otherwise entries left by the group before would spoil
        // the counts.
        Recorder rec;
        const CorrelationRestore r = restoreCorrelationPage(project, c.group, rec.port());
        EXPECT_TRUE(r.ok) << c.group;
        EXPECT_EQ(r.run, "") << "no replay in group " << c.group;
        // count is 0 or 1 in a map, so a sum of 1 means the widget was reported through one of the
        // two ports and not through both.
        for (W w : c.set) EXPECT_TRUE(rec.values.count(w) + rec.flags.count(w) == 1) << c.group << " " << int(w);
        for (W w : c.untouched)
            EXPECT_TRUE(rec.values.count(w) + rec.flags.count(w) + rec.texts.count(w) == 0) << c.group << " " << int(w);
        EXPECT_EQ(rec.radios[W::findParticles], 2) << "the run options belong to every group";
    }
}

TEST_F(CorrelationState, StoredValuesMissingKeysAndRanges) {
    store("runAll");
    edit("PAGE_12_012_objectParameters_1", "48.5");
    edit("PAGE_12_006_resizeMicrographsSummingParameterValue", "1");
    edit("PAGE_12_008_filterMicrographsCutOffValue", "1.5");
    // The fixture's findMode 2 had stored 0, 1, 0. Removing the first two lines and setting the
    // third moves the choice to button 3, and shows that missing radio keys do not stop the
    // restore.
    edit("PAGE_12_016_findParticlesButton_1", "");
    edit("PAGE_12_017_findParticlesButton_2", "");
    edit("PAGE_12_018_findParticlesButton_3", "1");
    Recorder rec;
    ASSERT_TRUE(restoreCorrelationPage(project, 0, rec.port()).ok);
    // The stored 48.5 loses its fraction; the two values after it are pulled to the nearer limit,
    // 1 up to 2 and 1.5 down to 1.
    EXPECT_EQ(rec.values[W::objectParameters_1], 48);
    EXPECT_EQ(rec.values[W::summing], 2) << "a summing parameter below the spinner's range";
    EXPECT_EQ(rec.values[W::cutOff], 1);
    // The inner parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma inside the braces.
    EXPECT_FALSE((rec.radioValues[{W::findParticles, 1}])) << "a missing 016 turns that radio off";
    EXPECT_EQ(rec.radios[W::findParticles], 3);

    // A required entry missing: the load stops there, the widgets before keep their new values.
    edit("PAGE_12_011_rotSymmReferencesSpinner", "");
    Recorder partial;
    const CorrelationRestore r = restoreCorrelationPage(project, 0, partial.port());
    EXPECT_FALSE(r.ok);
    // failedAt is the number of the key. Keys 009 and 010 had been read by then, so the symmetry
    // radio is set, while key 012 still has its line but is not reached.
    EXPECT_EQ(r.failedAt, 11);
    EXPECT_EQ(partial.radios[W::rotSymm], 2);
    EXPECT_EQ(partial.values.count(W::objectParameters_1), 0u);

    // Without any page entries "Default" finds nothing: the title is required in the groups.
    spit(project, "0246_PICK_CORRELATION_IMAGE: ccf\n");
    Recorder none;
    EXPECT_EQ(restoreCorrelationPage(project, 1, none.port()).failedAt, 0);
    EXPECT_TRUE(none.values.empty() && none.flags.empty());
}

// A single step is replayed after the earlier steps that are switched on: findParticles with both
// flags gives resize, filter, findParticles, and without them itself alone. Extraction and removal
// start from runAll instead and add their loads. An empty or unknown name gives no steps.
TEST(CorrelationReplay, StepsOfEachRun) {
    using S = CorrelationReplayStep;
    struct Case {
        std::string run;
        bool resize, filter;
        std::vector<S> want;
    };
    const Case cases[] = {
        {"runAll", true, true, {S::runAll}},
        {"resizeMicrographs", true, true, {S::resize}},
        {"filterMicrographs", true, true, {S::resize, S::filter}},
        {"filterMicrographs", false, true, {S::filter}},
        {"findParticles", true, true, {S::resize, S::filter, S::findParticles}},
        {"findParticles", false, false, {S::findParticles}},
        {"extractParticles", true, false, {S::runAll, S::loadExtract}},
        {"removeParticles", false, false, {S::runAll, S::loadExtract, S::loadRemove}},
        {"", true, true, {}},
        {"somethingElse", true, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(correlationReplay(c.run, c.resize, c.filter), c.want) << c.run;
}
