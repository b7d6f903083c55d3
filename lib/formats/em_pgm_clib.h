// The PGM family: the six Netpbm kinds P1 to P6 as one 2D import image (colour reduced to grey by
// 0.299 red, 0.587 green, 0.114 blue), and the export as an ASCII grey map (P2, or P1 for a 0/1
// image, on a text unit) or a binary grey map (P5, on a raw unit of the large-file layer).
//
// Headers are parsed by the Netpbm rules: the magic "P" and a digit, then width, height and (not
// for P1 and P4) the maximum value as decimal numbers separated by white space, with comments from
// "#" to the end of their line; exactly one white-space byte follows the last number, and the data
// start right behind it. Binary data are checked against the file's size: a truncated file is
// refused, never delivered with made-up pixels. P4 lines start on a new byte.
//
// The import reader renames the format to "PGM_P" and the magic digit; the export name is "PGM_P2"
// or "PGM_P5".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/em_format_lib.h"

namespace kx {

// ---- Library level --------------------------------------------------------------------------

// Parses the header of the raw unit's file from its start and leaves the file at the data. The
// magic number is returned even when it is not 1 to 6 (status 1 then).
void c_read_pgm_header_(const std::int64_t& unit, std::int64_t& magic, std::int64_t& width, std::int64_t& height,
                        std::int64_t& maximum, std::int64_t& header_length, std::int64_t& ierr);
// Delivers count densities of the raw unit's image (count must be width x height of its header).
// The magic number and the maximum value are those of the file's header.
void c_read_pgm_data_(const std::int64_t& unit, std::span<double> densities, const std::int64_t& count,
                      const std::int64_t& magic, const std::int64_t& maximum, std::int64_t& ierr);
// Writes the binary header (magic, comment lines, sizes, maximum; each line ended by a line feed)
// from the start of the raw unit's file; the data follow behind it.
void c_write_pgm_header_(const std::int64_t& unit, std::string_view file, const std::int64_t& magic,
                         const std::int64_t& width, const std::int64_t& height, const std::int64_t& maximum,
                         std::int64_t& ierr);

// ---- Caller level -----------------------------------------------------------------------------

void read_pgm_header(const std::int64_t& unit, std::int64_t& magic, std::int64_t& width, std::int64_t& height,
                     std::int64_t& maximum, std::int64_t& header_length, std::int64_t& ierr);
// The magic digit comes from the sixth character of the format name ("PGM_P" and the digit); the
// maximum value of the file comes back in `maximum`. On failure the unit is set to 0.
void read_pgm_data(std::int64_t& unit, const std::string& name, std::span<double> densities,
                   const std::int64_t& count, std::int64_t& maximum, std::int64_t& ierr);
void write_pgm_header(const std::int64_t& unit, const std::string& file, const std::int64_t& magic,
                      const std::int64_t& width, const std::int64_t& height, const std::int64_t& maximum,
                      std::int64_t& ierr);

// ---- Family -------------------------------------------------------------------------------------

// Reads the header of the raw import unit: IXLP (height), IYLP (width), IZLP 1, IFOL 0, the
// statistics (0, 0, 0, maximum), the magic digit in carried word 259 and the header length; the
// format name becomes "PGM_P" and the digit. Element type "PACK" (P1, P4, maximum up to 255) or
// "INTG", unsigned. On failure the unit is set to 0.
void get_header_pgm(std::int64_t& unit, std::string& name, const std::string& file, std::string& type,
                    bool& is_unsigned, FormatHeaderBuffer& imp, std::int64_t& header_length, const bool& print,
                    std::int64_t& ierr);
// Writes the export header: "PGM_P2" the ASCII header (P1 for a 0/1 image) on the text unit,
// "PGM_P5" the binary header on the raw unit; any other name warns and becomes "PGM_P5".
void put_header_pgm(std::int64_t& unit, std::string& name, const std::string& file, const FormatHeaderBuffer& imp,
                    std::int64_t& ierr);
// Writes the body of an ASCII export image on the text unit: each image line in text lines of at
// most 70 / w values, w = the integer part of log10(maximum) + 2; values rounded to the nearest
// integer and kept within 0 and the maximum value.
void write_data_pgm_ascii(std::int64_t& unit, std::span<const double> densities, const std::int64_t& lines,
                          const std::int64_t& pixels, const double& maximum, std::int64_t& ierr);

}  // namespace kx
