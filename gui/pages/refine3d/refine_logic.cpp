/*
 * Turns the settings of the refinement page into the answer lines of a run and holds the small
 * rules that keep those settings consistent. It works on plain values: a caller fills a
 * RefineSettings or RefineGroup, lets a function change or test it, and copies the result back to
 * its widgets. shown() picks the group of the set mode, and both the run answers and the
 * recalculation answers take their parameters from it.
 */
#include "pages/refine3d/refine_logic.h"

#include "pages/common/page_keys.h"
#include "pages/common/pixel_sizes.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

const char* const kRefinePageTitle = "3D Reconstruction - Anchor Set Refinement";
const char* const kKeyLastVolumes = "0490_LAST_3D";
const char* const kKeyLastRepro = "0500_LAST_3D_REPRO";
const char* const kKeyLastSurface = "0510_LAST_3D_SURFACE";
const char* const kKeyLastUsed = "0520_LAST_CLASSUMS_USED_IN_3D";
const char* const kKeyLastNumberMSA = "0330_LAST_NUMBER_MSA";
const char* const kKeyLastNumber3D = "0450_LAST_NUMBER_3D";

namespace {

// A key's value as a whole number in base 10 (0 for none), or `absent` for an empty value.
long keyNumber(const std::string& value, long absent) {
    if (value.empty()) return absent;
    // strtol reports an overflow through errno but does not clear it on success, so a value left
    // by an earlier call would pass for an overflow here.
    errno = 0;
    long n = std::strtol(value.c_str(), nullptr, 10);
    // Half of the limit leaves room for the + 1 in firstFreeIteration(), which would overflow at
    // LONG_MAX.
    if (errno == ERANGE) n = n < 0 ? LONG_MIN / 2 : LONG_MAX / 2;
    return n;
}

}  // namespace

long firstFreeIteration(const std::function<std::string(const char*)>& read) {
    const long m = keyNumber(read(kKeyLastNumberMSA), 1);
    const long t = keyNumber(read(kKeyLastNumber3D), 0);
    // With 4 for the MSA number and 5 for the 3D number this gives max(4, 6) = 6; with both keys
    // empty it gives max(1, 0 + 1) = 1.
    return std::max(m, t + 1);
}

void resetRefineValues(RefineSettings& s, const DarmeskStruct& d, bool firstShow) {
    if (firstShow) {
        s.nodes = 3;
        s.mpi = false;
    }
    s.multiple.minFractionPer3D = d.MIN_FRACTION_OF_IMAGES_PER_3D;
    s.multiple.align = defaultsSwitch(d.ALIGN_TO_REPROJECTIONS_REFINE);
    s.multiple.withinEach = defaultsSwitch(d.REFINE_3D_MULTIPLE_AR_OWN);
    s.multiple.withinEachIterations = d.N_ITER_3D_MULTIPLE_AR_OWN;
    s.singleGroup.iterations = d.N_ITER_3D_SINGLE;
    // The list holds pointers because a braced list of the groups themselves would hold copies,
    // and the values set below would be lost.
    for (RefineGroup* g : {&s.multiple, &s.singleGroup}) {
        g->hamming = d.HAMMING_WIND;
        g->objectSize = d.OBJ_SIZE;
        g->lowPass = defaultsSwitch(d.USE_FILTER_3D_REFINE);
        g->lowPassCut = d.FILTER_3D_HF_CUT_REFINE;
        g->bandLow = d.LF_CUT_OFF_AUTOMASK;
        g->bandHigh = d.HF_CUT_OFF_AUTOMASK;
        g->maskParameter = d.LOW_PASS_PARAMETER_AUTOMASK;
        g->maskThreshold = d.THRESHOLD_AUTOMASK;
        g->anchorSets = d.N_ANCHOR_SET;
        g->angularIncrement = d.ANGULAR_INCREMENT_ANGREC;
        g->arError = defaultsSwitch(d.EXCLUDE_ERRAR_REFINE);
        g->threeDError = defaultsSwitch(d.EXCLUDE_ERR3D_REFINE);
        g->percentage = d.EXCLUDE_BEST_WANTED;
    }
    s.surfaceThreshold = d.THRESHOLD_SURFACE;
}

