// Logical names, the installation root, the working directory and the driver-file names.
#include "base/unx_lib.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uiblib.h"

namespace kx {

namespace {

// Length of the work texts of the logical-name resolution.
constexpr std::size_t kWork = 8192;

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

std::string left_trimmed(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32) ++b;
    return trimmed(text.substr(b));
}

// Writes value into the caller's text: blank-padded and cut at its length.
void put_text(std::string& text, std::string_view value) {
    const std::size_t n = std::min(value.size(), text.size());
    text.replace(0, n, value.substr(0, n));
    for (std::size_t i = n; i < text.size(); ++i) text[i] = ' ';
}

// An error box: an empty line, then the lines.
void error_box(std::initializer_list<std::string> lines) {
    const auto n = static_cast<std::int64_t>(lines.size()) + 1;
    uib_write_itout(std::string_view(" "), 1, n, std::string_view("ERROR"));
    std::int64_t i = 1;
    for (const std::string& line : lines) uib_write_itout(std::string_view(line), ++i, n, std::string_view("ERROR"));
}

bool plain_exists(const std::string& name) {
    std::int64_t exists = 0;
    std::int64_t status = 0;
    f_file_exist(name, exists, status);
    return exists != 0;
}

enum class search { found, absent, failed };

// Looks for the first line of the file that begins with the logical name; dir gets the
// rest of that line, left-justified.
search find_in_file(const std::string& file, const std::string& logical, std::string& dir) {
    std::int64_t unit = 80;
    std::int64_t ierr = 0;
    open_text(unit, file, "OLD", true, true, ierr);
    if (ierr != 0) {
        error_box({"*ERROR: Cannot open lognames file (LOGNAMES)", "        File = " + file});
        errline("LOGNAMES");
        return search::failed;
    }
    std::string line(kWork, ' ');
    for (;;) {
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        if (ios == -1) break;
        if (ios != 0) {
            close_unit(unit);
            error_box({"**ERROR: Cannot read lognames file (LOGNAMES)", "         File = " + file});
            errline("LOGNAMES");
            return search::failed;
        }
        std::size_t b = 0;
        while (b < line.size() && static_cast<unsigned char>(line[b]) <= 32) ++b;
        if (std::string_view(line).substr(b).starts_with(logical)) {
            dir = left_trimmed(std::string_view(line).substr(b + logical.size()));
            close_unit(unit);
            return search::found;
        }
    }
    close_unit(unit);
    return search::absent;
}

}  // namespace

void lognames(const std::string& in, std::string& out) {
    if (len_ch(in) == 0) return;
    std::string root(kWork, ' ');
    getrootkx(root);
    if (len_ch(root) == 0) return;  // errline came back (command shell)
    const std::string input = in;  // `in` may be `out`
    const std::string root_dir = trimmed(root);

    const auto n = static_cast<std::size_t>(len_ch(input));
    if (n > out.size()) {
        error_box({"**ERROR: Too small output array to hold input file name (LOGNAMES)",
                   "         Input file  = " + trimmed(input),
                   "         Max. length = " + std::to_string(out.size())});
        errline("LOGNAMES");
        return;
    }

    const std::string name = left_trimmed(input);
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0 ||
        (colon + 1 < name.size() && name[colon + 1] == '\\')) {
        put_text(out, name);
        return;
    }
    const std::string logical = name.substr(0, colon + 1);
    const std::string rest = left_trimmed(std::string_view(name).substr(colon + 1));

    // The local file first, then the root's.
    std::string dir;
    search found = search::absent;
    const std::string local = "lognames.drv";
    if (plain_exists(local)) {
        found = find_in_file(local, logical, dir);
        if (found == search::failed) return;
    }
    if (found == search::absent) {
        std::string drv(64, ' ');
        get_filename_drv_lognames(drv);
        const std::string root_file = root_dir + trimmed(drv);
        if (root_file.size() > kWork) {
            error_box({"**ERROR: Lognames array cannot hold the name of the",
                       "         KORVEX lognames file (LOGNAMES)", "         KORVEX root = " + root_dir,
                       "         Lognames file = " + trimmed(drv),
                       "         Max. length   = " + std::to_string(kWork)});
            errline("LOGNAMES");
            return;
        }
        if (!plain_exists(root_file)) {
            error_box({"*ERROR: Neither a local nor an KORVEX lognames file", "       found (LOGNAMES)",
                       "        KORVEX lognames file = " + root_file});
            errline("LOGNAMES");
            return;
        }
        found = find_in_file(root_file, logical, dir);
        if (found == search::failed) return;
    }
    if (found == search::absent) {
        put_text(out, trimmed(input));
        return;
    }

    static constexpr std::string_view kRootWord = "$KORVEX_ROOT";
    if (dir.starts_with(kRootWord)) {
        std::string remainder = dir.substr(kRootWord.size());
        std::string base = root_dir;
        if (!base.empty() && (base.back() == '/' || base.back() == '\\') && !remainder.empty() &&
            (remainder.front() == '/' || remainder.front() == '\\')) {
            base.pop_back();
        }
        if (base.size() + remainder.size() > kWork) {
            error_box({"**ERROR: Path array is too small (LOGNAMES)", "         KORVEX root = " + root_dir,
                       "         Path name   = " + remainder,
                       "         Max. length = " + std::to_string(kWork)});
            errline("LOGNAMES");
            return;
        }
        dir = base + remainder;
    }

    std::string sep(8, ' ');
    get_dir_separator(sep);
    const std::string separator = trimmed(sep);
    if (separator != "/") {
        std::string converted;
        for (char c : dir) {
            if (c == '/') {
                converted += separator;
            } else {
                converted += c;
            }
        }
        dir = converted;
    }

    // The resolved name must fit whole: a cut name would name another file.
    const std::string result = dir + rest;
    if (result.size() > out.size()) {
        error_box({"**ERROR: Array to small to hold output file name (LOGNAMES)",
                   "         File = " + result, "         Max. length = " + std::to_string(out.size())});
        errline("LOGNAMES");
        return;
    }
    put_text(out, result);
}

void getrootkx(std::string& root) {
    std::int64_t length = 0;
    if (root.size() > 1) {
        std::string field(root.size(), ' ');
        const auto room = static_cast<std::int64_t>(root.size()) - 1;
        c_getkxroot_(field, room, length);
        if (length > 0 && length < room) {
            put_text(root, field.substr(0, static_cast<std::size_t>(length)) + "/");
            return;
        }
    }
    write_empty(6);
    write_free(6, "**ERROR: Cannot get name of the KORVEX root directory");
    errline("GETROOTKX");
}

void defdir(std::string& dir) {
    std::int64_t length = 0;
    if (!dir.empty()) {
        std::string field(dir.size(), ' ');
        const auto room = static_cast<std::int64_t>(dir.size());
        c_getcwd_(field, room, length);
        if (length > 0 && length < room) {
            put_text(dir, field.substr(0, static_cast<std::size_t>(length)) + "/");
            return;
        }
    }
    write_empty(6);
    write_free(6, "**ERROR: Cannot get name of the default/working directory");
    errline("DEFDIR");
}

void getuncpath(std::string& /*path*/) {}

void get_filename_drv_icm(std::string& name) { put_text(name, "driver_unx.drv"); }

void get_filename_drv_lognames(std::string& name) { put_text(name, "lognames_unx.drv"); }

void get_filename_drv_korvex(std::string& name) { lognames("kx:korvex_unx.drv", name); }

}  // namespace kx
