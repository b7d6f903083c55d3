// pellanor (stand-in): amplitude spectra of micrographs and their MSA eigenfiltering or
// classification, for the prepare-CTF page.
//
// Questions, each asked only where its mode needs it: the "zuno" head, the input kind
// ("INDIVIDUAL_MICROGRAPHS" or "MICROGRAPH_MOVIE_FRAMES"), the mode, then
//   DO_IT_ALL                the MSA option ("EIGENFILTER_AMPLITUDES" or
//                            "CLASS_AVERAGES_OF_AMPLITUDES");
//   CREATE_AMPL, DO_IT_ALL   "SUMMED_AMPLITUDES_OF_FRAMES" for movies, the micrographs, the
//                            micrograph band-pass (YES and its three values, or NO), the mask
//                            "radius,edge", the new sigma, the amplitude low and high cut,
//                            coarsening (YES and the summing parameter, or NO);
//   the MSA modes            the amplitude images (and, but for EIGENFILTER_AMPLITUDES, the
//                            micrographs), the ring mask "inner,outer", the iterations, the number
//                            of eigenimages N, then the eigen range "first,last" (and, with first 1,
//                            the weight of eigenimage 1) or the eigenimages used and the classes;
//   EIGENFILTER_AMPLITUDES   the amplitude images, the eigenimages, the micrographs, the range, the
//                            weight with first 1;
//   CLASSIFY_AMPLITUDES      the amplitude images, the micrographs, the eigenimages used, the classes;
//   and but for the two "only" modes the parallel mode (YES, the nodes, "SPECIFY" and the scratch
//   file or "LOCAL_DEFAULT_FILES"; or NO); then the closing "*".
//
// Output, named "<prefix>_..." (pairs without extension in the keys):
//   creation   the log power spectrum of every micrograph (of the frame sum of each movie),
//              normalised to the new sigma inside the soft circular mask first, band-passed,
//              binned by the summing parameter: "_amplitudes" under
//              "0165_MICROGRAPH_AMPLITUDES_PREPARED", their mean "_amplitudes_sum" under
//              "0159_MICROGRAPH_AMPLITUDES_SUM", and its radial profile "_amplitudes_profile.plt"
//              (three label lines, then "value fraction 1" lines, fraction of the half-width) under
//              "0160_MICROGRAPH_AMPLITUDES_SUM_PROFILE" = "<prefix>_amplitudes_profile.plt";
//   MSA        N eigenimages "_eigenimages" under "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES": the mean
//              of the amplitude images inside the ring mask, then the differences of the images
//              from it in turn;
//   eigenfilter one image per micrograph, "_eigenfiltered" under
//              "0190_MICROGRAPH_AMPLITUDES_EIGENFILT": the weighted mean (first eigenimage 1) plus
//              the projections on the eigenimages of the range;
//   classify   the class averages "_class_averages" under "0200_MICROGRAPH_AMPLITUDES_CLASSUMS" of
//              the images in equal runs of their projection on eigenimage 2, and the members
//              "<prefix>_classes.cls" (lines "class location") under
//              "0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME" = "<prefix>_classes";
//   The amplitude images and the eigenfiltered ones carry the microscope values and defocus of
//   their micrographs, each class average those of its first member, the eigenimages the
//   microscope of the first image (no defocus);
//   "0180_AMPLITUDES_MSA_OPTION" "MSA_EIGENFILTER", "MSA_CLASSIFY" or "NONE"; the
//   micrographs of the run under "0166_MICROGRAPH_CTF_PREPARED" (creation),
//   "0191_MICROGRAPH_CTF_EIGENFILT" (eigenfilter) and "0201_MICROGRAPH_CTF_CLASSUMS"
//   (classify).
// Every file is written before any key. A missing or unreadable pair, complex images, MSA on fewer
// than 3 images, an eigen range beyond N, answers that are not numbers where numbers are asked and
// sizes that binning leaves empty end the run with "**ERROR" and exit status 1.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/pltlib.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "kit/standin.h"

