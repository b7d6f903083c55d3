// The run of a stand-in: transcript, control file, dialogue, outputs and the end.
#include "kit/standin.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "base/system_clib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_project_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

extern char** environ;

namespace standin {
namespace {

// The transcript of the run, for the exit hook.
std::string g_log_path;

void appendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The exit status of every end through exit(), the dialogue's own ends included.
void exitHook(int status, void*) { appendLine(g_log_path, "@EXIT: " + std::to_string(status)); }

// Line ends and backslashes of a logged value written as \n, \r and \\.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

void sleepSeconds(double s) {
  if (s <= 0) return;
  timespec t{};
  t.tv_sec = static_cast<time_t>(s);
  t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::string modeWord() {
  if (kx::uib4.gui_wrapper) return "gui-wrapper";
  if (kx::uib4.accumulate) return "accumulate";
  if (kx::uib1.shadow) return "shadow";
  if (kx::uib4.batch) return "batch";
  return kx::uib4.interactive ? "interactive" : "batch";
}

// Print-out of exactly `bytes` bytes in lines of at most 64 characters.
void printFiller(std::int64_t bytes) {
  std::fflush(nullptr);
  std::int64_t line = 0;
  while (bytes > 0) {
    char buf[80];
    int n = std::snprintf(buf, sizeof buf, " filler line %010lld ", static_cast<long long>(++line));
    std::string text(buf, static_cast<std::size_t>(n));
    text.resize(63, '.');
    text += '\n';
    if (static_cast<std::int64_t>(text.size()) > bytes) text.resize(static_cast<std::size_t>(bytes));
    std::fwrite(text.data(), 1, text.size(), stdout);
    bytes -= static_cast<std::int64_t>(text.size());
  }
  std::fflush(stdout);
}

// splitmix64: the seeded numbers of the pairs.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double normal() {
    const double u = 1.0 - uniform(), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

std::uint64_t seedOf(const std::string& name) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// The child of "CHILD: s", which starts the grandchild; both sleep and end without the exit
// hooks of the program.
void startChildren(const Run& run, double life) {
  int fds[2];
  if (::pipe(fds) != 0) run.fail("Cannot start the child process (pipe)");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) run.fail("Cannot start the child process (fork)");
  if (child == 0) {
    ::close(fds[0]);
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::close(fds[1]);
      sleepSeconds(life);
      ::_exit(0);
    }
    const long g = grandchild;
    (void)!::write(fds[1], &g, sizeof g);
    ::close(fds[1]);
    sleepSeconds(life);
    if (grandchild > 0) ::waitpid(grandchild, nullptr, 0);
    ::_exit(0);
  }
  ::close(fds[1]);
  long g = -1;
  ssize_t n = 0;
  do {
    n = ::read(fds[0], &g, sizeof g);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  run.log("@CHILD: " + std::to_string(child));
  if (n == sizeof g && g > 0) run.log("@GRANDCHILD: " + std::to_string(g));
  else run.fail("Cannot start the grandchild process");
}

}  // namespace

std::string programName(const std::string& argv0) {
  std::string name = argv0.substr(argv0.find_last_of('/') == std::string::npos ? 0 : argv0.find_last_of('/') + 1);
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".e") == 0) name.resize(name.size() - 2);
  return name;
}

std::string Run::answer(const std::string& code) const {
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->first == code) return it->second;
  }
  return {};
}

void Run::log(const std::string& line) const { appendLine(log_path_, line); }

void Run::fail(const std::string& text) const {
  kx::uib_write_itout("**ERROR: " + text, 1, 1, "ERROR");
  kx::errline(name_);
  kx::stop_process(1);
}

std::string Run::ask(const std::string& code, const std::string& text, bool reask_point) {
  for (;;) {
    std::string question = kx::uib_text::fixed(text, kx::kUibQuestionLength);
    std::string reply(kx::kUibQuestionLength, ' ');
    kx::input_char(question, reply, source_, code);
    const std::string value(kx::uib_text::stripped(reply));
    log(code + ": " + value);
    answers_.emplace_back(code, value);
    if (reask_point && control_.error_reask && !reasked_) {
      reasked_ = true;
      kx::uib_write_itout("**ERROR: " + *control_.error_reask, 1, 1, "ERROR");
      bool redo = false;
      kx::uib_error(redo, code);
      if (redo) continue;
      // uib_error ends the run in every mode that does not ask again.
      kx::stop_process(1);
    }
    return value;
  }
}

