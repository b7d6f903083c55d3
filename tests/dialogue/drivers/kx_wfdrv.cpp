// Test driver: a work-flow program that writes an answer file and starts another program on it.
//
//   kx_wfdrv run PROGRAM NAME          writes the answers into NAME (extension ".zuno") and runs
//                                      PROGRAM on that file (zuno_run_program)
//   kx_wfdrv mpi PROGRAM NAME NPROC    the same through zuno_run_program_mpi with NPROC processes
//   kx_wfdrv auto PROGRAM CODE KIND    reads the ".auto" value of CODE; KIND: integer, real,
//                                      logical, text or suffix
//
// The answers written: NIMAGES: 7, PIXEL: 2.5, TITLE: "  two words" (leading blanks kept),
// USEMPI: YES, INPUT: "in put,2,5" (a file name with locations 5 and 2), EXITCODE: $KX_WF_EXIT
// (default 0). Environment: KX_WF_TRAILER (set: an empty line and two comment lines follow the
// answers), KX_WF_USE_MPI ("0": use_mpi false), KX_WF_OMIT (set: omit the batch arguments),
// KX_WF_HOSTS (mpi_module.num_hosts before the run), KX_WF_ACCUMULATE (set: accumulate mode, so
// that the launcher settings take the batch queue's node file when the driver file says PBS = Y).
// Prints "IERR=n" (and "NUM_HOSTS=n" after a parallel run, "VALUE=..." after a look-up); exit 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/zuno_unx_lib.h"

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback);
}

std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Writes the answer file; false when any step failed.
bool write_answers(const std::string& name) {
  std::int64_t lun = 0, ierr = 0, total = 0;
  kx::zuno_open_file(lun, name, "NEW", ierr);
  if (ierr != 0) return false;
  kx::zuno_put_answer_integer(lun, "NIMAGES", 1, 7, 0, 0, ierr);
  total += ierr;
  kx::zuno_put_answer_real(lun, "PIXEL", 1, 2.5, 0.0, 0.0, ierr);
  total += ierr;
  kx::zuno_put_answer_text(lun, "TITLE", "  two words   ", ierr);
  total += ierr;
  kx::zuno_put_answer_logical(lun, "USEMPI", true, ierr);
  total += ierr;
  kx::zuno_put_answer_filename(lun, "INPUT", "in put", 5, 2, ierr);
  total += ierr;
  kx::zuno_put_answer_integer(lun, "EXITCODE", 1, std::stoll(env_or("KX_WF_EXIT", "0")), 0, 0, ierr);
  total += ierr;
  if (std::getenv("KX_WF_TRAILER") != nullptr) {
    kx::write_empty(lun);
    kx::write_line(lun, "! written by the work-flow test");
    kx::write_line(lun, "NOT_AN_ANSWER: after the end");
  }
  kx::zuno_close_file(lun, ierr);
  return total + ierr == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::int64_t ierr = 1;
  if ((mode == "run" || mode == "mpi") && argc >= 4) {
    const std::string name = argv[3];
    if (!write_answers(name)) {
      kx::write_line(6, "WRITE FAILED");
      kx::stop_process(0);
    }
    const std::string file = name + ".zuno";
    if (mode == "run") {
      kx::zuno_run_program(argv[2], file, ierr);
    } else {
      kx::uib4.accumulate = std::getenv("KX_WF_ACCUMULATE") != nullptr;
      if (const char* hosts = std::getenv("KX_WF_HOSTS")) kx::mpi_module.num_hosts = std::stoll(hosts);
      const bool use_mpi = env_or("KX_WF_USE_MPI", "1") != "0";
      const bool omit = std::getenv("KX_WF_OMIT") != nullptr;
      const std::int64_t nproc = argc > 4 ? std::stoll(argv[4]) : 1;
      kx::zuno_run_program_mpi(argv[2], file, use_mpi, nproc, omit, ierr);
      kx::write_line(6, "NUM_HOSTS=" + std::to_string(kx::mpi_module.num_hosts));
    }
  } else if (mode == "auto" && argc >= 5) {
    const std::string kind = argv[4];
    std::string value;
    if (kind == "integer") {
      std::int64_t v = -999;
      kx::zuno_get_auto_integer(argv[2], argv[3], v, ierr);
      value = std::to_string(v);
    } else if (kind == "real") {
      double v = -999.0;
      kx::zuno_get_auto_real(argv[2], argv[3], v, ierr);
      char text[64];
      std::snprintf(text, sizeof text, "%.10g", v);
      value = text;
    } else if (kind == "logical") {
      bool v = false;
      kx::zuno_get_auto_logical(argv[2], argv[3], v, ierr);
      value = v ? "T" : "F";
    } else {
      std::string v(80, '#');
      if (kind == "suffix") {
        kx::zuno_get_auto_file_suffix(argv[2], argv[3], v, ierr);
      } else {
        kx::zuno_get_auto_text(argv[2], argv[3], v, ierr);
      }
      value = "[" + trimmed(v) + "]";
    }
    kx::write_line(6, "VALUE=" + value);
  } else {
    kx::write_line(6, "usage: kx_wfdrv run|mpi|auto ...");
  }
  kx::write_line(6, "IERR=" + std::to_string(ierr));
  kx::stop_process(0);
}
