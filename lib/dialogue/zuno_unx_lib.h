// The work-flow layer: running suite programs on answer files written for them, serially or
// under an MPI launcher, writing and editing those answer files, scratch-file prefixes, and
// the ".auto" defaults files of the work-flow programs.
//
// A program is started with the three arguments program path, "ZUNO_INP" and the answer file,
// as an argument vector without a shell, and the caller waits for its end. Program names are
// logical names ("zuno:halvorn") or paths; they take the executable extension ".e" (an
// extension already present is replaced), and for a run a name in capitals names the same
// program as in lower case. A path without a directory is run from the working directory.
//
// Answer files are lines "CODE: answer"; the answers end at the first line that is blank,
// begins with "!" or holds no ":". The replacing routines rewrite a file through a temporary
// file in its directory that is renamed over it: every line they do not replace is kept as it
// was, the closing line and whatever follows it included, and a new answer goes in directly in
// front of that closing line, where a reader still finds it. Answer lines are never cut; a line
// that the reader could not take back whole (longer than kZunoLineLength), or a code or value
// holding a line end, is refused.
//
// Scratch prefixes "_n_" (n from 1 to 10000) are reserved by creating the marker file
// prefix + kScratchMarkerExtension in the working directory exclusively; the prefix stays
// reserved until delete_zuno_scratch_files removes its files and the marker.
//
// Messages: an empty line, then each line with one leading blank (free form), unless a routine
// says it writes a message box of the dialogue. No routine here ends the program; every failure
// comes back through ierr (0 success).
//
// Texts follow the library's convention: a std::string whose size() is the declared length,
// blank-padded; routines that fill a text keep the caller's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// Extension of the marker file that reserves a scratch prefix ("_4711_.prefix").
inline constexpr std::string_view kScratchMarkerExtension = ".prefix";

// ---- Running programs ----------------------------------------------------------------------------

// Runs `program` (lower-cased, logical name resolved, extension ".e") with the arguments
// "ZUNO_INP" and the trimmed `answer_file` and waits. ierr 0 when it ended with status 0; its
// exit status otherwise (-1 when a signal ended it); 1 (nothing started) for a blank name or
// answer file, an extension that cannot be set, or a program that does not exist.
void zuno_run_program(const std::string& program, const std::string& answer_file, std::int64_t& ierr);

// The same call as one line, "path ZUNO_INP answer_file" (the name keeps its case; its
// existence is not tested). ierr 1 (command_line unchanged) for a blank name or answer file, an
// extension that cannot be set, or a line that does not fit command_line.
void zuno_get_program_call(const std::string& program, const std::string& answer_file,
                           std::string& command_line, std::int64_t& ierr);

// Reserves a new scratch prefix "_n_" (1 <= n <= 10000, drawn at random, then the next free
// one): lch is its length (3 to 7). When none can be reserved (every number taken, or the
// working directory not writable) a message is printed, prefix is blank and lch 0.
void zuno_create_prefix(std::string& prefix, std::int64_t& lch);

// Removes the files prefix*.hed, prefix*.img, prefix*.plt, prefix*.lis and prefix*.cls (the
// prefix may carry a directory), then the prefix's marker file. A blank prefix, or one naming
// only a directory, deletes nothing (with a warning).
void delete_zuno_scratch_files(const std::string& prefix);

// Opens the answer file `file` with the extension ".zuno" (replacing another one) as a text
// file for reading and writing, on the first free unit from 15. status: "OLD", "NEW", "APPEND"
// (the file's end; a missing file is created) or "UNKNOWN", in capitals. lun 0 and ierr 1 on
// failure.
void zuno_open_file(std::int64_t& lun, const std::string& file, const std::string& status, std::int64_t& ierr);

// Closes the unit; ierr 1 when pending output could not be written.
void zuno_close_file(const std::int64_t& lun, std::int64_t& ierr);

// Deletes the answer file `file` with the extension ".zuno". A blank name (a warning) and a
// missing file are no error.
void zuno_delete_file(const std::string& file, std::int64_t& ierr);

// The number of non-blank lines of the answer file `file` (extension ".zuno"). ierr 1 when it
// cannot be opened (n_lines not set) or read (n_lines the count so far).
void zuno_n_line_in_file(const std::string& file, std::int64_t& n_lines, std::int64_t& ierr);

// ---- Parallel runs ---------------------------------------------------------------------------------

// Runs the parallel variant (".e_mpi") of `program` under the launcher "mpi:" + the launcher
// setting, with n_processes processes, when use_mpi is true and n_processes > 1; otherwise, and
// whenever the parallel form cannot be had (with a warning ending "Am running in single
// processor mode"), serially with zuno_run_program after the answers of USEMPI, USEMPI_YES,
// USEMPI_NO and AR_MPI in the answer file have been set to "NO". The launcher's argument vector:
// path, count option, count, [host-file option and file], [library-path option and value],
// [batch-variable option and values, unless omit_batch_arguments], [working-directory option and
// directory], program, "ZUNO_INP", answer file. A setting "$NAME" is taken from the environment
// (an unset variable stands in the way of the parallel run). For the parallel run the process
// count becomes mpi_module.num_hosts (the sign of a count set before, a host-file request, is
// kept). A failed parallel run is not repeated serially. ierr as for zuno_run_program.
void zuno_run_program_mpi(const std::string& program, const std::string& answer_file, const bool& use_mpi,
                          const std::int64_t& n_processes, const bool& omit_batch_arguments, std::int64_t& ierr);

