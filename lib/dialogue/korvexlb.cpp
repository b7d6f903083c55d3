// The command dictionary: abbreviation rules, look-up of entries and the rebuild of
// "commands.dat" from the command files named in a driver file.
#include "dialogue/korvexlb.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;                  // terminal output unit
constexpr std::size_t kRec = 72;                  // characters of a dictionary record
constexpr std::size_t kNameCompare = 58;          // columns of an index record compared with a name
constexpr std::int64_t kDriverUnit = 47;          // preferred unit of the driver file
constexpr std::int64_t kCommandFileUnit = 37;     // preferred unit of a command file
constexpr std::int64_t kLocalDictUnit = 89;       // local dictionary unit when none is given
constexpr std::size_t kNameBuffer = 8192;         // resolved file names

void out(std::string_view text) { write_free(kOut, text); }
void blank() { write_empty(kOut); }

std::string trimmed_right(std::string_view s) {
    return std::string(s.substr(0, static_cast<std::size_t>(len_ch(s))));
}

std::string trimmed_both(std::string_view s) {
    std::size_t b = 0;
    const auto e = static_cast<std::size_t>(len_ch(s));
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    return std::string(s.substr(b, e - b));
}

// Character k (from 0) of a record, blank beyond its end.
char at(std::string_view s, std::size_t k) { return k < s.size() ? s[k] : ' '; }

// Copies `text` into `dest`, keeping dest's length (blank padded or cut).
void put_text(std::string& dest, std::string_view text) {
    const std::size_t len = dest.size();
    dest.assign(text.substr(0, std::min(len, text.size())));
    dest.resize(len, ' ');
}

// A free-form integer read from the text: leading blanks, an optional sign, digits, ended by a
// blank, a "," or the end of the text. False when no such integer stands there.
bool read_integer(std::string_view text, std::int64_t& value) {
    std::size_t k = 0;
    while (k < text.size() && static_cast<unsigned char>(text[k]) <= ' ') ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    const std::size_t first = k;
    std::int64_t v = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        if (v > (INT64_MAX - (text[k] - '0')) / 10) return false;
        v = v * 10 + (text[k] - '0');
        ++k;
    }
    if (k == first) return false;
    if (k < text.size() && text[k] != ',' && text[k] != '/' && static_cast<unsigned char>(text[k]) > ' ') return false;
    value = negative ? -v : v;
    return true;
}

// Positions (from 0) of the dashes of a text; at most `limit` + 1 are collected.
std::vector<std::size_t> dash_positions(std::string_view s, std::size_t limit) {
    std::vector<std::size_t> d;
    for (std::size_t k = 0; k < s.size() && d.size() <= limit; ++k) {
        if (s[k] == '-') d.push_back(k);
    }
    return d;
}

// The words of an abbreviation between its dashes.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> w;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= s.size(); ++k) {
        if (k == s.size() || s[k] == '-') {
            w.push_back(s.substr(start, k - start));
            start = k + 1;
        }
    }
    return w;
}

// Whether `word` equals the characters of `text` from position `from` (blank beyond the end).
bool equals_at(std::string_view text, std::size_t from, std::string_view word) {
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (at(text, from + k) != word[k]) return false;
    }
    return true;
}

// ---- look-up in one dictionary ----------------------------------------------------------------

struct scan_result {
    std::int64_t matches = 0;        // prefix matches in this dictionary
    bool exact = false;              // a name equal to the abbreviation was met
    std::string exact_name;
    std::int64_t exact_pointer = 0;
    std::string first_name;          // the first match
    std::int64_t first_pointer = 0;
};

// The definition pointer of an index record: the integer after the name when there is one and
// it is at least 1, else -1.
std::int64_t index_pointer(std::string_view rec, std::size_t name_end) {
    const std::size_t end = std::min(rec.size(), kNameCompare);
    if (name_end >= end) return -1;
    const std::string_view rest = rec.substr(name_end, end - name_end);
    if (len_ch(rest) == 0) return -1;
    std::int64_t v = 0;
    if (!read_integer(rest, v) || v < 1) return -1;
    return v;
}

