// Test driver for the direct start of a parallel run.
//
//   kx_mpidrv [ARG1 [ARG2]]
//
// Prepares the launcher settings from the driver file, sets the process count and runs
// mpi_spawnjob; the driver's own two arguments are the ones handed on to the parallel program.
// Environment: KXMPI_NUM_HOSTS (the count, default 0), KXMPI_PROGRAM (default "zuno:darmesk"),
// KXMPI_ANSWERS (the answers file, default "answers.inp"), KXMPI_ACCUMULATE (set: accumulate mode).
// Prints "EXISTS=T|F", "NPROC=n" after the preparation and "IERR=n" at the end; exit status 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/mpi_unx_lib.h"
#include "dialogue/uib_state.h"

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback);
}

}  // namespace

int main() {
  kx::uib4.interactive = true;
  kx::uib4.accumulate = std::getenv("KXMPI_ACCUMULATE") != nullptr;
  const std::int64_t hosts = std::stoll(env_or("KXMPI_NUM_HOSTS", "0"));

  bool exists = false;
  std::int64_t nproc = hosts < 0 ? -hosts : hosts;
  kx::mpi_figure_out_and_prepare(exists, nproc);
  kx::write_line(6, std::string("EXISTS=") + (exists ? "T" : "F"));
  kx::write_line(6, "NPROC=" + std::to_string(nproc));

  kx::mpi_module.num_hosts = hosts;
  std::int64_t ierr = -1;
  kx::mpi_spawnjob(env_or("KXMPI_PROGRAM", "zuno:darmesk"), env_or("KXMPI_ANSWERS", "answers.inp"), 6, ierr);
  kx::write_line(6, "IERR=" + std::to_string(ierr));
  kx::stop_process(0);
}
