// Small analysis and drawing routines on one image: the border set to a value, the mean of a
// border frame, the centre of mass inside a circle, the position of the maximum, lines and
// markers drawn into an image, and intensity profiles along a line, also taken from an image file
// and written as a PLT curve file.
//
// Images are nx lines of ny pixels in double precision: pixel (ix, iy) is element
// iy + ny*(ix - 1), 1-based; x runs over the lines (1 ... nx), y along a line (1 ... ny). An
// image array that holds fewer values than the sizes need is reported by the count guard of the
// vector primitives and the routine does nothing (an error routine sets ierr 1). Positions that
// are not numbers, or lie far outside, draw nothing; pixels outside the image are never written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Sets the border of the image to `value`: lines 1 ... width and nx - width + 1 ... nx whole,
// and the first and last width pixels of the lines between. A width <= 0 becomes 1, one above
// min(nx/3, ny/3) becomes that minimum; the corrected width is written back. A complex image
// (2*nx*ny interleaved values) gets the pair (value, 0) on the same pixels.
void bordim(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const bool& is_complex,
            std::int64_t& width, const double& value);

// The mean of the border frame of `width` (the pixels bordim would set; a frame wider than half
// the image counts the overlap twice). The option must begin with "R" ("**ERROR: Incorrect option
// (EDGE_FIND)") and the width must not exceed max(nx/2, ny/2) ("**ERROR: Strange width value
// (EDGE_FIND)"); both set ierr 1. A zero mode beginning with "N" leaves pixels equal to 0 out.
// mean = 0 when no pixel was taken.
void edge_find(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, double& mean,
               const std::int64_t& width, std::string_view option, std::string_view zero_mode, std::int64_t& ierr);

// Centre of mass of the pixels above `threshold` within `radius` of the image centre
// (nx/2 + 1, ny/2 + 1); the radius is normalised by get1radius first and written back. xc, yc:
// the centre of mass (the image centre when no pixel counts); shift x, shift y: the shift that
// moves it onto the image centre.
void cmass(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& threshold,
           double& radius, double& xc, double& yc, double& shift_x, double& shift_y);

// The first pixel in storage order holding the largest value: its coordinates and value.
void firstpeak(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ix,
               std::int64_t& iy, double& peak);

// Sets the pixels of the digital line from (x1, y1) to (x2, y2) to `value`: end points rounded by
// int(v + 0.5); a steep line (|dy/dx| > 1) one pixel per y step, otherwise one per x step.
void drawxline(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& x1,
               const double& y1, const double& x2, const double& y2, const double& value);

// One marker at (int(x + 0.5), int(y + 0.5)); the first flag set among cross, box and Gauss
// chooses it. Cross: the arms of half-lengths size_x/2 and size_y/2 (with the clear flag the
// rectangle one pixel larger on each side is cleared first). Box: the rectangle of those
// half-sizes (with the clear flag the rectangle two pixels larger is cleared first). Gauss: over
// +-int(3.5 sigma + 0.5) around the pixel, value * exp(-((i - x)^2/sigma_x^2 + (j - y)^2/sigma_y^2))
// with the unrounded centre; a sigma that is not above 0 adds no fall-off along its axis.
void drawxpoint(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& x,
                const double& y, const std::int64_t& size_x, const std::int64_t& size_y, const double& sigma_x,
                const double& sigma_y, const double& value, const bool& cross, const bool& box, const bool& gauss,
                const bool& clear);

// n points evenly along the segment from (x1, y1) to (x2, y2) (all at (x1, y1) when n = 1,
// nothing when n < 1), each the bilinear value there (result preset to the empty marker, scale
// 1, no zero propagation), or 0 for a point outside 1 ... nx, 1 ... ny.
void inc2d_profile(std::span<const double> dens, std::span<double> profile, const std::int64_t& nx,
                   const std::int64_t& ny, const double& x1, const double& y1, const double& x2, const double& y2,
                   const std::int64_t& n);

// The profile of n = nint(length) + 1 points from (x1, y1) to (x2, y2) through the locations
// first ... last of an image file (checked against the file). Without the PLT flag only location
// first is profiled and last is set to first; with it every profile is written to the PLT file
// as one plot, curve number = location. `profile` (capacity values) holds the profile of the last
// location read. ierr 0 on success; every failure prints its message and sets ierr 1, after the
// pair and the PLT file are closed again (a PLT file this call created is removed). The image
// file is opened read only.
void get_profile_from_file(const std::string& file, std::int64_t& first, std::int64_t& last, const double& x1,
                           const double& y1, const double& x2, const double& y2, std::int64_t& n,
                           std::span<double> profile, const std::int64_t& capacity, const bool& plt,
                           const std::string& plt_file, std::int64_t& ierr);

}  // namespace kx
