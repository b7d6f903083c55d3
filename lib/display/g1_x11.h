// Plot device 1: vector graphics in a window of the X11 display. The window number is the plot
// channel; every point, line and poly-line is one request to the display process, text goes
// through the stroke font. Device positions (ix lines down, iy pixels across, from 1) become the
// window pixel (iy - 1, ix - 1). A colour below 0 draws inverted.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// True while the display shows colour (set at the device start).
extern bool dev;

void g1_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos, std::int64_t& iwh,
             std::int64_t& iww);
void g1_exit(std::int64_t& ichan);
void g1_clearw(std::int64_t& ichan);
void g1_flush(std::int64_t& ichan);
void g1_point(std::int64_t ix, std::int64_t iy, std::int64_t icolor, std::int64_t& ichan);
void g1_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2, std::int64_t imode,
             std::int64_t icolor, std::int64_t& ichan);
void g1_poly(std::span<const double> x, std::span<const double> y, std::int64_t n, std::int64_t imode,
             std::int64_t icolor, std::int64_t& ichan);
void g1_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t icolor, std::int64_t& ichan);
void g1_setmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t& ichan);

}  // namespace kx
