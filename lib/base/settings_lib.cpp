// The settings file "kx:korvex.dim" and the buffer sizes, output buffering and test-version switch
// taken from it.
#include "base/settings_lib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "base/fortran_format.h"
#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

constexpr std::size_t kLineLength = 512;     // characters read of each settings line
constexpr std::int64_t kMaxCodes = 512;      // longest key getdimc accepts
constexpr std::int64_t kSettingsUnit = 37;   // preferred unit of the settings file
constexpr std::size_t kNameLength = 8192;    // room for the resolved file name
// Divided by 8 in get_max_buffer this gives 576460752303423487 words, the largest answer that
// routine can return.
constexpr std::int64_t kNoLimit = 4611686018427387903;  // 2^62 - 1 bytes
constexpr double kMvhLimit = 4294967295.0;   // bytes

// The figures of the previous call, kept for a negative MEMORY_USE.
std::int64_t g_previous_words = 0;
// Kept apart from g_previous_words because the two routines cap differently. Both start at 0, so a
// negative MEMORY_USE gives 0 words until the routine concerned has computed a figure in this run.
std::int64_t g_previous_words_mvh = 0;

// Control characters such as TAB count as blanks too. The cast matters where char is signed:
// without it, bytes from 128 up would be negative and pass as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trim_right(std::string_view text) {
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// The result is a view into the caller's text, so that text must outlive it and stay unchanged.
std::string_view trim_both(std::string_view text) {
    text = trim_right(text);
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

// Writes `text` into the caller's buffer: blank-padded and cut at its length.
void put_text(std::string& out, std::string_view text) {
    const std::size_t n = std::min(text.size(), out.size());
    out.replace(0, n, text.substr(0, n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), ' ');
}

// An error box: an empty line, then the lines.
void error_box(std::initializer_list<std::string> lines) {
    // The count includes the empty line: two message lines give n = 3, numbered 1 for the empty
    // line and then 2 and 3 through the ++i below.
    const auto n = static_cast<std::int64_t>(lines.size()) + 1;
    uib_write_itout(std::string_view(" "), 1, n, std::string_view("ERROR"));
    std::int64_t i = 1;
    for (const std::string& line : lines) {
        uib_write_itout(std::string_view(line), ++i, n, std::string_view("ERROR"));
    }
}

// True when the left-justified, upper-cased line holds the key (its first k characters)
// followed by a blank, "=", "#" or the end of the line.
bool line_has_key(std::string_view line, std::string_view key) {
    if (key.empty() || line.size() < key.size()) return false;
    if (line.compare(0, key.size(), key) != 0) return false;
    if (line.size() == key.size()) return true;
    const char next = line[key.size()];
    return is_blank(next) || next == '=' || next == '#';
}

// The whole text (blanks around it ignored) as a 64-bit integer: an optional sign and digits.
bool read_integer(std::string_view text, std::int64_t& value) {
    text = trim_both(text);
    if (text.empty()) return false;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The sign is taken off by hand because from_chars accepts no "+" and, for an unsigned type,
    // no "-". After this check only overflow can make the conversion fail, and a second sign, as
    // in "--5", is refused.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // Read the magnitude as unsigned so that the most negative value is accepted too.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMax + 1) return false;
        // The magnitude 9223372036854775808 has no positive 64-bit counterpart, so negating it
        // after a cast would not work; the minimum is returned directly.
        value = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > kMax) return false;
        value = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

// The whole text as a finite real number: sign, digits with an optional point, and an optional
// exponent with the letter E or D.
bool read_real(std::string_view text, double& value) {
    text = trim_both(text);
    std::string work;
    std::size_t i = 0;
    auto digits = [&]() {
        std::size_t count = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            work += text[i++];
            ++count;
        }
        return count;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) work += text[i++];
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        work += text[i++];
        mantissa += digits();
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." or a
    // lone sign fails.
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'D' || text[i] == 'e' || text[i] == 'd')) {
        work += 'E';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) work += text[i++];
        if (digits() == 0) return false;
    }
    if (i != text.size()) return false;
    char* end = nullptr;
    const double v = std::strtod(work.c_str(), &end);
    // An exponent too large for a double, as in "1E999", comes back from strtod as infinity and is
    // refused here.
    if (end != work.c_str() + work.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The value of a key as an integer; false when the key is missing, blank or not an integer.
bool key_integer(std::string_view key, const bool report, std::int64_t& value) {
    std::string text(kLineLength, ' ');
    std::int64_t ierr = 0;
    getdim(key, text, report, ierr);
    // Without `report` a missing key still has ierr 0; it is the blank text, which read_integer
    // refuses, that turns it into false.
    return ierr == 0 && read_integer(text, value);
}

// A memory figure in bytes as an integer (non-negative, saturated).
std::int64_t to_bytes(double bytes) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(bytes > 0.0)) return 0;
    // The bound lies just below 2^63 (about 9.223e18), which keeps the cast below within the
    // 64-bit range.
    if (bytes >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

// The memory choice of MEMORY_USE: 0..6 as documented, above 6 as 0; negative stays negative.
std::int64_t memory_use(double& total_phys, double& free_phys, double& total_swap, double& free_swap) {
    std::int64_t m = 0;
    if (!key_integer("ALL::ALL:MEMORY_USE", true, m)) m = 0;
    if (m >= 1 && m <= 6) {
        memory(total_phys, free_phys, total_swap, free_swap);
        // c_memory_ sets all its figures to 0 when the system call fails. Falling back to choice 0
        // makes the callers use MAX_BUFFER instead of reporting a buffer of no size.
        if (total_phys == 0.0) m = 0;
    } else if (m > 6) {
        m = 0;
    }
    return m;
}

}  // namespace

