// ostenmar (stand-in): the modulation search of the modulation-picking page.
//
// Questions: the "zuno" head, the distance ("MODULATION" or another word), the micrographs
// ("name", "name,loc" for one location or "name,first,last" for a range), the typical lower and
// upper particle size, the expected number of particles per micrograph, the search size, the edge
// limits "x,y", the parallel mode (YES and the number of nodes, or NO); then the closing "*".
//
// Output, named after the prefix (pairs without extension in the keys):
//   "<prefix><OUT_MODVAR_SUFFIX>" one modulation image per searched micrograph, in the order of the
//       locations: the energy of the micrograph band-passed between the lower and the upper size,
//       averaged over a window of a quarter of the lower size, each with the microscope values,
//       defocus and pixel size of its micrograph; under "0242_PICK_MODULATION_IMAGE";
//   "<prefix><PLT_PEAKS_SUFFIX>.plt" the peaks: for each searched micrograph at most the expected
//       number of the highest local maxima of its modulation image, at least the search size apart
//       and inside the edge limits (x from the top line, y from the first pixel), as lines
//       "%10d %10d %10d" of x, y and the micrograph's location in the input; under
//       "0243_PICK_MODULATION_PEAKS";
//   the micrographs searched under "0232_PICK_MODULATION_MICROGRAPH".
// Suffixes from ostenmar.auto (built-in "_modvar" and "_peaks"). Every file is written before any
// key. A missing or unreadable pair, a location outside the file, a range that runs backwards, a
// lower size above the upper size and answers that are not numbers end the run with "**ERROR" and
// exit status 1.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kMaxSize = 1 << 20;

// Sums over the square of half-width r about every pixel (clipped to the image), divided by the
// pixels counted: a box blur through a summed-area table.
std::vector<double> boxMean(const std::vector<double>& img, std::int64_t lines, std::int64_t pixels, std::int64_t r) {
  const std::int64_t w = pixels + 1;
  std::vector<double> sat(static_cast<std::size_t>((lines + 1) * w), 0.0);
  for (std::int64_t i = 0; i < lines; ++i) {
    double row = 0;
    for (std::int64_t j = 0; j < pixels; ++j) {
      row += img[static_cast<std::size_t>(i * pixels + j)];
      sat[static_cast<std::size_t>((i + 1) * w + j + 1)] = sat[static_cast<std::size_t>(i * w + j + 1)] + row;
    }
  }
  std::vector<double> out(img.size());
  for (std::int64_t i = 0; i < lines; ++i) {
    const std::int64_t i0 = std::max<std::int64_t>(0, i - r), i1 = std::min(lines, i + r + 1);
    for (std::int64_t j = 0; j < pixels; ++j) {
      const std::int64_t j0 = std::max<std::int64_t>(0, j - r), j1 = std::min(pixels, j + r + 1);
      const double s = sat[static_cast<std::size_t>(i1 * w + j1)] - sat[static_cast<std::size_t>(i0 * w + j1)] -
                       sat[static_cast<std::size_t>(i1 * w + j0)] + sat[static_cast<std::size_t>(i0 * w + j0)];
      out[static_cast<std::size_t>(i * pixels + j)] = s / static_cast<double>((i1 - i0) * (j1 - j0));
    }
  }
  return out;
}

// The modulation image: the energy of the micrograph band-passed between the lower and the upper
// size, averaged over a window of a quarter of the lower size. A particle, bright or dark, gives
// its highest value at its centre (a local variance over a wider window would peak on its rim).
std::vector<double> modulation(const std::vector<double>& img, std::int64_t lines, std::int64_t pixels,
                               std::int64_t lower, std::int64_t upper) {
  const std::int64_t fine = std::max<std::int64_t>(1, lower / 4);
  const std::int64_t coarse = std::max<std::int64_t>(fine + 1, upper / 2);
  const std::vector<double> a = boxMean(img, lines, pixels, fine), b = boxMean(img, lines, pixels, coarse);
  std::vector<double> square(img.size());
  for (std::size_t k = 0; k < img.size(); ++k) square[k] = (a[k] - b[k]) * (a[k] - b[k]);
  return boxMean(square, lines, pixels, fine);
}

