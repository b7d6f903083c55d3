// Polar resampling: an in-core image resampled onto rings around its centre, a polar image spread
// back onto a cartesian grid, and the polar image's size computed beforehand.
//
// A cartesian image is nx lines of ny pixels (pixel (ix, iy) at element iy + ny*(ix - 1)), centre
// (cx, cy) = (nx/2 + 1, ny/2 + 1). A polar image is nrings lines of nangles pixels in the same
// layout: line j is a ring, line 1 the outermost, ring j has the radius
// rho = inner + (nrings - j), so the last line lies on the inner radius. Pixel k + 1 of a line is
// angle sample k at phi = 2*pi*k/m, m the number of samples in a full turn, at the position
// x = cx + rho*sin(phi), y = cy + rho*cos(phi): phi is measured from the direction of increasing y
// (along a line) towards increasing x (across lines). m = oversampling*ny/2; an oversampling of 0
// or less is replaced by 4 and written back. A mode text beginning "HALF" keeps half a turn
// (nangles = m/2), any other text ("FULL") the full turn.
//
// Radii: an inner radius of 0 means 1 pixel, any other value below 1 a fraction of half the
// smaller side h = min(nx, ny)/2, a larger one pixels; an outer radius of 0 means h, a value up
// to 1 a fraction of h, a larger one pixels, cut to h when it reaches beyond it.
//
// The caller provides the polar buffers, sized from the sizes routines; a buffer shorter than the
// sizes need is refused with the count-guard message of the vector primitives and nothing is
// written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// The radius convention above. Both radii exactly 1 give 1 and 1.
void cart_cyl_fraction_2_pixel(const double& inner, const double& outer, const std::int64_t& nx,
                               const std::int64_t& ny, double& inner_px, double& outer_px);

// The size of the polar image of inc2d_cart_2_cyl without resampling: nrings =
// NINT(1 + outer - inner) in pixels when the outer radius is positive and not below the inner
// one, else nx/2; nangles = ny*oversampling/2, halved for "HALF".
void inc2d_cart2cyl_get_sizes(const std::int64_t& nx, const std::int64_t& ny, const double& inner,
                              const double& outer, std::string_view mode, std::int64_t& oversampling,
                              std::int64_t& nrings, std::int64_t& nangles);

// Resamples the image bilinearly onto nrings x nangles polar samples (zeros outside the image).
// With the weighting flag, a ring of radius rho below rho_w = trunc(nx*m/2)/(ny*pi) is weighted by
// rho/rho_w.
void inc2d_cart_2_cyl(std::span<const double> image, std::span<double> polar, const std::int64_t& nx,
                      const std::int64_t& ny, const double& inner, const double& outer,
                      std::int64_t& nrings, std::int64_t& nangles, std::string_view mode,
                      const bool& weighting, std::int64_t& oversampling);

// Spreads a polar image bilinearly onto the cleared nx x ny image; the ring radii follow from
// the inner radius and nrings. m = nangles (2*nangles for "HALF", which spreads the half turn onto
// both halves). With the weighting flag clear each sample is weighted by rho/rho_w for
// rho < rho_w = trunc((nx/2)*nangles)/(ny*pi); with it set by 1. Samples that land outside the
// image add nothing. nx or ny below 1 is fatal ("**ERROR: No carthesian output co-ordinates
// specified", INC2D_CYL_2_CART).
void inc2d_cyl_2_cart(std::span<double> image, std::span<const double> polar, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nrings, const std::int64_t& nangles,
                      const double& inner, std::string_view mode, const bool& weighting,
                      std::int64_t& oversampling);

// The sizes of the polar stack of inc3d_cart_2_cyl: the rings and angles of one section in the
// full turn (nangles = ny*oversampling/2, an oversampling of 0 or less counting as 4, as the
// resampler takes it); nz_out = nz.
void inc3d_cart_2_cyl_parameters(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                 const std::int64_t& oversampling, const double& inner, const double& outer,
                                 std::int64_t& nrings, std::int64_t& nangles, std::int64_t& nz_out);

// Every section of a volume resampled with inc2d_cart_2_cyl in the full turn with the weighting
// flag set, section iz at offset (iz - 1)*nrings*nangles of the stack; the mode text has no
// effect.
void inc3d_cart_2_cyl(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz, std::string_view mode, const std::int64_t& oversampling,
                      const double& inner, const double& outer, std::span<double> polar,
                      std::int64_t& nrings, std::int64_t& nangles, std::int64_t& nz_out);

}  // namespace kx
