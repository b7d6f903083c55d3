// trammelon (stand-in): shrinks and low-pass filters micrographs and references, and finds
// particles by cross-correlation with the references.
//
// Questions: the "zuno" head, whether the page resizes ("YES"/"NO") and filters, the mode, then
//   RESIZE        micrographs, references, the summing factor (2 or more), parallel ("NO")
//   LOWPASS       micrographs, references, the high frequency cut (0 to 1, a fraction of the
//                 Nyquist frequency), parallel and its nodes
//   CCF_MATCHING  micrographs ("name", "name,location" or "name,first,last"), references,
//                 resize here (and the factor), filter here (and the cut), rotationally symmetric
//                 references ("NO": and the number of orientations), the expected number of
//                 particles, the box "b,b", the minimal peak distance, the edge distance "e,e",
//                 parallel and its nodes
// and the closing "*".
//
// Outputs, under the run prefix:
//   RESIZE   <prefix><OUT_COARSE_APPENDIX>_mic and _ref (block sums by the factor); keys 0274, 0271,
//            the final files 0276/0273 and the micrographs searched later 0233.
//   LOWPASS  <prefix><OUT_LOWPASS_APPENDIX>_mic and _ref (Gaussian low-pass); keys 0275, 0272 and
//            the final files 0276/0273.
//   CCF_MATCHING  after its own resize and filter (with their keys), the correlation images
//            <prefix><OUT_CCF_SUFFIX> (0246, one image a searched location, the best over the
//            references and orientations) and the peaks <prefix><PLT_PEAKS_SUFFIX>.plt (0277 as
//            the stem without extension): up to the expected number a micrograph, the distance
//            apart and inside the edge, "%10d %10d %10d" in pixels of the searched micrographs.
//            A search on unresized micrographs (the page does not resize, or resizes here) also
//            writes 0233 and the peaks in pixels of the input micrographs under 0247.
// A missing input, a factor below 2, a location outside the file and other answers end the run
// with "**ERROR" and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "fft/fft_lib.h"
#include "inc2d/dadadulib_rearrange.h"
#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

using standin::Run;
using Image = std::vector<double>;

constexpr std::int64_t kMaxSize = 1000000;

bool yes(const Run& r, const char* code) { return r.answer(code) == "YES"; }

standin::Condition mode(const char* m) { return standin::answered("MODE", m); }

standin::Condition modeAnd(const char* m, const char* code) {
  return [m, code](const Run& r) { return r.answer("MODE") == m && yes(r, code); };
}

standin::Condition modeAndNo(const char* m, const char* code) {
  return [m, code](const Run& r) { return r.answer("MODE") == m && r.answer(code) == "NO"; };
}

// The images of a pair, each of lines x pixels, and where they came from: image k of the stack
// is location first + k of the pair `source`, its pixels `scale` of the source's pixels.
struct Stack {
  std::int64_t lines = 0, pixels = 0;
  std::vector<Image> images;
  std::string source;
  std::int64_t first = 1;
  double scale = 1.0;
};

Stack readStack(Run& r, const std::string& name, std::int64_t first = 1, std::int64_t last = -1) {
  standin::InputPair in(r, name);
  if (in.type().rfind("COMP", 0) == 0) r.fail("The images " + name + " are complex images");
  if (last < 0) last = in.images();
  if (last > in.images())
    r.fail("Location " + std::to_string(last) + " lies outside " + name + " (1 to " + std::to_string(in.images()) +
           ")");
  Stack s{in.lines(), in.pixels(), {}, name, first};
  for (std::int64_t l = first; l <= last; ++l) s.images.push_back(in.image(l));
  return s;
}

// The stack as the pair `name`, each image with the microscope values of its source image.
void writeStack(Run& r, const std::string& name, const Stack& s) {
  {
    standin::OutputPair out(r, name, s.lines, s.pixels);
    for (const Image& img : s.images) out.write(img);
    out.close();
  }
  if (s.source.empty()) return;
  standin::InputPair in(r, s.source);
  const std::int64_t first = s.first;
  r.copyHeaderWords(in, name, standin::kMicroscopeWords, [first](std::int64_t k) { return first + k - 1; }, s.scale);
}

