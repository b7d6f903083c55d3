/*
 * Turns the settings of the modulation search into the answers for its run, and adjusts those
 * settings when a micrograph header is read or the location range changes. modulationFromHeader
 * derives sizes, edges and location limits, modulationRangeChanged keeps the range in order, and
 * modulationSearchAnswers combines the settings with the locations chosen by modulationLocations.
 * The rest are fixed tables of project keys and messages, built on first use and returned by
 * reference.
 */
#include "pages/picking/modulation_logic.h"

#include <algorithm>
#include <cmath>

#include "pages/common/page_keys.h"

const char* const kModulationMenuLabel = "Pick Particles: Modulation Search";

namespace {

// NaN becomes 0, and the value is clamped before the cast, which is undefined for a double outside
// the range of int: -2.7 gives -2, 3e9 gives 2147483647.
int truncated(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

std::string whole(double v) { return pageKeyWhole(v); }

}  // namespace

LocationRange modulationLocations(const ModulationSettings& s) {
    if (s.findMode == 1) return {1, truncated(s.locParticles_1.value), truncated(s.locParticles_1.value)};
    if (s.findMode == 2) return {2, truncated(s.locParticles_21.value), truncated(s.locParticles_22.value)};
    // Any other mode sets no location limit; modulationSearchAnswers then leaves the micrograph
    // name without a suffix.
    return {0, 0, 0};
}

void modulationFromHeader(ModulationSettings& s, const std::optional<ModulationHeader>& header) {
    // Without a header the sizes and edges drop to zero, while the location values and their
    // limits stay as they were.
    if (!header) {
        s.lowerSize = s.upperSize = s.boxSize = 0;
        s.PLowSize = s.PUpSize = s.PickEdgeX = s.PickEdgeY = 0;
        return;
    }
    const ModulationHeader& h = *header;
    // Widened before doubling so that a large pupsize cannot overflow. A pupsize of 60 gives a box
    // of 120, and a pickEdgeX of 45 is then raised to 60.
    const std::int64_t box = 2 * static_cast<std::int64_t>(h.pupsize);
    s.upperSize = h.pupsize;
    s.lowerSize = h.plowsize;
    s.boxSize = static_cast<double>(box);
    s.PUpSize = h.pupsize;
    s.PLowSize = h.plowsize;
    s.PickEdgeX = static_cast<std::int32_t>(std::max<std::int64_t>(box / 2, h.pickEdgeX));
    s.PickEdgeY = h.pickEdgeY;
    const double count = static_cast<double>(static_cast<std::int64_t>(h.ifol) + 1);
    s.locParticles_1.maximum = count;
    // With a single location both ends are pinned to it. Otherwise the first end's limit stays one
    // below the last's: an ifol of 49 gives 50 locations and limits of 49 and 50.
    if (count <= 1) {
        s.locParticles_21.value = s.locParticles_21.maximum = count;
        s.locParticles_22.value = s.locParticles_22.maximum = count;
    } else {
        s.locParticles_21.maximum = count - 1;
        s.locParticles_22.maximum = count;
    }
}

void modulationRangeChanged(ModulationSettings& s) {
    s.findMode = 2;
    // The first end gives way to the last, so a range of 9 to 5 becomes 5 to 5.
    if (s.locParticles_21.value > s.locParticles_22.value) s.locParticles_21.value = s.locParticles_22.value;
}

std::vector<std::string> modulationSearchAnswers(const ModulationSettings& s, const std::string& distance) {
    const LocationRange r = modulationLocations(s);
    std::string micrographs = s.input;
    if (r.mode == 1) micrographs += "," + std::to_string(r.first);
    if (r.mode == 2) micrographs += "," + std::to_string(r.first) + "," + std::to_string(r.last);
    const std::int64_t box = truncated(s.boxSize);
    const std::int64_t half = box / 2;
    // A box of 200 gives 133 here unless PUpSize is larger, and its half, 100, is the least value
    // for both edges below.
    const std::int64_t search = std::max<std::int64_t>(s.PUpSize, static_cast<std::int64_t>(std::trunc(box / 1.5)));
    std::vector<std::string> a = {distance,
                                  micrographs,
                                  whole(s.lowerSize),
                                  whole(s.upperSize),
                                  whole(s.expectedParticles),
                                  std::to_string(search),
                                  std::to_string(std::max<std::int64_t>(s.PickEdgeX, half)) + "," +
                                      std::to_string(std::max<std::int64_t>(s.PickEdgeY, half))};
    const bool parallel = s.leftPaneVisible && s.mpiGroupActive && s.mpiParallelisation;
    a.push_back(parallel ? "YES" : "NO");
    // The node count follows only a YES, so the list has ten answers with it and nine without.
    if (parallel) a.push_back(whole(s.mpiNodes));
    a.push_back("*");
    return a;
}

const std::vector<std::string>& modulationStaleKeys() {
    // The same three keys appear in modulationColumn as allKey, goodKey and finalKey; a renamed
    // key has to change in both places.
    static const std::vector<std::string> keys = {"0280_PICK_MODULATION_PARTICLES_ALL",
                                                  "0281_PICK_MODULATION_PARTICLES_GOOD",
                                                  "0282_PICK_MODULATION_PARTICLES_FINAL"};
    return keys;
}

const std::vector<std::string>& modulationInputPresetKeys() {
    static const std::vector<std::string> keys = {"0232_PICK_MODULATION_MICROGRAPH", "0221_MICROGRAPH_FLIP_FINAL",
                                                  "0100_MICROGRAPH_MOVIE_SUMS"};
    return keys;
}

const PickingColumn& modulationColumn() {
    static const PickingColumn column = [] {
        PickingColumn c;
        c.page = kModulationPage;
        c.picking = "MODULATION_PICKING";
        c.selection = "PARTICLES_MODULATION";
        c.peaksKey = "0243_PICK_MODULATION_PEAKS";
        c.allKey = "0280_PICK_MODULATION_PARTICLES_ALL";
        c.goodKey = "0281_PICK_MODULATION_PARTICLES_GOOD";
        c.finalKey = "0282_PICK_MODULATION_PARTICLES_FINAL";
        c.goodPeaksKey = "0244_PICK_MODULATION_PEAKS_GOOD";
        c.finalPeaksKey = "0245_PICK_MODULATION_PEAKS_FINAL";
        c.peaksMissing = "Modulation peaks (PLT) file not found";
        c.goodPeaksMissing = "File with modulation peaks not found.";
        // Holds a %s for the file name, so it has to be formatted with one string argument before
        // it is shown.
        c.coordinatesError = "**ERROR: Can not read coordinates PLT file %s\n";
        return c;
    }();
    return column;
}
