// Markers and PLT curves drawn on a display window, checked as the device requests they make
// (a recorder takes the place of the device), the header summary line and the tile areas of a
// large image.
#include "display/disp_markers.h"
#include "display/disp_plot.h"
#include "display/disp_save.h"
#include "display/displib2.h"

#include "imagefile/idat_lib.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Call = kx::IdDrawCall;
using Calls = std::vector<Call>;

// These helpers build the requests a test expects, to be compared with the recorded ones field by
// field. Numbers that a figure has no use for are 0, two for a point and one for a circle.
Call line(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, const std::string& colour = "RED") {
  return {"LINE", a, b, c, d, colour};
}
Call point(std::int64_t a, std::int64_t b, const std::string& colour = "RED") { return {"POINT", a, b, 0, 0, colour}; }
Call box(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, const std::string& colour = "RED") {
  return {"BOX", a, b, c, d, colour};
}
Call circ(std::int64_t a, std::int64_t b, std::int64_t r, const std::string& colour = "RED") {
  return {"CIRC", a, b, r, 0, colour};
}

// A 512 x 512 window 1 whose drawing requests are recorded; pauses answered from a file of
// empty lines; the installation's logical names for the help files.
class Recorded : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = kx::disp_module_devices;
    kx::disp_module_devices.nxpixel[0] = 512;
    kx::disp_module_devices.nypixel[0] = 512;
    kx::disp_module_devices.numgrey = 256;
    // From here on the drawing calls are written to this fixture's list. The pointer must be
    // cleared before the fixture goes, or later drawing would write to a destroyed vector.
    kx::id_draw_recorder = &calls;
    const char* root = std::getenv("KORVEX_ROOT");
    had_root_ = root != nullptr;
    // The value is copied before setenv, since the pointer from getenv may no longer hold after
    // the variable is changed.
    if (root) old_root_ = root;
    setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    // The process number keeps test processes that run at the same time out of each other's
    // directory, which TearDown removes.
    dir = fs::path(testing::TempDir()) / ("kx_plot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path returns = dir / "returns";
    std::ofstream(returns) << std::string(200, '\n');
    // The stream is flushed before descriptor 0 is exchanged beneath it, and the old input is kept
    // as a duplicate for TearDown. Once 0 refers to the file of empty lines, the descriptor it was
    // opened with is no longer needed.
    std::fflush(stdin);
    stdin_ = ::dup(0);
    const int fd = ::open(returns.c_str(), O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
  }
  // Undoes SetUp in full: standard input, recorder, device administration, environment and
  // directory are shared by the whole process, and whatever stayed changed would reach the next
  // test.
  void TearDown() override {
    ::dup2(stdin_, 0);
    ::close(stdin_);
    kx::id_draw_recorder = nullptr;
    kx::disp_module_devices = saved_;
    if (had_root_)
      setenv("KORVEX_ROOT", old_root_.c_str(), 1);
    else
      unsetenv("KORVEX_ROOT");
    // With an error code remove_all reports a failure instead of throwing, so a leftover file does
    // not fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // Writes the file with its extension but returns the name without it, because disp_plot adds
  // ".plt" itself, as its messages show.
  std::string plt(const std::string& name, const std::string& text) {
    const fs::path p = dir / (name + ".plt");
    std::ofstream(p) << text;
    return (dir / name).string();
  }
  // disp_plot of the file at magnification 1 with image pixel (1, 1) at window (1, 1), the
  // whole of a 512 x 512 image shown; the print-out comes back.
  std::string plot(const std::string& file, std::int64_t loc, std::string& colour, std::string& marker,
                   std::int64_t& ierr, std::int64_t ixlast = 512) {
    // The list starts empty for each plot, so a test can call this repeatedly and compare the
    // whole list. The colour and marker are references, and disp_plot may change them for the next
    // call.
    calls.clear();
    testing::internal::CaptureStdout();
    kx::disp_plot(file, loc, 1.0, 1, 1, 1, 1, ixlast, 512, colour, marker, 1, ierr);
    return testing::internal::GetCapturedStdout();
  }

  Calls calls;
  fs::path dir;

 private:
  kx::DispDevices saved_;
  bool had_root_ = false;
  std::string old_root_;
  int stdin_ = -1;
};

// Order and repetition are lost in the set, which suits figures whose points may be drawn twice. A
// request that is not a point fails the check here.
std::set<std::pair<std::int64_t, std::int64_t>> points_of(const Calls& calls) {
  std::set<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& c : calls) {
    EXPECT_EQ(c.op, "POINT");
    out.insert({c.a, c.b});
  }
  return out;
}

