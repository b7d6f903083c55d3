// varnick (stand-in): the CTF of every micrograph from its amplitude spectrum, the phase flipping
// of the micrographs, and the copy of the good ones, for the CTF-correction page.
//
// Questions: the mode, then but for EXCLUSIVE_COPY the amplitude kind ("AMPLITUDES" or
// "CLASS_AVERAGES"; not for CTF_FLIP) and the micrograph kind ("INDIVIDUAL_MICROGRAPHS" or
// "MICROGRAPH_MOVIE_FRAMES"), the "zuno" head, then by mode
//   FIND_CTF, DO_IT_ALL   the amplitude images, the classification file (class averages only),
//                         the low-frequency cut, the micrographs, the correlation radii
//                         "inner,outer", the defocus range "start,end", the step, the
//                         astigmatism, the envelope half-width, the frames "first,last" (movies)
//                         and, for DO_IT_ALL, whether to make flip-check images;
//   TEST_FIND_CTF         "amplitudes,first,last", then the radii to the envelope as above;
//   CTF_FLIP              the micrographs (movie sums) and the flip-check choice;
//   EXCLUSIVE_COPY        the phase-flipped micrographs, "USE_ALL", "EXTRACT" or "EXCLUDE" and for
//                         the last two the marker file (one location a line);
// and but for EXCLUSIVE_COPY the parallel mode (YES and the nodes, or NO); then the closing "*".
//
// Output (pairs named "<prefix>_..."; the keys name them without extension):
//   search   one half-half image per amplitude image searched, "_ctf_half_half" under
//            "0214_CTF_CORRECT_HALF_HALF": the input spectrum top left, the ring pattern of the
//            defocus found bottom right; the defocus (DEFOCUS1, DEFOCUS2, DEFANGLE; DEFOCUS2 and
//            DEFANGLE 0 without astigmatism) written into the records of the amplitude images and
//            of the micrographs (every frame of a movie, and the movie sums the project names under
//            "0100_MICROGRAPH_MOVIE_SUMS" when they hold one image a movie); with class averages
//            each micrograph takes the defocus of its class in the classification file;
//   flip     the micrographs (for movies the sums of the frames chosen) with their phases flipped
//            by the sign of the CTF of their defocus, "_ctf_flipped" under
//            "0220_MICROGRAPH_FLIP_ALL"; with flip-check images also "_ctf_flip_check", the log
//            power spectra of the flipped micrographs;
//   copy     "_ctf_final" under "0221_MICROGRAPH_FLIP_FINAL": all flipped micrographs, those listed
//            (EXTRACT) or the others (EXCLUDE).
// The flipped, flip-check and final micrographs carry over the microscope values of the input
// record they come from (the first frame of a movie), its particle sizes and edge limits (PUPSIZE,
// PLOWSIZE, PICKEDGX, PICKEDGY), which the picking pages read from them, and the defocus they were
// flipped by; the half-half images the same of their amplitude images, with the defocus found.
// Every file is written before any key. A missing input or classification file, a location outside
// its file, an empty selection, a micrograph without defocus to flip, missing microscope values
// and answers that are not numbers where numbers are asked end the run with "**ERROR" and exit
// status 1.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "imagefile/imagelib.h"
#include "kit/standin.h"

