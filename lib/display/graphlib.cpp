// Device-independent vector graphics: channels, windows, worlds, clipping, dispatch, primitives.
#include "display/graphlib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_questions.h"
#include "display/displib1.h"
#include "display/g1_x11.h"
#include "display/g2_psm.h"
#include "display/g3_image.h"

namespace kx {

// Carries plot calls from world coordinates to the device in use. A world call converts through
// toabs, single lines are cut to the window by clip, and the ig_ entries pass the result to the
// screen, PostScript or image device by number. graph holds window, world, mode and last position
// per channel, while ig_com holds one device number, mode and colour for all channels together.
// initgraf must come first, since it fills the channel's limits, tables, window and world on which
// the other calls rely.
IgCom ig_com;
Graph graph;

namespace {

// Four is the least width: 12 gives two leading blanks, and a number of five digits is printed in
// full.
std::string i4(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4lld", static_cast<long long>(v));
  return buf;
}

std::int64_t term_out() {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  return out;
}

// The report of a device number no device answers to, and the Return pause.
void wrong_device() {
  const std::int64_t out = term_out();
  write_line(out, " **ERROR: Wrong (plot) device number NDEVICE =" + i4(ig_com.ndev));
  write_empty(out);
  std::int64_t key = 0;
  std::string source;
  input_cr("Give \"CR\" or \"ENTER\" to continue", key, source, "");
}

// Device numbers that go to the screen entry: 1 or less for the drawing entries.
bool to_screen(std::int64_t n) { return n <= 1; }

}  // namespace

// Channels 1 to kGraphChannels have a slot of their own; any other number, such as the 0 left by a
// failed start, shares slot 0. The result is therefore always a valid index.
std::size_t graph_slot(std::int64_t ichan) {
  return (ichan >= 1 && ichan <= kGraphChannels) ? static_cast<std::size_t>(ichan) : 0;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int64_t nearest(double v) { return static_cast<std::int64_t>(std::llround(v)); }

// ---- dispatch ------------------------------------------------------------------------------

void ig_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos,
             std::int64_t& iwh, std::int64_t& iww) {
  // The devices get ig_com.ndev by reference and may change it: the screen turns any number of 1
  // or less into 1, and a failed start leaves 0. Later calls are dispatched on that value, not on
  // the number asked for.
  ig_com.ndev = ndev;
  switch (ig_com.ndev) {
    case 2:
      g2_init(ig_com.ndev, ilowx, ilowy, ihighx, ihighy, standasp, ixcharw, iycharw, ncolors,
              hard_copy, iwindev, idevword, ichan);
      return;
    case 3:
      g3_init(ig_com.ndev, ilowx, ilowy, ihighx, ihighy, standasp, ixcharw, iycharw, ncolors,
              hard_copy, iwindev, idevword, ichan);
      return;
    case 4: case 5: case 6: case 7:
      gx_placeholder_init(ig_com.ndev, ichan);
      return;
    default:
      if (to_screen(ig_com.ndev)) {
        g1_init(ig_com.ndev, ilowx, ilowy, ihighx, ihighy, standasp, ixcharw, iycharw, ncolors,
                hard_copy, iwindev, idevword, ichan, ixpos, iypos, iwh, iww);
      } else {
        wrong_device();
      }
  }
}

// Here the screen is exactly 1, the value a successful screen start leaves. After a failed start
// the number is 0, which ends in the error report, whereas the drawing entries still send 0 to the
// screen device.
void ig_exit(std::int64_t& ichan) {
  switch (ig_com.ndev) {
    case 1: g1_exit(ichan); return;
    case 2: g2_exit(ichan); return;
    case 3: g3_exit(ichan); return;
    case 4: case 5: case 6: case 7: gx_placeholder(ichan); return;
    default: wrong_device();
  }
}

void ig_clearw(std::int64_t& ichan) {
  switch (ig_com.ndev) {
    case 1: g1_clearw(ichan); return;
    case 2: g2_clearw(ichan); return;
    case 3: g3_clearw(ichan); return;
    case 4: case 5: case 6: case 7: gx_placeholder(ichan); return;
    default: wrong_device();
  }
}

void ig_flush(std::int64_t& ichan) {
  switch (ig_com.ndev) {
    case 1: g1_flush(ichan); return;
    // The PostScript entries write their lines as they are called, so nothing is held back for a
    // flush.
    case 2: return;
    case 3: g3_flush(ichan); return;
    case 4: case 5: case 6: case 7: gx_placeholder(ichan); return;
    default: wrong_device();
  }
}

void ig_setwind(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev;
  if (n == 2 || n == 3) return;  // neither file device does anything with the window
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) return;      // the screen device does nothing with the window
  wrong_device();
}

