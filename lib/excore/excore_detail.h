// Small text helpers shared by the out-of-core operations (internal to lib/excore).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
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
// The statistics slots (AVDENS, SIGMA, DENSMIN, DENSMAX) of an output header that the routine
// neither computes nor surveys: 0, never the figures of the image it came from.
inline void clear_statistics(Idat& h) { put_idat_statistics(h, 0.0, 0.0, 0.0, 0.0); }

// Closes a pair behind a refusal or a failure without rewriting its first header (a pair the
// routine did not finish is left as it was found); the handle becomes 0.
// A handle that a failed read or write has cleared is found again in the header (NUM, slot 96).
inline void release_pair(std::int64_t& num, Idat& h) {
    std::int64_t n = num != 0 ? num : h.idat(96);
    num = 0;
    if (n == 0 && h.idat(97) == 0) return;
    h.idat(99) = 1;  // READONLY: nothing is written back at closing
    closeim(n, h);
}

// release_pair for each (handle, header) in turn, a pair that two of them share closed once.
inline void release_pairs(std::initializer_list<std::pair<std::int64_t*, Idat*>> pairs) {
    std::vector<std::int64_t> done;
    for (const auto& [num, h] : pairs) {
        const std::int64_t n = *num != 0 ? *num : h->idat(96);
        if (n != 0 && std::find(done.begin(), done.end(), n) != done.end()) {
            *num = 0;
            continue;
        }
        done.push_back(n);
        release_pair(*num, *h);
    }
}

// Applies f to the n values of a line from `from` into `to`, which is either the same place (in
// place) or a separate one: loops the compiler vectorises, with no overlap check between the two.
template <typename F>
inline void map_line(const double* from, double* to, std::int64_t n, F f) {
    if (from == to) {
        for (std::int64_t i = 0; i < n; ++i) to[i] = f(to[i]);
        return;
    }
    const double* __restrict src = from;
    double* __restrict dst = to;
    for (std::int64_t i = 0; i < n; ++i) dst[i] = f(src[i]);
}

inline bool is_comp(std::string_view type) { return tr(type.substr(0, std::min<std::size_t>(4, type.size()))) == "COMP"; }

}  // namespace kx::excore_detail
