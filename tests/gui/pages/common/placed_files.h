// What a working directory may hold in the place of a file a page reads: a named pipe, a device
// link, a directory, a sparse file of gigabytes, a line longer than any name, a file the user may
// not read. And watchdogs, so that a read that blocks or grows without bound fails its test instead
// of hanging the suite or taking the machine's memory: a child process with a time and memory
// bound, and for a window test, which cannot fork, a writer that frees a read blocked on a pipe.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define PLACED_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLACED_SANITIZED 1
#endif
#endif

namespace placed {

enum class Kind { fifo, devZero, directory, sparse, longLine, unreadable };

struct Placed {
    Kind kind;
    const char* what;
};

// The kinds, each with its description for a trace.
inline const Placed kAll[] = {
    {Kind::fifo, "a named pipe"},
    {Kind::devZero, "a link to /dev/zero"},
    {Kind::directory, "a directory"},
    {Kind::sparse, "a sparse file of 6 GiB"},
    {Kind::longLine, "a line of 10 MB"},
    {Kind::unreadable, "a file the user may not read"},
};

// Puts `kind` at `path` (whatever was there removed first). The long line follows `head`, the
// lines before it; the unreadable file holds `head`, with no read right for anyone.
inline void place(const std::string& path, Kind kind, const std::string& head = "1\n") {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
    case Kind::fifo: ::mkfifo(path.c_str(), 0666); break;
    case Kind::devZero: std::filesystem::create_symlink("/dev/zero", path, ec); break;
    case Kind::directory: std::filesystem::create_directory(path, ec); break;
    case Kind::sparse: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::ftruncate(fd, off_t{6} << 30) != 0) std::perror("ftruncate");
            ::close(fd);
        }
        break;
    }
    case Kind::longLine: std::ofstream(path, std::ios::binary) << head << std::string(10 << 20, 'm') << "\n"; break;
    case Kind::unreadable:
        std::ofstream(path, std::ios::binary) << head;
        ::chmod(path.c_str(), 0222);
        break;
    }
}

// The exit status of `body` run in a child process, 125 when it threw, -1 when it died otherwise:
// killed by its watchdog after `seconds`, or by a failed allocation within its memory bound (1 GiB of address
// space beyond what it holds, in a build without the sanitizers, which reserve their shadow).
inline int watched(unsigned seconds, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
#ifndef PLACED_SANITIZED
        struct rlimit as {};
        if (::getrlimit(RLIMIT_AS, &as) == 0) {
            std::ifstream status("/proc/self/statm");
            unsigned long pages = 0;
            status >> pages;
            const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
            as.rlim_cur = held + (rlim_t{1} << 30);
            ::setrlimit(RLIMIT_AS, &as);
        }
#endif
        // Nothing leaves the child but its status: an exception (a failed allocation) ends it too.
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child of the superuser, becomes the user "nobody", who may not pass over permissions:
// true when the process now is such a user.
inline bool asNobody() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Runs `press` with a watchdog on the named pipe `fifo`: a press still blocked on the pipe after
// the limit is set free by a writer that opens and closes it. True when the press needed that (the
// window was frozen).
inline bool neededReleasing(const std::string& fifo, const std::function<void()>& press) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, released = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        while (!cv.wait_for(lock, std::chrono::seconds(15), [&] { return done; })) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
        }
    });
    press();
    {
        const std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    return released;
}

}  // namespace placed
