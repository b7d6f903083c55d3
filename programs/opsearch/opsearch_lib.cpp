// The command look-up of opsearch and opslist.
#include "opsearch/opsearch_lib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/korvexlb.h"
#include "dialogue/uib_number.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;                      // terminal output unit
constexpr std::int64_t kDictionaryUnit = 88;          // preferred unit of the dictionary
constexpr std::size_t kRecord = static_cast<std::size_t>(kDictRecordLength);
constexpr std::size_t kDefinitionEnd = 58;            // the definition number stands before column 59
constexpr std::size_t kNameEnd = 32;                  // a command name ends by column 32
constexpr std::size_t kPath = 8192;                   // resolved names and program calls
constexpr std::string_view kInteractive = "INTERACTIVE ";

bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view used(std::string_view s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

std::string_view left_trimmed(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size() && is_blank(s[k])) ++k;
    return s.substr(k);
}

// The first blank of a text (its length when it has none).
std::size_t first_blank(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size() && !is_blank(s[k])) ++k;
    return k;
}

// A free-form integer read from the text; false when the text ends before one (or holds a null
// value there) or the item is no integer in the range of a record number.
bool read_free_integer(std::string_view text, std::int64_t& value) {
    std::array<double, 1> v{std::numeric_limits<double>::quiet_NaN()};
    std::int64_t got = 0;
    std::int64_t ierr = 0;
    uib_read_values(text, true, 1, v, got, ierr);
    if (ierr != 0 || got < 1 || !std::isfinite(v[0]) || std::fabs(v[0]) > 9.0e15) return false;
    value = static_cast<std::int64_t>(v[0]);
    return true;
}

void message(std::string_view first, const CommandDictionary& dict) {
    write_empty(kOut);
    write_free(kOut, first);
    write_free(kOut, "         File = " + dict.file);
}

// Whether the definition record, after its first two blank-ended words, begins "INTERACTIVE ".
bool is_interactive(std::string_view definition) {
    std::string_view rest = definition;
    for (int word = 0; word < 2; ++word) {
        const std::size_t b = rest.find(' ');
        if (b == std::string_view::npos) return false;
        rest.remove_prefix(b + 1);
    }
    std::string head(rest.substr(0, std::min(rest.size(), kInteractive.size())));
    head.resize(kInteractive.size(), ' ');
    return head == kInteractive;
}

}  // namespace

void open_command_dictionary(CommandDictionary& dict) {
    std::string name(kPath, ' ');
    lognames("kx:commands.dat", name);
    dict.file = std::string(used(left_trimmed(name)));
    dict.unit = kDictionaryUnit;
    std::int64_t ierr = 0;
    open_direct(dict.unit, dict.file, "OLD", kDictRecordLength, 0, true, ierr);
    if (ierr != 0) {
        dict.unit = 0;
        stop_process(1);
    }

    std::string rec(kRecord, ' ');
    std::int64_t ios = 0;
    read_record(dict.unit, 1, rec, ios);
    std::int64_t n = 0;
    if (ios != 0 || !read_free_integer(std::string_view(rec).substr(20), n) || n < 0) {
        message("**ERROR: No number of entries in the command dictionary", dict);
        close_command_dictionary(dict);
        stop_process(1);
    }
    // The whole index must be there: a cut-off dictionary would list a part of its commands as
    // if it were all of them.
    if (n > 0) read_record(dict.unit, n + 1, rec, ios);
    if (ios != 0) {
        message("**ERROR: The command dictionary ends inside its index", dict);
        write_free(kOut, "         Number of entries = " + std::to_string(static_cast<long long>(n)));
        close_command_dictionary(dict);
        stop_process(1);
    }
    dict.entries = n;
}

void close_command_dictionary(CommandDictionary& dict) {
    if (dict.unit != 0) close_unit(dict.unit);
    dict.unit = 0;
}

