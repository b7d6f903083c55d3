// The Brookhaven STEM format: one image of 512 x 512 unsigned 16-bit values behind a 4096-byte
// header whose first 800 bytes are a text. Import only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

inline constexpr std::int64_t kBhStemHeaderBytes = 4096;
inline constexpr std::int64_t kBhStemSize = 512;

// Reads the header text of the STEM file on `unit` (at the start of the file) and sets the fixed
// geometry in `head`: element type "INTG", signed, header length 4096. On failure (a file too
// short for its image among them): a message, ierr 1 and unit 0.
void get_header_bh_stem(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        FormatHeaderBuffer& head, std::string& text, std::int64_t& header_length,
                        const bool& print, std::int64_t& ierr);

// Export to this format does not exist: a message, ierr 1 and unit 0.
void put_header_bh_stem(std::int64_t& unit, std::int64_t& ierr);

// Brings the unsigned 16-bit densities of a STEM image, read as signed INTG values into the real
// buffer, into the signed range: the 16-bit pattern is shifted, v' = (v mod 65536) - 32768, so
// that 0 ... 65535 become -32768 ... 32767. ierr 1 (nothing changed) for a count beyond the values.
void shift_bh_stem_densities(std::span<double> dens, const std::int64_t& count, std::int64_t& ierr);

}  // namespace kx
