// The get-references page's project-file entries, load selectors and replays, as plain data.
#include <gtest/gtest.h>

#include "pages/particles/references_keys.h"

TEST(ReferencesKeys, EntriesInOrdinalOrder) {
    const auto& e = referencesEntries();
    ASSERT_EQ(e.size(), 29u);
    for (std::size_t k = 0; k < e.size(); ++k) EXPECT_EQ(e[k].ordinal, static_cast<int>(k));
    EXPECT_EQ(referencesEntryKey(e[0]), "PAGE_10_000_title");
    EXPECT_EQ(referencesEntryKey(e[5]), "PAGE_10_005_mpiLocalFileName");
    EXPECT_EQ(referencesEntryKey(e[24]), "PAGE_10_024_msaClassificationRemoveClassAveragesMembersButtonNumberBox");
    EXPECT_EQ(referencesEntryKey(e[28]), "PAGE_10_028_runButtonName");
    EXPECT_EQ(e[6].part, ReferencesPart::Centring);
    EXPECT_EQ(e[17].part, ReferencesPart::Msa);
    EXPECT_FALSE(e[7].required);
    EXPECT_FALSE(e[14].required);
    EXPECT_TRUE(e[15].required);
}

TEST(ReferencesKeys, Selectors) {
    using P = ReferencesPart;
    struct Case {
        int selector;
        bool left, centring, msa, input, runName;
    };
    const Case cases[] = {{0, true, true, true, true, true},    {1, false, true, false, false, false},
                          {2, false, false, true, false, false}, {3, true, true, true, false, false},
                          {4, false, false, false, false, false}, {-1, false, false, false, false, false}};
    for (const Case& c : cases) {
        const ReferencesSelection s = referencesSelection(c.selector);
        EXPECT_EQ(s.applies(P::Left), c.left) << c.selector;
        EXPECT_EQ(s.applies(P::Centring), c.centring) << c.selector;
        EXPECT_EQ(s.applies(P::Msa), c.msa) << c.selector;
        EXPECT_EQ(s.applies(P::Input), c.input) << c.selector;
        EXPECT_EQ(s.applies(P::RunName), c.runName) << c.selector;
        EXPECT_FALSE(s.applies(P::NoPart));
    }
}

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
