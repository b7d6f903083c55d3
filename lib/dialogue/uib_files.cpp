// The file-name question, the number-sequence question and the header-index questions.
#include "dialogue/uib_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <sys/types.h>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/tecla_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_help.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"
#include "dialogue/zuno_project_lib.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

using namespace uib_text;

// Asks for file names, integer sequences and image-header slots, and turns the text answers into
// names, locations and slot numbers. An answer comes from the answer file, the terminal or a
// default; it is checked, then either stored or refused, and a refusal asks again, leaves the
// question or ends the run, by the run's mode. read_file_all prompts and parses by itself, while
// sequences and header labels get their text from input_ch and are parsed or looked up afterwards.
// The header-index questions sit on top: an option question picks numbers or labels and hands over
// to the matching routine. Run mode and open units are shared through uib1, uib3, uib4, uib6, uib7
// and mpi_module. Recording positions and the look-up for a ready answer must be taken before a
// question is asked, because a refusal rolls back to them.
constexpr std::string_view kNoDefault = "_no_default_";
constexpr std::size_t kPromptWidth = 50;   // questions are shown in lines of 50 characters
constexpr std::size_t kEchoAnswer = 25;    // a longer echoed answer goes on a line of its own
constexpr std::size_t kEchoColumn = 78;    // ... right-justified to this column
constexpr std::size_t kTakuIndent = 53;    // the echo of a project-file value
constexpr std::size_t kListedValues = 100; // longer sequences are not listed (unless cut)
constexpr const char* kLibraryHelp = "lib:uiblib";

// The longest 64-bit integer, -9223372036854775808, has 20 characters, so the 24-character buffer
// holds any value. The padding that integer_to_text leaves is stripped, which lets the result be
// joined directly into messages and question codes.
std::string int_text(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(v, t, length, ierr);
    return std::string(stripped(t));
}

// A message box of the given kind, set off by empty lines.
void box(std::initializer_list<std::string_view> lines, std::string_view kind) {
    uib_write_bline();
    const auto n = static_cast<std::int64_t>(lines.size());
    std::int64_t i = 0;
    // The counter is raised before the call's use of it, so lines are numbered from 1 and the last
    // one carries the number n.
    for (const std::string_view line : lines) uib_write_itout(line, ++i, n, kind);
    uib_write_bline();
}

// Same box for lines put together at run time, such as those the sequence parser hands back in its
// result.
void box(const std::vector<std::string>& lines, std::string_view kind) {
    uib_write_bline();
    const auto n = static_cast<std::int64_t>(lines.size());
    for (std::int64_t i = 0; i < n; ++i) uib_write_itout(lines[static_cast<std::size_t>(i)], i + 1, n, kind);
    uib_write_bline();
}

// The three-line box of the header-index questions: an empty line, the text, an empty line.
void box3(std::string_view text) {
    uib_write_itout(" ", 1, 3, "ERROR");
    uib_write_itout(text, 2, 3, "ERROR");
    uib_write_itout(" ", 3, 3, "ERROR");
}

// Needs lun_protocol above 0, whereas add_file_records_answers needs it to be 0. The two uses of
// the add file therefore exclude each other: it receives either prompts with answers, or bare
// answers that can be taken back.
bool protocol_mode() { return uib6.lun_protocol > 0 && uib1.lun_add > 0; }

// " REDO:" and the end of this pass of GUI wrapper mode (exit code 0).
[[noreturn]] void redo_exit() {
    // Nothing after this call runs, so callers store the new default and call df_dump before it;
    // otherwise the next pass would not find what this one decided.
    write_free(6, "REDO:");
    stop_process(0);
}

// A free-format integer: the first item of the text (a blank ends it), optionally signed.
bool read_integer(std::string_view text, std::int64_t& value) {
    text = stripped(text);
    std::size_t end = 0;
    while (end < text.size() && !is_blank_char(text[end])) ++end;
    // Text after the first blank is ignored: "12 abc" reads as 12.
    std::string_view item = text.substr(0, end);
    // std::from_chars accepts a minus but no plus, so "+5" has its sign removed first. A lone sign
    // has no digits and is refused below.
    if (!item.empty() && item[0] == '+') item.remove_prefix(1);
    if (item.empty() || (item[0] == '-' && item.size() == 1)) return false;
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    // The whole item must be used up, so "12a" and "3.5" fail instead of giving 12 and 3. A number
    // beyond 64 bits fails through ec. The caller's value is written after these tests and stays
    // as it was on failure.
    if (ec != std::errc() || ptr != item.data() + item.size()) return false;
    value = v;
    return true;
}

// Where the job-script add file and the parallel-run answer file stand before a question, so
// that the answers of a refused question that is asked again (its own and those of questions
// asked after it) can be taken back from them.
struct RecordingMark {
    // A position of -1 means that no mark was taken; back_to then leaves that file alone.
    off_t add = -1;
    off_t mpi = -1;
};

// Asked both when marking and when taking back, so the add file is rolled back under the same
// condition under which its position was noted.
bool add_file_records_answers() { return (uib4.accumulate || uib1.shadow) && uib6.lun_protocol == 0 && uib1.lun_add > 0; }

// Gives -1 for a unit number below 1, a unit without a stream, a failed flush, or a stream that
// has no position, such as a pipe. Callers treat -1 as "cannot roll back".
off_t unit_position(std::int64_t unit) {
    std::FILE* fp = unit > 0 ? unit_stream(unit) : nullptr;
    if (fp == nullptr || std::fflush(fp) != 0) return -1;
    return ftello(fp);
}

// Call it right before the question. A mark taken later would already include the answer, and a
// refused answer would then stay in the file in front of its replacement.
RecordingMark mark_recording() {
    RecordingMark m;
    if (add_file_records_answers()) m.add = unit_position(uib1.lun_add);
    if (mpi_module.lun_mpi > 0) m.mpi = unit_position(mpi_module.lun_mpi);
    return m;
}

void back_to(std::int64_t unit, off_t mark) {
    if (mark < 0) return;
    // Goes back one record at a time until the position is at or before the mark. With a mark at
    // 100 and records ending at 120 and 150, it steps from 150 to 120 to 100 and stops. The test
    // inside ends the loop when backspace makes no progress, which would otherwise repeat for
    // ever.
    for (off_t pos = unit_position(unit); pos > mark;) {
        backspace(unit);
        const off_t now = unit_position(unit);
        if (now < 0 || now >= pos) return;  // no record to step over
        pos = now;
    }
}

// Takes the answers of a refused question back from the answer output file and, for an
// interactive run that asks again, from the add file and the parallel-run answer file.
void take_back_answers(const std::string& code, const RecordingMark& mark) {
    zuno_take_back(code);
    // The answer output file has been corrected by now, whatever the mode. The other two files are
    // rolled back just for an interactive run, where a new answer can follow.
    if (!uib4.interactive || uib4.batch) return;
    if (add_file_records_answers()) back_to(uib1.lun_add, mark.add);
    if (mpi_module.lun_mpi > 0) back_to(mpi_module.lun_mpi, mark.mpi);
}

// Whether the question of `code` takes its answer without asking: from the run's answer file or,
// for an option question, from the program arguments "CODE CHOICE". Asking it again after a
// refusal would bring back the same answer. Call before the question (the look-up marks the
// answer output file where the question starts, as the question's own look-up does).
bool answered_without_asking(const std::string& code, bool option_question) {
    if (uib7.lun_zuno_in > 0) {
        std::string answer(kUibQuestionLength, ' ');
        zuno_get(code, answer);
        // A blank result counts as no answer, the same test read_file_all uses to decide whether
        // the answer file supplies its name.
        if (!is_blank(answer)) return true;
    }
    if (!option_question) return false;
    std::string path(kProgramPathLength, ' '), first(kUibCodeLength, ' '), second(kUibCodeLength, ' ');
    std::int64_t ierr = 0;
    get_args_of_current_korvex_program(path, first, second, ierr);
    // Both sides are stripped because the codes are padded to a fixed width. A match on the first
    // argument is enough; the choice itself is not examined here.
    return ierr == 0 && !is_blank(first) && stripped(first) == stripped(code);
}