Stack coarse(Run& r, const Stack& in, std::int64_t factor) {
  if (in.lines < factor || in.pixels < factor) r.fail("The images are smaller than the summing factor");
  Stack out{in.lines / factor, in.pixels / factor, {}, in.source, in.first, in.scale * static_cast<double>(factor)};
  for (const Image& img : in.images) {
    Image o(static_cast<std::size_t>(out.lines * out.pixels));
    std::int64_t nx = 0, ny = 0, ierr = 0;
    kx::inc2d_coarse(factor, img, in.lines, in.pixels, o, nx, ny, ierr);
    if (ierr != 0) r.fail("The summing of an image failed");
    for (double& v : o) v *= static_cast<double>(factor * factor);   // sums, not means
    out.images.push_back(std::move(o));
  }
  return out;
}

// The transform of a real image (interleaved complex values) and back.
Image transform(Run& r, const Image& img, std::int64_t lines, std::int64_t pixels) {
  Image c(static_cast<std::size_t>(2 * lines * pixels));
  for (std::size_t k = 0; k < img.size(); ++k) c[2 * k] = img[k];
  std::int64_t x = lines, y = pixels, ierr = 0;
  kx::inc2d_fft2d(c, x, y, true, true, false, ierr);
  if (ierr != 0) r.fail("The transform of an image failed");
  return c;
}

Image backward(Run& r, Image& c, std::int64_t lines, std::int64_t pixels) {
  std::int64_t x = lines, y = pixels, ierr = 0;
  kx::inc2d_fft2d(c, x, y, false, true, false, ierr);
  if (ierr != 0) r.fail("The transform of an image failed");
  Image out(static_cast<std::size_t>(lines * pixels));
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = c[2 * k];
  return out;
}

// A frequency index as a fraction of the Nyquist frequency.
double fraction(std::int64_t k, std::int64_t n) {
  const std::int64_t f = k - n / 2;   // the transform holds the zero frequency in its centre
  return n > 1 ? static_cast<double>(f) / (static_cast<double>(n) / 2.0) : 0.0;
}

Stack lowpass(Run& r, const Stack& in, double cut) {
  Stack out{in.lines, in.pixels, {}, in.source, in.first, in.scale};
  for (const Image& img : in.images) {
    Image c = transform(r, img, in.lines, in.pixels);
    for (std::int64_t i = 0; i < in.lines; ++i)
      for (std::int64_t j = 0; j < in.pixels; ++j) {
        const double fx = fraction(i, in.lines), fy = fraction(j, in.pixels);
        const double g = std::exp(-(fx * fx + fy * fy) / (cut * cut));
        c[static_cast<std::size_t>(2 * (i * in.pixels + j))] *= g;
        c[static_cast<std::size_t>(2 * (i * in.pixels + j) + 1)] *= g;
      }
    out.images.push_back(backward(r, c, in.lines, in.pixels));
  }
  return out;
}

// The reference rotated by `angle` (nearest neighbour about its centre), mean 0 and unit sigma,
// placed with its centre on pixel (0, 0) of a lines x pixels image, cyclically.
Image placedReference(const Image& ref, std::int64_t rl, std::int64_t rp, double angle, std::int64_t lines,
                      std::int64_t pixels) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double cx = static_cast<double>(rl / 2), cy = static_cast<double>(rp / 2);
  Image rot(ref.size(), 0.0);
  std::vector<char> inside(ref.size(), 0);
  for (std::int64_t i = 0; i < rl; ++i)
    for (std::int64_t j = 0; j < rp; ++j) {
      const double dx = static_cast<double>(i) - cx, dy = static_cast<double>(j) - cy;
      const auto si = static_cast<std::int64_t>(std::lround(cx + c * dx + s * dy));
      const auto sj = static_cast<std::int64_t>(std::lround(cy - s * dx + c * dy));
      if (si < 0 || sj < 0 || si >= rl || sj >= rp) continue;
      rot[static_cast<std::size_t>(i * rp + j)] = ref[static_cast<std::size_t>(si * rp + sj)];
      inside[static_cast<std::size_t>(i * rp + j)] = 1;
    }
  double sum = 0, sum2 = 0, n = 0;
  for (std::size_t k = 0; k < rot.size(); ++k)
    if (inside[k] != 0) sum += rot[k], sum2 += rot[k] * rot[k], n += 1;
  const double mean = n > 0 ? sum / n : 0, sigma = n > 0 ? std::sqrt(std::max(0.0, sum2 / n - mean * mean)) : 0;
  Image placed(static_cast<std::size_t>(lines * pixels), 0.0);
  for (std::int64_t i = 0; i < rl; ++i)
    for (std::int64_t j = 0; j < rp; ++j) {
      const std::size_t k = static_cast<std::size_t>(i * rp + j);
      if (inside[k] == 0 || sigma <= 0) continue;
      const std::int64_t x = ((i - rl / 2) % lines + lines) % lines, y = ((j - rp / 2) % pixels + pixels) % pixels;
      placed[static_cast<std::size_t>(x * pixels + y)] = (rot[k] - mean) / sigma;
    }
  return placed;
}

