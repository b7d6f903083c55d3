/*
 * Reads typed answers into numbers and ranges, and changes one particle image at a time in the
 * caller's own buffer. The parsers trim blanks, insist that the whole text is used, and report
 * failure by their return value. The filters and the centring let the library write to a second
 * buffer and then move the result into the image. Centring builds on the centre of mass, which in
 * turn counts only densities above the background level. No state is kept here between calls.
 */
#include "kit/particle_images.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <span>

#include "inc2d/dadadulib_bandpass.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/dadadulib_masks.h"

namespace particles {

namespace {

// Only spaces and tabs go; a carriage return at the end stays and makes the number parsers refuse
// the text.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::optional<double> parseReal(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // When nothing can be read, `end` stays at the start of a text known not to be empty, so the
  // first test covers that case too. The last one refuses a typed "inf" or "nan", which strtod
  // accepts.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseWhole(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // strtoll clamps a number that is too large and tells of it only through errno, hence the reset
  // before the call. "5.0" and "1e3" stop at a character that is no digit and are refused.
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  return v;
}

bool parsePair(const std::string& text, double& a, double& b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  // The second part runs to the end of the text, so "1,2,3" fails on "2,3". `a` and `b` are
  // written only once both parts are good.
  const auto x = parseReal(text.substr(0, comma)), y = parseReal(text.substr(comma + 1));
  if (!x || !y) return false;
  a = *x;
  b = *y;
  return true;
}

bool parseInput(const std::string& answer, InputAnswer& in, std::string& error) {
  in = InputAnswer{};
  const std::size_t comma = answer.find(',');
  in.name = trimmed(answer.substr(0, comma));
  if (comma == std::string::npos) return true;
  const std::string rest = answer.substr(comma + 1);
  const std::size_t second = rest.find(',');
  const auto first = parseWhole(rest.substr(0, second));
  // A missing second comma counts as a missing last number, so "p,5" is refused just as "p,5,x"
  // is. The name is already stored in `in` by then.
  const auto last = second == std::string::npos ? std::nullopt : parseWhole(rest.substr(second + 1));
  if (!first || !last) {
    error = "The input \"" + answer + "\" is not given as name,first,last";
    return false;
  }
  in.first = *first;
  in.last = *last;
  return true;
}

bool bandPass(std::vector<double>& image, std::int64_t nx, std::int64_t ny, const BandPass& b, std::string& error) {
  std::vector<double> out(image.size());
  std::int64_t ierr = 0;
  kx::inc2d_bandpass_filter_real(image, out, nx, ny, b.low, b.remaining, b.high, ierr);
  if (ierr != 0) {
    error = "The band-pass filter failed";
    return false;
  }
  // The image takes the filtered densities only after the library has reported success.
  image.swap(out);
  return true;
}

bool nasFilter(std::vector<double>& image, std::int64_t nx, std::int64_t ny, const BandPass& b, std::string& error) {
  const std::size_t n = image.size();
  // The image fills the first half of this buffer and the rest starts at zero; only the first half
  // is copied back.
  std::vector<double> work(2 * n, 0.0);
  std::copy(image.begin(), image.end(), work.begin());
  // Half the shorter side plus one: 64 by 48 gives 25 rings, and `spectrum` gets 26 elements.
  const std::int64_t rings = std::max<std::int64_t>(1, std::min(nx, ny) / 2 + 1);
  std::vector<double> spectrum(static_cast<std::size_t>(rings) + 1, 0.0);
  std::int64_t ierr = 0;
  // The whitening alone (no filter of its own), then the page's band-pass.
  kx::inc2d_bandpass_frn_real(work, "REAL", nx, ny, true, rings, spectrum, false, false, 0.0, 0.0, ierr);
  if (ierr != 0) {
    error = "The normalisation of the amplitude spectrum failed";
    return false;
  }
  std::copy(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n), image.begin());
  // The image already holds the normalised densities here, so a failure of the band-pass does not
  // bring the old ones back.
  return bandPass(image, nx, ny, b, error);
}

void normalise(std::vector<double>& image, double sigma) {
  if (image.empty()) return;
  double sum = 0;
  for (double v : image) sum += v;
  const double mean = sum / static_cast<double>(image.size());
  double sq = 0;
  for (double v : image) sq += (v - mean) * (v - mean);
  const double s = std::sqrt(sq / static_cast<double>(image.size()));
  // Densities 1 and 3 with sigma 10 have mean 2 and deviation 1, and become -10 and 10. Without
  // the test on `s`, an image of one value would divide zero by zero.
  for (double& v : image) v = s > 0 ? (v - mean) * sigma / s : 0.0;
}

void mask(std::vector<double>& image, std::int64_t nx, std::int64_t ny, double radius, double dropOff) {
  if (dropOff > 0) kx::inc2d_soft_mask(image, nx, ny, radius, dropOff);
  else kx::inc2d_circular_mask(image, nx, ny, radius);
}

double backgroundLevel(const std::vector<double>& image) {
  if (image.empty()) return 0;
  // Works on a copy, because nth_element reorders what it is given.
  std::vector<double> v = image;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  const double median = *mid;
  for (double& d : v) d = std::abs(d - median);
  // `mid` is still valid, as the vector has kept its size, and now points at the median deviation.
  // For 1, 2, 3, 4, 100 the median is 3 and that deviation 1, so the level is about 7.45 and only
  // 100 lies above it.
  std::nth_element(v.begin(), mid, v.end());
  // 1.4826 times the median absolute deviation: the sigma of Gaussian noise.
  return median + 3.0 * 1.4826 * *mid;
}

void centreOfMass(const std::vector<double>& image, std::int64_t nx, std::int64_t ny, double& cx, double& cy) {
  // Set first, so that an empty image or one with nothing above the level, such as a flat one,
  // yields the centre: 33 for 64 lines.
  cx = static_cast<double>(nx / 2 + 1);
  cy = static_cast<double>(ny / 2 + 1);
  if (image.empty()) return;
  const double level = backgroundLevel(image);
  double w = 0, sx = 0, sy = 0;
  for (std::int64_t ix = 1; ix <= nx; ++ix)
    for (std::int64_t iy = 1; iy <= ny; ++iy) {
      const double v = image[static_cast<std::size_t>((iy - 1) + ny * (ix - 1))] - level;
      if (v <= 0) continue;
      w += v;
      sx += v * static_cast<double>(ix);
      sy += v * static_cast<double>(iy);
    }
  if (w > 0) {
    cx = sx / w;
    cy = sy / w;
  }
}

void centre(std::vector<double>& image, std::int64_t nx, std::int64_t ny, double& xshift, double& yshift) {
  double cx = 0, cy = 0;
  centreOfMass(image, nx, ny, cx, cy);
  // Target minus present position: with 64 lines and a centre of mass at 30, the shift is +3.
  xshift = static_cast<double>(nx / 2 + 1) - cx;
  yshift = static_cast<double>(ny / 2 + 1) - cy;
  std::vector<double> out(image.size());
  // The sizes go in as ny, nx here, the reverse of the filter and mask calls.
  kx::inc2d_shift_cyclical(image, out, ny, nx, xshift, yshift, true);
  image.swap(out);
}

}  // namespace particles
