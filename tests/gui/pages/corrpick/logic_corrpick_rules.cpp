// The correlation-picking page's rules: the trammelon defaults, the automatic values from the
// micrograph's header, which runs may start, and the answers typed into trammelon and lorvane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/common/page_keys.h"
#include "pages/common/typed_defaults.h"
#include "pages/corrpick/corrpick_logic.h"

namespace {

using V = std::vector<std::string>;

// The baseline the answer tests start from: each test copies it and changes only the fields it is
// about. The cut-off 0.3 lies strictly between 0 and 1, so the filter rows are typed unless a test
// says otherwise. Mode 0 with both locations 0 takes all micrographs.
CorrelationSettings settings() {
    CorrelationSettings s;
    s.resize = true;
    s.filter = true;
    s.summing = 3;
    s.cutOff = 0.3;
    s.peakDistance = 80;
    s.edgeDistance = 50;
    s.expected = 50;
    s.box = 100;
    s.mode = 0;
    s.first = s.last = 0;
    return s;
}

}  // namespace

TEST(CorrelationDefaults, KeysAndFallbacks) {
    // An empty record must give exactly the built-in defaults, so a defaults file without entries
    // changes nothing.
    EXPECT_EQ(trammelonStructOf(defaultsRecordOfText("")), TrammelonStruct{});
    const TrammelonStruct t = trammelonStructOf(defaultsRecordOfText(
        "PREFIX_APPENDIX: _corr ! name part\nPLT_PEAKS_UNCOARSE_SUFFIX: _uncoarse\nCOARSE_SIZE: 512\n"
        "FITLER_IMAGES: NO\nFILTER_IMAGES: YES\nLP_HALFWIDTH: 0.25\nN_ANGLES_PER_REF: 72\nN_PARTICLES_WANTED: 9\n"));
    EXPECT_EQ(t.PREFIX_APPENDIX, "_corr");
    EXPECT_EQ(t.PLT_PEAKS_UNCOARSE_SUFFIX, "_uncoarse");
    EXPECT_EQ(t.COARSE_SIZE, 512);
    EXPECT_EQ(t.FITLER_IMAGES, "NO");   // the key is read as the file spells it, the other is ignored
    EXPECT_DOUBLE_EQ(t.LP_HALFWIDTH, 0.25);
    EXPECT_EQ(t.N_ANGLES_PER_REF, 72);
    EXPECT_EQ(t.N_PARTICLES_WANTED, 9);
    EXPECT_EQ(correlationRunPrefix("proj", t), "proj_corr");
}

// The parameter is the smaller side divided by the coarse size, cut to a whole number: 3838 / 1024
// = 3.75 gives 3, not 4. A quotient below 2 leaves resizing off but still hands the widget a 2, as
// 1500 / 1024 = 1.46 does. Exactly 2 switches it on.
TEST(CorrelationAutomaticValues, SummingParameterFromTheSmallerSide) {
    struct Case {
        int x, y, coarse;
        AutomaticResize want;
    };
    const Case cases[] = {
        {4096, 3838, 1024, {3, true}},
        {1500, 1500, 1024, {2, false}},
        {2048, 4096, 1024, {2, true}},
        {4096, 4096, 0, {2, false}},     // no coarse size: resizing off
        {4096, 4096, -5, {2, false}},
        {0, 0, 1024, {2, false}},        // an unreadable header gives zero sides
    };
    for (const Case& c : cases) {
        TrammelonStruct t;
        t.COARSE_SIZE = c.coarse;
        CorrelationHeader h;
        h.ixlp = c.x;
        h.iylp = c.y;
        EXPECT_EQ(automaticResize(h, t), c.want) << c.x << "x" << c.y << " / " << c.coarse;
    }
}

