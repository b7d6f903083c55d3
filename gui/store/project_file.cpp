// The project file: its line rules and the front end's operations on it. Every change is one
// read-modify-write under the lock of the file's directory (store/project_lock.h).
#include "store/project_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "store/project_lock.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWhite = " \t\n\v\f\r";
constexpr const char* kDeleteRequest = "9000_DELETE: ";

// The key of a line: its text before the first ":", the whole line when it has none; never trimmed.
std::string_view lineKey(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

// The value: after the first ":" up to the first "!" (when that stands behind the ":"), white
// space cut at both ends. A line without ":" has none.
std::string lineValue(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return "";
    std::string_view v = line.substr(colon + 1);
    const std::size_t bang = line.find('!');
    if (bang != std::string_view::npos && bang > colon) v = v.substr(0, bang - colon - 1);
    const std::size_t b = v.find_first_not_of(kWhite);
    if (b == std::string_view::npos) return "";
    const std::size_t e = v.find_last_not_of(kWhite);
    return std::string(v.substr(b, e - b + 1));
}

std::string pagePrefix(int page) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "PAGE_%02d_", page);
    return buf;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool fileExists(const std::string& file) {
    std::error_code ec;
    return fs::exists(fs::path(file), ec);
}

enum class Rewrite { done, unreadable, failed };

// The common cycle of the writers: under the directory's lock read the lines (a missing file has
// none; `createMissing` tells whether a missing file may be made), let `change` decide the
// new lines and replace the file when its text changes. A file that exists but cannot be read is
// never rewritten.
Rewrite rewriteProjectFile(const std::string& file, const std::function<void(std::vector<std::string>&)>& change,
                           bool createMissing) {
    DirectoryLock lock(directoryOfFile(file));
    if (!lock.locked()) return Rewrite::failed;
    std::vector<std::string> lines;
    const LinesRead got = readTextLines(file, lines);
    if (got == LinesRead::failed) return Rewrite::unreadable;
    if (got == LinesRead::missing && !createMissing) return Rewrite::done;
    std::string before;
    if (got == LinesRead::ok) {
        // The old text as it was read, to leave an unchanged file alone.
        before = joinLines(lines);
    }
    // A file whose every line ends in CR LF (written on another system) keeps that line end for
    // the lines the change writes too.
    const bool crlf = got == LinesRead::ok && !lines.empty() &&
                      std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty() && l.back() == '\r'; });
    change(lines);
    if (crlf)
        for (std::string& l : lines)
            if (l.empty() || l.back() != '\r') l += '\r';
    const std::string after = joinLines(lines);
    if (got == LinesRead::ok && after == before) {
        // Also when the old file only lacked its last line feed: nothing to write then.
        return Rewrite::done;
    }
    return replaceFileContents(file, after, kProjectRewriteStem) ? Rewrite::done : Rewrite::failed;
}

}  // namespace

std::string readProjectFile(const std::string& file, const std::string& key) {
    if (file.empty() || key.empty()) return "";
    std::vector<std::string> lines;
    if (readTextLines(file, lines) != LinesRead::ok) return "";
    for (const std::string& l : lines) {
        if (lineKey(l) == key) return lineValue(l);
    }
    return "";
}

std::string unreadableProjectFile(const std::string& file) {
    struct stat st {};
    if (file.empty() || ::lstat(file.c_str(), &st) != 0) return "";
    InputFile in(file);
    if (!in.isOpen()) return fileFaultMessage(file, in.fault());
    if (in.size() > static_cast<std::int64_t>(kTextFileLimit)) return fileFaultMessage(file, FileFault::tooLarge);
    unsigned char mark[2] = {0, 0};
    if (in.size() >= 2 && !in.readAt(mark, 2, 0)) return fileFaultMessage(file, in.fault());
    if ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))
        return shownValue(file) + ": UTF-16 text (a byte-order mark), where the project file is plain text";
    std::vector<std::string> lines;
    const FileFault fault = readFileLines(file, lines);
    if (fault == FileFault::tooLarge)
        return shownValue(file) + ": a line longer than " + std::to_string(kTextLineLimit >> 10) + " KiB";
    if (fault != FileFault::none) return fileFaultMessage(file, fault);
    return "";
}

bool readProjectFileValues(const std::string& file, const std::vector<std::string>& keys,
                           std::vector<std::string>& values) {
    values.assign(keys.size(), std::string());
    std::vector<std::string> lines;
    if (file.empty() || readTextLines(file, lines) != LinesRead::ok) return false;
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (std::size_t i = keys.size(); i-- > 0;)
        if (!keys[i].empty()) wanted[keys[i]] = i;
    std::vector<bool> found(keys.size(), false);
    for (const std::string& l : lines) {
        const auto at = wanted.find(lineKey(l));
        if (at == wanted.end() || found[at->second]) continue;
        found[at->second] = true;
        values[at->second] = lineValue(l);
    }
    // A key listed twice gets the same value at each place.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].empty()) values[i] = values[wanted[keys[i]]];
    return true;
}

