/*
 * Turns a plain set of page values into the answer list of a volcmp run, and fills the same values
 * back from the answers stored by an earlier one. One constant table of modes serves both
 * directions: its answer word is written on a run and matched on a reload, and its input group
 * decides which file names count. Whether a file exists is asked through a callback from the
 * caller. standaloneInputs fixes the order of the file names for the checks, the answers and the
 * output name, which comes from the first of them.
 */
#include "pages/fsc/standalone_logic.h"

#include "pages/common/pair_names.h"
#include "pages/common/pixel_sizes.h"
#include "pages/fsc/fsc_choices.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

// Built on the first call and kept to the end of the program, so a reference to a row may be held.
// The order of the rows matters: the page places its radio buttons by index, and fscModeRow falls
// back on index 1.
const std::vector<FscModeRow>& fscModes() {
    static const std::vector<FscModeRow> rows = {
        {FscMode::OneReference, "One reference", FscInputs::OneReference, "GUI_FSC", "ONE_REFERENCE",
         "A (set of) 3D volume(s) will be compared to one reference which can be stored either in the same or in a "
         "second input file.",
         "ONE_REFERENCE:"},
        {FscMode::Sequential, "Sequential", FscInputs::SubVolumes, "GUI_FSC_SEQ", "SEQUENTIAL_COMPARISON",
         "The input 3D volumes are stored in one file and will be compared in a sequential way:each odd location to "
         "its even neighbour, i.e. loc#1 to loc#2, loc#2 to loc#3, etc.",
         "SEQUENTIAL:"},
        {FscMode::SequentialPairs, "Sequential pairs", FscInputs::SubVolumes, "GUI_FSC_SEQ",
         "PAIRS_SEQUENTIAL_COMPARISON",
         "The input 3D volumes are stored in one file and will be compared sequentially. Each odd location is "
         "compared to its next neighbour, i.e. loc#1 to loc#2, loc#3 to loc#4, etc. This option is typically used "
         "after the FSC option of 3D reconstruction of multiple 3Ds.",
         "SEQUENTIAL PAIRS:"},
        {FscMode::Parallel, "Parallel", FscInputs::TwoVolumes, "GUI_FSC", "PARALLEL_COMPARISON",
         "The input 3D volumes are stored in two files and will be compared location by location", "PARALLEL:"},
        {FscMode::ParallelNoNormalization, "Parallel - no normalization", FscInputs::TwoVolumes, "GUI_FSC",
         "NO_NORMALIZATION_PARALLEL",
         "Special option for a measurement of the FSC theoretical behaviour (SIGNAL versus NOISE). This is a "
         "special version of the PARALLEL option. No normalisation by the rotationally-averaged amplitude spectra "
         "is applied.",
         "PARALLEL - NO_NORMALIZATION:"},
    };
    return rows;
}

const FscModeRow& fscModeRow(FscMode mode) {
    for (const FscModeRow& r : fscModes())
        if (r.mode == mode) return r;
    // A mode found in no row gets the Sequential row, the same mode a fresh StandaloneValues
    // starts with.
    return fscModes()[1];
}

std::string fscModeOfOperationTooltip() {
    std::string t = "These are the options available:\n\n";
    bool first = true;
    for (const FscModeRow& r : fscModes()) {
        if (!first) t += "\n\n";
        first = false;
        t += r.heading;
        t += "\n";
        t += r.tooltip;
        // The Parallel row's text has no full stop of its own, so it is added here, where the
        // texts stand under each other.
        if (r.mode == FscMode::Parallel) t += ".";
    }
    return t;
}

void clampStandaloneValues(StandaloneValues& v) {
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends at
    // the lower bound.
    if (!(v.fillDegree >= 0.0001)) v.fillDegree = 0.0001;
    if (v.fillDegree > 1) v.fillDegree = 1;
    v.n = std::clamp(v.n, 1, 1000);
    // A negative size or a NaN becomes 0, which standaloneAnswers then refuses as not specified.
    if (!(v.voxelSize >= 0)) v.voxelSize = 0;
    if (v.voxelSize > FLT_MAX) v.voxelSize = FLT_MAX;
}

void reloadStandaloneValues(const std::string& dffText, double fillDegree,
                            const std::function<bool(const std::string&)>& exists, StandaloneValues& v) {
    v.fillDegree = fillDegree;
    std::istringstream in(dffText);
    std::string line;
    // A name is taken only when its key belongs to the mode in force and its file is there;
    // otherwise the field keeps the name it had.
    auto fill = [&](std::string& field, const std::string& value, bool inMode) {
        if (inMode && exists(value)) field = value;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        // Only the first colon splits the line, so a value may hold more of them. "FILL_DEGREE:0.5
        // ! size" gives the key "FILL_DEGREE" and, once cut at the "!" and trimmed, the value
        // "0.5".
        std::string value = line.substr(colon + 1);
        const std::size_t bang = value.find('!');
        if (bang != std::string::npos) value.resize(bang);
        trim(value);
        // Looked up again for each line, because a REF_OPT line may just have changed the mode. A
        // file key that stands before REF_OPT is judged by the earlier mode.
        const FscInputs inputs = fscModeRow(v.mode).inputs;
        if (key == "REF_OPT") {
            // An answer that matches no row leaves the mode as it is.
            for (const FscModeRow& r : fscModes())
                if (value == r.answer) v.mode = r.mode;
        } else if (key == "INPUT_FILE_ONE_3D") {
            fill(v.volume, value, inputs == FscInputs::OneReference);
        } else if (key == "REF_FILE_ONE_3D") {
            fill(v.reference, value, inputs == FscInputs::OneReference);
        } else if (key == "INPUT_FILE_SEQUENTIAL_3D") {
            fill(v.subVolumes, value, inputs == FscInputs::SubVolumes);
        } else if (key == "INP_PARA_FILE_1_3D") {
            fill(v.first, value, inputs == FscInputs::TwoVolumes);
        } else if (key == "INP_PARA_FILE_2_3D") {
            fill(v.second, value, inputs == FscInputs::TwoVolumes);
        } else if (key == "ANISOTROPIC_FSC") {
            v.anisotropic = !value.empty() && value[0] == 'Y';
        } else if (key == "POINTGROUP_SYMMETRY") {
            v.pointGroup = pointGroupLabelOfStored(value);
        } else if (key == "LOOK_AT_TOPVIEWS") {
            v.views = value == "TOP_VIEWS" || (!value.empty() && value[0] == 'Y') ? FscViews::Top : FscViews::Side;
        } else if (key == "FILL_DEGREE") {
            // strtod gives 0 for text that is no number; the clamp at the end then raises a
            // filling degree of 0 to 0.0001.
            v.fillDegree = std::strtod(value.c_str(), nullptr);
        } else if (key == "ANGSTROM_PER_VOXEL") {
            v.voxelSize = std::strtod(value.c_str(), nullptr);
        }
    }
    clampStandaloneValues(v);
}

