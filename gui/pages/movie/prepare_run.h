// The micrograph-preparation page's run as a plain function on the pages' run cycle: the page
// hands in its values as they stand and its few widget operations (the fresh start, the page dump,
// the output field, the two displays of the result); the run does the checks, dovrance's answers,
// the read of the result key and the plan of what is shown.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/movie/prepare_logic.h"

#include <functional>
#include <optional>
#include <string>

// The result key dovrance writes: the prepared micrographs.
inline const char* const kPrepareResultKey = "0110_MICROGRAPH_PREPARED";

struct PreparePagePort {
    std::function<PrepareValues()> values;                    // the page's values as its widgets hold them
    std::function<std::optional<PrepareRecord>()> inputRecord;  // record 1 of the input, when the field has it
    std::function<bool()> leftPaneShown;                      // the left pane is on screen
    // The fresh start: the print-out panel and the right pane emptied.
    std::function<void()> clear;
    std::function<bool(const std::string& run)> store;        // the page dump with the run's name
    std::function<void(const std::string& output)> output;    // the output field names the prepared pair
    // The input above the prepared pair `output` as `plan` says, and the output's summary; true
    // when both displays could read their headers.
    std::function<bool(const PrepareResultPlan& plan, const std::string& output)> show;
    RunButtonPort button;
};

// dovrance's place under the installation root.
inline const char* const kDovranceDirectory = "zuno";
inline const char* const kDovranceProgram = "dovrance";

// "Run" (or its load-only replay): an input named (and for a replay with the final resize on, the
// prepared pair of the result key existing), dovrance, the page dump, then the prepared pair the
// result key names below the input; a good show sets the next page's reset bit.
bool prepareMicrographRun(const PreparePagePort& port, bool loadOnly, const RunServices& services);
