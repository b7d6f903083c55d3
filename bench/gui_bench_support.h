// What the front end's benchmarks share: a file read once into the page cache, and the share of a
// core the process takes while the event loop idles.
#pragma once

#include <FL/Fl.H>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace benchsupport {

// One untimed read of a file, so that a case starts with it in the page cache whatever ran before.
inline void warm(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
}

// Runs the event loop for `seconds` and gives the process's CPU time over it in per cent of one core.
inline double idleCpuPercent(int seconds) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) Fl::wait(1.0);
    ::getrusage(RUSAGE_SELF, &after);
    const auto inSeconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double cpu = inSeconds(after.ru_utime) - inSeconds(before.ru_utime) + inSeconds(after.ru_stime) -
                       inSeconds(before.ru_stime);
    return cpu / seconds * 100.0;
}

}  // namespace benchsupport
