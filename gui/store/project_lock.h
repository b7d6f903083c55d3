// Safe rewriting of the text files the front end shares with other processes.
//
// The project file is read and rewritten whole by the front end, by the programs it runs (their
// dialogue layer) and by the job scripts. Each of them takes the same advisory lock around its
// read-modify-write: flock(2) on the file's directory itself, opened read-only. The lock belongs
// to the directory, not to the file, so it survives the rename that replaces the file; job scripts
// take it with flock(1) on the directory ("flock . sh -c ..."), which is the same lock. It must stay
// a flock on the directory: an fcntl lock or a lock on the file would not exclude those writers.
//
// A rewrite goes to a temporary file in the same directory, which takes the old file's mode, and
// is renamed over the original; a failure removes the temporary file and leaves the old one as it
// was.
#pragma once

#include <string>
#include <vector>

// The exclusive lock on a directory, held from construction to destruction. `locked()` is false
// when the directory cannot be opened or the lock is not granted within the wait limit.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory, double waitSeconds = 10.0);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The directory holding `file` as the name gives it: "." for a bare name, "/" for a name at the root.
std::string directoryOfFile(const std::string& file);

enum class LinesRead { ok, missing, failed };

// The whole of a regular file, through the reading door (shell/file_door.h): a FIFO or device in
// its place is refused, never waited on, and a file beyond its bound is not read.
LinesRead readTextFile(const std::string& file, std::string& data);

// Every line of the file without its line feed; a last line without one is read too.
LinesRead readTextLines(const std::string& file, std::vector<std::string>& lines);

// Writes `content` into a temporary file beside `file` (hidden, named from `stem`) and renames it
// over `file`. An existing file's mode is kept; a new file gets 0666 less the umask. A symbolic link
// is followed, so the link stays and the file it names is replaced. False, with `file` unchanged,
// on any failure.
bool replaceFileContents(const std::string& file, const std::string& content,
                         const std::string& stem = ".korvex_rewrite");
// The stem of the temporary a project file is rewritten through ("_XXXXXX" follows it): the
// project listing passes over such names.
extern const char* const kProjectRewriteStem;   // ".korvex_project_rewrite"

// The lines joined, each followed by a line feed.
std::string joinLines(const std::vector<std::string>& lines);
