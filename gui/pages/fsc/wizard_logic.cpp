/*
 * Holds the decisions behind the wizard's FSC page as functions on plain values, so the page
 * itself only moves values in and out of its widgets. A reset takes ostrevan's defaults, a good
 * run is recorded as an ordered list of page keys, and a load reads that same list back by
 * position. Before a run the input's header values are checked and, if need be, stored; afterwards
 * the choices for continuing are built.
 */
#include "pages/fsc/wizard_logic.h"

#include "pages/common/header_store.h"
#include "pages/common/pair_names.h"
#include "pages/fsc/fsc_choices.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/utilities.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

const char* const kFscRunReconstruction = "run3DReconstructionAndFSC";
const char* const kFscRunFscOnly = "runFSCOnly";

namespace {

const char* const kFscWizardTitle = "Fourier Shell Correlation";

double fscClamp(double v, double lo, double hi) {
    // Written as a negated comparison because each comparison with NaN is false; `v < lo` would
    // let NaN through.
    if (!(v >= lo)) return lo;   // NaN too
    return v > hi ? hi : v;
}

}  // namespace

OstrevanDefaults ostrevanDefaults(const AutoValuesRecord& record) {
    OstrevanDefaults d;
    auto text = [&](const char* key, std::string& slot) {
        // An entry that is absent leaves the slot's fallback; a present one is cut to 4095
        // characters.
        if (record.has(key)) slot = record.value(key).substr(0, 4095);
    };
    auto real = [&](const char* key, double& slot) {
        // Text that does not start with a number gives 0 here, not the fallback.
        if (record.has(key)) slot = std::strtod(record.value(key).c_str(), nullptr);
    };
    text("THREED_SUFFIX", d.threedSuffix);
    text("THREED_APPENDIX", d.threedAppendix);
    text("FSC_APPENDIX", d.fscAppendix);
    text("REPRO_APPENDIX", d.reproAppendix);
    text("ERROR_APPENDIX", d.errorAppendix);
    real("HAMMING_WINDOW", d.hammingWindow);
    real("REQUIRED_MIN_NUMBER_IN_3D", d.requiredMinNumberIn3D);
    real("FILL_DEGREE", d.fillDegree);
    return d;
}

std::string wizardFscOnlyPltName(const std::string& prefix, const std::string& subVolumes,
                                 const std::string& fscAppendix) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken; for
    // "a/b/vol" the name starts at 4, "vol".
    return prefix + "_" + withoutPairExtension(subVolumes.substr(subVolumes.rfind('/') + 1)) + fscAppendix + ".plt";
}

void clampWizardFscValues(WizardFscValues& v) {
    v.nodes = std::max(v.nodes, 2);
    v.number = std::clamp(v.number, 1, 1000);
    v.hammingWindow = fscClamp(v.hammingWindow, 0, 1000);
    v.reconstructionFill = fscClamp(v.reconstructionFill, 0.0001, 1);
    v.fscOnlyFill = fscClamp(v.fscOnlyFill, 0.0001, 1);
}

void resetWizardFscValues(WizardFscValues& v, const OstrevanDefaults& defaults) {
    v.nodes = 3;
    v.parallel = false;
    // Only the way in force gets its defaults; the other way's filling degree, the file names and
    // the number of this 3D stay as they are.
    if (v.createFromClassAverages) {
        v.hammingWindow = defaults.hammingWindow;
        v.reconstructionFill = defaults.fillDegree;
    } else {
        v.fscOnlyFill = defaults.fillDegree;
    }
    clampWizardFscValues(v);
}

PageKeyWriter wizardFscKeys(const WizardFscValues& v, const std::string& runWord) {
    // The order of these calls is the index that loadWizardFscValues reads by. The radio pair
    // takes two places, 5 and 6, so the number of this 3D is key 7 and the run word key 11. A key
    // added in between shifts all later indices there.
    PageKeyWriter w(kFscWizardPage);
    w.text("title", kFscWizardTitle);
    w.text("inputClassAverages", v.classAverages);
    w.text("input3DSubvolumes", v.subVolumes);
    w.flag("mpiParallelisation", v.parallel);
    w.whole("mpiNodes", v.nodes);
    w.radios("FSC3DSubvolumesButton", 2, v.createFromClassAverages ? 1 : 2);
    w.whole("FSC3DReconstructionAndFSCNumberOf3D", v.number);
    w.real("FSC3DReconstructionAndFSCHammingWindow", v.hammingWindow);
    w.real("FSC3DReconstructionAndFSCFillingDegree", v.reconstructionFill);
    w.real("FSCOnlyFillingDegree", v.fscOnlyFill);
    w.runName(runWord);
    return w;
}

