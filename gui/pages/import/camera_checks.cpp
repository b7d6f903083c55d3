/*
 * Turns field texts and image facts into answers the caller carries out: an enum value, a set of
 * flags, or a pop-up text whose empty string means no objection. Nothing here opens a window or
 * reads a file itself; the facts arrive as CameraPairInfo, bools and the readKey and pairExists
 * callbacks. The tests return at the first objection, so their order decides which message the
 * user gets. No state is kept between calls; presetCameraInputs alone writes into what its caller
 * hands in.
 */
#include "pages/import/camera_checks.h"

#include <vector>

const char* const kCameraNoInputAlert = "No input micrograph file specified";
const char* const kCameraSingleImageAlert = "**ERROR: Cannot measure camera statistics from a single image.";
const char* const kCameraSmallStackQuestion =
    "The number of locations in the input micrograph file is less than 500.\n"
    "Do you really want to use this small number of images to measure\n"
    "the camera statistics?\n"
    "\n"
    "NO:\n"
    "Press \"Cancel\" to return to the camera correction options.\n"
    "\n"
    "YES:\n"
    "Press \"Continue anyway\" and measure the camera statistics even if the\n"
    "number of images is small.";
const char* const kCameraCancel = "Cancel";
const char* const kCameraContinueAnyway = "Continue anyway";
const char* const kCameraBrowseInputPopup = "\nPlease browse for micrograph file to be processed.\n\n";
const char* const kCameraAverageSizeAlert =
    "The size of the camera statistics average file\ndiffers from the size of the micrograph.";
const char* const kCameraSigmaSizeAlert =
    "The size of the camera statistics sigma file\ndiffers from the size of the micrograph.";

std::string cameraMissingInputPopup(const std::string& what, const std::string& fieldText) {
    return std::string(fieldText.empty() ? "\nPlease enter the input " : "\nPlease enter a valid input ") + what +
           " file.\n\n";
}

CameraPress statisticsPress(const std::string& inputText, const CameraPairInfo& input) {
    if (inputText.empty()) return CameraPress::alertNoInput;
    // Tested before ifol, which may still hold its default 0 for an unreadable pair; in the other
    // order the single-image alert could follow the reader's own.
    if (input.unreadable) return CameraPress::stop;
    if (input.ifol <= 0) return CameraPress::alertSingleImage;
    return CameraPress::run;
}

CameraPress cameraRunPress(const std::string& inputText, const CameraPairInfo& input, CameraMode mode) {
    if (inputText.empty()) return CameraPress::alertNoInput;
    if (mode == CameraMode::measure || mode == CameraMode::measureAndCorrect) {
        if (input.unreadable) return CameraPress::stop;
        if (input.ifol <= 0) return CameraPress::alertSingleImage;
        // The + 1 turns IFOL back into a number of images: ifol 498 is 499 images and asks, ifol
        // 499 is 500 images and runs.
        if (input.ifol + 1 < kCameraSmallStack) return CameraPress::askSmallStack;
        return CameraPress::run;
    }
    // Neither unreadable nor ifol is looked at for this mode, so a single image can be corrected;
    // CameraMode::none falls through to run.
    if (mode == CameraMode::correct) return CameraPress::checkCorrection;
    return CameraPress::run;
}

namespace {

// A pair that does not exist has no size to differ, so a missing average or sigma raises no
// objection here; cameraRunPopup is the check that refuses it.
bool otherSize(const CameraPairInfo& p, const CameraPairInfo& input) {
    return p.exists && (p.lines != input.lines || p.pixels != input.pixels);
}

}  // namespace

CameraCorrectionChecks cameraCorrectionChecks(bool prefixSet, bool panesBuilt, const CameraPairInfo& input,
                                              const CameraPairInfo& average, const CameraPairInfo& sigma) {
    CameraCorrectionChecks c;
    if (!prefixSet || !panesBuilt) return c;
    // Without an input there is no size to compare with, so the checks pass and measureModes stays
    // -1.
    if (!input.exists) {
        c.ok = true;
        return c;
    }
    // Set before the size tests, so that a refusal below still carries the state of the mode
    // buttons; a negative ifol leaves it at -1.
    if (input.ifol == 0) c.measureModes = 0;
    else if (input.ifol >= 1) c.measureModes = 1;
    if (otherSize(average, input)) {
        c.alert = kCameraAverageSizeAlert;
        c.emptyAverage = true;
        // The sigma is judged here because the return skips its own test below; one of the input's
        // size is kept.
        c.emptySigma = otherSize(sigma, input);
        return c;
    }
    if (otherSize(sigma, input)) {
        c.alert = kCameraSigmaSizeAlert;
        c.emptySigma = true;
        return c;
    }
    c.ok = true;
    return c;
}

std::string cameraRunPopup(const std::string& inputText, bool correct, const std::string& averageText,
                           bool averageExists, const std::string& sigmaText, bool sigmaExists) {
    if (inputText.empty()) return kCameraBrowseInputPopup;
    if (!correct) return {};
    if (!averageExists) return cameraMissingInputPopup("camera average", averageText);
    if (!sigmaExists) return cameraMissingInputPopup("camera sigma", sigmaText);
    return {};
}

std::string gainRunPopup(const std::string& inputText, const std::string& gainText, bool gainExists) {
    if (inputText.empty()) return kCameraBrowseInputPopup;
    if (!gainExists) return cameraMissingInputPopup("gain reference", gainText);
    return {};
}

void presetCameraInputs(CameraInputFields& fields, const std::function<std::string(const std::string&)>& readKey,
                        const std::function<bool(const std::string&)>& pairExists, std::vector<std::string>* touched,
                        bool importFallback) {
    const struct {
        std::string* field;
        const char* key;
        const char* fallback;
    } presets[] = {{&fields.micrograph, "0030_MICROGRAPH_INPUT", importFallback ? "0020_MICROGRAPH_IMPORT" : nullptr},
                   {&fields.average, "0050_MICROGRAPH_CAMERA_AVDENS", nullptr},
                   {&fields.sigma, "0060_MICROGRAPH_CAMERA_SIGMA", nullptr}};
    for (const auto& p : presets) {
        if (!p.field->empty()) continue;
        // Noted before the lookup: the key is listed even when no pair is found, and it is the
        // first key even when the fallback fills the field.
        if (touched) touched->push_back(p.key);
        // The break keeps the fallback from replacing a pair the first key has named; a null
        // fallback is skipped.
        for (const char* key : {p.key, p.fallback}) {
            if (!key) continue;
            const std::string value = readKey(key);
            if (!value.empty() && pairExists(value)) {
                *p.field = value;
                break;
            }
        }
    }
}

CameraBrowseChoice cameraBrowseChoice(const std::string& chosen, const std::function<bool(const std::string&)>& pairExists) {
    CameraBrowseChoice c;
    const std::size_t dot = chosen.find_last_of('.');
    const std::size_t slash = chosen.find_last_of('/');
    // A dot counts only after the last slash: "/data.v2/stack" has its dot at 5 and its slash at
    // 8, so it has no extension and is imported whole.
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (extension) {
        const std::string ext = chosen.substr(dot);
        const std::string base = chosen.substr(0, dot);
        // The base must not be empty, since an empty fieldText tells the caller to import; a bare
        // ".hed" therefore goes to importFile.
        if ((ext == ".hed" || ext == ".img") && !base.empty() && pairExists(base)) {
            c.fieldText = base;
            return c;
        }
    }
    c.importFile = chosen;
    return c;
}
