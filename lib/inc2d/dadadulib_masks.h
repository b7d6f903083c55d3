// Masks of 2D images held in memory: discs, rings, half rings, the removal of a central disc,
// soft-edged discs, crosses, rectangles, Gaussian and Lorentzian weights, a mask copy, the
// centring of the densities inside a disc, and the mask of the inside of a closed contour.
//
// Image: nx lines of ny doubles (the volume buffer layout of inc3d/3d_dadadulib.h with one
// section); pixel (ix, iy) is element iy + ny*(ix - 1), counted from 1; a complex image holds
// nx*ny interleaved (real, imaginary) pairs. Default centre: pixel (nx/2 + 1, ny/2 + 1), integer
// division; x = ix - cx, y = iy - cy, d^2 = x^2 + y^2 in pixels. Masks work in place.
//
// Radii follow get1radius / get2radius (fft/velorin_lib.h): <= 0 means half the (smaller) size,
// (0, 1) a fraction of it, >= 1 pixels. Sizes below 1 do nothing; a size that does not fit the
// spans passed is refused with the count-guard message of the vector primitives
// (inc2d/vectorlib.h), the image untouched.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// ---- circular masks -----------------------------------------------------------------------------

// The worker of the circular masks (real images). option, compared whole after trailing blanks
// are cut: "DISK", "RING", "SEMI_RING", "SOFT_DISK", "SOFT_MASK", "REMOVE_CENTRE"; any other word
// acts as "DISK".
//  - Centre: the default when cx = 0 or cy = 0; otherwise each coordinate c on its axis of size n
//    is the nearest integer to c*n when c < 1 and to c when c >= 1.
//  - Radii: the inner radius goes through get1radius for "RING" and "SEMI_RING" and is 0 for the
//    other options; the outer radius always goes through get1radius. The caller's values are
//    not changed.
//  - Soft edge sigma ("SOFT_DISK", "SOFT_MASK"): edge <= 0 gives outer*(sqrt 2 - 1)/3, an edge in
//    (0, 1] edge*min(nx, ny)/2, a larger edge is sigma in pixels.
//  - Per pixel: "SEMI_RING" zeroes every pixel with iy > ny/2 + 1. A pixel outside the band
//    inner^2 <= d^2 <= outer^2 becomes 0, except that a soft mask multiplies it by exp(-t^2),
//    t = (d - outer)/sigma, while d - outer <= 4*sigma, and "REMOVE_CENTRE" keeps it. A pixel in
//    the band (bounds included) stays, except that "REMOVE_CENTRE" zeroes it.
void inc2d_circ_mask_work(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                          const double& inner, const double& outer, const double& edge, const double& cx,
                          const double& cy, const std::string& option);
// "DISK" of the given radius about the default centre.
void inc2d_circular_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const double& radius);
// "DISK" about the centre (cx, cy) (rules of the worker).
void inc2d_circular_mask_noncenter(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                                   const double& radius, const double& cx, const double& cy);
// "SOFT_DISK" with the given edge about the default centre.
void inc2d_soft_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& radius,
                     const double& edge);
// "RING" about the default centre (an inner radius of 0 also means half the smaller size).
void inc2d_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& inner,
                     const double& outer);
// "SEMI_RING" about the default centre.
void inc2d_semi_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                          const double& inner, const double& outer);
// "REMOVE_CENTRE": zeroes the disc of the given radius (boundary included) about the default centre.
void inc2d_remove_centre(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const double& radius);

// ---- crosses and rectangles ---------------------------------------------------------------------

// Zeroes every pixel with |x| < halfwidth or |y| < halfwidth (default centre).
void inc2d_cross_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                      const double& halfwidth);
// inc2d_ring_mask, then inc2d_cross_mask.
void inc2d_cross_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                           const double& inner, const double& outer, const double& halfwidth);
// Keeps the pixels with ix1 <= ix <= ix2 and iy1 <= iy <= iy2 and zeroes the rest (both parts
// of a complex pixel).
void inc2d_rectangular_mask(std::span<double> dens, const bool& is_complex, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& ix1, const std::int64_t& iy1,
                            const std::int64_t& ix2, const std::int64_t& iy2);

// ---- weights ------------------------------------------------------------------------------------
// rx and ry are converted to pixels in place by get2radius (rx against nx, ry against ny; ry <= 0
// first takes rx). A real image is multiplied by the weight w; for a complex image the real part
// and the imaginary part of each pair are both multiplied by w (the phase kept). Default centre.

// w = exp(-((x/rx)^2 + (y/ry)^2)).
void inc2d_gauss_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, double& rx,
                      double& ry, const bool& is_complex);
// w = 1/(1 + (x/rx)^2 + (y/ry)^2).
void inc2d_lorentz_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, double& rx,
                        double& ry, const bool& is_complex);

// ---- density centring and mask copy -------------------------------------------------------------

// radius through get1radius (written back); m = mean of in over the pixels with d^2 <= radius^2
// (default centre); out = in - m there and 0 elsewhere. in and out may be the same array.
void inc2d_float_densities_in_circular_mask(std::span<const double> in, std::span<double> out,
                                            const std::int64_t& nx, const std::int64_t& ny, double& radius);
// out = in where mask is not 0, else 0. Arrays may coincide.
void inc2d_mask_takeover(std::span<const double> in, std::span<double> out, std::span<const double> mask,
                         const std::int64_t& nx, const std::int64_t& ny);

// ---- contour mask -------------------------------------------------------------------------------

// mask = 1 inside the closed contour of n points (x_k, y_k) (2n doubles, x the line number, y the
// pixel number within a line; the last point joins the first), 0 elsewhere. Each line ix is cut
// with the edges of the contour, a vertex between two edges of one direction counting once; the
// pixels from the first to the second crossing, the third to the fourth, ... are set (bounds
// included, within the contour's bounding box rounded to integers). Points outside the image only
// limit the fill. A contour of fewer than two points, or whose points all lie on one line ix,
// encloses no area and is refused: the mask is all 0, "**ERROR: Contour encloses no area
// (INC2D_CONTOUR_MASK)", ierr 1. ierr 1 also when a work array cannot be obtained ("**ERROR:
// Cannot allocate EGG array (INC2D_CONTOUR_MASK)" or the CROSS array) or the sizes do not fit
// the spans (count guard), the mask then not written; else 0.
void inc2d_contour_mask(std::span<double> mask, const std::int64_t& nx, const std::int64_t& ny,
                        std::span<const double> points, const std::int64_t& n, std::int64_t& ierr);

}  // namespace kx
