// Test driver of the large-file layer.
//   kx_iodrv lockwrite FILE POSITION BYTES PROCESS [hold]
//       switches locking on with the process number, opens FILE read-write on unit 2 and writes
//       BYTES bytes "K" at POSITION; prints "status=S unlock=U ms=T". With "hold" it then waits
//       for a line on standard input before closing, so that another process can probe the locks.
//   kx_iodrv flush 0|1
//       (1: c_fflush_ first) prints a message of the layer, then sleeps two seconds and ends.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/io_clib.h"
#include "base/system_clib.h"

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "lockwrite" && argc >= 6) {
    const std::int64_t position = std::atoll(argv[3]);
    const std::int64_t bytes = std::atoll(argv[4]);
    kx::c_set_mpi_(std::atoll(argv[5]));
    std::int64_t ierr = 0;
    kx::open_imfile(2, argv[2], 2, ierr);
    if (ierr != 0) kx::stop_process(2);
    const std::string data(static_cast<std::size_t>(bytes), 'K');
    std::int64_t unlock = -1;
    const auto start = std::chrono::steady_clock::now();
    kx::write_imfile_at(2, position, bytes, data.data(), ierr, unlock);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    std::printf("status=%lld unlock=%lld ms=%lld\n", static_cast<long long>(ierr),
                static_cast<long long>(unlock), static_cast<long long>(ms));
    std::fflush(stdout);
    if (argc > 6 && std::string(argv[6]) == "hold") {
      char line[16];
      if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = 0;
    }
    std::int64_t unit = 2;
    kx::close_imfile(unit);
    kx::stop_process(0);
  }
  if (command == "flush" && argc >= 3) {
    if (std::string(argv[2]) == "1") kx::c_fflush_();
    std::int64_t size = 0, status = 0;
    kx::c_file_size_(9, size, status);  // unit 9 is not open: one message
    ::sleep(2);
    kx::stop_process(0);
  }
  std::fputs("usage: kx_iodrv lockwrite FILE POSITION BYTES PROCESS [hold] | flush 0|1\n", stderr);
  kx::stop_process(2);
}
