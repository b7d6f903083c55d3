// X-PLOR density maps (export only): a text file of a header (an empty line, the remark count 2,
// two remark lines of 80 characters, the grid line, the cell line and "ZYX"), then per section a
// section-number line and the densities six to a line in E12.5 fields, and the closing lines
// -9999 and the average and standard deviation. The file is open as a text unit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Writes the header lines for the volume of the import header; the cell lengths and angles are
// the carried words 266 to 271. A remark longer than 80 characters is cut at 80.
void put_header_xplor(std::int64_t& unit, const std::string& file_import, const FormatHeaderBuffer& imp,
                      std::int64_t& ierr);

// Advances the section counter and writes it as a section-number line.
void put_local_header_xplor(std::int64_t& unit, std::int64_t& section, std::int64_t& ierr);

// Writes the first `count` densities, six a line; a count of 0 or less writes nothing.
void write_data_xplor(std::int64_t& unit, std::span<const double> dens, const std::int64_t& count,
                      std::int64_t& ierr);

// Writes the two closing lines and flushes the file.
void put_footer_header_xplor(std::int64_t& unit, const double& average, const double& sigma, std::int64_t& ierr);

}  // namespace kx
