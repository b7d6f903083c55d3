// halvorn (stand-in): micrograph and camera statistics, camera and gain correction for the
// camera-correction page.
//
// Questions, each asked only where its request needs it: the "zuno" head ("GUI_MODE", the file-name
// prefix, the project file), then the request word, then
//   MICROGRAPH_STATISTICS_ONLY   the source ("CALCULATE_STATISTICS" or "READ_FROM_HEADER"), the
//                                micrographs, start (YES/NO);
//   CAMERA_STATISTICS_ONLY,      the micrographs, ignore outliers (YES/NO; after "YES" the method
//   MEASURE_AND_CORRECT          "MINIMUM_MAXIMUM_SIGMA" and the window "min,max"), start;
//   CORRECT_ONLY                 the micrographs, the camera average, the camera sigma, start;
//   GAIN_CORRECTION              the micrographs, the gain reference, start;
// and the closing "*". "NO" to start ends the run with status 0 and no output.
//
// Output, named "<prefix>_..." (pairs without extension in the keys, each histogram "<value>.plt"):
//   statistics  each micrograph's minimum, maximum, average and sigma (computed from its densities,
//               or the header's words) in the print-out; the histogram of the micrograph sigmas
//               "<prefix>_sigma_histogram.plt" (HISTOGRAM_BINS bars) under
//               "0061_MICROGRAPH_SIGMA_HISTOGRAM". The micrographs are read only.
//   measure     the per-pixel average and sigma (population) of the micrographs whose sigma lies in
//               the window (all without one), one image each, "<prefix>_camera_average" under
//               "0050_MICROGRAPH_CAMERA_AVDENS" and "<prefix>_camera_sigma" under
//               "0060_MICROGRAPH_CAMERA_SIGMA", each with its density histogram
//               (DENSITY_HISTOGRAM_BINS bars), and the sigma histogram of all micrographs anew;
//               with correction also the corrected micrographs below.
//   correct     (x - average) / sigma for every micrograph (0 where sigma is 0),
//               "<prefix>_camera_corrected" under "0040_MICROGRAPH_CAMERA_CORRECTED"; a correct
//               run names the average and sigma it used under 0050 and 0060.
//   gain        x / gain (0 where the gain is 0), "<prefix>_gain_corrected" under 0040.
// Corrected micrographs keep the microscope values of their micrographs' headers (point group,
// frames per movie, particle sizes, voltage, aberration, focal distance, pixel size, aperture).
// The average, sigma and gain images are the first image of their pairs. Every file is written
// before any key. A missing or unreadable pair, an average, sigma or gain of another size than the
// micrographs, complex micrographs, fewer than two micrographs to measure, a window that keeps
// fewer than two and an output that would overwrite an input end the run with "**ERROR" and
// exit status 1.
//
// Defaults from <KORVEX_ROOT>/zuno/halvorn.auto: "HISTOGRAM_BINS" (20) and
// "DENSITY_HISTOGRAM_BINS" (64), each 1 to 100000.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/pltlib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kMaxBins = 100000;
using standin::kWordAverage;
using standin::kWordMax;
using standin::kWordMin;
using standin::kWordSigma;

const char* const kSigmaHistogramKey = "0061_MICROGRAPH_SIGMA_HISTOGRAM";
const char* const kAverageKey = "0050_MICROGRAPH_CAMERA_AVDENS";
const char* const kSigmaKey = "0060_MICROGRAPH_CAMERA_SIGMA";
const char* const kCorrectedKey = "0040_MICROGRAPH_CAMERA_CORRECTED";

std::string decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The name of a pair without a final ".hed" or ".img".
std::string pairName(const std::string& answer) {
  for (const char* ext : {".hed", ".img"}) {
    const std::string e(ext);
    if (answer.size() > e.size() && answer.compare(answer.size() - e.size(), e.size(), e) == 0)
      return answer.substr(0, answer.size() - e.size());
  }
  return answer;
}

// A histogram of `bins` equal bars over the finite values' range, each bar at its centre (width 1
// about the value when all are equal); false when no value is finite.
bool histogram(const std::vector<double>& values, std::int64_t bins, std::vector<double>& counts,
               std::vector<double>& centres) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!(lo <= hi)) return false;
  double width = (hi - lo) / static_cast<double>(bins);
  if (!(width > 0)) {
    width = 1.0 / static_cast<double>(bins);
    lo -= 0.5;
  }
  counts.assign(static_cast<std::size_t>(bins), 0.0);
  centres.resize(static_cast<std::size_t>(bins));
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    const auto b = std::clamp<std::int64_t>(static_cast<std::int64_t>((v - lo) / width), 0, bins - 1);
    counts[static_cast<std::size_t>(b)] += 1;
  }
  for (std::int64_t b = 0; b < bins; ++b)
    centres[static_cast<std::size_t>(b)] = lo + (static_cast<double>(b) + 0.5) * width;
  return true;
}

