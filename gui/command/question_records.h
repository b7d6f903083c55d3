// The question records that a program prints in GUI wrapper mode, read back into plain data: one
// row per question (and per "INFO:"/"MODE:" message), the answers in question order, the prepared
// run's closing "*", and the messages to show. The command page only shows what this reader gives.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

enum class RecordKind {
    Answer,            // "ANSWER:"      yes or no
    InputInteger,      // "INPUT_I:"     one to three integers
    InputReal,         // "INPUT_R:"     one to three real numbers
    InputText,         // "INPUTCH:"
    InputTextNoBlank,  // "INPUTCH_NO_BLANK:"
    InputOption,       // "INPUTOP:"
    ReadFile,          // "READFIL:"
    Info,              // "INFO:"        text lines shown as boxes
    Mode,              // "MODE:"        "question : choice" pairs shown as boxes
};

// One record that becomes rows. Fields a kind does not use stay empty.
struct QuestionRecord {
    RecordKind kind = RecordKind::Info;
    bool helpRead = false;            // the help line was there
    std::string helpLine;             // question code, ":" and the help file
    bool questionRead = false;
    std::string question;
    bool currentRead = false;         // the current answer / option / file name line was there
    std::string current;              // as read (trimmed); for options before "GUI_" is dropped
    // "ANSWER:"
    bool yes = true;                  // "NO" selects No, anything else Yes
    // "INPUT_I:", "INPUT_R:"
    int valueCount = 0;               // N
    std::array<std::string, 3> valueLines;   // as read ("" when missing)
    std::array<bool, 3> fieldActive {};      // the value line was not empty
    std::array<bool, 3> fieldRequired {};    // active and i <= N
    // "INPUTOP:"
    std::string menuLabel;            // the current option without a leading "GUI_"
    std::vector<std::string> options; // whole option texts
    int selectedOption = -1;          // the one selected item, -1 when none
    // "READFIL:"
    bool filterRead = false;
    std::string filterCode;
    std::string fileName;             // the field's text ("" for "_no_default_" or an emptied preset)
    bool presetEmptied = false;       // this row consumed the pending preset
    std::string firstLocation, lastLocation;   // as read
    std::string fileKind;
    // "INFO:" raw lines (line ends kept); "MODE:" the (question, choice) pairs of its usable lines
    std::vector<std::string> infoLines;
    std::vector<std::pair<std::string, std::string>> modePairs;
    // The record's contribution to the answers.
    bool addsAnswer = false;
    std::string answer;
    std::string value;                // the struct's `value`
};

enum class MessageKind { Comment, Error, Warning };
struct RecordMessage {
    MessageKind kind = MessageKind::Comment;
    std::string text;   // the joined lines, line ends kept
};

// What the run button does at the end of the reading: nothing, off, or on.
enum class RunButtonState { Unchanged, Off, On };

struct PassReading {
    std::vector<QuestionRecord> rows;          // in print-out order
    std::vector<std::string> answers;          // in question order; ends with "*" after "ENDUIB:"
    std::vector<RecordMessage> messages;       // in print-out order ("COMMENT:" only when shown)
    bool ended = false;                        // "ENDUIB:" was read
    bool redo = false;                         // "REDO:" was read
    RunButtonState runButton = RunButtonState::Unchanged;
    bool presetPending = false;                // left pending after the reading
    bool showProgramInfo = false;              // left set after the reading
};

// Reads the print-out of one pass. `presetPending` empties the first file row; `showProgramInfo`
// lets the first "COMMENT:" be shown (both come back updated in the result). Lines are read
// whole, whatever their length.
PassReading readQuestionRecords(const std::string& printOut, bool presetPending, bool showProgramInfo);

// The lines of a text: split at "\n"; a line keeps its "\n" when `keepEnds` is set; a last line
// without "\n" counts too.
std::vector<std::string> textLines(const std::string& text, bool keepEnds);

// A count line: trimmed, leading decimal digits with an optional sign; 0 when it holds none.
int countValue(const std::string& line);

// ---- answers that rows store as defaults ----

// The value of an integer or real row: empty (nothing to store) when any of the first `count`
// fields is empty; otherwise the fields from the first on, up to the first empty one, joined
// with ",".
std::string joinedValues(const std::vector<std::string>& fields, int count);

// The value a file row stores: the name, followed by "," first "," last when both are above 0.
std::string fileAnswer(const std::string& name, int firstLocation, int lastLocation);

// The location fields' rules: the field text read as a decimal integer (0 when it is none), then
// the new (first, last) pair.
int locationValue(const std::string& text);
std::pair<int, int> afterFirstChanged(int value, int firstLocation, int lastLocation);
std::pair<int, int> afterLastChanged(int value, int firstLocation, int lastLocation);

// The defaults file of a command entry: "_" + its program word + ".dff" (empty when the entry has
// no program word).
std::string defaultsFileOf(const std::vector<std::string>& entry);

// The program arguments of a pass: the entry's fourth and fifth words when present.
std::vector<std::string> entryArguments(const std::vector<std::string>& entry);

// The conversion mode word of a pass, decided on the command's directory and program words.
struct ModeWordDecision {
    bool append = false;
    std::string word;
    bool clearPreset = true;
};
struct PassModes {
    bool fscFX2FXMode = false;
    bool fx2fxMode = false;
    bool cameraCorrectionMode = false;
    bool embedded = false;
    std::string requestModeWord;   // the single-command request's mode word
};
ModeWordDecision passModeWord(const std::string& directory, const std::string& program, const PassModes& modes);

// ---- the camera page's conversions ----

// The names a camera import or export of the conversion window gives its file questions: the
// input is the file the page's button stands beside (an export's pair without ".hed"), the output
// a new name in the working directory (an export's "<input>_exported", an import's file name
// without its directory and extension, "_imported" added where that would name the input's own
// pair). Both empty for any other mode word.
struct ConversionNames {
    std::string input, output;
};
ConversionNames cameraConversionNames(const std::string& modeWord, const std::string& requestFile);

// A camera export's format and output name as fx2fx's stored answers may leave them. The
// suite's own format, which an earlier import stores as the export format, is no export of the
// camera page (fx2fx does not offer it there): `format` is then "MRC", fx2fx's default there, else
// empty. `output` is the export's name for an output question that wants its extension (fx2fx's
// code holds "WITH_EXT"): the name with the usual extension of `formatOut` added when it has none.
struct ExportPreset {
    std::string format;
    std::string output;
};
ExportPreset cameraExportPreset(const std::string& formatOut, const std::string& outputCode, const std::string& output);

// One file question of a pass: its question code and the name it holds.
struct FileQuestion {
    std::string code, name;
};
// Whether a file question asks for an output (fx2fx's output codes begin with "OUT").
bool outputQuestion(const std::string& code);
// The next step of presetting a conversion's names, one typed answer a pass: stage 0 sets the
// first input question, stage 1 the first output question (asked only once the input is known),
// stage 2 is done. `question` is the index into `files` to answer with `value`, -1 for none.
struct ConversionPresetStep {
    int question = -1;
    std::string value;
    int nextStage = 2;
};
ConversionPresetStep conversionPresetStep(const std::vector<FileQuestion>& files, const ConversionNames& names,
                                          int stage);
// The files an output question's name stands for, given its filter code: a pair of ours
// (name.hed and name.img) for the suite's own codes, else the name as given and, when it has no
// extension, the name with the filter's extension.
std::vector<std::string> outputFilesOf(const std::string& name, const std::string& filterCode);