// Scans the index of the dictionary on `unit` for the abbreviation `cmd` (words split at its
// dashes). `line` receives each record read.
scan_result scan_dictionary(std::int64_t unit, std::string_view cmd,
                            const std::vector<std::string_view>& words, std::string& line) {
    scan_result res;
    std::string rec(kRec, ' ');
    std::int64_t ios = 0;
    read_record(unit, 1, rec, ios);
    if (ios != 0) return res;
    put_text(line, rec);
    std::int64_t n = 0;
    if (!read_integer(std::string_view(rec).substr(20), n) || n < 1) return res;

    const std::size_t extra_words = words.size() - 1;
    for (std::int64_t r = 2; r <= n + 1; ++r) {
        read_record(unit, r, rec, ios);
        if (ios != 0) break;  // the index ends early: a damaged dictionary is read as far as it goes
        put_text(line, rec);
        // The name: from column 2 up to the first character at or below blank, at most 32.
        std::size_t name_end = 1;
        while (name_end < rec.size() && name_end < 33 && static_cast<unsigned char>(rec[name_end]) > ' ') ++name_end;
        const std::string_view name = std::string_view(rec).substr(1, name_end - 1);

        if (!equals_at(rec, 1, words[0])) continue;
        if (extra_words > 0) {
            const std::vector<std::size_t> dashes = dash_positions(name, extra_words);
            if (dashes.size() < extra_words) continue;
            bool ok = true;
            for (std::size_t k = 1; k <= extra_words && ok; ++k) {
                ok = equals_at(rec, 1 + dashes[k - 1] + 1, words[k]);
            }
            if (!ok) continue;
        }
        const std::int64_t p = index_pointer(rec, name_end);
        ++res.matches;
        if (res.matches == 1) {
            res.first_name = std::string(name);
            res.first_pointer = p;
        }
        if (!res.exact && name == cmd) {
            res.exact = true;
            res.exact_name = std::string(name);
            res.exact_pointer = p;
        }
    }
    return res;
}

}  // namespace

// ---- abbreviations ----------------------------------------------------------------------------

void matchcom(std::string& abbrev, std::string_view name, bool& found) {
    found = false;
    const std::int64_t la = len_ch(abbrev);
    capital(abbrev, la);
    const std::string_view a = std::string_view(abbrev).substr(0, static_cast<std::size_t>(la));
    const std::string_view nm = name.substr(0, static_cast<std::size_t>(len_ch(name)));

    if (a.empty() || a == "*") {
        found = true;
        return;
    }
    if (a[0] == '*') {
        found = nm.find(a.substr(1)) != std::string_view::npos;
        return;
    }
    const std::vector<std::string_view> words = split_words(a);
    if (static_cast<std::int64_t>(words.size()) - 1 > kDictMaxDashes) return;
    const std::vector<std::size_t> dashes = dash_positions(nm, static_cast<std::size_t>(kDictMaxDashes));
    if (static_cast<std::int64_t>(dashes.size()) > kDictMaxDashes) {
        out("**ERROR: Too many dashes in command");
        return;
    }
    if (dashes.size() < words.size() - 1) return;
    if (!equals_at(nm, 0, words[0])) return;
    for (std::size_t k = 1; k < words.size(); ++k) {
        if (!equals_at(nm, dashes[k - 1] + 1, words[k])) return;
    }
    found = true;
}

// ---- entry look-up ----------------------------------------------------------------------------

void gentry(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& line,
            std::string& cmd, std::span<std::int64_t> pointer, std::span<std::int64_t> ifile,
            const std::int64_t& nestlevel) {
    if (nestlevel < 1 || nestlevel > static_cast<std::int64_t>(pointer.size()) ||
        nestlevel > static_cast<std::int64_t>(ifile.size())) {
        return;  // no slot for the result
    }
    const auto lvl = static_cast<std::size_t>(nestlevel - 1);
    std::int64_t& result = pointer[lvl];
    result = 0;

    const std::string given = cmd;
    std::string key = trimmed_right(cmd);
    bool found = false;
    bool exact = false;  // the name found equals the abbreviation as given
    std::string full_name;
    std::int64_t unit = lun2com != 0 ? lun2com : luncom;
    for (;;) {
        const std::vector<std::string_view> words = split_words(key);
        if (static_cast<std::int64_t>(words.size()) - 1 > kDictMaxDashes) {
            if (!found) result = 0;
            return;  // too many dashes: no name can match
        }
        scan_result s = scan_dictionary(unit, key, words, line);
        const std::int64_t total = s.matches + (found ? 1 : 0);
        if (s.exact) {
            // A name equal to the abbreviation is chosen over the names it is a prefix of (and
            // a second-dictionary entry without a definition finds its definition here).
            if (!found) exact = true;
            found = true;
            full_name = s.exact_name;
            result = s.exact_pointer;
        } else if (found && exact) {
            // The abbreviation is itself a command of the second dictionary: longer names here
            // do not make it ambiguous.
        } else if (total > 1) {
            result = -2;
            put_text(cmd, given);  // ambiguous: the caller's text as it was
            return;
        } else if (s.matches == 1) {
            found = true;
            full_name = s.first_name;
            result = s.first_pointer;
        }
        if (found) {
            put_text(cmd, full_name);
            if (result > 0) {
                ifile[lvl] = unit;
                return;
            }
        } else {
            result = 0;
        }
        if (unit == luncom) return;
        // Not found with a definition in the second dictionary: the installed one, under the
        // full name when one was found.
        unit = luncom;
        if (found) key = full_name;
    }
}