TEST(CorrelationAutomaticValues, PickParametersAndLocationLimits) {
    TrammelonStruct t;
    // The first number is one less than the count of micrographs (9 stands for 10), the fourth is
    // the particle size and the fifth the edge distance, where 0 means that none is given.
    CorrelationHeader h{9, 4096, 4096, 100, 0};
    PickParameters p = pickParametersFromHeader(h, t);
    EXPECT_EQ(p.peakDistance, 100);
    // The box is one and a half times the particle size, 1.5 * 100 = 150, and the edge distance is
    // half of that box, 75.
    EXPECT_EQ(p.edgeDistance, 75);
    EXPECT_EQ(p.box, 150);
    EXPECT_EQ(p.expected, 50);
    EXPECT_EQ(p.orientations, 37);
    EXPECT_EQ(p.micrographs, 10);
    // The first location stops one short of the last, 9 against 10, so a range can hold at least
    // two micrographs. With a single micrograph both limits fall to 1, as checked below.
    EXPECT_EQ(p.rangeFirstMax, 9);
    EXPECT_EQ(p.rangeLastMax, 10);
    EXPECT_FALSE(p.singleMicrograph);

    p = pickParametersFromHeader({0, 4096, 3838, 0, 0}, t);   // no particle size: half the width
    EXPECT_EQ(p.peakDistance, 2048);
    EXPECT_EQ(p.box, 3072);
    EXPECT_EQ(p.edgeDistance, 1536);   // half the box beats a quarter of the width
    EXPECT_TRUE(p.singleMicrograph);
    EXPECT_EQ(p.rangeFirstMax, 1);
    EXPECT_EQ(p.rangeLastMax, 1);

    // A size of 40 would give a box of 60 and half of it, 30, as the edge; the 300 of the header
    // wins over that.
    EXPECT_EQ(pickParametersFromHeader({0, 100, 100, 40, 300}, t).edgeDistance, 300);   // the header's edge
}

// One object goes through the whole sequence, so every expectation depends on the calls before it.
// Moving or dropping a step changes what the later ones should see.
TEST(CorrelationAvailability, ChecksResetsAndRuns) {
    RunAvailability a;   // both checks on at start: only the resize run may start
    a.resizeOn = a.filterOn = false;
    resizeCheckChanged(a);
    EXPECT_TRUE(a.findActive) << "with both checks cleared the search needs no earlier run";
    EXPECT_TRUE(a.filterRunActive == false && !a.resizeGroupActive);

    a.filterOn = true;
    filterCheckChanged(a);
    EXPECT_TRUE(a.filterRunActive);   // no resizing: the filter may run at once
    EXPECT_FALSE(a.findActive);

    a.resizeOn = true;
    resizeCheckChanged(a);
    EXPECT_FALSE(a.filterRunActive) << "resizing wanted: the filter waits for a resize run";
    filterCheckChanged(a);
    EXPECT_FALSE(a.filterRunActive);
    resizeRunShown(a, true);
    EXPECT_TRUE(a.filterRunActive && a.micrographsResized && !a.findActive);
    // A new summing parameter makes both later runs wait, but it does not forget that resized
    // micrographs exist. That is why the next filterCheckChanged can open the filter run again
    // without another resize.
    summingChanged(a);
    EXPECT_FALSE(a.filterRunActive || a.findActive);
    filterCheckChanged(a);
    EXPECT_TRUE(a.filterRunActive);   // the resized micrographs are still there
    filterRunShown(a);
    EXPECT_TRUE(a.findActive);
    // A changed cut-off makes the filtered files out of date, so the search closes again until
    // another filter run is shown.
    cutOffChanged(a);
    EXPECT_FALSE(a.findActive);

    // Resets with both checks ending cleared: the resize group's reset opens the search, the
    // filter group's does not.
    a.resizeOn = a.filterOn = false;
    resizeGroupReset(a);
    EXPECT_TRUE(a.findActive);
    EXPECT_FALSE(a.filterRunActive);
    filterGroupReset(a);
    EXPECT_FALSE(a.findActive);

    RunAvailability b;
    b.filterOn = false;
    // With the filter off the search opens after the resize run even when its display failed; only
    // micrographsResized depends on the display's success.
    resizeRunShown(b, false);   // the display could not read the file
    EXPECT_FALSE(b.micrographsResized);
    EXPECT_TRUE(b.findActive);
}

