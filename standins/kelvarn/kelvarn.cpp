// kelvarn (stand-in): cutting particles out of micrographs and extracting images of a stack, for
// the picking pages.
//
// Questions: the "zuno" head, the mode, the kind of picking ("MODULATION_PICKING",
// "CORRELATION_PICKING", "INTERACTIVE_PICKING" or "REFERENCE_PICKING"), then
//   CUT_IMAGES      the micrographs, the coordinates file, the box size "B,B";
//   EXTRACT_IMAGES  the particle stack, the selection ("RANGE_OF_IMAGES" and the range "F,L",
//                   "USE_ALL", or "PLT_LOCATIONS", "EXCLUDE" or "EXTRACT" and the file of marked
//                   locations, one whole number a line);
// and the closing "*".
//
// Output, named after the prefix (pairs without extension in the keys):
//   cutting     "<prefix>_particles_all": a box of B x B about every line of the coordinates file, in
//               the file's order (location n is line n), the part outside the micrograph filled with
//               the micrograph's average; each particle's peak value (the density sigma of the box's
//               inner half) in the stand-ins' own header word; under
//               "0280_PICK_MODULATION_PARTICLES_ALL" ("0285_PICK_CORRELATION_PARTICLES_ALL");
//   extracting  "<prefix>_particles_final": images F to L of the stack (all of them with USE_ALL),
//               their peak values kept; under "0282_PICK_MODULATION_PARTICLES_FINAL"
//               ("0287_PICK_CORRELATION_PARTICLES_FINAL") and "0294_LAST_PARTICLES_PICKED".
//   hand picks  (INTERACTIVE_PICKING) the picks of the picking view, in location order (lines that
//               are no pick are passed over), cut as above into "<prefix>_particles_all" under
//               "0289_PICK_INTERACTIVE_PARTICLES_ALL"; the final run keeps all, or leaves out or
//               keeps the listed locations, into "<prefix>_particles_final" under
//               "0290_PICK_INTERACTIVE_PARTICLES_FINAL" and "0294_LAST_PARTICLES_PICKED";
//   references  (REFERENCE_PICKING) a W x W box about every pick of the micrograph into
//               "<prefix>_references", under "0250_PICK_REFERENCE" with "0270_PICK_REFERENCE_TYPE"
//               "OTHER_IMAGE_FILE"; a coordinates file that does not exist is looked for as the
//               micrograph's name without ".hed"/".img" and with ".plt" (where the view stores it).
// Every file is written before any key. A missing or unreadable pair or coordinates file, a
// coordinates file without a particle, a location outside the micrographs, a box of other than two
// equal sizes from 1 to 4096, a range outside the stack or running backwards and an output that
// would overwrite an input, a listed location outside the stack and a selection that leaves no image
// end the run with "**ERROR" and exit status 1.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kMaxBox = 4096;

bool correlation(const standin::Run& r) { return r.answer("PICKING") == "CORRELATION_PICKING"; }

std::string kind(const standin::Run& r) { return r.answer("PICKING"); }

// The picks of the picking view's file: every line of three numbers with a location of 1 or more,
// in location order (the file keeps the picks of the micrograph last stored first).
std::vector<picking::Peak> handPicks(standin::Run& r, const std::string& path) {
  std::ifstream in(path);
  if (!in) r.fail("Cannot read the coordinates file " + path);
  std::vector<picking::Peak> picks;
  for (std::string line; std::getline(in, line);) {
    double x = 0, y = 0, loc = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %c", &x, &y, &loc, &rest) != 3 || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(loc) || loc < 1)
      continue;
    picks.push_back({std::llround(x), std::llround(y), std::llround(loc)});
  }
  std::stable_sort(picks.begin(), picks.end(), [](const picking::Peak& a, const picking::Peak& b) { return a.location < b.location; });
  return picks;
}

// The coordinates file of a reference cut: as typed, or beside the micrograph under its stem.
std::string referencePicksFile(const std::string& typed, const std::string& micrograph) {
  if (::access(typed.c_str(), F_OK) == 0) return typed;
  return picking::pairName(micrograph) + ".plt";
}

