// The FEI raw image format: one image of 4-byte signed integers behind a 49-byte header, the text
// "FEI RawImage", a separator and nine little-endian integers (width and height among them).
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

inline constexpr std::int64_t kFeiRawHeaderBytes = 49;

// Reads the header of the FEI raw file on `unit` (at the start of the file) into `head`: element
// type "LONG", signed, header text blank, header length 49. On failure: a message, ierr 1 and
// unit 0.
void get_header_fei_raw(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                        std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the 49-byte header of the image of `imp` at the current position of the new export file,
// little-endian whatever the host; `exp` has its 512 words cleared afterwards. On failure: a
// message, ierr 1 and unit 0.
void put_header_fei_raw(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        std::int64_t& ierr);

}  // namespace kx
