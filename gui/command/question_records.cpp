/*
 * Turns the text a program prints in one pass into rows, answers and messages, and works out the
 * names, mode words and arguments that go with a pass. readQuestionRecords drives the reading: it
 * takes a keyword line, and the matching read function then takes that record's lines from the
 * same LineReader. The reader's position is the state they share, so a function that takes a line
 * too few or too many makes the next record start in the wrong place. The functions after it are
 * plain rules on strings and numbers; they open no files and touch no widgets.
 */
#include "command/question_records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace {

// Text of nothing but white space becomes empty. The casts matter because std::isspace is
// undefined for a negative char, which a byte above 127 can be.
void trimText(std::string& s) {
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    std::size_t e = s.size();
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    s = s.substr(b, e - b);
}

// With position 0, rfind can match at the very start and nowhere else, so a long line is not
// searched through.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Gives one part more than there are delimiters, empty parts included: "a//b" at '/' gives "a", ""
// and "b", and an empty text gives one empty part. readMode counts the parts on this basis.
std::vector<std::string> splitAt(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The print-out as a sequence of whole lines, each read trimmed or raw.
class LineReader {
public:
    explicit LineReader(const std::string& text) : raw_(textLines(text, true)) {}
    bool atEnd() const { return next_ >= raw_.size(); }
    // The next line trimmed; false (and "") at the end.
    bool line(std::string& out) {
        if (atEnd()) {
            out.clear();
            return false;
        }
        out = raw_[next_++];
        trimText(out);
        return true;
    }
    // The next line as it stands, with its line end.
    bool rawLine(std::string& out) {
        if (atEnd()) {
            out.clear();
            return false;
        }
        out = raw_[next_++];
        return true;
    }
    // Does nothing at the end, so a record cut short cannot move next_ past the last line.
    void skip() {
        if (!atEnd()) ++next_;
    }
    // Uses up one line even when it holds no number. At the end of the text line() gives "" and
    // the count is 0, so a loop over the counted lines does not run.
    int count() {
        std::string s;
        line(s);
        return countValue(s);
    }

private:
    std::vector<std::string> raw_;
    std::size_t next_ = 0;
};

// A count larger than the lines left gives what is there; a zero or negative count gives an empty
// text and leaves the reader where it is.
std::string joinedRawLines(LineReader& in, int n) {
    std::string text;
    for (int i = 0; i < n && !in.atEnd(); ++i) {
        std::string l;
        in.rawLine(l);
        text += l;
    }
    return text;
}

// Each question record begins with these two lines in this order, so the question readers call
// this before they take anything else.
void readHelpAndQuestion(LineReader& in, QuestionRecord& r) {
    r.helpRead = in.line(r.helpLine);
    r.questionRead = in.line(r.question);
}

QuestionRecord readAnswer(LineReader& in) {
    QuestionRecord r;
    r.kind = RecordKind::Answer;
    readHelpAndQuestion(in, r);
    in.skip();   // the program's own default
    r.currentRead = in.line(r.current);
    // Just the exact text "NO" turns this off. When the line is missing, current is empty and yes
    // stays true, but no answer is added.
    r.yes = r.current != "NO";
    if (r.currentRead) {
        r.addsAnswer = true;
        r.answer = r.current;
    }
    r.value = r.current;
    return r;
}

// Takes three value lines whatever the count says; the count decides which fields are required.
// With a count of 2 and the lines "10", "20" and "", the first two fields are active and required
// and the answer is "10,20".
QuestionRecord readNumbers(LineReader& in, RecordKind kind) {
    QuestionRecord r;
    r.kind = kind;
    readHelpAndQuestion(in, r);
    r.valueCount = in.count();
    std::string answer;
    for (int i = 0; i < 3; ++i) {
        std::string v;
        in.line(v);
        r.valueLines[i] = v;
        if (v.empty()) continue;
        r.fieldActive[i] = true;
        r.fieldRequired[i] = i < r.valueCount;
        // "_no_default_" makes the field active without putting a value into the answer.
        if (v != "_no_default_") {
            if (i > 0) answer += ",";
            answer += v;
        }
    }
    // Added even when it is empty, so that the answers keep step with the questions.
    r.addsAnswer = true;
    r.answer = answer;
    r.value = answer;
    return r;
}

QuestionRecord readText(LineReader& in, RecordKind kind) {
    QuestionRecord r;
    r.kind = kind;
    readHelpAndQuestion(in, r);
    r.currentRead = in.line(r.current);
    if (r.currentRead) {
        r.addsAnswer = true;
        r.answer = r.current;
    }
    r.value = r.current;
    return r;
}

// One answer and one selected item: the first option that matches, else the current option as
// the record gives it. (Several answers or none would put every later answer out of step with
// its question.)
QuestionRecord readOption(LineReader& in) {
    QuestionRecord r;
    r.kind = RecordKind::InputOption;
    readHelpAndQuestion(in, r);
    r.currentRead = in.line(r.current);
    r.menuLabel = r.current;
    if (startsWith(r.menuLabel, "GUI_")) r.menuLabel.erase(0, 4);
    const int n = in.count();
    for (int i = 0; i < n && !in.atEnd(); ++i) {
        std::string option;
        in.line(option);
        r.options.push_back(option);
        // The first match stands, but the loop goes on, because the remaining option lines must be
        // used up before the next record can start.
        if (r.selectedOption >= 0) continue;
        // The label may equal the whole option or one of its names between slashes: "CCP4" selects
        // "MRC/CCP4", and the answer is then the whole option text.
        bool match = r.menuLabel == option;
        for (const std::string& name : splitAt(option, '/'))
            if (r.menuLabel == name) match = true;
        if (match) r.selectedOption = static_cast<int>(r.options.size()) - 1;
    }
    if (r.selectedOption >= 0) {
        r.addsAnswer = true;
        r.answer = r.options[static_cast<std::size_t>(r.selectedOption)];
    } else if (r.currentRead) {
        r.addsAnswer = true;
        r.answer = r.current;
    }
    r.value = r.answer;
    return r;
}

// presetPending refers to the caller's flag, so the first file record clears it and later ones in
// the pass keep their names.
QuestionRecord readFile(LineReader& in, bool& presetPending) {
    QuestionRecord r;
    r.kind = RecordKind::ReadFile;
    readHelpAndQuestion(in, r);
    r.currentRead = in.line(r.current);
    r.fileName = r.current == "_no_default_" ? std::string() : r.current;
    // The two names differ for "_no_default_": fileName is then empty, while the answer carries
    // the word as read.
    std::string name = r.current;
    if (presetPending) {
        r.fileName.clear();
        name.clear();
        r.presetEmptied = true;
        presetPending = false;
    }
    r.filterRead = in.line(r.filterCode);
    in.line(r.firstLocation);
    in.line(r.lastLocation);
    in.line(r.fileKind);
    // The name "stack" with the locations "1" and "10" gives "stack,1,10"; an empty location adds
    // no comma. The test is whether the name line was there, so an emptied preset still adds its
    // answer.
    if (r.currentRead) {
        r.addsAnswer = true;
        r.answer = name;
        if (!r.firstLocation.empty()) r.answer += "," + r.firstLocation;
        if (!r.lastLocation.empty()) r.answer += "," + r.lastLocation;
    }
    r.value = r.fileName;
    return r;
}

QuestionRecord readMode(LineReader& in) {
    QuestionRecord r;
    r.kind = RecordKind::Mode;
    const int n = in.count();
    for (int i = 0; i < n && !in.atEnd(); ++i) {
        std::string l;
        in.line(l);
        const std::vector<std::string> parts = splitAt(l, ':');
        // Two parts mean exactly one colon; a line with none or with several is left out. The
        // parts are not trimmed, so "Mode : fast" gives "Mode " and " fast".
        if (parts.size() == 2) r.modePairs.emplace_back(parts[0], parts[1]);
    }
    return r;
}

// Takes the lines raw, so that their indentation and line ends survive.
QuestionRecord readInfo(LineReader& in) {
    QuestionRecord r;
    r.kind = RecordKind::Info;
    const int n = in.count();
    for (int i = 0; i < n && !in.atEnd(); ++i) {
        std::string l;
        in.rawLine(l);
        r.infoLines.push_back(l);
    }
    return r;
}

}  // namespace

