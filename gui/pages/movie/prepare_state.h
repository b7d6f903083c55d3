// The micrograph-preparation page's state in the project file: the 25 page keys of page 5, written
// after a good run, and their restore in the load's order, each button's enabling rule following
// its entry as its callback does on the page.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/movie/prepare_logic.h"

#include <optional>
#include <string>
#include <vector>

// The run's name, stored as the last entry ("runButtonName").
extern const char* const kPrepareRunName;
// The ordinals of the title, the input name and the run's name.
constexpr int kPrepareTitleEntry = 0, kPrepareInputEntry = 1, kPrepareRunEntry = 24;

// The dump, ordinals 000 ("title": "Prepare Micrographs") to 024 (the run's name). The resize and
// test-run spinners are whole numbers written in full, the other numbers in the real form.
PageKeyWriter preparePageKeys(const PrepareValues& v, int page, const std::string& runName);

// What a restore did: whether every value entry was there, where it stopped (-1: it did not) and
// the pop-ups the buttons' rules asked for, in order.
struct PrepareRestore {
    bool ok = false;
    int failedAt = -1;
    std::vector<std::string> popups;
};

// Entries 002 to 023 into `v` in the load's order (the input name, 001, is the caller's): the first
// missing or malformed value entry stops it, the values restored before it stay; each button
// entry runs its enabling rule at once. The three test-run radio entries are never required: the
// last one that reads "1" is chosen, none when no entry does.
PrepareRestore restorePrepareValues(PageKeyReader& keys, PrepareValues& v, const std::optional<PrepareRecord>& input,
                                    const PrepareAuto& a);
