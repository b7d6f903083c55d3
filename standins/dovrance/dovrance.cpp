// dovrance (stand-in): micrograph preparation for the micrograph-preparation page.
//
// Questions, in the order the page types its answers: the "zuno" head ("GUI_MODE", the file-name
// prefix, the project file), then
//   MICROGRAPHS            the micrograph pair, or "name,first,last" for the locations first to
//                          last only (counted from 1)
//   KEEP_INTERMEDIATE      keep the intermediate images (YES/NO; recorded, nothing is kept)
//   COARSE_FIRST           the first resize factor, a whole number (1: none)
//   PATCH_SIZE             the side of the square patches, a whole number (0: no patches)
//   BANDPASS               band-pass filter (YES/NO); after "YES":
//     BANDPASS_LF_CUT, BANDPASS_LF_REMAINING, BANDPASS_HF_CUT, SIGMA_NEW   four reals
//     REMOVE_OUTLIERS      (YES/NO); after "YES" OUTLIER_SIGMA, a real
//   INVERT                 invert the densities (YES/NO)
//   COARSE_FINAL           the final resize factor, a whole number (1: none)
//   PARALLEL               (YES/NO); after "YES" MPI_NODES, a whole number
// and the closing "*".
//
// Output: one REAL pair "<prefix>_prepared" under "0110_MICROGRAPH_PREPARED". Each chosen
// micrograph is binned by the first factor (the mean of each whole block; a rest of lines or
// pixels that fills no block is dropped), cut into whole square patches row after row (the rest
// dropped), inverted (x becomes -x) when asked, and binned by the final factor. The band-pass and
// outlier values are checked and recorded only: no density is filtered. Header word NUMFRAME of
// the input goes into every location of the output, and so do the particle sizes and edge limits
// (PUPSIZE, PLOWSIZE, PICKEDGX, PICKEDGY), which later pages take in pixels: divided by both
// resize factors, a size that was set staying at least 1.
//
// A missing or unreadable input, a range outside the file or given backwards, a factor below 1, a
// first factor that leaves no pixel, a patch larger than the binned micrograph, a final factor
// larger than the patch (or the binned micrograph), an answer that is no number or no YES/NO, and
// an output that would overwrite the input end the run with "**ERROR" and exit status 1, before
// anything is written.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

constexpr std::int64_t kWordNumframe = 74;
// The particle sizes and edge limits, in pixels of the micrographs.
constexpr std::int64_t kWordsInPixels[] = {75, 76, 77, 78};
const char* const kResultKey = "0110_MICROGRAPH_PREPARED";

// The name of a pair without a final ".hed" or ".img".
std::string pairName(const std::string& answer) {
  for (const std::string e : {".hed", ".img"}) {
    if (answer.size() > e.size() && answer.compare(answer.size() - e.size(), e.size(), e) == 0)
      return answer.substr(0, answer.size() - e.size());
  }
  return answer;
}

// A whole decimal number, the whole text (blanks at either end allowed).
bool whole(const std::string& text, std::int64_t& v) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(s, &end, 10);
  if (end == s || errno != 0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  v = n;
  return true;
}

bool real(const std::string& text, double& v) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  if (end == s || errno != 0 || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

std::int64_t wholeAnswer(standin::Run& run, const std::string& code, std::int64_t least, const std::string& what) {
  std::int64_t v = 0;
  const std::string a = run.answer(code);
  if (!whole(a, v)) run.fail("The " + what + " \"" + a + "\" is not a whole number");
  if (v < least) run.fail("The " + what + " " + std::to_string(v) + " is below " + std::to_string(least));
  return v;
}

void realAnswer(standin::Run& run, const std::string& code, const std::string& what) {
  double v = 0;
  const std::string a = run.answer(code);
  if (!real(a, v)) run.fail("The " + what + " \"" + a + "\" is not a number");
}

bool yes(standin::Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO: \"" + a + "\"");
  return a == "YES";
}

