/*
 * Finds the directory for the local scratch file by scanning the logical-name file from the top,
 * and works out what the scratch field should hold. The lookup answers with an empty string
 * whether the file name is empty, the file cannot be read or no line is usable, and
 * scratchFieldOnYes takes an empty directory as the sign to leave the field alone.
 */
#include "pages/common/scratch_file.h"

#include "shell/file_door.h"
#include "shell/utilities.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace {

constexpr std::size_t kLognamesLimit = std::size_t{1} << 20;

// Only `text` is folded, so `lowerPrefix` must already be in lower case; a capital in it would
// never match.
bool startsWithNoCase(const std::string& text, const std::string& lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i]) return false;
    return true;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string localScratchDirectory(const std::string& lognamesFile, const std::string& root) {
    if (lognamesFile.empty()) return {};
    // A file of a few logical names: a regular file, within the bounds of a small text file.
    std::vector<std::string> lines;
    if (readFileLines(lognamesFile, lines, kLognamesLimit) != FileFault::none) return {};
    static const std::string kLocal = "local:";
    static const std::string kRoot = "$korvex_root";
    for (const std::string& line : lines) {
        if (!startsWithNoCase(line, kLocal)) continue;
        std::string value = trimmed(line.substr(line.find(':') + 1));
        // With root "/opt/k", the line "LOCAL: $Korvex_Root/scr/ " gives "$Korvex_Root/scr" here
        // and "/opt/k/scr" below. A value of "/" alone becomes empty and its line is skipped.
        if (!value.empty() && (value.back() == '/' || value.back() == '\\')) value.pop_back();
        if (value.empty()) continue;
        const std::string path = startsWithNoCase(value, kRoot) ? root + value.substr(kRoot.size()) : value;
        if (isDirectory(path)) return path;
    }
    return {};
}

std::string localScratchFile() {
    const std::string file = returnLognamesFile();
    if (file.empty()) return {};
    return localScratchDirectory(file, returnKorvexRootPath());
}

std::string proposedScratchName(const std::string& directory, const std::string& prefix, long pid) {
    return directory + "/" + prefix + "_scr_" + std::to_string(pid) + "_";
}

std::string scratchFieldOnYes(const std::string& field, const std::string& directory, const std::string& proposed) {
    if (directory.empty()) return field;
    if (field.empty()) return proposed;
    // The size test keeps a field that is exactly the directory. With directory "/scr", a field
    // "/scr/a_scr_7_" gives way to the new proposal, so a name with an earlier process id does not
    // stay.
    if (field.size() > directory.size() && field.compare(0, directory.size(), directory) == 0) return proposed;
    return field;
}
