/*
 * Turns the print-outs of opslist and opsearch, and the keys pressed in the command field, into
 * plain values for the page to act on; it touches no widget and no file. A print-out is split into
 * lines by textLines, a line into words, and usableCommandLine decides whether those words count
 * as a command. The two look-up readers stop at the first line that settles the matter, while
 * readFullName reads on and lets a later line replace an earlier one. Rows are given as indices,
 * with -1 for none, and scroll positions in pixels.
 */
#include "command/command_list.h"

#include "command/question_records.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    std::size_t e = s.size();
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::vector<std::string> lineWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool usableCommandLine(const std::vector<std::string>& words) {
    if (words.size() < 2) return false;
    if (words[1] == "none") return false;
    if (words[1] == "misc" && words.size() > 2 && words[2] == "varsden") return false;
    return true;
}

std::vector<CommandEntry> readCommandList(const std::string& printOut) {
    std::vector<CommandEntry> list;
    for (const std::string& line : textLines(printOut, false)) {
        std::vector<std::string> words = lineWords(line);
        // An entry that gets in has at least two words, so the name at index 0 can be read without
        // a check; the program at index 2 may still be absent.
        if (usableCommandLine(words)) list.push_back(std::move(words));
    }
    return list;
}

// The text "display-image" gives "DISPLAY". Text that starts with "-" gives an empty key, which
// firstRowWithPrefix finds in row 0 of a list that is not empty.
std::string scrollKeyOf(const std::string& text) {
    std::string key = text;
    // The cast keeps toupper defined for bytes above 127, which a signed char would hand on as
    // negative numbers.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t dash = key.find('-');
    if (dash != std::string::npos) key.erase(dash);
    return key;
}

int firstRowWithPrefix(const std::vector<std::string>& names, const std::string& key) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (startsWith(names[i], key)) return static_cast<int>(i);
    return -1;
}

LookupOutcome readLookup(const std::string& printOut, const std::string& fieldText) {
    LookupOutcome out;
    const std::vector<std::string> lines = textLines(printOut, false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = trimmed(lines[i]);
        if (startsWith(line, "#")) {
            line = trimmed(line.substr(1));
            // A "#" that stands alone takes its key from the following line; as the last line it
            // leaves the key empty.
            if (line.empty()) line = i + 1 < lines.size() ? trimmed(lines[i + 1]) : std::string();
            out.kind = LookupOutcome::Scroll;
            out.scrollKey = scrollKeyOf(line);
            return out;
        }
        // An empty text is a prefix of any line, so without the first test the first line would
        // end the look-up as a scroll.
        if (!fieldText.empty() && startsWith(line, fieldText)) {
            out.kind = LookupOutcome::Scroll;
            out.scrollKey = scrollKeyOf(line);
            return out;
        }
        if (startsWith(line, "Unknown command")) {
            out.kind = LookupOutcome::Unknown;
            return out;
        }
        // Fill is reached only by a line that does not begin with the typed text in the same case,
        // for example "disp" answered by a line that starts with "DISPLAY-IMAGE".
        const std::vector<std::string> words = lineWords(line);
        if (!usableCommandLine(words)) continue;
        out.kind = LookupOutcome::Fill;
        out.name = words[0];
        return out;
    }
    return out;
}

SingleLookup readSingleLookup(const std::string& printOut) {
    SingleLookup out;
    for (const std::string& raw : textLines(printOut, false)) {
        const std::string line = trimmed(raw);
        if (startsWith(line, "#") || startsWith(line, "Unknown command")) {
            out.refused = true;
            return out;
        }
        std::vector<std::string> words = lineWords(line);
        if (!usableCommandLine(words)) continue;
        out.found = true;
        out.entry = std::move(words);
        return out;
    }
    return out;
}

std::string readFullName(const std::string& printOut) {
    std::string name;
    for (const std::string& raw : textLines(printOut, false)) {
        const std::string line = trimmed(raw);
        if (startsWith(line, "#")) continue;
        // The message ends the reading, but a name found above it is still returned.
        if (startsWith(line, "Unknown command")) break;
        const std::vector<std::string> words = lineWords(line);
        if (usableCommandLine(words)) name = words[0];
    }
    return name;
}

int chooseByText(const std::vector<CommandEntry>& commands, const std::string& text) {
    // Exact names are tried over the whole list first. With "PLOT" before "PLOT-ALL", the text
    // "PLOT-ALL" gives index 1, although "PLOT" is a prefix of it and comes earlier.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (!commands[i].empty() && commands[i][0] == text) return static_cast<int>(i);
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (!commands[i].empty() && startsWith(text, commands[i][0])) return static_cast<int>(i);
    return -1;
}

ListMove moveInList(ListKey key, int offset, int rowHeight, const std::vector<std::string>& names,
                    const std::string& fieldText, const std::string& selectedName, int visibleHeight) {
    ListMove move;
    const int rows = static_cast<int>(names.size());
    if (rows == 0 || rowHeight <= 0) return move;
    // The row at the top edge of the view: offset 60 with rows of 25 pixels gives row 2.
    const int k = offset / rowHeight;
    const auto rowOf = [&](const std::string& name) {
        for (int i = 0; i < rows; ++i)
            if (names[static_cast<std::size_t>(i)] == name) return i;
        return -1;
    };
    // The arrows step from the selected row while the field still shows its name; after other
    // typing they step from the row at the top of the view.
    const bool onSelected = !selectedName.empty() && fieldText == selectedName;
    int target = -1;
    switch (key) {
    case ListKey::Up:
        if (onSelected) {
            const int at = rowOf(selectedName);
            if (at > 0) target = at - 1;
        } else {
            target = k > 0 ? std::min(k - 1, rows - 1) : 0;
        }
        break;
    case ListKey::Down:
        if (onSelected) {
            const int at = rowOf(selectedName);
            if (at >= 0 && at < rows - 1) target = at + 1;
        } else {
            // At offset 0 Down takes row 0 itself, so that entering the list from the top does not
            // skip the first command.
            target = offset == 0 ? 0 : std::min(k + 1, rows - 1);
        }
        break;
    case ListKey::PageUp:
    case ListKey::PageDown: {
        // The page keys stop at the ends of the list.
        const int last = std::max(0, rows * rowHeight - std::max(0, visibleHeight));
        // With 40 rows of 25 pixels and 300 visible, last is 700: PageDown from row 20 asks for
        // 750 and gets 700.
        int next = (key == ListKey::PageUp ? k - 10 : k + 10) * rowHeight;
        next = std::clamp(next, 0, last);
        move.scroll = true;
        move.offset = next;
        return move;
    }
    }
    if (target < 0) return move;
    move.scroll = true;
    move.target = target;
    move.offset = target * rowHeight;
    return move;
}
