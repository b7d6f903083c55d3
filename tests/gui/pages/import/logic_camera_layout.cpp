// The camera-correction page's layout as data: the panes by method and mode, the outlier choice,
// the visible tabs and their labels, halvorn's answers and the stored run names.
#include "pages/import/camera_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using G = CameraFileGroup;
using T = CameraTab;

// One row of the layout table. place, label and runActive are compared only when runShown is true,
// so a row without the run button can hold filler there. shown and tabs are compared as whole
// vectors, so their order is part of the expectation.
struct LayoutCase {
    const char* name;
    CameraMethod method;
    CameraMode mode;
    bool modeGroupActive, micrographStatistics, findStatistics, runShown, gainRunShown;
    RunButtonPlace place;
    const char* label;
    bool runActive;
    std::vector<G> shown;
    std::vector<T> tabs;
};

// The table is a function-local static, built at the first call and then returned by reference. A
// row that hides the run button, as "gain" does, still has to give place, label and runActive
// because the rows are filled by position.
const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"measure", CameraMethod::normalisation, CameraMode::measure, true, true, true, true, false,
         RunButtonPlace::belowFindStatistics, "Measure", false, {G::outputAverage, G::outputSigma},
         {T::inputMicrographs, T::micrographStatistics, T::cameraStatistics, T::average, T::sigma}},
        {"correct", CameraMethod::normalisation, CameraMode::correct, true, false, false, true, false,
         RunButtonPlace::belowMethod, "Correct", true, {G::inputAverage, G::inputSigma, G::outputCorrected},
         {T::inputMicrographs, T::cameraCorrected, T::average, T::sigma}},
        {"measure and correct", CameraMethod::normalisation, CameraMode::measureAndCorrect, true, true, true, true,
         false, RunButtonPlace::belowFindStatistics, "Measure and Correct", false,
         {G::outputAverage, G::outputSigma, G::outputCorrected},
         {T::inputMicrographs, T::micrographStatistics, T::cameraStatistics, T::cameraCorrected, T::average,
          T::sigma}},
        {"no mode lays out as correct", CameraMethod::normalisation, CameraMode::none, true, false, false, true, false,
         RunButtonPlace::belowMethod, "Correct", true, {G::inputAverage, G::inputSigma, G::outputCorrected},
         {T::inputMicrographs, T::cameraCorrected, T::average, T::sigma}},
        // the mode does not matter to the gain method
        {"gain", CameraMethod::gain, CameraMode::measure, false, false, false, false, true, RunButtonPlace::belowMethod,
         "", false, {G::inputGainReference, G::outputGainCorrected}, {T::inputMicrographs, T::gainCorrected, T::gain}},
    };
    return cases;
}

TEST(CameraPageLayout, PanesAndTabsByMethodAndMode) {
    // The split into shown and hidden is checked only for the groups listed here, so a group added
    // to the page has to be added to this list as well.
    const std::vector<G> all = {G::inputAverage, G::inputSigma, G::outputAverage, G::outputSigma,
                                G::outputCorrected, G::inputGainReference, G::outputGainCorrected};
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        const CameraLayout l = cameraLayout(c.method, c.mode);
        EXPECT_EQ(l.modeGroupActive, c.modeGroupActive);
        EXPECT_EQ(l.micrographStatisticsShown, c.micrographStatistics);
        EXPECT_EQ(l.findStatisticsShown, c.findStatistics);
        EXPECT_FALSE(l.findStatisticsActive);   // a statistics run or the outlier choice activates it
        EXPECT_EQ(l.runButtonShown, c.runShown);
        EXPECT_EQ(l.gainRunButtonShown, c.gainRunShown);
        // For "gain" this is false, so its belowMethod, "" and false are never compared with the
        // layout.
        if (c.runShown) {
            EXPECT_EQ(l.runButtonPlace, c.place);
            EXPECT_EQ(l.runButtonLabel, c.label);
            EXPECT_EQ(l.runButtonActive, c.runActive);
        }
        // Vector equality covers order, count and content: {inputSigma, inputAverage,
        // outputCorrected} would fail the "correct" row.
        EXPECT_EQ(l.shownGroups, c.shown);
        // every group of the left pane is either shown or hidden, none both
        for (G g : all) {
            // Comparing the count with 1 also catches duplicates. A group listed twice among the
            // shown ones and not among the hidden ones gives false and false, and the check below
            // fails just as it does for a group in both lists or in neither.
            const bool shown = std::count(l.shownGroups.begin(), l.shownGroups.end(), g) == 1;
            const bool hidden = std::count(l.hiddenGroups.begin(), l.hiddenGroups.end(), g) == 1;
            // The cast gives the failure message a number to print, because a scoped enum has no
            // stream output of its own.
            EXPECT_NE(shown, hidden) << static_cast<int>(g);
        }
        EXPECT_EQ(visibleCameraTabs(c.method, c.mode), c.tabs);
    }
    EXPECT_EQ(cameraLayout(CameraMethod::normalisation, CameraMode::measure).runButtonTooltip,
              "Measure the camera statistics using the input micrographs. No correction is performed.");
    EXPECT_EQ(cameraLayout(CameraMethod::normalisation, CameraMode::correct).runButtonTooltip,
              "Camera correct the input micrographs.\n\nThe camera statistics has to be available in two input image "
              "files: the camera statistics average and the camera statistics sigma file.");
    EXPECT_EQ(cameraLayout(CameraMethod::normalisation, CameraMode::measureAndCorrect).runButtonTooltip,
              "Measure the camera statistics and camera correct the input micrographs.");
}

