// Text in the stroke font of the vector graphics. Every printable character (codes 33 to 125)
// is a few polylines on a grid 7 columns wide, baseline at row 6 and capitals at row 14, scaled
// to the channel's character cell (ixcharw by iycharw device units) and drawn with polygon.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kx {

// Strokes of character c in cell coordinates: xc along ix from the top of the cell (14 - row),
// yc along iy (the column); ipoint[j] is the first point of stroke j (0-based), followed by
// npoints. A character without strokes gives npoints = npoly = 0.
void char_coos(char c, std::array<double, 24>& xc, std::array<double, 24>& yc,
               std::array<std::int64_t, 12>& ipoint, std::int64_t& npoints, std::int64_t& npoly);

// One character whose cell has its lowest corner at device position (ix, iy); nothing unless
// the whole cell lies in the current window. Leaves the channel's colour at 1.
void drawachar(std::int64_t ix, std::int64_t iy, char c, std::int64_t ichan);
void drawchar(double x, double y, char c, std::int64_t ichan);
// The first nchar characters of text from (ix, iy): idir > 0 one after the other along ix,
// else along iy. The string is drawn whole or not at all.
void drawatext(std::int64_t ix, std::int64_t iy, std::int64_t nchar, std::string_view text,
               std::int64_t idir, std::int64_t ichan);
void drawtext(double x, double y, std::int64_t nchar, std::string_view text, std::int64_t idir,
              std::int64_t ichan);
// drawtext moved back along the writing direction by half the string.
void drawctext(double x, double y, std::int64_t nchar, std::string_view text, std::int64_t idir,
               std::int64_t ichan);

}  // namespace kx
