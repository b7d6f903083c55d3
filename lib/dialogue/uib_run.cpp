// The start and the end of a dialogue run: answer files, run modes, recording files, the block of
// a job script, the "STARTUIB:" and "ENDUIB:" records.
#include "dialogue/uib_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/fortran_format.h"
#include "base/settings_lib.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/mpi_unx_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"
#include "display/displib1.h"
#include "fft/cuda_dummy.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

// Preferred units.
constexpr std::int64_t kUnitProtocol = 63;
constexpr std::int64_t kUnitZunoIn = 71;
constexpr std::int64_t kUnitZunoOut = 72;
constexpr std::int64_t kUnitAdd = 86;
constexpr std::int64_t kUnitScript = 87;

constexpr std::size_t kArgumentLength = 80;
constexpr std::size_t kShortNameLength = 80;
constexpr std::size_t kTagRoom = kUibFileNameLength - 4;  // room for the extension
constexpr std::string_view kNoDefault = "_no_default_";

// What startuib keeps for enduib.
struct RunState {
  std::string command;          // the recorded command line (shell words)
  std::string path;             // the program path, left-justified and trimmed
  std::string first, second;    // the first two arguments, when recorded
  bool arguments = false;       // the arguments belong to the recorded command line
  bool add_failed = false;      // an answer could not be written to the add file
};

RunState& run_state() {
  static RunState s;
  return s;
}

