/*
 * Turns the page's settings into the ordered answers of three darmesk runs and keeps marked image
 * locations in text files. A list opens with a command word and the file to read, then adds a
 * value where the point group, a YES or the chosen option calls for one, so the order of the
 * pushes matters. Marks reach a list by file name: the interactive option passes the name and the
 * locations stay in the file.
 */
#include "pages/startup3d/select_answers.h"

#include "pages/common/marker_file.h"
#include "pages/common/page_keys.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

const char* const kRunSelfSearch = "selfSearch";
const char* const kRunSort = "sortExtractClassAverages";
const char* const kRunExtract = "selectClassAverages";

namespace {

std::string real(double v) { return ToString<double>(v); }

}  // namespace

std::vector<std::string> selfSearchAnswers(const SelectSettings& s, std::int32_t pointGroup) {
    std::vector<std::string> a = {"AR_SELF_SEARCH", s.input};
    if (pointGroup > 1) a.emplace_back(ToString<int>(pointGroup));
    a.push_back(real(s.angularIncrement));
    if (pointGroup > 1) a.push_back(real(s.betaStayAway));
    a.emplace_back("*");
    return a;
}

std::vector<std::string> sortAnswers(const SelectSettings& s) {
    std::vector<std::string> a = {"START_SORT", s.input};
    for (std::size_t i = 0; i < 3; ++i) {
        // An extra answer follows YES and none follows NO, so criteria on, off, on give YES,
        // value, NO, YES, value: five answers instead of six.
        a.emplace_back(s.criterion[i] ? "YES" : "NO");
        if (s.criterion[i]) a.push_back(real(s.keep[i]));
    }
    a.emplace_back("*");
    return a;
}

std::vector<std::string> extractAnswers(const SelectSettings& s, const std::string& sorted, const std::string& marksFile) {
    std::vector<std::string> a = {"START_EXTRACT", s.sort ? sorted : s.input};
    switch (s.option) {
    case ExtractOption::all:
        a.emplace_back("USE_ALL");
        break;
    case ExtractOption::range:
        a.emplace_back("RANGE");
        a.push_back(real(s.rangeMin) + std::string(",") + real(s.rangeMax));
        break;
    case ExtractOption::random:
        a.emplace_back("RANDOM");
        a.push_back(pageKeyWhole(clampSeed(s.seed)));
        a.push_back(real(s.howMany));
        break;
    case ExtractOption::interactive:
        a.emplace_back("PLT_FILE");
        a.push_back(marksFile);
        break;
    case ExtractOption::none:
        break;
    }
    a.emplace_back("*");
    return a;
}

std::string galleryMarksFile(const SelectSettings& s, const std::string& sortAppendix) {
    return s.input + (s.sort ? sortAppendix : std::string()) + ".plt";
}

std::string extractionMarksFile(const SelectSettings& s, const std::string& sorted) {
    return (s.sort ? sorted : s.input) + ".plt";
}

bool writeMarksFile(const std::string& name, std::vector<int> locations) {
    // The list comes by value, so sorting it leaves the caller's marks as they were. std::unique
    // drops equal neighbours only, hence the sort first: 5, 2, 5 becomes 2, 5, 5 and is written as
    // 2 and 5.
    if (name.empty()) return false;
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    std::string text;
    for (int loc : locations) text += std::to_string(loc) + "\n";
    // The shared marker writer: a new file beside the old one, renamed over it, so that a failed
    // write leaves the old list whole and no name planted beside it is written through.
    return writeMarkerFile(name, text);
}

std::optional<std::vector<int>> readMarksFile(const std::string& name) {
    std::string text;
    if (name.empty() || readMarkerFile(name, text) != FileFault::none) return std::nullopt;
    std::vector<int> locations;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // strtol sets errno on overflow but does not clear it, so one bad line would otherwise
        // spoil those after it. A line without a number gives 0 and fails v >= 1.
        errno = 0;
        const long v = std::strtol(line.c_str(), nullptr, 10);
        if (errno == 0 && v >= 1 && v <= 2147483647L) locations.push_back(static_cast<int>(v));
    }
    return locations;
}

std::string marksFileRefusal(const std::string& name) { return "Error opening file: " + name; }
