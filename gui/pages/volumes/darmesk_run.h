// The press of "Run all" on the two darmesk pages (the random start-up and the refinement), on the
// common run cycle: the page's checks, the fresh start, darmesk with the page's answers while the
// live display follows it, the page dump and the results. The page speaks through DarmeskPagePort.
#pragma once

#include "pages/common/run_cycle.h"

#include <functional>
#include <string>
#include <vector>

class Fl_Widget;

struct DarmeskPagePort {
    // The inputs checked; `again` is the button a user presses again once the header window took a
    // missing value (null for a replay). False once one told why.
    std::function<bool(Fl_Widget* again)> checkInputs;
    // darmesk's answers after the work-flow head; a non-empty text refuses the press.
    std::function<std::string(std::vector<std::string>& answers)> answers;
    std::function<void()> clear;          // the print-out panel, the output fields and the run's tabs emptied
    std::function<void()> armWatchers;    // the live display follows darmesk
    std::function<void()> stopWatchers;
    std::function<bool(const char* run)> store;   // the page dump under the run's name
    std::function<bool()> show;           // the results and what the page offers after them
    std::function<void(bool done)> runDone;       // the shown mode's run starts again (false)
};

// The run's name in the page keys.
extern const char* const kDarmeskRunAll;   // "threeDRunAllButton"

// One press of `button`, or with `loadOnly` the replay of the stored run. An Abort removes the
// stored run's name unless `abortKeepsRun` (the last good run stays the one a load replays).
bool runDarmeskPress(int page, const DarmeskPagePort& port, const RunButtonPort& button, bool loadOnly,
                     bool abortKeepsRun, const RunServices& services);
