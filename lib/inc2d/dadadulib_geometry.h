// Geometric mappings of 2D images held in memory: moves (rotation about the centre and shift),
// anisotropic magnification, radial distortion, zoom about the centre, resizing in Fourier space,
// periodic resampling to a new size and cyclic sub-pixel shifts.
//
// Images: nx lines of ny doubles, pixel (ix, iy) at element iy + ny*(ix - 1), centre
// (nx/2 + 1, ny/2 + 1), integer division. Angles in degrees, shifts in pixels. Every output pixel
// maps to a source position sampled with the kernel of the interpolation mode text
// (interpol_lib.h: "W", "SI", "SP", "SM", "N", else bilinear) with result 0, scale 1 and zero
// propagation off, so an output pixel whose source lies outside the kernel's range is 0. Source and
// destination are distinct arrays; the destination is overwritten. An image that does not fit its
// spans is refused with the count-guard message of the vector primitives, the destination then
// left as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// destination(p) = source(c + R(angle)·(p - c - shift)): a feature at source position q lands at
// c + shift + R(-angle)·(q - c), R(a) turning the x axis towards the y axis by a. Whole multiples
// of 90 degrees use exact cosines and sines.
void inc2d_move_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const double& angle, const double& x_shift, const double& y_shift,
                      std::string_view mode);
// inc2d_move_image with both shifts 0.
void inc2d_rotate_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                        const std::int64_t& ny, const double& angle, std::string_view mode);
// inc2d_move_image with angle 0.
void inc2d_shift_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                       const std::int64_t& ny, const double& x_shift, const double& y_shift, std::string_view mode);
// Magnification by a along R(-angle)·(1, 0) and by b along R(-angle)·(0, 1) about the centre.
void inc2d_anisotropic_magnification_zoom(std::span<const double> source, std::span<double> destination,
                                          const std::int64_t& nx, const std::int64_t& ny, const double& angle,
                                          const double& magnification_b, const double& magnification_a,
                                          std::string_view mode);
// Radial distortion about c + offset: a destination pixel at radius r samples the source at radius
// r + coefficient·r³/(ny/2)³ in the same direction (no distortion for ny < 2).
void inc2d_distort_image(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                         const std::int64_t& ny, const double& x_offset, const double& y_offset,
                         const double& coefficient, std::string_view mode);
// Zoom about the centre, trilinear: pixel (ix, iy) samples (cx + (ix - cx)/x_zoom,
// cy + (iy - cy)/y_zoom). ierr 0.
void inc2d_zoom(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                const std::int64_t& ny, const double& x_zoom, const double& y_zoom, std::int64_t& ierr);
// Crops or zero-pads the centred transform to nx_out x ny_out and transforms back, both transforms
// scaled by the root of their element count (a constant c becomes c·sqrt(nx·ny/(nx_out·ny_out))).
// `unused` is not read. Failures print their message and "         (INC2D_RESIZE_IN_FOURIER_SPACE)"
// and return the step's error (1 when it gave none), the destination then untouched.
void inc2d_resize_in_fourier_space(std::span<const double> source, std::span<double> destination,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nx_out,
                                   const std::int64_t& ny_out, const std::int64_t& unused, std::int64_t& ierr);

// The next two take the array as nf values along the fast index (consecutive in memory) times ns
// along the slow index, sizes in that order.
//
// Periodic bilinear resampling to mf x ms: destination element (i, j) samples the source at
// ((i - (mf/2 + 1))·nf/mf + nf/2 + 1, (j - (ms/2 + 1))·ns/ms + ns/2 + 1), indices wrapped
// cyclically.
void inc2d_blow_up(std::span<const double> source, const std::int64_t& nf, const std::int64_t& ns,
                   std::span<double> destination, const std::int64_t& mf, const std::int64_t& ms);
// destination(i, j) = bilinear source(i - fast_shift, j - slow_shift). With `cyclic` set indices
// wrap; without it an element is 0 when a neighbour of non-zero weight lies across the border,
// so a zero (or whole) shift copies what stays inside.
void inc2d_shift_cyclical(std::span<const double> source, std::span<double> destination, const std::int64_t& nf,
                          const std::int64_t& ns, const double& slow_shift, const double& fast_shift,
                          const bool& cyclic);

}  // namespace kx
