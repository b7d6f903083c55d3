// The wizard's FSC page's run as a plain function on the pages' run cycle: ostrevan makes the two
// sub-volumes of the class averages and their FSC curves, or the curves of two given sub-volumes.
// The page hands in its values as they stand and its few widget operations (the header check, the
// fresh start, the page dump, the output fields, the galleries and the curve tabs); the run does
// the checks, the answers and the reads of the result keys.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pages/common/run_cycle.h"
#include "pages/fsc/wizard_logic.h"

// The result keys ostrevan writes.
inline constexpr const char* kFscVolumesKey = "0540_FSC_3D_VOLUME_FILE";
inline constexpr const char* kFscReprojectionsKey = "0550_FSC_3D_REPRO_FILE";
inline constexpr const char* kFscPltKey = "0560_FSC_PLT_FILE";

// The page's output fields.
enum class WizardFscOutput { volumes, reprojections, plt };

struct WizardFscPort {
    WizardFscValues values;                     // the page's values at the press
    bool reconstruction = true;                 // the sub-volumes made from the class averages, else FSC only
    std::string input;                          // the input field of the way chosen
    // The header values ostrevan needs are there (else the window asking for them opened): false
    // refuses the press.
    std::function<bool()> headerValuesComplete;
    // The symmetry code of the input's first header record as the header file holds it now; none
    // when the header cannot be read.
    std::function<std::optional<long long>()> symmetryCode;
    // The fresh start: the print-out, the result tabs and the curves emptied, the input's gallery shown.
    std::function<void()> clear;
    std::function<bool(const std::string& run)> store;   // the page dump with the run's word
    std::function<void(WizardFscOutput, const std::string&)> setOutput;
    // The tabs of the class averages and their re-projections among the result tabs (a
    // reconstruction) or parked (FSC only).
    std::function<void(bool shown)> galleryTabs;
    // The class averages and the re-projections in their coupled galleries; false when either
    // could not read its stack.
    std::function<bool(const std::string& averages, const std::string& reprojections)> showGalleries;
    // The curves of the PLT file in their tabs, the result tabs shown and the page handed on; false
    // when the file could not be read (the alert told why).
    std::function<bool(const std::string& plt)> showCurves;
    RunButtonPort button;
};

// One press of "Run" of either way (or its load-only replay): an input named whose header holds
// the values ostrevan needs, ostrevan with the input's symmetry code, the page dump, then the
// sub-volumes and re-projections (a reconstruction) and the curves the result keys name.
bool wizardFscRun(const WizardFscPort& port, bool loadOnly, const RunServices& services);
