// Number questions, and the answer cycle that every question of the dialogue follows.
//
// A question takes its answer, in this order:
//   1. from the run's answer file, when it holds the question code;
//   2. otherwise from the terminal, showing a default in square brackets: the stored default of
//      the code or, in batch mode or when there is none, the program default written in the
//      question text ("Number of images [10]"; "[?]" means that there is none);
//   3. an empty answer takes that default.
// Around this order the cycle handles the special answers of interactive runs ("?" or a
// beginning of "HELP" prints the help text, "*" aborts the run, "$" or "!" runs the rest of the
// line as a shell command: only when a person typed it at a terminal, never from an answer file
// or a stored default), records the accepted answer (job-script add file, protocol, answer output
// file, parallel answer file, stored defaults) and, in GUI wrapper mode, prints a question record
// for the front end instead of asking. A question whose text begins with "RBF" is silent: it is
// neither shown nor read from the terminal and has no record.
//
// The yes/no, text, option and file-name questions run the same cycle with their own parsing;
// the "common steps" below are shared with them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Lengths of the texts of the answer cycle.
inline constexpr std::size_t kUibQuestionLength = 512;       // question text, answer, default texts
inline constexpr std::size_t kUibShownQuestionLength = 596;  // question text, blank, "[default]"
inline constexpr std::size_t kUibEditorPromptLength = 80;   // the prompt handed to the line editor
inline constexpr std::size_t kUibCodeLength = 80;            // the question code

// ---- Number questions -------------------------------------------------------------------------

// Asks for |count| (1 to 3) reals; a negative count allows an empty answer (all values 0).
// Values beyond those given are 0. On return the question holds the shown question (text and
// bracketed default), in GUI wrapper mode the question text without default; in GUI wrapper mode
// the " INPUT_R:" record is printed. source_file (the program's source file, for help texts)
// receives the help file's name when a record is printed. code: the question code.
void input_r(std::string& question, double& value1, double& value2, double& value3,
             const std::int64_t& count, std::string& source_file, const std::string& code);

// The same for integers (each value rounded to the nearest, halves away from zero; an answer
// with a decimal point is refused); the record is " INPUT_I:".
void input_i(std::string& question, std::int64_t& value1, std::int64_t& value2, std::int64_t& value3,
             const std::int64_t& count, std::string& source_file, const std::string& code);

// The common routine of input_r and input_i. value_type "I" reads integers, anything else reals.
// default1..3 (out, 512 characters each): the default of each value as text, or "_no_default_".
// count_used (out): the number of values read, at most 3. redo (out): GUI wrapper mode must end
// this pass with a "REDO:" record (the stored default began with "?"). Not re-entrant.
void input_ir(std::string& question, double& value1, double& value2, double& value3,
              std::string& default1, std::string& default2, std::string& default3,
              const std::int64_t& count, std::int64_t& count_used, std::string& source_file,
              const std::string& code, const std::string& value_type, bool& redo);

// ---- Reading a number answer -------------------------------------------------------------------

// The number of fields of a number answer (left-justified): its commas counted from the start;
// at the first comma directly followed by "_no_default_" the rest after that comma is blanked
// (in `answer`) and the counting stops; trailing commas are then removed, each taking one from
// the count. Returns the count + 1 ("3," and "3,_no_default_" hold one field, "3,4" two).
std::int64_t uib_answer_fields(std::string& answer);

// Reads up to `n` (at most values.size()) values of free-form input from `text`: items separated
// by commas or blanks; an empty item between two commas leaves its value as it was; "/" ends the
// input; "r*v" stands for r times v and "r*" for r empty items. With `integers` an item must be
// an integer (a decimal point or exponent is refused); otherwise any real (integer text, a
// decimal point, an exponent E or D, Inf, NaN). got := the values reached (fewer when the text
// ends early); ierr 0, or 1 for an item that is no number of the kind (or out of range).
void uib_read_values(std::string_view text, const bool& integers, const std::int64_t& n,
                     std::span<double> values, std::int64_t& got, std::int64_t& ierr);

// ---- Common steps of the answer cycle ----------------------------------------------------------

// A silent question: its text begins with "RBF".
bool uib_is_silent_question(const std::string& question);

