/*
 * Computes the preparation page's settings, command answers and result plan as plain data, without
 * touching a widget. Text from the automatic-values record is first turned into numbers;
 * prepareAutomatic and the check and toggle functions then edit a PrepareValues in place, and
 * prepareAnswers turns the finished one into the answer list. Nothing is remembered between calls,
 * so the caller passes the current values and the input record each time and writes the result
 * back itself. A missing record arrives as an empty optional, which the checks meet by changing
 * nothing or by returning a message.
 */
#include "pages/movie/prepare_logic.h"

#include "pages/common/page_keys.h"
#include "shell/auto_values.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

const char* const kPrepareBrowsePopup = "\nPlease browse for micrograph file to be processed.\n\n";
const char* const kPrepareMissingOutputAlert = "Error opening output file with (final) prepared micrographs";
const char* const kPrepareEmptyInputPopup = "\nPlease browse for files to be prepared.\n\n";

namespace {

// The leading decimal digits (after blanks and a sign) as a whole number, 0 when there are none;
// saturated at the 32-bit range the values are kept in.
std::int64_t prepLeadingWhole(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s) return 0;
    // A number beyond 64 bits comes back from strtoll as its own limit, which the clamp then
    // brings into the 32-bit range: "99999999999" gives 2147483647.
    return std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// The number at the start of the text, so "0.05abc" gives 0.05; text without one, an infinity, a
// NaN and an overflow such as "1e999" give 0. The decimal sign is that of the current C locale.
double prepLeadingReal(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    return end == s || !std::isfinite(v) ? 0.0 : v;
}

// The integer part of a spinner's or field's value.
std::int64_t prepPart(double value) {
    if (!std::isfinite(value)) return 0;
    // Truncates towards zero (-2.7 gives -2) and clamps before the cast, because casting a double
    // outside the 64-bit range is undefined.
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -9.0e18, 9.0e18));
}

std::string prepWhole(double value) { return pageKeyWhole(value); }
std::string prepYesNo(bool on) { return on ? "YES" : "NO"; }

const char* const kPrepTopTooltip =
    "The selected (raw, may be movie aligned) micrograph is shown here.\n\nInspect the differences between the input "
    "and the prepared micrograph to check if preparing the micrographs was done correctly.\n\nUse 'Location' to "
    "display another micrograph.";
const char* const kPrepPatchTooltip =
    "The final manipulated selected micrograph patch is shown here.\n\nInspect the differences between the input and "
    "the prepared micrograph patches to check if preparing the micrographs was done correctly.\n\nUse 'Location' to "
    "display another micrograph patch.";
const char* const kPrepMicrographTooltip =
    "The final manipulated selected micrograph is shown here.\n\nInspect the differences between the input and the "
    "prepared micrograph to check if preparing the micrographs was done correctly.\n\nUse 'Location' to display "
    "another micrograph.";

}  // namespace

// A key that is absent or not a number ends up as 0, and prepareAutomatic reads 0 as "off" for the
// three whole numbers: factor 1, no patches, no final resize.
PrepareAuto prepareAutoOf(const AutoValuesRecord& r) {
    PrepareAuto a;
    a.coarseSizeFirst = prepLeadingWhole(r.value("COARSE_SIZE_FIRST"));
    a.sizePatches = prepLeadingWhole(r.value("SIZE_PATCHES"));
    a.bandpass1 = prepLeadingReal(r.value("BANDPASS1"));
    a.bandpass2 = prepLeadingReal(r.value("BANDPASS2"));
    a.bandpass3 = prepLeadingReal(r.value("BANDPASS3"));
    a.sigmaNew = prepLeadingReal(r.value("SIGMA_NEW"));
    a.dustSigmaThreshold = prepLeadingReal(r.value("DUST_SIGMA_THRESHOLD"));
    a.coarseSizeFinal = prepLeadingWhole(r.value("COARSE_SIZE_FINAL"));
    return a;
}