namespace {

const char* const kPrepared = "0165_MICROGRAPH_AMPLITUDES_PREPARED";
const char* const kSum = "0159_MICROGRAPH_AMPLITUDES_SUM";
const char* const kProfile = "0160_MICROGRAPH_AMPLITUDES_SUM_PROFILE";
const char* const kEigenimages = "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES";
const char* const kEigenfiltered = "0190_MICROGRAPH_AMPLITUDES_EIGENFILT";
const char* const kClassAverages = "0200_MICROGRAPH_AMPLITUDES_CLASSUMS";
const char* const kClasses = "0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME";
const char* const kMsaOption = "0180_AMPLITUDES_MSA_OPTION";
const char* const kPreparedMicrographs = "0166_MICROGRAPH_CTF_PREPARED";
const char* const kEigenfiltMicrographs = "0191_MICROGRAPH_CTF_EIGENFILT";
const char* const kClassumsMicrographs = "0201_MICROGRAPH_CTF_CLASSUMS";

constexpr std::int64_t kMaxSide = 1 << 15;

using Image = std::vector<double>;

bool creates(const standin::Run& r) {
  const std::string m = r.answer("MODE");
  return m == "CREATE_AMPL" || m == "DO_IT_ALL";
}
bool eigenfilters(const standin::Run& r) {
  const std::string m = r.answer("MODE");
  return m == "MSA_AND_EIGEN" || (m == "DO_IT_ALL" && r.answer("MSA_OPTION") == "EIGENFILTER_AMPLITUDES");
}
bool classifies(const standin::Run& r) {
  const std::string m = r.answer("MODE");
  return m == "MSA_AND_CLASSIFY" || (m == "DO_IT_ALL" && r.answer("MSA_OPTION") == "CLASS_AVERAGES_OF_AMPLITUDES");
}

bool number(const std::string& text, double& v) { return standin::answerNumber(text, v); }

double real(standin::Run& run, const std::string& code) { return standin::realAnswer(run, code); }

std::int64_t whole(standin::Run& run, const std::string& code, std::int64_t lo, std::int64_t hi) {
  const double v = real(run, code);
  if (v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
    run.fail("The answer to " + code + " must be a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ": \"" + run.answer(code) + "\"");
  return static_cast<std::int64_t>(v);
}

std::pair<double, double> pairOf(standin::Run& run, const std::string& code) { return standin::pairAnswer(run, code); }

// The first eigenimage of the range typed so far (the weight is asked only for 1).
bool firstIsOne(const standin::Run& r) {
  const std::string text = r.answer("EIGEN_RANGE");
  double first = 0;
  return number(text.substr(0, text.find(',')), first) && first < 2;
}

void yesNo(standin::Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO to " + code + ": \"" + a + "\"");
}

void notComplex(standin::Run& run, standin::InputPair& in) {
  if (in.type().rfind("COMP", 0) == 0) run.fail("The images " + in.name() + " are complex images");
}

// The band-pass of a real image in Fourier space (cuts as fractions of the half sizes; a cut of 0
// switches its side off).
void bandpass(standin::Run& run, Image& img, std::int64_t nx, std::int64_t ny, double lowCut, double residual,
              double highCut) {
  Image c(static_cast<std::size_t>(2 * nx * ny));
  for (std::size_t k = 0; k < img.size(); ++k) c[2 * k] = img[k];
  std::int64_t ierr = 0, x = nx, y = ny;
  kx::inc2d_fft2d(c, x, y, true, true, false, ierr);
  if (ierr != 0) run.fail("The transform of an image failed");
  kx::inc2d_bandpass_mask_impose(c, c, nx, ny, true, lowCut, residual, highCut, false);
  kx::inc2d_fft2d(c, x, y, false, true, false, ierr);
  if (ierr != 0) run.fail("The transform of an image failed");
  for (std::size_t k = 0; k < img.size(); ++k) img[k] = c[2 * k];
}

struct Creation {
  bool movies = false, filterMicrographs = false, coarsen = false;
  double micLow = 0, micResidual = 0, micHigh = 0, radius = 0, edge = 0, sigma = 1, ampLow = 0, ampHigh = 0;
  std::int64_t coarse = 1;
};

Creation creationAnswers(standin::Run& run) {
  Creation c;
  const std::string kind = run.answer("INPUT_KIND");
  c.movies = kind == "MICROGRAPH_MOVIE_FRAMES";
  if (c.movies && run.answer("FRAMES") != "SUMMED_AMPLITUDES_OF_FRAMES")
    run.fail("Unknown treatment of movie frames \"" + run.answer("FRAMES") + "\"");
  yesNo(run, "FILTER_MICROGRAPHS");
  c.filterMicrographs = run.answer("FILTER_MICROGRAPHS") == "YES";
  if (c.filterMicrographs) {
    c.micLow = real(run, "MICROGRAPH_LF_CUT");
    c.micResidual = real(run, "MICROGRAPH_REMAINING_LF");
    c.micHigh = real(run, "MICROGRAPH_HF_CUT");
  }
  std::tie(c.radius, c.edge) = pairOf(run, "MASK");
  c.sigma = real(run, "SIGMA_NEW");
  c.ampLow = real(run, "AMPLITUDES_LF_CUT");
  c.ampHigh = real(run, "AMPLITUDES_HF_CUT");
  yesNo(run, "COARSEN");
  c.coarsen = run.answer("COARSEN") == "YES";
  if (c.coarsen) c.coarse = whole(run, "COARSE_PARAMETER", 1, 100);
  return c;
}

// Mean 0 and sigma `sigma` inside the soft circular mask (radius and edge as fractions of the half
// size), 0 outside.
void normaliseMasked(Image& img, std::int64_t nx, std::int64_t ny, double radius, double edge, double sigma) {
  const double cx = static_cast<double>(nx / 2), cy = static_cast<double>(ny / 2);
  const double half = static_cast<double>(std::min(nx, ny)) / 2.0;
  Image w(img.size());
  double sw = 0, s = 0, s2 = 0;
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const double r = std::hypot(static_cast<double>(ix) - cx, static_cast<double>(iy) - cy) / half;
      double m = 1;
      if (r > radius) m = edge > 0 ? std::exp(-std::pow((r - radius) / edge, 2)) : 0.0;
      const std::size_t k = static_cast<std::size_t>(ix * ny + iy);
      w[k] = m;
      sw += m;
      s += m * img[k];
      s2 += m * img[k] * img[k];
    }
  const double mean = sw > 0 ? s / sw : 0;
  const double var = sw > 0 ? std::max(0.0, s2 / sw - mean * mean) : 0;
  const double scale = var > 0 ? sigma / std::sqrt(var) : 0;
  for (std::size_t k = 0; k < img.size(); ++k) img[k] = (img[k] - mean) * scale * w[k];
}