CommandIndexEntry read_command_index_entry(const CommandDictionary& dict, std::int64_t record) {
    CommandIndexEntry e;
    e.record.assign(kRecord, ' ');
    std::int64_t ios = 0;
    read_record(dict.unit, record, e.record, ios);
    if (ios != 0) return e;

    const std::string_view rec = e.record;
    const std::size_t b = first_blank(rec);  // column b + 1
    if (b >= static_cast<std::size_t>(len_ch(rec))) {
        e.kind = CommandIndexEntry::Kind::single_word;
        if (b > 1) e.name = std::string(rec.substr(1, b - 1));
        return e;
    }
    std::int64_t d = 0;
    if (b >= kDefinitionEnd || !read_free_integer(rec.substr(b, kDefinitionEnd - b), d)) return e;
    std::string definition(kRecord, ' ');
    read_record(dict.unit, d, definition, ios);
    if (ios != 0 || !is_interactive(definition)) return e;
    e.kind = CommandIndexEntry::Kind::interactive;
    const std::size_t end = std::min(b, kNameEnd);
    if (end > 1) e.name = std::string(rec.substr(1, end - 1));
    return e;
}

std::string result_line(std::string_view name, std::string_view program_path, std::string_view arguments) {
    const std::size_t slash = program_path.rfind('/');
    std::string_view directory;
    std::string_view program = program_path;
    if (slash != std::string_view::npos) {
        const std::size_t before = slash == 0 ? std::string_view::npos : program_path.rfind('/', slash - 1);
        const std::size_t from = before == std::string_view::npos ? 0 : before + 1;
        directory = program_path.substr(from, slash - from);
        program = program_path.substr(slash + 1);
    }
    const std::size_t dot = program.rfind('.');
    if (dot != std::string_view::npos) program = program.substr(0, dot);

    std::string line = " ";
    line += name;
    line += ' ';
    line += directory;
    line += ' ';
    line += program;
    line += ' ';
    line += arguments;
    line.resize(static_cast<std::size_t>(len_ch(line)));
    return line;
}

bool command_result_line(const CommandDictionary& dict, const std::string& full_name, std::string& line) {
    line.clear();
    std::string cmd(full_name);
    cmd.resize(std::max<std::size_t>(cmd.size(), kAbbreviationLength), ' ');
    std::string work(kRecord, ' ');
    std::array<std::int64_t, 1> pointer{0};
    std::array<std::int64_t, 1> ifile{0};
    gentry(dict.unit, 0, work, cmd, pointer, ifile, 1);
    if (pointer[0] <= 0) return false;

    std::string rec(kRecord, ' ');
    std::int64_t ios = 0;
    read_record(dict.unit, pointer[0] + 1, rec, ios);
    if (ios != 0) return false;
    const std::string call(used(std::string_view(rec).substr(5)));
    std::string full(kPath, ' ');
    std::string program(kPath, ' ');
    std::string arguments(kPath, ' ');
    get_command_line(call, full, program, arguments);
    line = result_line(full_name, used(left_trimmed(program)), used(left_trimmed(arguments)));
    return true;
}

void opsearch(const std::string& abbreviation) {
    CommandDictionary dict;
    open_command_dictionary(dict);

    // Only the first match's line is ever printed (alone, or after "#" when more follow), so
    // the later matches are only counted: each look-up by name reads the whole index.
    std::int64_t matches = 0;
    std::string first;
    for (std::int64_t r = 2; r <= dict.entries + 1; ++r) {
        const CommandIndexEntry e = read_command_index_entry(dict, r);
        if (e.kind != CommandIndexEntry::Kind::interactive) continue;
        std::string abbrev = abbreviation;  // matchcom upper-cases it in place
        bool found = false;
        matchcom(abbrev, e.name, found);
        if (!found) continue;
        if (++matches == 1) command_result_line(dict, e.name, first);
    }
    close_command_dictionary(dict);

    if (matches == 0) {
        write_line(kOut, " Unknown command");
    } else if (matches == 1) {
        write_line(kOut, " " + first);
    } else {
        write_line(kOut, " # " + first);
    }
}

}  // namespace kx
