// The command shell's procedure language (parameters, variables, DO-loops, assignments and the
// command line reader), the command menu and help, and the batch-queue lines of job scripts.
#include "dialogue/korvex_cmdlang.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/fortran_format.h"
#include "base/settings_lib.h"
#include "base/system_lib.h"
#include "base/tecla_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/korvexlb.h"
#include "dialogue/uib_help.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"

namespace kx {

// Keeps the variables and loops of the command shell and holds the routines that rewrite, evaluate
// and read its command lines, list and explain commands, and adapt job scripts. substit and subst2
// replace parameters and variables inside a line; intprt and dodeco store values in `variab`,
// which subst2 and later expressions read. dodeco also records in `control` which variable a loop
// drives, and putvar needs that entry to pass on a new loop value. inch reads an answer and
// handles defaults and help requests itself. Except for intprt, which calls errline, errors are
// reported on unit 6 and the routine returns.
Variab variab;
Control control;

namespace {

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kIn = 5;
constexpr std::size_t kRec = static_cast<std::size_t>(kDictRecordLength);
// The part of an index record that holds the entry name.
constexpr std::size_t kNamePart = 58;
// Lines of the menu between two pauses.
constexpr std::int64_t kMenuPage = 500;
// Room of the question texts, answers and file names of the batch-queue dialogue.
constexpr std::size_t kText = 512;

// ---- small text tools ------------------------------------------------------------------------

std::string_view used(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

// Returns a view into the argument without copying, so the text behind it must outlive the result.
std::string_view stripped(std::string_view s) {
  s = used(s);
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return s.substr(b);
}

// `text` into `dest`, which keeps its size (blank-padded or cut).
void put(std::string& dest, std::string_view text) {
  const std::size_t n = std::min(dest.size(), text.size());
  std::copy_n(text.begin(), n, dest.begin());
  std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n), dest.end(), ' ');
}

std::string fixed(std::string_view text, std::size_t length) {
  std::string s(length, ' ');
  put(s, text);
  return s;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Upper case only: "i$" is not a variable. The distance from 'I' is the column in variab.ivar, as
// the distance from 'U' is in variab.rvar.
bool is_integer_letter(char c) { return c >= 'I' && c <= 'N'; }
bool is_real_letter(char c) { return c >= 'U' && c <= 'Z'; }

bool level_ok(std::int64_t level) { return level >= 1 && level <= kCmdLevels; }
bool slot_ok(std::int64_t slot) { return slot >= 1 && slot <= kCmdLoopSlots; }
// Turns a position counted from 1 into an array index. A value of 0 would wrap to a huge index, so
// level_ok or slot_ok has to come first.
std::size_t ix(std::int64_t one_based) { return static_cast<std::size_t>(one_based - 1); }

void level_error(std::string_view routine, std::int64_t level) {
  write_empty(kOut);
  write_free(kOut, "**ERROR: Procedure level out of range (" + std::string(routine) + "): " +
                       std::to_string(level));
}

// A whole text (blanks around it allowed) as an integer: optional sign and digits.
bool read_whole_integer(std::string_view text, std::int64_t& value) {
  std::string_view t = stripped(text);
  if (t.empty()) return false;
  // std::from_chars accepts a minus but no plus, so a leading "+" is taken off here.
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Trailing characters and numbers beyond 64 bits both give false. `value` may have changed by
  // then: "12X" stores 12 before the X is noticed, so callers test the result before they use the
  // value.
  return ec == std::errc() && p == t.data() + t.size();
}

// A whole text as a real: optional sign, digits with an optional point (at least one digit),
// optional exponent "E" or "D" with optional sign and digits.
bool read_whole_real(std::string_view text, double& value) {
  const std::string_view t = stripped(text);
  std::size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  std::size_t digits = 0;
  while (k < t.size() && is_digit(t[k])) ++k, ++digits;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && is_digit(t[k])) ++k, ++digits;
  }
  // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" pass.
  if (digits == 0) return false;
  // strtod needs a terminated string and does not know the exponent letter "D", so a clean copy is
  // built: "1.5D-6" becomes "1.5E-6".
  std::string normal(t.substr(0, k));
  if (k < t.size() && (t[k] == 'E' || t[k] == 'e' || t[k] == 'D' || t[k] == 'd')) {
    ++k;
    normal += 'E';
    const std::size_t exp_start = k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t exp_digits = 0;
    while (k < t.size() && is_digit(t[k])) ++k, ++exp_digits;
    if (exp_digits == 0) return false;
    normal += t.substr(exp_start, k - exp_start);
  }
  if (k != t.size()) return false;
  char* end = nullptr;
  value = std::strtod(normal.c_str(), &end);
  return end == normal.c_str() + normal.size();
}

// A variable reference as an operand: the whole text (blanks around it allowed) is one letter
// and "$". letter := that letter.
bool variable_reference(std::string_view text, char& letter) {
  // Accepts whatever character stands before the "$"; the callers check whether it names an
  // integer or a real variable.
  const std::string_view t = stripped(text);
  if (t.size() != 2 || t[1] != '$') return false;
  letter = t[0];
  return true;
}

