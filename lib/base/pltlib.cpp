// PLT curve files and the digit glyphs.
#include "base/pltlib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_lines.h"

namespace kx {

namespace {

// Reads, writes and counts the lines of .plt curve files through numbered file units, and paints
// digit glyphs into an image array. A name passes through resolve_plt_name and open_resolved to
// become a unit; unit 0 means nothing is open, and the value readers also set it to 0 once they
// have closed a file at its end. Values are read through next_line, is_text and read_values, and
// lines are written through put_line, which reports a failed write. Routines that take a file name
// close the file themselves, apart from plt_open, whose caller keeps the unit. cypher_load has to
// fill the glyph table before either drawing routine uses it.
constexpr std::int64_t kTerminal = 6;
constexpr std::size_t kLineLength = 512;     // PLT lines are read up to this length
constexpr std::size_t kNameLength = 8192;    // work buffer of resolved file names
constexpr std::int64_t kPltUnit = 83;        // preferred unit of PLT files
constexpr std::int64_t kDumpUnit = 81;       // preferred unit of the value dumps
constexpr std::int64_t kCountUnit = 44;      // preferred unit for counting lines
// Largest value plt_xwcoos writes without its one-time message; the test is strictly greater, so
// exactly 100000000 passes quietly.
constexpr double kFortranLimit = 100000000.0;

// Defaults of the five values of a data line.
constexpr std::array<double, 5> kDefaults = {0.0, 0.0, 1.0, 0.0, 0.0};

void empty_line() { write_empty(kTerminal); }
void message(std::string_view text) { write_free(kTerminal, text); }

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

// Drops leading blanks, TABs and other control characters (codes up to 32), then the trailing part
// through trimmed. The unsigned cast keeps bytes above 127 from comparing as negative and being
// dropped as blanks.
std::string left_trimmed(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32) ++b;
    return trimmed(text.substr(b));
}

std::string number_text(std::int64_t value) { return std::to_string(value); }

// ---- names and opening --------------------------------------------------------------------------

// name.plt with logical names resolved, into `resolved` (trimmed). False when the extension
// cannot be set (defext has printed its message).
bool resolve_plt_name(std::string_view name, std::string& resolved) {
    std::string work(kNameLength, ' ');
    std::int64_t ierr = 0;
    defext(name, work, ".plt", ierr);
    if (ierr != 0) return false;
    // The work buffer is both input and output here, so the extension set by defext is already
    // part of the name when logical names are resolved.
    lognames(work, work);
    resolved = trimmed(work);
    return true;
}

// Whether a resolved name exists (it is not resolved again).
bool file_exists(const std::string& resolved) {
    // An empty name counts as absent without asking the file system. The status from f_file_exist
    // is not looked at; only the exists flag decides.
    if (resolved.empty()) return false;
    std::int64_t exists = 0;
    std::int64_t status = 0;
    f_file_exist(resolved, exists, status);
    return exists != 0;
}

// Opens a resolved name on the first free unit from `unit` (83 when below 1) in one of the
// modes of plt_open. unit = 0 on failure (the unit table has printed its message).
void open_resolved(std::int64_t& unit, const std::string& resolved, std::string_view mode) {
    if (unit < 1) unit = kPltUnit;
    // The mode is compared without surrounding blanks but with case kept: only upper-case APPEND
    // and READONLY get their own branch, and other modes go to open_text as the caller gave them.
    const std::string how = left_trimmed(mode);
    std::int64_t ierr = 0;
    if (how == "APPEND") {
        // Append has to know whether the file is there before opening: an existing one is opened
        // as OLD and then positioned at its end, a missing one is opened as NEW and has no end to
        // seek.
        const bool exists = file_exists(resolved);
        open_text(unit, resolved, exists ? "OLD" : "NEW", false, false, ierr);
        if (ierr == 0 && exists) toeof(unit);
    } else if (how == "READONLY") {
        open_text(unit, resolved, "OLD", true, false, ierr);
    } else {
        open_text(unit, resolved, std::string(mode), false, false, ierr);
    }
    if (ierr != 0) unit = 0;
}

void write_failure(std::string_view routine, std::string_view file) {
    empty_line();
    message("**ERROR: Cannot write PLT file (" + std::string(routine) + ")");
    message("         File = " + std::string(file));
}

// Closes a unit written by a routine; on failure reports it and, when `remove` is set (the
// routine created the file), deletes the unfinished file.
bool finish_output(std::int64_t unit, bool ok, bool remove, std::string_view routine) {
    // The name is taken while the unit is still open, because the failure message and the removal
    // below need it after the close.
    const std::string file = unit_name(unit);
    std::int64_t ierr = 0;
    if (ok) {
        close_unit(unit, false, ierr);
        if (ierr == 0) return true;
        write_failure(routine, file);
        // The unit has been through its close by now, so the file is removed by name. The
        // error_code overload does not throw for file system errors, and its result is ignored
        // because the failure has been reported already.
        if (remove) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        return false;
    }
    // The writer has already failed and printed its message, so nothing more is reported. With
    // `remove` unset, a file that existed before the call stays, including lines added up to the
    // failure.
    close_unit(unit, remove, ierr);
    return false;
}

// plt_open, also telling whether the file existed before.
void open_plt(std::int64_t& unit, std::string_view name, std::string_view mode, bool& existed) {
    std::string resolved;
    existed = false;
    if (!resolve_plt_name(name, resolved)) {
        unit = 0;
        empty_line();
        message("**ERROR: Cannot append PLT extension (PLT_OPEN)");
        return;
    }
    // Asked before the open, since opening may create the file and the answer would then always be
    // true. plt_dumpplot relies on it to decide whether a failed dump may delete the file.
    existed = file_exists(resolved);
    open_resolved(unit, resolved, mode);
    if (unit == 0) {
        empty_line();
        message("**ERROR: Cannot open PLT file (PLT_OPEN)");
    }
}

void too_few_values(std::string_view routine) {
    empty_line();
    message("**ERROR: Too few values for the PLT lines (" + std::string(routine) + ")");
}

// ---- reading -------------------------------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds only `a`, and only ASCII letters, so `b` must be passed in lower case: "INF" matches
// "inf", but nothing containing a capital in `b` could match.
bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// One real in the forms of Fortran input: [sign] digits [. digits] | [sign] . digits, followed
// by an optional exponent (E, D or Q with an optional sign, or a bare sign) and digits; also
// Inf, Infinity and NaN. Overflow gives an infinity, underflow a zero, as the compilers do.
std::optional<double> parse_real(std::string_view tok) {
    if (tok.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    // The sign is kept apart and applied at the end, as std::from_chars does not accept a leading
    // plus.
    if (tok[0] == '+' || tok[0] == '-') {
        negative = tok[0] == '-';
        i = 1;
    }
    const std::string_view body = tok.substr(i);
    if (equals_nocase(body, "inf") || equals_nocase(body, "infinity")) {
        const double v = std::numeric_limits<double>::infinity();
        return negative ? -v : v;
    }
    if (equals_nocase(body, "nan") || equals_nocase(body, "nan()")) {
        return std::numeric_limits<double>::quiet_NaN();
    }

    std::string mantissa;
    // Together with leading_frac_zeros this records where the first nonzero digit stands, needed
    // only if the conversion goes out of range. "0012.5" gives 2 and 0, while "0.001" gives 0 and
    // 2.
    std::int64_t int_digits = 0;      // digits before the point, leading zeros dropped
    std::int64_t leading_frac_zeros = 0;
    bool any_digit = false;
    bool nonzero_seen = false;
    while (i < tok.size() && is_digit(tok[i])) {
        any_digit = true;
        if (tok[i] != '0') nonzero_seen = true;
        if (nonzero_seen) ++int_digits;
        mantissa += tok[i++];
    }
    if (i < tok.size() && tok[i] == '.') {
        mantissa += tok[i++];
        while (i < tok.size() && is_digit(tok[i])) {
            any_digit = true;
            if (tok[i] != '0') nonzero_seen = true;
            if (!nonzero_seen) ++leading_frac_zeros;
            mantissa += tok[i++];
        }
    }
    // A sign or a point alone is no number; at least one digit is needed on either side of the
    // point.
    if (!any_digit) return std::nullopt;

    std::int64_t exponent = 0;
    if (i < tok.size()) {
        const char c = tok[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return std::nullopt;
        bool exp_negative = false;
        if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) {
            exp_negative = tok[i] == '-';
            ++i;
        }
        // An exponent letter or sign must be followed by a digit, so "1E" and "1E+" are rejected.
        if (i >= tok.size()) return std::nullopt;
        while (i < tok.size()) {
            if (!is_digit(tok[i])) return std::nullopt;
            // Further digits are checked but no longer added once the value reaches 100000. The
            // exponent therefore stays at or below 999999 and cannot overflow however long the
            // digit string is.
            if (exponent < 100000) exponent = exponent * 10 + (tok[i] - '0');
            ++i;
        }
        if (exp_negative) exponent = -exponent;
    }
    // Zero is settled before the conversion, so "0E999" gives 0 and never reaches the overflow
    // test below. It comes after the exponent check, so "0E" is still rejected. The sign is kept
    // as a negative zero.
    if (!nonzero_seen) return negative ? -0.0 : 0.0;

    const std::string text = mantissa + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // The decimal magnitude tells overflow from underflow.
        const std::int64_t magnitude =
            exponent + (int_digits > 0 ? int_digits : -leading_frac_zeros);
        // "1E400" has one integer digit, so its magnitude is 401 and it becomes infinity.
        // "0.001E-400" has two leading fraction zeros, so its magnitude is -402 and it becomes
        // zero.
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// "/" ends a token as well, so "1/2" yields the item 1 and the slash then ends the list; the 2 is
// never read.
bool is_separator(char c) {
    return static_cast<unsigned char>(c) <= 32 || c == ',' || c == ';' || c == '/';
}

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The values of a data line as a list-directed read of up to five reals takes them: items
// separated by blanks, commas or semicolons, an empty item between two commas a null value
// (the value keeps its default), "r*v" r copies of v and "r*" r null values; "/" ends the list.
// Returns the number of values a read succeeds with: 5 when a "/" ends the list early, else
// the count of items before the first one that is not a number or the end of the line.
std::int64_t read_values(std::string_view line, std::array<double, 5>& x) {
    std::array<std::optional<double>, 5> items;
    std::int64_t count = 0;
    bool slash = false;
    std::size_t p = 0;
    const std::size_t end = line.size();
    while (count < 5) {
        while (p < end && is_blank(line[p])) ++p;
        if (p >= end) break;
        const char c = line[p];
        if (c == '/') {
            slash = true;
            break;
        }
        // A separator at the start of an item means the item is empty, because the one that
        // belongs to the previous value was already skipped at the bottom of the loop.
        if (c == ',' || c == ';') {
            items[static_cast<std::size_t>(count++)] = std::nullopt;
            ++p;
            continue;
        }
        std::size_t q = p;
        while (q < end && !is_separator(line[q])) ++q;
        const std::string_view tok = line.substr(p, q - p);
        p = q;

        std::int64_t repeat = 1;
        std::optional<double> value;
        bool null_value = false;
        const std::size_t star = tok.find('*');
        if (star != std::string_view::npos) {
            const std::string_view r = tok.substr(0, star);
            // A repeat count must be plain digits: "*5" and "-2*5" end the list like any item that
            // is not a number.
            if (r.empty() || !std::all_of(r.begin(), r.end(), is_digit)) break;
            repeat = 0;
            // Capped at 1000 on each digit so a long count cannot overflow; the cap loses nothing,
            // as at most five items are stored.
            for (const char d : r) repeat = std::min<std::int64_t>(repeat * 10 + (d - '0'), 1000);
            // A zero count such as "0*7" ends the list, keeping the items found before it.
            if (repeat < 1) break;
            const std::string_view v = tok.substr(star + 1);
            if (v.empty()) {
                null_value = true;
            } else {
                value = parse_real(v);
                if (!value) break;
            }
        } else {
            value = parse_real(tok);
            if (!value) break;
        }
        for (std::int64_t k = 0; k < repeat && count < 5; ++k) {
            items[static_cast<std::size_t>(count++)] = null_value ? std::nullopt : value;
        }
        // A value ends at blanks followed by at most one comma or semicolon.
        while (p < end && is_blank(line[p])) ++p;
        if (p < end && (line[p] == ',' || line[p] == ';')) ++p;
    }
    // A slash makes the read count as complete, but only the items actually found are copied
    // below. A line "3 /" therefore returns 5 with one value replaced.
    const std::int64_t n = slash ? 5 : count;
    for (std::int64_t k = 0; k < std::min<std::int64_t>(n, count); ++k) {
        if (items[static_cast<std::size_t>(k)]) x[static_cast<std::size_t>(k)] = *items[static_cast<std::size_t>(k)];
    }
    return n;
}

// Reads the next non-blank line of the unit, TABs expanded, into `line`. False at the end of
// the file or on a read error.
bool next_line(std::int64_t unit, std::string& line) {
    std::string raw(kLineLength, ' ');
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, raw, ios);
        if (ios != 0) return false;
        // Lines with nothing on them are skipped here, so callers never have to tell a blank line
        // from the end of the file.
        if (len_ch(raw) == 0) continue;
        // Refilled to full length for each accepted line, so notabs gets an output buffer of the
        // same size as its input and no remains of an earlier line are left in it.
        line.assign(kLineLength, ' ');
        std::int64_t length = 0;
        notabs(raw, line, length);
        return true;
    }
}

// Ends reading a unit: closes it and reports the end by unit = 0.
void end_of_reading(std::int64_t& unit) {
    close_unit(unit, false);
    unit = 0;
}

void set_values(const std::array<double, 5>& x, double& x1, double& x2, double& x3, double& x4,
                double& x5) {
    x1 = x[0];
    x2 = x[1];
    x3 = x[2];
    x4 = x[3];
    x5 = x[4];
}

// The next data line of an open unit; false (unit = 0) at the end.
bool read_data_line(std::int64_t& unit, std::array<double, 5>& x, std::int64_t& n) {
    // Values the line does not supply stay at these defaults, and so does the whole array when the
    // end is reached.
    x = kDefaults;
    std::string line;
    for (;;) {
        if (!next_line(unit, line)) {
            end_of_reading(unit);
            return false;
        }
        std::int64_t kind = 0;
        is_text(line, kind);
        // Only kind 2 lines are read as values; other lines, such as titles, are passed over.
        // plt_trcoos uses the same test but hands those lines to its caller.
        if (kind != 2) continue;
        const std::int64_t got = read_values(line, x);
        // A line classed as data whose first item is not a number ends the reading just like the
        // end of the file: the unit is closed, set to 0, and `n` keeps its old value.
        if (got < 1) {
            end_of_reading(unit);
            return false;
        }
        n = got;
        return true;
    }
}

// Reads the data lines of name.plt for plt_xget and plt_xget_column: `store` gets the line
// index (from 0), the values and their count and returns false to stop the read (nread = 0).
// cap = lines the caller can take, nmax = lines asked for. Returns false when the file cannot
// be opened.
template <class Store>
bool read_lines(std::string_view name, std::int64_t cap, std::int64_t nmax,
                std::string_view routine, std::int64_t& nread, Store store) {
    nread = 0;
    std::int64_t unit = kPltUnit;
    plt_open(unit, name, "READONLY");
    if (unit == 0) return false;
    std::array<double, 5> x{};
    std::int64_t n = 0;
    std::int64_t lines = 0;
    while (lines < cap) {
        if (!read_data_line(unit, x, n)) break;
        // A refused line makes the whole read count as empty, although earlier lines may already
        // be in the caller's arrays. The result is still true, because it only tells whether the
        // file was opened.
        if (!store(lines, x, n)) {
            close_unit(unit, false);
            nread = 0;
            return true;
        }
        ++lines;
    }
    // Looks one data line ahead, and only when the arrays rather than NMAX set the limit. With
    // room for 100 lines and NMAX 500, the warning appears only if a 101st data line exists.
    if (lines == cap && cap < nmax && unit != 0 && read_data_line(unit, x, n)) {
        empty_line();
        message("**WARNING in " + std::string(routine) +
                ": Arrays hold fewer than NMAX lines; reading stops at " + number_text(cap));
    }
    // The read above sets the unit to 0 when it meets the end of the file, and the unit is closed
    // by then, so it must not be closed a second time.
    if (unit != 0) close_unit(unit, false);
    nread = lines;
    return true;
}

// ---- writing -------------------------------------------------------------------------------------

std::string point_line(double vertical, double horizontal, std::int64_t curve) {
    return fmt_g(vertical, 13, 6) + " " + fmt_g(horizontal, 13, 6) + " " + fmt_i(curve, 12);
}

bool put_line(std::int64_t unit, std::string_view text, std::string_view routine) {
    std::int64_t ios = 0;
    write_line(unit, text, ios);
    if (ios == 0) return true;
    write_failure(routine, unit_name(unit));
    return false;
}

// Whether every span of the first `count` is at least `n` long.
bool long_enough(std::span<const std::span<const double>> arrays, std::int64_t count,
                 std::int64_t n) {
    for (std::int64_t k = 0; k < count; ++k) {
        if (static_cast<std::int64_t>(arrays[static_cast<std::size_t>(k)].size()) < n) return false;
    }
    return true;
}

// In xdump_work, append opens with mode APPEND and replace with mode UNKNOWN.
enum class dump_mode { replace, append };

// Common body of the three dump routines: checks the arrays, opens the file, writes one line per
// point and closes. With `indexed` set, `index` holds 1-based point numbers in output order, so
// {3, 1} writes the third point and then the first. Zero or negative `n` still opens and closes
// the file but writes no lines.
bool xdump_work(std::string_view name, const std::array<std::span<const double>, 5>& x,
                std::int64_t n, std::int64_t nvalues, std::span<const std::int64_t> index,
                bool indexed, dump_mode mode) {
    static constexpr std::string_view kRoutine = "PLT_XDUM_WORK";
    // More than five values per line cannot be asked for. Only the first `nv` arrays are checked
    // and read, so the unused ones may be empty.
    const std::int64_t nv = std::min<std::int64_t>(nvalues, 5);
    const std::int64_t lines = std::max<std::int64_t>(n, 0);
    // Check the arrays before anything is written.
    if (indexed) {
        if (static_cast<std::int64_t>(index.size()) < lines) {
            too_few_values(kRoutine);
            return false;
        }
        for (std::int64_t k = 0; k < lines; ++k) {
            const std::int64_t at = index[static_cast<std::size_t>(k)];
            // The point number itself serves as the required length: point 7 needs at least 7
            // elements in each array that is written.
            if (at < 1 || !long_enough(x, nv, at)) {
                empty_line();
                message("**ERROR: Point index out of range (" + std::string(kRoutine) + ")");
                return false;
            }
        }
    } else if (!long_enough(x, nv, lines)) {
        too_few_values(kRoutine);
        return false;
    }

    std::string resolved;
    std::int64_t unit = kDumpUnit;
    bool created = false;
    if (resolve_plt_name(name, resolved)) {
        // Must be determined before the open, which may create the file. Only a file this call
        // created is deleted by finish_output after a failure.
        created = !file_exists(resolved);
        open_resolved(unit, resolved, mode == dump_mode::append ? "APPEND" : "UNKNOWN");
    } else {
        unit = 0;
    }
    if (unit == 0) {
        empty_line();
        message("**ERROR: Cannot open PLT file (" + std::string(kRoutine) + ")");
        message("         File = " + trimmed(name));
        return false;
    }
    bool ok = true;
    std::array<double, 5> v{};
    for (std::int64_t k = 0; k < lines && ok; ++k) {
        // Turns the 1-based point number into a 0-based position; without an index the points are
        // taken in sequence.
        const std::int64_t at = indexed ? index[static_cast<std::size_t>(k)] - 1 : k;
        for (std::int64_t j = 0; j < nv; ++j) {
            v[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)][static_cast<std::size_t>(at)];
        }
        ok = plt_xwcoos(unit, v[0], v[1], v[2], v[3], v[4], nv);
    }
    return finish_output(unit, ok, created, kRoutine);
}

