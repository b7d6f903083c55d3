// The multi-reference alignment page's state: the widgets that follow the projection mode, the
// alignment mode and the reference filter, the tomographic angle pair, the resets from quorrin's
// defaults, and the 46 page entries with their load.
#include <gtest/gtest.h>

#include "../../shell/logic_utilities_support.h"
#include "pages/mra/mra_state.h"
#include "store/project_file.h"
#include "shell/globals.h"

using namespace gl_test;

// One state object goes through all three tables, so each block starts from what the block before
// it left behind.
TEST(MraState, ProjectionAlignmentAndFilterTables) {
    MraState s;
    // The constructor: asymmetric triangle, the low-pass filter, both alignments.
    EXPECT_FALSE(s.angularGroupShown || s.seedGroupShown);
    EXPECT_TRUE(s.mirrorShown && !s.mirrorBelowSeed);
    // One row for each projection mode, with the widgets it must show. Mode 2 hides the mirror
    // check box, so its last column is a filler that the loop skips.
    struct P { int mode; bool angles, seed, mirror, below; };
    for (const P& p : {P{0, false, true, true, true}, P{1, false, false, true, false}, P{2, true, false, false, false}}) {
        s.selectProjection(p.mode);
        EXPECT_EQ(s.angularGroupShown, p.angles) << p.mode;
        EXPECT_EQ(s.seedGroupShown, p.seed) << p.mode;
        EXPECT_EQ(s.mirrorShown, p.mirror) << p.mode;
        if (p.mirror) {
            EXPECT_EQ(s.mirrorBelowSeed, p.below) << p.mode;
        }
    }
    // Only mode 0 has an order of steps, only mode 3 has iterations, and the radius is inactive
    // for pure translation alone.
    struct A { int mode; const char* word; bool order, iterations, radius; };
    for (const A& a : {A{0, "BOTH", true, false, true}, A{1, "TRANSLATIONAL", false, false, false},
                       A{2, "ROTATIONAL", false, false, true}, A{3, "BRUTE_FORCE", false, true, true}}) {
        s.selectAlignment(a.mode);
        EXPECT_EQ(s.alignMode(), a.word);
        EXPECT_EQ(s.orderActive, a.order) << a.word;
        EXPECT_EQ(s.iterationsActive, a.iterations) << a.word;
        EXPECT_EQ(s.radiusActive, a.radius) << a.word;
    }
    // Mode 3 was selected last, so clearing its flag by hand leaves no alignment mode set, and the
    // word becomes "*".
    s.alignBruteForce = false;
    EXPECT_EQ(s.alignMode(), "*");
    for (int f = 0; f < 3; ++f) {
        s.selectFilter(f);
        EXPECT_EQ(s.lpCellsActive, f == 0);
        EXPECT_EQ(s.bpCellsActive, f == 1);
        EXPECT_EQ(s.hpCellsActive, f == 2);
    }
    // The flag is written directly, and filterToggled then brings the group in line with it. The
    // loop ended on f = 2, which is why the high-pass cells are the active ones below.
    s.filterReferences = false;
    s.filterToggled();
    EXPECT_FALSE(s.filterGroupActive);
    EXPECT_TRUE(s.hpCellsActive);   // the cells keep their own activation
    EXPECT_EQ(mraGroupOf(MraSource::volume), MraGroup::generation);
    EXPECT_EQ(mraGroupOf(MraSource::classAverages), MraGroup::selection);
    EXPECT_EQ(mraGroupOf(MraSource::file), MraGroup::alignment);
}

