// darmesk (stand-in): the 3D program of the 3D pages (selection, random start-up, refinement),
// for the requests they make.
//
// Questions: the "zuno" head ("GUI_MODE", the file-name prefix, the project file), the request
// word, then by request
//   AR_SELF_SEARCH  the class averages; the point group and, after the angular increment, the beta
//                   stay-away only when the input's point-group word (60) is above 1;
//   START_SORT      the class averages, then for each criterion (sigma of the densities, number of
//                   class members, classification error) YES/NO and, only after YES, the value
//                   to keep (up to 1: a fraction of the images, above 1: a number of images);
//   START_EXTRACT   the class averages, then the option word: USE_ALL; RANGE and "first,last";
//                   RANDOM, the seed and the number of images; PLT_FILE and the marks file (one
//                   location a line);
// and the closing "*".
//
// Output (names from the prefix and the name parts of darmesk.auto):
//   self search  the Euler angles alpha, beta, gamma (words 65 to 67) in every header record of
//                the input: beta spread over 0 to 90 by location (kept the stay-away from 90 when
//                the point group is above 1), alpha and gamma stepped by location;
//   sort         each image ranked by its sigma, a member count and an error made from its
//                statistics; each criterion that is on keeps the best of the images left; the
//                kept images best first in "<prefix><OUT_2D_START_SORT_SUFFIX>classums" under
//                "0428_CLASSUMS_3D_STARTUP_SORT";
//   extraction   the chosen images in "<prefix><OUT_2D_EXTRACT_SUFFIX>classums" under
//                "0429_CLASSUMS_3D_STARTUP_EXTRACT" and "0430_CLASSUMS_FOR_NEXT_3D_STARTUP".
//   SINGLE_3D_RANDOM_STARTUP, MULTIPLE_3D_RANDOM_STARTUP  the page's rows in order (the restricted
//                angles, the refinement, the input, the seed, the band-pass filter, the point group,
//                the number of 3Ds (multiple only), the refinement's anchor sets, the angles, the
//                1D filter, the reconstruction, the low-pass filter, the masking, the alignment, the
//                surface views and, with refinement or restricted angles, the parallel run); each
//                round writes v volumes of n^3 for class averages of n^2 (v: 1 or the number of 3Ds;
//                IZLP n and I4LP v) under 0460, their raw and filtered forms under 0461 and 0462
//                (the filtered one named after a new 0450), re-projections with Euler angles and
//                REF3D, one per class average, under 0470, N_SURFACE_SPIRAL surface views per
//                volume under 0480 and, with an Ignore switch, the class averages used under 0481;
//                with refinement odd rounds name new 6000, 6030, 6040 pairs (the previous ones as
//                9000_DELETE requests) and even rounds rewrite them.
//   REFINE_SINGLE_3D, REFINE_MULTIPLE_3D  the page's rows in order (the restricted angles, the
//                volumes, the class averages, the point group, the anchor sets, the angles, the 1D
//                filter, the reconstruction (the minimum fraction per 3D multiple only), the low-pass
//                filter, the masking, the alignment, the exclusion, the iterations and their first
//                number, the refinements within each volume (multiple only), the surface views and
//                the parallel run); two rounds make one iteration, counted from the first number:
//                odd rounds name new 6000, 6030, 6040 pairs (the previous ones as 9000_DELETE
//                requests), even ones rewrite them; every round leaves the refined volumes (the shape
//                of the input's: IZLP, I4LP, one volume in Single 3D) under 0490, the raw and, after
//                the low-pass YES, the filtered ones (named with the iteration number) under 0491 and
//                0492, re-projections under 0500, N_SURFACE_SPIRAL surface views per volume under
//                0510, the class averages used (with an exclusion the best share, else all) under
//                0520 and the iteration number under 0450; used class averages and re-projections
//                carry REF3D. Sizes that do not fit, point groups that differ and a volume file that
//                is no volume end the run.
// Copied images keep their point group, Euler angles and microscope values (words 60, 65 to 67 and
// the defocus 25 to 27, voltage, Cs and focal distance 101 to 103, pixel size 123 and aperture
// 124); re-projections carry the microscope values of the class average they stand for; the volumes
// carry the point group they were made with and the microscope values of the first class average
// (its pixel size as the voxel size), their surface views the same with the pixel size scaled to
// the views' size.
// A missing or unreadable input, a range or location outside the input, a missing marks file, a
// value that is no number and an output that would replace its input end the run with "**ERROR"
// and exit status 1.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "kit/standin.h"

namespace {

using standin::answered;
using standin::Condition;
using standin::Question;
using standin::Run;

constexpr std::int64_t kWordPointGroup = 60, kWordAlpha = 65, kWordBeta = 66, kWordGamma = 67, kWordPixelSize = 123;

const char* const kSortKey = "0428_CLASSUMS_3D_STARTUP_SORT";
const char* const kExtractKey = "0429_CLASSUMS_3D_STARTUP_EXTRACT";
const char* const kNextKey = "0430_CLASSUMS_FOR_NEXT_3D_STARTUP";

// The name of a pair without a final ".hed" or ".img".
std::string pairName(const std::string& answer) {
  for (const std::string e : {".hed", ".img"}) {
    if (answer.size() > e.size() && answer.compare(answer.size() - e.size(), e.size(), e) == 0)
      return answer.substr(0, answer.size() - e.size());
  }
  return answer;
}

// The whole number of an answer; the run ends when the answer is no whole number.
std::int64_t whole(const Run& run, const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE) run.fail(what + " is no whole number: \"" + text + "\"");
  return v;
}

double real(const Run& run, const std::string& text, const std::string& what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v)) run.fail(what + " is no number: \"" + text + "\"");
  return v;
}

void yesNo(const Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO: \"" + a + "\"");
}

// The point-group word of the input's first record (the run ends when the input is missing).
std::int64_t pointGroup(const Run& run) {
  standin::InputPair in(run, pairName(run.answer("INPUT_FILE")));
  return static_cast<std::int64_t>(in.word(kWordPointGroup, 1));
}

Condition selfSearchWithSymmetry() {
  return [](const Run& r) { return r.answer("MODE") == "AR_SELF_SEARCH" && pointGroup(r) > 1; };
}

Condition sortValue(const char* criterion) {
  return [criterion](const Run& r) { return r.answer("MODE") == "START_SORT" && r.answer(criterion) == "YES"; };
}

Condition option(const char* word) {
  return [word](const Run& r) { return r.answer("MODE") == "START_EXTRACT" && r.answer("EXTRACT_OPTION") == word; };
}

