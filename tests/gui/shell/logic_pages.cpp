// The page tables without a window: numbering, labels, pane geometry, the mask, the mode's
// start picture and command-page title, and the name proposed for a saved print-out.
#include "shell/globals.h"
#include "app/pages.h"
#include "shell/pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// Both tables hold one entry more than there are pages, a null pointer, so a loop can stop there
// without knowing the count. The two tables may word the same page differently, as page 23 shows.
TEST(PageTable, LabelsForEveryPageAndAnEndMark) {
    for (int n = 0; n < kWizardPages; ++n) {
        ASSERT_NE(PLabel[n], nullptr) << n;
        ASSERT_NE(pLabel[n], nullptr) << n;
    }
    EXPECT_EQ(PLabel[kWizardPages], nullptr);
    EXPECT_EQ(pLabel[kWizardPages], nullptr);
    EXPECT_STREQ(PLabel[18], "MSA and Classification \xE2\x80\x93 Refinement");
    EXPECT_STREQ(PLabel[23], "Fourier Shell Correlation");
    EXPECT_STREQ(pLabel[23], "Fourier Shell Correlation Standalone");
    EXPECT_STREQ(pLabel[25], "End");
}

TEST(PageTable, PanesLieInsideThePageAndPanelsWhereThePagesHaveThem) {
    const auto& table = pageTable();
    // Starts at 1: page 0 is not held to this layout.
    for (int n = 1; n < kWizardPages; ++n) {
        const PageSpec& p = table[n];
        for (const PaneRect& r : {p.left.rect, p.middle.rect, p.right.rect}) {
            EXPECT_TRUE(r.present()) << n;
            // The limits are those of a wizard at 10, 30 with size 1520 × 820: right edge 10 +
            // 1520 = 1530, bottom 30 + 820 = 850. The top limit of 55 leaves 25 pixels for the
            // title.
            EXPECT_GE(r.x, 10) << n;
            EXPECT_GE(r.y, 55) << n;
            EXPECT_LE(r.x + r.w, 1530) << n;
            EXPECT_LE(r.y + r.h, 850) << n;
        }
        // Page 2 is the only one of these without a print-out panel, so its position is checked
        // only where it exists.
        EXPECT_EQ(p.output.present(), n != 2) << n;
        if (p.output.present()) {
            EXPECT_LE(p.output.y + p.output.h, 850) << n;
            // The print-out panel sits below the left pane.
            EXPECT_GT(p.output.y, p.left.rect.y + p.left.rect.h) << n;
        }
        EXPECT_EQ(p.rightAfterOutput, n == 19 || n == 22 || n == 23) << n;
        EXPECT_EQ(p.right.innerGroup, n == 1 || n == 2 || n == 5) << n;
    }
    EXPECT_EQ(table[4].output.x, 15);
    EXPECT_EQ(table[4].output.w, 510);
    EXPECT_EQ(table[25].output.h, 540);
}

TEST(PageTable, EachRowHasMakersOfItsOwn) {
    // Rows of one layout share their geometry, never their makers: a maker set on one page's row
    // must not build the panes of another page.
    const auto& table = pageTable();
    // Maps each maker to the first page found using it.
    std::map<PaneMaker, int> owner;
    for (int n = 1; n < kWizardPages; ++n) {
        for (const PaneSpec* pane : {&table[n].left, &table[n].middle, &table[n].right}) {
            // Panes without a maker are passed over; otherwise two of them would count as a shared
            // one.
            if (!pane->make) continue;
            // emplace leaves an existing entry alone and returns it, so a repeated maker gives
            // fresh as false and at->second names the page that had it first.
            const auto [at, fresh] = owner.emplace(pane->make, n);
            EXPECT_TRUE(fresh) << "page " << n << " builds a pane of page " << at->second;
        }
    }
    // at() throws for an absent key, so these lines also fail if the pane has no maker.
    EXPECT_EQ(owner.at(table[1].left.make), 1);
    EXPECT_EQ(owner.at(table[25].right.make), 25);
}