void writeHistogram(standin::Run& run, const std::string& title, const std::string& what,
                    const std::vector<double>& values, std::int64_t bins, const std::string& plt) {
  std::vector<double> counts, centres;
  if (!histogram(values, bins, counts, centres)) run.fail("No finite values for the histogram " + plt);
  if (!kx::plt_dumpplot(title, "Number", what, counts, centres, bins, plt)) run.fail("Cannot write the PLT file " + plt);
  run.log("@PLT: " + plt);
}


std::int64_t bins(standin::Run& run, const std::string& key, std::int64_t fallback) {
  const std::int64_t n = run.autoValues().integer(key, fallback);
  if (n < 1 || n > kMaxBins)
    run.fail(key + " in halvorn.auto must lie between 1 and " + std::to_string(kMaxBins) + ": \"" +
             run.autoValues().text(key) + "\"");
  return n;
}

void yesNo(standin::Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO: \"" + a + "\"");
}

// The sigma window "min,max" as two reals, min not above max.
void sigmaWindow(standin::Run& run, double& lo, double& hi) {
  const std::string text = run.answer("SIGMA_RANGE");
  const std::size_t comma = text.find(',');
  auto real = [](const std::string& t, double& v) {
    const char* s = t.c_str();
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    return end != s && *end == '\0' && errno == 0 && std::isfinite(v);
  };
  if (comma == std::string::npos || !real(text.substr(0, comma), lo) || !real(text.substr(comma + 1), hi) || lo > hi)
    run.fail("The sigma window \"" + text + "\" is not given as minimum,maximum");
}

// The micrographs: readable, not complex.
void checkMicrographs(standin::Run& run, standin::InputPair& in) {
  if (in.type().rfind("COMP", 0) == 0) run.fail("The micrographs " + in.name() + " are complex images");
}

void sameSize(standin::Run& run, standin::InputPair& in, standin::InputPair& other, const std::string& what) {
  if (other.lines() != in.lines() || other.pixels() != in.pixels())
    run.fail("The " + what + " " + other.name() + " (" + std::to_string(other.lines()) + " x " +
             std::to_string(other.pixels()) + ") differs in size from the micrographs " + in.name() + " (" +
             std::to_string(in.lines()) + " x " + std::to_string(in.pixels()) + ")");
  if (other.type().rfind("COMP", 0) == 0) run.fail("The " + what + " " + other.name() + " is a complex image");
}

void notAnInput(standin::Run& run, const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& i : inputs)
    if (pairName(i) == output) run.fail("The output " + output + " would overwrite the input " + i);
}

void printStats(std::int64_t loc, const standin::Stats& s) {
  std::printf(" %8lld %14.6g %14.6g %14.6g %14.6g\n", static_cast<long long>(loc), s.min, s.max, s.average, s.sigma);
}

void printStatsHead(const std::string& source) {
  std::printf(" Micrograph statistics (%s)\n %8s %14s %14s %14s %14s\n", source.c_str(), "Location", "Minimum",
              "Maximum", "Average", "Sigma");
}

// What the project page stored in every micrograph's header and the later pages read from the
// corrected micrographs: point group, frames per movie, the two particle sizes, voltage,
// spherical aberration, focal distance, pixel size and aperture.
const std::vector<std::int64_t> kMicrographWords = {25, 26, 27, 60, 74, 75, 76, 101, 102, 103, 123, 124};

// The corrected micrographs, image by image, through f(x, k) for pixel k; each keeps its
// micrograph's microscope values.
template <typename F>
void correctAll(standin::Run& run, standin::InputPair& in, const std::string& out, F f) {
  standin::OutputPair pair(run, out, in.lines(), in.pixels());
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    std::vector<double> data = in.image(loc);
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = f(data[k], k);
    pair.write(data);
  }
  pair.close();
  run.copyHeaderWords(in, out, kMicrographWords);
}

