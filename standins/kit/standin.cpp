// The run of a stand-in: transcript, control file, dialogue, outputs and the end.
#include "kit/standin.h"
#include "shell/auto_line.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/pltlib.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_state.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_project_lib.h"
#include "dialogue/zuno_unx_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

extern char** environ;

namespace standin {
namespace {

// The transcript of the run, for the exit hook.
std::string g_log_path;
// The question being asked (empty between questions), whether the answers come from the terminal
// (the end-of-answers rule holds), and whether "*" is the end of the questions (the kit's own
// stand-in without a count).
std::string g_asking;
bool g_terminal_answers = false;
bool g_star_ends_questions = false;
// Seconds the closing "*" may take after the last answer.
constexpr int kClosingStarSeconds = 10;
volatile sig_atomic_t g_alarm = 0;
extern "C" void onAlarm(int) { g_alarm = 1; }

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

// The exit status of every end through exit(), the dialogue's own ends included. The dialogue ends
// a run with status 0 when a question is answered "*"; before the last question that means the
// list ended early, and the run ends with "**ERROR" and status 1 instead (nothing is flushed or
// run after this hook: the units were flushed by the exit itself).
void exitHook(int status, void*) {
  if (status == 0 && !g_asking.empty() && g_terminal_answers && !g_star_ends_questions) {
    std::fflush(nullptr);
    kx::uib_write_itout("**ERROR: The answers end before question " + g_asking +
                            ": \"*\" came where its answer belongs",
                        1, 1, "ERROR");
    kx::flush_all_units();
    std::fflush(nullptr);
    appendLine(g_log_path, "@EXIT: 1");
    ::_exit(1);
  }
  appendLine(g_log_path, "@EXIT: " + std::to_string(status));
}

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
  for (const std::string ext : {".e", ".e_mpi"}) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      name.resize(name.size() - ext.size());
      break;
    }
  }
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
  // A text of several lines: each after the first indented to the text after the prefix.
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].insert(0, i == 0 ? "**ERROR: " : "         ");
  // On the terminal the whole message goes out in one write: the front end stops reading soon
  // after the line with "**ERROR", and lines written one by one could be left unread.
  std::int64_t in = 5, out = 6;
  kx::getiolun(in, out);
  bool gui = false;
  kx::gui_wrapper_exist(gui);
  if (!gui && out == 6 && !kx::uib3.first_pass) {
    std::string box;
    for (const std::string& l : lines) {
      const std::string_view t = kx::uib_text::trimmed(l);
      box.append(t.empty() ? std::string_view(" ") : t).push_back('\n');
    }
    std::fflush(stdout);
    for (std::size_t done = 0; done < box.size();) {
      const ssize_t w = ::write(STDOUT_FILENO, box.data() + done, box.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
  } else {
    const auto n = static_cast<std::int64_t>(lines.size());
    for (std::int64_t i = 0; i < n; ++i) kx::uib_write_itout(lines[static_cast<std::size_t>(i)], i + 1, n, "ERROR");
  }
  kx::errline(name_);
  kx::stop_process(1);
}

bool Run::asked(const std::string& code) const {
  for (const auto& a : answers_)
    if (a.first == code) return true;
  return false;
}

Condition answered(const std::string& code, const std::string& value) {
  return [code, value](const Run& r) { return r.asked(code) && r.answer(code) == value; };
}

Condition answeredOneOf(const std::string& code, std::vector<std::string> values) {
  return [code, values = std::move(values)](const Run& r) {
    if (!r.asked(code)) return false;
    const std::string a = r.answer(code);
    return std::find(values.begin(), values.end(), a) != values.end();
  };
}

std::string Run::ask(const std::string& code, const std::string& text) {
  // ERROR_REASK acts on the first question of the run, whichever it is.
  const bool reask_point = first_;
  first_ = false;
  for (;;) {
    std::string question = kx::uib_text::fixed(text, kx::kUibQuestionLength);
    std::string reply(kx::kUibQuestionLength, ' ');
    g_asking = code;
    kx::input_char(question, reply, source_, code);
    g_asking.clear();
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

void Run::zunoHead() {
  if (head_done_) fail("The head GUI_MODE, prefix and project file is asked twice");
  head_done_ = true;
  const std::string mode = ask("GUI_MODE", "Run mode (GUI_MODE) [?]");
  // A question pass of the command page (GUI wrapper mode) only records the questions, their
  // answers still empty, and ends at enduib: the run mode is checked in the runs that work.
  if (mode != "GUI_MODE" && !kx::uib4.gui_wrapper) fail("The first answer must be GUI_MODE, not \"" + mode + "\"");
  prefix_ = ask("FILE_PREFIX", "File-name prefix of the project [?]");
  project_ = ask("PROJECT_FILE", "Project file [?]");
}

// The line after the answer of the last question: "*", or the end of the input.
void Run::closingStar() {
  const std::string last = answers_.empty() ? std::string("(none)") : answers_.back().first;
  std::int64_t in = 5, out = 6;
  kx::getiolun(in, out);
  struct sigaction on {}, old {};
  on.sa_handler = onAlarm;
  sigemptyset(&on.sa_mask);
  on.sa_flags = 0;  // no restart: the read ends when the time is up
  ::sigaction(SIGALRM, &on, &old);
  sigset_t alarm_only, before;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  ::sigprocmask(SIG_UNBLOCK, &alarm_only, &before);
  g_alarm = 0;
  itimerval t{};
  t.it_value.tv_sec = kClosingStarSeconds;
  ::setitimer(ITIMER_REAL, &t, nullptr);
  std::string line;
  std::int64_t ios = 0;
  kx::read_line_full(in, line, ios);
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGALRM, &old, nullptr);
  if (g_alarm != 0)
    fail("No closing \"*\" within " + std::to_string(kClosingStarSeconds) + " seconds after the answer of " + last);
  // The end of the input (a terminal closed, a pipe at its end) closes the answers too.
  if (ios != 0) return;
  const std::string word(kx::uib_text::stripped(line));
  if (word == "*") return;
  fail("The answers run on past the last question (" + last + "): \"" + word + "\" came where \"*\" closes them");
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
  written(name);
  log("@PAIR: " + name);
}

void Run::written(const std::string& name) {
  if (std::find(written_.begin(), written_.end(), name) == written_.end()) written_.push_back(name);
}

void Run::plt(const std::string& name, const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (!kx::plt_dumpplot("standin " + name_, "", "", y, x, static_cast<std::int64_t>(n), name))
    fail("Cannot write the PLT file " + name);
  log("@PLT: " + name);
}

namespace {

// Header words that lay out a pair or belong to the open file: never copied.
bool layoutWord(std::int64_t n) {
  return n == 1 || n == 2 || n == 3 || n == 4 || n == 13 || n == 14 || n == 15 || (n >= 61 && n <= 64) ||
         n == kx::kIdatSlotImavers || n == kx::kIdatSlotRealtype || (n >= 94 && n <= 99);
}

}  // namespace

void Run::copyHeaderWords(InputPair& from, const std::string& to, const std::vector<std::int64_t>& words) {
  copyHeaderWords(from, to, words, {}, 1.0);
}

void Run::copyHeaderWords(InputPair& from, const std::string& to, const std::vector<std::int64_t>& words,
                          const std::function<std::int64_t(std::int64_t)>& sourceOf, double pixelScale) {
  if (std::find(written_.begin(), written_.end(), to) == written_.end())
    fail("Header words go only into a pair this run has written, not into " + to);
  std::int64_t num = 0;
  kx::Idat head;
  // Every failure removes the output: it would otherwise pass for one with the input's words.
  auto abandon = [&](const std::string& why) {
    if (num != 0) kx::closeim(num, head);
    std::int64_t ierr = 0;
    kx::delete_image_files(to, ierr);
    fail(why);
  };
  for (std::int64_t n : words) {
    if (n < 1 || n > kx::kIdatSlots || layoutWord(n) || kx::idat_slot_type(n) == kx::IdatType::CHAR)
      abandon("Header word " + std::to_string(n) + " cannot be copied into " + to);
  }
  // Every header of the input first, so that a failed read leaves the output untouched.
  std::vector<kx::Idat> source(static_cast<std::size_t>(from.images()));
  for (std::int64_t loc = 1; loc <= from.images(); ++loc)
    if (!from.readHeader(loc, source[static_cast<std::size_t>(loc - 1)]))
      abandon("Cannot read the header of location " + std::to_string(loc) + " of " + from.name());

  std::string type(4, ' ');
  std::int64_t lbuf = 0;
  kx::openim(num, to, head, lbuf, "OLD", type);
  auto failed = [&](const std::string& what) {
    abandon("Cannot copy the header words of " + from.name() + " into " + to + " (" + what + ")");
  };
  if (num == 0) failed("open");
  const std::int64_t locations = head.idat(2) + 1;
  for (std::int64_t loc = 1; loc <= locations; ++loc) {
    const std::int64_t at = std::clamp<std::int64_t>(sourceOf ? sourceOf(loc) : loc, 1, from.images());
    const kx::Idat& src = source[static_cast<std::size_t>(at - 1)];
    kx::Idat out = head;
    std::string t(4, ' '), title(80, ' '), history(228, ' ');
    kx::read_head(num, loc, out, t, title, history);
    if (num == 0) failed("header " + std::to_string(loc));
    for (std::int64_t n : words) out.idat(n) = src.idat(n);
    if (pixelScale != 1.0 && std::find(words.begin(), words.end(), kWordPixsize) != words.end())
      out.set_dat(kWordPixsize, src.dat(kWordPixsize) * pixelScale);
    kx::write_head(num, loc, out, t, title, "", "OLD", history);
    if (num == 0) failed("header " + std::to_string(loc));
  }
  kx::closeim(num, head);
  if (num == 0) failed("close");
}

const AutoValues& Run::autoValues() {
  if (!auto_) {
    const char* root = std::getenv("KORVEX_ROOT");
    if (root == nullptr || *root == '\0') fail("KORVEX_ROOT is not set: no defaults file for " + name_);
    const std::string path = std::string(root) + "/zuno/" + name_ + ".auto";
    AutoValues values;
    std::string error;
    if (!readAutoFile(path, values, error)) fail("Defaults file " + path + ": " + error);
    auto_ = std::move(values);
  }
  return *auto_;
}

// ---- Defaults files ------------------------------------------------------------------------------

// The front end's line rule (shell/auto_line.h).
AutoValues AutoValues::parse(const std::string& text) {
  AutoValues v;
  v.entries_ = autoValuesEntries(text);
  return v;
}

std::string AutoValues::text(const std::string& key, const std::string& fallback) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? fallback : it->second;
}

double AutoValues::real(const std::string& key, double fallback) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

std::int64_t AutoValues::integer(const std::string& key, std::int64_t fallback) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? fallback : static_cast<std::int64_t>(std::strtoll(it->second.c_str(), nullptr, 10));
}

