// The vector-graphics core and its primitives: channel state, worlds and windows, conversion,
// clipping, and lines, points, markers and polylines rasterised on the image device's plane.
#include "display/graphlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/g3_image.h"

namespace {

using Point = std::pair<std::int64_t, std::int64_t>;  // (line, pixel)

// Channel 1 on the image device with an in-memory plane of `lines` x `pixels` and no output
// file: the channel state is what initgraf records from the device start.
class PlotPlane : public ::testing::Test {
protected:
  // Gives the test a blank plane and fresh channel state, so a test may call it repeatedly to
  // start a new picture. The device limits and table sizes go in before defawindow, defworld and
  // setmode, because Graph{} has just wiped them. Any window, world or mode a test wants must be
  // set after this call.
  void open(std::int64_t lines, std::int64_t pixels) {
    kx::graph = kx::Graph{};
    kx::ig_com = kx::IgCom{3, 0, 1};
    auto& g3 = kx::plot_module_g3_image;
    g3 = kx::PlotG3Image{};
    g3.ixlp1 = lines;
    g3.iylp1 = pixels;
    g3.dens1.assign(static_cast<std::size_t>(lines * pixels), 0.0);
    auto& g = kx::graph;
    g.ilowx[1] = 1; g.ihighx[1] = lines; g.nxdev[1] = lines;
    g.ilowy[1] = 1; g.ihighy[1] = pixels; g.nydev[1] = pixels;
    g.standasp[1] = 1.0;
    g.maxworld[1] = 32; g.maxwind[1] = 32;
    // defawindow takes its corners by reference and puts them in order, so it needs variables here
    // rather than literals.
    std::int64_t a = 1, b = 1, c = lines, d = pixels;
    kx::defawindow(0, a, b, c, d, 1);
    kx::defworld(0, 1.0, 0.0, 0.0, 1.5, 1);
    kx::setmode(0, 1, 1);
  }
  void TearDown() override {
    kx::plot_module_g3_image = kx::PlotG3Image{};
    kx::ig_com = kx::IgCom{};
  }
  // The pixels drawn, as a set of (line, pixel).
  static std::set<Point> drawn() {
    const auto& g3 = kx::plot_module_g3_image;
    std::set<Point> out;
    for (std::int64_t i = 0; i < g3.ixlp1 * g3.iylp1; ++i)
      if (g3.dens1[static_cast<std::size_t>(i)] != 0.0) out.insert({i / g3.iylp1 + 1, i % g3.iylp1 + 1});
    return out;
  }
  // Inverse of the index arithmetic in drawn(): with 10 pixels per line, (2, 5) gives (2 - 1) * 10
  // + 5 - 1 = 14. Both coordinates count from 1 and must lie on the plane.
  static double at(std::int64_t ix, std::int64_t iy) {
    const auto& g3 = kx::plot_module_g3_image;
    return g3.dens1[static_cast<std::size_t>((ix - 1) * g3.iylp1 + iy - 1)];
  }
};

// ---- worlds, windows, conversion -------------------------------------------------------------

TEST_F(PlotPlane, DefaultWorldRunsXDownTheLinesFromOne) {
  open(512, 786);
  std::int64_t ix = 0, iy = 0;
  kx::toabs(1.0, 0.0, ix, iy, 1);
  EXPECT_EQ(Point(ix, iy), Point(1, 1));
  kx::toabs(0.0, 1.5, ix, iy, 1);
  EXPECT_EQ(Point(ix, iy), Point(512, 786));
  double x = 0, y = 0;
  // The way back from the far corner must give the world's end values exactly, so both conversions
  // have to share the same origin at device unit 1.
  kx::toworld(512, 786, x, y, 1);
  EXPECT_DOUBLE_EQ(x, 0.0);
  EXPECT_DOUBLE_EQ(y, 1.5);
}

TEST_F(PlotPlane, WindowCornersAreOrderedAndStoredWindowsLeaveTheCurrentOne) {
  open(100, 100);
  // The corners are (ix 10, iy 20) and (ix 5, iy 8). Each axis is sorted by itself, giving ix
  // 5..10 and iy 8..20. The widths are differences, 10 - 5 = 5 and 20 - 8 = 12, one less than the
  // number of lines or pixels covered.
  std::int64_t a = 10, b = 20, c = 5, d = 8;
  kx::defawindow(0, a, b, c, d, 1);
  EXPECT_EQ((std::array<std::int64_t, 4>{a, b, c, d}), (std::array<std::int64_t, 4>{5, 8, 10, 20}));
  EXPECT_EQ(kx::graph.ixwid[1], 5);
  EXPECT_EQ(kx::graph.iywid[1], 12);
  std::int64_t e = 30, f = 40, h = 60, k = 70;
  kx::defawindow(3, e, f, h, k, 1);
  std::int64_t q[4];
  // Number 0 stands for the current window, which still starts at 5 although window 3 has been
  // stored. Only slcwind makes the stored one current.
  kx::getawindow(0, q[0], q[1], q[2], q[3], 1);
  EXPECT_EQ(q[0], 5);
  kx::slcwind(3, 1);
  kx::getawindow(0, q[0], q[1], q[2], q[3], 1);
  EXPECT_EQ((std::array<std::int64_t, 4>{q[0], q[1], q[2], q[3]}), (std::array<std::int64_t, 4>{30, 40, 60, 70}));
  std::int64_t big1 = 1, big2 = 1, big3 = 2, big4 = 2;
  kx::defawindow(33, big1, big2, big3, big4, 1);  // beyond the table: ignored
  kx::getawindow(0, q[0], q[1], q[2], q[3], 1);
  EXPECT_EQ(q[0], 30);
}

TEST_F(PlotPlane, SelectedWorldWithZeroRangeGetsRangeTen) {
  open(101, 101);
  // Both x ends are 4, so the range would be zero and the scale would divide by it. With 10 in its
  // place the scale is (101 - 1) / 10 = 10, while y keeps its real range and gets 100 / 50 = 2.
  // The stored end xhigh stays 4.
  kx::defworld(2, 4.0, 0.0, 4.0, 50.0, 1);
  kx::slcworld(2, 1);
  EXPECT_DOUBLE_EQ(kx::graph.xrange[1], 10.0);
  EXPECT_DOUBLE_EQ(kx::graph.xhigh[1], 4.0);
  EXPECT_DOUBLE_EQ(kx::graph.xscale[1], 10.0);
  EXPECT_DOUBLE_EQ(kx::graph.yscale[1], 2.0);
}

TEST_F(PlotPlane, DefinedWorldWithZeroRangeGetsRangeTen) {
  open(101, 101);
  // World 0 takes effect at once, without slcworld, and must apply the same replacement. The point
  // (5, 4) lies one unit from the origin (4, 3) on both axes, hence 1 + 1 * 10 = 11.
  kx::defworld(0, 4.0, 3.0, 4.0, 3.0, 1);
  EXPECT_DOUBLE_EQ(kx::graph.xrange[1], 10.0);
  EXPECT_DOUBLE_EQ(kx::graph.yrange[1], 10.0);
  EXPECT_DOUBLE_EQ(kx::graph.xhigh[1], 4.0);
  EXPECT_DOUBLE_EQ(kx::graph.xscale[1], 10.0);
  EXPECT_DOUBLE_EQ(kx::graph.yscale[1], 10.0);
  std::int64_t ix = 0, iy = 0;
  kx::toabs(5.0, 4.0, ix, iy, 1);  // finite: one world unit is ten device units
  EXPECT_EQ(ix, 11);
  EXPECT_EQ(iy, 11);
}

TEST_F(PlotPlane, FractionWindowAndFindWorld) {
  open(101, 201);
  // Fractions are applied to the device extent less one and counted from 1: 1 + 0.25 * 100 = 26
  // and 1 + 0.75 * 100 = 76 along ix, 1 + 0.5 * 200 = 101 and 1 + 200 = 201 along iy.
  kx::defpwindow(0, 0.25, 0.5, 0.75, 1.0, 1);
  EXPECT_EQ(kx::graph.ixlw[1], 26);
  EXPECT_EQ(kx::graph.ixhw[1], 76);
  EXPECT_EQ(kx::graph.iylw[1], 101);
  EXPECT_EQ(kx::graph.iyhw[1], 201);
  // The points are out of order, so the limits have to come from a scan and not from the first and
  // last element. The margin is the given fraction of the span on both sides: x spans 1..3 and
  // widens by 0.5 * 2 to 0..4, y spans 10..20 and widens by 5 to 5..25.
  const std::vector<double> x = {1, 3, 2}, y = {10, 10, 20};
  double xl, yl, xh, yh;
  kx::findworld(x, y, xl, yl, xh, yh, 3, 0.5);
  EXPECT_EQ((std::array<double, 4>{xl, yl, xh, yh}), (std::array<double, 4>{0, 5, 4, 25}));
}

TEST(GraphState, MosaicCapsAtSixteen) {
  std::int64_t n = 40;
  kx::mosaic(0, 0, n);
  EXPECT_EQ(n, 16);
  n = 7;
  kx::mosaic(0, 0, n);
  EXPECT_EQ(n, 7);
}

// ---- clipping --------------------------------------------------------------------------------

TEST_F(PlotPlane, ClipTable) {
  open(200, 200);
  struct Case {
    std::array<std::int64_t, 4> in, out;
    bool kept;
  };
  // Window ix 10..100, iy 1..100.
  const std::vector<Case> cases = {
      {{0, 50, 200, 50}, {10, 50, 100, 50}, true},     // along ix, both ends cut
      {{50, 0, 50, 150}, {50, 1, 50, 100}, true},      // along iy
      {{20, 20, 30, 40}, {20, 20, 30, 40}, true},      // inside
      {{0, 10, 5, 90}, {0, 10, 5, 90}, false},         // wholly below ixlw
      {{20, 101, 90, 180}, {20, 101, 90, 180}, false}, // wholly beyond iyhw
      {{0, 0, 110, 110}, {10, 10, 100, 100}, true},    // diagonal through two corners
      {{50, 50, 150, 70}, {50, 50, 100, 60}, true},    // one end out along ix
  };
  // clip changes its four coordinates in place, so it works on a copy of the case. A rejected line
  // must come back unchanged, which is why the output is compared in both outcomes. For the last
  // case the slope is 20 / 100, so cutting at ix 100 gives iy 50 + 50 * 0.2 = 60.
  for (const Case& c : cases) {
    std::int64_t a = 10, b = 1, d = 100, e = 100;
    kx::defawindow(0, a, b, d, e, 1);
    auto v = c.in;
    EXPECT_EQ(kx::clip(v[0], v[1], v[2], v[3], 1), c.kept) << c.in[0] << "," << c.in[1];
    EXPECT_EQ(v, c.out) << c.in[0] << "," << c.in[1] << " " << c.in[2] << "," << c.in[3];
  }
}

// ---- rasterisation on the image device -------------------------------------------------------

TEST_F(PlotPlane, XlineStepsAlongOneAxisAtATime) {
  open(10, 10);
  std::int64_t chan = 1;
  // A step moves along ix or along iy, not both, so a line covers |dx| + |dy| + 1 pixels: here 2 +
  // 1 + 1 = 4. A line of no length still sets its one pixel, and a line drawn towards lower ix
  // covers the same pixels as one drawn upwards.
  kx::ig_xline(1, 1, 3, 2, chan);
  EXPECT_EQ(drawn(), (std::set<Point>{{1, 1}, {2, 1}, {2, 2}, {3, 2}}));
  open(10, 10);
  kx::ig_xline(5, 5, 5, 5, chan);
  EXPECT_EQ(drawn(), (std::set<Point>{{5, 5}}));
  open(10, 10);
  kx::ig_xline(4, 7, 1, 7, chan);
  EXPECT_EQ(drawn(), (std::set<Point>{{1, 7}, {2, 7}, {3, 7}, {4, 7}}));
  open(10, 10);
  kx::ig_xline(2, 2, 4, 5, chan);
  EXPECT_EQ(drawn().size(), 2u + 3u + 1u);
}

TEST_F(PlotPlane, PointsOutsideThePlaneAreDropped) {
  open(10, 10);
  std::int64_t chan = 1;
  // The line passes 16 positions from ix -3 to 12, of which ix 1..10 exist. The two points after
  // it would fall outside the buffer if they were not dropped, and the count must stay at 10.
  kx::ig_xline(-3, 5, 12, 5, chan);  // unclipped, as polylines reach the device
  EXPECT_EQ(drawn().size(), 10u);
  kx::ig_point(0, 0, chan);
  kx::ig_point(11, 11, chan);
  EXPECT_EQ(drawn().size(), 10u);
}

TEST_F(PlotPlane, DrawalineClipsInPlaceAndRemembersTheUnclippedEnd) {
  open(200, 200);
  std::int64_t a = 10, b = 1, d = 100, e = 100;
  kx::defawindow(0, a, b, d, e, 1);
  // The line is cut to the window, ix 10..100, which makes 100 - 10 + 1 = 91 pixels, and the
  // caller's variables receive the cut ends. The remembered position is the requested end, 200, so
  // that a continued line keeps its true direction.
  std::int64_t x1 = 0, y1 = 50, x2 = 200, y2 = 50;
  kx::drawaline(x1, y1, x2, y2, 1);
  EXPECT_EQ((std::array<std::int64_t, 4>{x1, y1, x2, y2}), (std::array<std::int64_t, 4>{10, 50, 100, 50}));
  EXPECT_EQ(kx::graph.ixlast[1], 200);
  EXPECT_EQ(drawn().size(), 91u);
  // A point outside the window but on the device is drawn.
  kx::drawapoint(150, 150, 1);
  EXPECT_EQ(at(150, 150), -1.0);
}

TEST_F(PlotPlane, ModeTwoStartsWithAPointAndSkipsSinglePoints) {
  open(20, 20);
  // Colour 2 is not what makes the -2 below. Pixels add up: each hit contributes -1, and (3, 3) is
  // hit by the starting point and again by the line, while (3, 4) is hit once.
  kx::setmode(2, 2, 1);
  std::int64_t a = 3, b = 3, c = 3, d = 6;
  kx::drawaline(a, b, c, d, 1);
  EXPECT_EQ(at(3, 3), -2.0);  // the point and the line's first pixel
  EXPECT_EQ(at(3, 4), -1.0);
  // Start and end coincide, and in this mode such a line leaves the plane untouched, unlike
  // ig_xline, which sets one pixel for it.
  std::int64_t e = 9, f = 9, g = 9, h = 9;
  kx::drawaline(e, f, g, h, 1);
  EXPECT_EQ(at(9, 9), 0.0);
}

TEST_F(PlotPlane, MarkersAreDrawnAsTheirLines) {
  struct Case {
    void (*draw)(double, double, std::int64_t, std::int64_t);
    std::set<Point> pixels;
  };
  // Marker centred on line 5, pixel 5, half size 1; the world maps (x, y) to (line x, pixel y).
  const std::vector<Case> cases = {
      {kx::drawcross, {{4, 5}, {5, 5}, {6, 5}, {5, 4}, {5, 6}}},
      {kx::drawx, {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {4, 6}, {5, 6}, {6, 4}}},
      {kx::drawdiamond, {{4, 5}, {5, 5}, {5, 6}, {6, 6}, {6, 5}, {5, 4}, {4, 4}}},
      {kx::drawy, {{4, 4}, {4, 5}, {5, 5}, {6, 4}, {5, 4}, {4, 6}}},
      {kx::drawstar, {{6, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 6}, {4, 4}, {5, 6}, {6, 5}, {6, 6}, {5, 3}, {5, 7}}},
  };
  // The expected sets follow from the one-axis stepping: a diagonal of drawx runs as a staircase,
  // (4,4) (5,4) (5,5) (6,5) (6,6), so changing the step order in ig_xline changes them too. The
  // world is set after open, which would otherwise replace it, and maps 1..10 onto 1..10.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    open(10, 10);
    kx::defworld(0, 1.0, 1.0, 10.0, 10.0, 1);
    cases[k].draw(5.0, 5.0, 1, 1);
    EXPECT_EQ(drawn(), cases[k].pixels) << "marker " << k;
  }
}