// The question text with " [default]" after it.
std::string with_default(std::string_view text, std::string_view def) {
    std::string s(trimmed(text));
    s += " [";
    s += def;
    s += ']';
    return s;
}

// The caller's question of a header-index routine: trimmed, a trailing "#" dropped.
std::string caller_question(const std::string& question) {
    // The second trim removes blanks that stood before the "#": "Slot wanted #" becomes "Slot
    // wanted". One "#" is dropped, so that the routines can append their own " # 2" when they
    // number the questions.
    std::string q(trimmed(question));
    if (!q.empty() && q.back() == '#') q.pop_back();
    return std::string(trimmed(q));
}

// Either bracket counts as a sign that the caller's question brings its own default, so no second
// one is appended.
bool has_bracket(std::string_view q) { return q.find_first_of("[]") != std::string_view::npos; }

// For example, "INDEX_LABEL" with 3 gives "INDEX_LABEL,3". Stored defaults and answer-file entries
// are found by code, so the number keeps repeated questions apart.
std::string numbered_code(std::string_view name, std::int64_t n) { return std::string(name) + "," + int_text(n); }

// The padding matters: input_seq recognises a silent question by "RBF" followed by a blank.
std::string silent_prompt() { return fixed("RBF", kUibQuestionLength); }

// ---- File-name question ----------------------------------------------------------------------

// Echo of an answer-file answer where the prompt would stand.
void echo_file_answer(std::int64_t out, const std::string& question_text, std::string_view answer) {
    std::string_view q = trimmed(question_text);
    if (q.size() <= kPromptWidth) {
        // The prompt takes 50 characters and " : " three, so an answer of 25 still ends in column
        // 78. A longer one moves to the next line with blanks in front: 30 characters get 48
        // blanks and again end in column 78. From 78 characters on it starts in column 1.
        if (answer.size() <= kEchoAnswer) {
            write_line(out, padded(q, kPromptWidth) + " : " + std::string(answer));
        } else {
            write_line(out, padded(q, kPromptWidth) + " : ");
            std::string right;
            if (answer.size() < kEchoColumn) right.assign(kEchoColumn - answer.size(), ' ');
            write_line(out, right + std::string(answer));
        }
        return;
    }
    // Cuts a long question into full lines of 50 and leaves 1 to 50 characters for the line with
    // the answer. A question of 120 characters gives 50, 50 and 20 padded to 50.
    while (q.size() > kPromptWidth) {
        write_line(out, q.substr(0, kPromptWidth));
        q = q.substr(kPromptWidth);
    }
    write_line(out, padded(q, kPromptWidth) + " : " + std::string(answer));
}

// Writes the prompt of a file-name question but its last line, which comes back (its text padded
// to 50 characters, " : " after it). A prompt of at most 50 characters is the last line itself;
// a longer one is the question text in lines of 50 characters, then "[default]" in lines of 50
// characters, the last of these (blank without a default) being the last line.
std::string write_file_prompt(std::int64_t out, std::string_view shown, std::string_view text,
                              std::string_view bracket) {
    if (shown.size() <= kPromptWidth) return padded(shown, kPromptWidth) + " : ";
    // In protocol mode the lines written here go to the add file too. The last line does not,
    // because the caller keeps it and hands it to uib_record_protocol together with the answer.
    const bool protocol = protocol_mode();
    const auto line = [&](std::string_view t) {
        write_line(out, t);
        if (protocol) write_line(uib1.lun_add, t);
    };
    while (!text.empty()) {
        line(text.substr(0, kPromptWidth));
        // The minimum is needed because substr throws when its start lies beyond the end. For a
        // rest of 20 characters it starts at 20 and gives the empty text that ends the loop.
        text = text.substr(std::min(text.size(), kPromptWidth));
    }
    std::string_view last;
    // Strictly greater, so a default of exactly 50 characters stays whole as the last line instead
    // of leaving an empty line for the answer.
    while (bracket.size() > kPromptWidth) {
        line(bracket.substr(0, kPromptWidth));
        bracket = bracket.substr(kPromptWidth);
    }
    last = bracket;
    return padded(last, kPromptWidth) + " : ";
}

}  // namespace

// Splits "name,first,last,D" at its commas. "a.img,3,7" gives the name a.img with locations 3 and
// 7; "a.img" alone leaves both at 0, meaning not given. ierr is 1 for an unreadable first location
// and 2 for an unreadable last one; with 2 the first location stays valid, and read_file_all uses
// it to build the next default offered.
void uib_split_file_answer(const std::string& answer, std::string& name, std::int64_t& first,
                           std::int64_t& last, bool& marker, std::int64_t& ierr) {
    first = last = 0;
    marker = false;
    ierr = 0;
    const std::string_view a = stripped(answer);
    std::array<std::size_t, 4> comma{};
    std::size_t ncommas = 0;
    for (std::size_t i = 0; i < a.size() && ncommas < comma.size(); ++i) {
        if (a[i] == ',') comma[ncommas++] = i;
    }
    put_text(name, ncommas == 0 ? a : a.substr(0, comma[0]));
    // Field k (1 to 3): the text after comma k up to the next comma (the fourth ends the fields).
    const auto field = [&](std::size_t k) -> std::string_view {
        // A field that is absent and one that is empty both come back empty, so "a.img,,7" leaves
        // the first location at 0 and sets the last to 7.
        if (ncommas < k) return {};
        const std::size_t from = comma[k - 1] + 1;
        const std::size_t to = ncommas > k ? comma[k] : a.size();
        return stripped(a.substr(from, to - from));
    };
    // Only the first letter is looked at: a field starting with D or d in place of a number sets
    // the marker and leaves the location at 0. An empty field is accepted too, so a field fails
    // just when it holds some other text that is no integer.
    const auto location = [&](std::string_view f, std::int64_t& value) -> bool {
        if (f.empty()) return true;
        if (f[0] == 'D' || f[0] == 'd') {
            marker = true;
            return true;
        }
        return read_integer(f, value);
    };
    if (!location(field(1), first)) {
        first = 0;
        ierr = 1;
        return;
    }
    if (!location(field(2), last)) {
        last = 0;
        ierr = 2;
        return;
    }
    // The third field can do nothing but set the marker. Other text in it is ignored without an
    // error.
    const std::string_view third = field(3);
    if (!third.empty() && (third[0] == 'D' || third[0] == 'd')) marker = true;
}