bool readAutoFile(const std::string& path, AutoValues& values, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "not found";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    error = "cannot be read";
    return false;
  }
  values = AutoValues::parse(text.str());
  return true;
}

// ---- Input pairs ---------------------------------------------------------------------------------

InputPair::InputPair(const Run& run, const std::string& name) : run_(run), name_(name) {
  if (name.empty()) run.fail("No input image file given");
  first_.idat(99) = 1;  // READONLY
  std::string type(4, ' ');
  std::int64_t lbuf = 0;
  kx::openim(num_, name, first_, lbuf, "OLD", type);
  if (num_ == 0) run.fail("Cannot open the input image file " + name);
  type_ = std::string(kx::uib_text::stripped(type));
  if (lines() < 1 || pixels() < 1 || images() < 1) run.fail("The input image file " + name + " holds no image");
}

InputPair::~InputPair() {
  if (num_ != 0) kx::closeim(num_, first_);
}

void InputPair::checkLocation(std::int64_t loc) const {
  if (num_ == 0) run_.fail("The input image file " + name_ + " cannot be read any more");
  if (loc < 1 || loc > images())
    run_.fail("Location " + std::to_string(loc) + " of " + name_ + " outside 1 to " + std::to_string(images()));
}

bool InputPair::readHeader(std::int64_t loc, kx::Idat& h) {
  if (num_ == 0 || loc < 1 || loc > images()) return false;
  h = first_;
  std::string type(4, ' '), title(80, ' '), history(228, ' ');
  kx::read_head(num_, loc, h, type, title, history);
  return num_ != 0;
}

