// Messages, the fatal-error exit, and the text and file-name toolbox.
#include "base/utility_lib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace kx {

namespace {

constexpr std::int64_t kTerminal = 6;

inline bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The used part of a text (trailing blanks dropped).
inline std::string_view trimmed(std::string_view s) {
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// Puts `value` into `text` from position 1, blank-padded, cut at the text's length.
void put_text(std::string& text, std::string_view value) {
    const std::size_t room = text.size();
    const std::size_t n = std::min(room, value.size());
    std::string result(room, ' ');
    result.replace(0, n, value.substr(0, n));
    text.swap(result);
}

// The trimmed directory separator of the system.
std::string dir_separator() {
    std::string sep(8, ' ');
    get_dir_separator(sep);
    return std::string(trimmed(sep));
}

// Position (1-based) of the last separator in `s`, 0 when there is none.
std::size_t last_separator(std::string_view s, std::string_view sep) {
    if (sep.empty()) return 0;
    const std::size_t k = s.rfind(sep);
    return k == std::string_view::npos ? 0 : k + sep.size();
}

// A list-directed message line holding a text and two integers: "<text> n <m".
void write_sizes(std::string_view text, std::int64_t available, std::int64_t needed) {
    write_line(kTerminal,
               ld_line(text, fitem::integer8(available), " <", fitem::integer8(needed)));
}

// The decimal digits of v (with "-"), as a short std::string.
std::string digits(std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// ---- Messages and the fatal exit --------------------------------------------------------------

void errline(std::string_view name) {
    if (uib4.gui_wrapper) {
        std::fputs("GUI: ERRLINE\n", stderr);
        stop_process(0);
        return;
    }

    const std::string_view routine = trimmed(name);
    write_empty(kTerminal);
    if (routine.empty()) {
        write_free(kTerminal, "*****************");
        write_free(kTerminal, " ERROR in KORVEX");
        write_free(kTerminal, "*****************");
    } else if (routine.size() <= 30) {
        std::string line = "**ERROR: An error occurred in program/subroutine ";
        line += routine;
        write_free(kTerminal, line);
    } else {
        write_free(kTerminal, "**ERROR: An error occurred in program/");
        std::string line = "         subroutine ";
        line += routine;
        write_free(kTerminal, line);
    }

    // Inside the command shell an error returns to the shell's own command loop.
    std::string ext(4, ' ');
    get_exe_extension(ext);
    std::string extension(trimmed(ext));
    lowercase(extension, static_cast<std::int64_t>(extension.size()));

    std::string path(8192, ' ');
    std::int64_t ierr = 0;
    get_current_korvex_executable(path, ierr);
    if (ierr == 0) {
        std::string program(trimmed(path));
        lowercase(program, static_cast<std::int64_t>(program.size()));
        const std::string_view p(program);
        const std::string expected =
            p.ends_with(extension) ? "korvex" + extension : std::string("korvex");
        if (p.ends_with(expected)) return;
    }
    stop_process(1);
}

void prt_errtxt(std::string_view text) {
    const std::string_view used = trimmed(text);
    if (used.empty()) return;
    write_empty(kTerminal);
    write_line(kTerminal, used);
}

// ---- Trimming and shifting --------------------------------------------------------------------

std::int64_t len_ch(std::string_view text) {
    const char* p = text.data();
    std::size_t i = text.size();
    while (i > 0 && static_cast<unsigned char>(p[i - 1]) <= 32) --i;
    return static_cast<std::int64_t>(i);
}

std::int64_t lchar(std::string_view text, const std::int64_t& n) {
    if (n <= 0 || n > static_cast<std::int64_t>(text.size())) return len_ch(text);
    return len_ch(text.substr(0, static_cast<std::size_t>(n)));
}

void left_text(std::string& text, std::int64_t& length) {
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    if (first == text.size()) {
        length = 0;
        return;
    }
    if (first > 0) {
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), text.begin());
        std::fill(text.end() - static_cast<std::ptrdiff_t>(first), text.end(), ' ');
    }
    length = len_ch(text);
}

void lefttext(std::string& text) {
    std::int64_t length = 0;
    left_text(text, length);
}

void righttext(std::string& text) {
    const std::size_t n = static_cast<std::size_t>(len_ch(text));
    const std::size_t shift = text.size() - n;
    if (n == 0 || shift == 0) return;
    std::copy_backward(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), text.end());
    std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(shift), ' ');
}

void noblanks(std::string& text) {
    const std::size_t n = static_cast<std::size_t>(len_ch(text));
    std::size_t w = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (text[r] != ' ') text[w++] = text[r];
    }
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(w), text.end(), ' ');
}

