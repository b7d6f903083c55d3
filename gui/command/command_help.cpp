/*
 * Finds help text in line-based files where a header beginning "C-" or "C_" opens a block. getHelp
 * takes a line that gives both a code and a file and reads that one file; commandHelpBody searches
 * a directory for a command's block, and commandHelpText puts a title above such a body. The two
 * searches differ in how they match a header, treat blank lines and end a block. Nothing is kept
 * between calls, so files are read afresh.
 */
#include "command/command_help.h"

#include "shell/file_door.h"

#include <FL/filename.H>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Stopping e at b turns an all-blank string into an empty one. The casts matter because
// std::isspace is undefined for negative char values.
std::string trimmed(const std::string& s) {
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    std::size_t e = s.size();
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    // The size test comes first: with a shorter s the unsigned subtraction would wrap and compare
    // would throw.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A block header: "C-" or "C_" in columns 1 and 2.
bool isHeader(const std::string& line) {
    return line.size() >= 2 && line[0] == 'C' && (line[1] == '-' || line[1] == '_');
}

// The code a header names: from column 3 up to a "--", else through a "-HELP", else up to the
// first blank.
std::string headerCode(const std::string& line) {
    const std::string rest = line.substr(2);
    std::size_t end = rest.find("--");
    if (end == std::string::npos) {
        end = rest.find("-HELP");
        if (end != std::string::npos) {
            // Keeps the suffix in the code: "C-ABC-HELP text" gives "ABC-HELP", while
            // "C-ABC--text" gives "ABC".
            end += 5;
        } else {
            end = 0;
            while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
        }
    }
    return rest.substr(0, end);
}

bool isEndLine(const std::string& line) { return line.size() >= 5 && line.compare(2, 3, "END") == 0; }

std::string withoutCarriageReturns(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

}  // namespace

std::string getLabel(const std::string& helpLine) {
    const std::size_t colon = helpLine.find(':');
    if (colon == std::string::npos) return {};
    return helpLine.substr(0, colon);
}

std::string getHelp(const std::string& helpLine) {
    const std::size_t colon = helpLine.find(':');
    const std::size_t comma = helpLine.find(',');
    if (colon == std::string::npos && comma == std::string::npos) return {};
    // The code ends at the first "," before the ":" (a "," inside the path is part of the path).
    std::size_t codeEnd = colon == std::string::npos ? comma : colon;
    // In "ABC-HELP, info: /d/a,b.icm" the comma at 8 precedes the colon at 14, so the code is
    // "ABC-HELP" and the path keeps its comma.
    if (comma != std::string::npos && comma < codeEnd) codeEnd = comma;
    const std::string code = trimmed(helpLine.substr(0, codeEnd));
    const std::string file = colon == std::string::npos ? helpLine : trimmed(helpLine.substr(colon + 1));
    if (code.empty() || file.empty()) return {};
    std::vector<std::string> lines;
    if (readFileLines(file, lines) != FileFault::none) return {};
    std::size_t at = 0;
    bool open = false;
    while (at < lines.size()) {
        const std::string line = rtrimmed(lines[at++]);
        if (isHeader(line) && headerCode(line) == code) {
            open = true;
            break;
        }
    }
    if (!open) return {};
    // No newline follows the 80 blanks, so the first text line continues after them. A block
    // without text still returns them, which tells it from the empty result of a failed lookup.
    std::string result(80, ' ');
    while (at < lines.size()) {
        const std::string line = rtrimmed(lines[at++]);
        if (line.empty() || line[0] != 'C' || isEndLine(line)) break;
        result += line.substr(1);
        result += "\n";
    }
    return result;
}

std::vector<std::string> numericDirectoryList(const std::string& directory) {
    std::vector<std::string> names;
    dirent** list = nullptr;
    // Numeric order puts "a2" before "a10"; commandHelpBody depends on it when several files hold
    // the same header.
    const int n = fl_filename_list(directory.c_str(), &list, fl_numericsort);
    if (n <= 0 || !list) return names;
    for (int i = 0; i < n; ++i) names.emplace_back(list[i]->d_name);
    fl_filename_free_list(&list, n);
    return names;
}

// The first matching file wins and unreadable ones are passed over. nullopt means no header was
// found; an empty string means a block without text.
std::optional<std::string> commandHelpBody(const std::string& directory, const std::string& name) {
    const std::string key = "C-" + name + "-HELP";
    for (const std::string& entry : numericDirectoryList(directory)) {
        if (!endsWith(entry, ".icm") && !endsWith(entry, ".ICM")) continue;
        std::vector<std::string> lines;
        if (readFileLines(directory + "/" + entry, lines) != FileFault::none) continue;
        std::size_t at = 0;
        bool found = false;
        while (at < lines.size()) {
            const std::string line = withoutCarriageReturns(lines[at++]);
            if (line.empty()) continue;
            // Only the start of the line is compared, so text after the key is accepted and
            // dropped.
            if (line.compare(0, key.size(), key) == 0) {
                found = true;
                break;
            }
        }
        if (!found) continue;
        std::string body;
        while (at < lines.size()) {
            const std::string line = withoutCarriageReturns(lines[at++]);
            if (line.empty()) continue;
            // Unlike in getHelp, a line without a leading C doesn't end the block; it is kept
            // minus its first character.
            if (line.compare(0, 5, "C-END") == 0) break;
            body += "   " + trimmed(line.substr(1)) + "\n";
        }
        return body;
    }
    return std::nullopt;
}

std::string commandHelpText(const std::string& name, const std::string& body) {
    return "\n\n   KORVEX HELP - " + name + "\n\n" + body;
}
