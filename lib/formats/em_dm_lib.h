// Digital Micrograph files (Gatan): version 2 (".dmg", a flat sequence of tagged records) and
// versions 3 and 4 (".dm3", ".dm4", a tree of tagged entries). Import only: the header readers
// find the image size, the element type and the byte position of the image data, which the
// conversion's raw-data path then reads; the version 2 writers exist as operations of the family.
//
// The files come from the microscope's own software and are untrusted: every count, length and
// position is checked against the file's size before it sizes a read, the walk of a tag tree
// always moves forward (it is read as one flat sequence of entries, so there is no recursion),
// and a file without image data or dimensions is refused.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// The flavour of one file of a list by its extension: "dmg" gives "DM2", "dm3" "DM3", "dm4"
// "DM4" (compared exactly, case-sensitive). With a match the format name (kept at its length)
// becomes the flavour; with the print flag set a differing "DM" name is warned about first.
// Without a typical extension the warning is printed (print flag) and the file keeps the flavour
// the name came with, which must then begin "DM2", "DM3" or "DM4"; any other name is refused with
// ierr 1. A caller that wants every such file read as the user's choice passes a copy of the chosen
// name for each file (this routine rewrites the name it is given).
void which_digital_micrograph_import(const std::string& file_name, std::string& name, const bool& print,
                                     std::int64_t& ierr);

// Reads the records of a version 2 file in the number format `cpu` (big-endian for this format).
// Results: element type (4 characters) and unsigned flag, the import header (IXLP, IYLP, IZLP 1,
// I4LP 1, IFOL 0, DENSMIN, DENSMAX; everything else 0) and the header length (bytes in front of
// the image data). A refusal prints its message, sets unit to 0 and ierr to 1 and leaves the header
// buffer untouched.
void get_header_dm2(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                    const std::int64_t& cpu, FormatHeaderBuffer& head, std::int64_t& header_length,
                    const bool& print, std::int64_t& ierr);

// Writes a version 2 header (version record and the image record's head) from byte 1 for the
// import header's size and the export element type ("INTG", "LONG", "PACK" or "REAL"); the work
// buffer is cleared at the end.
void put_header_dm2(std::int64_t& unit, const FormatHeaderBuffer& import_head, FormatHeaderBuffer& work,
                    const std::string& type, std::int64_t& ierr);

// Writes the closing record (tag 0, length 0) at the file's current position.
void put_footer_dm2(std::int64_t& unit, const FormatHeaderBuffer& export_head, std::int64_t& ierr);

// Walks the tag tree of a version 3 or 4 file once; the tag values are read in the number format
// `cpu` (the byte order of the file's tag data), the structure fields big-endian. Results as for
// get_header_dm2, with I4LP the image count of a stack ("Dimensions" with three entries) and IFOL
// the count - 1. A thumbnail in front of the image (RGB data) is skipped. PIXSIZE is the image's
// own calibration ("ImageData" > "Calibrations" > "Dimension", the first dimension's "Scale" in its
// "Units"), in Angstrom; 0 when the file has none that is usable (a unit that is no length, a
// scale that is not a finite number above 0), or when the nesting of its groups does not add up.
void get_header_dm34(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                     const std::int64_t& cpu, FormatHeaderBuffer& head, std::int64_t& header_length,
                     const bool& print, std::int64_t& ierr);

// Byte order of the tag data of a version 3 or 4 file, for the byte-order determination: reads the
// version (big-endian word at offset 0), then the byte-order word of that version's header (offset
// 8 in version 3, offset 12 in version 4, behind the 8-byte root length): 1 gives little-endian
// IEEE, 0 big-endian IEEE, any other value, or another version, code 0 (nothing said). A failed
// read gives status 1 and code 0. The file is back at offset 0 afterwards. Same arguments as the
// probe dm34_cpu, which the determination calls in its place.
void dm34_version_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status);

}  // namespace kx
