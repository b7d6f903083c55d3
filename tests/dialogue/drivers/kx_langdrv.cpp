// Test driver of the command language, the command menu and help, and the batch-queue lines.
//
//   kx_langdrv run SCRIPT [PARAM...]     runs the procedure SCRIPT at level 1 with the given call
//                                        parameters (a small interpreter of the building blocks):
//                                          DO V$=a,b[,c]   ...   ENDDO    a loop (nested up to 4)
//                                          (V$=...)                       an assignment
//                                          any other line                 printed as "LINE: text"
//                                        every line has its parameters replaced first, and every
//                                        printed line its variables; at the end "DONE" is printed
//   kx_langdrv inch PROMPT [SOURCE CODE] reads command lines until the answer "*", printing each
//                                        as "INCH: [answer]"
//   kx_langdrv menu PATTERN [LOCAL DIR]  menuprint over kx:commands.dat (and the dictionary file
//                                        LOCAL of directory DIR)
//   kx_langdrv help PATTERN [LOCAL DIR]  helpcomm, the same way
//   kx_langdrv pbs SCRIPT                a dialogue program ("langdrv:langtest") that prepares the
//                                        job script SCRIPT with pbs_support; prints
//                                        "PBS: found=<n> answer=[<answer>] status=<status>"
//   kx_langdrv ZUNO_INP FILE             the same for the script "job.b", answers from FILE
//   kx_langdrv lam boot|halt SCRIPT [pbs]  appends the LAM line to SCRIPT; prints "LAM: [<line>]"
#include <cstdint>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/korvex_cmdlang.h"
#include "dialogue/korvexlb.h"
#include "dialogue/uib_run.h"

namespace {

std::string padded(const std::string& s, std::size_t len) {
  std::string t(s);
  t.resize(std::max(len, t.size()), ' ');
  return t;
}

std::string used(const std::string& s) { return s.substr(0, static_cast<std::size_t>(kx::len_ch(s))); }

std::int64_t open_dictionary(const std::string& name, std::int64_t unit) {
  std::int64_t ierr = 0;
  kx::open_direct(unit, name, "OLD", kx::kDictRecordLength, 0, true, ierr);
  if (ierr != 0) kx::stop_process(2);
  return unit;
}

// ---- the small interpreter ----------------------------------------------------------------------

struct Interpreter {
  kx::CmdParameterTable params;
  kx::CmdLoopTable start{}, end{}, step{}, current{};
  std::vector<std::string> lines;

  static bool is_do(const std::string& l) { return l.rfind("DO ", 0) == 0; }

  // The line after the ENDDO that closes the DO line at `at`.
  std::size_t after_loop(std::size_t at) const {
    int depth = 0;
    for (std::size_t k = at; k < lines.size(); ++k) {
      if (is_do(lines[k])) ++depth;
      if (lines[k].rfind("ENDDO", 0) == 0 && --depth == 0) return k + 1;
    }
    return lines.size();
  }

  // Runs lines [from, to) with `slot` loops already open.
  void block(std::size_t from, std::size_t to, std::int64_t slot) {
    for (std::size_t k = from; k < to;) {
      std::string l = padded(lines[k], kx::kCmdLineLength);
      kx::substit(l, params, 1);
      const std::string text = used(l);
      if (is_do(text)) {
        const std::size_t next = after_loop(k);
        const std::int64_t i = slot + 1;
        const auto si = static_cast<std::size_t>(i - 1);
        start[si][0] = end[si][0] = step[si][0] = 0;
        kx::dodeco(l, i, 1, start, end, step);
        if (kx::control.loop[si][0] != 0 && step[si][0] != 0) {
          for (current[si][0] = start[si][0];
               step[si][0] > 0 ? current[si][0] <= end[si][0] : current[si][0] >= end[si][0];
               current[si][0] += step[si][0]) {
            kx::putvar(i, 1, current);
            block(k + 1, next - 1, i);
          }
        }
        k = next;
        continue;
      }
      if (text.rfind('(', 0) == 0) {
        kx::intprt(l, 1);
      } else {
        kx::subst2(l, 1);
        kx::write_line(6, "LINE: " + used(l));
      }
      ++k;
    }
  }
};

int run_script(const std::vector<std::string>& args) {
  Interpreter in;
  for (std::size_t k = 2; k < args.size(); ++k) in.params[0].push_back(padded(args[k], kx::kCmdParameterLength));
  std::int64_t unit = 20, ierr = 0;
  kx::open_text(unit, args[1], "OLD", true, false, ierr);
  if (ierr != 0) return 2;
  std::string l;
  std::int64_t ios = 0;
  while (true) {
    kx::read_line_full(unit, l, ios);
    if (ios != 0) break;
    in.lines.push_back(l);
  }
  kx::close_unit(unit);
  in.block(0, in.lines.size(), 0);
  kx::write_line(6, "DONE");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) kx::stop_process(2);
  const std::string& what = args[0];

