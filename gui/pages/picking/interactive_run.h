// The interactive-picking page's two runs as plain functions on the pages' run cycle: the cut of the
// picked particles and the final extraction, both through kelvarn at once. The page hands in its
// values as they stand and its few widget operations (the fresh start, the picks of the shown
// micrograph, the marks of the cut's gallery, the page dump, the galleries of the results); the
// runs do the checks, the coordinates file a cut reads, the answers and the reads of the result keys.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/run_cycle.h"
#include "pages/picking/interactive_logic.h"

struct InteractiveCutPort {
    std::string input;                          // the micrograph of the input field
    double box = 0;                             // the box size
    // The locations of the input's first header record; none when it cannot be read.
    std::function<std::optional<long long>()> locations;
    std::function<void()> writePicks;           // the picks of the shown micrograph into their file
    // The fresh start: the mark buttons off, the print-out, the output field and the cut's tab emptied.
    std::function<void()> clear;
    std::function<bool(const std::string& run)> store;   // the page dump with the run's name
    // The cut stack in its gallery and output field, the mark buttons on; false when the gallery
    // could not read it.
    std::function<bool(const std::string& cut)> show;
    RunButtonPort button;
};

// One press of "Run" (or its load-only replay): a micrograph that exists; for a run the shown picks
// written and, when the coordinates file holds picks past the micrograph's locations, a copy
// without them that the cut reads (the alert says so); the picks written again right before
// kelvarn, kelvarn at once, the page dump, then the stack of the result key shown.
bool interactiveCutRun(const InteractiveCutPort& port, bool loadOnly, const RunServices& services);

// The marks of the cut's gallery as the final extraction finds them.
struct CutGalleryMarks {
    bool tabEmpty = true;       // the cut's tab holds nothing
    bool gallery = false;       // it holds a gallery
    std::vector<int> marked;    // the gallery's marked locations
};

struct InteractiveFinalPort {
    FinalChoice choice = FinalChoice::ExtractGood;
    bool markBad = true;                        // "Mark bad particles" is chosen
    std::function<CutGalleryMarks()> marks;
    std::function<bool(const std::string& run)> store;   // the page dump with the run's name
    // The final stack in its gallery and output field, the page let go to the next one; false when
    // the gallery could not read it.
    std::function<bool(const std::string& final)> show;
    RunButtonPort button;
};

// One press of "Extract good" or "Use all" (or its load-only replay): the cut stack of the result
// key existing; for "Extract good" at least one marked particle, written into the marked list;
// kelvarn at once, the page dump, then the final stack of its key shown. A failed press erodes the
// page's keys; an Abort removes the marked list.
bool interactiveFinalRun(const InteractiveFinalPort& port, bool loadOnly, const RunServices& services);
