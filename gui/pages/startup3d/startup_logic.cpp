#include "pages/startup3d/startup_logic.h"

#include "pages/common/page_keys.h"
#include "shell/utilities.h"

#include <cmath>

const char* const kStartupPageTitle = "3D Reconstruction - Random Start-Up";
const char* const kKeyStartupVolume = "0460_LAST_3D_STARTUP";
const char* const kKeyStartupRaw = "0461_LAST_3D_STARTUP_RAW";
const char* const kKeyStartupFiltered = "0462_LAST_3D_STARTUP_FILTERED";
const char* const kKeyStartupRepro = "0470_LAST_3D_STARTUP_REPRO";
const char* const kKeyStartupSurface = "0480_LAST_3D_STARTUP_SURFACE";
const char* const kKeyStartupUsed = "0481_LAST_CLASSUMS_USED_IN_3D_STARTUP";
const char* const kKeyDelete = "9000_DELETE";

const std::array<const char*, 4>& startupInputPresetKeys() {
    static const std::array<const char*, 4> keys = {"0430_CLASSUMS_FOR_NEXT_3D_STARTUP",
                                                    "0429_CLASSUMS_3D_STARTUP_EXTRACT",
                                                    "0428_CLASSUMS_3D_STARTUP_SORT", "0380_LAST_CLASSUMS_FINAL"};
    return keys;
}

std::string startupInputPreset(const std::function<std::string(const char*)>& read,
                               const std::function<bool(const std::string&)>& exists) {
    const auto& keys = startupInputPresetKeys();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        std::string name = read(keys[i]);
        if (exists(name)) return name;
    }
    return read(keys.back());
}

namespace {

void resetGroup(StartupGroup& g, const DarmeskStruct& d, bool multiple) {
    g.bandPass = defaultsSwitch(d.USE_FILTER_CLASSUMS_STARTUP);
    g.lowCut = d.LF_CUT_CLASSUMS_STARTUP;
    g.highCut = d.HF_CUT_CLASSUMS_STARTUP;
    g.restrict = defaultsSwitch(d.USE_RESTRICTED_ANGLES);
    g.firstOnly = d.RESTRICTED_ANGLES_OPTION.rfind("ONLY_RESTRICT_IN_FIRST_STARTUP", 0) == 0;
    g.angularIncrement = d.ANGULAR_INCREMENT_ANGREC;
    g.betaStayAway = d.BETA_STAYAWAY_STARTUP;
    g.startupIterations = d.N_ITER_ANGREC_STARTUP;
    if (multiple) g.numberOf3Ds = d.N_3D_MULTIPLE;
    g.hamming = d.HAMMING_WIND;
    g.objectSize = d.OBJ_SIZE;
    g.lowPass = defaultsSwitch(d.USE_FILTER_3D_STARTUP);
    g.lowPassCut = d.FILTER_3D_HF_CUT_STARTUP;
    g.autoMask = defaultsSwitch(d.USE_AUTOMASK);
    g.maskParameter = d.LOW_PASS_PARAMETER_AUTOMASK;
    g.maskThreshold = d.THRESHOLD_AUTOMASK;
    g.refine = defaultsSwitch(d.USE_REFINE_OPTIONS_STARTUP);
    if (multiple) g.refineIterations = d.N_ITER_3D_MULTIPLE;  // the single group keeps its count
    g.anchorSets = d.N_ANCHOR_SET;
    g.ignoreErr3d = defaultsSwitch(d.EXCLUDE_ERR3D_STARTUP);
    g.ignoreErrar = defaultsSwitch(d.EXCLUDE_ERRAR_STARTUP);
    g.align = defaultsSwitch(d.ALIGN_TO_REPROJECTIONS_STARTUP);
}

}  // namespace

void resetStartupValues(StartupSettings& s, int part, const DarmeskStruct& d) {
    const bool all = part == 0 || part == kResetEverything;
    if (all) {
        s.nodes = 3;
        s.mpi = false;
    }
    if (all || part == kResetMultiple) resetGroup(s.multiple, d, true);
    if (all || part == kResetSingle) resetGroup(s.singleGroup, d, false);
    if (all || part == kResetSurface) s.surfaceThreshold = d.THRESHOLD_SURFACE;
}

OutputLabel volumeOutputLabel(bool single, bool refined) {
    if (single) {
        return refined ? OutputLabel{"Refined 3D volume", "This output file will contain the refined 3D volume.\n\n"
                                                          "Note that the name of this file is created automatically."}
                       : OutputLabel{"3D volume", "This output file will contain the 3D volume.\n\n"
                                                  "Note that the name of this file is created automatically."};
    }
    return refined ? OutputLabel{"Refined 3D volumes", "This output file will contain the refined 3D volumes.\n\n"
                                                       "Note that the name of this file is created automatically."}
                   : OutputLabel{"3D volumes", "This output file will contain the 3D volumes.\n\n"
                                               "Note that the name of this file is created automatically."};
}

