/*
 * Splits the text of a defaults file at line feeds and each line into key and value;
 * autoValuesEntries feeds its pieces to autoValuesLine and drops lines with an empty key.
 */
#include "shell/auto_line.h"

#include <algorithm>

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

void autoValuesLine(const std::string& line, std::string& key, std::string& value) {
    const std::size_t end = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
    const std::size_t colon = line.find(':');
    const std::size_t bang = line.find('!');
    if (colon >= end) {
        key.assign(line, 0, end);
        value.assign(line, 0, std::min(bang, end));
    } else {
        key.assign(line, 0, colon);
        // A "!" ahead of the colon belongs to the key and turns off the comment cut: "A!B: 5 ! x"
        // gives key "A!B" and value "5 ! x".
        const std::size_t stop = bang < colon ? end : std::min(bang, end);
        value.assign(line, colon + 1, stop - colon - 1);
    }
    std::size_t a = 0, b = value.size();
    while (a < b && white(value[a])) ++a;
    while (b > a && white(value[b - 1])) --b;
    value = value.substr(a, b - a);
}

std::map<std::string, std::string> autoValuesEntries(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::string key, value;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        autoValuesLine(text.substr(start, end - start), key, value);
        if (!key.empty()) entries[key] = value;
        // A final line feed leaves start at the text's size, so no extra empty line follows.
        start = end + 1;
    }
    return entries;
}