TEST(CameraPageLayout, ModeOfTheButtonsAndTheOutlierChoice) {
    EXPECT_EQ(cameraMode(false, false, false), CameraMode::none);
    // The arguments are the states of the measure, correct and measure-and-correct buttons, and
    // the first one that is on decides. With all three on the result is measure; with the first
    // one off it is correct.
    EXPECT_EQ(cameraMode(true, true, true), CameraMode::measure);
    EXPECT_EQ(cameraMode(false, true, true), CameraMode::correct);
    EXPECT_EQ(cameraMode(false, false, true), CameraMode::measureAndCorrect);
    // "Use all micrographs" runs before any statistics run; "Ignore outliers" needs the statistics
    for (bool stats : {false, true}) {
        // The first argument is the "use all" choice, the second says whether the statistics
        // exist. Both values of the second are tried to show that it has no effect on this choice.
        const OutlierChoice all = outlierChoice(true, stats);
        EXPECT_FALSE(all.sigmaGroupActive);
        EXPECT_TRUE(all.runButtonActive);
        const OutlierChoice ignore = outlierChoice(false, stats);
        EXPECT_TRUE(ignore.sigmaGroupActive);
        // The sigma group is active even without statistics, and the run button alone follows
        // them: stats false gives an inactive button, true an active one.
        EXPECT_EQ(ignore.runButtonActive, stats);
    }
}

TEST(CameraPageTabs, LabelsBuiltShortAndSelected) {
    struct Row {
        T tab;
        const char *built, *shortLabel, *longLabel;
    };
    // The order of the rows matters, because the tabs collected from them are compared with
    // cameraTabsInOrder() at the end. The three labels of a row are the one at building, the short
    // one and the long one of the selected tab.
    const Row rows[] = {
        {T::inputMicrographs, "Input Micrographs", "Input Micrographs", "Input Micrographs"},
        {T::micrographStatistics, "Micrograph Statistics", "Micrograph Statistic", "Micrograph Statistic"},
        {T::cameraStatistics, "Camera Statistics", "Camera Statistics", "Camera Statistics"},
        {T::cameraCorrected, "Corrected Micrographs", "Corrected Micrographs", "Camera Corrected Micrographs"},
        {T::average, "Average", "Average", "Statistics Average File"},
        {T::sigma, "Sigma", "Sigma", "Statistics Sigma File"},
        {T::gain, "Gain", "Gain", "Gain Reference File"},
        {T::gainCorrected, "Corrected Micrographs", "Corrected Micrographs", "Gain Corrected Micrographs"},
    };
    std::vector<T> order;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.built);
        order.push_back(r.tab);
        // The label functions return C strings, so the text has to be compared with STREQ; a plain
        // EQ would compare the pointers.
        EXPECT_STREQ(cameraTabBuiltLabel(r.tab), r.built);
        EXPECT_STREQ(cameraTabShortLabel(r.tab), r.shortLabel);
        EXPECT_STREQ(cameraTabLongLabel(r.tab), r.longLabel);
        // The conversion to std::string makes this a comparison of text and not of addresses.
        EXPECT_NE(std::string(cameraTabTooltip(r.tab)), "");
    }
    EXPECT_EQ(cameraTabsInOrder(), order);
    EXPECT_STREQ(cameraTabTooltip(T::sigma), "The camera statistics sigma file is shown here.");
}

