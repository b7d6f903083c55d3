// Line routines of the dialogue.
#include "dialogue/uib_lines.h"

#include "base/utility_lib.h"

namespace kx {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void is_text(std::string_view line, std::int64_t& kind) {
    const std::int64_t last = len_ch(line);
    if (last < 1) {
        kind = 0;
        return;
    }
    std::int64_t first = 0;
    while (static_cast<unsigned char>(line[static_cast<std::size_t>(first)]) <= 32) ++first;

    const char lc = line[static_cast<std::size_t>(last - 1)];
    bool number_end = is_digit(lc) || lc == ',';
    if (!number_end && lc == '.' && last >= 2) {
        number_end = is_digit(line[static_cast<std::size_t>(last - 2)]);
    }
    const char fc = line[static_cast<std::size_t>(first)];
    const bool number_start = is_digit(fc) || fc == '+' || fc == '-' || fc == '.';
    kind = (number_end && number_start) ? 2 : 1;
}

}  // namespace kx
