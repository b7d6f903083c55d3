/*
 * Turns the state of the camera-correction page into decisions that need no widget: the groups,
 * tabs and buttons a method and mode call for, the list of answers for a run, the run names kept
 * with the page and the ranges of the two sigma spinners. The functions keep no changing state of
 * their own, and the spinner functions alter only the SigmaSpinners passed in. A sigma window
 * starts in sigmaWindowOfBars; each later move of a spinner goes through lowerSigmaChanged or
 * upperSigmaChanged, which also shift the near limit of the other spinner.
 */
#include "pages/import/camera_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plot/plt_reader.h"
#include "shell/utilities.h"

CameraMode cameraMode(bool measureOn, bool correctOn, bool measureAndCorrectOn) {
    if (measureOn) return CameraMode::measure;
    if (correctOn) return CameraMode::correct;
    if (measureAndCorrectOn) return CameraMode::measureAndCorrect;
    return CameraMode::none;
}

// Each path names every CameraFileGroup exactly once, either as shown or as hidden, so a caller
// that applies both lists leaves no group as an earlier mode had it. A new group has to be added
// to each path for this to stay true.
CameraLayout cameraLayout(CameraMethod method, CameraMode mode) {
    using G = CameraFileGroup;
    CameraLayout l;
    if (method == CameraMethod::gain) {
        l.modeGroupActive = false;
        l.runButtonShown = false;
        l.gainRunButtonShown = true;
        l.shownGroups = {G::inputGainReference, G::outputGainCorrected};
        l.hiddenGroups = {G::outputAverage, G::inputAverage, G::outputSigma, G::inputSigma, G::outputCorrected};
        return l;
    }
    // In both measuring modes the run button keeps its default of inactive: the micrograph
    // statistics or the choice of all micrographs turn it on later. The correct layout has nothing
    // to wait for and sets it active itself.
    if (mode == CameraMode::measure || mode == CameraMode::measureAndCorrect) {
        const bool correct = mode == CameraMode::measureAndCorrect;
        l.micrographStatisticsShown = true;
        l.findStatisticsShown = true;
        l.runButtonPlace = RunButtonPlace::belowFindStatistics;
        l.runButtonLabel = correct ? "Measure and Correct" : "Measure";
        l.runButtonTooltip = correct ? "Measure the camera statistics and camera correct the input micrographs."
                                     : "Measure the camera statistics using the input micrographs. No correction is "
                                       "performed.";
        if (correct) {
            l.shownGroups = {G::outputAverage, G::outputSigma, G::outputCorrected};
            l.hiddenGroups = {G::inputAverage, G::inputSigma};
        } else {
            l.shownGroups = {G::outputAverage, G::outputSigma};
            l.hiddenGroups = {G::inputAverage, G::inputSigma, G::outputCorrected};
        }
    } else {
        l.runButtonLabel = "Correct";
        l.runButtonTooltip =
            "Camera correct the input micrographs.\n\nThe camera statistics has to be available in two input image "
            "files: the camera statistics average and the camera statistics sigma file.";
        l.runButtonActive = true;
        l.shownGroups = {G::inputAverage, G::inputSigma, G::outputCorrected};
        l.hiddenGroups = {G::outputAverage, G::outputSigma};
    }
    // The gain groups go whatever the camera mode.
    l.hiddenGroups.push_back(G::inputGainReference);
    l.hiddenGroups.push_back(G::outputGainCorrected);
    return l;
}

OutlierChoice outlierChoice(bool useAllMicrographs, bool statisticsExist) {
    if (useAllMicrographs) return {false, true};
    return {true, statisticsExist};
}

