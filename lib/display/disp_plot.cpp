/*
 * Reads the records of a PLT file in one pass, keeps those of the wanted location that lie in the
 * image area, scales them to window positions and draws a figure chosen by the first letters of a
 * marker word. Words that match no figure join the points into a polyline. In class mode word and
 * colour are set point by point from tables at file scope, which have to be filled before the
 * first look-up, and the classes met are listed as a legend after the pass. The header summary at
 * the end is independent of the plotting and only formats values from an Idat.
 */
#include "display/disp_plot.h"

#include "base/fortran_format.h"
#include "base/pltlib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_questions.h"
#include "display/disp_markers.h"
#include "display/disp_text.h"
#include "display/displib2.h"

#include <array>
#include <cmath>
#include <vector>

namespace kx {

namespace {

using i64 = std::int64_t;
constexpr i64 kOut = 6;
// Highest class that can be noted in cls_used and so get a legend row; it is larger than the 216
// combinations of marker and colour.
constexpr i64 kClassTable = 1000;

// The class tables: colours and markers, as the legend prints them.
std::array<std::string, 8> xcolor;
std::array<std::string, 27> xmarker;
// Both stay 0 until fill_class_tables runs, so class look-ups are valid only after it. A class c
// takes colour (c-1) % 8 and marker (c-1) / 8: class 18 gives 17 % 8 = 1, BLUE, and 17 / 8 = 2,
// STAR.
i64 n_color = 0, n_opt = 0;

// One marker of class mode: blanks is the indent that centres name in the 16 characters of the
// legend column, while word is what the prefix tests in disp_plot see.
struct MarkerRow {
  const char* name;
  int blanks;
  const char* word;  // what the point is drawn as
};
// The row order fixes the class numbers: row r, counted from 0, serves classes 8r+1 to 8r+8.
// Inserting or moving a row changes the marker of the classes after it, and a new row also changes
// the array sizes and n_opt.
constexpr MarkerRow kMarkers[27] = {
    {"X", 7, "X"},
    {"+", 7, "+"},
    {"STAR", 5, "STAR"},
    {"DIAMOND", 4, "DIAMOND"},
    {"CIRCLE", 4, "CIRCLE"},
    {"RECTANGLE", 3, "RECTANGLE"},
    {"TRIANGLE", 4, "TRIANGLE"},
    {"DELTA", 5, "DELTA"},
    {"Y", 7, "Y"},
    {"#", 7, "#"},
    {"FILLED DIAMOND", 1, "FILLED DIAMOND"},
    {"FILLED CIRCLE", 1, "FILLED CIRCLE"},
    {"FILLED RECTANGLE", 0, "FILLED RECTANGLE"},
    {"FILLED TRIANGLE", 0, "FILLED TRIANGLE"},
    {"FILLED DELTA", 2, "FILLED DELTA"},
    {"WINDOW & X", 3, "WX"},
    {"WINDOW & CROSS", 1, "WC"},
    {"WINDOW & STAR", 1, "WS"},
    {"WINDOW & Y", 3, "WY"},
    {"CIRCLE & X", 3, "CX"},
    {"CIRCLE & CROSS", 1, "CC"},
    {"CIRCLE & STAR", 1, "CS"},
    {"CIRCLE & Y", 3, "CY"},
    {"DIAMOND & CROSS", 1, "CD"},
    {"%", 7, "%"},
    {"SAND WATCH", 3, "SAND WATCH"},
    {"LYING SAND WATCH", 0, "LYING SAND WATCH"},
};
const char* const kColours[8] = {"RED", "BLUE", "GREEN", "YELLOW", "CYAN", "MAGENDA", "BLACK", "WHITE"};
const std::string kBlankColour(7, ' ');
const std::string kClassNumber = "    CLASS #     ";

// Cuts a longer text to n as well as filling a shorter one, so the result has exactly n
// characters.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

void fill_class_tables() {
  for (std::size_t i = 0; i < 8; ++i) xcolor[i] = padded(kColours[i], 7);
  // STAR with its 5 blanks becomes 9 characters and is then filled to 16. These indented forms
  // serve the legend only; the caller's marker receives the name without indent.
  for (std::size_t i = 0; i < 27; ++i)
    xmarker[i] = padded(std::string(static_cast<std::size_t>(kMarkers[i].blanks), ' ') + kMarkers[i].name, 16);
  n_color = 8;
  // 27 markers times 8 colours. Classes above this have no marker of their own and are drawn as
  // numbers.
  n_opt = 216;
}

// A text shorter than the prefix, the empty one included, compares unequal, so no length test is
// needed before the call.
bool begins(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Writes text into the caller's word, keeping its length but never cutting the class words.
void put_word(std::string& word, const std::string& text) {
  // A marker of 2 characters grows to the 16 of the class words, while one of 80 stays at 80 and
  // is filled with blanks.
  word = padded(text, std::max(word.size(), text.size()));
}

// Completes the name for messages only; plt_open gets the trimmed name as the caller gave it.
std::string with_plt(const std::string& name) {
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".plt") == 0) return name;
  return name + ".plt";
}

void pause(const char* prompt, const char* code, bool with_source) {
  std::string source(512, ' ');
  if (with_source)
    getsfile("ds:displib1", source);
  else
    source.assign(512, ' ');
  i64 key = 0;
  input_cr(prompt, key, source, code);
}

// INT (truncated) and NINT (nearest, halves away from zero) of a number read from the file; a
// value that is no number or beyond any window gives `outside`.
constexpr double kFar = 1e15;
// The range test has to come before the cast, since converting a double that does not fit the
// integer type is undefined in C++. Infinity and NaN fail the test too.
i64 int_of(double v, i64 outside) { return std::isfinite(v) && std::abs(v) < kFar ? static_cast<i64>(v) : outside; }
i64 nint_of(double v, i64 outside) { return std::isfinite(v) && std::abs(v) < kFar ? std::lround(v) : outside; }

// The 47 characters equal the width of a legend row: four asterisks, the class in 3+6+3, the
// marker in 2+16+2 and the colour in 2+7+2. A change to one of these widths has to be made here
// too.
std::string asterisks() { return fformat("(10X,A)", std::string(47, '*')); }

}  // namespace

