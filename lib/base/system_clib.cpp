// The system layer over the operating system: time, waiting, environment, process data, file
// existence, program and shell starts, the process end, fatal signals, the terminal id and the
// byte-order converters.
#include "base/system_clib.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

extern char** environ;

static_assert(std::endian::native == std::endian::little, "the library assumes a little-endian host");

namespace kx {

namespace {

// The first n characters of text (n clipped into 0..size).
std::string prefix(const std::string& text, std::int64_t n) {
  if (n <= 0) return std::string();
  return text.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(text.size()))));
}

// The room a routine may use in field: the given room, never more than the field holds.
std::int64_t usable_room(const std::string& field, std::int64_t room) {
  return std::max<std::int64_t>(0, std::min<std::int64_t>(room, static_cast<std::int64_t>(field.size())));
}

// Writes value at the start of field, blank-pads the rest; field keeps its size.
void put_text(std::string& field, std::string_view value) {
  const std::size_t n = std::min(value.size(), field.size());
  field.replace(0, n, value.substr(0, n));
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

// Returns the text into field when it is shorter than the room; length 0 otherwise.
void return_if_shorter(std::string& field, std::int64_t room, std::string_view text,
                       std::int64_t& length) {
  length = 0;
  if (static_cast<std::int64_t>(text.size()) >= usable_room(field, room)) return;
  put_text(field, text);
  length = static_cast<std::int64_t>(text.size());
}

bool is_letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The number of the X window that has the input focus, empty when no display can be opened or no
// window (or a number that is not a positive 32-bit value) has the focus.
std::string focus_window_id() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::string();
  Window window = 0;
  int revert = 0;
  XGetInputFocus(display, &window, &revert);
  XCloseDisplay(display);
  const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(window));
  if (number <= 0) return std::string();
  return std::to_string(number);
}