// The best correlation of every micrograph with the references over the orientations.
std::vector<Image> correlate(Run& r, const Stack& mics, const Stack& refs, std::int64_t orientations) {
  if (refs.lines > mics.lines || refs.pixels > mics.pixels) r.fail("The references are larger than the micrographs");
  std::vector<Image> refTransforms;
  for (const Image& ref : refs.images)
    for (std::int64_t a = 0; a < orientations; ++a) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(a) / static_cast<double>(orientations);
      Image t = transform(r, placedReference(ref, refs.lines, refs.pixels, angle, mics.lines, mics.pixels), mics.lines,
                          mics.pixels);
      refTransforms.push_back(std::move(t));
    }
  std::vector<Image> out;
  for (const Image& mic : mics.images) {
    double mean = 0;
    for (double v : mic) mean += v;
    mean /= static_cast<double>(mic.size());
    Image centred(mic);
    for (double& v : centred) v -= mean;
    const Image fm = transform(r, centred, mics.lines, mics.pixels);
    Image best(mic.size(), -1e300);
    for (const Image& fr : refTransforms) {
      Image p(fm.size());
      for (std::size_t k = 0; k < fm.size(); k += 2) {   // F * conj(R)
        p[k] = fm[k] * fr[k] + fm[k + 1] * fr[k + 1];
        p[k + 1] = fm[k + 1] * fr[k] - fm[k] * fr[k + 1];
      }
      const Image c = backward(r, p, mics.lines, mics.pixels);
      // The centred transforms leave the correlation's origin in the image centre.
      for (std::int64_t i = 0; i < mics.lines; ++i)
        for (std::int64_t j = 0; j < mics.pixels; ++j) {
          const std::int64_t si = (i + mics.lines / 2) % mics.lines, sj = (j + mics.pixels / 2) % mics.pixels;
          double& b = best[static_cast<std::size_t>(i * mics.pixels + j)];
          b = std::max(b, c[static_cast<std::size_t>(si * mics.pixels + sj)]);
        }
    }
    out.push_back(std::move(best));
  }
  return out;
}

std::string autoText(Run& r, const char* key, const char* fallback) { return r.autoValues().text(key, fallback); }

void finalKeys(Run& r, const std::string& mics, const std::string& refs) {
  r.key("0276_PICK_MICROGRAPH_FINAL", mics);
  r.key("0273_PICK_REFERENCE_FINAL", refs);
}

double cutOff(Run& r) {
  const std::string t = r.answer("CUT_OFF");
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0' || !(v > 0) || !(v <= 1))
    r.fail("The high frequency cut must lie above 0 and at most 1: \"" + t + "\"");
  return v;
}

void parallel(Run& r) {
  picking::yesNo(r, "PARALLEL");
  if (r.asked("NODES")) picking::whole(r, "The number of nodes", r.answer("NODES"), 1, 99999);
}

struct Names {
  std::string mics, refs;
};

// One pass over micrographs and references: the outputs <prefix><appendix>_mic and _ref and their
// two keys.
struct Pass {
  const char* appendixKey;
  const char* appendix;
  const char* what;
  const char* micrographKey;
  const char* referenceKey;
};

