// The project file: key and value lines shared by the front end, the programs it runs and the job
// scripts. Every operation opens the file by name; a change is one read-modify-write under the
// advisory lock of the file's directory, written to a temporary file that is renamed over it.
#pragma once

#include <string>
#include <utility>
#include <vector>

std::string readProjectFile(const std::string& file, const std::string& key);
bool writeProjectFile(const std::string& file, const std::string& key, const std::string& value);
// Many keys in one read of the file: `values[i]` is what readProjectFile gives for `keys[i]`. False,
// with every value empty, when the file cannot be read.
bool readProjectFileValues(const std::string& file, const std::vector<std::string>& keys,
                           std::vector<std::string>& values);
// A whole page dump in one locked rewrite: the same file as `writeProjectFile` for each entry in
// turn followed by `sortProjectFile(file, sortPrefix)` (no sort when `sortPrefix` is null), but
// other writers never see half of it. False, with the file unchanged, when any entry is refused.
bool writeProjectFileEntries(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries,
                             const char* sortPrefix);
bool reduceProjectFile(const std::string& file, const std::string& key);
bool sortProjectFile(const std::string& file, const std::string& prefix);
bool erodeProjectFile(const std::string& file, int page);
bool removeEntryFromProjectFile(const std::string& file, const std::string& name);
int indexProjectFile(const std::string& file, const std::string& name, int page);
bool checkProjectFile(const std::string& file);      // with the job status (shell/job_status.cpp)
// Why the project file that stands at the name cannot be read, as "<name>: <reason>": no regular
// file (a FIFO, a folder, a device link), a link to nothing ("missing"), not readable, too large,
// UTF-16 text or a line longer than any the front end reads. "" when it can be read, and when nothing stands at the name at all.
std::string unreadableProjectFile(const std::string& file);
// Carries out the deletion requests ("9000_DELETE" lines) under removeProjectPair's rule and drops
// the lines; the names of pairs that stay (outside the rule or not removable) go into `left`.
bool clean9000ProjectFile(const std::string& file, std::vector<std::string>* left = nullptr);
// Deletes the image pair `name` of the project: only a pair whose name begins with the project's
// prefix, inside the working directory, named by no line of `file` but those of `exceptKey`.
enum class PairRemoval { removed, absent, left };
PairRemoval removeProjectPair(const std::string& file, const std::string& name, const std::string& exceptKey);
std::string loadProjectFileSuccess();
std::string loadProjectFileFailure();