// Whether a text is meant as a variable reference: it holds a "$" after its first character.
bool looks_like_reference(std::string_view text) {
  // Callers ask this first, so that a malformed reference such as "IJ$" is reported as an error
  // and not tried as a number.
  const std::string_view t = stripped(text);
  return t.size() > 1 && t.find('$', 1) != std::string_view::npos;
}

// The value of a real variable as substituted: 5 decimals, trailing zeros removed, a "0" after
// a trailing decimal point.
std::string real_text(double v) {
  // 2.5 is formatted as "2.50000" and shortened to "2.5"; 3 ends as "3." and gets its zero back,
  // "3.0". 1234567.5 needs 13 characters, overflows the field of 12 into asterisks and is
  // formatted again without a fixed width.
  std::string s = fmt_f(v, 12, 5);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, 5);  // too wide for the usual field
  std::string t(stripped(s));
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t += '0';
  }
  return t;
}

}  // namespace

// ---- Parameters -----------------------------------------------------------------------------------

void substit(std::string& line, const CmdParameterTable& params, const std::int64_t& level) {
  if (!level_ok(level)) {
    level_error("SUBSTIT", level);
    return;
  }
  struct Marker {
    std::size_t first;   // the first digit of the number
    std::size_t dollar;  // the "$"
    int number;
  };
  // All markers are collected and checked before the line is touched, so a fifth marker or a "0$"
  // leaves the line exactly as it was.
  std::vector<Marker> markers;
  for (std::size_t c = 1; c < line.size(); ++c) {
    if (line[c] != '$' || !is_digit(line[c - 1])) continue;
    if (markers.size() == 4) {
      write_free(kOut, "**ERROR: Too many dollars in one line");
      write_empty(kOut);
      write_free(kOut, "**ERROR in SUBSTIT");
      return;
    }
    Marker m{c - 1, c, line[c - 1] - '0'};
    // A second digit counts when it is 1 to 9: "12$" is parameter 12 and "10$" parameter 10. In
    // "01$" the 0 stays as text and parameter 1 is meant; in "112$" the first 1 stays and
    // parameter 12 is meant.
    if (c >= 2 && line[c - 2] >= '1' && line[c - 2] <= '9') {
      m.first = c - 2;
      m.number += 10 * (line[c - 2] - '0');
    }
    markers.push_back(m);
  }
  if (markers.empty()) return;
  for (const Marker& m : markers) {
    if (m.number == 0) {
      write_free(kOut, "**ERROR: \"0$\" found in command");
      write_free(kOut, "**ERROR in SUBSTIT");
      return;
    }
  }
  const std::vector<std::string>& list = params[ix(level)];
  // The new line is built from the pieces between the markers. With "ab" as parameter 1, "LIST
  // 1$.DAT" is put together from "LIST ", "ab" and ".DAT". Inserted text is not scanned again, so
  // a "2$" inside a parameter stays as it is.
  std::string out = line.substr(0, markers[0].first);
  for (std::size_t k = 0; k < markers.size(); ++k) {
    const auto p = static_cast<std::size_t>(markers[k].number - 1);
    // A parameter that was not given is replaced by nothing, and a given one loses its trailing
    // blanks.
    if (p < list.size()) out += used(list[p]);
    const std::size_t to = k + 1 < markers.size() ? markers[k + 1].first : line.size();
    out += line.substr(markers[k].dollar + 1, to - markers[k].dollar - 1);
  }
  // The line keeps its size, so whatever the inserted parameters push beyond its end is lost.
  put(line, out);
}

// ---- Variables ------------------------------------------------------------------------------------

void subst2(std::string& line, const std::int64_t& level) {
  if (!level_ok(level)) {
    level_error("SUBST2", level);
    return;
  }
  const auto n = static_cast<std::size_t>(len_ch(line));
  std::string out;
  std::size_t from = 0;  // the first character not yet taken over
  // Only the one character before the "$" decides, whatever stands in front of it. With I = 3,
  // "RUN_I$.LOG" becomes "RUN_3.LOG", and with N = 7 "MIN$" becomes "MI7". Values go to `out`, so
  // they are not scanned again.
  for (std::size_t p = 1; p < n; ++p) {
    if (line[p] != '$') continue;
    const char c = line[p - 1];
    std::string value;
    if (is_integer_letter(c)) {
      value = std::to_string(variab.ivar[ix(level)][static_cast<std::size_t>(c - 'I')]);
    } else if (is_real_letter(c)) {
      value = real_text(variab.rvar[ix(level)][static_cast<std::size_t>(c - 'U')]);
    } else {
      continue;  // not a variable: the "$" stays with the text around it
    }
    if (p - 1 > from) out += line.substr(from, p - 1 - from);
    out += value;
    from = p + 1;
  }
  if (n > from) out += line.substr(from, n - from);
  put(line, out);
}

// ---- DO-loops -------------------------------------------------------------------------------------

