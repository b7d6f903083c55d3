// The anchor-set refinement page's darmesk answers, its reset, the first free iteration, the mode a
// volume file calls for, the exclusion rows and the re-run menu.
#include <gtest/gtest.h>

#include "pages/refine3d/refine_logic.h"

#include <algorithm>
#include <cmath>
#include <map>

using Answers = std::vector<std::string>;

namespace {

// Single 3D with every box of its group clear.
RefineSettings plainSingle() {
    RefineSettings s;
    // The reset has to come first: it writes some of the fields set below, such as the low-pass
    // box and the iterations, and would undo them. It leaves restrict, align and exclude as they
    // are, so those are cleared by hand.
    resetRefineValues(s, DarmeskStruct{}, true);
    s.single = true;
    s.input = "classums";
    s.input3D = "vol3d";
    RefineGroup& g = s.singleGroup;
    g.restrict = g.lowPass = g.align = g.exclude = false;
    g.iterations = 10;
    g.firstIteration = 4;
    return s;
}

// Multiple 3Ds with every box set, the Euler rows as built.
RefineSettings fullMultiple() {
    RefineSettings s;
    resetRefineValues(s, DarmeskStruct{}, true);
    s.input = "classums";
    s.input3D = "vols3d";
    RefineGroup& g = s.multiple;
    g.restrict = g.lowPass = g.align = g.exclude = g.withinEach = true;
    g.arError = g.threeDError = true;
    g.iterations = 3;
    g.firstIteration = 8;
    // These two must follow the reset as well, because a reset with true as its last argument puts
    // mpi back to false and nodes back to 3.
    s.mpi = true;
    s.nodes = 4;
    return s;
}

// Stands in for the project's key lookup. A key that is not in the map reads as an empty string,
// and the map is captured by value, so the returned function can outlive the argument it was built
// from.
std::function<std::string(const char*)> keys(std::map<std::string, std::string> values) {
    return [values](const char* key) {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
}

}  // namespace

TEST(RefineAnswers, GoldenListsOfBothModes) {
    DarmeskStruct no1D;
    no1D.AR_USE_1D_FILTER = "NO";
    // A clear box is typed as a single "NO" and its values are left out, so later answers move up.
    // The exclusion is the exception with two, one for each error. Single mode has no answer for
    // refinements within each volume: the surface "YES" follows directly on "10" and "4".
    const Answers single = {"REFINE_SINGLE_3D", "NO", "vol3d", "classums", "1", "RANDOM", "15", "3", "-99999", "NO",
                            "5", "NO", "NO", "ANCHORSET_OUTPUT", "YES", "0.8", "0.75", "0.8", "NO", "AUTO_MASKING",
                            "0.05", "0.25", "0.05", "12", "NO", "NO", "NO", "10", "4", "YES", "0.15", "256", "NO",
                            "*"};
    EXPECT_EQ(refineAnswers(plainSingle(), no1D, 1), single);
    EXPECT_EQ(single.size() + 3, 37u);  // with the work-flow head

    // A set box is typed as "YES" followed by its values: the restriction takes "YES", "0,0",
    // "90,0" and "-999" where the single list has one "NO". The tests below index into this
    // layout, so an added or removed answer shifts their positions too.
    const Answers multiple = {"REFINE_MULTIPLE_3D", "YES", "0,0", "90,0", "-999", "vols3d", "classums", "2",
                              "RANDOM", "15", "3", "-99999", "NO", "5", "YES", "0.1", "0", "0.75", "NO",
                              "ANCHORSET_OUTPUT", "0.75", "YES", "0.8", "0.75", "0.8", "YES", "0.8", "AUTO_MASKING",
                              "0.05", "0.25", "0.05", "12", "YES", "0.05", "-15,15", "0,0.7", "3", "YES", "YES",
                              "0.8", "3", "8", "YES", "5", "YES", "0.15", "256", "YES", "4", "*"};
    EXPECT_EQ(refineAnswers(fullMultiple(), DarmeskStruct{}, 2), multiple);
    EXPECT_EQ(multiple.size() + 3, 53u);

    // Only "YES" itself switches the 1D filter on; "3D volume #" and "Minimal number of 3Ds" are never typed.
    DarmeskStruct lower;
    // Switching the filter off drops its three values "0.1", "0" and "0.75", which is why the list
    // is three shorter and index 14 turns from "YES" to "NO". The equal remainder also shows that
    // the 17 and the 9 set below add no answer.
    lower.AR_USE_1D_FILTER = "yes";
    RefineSettings untyped = fullMultiple();
    untyped.volumeNumber = 17;
    untyped.multiple.minimalNumberOf3Ds = 9;
    const Answers a = refineAnswers(untyped, lower, 2);
    EXPECT_EQ(a.size(), multiple.size() - 3);
    EXPECT_EQ(a[14], "NO");
}

TEST(RefineAnswers, NumberFormsAndSwitchedRows) {
    RefineSettings s = fullMultiple();
    RefineGroup& g = s.multiple;
    // The indices checked below hold for the full multiple list: 9 is the anchor sets, 13 the
    // angular increment, 23 the Hamming value and 24 the object size. Small numbers change form as
    // with printf's %g: 0.0001 stays decimal, while 0.00001 becomes "1e-05".
    g.anchorSets = 15.9;           // a spinner is typed truncated
    g.angularIncrement = 0.0001;
    g.hamming = 0.00001;
    g.objectSize = 0.8;
    const Answers a = refineAnswers(s, DarmeskStruct{}, 1);
    EXPECT_EQ(a[9], "15");
    EXPECT_EQ(a[13], "0.0001");
    EXPECT_EQ(a[23], "1e-05");
    EXPECT_EQ(a[24], "0.8");

    // The exclusion rows: the two error answers and the share, by box.
    struct Case {
        bool exclude, ar, threeD;
        // The closing "3" in each list is the iteration count that follows the exclusion rows. It
        // proves that the share "0.8" is really gone when the box is clear, and not just changed.
        Answers rows;
    };
    const Case cases[] = {
        {true, true, false, {"YES", "NO", "0.8", "3"}},
        {true, false, true, {"NO", "YES", "0.8", "3"}},
        {false, true, true, {"NO", "NO", "3"}},
        {false, false, false, {"NO", "NO", "3"}},
    };
    for (const Case& c : cases) {
        RefineSettings e = fullMultiple();
        e.multiple.exclude = c.exclude;
        e.multiple.arError = c.ar;
        e.multiple.threeDError = c.threeD;
        const Answers b = refineAnswers(e, DarmeskStruct{}, 1);
        // Index 37 is the first error answer when every earlier box is set. With the exclusion box
        // clear both errors are typed "NO", even if their own boxes are set, as in the third case.
        EXPECT_EQ(Answers(b.begin() + 37, b.begin() + 37 + long(c.rows.size())), c.rows)
            << c.exclude << c.ar << c.threeD;
    }

    // Refinements within each volume: "YES" and the count, or one "NO".
    RefineSettings within = fullMultiple();
    within.multiple.withinEachIterations = 5;
    Answers w = refineAnswers(within, DarmeskStruct{}, 1);
    // Counted from the end, because six answers follow the count here: "YES", "0.15", "256",
    // "YES", "4" and "*". The pair therefore sits at indices 42 and 43 of the 50 answers.
    EXPECT_EQ(Answers(w.end() - 8, w.end() - 6), (Answers{"YES", "5"}));
    within.multiple.withinEach = false;
    w = refineAnswers(within, DarmeskStruct{}, 1);
    // Without the count the list is one shorter, so the "NO" is seventh from the end, and the "8"
    // before it is the first iteration.
    EXPECT_EQ(w[w.size() - 7], "NO");
    EXPECT_EQ(w[w.size() - 8], "8");
}

TEST(RefineRules, FirstFreeIteration) {
    // The two stored numbers count differently: the 3D number is already used, so 7 gives 8, while
    // the MSA number is itself still free for a refinement, so 4 gives 4. With neither key the
    // answer is 1.
    EXPECT_EQ(firstFreeIteration(keys({{kKeyLastNumberMSA, "3"}, {kKeyLastNumber3D, "7"}})), 8);
    EXPECT_EQ(firstFreeIteration(keys({})), 1);
    EXPECT_EQ(firstFreeIteration(keys({{kKeyLastNumberMSA, "4"}})), 4);
    EXPECT_EQ(firstFreeIteration(keys({{kKeyLastNumber3D, "2"}})), 3);
    // Text that is no number does no harm, and a number too large for a long is held at LONG_MAX /
    // 2, so that adding one cannot overflow.
    EXPECT_EQ(firstFreeIteration(keys({{kKeyLastNumberMSA, "x"}, {kKeyLastNumber3D, "99999999999999999999"}})),
              LONG_MAX / 2 + 1);
}

TEST(RefineRules, ResetWritesItsTableAndLeavesTheRest) {
    RefineSettings s;
    // Every value set from here to the nodes differs from what a reset would write or must survive
    // it, so the checks can tell a written field from an untouched one.
    s.multiple.restrict = s.singleGroup.exclude = true;
    s.multiple.alpha = 33;
    s.singleGroup.align = true;
    s.multiple.iterations = 6;
    s.mpi = true;
    s.nodes = 9;
    DarmeskStruct d;
    d.USE_FILTER_3D_REFINE = "NO";
    d.REFINE_3D_MULTIPLE_AR_OWN = "N";
    // With false as the last argument the parallel settings are kept, which the next two checks
    // confirm. The repeat with true further down resets them.
    resetRefineValues(s, d, false);
    EXPECT_TRUE(s.mpi);
    EXPECT_EQ(s.nodes, 9);
    for (const RefineGroup* g : {&s.multiple, &s.singleGroup}) {
        EXPECT_FALSE(g->lowPass);
        EXPECT_EQ(g->lowPassCut, 0.8);
        EXPECT_EQ(g->maskThreshold, 12);
        EXPECT_EQ(g->anchorSets, 15);
        EXPECT_EQ(g->percentage, 0.8);
    }
    EXPECT_FALSE(s.multiple.withinEach);
    // The iteration count is reset for the single group alone: it becomes 10 there, while the
    // multiple group keeps the 6 set above.
    EXPECT_EQ(s.singleGroup.iterations, 10);
    EXPECT_EQ(s.multiple.iterations, 6);
    EXPECT_TRUE(s.multiple.restrict && s.singleGroup.exclude && s.singleGroup.align);
    EXPECT_EQ(s.multiple.alpha, 33);
    resetRefineValues(s, d, true);
    EXPECT_FALSE(s.mpi);
    EXPECT_EQ(s.nodes, 3);
}

TEST(RefineRules, ModeFromTheVolumeFile) {
    // A file counts as multiple when both arguments are above one. The volume number is then
    // capped at the file's count, so 5 becomes 3 and 2 stays.
    const VolumeMode three = volumeModeOf(64, 3);
    EXPECT_TRUE(three.multiple);
    EXPECT_EQ(three.maxVolumes, 3);
    EXPECT_EQ(volumeNumberFor(three, 5), 3);
    EXPECT_EQ(volumeNumberFor(three, 2), 2);
    // One volume, a depth of one and an empty header all give the single mode, where whatever
    // number was asked for becomes 1.
    for (auto [z, n] : {std::pair{64, 1}, std::pair{1, 3}, std::pair{0, 0}}) {
        const VolumeMode one = volumeModeOf(z, n);
        EXPECT_FALSE(one.multiple);
        EXPECT_EQ(volumeNumberFor(one, 5), 1);
    }
    EXPECT_TRUE(classAverageLabels(true).membership);
    EXPECT_FALSE(classAverageLabels(false).membership);
    EXPECT_TRUE(classAverageLabels(false).euler);
}

TEST(RefineRules, ExclusionRowsAndClamps) {
    struct Case {
        bool exclude, ar, threeD;  // after the click
        // The same state can call for opposite results, so the clicked box matters. With exclude
        // set and both errors clear, a click on the exclusion box sets both errors, but a click on
        // an error box clears the exclusion.
        bool viaBox;               // the click was on the exclusion box, else on an error box
        bool exclude2, ar2, threeD2, rows, percentage;
    };
    const Case cases[] = {
        {true, false, false, true, true, true, true, true, true},     // box set, both errors clear: both set
        {true, true, false, true, true, true, false, true, true},     // box set with one error kept
        {false, true, true, true, false, true, true, false, false},   // box cleared
        {true, false, false, false, false, false, false, false, false},  // last error cleared: box cleared
        {true, true, false, false, true, true, false, true, true},    // one of two cleared: nothing else
    };
    for (const Case& c : cases) {
        // The handlers expect the group to hold the values after the click already, so the fields
        // are filled before the call.
        RefineGroup g;
        g.exclude = c.exclude;
        g.arError = c.ar;
        g.threeDError = c.threeD;
        if (c.viaBox) exclusionBoxClicked(g);
        else errorBoxClicked(g);
        EXPECT_EQ(g.exclude, c.exclude2);
        EXPECT_EQ(g.arError, c.ar2);
        EXPECT_EQ(g.threeDError, c.threeD2);
        EXPECT_EQ(exclusionRowsActive(g), c.rows);
        EXPECT_EQ(percentageActive(g), c.percentage);
    }
    EXPECT_EQ(clampField(-200, -180, 360), -180);
    EXPECT_EQ(clampField(400, -180, 360), 360);
    EXPECT_EQ(clampField(90, 0, 180), 90);
    EXPECT_EQ(clampField(12, 0, 100), 12);  // the mask threshold is a percentage
}

TEST(RefineRules, RerunMenu) {
    RefineGroup clear;
    clear.lowPass = false;
    // One menu goes through all four updates, so each call must replace the choice left by the one
    // before.
    RerunMenu m;
    // A filter re-run needs the group's low-pass box as well as the first flag. With the box clear
    // nothing is usable and the menu is inactive.
    updateRefineRerunMenu(m, true, false, false, clear);
    EXPECT_FALSE(m.active);
    updateRefineRerunMenu(m, false, true, true, clear);
    EXPECT_TRUE(m.active);
    EXPECT_EQ(m.chosen, kRerunMasking);
    updateRefineRerunMenu(m, false, false, true, clear);
    EXPECT_EQ(m.chosen, kRerunSurface);
    // A new group has its low-pass box set. All three entries are then usable and the first,
    // low-pass, is chosen; above, the choice moved on to masking and then surface as entries
    // dropped out.
    RefineGroup set;
    updateRefineRerunMenu(m, true, true, true, set);
    EXPECT_EQ(m.chosen, kRerunLowPass);
    EXPECT_EQ(m.usable, (std::array<bool, 3>{true, true, true}));
}

TEST(RefineRules, InputChecksAndTheChooser) {
    EXPECT_EQ(refineInputsDiffer(1.5f, 1, 1.6f, 1),
              "The pixel sizes of the class averages file (1.500000) and the 3D volumes (1.600000) are different.");
    EXPECT_EQ(refineInputsDiffer(1.5f, 1, 1.5f, 2),
              "The pointgroup of the class averages file (1) and the 3D volumes file (2) differs.");
    EXPECT_EQ(refineInputsDiffer(1.1f, 532, float(1.1), 532), "");
    EXPECT_NE(refineInputsDiffer(1.1f, 1, std::nextafter(1.1f, 2.0f), 1), "");  // exact, not within a tolerance
    EXPECT_EQ(refineUnreadableInput("vol 3d"), "Error opening file: vol 3d");

    const std::vector<continueButtonStruct> c = refineContinueChoices();
    // An assertion and not an expectation, since the checks below index up to c[3] and must not
    // run on a shorter list.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ((std::vector<int>{c[0].targetPage, c[1].targetPage, c[2].targetPage, c[3].targetPage}),
              (std::vector<int>{18, 22, 19, 17}));
    EXPECT_TRUE(c[0].preselected);
    EXPECT_FALSE(c[1].preselected || c[2].preselected || c[3].preselected);
    EXPECT_EQ(c[0].options, std::vector<std::string>{"Korvex3DReconstruction"});
    EXPECT_EQ(c[2].options, (std::vector<std::string>{"get3DVolumeFromFileButton", "0490_LAST_3D"}));
    EXPECT_TRUE(c[1].options.empty() && c[3].options.empty());
    for (const auto& o : c) EXPECT_TRUE(o.projectKey.empty() && o.projectValue.empty());
}

