// The get-references page's project-file entries, load selectors and replays, as plain data.
#include <gtest/gtest.h>

#include "pages/particles/references_keys.h"

// The page's entries numbered 000 to 028 in their order, each field in its typed form.
TEST(ReferencesKeys, EntriesInOrdinalOrder) {
    // The number in each key is the entry's place in this list, padded to three digits. Inserting
    // or moving an entry renames every key after it, and a project file saved earlier would no
    // longer match.
    const PageKeyEntries& e = referencesEntries();
    ASSERT_EQ(e.size(), 29u);
    EXPECT_EQ(referencesEntryKey(e[0]), "PAGE_10_000_title");
    EXPECT_EQ(referencesEntryKey(e[5]), "PAGE_10_005_mpiLocalFileName");
    EXPECT_EQ(referencesEntryKey(e[24]), "PAGE_10_024_msaClassificationRemoveClassAveragesMembersButtonNumberBox");
    EXPECT_EQ(referencesEntryKey(e[28]), "PAGE_10_028_runButtonName");
    // Whole-number entries drop the fraction, so 4.7 nodes are saved as 4 and 2.9 members as 2,
    // while the box keeps its 36.5. The seven-digit testLast must come out in full, not in an
    // exponent form such as 1.23457e+06.
    ReferencesSettings s;
    s.nodes = 4.7;
    s.box = 36.5;
    s.method = CentringMethod::MassCenter;
    s.testLast = 1234567;
    s.minMembers = 2.9;
    const PageKeyEntries k = referencesPageKeys(s, "runAll").entries();
    ASSERT_EQ(k.size(), 29u);
    EXPECT_EQ(k[3].second, "4");        // whole
    EXPECT_EQ(k[7].second, "0");        // one flag per centring method
    EXPECT_EQ(k[10].second, "1");
    EXPECT_EQ(k[12].second, "36.5");    // real
    EXPECT_EQ(k[16].second, "1234567");
    EXPECT_EQ(k[24].second, "2");
    EXPECT_EQ(k[28].second, "runAll");
}

// Selector 0 loads all five results, 1 and 2 a single one each, and 3 the first three. Any other
// value tried, including the -1 that a reset gives for a single image, loads nothing.
TEST(ReferencesKeys, Selectors) {
    struct Case {
        int selector;
        ReferencesSelection want;
    };
    const Case cases[] = {{0, {true, true, true, true, true}},     {1, {false, true, false, false, false}},
                          {2, {false, false, true, false, false}},  {3, {true, true, true, false, false}},
                          {4, {false, false, false, false, false}}, {-1, {false, false, false, false, false}}};
    for (const Case& c : cases) EXPECT_EQ(referencesSelection(c.selector), c.want) << c.selector;
}

// The steps are replayed in list order, with the run-all's first, so that later steps overwrite
// what it showed. Names are matched by exact case, and an unknown or empty name replays nothing.
// The extraction needs only its first 16 characters, the length of extractParticles, so the 15 of
// extractParticle fall short.
TEST(ReferencesKeys, ReplaysByRunName) {
    using R = ReferencesReplay;
    using V = std::vector<R>;
    EXPECT_EQ(referencesReplay("runAll"), V({R::RunAll}));
    EXPECT_EQ(referencesReplay("msaClassificationRunAll"), V({R::RunAll, R::CentringIfCentred, R::Msa}));
    EXPECT_EQ(referencesReplay("msaClassificationRunRemoveClassify"), V({R::RunAll, R::CentringIfCentred, R::Classification}));
    EXPECT_EQ(referencesReplay("msaClassificationRunRemove"), V({R::RunAll, R::CentringIfCentred, R::Msa, R::Removal}));
    EXPECT_EQ(referencesReplay("centerParticlesRun"), V({R::Centring}));
    EXPECT_EQ(referencesReplay("extractParticlesFromClassAverages"), V({R::RunAll, R::LoadExtracted}));
    EXPECT_EQ(referencesReplay("extractParticlesAnything"), V({R::RunAll, R::LoadExtracted}));  // first 16 characters
    EXPECT_TRUE(referencesReplay("extractParticle").empty());
    EXPECT_TRUE(referencesReplay("").empty());
    EXPECT_TRUE(referencesReplay("runall").empty());
}
