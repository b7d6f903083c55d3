// What the multi-reference alignment page types and checks: the checks of its three runs (each
// refusal with the field that takes the focus), quorrin's answers of a generation from a 3D volume
// and of an alignment, the names of the references and of the marker file of an extraction, and
// the alignment number (proposed from the project's numbers, raised past the input's name).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/mra/mra_state.h"

// The field a refused run leaves the focus in.
enum class MraFocus { none, number, volume, classAverages, particles, original, references };

struct MraRefusal {
    std::string message;   // empty: passed
    MraFocus focus = MraFocus::none;
    bool refused() const { return !message.empty(); }
};

using MraPairExists = std::function<bool(const std::string&)>;

MraRefusal mraCheckGeneration(const MraState& s, const MraPairExists& exists);
MraRefusal mraCheckExtraction(const MraState& s, bool prefixSet, const MraPairExists& exists);
MraRefusal mraCheckAlignment(const MraState& s, const MraPairExists& exists);

// quorrin's answers after the work-flow head, "*" last. A generation in the asymmetric triangle
// types the volume's point group: without a header record of the volume (`pointGroup` empty) it
// gives no answers and `refusal` holds "Error reading KORVEX header file: <header file>".
std::vector<std::string> mraGenerationAnswers(const MraState& s, std::optional<long long> pointGroup,
                                              std::string* refusal = nullptr);
std::vector<std::string> mraAlignmentAnswers(const MraState& s, const QuorrinStruct& q);

// The references an extraction makes: prefix, "OUT_MRAREF_SUFFIX", "_" and the number.
std::string mraReferencesName(const std::string& prefix, const QuorrinStruct& q, const std::string& number);
// The moved particles of an alignment: prefix, "OUT_MRA_SUFFIX", "_" and the number.
std::string mraMovedName(const std::string& prefix, const QuorrinStruct& q, const std::string& number);
// The marker file of the class averages: their name as typed with ".plt".
std::string mraPltFile(const std::string& classAverages);
// Its text: one mark a line, in marking order.
std::string mraPltText(const std::vector<int>& marks);
// The marks of a marker file's text, in file order (a line that is no number counts as 0).
std::vector<int> mraPltMarks(const std::string& text);

// The number proposed from the project's last MSA, 3D and alignment numbers (each empty value
// counts 0, any other its leading integer plus 1): the largest, 0 when none is above 0.
long long mraProposedNumber(const std::string& lastMSA, const std::string& last3D, const std::string& lastAlign);

// The check of a typed alignment number: while its moved particles would take the name of the
// input particles, the number is raised by 1 (one alert each); then, with the references field
// empty, the references of that number are proposed when they exist.
struct MraNumberCheck {
    std::string number;       // the number the field ends with
    int raised = 0;           // the alerts shown
    std::string references;   // the references to put in the field (empty: none)
};
MraNumberCheck mraCheckNumber(const std::string& number, const std::string& prefix, const QuorrinStruct& q,
                              const std::string& particles, const std::string& references,
                              const MraPairExists& exists);
extern const char* const kMraNumberRaised;   // the alert of a raised number