// ---- digit glyphs --------------------------------------------------------------------------------

// Rows 1..7 of each digit, "#" a pixel of the digit.
constexpr std::array<std::array<std::string_view, 7>, 10> kGlyphRows = {{
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "#...#", "...#.", "..#..", ".#...", "#####"},
    {".###.", "....#", "....#", "..##.", "....#", "....#", ".###."},
    {"#....", "#....", "#.#..", "#####", "..#..", "..#..", "..#.."},
    {"#####", "#....", "#....", ".###.", "....#", "#...#", ".###."},
    {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "....#", "...#.", "..#..", "..#..", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."},
}};

}  // namespace

// ---- opening and closing -------------------------------------------------------------------------

void plt_open(std::int64_t& unit, std::string_view name, std::string_view mode) {
    bool existed = false;
    open_plt(unit, name, mode, existed);
}

bool plt_close(const std::int64_t& unit) {
    // Fetched before the close, because the message after a failed close has to name the file.
    const std::string file = unit_name(unit);
    std::int64_t ierr = 0;
    close_unit(unit, false, ierr);
    if (ierr == 0) return true;
    write_failure("PLT_CLOSE", file);
    return false;
}

// Prints an information line when the file is missing, so a false result needs no further message.
// A blank name is reported as missing without a file lookup.
bool plt_exist(std::string_view name) {
    bool exists = false;
    if (len_ch(name) > 0) filexist(std::string(name), exists, 4);
    if (exists) return true;
    empty_line();
    message("**INFO: PLT file " + left_trimmed(name) + " does not (yet) exist");
    return false;
}