// Works from one size to the next, so the blocks can't be reordered: the input's smaller side
// gives the first factor, the side after that resize decides on patches, and the patch size then
// held decides on the final resize. Example: a side of 4096 with a first target of 1000 gives
// factor 4 and a side of 1024; patches of 512 fit, and a final target of 256 gives the final
// factor 2.
void prepareAutomatic(PrepareValues& v, const PrepareRecord& input, const PrepareAuto& a) {
    const std::int64_t minDim = input.minDim();
    // The first resize.
    const std::int64_t f = a.coarseSizeFirst > 0 ? minDim / a.coarseSizeFirst : 0;
    // A target larger than the micrograph divides to 0 and counts as 1, which also keeps the
    // division for the patches from dividing by zero.
    const std::int64_t factor = f > 0 ? f : 1;
    if (factor == 1) {
        v.resizeFirst = false;
        v.resizeFirstActive = false;
    } else {
        v.resizeFirst = true;
        v.resizeFirstActive = true;
        v.resizeFirstFactor = static_cast<double>(factor);
    }
    // The patches.
    const std::int64_t n = minDim / factor;
    v.patches = a.sizePatches > 1;
    v.patchesActive = v.patches;
    v.patchSize.value = static_cast<double>(a.sizePatches);
    // Patches need a micrograph larger than they are. Otherwise the size field takes the
    // micrograph's own side, from which the final resize is then worked out.
    if (n <= a.sizePatches) {
        v.patchSize.value = static_cast<double>(n);
        v.patches = false;
        v.patchesActive = false;
    }
    v.patchSize.maximum = static_cast<double>(minDim);
    // The filter and the outliers.
    v.filter = true;
    v.filterActive = true;
    v.lfCut = static_cast<double>(factor) * a.bandpass1;
    v.remainingLF = a.bandpass2;
    v.hfCut = static_cast<double>(factor) * a.bandpass3;
    v.sigmaNew = a.sigmaNew;
    v.outliers = true;
    v.outliersActive = true;
    v.outlierSigma = a.dustSigmaThreshold;
    v.invert = true;
    // The final resize, from the patch (or resized micrograph) size.
    const std::int64_t d = prepPart(v.patchSize.value);
    v.resizeFinal = false;
    v.resizeFinalActive = false;
    if (a.coarseSizeFinal > 0 && a.coarseSizeFinal < d) {
        const std::int64_t g = std::max<std::int64_t>(1, d / a.coarseSizeFinal);
        // Whole-number division: from a size of 1000 a target of 600 gives 1, so the resize stays
        // off and its factor field keeps its earlier value.
        if (g >= 2) {
            v.resizeFinal = true;
            v.resizeFinalActive = true;
            v.resizeFinalFactor = static_cast<double>(g);
        }
    }
    // One processor, 3 nodes when parallel mode is chosen.
    v.mpiNodes = 3;
    v.mpiParallel = false;
    prepareMpiToggled(v);
}

// With 10 images the range becomes 1 to 2 with the limits 9 and 10; with one image both ends and
// all limits are 1.
bool prepareTestRunPreset(PrepareValues& v, const std::optional<PrepareRecord>& input) {
    if (!input) return false;
    const double count = static_cast<double>(input->count);
    v.testSingle = {1, count};
    v.rangeFirst = {1, input->count <= 1 ? 1.0 : count - 1};
    v.rangeLast = {std::min(count, 2.0), count};
    return true;
}

std::string prepareFirstResizeCheck(PrepareValues& v, const std::optional<PrepareRecord>& input) {
    if (!input) return kPrepareBrowsePopup;
    if (!v.patches) return "";
    const std::int64_t k = std::max<std::int64_t>(1, prepPart(v.resizeFirstFactor));
    const std::int64_t limit = input->minDim() / k;
    // Compared before the size is cut below; afterwards it would always fit and the patches would
    // never be switched off. With a side of 4096, factor 4 and patches of 2048 the limit is 1024:
    // the patches go off and the size becomes 1024.
    if (limit < prepPart(v.patchSize.value)) {
        v.patches = false;
        v.patchesActive = false;
    }
    v.patchSize.maximum = static_cast<double>(limit);
    if (prepPart(v.patchSize.value) > limit) v.patchSize.value = static_cast<double>(limit);
    return "";
}

