// What a page's Load must leave as it was: the bytes of every file of the working directory, taken
// before the press and compared after it; and the result pairs a test damages to see that the Load
// names them instead of reporting them loaded.
#pragma once

#include "project/project_file.h"
#include "shell/output_panel.h"

#include <FL/Fl_Text_Buffer.H>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pagetest {

// The bytes of every regular file under `dir` (not through links), by path relative to it.
inline std::map<std::string, std::string> workFiles(const std::filesystem::path& dir = ".") {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->is_symlink()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::relative(it->path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The files of `before` that are gone or no longer hold the same bytes (a new file may come).
inline std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                             const std::filesystem::path& dir = ".") {
    const auto now = workFiles(dir);
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != bytes) changed.push_back(name);
    }
    return changed;
}

// The pairs the project file's values name (the first word before a comma), whose header is in the
// working directory, without those of `inputs`.
inline std::vector<std::string> namedPairs(const std::string& project, const std::set<std::string>& inputs = {}) {
    std::set<std::string> names;
    std::ifstream in(project);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value = value.substr(0, value.find(','));
        const auto from = value.find_first_not_of(" \t"), to = value.find_last_not_of(" \t\r");
        if (from == std::string::npos) continue;
        value = value.substr(from, to - from + 1);
        if (value.size() > 4 && value.compare(value.size() - 4, 4, ".hed") == 0) value.resize(value.size() - 4);
        if (!inputs.count(value) && std::filesystem::is_regular_file(value + ".hed") &&
            std::filesystem::is_regular_file(value + ".img"))
            names.insert(value);
    }
    return {names.begin(), names.end()};
}

// The data file of pair `base` cut to `bytes` (its bytes before the cut are given back).
inline std::string cutData(const std::string& base, std::uintmax_t bytes) {
    const std::string file = base + ".img";
    std::ifstream in(file, std::ios::binary);
    std::string kept(std::istreambuf_iterator<char>(in), {});
    std::filesystem::resize_file(file, bytes);
    return kept;
}

inline void putBack(const std::string& base, const std::string& bytes) {
    std::ofstream(base + ".img", std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of one image of pair `base` as its header gives them (record 1: rows in word 13,
// columns in word 14, the type in word 15).
inline std::uintmax_t imageBytesOf(const std::string& base) {
    std::ifstream in(base + ".hed", std::ios::binary);
    std::string record(1024, '\0');
    in.read(record.data(), static_cast<std::streamsize>(record.size()));
    std::int32_t w[256];
    std::copy(record.data(), record.data() + sizeof w, reinterpret_cast<char*>(w));
    const std::string type(record.data() + 14 * 4, 4);
    const int size = type == "PACK" ? 1 : type == "INTG" ? 2 : type == "COMP" ? 8 : 4;
    return static_cast<std::uintmax_t>(w[12] > 0 ? w[12] : 1) * static_cast<std::uintmax_t>(w[13] > 0 ? w[13] : 1) *
           static_cast<std::uintmax_t>(size);
}

// The text of a print-out panel.
inline std::string panelText(KorvexOutput* panel) {
    if (!panel) return {};
    char* t = panel->buffer()->text();
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

inline bool reportsLoaded(KorvexOutput* panel) {
    return panelText(panel).find("Successfully loaded previous results.") != std::string::npos;
}

inline bool reportsLoadFailed(KorvexOutput* panel) {
    return panelText(panel).find("Loading old results failed.") != std::string::npos;
}

}  // namespace pagetest
