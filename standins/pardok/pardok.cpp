// pardok: the density profile along a line of one image of a pair.
//
// Questions, in order: the pair with its location ("name,location"; without ",location" the first
// image), the name of the profile PLT file, the start and the end point as "row,column". Rows are
// the image's lines (1 to IXLP, from the top), columns the pixels of a line (1 to IYLP, from the
// left). The profile holds the max(|row difference|, |column difference|) + 1 pixels nearest to the
// line, from the start point on (halves rounded up), written as three label lines and one line
// "density i 1" per pixel, i counted from 1. A pair that cannot be read, a location or a point
// outside the picture ends the run with "**ERROR" and exit status 1; no profile file is written
// then.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "kit/standin.h"

namespace pardok {

struct Point {
  std::int64_t row = 0, column = 0;
};

// Whether the point lies in a picture of `lines` lines of `pixels` pixels; `why` says otherwise.
bool inside(const Point& p, std::int64_t lines, std::int64_t pixels, std::string& why) {
  if (p.row >= 1 && p.row <= lines && p.column >= 1 && p.column <= pixels) return true;
  why = "The point " + std::to_string(p.row) + "," + std::to_string(p.column) +
        " is outside the picture (rows 1 to " + std::to_string(lines) + ", columns 1 to " + std::to_string(pixels) + ")";
  return false;
}

// The pixels nearest to the line from `from` to `to`: one per step along the longer direction.
std::vector<Point> linePixels(const Point& from, const Point& to) {
  const std::int64_t dr = to.row - from.row, dc = to.column - from.column;
  const std::int64_t steps = std::max(std::llabs(dr), std::llabs(dc));
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(steps + 1));
  // i x d / steps rounded, halves up, in whole numbers: floor((2 i d + steps) / (2 steps)).
  auto along = [steps](std::int64_t i, std::int64_t d) {
    if (steps == 0) return std::int64_t{0};
    const std::int64_t n = 2 * i * d + steps, m = 2 * steps;
    return n >= 0 ? n / m : -((-n + m - 1) / m);
  };
  for (std::int64_t i = 0; i <= steps; ++i) out.push_back({from.row + along(i, dr), from.column + along(i, dc)});
  return out;
}

}  // namespace pardok

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A whole number and nothing else.
bool wholeNumber(const std::string& text, std::int64_t& value) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || end != t.c_str() + t.size()) return false;
  value = v;
  return true;
}

pardok::Point point(standin::Run& run, const std::string& code) {
  const std::string text = run.answer(code);
  const std::size_t comma = text.find(',');
  pardok::Point p;
  if (comma == std::string::npos || !wholeNumber(text.substr(0, comma), p.row) ||
      !wholeNumber(text.substr(comma + 1), p.column))
    run.fail("The point \"" + text + "\" is not given as row,column");
  return p;
}

void profile(standin::Run& run) {
  // The pair and its location.
  const std::string input = run.answer("INPUT_FILE");
  std::string name = trimmed(input);
  std::int64_t location = 1;
  const std::size_t comma = name.rfind(',');
  if (comma != std::string::npos) {
    if (!wholeNumber(name.substr(comma + 1), location))
      run.fail("The location in \"" + input + "\" is not a whole number");
    name = trimmed(name.substr(0, comma));
  }
  if (name.empty()) run.fail("No input file given");
  const std::string plt = trimmed(run.answer("PROFILE_FILE"));
  if (plt.empty()) run.fail("No profile file given");
  const pardok::Point from = point(run, "START_POINT");
  const pardok::Point to = point(run, "END_POINT");

  kx::Idat idat;
  idat.idat(99) = 1;   // read only: the input is never changed
  std::string type = "    ";
  std::int64_t num = 0, lbuf = 0;
  kx::openim(num, name, idat, lbuf, "OLD", type);
  if (num == 0) run.fail("Cannot open the image pair " + name);
  const std::int64_t lines = idat.idat(13), pixels = idat.idat(14), images = idat.idat(2) + 1;
  auto close = [&]() {
    if (num != 0) kx::closeim(num, idat);
  };
  if (location < 1 || location > images) {
    close();
    run.fail("Location " + std::to_string(location) + " is outside the file " + name + " (1 to " +
             std::to_string(images) + ")");
  }
  std::string why;
  if (!pardok::inside(from, lines, pixels, why) || !pardok::inside(to, lines, pixels, why)) {
    close();
    run.fail(why);
  }
  const bool complex = trimmed(type) == "COMP";
  const std::int64_t count = lines * pixels * (complex ? 2 : 1);
  std::vector<double> data;
  if (!kx::ea_try_alloc(data, std::max(count, lbuf))) {
    close();
    run.fail("Not enough memory for one image of " + name);
  }
  kx::read_imag(num, location, type, idat, data);
  if (num == 0) run.fail("Cannot read location " + std::to_string(location) + " of " + name);
  kx::closeim(num, idat);

  std::vector<double> density, index;
  for (const pardok::Point& p : pardok::linePixels(from, to)) {
    const std::int64_t k = (p.row - 1) * pixels + (p.column - 1);
    const double v = complex ? std::hypot(data[static_cast<std::size_t>(2 * k)], data[static_cast<std::size_t>(2 * k + 1)])
                             : data[static_cast<std::size_t>(k)];
    density.push_back(v);
    index.push_back(static_cast<double>(density.size()));
  }
  const std::string title = "Density profile of " + name + ", location " + std::to_string(location) + ", from " +
                            std::to_string(from.row) + "," + std::to_string(from.column) + " to " +
                            std::to_string(to.row) + "," + std::to_string(to.column);
  if (!kx::plt_dumpplot(title, "Density", "Pixel in line", density, index, static_cast<std::int64_t>(density.size()),
                        plt))
    run.fail("Cannot write the profile file " + plt);
  run.log("@PLT: " + plt);
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "stand:pardok";
  p.title = "PARDOK (stand-in)";
  p.zuno_head = false;
  p.questions = {{"INPUT_FILE", "Input image file and location (name,location) [?]"},
                 {"PROFILE_FILE", "Profile PLT file [?]"},
                 {"START_POINT", "Start point of the line (row,column) [?]"},
                 {"END_POINT", "End point of the line (row,column) [?]"}};
  p.outputs = profile;
  return standin::runStandin(p, argc, argv);
}