void dodeco(const std::string& line, const std::int64_t& i, const std::int64_t& j, CmdLoopTable& start,
            CmdLoopTable& end, CmdLoopTable& step) {
  // Reads a line such as "DO I$=1,10,2" or "DO(I$=1,N$)": the variable is the letter before the
  // first "$", then follow start, end and an optional step, which is 1 when left out. Slot i and
  // level j choose the cell of the three tables.
  const std::string_view l = used(line);
  auto syntax_error = [&]() {
    write_empty(kOut);
    write_free(kOut, "Syntax ERROR in DO-LOOP Line:");
    write_free(kOut, l);
  };
  if (!slot_ok(i) || !level_ok(j)) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: Loop slot or procedure level out of range (DODECO): " + std::to_string(i) +
                         ", " + std::to_string(j));
    return;
  }
  const std::size_t a = l.size();
  const std::size_t eq = l.find('=');
  if (eq == std::string_view::npos || eq < 3) return syntax_error();
  // The search starts behind the two letters of the DO, and the "$" has to stand before the equal
  // sign; one found later belongs to a bound, and the loop variable is missing.
  const std::size_t dollar = l.find('$', 2);
  if (dollar == std::string_view::npos || dollar > eq) return syntax_error();
  const char letter = l[dollar - 1];
  if (!is_integer_letter(letter)) return syntax_error();

  const std::size_t comma1 = l.find(',', eq + 1);
  if (comma1 == std::string_view::npos) return syntax_error();
  const std::size_t comma2 = l.find(',', comma1 + 1);
  // The line is known to be non-empty here, since an equal sign was found in it. In "DO(I$=1,N$)"
  // the closing parenthesis is left out of the last bound, which gives "N$".
  const std::size_t last_end = l[a - 1] == ')' ? a - 1 : a;
  std::string_view start_text = l.substr(eq + 1, comma1 - eq - 1);
  std::string_view end_text;
  std::string_view step_text;
  if (comma2 == std::string_view::npos) {
    end_text = l.substr(comma1 + 1, last_end > comma1 ? last_end - comma1 - 1 : 0);
  } else {
    end_text = l.substr(comma1 + 1, comma2 - comma1 - 1);
    step_text = l.substr(comma2 + 1, last_end > comma2 ? last_end - comma2 - 1 : 0);
  }
  // A bound: an integer-variable reference of level j, or an integer.
  auto bound = [&](std::string_view text, std::int64_t& value) {
    // A real variable is refused as a bound. The variable's present value is taken, so changing N$
    // later does not move the end of a loop declared with it.
    if (looks_like_reference(text)) {
      char v = ' ';
      if (!variable_reference(text, v) || !is_integer_letter(v)) return false;
      value = variab.ivar[ix(j)][static_cast<std::size_t>(v - 'I')];
      return true;
    }
    return read_whole_integer(text, value);
  };
  std::int64_t s = 0, e = 0, st = 1;
  if (!bound(start_text, s) || !bound(end_text, e)) return syntax_error();
  if (comma2 != std::string_view::npos && !bound(step_text, st)) return syntax_error();

  // The tables are written only after every bound has been read, so a line with a syntax error
  // changes neither the loop tables nor the variable.
  const std::size_t si = ix(i), lj = ix(j);
  control.loop[si][lj] = letter - 'H';
  start[si][lj] = s;
  end[si][lj] = e;
  step[si][lj] = st;
  variab.ivar[lj][static_cast<std::size_t>(letter - 'I')] = s;
}

// Copies the value of loop i at level j from the caller's table into the variable that dodeco
// recorded for that loop. With 2 recorded the value goes to J, which subst2 then inserts for "J$".
void putvar(const std::int64_t& i, const std::int64_t& j, const CmdLoopTable& values) {
  if (!slot_ok(i) || !level_ok(j)) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: Loop slot or procedure level out of range (PUTVAR): " + std::to_string(i) +
                         ", " + std::to_string(j));
    return;
  }
  const std::int64_t k = control.loop[ix(i)][ix(j)];
  // A slot without a recorded loop variable would give an index outside the row of variables, so
  // it is reported and nothing is stored.
  if (k < 1 || k > kCmdVariables) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: No loop variable for loop " + std::to_string(i) + " of level " +
                         std::to_string(j) + " (PUTVAR)");
    return;
  }
  variab.ivar[ix(j)][ix(k)] = values[ix(i)][ix(j)];
}

// ---- Assignments ----------------------------------------------------------------------------------

