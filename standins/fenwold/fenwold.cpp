// fenwold (stand-in): a text histogram of a header value of the images of a stack, printed.
//
// Questions (no "zuno" head): the request ("HISTOGRAM"), the images ("ALL_IMAGES"), the header
// value ("CCC", the particles' peak value), the number of bars (1 to 1000), the width of the
// longest bar in characters (1 to 1000), whether the counts are shown on a log scale (YES or NO),
// the stack; then the closing "*".
//
// Output: the histogram in the print-out, one line a bar ("%12.4f %8d " and the bar of "*"), no
// file and no key. A missing or unreadable pair and answers outside these end the run with "**ERROR"
// and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

void histogram(standin::Run& r) {
  if (r.answer("REQUEST") != "HISTOGRAM") r.fail("Unknown request \"" + r.answer("REQUEST") + "\"");
  if (r.answer("IMAGES") != "ALL_IMAGES") r.fail("Unknown choice of images \"" + r.answer("IMAGES") + "\"");
  if (r.answer("VALUE") != "CCC") r.fail("Unknown header value \"" + r.answer("VALUE") + "\"");
  const std::int64_t bars = picking::whole(r, "The number of bars", r.answer("BARS"), 1, 1000);
  const std::int64_t width = picking::whole(r, "The width", r.answer("WIDTH"), 1, 1000);
  picking::yesNo(r, "LOG_SCALE");
  const bool log = r.answer("LOG_SCALE") == "YES";
  standin::InputPair in(r, picking::pairName(r.answer("INPUT_FILE")));
  std::vector<double> v;
  for (std::int64_t l = 1; l <= in.images(); ++l) v.push_back(in.word(picking::kPeakWord, l) / picking::kPeakScale);
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double step = *hi > *lo ? (*hi - *lo) / static_cast<double>(bars) : 1.0;
  std::vector<std::int64_t> counts(static_cast<std::size_t>(bars), 0);
  for (double x : v)
    ++counts[static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>((x - *lo) / step), 0, bars - 1))];
  const auto scaled = [log](std::int64_t c) { return log ? std::log1p(static_cast<double>(c)) : static_cast<double>(c); };
  const double top = scaled(*std::max_element(counts.begin(), counts.end()));
  std::printf("\n Histogram of %s of %s (%lld images)\n\n", r.answer("VALUE").c_str(), in.name().c_str(),
              static_cast<long long>(in.images()));
  for (std::int64_t b = 0; b < bars; ++b) {
    const std::int64_t c = counts[static_cast<std::size_t>(b)];
    const auto n = static_cast<std::int64_t>(top > 0 ? std::lround(scaled(c) / top * static_cast<double>(width)) : 0);
    std::printf("%12.4f %8lld %s\n", *lo + (static_cast<double>(b) + 0.5) * step, static_cast<long long>(c),
                std::string(static_cast<std::size_t>(n), '*').c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "stand:fenwold";
  p.title = "FENWOLD (stand-in)";
  p.zuno_head = false;
  p.questions = {{"REQUEST", "Request [HISTOGRAM]"}, {"IMAGES", "Images [ALL_IMAGES]"},
                 {"VALUE", "Header value [CCC]"},    {"BARS", "Number of bars [36]"},
                 {"WIDTH", "Width of the longest bar [76]"}, {"LOG_SCALE", "Log scale [NO]"},
                 {"INPUT_FILE", "Images [?]"}};
  p.outputs = histogram;
  return standin::runStandin(p, argc, argv);
}
