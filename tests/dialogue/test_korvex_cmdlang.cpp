// The command language's building blocks: parameter and variable substitution, DO-loop decoding,
// loop variables and assignments (their refusals as well).
#include "dialogue/korvex_cmdlang.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

// Longer text is cut and shorter text is padded, so inputs and expected results have the same
// fixed length and can be compared whole, trailing blanks included.
std::string line80(const std::string& text) {
  std::string s(text);
  s.resize(kx::kCmdLineLength, ' ');
  return s;
}

std::string trimmed(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

class CmdLangTest : public ::testing::Test {
 protected:
  // The tested routines work on these global tables. Resetting them gives zero in every variable
  // and loop slot that a test does not set itself.
  void SetUp() override {
    kx::variab = kx::Variab{};
    kx::control = kx::Control{};
    kx::uib4 = kx::Uib4{};
  }
  void TearDown() override {
    kx::variab = kx::Variab{};
    kx::control = kx::Control{};
  }
  template <class F>
  static std::string output_of(F&& f) {
    // Text still buffered from earlier calls has to leave before the capture starts, or it would
    // be counted as output of f.
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    f();
    // The units buffer their output, so without this second flush the text of f could miss the
    // capture.
    kx::flush_all_units();
    return ::testing::internal::GetCapturedStdout();
  }
  // The tables are indexed by loop slot first and nesting level second, both less one. They start
  // at zero, which lets a test see that a refused loop stored nothing.
  kx::CmdLoopTable start_{}, end_{}, step_{};
};

// ---- parameters --------------------------------------------------------------------------------

TEST_F(CmdLangTest, ParameterReferencesTakeTheTrimmedValuesOfTheirLevel) {
  // The first index is the level less one and the second the parameter number less one, so "12$"
  // at level 2 is params[1][11].
  kx::CmdParameterTable params;
  params[0] = {"level-one"};
  params[1].assign(12, std::string(50, ' '));
  // The value is padded to 50 characters to show that trailing blanks are dropped: "1$ TO" becomes
  // "img TO".
  params[1][0] = std::string("img") + std::string(47, ' ');
  params[1][1] = "";
  params[1][8] = "x 9";
  params[1][11] = "out.hed";
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"COPY 1$ TO 12$  NOW", "COPY img TO out.hed  NOW"},
      {"A1$B", "Aimg"
               "B"},
      {"2$ empty", " empty"},          // an empty parameter contributes nothing
      {"[9$]", "[x 9]"},
      {"13$ unset", " unset"},         // beyond the level's list: empty
      {"$1 stays, 1 $ too", "$1 stays, 1 $ too"},
      {"V$ and A$ are variables", "V$ and A$ are variables"},
      {"109$", "10x 9"},               // "0" before "9": one digit
      {"1$12$1$9$", "imgout.hedimgx 9"},
  };
  // A reference takes at most two digits and needs the "$" right behind them. In "1$12$1$9$" the
  // parts img, out.hed, img and "x 9" follow each other without a gap, which gives "imgout.hedimgx
  // 9".
  for (const auto& c : cases) {
    std::string l = line80(c.in);
    kx::substit(l, params, 2);
    EXPECT_EQ(l, line80(c.out)) << c.in;
  }
  // "$" in column 1 is never a reference; a digit there is one.
  std::string l = line80("$5 1$");
  kx::substit(l, params, 1);
  EXPECT_EQ(trimmed(l), "$5 level-one");

  // The result is cut to the line's length.
  kx::CmdParameterTable big;
  // The full result would be 50 a's, a blank, 50 b's and " end". The line has room for 80
  // characters, so 29 b's remain and the rest is lost.
  big[0] = {std::string(50, 'a'), std::string(50, 'b')};
  l = line80("1$ 2$ end");
  kx::substit(l, big, 1);
  EXPECT_EQ(l, std::string(50, 'a') + " " + std::string(29, 'b'));
}

TEST_F(CmdLangTest, AFifthParameterOrAZeroParameterLeavesTheLineUnchanged) {
  kx::CmdParameterTable params;
  params[0] = {"a", "b", "c", "d", "e"};
  std::string l = line80("1$ 2$ 3$ 4$ 5$");
  std::string out = output_of([&] { kx::substit(l, params, 1); });
  // The first four references could be resolved, yet none of them is replaced: the line is changed
  // completely or not at all.
  EXPECT_EQ(l, line80("1$ 2$ 3$ 4$ 5$"));
  EXPECT_EQ(out, " **ERROR: Too many dollars in one line\n\n **ERROR in SUBSTIT\n");

  l = line80("1$ 0$");
  out = output_of([&] { kx::substit(l, params, 1); });
  // The valid "1$" in front of the bad reference stays too.
  EXPECT_EQ(l, line80("1$ 0$"));
  EXPECT_EQ(out, " **ERROR: \"0$\" found in command\n **ERROR in SUBSTIT\n");

  // four references are fine
  l = line80("1$ 2$ 3$ 4$");
  kx::substit(l, params, 1);
  EXPECT_EQ(trimmed(l), "a b c d");
}