void intprt(const std::string& line, const std::int64_t& level) {
  const std::string_view l = used(line);
  auto fail = [&](std::string_view message) {
    write_empty(kOut);
    write_free(kOut, message);
    write_free(kOut, l);
    // errline ends the program unless it runs inside the command shell. There it comes back, and
    // the `return fail(...)` of the callers leaves the variable unchanged.
    errline("KORVEX/INTPRT");
  };
  if (!level_ok(level)) {
    level_error("INTPRT", level);
    errline("KORVEX/INTPRT");
    return;
  }
  if (std::count(l.begin(), l.end(), '(') != std::count(l.begin(), l.end(), ')')) {
    return fail("**ERROR: Unmatched parenthesis in command:");
  }
  const std::size_t eq = l.size() > 1 ? l.find('=', 1) : std::string_view::npos;
  if (eq == std::string_view::npos) return fail("**ERROR: No equal sign in expression:");
  // The search starts at the third character, so something has to stand before the variable
  // letter, as the parenthesis does in "(I$=J$+1)". A "$" behind the equal sign belongs to the
  // right side and does not count as a target.
  const std::size_t dollar = l.find('$', 2);
  if (dollar == std::string_view::npos || dollar > eq) return fail("**ERROR: No variable in lhs of expression:");
  const char target = l[dollar - 1];
  if (!is_integer_letter(target) && !is_real_letter(target)) {
    return fail("**ERROR: No variable in lhs of expression:");
  }
  const std::string_view right = l.substr(eq + 1);
  if (right.find('(') != std::string_view::npos) return fail("**ERROR: Complicated expressions not yet allowed:");

  // The expression: the right side without its closing ")".
  const std::string_view expr = stripped(right.substr(0, right.empty() ? 0 : right.size() - 1));
  // The operator: the first of * / + - found after the first character; a sign that directly
  // follows the exponent letter of a number ("1.5E-6") belongs to the number.
  auto exponent_sign = [&](std::size_t k) {
    // In "1.5E-6" the minus follows an E that follows the digit 5, so it is skipped as an
    // operator. The digit or point is required so that a letter alone does not protect the sign.
    return k >= 2 && (expr[k - 1] == 'E' || expr[k - 1] == 'e' || expr[k - 1] == 'D' || expr[k - 1] == 'd') &&
           (is_digit(expr[k - 2]) || expr[k - 2] == '.');
  };
  char op = ' ';
  std::size_t at = std::string_view::npos;
  // The kind of operator is tried in this order, not the position in the text. Starting at the
  // second character keeps a leading sign with its number: "-3+J$" splits at the plus into "-3"
  // and "J$". One operator is split off; "1+2+3" leaves "2+3", which is no operand, and ends in an
  // error.
  for (const char candidate : {'*', '/', '+', '-'}) {
    for (std::size_t k = 1; k < expr.size(); ++k) {
      if (expr[k] != candidate) continue;
      if ((candidate == '+' || candidate == '-') && exponent_sign(k)) continue;
      at = k;
      break;
    }
    if (at != std::string_view::npos) {
      op = candidate;
      break;
    }
  }
  auto operand = [&](std::string_view text, double& value) {
    if (looks_like_reference(text)) {
      char v = ' ';
      if (!variable_reference(text, v)) return false;
      if (is_integer_letter(v)) {
        // The arithmetic is done in double, so an integer variable beyond 2^53 can lose its last
        // digits here.
        value = static_cast<double>(variab.ivar[ix(level)][static_cast<std::size_t>(v - 'I')]);
      } else if (is_real_letter(v)) {
        value = variab.rvar[ix(level)][static_cast<std::size_t>(v - 'U')];
      } else {
        return false;
      }
      return true;
    }
    return read_whole_real(text, value);
  };
  double first = 0.0, second = 0.0, result = 0.0;
  if (op == ' ') {
    if (!operand(expr, first)) return fail("**ERROR: Operand is neither a number nor a variable in expression:");
    result = first;
  } else {
    if (!operand(expr.substr(0, at), first) || !operand(expr.substr(at + 1), second)) {
      return fail("**ERROR: Operand is neither a number nor a variable in expression:");
    }
    switch (op) {
      case '*': result = first * second; break;
      case '/':
        // Checked before dividing, so that no infinity or NaN from a zero divisor reaches a
        // variable.
        if (second == 0.0) return fail("**ERROR: Division by zero in expression:");
        result = first / second;
        break;
      case '+': result = first + second; break;
      default: result = first - second; break;
    }
  }
  if (is_real_letter(target)) {
    variab.rvar[ix(level)][static_cast<std::size_t>(target - 'U')] = result;
    return;
  }
  const double rounded = std::round(result);  // halves away from zero
  // 2^63: the first value an integer variable cannot hold.
  constexpr double kLimit = 9223372036854775808.0;
  // Converting a double outside the range of the integer type is undefined in C++, so it is
  // stopped here. The lower limit -2^63 itself is allowed, since it fits exactly; 2^63 does not.
  if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit) {
    return fail("**ERROR: Result does not fit an integer variable in expression:");
  }
  variab.ivar[ix(level)][static_cast<std::size_t>(target - 'I')] = static_cast<std::int64_t>(rounded);
}

// ---- Command line input ---------------------------------------------------------------------------