// Every header record of the pair `name` through `change`, all read before any is written.
// `change` on every header record; `closing`, when given, on the record the pair is closed with
// (the words the library checks across all records).
void patchHeaders(Run& run, const std::string& name, const std::function<void(std::int64_t, kx::Idat&)>& change,
                  const std::function<void(kx::Idat&)>& closing = {}) {
  std::int64_t num = 0, lbuf = 0;
  kx::Idat head;
  std::string type(4, ' ');
  kx::openim(num, name, head, lbuf, "OLD", type);
  if (num == 0) run.fail("Cannot open " + name + " to write its headers");
  const std::int64_t n = head.idat(2) + 1;
  struct Record {
    kx::Idat idat;
    std::string type, title, history;
  };
  std::vector<Record> records(static_cast<std::size_t>(n));
  for (std::int64_t loc = 1; loc <= n; ++loc) {
    Record& r = records[static_cast<std::size_t>(loc - 1)];
    r.idat = head;
    r.type.assign(4, ' ');
    r.title.assign(80, ' ');
    r.history.assign(228, ' ');
    kx::read_head(num, loc, r.idat, r.type, r.title, r.history);
    if (num == 0) run.fail("Cannot read the header of location " + std::to_string(loc) + " of " + name);
  }
  for (std::int64_t loc = 1; loc <= n; ++loc) {
    Record& r = records[static_cast<std::size_t>(loc - 1)];
    change(loc, r.idat);
    kx::write_head(num, loc, r.idat, r.type, r.title, "", "OLD", r.history);
    if (num == 0) run.fail("Cannot write the header of location " + std::to_string(loc) + " of " + name);
  }
  if (closing) closing(head);
  kx::closeim(num, head);
  if (num == 0) run.fail("Cannot close " + name);
}

// The images `locations` of the input (counted from 1) into the new pair `out`, in that order,
// each with its point group, Euler angles and microscope values (pixel size among them).
void copyImages(Run& run, const std::string& input, const std::vector<std::int64_t>& locations, const std::string& out) {
  if (pairName(out) == input) run.fail("The output would replace its input: " + out);
  std::vector<kx::Idat> heads;
  {
    standin::InputPair in(run, input);
    standin::OutputPair pair(run, out, in.lines(), in.pixels());
    for (std::int64_t loc : locations) {
      pair.write(in.image(loc));
      heads.push_back(in.header(loc));
    }
    pair.close();
  }
  patchHeaders(run, out, [&](std::int64_t loc, kx::Idat& h) {
    const kx::Idat& from = heads[static_cast<std::size_t>(loc - 1)];
    for (std::int64_t w : {kWordPointGroup, kWordAlpha, kWordBeta, kWordGamma}) h.idat(w) = from.idat(w);
    for (std::int64_t w : standin::kMicroscopeWords) h.idat(w) = from.idat(w);
  });
}

void selfSearch(Run& run) {
  const std::string input = pairName(run.answer("INPUT_FILE"));
  const std::int64_t group = pointGroup(run);
  const double increment = real(run, run.answer("ANGULAR_INCREMENT"), "The angular increment");
  if (!(increment > 0)) run.fail("The angular increment must be above 0: " + run.answer("ANGULAR_INCREMENT"));
  double stayAway = 0;
  if (group > 1) {
    if (whole(run, run.answer("POINT_GROUP"), "The point group") != group)
      run.fail("The point group " + run.answer("POINT_GROUP") + " is not that of " + input);
    stayAway = std::clamp(real(run, run.answer("BETA_STAYAWAY"), "The beta stay-away"), 0.0, 90.0);
  }
  std::int64_t images = 0;
  {
    standin::InputPair in(run, input);
    images = in.images();
  }
  const double top = 90.0 - stayAway;
  patchHeaders(run, input, [&](std::int64_t loc, kx::Idat& h) {
    const double t = images > 1 ? static_cast<double>(loc - 1) / static_cast<double>(images - 1) : 0.0;
    h.set_dat(kWordAlpha, std::fmod(37.0 * static_cast<double>(loc), 360.0));
    h.set_dat(kWordBeta, t * top);
    h.set_dat(kWordGamma, std::fmod(53.0 * static_cast<double>(loc), 360.0));
  });
  run.log("@PAIR: " + input);
}

// How many of `n` images a value keeps: up to 1 a fraction, above 1 a number; at least one.
std::int64_t kept(double value, std::int64_t n) {
  const double k = value <= 1.0 ? std::ceil(value * static_cast<double>(n)) : std::floor(value);
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min(k, 1e15)), 1, n);
}

void sort(Run& run) {
  const std::string input = pairName(run.answer("INPUT_FILE"));
  struct Score {
    std::int64_t loc;
    double sigma, members, error;
  };
  std::vector<Score> scores;
  {
    standin::InputPair in(run, input);
    for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
      const std::vector<double> data = in.image(loc);
      const standin::Stats s = standin::statsOf(data);
      const double above = static_cast<double>(
          std::count_if(data.begin(), data.end(), [&](double v) { return v > s.average + s.sigma; }));
      scores.push_back({loc, s.sigma, above, s.sigma > 0 ? std::fabs(s.average) / s.sigma : HUGE_VAL});
    }
  }
  // Each criterion that is on ranks the images left and keeps its best.
  struct Criterion {
    const char* sw;
    const char* value;
    bool higherIsBetter;
    double Score::*field;
  };
  const Criterion criteria[] = {{"SORT_SIGMA", "SIGMA_VALUE", true, &Score::sigma},
                                {"SORT_MEMBERS", "MEMBERS_VALUE", true, &Score::members},
                                {"SORT_ERROR", "ERROR_VALUE", false, &Score::error}};
  for (const Criterion& c : criteria) {
    yesNo(run, c.sw);
    if (run.answer(c.sw) != "YES") continue;
    const double value = real(run, run.answer(c.value), "The value to keep");
    if (!(value > 0)) run.fail("The value to keep must be above 0: " + run.answer(c.value));
    std::stable_sort(scores.begin(), scores.end(), [&](const Score& a, const Score& b) {
      return c.higherIsBetter ? a.*c.field > b.*c.field : a.*c.field < b.*c.field;
    });
    scores.resize(static_cast<std::size_t>(kept(value, static_cast<std::int64_t>(scores.size()))));
  }
  std::vector<std::int64_t> locations;
  for (const Score& s : scores) locations.push_back(s.loc);
  const std::string out = run.prefix() + run.autoValues().text("OUT_2D_START_SORT_SUFFIX") + "classums";
  copyImages(run, input, locations, out);
  run.key(kSortKey, out);
}