// The name pointers in the result point into v, so v has to outlive the list and must not be a
// temporary.
std::vector<FscInputField> standaloneInputs(const StandaloneValues& v) {
    switch (fscModeRow(v.mode).inputs) {
    case FscInputs::OneReference:
        return {{&v.volume, "\nPlease browse for input 3D volume file.\n\n"},
                {&v.reference, "\nPlease browse for input 3D reference volume file.\n\n"}};
    case FscInputs::SubVolumes:
        return {{&v.subVolumes, "\nPlease browse for input 3D sub-volumes file.\n\n"}};
    case FscInputs::TwoVolumes:
        break;
    }
    return {{&v.first, "\nPlease browse for input 3D volume file.\n\n"},
            {&v.second, "\nPlease browse for input 3D reference volume file.\n\n"}};
}

// The directory is dropped, so "maps/vol.hed" gives "vol_fsc.plt".
std::string standaloneOutputAnswer(const std::string& firstInput) {
    return withoutPairExtension(baseName(firstInput)) + "_fsc.plt";
}

std::string standalonePltName(const std::string& outputAnswer) { return cutExtension(outputAnswer) + ".plt"; }
std::string standaloneCsvName(const std::string& outputAnswer) { return cutExtension(outputAnswer) + ".csv"; }

std::vector<std::string> standaloneAnswers(const StandaloneValues& v,
                                           const std::function<bool(const std::string&)>& exists,
                                           std::string& refusal) {
    // The checks run in the order inputs, point group, voxel size, and the first that fails ends
    // the call with an empty list. An empty refusal therefore means that the answers are complete.
    refusal.clear();
    const std::vector<FscInputField> inputs = standaloneInputs(v);
    for (const FscInputField& f : inputs)
        if (f.name->empty() || !exists(*f.name)) {
            refusal = f.missing;
            return {};
        }
    const std::string pointGroup = pointGroupAnswer(v.pointGroup, v.n);
    if (pointGroup == "Select" || pointGroup.empty()) {
        refusal = "\nPlease specify the pointgroup.\n\n";
        return {};
    }
    if (!(v.voxelSize > 0)) {
        refusal = "\nPlease specify the voxel size.\n\n";
        return {};
    }
    // The answers are told apart by position alone, so order and number both count. One input
    // without anisotropic curves makes 12 entries; a second input adds one, and the views add one
    // more, giving 14 at most.
    std::vector<std::string> a = {"FSC"};
    if (v.anisotropic) {
        a.push_back("YES");
        a.push_back(v.views == FscViews::Top ? "TOP_VIEWS" : "SIDE_VIEWS");
    } else {
        a.push_back("NO");
    }
    a.push_back(fscModeRow(v.mode).answer);
    for (const FscInputField& f : inputs) a.push_back(*f.name);
    a.push_back(standaloneOutputAnswer(*inputs.front().name));
    a.push_back("YES");
    a.push_back("3.");
    a.push_back(pointGroup);
    a.push_back(ToString<double>(v.fillDegree));
    a.push_back(ToString<double>(v.voxelSize));
    a.push_back("NO");
    a.push_back("*");
    return a;
}

StandalonePixelSizes standalonePixelSizes(const std::vector<std::pair<std::string, float>>& inputs, double voxelSize) {
    StandalonePixelSizes s;
    if (inputs.empty()) return s;
    // One input without a stored size switches off the whole check: no refusal, and an agreed size
    // of 0.
    for (const auto& input : inputs)
        if (!(input.second != 0)) return s;
    // Comparing each input with the first is enough, and the first difference ends the check while
    // agreed is still 0.
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        s.refusal = pixelSizesDiffer("the input file " + inputs[0].first, inputs[0].second,
                                     "the input file " + inputs[i].first, inputs[i].second);
        if (!s.refusal.empty()) return s;
    }
    s.agreed = inputs[0].second;
    if (voxelSize > 0)
        s.refusal = pixelSizesDiffer(inputs.size() > 1 ? "the input files" : "the input file " + inputs[0].first,
                                     s.agreed, "the voxel size", voxelSize);
    // A size the typed value contradicts is not handed on, so agreed above 0 implies an empty
    // refusal.
    if (!s.refusal.empty()) s.agreed = 0;
    return s;
}
