// The stand-alone FSC page's logic, without a display: its five modes, the page's values as plain
// data, the reload of volcmp's stored answers ("_volcmp.dff"), the checks and answers of a run and
// the names of its outputs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class FscMode { OneReference, Sequential, SequentialPairs, Parallel, ParallelNoNormalization };
// Which input group and tab set a mode shows.
enum class FscInputs { OneReference, SubVolumes, TwoVolumes };

struct FscModeRow {
    FscMode mode;
    const char* label;           // the radio button
    FscInputs inputs;
    const char* conversionWord;  // singleCommand's mode word for the conversion window
    const char* answer;          // volcmp's REF_OPT
    const char* tooltip;
    const char* heading;         // its entry in the tooltip of "Mode of operation"
};
// In the order of the mode table: one reference, sequential, sequential pairs, parallel, parallel
// without normalisation.
const std::vector<FscModeRow>& fscModes();
const FscModeRow& fscModeRow(FscMode mode);
// The tooltip of the label "Mode of operation".
std::string fscModeOfOperationTooltip();

// The two view buttons of the anisotropic curves: each types the views its label names.
enum class FscViews { Side, Top };

// The page's values.
struct StandaloneValues {
    FscMode mode = FscMode::Sequential;
    std::string volume, reference;   // one reference
    std::string subVolumes;          // sequential modes
    std::string first, second;       // parallel modes
    bool anisotropic = false;
    FscViews views = FscViews::Side;
    std::string pointGroup = "Select";   // the menu button's label
    int n = 1;                           // the n field
    double fillDegree = 0.66;
    double voxelSize = 0;
};

// Clamps the values into the ranges of their fields (filling degree 0.0001 to 1, n 1 to 1000,
// voxel size 0 up).
void clampStandaloneValues(StandaloneValues& v);

// Reloads the values from the text of "_volcmp.dff", line by line (key before the first ":",
// value up to a "!" with blanks cut): "REF_OPT" sets the mode, the file keys fill the field of the
// mode in force at their line when `exists` says the image file is there, "ANISOTROPIC_FSC" (a
// "Y" at its start), "POINTGROUP_SYMMETRY" (pointGroupLabelOfStored), "LOOK_AT_TOPVIEWS" (a
// stored "TOP_VIEWS" or a value beginning "Y" the top views, anything else the side views),
// "FILL_DEGREE" and "ANGSTROM_PER_VOXEL". The filling degree is first reset to `fillDegree`.
void reloadStandaloneValues(const std::string& dffText, double fillDegree,
                            const std::function<bool(const std::string&)>& exists, StandaloneValues& v);

// The input fields of the mode, in the order volcmp takes them, with the message that names each
// one when it is empty or its image file does not exist.
struct FscInputField {
    const std::string* name;
    const char* missing;
};
std::vector<FscInputField> standaloneInputs(const StandaloneValues& v);

// The output answer: the last path component of the first input without a final ".hed" or
// ".img", then "_fsc.plt" (volcmp writes the PLT file and the CSV file beside it under that name).
std::string standaloneOutputAnswer(const std::string& firstInput);
// The PLT and CSV names of an output answer: the answer up to its last "." with ".plt" and ".csv".
std::string standalonePltName(const std::string& outputAnswer);
std::string standaloneCsvName(const std::string& outputAnswer);

// The answers of a run, the closing "*" last; or, in `refusal`, the pop-up text that refuses it
// (an input missing, no point group, a voxel size of 0). `exists` says whether an image file is
// there.
std::vector<std::string> standaloneAnswers(const StandaloneValues& v,
                                           const std::function<bool(const std::string&)>& exists,
                                           std::string& refusal);

// The pixel sizes of the inputs' first header records (name and PIXSIZE, 0 where a header stores
// none) before a run. When every input stores one: `refusal` names two that differ, or the agreed
// size and a typed voxel size (above 0) that differs from it; `agreed` is the size they share.
// Otherwise nothing is checked and `agreed` is 0.
struct StandalonePixelSizes {
    std::string refusal;
    float agreed = 0;
};
StandalonePixelSizes standalonePixelSizes(const std::vector<std::pair<std::string, float>>& inputs, double voxelSize);
