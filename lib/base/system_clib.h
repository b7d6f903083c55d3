// The system layer of the processing library: processor time, date and time, waiting, the
// environment that steers the suite, the working directory, process and operating-system data,
// memory figures, file existence, waiting for a changed image file, starting programs and shell
// commands, ending the process, fatal-signal handlers, the terminal tag and the byte-order
// converters for VAX, little-endian ("dec") and big-endian ("sun") data.
//
// The c_* routines are the system face: every argument by reference, texts as a blank-padded
// std::string together with an explicit length or room (the room used is never more than the
// string's size). A returned length of 0 means "not available". Status arguments are 0 for
// success and 1 for failure unless a routine says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// Number-format words of the image header.
inline constexpr std::int64_t kRealTypeVax = 16777216;
inline constexpr std::int64_t kRealTypeLittleEndian = 33686018;
inline constexpr std::int64_t kRealTypeBigEndian = 67372036;

// ---------------------------------------------------------------------------------------------
// System face
// ---------------------------------------------------------------------------------------------

// Processor time used by the process so far, in whole 1/10000 s; status 0.
void c_cpu_time_(std::int64_t& value, std::int64_t& status);
// Local time now: year in full, month 1-12, day 1-31; status 0.
void c_date_time_(std::int64_t& hour, std::int64_t& minute, std::int64_t& second, std::int64_t& year,
                  std::int64_t& month, std::int64_t& day, std::int64_t& status);
// Sleeps `amount` units; the unit is clipped in place into 0 (ms), 1 (s), 2 (min), 3 (h).
void c_swait_(const std::int64_t& amount, std::int64_t& unit);
// exists 1/status 0 when the first `length` characters of name name a reachable file or
// directory; otherwise exists 0/status 1. Prints nothing.
void c_file_exist_(const std::string& name, const std::int64_t& length, std::int64_t& exists,
                   std::int64_t& status);
// 1 (interactive) when KORVEX_BATCH is unset or begins with "F"/"f"; 0 (batch) otherwise.
void c_findout_(std::int64_t& mode);
// The name of the "version_*" file of KORVEX_ROOT (length left alone when KORVEX_ROOT is unset;
// an unreadable root ends the process with status 1).
void c_find_version_(std::string& name, std::int64_t& length);
// The number format of this machine: 33686018 (little-endian IEEE).
void c_float_type_(std::int64_t& format);
// The working directory when it is shorter than the room; length 0 otherwise.
void c_getcwd_(std::string& field, const std::int64_t& room, std::int64_t& length);
// KORVEX_ROOT when set and shorter than the room; length 0 otherwise.
void c_getkxroot_(std::string& field, const std::int64_t& room, std::int64_t& length);
// The process number.
void c_getpid_(std::int64_t& pid);
// The operating-system name (uname sysname) when shorter than the room; length 0 otherwise.
void c_getsysname_(std::string& field, const std::int64_t& room, std::int64_t& length);
// The terminal id (letters, digits, "_" and "-"; at most `room` characters; never empty for a
// room of at least 1): KORVEX_PID, else the terminal on standard error, else the X window
// that has the input focus, else 4711.
void c_getermnal_(std::string& field, const std::int32_t& room, std::int32_t& length);
// Total and free memory and swap in bytes.
void c_memory_(double& total_memory, double& free_memory, double& total_swap, double& free_swap);
// Waits until the image file (first `length` characters of name + ".img") changes (mode 0: its
// modification time; otherwise its modification or access time) -> stopped 0, or until RETURN
// is typed on standard input (or it ends) -> stopped 1; polls every `interval` milliseconds.
void c_get_file_info_(const std::string& name, const std::int64_t& length, std::int64_t& stopped,
                      const std::int64_t& interval, const std::int64_t& mode);
// Runs the program words[0] (searched along PATH) with the `count` words that lie one after the
// other in `words` (word i has lengths[i] characters) and waits for it. status = its exit status,
// -1 when it was ended by a signal (or could not be forked).
void c_run_it_all_(const std::string& words, const std::vector<std::int64_t>& lengths,
                   const std::int64_t& count, std::int64_t& status);
// Runs the first `length` characters of command through /bin/sh and waits. status = the
// command's exit status (128 + n when ended by signal n); -1 when the shell could not be started.
void c_spawnjob_(const std::string& command, const std::int64_t& length, std::int64_t& status);
// Ends the process with exit status `code` (C streams flushed). Does not return.
[[noreturn]] void c_stop_process_(const std::int64_t& code);
// Stores the process number and installs the handlers of the fatal signals.
void c_mpi_signal_(const std::int32_t& pid);
// The process number stored by c_mpi_signal_ (0 before).
std::int32_t mpi_signal_pid();

