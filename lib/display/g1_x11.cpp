// Plot device 1: vector graphics in a window of the X11 display.
#include "display/g1_x11.h"

#include <algorithm>

#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"
#include "display/graphlib.h"

namespace kx {

bool dev = false;

namespace {

// The size granted at the last start, asked for again at the next.
std::int64_t granted_lines = 0, granted_columns = 0;

// Drawing needs the channel's window; a device whose start failed draws nothing.
bool window_of(const std::int64_t& ichan) { return display_window_open(ichan); }

std::int64_t drawing_colour(std::int64_t icolor) { return icolor < 0 ? 9 : icolor; }

}  // namespace

void g1_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos, std::int64_t& iwh,
             std::int64_t& iww) {
  // Any number of 1 or less reaching this device is the screen, display device 1.
  ndev = 1;
  xflags = 4712;
  std::int64_t lines = granted_lines, columns = granted_columns, numgrey = 0, maxblk = 0, zoom = 0, lut = 0,
               graphics = 0, colour = 0, windev = 0, packed = 0, ierr = 0;
  resdisp(ndev, lines, columns, numgrey, maxblk, zoom, lut, graphics, colour, windev, packed, ichan, ixpos, iypos, iwh,
          iww, ierr);
  xflags = 0;
  iwindev = windev != 0;
  granted_lines = lines;
  granted_columns = columns;
  ilowx = ilowy = 1;
  ihighx = lines;
  ihighy = columns;
  const std::int64_t f = std::min({lines / 128, columns / 128, std::int64_t{3}});
  ixcharw = 6 * f;
  iycharw = 5 * f;
  standasp = 1.0;
  ncolors = 1;
  hard_copy = false;
  idevword = 0;
  dev = colour != 0;
  d_g_res.display_reserved = true;
  d_g_res.graphics_reserved = false;
  // Without its window the device cannot draw: it is left, as every device whose start fails.
  if (ierr != 0 || !window_of(ichan)) {
    ndev = 0;
    ichan = 0;
    d_g_res.display_reserved = display_process_running();
  }
}

void g1_exit(std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) reldisp(ichan, status);
  d_g_res.display_reserved = false;
  d_g_res.graphics_reserved = false;
}

void g1_clearw(std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) d1c_plotclear_(ichan, status);
}

void g1_flush(std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) d1c_flush_(ichan, status);
}

void g1_point(std::int64_t ix, std::int64_t iy, std::int64_t icolor, std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) d1c_plotpoint_(iy - 1, ix - 1, drawing_colour(icolor), ichan, status);
}

void g1_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2, std::int64_t /*imode*/,
             std::int64_t icolor, std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) d1c_plotline_(iy1 - 1, ix1 - 1, iy2 - 1, ix2 - 1, drawing_colour(icolor), ichan, status);
}

void g1_poly(std::span<const double> x, std::span<const double> y, std::int64_t n, std::int64_t /*imode*/,
             std::int64_t icolor, std::int64_t& ichan) {
  std::int64_t status = 0;
  if (window_of(ichan)) d1c_polygon_(x, y, n, drawing_colour(icolor), ichan, status);
}

void g1_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t /*icolor*/, std::int64_t& ichan) {
  drawachar(ix, iy, c, ichan);
}

void g1_setmode(std::int64_t& /*imode*/, std::int64_t& icolor, std::int64_t& /*ichan*/) {
  if (!dev) icolor = 1;
}

}  // namespace kx
