// The camera-correction page's rules as plain data, without widgets: the layout of the panes by
// method and mode, the visible result tabs and their labels, the answers typed into halvorn, the
// run names stored with the page, and the sigma window the spinners take from the histogram of
// the micrograph sigmas.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The page's method: camera normalisation with one of its modes, or division by a gain reference.
enum class CameraMethod { normalisation, gain };

// The normalisation modes, numbered as KorvexCameraCorrectionMiddle::Mode() gives them.
enum class CameraMode { none = 0, measure = 1, correct = 2, measureAndCorrect = 3 };

// Mode() of the three mode buttons: the first one on, in the order Measure, Correct, Measure and
// Correct; none when all are off.
CameraMode cameraMode(bool measureOn, bool correctOn, bool measureAndCorrectOn);

// The groups of the left pane that the method and mode show or hide.
enum class CameraFileGroup {
    inputAverage,
    inputSigma,
    outputAverage,
    outputSigma,
    outputCorrected,
    inputGainReference,
    outputGainCorrected
};

// Where the camera run button goes: 10 pixels below the camera-statistics group or below the
// method group.
enum class RunButtonPlace { belowFindStatistics, belowMethod };

// The panes' layout for one method and mode.
struct CameraLayout {
    bool modeGroupActive = true;
    bool micrographStatisticsShown = false;
    bool findStatisticsShown = false;
    bool findStatisticsActive = false;
    bool runButtonShown = true;      // the camera run button
    bool gainRunButtonShown = false;
    RunButtonPlace runButtonPlace = RunButtonPlace::belowMethod;
    std::string runButtonLabel;      // empty for the gain method (the button is hidden)
    std::string runButtonTooltip;
    bool runButtonActive = false;
    std::vector<CameraFileGroup> shownGroups;   // left pane, in the order they are shown
    std::vector<CameraFileGroup> hiddenGroups;
};

// The layout of the method and, for normalisation, of the mode (`none` lays out as "Correct",
// the mode at start).
CameraLayout cameraLayout(CameraMethod method, CameraMode mode);

// The outlier choice: "Use all micrographs" makes the sigma rows inactive and the run button
// active; "Ignore outliers" makes the rows active and the button active exactly when the
// micrograph statistics of the input exist.
struct OutlierChoice {
    bool sigmaGroupActive = false;
    bool runButtonActive = false;
};
OutlierChoice outlierChoice(bool useAllMicrographs, bool statisticsExist);

// The result tabs of the right pane, in the order they are built.
enum class CameraTab {
    inputMicrographs,
    micrographStatistics,
    cameraStatistics,
    cameraCorrected,
    average,
    sigma,
    gain,
    gainCorrected
};

// Every tab in the order it is built.
const std::vector<CameraTab>& cameraTabsInOrder();
// The tabs shown for the method and mode, in order, the input micrographs first.
std::vector<CameraTab> visibleCameraTabs(CameraMethod method, CameraMode mode);
// A tab's label when built, its label when another tab is selected, its label while selected,
// and its tooltip.
const char* cameraTabBuiltLabel(CameraTab tab);
const char* cameraTabShortLabel(CameraTab tab);
const char* cameraTabLongLabel(CameraTab tab);
const char* cameraTabTooltip(CameraTab tab);

// What the run sends halvorn.
enum class CameraRequest { calculateStatistics, statisticsFromHeader, measure, correct, measureAndCorrect, gain };

// The values of the page that the answers take.
struct CameraAnswerValues {
    std::string micrographs;
    std::string cameraAverage, cameraSigma;   // "Correct"
    std::string gainReference;                // gain correction
    bool useAllMicrographs = false;
    double minimumSigma = 1.0, maximumSigma = 1.0;
};

// halvorn's answers after the work-flow head, the last one "*".
std::vector<std::string> cameraAnswers(CameraRequest request, const CameraAnswerValues& values);

// The run name stored with the page after a good run: "MicrographStatisticsOnly" for a statistics
// button, otherwise by the mode, "GAIN_CORRECTION" for the gain run.
std::string cameraRunName(CameraRequest request);
// The request a stored run name stands for; none for an unknown or empty name.
std::optional<CameraRequest> cameraRequestOfRunName(const std::string& name);

// One spinner's range, value and step.
struct SpinnerRange {
    double minimum = 0, maximum = 0, value = 0, step = 0;
};

// The two spinners of the sigma window.
struct SigmaSpinners {
    SpinnerRange lower, upper;
    bool decimals = false;   // the text inputs take decimals (the step has a fractional part)
};

// The window the spinners take from the bars of the sigma histogram (their x values in order):
// with n bars of width b (the distance of the first two), the lower value is the smallest x plus
// 0.3 n bars, the upper the smallest x plus 0.7 n bars, each count rounded to the nearest whole
// number, halves up; the lower spinner runs from the smallest x to one bar below the upper value,
// the upper from one bar above the lower value to the largest x, both in steps of b. None (the
// spinners stay) for fewer than three bars, all x values equal or a width of 0.
std::optional<SigmaSpinners> sigmaWindowOfBars(const std::vector<double>& x);

// The same from a PLT file of the histogram; none when it cannot be read (`message` then says
// why) or holds no window.
std::optional<SigmaSpinners> sigmaWindowOfPltFile(const std::string& name, std::string& message);

// The lower spinner set to `value` by the user: a value not below the upper one goes back to the
// lower spinner's minimum; the upper spinner's minimum becomes the lower value plus the lower step.
void lowerSigmaChanged(SigmaSpinners& s, double value);
// The upper spinner set to `value`: when the lower value is not below it, it goes to the upper
// spinner's maximum; the lower spinner's maximum becomes the upper value minus the lower step.
void upperSigmaChanged(SigmaSpinners& s, double value);
