// The pieces of a job-script block: shell words, the recorded command line, the short program
// name, the block header, and which answers a block can hold.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogue/uib_run.h"

namespace {

// What /bin/sh makes of a command line: each word it passes to printf, one a line.
std::string shell_words(const std::string& line) {
  const std::string cmd = "printf '[%s]\\n' " + line;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(UibRun, ShellWordsReachTheProgramUnchanged) {
  const std::vector<std::string> words = {
      "plain/path-1.e", "with blank", "it's", "\"dq\"", "$(touch pwned)", "`id`", "$HOME", "a;b|c&d",
      "~", "*", "!!", "back\\slash", "tab\there", "line\nend", "'", "''",
  };
  for (const std::string& w : words) {
    EXPECT_EQ(shell_words(kx::uib_shell_word(w)), "[" + w + "]\n") << w;
  }
  EXPECT_EQ(shell_words(kx::uib_shell_word("")), "[]\n");
}

TEST(UibRun, PlainWordsStandAsTheyAre) {
  const struct {
    const char* word;
    const char* shell;
  } cases[] = {
      {"/opt/x/fx2fx/fx2fx.e", "/opt/x/fx2fx/fx2fx.e"},
      {"CODE", "CODE"},
      {"a=b,c:d@e%f+g", "a=b,c:d@e%f+g"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\"'\"'s'"},
      {"$x", "'$x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(kx::uib_shell_word(c.word), c.shell) << c.word;
}

TEST(UibRun, RecordedCommandLine) {
  EXPECT_EQ(kx::uib_command_line("/p/prog.e", "", ""), "/p/prog.e");
  EXPECT_EQ(kx::uib_command_line("/p/prog.e", "CODE", ""), "/p/prog.e CODE");
  EXPECT_EQ(kx::uib_command_line("/p/prog.e", "CODE", "a b"), "/p/prog.e CODE 'a b'");
  // An empty first argument keeps its place before the second.
  EXPECT_EQ(kx::uib_command_line("/p/prog.e", "", "X"), "/p/prog.e '' X");
  EXPECT_EQ(shell_words(kx::uib_command_line("/my dir/prog.e", "", "$(x)")), "[/my dir/prog.e]\n[]\n[$(x)]\n");
}

TEST(UibRun, ShortProgramName) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/opt/x/fx2fx/fx2fx.e", "fx2fx"},
      {"fx2fx.e", "fx2fx"},
      {"  /opt/x/volcmp.e  ", "volcmp"},
      {"/opt/x/kx_rundrv", "kx_rund"},  // two characters go whether or not the name ends in ".e"
      {"/opt/x/a", ""},
      {"/opt/x/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kx::uib_short_program_name(c.path), c.name) << c.path;
  EXPECT_EQ(kx::uib_short_program_name("/d/" + std::string(100, 'p') + ".e"), std::string(80, 'p'));
}

TEST(UibRun, BlockHeader) {
  const auto h = kx::uib_block_header("fx2fx", "/opt/x/fx2fx/fx2fx.e");
  EXPECT_EQ(h[0], "echo \"! \"");
  EXPECT_EQ(h[0].size(), 9u);
  EXPECT_EQ(h[1], "echo \"! KORVEX program: fx2fx " + std::string(48, '-') + "\" ");
  EXPECT_EQ(h[1].size(), 80u);
  EXPECT_EQ(h[2], h[0]);
  EXPECT_EQ(h[3], "/opt/x/fx2fx/fx2fx.e <<'EOF'");

  // A name longer than the dashes leave room for: no dashes.
  EXPECT_EQ(kx::uib_block_header(std::string(60, 'n'), "p")[1], "echo \"! KORVEX program: " + std::string(60, 'n') + " \" ");

  // The echo line stays a plain comment for the shell whatever the program is called.
  const std::string odd = "a$(touch pwned)`id`\"q\\";
  const auto o = kx::uib_block_header(odd, "p");
  EXPECT_EQ(shell_words(o[1].substr(5)), "[! KORVEX program: " + odd + " " + std::string(53 - odd.size(), '-') + "]\n");
}

TEST(UibRun, AnswersABlockCanHold) {
  const struct {
    std::string answer;
    bool fits;
  } cases[] = {
      {"EOF", false},         {"  EOF   ", false},   {"EOF\r", false},     {"a\nEOF", false},
      {std::string("a\0b", 3), false},                {"EOF2", true},       {"eof", true},
      {"'EOF'", true},        {"x EOF", true},       {"", true},           {"$(touch x) 'q' \"d\"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(kx::uib_answer_fits_script(c.answer), c.fits) << c.answer;
}

}  // namespace
