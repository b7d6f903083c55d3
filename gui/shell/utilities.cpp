#include "shell/utilities.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/file_door.h"
#include "shell/globals.h"

// ---- environment and files ----

std::string returnKorvexRootPath() {
    const char* root = std::getenv("KORVEX_ROOT");
    if (root == nullptr || *root == '\0') {
        dialogs().alert("**ERROR: KORVEX_ROOT environment variable undefined. Aborting.");
        korvexExit(1);
    }
    return root;
}

std::string returnLognamesFile() {
    const std::string path = returnKorvexRootPath() + "/" + "lognames_unx.drv";
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::string returnPathPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

std::string returnExecutablePath() {
    if (const char* home = std::getenv("FLTK_HOME")) return home;
    char buf[4097];
    const ssize_t n = ::readlink("/proc/self/exe", buf, 4096);
    if (n <= 0) return "";
    std::string self(buf, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? self : self.substr(0, slash);
}

std::string returnHomePath() {
    if (const char* home = std::getenv("HOME")) return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[16384];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return "";
}

int returnProcessID() { return static_cast<int>(::getpid()); }

std::optional<std::string> returnEnvironmentVariable(const std::string& name, std::size_t maximumLength) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || std::strlen(value) > maximumLength) return std::nullopt;
    return std::string(value);
}

bool changeKorvexWorkingDirectory(const std::string& directory, std::string& reason) {
    if (directory.empty()) {
        reason = std::strerror(ENOENT);
        return false;
    }
    errno = 0;
    if (frontEnv().changeDirectory(directory) == 0) return true;
    reason = std::strerror(errno ? errno : EIO);
    return false;
}

std::string setKorvexWorkingDirectory(const std::string& directory) {
    std::string reason;
    if (!directory.empty() && !changeKorvexWorkingDirectory(directory, reason)) return returnHomePath();
    char buf[4097];
    if (::getcwd(buf, sizeof buf) == nullptr) return returnHomePath();
    return buf;
}

namespace {

// directory + "/" + "." (unless the base name has one) + base name + "_XXXXXXXXXX": the last six X
// are for mkstemp; a test's fixed stem stands in their place.
std::string temporaryPattern(const std::string& directory, const std::string& baseName, bool& fixed) {
    std::string name = directory + "/" + (baseName.rfind('.', 0) == 0 ? "" : ".") + baseName + "_XXXX";
    const std::string& stem = frontEnv().temporaryStem;
    fixed = !stem.empty();
    return name + (fixed ? stem : std::string("XXXXXX"));
}

// Creates the file exclusively; the descriptor, or -1.
int createTemporary(std::string& name, bool fixed) {
    if (fixed) return createFileExclusively(name, 0600, true);
    return ::mkostemp(name.data(), O_CLOEXEC);
}

}  // namespace

std::string returnTemporaryFileName(const std::string& directory, const std::string& baseName, std::string* reason) {
    bool fixed = false;
    std::string name = temporaryPattern(directory, baseName, fixed);
    const int fd = createTemporary(name, fixed);
    if (fd < 0) {
        // No fixed name in its place: anyone who may write the folder could have planted it.
        if (reason != nullptr) *reason = std::strerror(errno);
        return "";
    }
    ::close(fd);
    ::unlink(name.c_str());
    return name;
}

std::string noTemporaryFileMessage(const std::string& directory, const std::string& reason) {
    std::string shown = directory;
    if (shown.empty() || shown == ".") {
        char buf[4097];
        if (::getcwd(buf, sizeof buf) != nullptr) shown = buf;
    }
    return "**ERROR: No temporary file can be made in " + shownValue(shown) + ": " + reason;
}

std::FILE* returnTemporaryFile(const std::string& directory, const std::string& baseName, const char* mode) {
    bool fixed = false;
    std::string name = temporaryPattern(directory, baseName, fixed);
    const int fd = createTemporary(name, fixed);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno));
        return nullptr;
    }
    std::FILE* fp = ::fdopen(fd, mode ? mode : "w");
    if (fp == nullptr) {
        const int err = errno;
        ::close(fd);
        ::unlink(name.c_str());
        std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(err));
    }
    return fp;
}

RunLogFile::RunLogFile(const std::string& directory, const std::string& baseName, const std::string& suffix) {
    bool fixed = false;
    name_ = temporaryPattern(directory, baseName, fixed) + suffix;
    fd_ = fixed ? createFileExclusively(name_, 0600, true)
                : ::mkostemps(name_.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd_ < 0) name_.clear();
}

RunLogFile::~RunLogFile() {
    if (fd_ < 0) return;
    ::unlink(name_.c_str());
    ::close(fd_);
}

std::string RunLogFile::text() const {
    std::string out;
    if (fd_ < 0) return out;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

void restartKorvexGUI() {
    // The program's own image, whatever the working directory has become since the start and
    // however it was started (relative path or a name found through PATH); argv[0] stays the
    // name it was started by.
    const std::string name = execName.empty() ? std::string("korvex_gui") : execName;
    std::fflush(stdout);
    std::fflush(stderr);
    char* const argv[] = {const_cast<char*>(name.c_str()), nullptr};
    ::execv("/proc/self/exe", argv);
    char message[4200];
    std::snprintf(message, sizeof message, "Failed to re-execute %s\n", name.c_str());
    dialogs().alert(message);
    korvexExit(1);
}

// ---- texts ----

namespace {
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void ltrim(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && space(text[i])) ++i;
    text.erase(0, i);
}

void rtrim(std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && space(text[n - 1])) --n;
    text.resize(n);
}

void trim(std::string& text) {
    rtrim(text);
    ltrim(text);
}

int split(const std::string& text, std::vector<std::string>& pieces, char delimiter) {
    pieces.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            pieces.emplace_back(text, start);
            break;
        }
        pieces.emplace_back(text, start, at - start);
        start = at + 1;
    }
    return static_cast<int>(pieces.size());
}

namespace {
constexpr const char* kHexDigits = "0123456789ABCDEF";
}

std::string string_to_hex(const std::string& text) {
    std::string out;
    out.reserve(2 * text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

std::string hex_to_string(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd length");
    auto digit = [](char c) {
        const char* at = std::strchr(kHexDigits, c);
        if (c == '\0' || at == nullptr) throw std::invalid_argument("not a hex digit");
        return static_cast<int>(at - kHexDigits);
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out += static_cast<char>((digit(hex[i]) << 4) | digit(hex[i + 1]));
    }
    return out;
}

template <>
const char* ToString<int>(int value) {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

template <>
const char* ToString<double>(double value) {
    // The default text form of a stream: six significant digits, %g's choice of notation.
    static char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

bool sortByName(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

int roundUp(int value, int step) {
    if (step == 0) return value;
    const long long s = step < 0 ? -static_cast<long long>(step) : step;
    const long long v = value;
    long long r = v % s;
    if (r == 0) return value;
    if (r < 0) r += s;
    const long long up = v - r + s;
    return up > INT_MAX ? value : static_cast<int>(up);
}

// ---- file names ----

bool has_suffix(const std::string& name, const std::string& suffix) {
    return suffix.size() <= name.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string dirName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string cutExtension(const std::string& name) {
    // Only a "." of the last path component begins an extension: dir.d/file has none.
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

bool verifyExtension(const std::string& name, const std::string& extension) {
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}