namespace {

const char* const kHalfHalf = "0214_CTF_CORRECT_HALF_HALF";
const char* const kFlipAll = "0220_MICROGRAPH_FLIP_ALL";
const char* const kFlipFinal = "0221_MICROGRAPH_FLIP_FINAL";
const char* const kMovieSums = "0100_MICROGRAPH_MOVIE_SUMS";

constexpr std::int64_t kWordFrames = 74, kWordVoltage = 101, kWordCs = 102, kWordPixel = 123;
constexpr std::int64_t kWordDefocus1 = 25, kWordDefocus2 = 26, kWordAngle = 27;
// What the corrected micrographs take over from their input: the particles' point group, the
// microscope (voltage, Cs, focal distance, pixel size, aperture) and the particle sizes and edge
// limits the picking pages read.
const std::vector<std::int64_t> kCarriedWords = {60, kWordVoltage, kWordCs, 103, kWordPixel, 124, 75, 76, 77, 78};
constexpr std::int64_t kMaxSteps = 100000;
constexpr std::int64_t kMaxSide = 1 << 15;

using Image = std::vector<double>;

struct Defocus {
  double d1 = 0, d2 = 0, angle = 0;
};

bool number(const std::string& text, double& v) { return standin::answerNumber(text, v); }

double real(standin::Run& run, const std::string& code) { return standin::realAnswer(run, code); }

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

std::pair<double, double> pairOf(standin::Run& run, const std::string& code) { return standin::pairAnswer(run, code); }

std::int64_t wholeOf(standin::Run& run, const std::string& code, const std::string& text, std::int64_t lo,
                     std::int64_t hi) {
  double v = 0;
  if (!number(text, v) || v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
    run.fail("The answer to " + code + " must hold whole numbers from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ": \"" + run.answer(code) + "\"");
  return static_cast<std::int64_t>(v);
}

bool fileExists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string stem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

bool searches(const standin::Run& r) {
  const std::string m = r.answer("MODE");
  return m == "FIND_CTF" || m == "DO_IT_ALL";
}

// Header words written into every listed location of an existing pair, the other words kept.
void patchWords(standin::Run& run, const std::string& file, const std::map<std::int64_t, Defocus>& byLocation) {
  if (byLocation.empty()) return;
  std::int64_t num = 0, lbuf = 0;
  kx::Idat head;
  std::string type(4, ' ');
  kx::openim(num, file, head, lbuf, "OLD", type);
  if (num == 0) run.fail("Cannot open " + file + " to write the defocus into its header");
  const std::int64_t locations = head.idat(2) + 1;
  for (const auto& [loc, d] : byLocation) {
    if (loc < 1 || loc > locations) {
      kx::closeim(num, head);
      run.fail("Location " + std::to_string(loc) + " lies outside " + file);
    }
    kx::Idat h = head;
    std::string t(4, ' '), title(80, ' '), history(228, ' ');
    kx::read_head(num, loc, h, t, title, history);
    if (num == 0) run.fail("Cannot read the header of location " + std::to_string(loc) + " of " + file);
    h.set_dat(kWordDefocus1, d.d1);
    h.set_dat(kWordDefocus2, d.d2);
    h.set_dat(kWordAngle, d.angle);
    kx::write_head(num, loc, h, t, title, "", "OLD", history);
    if (num == 0) run.fail("Cannot write the header of location " + std::to_string(loc) + " of " + file);
  }
  kx::closeim(num, head);
  if (num == 0) run.fail("Cannot close " + file);
}

// The microscope of a pair's first record: electron wavelength and spherical aberration in Å,
// pixel size in Å.
struct Microscope {
  double lambda = 0, cs = 0, pixel = 0;
};

Microscope microscopeOf(standin::Run& run, standin::InputPair& in) {
  const double volts = in.word(kWordVoltage), csmm = in.word(kWordCs), pixel = in.word(kWordPixel);
  if (!(volts > 0) || !(csmm > 0) || !(pixel > 0))
    run.fail("The header of " + in.name() + " lacks the voltage, the spherical aberration or the pixel size");
  Microscope m;
  m.lambda = 12.2643 / std::sqrt(volts * (1.0 + 0.97845e-6 * volts));
  m.cs = csmm * 1.0e7;
  m.pixel = pixel;
  return m;
}

// The CTF at frequency (fx, fy) in cycles a pixel.
double ctf(const Microscope& m, const Defocus& d, double fx, double fy) {
  const double s2 = (fx * fx + fy * fy) / (m.pixel * m.pixel);
  double df = d.d1;
  if (d.d2 > 0) {
    const double theta = std::atan2(fy, fx), a = d.angle * M_PI / 180.0;
    df = 0.5 * (d.d1 + d.d2) + 0.5 * (d.d1 - d.d2) * std::cos(2.0 * (theta - a));
  }
  const double chi = M_PI * m.lambda * df * s2 - 0.5 * M_PI * m.cs * m.lambda * m.lambda * m.lambda * s2 * s2;
  return -std::sin(chi);
}

struct Search {
  double inner = 0.1, outer = 0.8, start = 5000, end = 50000, step = 500, astigmatism = 0, envelope = 0;
};

// The ring pattern of a defocus on an nx x ny spectrum centred at (nx/2, ny/2).
Image pattern(const Microscope& m, const Defocus& d, std::int64_t nx, std::int64_t ny, double envelope) {
  Image p(static_cast<std::size_t>(nx * ny));
  const double half = static_cast<double>(std::min(nx, ny)) / 2.0;
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const double fx = static_cast<double>(ix - nx / 2) / static_cast<double>(nx);
      const double fy = static_cast<double>(iy - ny / 2) / static_cast<double>(ny);
      const double c = ctf(m, d, fx, fy);
      double v = c * c;
      if (envelope > 0 && envelope < 1) {
        const double r = std::hypot(static_cast<double>(ix - nx / 2), static_cast<double>(iy - ny / 2)) / half;
        v *= std::exp(-(r / envelope) * (r / envelope));
      }
      p[static_cast<std::size_t>(ix * ny + iy)] = v;
    }
  return p;
}

// The ring of the correlation: pixels whose radius lies between the two fractions of the half size.
std::vector<std::size_t> ring(std::int64_t nx, std::int64_t ny, double inner, double outer) {
  std::vector<std::size_t> idx;
  const double half = static_cast<double>(std::min(nx, ny)) / 2.0;
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const double r = std::hypot(static_cast<double>(ix - nx / 2), static_cast<double>(iy - ny / 2)) / half;
      if (r >= inner && r <= outer) idx.push_back(static_cast<std::size_t>(ix * ny + iy));
    }
  return idx;
}

