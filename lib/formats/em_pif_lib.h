// PIF files: a 512-byte file header, then for each image (or for the one volume) a 512-byte image
// header followed by the image's data. Header words are 4-byte integers in the file's number
// format (from the byte-order probe pif_cpu); the writers use the machine's. Integer data of the
// modes 2, 21, 7 and 20 are multiplied by the file's real scale factor, which the readers return
// and leave in carried word 260 of the import header buffer.
//
// The readers keep the image header's MRC-like values in the carried words 288 to 310 (rows before
// columns, as the MRC reader does) and set word 287, so that an MRC or PIF writer finds them. Every
// size, count and position is checked against the file before it sizes a read.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the status
// to 1.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the file header and the first image header (at byte 513) of the raw unit `unit` in number
// format `realtype`. Results: the element type and unsigned flag of the first image, the import
// header (sizes, IFOL and I4LP: a volume when the image has more than one section, else a stack of
// the file's image count), the title as the header text, the global and per-image header lengths
// (512 each). The pixel size given in the export questions (carried word 263) serves an image
// header without a cell length.
void get_header_pif(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                    std::int64_t& global_length, std::int64_t& local_length, const bool& print,
                    std::int64_t& ierr);

// Reads one image header at the byte `position` (from 1). `scale` comes in as the file's real scale
// factor and goes back as the factor in force for this image's data (1.0 for the modes that are not
// scaled). `nimages` serves only the print-out. The image it describes must lie inside the file.
void get_local_header_pif(std::int64_t& unit, const std::string& file, const std::int64_t& position, double& scale,
                          const std::int64_t& nimages, std::string& type, bool& is_unsigned, std::int64_t& realtype,
                          FormatHeaderBuffer& head, std::string& text, std::int64_t& local_length,
                          const bool& print, std::int64_t& ierr);

// Writes the 512-byte file header at the start of the export file from the import header `imp`
// (sizes, IFOL) for the export type PACK, INTG, LONG or REAL. `exp` is work space, cleared
// afterwards. Nothing is written for a refused type or size.
void put_header_pif(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                    const std::string& type, std::int64_t& ierr);

// Writes one 512-byte image header at the unit's current position from the import header, its
// carried MRC/PIF values (word 287 set) and the header text. `exp` is work space, cleared afterwards.
void put_local_header_pif(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                          const std::string& text, const std::string& type, std::int64_t& ierr);

// The real scale factor of the file header read last by get_header_pif (1.0 before any): what
// get_local_header_pif takes in for the further images of that file.
double pif_file_scale_factor();

// ---- Inner workings, open to the tests ---------------------------------------------------------
namespace pif_detail {

// The real scale factor text of a file header as a free-form number: the first item of the 16
// characters (blanks, zero bytes and commas separate items; a Fortran "D" exponent is accepted).
// False when the text holds no finite number.
bool parse_scale_factor(const char* text16, double& value);

// The 16 characters of the scale factor 1.0 as the writer stores it.
std::string scale_factor_text();

// Integer of a header value: rounded to the nearest (halves away from zero), held at the range of a
// 4-byte integer, NaN 0.
std::int32_t rounded(double value);

}  // namespace pif_detail

}  // namespace kx