void getdim(std::string& key, std::string& value, const bool& report, std::int64_t& ierr) {
    // Blanked before anything can fail, so each error return hands back a blank value.
    std::fill(value.begin(), value.end(), ' ');

    std::string file(kNameLength, ' ');
    lognames("kx:korvex.dim", file);
    std::int64_t unit = kSettingsUnit;
    std::int64_t status = 0;
    open_text(unit, file, "OLD", true, true, status);
    if (status != 0) {
        error_box({" **ERROR: Cannot open dimensions file (GETDIM)",
                   "          File = " + std::string(trim_both(file))});
        ierr = 1;
        // This return comes before the key is normalised, so after a failed open the caller's key
        // is unchanged.
        return;
    }

    lefttext(key);
    capital(key, static_cast<std::int64_t>(key.size()));
    // `wanted` is a view into `key`, which must not be modified from here on.
    const std::string_view wanted = trim_right(key);

    std::string line(kLineLength, ' ');
    bool found = false;
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        // A read error ends the search just as the end of the file does, and the key then counts
        // as missing.
        if (ios != 0) break;
        lefttext(line);
        capital(line, static_cast<std::int64_t>(line.size()));
        if (line_has_key(trim_right(line), wanted)) {
            found = true;
            break;
        }
    }
    close_unit(unit);

    if (!found) {
        if (report) {
            error_box({" **ERROR: Cannot find dimensions entry (GETDIM)",
                       "          Entry = " + std::string(wanted)});
            ierr = 1;
        } else {
            ierr = 0;
        }
        return;
    }

    const std::string_view rest = trim_right(line).substr(wanted.size());
    // The length compared is that of everything behind the key, including "=", blanks and any
    // comment, before these are stripped. Callers that pass kLineLength characters cannot fail
    // here, since the line itself is no longer than that.
    if (rest.size() > value.size()) {
        if (report) {
            error_box({" **ERROR: Too small array to store dimension information (GETDIM)",
                       "          Code   = " + std::string(wanted),
                       "          String = " + std::string(rest),
                       ld_line("         Array needed = ", fitem::integer8(static_cast<std::int64_t>(rest.size())),
                               " > array available = ",
                               fitem::integer8(static_cast<std::int64_t>(value.size())))});
        }
        // Set even without `report`, unlike the case of a missing key; `report` only decides
        // whether the box appears.
        ierr = 1;
        return;
    }

    std::string_view result = rest;
    // For "ALL::ALL:MAX_BUFFER = 800 # bytes" the rest is " = 800 # BYTES"; cutting through the
    // first "=" and trimming leaves "800 # BYTES", and the cut at "#" leaves "800".
    if (const std::size_t eq = result.find('='); eq != std::string_view::npos) result.remove_prefix(eq + 1);
    result = trim_both(result);
    if (const std::size_t hash = result.find('#'); hash != std::string_view::npos && hash > 0) {
        result = trim_both(result.substr(0, hash));
    }
    put_text(value, result);
    ierr = 0;
}

void getdim(std::string_view key, std::string& value, const bool& report, std::int64_t& ierr) {
    std::string work(key);
    // `work` is a modifiable std::string, so this picks the overload above and does not call
    // itself; the normalised key is dropped with the copy.
    getdim(work, value, report, ierr);
}

void getdimc(std::span<const std::int64_t> codes, const std::int64_t& n, std::int64_t& value,
             std::int64_t& ierr) {
    value = 0;
    ierr = 0;
    if (n > kMaxCodes) {
        error_box({ld_line("**ERROR: Too small array to store dimension information"),
                   ld_line("         Array needed =", fitem::integer8(n), " > array available =",
                           fitem::integer8(kMaxCodes))});
        ierr = 1;
        return;
    }
    // A negative n counts as 0, and an n beyond the span is cut to its size, so the loop never
    // reads past `codes`.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), codes.size());
    std::string key(count, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        key[i] = static_cast<char>(static_cast<unsigned char>(codes[i] & 0xFF));
    }
    std::string text(kLineLength, ' ');
    getdim(key, text, false, ierr);
    std::int64_t number = 0;
    if (ierr == 0 && read_integer(text, number)) value = number;
}