void Run::key(const std::string& code, const std::string& value) {
  if (project_.empty()) fail("No project file for the key " + code);
  std::int64_t ierr = 0;
  kx::gui_project_file_write(project_, code, value, ierr);
  if (ierr != 0) fail("Cannot write the key " + code + " into " + project_);
  log("@KEY: " + code + ": " + value);
}

void Run::pair(const std::string& name, std::int64_t nx, std::int64_t ny, std::int64_t n) {
  const std::int64_t count = nx * ny;
  std::vector<double> data(static_cast<std::size_t>(count));
  kx::Idat idat;
  idat.idat(13) = nx;
  idat.idat(14) = ny;
  idat.idat(61) = 1;
  idat.idat(4) = 1;
  std::string type = "REAL";
  std::int64_t num = 0, lbuf = 0;
  kx::openim(num, name, idat, lbuf, "UNKNOWN", type);
  if (num == 0) fail("Cannot open the image pair " + name);
  kx::put_into_idat_type(idat, "REAL");
  auto failed = [&](const char* what) {
    if (num != 0) kx::closeim(num, idat);
    std::int64_t ierr = 0;
    kx::delete_image_files(name, ierr);
    fail(std::string("Cannot write the image pair ") + name + " (" + what + ")");
  };
  if (lbuf < count) failed("buffer");
  data.resize(static_cast<std::size_t>(lbuf));
  Random rnd{seedOf(name)};
  for (std::int64_t loc = 1; loc <= n; ++loc) {
    std::fill(data.begin(), data.end(), 0.0);
    const int blobs = 3 + static_cast<int>(rnd.next() % 4);
    for (int b = 0; b < blobs; ++b) {
      const double cx = rnd.uniform() * static_cast<double>(nx), cy = rnd.uniform() * static_cast<double>(ny);
      const double s = (0.04 + 0.06 * rnd.uniform()) * static_cast<double>(std::min(nx, ny)) + 0.5;
      const double a = 1.0 + 2.0 * rnd.uniform();
      for (std::int64_t x = 0; x < nx; ++x) {
        for (std::int64_t y = 0; y < ny; ++y) {
          const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
          data[static_cast<std::size_t>(x * ny + y)] += a * std::exp(-(dx * dx + dy * dy) / (2 * s * s));
        }
      }
    }
    double sum = 0, sum2 = 0, lo = 1e300, hi = -1e300;
    for (std::int64_t i = 0; i < count; ++i) {
      double& v = data[static_cast<std::size_t>(i)];
      v += 0.2 * rnd.normal();
      sum += v;
      sum2 += v * v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double mean = sum / static_cast<double>(count);
    idat.set_dat(18, mean);
    idat.set_dat(19, std::sqrt(std::max(0.0, sum2 / static_cast<double>(count) - mean * mean)));
    idat.set_dat(22, hi);
    idat.set_dat(23, lo);
    kx::write_imag(num, loc, idat, data);
    if (num == 0) failed("data");
    kx::write_head(num, loc, idat, "REAL", "standin " + name_ + " " + std::to_string(loc), name_, "NEW", "");
    if (num == 0) failed("header");
  }
  kx::closeim(num, idat);
  if (num == 0) failed("close");
  log("@PAIR: " + name);
}

void Run::plt(const std::string& name, const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (!kx::plt_dumpplot("standin " + name_, "", "", y, x, static_cast<std::int64_t>(n), name))
    fail("Cannot write the PLT file " + name);
  log("@PLT: " + name);
}

int runStandin(const StandinProgram& program, int argc, char** argv) {
  Run run;
  run.name_ = programName(argc > 0 ? argv[0] : program.progname);
  char cwd[4096];
  const std::string dir = ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" : std::string();
  run.log_path_ = dir + ".standin_" + run.name_ + ".log";
  g_log_path = run.log_path_;

  // The control file, before anything is asked or logged.
  const std::string ctl_path = dir + ".standin_" + run.name_ + ".ctl";
  std::string ctl_error;
  bool ctl_read = true;
  if (::access(ctl_path.c_str(), F_OK) == 0) {
    std::ifstream in(ctl_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ctl_read = in && parseControl(text.str(), run.control_, ctl_error);
    if (!ctl_read && ctl_error.empty()) ctl_error = "cannot be read";
  }
  const Control& c = run.control_;
  // Signals to ignore are ignored from the start, as a parent (nohup) would leave them: the
  // dialogue's terminal handlers keep exactly those ignored. So the program starts itself again
  // with them ignored (the dispositions survive exec; the second start finds them so).
  if (ctl_read && !c.ignore.empty()) {
    bool all_ignored = true;
    for (int s : c.ignore) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_IGN)
        all_ignored = false;
    }
    if (!all_ignored && argc > 0) {
      for (int s : c.ignore) ::signal(s, SIG_IGN);
      ::execv("/proc/self/exe", argv);
      // exec failed: carry on with the signals ignored from here
    }
  }

  run.log("@RUN: " + std::to_string(::getpid()));
  run.log("@ARGV0: " + escaped(argc > 0 ? argv[0] : ""));
  for (int i = 1; i < argc; ++i) run.log("@ARG: " + escaped(argv[i]));
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) run.log("@ENV: " + escaped(*e));
  run.log(std::string("@TTY: ") + (::isatty(0) ? "yes" : "no"));
  ::on_exit(exitHook, nullptr);

  if (!ctl_read) {
    kx::uib_write_itout("**ERROR: Control file " + ctl_path + ", " + ctl_error, 1, 1, "ERROR");
    kx::stop_process(1);
  }
  for (int s : c.ignore) ::signal(s, SIG_IGN);

  bool accumulate = false, interactive = false;
  std::int64_t itin = 5, itout = 6;
  run.source_ = std::string(80, ' ');
  kx::startuib(program.title, accumulate, itin, itout, program.progname, run.source_, interactive);
  run.log("@MODE: " + modeWord());
  if (c.print_before > 0) printFiller(c.print_before);

  const bool head = c.zuno_head.value_or(program.zuno_head);
  bool first = true;
  if (head) {
    const std::string mode = run.ask("GUI_MODE", "Run mode (GUI_MODE) [?]", first);
    first = false;
    if (mode != "GUI_MODE") run.fail("The first answer must be GUI_MODE, not \"" + mode + "\"");
    run.prefix_ = run.ask("FILE_PREFIX", "File-name prefix of the project [?]", false);
    run.project_ = run.ask("PROJECT_FILE", "Project file [?]", false);
  }
  if (c.project) run.project_ = *c.project;
  if (program.numbered) {
    // Without a count the questions go on until the answer "*" ends the run.
    for (std::int64_t i = 1; !c.questions || i <= *c.questions; ++i) {
      run.ask("QUESTION_" + std::to_string(i), "Answer " + std::to_string(i) + " [?]", first);
      first = false;
    }
  } else {
    for (const Question& q : program.questions) {
      run.ask(q.code, q.text, first);
      first = false;
    }
  }
  // In the recording modes of a job script the program records its answers here and stops.
  kx::enduib();

  if (c.child >= 0) startChildren(run, c.child);
  sleepSeconds(c.wait);
  if (c.error) run.fail(*c.error);
  if (c.error_go_on) kx::uib_write_itout("**ERROR: " + *c.error_go_on, 1, 1, "ERROR");

  const std::int64_t rounds = c.rounds.value_or(program.rounds);
  for (std::int64_t r = 1; r <= rounds; ++r) {
    if (r > 1) sleepSeconds(c.pause);
    run.round_ = r;
    if (program.outputs) program.outputs(run);
    for (const auto& [code, value] : c.keys) run.key(code, value);
    for (const PairRequest& p : c.pairs) run.pair(p.name, p.nx, p.ny, p.n);
  }

  if (c.signal) {
    run.log("@SIGNAL: " + std::to_string(*c.signal));
    std::fflush(nullptr);
    ::signal(*c.signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, *c.signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(*c.signal);
    run.fail("Signal " + std::to_string(*c.signal) + " did not end the program");
  }
  const int status = c.exit_status.value_or(0);
  kx::stop_process(status);
}

}  // namespace standin