Names passed(Run& r, const Pass& p, const std::string& mics, const std::string& refs,
             const std::function<Stack(const Stack&)>& change) {
  const std::string stem = r.prefix() + autoText(r, p.appendixKey, p.appendix);
  const Names n{stem + "_mic", stem + "_ref"};
  if (n.mics == mics || n.refs == refs) r.fail(std::string("The ") + p.what + " images would overwrite their input");
  const Stack sm = change(readStack(r, mics)), sr = change(readStack(r, refs));
  writeStack(r, n.mics, sm);
  writeStack(r, n.refs, sr);
  r.key(p.micrographKey, n.mics);
  r.key(p.referenceKey, n.refs);
  return n;
}

Names resized(Run& r, const std::string& mics, const std::string& refs, std::int64_t factor) {
  const Pass p{"OUT_COARSE_APPENDIX", "_coarse", "resized", "0274_PICK_MICROGRAPH_RESIZED", "0271_PICK_REFERENCE_RESIZED"};
  return passed(r, p, mics, refs, [&r, factor](const Stack& s) { return coarse(r, s, factor); });
}

Names filtered(Run& r, const std::string& mics, const std::string& refs, double cut) {
  const Pass p{"OUT_LOWPASS_APPENDIX", "_lowpass", "filtered", "0275_PICK_MICROGRAPH_FILTERED",
               "0272_PICK_REFERENCE_FILTERED"};
  return passed(r, p, mics, refs, [&r, cut](const Stack& s) { return lowpass(r, s, cut); });
}

void search(Run& r) {
  const picking::Locations where = picking::locations(r, r.answer("MICROGRAPHS"));
  const std::string refsIn = picking::pairName(r.answer("REFERENCES"));
  picking::yesNo(r, "RESIZE_HERE");
  picking::yesNo(r, "FILTER_HERE");
  picking::yesNo(r, "ROT_SYMMETRIC");
  const std::int64_t factor =
      yes(r, "RESIZE_HERE") ? picking::whole(r, "The summing factor", r.answer("SUMMING"), 2, kMaxSize) : 1;
  const double cut = yes(r, "FILTER_HERE") ? cutOff(r) : 0;
  const std::int64_t orientations =
      yes(r, "ROT_SYMMETRIC") ? 1 : picking::whole(r, "The number of orientations", r.answer("ORIENTATIONS"), 1, 10000);
  const std::int64_t wanted = picking::whole(r, "The expected number of particles", r.answer("N_PARTICLES"), 1, 100000000);
  picking::wholePair(r, "The box size", r.answer("BOX"), 0, kMaxSize);
  const std::int64_t apart = picking::whole(r, "The peak distance", r.answer("PEAK_DISTANCE"), 0, kMaxSize);
  auto [edgeX, edgeY] = picking::wholePair(r, "The edge distance", r.answer("EDGE"), 0, kMaxSize);
  parallel(r);

  Names n{where.name, refsIn};
  std::int64_t first = where.first, last = where.last;
  {
    standin::InputPair check(r, n.mics);   // a location outside the file ends the run before any output
    if (last < 0) last = check.images();
    if (last > check.images())
      r.fail("Location " + std::to_string(last) + " lies outside the micrographs " + n.mics + " (1 to " +
             std::to_string(check.images()) + ")");
  }
  standin::InputPair(r, n.refs);
  const bool inputPixels = !yes(r, "RESIZE") || yes(r, "RESIZE_HERE");
  if (inputPixels) r.key("0233_PICK_CORRELATION_MICROGRAPH", where.name);
  std::int64_t apartHere = apart;
  if (factor > 1) {
    n = resized(r, n.mics, n.refs, factor);
    apartHere = (apart + factor / 2) / factor;
    edgeX = (edgeX + factor / 2) / factor;
    edgeY = (edgeY + factor / 2) / factor;
  }
  if (cut > 0) n = filtered(r, n.mics, n.refs, cut);
  if (factor > 1 || cut > 0) finalKeys(r, n.mics, n.refs);

  const Stack mics = readStack(r, n.mics, first, last), refs = readStack(r, n.refs);
  const std::vector<Image> ccf = correlate(r, mics, refs, orientations);
  std::vector<picking::Peak> peaks;
  for (std::size_t k = 0; k < ccf.size(); ++k) {
    const std::vector<picking::Peak> found = picking::peaksOf(ccf[k], mics.lines, mics.pixels, wanted, apartHere, edgeX,
                                                              edgeY, first + static_cast<std::int64_t>(k));
    peaks.insert(peaks.end(), found.begin(), found.end());
  }
  const std::string ccfName = r.prefix() + autoText(r, "OUT_CCF_SUFFIX", "_ccf");
  const std::string peaksStem = r.prefix() + autoText(r, "PLT_PEAKS_SUFFIX", "_peaks");
  if (ccfName == n.mics || ccfName == n.refs) r.fail("The correlation images would overwrite the micrographs");
  writeStack(r, ccfName, Stack{mics.lines, mics.pixels, ccf, mics.source, mics.first, mics.scale});
  picking::writePeaks(r, picking::pltName(peaksStem), peaks);
  r.key("0246_PICK_CORRELATION_IMAGE", ccfName);
  r.key("0277_PICK_MICROGRAPH_FINAL_PEAKS", peaksStem);
  if (!inputPixels) return;   // the page rescales the peaks
  std::string full = picking::pltName(peaksStem);
  if (factor > 1) {
    full = picking::pltName(r.prefix() + autoText(r, "PLT_PEAKS_UNCOARSE_SUFFIX", "_uncoarse"));
    for (picking::Peak& p : peaks) p.x *= factor, p.y *= factor;
    picking::writePeaks(r, full, peaks);
  }
  r.key("0247_PICK_CORRELATION_PEAKS", full);
}