TEST(MraState, AnglePairKeepsMinBelowMaxAndSpanBelow360) {
    struct C { double min, max; bool editMin; double wantMin, wantMax; };
    // Limits that cross move the edited one to 0.1 from the other: min 25 against max 20 becomes
    // 19.9. A span that is too wide keeps the edited limit and moves the other to a span of 359.9:
    // max 400 pulls min from 10 to 40.1, and min -200 pulls max from 170 to 159.9. The last row is
    // valid and must come back unchanged.
    for (const C& c : {C{25, 20, true, 19.9, 20}, C{10, 400, false, 40.1, 400}, C{10, 5, false, 10, 10.1},
                       C{-200, 170, true, -200, 159.9}, C{10, 20, true, 10, 20}}) {
        MraState s;
        s.angularLimitMin = c.min;
        s.angularLimitMax = c.max;
        s.angularLimitChanged(c.editMin);
        // The corrected limits come from steps of 0.1, which binary floating point cannot hold
        // exactly, hence the tolerance.
        EXPECT_NEAR(s.angularLimitMin, c.wantMin, 1e-9) << c.min << " " << c.max;
        EXPECT_NEAR(s.angularLimitMax, c.wantMax, 1e-9) << c.min << " " << c.max;
    }
}

TEST(MraState, ResetFromDefaultsAndPartnerRules) {
    MraState s;
    s.source = MraSource::classAverages;
    // A value away from the default of 5, so that it shows whether a reset reached the alignment
    // group.
    s.alignIterations = 77;
    s.mpi = true;
    s.mpiNodes = 12;
    s.reset(QuorrinStruct{});
    // Generation values and the parallel mode only, while the alignment group is hidden.
    EXPECT_TRUE(s.modeAsymTriangle && !s.modeRandom && !s.modeTomography);
    EXPECT_EQ(s.numberOfReferences, 50);
    EXPECT_DOUBLE_EQ(s.threshold, 0.01);
    EXPECT_TRUE(s.useMirrorViews);
    EXPECT_DOUBLE_EQ(s.angularLimitMin, -80);
    EXPECT_DOUBLE_EQ(s.angularLimitMax, 80);
    EXPECT_FALSE(s.mpi);
    EXPECT_EQ(s.mpiNodes, 3);
    EXPECT_EQ(s.alignIterations, 77);

    // This source belongs to the alignment group, so the next reset also writes the alignment
    // values and the 77 becomes 5.
    s.source = MraSource::file;
    QuorrinStruct q;
    q.MODE_ALIGNMENT = "TRANSLATIONAL";
    q.MODE_ROT_TRANS = "TRANSLATION_FIRST";
    q.MODE_CORRELATION = "MCF";
    q.FILTER_REFERENCE = "NO_FILTER";
    q.EULER_ANGLES_OPTION = "TOMOGRAPHY";
    s.reset(q);
    // A reset applies the visibility rules along with the mode, whereas a load leaves them alone.
    EXPECT_TRUE(s.modeTomography && s.angularGroupShown && !s.mirrorShown);
    EXPECT_TRUE(s.alignTransOnly && !s.alignRotTrans && !s.orderActive);
    EXPECT_TRUE(s.alignTransFirst && !s.alignRotFirst);
    EXPECT_TRUE(s.mcf && !s.ccf);
    EXPECT_FALSE(s.filterReferences || s.filterGroupActive);
    EXPECT_EQ(s.alignIterations, 5);

    // The same q is used again, so its other fields keep the words given above. The match is
    // case-sensitive.
    q.MODE_ALIGNMENT = "rotational";   // names no button: the mode stays
    q.FILTER_REFERENCE = "BANDPASS";
    q.HF_CUTOFF_LP = 0.3;
    s.reset(q);
    EXPECT_TRUE(s.alignTransOnly);
    EXPECT_TRUE(s.filterReferences && s.filterGroupActive && s.filterBP && !s.filterLP && s.bpCellsActive);
    EXPECT_DOUBLE_EQ(s.lpHFCutOff, 0.3);   // every filter's values are set

    // The default words each name a button, so this reset undoes every choice made above,
    // including the translational mode that the unknown word had left standing.
    s.reset(QuorrinStruct{});
    EXPECT_TRUE(s.alignAll && s.alignRotTrans && s.alignRotFirst && s.ccf && s.filterLP);
    EXPECT_DOUBLE_EQ(s.maxShiftOverall, 0.2);
    EXPECT_DOUBLE_EQ(s.maxShiftSingle, 0.05);
    EXPECT_DOUBLE_EQ(s.maxRotOverall, 180);
    EXPECT_DOUBLE_EQ(s.hpHFCutOff, 0.7);
    EXPECT_DOUBLE_EQ(s.outerRadius, 0.7);
}