// A line end at the close of the text adds no empty line: "a\nb\n" and "a\nb" both give two lines,
// and an empty text gives none.
std::vector<std::string> textLines(const std::string& text, bool keepEnds) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + (keepEnds ? 1 : 0)));
        start = end + 1;
    }
    return lines;
}

int countValue(const std::string& line) {
    std::string s = line;
    trimText(s);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    bool digits = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        digits = true;
        // Once v reaches the int maximum, further digits are stepped over but no longer added. The
        // largest v this can leave is about 21 billion, which long long holds, and the limit below
        // brings it down to 2147483647.
        if (v < std::numeric_limits<int>::max()) v = v * 10 + (s[i] - '0');
    }
    // A lone sign or a word counts as 0, while "3 lines" gives 3.
    if (!digits) return 0;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    return static_cast<int>(negative ? -v : v);
}

// Each turn of the loop takes a keyword line and then that record's own lines; empty lines and
// unknown keywords are passed over one line at a time. Keywords are compared with their colon,
// which keeps "INPUTCH:" from matching "INPUTCH_NO_BLANK:". The run button follows the last record
// that sets it.
PassReading readQuestionRecords(const std::string& printOut, bool presetPending, bool showProgramInfo) {
    PassReading result;
    result.presetPending = presetPending;
    result.showProgramInfo = showProgramInfo;
    LineReader in(printOut);
    std::string line;
    while (in.line(line)) {
        if (line.empty()) continue;
        if (startsWith(line, "ANSWER:")) {
            result.rows.push_back(readAnswer(in));
        } else if (startsWith(line, "COMMENT:")) {
            // The lines are taken even when the comment is not shown; otherwise its text would be
            // read as keywords. Clearing the flag below lets one comment through in a pass.
            const std::string text = joinedRawLines(in, in.count());
            if (result.showProgramInfo) {
                result.messages.push_back({MessageKind::Comment, text});
                result.showProgramInfo = false;
            }
        } else if (startsWith(line, "ENDUIB:")) {
            if (in.count() > 0) {
                in.skip();
                if (in.count() > 0) in.skip();
            }
            result.ended = true;
            result.runButton = RunButtonState::On;
            // Nothing behind this record is read, so no later record can change the button or add
            // a row.
            break;
        } else if (startsWith(line, "ERROR:") || startsWith(line, "FATAL:")) {
            result.messages.push_back({MessageKind::Error, joinedRawLines(in, in.count())});
            result.runButton = RunButtonState::Off;
        } else if (startsWith(line, "GUI:") || startsWith(line, "IGNORE:")) {
            const int n = in.count();
            for (int i = 0; i < n && !in.atEnd(); ++i) in.skip();
        } else if (startsWith(line, "HELP:")) {
            for (int i = 0; i < 3; ++i) in.skip();
        } else if (startsWith(line, "INFO:")) {
            result.rows.push_back(readInfo(in));
        } else if (startsWith(line, "INPUT_I:")) {
            result.rows.push_back(readNumbers(in, RecordKind::InputInteger));
        } else if (startsWith(line, "INPUT_R:")) {
            result.rows.push_back(readNumbers(in, RecordKind::InputReal));
        } else if (startsWith(line, "INPUTCH:")) {
            result.rows.push_back(readText(in, RecordKind::InputText));
        } else if (startsWith(line, "INPUTCH_NO_BLANK:")) {
            result.rows.push_back(readText(in, RecordKind::InputTextNoBlank));
        } else if (startsWith(line, "INPUTOP:")) {
            result.rows.push_back(readOption(in));
        } else if (startsWith(line, "MODE:")) {
            result.rows.push_back(readMode(in));
        } else if (startsWith(line, "READFIL:")) {
            result.rows.push_back(readFile(in, result.presetPending));
        } else if (startsWith(line, "REDO:")) {
            result.redo = true;
            result.runButton = RunButtonState::Off;
        } else if (startsWith(line, "STARTUIB:")) {
            in.skip();
            in.skip();
        } else if (startsWith(line, "WARNING:")) {
            result.messages.push_back({MessageKind::Warning, joinedRawLines(in, in.count())});
        }
    }
    // The answers in question order.
    for (const QuestionRecord& r : result.rows)
        if (r.addsAnswer) result.answers.push_back(r.answer);
    // Comes after the last row's answer. Info and mode rows add none, so three questions and one
    // info row give three answers and then "*".
    if (result.ended) result.answers.push_back("*");
    return result;
}

