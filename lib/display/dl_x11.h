// Display device 1, the X11 display: the device routines the display dispatch calls.
//
// They take 1-based image coordinates (line counted downwards, pixel within the line) and colour
// words, and hand 0-based X11 coordinates and colour codes to the display process (dl_x11c).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Colour code 1 to 9 of a colour word (9: drawn inverse, also any unknown word).
std::int64_t d1_colour_code(std::string_view colour);
// Cursor read mode 1 to 7 of a mode word.
std::int64_t d1_read_mode(std::string_view mode);

void d1_resdisp(const std::int64_t& w, const std::int64_t& screen_line, const std::int64_t& screen_pixel,
                const std::int64_t& height, const std::int64_t& width, std::int64_t& ierr);
void d1_reldisp(const std::int64_t& w, std::int64_t& ierr);
void d1_clear(const std::int64_t& w, std::int64_t& ierr);
void d1_wwindow(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                const std::int64_t& per_line, const bool& packed, std::span<std::int16_t> values,
                const std::int64_t& w, std::int64_t& ierr);
void d1_rwindow(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                const std::int64_t& per_line, const bool& packed, std::span<std::int16_t> values,
                const std::int64_t& w, std::int64_t& ierr);

// Cursors, positions read with the mouse (mode "POINT", "CIRCLE", "RECT_START", "RECT_END",
// "LINE_START", "LINE_CONTINUE", "LINE_END"; line and pixel go in as the anchor of a rubber band),
// colour tables, figures over the image in a colour word, the paint and zoom windows.
void d1_oncursor(const std::int64_t& w, std::int64_t& ierr);
void d1_offcursor(const std::int64_t& w, std::int64_t& ierr);
void d1_rcursor(std::int64_t& line, std::int64_t& pixel, const std::string& mode, std::int64_t& radius,
                const std::int64_t& w, std::int64_t& ierr);
void d1_wcursor(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& w, std::int64_t& ierr);
void d1_loadlut(std::span<const std::int16_t> red, std::span<const std::int16_t> green,
                std::span<const std::int16_t> blue, const std::int64_t& w, std::int64_t& ierr);
void d1_drawbox(const std::int64_t& line1, const std::int64_t& pixel1, const std::int64_t& line2,
                const std::int64_t& pixel2, const std::string& colour, const std::int64_t& w, std::int64_t& ierr);
void d1_drawline(const std::int64_t& line1, const std::int64_t& pixel1, const std::int64_t& line2,
                 const std::int64_t& pixel2, const std::string& colour, const std::int64_t& w, std::int64_t& ierr);
void d1_drawcirc(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& radius,
                 const std::string& colour, const std::int64_t& w, std::int64_t& ierr);
void d1_drawarc(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& radius,
                const std::int64_t& start, const std::int64_t& end, const std::string& colour,
                const std::int64_t& w, std::int64_t& ierr);
void d1_drawpoint(const std::int64_t& line, const std::int64_t& pixel, const std::string& colour,
                  const std::int64_t& w, std::int64_t& ierr);
void d1_markpos(const std::int64_t& line, const std::int64_t& pixel, const std::string& colour,
                const std::int64_t& w, std::int64_t& ierr);
void d1_winpaint(const std::int64_t& w, std::int64_t& ierr);
void d1_winzoom(const std::int64_t& w, std::int64_t& ierr);

}  // namespace kx