TEST_F(PlotPlane, PolygonTypesAndSize) {
  open(400, 400);
  kx::defworld(0, 1.0, 1.0, 400.0, 400.0, 1);
  std::vector<double> x = {100.0}, y = {100.0};
  std::int64_t size = 0;
  kx::polygon(x, y, 1, 0, size, 1, 1);
  EXPECT_EQ(drawn(), (std::set<Point>{{100, 100}}));
  EXPECT_EQ(size, 0);

  open(400, 400);
  kx::defworld(0, 1.0, 1.0, 400.0, 400.0, 1);
  // Two legs of 11 pixels share the corner (10, 20), giving 21. The count also shows that the
  // outline is left open: a closing line from the last point to the first would add pixels.
  std::vector<double> px = {10.0, 10.0, 20.0}, py = {10.0, 20.0, 20.0};
  kx::polygon(px, py, 3, 0, size, 1, 1);
  EXPECT_EQ(drawn().size(), 11u + 11u - 1u);
  EXPECT_EQ(px, (std::vector<double>{10.0, 10.0, 20.0}));  // this world maps onto itself

  open(400, 400);
  std::int64_t a = 1, b = 1, c = 400, d = 400;
  kx::defawindow(0, a, b, c, d, 1);
  kx::defworld(0, 1.0, 1.0, 400.0, 400.0, 1);
  // Type 1 draws a separate mark at the points and no line between them: two marks of five pixels
  // make 10. The size of 0 passed in is replaced by one derived from the window, 399 / 200 = 1 in
  // whole numbers.
  std::vector<double> cx = {50.0, 60.0}, cy = {50.0, 60.0};
  size = 0;
  kx::polygon(cx, cy, 2, 1, size, 3, 1);
  EXPECT_EQ(size, 1);  // iy extent 399 / 200
  EXPECT_EQ(drawn().size(), 10u);
  std::int64_t mode = -1, color = -1;
  kx::getmode(mode, color, 1);
  EXPECT_EQ(color, 3);  // a colour of 0 or more stays
  kx::setmode(4, 7, 1);
  kx::polygon(cx, cy, 1, 9, size, -2, 1);
  kx::getmode(mode, color, 1);
  EXPECT_EQ(mode, 4);   // a negative colour restores mode and colour
  EXPECT_EQ(color, 7);
}

