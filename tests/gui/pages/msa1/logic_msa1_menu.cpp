// The first MSA page's re-run menu: which steps it offers, where its mark goes, which runs a picked
// step starts; the fixed order of the output fields and the tab texts.
#include "pages/msa1/msa1_logic.h"

#include <gtest/gtest.h>

namespace {

// Each row feeds the step flags, the switches and the old mark to msa1ReRunMenu. An item needs its
// own flag and its switch, and the last two also need the alignment done: with that switch off,
// four true flags still give only the first two items. A mark on an item no longer offered falls
// back to 0.
TEST(Msa1ReRunMenu, StepsFollowTheFlagsAndTheSwitches) {
    struct Case {
        const char* what;
        std::array<bool, 4> allowed;
        ReRunSwitches s;
        // Index of the marked item before the call, 0 to 3. A mark already at 0 stays there even
        // when item 0 is not offered, as the last row checks.
        int mark;
        std::array<bool, 4> items;
        bool active;
        int markAfter;
    };
    const ReRunSwitches all{true, true, true, true, true};
    const std::vector<Case> cases = {
        {"all done and on", {true, true, true, true}, all, 2, {true, true, true, true}, true, 2},
        {"not done: nothing", {true, true, true, true}, {false, true, true, true, true}, 1, {}, false, 1},
        {"align off: mark moves", {true, true, true, true}, {true, true, false, true, true}, 1,
         {true, false, true, true}, true, 0},
        {"removal and band-pass off", {true, true, true, true}, {true, true, true, false, false}, 3,
         {true, true, false, false}, true, 0},
        {"alignment not done", {true, true, true, true}, {true, false, true, true, true}, 2,
         {true, true, false, false}, true, 0},
        {"classification changed", {true, false, false, false}, all, 0, {true, false, false, false}, true, 0},
        {"no flag at all", {false, false, false, false}, all, 0, {false, false, false, false}, false, 0},
        {"mark on classification stays", {false, true, true, true}, all, 0, {false, true, true, true}, true, 0},
    };
    for (const Case& c : cases) {
        const ReRunMenu m = msa1ReRunMenu(c.allowed, c.s, c.mark);
        // With done off only the closed menu and the untouched mark count, so the empty item list
        // in that row is never compared.
        if (c.s.done) {
            EXPECT_EQ(m.item, c.items) << c.what;
        }
        EXPECT_EQ(m.active, c.active) << c.what;
        EXPECT_EQ(m.mark, c.markAfter) << c.what;
    }
}

TEST(Msa1ReRunMenu, PickedItemsStartTheirRunsInOrderWhileTheyWork) {
    using R = Msa1Run;
    // The flag adds a band-pass after a refinement or a removal only. runAll stands alone even
    // with it on, and picking the band-pass itself starts it even with it off.
    EXPECT_EQ(msa1ReRunRuns("Classification", true), std::vector{R::runAll});
    EXPECT_EQ(msa1ReRunRuns("Alignment of class averages", true), (std::vector{R::refine, R::bandpass}));
    EXPECT_EQ(msa1ReRunRuns("Alignment of class averages", false), std::vector{R::refine});
    EXPECT_EQ(msa1ReRunRuns("Removing bad class averages", true), (std::vector{R::removal, R::bandpass}));
    EXPECT_EQ(msa1ReRunRuns("Band-pass filtering (good) class averages", false), std::vector{R::bandpass});
    // Labels must match exactly: a leading slash or a lower-case first letter finds no run, and
    // the result is empty.
    EXPECT_TRUE(msa1ReRunRuns("/Classification", true).empty());
    EXPECT_TRUE(msa1ReRunRuns("classification", true).empty());

    std::vector<R> ran;
    // Clears the record before each pass, so ran holds just the runs of the latest call. The
    // result is that of msa1RunInOrder, which stops at the first run returning false.
    const auto runner = [&](bool firstWorks) {
        ran.clear();
        return msa1RunInOrder({R::removal, R::bandpass}, [&](R r) {
            ran.push_back(r);
            return r != R::removal || firstWorks;
        });
    };
    EXPECT_TRUE(runner(true));
    EXPECT_EQ(ran, (std::vector{R::removal, R::bandpass}));
    EXPECT_FALSE(runner(false));   // a failed removal leaves its class averages unfiltered
    EXPECT_EQ(ran, std::vector{R::removal});
}

TEST(Msa1Outputs, FieldsInUseStandInTheirOrderWithoutGaps) {
    // Fields in use are 29 apart and an unused one gets -1 without taking up a row, so the fifth
    // field moves up from 116 to 58 when the third and fourth are off.
    EXPECT_EQ(msa1OutputRows({true, true, false, false, true, true}), (std::array<int, 6>{0, 29, -1, -1, 58, 87}));
    EXPECT_EQ(msa1OutputRows({true, true, true, true, true, true}), (std::array<int, 6>{0, 29, 58, 87, 116, 145}));
    EXPECT_EQ(msa1OutputRows({false, false, false, false, false, true}), (std::array<int, 6>{-1, -1, -1, -1, -1, 0}));
}

TEST(Msa1Tabs, LongAndShortLabelsInTheFixedOrder) {
    EXPECT_STREQ(kMsa1Tabs[0].longLabel, "Input particles");
    EXPECT_STREQ(kMsa1Tabs[3].shortLabel, "All classes");
    EXPECT_STREQ(kMsa1Tabs[5].shortLabel, "Best classes");
    EXPECT_STREQ(kMsa1Tabs[7].longLabel, "Final class averages");
    // Holds for every tab, so a new entry whose short text is longer than its long one fails here.
    for (const Msa1Tab& t : kMsa1Tabs) EXPECT_LE(std::string(t.shortLabel).size(), std::string(t.longLabel).size());
}

}  // namespace
