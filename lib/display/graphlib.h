// Device-independent vector graphics: plot channels, windows and worlds, clipping, the line mode
// and colour, the dispatch to the plot devices, and the drawing primitives (lines, points,
// polylines, rectangles, circles, markers, pen plotting, frames, point-set transformations).
//
// Device coordinates are integers from 1: ix counts the lines of the plot area from the top, iy
// the pixels along a line. Plot channels are numbered 1 to 10; all channels share one current
// device (1 screen, 2 PostScript file, 3 image file, 4 to 7 not implemented).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx {

// The current device number, line mode and colour, shared by all channels.
struct IgCom {
  std::int64_t ndev = 0;   // 1 screen, 2 PostScript, 3 image, 4..7 not implemented; 0 none
  std::int64_t mode = 0;   // line mode of the last setmode
  std::int64_t color = 0;  // colour of the last setmode, as the device changed it
};
extern IgCom ig_com;

inline constexpr std::int64_t kGraphChannels = 10;
inline constexpr std::int64_t kGraphTables = 32;

// The state of the plot channels. Element 0 of every per-channel array is a scratch slot that
// takes the calls made with a channel outside 1..10 (a device that refused to start returns 0).
struct Graph {
  template <class T> using PerChan = std::array<T, kGraphChannels + 1>;
  PerChan<std::int64_t> ilowx{}, ihighx{}, nxdev{}, ilowy{}, ihighy{}, nydev{};
  PerChan<std::int64_t> ixlw{}, ixhw{}, ixwid{}, iylw{}, iyhw{}, iywid{};
  PerChan<double> xlow{}, xhigh{}, xrange{}, ylow{}, yhigh{}, yrange{};
  PerChan<double> standasp{}, xscale{}, yscale{}, xxwlast{}, yywlast{};
  PerChan<std::int64_t> ixlast{}, iylast{}, ixcharw{}, iycharw{};
  PerChan<bool> pendown{};
  PerChan<std::int64_t> maxworld{}, maxwind{};
  PerChan<std::array<std::array<double, 4>, kGraphTables>> worlds{};       // xlow, ylow, xhigh, yhigh
  PerChan<std::array<std::array<std::int64_t, 4>, kGraphTables>> winds{};  // ixlw, iylw, ixhw, iyhw
  PerChan<std::int64_t> imodech{}, icolch{};
  std::int64_t ncolors = 0;
  bool windev = false;
  std::int64_t idevword = 0;
};
extern Graph graph;

// Index of channel ichan in the per-channel arrays (0, the scratch slot, outside 1..10).
std::size_t graph_slot(std::int64_t ichan);

// ---- channel start and end -----------------------------------------------------------------
void initgraf(std::int64_t& ndev, std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos,
              std::int64_t& iwh, std::int64_t& iww, std::int64_t& idevword, bool& iwindev);
// exgraph (ending through ig_exit) is declared with the reservation block in displib1.h.

// ---- device dispatch -----------------------------------------------------------------------
void ig_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan, std::int64_t& ixpos, std::int64_t& iypos, std::int64_t& iwh,
             std::int64_t& iww);
void ig_clearw(std::int64_t& ichan);
void ig_flush(std::int64_t& ichan);
void ig_setwind(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
                std::int64_t& ichan);
void ig_setmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t& ichan);
void ig_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t& ichan);
void ig_point(std::int64_t ix, std::int64_t iy, std::int64_t& ichan);
void ig_poly(std::span<const double> x, std::span<const double> y, std::int64_t n,
             std::int64_t& ichan);
void ig_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t& ichan);
void ig_revwind(std::int64_t& ichan);

// ---- windows and worlds --------------------------------------------------------------------
void defworld(std::int64_t iw, double xlow, double ylow, double xhigh, double yhigh,
              std::int64_t ichan);
void getworld(std::int64_t iw, double& xlow, double& ylow, double& xhigh, double& yhigh,
              std::int64_t ichan);
