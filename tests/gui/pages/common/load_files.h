// What a page's Load must leave as it was: the bytes of every file of the working directory, taken
// before the press and compared after it; and the result pairs a test damages to see that the Load
// names them instead of reporting them loaded.
#pragma once

#include "page_workdir.h"
#include "store/project_file.h"
#include "shell/output_panel.h"

#include <FL/Fl_Text_Buffer.H>
#include <gtest/gtest.h>
#include <unistd.h>


#include <cstdint>
#include <cstring>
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


// Damages the result pair `pair` in turn as a full disk or another machine leaves it (its .img cut
// to nothing, to half an image and to all but half of its last image; its .hed cut short of one
// record; a header longer or shorter than its images' records; a directory in its place; a header that promises no image), presses the page's Load each time with `pressLoad` and
// checks that the Load fails with one alert naming the pair and changes no file; the pair is put
// back after each case.
template <class Press>
void expectEachDamageFailsLoad(const std::string& pair, Press pressLoad, KorvexOutput* panel,
                               std::vector<std::string>& alerts) {
    const std::uintmax_t record = pagetest::imageBytesOf(pair);
    const std::uintmax_t size = std::filesystem::file_size(pair + ".img");
    // nothing, half an image, all but half of the last image
    for (const std::uintmax_t cut : {std::uintmax_t{0}, record / 2, size - record / 2}) {
        SCOPED_TRACE(pair + ".img cut to " + std::to_string(cut));
        const std::string kept = pagetest::cutData(pair, cut);
        const auto before = pagetest::workFiles();
        alerts.clear();
        EXPECT_FALSE(pressLoad());
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pagetest::panelText(panel);
        ASSERT_EQ(alerts.size(), 1u) << testing::PrintToString(alerts);
        EXPECT_NE(alerts[0].find(pair + ".img"), std::string::npos) << alerts[0];
        EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
        pagetest::putBack(pair, kept);
    }
    // a header too short for its first record
    const std::string header = pagetest::fileBytes(pair + ".hed");
    std::filesystem::resize_file(pair + ".hed", 300);
    const auto before = pagetest::workFiles();
    alerts.clear();
    EXPECT_FALSE(pressLoad()) << pair << ".hed cut";
    EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pair << ".hed cut";
    ASSERT_EQ(alerts.size(), 1u) << pair << ".hed cut: " << testing::PrintToString(alerts);
    EXPECT_NE(alerts[0].find(pair), std::string::npos) << alerts[0];
    EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
    std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
    // a header whose records are not those of its images: a sparse file of 6 GiB behind its intact
    // first records (never read whole by the test either), or one cut to its first record
    const auto whole = pagetest::workFiles();
    for (const off_t size : {off_t{6} << 30, off_t{1024}}) {
        if (static_cast<off_t>(header.size()) <= size && size == 1024) continue;   // a single record
        SCOPED_TRACE(pair + ".hed made " + std::to_string(size) + " bytes long");
        ASSERT_EQ(::truncate((pair + ".hed").c_str(), size), 0);
        alerts.clear();
        EXPECT_FALSE(pressLoad());
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel));
        EXPECT_EQ(std::filesystem::file_size(pair + ".hed"), static_cast<std::uintmax_t>(size));
        std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
        ASSERT_EQ(alerts.size(), 1u) << testing::PrintToString(alerts);
        EXPECT_NE(alerts[0].find(pair + ".hed"), std::string::npos) << alerts[0];
        EXPECT_EQ(pagetest::changedFiles(whole), std::vector<std::string>{});
    }
    // a directory in the header's place
    std::filesystem::remove(pair + ".hed");
    std::filesystem::create_directory(pair + ".hed");
    alerts.clear();
    EXPECT_FALSE(pressLoad()) << pair << ".hed a directory";
    EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pair << ".hed a directory";
    EXPECT_EQ(alerts.size(), 1u) << pair << ".hed a directory: " << testing::PrintToString(alerts);
    EXPECT_NE(alerts.empty() ? std::string::npos : alerts[0].find(pair), std::string::npos)
        << testing::PrintToString(alerts);
    std::filesystem::remove(pair + ".hed");
    std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
    // a header that promises no image at all (IFOL -1)
    std::string none = header;
    const std::int32_t minusOne = -1;
    std::memcpy(&none[4], &minusOne, 4);
    std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << none;
    alerts.clear();
    EXPECT_FALSE(pressLoad()) << pair << ".hed without images";
    EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pair << ".hed without images";
    ASSERT_EQ(alerts.size(), 1u) << pair << ".hed without images: " << testing::PrintToString(alerts);
    EXPECT_NE(alerts[0].find(pair), std::string::npos) << alerts[0];
    std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
}

}  // namespace pagetest