OutputLabel surfaceOutputLabel(bool single) {
    return single ? OutputLabel{"Surface views of 3D volume",
                                "This output file will contain the surface views of the 3D volume.\n\n"
                                "Note that the name of this file is created automatically."}
                  : OutputLabel{"Surface views of 3D volumes",
                                "This output file will contain the surface views of the 3D volumes.\n\n"
                                "Note that the name of this file is created automatically."};
}

void updateRerunMenu(RerunMenu& m, bool lowPass, bool masking, bool surfaceViews, const StartupGroup& shown) {
    const bool a = lowPass && shown.lowPass;
    const bool b = masking && shown.autoMask;
    m.usable = {a, b, surfaceViews};
    m.active = a || b || surfaceViews;
    if (m.active) m.chosen = a ? kRerunLowPass : b ? kRerunMasking : kRerunSurface;
}

bool refinementCounts(const StartupSettings& s) { return s.shown().refine; }

namespace {

std::string real(double v) { return darmeskReal(v); }
std::string whole(double v) { return pageKeyWhole(v); }
std::string pair(double a, double b) { return darmeskPair(a, b); }
const char* yesNo(bool on) { return on ? "YES" : "NO"; }

}  // namespace

std::vector<std::string> startupAnswers(const StartupSettings& s, const DarmeskStruct& d, std::int32_t pointGroup) {
    const StartupGroup& g = s.shown();
    std::vector<std::string> a;
    auto add = [&a](std::string line) { a.push_back(std::move(line)); };
    add(s.single ? "SINGLE_3D_RANDOM_STARTUP" : "MULTIPLE_3D_RANDOM_STARTUP");
    if (g.restrict) {
        add("YES");
        add(g.firstOnly ? "ONLY_RESTRICT_IN_FIRST_STARTUP" : "ALWAYS_RESTRICT");
        add(pair(g.alpha, g.alphaPlusMinus));
        add(pair(g.beta, g.betaPlusMinus));
    } else {
        add("NO");
        add(yesNo(g.refine));
    }
    add(s.input());
    add(s.single ? ToString<int>(d.RANDOM_SEED_STARTUP) : "0");
    add(yesNo(g.bandPass));
    if (g.bandPass) {
        add(real(g.lowCut));
        add(real(g.highCut));
    }
    add(ToString<int>(pointGroup));
    if (!s.single) add(whole(g.numberOf3Ds));
    if (g.refine) {
        add(d.ASYMMETRIC_TRIANGLE_OPTION);
        add(whole(g.anchorSets));
        add(real(d.ANGULAR_MIN_DIST));
        add(real(d.THRESHOLD_VALUE));
        add(d.FULL_OUT_FORWARD);
    }
    add(real(g.angularIncrement));
    if (pointGroup != 1 && !g.restrict) add(real(g.betaStayAway));
    addFilter1DAnswers(a, d);
    add(d.AR_ASQ_FILTER);
    if (!s.single || !g.restrict) add(whole(g.startupIterations));
    if (g.refine) {
        add(d.FULL_OUT_ANGREC);
        add(d.PRINT_ANGREC_HISTOGRAM);
    }
    addReconstructionAnswers(a, d, g.hamming, g.objectSize, g.lowPass, g.lowPassCut);
    add("AUTO_MASKING");
    add(real(d.LF_CUT_OFF_AUTOMASK));
    add(real(d.HF_CUT_OFF_AUTOMASK));
    add(real(g.maskParameter));
    add(real(g.maskThreshold));
    if (g.refine) {
        add(yesNo(g.align));
        if (g.align) addAlignAnswers(a, d);
        add(yesNo(g.ignoreErrar));
        add(yesNo(g.ignoreErr3d));
        if (g.ignoreErrar || g.ignoreErr3d) add(real(d.EXCLUDE_BEST_WANTED));
        add(whole(g.refineIterations));
    }
    add("YES");
    add(real(s.surfaceThreshold));
    add(ToString<int>(d.SIZE_SURFACE_VIEWS));
    // darmesk asks for the parallel run only when the shown mode refines or restricts.
    if (g.refine || g.restrict) {
        add(yesNo(s.mpi));
        if (s.mpi) add(real(s.nodes));
    }
    add("*");
    return a;
}

std::vector<std::string> recalculationAnswers(Recalculation r, const RecalculationInputs& in, const StartupSettings& s,
                                              const DarmeskStruct& d) {
    const StartupGroup& g = s.shown();
    return surfaceRecalculationAnswers(r, in, {"YES", g.lowPassCut, d.LF_CUT_OFF_AUTOMASK, d.HF_CUT_OFF_AUTOMASK,
                                               g.maskParameter, g.maskThreshold, s.surfaceThreshold,
                                               d.SIZE_SURFACE_VIEWS});
}