// The parallel call as one line, "launcher line program.e_mpi ZUNO_INP answer_file", when
// |n_processes| > 1 (mpi_module.num_hosts becomes n_processes; a negative count asks for the
// host file); with set_batch_variable and use_mpi the launcher's "-x KORVEX_BATCH" becomes
// "-x KORVEX_BATCH=1". Settings such as "$PBS_NODEFILE" stay as they are, for the shell that runs
// the line. Otherwise, or when the parallel line cannot be had (a warning), the serial line of
// zuno_get_program_call, with use_mpi false and n_processes 0. ierr 1 for a blank name or answer
// file and when the serial line fails.
void zuno_get_program_call_mpi(const std::string& program, const std::string& answer_file,
                               std::string& command_line, bool& use_mpi, std::int64_t& n_processes,
                               const bool& set_batch_variable, std::int64_t& ierr);

// ---- Writing answer lines ------------------------------------------------------------------------
// Each appends one line "CODE: value" (trimmed code) at the unit's position; ierr 1 (with a
// message, nothing written) for a blank code or value, a line end in either, a line longer than
// kZunoLineLength, or a failed write.

// The value: the trimmed file name, with ",first" when first != 0 and last == 0, or with both
// locations, the smaller first, when last != 0.
void zuno_put_answer_filename(const std::int64_t& lun, const std::string& code, const std::string& file,
                              const std::int64_t& first, const std::int64_t& last, std::int64_t& ierr);
// The first min(n_values, 3) values joined by ","; n_values < 1 is refused.
void zuno_put_answer_integer(const std::int64_t& lun, const std::string& code, const std::int64_t& n_values,
                             const std::int64_t& value1, const std::int64_t& value2, const std::int64_t& value3,
                             std::int64_t& ierr);
// The same for reals in the short form of real_to_text.
void zuno_put_answer_real(const std::int64_t& lun, const std::string& code, const std::int64_t& n_values,
                          const double& value1, const double& value2, const double& value3, std::int64_t& ierr);
// "YES" or "NO".
void zuno_put_answer_logical(const std::int64_t& lun, const std::string& code, const bool& value, std::int64_t& ierr);
// The text without its trailing blanks (leading blanks kept).
void zuno_put_answer_text(const std::int64_t& lun, const std::string& code, const std::string& text,
                          std::int64_t& ierr);

// ---- Editing answer files ------------------------------------------------------------------------

// In the existing answer file `answer_file` (extension ".zuno"), every answer line whose text
// before its first ":" (leading and trailing blanks ignored) is exactly the trimmed code becomes
// "CODE: value" (trimmed); without such a line the new line goes in front of the line that ends
// the answers (at the end when none does). Every other line is kept. The file is rewritten
// through a temporary file renamed over it: a failure leaves it as it was. ierr 1 on failure.
void zuno_replace_answer_text(const std::string& answer_file, const std::string& code, const std::string& value,
                              std::int64_t& ierr);
// The value: the trimmed name; with locations (first or last != 0) first raised to at least 1,
// then ",first", and when last != 0 last raised to at least first and ",last"; the raised
// locations come back.
void zuno_replace_answer_filename(const std::string& answer_file, const std::string& code, const std::string& file,
                                  std::int64_t& first, std::int64_t& last, std::int64_t& ierr);
// The value in decimal.
void zuno_replace_answer_integer(const std::string& answer_file, const std::string& code, const std::int64_t& value,
                                 std::int64_t& ierr);
// The value in the short form of real_to_text.
void zuno_replace_answer_real(const std::string& answer_file, const std::string& code, const double& value,
                              std::int64_t& ierr);
// "YES" or "NO".
void zuno_replace_answer_logical(const std::string& answer_file, const std::string& code, const bool& value,
                                 std::int64_t& ierr);

// The name of a result file: use_suffix true: trimmed prefix + the ".auto" text of code +
// "_SUFFIX"; false: trimmed input_name + the text of code + "_APPENDIX". input_name is
// left-justified in place. ierr 1 (output_name unchanged) when the name part cannot be read or
// the name does not fit output_name.
void zuno_create_filename(const std::string& program, const std::string& code, const bool& use_suffix,
                          const std::string& prefix, std::string& input_name, std::string& output_name,
                          std::int64_t& ierr);

// ---- Defaults files of the work-flow programs ------------------------------------------------------

// Looks the code up in program + ".auto" (logical name resolved, extension replaced): the first
// line "CODE:value" (key directly followed by ":", case-sensitive; "!" starts a comment) wins.
// mode "INT...": the value's first free-form number, rounded half away from zero into
// integer_value, and itself into real_value; "REAL...": the same; "TEXT...": text_value (cut to
// its size); "LOG...": a value beginning with "Y" is true, "N" false, anything else an error.
// Only the requested outputs change, and only on success. Messages are message boxes of kind
// "ERROR" when called_within_uib, plain messages otherwise. ierr 0 found, 1 otherwise.
void zuno_get_auto_value(const std::string& program, const std::string& code, const std::string& mode,
                         double& real_value, std::int64_t& integer_value, std::string& text_value,
                         bool& logical_value, const bool& called_within_uib, std::int64_t& ierr);
// The integer of a code (message boxes; one more box on failure).
void zuno_get_auto_integer(const std::string& program, const std::string& code, std::int64_t& value,
                           std::int64_t& ierr);
// The real of a code.
void zuno_get_auto_real(const std::string& program, const std::string& code, double& value, std::int64_t& ierr);
// The logical of a code.
void zuno_get_auto_logical(const std::string& program, const std::string& code, bool& value, std::int64_t& ierr);
// The text of a code.
void zuno_get_auto_text(const std::string& program, const std::string& code, std::string& text, std::int64_t& ierr);
// The file-name part of a code (plain messages from the look-up, a box of its own on failure).
void zuno_get_auto_file_suffix(const std::string& program, const std::string& code, std::string& text,
                               std::int64_t& ierr);

}  // namespace kx
