// Reservation of the interactive display and of vector graphics.
//
// d_g_res tells whether a display window is reserved and whether vector graphics are open; the
// dialogue reads it when a run is aborted with "*" and then releases the display (reldisp with
// window -1) and ends graphics (exgraph with channel -1) before the program stops.
//
// The display process is not part of the library yet, so nothing reserves a display window;
// id_reldisp is the minimal form for that state. The plot devices set and clear the graphics flag.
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

// Releases display window iwin (-1: every window) through the current display device; ierr is
// the device's status and keeps the caller's value when nothing had to be sent.
void reldisp(const std::int64_t& iwin, std::int64_t& ierr);

// The device entry of a release: one window fewer in d_g_res; at 0 or below both flags are
// cleared. No display process exists, so nothing is sent and ierr is left as it was.
void id_reldisp(const std::int64_t& iwin, std::int64_t& ierr);

// Ends vector-graphics output on plot channel ichan (-1 from the dialogue's abort) through the
// exit entry of the current plot device; the device may set ichan to 0.
void exgraph(std::int64_t& ichan);
// The same for a channel the caller does not need back.
void exgraph(const std::int64_t& ichan);

// The exit entry of the current plot device (the dispatch of the vector graphics, graphlib).
void ig_exit(std::int64_t& ichan);

}  // namespace kx
