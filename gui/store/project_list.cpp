/*
 * Finds the project files in a folder by the start of their names, reads each one's project name
 * and prefix into a sorted listing, and creates or edits such files. Both writers hold the
 * folder's lock while they work and refuse text with control characters, since a line end would
 * add a line of its own; the readers take no lock. projectFilesOf() decides what counts as a
 * project file for the listing and for the search by name. The rest checks, filters and explains
 * prefixes.
 */
#include "store/project_list.h"

#include "store/project_lock.h"
#include "shell/file_door.h"
#include "shell/utilities.h"

#include <FL/filename.H>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <regex>

// These keys include the colon and the blank, because values are cut off and joined on directly
// behind them.
const char* const kProjectNameKey = "PAGE_00_001_projectName: ";
const char* const kProjectPrefixKey = "PAGE_00_002_prefixName: ";
// prefixCharactersMessage() spells out the same characters by hand, so a change here has to be
// made there too.
const char* const kPrefixForbidden = "\\/:?\"<>|*.!$";

namespace {

const std::string kProjectFileHead = ".korvex_project_";
// A project file is rewritten through a temporary beside it, whose name begins with the project
// file's head: it is no project of its own, neither while the rewrite runs nor when one was cut off.
const std::string kRewriteHead = std::string(kProjectRewriteStem) + "_";

// compare() shortens the range to what the text has, so a text shorter than the head is simply
// unequal.
bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The current folder adds nothing, so files there keep their bare names; "/data" and "/data/" both
// lead to "/data/name".
std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

bool sortByProject(const ProjectEntry& a, const ProjectEntry& b) { return a.name < b.name; }

// Gives bare names, not paths, in numeric order, so that a 2 comes before a 10. A folder that
// cannot be listed gives a count below zero, which skips the loop and yields an empty result.
std::vector<std::string> projectFilesOf(const std::string& directory) {
    std::vector<std::string> files;
    dirent** list = nullptr;
    const int n = fl_filename_list(directory.empty() ? "." : directory.c_str(), &list, fl_numericsort);
    for (int i = 0; i < n; ++i) {
        std::string name = list[i]->d_name;
        // The toolkit marks directories with a trailing "/".
        if (!name.empty() && name.back() == '/') continue;
        if (startsWith(name, kProjectFileHead) && !startsWith(name, kRewriteHead)) files.push_back(name);
    }
    if (n > 0) fl_filename_free_list(&list, n);
    return files;
}

// Takes the rest of the line as it stands, apart from one carriage return left by a CR LF line
// end: "PAGE_00_001_projectName: Demo" with such an end gives "Demo". `value` is untouched when
// the key does not match.
bool projectLineValue(const std::string& line, const std::string& key, std::string& value) {
    if (!startsWith(line, key)) return false;
    value = line.substr(key.size());
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return true;
}

ProjectListing readProjectEntries(const std::string& directory) {
    ProjectListing listing;
    for (const std::string& name : projectFilesOf(directory)) {
        std::vector<std::string> lines;
        const LinesRead read = readTextLines(joined(directory, name), lines);
        if (read == LinesRead::missing) continue;   // removed since the folder was listed
        if (read != LinesRead::ok) {
            listing.unreadable.push_back(name);
            continue;
        }
        ProjectEntry entry;
        entry.file = name;
        bool found = false;
        // All lines are read, so if a key occurs twice its last line counts.
        for (const std::string& line : lines) {
            std::string value;
            if (projectLineValue(line, kProjectNameKey, value)) {
                entry.name = value;
                found = true;
            } else if (projectLineValue(line, kProjectPrefixKey, value)) {
                entry.prefix = value;
                found = true;
            }
        }
        // A file that can be read but has neither line appears in neither list.
        if (found) listing.entries.push_back(std::move(entry));
    }
    // Being stable, the sort keeps projects of the same name in the numeric order of their files.
    std::stable_sort(listing.entries.begin(), listing.entries.end(), sortByProject);
    return listing;
}

std::string projectFileHead(const std::string& name, const std::string& prefix) {
    return "0000_SINGLE_PARTICLES_ANALYIS:\n" + std::string(kProjectNameKey) + name + "\n" + kProjectPrefixKey +
           prefix + "\n";
}

bool projectTextAllowed(const std::string& text) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise arrive as negative
    // numbers. Empty text passes.
    return std::none_of(text.begin(), text.end(), [](char c) { return isControlByte(static_cast<unsigned char>(c)); });
}