// ierr tells about the file, its records and the classes; the status of the drawing calls is kept
// in the local e and does not reach the caller.
void disp_plot(const std::string& pltfile, const i64& loc, const double& mag, const i64& ixscreen,
               const i64& iyscreen, const i64& ixfirst, const i64& iyfirst, const i64& ixlast, const i64& iylast,
               std::string& colour, std::string& marker, const i64& iwin, i64& ierr) {
  std::vector<bool> cls_used(kClassTable + 1, false);  // entry c for class c
  // The two flags overlap: "MI" words set only class_mode, "CLASS_MARKERS" sets both, and other
  // words beginning with CLASS set only class_file, which writes the fifth number as text without
  // tables or legend.
  const bool class_mode = begins(marker, "MI") || begins(marker, "CLASS_MARKERS");
  const bool class_file = begins(marker, "CLASS");
  // The fifth number carries the class, so it is demanded of every record when classes come from
  // the file; otherwise line, column and location are enough.
  const i64 needed = class_file ? 5 : 3;
  if (class_mode) fill_class_tables();

  const std::string name = trimmed(pltfile);
  i64 unit = 10;
  plt_open(unit, name, "READONLY");
  if (unit == 0) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: Cannot open PLT with coordinates");
    write_free(kOut, "         File = " + with_plt(name));
    write_empty(kOut);
    pause(" Give \"CR\" or \"ENTER\" to continue", "", false);
    ierr = 1;
    return;
  }

  bool have_first = false;
  i64 first_x = 0, first_y = 0, prev_x = 0, prev_y = 0, mixture = 0, found = 0;
  i64 e = 0;
  // In class mode marker is overwritten at each drawn point, so the original choice is copied here
  // for the later points and for the test that closes a polyline.
  const std::string plain_marker = marker;
  for (;;) {
    double x1 = 0, x2 = 0, x3 = 1, x4 = 0, x5 = 0;
    i64 n = 0;
    plt_xrcoos(unit, x1, x2, x3, x4, x5, n);
    // A cleared unit ends the reading. This is the one way out of the loop that goes on to the
    // closing line and the legend; the others return with ierr 1.
    if (unit == 0) break;
    if (n < needed) {
      write_empty(kOut);
      if (class_file) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: File does not contain coordinates");
        write_free(kOut, "         and classification data ");
        write_empty(kOut);
        pause(" Give \"CR\" / \"ENTER\" to continue", "CXD", true);
      } else {
        write_empty(kOut);
        write_empty(kOut);
        write_free(kOut, "**ERROR: File does not contain coordinates");
        write_empty(kOut);
        pause(" Give \"CR\" or \"ENTER\" to continue", "CXC", true);
      }
      plt_close(unit);
      ierr = 1;
      return;
    }
    // The third number is compared after truncation, so 3.9 still belongs to location 3. Records
    // of other locations have nevertheless passed the count check above.
    if (!std::isfinite(x3) || std::abs(x3) >= kFar || static_cast<i64>(x3) != loc) continue;
    // Counted before the area test, so a location whose points all lie outside the shown area is
    // not reported as missing.
    ++found;
    // An unusable coordinate is turned into one just past the last line or column, so the area
    // test below drops it.
    const i64 px = int_of(x1, ixlast + 1), py = int_of(x2, iylast + 1);
    if (px < ixfirst || px > ixlast || py < iyfirst || py > iylast) continue;
    const i64 line = static_cast<i64>((x1 + 1.0 - double(ixfirst)) * mag) + ixscreen - 1;
    const i64 column = static_cast<i64>((x2 + 1.0 - double(iyfirst)) * mag) + iyscreen - 1;

    std::string word = plain_marker;
    if (class_mode) {
      i64 cls = 0;
      if (class_file) {
        // A class of 17.6 becomes 18. A huge or infinite positive value becomes a very large class
        // and is drawn as a number, while NaN, for which x5 > 0 is false, becomes 0 and is refused
        // below.
        cls = nint_of(x5, x5 > 0 ? static_cast<i64>(kFar) : 0);
      } else {
        // Classes go 1 to 8 and back to 1, so the marker stays X and only the colour changes.
        // Skipped points do not use up a class, because mixture moves on only here.
        cls = mixture + 1;
        if (cls > kClassTable || cls > n_color) cls = 1;
        mixture = cls;
      }
      if (cls < 1) {
        write_empty(kOut);
        write_empty(kOut);
        write_free(kOut, " **ERROR: Wrong class number found");
        write_free(kOut, "          Class number: " + std::to_string(cls));
        write_empty(kOut);
        pause("Give \"CR\" or \"ENTER\" to continue", "", false);
        plt_close(unit);
        ierr = 1;
        return;
      }
      // A class beyond the table is drawn as its number and has no row in the legend.
      if (cls <= kClassTable) cls_used[static_cast<std::size_t>(cls)] = true;
      // Class 216 is the last one in the tables: 215 % 8 = 7 is WHITE and 215 / 8 = 26 is the last
      // marker row. From 217 on the index would leave kMarkers.
      if (cls <= n_opt) {
        put_word(colour, xcolor[static_cast<std::size_t>((cls - 1) % 8)]);
        const MarkerRow& m = kMarkers[(cls - 1) / 8];
        put_word(marker, padded(m.name, 16));
        word = m.word;
      } else {
        put_word(colour, kBlankColour);
        put_word(marker, kClassNumber);
        word = "CLASS #";
      }
    }

    const std::string& c = colour;
    auto window = [&] { id_drawbox(line - 3, column - 3, line + 3, column + 3, c, iwin, e); };
    const char f = word.empty() ? ' ' : word[0];
    // No prefix tested in this chain is the start of another one, so a word fits one branch at
    // most. A new one-letter prefix such as "C" would take words from the longer ones that come
    // after it.
    if (begins(word, "DI") || begins(word, "FILLED DI")) {
      if (f == 'D')
        ddrawadiamond(line, column, 3, c, iwin, e);
      else
        ddrawafdiamond(line, column, 3, c, iwin, e);
    } else if (begins(word, "CD")) {
      ddrawadiamond(line, column, 4, c, iwin, e);
      ddrawacross(line, column, 4, c, iwin, e);
    } else if (begins(word, "MA")) {
      id_markpos(line, column, c, iwin, e);
    } else if (begins(word, "P")) {
      id_drawpoint(line, column, c, iwin, e);
    } else if (begins(word, "X")) {
      ddrawax(line, column, 3, c, iwin, e);
    } else if (begins(word, "WX")) {
      ddrawax(line, column, 3, c, iwin, e);
      window();
    } else if (begins(word, "CX")) {
      ddrawax(line, column, 3, c, iwin, e);
      id_drawcirc(line, column, 4, c, iwin, e);
    } else if (begins(word, "Y")) {
      ddraway(line, column, 3, c, iwin, e);
    } else if (begins(word, "WY")) {
      ddraway(line, column, 3, c, iwin, e);
      window();
    } else if (begins(word, "CY")) {
      ddraway(line, column, 3, c, iwin, e);
      id_drawcirc(line, column, 4, c, iwin, e);
    } else if (begins(word, "+") || begins(word, "CR")) {
      ddrawacross(line, column, 3, c, iwin, e);
    } else if (begins(word, "WC")) {
      ddrawacross(line, column, 3, c, iwin, e);
      window();
    } else if (begins(word, "CC")) {
      ddrawacross(line, column, 3, c, iwin, e);
      id_drawcirc(line, column, 4, c, iwin, e);
    } else if (begins(word, "ST")) {
      ddrawastar(line, column, c, iwin, e);
    } else if (begins(word, "WS")) {
      ddrawastar(line, column, c, iwin, e);
      window();
    } else if (begins(word, "CS")) {
      ddrawastar(line, column, c, iwin, e);
      id_drawcirc(line, column, 4, c, iwin, e);
    } else if (begins(word, "CI") || begins(word, "FILLED CI")) {
      if (f == 'C')
        id_drawcirc(line, column, 3, c, iwin, e);
      else
        ddrawafcirc(line, column, 3, c, iwin, e);
    } else if (begins(word, "DE") || begins(word, "FILLED DE")) {
      if (f == 'D')
        ddrawadelta(line, column, c, iwin, e);
      else
        ddrawafdelta(line, column, c, iwin, e);
    } else if (begins(word, "T")) {
      ddrawatriangle(line, column, c, iwin, e);
    } else if (begins(word, "FILLED T")) {
      ddrawaftriangle(line, column, c, iwin, e);
    } else if (begins(word, "R")) {
      window();
    } else if (begins(word, "FILLED R")) {
      ddrawafrect(line - 3, column - 3, line + 3, column + 3, c, iwin, e);
    } else if (begins(word, "%")) {
      ddrawaperc(line, column, c, iwin, e);
    } else if (begins(word, "#")) {
      ddrawanums(line, column, c, iwin, e);
    } else if (begins(word, "SA") || begins(word, "LY")) {
      ddrawasandw(line, column, f == 'S' ? 0 : 1, 3, c, iwin, e);
    } else if (begins(word, "A")) {
      // The fifth number is a radius in image pixels and is scaled like the positions: 4 at
      // magnification 2 gives 8 window pixels. A record without it still gets its centre point.
      if (n == 5) id_drawcirc(line, column, nint_of(x5 * mag, 0), c, iwin, e);
      id_drawpoint(line, column, c, iwin, e);
    } else if (begins(word, "CL")) {
      std::string text = fmt_i(nint_of(x5, static_cast<i64>(kFar)), 5);
      text.resize(80, ' ');
      lefttext(text);
      i64 ix = line, iy = column;
      wrthchar(text, lchar(text, 80), ix, iy, true, iwin, e);
    } else {
      // The first point has no predecessor and is drawn alone; each later one is joined to the one
      // before. Records skipped above are no corners, so the line runs straight between their
      // drawn neighbours.
      if (!have_first) {
        id_drawpoint(line, column, c, iwin, e);
        have_first = true;
        first_x = line;
        first_y = column;
      } else {
        id_drawline(prev_x, prev_y, line, column, c, iwin, e);
      }
      prev_x = line;
      prev_y = column;
    }
  }

  if (found == 0) {
    write_empty(kOut);
    write_empty(kOut);
    write_free(kOut, "**ERROR: Cannot find location # " + std::to_string(loc) + " in " + with_plt(name));
    write_empty(kOut);
    pause(" Give \"CR\" or \"ENTER\" to continue", "", false);
    ierr = 1;
    return;
  }
  const char f = plain_marker.empty() ? ' ' : plain_marker[0];
  // These are first letters of marker words, which get no closing line. L is not among them
  // because a word such as "LINE" is a polyline, hence the separate test for LY.
  if (std::string_view("ACDFMPRSTWXY#%+").find(f) == std::string_view::npos && !begins(plain_marker, "LY") &&
      have_first)
    id_drawline(prev_x, prev_y, first_x, first_y, colour, iwin, e);

  if (class_mode) {
    write_empty(kOut);
    write_line(kOut, asterisks());
    write_line(kOut, fformat("(10X,A,3X,A,2X,A,7X,A,6X,A,3X,A,3X,A)", "*", "CLASS #", "*", "MARKERS", "*", "COLOR", "*"));
    write_line(kOut, asterisks());
    for (i64 cls = 1; cls <= kClassTable; ++cls) {
      if (!cls_used[static_cast<std::size_t>(cls)]) continue;
      const bool in_table = cls <= n_opt;
      const std::string& m = in_table ? xmarker[static_cast<std::size_t>((cls - 1) / 8)] : kClassNumber;
      const std::string& col = in_table ? xcolor[static_cast<std::size_t>((cls - 1) % 8)] : kBlankColour;
      write_line(kOut, fformat("(10X,A,3X,I6,3X,A,2X,A,2X,A,2X,A,2X,A)", "*", cls, "*", m, "*", col, "*"));
      // After the loop colour holds the words of the highest class in the legend, which need not
      // be the class of the last point drawn.
      put_word(colour, col);
    }
    write_line(kOut, asterisks());
    write_empty(kOut);
    pause("Give \"CR\" or \"ENTER\" to continue", "", false);
    // "MIXTURE" itself begins with MI, so another call with the same string takes classes 1 to 8
    // in turn, even if this one read them from the file.
    put_word(marker, "MIXTURE");
  }
  ierr = 0;
}

