// The control file of a stand-in: one directive a line.
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/standin.h"

namespace standin {
namespace {

// The result is a view into the caller's characters, not a copy, so it must not outlive the text
// it was cut from. The casts to unsigned char are needed because std::isspace is undefined for
// negative values, which bytes above 127 can give as plain char.
std::string_view strip(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Each round skips blanks up to i, then runs j to the end of the word, so several blanks in a row
// make no empty words.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    // Blanks at the end of the text leave i and j both at its end; without this test they would
    // add an empty word.
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The number must fill the whole stripped text: "12" passes, "12x" and "+12" do not, and a value
// too large for 64 bits comes back as an error code. The range is tested after the conversion has
// stored its result, so `out` may hold a refused number when the answer is false.
bool integer(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  s = strip(s);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= lo && out <= hi;
}

// Seconds: a non-negative decimal number of at most a day.
bool seconds(std::string_view s, double& out) {
  s = strip(s);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // std::from_chars also reads "inf" and "nan"; the two comparisons turn both away, since a NaN
  // fails every ordering test.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0 && out <= 86400;
}

}  // namespace

// Takes a name in either case, with or without SIG, or a number from 1 to 64: "sigterm" becomes
// "SIGTERM", then "TERM", and is found in the table, while "15" falls through to integer(). Zero
// means that nothing matched, so callers must test for it before using the result.
int signalNumber(const std::string& word) {
  static const struct {
    const char* name;
    int number;
  } names[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"ABRT", SIGABRT},
               {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},
               {"TERM", SIGTERM}, {"SEGV", SIGSEGV}, {"BUS", SIGBUS},   {"FPE", SIGFPE},
               {"KILL", SIGKILL}, {"CHLD", SIGCHLD}, {"CONT", SIGCONT}, {"STOP", SIGSTOP},
               {"TSTP", SIGTSTP}, {"TTIN", SIGTTIN}, {"TTOU", SIGTTOU}, {"XCPU", SIGXCPU}};
  std::string w = word;
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w.rfind("SIG", 0) == 0) w.erase(0, 3);
  for (const auto& n : names) {
    if (w == n.name) return n.number;
  }
  std::int64_t v = 0;
  if (integer(w, 1, 64, v)) return static_cast<int>(v);
  return 0;
}

// Stops at the first bad line, with `error` set and `c` keeping whatever the lines before it
// stored. A repeated directive overwrites its single value, whereas IGNORE, KEY and PAIR add to
// their lists.
bool parseControl(const std::string& text, Control& c, std::string& error) {
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; `start` then lands one past the size, which ends the
    // loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line = strip(std::string_view(text).substr(start, end - start));
    start = end + 1;
    // Counted before blank lines and # lines are skipped, so that the number in a message is the
    // line's place in the text.
    ++number;
    if (line.empty() || line.front() == '#') continue;

    // Returns false itself, so that a directive can set the message and leave in one statement.
    auto bad = [&](std::string_view why) {
      error = "line " + std::to_string(number) + " (" + std::string(line) + "): " + std::string(why);
      return false;
    };
    // Only the first colon divides the line, so a value may hold more of them: "ERROR: a: b" gives
    // the text "a: b".
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bad("no \"DIRECTIVE:\"");
    const std::string_view d = strip(line.substr(0, colon));
    const std::string_view v = strip(line.substr(colon + 1));
    std::int64_t n = 0;

    if (d == "ERROR" || d == "ERROR_GO_ON" || d == "ERROR_REASK") {
      if (v.empty()) return bad("no message text");
      (d == "ERROR" ? c.error : d == "ERROR_GO_ON" ? c.error_go_on : c.error_reask) = std::string(v);
    } else if (d == "EXIT") {
      if (!integer(v, 0, 255, n)) return bad("an exit status is 0 to 255");
      c.exit_status = static_cast<int>(n);
    } else if (d == "SIGNAL") {
      const int s = signalNumber(std::string(v));
      if (s == 0 || s == SIGSTOP || s == SIGCONT || s == SIGCHLD) return bad("not a signal that ends a program");
      c.signal = s;
    } else if (d == "WAIT" || d == "CHILD" || d == "PAUSE") {
      double s = 0;
      if (!seconds(v, s)) return bad("seconds are a number from 0 to 86400");
      (d == "WAIT" ? c.wait : d == "CHILD" ? c.child : c.pause) = s;
    } else if (d == "IGNORE") {
      const std::vector<std::string> w = words(v);
      if (w.empty()) return bad("no signal named");
      for (const std::string& name : w) {
        const int s = signalNumber(name);
        // The system lets no process ignore SIGKILL or SIGSTOP, so they are refused here along
        // with unknown names.
        if (s == 0 || s == SIGKILL || s == SIGSTOP) return bad("cannot ignore " + name);
        c.ignore.push_back(s);
      }
    } else if (d == "PRINT_BEFORE") {
      if (!integer(v, 0, 1LL << 30, n)) return bad("a byte count is 0 to 1073741824");
      c.print_before = n;
    } else if (d == "ROUNDS") {
      if (!integer(v, 1, 10000, n)) return bad("rounds are 1 to 10000");
      c.rounds = n;
    } else if (d == "QUESTIONS") {
      if (!integer(v, 0, 100000, n)) return bad("a question count is 0 to 100000");
      c.questions = n;
    } else if (d == "KEY") {
      // `v` is already stripped, so a blank found here has text after it and the value cannot be
      // empty. Blanks inside the value stay: "KEY: A b c" gives "A" and "b c".
      const std::size_t blank = v.find_first_of(" \t");
      if (blank == std::string_view::npos) return bad("KEY needs a code and a value");
      c.keys.emplace_back(std::string(v.substr(0, blank)), std::string(strip(v.substr(blank))));
    } else if (d == "PAIR") {
      const std::vector<std::string> w = words(v);
      PairRequest p;
      // Two words would be nx without ny, so only one, three or four are accepted. Sizes and
      // counts left out keep the defaults of PairRequest.
      if (w.empty() || w.size() == 2 || w.size() > 4) return bad("PAIR: name [nx ny [n]]");
      p.name = w[0];
      if (w.size() >= 3 && (!integer(w[1], 1, 4096, p.nx) || !integer(w[2], 1, 4096, p.ny)))
        return bad("sizes are 1 to 4096");
      if (w.size() == 4 && !integer(w[3], 1, 1000, p.n)) return bad("a section count is 1 to 1000");
      c.pairs.push_back(p);
    } else if (d == "PROJECT") {
      if (v.empty()) return bad("no project file named");
      c.project = std::string(v);
    } else if (d == "ZUNO_HEAD") {
      if (v != "YES" && v != "NO") return bad("ZUNO_HEAD is YES or NO");
      c.zuno_head = v == "YES";
    } else {
      return bad("unknown directive");
    }
  }
  return true;
}

}  // namespace standin
