// The working directory of a page's window test: a fresh folder under /tmp, entered for the test
// and named as the project's working directory, the build root as KORVEX_ROOT (where the stand-ins
// and their defaults files are installed) and a project file that starts as a single-particle
// project. Leaving restores the folder the test came from, removes the fresh one and clears the
// globals it set. Beside it, the answers a stand-in took, read from its transcript there.
#pragma once

#include "../../../standins/standin_log.h"
#include "shell/globals.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace pagetest {

class PageWorkDir {
public:
    // `tag` names the folder (/tmp/kx_<tag>_XXXXXX); `lines` are the project file's first lines.
    PageWorkDir(const std::string& tag, const std::string& prefix, const std::string& project,
                const std::string& lines = "0000_SINGLE_PARTICLES_ANALYIS:\n") {
        std::string pattern = "/tmp/kx_" + tag + "_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        base_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(base_);
        iCWD = base_ + "/";
        const char* root = std::getenv("KX_TEST_ROOT");
        ::setenv("KORVEX_ROOT", root ? root : KX_INSTALL_ROOT, 1);
        iPrefix = prefix;
        projectFile = project;
        std::ofstream(projectFile) << lines;
    }
    ~PageWorkDir() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(base_, ignored);
        iPrefix.clear();
        projectFile.clear();
        iCWD.clear();
    }
    PageWorkDir(const PageWorkDir&) = delete;
    PageWorkDir& operator=(const PageWorkDir&) = delete;

    const std::string& path() const { return base_; }

private:
    std::string base_;
    std::filesystem::path old_;
};

// The transcript of stand-in `name` in the working directory.
inline std::vector<standinlog::Run> standinRuns(const std::string& name) {
    return standinlog::read(".standin_" + name + ".log");
}

// The answers of every run of stand-in `name`, oldest run first, each run's in the order taken;
// with `withCodes` each as "CODE: answer".
inline std::vector<std::vector<std::string>> standinAnswers(const std::string& name, bool withCodes = false) {
    std::vector<std::vector<std::string>> lists;
    for (const standinlog::Run& run : standinRuns(name)) {
        lists.emplace_back();
        for (const auto& [code, answer] : run.answers) lists.back().push_back(withCodes ? code + ": " + answer : answer);
    }
    return lists;
}

inline int standinRunCount(const std::string& name) { return static_cast<int>(standinRuns(name).size()); }

// The lines of page `page`'s keys ("PAGE_07_…") in a project file, in their order.
inline std::vector<std::string> pageLines(const std::string& file, int page) {
    const std::string prefix = std::string("PAGE_") + (page < 10 ? "0" : "") + std::to_string(page) + "_";
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
}

}  // namespace pagetest
