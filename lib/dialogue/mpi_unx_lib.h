// Parallel runs under an MPI launcher: the launcher settings of the installation (driver-file
// entries "MPI" and "PBS"), the launch lines built from them, the name of a program's parallel
// variant (its executable with ".e_mpi"), and the direct start of a parallel run through a
// generated csh script.
//
// The launcher is found through the logical name "mpi:" ("mpi:mpirun", "mpi:mpdrun"). The process
// count of every launch line is |mpi_module.num_hosts|; a negative count, or a positive one with
// the batch queue's node file, adds the host-file option. A launch line needs a launcher and a
// count of at least 1: without them it is refused (ierr 1) instead of being written incomplete.
//
// Texts follow the library's convention: a std::string whose size() is the declared length,
// blank-padded; routines that fill a text keep the caller's size.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Length of the texts of mpi_module_command.
inline constexpr std::size_t kMpiSettingLength = 40;

// The launcher settings, filled by mpi_figure_out_and_prepare. All texts blank when unknown.
struct MpiModuleCommand {
  std::string mpiexec = std::string(kMpiSettingLength, ' ');   // "mpiexec", "mpirun" or "mpdrun"
  std::string mpdname = std::string(kMpiSettingLength, ' ');   // process manager ("mpd" for MPICH2)
  std::string mphfile = std::string(kMpiSettingLength, ' ');   // host-file option, argument, a blank
  std::string mpiargs = std::string(kMpiSettingLength, ' ');   // further launcher arguments
  bool mpdexist = false;                                       // the process manager's file exists
  bool pbs = false;                                            // hosts from the batch queue's node file
  std::string mpiargs_hfile_code = std::string(kMpiSettingLength, ' ');      // "-hf", "-machinefile"
  std::string mpiargs_hfile_value = std::string(kMpiSettingLength, ' ');     // "hosts.mpi", "$PBS_NODEFILE"
  std::string mpiargs_batch_code = std::string(kMpiSettingLength, ' ');      // "-x"
  std::string mpiargs_batch_value1 = std::string(kMpiSettingLength, ' ');    // "KORVEX_BATCH"
  std::string mpiargs_batch_value2 = std::string(kMpiSettingLength, ' ');    // always blank
  std::string mpiargs_lib_path_code = std::string(kMpiSettingLength, ' ');   // library-path export (blank)
  std::string mpiargs_lib_path_value = std::string(kMpiSettingLength, ' ');  // (blank)
  std::string mpiargs_numhosts_code = std::string(kMpiSettingLength, ' ');   // "-np"
  std::string mpiargs_numhosts_value = std::string(kMpiSettingLength, ' ');  // always blank
  std::string mpiargs_wdir_code = std::string(kMpiSettingLength, ' ');       // always blank
  std::string mpiargs_wdir_value = std::string(kMpiSettingLength, ' ');      // always blank
};

extern MpiModuleCommand mpi_module_command;

// Reads the launcher family from the driver file and fills mpi_module_command. launcher_exists
// tells whether the launcher's file under "mpi:" exists. On failure (no "MPI" entry, a value that
// names no MPI family, MPICH2 without "mpi:mpd") a message box is printed where one is due,
// launcher_exists is false and nproc becomes 0 when it was below 2, else -999.
void mpi_figure_out_and_prepare(bool& launcher_exists, std::int64_t& nproc);

// The launcher and its arguments as one line ("/usr/bin/mpirun -np 4 -machinefile hosts.mpi -x
// KORVEX_BATCH"); |nproc| below 2 gives a warning, the line is built all the same. ierr 1 (with
// a message, call blank) without a launcher, with a count below 1, or when call is too short.
void get_mpi_call(const std::int64_t& nproc, std::string& call, std::int64_t& ierr);

// The launch line handed to the front end: fields separated by ";" (launcher;-np;count;host-file
// option;launcher arguments one a field;working directory;program with "_mpi" after its last
// ".e"). ierr 1 (with a message, line blank) as for get_mpi_call, when the program call holds no
// ".e", or when line is too short.
void get_mpi_call_record(const std::string& program, std::string& line, std::int64_t& ierr);

// The launch line of a job script: the part of `command` before its "<" (a program call)
// becomes "launcher -np count [host-file option] [arguments] program.e_mpi [arguments of the
// call]", followed by a blank and the rest of `command` from its "<" on. ierr 1 as for
// get_mpi_call_record, and when `command` holds no "<".
void get_mpi_call_script(const std::string& command, std::string& line, std::int64_t& ierr);

// The parallel variant of a program given as logical directory and name ("zuno:darmesk" gives
// the root's zuno directory, "darmesk.e_mpi"). ierr 1 with a message when the extension cannot
// be set.
void get_program_name_mpi_program(const std::string& name, std::string& mpi_name, std::int64_t& ierr);
// The same, for a command.
void get_program_name_mpi_command(const std::string& name, std::string& mpi_name, std::int64_t& ierr);

// Runs the parallel variant of `program` with the answers file on its standard input, through
// the csh script <terminal tag>_mpi.b (every field quoted), and waits for it; the time mark
// "Starting parallel version" goes to `unit`. Afterwards the answers file and the script are
// deleted. ierr 0 when the launcher ended with status 0, its status (or 1) otherwise; nothing is
// run (ierr 1, with a message) without a launcher, with a count below 1 or when the script
// cannot be written.
void mpi_spawnjob(const std::string& program, const std::string& answers, const std::int64_t& unit,
                  std::int64_t& ierr);

// True when a memory file system may be used for scratch files: a Unix class system on Linux.
void ram_disk_available(bool& flag);

}  // namespace kx