namespace {

struct TabTexts {
    CameraTab tab;
    const char* built;
    const char* shortLabel;
    const char* longLabel;
    const char* tooltip;
};

// The rows stand in the order of the CameraTab enumerators, because texts() uses the enumerator's
// number as the index. A row out of place would give a tab the labels and tooltip of another.
const TabTexts kTabs[] = {
    {CameraTab::inputMicrographs, "Input Micrographs", "Input Micrographs", "Input Micrographs",
     "The selected input (raw) micrograph is shown here.\n\nYou can toggle between the two displayed images to see "
     "the differences between the input and the camera corrected micrograph.\n\nUse 'Location' to display another "
     "micrograph."},
    {CameraTab::micrographStatistics, "Micrograph Statistics", "Micrograph Statistic", "Micrograph Statistic",
     "The micrograph statistics (histogram of sigma values) is shown here."},
    {CameraTab::cameraStatistics, "Camera Statistics", "Camera Statistics", "Camera Statistics",
     "The camera statistics (histograms of average and sigma of all micrographs) is shown here."},
    {CameraTab::cameraCorrected, "Corrected Micrographs", "Corrected Micrographs", "Camera Corrected Micrographs",
     "The camera corrected selected micrograph is shown here.\n\nYou can toggle between the two displayed images to "
     "see the differences between the input and the camera corrected micrograph.\n\nUse 'Location' to display "
     "another micrograph."},
    {CameraTab::average, "Average", "Average", "Statistics Average File",
     "The camera statistics average image is shown here."},
    {CameraTab::sigma, "Sigma", "Sigma", "Statistics Sigma File", "The camera statistics sigma file is shown here."},
    {CameraTab::gain, "Gain", "Gain", "Gain Reference File", "The gain reference file is shown here."},
    {CameraTab::gainCorrected, "Corrected Micrographs", "Corrected Micrographs", "Gain Corrected Micrographs",
     "The gain corrected selected micrograph is shown here.\n\nYou can toggle between the two displayed images to see "
     "the differences between the input and the gain corrected micrograph.\n\nUse 'Location' to display another "
     "micrograph."},
};

const TabTexts& texts(CameraTab tab) { return kTabs[static_cast<int>(tab)]; }

}  // namespace

const std::vector<CameraTab>& cameraTabsInOrder() {
    // Built from the table on the first call and kept, so the returned reference stays good for
    // the whole run of the program.
    static const std::vector<CameraTab> order = [] {
        std::vector<CameraTab> v;
        for (const TabTexts& t : kTabs) v.push_back(t.tab);
        return v;
    }();
    return order;
}

std::vector<CameraTab> visibleCameraTabs(CameraMethod method, CameraMode mode) {
    using T = CameraTab;
    if (method == CameraMethod::gain) return {T::inputMicrographs, T::gainCorrected, T::gain};
    switch (mode) {
        case CameraMode::measure:
            return {T::inputMicrographs, T::micrographStatistics, T::cameraStatistics, T::average, T::sigma};
        case CameraMode::measureAndCorrect:
            return {T::inputMicrographs, T::micrographStatistics, T::cameraStatistics, T::cameraCorrected,
                    T::average,          T::sigma};
        // Takes correct and none alike, as cameraLayout does.
        default:
            return {T::inputMicrographs, T::cameraCorrected, T::average, T::sigma};
    }
}

const char* cameraTabBuiltLabel(CameraTab tab) { return texts(tab).built; }
const char* cameraTabShortLabel(CameraTab tab) { return texts(tab).shortLabel; }
const char* cameraTabLongLabel(CameraTab tab) { return texts(tab).longLabel; }
const char* cameraTabTooltip(CameraTab tab) { return texts(tab).tooltip; }

std::vector<std::string> cameraAnswers(CameraRequest request, const CameraAnswerValues& v) {
    std::vector<std::string> a;
    // Appends the outlier answers to `a`, so it may run only after `a` has been assigned, since
    // the assignment replaces the whole list. With all micrographs in use, a measure run gives
    // CAMERA_STATISTICS_ONLY, the micrographs, NO, YES and *; otherwise YES, the kind of limit and
    // "lower,upper" stand in place of the NO.
    auto outliers = [&] {
        if (v.useAllMicrographs) {
            a.push_back("NO");
            return;
        }
        a.push_back("YES");
        a.push_back("MINIMUM_MAXIMUM_SIGMA");
        // ToString gives one buffer for every call: the first text is copied before the second.
        const std::string lower = ToString(v.minimumSigma);
        a.push_back(lower + "," + ToString(v.maximumSigma));
    };
    switch (request) {
        case CameraRequest::calculateStatistics:
        case CameraRequest::statisticsFromHeader:
            a = {"MICROGRAPH_STATISTICS_ONLY",
                 request == CameraRequest::calculateStatistics ? "CALCULATE_STATISTICS" : "READ_FROM_HEADER",
                 v.micrographs};
            break;
        case CameraRequest::measure:
        case CameraRequest::measureAndCorrect:
            a = {request == CameraRequest::measure ? "CAMERA_STATISTICS_ONLY" : "MEASURE_AND_CORRECT", v.micrographs};
            outliers();
            break;
        case CameraRequest::correct:
            a = {"CORRECT_ONLY", v.micrographs, v.cameraAverage, v.cameraSigma};
            break;
        case CameraRequest::gain:
            a = {"GAIN_CORRECTION", v.micrographs, v.gainReference};
            break;
    }
    a.push_back("YES");
    a.push_back("*");
    return a;
}

