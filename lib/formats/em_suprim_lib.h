// SUPRIM image files: a header of variable length that ends with the record of the programs that
// made the file, then one image or one volume. The number format of a file comes from the probe
// suprim_cpu (the format word); the writer uses the machine's.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the status
// to 1.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the raw unit `unit` in number format `realtype`. Results: the element type
// and unsigned flag, the import header (IXLP from the first size word, IYLP from the second, IZLP
// from register 12, I4LP 1, IFOL, the four statistics), the record of programs joined as the header
// text, and the header length (the byte behind the closing count). Every count and string length
// of the record and the data the sizes describe must fit the file.
void get_header_suprim(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                       std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                       std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Writes the 209-byte header at the start of the export file for the export type PACK, INTG, LONG
// or REAL: IXLP in the first size word and IYLP in the second, as the reader takes them. On success
// the first 256 words of `exp` are cleared. Nothing is written for a refused type or size.
void put_header_suprim(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                       const std::string& text, const std::string& type, std::int64_t& ierr);

}  // namespace kx
