// The front end's settings file: "KEY: value" lines in ".korvex_gui_settings" in the home directory.
#include "shell/settings.h"

#include <vector>

#include "store/project_lock.h"
#include "shell/utilities.h"

namespace {

std::string settingsPath() { return guiSettingsPath(); }

bool beginsWith(const std::string& line, const std::string& key) { return line.compare(0, key.size(), key) == 0; }

}  // namespace

std::string guiSettingsPath() { return returnHomePath() + "/.korvex_gui_settings"; }

std::string readValueFromGuiSettings(const std::string& key) {
    if (key.size() < 2 || key.compare(key.size() - 2, 2, ": ") != 0) return "";
    std::vector<std::string> lines;
    if (readTextLines(settingsPath(), lines) != LinesRead::ok) return "";
    for (const std::string& line : lines) {
        if (beginsWith(line, key)) return line.substr(key.size());
    }
    return "";
}

void writeValuesToGuiSettings(const std::string& key, const std::string& value) {
    std::string k = key;
    if (k.empty() || k.back() != ':') k += ':';
    // A line feed would make up further settings lines; such a value is not stored.
    if (k.find('\n') != std::string::npos || value.find('\n') != std::string::npos) return;
    const std::string path = settingsPath();
    std::vector<std::string> lines;
    if (readTextLines(path, lines) == LinesRead::failed) {
        // The file is there but cannot be read: rewriting it would lose the other settings.
        return;
    }
    const std::string line = k + " " + value;
    bool replaced = false;
    for (std::string& l : lines) {
        if (beginsWith(l, k)) {
            l = line;
            replaced = true;
            break;
        }
    }
    if (!replaced) lines.push_back(line);
    (void)replaceFileContents(path, joinLines(lines), ".korvex_gui_settings_temp");
}
