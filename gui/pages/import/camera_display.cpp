/*
 * Builds the display plan step by step from result keys, asking about files only through the
 * CameraDisplayFiles callbacks. The sigma histogram comes first, then for the run button the
 * statistics pair, its histograms, the corrected name and the image tabs. A refusal keeps what was
 * already planned, so the order of the steps decides how much is still shown. The gain display
 * needs one pair only and has its own short function.
 */
#include "pages/import/camera_display.h"

#include "shell/utilities.h"

namespace {

const char* const kSigmaHistogramKey = "0061_MICROGRAPH_SIGMA_HISTOGRAM";
const char* const kAverageKey = "0050_MICROGRAPH_CAMERA_AVDENS";
const char* const kSigmaKey = "0060_MICROGRAPH_CAMERA_SIGMA";
const char* const kCorrectedKey = "0040_MICROGRAPH_CAMERA_CORRECTED";

// The end of the step with an alert.
CameraDisplayPlan& refuse(CameraDisplayPlan& plan, const std::string& alert) {
    plan.ok = false;
    plan.alert = alert;
    return plan;
}

// The average and the sigma named by their keys: both pairs must exist.
bool cameraStatistics(CameraDisplayPlan& plan, const CameraDisplayFiles& f) {
    // The name is stored before its test, so after a refusal plan.average or plan.sigma can hold a
    // name that failed; averageSet and sigmaSet tell which names passed.
    plan.average = f.readKey(kAverageKey);
    if (!f.pairExists(plan.average)) {
        refuse(plan, "Error opening camera statistics average file file: " + plan.average);
        return false;
    }
    plan.averageSet = true;
    plan.sigma = f.readKey(kSigmaKey);
    if (!f.pairExists(plan.sigma)) {
        refuse(plan, "Error opening camera statistics sigma file file file: " + plan.sigma);
        return false;
    }
    plan.sigmaSet = true;
    return true;
}

}  // namespace

CameraDisplayPlan cameraDisplayPlan(CameraDisplayWidget widget, bool measureOn, bool correctOn,
                                    bool measureAndCorrectOn, const CameraDisplayFiles& f) {
    CameraDisplayPlan plan;
    // With correctOn set, measureAndCorrectOn alone does not ask for the histogram.
    if (measureOn || (!correctOn && measureAndCorrectOn)) {
        const std::string plt = cutExtension(f.readKey(kSigmaHistogramKey)) + ".plt";
        if (!f.fileExists(plt)) return refuse(plan, "Error opening PLT file with histogram of sigmas from densities: " + plt);
        plan.sigmaHistogram = plt;
        if (widget == CameraDisplayWidget::statisticsButton) {
            plan.selectMicrographStatistics = true;
            plan.selected = CameraTab::micrographStatistics;
            plan.ok = true;
            return plan;
        }
    }
    // Other widgets end here with ok false and no alert, though a histogram planned above stays;
    // so does the statistics button when the condition above did not hold.
    if (widget != CameraDisplayWidget::runButton) return plan;
    const CameraMode mode = cameraMode(measureOn, correctOn, measureAndCorrectOn);
    if (mode == CameraMode::none) return plan;
    const bool measured = mode == CameraMode::measure || mode == CameraMode::measureAndCorrect;
    if (measured) {
        if (!cameraStatistics(plan, f)) return plan;
        if (!f.plotExists(plan.average))
            return refuse(plan,
                          "Error opening PLT file with the density values histogram of the camera statistics average "
                          "image:\n" + cutExtension(plan.average) + ".plt");
        if (!f.plotExists(plan.sigma))
            return refuse(plan,
                          "Error opening PLT file with the density values histogram of the camera statistics sigma "
                          "image:\n" + cutExtension(plan.sigma) + ".plt");
        plan.cameraHistograms = true;
        // Chosen already now, so that a refusal over the corrected file still leaves the
        // statistics tab selected.
        plan.selected = CameraTab::cameraStatistics;
    }
    plan.corrected = f.readKey(kCorrectedKey);
    // Only the correcting modes need this pair to exist; "Measure" takes the name as the key gives
    // it.
    if (mode != CameraMode::measure && !f.pairExists(plan.corrected))
        return refuse(plan, "Error opening camera corrected micrographs file: " + plan.corrected);
    plan.correctedSet = true;
    // For "Correct" alone this is the first test of the average and sigma, as the block above ran
    // only for the measuring modes.
    if (!cameraStatistics(plan, f)) return plan;
    plan.images = true;
    if (mode == CameraMode::measure) {
        plan.selected = CameraTab::cameraStatistics;
    } else {
        plan.correctedDisplay = true;
        plan.selected = CameraTab::cameraCorrected;
    }
    plan.ok = true;
    return plan;
}

bool gainDisplayPlan(const CameraDisplayFiles& f, std::string& corrected, std::string& alert) {
    corrected = f.readKey(kCorrectedKey);
    // Cleared first, so a text left from an earlier call does not outlive a success; corrected
    // receives the name even when the pair is refused.
    alert.clear();
    if (f.pairExists(corrected)) return true;
    alert = "Error opening gain corrected micrographs file: " + corrected;
    return false;
}