// ---- reading -------------------------------------------------------------------------------------

void plt_xrcoos(std::int64_t& unit, double& x1, double& x2, double& x3, double& x4, double& x5,
                std::int64_t& n) {
    std::array<double, 5> x{};
    // The result is dropped because the caller sees the end by unit = 0. In that case the five
    // values are the defaults and `n` is unchanged, so test the unit before using them.
    read_data_line(unit, x, n);
    set_values(x, x1, x2, x3, x4, x5);
}

// Returns the next non-blank line of either sort. A text line gives n = 0, the default values and
// its content in `text`; a data line gives its values and count and leaves `text` untouched. At
// the end unit becomes 0 and both `n` and `text` stay as they were.
void plt_trcoos(std::int64_t& unit, double& x1, double& x2, double& x3, double& x4, double& x5,
                std::int64_t& n, std::string& text) {
    std::array<double, 5> x = kDefaults;
    std::string line;
    if (!next_line(unit, line)) {
        end_of_reading(unit);
    } else {
        std::int64_t kind = 0;
        is_text(line, kind);
        if (kind != 2) {
            // The caller's string is never resized: its length on entry is the room available. A
            // longer line is cut to it and a shorter one is padded with blanks.
            const std::size_t used = std::min(static_cast<std::size_t>(len_ch(line)), text.size());
            std::fill(text.begin(), text.end(), ' ');
            std::copy_n(line.begin(), used, text.begin());
            n = 0;
        } else {
            const std::int64_t got = read_values(line, x);
            if (got < 1) end_of_reading(unit);
            else n = got;
        }
    }
    set_values(x, x1, x2, x3, x4, x5);
}