// Loops until an answer gives a usable name, help and shell answers included, or the question has
// to be left. default_flag has two roles: on entry it tells whether an empty answer is allowed, on
// return whether the answer held the D marker. Locations of 0 mean not given, and a question left
// without a name returns a blank name and zero locations.
void read_file_all(std::string& question, std::string& file_name, const std::string& extension,
                   std::int64_t& first, std::int64_t& last, bool& default_flag, std::string& source_file,
                   const std::string& code_in, const std::string& file_kind) {
    static const char* const kRoutine = "READ_FILE_ALL";
    // 1. Entry.
    first = last = 0;
    const std::string code = fixed(code_in, kUibCodeLength);
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    bool interactive = false, accumulate = false, batch = false;
    get_inter_acc(interactive, accumulate, batch);
    bool gui = false;
    gui_wrapper_exist(gui);
    const bool silent = uib_is_silent_question(question);
    // A silent question prints no records for the front end, so from here on it is handled as
    // outside GUI wrapper mode. Its refusal can then reach "REDO:" only through uib3.first_pass.
    if (silent) gui = false;
    uib_note_answer_source(code, silent);
    // Saved now because default_flag is overwritten further down to report the marker, while a
    // repeated question still needs the caller's permission.
    const bool blank_allowed = default_flag;
    // The smaller of the general limit and the caller's buffer, so that an accepted name is not
    // cut when it is copied back.
    const std::size_t name_limit = std::min(kUibFileNameMax, file_name.size());
    const auto no_file = [&]() {
        std::fill(file_name.begin(), file_name.end(), ' ');
        first = last = 0;
    };

    // 2. Program default and answer file.
    std::string file_answer(kUibQuestionLength, ' ');
    zuno_get(code, file_answer);
    const bool from_file = !is_blank(file_answer);
    std::string question_text(kUibQuestionLength, ' ');
    std::string program_default(kUibQuestionLength, ' ');
    uib_split_question(question, from_file, true, question_text, program_default);
    if (from_file) put_text(question, question_text);

    // 3. Default in force.
    std::string default_text;  // the default in force ("_no_default_" is one, but not shown)
    // A batch run takes the default written in the question and does not look at the stored one,
    // so its result does not depend on earlier sessions.
    if (batch) {
        default_text = std::string(stripped(program_default));
    } else {
        std::string stored(kUibQuestionLength, ' ');
        df_get(code, stored);
        const std::string_view s = stripped(stored);
        // A stored default wins over the one in the question unless it is empty or starts with
        // "?", which would be a request for help and not a name.
        default_text = s.empty() || s[0] == '?' ? std::string(stripped(program_default)) : std::string(s);
    }

    // 4. GUI wrapper mode without any default: the front end must ask first.
    if (gui && default_text.empty() && !from_file) {
        // When a later pass reads this word back, its default is no longer empty: it gets past
        // this test, prints the READFIL record with "_no_default_" as the name and returns no file
        // at step 10.
        df_set(code, std::string(kNoDefault));
        df_dump();
        redo_exit();
    }

    // The prompt of the default offered (a refused second location changes it).
    std::string shown, prompt_text, bracket;
    // Sets three texts together: the full prompt, the question without its default, and the
    // bracketed default. A batch run shows the question as it stands, split at its last "[";
    // otherwise the offered default is put in brackets. "Input file" with a.img offered becomes
    // "Input file [a.img]".
    const auto build_prompt = [&](const std::string& offered) {
        if (batch) {
            shown = std::string(trimmed(question));
            const std::size_t open = shown.rfind('[');
            prompt_text = shown.substr(0, open == std::string::npos ? shown.size() : open);
            prompt_text = std::string(trimmed(prompt_text));
            bracket = open == std::string::npos ? std::string() : std::string(stripped(shown.substr(open)));
        } else {
            prompt_text = std::string(trimmed(question_text));
            const bool show = !offered.empty() && offered != kNoDefault;
            bracket = show ? "[" + offered + "]" : std::string();
            shown = show ? with_default(prompt_text, offered) : prompt_text;
        }
    };
    build_prompt(default_text);

    // The order of the tests decides the outcome. GUI wrapper mode and its first pass end with
    // "REDO:" before the batch test could turn that into exit code 1, and a silent question must
    // not be repeated, since it would take the same default again. On false the caller clears its
    // results and returns.
    const auto refuse = [&]() -> bool {  // true: ask again
        if (gui || uib3.first_pass) {
            df_set(code, std::string(kNoDefault));
            df_dump();
            redo_exit();
        }
        if (batch) stop_process(1);
        if (silent) {
            uib_leave_cycle(kRoutine);
            return false;
        }
        return true;
    };

    bool editor_used = false;
    // Captures by reference, so a prompt rebuilt after a refused location is the one the editor
    // shows in the next round.
    const UibLineEditor editor = [&](std::string& answer, const std::string& prompt, std::int64_t& length) {
        std::string full = fixed(shown, kTeclaPromptText);
        std::string ext = fixed(stripped(extension), kTeclaShortText);
        read_filename_tecla(full, static_cast<std::int64_t>(std::min(shown.size(), kTeclaPromptText)), answer, length,
                            prompt, ext, len_ch(ext));
        // A length below 0 is taken to mean that the editor did not supply the answer. The flag
        // decides below whether a trailing dot is removed.
        editor_used = length >= 0;
    };

    std::string answer(kUibQuestionLength, ' ');
    std::string kept_prompt;
    bool first_ask = true;
    for (;;) {
        // 5. Ask.
        const bool use_file = first_ask && from_file;
        // The answer file is used for the first round alone. After help or a refusal the next
        // round reads the terminal, so a bad entry in the file cannot repeat without end.
        first_ask = false;
        bool typed = false;
        kept_prompt.clear();
        editor_used = false;
        if (use_file) {
            answer = file_answer;
            if (!silent && !gui) echo_file_answer(out, question_text, stripped(file_answer));
        } else if (silent || gui) {
            // Neither a silent question nor GUI wrapper mode reads the terminal here. The blank
            // answer makes step 6 put in the default in force.
            std::fill(answer.begin(), answer.end(), ' ');
        } else {
            // Only the last prompt line comes back, because the terminal reader has to show it
            // itself on the line where the answer is typed.
            const std::string last_line = write_file_prompt(out, shown, prompt_text, bracket);
            kept_prompt = last_line;
            std::string last_text = fixed(last_line, kUibShownQuestionLength);
            std::string editor_prompt = fixed(last_line.substr(0, kPromptWidth), kUibEditorPromptLength);
            std::int64_t ios = 0;
            uib_read_terminal_answer(editor, last_text, editor_prompt, answer, ios);
            if (ios != 0) {
                uib_end_of_input(code, kRoutine);
                no_file();
                return;
            }
            typed = true;
            if (editor_used) {
                const std::int64_t used = len_ch(answer);
                // Removes one trailing dot from an answer given through the editor: "data."
                // becomes "data". Names read without the editor keep theirs.
                if (used > 0 && answer[static_cast<std::size_t>(used - 1)] == '.') {
                    answer[static_cast<std::size_t>(used - 1)] = ' ';
                }
            }
        }

        // 6. Answer.
        lefttext(answer);
        // Kept before the default is put in, so that the echo of a batch run shows what was really
        // read, including an empty answer.
        const std::string as_typed(trimmed(answer));
        bool from_default = false;
        if (is_blank(answer)) {
            put_text(answer, default_text);
            from_default = !default_text.empty();
            // A default that asks for help becomes a plain "?", which the interactive branch below
            // answers with the help text. GUI wrapper mode skips that branch, so there the answer
            // is left blank instead of "?" being taken as a file name.
            if (default_text == "?" || is_help_word(default_text)) put_text(answer, gui ? "" : "?");
        }
        // Has to come before the test for shell answers, because this form also starts with "!".
        // After the six characters of the tag, the text up to the first blank is the project and
        // the rest the key: "!TAKU!alpha KEY1" asks project alpha for KEY1. The value found
        // replaces the answer and is then split like a typed one.
        if (starts_with(answer, "!TAKU!")) {
            const std::string_view rest = stripped(std::string_view(answer).substr(6));
            const std::size_t blank = rest.find(' ');
            const std::string_view project = rest.substr(0, blank);
            const std::string_view key = blank == std::string_view::npos ? std::string_view() : stripped(rest.substr(blank));
            if (project.empty() || key.empty()) {
                uib_write_bline();
                uib_write_itout("**ERROR: No TAKU information sent", 1, 1, "ERROR");
                errline(kRoutine);
                no_file();
                return;
            }
            std::string value(kUibQuestionLength, ' ');
            std::int64_t ierr = 0;
            gui_project_file_read(fixed(project, kUibQuestionLength), fixed(key, kUibCodeLength), value, ierr);
            if (ierr != 0) {
                uib_write_bline();
                uib_write_itout("**ERROR: Cannot get TAKU project information", 1, 1, "ERROR");
                errline(kRoutine);
                no_file();
                return;
            }
            put_text(answer, stripped(value));
            typed = false;  // the project file's text is never run as a command
            if (interactive && !gui && !silent) write_line(out, std::string(kTakuIndent, ' ') + std::string(stripped(value)));
        }

        if (!silent && !gui) {
            if (batch && !use_file) write_line(out, " " + as_typed);
            if (interactive) {
                if (answer[0] == '?' || is_help_word(answer)) {
                    help_in_source_code(source_file, code);
                    continue;
                }
                if (answer[0] == '*') uib_abort_run();
                // The argument is true just for text typed in this round. It is false for a
                // default, an answer-file entry or a project-file value that happens to start with
                // "$" or "!". An answer that is not let through goes on as a file name.
                if ((answer[0] == '$' || answer[0] == '!') && uib_shell_escape_allowed(typed && !from_default)) {
                    uib_run_shell_answer(answer);
                    continue;
                }
            }
            // 7. An empty answer the caller allows.
            if (is_blank(answer) && blank_allowed) {
                no_file();
                default_flag = false;
                // The empty answer gets its own line in the add file, so that the lines recorded
                // after it stay with their questions.
                if (uib1.lun_add > 0) write_line(uib1.lun_add, "");
                return;
            }
            if (!is_blank(answer)) uib_record_protocol(kept_prompt, answer);
        }
        // From here on the flag belongs to the answer; it becomes true again only if the answer
        // holds the marker.
        default_flag = false;

        // 8. Parse.
        std::string name(kUibQuestionLength, ' ');
        std::string resolved(2 * kUibQuestionLength, ' ');
        if (is_blank(answer)) {
            // In GUI wrapper mode a blank name is no error at this point: it goes on to the
            // report, which shows "_no_default_" for it.
            if (!gui) {
                box({"**ERROR: No file name specified"}, "ERROR");
                if (refuse()) continue;
                no_file();
                return;
            }
        } else {
            std::int64_t f = 0, l = 0, perr = 0;
            bool marker = false;
            uib_split_file_answer(answer, name, f, l, marker, perr);
            // Tested here on the name as given and again after lognames, because a short logical
            // name can stand for a path longer than the caller's buffer.
            if (static_cast<std::size_t>(len_ch(name)) > name_limit) {
                box({"**ERROR: Too long file name specified"}, "ERROR");
                if (refuse()) continue;
                no_file();
                return;
            }
            lognames(name, resolved);
            if (static_cast<std::size_t>(len_ch(resolved)) > name_limit) {
                // The name as resolved would not fit the caller's buffer.
                box({"**ERROR: Too long file name specified"}, "ERROR");
                if (refuse()) continue;
                no_file();
                return;
            }
            if (perr != 0) {
                const std::string bare(stripped(name));
                // Keeps the good part of the answer as stored default, so the name need not be
                // typed again. In GUI wrapper mode refuse() replaces it with "_no_default_".
                df_set(code, bare);
                df_dump();
                if (perr == 2) {
                    // With a readable first location, that one is offered too: "a.img,5,x" is
                    // refused and the next prompt shows [a.img,5]. If the combined text would not
                    // fit into a question, the name alone is offered.
                    const std::string offered = bare + "," + int_text(f);
                    build_prompt(offered.size() > kUibQuestionLength ? bare : offered);
                    default_text = offered.size() > kUibQuestionLength ? bare : offered;
                }
                box({"**ERROR: Location(s) specified incorrectly"}, "ERROR");
                if (refuse()) continue;
                no_file();
                return;
            }
            // The caller's locations and flag are set once name and locations have both passed, so
            // a refused answer leaves nothing of itself behind.
            first = f;
            last = l;
            default_flag = marker;
        }

        // 9. Store and report.
        if (!silent && !gui) {
            // Stores the answer with its locations and before logical names are resolved, so the
            // next default shows what was given and not the expanded path.
            df_set(code, std::string(stripped(answer)));
            zuno_put(code, answer);
            std::int64_t ierr = 0;
            uib_record_answer(code, answer, ierr);
            // When the answer could not be recorded, the question starts again, and what was
            // parsed from this answer is reset first.
            if (ierr != 0) {
                first = last = 0;
                default_flag = false;
                continue;
            }
        }
        // Outside the test above, so the parallel-run file gets an answer from silent questions
        // and GUI wrapper mode too.
        if (mpi_module.lun_mpi > 0) write_line(mpi_module.lun_mpi, trimmed(answer));
        put_text(file_name, stripped(resolved));
        if (gui) {
            // Completes a half-given pair. "a.img,,7" becomes 1 and 7, "a.img,5" becomes 5 and 5,
            // and "a.img,9,4" becomes 9 and 9. Without any location both stay 0 and are reported
            // as empty.
            if (first != 0 || last != 0) {
                if (first < 1) first = 1;
                if (last < first) last = first;
            }
            const std::string_view used_name = stripped(file_name);
            std::string help = uib_help_file_line(code, source_file);
            if (is_blank(code)) help.erase(0, 1);  // ":" and the help file
            const std::string kind(stripped(file_kind));
            const std::string filter = kind == "IMPORT_ALL" ? std::string("!ALL!") : std::string(stripped(extension));
            write_free(out, "READFIL:");
            write_line(out, help);
            write_free(out, stripped(question_text));
            if (used_name.empty()) {
                write_free(out, kNoDefault);
            } else {
                write_line(out, used_name);
            }
            write_free(out, filter);
            write_free(out, first < 1 ? std::string() : int_text(first));
            write_free(out, last < 1 ? std::string() : int_text(last));
            write_free(out, kind.empty() ? std::string("KORVEX") : kind == "IMPORT_ALL" ? std::string("IMPORT") : kind);

            std::string stored(kUibQuestionLength, ' ');
            df_get(code, stored);
            // A stored "_no_default_" is left as it is, so the question still counts as unanswered
            // in the next pass.
            if (stripped(stored) != kNoDefault) {
                std::string value(used_name.empty() ? kNoDefault : used_name);
                if (!used_name.empty() && (first != 0 || last != 0)) {
                    const std::string with_first = value + "," + int_text(first);
                    // A location is added only if the text still fits the stored length. Otherwise
                    // the shorter form is kept, since a number cut in the middle would read back
                    // as a different location.
                    if (with_first.size() <= kUibQuestionLength) {
                        value = with_first;
                        const std::string with_last = value + "," + int_text(last);
                        if (with_last.size() <= kUibQuestionLength) value = with_last;
                    }
                }
                df_set(code, value);
            }
            df_dump();
            put_text(question, question_text);
        }
        // 10. The name that stands for none.
        if (stripped(file_name) == kNoDefault) no_file();
        return;
    }
}

