// Program identity, operating system, starting other programs; progress and time marks.
//
// Texts follow the library's convention: a std::string whose size() is the declared length,
// blank-padded. Routines that fill a text keep the caller's size (pad with blanks, cut at the end).
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// ---------------------------------------------------------------------------------------------
// Program identity
// ---------------------------------------------------------------------------------------------

// True when the command shell "kx:korvex" + ".e" exists (name resolved through the logical names).
void korvex_or_stand_alone_program(bool& exists);

// The source-file name of a program: name with the extension ".f"; on failure an error message.
void getsfile(const std::string& name, std::string& file);

// (The terminal tag, getermnal, belongs to the system layer: lib/base/system_clib.h.)

// The process number as left-justified decimal text; its last digits are dropped when it does not
// fit; a number of 0 or less gives "0". length is the number of characters written.
void get_process_name(std::string& text, std::int64_t& length);

// The node name used for device look-up: "MYUNX".
void nodename(std::string& name);

// ---------------------------------------------------------------------------------------------
// Operating system and run mode
// ---------------------------------------------------------------------------------------------

// os_class is always "UNIX", version 0, platform from the kernel's system name ("LINUX", ...).
// An unknown or empty system name ends the run through kxret.
void find_operating_system(std::string& os_class, std::int64_t& version, std::string& platform);

// The operating-system class ("UNIX", "VMS" or "MSWINDOWS"); an unknown class is fatal.
void get_os(std::string& os_class);

// Interactive and batch flags of this run (uib4.batch when already set, else KORVEX_BATCH);
// both are stored back into uib4.
void findout(bool& interactive, bool& batch);

// True in GUI wrapper mode: not batch, and the file <terminal tag>.gui exists in the working
// directory. Asked afresh on every call.
void gui_wrapper_exist(bool& flag);

// ---------------------------------------------------------------------------------------------
// Starting programs
// ---------------------------------------------------------------------------------------------

// Runs a shell command a person typed (or a fixed command of the library) and waits. A logical
// name at the start of the command is resolved in place. A command that fails is not fatal; only a
// shell that cannot be started ends the run.
void spawnjob(std::string& command);
// The same for a command the caller does not need back.
void spawnjob(const std::string& command);

// Splits a program call: line_out is the lower-cased, resolved line with ".e" added to the
// program; program the program path; arguments the rest, upper-cased. All left-justified.
void get_command_line(const std::string& line, std::string& line_out, std::string& program,
                      std::string& arguments);

// Clears the terminal screen (the command "clear").
void clear_terminal();

// Runs a program call "program arg1 rest" without a shell and waits; ierr 0 success, 1 failure.
void run_program(const std::string& line, std::int64_t& ierr);

// Runs a suite program (logical name resolved, extension ".e") with up to two arguments, through
// an argument vector, and waits; ierr 0 when it exits with status 0, else 1 (with a box).
void run_program_two_arguments(const std::string& program, const std::string& argument1,
                               const std::string& argument2, std::int64_t& ierr);

// Writes on unit how to run a recorded job script on the monitor, as a hidden job, and follow it.
void print_help_run_batch(const std::int64_t& unit, const std::string& script);

// ---------------------------------------------------------------------------------------------
// Date, time and progress marks
// ---------------------------------------------------------------------------------------------

// Today's local date as "dd-mm-yyyy".
void kxdate(std::string& text);

// The local time as "hh:mm:ss" followed by two blanks.
void kxtime(std::string& text);

// Today's local date as yyyymmdd.
void date_as_integer(std::int64_t& value);

// An empty line, then " dd-mm-yyyy hh:mm:ss ** text" on unit.
void marktime(const std::int64_t& unit, const std::string& text);

// The line of marktime without the empty line before it.
void marktime2(const std::int64_t& unit, const std::string& text);

// " hh:mm:ss  text : n" on unit 6; the first two calls of the run write an empty line first.
void mark_progress(const std::string& text, const std::int64_t& n);

// A 25-cell progress bar with a percentage for item i of n (blank text = "Progress").
void marktime_percentage(const std::int64_t& unit, const std::string& text, const std::int64_t& i,
                         const std::int64_t& n);

// The older progress bar; it keeps no item number and never resets.
void marktime_percentage2(const std::int64_t& unit, const std::string& text, const std::int64_t& i,
                          const std::int64_t& n);

// The item step at which the progress bars look at the percentage.
void marktime_percentage_show_it(const std::int64_t& n, std::int64_t& step);

// Progress of one process of a parallel run: a line whenever a share fraction of its images
// first..last has been handled (100% is not printed). process <= 0 reuses the previous number.
void marktime2_fraction_on_process(const std::int64_t& unit, const std::int64_t& process,
                                   const std::int64_t& nprocesses, const double& fraction,
                                   const std::int64_t& i, const std::int64_t& first,
                                   const std::int64_t& last);

// The current processor-time mark (1/10000 seconds used by the process).
void starttime(std::int64_t& mark);
// The same as starttime.
void secondhs(std::int64_t& mark);

// Prints on unit 6 the processor time used since the mark start ("CPU time:   3 min 12.00 sec").
void typcputim(const std::int64_t& start);

// Pauses the program for the given number of seconds.
void swait(const std::int64_t& seconds);

// Pauses for count units of mode: 0 milliseconds, 1 seconds, 2 minutes, 3 hours.
void swait_extended(const std::int64_t& mode, const std::int64_t& count);

// ---------------------------------------------------------------------------------------------
// Test support: a fixed clock and fresh progress counters, so that print-outs are reproducible.
// ---------------------------------------------------------------------------------------------

struct fixed_clock {
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t cpu_mark = 0;  // processor-time mark reported while the clock is fixed
};

// Uses the given clock instead of the system's for dates, times and processor-time marks
// (nullptr returns to the system clock). The clock is copied.
void set_fixed_clock(const fixed_clock* clock);

// Forgets the counters the progress routines keep between calls (as at the start of a run).
void reset_progress_marks();

}  // namespace kx