void plt_xget(std::string_view name, std::span<double> x1, std::span<double> x2,
              std::span<double> x3, std::span<double> x4, std::span<double> x5,
              const std::int64_t& nmax, std::int64_t& nread, std::int64_t& nvalues) {
    const std::array<std::span<double>, 5> x = {x1, x2, x3, x4, x5};
    // On entry `nvalues` is the least number of values each line must have. A line with fewer
    // stops the read and leaves nread = 0.
    const std::int64_t need = std::clamp<std::int64_t>(nvalues, 0, 5);
    std::int64_t cap = std::max<std::int64_t>(nmax, 0);
    for (std::int64_t j = 0; j < need; ++j) {
        // Only the required columns limit the line count, so arrays for optional columns may be
        // shorter or empty.
        cap = std::min(cap, static_cast<std::int64_t>(x[static_cast<std::size_t>(j)].size()));
    }
    // On return `nvalues` holds the count of the last line handled, including a line refused for
    // having too few. It keeps its entry value when the file cannot be opened or no data line is
    // read.
    std::int64_t last = nvalues;
    read_lines(name, cap, nmax, "PLT_XGET", nread,
               [&](std::int64_t k, const std::array<double, 5>& v, std::int64_t n) {
                   last = n;
                   if (n < need) {
                       empty_line();
                       message("**ERROR in PLT_XGET: Too few values found");
                       empty_line();
                       return false;
                   }
                   // A line may carry more values than required; the extra ones are stored where
                   // their array has room and dropped elsewhere. With nvalues = 2 and an empty x3,
                   // the third value of a line is lost without a message.
                   for (std::int64_t j = 0; j < n; ++j) {
                       const std::span<double>& a = x[static_cast<std::size_t>(j)];
                       if (k < static_cast<std::int64_t>(a.size())) {
                           a[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(j)];
                       }
                   }
                   return true;
               });
    nvalues = last;
}