// Mode and colour are references because a device may replace what was asked for: the PostScript
// device, and a screen without colour, turn the colour into 1.
void ig_setmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev;
  if (n == 2) { g2_setmode(imode, icolor, ichan); return; }
  if (n == 3) return;
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) { g1_setmode(imode, icolor, ichan); return; }
  wrong_device();
}

void ig_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t& ichan) {
  // Mode and colour come from the last setmode on any channel, not from the slot of ichan. Whoever
  // switches between channels has to call setmode again.
  const std::int64_t n = ig_com.ndev, mode = ig_com.mode, color = ig_com.color;
  if (n == 2) { g2_line(ix1, iy1, ix2, iy2, mode, color, ichan); return; }
  if (n == 3) { g3_line(ix1, iy1, ix2, iy2, mode, color, ichan); return; }
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) { g1_line(ix1, iy1, ix2, iy2, mode, color, ichan); return; }
  wrong_device();
}

// Besides the point calls from above, this serves the image device, whose lines come back here
// point by point: ig_line, g3_line, ig_xline, ig_point, g3_point.
void ig_point(std::int64_t ix, std::int64_t iy, std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev, color = ig_com.color;
  if (n == 2) { g2_point(ix, iy, color, ichan); return; }
  if (n == 3) { g3_point(ix, iy, color, ichan); return; }
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) { g1_point(ix, iy, color, ichan); return; }
  wrong_device();
}

// The positions arrive as whole device positions held in doubles, and they are not clipped.
void ig_poly(std::span<const double> x, std::span<const double> y, std::int64_t np,
             std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev, mode = ig_com.mode, color = ig_com.color;
  if (n == 2) { g2_poly(x, y, np, mode, color, ichan); return; }
  if (n == 3) { g3_poly(x, y, np, mode, color, ichan); return; }
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) { g1_poly(x, y, np, mode, color, ichan); return; }
  wrong_device();
}

void ig_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev, color = ig_com.color;
  if (n == 2) { g2_char(ix, iy, c, color, ichan); return; }
  if (n == 3) { g3_char(ix, iy, c, color, ichan); return; }
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) { g1_char(ix, iy, c, color, ichan); return; }
  wrong_device();
}

// None of the three working devices acts on this; a placeholder still sets its channel to 0.
void ig_revwind(std::int64_t& ichan) {
  const std::int64_t n = ig_com.ndev;
  if (n == 2 || n == 3) return;
  if (n >= 4 && n <= 7) { gx_placeholder(ichan); return; }
  if (to_screen(n)) return;
  wrong_device();
}

// ---- channel start -------------------------------------------------------------------------

void initgraf(std::int64_t& ndev, std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos,
              std::int64_t& iwh, std::int64_t& iww, std::int64_t& idevword, bool& iwindev) {
  std::int64_t ilowx = 0, ilowy = 0, ihighx = 0, ihighy = 0, ixcharw = 0, iycharw = 0;
  std::int64_t ncolors = 0;
  double standasp = 0.0;
  bool hard_copy = false;
  ig_init(ndev, ilowx, ilowy, ihighx, ihighy, standasp, ixcharw, iycharw, ncolors, hard_copy,
          iwindev, idevword, ichan, ixpos, iypos, iwh, iww);
  // The number the device settled on goes back to the caller, with 0 for a start that failed.
  ndev = ig_com.ndev;
  // The slot is looked up only now, because the start may have set the channel number.
  const std::size_t c = graph_slot(ichan);
  graph.ilowx[c] = ilowx;
  graph.ihighx[c] = ihighx;
  // Both limits belong to the device, hence the + 1: 1 to 512 are 512 positions.
  graph.nxdev[c] = ihighx - ilowx + 1;
  graph.ilowy[c] = ilowy;
  graph.ihighy[c] = ihighy;
  graph.nydev[c] = ihighy - ilowy + 1;
  graph.standasp[c] = standasp;
  graph.ixcharw[c] = ixcharw;
  graph.iycharw[c] = iycharw;
  graph.maxworld[c] = kGraphTables;
  graph.maxwind[c] = kGraphTables;
  graph.ncolors = ncolors;
  graph.windev = iwindev;
  graph.idevword = idevword;
  defawindow(0, ilowx, ilowy, ihighx, ihighy, ichan);
  defworld(0, 1.0, 0.0, 0.0, 1.5, ichan);
  if (hard_copy) ndev = -ndev;
}

// ---- worlds ----------------------------------------------------------------------------------