void inch(const std::string& prompt, std::string& answer, const std::string& source, const std::string& code) {
  // The system class decides whether the line editor may be used, which needs UNIX. An unknown
  // class is reported, and reading goes on without the editor.
  std::string os_class(20, ' ');
  get_os(os_class);
  const std::string cls(used(os_class));
  if (cls != "UNIX" && cls != "MSWINDOWS" && cls != "VMS") {
    write_empty(kOut);
    write_line(kOut, " **ERROR: Unknown operating system: " + cls);
  }
  std::string p(prompt);
  lefttext(p);
  const std::string_view shown = used(p);
  const auto length = static_cast<std::int64_t>(shown.size());
  const bool own_prompt = shown.substr(0, 14) == kCmdShellPrompt;

  // The prompt on the terminal output, the cursor left on the line.
  auto show_prompt = [&]() {
    if (length <= 1) return;
    // A prompt of up to 50 characters is padded to 50 so that the colons line up, except for the
    // shell's own prompt. A longer one is split: of 70 characters, 20 go on a line of their own
    // and the last 50 stand before the cursor.
    if (length <= 50) {
      write_text(kOut, (own_prompt ? std::string(shown) : fixed(shown, 50)) + " : ");
    } else {
      write_line(kOut, shown.substr(0, shown.size() - 50));
      write_text(kOut, std::string(shown.substr(shown.size() - 50)) + " : ");
    }
  };

  // The line is read with at least the full command length even when `answer` is shorter; cutting
  // happens when the answer is stored.
  const std::size_t room = std::max<std::size_t>(kCmdLineLength, answer.size());
  // Each turn asks once. A help request starts another turn, while an answer, a default, an empty
  // line or the end of the input leaves the loop.
  while (true) {
    bool available = false;
    is_tecla_available(available);
    const bool editor = cls == "UNIX" && available;
    if (!editor) show_prompt();

    std::string typed(room, ' ');
    std::int64_t ios = 0;
    // Stays negative until the editor delivers a line. If the editor gives nothing back, the
    // prompt is shown after all and the line is read from unit 5.
    std::int64_t got = -1;
    if (editor) {
      std::string editor_prompt = fixed(shown, std::max<std::size_t>(kCmdLineLength, shown.size()));
      read_korvex_command_tecla(typed, editor_prompt, got, own_prompt ? length : 50);
      if (got >= 0) {
        // The line end that the editor keeps.
        for (char& c : typed) {
          if (c == '\n' || c == '\r') c = ' ';
        }
      }
    }
    if (got < 0) {
      if (editor) show_prompt();  // the editor was not used and has shown nothing
      // The prompt has no line end, so it could still sit in a buffer while the program waits for
      // input.
      flush_all_units();
      read_line(kIn, typed, ios);
    }
    if (ios != 0) {
      // The end of the input or a read error is passed on as the answer "*".
      put(answer, "*");
      return;
    }

    bool interactive = false, batch = false;
    findout(interactive, batch);
    // An empty line takes the default in the prompt's brackets, so "[YES]" answers YES. `def`
    // starts blank, and finddef leaves it so when the bracket is missing or malformed; the answer
    // is then blank.
    if (len_ch(typed) == 0) {
      std::string def(kText, ' ');
      finddef(p, def);
      if (len_ch(def) == 0) {
        put(answer, "");
        return;
      }
      typed = def;
    }
    // Input of a batch job is not echoed by a terminal, so the line is written to the output to
    // show what was answered.
    if (batch) write_free(kOut, used(typed));

    const std::string_view t = stripped(typed);
    const std::string u = upper(t);
    // "?", "H", "HE", "HEL" and "HELP" in either case ask for help, so none of them can be given
    // as an answer. The length limit matters because substr would cut a longer comparison at four
    // letters.
    const bool help = t == "?" || (!t.empty() && t.front() != '$' && t.size() <= 4 &&
                                   std::string_view("HELP").substr(0, t.size()) == u);
    if (help) {
      help_in_source_code(source, code);
      continue;
    }
    // Leading blanks stay in the answer; the stripped copy served only for the help test.
    put(answer, used(typed));
    return;
  }
}

// ---- Command menu and command help ----------------------------------------------------------------

namespace {

// The number of entries of a dictionary: an integer from column 21 of record 1; 0 when record 1
// cannot be read or holds none.
std::int64_t entry_count(std::int64_t unit, std::string& record) {
  std::string rec(kRec, ' ');
  std::int64_t ios = 0;
  read_record(unit, 1, rec, ios);
  if (ios != 0) return 0;
  put(record, rec);
  std::string_view count = std::string_view(rec).substr(20);
  // The count ends at a comma if there is one, so "12, text" gives 12; without a comma the whole
  // rest has to be a number.
  count = count.substr(0, std::min(count.find(','), count.size()));
  std::int64_t n = 0;
  if (!read_whole_integer(count, n) || n < 1) return 0;
  return n;
}

// An index record: the name from column 2 up to its first blank (within 58 characters) and the
// record number of its definition written after the name (0 when there is none).
struct IndexEntry {
  std::string name;
  // Zero means that no usable record number was found; helpcomm then falls back to its general
  // help file.
  std::int64_t definition = 0;
};

// Column 1 is skipped. A record with "PRINT" from column 2 and 57 after it gives the name PRINT
// and definition 57. The number has to lie within the first 58 characters too, so a name that
// fills them leaves the definition at 0.
IndexEntry index_entry(std::string_view rec) {
  IndexEntry e;
  const std::size_t limit = std::min(rec.size(), kNamePart);
  std::size_t k = 1;
  while (k < limit && static_cast<unsigned char>(rec[k]) > ' ') ++k;
  if (limit > 1) e.name = std::string(rec.substr(1, k - 1));
  if (k < limit) {
    std::string_view rest = rec.substr(k, limit - k);
    rest = rest.substr(0, std::min(rest.find(','), rest.size()));
    std::int64_t v = 0;
    if (len_ch(rest) > 0 && read_whole_integer(rest, v) && v >= 1) e.definition = v;
  }
  return e;
}

// The heading of the local dictionary, and the units to walk in order.
std::vector<std::int64_t> dictionaries(std::int64_t luncom, std::int64_t lun2com, const std::string& directory) {
  // A second unit of 0 means that there is no local dictionary. Otherwise the local one comes
  // first, and the callers print the heading of the system commands between the two.
  if (lun2com == 0) return {luncom};
  write_empty(kOut);
  write_free(kOut, "Local Commands in Directory " + std::string(stripped(directory)) + " :");
  return {lun2com, luncom};
}

// The pause of the menu. True when the menu goes on.
bool menu_pause() {
  std::string os_class(20, ' ');
  get_os(os_class);
  const std::string cls(used(os_class));
  const std::string text = "To continue give RETURN, to stop give * : ";
  if (cls == "VMS") {
    write_text(kOut, text);
  } else if (cls == "MSWINDOWS") {
    write_text(kOut, " " + text);
  } else {
    if (cls != "UNIX") {
      write_empty(kOut);
      write_line(kOut, " **ERROR: Unknown operating system: " + cls);
    }
    write_text(kOut, "  " + text);
  }
  flush_all_units();
  std::string reply(kCmdLineLength, ' ');
  std::int64_t ios = 0;
  read_line(kIn, reply, ios);
  // Any character in column 1 stops the menu, not just "*", and so does the end of the input.
  return ios == 0 && reply[0] == ' ';
}

}  // namespace