std::string joinedValues(const std::vector<std::string>& fields, int count) {
    if (fields.empty()) return {};
    // One empty required field means that nothing is stored: {"1", "2", ""} gives "1,2" for a
    // count of 2 and "" for a count of 3.
    for (int i = 0; i < count && i < static_cast<int>(fields.size()); ++i)
        if (fields[static_cast<std::size_t>(i)].empty()) return {};
    std::string v;
    for (std::size_t i = 0; i < fields.size() && !fields[i].empty(); ++i) {
        if (i > 0) v += ",";
        v += fields[i];
    }
    return v;
}

// "stack" with 1 and 10 gives "stack,1,10"; a 0 for either location gives "stack" alone.
std::string fileAnswer(const std::string& name, int firstLocation, int lastLocation) {
    if (firstLocation > 0 && lastLocation > 0)
        return name + "," + std::to_string(firstLocation) + "," + std::to_string(lastLocation);
    return name;
}

int locationValue(const std::string& text) {
    std::string s = text;
    trimText(s);
    if (s.empty()) return 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The whole text has to be a number: "12" gives 12, but "12a" gives 0.
    if (end == s.c_str() || *end != '\0') return 0;
    // On overflow strtol gives the nearest long, which lies outside int where long is the wider
    // type, so such text counts as 0 as well.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return 0;
    return static_cast<int>(v);
}