TEST(CameraPageAnswers, EveryRequestAndItsRunName) {
    // useAllMicrographs is not set here. The first lists count on its default being false, since
    // they expect the sigma window to be typed.
    CameraAnswerValues v;
    v.micrographs = "mics";
    v.cameraAverage = "av";
    v.cameraSigma = "sg";
    v.gainReference = "gain";
    v.minimumSigma = 2.5;
    v.maximumSigma = 7.0;
    using A = std::vector<std::string>;
    EXPECT_EQ(cameraAnswers(CameraRequest::calculateStatistics, v),
              (A{"MICROGRAPH_STATISTICS_ONLY", "CALCULATE_STATISTICS", "mics", "YES", "*"}));
    EXPECT_EQ(cameraAnswers(CameraRequest::statisticsFromHeader, v),
              (A{"MICROGRAPH_STATISTICS_ONLY", "READ_FROM_HEADER", "mics", "YES", "*"}));
    // The two limits go into one answer, joined by a comma and without trailing zeros: 2.5 and 7.0
    // become "2.5,7". The "YES" in front of MINIMUM_MAXIMUM_SIGMA announces the window.
    EXPECT_EQ(cameraAnswers(CameraRequest::measure, v),
              (A{"CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5,7", "YES", "*"}));
    EXPECT_EQ(cameraAnswers(CameraRequest::measureAndCorrect, v),
              (A{"MEASURE_AND_CORRECT", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5,7", "YES", "*"}));
    EXPECT_EQ(cameraAnswers(CameraRequest::correct, v), (A{"CORRECT_ONLY", "mics", "av", "sg", "YES", "*"}));
    EXPECT_EQ(cameraAnswers(CameraRequest::gain, v), (A{"GAIN_CORRECTION", "mics", "gain", "YES", "*"}));
    v.useAllMicrographs = true;
    // With all micrographs in use, the three answers "YES", "MINIMUM_MAXIMUM_SIGMA" and "2.5,7"
    // shrink to a single "NO", so the list drops from seven entries to five.
    EXPECT_EQ(cameraAnswers(CameraRequest::measure, v), (A{"CAMERA_STATISTICS_ONLY", "mics", "NO", "YES", "*"}));
    // The window has to be back in the list before entry 4 is read below; without it that entry
    // would be the closing "*".
    v.useAllMicrographs = false;
    v.minimumSigma = 0.1234567;
    v.maximumSigma = 1e7;
    // The limits are written with six significant digits: 0.1234567 is rounded to 0.123457, and
    // 1e7 needs more than six digits and so takes the exponent form 1e+07.
    EXPECT_EQ(cameraAnswers(CameraRequest::measure, v)[4], "0.123457,1e+07");

    // The two statistics requests share one run name, so a name cannot always be turned back into
    // the request it came from.
    const struct {
        CameraRequest request;
        const char* name;
    } names[] = {{CameraRequest::calculateStatistics, "MicrographStatisticsOnly"},
                 {CameraRequest::statisticsFromHeader, "MicrographStatisticsOnly"},
                 {CameraRequest::measure, "CAMERA_CORRECTION_MODE_MEASURE_ONLY"},
                 {CameraRequest::correct, "CAMERA_CORRECTION_MODE_CORRECT_ONLY"},
                 {CameraRequest::measureAndCorrect, "CAMERA_CORRECTION_MODE_MEASURE_AND_CORRECT"},
                 {CameraRequest::gain, "GAIN_CORRECTION"}};
    for (const auto& n : names) {
        EXPECT_EQ(cameraRunName(n.request), n.name);
        // The optional is dereferenced on the next line, so a missing value has to end the test
        // here.
        ASSERT_TRUE(cameraRequestOfRunName(n.name).has_value());
        // The round trip compares names and not requests: "MicrographStatisticsOnly" may come back
        // as either of its two requests and still pass.
        EXPECT_EQ(cameraRunName(*cameraRequestOfRunName(n.name)), n.name);
    }
    EXPECT_FALSE(cameraRequestOfRunName("").has_value());
    // The look-up respects case, so the lower-case form of a valid name gives no request, just as
    // the empty name does.
    EXPECT_FALSE(cameraRequestOfRunName("gain_correction").has_value());
}

}  // namespace