void defworld(std::int64_t iw, double xlow, double ylow, double xhigh, double yhigh,
              std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  // A number of 1 or more only fills the table, and slcworld makes the entry current later; a
  // number beyond the table is ignored. 0 or less replaces the current world at once.
  if (iw >= 1) {
    if (iw > graph.maxworld[c] || iw > kGraphTables) return;
    graph.worlds[c][static_cast<std::size_t>(iw - 1)] = {xlow, ylow, xhigh, yhigh};
    return;
  }
  graph.xlow[c] = xlow;
  graph.xhigh[c] = xhigh;
  // The range keeps its sign, so a world whose low value exceeds its high value gives a negative
  // scale and a reversed axis.
  graph.xrange[c] = xhigh - xlow;
  graph.ylow[c] = ylow;
  graph.yhigh[c] = yhigh;
  graph.yrange[c] = yhigh - ylow;
  // A world of no extent would give an infinite scale: it gets the range 10, as a selected one.
  if (graph.xrange[c] == 0.0) graph.xrange[c] = 10.0;
  if (graph.yrange[c] == 0.0) graph.yrange[c] = 10.0;
  graph.xscale[c] = static_cast<double>(graph.ixwid[c]) / graph.xrange[c];
  graph.yscale[c] = static_cast<double>(graph.iywid[c]) / graph.yrange[c];
}

// A number outside the table yields the current world instead of an error, so 0 is the way to ask
// for it.
void getworld(std::int64_t iw, double& xlow, double& ylow, double& xhigh, double& yhigh,
              std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  if (iw < 1 || iw > graph.maxworld[c] || iw > kGraphTables) {
    xlow = graph.xlow[c]; ylow = graph.ylow[c]; xhigh = graph.xhigh[c]; yhigh = graph.yhigh[c];
    return;
  }
  const auto& w = graph.worlds[c][static_cast<std::size_t>(iw - 1)];
  xlow = w[0]; ylow = w[1]; xhigh = w[2]; yhigh = w[3];
}

void slcworld(std::int64_t iw, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  // 0 stands for the world already in use, which stays as it is.
  if (iw == 0) return;
  if (iw < 0 || iw > graph.maxworld[c] || iw > kGraphTables) {
    write_line(term_out(), " **ERROR: Wrong world number in SLCWORLD:" + i4(iw));
    exgraph(ichan);
    errline("SLCWORLD/GRAPHLIB");
    return;
  }
  const auto& w = graph.worlds[c][static_cast<std::size_t>(iw - 1)];
  graph.xlow[c] = w[0];
  graph.ylow[c] = w[1];
  graph.xhigh[c] = w[2];
  graph.yhigh[c] = w[3];
  graph.xrange[c] = w[2] - w[0];
  graph.yrange[c] = w[3] - w[1];
  // Only the range is replaced; xhigh keeps the value from the table.
  if (graph.xrange[c] == 0.0) graph.xrange[c] = 10.0;
  if (graph.yrange[c] == 0.0) graph.yrange[c] = 10.0;
  graph.xscale[c] = static_cast<double>(graph.ixwid[c]) / graph.xrange[c];
  graph.yscale[c] = static_cast<double>(graph.iywid[c]) / graph.yrange[c];
}

// Finds the extent of the data widened on both sides by frac of its size: x from 2 to 6 with frac
// 0.1 gives 1.6 to 6.4. For n below 2 the first point alone is used, so the spans must hold at
// least one value. A single point gives equal limits, which defworld then treats as a range of 10.
void findworld(std::span<const double> x, std::span<const double> y, double& xlow, double& ylow,
               double& xhigh, double& yhigh, std::int64_t n, double frac) {
  const std::size_t m = n < 2 ? 1 : static_cast<std::size_t>(n);
  const auto [xmin, xmax] = std::minmax_element(x.begin(), x.begin() + static_cast<long>(m));
  const auto [ymin, ymax] = std::minmax_element(y.begin(), y.begin() + static_cast<long>(m));
  xlow = *xmin - (*xmax - *xmin) * frac;
  xhigh = *xmax + (*xmax - *xmin) * frac;
  ylow = *ymin - (*ymax - *ymin) * frac;
  yhigh = *ymax + (*ymax - *ymin) * frac;
}

// ---- windows ---------------------------------------------------------------------------------

namespace {
// The extents are distances, not counts: 1 to 512 gives 511, so that the high end of the world
// falls exactly on the last position. The world stays the same and is scaled anew to fill the
// window. A range of 0 occurs while no world has been set, and then the scale is left for defworld
// to compute.
void make_window_current(std::size_t c, std::int64_t ix1, std::int64_t iy1, std::int64_t ix2,
                         std::int64_t iy2, std::int64_t ichan) {
  graph.ixlw[c] = ix1;
  graph.ixhw[c] = ix2;
  graph.ixwid[c] = ix2 - ix1;
  graph.iylw[c] = iy1;
  graph.iyhw[c] = iy2;
  graph.iywid[c] = iy2 - iy1;
  if (graph.xrange[c] != 0.0) graph.xscale[c] = static_cast<double>(graph.ixwid[c]) / graph.xrange[c];
  if (graph.yrange[c] != 0.0) graph.yscale[c] = static_cast<double>(graph.iywid[c]) / graph.yrange[c];
  ig_setwind(ix1, iy1, ix2, iy2, ichan);
}
}  // namespace

