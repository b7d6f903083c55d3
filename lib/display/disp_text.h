// Text on the display: characters drawn as 9 x 6 cells of grey values from a 5 x 7 dot font and
// written into a window.
//
// A cell is 9 lines by 6 columns, stored line after line; line 1, line 9 and column 1 stay 0, the
// glyph fills lines 2 to 8 and columns 2 to 6, a set dot with the brightest grey of the display.
// Codes 32 to 95 have glyphs; lower case is drawn with the upper-case glyphs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The cell of character ch into the 54 values of matrix.
void create_character(char ch, std::span<std::int16_t> matrix);

// Writes the cell of ch into window iwin with its upper-left pixel at line ix, column iy; ierr as
// the window write returns it.
void wrtchar(char ch, const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iwin, std::int64_t& ierr);

// The first lch characters of text along a line, centred on line ix (ix is lowered by 4): to the
// right of iy when yes, else ending in column iy - 1. iy holds the start column of the last
// character afterwards. A character that would start outside the window is skipped with a message.
void wrthchar(const std::string& text, const std::int64_t& lch, std::int64_t& ix, std::int64_t& iy, const bool& yes,
              const std::int64_t& iwin, std::int64_t& ierr);
// The same down a column, centred on column iy (lowered by 3): below ix when yes, else ending in
// line ix - 1; ix holds the start line of the last character afterwards.
void wrtvchar(const std::string& text, const std::int64_t& lch, std::int64_t& ix, std::int64_t& iy, const bool& yes,
              const std::int64_t& iwin, std::int64_t& ierr);

// Writes text, shifted left over its leading blanks (in the caller's variable), from column 1 on
// the cells of lines nlines - 13 to nlines - 5 of window iwin.
void disp_title(std::string& text, const std::int64_t& iwin, const std::int64_t& nlines, std::int64_t& ierr);

}  // namespace kx
