// The micrograph-preparation page's rules without a display: "Automatic" from dovrance.auto and the
// input's size, the two size checks, the filter adjustment, the test-run preset and range guard,
// the answers typed into dovrance, the input preset and check, and the result step's plan.
#include <gtest/gtest.h>

#include "pages/movie/prepare_logic.h"
#include "shell/auto_values.h"

#include <map>
#include <set>

namespace {

PrepareAuto autoValues(std::int64_t sizePatches = 512) {
    PrepareAuto a;
    a.coarseSizeFirst = 1024;
    a.sizePatches = sizePatches;
    a.bandpass1 = 0.05;
    a.bandpass2 = 0.05;
    a.bandpass3 = 0.25;
    a.sigmaNew = 10;
    a.dustSigmaThreshold = 5;
    a.coarseSizeFinal = 256;
    return a;
}

PrepareRecord record(std::int64_t lines, std::int64_t pixels, std::int64_t count = 3, std::int64_t frames = 1) {
    return {count, lines, pixels, frames};
}

}  // namespace

TEST(PrepareTypedAutoValues, AbsentKeysAreZeroAndLeadingDigitsCount) {
    AutoValuesRecord r;
    r.entries = {{"COARSE_SIZE_FIRST", "12abc"}, {"SIZE_PATCHES", "x512"}, {"BANDPASS1", "0.05x"},
                 {"BANDPASS3", "2.5e-1"}, {"SIGMA_NEW", "ten"}, {"COARSE_SIZE_FINAL", "-8"}};
    const PrepareAuto a = prepareAutoOf(r);
    EXPECT_EQ(a.coarseSizeFirst, 12);
    EXPECT_EQ(a.sizePatches, 0);
    EXPECT_DOUBLE_EQ(a.bandpass1, 0.05);
    EXPECT_DOUBLE_EQ(a.bandpass2, 0);      // absent
    EXPECT_DOUBLE_EQ(a.bandpass3, 0.25);
    EXPECT_DOUBLE_EQ(a.sigmaNew, 0);
    EXPECT_DOUBLE_EQ(a.dustSigmaThreshold, 0);
    EXPECT_EQ(a.coarseSizeFinal, -8);
}

