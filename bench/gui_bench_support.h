// What the front end's benchmarks share: a file read once into the page cache, and the share of a
// core the process takes while the event loop idles.
#pragma once

#include <FL/Fl.H>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/dialogs.h"

namespace benchsupport {

// A dialog layer that keeps the last alert instead of showing it.
class QuietDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { last = message; }
    std::string last;
};

// Header record 1 of a pair of `count` REAL images of w x h in the host's order (the other records
// take it with word 2 zero and word 1 their number).
inline std::vector<std::uint32_t> realRecord(int w, int h, std::int64_t count) {
    std::vector<std::uint32_t> record(256, 0);
    record[0] = 1;
    record[1] = static_cast<std::uint32_t>(count - 1);
    record[3] = 1;
    record[12] = static_cast<std::uint32_t>(h);
    record[13] = static_cast<std::uint32_t>(w);
    std::memcpy(&record[14], "REAL", 4);
    record[60] = 1;
    record[61] = static_cast<std::uint32_t>(count);
    record[68] = 0x02020202u;
    return record;
}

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