TEST_F(PlotPlane, PenPlotBorderAndCircle) {
  open(50, 50);
  kx::defworld(0, 1.0, 1.0, 50.0, 50.0, 1);
  // plot takes y before x, whereas goon takes x before y. The pen line runs along iy from 10 to 20
  // at ix 10, 11 pixels. goon then continues to ix 15 at iy 20 and adds five, since its first
  // pixel is already set.
  kx::plot(10.0, 10.0, 3, 1);   // pen up: move to x = 10, y = 10
  kx::plot(20.0, 10.0, -2, 1);  // pen down: line to x = 10, y = 20
  EXPECT_EQ(drawn().size(), 11u);
  EXPECT_DOUBLE_EQ(kx::graph.yywlast[1], 20.0);
  kx::goon(15.0, 20.0, 1);
  EXPECT_EQ(drawn().size(), 16u);

  // Rectangle k lies k pixels further in, so its side is 50 - 2k pixels and its outline 4 * (49 -
  // 2k), the corners counted once: 196 for the outermost. A count of 0 still draws one frame, and
  // 25 draws ten.
  for (const auto& [n, rects] : std::vector<std::pair<std::int64_t, std::size_t>>{{0, 1}, {25, 10}}) {
    open(50, 50);
    kx::border(n, 1);
    std::size_t frame = 0;
    for (std::size_t k = 0; k < rects; ++k) frame += 4 * (49 - 2 * k);
    EXPECT_EQ(drawn().size(), frame) << n;
  }

  open(50, 50);
  kx::defworld(0, 1.0, 1.0, 50.0, 50.0, 1);
  kx::drawcirkel(25.0, 25.0, 10.0, 1);
  EXPECT_NE(at(25, 35), 0.0);
  EXPECT_NE(at(35, 25), 0.0);
  EXPECT_EQ(at(25, 25), 0.0);
}