TEST(CorrelationAnswers, CutOffClampAndTyping) {
    EXPECT_DOUBLE_EQ(clampedCutOff(1.5), 1);
    EXPECT_DOUBLE_EQ(clampedCutOff(-0.2), 0);
    EXPECT_DOUBLE_EQ(clampedCutOff(0.4), 0.4);
    // Both ends of the range mean no filtering, so 0 and 1 are answered with NO just like a filter
    // that is switched off. The third value shows that 1.5 ends up there too, through the clamp.
    for (double cut : {0.0, 1.0, clampedCutOff(1.5)}) {
        CorrelationSettings s = settings();
        s.cutOff = cut;
        EXPECT_FALSE(cutOffTyped(true, cut)) << cut;
        EXPECT_EQ(resizeAnswers(s, "m", "r")[1], "NO") << cut;
        EXPECT_EQ(searchAnswers(s, true, "m", "r")[1], "NO") << cut;
        // In the Run All layout the resize answer and its parameter fill rows 5 and 6, which puts
        // the filter's answer at row 7.
        const V all = searchAnswers(s, true, "m", "r");
        EXPECT_EQ(all[7], "NO") << "the search's filter row: " << cut;
    }
    EXPECT_FALSE(cutOffTyped(false, 0.5));
    EXPECT_TRUE(cutOffTyped(true, 0.5));
}

TEST(CorrelationAnswers, ResizeAndFilterRuns) {
    CorrelationSettings s = settings();
    // The parameter is typed as a whole number and cut, not rounded: 3.7 becomes 3.
    s.summing = 3.7;
    EXPECT_EQ(resizeAnswers(s, "mics", "refs"),
              (V{"YES", "YES", "RESIZE", "mics", "refs", "3", "NO", "*"}));
    // MPI adds a row: NO alone becomes YES followed by the number of nodes. The closing star stays
    // last in either case.
    s.mpi = true;
    s.mpiNodes = 5;
    EXPECT_EQ(filterAnswers(s, "mics_small", "refs_small"),
              (V{"YES", "YES", "LOWPASS", "mics_small", "refs_small", "0.3", "YES",
                 "5", "*"}));
    s.mpi = false;
    s.resize = false;
    EXPECT_EQ(filterAnswers(s, "m", "r"),
              (V{"NO", "YES", "LOWPASS", "m", "r", "0.3", "NO", "*"}));
}

TEST(CorrelationAnswers, SearchScalesOnlyForFindParticlesOnResizedMicrographs) {
    CorrelationSettings s = settings();
    // The files are already resized by 3, so the lengths are divided by 3 and rounded: box 100 to
    // 33, peak distance 80 to 27, edge distance 50 to 17. The expected number of particles, 50, is
    // a count and stays as it is.
    EXPECT_EQ(searchAnswers(s, false, "final", "refs"),
              (V{"YES", "YES", "CCF_MATCHING", "final", "refs", "NO", "NO", "YES",
                 "50", "33,33", "27", "17,17", "NO", "*"}));
    EXPECT_TRUE(searchRescales(s, false));
    // In Run All trammelon does the resizing itself, so it gets the parameter 3 and the lengths in
    // pixels of the input micrographs. Nothing has to be scaled back afterwards, hence
    // searchRescales is false.
    EXPECT_EQ(searchAnswers(s, true, "final", "refs"),
              (V{"YES", "YES", "CCF_MATCHING", "final", "refs", "YES", "3", "YES",
                 "0.3", "YES", "50", "100,100", "80", "50,50", "NO", "*"}));
    EXPECT_FALSE(searchRescales(s, true));

    s.resize = false;   // unresized: unscaled, rows 9 and 10 still typed
    // Without rotational symmetry the NO is followed by one more row, the number of orientations.
    s.rotationallySymmetric = false;
    s.orientations = 72;
    s.mode = 1;
    s.first = s.last = 5;
    s.mpi = true;
    s.mpiNodes = 4;
    EXPECT_EQ(searchAnswers(s, false, "final", "refs"),
              (V{"NO", "YES", "CCF_MATCHING", "final,5", "refs", "NO", "NO", "NO",
                 "72", "50", "100,100", "80", "50,50", "YES", "4", "*"}));
    // Mode 1 appends one location to the file name, mode 2 the first and the last one.
    s.mode = 2;
    s.first = 2;
    s.last = 7;
    EXPECT_EQ(searchAnswers(s, false, "final", "refs")[3], "final,2,7");
}