void defawindow(std::int64_t iw, std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2,
                std::int64_t& iy2, std::int64_t ichan) {
  // The corners are put in order in the caller's own variables. clip needs low before high, and so
  // do the windows stored in the table for slcwind.
  if (ix1 > ix2) std::swap(ix1, ix2);
  if (iy1 > iy2) std::swap(iy1, iy2);
  const std::size_t c = graph_slot(ichan);
  if (iw >= 1) {
    if (iw > graph.maxwind[c] || iw > kGraphTables) return;
    graph.winds[c][static_cast<std::size_t>(iw - 1)] = {ix1, iy1, ix2, iy2};
    return;
  }
  make_window_current(c, ix1, iy1, ix2, iy2, ichan);
}

// The corners are converted with the window and world current at the call, so the result depends
// on what was selected before. Corners turned round by a reversed world are put in order by
// defawindow.
void defwwindow(std::int64_t iw, double x1, double y1, double x2, double y2, std::int64_t ichan) {
  std::int64_t ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  toabs(x1, y1, ix1, iy1, ichan);
  toabs(x2, y2, ix2, iy2, ichan);
  defawindow(iw, ix1, iy1, ix2, iy2, ichan);
}

// The fractions refer to the whole device, not to the current window: 0 is the first position and
// 1 the last. On 512 lines, 0.5 gives nearest(255.5) + 1 = 257.
void defpwindow(std::int64_t iw, double fx1, double fy1, double fx2, double fy2,
                std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  const double nx = static_cast<double>(graph.nxdev[c] - 1);
  const double ny = static_cast<double>(graph.nydev[c] - 1);
  std::int64_t ix1 = nearest(fx1 * nx) + graph.ilowx[c];
  std::int64_t ix2 = nearest(fx2 * nx) + graph.ilowx[c];
  std::int64_t iy1 = nearest(fy1 * ny) + graph.ilowy[c];
  std::int64_t iy2 = nearest(fy2 * ny) + graph.ilowy[c];
  defawindow(iw, ix1, iy1, ix2, iy2, ichan);
}

// As with getworld, a number outside the table returns the current window.
void getawindow(std::int64_t iw, std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2,
                std::int64_t& iy2, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  if (iw < 1 || iw > graph.maxwind[c] || iw > kGraphTables) {
    ix1 = graph.ixlw[c]; iy1 = graph.iylw[c]; ix2 = graph.ixhw[c]; iy2 = graph.iyhw[c];
    return;
  }
  const auto& w = graph.winds[c][static_cast<std::size_t>(iw - 1)];
  ix1 = w[0]; iy1 = w[1]; ix2 = w[2]; iy2 = w[3];
}

void slcwind(std::int64_t iw, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  if (iw == 0) return;
  if (iw < 0 || iw > graph.maxwind[c] || iw > kGraphTables) {
    write_line(term_out(), " **ERROR: Wrong window number in SLCWIND:" + i4(iw));
    exgraph(ichan);
    errline("SLCWIND/GRAPHLIB");
    return;
  }
  const auto& w = graph.winds[c][static_cast<std::size_t>(iw - 1)];
  // The stored corners were ordered by defawindow and can be used directly.
  make_window_current(c, w[0], w[1], w[2], w[3], ichan);
}

// ---- conversion and clipping -------------------------------------------------------------------

void toabs(double x, double y, std::int64_t& ix, std::int64_t& iy, std::int64_t ichan) {
  // Nothing is clipped here, so a point outside the world gives a position outside the window.
  // With a window from 1 to 512 and a world from 0 to 2 the scale is 255.5, and x = 1 falls on
  // nearest(255.5) + 1 = 257.
  const std::size_t c = graph_slot(ichan);
  ix = nearest((x - graph.xlow[c]) * graph.xscale[c]) + graph.ixlw[c];
  iy = nearest((y - graph.ylow[c]) * graph.yscale[c]) + graph.iylw[c];
}

// The inverse of toabs except for its rounding. Both extents of the window are divisors and must
// not be 0.
void toworld(std::int64_t ix, std::int64_t iy, double& x, double& y, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  x = static_cast<double>(ix - graph.ixlw[c]) * graph.xrange[c] / static_cast<double>(graph.ixwid[c]) +
      graph.xlow[c];
  y = static_cast<double>(iy - graph.iylw[c]) * graph.yrange[c] / static_cast<double>(graph.iywid[c]) +
      graph.ylow[c];
}

std::int64_t inside(std::int64_t i, std::int64_t ilow, std::int64_t ihigh) {
  if (i < ilow) return -1;
  if (i > ihigh) return 1;
  return 0;
}