// Zero clears both. Otherwise the last location is raised when it lies below the new first: 5 with
// a last of 3 gives (5, 5), and with a last of 9 it gives (5, 9).
std::pair<int, int> afterFirstChanged(int value, int, int lastLocation) {
    if (value == 0) return {0, 0};
    return {value, std::max(value, lastLocation)};
}

// The first location is lowered when it lies above the new last, and is kept at 1 or more: 5 with
// a first of 8 gives (5, 5), and with a first of 0 it gives (1, 5).
std::pair<int, int> afterLastChanged(int value, int firstLocation, int) {
    if (value == 0) return {0, 0};
    return {std::max(1, std::min(firstLocation, value)), value};
}

std::string defaultsFileOf(const std::vector<std::string>& entry) {
    // The program word is the third one, so an entry with "volcmp" there gives "_volcmp.dff".
    if (entry.size() < 3 || entry[2].empty()) return {};
    return "_" + entry[2] + ".dff";
}

std::vector<std::string> entryArguments(const std::vector<std::string>& entry) {
    std::vector<std::string> args;
    if (entry.size() >= 4) args.push_back(entry[3]);
    if (entry.size() >= 5) args.push_back(entry[4]);
    return args;
}

// The order of the tests decides when several modes are set: fscFX2FXMode, then the embedded
// camera conversion, then fx2fxMode, then plain camera correction. A pass that fits none gets the
// default decision, no word and clearPreset true.
ModeWordDecision passModeWord(const std::string& directory, const std::string& program, const PassModes& modes) {
    const bool fx2fx = directory == "fx2fx" && program == "fx2fx";
    ModeWordDecision d;
    if (modes.fscFX2FXMode) {
        if (directory == "threed" && program == "volcmp") return d;
        if (fx2fx) {
            d.append = !modes.requestModeWord.empty();
            d.word = modes.requestModeWord;
            d.clearPreset = false;
            return d;
        }
    }
    // The camera page's conversion window asks fx2fx for its camera import or export.
    if (modes.embedded && modes.cameraCorrectionMode && fx2fx &&
        (modes.requestModeWord == "GUI_CAMERA_IMPORT" || modes.requestModeWord == "GUI_CAMERA_EXPORT")) {
        d.append = true;
        d.word = modes.requestModeWord;
        d.clearPreset = false;
        return d;
    }
    if (modes.fx2fxMode && fx2fx) {
        // clearPreset keeps its default of true here, unlike in the other fx2fx branches.
        d.append = true;
        d.word = "GUI_FX2FX";
        return d;
    }
    if (modes.cameraCorrectionMode && fx2fx) {
        d.clearPreset = false;
        return d;
    }
    return d;
}