TEST(CorrelationAnswers, RescalingTypesOnePltEnding) {
    struct Case {
        std::string peaks, want;
    };
    const Case cases[] = {
        {"run_corr_peaks", "run_corr_peaks.plt"},
        {"run_corr_peaks.plt", "run_corr_peaks.plt"},
        {"dir.v2/peaks", "dir.v2/peaks.plt"},   // a dot in a folder is no extension
    };
    // The ending is added only when it is absent, so names from the project file work with or
    // without it.
    for (const Case& c : cases) EXPECT_EQ(peaksPltFile(c.peaks), c.want) << c.peaks;

    TrammelonStruct t;
    // The suffix comes from a defaults file that may or may not spell the ending; both spellings
    // must lead to the same single file name.
    t.PLT_PEAKS_UNCOARSE_SUFFIX = "_uncoarse";
    EXPECT_EQ(uncoarsePeaksFile("run_corr", t), "run_corr_uncoarse.plt");
    t.PLT_PEAKS_UNCOARSE_SUFFIX = "_uncoarse.plt";
    EXPECT_EQ(uncoarsePeaksFile("run_corr", t), "run_corr_uncoarse.plt");
    EXPECT_EQ(lorvaneAnswers("p.plt", "o.plt", 3),
              (V{"COORDINATES_ONLY", "UNCOARSE", "p.plt", "o.plt", "3", "*"}));
}

TEST(CorrelationRestoredValues, FitTheWidgets) {
    // Values outside the widget's range are moved to its nearer end: 1 to 2, 400 to 100.
    EXPECT_DOUBLE_EQ(restoredWhole(1, 2, 100), 2);
    EXPECT_DOUBLE_EQ(restoredWhole(400, 2, 100), 100);
    // The bounds are wide enough not to matter here, so the result shows only that the fraction of
    // a stored 48.5 is dropped.
    EXPECT_DOUBLE_EQ(restoredWhole(*pageKeyReadWhole("48.5"), 0, 1e9), 48);
    EXPECT_EQ(directSearchRemovedKeys(), (V{"0274_PICK_MICROGRAPH_RESIZED", "0275_PICK_MICROGRAPH_FILTERED",
                                            "0271_PICK_REFERENCE_RESIZED", "0272_PICK_REFERENCE_FILTERED"}));
}

TEST(CorrelationDisplayPlan, BoxLocationsAndOffset) {
    CorrelationSettings s = settings();   // resizing by 3, box 100, all micrographs
    SearchDisplayPlan p = searchDisplayPlan(s, "mics", "mics_small", "run_corr_peaks");
    // The box is drawn on the resized micrograph and shrinks with it: 100 / 3 gives 33.
    EXPECT_EQ(p.box, 33);
    EXPECT_EQ(p.firstTab, "Resized micrograph");
    EXPECT_EQ(p.micrographs, "mics_small");
    EXPECT_EQ(p.peaks, "run_corr_peaks.plt");
    EXPECT_EQ(p.first, 0);
    EXPECT_EQ(p.start, 0);

    s.mode = 1;
    s.first = s.last = 5;   // a test on location 5: shown 5 to 5, the correlation view with offset 4
    p = searchDisplayPlan(s, "mics", "mics_small", "run_corr_peaks.plt");
    EXPECT_EQ(p.first, 5);
    EXPECT_EQ(p.last, 5);
    // Locations count from 1 and the offset from 0, so location 5 starts at 4.
    EXPECT_EQ(p.start, 4);
    EXPECT_EQ(p.peaks, "run_corr_peaks.plt");

    // Turning resizing off changes the box, the file and the tab's name together, while the offset
    // still follows the location.
    s.resize = false;
    p = searchDisplayPlan(s, "mics", "mics_small", "x");
    EXPECT_EQ(p.start, 4);
    EXPECT_EQ(p.box, 100);
    EXPECT_EQ(p.micrographs, "mics");
    EXPECT_EQ(p.firstTab, "Input micrograph");
}
