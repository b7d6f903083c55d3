// The import run as plain functions: the page hands in its values and its few widget operations
// (the run button's label, the fresh start, the result display), the run does the rest.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/import/import_answers.h"

#include <functional>
#include <string>

struct ImportPagePort {
    std::function<ImportSettings()> settings;          // the page's values as they stand
    std::function<void(int version)> selectDmVersion;  // the run's Digital Micrograph preset
    std::function<void()> clear;                       // print-out panel and result display emptied
    // Shows the output pair (it exists); true when its header records could be read.
    std::function<bool(const std::string& output)> show;
    std::function<void()> stored;                      // after the page dump (the Load button)
    std::function<void(const std::string& name)> fileOfFilenames;  // the run's file of input names
    RunButtonPort button;
};

// The press of "Import Micrograph(s)": the file of input names is named from the project prefix,
// the Digital Micrograph version preset from the names' extensions, then the run. The list file is
// written only when every check has passed, just before fx2fx starts.
bool importMicrographPress(const ImportPagePort& port, const RunServices& services, const ImportClassifiers& c);

// The question asked before an import replaces its output pair ("No" leaves everything as it is).
std::string importReplaceQuestion(const std::string& output);

// The run; with `loadOnly` the checks and the answers run, then the stored output is shown.
bool importMicrographRun(const ImportPagePort& port, bool loadOnly, const RunServices& services,
                         const ImportClassifiers& c);