TEST(PrepareAutomaticValues, ResetCases) {
    struct Case {
        const char* name;
        PrepareRecord input;
        PrepareAuto a;
        bool first;
        double factor;
        bool patches;
        double patchSize, patchMaximum;
        double lf, hf;
        bool final;
        double finalFactor;
    };
    PrepareAuto noFirst = autoValues();
    noFirst.coarseSizeFirst = 0;
    PrepareAuto noFinal = autoValues();
    noFinal.coarseSizeFinal = 0;
    PrepareAuto noPatches = autoValues(1);
    const Case cases[] = {
        {"4096 square", record(4096, 4096), autoValues(), true, 4, true, 512, 4096, 0.2, 1.0, true, 2},
        {"patches 2048", record(4096, 4096), autoValues(2048), true, 4, false, 1024, 4096, 0.2, 1.0, true, 4},
        {"small input", record(1500, 2000), autoValues(), false, 2, true, 512, 1500, 0.05, 0.25, true, 2},
        {"smaller side decides", record(4096, 2048), autoValues(), true, 2, true, 512, 2048, 0.1, 0.5, true, 2},
        {"first target 0", record(4096, 4096), noFirst, false, 2, true, 512, 4096, 0.05, 0.25, true, 2},
        {"final target 0", record(4096, 4096), noFinal, true, 4, true, 512, 4096, 0.2, 1.0, false, 2},
        {"no patches", record(4096, 4096), noPatches, true, 4, false, 1, 4096, 0.2, 1.0, false, 2},
        {"tiny input", record(200, 300), autoValues(), false, 2, false, 200, 200, 0.05, 0.25, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareValues v;
        v.mpiParallel = true;
        v.testRun = PrepareTestRun::all;
        prepareAutomatic(v, c.input, c.a);
        EXPECT_EQ(v.resizeFirst, c.first);
        EXPECT_EQ(v.resizeFirstActive, c.first);
        EXPECT_DOUBLE_EQ(v.resizeFirstFactor, c.factor);   // kept while off
        EXPECT_EQ(v.patches, c.patches);
        EXPECT_EQ(v.patchesActive, c.patches);
        EXPECT_DOUBLE_EQ(v.patchSize.value, c.patchSize);
        EXPECT_DOUBLE_EQ(v.patchSize.maximum, c.patchMaximum);
        EXPECT_DOUBLE_EQ(v.lfCut, c.lf);
        EXPECT_DOUBLE_EQ(v.remainingLF, 0.05);
        EXPECT_DOUBLE_EQ(v.hfCut, c.hf);
        EXPECT_DOUBLE_EQ(v.sigmaNew, 10);
        EXPECT_TRUE(v.filter && v.filterActive && v.outliers && v.outliersActive && v.invert);
        EXPECT_DOUBLE_EQ(v.outlierSigma, 5);
        EXPECT_EQ(v.resizeFinal, c.final);
        EXPECT_EQ(v.resizeFinalActive, c.final);
        EXPECT_DOUBLE_EQ(v.resizeFinalFactor, c.finalFactor);
        EXPECT_FALSE(v.mpiParallel);
        EXPECT_FALSE(v.mpiNodesActive);
        EXPECT_DOUBLE_EQ(v.mpiNodes, 3);
        EXPECT_EQ(v.testRun, PrepareTestRun::all);   // the test-run choice stays
    }
}

TEST(PrepareSizeChecks, FirstResizeAndPatchSize) {
    const PrepareRecord in = record(4096, 4096);
    PrepareValues v;
    // without a record: the pop-up, nothing changes
    v.patches = true;
    v.patchSize = {3000, 100000};
    EXPECT_EQ(prepareFirstResizeCheck(v, std::nullopt), kPrepareBrowsePopup);
    EXPECT_DOUBLE_EQ(v.patchSize.value, 3000);
    // factor 2 leaves 2048: the patch of 3000 no longer fits, patches go off, the size is held at 2048
    v.resizeFirstFactor = 2;
    EXPECT_EQ(prepareFirstResizeCheck(v, in), "");
    EXPECT_FALSE(v.patches);
    EXPECT_FALSE(v.patchesActive);
    EXPECT_DOUBLE_EQ(v.patchSize.maximum, 2048);
    EXPECT_DOUBLE_EQ(v.patchSize.value, 2048);
    // a patch that fits stays on
    v.patches = v.patchesActive = true;
    v.patchSize.value = 512;
    v.resizeFirstFactor = 4;
    prepareFirstResizeCheck(v, in);
    EXPECT_TRUE(v.patches);
    EXPECT_DOUBLE_EQ(v.patchSize.maximum, 1024);
    EXPECT_DOUBLE_EQ(v.patchSize.value, 512);

    // the patch-size check divides only while the first resize is on
    struct Case {
        bool first, patches;
        double size, wantSize, wantMaximum;
    };
    for (const Case& c : {Case{true, true, 5000, 1024, 1024}, Case{false, true, 5000, 4096, 4096},
                          Case{true, false, 5000, 5000, 77}, Case{true, true, 0, 0, 77}}) {
        PrepareValues p;
        p.resizeFirst = c.first;
        p.resizeFirstFactor = 4;
        p.patches = c.patches;
        p.patchSize = {c.size, 77};
        preparePatchSizeCheck(p, in);
        EXPECT_DOUBLE_EQ(p.patchSize.value, c.wantSize);
        EXPECT_DOUBLE_EQ(p.patchSize.maximum, c.wantMaximum);
    }
    // the field's own callback keeps the value within 1 and its maximum
    PrepareValues p;
    p.patches = true;
    p.patchSize = {-5, 100};
    preparePatchSizeChanged(p, std::nullopt);
    EXPECT_DOUBLE_EQ(p.patchSize.value, 1);
}

TEST(PrepareSizeChecks, FilterAdjustmentDividesWhereTheResetMultiplies) {
    const PrepareAuto a = autoValues();
    PrepareValues v;
    prepareAutomatic(v, record(4096, 4096), a);
    EXPECT_DOUBLE_EQ(v.lfCut, 0.2);
    // switched off: the plain cut-offs; on again with factor 4: divided by 4
    v.resizeFirst = false;
    prepareResizeFirstToggled(v, record(4096, 4096), a);
    EXPECT_FALSE(v.resizeFirstActive);
    EXPECT_DOUBLE_EQ(v.lfCut, 0.05);
    EXPECT_DOUBLE_EQ(v.hfCut, 0.25);
    v.resizeFirst = true;
    EXPECT_EQ(prepareResizeFirstToggled(v, record(4096, 4096), a), "");
    EXPECT_TRUE(v.resizeFirstActive);
    EXPECT_DOUBLE_EQ(v.lfCut, 0.0125);
    EXPECT_DOUBLE_EQ(v.hfCut, 0.0625);
    EXPECT_DOUBLE_EQ(v.remainingLF, 0.05);
    // a factor below 1 divides by 1
    v.resizeFirstFactor = 0;
    prepareAdjustFilter(v, a);
    EXPECT_DOUBLE_EQ(v.lfCut, 0.05);
}

TEST(PrepareTestRunSpinners, PresetAndRangeGuard) {
    PrepareValues v;
    EXPECT_FALSE(prepareTestRunPreset(v, std::nullopt));
    EXPECT_DOUBLE_EQ(v.testSingle.maximum, 2147483647);   // nothing preset
    ASSERT_TRUE(prepareTestRunPreset(v, record(64, 64, 1)));
    EXPECT_DOUBLE_EQ(v.testSingle.value, 1);
    EXPECT_DOUBLE_EQ(v.testSingle.maximum, 1);
    EXPECT_DOUBLE_EQ(v.rangeFirst.value, 1);
    EXPECT_DOUBLE_EQ(v.rangeFirst.maximum, 1);
    EXPECT_DOUBLE_EQ(v.rangeLast.value, 1);
    EXPECT_DOUBLE_EQ(v.rangeLast.maximum, 1);
    ASSERT_TRUE(prepareTestRunPreset(v, record(64, 64, 10)));
    EXPECT_DOUBLE_EQ(v.rangeFirst.maximum, 9);
    EXPECT_DOUBLE_EQ(v.rangeLast.value, 2);
    EXPECT_DOUBLE_EQ(v.rangeLast.maximum, 10);

    struct Case {
        double first, last, want;
    };
    for (const Case& c : {Case{5, 2, 1}, Case{3, 1, 1}, Case{1, 1, 1}, Case{4, 6, 4}, Case{6, 6, 5}}) {
        v.rangeFirst.value = c.first;
        v.rangeLast.value = c.last;
        prepareRangeGuard(v);
        EXPECT_DOUBLE_EQ(v.rangeFirst.value, c.want) << c.first << " to " << c.last;
    }
}

TEST(PrepareDovranceAnswers, ListsOfTheRunAndTheMicrographAnswer) {
    PrepareValues v;
    v.input = "mics";
    v.filter = false;
    v.invert = false;
    // nothing set, the constructor's test run on micrograph 1: 12 lines with the head
    EXPECT_EQ(prepareAnswers(v, true), (std::vector<std::string>{"mics,1,1", "NO", "1", "0", "NO", "NO", "1", "NO", "*"}));

    // filter and outliers, no MPI: 18 lines with the head
    v.filter = v.outliers = true;
    v.lfCut = 0.2;
    v.remainingLF = 0.05;
    v.hfCut = 1;
    v.sigmaNew = 10;
    v.outlierSigma = 5;
    v.resizeFirst = true;
    v.resizeFirstFactor = 4.9;
    v.patches = true;
    v.patchSize.value = 512;
    v.resizeFinal = true;
    v.resizeFinalFactor = 2;
    v.invert = true;
    v.testRun = PrepareTestRun::all;
    const std::vector<std::string> filtered = {"mics", "NO", "4", "512", "YES", "0.2", "0.05", "1", "10",
                                               "YES", "5", "YES", "2", "NO", "*"};
    EXPECT_EQ(prepareAnswers(v, true), filtered);
    // MPI: 19 lines, the nodes only while the left pane is shown
    v.mpiParallel = true;
    v.mpiNodes = 3;
    EXPECT_EQ(prepareAnswers(v, true), (std::vector<std::string>{"mics", "NO", "4", "512", "YES", "0.2", "0.05", "1",
                                                                  "10", "YES", "5", "YES", "2", "YES", "3", "*"}));
    EXPECT_EQ(prepareAnswers(v, false), filtered);
    // the filter without outliers
    v.outliers = false;
    v.mpiParallel = false;
    EXPECT_EQ(prepareAnswers(v, true)[9], "NO");
    EXPECT_EQ(prepareAnswers(v, true)[10], "YES");

    // the fourth answer: the test-run locations as whole numbers in full
    struct Case {
        PrepareTestRun run;
        double single, first, last;
        const char* want;
    };
    for (const Case& c : {Case{PrepareTestRun::single, 1, 1, 2, "mics,1,1"},
                          Case{PrepareTestRun::range, 1, 3, 5, "mics,3,5"},
                          Case{PrepareTestRun::single, 1000000, 1, 2, "mics,1000000,1000000"},
                          Case{PrepareTestRun::range, 1, 1999999, 2147483647, "mics,1999999,2147483647"},
                          Case{PrepareTestRun::all, 7, 3, 5, "mics"}, Case{PrepareTestRun::none, 7, 3, 5, "mics"}}) {
        v.testRun = c.run;
        v.testSingle.value = c.single;
        v.rangeFirst.value = c.first;
        v.rangeLast.value = c.last;
        EXPECT_EQ(prepareMicrographAnswer(v), c.want);
    }
}

TEST(PrepareInputChoice, PresetOrderAndInputCheck) {
    const std::map<std::string, std::string> keys = {{"0080_MICROGRAPH_MOVIE_ALIGNED", "gone"},
                                                     {"0040_MICROGRAPH_CAMERA_CORRECTED", "corrected"},
                                                     {"0070_MICROGRAPH_MOVIE_NORM", "norm"},
                                                     {"0030_MICROGRAPH_INPUT", "raw"},
                                                     {"0100_MICROGRAPH_MOVIE_SUMS", "sums"}};
    const auto read = [&](const std::string& k) {
        const auto it = keys.find(k);
        return it == keys.end() ? std::string() : it->second;
    };
    std::set<std::string> present = {"corrected", "norm", "raw", "sums"};
    const auto exists = [&](const std::string& n) { return present.count(n) != 0; };
    EXPECT_EQ(preparePresetInput(read, exists), "corrected");
    present.erase("corrected");
    EXPECT_EQ(preparePresetInput(read, exists), "norm");
    present = {"sums"};   // the movie sums never preset the input
    EXPECT_EQ(preparePresetInput(read, exists), "");

    // the check: the pair test decides, the alert names the base of the last path component
    present = {"mics.hed", "dir.d/mics"};
    EXPECT_EQ(prepareInputCheck("", exists), "");
    EXPECT_EQ(prepareInputCheck("mics.hed", exists), "");
    EXPECT_EQ(prepareInputCheck("other.hed", exists), "**ERROR: KORVEX input micrograph file not found: other\n");
    EXPECT_EQ(prepareInputCheck("dir.d/other", exists), "**ERROR: KORVEX input micrograph file not found: dir.d/other\n");
}

TEST(PrepareResultStep, PlanOfTheDisplaysAndTheSummary) {
    PrepareValues v;
    v.testRun = PrepareTestRun::range;
    v.rangeFirst.value = 3;
    v.rangeLast.value = 5;
    const PrepareRecord in = record(1024, 1024, 10, 7);
    // three images of the input's size, no patches: linked, the top without controls
    PrepareResultPlan p = prepareResultPlan(v, in, record(1024, 1024, 3, 1));
    EXPECT_EQ(p.expected, 3);
    EXPECT_TRUE(p.linked);
    EXPECT_FALSE(p.topControls);
    EXPECT_EQ(p.inputWidth, 0);
    EXPECT_EQ(p.inputHeight, 0);
    EXPECT_EQ(p.summary, "Size = 1024x1024, Images = 3");
    EXPECT_NE(p.bottomTooltip.find("final manipulated selected micrograph is shown"), std::string::npos);
    // another count: not linked
    p = prepareResultPlan(v, in, record(1024, 1024, 4, 0));
    EXPECT_FALSE(p.linked);
    EXPECT_TRUE(p.topControls);
    // resized output: the input shown at the output's pixels per line and lines; frames shown
    p = prepareResultPlan(v, in, record(256, 512, 3, 7));
    EXPECT_TRUE(p.linked);
    EXPECT_EQ(p.inputWidth, 512);
    EXPECT_EQ(p.inputHeight, 256);
    EXPECT_EQ(p.summary, "Size = 512x256, Images = 3, Frames per movie = 7");
    // patches: never linked, the input at its own size, the patch tooltip
    v.patches = true;
    p = prepareResultPlan(v, in, record(256, 256, 3, 1));
    EXPECT_FALSE(p.linked);
    EXPECT_TRUE(p.topZoomOne);
    EXPECT_EQ(p.inputWidth, 0);
    EXPECT_NE(p.bottomTooltip.find("micrograph patch is shown"), std::string::npos);
    // no input record: nothing linked, no forced size, no count compared
    v.patches = false;
    v.testRun = PrepareTestRun::all;
    p = prepareResultPlan(v, std::nullopt, record(256, 256, 0, 1));
    EXPECT_FALSE(p.linked);
    EXPECT_EQ(p.expected, 0);
    EXPECT_EQ(p.inputWidth, 0);
    // all micrographs: the input's count; one micrograph: 1
    EXPECT_EQ(prepareResultPlan(v, in, record(1024, 1024, 10)).expected, 10);
    EXPECT_TRUE(prepareResultPlan(v, in, record(1024, 1024, 10)).linked);
    v.testRun = PrepareTestRun::single;
    EXPECT_EQ(prepareResultPlan(v, in, record(1024, 1024, 10)).expected, 1);
}
