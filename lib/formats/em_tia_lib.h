// TIA series files (".ser"): a series of 2D data elements, each with its own small header and
// data, found through an array of byte offsets that the series header points to. Import only.
//
// The series header's counts and offsets are checked against the file's size before they size an
// allocation or a read; each image's header and data must lie inside the file. The conversion
// reads every image of a series into one buffer sized from the first image to convert, so an
// image whose size differs from that first image is refused.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// What the series header reader keeps of the first image to convert, for the per-image header
// reader (besides the shared state in fx2fx_module_formats).
struct TiaSeriesModule {
    std::int64_t first_image = 0;  // the image whose sizes the import header holds
    std::int64_t ixlp = 0;         // its lines
    std::int64_t iylp = 0;         // and pixels per line
};
extern TiaSeriesModule tia_series_module;

// Reads the series header in the number format `cpu` (little-endian for this format), keeps the
// byte positions of every element's header and data in fx2fx_module_formats, and fills the import
// header from the header of image imfirst1 (1 when below 1): element type and unsigned flag, IXLP,
// IYLP, IZLP 1, IFOL = the valid number of elements - 1; the header text (800 characters) becomes
// blank. A refusal prints its message, sets unit to 0 and ierr to 1.
void get_header_tia(std::int64_t& unit, const std::string& file_name, std::string& type, bool& is_unsigned,
                    const std::int64_t& cpu, FormatHeaderBuffer& head, std::string& text, const bool& print,
                    std::int64_t& ierr);

// The header of image `image` (1 to the valid number of elements of the series read last): its
// element type, unsigned flag and sizes into the cleared import header, and the 1-based byte
// position of its data. A refusal prints its message, sets unit to 0 and ierr to 1.
void get_local_header_tia(std::int64_t& unit, const std::int64_t& cpu, std::string& type, bool& is_unsigned,
                          FormatHeaderBuffer& head, const std::int64_t& image, std::int64_t& position,
                          std::int64_t& ierr);

}  // namespace kx