std::string_view trimmed(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

std::string_view stripped(std::string_view s) {
  s = trimmed(s);
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return s.substr(b);
}

// Copies `src` into the fixed-length text `dst`, blank-padded and cut at its length.
void put_text(std::string& dst, std::string_view src) {
  const std::size_t n = std::min(dst.size(), src.size());
  if (n > 0) std::memcpy(dst.data(), src.data(), n);
  std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

std::string fixed(std::string_view text, std::size_t length) {
  std::string s(length, ' ');
  put_text(s, text);
  return s;
}

bool exists_as_given(const std::string& name) {
  bool exists = false;
  filexist(fixed(name, std::max<std::size_t>(name.size(), 1)), exists, 10);
  return exists;
}

// The terminal tag ("acc_" + terminal id), trimmed.
std::string terminal_tag() {
  std::string tag(kTagRoom, ' ');
  getermnal(tag);
  return std::string(stripped(tag));
}

// A free-form line on the terminal.
void free_line(std::string_view text) { write_free(6, text); }

// A message box of kind ERROR whose lines are composed in free form, after an empty line.
void error_box(const std::vector<std::string>& lines) {
  uib_write_bline();
  const std::int64_t n = static_cast<std::int64_t>(lines.size());
  for (std::int64_t i = 0; i < n; ++i) uib_write_itout(" " + lines[static_cast<std::size_t>(i)], i + 1, n, "ERROR");
}

[[noreturn]] void fatal(const std::vector<std::string>& lines) {
  error_box(lines);
  errline("ENDUIB");
  stop_process(1);  // errline comes back only inside the command shell; the dialogue cannot go on
}

bool is_suppressed(const std::string& title) { return title.empty() || title[0] == ' '; }

// ---- answer files ------------------------------------------------------------------------------

void answer_file_message(std::string_view text, std::string_view file) {
  free_line("");
  free_line(text);
  free_line("         File = " + std::string(file));
}

// Same file, also through another name (a link).
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

// Opens the answer file (and for "ZUNO_INPOUT" the output file); true when it is in use.
bool open_answer_files(bool with_output, const std::string& argument) {
  uib7.lun_zuno_in = 0;
  uib7.lun_zuno_out = 0;
  std::string file(kUibFileNameLength, ' ');
  lognames(fixed(argument, kUibFileNameLength), file);
  uib7.file_zuno = file;
  const std::string name(trimmed(file));

  if (name.empty() || !exists_as_given(name)) {
    answer_file_message("**ERROR: Cannot find ZUNO input file (STARTUIB)", name);
    return false;
  }
  std::int64_t in = kUnitZunoIn, ierr = 0;
  open_text(in, name, "OLD", true, true, ierr);
  if (ierr != 0) {
    answer_file_message("**ERROR: Cannot open ZUNO input file (STARTUIB)", name);
    return false;
  }
  if (with_output) {
    std::string out(kUibFileNameLength, ' ');
    defext(file, out, ".tmp", ierr);
    if (ierr != 0) {
      free_line("");
      free_line("**ERROR: Cannot append extension (STARTUIB)");
      close_unit(in);
      return false;
    }
    const std::string out_name(trimmed(out));
    std::int64_t unit = kUnitZunoOut;
    // The output must never be the answer file itself ("answers.tmp"): it would be emptied
    // while it is being read.
    if (same_file(name, out_name)) {
      ierr = 1;
    } else {
      open_text(unit, out_name, "REPLACE", false, true, ierr);
    }
    if (ierr != 0) {
      answer_file_message("**ERROR: Cannot open ZUNO output file (STARTUIB)", out_name);
      close_unit(in);
      return false;
    }
    uib7.lun_zuno_out = unit;
  }
  uib7.lun_zuno_in = in;
  return true;
}

// ---- recording files ---------------------------------------------------------------------------

void welcome(const std::string& title, const std::string& sourcefile) {
  if (is_suppressed(title)) return;
  std::string line = "** " + std::string(trimmed(title));
  if (uib4.accumulate) {
    line += " (ACC.) welcomes you **";
  } else if (uib1.shadow) {
    line += " (SHAD.) welcomes you **";
  } else {
    line += " welcomes you **";
  }
  if (uib4.gui_wrapper) {
    write_free(6, "STARTUIB:");
    write_free(6, line);
    write_line(6, trimmed(sourcefile));
  } else {
    uib_write_itout(" ", 1, 3, "INFO");
    uib_write_itout(" " + line, 2, 3, "INFO");
    uib_write_itout(" ", 3, 3, "INFO");
  }
}

void add_line(std::string_view text) {
  if (uib1.lun_add == 0) return;
  std::int64_t ios = 0;
  write_line(uib1.lun_add, text.empty() ? std::string_view(" ") : text, ios);
  if (ios == 0) {
    std::FILE* fp = unit_stream(uib1.lun_add);
    if (fp == nullptr || std::fflush(fp) != 0) ios = 1;
  }
  if (ios != 0) run_state().add_failed = true;
}

// The protocol file: opened once per process, positioned at its end; 0 when it is not used.
void open_protocol(const std::string& tag) {
  const std::string name = tag + ".log";
  if (!exists_as_given(name)) {
    if (uib6.lun_protocol != 0) close_unit(uib6.lun_protocol);
    uib6.lun_protocol = 0;
    return;
  }
  if (uib6.lun_protocol == 0 || !unit_is_open(uib6.lun_protocol)) {
    std::int64_t unit = kUnitProtocol, ierr = 0;
    open_text(unit, name, "OLD", false, true, ierr);
    if (ierr != 0) {
      answer_file_message("**ERROR: Cannot open protocol file (STARTUIB)", name);
      uib6.lun_protocol = 0;
      return;
    }
    uib6.lun_protocol = unit;
  }
  toeof(uib6.lun_protocol);
}

void close_add_file(bool remove) {
  if (uib1.lun_add != 0) close_unit(uib1.lun_add, remove);
  uib1.lun_add = 0;
}

void close_protocol() {
  if (uib6.lun_protocol != 0) close_unit(uib6.lun_protocol);
  uib6.lun_protocol = 0;
}

// ---- parallel launch lines ---------------------------------------------------------------------

// The driver-file entry "MPI" must name a known launcher family; anything else is fatal here.
void check_mpi_driver() {
  std::string value(80, ' ');
  std::int64_t ierr = 0;
  findrv("MPI", value, true, ierr);
  if (ierr != 0) fatal({"**ERROR: Cannot read MPI driver file (ENDUIB)"});
  const std::string v(stripped(value));
  if (v.rfind("MPI", 0) != 0 && v.rfind("OPEN", 0) != 0) {
    fatal({"**ERROR: Unknown MPI implementation (ENDUIB): " + v});
  }
  if (len_ch(mpi_module_command.mpiexec) == 0) {
    bool launcher = false;
    std::int64_t nproc = mpi_module.num_hosts < 0 ? -mpi_module.num_hosts : mpi_module.num_hosts;
    mpi_figure_out_and_prepare(launcher, nproc);
  }
}

// The program path with "_mpi" right after its last ".e".
std::string parallel_program(const std::string& path) {
  const std::size_t at = path.rfind(".e");
  if (at == std::string::npos) {
    fatal({"**ERROR: No executable extension in the program call (ENDUIB)", "         Program = " + path});
  }
  return path.substr(0, at + 2) + "_mpi" + path.substr(at + 2);
}

// The launch line of the job script in place of the recorded command line: the launcher (resolved
// through "mpi:"), the process count and host-file option, the launcher arguments, the parallel
// variant of the program and the recorded arguments, then the here-document of the answers. The
// launcher and the program are shell words; the settings of the installation stand as they are
// (so that "$PBS_NODEFILE" is expanded by the shell).
std::string script_launch_line(const RunState& rs) {
  check_mpi_driver();
  std::string name(stripped(mpi_module_command.mpiexec));
  if (name.empty()) fatal({"**ERROR: No MPI launcher has been set up (ENDUIB)"});
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string launcher(kUibFileNameLength, ' ');
  lognames(fixed("mpi:" + name, kUibFileNameLength), launcher);

  std::string line = uib_shell_word(trimmed(launcher));
  const std::int64_t hosts = mpi_module.num_hosts;
  if (hosts != 0) {
    const std::uint64_t count = hosts < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(hosts)
                                          : static_cast<std::uint64_t>(hosts);
    line += " -np " + std::to_string(count);
    const std::string_view hfile = stripped(mpi_module_command.mphfile);
    if ((hosts < 0 || mpi_module_command.pbs) && !hfile.empty()) line += " " + std::string(hfile);
  }
  const std::string_view args = stripped(mpi_module_command.mpiargs);
  if (!args.empty()) line += " " + std::string(args);
  line += " " + uib_shell_word(parallel_program(rs.path));
  if (rs.arguments) line += uib_command_line("", rs.first, rs.second);
  return line + " <<'" + std::string(kScriptDelimiter) + "'";
}

// The "ENDUIB:" record and the end of a GUI wrapper pass.
[[noreturn]] void gui_end() {
  write_free(6, "ENDUIB:");
  if (!mpi_module.use_mpi) {
    write_free(6, ld_integer(0, 8));
  } else {
    std::string path(kProgramPathLength, ' ');
    std::string first(kArgumentLength, ' '), second(kArgumentLength, ' ');
    std::int64_t ierr = 0;
    get_args_of_current_korvex_program(path, first, second, ierr);
    const std::string program(stripped(path));
    if (!program.empty()) {
      check_mpi_driver();
      std::string line(kRecordedCommandLength, ' ');
      get_mpi_call_record(program, line, ierr);
      if (ierr != 0) fatal({"**ERROR: Cannot build MPI call (ENDUIB)"});
      const std::string launch(trimmed(line));
      write_free(6, ld_integer(static_cast<std::int64_t>(program.size()), 8));
      write_line(6, program);
      write_free(6, ld_integer(static_cast<std::int64_t>(launch.size()), 8));
      write_line(6, launch);
    }
  }
  df_dump();
  stop_process(0);
}

// ---- the answer output file --------------------------------------------------------------------

void finish_answer_files() {
  std::int64_t failed = 0;
  zuno_put_status(failed);
  if (uib7.lun_zuno_in == 0 || (uib7.lun_zuno_out == 0 && failed == 0)) return;

  const std::string answers(trimmed(uib7.file_zuno));
  std::string tmp(kUibFileNameLength, ' ');
  std::int64_t ierr = 0;
  defext(uib7.file_zuno, tmp, ".tmp", ierr);
  if (ierr != 0) fatal({"**ERROR: Cannot append extension to ZUNO tmp file (ENDUIB)"});
  const std::string tmp_name(trimmed(tmp));

  std::int64_t status = 0;
  zuno_close_output(status);
  close_unit(uib7.lun_zuno_in);
  uib7.lun_zuno_in = 0;

  if (status != 0) {
    // An answer of the run is missing from the output file: the answer file stays as it was.
    error_box({"**ERROR: Cannot create ZUNO output file (ENDUIB)", "         File = " + answers,
               "         Not all answers of this run could be written;",
               "         the answer file is kept as it was"});
    return;
  }
  rename_file(tmp_name, answers, ierr);
  if (ierr != 0) {
    // The answers of the run are kept where they are, and the user is told where.
    error_box({"**ERROR: Cannot create ZUNO output file (ENDUIB)", "         File = " + answers,
               "         The answers of this run are kept in", "         File = " + tmp_name});
  }
}

// ---- the block of the job script ---------------------------------------------------------------

// The lines of the add file from its start; false on a read error.
bool read_add_file(std::vector<std::string>& lines) {
  const std::int64_t unit = uib1.lun_add;
  if (std::FILE* fp = unit_stream(unit)) std::fflush(fp);
  rewind_unit(unit);
  std::string line;
  for (;;) {
    std::int64_t ios = 0;
    read_line_full(unit, line, ios);
    if (ios == -1) return true;
    if (ios != 0) return false;
    lines.emplace_back(trimmed(line));
    if (lines.back().empty()) lines.back() = " ";
  }
}

// Appends the block to the job script; the script is left as it was when that fails.
void append_to_script(const std::vector<std::string>& lines) {
  const std::string script(trimmed(uib2.file_acc));
  std::int64_t unit = kUnitScript, ierr = 0;
  open_text(unit, script, "OLD", false, true, ierr);
  if (ierr != 0) fatal({"**ERROR: Cannot open accumulate file (ENDUIB)", "         File = " + script});
  toeof(unit);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(script, ec);
  bool ok = !ec;
  for (const std::string& l : lines) {
    if (!ok) break;
    std::int64_t ios = 0;
    write_line(unit, l, ios);
    ok = ios == 0;
  }
  if (ok) {
    std::int64_t ios = 0;
    write_line(unit, kScriptDelimiter, ios);
    ok = ios == 0;
  }
  std::FILE* fp = unit_stream(unit);
  if (fp == nullptr || std::fflush(fp) != 0 || std::ferror(fp) != 0) ok = false;
  std::int64_t close_err = 0;
  close_unit(unit, false, close_err);
  if (close_err != 0) ok = false;
  if (!ok) {
    if (size != static_cast<std::uintmax_t>(-1)) fs::resize_file(script, size, ec);
    fatal({"**ERROR: Cannot write to accumulate file (ENDUIB)", "         File = " + script});
  }
}

}  // namespace

// ---- pieces of the block -------------------------------------------------------------------------

std::string uib_shell_word(std::string_view word) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
  };
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