void get_max_buffer(std::int64_t& words) {
    double total_phys = 0.0, free_phys = 0.0, total_swap = 0.0, free_swap = 0.0;
    const std::int64_t m = memory_use(total_phys, free_phys, total_swap, free_swap);
    if (m < 0) {
        // The stored figure is returned without looking at the machine or MAX_BUFFER again.
        words = g_previous_words;
        return;
    }
    std::int64_t bytes = 0;
    switch (m) {
        case 0:
            // A missing, unreadable or non-positive MAX_BUFFER means no practical limit.
            if (!key_integer("ALL::ALL:MAX_BUFFER", true, bytes) || bytes < 1) bytes = kNoLimit;
            break;
        case 1: bytes = to_bytes(free_phys); break;
        case 2: bytes = to_bytes(std::trunc(0.9 * total_phys)); break;
        case 3: bytes = to_bytes(total_phys); break;
        case 4: bytes = to_bytes(free_swap); break;
        case 5: bytes = to_bytes(std::trunc(0.9 * total_swap)); break;
        default: bytes = to_bytes(total_swap); break;
    }
    bytes = std::min(bytes, kNoLimit);
    words = bytes / 8;
    g_previous_words = words;
}

void get_max_buffer_mvh(std::int64_t& words) {
    double total_phys = 0.0, free_phys = 0.0, total_swap = 0.0, free_swap = 0.0;
    const std::int64_t m = memory_use(total_phys, free_phys, total_swap, free_swap);
    if (m < 0) {
        words = g_previous_words_mvh;
        return;
    }
    double bytes = 0.0;
    switch (m) {
        case 0: {
            std::string text(kLineLength, ' ');
            std::int64_t ierr = 0;
            getdim("ALL::ALL:MAX_BUFFER", text, true, ierr);
            if (ierr != 0 || !read_real(text, bytes) || bytes <= 0.0) bytes = kMvhLimit;
            break;
        }
        case 1: bytes = free_phys; break;
        case 2: bytes = 0.9 * total_phys; break;
        case 3: bytes = total_phys; break;
        case 4: bytes = free_swap; break;
        case 5: bytes = 0.9 * total_swap; break;
        default: bytes = total_swap; break;
    }
    bytes = std::clamp(bytes, 0.0, kMvhLimit);
    // Bytes become 4-byte units, rounded, and then whole 8-byte words. At the cap, 4294967295 *
    // 0.25 = 1073741823.75 rounds to 1073741824, which gives 536870912 words.
    words = static_cast<std::int64_t>(std::llround(bytes * 0.25)) / 2;
    g_previous_words_mvh = words;
}

void output_buffering() {
    std::string text(kLineLength, ' ');
    std::int64_t ierr = 0;
    getdim("ALL::ALL:OUTPUT_BUFFERING", text, true, ierr);
    std::int64_t flag = 0;
    // The order of the tests matters: `flag` starts at 0, so it counts only once read_integer has
    // succeeded. Text that is no integer therefore changes nothing.
    if (ierr != 0 || len_ch(text) == 0 || (read_integer(text, flag) && flag == 0)) no_output_buffering();
}

void no_output_buffering() { c_fflush_(); }

void use_beta_version(bool& use) {
    std::string text(kLineLength, ' ');
    std::int64_t ierr = 0;
    getdim("ALL::ALL:TEST", text, false, ierr);
    // Since `report` is false and `text` holds a full line, a non-zero ierr here means the
    // settings file could not be opened. A missing key arrives with ierr 0 and blank text and
    // gives false without a warning.
    if (ierr != 0) {
        write_empty(6);
        write_line(6, "**WARNING: Cannot get parameter from KORVEX dimensions file");
        write_line(6, "           Parameter = ALL::ALL:TEST");
        use = false;
        return;
    }
    std::int64_t flag = 0;
    use = read_integer(text, flag) && flag != 0;
}

void memory(double& total_phys, double& free_phys, double& total_swap, double& free_swap) {
    c_memory_(total_phys, free_phys, total_swap, free_swap);
}

void getnumcpu(std::int64_t& n) {
    n = 1;
    std::string text(80, ' ');
    std::int64_t ierr = 0;
    findrv("CPU", text, false, ierr);
    std::int64_t count = 0;
    // An entry of 0 gives 1 and an entry of 1000 gives 256; if the lookup or the reading fails,
    // the 1 set at the start stands.
    if (ierr == 0 && read_integer(std::string_view(text).substr(0, 5), count)) n = std::clamp<std::int64_t>(count, 1, 256);
}

void get_kind(std::int64_t& k) { k = 8; }

}  // namespace kx