TEST(GraphPoints, RotationAndScaling) {
  std::array<double, 4> rot{};
  kx::fillrot(90.0, rot);
  // At 90 degrees and unit scales the expected result is the point with its coordinates exchanged
  // and both signs kept, (2, 1) to (1, 2).
  const std::vector<double> x = {2.0}, y = {1.0};
  std::vector<double> xo(1), yo(1);
  kx::rotpoly(x, y, xo, yo, 1, rot, 1.0, 1.0);
  EXPECT_NEAR(xo[0], 1.0, 1e-6);
  EXPECT_NEAR(yo[0], 2.0, 1e-6);

  // No device is opened here: scaling into a stored world needs just the table, and maxworld must
  // admit entry 5. The smallest input goes to the world's lower value and the largest to its
  // higher one, so px 3 becomes 10 even though this world runs from 10 down to 0.
  kx::graph = kx::Graph{};
  kx::graph.maxworld[1] = 32;
  kx::defworld(5, 10.0, 0.0, 0.0, 1.0, 1);  // x runs backwards
  const std::vector<double> px = {1.0, 3.0}, py = {0.0, 2.0};
  std::vector<double> sx(2), sy(2);
  kx::scalepoly(px, py, sx, sy, 2, 0.0, 5, 1);
  EXPECT_DOUBLE_EQ(sx[1], 10.0);
  EXPECT_DOUBLE_EQ(sx[0], 0.0);
  EXPECT_DOUBLE_EQ(sy[0], 0.0);
  EXPECT_DOUBLE_EQ(sy[1], 1.0);
}