// Cuts the line to the current window by moving its end points in the caller's variables. False
// means that no part is to be drawn, and the points may have been moved by then. The ix limits are
// dealt with first and the iy limits after them, on the points as already moved.
bool clip(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
          std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  const std::int64_t xlo = graph.ixlw[c], xhi = graph.ixhw[c];
  const std::int64_t ylo = graph.iylw[c], yhi = graph.iyhw[c];
  std::int64_t cx1 = inside(ix1, xlo, xhi), cx2 = inside(ix2, xlo, xhi);
  std::int64_t cy1 = inside(iy1, ylo, yhi), cy2 = inside(iy2, ylo, yhi);
  if (cx1 == 0 && cx2 == 0 && cy1 == 0 && cy2 == 0) return true;
  // Both ends beyond the same edge: no part of the line can cross the window.
  if ((cx1 == cx2 && cx1 != 0) || (cy1 == cy2 && cy1 != 0)) return false;
  auto edge = [](std::int64_t code, std::int64_t lo, std::int64_t hi) { return code < 0 ? lo : hi; };
  // Gives how far coordinate a moves when b goes from b1 to the edge. b1 and b2 must differ, which
  // the conditions at the calls ensure.
  auto slope = [](std::int64_t a1, std::int64_t a2, std::int64_t b1, std::int64_t b2, std::int64_t b) {
    return nearest(static_cast<double>(a2 - a1) / static_cast<double>(b2 - b1) *
                   static_cast<double>(b - b1));
  };
  // Along ix.
  if (iy1 == iy2) {
    // The common iy lies inside the window here, as the test above has turned away the other case,
    // so the ends only need to be set to the edges.
    if (cx1 != 0) ix1 = edge(cx1, xlo, xhi);
    if (cx2 != 0) ix2 = edge(cx2, xlo, xhi);
    return true;
  }
  if (cx1 != 0 && ix1 != ix2) {
    // With a window from 1 to 100, a line from (-9, 50) to (11, 70) is cut at ix = 1: iy1 moves by
    // 20 / 20 * 10 to 60.
    const std::int64_t b = edge(cx1, xlo, xhi);
    iy1 = iy1 + slope(iy1, iy2, ix1, ix2, b);
    ix1 = b;
  }
  if (cx2 != 0 && ix1 != ix2) {
    const std::int64_t b = edge(cx2, xlo, xhi);
    // This starts from the first point as it may have been moved just above; it still lies on the
    // line, apart from rounding.
    if (iy1 != iy2) iy2 = iy1 + slope(iy1, iy2, ix1, ix2, b);
    ix2 = b;
  }
  // Along iy.
  cy1 = inside(iy1, ylo, yhi);
  cy2 = inside(iy2, ylo, yhi);
  if (cy1 == cy2 && cy1 != 0) return false;
  if (ix1 == ix2) {
    if (cy1 != 0) iy1 = edge(cy1, ylo, yhi);
    if (cy2 != 0) iy2 = edge(cy2, ylo, yhi);
    return true;
  }
  if (cy1 != 0 && iy1 != iy2) {
    const std::int64_t b = edge(cy1, ylo, yhi);
    ix1 = ix1 + slope(ix1, ix2, iy1, iy2, b);
    iy1 = b;
  }
  if (cy2 != 0 && iy1 != iy2) {
    const std::int64_t b = edge(cy2, ylo, yhi);
    if (ix1 != ix2) ix2 = ix1 + slope(ix1, ix2, iy1, iy2, b);
    iy2 = b;
  }
  return true;
}

// ---- mode and channel state ------------------------------------------------------------------

void setmode(std::int64_t imode, std::int64_t icolor, std::int64_t ichan) {
  // The device gets a copy of the channel number, so a change made by a placeholder does not reach
  // the caller. It is called before the values are stored, because the stored colour must be the
  // one the device accepted.
  std::int64_t chan = ichan;
  ig_setmode(imode, icolor, chan);
  const std::size_t c = graph_slot(ichan);
  graph.imodech[c] = imode;
  graph.icolch[c] = icolor;
  ig_com.mode = imode;
  ig_com.color = icolor;
}

// Returns what setmode stored, which can differ from the request: after mode 2 and colour 5 on the
// PostScript device it gives 2 and 1.
void getmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  imode = graph.imodech[c];
  icolor = graph.icolch[c];
}

// drawcirkel divides by this value, so it must not be 0.
void setasp(double asp, std::int64_t ichan) { graph.standasp[graph_slot(ichan)] = asp; }
void getasp(double& asp, std::int64_t ichan) { asp = graph.standasp[graph_slot(ichan)]; }

void clrscreen(std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  std::int64_t chan = ichan;
  // The whole device becomes the current window before the clear. A window selected earlier is no
  // longer in force and has to be selected again.
  ig_setwind(graph.ilowx[c], graph.ilowy[c], graph.ihighx[c], graph.ihighy[c], chan);
  graph.ixlw[c] = graph.ilowx[c];
  graph.ixhw[c] = graph.ihighx[c];
  graph.ixwid[c] = graph.ihighx[c] - graph.ilowx[c];
  graph.iylw[c] = graph.ilowy[c];
  graph.iyhw[c] = graph.ihighy[c];
  graph.iywid[c] = graph.ihighy[c] - graph.ilowy[c];
  clrwind(ichan);
}

