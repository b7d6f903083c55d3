// The modulation-picking page's rules as plain data, without widgets: the ostenmar defaults, the
// object parameters and location limits from the input's header, the location choice, the answers
// typed into ostenmar and the page's column of names and words.
//
// The extraction and polishing rules it shares with the correlation-picking page (the answers of
// kelvarn, tolvane and fenwold, the presets of the polishing spinners, the good stack's image count
// and the copy of the final coordinates) are in pages/extraction/extraction_logic.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/ostenmar_struct.h"
#include "pages/extraction/extraction_logic.h"
#include "shell/auto_values.h"

constexpr int kModulationPage = 8;
extern const char* const kModulationMenuLabel;   // "Pick Particles: Modulation Search"


// The words of the input's first header record the page uses.
struct ModulationHeader {
    std::int32_t ifol = 0, pupsize = 0, plowsize = 0, pickEdgeX = 0, pickEdgeY = 0;
};

// The page's values as the widgets hold them.
struct ModulationSettings {
    std::string input;
    bool leftPaneVisible = true;
    bool mpiGroupActive = false;
    bool mpiParallelisation = false;
    double mpiNodes = 3;
    int pickingMode = 1;                 // 1 Modulation, 2 Interactive, 3 Correlation
    double lowerSize = 0, upperSize = 0, boxSize = 0;
    std::int32_t PLowSize = 0, PUpSize = 0, PickEdgeX = 0, PickEdgeY = 0;
    double expectedParticles = 50;
    int findMode = 1;                    // 1 test location, 2 range, 3 all micrographs
    PickSpinner locParticles_1{1, 2147483647, 1};
    PickSpinner locParticles_21{1, 2147483646, 1};
    PickSpinner locParticles_22{2, 2147483647, 2};
};

// The location choice of the find-particles radios (spinner values truncated).
LocationRange modulationLocations(const ModulationSettings& s);

// The object parameters and location limits from the input's header: none (an empty field or a
// pair whose record cannot be read) makes the sizes, the box and the four integers 0 and leaves the
// limits; a record gives sizes PLOWSIZE and PUPSIZE, box 2 x PUPSIZE, PickEdgeX the larger of box / 2
// and PICKEDGX, PickEdgeY = PICKEDGY, and limits the location spinners to the IFOL + 1 micrographs.
void modulationFromHeader(ModulationSettings& s, const std::optional<ModulationHeader>& header);

// A change of a range spinner: the range radio goes on, a start above the end takes the end.
void modulationRangeChanged(ModulationSettings& s);

// The answers to ostenmar after the work-flow head, the last one "*"; `distance` is brenvik's
// DISTANCE.
std::vector<std::string> modulationSearchAnswers(const ModulationSettings& s, const std::string& distance);

// The keys a search makes stale, removed before it runs.
const std::vector<std::string>& modulationStaleKeys();

// The result keys the input field is preset from, in the order they are tried.
const std::vector<std::string>& modulationInputPresetKeys();

// The modulation page's column of names and words.
const PickingColumn& modulationColumn();