// ---- stroke-font text ----------------------------------------------------------------------

TEST(StrokeFont, CharacterTable) {
  struct Case {
    char c;
    std::int64_t points, strokes;
  };
  // Characters without a drawing, such as the tilde and control characters, give zero points and
  // zero strokes, just like the blank. For the others, ip holds the start of each stroke plus a
  // closing entry equal to the point count, so stroke k ends where ip[k + 1] begins.
  const std::vector<Case> cases = {{'L', 3, 1}, {'i', 5, 2}, {'?', 8, 2}, {'%', 20, 3}, {'#', 8, 4},
                                   {'@', 19, 2}, {' ', 0, 0}, {'~', 0, 0}, {'\x7f', 0, 0}, {'\t', 0, 0}};
  for (const Case& c : cases) {
    std::array<double, 24> xc{}, yc{};
    std::array<std::int64_t, 12> ip{};
    std::int64_t np = -1, ns = -1;
    kx::char_coos(c.c, xc, yc, ip, np, ns);
    EXPECT_EQ(np, c.points) << c.c;
    EXPECT_EQ(ns, c.strokes) << c.c;
    if (ns > 0) {
      EXPECT_EQ(ip[static_cast<std::size_t>(ns)], np) << c.c;
    }
  }
  // The pairs (p, q) noted for the L come out turned to line and pixel offsets as (14 - q, p): (0,
  // 14) becomes (0, 0), (0, 6) becomes (8, 0) and (6, 6) becomes (8, 6).
  std::array<double, 24> xc{}, yc{};
  std::array<std::int64_t, 12> ip{};
  std::int64_t np = 0, ns = 0;
  kx::char_coos('L', xc, yc, ip, np, ns);  // 0,14 0,6 6,6
  EXPECT_EQ((std::vector<double>{xc[0], yc[0], xc[1], yc[1], xc[2], yc[2]}),
            (std::vector<double>{0, 0, 8, 0, 8, 6}));
  kx::char_coos('i', xc, yc, ip, np, ns);  // the dot is a stroke of one point
  EXPECT_EQ(ip[1] - ip[0], 1);
}

