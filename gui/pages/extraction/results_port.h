// What the runs of a picking page's result pane (the extraction and the polishing) use of the
// page, so that they run on the page's widgets or on a fake.
#pragma once

#include <functional>
#include <string>

#include "pages/common/run_cycle.h"
#include "pages/extraction/extraction_logic.h"

// The result pane's extraction and polishing: what the runs use of the page.
struct PickingResultsPort {
    PickingColumn column;
    std::function<ExtractionOptions()> options;   // the extraction options as they stand
    std::function<std::string()> input;           // the input micrograph file
    std::function<double()> box;                  // the box size of a particle
    std::function<void()> clear;                  // the output fields and result tabs of the run emptied
    // The page dump with the run's name, and the run's own block (the extraction's after kelvarn).
    std::function<bool(const std::string& run)> store;
    // The stack of all particles named in its field; false (alerted) when the pair is missing.
    std::function<bool()> takeAllParticles;
    std::function<std::string()> allParticles, goodParticles;   // the fields' texts
    std::function<bool()> showExtraction;   // the good particles with their boxes
    // The final particles `final` of the good ones `good`; `range` when "Remove Particles" chose one.
    std::function<bool(const std::string& good, const std::string& final)> showPolishing;
    RunButtonPort button;
};
