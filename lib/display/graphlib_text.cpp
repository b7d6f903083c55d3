// The stroke font and text drawing.
#include "display/graphlib_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/graphlib.h"

namespace kx {

namespace {

// The glyphs: grid points "P,Q" (P the column 0..6, Q the row upwards, baseline 6), strokes
// separated by "/".
struct Glyph {
  // Used as an index into a table of 128 entries, so it must lie between 0 and 127.
  int code;
  const char* strokes;
};
// The order of entries does not matter, because the font table sorts them by code; if a code
// occurs twice, the later entry wins. A glyph may have up to 24 points and 11 strokes, the limits
// of char_coos. Strokes after the first must not begin in row 0, since their start is marked by a
// negative row.
constexpr Glyph kGlyphs[] = {
    {33, "2,6 3,6 3,7 2,7 2,6 / 2,8 2,14 3,14 3,8 2,8"},  // !
    {34, "2,12 2,14 / 4,14 4,12"},  // double quote
    {35, "2,7 2,13 / 4,13 4,7 / 6,9 0,9 / 0,11 6,11"},  // #
    {36, "0,8 2,6 4,6 6,8 4,10 2,10 0,12 2,14 4,14 6,12 / 4,14 4,6 / 2,6 2,14"},  // $
    {37, "0,6 6,12 / 2,12 1,12 0,11 0,10 1,9 2,9 3,10 3,11 2,12 / 4,9 3,8 3,7 4,6 5,6 6,7 6,8 5,9 4,9"},  // %
    {38, "6,6 1,11 1,13 2,14 3,14 4,13 0,9 0,7 1,6 3,6 5,8"},  // &
    {39, "2,12 4,14"},  // '
    {40, "2,6 1,7 0,9 0,11 1,13 2,14"},  // (
    {41, "0,6 1,7 2,9 2,11 1,13 0,14"},  // )
    {42, "0,7 4,11 / 2,11 2,7 / 4,7 0,11 / 0,9 4,9"},  // *
    {43, "2,7 2,11 / 0,9 4,9"},  // +
    {44, "3,6 3,7 2,7 2,6 3,6 2,5"},  // ,
    {45, "0,9 4,9"},  // -
    {46, "2,6 3,6 3,7 2,7 2,6"},  // .
    {47, "0,6 6,12"},  // /
    {48, "0,7 6,13 / 6,12 4,14 2,14 0,12 0,8 2,6 4,6 6,8 6,12"},  // 0
    {49, "1,12 3,14 3,6"},  // 1
    {50, "0,12 0,13 1,14 5,14 6,13 6,11 0,7 0,6 6,6"},  // 2
    {51, "0,13 1,14 5,14 6,13 6,12 4,10 6,8 6,7 5,6 1,6 0,7"},  // 3
    {52, "5,6 5,14 0,9 6,9"},  // 4
    {53, "0,7 1,6 4,6 6,8 6,9 5,10 1,10 0,9 0,14 6,14"},  // 5
    {54, "0,9 1,10 5,10 6,9 6,7 5,6 1,6 0,7 0,10 4,14"},  // 6
    {55, "0,14 6,14 1,6"},  // 7
    {56, "1,10 0,9 0,7 1,6 5,6 6,7 6,9 5,10 6,11 6,13 5,14 1,14 0,13 0,11 1,10 5,10"},  // 8
    {57, "2,6 6,10 6,13 5,14 1,14 0,13 0,11 1,10 5,10 6,11"},  // 9
    {58, "2,6 3,6 3,7 2,7 2,6 / 2,10 3,10 3,11 2,11 2,10"},  // :
    {59, "3,6 3,7 2,7 2,6 3,6 2,5 / 2,10 3,10 3,11 2,11 2,10"},  // ;
    {60, "3,7 0,10 3,13"},  // <
    {61, "1,7 5,7 / 5,10 1,10"},  // =
    {62, "0,7 3,10 0,13"},  // >
    {63, "1,13 2,14 4,14 5,13 5,12 3,9 3,7 / 3,6"},  // ?
    {64, "3,6 1,6 0,7 0,12 1,14 5,14 6,12 6,8 5,7 4,8 4,11 / 4,10 3,11 2,11 1,10 1,9 2,8 3,8 4,9"},  // @
    {65, "0,6 3,14 6,6 / 1,9 5,9"},  // A
    {66, "0,6 0,14 5,14 6,13 6,11 5,10 0,10 / 5,10 6,9 6,7 5,6 0,6"},  // B
    {67, "6,13 5,14 2,14 0,12 0,8 2,6 5,6 6,7"},  // C
    {68, "0,6 0,14 4,14 6,12 6,8 4,6 0,6"},  // D
    {69, "0,6 0,14 6,14 / 4,10 0,10 / 0,6 6,6"},  // E
    {70, "0,6 0,14 6,14 / 4,10 0,10"},  // F
    {71, "6,13 5,14 2,14 0,12 0,8 2,6 4,6 6,8 6,10 4,10"},  // G
    {72, "0,6 0,14 / 6,14 6,6 / 0,10 6,10"},  // H
    {73, "1,6 5,6 / 3,6 3,14 / 1,14 5,14"},  // I
    {74, "1,7 2,6 3,6 4,7 4,14 2,14 / 4,14 6,14"},  // J
    {75, "1,6 1,14 / 1,10 5,14 / 1,10 5,6"},  // K
    {76, "0,14 0,6 6,6"},  // L
    {77, "0,6 0,14 3,11 6,14 6,6"},  // M
    {78, "0,6 0,14 6,6 6,14"},  // N
    {79, "0,8 0,12 2,14 4,14 6,12 6,8 4,6 2,6 0,8"},  // O
    {80, "0,6 0,14 5,14 6,13 6,11 5,10 0,10"},  // P
    {81, "0,8 0,12 2,14 4,14 6,12 6,8 4,6 2,6 0,8 / 4,8 6,6"},  // Q
    {82, "0,6 0,14 5,14 6,13 6,11 5,10 0,10 / 2,10 6,6"},  // R
    {83, "0,8 1,6 5,6 6,8 5,10 1,10 0,12 1,14 5,14 6,12"},  // S
    {84, "3,6 3,14 / 0,14 6,14"},  // T
    {85, "0,14 0,7 1,6 5,6 6,7 6,14"},  // U
    {86, "0,14 3,6 6,14"},  // V
    {87, "0,14 0,6 3,9 6,6 6,14"},  // W
    {88, "0,6 6,14 / 0,14 6,6"},  // X
    {89, "0,14 3,10 6,14 / 3,10 3,6"},  // Y
    {90, "0,14 6,14 0,6 6,6"},  // Z
    {91, "3,6 1,6 1,14 3,14"},  // [
    {92, "0,12 6,6"},  // backslash
    {93, "1,6 3,6 3,14 1,14"},  // ]
    {94, "0,11 3,14 6,11"},  // ^
    {95, "0,3 6,3"},  // _
    {96, "2,14 4,12"},  // `
    {97, "0,10 1,11 3,11 4,10 4,6 5,6 / 4,9 1,9 0,8 0,7 1,6 3,6 4,7"},  // a
    {98, "0,6 0,13 0,9 1,10 3,10 4,9 4,7 3,6 1,6 0,7"},  // b
    {99, "4,9 3,10 1,10 0,9 0,7 1,6 3,6 4,7"},  // c
    {100, "0,7 0,9 1,10 3,10 4,9 4,7 3,6 1,6 0,7 / 4,6 4,13"},  // d
    {101, "4,7 3,6 1,6 0,7 0,9 1,10 3,10 4,9 4,8 0,8"},  // e
    {102, "2,6 2,12 3,13 4,13 5,12 / 0,9 4,9"},  // f
    {103, "4,9 3,10 1,10 0,9 0,7 1,6 3,6 4,7 / 4,10 4,5 3,4 1,4 0,5"},  // g
    {104, "1,6 1,13 / 1,9 2,10 4,10 5,9 5,6"},  // h
    {105, "3,12 / 3,10 3,7 4,6 5,6"},  // i
    {106, "3,12 / 3,10 3,5 2,4 1,4"},  // j
    {107, "2,6 2,14 / 5,11 2,9 5,6"},  // k
    {108, "2,13 2,7 3,6 4,6"},  // l
    {109, "0,6 0,10 0,9 1,10 2,10 3,9 3,6 / 3,9 4,10 5,10 6,9 6,6"},  // m
    {110, "2,6 2,10 / 2,9 3,10 4,10 5,9 5,6"},  // n
    {111, "0,7 0,9 1,10 3,10 4,9 4,7 3,6 1,6 0,7"},  // o
    {112, "0,4 0,10 / 0,9 1,10 3,10 4,9 4,7 3,6 1,6 0,7"},  // p
    {113, "4,9 3,10 1,10 0,9 0,7 1,6 3,6 4,7 / 4,10 4,4"},  // q
    {114, "1,6 1,10 / 1,9 2,10 4,10 5,9"},  // r
    {115, "0,7 1,6 3,6 4,7 3,8 1,8 0,9 1,10 3,10 4,9"},  // s
    {116, "2,13 2,7 3,6 4,6 5,7 / 1,11 4,11"},  // t
    {117, "0,10 0,7 1,6 3,6 4,7 4,10 4,6"},  // u
    {118, "0,10 2,6 4,10"},  // v
    {119, "0,10 0,6 2,8 4,6 4,10"},  // w
    {120, "0,6 4,10 / 0,10 4,6"},  // x
    {121, "0,10 2,6 / 4,10 1,4 0,4"},  // y
    {122, "0,10 4,10 0,6 4,6"},  // z
    {123, "4,4 3,5 3,8 2,9 3,10 3,13 4,14"},  // {
    {124, "3,14 3,10 / 3,8 3,4"},  // |
    {125, "2,4 3,5 3,8 4,9 3,10 3,13 2,14"},  // }
};

// The font table: point lists X, Y and the start JP of every character's list. A point with
// one negative coordinate starts a stroke at (|P|, |Q|), a point with both negative ends the
// character; the first point always starts a stroke.
struct FontTable {
  // x and y run in parallel. The list of character c fills the positions from jp[c] up to, but not
  // including, jp[c + 1]; the 129th entry closes the list of code 127.
  std::vector<std::int16_t> x, y;
  std::array<std::int16_t, 129> jp{};
  // Turns the strings into the signed point lists. The double quote, "2,12 2,14 / 4,14 4,12", is
  // stored as (2,12) (2,14) (4,-14) (4,12) (-1,-1).
  FontTable() {
    std::array<const char*, 128> glyph{};
    for (const Glyph& g : kGlyphs) glyph[static_cast<std::size_t>(g.code)] = g.strokes;
    for (std::size_t c = 0; c < 128; ++c) {
      // Set before the test for a missing glyph, so a character without strokes gets an empty
      // range and the starts never decrease.
      jp[c] = static_cast<std::int16_t>(x.size());
      if (glyph[c] == nullptr) continue;
      bool start = true;
      for (const char* s = glyph[c]; *s != '\0';) {
        if (*s == ' ') { ++s; continue; }
        if (*s == '/') { start = true; ++s; continue; }
        char* end = nullptr;
        const long p = std::strtol(s, &end, 10);
        // end stands on the comma after the column, and end + 1 steps over it. The format has no
        // check, so each point needs exactly this form.
        const long q = std::strtol(end + 1, &end, 10);
        s = end;
        x.push_back(static_cast<std::int16_t>(p));
        // x already holds the new point and y does not, hence the + 1. The first point stays
        // positive because char_coos starts a stroke there anyway.
        const bool first_point = x.size() == static_cast<std::size_t>(jp[c]) + 1;
        // The mark goes on the row, as a column is often 0 and could not carry a sign.
        y.push_back(static_cast<std::int16_t>(start && !first_point ? -q : q));
        start = false;
      }
      x.push_back(-1);
      y.push_back(-1);
    }
    jp[128] = static_cast<std::int16_t>(x.size());
  }
};

const FontTable& font() {
  // Built on the first call and kept for the rest of the run, so the strings are parsed once.
  static const FontTable table;
  return table;
}

}  // namespace

void char_coos(char c, std::array<double, 24>& xc, std::array<double, 24>& yc,
               std::array<std::int64_t, 12>& ipoint, std::int64_t& npoints, std::int64_t& npoly) {
  // The counts are cleared before any return. For a blank or another code outside the range,
  // ipoint, xc and yc are not written, so callers must go by npoly.
  npoints = 0;
  npoly = 0;
  // Where char is signed, codes above 127 would be negative; as unsigned values they fail the
  // upper bound below.
  const auto code = static_cast<unsigned char>(c);
  if (code < 33 || code > 125) return;
  const FontTable& f = font();
  const std::size_t first = static_cast<std::size_t>(f.jp[code]);
  // The difference of two starts includes the end mark: the digit 1 has three points and a count
  // of 4.
  std::size_t count = static_cast<std::size_t>(f.jp[code + 1] - f.jp[code]);
  // 24 is the size of xc and yc, so a longer list is cut rather than written past their end.
  if (count < 2 || count > 24) count = 24;
  count = std::min(count, f.x.size() - first);
  // Trailing (0, 0) points of the taken list are dropped.
  while (count > 0 && f.x[first + count - 1] == 0 && f.y[first + count - 1] == 0) --count;
  for (std::size_t k = 0; k < count; ++k) {
    const int p = f.x[first + k], q = f.y[first + k];
    if (p < 0 && q < 0) break;
    // Exactly one negative coordinate marks a new stroke. The pair with both negative has already
    // ended the loop.
    const bool starts = k == 0 || (p < 0) != (q < 0);
    if (starts) {
      // ipoint has 12 entries and the last is needed for the closing value, which leaves 11
      // strokes.
      if (npoly >= 11) break;
      ipoint[static_cast<std::size_t>(npoly)] = npoints;
      ++npoly;
    }
    // Turns the upward row into a distance from the top: row 14 gives 0, the baseline row 6 gives
    // 8 and a descender in row 4 gives 10.
    xc[static_cast<std::size_t>(npoints)] = 14.0 - std::abs(q);
    yc[static_cast<std::size_t>(npoints)] = std::abs(p);
    ++npoints;
  }
  // The closing entry lets the length of every stroke, including the last, be taken as ipoint[j +
  // 1] - ipoint[j].
  ipoint[static_cast<std::size_t>(npoly)] = npoints;
}

void drawachar(std::int64_t ix, std::int64_t iy, char c, std::int64_t ichan) {
  std::int64_t xlw = 0, ylw = 0, xhw = 0, yhw = 0;
  getawindow(0, xlw, ylw, xhw, yhw, ichan);
  const std::size_t s = graph_slot(ichan);
  const std::int64_t cw = graph.ixcharw[s], ch = graph.iycharw[s];
  // The test covers the cell, not the strokes, and comes before any drawing, so a character is
  // never left half drawn by it.
  if (ix < xlw || iy < ylw || ix + cw - 1 > xhw || iy + ch - 1 > yhw) return;
  std::array<double, 24> xc{}, yc{};
  std::array<std::int64_t, 12> ipoint{};
  std::int64_t npoints = 0, npoly = 0;
  char_coos(c, xc, yc, ipoint, npoints, npoly);
  // The grid is 10 units high and 7 wide. With cw = 21 the factor sx is 2 and a capital covers 16
  // units; with ch = 15 the last column, 6, lands at 12, which leaves a gap before the next
  // character.
  const double sx = static_cast<double>(cw - 1) / 10.0, sy = static_cast<double>(ch - 1) / 7.0;
  for (std::int64_t j = 0; j < npoly; ++j) {
    const std::int64_t a = ipoint[static_cast<std::size_t>(j)];
    const std::int64_t n = ipoint[static_cast<std::size_t>(j + 1)] - a;
    // Fresh arrays for each stroke, because polygon overwrites the points it is given.
    std::vector<double> wx(static_cast<std::size_t>(n)), wy(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
      const auto i = static_cast<std::size_t>(a + k);
      const std::int64_t px = nearest(static_cast<double>(ix) + xc[i] * sx);
      const std::int64_t py = nearest(static_cast<double>(iy) + yc[i] * sy);
      // polygon expects world coordinates, so the rounded device position is converted back
      // through the current mapping.
      toworld(px, py, wx[static_cast<std::size_t>(k)], wy[static_cast<std::size_t>(k)], ichan);
    }
    std::int64_t size = 1;
    polygon(wx, wy, n, 0, size, 1, ichan);
  }
}

void drawchar(double x, double y, char c, std::int64_t ichan) {
  std::int64_t ix = 0, iy = 0;
  // The converted point is the lowest corner of the cell, so the character extends from it towards
  // larger ix and iy and is not centred on it.
  toabs(x, y, ix, iy, ichan);
  drawachar(ix, iy, c, ichan);
}

// Hands the characters to ig_char one by one and does not go through the strokes of char_coos.
void drawatext(std::int64_t ix, std::int64_t iy, std::int64_t nchar, std::string_view text,
               std::int64_t idir, std::int64_t ichan) {
  std::int64_t xlw = 0, ylw = 0, xhw = 0, yhw = 0;
  getawindow(0, xlw, ylw, xhw, yhw, ichan);
  if (ix < xlw || iy < ylw) return;
  const std::size_t s = graph_slot(ichan);
  const std::int64_t cw = graph.ixcharw[s], ch = graph.iycharw[s];
  // nchar may exceed the text; only existing characters are then measured and drawn. A count of
  // zero or less draws nothing.
  const std::int64_t n = std::min<std::int64_t>(nchar, static_cast<std::int64_t>(text.size()));
  // Last device unit of the whole string. With ix = 10, cw = 8 and 5 characters along ix it is 49.
  // Checking it before the loop is what makes the string appear complete or not at all.
  const std::int64_t fx = idir > 0 ? ix + cw * n - 1 : ix + cw - 1;
  const std::int64_t fy = idir > 0 ? iy + ch - 1 : iy + ch * n - 1;
  if (fx > xhw || fy > yhw) return;
  std::int64_t px = ix, py = iy;
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t chan = ichan;
    ig_char(px, py, text[static_cast<std::size_t>(i)], chan);
    if (idir > 0) px += cw;
    else py += ch;
  }
}

