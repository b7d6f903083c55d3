// The result pane's state in the project file of a picking page: the extraction block (100 to
// 106) and the polishing block (200 to 202), and their restores.
#pragma once

#include <functional>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/extraction/extraction_logic.h"

// The extraction block, 100 to 106, then "runButtonName" "extractParticles" at `runOrdinal` (the
// page's existing entry).
PageKeyWriter extractionPageKeys(int page, const ExtractionOptions& o, int runOrdinal);
// The polishing block, 200 to 202, then "runButtonName" "removeParticles" at `runOrdinal`.
PageKeyWriter polishingPageKeys(int page, double first, double last, int runOrdinal);

// The extraction block as the restore reads it.
struct ExtractionRestorePort {
    std::function<void(int radio, bool on)> radioValue;    // 1 "Use all", 2 "Use 'good' particles only"
    std::function<void(int radio)> radioOnly;              // made the only one set, its callback fired
    std::function<void(int check, bool on)> check;         // set or cleared, its callback fired when active
    std::function<void(double)> sigma;
};
// False when one of 103 to 106 is missing or empty (the widgets restored before keep their values).
bool restoreExtractionBlock(const std::string& projectFile, int page, const ExtractionRestorePort& port);

// The polishing spinners from 201 and 202; false unless both were found (201 is set before 202 is
// read).
bool restorePolishingBlock(const std::string& projectFile, int page, const std::function<void(int, double)>& spinner);
