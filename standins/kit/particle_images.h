// The image work of the stand-ins on particle images (soventra, aldrevin), one image at a time:
// the band-pass filter, the normalisation to a new sigma, the soft circular mask, the NAS filter
// (the radial amplitude spectrum normalised, then the band-pass filter) and the centring by the
// centre of mass.
//
// Images: nx lines of ny values, pixel (ix, iy) counted from 1 at element (iy - 1) + ny*(ix - 1),
// centre (nx/2 + 1, ny/2 + 1) with integer division, as the processing library lays them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace particles {

// The input answer "name" or "name,first,last".
struct InputAnswer {
  std::string name;
  std::optional<std::int64_t> first, last;
};
// False with the reason when the answer has a range that is not two whole numbers.
bool parseInput(const std::string& answer, InputAnswer& in, std::string& error);

// A real number taking the whole text (blanks at either end allowed).
std::optional<double> parseReal(const std::string& text);
// A whole number taking the whole text.
std::optional<std::int64_t> parseWhole(const std::string& text);
// The answer "a,b" as two reals.
bool parsePair(const std::string& text, double& a, double& b);

// The band-pass triple: the low-frequency cut-off, the part of the low frequencies that remains,
// the high-frequency cut-off (each 0 switches its part off).
struct BandPass {
  double low = 0, remaining = 0, high = 0;
};

// The band-pass filter through the library's transform; false with the reason when it fails.
bool bandPass(std::vector<double>& image, std::int64_t nx, std::int64_t ny, const BandPass& b, std::string& error);
// The NAS filter: the radial amplitude spectrum normalised, then the band-pass filter.
bool nasFilter(std::vector<double>& image, std::int64_t nx, std::int64_t ny, const BandPass& b, std::string& error);
// Average 0 and the given sigma (an image of one value becomes 0 everywhere).
void normalise(std::vector<double>& image, double sigma);
// The soft circular mask of the library about the centre (radius and drop-off as fractions of the
// inner radius below 1, else pixels).
void mask(std::vector<double>& image, std::int64_t nx, std::int64_t ny, double radius, double dropOff);

// The background level of an image: the median of its densities plus three times their robust sigma
// (from the median absolute deviation), so that neither a flat background nor its noise counts.
double backgroundLevel(const std::vector<double>& image);
// The centre of mass of the densities above the background level, each weighed by its height
// above it, in pixels counted from 1 (the centre when no density lies above the level).
void centreOfMass(const std::vector<double>& image, std::int64_t nx, std::int64_t ny, double& cx, double& cy);
// The image shifted cyclically once (bilinear) so that its centre of mass lies on the centre; the
// shift applied (along the lines, along the pixels of a line) is returned.
void centre(std::vector<double>& image, std::int64_t nx, std::int64_t ny, double& xshift, double& yshift);

}  // namespace particles
