// The working directory of a page's window test: a fresh folder under /tmp, entered for the test
// and named as the project's working directory, the build root as KORVEX_ROOT (where the stand-ins
// and their defaults files are installed) and a project file that starts as a single-particle
// project. Leaving restores the folder the test came from, removes the fresh one and clears the
// globals it set. Beside it, the answers a stand-in took, read from its transcript there.
#pragma once

#include "../../../standins/standin_log.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The bytes of a file ("" when it cannot be read).
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int standinRunCount(const std::string& name) { return static_cast<int>(standinRuns(name).size()); }

// The ranks the runs of stand-in `name` recorded ("@RANK: r"), ascending. Ranks write the one
// transcript at the same time, so only these lines (each written whole) are told apart.
inline std::vector<int> standinRanks(const std::string& name) {
    std::vector<int> ranks;
    for (const standinlog::Run& run : standinRuns(name))
        for (const std::string& v : run.eventValues("RANK")) ranks.push_back(std::stoi(v));
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// Parallel runs in the working directory: its lognames.drv names as "mpi:" a folder whose
// "mpirun" is the tests' launcher (tests/standins/mpi_launcher.sh: records its arguments, refuses
// host files, runs Debian's mpirun on this machine only). calls() gives each call's arguments.
class MpiLauncher {
public:
    MpiLauncher() : dir_(std::filesystem::current_path() / "mpi launcher") {
        std::filesystem::create_directories(dir_);
        std::filesystem::create_symlink(std::filesystem::path(KX_SOURCE_DIR) / "tests/standins/mpi_launcher.sh",
                                        dir_ / "mpirun");
        std::ofstream("lognames.drv", std::ios::app) << "mpi:      " << dir_.string() << "/\n";
    }
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> all(1);
        std::ifstream in(dir_ / "calls");
        for (std::string l; std::getline(in, l);) {
            if (l == "--END--") all.emplace_back();
            else all.back().push_back(l);
        }
        all.pop_back();
        return all;
    }

private:
    std::filesystem::path dir_;
};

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
