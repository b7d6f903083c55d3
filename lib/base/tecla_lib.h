// Answer-line editing: the question routines read an answer typed on the terminal through the
// libtecla line editor, with cursor editing, a history of earlier answers that survives between
// runs and completion on the TAB key (file names for file-name questions, command names in the
// command shell).
//
// Every reader creates one editor object for one answer (1024 characters a line), loads the
// history file ".korvex_history" of the working directory (comment prefix "#"), reads one line,
// updates and saves the history (at most 2000 lines) and destroys the object again. History
// lines are tagged with the kind of answer, so that the up and down keys offer only answers of
// the same kind: 1 command lines, 2 yes/no answers, 3 option answers, 4 number answers, 0 file
// names. The prompt is the first 50 characters of the question and " : " (the command reader:
// the prompt text cut to its given length, and " : ").
//
// The answer comes back in the caller's text (which keeps its size: blank-padded, or cut) with
// its length; the line as typed keeps its line end. Length -1: the editor is not used (it could
// not be created, or standard input is not a terminal) and the caller reads the line plainly from
// unit 5; nothing has been read or shown then. An abnormal end of the read (end of input, a
// signal, an I/O error) gives the answer "*" and a blank, length 2, with the history unchanged.
//
// While mpi_module.use_mpi_io is on, the library faces (all but search_commands_tecla) return at
// once and leave their arguments as they were.
//
// Plain answers: a program that another program drives on a terminal (the front end types its
// answers) is started with the environment variable KORVEX_PLAIN_ANSWERS set to a non-empty value.
// Its answers are then read as plain lines, byte for byte: the editor is never used (no key
// bindings, so bytes 0x80 to 0xff are characters, not Meta keys; no history, neither loaded nor
// saved; no file-name expansion), and the dialogue runs no "!" or "$" shell escape.
//
// The history file is read only when it is a regular file of the user's own (a symbolic link is
// never followed), and written through a new file in the working directory renamed over it; a
// history name that is a link, another user's file or no regular file is neither read nor written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The variable that asks for plain answers, and whether it is set.
inline constexpr const char* kPlainAnswersVariable = "KORVEX_PLAIN_ANSWERS";
bool answers_read_plainly();

// Longest line of the editor.
inline constexpr std::size_t kTeclaLineLength = 1024;
// Most history lines kept in the history file.
inline constexpr int kTeclaHistoryLines = 2000;
// Bytes of the editor's history buffer: room for kTeclaHistoryLines lines of full length.
inline constexpr std::size_t kTeclaHistoryBytes = 2000 * 1040;
// The history file in the working directory and the prefix of its comment lines.
inline constexpr const char* kTeclaHistoryFile = ".korvex_history";
inline constexpr const char* kTeclaHistoryComment = "#";
// History groups of the readers.
inline constexpr unsigned kTeclaGroupFile = 0;
inline constexpr unsigned kTeclaGroupCommand = 1;
inline constexpr unsigned kTeclaGroupYesNo = 2;
inline constexpr unsigned kTeclaGroupOption = 3;
inline constexpr unsigned kTeclaGroupNumber = 4;
// Room of the command line, the extension filter and the typed command of the look-up.
inline constexpr std::size_t kTeclaShortText = 80;
// Room of the file-name reader's prompt texts.
inline constexpr std::size_t kTeclaPromptText = 512;

// ---- library faces ------------------------------------------------------------------------------

// available := true (the editor is part of every build), false while answers are read plainly;
// installs my_signal_handler for the editor's terminal signals (see c_is_tecla_available_).
void is_tecla_available(bool& available);
// Yes/no answer (history group 2, which keeps only the words "No" and "Yes"). TAB on an empty
// line shows "Please enter YES or NO".
void read_answer_tecla(std::string& answer, const std::string& question, std::int64_t& length);
// Number answer (history group 4); TAB changes nothing. A line end is printed after an abnormal end.
void read_input_ir_tecla(std::string& answer, const std::string& question, std::int64_t& length);
// Option answer (history group 3); the options are accepted but not offered; TAB changes nothing.
// A line end is printed after an abnormal end.
void read_input_ch_tecla(std::span<const std::string> options, const std::int64_t& option_count,
                         const std::int64_t& option_length, std::string& answer,
                         const std::string& question, std::int64_t& length);
// File-name answer (history group 0). `full_question` (its first `question_length` characters)
// is shown in lines of 50 characters above the prompt when TAB lists files; `prompt` gives the
// prompt; TAB completes file names that pass the filter of `extension` (its first
// `extension_length` characters; see tecla_file_passes).
void read_filename_tecla(const std::string& full_question, const std::int64_t& question_length,
                         std::string& answer, std::int64_t& length, const std::string& prompt,
                         const std::string& extension, const std::int64_t& extension_length);
