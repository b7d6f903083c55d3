/*
 * Draws plot marks, lines and outlines in the display windows, centred on or spanned by pixel
 * positions. Circles, arcs and ddrawaline are stepped pixel by pixel, and each pixel is checked
 * against the window size in disp_module_devices before it is drawn. The other figures are put
 * together from strokes, boxes, points and circles of the display library, whose coordinates are
 * passed on without a check here. The figures do not look at ierr between strokes, so later
 * strokes are still tried after one that failed.
 */
#include "display/disp_markers.h"

#include "display/displib2.h"

#include <cmath>
#include <cstdlib>

namespace kx {

namespace {

using i64 = std::int64_t;

// Nearest integer, halves away from zero.
i64 nint(double v) { return static_cast<i64>(std::lround(v)); }

// The window number is tested first because it indexes the size tables; numbers outside 1 to 10
// must not reach them.
bool inside(i64 x, i64 y, i64 iwin) {
  if (iwin < 1 || iwin > 10) return false;
  return x >= 1 && x <= disp_module_devices.nxpixel[iwin - 1] && y >= 1 && y <= disp_module_devices.nypixel[iwin - 1];
}

// A point outside the window is skipped silently and leaves ierr as it was, so a figure wholly
// outside never sets it.
void clipped_point(i64 x, i64 y, const std::string& color, const i64& iwin, i64& ierr) {
  if (inside(x, y, iwin)) id_drawpoint(x, y, color, iwin, ierr);
}

void line(i64 x1, i64 y1, i64 x2, i64 y2, const std::string& color, const i64& iwin, i64& ierr) {
  id_drawline(x1, y1, x2, y2, color, iwin, ierr);
}

void box(i64 x1, i64 y1, i64 x2, i64 y2, const std::string& color, const i64& iwin, i64& ierr) {
  id_drawbox(x1, y1, x2, y2, color, iwin, ierr);
}

// Two passes are needed for a closed curve: one steps along x, the other along y, each only as far
// as 45 degrees from its axis, where the curve moves at most about one pixel sideways a step. With
// r = 10, c is 7; the offset d runs from 7 at px = x - 7 to 10 at px = x. As c never exceeds r,
// the square root never gets a negative value. With quarter set, only the arc towards smaller x
// and smaller y is drawn.
void circle(i64 x, i64 y, i64 r, bool quarter, const std::string& color, const i64& iwin, i64& ierr) {
  if (r < 0) return;
  const i64 c = nint(0.7071 * double(r));
  for (i64 px = x - c; px <= (quarter ? x : x + c); ++px) {
    const i64 d = nint(std::sqrt(double(r * r - (px - x) * (px - x))));
    if (!quarter) clipped_point(px, y + d, color, iwin, ierr);
    clipped_point(px, y - d, color, iwin, ierr);
  }
  for (i64 py = y - c; py <= (quarter ? y : y + c); ++py) {
    const i64 d = nint(std::sqrt(double(r * r - (py - y) * (py - y))));
    if (!quarter) clipped_point(x + d, py, color, iwin, ierr);
    clipped_point(x - d, py, color, iwin, ierr);
  }
}

}  // namespace

void ddrawacirc(const i64& x, const i64& y, const i64& r, const std::string& color, const i64& iwin, i64& ierr) {
  circle(x, y, r, false, color, iwin, ierr);
}

void ddrawaqcirc(const i64& x, const i64& y, const i64& r, const std::string& color, const i64& iwin, i64& ierr) {
  circle(x, y, r, true, color, iwin, ierr);
}

void ddrawaline(const i64& x1, const i64& y1, const i64& x2, const i64& y2, const std::string& color,
                const i64& iwin, i64& ierr) {
  // This case also takes care of two equal end points, which draw one pixel, and keeps the slope
  // below from dividing by zero.
  if (x1 == x2) {
    const i64 step = y2 >= y1 ? 1 : -1;
    for (i64 y = y1;; y += step) {
      clipped_point(x1, y, color, iwin, ierr);
      if (y == y2) break;
    }
  } else if (y1 == y2) {
    const i64 step = x2 >= x1 ? 1 : -1;
    for (i64 x = x1;; x += step) {
      clipped_point(x, y1, color, iwin, ierr);
      if (x == x2) break;
    }
  } else {
    const double s = double(y1 - y2) / double(x1 - x2);
    // The longer direction is stepped, so that the line has no gaps. The offset is cut towards
    // zero, not rounded: from (0,0) to (4,2) the y values are 0, 0, 1, 1, 2. Since it is counted
    // from the first point, swapping the ends can light different pixels.
    if (std::abs(s) <= 1.0) {
      const i64 step = x2 >= x1 ? 1 : -1;
      for (i64 x = x1;; x += step) {
        clipped_point(x, y1 + static_cast<i64>(double(x - x1) * s), color, iwin, ierr);
        if (x == x2) break;
      }
    } else {
      const double t = double(x2 - x1) / double(y2 - y1);
      const i64 step = y2 >= y1 ? 1 : -1;
      for (i64 y = y1;; y += step) {
        clipped_point(x1 + static_cast<i64>(double(y - y1) * t), y, color, iwin, ierr);
        if (y == y2) break;
      }
    }
  }
}

void ddrawanbox(std::span<const i64> ix, std::span<const i64> iy, const i64& /*unused*/, const i64& n,
                const std::string& color, const i64& iwin, i64& ierr) {
  ierr = 0;
  // The count is held to the shorter array, so a large n cannot read past either one. With no
  // corners nothing is drawn and ierr is 0.
  const i64 m = std::min<i64>(n, static_cast<i64>(std::min(ix.size(), iy.size())));
  if (m < 1) return;
  for (i64 i = 0; i + 1 < m; ++i) {
    const auto k = static_cast<std::size_t>(i);
    line(ix[k], iy[k], ix[k + 1], iy[k + 1], color, iwin, ierr);
  }
  const auto last = static_cast<std::size_t>(m - 1);
  // Joins the last corner to the first, so the caller must not repeat the first corner at the end.
  line(ix[last], iy[last], ix[0], iy[0], color, iwin, ierr);
}

void ddrawarect(const i64& x1, const i64& y1, const i64& x2, const i64& y2, const std::string& color,
                const i64& iwin, i64& ierr) {
  line(x1, y1, x1, y2, color, iwin, ierr);
  line(x1, y2, x2, y2, color, iwin, ierr);
  line(x2, y1, x2, y2, color, iwin, ierr);
  line(x1, y1, x2, y1, color, iwin, ierr);
}

void ddrawafrect(const i64& x1, const i64& y1, const i64& x2, const i64& y2, const std::string& color,
                 const i64& iwin, i64& ierr) {
  // x1 must not be greater than x2, otherwise the loop draws nothing and ierr stays unchanged; the
  // outline version has no such condition.
  for (i64 x = x1; x <= x2; ++x) line(x, y1, x, y2, color, iwin, ierr);
}

void ddrawacross(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - s, y, x + s, y, color, iwin, ierr);
  line(x, y - s, x, y + s, color, iwin, ierr);
}