Image bin(const Image& img, std::int64_t nx, std::int64_t ny, std::int64_t c) {
  const std::int64_t bx = nx / c, by = ny / c;
  Image out(static_cast<std::size_t>(bx * by), 0.0);
  for (std::int64_t ix = 0; ix < bx * c; ++ix)
    for (std::int64_t iy = 0; iy < by * c; ++iy)
      out[static_cast<std::size_t>((ix / c) * by + iy / c)] += img[static_cast<std::size_t>(ix * ny + iy)];
  for (double& v : out) v /= static_cast<double>(c * c);
  return out;
}

// The radial profile of an image from its centre (nx/2, ny/2) to its half-width, one point a pixel.
void profile(const Image& img, std::int64_t nx, std::int64_t ny, std::vector<double>& fraction,
             std::vector<double>& value) {
  const std::int64_t n = std::max<std::int64_t>(1, std::min(nx, ny) / 2);
  std::vector<double> sum(static_cast<std::size_t>(n + 1), 0.0), count(static_cast<std::size_t>(n + 1), 0.0);
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const auto r = static_cast<std::int64_t>(
          std::lround(std::hypot(static_cast<double>(ix - nx / 2), static_cast<double>(iy - ny / 2))));
      if (r > n) continue;
      sum[static_cast<std::size_t>(r)] += img[static_cast<std::size_t>(ix * ny + iy)];
      count[static_cast<std::size_t>(r)] += 1;
    }
  fraction.clear();
  value.clear();
  for (std::int64_t r = 0; r <= n; ++r) {
    fraction.push_back(static_cast<double>(r) / static_cast<double>(n));
    value.push_back(count[static_cast<std::size_t>(r)] > 0 ? sum[static_cast<std::size_t>(r)] / count[static_cast<std::size_t>(r)] : 0.0);
  }
}

