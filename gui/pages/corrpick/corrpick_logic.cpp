/*
 * Works out what the correlation-picking page decides, as plain values and without a widget.
 * Defaults and header words become a resize factor and pick parameters. The rule functions rewrite
 * a RunAvailability that the page fills from its buttons and writes back to them. The answer
 * builders return lists in which order is everything: an optional answer is pushed only behind the
 * YES or NO that calls for it. Apart from tables built once at first use, the functions share no
 * state, so each can be called on its own.
 */
#include "pages/corrpick/corrpick_logic.h"

#include <algorithm>
#include <cmath>

#include "pages/common/page_keys.h"
#include "pages/common/typed_defaults.h"

const char* const kCorrelationMenuLabel = "Pick Particles: Correlation Search";

TrammelonStruct trammelonStructOf(const AutoValuesRecord& r) {
    TrammelonStruct t;
    // Each field goes in as its own fallback, so the initialisers of TrammelonStruct are the one
    // place where built-in values are kept.
    auto text = [&r](const char* key, std::string& field) { field = defaultsText(r, key, field); };
    text("PREFIX_APPENDIX", t.PREFIX_APPENDIX);
    text("OUT_COARSE_APPENDIX", t.OUT_COARSE_APPENDIX);
    text("OUT_LOWPASS_APPENDIX", t.OUT_LOWPASS_APPENDIX);
    text("OUT_CCF_SUFFIX", t.OUT_CCF_SUFFIX);
    text("OUT_CCF_APPENDIX", t.OUT_CCF_APPENDIX);
    text("PLT_PEAKS_SUFFIX", t.PLT_PEAKS_SUFFIX);
    text("PLT_PEAKS_APPENDIX", t.PLT_PEAKS_APPENDIX);
    text("PLT_PEAKS_SELECTED_SUFFIX", t.PLT_PEAKS_SELECTED_SUFFIX);
    text("PLT_PEAKS_SELECTED_APPENDIX", t.PLT_PEAKS_SELECTED_APPENDIX);
    text("PLT_PEAKS_UNCOARSE_SUFFIX", t.PLT_PEAKS_UNCOARSE_SUFFIX);
    text("PLT_PEAKS_UNCOARSE_APPENDIX", t.PLT_PEAKS_UNCOARSE_APPENDIX);
    text("PLT_PEAKS_EXTRACT_SUFFIX", t.PLT_PEAKS_EXTRACT_SUFFIX);
    text("PLT_PEAKS_EXTRACT_APPENDIX", t.PLT_PEAKS_EXTRACT_APPENDIX);
    text("OUT_SUBFILE_SUFFIX", t.OUT_SUBFILE_SUFFIX);
    text("OUT_EXTRACT_SUFFIX", t.OUT_EXTRACT_SUFFIX);
    text("CENTER_IMAGES", t.CENTER_IMAGES);
    text("SYMMETRIZE_IMAGES", t.SYMMETRIZE_IMAGES);
    t.COARSE_SIZE = defaultsWhole(r, "COARSE_SIZE", t.COARSE_SIZE);
    text("FITLER_IMAGES", t.FITLER_IMAGES);
    t.LP_HALFWIDTH = defaultsReal(r, "LP_HALFWIDTH", t.LP_HALFWIDTH);
    text("PICK_OPT", t.PICK_OPT);
    t.N_ANGLES_PER_REF = defaultsWhole(r, "N_ANGLES_PER_REF", t.N_ANGLES_PER_REF);
    t.N_PARTICLES_WANTED = defaultsWhole(r, "N_PARTICLES_WANTED", t.N_PARTICLES_WANTED);
    return t;
}

// While the record is not loaded, each call hands out the built-in values. The first call after
// loading converts the record once, and later calls return that same copy. A reference taken
// before loading goes on showing the built-in values, so fetch it anew instead of keeping it.
const TrammelonStruct& trammelonValues() {
    static const TrammelonStruct builtIn;
    if (!trammelonAutoValues.loaded) return builtIn;
    static const TrammelonStruct typed = trammelonStructOf(trammelonAutoValues);
    return typed;
}

