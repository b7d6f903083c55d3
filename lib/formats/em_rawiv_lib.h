// The RAWIV (VOLUMETRIC) format, import only: one volume behind a 68-byte header (the bounding
// box as six 32-bit reals, then the vertex count, the cell count and the three dimensions as
// 32-bit integers, then origin and span as six 32-bit reals), the voxels following at byte 69 with
// x running fastest. The voxel type is not stored: it follows from the file size.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of the RAWIV file on the raw unit in the number format `realtype` (big-endian
// for RAWIV files) and fills the import header: IXLP = dimension y, IYLP = dimension x, IZLP =
// dimension z, I4LP 1, IFOL = dimension z - 1. Each dimension must lie in 1 .. 2^31 - 1 and their
// product equal the vertex count; the bytes per voxel, (file size - 68) / product rounded to the
// nearest integer, give "PACK" (1), "INTG" (2) or "REAL" (4), all unsigned, and the file must
// hold the whole volume. Header length 68. On failure: a message, ierr 1 and unit 0.
void get_header_rawiv(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                      std::int64_t& realtype, FormatHeaderBuffer& imp, std::int64_t& header_length,
                      const bool& print, std::int64_t& ierr);

// RAWIV files cannot be written: the message, ierr 1 and unit 0.
void put_header_rawiv(std::int64_t& unit, std::int64_t& ierr);

}  // namespace kx