void plt_xget_column(std::string_view name, std::span<double> values, const std::int64_t& nmax,
                     std::int64_t& column, std::int64_t& nread, bool& ok) {
    // The corrected column goes back to the caller: 0 becomes 1 and 9 becomes 5.
    column = std::clamp<std::int64_t>(column, 1, 5);
    const std::int64_t c = column;
    const std::int64_t cap =
        std::min(std::max<std::int64_t>(nmax, 0), static_cast<std::int64_t>(values.size()));
    ok = true;
    const bool opened = read_lines(
        name, cap, nmax, "PLT_XGET_COLUMN", nread,
        [&](std::int64_t k, const std::array<double, 5>& v, std::int64_t n) {
            // The count comes from read_values, so a line ended by "/" has all five columns: "3 /"
            // delivers the default 0.0 for column 5 instead of this error.
            if (n < c) {
                empty_line();
                message("**ERROR in PLT_XGET_COLUMN: Column " + number_text(c) +
                        " not present in the PLT file");
                empty_line();
                ok = false;
                return false;
            }
            values[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(c - 1)];
            return true;
        });
    // `ok` is false when the file cannot be opened or a line lacks the column. A file without data
    // lines leaves it true with nread = 0.
    if (!opened) ok = false;
}

// Counts all non-blank lines, text lines included, so the result can exceed the number of data
// lines plt_xget would find. The count is 0 when the file cannot be opened or a read fails.
void plt_num_of_lines(std::string_view name, std::int64_t& count) {
    count = 0;
    std::string resolved;
    std::int64_t unit = kCountUnit;
    if (!resolve_plt_name(name, resolved)) return;
    open_resolved(unit, resolved, "READONLY");
    if (unit == 0) return;
    std::string line(kLineLength, ' ');
    std::int64_t lines = 0;
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        // Status -1 is taken as the normal end of the file and keeps the count; another nonzero
        // status is a read error and discards it.
        if (ios == -1) break;
        if (ios != 0) {
            lines = 0;
            break;
        }
        if (len_ch(line) > 0) ++lines;
    }
    close_unit(unit, false);
    count = lines;
}

