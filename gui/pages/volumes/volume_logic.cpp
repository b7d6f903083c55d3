/*
 * Turns settings into the rows of text that are typed into darmesk, plus the keys, names and small
 * field rules that go with them. The add... functions append to a list the caller owns, so the
 * order of calls is the order of the answers. Switches decide how many rows follow, which is why a
 * value row is left out when its switch is off.
 */
#include "pages/volumes/volume_logic.h"

#include "shell/utilities.h"

const char* const kKeyRefineVolume = "6000_LAST_3D";
const char* const kKeyRefineRepro = "6030_LAST_3D_REPRO";
const char* const kKeyRefineSurface = "6040_LAST_3D_SURFACE";
const char* const kRerunLabel = "Re-run starting with ...";
// The order must match the RerunEntry values, which serve as indices: 0 low-pass, 1 masking, 2
// surface views.
const std::array<const char*, 3> kRerunEntries = {"Low-pass filter 3D volume(s)", "3D automatic masking",
                                                  "Surface views"};

std::vector<std::string> darmeskCommand() { return {"zuno", "darmesk"}; }

bool defaultsSwitch(const std::string& word) { return word.empty() || word[0] != 'N'; }

double clampField(double value, double low, double high) {
    // The maximum is tested last and wins if the limits cross: value 5 with low 10 and high 3
    // becomes 10, then 3. A NaN fails both tests and comes back unchanged.
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

std::string darmeskReal(double v) { return ToString<double>(v); }
std::string darmeskPair(double a, double b) { return darmeskReal(a) + "," + darmeskReal(b); }

namespace {

std::string real(double v) { return darmeskReal(v); }
std::string pair(double a, double b) { return darmeskPair(a, b); }
const char* yesNo(bool on) { return on ? "YES" : "NO"; }

}  // namespace

void addFilter1DAnswers(std::vector<std::string>& a, const DarmeskStruct& d) {
    // Exactly "YES" turns the filter on; another spelling counts as off. On gives four rows, off
    // gives one.
    const bool on = d.AR_USE_1D_FILTER == "YES";
    a.push_back(yesNo(on));
    if (on) a.insert(a.end(), {real(d.AR_LOW_CUT_OFF), real(d.AR_LOW_REMAINING), real(d.AR_HIGH_CUT_OFF)});
}

void addReconstructionAnswers(std::vector<std::string>& a, const DarmeskStruct& d, double hamming, double objectSize,
                              bool lowPass, double lowPassCut) {
    // Five rows, and a sixth with the cut when the low-pass filter is on.
    a.insert(a.end(), {d.APPLY_3D_SPHERICAL_MASK, real(d.RADIUS_OF_MASK), real(hamming), real(objectSize), yesNo(lowPass)});
    if (lowPass) a.push_back(real(lowPassCut));
}

void addAlignAnswers(std::vector<std::string>& a, const DarmeskStruct& d) {
    // Four rows: each pair is joined into one row, so minimum and maximum do not count as separate
    // answers.
    a.insert(a.end(), {real(d.SHIFT_MAX_ALIGN), pair(d.ANGLE_MIN_ALIGN, d.ANGLE_MAX_ALIGN),
                       pair(d.RADIUS_INNER, d.RADIUS_OUTER), ToString<int>(d.N_ITER_ALIGN_REP)});
}

const char* recalculationMode(Recalculation r) {
    switch (r) {
    case Recalculation::surfaceViews: return "SURFACE_ONLY";
    case Recalculation::maskAndSurfaceViews: return "MASK_AND_SURFACE_ONLY";
    case Recalculation::filterMaskAndSurfaceViews: return "FILTER_MASK_AND_SURFACE_ONLY";
    }
    // Reached for a value outside the enumeration. Without a default label, compilers can warn
    // when a new enumerator is not handled.
    return "";
}

const char* recalculationRunName(Recalculation r) {
    switch (r) {
    case Recalculation::surfaceViews: return "surfaceViewsRun";
    case Recalculation::maskAndSurfaceViews: return "maskAndSurfaceViewsRun";
    case Recalculation::filterMaskAndSurfaceViews: return "filterMaskAndSurfaceViewsRun";
    }
    return "";
}

std::vector<std::string> surfaceRecalculationAnswers(Recalculation r, const RecalculationInputs& in,
                                                     const SurfaceRecalculationValues& v) {
    // The mode decides how many rows follow: 6 in all for the surface views, 11 with masking, 14
    // with filtering as well. The rows must keep this order, as nothing in them says which value
    // they hold.
    std::vector<std::string> a = {recalculationMode(r)};
    if (r == Recalculation::filterMaskAndSurfaceViews) a.insert(a.end(), {v.filterWord, in.raw, in.filtered});
    if (r == Recalculation::maskAndSurfaceViews) a.push_back(in.source);
    a.insert(a.end(), {in.volume, in.surface});
    if (r == Recalculation::filterMaskAndSurfaceViews) a.push_back(real(v.lowPassCut));
    if (r != Recalculation::surfaceViews)
        a.insert(a.end(), {real(v.maskLowCut), real(v.maskHighCut), real(v.maskParameter), real(v.maskThreshold)});
    a.insert(a.end(), {real(v.surfaceThreshold), ToString<int>(v.surfaceSize), "*"});
    return a;
}

std::string formedFilteredName(const std::string& prefix, const std::string& suffix, const std::string& number) {
    // With prefix "vol", suffix "_f_" and number "3" the name is "vol_f_3"; without a number it is
    // "vol_f". An empty suffix leaves the prefix alone.
    if (!number.empty()) return prefix + suffix + number;
    return prefix + (suffix.empty() ? suffix : suffix.substr(0, suffix.size() - 1));
}
