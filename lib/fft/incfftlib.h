// Centred in-core transforms and their centring rotations.
//
// Centred layout: the origin of a line of n elements is element n/2 + 1 (integer division), for
// even and odd n. The rotations move it to the first element (forward) and back (backward):
// forward  new(i) = old(1 + ((i - 1 + n/2) mod n)),
// backward new(i) = old(1 + ((i - 1 - n/2) mod n)),
// so forward followed by backward (or the other way round) restores the data. They work in place
// without scratch memory.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Rotates each of nlines consecutive lines of n doubles by itself. A count that does not fit the
// span (nlines*n values) is refused before anything moves (message on the terminal, data
// untouched); nlines <= 0 or n <= 1 does nothing.
void inc2d_sectorize_1d_real(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward);
// The same for lines of n complex elements (interleaved real, imaginary: 2n doubles a line).
void inc2d_sectorize_1d_comp(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward);

}  // namespace kx

namespace kx {

// ---- 2D centring rotations ------------------------------------------------------------------
// An image is nx lines of ny elements, ny running fastest; element (ix, iy) at position
// iy + ny*(ix - 1) (a pair of doubles for a complex image). The 2D rotations apply the line
// rule above along both directions at once. Even sizes are an exchange of quadrants in place;
// an odd size works through one scratch image, and a scratch image that cannot be allocated
// ends the program through ea_buf ("DENS_SCR1"). Sizes below 1 do nothing; an image that does
// not fit its span is refused with the count-guard message, data untouched.

// Complex image (2*nx*ny doubles).
void inc2d_sectorize_2d_comp(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                             const bool& forward);
// Real image (nx*ny doubles).
void inc2d_sectorize_2d_real(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                             const bool& forward);
// inc2d_sectorize_2d_comp when is_complex is set, else inc2d_sectorize_2d_real.
void inc2d_sectorize_2d(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                        const bool& is_complex, const bool& forward);
// inc2d_sectorize_1d_comp when is_complex is set, else inc2d_sectorize_1d_real.
void inc2d_sectorize_1d(std::span<double> data, const std::int64_t& nlines, const std::int64_t& n,
                        const bool& is_complex, const bool& forward);
// A complex image held as two real images: inc2d_sectorize_2d_real on each.
void inc2d_sector_comp(std::span<double> re, std::span<double> im, const std::int64_t& nx,
                       const std::int64_t& ny, const bool& forward);

// ---- Array layouts --------------------------------------------------------------------------
// Pure moves of values. Sizes of 0 or less move nothing; arrays too small for their sizes are
// refused with the count-guard message and left untouched.
//
// Cyclic shifts move the element at position p to p - s (cyclically, 1-based): after a shift
// by s the element that stood at s + 1 stands at 1; negative shifts and shifts beyond the size
// are taken modulo the size.

// out := the transpose of in: out has ny lines of nx elements, out(iy, ix) = in(ix, iy), pairs
// moving whole for a complex image; then nx_out := ny and ny_out := nx (the sizes are read
// first, so nx_out and ny_out may be the variables nx and ny). in and out must be different
// arrays: overlapping arrays are refused with a message.
void inc2d_transpose(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                     std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out,
                     const bool& is_complex);
void inc2d_transpose_real(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                          std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out);
void inc2d_transpose_comp(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                          std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out);

// Mode 1 (any value but 2): in every line the first ny/2 elements change places with the next
// ny/2 (the last element of an odd line stays). Mode 2: the same, then the same across the
// lines (the first nx/2 lines with the next nx/2), done as a transpose into scratch (the size of
// the image), the exchange within its lines and a transpose back.
void inc2d_exchange_line_row(std::span<double> data, std::span<double> scratch, const std::int64_t& nx,
                             const std::int64_t& ny, const bool& is_complex, const std::int64_t& mode);

// out := the complex image of real parts re and imaginary parts im (nx*ny values each).
void inc2d_mingle(std::span<const double> re, std::span<const double> im, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny);
// The inverse of inc2d_mingle.
void inc2d_demingle(std::span<double> re, std::span<double> im, std::span<const double> in,
                    const std::int64_t& nx, const std::int64_t& ny);

// a and b exchange their nx*ny elements (complex or real).
void inc2d_exchange(std::span<double> a, std::span<double> b, const std::int64_t& nx, const std::int64_t& ny,
                    const bool& is_complex);
void inc2d_exchange_comp(std::span<double> a, std::span<double> b, const std::int64_t& nx,
                         const std::int64_t& ny);
void inc2d_exchange_real(std::span<double> a, std::span<double> b, const std::int64_t& nx,
                         const std::int64_t& ny);

// Complex image shifted cyclically by shift_y within every line and by shift_x across the lines,
// in place without scratch.
void inc2d_x_y_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& shift_x, const std::int64_t& shift_y);
// Complex image shifted cyclically by shift_x across the lines (whole lines move), in place.
void inc2d_x_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                            const std::int64_t& shift_x);
// The result of inc2d_x_y_cyclical_shift in one pass through a scratch image; when the scratch
// image cannot be allocated the shift is done in place instead.
void inc2d_2_x_y_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& shift_x, const std::int64_t& shift_y);

}  // namespace kx