void cut(standin::Run& r) {
  const std::string name = picking::pairName(r.answer("INPUT_FILE"));
  standin::InputPair in(r, name);
  if (in.type().rfind("COMP", 0) == 0) r.fail("The micrographs " + name + " are complex images");
  const auto [b1, b2] = picking::wholePair(r, "The box size", r.answer("BOX_SIZE"), 1, kMaxBox);
  if (b1 != b2) r.fail("The box must be square: \"" + r.answer("BOX_SIZE") + "\"");
  const std::int64_t box = b1;
  const bool hand = kind(r) == "INTERACTIVE_PICKING" || kind(r) == "REFERENCE_PICKING";
  const std::string peaksFile =
      kind(r) == "REFERENCE_PICKING" ? referencePicksFile(r.answer("PEAKS_FILE"), r.answer("INPUT_FILE")) : r.answer("PEAKS_FILE");
  const std::vector<picking::Peak> peaks = hand ? handPicks(r, peaksFile) : picking::readPeaks(r, peaksFile);
  if (peaks.empty()) r.fail("No particle in the coordinates file " + peaksFile);
  for (const picking::Peak& p : peaks)
    if (p.location > in.images())
      r.fail("Location " + std::to_string(p.location) + " of the coordinates file lies outside the micrographs " + name);

  const std::string all = r.prefix() + (kind(r) == "REFERENCE_PICKING" ? "_references" : "_particles_all");
  if (all == name) r.fail("The output " + all + " would overwrite the micrographs");
  const std::int64_t lines = in.lines(), pixels = in.pixels();
  standin::OutputPair out(r, all, box, box);
  std::int64_t shown = 0;
  std::vector<double> mic;
  double fill = 0;
  std::vector<double> particle(static_cast<std::size_t>(box * box));
  for (const picking::Peak& p : peaks) {
    if (p.location != shown) {
      mic = in.image(p.location);
      fill = standin::statsOf(mic).average;
      shown = p.location;
    }
    const std::int64_t x0 = p.x - box / 2, y0 = p.y - box / 2;
    for (std::int64_t i = 0; i < box; ++i)
      for (std::int64_t j = 0; j < box; ++j) {
        const std::int64_t x = x0 + i, y = y0 + j;
        particle[static_cast<std::size_t>(i * box + j)] =
            x >= 0 && y >= 0 && x < lines && y < pixels ? mic[static_cast<std::size_t>(x * pixels + y)] : fill;
      }
    std::vector<double> inner;
    for (std::int64_t i = box / 4; i < box - box / 4; ++i)
      for (std::int64_t j = box / 4; j < box - box / 4; ++j) inner.push_back(particle[static_cast<std::size_t>(i * box + j)]);
    out.setWord(picking::kPeakWord, std::llround(standin::statsOf(inner).sigma * picking::kPeakScale));
    out.write(particle);
  }
  out.close();
  // Each particle keeps the microscope values and defocus of its micrograph.
  r.copyHeaderWords(in, all, standin::kMicroscopeWords,
                    [&peaks](std::int64_t k) { return peaks[static_cast<std::size_t>(k - 1)].location; });
  if (kind(r) == "REFERENCE_PICKING") {
    r.key("0250_PICK_REFERENCE", all);
    r.key("0270_PICK_REFERENCE_TYPE", "OTHER_IMAGE_FILE");
  } else if (kind(r) == "INTERACTIVE_PICKING") {
    r.key("0289_PICK_INTERACTIVE_PARTICLES_ALL", all);
  } else {
    r.key(correlation(r) ? "0285_PICK_CORRELATION_PARTICLES_ALL" : "0280_PICK_MODULATION_PARTICLES_ALL", all);
  }
}

// The locations of a marked-list file, each a whole number from 1 to the stack's images.
std::set<std::int64_t> listedLocations(standin::Run& r, const std::string& path, std::int64_t images) {
  std::ifstream in(path);
  if (!in) r.fail("Cannot read the file of marked locations " + path);
  std::set<std::int64_t> listed;
  std::int64_t n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t\r");
    listed.insert(picking::whole(r, "Line " + std::to_string(n) + " of " + path, line.substr(a, b - a + 1), 1, images));
  }
  return listed;
}

