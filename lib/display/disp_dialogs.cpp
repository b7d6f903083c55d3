/*
 * Holds the question-and-answer dialogs behind the display options, from picked coordinates and
 * grey values to zoom, painting and colour tables. Several work as switches: the first call asks
 * everything, a later call with a keyword repeats one part, and another word turns the option off.
 * Results go into the caller's variables, while a few file-level values carry earlier answers, the
 * cursor's start and the count of cursor failures from call to call. Wrong answers go through the
 * refusal functions, whose false return ends the dialog early. Small helpers wrap each kind of
 * question, so the dialogs deal mainly with values.
 */
#include "display/disp_dialogs.h"

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "display/disp_refusal.h"
#include "display/displib2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kx {

namespace {

using uib_text::put_text;

// Failed cursor reads in a row, over all dialogs; the tenth ends the run.
constexpr int kCursorFailureLimit = 10;
int cursor_failures = 0;
bool cursor_given_up = false;  // the limit was reached (only inside the command shell do we get back)

// What the dialogs keep from call to call.
double zoom_width = 0;                  // the last width answer of ask_zoom
bool text_by_cursor = false;            // ask_text: the position was last picked with the cursor
std::int64_t profile_x = 0, profile_y = 0;  // ask_profile: where the cursor starts

std::int64_t terminal() {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  return out;
}

// A message line: a text that begins with a blank is the line as it stands, any other is
// written in free form (after one blank).
void say(const std::string& text) {
  if (!text.empty() && text[0] == ' ')
    write_line(terminal(), text);
  else
    write_free(terminal(), text);
}

void empty_line() { write_empty(terminal()); }

std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The word without leading and trailing blanks.
std::string word(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return trimmed(s.substr(a));
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string source_file() {
  std::string source(512, ' ');
  getsfile("ds:displib1", source);
  return source;
}

std::string i4(std::int64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%4lld", static_cast<long long>(v));
  return b;
}

// The loops here treat true as "ask again" and false as "give up"; the routine name is passed
// along with the question's code.
bool refused(const std::string& code, const char* routine) { return disp_answer_refused(code, routine); }

bool option_refused(const std::string& choice, const std::string& code, const std::string& default_option,
                    const char* routine) {
  return disp_option_refused(choice, code, default_option, routine);
}

// Counts a cursor operation: a success clears the count, the tenth failure in a row ends the
// run. True when the operation succeeded.
bool cursor_status(const std::int64_t& ierr, const char* routine) {
  if (ierr == 0) {
    cursor_failures = 0;
    return true;
  }
  if (++cursor_failures >= kCursorFailureLimit) {
    // Counter and flag are set before uib_leave_cycle, since code after that call is reached only
    // when it returns.
    cursor_failures = 0;
    cursor_given_up = true;
    empty_line();
    say("**ERROR: The cursor could not be read " + std::to_string(kCursorFailureLimit) + " times in a row (" +
        routine + ")");
    uib_leave_cycle(routine);
  }
  return false;
}

// One cursor read with its prompt (written without a line end; none when blank); a failure is
// reported with " **ERROR in ID_RCURSOR" (unless the caller reports it itself) and the position
// stays as it was.
bool pick(std::int64_t& x, std::int64_t& y, const char* mode, std::int64_t& extra, const std::int64_t& iwin,
          const std::string& prompt, const char* routine, bool report = true) {
  if (!prompt.empty()) write_text(terminal(), prompt);
  std::int64_t ierr = 0;
  std::int64_t px = x, py = y, pe = extra;
  id_rcursor(px, py, mode, pe, iwin, ierr);
  if (!cursor_status(ierr, routine)) {
    if (report) {
      // The prompt left its line open, so an empty line closes it before the message.
      if (!prompt.empty()) write_empty(terminal());
      say(" **ERROR in ID_RCURSOR");
    }
    return false;
  }
  x = px;
  y = py;
  extra = pe;
  return true;
}

// The whole frame of one cursor read: cursor on, prompt, read, cursor off.
bool frame_pick(std::int64_t& x, std::int64_t& y, const char* mode, std::int64_t& extra, const std::int64_t& iwin,
                const std::string& prompt, const char* routine) {
  // Only the read decides the result: the status of switching on is not looked at, and the cursor
  // goes off after a failed read too.
  std::int64_t ierr = 0;
  id_oncursor(iwin, ierr);
  const bool ok = pick(x, y, mode, extra, iwin, prompt, routine);
  id_offcursor(iwin, ierr);
  return ok;
}

bool yes_no(const std::string& text, const std::string& code, std::string& source) {
  std::string question = text;
  bool yes = false;
  answer(question, yes, 1, source, code);
  return yes;
}

// input_i handles three values; the count 2 says how many are asked, and c only fills the third
// place.
void two_ints(const std::string& text, std::int64_t& a, std::int64_t& b, const std::string& code,
              std::string& source) {
  std::string question = text;
  std::int64_t c = 0;
  input_i(question, a, b, c, 2, source, code);
}

// Takes the current value by value and returns it or the answer, so the caller's variable changes
// only where the result is assigned.
std::int64_t one_int(const std::string& text, std::int64_t v, const std::string& code, std::string& source) {
  std::string question = text;
  std::int64_t b = 0, c = 0;
  input_i(question, v, b, c, 1, source, code);
  return v;
}

// An option question; the answer as given (an unambiguous beginning expanded), left-justified.
std::string option(const std::string& text, std::vector<std::string> options, const std::string& default_option,
                   const std::string& code, std::string& source) {
  // inputop is given its list with an empty last entry, added here so that callers name just the
  // real options; the 80-character reply is stripped to its word.
  options.push_back("");
  std::string question = text, choice(80, ' ');
  inputop(question, options, default_option, choice, source, code);
  return word(choice);
}

void pause(std::string& source) {
  std::int64_t key = 0;
  input_cr("Give \"CR\" or \"ENTER\" to continue", key, source, " ");
}

void file_question(const std::string& text, std::string& name, const std::string& code, std::string& source) {
  std::string question = text;
  std::int64_t first = 0, last = 0;
  bool flag = false;
  read_file(question, name, ".plt", first, last, flag, source, code);
}

}  // namespace

// Covers the values the dialogs keep from call to call; a new one has to be cleared here as well,
// or a reset run would start differently from a fresh one.
void disp_dialogs_reset() {
  cursor_failures = 0;
  cursor_given_up = false;
  zoom_width = 0;
  text_by_cursor = false;
  profile_x = profile_y = 0;
}

// ---- Coordinates and selection files ----------------------------------------------------------------

void ask_coord(const std::string& option_word, bool& asked, bool& store, const std::string& default_file,
               std::string& coord_file) {
  std::string source = source_file();
  const std::string w = word(option_word);
  bool ask_file = true;
  // Already on: PL asks for another file, STO switches storing off, or on again with a file
  // question, and any other word turns the whole option off. Not yet on: the option is switched on
  // and the user decides about storing.
  if (asked) {
    if (starts(w, "PL")) {
      store = true;
    } else if (starts(w, "STO")) {
      if (store) {
        store = false;
        return;
      }
      store = true;
    } else {
      asked = store = false;
      return;
    }
  } else {
    empty_line();
    asked = true;
    store = yes_no("Store values in a (PLT) file [YES]", "OPLT", source);
    ask_file = store;
  }
  if (ask_file) {
    // The default is set only while no name has been given; an earlier name in coord_file goes
    // into the question unchanged.
    if (word(coord_file).empty()) df_set("PLTN", trimmed(default_file));
    file_question("Output coordinate (PLT) file (NO ext.)", coord_file, "PLTN", source);
  }
  // Reached also when storing was declined, but not by the early returns that switch something
  // off.
  df_dump();
}

void ask_select(const std::string& option_word, bool& asked, const std::string& default_file,
                std::string& loc_file) {
  // A word other than ST while the option is on switches it off; in every other case the file is
  // asked for, and unlike ask_coord the default name is set each time.
  if (asked && !starts(word(option_word), "ST")) {
    asked = false;
    return;
  }
  asked = true;
  std::string source = source_file();
  df_set("LLTN", trimmed(default_file));
  file_question("Output (PLT) file for loc#s (NO ext.)", loc_file, "LLTN", source);
  df_dump();
}

// ---- Grey values ------------------------------------------------------------------------------------

void ask_greyvalues(const bool& volume, bool& survey, bool& global, bool& local2d, bool& local3d,
                    bool& sigma_range, double& nsigma, bool& window, bool& header, double& black, double& white,
                    std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe, std::int64_t& iye,
                    const std::int64_t& lowest_line, const std::int64_t& highest_line,
                    const std::int64_t& lowest_column, const std::int64_t& highest_column) {
  static const char* const kRoutine = "ASK_GREYVALUES";
  std::string source = source_file();
  black = white = 0;
  // The mode flags start cleared, since each branch sets only its own; sigma_range and nsigma are
  // not touched here and keep the caller's values unless asked for. Black and white stay 0 on
  // every path but INTERACTIVE.
  survey = global = local2d = local3d = window = header = false;

  for (;;) {
    empty_line();
    const std::string c = option("Option on how to scale grey values", {"SURVEY", "INTERACTIVE", "HEADER", "WINDOW"},
                                 "INTERACTIVE", "GREYMODE", source);
    if (starts(c, "I")) break;
    if (starts(c, "S") || starts(c, "A")) {
      survey = true;
      break;
    }
    if (starts(c, "W")) {
      // WINDOW is a survey limited to an area, so both flags are set: survey leads into the mode
      // questions, window into the corner questions at the end.
      survey = window = true;
      break;
    }
    if (starts(c, "H")) {
      survey = header = true;
      break;
    }
    if (!option_refused(c, "GREYMODE", "INTERACTIVE", kRoutine)) return;
  }
  if (header) return;

  if (!survey) {
    std::string question = "Black, white levels (0,0 = survey)";
    double third = 0;
    input_r(question, black, white, third, -2, source, "GREYINTER");
    // Levels of 0 and 0 turn the interactive choice into a survey with local2d set, without the
    // mode questions. With other levels every mode flag stays false and black and white alone
    // carry the result.
    if (black == 0 && white == 0) survey = local2d = true;
    return;
  }

  // Volumes get their own code and default, as 3D_LOCAL is on the list only for them.
  const std::string mode_code = volume ? "AUTOMODE3D" : "AUTOMODE2D";
  const std::string mode_default = volume ? "3D_LOCAL" : "GLOBAL";
  for (;;) {
    std::vector<std::string> modes = {"GLOBAL", "2D_LOCAL"};
    if (volume) modes.push_back("3D_LOCAL");
    const std::string c = option("Mode of survey grey value scaling", modes, mode_default, mode_code, source);
    if (starts(c, "G")) {
      global = true;
      break;
    }
    if (starts(c, "L") || starts(c, "2")) {
      local2d = true;
      break;
    }
    if (volume && starts(c, "3")) {
      local3d = true;
      break;
    }
    if (!option_refused(c, mode_code, mode_default, kRoutine)) return;
  }

  for (;;) {
    const std::string c = option("What to use for grey value scaling", {"MINIMUM_MAXIMUM", "SIGMA_RANGE"},
                                 "MINIMUM_MAXIMUM", "AUTOMODE_SIGMA_MINMAX", source);
    if (starts(c, "M")) {
      sigma_range = false;
      break;
    }
    if (starts(c, "S")) {
      sigma_range = true;
      break;
    }
    if (!option_refused(c, "AUTOMODE_SIGMA_MINMAX", "MINIMUM_MAXIMUM", kRoutine)) return;
  }
  if (sigma_range) {
    std::string question = "How many times sigma wanted [2]";
    double b = 0, c = 0;
    input_r(question, nsigma, b, c, 1, source, "AUTOMODE_SIGMA_VALUE");
  }

  if (!window) return;
  say(" Please specify the window to get the grey values:");
  two_ints("Upper left start point of window", ixs, iys, "WINSTART", source);
  ixs = std::max(ixs, lowest_line);
  iys = std::max(iys, lowest_column);
  if (ixs > highest_line) {
    ixs = highest_line;
    empty_line();
    say(" **WARNING: X-coordinate corrected to: " + i4(ixs));
  }
  if (iys > highest_column) {
    iys = highest_column;
    empty_line();
    say(" **WARNING: Y-coordinate corrected to: " + i4(iys));
  }
  two_ints("Lower right end point of window", ixe, iye, "WINEND", source);
  // The end point is treated the other way round: too large is cut silently to the edge, too small
  // is raised with a warning.
  ixe = std::min(ixe, highest_line);
  iye = std::min(iye, highest_column);
  if (ixe < lowest_line) {
    ixe = lowest_line;
    empty_line();
    say(" **WARNING: X-coordinate corrected to: " + i4(ixe));
  }
  if (iye < lowest_column) {
    iye = lowest_column;
    empty_line();
    say(" **WARNING: Y-coordinate corrected to: " + i4(iye));
  }
}

// ---- Start position and texts -----------------------------------------------------------------------

void ask_start(bool& start_set, bool& second, std::int64_t& line, std::int64_t& column,
               const std::int64_t& last_line, const std::int64_t& last_column, const std::int64_t& img_lines,
               const std::int64_t& img_columns, const double& mag) {
  std::string source = source_file();
  const std::int64_t iwin = 1;
  if (yes_no("Use cursor to position on screen [NO]", "CRP", source)) {
    std::int64_t extra = 0;
    frame_pick(line, column, "COORD", extra, iwin, " Need upper left coordinates.", "ASK_START");
  } else {
    two_ints("Coordinates of upper left start point", line, column, "COORD", source);
  }
  // Both flags are set whether or not the cursor read worked; after a failed read line and column
  // still hold the caller's values, which then pass through the same corrections.
  start_set = true;
  second = false;
  line = std::max<std::int64_t>(line, 1);
  column = std::max<std::int64_t>(column, 1);
  bool corrected = false;
  // Moved back so that the image ends at the last screen line (column), never before the first.
  if (line > last_line) {
    // With last_line = 1000, 300 image lines, mag 2 and an answer of 1100 the start becomes 1000 -
    // 600 = 400; for 600 image lines the result -200 is raised to 1. A start within the screen is
    // not moved, even if the image runs over the edge.
    line = std::max<std::int64_t>(1, last_line - static_cast<std::int64_t>(double(img_lines) * mag));
    say(" **WARNING: X-coordinate corrected to: " + i4(line));
    corrected = true;
  }
  if (column > last_column) {
    column = std::max<std::int64_t>(1, last_column - static_cast<std::int64_t>(double(img_columns) * mag));
    say(" **WARNING: Y-coordinate corrected to: " + i4(column));
    corrected = true;
  }
  if (corrected) {
    empty_line();
    pause(source);
  }
}

void ask_text(const std::string& option_word, bool& asked, bool& vertical, bool& before, bool& after,
              std::int64_t& line, std::int64_t& column, std::string& text, std::int64_t& length) {
  static const char* const kRoutine = "ASK_TEXT";
  const std::string w = word(option_word);
  if (starts(w, "T")) {
    // T works as a switch. Once the option is on, WR asks only the text, PO only the position and
    // M only the direction; without a previous dialog each of them runs through everything.
    if (asked) {
      asked = false;
      return;
    }
    asked = true;
  }
  // The parts asked alone are decided by the flag as the caller passed it.
  const bool was_asked = asked && !starts(w, "T");
  std::string source = source_file();
  const std::int64_t iwin = 1;
  const bool position_only = was_asked && starts(w, "PO");
  const bool direction_only = was_asked && starts(w, "M");

  if (!position_only && !direction_only) {
    empty_line();
    std::string question = "TEXT to be displayed (max 80 char.)";
    std::string t(80, ' ');
    // The answer is edited in a fixed field of 80, preset with the old text. On the way back text
    // keeps its own size: a longer answer is cut to it, a shorter one padded with blanks.
    for (std::size_t i = 0; i < t.size() && i < text.size(); ++i) t[i] = text[i];
    input_char(question, t, source, "TXT");
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = i < t.size() ? t[i] : ' ';
    length = len_ch(t);
    if (was_asked && starts(w, "WR")) return;
    asked = true;
  }

  if (!direction_only) {
    // Kept in a file-level value because a later call with M skips this question but still needs
    // to know, for its wording, how the point was given.
    text_by_cursor = yes_no("Use cursor to position on screen [YES]", "CRTT", source);
    if (text_by_cursor) {
      std::int64_t extra = 0;
      frame_pick(line, column, "COORD", extra, iwin, " Need text position on screen.", kRoutine);
    } else {
      for (;;) {
        two_ints("Specify (X,Y) position for start of text", line, column, "COO2", source);
        const std::int64_t wx = disp_module_devices.nxpixel[0], wy = disp_module_devices.nypixel[0];
        // X is the line and Y the column here, so lines are checked against nxpixel and columns
        // against nypixel.
        if (line >= 1 && line <= wx && column >= 1 && column <= wy) break;
        empty_line();
        say("**ERROR: Position outside of the display window");
        say("         Window size = " + std::to_string(wx) + "," + std::to_string(wy));
        if (!refused("COO2", kRoutine)) return;
      }
    }
    if (position_only) return;
    asked = true;
  }

  const std::string relative =
      text_by_cursor ? "Text position relative to cursor" : "Text position relative to this point";
  for (;;) {
    const std::string c = option("How to display the text", {"HORIZONTAL", "VERTICAL"}, "HORIZONTAL", "HOR", source);
    if (starts(c, "V")) {
      vertical = true;
      for (;;) {
        const std::string d = option(relative, {"ABOVE", "BELOW"}, "BELOW", "ABV", source);
        // before and after are set as a pair, so exactly one of them is true: ABOVE or LEFT is
        // before, BELOW or RIGHT is after.
        if (starts(d, "A") || starts(d, "B")) {
          before = starts(d, "A");
          after = !before;
          return;
        }
        if (!option_refused(d, "ABV", "BELOW", kRoutine)) return;
      }
    }
    if (starts(c, "H")) {
      vertical = false;
      for (;;) {
        const std::string d = option(relative, {"LEFT", "RIGHT"}, "RIGHT", "RGH", source);
        if (starts(d, "L") || starts(d, "R")) {
          before = starts(d, "L");
          after = !before;
          return;
        }
        if (!option_refused(d, "RGH", "RIGHT", kRoutine)) return;
      }
    }
    if (!option_refused(c, "HOR", "HORIZONTAL", kRoutine)) return;
  }
}

// ---- Screen fields ----------------------------------------------------------------------------------

namespace {
// Fields of `screen` pixels, `overlap` of them shared by neighbours, that cover `length` pixels.
std::int64_t fields_to_cover(std::int64_t length, std::int64_t screen, std::int64_t overlap) {
  // Each field after the first adds only step new pixels. For 2000 pixels, a screen of 1000 and an
  // overlap of 10, step is 990 and (1990 + 989) / 990 gives 3, as two fields reach only 1990.
  const std::int64_t step = screen - overlap;
  // Besides the image that fits at once, this catches an overlap as large as the screen, which
  // would otherwise mean dividing by zero or a negative step.
  if (length <= screen || step < 1) return 1;
  return (length - overlap + step - 1) / step;
}
}  // namespace

void ask_scan(const std::string& option_word, bool& scan, bool& field, bool& overlap, const std::int64_t& img_lines,
              const std::int64_t& img_columns, const std::int64_t& screen_lines,
              const std::int64_t& screen_columns, double& scale, std::int64_t& field_number,
              std::int64_t& overlap_pixels, std::int64_t& fields_lines, std::int64_t& fields_columns) {
  static const char* const kRoutine = "ASK_SCAN";
  std::string source = source_file();
  const std::string w = word(option_word);
  // While scanning, FIE asks for another field number and O for another overlap, both keeping the
  // scale; any other word ends the scan. Switching on sets both flags, so the scale, the overlap
  // and the field number are asked in turn.
  if (scan) {
    if (starts(w, "FIE")) {
      field = true;
      overlap = false;
    } else if (starts(w, "O")) {
      field = false;
      overlap = true;
    } else {
      scan = field = overlap = false;
      return;
    }
  } else {
    scan = field = overlap = true;
    for (;;) {
      std::string question = "Scale factor for SCAN option [1]";
      double b = 0, c = 0;
      input_r(question, scale, b, c, 1, source, "SCX");
      if (scale > 0) break;
      empty_line();
      say("**ERROR: The scale factor has to be > 0");
      if (!refused("SCX", kRoutine)) {
        scan = field = overlap = false;
        return;
      }
    }
  }
  // The screen sizes are divisors in the counts that follow.
  if (screen_lines < 1 || screen_columns < 1) {
    empty_line();
    say("**ERROR: No display window to scan (ASK_SCAN)");
    scan = field = overlap = false;
    return;
  }

  // A first count without overlap, just to find out whether there is more than one field. The 1
  // taken off keeps an exact fit in one field: 1000 scaled lines on a screen of 1000 give 999 /
  // 1000 + 1 = 1.
  fields_lines = static_cast<std::int64_t>(double(img_lines) * scale - 1.0) / screen_lines + 1;
  fields_columns = static_cast<std::int64_t>(double(img_columns) * scale - 1.0) / screen_columns + 1;
  if (fields_lines == 1 && fields_columns == 1) {
    empty_line();
    say(" **ERROR: Option SCAN does not make sense.");
    say("          There is only one sub-image.");
    scan = field = overlap = false;
    return;
  }

  // An overlap must leave room for a field: it is smaller than the screen's lines and columns.
  const std::int64_t room = std::min(screen_lines, screen_columns);
  // The overlap is also asked when only a field number was wanted but the kept value no longer
  // fits the screen, for instance 600 kept from an earlier call and a room of 512.
  bool ask_overlap = overlap || overlap_pixels >= room;
  while (ask_overlap) {
    overlap_pixels = one_int("Overlap in SCREEN pixel [10]", overlap_pixels, "PIX", source);
    if (overlap_pixels < room) break;
    empty_line();
    say("**ERROR: The overlap has to be smaller than the screen (" + std::to_string(room) + " pixels)");
    say("         Overlap given = " + std::to_string(overlap_pixels));
    if (!refused("PIX", kRoutine)) {
      scan = field = overlap = false;
      return;
    }
  }

  // Replaces the first count, now with the overlap taken into account; the field number is limited
  // to the product of these two.
  fields_lines = fields_to_cover(std::llround(double(img_lines) * scale), screen_lines, overlap_pixels);
  fields_columns = fields_to_cover(std::llround(double(img_columns) * scale), screen_columns, overlap_pixels);
  empty_line();
  char line[96];
  std::snprintf(line, sizeof line, " There are%3lld  x%3lld  fields (subimages)", static_cast<long long>(fields_lines),
                static_cast<long long>(fields_columns));
  write_line(terminal(), line);

  if (field) {
    field_number = one_int("Give the number of the desired field", field_number, "SEC", source);
    field_number = std::clamp<std::int64_t>(field_number, 1, fields_lines * fields_columns);
  }
}

// ---- Profile and zoom -------------------------------------------------------------------------------

void ask_profile(bool& asked, const std::int64_t& off_line, const std::int64_t& off_column, const double& mag,
                 double& start_line, double& start_column, double& end_line, double& end_column,
                 const std::int64_t& img_lines, const std::int64_t& img_columns, const std::int64_t& iwin) {
  static const char* const kRoutine = "ASK_PROFILE";
  if (asked) {
    asked = false;
    return;
  }
  asked = true;
  std::string source = source_file();
  // A mag of 0 or less counts as 1, since screen positions are divided by it.
  const double m = mag > 0 ? mag : 1.0;
  std::int64_t sx = 0, sy = 0, ex = 0, ey = 0;

  if (!yes_no("Use cursor to position profile [YES]", "CRP0", source)) {
    std::string q1 = "Starting point (IMAGE coordinates X,Y)", q2 = "End point      (IMAGE coordinates X,Y)";
    double third = 0;
    input_r(q1, start_line, start_column, third, 2, source, "CPS1");
    input_r(q2, end_line, end_column, third, 2, source, "CPS2");
    // Typed coordinates are pulled into the image, whereas points picked with the cursor outside
    // it are asked again.
    for (double* v : {&start_line, &end_line}) *v = std::max(1.0, std::min(*v, double(img_lines)));
    for (double* v : {&start_column, &end_column}) *v = std::max(1.0, std::min(*v, double(img_columns)));
    auto screen = [&](double v, std::int64_t off) { return off - 1 + std::llround(double(std::llround(v)) * m); };
    sx = screen(start_line, off_line);
    sy = screen(start_column, off_column);
    ex = screen(end_line, off_line);
    ey = screen(end_column, off_column);
  } else {
    std::int64_t ierr = 0;
    id_oncursor(iwin, ierr);
    auto inside = [&](double l, double c) { return l > 0 && l <= img_lines && c > 0 && c <= img_columns; };
    for (;;) {
      std::int64_t extra = 0;
      // The automatic report is switched off, as the dialog writes its own message. profile_x and
      // profile_y keep the point, so the next profile starts its cursor there.
      if (!pick(profile_x, profile_y, "LINE_START", extra, iwin, " Need starting point for profile", kRoutine, false)) {
        empty_line();
        say("**ERROR: Cannot read starting point (ASK_PROFILE)");
        id_offcursor(iwin, ierr);
        return;
      }
      const double l = double(profile_x - off_line + 1) / m, c = double(profile_y - off_column + 1) / m;
      if (inside(l, c)) {
        start_line = l;
        start_column = c;
        break;
      }
      say(" **ERROR: Coordinates outside of LAST location");
      say("          please use LAST location only");
    }
    sx = profile_x;
    sy = profile_y;
    for (;;) {
      // Each attempt begins again at the starting point, so a rejected end point does not become
      // the start of the next try.
      ex = sx;
      ey = sy;
      std::int64_t extra = 0;
      if (!pick(ex, ey, "LINE_END", extra, iwin, " Need end point for profile", kRoutine, false)) {
        empty_line();
        say("**ERROR: Cannot read end point (ASK_PROFILE)");
        id_offcursor(iwin, ierr);
        return;
      }
      const double l = double(ex - off_line + 1) / m, c = double(ey - off_column + 1) / m;
      if (inside(l, c)) {
        end_line = l;
        end_column = c;
        break;
      }
      say(" **ERROR: Coordinates outside of LAST location");
    }
    id_offcursor(iwin, ierr);
  }
  std::int64_t ierr = 0;
  // Both ways of answering meet here with screen positions, which is why the typed coordinates
  // were converted.
  id_drawline(sx, sy, ex, ey, disp_module_devices.color3dev != 0 ? "RED" : "INVERSE", iwin, ierr);
}

void ask_zoom(const std::string& option_word, bool& zoom, std::int64_t& centre_line, std::int64_t& centre_column,
              std::int64_t& box_width, const std::int64_t& display_width, const std::int64_t& screen_line,
              const std::int64_t& screen_column, std::int64_t& first_line, std::int64_t& last_line,
              std::int64_t& first_column, std::int64_t& last_column, const std::int64_t& image_line,
              const std::int64_t& image_column, const double& mag, double& zoom_factor, bool& mouse) {
  static const char* const kRoutine = "ASK_ZOOM";
  std::string source = source_file();
  const std::string w = word(option_word);
  const std::int64_t iwin = 1;
  mouse = false;
  // Three questions in a fixed order: centre, width, factor. WI and FA enter at a later one; A
  // asks for the centre, keeps box_width and goes on to the factor; any other word while zoom is
  // on switches it off.
  enum class Step { centre, width, factor } step = Step::centre;
  bool given_width = false;
  if (zoom && starts(w, "A")) {
    given_width = true;
  } else if (!zoom) {
    if (disp_module_devices.windev != 0) {
      empty_line();
      mouse = yes_no("Interactive zoom using mouse [YES]", "IZM", source);
      if (mouse) {
        empty_line();
        say("  Press the right mouse button for zoom.");
        say("  Change the zoom area by moving the mouse.");
        empty_line();
        say("  Note: The width of the zoom area is fixed.");
        empty_line();
        say("  Note: This zoom is always possible in DISPLAY");
        say("        (option ZOOM can be off)");
        empty_line();
        pause(source);
        // zoom stays off when the mouse is chosen, so mouse alone tells the caller about this
        // choice.
        zoom = false;
        return;
      }
      empty_line();
      say("**ATTENTION: ZOOM is for the last location only");
      empty_line();
    }
  } else if (starts(w, "WI")) {
    step = Step::width;
  } else if (starts(w, "FA")) {
    step = Step::factor;
  } else {
    zoom = false;
    return;
  }

  if (step == Step::centre) {
    for (;;) {
      if (!yes_no("Use cursor to define zoom area [YES]", "PCU", source)) {
        empty_line();
        say("  The zoom area to has be specified.");
        say("   Please use SCREEN coordinates");
        empty_line();
        two_ints("Coordinates X,Y of zoom centre", centre_line, centre_column, "PCI", source);
        break;
      }
      std::int64_t ierr = 0;
      id_oncursor(iwin, ierr);
      if (!cursor_status(ierr, kRoutine)) {
        say("**ERROR: Cannot use cursor (ID_ONCURSOR)");
        // Stays set until disp_dialogs_reset, so once the limit has been reached a single further
        // failure ends this dialog.
        if (cursor_given_up) {
          zoom = false;
          return;
        }
        continue;
      }
      empty_line();
      std::int64_t extra = 0;
      write_text(terminal(), " Specify centre of the area to be zoomed");
      // The read works on copies, so a failure leaves the caller's centre for the next attempt.
      std::int64_t x = centre_line, y = centre_column;
      id_rcursor(x, y, "COORD", extra, iwin, ierr);
      const bool ok = cursor_status(ierr, kRoutine);
      std::int64_t ignored = 0;
      id_offcursor(iwin, ignored);
      if (ok) {
        centre_line = x;
        centre_column = y;
        break;
      }
      write_empty(terminal());
      empty_line();
      say("**ERROR: Cannot read coordinates (ID_RCURSOR)");
      if (cursor_given_up) {
        zoom = false;
        return;
      }
    }
    step = given_width ? Step::factor : Step::width;
  }

  // Only FA skips the box. With A the step is already factor, but the box around the new centre
  // still has to be worked out from the old width.
  if (step != Step::factor || given_width) {
    std::int64_t width = box_width;
    bool ask_width = !given_width;
    for (;;) {
      if (ask_width) {
        std::string question = "Width of zoom area (0,0: 1/4 of disp. image)";
        double b = 0, c = 0;
        input_r(question, zoom_width, b, c, -1, source, "WID");
        // An answer of 0 means a quarter of the display width: 800 gives 200. The width asked for
        // is never larger than display_width, and box_width keeps it for a later A.
        width = zoom_width > 0 ? static_cast<std::int64_t>(zoom_width) : display_width / 4;
        width = std::min(width, display_width);
        box_width = width;
      }
      const std::int64_t h = width / 2;
      const std::int64_t fl = centre_line - h, ll = centre_line + h, fc = centre_column - h, lc = centre_column + h;
      if (fl >= screen_line && ll <= disp_module_devices.nxpixel[0] && fc >= screen_column &&
          lc <= disp_module_devices.nypixel[0]) {
        std::int64_t ierr = 0;
        id_drawbox(fl, fc, ll, lc, disp_module_devices.color3dev != 0 ? "RED" : "INVERSE", iwin, ierr);
        if (ierr != 0) {
          empty_line();
          say("**WARNING: Cannot draw zoom box (ID_DRAWBOX)");
        }
        const double m = mag > 0 ? mag : 1.0;
        // Screen to image: with fl = 200, screen_line = 101, m = 2 and image_line = 1 the offset
        // 99 / 2 = 49.5 rounds to 50 and first_line is 51.
        first_line = std::llround(double(fl - screen_line) / m) + image_line;
        last_line = std::llround(double(ll - screen_line) / m) + image_line;
        first_column = std::llround(double(fc - screen_column) / m) + image_column;
        last_column = std::llround(double(lc - screen_column) / m) + image_column;
        break;
      }
      empty_line();
      say("**ERROR: Area specified is outside of image");
      if (!refused("WID", kRoutine)) {
        zoom = false;
        return;
      }
      // Makes a width kept by A give way to the question, since the same box would fail again.
      ask_width = true;
    }
  }

  std::string question = "Give zoom magnification factor (0: reasonable)";
  double f = 0, b = 0, c = 0;
  input_r(question, f, b, c, -1, source, "ZFC");
  // The answer is relative to the present magnification: 0 at mag 0.5 gives 4 * 0.5 = 2.
  zoom_factor = (f > 0 ? f : 4.0) * mag;
  zoom = true;
}

// ---- Painting ---------------------------------------------------------------------------------------

void ask_paint(const std::string& option_word, bool& asked, bool& point, bool& line, bool& circle, bool& rectangle,
               bool& box, std::string& figure, std::span<std::int64_t> lines, std::span<std::int64_t> columns,
               std::int64_t& end_line, std::int64_t& end_column, std::int64_t& radius, std::int64_t& corners,
               const std::int64_t& max_corners, std::string& colour, bool& mouse) {
  static const char* const kRoutine = "ASK_PAINT";
  // The figures write their first point to index 0 without a further test, so an empty span has to
  // end the dialog before anything is asked.
  if (lines.empty() || columns.empty()) {
    empty_line();
    say("**ERROR: No room for the coordinates of a figure (ASK_PAINT)");
    return;
  }
  std::string source = source_file();
  const std::string w = word(option_word);
  const std::int64_t iwin = 1;
  const bool windows = disp_module_devices.windev != 0;
  if (windows && !starts(w, "PA")) mouse = false;

  enum class Part { all, colour, point, line_start, line_end, centre, radius, top_left, lower_right, corners };
  Part part = Part::all;
  // Taken before asked is changed below; the colour branch needs to know whether painting was
  // already on.
  const bool was_asked = asked;
  if (starts(w, "PA")) {
    if (asked) {
      asked = false;
      return;
    }
    if (windows) {
      if (yes_no("Interactive painting using mouse [YES]", "IPM", source)) {
        asked = mouse = true;
        return;
      }
      mouse = false;
    } else {
      asked = true;
    }
  } else if (starts(w, "COL")) {
    part = Part::colour;
  } else if (starts(w, "SIT") && point) {
    // From here on a word selects a part only if the current figure has it. LE and RI belong to
    // both line and rectangle, so the figure flags decide between the two. A word that matches
    // nothing goes through the full dialog.
    part = Part::point;
  } else if (starts(w, "LE") && line) {
    part = Part::line_start;
  } else if (starts(w, "RI") && line) {
    part = Part::line_end;
  } else if (starts(w, "CE") && circle) {
    part = Part::centre;
  } else if (starts(w, "RA") && circle) {
    part = Part::radius;
  } else if (starts(w, "LE") && rectangle) {
    part = Part::top_left;
  } else if (starts(w, "RI") && rectangle) {
    part = Part::lower_right;
  } else if (starts(w, "ED") && box) {
    part = Part::corners;
  } else {
    asked = true;
  }

  if (part == Part::all || part == Part::colour) {
    const bool colours = disp_module_devices.color3dev != 0;
    struct Colour {
      const char* prefix;
      const char* name;
    };
    // The prefixes are as long as needed to tell the names apart: three letters for BLUE and
    // BLACK, one for the others. The name column is what the caller gets, which for INVERSE is not
    // the word offered.
    static const std::vector<Colour> all = {{"R", "RED"},     {"BLU", "BLUE"},   {"G", "GREEN"},
                                            {"Y", "YELLOW"},  {"C", "CYAN"},     {"M", "MAGENTA"},
                                            {"BLA", "BLACK"}, {"W", "WHITE"},    {"I", "INVERSE COLOR"}};
    static const std::vector<Colour> grey = {{"BLA", "BLACK"}, {"W", "WHITE"}, {"I", "INVERSE COLOR"}};
    const std::string code = colours ? "CLC" : "CLN";
    const std::string def = colours ? "RED" : "INVERSE";
    for (;;) {
      const std::string c =
          colours ? option("Please specify color",
                           {"RED", "BLUE", "GREEN", "YELLOW", "CYAN", "MAGENTA", "BLACK", "WHITE", "INVERSE"}, def,
                           code, source)
                  : option("Please specify color", {"BLACK", "WHITE", "INVERSE"}, def, code, source);
      const Colour* chosen = nullptr;
      for (const Colour& k : colours ? all : grey)
        if (starts(c, k.prefix)) {
          chosen = &k;
          break;
        }
      if (chosen != nullptr) {
        put_text(colour, chosen->name);
        break;
      }
      if (!option_refused(c, code, def, kRoutine)) return;
    }
    // COL ends here only if painting was already on; otherwise the figure has to be chosen too.
    if (part == Part::colour && was_asked) return;

    for (;;) {
      const std::string f =
          option("Figures available", {"POINT", "LINE", "CIRCLE", "RECTANGLE", "BOX"}, "BOX", "FIG", source);
      static const char* const names[] = {"POINT", "LINE", "CIRCLE", "RECTANGLE", "BOX"};
      int k = -1;
      // The five names differ in their first letter, so that letter decides.
      for (int i = 0; i < 5; ++i)
        if (!f.empty() && f[0] == names[i][0]) k = i;
      if (k >= 0) {
        put_text(figure, names[k]);
        // Exactly one of the five flags is true afterwards, which the part words of later calls
        // rely on.
        point = k == 0;
        line = k == 1;
        circle = k == 2;
        rectangle = k == 3;
        box = k == 4;
        break;
      }
      if (!option_refused(f, "FIG", "BOX", kRoutine)) return;
    }
    part = point ? Part::point : line ? Part::line_start : circle ? Part::centre : rectangle ? Part::top_left
                                                                                           : Part::corners;
  }

  auto use_cursor = [&](const char* code) { return yes_no("Use cursor to give coordinates [YES]", code, source); };
  auto on = [&]() {
    std::int64_t ierr = 0;
    id_oncursor(iwin, ierr);
  };
  auto off = [&]() {
    std::int64_t ierr = 0;
    id_offcursor(iwin, ierr);
  };
  std::int64_t extra = 0;

  switch (part) {
    case Part::point:
      if (use_cursor("CRX"))
        frame_pick(lines[0], columns[0], "COORD", extra, iwin, "", kRoutine);
      else
        two_ints("Give coordinates of the point (X,Y)", lines[0], columns[0], "POI", source);
      point = asked = true;
      return;

    case Part::line_start:
    case Part::line_end: {
      // LE or RI asks for one end alone, read in mode COORD. Without them the start branch runs on
      // into the end point, and the two reads form a pair of LINE_START and LINE_END.
      const bool again = starts(w, "LE") || starts(w, "RI");
      const bool cursor = use_cursor(part == Part::line_end ? "CRXXX" : "CRXX");
      if (part == Part::line_start) {
        if (cursor) {
          on();
          pick(lines[0], columns[0], starts(w, "LE") ? "COORD" : "LINE_START", extra, iwin,
               " Need starting point of the line", kRoutine);
        } else {
          two_ints("Give start coordinates of line", lines[0], columns[0], "LNE1", source);
        }
        if (again) {
          if (cursor) off();
          return;
        }
        line = asked = true;
      }
      if (cursor) {
        // Switching on is needed for RI, which comes here directly; in the full dialog the cursor
        // is still on from the starting point, and the one off() below serves both.
        on();
        // The end is searched from the starting point, which for RI is the one given earlier; if
        // the read fails, the end stays there.
        end_line = lines[0];
        end_column = columns[0];
        pick(end_line, end_column, starts(w, "RI") ? "COORD" : "LINE_END", extra, iwin,
             " Need end point of the line", kRoutine);
        off();
      } else {
        two_ints("Give end point coordinates of line", end_line, end_column, "LNE2", source);
      }
      return;
    }

    case Part::centre:
    case Part::radius: {
      if (part == Part::centre) {
        if (use_cursor("CZRX")) {
          // radius goes in as the extra value, so one read can set centre and radius together,
          // even when CE asked for the centre alone.
          frame_pick(lines[0], columns[0], "CIRCLE", radius, iwin, " Need centre of the circle", kRoutine);
        } else {
          two_ints("Give centre of the circle (X,Y-coos)", lines[0], columns[0], "CRC", source);
        }
        if (starts(w, "CE")) return;
        circle = asked = true;
        // A radius above 1, from the mouse or an earlier call, is offered first; declining it
        // leads to the typed question, which takes 1 or more.
        if (windows && radius > 1) {
          empty_line();
          char b[64];
          std::snprintf(b, sizeof b, " Currently specified radius is: %5lld", static_cast<long long>(radius));
          write_line(terminal(), b);
          if (yes_no("Do you want to use this value [YES]", "WYV", source)) return;
        }
      }
      for (;;) {
        radius = one_int("Please give radius (in pixels)", radius, "RDS", source);
        if (radius >= 1) return;
        say(" **ERROR: Radius must be > 0");
        if (!refused("RDS", kRoutine)) return;
      }
    }

    case Part::top_left:
    case Part::lower_right: {
      // As with the line, LE and RI ask for one corner and the full dialog for both, the second
      // starting from the first.
      const bool again = rectangle && (starts(w, "LE") || starts(w, "RI"));
      const bool cursor = use_cursor(part == Part::lower_right ? "CXXXX" : "CRXXYY");
      if (part == Part::top_left) {
        if (cursor) {
          on();
          pick(lines[0], columns[0], again ? "COORD" : "RECT_START", extra, iwin,
               " Need top left coos of the rectangle", kRoutine);
        } else {
          two_ints("Give top left coos of rectangle", lines[0], columns[0], "RCT1", source);
        }
        if (again) {
          if (cursor) off();
          return;
        }
        rectangle = asked = true;
      }
      if (cursor) {
        on();
        end_line = lines[0];
        end_column = columns[0];
        pick(end_line, end_column, again ? "COORD" : "RECT_END", extra, iwin,
             " Need lower right coos of the rectangle", kRoutine);
        off();
      } else {
        two_ints("Give lower right coos of rectangle", end_line, end_column, "RCT2", source);
      }
      return;
    }

    case Part::corners: {
      const bool cursor = use_cursor("CRXXMM");
      // Never more corners than the caller's arrays hold.
      const std::int64_t room = std::min<std::int64_t>(
          max_corners, static_cast<std::int64_t>(std::min(lines.size(), columns.size())));
      for (;;) {
        corners = one_int("Please give number of edges", corners, "NOE", source);
        if (corners >= 3 && corners <= room) break;
        say(corners < 3 ? " **ERROR: Sorry, but a box has 3 sides minimum" : " **ERROR: Number of edges must be <100");
        if (!refused("NOE", kRoutine)) {
          // Set to 0 because no coordinates have been asked yet, and a rejected number must not
          // stand for filled entries.
          corners = 0;
          return;
        }
      }
      const auto n = static_cast<std::size_t>(corners);
      if (!cursor) {
        for (std::size_t i = 0; i < n; ++i)
          two_ints("Give X-,Y-coos of next edge", lines[i], columns[i], "BOX", source);
      } else {
        empty_line();
        // The cursor is switched on before each read and off once after the last. Each corner
        // after the first starts where the previous one lies, and if its read fails it stays
        // there.
        for (std::size_t i = 0; i < n; ++i) {
          on();
          if (i > 0) {
            lines[i] = lines[i - 1];
            columns[i] = columns[i - 1];
          }
          // For four corners the modes are LINE_START, LINE_CONTINUE, LINE_CONTINUE, LINE_END;
          // with at least 3 corners the first is never also the last.
          const char* mode = i == 0 ? "LINE_START" : i + 1 == n ? "LINE_END" : "LINE_CONTINUE";
          pick(lines[i], columns[i], mode, extra, iwin, " Need next edge of the box", kRoutine);
        }
        off();
      }
      box = asked = true;
      return;
    }

    default:
      return;
  }
}

// ---- Colour tables ----------------------------------------------------------------------------------

void ask_vlt(const bool& colour, std::string& file, std::string& description, std::int64_t& status) {
  // One look-up table: the beginning of the answer that selects it, its file, its description, and
  // whether the black/white list has to refuse it.
  struct Table {
    const char* prefix;
    const char* file;
    const char* text;
    bool colour_only;
  };
  // The first matching prefix wins, so a prefix that begins another entry's name would hide it
  // unless excluded, as is done for RGB. The colour list offers the black/white tables with _BW
  // added, which the same prefixes match.
  static const Table tables[] = {
      {"C", "DS:bw_compr.dat", "compressed black/white", false},
      {"EXPA", "DS:bw_expan.dat", "expanded black/white", false},
      {"EXPO", "DS:bw_exp.dat", "Exponential black/white", false},
      {"IN", "DS:bw_inv.dat", "inverse black/white", false},
      {"LI", "DS:bw_lin.dat", "linear black/white", false},
      {"LO", "DS:bw_log.dat", "logarithmic black/white", false},
      {"M", "DS:bw_mid.dat", "middle quadrant black/white", false},
      {"QUANT4", "DS:bw_q4.dat", "quantisized black/white (4)", false},
      {"QUANT8", "DS:bw_q8.dat", "quantisized black/white (8)", false},
      {"B", "DS:c_bgr_s.dat", "colour: BGR soft", true},
      {"IS", "DS:c_iso7.dat", "colour: ISO7", true},
      {"H", "DS:c_lum_h.dat", "colour: Half luminence", true},
      {"LU", "DS:c_lum.dat", "colour: Linear luminence", true},
      {"QUANT6", "DS:c_q6.dat", "colour: Single colours (6)", true},
      {"QUANT16", "DS:c_q16.dat", "colour: Single colours (16)", true},
      {"RGB", "DS:c_rgb.dat", "colour: RGB", true},
      {"RGBY", "DS:c_rgby.dat", "colour: Black RGB Yellow White", true},
  };
  std::string source = source_file();
  const std::string code = colour ? "LUU" : "LUV";
  const std::string def = colour ? "RGBY" : "LINEAR";
  status = 0;
  for (;;) {
    std::vector<std::string> options;
    if (colour)
      options = {"BGR_SOFT",       "HALF_LUMINENCE", "LUMINENCE",     "ISO7",           "QUANT6",
                 "QUANT16",        "RGB",            "RGBY",          "COMPRESSED_BW",  "EXPANDED_BW",
                 "EXPONENTIAL_BW", "INVERSE_BW",     "LINEAR_BW",     "LOGARITHMIC_BW", "MIDDLE_BW",
                 "QUANT4_BW",      "QUANT8_BW"};
    else
      options = {"COMPRESSED", "EXPANDED", "EXPONENTIAL", "INVERSE", "LINEAR",
                 "LOGARITHMIC", "MIDDLE",  "QUANT4",      "QUANT8"};
    const std::string c = option("Look-up tables available", options, def, code, source);
    const Table* chosen = nullptr;
    for (const Table& t : tables) {
      if (!starts(c, t.prefix)) continue;
      // "RGB" is the plain table only when the answer is not the yellow one.
      if (std::string(t.prefix) == "RGB" && starts(c, "RGBY")) continue;
      chosen = &t;
      break;
    }
    // Without colour, a match on a colour-only table counts as no match and goes to the refusal.
    if (chosen != nullptr && (colour || !chosen->colour_only)) {
      // Never shorter than file, and at least 1024, so that a name too long for file can be seen
      // as such by the size test instead of being cut beforehand.
      std::string resolved(std::max<std::size_t>(file.size(), 1024), ' ');
      lognames(chosen->file, resolved);
      lefttext(resolved);
      // file keeps the size its caller gave it; a name that exceeds it ends with status 1 before
      // either output string is changed.
      if (static_cast<std::size_t>(len_ch(resolved)) > file.size()) {
        empty_line();
        say("**ERROR: Colour table name too long (ASK_VLT)");
        say("         File = " + trimmed(resolved));
        status = 1;
        return;
      }
      put_text(file, trimmed(resolved));
      put_text(description, chosen->text);
      lefttext(file);
      lefttext(description);
      return;
    }
    // When the question is not repeated, the caller gets status 0 with file and description as
    // they were.
    if (!option_refused(c, code, def, "ASK_VLT")) return;
  }
}

}  // namespace kx
