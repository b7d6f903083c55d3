// The refinement page's project-file entries: the 58 entries of a dump and the loads by type.
#include <gtest/gtest.h>

#include "pages/refine3d/refine_state.h"

#include <map>

namespace {

RefineSettings sample() {
    RefineSettings s;
    resetRefineValues(s, DarmeskStruct{}, true);
    s.input = "classums";
    s.input3D = "vols";
    s.mpi = true;
    s.nodes = 4;
    s.volumeNumber = 2;
    s.multiple.iterations = 6;
    s.multiple.firstIteration = 8;
    s.multiple.anchorSets = 15;
    s.multiple.restrict = true;
    s.multiple.alpha = 12.5;
    s.singleGroup.hamming = 0.25;
    s.singleGroup.exclude = true;
    s.surfaceThreshold = 0.2;
    return s;
}

std::map<std::string, std::string> fileOf(const PageKeyEntries& e) { return {e.begin(), e.end()}; }

std::function<std::string(const std::string&)> reader(const std::map<std::string, std::string>& m) {
    return [&m](const std::string& k) {
        auto it = m.find(k);
        return it == m.end() ? std::string() : it->second;
    };
}

}  // namespace

TEST(RefineState, DumpWritesTheFiftyEightEntriesInOrder) {
    const PageKeyEntries e = refinePageEntries(sample(), "threeDRunAllButton");
    ASSERT_EQ(e.size(), std::size_t(kRefineEntryCount));
    EXPECT_EQ(e.front(), (std::pair<std::string, std::string>{"PAGE_17_000_title", kRefineStateTitle}));
    EXPECT_EQ(e.back(), (std::pair<std::string, std::string>{"PAGE_17_057_runButtonName", "threeDRunAllButton"}));
    const std::map<std::string, std::string> f = fileOf(e);
    EXPECT_EQ(f.at("PAGE_17_005_refineModeButton_1"), "1");
    EXPECT_EQ(f.at("PAGE_17_006_refineModeButton_2"), "0");
    EXPECT_EQ(f.at("PAGE_17_011_number3DFirstIterationMultipleSpinner"), "8");
    EXPECT_EQ(f.at("PAGE_17_013_multiple3DRefineAlpha"), "12.5");
    EXPECT_EQ(f.at("PAGE_17_018_multipleMinFractionOfImagesPer3D"), "0.75");
    EXPECT_EQ(f.at("PAGE_17_028_multiple3DRefineAnchorSetSpinner"), "15");
    EXPECT_EQ(f.at("PAGE_17_035_multiple3DStartupIterationsFinal3D"), "5");
    EXPECT_EQ(f.at("PAGE_17_036_single3DRefineAnchorSetSpinner"), "15");
    EXPECT_EQ(f.at("PAGE_17_043_single3DRefineHammingWindowValue"), "0.25");
    EXPECT_EQ(f.at("PAGE_17_052_single3DRefineExcludeClassAveragesButton"), "1");
    EXPECT_EQ(f.at("PAGE_17_055_single3DRefinePercentageValue"), "0.8");
    EXPECT_EQ(f.at("PAGE_17_056_surfaceViewsThresholdValue"), "0.2");
}