kx::Idat InputPair::header(std::int64_t loc) {
  checkLocation(loc);
  kx::Idat h;
  if (!readHeader(loc, h)) run_.fail("Cannot read the header of location " + std::to_string(loc) + " of " + name_);
  return h;
}

double InputPair::word(std::int64_t n, std::int64_t loc) {
  if (n < 1 || n > kx::kIdatSlots) run_.fail("No header word " + std::to_string(n));
  const kx::IdatType t = kx::idat_slot_type(n);
  if (t == kx::IdatType::CHAR) run_.fail("Header word " + std::to_string(n) + " holds text");
  const kx::Idat h = header(loc);
  return t == kx::IdatType::REAL ? h.dat(n) : static_cast<double>(h.idat(n));
}

std::vector<double> InputPair::image(std::int64_t loc) {
  checkLocation(loc);
  const std::int64_t values = lines() * pixels() * (type_.rfind("COMP", 0) == 0 ? 2 : 1);
  std::vector<double> data(static_cast<std::size_t>(values));
  kx::read_imag(num_, loc, type_, first_, std::span<double>(data));
  if (num_ == 0) run_.fail("Cannot read location " + std::to_string(loc) + " of " + name_);
  return data;
}

Stats statsOf(const std::vector<double>& values) {
  Stats s;
  s.min = std::numeric_limits<double>::infinity();
  s.max = -s.min;
  double sum = 0;
  std::int64_t n = 0;
  for (double x : values) {
    if (!std::isfinite(x)) continue;
    s.min = std::min(s.min, x);
    s.max = std::max(s.max, x);
    sum += x;
    ++n;
  }
  if (n == 0) return Stats{};
  s.average = sum / static_cast<double>(n);
  double sq = 0;
  for (double x : values)
    if (std::isfinite(x)) sq += (x - s.average) * (x - s.average);
  s.sigma = std::sqrt(sq / static_cast<double>(n));
  return s;
}

