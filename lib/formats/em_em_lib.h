// The EM format: one image or one volume behind a 512-byte header (256 bytes in the old parameter
// layout): machine byte, layout byte, data type code, three sizes, an 80-byte comment and a block
// of microscope parameters.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the EM file on `unit` into `head` in the file's number format `realtype`.
// Returns the element type ("PACK" unsigned, "INTG", "LONG", "REAL"), the comment as the header
// text and the header length (512, or 256 for the old layout). On failure: a message, ierr 1 and
// unit 0.
void get_header_em(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                   std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                   std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the 512-byte header (new layout, host's number format) at the start of the export file
// for the export type PACK, INTG, LONG or REAL; `exp` has its 512 words cleared afterwards. On
// failure: a message, ierr 1 and unit 0, nothing written for a refused type.
void put_header_em(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                   const std::string& text, const std::string& type, std::int64_t& ierr);

}  // namespace kx