double correlation(const Image& a, const Image& b, const std::vector<std::size_t>& idx) {
  if (idx.empty()) return 0;
  double sa = 0, sb = 0;
  for (std::size_t k : idx) {
    sa += a[k];
    sb += b[k];
  }
  const double n = static_cast<double>(idx.size()), ma = sa / n, mb = sb / n;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t k : idx) {
    ab += (a[k] - ma) * (b[k] - mb);
    aa += (a[k] - ma) * (a[k] - ma);
    bb += (b[k] - mb) * (b[k] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

Defocus findDefocus(const Microscope& m, const Image& spectrum, std::int64_t nx, std::int64_t ny, const Search& s) {
  const std::vector<std::size_t> idx = ring(nx, ny, s.inner, s.outer);
  Defocus best{s.start, 0, 0};
  double bestC = -2;
  for (double df = s.start; df <= s.end + 1e-9; df += s.step) {
    const double c = correlation(spectrum, pattern(m, {df, 0, 0}, nx, ny, s.envelope), idx);
    if (c > bestC) {
      bestC = c;
      best = {df, 0, 0};
    }
  }
  if (s.astigmatism > 0) {
    const double mean = best.d1;
    for (double a : {0.5 * s.astigmatism, s.astigmatism})
      for (double angle : {45.0, 90.0, 135.0, 180.0}) {
        const Defocus d{mean + a, std::max(1.0, mean - a), angle};
        const double c = correlation(spectrum, pattern(m, d, nx, ny, s.envelope), idx);
        if (c > bestC + 1e-9) {
          bestC = c;
          best = d;
        }
      }
  }
  return best;
}

void normaliseOn(Image& img, const std::vector<std::size_t>& idx) {
  const standin::Stats st = [&] {
    std::vector<double> v;
    v.reserve(idx.size());
    for (std::size_t k : idx) v.push_back(img[k]);
    return standin::statsOf(v.empty() ? img : v);
  }();
  const double scale = st.sigma > 0 ? 1.0 / st.sigma : 0.0;
  for (double& x : img) x = (x - st.average) * scale;
}

Image halfHalf(Image spectrum, Image model, std::int64_t nx, std::int64_t ny, const Search& s) {
  const std::vector<std::size_t> idx = ring(nx, ny, s.inner, s.outer);
  normaliseOn(spectrum, idx);
  normaliseOn(model, idx);
  Image out(spectrum.size());
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const std::size_t k = static_cast<std::size_t>(ix * ny + iy);
      out[k] = static_cast<double>(ix) / static_cast<double>(nx) + static_cast<double>(iy) / static_cast<double>(ny) < 1.0
                   ? spectrum[k]
                   : model[k];
    }
  return out;
}

Search searchAnswers(standin::Run& run) {
  Search s;
  std::tie(s.inner, s.outer) = pairOf(run, "RADII");
  std::tie(s.start, s.end) = pairOf(run, "DEFOCUS_RANGE");
  s.step = real(run, "DEFOCUS_STEP");
  s.astigmatism = real(run, "ASTIGMATISM");
  s.envelope = real(run, "ENVELOPE_HALFWIDTH");
  if (!(s.inner >= 0) || !(s.outer > s.inner)) run.fail("The correlation radii must rise from 0 or more");
  if (!(s.step > 0) || !(s.end >= s.start) || (s.end - s.start) / s.step > static_cast<double>(kMaxSteps))
    run.fail("The defocus range " + run.answer("DEFOCUS_RANGE") + " in steps of " + run.answer("DEFOCUS_STEP") +
             " is no search");
  return s;
}

// Which micrograph takes which amplitude image's defocus: location -> amplitude location.
std::map<std::int64_t, std::int64_t> classesOf(standin::Run& run, const std::string& clsName, std::int64_t classes,
                                                std::int64_t micrographs) {
  std::ifstream in(clsName);
  if (!in) run.fail("Cannot read the classification file " + clsName);
  std::map<std::int64_t, std::int64_t> of;
  long long c = 0, loc = 0;
  while (in >> c >> loc) {
    if (c < 1 || c > classes) run.fail("Class " + std::to_string(c) + " of " + clsName + " has no class average");
    if (loc < 1 || loc > micrographs)
      run.fail("Location " + std::to_string(loc) + " of " + clsName + " lies outside the micrographs");
    of[loc] = c;
  }
  return of;
}

struct Found {
  std::map<std::int64_t, Defocus> amplitudes;   // amplitude location -> defocus
  std::map<std::int64_t, Defocus> micrographs;  // micrograph (movie) -> defocus
};

Found search(standin::Run& run, bool test) {
  std::string ampName = run.answer("AMPLITUDE_FILE");
  std::int64_t first = 1, last = -1;
  if (test) {
    const std::vector<std::string> p = split(run.answer("TEST_AMPLITUDES"));
    if (p.size() != 3) run.fail("The test answer must be \"amplitudes,first,last\": \"" + run.answer("TEST_AMPLITUDES") + "\"");
    ampName = p[0];
    first = wholeOf(run, "TEST_AMPLITUDES", p[1], 1, 1 << 30);
    last = wholeOf(run, "TEST_AMPLITUDES", p[2], 1, 1 << 30);
    if (last < first) run.fail("The test locations " + p[1] + " to " + p[2] + " are no range");
  }
  const Search s = searchAnswers(run);
  const bool classes = !test && run.answer("AMPLITUDE_KIND") == "CLASS_AVERAGES";
  Found f;
  std::int64_t nx = 0, ny = 0, images = 0;
  std::vector<Image> halves;
  {
    standin::InputPair amps(run, ampName);
    if (amps.type().rfind("COMP", 0) == 0) run.fail("The amplitude images " + amps.name() + " are complex images");
    nx = amps.lines();
    ny = amps.pixels();
    images = amps.images();
    if (nx < 2 || ny < 2 || nx > kMaxSide || ny > kMaxSide) run.fail("The amplitude images of " + amps.name() + " are too small or too large");
    if (last < 0) last = images;
    if (last > images)
      run.fail("Location " + std::to_string(last) + " lies outside the " + std::to_string(images) + " images of " + amps.name());
    const Microscope m = microscopeOf(run, amps);
    for (std::int64_t loc = first; loc <= last; ++loc) {
      const Image spectrum = amps.image(loc);
      const Defocus d = findDefocus(m, spectrum, nx, ny, s);
      f.amplitudes[loc] = d;
      halves.push_back(halfHalf(spectrum, pattern(m, d, nx, ny, s.envelope), nx, ny, s));
    }
  }
  {
    const std::string halfName = run.prefix() + "_ctf_half_half";
    {
      standin::OutputPair out(run, halfName, nx, ny);
      for (const Image& h : halves) out.write(h);
      out.close();
    }
    // Each half-half image carries the microscope of its amplitude image and the defocus found.
    standin::InputPair amps(run, ampName);
    run.copyHeaderWords(amps, halfName, kCarriedWords, [first](std::int64_t k) { return first + k - 1; });
    std::map<std::int64_t, Defocus> byImage;
    for (const auto& [loc, d] : f.amplitudes) byImage[loc - first + 1] = d;
    patchWords(run, halfName, byImage);
  }
  if (test) {
    f.micrographs = f.amplitudes;
    return f;
  }
  // The micrographs of the amplitude images.
  const std::string micName = run.answer("MICROGRAPH_FILE");
  std::int64_t movies = 0;
  {
    standin::InputPair mics(run, micName);
    const std::int64_t frames =
        run.answer("MICROGRAPH_KIND") == "MICROGRAPH_MOVIE_FRAMES" ? std::max<std::int64_t>(1, static_cast<std::int64_t>(mics.word(kWordFrames))) : 1;
    movies = mics.images() / frames;
  }
  if (classes) {
    const std::string cls = stem(run.answer("CLS_FILE")) + ".cls";
    if (!fileExists(cls)) run.fail("The classification file " + cls + " does not exist");
    for (const auto& [loc, c] : classesOf(run, cls, images, movies)) f.micrographs[loc] = f.amplitudes[c];
  } else {
    if (images != movies)
      run.fail("The " + std::to_string(images) + " amplitude images of " + ampName + " do not match the " +
               std::to_string(movies) + " micrographs of " + micName);
    f.micrographs = f.amplitudes;
  }
  return f;
}

// The defocus written where the search found it: amplitude images, micrographs (every frame of a
// movie) and the movie sums of the project when they match.
void storeDefocus(standin::Run& run, const Found& f, bool test) {
  std::string ampName = run.answer("AMPLITUDE_FILE");
  if (test) ampName = split(run.answer("TEST_AMPLITUDES"))[0];
  patchWords(run, ampName, f.amplitudes);
  if (test) return;
  const std::string micName = run.answer("MICROGRAPH_FILE");
  std::int64_t frames = 1, images = 0;
  {
    standin::InputPair mics(run, micName);
    images = mics.images();
    if (run.answer("MICROGRAPH_KIND") == "MICROGRAPH_MOVIE_FRAMES")
      frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(mics.word(kWordFrames)));
  }
  std::map<std::int64_t, Defocus> records;
  for (const auto& [movie, d] : f.micrographs)
    for (std::int64_t k = 1; k <= frames; ++k)
      if ((movie - 1) * frames + k <= images) records[(movie - 1) * frames + k] = d;
  patchWords(run, micName, records);
  if (frames > 1) {
    const std::string sums = [&] {
      std::ifstream p(run.projectFile());
      std::string line;
      std::string value;
      while (std::getline(p, line))
        if (line.rfind(std::string(kMovieSums) + ":", 0) == 0) {
          value = line.substr(std::string(kMovieSums).size() + 1);
          const std::size_t bang = value.find('!');
          if (bang != std::string::npos) value.erase(bang);
          const std::size_t a = value.find_first_not_of(" \t"), b = value.find_last_not_of(" \t\r");
          value = a == std::string::npos ? "" : value.substr(a, b - a + 1);
        }
      return value;
    }();
    if (!sums.empty() && fileExists(stem(sums) + ".hed")) {
      std::int64_t n = 0;
      {
        standin::InputPair sp(run, sums);
        n = sp.images();
      }
      if (n == images / frames) patchWords(run, sums, f.micrographs);
    }
  }
}

