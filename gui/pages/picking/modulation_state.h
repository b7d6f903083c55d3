// The modulation-picking page's state in the project file: the 22 keys of the left and middle
// panes (000 to 021) and their restore (the result pane's blocks are in
// pages/extraction/extraction_state.h).
#pragma once

#include <functional>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/picking/modulation_logic.h"

// The dump of the left and middle panes, the run's name last (021).
PageKeyWriter modulationPageKeys(const ModulationSettings& s, const std::string& runButtonName);
// The widgets a restore sets.
enum class ModulationWidget {
    mpiParallelisation, mpiNodes, pickingMode, lowerSize, upperSize, boxSize, PLowSize, PUpSize, PickEdgeX,
    PickEdgeY, expectedParticles, findParticles, locParticles_1, locParticles_21, locParticles_22
};

// How a restore reaches the widgets.
struct ModulationRestorePort {
    // The input field's text, then its callback (full loads only).
    std::function<void(const std::string&)> input;
    // A radio set on (`index` 1 to 3 for the groups; 1 "Yes" or 0 "No" for the parallel choice)
    // and its callback fired.
    std::function<void(ModulationWidget, int index)> radio;
    // A radio's value set without its callback (the picking and location radios, read first).
    std::function<void(ModulationWidget, int index, bool on)> radioValue;
    // A value field or spinner set directly.
    std::function<void(ModulationWidget, double)> value;
};

struct ModulationRestore {
    bool ok = false;
    int failedAt = -1;
    bool leftPage = false;   // a picking mode other than "Modulation" switched the page
    std::string run;         // full loads: the stored run's name
};

// Restores the panes from the page keys in one read of the file; `parametersOnly` leaves the input
// field and the run's name alone.
ModulationRestore restoreModulationPage(const std::string& projectFile, bool parametersOnly,
                                        const ModulationRestorePort& port);
