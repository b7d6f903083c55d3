// The reference-preparation page's cut of hand-picked references ("Extract Particles") as a plain
// function on the pages' run cycle: the page hands in its values as they stand and its few widget
// operations (the fresh start, the picks of the shown micrograph, the page dump, the gallery of the
// cut references); the run does the checks, kelvarn's answers and the read of the result key.
#pragma once

#include <functional>
#include <string>

#include "pages/common/run_cycle.h"

struct ReferenceCutPort {
    std::string input;                          // the micrograph of the input field
    double box = 0;                             // the box size
    std::function<bool()> sourceChosen;         // a source of references is chosen
    std::function<void()> clear;                // the output field and the tab of the cut emptied
    std::function<void()> writePicks;           // the picks of the shown micrograph into their file
    std::function<bool(const std::string& run)> store;          // the page dump with the run's name
    std::function<bool(const std::string& references)> show;    // the cut references shown
    RunButtonPort button;
};

// One press of "Extract Particles" (or its load-only replay): a micrograph that exists and a source
// chosen, the shown picks written before kelvarn reads them (a replay too), kelvarn at once (never
// in a job script), the page dump, then the stack the result key names shown.
bool referenceCutRun(const ReferenceCutPort& port, bool loadOnly, const RunServices& services);
