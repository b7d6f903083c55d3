// Test driver for the answer-line editor: runs one reader per argument, in order, and prints
// what it returned on a marker line of its own.
//   yn=QUESTION                  read_answer_tecla
//   num=QUESTION                 read_input_ir_tecla
//   opt=QUESTION                 read_input_ch_tecla (options "A", "B")
//   file=QUESTION|PROMPT|EXT     read_filename_tecla with the lengths of QUESTION and EXT
//   cmd=PROMPT                   read_korvex_command_tecla with the length of PROMPT
//   search=TEXT                  search_commands_tecla with mode 1
//   open                         opens "kx:commands.dat" for direct access, read-only (unit 88)
//   sleep=SECONDS                prints "KXEDIT sleeping" and sleeps
//   line                         reads one line plainly from unit 5: "KXEDIT line ios=<ios> answer=<text>"
// A reader prints "KXEDIT <kind> len=<n> answer=<text>" with the returned text (its line end
// shown as "\n"). Length -1 makes the driver read one line plainly from unit 5, as the question
// routines do, and print "KXEDIT <kind> plain ios=<ios> answer=<text>".
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/tecla_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"

namespace {

std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

void report(const std::string& kind, const std::string& answer, std::int64_t length) {
  if (length >= 0) {
    const auto n = static_cast<std::size_t>(length);
    kx::write_line(6, "KXEDIT " + kind + " len=" + std::to_string(length) +
                          " answer=" + shown(answer.substr(0, n)));
  } else {
    std::string line(512, ' ');
    std::int64_t ios = 0;
    kx::read_line(5, line, ios);
    kx::write_line(6, "KXEDIT " + kind + " plain ios=" + std::to_string(ios) + " answer=" + trimmed(line));
  }
  kx::flush_all_units();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string kind = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    std::string answer(512, ' ');
    std::int64_t length = -1;
    bool available = false;
    kx::is_tecla_available(available);
    if (kind == "yn") {
      kx::read_answer_tecla(answer, value, length);
    } else if (kind == "num") {
      kx::read_input_ir_tecla(answer, value, length);
    } else if (kind == "opt") {
      const std::array<std::string, 2> options{"A", "B"};
      kx::read_input_ch_tecla(options, 2, 1, answer, value, length);
    } else if (kind == "file") {
      const auto parts = split(value);
      if (parts.size() != 3) return 2;
      kx::read_filename_tecla(parts[0], static_cast<std::int64_t>(parts[0].size()), answer, length,
                              parts[1], parts[2], static_cast<std::int64_t>(parts[2].size()));
    } else if (kind == "cmd") {
      kx::read_korvex_command_tecla(answer, value, length, static_cast<std::int64_t>(value.size()));
    } else if (kind == "search") {
      std::string text(80, ' ');
      text.replace(0, value.size(), value);
      std::int64_t count = static_cast<std::int64_t>(value.size());
      std::int64_t matches = 0;
      kx::search_commands_tecla(text, count, matches, 1);
      kx::write_line(6, "KXEDIT search matches=" + std::to_string(matches) + " count=" +
                            std::to_string(count) + " text=" + trimmed(text));
      kx::flush_all_units();
      continue;
    } else if (kind == "open") {
      std::string name(512, ' ');
      kx::lognames("kx:commands.dat", name);
      std::int64_t unit = 88;
      std::int64_t ierr = 0;
      kx::open_direct(unit, name, "OLD", 72, 0, true, ierr);
      kx::write_line(6, "KXEDIT open unit=" + std::to_string(unit) + " ierr=" + std::to_string(ierr));
      kx::flush_all_units();
      continue;
    } else if (kind == "line") {
      std::string line(512, ' ');
      std::int64_t ios = 0;
      kx::read_line(5, line, ios);
      kx::write_line(6, "KXEDIT line ios=" + std::to_string(ios) + " answer=" + trimmed(line));
      kx::flush_all_units();
      continue;
    } else if (kind == "sleep") {
      kx::write_line(6, "KXEDIT sleeping");
      kx::flush_all_units();
      ::sleep(static_cast<unsigned>(std::atoi(value.c_str())));
      continue;
    } else {
      std::fputs("usage: kx_editdrv yn=Q|num=Q|opt=Q|file=Q|P|EXT|cmd=P|search=T|open|line|sleep=S ...\n", stderr);
      return 2;
    }
    report(kind, answer, length);
  }
  kx::flush_all_units();
  return 0;
}
