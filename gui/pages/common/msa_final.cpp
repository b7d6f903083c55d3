#include "pages/common/msa_final.h"

#include "pages/common/kept_results.h"
#include "store/project_file.h"
#include "shell/pages.h"
#include "shell/file_door.h"
#include "shell/utilities.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::string rootOf(const std::string& name) { return cutExtension(name); }

// "Error writing to file: <name>", with the system's words for the failure where there are some
// ("No space left on device").
std::string writeError(const std::string& name, const ReplacingFile& out) {
    return "Error writing to file: " + name + (out.error().empty() ? std::string() : " (" + out.error() + ")");
}

// One file copied into a new file beside `to` (the kernel's copy where it can, else in parts),
// checked to hold as many bytes as the source, with the source's permissions; committed later by
// the caller, or removed with the object. The source is outside input: a regular file only, never
// waited on.
bool copyToTemporary(const std::string& from, ReplacingFile& out, const std::string& to, std::string& error) {
    InputFile in(from);
    if (!in.isOpen()) {
        error = "Error opening file: " + from;
        return false;
    }
    if (!out.isOpen()) {
        error = "Error opening file: " + to;
        return false;
    }
    struct stat st {};
    if (::fstat(in.descriptor(), &st) != 0 || ::fchmod(out.descriptor(), st.st_mode & 07777) != 0) {
        error = "Error writing to file: " + to;
        return false;
    }
    const std::int64_t size = in.size();
    std::int64_t done = 0;
    bool kernel = true;
    std::vector<char> buffer;
    while (done < size) {
        if (kernel) {
            off_t at = static_cast<off_t>(done);
            const ssize_t n = ::copy_file_range(in.descriptor(), &at, out.descriptor(), nullptr,
                                                static_cast<std::size_t>(size - done), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                done += n;
                continue;
            }
            // Across file systems the kernel may not copy, and a copy cut short is read on in parts.
            kernel = false;
            buffer.resize(std::size_t{1} << 20);
        }
        const std::int64_t n = in.readSome(buffer.data(), buffer.size(), done);
        if (n < 0) {
            error = "Error reading file: " + from;
            return false;
        }
        if (n == 0) break;
        if (!out.write(buffer.data(), static_cast<std::size_t>(n))) {
            error = writeError(to, out);
            return false;
        }
        done += n;
    }
    struct stat made {};
    if (done != size || ::fstat(out.descriptor(), &made) != 0 || made.st_size != size) {
        error = "Error writing to file: " + to;
        return false;
    }
    return true;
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
    ReplacingFile header(to + ".hed", LinkAtTarget::replace, ".korvex_copy");
    if (!copyToTemporary(from + ".hed", header, to + ".hed", error)) return false;
    ReplacingFile data(to + ".img", LinkAtTarget::replace, ".korvex_copy");
    if (!copyToTemporary(from + ".img", data, to + ".img", error)) return false;
    // A file system that writes on closing reports a full disk here.
    if (!data.commit()) {
        error = writeError(to + ".img", data);
        return false;
    }
    if (!header.commit()) {
        error = writeError(to + ".hed", header);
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

const std::vector<std::string>& msaResultKeys() {
    static const std::vector<std::string> keys = {"0320_LAST_PARTICLES_MOVED", "0340_LAST_EIGENIMAGES",
                                                  "0350_LAST_CLASSUMS_ALL",    "0360_LAST_CLASSUMS_ALIGNED",
                                                  "0370_LAST_CLASSUMS_GOOD",   "0375_LAST_CLASSUMS_FILT"};
    return keys;
}

std::string msaNumberRefusal(const std::string& projectFile, int page, const std::string& number,
                             const std::string& runPrefix) {
    // the MSA pages: the first one, the refinement's and the aligned particles'
    std::vector<int> others;
    for (const int p : {14, 18, 20})
        if (p != page) others.push_back(p);
    std::string name;
    const int owner = keptResultsUnder(projectFile, others, msaResultKeys(), runPrefix + "_", name);
    if (owner == 0) return {};
    return "MSA number " + number + " is taken: the page \"" + PLabel[owner] + "\" keeps its results under it (" +
           shownValue(name) + ").\nA run with this number would replace them.\nPlease give this MSA another number.";
}
