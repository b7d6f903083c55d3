// The suite's own image file pair as an import format of the conversion.
//
// The pair is opened by the image-file layer (openim, read-only); get_header_korvex then reads
// the header of one location into the import header buffer and hands the conversion what the
// foreign header readers hand it: the element type, the unsigned flag, the number format and the
// header text.
#pragma once

#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the header of `location` (from 1) of the open pair `unit` (its data unit) into words 1
// to 256 of `header`, whose run-time slots hold what openim left there. For a location other
// than 1 the number of volumes (I4LP) left in the buffer by the previous call is kept, so that a
// pair's count survives reading later locations. Results: `type` the element type (4
// characters), `is_unsigned` true for PACK, `cpu` the pair's number format (REALTYPE), `text`
// the title (the caller's length kept, blank beyond the title). Complex pairs and element types
// the conversion does not take are refused. Failure: message, unit 0, ierr 1.
void get_header_korvex(std::int64_t& unit, const std::string& file, const std::int64_t& location,
                       std::string& type, bool& is_unsigned, std::int64_t& cpu,
                       FormatHeaderBuffer& header, std::string& text, std::int64_t& ierr);

}  // namespace kx