namespace {

struct RunName {
    CameraRequest request;
    const char* name;
};

// The stored name of each request; both statistics buttons store one name, which stands for the
// calculated statistics when loaded (the two give the same display).
const RunName kRunNames[] = {
    {CameraRequest::calculateStatistics, "MicrographStatisticsOnly"},
    {CameraRequest::statisticsFromHeader, "MicrographStatisticsOnly"},
    {CameraRequest::measure, "CAMERA_CORRECTION_MODE_MEASURE_ONLY"},
    {CameraRequest::correct, "CAMERA_CORRECTION_MODE_CORRECT_ONLY"},
    {CameraRequest::measureAndCorrect, "CAMERA_CORRECTION_MODE_MEASURE_AND_CORRECT"},
    {CameraRequest::gain, "GAIN_CORRECTION"},
};

}  // namespace

std::string cameraRunName(CameraRequest request) {
    for (const RunName& r : kRunNames)
        if (r.request == request) return r.name;
    return {};
}

std::optional<CameraRequest> cameraRequestOfRunName(const std::string& name) {
    // The first match wins, so the row of calculateStatistics has to stay above the one of
    // statisticsFromHeader, which has the same name.
    for (const RunName& r : kRunNames)
        if (name == r.name) return r.request;
    return std::nullopt;
}

namespace {

// A number to six significant digits: the precision of the histogram's single-precision x values
// and of the answer the spinner values become, so that a bin width of 0.35 read as 0.3500000238
// shows and steps as 0.35.
double sixDigits(double v) {
    char text[32];
    // Printing and reading back use the same locale, so the decimal sign agrees. The longest text
    // of this format, with sign and exponent, fits well within the 32 characters.
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::strtod(text, nullptr);
}

}  // namespace

// Ten bars from 1 to 5.5 have the width 0.5 and give the counts 3 and 7: the lower value is 1 + 3
// * 0.5 = 2.5 with the range 1 to 4, the upper value 1 + 7 * 0.5 = 4.5 with the range 3 to 5.5.
std::optional<SigmaSpinners> sigmaWindowOfBars(const std::vector<double>& x) {
    if (x.size() < 3) return std::nullopt;
    const double minX = sixDigits(*std::min_element(x.begin(), x.end()));
    const double maxX = sixDigits(*std::max_element(x.begin(), x.end()));
    const double b = sixDigits(std::fabs(x[1] - x[0]));
    // Written as !(b > 0) so that a width that is not a number is turned away too; the test b <= 0
    // would let it through.
    if (!(maxX != minX) || !(b > 0) || !std::isfinite(b)) return std::nullopt;
    // 0.3 n and 0.7 n to the nearest whole number, halves up, in whole numbers.
    const auto n = static_cast<std::int64_t>(x.size());
    // Five bars give (15 + 5) / 10 = 2 and (35 + 5) / 10 = 4. The least number allowed, three,
    // gives 1 and 2, so the lower value starts at least one bar below the upper one.
    const std::int64_t lo = (3 * n + 5) / 10, hi = (7 * n + 5) / 10;
    const double lower = sixDigits(minX + static_cast<double>(lo) * b);
    const double upper = sixDigits(minX + static_cast<double>(hi) * b);
    SigmaSpinners s;
    s.lower = {minX, sixDigits(upper - b), lower, b};
    s.upper = {sixDigits(lower + b), maxX, upper, b};
    // A width of 0.5 asks for decimals, a width of 2 does not.
    s.decimals = b != std::floor(b);
    return s;
}

std::optional<SigmaSpinners> sigmaWindowOfPltFile(const std::string& name, std::string& message) {
    imPlot data;
    message.clear();
    // A result of zero or less counts as a failure only when no x values arrived; points that were
    // read before a problem are still used.
    if (readPltFile(name, 0, data, message) <= 0 && data.xValues.empty()) {
        if (message.empty()) message = "No points in the PLT file " + name;
        return std::nullopt;
    }
    return sigmaWindowOfBars(data.xValues);
}

// With the range from 1, an upper value of 4.5 and the step 0.5, a value of 3 is kept and the
// upper minimum becomes 3.5. A value of 4.5 is not below the upper one, so the lower value returns
// to 1 and the upper minimum becomes 1.5.
void lowerSigmaChanged(SigmaSpinners& s, double value) {
    s.lower.value = value < s.upper.value ? value : s.lower.minimum;
    s.upper.minimum = s.lower.value + s.lower.step;
}

void upperSigmaChanged(SigmaSpinners& s, double value) {
    s.upper.value = s.lower.value < value ? value : s.upper.maximum;
    s.lower.maximum = s.upper.value - s.lower.step;
}