// ---- writing -------------------------------------------------------------------------------------

bool plt_wcoos(const std::int64_t& unit, const double& vertical, const double& horizontal,
               std::int64_t& curve) {
    // Corrects the caller's variable too, so the same curve number is used for the points that
    // follow.
    if (curve < 1) curve = 1;
    return put_line(unit, point_line(vertical, horizontal, curve), "PLT_WCOOS");
}

bool plt_curve_write(const std::int64_t& unit, std::int64_t& curve,
                     std::span<const double> vertical, std::span<const double> horizontal,
                     const std::int64_t& n) {
    // With no points the call succeeds without writing and without raising a curve number below 1.
    if (n <= 0) return true;
    if (static_cast<std::int64_t>(vertical.size()) < n ||
        static_cast<std::int64_t>(horizontal.size()) < n) {
        too_few_values("PLT_CURVE_WRITE");
        return false;
    }
    // Stops at the first failed write; points written before it remain in the file.
    for (std::int64_t k = 0; k < n; ++k) {
        if (!plt_wcoos(unit, vertical[static_cast<std::size_t>(k)],
                       horizontal[static_cast<std::size_t>(k)], curve)) {
            return false;
        }
    }
    return true;
}

bool plt_xwcoos(const std::int64_t& unit, const double& x1, const double& x2, const double& x3,
                const double& x4, const double& x5, const std::int64_t& n) {
    // Shared by all calls, so the message appears once per run and not for each file or value. The
    // value is still written and the return value does not change.
    static bool warned = false;
    const std::int64_t count = std::min<std::int64_t>(n, 5);
    if (count <= 0) return true;
    const std::array<double, 5> x = {x1, x2, x3, x4, x5};
    std::string line;
    for (std::int64_t k = 0; k < count; ++k) {
        const double v = x[static_cast<std::size_t>(k)];
        if (!warned && v > kFortranLimit) {
            warned = true;
            std::string text(21, ' ');
            std::int64_t length = 0;
            std::int64_t ierr = 0;
            real_to_text(v, text, length, ierr);
            empty_line();
            message("**ERROR: Due to Fortran WRITE restrictions values > 100000000");
            message("         cannot be written correctly to a PLT file");
            message("         (First) Too high value found = " + trimmed(text));
            message("         Do NOT use this PLT file (PLT_XWCOOS)");
        }
        if (k > 0) line += ' ';
        line += fmt_g(v, 15, 8);
    }
    return put_line(unit, line, "PLT_XWCOOS");
}

