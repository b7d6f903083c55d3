/*
 * Reads and replaces shared text files whole, under a lock that writers agree on. A writer holds a
 * DirectoryLock on directoryOfFile(file), checks locked(), reads with readTextLines, edits, and
 * passes joinLines to replaceFileContents before the lock object goes. The readers and
 * replaceFileContents take no lock themselves: holding it is the caller's part.
 */
#include "store/project_lock.h"

#include "shell/file_door.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>

DirectoryLock::DirectoryLock(const std::string& directory, double waitSeconds) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Other holders keep the lock for one rewrite only; a holder that never lets go must not
    // freeze the front end, so the wait is bounded.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    // The pause doubles while it is below 4 ms: 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, then 6.4 ms for each
    // later try.
    long pauseNs = 100000;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        // Only a lock held elsewhere or an interrupting signal is worth another try; other errors
        // give up at once.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= until) break;
        struct timespec ts {0, pauseNs};
        ::nanosleep(&ts, nullptr);
        if (pauseNs < 4000000) pauseNs *= 2;
    }
    ::close(fd);
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

std::string directoryOfFile(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

LinesRead readTextFile(const std::string& file, std::string& data) {
    const FileFault fault = readFileText(file, data);
    if (fault == FileFault::none) return LinesRead::ok;
    return fault == FileFault::missing ? LinesRead::missing : LinesRead::failed;
}

LinesRead readTextLines(const std::string& file, std::vector<std::string>& lines) {
    lines.clear();
    std::string data;
    const LinesRead r = readTextFile(file, data);
    if (r != LinesRead::ok) return r;
    std::size_t start = 0;
    // "a\nb" and "a\nb\n" both give two lines, so joinLines adds the last line feed the first one
    // lacked; an empty file gives no line.
    while (start < data.size()) {
        const std::size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            lines.emplace_back(data, start);
            break;
        }
        lines.emplace_back(data, start, end - start);
        start = end + 1;
    }
    return LinesRead::ok;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.size() + 1;
    std::string out;
    out.reserve(n);
    for (const std::string& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

const char* const kProjectRewriteStem = ".korvex_project_rewrite";

bool replaceFileContents(const std::string& file, const std::string& content, const std::string& stem) {
    return writeFileText(file, content, nullptr, LinkAtTarget::follow, stem.empty() ? ".korvex_rewrite" : stem);
}
