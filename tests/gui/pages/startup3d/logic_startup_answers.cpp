// The random start-up page's darmesk answers, its resets, input preset and re-run menu.
#include "../../shell/logic_utilities_support.h"
#include "pages/startup3d/startup_logic.h"

#include <map>
#include <set>

using Answers = std::vector<std::string>;

namespace {

// The page as the first reset leaves it, in the given mode, both groups with every switch clear.
StartupSettings plainPage(bool single) {
    StartupSettings s;
    resetStartupValues(s, kResetEverything, DarmeskStruct{});
    s.single = single;
    s.inputSingle = "sel1";
    s.inputMultiple = "selm";
    // Both groups get the same values, so where the answers of the two modes differ, the mode is
    // the cause and not the settings.
    for (StartupGroup* g : {&s.multiple, &s.singleGroup}) {
        g->bandPass = g->restrict = g->refine = g->lowPass = g->autoMask = false;
        g->angularIncrement = 5;
        g->betaStayAway = 7.5;
        // A fraction, to show that the start-up iterations are cut and not rounded: 4.9 is typed
        // as "4" in the expected answers.
        g->startupIterations = 4.9;
        g->numberOf3Ds = 20;
        g->maskThreshold = 12;
    }
    return s;
}

// The defaults' parts of the answers, as the record types them.
const Answers kFilter1D = {"YES", "0.1", "0", "0.75"};
// Fits only runs without parallel lines; with them a "YES" and the number of nodes stand between
// "256" and the closing "*".
const Answers kTail = {"YES", "0.15", "256", "*"};

Answers join(std::initializer_list<Answers> parts) {
    Answers all;
    for (const Answers& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(StartupAnswers, ThePlainRunsOfBothModes) {
    const DarmeskStruct d;
    // The lone "NO" is the low-pass switch; switched on, it becomes "YES" followed by the cut-off,
    // as in the next test. The last entry is the group's mask threshold.
    const Answers reconstruction = {"0.8", "0.75", "0.8", "NO", "AUTO_MASKING", "0.05", "0.25", "0.05", "12"};
    EXPECT_EQ(startupAnswers(plainPage(true), d, 1),
              join({{"SINGLE_3D_RANDOM_STARTUP", "NO", "NO", "sel1", "0", "NO", "1", "5"}, kFilter1D, {"NO", "4", "YES"},
                    reconstruction, kTail}));
    // Multiple 3Ds types "0" for the seed, the number of 3Ds after the point group and, with a point
    // group above 1, the beta stay-away after the angular increment.
    EXPECT_EQ(startupAnswers(plainPage(false), d, 532),
              join({{"MULTIPLE_3D_RANDOM_STARTUP", "NO", "NO", "selm", "0", "NO", "532", "20", "5", "7.5"}, kFilter1D,
                    {"NO", "4", "YES"}, reconstruction, kTail}));
    DarmeskStruct seeded;
    seeded.RANDOM_SEED_STARTUP = 4711;
    seeded.AR_USE_1D_FILTER = "yes";  // only "YES" itself switches the filter on
    // The filter's "YES" and its three values shrink to one "NO", so the answer at index 12 of the
    // plain run moves up to index 9.
    const Answers a = startupAnswers(plainPage(true), seeded, 1);
    EXPECT_EQ(a[4], "4711");
    EXPECT_EQ(a[8], "NO");
    EXPECT_EQ(a[9], "NO");  // AR_ASQ_FILTER follows at once
}

TEST(StartupAnswers, SwitchedSectionsAddTheirLines) {
    const DarmeskStruct d;
    StartupSettings s = plainPage(false);
    // A reference into s: the changes made to g after the first comparison reach the second
    // startupAnswers call too.
    StartupGroup& g = s.multiple;
    g.bandPass = true;
    g.lowCut = 0.03;
    g.highCut = 0.15;
    g.lowPass = true;
    g.lowPassCut = 0.6;
    g.refine = true;
    g.anchorSets = 15;
    g.align = true;
    g.ignoreErr3d = true;
    g.refineIterations = 10;
    s.mpi = true;
    s.nodes = 3;
    // Point group 1 leaves out the beta stay-away although the group holds 7.5, so the angular
    // increment "5" is followed at once by the 1D filter.
    EXPECT_EQ(startupAnswers(s, d, 1),
              join({{"MULTIPLE_3D_RANDOM_STARTUP", "NO", "YES", "selm", "0", "YES", "0.03", "0.15", "1", "20", "RANDOM",
                     "15", "3", "-99999", "NO", "5"},
                    kFilter1D,
                    {"NO", "4", "ANCHORSET_OUTPUT", "NO", "YES", "0.8", "0.75", "0.8", "YES", "0.6", "AUTO_MASKING",
                     "0.05", "0.25", "0.05", "12", "YES", "0.05", "-15,15", "0,0.7", "3", "NO", "YES", "0.8", "10", "YES",
                     "0.15", "256", "YES", "3", "*"}}));
    // Without align the alignment is one "NO"; without an Ignore switch no exclusion share.
    g.align = false;
    g.ignoreErr3d = false;
    const Answers b = startupAnswers(s, d, 1);
    // Counted from the end, since the changes sit near it. "YES" with its four alignment values
    // became "NO", and "YES", "0.8" became "NO", so the stretch from the mask threshold "12" to
    // "*" is 11 answers instead of 16.
    EXPECT_EQ(Answers(b.end() - 11, b.end()), (Answers{"12", "NO", "NO", "NO", "10", "YES", "0.15", "256", "YES", "3", "*"}));
}

TEST(StartupAnswers, RestrictedAnglesAndTheParallelLinesFollowTheShownModeOnly) {
    const DarmeskStruct d;
    StartupSettings s = plainPage(true);
    s.singleGroup.restrict = true;
    s.singleGroup.firstOnly = false;
    s.singleGroup.alpha = 10;
    s.singleGroup.alphaPlusMinus = 2.5;
    s.singleGroup.beta = 90;
    s.singleGroup.betaPlusMinus = 200;  // "+/-" above its angle is typed as it stands
    s.mpi = true;
    // Unlike the start-up iterations, the number of nodes keeps its fraction: 2.5 is typed as
    // "2.5".
    s.nodes = 2.5;
    // A point group above 1, so that the missing beta stay-away cannot be put down to the point
    // group. In the "5", "5" checked below, the first is this point group and the second the
    // angular increment.
    const Answers a = startupAnswers(s, d, 5);
    EXPECT_EQ(Answers(a.begin(), a.begin() + 5),
              (Answers{"SINGLE_3D_RANDOM_STARTUP", "YES", "ALWAYS_RESTRICT", "10,2.5", "90,200"}));
    // No beta stay-away while restricted, and Single 3D then asks no start-up iterations.
    EXPECT_EQ(Answers(a.begin() + 8, a.begin() + 11), (Answers{"5", "5", "YES"}));
    EXPECT_EQ(a[14], "NO");   // AR_ASQ_FILTER
    EXPECT_EQ(a[15], "YES");  // APPLY_3D_SPHERICAL_MASK: no iteration line before it
    EXPECT_EQ(Answers(a.end() - 3, a.end()), (Answers{"YES", "2.5", "*"}));

    // A set switch of the hidden group changes nothing: no refinement rows, no parallel lines.
    StartupSettings hidden = plainPage(true);
    // mpi on its own adds no parallel lines: above they came with restrict set in the shown group,
    // while here just the hidden group has restrict and refine.
    hidden.multiple.refine = true;
    hidden.multiple.restrict = true;
    hidden.mpi = true;
    EXPECT_FALSE(refinementCounts(hidden));
    EXPECT_EQ(startupAnswers(hidden, d, 1), startupAnswers(plainPage(true), d, 1));
    hidden.single = false;
    EXPECT_TRUE(refinementCounts(hidden));
}

TEST(StartupRules, ResetsByPartAndTheirSwitchWords) {
    DarmeskStruct d;
    d.USE_FILTER_CLASSUMS_STARTUP = "no";  // only a capital N clears
    d.USE_AUTOMASK = "";
    d.USE_FILTER_3D_STARTUP = "NEVER";
    d.RESTRICTED_ANGLES_OPTION = "ALWAYS_RESTRICT";
    d.N_3D_MULTIPLE = 7;
    d.THRESHOLD_SURFACE = 0.3;
    StartupSettings s;
    s.singleGroup.refineIterations = 42;
    resetStartupValues(s, kResetSingle, d);
    EXPECT_TRUE(s.singleGroup.bandPass);
    EXPECT_TRUE(s.singleGroup.autoMask);
    EXPECT_FALSE(s.singleGroup.lowPass);
    EXPECT_FALSE(s.singleGroup.firstOnly);
    EXPECT_EQ(s.singleGroup.refineIterations, 42);  // the single group keeps its count
    EXPECT_EQ(s.singleGroup.maskThreshold, 12);
    EXPECT_EQ(s.multiple.numberOf3Ds, 1);           // untouched
    // 10 is what a fresh StartupSettings holds, while the reset of part 0 below gives 3, so the
    // two numbers tell an untouched field from a reset one.
    EXPECT_EQ(s.nodes, 10);
    EXPECT_EQ(s.surfaceThreshold, 0);
    resetStartupValues(s, kResetSurface, d);
    EXPECT_EQ(s.surfaceThreshold, 0.3);
    // Set by hand so that the check below shows the reset clearing it.
    s.mpi = true;
    resetStartupValues(s, 0, d);
    EXPECT_EQ(s.multiple.numberOf3Ds, 7);
    EXPECT_EQ(s.multiple.refineIterations, 10);
    EXPECT_EQ(s.nodes, 3);
    EXPECT_FALSE(s.mpi);
    StartupSettings untouched;
    resetStartupValues(untouched, 5, d);
    EXPECT_EQ(untouched.nodes, 10);
    EXPECT_EQ(untouched.multiple.angularIncrement, 2);
}

TEST(StartupRules, InputPresetAndRerunMenu) {
    std::map<std::string, std::string> keys = {{"0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "gone"},
                                               {"0429_CLASSUMS_3D_STARTUP_EXTRACT", "ext"},
                                               {"0380_LAST_CLASSUMS_FINAL", "final"}};
    // Holds keys by reference, so the later erase is seen; operator[] then gives an empty string
    // for the missing key.
    auto read = [&keys](const char* k) { return keys[k]; };
    auto existsOf = [](std::set<std::string> there) {
        return [there](const std::string& n) { return there.count(n) > 0; };
    };
    // The first key's name has no file, so the second wins although the third one's file exists
    // too: the order of the keys decides.
    EXPECT_EQ(startupInputPreset(read, existsOf({"ext", "final"})), "ext");
    EXPECT_EQ(startupInputPreset(read, existsOf({"gone", "ext"})), "gone");
    EXPECT_EQ(startupInputPreset(read, existsOf({})), "final");  // the last key untested
    keys.erase("0380_LAST_CLASSUMS_FINAL");
    EXPECT_EQ(startupInputPreset(read, existsOf({})), "");

    StartupGroup g;
    g.lowPass = false;
    g.autoMask = true;
    // The low-pass entry needs both the lowPass argument and the group's own switch: the first row
    // lacks the switch, the third the argument.
    const struct {
        bool lowPass, masking, surface, groupLowPass;
        bool active;
        std::array<bool, 3> usable;
        int chosen;
    } cases[] = {{true, true, true, false, true, {false, true, true}, kRerunMasking},
                 {true, true, true, true, true, {true, true, true}, kRerunLowPass},
                 {false, false, true, true, true, {false, false, true}, kRerunSurface},
                 {false, false, false, true, false, {false, false, false}, kRerunSurface}};
    // One menu goes through the rows, so their order matters: the last row has nothing usable and
    // still shows kRerunSurface from the third. An active menu takes its first usable entry even
    // if the former choice could stay, as when the second row moves from masking to low-pass.
    RerunMenu m;
    for (const auto& c : cases) {
        g.lowPass = c.groupLowPass;
        updateRerunMenu(m, c.lowPass, c.masking, c.surface, g);
        EXPECT_EQ(m.active, c.active);
        EXPECT_EQ(m.usable, c.usable);
        EXPECT_EQ(m.chosen, c.chosen);  // an inactive menu keeps its choice
    }
    EXPECT_EQ(std::string(volumeOutputLabel(false, true).label), "Refined 3D volumes");
    EXPECT_EQ(std::string(volumeOutputLabel(true, false).label), "3D volume");
}

TEST(StartupAnswers, TheThreeRecalculationsAndTheFormedFilteredName) {
    DarmeskStruct d;
    StartupSettings s = plainPage(true);
    s.singleGroup.lowPassCut = 0.6;
    s.singleGroup.maskParameter = 0.05;
    s.surfaceThreshold = 0.15;
    // Five different names, so that a swapped one shows. src is typed only by the masking
    // recalculation, raw and filt only by the filtering one, vol and surf by all three.
    const RecalculationInputs in{"raw", "filt", "src", "vol", "surf"};
    const Answers head = {"GUI_MODE", "run", "project"};
    const auto full = [&](Recalculation r) {
        Answers a = head;
        const Answers tail = recalculationAnswers(r, in, s, d);
        a.insert(a.end(), tail.begin(), tail.end());
        return a;
    };
    EXPECT_EQ(full(Recalculation::surfaceViews),
              (Answers{"GUI_MODE", "run", "project", "SURFACE_ONLY", "vol", "surf", "0.15", "256", "*"}));
    EXPECT_EQ(full(Recalculation::maskAndSurfaceViews),
              (Answers{"GUI_MODE", "run", "project", "MASK_AND_SURFACE_ONLY", "src", "vol", "surf", "0.05", "0.25",
                       "0.05", "12", "0.15", "256", "*"}));
    // The cut-off 0.6 and the mask values are typed although plainPage switched lowPass and
    // autoMask off: the chosen recalculation decides, not the group's switches.
    EXPECT_EQ(full(Recalculation::filterMaskAndSurfaceViews),
              (Answers{"GUI_MODE", "run", "project", "FILTER_MASK_AND_SURFACE_ONLY", "YES", "raw", "filt", "vol", "surf",
                       "0.6", "0.05", "0.25", "0.05", "12", "0.15", "256", "*"}));
    EXPECT_EQ(formedFilteredName("run", "_3d_filt_", "3"), "run_3d_filt_3");
    EXPECT_EQ(formedFilteredName("run", "_3d_filt_", ""), "run_3d_filt");
    EXPECT_EQ(formedFilteredName("run", "", ""), "run");
}