// "first,last" as two locations of an input of n images.
std::vector<std::int64_t> range(const Run& run, std::int64_t n) {
  const std::string text = run.answer("RANGE");
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) run.fail("The range must read first,last: \"" + text + "\"");
  const auto first = static_cast<std::int64_t>(real(run, text.substr(0, comma), "The first location"));
  const auto last = static_cast<std::int64_t>(real(run, text.substr(comma + 1), "The last location"));
  if (first < 1 || last > n || first > last)
    run.fail("The range " + text + " lies outside the " + std::to_string(n) + " images of the input");
  std::vector<std::int64_t> v(static_cast<std::size_t>(last - first + 1));
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<std::int64_t> random(const Run& run, std::int64_t n) {
  const std::int64_t seed = whole(run, run.answer("RANDOM_SEED"), "The random number seed");
  const auto count = static_cast<std::int64_t>(real(run, run.answer("RANDOM_COUNT"), "The number of images"));
  if (count < 1 || count > n)
    run.fail("The number of images " + run.answer("RANDOM_COUNT") + " must lie between 1 and " + std::to_string(n));
  std::vector<std::int64_t> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 1);
  std::mt19937_64 rng(seed != 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}());
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(static_cast<std::size_t>(count));
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::int64_t> marked(const Run& run, std::int64_t n) {
  const std::string name = run.answer("MARKS_FILE");
  std::ifstream in(name);
  if (!in) run.fail("Cannot open the marks file " + name);
  std::vector<std::int64_t> v;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::int64_t loc = whole(run, line, "A location of the marks file");
    if (loc < 1 || loc > n)
      run.fail("The location " + line + " of " + name + " lies outside the " + std::to_string(n) + " images of the input");
    v.push_back(loc);
  }
  if (v.empty()) run.fail("The marks file " + name + " names no location");
  return v;
}

void extract(Run& run) {
  const std::string input = pairName(run.answer("INPUT_FILE"));
  std::int64_t n = 0;
  {
    standin::InputPair in(run, input);
    n = in.images();
  }
  const std::string word = run.answer("EXTRACT_OPTION");
  std::vector<std::int64_t> locations;
  if (word == "USE_ALL") {
    locations.resize(static_cast<std::size_t>(n));
    std::iota(locations.begin(), locations.end(), 1);
  } else if (word == "RANGE") {
    locations = range(run, n);
  } else if (word == "RANDOM") {
    locations = random(run, n);
  } else if (word == "PLT_FILE") {
    locations = marked(run, n);
  } else {
    run.fail("Unknown extraction option: \"" + word + "\"");
  }
  const std::string out = run.prefix() + run.autoValues().text("OUT_2D_EXTRACT_SUFFIX") + "classums";
  copyImages(run, input, locations, out);
  run.key(kExtractKey, out);
  run.key(kNextKey, out);
}


// ---- the random start-up ----

constexpr std::int64_t kWordSections = 61, kWordVolumes = 62, kWordRef3D = 51;

bool startupMode(const Run& r) {
  const std::string m = r.answer("MODE");
  return m == "SINGLE_3D_RANDOM_STARTUP" || m == "MULTIPLE_3D_RANDOM_STARTUP";
}

Condition startup(std::function<bool(const Run&)> more = {}) {
  return [more](const Run& r) { return startupMode(r) && (!more || more(r)); };
}

bool yes(const Run& r, const char* code) { return r.answer(code) == "YES"; }
bool refining(const Run& r) { return r.answer("S_RESTRICT") == "NO" && yes(r, "S_REFINE"); }

// A smooth blob per volume: a Gaussian whose centre moves with the volume.
double blob(std::int64_t n, std::int64_t vol, double x, double y, double z) {
  const double c = 0.5 * static_cast<double>(n - 1);
  const double off = 0.15 * static_cast<double>(n) * std::sin(1.3 * static_cast<double>(vol));
  const double s = 0.18 * static_cast<double>(n);
  const double dx = x - c - off, dy = y - c, dz = z - c + 0.5 * off;
  return std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * s * s));
}

// What a reconstruction takes over from the class averages it is made of: the point group it was
// made with, the pixel size, which becomes the voxel size (0: not known, left unset), and the
// other microscope values of the first class average (none when empty).
struct VolumeHead {
  std::int64_t group = 0;
  double pixel = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> microscope;
};

// The microscope values (pixel size aside) of location 1 of `in`, as VolumeHead keeps them.
std::vector<std::pair<std::int64_t, std::int64_t>> microscopeOf(standin::InputPair& in) {
  const kx::Idat h = in.header(1);
  std::vector<std::pair<std::int64_t, std::int64_t>> words;
  for (std::int64_t w : standin::kMicroscopeWords)
    if (w != kWordPixelSize) words.emplace_back(w, h.idat(w));
  return words;
}

// Every header record of the pair written: n sections per volume, v volumes, and the head.
void setVolumeShape(Run& run, const std::string& name, std::int64_t n, std::int64_t v, const VolumeHead& head = {}) {
  const auto shape = [n, v, head](kx::Idat& h) {
    h.idat(kWordSections) = n;
    h.idat(kWordVolumes) = v;
    for (const auto& [w, raw] : head.microscope) h.idat(w) = raw;
    // the point group the volumes were made with, over that of the class averages
    if (head.group != 0) h.idat(kWordPointGroup) = static_cast<std::int32_t>(head.group);
    if (head.pixel != 0) h.set_dat(kWordPixelSize, head.pixel);
  };
  patchHeaders(run, name, [&](std::int64_t, kx::Idat& h) { shape(h); }, shape);
}