void slcworld(std::int64_t iw, std::int64_t ichan);
void findworld(std::span<const double> x, std::span<const double> y, double& xlow, double& ylow,
               double& xhigh, double& yhigh, std::int64_t n, double frac);
void defawindow(std::int64_t iw, std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2,
                std::int64_t& iy2, std::int64_t ichan);
void defwwindow(std::int64_t iw, double x1, double y1, double x2, double y2, std::int64_t ichan);
void defpwindow(std::int64_t iw, double fx1, double fy1, double fx2, double fy2,
                std::int64_t ichan);
void getawindow(std::int64_t iw, std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2,
                std::int64_t& iy2, std::int64_t ichan);
void slcwind(std::int64_t iw, std::int64_t ichan);
void toabs(double x, double y, std::int64_t& ix, std::int64_t& iy, std::int64_t ichan);
void toworld(std::int64_t ix, std::int64_t iy, double& x, double& y, std::int64_t ichan);
bool clip(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
          std::int64_t ichan);
std::int64_t inside(std::int64_t i, std::int64_t ilow, std::int64_t ihigh);

// ---- mode, colour, channel state -------------------------------------------------------------
void setmode(std::int64_t imode, std::int64_t icolor, std::int64_t ichan);
void getmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t ichan);
void setasp(double asp, std::int64_t ichan);
void getasp(double& asp, std::int64_t ichan);
void clrscreen(std::int64_t ichan);
void clrwind(std::int64_t ichan);
void revwind(std::int64_t ichan);
void mosaic(double a, double b, std::int64_t& n);

// The integer nearest to v, halves away from zero.
std::int64_t nearest(double v);

// ---- drawing primitives --------------------------------------------------------------------
void drawline(double x1, double y1, double x2, double y2, std::int64_t ichan);
void drawaline(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
               std::int64_t ichan);
void drawpoint(double x, double y, std::int64_t ichan);
void drawapoint(std::int64_t ix, std::int64_t iy, std::int64_t ichan);
// Overwrites x and y with device coordinates. n >= 1.
void drawpoly(std::span<double> x, std::span<double> y, std::int64_t n, std::int64_t ichan);
void drawapoly(std::span<const double> x, std::span<const double> y, std::int64_t n,
               std::int64_t ichan);
void drawsquare(double x1, double y1, double x2, double y2, std::int64_t ichan);
void drawasquare(std::int64_t& ix1, std::int64_t& iy1, std::int64_t& ix2, std::int64_t& iy2,
                 std::int64_t ichan);
void drawcirkel(double x, double y, double r, std::int64_t ichan);
void drawcross(double x, double y, std::int64_t isize, std::int64_t ichan);
void drawx(double x, double y, std::int64_t isize, std::int64_t ichan);
void drawdiamond(double x, double y, std::int64_t isize, std::int64_t ichan);
void drawy(double x, double y, std::int64_t isize, std::int64_t ichan);
void drawstar(double x, double y, std::int64_t isize, std::int64_t ichan);
// itype 1 cross, 2 x, 3/4 square, 5 diamond, 6 y, 7/8 star, 9 point, else a polyline.
void polygon(std::span<double> x, std::span<double> y, std::int64_t n, std::int64_t itype,
             std::int64_t& isize, std::int64_t icolor, std::int64_t ichan);
void plot(double a, double b, std::int64_t ipen, std::int64_t ichan);
void goon(double x, double y, std::int64_t ichan);
void border(std::int64_t nline, std::int64_t ichan);
void fillrot(double angle, std::array<double, 4>& rot);
void rotpoly(std::span<const double> x, std::span<const double> y, std::span<double> xout,
             std::span<double> yout, std::int64_t n, const std::array<double, 4>& rot, double xc,
             double yc);
void scalepoly(std::span<const double> x, std::span<const double> y, std::span<double> xout,
               std::span<double> yout, std::int64_t n, double frac, std::int64_t iw,
               std::int64_t ichan);

}  // namespace kx

#include "display/graphlib_text.h"
#include "display/graphlib_axes.h"
