// The X11 display device's two processes and the block they share.
//
// All X11 work of the display happens in a display process forked at the first reservation. The
// program writes each request (its name and arguments) into DisplayBlock, a System V shared-memory
// segment, wakes the display process through semaphore 0 and waits on semaphore 1 for the reply,
// which comes once the X server has carried out what the request drew.
// Between requests the display process polls every 10 ms and serves the X events of its windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Grey values of one image chunk the block carries.
inline constexpr std::int64_t kDisplayChunk = 640000;
// Polygon points of one request.
inline constexpr std::int64_t kDisplayPolyChunk = 1000;
inline constexpr std::size_t kDisplayBlockSize = 1286200;

// The wire layout between the two processes (machine byte order); offsets are fixed.
struct DisplayBlock {
  std::int32_t child_pid;
  std::int32_t parent_pid;
  char routine[50];
  char request[50];
  char title[256];
  std::int16_t pixels[kDisplayChunk];
  std::int16_t lut_red[256];
  std::int16_t lut_green[256];
  std::int16_t lut_blue[256];
  std::int32_t name_length;
  std::int32_t window_count;
  std::int32_t win_width[10];
  std::int32_t win_height[10];
  std::int32_t win_x[10];
  std::int32_t win_y[10];
  std::int32_t pos_a, pos_b, end_a, end_b, size_a, size_b;
  std::int32_t diameter, angle_start, angle_end;
  std::int32_t cursor_a, cursor_b, cursor_style, cursor_colour, cursor_size;
  std::int32_t colour;
  std::int32_t status;  // reply of a colour-table load: 0 loaded, 1 refused
  std::int32_t read_mode;
  std::int32_t melt;
  std::int32_t reserved2;
  std::int64_t window;
  std::int64_t res_width, res_height, res_colours, res_depth;
  std::int64_t reserved3;
  std::int32_t point_count;
  std::int16_t points[2 * kDisplayPolyChunk];
  std::int32_t reserved4;
};
static_assert(sizeof(DisplayBlock) == kDisplayBlockSize);
static_assert(offsetof(DisplayBlock, pixels) == 364);
static_assert(offsetof(DisplayBlock, lut_red) == 1280364);
static_assert(offsetof(DisplayBlock, name_length) == 1281900);
static_assert(offsetof(DisplayBlock, pos_a) == 1282068);
static_assert(offsetof(DisplayBlock, read_mode) == 1282132);
static_assert(offsetof(DisplayBlock, window) == 1282144);
static_assert(offsetof(DisplayBlock, point_count) == 1282192);
static_assert(offsetof(DisplayBlock, points) == 1282196);

// The request names in the order the display process compares them; -1 for any other name.
std::int64_t display_request_index(std::string_view request);

// ---- plain computations of the display process ------------------------------------------------

// A requested window size made to fit: each side at least 32; a side beyond the screen scales the
// window down to the screen, keeping its aspect.
void display_fit_window(std::int32_t& width, std::int32_t& height, std::int32_t screen_width,
                        std::int32_t screen_height);
// Grey value of a true-colour pixel from its channels, each already moved to 0..255.
std::int32_t display_grey_of_rgb(std::int32_t red, std::int32_t green, std::int32_t blue);
// The report line of an X error code.
std::string display_x_error_text(int code);
// Number of the highest set bit among the low 32 bits of a colour mask (31 down to 0), -1 for
// an empty mask.
int display_highbit(unsigned long mask);
// Cells an 8-plane screen leaves to other programs' colours: the setting "DISPLAY::X11:RES_COL"
// limited to 0..120, where 0 means 8, or 24 under a Motif window manager.
std::int64_t display_reserved_colours(std::int64_t setting, bool motif);
// The grey ramp of a private colour map of `cells` cells (256 on 8 planes, 16 on 4) with
// `reserved` low cells kept: the levels i of 0..cells-1 that go, in order, into the cells from
// `reserved` up. One level of every block of `step` levels is left out, step = cells / (reserved
// + 8) on 8 planes and 16 / reserved on 4.
std::vector<std::int64_t> display_ramp_levels(std::int64_t cells, std::int64_t reserved);
// Error diffusion (Floyd-Steinberg) of width x height grey values in place, line after line, for
// a screen of one plane: a value up to colours / 2 passes itself on as its error, a larger one
// its distance from colours - 1; 7/16 to the right, 3/16, 5/16 and 1/16 to the line below.
void display_ditherize(std::int64_t width, std::int64_t height, std::span<std::int16_t> values,
                       std::int64_t colours);
// One bit a value (128 or more: 1), least significant bit first, each line in whole bytes:
// height x ((width + 7) / 8) bytes; the bits past a line's last value are 0.
void display_pack(std::int64_t width, std::int64_t height, std::span<const std::int16_t> values,
                  std::span<std::uint8_t> bytes);
// Grey value of a colour cell read back from a screen of up to 8 planes: the overlay cells 248
// to 255 give `reserved` (even) or 247 (odd), cells below `reserved` give `reserved`; the value is
// the cell less `reserved`.
std::int32_t display_grey_of_cell(std::int64_t cell, std::int64_t reserved);
// The picture of a square (style 1) or circle (style 2) cursor of size x size pixels: size rows of
// (size + 7) / 8 bytes, bit k of a byte for pixel 8 * byte + k. The same bits are the cursor's
// mask; a pixel placed twice (the centre of the small diagonal cross) stays clear.
std::vector<std::uint8_t> display_cursor_bitmap(int style, int size);
// Splits a path into drive, directory, name and extension.
void split_path(std::string_view path, std::string* drive, std::string* directory, std::string* name,
                std::string* extension);

