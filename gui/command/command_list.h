// The command list and the look-up of the command page as plain rules: the list read from the
// print-out of opslist, the answer of opsearch for typed text, the keys that move through the list
// and the choice by Enter.
#pragma once

#include <string>
#include <vector>

using CommandEntry = std::vector<std::string>;   // name, directory, program, flag, option

// The words of a line (runs of white space separate them; leading and trailing ones are dropped).
std::vector<std::string> lineWords(const std::string& line);

// Whether a line of opslist or opsearch names a command that can run: at least two words, the
// directory not "none", and not the "misc"/"varsden" entry.
bool usableCommandLine(const std::vector<std::string>& words);

// The command list from the print-out of opslist, in its order.
std::vector<CommandEntry> readCommandList(const std::string& printOut);

// What the look-up does with the print-out of opsearch for the field's text.
struct LookupOutcome {
    enum Kind {
        Nothing,      // end of the print-out without a decision
        Scroll,       // scroll the list to the first row beginning with `scrollKey`
        Fill,         // a unique match: the field, `selectedName` and the command string become `name`
        Unknown,      // opsearch knows no such command
    } kind = Nothing;
    std::string scrollKey;   // upper-cased text before the first "-"
    std::string name;
};
LookupOutcome readLookup(const std::string& printOut, const std::string& fieldText);

// The key of a scroll step: the text upper-cased and cut at its first "-".
std::string scrollKeyOf(const std::string& text);

// The first row whose name begins with the key, -1 when none.
int firstRowWithPrefix(const std::vector<std::string>& names, const std::string& key);

// The command that a full name from `loadCommand` or `returnFullCommand` finds in the print-out of
// opsearch.
struct SingleLookup {
    bool refused = false;          // several matches or unknown
    bool found = false;
    CommandEntry entry;
};
SingleLookup readSingleLookup(const std::string& printOut);
// The full name that `returnFullCommand` takes from the print-out: the last usable line's name.
std::string readFullName(const std::string& printOut);

// The entry that Enter chooses for the field's text: an entry named exactly like the text, else
// the first entry whose name is a prefix of the text; -1 when none.
int chooseByText(const std::vector<CommandEntry>& commands, const std::string& text);

// The keys that move through the list.
enum class ListKey { Up, Down, PageUp, PageDown };
struct ListMove {
    bool scroll = false;
    int offset = 0;      // the new scroll offset (pixels)
    int target = -1;     // the row to select, -1 for none (page keys select nothing)
};
// `offset` is the list's scroll position, `rowHeight` its row height, `names` the rows' names. The
// page keys stop at the ends of the list.
ListMove moveInList(ListKey key, int offset, int rowHeight, const std::vector<std::string>& names,
                    const std::string& fieldText, const std::string& selectedName, int visibleHeight);