const PickingColumn& correlationColumn() {
    static const PickingColumn column = [] {
        PickingColumn c;
        c.page = kCorrelationPage;
        c.picking = "CORRELATION_PICKING";
        c.selection = "PARTICLES_CORRELATION";
        c.peaksKey = "0247_PICK_CORRELATION_PEAKS";
        c.allKey = "0285_PICK_CORRELATION_PARTICLES_ALL";
        c.goodKey = "0286_PICK_CORRELATION_PARTICLES_GOOD";
        c.finalKey = "0287_PICK_CORRELATION_PARTICLES_FINAL";
        c.goodPeaksKey = "0248_PICK_CORRELATION_PEAKS_GOOD";
        c.finalPeaksKey = "0249_PICK_CORRELATION_PEAKS_FINAL";
        c.peaksMissing = "Correlation peaks (PLT) file not found";
        c.goodPeaksMissing = "File with correlation peaks not found.";
        c.coordinatesError = "**ERROR: Can not open coordinates PLT file %s\n";
        return c;
    }();
    return column;
}

std::string correlationRunPrefix(const std::string& iPrefix, const TrammelonStruct& t) {
    return iPrefix + t.PREFIX_APPENDIX;
}

// With COARSE_SIZE 1024, a 4096 by 3000 micrograph gives 3000 / 1024 = 2, so resizing is on with
// factor 2. At 4096 by 2000 the quotient is 1, and the result is factor 2 with resizing off.
AutomaticResize automaticResize(const CorrelationHeader& h, const TrammelonStruct& t) {
    if (t.COARSE_SIZE <= 0) return {};
    const std::int32_t m = std::min(h.ixlp, h.iylp);
    const std::int32_t q = m / t.COARSE_SIZE;
    // The cap of 100 is also the upper end of the page's summing spinner.
    if (q >= 2) return {static_cast<int>(std::min<std::int32_t>(q, 100)), true};
    return {};
}

PickParameters pickParametersFromHeader(const CorrelationHeader& h, const TrammelonStruct& t) {
    PickParameters p;
    // Widened before the addition, so the largest 32-bit ifol does not overflow; the clamp brings
    // the count back into int. A negative ifol counts as one micrograph.
    const std::int64_t n = static_cast<std::int64_t>(h.ifol) + 1;
    p.micrographs = static_cast<int>(std::clamp<std::int64_t>(n, 1, 2147483647));
    if (n <= 1) {
        p.singleMicrograph = true;
        p.rangeFirstMax = p.rangeLastMax = p.micrographs;
    } else {
        p.rangeFirstMax = p.micrographs - 1;
        p.rangeLastMax = p.micrographs;
    }
    // With pupsize 200 and no pickEdgeX: d = 200, e = 100, b = 300, and the edge distance is
    // max(100, 150) = 150. With pickEdgeX 180 it is 180. The edge distance therefore never falls
    // below half the box.
    const std::int64_t d = h.pupsize != 0 ? h.pupsize : h.ixlp / 2;
    const std::int64_t e = h.pickEdgeX != 0 ? h.pickEdgeX : d / 2;
    const std::int64_t b = static_cast<std::int64_t>(std::trunc(1.5 * static_cast<double>(d)));
    p.peakDistance = d;
    p.edgeDistance = std::max(e, b / 2);
    p.box = b;
    p.expected = t.N_PARTICLES_WANTED;
    p.orientations = t.N_ANGLES_PER_REF;
    return p;
}

// Switching resizing on blocks the filter run, which then needs resized micrographs first.
// Switching it off lets the filter work on the input directly. The search opens at once only when
// neither preparation step is on.
void resizeCheckChanged(RunAvailability& a) {
    a.resizeGroupActive = a.resizeOn;
    if (a.resizeOn) a.filterRunActive = false;
    else if (a.filterOn) a.filterRunActive = true;
    a.findActive = !a.resizeOn && !a.filterOn;
}

void filterCheckChanged(RunAvailability& a) {
    a.filterGroupActive = a.filterOn;
    // With the filter off, the filter run button keeps its state, since its whole group is
    // inactive anyway.
    if (a.filterOn) a.filterRunActive = !a.resizeOn || a.micrographsResized;
    a.findActive = !a.resizeOn && !a.filterOn;
}

// Another factor no longer fits the resized micrographs, nor the filtered ones made from them, so
// both later runs wait for a new resize run.
void summingChanged(RunAvailability& a) { a.filterRunActive = a.findActive = false; }

void resizeGroupReset(RunAvailability& a) {
    a.filterRunActive = false;
    a.findActive = !a.resizeOn && !a.filterOn;
}