void statistics(standin::Run& run) {
  const std::string source = run.answer("STATISTICS_SOURCE");
  if (source != "CALCULATE_STATISTICS" && source != "READ_FROM_HEADER")
    run.fail("Unknown statistics source \"" + source + "\"");
  const std::int64_t nbins = bins(run, "HISTOGRAM_BINS", 20);
  standin::InputPair in(run, run.answer("INPUT_FILE"));
  checkMicrographs(run, in);
  std::vector<double> sigmas;
  printStatsHead(source == "READ_FROM_HEADER" ? "from the header" : "calculated");
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    standin::Stats s;
    if (source == "READ_FROM_HEADER") {
      s = {in.word(kWordMin, loc), in.word(kWordMax, loc), in.word(kWordAverage, loc), in.word(kWordSigma, loc)};
    } else {
      s = standin::statsOf(in.image(loc));
    }
    printStats(loc, s);
    sigmas.push_back(s.sigma);
  }
  std::fflush(stdout);
  const std::string hist = run.prefix() + "_sigma_histogram";
  writeHistogram(run, "Sigmas of the micrographs " + in.name(), "Sigma", sigmas, nbins, hist + ".plt");
  run.key(kSigmaHistogramKey, hist);
}

void measure(standin::Run& run, bool correct) {
  yesNo(run, "IGNORE_OUTLIERS");
  const bool window = run.answer("IGNORE_OUTLIERS") == "YES";
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  if (window) {
    if (run.answer("OUTLIER_METHOD") != "MINIMUM_MAXIMUM_SIGMA")
      run.fail("Unknown outlier method \"" + run.answer("OUTLIER_METHOD") + "\"");
    sigmaWindow(run, lo, hi);
  }
  const std::int64_t nbins = bins(run, "HISTOGRAM_BINS", 20);
  const std::int64_t dbins = bins(run, "DENSITY_HISTOGRAM_BINS", 64);
  const std::string input = run.answer("INPUT_FILE");
  standin::InputPair in(run, input);
  checkMicrographs(run, in);
  if (in.images() < 2)
    run.fail("Cannot measure camera statistics from a single image (" + in.name() + ")");
  const std::string hist = run.prefix() + "_sigma_histogram", avName = run.prefix() + "_camera_average",
                    sgName = run.prefix() + "_camera_sigma", coName = run.prefix() + "_camera_corrected";
  notAnInput(run, avName, {input});
  notAnInput(run, sgName, {input});
  if (correct) notAnInput(run, coName, {input});

  // One pass: each micrograph's statistics, and the running per-pixel mean and sum of squared
  // deviations (Welford) of those inside the window.
  const std::size_t count = static_cast<std::size_t>(in.lines() * in.pixels());
  std::vector<double> mean, m2;
  if (!kx::ea_try_alloc(mean, static_cast<std::int64_t>(count)) || !kx::ea_try_alloc(m2, static_cast<std::int64_t>(count)))
    run.fail("Not enough memory for the camera statistics of " + in.name());
  std::vector<double> sigmas;
  std::int64_t kept = 0;
  printStatsHead("calculated");
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    const std::vector<double> data = in.image(loc);
    const standin::Stats s = standin::statsOf(data);
    printStats(loc, s);
    sigmas.push_back(s.sigma);
    if (s.sigma < lo || s.sigma > hi) continue;
    ++kept;
    const double n = static_cast<double>(kept);
    for (std::size_t k = 0; k < count; ++k) {
      const double d = data[k] - mean[k];
      mean[k] += d / n;
      m2[k] += d * (data[k] - mean[k]);
    }
  }
  std::printf(" %lld of %lld micrographs measured\n", static_cast<long long>(kept), static_cast<long long>(in.images()));
  std::fflush(stdout);
  // Short lines, so that the refusal reads whole in the page's print-out.
  if (kept < 2)
    run.fail("The sigma window " + decimal(lo) + " to " + decimal(hi) + "\nkeeps " +
             (kept == 0 ? std::string("no micrograph") : std::string("one micrograph")) + " of " +
             std::to_string(in.images()) + " (at least two are needed).\n"
             "Widen the window (Minimum and Maximum sigma)\nor choose \"Use all micrographs\".");
  for (double& v : m2) v = std::sqrt(std::max(0.0, v / static_cast<double>(kept)));
  const std::vector<double>& sigma = m2;

  writeHistogram(run, "Sigmas of the micrographs " + in.name(), "Sigma", sigmas, nbins, hist + ".plt");
  auto camera = [&](const std::string& name, const std::vector<double>& image) {
    standin::OutputPair pair(run, name, in.lines(), in.pixels());
    pair.write(image);
    pair.close();
    // The camera images keep the microscope values of the first micrograph.
    run.copyHeaderWords(in, name, standin::kMicroscopeWords);
    writeHistogram(run, "Densities of " + name, "Density", image, dbins, name + ".plt");
  };
  camera(avName, mean);
  camera(sgName, sigma);
  if (correct)
    correctAll(run, in, coName, [&](double x, std::size_t k) { return sigma[k] != 0 ? (x - mean[k]) / sigma[k] : 0.0; });
  run.key(kSigmaHistogramKey, hist);
  run.key(kAverageKey, avName);
  run.key(kSigmaKey, sgName);
  if (correct) run.key(kCorrectedKey, coName);
}