std::string uib_command_line(std::string_view path, std::string_view first, std::string_view second) {
  std::string line = path.empty() ? std::string() : uib_shell_word(path);
  if (!first.empty() || !second.empty()) line += " " + uib_shell_word(first);
  if (!second.empty()) line += " " + uib_shell_word(second);
  return line;
}

std::string uib_short_program_name(std::string_view path) {
  path = stripped(path);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.size() >= 2 ? name.size() - 2 : 0);
  name = name.substr(0, std::min(name.size(), kShortNameLength));
  return std::string(stripped(name));
}

std::array<std::string, 4> uib_block_header(std::string_view short_name, std::string_view command_line) {
  const std::string bang = "echo \"! \"";
  std::string name;
  for (const char c : short_name) {
    if (c == '$' || c == '`' || c == '"' || c == '\\') name += '\\';
    name += c;
  }
  const std::size_t dashes = short_name.size() < 53 ? 53 - short_name.size() : 0;
  std::string second = "echo \"! KORVEX program: " + name + " " + std::string(dashes, '-') + "\" ";
  return {bang, second, bang,
          std::string(command_line) + " <<'" + std::string(kScriptDelimiter) + "'"};
}

std::string uib_recorded_command() { return run_state().command; }

void uib_run_reset() { run_state() = RunState{}; }