// ---- Number-sequence question ------------------------------------------------------------------

void uib_parse_sequence(std::string_view answer, const std::int64_t& max_count, const std::int64_t& increment,
                        std::span<std::int64_t> values, UibSequenceParse& result) {
    // Takes items separated by ";" from the front, where an item is one number or a range "a-b":
    // "1;3-5" gives 1, 3, 4, 5. The increment applies within ranges alone, so "1-6" with 2 gives
    // 1, 3, 5. Values are written in the order given, without sorting or removing duplicates. On
    // an error, values read so far remain in the array and the caller has to clear them.
    result = UibSequenceParse{};
    // Limited by both the caller's count and the real size of the array; a negative count gives no
    // room at all.
    const std::int64_t room = std::clamp<std::int64_t>(max_count, 0, static_cast<std::int64_t>(values.size()));
    std::fill(values.begin(), values.begin() + room, 0);
    // An increment below 1 is raised to 1, because range() divides by it and a step of 0 would not
    // advance.
    const std::int64_t inc = std::max<std::int64_t>(increment, 1);
    const auto fail = [&](std::vector<std::string> lines) {
        result.error = true;
        result.lines = std::move(lines);
    };
    const auto full = [&](std::string_view what, std::int64_t position) {
        // "values" / "numbers": the two texts line up under each other.
        const bool numbers = what == "numbers";
        result.too_many = true;
        result.lines = {std::string(numbers ? "**WARNING: Too many numbers specified = "
                                            : "**WARNING: Too many values specified = ") +
                            int_text(position),
                        std::string(numbers ? "           Maximal # of numbers is    = "
                                            : "           Maximal # of values is    = ") +
                            int_text(max_count)};
    };
    const auto quoted = [](std::string_view t) { return "\"" + std::string(t) + "\""; };
    const auto range = [&](std::int64_t a, std::int64_t b) {
        // The distance between two 64-bit numbers can exceed 64 bits, so it is computed in 128
        // bits. The number of steps is distance / increment + 1: from 2 to 9 by 3 that is 7 / 3 +
        // 1 = 3, giving 2, 5, 8. The end value is included only when a step lands on it.
        const __int128 diff = static_cast<__int128>(b) - a;
        const __int128 total = (diff < 0 ? -diff : diff) / inc + 1;
        const std::int64_t left = room - result.count;
        __int128 n = total;
        // A range that does not fit fills the room left and sets the warning. The count is held to
        // the largest 64-bit value just for the message.
        if (total > left) {
            n = left;
            full("values", total > static_cast<__int128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(total));
        }
        // A range may run downwards: "5-1" with increment 2 gives 5, 3, 1.
        const __int128 step = diff < 0 ? -static_cast<__int128>(inc) : static_cast<__int128>(inc);
        __int128 v = a;
        for (__int128 k = 0; k < n; ++k, v += step) values[static_cast<std::size_t>(result.count++)] = static_cast<std::int64_t>(v);
    };

    std::string_view rest = answer;
    while (true) {
        while (!rest.empty() && (rest[0] == ';' || is_blank_char(rest[0]))) rest.remove_prefix(1);
        rest = trimmed(rest);
        if (rest.empty()) return;
        if (starts_with(rest, "--")) {
            fail({"**ERROR: Incorrect syntax to specify values = " + quoted(rest)});
            return;
        }
        if (rest.find(',') != std::string_view::npos) {
            // The comma form cannot be mixed with the other one. A minus sign is refused here as
            // well, so a negative number cannot be given as "-3,5" and has to be written "-3-5".
            if (rest.find_first_of(";-") != std::string_view::npos) {
                fail({"**ERROR: Incorrect syntax to specify values = " + quoted(rest)});
                return;
            }
            // The old form "a,b": the range from a to b; a second comma ends it.
            const std::size_t c1 = rest.find(',');
            // Text after a second comma is not used: "2,8,3" is the range from 2 to 8.
            const std::size_t c2 = rest.find(',', c1 + 1);
            const std::string_view pa = stripped(rest.substr(0, c1));
            const std::string_view pb =
                stripped(rest.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
            std::int64_t a = 0, b = 0;
            if (!read_integer(pa, a)) {
                fail({"**ERROR: Cannot read old style sequence = " + quoted(pa)});
                return;
            }
            if (!read_integer(pb, b)) {
                fail({"**ERROR: Cannot read old style sequence = " + quoted(pb)});
                return;
            }
            if (result.count >= room) {
                full("values", result.count + 1);
                return;
            }
            range(a, b);
            return;
        }
        const std::size_t semi = rest.find(';');
        const bool last_item = semi == std::string_view::npos;
        const std::string_view item = stripped(rest.substr(0, semi));
        rest = last_item ? std::string_view() : rest.substr(semi + 1);
        // The search starts at the second character, so a leading minus is a sign and not a range.
        // "-5" is a single number, "-3-4" runs from -3 to 4, and "-3--1" gives -3, -2, -1.
        const std::size_t dash = item.find('-', 1);
        if (dash == std::string_view::npos) {
            std::int64_t v = 0;
            if (!read_integer(item, v)) {
                if (last_item) {
                    fail({"**ERROR: Cannot read (last) single value in sequence", "         Last number = " + std::string(item)});
                } else {
                    fail({"**ERROR: Cannot read (next) single value in sequence = " + quoted(item)});
                }
                return;
            }
            // The number is read before the room is tested, so a malformed item is reported as an
            // error even when the array is already full.
            if (result.count >= room) {
                full(last_item ? "values" : "numbers", result.count + 1);
                return;
            }
            values[static_cast<std::size_t>(result.count++)] = v;
            continue;
        }
        const std::string_view ta = stripped(item.substr(0, dash));
        const std::string_view tb = stripped(item.substr(dash + 1));
        std::int64_t a = 0, b = 0;
        if (!read_integer(ta, a)) {
            fail({"**ERROR: Cannot read range specifying values = " + quoted(ta)});
            return;
        }
        if (!read_integer(tb, b)) {
            fail({"**ERROR: Sequence specified incorrectly"});
            return;
        }
        if (result.count >= room) {
            full("values", result.count + 1);
            return;
        }
        // A range that was cut does not end the loop. Items after it are still read, so a
        // malformed one gives an error, and the first well-formed one ends the parse as too many.
        range(a, b);
    }
}

namespace {

enum class Selection { all, odd, even };

// The increment question; an increment below 1 cannot step a range and is refused.
std::int64_t ask_increment(std::string& help_source) {
    const std::string code = fixed("ICREMENT", kUibCodeLength);
    for (;;) {
        std::string q = fixed("Increment wanted [2]", kUibQuestionLength);
        // Looked up before the question, as the mark in the answer output file has to stand where
        // the question starts.
        const bool fixed_answer = answered_without_asking(code, false);
        std::int64_t inc = 0, d2 = 0, d3 = 0;
        input_i(q, inc, d2, d3, 1, help_source, code);
        if (inc >= 1) return inc;
        box({"**ERROR: The increment has to be > or = 1", "         Increment given = " + int_text(inc)}, "ERROR");
        bool redo = false;
        uib_error(redo, code);  // takes the answer back; ends the run unless it is asked again
        if (redo && fixed_answer) uib_leave_cycle("INPUT_SEQ");  // it would come back unchanged
        // An increment of 1 keeps each value of a range, so the sequence stays usable when the
        // question is given up.
        if (!redo || fixed_answer) return 1;
    }
}

// The option question of a sequence with a range: which values of it are wanted.
Selection ask_selection(std::int64_t& increment) {
    std::string help_source = fixed(kLibraryHelp, kUibQuestionLength);
    const std::string code = fixed("ODDEVEN", kUibCodeLength);
    // ODD and EVEN leave the step at 1 and are applied as a filter after parsing, while INCREMENT
    // changes the step and needs no filter. For "1-10", ODD gives 1, 3, 5, 7, 9 and an increment
    // of 3 gives 1, 4, 7, 10.
    increment = 1;
    for (;;) {
        std::array<std::string, 4> options{fixed("ALL", 12), fixed("ODD", 12), fixed("EVEN", 12), fixed("INCREMENT", 12)};
        std::string q = fixed("Numbers wanted", kUibQuestionLength);
        std::string choice(kUibOptionLineLength, ' ');
        const bool fixed_answer = answered_without_asking(code, true);
        inputop(q, options, fixed("ALL", 12), choice, help_source, code);
        const std::string c(stripped(choice));
        if (c == "ALL" || c == "ODD" || c == "EVEN") {
            return c == "ODD" ? Selection::odd : c == "EVEN" ? Selection::even : Selection::all;
        }
        if (c == "INCREMENT") {
            increment = ask_increment(help_source);
            return Selection::all;
        }
        bool redo = false;
        uib_option_error(choice, code, fixed("ALL", 12), redo);
        if (redo && fixed_answer) uib_leave_cycle("INPUT_SEQ");  // it would come back unchanged
        if (!redo || fixed_answer) return Selection::all;
    }
}

// The values listed after a sequence was read.
void list_values(std::int64_t out, std::span<const std::int64_t> values) {
    write_free(out, "  Am using the following values:");
    write_empty(out);
    // Ten values to a line, each line led by the position of its first value counted from 1:
    // twelve values give lines that start with 1 and 11.
    for (std::size_t i = 0; i < values.size(); i += 10) {
        std::string line = fmt_i(static_cast<std::int64_t>(i + 1), 5) + " :: ";
        for (std::size_t k = i; k < std::min(values.size(), i + 10); ++k) line += fmt_i(values[k], 6);
        write_line(out, line);
    }
    write_empty(out);
}

}  // namespace

// Gets the answer as text, strips stray separators, parses it, and then drops unwanted values in
// place. count is set at the very end, so each way out without a result leaves a count of 0 and a
// zeroed array.
void input_seq(std::string& question, const std::int64_t& max_count, std::span<std::int64_t> values,
               std::int64_t& count, const bool& option_flag, const bool& positive_only,
               const bool& zero_or_positive, std::string& source_file, const std::string& code_in) {
    static const char* const kRoutine = "INPUT_SEQ";
    const std::string code = fixed(code_in, kUibCodeLength);
    const bool silent = starts_with(question, "RBF ");
    const std::int64_t room = std::clamp<std::int64_t>(max_count, 0, static_cast<std::int64_t>(values.size()));
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    const auto clear = [&]() {
        count = 0;
        std::fill(values.begin(), values.begin() + room, 0);
    };

    const std::string asked = question;  // input_ch puts the shown question into it
    for (;;) {
        clear();
        question = asked;
        bool interactive = false, accumulate = false, batch = false;
        get_inter_acc(interactive, accumulate, batch);
        bool gui = false;
        gui_wrapper_exist(gui);
        // A silent question prints no record, even in GUI wrapper mode.
        const bool records = gui && !uib_is_silent_question(question);  // the question record is printed

        // 1. Ask.
        const RecordingMark mark = mark_recording();
        // This and the mark above must come before input_ch: afterwards the answer has been
        // recorded, and there would be no earlier position to go back to.
        const bool fixed_answer = answered_without_asking(code, false);
        std::string answer(kUibSequenceAnswerLength, ' ');
        input_ch(question, answer, {}, std::string(kUibQuestionLength, ' '), 0, 0, source_file, code, false, records);

        // The refusal of an answer; true: ask again.
        const auto refuse = [&]() -> bool {
            clear();
            // The files are rolled back before the modes are told apart, since the branches below
            // may end the process. The stored default is replaced next, so the refused text is not
            // offered again.
            take_back_answers(code, mark);
            gui_wrapper_exist(gui);
            df_set(code, gui || uib3.first_pass ? std::string(kNoDefault) : std::string(" "));
            df_dump();
            if (gui || uib3.first_pass) redo_exit();
            if (batch) stop_process(1);
            if (interactive) {
                if (silent) {
                    // A silent question takes its answer from the default, so a usable one is left
                    // for its next use; this call still returns no values.
                    df_set(code, "1");
                    df_dump();
                    return false;
                }
                if (!fixed_answer) return true;
            }
            uib_leave_cycle(kRoutine);  // an answer file's answer would come back unchanged
            return false;
        };

        std::string a(stripped(answer));
        // 2. and 4. Empty answer; leading separators, examined afresh after each removal.
        bool empty = false;
        // Repeats until nothing more can be removed, since one separator may hide another: ";
        // ,--4-6" ends as "4-6". A single leading dash stays, because it may be the sign of a
        // negative number.
        for (;;) {
            if (a.empty()) {
                empty = true;
                break;
            }
            if (a[0] == ';' || a[0] == ',') {
                a.erase(0, 1);
            } else if (starts_with(a, "--")) {
                a.erase(0, 2);
            } else {
                break;
            }
            a = std::string(stripped(a));
        }
        if (empty) {
            if (!silent) box({"**ERROR: No sequence specified"}, "ERROR");
            if (gui) {
                std::string stored(kUibQuestionLength, ' ');
                df_get(code, stored);
                if (stripped(stored) == kNoDefault) {
                    // The front end is to ask for it: nothing to offer yet.
                    if (records) uib_print_text_record("INPUTCH_NO_BLANK:", question, std::string(kNoDefault), source_file, code);
                    return;
                }
            }
            if (refuse()) continue;
            return;
        }
        // 3. The question record (once, with the answer as it is used).
        if (records) {
            uib_print_text_record("INPUTCH_NO_BLANK:", question, a, source_file, code);
            // The text stored and shown still has its trailing separators; the clean-up below
            // changes the working copy alone.
            df_set(code, a);
            df_dump();
        }
        // Trailing separators; in GUI wrapper mode a dash or comma left there by the form is named.
        if (gui) {
            bool dash = false, comma = false;
            // Dashes go before commas, so "1-3,-" loses both and leaves "1-3".
            while (!a.empty() && a.back() == '-') {
                a.pop_back();
                dash = true;
            }
            if (dash) box({"**WARNING: Incorrect dash at the end removed"}, "WARNING");
            while (!a.empty() && a.back() == ',') {
                a.pop_back();
                comma = true;
            }
            if (comma) box({"**WARNING: Incorrect comma at the end removed"}, "WARNING");
        }
        while (!a.empty() && (a.back() == ';' || a.back() == ',' || a.back() == '-' || is_blank_char(a.back()))) a.pop_back();
        if (a.empty()) {
            if (!silent) box({"**ERROR: No sequence specified"}, "ERROR");
            if (refuse()) continue;
            return;
        }

        // 5. Option question.
        std::int64_t increment = 1;
        Selection selection = Selection::all;
        // Asked when the answer is one item holding a comma or dash. "1-9" brings the question,
        // "1-3;7" does not. A single negative number such as "-5" brings it too, since the test
        // looks at characters and not at the parsed result.
        if (option_flag && a.find_first_of(",-") != std::string::npos && a.find(';') == std::string::npos) {
            selection = ask_selection(increment);
        }

        // 6. and 7. Parse, within the room.
        UibSequenceParse parsed;
        uib_parse_sequence(a, room, increment, values, parsed);
        if (parsed.error) {
            box(parsed.lines, "ERROR");
            if (refuse()) continue;
            return;
        }
        // Too many values is a warning and no refusal: the values that fitted are used.
        if (parsed.too_many) box(parsed.lines, "WARNING");
        std::int64_t n = parsed.count;

        // 8. Filters. 9. Selection.
        const auto keep = [&](auto wanted) {
            // Moves the wanted values to the front without changing their order. The write
            // position never passes the read position, so no value is lost before it is tested,
            // and the places freed are set to 0. Keeping values of 1 and more turns -1, 2, 0, 5
            // into 2, 5, 0, 0 with n = 2.
            std::int64_t kept = 0;
            for (std::int64_t k = 0; k < n; ++k) {
                const std::int64_t v = values[static_cast<std::size_t>(k)];
                if (wanted(v)) values[static_cast<std::size_t>(kept++)] = v;
            }
            const bool dropped = kept < n;
            std::fill(values.begin() + kept, values.begin() + n, 0);
            n = kept;
            return dropped;
        };
        if (positive_only || zero_or_positive) {
            // positive_only decides when both flags are set: 0 is then dropped as well.
            const std::int64_t bound = positive_only ? 1 : 0;
            // keep() stands first in the condition because it does the filtering. Behind the test
            // for GUI wrapper mode it would be skipped there, and the values would stay in the
            // list.
            if (keep([&](std::int64_t v) { return v >= bound; }) && !gui) {
                box({positive_only ? "  Your specified values < 1 will be ignored"
                                   : "  Your specified values < 0 will be ignored"},
                    "INFO");
            }
        }
        if (n > 0 && selection != Selection::all) {
            const bool even = selection == Selection::even;
            // Comparing the remainder with 0 also works for negative numbers: -3 % 2 is -1 in C++,
            // which a test for 1 would miss.
            keep([&](std::int64_t v) { return (v % 2 == 0) == even; });
        }
        // The filters may have removed everything, for example EVEN on "3,3". That is refused like
        // an unreadable answer.
        if (n == 0) {
            box({"**ERROR: Incorrect sequence specified: no values"}, "ERROR");
            if (refuse()) continue;
            return;
        }

        // 10. Result.
        count = n;
        // A list that was cut is shown whatever its length, so that one can see where it stops.
        if (count <= static_cast<std::int64_t>(kListedValues) || parsed.too_many) {
            list_values(out, values.first(static_cast<std::size_t>(count)));
        }
        df_dump();
        return;
    }
}

// Passes positive_only as true, so values below 1 are dropped from the answer and do not make it
// fail.
void input_imn(std::string& question, const std::int64_t& max_count, std::span<std::int64_t> values,
               std::int64_t& count, const bool& option_flag, std::string& source_file, const std::string& code) {
    input_seq(question, max_count, values, count, option_flag, true, false, source_file, code);
}

// ---- Header-index questions --------------------------------------------------------------------

namespace {

// Whether a label names one of the text slots (a number is wanted).
bool text_label(std::string_view label) {
    // Compared in capitals, so "title" and "Title" are recognised too.
    const std::string l = upper(stripped(label));
    return l == "TYPE" || l == "NAME" || l == "TITLE" || l == "HISTORY";
}

// Whether a slot number is one of the text slots.
bool text_slot(std::int64_t slot) {
    std::string type(8, ' '), label(16, ' ');
    find_idat_type_label(slot, type, label);
    // Either sign is enough: a slot of type CHAR, or one whose label is on the list of text
    // labels.
    return stripped(type) == "CHAR" || text_label(label);
}

// The option question: by number or by label. Returns 'N' or 'L'.
char ask_mode(std::string_view question_text, std::string_view code_name, const bool& silent, const std::int64_t& n) {
    const std::string code = fixed(numbered_code(code_name, n), kUibCodeLength);
    std::string help_source = fixed(kLibraryHelp, kUibQuestionLength);
    for (;;) {
        std::array<std::string, 2> options{fixed("NUMBER_OF_INDEX", 20), fixed("LABEL_OF_INDEX", 20)};
        std::string q = silent ? silent_prompt() : fixed(question_text, kUibQuestionLength);
        std::string choice(kUibOptionLineLength, ' ');
        // A silent question counts as having a fixed answer, because it would take the same
        // default again; this stops the loop below after one refusal.
        const bool fixed_answer = silent || answered_without_asking(code, true);
        inputop(q, options, fixed("LABEL_OF_INDEX", 20), choice, help_source, code);
        const std::string c = upper(stripped(choice));
        // The first letter decides, so "L" and "N" are as good as the full option names. After a
        // refusal that is not asked again, labels are used.
        if (!c.empty() && (c[0] == 'L' || c[0] == 'N')) return c[0];
        bool redo = false;
        uib_option_error(choice, code, fixed("LABEL_OF_INDEX", 20), redo);
        if (!redo) return 'L';
        if (fixed_answer) {  // the same answer would come again
            uib_leave_cycle("UIB_ASK_HEADER_INDEX");
            return 'L';
        }
    }
}

}  // namespace

void uib_ask_header_index_single(const std::string& question, const bool& numerical_only, std::int64_t& slot,
                                 const bool& silent, const std::int64_t& n) {
    // Stays 0 when the question is left without a valid answer, so callers can test for 0.
    slot = 0;
    std::array<std::int64_t, 1> slots{0};
    std::int64_t count = 0;
    if (ask_mode("How to specify the wanted header index", "MODE_INDEX_SINGLE", silent, n) == 'L') {
        uib_ask_header_indices_via_label(question, numerical_only, 1, slots, silent, n);
    } else {
        uib_ask_header_indices_via_number(question, numerical_only, 1, count, slots, silent, n);
    }
    slot = slots[0];
    df_dump();
}

void uib_ask_header_index_multiple(const std::string& question, const bool& numerical_only,
                                   const std::int64_t& max_count, std::int64_t& count,
                                   std::span<std::int64_t> slots, const bool& silent, const std::int64_t& n) {
    count = 0;
    const std::int64_t room = std::clamp<std::int64_t>(max_count, 0, static_cast<std::int64_t>(slots.size()));
    std::fill(slots.begin(), slots.begin() + room, 0);
    // Without room for a slot nothing is asked, and the caller gets a count of 0.
    if (room < 1) return;
    const char mode = ask_mode("How to specify the wanted header index", "MODE_INDEX_MULTIPLE", silent, n);
    // The number form finds out by itself how many slots were given, while labels are asked one by
    // one and need their number beforehand.
    if (mode == 'N') {
        uib_ask_header_indices_via_number(question, numerical_only, room, count, slots, silent, n);
        df_dump();
        return;
    }
    const std::string code = fixed(numbered_code("LABEL_HOWMANY", n), kUibCodeLength);
    std::string help_source = fixed(kLibraryHelp, kUibQuestionLength);
    std::int64_t wanted = 1;
    for (;;) {
        std::string q = silent ? silent_prompt()
                               : fixed("How many indices wanted (maximal # is " + int_text(room) + ") [1]",
                                       kUibQuestionLength);
        std::int64_t d2 = 0, d3 = 0;
        input_i(q, wanted, d2, d3, 1, help_source, code);
        std::int64_t changed = 0;
        bool again = false;
        // A number below 1 is replaced by the largest allowed, not by 1: with room for 5, an
        // answer of 0 becomes 5 if it is not asked again. A silent question goes on with that
        // value even when the flag is set.
        uib_check_min_int(wanted, 1, code, 1, room, changed, again);
        if (again && !silent) continue;
        // More slots than the caller's array holds cannot be asked for.
        uib_check_max_int(wanted, 1, code, room, room, changed, again);
        if (again && !silent) continue;
        wanted = std::clamp<std::int64_t>(wanted, 1, room);
        break;
    }
    uib_ask_header_indices_via_label(question, numerical_only, wanted, slots, silent, n);
    count = wanted;
    df_dump();
}

void uib_ask_header_indices_via_number(const std::string& question, const bool& numerical_only,
                                       const std::int64_t& max_count, std::int64_t& count,
                                       std::span<std::int64_t> slots, const bool& silent, const std::int64_t& n) {
    count = 0;
    const std::int64_t room = std::clamp<std::int64_t>(max_count, 0, static_cast<std::int64_t>(slots.size()));
    std::fill(slots.begin(), slots.begin() + room, 0);
    if (room < 1) return;
    const std::string q = caller_question(question);
    std::string help_source = fixed(kLibraryHelp, kUibQuestionLength);
    const std::string default_text = int_text(kUibDefaultHeaderIndex);
    for (;;) {
        std::string code;
        bool fixed_answer = false;
        // With room for one slot a plain integer question is enough. Otherwise the answer is a
        // sequence such as "1-3;7", which input_imn reads, dropping values below 1 before the
        // check further down sees them.
        if (room == 1) {
            code = fixed(silent ? std::string("INDEX_NUMBER_SINGLE") : numbered_code("INDEX_NUMBER_SINGLE", n),
                         kUibCodeLength);
            const std::string text = q.empty()              ? with_default("Number of wanted header index", default_text)
                                     : has_bracket(q) ? q
                                                            : with_default(q, default_text);
            std::int64_t v = 0;
            fixed_answer = answered_without_asking(code, false);
            for (;;) {
                std::string prompt = silent ? silent_prompt() : fixed(text, kUibQuestionLength);
                std::int64_t d2 = 0, d3 = 0;
                input_i(prompt, v, d2, d3, 1, help_source, code);
                std::int64_t changed = 0;
                bool again = false;
                uib_check_min_int(v, 1, code, 1, kUibDefaultHeaderIndex, changed, again);
                // Asks again with the same code and text. For a silent question the replaced value
                // is used, since repeating it could not change the answer.
                if (again && !silent) continue;
                break;
            }
            count = 1;
            slots[0] = v;
        } else {
            code = fixed(silent ? std::string("INDEX_NUMBER_MULTIPLE") : numbered_code("INDEX_NUMBER_MULTIPLE", n),
                         kUibCodeLength);
            const std::string most = " (maximal # is " + int_text(room) + ")";
            const std::string text = with_default((q.empty() ? std::string("Index numbers wanted") : q) + most, default_text);
            std::string prompt = silent ? silent_prompt() : fixed(text, kUibQuestionLength);
            fixed_answer = answered_without_asking(code, false);
            input_imn(prompt, room, slots, count, true, help_source, code);
        }
        // Each slot number in turn.
        bool start_over = false;
        for (std::int64_t k = 0; k < count && !start_over; ++k) {
            const std::int64_t slot = slots[static_cast<std::size_t>(k)];
            const bool below = slot < 1;
            // The lower bound is tested first, so text_slot is not called with a number below 1.
            if (!below && !(numerical_only && text_slot(slot))) continue;
            box3(below ? "**ERROR: Header index number must be > 0" : "**ERROR: Only numerical header values allowed");
            if (below && silent) {
                std::fill(slots.begin(), slots.begin() + room, 0);
                count = 1;
                slots[0] = 1;
                df_dump();
                return;
            }
            bool redo = false;
            uib_error(redo, code);  // takes the answer back; ends the run unless asked again
            // Here uib_error has asked for a repeat, but a silent question or a ready answer would
            // give the same slots again and loop without end. The question is left instead, and
            // the caller gets a count of 0.
            if (redo && (silent || fixed_answer)) {  // the same answer would come again
                uib_leave_cycle("UIB_ASK_HEADER_INDICES_VIA_NUMBER");
                redo = false;
            }
            if (!redo) {
                count = 0;
                std::fill(slots.begin(), slots.begin() + room, 0);
                return;
            }
            start_over = true;
        }
        // One bad slot refuses the whole answer: the question is asked from the start, not just
        // for that slot.
        if (start_over) continue;
        df_dump();
        return;
    }
}

void uib_ask_header_indices_via_label(const std::string& question, const bool& numerical_only,
                                      const std::int64_t& count_wanted, std::span<std::int64_t> slots,
                                      const bool& silent, const std::int64_t& n) {
    static const char* const kRoutine = "UIB_ASK_HEADER_INDICES_VIA_LABEL";
    const std::int64_t wanted = std::clamp<std::int64_t>(count_wanted, 0, static_cast<std::int64_t>(slots.size()));
    // A place whose label question is given up keeps this 0, and the loop goes on with the next
    // label.
    std::fill(slots.begin(), slots.begin() + wanted, 0);
    const std::string q = caller_question(question);
    const std::string label_default = kUibDefaultHeaderLabel;
    std::string help_source = fixed(kLibraryHelp, kUibQuestionLength);
    std::int64_t in = 5, out = 6;
    getiolun(in, out);
    for (std::int64_t i = 1; i <= wanted; ++i) {
        std::string text;
        if (wanted == 1) {
            text = q.empty() ? with_default("Label wanted", label_default) : has_bracket(q) ? q : with_default(q, label_default);
        } else if (q.empty()) {
            text = with_default("Label wanted # " + int_text(i), label_default);
        } else {
            // The number goes between the text and the caller's default: "Label [X]" becomes
            // "Label # 2 [X]" for the second label.
            const std::size_t open = q.rfind('[');
            text = open == std::string::npos
                       ? with_default(q + " # " + int_text(i), label_default)
                       : std::string(trimmed(q.substr(0, open))) + " # " + int_text(i) + " " + q.substr(open);
        }
        // Label i of a call gets the number n + i: with n = 10 and three labels the codes end in
        // 11, 12 and 13. Calls whose n lie closer together than their number of labels share
        // codes, and with them stored defaults.
        const std::string code =
            fixed(silent ? std::string("INDEX_LABEL") : numbered_code("INDEX_LABEL", n + i), kUibCodeLength);
        for (;;) {
            bool interactive = false, accumulate = false, batch = false;
            get_inter_acc(interactive, accumulate, batch);
            bool gui = false;
            gui_wrapper_exist(gui);
            const bool records = gui && !silent;
            std::string prompt = silent ? silent_prompt() : fixed(text, kUibQuestionLength);
            const RecordingMark mark = mark_recording();
            const bool fixed_answer = answered_without_asking(code, false);
            std::string answer(kUibCodeLength, ' ');
            input_ch(prompt, answer, {}, std::string(kUibQuestionLength, ' '), 0, 0, help_source, code, false, records);
            // Put into capitals once here, so the text-label test, the record and the look-up all
            // work on the same spelling.
            const std::string label = upper(stripped(answer));

            // The refusal of a label; true: ask again.
            const auto refuse = [&]() -> bool {
                take_back_answers(code, mark);
                gui_wrapper_exist(gui);
                // In GUI wrapper mode the library's default label goes back into the store instead
                // of "_no_default_", so the next pass has a valid label to offer.
                df_set(code, gui || uib3.first_pass ? label_default : std::string(" "));
                df_dump();
                if (gui || uib3.first_pass) redo_exit();
                if (batch) stop_process(1);
                if (interactive) {
                    if (silent) {
                        df_set(code, label_default);
                        df_dump();
                        return false;
                    }
                    if (!fixed_answer) return true;
                }
                uib_leave_cycle(kRoutine);  // an answer file's answer would come back unchanged
                return false;
            };

            if (numerical_only && text_label(label)) {
                if (!silent) box3("**ERROR: Only numerical header values allowed");
                if (refuse()) continue;
                break;
            }
            if (label.empty()) {
                if (!silent) box3("**ERROR: No header label specified");
                if (refuse()) continue;
                break;
            }
            if (records) {
                // Printed before the label is looked up, so the front end gets the record even for
                // an unknown label; refuse() then replaces the stored text before it ends the
                // pass.
                uib_print_text_record("INPUTCH_NO_BLANK:", prompt, label, help_source, code);
                df_set(code, label);
                df_dump();
            }
            std::int64_t slot = 0;
            find_idat_index(label, slot);
            // A slot of 0 stands for a label that was not found.
            if (slot == 0) {
                if (gui && !uib3.first_pass && !silent) box3("**ERROR: Incorrect header label given");
                if (refuse()) continue;
                break;
            }
            slots[static_cast<std::size_t>(i - 1)] = slot;
            break;
        }
    }
    df_dump();
}

}  // namespace kx