// ---- the program's side of the block ----------------------------------------------------------

// True while a display process runs.
bool display_process_running();
// True while window w is reserved on the running display process.
bool display_window_open(const std::int64_t& w);
// The number of windows the display process holds open (0 without a display process).
std::int64_t display_window_count();
// Identifiers of the shared segment and the semaphore set and the display process's id (-1, -1
// and 0 without a display process), for reports.
void display_ipc_ids(int& shm_id, int& sem_id, int& child_pid);

// Reserves window w: starts the display process when none runs; a window that is open already
// is made anew. Sizes and positions in X11
// terms; the granted width, height, number of grey levels and screen depth come back. ierr 1 when
// the display process could not be started or ended during the request.
void d1c_resdisp_(std::int64_t& width, std::int64_t& height, std::int64_t& maxblk, std::int64_t& colours,
                  std::int64_t& depth, const std::int64_t& xflags, const std::int64_t& w, const std::int64_t& x,
                  const std::int64_t& y, const std::int64_t& cursor_style, const std::int64_t& cursor_colour,
                  const std::int64_t& cursor_size, std::int64_t& ierr);
// Releases window w (-1 or 0: every window); ierr on entry non-zero plays the release effect.
// Without a display process ierr is left as it was. The last window ends the display process.
void d1c_reldisp_(const std::int64_t& w, std::int64_t& ierr);
void d1c_clear_(const std::int64_t& w, std::int64_t& ierr);
// Writes lines x pixels grey values with the first at (line, pixel), 1-based, chunk by chunk.
void d1c_wwindow_(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                  const std::int64_t& pixels, std::span<const std::int16_t> values, const std::int64_t& w,
                  std::int64_t& ierr);
// Reads such a rectangle back into values.
void d1c_rwindow_(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                  const std::int64_t& pixels, std::span<std::int16_t> values, const std::int64_t& w,
                  std::int64_t& ierr);
// The title an image write carries: the name (without directory and extension) of the open
// file of the highest unit, empty when more than two files are open.
std::string display_title_of_open_files();

// Figures over the image, in X11 window coordinates (0-based) and drawing codes 1 to 9 (9
// inverted). A box from its corner (x, y) with its width and height; an arc or circle in the
// square of side `diameter` at (x, y), angles in degrees clockwise from twelve o'clock.
void d1c_drawbox_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& width, const std::int64_t& height,
                  const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr);
void d1c_drawarc_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& diameter, const std::int64_t& start,
                  const std::int64_t& end, const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr);
void d1c_drawcirc_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& diameter, const std::int64_t& code,
                   const std::int64_t& w, std::int64_t& ierr);
void d1c_drawline_(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                   const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr);
void d1c_drawpoint_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                    std::int64_t& ierr);
// A position mark: a small filled circle around (x, y).
void d1c_markpos_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                  std::int64_t& ierr);
// The screen plot device's drawing: a window drawn into first is shown white as a graphics window.
void d1c_plotpoint_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
                    std::int64_t& ierr);
void d1c_plotline_(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                   const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr);
void d1c_plotclear_(const std::int64_t& w, std::int64_t& ierr);
void d1c_flush_(const std::int64_t& w, std::int64_t& ierr);
// An open poly-line through n points given as device lines (first) and pixels (second), counted
// from 1; sent 1000 points a request, each request its own poly-line.
void d1c_polygon_(std::span<const double> first, std::span<const double> second, const std::int64_t& n,
                  const std::int64_t& code, const std::int64_t& w, std::int64_t& ierr);
// Text is not drawn on the display: the request carries position and colour only.
void d1c_text_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& code, const std::int64_t& w,
               std::string_view text, std::int64_t& ierr);
void d1c_oncursor_(const std::int64_t& w, std::int64_t& ierr);
void d1c_offcursor_(const std::int64_t& w, std::int64_t& ierr);
// Waits for a position picked with the mouse in read mode 1 to 7; (x, y) goes in as the anchor
// of a rubber band and comes back as the position; radius is that of a circle read.
void d1c_rcursor_(std::int64_t& x, std::int64_t& y, const std::int64_t& mode, std::int64_t& radius,
                  const std::int64_t& w, std::int64_t& ierr);
void d1c_wcursor_(const std::int64_t& x, const std::int64_t& y, const std::int64_t& w, std::int64_t& ierr);
// Loads a colour table of 256 red, green and blue entries (0 to 255); ierr 1 where the screen
// has no colour tables.
void d1c_loadlut_(std::span<const std::int16_t> red, std::span<const std::int16_t> green,
                  std::span<const std::int16_t> blue, const std::int64_t& w, std::int64_t& ierr);
// The paint control window; returns when the user presses "Exit".
void d1c_paint_(const std::int64_t& w, std::int64_t& ierr);

// Handler of SIGINT, SIGSEGV and SIGTERM while the display runs: removes the shared objects,
// gives the signal its previous action back and raises it again. Prints nothing. The program's
// own handlers come back when the last window is released.
void d_interrupt_handler_(int signal);

}  // namespace kx