Image flip(standin::Run& run, const Image& img, std::int64_t nx, std::int64_t ny, const Microscope& m, const Defocus& d) {
  Image c(static_cast<std::size_t>(2 * nx * ny), 0.0);
  for (std::size_t k = 0; k < img.size(); ++k) c[2 * k] = img[k];
  std::int64_t x = nx, y = ny, ierr = 0;
  kx::inc2d_fft2d(c, x, y, true, true, false, ierr);
  if (ierr != 0) run.fail("The transform of a micrograph failed");
  for (std::int64_t ix = 0; ix < nx; ++ix)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
      const double fx = static_cast<double>(ix - nx / 2) / static_cast<double>(nx);
      const double fy = static_cast<double>(iy - ny / 2) / static_cast<double>(ny);
      if (ctf(m, d, fx, fy) < 0) {
        const std::size_t k = static_cast<std::size_t>(2 * (ix * ny + iy));
        c[k] = -c[k];
        c[k + 1] = -c[k + 1];
      }
    }
  x = nx;
  y = ny;
  kx::inc2d_fft2d(c, x, y, false, true, false, ierr);
  if (ierr != 0) run.fail("The transform of a micrograph failed");
  Image out(img.size());
  for (std::size_t k = 0; k < img.size(); ++k) out[k] = c[2 * k];
  return out;
}

