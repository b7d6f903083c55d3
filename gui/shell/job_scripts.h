// Job scripts and the run modes Interactive, Spawn and Script.
#pragma once

#include <string>
#include <vector>

class Fl_Widget;

int korvexJobHeader(int jobId);
bool korvexJobTrailer(int jobId);
void jobButton_cb(Fl_Widget* widget, void* data);

// ---- the run mode (the selected radio item of jobButton; a plain value while no menu is built) ----
enum class RunMode { Interactive, Spawn, Script };
RunMode currentRunMode();
void setRunMode(RunMode mode);

// ---- the page's job keys: "PAGE_" + two digits + "_777_jobStatus" and "_778_jobOutput" ----
std::string jobStatusKey(int page);
std::string jobOutputKey(int page);

// ---- the script text ----
// The head of a job script: output redirected to `out`, the working directory, the job-status
// updates of the project file `projectFile` (under the lock of its directory) and the error handler.
std::string jobScriptHead(const std::string& workingDirectory, const std::string& projectFile,
                          const std::string& out, int page);
// The end: status "completed", in Spawn mode the removal of the script itself, "exit 0".
std::string jobScriptTail(const std::string& script, int page, bool spawn);
// The line appended after each successful recording run of an open job.
extern const char* const kJobResultCheck;

// True while the id's script is open (between korvexJobHeader and korvexJobTrailer).
bool jobScriptOpen(int jobId);
// True while some job's script is open: programs recorded into it that have not run yet.
bool anyJobScriptOpen();
// Gives up an open job: it is open no more, and its script and answer files are removed. False,
// with the files that stay and why in `kept`, when one cannot be removed.
bool korvexJobDiscard(int jobId, std::string& kept);
// Appends the result check to the open job's script; false (nothing appended) when the script is
// not open or the write fails.
bool appendJobResultCheck(int jobId, std::string& failure);

// Starts the script in the background: a new session, SIGHUP ignored, standard input, output and
// error on /dev/null, by its path (no shell line). False with the reason when it cannot be started.
bool spawnJobScript(const std::string& script, std::string& reason);

// The pieces the page's panel gets after a Script job has been saved under `script`.
std::vector<std::string> scriptSavedReport(const std::string& script);

// The banner, the batch environment and the change into the working directory (quoted, the
// script ends when it cannot change there) that every batch file of the front end begins with.
std::string batchBannerAndDirectory(const std::string& workingDirectory);

// Writes the whole text to the descriptor (interrupted and short writes go on); false on failure.
bool writeAll(int fd, const std::string& text);
// Appends the text to an existing file (a symbolic link is not followed); false with the reason.
bool appendToFile(const std::string& path, const std::string& text, std::string& reason);

// Moves the script to `target` (across file systems by copy and removal); false with the reason.
bool moveJobScript(const std::string& script, const std::string& target, std::string& reason);
