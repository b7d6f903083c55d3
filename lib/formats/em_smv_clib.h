// The SMV family: one 2D image behind a text header of "KEY=value;" lines in braces. The header
// gives sizes, element type, byte order, pixel size (millimetres) and the data offset; the pixel
// data are moved by the raw data path of the conversion at that offset. The export header is a
// fixed 512-byte text in front of the image.
//
// Files are raw units of the large-file layer. Header values are checked against the file: the
// image must lie inside it.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// ---- Library level --------------------------------------------------------------------------

// Parses the header of the raw unit's file (up to its first "}") and leaves the file at position
// 0. Keys: HEADER_BYTES, DIM, SIZE1 (pixels per line), SIZE2 (lines), PIXEL_SIZE (mm), BYTE_ORDER
// (the number-format code, changed only by this key) and TYPE (type number 1 byte, 2 short, 3 long,
// 4 float, 0 any other word; sign 1 signed, 0 unsigned). Absent keys leave their values unchanged.
void c_read_smv_header_(const std::int64_t& unit, std::int64_t& header_bytes, std::int64_t& dimension,
                        std::int64_t& realtype, std::int64_t& type_number, std::int64_t& sign, std::int64_t& size1,
                        std::int64_t& size2, double& pixel_size, std::int64_t& ierr);
// Writes the 512-byte export header (unsigned short, little-endian) from position 0.
void c_write_smv_header_(const std::int64_t& unit, const std::int64_t& size1, const std::int64_t& size2,
                         const double& pixel_size, std::int64_t& ierr);

// ---- Caller level -----------------------------------------------------------------------------

void read_smv_header(const std::int64_t& unit, std::int64_t& header_bytes, std::int64_t& dimension,
                     std::int64_t& realtype, std::int64_t& type_number, std::int64_t& sign, std::int64_t& size1,
                     std::int64_t& size2, double& pixel_size, std::int64_t& ierr);
void write_smv_header(const std::int64_t& unit, const std::int64_t& size1, const std::int64_t& size2,
                      const double& pixel_size, std::int64_t& ierr);

// The byte order of an SMV import for the byte-order determination: the code named by the
// header's BYTE_ORDER key, otherwise the code it came with; status 1 when the header cannot be
// read.
void smv_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);

// ---- Family -------------------------------------------------------------------------------------

// Reads the header of the raw import unit: IXLP (SIZE2), IYLP (SIZE1), IZLP 1, IFOL 0, PIXSIZE in
// Angstrom; the header length is HEADER_BYTES (512 when absent); the header text (800 characters)
// blank; the number-format code is changed by a BYTE_ORDER key. The dialogue's answers in the
// carried words 261 and 263 to 271 are kept. On failure the unit is set to 0.
void get_header_smv(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& imp, std::string& text, std::int64_t& header_length,
                    const bool& print, std::int64_t& ierr);
// Writes the export header from IYLP, IXLP and PIXSIZE (or, without one, the pixel size given in
// carried word 263); volumes are refused. On failure the unit is set to 0.
void put_header_smv(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr);

namespace smv_detail {
// The PIXEL_SIZE value text: fixed-point with at least six decimals and seven significant digits.
std::string pixel_size_text(double millimetres);
}  // namespace smv_detail

}  // namespace kx
