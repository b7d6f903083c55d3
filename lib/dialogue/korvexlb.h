// The command dictionary "commands.dat": look-up of commands by abbreviation and the rebuild of
// the dictionary from the installation's command files.
//
// The dictionary is a direct-access file of 72-character records (exactly 72 bytes each, no line
// ends), record numbers from 1:
//   record 1         "NUMBER OF ENTRIES : " and the entry count n in columns 21-25 (I5), then ","
//   records 2..n+1   the index, in ascending character order: "&" and the command name from
//                    column 2; a command with a definition has the record number of its ENTRY
//                    record right after the name (I5), then ","
//   records n+2..    the definition lines of the command files, comments left out except each
//                    file's first line after its list (its title); an ENTRY record is the
//                    trimmed "ENTRY <name> <kind> ..." line, a blank and the command file's name
//                    as the driver file lists it
// A command file (".icm") begins with its list of "&NAME" lines; the rest are definition lines
// and comments ("C ", "C*", "C-", "CC", "C<tab>"); the help texts are comment blocks "C-NAME-HELP"
// ... "C-END". The driver file names one command file per line (logical names allowed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// Record length of the dictionary in characters.
inline constexpr std::int64_t kDictRecordLength = 72;
// Most commands one dictionary holds.
inline constexpr std::int64_t kDictMaxCommands = 1000;
// Longest index entry text ("&" and the name).
inline constexpr std::int64_t kDictEntryLength = 32;
// Most dashes in a command name or an abbreviation.
inline constexpr std::int64_t kDictMaxDashes = 5;

// Looks the abbreviation `cmd` up in the second dictionary (unit `lun2com`, 0 for none) and then
// in the installed one (unit `luncom`); both open for direct access. Result in
// pointer[nestlevel - 1] (nesting levels count from 1):
//   > 0  found with a definition: the record number of its ENTRY record; ifile[nestlevel - 1] :=
//        the unit it was found in; cmd := full name
//   -1   found, no definition; cmd := full name
//   -2   the abbreviation matches more than one command and none of them exactly; cmd unchanged
//    0   not found (also for a dictionary that cannot be read)
// A name that equals `cmd` exactly is chosen even when `cmd` is also a prefix of other names.
// `line` (at least 72 characters) holds the last record read on return. Prints nothing.
void gentry(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& line,
            std::string& cmd, std::span<std::int64_t> pointer, std::span<std::int64_t> ifile,
            const std::int64_t& nestlevel);

// found := whether the abbreviation matches the full command name: an empty abbreviation and "*"
// match every name, "*text" every name containing text, otherwise dash-separated words, each a
// prefix of the name's word at the same place (an empty word matches anything). Upper-cases
// `abbrev` in place. More than 5 dashes in the abbreviation: no match, silently; in the name: no
// match and " **ERROR: Too many dashes in command" on unit 6.
void matchcom(std::string& abbrev, std::string_view name, bool& found);

// Rebuilds "commands.dat" in the working directory. `mode` "KORVEX" (six characters, blank
// padded) rebuilds the installed dictionary on unit `luncom` from the installation driver file
// ("driver_unx.drv" in the working directory); any other mode a local dictionary on unit
// `lun2com` (89 when below 1) from "driver.drv". `line` and `reclen` (72) are the record text
// and its usable length, `work` (at least 80 characters) the buffer for command-file lines; both
// keep their sizes. The dictionary unit is closed first. The new dictionary is built in a
// temporary file and renamed over "commands.dat" only when complete; on success it is left open
// for direct access on the dictionary unit (or the next free one), whose number is written back
// into `luncom` or `lun2com`. On any error the print-out explains it, the dictionary unit stays
// closed and an existing "commands.dat" is left untouched.
void regenerate(std::int64_t& luncom, std::int64_t& lun2com, std::string& line,
                const std::int64_t& reclen, std::string& work, const std::string& mode);

}  // namespace kx
