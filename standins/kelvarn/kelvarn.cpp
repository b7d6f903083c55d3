// kelvarn (stand-in): cutting particles out of micrographs and extracting images of a stack, for
// the picking pages.
//
// Questions: the "zuno" head, the mode, the kind of picking ("MODULATION_PICKING" or
// "CORRELATION_PICKING"), then
//   CUT_IMAGES      the micrographs, the coordinates file, the box size "B,B";
//   EXTRACT_IMAGES  the particle stack, the selection ("RANGE_OF_IMAGES" and the range "F,L", or
//                   "USE_ALL");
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
// Every file is written before any key. A missing or unreadable pair or coordinates file, a
// coordinates file without a particle, a location outside the micrographs, a box of other than two
// equal sizes from 1 to 4096, a range outside the stack or running backwards and an output that
// would overwrite an input end the run with "**ERROR" and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kMaxBox = 4096;

bool correlation(const standin::Run& r) { return r.answer("PICKING") == "CORRELATION_PICKING"; }

void cut(standin::Run& r) {
  const std::string name = picking::pairName(r.answer("INPUT_FILE"));
  standin::InputPair in(r, name);
  if (in.type().rfind("COMP", 0) == 0) r.fail("The micrographs " + name + " are complex images");
  const auto [b1, b2] = picking::wholePair(r, "The box size", r.answer("BOX_SIZE"), 1, kMaxBox);
  if (b1 != b2) r.fail("The box must be square: \"" + r.answer("BOX_SIZE") + "\"");
  const std::int64_t box = b1;
  const std::vector<picking::Peak> peaks = picking::readPeaks(r, r.answer("PEAKS_FILE"));
  if (peaks.empty()) r.fail("No particle in the coordinates file " + r.answer("PEAKS_FILE"));
  for (const picking::Peak& p : peaks)
    if (p.location > in.images())
      r.fail("Location " + std::to_string(p.location) + " of the coordinates file lies outside the micrographs " + name);

  const std::string all = r.prefix() + "_particles_all";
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
  r.key(correlation(r) ? "0285_PICK_CORRELATION_PARTICLES_ALL" : "0280_PICK_MODULATION_PARTICLES_ALL", all);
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
  } else if (r.answer("SELECTION") != "USE_ALL") {
    r.fail("Please answer RANGE_OF_IMAGES or USE_ALL: \"" + r.answer("SELECTION") + "\"");
  }
  const std::string final = r.prefix() + "_particles_final";
  if (final == name) r.fail("The output " + final + " would overwrite the stack");
  standin::OutputPair out(r, final, in.lines(), in.pixels());
  for (std::int64_t loc = first; loc <= last; ++loc) {
    out.setWord(picking::kPeakWord, static_cast<std::int64_t>(in.word(picking::kPeakWord, loc)));
    out.write(in.image(loc));
  }
  out.close();
  r.key(correlation(r) ? "0287_PICK_CORRELATION_PARTICLES_FINAL" : "0282_PICK_MODULATION_PARTICLES_FINAL", final);
  r.key("0294_LAST_PARTICLES_PICKED", final);
}

void outputs(standin::Run& r) {
  const std::string mode = r.answer("MODE");
  const std::string kind = r.answer("PICKING");
  if (kind != "MODULATION_PICKING" && kind != "CORRELATION_PICKING")
    r.fail("Please answer MODULATION_PICKING or CORRELATION_PICKING: \"" + kind + "\"");
  if (mode == "CUT_IMAGES") cut(r);
  else if (mode == "EXTRACT_IMAGES") extract(r);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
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
  };
  p.outputs = [](standin::Run& r) {
    const std::string mode = r.answer("MODE");
    if (mode != "CUT_IMAGES" && mode != "EXTRACT_IMAGES") r.fail("Unknown mode \"" + mode + "\"");
    outputs(r);
  };
  return standin::runStandin(p, argc, argv);
}