void filterGroupReset(RunAvailability& a) { a.findActive = false; }

// Only the search waits for a new filter run; the filter run itself stays as available as it was.
void cutOffChanged(RunAvailability& a) { a.findActive = false; }

// The flag is set here but not cleared when nothing was shown; the page clears it before it starts
// a resize run.
void resizeRunShown(RunAvailability& a, bool shown) {
    a.filterRunActive = true;
    a.findActive = !a.filterOn;
    if (shown) a.micrographsResized = true;
}

void filterRunShown(RunAvailability& a) { a.filterRunActive = a.findActive = true; }

double clampedCutOff(double value) {
    // Comparisons with NaN are false, so std::clamp would hand NaN back unchanged.
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

bool cutOffTyped(bool filterOn, double cutOff) { return filterOn && cutOff > 0 && cutOff < 1; }

namespace {

std::string yesNo(bool on) { return on ? "YES" : "NO"; }

// The answers after the work-flow head: whether the micrographs are resized and filtered, and
// what the run does.
std::vector<std::string> modeAnswers(const CorrelationSettings& s, const char* mode) {
    return {yesNo(s.resize), yesNo(cutOffTyped(s.filter, s.cutOff)), mode};
}

void addMpi(std::vector<std::string>& a, const CorrelationSettings& s) {
    a.push_back(yesNo(s.mpi));
    if (s.mpi) a.push_back(pageKeyReal(s.mpiNodes));
}

// A real rounded to the nearest whole number, halves away from zero, in decimal.
std::string rounded(double v) { return pageKeyWhole(std::round(v)); }

// One number for a pair of values: "150" becomes "150,150".
std::string twice(const std::string& v) { return v + "," + v; }

}  // namespace

// With the default settings the list is YES, YES, RESIZE, the two files, the summing parameter, NO
// and "*".
std::vector<std::string> resizeAnswers(const CorrelationSettings& s, const std::string& micrographs,
                                       const std::string& references) {
    std::vector<std::string> a = modeAnswers(s, "RESIZE");
    a.insert(a.end(), {micrographs, references, pageKeyWhole(s.summing), "NO", "*"});
    return a;
}

std::vector<std::string> filterAnswers(const CorrelationSettings& s, const std::string& micrographs,
                                       const std::string& references) {
    std::vector<std::string> a = modeAnswers(s, "LOWPASS");
    a.insert(a.end(), {micrographs, references, pageKeyReal(s.cutOff)});
    addMpi(a, s);
    a.push_back("*");
    return a;
}

// The two preparation questions get YES only under "Run All". "Find particles" receives files that
// are already prepared, so it answers NO to both and leaves out their values.
std::vector<std::string> searchAnswers(const CorrelationSettings& s, bool runAll, const std::string& micrographs,
                                       const std::string& references) {
    std::vector<std::string> a = modeAnswers(s, "CCF_MATCHING");
    std::string m = micrographs;
    // For a file m, test location 5 gives "m,5", the range 5 to 9 gives "m,5,9", and all
    // micrographs give the bare name.
    if (s.mode == 1) m += "," + std::to_string(s.first);
    if (s.mode == 2) m += "," + std::to_string(s.first) + "," + std::to_string(s.last);
    a.push_back(m);
    a.push_back(references);
    const bool resizeTyped = runAll && s.resize;
    a.push_back(yesNo(resizeTyped));
    if (resizeTyped) a.push_back(pageKeyWhole(s.summing));
    const bool filterTyped = runAll && cutOffTyped(s.filter, s.cutOff);
    a.push_back(yesNo(filterTyped));
    if (filterTyped) a.push_back(pageKeyReal(s.cutOff));
    a.push_back(yesNo(s.rotationallySymmetric));
    if (!s.rotationallySymmetric) a.push_back(pageKeyWhole(s.orientations));
    a.push_back(pageKeyReal(s.expected));
    const bool scaled = searchRescales(s, runAll);
    // At least 1, so a summing parameter below 1 can neither divide by zero nor enlarge the
    // distances.
    const double factor = std::max(1.0, std::trunc(s.summing));
    if (scaled) {
        // The fields hold pixels of the input, while the searched micrographs are smaller. With
        // factor 2, a box of 300 is typed as "150,150", a peak distance of 200 as 100 and an edge
        // distance of 150 as "75,75".
        a.push_back(twice(rounded(std::trunc(s.box) / factor)));
        a.push_back(rounded(s.peakDistance / factor));
        a.push_back(twice(rounded(s.edgeDistance / factor)));
    } else {
        a.push_back(twice(pageKeyReal(s.box)));
        a.push_back(pageKeyReal(s.peakDistance));
        a.push_back(twice(rounded(s.edgeDistance)));
    }
    addMpi(a, s);
    a.push_back("*");
    return a;
}

namespace {

bool endsWithPlt(const std::string& v) { return v.size() >= 4 && v.compare(v.size() - 4, 4, ".plt") == 0; }

}  // namespace

// Only a dot behind the last slash starts an extension: "run/peaks.img" becomes "run/peaks.plt",
// while "run.1/peaks" keeps its folder and becomes "run.1/peaks.plt".
std::string peaksPltFile(const std::string& v) {
    const std::size_t dot = v.rfind('.');
    const std::size_t slash = v.rfind('/');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? v.substr(0, dot) : v) + ".plt";
}

