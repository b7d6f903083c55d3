// Answer-line editing: the file filter and prompt texts of the file-name reader, the command
// look-up behind TAB in the command shell, and the faces in a parallel run. The readers on a
// terminal are exercised through kx_editdrv (test_line_editing.py).
#include "base/tecla_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// ---- file filter ---------------------------------------------------------------------------------

struct FilterCase {
  const char* ext;
  const char* name;
  bool passes;
};

TEST(TeclaFileFilter, ExtensionTable) {
  // The .jpg and .tif filters also take .jpeg and .tiff, the case of letters counts, and an ending
  // alone, such as ".jpg", does not pass. !KXPLT! takes b.plt, which !KX! turns down. A filter of
  // one blank is treated like any other ending: "a " passes and "a" does not.
  const FilterCase cases[] = {
      {".jpg", "a.jpg", true},      {".jpg", "a.jpeg", true},     {".jpg", ".jpg", false},
      {".jpg", "a.JPG", false},     {".jpg", "a.tif", false},     {".tif", "b.tiff", true},
      {".tif", "b.tif", true},      {".tif", ".tif", false},      {"!KX!", "a.hed", true},
      {"!KX!", "a.img", true},      {"!KX!", "b.plt", false},     {"!KX!", ".hed", false},
      {"!KXPLT!", "b.plt", true},   {"!KXPLT!", "a.img", true},   {"!KXPLT!", "a.txt", false},
      {"!ALL!", "x", true},         {"!IMPORT!", "", true},       {".???", "x", true},
      {"!.???", "x", true},         {"! !", "x", true},           {"!NOEXT!", "x", true},
      {"!EDIT!", "x", true},        {"!FOF!", "x", true},         {".spi", "x.spi", true},
      {".spi", ".spi", false},      {".spi", "x.SPI", false},     {".spi", "x.spix", false},
      {" ", "a", false},            {" ", "a ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tecla_file_passes(c.ext, c.name), c.passes) << c.ext << " / " << c.name;
}

// ---- prompt texts of the file-name reader ------------------------------------------------------------

std::string repeat(char c, std::size_t n) { return std::string(n, c); }
// s may have at most 50 characters; with more, the unsigned subtraction wraps round and the string
// constructor throws.
std::string pad50(const std::string& s) { return s + std::string(50 - s.size(), ' '); }

TEST(TeclaFilePrompts, ShortQuestionKeepsThePrompt) {
  // The text arrives with its 39 blanks, 50 characters in all, which is why the prompt is compared
  // in padded form; a shorter text such as "prompt" further down is not padded.
  const auto p = tecla_file_prompts("Input image", 11, "Input image" + repeat(' ', 39));
  EXPECT_EQ(p.file_prompt, pad50("Input image") + " : ");
  EXPECT_EQ(p.new_file_prompt, p.file_prompt);
  EXPECT_EQ(p.prompt_suffix, "\n");
  // The prompt text is cut after 50 characters, and only the given length of the question counts.
  const auto q = tecla_file_prompts(repeat('q', 200), 50, repeat('p', 60));
  EXPECT_EQ(q.file_prompt, repeat('p', 50) + " : ");
  EXPECT_EQ(q.prompt_suffix, "\n");
}

TEST(TeclaFilePrompts, LongQuestionIsCutIntoPiecesOf50) {
  std::string q120 = repeat('a', 50) + repeat('b', 50) + repeat('c', 20);
  // The pieces before the last go to the suffix, and the last, padded to 50, becomes the prompt
  // for a new file: 120 splits into 50, 50 and 20. file_prompt comes from the third argument
  // alone.
  auto p = tecla_file_prompts(q120, 120, "prompt");
  EXPECT_EQ(p.prompt_suffix, repeat('a', 50) + repeat('b', 50));
  EXPECT_EQ(p.new_file_prompt, pad50(repeat('c', 20)) + " : ");
  EXPECT_EQ(p.file_prompt, "prompt : ");

  // A length that is a multiple of 50 leaves a full last piece.
  p = tecla_file_prompts(repeat('a', 50) + repeat('b', 50), 100, "prompt");
  EXPECT_EQ(p.prompt_suffix, repeat('a', 50));
  EXPECT_EQ(p.new_file_prompt, repeat('b', 50) + " : ");
}

TEST(TeclaFilePrompts, BracketedDefaultIsShownByItself) {
  // Short text before the "[": one padded piece; the bracket part is the prompt; the rest is hidden.
  const std::string before = "Output image file ";                  // 18 characters
  const std::string bracket = "[" + repeat('d', 40) + "]";         // 42 characters
  // 67 is 18 + 42 + 7: the length covers " hidden" too, yet that text shows up in neither result.
  auto p = tecla_file_prompts(before + bracket + " hidden", 67, "x");
  EXPECT_EQ(p.prompt_suffix, pad50(before));
  EXPECT_EQ(p.new_file_prompt, pad50(bracket) + " : ");

  // Long text before the "[": the character just before it is dropped; a long bracket part is cut.
  const std::string long_before = repeat('t', 60) + " ";            // 61 characters
  const std::string long_bracket = "[" + repeat('e', 68) + "]";     // 70 characters
  // 131 is 61 + 70. Of the 61 characters the last is dropped, leaving pieces of 50 and 10; the
  // bracket part is cut into 50, which joins the suffix, and 20, which is the prompt.
  p = tecla_file_prompts(long_before + long_bracket, 131, "x");
  EXPECT_EQ(p.prompt_suffix, repeat('t', 50) + pad50(repeat('t', 10)) + long_bracket.substr(0, 50));
  EXPECT_EQ(p.new_file_prompt, pad50(long_bracket.substr(50)) + " : ");

  // 51 characters before the "[": exactly one piece of 50, no padded rest.
  p = tecla_file_prompts(repeat('t', 50) + "x[d]", 54, "x");
  // The x is the character dropped before the bracket, and the remaining 50 leave no empty piece
  // of blanks behind them.
  EXPECT_EQ(p.prompt_suffix, repeat('t', 50));
  EXPECT_EQ(p.new_file_prompt, pad50("[d]") + " : ");
}

TEST(TeclaFilePrompts, ClosingBracketBeforeOpeningIsNoPair) {
  // With no pair, the question is cut by length alone, into 50 and 15 characters.
  const std::string q = repeat('a', 30) + "] " + repeat('b', 30) + " [c";  // 65 characters
  const auto p = tecla_file_prompts(q, 65, "x");
  EXPECT_EQ(p.prompt_suffix, q.substr(0, 50));
  EXPECT_EQ(p.new_file_prompt, pad50(q.substr(50)) + " : ");
}

// ---- command look-up --------------------------------------------------------------------------------

std::string record(const std::string& text) { return text + std::string(72 - text.size(), ' '); }

// A working directory and an installation root holding a small command dictionary.
class TeclaCommands : public testing::Test {
 protected:
  // The directory name carries the process number and the test name, so tests running at the same
  // time do not share files. The working directory is left empty, so the dictionary is within
  // reach only by way of KORVEX_ROOT.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    base_ = fs::temp_directory_path() /
            ("kx_tecla_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "root");
    fs::create_directories(base_ / "work");
    std::ofstream(base_ / "root" / "lognames_unx.drv") << "kx:       $KORVEX_ROOT/\n";
    write_dictionary("NUMBER OF ENTRIES :     4,");
    const char* old = std::getenv("KORVEX_ROOT");
    had_root_ = old != nullptr;
    if (had_root_) old_root_ = old;
    setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
    fs::current_path(base_ / "work");
  }
  // The process must leave the work directory before it is removed.
  void TearDown() override {
    fs::current_path(old_cwd_);
    if (had_root_) {
      setenv("KORVEX_ROOT", old_root_.c_str(), 1);
    } else {
      unsetenv("KORVEX_ROOT");
    }
    fs::remove_all(base_);
  }
  // Writes nine records of 72 characters end to end, with no line ends between them. Opening the
  // file for output empties it, so a test can call this again with another header. SEARCH-ALL has
  // neither a number nor an ENTRY record, and the look-up still finds it.
  void write_dictionary(const std::string& header) {
    std::ofstream out(base_ / "root" / "commands.dat", std::ios::binary);
    out << record(header);
    for (const char* r : {"&IMAGE-SEARCH    6,", "&MSA    7,", "&MSA-RUN    8,", "&SEARCH-ALL"}) out << record(r);
    out << record("C first line") << record("ENTRY IMAGE-SEARCH INTERACTIVE a.icm")
        << record("ENTRY MSA INTERACTIVE a.icm") << record("ENTRY MSA-RUN BATCH a.icm");
  }
  struct Look {
    std::int64_t matches;
    std::string text;
    std::int64_t count;
  };
  // Puts the typed text at the start of an 80-character line, a length the call must keep, and
  // returns the line without trailing blanks. matches starts at -7, so a call that sets nothing is
  // noticed.
  static Look look(const std::string& typed, std::int64_t mode = 0) {
    std::string text(80, ' ');
    text.replace(0, typed.size(), typed);
    std::int64_t count = static_cast<std::int64_t>(typed.size());
    std::int64_t matches = -7;
    search_commands_tecla(text, count, matches, mode);
    EXPECT_EQ(text.size(), 80u);
    const auto end = text.find_last_not_of(' ');
    return {matches, end == std::string::npos ? "" : text.substr(0, end + 1), count};
  }
  fs::path base_;
  fs::path old_cwd_;
  bool had_root_ = false;
  std::string old_root_;
};

TEST_F(TeclaCommands, AbbreviationsAgainstTheDictionary) {
  struct Case {
    const char* typed;
    std::int64_t matches;
    const char* text;
    std::int64_t count;
  };
  // Each part between hyphens may be shortened, so m-r and even -r lead to MSA-RUN, while *search
  // finds the word anywhere in a name. A single match replaces text and count; with none or
  // several both stay as typed. msa is a full name but also begins MSA-RUN, and counts as two.
  const Case cases[] = {
      {"m-r", 1, "MSA-RUN", 7},       {"image", 1, "IMAGE-SEARCH", 12}, {"SEARCH-ALL", 1, "SEARCH-ALL", 10},
      {"msa", 2, "msa", 3},           {"*search", 2, "*search", 7},      {"zz", 0, "zz", 2},
      {"-r", 1, "MSA-RUN", 7},
  };
  for (const auto& c : cases) {
    const Look got = look(c.typed);
    EXPECT_EQ(got.matches, c.matches) << c.typed;
    EXPECT_EQ(got.text, c.text) << c.typed;
    EXPECT_EQ(got.count, c.count) << c.typed;
  }
  // Only the first `count` characters are the abbreviation.
  std::string text = "MSA-RUNXYZ" + std::string(70, ' ');
  std::int64_t count = 5;  // "MSA-R"
  std::int64_t matches = 0;
  search_commands_tecla(text, count, matches, 0);
  EXPECT_EQ(matches, 1);
  // The completed name must also blank out the XYZ that stood behind the counted characters.
  EXPECT_EQ(text.substr(0, 8), "MSA-RUN ");
}

TEST_F(TeclaCommands, ListingPrintsEachMatchAfterOneBlank) {
  testing::internal::CaptureStdout();
  const Look got = look("*search", 1);
  // Output to a unit may still be held in a buffer, so it is flushed before the captured text is
  // read.
  flush_all_units();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " IMAGE-SEARCH\n SEARCH-ALL\n");
  EXPECT_EQ(got.matches, 2);
}

TEST_F(TeclaCommands, UsesTheUnitThatHasTheDictionaryOpenAndLeavesItOpen) {
  std::int64_t unit = 88;
  std::int64_t ierr = 1;
  // The look-up must work through this unit and not close it, since the test goes on owning it
  // until close_unit.
  open_direct(unit, (base_ / "root" / "commands.dat").string(), "OLD", 72, 0, true, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(look("m-r").matches, 1);
  EXPECT_TRUE(unit_is_open(unit));
  close_unit(unit);
  // Not open anywhere: opened for the look-up and closed again.
  const auto open_units = [] {
    int n = 0;
    for (std::int64_t u = 1; u <= 100; ++u) n += unit_is_open(u) ? 1 : 0;
    return n;
  };
  const int before = open_units();
  EXPECT_EQ(look("m-r").matches, 1);
  EXPECT_EQ(open_units(), before);
}

TEST_F(TeclaCommands, MissingOrDamagedDictionaryGivesNoMatch) {
  // An entry count beyond the records: the look-up stops at the end of the file.
  write_dictionary("NUMBER OF ENTRIES : 99999,");
  EXPECT_EQ(look("m-r").matches, 1);
  write_dictionary("NUMBER OF ENTRIES : xx,");
  EXPECT_EQ(look("m").matches, 0);
  // Ten bytes are less than one record, so not even the header can be read whole.
  fs::resize_file(base_ / "root" / "commands.dat", 10);
  EXPECT_EQ(look("m").matches, 0);
  fs::remove(base_ / "root" / "commands.dat");
  EXPECT_EQ(look("m").matches, 0);
  unsetenv("KORVEX_ROOT");
  const Look got = look("m-r");
  EXPECT_EQ(got.matches, 0);
  EXPECT_EQ(got.text, "m-r");
}

// ---- parallel runs ---------------------------------------------------------------------------------

TEST(TeclaFaces, ParallelFileRunLeavesEverythingUntouched) {
  // This flag is shared by the whole program, so it is set back at the end; the checks are EXPECT
  // and not ASSERT, which lets the test reach that line after a failure.
  mpi_module.use_mpi_io = true;
  bool available = false;
  is_tecla_available(available);
  EXPECT_FALSE(available);
  std::string answer = "keep";
  std::int64_t length = 77;
  // The five readers share one answer and one length, so a value changed and left so by one of
  // them shows in the two checks at the end.
  read_answer_tecla(answer, "Question", length);
  read_input_ir_tecla(answer, "Question", length);
  const std::vector<std::string> options{"A", "B"};
  read_input_ch_tecla(options, 2, 1, answer, "Question", length);
  read_filename_tecla("Question", 8, answer, length, "Question", "!ALL!", 5);
  read_korvex_command_tecla(answer, "KORVEX-COMMAND", length, 14);
  EXPECT_EQ(answer, "keep");
  EXPECT_EQ(length, 77);
  mpi_module.use_mpi_io = false;
}

}  // namespace
}  // namespace kx
