// The camera-correction page's runs as plain functions: the statistics, measure, correct and gain
// requests through halvorn on the pages' run cycle. The page hands in its values as they stand and
// its few widget operations (the fresh start, the results, the run button); the run does the
// checks, the answers, the page dump and the plan of what is shown.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/import/camera_display.h"
#include "pages/import/camera_logic.h"
#include "pages/import/camera_state.h"

#include <functional>
#include <optional>
#include <string>

struct CameraPagePort {
    std::function<CameraPageState()> state;   // the page's values as its widgets hold them
    // The fresh start of a run: the print-out panel emptied and, for the camera requests, the
    // corrected output field and the camera statistics and corrected tabs; for the gain request
    // the gain output field and its corrected tab.
    std::function<void(bool gain)> clear;
    // Carries out the camera display plan for the widget (plots, displays, their coupling); true
    // when every display made could read its image.
    std::function<bool(const CameraDisplayPlan& plan, CameraDisplayWidget widget)> show;
    // Shows the gain-corrected pair (it exists) beside the input and the gain reference.
    std::function<bool(const std::string& corrected)> showGain;
    std::function<void()> stored;   // after the page dump (the Load button)
    RunButtonPort button;
};

// halvorn's place under the installation root.
inline const char* const kHalvornDirectory = "zuno";
inline const char* const kHalvornProgram = "halvorn";

// The request of a press: a statistics button gives its own; the camera run button gives the one
// of the mode (none for no mode: only the head and "*" are typed).
std::optional<CameraRequest> cameraRunRequest(CameraDisplayWidget widget, bool fromHeader, CameraMode mode);

// The shell's look at the files the display reads: the project file's keys, the pairs and the
// histogram files in the working directory.
CameraDisplayFiles cameraDisplayFiles();

// One press of a camera-correction button (or its load-only replay): the input named, for a
// "Correct" run the camera statistics named, then the cycle with halvorn. After a statistics
// request halvorn succeeded in, the page's earlier keys are removed just before the new dump, so
// that a failed or aborted run keeps them.
bool cameraCorrectionRun(const CameraPagePort& port, CameraDisplayWidget widget, bool fromHeader, bool loadOnly,
                         const RunServices& services, const CameraDisplayFiles& files);

// The gain run: the input and the gain reference named, halvorn's "GAIN_CORRECTION", the dump
// with "GAIN_CORRECTION", then the three images.
bool gainCorrectionRun(const CameraPagePort& port, bool loadOnly, const RunServices& services,
                       const CameraDisplayFiles& files);