void preparePatchSizeCheck(PrepareValues& v, const std::optional<PrepareRecord>& input) {
    if (!input || !v.patches || prepPart(v.patchSize.value) <= 0) return;
    std::int64_t m = input->minDim();
    if (v.resizeFirst) m /= std::max<std::int64_t>(1, prepPart(v.resizeFirstFactor));
    v.patchSize.maximum = static_cast<double>(m);
    if (prepPart(v.patchSize.value) > m) v.patchSize.value = static_cast<double>(m);
}

void preparePatchSizeChanged(PrepareValues& v, const std::optional<PrepareRecord>& input) {
    preparePatchSizeCheck(v, input);
    if (v.patchSize.value < 0) v.patchSize.value = 1;
    if (v.patchSize.value > v.patchSize.maximum) v.patchSize.value = v.patchSize.maximum;
}

// Starts from the automatic values and not from the fields, so repeated calls don't pile up;
// cut-offs typed by the user are replaced.
void prepareAdjustFilter(PrepareValues& v, const PrepareAuto& a) {
    std::int64_t divisor = 1;
    if (v.resizeFirst) divisor = std::max<std::int64_t>(1, prepPart(v.resizeFirstFactor));
    v.lfCut = a.bandpass1 / static_cast<double>(divisor);
    v.hfCut = a.bandpass3 / static_cast<double>(divisor);
}

void prepareRangeGuard(PrepareValues& v) {
    const std::int64_t last = prepPart(v.rangeLast.value);
    // An end of 5 allows a start up to 4; an end of 1 still allows 1, since locations begin there.
    const double limit = last <= 1 ? 1.0 : static_cast<double>(last - 1);
    if (v.rangeFirst.value > limit) v.rangeFirst.value = limit;
}

// The cut-offs are adjusted whether the box went on or off, and also when the check returns a
// message, since the factor in force has changed either way.
std::string prepareResizeFirstToggled(PrepareValues& v, const std::optional<PrepareRecord>& input, const PrepareAuto& a) {
    std::string popup;
    v.resizeFirstActive = v.resizeFirst;
    if (v.resizeFirst) popup = prepareFirstResizeCheck(v, input);
    prepareAdjustFilter(v, a);
    return popup;
}

void preparePatchesToggled(PrepareValues& v, const std::optional<PrepareRecord>& input) {
    v.patchesActive = v.patches;
    if (v.patches) preparePatchSizeCheck(v, input);
}

void prepareFilterToggled(PrepareValues& v) { v.filterActive = v.filter; }
void prepareOutliersToggled(PrepareValues& v) { v.outliersActive = v.outliers; }
void prepareResizeFinalToggled(PrepareValues& v) { v.resizeFinalActive = v.resizeFinal; }
void prepareMpiToggled(PrepareValues& v) { v.mpiNodesActive = v.mpiParallel; }

std::string prepareMicrographAnswer(const PrepareValues& v) {
    switch (v.testRun) {
    case PrepareTestRun::single:
        return v.input + "," + prepWhole(v.testSingle.value) + "," + prepWhole(v.testSingle.value);
    case PrepareTestRun::range:
        return v.input + "," + prepWhole(v.rangeFirst.value) + "," + prepWhole(v.rangeLast.value);
    default:
        return v.input;
    }
}

