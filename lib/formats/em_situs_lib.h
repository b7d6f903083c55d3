// The SITUS format: a text file holding one volume: a header line of seven numbers (voxel size,
// x, y and z of the first voxel, the voxel counts along x, y and z) and the densities, x running
// fastest, ten values a line. Blank lines are skipped on reading. The file is open as a text unit.
//
// Mapping to the suite's header: the x count is IYLP, the y count IXLP, the z count IZLP; I4LP 1,
// IFOL = IZLP - 1; the voxel size is PIXSIZE. The origin travels to the writers in the carried
// words: 311 (integer) 1, 312, 313, 314 (real) the y, x and z coordinates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header line (the first non-blank line) and fills the import header as above; type
// "REAL", not unsigned, blank header text. Counts below 1, or a volume that the file's length
// cannot hold (every value takes two characters at least), are refused. On failure: a message,
// ierr 1 and unit 0.
void get_header_situs(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                      FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr);

// Reads the ixlp x iylp x izlp densities behind the header line into dens (rewinding the unit
// first). Each density line gives ten values, the last the remaining ones; a line holding fewer,
// more than ten, or text that is no number fails. On failure: a message, ierr 1 and unit 0.
void read_situs_data(std::int64_t& unit, std::span<double> dens, const std::int64_t& ixlp, const std::int64_t& iylp,
                     const std::int64_t& izlp, std::int64_t& ierr);

// Writes the header line for the volume of the import header: voxel size PIXSIZE (else carried
// word 263), the origin carried from a SITUS import (311 to 314), else from an MRC or PIF import
// (287: origin words 308, 307, 309, or the starts 289, 288, 290 times the voxel size), else the
// centred origin -(count div 2) x voxel size; then IYLP, IXLP, IZLP (at least 1).
void put_header_situs(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr);

// Writes the ixlp x iylp x izlp densities as 4-byte reals, ten a line.
void write_situs_data(std::int64_t& unit, std::span<const double> dens, const std::int64_t& ixlp,
                      const std::int64_t& iylp, const std::int64_t& izlp, std::int64_t& ierr);

// Copies `per_line` values of line `line_number` of section `section` (counted from 1, sections
// of `lines` lines) between the volume and a line buffer. A range outside either array: ierr 1.
void get_situs_line(std::span<double> line, std::span<const double> volume, const std::int64_t& section,
                    const std::int64_t& line_number, const std::int64_t& lines, const std::int64_t& per_line,
                    std::int64_t& ierr);
void put_situs_line(std::span<const double> line, std::span<double> volume, const std::int64_t& section,
                    const std::int64_t& line_number, const std::int64_t& lines, const std::int64_t& per_line,
                    std::int64_t& ierr);

// ---- Inner workings, open to the tests ---------------------------------------------------------
namespace situs_detail {

// The free-form numbers of a text (separated by blanks, tabs or commas): false when a field is no
// number. A real field takes the Fortran forms (1, 1., .5, 1.5E3, 1.5D3).
bool parse_reals(std::string_view text, std::vector<double>& out);
// The shortest text that reads back as the same value, with a decimal point.
std::string real_text(double value);
std::string real_text(float value);

}  // namespace situs_detail

}  // namespace kx
