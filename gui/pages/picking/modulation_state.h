// The modulation-picking page's state in the project file: the 22 keys of the left and middle
// panes (000 to 021), the extraction block of the result pane (100 to 106) and its polishing block
// (200 to 202), and their restores.
#pragma once

#include <functional>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/picking/modulation_logic.h"

// The dump of the left and middle panes, the run's name last (021).
PageKeyWriter modulationPageKeys(const ModulationSettings& s, const std::string& runButtonName);
// The extraction block, 100 to 106, then "runButtonName" "extractParticles" at `runOrdinal` (the
// page's existing entry).
PageKeyWriter extractionPageKeys(int page, const ExtractionOptions& o, int runOrdinal);
// The polishing block, 200 to 202, then "runButtonName" "removeParticles" at `runOrdinal`.
PageKeyWriter polishingPageKeys(int page, double first, double last, int runOrdinal);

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
