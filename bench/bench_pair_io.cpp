// Whole-job throughput of the image pair: a REAL pair written location by location the way a
// program writes its output (openim, then write_imag and write_head for every location, closeim,
// which synchronises both files to the disk), then read back location by location (openim
// read-only, read_head and read_imag for every location, closeim).
//
//   bench_pair_io DIR MIB [IXLP IYLP]
//       writes DIR/kx_bench_pair.hed/.img holding MIB MiB of data in sections of IXLP x IYLP
//       REAL values (default 1024 x 1024, 4 MiB a location), reads it back, checks what was read,
//       removes the pair and prints
//         PAIR_WRITE locations=N data_bytes=B header_bytes=H seconds=S
//         PAIR_READ  locations=N data_bytes=B header_bytes=H seconds=S
//       Needs KORVEX_ROOT (logical names and the version stamp of the headers).
//   Without arguments it only says so: tools/bench-pair runs it next to dd on the same disk.
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kReadonly = 99;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string g_base;  // the pair being timed, removed on every way out

void remove_pair() {
    std::error_code ec;
    if (g_base.empty()) return;
    std::filesystem::remove(g_base + ".hed", ec);
    std::filesystem::remove(g_base + ".img", ec);
}

[[noreturn]] void fail(const char* what) {
    kx::close_imfiles();
    remove_pair();
    kx::flush_all_units();
    std::fprintf(stderr, "bench_pair_io: %s failed\n", what);
    kx::stop_process(1);
}

// The value of element i of location loc: exact in single precision.
float value(std::int64_t loc, std::int64_t i) {
    return static_cast<float>((loc * 7 + i) % 65536) * 0.25F;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("bench_pair_io: run by tools/bench-pair (bench_pair_io DIR MIB [IXLP IYLP])\n");
        return 0;
    }
    const std::filesystem::path dir = argv[1];
    const std::int64_t mib = std::atoll(argv[2]);
    const std::int64_t ixlp = argc > 4 ? std::atoll(argv[3]) : 1024;
    const std::int64_t iylp = argc > 4 ? std::atoll(argv[4]) : 1024;
    const std::int64_t section = ixlp * iylp;
    if (mib < 1 || ixlp < 1 || iylp < 1 || (mib << 20) % (section * 4) != 0) {
        std::fprintf(stderr, "bench_pair_io: %" PRId64 " MiB is no whole number of %" PRId64 " x %" PRId64
                     " REAL sections\n", mib, ixlp, iylp);
        return 2;
    }
    const std::int64_t locations = (mib << 20) / (section * 4);
    const std::string base = (dir / "kx_bench_pair").string();
    g_base = base;

    // The data of a location, made once; one value per location changes so that every section
    // differs. Pages are touched before timing.
    std::vector<double> data(static_cast<std::size_t>(section));
    for (std::int64_t i = 0; i < section; ++i) data[static_cast<std::size_t>(i)] = value(0, i);

    std::string type = "REAL";
    std::string name(80, ' '), history(228, ' ');
    kx::Idat idat;
    idat.idat(kIxlp) = ixlp;
    idat.idat(kIylp) = iylp;
    std::int64_t num = 0, lbuf = 0;

    const Clock::time_point write_start = Clock::now();
    kx::openim(num, base, idat, lbuf, "NEW", type);
    if (num == 0) fail("openim NEW");
    kx::put_into_idat_type(idat, type);
    for (std::int64_t loc = 1; loc <= locations; ++loc) {
        data[0] = static_cast<double>(loc);
        kx::write_imag(num, loc, idat, data);
        kx::write_head(num, loc, idat, type, "bench", "bench_pair_io", "NEW", "");
        if (num == 0) fail("write");
    }
    kx::closeim(num, idat);
    if (num == 0) fail("closeim after writing");
    const double write_seconds = seconds_since(write_start);
    const std::int64_t header_bytes = static_cast<std::int64_t>(std::filesystem::file_size(base + ".hed"));
    const std::int64_t data_bytes = static_cast<std::int64_t>(std::filesystem::file_size(base + ".img"));
    if (data_bytes != (mib << 20)) fail("data file size");

    std::vector<double> back(static_cast<std::size_t>(section));
    kx::Idat rd;
    rd.idat(kReadonly) = 1;
    std::string rtype(4, ' ');
    num = 0;
    lbuf = 0;
    double check = 0;
    const Clock::time_point read_start = Clock::now();
    kx::openim(num, base, rd, lbuf, "OLD", rtype);
    if (num == 0) fail("openim OLD");
    const std::int64_t count = rd.idat(kIfol) + 1;
    for (std::int64_t loc = 1; loc <= count; ++loc) {
        kx::read_head(num, loc, rd, rtype, name, history);
        kx::read_imag(num, loc, rtype, rd, back);
        if (num == 0) fail("read");
        check += back[0] + back[static_cast<std::size_t>(section - 1)];
    }
    kx::closeim(num, rd);
    const double read_seconds = seconds_since(read_start);

    // What was read is what was written.
    double want = 0;
    for (std::int64_t loc = 1; loc <= locations; ++loc) want += static_cast<double>(loc) + data[static_cast<std::size_t>(section - 1)];
    if (count != locations || check != want) fail("read-back check");
    for (std::int64_t i = 1; i < section; ++i) {
        if (back[static_cast<std::size_t>(i)] != data[static_cast<std::size_t>(i)]) fail("read-back check");
    }

    remove_pair();

    kx::flush_all_units();
    std::printf("PAIR_WRITE locations=%" PRId64 " data_bytes=%" PRId64 " header_bytes=%" PRId64 " seconds=%.6f\n",
                locations, data_bytes, header_bytes, write_seconds);
    std::printf("PAIR_READ  locations=%" PRId64 " data_bytes=%" PRId64 " header_bytes=%" PRId64 " seconds=%.6f\n",
                count, data_bytes, header_bytes, read_seconds);
    std::fflush(stdout);
    return 0;
}
