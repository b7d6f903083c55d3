// Small helpers on fixed-length, blank-padded texts shared by the question routines.
// A character counts as blank when its code is 32 or less.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utility_lib.h"

namespace kx::uib_text {

inline bool is_blank_char(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text up to its last non-blank character.
inline std::string_view trimmed(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

// The text without leading and trailing blanks.
inline std::string_view stripped(std::string_view s) {
    s = trimmed(s);
    std::size_t b = 0;
    while (b < s.size() && is_blank_char(s[b])) ++b;
    return s.substr(b);
}

inline bool is_blank(std::string_view s) { return len_ch(s) == 0; }

// Copies `src` into the fixed-length text `dst`, blank-padded and cut at its length (`src` may
// lie inside `dst`).
inline void put_text(std::string& dst, std::string_view src) {
    const std::size_t n = std::min(dst.size(), src.size());
    if (n > 0) std::memmove(dst.data(), src.data(), n);
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

// A fixed-length text of `length` characters holding `src`.
inline std::string fixed(std::string_view src, std::size_t length) {
    std::string t(length, ' ');
    put_text(t, src);
    return t;
}

// The text padded with blanks to at least `width` characters.
inline std::string padded(std::string_view s, std::size_t width) {
    std::string t(s);
    if (t.size() < width) t.append(width - t.size(), ' ');
    return t;
}

// The text with "a"-"z" in capitals.
inline std::string upper(std::string_view s) {
    std::string t(s);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}

inline bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A beginning of "HELP" (in capitals): H, HE, HEL or HELP.
inline bool is_help_word(std::string_view text) {
    const std::string a = upper(stripped(text));
    return a == "H" || a == "HE" || a == "HEL" || a == "HELP";
}

}  // namespace kx::uib_text