// Lists the names that match `pattern` from each dictionary. Record 1 holds the number of entries
// and records 2 to n+1 the index. `record` and `line` are the caller's buffers and are left with
// the last record read and the last name shown.
void menuprint(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& record, std::string& line,
               std::string& pattern, const std::string& directory) {
  const std::vector<std::int64_t> units = dictionaries(luncom, lun2com, directory);
  // Declared outside the loop over the dictionaries, so a page runs on from the local commands
  // into the system commands.
  std::int64_t in_row = 0;
  for (std::size_t d = 0; d < units.size(); ++d) {
    const std::int64_t unit = units[d];
    const std::int64_t n = entry_count(unit, record);
    lefttext(pattern);
    std::int64_t matches = 0;
    std::string rec(kRec, ' ');
    for (std::int64_t r = 2; r <= n + 1; ++r) {
      std::int64_t ios = 0;
      read_record(unit, r, rec, ios);
      if (ios != 0) break;  // a damaged index is listed as far as it goes
      put(record, rec);
      const IndexEntry e = index_entry(rec);
      bool found = false;
      matchcom(pattern, e.name, found);
      if (!found) continue;
      if (++matches == 1) write_empty(kOut);
      put(line, "&" + e.name);
      write_free(kOut, "&" + e.name);
      if (++in_row == kMenuPage) {
        // Stopping at the pause ends the whole listing, including a dictionary that has not been
        // started yet.
        if (!menu_pause()) return;
        in_row = 1;
      }
    }
    if (matches == 0) {
      write_empty(kOut);
      write_line(kOut, "**Sorry: No matching command");
    }
    if (d + 1 < units.size()) {
      write_empty(kOut);
      write_free(kOut, "KORVEX system commands :");
    }
  }
}

// Walks the dictionaries as menuprint does, but prints a heading and the help text for every
// matching command. The help topic is the command name with "-HELP" added, so PRINT is looked up
// as "PRINT-HELP".
void helpcomm(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& record, std::string& line,
              std::string& pattern, const std::string& directory) {
  const std::vector<std::int64_t> units = dictionaries(luncom, lun2com, directory);
  for (std::size_t d = 0; d < units.size(); ++d) {
    const std::int64_t unit = units[d];
    const std::int64_t n = entry_count(unit, record);
    lefttext(pattern);
    std::int64_t matches = 0;
    std::string rec(kRec, ' ');
    for (std::int64_t r = 2; r <= n + 1; ++r) {
      std::int64_t ios = 0;
      read_record(unit, r, rec, ios);
      if (ios != 0) break;
      put(record, rec);
      const IndexEntry e = index_entry(rec);
      bool found = false;
      matchcom(pattern, e.name, found);
      if (!found) continue;
      ++matches;

      // The help source: the command file named at the end of the ENTRY record.
      std::string shown = "util:gen_util.icm";
      if (e.definition > 0) {
        // The definition goes into a buffer of its own. Records are read by number, so this does
        // not disturb the walk through the index.
        std::string entry(kRec, ' ');
        read_record(unit, e.definition, entry, ios);
        const std::string_view t = used(entry);
        if (ios == 0 && !t.empty()) {
          // The file name is the last word of the record: a record ending in " util:plot.icm"
          // gives "util:plot.icm". If the record is blank or cannot be read, the general file
          // stays in place.
          const std::size_t blank = t.find_last_of(' ');
          shown = std::string(blank == std::string_view::npos ? t : t.substr(blank + 1));
          put(line, entry);
        }
      }
      std::string source(kText, ' ');
      // Only the general file is translated by lognames here; a name taken from the dictionary is
      // handed on as written.
      if (shown == "util:gen_util.icm") {
        lognames(fixed(shown, kText), source);
      } else {
        put(source, shown);
      }
      write_empty(kOut);
      write_empty(kOut);
      write_line(kOut, "     " + fixed(e.name, 32) + "     " + " ICM-file: " + shown);
      write_line(kOut, "     " + std::string(e.name.size(), '-'));
      help_in_source_code(source, e.name + "-HELP");
    }
    if (matches == 0) write_line(kOut, "NO MATCHING COMMAND");
    if (d + 1 < units.size()) write_free(kOut, "KORVEX system commands :");
  }
}

// ---- Batch-queue support --------------------------------------------------------------------------

