// Stored-defaults files ("_" + program + ".dff"): "code: value" lines the dialogue reads as the
// stored answers of its questions.
#include "shell/defaults_file.h"

#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "store/project_lock.h"
#include "shell/utilities.h"

namespace {

// The text before the first ":"; a line without one names no code.
bool lineOfKey(const std::string& line, const std::string& key) {
    const std::size_t colon = line.find(':');
    return colon != std::string::npos && std::string_view(line).substr(0, colon) == key;
}

}  // namespace

bool writeDefaultFile(const std::string& file, const std::string& key, const std::string& value) {
    if (file.empty() || key.empty() || value.empty()) return false;
    // A code holding ":" could not be found again; a line end would split the entry.
    if (key.find_first_of(":\n") != std::string::npos || value.find('\n') != std::string::npos) return false;
    std::vector<std::string> lines;
    if (readTextLines(file, lines) == LinesRead::failed) return false;
    std::erase_if(lines, [&](const std::string& l) { return lineOfKey(l, key); });
    lines.push_back(key + ": " + value);
    return replaceFileContents(file, joinLines(lines), ".default_temp");
}

std::string readDefaultFile(const std::string& file, const std::string& key) {
    if (file.empty() || key.empty()) return "";
    std::vector<std::string> lines;
    if (readTextLines(file, lines) != LinesRead::ok) return "";
    for (const std::string& l : lines) {
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos) continue;
        std::string name = l.substr(0, colon);
        trim(name);
        if (name != key) continue;
        std::string value = l.substr(colon + 1);
        const std::size_t bang = value.find('!');
        if (bang != std::string::npos) value.resize(bang);
        trim(value);
        return value;
    }
    return "";
}