// What a clear means depends on the device: the PostScript file ends its page, and the image
// device writes the plane and goes on to the next location. None of them confines the clear to the
// current window.
void clrwind(std::int64_t ichan) {
  std::int64_t chan = ichan;
  ig_clearw(chan);
}

void revwind(std::int64_t ichan) {
  std::int64_t chan = ichan;
  ig_revwind(chan);
}

// Only limits n to at most 16; the two other values are not used.
void mosaic(double, double, std::int64_t& n) {
  if (n > 16) n = 16;
}

// ---- primitives ------------------------------------------------------------------------------

void drawline(double x1, double y1, double x2, double y2, std::int64_t ichan) {
  std::int64_t ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  toabs(x1, y1, ix1, iy1, ichan);
  toabs(x2, y2, ix2, iy2, ichan);
  const std::size_t c = graph_slot(ichan);
  // The end is remembered in world coordinates before any clipping, so plot and goon continue from
  // the point the caller named even if it is outside the window.
  graph.xxwlast[c] = x2;
  graph.yywlast[c] = y2;
  drawaline(ix1, iy1, ix2, iy2, ichan);
}

void drawaline(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
               std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  // Stored ahead of the clip call, which may move ix2 and iy2.
  graph.ixlast[c] = ix2;
  graph.iylast[c] = iy2;
  if (!clip(ix1, iy1, ix2, iy2, ichan)) return;
  std::int64_t chan = ichan;
  // In mode 2 a line that comes down to a single position is left out, and any other line has its
  // starting point drawn separately before the line itself.
  if (graph.imodech[c] == 2) {
    if (ix1 == ix2 && iy1 == iy2) return;
    ig_point(ix1, iy1, chan);
  }
  ig_line(ix1, iy1, ix2, iy2, chan);
}

void drawpoint(double x, double y, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  graph.xxwlast[c] = x;
  graph.yywlast[c] = y;
  std::int64_t ix = 0, iy = 0;
  toabs(x, y, ix, iy, ichan);
  drawapoint(ix, iy, ichan);
}

void drawapoint(std::int64_t ix, std::int64_t iy, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  graph.ixlast[c] = ix;
  graph.iylast[c] = iy;
  // A point is tested against the whole device, not the window, so unlike a line it can appear
  // outside the current window.
  if (ix < graph.ilowx[c] || ix > graph.ihighx[c] || iy < graph.ilowy[c] || iy > graph.ihighy[c])
    return;
  std::int64_t chan = ichan;
  ig_point(ix, iy, chan);
}

// The caller's arrays are overwritten with device positions, so they cannot be passed as world
// coordinates a second time. The last world point is therefore saved before the loop.
void drawpoly(std::span<double> x, std::span<double> y, std::int64_t n, std::int64_t ichan) {
  if (n < 1) return;
  const std::size_t c = graph_slot(ichan);
  const auto last = static_cast<std::size_t>(n - 1);
  graph.xxwlast[c] = x[last];
  graph.yywlast[c] = y[last];
  for (std::size_t i = 0; i <= last; ++i) {
    std::int64_t ix = 0, iy = 0;
    toabs(x[i], y[i], ix, iy, ichan);
    x[i] = static_cast<double>(ix);
    y[i] = static_cast<double>(iy);
  }
  drawapoly(x, y, n, ichan);
}

void drawapoly(std::span<const double> x, std::span<const double> y, std::int64_t n,
               std::int64_t ichan) {
  if (n < 1) return;
  const std::size_t c = graph_slot(ichan);
  const auto last = static_cast<std::size_t>(n - 1);
  graph.ixlast[c] = static_cast<std::int64_t>(x[last]);
  graph.iylast[c] = static_cast<std::int64_t>(y[last]);
  std::int64_t chan = ichan;
  // No clipping takes place for polylines. A single point reaches the device as well, where the
  // two file devices draw nothing for it.
  ig_poly(x, y, n, chan);
}

void drawasquare(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
                 std::int64_t ichan) {
  // drawaline cuts the corners in place, so later sides start from the cut values. In a window
  // from 1 to 100, a box from (5, 5) to (150, 150) has iy2 cut to 100 by the first side and ix2 by
  // the second, and its second and third sides then run along the window's edge.
  drawaline(ix1, iy1, ix1, iy2, ichan);
  drawaline(ix1, iy2, ix2, iy2, ichan);
  drawaline(ix2, iy2, ix2, iy1, ichan);
  drawaline(ix2, iy1, ix1, iy1, ichan);
}

// Each side is converted and clipped on its own from the original corners, so a side that lies
// wholly outside the window is left out.
void drawsquare(double x1, double y1, double x2, double y2, std::int64_t ichan) {
  drawline(x1, y1, x1, y2, ichan);
  drawline(x1, y2, x2, y2, ichan);
  drawline(x2, y2, x2, y1, ichan);
  drawline(x2, y1, x1, y1, ichan);
}

