// Reservation of the interactive display and of vector graphics.
//
// d_g_res tells whether a display window is reserved and whether vector graphics are open; the
// dialogue reads it when a run is aborted with "*" and then releases the display (reldisp with
// window -1) and ends graphics (exgraph with channel -1) before the program stops.
//
// resdisp reserves a window on a display device (displib2 holds the devices), reldisp releases
// one. The plot devices set and clear the graphics flag.
#pragma once

#include <cstdint>

namespace kx {

// The reservation block.
struct DGRes {
  bool display_reserved = false;   // an interactive display window is reserved
  bool graphics_reserved = false;  // vector graphics are open
  std::int64_t windows = 0;        // number of display windows reserved on the display device
};

extern DGRes d_g_res;

// Reserves window iwin (1 to 10) on display device ndev at screen position (ixpos, iypos) with
// iwh lines and iww columns (both 0: the device asks). nxpixel, nypixel: the requested size in,
// the granted size out; the other outputs are the device's capabilities (flags -1 true, 0 false).
// ierr 0: reserved. Whatever the status, the outputs are copied back from the device state.
void resdisp(const std::int64_t& ndev, std::int64_t& nxpixel, std::int64_t& nypixel, std::int64_t& numgrey,
             std::int64_t& maxblk, std::int64_t& zoomdev, std::int64_t& lutdev, std::int64_t& graphdev,
             std::int64_t& color3dev, std::int64_t& windev, std::int64_t& pakdev, const std::int64_t& iwin,
             const std::int64_t& ixpos, const std::int64_t& iypos, const std::int64_t& iwh,
             const std::int64_t& iww, std::int64_t& ierr);

// Releases display window iwin (-1: every window) through the current display device; one window
// fewer in d_g_res, at 0 or below both flags are cleared. ierr is the device's status and keeps
// the caller's value when no display process runs.
void reldisp(const std::int64_t& iwin, std::int64_t& ierr);

// Ends vector-graphics output on plot channel ichan (-1 from the dialogue's abort) through the
// exit entry of the current plot device; the device may set ichan to 0.
void exgraph(std::int64_t& ichan);
// The same for a channel the caller does not need back.
void exgraph(const std::int64_t& ichan);

// The exit entry of the current plot device (the dispatch of the vector graphics, graphlib).
void ig_exit(std::int64_t& ichan);

}  // namespace kx