TEST(RefineRules, RecalculationAnswersTakeTheSetModesValues) {
    RefineSettings s = fullMultiple();
    s.multiple.bandLow = 0.0001;
    s.multiple.bandHigh = 0.00001;
    s.multiple.lowPassCut = 0.8;
    s.multiple.maskParameter = 0.3;
    s.multiple.maskThreshold = 15;
    // The settings are in multiple mode, so a 0.5 in an answer list would mean that the wrong
    // group was read.
    s.singleGroup.bandLow = 0.5;   // the other mode's group is not typed
    s.surfaceThreshold = 0.15;
    const RecalculationInputs in{"raw", "filt", "src", "vol", "surf"};
    DarmeskStruct d;
    d.SIZE_SURFACE_VIEWS = 128;
    EXPECT_EQ(refineRecalculationAnswers(Recalculation::surfaceViews, in, s, d),
              (Answers{"SURFACE_ONLY", "vol", "surf", "0.15", "128", "*"}));
    // Masking starts from "src" and adds the band and mask values. The filter variant below reads
    // "raw", writes its result to "filt" and types the cut-off "0.8" before the same values.
    EXPECT_EQ(refineRecalculationAnswers(Recalculation::maskAndSurfaceViews, in, s, d),
              (Answers{"MASK_AND_SURFACE_ONLY", "src", "vol", "surf", "0.0001", "1e-05", "0.3", "15", "0.15", "128", "*"}));
    EXPECT_EQ(refineRecalculationAnswers(Recalculation::filterMaskAndSurfaceViews, in, s, d),
              (Answers{"FILTER_MASK_AND_SURFACE_ONLY", "NO", "raw", "filt", "vol", "surf", "0.8", "0.0001", "1e-05", "0.3",
                       "15", "0.15", "128", "*"}));
}

TEST(RefineRules, TheSurfaceOnlyRecalculationTakesPlainNamesOnly) {
    // Both halves of a pair must exist, so "half" fails. "vol.hed" is refused although vol.hed.hed
    // and vol.hed.img are listed, because the name already carries an extension; the dot in the
    // folder "dir.x" does not count.
    const std::vector<std::string> files = {"vol.hed", "vol.img", "vol.hed.hed", "vol.hed.img", "dir.x/v.hed",
                                            "dir.x/v.img", "half.hed"};
    const auto exists = [&files](const std::string& f) { return std::find(files.begin(), files.end(), f) != files.end(); };
    for (const auto& [name, plain] : std::vector<std::pair<std::string, bool>>{
             {"vol", true}, {"vol.hed", false}, {"dir.x/v", true}, {"half", false}, {"", false}, {"none", false}})
        EXPECT_EQ(refinePlainPairExists(name, exists), plain) << name;
}
