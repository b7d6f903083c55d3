// Parallel runs under an MPI launcher: launcher settings, launch lines and the direct start.
#include "dialogue/mpi_unx_lib.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"

namespace kx {

MpiModuleCommand mpi_module_command;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPathRoom = 8192;  // room for a name resolved through the logical names
constexpr std::int64_t kScriptUnit = 47;
constexpr std::size_t kScriptNameRoom = 512;

// The text without leading and trailing blanks.
std::string clean(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  std::size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

// Writes value into text, blank-padded and cut at the text's length.
void put(std::string& text, std::string_view value) {
  const std::size_t n = std::min(text.size(), value.size());
  std::copy_n(value.begin(), n, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A name with its logical-name prefix replaced.
std::string resolved(const std::string& name) {
  std::string out(kPathRoom, ' ');
  lognames(name, out);
  return clean(out);
}

bool exists_as_given(const std::string& logical_name) {
  bool exists = false;
  filexist(logical_name, exists, 10);
  return exists;
}

// An empty line, then the lines of a message box of the given kind in column 1.
void message_box(std::initializer_list<std::string> lines, std::string_view kind) {
  uib_write_bline();
  const auto n = static_cast<std::int64_t>(lines.size());
  std::int64_t i = 1;
  for (const std::string& line : lines) uib_write_itout(line, i++, n, kind);
}

// An empty line, then the lines in free form.
void free_lines(std::initializer_list<std::string> lines) {
  write_empty(6);
  for (const std::string& line : lines) write_free(6, line);
}

// ---- the parts every launch line is made of ---------------------------------------------------

struct Launch {
  std::string launcher;    // path of the launcher under "mpi:"
  std::string count;       // |num_hosts| in decimal
  bool host_file = false;  // the host-file option belongs to the line
};

// The launcher and the process count of the run; false (with a message) when either is missing.
bool launch_parts(std::string_view routine, Launch& launch) {
  const std::string name = clean(mpi_module_command.mpiexec);
  if (name.empty()) {
    free_lines({"**ERROR: No MPI launcher has been set up (" + std::string(routine) + ")",
                "         The MPI entry of the KORVEX driver file was not prepared"});
    return false;
  }
  const std::int64_t hosts = mpi_module.num_hosts;
  if (hosts == 0) {
    free_lines({"**ERROR: No number of processes given for the parallel run (" + std::string(routine) + ")",
                "         Number of processes = 0"});
    return false;
  }
  const std::uint64_t magnitude =
      hosts < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(hosts) : static_cast<std::uint64_t>(hosts);
  launch.count = std::to_string(magnitude);
  launch.host_file = hosts < 0 || mpi_module_command.pbs;
  launch.launcher = resolved("mpi:" + lower(name));
  return true;
}

// The program call with "_mpi" right after its last ".e"; false (with a message) without one.
bool parallel_call(std::string_view routine, const std::string& call, std::string& out) {
  const std::size_t at = call.rfind(".e");
  if (call.empty() || at == std::string::npos) {
    free_lines({"**ERROR: No executable extension in the program call (" + std::string(routine) + ")",
                "         Program = " + call});
    return false;
  }
  out = call.substr(0, at + 2) + "_mpi" + call.substr(at + 2);
  return true;
}

// Copies the finished line into the caller's text; false (with a message) when it does not fit.
bool hand_back(std::string_view routine, const std::string& built, std::string& text) {
  if (built.size() > text.size()) {
    free_lines({"**ERROR: Too small array to hold the MPI call (" + std::string(routine) + ")",
                "         Array needed = " + std::to_string(built.size()) + " > array available = " +
                    std::to_string(text.size())});
    put(text, "");
    return false;
  }
  put(text, built);
  return true;
}

void join(std::string& line, std::string_view part, char separator) {
  if (part.empty()) return;
  if (!line.empty()) line += separator;
  line += part;
}

// ---- csh quoting ------------------------------------------------------------------------------

// One word for csh: single-quoted, a quote inside written as '\'' and "!" as \! (csh substitutes
// history even inside single quotes). A line end cannot be quoted on a csh line: false.
bool csh_word(std::string_view text, std::string& out) {
  out = "'";
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\0') return false;
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '!') {
      out += "\\!";
    } else {
      out += c;
    }
  }
  out += "'";
  return true;
}

// A word of the launcher settings. A shell variable of the batch queue ("$PBS_NODEFILE") must
// reach the launcher expanded, so it is double-quoted: expanded, but never split or globbed.
bool csh_setting_word(std::string_view text, std::string& out) {
  if (text.size() > 1 && text[0] == '$') {
    bool variable = true;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      const bool digit = c >= '0' && c <= '9';
      if (!(letter || (digit && i > 1))) variable = false;
    }
    if (variable) {
      out = "\"" + std::string(text) + "\"";
      return true;
    }
  }
  return csh_word(text, out);
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The csh that runs the generated scripts.
std::string csh_path() {
  for (const char* candidate : {"/bin/csh", "/usr/bin/csh"}) {
    std::error_code ec;
    if (fs::exists(candidate, ec)) return candidate;
  }
  return {};
}

// Deletes a file of the run; a file that cannot be deleted is reported.
void remove_file(const std::string& name) {
  std::int64_t status = 0;
  del_file_using_os(name, true, status);
  if (status != 0) free_lines({"**WARNING: Cannot delete file (MPI_SPAWNJOB)", "           File = " + name});
}

}  // namespace

// ---- launcher settings ------------------------------------------------------------------------------

void mpi_figure_out_and_prepare(bool& launcher_exists, std::int64_t& nproc) {
  MpiModuleCommand& c = mpi_module_command;
  c = MpiModuleCommand{};

  std::string os_class(40, ' '), platform(40, ' ');
  std::int64_t version = 0;
  find_operating_system(os_class, version, platform);

  std::string value(80, ' ');
  std::int64_t ierr = 0;
  if (uib4.accumulate) {
    findrv("PBS", value, true, ierr);
    c.pbs = ierr == 0 && value[0] == 'Y';
  }

  const auto fail = [&]() {
    launcher_exists = false;
    nproc = nproc < 2 ? 0 : -999;
  };

  findrv("MPI", value, true, ierr);
  if (ierr != 0) {
    if (nproc < 2) {
      message_box({"**WARNING: Cannot read MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)",
                   "           Program/command will run in non-parallel mode"},
                  "WARNING");
    } else {
      message_box({"**ERROR: Cannot read MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)",
                   "         Please restart the program/command in non-parallel mode"},
                  "ERROR");
    }
    fail();
    return;
  }
  const std::string entry = clean(value);
  const std::string_view v = entry;
  if (!v.starts_with("MPI") && !v.starts_with("OPEN")) {
    fail();
    return;
  }

  const std::string hosts = c.pbs ? "$PBS_NODEFILE" : "hosts.mpi";
  if (v.starts_with("MPICH2") || v.starts_with("MPICH_2") || v.starts_with("MPICH-2")) {
    if (!exists_as_given("mpi:mpd")) {
      message_box({"**ERROR: MPI = MPICH2 entry found in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)",
                   "         MPICH2 implementation requires the M(ulti)P(urpose)D(aemon)",
                   "           process manager to run a parallel KORVEX program",
                   "           Program will continue in single processor mode", ""},
                  "WARNING");
      fail();
      return;
    }
    c.mpdexist = true;
    launcher_exists = exists_as_given("mpi:mpdrun");
    if (launcher_exists) {
      put(c.mpiexec, "mpdrun");
      put(c.mpdname, "mpd");
      put(c.mphfile, "-hf " + hosts + " ");
      put(c.mpiargs_hfile_code, "-hf");
      put(c.mpiargs_hfile_value, hosts);
    }
  } else if (v.starts_with("MPICH")) {
    launcher_exists = exists_as_given("mpi:mpirun");
    if (launcher_exists) {
      put(c.mpiexec, "mpirun");
      put(c.mphfile, "-machinefile " + hosts + " ");
      put(c.mpiargs_hfile_code, "-machinefile");
      put(c.mpiargs_hfile_value, hosts);
    }
  } else if (v.starts_with("MPILAM") || v.starts_with("MPI_LAM") || v == "MPI-LAM") {
    launcher_exists = exists_as_given("mpi:mpirun");
    if (launcher_exists) {
      put(c.mpiexec, "mpirun");
      put(c.mpiargs, "-x KORVEX_BATCH");
      put(c.mpiargs_batch_code, "-x");
      put(c.mpiargs_batch_value1, "KORVEX_BATCH");
    }
  } else if (v.starts_with("OPENMPI") || v.starts_with("OPEN_MPI") || v.starts_with("OPEN-MPI")) {
    launcher_exists = exists_as_given("mpi:mpirun");
    if (launcher_exists) {
      put(c.mpiexec, "mpirun");
      put(c.mphfile, "-machinefile " + hosts + " ");
      put(c.mpiargs, "-x KORVEX_BATCH");
      put(c.mpiargs_hfile_code, "-machinefile");
      put(c.mpiargs_hfile_value, hosts);
      put(c.mpiargs_batch_code, "-x");
      put(c.mpiargs_batch_value1, "KORVEX_BATCH");
    }
  } else {
    message_box({"**ERROR: Unknown MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)",
                 "         Unknown MPI entry = " + entry, ""},
                "WARNING");
    fail();
    return;
  }
  put(c.mpiargs_numhosts_code, "-np");
}

// ---- launch lines -------------------------------------------------------------------------------------

void get_mpi_call(const std::int64_t& nproc, std::string& call, std::int64_t& ierr) {
  ierr = 1;
  if (nproc > -2 && nproc < 2) free_lines({"**WARNING: Only one process specified (GET_MPI_CALL)"});
  Launch launch;
  if (!launch_parts("GET_MPI_CALL", launch)) {
    put(call, "");
    return;
  }
  std::string line = launch.launcher;
  join(line, "-np", ' ');
  join(line, launch.count, ' ');
  if (launch.host_file) join(line, clean(mpi_module_command.mphfile), ' ');
  join(line, clean(mpi_module_command.mpiargs), ' ');
  if (hand_back("GET_MPI_CALL", line, call)) ierr = 0;
}

void get_mpi_call_record(const std::string& program, std::string& line, std::int64_t& ierr) {
  ierr = 1;
  put(line, "");
  Launch launch;
  std::string call;
  if (!launch_parts("GET_MPI_CALL_RECORD", launch) || !parallel_call("GET_MPI_CALL_RECORD", clean(program), call)) {
    return;
  }
  std::string args = clean(mpi_module_command.mpiargs);
  for (char& ch : args) {
    if (ch == ' ') ch = ';';
  }
  const std::string working_directory;  // no working-directory option on this system
  std::string record = launch.launcher + ";-np;" + launch.count + ";";
  if (launch.host_file) record += clean(mpi_module_command.mphfile) + ";";
  record += args + ";" + working_directory + ";" + call;
  if (hand_back("GET_MPI_CALL_RECORD", record, line)) ierr = 0;
}

void get_mpi_call_script(const std::string& command, std::string& line, std::int64_t& ierr) {
  ierr = 1;
  put(line, "");
  const std::string given = clean(command);
  const std::size_t redirect = given.find('<');
  if (redirect == std::string::npos) {
    free_lines({"**ERROR: No input redirection in the program call (GET_MPI_CALL_SCRIPT)",
                "         Command = " + given});
    return;
  }
  Launch launch;
  std::string call;
  if (!launch_parts("GET_MPI_CALL_SCRIPT", launch) ||
      !parallel_call("GET_MPI_CALL_SCRIPT", clean(std::string_view(given).substr(0, redirect)), call)) {
    return;
  }
  std::string script = launch.launcher;
  join(script, "-np", ' ');
  join(script, launch.count, ' ');
  if (launch.host_file) join(script, clean(mpi_module_command.mphfile), ' ');
  join(script, clean(mpi_module_command.mpiargs), ' ');
  join(script, call, ' ');
  join(script, given.substr(redirect), ' ');
  if (hand_back("GET_MPI_CALL_SCRIPT", script, line)) ierr = 0;
}

// ---- the parallel variant of a program ----------------------------------------------------------------

namespace {

void mpi_program_name(std::string_view routine, const std::string& name, std::string& mpi_name,
                      std::int64_t& ierr) {
  std::string path(kPathRoom, ' ');
  lognames(name, path);
  std::int64_t error = 0;
  defext(path, path, ".e_mpi", error);
  if (error != 0 || clean(path).size() > mpi_name.size()) {
    free_lines({"**ERROR: Cannot append executable extension", "         (" + std::string(routine) + ")"});
    ierr = 1;
    return;
  }
  put(mpi_name, clean(path));
  ierr = 0;
}

}  // namespace

void get_program_name_mpi_program(const std::string& name, std::string& mpi_name, std::int64_t& ierr) {
  mpi_program_name("GET_PROGRAM_NAME_MPI_PROGRAM", name, mpi_name, ierr);
}

void get_program_name_mpi_command(const std::string& name, std::string& mpi_name, std::int64_t& ierr) {
  mpi_program_name("GET_PROGRAM_NAME_MPI_COMMAND", name, mpi_name, ierr);
}

// ---- direct start of a parallel run ---------------------------------------------------------------------

void mpi_spawnjob(const std::string& program, const std::string& answers, const std::int64_t& unit,
                  std::int64_t& ierr) {
  ierr = 1;
  constexpr std::string_view kRoutine = "MPI_SPAWNJOB";

  // Everything of the launch line is checked before the script is written, so that no script
  // is left half made.
  Launch launch;
  if (!launch_parts(kRoutine, launch)) return;
  const std::string program_name = clean(program);
  const std::string answers_name = clean(answers);
  if (program_name.empty() || answers_name.empty()) {
    free_lines({"**ERROR: No program or no answers file specified (MPI_SPAWNJOB)"});
    return;
  }

  std::string path(kPathRoom, ' '), first(80, ' '), second(80, ' ');
  std::int64_t error = 0;
  get_args_of_current_korvex_program(path, first, second, error);

  std::vector<std::string> fields;  // each one csh word
  std::string word;
  bool quoted = true;
  const auto add = [&](std::string_view text) {
    quoted = quoted && csh_word(text, word);
    fields.push_back(word);
  };
  const auto add_setting = [&](std::string_view text) {
    quoted = quoted && csh_setting_word(text, word);
    fields.push_back(word);
  };
  add(launch.launcher);
  add("-np");
  add(launch.count);
  if (launch.host_file) {
    for (const std::string& w : words_of(clean(mpi_module_command.mphfile))) add_setting(w);
  }
  for (const std::string& w : words_of(clean(mpi_module_command.mpiargs))) add_setting(w);
  add(resolved(lower(program_name)) + ".e_mpi");
  for (const std::string& argument : {clean(first), clean(second)}) {
    if (!argument.empty()) add(argument);
  }
  std::string answers_word;
  const bool answers_quoted = csh_word(answers_name, answers_word);
  if (!quoted || !answers_quoted) {
    free_lines({"**ERROR: A line end in the program, its arguments or the answers file",
                "         cannot be passed to the parallel run (MPI_SPAWNJOB)"});
    return;
  }
  std::string launch_line;
  for (const std::string& f : fields) join(launch_line, f, ' ');
  launch_line += " < " + answers_word;

  std::string tag(kScriptNameRoom, ' ');
  getermnal(tag);
  const std::string script = clean(tag) + "_mpi.b";
  if (script.size() > kScriptNameRoom) {
    free_lines({"**ERROR: Cannot open MPI add file", "         File = " + script});
    return;
  }

  std::int64_t lun = kScriptUnit, status = 0;
  open_text(lun, script, "UNKNOWN", false, false, status);
  if (status != 0) {
    free_lines({"**ERROR: Cannot open MPI add file", "         File = " + script});
    return;
  }
  std::int64_t ios = 0;
  for (const std::string_view line :
       {std::string_view("#!/bin/csh"), std::string_view("#"), std::string_view("#  Generated by KORVEX"),
        std::string_view("#"), std::string_view("setenv KORVEX_BATCH 1"), std::string_view(launch_line)}) {
    if (ios == 0) write_line(lun, line, ios);
  }
  std::int64_t closed = 0;
  close_unit(lun, false, closed);
  if (ios != 0 || closed != 0) {
    free_lines({"**ERROR: Cannot write MPI add file", "         File = " + script});
    remove_file(script);
    return;
  }

  std::error_code ec;
  const fs::perms perms = fs::status(script, ec).permissions();
  fs::perms exec = fs::perms::owner_exec;
  if ((perms & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((perms & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  if (!ec) fs::permissions(script, exec, fs::perm_options::add, ec);
  const std::string csh = csh_path();
  if (ec || csh.empty()) {
    free_lines({ec ? "**ERROR: Cannot make MPI add file executable" : "**ERROR: Cannot find csh to run MPI add file",
                "         File = " + script});
    remove_file(script);
    return;
  }

  marktime(unit, "Starting parallel version");
  const std::string run = "./" + script;
  const std::vector<std::int64_t> lengths = {static_cast<std::int64_t>(csh.size()),
                                             static_cast<std::int64_t>(run.size())};
  std::int64_t exit_status = 0;
  run_it_all(csh + run, lengths, 2, exit_status);

  remove_file(answers_name);
  remove_file(script);
  if (exit_status == 0) {
    ierr = 0;
    return;
  }
  free_lines({"**ERROR: Parallel run did not terminate successfully (MPI_SPAWNJOB)",
              "         Status = " + std::to_string(exit_status)});
  ierr = exit_status > 0 ? exit_status : 1;
}

void ram_disk_available(bool& flag) {
  std::string os_class(40, ' '), platform(40, ' ');
  std::int64_t version = 0;
  find_operating_system(os_class, version, platform);
  flag = clean(os_class) == "UNIX" && clean(platform) == "LINUX";
}

}  // namespace kx