// The phase flip of every micrograph (the frame sums of each movie between the frames typed) by the
// defocus found, or, where none is given, by the defocus of its own header.
void flipAll(standin::Run& run, const std::string& micName, bool movies, const std::map<std::int64_t, Defocus>& found) {
  standin::InputPair in(run, micName);
  if (in.type().rfind("COMP", 0) == 0) run.fail("The micrographs " + in.name() + " are complex images");
  const std::int64_t nx = in.lines(), ny = in.pixels();
  if (nx < 2 || ny < 2 || nx > kMaxSide || ny > kMaxSide) run.fail("The micrographs of " + in.name() + " are too small or too large");
  const Microscope m = microscopeOf(run, in);
  std::int64_t frames = 1, first = 1, last = 1;
  if (movies) {
    frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(in.word(kWordFrames)));
    const std::vector<std::string> p = split(run.answer("FRAMES"));
    if (p.size() != 2) run.fail("The frames must be given as first,last: \"" + run.answer("FRAMES") + "\"");
    first = wholeOf(run, "FRAMES", p[0], 1, frames);
    last = wholeOf(run, "FRAMES", p[1], first, frames);
  }
  const std::int64_t count = in.images() / frames;
  if (count < 1) run.fail("The movie " + in.name() + " holds fewer images than its frames per movie");
  const bool check = run.answer("FLIP_CHECK") == "YES";
  const std::string flipped = run.prefix() + "_ctf_flipped", checkName = run.prefix() + "_ctf_flip_check";
  std::map<std::int64_t, Defocus> used;
  standin::OutputPair out(run, flipped, nx, ny);
  std::vector<Image> checks;
  for (std::int64_t k = 1; k <= count; ++k) {
    Defocus d;
    const auto it = found.find(k);
    if (it != found.end()) {
      d = it->second;
    } else {
      const std::int64_t rec = (k - 1) * frames + 1;
      d = {in.word(kWordDefocus1, rec), in.word(kWordDefocus2, rec), in.word(kWordAngle, rec)};
    }
    if (!(d.d1 > 0)) run.fail("Micrograph " + std::to_string(k) + " of " + in.name() + " has no defocus to flip its phases by");
    used[k] = d;
    Image img(static_cast<std::size_t>(nx * ny), 0.0);
    for (std::int64_t f = first; f <= (movies ? last : 1); ++f) {
      const Image frame = in.image((k - 1) * frames + f);
      for (std::size_t i = 0; i < img.size(); ++i) img[i] += frame[i];
    }
    Image fl = flip(run, img, nx, ny, m, d);
    if (check) {
      Image p = fl;
      std::int64_t ierr = 0;
      kx::inc2d_power(p, nx, ny, ierr);
      if (ierr != 0) run.fail("The power spectrum of micrograph " + std::to_string(k) + " failed");
      for (double& v : p) v = std::log1p(std::max(0.0, v));
      checks.push_back(std::move(p));
    }
    out.write(fl);
  }
  out.close();
  if (check) {
    standin::OutputPair c(run, checkName, nx, ny);
    for (const Image& p : checks) c.write(p);
    c.close();
  }
  // Micrograph k comes from input record (k - 1) * frames + 1 on: its words, with the defocus used.
  const auto recordOf = [frames](std::int64_t k) { return (k - 1) * frames + 1; };
  run.copyHeaderWords(in, flipped, kCarriedWords, recordOf);
  patchWords(run, flipped, used);
  if (check) {
    run.copyHeaderWords(in, checkName, kCarriedWords, recordOf);
    patchWords(run, checkName, used);
  }
}

