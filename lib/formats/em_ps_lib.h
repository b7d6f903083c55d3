// PostScript export of 8-bit images: a document with one page an image, each page drawing the
// image as a grey-level bitmap read as hexadecimal text from the file itself, the first row at the
// top, fitted into 520 x 700 points (one point a pixel when it fits). The file is open as a text
// unit; every write is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Writes the prologue for the images of the import header: IYLP x IXLP pixels, IFOL + 1 pages.
void put_header_ps(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr);

// Advances the page counter and writes the start of the page.
void put_local_header_ps(std::int64_t& unit, std::int64_t& page, std::int64_t& ierr);

// Writes the first `count` bytes as data lines of 40 bytes in upper-case hexadecimal; a count of
// 0 or less writes nothing.
void write_data_ps(std::int64_t& unit, std::span<const std::byte> bytes, const std::int64_t& count,
                   std::int64_t& ierr);

// Writes the end of the page ("showpage") and flushes the file.
void put_footer_header_ps(std::int64_t& unit, std::int64_t& ierr);

// ---- Inner workings, open to the tests ---------------------------------------------------------
namespace ps_detail {

// The drawn size in points of an image of c pixels a line and r lines: c x r when c <= 520 and
// r <= 700, else scaled by the smaller of 520 / c and 700 / r, each truncated (at least 1).
void page_scale(std::int64_t c, std::int64_t r, std::int64_t& sx, std::int64_t& sy);

}  // namespace ps_detail

}  // namespace kx
