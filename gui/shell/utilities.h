// Text, path and environment utilities of the front end.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A control byte: below 0x20 or DEL. A terminal acts on it (or a line editor does) before a
// program reads the line, and it has no place in a name, a key or a typed shortcut.
inline bool isControlByte(unsigned char b) { return b < 0x20 || b == 0x7f; }

// ---- environment and files ----
// The installation root (KORVEX_ROOT). Unset or empty: alerts and ends the front end with status 1.
std::string returnKorvexRootPath();
std::string returnLognamesFile();
std::string returnPathPath();
std::string returnExecutablePath();   // FLTK_HOME, else the running program's directory
std::string returnHomePath();         // HOME, else the password database's home directory
int returnProcessID();
std::optional<std::string> returnEnvironmentVariable(const std::string& name, std::size_t maximumLength);
std::string setKorvexWorkingDirectory(const std::string& directory);
// Changes the process's current directory; false with the reason when it cannot be entered.
bool changeKorvexWorkingDirectory(const std::string& directory, std::string& reason);
// A name no file has in `directory` (directory/.baseName_XXXX and six unique characters): the
// file is made exclusively and removed again. "" when none can be made (a folder the user may
// not write), with the system's words in `reason`.
std::string returnTemporaryFileName(const std::string& directory, const std::string& baseName,
                                    std::string* reason = nullptr);
// The alert for a temporary file that cannot be made: it names the folder ("." as the working
// directory's path) and the reason.
std::string noTemporaryFileMessage(const std::string& directory, const std::string& reason);
std::FILE* returnTemporaryFile(const std::string& directory, const std::string& baseName, const char* mode);

// A run's print-out file: made exclusively in `directory` under a name no file had
// (directory/.baseName_XXXXXXXXXX + suffix, as returnTemporaryFileName names them), and kept open,
// so that the run writes into it and it is read back through its descriptor, never reopened by
// its name (which another user of a shared directory could have replaced meanwhile). The name is
// removed with the object. descriptor() is -1 when the file could not be made.
class RunLogFile {
public:
    RunLogFile(const std::string& directory, const std::string& baseName, const std::string& suffix);
    ~RunLogFile();
    RunLogFile(const RunLogFile&) = delete;
    RunLogFile& operator=(const RunLogFile&) = delete;
    int descriptor() const { return fd_; }
    const std::string& name() const { return name_; }
    // The whole text written into the file so far.
    std::string text() const;

private:
    std::string name_;
    int fd_ = -1;
};
[[noreturn]] void restartKorvexGUI();

// ---- texts ----
void ltrim(std::string& text);
void rtrim(std::string& text);
void trim(std::string& text);
int split(const std::string& text, std::vector<std::string>& pieces, char delimiter);
std::string string_to_hex(const std::string& text);
std::string hex_to_string(const std::string& hex);   // throws std::invalid_argument
template <typename T> const char* ToString(T value);
template <> const char* ToString<int>(int value);
template <> const char* ToString<double>(double value);
bool sortByName(const std::string& a, const std::string& b);
int roundUp(int value, int step);

// ---- file names ----
bool has_suffix(const std::string& name, const std::string& suffix);
std::string dirName(const std::string& path);
std::string baseName(const std::string& path);
std::string cutExtension(const std::string& name);
bool verifyExtension(const std::string& name, const std::string& extension);
