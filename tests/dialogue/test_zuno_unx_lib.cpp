// The work-flow layer: answer lines and answer-file edits, scratch prefixes, ".auto" defaults,
// and the program calls (serial and parallel) as lines of text.
#include "dialogue/zuno_unx_lib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/mpi_unx_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

// The text is written in binary mode, so its bytes, line ends included, reach the disk unchanged.
// Existing content is replaced. The stream closes on return, so a library call made right after
// sees the whole text. The directory must already exist, since an output stream creates none.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as the same empty string as an empty file, so a comparison
// with "" says nothing about whether the file exists; fs::exists is the check for that.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Undoes the blank padding of fixed-length results: "_47_   " gives "_47_", and a string of blanks
// gives "". Leading blanks stay, so a wrongly indented result still fails its comparison.
std::string trimmed(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

using kx::testing_common::printed;

// A root with "kx:" and "zuno:", a working directory whose "lognames.drv" maps "mpi:" to a
// launcher directory holding "mpirun", and fresh dialogue and launcher records.
class Workflow : public testing::Test {
 protected:
  // The order matters: environment and dialogue records are saved before they are overwritten, and
  // the working directory changes last, once everything in it has been written. Process id and
  // test name in the directory name keep test programs running side by side apart; remove_all
  // clears what an earlier run with the same id may have left.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    base_ = fs::temp_directory_path() /
            ("kx_zunox_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "work");
    fs::create_directories(base_ / "root" / "zuno");
    // The blank in "mpi bin" gives the launcher path an embedded space, which the parallel program
    // lines are expected to carry through unchanged.
    fs::create_directories(base_ / "mpi bin");
    root_ = (base_ / "root").string();
    bin_ = (base_ / "mpi bin").string() + "/";
    spit(base_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\nzuno:     $KORVEX_ROOT/zuno/\n");
    spit(base_ / "root" / "korvex_unx.drv", "MPI = OPENMPI\nPBS = N\n");
    spit(base_ / "work" / "lognames.drv", "mpi:      " + bin_ + "\n");
    spit(base_ / "mpi bin" / "mpirun", "");
    // An unset variable is stored as nullopt and an empty one as "", so that TearDown can unset
    // the first and restore the second.
    for (const char* name : {"KORVEX_ROOT", "KORVEX_PID", "KORVEX_BATCH"}) {
      const char* v = std::getenv(name);
      saved_env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("KORVEX_ROOT", root_.c_str(), 1);
    setenv("KORVEX_PID", "zunox", 1);
    unsetenv("KORVEX_BATCH");
    saved_uib3_ = kx::uib3;
    saved_uib4_ = kx::uib4;
    saved_mpi_ = kx::mpi_module;
    saved_command_ = kx::mpi_module_command;
    kx::uib3 = kx::Uib3{};
    kx::uib4 = kx::Uib4{};
    kx::mpi_module = kx::MpiModule{};
    kx::mpi_module_command = kx::MpiModuleCommand{};
    fs::current_path(base_ / "work");
  }
  // Runs after a failed ASSERT too, so the global records and the environment do not leak into the
  // next test. The old working directory is restored before the tree is removed, because the
  // process would otherwise stand in a deleted directory.
  void TearDown() override {
    kx::uib3 = saved_uib3_;
    kx::uib4 = saved_uib4_;
    kx::mpi_module = saved_mpi_;
    kx::mpi_module_command = saved_command_;
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(base_);
  }
  fs::path work() const { return base_ / "work"; }
  // The file that "zuno:halvorn" leads to: "zuno:" is mapped to the "zuno" directory under the
  // root, and the look-up supplies the extension ".auto".
  fs::path auto_file() const { return base_ / "root" / "zuno" / "halvorn.auto"; }
  // Names of the working directory's files.
  std::set<std::string> files() const {
    // A set makes the comparison independent of the order in which the directory is read.
    // Subdirectories appear by name only and are not entered.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(work())) names.insert(e.path().filename().string());
    return names;
  }

  fs::path old_cwd_, base_;
  // bin_ ends in "/" because "mpirun" is appended to it directly, while root_ has no final slash
  // and expected paths add their own.
  std::string root_, bin_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  kx::Uib3 saved_uib3_;
  kx::Uib4 saved_uib4_;
  kx::MpiModule saved_mpi_;
  kx::MpiModuleCommand saved_command_;
};

// ---- answer lines ------------------------------------------------------------------------------------

TEST_F(Workflow, AnswerLinesOfEveryKind) {
  std::int64_t lun = 0, ierr = 1;
  kx::zuno_open_file(lun, "answers", "NEW", ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_GE(lun, 15);
  // ierr is set to 1 ahead of each call, so the 0 found afterwards must have been stored by that
  // call and cannot be left over from the one before. A successful call must also print nothing.
  const auto ok = [&](auto&& call) {
    ierr = 1;
    EXPECT_EQ(printed(call), "");
    EXPECT_EQ(ierr, 0);
  };
  // Image numbers are put in ascending order, so 5 and 2 become "2,5" and -4 and -9 become
  // "-9,-4". A last number of 0 means that none was given, and this goes before the ordering: 3
  // and 0 give "f,3", not "f,0,3". With 0 and 7 the zero is written, as "f,0,7".
  ok([&] { kx::zuno_put_answer_filename(lun, "  IN  ", " my file ", 5, 2, ierr); });
  ok([&] { kx::zuno_put_answer_filename(lun, "IN", "f", 0, 7, ierr); });
  ok([&] { kx::zuno_put_answer_filename(lun, "IN", "f", 3, 0, ierr); });
  ok([&] { kx::zuno_put_answer_filename(lun, "IN", "f", 0, 0, ierr); });
  ok([&] { kx::zuno_put_answer_filename(lun, "IN", "f", -4, -9, ierr); });
  // The count says how many of the three values are written and is capped at three: a count of 5
  // gives "1,-2,3", a count of 2 gives "1,2".
  ok([&] { kx::zuno_put_answer_integer(lun, "N", 5, 1, -2, 3, ierr); });
  ok([&] { kx::zuno_put_answer_integer(lun, "N", 2, 1, 2, 3, ierr); });
  ok([&] { kx::zuno_put_answer_real(lun, "R", 3, 1.5, -2.0, 100.0, ierr); });
  ok([&] { kx::zuno_put_answer_real(lun, "R", 1, 0.25, 0.0, 0.0, ierr); });
  ok([&] { kx::zuno_put_answer_logical(lun, "L", true, ierr); });
  ok([&] { kx::zuno_put_answer_logical(lun, "L", false, ierr); });
  ok([&] { kx::zuno_put_answer_text(lun, "T", "  lead kept, trail dropped   ", ierr); });
  const std::string long_text(1000, 'x');  // longer than any fixed buffer of old; written whole
  ok([&] { kx::zuno_put_answer_text(lun, "LONG", long_text, ierr); });
  kx::zuno_close_file(lun, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(slurp(work() / "answers.zuno"),
            "IN: my file,2,5\nIN: f,0,7\nIN: f,3\nIN: f\nIN: f,-9,-4\nN: 1,-2,3\nN: 1,2\nR: 1.5,-2.0,100.0\n"
            "R: 0.25\nL: YES\nL: NO\nT:   lead kept, trail dropped\nLONG: " +
                long_text + "\n");
}

TEST_F(Workflow, AnswerLinesRefused) {
  std::int64_t lun = 0, ierr = 1;
  kx::zuno_open_file(lun, "answers", "NEW", ierr);
  ASSERT_EQ(ierr, 0);
  struct Case {
    std::function<void()> call;
    const char* first_line;
  };
  // The calls hold lun and ierr by reference, so the loop can reset ierr before running each of
  // them. Unit 77 was not opened by this test and stands for a failing write.
  const std::vector<Case> cases = {
      {[&] { kx::zuno_put_answer_filename(lun, " ", "f", 0, 0, ierr); }, "**ERROR: No code specified (ZUNO_PUT_ANSWER_FILENAME)"},
      {[&] { kx::zuno_put_answer_filename(lun, "C", "  ", 0, 0, ierr); }, "**ERROR: No file name specified (ZUNO_PUT_ANSWER_FILENAME)"},
      {[&] { kx::zuno_put_answer_integer(lun, "C", 0, 1, 2, 3, ierr); }, "**ERROR: Number of values < 1 (ZUNO_PUT_ANSWER_INTEGER)"},
      {[&] { kx::zuno_put_answer_real(lun, "C", -1, 1, 2, 3, ierr); }, "**ERROR: Number of values < 1 (ZUNO_PUT_ANSWER_REAL)"},
      {[&] { kx::zuno_put_answer_logical(lun, "", true, ierr); }, "**ERROR: No code specified (ZUNO_PUT_ANSWER_LOGICAL)"},
      {[&] { kx::zuno_put_answer_text(lun, "C", "   ", ierr); }, "**ERROR: No text string specified (ZUNO_PUT_ANSWER_TEXT)"},
      // A line end would make a second answer line of the value.
      {[&] { kx::zuno_put_answer_text(lun, "C", "a\nUSEMPI: YES", ierr); },
       "**ERROR: A line end cannot stand in an answer (ZUNO_PUT_ANSWER_TEXT)"},
      {[&] { kx::zuno_put_answer_filename(lun, "C", "a\rb", 0, 0, ierr); },
       "**ERROR: A line end cannot stand in an answer (ZUNO_PUT_ANSWER_FILENAME)"},
      // A line the reader could not take back whole.
      {[&] { kx::zuno_put_answer_text(lun, "C", std::string(5000, 'y'), ierr); },
       "**ERROR: Answer line too long for ZUNO file (ZUNO_PUT_ANSWER_TEXT)"},
      {[&] { kx::zuno_put_answer_text(77, "C", "x", ierr); },
       "**ERROR: Cannot write text string into ZUNO file (ZUNO_PUT_ANSWER_TEXT)"},
  };
  // ierr starts at 0 here, the reverse of the success case, so a 1 must come from the call. Only
  // the start of the output is compared, because further lines may follow the first one.
  for (const Case& c : cases) {
    ierr = 0;
    const std::string out = printed(c.call);
    EXPECT_EQ(ierr, 1) << c.first_line;
    EXPECT_TRUE(out.starts_with("\n " + std::string(c.first_line) + "\n")) << out;
  }
  kx::zuno_close_file(lun, ierr);
  // The refused calls must leave no trace, not even a code without its value, so the checks have
  // to come before the first byte is written.
  EXPECT_EQ(slurp(work() / "answers.zuno"), "");
}

// ---- opening, deleting and counting answer files -----------------------------------------------------

TEST_F(Workflow, OpenDeleteAndCount) {
  // lun starts at 7 so that the 0 expected after the failure shows the call resetting it. The
  // status is case-sensitive: "old" in small letters is refused.
  std::int64_t lun = 7, ierr = 0;
  std::string out = printed([&] { kx::zuno_open_file(lun, "a", "old", ierr); });
  EXPECT_EQ(out, "\n **ERROR: Incorrect STATUS specified (ZUNO_OPEN_FILE)\n          Status specified = old\n"
                 "          File             = a.zuno\n");
  EXPECT_EQ(lun, 0);
  EXPECT_EQ(ierr, 1);

  // APPEND creates a missing file, and then writes behind the existing lines; another extension
  // is replaced by ".zuno".
  for (const char* text : {"A: 1", "B: 2"}) {
    kx::zuno_open_file(lun, "a.txt", "APPEND", ierr);
    ASSERT_EQ(ierr, 0);
    kx::zuno_put_answer_text(lun, "X", text, ierr);
    kx::zuno_close_file(lun, ierr);
  }
  EXPECT_EQ(slurp(work() / "a.zuno"), "X: A: 1\nX: B: 2\n");
  EXPECT_FALSE(fs::exists(work() / "a.txt"));

  // "a.zuno" exists from the APPEND rounds above, and NEW must refuse it instead of emptying it.
  out = printed([&] { kx::zuno_open_file(lun, "a", "NEW", ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(out.find(" **ERROR: Cannot open ZUNO file (ZUNO_OPEN_FILE)\n          File = a.zuno\n"), std::string::npos);

  // Five lines go in and 3 is expected, the number of lines holding more than blanks; that
  // includes the comment and the last line, which has no line end.
  spit(work() / "c.zuno", "A: 1\n\n     \n! note\nB: 2");
  std::int64_t n = -1;
  kx::zuno_n_line_in_file("c", n, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(n, 3);
  // Preset to -1 to show that a failed count leaves the caller's value alone.
  n = -1;
  out = printed([&] { kx::zuno_n_line_in_file("none", n, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(out.ends_with("\n **ERROR: Cannot open ZUNO file (ZUNO_N_LINE_IN_FILE)\n          File = none\n")) << out;

  // Deleting: a missing file and a blank name are no error.
  kx::zuno_delete_file("a.img", ierr);
  EXPECT_EQ(ierr, 0);
  // The name "a.img" had its extension replaced, so the call above removed "a.zuno". The next call
  // therefore meets a file that is already gone and must still return 0.
  EXPECT_FALSE(fs::exists(work() / "a.zuno"));
  kx::zuno_delete_file("a", ierr);
  EXPECT_EQ(ierr, 0);
  out = printed([&] { kx::zuno_delete_file("  ", ierr); });
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(out, "\n **WARNING: No name for ZUNO file specified (ZUNO_DELETE_FILE)\n");
}

// ---- editing answer files ----------------------------------------------------------------------------

TEST_F(Workflow, ReplaceAnswerKeepsEveryOtherLine) {
  const std::string long_line = "LONG: " + std::string(300, 'z');
  struct Case {
    const char* before;
    const char* code;
    const char* value;
    std::string after;
  };
  // The answers end at the first blank or comment line. Before that point each line with the code
  // is rewritten, so "A: 1" and "A: 3" both become "A: 9"; if there is none, a line is added at
  // the end of the answers. Codes are compared whole and case-sensitively, apart from blanks
  // around them: USEMPI does not match USEMPI_YES, ITER does not match "ITER,2", and " a" does not
  // match A. A trailing "! c" goes with the old value.
  const std::vector<Case> cases = {
      {"USEMPI_YES: YES\nUSEMPI: YES\n", "USEMPI", "NO", "USEMPI_YES: YES\nUSEMPI: NO\n"},
      {"A: 1\nB: 2\nA: 3\n", "A", "9", "A: 9\nB: 2\nA: 9\n"},
      // The closing line and what follows it are kept; a new code goes in front of them, and a
      // line of the code behind the end of the answers is left alone.
      {"A: 1\n\n! comment\nC: after\n", "C", " 5 ", "A: 1\nC: 5\n\n! comment\nC: after\n"},
      {"A: 1\n  ! note\n", "A", "2", "A: 2\n  ! note\n"},
      {" a: 1\nno colon here\nA: z\n", "A", "2", " a: 1\nA: 2\nno colon here\nA: z\n"},
      {"", "X", "1", "X: 1\n"},
      {"A: 1", "A", "2", "A: 2\n"},
      {"  A  : old ! c\n", "A", "new", "A: new\n"},
      {"ITER: 1\nITER,2: 2\n", "ITER,2", "5", "ITER: 1\nITER,2: 5\n"},
      {"ITER,2: 2\n", "ITER", "5", "ITER,2: 2\nITER: 5\n"},
      // Lines are never cut.
      {"", "A", "1", "A: 1\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::string before = c.before, after = c.after;
    // The last row of the table only holds a place: its texts are swapped here for ones built from
    // long_line, of 306 characters. A new case must therefore go in front of that row, or it would
    // be overwritten and the long lines would be run with the old row's literal texts.
    if (i + 1 == cases.size()) {
      before = long_line + "\nA: 0\n\n" + long_line + "\n";
      after = long_line + "\nA: 1\n\n" + long_line + "\n";
    }
    spit(work() / "r.zuno", before);
    ::chmod((work() / "r.zuno").c_str(), 0640);
    // The mode is set to 0640 before each edit, so the permission check below shows whether the
    // edit keeps it, even if the file is replaced by a new one.
    std::int64_t ierr = 1;
    EXPECT_EQ(printed([&] { kx::zuno_replace_answer_text("r", c.code, c.value, ierr); }), "");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(slurp(work() / "r.zuno"), after) << "case " << i;
    EXPECT_EQ(fs::status(work() / "r.zuno").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the file from SetUp and the edited one may remain, so a working copy made during the
    // edit would be noticed here.
    EXPECT_EQ(files(), (std::set<std::string>{"lognames.drv", "r.zuno"}));
  }
}

TEST_F(Workflow, ReplaceAnswerRefusals) {
  std::int64_t ierr = 0;
  std::string out = printed([&] { kx::zuno_replace_answer_text("missing", "A", "1", ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(out.ends_with("\n **ERROR: Cannot find out number of answers\n          (ZUNO_REPLACE_ANSWER_TEXT)\n"
                            "          File = missing\n"))
      << out;
  // Replacing an answer in a missing file is an error and must not create that file.
  EXPECT_FALSE(fs::exists(work() / "missing.zuno"));

  spit(work() / "r.zuno", "A: 1\n");
  out = printed([&] { kx::zuno_replace_answer_text("r", "A", "2\nUSEMPI: YES", ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(out.starts_with("\n **ERROR: A line end cannot stand in an answer\n")) << out;
  // The refused value would have added a USEMPI answer of its own; the file has to be exactly as
  // it was.
  EXPECT_EQ(slurp(work() / "r.zuno"), "A: 1\n");

  out = printed([&] {
    // Named variables are needed because the call takes both numbers by reference and can store
    // adjusted values in them.
    std::int64_t first = 1, last = 2;
    kx::zuno_replace_answer_filename("missing", "F", "img", first, last, ierr);
  });
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(out.ends_with("\n **ERROR: Cannot replace file name in ZUNO file (ZUNO_REPLACE_ANSWER_FILENAME)\n"
                            "          File name = img\n          ZUNO file = missing\n"))
      << out;
  out = printed([&] { kx::zuno_replace_answer_integer("missing", "N", -12, ierr); });
  EXPECT_TRUE(out.ends_with("\n **ERROR: Cannot replace integer value in ZUNO file (ZUNO_REPLACE_ANSWER_INTEGER)\n"
                            "          Value     = -12\n          ZUNO file = missing\n"))
      << out;
}

TEST_F(Workflow, ReplaceAnswerOfEveryKind) {
  struct Case {
    std::int64_t first, last, first_after, last_after;
    const char* value;
  };
  // Unlike the put call, which sorts the numbers, the replace call raises them: first to at least
  // 1, then last to at least first. So 5 and 2 become "5,5", and 0 and 7 become "1,7". A last
  // number of 0 stays 0 and is not written, so -2 and 0 give "img,1". If both are 0, the name
  // stands alone. The adjusted numbers are handed back to the caller.
  const Case cases[] = {{-2, 0, 1, 0, "img,1"}, {5, 2, 5, 5, "img,5,5"}, {0, 7, 1, 7, "img,1,7"}, {0, 0, 0, 0, "img"}};
  for (const Case& c : cases) {
    spit(work() / "r.zuno", "F: old\n");
    std::int64_t first = c.first, last = c.last, ierr = 1;
    kx::zuno_replace_answer_filename("r.zuno", "F", " img ", first, last, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(first, c.first_after);
    EXPECT_EQ(last, c.last_after);
    EXPECT_EQ(slurp(work() / "r.zuno"), "F: " + std::string(c.value) + "\n");
  }
  spit(work() / "r.zuno", "N: 0\nR: 0\nL: YES\n");
  std::int64_t ierr = 1;
  kx::zuno_replace_answer_integer("r", "N", -12, ierr);
  kx::zuno_replace_answer_real("r", "R", 2.5, ierr);
  kx::zuno_replace_answer_logical("r", "L", false, ierr);
  // ierr is that of the last call only; the file text below shows that all three replacements took
  // effect.
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(slurp(work() / "r.zuno"), "N: -12\nR: 2.5\nL: NO\n");
}

// ---- scratch prefixes ----------------------------------------------------------------------------------

TEST_F(Workflow, ScratchPrefixesAreReservedAndUnique) {
  // "_", 1 to 5 digits without a leading zero, "_".
  const auto well_formed = [](const std::string& p) {
    // The limits follow from the numbers 1 to 10000: "_1_" has 3 characters and "_10000_" has 7.
    // The size test must stay first, because front(), back() and p[1] rely on a string that is
    // long enough.
    if (p.size() < 3 || p.size() > 7 || p.front() != '_' || p.back() != '_' || p[1] == '0') return false;
    return p.substr(1, p.size() - 2).find_first_not_of("0123456789") == std::string::npos;
  };
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    // Filled with '#' so that a result is well formed only if the call also blanks the rest of the
    // string.
    std::string prefix(20, '#');
    std::int64_t lch = 0;
    kx::zuno_create_prefix(prefix, lch);
    const std::string p = trimmed(prefix);
    ASSERT_TRUE(well_formed(p)) << p;
    // stoll starts behind the first underscore and stops at the second, so "_4711_" is read as
    // 4711.
    EXPECT_LE(std::stoll(p.substr(1)), 10000);
    EXPECT_EQ(lch, static_cast<std::int64_t>(p.size()));
    // The marker file is what reserves a prefix. None is deleted during the loop, so all 40
    // prefixes must differ.
    EXPECT_TRUE(fs::exists(work() / (p + ".prefix")));
    EXPECT_TRUE(seen.insert(p).second) << p << " handed out twice";
  }
}

TEST_F(Workflow, ScratchPrefixTakesTheOneLeftFree) {
  // Markers for every number except 4711 leave a single prefix to hand out, so the search has to
  // find it wherever it starts.
  for (int n = 1; n <= 10000; ++n) {
    if (n != 4711) spit(work() / ("_" + std::to_string(n) + "_.prefix"), "");
  }
  std::string prefix(7, ' ');
  std::int64_t lch = 0;
  kx::zuno_create_prefix(prefix, lch);
  EXPECT_EQ(prefix, "_4711_ ");
  EXPECT_EQ(lch, 6);

  // The successful call has itself reserved 4711, so all 10000 numbers are now taken. The old
  // prefix must be blanked, or the caller might go on using it for files.
  const std::string out = printed([&] { kx::zuno_create_prefix(prefix, lch); });
  EXPECT_EQ(out, "\n **ERROR: Cannot reserve a prefix for scratch files (ZUNO_CREATE_PREFIX)\n"
                 "          Every prefix is in use\n");
  EXPECT_EQ(prefix, "       ");
  EXPECT_EQ(lch, 0);
}

TEST_F(Workflow, ScratchFilesOfOnePrefixOnly) {
  fs::create_directories(work() / "sub");
  // To be deleted, a name must begin with the whole prefix and have one of these extensions.
  // "_4711_a.hed" shares only "_47" with the prefix, "x_47_a.hed" has it in the wrong place,
  // ".txt" is not a scratch extension, and the file in "sub" lies outside the directory searched.
  const std::vector<std::string> mine = {"_47_a.hed", "_47_.img", "_47_b.plt", "_47_c.lis", "_47_d.cls", "_47_.prefix"};
  const std::vector<std::string> kept = {"_47_e.txt", "_4711_a.hed", "_4711_.prefix", "x_47_a.hed", "sub/_47_a.hed"};
  for (const auto& f : mine) spit(work() / f, "");
  for (const auto& f : kept) spit(work() / f, "");

  // "sub/" names a directory but no prefix. Accepting it, or the blanks, would let every file with
  // a scratch extension match.
  for (const char* blank : {"   ", "sub/"}) {
    const std::string out = printed([&] { kx::delete_zuno_scratch_files(blank); });
    EXPECT_TRUE(out.starts_with("\n **WARNING: No prefix of scratch files specified (DELETE_ZUNO_SCRATCH_FILES)\n"))
        << out;
  }
  for (const auto& f : mine) EXPECT_TRUE(fs::exists(work() / f)) << f;

  kx::delete_zuno_scratch_files(" _47_ ");
  for (const auto& f : mine) EXPECT_FALSE(fs::exists(work() / f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(work() / f)) << f;

  // A directory in front of the prefix moves the search there, and the working directory is left
  // alone.
  kx::delete_zuno_scratch_files("sub/_47_");
  EXPECT_FALSE(fs::exists(work() / "sub/_47_a.hed"));
  EXPECT_TRUE(fs::exists(work() / "_4711_a.hed"));
}

// ---- ".auto" defaults ----------------------------------------------------------------------------------

TEST_F(Workflow, AutoValues) {
  struct Case {
    const char* file;
    const char* code;
    const char* mode;
    std::int64_t ierr;
    const char* text;   // the text found, or the first line of the message
    double real;
    std::int64_t integer;
    bool logical;
  };
  const char* none = "**ERROR: No \"automatic\" values found (ZUNO_GET_AUTO_VALUE)";
  // A line matches only if the colon directly follows the code, in the same case, and the first
  // match decides: "NITER: 5" before "NITER: 9" gives 5, and an empty "V:" is not passed over for
  // a later "V:3". The mode is tested by its leading letters, so INT and LOG will do, but
  // "integer" and " INTEGER" are refused. A missing code is reported ahead of a wrong mode, as the
  // "W:1" case shows.
  const Case cases[] = {
      {"OUTPUT_SUFFIX:_cls   ! the class files\n", "OUTPUT_SUFFIX", "TEXT", 0, "_cls", 0, 0, false},
      {"OUTPUT_SUFFIX :_cls\n", "OUTPUT_SUFFIX", "TEXT", 1, none, 0, 0, false},
      {"  ! V:1\n   \nV:  two words  !c\n", " V ", "TEXT", 0, "two words", 0, 0, false},
      {"NITER: 5\nNITER: 9\n", "NITER", "INTEGER", 0, "", 5, 5, false},
      {"V:0.7\n", "V", "INTEGER", 0, "", 0.7, 1, false},
      {"V:2.5\n", "V", "INT", 0, "", 2.5, 3, false},
      {"V:-2.5\n", "V", "REAL", 0, "", -2.5, -3, false},
      {"V: 4 8\n", "V", "INTEGER", 0, "", 4, 4, false},
      {"V:4,8\n", "V", "INTEGER", 0, "", 4, 4, false},
      {"V: 1.5d2\n", "V", "REAL", 0, "", 150, 150, false},
      {"V:\nV:3\n", "V", "INTEGER", 1, none, 0, 0, false},
      {"V: five\n", "V", "INTEGER", 1, "**ERROR: Cannot read AUTO file with \"automatic\" values", 0, 0, false},
      {"V:YES\n", "V", "LOGICAL", 0, "", 0, 0, true},
      {"V:Y\n", "V", "LOGICAL", 0, "", 0, 0, true},
      {"V:YOU\n", "V", "LOG", 0, "", 0, 0, true},
      {"V:NO\n", "V", "LOGICAL", 0, "", 0, 0, false},
      {"V:yes\n", "V", "LOGICAL", 1, "**ERROR: Value is not logical (ZUNO_GET_AUTO_VALUE)", 0, 0, false},
      {"V:\n", "V", "LOGICAL", 1, "**ERROR: Value is not logical (ZUNO_GET_AUTO_VALUE)", 0, 0, false},
      {"V:1\n", "V", "integer", 1, "**ERROR: Wrong mode found (ZUNO_GET_AUTO_VALUE)", 0, 0, false},
      {"V:1\n", "V", " INTEGER", 1, "**ERROR: Wrong mode found (ZUNO_GET_AUTO_VALUE)", 0, 0, false},
      {"W:1\n", "V", "integer", 1, none, 0, 0, false},
      {"v:1\n", "V", "INTEGER", 1, none, 0, 0, false},
      {"! V:1\n", "V", "INTEGER", 1, none, 0, 0, false},
  };
  for (const Case& c : cases) {
    spit(auto_file(), c.file);
    // The results start with values that no case expects, and logical with the opposite of the
    // expected one, so both a missing store and a stray one show up below.
    double real = -1;
    std::int64_t integer = -1, ierr = -1;
    std::string text(12, '#');
    bool logical = !c.logical;
    const std::string out = printed([&] {
      kx::zuno_get_auto_value("zuno:halvorn", c.code, c.mode, real, integer, text, logical, false, ierr);
    });
    SCOPED_TRACE(std::string(c.file) + " / " + c.code + " / " + c.mode);
    EXPECT_EQ(ierr, c.ierr);
    const std::string_view mode = c.mode;
    // A failed look-up must leave all four results as the caller set them, so that defaults stored
    // beforehand survive.
    if (c.ierr != 0) {
      EXPECT_TRUE(out.starts_with("\n " + std::string(c.text) + "\n")) << out;
      EXPECT_EQ(text, std::string(12, '#'));
      EXPECT_EQ(real, -1);
      EXPECT_EQ(integer, -1);
      EXPECT_EQ(logical, !c.logical);
      continue;
    }
    EXPECT_EQ(out, "");
    // The mode decides which results are written. Text is padded with blanks to the caller's 12
    // characters, while the other modes leave it untouched.
    if (mode.starts_with("TEXT")) {
      EXPECT_EQ(trimmed(text), c.text);
      EXPECT_EQ(text.size(), 12u);
    } else {
      EXPECT_EQ(text, std::string(12, '#'));
    }
    // Both numeric modes fill both numbers. The integer is the real rounded with halves away from
    // zero: 2.5 gives 3, -2.5 gives -3 and 0.7 gives 1. Reading stops at a blank or comma, so
    // "4,8" gives 4, and a Fortran exponent is understood, so "1.5d2" gives 150.
    if (mode.starts_with("INT") || mode.starts_with("REAL")) {
      EXPECT_DOUBLE_EQ(real, c.real);
      EXPECT_EQ(integer, c.integer);
    } else {
      EXPECT_EQ(real, -1);
      EXPECT_EQ(integer, -1);
    }
    // The first letter decides: YES, Y and even YOU are true. Small letters are not accepted, so
    // "yes" is an error and not false.
    if (mode.starts_with("LOG")) {
      EXPECT_EQ(logical, c.logical);
    }
  }
}

TEST_F(Workflow, AutoMessagesAndWrappers) {
  const std::string file = (auto_file()).string();
  std::int64_t ierr = 0, value = -1;
  // Plain messages from the look-up, the wrapper's box behind them.
  std::string out = printed([&] { kx::zuno_get_auto_integer("zuno:halvorn", "NITER", value, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "\n**ERROR: There is no AUTO file with \"automatic\" values available\n         (ZUNO_GET_AUTO_VALUE)\n"
                 "         File = " + file + "\n\n**ERROR: Cannot get the \"automatic\" INTEGER value (ZUNO_GET_AUTO_INTEGER)\n");

  spit(auto_file(), "NITER:12\nPIXEL: 1.25\nFLAG: N\nTITLE:  a title\n");
  kx::zuno_get_auto_integer("zuno:halvorn", "NITER", value, ierr);
  EXPECT_EQ(value, 12);
  double real = 0;
  kx::zuno_get_auto_real("zuno:halvorn.other", "PIXEL", real, ierr);  // the extension is replaced
  EXPECT_EQ(real, 1.25);
  bool flag = true;
  kx::zuno_get_auto_logical("zuno:halvorn", "FLAG", flag, ierr);
  EXPECT_FALSE(flag);
  std::string text(4, ' ');
  kx::zuno_get_auto_text("zuno:halvorn", "TITLE", text, ierr);
  EXPECT_EQ(text, "a ti");  // cut to the caller's length
  EXPECT_EQ(ierr, 0);

  // The messages show the search key, which is the trimmed code with its colon: " NONE " becomes
  // "NONE:". For the empty code below, only ":" remains.
  out = printed([&] { kx::zuno_get_auto_text("zuno:halvorn", " NONE ", text, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "\n**ERROR: No \"automatic\" values found (ZUNO_GET_AUTO_VALUE)\n         Code = NONE:\n         File = " +
                     file + "\n\n**ERROR: Cannot get the \"automatic\" text string (ZUNO_GET_AUTO_TEXT)\n         Code = NONE:\n");
  out = printed([&] { kx::zuno_get_auto_file_suffix("zuno:halvorn", "", text, ierr); });
  EXPECT_EQ(out, "\n **ERROR: No code specified (ZUNO_GET_AUTO_VALUE)\n\n"
                 "**ERROR: Cannot get the \"automatic\" file name suffix (ZUNO_GET_AUTO_FILE_SUFFIX)\n         Code = :\n");
  EXPECT_EQ(slurp(auto_file()), "NITER:12\nPIXEL: 1.25\nFLAG: N\nTITLE:  a title\n");
}

TEST_F(Workflow, ResultFileNames) {
  // The flag chooses both the key and the way the name is built. With true, the prefix is joined
  // to the OUTPUT_SUFFIX value, "run_" and "cls" giving "run_cls"; with false, the input name is
  // joined to the OUTPUT_APPENDIX value, "dir/in" and "_x" giving "dir/in_x".
  spit(auto_file(), "OUTPUT_SUFFIX: cls\nOUTPUT_APPENDIX:_x\n");
  std::string input = "   dir/in   ", output(20, '#');
  std::int64_t ierr = 1;
  kx::zuno_create_filename("zuno:halvorn", "OUTPUT", true, "run_", input, output, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(output, "run_cls" + std::string(13, ' '));
  EXPECT_EQ(input, "dir/in      ");  // left-justified in place
  kx::zuno_create_filename("zuno:halvorn", " OUTPUT ", false, "run_", input, output, ierr);
  EXPECT_EQ(trimmed(output), "dir/in_x");

  output = std::string(20, '#');
  std::string out = printed([&] { kx::zuno_create_filename("zuno:halvorn", "OTHER", true, "run_", input, output, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(out.ends_with("\n **ERROR: Cannot get suffix from AUTO file (ZUNO_CREATE_FILENAME)\n"
                            "          Code = OTHER_SUFFIX\n"))
      << out;
  // "run_cls" needs 7 characters and only 5 are there. The call must fail and leave the string
  // alone, since a shortened name could point to another file.
  std::string tiny(5, '#');
  out = printed([&] { kx::zuno_create_filename("zuno:halvorn", "OUTPUT", true, "run_", input, tiny, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(tiny, "#####");
}

// ---- program calls as lines --------------------------------------------------------------------------

TEST_F(Workflow, SerialProgramCall) {
  std::string line(200, '#');
  std::int64_t ierr = 1;
  kx::zuno_get_program_call(" zuno:Halvorn.x ", " my answers.zuno ", line, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(trimmed(line), root_ + "/zuno/Halvorn.e ZUNO_INP my answers.zuno");  // case kept, extension replaced

  // Ten characters cannot hold the call. A cut command line could still run as something else, so
  // the line must stay as it was, as it must in the two refusals that follow.
  line = std::string(10, '#');
  std::string out = printed([&] { kx::zuno_get_program_call("zuno:halvorn", "a", line, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(line, std::string(10, '#'));
  out = printed([&] { kx::zuno_get_program_call(" ", "a", line, ierr); });
  EXPECT_EQ(out, "\n **ERROR: No program specified (ZUNO_GET_PROGRAM_CALL)\n");
  out = printed([&] { kx::zuno_get_program_call("p", " ", line, ierr); });
  EXPECT_EQ(out, "\n **ERROR: No ZUNO file specified (ZUNO_GET_PROGRAM_CALL)\n");
  EXPECT_EQ(line, std::string(10, '#'));
}

TEST_F(Workflow, ParallelProgramCall) {
  const std::string serial = root_ + "/zuno/halvorn.e ZUNO_INP a.zuno";
  const std::string mpirun = bin_ + "mpirun";
  const std::string parallel = root_ + "/zuno/halvorn.e_mpi ZUNO_INP a.zuno";
  struct Case {
    const char* family;
    std::int64_t nproc;
    bool use_mpi, set_batch;
    std::string line;
    bool use_after;
    std::int64_t nproc_after;
    const char* warning;
  };
  // With 1 or -1 processors the serial line is returned, use_mpi becomes false and nproc 0; an
  // unknown family does the same with a warning. A negative count asks for the host file: -3 gives
  // "-np 3 -machinefile hosts.mpi" and is handed back as -3. The parallel program differs from the
  // serial one by the ending "_mpi".
  const std::vector<Case> cases = {
      {"OPENMPI", 1, true, true, serial, false, 0, nullptr},
      {"OPENMPI", -1, true, true, serial, false, 0, nullptr},
      {"OPENMPI", -3, true, false, mpirun + " -np 3 -machinefile hosts.mpi -x KORVEX_BATCH " + parallel, true, -3, nullptr},
      {"OPENMPI", 4, true, true, mpirun + " -np 4 -x KORVEX_BATCH=1 " + parallel, true, 4, nullptr},
      {"OPENMPI", 4, false, true, mpirun + " -np 4 -x KORVEX_BATCH " + parallel, false, 4, nullptr},
      {"OPEN-MPI", 2, true, false, mpirun + " -np 2 -x KORVEX_BATCH " + parallel, true, 2, nullptr},
      {"MPX", 4, true, true, serial, false, 0, " **WARNING: Unknown MPI implementation (ZUNO_GET_PROGRAM_CALL_MPI)\n"
                                               "            MPI found = MPX\n"
                                               "            Am running in single processor mode\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.nproc));
    spit(base_ / "root" / "korvex_unx.drv", "MPI = " + std::string(c.family) + "\n");
    // Emptied in each round so that launcher settings from the previous family are not taken for
    // ones prepared beforehand.
    kx::mpi_module_command = kx::MpiModuleCommand{};
    std::string line(400, '#');
    bool use_mpi = c.use_mpi;
    std::int64_t nproc = c.nproc, ierr = 1;
    const std::string out =
        printed([&] { kx::zuno_get_program_call_mpi("zuno:halvorn", "a.zuno", line, use_mpi, nproc, c.set_batch, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(trimmed(line), c.line);
    EXPECT_EQ(use_mpi, c.use_after);
    EXPECT_EQ(nproc, c.nproc_after);
    if (c.warning) {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }

  // Settings prepared beforehand: an option behind the batch variable is kept whole, and the
  // batch queue's node file stays a variable for the shell that runs the line.
  kx::mpi_module_command = kx::MpiModuleCommand{};
  // Overwrites the start of a fixed-length field and keeps the blanks behind it. The value must
  // fit, because replace() would otherwise lengthen the string.
  auto set = [](std::string& field, const std::string& value) { field.replace(0, value.size(), value); };
  set(kx::mpi_module_command.mpiexec, "mpirun");
  set(kx::mpi_module_command.mphfile, "-machinefile $PBS_NODEFILE");
  set(kx::mpi_module_command.mpiargs, "-x KORVEX_BATCH -mca btl self,tcp");
  kx::mpi_module_command.pbs = true;
  spit(base_ / "root" / "korvex_unx.drv", "MPI = OPENMPI\n");
  std::string line(400, '#');
  bool use_mpi = true;
  std::int64_t nproc = 8, ierr = 1;
  kx::zuno_get_program_call_mpi("zuno:halvorn", "a.zuno", line, use_mpi, nproc, true, ierr);
  EXPECT_EQ(ierr, 0);
  // "=1" has to go directly behind KORVEX_BATCH, in the middle of the arguments; at their end it
  // would become part of "self,tcp". The count is positive, so "hosts.mpi" is not used and the
  // node file comes from the prepared setting.
  EXPECT_EQ(trimmed(line), mpirun + " -np 8 -machinefile $PBS_NODEFILE -x KORVEX_BATCH=1 -mca btl self,tcp " + parallel);
  EXPECT_EQ(kx::mpi_module.num_hosts, 8);
}

}  // namespace