// Waits for the child pid to end, through interrupted waits. Returns false when the wait failed.
bool wait_for(pid_t pid, int& wait_status) {
  for (;;) {
    const pid_t r = waitpid(pid, &wait_status, 0);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

void sleep_for(std::int64_t seconds, std::int64_t microseconds) {
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(std::max<std::int64_t>(0, seconds));
  timeout.tv_usec = static_cast<suseconds_t>(std::clamp<std::int64_t>(microseconds, 0, 999999));
  select(0, nullptr, nullptr, nullptr, &timeout);
}

volatile sig_atomic_t return_pressed = 0;

extern "C" void on_return_pressed(int) { return_pressed = 1; }

void file_times(const std::string& file, time_t& modified, time_t& accessed) {
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    modified = st.st_mtime;
    accessed = st.st_atime;
  }
}

std::int32_t stored_pid = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time and waiting
// ---------------------------------------------------------------------------------------------

void c_cpu_time_(std::int64_t& value, std::int64_t& status) {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  value = static_cast<std::int64_t>(ts.tv_sec) * 10000 + static_cast<std::int64_t>(ts.tv_nsec) / 100000;
  status = 0;
}

void c_date_time_(std::int64_t& hour, std::int64_t& minute, std::int64_t& second, std::int64_t& year,
                  std::int64_t& month, std::int64_t& day, std::int64_t& status) {
  const time_t now = std::time(nullptr);
  std::tm t{};
  if (localtime_r(&now, &t) == nullptr) {
    hour = minute = second = year = month = day = 0;
    status = 1;
    return;
  }
  hour = t.tm_hour;
  minute = t.tm_min;
  second = t.tm_sec;
  year = t.tm_year + 1900;
  month = t.tm_mon + 1;
  day = t.tm_mday;
  status = 0;
}

void c_swait_(const std::int64_t& amount, std::int64_t& unit) {
  unit = std::clamp<std::int64_t>(unit, 0, 3);
  const std::int64_t a = std::max<std::int64_t>(0, amount);
  switch (unit) {
    case 0:
      sleep_for(a / 1000, (a % 1000) * 1000);
      break;
    case 1:
      sleep_for(a, 0);
      break;
    case 2:
      sleep_for(a > INT64_MAX / 60 ? INT64_MAX : a * 60, 0);
      break;
    default:
      sleep_for(a > INT64_MAX / 3600 ? INT64_MAX : a * 3600, 0);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Environment, directories and process data
// ---------------------------------------------------------------------------------------------

void c_file_exist_(const std::string& name, const std::int64_t& length, std::int64_t& exists,
                   std::int64_t& status) {
  const std::string file = prefix(name, length);
  struct stat st {};
  if (!file.empty() && file.find('\0') == std::string::npos && stat(file.c_str(), &st) == 0) {
    exists = 1;
    status = 0;
  } else {
    exists = 0;
    status = 1;
  }
}

void c_findout_(std::int64_t& mode) {
  const char* value = std::getenv("KORVEX_BATCH");
  mode = (value == nullptr || value[0] == 'F' || value[0] == 'f') ? 1 : 0;
}

void c_find_version_(std::string& name, std::int64_t& length) {
  const char* root = std::getenv("KORVEX_ROOT");
  if (root == nullptr) return;
  length = 0;
  DIR* dir = opendir(root);
  if (dir == nullptr) {
    std::fputs("Unable to open the directory.\n", stderr);
    stop_process(1);
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name(entry->d_name);
    // A name longer than the caller's field is not a version file we could hand back.
    if (entry_name.starts_with("version_") && entry_name.size() <= name.size()) {
      put_text(name, entry_name);
      length = static_cast<std::int64_t>(entry_name.size());
    }
  }
  closedir(dir);
}

void c_float_type_(std::int64_t& format) { format = kRealTypeLittleEndian; }

void c_getcwd_(std::string& field, const std::int64_t& room, std::int64_t& length) {
  length = 0;
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return;
  return_if_shorter(field, room, cwd, length);
  std::free(cwd);
}

void c_getkxroot_(std::string& field, const std::int64_t& room, std::int64_t& length) {
  length = 0;
  const char* root = std::getenv("KORVEX_ROOT");
  if (root == nullptr) return;
  return_if_shorter(field, room, root, length);
}

void c_getpid_(std::int64_t& pid) { pid = static_cast<std::int64_t>(getpid()); }

void c_getsysname_(std::string& field, const std::int64_t& room, std::int64_t& length) {
  length = 0;
  utsname u{};
  if (uname(&u) != 0) return;
  return_if_shorter(field, room, u.sysname, length);
}

void c_getermnal_(std::string& field, const std::int32_t& room, std::int32_t& length) {
  length = 0;
  const std::int64_t r = usable_room(field, room);
  if (r <= 0) return;
  std::string id;
  // The front end's tag: only letters, digits, "_" and "-" may reach file names and script lines.
  if (const char* tag = std::getenv("KORVEX_PID")) {
    for (const char* p = tag; *p != '\0'; ++p) {
      if (is_letter_or_digit(*p) || *p == '_' || *p == '-') id += *p;
    }
  }
  if (id.empty() && isatty(2) == 1) {
    char device[PATH_MAX];
    if (ttyname_r(2, device, sizeof device) == 0) {
      const std::string_view path(device, std::min<std::size_t>(std::strlen(device), static_cast<std::size_t>(r)));
      for (char c : path) {
        if (is_letter_or_digit(c)) id += c;
      }
    }
  }
  if (id.empty()) id = focus_window_id();
  if (id.empty()) id = "4711";
  if (static_cast<std::int64_t>(id.size()) > r) id.resize(static_cast<std::size_t>(r));
  put_text(field, id);
  length = static_cast<std::int32_t>(id.size());
}

void c_memory_(double& total_memory, double& free_memory, double& total_swap, double& free_swap) {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) {
    total_memory = free_memory = total_swap = free_swap = 0.0;
    return;
  }
  const double unit = info.mem_unit == 0 ? 1.0 : static_cast<double>(info.mem_unit);
  total_memory = static_cast<double>(info.totalram) * unit;
  free_memory = static_cast<double>(info.freeram) * unit;
  total_swap = static_cast<double>(info.totalswap) * unit;
  free_swap = static_cast<double>(info.freeswap) * unit;
}

// ---------------------------------------------------------------------------------------------
// Waiting for a changed image file
// ---------------------------------------------------------------------------------------------

void c_get_file_info_(const std::string& name, const std::int64_t& length, std::int64_t& stopped,
                      const std::int64_t& interval, const std::int64_t& mode) {
  const std::string file = prefix(name, length) + ".img";
  time_t modified = 0;
  time_t accessed = 0;
  file_times(file, modified, accessed);

  stopped = 0;
  return_pressed = 0;
  struct sigaction on_alarm {};
  on_alarm.sa_handler = on_return_pressed;
  sigemptyset(&on_alarm.sa_mask);
  sigaction(SIGALRM, &on_alarm, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGCHLD, &ignore, nullptr);

  std::fflush(nullptr);
  const pid_t watcher = fork();
  if (watcher == 0) {
    // Wait for a line end (or the end of the input) and tell the parent.
    char c = 0;
    for (;;) {
      const ssize_t n = read(0, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
    }
    kill(getppid(), SIGALRM);
    _exit(0);
  }
  if (watcher < 0) {
    // Without the watcher nobody could end the wait: stop as if RETURN had been pressed.
    stopped = 1;
    return;
  }

  // The pause between two looks at the file; 1000 ms and more are whole seconds plus the rest.
  const std::int64_t pause = std::max<std::int64_t>(0, interval);
  for (;;) {
    time_t now_modified = modified;
    time_t now_accessed = accessed;
    file_times(file, now_modified, now_accessed);
    const bool changed = now_modified != modified || (mode != 0 && now_accessed != accessed);
    if (changed) {
      kill(watcher, SIGTERM);
      stopped = 0;
      return;
    }
    if (return_pressed != 0) {
      stopped = 1;
      return;
    }
    sleep_for(pause / 1000, (pause % 1000) * 1000);
  }
}

// ---------------------------------------------------------------------------------------------
// Starting programs and shell commands
// ---------------------------------------------------------------------------------------------

void c_run_it_all_(const std::string& words, const std::vector<std::int64_t>& lengths,
                   const std::int64_t& count, std::int64_t& status) {
  std::vector<std::string> args;
  std::size_t position = 0;
  const std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(lengths.size()));
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t left = words.size() - position;
    const std::size_t len = static_cast<std::size_t>(std::clamp<std::int64_t>(lengths[static_cast<std::size_t>(i)], 0,
                                                                              static_cast<std::int64_t>(left)));
    args.push_back(words.substr(position, len));
    position += len;
  }
  if (args.empty() || args[0].empty()) {
    std::fputs("\n **ERROR: No program to run\n", stdout);
    std::fflush(stdout);
    status = -1;
    return;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string command_line = "          Command:";
  for (std::size_t i = 0; i < args.size() && i < 3; ++i) command_line += " " + args[i];
  command_line += "\n";

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGWINCH, &ignore, nullptr);

  // The exit status can only be collected while SIGCHLD is not ignored.
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  struct sigaction previous {};
  const bool have_previous = sigaction(SIGCHLD, &by_default, &previous) == 0;

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    const int error = errno;
    std::string message = "\n **ERROR: ";
    message += std::strerror(error);
    message += "\n";
    message += command_line;
    (void)!write(1, message.data(), message.size());
    _exit(error);
  }
  int wait_status = 0;
  const bool waited = pid > 0 && wait_for(pid, wait_status);
  const int error = errno;
  if (have_previous) sigaction(SIGCHLD, &previous, nullptr);

  if (!waited) {
    std::string message = "\n **ERROR: ";
    message += std::strerror(error);
    message += "\n" + command_line;
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    status = -1;
  } else if (WIFEXITED(wait_status)) {
    status = WEXITSTATUS(wait_status);
  } else {
    std::fputs("Child did not terminate with exit\n", stdout);
    std::fflush(stdout);
    status = -1;
  }
}