namespace {

constexpr std::string_view kNodeFile = "PBS_NODEFILE";

// Makes a count usable: -4 becomes 4 and 0 becomes 1. The smallest 64-bit integer has no positive
// counterpart, so it is turned into the largest one instead of overflowing.
std::int64_t magnitude_at_least_one(std::int64_t v) {
  if (v == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
  return std::max<std::int64_t>(v < 0 ? -v : v, 1);
}

std::string question_text(std::string_view text) { return fixed(text, kText); }

// A time of hours, minutes and seconds asked as three integers: hours := |hours|, minutes and
// seconds within 0..59.
std::string time_answer(std::string_view text, std::string& source, const std::string& code) {
  // The parts are written without leading zeros: the answer 1,70,5 gives "1:59:5", since 70
  // minutes are clamped and not carried over into the hours.
  std::string q = question_text(text);
  std::int64_t h = 0, m = 0, s = 0;
  input_i(q, h, m, s, 3, source, code);
  h = h == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : (h < 0 ? -h : h);
  m = std::clamp<std::int64_t>(m, 0, 59);
  s = std::clamp<std::int64_t>(s, 0, 59);
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
}

// A settings value read as an integer. read := whether the key was there with a value;
// ok := whether that value is an integer (true for a missing key).
void setting_integer(std::string_view key, std::int64_t& value, bool& ok) {
  std::string v(kText, ' ');
  std::int64_t ierr = 0;
  getdim(key, v, false, ierr);
  ok = true;
  // A missing or empty setting leaves `value` alone, so the caller's preset stays as the default.
  // A value that is no integer also leaves it, but sets `ok` to false.
  if (ierr != 0 || len_ch(v) == 0) return;
  std::int64_t x = 0;
  ok = read_whole_integer(v, x);
  if (ok) value = x;
}

// The line with its node-file reference ("$PBS_NODEFILE", "${PBS_NODEFILE}", either in double
// quotes) replaced by "hosts.mpi", or, without hosts.mpi, removed together with the option
// before it (from the last "-" before the reference).
std::string without_node_file(const std::string& l, bool hosts) {
  // The caller has to make sure that the name occurs in the line. From "run -machinefile
  // $PBS_NODEFILE prog" comes "run -machinefile hosts.mpi prog" with hosts, and "run " followed by
  // " prog" without. The first reference in the line is the one handled.
  const std::size_t p = l.find(kNodeFile);
  std::size_t b = p;
  std::size_t e = p + kNodeFile.size();
  if (b >= 2 && l[b - 1] == '{' && l[b - 2] == '$' && e < l.size() && l[e] == '}') {
    b -= 2;
    ++e;
  } else if (b >= 1) {
    --b;  // the "$"
  }
  // Quotes are taken away only as a pair, so a longer quoted text that merely contains the
  // reference keeps its quotes.
  if (b >= 1 && l[b - 1] == '"' && e < l.size() && l[e] == '"') {
    --b;
    ++e;
  }
  if (hosts) return l.substr(0, b) + "hosts.mpi" + l.substr(e);
  const std::size_t dash = b == 0 ? std::string::npos : l.rfind('-', b - 1);
  if (dash != std::string::npos) b = dash;
  return l.substr(0, b) + l.substr(e);
}

bool write_ok(std::int64_t unit, std::string_view text) {
  std::int64_t ios = 0;
  write_line(unit, used(text), ios);
  return ios == 0;
}

}  // namespace

// Adapts a job script that mentions PBS_NODEFILE, either by adding queue header lines or by taking
// the reference out. The complete new text is first written to a scratch file and then copied
// back, so that a failure up to that point leaves the script unchanged. `found` is set to 0 when
// the script has no such reference and is otherwise left as it came.
void pbs_support(std::int64_t& found, std::string& answer, std::string& line, const std::int64_t& script,
                 std::string& workfile, std::string& status, const bool& read_only, const bool& shared) {
  std::string l;
  std::int64_t ios = 0;
  rewind_unit(script);
  bool has_node_file = false;
  while (true) {
    read_line_full(script, l, ios);
    if (ios != 0) break;
    if (l.find(kNodeFile) != std::string::npos) {
      has_node_file = true;
      break;
    }
  }
  if (!has_node_file) {
    found = 0;
    return;
  }

  std::string source(kText, ' ');
  getsfile(fixed("util:korvexlb", kText), source);
  write_empty(kOut);
  std::string q = question_text("Add PBS header lines to the batch script [YES]");
  bool yes = false;
  // The parameter `answer` hides the function of the same name, so the call needs the namespace in
  // front.
  kx::answer(q, yes, 1, source, "PBSY");

  put(status, "SCRATCH");
  std::int64_t work = 48;
  std::int64_t ierr = 0;
  // A scratch file takes no name; the opening only wants one to be given.
  const std::string name = len_ch(workfile) > 0 ? workfile : std::string("pbs_work");
  open_text(work, name, status, read_only, shared, ierr);
  if (ierr != 0) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: Cannot open a work file for the job script; the script is left as it was");
    return;
  }
  bool ok = true;
  // The search above stopped somewhere inside the script, so reading has to start again from the
  // top.
  rewind_unit(script);
  if (yes) {
    // The first line is copied before the header lines, so a "#!" line stays at the top, where the
    // system looks for it.
    read_line_full(script, l, ios);
    if (ios == 0) ok = write_ok(work, l);

    std::int64_t nodes = 1, ppn = 1;
    bool integer = true;
    setting_integer("ALL::PBS:NODES", nodes, integer);
    // The second setting is read only when the first was missing or a proper integer; otherwise
    // the processors per node keep their preset of 1.
    if (integer) setting_integer("ALL::PBS:PPN", ppn, integer);
    nodes = magnitude_at_least_one(nodes);
    ppn = magnitude_at_least_one(ppn);
    std::int64_t unused2 = 0, unused3 = 0;
    q = question_text("Number of nodes wanted [" + std::to_string(nodes) + "]");
    input_i(q, nodes, unused2, unused3, 1, source, "NODES");
    q = question_text("Number of processors per node wanted [" + std::to_string(ppn) + "]");
    input_i(q, ppn, unused2, unused3, 1, source, "PPN");
    // The same correction as for the defaults, now for what the user typed: an answer of 0 nodes
    // is written as 1.
    nodes = magnitude_at_least_one(nodes);
    ppn = magnitude_at_least_one(ppn);
    ok = ok && write_ok(work, "#PBS -l nodes=" + std::to_string(nodes) + ":ppn=" + std::to_string(ppn));
    const std::string wall = time_answer("Walltime (hours,minutes,seconds) [1,0,0]", source, "PBSW");
    ok = ok && write_ok(work, "#PBS -l walltime=" + wall);
    const std::string cpu = time_answer("Max. CPU time (hours,minutes,seconds) [1,0,0]", source, "PBSC");
    ok = ok && write_ok(work, "#PBS -l cput=" + cpu);
    ok = ok && write_ok(work, "#PBS -j oe");

    q = question_text("PBS logfile name [default]");
    std::string log(kText, ' ');
    input_char(q, log, source, "PBSL");
    put(answer, stripped(log));
    const std::string_view given = stripped(log);
    if (given != "default") {
      // The name is cut at its first point before ".log" is added, so "run.out" gives "run.log".
      // The answer "default", or a name that starts with a point, writes no "-o" line.
      const std::string_view name = given.substr(0, std::min(given.find('.'), given.size()));
      if (!name.empty()) ok = ok && write_ok(work, "#PBS -o " + uib_shell_word(std::string(name) + ".log"));
    }
    // PBS starts a job in the home directory; this line brings it back to the directory from which
    // it was submitted.
    ok = ok && write_ok(work, "cd \"$PBS_O_WORKDIR\"");
    ok = ok && write_ok(work, "echo \"Job started from node: `hostname`\"");
    // The rest is copied unchanged, node-file references included, because PBS sets that variable
    // when the job runs.
    while (ok) {
      read_line_full(script, l, ios);
      if (ios != 0) break;
      ok = write_ok(work, l);
    }
  } else {
    // Without header lines the job is taken to run outside the queue, where PBS_NODEFILE has no
    // value, so each line that mentions it is rewritten.
    bool hosts = false;
    filexist(fixed("hosts.mpi", kText), hosts, 10);
    while (ok) {
      read_line_full(script, l, ios);
      if (ios != 0) break;
      if (l.find(kNodeFile) != std::string::npos) l = without_node_file(l, hosts);
      ok = write_ok(work, l);
    }
  }
  // Nothing has been written to the script yet, so giving up here keeps it intact.
  if (!ok) {
    close_unit(work);
    write_empty(kOut);
    write_free(kOut, "**ERROR: Cannot write the work file for the job script; the script is left as it was");
    return;
  }