OutputPair::OutputPair(Run& run, std::string name, std::int64_t lines, std::int64_t pixels)
    : run_(run), name_(std::move(name)), count_(lines * pixels) {
  idat_.idat(13) = lines;
  idat_.idat(14) = pixels;
  idat_.idat(61) = 1;
  idat_.idat(4) = 1;
  std::string type = "REAL";
  std::int64_t lbuf = 0;
  kx::openim(num_, name_, idat_, lbuf, "UNKNOWN", type);
  if (num_ == 0) failed("open");
  kx::put_into_idat_type(idat_, "REAL");
}

OutputPair::OutputPair(Run& run, std::string name, std::int64_t lines, std::int64_t pixels, std::int64_t sections,
                       std::int64_t volumes)
    : OutputPair(run, std::move(name), lines, pixels) {
  if (sections < 1 || volumes < 1) failed("size");
  images_ = sections * volumes;
  idat_.idat(61) = sections;
  idat_.idat(62) = volumes;
}

OutputPair::~OutputPair() {
  if (num_ != 0) kx::closeim(num_, idat_);
}

void OutputPair::write(const std::vector<double>& data) {
  if (static_cast<std::int64_t>(data.size()) != count_) failed("size");
  const Stats s = statsOf(data);
  idat_.set_dat(kWordAverage, s.average);
  idat_.set_dat(kWordSigma, s.sigma);
  idat_.set_dat(kWordMax, s.max);
  idat_.set_dat(kWordMin, s.min);
  ++loc_;
  kx::write_imag(num_, loc_, idat_, data);
  if (num_ == 0) failed("data");
  kx::write_head(num_, loc_, idat_, "REAL", run_.name() + " " + name_ + " " + std::to_string(loc_), run_.name(), "NEW", "");
  if (num_ == 0) failed("header");
}