TEST(RefineState, LoadsByType) {
    RefineSettings saved = sample();
    saved.single = true;
    const std::map<std::string, std::string> f = fileOf(refinePageEntries(saved, "surfaceViewsRun"));

    RefineSettings all;
    const RefineLoadResult r = loadRefineEntries(all, kRefineLoadAll, reader(f));
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.runName, "surfaceViewsRun");
    EXPECT_EQ(refineReplayOf(r.runName), RefineReplay::runAndSurface);
    EXPECT_EQ(refinePageEntries(all, "surfaceViewsRun"), refinePageEntries(saved, "surfaceViewsRun"));

    // Type 2: the single group's 22 entries and the surface threshold, nothing else.
    RefineSettings single;
    single.input = "keep";
    ASSERT_TRUE(loadRefineEntries(single, kRefineLoadSingle, reader(f)).complete);
    EXPECT_EQ(single.singleGroup.hamming, 0.25);
    EXPECT_TRUE(single.singleGroup.exclude);
    EXPECT_EQ(single.surfaceThreshold, 0.2);
    EXPECT_EQ(single.input, "keep");
    EXPECT_FALSE(single.single);
    EXPECT_FALSE(single.multiple.restrict);
    EXPECT_FALSE(single.mpi);

    // A missing entry of the other group still fails the load; a missing surface threshold fails every type.
    std::map<std::string, std::string> gap = f;
    gap.erase("PAGE_17_020_multiple3DRefineObjectSizeValue");
    EXPECT_FALSE(loadRefineEntries(single, kRefineLoadSingle, reader(gap)).complete);
    std::map<std::string, std::string> noSurface = f;
    noSurface.erase("PAGE_17_056_surfaceViewsThresholdValue");
    for (int type : {0, 1, 2, 3, 9}) {
        RefineSettings s;
        EXPECT_FALSE(loadRefineEntries(s, type, reader(noSurface)).complete) << type;
    }
    // No saved state: a group load stops at the title, a full one at the first input.
    const std::map<std::string, std::string> none;
    EXPECT_FALSE(loadRefineEntries(single, kRefineLoadFirstShow, reader(none)).complete);
    // After an Abort removed the run's name every widget is restored and nothing replays.
    std::map<std::string, std::string> aborted = f;
    aborted.erase("PAGE_17_057_runButtonName");
    RefineSettings after;
    const RefineLoadResult a = loadRefineEntries(after, kRefineLoadAll, reader(aborted));
    EXPECT_FALSE(a.complete);
    EXPECT_EQ(after.singleGroup.hamming, 0.25);
    EXPECT_EQ(refineReplayOf("other"), RefineReplay::none);
}

TEST(RefineState, RestoredButtonsFollowTheExclusionRules) {
    RefineSettings saved = sample();
    std::map<std::string, std::string> f = fileOf(refinePageEntries(saved, "threeDRunAllButton"));
    // A hand-edited file with the box set and both error boxes clear comes back consistent.
    f["PAGE_17_053_single3DRefineArErrorButton"] = "0";
    f["PAGE_17_054_single3DRefineThreeDErrorButton"] = "0";
    f["PAGE_17_013_multiple3DRefineAlpha"] = "x";   // no number: 0
    RefineSettings s;
    ASSERT_TRUE(loadRefineEntries(s, kRefineLoadAll, reader(f)).complete);
    EXPECT_FALSE(s.singleGroup.exclude);
    EXPECT_EQ(s.multiple.alpha, 0);
}

TEST(RefineState, ResetKeepsTheFirstFreeIteration) {
    RefineSettings saved = sample();
    saved.singleGroup.firstIteration = 2;
    saved.singleGroup.iterations = 7;
    const std::map<std::string, std::string> f = fileOf(refinePageEntries(saved, "threeDRunAllButton"));
    const auto keys = [](std::map<std::string, std::string> m) {
        return [m](const char* k) {
            auto it = m.find(k);
            return it == m.end() ? std::string() : it->second;
        };
    };
    // "Default": 3 and 7 give 8, kept over the stored 2; the other stored values come back.
    RefineSettings s;
    ASSERT_TRUE(resetRefinePage(s, DarmeskStruct{}, kRefineLoadSingle, true,
                                keys({{kKeyLastNumberMSA, "3"}, {kKeyLastNumber3D, "7"}}), reader(f)));
    EXPECT_EQ(s.singleGroup.firstIteration, 8);
    EXPECT_EQ(s.multiple.firstIteration, 8);
    EXPECT_EQ(s.singleGroup.iterations, 7);
    // A first free iteration of 1 leaves the stored value.
    ASSERT_TRUE(resetRefinePage(s, DarmeskStruct{}, kRefineLoadSingle, true, keys({}), reader(f)));
    EXPECT_EQ(s.singleGroup.firstIteration, 2);
    // "Automatic": no load, the automatic values and the first free iteration.
    ASSERT_TRUE(resetRefinePage(s, DarmeskStruct{}, kRefineLoadSingle, false, keys({{kKeyLastNumberMSA, "4"}}),
                                reader(f)));
    EXPECT_EQ(s.singleGroup.firstIteration, 4);
    EXPECT_EQ(s.singleGroup.iterations, 10);
    // A load that fails is reported.
    const std::map<std::string, std::string> none;
    EXPECT_FALSE(resetRefinePage(s, DarmeskStruct{}, kRefineLoadFirstShow, true, keys({}), reader(none)));
}