void notabs(std::string_view in, std::string& out, std::int64_t& length) {
    std::fill(out.begin(), out.end(), ' ');
    const std::size_t room = out.size();
    const std::size_t n = static_cast<std::size_t>(len_ch(in));
    std::size_t written = 0;
    if (n == 0) {
        // An all-blank line keeps a leading blank-like character.
        const unsigned char c = in.empty() ? 0 : static_cast<unsigned char>(in[0]);
        if (c >= 20 && c <= 32 && room > 0) {
            out[0] = in[0];
            written = 1;
        }
        length = static_cast<std::int64_t>(written);
        return;
    }
    for (std::size_t i = 0; i < n && written < room; ++i) {
        if (in[i] == '\t') {
            const std::size_t column = written + 1;
            const std::size_t last = std::min(room, column / 8 * 8 + 8);
            written = std::max(written, last);  // out is already blank there
        } else {
            out[written++] = in[i];
        }
    }
    length = static_cast<std::int64_t>(written);
}

// ---- Case ---------------------------------------------------------------------------------------

void capital(std::string& text, const std::int64_t& n) {
    if (n <= 0) return;
    const std::size_t m = std::min(text.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < m; ++i) text[i] = to_upper(text[i]);
}

void uppercase(std::string& text, const std::int64_t& n) { capital(text, n); }

void lowercase(std::string& text, const std::int64_t& n) {
    if (n <= 0) return;
    const std::size_t m = std::min(text.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < m; ++i) text[i] = to_lower(text[i]);
}

// ---- Search and edit ----------------------------------------------------------------------------

std::int64_t index_back(std::string_view text, std::string_view sub) {
    if (text.empty() || sub.empty() || sub.size() > text.size()) return 0;
    const std::size_t k = text.rfind(sub);
    return k == std::string_view::npos ? 0 : static_cast<std::int64_t>(k + 1);
}

void repl_string(std::string& text, std::string_view old_text, std::string_view new_text,
                 std::string& work) {
    const std::string old_s(trimmed(old_text));
    if (old_s.empty()) return;
    const std::string new_s(trimmed(new_text));
    // A replacement that holds the searched text would be found again at once: go on behind it.
    const bool skip_inserted = new_s.find(old_s) != std::string::npos;
    const std::size_t length = text.size();
    std::size_t from = 0;
    while (from < length) {
        const std::size_t at = text.find(old_s, from);
        if (at == std::string::npos) break;
        const std::size_t rest = at + old_s.size();
        put_text(work, std::string_view(text).substr(std::min(rest, length)));
        const std::string_view tail = trimmed(work);
        std::string joined = text.substr(0, at);
        joined += new_s;
        joined += tail;
        put_text(text, joined);
        from = skip_inserted ? at + new_s.size() : 0;
    }
}

void enclose_string_by_signs(std::string& text, std::string_view before, std::string_view after) {
    const std::string_view b = trimmed(before);
    const std::string_view a = trimmed(after);
    if (b.empty() && a.empty()) return;
    std::string joined(b);
    joined += trimmed(text);
    joined += a;
    put_text(text, joined);
}

void remove_directory_name(std::string_view path, std::string& name) {
    const std::string_view used = trimmed(path);
    const std::size_t start = last_separator(used, dir_separator());
    const std::string part(used.substr(start));
    put_text(name, part);
}

void remove_directory_name_index(std::string_view path, std::int64_t& first, std::int64_t& last) {
    const std::string_view used = trimmed(path);
    first = static_cast<std::int64_t>(last_separator(used, dir_separator())) + 1;
    last = static_cast<std::int64_t>(used.size());
}

// ---- Numbers to text ----------------------------------------------------------------------------

void integer_to_text(const std::int64_t& value, std::string& text, std::int64_t& length,
                     std::int64_t& ierr) {
    const std::string d = digits(value);
    if (d.size() > text.size()) {
        std::fill(text.begin(), text.end(), ' ');
        ierr = 1;
        return;
    }
    put_text(text, d);
    length = static_cast<std::int64_t>(d.size());
    ierr = 0;
}

