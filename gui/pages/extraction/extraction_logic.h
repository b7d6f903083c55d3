// The rules the picking pages (the modulation and the correlation picking) share, as plain data:
// the choice of micrographs, the extraction, selection, histogram and polishing answers of the result
// pane, its options and presets, and the copies of the coordinates. Each page hands in its column
// (PickingColumn) of names and words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A picking page's names and words where the two pages differ.
struct PickingColumn {
    int page = 0;
    std::string picking;          // kelvarn's kind of picking
    std::string selection;        // tolvane's mode word
    std::string peaksKey, allKey, goodKey, finalKey, goodPeaksKey, finalPeaksKey;   // the result keys
    std::string peaksMissing, goodPeaksMissing;   // the alerts for missing peaks
    std::string coordinatesError;                 // a printf format of one %s, the file
};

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
