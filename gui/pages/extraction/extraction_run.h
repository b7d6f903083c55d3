// The result pane's extraction and polishing of both picking pages as plain functions on the
// pages' run cycle: kelvarn cuts the particles of the search's peaks, tolvane selects the good ones
// (or with "Use all" every particle is good), kelvarn polishes the good ones. The page hands in its
// result pane as a port and the few ways its runs differ as choices.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "pages/common/run_cycle.h"
#include "pages/extraction/results_port.h"

// A project open; else false, with the alert that none is.
bool pickingProjectFileOpen();

// How a page's result pane runs.
struct PickingRunChoices {
    std::string prefixAppendix;       // the search's appendix to the prefix, the runs' file names
    std::string selectedPeaksSuffix;  // after the prefix and its appendix: tolvane's kept coordinates
    bool recorded = true;             // kelvarn recorded into a job script in Spawn and Script
    bool stopAfterJob = false;        // a job script ends the extraction after kelvarn
    bool sortAfterStore = false;      // the project file sorted after the extraction's store
    bool histogramOfAll = false;      // "Use all": fenwold's histogram of every particle
    bool resetNextPage = false;       // a good show resets the next page's input
};

// One press of "Extract Particles" (or its load-only replay): a project open and the peaks key
// set, kelvarn cuts the particles, the page and its extraction block are stored, the stack of all
// particles is taken, then tolvane selects the good ones (at once), or with "Use all" every
// particle is good (both good keys written) and, as the page chooses, fenwold makes the
// histogram (its failure does not end the press).
bool extractionRun(const PickingResultsPort& port, const PickingRunChoices& choices, bool loadOnly,
                   const RunServices& services);

// One press of "Remove Particles" (`range`: the first and last kept) or "Use all", or its replay:
// kelvarn on the good particles, the page and its polishing block stored, then the good and final
// stacks shown.
bool polishingRun(const PickingResultsPort& port, const PickingRunChoices& choices,
                  std::optional<std::pair<double, double>> range, bool loadOnly, const RunServices& services);
