/*
 * Provides the steps of a guarded rewrite of a text file. A DirectoryLock on the folder that
 * directoryOfFile names keeps other holders out, readTextFile and readTextLines report a missing
 * file apart from a failed read, and joinLines with replaceFileContents writes the new text beside
 * the old file and renames it into place. The read and write functions take no lock themselves, so
 * a caller must hold one across the whole read, change and replace.
 */
#include "project/project_lock.h"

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
    // The pause doubles while it is below 4 ms: 0.1, 0.2, 0.4 and so on to 3.2, then 6.4 ms from
    // there on. The deadline is tested after an attempt, so a wait of 0 still tries once.
    long pauseNs = 100000;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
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

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result can be opened as a
// directory.
std::string directoryOfFile(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

LinesRead readTextFile(const std::string& file, std::string& data) {
    data.clear();
    // Non-blocking open: a FIFO in the file's place must not hang the front end; only a regular
    // file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LinesRead::missing : LinesRead::failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LinesRead::failed;
    }
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            data.clear();
            return LinesRead::failed;
        }
        if (got == 0) break;
        data.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return LinesRead::ok;
}

// A last line without a newline still counts: "a\nb" and "a\nb\n" both give two lines, and an
// empty file gives none.
LinesRead readTextLines(const std::string& file, std::vector<std::string>& lines) {
    lines.clear();
    std::string data;
    const LinesRead r = readTextFile(file, data);
    if (r != LinesRead::ok) return r;
    std::size_t start = 0;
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

// The last line gets a newline too, so text read without one gains it here.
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
    if (file.empty()) return false;
    // A symbolic link is followed first, because the rename would otherwise replace the link
    // itself. A link that leads nowhere fails.
    std::string target = file;
    struct stat lst {};
    if (::lstat(file.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(file.c_str(), nullptr);
        if (real == nullptr) return false;
        target = real;
        std::free(real);
    }
    const std::size_t slash = target.rfind('/');
    // The temporary file lies in the target's own folder, since a rename cannot cross file
    // systems.
    std::string tmp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                      (stem.empty() ? ".korvex_rewrite" : stem) + "_XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;

    mode_t mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    // A delayed write error may show up only at the close, so it is checked before the rename.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}
