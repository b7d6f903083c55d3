// Small text helpers shared by the out-of-core operations (internal to lib/excore).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"

namespace kx::excore_detail {

// The text without its trailing blanks.
inline std::string tr(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(len_ch(s)))); }
inline std::string num(std::int64_t v) { return std::to_string(v); }

// Puts text into s, blank-padded and cut at s's size (an empty s takes the text's length).
inline void set_text(std::string& s, std::string_view text) {
    if (s.empty()) {
        s = std::string(text);
        return;
    }
    const std::size_t n = s.size();
    s.assign(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
}

// An empty line, then each text as a free-form line.
inline void say(std::int64_t unit, std::initializer_list<std::string> lines) {
    write_empty(unit);
    for (const std::string& l : lines) write_free(unit, l);
}

// The element type word of a header.
inline std::string type_of(const Idat& h) {
    std::string t(4, ' ');
    get_from_idat_type(h, t);
    return t;
}
inline bool is_comp(std::string_view type) { return tr(type.substr(0, std::min<std::size_t>(4, type.size()))) == "COMP"; }

}  // namespace kx::excore_detail
