// Test driver: a small dialogue program started by the work-flow layer (kx_wfdrv).
//
//   kx_wfchild ZUNO_INP answer-file
//
// Prints its argument vector ("ARGC=n", then "ARG<i>=[text]"), runs the dialogue on the answer
// file and asks, in order:
//   NIMAGES   integer  "Number of images [1]"
//   PIXEL     real     "Pixel size [1.0]"
//   EXITCODE  integer  "Exit status [0]"
// It also looks up the answers of USEMPI and TITLE with the answer-file reader. After enduib it
// prints the marker line
//   WFCHILD: NIMAGES=n PIXEL=x USEMPI=[answer] TITLE=[answer]
// and appends "run <program path>" to the file named by KX_WFCHILD_LOG (when set), then ends with
// the status EXITCODE; an EXITCODE of 99 ends it by the signal SIGKILL instead.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_run.h"
#include "dialogue/zuno_lib.h"

namespace {

std::string fixed(const std::string& text, std::size_t size) {
  std::string out(size, ' ');
  out.replace(0, std::min(size, text.size()), text.substr(0, size));
  return out;
}

std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

int main(int argc, char** argv) {
  kx::write_line(6, "ARGC=" + std::to_string(argc));
  for (int i = 0; i < argc; ++i) kx::write_line(6, "ARG" + std::to_string(i) + "=[" + argv[i] + "]");

  bool accumulate = false, interactive = false;
  std::int64_t itin = 5, itout = 6;
  std::string source(512, ' ');
  kx::startuib(" Work-flow child", accumulate, itin, itout, "wfchild:wfchild", source, interactive);

  std::int64_t nimages = 0, exit_code = 0, b = 0, c = 0;
  double pixel = 0.0, y = 0.0, z = 0.0;
  std::string q = fixed("Number of images [1]", 512);
  kx::input_i(q, nimages, b, c, 1, source, "NIMAGES");
  q = fixed("Pixel size [1.0]", 512);
  kx::input_r(q, pixel, y, z, 1, source, "PIXEL");
  q = fixed("Exit status [0]", 512);
  kx::input_i(q, exit_code, b, c, 1, source, "EXITCODE");

  std::string usempi(200, ' '), title(200, ' ');
  kx::zuno_get("USEMPI", usempi);
  kx::zuno_get("TITLE", title);
  kx::enduib();

  char number[64];
  std::snprintf(number, sizeof number, "%.10g", pixel);
  kx::write_line(6, "WFCHILD: NIMAGES=" + std::to_string(nimages) + " PIXEL=" + number + " USEMPI=[" +
                        trimmed(usempi) + "] TITLE=[" + trimmed(title) + "]");
  if (const char* log = std::getenv("KX_WFCHILD_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "run %s\n", argv[0]);
      std::fclose(f);
    }
  }
  kx::flush_all_units();
  if (exit_code == 99) std::raise(SIGKILL);
  kx::stop_process(exit_code);
}
