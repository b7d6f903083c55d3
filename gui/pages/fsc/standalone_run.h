// The stand-alone FSC page's run as a plain function on the pages' run cycle: volcmp compares the
// volumes of the mode chosen and its curves are shown. The page hands in its values as they stand
// and its few widget operations (the inputs' pixel sizes, the voxel size field, the fresh start,
// the output fields, the curve tabs); the run does the checks, the answers and the names of the
// curve files.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pages/common/run_cycle.h"
#include "pages/fsc/standalone_logic.h"

struct StandaloneFscPort {
    StandaloneValues values;   // the page's values at the press
    // The pixel sizes the inputs' headers give (each input's name and size).
    std::function<std::vector<std::pair<std::string, float>>(const StandaloneValues&)> pixelSizes;
    std::function<void(double)> setVoxelSize;   // the voxel size field
    std::function<void()> clear;                // the print-out and the curve tabs of the mode emptied
    std::function<void(const std::string& plt, const std::string& csv)> setOutputs;   // the output fields
    // The curves of the PLT file in the mode's tabs; false when they could not be read.
    std::function<bool(const std::string& plt)> showCurves;
    RunButtonPort button;
};

// One press of "Run": inputs of one pixel size (an unset voxel size takes theirs) and every input
// the mode needs existing; volcmp at once, without the work-flow head; its PLT file there, then its
// output names and curves shown.
bool standaloneFscRun(const StandaloneFscPort& port, const RunServices& services);
