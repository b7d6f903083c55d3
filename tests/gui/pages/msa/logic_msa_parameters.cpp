// The parameter pane's rules on the MSA and classification pages: what the re-run menu offers,
// the classification's eigenimage clamp and which removal criteria can be used.
#include <gtest/gtest.h>

#include <vector>

#include "pages/msa/msa_logic.h"

// Each row feeds msaUpdateRunButtons what the run asks for, the two switches and the marked item,
// and checks the returned menu. Item 0 follows the classification flag alone; items 1 and 2 need
// both their request and their switch. The menu is active as soon as one item is offered.
TEST(MsaPageParameters, ReRunMenuUpdate) {
    struct Case {
        const char* what;
        bool classification, removeBad, bandpass, removeOn, bandpassOn;
        int selected;
        std::array<bool, 3> item;
        bool active;
        int selectedAfter;
    };
    // A mark on an item that is not offered falls back to 0: in the fourth row item 2 is marked
    // while the band-pass is off, so items come out as true, true, false and the mark moves from 2
    // to 0.
    const std::vector<Case> cases = {
        {"nothing offered: the removal mark goes to Classification", false, false, false, true, true, 1,
         {false, false, false}, false, 0},
        {"removal off gates its step", true, true, true, false, true, 0, {true, false, true}, true, 0},
        {"only removal asked while it is off", false, true, false, false, true, 0, {false, false, false}, false, 0},
        {"band-pass off gates its step", true, true, true, true, false, 2, {true, true, false}, true, 0},
        {"an offered mark stays", true, true, false, true, true, 1, {true, true, false}, true, 1},
        {"Classification keeps the mark while inactive", false, false, false, true, true, 0, {false, false, false},
         false, 0},
    };
    for (const Case& c : cases) {
        const MsaReRunMenu m =
            msaUpdateRunButtons(c.classification, c.removeBad, c.bandpass, c.removeOn, c.bandpassOn, c.selected);
        EXPECT_EQ(m.item, c.item) << c.what;
        EXPECT_EQ(m.active, c.active) << c.what;
        EXPECT_EQ(m.selected, c.selectedAfter) << c.what;
    }
    EXPECT_STREQ(kMsaReRunItems[2], "Band-pass filtering (good) class averages");
}

TEST(MsaPageParameters, EigenimageClampAndRemovalRule) {
    // The MSA's eigenimage number, the first argument, becomes the maximum of the
    // classification's: 20 against 10 is cut to 10.
    const MsaEigenClamp down = msaClampClassEigen(10, 20);
    EXPECT_EQ(down.value, 10);
    EXPECT_EQ(down.max, 10);
    const MsaEigenClamp up = msaClampClassEigen(30, 10);   // a larger MSA value raises the maximum only
    EXPECT_EQ(up.value, 10);
    EXPECT_EQ(up.max, 30);

    struct Case {
        bool removeOn, sigmaOn, criteria, sigma;
    };
    // The four rows are the whole truth table: the criteria follow the removal switch, and sigma
    // needs both switches.
    for (const Case& c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false},
                          Case{false, false, false, false}}) {
        const MsaRemovalState s = msaRemovalRule(c.removeOn, c.sigmaOn);
        EXPECT_EQ(s.criteria, c.criteria) << c.removeOn << c.sigmaOn;
        EXPECT_EQ(s.sigma, c.sigma) << c.removeOn << c.sigmaOn;
        EXPECT_EQ(s.removeOffered, c.removeOn);
    }
}
