// What the two darmesk pages (the random start-up and the refinement) share as plain data: the
// result keys of a refinement, the darmesk command and the answer rows both type, the re-run menu
// and its surface-view recalculations, and the small rules of their fields.
#pragma once

#include "pages/volumes/darmesk_defaults.h"

#include <array>
#include <string>
#include <vector>

// The refinement's result keys (the start-up page's live display follows them as well).
extern const char* const kKeyRefineVolume;       // "6000_LAST_3D"
extern const char* const kKeyRefineRepro;        // "6030_LAST_3D_REPRO"
extern const char* const kKeyRefineSurface;      // "6040_LAST_3D_SURFACE"

// The darmesk command under the root.
std::vector<std::string> darmeskCommand();

// A defaults keyword as a switch: set unless it begins with a capital "N" (empty sets it).
bool defaultsSwitch(const std::string& word);

// The value a field keeps: below its minimum the minimum, then above its maximum the maximum.
double clampField(double value, double low, double high);

// The label and tooltip of a 3D output.
struct OutputLabel {
    const char* label;
    const char* tooltip;
};

// The re-run menu: its three entries in order (low-pass, masking, surface views), the button's
// state and the chosen entry.
enum RerunEntry { kRerunLowPass = 0, kRerunMasking = 1, kRerunSurface = 2 };
struct RerunMenu {
    bool active = false;
    std::array<bool, 3> usable{false, false, false};
    int chosen = kRerunLowPass;
};
extern const char* const kRerunLabel;          // "Re-run starting with ..."
extern const std::array<const char*, 3> kRerunEntries;

// Answer rows both 3D pages type into darmesk: a real in six significant digits, two joined by a
// comma; the 1D filter ("YES" and its three values from the defaults, or "NO"); the reconstruction
// from the spherical mask to the low-pass filter; the alignment's values after its "YES".
std::string darmeskReal(double v);
std::string darmeskPair(double a, double b);
void addFilter1DAnswers(std::vector<std::string>& a, const DarmeskStruct& d);
void addReconstructionAnswers(std::vector<std::string>& a, const DarmeskStruct& d, double hamming, double objectSize,
                              bool lowPass, double lowPassCut);
void addAlignAnswers(std::vector<std::string>& a, const DarmeskStruct& d);

// The surface-view recalculations: the darmesk mode, the run name stored after one, and their
// inputs as found in the project file.
enum class Recalculation { surfaceViews, maskAndSurfaceViews, filterMaskAndSurfaceViews };
const char* recalculationMode(Recalculation r);      // "SURFACE_ONLY", ...
const char* recalculationRunName(Recalculation r);   // "surfaceViewsRun", ...
struct RecalculationInputs {
    std::string raw, filtered, source, volume, surface;
};
// The values both darmesk pages type into a recalculation: the filter word ("YES" on the start-up
// page, "NO" on the refinement page), the low-pass cut, the mask's band-pass cuts, its parameter
// and threshold, the surface threshold and the size of the views.
struct SurfaceRecalculationValues {
    std::string filterWord;
    double lowPassCut = 0, maskLowCut = 0, maskHighCut = 0, maskParameter = 0, maskThreshold = 0;
    double surfaceThreshold = 0;
    int surfaceSize = 0;
};
std::vector<std::string> surfaceRecalculationAnswers(Recalculation r, const RecalculationInputs& in,
                                                     const SurfaceRecalculationValues& v);
// The filtered volume's name when the project names none: prefix + suffix + number, without the
// suffix's last character when the number is empty.
std::string formedFilteredName(const std::string& prefix, const std::string& suffix, const std::string& number);