// Returns the path of the new file, or "" on any failure. The lock is held until the return, so
// the file is complete before another holder of the lock can go on.
std::string createProjectFile(const std::string& directory, const std::string& name, const std::string& prefix) {
    if (!projectTextAllowed(name) || !projectTextAllowed(prefix)) return "";
    const std::string dir = directory.empty() ? "." : directory;
    DirectoryLock lock(dir);
    if (!lock.locked()) return "";
    const std::string content = projectFileHead(name, prefix);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The generated name must carry the head that projectFilesOf() looks for, or the new
        // project would never be listed.
        const std::string file = returnTemporaryFileName(dir, ".korvex_project");
        // No name could be reserved (a folder the user may not write): no project file.
        if (file.empty() || baseName(file).rfind(kProjectFileHead, 0) != 0) return "";
        // Exclusive creation fails if the name exists, so another project's file is never
        // overwritten; after 20 taken names the attempt is given up.
        const int fd = createFileExclusively(file, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;   // taken meanwhile: another name
            return "";
        }
        bool ok = true;
        std::size_t done = 0;
        while (ok && done < content.size()) {
            // A write may take only part of the data: if 60 of 90 bytes went out, the next round
            // sends the last 30. An interrupted call is repeated, while a result of 0 counts as
            // failure so that the loop cannot run forever.
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false; else done += static_cast<std::size_t>(n);
        }
        // Some file systems report a failed write only on closing, so this result counts too. A
        // file that failed is removed, or the listing would show a project cut short.
        if (::close(fd) != 0) ok = false;
        if (!ok) {
            ::unlink(file.c_str());
            return "";
        }
        return file;
    }
    return "";
}

// `key` must bring its own separator, as the value is joined straight to it. Every line that
// begins with it is replaced, and one is appended if there is none; a missing file is refused, not
// created.
bool updateProjectFileLine(const std::string& file, const std::string& key, const std::string& value) {
    if (file.empty() || !projectTextAllowed(value)) return false;
    // Locked before the read, so that no change by another holder of the lock falls between
    // reading and replacing and gets lost.
    DirectoryLock lock(directoryOfFile(file));
    if (!lock.locked()) return false;
    std::vector<std::string> lines;
    if (readTextLines(file, lines) != LinesRead::ok) return false;
    bool replaced = false;
    for (std::string& line : lines) {
        if (startsWith(line, key)) {
            line = key + value;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back(key + value);
    return replaceFileContents(file, joinLines(lines), kProjectRewriteStem);
}

bool projectHasPendingJob(const std::string& file) {
    std::vector<std::string> lines;
    if (readTextLines(file, lines) != LinesRead::ok) return false;
    // The whole line must match: "PAGE_03_777_jobStatus: running ! note" does, while a status of
    // "finished" does not. Being static, the pattern is compiled just once.
    static const std::regex statusLine(R"(^PAGE_[0-9]{2}_777_jobStatus:[ \t]*(created|running)[ \t\r]*(!.*)?$)");
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return std::regex_match(line, statusLine); });
}

// Gives the bare name of the first file with exactly this project name. An empty result with
// `unreadable` set means that the name may still be in use in a file that could not be read.
std::string projectFileWithName(const std::string& directory, const std::string& name, bool* unreadable) {
    if (unreadable) *unreadable = false;
    for (const std::string& file : projectFilesOf(directory)) {
        std::vector<std::string> lines;
        const LinesRead read = readTextLines(joined(directory, file), lines);
        if (read == LinesRead::missing) continue;   // removed since the folder was listed
        if (read != LinesRead::ok) {
            // Skipped like the listing skips it; the others may still hold the name.
            if (unreadable) *unreadable = true;
            continue;
        }
        for (const std::string& line : lines) {
            std::string value;
            if (projectLineValue(line, kProjectNameKey, value) && value == name) return file;
        }
    }
    return "";
}

namespace {
bool prefixCharacterAllowed(char c) {
    return !isControlByte(static_cast<unsigned char>(c)) && std::string_view(kPrefixForbidden).find(c) == std::string_view::npos;
}
}  // namespace

bool prefixAllowed(const std::string& prefix) { return std::all_of(prefix.begin(), prefix.end(), prefixCharacterAllowed); }

// Drops the refused characters and keeps the order of the others: "run_1.2/a" becomes "run_12a".
// The result passes prefixAllowed(), but it can be empty, which passes as well.
std::string filteredPrefix(const std::string& prefix) {
    std::string out;
    for (char c : prefix) {
        if (prefixCharacterAllowed(c)) out += c;
    }
    return out;
}

std::string prefixCharactersMessage() {
    return "Since the prefix is used to build file names\nthe following characters are not allowed:\n\n"
           "\\ / < > | \" : ? * . ! $\n\nnor line ends or other control characters.";
}