void create(standin::Run& run) {
  const Creation c = creationAnswers(run);
  const std::string input = run.answer("INPUT_FILE");
  standin::InputPair in(run, input);
  notComplex(run, in);
  const std::int64_t nx = in.lines(), ny = in.pixels();
  if (nx < 2 || ny < 2 || nx > kMaxSide || ny > kMaxSide)
    run.fail("The micrographs " + in.name() + " have a size the amplitudes cannot be made of");
  const std::int64_t frames = c.movies ? std::max<std::int64_t>(1, static_cast<std::int64_t>(in.word(74))) : 1;
  const std::int64_t micrographs = in.images() / frames;
  if (micrographs < 1) run.fail("The movie " + in.name() + " holds fewer images than its frames per movie");
  const std::int64_t bx = nx / c.coarse, by = ny / c.coarse;
  if (bx < 1 || by < 1) run.fail("The summing parameter " + std::to_string(c.coarse) + " leaves no amplitude image");

  const std::string amps = run.prefix() + "_amplitudes", sum = run.prefix() + "_amplitudes_sum",
                    prof = run.prefix() + "_amplitudes_profile";
  Image total(static_cast<std::size_t>(bx * by), 0.0);
  {
    standin::OutputPair out(run, amps, bx, by);
    for (std::int64_t m = 0; m < micrographs; ++m) {
      Image img(static_cast<std::size_t>(nx * ny), 0.0);
      for (std::int64_t f = 1; f <= frames; ++f) {
        const Image frame = in.image(m * frames + f);
        for (std::size_t k = 0; k < img.size(); ++k) img[k] += frame[k];
      }
      if (c.filterMicrographs) bandpass(run, img, nx, ny, c.micLow, c.micResidual, c.micHigh);
      normaliseMasked(img, nx, ny, c.radius, c.edge, c.sigma);
      std::int64_t ierr = 0;
      kx::inc2d_power(img, nx, ny, ierr);
      if (ierr != 0) run.fail("The power spectrum of micrograph " + std::to_string(m + 1) + " failed");
      for (double& v : img) v = std::log1p(std::max(0.0, v));
      bandpass(run, img, nx, ny, c.ampLow, 0.0, c.ampHigh);
      const Image a = c.coarse > 1 ? bin(img, nx, ny, c.coarse) : img;
      for (std::size_t k = 0; k < a.size(); ++k) total[k] += a[k] / static_cast<double>(micrographs);
      out.write(a);
    }
    out.close();
  }
  {
    standin::OutputPair out(run, sum, bx, by);
    out.write(total);
    out.close();
  }
  // Each amplitude image keeps the microscope values of its micrograph (the first frame of a
  // movie), the sum those of the first; the pixel size stays the micrographs' own.
  run.copyHeaderWords(in, amps, standin::kMicroscopeWords, [frames](std::int64_t k) { return (k - 1) * frames + 1; });
  run.copyHeaderWords(in, sum, standin::kMicroscopeWords);
  std::vector<double> fraction, value;
  profile(total, bx, by, fraction, value);
  if (!kx::plt_dumpplot("Profile of the amplitude sum " + sum, "Density", "Radius (fraction of the half-width)", value,
                        fraction, static_cast<std::int64_t>(value.size()), prof + ".plt"))
    run.fail("Cannot write the PLT file " + prof + ".plt");
  run.log("@PLT: " + prof + ".plt");
}

// The images of a pair, all at once (the MSA of the stand-in holds them in memory).
std::vector<Image> readAll(standin::Run& run, standin::InputPair& in) {
  notComplex(run, in);
  std::vector<Image> all;
  for (std::int64_t k = 1; k <= in.images(); ++k) all.push_back(in.image(k));
  return all;
}

double dot(const Image& a, const Image& b, const std::vector<double>& mask) {
  double s = 0;
  for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k] * mask[k];
  return s;
}

std::vector<double> ringMask(double inner, double outer, std::int64_t nx, std::int64_t ny) {
  std::vector<double> m(static_cast<std::size_t>(nx * ny));
  const double half = static_cast<double>(std::min(nx, ny)) / 2.0;
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const double r = std::hypot(static_cast<double>(ix - nx / 2), static_cast<double>(iy - ny / 2)) / half;
      m[static_cast<std::size_t>(ix * ny + iy)] = r >= inner && r <= outer ? 1.0 : 0.0;
    }
  return m;
}