namespace {

// The shared body of real_to_text and real8_to_text.
void real_text(const double& value, std::string& text, std::int64_t& length, std::int64_t& ierr,
               bool zero_form) {
    std::fill(text.begin(), text.end(), ' ');
    if (text.size() <= 20) {
        ierr = 1;
        return;
    }
    constexpr double kEps = 2.220446049250313e-16;
    const double magnitude = std::fabs(value);
    std::string s;
    if (magnitude > 1e-7 && magnitude < 1e7) {
        s = fmt_f(value, 15, 7);
        lefttext(s);
        std::size_t n = static_cast<std::size_t>(len_ch(s));
        // Drop trailing zeros, keeping one digit behind the point.
        while (n >= 2 && s[n - 2] != '.' && s[n - 1] == '0') s[--n] = ' ';
        s.resize(n);
    } else if (zero_form && value > -kEps && value < kEps) {
        s = "0.0";
    } else {
        s = fmt_es(value, 22, 14, 3);  // 15 significant digits
        lefttext(s);
        s.resize(static_cast<std::size_t>(len_ch(s)));
        // Keep the exponent and as much of the mantissa as fits in nine columns.
        const std::size_t e = s.find('E');
        if (s.size() > 9 && e != std::string::npos) {
            const std::size_t tail = s.size() - e;
            if (tail < 9) s = s.substr(0, 9 - tail) + s.substr(e);
        }
    }
    if (s.empty()) {
        ierr = 1;
        return;
    }
    put_text(text, s);
    length = len_ch(text);
    ierr = 0;
}

}  // namespace

void real_to_text(const double& value, std::string& text, std::int64_t& length,
                  std::int64_t& ierr) {
    real_text(value, text, length, ierr, true);
}

void real8_to_text(const double& value, std::string& text, std::int64_t& length,
                   std::int64_t& ierr) {
    real_text(value, text, length, ierr, false);
}

// ---- File-name extensions -----------------------------------------------------------------------

void defext(std::string_view name_in, std::string& name_out, std::string_view ext,
            std::int64_t& ierr) {
    name_add_extension(name_in, name_out, ext, true, ierr);
    if (ierr != 0) {
        write_empty(kTerminal);
        write_free(kTerminal, "**ERROR: Cannot append/replace extension (DEFEXT)");
        ierr = 1;
    }
}

void defext_no_replace(std::string_view name_in, std::string& name_out, std::string_view ext,
                       std::int64_t& ierr) {
    name_add_extension(name_in, name_out, ext, false, ierr);
    if (ierr != 0) {
        write_empty(kTerminal);
        write_free(kTerminal, "**ERROR: Cannot append/replace extension (DEFEXT_NO_REPLACE)");
        ierr = 1;
    }
}

void name_add_extension(std::string_view name_in, std::string& name_out, std::string_view ext,
                        const bool& replace, std::int64_t& ierr) {
    // Work on a copy: name_in may be the storage of name_out.
    std::string name(trimmed(name_in));
    lefttext(name);
    name.resize(static_cast<std::size_t>(len_ch(name)));
    const std::size_t n = name.size();
    const std::int64_t room = static_cast<std::int64_t>(name_out.size());

    if (n == 0) {
        bool gui = false;
        gui_wrapper_exist(gui);
        if (gui) {
            ierr = 0;
            return;
        }
        write_empty(kTerminal);
        write_free(kTerminal, "**ERROR: No input file name specified (NAME_ADD_EXTENSION)");
        ierr = 1;
        return;
    }

    const std::string_view ext_used = trimmed(ext);
    const std::size_t e = ext_used.size();
    const std::size_t dot = ext_used.find('.');
    const std::size_t d = dot == std::string_view::npos ? 0 : dot + 1;
    const bool copy_only = e == 0 || (d > 0 && d == e);

    if (!copy_only) {
        const std::string letters(ext_used.substr(d));

        if (name[n - 1] == '.') {
            const std::string result = name + "." + letters;
            if (static_cast<std::int64_t>(result.size()) > room) {
                write_empty(kTerminal);
                write_free(kTerminal, "**ERROR: Cannot append file extension (NAME_ADD_EXTENSION)");
                write_free(kTerminal, "         Output array is too small");
                write_free(kTerminal, "         File            = " + name);
                write_free(kTerminal, "         Extension       = ." + letters);
                write_sizes("         Array available = ", room,
                            static_cast<std::int64_t>(result.size()));
                ierr = 1;
                return;
            }
            put_text(name_out, result);
            ierr = 0;
            return;
        }

        // The file part starts behind the last directory separator; only its dot counts.
        const std::size_t file_start = last_separator(name, dir_separator());
        const std::size_t last_dot = name.rfind('.');
        const bool has_ext = last_dot != std::string::npos && last_dot >= file_start;
        const std::size_t p = has_ext ? last_dot + 1 : n + 1;  // 1-based

        if (letters == "!DEL!") {
            const std::int64_t needed = static_cast<std::int64_t>(p - 1);
            if (needed > room) {
                write_empty(kTerminal);
                write_free(kTerminal,
                           "**ERROR: Output filename array too small (NAME_ADD_EXTENSION)");
                write_free(kTerminal, "         File            = " + name);
                write_sizes("         Array available = ", room, needed);
                ierr = 1;
                return;
            }
            put_text(name_out, std::string_view(name).substr(0, p - 1));
            ierr = 0;
            return;
        }

        if (replace || !has_ext) {
            const std::int64_t needed = static_cast<std::int64_t>(e + p);
            if (needed > room) {
                write_empty(kTerminal);
                write_free(kTerminal, "**ERROR: Cannot append file extension (NAME_ADD_EXTENSION)");
                write_free(kTerminal, "         Output array is too small");
                write_free(kTerminal, "         File            = " +
                                          name.substr(0, std::min(p, n)));
                write_free(kTerminal, "         Extension       = ." + letters);
                write_sizes("         Array available = ", room, needed);
                ierr = 1;
                return;
            }
            put_text(name_out, name.substr(0, p - 1) + "." + letters);
            ierr = 0;
            return;
        }
    }

    // The name unchanged: no extension to add, or one kept because replace is off.
    if (static_cast<std::int64_t>(n) > room) {
        write_empty(kTerminal);
        if (!copy_only) {
            write_free(kTerminal, "**ERROR: Cannot copy input to output (NAME_ADD_EXTENSION)");
            write_free(kTerminal, "         Output array is too small");
            write_free(kTerminal, "         File            = " + name);
            write_sizes("         Array available = ", room, static_cast<std::int64_t>(n));
        } else {
            write_free(kTerminal, "**ERROR: Output filename array too small (NAME_ADD_EXTENSION)");
            write_free(kTerminal, "         File            = " + name);
            write_free(kTerminal, "         Array available = " + digits(room) + " < " +
                                      digits(static_cast<std::int64_t>(n)));
        }
        ierr = 1;
        return;
    }
    put_text(name_out, name);
    ierr = 0;
}

