// morvash (stand-in): the global grey-level histogram of an image pair for the viewer pages.
//
// Questions, in order: the mode ("GUI_GLOBAL"), the input pair, the histogram PLT file, the first
// and last location ("0,0": all), the bin count and a second number ("64,79"; the second is
// taken and not used), a yes/no (YES also lists the bins in the print-out) and the project file
// (created when it does not exist). No "zuno" head.
//
// Output: the PLT file with three label lines and one line "count density 1" per bin, the bins
// spanning the densities of the chosen images from the smallest to the largest, each bin at its
// centre; and the keys "5003_GREY_HIST_MIN" and "5004_GREY_HIST_MAX" (the extreme densities) in
// the project file. A pair that is missing or cannot be read gives "**ERROR" and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_project_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kReadonly = 99;
constexpr std::int64_t kMaxBins = 100000;

// "a,b" as two whole numbers; false when it is not.
bool twoIntegers(const std::string& text, std::int64_t& a, std::int64_t& b) {
  long long x = 0, y = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), " %lld , %lld %c", &x, &y, &tail) != 2) return false;
  a = x;
  b = y;
  return true;
}

std::string decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

void histogram(standin::Run& run) {
  const std::string mode = run.answer("MODE");
  if (mode != "GUI_GLOBAL") run.fail("Unknown histogram mode \"" + mode + "\"");
  const std::string input = run.answer("INPUT_FILE");
  const std::string pltName = run.answer("HISTOGRAM_FILE");
  const std::string project = run.answer("PROJECT_FILE");
  if (input.empty()) run.fail("No input file given");
  if (pltName.empty()) run.fail("No histogram file given");
  if (project.empty()) run.fail("No project file given");

  std::int64_t first = 0, last = 0, bins = 0, spare = 0;
  if (!twoIntegers(run.answer("LOCATIONS"), first, last) || first < 0 || last < 0)
    run.fail("Locations must be two whole numbers: \"" + run.answer("LOCATIONS") + "\"");
  if (!twoIntegers(run.answer("BINS"), bins, spare) || bins < 1 || bins > kMaxBins)
    run.fail("The bin count must lie between 1 and " + std::to_string(kMaxBins) + ": \"" + run.answer("BINS") + "\"");
  const std::string list = run.answer("LIST");
  if (list != "YES" && list != "NO") run.fail("Please answer YES or NO: \"" + list + "\"");

  kx::Idat h;
  h.idat(kReadonly) = 1;
  std::string type(4, ' ');
  std::int64_t num = 0, lbuf = 0;
  kx::openim(num, input, h, lbuf, "OLD", type);
  if (num == 0) run.fail("Cannot open the input image file " + input);
  const std::int64_t images = h.idat(kIfol) + 1;
  if (first == 0 && last == 0) {
    first = 1;
    last = images;
  }
  if (first < 1 || last < first || last > images) {
    kx::closeim(num, h);
    run.fail("Locations " + std::to_string(first) + " to " + std::to_string(last) + " outside 1 to " +
             std::to_string(images));
  }
  const std::int64_t pixels = h.idat(kIxlp) * h.idat(kIylp) * (type.rfind("COMP", 0) == 0 ? 2 : 1);
  std::vector<double> data(static_cast<std::size_t>(std::max(lbuf, pixels)));
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(pixels * (last - first + 1)));
  for (std::int64_t loc = first; loc <= last; ++loc) {
    kx::read_imag(num, loc, type, h, std::span<double>(data.data(), static_cast<std::size_t>(pixels)));
    if (num == 0) run.fail("Cannot read location " + std::to_string(loc) + " of " + input);
    values.insert(values.end(), data.begin(), data.begin() + pixels);
  }
  kx::closeim(num, h);

  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!(lo <= hi)) run.fail("No finite densities in " + input);
  const double width = hi > lo ? (hi - lo) / static_cast<double>(bins) : 1.0;
  std::vector<double> counts(static_cast<std::size_t>(bins), 0.0), centres(static_cast<std::size_t>(bins));
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    auto b = static_cast<std::int64_t>((v - lo) / width);
    b = std::clamp<std::int64_t>(b, 0, bins - 1);
    counts[static_cast<std::size_t>(b)] += 1;
  }
  for (std::int64_t b = 0; b < bins; ++b) centres[static_cast<std::size_t>(b)] = lo + (static_cast<double>(b) + 0.5) * width;

  if (list == "YES") {
    for (std::int64_t b = 0; b < bins; ++b)
      std::printf(" %6lld %14.6g %12.0f\n", static_cast<long long>(b + 1), centres[static_cast<std::size_t>(b)],
                  counts[static_cast<std::size_t>(b)]);
  }
  std::printf(" Densities of %lld images: minimum %s, maximum %s\n", static_cast<long long>(last - first + 1),
              decimal(lo).c_str(), decimal(hi).c_str());
  std::fflush(stdout);

  if (!kx::plt_dumpplot("Histogram of " + input, "Number", "Density", counts, centres, bins, pltName))
    run.fail("Cannot write the PLT file " + pltName);
  run.log("@PLT: " + pltName);
  for (const auto& [code, value] : {std::pair<std::string, std::string>{"5003_GREY_HIST_MIN", decimal(lo)},
                                    {"5004_GREY_HIST_MAX", decimal(hi)}}) {
    std::int64_t ierr = 0;
    kx::gui_project_file_write(project, code, value, ierr);
    if (ierr != 0) run.fail("Cannot write the key " + code + " into " + project);
    run.log("@KEY: " + code + ": " + value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "stand:morvash";
  p.title = "MORVASH (stand-in)";
  p.zuno_head = false;
  p.questions = {{"MODE", "Histogram mode [GUI_GLOBAL]"},
                 {"INPUT_FILE", "Input image file [?]"},
                 {"HISTOGRAM_FILE", "Histogram PLT file [?]"},
                 {"LOCATIONS", "First and last location, 0 for all [0,0]"},
                 {"BINS", "Number of bins, second value [64,79]"},
                 {"LIST", "List the bins (YES/NO) [NO]"},
                 {"PROJECT_FILE", "Project file [?]"}};
  p.outputs = histogram;
  return standin::runStandin(p, argc, argv);
}