bool plt_wplot(const std::int64_t& unit, std::string_view line1, std::string_view line2,
               std::string_view line3, std::span<const double> vertical,
               std::span<const double> horizontal, const std::int64_t& n, std::int64_t& curve) {
    // Checked before the title lines, so arrays that are too short leave the file without a title
    // that has no curve.
    if (n > 0 && (static_cast<std::int64_t>(vertical.size()) < n ||
                  static_cast<std::int64_t>(horizontal.size()) < n)) {
        too_few_values("PLT_WPLOT");
        return false;
    }
    for (const std::string_view text : {line1, line2, line3}) {
        // Blank titles are left out instead of producing empty lines, so the file holds between
        // none and three title lines.
        if (len_ch(text) > 0 && !put_line(unit, trimmed(text), "PLT_WPLOT")) return false;
    }
    return plt_curve_write(unit, curve, vertical, horizontal, n);
}

bool plt_dumpplot(std::string_view line1, std::string_view line2, std::string_view line3,
                  std::span<const double> vertical, std::span<const double> horizontal,
                  const std::int64_t& n, std::string_view name) {
    std::int64_t unit = kPltUnit;
    bool existed = false;
    open_plt(unit, name, "UNKNOWN", existed);
    if (unit == 0) return false;
    std::int64_t curve = 1;
    const bool ok = plt_wplot(unit, line1, line2, line3, vertical, horizontal, n, curve);
    // A failure in writing or in closing both end here. The file is deleted only if it did not
    // exist before the call.
    if (finish_output(unit, ok, !existed, "PLT_DUMPPLOT")) return true;
    empty_line();
    message("**ERROR: Cannot dump plot (PLT_DUMPPLOT)");
    return false;
}

bool plt_xdump(std::string_view name, std::span<const double> x1, std::span<const double> x2,
               std::span<const double> x3, std::span<const double> x4,
               std::span<const double> x5, const std::int64_t& n, const std::int64_t& nvalues) {
    return xdump_work(name, {x1, x2, x3, x4, x5}, n, nvalues, {}, false, dump_mode::replace);
}