// The list carries no labels, so its order matters and its length follows the choices: 9 answers
// with the filter off, 15 with filter and outliers on, one more with MPI. A resize that is off is
// answered by factor 1 and absent patches by size 0, which keeps those places filled.
std::vector<std::string> prepareAnswers(const PrepareValues& v, bool leftPaneShown) {
    std::vector<std::string> a = {prepareMicrographAnswer(v), "NO", v.resizeFirst ? prepWhole(v.resizeFirstFactor) : "1",
                                  v.patches ? prepWhole(v.patchSize.value) : "0", prepYesNo(v.filter)};
    if (v.filter) {
        for (double x : {v.lfCut, v.remainingLF, v.hfCut, v.sigmaNew}) a.push_back(pageKeyReal(x));
        a.push_back(prepYesNo(v.outliers));
        if (v.outliers) a.push_back(pageKeyReal(v.outlierSigma));
    }
    a.push_back(prepYesNo(v.invert));
    a.push_back(v.resizeFinal ? prepWhole(v.resizeFinalFactor) : "1");
    // A hidden left pane turns a stored "Yes" into NO, and the node count is left out with it.
    const bool mpi = leftPaneShown && v.mpiParallel;
    a.push_back(prepYesNo(mpi));
    if (mpi) a.push_back(pageKeyReal(v.mpiNodes));
    a.push_back("*");
    return a;
}

// The order of the keys is their priority. A key whose file is gone is passed over, so a deleted
// aligned micrograph leads on to the next key.
std::string preparePresetInput(const std::function<std::string(const std::string&)>& readKey,
                               const std::function<bool(const std::string&)>& pairExists) {
    for (const char* key : {"0080_MICROGRAPH_MOVIE_ALIGNED", "0040_MICROGRAPH_CAMERA_CORRECTED",
                            "0070_MICROGRAPH_MOVIE_NORM", "0030_MICROGRAPH_INPUT"}) {
        const std::string value = readKey(key);
        if (!value.empty() && pairExists(value)) return value;
    }
    return "";
}

std::string prepareInputCheck(const std::string& text, const std::function<bool(const std::string&)>& pairExists) {
    if (text.empty() || pairExists(text)) return "";
    return "**ERROR: KORVEX input micrograph file not found: " + cutExtension(text) + "\n";
}

std::string prepareMissingResultAlert(const std::string& output) {
    return "Error opening final (manipulated) micrograph or patches file: " + output;
}

std::string prepareUnreadableResultAlert(const std::string& output) {
    return "Error reading KORVEX header file: " + output;
}

PrepareResultPlan prepareResultPlan(const PrepareValues& v, const std::optional<PrepareRecord>& input,
                                    const PrepareRecord& output) {
    PrepareResultPlan p;
    if (v.testRun == PrepareTestRun::range) p.expected = prepPart(v.rangeLast.value - v.rangeFirst.value + 1);
    else if (v.testRun == PrepareTestRun::single) p.expected = 1;
    else if (input) p.expected = input->count;
    // Linking needs one output image for each input location. Patches break that pairing, and so
    // does a count other than the expected one.
    p.linked = input && p.expected == output.count && !v.patches;
    if (p.linked && (v.testRun == PrepareTestRun::range || v.testRun == PrepareTestRun::single)) {
        const bool range = v.testRun == PrepareTestRun::range;
        p.firstLocation = static_cast<int>(range ? v.rangeFirst.value : v.testSingle.value);
        p.lastLocation = static_cast<int>(range ? v.rangeLast.value : v.testSingle.value);
        // For the range 3 to 7 five images are expected and the offset is 2, so counter 3 shows
        // image 1 of the output file.
        p.resultOffset = std::max(0, p.firstLocation - 1);
    }
    if (input && !v.patches && (output.lines != input->lines || output.pixels != input->pixels)) {
        p.inputWidth = static_cast<int>(output.pixels);
        p.inputHeight = static_cast<int>(output.lines);
    }
    p.topControls = !p.linked;
    p.topZoomOne = v.patches;
    p.topTooltip = kPrepTopTooltip;
    p.bottomTooltip = v.patches ? kPrepPatchTooltip : kPrepMicrographTooltip;
    const auto decimal = [](std::int64_t n) {
        return std::string(ToString<int>(static_cast<int>(
            std::clamp<std::int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))));
    };
    p.summary = "Size = " + decimal(output.pixels);
    p.summary += "x" + decimal(output.lines);
    p.summary += ", Images = " + decimal(output.count);
    if (output.frames > 1) p.summary += ", Frames per movie = " + decimal(output.frames);
    return p;
}