// The line steps along its longer direction, one point a step with both ends included, and the
// other coordinate follows.
TEST_F(Recorded, LinesOfPointsAsTheExamplesGiveThem) {
  std::int64_t ierr = 0;
  kx::ddrawaline(10, 10, 10, 20, "RED", 1, ierr);
  Calls want;
  for (std::int64_t y = 10; y <= 20; ++y) want.push_back(point(10, y));
  EXPECT_EQ(calls, want);

  calls.clear();
  kx::ddrawaline(10, 10, 12, 20, "RED", 1, ierr);
  // The line number is 10 + 2 * (y - 10) / 10 with the fraction dropped: y = 14 gives 10.8, still
  // 10, y = 15 gives 11, and 12 is reached at the last point alone.
  const std::int64_t lines[] = {10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 12};
  want.clear();
  for (std::int64_t y = 10; y <= 20; ++y) want.push_back(point(lines[y - 10], y));
  EXPECT_EQ(calls, want);

  calls.clear();
  kx::ddrawaline(20, 10, 10, 12, "RED", 1, ierr);
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls.front(), point(20, 10));
  EXPECT_EQ(calls[5], point(15, 11));
  EXPECT_EQ(calls.back(), point(10, 12));

  // Points outside the window are left out.
  calls.clear();
  kx::ddrawaline(3, -2, 3, 2, "RED", 1, ierr);
  EXPECT_EQ(calls, (Calls{point(3, 1), point(3, 2)}));
}

TEST_F(Recorded, CirclesOfPointsClippedAtTheWindowCorner) {
  std::int64_t ierr = 0;
  kx::ddrawacirc(5, 5, 10, "RED", 1, ierr);
  // The points of the circle by its definition, those inside the window.
  std::set<std::pair<std::int64_t, std::int64_t>> want;
  // 0.7071 is the cosine of 45 degrees, so c = 7 is where the arcs meet. For each t from -7 to 7
  // the distance d is the rounded root of 100 - t * t, and four mirrored points come from it: t =
  // 0 gives d = 10 and the points (5, 15), (5, -5), (15, 5) and (-5, 5), of which two are inside
  // the window.
  const std::int64_t c = std::lround(0.7071 * 10);
  for (std::int64_t t = -c; t <= c; ++t) {
    const std::int64_t d = std::lround(std::sqrt(100.0 - double(t * t)));
    for (auto p : {std::pair{5 + t, 5 + d}, std::pair{5 + t, 5 - d}, std::pair{5 + d, 5 + t}, std::pair{5 - d, 5 + t}})
      if (p.first >= 1 && p.second >= 1) want.insert(p);
  }
  EXPECT_EQ(points_of(calls), want);
  // Checks the expected set itself, so that a slip in the loop above cannot agree with an equally
  // empty or unclipped drawing.
  EXPECT_TRUE(want.count({15, 5}) && want.count({5, 15}) && !want.count({-5, 5}));
  for (const auto& call : calls) EXPECT_TRUE(call.a >= 1 && call.b >= 1);

  calls.clear();
  // Radius 0 leaves one step, t = 0 with d = 0, whose four mirrored points all fall on the centre.
  // A negative radius draws nothing.
  kx::ddrawacirc(100, 200, 0, "RED", 1, ierr);
  EXPECT_EQ(calls, Calls(4, point(100, 200)));
  calls.clear();
  kx::ddrawacirc(100, 200, -1, "RED", 1, ierr);
  EXPECT_TRUE(calls.empty());
  // The quarter circle lies towards lower lines and pixels: t runs from -1 to 0, and d is 2 both
  // times, as the root of 3 rounds to 2. No clear is needed before it, since the call above left
  // the list empty.
  kx::ddrawaqcirc(100, 100, 2, "RED", 1, ierr);
  EXPECT_EQ(calls, (Calls{point(99, 98), point(100, 98), point(98, 99), point(98, 100)}));
}