std::string datpr_ds_line(const Idat& idat) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto value = [&](std::string_view label) {
    double r = 0;
    i64 i = 0;
    get_from_idat(idat, label, r, i);
    return i;
  };
  std::string type(4, ' ');
  get_from_idat_type(idat, type);
  type.resize(4, ' ');
  const i64 month = value("NMONTH");
  // The range test guards the index into kMonths, since the month comes unchecked from the header.
  const std::string mon = month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
  std::string line = fformat(
      "('Size:',I5,',',I5,'  Loc:',I8,'  Type: ',A4,'  Cre.Date: ',I2,'-',A3,'-',I4,' ',I2.2,':',I2.2,':',I2.2)",
      value("IXLP"), value("IYLP"), value("IMN"), type, value("NDAY"), mon, value("NYEAR"), value("NHOUR"),
      value("NMINUT"), value("NSEC"));
  line.resize(200, ' ');
  // Closes the gaps left by the fixed-width numbers: "Size:  512,  512  Loc:       3" becomes
  // "Size: 512,512  Loc: 3". One blank stays after a colon and none after a comma. Each pass
  // removes a character, so both loops end.
  for (auto p = line.find(":  "); p != std::string::npos; p = line.find(":  ")) line.erase(p + 1, 1);
  for (auto p = line.find(", "); p != std::string::npos; p = line.find(", ")) line.erase(p + 1, 1);
  return trimmed(line);
}

void datpr_ds(const Idat& idat) { write_line(kOut, datpr_ds_line(idat)); }

}  // namespace kx