// ---- recording answers ---------------------------------------------------------------------------

bool uib_answer_fits_script(std::string_view answer) {
  const std::string_view a = stripped(answer);
  if (a == kScriptDelimiter) return false;
  return a.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

void uib_record_answer(const std::string& code, const std::string& answer, std::int64_t& ierr) {
  ierr = 0;
  if (uib1.lun_add == 0 || uib6.lun_protocol != 0) return;
  if (!(uib4.accumulate || uib1.shadow) || !uib4.interactive || uib4.batch || uib4.gui_wrapper) return;
  if (!uib_answer_fits_script(answer)) {
    const bool delimiter = stripped(answer) == kScriptDelimiter;
    uib_write_bline();
    uib_write_itout(" **ERROR: Answer cannot be recorded in accumulate file", 1, 3, "ERROR");
    uib_write_itout(delimiter ? "          The answer " + std::string(kScriptDelimiter) +
                                    " would end the recorded answers"
                              : std::string("          The answer holds a line end"),
                    2, 3, "ERROR");
    uib_write_itout("          File = " + std::string(trimmed(uib2.file_acc)), 3, 3, "ERROR");
    zuno_take_back(code);
    df_set(code, std::string(kNoDefault));
    df_dump();
    ierr = 1;
    return;
  }
  add_line(stripped(answer));
}

void uib_record_protocol(const std::string& prompt, const std::string& answer) {
  if (uib1.lun_add == 0 || uib6.lun_protocol == 0) return;
  add_line(std::string(trimmed(prompt)) + " " + std::string(stripped(answer)));
}

void uib_abort_run() {
  close_protocol();
  close_add_file(true);
  if (mpi_module.lun_mpi != 0) close_unit(mpi_module.lun_mpi, true);
  mpi_module.lun_mpi = 0;
  if (uib7.lun_zuno_out != 0) {
    // The answer output file of an aborted run is incomplete: it goes, the answer file stays.
    const std::string name(trimmed(unit_name(uib7.lun_zuno_out)));
    std::error_code ec;
    const bool regular = fs::symlink_status(name, ec).type() == fs::file_type::regular;
    close_unit(uib7.lun_zuno_out, regular);
    uib7.lun_zuno_out = 0;
  }
  if (d_g_res.display_reserved) {
    std::int64_t ierr = 0;
    reldisp(-1, ierr);
  }
  if (d_g_res.graphics_reserved) {
    std::int64_t channel = -1;
    exgraph(channel);
  }
  kxret();
}

// ---- start of a run ------------------------------------------------------------------------------

void startuib(const std::string& title, bool& accumulate, std::int64_t& itin, std::int64_t& itout,
              const std::string& progname, std::string& sourcefile, bool& interactive) {
  RunState& rs = run_state();
  rs = RunState{};
  zuno_reset();
  accumulate = false;
  uib4.gui_wrapper = false;
  uib4.accumulate = false;
  uib1.shadow = false;
  uib3.first_pass = false;

  output_buffering();
  getiolun(itin, itout);

  std::string path(kProgramPathLength, ' ');
  std::string first(kArgumentLength, ' '), second(kArgumentLength, ' ');
  std::int64_t ierr = 0;
  get_args_of_current_korvex_program(path, first, second, ierr);
  rs.path = std::string(stripped(path));
  const std::string a1(stripped(first)), a2(stripped(second));

  bool answer_file = false;
  if (a1 == "ZUNO_INP" || a1 == "ZUNO_INPOUT") answer_file = open_answer_files(a1 == "ZUNO_INPOUT", a2);

  if (answer_file) {
    rs.command = uib_command_line(rs.path, "", "");
  } else {
    rs.arguments = true;
    rs.first = a1;
    rs.second = a2;
    rs.command = uib_command_line(rs.path, a1, a2);
  }
  const std::string short_name = uib_short_program_name(rs.path);

  getsfile(progname, sourcefile);
  std::string os_class(20, ' ');
  get_os(os_class);
  check_for_cuda_and_fftw();

  if (uib4.batch) {
    uib4.interactive = false;
    interactive = false;
  } else {
    bool batch = false;
    findout(interactive, batch);
  }

  bool gui = false;
  gui_wrapper_exist(gui);
  uib4.gui_wrapper = gui;
  const std::string tag = terminal_tag();
  if (gui) uib3.first_pass = exists_as_given(tag + ".1st");

  if (!gui && !interactive) {
    uib1.lun_add = 0;
    if (!is_suppressed(title)) {
      marktime(itout, std::string(trimmed(title)) + " running **");
      uib_write_bline();
    }
    return;
  }

  put_text(uib2.file_acc, tag + ".b");
  const std::string script = tag + ".b";
  const std::string add = tag + ".add";
  open_protocol(tag);
  df_load(progname);

  if (uib6.lun_protocol != 0) {
    put_text(uib2.file_add, add);
    std::int64_t unit = kUnitAdd;
    if (uib1.lun_add != 0 && unit_is_open(uib1.lun_add)) close_unit(uib1.lun_add);
    uib1.lun_add = 0;
    open_text(unit, add, "UNKNOWN", false, true, ierr);
    if (ierr != 0) {
      answer_file_message("**ERROR: Cannot open protocol add file (STARTUIB)", add);
      close_protocol();
    } else {
      uib1.lun_add = unit;
      toeof(unit);
      add_line(std::string(19, ' ') + "- " + std::string(trimmed(title)) + " -");
    }
  }

  if (!exists_as_given(script)) {
    welcome(title, sourcefile);
    if (uib6.lun_protocol == 0) uib1.lun_add = 0;
    return;
  }

  if (!exists_as_given(tag + ".shd")) {
    accumulate = true;
    uib4.accumulate = true;
  } else {
    uib1.shadow = true;
  }
  welcome(title, sourcefile);

  put_text(uib2.file_add, add);
  if (uib1.lun_add == 0) {
    // A fresh add file: whatever an earlier run left in it is replaced.
    std::int64_t unit = kUnitAdd;
    open_text(unit, add, "REPLACE", false, true, ierr);
    if (ierr != 0) {
      answer_file_message("**ERROR: Cannot open accumulate file (STARTUIB)", add);
      uib1.lun_add = 0;
      return;
    }
    uib1.lun_add = unit;
  }
  // With a protocol file the add file stays open where the protocol header left it.
  for (const std::string& line : uib_block_header(short_name, rs.command)) add_line(line);
}

// ---- end of the dialogue -------------------------------------------------------------------------

void enduib(const std::int64_t& /*dummy*/) {
  RunState& rs = run_state();
  std::string os_class(20, ' ');
  get_os(os_class);

  const bool had_mpi = mpi_module.lun_mpi != 0;
  if (had_mpi) {
    close_unit(mpi_module.lun_mpi, !mpi_module.use_mpi);
    mpi_module.lun_mpi = 0;
  }

  bool gui = false;
  gui_wrapper_exist(gui);
  if (gui) gui_end();

  finish_answer_files();
  df_dump();

  const bool to_script = uib6.lun_protocol == 0;
  if (uib1.lun_add == 0) {
    // Accumulate mode exists to record the run: one that could not be recorded must not
    // pass as recorded, nor go on to process.
    if (uib4.accumulate && !had_mpi) {
      fatal({"**ERROR: Run not recorded in accumulate file (ENDUIB)",
             "         File = " + std::string(trimmed(uib2.file_acc))});
    }
    return;
  }
  if (had_mpi && to_script) return;

  std::vector<std::string> lines;
  const bool read_ok = read_add_file(lines);
  if (to_script) {
    if (!read_ok || rs.add_failed) {
      fatal({"**ERROR: Run not recorded in accumulate file (ENDUIB)",
             "         File = " + std::string(trimmed(uib2.file_add))});
    }
    const std::string command_line = uib_block_header("", rs.command)[3];
    bool command_seen = false;
    for (std::string& line : lines) {
      if (line == kScriptDelimiter) {
        fatal({"**ERROR: Answer " + std::string(kScriptDelimiter) + " cannot be recorded in accumulate file (ENDUIB)",
               "         File = " + std::string(trimmed(uib2.file_acc))});
      }
      if (mpi_module.use_mpi && !command_seen && line == command_line) {
        line = script_launch_line(rs);
        command_seen = true;
      }
    }
    append_to_script(lines);
  } else {
    write_free(uib6.lun_protocol, "");
    for (const std::string& line : lines) write_line(uib6.lun_protocol, line);
  }

  close_add_file(true);
  close_protocol();
  if (uib4.accumulate) kxret();
}

}  // namespace kx
