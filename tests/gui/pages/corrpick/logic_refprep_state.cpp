// The reference-preparation page's keys in the project file: the dump of keys 000 to 021 through
// the common writer, and the three restores (everything, the box size, the pretreatment values)
// with their stops, the box size snapped to the table, and the micrograph source's lenient read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/common/page_keys.h"
#include "pages/corrpick/refprep_logic.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

// Fixture with a project file of its own and settings s to dump. Tests write all keys with store,
// spoil single ones with set, and look at what each restore mode gives back and where it stops.
class RefPrepState : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        project = (dir / "proj").string();
        spit(project, "0250_PICK_REFERENCE: refs\n");
        s.source = RefSource::ClassAverages;
        s.input = "refs";
        s.values.mpiParallel = true;
        s.values.mpiNodes = 6;
        s.values.radius = 0.75;
        s.values.dropOff = 0.125;
        s.values.centring = Centring::Mass;
        s.values.normalise = false;
        s.values.mirrors = true;
        s.values.alignMirrors = true;
        // Off because mirrors are on; the two exclude each other on the page.
        s.values.rotSymm = false;
        s.boxSize = 256;
    }
    // Writes every page key anew, so a second call also undoes what set has changed. The loop over
    // the missing keys relies on this.
    void store(const std::string& run = kPretreatRun) {
        ASSERT_TRUE(storePageKeys(project, refPrepPageKeys(s, run)));
    }
    void set(int ordinal, const std::string& value) {
        // The writer is a named local because e refers to its entries and must not outlive it.
        // Only the key name is taken from it, so the settings and the empty run name do not reach
        // the file.
        const PageKeyWriter keys = refPrepPageKeys(s, "");
        const PageKeyEntries& e = keys.entries();
        // The number of a key is also its index in the entries, which holds as long as they are
        // written in order from 000 without a gap.
        ASSERT_TRUE(writeProjectFile(project, e[static_cast<std::size_t>(ordinal)].first, value));
    }
    std::string project;
    RefPrepSettings s;
};

}  // namespace