// The eigenimages: the masked mean, then the masked differences of the images from it in turn.
std::vector<Image> eigenimages(const std::vector<Image>& amps, const std::vector<double>& mask, std::int64_t n) {
  Image mean(amps[0].size(), 0.0);
  for (const Image& a : amps)
    for (std::size_t k = 0; k < a.size(); ++k) mean[k] += a[k] / static_cast<double>(amps.size());
  std::vector<Image> e;
  Image m = mean;
  for (std::size_t k = 0; k < m.size(); ++k) m[k] *= mask[k];
  e.push_back(m);
  for (std::int64_t j = 1; j < n; ++j) {
    const Image& a = amps[static_cast<std::size_t>(j - 1) % amps.size()];
    Image d(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) d[k] = (a[k] - mean[k]) * mask[k];
    e.push_back(std::move(d));
  }
  return e;
}

void writeImages(standin::Run& run, const std::string& name, std::int64_t nx, std::int64_t ny,
                 const std::vector<Image>& images) {
  standin::OutputPair out(run, name, nx, ny);
  for (const Image& i : images) out.write(i);
  out.close();
}

void checkRange(standin::Run& run, std::int64_t first, std::int64_t last, std::int64_t n) {
  if (first < 1 || last < first || last > n)
    run.fail("The eigenimage range " + std::to_string(first) + "," + std::to_string(last) +
             " lies beyond the " + std::to_string(n) + " eigenimages");
}

std::vector<Image> eigenfilter(standin::Run& run, const std::vector<Image>& amps, const std::vector<Image>& e,
                               std::int64_t first, std::int64_t last, double weight) {
  const std::vector<double> all(amps[0].size(), 1.0);
  std::vector<Image> out;
  for (const Image& a : amps) {
    Image f(a.size(), 0.0);
    if (first < 2)
      for (std::size_t k = 0; k < a.size(); ++k) f[k] = weight * e[0][k];
    for (std::int64_t j = std::max<std::int64_t>(2, first); j <= last; ++j) {
      const Image& ej = e[static_cast<std::size_t>(j - 1)];
      const double norm = dot(ej, ej, all);
      if (!(norm > 0)) continue;
      Image d(a.size());
      for (std::size_t k = 0; k < a.size(); ++k) d[k] = a[k] - e[0][k];
      const double c = dot(d, ej, all) / norm;
      for (std::size_t k = 0; k < a.size(); ++k) f[k] += c * ej[k];
    }
    out.push_back(std::move(f));
  }
  (void)run;
  return out;
}

// Each class average carries the microscope values and defocus of its first member in `in`.
void classify(standin::Run& run, standin::InputPair& in, const std::vector<Image>& amps, const std::vector<double>& mask,
              std::int64_t classes, std::int64_t nx, std::int64_t ny) {
  const std::int64_t n = static_cast<std::int64_t>(amps.size());
  if (classes < 1 || classes > n)
    run.fail("The number of classes " + std::to_string(classes) + " must lie between 1 and the " +
             std::to_string(n) + " images");
  const std::vector<Image> e = eigenimages(amps, mask, 2);
  std::vector<std::pair<double, std::int64_t>> order;
  for (std::int64_t i = 0; i < n; ++i) {
    Image d(amps[0].size());
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = amps[static_cast<std::size_t>(i)][k] - e[0][k];
    order.push_back({dot(d, e[1], mask), i + 1});
  }
  std::stable_sort(order.begin(), order.end());
  std::vector<Image> averages(static_cast<std::size_t>(classes), Image(amps[0].size(), 0.0));
  std::vector<std::int64_t> count(static_cast<std::size_t>(classes), 0), firstMember(count.size(), 0);
  const std::string cls = run.prefix() + "_classes";
  std::ofstream list(cls + ".cls", std::ios::trunc);
  for (std::int64_t r = 0; r < n; ++r) {
    const std::int64_t c = r * classes / n;
    const std::int64_t loc = order[static_cast<std::size_t>(r)].second;
    const Image& a = amps[static_cast<std::size_t>(loc - 1)];
    for (std::size_t k = 0; k < a.size(); ++k) averages[static_cast<std::size_t>(c)][k] += a[k];
    if (count[static_cast<std::size_t>(c)]++ == 0) firstMember[static_cast<std::size_t>(c)] = loc;
    list << ' ' << (c + 1) << ' ' << loc << '\n';
  }
  list.close();
  if (!list) run.fail("Cannot write the class list " + cls + ".cls");
  for (std::size_t c = 0; c < averages.size(); ++c)
    for (double& v : averages[c]) v /= static_cast<double>(std::max<std::int64_t>(1, count[c]));
  writeImages(run, run.prefix() + "_class_averages", nx, ny, averages);
  run.copyHeaderWords(in, run.prefix() + "_class_averages", standin::kMicroscopeWords,
                      [&firstMember](std::int64_t k) { return firstMember[static_cast<std::size_t>(k - 1)]; });
}

