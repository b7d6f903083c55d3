// The command look-up of opsearch, which opslist shares: the installed command dictionary
// "kx:commands.dat" read index entry by index entry, and the result line of one command.
//
// A result line is one blank, the command's full name, a blank, the program's directory, a
// blank, the program and a blank followed by the upper-case arguments, trailing blanks dropped:
//   " FX2FX fx2fx fx2fx"
// The directory is the part of the program path between its second-to-last "/" (or its start)
// and its last "/", empty without a "/"; the program the part between its last "/" (or its start)
// and its last "." after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// Longest abbreviation opsearch takes, in characters.
inline constexpr std::size_t kAbbreviationLength = 80;

// The installed dictionary, open read-only for direct access.
struct CommandDictionary {
    std::int64_t unit = 0;
    std::int64_t entries = 0;  // the index is records 2 .. entries + 1
    std::string file;          // the resolved file name
};

// Opens "kx:commands.dat" and reads its entry count. A dictionary that cannot be opened, whose
// first record holds no entry count, or that ends inside its index ends the program with
// status 1 after the message.
void open_command_dictionary(CommandDictionary& dict);
void close_command_dictionary(CommandDictionary& dict);

// One index entry as the look-up programs see it.
struct CommandIndexEntry {
    enum class Kind {
        single_word,  // no definition number: a name only
        interactive,  // a definition whose first record marks the command INTERACTIVE
        skipped,      // a definition number that is unreadable, points nowhere, or not interactive
    };
    Kind kind = Kind::skipped;
    // single_word: the record's text from column 2 up to its first blank, however long;
    // interactive: the same, cut to 31 characters.
    std::string name;
    std::string record;  // the index record itself
};

// Index entry `record` (2 .. entries + 1). A record that cannot be read is skipped.
CommandIndexEntry read_command_index_entry(const CommandDictionary& dict, std::int64_t record);

// The result line of the command `full_name`, located by name among all index entries: false,
// and `line` empty, when the look-up finds no definition for it.
bool command_result_line(const CommandDictionary& dict, const std::string& full_name, std::string& line);

// The result line of a name, a program path and its arguments.
std::string result_line(std::string_view name, std::string_view program_path, std::string_view arguments);

// Looks the abbreviation up among the interactive commands and prints the one line of opsearch:
// "  " and the result line for one match, " # " and the first match's result line for several,
// " Unknown command" for none.
void opsearch(const std::string& abbreviation);

}  // namespace kx
