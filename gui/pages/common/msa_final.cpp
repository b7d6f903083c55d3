#include "pages/common/msa_final.h"

#include "project/project_file.h"
#include "shell/utilities.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string rootOf(const std::string& name) { return cutExtension(name); }

// One file copied into a new temporary file beside `to` (the kernel's copy where it can, else the
// library's), checked to hold as many bytes as the source; its name in `temporary`. On failure no
// temporary file stays.
bool copyToTemporary(const std::string& from, const std::string& to, std::string& temporary, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) {
        error = "Error opening file: " + from;
        return false;
    }
    temporary = to + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "Error opening file: " + to;
        return false;
    }
    bool copied = false;
    off_t size = -1;
    if (const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC); in >= 0) {
        struct stat st {};
        if (::fstat(in, &st) == 0) {
            size = st.st_size;
            off_t left = st.st_size;
            while (left > 0) {
                const ssize_t n = ::copy_file_range(in, nullptr, fd, nullptr, static_cast<std::size_t>(left), 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                left -= n;
            }
            copied = left == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
        }
        ::close(in);
    }
    if (::close(fd) != 0) copied = false;
    if (!copied) std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
    struct stat made {};
    if (ec) {
        error = "Error writing to file: " + to + " (" + ec.message() + ")";
    } else if (size < 0 || ::stat(temporary.c_str(), &made) != 0 || made.st_size != size) {
        error = "Error writing to file: " + to;
    } else {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::vector<std::string> msaExtractAnswers(const std::string& classAverages, const std::string& finalName,
                                            const std::string& marker) {
    return {"2D_IMAGES", "EXTRACT", classAverages, finalName, "PLT_FILE", marker, "*"};
}

std::string msaMarkerText(std::vector<int> marks) {
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    std::string text;
    for (int m : marks) text += std::to_string(m) + "\n";
    return text;
}

std::vector<int> msaMarkerLocations(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        char* end = nullptr;
        const long v = std::strtol(line.c_str(), &end, 10);
        out.push_back(end == line.c_str() ? 0 : static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX)));
    }
    return out;
}

bool msaCopyPair(const std::string& source, const std::string& destination, std::string& error) {
    const std::string from = rootOf(source), to = rootOf(destination);
    if (to.empty() || destination.empty()) {
        error = "The name of the final class averages file is empty.";
        return false;
    }
    if (to == from || sameFile(from + ".hed", to + ".hed") || sameFile(from + ".img", to + ".img")) {
        error = "The final class averages file " + destination + " is the class averages file itself.";
        return false;
    }
    // Both files are copied and checked beside their targets before either takes its name, so a
    // failure leaves the old pair whole (never a new header over old data).
    std::string header, data;
    if (!copyToTemporary(from + ".hed", to + ".hed", header, error)) return false;
    if (!copyToTemporary(from + ".img", to + ".img", data, error)) {
        ::unlink(header.c_str());
        return false;
    }
    if (std::rename(data.c_str(), (to + ".img").c_str()) != 0) {
        error = "Error writing to file: " + to + ".img";
        ::unlink(data.c_str());
        ::unlink(header.c_str());
        return false;
    }
    if (std::rename(header.c_str(), (to + ".hed").c_str()) != 0) {
        error = "Error writing to file: " + to + ".hed";
        ::unlink(header.c_str());
        return false;
    }
    return true;
}

bool msaHandOver(const std::string& projectFile, const std::string& finalName) {
    bool ok = writeProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL", finalName);
    ok = writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", finalName) && ok;
    std::string next = readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    if (next.empty()) {
        next = readProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD");
        if (next.empty()) next = readProjectFile(projectFile, "0360_LAST_CLASSUMS_ALIGNED");
        if (next.empty()) next = readProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL");
    }
    ok = writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", next) && ok;
    return sortProjectFile(projectFile, "") && ok;
}

void msaDropHandOver(const std::string& projectFile) {
    reduceProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP");
    reduceProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION");
}

std::string msaUseAllText(bool remove, bool align, const std::string& source, const std::string& finalName) {
    const std::string rule(69, '-');
    const char* message = remove  ? "Class averages after remove copied to the extracted final class\naverages file\n"
                          : align ? "Aligned class averages copied to the extracted final class\naverages file\n"
                                  : "Class averages copied to the extracted final class averages file\n";
    return "\n\n" + rule + "\n" + "\n" + message + "\n" + source + " => " + finalName + "\n" + "\n" + rule + "\n\n";
}
