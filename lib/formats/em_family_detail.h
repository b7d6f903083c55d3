// Small helpers shared by the format families: messages, numbers as text, header slots by label,
// saturating integer conversion, fixed-length texts, typed reads and little-endian stores of header
// fields (the families read and written field by field: MDPP, SUPRIM, PIF, PROTOMO, KONTRON), and
// the local time as the PGM and SMV headers write it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_format_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx::family_detail {

inline constexpr std::int64_t kFamilyOut = 6;

// Writes the lines as one message, after an empty line.
inline void report(std::initializer_list<std::string> lines) {
    write_empty(kFamilyOut);
    for (const std::string& line : lines) write_free(kFamilyOut, line);
}

inline std::string itxt(std::int64_t v) { return std::to_string(v); }

inline std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

inline std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    find_idat_index(label, index);
    return index;
}

inline std::int64_t as_int(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -9.2e18, 9.2e18));
}

// Keeps out's length: the value cut at it, or padded with blanks.
inline void put_fixed(std::string& out, std::string_view value) {
    const std::size_t length = out.size();
    out.assign(length, ' ');
    out.replace(0, std::min(length, value.size()), value.substr(0, std::min(length, value.size())));
}

// Reads count values of `type` from the 0-based byte offset; false (unit 0) after a failed read.
inline bool read_values(std::int64_t& unit, std::int64_t offset, std::int64_t count, const char* type,
                        std::int64_t& realtype, double* out) {
    read_real_data_from_file(unit, std::span<double>(out, static_cast<std::size_t>(count)), count, type, false,
                             realtype, offset + 1, true);
    return unit != 0;
}

inline void put_i32(std::vector<unsigned char>& b, std::size_t offset, std::int64_t v) {
    const auto x = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -2147483648LL, 2147483647LL));
    std::memcpy(b.data() + offset, &x, 4);
}

inline void put_r32(std::vector<unsigned char>& b, std::size_t offset, double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    const float f = std::isfinite(v) ? static_cast<float>(std::clamp(v, -kMax, kMax)) : static_cast<float>(v);
    std::memcpy(b.data() + offset, &f, 4);
}

// Clears the import header buffer but keeps the dialogue's answers in the carried words (the
// SPIDER export byte order 261, the pixel size 263 and 264, the X-PLOR cell 266 to 271).
inline void clear_keeping_answers(FormatHeaderBuffer& buf) {
    std::array<std::int64_t, 11> kept{};
    for (std::int64_t w = 261; w <= 271; ++w) kept[static_cast<std::size_t>(w - 261)] = buf.iword(w);
    buf.clear();
    for (std::int64_t w = 261; w <= 271; ++w) {
        if (w != 262 && w != 265) buf.iword(w) = kept[static_cast<std::size_t>(w - 261)];
    }
}

// The failure paths shared by the family header readers: fail() lets the unit go (0) and sets ierr
// 1; read_failed() does so after the reader's message.
class HeaderReadFailure {
public:
    HeaderReadFailure(std::int64_t& unit, std::int64_t& ierr, std::string message)
        : unit_(unit), ierr_(ierr), message_(std::move(message)) {}
    void fail() const {
        unit_ = 0;
        ierr_ = 1;
    }
    void read_failed() const {
        report({message_});
        fail();
    }
    // The open file's length in fsize; false after read_failed() when it cannot be had or is
    // below `least` bytes.
    bool file_at_least(std::int64_t least, std::int64_t& fsize) const {
        std::int64_t e = 0;
        file_size(unit_, fsize, e);
        if (e == 0 && fsize >= least) return true;
        read_failed();
        return false;
    }

private:
    std::int64_t& unit_;
    std::int64_t& ierr_;
    std::string message_;
};

// The data of ixlp x iylp x izlp elements of esize bytes: true with their byte count when every size
// is at least 1 and at most `largest` and the count does not overflow.
inline bool data_bytes(std::int64_t ixlp, std::int64_t iylp, std::int64_t izlp, std::int64_t esize,
                       std::int64_t largest, std::int64_t& bytes) {
    bytes = 0;
    return ixlp >= 1 && iylp >= 1 && izlp >= 1 && ixlp <= largest && iylp <= largest && izlp <= largest &&
           !__builtin_mul_overflow(ixlp, iylp, &bytes) && !__builtin_mul_overflow(bytes, izlp * esize, &bytes);
}

// True when `bytes` of data fit into the file behind its header; false after the family's message
// ("<family> file is shorter than its header says (<routine>)").
inline bool data_within_file(std::string_view family, std::string_view routine, std::int64_t header_length,
                             std::int64_t bytes, std::int64_t fsize) {
    if (bytes <= fsize - header_length) return true;
    report({"**ERROR: " + std::string(family) + " file is shorter than its header says (" + std::string(routine) + ")",
            "         Bytes needed = " + itxt(header_length) + " + " + itxt(bytes) + ", file size = " + itxt(fsize)});
    return false;
}

// The 24-character local time "Www Mmm dd hh:mm:ss yyyy".
inline std::string time_text() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s%3d %02d:%02d:%02d %d", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buf;
}

}  // namespace kx::family_detail