// ---- variables ---------------------------------------------------------------------------------

TEST_F(CmdLangTest, VariableReferencesTakeTheValuesOfTheirLevel) {
  auto& iv = kx::variab.ivar[2];
  auto& rv = kx::variab.rvar[2];
  iv[0] = 42;                    // I
  iv[5] = -7;                    // N
  iv[1] = 12345678901234;        // J: wider than ten columns, written in full
  rv[0] = 2.5;                   // U
  rv[1] = 3.0;                   // V
  // The value is too small for the decimals written, so "W$" is expected to give "0.0" and not an
  // exponent form.
  rv[2] = 0.000001;              // W
  rv[3] = -1.25;                 // X
  rv[4] = 1234567.5;             // Y: wider than twelve columns
  rv[5] = 100.0;                 // Z
  kx::variab.ivar[0][0] = 99;    // another level
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"IMG_I$.hed", "IMG_42.hed"},
      {"N$ J$", "-7 12345678901234"},
      {"U$ V$ W$ X$ Y$ Z$", "2.5 3.0 0.0 -1.25 1234567.5 100.0"},
      {"K$ L$ M$", "0 0 0"},     // unset variables hold 0
      {"A$ 1$ $", "A$ 1$ $"},    // not variables
      {"$I I$$", "$I 42$"},
      {"I$I$", "4242"},
  };
  for (const auto& c : cases) {
    std::string l = line80(c.in);
    kx::subst2(l, 3);
    EXPECT_EQ(l, line80(c.out)) << c.in;
  }
}

// ---- DO-loops ----------------------------------------------------------------------------------

TEST_F(CmdLangTest, DoLoopsDecodeTheirBoundsAndSetTheLoopVariable) {
  kx::variab.ivar[1][5] = 17;  // N of level 2
  const struct {
    const char* line;
    std::int64_t slot, var, start, end, step;
  } cases[] = {
      {"DO I$=1,10", 1, 1, 1, 10, 1},
      {"DO K$ = 2, N$", 2, 3, 2, 17, 1},
      {"DO J$=N$,1,-2)", 3, 2, 17, 1, -2},
      {"DO N$=-5,+5,5", 4, 6, -5, 5, 5},
      {"DO M$=3,7)", 1, 5, 3, 7, 1},
  };
  for (const auto& c : cases) {
    kx::dodeco(line80(c.line), c.slot, 2, start_, end_, step_);
    const auto s = static_cast<std::size_t>(c.slot - 1);
    EXPECT_EQ(kx::control.loop[s][1], c.var) << c.line;
    EXPECT_EQ(start_[s][1], c.start) << c.line;
    EXPECT_EQ(end_[s][1], c.end) << c.line;
    EXPECT_EQ(step_[s][1], c.step) << c.line;
    // Decoding already gives the loop variable its start value, so it is valid before any call of
    // putvar.
    EXPECT_EQ(kx::variab.ivar[1][static_cast<std::size_t>(c.var - 1)], c.start) << c.line;
    // The loop over N overwrites N with -5. It is set back so that cases using "N$" as a bound do
    // not depend on their order.
    kx::variab.ivar[1][5] = 17;
  }
}

TEST_F(CmdLangTest, ADoLoopWithASyntaxErrorChangesNothing) {
  // A value other than the start bound 1 of the bad lines makes an unwanted assignment visible.
  kx::variab.ivar[0][0] = 5;
  const char* bad[] = {
      "DO I$ 1,10",      // no "="
      "DO I=1,10",       // no "$"
      "DO I$=1 10",      // no comma
      "DO U$=1,10",      // not an integer variable
      "DO I$=1,1O",      // not a number
      "DO I$=1.5,10",    // not an integer
      "DO I$=,10",       // empty start
      "DO I$=1,A$",      // not an integer variable
      "DO I$=1,N$+1",    // not a plain reference
      "DO I$=1,10,",     // empty step
  };
  for (const char* l : bad) {
    const std::string out = output_of([&] { kx::dodeco(line80(l), 1, 1, start_, end_, step_); });
    // The message repeats the line without its trailing blanks, although the full padded line was
    // passed in.
    EXPECT_EQ(out, "\n Syntax ERROR in DO-LOOP Line:\n " + std::string(l) + "\n") << l;
    EXPECT_EQ(kx::control.loop[0][0], 0) << l;
    EXPECT_EQ(start_[0][0], 0) << l;
    EXPECT_EQ(end_[0][0], 0) << l;
    EXPECT_EQ(kx::variab.ivar[0][0], 5) << l;
  }
  // a slot beyond the four of a level is refused
  const std::string out = output_of([&] { kx::dodeco(line80("DO I$=1,2"), 5, 1, start_, end_, step_); });
  EXPECT_NE(out.find("out of range"), std::string::npos);
  EXPECT_EQ(kx::variab.ivar[0][0], 5);
}

