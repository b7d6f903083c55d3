// Test driver for the system layer: runs one routine per call and prints what it returned.
//   kx_sysdrv termid ROOM              c_getermnal_ with the given room: "id=<id> len=<n>"
//   kx_sysdrv tag SIZE                 getermnal with a tag field of SIZE characters: "tag=<tag>"
//   kx_sysdrv focus none|root          sets the X input focus (on $DISPLAY), prints "root=<id>"
//   kx_sysdrv signal NAME              installs the handlers and raises the signal
//   kx_sysdrv signal-wait              installs the handlers, prints "ready" and waits
//   kx_sysdrv fileinfo NAME MS MODE    c_get_file_info_: "stopped=<n>"
//   kx_sysdrv args [ARG]               get_args_of_current_korvex_program with full-size texts
//   kx_sysdrv mra                      mra_cpu
//   kx_sysdrv stop CODE                writes a line without flushing, then stop_process(CODE)
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace {

int usage() {
  std::fputs("usage: kx_sysdrv termid|tag|focus|signal|signal-wait|fileinfo|args|mra|stop ...\n", stderr);
  return 2;
}

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

int signal_number(const std::string& name) {
  if (name == "HUP") return SIGHUP;
  if (name == "INT") return SIGINT;
  if (name == "FPE") return SIGFPE;
  if (name == "SEGV") return SIGSEGV;
  if (name == "PIPE") return SIGPIPE;
  if (name == "TERM") return SIGTERM;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  if (what == "termid" && argc == 3) {
    const auto room = static_cast<std::int32_t>(std::atoi(argv[2]));
    std::string field(static_cast<std::size_t>(room > 0 ? room : 0), ' ');
    std::int32_t length = -1;
    kx::c_getermnal_(field, room, length);
    std::printf("id=%s len=%d\n", field.substr(0, static_cast<std::size_t>(length > 0 ? length : 0)).c_str(),
                static_cast<int>(length));
    return 0;
  }
  if (what == "tag" && argc == 3) {
    std::string tag(static_cast<std::size_t>(std::atoi(argv[2])), ' ');
    kx::getermnal(tag);
    kx::write_line(6, "tag=" + trimmed(tag));
    kx::flush_all_units();
    return 0;
  }
  if (what == "focus" && argc == 3) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 3;
    const Window root = DefaultRootWindow(display);
    XSetInputFocus(display, std::strcmp(argv[2], "none") == 0 ? None : root, RevertToNone, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    std::printf("root=%lu\n", static_cast<unsigned long>(root));
    return 0;
  }
  if (what == "signal" && argc == 3) {
    const int sig = signal_number(argv[2]);
    if (sig == 0) return usage();
    kx::c_mpi_signal_(static_cast<std::int32_t>(getpid()));
    raise(sig);
    std::puts("survived");
    return 0;
  }
  if (what == "signal-wait" && argc == 2) {
    kx::f_mpi_signal(static_cast<std::int64_t>(getpid()));
    std::printf("ready %d\n", static_cast<int>(kx::mpi_signal_pid()));
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) sleep(1);
    return 0;
  }
  if (what == "fileinfo" && argc == 5) {
    const std::string name = argv[2];
    const std::int64_t length = static_cast<std::int64_t>(name.size());
    const std::int64_t interval = std::atoll(argv[3]);
    const std::int64_t mode = std::atoll(argv[4]);
    std::int64_t stopped = -1;
    std::puts("waiting");
    std::fflush(stdout);
    kx::c_get_file_info_(name, length, stopped, interval, mode);
    std::printf("stopped=%lld\n", static_cast<long long>(stopped));
    return 0;
  }
  if (what == "args") {
    std::string path(8192, ' ');
    std::string first(80, ' ');
    std::string second(80, ' ');
    second.replace(0, 9, "UNCHANGED");
    std::int64_t ierr = -1;
    kx::get_args_of_current_korvex_program(path, first, second, ierr);
    std::printf("ierr=%lld\npath=%s\nfirst=%s|\nsecond=%s|\n", static_cast<long long>(ierr), trimmed(path).c_str(),
                first.c_str(), second.c_str());
    return 0;
  }
  if (what == "mra" && argc == 2) kx::mra_cpu();
  if (what == "stop" && argc == 3) {
    kx::write_line(6, "before the stop");
    kx::stop_process(std::atoll(argv[2]));
  }
  return usage();
}
