// Reads the transcript a stand-in appends to ".standin_<name>.log" in its working directory, for
// tests in C++ (header only, the standard library alone: tests of the front end include it too).
//
//   auto runs = standinlog::read(dir + "/.standin_halvorn.log");
//   const standinlog::Run& last = runs.back();
//   last.answers    // {code, answer} in the order taken
//   last.env        // NAME -> value of every environment entry
//   last.mode       // "interactive", "batch", "accumulate", "shadow", "gui-wrapper"
//   last.exited, last.status, last.signal   // how the run ended (none: still running or killed)
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace standinlog {

struct Run {
  long pid = 0;
  std::string argv0;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  bool tty = false;
  std::string mode;
  std::vector<std::pair<std::string, std::string>> answers;
  std::vector<std::pair<std::string, std::string>> events;  // CHILD, GRANDCHILD, KEY, PAIR, PLT
  bool exited = false;   // "@EXIT: n" seen
  int status = -1;
  int signal = 0;        // "@SIGNAL: n" seen

  // The last answer of a code, empty when there is none.
  std::string answer(const std::string& code) const {
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
      if (it->first == code) return it->second;
    return {};
  }
  std::vector<std::string> eventValues(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : events)
      if (n == name) out.push_back(v);
    return out;
  }
};

inline std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Every run of the transcript, oldest first; empty when the file does not exist.
inline std::vector<Run> read(const std::string& path) {
  std::vector<Run> runs;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t sep = line.find(": ");
    const std::string key = sep == std::string::npos ? line : line.substr(0, sep);
    const std::string value = sep == std::string::npos ? std::string() : line.substr(sep + 2);
    if (key == "@RUN") {
      runs.emplace_back();
      runs.back().pid = std::stol(value);
      continue;
    }
    if (runs.empty()) continue;
    Run& r = runs.back();
    if (key == "@ARGV0") r.argv0 = unescape(value);
    else if (key == "@ARG") r.args.push_back(unescape(value));
    else if (key == "@ENV") {
      const std::string e = unescape(value);
      const std::size_t eq = e.find('=');
      r.env[e.substr(0, eq)] = eq == std::string::npos ? std::string() : e.substr(eq + 1);
    } else if (key == "@TTY") r.tty = value == "yes";
    else if (key == "@MODE") r.mode = value;
    else if (key == "@EXIT") {
      if (!r.exited && r.signal == 0) {
        r.exited = true;
        r.status = std::stoi(value);
      }
    } else if (key == "@SIGNAL") {
      r.signal = std::stoi(value);
      r.exited = false;
    } else if (!key.empty() && key[0] == '@') r.events.emplace_back(key.substr(1), value);
    else r.answers.emplace_back(key, value);
  }
  return runs;
}

}  // namespace standinlog
