/*
 * Writes the camera page's values as numbered project-file keys, reads them back, and maps a
 * stored run name to the display to replay. cameraPageKeys is the single definition of the key
 * order: the reader builds its expected entries from it and then addresses them by ordinal.
 * Reading fills the state step by step and stops at the first missing value that the mode needs.
 */
#include "pages/import/camera_state.h"

#include "pages/import/camera_logic.h"

#include <utility>

namespace {

const char* const kTitle = "Camera Correction";

// Each ordinal is the position of a key in cameraPageKeys, counted from 0 for the title, so
// "inputMicrograph", the seventh call there, is 6. Adding or moving a key means changing these
// numbers and the literals 1 to 5 used for the method and mode flags.
enum Ordinal {
    kMicrograph = 6,
    kAverage = 7,
    kSigma = 8,
    kStatistics = 9,
    kUseAll = 10,
    kIgnore = 11,
    kMinimum = 12,
    kMaximum = 13,
    kGain = 14,
    kRun = 15
};

}  // namespace

// The order of these calls numbers the keys, so it must stay in step with Ordinal. Both outlier
// flags and both sigma limits are written in every mode, although a load in mode "Correct" does
// not read them.
PageKeyWriter cameraPageKeys(const CameraPageState& s, int page, const std::string& runButtonName) {
    PageKeyWriter w(page);
    w.text("title", kTitle);
    w.flag("cameraNormalization", s.cameraNormalization);
    w.flag("gainCorrection", s.gainCorrection);
    w.flag("measureAndCorrect1Button", s.measureButton);
    w.flag("measureAndCorrect2Button", s.correctButton);
    w.flag("measureAndCorrect3Button", s.measureAndCorrectButton);
    w.text("inputMicrograph", s.inputMicrograph);
    w.text("inputCameraAverage", s.inputCameraAverage);
    w.text("inputCameraSigma", s.inputCameraSigma);
    w.flag("RunCameraCorrection", s.runCameraCorrection);
    w.flag("findCameraStatistics1Button", s.useAllMicrographs);
    w.flag("findCameraStatistics2Button", s.ignoreOutliers);
    w.real("findCameraStatisticsMinSigma", s.minimumSigma);
    w.real("findCameraStatisticsMaxSigma", s.maximumSigma);
    w.text("inputGainReference", s.inputGainReference);
    w.runName(runButtonName);
    return w;
}

CameraLoad readCameraPageEntries(const std::string& projectFile, int page, CameraPageState& s) {
    CameraLoad r;
    // The writer serves here as a list of the keys to look for; the empty run name only fills the
    // place of ordinal 15.
    PageKeyReader keys(projectFile, cameraPageKeys(s, page, "").entries());
    const auto stop = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    // The method: the button set last is the only one on, "Camera Normalisation" first.
    s.cameraNormalization = keys.flag(1);
    // If both flags are stored as on, normalisation stays on and gain correction is turned off.
    s.gainCorrection = keys.flag(2) && !s.cameraNormalization;
    s.measureButton = keys.flag(3);
    s.correctButton = keys.flag(4);
    s.measureAndCorrectButton = keys.flag(5);
    // Worked out from the flags just read, not from what the caller had in `s`, because it decides
    // which of the following keys are required.
    const bool correct = cameraMode(s.measureButton, s.correctButton, s.measureAndCorrectButton) == CameraMode::correct;

    if (!keys.require(kMicrograph)) return stop(kMicrograph);
    s.inputMicrograph = keys.text(kMicrograph);
    // Outside mode "Correct" an empty average or sigma is accepted and still copied, so it
    // replaces whatever `s` held.
    if (correct && !keys.require(kAverage)) return stop(kAverage);
    s.inputCameraAverage = keys.text(kAverage);
    if (correct && !keys.require(kSigma)) return stop(kSigma);
    s.inputCameraSigma = keys.text(kSigma);
    if (!keys.require(kStatistics)) return stop(kStatistics);
    s.runCameraCorrection = keys.flag(kStatistics);
    // In mode "Correct" the outlier buttons and the sigma window keep the values the caller passed
    // in.
    if (!correct) {
        // The outlier buttons: the one on is made the only one ("Use all micrographs" first).
        s.useAllMicrographs = keys.flag(kUseAll);
        s.ignoreOutliers = keys.flag(kIgnore) && !s.useAllMicrographs;
        // The minimum is read first, so a bad maximum stops at 13 with the new minimum already in
        // `s` beside the old maximum.
        for (const auto& [ordinal, member] : {std::pair{kMinimum, &CameraPageState::minimumSigma},
                                              {kMaximum, &CameraPageState::maximumSigma}}) {
            const auto v = keys.real(ordinal);
            if (!v) return stop(ordinal);
            s.*member = *v;
        }
    }
    // The gain reference has no `require`: an empty one does not stop the load.
    s.inputGainReference = keys.text(kGain);
    if (!keys.require(kRun)) return stop(kRun);
    r.run = keys.text(kRun);
    r.ok = true;
    return r;
}

// A name that matches no request falls through to the camera run display, as the measure and
// correct runs do.
CameraReplay cameraReplayOf(const std::string& run, bool useAllMicrographs) {
    const auto request = cameraRequestOfRunName(run);
    if (request == CameraRequest::gain) return CameraReplay::gain;
    if (request == CameraRequest::calculateStatistics || request == CameraRequest::statisticsFromHeader)
        return useAllMicrographs ? CameraReplay::calculatedStatistics : CameraReplay::headerStatistics;
    return CameraReplay::cameraRun;
}