void extract(standin::Run& r) {
  const std::string name = picking::pairName(r.answer("INPUT_FILE"));
  standin::InputPair in(r, name);
  std::int64_t first = 1, last = in.images();
  if (r.answer("SELECTION") == "RANGE_OF_IMAGES") {
    const auto range = picking::wholePair(r, "The range", r.answer("RANGE"), 1, in.images());
    first = range.first;
    last = range.second;
    if (first > last) r.fail("The range " + r.answer("RANGE") + " runs backwards");
  } else if (r.answer("SELECTION") != "USE_ALL" && r.answer("SELECTION") != "PLT_LOCATIONS") {
    r.fail("Please answer RANGE_OF_IMAGES, PLT_LOCATIONS or USE_ALL: \"" + r.answer("SELECTION") + "\"");
  }
  std::vector<std::int64_t> kept;
  if (r.answer("SELECTION") == "PLT_LOCATIONS") {
    const std::string how = r.answer("LIST_MODE");
    if (how != "EXCLUDE" && how != "EXTRACT") r.fail("Please answer EXCLUDE or EXTRACT: \"" + how + "\"");
    const std::set<std::int64_t> listed = listedLocations(r, r.answer("LIST_FILE"), in.images());
    for (std::int64_t loc = 1; loc <= in.images(); ++loc)
      if ((listed.count(loc) != 0) == (how == "EXTRACT")) kept.push_back(loc);
  } else {
    for (std::int64_t loc = first; loc <= last; ++loc) kept.push_back(loc);
  }
  if (kept.empty()) r.fail("No image of " + name + " is left to extract");
  const std::string final = r.prefix() + "_particles_final";
  if (final == name) r.fail("The output " + final + " would overwrite the stack");
  standin::OutputPair out(r, final, in.lines(), in.pixels());
  for (const std::int64_t loc : kept) {
    out.setWord(picking::kPeakWord, static_cast<std::int64_t>(in.word(picking::kPeakWord, loc)));
    out.write(in.image(loc));
  }
  out.close();
  r.copyHeaderWords(in, final, standin::kMicroscopeWords,
                    [&kept](std::int64_t k) { return kept[static_cast<std::size_t>(k - 1)]; });
  if (kind(r) == "INTERACTIVE_PICKING") r.key("0290_PICK_INTERACTIVE_PARTICLES_FINAL", final);
  else r.key(correlation(r) ? "0287_PICK_CORRELATION_PARTICLES_FINAL" : "0282_PICK_MODULATION_PARTICLES_FINAL", final);
  r.key("0294_LAST_PARTICLES_PICKED", final);
}

void outputs(standin::Run& r) {
  const std::string mode = r.answer("MODE");
  const std::string k = kind(r);
  if (k != "MODULATION_PICKING" && k != "CORRELATION_PICKING" && k != "INTERACTIVE_PICKING" && k != "REFERENCE_PICKING")
    r.fail("Please answer MODULATION_PICKING, CORRELATION_PICKING, INTERACTIVE_PICKING or REFERENCE_PICKING: \"" + k + "\"");
  if (k == "REFERENCE_PICKING" && mode != "CUT_IMAGES") r.fail("References are only cut (CUT_IMAGES)");
  if (mode == "CUT_IMAGES") cut(r);
  else if (mode == "EXTRACT_IMAGES") extract(r);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  const auto plt = [](const standin::Run& r) {
    return r.answer("MODE") == "EXTRACT_IMAGES" && r.answer("SELECTION") == "PLT_LOCATIONS";
  };
  standin::StandinProgram p;
  p.progname = "zuno:kelvarn";
  p.title = "KELVARN (stand-in)";
  p.questions = {
      {"MODE", "Mode [?]"},
      {"PICKING", "Kind of picking [?]"},
      {"INPUT_FILE", "Input micrographs or particle stack [?]"},
      {"PEAKS_FILE", "Coordinates (PLT) file [?]", answered("MODE", "CUT_IMAGES")},
      {"BOX_SIZE", "Box size x,y [?]", answered("MODE", "CUT_IMAGES")},
      {"SELECTION", "Images to extract [USE_ALL]", answered("MODE", "EXTRACT_IMAGES")},
      {"RANGE", "First and last image [?]",
       [](const standin::Run& r) { return r.answer("MODE") == "EXTRACT_IMAGES" && r.answer("SELECTION") == "RANGE_OF_IMAGES"; }},
      {"LIST_MODE", "Leave out or keep the listed images (EXCLUDE/EXTRACT) [EXCLUDE]", plt},
      {"LIST_FILE", "File of marked locations [?]", plt},
  };
  p.outputs = [](standin::Run& r) {
    const std::string mode = r.answer("MODE");
    if (mode != "CUT_IMAGES" && mode != "EXTRACT_IMAGES") r.fail("Unknown mode \"" + mode + "\"");
    outputs(r);
  };
  return standin::runStandin(p, argc, argv);
}