// Draws 36 chords of 10 degrees, starting at the top of the y axis; the pass for 0 degrees is a
// line of no length at the start. The radius along y is divided by the aspect value: r = 4 with 2
// gives 2.
void drawcirkel(double x, double y, double r, std::int64_t ichan) {
  const double cy = r / graph.standasp[graph_slot(ichan)];
  double px = x, py = y + cy;
  for (int deg = 0; deg <= 360; deg += 10) {
    const double a = deg * 0.0174532;
    const double nx = x + std::sin(a) * r, ny = y + std::cos(a) * cy;
    drawline(px, py, nx, ny, ichan);
    px = nx;
    py = ny;
  }
}

namespace {
// Lines of a marker around (ix, iy): each segment as (dx1, dy1, dx2, dy2) in units of s, with
// an extra offset e (in device units, signed by the sign of the s factor) for the star's stem.
struct Seg { int a, b, c, d, ea, eb, ec, ed; };
// Only the centre goes through the world scale. The offsets are device positions, so a marker
// keeps its size in any world. The ends are fresh variables for each segment, so clipping one does
// not disturb the next.
void marker(double x, double y, std::int64_t s, std::initializer_list<Seg> segs, std::int64_t ichan) {
  std::int64_t ix = 0, iy = 0;
  toabs(x, y, ix, iy, ichan);
  for (const Seg& g : segs) {
    std::int64_t x1 = ix + g.a * s + g.ea, y1 = iy + g.b * s + g.eb;
    std::int64_t x2 = ix + g.c * s + g.ec, y2 = iy + g.d * s + g.ed;
    drawaline(x1, y1, x2, y2, ichan);
  }
}
}  // namespace

// With s = 5 and a centre at (100, 100) the arms run from 95 to 105 in each direction.
void drawcross(double x, double y, std::int64_t s, std::int64_t ichan) {
  marker(x, y, s, {{-1, 0, 1, 0, 0, 0, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0}}, ichan);
}
void drawx(double x, double y, std::int64_t s, std::int64_t ichan) {
  marker(x, y, s, {{-1, -1, 1, 1, 0, 0, 0, 0}, {-1, 1, 1, -1, 0, 0, 0, 0}}, ichan);
}
void drawdiamond(double x, double y, std::int64_t s, std::int64_t ichan) {
  marker(x, y, s,
         {{-1, 0, 0, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0, 0}, {1, 0, 0, -1, 0, 0, 0, 0},
          {0, -1, -1, 0, 0, 0, 0, 0}},
         ichan);
}
// One full diagonal and a half one that stops at the centre.
void drawy(double x, double y, std::int64_t s, std::int64_t ichan) {
  marker(x, y, s, {{-1, -1, 0, 0, 0, 0, 0, 0}, {1, -1, -1, 1, 0, 0, 0, 0}}, ichan);
}
// The two diagonals of drawx plus a stem along iy that is one position longer at both ends: with s
// = 5 it reaches from iy - 6 to iy + 6.
void drawstar(double x, double y, std::int64_t s, std::int64_t ichan) {
  marker(x, y, s,
         {{1, -1, -1, 1, 0, 0, 0, 0}, {-1, -1, 1, 1, 0, 0, 0, 0}, {0, -1, 0, 1, 0, -1, 0, 1}},
         ichan);
}

namespace {
std::int64_t polygon_mode = 0;  // the line mode polygon remembers between calls
}

void polygon(std::span<double> x, std::span<double> y, std::int64_t n, std::int64_t itype,
             std::int64_t& isize, std::int64_t icolor, std::int64_t ichan) {
  if (n < 1) return;
  std::int64_t saved_color = 0;
  // A negative colour is used for this call only: mode and colour of the channel are read here and
  // put back at the end. With any other colour the mode remembered from the last such call
  // applies, 0 at first, and the colour stays set afterwards.
  if (icolor < 0) getmode(polygon_mode, saved_color, ichan);
  setmode(polygon_mode, icolor, ichan);
  const std::size_t c = graph_slot(ichan);
  // The default is taken from the window's extent along iy: 1 to 512 gives 511 / 200 = 2. The
  // caller gets the value back through isize.
  if (isize < 1 && itype != 0) isize = std::abs(graph.iyhw[c] - graph.iylw[c]) / 200;
  const std::int64_t s = isize;
  const auto count = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < count; ++i) {
    switch (itype) {
      case 1: drawcross(x[i], y[i], s, ichan); break;
      case 2: drawx(x[i], y[i], s, ichan); break;
      case 3: case 4: {
        std::int64_t ix = 0, iy = 0;
        toabs(x[i], y[i], ix, iy, ichan);
        // Local corners, because drawasquare may change them.
        std::int64_t a = ix - s, b = iy - s, d = ix + s, e = iy + s;
        drawasquare(a, b, d, e, ichan);
        break;
      }
      case 5: drawdiamond(x[i], y[i], s, ichan); break;
      case 6: drawy(x[i], y[i], s, ichan); break;
      case 7: case 8: drawstar(x[i], y[i], s, ichan); break;
      case 9: drawpoint(x[i], y[i], ichan); break;
      // These types have no markers. A break alone would leave just the switch, so i is set to end
      // the loop, and the joined line is drawn below.
      default: i = count; break;
    }
  }
  if (itype < 1 || itype > 9) {
    // Only this branch overwrites x and y, through drawpoly. One point makes no line and is drawn
    // as a point.
    if (n >= 2) drawpoly(x, y, n, ichan);
    else drawpoint(x[0], y[0], ichan);
  }
  if (icolor < 0) setmode(polygon_mode, saved_color, ichan);
}