class MraKeys : public ScratchTest {
protected:
    // The base class goes first, because the path is built from its scratch directory. The second
    // line of the file is an entry of another page, there to show that storing leaves it in place.
    void SetUp() override {
        ScratchTest::SetUp();
        projectFile = (dir / "proj").string();
        spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n0310_LAST_PARTICLES_ALIGNED: al\n");
    }
    void TearDown() override {
        projectFile.clear();
        ScratchTest::TearDown();
    }
    // A failed ASSERT returns from this helper only; the calling test records the failure and runs
    // on.
    void store(const MraState& s, const std::string& run) { ASSERT_TRUE(storePageKeys(projectFile, s.pageKeys(run))); }
};

TEST_F(MraKeys, FortySixKeysInOrderWithExactWholeNumbers) {
    MraState s;
    // Large whole numbers must be written digit by digit. Default stream formatting, with its six
    // significant digits, would turn 1000000 into 1e+06 and lose the end of the seed.
    s.randomSeed = 2147483647;
    s.alignIterations = 1000000;
    s.mpiNodes = 17;
    s.numberOfReferences = 100;
    s.maxRotOverall = 180;
    s.lpHFCutOff = 0.7;
    s.alignmentNumber = "";
    const PageKeyEntries e = s.pageKeys("MRA-RUN").entries();
    // The position in the list equals the number inside the key, so e[17] is PAGE_19_017. The size
    // is asserted first because the checks below index up to 45.
    ASSERT_EQ(e.size(), 46u);
    EXPECT_EQ(e.front(), (std::pair<std::string, std::string>{"PAGE_19_000_title", "Multi-Reference Alignment"}));
    EXPECT_EQ(e[1].second, "selectFromClassAverages");
    EXPECT_EQ(e[9], (std::pair<std::string, std::string>{"PAGE_19_009_alignmentNumber", ""}));
    EXPECT_EQ(e[17], (std::pair<std::string, std::string>{"PAGE_19_017_randomSeed", "2147483647"}));
    EXPECT_EQ(e[27], (std::pair<std::string, std::string>{"PAGE_19_027_alignIterations", "1000000"}));
    EXPECT_EQ(e[8].second, "17");
    EXPECT_EQ(e[31].second, "180");
    EXPECT_EQ(e[38].first, "PAGE_19_038_filterReferencesLPFilter_HFCutOff");
    EXPECT_EQ(e[44].first, "PAGE_19_044_filterReferencesHPFilter_DropOff");
    EXPECT_EQ(e[45], (std::pair<std::string, std::string>{"PAGE_19_045_runButtonName", "MRA-RUN"}));
    s.source = MraSource::volume;
    EXPECT_EQ(s.pageKeys("x").entries()[1].second, "get3DVolumeFromFile");

    // Stored and loaded back exactly; two dumps leave each key once; other lines stay above.
    store(s, "MRA-RUN");
    // A changed value and another button name make the second store replace entries instead of
    // repeating identical ones.
    s.alignIterations = 3;
    store(s, "generateReferences");
    const std::string text = slurp(projectFile);
    // The other page's entry must still start right after the first line break, as the second line
    // of the file.
    EXPECT_EQ(text.find("0310_LAST_PARTICLES_ALIGNED"), text.find('\n') + 1);
    EXPECT_EQ(text.find("PAGE_19_027"), text.rfind("PAGE_19_027"));
    MraState t;
    s.alignIterations = 1000000;
    store(s, "generateReferences");
    // Set to a source other than the stored one, so that the final check proves the load replaced
    // it.
    t.source = MraSource::file;
    std::string run;
    long long number = -1;
    s.threeDVolumeFile = "vol";
    store(s, "generateReferences");
    EXPECT_FALSE(t.load(projectFile, false, &run, &number));   // an empty number is required
    // The stop is reported as the entry's number, here PAGE_19_009_alignmentNumber.
    EXPECT_EQ(t.loadStoppedAt(), 9);
    s.alignmentNumber = "12";
    store(s, "generateReferences");
    ASSERT_TRUE(t.load(projectFile, false, &run, &number));
    EXPECT_EQ(run, "generateReferences");
    EXPECT_EQ(t.randomSeed, 2147483647);
    EXPECT_EQ(t.alignIterations, 1000000);
    EXPECT_EQ(t.mpiNodes, 17);
    EXPECT_EQ(t.source, MraSource::volume);
    EXPECT_EQ(t.threeDVolumeFile, "vol");
}

