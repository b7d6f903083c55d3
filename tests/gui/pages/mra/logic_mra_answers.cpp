// What the multi-reference alignment page types and checks: quorrin's answers of a generation and
// of an alignment in every mode, the refusals with their focus, the proposed and the raised
// alignment number, and the marker file.
#include <gtest/gtest.h>

#include <set>

#include "pages/mra/mra_answers.h"

namespace {

using Strings = std::vector<std::string>;

MraState generationState() {
    MraState s;
    s.alignmentNumber = "3";
    s.threeDVolumeFile = "vol";
    s.threshold = 0.01;
    s.numberOfReferences = 50.7;
    s.randomSeed = 99;
    s.angularLimitMin = -80;
    s.angularLimitMax = 80;
    return s;
}

}  // namespace

TEST(MraAnswers, GenerationInEveryProjectionMode) {
    struct C { int mode; bool mpi; Strings tail; };
    const std::vector<C> cases = {
        {0, false, {"RANDOM", "0.01", "50", "YES", "99", "YES", "NO", "*"}},
        {1, true, {"ASYMMETRIC_TRIANGLE", "0.01", "5", "50", "YES", "99", "YES", "YES", "3", "*"}},
        {2, false, {"TOMOGRAPHY", "0.01", "50", "-80,80", "YES", "NO", "*"}},
        {-1, false, {"\n", "0.01", "50", "YES", "NO", "*"}},
    };
    for (const C& c : cases) {
        MraState s = generationState();
        if (c.mode >= 0) s.selectProjection(c.mode);
        else s.modeRandom = s.modeAsymTriangle = s.modeTomography = false;
        s.mpi = c.mpi;
        s.mpiNodes = 3;
        Strings want = {"3", "ONLY_FORWARD", "vol"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(mraGenerationAnswers(s, 5), want) << c.mode;
    }
    MraState s = generationState();
    std::string refusal;
    EXPECT_TRUE(mraGenerationAnswers(s, std::nullopt, &refusal).empty());
    EXPECT_EQ(refusal, "Error reading KORVEX header file: vol.hed");
    s.selectProjection(0);
    EXPECT_FALSE(mraGenerationAnswers(s, std::nullopt).empty());   // no point group asked
}

TEST(MraAnswers, AlignmentInEveryModeAndFilter) {
    MraState base;
    base.alignmentNumber = "4";
    base.referencesFile = "refs";
    base.particlesFile = "moved";
    base.originalParticlesFile = "orig";
    base.lpHFCutOff = 0.7;
    base.bpLFCutOff = 0.1;
    base.bpHFCutOff = 0.7;
    base.hpHFCutOff = 0.7;
    base.hpDropOff = 0.1;
    QuorrinStruct q;
    QuorrinStruct interactive;
    interactive.NSAMPLE_OPTION = "INTERACTIVE";
    interactive.NSAMPLE_VALUE = 12;
    interactive.MAX_ITERATION_ALIGN = 7;
    const Strings files = {"CCF", "moved", "orig"};
    const auto join = [](std::initializer_list<Strings> parts) {
        Strings all;
        for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Strings head = {"4", "REFERENCE_FILE", "refs", "LOWPASS_FILTER", "0.7", "ALL_REFERENCES"};
    struct C { const char* name; int mode; const QuorrinStruct* q; Strings want; };
    const std::vector<C> cases = {
        {"both", 0, &q, join({head, {"BOTH", "ROTATION_FIRST"}, files, {"0.2", "0.05", "-180,180", "-180,180", "MEDIUM",
                                                                         "0,0.7", "5", "NO", "NO", "*"}})},
        {"both interactive", 0, &interactive,
         join({head, {"BOTH", "ROTATION_FIRST"}, files, {"0.2", "0.05", "-180,180", "-180,180", "INTERACTIVE", "12",
                                                         "0,0.7", "7", "NO", "NO", "*"}})},
        {"translational", 1, &q, join({head, {"TRANSLATIONAL"}, files, {"0.2", "0.05", "NO", "NO", "*"}})},
        {"rotational", 2, &q,
         join({head, {"ROTATIONAL"}, files, {"-180,180", "-180,180", "MEDIUM", "0,0.7", "NO", "NO", "*"}})},
        {"brute force", 3, &q, join({head, {"BRUTE_FORCE", "9"}, files, {"0.2", "0.05", "NO", "NO", "*"}})},
    };
    for (const C& c : cases) {
        MraState s = base;
        s.selectAlignment(c.mode);
        s.alignIterations = 9.8;
        EXPECT_EQ(mraAlignmentAnswers(s, *c.q), c.want) << c.name;
    }
    // The filters, and filtering on without a filter chosen; MPI and the other options.
    struct F { int filter; bool on; Strings words; };
    for (const F& f : {F{1, true, {"BANDPASS_FILTER", "0.1", "0.7"}}, F{2, true, {"CUT_OFF_HIGH_FREQUENCY", "0.7,0.1"}},
                       F{0, false, {"NO_FILTER"}}, F{-1, true, {}}}) {
        MraState s = base;
        s.selectAlignment(1);
        if (f.filter >= 0) s.selectFilter(f.filter);
        else s.filterLP = s.filterBP = s.filterHP = false;
        s.filterReferences = f.on;
        s.alignAll = false, s.alignOwn = true, s.ccf = false, s.mcf = true, s.mpi = true, s.mpiNodes = 6;
        const Strings want = join({{"4", "REFERENCE_FILE", "refs"}, f.words, {"OWN_REF3D_REFERENCES", "TRANSLATIONAL", "MCF",
                                    "moved", "orig", "0.2", "0.05", "NO", "YES", "6", "*"}});
        EXPECT_EQ(mraAlignmentAnswers(s, q), want) << f.filter;
    }
    MraState s = base;
    s.alignRotFirst = false, s.alignTransFirst = true;
    EXPECT_EQ(mraAlignmentAnswers(s, q)[7], "TRANSLATION_FIRST");
}

TEST(MraAnswers, ChecksRefuseWithTheirFocus) {
    const std::set<std::string> pairs = {"vol", "classes", "moved", "orig", "refs"};
    const MraPairExists exists = [&](const std::string& n) { return pairs.count(n) != 0; };
    struct C { std::string number, file; const char* message; MraFocus focus; };
    for (const C& c : {C{"", "vol", "\nPlease give this alignment a number.\n\n", MraFocus::number},
                       C{"0", "vol", "\nAlignment number must be greater than ZERO.\n\n", MraFocus::number},
                       C{"-3", "vol", "\nAlignment number must be greater than ZERO.\n\n", MraFocus::number},
                       C{"abc", "vol", "\nAlignment number must be greater than ZERO.\n\n", MraFocus::number},
                       C{"2", "", "\nPlease specify the 3D volume file.\n\n", MraFocus::volume},
                       C{"2", "gone", "\nPlease specify the 3D volume file.\n\n", MraFocus::volume},
                       C{"2", "vol", "", MraFocus::none}}) {
        MraState s;
        s.alignmentNumber = c.number;
        s.threeDVolumeFile = c.file;
        const MraRefusal r = mraCheckGeneration(s, exists);
        EXPECT_EQ(r.message, c.message) << c.number << " " << c.file;
        EXPECT_EQ(r.focus, c.focus);
    }
    MraState s;
    s.alignmentNumber = "2";
    EXPECT_EQ(mraCheckExtraction(s, false, exists).message, "\nProject prefix not specified.\n\n");
    EXPECT_EQ(mraCheckExtraction(s, true, exists).focus, MraFocus::classAverages);
    s.classAveragesFile = "classes";
    EXPECT_FALSE(mraCheckExtraction(s, true, exists).refused());
    EXPECT_EQ(mraCheckAlignment(s, exists).focus, MraFocus::particles);
    s.particlesFile = "moved";
    EXPECT_EQ(mraCheckAlignment(s, exists).message, "\nPlease specify the input original particles file.\n\n");
    s.originalParticlesFile = "orig";
    EXPECT_EQ(mraCheckAlignment(s, exists).focus, MraFocus::references);
    s.referencesFile = "refs";
    EXPECT_FALSE(mraCheckAlignment(s, exists).refused());
}

TEST(MraAnswers, NumbersNamesAndMarks) {
    EXPECT_EQ(mraProposedNumber("2", "", "5"), 6);
    EXPECT_EQ(mraProposedNumber("", "", ""), 0);
    EXPECT_EQ(mraProposedNumber("", "9", "x"), 10);

    QuorrinStruct q;
    q.OUT_MRA_SUFFIX = "_mra";
    q.OUT_MRAREF_SUFFIX = "_mraref";
    const std::set<std::string> pairs = {"P_mraref_4"};
    const MraPairExists exists = [&](const std::string& n) { return pairs.count(n) != 0; };
    MraNumberCheck c = mraCheckNumber("3", "P", q, "P_mra_3", "", exists);
    EXPECT_EQ(c.number, "4");
    EXPECT_EQ(c.raised, 1);
    EXPECT_EQ(c.references, "P_mraref_4");
    c = mraCheckNumber("4", "P", q, "other", "mine", exists);
    EXPECT_EQ(c.raised, 0);
    EXPECT_TRUE(c.references.empty());   // a references field with text keeps it
    c = mraCheckNumber("0", "P", q, "P_mra_0", "", exists);
    EXPECT_EQ(c.number, "0");
    EXPECT_EQ(c.raised, 0);

    EXPECT_EQ(mraReferencesName("P", QuorrinStruct{}, "2"), "P_2");
    EXPECT_EQ(mraPltFile("classes.hed"), "classes.hed.plt");
    EXPECT_EQ(mraPltText({9, 4, 12}), "9\n4\n12\n");
    EXPECT_EQ(mraPltMarks("9\n4\nx\n12\n"), (std::vector<int>{9, 4, 0, 12}));
}