void drawtext(double x, double y, std::int64_t nchar, std::string_view text, std::int64_t idir,
              std::int64_t ichan) {
  // World position to device position; the test against the window is left to drawatext.
  std::int64_t ix = 0, iy = 0;
  toabs(x, y, ix, iy, ichan);
  drawatext(ix, iy, nchar, text, idir, ichan);
}

void drawctext(double x, double y, std::int64_t nchar, std::string_view text, std::int64_t idir,
               std::int64_t ichan) {
  const std::size_t s = graph_slot(ichan);
  // Integer division: 5 characters move back by 2 cells and 4 also by 2, so an odd string sits
  // half a cell late. The shift follows nchar even if text is shorter.
  const double h = static_cast<double>(nchar / 2);
  // Only the coordinate along the writing direction moves. Cells are turned into world units by
  // range over width: 2 cells of 8 units with a range of 100 over 400 units make 4. The current
  // window and world must therefore be the ones x and y refer to.
  if (idir > 0)
    x -= h * static_cast<double>(graph.ixcharw[s]) * graph.xrange[s] / static_cast<double>(graph.ixwid[s]);
  else
    y -= h * static_cast<double>(graph.iycharw[s]) * graph.yrange[s] / static_cast<double>(graph.iywid[s]);
  drawtext(x, y, nchar, text, idir, ichan);
}

}  // namespace kx