class PlotText : public PlotPlane {
protected:
  // Sets a character cell of 12 lines by 10 pixels and a world equal to device coordinates. Both
  // must follow open, which resets the whole Graph.
  void open_text(std::int64_t lines, std::int64_t pixels) {
    open(lines, pixels);
    kx::graph.ixcharw[1] = 12;
    kx::graph.iycharw[1] = 10;
    kx::defworld(0, 1.0, 1.0, static_cast<double>(lines), static_cast<double>(pixels), 1);
  }
};

TEST_F(PlotText, CharacterIsScaledIntoItsCell) {
  open_text(300, 300);
  kx::drawachar(100, 200, 'L', 1);
  // The L's extent of 8 by 6 units from char_coos becomes 9 lines by 8 pixels, which stays inside
  // the 12 by 10 cell.
  std::set<Point> want;
  for (std::int64_t x = 100; x <= 109; ++x) want.insert({x, 200});
  for (std::int64_t y = 200; y <= 208; ++y) want.insert({109, y});
  EXPECT_EQ(drawn(), want);
  std::int64_t mode = 0, color = 0;
  kx::getmode(mode, color, 1);
  EXPECT_EQ(color, 1);
}

TEST_F(PlotText, StringsAreDrawnWholeOrNotAtAll) {
  open_text(100, 100);
  kx::drawatext(10, 10, 3, "L L", 0, 1);  // along iy: cells at iy 10, 20, 30
  const auto drawn_cells = drawn();
  EXPECT_FALSE(drawn_cells.empty());
  // The blank draws nothing but still takes up its cell, so iy 20..29 stays empty.
  for (const Point& p : drawn_cells) EXPECT_TRUE(p.second < 20 || p.second >= 30) << p.second;
  EXPECT_TRUE(drawn_cells.count({19, 30}));  // the second L's corner, after the blank's cell

  open_text(100, 100);
  kx::drawatext(10, 70, 3, "LLL", 0, 1);  // last cell would end at iy 99: fits
  EXPECT_FALSE(drawn().empty());
  open_text(100, 100);
  kx::drawatext(10, 72, 3, "LLL", 0, 1);  // last cell would end at iy 101
  EXPECT_TRUE(drawn().empty());
  kx::drawatext(80, 10, 2, "LL", 1, 1);   // along ix: would end at ix 103
  EXPECT_TRUE(drawn().empty());
  kx::drawachar(95, 10, 'L', 1);          // a single cell past the edge
  EXPECT_TRUE(drawn().empty());
}

TEST_F(PlotText, CentredTextStartsHalfTheStringBack) {
  // Half the length is taken in whole cells, 5 / 2 = 2 and 4 / 2 = 2, so both strings start at 100
  // - 2 * 10 = 80. The L sets pixels at the very start of its cell, which makes the lowest iy the
  // start of the text. An empty plane would leave 1000 and fail.
  for (const auto& [n, text] : std::vector<std::pair<std::int64_t, std::string>>{{5, "LLLLL"}, {4, "LLLL"}}) {
    open_text(200, 200);
    kx::drawctext(50.0, 100.0, n, text, 0, 1);
    std::int64_t lowest = 1000;
    for (const Point& p : drawn()) lowest = std::min(lowest, p.second);
    EXPECT_EQ(lowest, 80) << n;  // two cells of 10 before iy 100
  }
}
// ---- axes and tick choice ------------------------------------------------------------------

TEST(AxisTicks, NeatTicksTable) {
  struct Case {
    double begin, end;
    std::int64_t iexp;
    double want_begin, want_end;
    std::int64_t want_ticks;
  };
  // The count is the number of intervals, not of marks. Ends are pulled inwards to whole steps,
  // 0.3..9.7 to 1..9 with 8 steps of 1, and a reversed axis keeps its direction. The step also
  // adapts to the span: 0..500 gets steps of 100, 2..3 steps of 0.1.
  const std::vector<Case> cases = {
      {0.3, 9.7, 0, 1, 9, 8},   {9.7, 0.3, 0, 9, 1, 8},     {0, 500, 0, 0, 500, 5},
      {0, 5000, 3, 0, 5000, 5}, {-0.02, 0.13, -1, -0.02, 0.13, 15}, {2, 3, 0, 2, 3, 10},
  };
  for (const Case& c : cases) {
    double b = c.begin, e = c.end;
    std::int64_t n = -1;
    kx::axneat_ticks(b, e, n, c.iexp);
    EXPECT_NEAR(b, c.want_begin, 1e-12) << c.begin << ".." << c.end;
    EXPECT_NEAR(e, c.want_end, 1e-12) << c.begin << ".." << c.end;
    EXPECT_EQ(n, c.want_ticks) << c.begin << ".." << c.end;
  }
  // A span beyond 2500 steps of the exponent keeps the ends and the previous count.
  double b = 0, e = 1e6;
  std::int64_t n = -1;
  kx::axneat_ticks(b, e, n, 0);
  EXPECT_EQ((std::array<double, 2>{b, e}), (std::array<double, 2>{0, 1e6}));
  // The -1 passed in is replaced by 10, the count of the table's last case, 2..3. Reordering or
  // extending the table therefore changes the value expected here.
  EXPECT_EQ(n, 10);
}