namespace {

bool recordNameEndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The last part of a path, and that part without its extension.
std::string recordPathTail(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// Looks for the dot in the file part, so "run.2/stack" stays whole. A name whose last dot is its
// first character also stays whole, since cutting there would leave nothing.
std::string recordNameStem(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

}  // namespace

// An export of "a.hed" gives the input "a" and the output "a_exported". An import of
// "in/stack.mrc" gives the output "stack", while "in/stack.hed" gives "stack_imported", because
// "stack" is the pair's own name.
ConversionNames cameraConversionNames(const std::string& modeWord, const std::string& requestFile) {
    ConversionNames n;
    std::string file = requestFile;
    trimText(file);
    if (file.empty()) return n;
    if (modeWord == "GUI_CAMERA_EXPORT") {
        n.input = recordNameEndsWith(file, ".hed") || recordNameEndsWith(file, ".img") ? file.substr(0, file.size() - 4) : file;
        n.output = n.input + "_exported";
    } else if (modeWord == "GUI_CAMERA_IMPORT") {
        n.input = file;
        n.output = recordNameStem(recordPathTail(file));
        const std::string own = recordNameStem(file);
        if (n.output.empty() || ((recordNameEndsWith(file, ".hed") || recordNameEndsWith(file, ".img")) && recordPathTail(own) == n.output))
            n.output += "_imported";
    }
    return n;
}

bool outputQuestion(const std::string& code) { return startsWith(code, "OUT"); }

ExportPreset cameraExportPreset(const std::string& formatOut, const std::string& outputCode, const std::string& output) {
    ExportPreset p;
    std::string format = formatOut;
    trimText(format);
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::toupper(c); });
    if (startsWith(format, "KORVEX")) {
        p.format = "MRC";
        // The extension lookup below uses the replaced format, so the name gets the extension that
        // belongs to MRC.
        format = p.format;
    }
    p.output = output;
    // The name comes back unchanged when it is empty, when the code does not ask for an extension,
    // or when its last path part already has one; a dot in a directory name does not count.
    if (output.empty() || outputCode.find("WITH_EXT") == std::string::npos ||
        recordNameStem(recordPathTail(output)) != recordPathTail(output))
        return p;
    // The usual extension of each export format that takes any extension.
    static const std::pair<const char*, const char*> kExtensions[] = {
        {"MRC", "mrc"}, {"CCP4", "map"}, {"EM", "em"}, {"TIFF", "tif"}, {"SPIDER", "spi"},
        {"PGM", "pgm"}, {"FORMATTED", "txt"}, {"RAW_IMAGE", "raw"}, {"DATA_ONLY", "raw"}};
    // The first prefix that fits wins, so "TIFF 8 BIT" gives "tif". A format that is not listed
    // leaves the name bare.
    for (const auto& [name, ext] : kExtensions)
        if (startsWith(format, name)) {
            p.output += std::string(".") + ext;
            break;
        }
    return p;
}

// An input that already holds the wanted name falls through in stage 0, so the output is dealt
// with in the same call. Otherwise the input is answered first and nextStage 1 brings the caller
// back for the output.
ConversionPresetStep conversionPresetStep(const std::vector<FileQuestion>& files, const ConversionNames& names,
                                          int stage) {
    ConversionPresetStep step;
    if (names.input.empty() || stage >= 2) return step;
    // Gives the index of the first question of the wanted kind, or -1. Empty codes are passed
    // over, as they would otherwise count as inputs.
    const auto first = [&files](bool output) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (outputQuestion(files[i].code) == output && !files[i].code.empty()) return static_cast<int>(i);
        return -1;
    };
    if (stage == 0) {
        const int in = first(false);
        if (in < 0) return step;   // nothing to name: done
        if (files[static_cast<std::size_t>(in)].name != names.input) {
            step.question = in;
            step.value = names.input;
            step.nextStage = 1;
            return step;
        }
    }
    const int out = first(true);
    // A name that is already right needs no answer; question stays -1 and the default nextStage of
    // 2 ends the sequence.
    if (out >= 0 && files[static_cast<std::size_t>(out)].name != names.output) {
        step.question = out;
        step.value = names.output;
    }
    return step;
}

std::vector<std::string> outputFilesOf(const std::string& name, const std::string& filterCode) {
    std::string n = name, code = filterCode;
    trimText(n);
    trimText(code);
    if (n.empty() || n == "_no_default_") return {};
    std::string ext = code;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // A code may be written ".hed" or "hed", hence the dot taken off above. The names "a", "a.hed"
    // and "a.img" all give the same pair here.
    if (code == "!KX!" || ext == "hed" || ext == "img" || code == "!NOEXT!" || code == "!NO!") {
        const std::string pair = recordNameEndsWith(n, ".hed") || recordNameEndsWith(n, ".img") ? n.substr(0, n.size() - 4) : n;
        return {pair + ".hed", pair + ".img"};
    }
    std::vector<std::string> files = {n};
    // A code with any sign other than letters and digits, such as "*", is not taken as an
    // extension.
    const bool plainExtension = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    // "a" with the code ".mrc" gives "a" and "a.mrc", while "a.map" gives just itself.
    if (plainExtension && recordNameStem(recordPathTail(n)) == recordPathTail(n)) files.push_back(n + "." + ext);
    return files;
}