// Handlers of the fatal signals: each ends the process with exit status 1 (async-signal-safe).
void kx_sig_hup(int signal_number);
void kx_sig_int(int signal_number);
void kx_sig_fpe(int signal_number);
void kx_sig_kill(int signal_number);
void kx_sig_segv(int signal_number);
void kx_sig_pipe(int signal_number);
void kx_sig_term(int signal_number);

// ---------------------------------------------------------------------------------------------
// Byte-order converters: each works in place on one 8-byte group at `group`.
// ---------------------------------------------------------------------------------------------

// Four 16-bit integers: swap the two bytes of each.
void i2vax_to_i2sun_(void* group);
void i2dec_to_i2sun_(void* group);
void i2sun_to_i2vax_(void* group);
void i2sun_to_i2dec_(void* group);
// Two 32-bit integers: reverse the four bytes of each.
void i4vax_to_i4sun_(void* group);
void i4dec_to_i4sun_(void* group);
void i4sun_to_i4vax_(void* group);
void i4sun_to_i4dec_(void* group);
// One 64-bit integer: reverse the eight bytes.
void i8vax_to_i8sun_(void* group);
void i8dec_to_i8sun_(void* group);
void i8sun_to_i8vax_(void* group);
void i8sun_to_i8dec_(void* group);
// Two 4-byte IEEE floats between little- and big-endian: reverse the four bytes of each.
void fdec_to_fsun_(void* group);
void fsun_to_fdec_(void* group);
// Two 4-byte floats between VAX F-float and IEEE single (little- or big-endian).
void fvax_to_fdec_(void* group);
void fvax_to_fsun_(void* group);
void fdec_to_fvax_(void* group);
void fsun_to_fvax_(void* group);

// ---------------------------------------------------------------------------------------------
// Library faces
// ---------------------------------------------------------------------------------------------

// Flushes every text unit and ends the process with exit status `code`. Does not return.
[[noreturn]] void stop_process(const std::int64_t& code);
// The common end of the signal handlers: ends the process with exit status 1 at once.
[[noreturn]] void kx_sig_function();
// Placeholder of the multi-reference alignment: prints its error and stops with status 1.
[[noreturn]] void mra_cpu();

// The program path and the first two program arguments (each cut to 80 characters); texts of
// arguments that are not present stay as they were; ierr always 0. Warns (unit 6) when path,
// first are shorter than 8192, 80 characters.
void get_args_of_current_korvex_program(std::string& path, std::string& first, std::string& second,
                                        std::int64_t& ierr);
// The program path; ierr 1 (with its message on unit 6) when it cannot be obtained.
void get_current_korvex_executable(std::string& path, std::int64_t& ierr);
// 33686018.
void float_type(std::int64_t& code);
// The name of the version file of the installation root (c_find_version_).
void f_find_version(std::string& name, std::int64_t& length);
// Runs a program with an argument vector and waits (c_run_it_all_).
void run_it_all(const std::string& words, const std::vector<std::int64_t>& lengths,
                const std::int64_t& count, std::int64_t& status);
// c_file_exist_ on the name trimmed of trailing blanks.
void f_file_exist(const std::string& name, std::int64_t& exists, std::int64_t& status);
// c_file_exist_ on the first `length` characters of name, trimmed of trailing blanks.
void f_file_exist(const std::string& name, const std::int64_t& length, std::int64_t& exists,
                  std::int64_t& status);
// Stores the process number and installs the signal handlers (c_mpi_signal_).
void f_mpi_signal(const std::int64_t& pid);
// While watch is true: waits until the image file `name` (trimmed, ".img" added) changes or the
// user presses RETURN (c_get_file_info_); a stop by the user clears watch.
void get_file_info(const std::string& name, bool& watch, const std::int64_t& interval,
                   const std::int64_t& mode);
// The terminal tag "acc_" + terminal id into the whole of tag (blank-padded); an empty id prints
// "**ERROR: Invalid tty name" and ends through errline("GETERMNAL").
void getermnal(std::string& tag);

// Fixed path signs and extensions, each written left-justified and blank-padded into the text.
void get_dir_separator(std::string& text);                // "/"
void get_exe_extension(std::string& text);                // ".e"
void get_fortran_extension(std::string& text);            // ".f"
void get_script_extension(std::string& text);             // ".b"
void get_sign_redirecting_in(std::string& text);          // "<"
void get_sign_redirecting_out(std::string& text);         // ">"
void get_sign_redirecting_out_append(std::string& text);  // ">>"
void get_local_dir_sign(std::string& text);               // "./"
void get_path_signs_command(std::string& before, std::string& after);  // both blank
void get_path_signs_program(std::string& before, std::string& after);  // both blank

}  // namespace kx
