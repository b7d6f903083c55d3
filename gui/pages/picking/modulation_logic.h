// The modulation-picking page's rules as plain data, without widgets: the ostenmar defaults, the
// object parameters and location limits from the input's header, the location choice, the answers
// typed into ostenmar, kelvarn, tolvane and fenwold, the presets of the polishing spinners, the
// good stack's image count and the copy of the final coordinates.
//
// The extraction and polishing rules are shared with the correlation-picking page: they take the
// page's column (PickingColumn) of names and words as a parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/ostenmar_struct.h"
#include "shell/auto_values.h"

constexpr int kModulationPage = 8;
extern const char* const kModulationMenuLabel;   // "Pick Particles: Modulation Search"

// The choice of micrographs a search runs on.
struct LocationRange {
    int mode = 0;   // 0 all micrographs, 1 one test location, 2 a range
    int first = 0, last = 0;
    bool operator==(const LocationRange&) const = default;
};

// A spinner's range and value.
struct PickSpinner {
    double minimum = 1, maximum = 1, value = 1;
    bool operator==(const PickSpinner&) const = default;
};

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

// ---- extraction, selection, histogram and polishing (shared with the correlation page) ----

// A picking page's names and words where the two pages differ.
struct PickingColumn {
    int page = kModulationPage;
    std::string picking = "MODULATION_PICKING";            // kelvarn's kind of picking
    std::string selection = "PARTICLES_MODULATION";        // tolvane's mode word
    std::string peaksKey = "0243_PICK_MODULATION_PEAKS";
    std::string allKey = "0280_PICK_MODULATION_PARTICLES_ALL";
    std::string goodKey = "0281_PICK_MODULATION_PARTICLES_GOOD";
    std::string finalKey = "0282_PICK_MODULATION_PARTICLES_FINAL";
    std::string goodPeaksKey = "0244_PICK_MODULATION_PEAKS_GOOD";
    std::string finalPeaksKey = "0245_PICK_MODULATION_PEAKS_FINAL";
    std::string peaksMissing = "Modulation peaks (PLT) file not found";
    std::string goodPeaksMissing = "File with modulation peaks not found.";
    std::string coordinatesError = "**ERROR: Can not read coordinates PLT file %s\n";
};
const PickingColumn& modulationColumn();

constexpr const char* kLastParticlesKey = "0294_LAST_PARTICLES_PICKED";

// The extraction options of the result pane.
struct ExtractionOptions {
    bool useAll = false;              // "Use all" (else "Use 'good' particles only")
    bool peakHeight = true;           // "too small peak height"
    bool sigma = true;                // "too extreme sigma of densities"
    bool minMax = false;              // "too extreme min/max difference of densities"
    double sigmaFactor = 1.5;
};

// The answers after the head: kelvarn cutting the particles (box `box` truncated), tolvane's
// selection of the all-particles stack (`coordinates` the name of its kept coordinates), fenwold's
// histogram (no head) and kelvarn's polishing (`range` the "before" and "after" locations when
// "Remove Particles" was pressed).
std::vector<std::string> cutAnswers(const PickingColumn& c, const std::string& input, const std::string& peaks, double box);
std::vector<std::string> selectionAnswers(const PickingColumn& c, const std::string& allStack, const ExtractionOptions& o,
                                          const std::string& coordinates);
std::vector<std::string> histogramAnswers(const std::string& stack);
std::vector<std::string> polishingAnswers(const PickingColumn& c, const std::string& goodStack,
                                          const std::optional<std::pair<double, double>>& range);

// The rules of the extraction options: a radio ("Use all" or not) and the ignore group; a check
// that would leave no option on is refused (it stays on, `refused` set); the "Ignore if" group is
// active while the sigma or min/max check is on.
struct ExtractionGroups {
    bool ignoreGroup = true, ignoreIfGroup = true;
};
ExtractionGroups extractionGroups(const ExtractionOptions& o);
// Switches check 1, 2 or 3 to `on`; false (the check stays on) when it was the last one on.
bool switchExtractionCheck(ExtractionOptions& o, int check, bool on);
extern const char* const kLastCheckWarning;   // "**WARNING: At least one of the remove options ..."

// The presets of the polishing spinners for a good stack of F + 1 images: none for F of 0 (the
// spinners keep their values and ranges).
struct PolishingSpinners {
    PickSpinner first{1, 100, 1}, last{2, 100, 2};
};
void polishingPresets(PolishingSpinners& p, std::int64_t following);

// The image count less one of a stack, from record 1 of its header file (byte order by its own
// words). `error` is the message for a file that cannot be opened or is shorter than one record;
// empty for a failed read.
struct StackCount {
    bool ok = false;
    std::int64_t following = 0;
    std::string error;
};
StackCount stackFollowing(const std::string& headerPath);

// The coordinates name of a stack or a coordinates file: the name without its extension, ".plt".
std::string coordinatesOf(const std::string& name);
// A peaks name with ".plt" unless it already ends in it.
std::string withPlt(const std::string& name);

// Copies lines first ... last (counted from 1, whole lines of any length) of the coordinates file
// `from` into `to`, through a temporary file beside `to` renamed over it; empty on success, else the
// message (with the column's wording) and `to` as it was.
std::string copyCoordinateRange(const PickingColumn& c, const std::string& from, const std::string& to,
                                std::int64_t first, std::int64_t last);

// The final coordinates of "Remove Particles": Fin (set here) is the final stack's coordinates
// name, G the kept particles' one; G equal to Fin is refused, G is never written. Empty on success,
// else the message; Fin is then as it was.
std::string writeFinalCoordinates(const PickingColumn& c, const std::string& goodPeaks, const std::string& finalStack,
                                  std::int64_t first, std::int64_t last, std::string& fin);