TEST_F(CmdLangTest, PutvarSetsTheVariableOfTheLoop) {
  // Decoding records in slot 2 of level 4 that the variable is L, number 4. putvar needs this
  // record, since it is given only slot, level and values.
  kx::dodeco(line80("DO L$=1,3"), 2, 4, start_, end_, step_);
  kx::CmdLoopTable values{};
  values[1][3] = 3;
  kx::putvar(2, 4, values);
  EXPECT_EQ(kx::variab.ivar[3][3], 3);
  // a slot that no loop has decoded is refused
  values[0][3] = 8;
  const std::string out = output_of([&] { kx::putvar(1, 4, values); });
  EXPECT_NE(out.find("No loop variable"), std::string::npos);
  // No variable of the level may have received the 8, because without a record there is no telling
  // which one is meant.
  for (std::int64_t v : kx::variab.ivar[3]) EXPECT_NE(v, 8);
}

// ---- assignments -------------------------------------------------------------------------------

TEST_F(CmdLangTest, AssignmentsEvaluateOneOperation) {
  auto& iv = kx::variab.ivar[0];
  auto& rv = kx::variab.rvar[0];
  iv[1] = 7;    // J
  rv[0] = 1.5;  // U
  // Operands are combined as reals and rounded only when stored in an integer variable. With J at
  // 7, "K$=J$/2" gives 3.5 and stores 4, and "M$=U$+J$" gives 8.5 and stores 9.
  const struct {
    const char* line;
    char target;
    double value;
  } cases[] = {
      {"(X$=-3)", 'X', -3.0},         // the minus sign first: one operand
      {"(X$=2-3)", 'X', -1.0},
      {"(X$=-2-3)", 'X', -5.0},
      {"(X$=2*-3)", 'X', -6.0},
      {"(X$=7/2)", 'X', 3.5},
      {"(X$=1.5E2+1)", 'X', 151.0},
      {"(X$=1.5E-6)", 'X', 1.5e-6},    // the sign of an exponent is no operator
      {"(X$=2.E+1-1D-1)", 'X', 19.9},
      {"(X$= J$ * U$ )", 'X', 10.5},
      {"(Y$=1.25D1)", 'Y', 12.5},
      {"(I$=2.5)", 'I', 3.0},          // halves away from zero
      {"(I$=-2.5)", 'I', -3.0},
      {"(K$=J$/2)", 'K', 4.0},
      {"(M$=U$+J$)", 'M', 9.0},
      {"(N$=2.4)", 'N', 2.0},
  };
  for (const auto& c : cases) {
    kx::intprt(line80(c.line), 1);
    if (c.target >= 'U') {
      // The comparison allows for rounding, as 20 - 0.1 need not equal the literal 19.9 bit for
      // bit.
      EXPECT_DOUBLE_EQ(rv[static_cast<std::size_t>(c.target - 'U')], c.value) << c.line;
    } else {
      EXPECT_EQ(iv[static_cast<std::size_t>(c.target - 'I')], static_cast<std::int64_t>(c.value)) << c.line;
    }
  }
  // each level has its own variables
  kx::intprt(line80("(I$=11)"), 11);
  EXPECT_EQ(kx::variab.ivar[10][0], 11);
  EXPECT_EQ(iv[0], -3);
}

using CmdLangDeathTest = CmdLangTest;

TEST_F(CmdLangDeathTest, AssignmentErrorsEndTheRunWithTheirMessage) {
  // In this style the child process starts the test program anew instead of going on from a plain
  // fork. SetUp runs again there, so V is 0 and "U$/V$" divides by zero.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"(X$=(2)", "Unmatched parenthesis in command:"},
      {"(X$2)", "No equal sign in expression:"},
      {"(X=2)", "No variable in lhs of expression:"},
      {"(A$=2)", "No variable in lhs of expression:"},
      {"(X$=(2))", "Complicated expressions not yet allowed:"},
      {"(X$=abc)", "Operand is neither a number nor a variable in expression:"},
      {"(X$=2*B$)", "Operand is neither a number nor a variable in expression:"},
      {"(X$=5/0)", "Division by zero in expression:"},
      {"(X$=U$/V$)", "Division by zero in expression:"},
      {"(I$=1E300)", "Result does not fit an integer variable in expression:"},
  };
  for (const auto& c : cases) {
    // standard output goes to standard error, where the death test looks
    const std::string expected = std::string("\\*\\*ERROR: ") + c.message +
                                 "\n [^\n]*\n\n \\*\\*ERROR: An error occurred in program/subroutine KORVEX/INTPRT";
    // The statement runs in a child process, so the redirection does not touch the output of this
    // one. The child must end by itself with status 1; ending by a signal would fail the test.
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          kx::intprt(line80(c.line), 1);
        },
        ::testing::ExitedWithCode(1), expected)
        << c.line;
  }
}

}  // namespace
