// The SHF format: one 2D image behind an 8-byte header of four big-endian signed 2-byte integers
// (pixels per line, number of lines, bytes per pixel, data type code); the data follow at byte 9.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the SHF file on the raw unit in the number format `realtype` (big-endian
// for SHF files) and fills the import header: IXLP (lines), IYLP (pixels per line), IZLP 1,
// I4LP 1, IFOL 0, everything else 0. Element type by the data type code: 1 "INTG", 2 "REAL",
// 6 "PACK" (unsigned), 7 "LONG"; complex codes 3 and 5 and unknown codes are refused, and so are
// sizes below 1 and an image the file cannot hold. Blank header text, header length 8. On
// failure: a message, ierr 1 and unit 0.
void get_header_shf(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& imp, std::string& text,
                    std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the 8-byte big-endian header at the start of the export file for the export type
// "PACK", "INTG", "LONG" or "REAL" and the sizes of the import header; `exp` serves as work
// space and is cleared at the end. Sizes a 2-byte field cannot hold are refused. On failure: a
// message, ierr 1 and unit 0.
void put_header_shf(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                    const std::string& type, std::int64_t& ierr);

}  // namespace kx
