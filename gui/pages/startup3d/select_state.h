// The selection page's state in the project file: its 21 page keys (000 title to 020
// runButtonName), written after a good run in one locked rewrite and read back by group.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/startup3d/select_logic.h"

#include <string>

// Load types: 0 everything and the stored run's replay; 1 to 4 the reset groups; others nothing.
constexpr int kLoadEverything = 0;

// The dump with the run's name last.
PageKeyWriter selectPageKeys(const SelectSettings& s, int page, const std::string& runButtonName);

// What a load restored.
struct SelectLoad {
    bool ok = false;
    int failedAt = -1;          // the ordinal that stopped it (-1: none)
    bool input = false;         // the input field was restored (type 0)
    bool selfSearch = false;    // the groups restored
    bool sorting = false;
    bool selection = false;
    std::string run;            // the stored run (type 0)
};

// Reads the entries of load type `type` into `s` in one read of the project file, in ordinal
// order; an entry that is required for this type and empty ends the load (the entries before it
// stay in `s`). The radios follow the selection rule: the last one set is the one on.
SelectLoad readSelectPageKeys(const std::string& projectFile, int page, int type, SelectSettings& s);