void writeVolumes(Run& run, const std::string& name, std::int64_t n, std::int64_t v, double scale,
                  const VolumeHead& head = {}) {
  standin::OutputPair out(run, name, n, n);
  std::vector<double> section(static_cast<std::size_t>(n * n));
  for (std::int64_t vol = 1; vol <= v; ++vol)
    for (std::int64_t z = 0; z < n; ++z) {
      for (std::int64_t y = 0; y < n; ++y)
        for (std::int64_t x = 0; x < n; ++x)
          section[static_cast<std::size_t>(y * n + x)] =
              scale * blob(n, vol, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
      out.write(section);
    }
  out.close();
  setVolumeShape(run, name, n, v, head);
}

// Depth-shaded views around the volume: the nearest depth above half the peak, lit from the front.
// They carry the volumes' microscope values, the pixel size scaled by n / size.
void writeSurfaces(Run& run, const std::string& name, std::int64_t n, std::int64_t v, std::int64_t views,
                   std::int64_t size, const VolumeHead& volumes) {
  standin::OutputPair out(run, name, size, size);
  std::vector<double> image(static_cast<std::size_t>(size * size));
  for (std::int64_t vol = 1; vol <= v; ++vol)
    for (std::int64_t k = 0; k < views; ++k) {
      const double a = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(views);
      for (std::int64_t py = 0; py < size; ++py)
        for (std::int64_t px = 0; px < size; ++px) {
          const double u = (static_cast<double>(px) + 0.5) / static_cast<double>(size) * static_cast<double>(n);
          const double w = (static_cast<double>(py) + 0.5) / static_cast<double>(size) * static_cast<double>(n);
          double shade = 0;
          for (std::int64_t d = 0; d < n; ++d) {
            const double t = static_cast<double>(d) - 0.5 * static_cast<double>(n);
            const double c = 0.5 * static_cast<double>(n);
            const double x = c + (u - c) * std::cos(a) - t * std::sin(a), z = c + (u - c) * std::sin(a) + t * std::cos(a);
            if (blob(n, vol, x, w, z) > 0.5) {
              shade = 1.0 - static_cast<double>(d) / static_cast<double>(n);
              break;
            }
          }
          image[static_cast<std::size_t>(py * size + px)] = shade;
        }
      out.write(image);
    }
  out.close();
  VolumeHead head = volumes;
  head.group = 0;
  head.pixel = volumes.pixel * static_cast<double>(n) / static_cast<double>(size);
  setVolumeShape(run, name, views, v, head);
}

void writeReprojections(Run& run, const std::string& input, const std::string& name, std::int64_t v) {
  std::int64_t images = 0, lines = 0, pixels = 0;
  std::vector<kx::Idat> heads;
  {
    standin::InputPair in(run, input);
    images = in.images();
    lines = in.lines();
    pixels = in.pixels();
    standin::OutputPair out(run, name, lines, pixels);
    for (std::int64_t loc = 1; loc <= images; ++loc) {
      std::vector<double> data = in.image(loc);
      for (double& d : data) d *= 0.9;
      out.write(data);
      heads.push_back(in.header(loc));
    }
    out.close();
  }
  patchHeaders(run, name, [&](std::int64_t loc, kx::Idat& h) {
    const double t = images > 1 ? static_cast<double>(loc - 1) / static_cast<double>(images - 1) : 0.0;
    h.set_dat(kWordAlpha, std::fmod(37.0 * static_cast<double>(loc), 360.0));
    h.set_dat(kWordBeta, t * 90.0);
    h.set_dat(kWordGamma, std::fmod(53.0 * static_cast<double>(loc), 360.0));
    h.idat(kWordRef3D) = static_cast<std::int32_t>((loc - 1) % v + 1);
    for (std::int64_t w : standin::kMicroscopeWords) h.idat(w) = heads[static_cast<std::size_t>(loc - 1)].idat(w);
  });
}

// Appends a deletion request; the front end carries them out after the run.
void askToDelete(Run& run, const std::string& name) {
  std::ofstream(run.projectFile(), std::ios::app) << "9000_DELETE: " << name << "\n";
}

void randomStartup(Run& run) {
  const std::string input = pairName(run.answer("INPUT_FILE"));
  const bool multiple = run.answer("MODE") == "MULTIPLE_3D_RANDOM_STARTUP";
  for (const char* code : {"S_RESTRICT", "S_BANDPASS", "S_FILTER_1D", "S_LOWPASS", "S_SURFACE"})
    if (run.asked(code)) yesNo(run, code);
  if (run.answer("S_MASKING") != "AUTO_MASKING") run.fail("Unknown masking: \"" + run.answer("S_MASKING") + "\"");
  const std::int64_t group = whole(run, run.answer("S_POINT_GROUP"), "The point group");
  if (group == 0) run.fail("The point group of " + input + " is not set");
  const std::int64_t v = multiple ? whole(run, run.answer("S_NUMBER_3D"), "The number of 3Ds") : 1;
  if (v < 1) run.fail("At least one 3D is needed: " + run.answer("S_NUMBER_3D"));
  const std::int64_t size = whole(run, run.answer("S_SURFACE_SIZE"), "The size of the surface views");
  const std::int64_t views = run.autoValues().integer("N_SURFACE_SPIRAL", 10);
  std::int64_t n = 0, images = 0;
  VolumeHead head;
  head.group = group;
  {
    standin::InputPair in(run, input);
    n = in.lines();
    images = in.images();
    head.pixel = in.word(kWordPixelSize, 1);
    head.microscope = microscopeOf(in);
    if (in.pixels() != n) run.fail("The class averages are not square: " + std::to_string(n) + " x " + std::to_string(in.pixels()));
  }
  if (n < 2 || n > 512 || size < 2 || size > 1024 || views < 1 || views > 1000 || v > 1000)
    run.fail("The sizes do not fit: " + std::to_string(n) + "^3 volumes, " + std::to_string(v) + " of them, " +
             std::to_string(views) + " views of " + std::to_string(size) + "^2");
  const std::string stem = run.prefix() + "_startup";
  writeVolumes(run, stem + "_raw", n, v, 1.0, head);
  // The number that names the filtered volume: the project's last one plus 1, once per run.
  static const std::string lastNumber = [&] {
    std::ifstream in(run.projectFile());
    std::string line, value;
    while (std::getline(in, line))
      if (line.rfind("0450_LAST_NUMBER_3D:", 0) == 0) value = line.substr(20);
    const long long k = std::strtoll(value.c_str(), nullptr, 10);
    return std::to_string(k > 0 ? k + 1 : 1);
  }();
  const std::string filtered = run.prefix() + run.autoValues().text("OUT_3D_RAND_FILTERED_SUFFIX") + lastNumber;
  writeVolumes(run, filtered, n, v, 0.9, head);
  writeVolumes(run, stem + "_3d", n, v, 0.8, head);
  writeReprojections(run, input, stem + "_repro", v);
  writeSurfaces(run, stem + "_surf", n, v, views, size, head);
  run.key("0450_LAST_NUMBER_3D", lastNumber);
  run.key("0461_LAST_3D_STARTUP_RAW", stem + "_raw");
  run.key("0462_LAST_3D_STARTUP_FILTERED", filtered);
  run.key("0460_LAST_3D_STARTUP", stem + "_3d");
  run.key("0470_LAST_3D_STARTUP_REPRO", stem + "_repro");
  run.key("0480_LAST_3D_STARTUP_SURFACE", stem + "_surf");
  if (run.answer("S_IGNORE_ERRAR") == "YES" || run.answer("S_IGNORE_ERR3D") == "YES") {
    std::vector<std::int64_t> used;
    for (std::int64_t loc = 1; loc <= images; loc += 2) used.push_back(loc);
    copyImages(run, input, used, stem + "_used");
    run.key("0481_LAST_CLASSUMS_USED_IN_3D_STARTUP", stem + "_used");
  }
  if (!refining(run)) return;
  // The refinement's iteration files: a new set every odd round, the same set rewritten on even ones.
  const std::int64_t iteration = (run.round() + 1) / 2;
  const std::string it = run.prefix() + "_iter" + std::to_string(iteration);
  writeVolumes(run, it + "_3d", n, v, 1.0 / static_cast<double>(run.round()), head);
  writeReprojections(run, input, it + "_repro", v);
  writeSurfaces(run, it + "_surf", n, v, views, size, head);
  if (run.round() % 2 == 1) {
    if (iteration > 1) {
      const std::string before = run.prefix() + "_iter" + std::to_string(iteration - 1);
      for (const char* part : {"_3d", "_repro", "_surf"}) askToDelete(run, before + part);
    }
    run.key("6000_LAST_3D", it + "_3d");
    run.key("6030_LAST_3D_REPRO", it + "_repro");
    run.key("6040_LAST_3D_SURFACE", it + "_surf");
  }
}

// ---- the anchor-set refinement ----

bool refineMode(const Run& r) {
  const std::string m = r.answer("MODE");
  return m == "REFINE_SINGLE_3D" || m == "REFINE_MULTIPLE_3D";
}

Condition refine(std::function<bool(const Run&)> more = {}) {
  return [more](const Run& r) { return refineMode(r) && (!more || more(r)); };
}

bool refineMultiple(const Run& r) { return r.answer("MODE") == "REFINE_MULTIPLE_3D"; }

// The refined volumes keep the shape of the input volumes; each iteration of the refinement takes
// two rounds: the first names a new set of iteration files (and asks for the previous set to be
// deleted), the second rewrites it.
void refineVolumes(Run& run) {
  const std::string classums = pairName(run.answer("INPUT_FILE")), volumes = pairName(run.answer("F_VOLUME"));
  const bool multiple = refineMultiple(run);
  for (const char* code : {"F_RESTRICT", "F_FILTER_1D", "F_LOWPASS", "F_ALIGN", "F_EXCLUDE_ERRAR", "F_EXCLUDE_ERR3D",
                           "F_WITHIN", "F_SURFACE", "F_MPI"})
    if (run.asked(code)) yesNo(run, code);
  if (run.asked("F_FIXED") && run.answer("F_FIXED") != "-999")
    run.fail("Unknown Euler angle option: \"" + run.answer("F_FIXED") + "\"");
  if (run.answer("F_MASKING") != "AUTO_MASKING") run.fail("Unknown masking: \"" + run.answer("F_MASKING") + "\"");
  const std::int64_t group = whole(run, run.answer("F_POINT_GROUP"), "The point group");
  const std::int64_t iterations = whole(run, run.answer("F_ITER"), "The number of iterations");
  const auto first = static_cast<std::int64_t>(real(run, run.answer("F_FIRST_ITER"), "The first iteration"));
  const std::int64_t size = whole(run, run.answer("F_SURFACE_SIZE"), "The size of the surface views");
  const std::int64_t views = run.autoValues().integer("N_SURFACE_SPIRAL", 10);
  if (iterations < 1 || first < 1 || first > 1000000)
    run.fail("The iterations do not fit: " + run.answer("F_ITER") + " from " + run.answer("F_FIRST_ITER"));
  std::int64_t n = 0, images = 0, classGroup = 0;
  VolumeHead head;
  head.group = group;
  {
    standin::InputPair in(run, classums);
    n = in.lines();
    images = in.images();
    classGroup = static_cast<std::int64_t>(in.word(kWordPointGroup, 1));
    head.pixel = in.word(kWordPixelSize, 1);
    head.microscope = microscopeOf(in);
    if (in.pixels() != n) run.fail("The class averages are not square: " + std::to_string(n) + " x " + std::to_string(in.pixels()));
  }
  std::int64_t z = 0, v = 0, volumeGroup = 0;
  {
    standin::InputPair vol(run, volumes);
    z = static_cast<std::int64_t>(vol.word(kWordSections, 1));
    v = static_cast<std::int64_t>(vol.word(kWordVolumes, 1));
    volumeGroup = static_cast<std::int64_t>(vol.word(kWordPointGroup, 1));
    if (z < 2 || v < 1 || vol.lines() != z || vol.pixels() != z || vol.images() != z * v)
      run.fail(volumes + " is no volume file: " + std::to_string(vol.images()) + " sections of " +
               std::to_string(vol.lines()) + " x " + std::to_string(vol.pixels()) + ", " + std::to_string(z) +
               " per volume, " + std::to_string(v) + " volumes");
  }
  if (z != n) run.fail("The volumes (" + std::to_string(z) + "^3) do not fit the class averages (" + std::to_string(n) + "^2)");
  if (group != classGroup || classGroup != volumeGroup)
    run.fail("The point groups differ: " + std::to_string(group) + " typed, " + std::to_string(classGroup) +
             " in " + classums + ", " + std::to_string(volumeGroup) + " in " + volumes);
  if (!multiple) v = 1;
  if (n > 512 || size < 2 || size > 1024 || views < 1 || views > 1000 || v > 1000)
    run.fail("The sizes do not fit: " + std::to_string(n) + "^3 volumes, " + std::to_string(v) + " of them, " +
             std::to_string(views) + " views of " + std::to_string(size) + "^2");

  const std::int64_t iteration = first + (run.round() + 1) / 2 - 1;
  const std::string number = std::to_string(iteration);
  const std::string stem = run.prefix() + "_refine";
  const std::string it = run.prefix() + "_refine_iter" + number;
  writeVolumes(run, it + "_3d", n, v, 1.0 / static_cast<double>(run.round()), head);
  writeReprojections(run, classums, it + "_repro", v);
  writeSurfaces(run, it + "_surf", n, v, views, size, head);
  if (run.round() % 2 == 1) {
    if (iteration > first) {
      const std::string before = run.prefix() + "_refine_iter" + std::to_string(iteration - 1);
      for (const char* part : {"_3d", "_repro", "_surf"}) askToDelete(run, before + part);
    }
    run.key("6000_LAST_3D", it + "_3d");
    run.key("6030_LAST_3D_REPRO", it + "_repro");
    run.key("6040_LAST_3D_SURFACE", it + "_surf");
  }

  writeVolumes(run, stem + "_raw", n, v, 1.0, head);
  run.key("0491_LAST_3D_RAW", stem + "_raw");
  if (yes(run, "F_LOWPASS")) {
    const std::string filtered = run.prefix() + run.autoValues().text("OUT_3D_FILTERED_SUFFIX") + number;
    writeVolumes(run, filtered, n, v, 0.9, head);
    run.key("0492_LAST_3D_FILTERED", filtered);
  }
  writeVolumes(run, stem + "_3d", n, v, 0.8, head);
  writeReprojections(run, classums, stem + "_repro", v);
  writeSurfaces(run, stem + "_surf", n, v, views, size, head);
  // The class averages used: with an exclusion the best share of them, else all of them.
  std::vector<std::int64_t> used;
  if (yes(run, "F_EXCLUDE_ERRAR") || yes(run, "F_EXCLUDE_ERR3D")) {
    const double share = real(run, run.answer("F_EXCLUDE_BEST"), "The percentage to use");
    if (!(share > 0)) run.fail("The percentage to use must be above 0: " + run.answer("F_EXCLUDE_BEST"));
    used.resize(static_cast<std::size_t>(kept(share, images)));
  } else {
    used.resize(static_cast<std::size_t>(images));
  }
  std::iota(used.begin(), used.end(), 1);
  copyImages(run, classums, used, stem + "_used");
  patchHeaders(run, stem + "_used", [&](std::int64_t loc, kx::Idat& h) {
    h.idat(kWordRef3D) = static_cast<std::int32_t>((loc - 1) % v + 1);
  });
  run.key("0450_LAST_NUMBER_3D", number);
  run.key("0490_LAST_3D", stem + "_3d");
  run.key("0500_LAST_3D_REPRO", stem + "_repro");
  run.key("0510_LAST_3D_SURFACE", stem + "_surf");
  run.key("0520_LAST_CLASSUMS_USED_IN_3D", stem + "_used");
}

bool surfaceMode(const Run& r) {
  const std::string m = r.answer("MODE");
  return m == "SURFACE_ONLY" || m == "MASK_AND_SURFACE_ONLY" || m == "FILTER_MASK_AND_SURFACE_ONLY";
}

// The recalculations rewrite the typed files in place: the filtered volume, the masked one and the
// surface views, as far as the mode goes.
void recalculate(Run& run) {
  const std::string mode = run.answer("MODE");
  const std::string volume = pairName(run.answer("R_VOLUME")), surface = pairName(run.answer("R_SURFACE"));
  std::int64_t n = 0, v = 1;
  VolumeHead head;   // rewritten in place, the volume keeps its point group and voxel size
  {
    standin::InputPair in(run, volume);
    n = in.lines();
    v = std::max<std::int64_t>(1, static_cast<std::int64_t>(in.word(kWordVolumes)));
    head.group = static_cast<std::int64_t>(in.word(kWordPointGroup, 1));
    head.pixel = in.word(kWordPixelSize, 1);
    head.microscope = microscopeOf(in);
  }
  const std::int64_t size = whole(run, run.answer("R_SIZE"), "The size of the surface views");
  const std::int64_t views = run.autoValues().integer("N_SURFACE_SPIRAL", 10);
  if (n < 2 || n > 512 || size < 2 || size > 1024 || views < 1 || views > 1000 || v > 1000)
    run.fail("The sizes do not fit: " + std::to_string(n) + "^3 volumes, " + std::to_string(views) + " views of " +
             std::to_string(size) + "^2");
  if (mode == "FILTER_MASK_AND_SURFACE_ONLY") {
    { standin::InputPair raw(run, pairName(run.answer("R_RAW"))); }
    writeVolumes(run, pairName(run.answer("R_FILTERED")), n, v, 0.9, head);
  }
  if (mode == "MASK_AND_SURFACE_ONLY") { standin::InputPair src(run, pairName(run.answer("R_SOURCE"))); }
  if (mode != "SURFACE_ONLY") writeVolumes(run, volume, n, v, 0.8, head);
  writeSurfaces(run, surface, n, v, views, size, head);
}

void work(Run& run) {
  const std::string mode = run.answer("MODE");
  if (mode == "AR_SELF_SEARCH") selfSearch(run);
  else if (mode == "START_SORT") sort(run);
  else if (mode == "START_EXTRACT") extract(run);
  else if (startupMode(run)) randomStartup(run);
  else if (refineMode(run)) refineVolumes(run);
  else if (surfaceMode(run)) recalculate(run);
  else run.fail("Unknown request: \"" + mode + "\"");
}

// The processes a start-up or refinement run asks for: the node count after "YES" to the
// parallel question of its mode, 0 for a serial run.
std::int64_t parallelProcesses(Run& run) {
  for (const auto& [question, nodes] : {std::pair{"S_MPI", "S_NODES"}, std::pair{"F_MPI", "F_NODES"}}) {
    if (!yes(run, question)) continue;
    const double n = standin::realAnswer(run, nodes);
    if (n != std::floor(n) || n < 1 || n > 4096)
      run.fail(std::string("The number of nodes (") + nodes + ") is not a whole number from 1 to 4096: \"" +
               run.answer(nodes) + "\"");
    return static_cast<std::int64_t>(n);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:darmesk";
  p.title = "DARMESK (stand-in)";
  const auto mode = [](const char* m) { return answered("MODE", m); };
  p.questions = {
      {"MODE", "Request [?]"},
      {"INPUT_FILE", "Input class averages [?]", standin::answeredOneOf("MODE", {"AR_SELF_SEARCH", "START_SORT", "START_EXTRACT"})},
      // The random start-up: the restricted angles or the refinement come before the input.
      {"S_RESTRICT", "Restrict Euler angles [NO]", startup()},
      {"S_RESTRICT_OPTION", "Restrict in [ONLY_RESTRICT_IN_FIRST_STARTUP]", startup([](const Run& r) { return yes(r, "S_RESTRICT"); })},
      {"S_ALPHA", "Alpha,+/- [0,0]", startup([](const Run& r) { return yes(r, "S_RESTRICT"); })},
      {"S_BETA", "Beta,+/- [90,0]", startup([](const Run& r) { return yes(r, "S_RESTRICT"); })},
      {"S_REFINE", "Refine the start-up volumes [NO]", startup([](const Run& r) { return r.answer("S_RESTRICT") == "NO"; })},
      {"INPUT_FILE", "Input class averages [?]", startup()},
      {"S_SEED", "Random number seed [0]", startup()},
      {"S_BANDPASS", "Band-pass filter for the search [YES]", startup()},
      {"S_LOW_CUT", "Low cut [0.03]", startup([](const Run& r) { return yes(r, "S_BANDPASS"); })},
      {"S_HIGH_CUT", "High cut [0.15]", startup([](const Run& r) { return yes(r, "S_BANDPASS"); })},
      {"S_POINT_GROUP", "Point-group symmetry [?]", startup()},
      {"S_NUMBER_3D", "Number of 3Ds to start with [20]", answered("MODE", "MULTIPLE_3D_RANDOM_STARTUP")},
      {"S_TRIANGLE", "Asymmetric triangle option [RANDOM]", startup(refining)},
      {"S_ANCHORS", "Number of anchor sets [15]", startup(refining)},
      {"S_MIN_DIST", "Angular minimum distance [3]", startup(refining)},
      {"S_THRESHOLD_VALUE", "Threshold value [-99999]", startup(refining)},
      {"S_FULL_OUT_FORWARD", "Full output of the forward projections [NO]", startup(refining)},
      {"S_ANGULAR_INCREMENT", "Angular increment [2]", startup()},
      {"S_STAYAWAY", "Beta stay away [5]", startup([](const Run& r) {
         return r.answer("S_POINT_GROUP") != "1" && r.answer("S_RESTRICT") == "NO";
       })},
      {"S_FILTER_1D", "1D filter [YES]", startup()},
      {"S_AR_LOW", "Low cut-off [0.1]", startup([](const Run& r) { return yes(r, "S_FILTER_1D"); })},
      {"S_AR_REMAINING", "Low remaining [0]", startup([](const Run& r) { return yes(r, "S_FILTER_1D"); })},
      {"S_AR_HIGH", "High cut-off [0.75]", startup([](const Run& r) { return yes(r, "S_FILTER_1D"); })},
      {"S_ASQ", "ASQ filter [NO]", startup()},
      {"S_STARTUP_ITER", "Number of start-up iterations [5]", startup([](const Run& r) {
         return r.answer("MODE") == "MULTIPLE_3D_RANDOM_STARTUP" || r.answer("S_RESTRICT") == "NO";
       })},
      {"S_FULL_OUT_ANGREC", "Full output of the angular search [ANCHORSET_OUTPUT]", startup(refining)},
      {"S_HISTOGRAM", "Print the histogram [NO]", startup(refining)},
      {"S_SPHERICAL", "Spherical mask [YES]", startup()},
      {"S_MASK_RADIUS", "Radius of the mask [0.8]", startup()},
      {"S_HAMMING", "Hamming window factor [0.75]", startup()},
      {"S_OBJECT_SIZE", "Object size [0.8]", startup()},
      {"S_LOWPASS", "Low-pass filter the volumes [YES]", startup()},
      {"S_LOWPASS_CUT", "High cut [0.6]", startup([](const Run& r) { return yes(r, "S_LOWPASS"); })},
      {"S_MASKING", "Masking [AUTO_MASKING]", startup()},
      {"S_MASK_LF", "Mask low cut-off [0.05]", startup()},
      {"S_MASK_HF", "Mask high cut-off [0.25]", startup()},
      {"S_MASK_PARAMETER", "Modulation area parameter [0.05]", startup()},
      {"S_MASK_THRESHOLD", "Threshold for the mask [12]", startup()},
      {"S_ALIGN", "Align to the re-projections [NO]", startup(refining)},
      {"S_SHIFT", "Largest shift [0.05]", startup([](const Run& r) { return refining(r) && yes(r, "S_ALIGN"); })},
      {"S_ANGLES", "Angle range [-15,15]", startup([](const Run& r) { return refining(r) && yes(r, "S_ALIGN"); })},
      {"S_RADII", "Radii [0,0.7]", startup([](const Run& r) { return refining(r) && yes(r, "S_ALIGN"); })},
      {"S_ALIGN_ITER", "Alignment iterations [3]", startup([](const Run& r) { return refining(r) && yes(r, "S_ALIGN"); })},
      {"S_IGNORE_ERRAR", "Ignore images with too high Euler error [NO]", startup(refining)},
      {"S_IGNORE_ERR3D", "Ignore images with too high 3D error [NO]", startup(refining)},
      {"S_EXCLUDE_BEST", "Share kept [0.8]", startup([](const Run& r) {
         return refining(r) && (yes(r, "S_IGNORE_ERRAR") || yes(r, "S_IGNORE_ERR3D"));
       })},
      {"S_REFINE_ITER", "Number of iterations [10]", startup(refining)},
      {"S_SURFACE", "Surface views [YES]", startup()},
      {"S_SURFACE_THRESHOLD", "Threshold of the surface [0.15]", startup()},
      {"S_SURFACE_SIZE", "Size of the surface views [256]", startup()},
      {"S_MPI", "Run in parallel [NO]", startup([](const Run& r) { return yes(r, "S_RESTRICT") || refining(r); })},
      {"S_NODES", "Number of nodes [3]", startup([](const Run& r) { return yes(r, "S_MPI"); })},
      // The anchor-set refinement.
      {"F_RESTRICT", "Restrict Euler angles [NO]", refine()},
      {"F_ALPHA", "Alpha,+/- [0,0]", refine([](const Run& r) { return yes(r, "F_RESTRICT"); })},
      {"F_BETA", "Beta,+/- [90,0]", refine([](const Run& r) { return yes(r, "F_RESTRICT"); })},
      {"F_FIXED", "Fixed angle [-999]", refine([](const Run& r) { return yes(r, "F_RESTRICT"); })},
      {"F_VOLUME", "Input 3D volumes [?]", refine()},
      {"INPUT_FILE", "Input class averages [?]", refine()},
      {"F_POINT_GROUP", "Point-group symmetry [?]", refine()},
      {"F_TRIANGLE", "Asymmetric triangle option [RANDOM]", refine()},
      {"F_ANCHORS", "Number of anchor sets [15]", refine()},
      {"F_MIN_DIST", "Angular minimum distance [3]", refine()},
      {"F_THRESHOLD_VALUE", "Threshold value [-99999]", refine()},
      {"F_FULL_OUT_FORWARD", "Full output of the forward projections [NO]", refine()},
      {"F_ANGULAR_INCREMENT", "Angular increment [2]", refine()},
      {"F_FILTER_1D", "1D filter [YES]", refine()},
      {"F_AR_LOW", "Low cut-off [0.1]", refine([](const Run& r) { return yes(r, "F_FILTER_1D"); })},
      {"F_AR_REMAINING", "Low remaining [0]", refine([](const Run& r) { return yes(r, "F_FILTER_1D"); })},
      {"F_AR_HIGH", "High cut-off [0.75]", refine([](const Run& r) { return yes(r, "F_FILTER_1D"); })},
      {"F_ASQ", "ASQ filter [NO]", refine()},
      {"F_FULL_OUT_ANGREC", "Full output of the angular search [ANCHORSET_OUTPUT]", refine()},
      {"F_MIN_FRACTION", "Minimum fraction of images per 3D [0.75]", answered("MODE", "REFINE_MULTIPLE_3D")},
      {"F_SPHERICAL", "Spherical mask [YES]", refine()},
      {"F_MASK_RADIUS", "Radius of the mask [0.8]", refine()},
      {"F_HAMMING", "Hamming window factor [0.75]", refine()},
      {"F_OBJECT_SIZE", "Object size [0.8]", refine()},
      {"F_LOWPASS", "Low-pass filter the volumes [NO]", refine()},
      {"F_LOWPASS_CUT", "High cut [0.8]", refine([](const Run& r) { return yes(r, "F_LOWPASS"); })},
      {"F_MASKING", "Masking [AUTO_MASKING]", refine()},
      {"F_MASK_LF", "Mask low cut-off [0.05]", refine()},
      {"F_MASK_HF", "Mask high cut-off [0.25]", refine()},
      {"F_MASK_PARAMETER", "Modulation area parameter [0.05]", refine()},
      {"F_MASK_THRESHOLD", "Threshold for the mask [12]", refine()},
      {"F_ALIGN", "Align to the re-projections [YES]", refine()},
      {"F_SHIFT", "Largest shift [0.05]", refine([](const Run& r) { return yes(r, "F_ALIGN"); })},
      {"F_ANGLES", "Angle range [-15,15]", refine([](const Run& r) { return yes(r, "F_ALIGN"); })},
      {"F_RADII", "Radii [0,0.7]", refine([](const Run& r) { return yes(r, "F_ALIGN"); })},
      {"F_ALIGN_ITER", "Alignment iterations [3]", refine([](const Run& r) { return yes(r, "F_ALIGN"); })},
      {"F_EXCLUDE_ERRAR", "Exclude images with too large Euler error [NO]", refine()},
      {"F_EXCLUDE_ERR3D", "Exclude images with too large 3D error [NO]", refine()},
      {"F_EXCLUDE_BEST", "Share kept [0.8]", refine([](const Run& r) {
         return yes(r, "F_EXCLUDE_ERRAR") || yes(r, "F_EXCLUDE_ERR3D");
       })},
      {"F_ITER", "Number of iterations [10]", refine()},
      {"F_FIRST_ITER", "Number of the first iteration [1]", refine()},
      {"F_WITHIN", "Refinements within each 3D volume [YES]", answered("MODE", "REFINE_MULTIPLE_3D")},
      {"F_WITHIN_ITER", "Number of iterations [5]", refine([](const Run& r) { return refineMultiple(r) && yes(r, "F_WITHIN"); })},
      {"F_SURFACE", "Surface views [YES]", refine()},
      {"F_SURFACE_THRESHOLD", "Threshold of the surface [0.15]", refine()},
      {"F_SURFACE_SIZE", "Size of the surface views [256]", refine()},
      {"F_MPI", "Run in parallel [NO]", refine()},
      {"F_NODES", "Number of nodes [3]", refine([](const Run& r) { return yes(r, "F_MPI"); })},
      // The surface-view recalculations.
      {"R_FILTER", "Low-pass filter [YES]", mode("FILTER_MASK_AND_SURFACE_ONLY")},
      {"R_RAW", "Unmasked volume [?]", mode("FILTER_MASK_AND_SURFACE_ONLY")},
      {"R_FILTERED", "Filtered volume [?]", mode("FILTER_MASK_AND_SURFACE_ONLY")},
      {"R_SOURCE", "Volume to mask [?]", mode("MASK_AND_SURFACE_ONLY")},
      {"R_VOLUME", "Volume [?]", [](const Run& r) { return surfaceMode(r); }},
      {"R_SURFACE", "Surface views [?]", [](const Run& r) { return surfaceMode(r); }},
      {"R_CUT", "High cut [0.6]", mode("FILTER_MASK_AND_SURFACE_ONLY")},
      {"R_MASK_LF", "Mask low cut-off [0.05]", standin::answeredOneOf("MODE", {"MASK_AND_SURFACE_ONLY", "FILTER_MASK_AND_SURFACE_ONLY"})},
      {"R_MASK_HF", "Mask high cut-off [0.25]", standin::answeredOneOf("MODE", {"MASK_AND_SURFACE_ONLY", "FILTER_MASK_AND_SURFACE_ONLY"})},
      {"R_MASK_PARAMETER", "Modulation area parameter [0.05]", standin::answeredOneOf("MODE", {"MASK_AND_SURFACE_ONLY", "FILTER_MASK_AND_SURFACE_ONLY"})},
      {"R_MASK_THRESHOLD", "Threshold for the mask [12]", standin::answeredOneOf("MODE", {"MASK_AND_SURFACE_ONLY", "FILTER_MASK_AND_SURFACE_ONLY"})},
      {"R_THRESHOLD", "Threshold of the surface [0.15]", [](const Run& r) { return surfaceMode(r); }},
      {"R_SIZE", "Size of the surface views [256]", [](const Run& r) { return surfaceMode(r); }},
      // Self search.
      {"POINT_GROUP", "Point-group symmetry [?]", selfSearchWithSymmetry()},
      {"ANGULAR_INCREMENT", "Angular increment [1]", mode("AR_SELF_SEARCH")},
      {"BETA_STAYAWAY", "Beta stay away [10]", selfSearchWithSymmetry()},
      // Sort.
      {"SORT_SIGMA", "Sort by sigma of the densities [YES]", mode("START_SORT")},
      {"SIGMA_VALUE", "Number or fraction to keep [0.8]", sortValue("SORT_SIGMA")},
      {"SORT_MEMBERS", "Sort by number of class members [YES]", mode("START_SORT")},
      {"MEMBERS_VALUE", "Number or fraction to keep [0.9]", sortValue("SORT_MEMBERS")},
      {"SORT_ERROR", "Sort by overall classification error [YES]", mode("START_SORT")},
      {"ERROR_VALUE", "Number or fraction to keep [0.9]", sortValue("SORT_ERROR")},
      // Extraction.
      {"EXTRACT_OPTION", "Extraction option [USE_ALL]", mode("START_EXTRACT")},
      {"RANGE", "First and last location [1,50]", option("RANGE")},
      {"RANDOM_SEED", "Random number seed [0]", option("RANDOM")},
      {"RANDOM_COUNT", "Number of images wanted [50]", option("RANDOM")},
      {"MARKS_FILE", "File of marked locations [?]", option("PLT_FILE")},
  };
  p.outputs = work;
  p.parallel = parallelProcesses;
  return standin::runStandin(p, argc, argv);
}