void c_spawnjob_(const std::string& command, const std::int64_t& length, std::int64_t& status) {
  std::string line = prefix(command, length);
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);

  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  struct sigaction previous_chld {};
  const bool have_previous = sigaction(SIGCHLD, &by_default, &previous_chld) == 0;

  // As the system shell call does: the caller ignores interrupt and quit while it waits, the
  // command gets them at their defaults (unless they were ignored already).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous_int {};
  struct sigaction previous_quit {};
  sigaction(SIGINT, &ignore, &previous_int);
  sigaction(SIGQUIT, &ignore, &previous_quit);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (previous_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (previous_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char shell_name[] = "sh";
  char option[] = "-c";
  char end_of_options[] = "--";
  char* argv[] = {shell_name, option, end_of_options, line.data(), nullptr};

  std::fflush(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  int wait_status = 0;
  const bool waited = spawned == 0 && wait_for(pid, wait_status);

  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGQUIT, &previous_quit, nullptr);
  if (have_previous) sigaction(SIGCHLD, &previous_chld, nullptr);

  if (!waited) {
    status = -1;
  } else if (WIFEXITED(wait_status)) {
    status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status = 128 + WTERMSIG(wait_status);
  } else {
    status = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Ending the process and fatal signals
// ---------------------------------------------------------------------------------------------

void c_stop_process_(const std::int64_t& code) {
  std::fflush(nullptr);
  std::exit(static_cast<int>(code));
}

void kx_sig_hup(int) { kx_sig_function(); }
void kx_sig_int(int) { kx_sig_function(); }
void kx_sig_fpe(int) { kx_sig_function(); }
void kx_sig_kill(int) { kx_sig_function(); }
void kx_sig_segv(int) { kx_sig_function(); }
void kx_sig_pipe(int) { kx_sig_function(); }
void kx_sig_term(int) { kx_sig_function(); }

void c_mpi_signal_(const std::int32_t& pid) {
  stored_pid = pid;
  struct Handler {
    int signal_number;
    void (*handler)(int);
  };
  // SIGKILL cannot be caught; the system refuses that one and nothing further happens.
  const Handler handlers[] = {{SIGHUP, kx_sig_hup}, {SIGKILL, kx_sig_kill}, {SIGPIPE, kx_sig_pipe},
                              {SIGINT, kx_sig_int}, {SIGFPE, kx_sig_fpe},   {SIGSEGV, kx_sig_segv},
                              {SIGTERM, kx_sig_term}};
  for (const Handler& h : handlers) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(h.signal_number, &action, nullptr);
    action.sa_handler = h.handler;
    sigaction(h.signal_number, &action, nullptr);
  }
}

std::int32_t mpi_signal_pid() { return stored_pid; }

// ---------------------------------------------------------------------------------------------
// Byte-order converters
// ---------------------------------------------------------------------------------------------

namespace {

unsigned char* bytes_of(void* group) { return static_cast<unsigned char*>(group); }

void reverse_each(void* group, std::size_t width) {
  unsigned char* b = bytes_of(group);
  for (std::size_t start = 0; start < 8; start += width) std::reverse(b + start, b + start + width);
}

// IEEE single bits from the four bytes of a VAX F-float.
//
// A VAX F-float is 0.1f x 2^(e-128) (hidden bit below the point), an IEEE single 1.f x 2^(E-127),
// so E = e - 2 for the same fraction f. For every VAX exponent from 3 to 255 this is the byte rule
// of the table (the byte holding the sign and the seven high exponent bits lowered by 1). The
// others are mapped explicitly:
//   e = 0, sign clear: zero, whatever the fraction bits hold (VAX reads it as 0) -> +0;
//   e = 0, sign set: the reserved operand, which is no number; it becomes the largest finite IEEE
//       single, so that it cannot pass on as a small plausible value or as a NaN;
//   e = 1, 2: below the smallest normal IEEE single; the value is scaled exactly into the
//       subnormal range (the one or two fraction bits shifted out are rounded to nearest even).
std::uint32_t vax_to_ieee_bits(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
  const std::uint32_t word0 = static_cast<std::uint32_t>(b1) << 8 | b0;
  const std::uint32_t word1 = static_cast<std::uint32_t>(b3) << 8 | b2;
  const std::uint32_t sign = word0 >> 15;
  const std::uint32_t exponent = (word0 >> 7) & 0xFF;
  const std::uint32_t fraction = (word0 & 0x7F) << 16 | word1;
  if (exponent == 0) return sign != 0 ? 0x7F7FFFFFu : 0u;
  if (exponent >= 3) return sign << 31 | (exponent - 2) << 23 | fraction;
  const std::uint32_t mantissa = 0x800000u | fraction;
  const unsigned shift = 3 - exponent;  // e = 2: 1 bit, e = 1: 2 bits
  std::uint32_t scaled = mantissa >> shift;
  const std::uint32_t rest = mantissa & ((1u << shift) - 1);
  const std::uint32_t half = 1u << (shift - 1);
  if (rest > half || (rest == half && (scaled & 1u) != 0)) ++scaled;  // may carry into E = 1
  return sign << 31 | scaled;
}

// The four bytes of a VAX F-float from IEEE single bits (the inverse of the rule above, e = E + 2).
// IEEE exponents 1 to 253 follow the byte rule of the table. The others:
//   E = 255: Infinity becomes the largest VAX value of its sign, NaN becomes 0;
//   E = 254: too large for VAX: the largest VAX value of its sign;
//   E = 0: zero (either sign) becomes 0; a subnormal value that VAX can hold (at least 2^-128) is
//       carried over exactly, a smaller one becomes 0.
void ieee_bits_to_vax(std::uint32_t bits, unsigned char* out) {
  const std::uint32_t sign = bits >> 31;
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  std::uint32_t fraction = bits & 0x7FFFFF;
  std::uint32_t vax_exponent = 0;
  std::uint32_t vax_sign = sign;
  if (exponent >= 1 && exponent <= 253) {
    vax_exponent = exponent + 2;
  } else if (exponent == 255 && fraction != 0) {
    vax_exponent = 0;  // NaN
    vax_sign = 0;
    fraction = 0;
  } else if (exponent >= 254) {
    vax_exponent = 255;  // Infinity and values beyond the VAX range
    fraction = 0x7FFFFF;
  } else {
    // Subnormal: value = fraction x 2^-149. Normalise to 1.g x 2^p; VAX holds p >= -129 (e >= 1).
    if (fraction == 0) {
      vax_sign = 0;
    } else {
      const int top = std::bit_width(fraction) - 1;  // 0..22
      const int power = top - 149;                   // the binary exponent of the leading bit
      const int e = power + 129;
      if (e < 1) {
        vax_sign = 0;
        fraction = 0;
      } else {
        vax_exponent = static_cast<std::uint32_t>(e);
        fraction = (fraction << (23 - top)) & 0x7FFFFF;
      }
    }
  }
  if (vax_exponent == 0) {
    vax_sign = 0;
    fraction = 0;
  }
  const std::uint32_t word0 = vax_sign << 15 | vax_exponent << 7 | fraction >> 16;
  const std::uint32_t word1 = fraction & 0xFFFF;
  out[0] = static_cast<unsigned char>(word0 & 0xFF);
  out[1] = static_cast<unsigned char>(word0 >> 8);
  out[2] = static_cast<unsigned char>(word1 & 0xFF);
  out[3] = static_cast<unsigned char>(word1 >> 8);
}

std::uint32_t load_le(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void store_le(std::uint32_t v, unsigned char* b) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t load_be(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[2]) << 8 |
         static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
}

void store_be(std::uint32_t v, unsigned char* b) {
  for (int i = 0; i < 4; ++i) b[3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

void i2vax_to_i2sun_(void* group) { reverse_each(group, 2); }
void i2dec_to_i2sun_(void* group) { reverse_each(group, 2); }
void i2sun_to_i2vax_(void* group) { reverse_each(group, 2); }
void i2sun_to_i2dec_(void* group) { reverse_each(group, 2); }
void i4vax_to_i4sun_(void* group) { reverse_each(group, 4); }
void i4dec_to_i4sun_(void* group) { reverse_each(group, 4); }
void i4sun_to_i4vax_(void* group) { reverse_each(group, 4); }
void i4sun_to_i4dec_(void* group) { reverse_each(group, 4); }
void i8vax_to_i8sun_(void* group) { reverse_each(group, 8); }
void i8dec_to_i8sun_(void* group) { reverse_each(group, 8); }
void i8sun_to_i8vax_(void* group) { reverse_each(group, 8); }
void i8sun_to_i8dec_(void* group) { reverse_each(group, 8); }
void fdec_to_fsun_(void* group) { reverse_each(group, 4); }
void fsun_to_fdec_(void* group) { reverse_each(group, 4); }

void fvax_to_fdec_(void* group) {
  unsigned char* b = bytes_of(group);
  for (int k = 0; k < 8; k += 4) store_le(vax_to_ieee_bits(b[k], b[k + 1], b[k + 2], b[k + 3]), b + k);
}

void fvax_to_fsun_(void* group) {
  unsigned char* b = bytes_of(group);
  for (int k = 0; k < 8; k += 4) store_be(vax_to_ieee_bits(b[k], b[k + 1], b[k + 2], b[k + 3]), b + k);
}

void fdec_to_fvax_(void* group) {
  unsigned char* b = bytes_of(group);
  for (int k = 0; k < 8; k += 4) ieee_bits_to_vax(load_le(b + k), b + k);
}

void fsun_to_fvax_(void* group) {
  unsigned char* b = bytes_of(group);
  for (int k = 0; k < 8; k += 4) ieee_bits_to_vax(load_be(b + k), b + k);
}

// ---------------------------------------------------------------------------------------------
// Library faces
// ---------------------------------------------------------------------------------------------

void stop_process(const std::int64_t& code) {
  flush_all_units();
  c_stop_process_(code);
}

namespace {

// The program's own argument vector as it was started.
bool program_arguments(std::vector<std::string>& args) {
  args.clear();
  std::FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (f == nullptr) return false;
  std::string all;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
  std::fclose(f);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return !args.empty();
}

constexpr std::int64_t kPathRoom = 8192;
constexpr std::int64_t kArgumentRoom = 80;

void warn_inconsistent(std::string_view which, std::int64_t have, std::int64_t expected) {
  write_empty(6);
  write_free(6, std::string("**WARNING: Inconsistent definition of ") + std::string(which));
  write_free(6, "           (GET_ARGS_OF_CURRENT_KORVEX_PROGRAM)");
  write_line(6, ld_line("           Length of array        = ", fitem::integer8(have)));
  write_line(6, ld_line("           Definition in korvex.h = ", fitem::integer8(expected)));
}

// An argument trimmed of trailing blanks and cut to 80 characters.
std::string argument_text(const std::string& arg) {
  std::string text = arg.substr(0, static_cast<std::size_t>(len_ch(arg)));
  if (static_cast<std::int64_t>(text.size()) > kArgumentRoom) text.resize(kArgumentRoom);
  return text;
}

}  // namespace

void get_args_of_current_korvex_program(std::string& path, std::string& first, std::string& second,
                                        std::int64_t& ierr) {
  ierr = 0;
  if (static_cast<std::int64_t>(path.size()) < kPathRoom) {
    warn_inconsistent("arg0", static_cast<std::int64_t>(path.size()), kPathRoom);
  } else if (static_cast<std::int64_t>(first.size()) < kArgumentRoom) {
    warn_inconsistent("arg1", static_cast<std::int64_t>(first.size()), kArgumentRoom);
  }
  std::vector<std::string> args;
  program_arguments(args);
  if (args.size() > 0) put_text(path, args[0].substr(0, static_cast<std::size_t>(kPathRoom)));
  if (args.size() > 1) put_text(first, argument_text(args[1]));
  if (args.size() > 2) put_text(second, argument_text(args[2]));
}

void get_current_korvex_executable(std::string& path, std::int64_t& ierr) {
  std::string program(static_cast<std::size_t>(kPathRoom), ' ');
  std::string first(static_cast<std::size_t>(kArgumentRoom), ' ');
  std::string second(static_cast<std::size_t>(kArgumentRoom), ' ');
  get_args_of_current_korvex_program(program, first, second, ierr);
  if (ierr != 0 || len_ch(program) == 0) {
    write_empty(6);
    write_free(6, "**ERROR: Cannot get program arguments");
    write_free(6, "         (GET_CURRENT_KORVEX_PROGRAM_CALL)");
    ierr = 1;
    return;
  }
  put_text(path, std::string_view(program).substr(0, static_cast<std::size_t>(len_ch(program))));
  ierr = 0;
}

void float_type(std::int64_t& code) { c_float_type_(code); }

void f_find_version(std::string& name, std::int64_t& length) { c_find_version_(name, length); }

void run_it_all(const std::string& words, const std::vector<std::int64_t>& lengths,
                const std::int64_t& count, std::int64_t& status) {
  c_run_it_all_(words, lengths, count, status);
}

void f_file_exist(const std::string& name, std::int64_t& exists, std::int64_t& status) {
  c_file_exist_(name, len_ch(name), exists, status);
}

void f_file_exist(const std::string& name, const std::int64_t& length, std::int64_t& exists,
                  std::int64_t& status) {
  const std::string part = prefix(name, length);
  c_file_exist_(part, len_ch(part), exists, status);
}

void f_mpi_signal(const std::int64_t& pid) {
  const auto pid32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(pid, INT32_MIN, INT32_MAX));
  c_mpi_signal_(pid32);
}

void get_file_info(const std::string& name, bool& watch, const std::int64_t& interval,
                   const std::int64_t& mode) {
  if (!watch) return;
  std::int64_t stopped = 0;
  c_get_file_info_(name, len_ch(name), stopped, interval, mode);
  if (stopped == 1) watch = false;
}

void getermnal(std::string& tag) {
  std::fill(tag.begin(), tag.end(), ' ');
  const std::int64_t room64 = static_cast<std::int64_t>(tag.size()) - 4;
  const std::int32_t room = static_cast<std::int32_t>(std::clamp<std::int64_t>(room64, 0, INT32_MAX));
  std::string id(static_cast<std::size_t>(room), ' ');
  std::int32_t length = 0;
  c_getermnal_(id, room, length);
  if (length <= 0) {
    write_empty(6);
    write_free(6, "**ERROR: Invalid tty name");
    errline("GETERMNAL");
    return;
  }
  put_text(tag, "acc_" + id.substr(0, static_cast<std::size_t>(length)));
}

void get_dir_separator(std::string& text) { put_text(text, "/"); }
void get_exe_extension(std::string& text) { put_text(text, ".e"); }
void get_fortran_extension(std::string& text) { put_text(text, ".f"); }
void get_script_extension(std::string& text) { put_text(text, ".b"); }
void get_sign_redirecting_in(std::string& text) { put_text(text, "<"); }
void get_sign_redirecting_out(std::string& text) { put_text(text, ">"); }
void get_sign_redirecting_out_append(std::string& text) { put_text(text, ">>"); }
void get_local_dir_sign(std::string& text) { put_text(text, "./"); }

void get_path_signs_command(std::string& before, std::string& after) {
  put_text(before, "");
  put_text(after, "");
}

void get_path_signs_program(std::string& before, std::string& after) {
  put_text(before, "");
  put_text(after, "");
}

}  // namespace kx
