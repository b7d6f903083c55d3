// The micrograph-preparation page's rules as plain data, without widgets: its values, the
// "Automatic" values derived from dovrance.auto and the input's size, the checks that keep the
// patch size inside the (resized) micrograph, the filter cut-offs after a change of the first
// resize, the test-run spinners, the answers typed into dovrance, the input preset and check, and
// what the result step shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AutoValuesRecord;

// Header record 1 of an image pair as the page reads it.
struct PrepareRecord {
    std::int64_t count = 0;    // IFOL + 1
    std::int64_t lines = 0;    // IXLP
    std::int64_t pixels = 0;   // IYLP
    std::int64_t frames = 0;   // NUMFRAME
    std::int64_t minDim() const { return lines < pixels ? lines : pixels; }
};

// The eight values of dovrance.auto; a key the file lacks is 0. Whole numbers take the leading
// decimal digits of their value ("12abc" is 12), reals the number at its start.
struct PrepareAuto {
    std::int64_t coarseSizeFirst = 0;
    std::int64_t sizePatches = 0;
    double bandpass1 = 0, bandpass2 = 0, bandpass3 = 0;
    double sigmaNew = 0;
    double dustSigmaThreshold = 0;
    std::int64_t coarseSizeFinal = 0;
};
PrepareAuto prepareAutoOf(const AutoValuesRecord& record);

// One spinner or value input: its value and maximum (the minima never change).
struct PrepareNumber {
    double value = 0;
    double maximum = 0;
};

// Which test run: one micrograph, a range, all, or none chosen (a load without any of the three).
enum class PrepareTestRun { none = 0, single = 1, range = 2, all = 3 };

// The page's values as its widgets hold them, with the active state of each group.
struct PrepareValues {
    std::string input;                                  // the input field's text
    bool mpiParallel = false;
    double mpiNodes = 10;
    bool mpiNodesActive = false;
    bool resizeFirst = false;
    double resizeFirstFactor = 2;
    bool resizeFirstActive = true;
    bool patches = false;
    PrepareNumber patchSize{0, 100000};
    bool patchesActive = false;
    bool filter = true;
    bool filterActive = true;
    double lfCut = 0, remainingLF = 0, hfCut = 0;
    double sigmaNew = 0;                                // kept without a widget
    bool outliers = true;
    bool outliersActive = true;
    double outlierSigma = 0;
    bool invert = true;
    bool resizeFinal = false;
    double resizeFinalFactor = 2;
    bool resizeFinalActive = true;
    PrepareTestRun testRun = PrepareTestRun::single;
    PrepareNumber testSingle{1, 2147483647};
    PrepareNumber rangeFirst{1, 2147483646};
    PrepareNumber rangeLast{2, 2147483647};
};

// The pop-up of the first-resize check without an input record.
extern const char* const kPrepareBrowsePopup;

// "Automatic": every value from dovrance.auto and the input's size (the MPI choice to "No" with 3
// nodes); the test-run choice stays. A first target size of 0 or less gives the factor 1; a final
// target size of 0 or less switches the final resize off.
void prepareAutomatic(PrepareValues& v, const PrepareRecord& input, const PrepareAuto& a);

// The test-run spinners from the input's image count; false, with nothing changed, without a record.
bool prepareTestRunPreset(PrepareValues& v, const std::optional<PrepareRecord>& input);

// After a change of the first resize: without a record the pop-up text (nothing changes);
// otherwise the patch size held inside the resized micrograph (patches off when they no longer
// fit) and an empty text.
std::string prepareFirstResizeCheck(PrepareValues& v, const std::optional<PrepareRecord>& input);
// After a change of the patch choice or size: the patch size held inside the (resized) micrograph.
void preparePatchSizeCheck(PrepareValues& v, const std::optional<PrepareRecord>& input);
// The patch-size field's own callback: the check, then the value into its bounds (1 to maximum).
void preparePatchSizeChanged(PrepareValues& v, const std::optional<PrepareRecord>& input);
// The filter cut-offs after a change of the first resize: BANDPASS1 and BANDPASS3 divided by the
// factor in force (1 when the resize is off).
void prepareAdjustFilter(PrepareValues& v, const PrepareAuto& a);
// The range start held below its end.
void prepareRangeGuard(PrepareValues& v);

// The buttons' callbacks: the enabling rules (the first resize also checks and adjusts); the
// first-resize toggle gives the pop-up text of its check, empty when none.
std::string prepareResizeFirstToggled(PrepareValues& v, const std::optional<PrepareRecord>& input, const PrepareAuto& a);
void preparePatchesToggled(PrepareValues& v, const std::optional<PrepareRecord>& input);
void prepareFilterToggled(PrepareValues& v);
void prepareOutliersToggled(PrepareValues& v);
void prepareResizeFinalToggled(PrepareValues& v);
void prepareMpiToggled(PrepareValues& v);

// The fourth answer: the input name, with ",first,first" or ",first,last" for a test run, the
// locations as whole numbers written in full.
std::string prepareMicrographAnswer(const PrepareValues& v);
// dovrance's answers after the work-flow head, from the micrographs to the closing "*"; the MPI
// answers only while the left pane is shown.
std::vector<std::string> prepareAnswers(const PrepareValues& v, bool leftPaneShown);

// The input the page takes on show: the first of the result keys "0080_MICROGRAPH_MOVIE_ALIGNED",
// "0040_MICROGRAPH_CAMERA_CORRECTED", "0070_MICROGRAPH_MOVIE_NORM", "0030_MICROGRAPH_INPUT" whose
// value names an existing pair; empty when none does.
std::string preparePresetInput(const std::function<std::string(const std::string&)>& readKey,
                               const std::function<bool(const std::string&)>& pairExists);
// The alert of the input check when the focus leaves the field: empty when the text is empty or
// names an existing pair (the pair of its base, as the pair test takes it).
std::string prepareInputCheck(const std::string& text, const std::function<bool(const std::string&)>& pairExists);

// The result step's alerts.
std::string prepareMissingResultAlert(const std::string& output);
std::string prepareUnreadableResultAlert(const std::string& output);
extern const char* const kPrepareMissingOutputAlert;   // the load-only check with the final resize on
extern const char* const kPrepareEmptyInputPopup;

// What the result step shows for the output's record 1 and the input's (none: the input field
// holds no record; nothing is linked or compared then).
struct PrepareResultPlan {
    std::int64_t expected = 0;        // the expected image count (0: not known)
    bool linked = false;              // the two displays follow each other
    // Linked after a single or range test run: both counters run over the micrographs prepared
    // (first to last), the result display reading location L - offset of its file.
    int firstLocation = 0, lastLocation = 0, resultOffset = 0;
    int inputWidth = 0, inputHeight = 0;   // the input display's forced size (0, 0: its own)
    bool topControls = true;
    bool topZoomOne = false;          // patches: the top display's size slider set to 1
    std::string topTooltip, bottomTooltip;
    std::string summary;              // the output summary line
};
PrepareResultPlan prepareResultPlan(const PrepareValues& v, const std::optional<PrepareRecord>& input,
                                    const PrepareRecord& output);