// Where the last answer of a question code came from, for the answer checks that follow the
// question. A silent question never reads the terminal: asked again, it would bring back the same
// answer (from the answer file or its default), so a check that refuses it must not ask again.
// The number, text (option, device) and file-name questions note their code on entry; the codes
// are compared without trailing blanks.
void uib_note_answer_source(const std::string& code, const bool& silent);

// Whether the last question of `code` was silent.
bool uib_answer_was_silent(const std::string& code);

// Splits a question into its text and its program default (both keep their sizes).
//   With an answer-file answer: the question, left-justified, with the part from the character
//   before its last "[" through its last "]" blanked; no program default.
//   Otherwise: the text before the last "[" (all of it without one); the program default is the
//   text between the last "[" and the last "]" (blank without "]"), left-justified; with
//   `question_mark_blanks` (number questions) everything up to its last "?" is blanked first.
void uib_split_question(const std::string& question, const bool& from_answer_file,
                        const bool& question_mark_blanks, std::string& question_text,
                        std::string& program_default);

// Echoes an answer taken from the answer file where the prompt would stand: a question text of
// at most 50 characters padded to 50, " : " and the answer (its first 25 characters); a longer
// one in lines of 50 characters, the rest padded to 50, " : " and the whole answer.
void uib_echo_file_answer(const std::string& question_text, const std::string& answer);

// Writes the lines of a prompt before its last line (in protocol mode also to the add file) and
// hands back the last line, its text padded to 50 characters and " : " (last_line keeps its size),
// and the text the line editor shows in its place (editor_prompt, 80 characters). A shown
// question of at most 50 characters is the last line itself; a longer one is written as the
// question text on a line of its own, then "[default]" in lines of 50 characters, the rest
// left-justified in the last line (blank without a default).
void uib_write_prompt(const std::string& shown_question, const std::string& question_text,
                      const std::string& default_text, std::string& last_line,
                      std::string& editor_prompt);

// A line editor for one answer: (answer out, prompt, length out); the answer keeps its line end;
// length -1 when the editor was not used.
using UibLineEditor = std::function<void(std::string&, const std::string&, std::int64_t&)>;

// Reads one answer line from the terminal into `answer` (kept size, blank-padded, line end
// removed). In an interactive run with the line editor available, `editor` (when set) reads it
// showing `editor_prompt`; otherwise `last_line` is written without a line end and one line is
// read from unit 5. ios 0 ok, -1 end of input (answer blank), 1 read error.
void uib_read_terminal_answer(const UibLineEditor& editor, const std::string& last_line,
                              const std::string& editor_prompt, std::string& answer,
                              std::int64_t& ios);

// Whether an answer beginning with "$" or "!" may run as a shell command: an interactive run
// (not batch), standard input a terminal, and the answer typed there (typed_at_terminal false for
// answers from answer files, stored defaults or program arguments), and answers not read plainly
// (KORVEX_PLAIN_ANSWERS, base/tecla_lib.h: a program that another program drives runs none).
bool uib_shell_escape_allowed(const bool& typed_at_terminal);

// Runs the rest of a "$" or "!" answer (when not blank) as a shell command and writes a line
// with one blank; the caller asks again. Call only when uib_shell_escape_allowed.
void uib_run_shell_answer(const std::string& answer);

// (The abort answer "*" ends the run through uib_abort_run, lib/dialogue/uib_run.h; accepted
// answers are recorded with uib_record_answer and uib_record_protocol there.)

// Line 2 of a question record: the code (trimmed; "::" for a blank code), ":" and the help file
// (source_file with logical names resolved and ".hlp" in place of its extension). source_file
// keeps the help file's name (its size kept).
std::string uib_help_file_line(const std::string& code, std::string& source_file);

// Ends the run when a question cannot go on (read error on the terminal, refusal in batch mode
// or of a silent question): exit code 1 in batch mode, otherwise the fatal exit errline(routine).
// Returns only inside the command shell, where errline returns; the question then returns.
void uib_leave_cycle(std::string_view routine);

// End of input on the terminal where an answer is needed and none can be taken (no default, or
// the default has been refused already): an empty line and the two-line error box
// "**ERROR: End of input, no answer given (ROUTINE)" and "         Code = " + code, then
// uib_leave_cycle(routine).
void uib_end_of_input(const std::string& code, std::string_view routine);

}  // namespace kx
