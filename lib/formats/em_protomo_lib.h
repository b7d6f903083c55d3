// PROTOMO image files: a 64-byte header, one 16-byte record per dimension (slowest first), then the
// data. The byte order of a file comes from the probe protomo_cpu; files are written little-endian.
// Up to four dimensions map to the suite's sizes: pixels per line, lines, sections, volumes.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the status
// to 1.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the raw unit `unit` in number format `realtype`. Results: the element type
// and unsigned flag by the data type code, the import header (IXLP, IYLP, IZLP, I4LP and IFOL =
// IZLP x I4LP - 1) and the header length. The dimensions, the header length and the data they
// describe must fit the file.
void get_header_protomo(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::int64_t& header_length,
                        const bool& print, std::int64_t& ierr);

// Writes the header for the export type PACK, INTG, LONG or REAL at the start of the export file
// (little-endian). A stack of single-section images is written with four dimensions (a section
// count of 1 and the image count as volumes), so that it reads back as the same stack. `exp` is
// cleared afterwards. Nothing is written for a refused type or size.
void put_header_protomo(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        const std::string& type, std::int64_t& ierr);

}  // namespace kx