void run(Run& r) {
  picking::yesNo(r, "RESIZE");
  picking::yesNo(r, "FILTER");
  const std::string m = r.answer("MODE");
  if (m == "RESIZE") {
    const std::int64_t factor = picking::whole(r, "The summing factor", r.answer("SUMMING"), 2, kMaxSize);
    parallel(r);
    const std::string mics = picking::pairName(r.answer("MICROGRAPHS"));
    const Names n = resized(r, mics, picking::pairName(r.answer("REFERENCES")), factor);
    finalKeys(r, n.mics, n.refs);
    r.key("0233_PICK_CORRELATION_MICROGRAPH", mics);
  } else if (m == "LOWPASS") {
    const double cut = cutOff(r);
    parallel(r);
    const Names n = filtered(r, picking::pairName(r.answer("MICROGRAPHS")), picking::pairName(r.answer("REFERENCES")), cut);
    finalKeys(r, n.mics, n.refs);
  } else if (m == "CCF_MATCHING") {
    search(r);
  } else {
    r.fail("Unknown mode \"" + m + "\"");
  }
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:trammelon";
  p.title = "TRAMMELON (stand-in)";
  const char* ccf = "CCF_MATCHING";
  p.questions = {
      {"RESIZE", "Resize micrographs and references [YES]"},
      {"FILTER", "Low-pass filter micrographs and references [YES]"},
      {"MODE", "Mode [CCF_MATCHING]"},
      {"MICROGRAPHS", "Micrographs [,location or ,first,last] [?]"},
      {"REFERENCES", "References [?]"},
      {"SUMMING", "Summing factor [2]", mode("RESIZE")},
      {"CUT_OFF", "High frequency cut [0.3]", mode("LOWPASS")},
      {"RESIZE_HERE", "Resize before the search [NO]", mode(ccf)},
      {"SUMMING", "Summing factor [2]", modeAnd(ccf, "RESIZE_HERE")},
      {"FILTER_HERE", "Filter before the search [NO]", mode(ccf)},
      {"CUT_OFF", "High frequency cut [0.3]", modeAnd(ccf, "FILTER_HERE")},
      {"ROT_SYMMETRIC", "References rotationally symmetric [YES]", mode(ccf)},
      {"ORIENTATIONS", "Number of orientations [37]", modeAndNo(ccf, "ROT_SYMMETRIC")},
      {"N_PARTICLES", "Expected number of particles per micrograph [50]", mode(ccf)},
      {"BOX", "Box size x,y [?]", mode(ccf)},
      {"PEAK_DISTANCE", "Minimal distance between peaks [?]", mode(ccf)},
      {"EDGE", "Minimal distance from the edge x,y [?]", mode(ccf)},
      {"PARALLEL", "Run in parallel mode [NO]"},
      {"NODES", "Number of nodes [3]", standin::answered("PARALLEL", "YES")}};
  p.outputs = run;
  return standin::runStandin(p, argc, argv);
}