bool plt_xdump_append(std::string_view name, std::span<const double> x1,
                      std::span<const double> x2, std::span<const double> x3,
                      std::span<const double> x4, std::span<const double> x5,
                      const std::int64_t& n, const std::int64_t& nvalues) {
    return xdump_work(name, {x1, x2, x3, x4, x5}, n, nvalues, {}, false, dump_mode::append);
}

bool plt_xdump_ipoint(std::string_view name, std::span<const double> x1,
                      std::span<const double> x2, std::span<const double> x3,
                      std::span<const double> x4, std::span<const double> x5,
                      const std::int64_t& n, const std::int64_t& nvalues,
                      std::span<const std::int64_t> index) {
    return xdump_work(name, {x1, x2, x3, x4, x5}, n, nvalues, index, true, dump_mode::append);
}

// ---- digit glyphs --------------------------------------------------------------------------------

void cypher_load(std::span<std::int64_t> glyphs) {
    for (std::int64_t d = 0; d < 10; ++d) {
        for (std::int64_t r = 1; r <= 7; ++r) {
            for (std::int64_t c = 1; c <= 5; ++c) {
                const std::int64_t at = cypher_index(d, r, c);
                // Positions beyond a short table are skipped, not written. generate_cypher then
                // refuses such a table, so an undersized one draws nothing at all.
                if (at >= static_cast<std::int64_t>(glyphs.size())) continue;
                const char pixel = kGlyphRows[static_cast<std::size_t>(d)]
                                             [static_cast<std::size_t>(r - 1)]
                                             [static_cast<std::size_t>(c - 1)];
                glyphs[static_cast<std::size_t>(at)] = pixel == '#' ? 1 : 0;
            }
        }
    }
}

// Paints one digit centred on pixel (x, y), 1-based, by setting its pixels to 0.0; the others keep
// their value, so the image shows through. Rows run from y-3 to y+3 and columns from x+2 down to
// x-2. Parts outside the image are clipped, and an invalid digit or size draws nothing.
void generate_cypher(const std::int64_t& nx, const std::int64_t& ny, std::span<double> image,
                     const std::int64_t& x, const std::int64_t& y, const std::int64_t& digit,
                     std::span<const std::int64_t> glyphs) {
    if (digit < 0 || digit > 9 || nx < 1 || ny < 1) return;
    if (static_cast<std::int64_t>(glyphs.size()) < kCypherTableSize) return;
    // Positions beyond the image array are never touched, whatever nx and ny claim.
    const auto pixels = static_cast<std::int64_t>(image.size());
    for (std::int64_t c = 1; c <= 5; ++c) {
        // The first glyph column gets the highest x, so a digit is laid out toward decreasing x,
        // the same direction in which generate_cypher_number advances.
        const std::int64_t ix = x + 3 - c;
        if (ix < 1 || ix > nx) continue;
        for (std::int64_t r = 1; r <= 7; ++r) {
            const std::int64_t iy = y + r - 4;
            if (iy < 1 || iy > ny) continue;
            if (glyphs[static_cast<std::size_t>(cypher_index(digit, r, c))] == 0) continue;
            // Tests by division before the product is formed, so huge nx and ny cannot overflow
            // the position below. With ny = 10, 25 pixels and iy = 3, the limit is 22 / 10 = 2, so
            // ix may be at most 3.
            if ((ix - 1) > (pixels - iy) / ny) continue;
            const std::int64_t at = iy + ny * (ix - 1);
            // Still needed after the division test: when `iy` is larger than the array, the
            // quotient can round to 0 and let ix = 1 through. The image is stored with y running
            // fastest.
            if (at <= pixels) image[static_cast<std::size_t>(at - 1)] = 0.0;
        }
    }
}

void generate_cypher_number(const std::int64_t& nx, const std::int64_t& ny,
                            std::span<double> image, const std::int64_t& x,
                            const std::int64_t& y, const std::int64_t& number,
                            std::span<const std::int64_t> glyphs) {
    const std::string text = fmt_i(number, 20);
    // The first digit is centred 10 pixels below x in the x direction. For x = 100 and number 42,
    // the 4 is centred at 90 (88 to 92) and the 2 at 83 (81 to 85).
    std::int64_t column = x - 10;
    for (const char ch : text) {
        // Skips the padding blanks and a minus sign, so -5 is drawn as 5, and neither takes up
        // space.
        if (!is_digit(ch)) continue;
        generate_cypher(nx, ny, image, column, y, ch - '0', glyphs);
        // Five pixels of digit and two of gap.
        column -= 7;
    }
}

}  // namespace kx