// Bit n of the mask stands for page n: 0x200000b has bits 0, 1, 3 and 25 set, 0x800001 has bits 0
// and 23.
TEST(PageTable, MaskDecidesWhichPagesAreBuilt) {
    struct Case {
        std::uint64_t mask;
        std::vector<int> built;
    } cases[] = {
        {0x200000b, {0, 1, 3, 25}},
        {0x200001f, {0, 1, 2, 3, 4, 25}},
        {0x800001, {0, 23}},
        {1, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int> built;
        for (int n = 0; n < kWizardPages; ++n)
            if (pageBuilt(c.mask, n)) built.push_back(n);
        EXPECT_EQ(built, c.built) << std::hex << c.mask;
    }
    int count = 0;
    // The mask has its low 32 bits set except bit 23, so 25 of the 26 pages count as built.
    for (int n = 0; n < kWizardPages; ++n) count += pageBuilt(0xff7fffffULL, n) ? 1 : 0;
    EXPECT_EQ(count, 25);
    EXPECT_FALSE(pageBuilt(0xff7fffffULL, 23));
    // Every bit is set here, so only a range check can answer false. It has to come before the
    // shift, since C++ leaves shifting a 64-bit value by 64 or by a negative number undefined.
    EXPECT_FALSE(pageBuilt(~0ULL, 64));
    EXPECT_FALSE(pageBuilt(~0ULL, -1));
}

TEST(PageTable, PictureAndCommandTitleFollowTheMode) {
    struct Case {
        bool taku, camera, fx2fx, fsc;
        const char* picture;
        const char* title;
    } cases[] = {
        {true, false, false, false, "KorvexGUI.jpg", "KORVEX command"},
        {true, true, false, false, "KorvexGUI.jpg", "KORVEX command"},
        {true, false, false, true, "KorvexGUI.jpg", "KORVEX Fourier Shell Correlation"},
        {false, false, true, false, "guiFX2FX.jpg", "KORVEX FX2FX"},
        {false, false, false, false, "guiKORVEX.jpg", "KORVEX command"},
    };
    // All four flags are set in each pass, so no row depends on the one before it.
    for (const Case& c : cases) {
        takuMode = c.taku;
        cameraCorrectionMode = c.camera;
        fx2fxMode = c.fx2fx;
        fscMode = c.fsc;
        EXPECT_EQ(startPictureName(), c.picture);
        EXPECT_EQ(commandPageTitle(), c.title);
    }
    // The flags are global; later tests in the same process must not inherit the last row.
    takuMode = true;
    cameraCorrectionMode = fx2fxMode = fscMode = false;
}

TEST(PageTable, PictureFitsWithoutEnlarging) {
    // The smaller of the two ratios wins: 1030 / 2060 = 0.5 against 765 / 765 = 1. The next line
    // has the height as the limit, 765 / 1530.
    EXPECT_DOUBLE_EQ(fitScale(1030, 765, 2060, 765), 0.5);
    EXPECT_DOUBLE_EQ(fitScale(1030, 765, 1030, 1530), 0.5);
    // The ratios would allow 7.65, but the scale stops at 1. A picture of size 0 also gives 1
    // instead of a division by zero.
    EXPECT_DOUBLE_EQ(fitScale(1030, 765, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(fitScale(1030, 765, 0, 0), 1.0);
}

TEST(SavedPrintOut, ProposedName) {
    // Fixes the local time zone, so the expected date and time are the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 February 2024, 09:03:07.
    t.tm_year = 124;
    t.tm_mon = 1;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 3;
    t.tm_sec = 7;
    const std::time_t when = timegm(&t);
    // With wizard set, the page's label goes into the name even if a command is present. Without
    // it the command is used, or the time 090307 if the command is empty. Spaces become
    // underscores, and an empty prefix leaves no leading one.
    struct Case {
        const char* prefix;
        int page;
        bool wizard;
        const char* command;
        const char* name;
    } cases[] = {
        {"ribo", 3, true, "", "ribo_20240205_Camera_Correction.log"},
        {"", 1, true, "FX2FX", "20240205_Import_Micrographs.log"},
        {"ribo", 1, false, "FX2FX", "ribo_20240205_FX2FX.log"},
        {"ribo", 1, false, "", "ribo_20240205_090307.log"},
        {"my run", 0, false, "AP SH", "my_run_20240205_AP_SH.log"},
    };
    for (const Case& c : cases) {
        iPrefix = c.prefix;
        WizardChild = c.page;
        korvexKorvexCommandString = c.command;
        EXPECT_EQ(proposedLogName(when, c.wizard), c.name);
    }
    iPrefix.clear();
    WizardChild = 0;
    korvexKorvexCommandString.clear();
}

}  // namespace