void ddrawax(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - s, y - s, x + s, y + s, color, iwin, ierr);
  line(x - s, y + s, x + s, y - s, color, iwin, ierr);
}

// The two short arms come from smaller x and meet at (x, y); the stem goes on towards greater x.
void ddraway(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - s, y - s, x, y, color, iwin, ierr);
  line(x - s, y + s, x, y, color, iwin, ierr);
  line(x, y, x + s, y, color, iwin, ierr);
}

void ddrawadiamond(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin,
                   i64& ierr) {
  line(x - s, y, x, y + s, color, iwin, ierr);
  line(x, y + s, x + s, y, color, iwin, ierr);
  line(x + s, y, x, y - s, color, iwin, ierr);
  line(x, y - s, x - s, y, color, iwin, ierr);
}

void ddrawafdiamond(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin,
                    i64& ierr) {
  id_drawpoint(x, y, color, iwin, ierr);
  // Outline k holds the pixels whose x and y distances from the centre add up to k, so shrinking
  // by one each time fills the figure. The loop ends at size 1, which is why the centre is drawn
  // separately.
  for (i64 k = 0; k < s; ++k) ddrawadiamond(x, y, s - k, color, iwin, ierr);
}

void ddrawafcirc(const i64& x, const i64& y, const i64& s, const std::string& color, const i64& iwin, i64& ierr) {
  id_drawpoint(x, y, color, iwin, ierr);
  // Circles of every radius from 1 to s lie around the centre point; with s of 0 or less only that
  // point is drawn.
  for (i64 r = 1; r <= s; ++r) id_drawcirc(x, y, r, color, iwin, ierr);
}

