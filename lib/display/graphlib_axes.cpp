// Axes with neatly chosen ticks, and histogram plots.
#include "display/graphlib_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "display/graphlib.h"

namespace kx {

namespace {

// Full and NoHorzLine get a four-sided frame, labels and both captions; NoHorzLine leaves out the
// line at world x = 0. One does without texty. Two draws just the two frame sides that carry
// labels. Three has no frame sides, labels or texts: its ticks point inwards from the window edge.
enum class AxisKind { Full, NoHorzLine, One, Two, Three };

std::int64_t trimmed_length(std::string_view s) { return len_ch(s); }

// "prefix" followed by the exponent in three columns and ")", with what follows the prefix
// shifted left: "-> 10**(-3)".
std::string factor_text(const char* prefix, std::int64_t exponent) {
  char buf[32];
  // The width 3 is a minimum, not a limit: -3 prints as " -3)" and loses its blank below, while
  // -999 takes four columns and is not cut.
  std::snprintf(buf, sizeof buf, "%3lld)", static_cast<long long>(exponent));
  std::string rest = buf;
  lefttext(rest);
  return std::string(prefix) + rest;
}

void world_of(std::int64_t ix, std::int64_t iy, double& x, double& y, std::int64_t ichan) {
  toworld(ix, iy, x, y, ichan);
}

// Lays out the margins in device units, stores the caller's mapping as 31 and the frame as 32,
// then draws. Tick positions are found through 32, but everything in the margins is drawn through
// 31. The interval counts are pure results: the values passed in are never read.
void axis(AxisKind kind, std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex,
          std::string_view title, std::string_view textx, std::string_view texty,
          std::int64_t ichan) {
  const std::size_t c = graph_slot(ichan);
  // A window of 64 units or less in either direction gets no axis at all. The interval counts,
  // windows and worlds then stay as they were.
  if (graph.ixwid[c] <= 64 || graph.iywid[c] <= 64) return;
  const bool with_texts = kind != AxisKind::Three;
  const std::int64_t ltitle = with_texts ? trimmed_length(title) : 0;
  const std::int64_t ltextx = with_texts ? trimmed_length(textx) : 0;
  const bool has_texty = kind == AxisKind::Full || kind == AxisKind::NoHorzLine;
  const std::int64_t ltexty = has_texty ? trimmed_length(texty) : 0;
  border(1, ichan);
  // These are copies, so the window calls further down cannot shift positions computed from them.
  const std::int64_t ixlw = graph.ixlw[c], ixhw = graph.ixhw[c];
  const std::int64_t iylw = graph.iylw[c], iyhw = graph.iyhw[c];
  // Tick lengths along ix and iy, which also serve as the unit for the margins. Integer division:
  // a span of 800 gives h = 10, a span below 80 gives h = 0.
  const std::int64_t h = std::abs(ixhw - ixlw) / 80, f = std::abs(iyhw - iylw) / 100;
  const std::int64_t cw = graph.ixcharw[c], ch = graph.iycharw[c];

  std::int64_t ixh = 0, ixl = 0, iyl = 0, iyh = 0;
  if (kind == AxisKind::Three) {
    ixh = ixlw; ixl = ixhw; iyl = iylw; iyh = iyhw;
  } else {
    // ixh is the frame side at the low ix end and ixl the one at the high end. With ixlw = 0, cw =
    // 16 and h = 10, ixh is 37, which leaves room for one row of text and a tick.
    ixh = ixlw + cw + 2 * h + 1;
    ixl = (ltexty > 0) ? ixhw - 2 * cw - 2 * h - 2 : ixhw - cw - 2 * h - 1;
    // The extra 4 * ch holds the four-character labels of the vertical axis, so it is reserved
    // only for modex 0.
    iyl = iylw + 2 * f + 2 + (modex == 0 ? 4 * ch : 0);
    iyh = iyhw - ch - 3 * f - 4;
  }
  // This line spans the whole window along iy and falls just beyond the row of the title, dividing
  // it from the plot.
  if (kind == AxisKind::Two) {
    std::int64_t a = ixh - h, b = iylw, d = ixh - h, e = iyhw;
    drawaline(a, b, d, e, ichan);
  }
  double xb = 0, yl = 0, xt = 0, yr = 0;
  // The frame corners must be converted while the caller's window and world are still current,
  // before the definitions below.
  world_of(ixl, iyl, xb, yl, ichan);
  world_of(ixh, iyh, xt, yr, ichan);
  defwwindow(32, xt, yl, xb, yr, ichan);
  {
    std::int64_t a = ixlw, b = iylw, d = ixhw, e = iyhw;
    defawindow(31, a, b, d, e, ichan);
  }
  // Both worlds get the same limits. World 32 in window 32 therefore squeezes the full range into
  // the frame, and world 31 in window 31 repeats the caller's mapping.
  defworld(31, graph.xlow[c], graph.ylow[c], graph.xhigh[c], graph.yhigh[c], ichan);
  defworld(32, graph.xlow[c], graph.ylow[c], graph.xhigh[c], graph.yhigh[c], ichan);

  auto exponent_of = [](double a, double b) {
    std::int64_t e = std::max(igetexponent(a), igetexponent(b));
    // Exponents 1 and 2 count as 0, so numbers up to the hundreds are labelled without a factor.
    // Limits 0 and 250 give 0; limits 0 and 5000 give 3, and the labels are then divided by 1000.
    return (e == 1 || e == 2) ? 0 : e;
  };
  const std::int64_t iyexp = exponent_of(graph.ylow[c], graph.yhigh[c]);
  const std::int64_t ixexp = exponent_of(graph.xlow[c], graph.xhigh[c]);
  const bool frame4 = kind == AxisKind::Full || kind == AxisKind::NoHorzLine || kind == AxisKind::One;
  const bool labels = kind != AxisKind::Three;

  auto tick = [&](std::int64_t a, std::int64_t b, std::int64_t d, std::int64_t e) {
    drawaline(a, b, d, e, ichan);
  };

  // Horizontal axis (world y).
  if (frame4 || kind == AxisKind::Two) drawline(xb, yl, xb, yr, ichan);
  if (frame4) drawline(xt, yl, xt, yr, ichan);
  {
    double begin = graph.ylow[c], end = graph.yhigh[c];
    // Works on copies, because axneat_ticks moves the limits inwards to the first and last tick
    // while the world keeps its own.
    axneat_ticks(begin, end, nyintv, iyexp);
    // Equal limits such as 5 and 5 give zero steps, and rounding can even give a negative count.
    // The test keeps these from the division.
    if (nyintv > 0) {
      const double step = (end - begin) / static_cast<double>(nyintv);
      // There is one tick more than there are steps. With 9 steps w is 10 and mid is 5, so ticks
      // 1, 5 and 10 get labels; up to 5 ticks are all labelled.
      const std::int64_t w = nyintv + 1, mid = nearest(static_cast<double>(w) / 2.0);
      for (std::int64_t i = 1; i <= w; ++i) {
        const double y = begin + static_cast<double>(i - 1) * step;
        std::int64_t ix = 0, iy = 0;
        // A tick value belongs to the frame's mapping, so window and world 32 are needed for this
        // one conversion. Both must go back to 31 before drawing, since text that does not fit in
        // the current window is dropped and the labels lie outside the frame.
        slcwind(32, ichan);
        slcworld(32, ichan);
        toabs(0.0, y, ix, iy, ichan);
        slcwind(31, ichan);
        slcworld(31, ichan);
        // For Three the frame is the window itself, so ticks have to point inwards to stay within
        // it.
        if (kind == AxisKind::Three) {
          tick(ixl, iy, ixl - h, iy);
          tick(ixh, iy, ixh + h, iy);
          continue;
        }
        tick(ixl, iy, ixl + h, iy);
        if (frame4) tick(ixh, iy, ixh - h, iy);
        if (labels && (i == 1 || i == mid || i == w || w <= 5)) {
          double wx = 0, wy = 0;
          world_of(ixl + h + h / 2, iy - 1, wx, wy, ichan);
          // Dividing by the power of ten matches the factor printed below: 3000 with iyexp 3 is
          // labelled "3.000".
          drawctext(wx, wy, 5, axis_label(y / std::pow(10.0, static_cast<double>(iyexp)), 5), 0, ichan);
        }
      }
    }
    if (labels && iyexp != 0) {
      const std::string text = factor_text("-> 10**(", iyexp);
      const std::int64_t len = trimmed_length(text);
      // The factor shares the row of texty when there is one, otherwise the row of the title. Its
      // start is set back by its own length, so that it ends just before the window edge.
      const std::int64_t line = (ltexty > 0) ? ixhw - cw - h : ixlw + h;
      double wx = 0, wy = 0;
      world_of(line, iyhw - f - 1 - len * ch, wx, wy, ichan);
      drawtext(wx, wy, len, text, 0, ichan);
    }
  }

  // Vertical axis (world x).
  if (frame4 || kind == AxisKind::Two) drawline(xb, yl, xt, yl, ichan);
  if (frame4) drawline(xb, yr, xt, yr, ichan);
  {
    // The limits are handed over from xhigh to xlow. axneat_ticks accepts either direction and
    // gives it back unchanged, so step may be negative and the loop still runs from begin to end.
    double begin = graph.xhigh[c], end = graph.xlow[c];
    axneat_ticks(begin, end, nxintv, ixexp);
    if (nxintv > 0) {
      const double step = (end - begin) / static_cast<double>(nxintv);
      const std::int64_t w = nxintv + 1, mid = nearest(static_cast<double>(w) / 2.0);
      for (std::int64_t i = 1; i <= w; ++i) {
        const double x = begin + static_cast<double>(i - 1) * step;
        std::int64_t ix = 0, iy = 0;
        slcwind(32, ichan);
        slcworld(32, ichan);
        toabs(x, 0.0, ix, iy, ichan);
        slcwind(31, ichan);
        slcworld(31, ichan);
        if (kind == AxisKind::Three) {
          tick(ix, iyl, ix, iyl + f);
          tick(ix, iyh, ix, iyh - f);
          continue;
        }
        tick(ix, iyl, ix, iyl - f);
        if (frame4) tick(ix, iyh, ix, iyh + f);
        if (labels && (i == 1 || i == mid || i == w || w <= 5)) {
          double wx = 0, wy = 0;
          // The label starts at the window edge and its four cells end before the tick when the
          // margin for modex 0 was reserved.
          world_of(ix - h / 2, iylw + f / 3 + 1, wx, wy, ichan);
          drawtext(wx, wy, 4, axis_label(x / std::pow(10.0, static_cast<double>(ixexp)), 4), 0, ichan);
        }
      }
    }
    if (labels && ixexp != 0) {
      const std::string text = factor_text("10**(", ixexp);
      double wx = 0, wy = 0;
      world_of(ixlw + h, iylw + f / 2 + 1, wx, wy, ichan);
      drawtext(wx, wy, trimmed_length(text), text, 0, ichan);
    }
  }

  // Takes device positions, but drawctext wants world coordinates, so mapping 31 must be current
  // here. idir 1 writes along ix, 0 along iy.
  auto centred = [&](std::string_view text, std::int64_t len, std::int64_t ix, std::int64_t iy,
                     std::int64_t idir) {
    double wx = 0, wy = 0;
    world_of(ix, iy, wx, wy, ichan);
    drawctext(wx, wy, len, text, idir, ichan);
  };
  // Middle of the frame, not of the window, as the two side margins differ. With iyl = 54 and iyh
  // = 757 it is 406.
  const std::int64_t ymid = iyl + (iyh - iyl + 1) / 2;
  const auto draw_textx = [&] {
    if (ltextx > 0) centred(textx, ltextx, ixlw + (graph.ixwid[c] + 1) / 2, iyh + 3 * f / 2 + 1, 1);
  };
  if (kind != AxisKind::Full && kind != AxisKind::NoHorzLine) draw_textx();
  if (ltitle > 0) centred(title, ltitle, ixlw + h, ymid, 0);
  if (ltexty > 0) centred(texty, ltexty, ixhw - cw - h, ymid, 0);
  if (kind == AxisKind::Full || kind == AxisKind::NoHorzLine) draw_textx();

  // The frame's mapping is left current on purpose: hist_plot draws its curve right after this
  // call and relies on it.
  slcwind(32, ichan);
  slcworld(32, ichan);
  if (kind != AxisKind::NoHorzLine) drawline(0.0, graph.ylow[c], 0.0, graph.yhigh[c], ichan);
  drawline(graph.xlow[c], 0.0, graph.xhigh[c], 0.0, ichan);
}

}  // namespace

std::string axis_label(double v, std::size_t n) {
  char buf[64];
  // Twelve columns hold up to 9999.9999999. A longer result, such as that of 12345, becomes
  // asterisks instead of a number cut short.
  std::snprintf(buf, sizeof buf, "%12.7f", v);
  std::string text = buf;
  if (text.size() > 12) text = std::string(12, '*');
  lefttext(text);
  // Padding first makes the result exactly n characters long. The cut does not round: 2.99999 with
  // n = 5 gives "2.999".
  text.resize(std::max<std::size_t>(text.size(), n), ' ');
  return text.substr(0, n);
}

void axis_0(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t,
            std::string_view title, std::string_view textx, std::string_view texty, bool,
            std::int64_t ichan) {
  axis(AxisKind::Full, nxintv, nyintv, modex, title, textx, texty, ichan);
}
void axis_0_no_horz_line(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex,
                         std::int64_t, std::string_view title, std::string_view textx,
                         std::string_view texty, bool, std::int64_t ichan) {
  axis(AxisKind::NoHorzLine, nxintv, nyintv, modex, title, textx, texty, ichan);
}
void axis_1(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t,
            std::string_view textx, std::string_view title, bool, std::int64_t ichan) {
  // The public order is textx before title, while axis takes title first. Both have the same type,
  // so the compiler would not notice a swap.
  axis(AxisKind::One, nxintv, nyintv, modex, title, textx, "", ichan);
}
void axis_2(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t,
            std::string_view textx, std::string_view title, bool, std::int64_t ichan) {
  axis(AxisKind::Two, nxintv, nyintv, modex, title, textx, "", ichan);
}
void axis_3(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t,
            std::string_view textx, std::string_view title, bool, std::int64_t ichan) {
  axis(AxisKind::Three, nxintv, nyintv, modex, title, textx, "", ichan);
}

void axneat_ticks(double& begin, double& end, std::int64_t& ntick, std::int64_t iexp) {
  // One count for the whole program, shared by both axes and all channels. It starts at 0.
  static std::int64_t previous = 0;
  const bool swapped = end < begin;
  if (swapped) std::swap(begin, end);
  // The span in units of 10^iexp picks a step d that fits at most 25 times. Example: 0.3 to 7.6
  // with iexp 0 gives e = 7.3 and d = 1, the limits become 1 and 7, and ntick is 6.
  const double e = std::abs((end - begin) / std::pow(10.0, static_cast<double>(iexp)));
  std::int64_t cpow = 0;
  bool found = true;
  if (e <= 0.0025) cpow = iexp - 4;
  else if (e <= 0.025) cpow = iexp - 3;
  else if (e <= 0.25) cpow = iexp - 2;
  else if (e <= 2.5) cpow = iexp - 1;
  else if (e <= 25) cpow = iexp;
  else if (e <= 250) cpow = iexp + 1;
  else if (e <= 2500) cpow = iexp + 2;
  else found = false;  // also a span that is not a number
  if (found) {
    const double d = std::pow(10.0, static_cast<double>(cpow));
    // Rounds begin up and end down to whole steps. Using 0.4999 rather than 0.5 keeps a limit that
    // is already a multiple: 3 + 0.4999 still rounds to 3. It also forgives tiny rounding errors.
    const double b = begin / d + 0.4999, t = end / d - 0.4999;
    // nearest yields an integer, so infinite or huge quotients must not reach it. In that case the
    // limits and the previous count stand.
    if (std::isfinite(b) && std::isfinite(t) && std::abs(b) < 1e15 && std::abs(t) < 1e15) {
      const std::int64_t ib = nearest(b), ie = nearest(t);
      begin = static_cast<double>(ib) * d;
      end = static_cast<double>(ie) * d;
      previous = ie - ib;
    }
  }
  ntick = previous;
  if (swapped) std::swap(begin, end);
}

std::int64_t igetexponent(double x) {
  // The very low value lets the other limit win when axis takes the larger exponent of the two.
  if (x == 0.0) return -999;
  const double l = std::log(std::abs(x)) / std::log(10.0);
  if (std::abs(x) >= 1.0) return static_cast<std::int64_t>(l);
  // Below 1 the exponent is that of the leading digit: 0.03 has a logarithm of about -1.52 and
  // gives -2.
  return -(1 + static_cast<std::int64_t>(std::abs(l)));
}

// ---- histograms ------------------------------------------------------------------------------

void tohist(std::span<const double> x, std::span<const double> y, std::int64_t n,
            std::span<double> xh, std::span<double> yh, std::int64_t& nh, std::int64_t nmax) {
  if (n < 2) {
    write_empty(6);
    write_free(6, "**ERROR: Too few points to create a histogram");
    write_free(6, "         Number of points = " + std::to_string(n));
    errline("TOHIST/GRAPHLIB");
    return;
  }
  // One starting point on the base line plus three points for each bar.
  const std::int64_t need = 3 * n + 1;
  const auto room = static_cast<std::int64_t>(std::min(xh.size(), yh.size()));
  if (nmax < need || room < need) {
    write_empty(6);
    write_free(6, "**ERROR: Array dimensions too small");
    write_free(6, "         Needed    = " + std::to_string(need));
    write_free(6, "         Available = " + std::to_string(std::min(nmax, room)));
    errline("TOHIST/GRAPHLIB");
    return;
  }
  const auto last = static_cast<std::size_t>(n - 1);
  // Half the mean spacing, so neighbouring bars touch when y is evenly spaced.
  const double b = (y[last] - y[0]) / static_cast<double>(n - 1) / 2.0;
  xh[0] = 0.0;
  yh[0] = y[0] - b;
  std::size_t k = 1;
  // Each bar goes out to its value, across its width and back to 0. Values 3, 5 at positions 1, 2
  // give (0,0.5) (3,0.5) (3,1.5) (0,1.5) (5,1.5) (5,2.5) (0,2.5).
  for (std::size_t i = 0; i <= last; ++i) {
    xh[k] = x[i]; yh[k++] = y[i] - b;
    xh[k] = x[i]; yh[k++] = y[i] + b;
    xh[k] = 0.0;  yh[k++] = y[i] + b;
  }
  nh = need;
}

namespace {

// The largest outline a plot routine builds.
constexpr std::int64_t kHistBuffer = 262144;
constexpr double kMargin = 0.05;

// Builds the points, settles the limits, defines the world, then draws axes and curve in that
// order. keep_frame returns fitted limits to the caller and leaves the frame current for further
// drawing.
void hist_plot(AxisKind kind, bool keep_frame, std::span<const double> x, std::span<const double> y,
               std::int64_t n, std::string_view title, std::string_view texty,
               std::string_view textx, double& ymin, double& ymax, double& xmin, double& xmax,
               bool lhist, std::int64_t nmax, std::int64_t ichan, std::int64_t& ierr) {
  ierr = 0;
  std::vector<double> xh, yh;
  std::span<double> px, py;
  std::int64_t np = n;
  if (!lhist) {
    // polygon turns its points into device coordinates in place: the curve is drawn from a copy,
    // so that the caller's values stay as they were.
    const auto room = static_cast<std::int64_t>(std::min(x.size(), y.size()));
    // n is held to what both spans contain. A negative n becomes 0, and the function returns
    // before the screen is cleared.
    const auto m = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, room));
    xh.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m));
    yh.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(m));
    np = static_cast<std::int64_t>(m);
    px = xh;
    py = yh;
  } else {
    // The cap admits up to 87381 bars, as 3 * 87381 + 1 = 262144. With more, tohist finds too
    // little room and reports it.
    const std::int64_t size = std::clamp<std::int64_t>(3 * std::max<std::int64_t>(n, 0) + 1, 1, kHistBuffer);
    xh.assign(static_cast<std::size_t>(size), 0.0);
    yh.assign(static_cast<std::size_t>(size), 0.0);
    tohist(x, y, n, xh, yh, np, std::min(nmax, kHistBuffer));
    px = xh;
    py = yh;
  }
  if (np < 1) return;
  double xlow = 0, ylow = 0, xhigh = 0, yhigh = 0;
  findworld(px, py, xlow, ylow, xhigh, yhigh, np, kMargin);
  // Given limits are widened by 5 percent on each side: 0 and 10 become -0.5 and 10.5, and the
  // ticks then fall on 0 to 10. Limits returned by one call and passed to the next are widened
  // again.
  if (ymin != 0.0 || ymax != 0.0) {
    ylow = ymin - (ymax - ymin) * kMargin;
    yhigh = ymax + (ymax - ymin) * kMargin;
  } else if (keep_frame) {
    ymin = ylow;
    ymax = yhigh;
  }
  if (xmin != 0.0 || xmax != 0.0) {
    xlow = xmin - (xmax - xmin) * kMargin;
    xhigh = xmax + (xmax - xmin) * kMargin;
  } else if (keep_frame) {
    xmin = xlow;
    xmax = xhigh;
  }
  // xhigh goes in the place of the low corner, so larger x values lie towards low ix, the top of
  // the screen.
  defworld(1, xhigh, ylow, xlow, yhigh, ichan);
  slcworld(1, ichan);
  clrscreen(ichan);
  setmode(-1, 1, ichan);
  std::int64_t nxintv = 10, nyintv = 100;
  // The captions change places here: hist_plot receives texty before textx, axis wants textx
  // first.
  axis(kind, nxintv, nyintv, 0, title, textx, texty, ichan);
  std::int64_t chan = ichan;
  ig_flush(chan);
  std::int64_t size = -3;
  polygon(px, py, np, 0, size, 5, ichan);
  ig_flush(chan);
  if (!keep_frame) defpwindow(0, 0.0, 0.0, 1.0, 1.0, ichan);
}

}  // namespace

void disp_hist(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
               std::string_view texty, std::string_view textx, double& ymin, double& ymax,
               double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
               std::int64_t& ierr) {
  hist_plot(AxisKind::Full, false, x, y, n, title, texty, textx, ymin, ymax, xmin, xmax, lhist,
            nmax, ichan, ierr);
}

void disp_hist2(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
                std::string_view texty, std::string_view textx, double& ymin, double& ymax,
                double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
                std::int64_t& ierr) {
  hist_plot(AxisKind::Full, true, x, y, n, title, texty, textx, ymin, ymax, xmin, xmax, lhist,
            nmax, ichan, ierr);
}

void disp_hist3(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
                std::string_view texty, std::string_view textx, double& ymin, double& ymax,
                double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
                std::int64_t& ierr) {
  hist_plot(AxisKind::NoHorzLine, true, x, y, n, title, texty, textx, ymin, ymax, xmin, xmax,
            lhist, nmax, ichan, ierr);
}

}  // namespace kx