  if (what == "run" && args.size() >= 2) kx::stop_process(run_script(args));

  if (what == "inch" && args.size() >= 2) {
    const std::string prompt = padded(args[1], 80);
    const std::string source = padded(args.size() > 2 ? args[2] : "", 200);
    const std::string code = padded(args.size() > 3 ? args[3] : "", 80);
    while (true) {
      std::string answer(80, ' ');
      kx::inch(prompt, answer, source, code);
      kx::write_line(6, "INCH: [" + used(answer) + "]");
      if (used(answer) == "*") break;
    }
    kx::stop_process(0);
  }

  if ((what == "menu" || what == "help") && args.size() >= 2) {
    std::string installed(8192, ' ');
    kx::lognames(padded("kx:commands.dat", 8192), installed);
    const std::int64_t luncom = open_dictionary(used(installed), 20);
    const std::int64_t lun2com = args.size() >= 3 ? open_dictionary(args[2], 30) : 0;
    const std::string directory = padded(args.size() >= 4 ? args[3] : "", 200);
    std::string record(kx::kDictRecordLength, ' ');
    std::string line(kx::kDictRecordLength, ' ');
    std::string pattern = padded(args[1], 80);
    if (what == "menu") {
      kx::menuprint(luncom, lun2com, record, line, pattern, directory);
    } else {
      kx::helpcomm(luncom, lun2com, record, line, pattern, directory);
    }
    kx::write_line(6, "PATTERN: [" + used(pattern) + "]");
    kx::stop_process(0);
  }

  const bool answer_file = what == "ZUNO_INP" || what == "ZUNO_INPOUT";
  if ((what == "pbs" && args.size() >= 2) || answer_file) {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    std::string source(512, ' ');
    kx::startuib("Batch queue test", accumulate, itin, itout, "langdrv:langtest", source, interactive);
    std::int64_t script = 87, ierr = 0;
    kx::open_text(script, answer_file ? std::string("job.b") : args[1], "OLD", false, false, ierr);
    if (ierr != 0) kx::stop_process(2);
    std::int64_t found = 7;
    std::string answer(80, ' ');
    std::string line(200, ' ');
    std::string workfile(200, ' ');
    std::string status = padded("OLD", 10);
    kx::pbs_support(found, answer, line, script, workfile, status, false, false);
    kx::close_unit(script);
    kx::enduib();
    kx::write_line(6, "PBS: found=" + std::to_string(found) + " answer=[" + used(answer) + "] status=" +
                          used(status));
    kx::stop_process(0);
  }

  if (what == "lam" && args.size() >= 3) {
    std::int64_t unit = 87, ierr = 0;
    kx::open_text(unit, args[2], "UNKNOWN", false, false, ierr);
    if (ierr != 0) kx::stop_process(2);
    kx::toeof(unit);
    std::string line = padded(args[1], 200);
    kx::lam_support(line, unit, args.size() > 3 && args[3] == "pbs");
    kx::close_unit(unit);
    kx::write_line(6, "LAM: [" + used(line) + "]");
    kx::stop_process(0);
  }
  kx::stop_process(2);
}
