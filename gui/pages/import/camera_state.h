// The camera-correction page's state in the project file: the sixteen page keys of page 3,
// written after a good run and read back by Load, and the replay a stored run name selects.
#pragma once

#include "pages/common/page_keys.h"

#include <string>

// The page's values as the keys keep them, each button as it stands.
struct CameraPageState {
    bool cameraNormalization = true, gainCorrection = false;
    bool measureButton = false, correctButton = true, measureAndCorrectButton = false;
    std::string inputMicrograph, inputCameraAverage, inputCameraSigma;
    bool runCameraCorrection = false;   // the micrograph statistics of the input exist
    bool useAllMicrographs = false, ignoreOutliers = true;
    double minimumSigma = 1.0, maximumSigma = 1.0;
    std::string inputGainReference;
};

// The dump, ordinals 000 ("title": "Camera Correction") to 015 (the run's name).
PageKeyWriter cameraPageKeys(const CameraPageState& s, int page, const std::string& runButtonName);

// What a load read: where it stopped (-1: it did not) and the stored run's name.
struct CameraLoad {
    bool ok = false;
    int failedAt = -1;
    std::string run;
};

// Reads the keys into `s` in the load's order, from one read of the project file; a stop leaves
// the values read before it in `s`. Stops: an empty input micrograph (006); in mode "Correct" an
// empty camera average (007) or sigma (008); no statistics flag (009); outside mode "Correct" a
// missing or malformed sigma window (012, 013); no run name (015). The method buttons come back
// with "Camera Normalisation" first: when it is on, gain correction is off.
CameraLoad readCameraPageEntries(const std::string& projectFile, int page, CameraPageState& s);

// The display a load replays for a stored run name.
enum class CameraReplay { gain, calculatedStatistics, headerStatistics, cameraRun };
// "GAIN_CORRECTION": the gain display; "MicrographStatisticsOnly": the statistics display, as
// calculated ones when "Use all micrographs" is on, else as the header's (both show the same);
// any other name: the display of the camera run button.
CameraReplay cameraReplayOf(const std::string& run, bool useAllMicrographs);