VolumeMode volumeModeOf(std::int32_t sectionsPerVolume, std::int32_t volumes) {
    // Both numbers must reach 2: 64 sections and 3 volumes give {true, 3}, while 64 sections and 1
    // volume, or 1 section and 50 volumes, give {false, 1}. Zero and negative header values end up
    // there too.
    if (sectionsPerVolume >= 2 && volumes >= 2) return {true, double(volumes)};
    return {false, 1};
}

double volumeNumberFor(const VolumeMode& m, double current) {
    if (!m.multiple) return 1;
    return std::min(current, m.maxVolumes);
}

void exclusionBoxClicked(RefineGroup& g) {
    // Runs after the click, on the new state of the box. Clearing the box leaves the error boxes
    // as they were, so setting it again brings back the same choice.
    if (g.exclude && !g.arError && !g.threeDError) g.arError = g.threeDError = true;
}

void errorBoxClicked(RefineGroup& g) {
    // With both error boxes set, clearing one changes nothing else; clearing the second takes the
    // exclusion box with it.
    if (!g.arError && !g.threeDError) g.exclude = false;
}

bool exclusionRowsActive(const RefineGroup& g) { return g.exclude; }
// refineAnswers() writes the percentage line under this same condition, so the two must change
// together.
bool percentageActive(const RefineGroup& g) { return g.exclude && (g.arError || g.threeDError); }

GalleryLabels classAverageLabels(bool multiple) { return GalleryLabels{true, multiple}; }

void updateRefineRerunMenu(RerunMenu& m, bool filter, bool masking, bool surfaceViews, const RefineGroup& shown) {
    const bool a = filter && shown.lowPass;
    m.usable = {a, masking, surfaceViews};
    m.active = a || masking || surfaceViews;
    // The earliest step on offer wins: low-pass before masking before surface views. With nothing
    // on offer the entry chosen before is kept.
    if (m.active) m.chosen = a ? kRerunLowPass : masking ? kRerunMasking : kRerunSurface;
}

// The lines carry no names, so their order is their meaning. A YES or NO stands ahead of the
// optional Euler, alignment and inner refinement rows; a line added or moved shifts all that
// follow.
std::vector<std::string> refineAnswers(const RefineSettings& s, const DarmeskStruct& d, std::int32_t pointGroup) {
    const RefineGroup& g = s.shown();
    const bool multiple = !s.single;
    std::vector<std::string> a;
    auto add = [&a](std::string line) { a.push_back(std::move(line)); };
    auto yesNo = [](bool on) { return on ? "YES" : "NO"; };
    add(multiple ? "REFINE_MULTIPLE_3D" : "REFINE_SINGLE_3D");
    add(yesNo(g.restrict));
    if (g.restrict) {
        add(darmeskPair(g.alpha, g.alphaPlusMinus));
        add(darmeskPair(g.beta, g.betaPlusMinus));
        add("-999");
    }
    add(s.input3D);
    add(s.input);
    add(ToString<int>(pointGroup));
    add(d.ASYMMETRIC_TRIANGLE_OPTION);
    add(pageKeyWhole(g.anchorSets));
    add(darmeskReal(d.ANGULAR_MIN_DIST));
    add(darmeskReal(d.THRESHOLD_VALUE));
    add(d.FULL_OUT_FORWARD);
    add(darmeskReal(g.angularIncrement));
    addFilter1DAnswers(a, d);
    add(d.AR_ASQ_FILTER);
    add(d.FULL_OUT_ANGREC);
    if (multiple) add(darmeskReal(g.minFractionPer3D));
    addReconstructionAnswers(a, d, g.hamming, g.objectSize, g.lowPass, g.lowPassCut);
    add("AUTO_MASKING");
    add(darmeskReal(g.bandLow));
    add(darmeskReal(g.bandHigh));
    add(darmeskReal(g.maskParameter));
    add(darmeskReal(g.maskThreshold));
    add(yesNo(g.align));
    if (g.align) addAlignAnswers(a, d);
    // The error boxes can stay set under a cleared exclusion box, so each one counts only together
    // with it.
    add(yesNo(g.exclude && g.arError));
    add(yesNo(g.exclude && g.threeDError));
    if (g.exclude && (g.arError || g.threeDError)) add(darmeskReal(g.percentage));
    add(pageKeyWhole(g.iterations));
    add(darmeskReal(g.firstIteration));
    if (multiple) {
        add(yesNo(g.withinEach));
        if (g.withinEach) add(pageKeyWhole(g.withinEachIterations));
    }
    add("YES");
    add(darmeskReal(s.surfaceThreshold));
    add(ToString<int>(d.SIZE_SURFACE_VIEWS));
    add(yesNo(s.mpi));
    if (s.mpi) add(darmeskReal(s.nodes));
    add("*");
    return a;
}

