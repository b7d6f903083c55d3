// What the front end's benchmarks share: a scratch folder, a header of many records, a pair of real
// images written once in /tmp, a file read once into the page cache, and the share of a core the
// process takes while the event loop idles.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "shell/dialogs.h"
#include "viewers/display.h"
#include "shell/header_access.h"

namespace benchsupport {

// A dialog layer that shows nothing and keeps the last alert (a case that fails says why).
class QuietDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { last = message; }
    std::string last;
};

// A folder of one benchmark's files under $KX_BENCH_DIR (else /tmp), removed with what it holds.
struct ScratchDir {
    explicit ScratchDir(const std::string& tag) {
        const char* where = std::getenv("KX_BENCH_DIR");
        std::string pattern = std::string(where ? where : "/tmp") + "/kx_bench_" + tag + "_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        dir = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path dir;
};

// A header of `records` records of 1,024 bytes made from `record` (256 words): word 1 numbers each
// record, word 2 of the first counts the records after it. Beside it, an image file of four bytes
// (the header jobs never read the images).
inline void writeHeaderRecords(const std::filesystem::path& hed, std::vector<std::uint32_t> record, int records) {
    record.resize(256, 0);
    std::ofstream out(hed, std::ios::binary);
    for (int r = 0; r < records; ++r) {
        record[0] = static_cast<std::uint32_t>(r + 1);
        record[1] = r == 0 ? static_cast<std::uint32_t>(records - 1) : 0;
        out.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::filesystem::path img = hed;
    std::ofstream(img.replace_extension(".img")) << "data";
}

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

// The time in ms of a location change chosen in the first display, until every display of the
// list (partners that follow it) has loaded and the server has the picture.
inline double timedLocationChange(const std::vector<KorvexDisplay*>& displays, int location) {
    const auto start = std::chrono::steady_clock::now();
    displays.front()->locationCounter->value(location);
    displays.front()->counter_cb2();
    // Partners load through their own timers: run them to the end of the change.
    for (;;) {
        bool pending = false;
        for (KorvexDisplay* o : displays) pending = pending || o->loadPending();
        if (!pending) break;
        Fl::wait(0.0);
    }
    Fl::flush();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A pair of `count` REAL images of w x h, image k a ramp offset by k, written in full.
inline std::string micrographs(const std::string& name, int w, int h, int count) {
    const std::string base = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(base + ".img") &&
        std::filesystem::file_size(base + ".img") == static_cast<std::uintmax_t>(count) * w * h * 4)
        return base;
    const std::vector<std::uint32_t> record = realRecord(w, h, count);
    {
        std::ofstream hed(base + ".hed", std::ios::binary | std::ios::trunc);
        for (int k = 0; k < count; ++k) hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::ofstream img(base + ".img", std::ios::binary | std::ios::trunc);
    std::vector<float> image(static_cast<std::size_t>(w) * h);
    for (int k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>((i * 7 + k * 13) % 1000);
        img.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() * 4));
    }
    return base;
}

// A stack of `volumes` volumes of n sections of w x w as one pair (header words 61 and 62 set in
// the first record).
inline std::string volumeStack(const std::string& name, int w, int n, int volumes) {
    const std::string base = micrographs(name, w, w, n * volumes);
    std::vector<std::uint32_t> record = realRecord(w, w, static_cast<std::int64_t>(n) * volumes);
    record[60] = static_cast<std::uint32_t>(n);
    record[61] = static_cast<std::uint32_t>(volumes);
    std::fstream hed(base + ".hed", std::ios::binary | std::ios::in | std::ios::out);
    hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    return base;
}

// A pair of `count` REAL images of side x side of which only record 1 is written: every other
// record and all data are holes, so that a stack of gigabytes takes no disk.
inline void sparsePair(const std::string& stem, int side, std::int64_t count) {
    std::array<std::uint32_t, kHeaderRecordWords> first{};
    first[1] = static_cast<std::uint32_t>(count - 1);   // images after the first
    first[3] = 1;
    first[12] = first[13] = static_cast<std::uint32_t>(side);
    std::memcpy(&first[14], "REAL", 4);
    first[60] = 1;
    first[61] = static_cast<std::uint32_t>(count);
    first[kRealTypeWord - 1] = kRealTypeLittle;
    std::ofstream(stem + ".hed", std::ios::binary).write(reinterpret_cast<const char*>(first.data()), kHeaderRecordBytes);
    std::filesystem::resize_file(stem + ".hed", static_cast<std::uintmax_t>(count * kHeaderRecordBytes));
    std::ofstream(stem + ".img", std::ios::binary).put('\0');
    std::filesystem::resize_file(stem + ".img", static_cast<std::uintmax_t>(count) * side * side * 4);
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
