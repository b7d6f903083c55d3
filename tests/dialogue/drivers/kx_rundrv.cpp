// Test driver: a tiny dialogue program. It starts the dialogue, asks three questions, ends the
// dialogue, "processes" by printing what it got, and ends through korvex_return.
//
//   kx_rundrv [ZUNO_INP file | ZUNO_INPOUT file | ARG1 ARG2]
//
// Questions (code, text, program default):
//   NIMG  "Number of images"  10       (refused through uib_error unless it is all digits)
//   OUTF  "Output file name"  out.img
//   TEXT  "Comment"           none
// Each answer comes from the answer file, else from standard input (an empty line takes the
// stored default, in batch mode the program default); "*" aborts the run. In GUI wrapper mode the
// default is taken and a text-question record is printed. Every accepted answer is stored as the
// default, written to the answer output file and recorded for the job script or the protocol.
//
// After the dialogue the driver prints, in column 1:
//   PROCESS: NIMG=[...] OUTF=[...] TEXT=[...]
//   ARGS: [first argument] [second argument]
// Environment (test settings):
//   KX_RUNDRV_TITLE  the title (default "Run test"; may begin with a blank)
//   KX_RUNDRV_NEXT   the next command for korvex_return (default "SHOW-RESULT")
//   KX_RUNDRV_HOOK   "batch": force batch mode before the start;
//                    "block": before the end, put a directory in place of the answer file that
//                             the answer output file cannot be moved into;
//                    "state": print the dialogue state after the start;
//                    "mpi": a parallel run (use_mpi, num_hosts from KX_RUNDRV_HOSTS, default -4)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"

namespace {

std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string(fallback);
}

std::string trim(const std::string& s) {
  std::size_t b = 0, e = static_cast<std::size_t>(kx::len_ch(s));
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return s.substr(b, e - b);
}

std::string pad50(std::string s) {
  if (s.size() < 50) s.resize(50, ' ');
  return s;
}

std::string g_source(200, ' ');

std::string ask(const std::string& code, const std::string& question, const std::string& program_default) {
  bool from_file_allowed = true;
  for (;;) {
    std::string answer(8192, ' ');
    if (from_file_allowed) kx::zuno_get(code, answer);
    const bool from_file = !trim(answer).empty();
    from_file_allowed = false;

    std::string def = program_default;
    if (!kx::uib4.batch) {
      std::string stored(512, ' ');
      kx::df_get(code, stored);
      const std::string s = trim(stored);
      if (!s.empty() && s != "_no_default_") def = s;
    }

    bool gui = false;
    kx::gui_wrapper_exist(gui);
    if (gui) {
      kx::write_free(6, "INPUTCH:");
      kx::write_line(6, code + ":" + trim(g_source));
      kx::write_free(6, question);
      kx::write_free(6, def);
      return def;
    }

    const std::string shown = question + " [" + def + "]";
    std::string prompt;
    if (from_file) {
      kx::write_line(6, pad50(question) + " : " + trim(answer));
    } else {
      prompt = pad50(shown) + " : ";
      kx::write_text(6, prompt);
      std::int64_t ios = 0;
      kx::read_line(5, answer, ios);
      if (ios == 1) {
        kx::errline("KX_RUNDRV");
        return def;
      }
      if (ios == -1) std::fill(answer.begin(), answer.end(), ' ');
      if (kx::uib4.batch) kx::write_line(6, " " + trim(answer));
      else kx::write_empty(6);
    }
    std::string a = trim(answer);
    if (a.empty()) a = def;
    if (kx::uib4.interactive && !a.empty() && a[0] == '*') kx::uib_abort_run();

    kx::df_set(code, a);
    kx::df_dump();
    kx::zuno_put(code, a);
    kx::uib_record_protocol(prompt, a);
    std::int64_t ierr = 0;
    kx::uib_record_answer(code, a, ierr);
    if (ierr != 0) continue;  // not recordable: asked again on the terminal
    return a;
  }
}

void print_state() {
  std::printf("STATE: interactive=%d batch=%d gui=%d accumulate=%d shadow=%d first_pass=%d add=%d protocol=%d zin=%d zout=%d\n",
              kx::uib4.interactive, kx::uib4.batch, kx::uib4.gui_wrapper, kx::uib4.accumulate, kx::uib1.shadow,
              kx::uib3.first_pass, kx::uib1.lun_add != 0, kx::uib6.lun_protocol != 0, kx::uib7.lun_zuno_in != 0,
              kx::uib7.lun_zuno_out != 0);
  std::printf("COMMAND: %s\n", kx::uib_recorded_command().c_str());
}

}  // namespace

int main() {
  const std::string hook = env("KX_RUNDRV_HOOK", "");
  if (hook == "batch") {
    std::int64_t ierr = 0;
    kx::set_uib4_common(ierr);
  }
  bool accumulate = false, interactive = false;
  std::int64_t itin = 0, itout = 0;
  kx::startuib(env("KX_RUNDRV_TITLE", "Run test"), accumulate, itin, itout, "drv:rundrv", g_source, interactive);
  if (hook == "state") {
    print_state();
    std::printf("RETURNED: accumulate=%d interactive=%d itin=%d itout=%d source=%s\n", accumulate, interactive,
                static_cast<int>(itin), static_cast<int>(itout), trim(g_source).c_str());
  }

  if (hook == "mpi") {
    kx::mpi_module.use_mpi = true;
    kx::mpi_module.num_hosts = std::atoll(env("KX_RUNDRV_HOSTS", "-4").c_str());
  }

  // The number of images is checked after the question, as a program checks its answers: a
  // refused answer is taken back and asked again (or ends the run, by the run's mode).
  std::string nimg;
  for (;;) {
    nimg = ask("NIMG", "Number of images", "10");
    if (!nimg.empty() && nimg.find_first_not_of("0123456789") == std::string::npos) break;
    kx::uib_write_itout(" ", 1, 2, "ERROR");
    kx::uib_write_itout("**ERROR: Number of images is not a number", 2, 2, "ERROR");
    bool redo = false;
    kx::uib_error(redo, "NIMG");
  }
  const std::string outf = ask("OUTF", "Output file name", "out.img");
  const std::string text = ask("TEXT", "Comment", "none");

  if (hook == "block") {
    const std::string name = trim(kx::uib7.file_zuno);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    // A directory receives a moved file under its own name; one of that name that is itself a
    // directory holding a file makes the move fail.
    const std::string tmp = std::filesystem::path(name).filename().string() + ".tmp";
    std::filesystem::create_directories(name + "/" + tmp, ec);
    std::ofstream(name + "/" + tmp + "/keep") << "x\n";
  }
  kx::enduib();

  std::string path(8192, ' '), first(80, ' '), second(80, ' ');
  std::int64_t ierr = 0;
  kx::get_args_of_current_korvex_program(path, first, second, ierr);
  kx::write_line(6, "PROCESS: NIMG=[" + nimg + "] OUTF=[" + outf + "] TEXT=[" + text + "]");
  kx::write_line(6, "ARGS: [" + trim(first) + "] [" + trim(second) + "]");
  kx::korvex_return(env("KX_RUNDRV_NEXT", "SHOW-RESULT"));
}
