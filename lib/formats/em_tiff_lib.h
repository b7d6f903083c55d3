// The TIFF family: the mapping of a TIFF file's fields to the suite's header on import and of the
// suite's header to the TIFF output fields on export, for the names "TIFF", "TIFF_TVIPS",
// "TIFF_FABOSA" and "TIFF_RGB", and the FABOSA sample-data reader.
//
// A TVIPS TIFF (a file with tag 37706) also gives microscope values and Euler angles from the
// TVIPS camera block, and the block's comment as header text. The files themselves are handled by
// the TIFF layer (em_tiff_clib): the import is open under unit 0, the export under unit 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/em_format_lib.h"

namespace kx {

inline constexpr std::int64_t kFabosaValues = 512;

// Reads the fields of the open TIFF input and fills the import header buffer: IXLP (lines), IYLP
// (pixels per line), IZLP 1, IFOL and I4LP from the number of images, and for a TVIPS file the
// Euler angles, defocus and microscope values; the header text (800 characters) is the TVIPS
// comment, blank otherwise. Element type by the type code: "PACK", "INTG", "LONG", "REAL" (colour
// and float images); the unsigned flag is false for signed and float samples. The dialogue's
// answers in the carried words 261 and 263 to 271 are kept.
void get_header_tiff(const std::string& name, const std::string& file, std::string& type, bool& is_unsigned,
                     FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr);

// Sets the fields of the open TIFF output from the import header's IXLP and IYLP: "PACK" 8 bits,
// "INTG" 16 bits, signed unless the unsigned flag is set.
void put_header_tiff(const FormatHeaderBuffer& imp, const std::string& type, const bool& is_unsigned,
                     std::int64_t& ierr);

// Finds an opening (mode 1) or closing (mode 2) tag in the line; the tag is the text between the
// mark and ">".
void fabosa_find_tag(const std::string& line, std::string& tag, const std::int64_t& mode, bool& found);

// Reads the FABOSA sample-data file beside the image (its name with the extension "txt"): values
// 123 to 128 (magnification, sulcus side, body side, sex, fish length in mm, fish weight in g;
// -1 when not given) and 259 (appearance: -1 dark, 1 bright), counted from 1; the text (at least
// 100 characters) receives image ID, otolith type, species, catch date, catch site and reference.
// A missing file is a warning (defaults kept); only a read error gives status 1.
void fabosa_read_head(std::array<double, kFabosaValues>& values, std::string& text, const std::string& image_file,
                      std::int64_t& ierr);

}  // namespace kx
