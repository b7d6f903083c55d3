// The MEDIPIX family (import only): a text file of integers, one image line after the other, with
// a description file beside it ("name.dsc", the data file's name up to the first "." of its last
// path part) that gives the image size ("Type=i16 matrix ... width=W height=H") and the detector
// type (the first integer two lines below "Mpx type", which must be 2). The data file is open as a
// text unit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// The description file of a data file.
std::string medipix_description_file(const std::string& file);

// Reads the description file and fills the import header: IXLP (height), IYLP (width), IZLP 1,
// IFOL 0, I4LP 1; element type "INTG", unsigned; header text (800 characters) blank. The dialogue's
// answers in the carried words 261 and 263 to 271 are kept. On failure the unit is set to 0.
void get_header_medipix(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr);

// Reads lines x pixels integers from the text unit, each image line starting on a new text line
// (values separated by blanks or commas, a line's values possibly continued over further text
// lines). A file that ends early, or text that is not a number, fails with a message; the unit is
// then set to 0.
void read_medipix_data(std::int64_t& unit, std::span<double> densities, const std::int64_t& lines,
                       const std::int64_t& pixels, std::int64_t& ierr);

}  // namespace kx
