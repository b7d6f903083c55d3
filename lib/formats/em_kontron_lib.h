// KONTRON files: one-byte images behind a header of 17 unsigned two-byte values, a free text and
// blank padding to a whole number of 128-byte blocks, in the machine's number format.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the status
// to 1.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the raw unit `unit` (number format `realtype`, the machine's). Results:
// "PACK" unsigned, the import header (value 4 the pixels per line, value 5 the lines, value 7 the
// images), the header text (at most 800 bytes of it) and the header length (value 1 blocks of 128
// bytes). The header length and the images must fit the file.
void get_header_kontron(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                        std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the header for PACK data at the start of the export file: the pixels per line in value 4
// and the lines in value 5, as the reader takes them, the header text and its blank padding. `exp`
// is work space, cleared afterwards. Nothing is written for a refused type or size.
void put_header_kontron(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        const std::string& text, const std::string& type, std::int64_t& ierr);

}  // namespace kx