// The micrographs answer: the pair's name and the range (0, 0: every location). A name followed by
// two whole numbers after its last two commas is a range; any other text is the name whole.
void micrographs(const std::string& answer, std::string& name, std::int64_t& first, std::int64_t& last) {
  name = answer;
  first = last = 0;
  const std::size_t c2 = answer.rfind(',');
  if (c2 == std::string::npos || c2 == 0) return;
  const std::size_t c1 = answer.rfind(',', c2 - 1);
  if (c1 == std::string::npos) return;
  std::int64_t a = 0, b = 0;
  if (!whole(answer.substr(c1 + 1, c2 - c1 - 1), a) || !whole(answer.substr(c2 + 1), b)) return;
  name = answer.substr(0, c1);
  first = a;
  last = b;
}

// The block means of an image of `lines` x `pixels` by `factor`: (lines / factor) x (pixels /
// factor) values.
std::vector<double> bin(const std::vector<double>& in, std::int64_t lines, std::int64_t pixels, std::int64_t factor) {
  if (factor == 1) return in;
  const std::int64_t ol = lines / factor, op = pixels / factor;
  std::vector<double> out(static_cast<std::size_t>(ol * op), 0.0);
  const double n = static_cast<double>(factor * factor);
  for (std::int64_t l = 0; l < ol * factor; ++l) {
    const double* row = in.data() + l * pixels;
    double* o = out.data() + (l / factor) * op;
    for (std::int64_t p = 0; p < op * factor; ++p) o[p / factor] += row[p];
  }
  for (double& v : out) v /= n;
  return out;
}