std::string refineInputsDiffer(float classPixelSize, std::int32_t classPointGroup, float volumePixelSize,
                               std::int32_t volumePointGroup) {
    const std::string sizes = pixelSizesDiffer("the class averages file", classPixelSize, "the 3D volumes", volumePixelSize);
    if (!sizes.empty()) return sizes;
    char text[256];
    if (classPointGroup != volumePointGroup) {
        std::snprintf(text, sizeof text,
                      "The pointgroup of the class averages file (%d) and the 3D volumes file (%d) differs.",
                      int(classPointGroup), int(volumePointGroup));
        return text;
    }
    return {};
}

std::string refineUnreadableInput(const std::string& name) { return "Error opening file: " + name; }

std::vector<continueButtonStruct> refineContinueChoices() {
    std::vector<continueButtonStruct> c(4);
    c[0].label = "MSA and Classification Refinement";
    c[0].tooltip = "Use the created 3D volume(s) for a subsequent 'MSA and Classification' refinement.";
    c[0].targetPage = 18;
    c[0].preselected = true;
    c[0].options = {"Korvex3DReconstruction"};
    c[1].label = "Fourier Shell Correlation";
    c[1].tooltip = "Estimate the resolution of the created 3D volume(s) using the Fourier shell correlation.";
    c[1].targetPage = 22;
    c[2].label = "Multi-Reference Alignment (not suggested)";
    c[2].tooltip = "Go to the Multi-Reference Alignment page.\nThis option is not suggested.";
    c[2].targetPage = 19;
    c[2].options = {"get3DVolumeFromFileButton", kKeyLastVolumes};
    c[3].label = "Stay on this page";
    c[3].tooltip = "Stay on this '3D Reconstruction - Anchor Set Refinement' page";
    c[3].targetPage = 17;
    return c;
}

std::vector<std::string> refineRecalculationAnswers(Recalculation r, const RecalculationInputs& in,
                                                    const RefineSettings& s, const DarmeskStruct& d) {
    const RefineGroup& g = s.shown();
    // The list is filled by position. The surface threshold comes from the page and the view size
    // from the defaults, the rest from the group of the set mode.
    return surfaceRecalculationAnswers(r, in, {"NO", g.lowPassCut, g.bandLow, g.bandHigh, g.maskParameter,
                                               g.maskThreshold, s.surfaceThreshold, d.SIZE_SURFACE_VIEWS});
}

bool refinePlainPairExists(const std::string& name, const std::function<bool(const std::string&)>& exists) {
    if (name.empty()) return false;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // A dot counts as the start of an extension only behind the last slash: "run.1/vol" goes on to
    // the file test, "run/vol.img" is refused.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return false;
    return exists(name + ".hed") && exists(name + ".img");
}
