// The driver file "kx:korvex_unx.drv" and the bracketed default of a prompt.
#include "dialogue/driver_lib.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

// Looks up codes in the driver file and cuts the default out of a prompt's brackets. findrv brings
// the wanted code to upper case, walks the file until a line starts with that code as a separate
// word, closes the unit and takes the value from its own copy of the line. finddef reads no file
// and works on the text it is given. Problems are shown through uiblib and the functions then
// return to the caller.
constexpr std::size_t kLineLength = 80;    // characters read of each driver line, longest code
constexpr std::int64_t kDriverUnit = 37;   // preferred unit of the driver file
constexpr std::size_t kNameLength = 8192;  // room for the resolved file name

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trim_right(std::string_view text) {
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// The result is a view into the argument, so the string behind it must stay alive and unchanged
// while the view is used, as `rest` does in findrv.
std::string_view trim_both(std::string_view text) {
    text = trim_right(text);
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

void to_upper(std::string& text) { capital(text, static_cast<std::int64_t>(text.size())); }

void put_text(std::string& out, std::string_view text) {
    const std::size_t n = std::min(text.size(), out.size());
    out.replace(0, n, text.substr(0, n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), ' ');
}

void box_line(const std::string& line, std::int64_t i, std::int64_t n) {
    uib_write_itout(std::string_view(line), i, n, std::string_view("ERROR"));
}

}  // namespace

void findrv(const std::string& code, std::string& value, const bool& printout, std::int64_t& ierr) {
    std::fill(value.begin(), value.end(), ' ');
    // Cutting the code at 80 characters keeps n within the line buffer, so the comparison below
    // cannot run past the line.
    std::string wanted(trim_both(code).substr(0, kLineLength));
    to_upper(wanted);
    const std::size_t n = wanted.size();

    std::string file(kNameLength, ' ');
    get_filename_drv_korvex(file);
    std::int64_t unit = kDriverUnit;
    std::int64_t status = 0;
    open_text(unit, file, "OLD", true, true, status);
    if (status != 0) {
        uib_write_bline();
        box_line("**ERROR: Cannot open KORVEX driver file (FINDRV)", 2, 4);
        box_line("         File  = " + std::string(trim_both(file)), 3, 4);
        box_line("         Entry = " + wanted, 4, 4);
        ierr = 1;
        return;
    }

    std::string line(kLineLength, ' ');
    bool found = false;
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios != 0) break;
        // The code has to start in column 1, because the first n characters are compared as they
        // stand.
        lefttext(line);
        if (n == 0) continue;  // a blank code names no entry
        std::string head = line.substr(0, n);
        to_upper(head);
        if (head != wanted) continue;
        // The code must stand alone: a longer code that merely begins with it is another entry.
        const char next = n < line.size() ? line[n] : ' ';
        if (is_blank(next) || next == '=' || next == '#') {
            found = true;
            break;
        }
    }
    // Closed before the result is judged, so both outcomes release the unit; `line` still holds
    // the matching record.
    close_unit(unit);

    if (!found) {
        if (printout) {
            uib_write_bline();
            box_line("**ERROR: Cannot find entry (FINDRV)", 2, 3);
            box_line("         Entry = " + wanted, 3, 3);
        }
        ierr = 1;
        return;
    }

    // For code NCPU and the line "NCPU = 8 # cores", rest is " = 8 # cores"; behind the "=" and in
    // upper case it trims to "8 # CORES", and the cut at "#" leaves "8".
    std::string rest = line.substr(n);
    if (const std::size_t eq = rest.find('='); eq != std::string::npos) rest.erase(0, eq + 1);
    to_upper(rest);
    std::string_view result = trim_both(rest);
    if (const std::size_t hash = result.find('#'); hash != std::string_view::npos && hash > 0) {
        result = trim_both(result.substr(0, hash));
    }
    put_text(value, result);
    ierr = 0;
}

void finddef(const std::string& text, std::string& default_text) {
    const std::size_t open = text.find('[');
    if (open == std::string::npos) {
        std::fill(default_text.begin(), default_text.end(), ' ');
        return;
    }
    const std::size_t start = open + 1;
    // The part ends before the second "]" of the text when there is one, else before the first.
    std::size_t close = text.find(']');
    if (close != std::string::npos) {
        const std::size_t second = text.find(']', close + 1);
        if (second != std::string::npos) close = second;
    }
    // In "Size []" the closing bracket stands at start itself, which counts as empty; a "]" in
    // front of the "[" also ends here.
    if (close == std::string::npos || close <= start) {
        uib_write_itout(std::string_view("**ERROR: Incorrect default string"), 1, 1, std::string_view("ERROR"));
        return;
    }
    std::string_view part = std::string_view(text).substr(start, close - start);
    // The keyword is searched in an upper-case copy, so "def=64" works too, while the default is
    // cut from the original text and keeps its case.
    std::string upper(part);
    to_upper(upper);
    if (upper.find("DEF=") != std::string::npos || upper.find("DEFAULT=") != std::string::npos) {
        part.remove_prefix(part.find('=') + 1);
    }
    if (part.size() > default_text.size()) {
        uib_write_itout(std::string_view("**WARNING: Too long default string truncated"), 1, 1,
                        std::string_view("ERROR"));
        part = part.substr(0, default_text.size());
    }
    default_text.replace(0, part.size(), part);
}

}  // namespace kx