// ---- rebuild ----------------------------------------------------------------------------------

namespace {

bool is_comment(std::string_view line) {
    if (at(line, 0) != 'C') return false;
    const char c = at(line, 1);
    return c == ' ' || c == '*' || c == '-' || c == 'C' || c == '\t';
}

void error_tail() { blank(); }

// Resolves a driver line through the logical names.
std::string resolve(const std::string& name) {
    std::string buf(std::max(kNameBuffer, name.size() + 1), ' ');
    std::string in(name);
    lognames(in, buf);
    return trimmed_both(buf);
}

std::string lower(std::string s) {
    lowercase(s, static_cast<std::int64_t>(s.size()));
    return s;
}

// The text of an index record: the entry text, and after a definition its record number (I5)
// and ",".
std::string index_text(const std::string& entry, std::int64_t record) {
    std::string t = trimmed_right(entry);
    if (record > 0) t += fmt_i(record, 5) + ",";
    return t;
}

// Removes a temporary file; errors ignored (it may not exist).
void remove_quietly(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
}

}  // namespace

void regenerate(std::int64_t& luncom, std::int64_t& lun2com, std::string& line,
                const std::int64_t& reclen, std::string& work, const std::string& mode) {
    std::string mode6 = mode.substr(0, std::min<std::size_t>(6, mode.size()));
    mode6.resize(6, ' ');
    const bool system_dictionary = mode6 == "KORVEX";
    std::int64_t& dict_unit = system_dictionary ? luncom : lun2com;
    if (!system_dictionary && dict_unit < 1) dict_unit = kLocalDictUnit;
    const std::size_t cut = std::clamp<std::size_t>(reclen > 0 ? static_cast<std::size_t>(reclen) : kRec, 1, kRec);

    // 1. Close the dictionary, open the driver file.
    close_unit(dict_unit);
    std::string driver;
    if (system_dictionary) {
        std::string name(256, ' ');
        get_filename_drv_icm(name);
        driver = trimmed_both(name);
    } else {
        driver = "driver.drv";
    }
    std::int64_t ldrv = kDriverUnit;
    std::int64_t ierr = 0;
    open_text(ldrv, driver, "OLD", true, true, ierr);
    if (ierr != 0) {
        blank();
        out("**ERROR: Cannot open driver file");
        out("         File = " + driver);
        error_tail();
        return;
    }

    // 2. The driver lines.
    blank();
    out("KORVEX command files found: ");
    blank();
    std::vector<std::string> files;
    for (;;) {
        std::string l;
        std::int64_t ios = 0;
        read_line_full(ldrv, l, ios);
        if (ios != 0) break;
        if (len_ch(l) == 0) {
            close_unit(ldrv);
            blank();
            out("**ERROR: Empty lines in driver file");
            out("         File = " + driver);
            error_tail();
            return;
        }
        files.push_back(trimmed_both(l));
        out(files.back());
    }
    close_unit(ldrv);
    blank();
    write_line(kOut, ld_line("Number of command files: ", static_cast<std::int64_t>(files.size())));
    if (files.empty()) {
        blank();
        out("**ERROR: Nothing found in KORVEX driver file");
        blank();
        out("         The file should contain a list of ICM files");
        out("         like:  test.icm    ");
        out("                my_cmd.icm  etc.");
        out("         which commands will be merged into the \"commands.dat\"");
        out("         file of the current default directory");
        error_tail();
        return;
    }

    // 3. First pass: the command lists.
    std::vector<std::string> entries;
    for (const std::string& f : files) {
        const std::string full = resolve(f);
        bool exists = false;
        filexist(f, exists, 10);
        if (!exists) {
            blank();
            out("**WARNING: Command file found in " + driver + " does not exist");
            out("           Short file name: " + f);
            out("           Long file name : " + lower(full));
            continue;
        }
        std::int64_t lcmd = kCommandFileUnit;
        open_text(lcmd, full, "OLD", true, true, ierr);
        if (ierr != 0) {
            blank();
            out("**ERROR: Cannot open command file found in " + full);
            blank();
            out("         File name (before lognames " + std::string("translation): ") + f);
            out("         File name                  " + std::string("            : ") + full);
            error_tail();
            return;
        }
        bool malformed = false;
        std::int64_t in_list = 0;
        for (;;) {
            std::string l;
            std::int64_t ios = 0;
            read_line_full(lcmd, l, ios);
            if (ios != 0) {  // the end of the file inside the list (or an empty file)
                malformed = true;
                break;
            }
            if (at(l, 0) != '&') {
                malformed = in_list == 0;  // the first line must begin the list
                break;
            }
            if (len_ch(l) < 2) {
                malformed = true;
                break;
            }
            ++in_list;
            std::string e = l.substr(0, std::min<std::size_t>(l.size(), static_cast<std::size_t>(kDictEntryLength)));
            e.resize(static_cast<std::size_t>(kDictEntryLength), ' ');
            entries.push_back(std::move(e));
            if (static_cast<std::int64_t>(entries.size()) > kDictMaxCommands) {
                close_unit(lcmd);
                blank();
                out("**ERROR: Array cannot hold all KORVEX commands");
                write_line(kOut, ld_line("         Number of actual command: ", static_cast<std::int64_t>(entries.size())));
                write_line(kOut, ld_line("         Maximal number in array : ", kDictMaxCommands));
                error_tail();
                return;
            }
        }
        close_unit(lcmd);
        if (malformed) {
            blank();
            out("**ERROR: Incorrect organization of command file");
            out("         Only command list found");
            out("         File name (BEFORE lognames " + std::string(" translation): ") + f);
            out("         File name                  " + std::string("             : ") + full);
            error_tail();
            return;
        }
    }

    // 4. Sort and look for double names.
    const auto n = static_cast<std::int64_t>(entries.size());
    std::string slot(static_cast<std::size_t>(kDictEntryLength), ' ');
    sortchar(entries, kDictEntryLength, n, slot);
    bool doubles = false;
    for (std::int64_t k = 1; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (entries[i] != entries[i - 1]) continue;
        if (k >= 2 && entries[i - 1] == entries[i - 2]) continue;  // each name once
        const std::string name = trimmed_right(std::string_view(entries[i]).substr(1));
        if (!doubles) {
            blank();
            out("**ERROR: Double command names found: " + name);
        } else {
            out(std::string(37, ' ') + name);
        }
        doubles = true;
    }
    if (doubles) {
        error_tail();
        return;
    }

    // 5. The sorted list.
    const std::string dashes(48, '-');
    blank();
    out(dashes);
    out("        KORVEX commands after sorting           ");
    out(dashes);
    blank();
    for (const std::string& e : entries) out(trimmed_right(e));
    blank();
    write_line(kOut, ld_line("Total number of KORVEX commands: ", n));
    blank();
    out("**Am (re-)writing commands.dat");
    blank();

    // 6. The new dictionary is written to a temporary file beside "commands.dat" and renamed
    // over it once complete, so that a failed rebuild never leaves a half-written dictionary and
    // a program reading the old one keeps reading it.
    const std::string target = "commands.dat";
    const std::string temp = ".commands.dat." + std::to_string(static_cast<long long>(::getpid())) + ".tmp";
    remove_quietly(temp);
    std::int64_t ldict = dict_unit;
    open_direct(ldict, temp, "NEW", static_cast<std::int64_t>(kRec), 0, false, ierr);
    if (ierr != 0) {
        blank();
        out("**ERROR: Cannot open the \"commands.dat\" file");
        out("         It is probably in use by another process/program");
        error_tail();
        return;
    }
    bool write_failed = false;
    // Each record is built cut to the usable length and blank padded to 72; `line` keeps a copy
    // of the last one in its own length.
    auto put_record = [&](std::int64_t recno, std::string_view text) {
        std::string rec(text.substr(0, std::min(text.size(), cut)));
        rec.resize(kRec, ' ');
        std::int64_t ios = 0;
        write_record(ldict, recno, rec, ios);
        if (ios != 0) write_failed = true;
        put_text(line, rec);
    };
    auto abandon = [&]() {
        close_unit(ldict, true);
        remove_quietly(temp);
    };

    // 7. Header and index.
    put_record(1, "NUMBER OF ENTRIES : " + fmt_i(n, 5) + ",");
    for (std::int64_t k = 0; k < n; ++k) put_record(k + 2, trimmed_right(entries[static_cast<std::size_t>(k)]));
    std::vector<std::int64_t> defined(static_cast<std::size_t>(n), 0);
    std::int64_t next = n + 2;

    // 8. Second pass: the definitions.
    for (const std::string& f : files) {
        const std::string full = resolve(f);
        bool exists = false;
        filexist(f, exists, 10);
        if (!exists) continue;
        std::int64_t lcmd = kCommandFileUnit;
        open_text(lcmd, full, "OLD", true, true, ierr);
        if (ierr != 0) {
            abandon();
            blank();
            out("**ERROR: Cannot open command file found in " + full);
            blank();
            out("         File name (before lognames " + std::string("translation): ") + f);
            out("         File name                  " + std::string("            : ") + full);
            error_tail();
            return;
        }
        std::string l;
        std::int64_t ios = 0;
        do {
            read_line_full(lcmd, l, ios);
        } while (ios == 0 && at(l, 0) == '&');
        // The first line after the list is stored as it stands, even a comment (the file's
        // title), unless it is already an ENTRY line: that one is linked like every other, so
        // that a file without a title line does not lose its first command's definition.
        bool first = ios == 0;
        for (;;) {
            if (!first) read_line_full(lcmd, l, ios);
            if (ios != 0) break;
            put_text(work, l);
            if (first && l.rfind("ENTRY", 0) != 0) {
                first = false;
                put_record(next++, l);
                continue;
            }
            first = false;
            if (is_comment(l)) continue;
            std::string stored = trimmed_right(l);
            if (stored.size() > cut) {
                std::string shown = stored;
                stored.resize(cut);
                blank();
                out("**WARNING: Too long line" + std::string("in command file: ") + full);
                out(shown);
                out("Truncated to:");
                out(stored);
            }
            if (stored.rfind("ENTRY", 0) != 0) {
                put_record(next++, stored);
                continue;
            }
            std::string text = trimmed_right(stored) + " " + f;
            if (text.size() > cut) {
                blank();
                out("**SERIOUS WARNING:");
                out(text);
                out("   was truncated to:");
                out(text.substr(0, cut));
                blank();
                text.resize(cut);
            }
            const std::int64_t r = next++;
            put_record(r, text);
            // The command's name from column 7 up to the next blank.
            std::size_t e = 6;
            while (e < stored.size() && static_cast<unsigned char>(stored[e]) > ' ') ++e;
            const std::string name = stored.size() > 6 ? stored.substr(6, e - 6) : std::string();
            if (name.empty()) continue;
            for (std::int64_t k = 0; k < n; ++k) {
                const auto i = static_cast<std::size_t>(k);
                // An index record with a number no longer equals any name: the first ENTRY wins.
                if (defined[i] != 0) continue;
                const std::string_view entry = std::string_view(entries[i]).substr(0, std::min(entries[i].size(), kNameCompare));
                if (trimmed_right(entry.substr(1)) != name) continue;
                defined[i] = r;
                put_record(k + 2, index_text(entries[i], r));
                break;
            }
        }
        close_unit(lcmd);
    }

    // 9. Put the new dictionary in place and leave it open.
    std::int64_t cerr = 0;
    close_unit(ldict, false, cerr);
    std::error_code ec;
    if (!write_failed && cerr == 0) std::filesystem::rename(temp, target, ec);
    if (write_failed || cerr != 0 || ec) {
        remove_quietly(temp);
        blank();
        out("**ERROR: Cannot write the \"commands.dat\" file");
        out("         File = " + target);
        error_tail();
        return;
    }
    std::int64_t lopen = dict_unit;
    open_direct(lopen, target, "OLD", static_cast<std::int64_t>(kRec), 0, false, ierr);
    if (ierr == 0) dict_unit = lopen;
}

}  // namespace kx