void correctOnly(standin::Run& run) {
  const std::string input = run.answer("INPUT_FILE"), avAnswer = run.answer("CAMERA_AVERAGE"),
                    sgAnswer = run.answer("CAMERA_SIGMA");
  standin::InputPair in(run, input);
  checkMicrographs(run, in);
  standin::InputPair av(run, avAnswer);
  sameSize(run, in, av, "camera average");
  standin::InputPair sg(run, sgAnswer);
  sameSize(run, in, sg, "camera sigma");
  const std::string out = run.prefix() + "_camera_corrected";
  notAnInput(run, out, {input, avAnswer, sgAnswer});
  const std::vector<double> mean = av.image(1), sigma = sg.image(1);
  correctAll(run, in, out, [&](double x, std::size_t k) { return sigma[k] != 0 ? (x - mean[k]) / sigma[k] : 0.0; });
  run.key(kCorrectedKey, out);
  run.key(kAverageKey, pairName(avAnswer));
  run.key(kSigmaKey, pairName(sgAnswer));
}

void gainCorrection(standin::Run& run) {
  const std::string input = run.answer("INPUT_FILE"), gainAnswer = run.answer("GAIN_REFERENCE");
  standin::InputPair in(run, input);
  checkMicrographs(run, in);
  standin::InputPair gn(run, gainAnswer);
  sameSize(run, in, gn, "gain reference");
  const std::string out = run.prefix() + "_gain_corrected";
  notAnInput(run, out, {input, gainAnswer});
  const std::vector<double> gain = gn.image(1);
  correctAll(run, in, out, [&](double x, std::size_t k) { return gain[k] != 0 ? x / gain[k] : 0.0; });
  run.key(kCorrectedKey, out);
}

void work(standin::Run& run) {
  const std::string request = run.answer("REQUEST");
  if (request != "MICROGRAPH_STATISTICS_ONLY" && request != "CAMERA_STATISTICS_ONLY" &&
      request != "MEASURE_AND_CORRECT" && request != "CORRECT_ONLY" && request != "GAIN_CORRECTION")
    run.fail("Unknown request \"" + request + "\"");
  yesNo(run, "START");
  if (run.answer("START") == "NO") {
    std::printf(" Nothing done.\n");
    std::fflush(stdout);
    return;
  }
  if (request == "MICROGRAPH_STATISTICS_ONLY") statistics(run);
  else if (request == "CAMERA_STATISTICS_ONLY") measure(run, false);
  else if (request == "MEASURE_AND_CORRECT") measure(run, true);
  else if (request == "CORRECT_ONLY") correctOnly(run);
  else gainCorrection(run);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  using standin::answeredOneOf;
  standin::StandinProgram p;
  p.progname = "zuno:halvorn";
  p.title = "HALVORN (stand-in)";
  const auto measuring = answeredOneOf("REQUEST", {"CAMERA_STATISTICS_ONLY", "MEASURE_AND_CORRECT"});
  const auto outliers = [measuring](const standin::Run& r) {
    return measuring(r) && r.answer("IGNORE_OUTLIERS") == "YES";
  };
  p.questions = {
      {"REQUEST", "Request [?]"},
      {"STATISTICS_SOURCE", "Micrograph statistics: CALCULATE_STATISTICS or READ_FROM_HEADER [?]",
       answered("REQUEST", "MICROGRAPH_STATISTICS_ONLY")},
      {"INPUT_FILE", "Input micrographs [?]"},
      {"IGNORE_OUTLIERS", "Ignore outlier micrographs (YES/NO) [NO]", measuring},
      {"OUTLIER_METHOD", "Outlier method [MINIMUM_MAXIMUM_SIGMA]", outliers},
      {"SIGMA_RANGE", "Minimum and maximum sigma (min,max) [?]", outliers},
      {"CAMERA_AVERAGE", "Camera statistics average image [?]", answered("REQUEST", "CORRECT_ONLY")},
      {"CAMERA_SIGMA", "Camera statistics sigma image [?]", answered("REQUEST", "CORRECT_ONLY")},
      {"GAIN_REFERENCE", "Gain reference image [?]", answered("REQUEST", "GAIN_CORRECTION")},
      {"START", "Start (YES/NO) [YES]"}};
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