// One choice fills a group of keys: the class averages give 0, 1, 0, 0 in 001 to 004, and the mass
// centre gives 0, 0, 0, 1 in 011 to 014.
TEST_F(RefPrepState, DumpWritesTheTwentyTwoKeysInOrder) {
    store(kExtractReferencesRun);
    const std::vector<std::string> expected = {
        "PAGE_11_000_title: Pick Particles: Prepare Correlation Search References",
        "PAGE_11_001_choiceOfReferencesParticles: 0",
        "PAGE_11_002_choiceOfReferencesClassAverages: 1",
        "PAGE_11_003_choiceOfReferencesOtherFile: 0",
        "PAGE_11_004_choiceOfReferencesMicrograph: 0",
        "PAGE_11_005_input: refs",
        "PAGE_11_006_mpiParallelisation: 1",
        "PAGE_11_007_mpiNodes: 6",
        "PAGE_11_008_maskReferenceRadius: 0.75",
        "PAGE_11_009_maskReferenceDropoff: 0.125",
        "PAGE_11_010_centerReferencesButton: 1",
        "PAGE_11_011_centerReferencesSelfRotateButton: 0",
        "PAGE_11_012_centerReferencesSelfButton: 0",
        "PAGE_11_013_centerReferencesTotalSumButton: 0",
        "PAGE_11_014_centerReferencesMassCenterButton: 1",
        "PAGE_11_015_normalizeReferencesButton: 0",
        "PAGE_11_016_createMirrorReferencesButton: 1",
        "PAGE_11_017_alignReferencesButton: 1",
        "PAGE_11_018_alignMirrorsButton: 1",
        "PAGE_11_019_rotSymmReferencesButton: 0",
        "PAGE_11_020_boxSizeBox: 256",
        "PAGE_11_021_runButtonName: extractParticlesRun"};
    // Collects the page's lines in file order. Comparing the whole list catches a missing, an
    // extra or a misplaced key at once.
    std::vector<std::string> lines;
    std::istringstream in(slurp(project));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("PAGE_11_", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(readProjectFile(project, "0250_PICK_REFERENCE"), "refs") << "the other keys stay";
}

TEST_F(RefPrepState, FullRestoreGivesEverythingBackAndTheRun) {
    store();
    const RefPrepRestore r = restoreRefPrepPage(project, RestoreMode::Full);
    ASSERT_TRUE(r.ok) << r.failedAt;
    EXPECT_EQ(r.source, RefSource::ClassAverages);
    EXPECT_EQ(r.input, "refs");
    EXPECT_EQ(r.mpiParallel, true);
    EXPECT_EQ(r.mpiNodes, 6);
    EXPECT_EQ(r.radius, 0.75);
    EXPECT_EQ(r.dropOff, 0.125);
    EXPECT_EQ(r.centre, true);
    EXPECT_EQ(r.centring, Centring::Mass);
    // The five buttons come in the order of keys 015 to 019: normalise, mirrors, align, align
    // mirrors, symmetrisation.
    EXPECT_EQ(r.buttons, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(r.boxSize, 256);
    EXPECT_FALSE(r.boxWarning);
    EXPECT_EQ(r.run, kPretreatRun);
}

TEST_F(RefPrepState, BoxSizesSnapToTheTableWithTheWarning) {
    store();
    const struct {
        std::string stored;
        int restored;
        bool warning;
    } cases[] = {{"199", 200, true}, {"256", 256, false}, {"5000", 4096, true}, {"", 4, true}};
    // 199 goes up to 200 and 5000 down to 4096, both with the warning; 256 is in the table and
    // passes without one. The empty value does not stop this source's restore but ends at 4.
    for (const auto& c : cases) {
        set(20, c.stored);
        const RefPrepRestore r = restoreRefPrepPage(project, RestoreMode::Full);
        ASSERT_TRUE(r.ok) << c.stored;
        EXPECT_EQ(r.boxSize, c.restored) << c.stored;
        EXPECT_EQ(r.boxWarning, c.warning) << c.stored;
    }
    set(20, "199");
    const RefPrepRestore box = restoreRefPrepPage(project, RestoreMode::BoxSize);
    ASSERT_TRUE(box.ok);
    EXPECT_EQ(box.boxSize, 200);
    EXPECT_TRUE(box.boxWarning);
    // The restored fields are optional: one that was not read stays unset, which is not the same
    // as a stored 0 or false.
    EXPECT_FALSE(box.radius) << "the box-size restore leaves the pretreatment";
    EXPECT_FALSE(box.source);
    EXPECT_FALSE(box.input);
}

TEST_F(RefPrepState, PartialRestoresAndTheirStops) {
    store();
    set(8, "");
    set(16, "");
    // The box size alone never needs the pretreatment keys.
    RefPrepRestore box = restoreRefPrepPage(project, RestoreMode::BoxSize);
    EXPECT_TRUE(box.ok);
    // The pretreatment stops at the first empty one of them, the values before it kept.
    RefPrepRestore pre = restoreRefPrepPage(project, RestoreMode::Pretreat);
    EXPECT_FALSE(pre.ok);
    EXPECT_EQ(pre.failedAt, 8);
    // Key 006 comes before the stop at 008 and keeps its value, while the radius stays unset.
    EXPECT_EQ(pre.mpiParallel, true);
    EXPECT_FALSE(pre.radius);
    set(8, "0.5");
    pre = restoreRefPrepPage(project, RestoreMode::Pretreat);
    EXPECT_EQ(pre.failedAt, 16);
    // The list grows as the keys are read: 015 gave its false, then the empty 016 ended it at one
    // element.
    EXPECT_EQ(pre.buttons, (std::vector<bool>{false}));
    EXPECT_FALSE(pre.boxSize) << "no box size in this restore";
    set(16, "1");
    pre = restoreRefPrepPage(project, RestoreMode::Pretreat);
    EXPECT_TRUE(pre.ok);
    EXPECT_EQ(pre.radius, 0.5);
    EXPECT_FALSE(pre.source) << "neither the source nor the input";
    EXPECT_FALSE(pre.input);

    // Missing keys 000, 005, 006 or 007 stop the partial restores; the title is needed only there.
    for (int k : {0, 5, 6, 7}) {
        // Puts back the key emptied in the round before, so that exactly one is missing each time.
        store();
        set(k, "");
        EXPECT_EQ(restoreRefPrepPage(project, RestoreMode::BoxSize).failedAt, k);
        // True for key 0 alone: the full restore does without the title but needs the input and
        // both MPI keys.
        EXPECT_EQ(restoreRefPrepPage(project, RestoreMode::Full).ok, k == 0);
    }
    // A file without the page's keys.
    spit(project, "0250_PICK_REFERENCE: refs\n");
    EXPECT_FALSE(restoreRefPrepPage(project, RestoreMode::Full).ok);
    EXPECT_FALSE(restoreRefPrepPage(project, RestoreMode::Pretreat).ok);
}

TEST_F(RefPrepState, MicrographSourceReadsEmptyPretreatmentKeysAsCleared) {
    s.source = RefSource::Micrograph;
    store(kExtractReferencesRun);
    // Empties everything from the mask radius to the symmetrisation button, the range in which
    // another source would stop at the first empty key.
    for (int k = 8; k <= 19; ++k) set(k, "");
    RefPrepRestore r = restoreRefPrepPage(project, RestoreMode::Full);
    ASSERT_TRUE(r.ok) << r.failedAt;
    // The radius is set, to 0, and not left unset: the empty key was read and accepted.
    EXPECT_EQ(r.radius, 0.0);
    EXPECT_EQ(r.dropOff, 0.0);
    EXPECT_EQ(r.centre, false);
    // None of the four mode keys is on, so there is no mode to give back and the field stays
    // unset.
    EXPECT_FALSE(r.centring);
    EXPECT_EQ(r.buttons, std::vector<bool>(5, false));
    EXPECT_EQ(r.run, kExtractReferencesRun);
    // The micrograph source needs the box size; another source reads an empty one as 0.
    set(20, "");
    r = restoreRefPrepPage(project, RestoreMode::Full);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedAt, 20);
    s.source = RefSource::OtherFile;
    // Writes the keys again for the other source, which fills 008 to 020, so the empty 015 is the
    // only reason left to stop.
    store();
    set(15, "");
    r = restoreRefPrepPage(project, RestoreMode::Full);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedAt, 15);
}
