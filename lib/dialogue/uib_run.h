// The start and the end of a dialogue run.
//
// startuib, called once before the first question, fills the dialogue state (lib/dialogue/
// uib_state.h): the terminal units, the answer file named on the command line ("ZUNO_INP file"
// or "ZUNO_INPOUT file"), the run mode and the recording files named by the terminal tag, and the
// stored defaults; then it greets the user. enduib, called once after the last question, finishes
// the answer file, writes the stored defaults and hands the run's answers to the job script or the
// protocol file; in GUI wrapper mode and in accumulate mode the program ends there.
//
// Recording files in the working directory, all named terminal tag + extension:
//   ".gui" marker of GUI wrapper mode, ".1st" marker of the first question pass (front end);
//   ".b"   job script (begun by the front end): each recorded run appends its block;
//   ".shd" marker: with ".b", shadow mode (record and still process) instead of accumulate mode;
//   ".add" the answers of the current run (made and deleted here);
//   ".log" protocol, appended to only when it already exists.
//
// The block a run adds to the job script (a /bin/sh script run in batch mode):
//   echo "! "
//   echo "! KORVEX program: <short name> ------...-" (80 characters for a plain name)
//   echo "! "
//   <program path> [<first argument> <second argument>] <<'EOF'
//   <one line per recorded answer, as typed>
//   EOF
// The delimiter is quoted, so the shell takes every answer line literally; the path and the
// arguments are shell-quoted words (a word of plain characters stands as it is). An answer whose
// line would read as the delimiter cannot be recorded and is refused (uib_record_answer).
//
// State the question routines read after startuib (all in uib_state.h):
//   uib4.interactive / batch / gui_wrapper / accumulate, uib1.shadow, uib3.first_pass;
//   uib1.lun_add      the add file, open in protocol, accumulate and shadow mode (else 0);
//   uib6.lun_protocol the protocol file, open in protocol mode (else 0);
//   uib7.lun_zuno_in, lun_zuno_out, file_zuno   the answer files (zuno_get, zuno_put);
//   default_answers_module                       the stored defaults (df_get, df_set).
// In accumulate and shadow mode without a protocol file an accepted answer is recorded with
// uib_record_answer; in protocol mode the protocol record with uib_record_protocol.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// Room of the program path and of the recorded command line.
inline constexpr std::size_t kProgramPathLength = 8192;
inline constexpr std::size_t kRecordedCommandLength = 8354;
// The line that closes the answers of a block in the job script.
inline constexpr std::string_view kScriptDelimiter = "EOF";

// ---- Start of a run ----------------------------------------------------------------------------

// Opens the dialogue. title: the program's title (a title beginning with a blank prints no
// welcome, no "STARTUIB:" record and no batch start line); accumulate (out): accumulate mode;
// itin, itout (out): 5 and 6; progname: the program as logical directory and name
// ("fx2fx:fx2fx"), naming the stored defaults and the source file; sourcefile (out): progname
// with ".f"; interactive (out): not batch mode. Every failure is reported and survived.
void startuib(const std::string& title, bool& accumulate, std::int64_t& itin, std::int64_t& itout,
              const std::string& progname, std::string& sourcefile, bool& interactive);

// ---- End of the dialogue -------------------------------------------------------------------------

// Ends the dialogue (the argument has no effect). GUI wrapper mode: prints the "ENDUIB:" record,
// writes the stored defaults and ends with exit code 0. Otherwise: moves the answer output file
// over the answer file ("ZUNO_INPOUT"; kept as it was when an answer could not be written, and
// the ".tmp" file kept and named when it cannot be moved), writes the stored defaults, appends
// the add file to the job script (accumulate and shadow mode, then "EOF") or to the protocol
// file, and deletes it; accumulate mode ends there through kxret (exit code 0). Returns when the
// program is to process. Fatal (errline "ENDUIB"): the job script cannot be opened or written, a
// recorded answer reads as the delimiter, the run could not be recorded in accumulate mode,
// driver-file problems of a parallel launch line.
void enduib(const std::int64_t& dummy = 0);

// ---- Recording answers (called by the question routines) -----------------------------------------

// True when the answer can stand as a line of the job script: left-justified and trimmed it is
// not kScriptDelimiter, and it holds no line end or NUL character.
bool uib_answer_fits_script(std::string_view answer);

// Records the accepted answer of question `code` as the next line of the run's block: only in an
// interactive run (not GUI wrapper mode) in accumulate or shadow mode, with the add file open and
// no protocol file; the answer left-justified and trimmed, in column 1 (an empty answer as one
// blank). Call it once per accepted answer (not for a silent question), after zuno_put.
// ierr 0: recorded, or nothing to record in this mode. ierr 1: the answer does not fit the job
// script (uib_answer_fits_script): an error box is printed, nothing is written to the add file,
// the answer is taken back from the answer output file and "_no_default_" is stored for the
// code; the caller asks again on the terminal (do not call uib_error for it: that would take back
// the previous line of the add file). A write error ends the recording (ierr 0; enduib then
// reports that the run could not be recorded).
void uib_record_answer(const std::string& code, const std::string& answer, std::int64_t& ierr);

// The protocol record of an accepted answer: in protocol mode (add file and protocol file open)
// the line prompt (trimmed), a blank and the answer (trimmed); nothing otherwise. An empty prompt
// (the answer came from the answer file) gives the blank and the answer.
void uib_record_protocol(const std::string& prompt, const std::string& answer);

// The end of a run aborted with the answer "*": closes the protocol file (kept), closes and
// deletes the add file and the parallel-run answer file, releases a reserved display window and
// ends open graphics, then ends through kxret (exit code 0). Never returns.
[[noreturn]] void uib_abort_run();

// ---- Pieces of the recorded block ----------------------------------------------------------------

// One word for /bin/sh: the word itself when it is not empty and consists only of letters,
// digits and "@%+=:,./_-"; otherwise single-quoted, a quote inside written as '"'"'.
std::string uib_shell_word(std::string_view word);

// The recorded command line: the program path and, when given, the two arguments (an empty first
// argument before a non-empty second one as ''), each a shell word, separated by single blanks.
std::string uib_command_line(std::string_view path, std::string_view first, std::string_view second);

// The short program name of a program path: the part after its last "/", less the length of the
// executable extension (".e", two characters, whether or not the path ends in it), at most 80
// characters.
std::string uib_short_program_name(std::string_view path);

// The four header lines of a block for the short program name and the recorded command line.
// Inside the double-quoted echo text the characters $ ` " \ of the name are escaped with "\".
std::array<std::string, 4> uib_block_header(std::string_view short_name, std::string_view command_line);

// The recorded command line of the current run as startuib built it (blank before startuib).
std::string uib_recorded_command();

// Forgets what startuib kept for enduib (for a new dialogue in the same process; tests).
void uib_run_reset();

}  // namespace kx