std::string uncoarsePeaksFile(const std::string& prefix, const TrammelonStruct& t) {
    std::string out = prefix + t.PLT_PEAKS_UNCOARSE_SUFFIX;
    // The comparison is exact, so a name ending in ".PLT" gets ".plt" as well.
    if (!endsWithPlt(out)) out += ".plt";
    return out;
}

std::vector<std::string> lorvaneAnswers(const std::string& peaksPlt, const std::string& output, double summing) {
    return {"COORDINATES_ONLY", "UNCOARSE", peaksPlt, output, pageKeyWhole(summing), "*"};
}

const std::vector<std::string>& directSearchRemovedKeys() {
    static const std::vector<std::string> keys = {"0274_PICK_MICROGRAPH_RESIZED", "0275_PICK_MICROGRAPH_FILTERED",
                                                  "0271_PICK_REFERENCE_RESIZED", "0272_PICK_REFERENCE_FILTERED"};
    return keys;
}

const std::vector<std::string>& unresizedFilterRemovedKeys() {
    static const std::vector<std::string> keys = {"0274_PICK_MICROGRAPH_RESIZED", "0271_PICK_REFERENCE_RESIZED"};
    return keys;
}

const std::vector<std::string>& correlationMicrographPresetKeys() {
    static const std::vector<std::string> keys = {"0233_PICK_CORRELATION_MICROGRAPH", "0232_PICK_MODULATION_MICROGRAPH",
                                                  "0221_MICROGRAPH_FLIP_FINAL", "0110_MICROGRAPH_PREPARED",
                                                  "0100_MICROGRAPH_MOVIE_SUMS"};
    return keys;
}

const std::vector<std::string>& correlationReferencesPresetKeys() {
    static const std::vector<std::string> keys = {"0260_PICK_REFERENCE_PREPARED", "0250_PICK_REFERENCE"};
    return keys;
}

// A stored 250 for a widget of 2 to 100 comes back as 100. The minimum must not exceed the
// maximum, as std::clamp requires.
double restoredWhole(long long stored, double minimum, double maximum) {
    return std::clamp(static_cast<double>(stored), minimum, maximum);
}

// Example: resizing on with factor 2, box 301 and the range 5 to 9. The box drawn is 301 / 2 = 150
// in whole pixels, the locations are 5 to 9 and the offset is 4.
SearchDisplayPlan searchDisplayPlan(const CorrelationSettings& s, const std::string& input,
                                    const std::string& resized, const std::string& peaksValue) {
    SearchDisplayPlan p;
    const auto box = static_cast<std::int64_t>(std::trunc(s.box));
    const auto factor = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::trunc(s.summing)));
    p.box = s.resize ? box / factor : box;
    p.firstTab = s.resize ? "Resized micrograph" : "Input micrograph";
    p.micrographs = s.resize ? resized : input;
    p.first = s.mode == 0 ? 0 : s.first;
    p.last = s.mode == 0 ? 0 : s.last;
    p.start = p.first > 0 ? p.first - 1 : 0;
    // The ending is appended here, not exchanged as in peaksPltFile: a value with another
    // extension keeps it in front of ".plt".
    p.peaks = endsWithPlt(peaksValue) ? peaksValue : peaksValue + ".plt";
    return p;
}