// The first value is the y and the second the x coordinate. A pen value of 2 lowers the pen, 3
// raises it, the sign is ignored, and other values leave it as it is. With the pen up only the
// last position moves: plot(0, 0, 3) and then plot(1, 2, 2) draw from (0, 0) to x = 2, y = 1.
void plot(double a, double b, std::int64_t ipen, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  const std::int64_t p = std::abs(ipen);
  if (p == 2) graph.pendown[c] = true;
  else if (p == 3) graph.pendown[c] = false;
  if (graph.pendown[c]) {
    drawline(graph.xxwlast[c], graph.yywlast[c], b, a, ichan);
  } else {
    graph.xxwlast[c] = b;
    graph.yywlast[c] = a;
  }
}

// Successive calls form a chain, because drawline stores its end as the next start.
void goon(double x, double y, std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  drawline(graph.xxwlast[c], graph.yywlast[c], x, y, ichan);
}

// Draws up to 10 nested frames, each one position further in: in a window from 1 to 512, two lines
// run at 1 and 512 and at 2 and 511.
void border(std::int64_t nline, std::int64_t ichan) {
  const std::int64_t n = std::clamp<std::int64_t>(nline, 1, 10);
  const std::size_t c = graph_slot(ichan);
  for (std::int64_t k = 0; k < n; ++k) {
    std::int64_t a = graph.ixlw[c] + k, b = graph.iylw[c] + k;
    std::int64_t d = graph.ixhw[c] - k, e = graph.iyhw[c] - k;
    drawasquare(a, b, d, e, ichan);
  }
}

// The angle is in degrees and the matrix is stored row by row: 90 gives about {0, -1, 1, 0}, which
// takes (1, 0) to (0, 1).
void fillrot(double angle, std::array<double, 4>& rot) {
  const double a = angle * 0.017453294;
  rot = {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
}

void rotpoly(std::span<const double> x, std::span<const double> y, std::span<double> xout,
             std::span<double> yout, std::int64_t n, const std::array<double, 4>& rot, double xc,
             double yc) {
  for (std::int64_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Both differences are taken before anything is written, so the output spans may be the input
    // spans.
    const double dx = x[i] - xc, dy = y[i] - yc;
    xout[i] = rot[0] * dx + rot[1] * dy + xc;
    yout[i] = rot[2] * dx + rot[3] * dy + yc;
  }
}

// Maps the extent of the data, widened by frac, onto world iw, or onto the current world when iw
// is outside the table. The data must vary in both x and y, since their extents are divisors.
void scalepoly(std::span<const double> x, std::span<const double> y, std::span<double> xout,
               std::span<double> yout, std::int64_t n, double frac, std::int64_t iw,
               std::int64_t ichan) {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  findworld(x, y, xmin, ymin, xmax, ymax, n, frac);
  const double w = xmax - xmin, h = ymax - ymin;
  double xl = 0, yl = 0, xh = 0, yh = 0;
  getworld(iw, xl, yl, xh, yh, ichan);
  if (xh - xl == 0.0 || yh - yl == 0.0) {
    write_line(term_out(), " **ERROR in SCALEPOL: World not initialized:" + i4(iw));
    exgraph(ichan);
    errline("GRAFLIB");
    return;
  }
  // On a reversed axis the largest value is matched with the low end, so larger data still get
  // larger world coordinates: with a world from 1 to 0, data from 2 to 6 and frac 0, 6 becomes 1,
  // 4 becomes 0.5 and 2 becomes 0.
  const double xo = (xh - xl < 0) ? xmax : xmin, wx = (xh - xl < 0) ? -w : w;
  const double yo = (yh - yl < 0) ? ymax : ymin, hy = (yh - yl < 0) ? -h : h;
  for (std::int64_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    xout[i] = (x[i] - xo) * (xh - xl) / wx + xl;
    yout[i] = (y[i] - yo) * (yh - yl) / hy + yl;
  }
}

}  // namespace kx
