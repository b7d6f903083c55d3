// The reference-preparation page's rules as plain data: where its references come from, the answers
// of its aldrevin pretreatment and of its kelvarn cut, the interlocks of the pretreatment steps, the
// labels of the step tabs, the reset from aldrevin's defaults, and its page keys with their restore.
// The panes (refprep_page.h) only show them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pages/common/page_keys.h"
#include "pages/corrpick/aldrevin_struct.h"

inline constexpr int kRefPrepPage = 11;
inline constexpr const char* kRefPrepTitle = "Pick Particles: Prepare Correlation Search References";

// The run names stored in "runButtonName".
inline constexpr const char* kPretreatRun = "pretreatReferencesRun";
inline constexpr const char* kExtractReferencesRun = "extractParticlesRun";

// The project-file keys of the page's runs.
inline constexpr const char* kReferenceKey = "0250_PICK_REFERENCE";
inline constexpr const char* kReferenceTypeKey = "0270_PICK_REFERENCE_TYPE";
inline constexpr const char* kCentredKey = "0255_PICK_REFERENCE_CENTRED";
inline constexpr const char* kMirrorKey = "0257_PICK_REFERENCE_MIRROR";
inline constexpr const char* kAlignedKey = "0258_PICK_REFERENCE_ALIGNED";
inline constexpr const char* kRotSymmKey = "0259_PICK_REFERENCE_ROTSYMM";
inline constexpr const char* kPreparedKey = "0260_PICK_REFERENCE_PREPARED";

inline constexpr const char* kBoxSupersededWarning =
    "WARNING\n\nThe box size (read from the project file)\nhas been superseded by a factorisable size.";

// Where the references come from: the first three give a stack to pretreat (references mode), the
// last a micrograph to pick them on (micrograph mode).
enum class RefSource { Unset, Particles, ClassAverages, OtherFile, Micrograph };

// The word "0270_PICK_REFERENCE_TYPE" holds for a stack source; empty for the others.
std::string referenceTypeWord(RefSource s);
// The source a type word stands for: its beginning is compared; any other word (the empty one too)
// means picking on a micrograph.
RefSource sourceOfType(const std::string& type);
// The reference stack a stack source takes from the project file: `name` when the recorded type
// begins with the source's word and the pair exists; empty otherwise.
std::string presetReference(RefSource s, const std::string& type, const std::string& name, bool exists);
// The micrograph keys of earlier pages, in the order the micrograph source looks at them.
const std::vector<const char*>& micrographPresetKeys();

// What the Left pane's show event does: empty the input (the project changed, or "0250_PICK_REFERENCE"
// names another file), and with an empty input select the source the recorded type names.
struct ShowChoice {
    bool emptyInput = false;
    RefSource select = RefSource::Unset;   // Unset: leave the source as it is
};
ShowChoice showEventChoice(bool resetBit, const std::string& recordedReference, const std::string& input,
                           const std::string& recordedType);

// The centring modes, in the order of their radio buttons.
enum class Centring { SelfRotate, Self, TotalSum, Mass };

// The pretreatment group and the MPI choice.
struct PretreatValues {
    double radius = 1.0;
    double dropOff = 1.0;
    bool centre = true;
    Centring centring = Centring::SelfRotate;
    bool normalise = true;
    bool mirrors = false;
    bool align = true;
    bool alignMirrors = false;
    bool rotSymm = true;
    bool mpiParallel = false;
    int mpiNodes = 10;
    bool operator==(const PretreatValues&) const = default;
};

// The interlocks: mirror references and rotational symmetrisation exclude each other (the one just
// set clears the other); "Also align mirrors" is offered only with mirrors and alignment, and is
// cleared otherwise.
bool alignMirrorsOffered(const PretreatValues& v);
void alignMirrorsChanged(PretreatValues& v);
void mirrorsChanged(PretreatValues& v);
void rotSymmChanged(PretreatValues& v);
// The MPI choice counts only while centring is on (its group is inactive otherwise).
bool mpiActive(const PretreatValues& v);

// The reset to aldrevin's defaults, starting from the current values (an unknown centring word
// leaves the centring mode as it is); MPI off with 3 nodes.
PretreatValues resetPretreatValues(const PretreatValues& current, const AldrevinStruct& a);

// aldrevin's answers: the request, the work-flow head, the input and the pretreatment, then "*".
std::vector<std::string> pretreatAnswers(const std::vector<std::string>& head, const std::string& input,
                                         const PretreatValues& v, const AldrevinStruct& a);
// kelvarn's cut after the head: the micrograph, its picks file (the input + ".plt"), the box twice.
std::vector<std::string> referenceCutAnswers(const std::string& input, double box);

// The step tabs of a pretreatment with these values: which are offered, which of them holds the
// final references (and is labelled so), and whether the final tab gets its own gallery.
struct StepTabs {
    bool centred = false, mirrored = false, aligned = false, symmetrised = false;
    // The step whose tab is relabelled "Final references": 0 none, 1 centred … 4 symmetrised.
    int finalStep = 0;
    bool finalTab = false;
    bool operator==(const StepTabs&) const = default;
};
StepTabs stepTabs(const PretreatValues& v);

// The page's widgets as stored.
struct RefPrepSettings {
    RefSource source = RefSource::Unset;
    std::string input;
    PretreatValues values;
    double boxSize = 200;
};
PageKeyWriter refPrepPageKeys(const RefPrepSettings& s, const std::string& runButtonName);

// The three restores: 0 everything and the run, 1 the box size only, 2 the MPI choice and the
// pretreatment values only.
enum class RestoreMode { Full = 0, BoxSize = 1, Pretreat = 2 };
// What a restore found, in the order it reads the keys: each part is set when it was reached (a
// stop leaves the later ones unset, and the page keeps what it applied before).
struct RefPrepRestore {
    bool ok = false;
    int failedAt = -1;
    std::optional<RefSource> source;     // mode 0
    std::optional<std::string> input;    // mode 0
    std::optional<bool> mpiParallel;     // modes 0, 2
    std::optional<int> mpiNodes;
    std::optional<double> radius, dropOff;
    std::optional<bool> centre;
    std::optional<Centring> centring;    // none when no mode button was stored set
    // normalise, mirrors, align, alignMirrors, rotSymm, as far as they were read
    std::vector<bool> buttons;
    std::optional<int> boxSize;          // modes 0, 1: snapped to the table
    bool boxWarning = false;
    std::string run;                     // mode 0
};
RefPrepRestore restoreRefPrepPage(const std::string& projectFile, RestoreMode mode);