std::set<std::int64_t> markerLocations(standin::Run& run, const std::string& file, std::int64_t images) {
  std::ifstream in(file);
  if (!in) run.fail("Cannot read the marker file " + file);
  std::set<std::int64_t> locs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::int64_t loc = wholeOf(run, "MARKER_FILE", line.substr(line.find_first_not_of(" \t")), 1, 1LL << 40);
    if (loc > images) run.fail("Location " + std::to_string(loc) + " of " + file + " lies outside the " + std::to_string(images) + " micrographs");
    locs.insert(loc);
  }
  return locs;
}

void copyChosen(standin::Run& run) {
  const std::string how = run.answer("SELECTION");
  if (how != "USE_ALL" && how != "EXTRACT" && how != "EXCLUDE") run.fail("Unknown selection \"" + how + "\"");
  standin::InputPair in(run, run.answer("FLIPPED_FILE"));
  std::vector<std::int64_t> chosen;
  if (how == "USE_ALL") {
    for (std::int64_t k = 1; k <= in.images(); ++k) chosen.push_back(k);
  } else {
    const std::set<std::int64_t> listed = markerLocations(run, run.answer("MARKER_FILE"), in.images());
    for (std::int64_t k = 1; k <= in.images(); ++k)
      if ((listed.count(k) != 0) == (how == "EXTRACT")) chosen.push_back(k);
  }
  if (chosen.empty()) run.fail("The selection of " + in.name() + " holds no micrograph");
  const std::string final = run.prefix() + "_ctf_final";
  {
    standin::OutputPair out(run, final, in.lines(), in.pixels());
    std::map<std::int64_t, Defocus> words;
    std::int64_t n = 0;
    for (std::int64_t k : chosen) {
      out.write(in.image(k));
      words[++n] = {in.word(kWordDefocus1, k), in.word(kWordDefocus2, k), in.word(kWordAngle, k)};
    }
    out.close();
    run.copyHeaderWords(in, final, kCarriedWords,
                        [&chosen](std::int64_t k) { return chosen[static_cast<std::size_t>(k - 1)]; });
    patchWords(run, final, words);
  }
  std::printf(" %zu of %lld micrographs copied into %s\n", chosen.size(), static_cast<long long>(in.images()),
              final.c_str());
  std::fflush(stdout);
  run.key(kFlipFinal, final);
}

