// Print-out helpers shared by the alignment routines (internal to lib/inc2d).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"

namespace kx::align_text {

inline constexpr std::int64_t kOut = 6;

// An empty line, then the message as a free-form line.
inline void say(std::string_view line) {
    write_empty(kOut);
    write_free(kOut, line);
}

// An empty line, the message, then "         (" routine ")".
inline void say2(std::string_view line, std::string_view routine) {
    say(line);
    write_free(kOut, "         (" + std::string(routine) + ")");
}

// The caller's text line set to blanks (one blank when it has no length).
inline void blank(std::string& text) {
    if (text.empty())
        text = " ";
    else
        text.assign(text.size(), ' ');
}

// A free-form line of texts and numbers in the default number rendering.
template <class... Args>
void line(const Args&... args) {
    write_line(kOut, ld_line(args...));
}

// n values fit the span.
inline bool holds(std::span<const double> a, std::int64_t n) {
    return n > 0 && a.size() >= static_cast<std::size_t>(n);
}

}  // namespace kx::align_text