void OutputPair::setWord(std::int64_t n, std::int64_t value) {
  if (n < 1 || n > kx::kIdatSlots || layoutWord(n) || kx::idat_slot_type(n) != kx::IdatType::INTG)
    failed(("header word " + std::to_string(n)).c_str());
  idat_.idat(n) = value;
}

void OutputPair::setRealWord(std::int64_t n, double value) {
  if (n < 1 || n > kx::kIdatSlots || layoutWord(n) || kx::idat_slot_type(n) != kx::IdatType::REAL ||
      !std::isfinite(value))
    failed(("header word " + std::to_string(n)).c_str());
  idat_.set_dat(n, value);
}

void OutputPair::close() {
  if (images_ != 0 && loc_ != images_) failed("size");
  kx::closeim(num_, idat_);
  if (num_ == 0) failed("close");
  num_ = 0;
  run_.written(name_);
  run_.log("@PAIR: " + name_);
}

void OutputPair::failed(const char* what) {
  if (num_ != 0) kx::closeim(num_, idat_);
  num_ = 0;
  std::int64_t ierr = 0;
  kx::delete_image_files(name_, ierr);
  run_.fail(std::string("Cannot write the image pair ") + name_ + " (" + what + ")");
}

int parallelRank() {
  for (const char* var : {"OMPI_COMM_WORLD_RANK", "PMI_RANK"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    char* end = nullptr;
    errno = 0;
    const long r = std::strtol(v, &end, 10);
    return (*end == '\0' && errno == 0 && r >= 0 && r <= std::numeric_limits<int>::max()) ? static_cast<int>(r) : -1;
  }
  return -1;
}

namespace {

// The environment entry by which a parallel run's ranks learn the program that started their
// launcher: its process id.
constexpr const char* kStarterVariable = "KORVEX_PARALLEL_STARTER";

// A rank whose run was started by a stand-in watches that program from a thread of its own: when
// it ends, the rank stops its launcher (which stops the other ranks) and ends.
void endWithStarter(pid_t launcher) {
  const char* text = std::getenv(kStarterVariable);
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  errno = 0;
  const long starter = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || starter <= 1 || starter > std::numeric_limits<pid_t>::max()) return;
  const int watched = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(starter), 0));
  const auto stop = [launcher] {
    ::kill(launcher, SIGTERM);
    ::_exit(1);
  };
  if (watched < 0) {
    if (errno == ESRCH) stop();
    return;
  }
  std::thread([watched, stop] {
    struct pollfd p {};
    p.fd = watched;
    p.events = POLLIN;
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    stop();
  }).detach();
}