void work(standin::Run& run) {
  const std::string mode = run.answer("MODE");
  if (mode == "EXCLUSIVE_COPY") {
    copyChosen(run);
    return;
  }
  const std::string kind = run.answer("MICROGRAPH_KIND");
  if (kind != "INDIVIDUAL_MICROGRAPHS" && kind != "MICROGRAPH_MOVIE_FRAMES") run.fail("Unknown micrograph kind \"" + kind + "\"");
  if (run.asked("AMPLITUDE_KIND") && run.answer("AMPLITUDE_KIND") != "AMPLITUDES" &&
      run.answer("AMPLITUDE_KIND") != "CLASS_AVERAGES")
    run.fail("Unknown amplitude kind \"" + run.answer("AMPLITUDE_KIND") + "\"");
  const std::string parallel = run.answer("PARALLEL");
  if (parallel != "YES" && parallel != "NO") run.fail("Please answer YES or NO to PARALLEL: \"" + parallel + "\"");
  if (parallel == "YES") wholeOf(run, "NODES", run.answer("NODES"), 2, 100000);
  if (searches(run)) real(run, "LOW_FREQ_CUT");
  const bool test = mode == "TEST_FIND_CTF";
  Found f;
  if (searches(run) || test) {
    f = search(run, test);
    storeDefocus(run, f, test);
    std::printf(" Defocus found for %zu amplitude images\n", f.amplitudes.size());
  }
  if (mode == "CTF_FLIP" || mode == "DO_IT_ALL") {
    const bool movies = mode == "DO_IT_ALL" && kind == "MICROGRAPH_MOVIE_FRAMES";
    flipAll(run, run.answer("MICROGRAPH_FILE"), movies, mode == "DO_IT_ALL" ? f.micrographs : std::map<std::int64_t, Defocus>{});
  }
  std::fflush(stdout);
  if (searches(run) || test) run.key(kHalfHalf, run.prefix() + "_ctf_half_half");
  if (mode == "CTF_FLIP" || mode == "DO_IT_ALL") run.key(kFlipAll, run.prefix() + "_ctf_flipped");
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  using standin::answeredOneOf;
  standin::StandinProgram p;
  p.progname = "zuno:varnick";
  p.title = "VARNICK (stand-in)";
  const auto copy = answered("MODE", "EXCLUSIVE_COPY");
  const auto notCopy = [copy](const standin::Run& r) { return !copy(r); };
  const auto test = answered("MODE", "TEST_FIND_CTF");
  const auto searchOrTest = answeredOneOf("MODE", {"FIND_CTF", "DO_IT_ALL", "TEST_FIND_CTF"});
  const auto movies = [](const standin::Run& r) {
    return searches(r) && r.answer("MICROGRAPH_KIND") == "MICROGRAPH_MOVIE_FRAMES";
  };
  const auto marked = answeredOneOf("SELECTION", {"EXTRACT", "EXCLUDE"});
  p.questions = {
      {"MODE", "Mode: FIND_CTF, TEST_FIND_CTF, CTF_FLIP, DO_IT_ALL or EXCLUSIVE_COPY [?]"},
      {"AMPLITUDE_KIND", "Amplitude images: AMPLITUDES or CLASS_AVERAGES [AMPLITUDES]",
       answeredOneOf("MODE", {"FIND_CTF", "DO_IT_ALL", "TEST_FIND_CTF"})},
      {"MICROGRAPH_KIND", "Micrographs: INDIVIDUAL_MICROGRAPHS or MICROGRAPH_MOVIE_FRAMES [INDIVIDUAL_MICROGRAPHS]",
       notCopy},
      {"AMPLITUDE_FILE", "Amplitude images [?]", searches},
      {"CLS_FILE", "Classification file [?]",
       [](const standin::Run& r) { return searches(r) && r.answer("AMPLITUDE_KIND") == "CLASS_AVERAGES"; }},
      {"LOW_FREQ_CUT", "Low-frequency cut of the amplitude images [0.03]", searches},
      {"MICROGRAPH_FILE", "Micrographs [?]", searches},
      {"TEST_AMPLITUDES", "Amplitude images and test locations (file,first,last) [?]", test},
      {"RADII", "Correlation radii (inner,outer) [0.1,0.8]", searchOrTest},
      {"DEFOCUS_RANGE", "Defocus range in A (start,end) [5000,50000]", searchOrTest},
      {"DEFOCUS_STEP", "Defocus step in A [500]", searchOrTest},
      {"ASTIGMATISM", "Astigmatism expected in A [1000]", searchOrTest},
      {"ENVELOPE_HALFWIDTH", "Generic envelope half-width [0.64]", searchOrTest},
      {"FRAMES", "Movie frames summed (first,last) [?]", movies},
      {"MICROGRAPH_FILE", "Micrographs [?]", answered("MODE", "CTF_FLIP")},
      {"FLIP_CHECK", "Create flip-check images (YES/NO) [NO]", answeredOneOf("MODE", {"DO_IT_ALL", "CTF_FLIP"})},
      {"FLIPPED_FILE", "Phase-flipped micrographs [?]", copy},
      {"SELECTION", "Selection: USE_ALL, EXTRACT or EXCLUDE [USE_ALL]", copy},
      {"MARKER_FILE", "Marker file [?]", marked},
      {"PARALLEL", "Run in parallel mode (YES/NO) [NO]", notCopy},
      {"NODES", "Number of nodes [3]", answered("PARALLEL", "YES")}};
  p.head_after = 3;
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