// Two filled triangles meet at the centre, each stroke one pixel further in and two shorter. With
// s = 3 the strokes are 7, 5 and 3 pixels long at distances 3, 2 and 1. With d of 0 or less the
// triangles lie on the smaller and greater x sides, otherwise on the y sides.
void ddrawasandw(const i64& x, const i64& y, const i64& d, const i64& s, const std::string& color, const i64& iwin,
                 i64& ierr) {
  id_drawpoint(x, y, color, iwin, ierr);
  for (i64 k = 0; k < s; ++k) {
    if (d <= 0) {
      line(x - s + k, y - s + k, x - s + k, y + s - k, color, iwin, ierr);
      line(x + s - k, y - s + k, x + s - k, y + s - k, color, iwin, ierr);
    } else {
      line(x - s + k, y - s + k, x + s - k, y - s + k, color, iwin, ierr);
      line(x - s + k, y + s - k, x + s - k, y + s - k, color, iwin, ierr);
    }
  }
}

void ddrawastar(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 3, y - 2, x + 3, y + 2, color, iwin, ierr);
  line(x - 3, y + 2, x + 3, y - 2, color, iwin, ierr);
  line(x, y - 3, x, y + 3, color, iwin, ierr);
}

// The tip points to smaller x and the base lies at x + 3.
void ddrawatriangle(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 3, y, x + 3, y - 3, color, iwin, ierr);
  line(x - 3, y, x + 3, y + 3, color, iwin, ierr);
  line(x + 3, y - 3, x + 3, y + 3, color, iwin, ierr);
}

// Built from slices whose widths along y are 1, 1, 3, 3, 5, 5 and 7 from x - 3 to x + 3, so it
// covers the same 7 by 7 area as the open triangle.
void ddrawaftriangle(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 3, y, x - 2, y, color, iwin, ierr);
  box(x - 1, y - 1, x, y + 1, color, iwin, ierr);
  box(x + 1, y - 2, x + 2, y + 2, color, iwin, ierr);
  line(x + 3, y - 3, x + 3, y + 3, color, iwin, ierr);
}

void ddrawadelta(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 3, y - 3, x - 3, y + 3, color, iwin, ierr);
  line(x - 3, y - 3, x + 3, y, color, iwin, ierr);
  line(x - 3, y + 3, x + 3, y, color, iwin, ierr);
}

// The filled triangle turned round: widths 7, 5, 5, 3, 3, 1 and 1 from x - 3 to x + 3.
void ddrawafdelta(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 3, y - 3, x - 3, y + 3, color, iwin, ierr);
  box(x - 2, y - 2, x - 1, y + 2, color, iwin, ierr);
  box(x, y - 1, x + 1, y + 1, color, iwin, ierr);
  line(x + 2, y, x + 3, y, color, iwin, ierr);
}

void ddrawaperc(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  ddrawafrect(x - 3, y - 3, x - 2, y - 2, color, iwin, ierr);
  ddrawafrect(x + 2, y + 2, x + 3, y + 3, color, iwin, ierr);
  // Three neighbouring parallel strokes make the bar thick; the middle one runs from corner to
  // corner and the outer two are one pixel shorter at each side.
  line(x + 2, y - 3, x - 3, y + 2, color, iwin, ierr);
  line(x + 3, y - 3, x - 3, y + 3, color, iwin, ierr);
  line(x + 3, y - 2, x - 2, y + 3, color, iwin, ierr);
}

void ddrawanums(const i64& x, const i64& y, const std::string& color, const i64& iwin, i64& ierr) {
  line(x - 1, y - 3, x - 1, y + 3, color, iwin, ierr);
  line(x + 1, y - 3, x + 1, y + 3, color, iwin, ierr);
  line(x - 3, y - 1, x + 3, y - 1, color, iwin, ierr);
  line(x - 3, y + 1, x + 3, y + 1, color, iwin, ierr);
}

}  // namespace kx