// Writes the answers of the run to an answer file and runs the program's parallel form on it.
[[noreturn]] void runParallel(Run& run, const StandinProgram& program, std::int64_t processes) {
  const std::string file = run.prefix() + run.name() + "_parallel.zuno";
  // Each code once, with its last answer: the file is looked up by code, first line first.
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [code, value] : run.answers()) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == code; });
    if (it == lines.end()) lines.emplace_back(code, value);
    else it->second = value;
  }
  std::string text;
  for (const auto& [code, value] : lines) text += code + ": " + value + "\n";
  // A new file renamed into the name's place: a link or a file someone put there is replaced,
  // never written through.
  if (kx::write_replacing_file(file, [&](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
      }) != kx::replace_status::ok)
    run.fail("Cannot write the answer file " + file + " of the parallel run");
  run.log("@PARALLEL: " + std::to_string(processes));
  ::setenv(kStarterVariable, std::to_string(::getpid()).c_str(), 1);
  std::fflush(nullptr);
  std::int64_t ierr = 0;
  kx::zuno_run_program_mpi(program.progname, file, true, processes, false, ierr);
  std::remove(file.c_str());
  if (ierr != 0) run.fail("The parallel run of " + run.name() + " failed");
  kx::stop_process(0);
}

}  // namespace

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

  // A rank ends with its launcher, however the launcher ends (an Abort may kill it before it
  // could stop its ranks): no rank is left working for a run that is gone. The launcher in turn
  // ends with the program that started it (ended by a signal, it cannot stop the launcher itself).
  // Only rank 0 prints: the others' print-out would repeat its own, line for line.
  if (const int rank = parallelRank(); rank >= 0) {
    const pid_t launcher = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != launcher) ::_exit(1);
    endWithStarter(launcher);
    if (rank > 0) {
      const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) {
        ::dup2(null, 1);
        ::close(null);
      }
    }
  }
  // The head of the run's record in one write: the ranks of a parallel run start at once and
  // append to the same transcript, and a reader gives each line to the run above it.
  std::string record = "@RUN: " + std::to_string(::getpid());
  record += "\n@ARGV0: " + escaped(argc > 0 ? argv[0] : "");
  for (int i = 1; i < argc; ++i) record += "\n@ARG: " + escaped(argv[i]);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) record += "\n@ENV: " + escaped(*e);
  record += std::string("\n@TTY: ") + (::isatty(0) ? "yes" : "no");
  run.log(record);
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

  // The end-of-answers rule holds for answers typed at the terminal.
  g_terminal_answers = kx::uib4.interactive && !kx::uib4.batch && !kx::uib4.gui_wrapper && kx::uib7.lun_zuno_in == 0;
  const bool head = c.zuno_head.value_or(program.zuno_head);
  if (program.numbered) {
    if (head) run.zunoHead();
    // Without a count the questions go on until the answer "*" ends the run.
    g_star_ends_questions = !c.questions;
    for (std::int64_t i = 1; !c.questions || i <= *c.questions; ++i)
      run.ask("QUESTION_" + std::to_string(i), "Answer " + std::to_string(i) + " [?]");
  } else if (program.dialogue) {
    if (head && program.head_after == 0) run.zunoHead();
    program.dialogue(run);
  } else {
    for (std::size_t i = 0; i < program.questions.size(); ++i) {
      if (head && i == program.head_after) run.zunoHead();
      const Question& q = program.questions[i];
      if (!q.when || q.when(run)) run.ask(q.code, q.text);
    }
    if (head && program.head_after >= program.questions.size()) run.zunoHead();
  }
  if (head && !run.head_done_) run.fail("The head GUI_MODE, prefix and project file was never asked");
  if (c.project) run.project_ = *c.project;
  // In the recording modes of a job script the program records its answers here and stops.
  kx::enduib();

  if (c.child >= 0) startChildren(run, c.child);
  sleepSeconds(c.wait);
  if (c.error) run.fail(*c.error);
  if (c.error_go_on) kx::uib_write_itout("**ERROR: " + *c.error_go_on, 1, 1, "ERROR");
  if (g_terminal_answers) run.closingStar();

  if (const int rank = parallelRank(); rank >= 0) {
    run.log("@RANK: " + std::to_string(rank));
    if (rank > 0) kx::stop_process(0);
  } else if (program.parallel && kx::uib7.lun_zuno_in == 0) {
    if (const std::int64_t n = program.parallel(run); n > 0) runParallel(run, program, n);
  }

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

bool answerNumber(const std::string& text, double& value) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(s, &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  return end != s && *end == '\0' && errno == 0 && std::isfinite(value);
}

double realAnswer(Run& run, const std::string& code) {
  double v = 0;
  if (!answerNumber(run.answer(code), v))
    run.fail("The answer to " + code + " is not a number: \"" + run.answer(code) + "\"");
  return v;
}

std::pair<double, double> pairAnswer(Run& run, const std::string& code) {
  const std::string text = run.answer(code);
  const std::size_t comma = text.find(',');
  double a = 0, b = 0;
  if (comma == std::string::npos || !answerNumber(text.substr(0, comma), a) || !answerNumber(text.substr(comma + 1), b))
    run.fail("The answer to " + code + " is not given as two numbers a,b: \"" + text + "\"");
  return {a, b};
}

}  // namespace standin