// The eigenfiltered amplitude images, each with the microscope values and defocus of its own.
void writeEigenfiltered(standin::Run& run, standin::InputPair& in, std::int64_t nx, std::int64_t ny,
                        const std::vector<Image>& images) {
  writeImages(run, run.prefix() + "_eigenfiltered", nx, ny, images);
  run.copyHeaderWords(in, run.prefix() + "_eigenfiltered", standin::kMicroscopeWords);
}

void msa(standin::Run& run) {
  const std::string mode = run.answer("MODE");
  const bool created = creates(run);
  const std::string ampName = created ? run.prefix() + "_amplitudes" : run.answer("AMPLITUDES");
  standin::InputPair in(run, ampName);
  const std::vector<Image> amps = readAll(run, in);
  const std::int64_t nx = in.lines(), ny = in.pixels(), n = in.images();
  const std::string micrographs = run.answer("INPUT_FILE");

  if (mode == "EIGENFILTER_AMPLITUDES") {
    standin::InputPair eig(run, run.answer("EIGENIMAGES"));
    const std::vector<Image> e = readAll(run, eig);
    if (eig.lines() != nx || eig.pixels() != ny)
      run.fail("The eigenimages " + eig.name() + " differ in size from the amplitude images " + in.name());
    const auto [f, l] = pairOf(run, "EIGEN_RANGE");
    checkRange(run, static_cast<std::int64_t>(f), static_cast<std::int64_t>(l), eig.images());
    const double w = firstIsOne(run) ? real(run, "WEIGHT_OF_EIGENIMAGE_ONE") : 0.0;
    writeEigenfiltered(run, in, nx, ny,
                eigenfilter(run, amps, e, static_cast<std::int64_t>(f), static_cast<std::int64_t>(l), w));
    run.key(kEigenfiltered, run.prefix() + "_eigenfiltered");
    run.key(kEigenfiltMicrographs, micrographs);
    run.key(kMsaOption, "MSA_EIGENFILTER");
    return;
  }
  if (n < 3) run.fail("MSA needs at least 3 images; " + in.name() + " holds " + std::to_string(n));
  if (mode == "CLASSIFY_AMPLITUDES") {
    whole(run, "N_EIGEN_CLASSIFY", 1, 1000000);
    classify(run, in, amps, std::vector<double>(amps[0].size(), 1.0), whole(run, "N_CLASSES", 1, 1000000), nx, ny);
    run.key(kClassAverages, run.prefix() + "_class_averages");
    run.key(kClasses, run.prefix() + "_classes");
    run.key(kClassumsMicrographs, micrographs);
    run.key(kMsaOption, "MSA_CLASSIFY");
    return;
  }
  const auto [inner, outer] = pairOf(run, "RING_MASK");
  whole(run, "ITERATIONS", 1, 1000000);
  const std::int64_t neigen = whole(run, "N_EIGEN", 1, 100000);
  const std::vector<double> mask = ringMask(inner, outer, nx, ny);
  const std::vector<Image> e = eigenimages(amps, mask, neigen);
  writeImages(run, run.prefix() + "_eigenimages", nx, ny, e);
  // The eigenimages belong to no one image: they carry the microscope of the first, not its defocus.
  run.copyHeaderWords(in, run.prefix() + "_eigenimages", {101, 102, 103, 123, 124}, [](std::int64_t) { return 1; });
  if (eigenfilters(run)) {
    const auto [f, l] = pairOf(run, "EIGEN_RANGE");
    checkRange(run, static_cast<std::int64_t>(f), static_cast<std::int64_t>(l), neigen);
    const double w = firstIsOne(run) ? real(run, "WEIGHT_OF_EIGENIMAGE_ONE") : 0.0;
    writeEigenfiltered(run, in, nx, ny,
                eigenfilter(run, amps, e, static_cast<std::int64_t>(f), static_cast<std::int64_t>(l), w));
  } else {
    const std::int64_t used = whole(run, "N_EIGEN_CLASSIFY", 1, 1000000);
    if (used > neigen)
      run.fail("The classification cannot use " + std::to_string(used) + " of " + std::to_string(neigen) + " eigenimages");
    classify(run, in, amps, mask, whole(run, "N_CLASSES", 1, 1000000), nx, ny);
  }
  run.key(kEigenimages, run.prefix() + "_eigenimages");
  if (eigenfilters(run)) {
    run.key(kEigenfiltered, run.prefix() + "_eigenfiltered");
    run.key(kEigenfiltMicrographs, micrographs);
    run.key(kMsaOption, "MSA_EIGENFILTER");
  } else {
    run.key(kClassAverages, run.prefix() + "_class_averages");
    run.key(kClasses, run.prefix() + "_classes");
    run.key(kClassumsMicrographs, micrographs);
    run.key(kMsaOption, "MSA_CLASSIFY");
  }
}