bool loadWizardFscValues(const std::string& projectFile, bool valuesOnly,
                         const std::function<bool(const std::string&)>& exists, WizardFscValues& v,
                         std::string& runWord) {
    runWord.clear();
    PageKeyReader keys(projectFile, wizardFscKeys(v, kFscRunReconstruction).entries());
    if (!valuesOnly && !keys.require(0)) return false;
    // Work on a copy: a number that cannot be read returns early and leaves the caller's values
    // untouched.
    WizardFscValues next = v;
    if (!valuesOnly) {
        next.classAverages = keys.text(1);
        next.subVolumes = keys.text(2);
    }
    next.parallel = keys.flag(3);
    const auto nodes = keys.whole(4);
    if (!nodes) return false;
    // Clamped while still a long long, so a huge stored number cannot wrap when narrowed to int.
    next.nodes = static_cast<int>(std::clamp<long long>(*nodes, 2, 1000000));
    const int way = keys.radio(5, 2);
    // 0 means that no way was stored; the way already in force is kept, and the input check below
    // is skipped.
    if (way != 0) next.createFromClassAverages = way == 1;
    const auto number = keys.whole(7);
    const auto hamming = keys.real(8);
    const auto fill = keys.real(9);
    const auto fscOnly = keys.real(10);
    if (!number || !hamming || !fill || !fscOnly) return false;
    next.number = static_cast<int>(std::clamp<long long>(*number, 1, 1000));
    next.hammingWindow = *hamming;
    next.reconstructionFill = *fill;
    next.fscOnlyFill = *fscOnly;
    clampWizardFscValues(next);
    // Handed over before the input is looked for, so a false return from here on still leaves the
    // restored values in `v`.
    v = next;
    const std::string& input = v.createFromClassAverages ? v.classAverages : v.subVolumes;
    if (way != 0 && !exists(input)) return false;
    if (valuesOnly) return true;
    runWord = keys.text(11);
    return runWord == kFscRunReconstruction || runWord == kFscRunFscOnly;
}

std::vector<std::string> wizardFscAnswers(const WizardFscValues& v, bool reconstruction, long long symmetryCode) {
    // The answers are told apart by position alone. An FSC-only run of "vol" with number 1,
    // symmetry code 5, filling 0.66 and no MPI gives 1, FSC_ONLY, vol, 5, 0.66, NO, *.
    std::vector<std::string> a;
    a.push_back(std::to_string(v.number));
    a.push_back(reconstruction ? "3D_SUBVOLUMES_AND_FSC" : "FSC_ONLY");
    a.push_back(reconstruction ? v.classAverages : v.subVolumes);
    a.push_back(std::to_string(symmetryCode));
    if (reconstruction) {
        a.push_back(ToString<double>(v.hammingWindow));
        a.push_back(ToString<double>(v.reconstructionFill));
    } else {
        a.push_back(ToString<double>(v.fscOnlyFill));
    }
    if (v.parallel) {
        a.push_back("YES");
        a.push_back(std::to_string(v.nodes));
    } else {
        a.push_back("NO");
    }
    a.push_back("*");
    return a;
}

MissingValuesCheck checkMissingValues(const std::string& inputName, double pixelSize, long long symmetryCode,
                                      const std::function<bool(const std::string&)>& fileExists) {
    MissingValuesCheck c;
    // `checked` stays false on each early return, which lets the run go on without the window.
    if (inputName.empty()) return c;
    const std::string base = baseName(inputName);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = base.substr(dot);
        if (ext != ".hed" && ext != ".img") return c;
    }
    c.headerFile = headerFileOf(inputName);
    if (!fileExists(c.headerFile)) return c;
    c.checked = true;
    c.missing = pixelSize == 0 || symmetryCode == 0;
    return c;
}

bool storeMissingValues(const std::string& headerFile, double pixelSize, const std::string& pointGroupLabel, int n,
                        std::string& message) {
    message.clear();
    const long long code = symmetryCodeOfLabel(pointGroupLabel, n);
    // The code must be positive and fit a signed 32-bit header word; "Select" is the menu's label
    // while nothing has been chosen.
    if (pixelSize == 0 || pointGroupLabel == "Select" || code <= 0 || code > 2147483647LL) {
        message = "Please fill in all required values";
        return false;
    }
    HeaderStore store;
    if (!store.check({headerFile})) {
        message = store.error();
        return false;
    }
    // Header words are raw 32-bit patterns, so the float is stored by its bits: 1.0 becomes
    // 0x3F800000, not the integer 1.
    const std::uint32_t pixelWord = std::bit_cast<std::uint32_t>(static_cast<float>(pixelSize));
    const std::uint32_t codeWord = static_cast<std::uint32_t>(static_cast<std::int32_t>(code));
    if (!store.write([&](std::size_t, std::int64_t, HeaderAccess::RecordWords& words) {
            // Word numbers count from 1 and the array from 0: word 123 is index 122, byte 488.
            words[kWordPixelSize - 1] = pixelWord;
            words[kWordSymmetryCode - 1] = codeWord;
        })) {
        message = store.error();
        return false;
    }
    return true;
}

std::vector<continueButtonStruct> wizardFscContinueChoices(int nextPage, const std::string& nextLabel) {
    std::vector<continueButtonStruct> c(4);
    c[0].label = "MSA and Classification Refinement";
    c[0].tooltip = "Use the last 3D volume(s) for a subsequent 'MSA and Classification' refinement.";
    c[0].targetPage = 18;
    c[0].preselected = true;
    c[0].options = {"KorvexVolcmpCorrelation"};
    c[1].label = "Refine the last 3D Reconstruction";
    c[1].tooltip = "Calculate a new '3D Reconstruction - Anchor Set Refinement'";
    c[1].targetPage = 17;
    c[1].options = {"KorvexVolcmpCorrelation"};
    c[2].label = "Stay on this page";
    c[2].tooltip = "Stay on the current 'Fourier Shell Correlation' page.";
    c[2].targetPage = kFscWizardPage;
    c[3].label = "The End of the Single Particle Analysis in KORVEX";
    c[3].tooltip = nextLabel;
    c[3].targetPage = nextPage;
    return c;
}