TEST_F(Recorded, FiguresAsTheirTablesGiveThem) {
  std::int64_t ierr = 7;
  const std::int64_t xs[] = {10, 20, 30}, ys[] = {11, 21, 31};
  // Three corners give three lines, the last one leading back to the first corner.
  kx::ddrawanbox(xs, ys, 0, 3, "RED", 1, ierr);
  EXPECT_EQ(calls, (Calls{line(10, 11, 20, 21), line(20, 21, 30, 31), line(30, 31, 10, 11)}));
  EXPECT_EQ(ierr, 0);

  struct Case {
    const char* what;
    std::function<void(std::int64_t&)> draw;
    Calls want;
  };
  // The two coordinates differ, so a figure drawn with line and pixel exchanged does not match.
  const std::int64_t X = 50, Y = 60;
  // The expected lists fix the order of the requests as well as their ends, so a routine that
  // draws the same figure in another order fails. Filled figures are built from a few large
  // requests: the filled circle of size 2 is its centre and the circles of radius 1 and 2, and the
  // filled triangle is lines and boxes that widen in steps. A filled rectangle whose first line is
  // beyond its last draws nothing.
  const Case cases[] = {
      {"rect", [](std::int64_t& e) { kx::ddrawarect(1, 2, 3, 4, "RED", 1, e); },
       {line(1, 2, 1, 4), line(1, 4, 3, 4), line(3, 2, 3, 4), line(1, 2, 3, 2)}},
      {"filled rect of one line", [](std::int64_t& e) { kx::ddrawafrect(5, 2, 5, 9, "RED", 1, e); }, {line(5, 2, 5, 9)}},
      {"filled rect upside down", [](std::int64_t& e) { kx::ddrawafrect(6, 2, 5, 9, "RED", 1, e); }, {}},
      {"star", [&](std::int64_t& e) { kx::ddrawastar(X, Y, "RED", 1, e); },
       {line(X - 3, Y - 2, X + 3, Y + 2), line(X - 3, Y + 2, X + 3, Y - 2), line(X, Y - 3, X, Y + 3)}},
      {"cross", [&](std::int64_t& e) { kx::ddrawacross(X, Y, 2, "RED", 1, e); },
       {line(X - 2, Y, X + 2, Y), line(X, Y - 2, X, Y + 2)}},
      {"x", [&](std::int64_t& e) { kx::ddrawax(X, Y, 2, "RED", 1, e); },
       {line(X - 2, Y - 2, X + 2, Y + 2), line(X - 2, Y + 2, X + 2, Y - 2)}},
      {"y", [&](std::int64_t& e) { kx::ddraway(X, Y, 2, "RED", 1, e); },
       {line(X - 2, Y - 2, X, Y), line(X - 2, Y + 2, X, Y), line(X, Y, X + 2, Y)}},
      {"diamond", [&](std::int64_t& e) { kx::ddrawadiamond(X, Y, 2, "RED", 1, e); },
       {line(X - 2, Y, X, Y + 2), line(X, Y + 2, X + 2, Y), line(X + 2, Y, X, Y - 2), line(X, Y - 2, X - 2, Y)}},
      {"filled circle", [&](std::int64_t& e) { kx::ddrawafcirc(X, Y, 2, "RED", 1, e); },
       {point(X, Y), circ(X, Y, 1), circ(X, Y, 2)}},
      {"triangle", [&](std::int64_t& e) { kx::ddrawatriangle(X, Y, "RED", 1, e); },
       {line(X - 3, Y, X + 3, Y - 3), line(X - 3, Y, X + 3, Y + 3), line(X + 3, Y - 3, X + 3, Y + 3)}},
      {"filled triangle", [&](std::int64_t& e) { kx::ddrawaftriangle(X, Y, "RED", 1, e); },
       {line(X - 3, Y, X - 2, Y), box(X - 1, Y - 1, X, Y + 1), box(X + 1, Y - 2, X + 2, Y + 2),
        line(X + 3, Y - 3, X + 3, Y + 3)}},
      {"delta", [&](std::int64_t& e) { kx::ddrawadelta(X, Y, "RED", 1, e); },
       {line(X - 3, Y - 3, X - 3, Y + 3), line(X - 3, Y - 3, X + 3, Y), line(X - 3, Y + 3, X + 3, Y)}},
      {"filled delta", [&](std::int64_t& e) { kx::ddrawafdelta(X, Y, "RED", 1, e); },
       {line(X - 3, Y - 3, X - 3, Y + 3), box(X - 2, Y - 2, X - 1, Y + 2), box(X, Y - 1, X + 1, Y + 1),
        line(X + 2, Y, X + 3, Y)}},
      {"percent", [&](std::int64_t& e) { kx::ddrawaperc(X, Y, "RED", 1, e); },
       {line(X - 3, Y - 3, X - 3, Y - 2), line(X - 2, Y - 3, X - 2, Y - 2), line(X + 2, Y + 2, X + 2, Y + 3),
        line(X + 3, Y + 2, X + 3, Y + 3), line(X + 2, Y - 3, X - 3, Y + 2), line(X + 3, Y - 3, X - 3, Y + 3),
        line(X + 3, Y - 2, X - 2, Y + 3)}},
      {"number sign", [&](std::int64_t& e) { kx::ddrawanums(X, Y, "RED", 1, e); },
       {line(X - 1, Y - 3, X - 1, Y + 3), line(X + 1, Y - 3, X + 1, Y + 3), line(X - 3, Y - 1, X + 3, Y - 1),
        line(X - 3, Y + 1, X + 3, Y + 1)}},
      {"lying hourglass", [&](std::int64_t& e) { kx::ddrawasandw(X, Y, 1, 2, "RED", 1, e); },
       {point(X, Y), line(X - 2, Y - 2, X + 2, Y - 2), line(X - 2, Y + 2, X + 2, Y + 2),
        line(X - 1, Y - 1, X + 1, Y - 1), line(X - 1, Y + 1, X + 1, Y + 1)}},
  };
  for (const auto& c : cases) {
    calls.clear();
    std::int64_t e = 5;
    c.draw(e);
    EXPECT_EQ(calls, c.want) << c.what;
  }

  // The filled diamond of S = 3: the centre and twelve lines; the hourglass of S = 3: the
  // centre and six lines of constant line number, the outer ones 7 pixels long.
  calls.clear();
  // Three nested outlines of four lines each, from size 3 down to size 1, follow the centre point:
  // 1 + 3 * 4 = 13 requests. The first and the last line checked belong to the outermost and the
  // innermost outline.
  kx::ddrawafdiamond(X, Y, 3, "RED", 1, ierr);
  ASSERT_EQ(calls.size(), 13u);
  EXPECT_EQ(calls[0], point(X, Y));
  EXPECT_EQ(calls[1], line(X - 3, Y, X, Y + 3));
  EXPECT_EQ(calls[12], line(X, Y - 1, X - 1, Y));
  calls.clear();
  // With 0 in place of the 1 of the lying hourglass the lines keep their line number, which the
  // loop checks as a equal to c. There are two for each distance 3, 2 and 1 from the centre, so 1
  // + 2 * 3 = 7 requests; the outer ones run from Y - 3 to Y + 3.
  kx::ddrawasandw(X, Y, 0, 3, "RED", 1, ierr);
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[1], line(X - 3, Y - 3, X - 3, Y + 3));
  EXPECT_EQ(calls[2], line(X + 3, Y - 3, X + 3, Y + 3));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(calls[i].a, calls[i].c);
}

