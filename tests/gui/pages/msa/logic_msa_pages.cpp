// The page table gives the MSA pages of refinement (18) and of aligned particles (20) their own
// panes; the page after them (21) keeps the frame's plain panes.
// The test header first: the window headers bring X11's macros (None), which break it.
#include <gtest/gtest.h>

#include "pages/msa/msa_page.h"
#include "app/pages.h"
#include "shell/pages.h"

namespace {

TEST(MsaPageTable, RowsEighteenAndTwentyBuildTheirOwnPanes) {
    const auto& t = pageTable();
    EXPECT_EQ(t[18].left.make, &makeMSAandClassificationLeft);
    EXPECT_EQ(t[18].middle.make, &makeMSAandClassificationMiddle);
    EXPECT_EQ(t[18].right.make, &makeMSAandClassificationRight);
    EXPECT_EQ(t[20].left.make, &makeMSAandClassification2Left);
    EXPECT_EQ(t[20].middle.make, &makeMSAandClassification2Middle);
    EXPECT_EQ(t[20].right.make, &makeMSAandClassification2Right);
    for (const PaneSpec* p : {&t[21].left, &t[21].middle, &t[21].right}) EXPECT_EQ(p->make, nullptr);
    // the places of the panes and the print-out panels
    EXPECT_EQ(t[18].left.rect.h, 480);
    EXPECT_EQ(t[18].output.y, 540);
    EXPECT_EQ(t[20].left.rect.h, 360);
    EXPECT_EQ(t[20].output.y, 420);
    EXPECT_EQ(t[20].middle.rect.x, 665);
    EXPECT_EQ(t[20].right.rect.h, 785);
}

}  // namespace
