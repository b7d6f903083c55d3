// Pixel, line and window access to 2D images in memory, one family per element type:
//   bit_  single bits, packed into 16-bit words (element a is bit (a - 1) mod 16 of word
//         (a - 1)/16 + 1, bit 0 the least significant);
//   byt_  bytes, read as signed values (-128 ... 127);
//   int_  16-bit signed integers;
//   rea_  doubles;
//   com_  complex values, two doubles (real, imaginary) an element.
// An image is nx lines of ny elements; element (ix, iy) has the element number
// a = (ix - 1)*ny + iy, from 1. Lines run on in element-number order, so a line or window that
// passes the end of an image line continues on the next one. nx is read only by the
// interpolating rea_ routines.
//
// Pixel values are 64-bit integers for bits, bytes and 16-bit integers (sign-extended on
// reading, truncated to the element's width on writing; any non-zero value writes a 1 bit),
// doubles for rea_ and pairs of doubles for com_. Line and window buffers hold elements of the
// image's own type packed one after another (bits as a packed bit stream); a buffer position
// counts elements (bits) from 1 at the start of the buffer.
//
// Bounds: every element number is checked against the image array and every buffer position
// against the buffer. An element outside the image array reads as 0 and is never written; a
// buffer position outside the buffer is neither read nor written. Nothing else is tested:
// positions inside the array are taken as the element numbers say.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// ---- doubles --------------------------------------------------------------------------------------

void rea_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                double& value, const std::int64_t& ix, const std::int64_t& iy);
void rea_wpixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                const double& value, const std::int64_t& ix, const std::int64_t& iy);
// Elements (ix, iy) ... (ix, iy + length - 1) into buffer positions position ...
// position + length - 1; a position of 0 or less becomes 1 and is written back.
void rea_rline(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length);
// The reverse copy, buffer into image, with the same position rule.
void rea_wline(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length);
// Lines ix1 ... ix2, elements iy1 ... iy2 of each, packed line after line into the buffer as
// (ix2 - ix1 + 1) lines of (iy2 - iy1 + 1) elements. An empty range does nothing.
void rea_rwindow(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2);
void rea_wwindow(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2);
// Elements first ... last (element numbers) become 0.
void rea_zero(std::span<double> image, const std::int64_t& first, const std::int64_t& last);
// The value at the real position (x, y), bilinear from the four elements around it
// (intprreal): with i = floor(x), j = floor(y), when 1 <= i < nx and 1 <= j < ny; otherwise 0.
void rea_ripixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 double& value, const double& x, const double& y);
// The reverse: under the same condition the value is spread onto those four elements with the
// bilinear weights and added to them (intpwreal); otherwise nothing happens.
void rea_wipixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 const double& value, const double& x, const double& y);

// ---- complex (two doubles an element; buffer positions count elements) ----------------------------

void com_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                double& re, double& im, const std::int64_t& ix, const std::int64_t& iy);
void com_wpixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                const double& re, const double& im, const std::int64_t& ix, const std::int64_t& iy);
// As rea_rline, but the position is not corrected: buffer positions below 1 are skipped.
void com_rline(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length);
// As rea_wline (a position of 0 or less becomes 1).
void com_wline(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length);
void com_rwindow(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2);
void com_wwindow(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2);
// Complex elements first ... last (doubles 2*first - 1 ... 2*last) become 0.
void com_zero(std::span<double> image, const std::int64_t& first, const std::int64_t& last);

// ---- 16-bit integers ------------------------------------------------------------------------------

void int_rpixel(std::span<const std::int16_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy);
void int_wpixel(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy);
// As rea_rline, but the position is not corrected: buffer positions below 1 are skipped.
void int_rline(std::span<const std::int16_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::int16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
void int_wline(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::int16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
void int_rwindow(std::span<const std::int16_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::int16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2);
void int_wwindow(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::int16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2);
void int_zero(std::span<std::int16_t> image, const std::int64_t& first, const std::int64_t& last);

// ---- bytes ----------------------------------------------------------------------------------------

void byt_rpixel(std::span<const std::uint8_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy);
void byt_wpixel(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy);
void byt_rline(std::span<const std::uint8_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::uint8_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
void byt_wline(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::uint8_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
void byt_rwindow(std::span<const std::uint8_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::uint8_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2);
void byt_wwindow(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::uint8_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2);
void byt_zero(std::span<std::uint8_t> image, const std::int64_t& first, const std::int64_t& last);
// out := the low byte of table entry v for every element, v the unsigned input byte (1 ... 255)
// and entries counted from 1. A byte without an entry (0, or beyond the table's end) is copied
// unchanged. in and out may be the same array.
void byt_luttrans(std::span<const std::uint8_t> in, const std::int64_t& nx,
                  const std::int64_t& ny, std::span<std::uint8_t> out,
                  std::span<const std::int16_t> table);
// sums(a) += the unsigned byte value of element a, or -= when the sign text begins "-";
// 16-bit arithmetic wraps.
void byt_sumi2(std::span<const std::uint8_t> in, const std::int64_t& nx, const std::int64_t& ny,
               std::span<std::int16_t> sums, std::string_view sign);

// ---- bits -----------------------------------------------------------------------------------------

void bit_rpixel(std::span<const std::uint16_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy);
void bit_wpixel(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy);
// The buffer is a bit stream: position p is bit (p - 1) mod 16 of word (p - 1)/16 + 1.
void bit_rline(std::span<const std::uint16_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::uint16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
void bit_wline(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::uint16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length);
// One continuous bit stream: line k of the window starts at bit (k - 1)*(iy2 - iy1 + 1).
void bit_rwindow(std::span<const std::uint16_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::uint16_t> buffer,
                 const std::int64_t& ix1, const std::int64_t& iy1, const std::int64_t& ix2,
                 const std::int64_t& iy2);
void bit_wwindow(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::uint16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2);
void bit_zero(std::span<std::uint16_t> image, const std::int64_t& first, const std::int64_t& last);

// Bit k (0 ... 15) of a 16-bit word: 1 when set, else 0; -1 for any other k.
std::int64_t ibit_read(const std::uint16_t& word, const std::int64_t& k);
// Set, clear or invert bit k of the word; nothing for k outside 0 ... 15.
void bit_set(std::uint16_t& word, const std::int64_t& k);
void bit_clear(std::uint16_t& word, const std::int64_t& k);
void bit_flip(std::uint16_t& word, const std::int64_t& k);

}  // namespace kx
