// Yes/no questions, text questions, pauses, option questions and small line routines of the
// dialogue.
//
// Every question here follows the answer cycle of the number questions (lib/dialogue/
// uib_number.h): the answer file of the run first, then (option questions only) a "CODE CHOICE"
// pair of program arguments, then the terminal, where an empty answer takes the default shown in
// square brackets (the stored default of the code, or in batch mode or without one the default
// written in the question). In GUI wrapper mode nothing is read: the question takes its default
// and prints its question record for the front end:
//   " ANSWER:"   code:helpfile, " question", " 1"|" 0", " YES"|" NO"          (answer)
//   " INPUTCH:"  code:helpfile, " question", " answer"                          (input_char...)
//   " INPUTOP:"  code:helpfile, " question", " choice", " n", n lines " option" (inputop)
// A question whose text begins with "RBF" is silent: never shown, never read from the terminal,
// no record; its answer comes from the answer file or the default.
//
// A read error on the terminal, and end of input where the cycle could only ask again, end the
// run with exit code 1 (as the number questions do). An answer beginning with "$" or "!" runs as
// a shell command only when a person typed it at the terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Room of the lines built for option messages.
inline constexpr std::size_t kUibOptionLineLength = 80;

// ---- Yes/no questions -------------------------------------------------------------------------

// Asks a question answered with yes or no; yes (out) is true for an answer beginning with "Y",
// false for "N" (false on entry). empty_rule: 1 turns an answer without default into yes, -1 into
// no (with a warning box; in batch mode the value is stored and the run ends with exit code 1; in
// GUI wrapper mode it is stored and the pass ends with "REDO:"); any other value refuses it.
// A refused answer is asked again in an interactive run, ends a batch run (exit 1), ends a GUI
// wrapper pass with "REDO:" (exit 0) after storing a default the next pass can take, and ends the
// run (exit 1) for a silent question. The question argument receives the shown question (in GUI
// wrapper mode the question text without default); source_file receives the help file's name
// when a record is printed. code: the question code (at most 80 characters).
void answer(std::string& question, bool& yes, const std::int64_t& empty_rule, std::string& source_file,
            const std::string& code);

// ---- Text questions ---------------------------------------------------------------------------

// The common routine of the text and option questions. answer (out): the answer as given (cut to
// its size; a blank when empty); nothing is checked. options: the option list (option_count
// entries of at most option_length characters; both 0 for free text), shown before the prompt.
// default_text: the caller's default (used when there is no stored default; alone in batch
// mode). capitals: convert the answer (not one beginning with "$" or "!") to capitals.
// gui_wrapper: GUI wrapper mode for this question (the face's decision; false for "RBF"); then
// nothing is shown or read and the answer is the default. The caller prints any record.
void input_ch(std::string& question, std::string& answer, std::span<const std::string> options,
              const std::string& default_text, const std::int64_t& option_count,
              const std::int64_t& option_length, std::string& source_file, const std::string& code,
              const bool& capitals, const bool& gui_wrapper);

// A free-text question (no options, blank caller's default, letters as given); prints the
// " INPUTCH:" record in GUI wrapper mode and stores the answer as the default of the code.
void input_char(std::string& question, std::string& answer, std::string& source_file, const std::string& code);

// The same with the answer converted to capitals.
void input_char_capital(std::string& question, std::string& answer, std::string& source_file,
                        const std::string& code);

// Prints a text-question record: " " + tag, the code ":" help file (source_file receives the help
// file's name), " " + question text (trimmed, at least one character), " " + answer (likewise).
// For "INPUTCH:" and the "INPUTCH_NO_BLANK:" records of other questions.
void uib_print_text_record(std::string_view tag, const std::string& question, const std::string& answer,
                           std::string& source_file, const std::string& code);

// ---- Pauses and one-character reads -----------------------------------------------------------

// Waits for RETURN: shows the prompt (text before its last "["), reads one line from the terminal
// (never the answer file, never the line editor) and records a single blank as its answer.
// key_code (out): the character code of the first non-blank character of the line, 0 when empty.
// Returns at once in GUI wrapper mode and on a read error.
void input_cr(const std::string& prompt, std::int64_t& key_code, std::string& source_file,
              const std::string& code);

// Reads one line from standard input; value (out): the code of its first character when that is
// above the blank, else 0.
void input(std::int64_t& value);

// ---- File-name faces --------------------------------------------------------------------------

// The file-name question for a suite file: read_file_all with the file kind "KORVEX".
void read_file(std::string& question, std::string& file_name, const std::string& extension, std::int64_t& first,
               std::int64_t& last, bool& default_flag, std::string& source_file, const std::string& code);

// The file-name question for an image pair: read_file with the extension "!KX!".
void readfil(std::string& question, std::string& file_name, std::int64_t& first, std::int64_t& last,
             bool& default_flag, std::string& source_file, const std::string& code);

// ---- Line routines ----------------------------------------------------------------------------

// Resolves logical names (lognames) at the start of the line and at the start of each following
// word (words separated by blanks or commas), up to six words after the first; more give the
// warning box "**WARNING: Too many iterations in REPL_LOG". line_out keeps its size.
void repl_lognames(const std::string& line_in, std::string& line_out);

// (is_text, which tells a text line from a line of numbers, is in lib/dialogue/uib_lines.h.)

// ---- Option questions -------------------------------------------------------------------------

// Asks for one of a list of options (the leading non-blank entries of `options`). The answer
// comes from the answer file, else from the program arguments "CODE CHOICE" when the first equals
// the code (an info box, "MODE" in GUI wrapper mode, tells what was chosen), else from input_ch
// with the option list shown, the caller's default and capitals. An unambiguous beginning of an
// option is expanded to the whole option; no match or several leave the choice as given (the
// caller checks it, for example with uib_option_error). In GUI wrapper mode the asked path prints
// the " INPUTOP:" record and stores the choice. The choice is appended to the answer output file.
// On return every option in use is blank: the caller refills the list before each call.
void inputop(std::string& question, std::span<std::string> options, const std::string& default_option,
             std::string& choice, std::string& source_file, const std::string& code);

// The expansion of inputop: the single option in use (of the first `option_count`) whose first
// len(choice) characters equal the choice (trimmed, letters compared as they are) replaces the
// choice (left-justified, at most 80 characters); otherwise the choice stays.
void uib_expand_option(std::string& choice, std::span<const std::string> options, const std::int64_t& option_count);

// The rows of the option list as shown before the prompt: per row 60 / (longest + 2) options (at
// least 1), each row two blanks and the options two blanks apart; trimmed when all fit in one
// row, else padded to the longest length.
std::vector<std::string> uib_option_rows(std::span<const std::string> options, const std::int64_t& option_count,
                                         const std::int64_t& option_length);

}  // namespace kx
