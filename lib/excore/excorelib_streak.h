// The streak mask: a horizontal or vertical streak modelled inside a rectangular window of every
// image of a file, streamed line by line (each location is read twice: once to sum the window,
// once to write).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excore/excorelib.h"

namespace kx {

// In "HORIZONTAL" mode every line of the window (window[0..3]: first line, first pixel, last
// line, last pixel, rounded; 0 or outside the image: the image border) becomes the mean of its
// values across the window's pixels, in "VERTICAL" mode every pixel column the mean over the
// window's lines. Outside the window the output is the input, or 0 with zero_outside. With
// `centre` a window that is not centred on the image is made symmetric (a warning is printed
// either way) and the profile is mirror-averaged. The output is in.file itself (in place when
// out.first is 0 or in.first; other locations of the same file otherwise) or a second file
// (type "REAL"; "COMP" for a complex input). profile: one entry per line (HORIZONTAL) or pixel
// (VERTICAL); a shorter or empty one is replaced by one of its own. label receives the window
// text "STREAK/TOP-LEFT:..." written as every output's history label. Mode errors and the
// centring warnings go to unit, the others to the terminal. No failure ends the program: ierr 1,
// the pairs closed and an output pair this call created removed.
void ec_streak(const std::int64_t& unit, const std::int64_t& lbuf, EcFile& in, EcFile& out, std::string& label,
               std::string_view mode, std::span<const double> window, const bool& zero_outside, const bool& centre,
               std::span<double> profile, std::int64_t& ierr);

}  // namespace kx
