// MDPP image files: a 2048-byte header, then one image or one volume of PACK, INTG or REAL values.
// The number format of a file comes from the probe mdpp_cpu (machine characters at offset 86); the
// writer uses the machine's. The header's 20 text characters and 10 date characters are the
// family's header text.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the status
// to 1.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the raw unit `unit` in number format `realtype`. Results: the element type
// and unsigned flag, the import header (sizes, I4LP 1, IFOL = IZLP - 1, the statistics when the
// header has them), the 30 characters of text and date as the header text, and the header length
// (2048; 2049 for a VAX file). The sizes and the data they describe must fit the file.
void get_header_mdpp(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                     std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                     std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the 2048-byte header at the start of the export file for the export type PACK, INTG or
// REAL. `exp` is left cleared. Nothing is written for a refused type or size.
void put_header_mdpp(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                     const std::string& text, const std::string& type, std::int64_t& ierr);

}  // namespace kx
