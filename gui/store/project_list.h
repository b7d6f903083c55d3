// The projects of a working directory: every file whose name begins with ".korvex_project_" is one
// project, named by its project-name line (but for the temporaries a rewrite of one goes through). Listing, creating, renaming and removing projects, and
// the rules of the file-name prefix. No widgets here; the start page shows what these return.
#pragma once

#include <string>
#include <vector>

extern const char* const kProjectNameKey;     // "PAGE_00_001_projectName: "
extern const char* const kProjectPrefixKey;   // "PAGE_00_002_prefixName: "

struct ProjectEntry {
    std::string name;
    std::string prefix;
    std::string file;   // the project file, as listed
};

// Names sort bytewise, a name that begins a longer one first.
bool sortByProject(const ProjectEntry& a, const ProjectEntry& b);

// The project files of the directory in listing order (numeric sort of the names).
std::vector<std::string> projectFilesOf(const std::string& directory);

// The projects of the directory, sorted. A file that cannot be read is named in `unreadable` and
// left out; a file with neither a name nor a prefix line is no project.
struct ProjectListing {
    std::vector<ProjectEntry> entries;
    std::vector<std::string> unreadable;
};
ProjectListing readProjectEntries(const std::string& directory);

// The value of a name or prefix line as the listing reads it: the rest of the line after the key,
// without a trailing carriage return; false when the line does not begin with the key.
bool projectLineValue(const std::string& line, const std::string& key, std::string& value);

// The first three lines of a new project file.
std::string projectFileHead(const std::string& name, const std::string& prefix);

// Whether a project name or prefix can stand on a project-file line: no line end, no other
// control character (bytes below 0x20 and DEL).
bool projectTextAllowed(const std::string& text);

// Refuses (the empty text) a name or prefix that `projectTextAllowed` refuses.
// Creates a new project file in the directory exclusively, under the directory's lock, with its
// first three lines; a name taken meanwhile makes it take another. The file's name (directory +
// "/" + name) on success, the empty text on failure.
std::string createProjectFile(const std::string& directory, const std::string& name, const std::string& prefix);

// Rewrites `file` in place (temporary file and rename under the lock): every line that begins with
// `key` becomes key + value, or key + value is added as the last line. The file keeps its name, so
// jobs that write into it go on writing into the same project. False, with the file unchanged, when
// it cannot be read or rewritten, or when the value holds a control character.
bool updateProjectFileLine(const std::string& file, const std::string& key, const std::string& value);

// Whether any page of the project has a job whose status is "created" or "running".
bool projectHasPendingJob(const std::string& file);

// The first project file of the directory (listing order) holding the name line of `name`, compared
// as the listing reads it; the empty text when none does. Files that cannot be read are skipped
// (`unreadable` tells whether there was one).
std::string projectFileWithName(const std::string& directory, const std::string& name, bool* unreadable = nullptr);

// ---- the file-name prefix ----
// The characters a prefix must not hold: those that are not allowed in file names of the suite,
// "." (every page cuts a name at its last "."), "!" (a key's value is cut there on reading) and
// "$" (an answer holding it is never typed); control characters are not allowed either.
extern const char* const kPrefixForbidden;
bool prefixAllowed(const std::string& prefix);
// The prefix without any of the forbidden characters.
std::string filteredPrefix(const std::string& prefix);
// The alert shown when a prefix held forbidden characters.
std::string prefixCharactersMessage();