namespace {

// A ":" in the key or a line feed anywhere would make up a line of another key (a deletion
// request, say) that the next reader takes for real.
bool entryFits(const std::string& key, const std::string& value) {
    return !key.empty() && key.find_first_of(":\n") == std::string::npos && value.find('\n') == std::string::npos;
}

void setEntry(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
    std::erase_if(lines, [&](const std::string& l) { return lineKey(l) == key; });
    lines.push_back(key + ": " + value);
}

void sortLines(std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (std::string& l : lines) {
        if (!prefix.empty() && !startsWith(l, prefix)) {
            first.push_back(std::move(l));
        } else {
            second.push_back(std::move(l));
        }
    }
    // Stable on the key alone: lines of one key are never reordered, so the first of them stays
    // the one every reader takes (a line cut short of its colon has its whole text for its key).
    std::stable_sort(second.begin(), second.end(),
                     [](const std::string& a, const std::string& b) { return lineKey(a) < lineKey(b); });
    lines = std::move(first);
    lines.insert(lines.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
}

}  // namespace

bool writeProjectFile(const std::string& file, const std::string& key, const std::string& value) {
    if (file.empty() || !entryFits(key, value)) return false;
    return rewriteProjectFile(file, [&](std::vector<std::string>& lines) { setEntry(lines, key, value); }, true) ==
           Rewrite::done;
}

bool writeProjectFileEntries(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries,
                             const char* sortPrefix) {
    if (file.empty()) return false;
    for (const auto& [key, value] : entries) {
        if (!entryFits(key, value)) return false;
    }
    const Rewrite r = rewriteProjectFile(
        file,
        [&](std::vector<std::string>& lines) {
            // Each key's old lines go, then the entries are appended in their order (a key given
            // twice keeps its last value, as with one write after the other).
            std::vector<std::string> keys;
            for (const auto& e : entries) keys.push_back(e.first);
            std::sort(keys.begin(), keys.end());
            std::erase_if(lines, [&](const std::string& l) {
                return std::binary_search(keys.begin(), keys.end(), std::string(lineKey(l)));
            });
            for (std::size_t i = 0; i < entries.size(); ++i) {
                bool later = false;
                for (std::size_t j = i + 1; j < entries.size() && !later; ++j) later = entries[j].first == entries[i].first;
                if (!later) lines.push_back(entries[i].first + ": " + entries[i].second);
            }
            if (sortPrefix) sortLines(lines, sortPrefix);
        },
        true);
    return r == Rewrite::done;
}

bool reduceProjectFile(const std::string& file, const std::string& key) {
    if (file.empty() || key.empty()) return false;
    const Rewrite r = rewriteProjectFile(
        file,
        [&](std::vector<std::string>& lines) {
            std::erase_if(lines, [&](const std::string& l) { return lineKey(l) == key; });
        },
        false);
    return r != Rewrite::failed;
}

bool sortProjectFile(const std::string& file, const std::string& prefix) {
    if (file.empty()) return false;
    return rewriteProjectFile(file, [&](std::vector<std::string>& lines) { sortLines(lines, prefix); }, false) !=
           Rewrite::failed;
}

bool erodeProjectFile(const std::string& file, int page) {
    if (file.empty() || page <= 0) return false;
    const std::string prefix = pagePrefix(page);
    const Rewrite r = rewriteProjectFile(
        file, [&](std::vector<std::string>& lines) { std::erase_if(lines, [&](const std::string& l) { return startsWith(l, prefix); }); },
        false);
    return r != Rewrite::failed;
}

bool removeEntryFromProjectFile(const std::string& file, const std::string& name) {
    if (!fileExists(file) || WizardChild <= 0) return false;
    const std::string prefix = pagePrefix(WizardChild);
    // "PAGE_nn_ooo_" + name, whatever the ordinal; the name must be the whole rest of the key.
    auto named = [&](const std::string& l) {
        const std::string_view key = lineKey(l);
        return startsWith(key, prefix) && key.size() == prefix.size() + 4 + name.size() && key[prefix.size() + 3] == '_' &&
               key.substr(prefix.size() + 4) == name;
    };
    const Rewrite r = rewriteProjectFile(
        file, [&](std::vector<std::string>& lines) { std::erase_if(lines, named); }, false);
    return r != Rewrite::failed;
}

int indexProjectFile(const std::string& file, const std::string& name, int page) {
    if (file.empty() || name.empty()) return 0;
    std::vector<std::string> lines;
    if (readTextLines(file, lines) != LinesRead::ok) return 0;
    const std::string prefix = pagePrefix(page);
    const std::string tail = name + ":";
    for (const std::string& l : lines) {
        if (!startsWith(l, prefix) || l.size() < 12 || l.compare(12, tail.size(), tail) != 0) continue;
        int ordinal = 0;
        for (std::size_t i = 8; i < 11 && l[i] >= '0' && l[i] <= '9'; ++i) ordinal = ordinal * 10 + (l[i] - '0');
        return ordinal;
    }
    return 0;
}

namespace {

// The pair's base as an absolute, lexically normal path (relative names against the working
// directory), for comparing names written in different forms.
fs::path pairBase(const std::string& name, const fs::path& cwd) {
    fs::path p(cutExtension(name));
    if (p.is_relative()) p = cwd / p;
    return p.lexically_normal();
}

// Whether a deletion request may be carried out: the image belongs to this project (its file name
// begins with the project's prefix), lies inside the working directory, and no other entry of the
// file still names it.
bool deletionAllowed(const std::string& name, const fs::path& cwd, const std::vector<fs::path>& namedElsewhere) {
    if (iPrefix.empty() || !startsWith(baseName(name), iPrefix)) return false;
    std::error_code ec;
    const fs::path base = pairBase(name, cwd);
    const fs::path parent = fs::weakly_canonical(base.parent_path(), ec);
    if (ec) return false;
    const fs::path rel = parent.lexically_relative(cwd);
    if (rel.empty() || *rel.begin() == "..") return false;
    const fs::path realBase = parent / base.filename();
    for (const fs::path& other : namedElsewhere) {
        if (other == base || other == realBase) return false;
    }
    return true;
}

// The pair bases that the lines name (each as written and as it resolves), but the deletion
// requests and the lines of `exceptKey`.
std::vector<fs::path> namedPairs(const std::vector<std::string>& lines, const fs::path& cwd, std::string_view exceptKey) {
    std::vector<fs::path> named;
    for (const std::string& l : lines) {
        if (startsWith(l, kDeleteRequest) || (!exceptKey.empty() && lineKey(l) == exceptKey)) continue;
        const std::string v = lineValue(l);
        if (v.empty()) continue;
        named.push_back(pairBase(v, cwd));
        std::error_code e;
        const fs::path real = fs::weakly_canonical(named.back(), e);
        if (!e) named.push_back(real);
    }
    return named;
}

bool workingDirectory(fs::path& cwd) {
    std::error_code ec;
    cwd = fs::current_path(ec);
    if (!ec) cwd = fs::weakly_canonical(cwd, ec);
    return !ec;
}

PairRemoval removeAllowedPair(const std::string& name, const fs::path& cwd, const std::vector<fs::path>& named) {
    if (!korvexFileExists(name)) return PairRemoval::absent;
    if (!deletionAllowed(name, cwd, named)) return PairRemoval::left;
    const std::string base = cutExtension(name);
    std::error_code e;
    fs::remove(base + ".hed", e);
    fs::remove(base + ".img", e);
    return korvexFileExists(name) ? PairRemoval::left : PairRemoval::removed;
}

}  // namespace

PairRemoval removeProjectPair(const std::string& file, const std::string& name, const std::string& exceptKey) {
    if (name.empty() || !korvexFileExists(name)) return PairRemoval::absent;
    fs::path cwd;
    std::vector<std::string> lines;
    if (!workingDirectory(cwd) || readTextLines(file, lines) == LinesRead::failed) return PairRemoval::left;
    return removeAllowedPair(name, cwd, namedPairs(lines, cwd, exceptKey));
}

bool clean9000ProjectFile(const std::string& file, std::vector<std::string>* left) {
    if (!fileExists(file) || WizardChild <= 0) return false;
    fs::path cwd;
    const bool cwdKnown = workingDirectory(cwd);
    const Rewrite r = rewriteProjectFile(
        file,
        [&](std::vector<std::string>& lines) {
            std::vector<std::string> requests;
            for (const std::string& l : lines)
                if (startsWith(l, kDeleteRequest) && l.size() > std::string_view(kDeleteRequest).size())
                    requests.push_back(l.substr(13));
            const std::vector<fs::path> named = cwdKnown ? namedPairs(lines, cwd, "") : std::vector<fs::path>{};
            for (const std::string& name : requests) {
                const PairRemoval done = cwdKnown ? removeAllowedPair(name, cwd, named)
                                                  : (korvexFileExists(name) ? PairRemoval::left : PairRemoval::absent);
                if (done == PairRemoval::left && left) left->push_back(name);
            }
            std::erase_if(lines, [](const std::string& l) { return startsWith(l, kDeleteRequest); });
        },
        false);
    return r != Rewrite::failed;
}

std::string loadProjectFileSuccess() {
    const std::string bar(75, '=');
    return "\n\n" + bar + "\n\n" + "Successfully loaded previous results." + "\n\n" + bar + "\n\n";
}

std::string loadProjectFileFailure() {
    const std::string bar(75, '=');
    return "\n\n" + bar + "\n\n" + "Loading old results failed. Appropriate information is missing." + "\n\n" + bar + "\n\n";
}