void work(standin::Run& run) {
  const std::string kind = run.answer("INPUT_KIND");
  if (kind != "INDIVIDUAL_MICROGRAPHS" && kind != "MICROGRAPH_MOVIE_FRAMES")
    run.fail("Unknown input kind \"" + kind + "\"");
  const std::string mode = run.answer("MODE");
  if (mode == "DO_IT_ALL" && !eigenfilters(run) && !classifies(run))
    run.fail("Unknown MSA option \"" + run.answer("MSA_OPTION") + "\"");
  if (run.asked("PARALLEL")) {
    yesNo(run, "PARALLEL");
    if (run.answer("PARALLEL") == "YES") {
      whole(run, "NODES", 2, 100000);
      const std::string s = run.answer("SCRATCH");
      if (s != "SPECIFY" && s != "LOCAL_DEFAULT_FILES") run.fail("Unknown scratch-file choice \"" + s + "\"");
    }
  }
  if (creates(run)) {
    create(run);
    std::printf(" Amplitude images made of %s\n", run.answer("INPUT_FILE").c_str());
  }
  if (mode != "CREATE_AMPL") msa(run);
  std::fflush(stdout);
  if (creates(run)) {
    run.key(kPrepared, run.prefix() + "_amplitudes");
    run.key(kSum, run.prefix() + "_amplitudes_sum");
    run.key(kProfile, run.prefix() + "_amplitudes_profile.plt");
    run.key(kPreparedMicrographs, run.answer("INPUT_FILE"));
  }
  if (mode == "CREATE_AMPL") run.key(kMsaOption, "NONE");
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  using standin::answeredOneOf;
  standin::StandinProgram p;
  p.progname = "zuno:pellanor";
  p.title = "PELLANOR (stand-in)";
  const auto msaModes = answeredOneOf("MODE", {"DO_IT_ALL", "MSA_AND_EIGEN", "MSA_AND_CLASSIFY"});
  const auto onAmplitudes =
      answeredOneOf("MODE", {"MSA_AND_EIGEN", "MSA_AND_CLASSIFY", "CLASSIFY_AMPLITUDES", "EIGENFILTER_AMPLITUDES"});
  const auto eigenOnly = answered("MODE", "EIGENFILTER_AMPLITUDES");
  const auto classifyOnly = answered("MODE", "CLASSIFY_AMPLITUDES");
  const auto parallelAsked =
      answeredOneOf("MODE", {"CREATE_AMPL", "DO_IT_ALL", "MSA_AND_EIGEN", "MSA_AND_CLASSIFY"});
  const auto parallel = [parallelAsked](const standin::Run& r) { return parallelAsked(r) && r.answer("PARALLEL") == "YES"; };
  p.questions = {
      {"INPUT_KIND", "Input: INDIVIDUAL_MICROGRAPHS or MICROGRAPH_MOVIE_FRAMES [INDIVIDUAL_MICROGRAPHS]"},
      {"MODE", "Mode [?]"},
      {"MSA_OPTION", "MSA option: EIGENFILTER_AMPLITUDES or CLASS_AVERAGES_OF_AMPLITUDES [?]",
       answered("MODE", "DO_IT_ALL")},
      {"FRAMES", "Movie frames: SUMMED_AMPLITUDES_OF_FRAMES [?]",
       [](const standin::Run& r) { return creates(r) && r.answer("INPUT_KIND") == "MICROGRAPH_MOVIE_FRAMES"; }},
      {"INPUT_FILE", "Input micrographs [?]", creates},
      {"FILTER_MICROGRAPHS", "Band-pass filter the micrographs (YES/NO) [NO]", creates},
      {"MICROGRAPH_LF_CUT", "Micrograph low-frequency cut [0.2]",
       [](const standin::Run& r) { return creates(r) && r.answer("FILTER_MICROGRAPHS") == "YES"; }},
      {"MICROGRAPH_REMAINING_LF", "Micrograph remaining low frequency [0]",
       [](const standin::Run& r) { return creates(r) && r.answer("FILTER_MICROGRAPHS") == "YES"; }},
      {"MICROGRAPH_HF_CUT", "Micrograph high-frequency cut [0.99]",
       [](const standin::Run& r) { return creates(r) && r.answer("FILTER_MICROGRAPHS") == "YES"; }},
      {"MASK", "Mask radius and edge (radius,edge) [0.9,0.05]", creates},
      {"SIGMA_NEW", "New sigma of the micrographs [10]", creates},
      {"AMPLITUDES_LF_CUT", "Amplitude low-frequency cut [0.03]", creates},
      {"AMPLITUDES_HF_CUT", "Amplitude high-frequency cut [0.7]", creates},
      {"COARSEN", "Coarsen the amplitude images (YES/NO) [NO]", creates},
      {"COARSE_PARAMETER", "Summing parameter [2]",
       [](const standin::Run& r) { return creates(r) && r.answer("COARSEN") == "YES"; }},
      {"AMPLITUDES", "Amplitude images [?]", onAmplitudes},
      {"INPUT_FILE", "Input micrographs [?]",
       answeredOneOf("MODE", {"MSA_AND_EIGEN", "MSA_AND_CLASSIFY", "CLASSIFY_AMPLITUDES"})},
      {"RING_MASK", "Ring mask radii (inner,outer) [0.45,0.9]", msaModes},
      {"ITERATIONS", "MSA iterations [50]", msaModes},
      {"N_EIGEN", "Eigenimages computed [10]", msaModes},
      {"EIGEN_RANGE", "Eigenimages of the eigenfilter (first,last) [1,5]",
       [msaModes](const standin::Run& r) { return msaModes(r) && eigenfilters(r); }},
      {"WEIGHT_OF_EIGENIMAGE_ONE", "Weight of eigenimage 1 [0.5]",
       [msaModes](const standin::Run& r) { return msaModes(r) && eigenfilters(r) && firstIsOne(r); }},
      {"N_EIGEN_CLASSIFY", "Eigenimages used for the classification [5]",
       [msaModes](const standin::Run& r) { return msaModes(r) && classifies(r); }},
      {"N_CLASSES", "Number of classes [?]", [msaModes](const standin::Run& r) { return msaModes(r) && classifies(r); }},
      {"EIGENIMAGES", "Eigenimages [?]", eigenOnly},
      {"INPUT_FILE", "Input micrographs [?]", eigenOnly},
      {"EIGEN_RANGE", "Eigenimages of the eigenfilter (first,last) [1,5]", eigenOnly},
      {"WEIGHT_OF_EIGENIMAGE_ONE", "Weight of eigenimage 1 [0.5]",
       [eigenOnly](const standin::Run& r) { return eigenOnly(r) && firstIsOne(r); }},
      {"N_EIGEN_CLASSIFY", "Eigenimages used for the classification [5]", classifyOnly},
      {"N_CLASSES", "Number of classes [?]", classifyOnly},
      {"PARALLEL", "Run in parallel mode (YES/NO) [NO]", parallelAsked},
      {"NODES", "Number of nodes [3]", parallel},
      {"SCRATCH", "MSA scratch file: SPECIFY or LOCAL_DEFAULT_FILES [LOCAL_DEFAULT_FILES]", parallel},
      {"SCRATCH_FILE", "MSA scratch file [?]",
       [parallel](const standin::Run& r) { return parallel(r) && r.answer("SCRATCH") == "SPECIFY"; }}};
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
