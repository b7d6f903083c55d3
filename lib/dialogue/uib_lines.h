// Line routines of the dialogue: telling text lines from lines of numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

// kind = 0 for an empty line (all blanks, or no characters); 2 for a line of numbers (its first
// non-blank character a digit, "+", "-" or ".", its last a digit, "," or a "." right after a
// digit); 1 for any other line (text). A single "." is text.
void is_text(std::string_view line, std::int64_t& kind);

}  // namespace kx