// ---- Packing ------------------------------------------------------------------------------------

void charint(std::string_view text, std::span<std::int64_t> words, const std::int64_t& n) {
    if (n <= 0) return;
    const std::size_t count = std::min(words.size(), static_cast<std::size_t>((n + 3) / 4));
    for (std::size_t w = 0; w < count; ++w) {
        std::uint32_t packed = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t pos = 4 * w + k;
            const unsigned char c =
                pos < text.size() ? static_cast<unsigned char>(text[pos]) : ' ';
            packed |= static_cast<std::uint32_t>(c) << (8 * k);
        }
        words[w] = static_cast<std::int64_t>(static_cast<std::int32_t>(packed));
    }
}

void intchar(std::string& text, std::span<const std::int64_t> words, const std::int64_t& n) {
    if (n <= 0) return;
    const std::size_t count = std::min(words.size(), static_cast<std::size_t>((n + 3) / 4));
    for (std::size_t w = 0; w < count; ++w) {
        const std::uint32_t packed = static_cast<std::uint32_t>(words[w]);
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t pos = 4 * w + k;
            if (pos >= text.size()) return;
            text[pos] = static_cast<char>((packed >> (8 * k)) & 0xFFu);
        }
    }
}

void ipack(const std::int64_t& n, std::span<std::int16_t> out, std::span<const std::int16_t> in) {
    if (n <= 0) return;
    const std::size_t count =
        std::min({static_cast<std::size_t>(n), out.size(), in.size() / 2});
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char bytes[2] = {
            static_cast<unsigned char>(std::clamp<std::int16_t>(in[2 * i], 0, 255)),
            static_cast<unsigned char>(std::clamp<std::int16_t>(in[2 * i + 1], 0, 255))};
        std::int16_t word = 0;
        std::memcpy(&word, bytes, 2);
        out[i] = word;
    }
}

void pack(const std::int64_t& n, std::span<std::int16_t> out, std::span<const std::int16_t> in) {
    ipack(n, out, in);
}

void iunpk(const std::int64_t& n, std::span<const std::int16_t> in, std::span<std::int16_t> out) {
    if (n <= 0) return;
    const std::size_t count =
        std::min({static_cast<std::size_t>(n), in.size(), out.size() / 2});
    for (std::size_t i = count; i-- > 0;) {
        const std::int16_t word = in[i];
        unsigned char bytes[2];
        std::memcpy(bytes, &word, 2);
        out[2 * i] = bytes[0];
        out[2 * i + 1] = bytes[1];
    }
}

void unpack(const std::int64_t& n, std::span<const std::int16_t> in, std::span<std::int16_t> out) {
    iunpk(n, in, out);
}

}  // namespace kx
