// The correlation-picking page's resize, filter and search runs and its result pane's extraction
// and polishing as plain functions on the pages' run
// cycle: the page hands in its values as they stand and its few widget operations (the fresh
// start, the label of the first view, the page dump, the views of the results); the runs do the
// checks, trammelon's answers, the stale keys and the reads of the result keys.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/common/run_cycle.h"
#include "pages/corrpick/corrpick_logic.h"
#include "pages/extraction/extraction_run.h"
#include "pages/extraction/results_port.h"

// The result keys of the resize and filter runs.
inline constexpr const char* kResizedMicrographKey = "0274_PICK_MICROGRAPH_RESIZED";
inline constexpr const char* kResizedReferenceKey = "0271_PICK_REFERENCE_RESIZED";
inline constexpr const char* kFilteredMicrographKey = "0275_PICK_MICROGRAPH_FILTERED";
// ... and of the search.
inline constexpr const char* kFinalMicrographKey = "0276_PICK_MICROGRAPH_FINAL";
inline constexpr const char* kFinalReferenceKey = "0273_PICK_REFERENCE_FINAL";
inline constexpr const char* kCorrelationImageKey = "0246_PICK_CORRELATION_IMAGE";
inline constexpr const char* kFinalPeaksKey = "0277_PICK_MICROGRAPH_FINAL_PEAKS";
inline constexpr const char* kCorrelationPeaksKey = "0247_PICK_CORRELATION_PEAKS";

struct CorrelationPagePort {
    CorrelationSettings settings;            // the page's values at the press
    std::string micrographs, references;     // the input fields
    // The fresh start: the print-out, the output names, the later tabs and the right pane's groups
    // (the filtered view kept with `keepFiltered`, the first view emptied with `emptyInput`).
    std::function<void(bool keepFiltered, bool emptyInput)> clear;
    std::function<void(const std::string& label)> inputLabel;   // the first view's tab label
    std::function<bool(const std::string& run)> store;          // the page dump with the run's name
    // The resized micrographs in the first view; true when the view could read them.
    std::function<bool(const std::string& resized)> showResized;
    std::function<void()> offerFiltered;                        // the filtered view's tab shown
    // The filtered micrographs in their view; true when it could read them.
    std::function<bool(const std::string& filtered)> showFiltered;
    // The search's views: the micrographs of `plan` (the first tab labelled as it says), the
    // filtered ones `filtered` with filtering on, and the correlation images `ccf`, boxed on the
    // peaks; true when every view could read its images.
    std::function<bool(const SearchDisplayPlan& plan, const std::string& ccf, const std::string& filtered)> showSearch;
    RunButtonPort button;
};

// trammelon for a run of the page: its answers after the head, recorded into a job script in the
// Spawn and Script run modes.
ProgramStep trammelonStep(const char* run, std::function<std::vector<std::string>()> answers);

// "Resize": both inputs named and a project open, trammelon's resize, the page dump, then the
// resized micrographs its key names.
bool correlationResizeRun(const CorrelationPagePort& port, bool loadOnly, const RunServices& services);

// "Filter": the resized files (resizing on) or the inputs existing and a project open, trammelon's
// filter (without resizing the resized files of an earlier run go once it is sure to start), the
// page dump, then the filtered micrographs its key names.
bool correlationFilterRun(const CorrelationPagePort& port, bool loadOnly, const RunServices& services);

// "Find particles" or, with `runAll`, "Run All": the direct case (Run All, or neither resizing nor
// filtering) searches the inputs, which become the final files once the run is sure to start (the
// resized and filtered files of earlier runs go); otherwise the final files of the keys. trammelon's
// search, lorvane rescaling the peaks of resized micrographs, the page dump, then the views of the
// result keys.
bool correlationSearchRun(const CorrelationPagePort& port, bool runAll, bool loadOnly, const RunServices& services);

// "Extract Particles" (or its load-only replay): kelvarn cuts the particles of the peaks key, the
// page and its extraction block are stored, then tolvane selects the good ones (at once), or with
// "Use all" every particle is good; in a job script the press ends after kelvarn.
bool correlationExtractionRun(const PickingResultsPort& port, bool loadOnly, const RunServices& services);

// "Remove Particles" (`range`: the first and last kept) or "Use all", or its replay: kelvarn on the
// good particles, the page and its polishing block stored, then the good and final stacks shown.
bool correlationPolishingRun(const PickingResultsPort& port, std::optional<std::pair<double, double>> range,
                             bool loadOnly, const RunServices& services);
