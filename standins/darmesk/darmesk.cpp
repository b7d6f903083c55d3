// darmesk (stand-in): the 3D program of the selection page, for the requests that page makes.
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
// Copied images keep their point group, pixel size and Euler angles (words 60, 65 to 67, 123).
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
void patchHeaders(Run& run, const std::string& name, const std::function<void(std::int64_t, kx::Idat&)>& change) {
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
  kx::closeim(num, head);
  if (num == 0) run.fail("Cannot close " + name);
}

// The images `locations` of the input (counted from 1) into the new pair `out`, in that order,
// each with its point group, pixel size and Euler angles.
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
    for (std::int64_t w : {kWordPointGroup, kWordAlpha, kWordBeta, kWordGamma, kWordPixelSize}) h.idat(w) = from.idat(w);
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

void work(Run& run) {
  const std::string mode = run.answer("MODE");
  if (mode == "AR_SELF_SEARCH") selfSearch(run);
  else if (mode == "START_SORT") sort(run);
  else if (mode == "START_EXTRACT") extract(run);
  else run.fail("Unknown request: \"" + mode + "\"");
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
  return standin::runStandin(p, argc, argv);
}
