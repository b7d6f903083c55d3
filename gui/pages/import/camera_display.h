// What the camera-correction page shows after a run or a load, decided from the result keys and
// the files they name before any widget changes: the sigma histogram and whether it ends the step,
// the histograms of the camera statistics, the names the output fields receive and the image tabs
// that get displays. The page carries the plan out (plots, displays, their coupling); an alert
// ends the step with false, what was planned before it is still shown.
#pragma once

#include <functional>
#include <string>

#include "pages/import/camera_logic.h"

// The services the plan asks: a result key's value, whether a pair exists (both files), whether a
// file exists, and whether a name's histogram "<name without extension>.plt" exists.
struct CameraDisplayFiles {
    std::function<std::string(const std::string&)> readKey;
    std::function<bool(const std::string&)> pairExists;
    std::function<bool(const std::string&)> fileExists;
    std::function<bool(const std::string&)> plotExists;
};

// The widget that asked for the display.
enum class CameraDisplayWidget { statisticsButton, runButton, other };

struct CameraDisplayPlan {
    bool ok = false;          // the step ends well (the displays still have to load their images)
    std::string alert;        // the alert that ended it, empty when none
    std::string sigmaHistogram;       // the sigma histogram's PLT file to plot, empty when none
    bool selectMicrographStatistics = false;
    bool cameraHistograms = false;    // the two density histograms "<average>.plt", "<sigma>.plt"
    // The output fields that take the names below, each as soon as its name passed its test (the
    // corrected one before the average and sigma are tested again).
    bool averageSet = false, sigmaSet = false, correctedSet = false;
    std::string average, sigma, corrected;
    bool images = false;              // the input, average and sigma tabs get displays
    bool correctedDisplay = false;    // the camera corrected tab gets a display of `corrected`
    CameraTab selected = CameraTab::inputMicrographs;
};

// The plan of the camera display for the three mode buttons as they stand.
CameraDisplayPlan cameraDisplayPlan(CameraDisplayWidget widget, bool measureOn, bool correctOn,
                                    bool measureAndCorrectOn, const CameraDisplayFiles& files);

// The gain display: the gain-corrected pair named by "0040_MICROGRAPH_CAMERA_CORRECTED", which must
// exist ("Error opening gain corrected micrographs file: %s"); `corrected` receives its name.
bool gainDisplayPlan(const CameraDisplayFiles& files, std::string& corrected, std::string& alert);
