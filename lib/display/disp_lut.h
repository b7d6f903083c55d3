// Colour tables of the display: the shipped tables, reading a table file, and the change of a
// table by brightness and contrast from a screen position.
//
// A table is three channels (red, green, blue) of 256 entries, entry i for grey level i - 1,
// values 0 to 255. A table file holds the 768 numbers in one stream (red, then green, then blue),
// nineteen right-aligned 4-character fields a line, 41 lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

using LutChannel = std::array<std::int16_t, 256>;

// The names (without ".dat") of the tables the installation ships under "DS:".
const std::vector<std::string>& shipped_lut_names();
// The contents of a shipped table; false for a name that is not shipped.
bool shipped_lut(std::string_view name, LutChannel& red, LutChannel& green, LutChannel& blue);
// The file text of a table: 768 numbers in I4 fields, nineteen a line.
std::string lut_file_text(const LutChannel& red, const LutChannel& green, const LutChannel& blue);

// Reads the table file lutfile (opened as named) into the three channels. ierr 0: read; the
// opening status when the file cannot be opened; 1 when it holds fewer than 768 numbers, a field
// that is not a number or a value outside 0 to 255 (the channels are then left unchanged).
void getlut(std::span<std::int16_t> ired, std::span<std::int16_t> igreen, std::span<std::int16_t> iblue,
            const std::string& lutfile, std::int64_t& ierr);

// The table changed for screen position (ixcurs, iycurs) of window 1: the column gives the
// brightness, the line the contrast (raised below the centre line, lowered above it). The step
// and the last index carry over from one call to the next. ierr 0; 1 when window 1 has no size.
void intlut(std::span<const std::int16_t> ired, std::span<const std::int16_t> igreen,
            std::span<const std::int16_t> iblue, std::span<std::int16_t> redout, std::span<std::int16_t> greenout,
            std::span<std::int16_t> blueout, const std::int64_t& ixcurs, const std::int64_t& iycurs,
            std::int64_t& ierr);
// Back to the state of program start (step 0, last index 0).
void intlut_reset();

}  // namespace kx