// Command line of the command shell (history group 1); the prompt is the first `prompt_length`
// characters of `prompt` and " : ". TAB completes a command abbreviation from the dictionary
// "kx:commands.dat", lists several matching commands, or explains an empty or unknown one.
void read_korvex_command_tecla(std::string& answer, const std::string& prompt, std::int64_t& length,
                               const std::int64_t& prompt_length);
// Looks the first `count` characters of `text` up as a command abbreviation in the dictionary
// "kx:commands.dat" (the unit that has it open; opened read-only for the look-up when none has).
// matches := the number of commands matched; mode 1 prints each full name after one blank on a
// line of its own. With exactly one match, `text` (keeping its size) and `count` become the full
// name and its length. An unreadable dictionary, or no installation root (KORVEX_ROOT), gives
// 0 matches.
void search_commands_tecla(std::string& text, std::int64_t& count, std::int64_t& matches,
                           const std::int64_t& mode);

// ---- system face ----------------------------------------------------------------------------------

// flag := 1; installs my_signal_handler for the editor's terminal signals: those that end or
// suspend a process (SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
// SIGXCPU, SIGVTALRM, SIGIO, SIGTSTP, SIGTTIN, SIGTTOU) and SIGWINCH; SIGCONT takes its default.
// Two exceptions: a signal that was ignored when the program started stays ignored (the parent's
// nohup, background job or file-size limit), and SIGXFSZ only notes a write past the file-size
// limit (see below).
//
// The file-size signal: from program start on, a SIGXFSZ that the parent left at its default is
// caught and does nothing (the handler falls back to the default in programs this one starts), so
// that a write past the limit (ulimit -f) fails with EFBIG and its writer ends the run with its
// error message and without a half-written output, instead of the signal killing the process.
void c_is_tecla_available_(std::int64_t& flag);
void c_read_answer_tecla_(std::string& answer, const std::string& question, std::int64_t& length);
void c_read_input_ir_tecla_(std::string& answer, const std::string& question, std::int64_t& length);
void c_read_input_ch_tecla_(std::span<const std::string> options, const std::int64_t& option_count,
                            const std::int64_t& option_length, std::string& answer,
                            const std::string& question, std::int64_t& length);
void c_read_filename_tecla_(const std::string& full_question, const std::int64_t& question_length,
                            std::string& answer, std::int64_t& length, const std::string& prompt,
                            const std::string& extension, const std::int64_t& extension_length);
void c_read_korvex_command_tecla_(std::string& answer, const std::string& prompt,
                                  std::int64_t& length, const std::int64_t& prompt_length);

// Terminal signals: SIGINT and SIGTERM abandon the edit line and end the process with exit
// status 255; SIGXFSZ does nothing (the write fails by itself); any other is handed to the
// editor's own handling while an editor object exists, and otherwise takes its default action
// (the handler stays installed for the next one). While a line is read, the editor traps its
// signals itself, except those that were ignored at program start.
void my_signal_handler(int signal_number);

// ---- pieces of the file-name reader ----------------------------------------------------------------

// The prompt texts of a file-name question: `file_prompt` is the first 50 characters of the
// prompt text and " : "; after a listing of files the question is shown again as the lines of
// `prompt_suffix` (pieces of 50 characters, a single line end for a question of at most 50
// characters) above `new_file_prompt` (the last piece padded to 50 characters and " : ").
// A question with a "[" and a later "]" is shown as its text before the "[" and the bracketed
// part, each cut into pieces of 50; text after the "]" is not shown.
struct TeclaFilePrompts {
  std::string file_prompt;
  std::string new_file_prompt;
  std::string prompt_suffix;
};
// Builds the prompt texts from the first `question_length` characters of `full_question` (at
// most 512) and the prompt text.
TeclaFilePrompts tecla_file_prompts(const std::string& full_question,
                                    const std::int64_t& question_length, const std::string& prompt);

// Whether the file name (the last part of a path) is offered for the extension filter `ext`:
//   ".jpg"     at least 5 characters, ending in ".jpg" or ".jpeg"
//   ".tif"     at least 5 characters, ending in ".tif" or ".tiff"
//   "!KX!"     at least 5 characters, ending in ".hed" or ".img"
//   "!KXPLT!"  at least 5 characters, ending in ".hed", ".img" or ".plt"
//   "!ALL!", "!IMPORT!", ".???", "!.???", "! !", "!NOEXT!", "!EDIT!", "!FOF!"   every name
//   any other  longer than `ext` and ending in it (letter case counts)
bool tecla_file_passes(const std::string& ext, const std::string& file_name);

}  // namespace kx