TEST_F(Recorded, PlotOfMarkerWordsAndTheClosedPolyline) {
  // The third number of a line is the location, so location 1 has three points and location 2 has
  // one; the title line is passed over. The fraction is dropped: 100.5 200.5 is drawn at (100,
  // 200).
  const std::string file = plt("picks", "a title line\n 100.5 200.5 1\n 120 210 1 0 4\n 5 5 2\n 130 180 1\n");
  std::string colour = "GREEN", marker = "LINE";
  std::int64_t ierr = 9;
  plot(file, 1, colour, marker, ierr);
  EXPECT_EQ(ierr, 0);
  // The first position has nothing to be joined to and becomes a point. Each later one is joined
  // to the position before it, and the last is joined back to the first.
  EXPECT_EQ(calls, (Calls{point(100, 200, "GREEN"), line(100, 200, 120, 210, "GREEN"),
                          line(120, 210, 130, 180, "GREEN"), line(130, 180, 100, 200, "GREEN")}));
  EXPECT_EQ(marker, "LINE");

  marker = "+";
  plot(file, 1, colour, marker, ierr);
  EXPECT_EQ(calls.size(), 6u);  // three crosses, no closing line
  EXPECT_EQ(calls[0], line(97, 200, 103, 200, "GREEN"));

  // A circle of the fifth number where the line has one, then the point; points outside the
  // shown part of the image are skipped but found.
  marker = "ARC";
  // The shown part now ends at 110, which leaves out the points at 120 and 130. The status is
  // still 0, because the location was found in the file.
  plot(file, 1, colour, marker, ierr, 110);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(calls, (Calls{point(100, 200, "GREEN")}));
  plot(file, 1, colour, marker, ierr);
  EXPECT_EQ(calls, (Calls{point(100, 200, "GREEN"), circ(120, 210, 4, "GREEN"), point(120, 210, "GREEN"),
                          point(130, 180, "GREEN")}));
  marker = "R";
  // Location 2 has the single point (5, 5), and the box reaches 3 to either side: 2 to 8.
  plot(file, 2, colour, marker, ierr);
  EXPECT_EQ(calls, (Calls{box(2, 2, 8, 8, "GREEN")}));

  // Numbers far beyond any window are points outside it.
  marker = "POINT";
  // Converting 1e300 straight to a 64-bit integer is undefined in C++, so such values must be
  // limited before the conversion. The ordinary last line shows that reading goes on after them.
  plot(plt("far", " 1e30 5 1\n 5 -1e300 1\n 1e300 1 1e300\n 6 7 1\n"), 1, colour, marker, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(calls, (Calls{point(6, 7, "GREEN")}));
}

TEST_F(Recorded, ClassModeWithItsLegend) {
  // In this mode the fifth number is the class, and it picks marker and colour. Class 9 comes
  // twice, at the second and the last point.
  const std::string file = plt("classes",
                               " 10 10 1 0 1\n 20 20 1 0 9\n 30 30 1 0 16\n 40 40 1 0 17\n 50 50 1 0 121\n"
                               " 60 60 1 0 300\n 70 70 1 0 1500\n 80 80 1 0 9\n");
  // Blank-padded words must be accepted, and the plot writes its results back into the same
  // strings.
  std::string colour(7, ' '), marker = "CLASS_MARKERS   ";
  std::int64_t ierr = 9;
  const std::string out = plot(file, 1, colour, marker, ierr);
  EXPECT_EQ(ierr, 0);
  const std::string red = "RED    ", white = "WHITE  ";
  Calls want = {line(7, 7, 13, 13, red), line(7, 13, 13, 7, red),      // 1: red X
                line(17, 20, 23, 20, red), line(20, 17, 20, 23, red),  // 9: red cross
                line(27, 30, 33, 30, white), line(30, 27, 30, 33, white),  // 16: white cross
                line(37, 38, 43, 42, red), line(37, 42, 43, 38, red), line(40, 37, 40, 43, red),  // 17: star
                line(47, 47, 53, 53, red), line(47, 53, 53, 47, red), box(47, 47, 53, 53, red)};  // 121
  ASSERT_GE(calls.size(), want.size());
  // The order of the file is the order of drawing, so the classes with a marker form the start of
  // the list. What follows are the numbers written as text, which are counted below instead of
  // compared.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + static_cast<long>(want.size())), want);
  // 300 and 1500 are written as their numbers (three and four cells along line 60 and 70),
  // then class 9 again.
  std::size_t cells300 = 0, cells1500 = 0;
  for (const auto& c : calls) {
    // A character cell is written as a small image, and its first line is 4 above the point: 60 -
    // 4 = 56 and 70 - 4 = 66. One request a digit gives 3 and 4.
    if (c.op == "WWINDOW" && c.a == 56) ++cells300;
    if (c.op == "WWINDOW" && c.a == 66) ++cells1500;
  }
  EXPECT_EQ(cells300, 3u);
  EXPECT_EQ(cells1500, 4u);
  EXPECT_EQ(calls.back(), line(80, 77, 80, 83, red));

  const std::string stars = "          " + std::string(47, '*') + "\n";
  // Each class has one row, in the order of its first appearance, so the second 9 adds none. The
  // row of 300 has no colour, and 1500, though drawn, has no row.
  const std::string legend =
      "\n" + stars +
      "          *   CLASS #  *       MARKERS      *   COLOR   *\n" + stars +
      "          *        1   *         X          *  RED      *\n"
      "          *        9   *         +          *  RED      *\n"
      "          *       16   *         +          *  WHITE    *\n"
      "          *       17   *       STAR         *  RED      *\n"
      "          *      121   *     WINDOW & X     *  RED      *\n"
      "          *      300   *      CLASS #       *           *\n" +
      stars + "\n";
  EXPECT_NE(out.find(legend), std::string::npos) << out;
  // The marker comes back changed, so a caller that wants class markers again has to set the word
  // again before the next plot.
  EXPECT_EQ(marker.substr(0, 8), "MIXTURE ");
  EXPECT_EQ(colour, "       ");  // the colour of the legend's last row
}

TEST_F(Recorded, MixtureCyclesThroughTheEightColours) {
  std::string text;
  // Nine points for eight colours, all of location 4: the ninth shows whether the colours start
  // over.
  for (int i = 1; i <= 9; ++i) text += " " + std::to_string(10 * i) + " 100 4\n";
  const std::string file = plt("mixture", text);
  std::string colour(7, ' '), marker = "MIXTURE";
  std::int64_t ierr = 9;
  const std::string out = plot(file, 4, colour, marker, ierr);
  EXPECT_EQ(ierr, 0);
  // An X is two lines, so point i owns requests 2 * i and 2 * i + 1; the first of them carries
  // both the colour and the position to compare.
  ASSERT_EQ(calls.size(), 18u);
  const char* colours[] = {"RED    ", "BLUE   ", "GREEN  ", "YELLOW ", "CYAN   ",
                           "MAGENDA", "BLACK  ", "WHITE  ", "RED    "};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(calls[2 * i].color, colours[i]);
    EXPECT_EQ(calls[2 * i], line(10 * std::int64_t(i + 1) - 3, 97, 10 * std::int64_t(i + 1) + 3, 103, colours[i]));
  }
  // The spelling MAGENDA is what the program prints and hands to the device, so the tests must
  // keep it. The legend stops after eight rows, as the ninth point only repeats a colour.
  EXPECT_NE(out.find("          *        6   *         X          *  MAGENDA  *\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("*        9   *"), std::string::npos);
}

TEST_F(Recorded, RefusalsOfThePlot) {
  struct Case {
    const char* text;
    const char* marker;
    std::int64_t loc;
    const char* message;
  };
  // The rows differ in how far the plot gets: a location the file does not have, lines too short
  // for a location, lines without the fifth number that class markers need, and a fifth number of
  // 0, since classes count from 1.
  const Case cases[] = {
      {" 1 1 1\n 2 2 2\n", "X", 3, "\n\n **ERROR: Cannot find location # 3 in "},
      {" 1 1\n", "X", 1, "\n\n\n **ERROR: File does not contain coordinates\n\n"},
      {" 1 1 1\n", "CLASS_MARKERS", 1,
       "\n\n **ERROR: File does not contain coordinates\n          and classification data"},
      {" 1 1 1 0 0\n", "CLASS_MARKERS", 1, "\n\n  **ERROR: Wrong class number found\n           Class number: 0\n"},
  };
  for (const auto& c : cases) {
    const std::string file = plt("bad", c.text);
    // Both strings are set anew for each row because the plot may change them.
    std::string colour = "RED", marker = c.marker;
    std::int64_t ierr = 0;
    const std::string out = plot(file, c.loc, colour, marker, ierr);
    EXPECT_EQ(ierr, 1) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
  // The location message and the open failure name the file with ".plt".
  std::string colour = "RED", marker = "X";
  std::int64_t ierr = 0;
  std::string out = plot(plt("two", " 1 1 1\n 2 2 2\n"), 3, colour, marker, ierr);
  EXPECT_NE(out.find("**ERROR: Cannot find location # 3 in " + (dir / "two.plt").string() + "\n"), std::string::npos);
  out = plot((dir / "missing").string(), 1, colour, marker, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(out.find("\n **ERROR: Cannot open PLT with coordinates\n          File = " + (dir / "missing.plt").string() +
                     "\n\n"),
            std::string::npos)
      << out;
}

TEST(HeaderSummary, LineOfTheExampleAndAMonthOutsideTheYear) {
  kx::Idat h;
  kx::put_idat_img_size_2d(h, 512, 512);
  kx::put_into_idat_type(h, "REAL");
  // The seconds, minutes and hours are single digits, which the line must fill up to two, as in
  // 09:05:03; the day stays a plain 5.
  const std::pair<const char*, std::int64_t> values[] = {{"IMN", 1},   {"NDAY", 5},    {"NMONTH", 1},
                                                         {"NYEAR", 2020}, {"NHOUR", 9}, {"NMINUT", 5}, {"NSEC", 3}};
  for (const auto& [label, v] : values) kx::put_into_idat(h, label, double(v), v);
  EXPECT_EQ(kx::datpr_ds_line(h), "Size: 512,512  Loc: 1  Type: REAL  Cre.Date: 5-Jan-2020 09:05:03");
  kx::put_into_idat(h, "NMONTH", 13.0, 13);
  kx::put_into_idat(h, "NDAY", 25.0, 25);
  kx::put_into_idat(h, "IMN", 12345.0, 12345);
  // The escapes keep the question marks from forming the trigraph for a tilde together with the
  // hyphen; the text compared is three plain question marks. Month 13 and, below, month 0 cover
  // both sides of the valid range.
  EXPECT_EQ(kx::datpr_ds_line(h), "Size: 512,512  Loc: 12345  Type: REAL  Cre.Date: 25-?\?\?-2020 09:05:03");
  kx::put_into_idat(h, "NMONTH", 0.0, 0);
  EXPECT_NE(kx::datpr_ds_line(h).find("-?\?\?-"), std::string::npos);
}

TEST(TileArea, AsTheTileNumberGivesIt) {
  struct Case {
    double scale;
    std::int64_t nx, ny, ixw, iyw, iorig, n, ncol, ixs, ixe, iys, iye;
  };
  // A tile covers the window size divided by the scale: 512 / 0.5 = 1024 image pixels. An overlap
  // of 12 window pixels is 24 in the image, so tiles start 1000 apart. Tile 6 of 3 columns is row
  // 1, column 2, counted from 0: its lines run from 1001 to 2024, cut to 2000, and its columns
  // would start at 2001, beyond the 1500 there are, so the last comes before the first.
  const Case cases[] = {
      {1.0, 2000, 2000, 512, 512, 0, 5, 3, 513, 1024, 513, 1024},   // row 1, column 1
      {0.5, 2000, 2000, 512, 512, 12, 1, 3, 1, 1024, 1, 1024},
      {0.5, 2000, 1500, 512, 512, 12, 6, 3, 1001, 2000, 2001, 1500},
      {1.0, 100, 100, 512, 512, 0, 1, 1, 1, 100, 1, 100},
  };
  for (const auto& c : cases) {
    // Both starting values are the opposite of what is expected, so the checks show that the call
    // sets the flag and clears the status. The status is 0 even for the tile whose columns lie
    // outside the image, so a caller has to compare the limits itself.
    bool first = false;
    std::int64_t ixs = 0, ixe = 0, iys = 0, iye = 0, ierr = 1;
    kx::scan_imag(first, c.scale, c.nx, c.ny, c.ixw, c.iyw, c.iorig, c.n, 0, c.ncol, ixs, ixe, iys, iye, ierr);
    EXPECT_TRUE(first);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ((std::vector<std::int64_t>{ixs, ixe, iys, iye}), (std::vector<std::int64_t>{c.ixs, c.ixe, c.iys, c.iye}))
        << c.n;
  }
}

}  // namespace
