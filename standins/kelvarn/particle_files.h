// What the picking stand-ins (ostenmar, kelvarn, tolvane, fenwold) share: the header word that
// carries a particle's peak value, the coordinates (PLT) files of the picking pages, and the
// checks of their answers.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace picking {

// The peak value of a cut particle, in thousandths, in a free header word of our own.
constexpr std::int64_t kPeakWord = 79;
constexpr double kPeakScale = 1000.0;

// A pair name without a final ".hed" or ".img".
inline std::string pairName(const std::string& answer) {
  for (const std::string e : {".hed", ".img"})
    if (answer.size() > e.size() && answer.compare(answer.size() - e.size(), e.size(), e) == 0)
      return answer.substr(0, answer.size() - e.size());
  return answer;
}

// A name with ".plt" unless it ends in it.
inline std::string pltName(const std::string& name) {
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".plt") == 0) return name;
  return name + ".plt";
}

// A whole number from lo to hi, or the end of the run.
inline std::int64_t whole(standin::Run& run, const std::string& what, const std::string& text, std::int64_t lo,
                          std::int64_t hi) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || *end != '\0' || errno != 0 || v < lo || v > hi)
    run.fail(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": \"" +
             text + "\"");
  return v;
}

// "a,b" as two whole numbers.
inline std::pair<std::int64_t, std::int64_t> wholePair(standin::Run& run, const std::string& what,
                                                       const std::string& text, std::int64_t lo, std::int64_t hi) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) run.fail(what + " is not given as two numbers a,b: \"" + text + "\"");
  return {whole(run, what, text.substr(0, comma), lo, hi), whole(run, what, text.substr(comma + 1), lo, hi)};
}

inline void yesNo(standin::Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO to " + code + ": \"" + a + "\"");
}

// One line of a coordinates file: x (the line of the micrograph), y (the pixel in the line), the
// micrograph's location.
struct Peak {
  std::int64_t x = 0, y = 0, location = 0;
};

// The lines of a coordinates file up to the first whose location is below 1; a line that is not
// three numbers ends the run.
inline std::vector<Peak> readPeaks(standin::Run& run, const std::string& path) {
  std::ifstream in(path);
  if (!in) run.fail("Cannot read the coordinates file " + path);
  std::vector<Peak> peaks;
  std::string line;
  std::int64_t n = 0;
  while (std::getline(in, line)) {
    ++n;
    double x = 0, y = 0, loc = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &loc) != 3 || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(loc))
      run.fail("Line " + std::to_string(n) + " of " + path + " is not x, y and a location");
    if (loc < 1) break;
    peaks.push_back({std::llround(x), std::llround(y), std::llround(loc)});
  }
  return peaks;
}

// Writes the lines "%10d %10d %10d" through a temporary file renamed over `path`.
inline void writePeaks(standin::Run& run, const std::string& path, const std::vector<Peak>& peaks) {
  const std::string tmp = path + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) run.fail("Cannot write the coordinates file " + path);
  bool ok = true;
  for (const Peak& p : peaks)
    ok = ok && std::fprintf(f, "%10lld %10lld %10lld\n", static_cast<long long>(p.x), static_cast<long long>(p.y),
                            static_cast<long long>(p.location)) > 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    run.fail("Cannot write the coordinates file " + path);
  }
  run.log("@PLT: " + path);
}

// The highest local maxima inside the edges, `apart` pixels apart in both directions at least.
inline std::vector<Peak> peaksOf(const std::vector<double>& v, std::int64_t lines, std::int64_t pixels,
                                   std::int64_t wanted, std::int64_t apart, std::int64_t edgeX, std::int64_t edgeY,
                                   std::int64_t location) {
  struct Candidate {
    double value;
    std::int64_t x, y;
  };
  std::vector<Candidate> c;
  for (std::int64_t x = std::max<std::int64_t>(edgeX, 0); x < lines - edgeX; ++x)
    for (std::int64_t y = std::max<std::int64_t>(edgeY, 0); y < pixels - edgeY; ++y) {
      const double here = v[static_cast<std::size_t>(x * pixels + y)];
      bool top = true;
      for (std::int64_t dx = -1; dx <= 1 && top; ++dx)
        for (std::int64_t dy = -1; dy <= 1 && top; ++dy) {
          const std::int64_t xx = x + dx, yy = y + dy;
          if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= lines || yy >= pixels) continue;
          if (v[static_cast<std::size_t>(xx * pixels + yy)] > here) top = false;
        }
      if (top) c.push_back({here, x, y});
    }
  std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
  // The picks by grid cell of side `apart`, so that each candidate looks at its neighbour cells.
  const std::int64_t cell = std::max<std::int64_t>(apart, 1);
  const std::int64_t gx = lines / cell + 1, gy = pixels / cell + 1;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> grid(static_cast<std::size_t>(gx * gy));
  std::vector<Peak> out;
  for (const Candidate& k : c) {
    if (static_cast<std::int64_t>(out.size()) >= wanted) break;
    const std::int64_t cx = k.x / cell, cy = k.y / cell;
    bool free = true;
    for (std::int64_t i = std::max<std::int64_t>(0, cx - 1); i <= std::min(gx - 1, cx + 1) && free; ++i)
      for (std::int64_t j = std::max<std::int64_t>(0, cy - 1); j <= std::min(gy - 1, cy + 1) && free; ++j)
        for (const auto& [px, py] : grid[static_cast<std::size_t>(i * gy + j)])
          if (std::llabs(px - k.x) < apart && std::llabs(py - k.y) < apart) free = false;
    if (!free) continue;
    grid[static_cast<std::size_t>(cx * gy + cy)].emplace_back(k.x, k.y);
    out.push_back({k.x, k.y, location});
  }
  return out;
}

// The micrographs a search runs on, typed as "name", "name,location" or "name,first,last": the
// pair name and the locations (last -1: to the end of the file, which the caller knows).
struct Locations {
  std::string name;
  std::int64_t first = 1, last = -1;
};
inline Locations locations(standin::Run& r, const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
    parts.push_back(text.substr(from, comma - from));
  parts.push_back(text.substr(from));
  if (parts.size() > 3) r.fail("The micrographs are not given as name, name,location or name,first,last");
  Locations l;
  l.name = pairName(parts[0]);
  if (parts.size() >= 2) l.first = l.last = whole(r, "The location", parts[1], 1, 2147483647);
  if (parts.size() == 3) l.last = whole(r, "The last location", parts[2], 1, 2147483647);
  if (l.last >= 0 && l.first > l.last)
    r.fail("The range of locations " + std::to_string(l.first) + " to " + std::to_string(l.last) + " runs backwards");
  return l;
}

// The value of `key` in the project file (first line), empty when absent.
inline std::string projectValue(const std::string& projectFile, const std::string& key) {
  std::ifstream in(projectFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, key) != 0) continue;
    std::string v = line.substr(colon + 1);
    const std::size_t a = v.find_first_not_of(" \t\r"), b = v.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
  }
  return {};
}

}  // namespace picking
