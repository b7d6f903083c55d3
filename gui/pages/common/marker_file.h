// The marker file of a copy: "<source>.plt", the list of the marked images that the copying
// program (plintor, varnick) reads. It sits beside a source the user chose, in a folder others may
// write to, so a name there may be a link planted to a file elsewhere: the marker is written into
// a new file beside it and renamed over the name, and removed by its name, so that neither ever
// reaches through a link.
#pragma once

#include "shell/file_door.h"

#include <string>

// "<source>.plt".
std::string markerFileName(const std::string& source);

// The marks a page keeps of `source` for its Load: "<source>.page<page>.plt", a name of the page's
// own. The marker "<source>.plt" is only the copying program's, for one run: several pages copy
// from the same class averages, and none may replace the marks another page keeps.
std::string keptMarkerFileName(const std::string& source, int page);

// The marker of one run of a copying program: the marks written as `name` ("<source>.plt"), and
// what was there before (marks another page keeps there, a project of an earlier version) put
// back when the object ends; when nothing was there, the run's marker is removed then.
class RunMarkerFile {
public:
    explicit RunMarkerFile(std::string name) : name_(std::move(name)) {}
    ~RunMarkerFile();
    RunMarkerFile(const RunMarkerFile&) = delete;
    RunMarkerFile& operator=(const RunMarkerFile&) = delete;
    // False, with nothing changed, when the marks cannot be written or what is there under the
    // name is no marker that could be put back.
    bool write(const std::string& text);
    const std::string& name() const { return name_; }

private:
    std::string name_, earlier_;
    bool written_ = false, hadEarlier_ = false;
};

// The marks page `page` kept of `source`, through the reading door: its own marker, else (a project
// stored before the pages kept their own) the source's marker; `name` is the marker read, or the
// page's own when neither is there.
FileFault readKeptMarks(const std::string& source, int page, std::string& name, std::string& text);

// Writes `text` as the file `name` through the writing door: a new file in the same folder (the
// mode of the marker it replaces, else the permissions the umask leaves of 0666), written whole
// and renamed over `name`. A link or another file at `name` is replaced, what it pointed to left
// as it was. False, with nothing changed and no file left behind, when it cannot be written whole
// (the caller tells the user).
bool writeMarkerFile(const std::string& name, const std::string& text);

// Removes the entry `name` (a link itself, never what it points to); nothing there is no fault.
void removeMarkerFile(const std::string& name);

// The text of the marker `name`, through the reading door: a regular file only, within the bounds
// of a text file and its lines (a mark a line); `text` empty unless it was read.
FileFault readMarkerFile(const std::string& name, std::string& text);

// The alert of a marker that is there but cannot be read: "Error reading marker plt file:\n" and
// the name with the reason.
std::string markerReadAlert(const std::string& name, FileFault fault);