TEST_F(MraKeys, LoadEdgeCases) {
    MraState s;
    s.source = MraSource::classAverages;
    s.classAveragesFile = "classes";
    // The load reads the text as a number and writes it back from the value, so "007" returns as
    // "7".
    s.alignmentNumber = "007";
    s.modeRandom = s.modeAsymTriangle = s.modeTomography = false;
    // A crossed pair, stored on purpose. The load takes it as it is; angularLimitChanged would
    // have made it 10 and 10.1 after an edit of the maximum.
    s.angularLimitMin = 10;
    s.angularLimitMax = 5;
    s.mpi = true;
    store(s, "extractClassAverages");

    MraState t;
    t.selectProjection(2);
    std::string run;
    long long n = 0;
    ASSERT_TRUE(t.load(projectFile, false, &run, &n));
    EXPECT_EQ(t.alignmentNumber, "7");
    EXPECT_EQ(n, 7);
    EXPECT_FALSE(t.modeRandom || t.modeAsymTriangle || t.modeTomography);
    EXPECT_TRUE(t.angularGroupShown);   // the projection callback did not run
    EXPECT_DOUBLE_EQ(t.angularLimitMin, 10);
    EXPECT_DOUBLE_EQ(t.angularLimitMax, 5);
    // Class averages as the source need no particles, so the empty entry is accepted here, while
    // the file source below stops on it.
    EXPECT_TRUE(t.particlesFile.empty());

    // The same with "Get from file" fails at the particles.
    s.source = MraSource::file;
    store(s, "MRA-RUN");
    EXPECT_FALSE(t.load(projectFile, false, &run));
    EXPECT_EQ(t.loadStoppedAt(), 4);

    // Values only: the files and the source stay, the MPI choice and the number are taken.
    MraState v;
    v.source = MraSource::classAverages;
    v.classAveragesFile = "mine";
    v.alignmentNumber = "3";
    // The file now holds the file source and "classes", both different from what v has, so the
    // checks show which entries a values-only load passes over.
    ASSERT_TRUE(v.load(projectFile, true));
    EXPECT_EQ(v.source, MraSource::classAverages);
    EXPECT_EQ(v.classAveragesFile, "mine");
    EXPECT_TRUE(v.mpi);
    EXPECT_EQ(v.alignmentNumber, "7");

    // Without any entry of the page: the full load stops at the title, values only at the source.
    spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n");
    EXPECT_FALSE(t.load(projectFile, false));
    EXPECT_EQ(t.loadStoppedAt(), 0);
    EXPECT_FALSE(t.load(projectFile, true));
    EXPECT_EQ(t.loadStoppedAt(), 1);
    // A source word of nothing fails.
    writeProjectFile(projectFile, "PAGE_19_000_title", "x");
    writeProjectFile(projectFile, "PAGE_19_001_choiceOfReferences", "fromElsewhere");
    EXPECT_FALSE(t.load(projectFile, false));
    EXPECT_EQ(t.loadStoppedAt(), 1);
}