  // The work file back over the script.
  rewind_unit(work);
  // From here on the script itself is overwritten, which is why the work file had to be complete
  // first.
  rewind_unit(script);
  bool first = true;
  while (ok) {
    read_line_full(work, l, ios);
    if (ios != 0) break;
    put(line, l);
    ok = write_ok(script, l);
    first = false;
  }
  close_unit(work);
  // `first` is still true when not a single line came back from the work file, and that counts as
  // a failure as well.
  if (!ok || first) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: Cannot write the job script");
  }
}

// `line` carries the request in and the command out: "boot" or "halt" in its first four
// characters, in lower case, is replaced by the command, which is also written to `unit`. With any
// other text, or when the program file does not exist, nothing is written and `line` stays as it
// was.
void lam_support(std::string& line, const std::int64_t& unit, const bool& pbs) {
  const std::string_view what = std::string_view(line).substr(0, std::min<std::size_t>(4, line.size()));
  const bool boot = what == "boot";
  if (!boot && what != "halt") return;
  std::string program(kText, ' ');
  lognames(fixed(boot ? "mpi:lamboot" : "mpi:lamhalt", kText), program);
  bool exists = false;
  filexist(program, exists, 10);
  if (!exists) return;
  std::string command = uib_shell_word(used(program));
  if (!boot) {
    command += " -v";
  } else if (pbs) {
    // The variable is written by name and not by value, since the shell that runs the job script
    // has to expand it.
    command += " -v -s -b \"$PBS_NODEFILE\"";
  } else {
    bool hosts = false;
    filexist(fixed("hosts.mpi", kText), hosts, 10);
    command += hosts ? " -v -s -b hosts.mpi" : " -v -s -b";
  }
  put(line, command);
  // The unit gets the whole command, even if `line` was too short to hold it.
  write_line(unit, command);
}

}  // namespace kx