void search(standin::Run& r) {
  const picking::Locations where = picking::locations(r, r.answer("INPUT_FILE"));
  const std::string& name = where.name;
  standin::InputPair in(r, name);
  if (in.type().rfind("COMP", 0) == 0) r.fail("The micrographs " + name + " are complex images");
  const std::int64_t first = where.first, last = where.last < 0 ? in.images() : where.last;
  if (last > in.images())
    r.fail("Location " + std::to_string(last) + " lies outside the micrographs " + name + " (1 to " +
           std::to_string(in.images()) + ")");
  const std::int64_t lower = picking::whole(r, "The lower size", r.answer("LOWER_SIZE"), 0, kMaxSize);
  const std::int64_t upper = picking::whole(r, "The upper size", r.answer("UPPER_SIZE"), 0, kMaxSize);
  if (lower > upper)
    r.fail("The lower size " + std::to_string(lower) + " lies above the upper size " + std::to_string(upper));
  const std::int64_t wanted = picking::whole(r, "The expected number of particles", r.answer("N_PARTICLES"), 1, 100000000);
  const std::int64_t apart = picking::whole(r, "The search size", r.answer("SEARCH_SIZE"), 0, kMaxSize);
  const auto [edgeX, edgeY] = picking::wholePair(r, "The edge limits", r.answer("EDGE_LIMITS"), 0, kMaxSize);
  picking::yesNo(r, "PARALLEL");
  if (r.asked("NODES")) picking::whole(r, "The number of nodes", r.answer("NODES"), 1, 99999);

  const std::string modvar = r.prefix() + r.autoValues().text("OUT_MODVAR_SUFFIX", "_modvar");
  const std::string peaksFile = r.prefix() + r.autoValues().text("PLT_PEAKS_SUFFIX", "_peaks") + ".plt";
  if (modvar == name) r.fail("The output " + modvar + " would overwrite the micrographs");
  std::vector<picking::Peak> peaks;
  {
    standin::OutputPair out(r, modvar, in.lines(), in.pixels());
    for (std::int64_t loc = first; loc <= last; ++loc) {
      const std::vector<double> mod = modulation(in.image(loc), in.lines(), in.pixels(), lower, upper);
      const std::vector<picking::Peak> found = picking::peaksOf(mod, in.lines(), in.pixels(), wanted, apart, edgeX, edgeY, loc);
      peaks.insert(peaks.end(), found.begin(), found.end());
      out.write(mod);
    }
    out.close();
  }
  r.copyHeaderWords(in, modvar, standin::kMicroscopeWords, [first](std::int64_t k) { return first + k - 1; });
  picking::writePeaks(r, peaksFile, peaks);
  r.key("0242_PICK_MODULATION_IMAGE", modvar);
  r.key("0243_PICK_MODULATION_PEAKS", peaksFile);
  r.key("0232_PICK_MODULATION_MICROGRAPH", name);
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:ostenmar";
  p.title = "OSTENMAR (stand-in)";
  p.questions = {{"DISTANCE", "Distance [MODULATION]"},
                 {"INPUT_FILE", "Input micrographs [,location or ,first,last] [?]"},
                 {"LOWER_SIZE", "Typical lower particle size [?]"},
                 {"UPPER_SIZE", "Typical upper particle size [?]"},
                 {"N_PARTICLES", "Expected number of particles per micrograph [?]"},
                 {"SEARCH_SIZE", "Search size [?]"},
                 {"EDGE_LIMITS", "Edge limits x,y [?]"},
                 {"PARALLEL", "Run in parallel mode [NO]"},
                 {"NODES", "Number of nodes [?]", standin::answered("PARALLEL", "YES")}};
  p.outputs = search;
  return standin::runStandin(p, argc, argv);
}
