// The reference-preparation page's pretreatment (aldrevin) and its cut of hand-picked references
// ("Extract Particles") as plain functions on the pages' run cycle: the page hands in its values as
// they stand and its few widget operations (the fresh start, the picks of the shown micrograph, the
// page dump, the galleries of the results); the runs do the checks, the answers, the reads of the
// result keys and the hand-over keys.
#pragma once

#include <functional>
#include <string>

#include "pages/common/run_cycle.h"
#include "pages/corrpick/refprep_logic.h"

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

struct PretreatPort {
    std::string input;                          // the references of the input field
    PretreatValues values;                      // the pretreatment's values at the press
    RefSource source = RefSource::Unset;        // the chosen source of the references
    std::function<void()> clear;                // the output fields and the step tabs emptied
    std::function<bool(const std::string& run)> store;   // the page dump with the run's name
    // The references `name` of step `step` (1 centred, 2 mirrored, 3 aligned, 4 symmetrised) in its
    // tab and output field, the tab labelled "Final references" when `final`; false when the
    // gallery could not read them.
    std::function<bool(int step, const std::string& name, bool final)> showStep;
    // The final references `name` in their output field and, with `ownTab`, in a tab of their own;
    // false when that gallery could not read them.
    std::function<bool(const std::string& name, bool ownTab)> showFinal;
    // The end of a show: the window redrawn and, when every gallery could read its stack, the
    // galleries coupled.
    std::function<void(bool read)> shown;
    RunButtonPort button;
};

// One press of "Run" (or its load-only replay): references named and a source chosen, aldrevin
// with its request before the head, the page dump, then the steps' and the final references of
// the result keys (read in one pass) and, after a run, the hand-over of the input (a micrograph's
// references) or of the source's type word.
bool pretreatRun(const PretreatPort& port, bool loadOnly, const RunServices& services);