void prepare(standin::Run& run) {
  std::string name;
  std::int64_t first = 0, last = 0;
  micrographs(run.answer("MICROGRAPHS"), name, first, last);
  yes(run, "KEEP_INTERMEDIATE");
  const std::int64_t coarse = wholeAnswer(run, "COARSE_FIRST", 1, "first resize factor");
  const std::int64_t patch = wholeAnswer(run, "PATCH_SIZE", 0, "patch size");
  if (yes(run, "BANDPASS")) {
    realAnswer(run, "BANDPASS_LF_CUT", "low-frequency cut");
    realAnswer(run, "BANDPASS_LF_REMAINING", "remaining low frequency");
    realAnswer(run, "BANDPASS_HF_CUT", "high-frequency cut");
    realAnswer(run, "SIGMA_NEW", "new sigma");
    if (yes(run, "REMOVE_OUTLIERS")) realAnswer(run, "OUTLIER_SIGMA", "outlier threshold");
  }
  const bool invert = yes(run, "INVERT");
  const std::int64_t final = wholeAnswer(run, "COARSE_FINAL", 1, "final resize factor");
  if (yes(run, "PARALLEL")) wholeAnswer(run, "MPI_NODES", 1, "number of nodes");

  standin::InputPair in(run, name);
  if (first == 0 && last == 0) {
    first = 1;
    last = in.images();
  } else if (first < 1 || last < first || last > in.images()) {
    run.fail("The micrographs " + std::to_string(first) + " to " + std::to_string(last) + " lie outside 1 to " +
             std::to_string(in.images()) + " of " + in.name());
  }
  if (in.type().rfind("COMP", 0) == 0) run.fail("The micrographs " + in.name() + " are complex images");
  const std::int64_t lines = in.lines() / coarse, pixels = in.pixels() / coarse;
  if (lines < 1 || pixels < 1)
    run.fail("The first resize factor " + std::to_string(coarse) + " leaves nothing of the " +
             std::to_string(in.lines()) + " x " + std::to_string(in.pixels()) + " micrographs");
  if (patch > lines || patch > pixels)
    run.fail("The patch size " + std::to_string(patch) + " is larger than the resized micrograph (" +
             std::to_string(lines) + " x " + std::to_string(pixels) + ")");
  const std::int64_t pl = patch > 0 ? patch : lines, pp = patch > 0 ? patch : pixels;
  if (final > pl || final > pp)
    run.fail("The final resize factor " + std::to_string(final) + " is larger than the image (" +
             std::to_string(pl) + " x " + std::to_string(pp) + ")");
  const std::string out = run.prefix() + "_prepared";
  if (pairName(name) == out) run.fail("The output " + out + " would overwrite the input " + name);

  const std::int64_t rows = lines / pl, cols = pixels / pp;
  standin::OutputPair pair(run, out, pl / final, pp / final);
  for (const std::int64_t word : kWordsInPixels) {
    const auto value = static_cast<std::int64_t>(in.word(word, first));
    if (value > 0) pair.setWord(word, std::max<std::int64_t>(1, value / (coarse * final)));
  }
  for (std::int64_t loc = first; loc <= last; ++loc) {
    const std::vector<double> binned = bin(in.image(loc), in.lines(), in.pixels(), coarse);
    std::vector<double> piece(static_cast<std::size_t>(pl * pp));
    for (std::int64_t r = 0; r < rows; ++r) {
      for (std::int64_t c = 0; c < cols; ++c) {
        for (std::int64_t l = 0; l < pl; ++l) {
          const double* src = binned.data() + (r * pl + l) * pixels + c * pp;
          double* dst = piece.data() + l * pp;
          for (std::int64_t p = 0; p < pp; ++p) dst[p] = invert ? -src[p] : src[p];
        }
        pair.write(bin(piece, pl, pp, final));
      }
    }
  }
  pair.close();
  // Each patch keeps its micrograph's values, the pixel size grown by the binning.
  std::vector<std::int64_t> words = standin::kMicroscopeWords;
  words.push_back(kWordNumframe);
  const std::int64_t patches = rows * cols;
  run.copyHeaderWords(in, out, words, [first, patches](std::int64_t k) { return first + (k - 1) / patches; },
                      static_cast<double>(coarse * final));
  std::printf(" %lld micrograph(s) of %s prepared into %lld image(s) of %lld x %lld: %s\n",
              static_cast<long long>(last - first + 1), in.name().c_str(),
              static_cast<long long>((last - first + 1) * rows * cols), static_cast<long long>(pl / final),
              static_cast<long long>(pp / final), out.c_str());
  std::fflush(stdout);
  run.key(kResultKey, out);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  standin::StandinProgram p;
  p.progname = "zuno:dovrance";
  p.title = "DOVRANCE (stand-in)";
  const auto bandpass = answered("BANDPASS", "YES");
  const auto outliers = [bandpass](const standin::Run& r) { return bandpass(r) && r.answer("REMOVE_OUTLIERS") == "YES"; };
  p.questions = {{"MICROGRAPHS", "Micrographs to prepare (name, or name,first,last) [?]"},
                 {"KEEP_INTERMEDIATE", "Keep the intermediate images (YES/NO) [NO]"},
                 {"COARSE_FIRST", "First resize factor (1: none) [1]"},
                 {"PATCH_SIZE", "Size of the square patches (0: none) [0]"},
                 {"BANDPASS", "Band-pass filter the micrographs (YES/NO) [YES]"},
                 {"BANDPASS_LF_CUT", "Low-frequency cut [?]", bandpass},
                 {"BANDPASS_LF_REMAINING", "Remaining low-frequency transmission [?]", bandpass},
                 {"BANDPASS_HF_CUT", "High-frequency cut [?]", bandpass},
                 {"SIGMA_NEW", "Sigma of the prepared micrographs [?]", bandpass},
                 {"REMOVE_OUTLIERS", "Remove outlier pixels (YES/NO) [YES]", bandpass},
                 {"OUTLIER_SIGMA", "Outlier threshold in standard deviations [?]", outliers},
                 {"INVERT", "Invert the densities (YES/NO) [YES]"},
                 {"COARSE_FINAL", "Final resize factor (1: none) [1]"},
                 {"PARALLEL", "Run in MPI parallel mode (YES/NO) [NO]"},
                 {"MPI_NODES", "Number of nodes [3]", answered("PARALLEL", "YES")}};
  p.outputs = prepare;
  return standin::runStandin(p, argc, argv);
}
