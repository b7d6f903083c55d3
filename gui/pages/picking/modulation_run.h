// The modulation search, and the extraction and polishing of the result pane, as plain functions
// on the pages' run cycle: ostenmar, kelvarn, tolvane, fenwold. The page hands in
// its values as they stand and its few widget operations (the fresh start, the page dump, the two
// linked views of the results); the run does the checks, the answers, the stale keys and the
// reads of the result keys.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/extraction/extraction_run.h"
#include "pages/extraction/results_port.h"
#include "pages/picking/modulation_logic.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

struct ModulationPagePort {
    std::function<ModulationSettings()> settings;   // the left and middle panes' values
    // The fresh start: the output fields, the print-out panel and the result tabs emptied.
    std::function<void()> clear;
    std::function<bool(const std::string& run)> store;   // the dump of the left and middle panes
    // The results: the input micrograph `input` and the modulation image `image` in two linked
    // views, boxed with the peaks file `peaks` when it exists; true when both could read their
    // images.
    std::function<bool(const std::string& input, const std::string& image, const std::string& peaks)> show;
    RunButtonPort button;
};

// The result keys ostenmar writes: the modulation images and the peaks found.
inline constexpr const char* kModulationImageKey = "0242_PICK_MODULATION_IMAGE";
inline constexpr const char* kModulationPeaksKey = "0243_PICK_MODULATION_PEAKS";

// One press of "Find Particles" (or its load-only replay): an input named and a project open, the
// particle stacks of an earlier search removed just before ostenmar starts, the page dump, then
// the modulation image and its peaks (with ".plt") shown.
bool modulationSearchRun(const ModulationPagePort& port, bool loadOnly, const RunServices& services,
                         const std::string& distance);

// One press of "Extract Particles" (or its load-only replay): kelvarn cuts the particles, the page
// is stored, then tolvane selects the good ones, or with "Use all" every particle is good and
// fenwold makes the histogram (its failure does not end the press); the next page's input is reset
// after a good show.
bool pickingExtractionRun(const PickingResultsPort& port, bool loadOnly, const RunServices& services);

// One press of "Remove Particles" (`range`: the first and last kept, else "Use all") or its replay.
bool pickingPolishingRun(const PickingResultsPort& port, std::optional<std::pair<double, double>> range, bool loadOnly,
                         const RunServices& services);