TEST(AxisTicks, ExponentsAndLabels) {
  // The exponent is that of the leading digit, ignoring the sign, so 0.05 gives -2 and -5000 gives
  // 3. Zero has no exponent and yields the marker -999.
  const std::vector<std::pair<double, std::int64_t>> exps = {
      {0.5, -1}, {999.0, 2}, {0.0, -999}, {1.0, 0}, {-5000.0, 3}, {0.05, -2}};
  for (const auto& [x, e] : exps) EXPECT_EQ(kx::igetexponent(x), e) << x;
  // The second argument is the exact width. Decimals fill what the whole digits, the point and a
  // minus sign leave over, and a number that cannot fit becomes asterisks.
  EXPECT_EQ(kx::axis_label(0.0, 5), "0.000");
  EXPECT_EQ(kx::axis_label(500.0, 5), "500.0");
  EXPECT_EQ(kx::axis_label(500.0, 4), "500.");
  EXPECT_EQ(kx::axis_label(-2.5, 5), "-2.50");
  EXPECT_EQ(kx::axis_label(1e9, 5), "*****");
}

TEST_F(PlotText, AxisLeavesTheFrameCurrentAndSmallWindowsAlone) {
  open_text(64, 200);
  std::int64_t nx = -7, ny = -7;
  // The plane is too small for the axes, so nothing is drawn and the caller's tick count keeps its
  // -7.
  kx::axis_0(nx, ny, 0, 0, "T", "X", "Y", false, 1);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(nx, -7);

  open_text(400, 500);
  kx::defworld(0, 10.0, 0.0, 0.0, 500.0, 1);
  kx::axis_0(nx, ny, 0, 0, "TITLE", "COUNT", "POSITION", false, 1);
  EXPECT_EQ(ny, 5);
  EXPECT_EQ(nx, 10);
  std::int64_t a, b, c, d, e, f, g, h;
  kx::getawindow(0, a, b, c, d, 1);
  // The frame is left as the current window and also stored under 32, the last entry of the table,
  // so window 32 is not free for a caller's own use across this call.
  kx::getawindow(32, e, f, g, h, 1);
  EXPECT_EQ((std::array<std::int64_t, 4>{a, b, c, d}), (std::array<std::int64_t, 4>{e, f, g, h}));
  EXPECT_GT(a, 1);
  EXPECT_LT(c, 400);
  // The frame: its corners are drawn, and world points map into it.
  EXPECT_NE(at(a, b), 0.0);
  EXPECT_NE(at(c, d), 0.0);
  std::int64_t ix, iy;
  kx::toabs(10.0, 0.0, ix, iy, 1);
  EXPECT_EQ((std::array<std::int64_t, 2>{ix, iy}), (std::array<std::int64_t, 2>{a, b}));
  kx::toabs(0.0, 500.0, ix, iy, 1);
  EXPECT_EQ((std::array<std::int64_t, 2>{ix, iy}), (std::array<std::int64_t, 2>{c, d}));
  // Labels stand left of the frame and below it.
  bool left = false, below = false;
  // The slack of two pixels and one line keeps pixels right beside the frame from passing as
  // labels.
  for (const Point& p : drawn()) {
    left = left || (p.first > a && p.first < c && p.second < b - 2);
    below = below || (p.first > c + 1 && p.second > b && p.second < d);
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(below);
}

TEST_F(PlotText, AxisThreeDrawsOnlyTheBorderAndInwardTicks) {
  open_text(400, 500);
  kx::defworld(0, 10.0, 0.0, 0.0, 500.0, 1);
  std::int64_t nx = 0, ny = 0;
  kx::axis_3(nx, ny, 0, 0, "X", "TITLE", false, 1);
  // The border, ticks of 400/80 = 5 lines and 500/100 = 5 pixels inward, the zero lines on the
  // window edges, and no text.
  for (const Point& p : drawn()) {
    // Ticks start on the border and reach 5 further in: 1 + 5 = 6 at the low edges, 400 - 5 = 395
    // and 500 - 5 = 495 at the high ones.
    const bool near_edge = p.first <= 6 || p.first >= 395 || p.second <= 6 || p.second >= 495;
    EXPECT_TRUE(near_edge) << p.first << "," << p.second;
  }
}

// ---- histograms ------------------------------------------------------------------------------

TEST(Histogram, OutlineOfBars) {
  const std::vector<double> x = {4, 7, 2}, y = {1, 2, 3};
  std::vector<double> xh(10), yh(10);
  std::int64_t nh = 0;
  // A bar adds three points and the outline one more, so n bars need 3n + 1 = 10 entries. Bar
  // edges lie half a spacing from the positions, 0.5 to 1.5 for the first, and the outline drops
  // to 0 between bars.
  kx::tohist(x, y, 3, xh, yh, nh, 10);
  EXPECT_EQ(nh, 10);
  EXPECT_EQ(xh, (std::vector<double>{0, 4, 4, 0, 7, 7, 0, 2, 2, 0}));
  EXPECT_EQ(yh, (std::vector<double>{0.5, 0.5, 1.5, 1.5, 1.5, 2.5, 2.5, 2.5, 3.5, 3.5}));
}

TEST(HistogramDeath, TooFewPointsOrTooSmallArrays) {
  const std::vector<double> x = {4, 7, 2}, y = {1, 2, 3};
  std::vector<double> xh(10), yh(10);
  std::int64_t nh = 0;
  // One entry fewer than 3n + 1 ends the process with status 1, and so does a single position,
  // which has no neighbour to give a bar width. EXPECT_EXIT runs the call in a child process, so
  // the test itself goes on.
  EXPECT_EXIT(kx::tohist(x, y, 3, xh, yh, nh, 9), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(kx::tohist(x, y, 1, xh, yh, nh, 10), ::testing::ExitedWithCode(1), "");
}

TEST_F(PlotText, HistogramPlotFitsItsWorld) {
  open_text(400, 500);
  std::vector<double> x = {3, 8, 5, 1}, y = {0, 20, 60, 100};
  // Equal lower and upper limits ask for fitted ones. Here x is fitted to 0..8, since the outline
  // returns to 0 although the smallest value is 1, and the 5 % margin of 0.4 gives -0.4..8.4.
  // Along y the span is 133.33, so the limits become -23.33 and 123.33.
  double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
  std::int64_t ierr = 9;
  kx::disp_hist2(x, y, 4, "H", "POS", "N", ymin, ymax, xmin, xmax, true, 1000, 1, ierr);
  EXPECT_EQ(ierr, 0);
  // The outline spans half a bin spacing ((100 - 0) / 3, taken from the ends) beyond the first
  // and the last position; the margin adds 5 % of that span on each side.
  const double b = 100.0 / 3.0 / 2.0, lo = -b, hi = 100.0 + b, span = hi - lo;
  EXPECT_NEAR(ymin, lo - 0.05 * span, 1e-9);
  EXPECT_NEAR(ymax, hi + 0.05 * span, 1e-9);
  EXPECT_NEAR(xmin, -0.4, 1e-9);
  EXPECT_NEAR(xmax, 8.4, 1e-9);
  EXPECT_FALSE(drawn().empty());

  open_text(400, 500);
  std::vector<double> cx = {0, 1}, cy = {0, 100};
  ymin = ymax = 0;
  // These x limits differ, so they are used as given and widened by 5 % of 200, which puts -10 and
  // 210 into the stored world.
  xmin = 0;
  xmax = 200;
  kx::disp_hist(cx, cy, 2, "", "", "", ymin, ymax, xmin, xmax, false, 0, 1, ierr);
  EXPECT_DOUBLE_EQ(kx::graph.worlds[1][0][0], 210.0);  // stored world 1: x from the top
  EXPECT_DOUBLE_EQ(kx::graph.worlds[1][0][2], -10.0);
  EXPECT_EQ(ymin, 0.0);  // disp_hist returns no fitted limits
  std::int64_t a, b2, c, d;
  // Unlike axis_0, the plot hands back the full window instead of leaving the frame current.
  kx::getawindow(0, a, b2, c, d, 1);
  EXPECT_EQ((std::array<std::int64_t, 4>{a, b2, c, d}), (std::array<std::int64_t, 4>{1, 1, 400, 500}));
}

TEST_F(PlotText, CurvePlotsLeaveTheCallersArrays) {
  for (int which = 0; which < 3; ++which) {
    open_text(400, 500);
    const std::vector<double> x0 = {3, 8, 5, 1}, y0 = {0, 20, 60, 100};
    // The plot routines get copies, which are compared exactly with the originals afterwards. Any
    // scaling or shifting for the plot must therefore happen in arrays of their own.
    std::vector<double> x = x0, y = y0;
    double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
    std::int64_t ierr = 9;
    if (which == 0) kx::disp_hist(x, y, 4, "C", "POS", "N", ymin, ymax, xmin, xmax, false, 0, 1, ierr);
    if (which == 1) kx::disp_hist2(x, y, 4, "C", "POS", "N", ymin, ymax, xmin, xmax, false, 0, 1, ierr);
    if (which == 2) kx::disp_hist3(x, y, 4, "C", "POS", "N", ymin, ymax, xmin, xmax, false, 0, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(x, x0) << which;
    EXPECT_EQ(y, y0) << which;
    EXPECT_FALSE(drawn().empty());
  }
}
}  // namespace
