// Test driver of the image pair: writes, appends, reads and re-lays pairs through the library so
// that an independent reader can judge the files, and reads pairs written by that reader.
//
//   kx_pairdrv write BASE TYPE IXLP IYLP COUNT [IZLP [STATUS [FIRST [NBLOCKS [REALTYPE]]]]]
//       opens BASE with STATUS (default NEW), writes locations FIRST .. FIRST + COUNT - 1 with
//       the data pattern below (header: USER1 = location + 0.5, title "location N", program text
//       "kx_pairdrv") and closes the pair. REALTYPE (default 0) goes into the caller's header.
//   kx_pairdrv read BASE [LBUF]
//       opens BASE read-only and prints every location: a line
//         "HEAD loc IMN IFOL IZLP I4LP NBLOCKS REALTYPE TYPE USER1 TITLE"
//       (IFOL, IZLP, I4LP, NBLOCKS of the first header) and a line "DATA loc v1 v2 ..." (%.17g).
//   kx_pairdrv relayout BASE NBLOCKS [N2D]
//       opens BASE read-write, re-lays its header file to NBLOCKS blocks per location, closes.
//   kx_pairdrv rewrite BASE LOC
//       opens BASE read-write (OLD), reads location LOC, writes its data and header back with the
//       caller's number format set to the local one, closes.
// A failed open prints "OPEN FAILED" and ends with status 3; a failed transfer "FAILED <what>"
// and status 4; success ends with status 0.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

// The value of element i (0-based, COMP: value index) of location loc for each element type;
// the Python side computes the same.
double pattern(const std::string& type, std::int64_t loc, std::int64_t i) {
    if (type == "PACK") return static_cast<double>((loc * 37 + i * 11) % 256);
    if (type == "INTG") return static_cast<double>(((loc * 1000 + i * 97) % 60000) - 30000);
    if (type == "LONG") return static_cast<double>(loc * 1000003 - i * 7919 - 2000000000LL / (loc + 1));
    if (type == "REAL") return static_cast<double>(loc) + static_cast<double>(i) * 0.25 - 3.0;
    if (type == "COMP") return i % 2 == 0 ? static_cast<double>(loc) + 0.5 * static_cast<double>(i) : -0.125 * static_cast<double>(i);
    if (type == "DBLE") return static_cast<double>(loc) * 1e-3 + static_cast<double>(i) / 3.0;
    if (type == "LRGE") return static_cast<double>(loc * 1000000000000LL + i * 4096 - 7);
    return 0;
}

[[noreturn]] void fail(const char* what, std::int64_t code) {
    std::printf("FAILED %s\n", what);
    kx::stop_process(code);
}

std::int64_t arg(int argc, char** argv, int i, std::int64_t fallback) {
    return argc > i ? std::atoll(argv[i]) : fallback;
}

int write_pair(int argc, char** argv) {
    const std::string base = argv[2];
    const std::string type = argv[3];
    const std::int64_t ixlp = std::atoll(argv[4]), iylp = std::atoll(argv[5]), count = std::atoll(argv[6]);
    const std::int64_t izlp = arg(argc, argv, 7, 1);
    const std::string status = argc > 8 ? argv[8] : "NEW";
    const std::int64_t first = arg(argc, argv, 9, 1);
    const std::int64_t nblocks = arg(argc, argv, 10, 1);
    const std::int64_t realtype = arg(argc, argv, 11, 0);

    kx::Idat idat;
    idat.idat(13) = ixlp;
    idat.idat(14) = iylp;
    idat.idat(61) = izlp;
    idat.idat(4) = nblocks;
    std::string t4 = type;
    t4.resize(4, ' ');
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, base, idat, lbuf, status, t4);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    kx::put_into_idat_type(idat, t4);
    if (realtype != 0) idat.idat(69) = realtype;
    std::vector<double> data(static_cast<std::size_t>(lbuf));
    for (std::int64_t loc = first; loc < first + count; ++loc) {
        for (std::int64_t i = 0; i < lbuf; ++i) data[static_cast<std::size_t>(i)] = pattern(t4, loc, i);
        kx::write_imag(num, loc, idat, data);
        if (num == 0) fail("write_imag", 4);
        idat.set_dat(20, static_cast<double>(loc) + 0.5);
        kx::write_head(num, loc, idat, t4, "location " + std::to_string(loc), "kx_pairdrv", "NEW", "");
        if (num == 0) fail("write_head", 4);
    }
    kx::closeim(num, idat);
    if (num == 0) fail("closeim", 4);
    std::printf("CLOSED IFOL=%" PRId64 " IZLP=%" PRId64 " I4LP=%" PRId64 "\n", idat.idat(2), idat.idat(61),
                idat.idat(62));
    return 0;
}

int read_pair(int argc, char** argv) {
    const std::string base = argv[2];
    kx::Idat idat;
    idat.idat(99) = 1;
    std::int64_t num = 0, lbuf = arg(argc, argv, 3, 0);
    std::string type(4, ' ');
    kx::openim(num, base, idat, lbuf, "OLD", type);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    const kx::Idat first = idat;
    const std::int64_t n = first.idat(2) + 1;
    std::vector<double> data(static_cast<std::size_t>(lbuf));
    std::string name(80, ' '), history(228, ' ');
    for (std::int64_t loc = 1; loc <= n; ++loc) {
        kx::read_head(num, loc, idat, type, name, history);
        if (num == 0) fail("read_head", 4);
        std::string title = name.substr(0, static_cast<std::size_t>(name.find_last_not_of(' ') + 1));
        std::printf("HEAD %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                    " %s %.9g %s\n",
                    loc, idat.idat(1), first.idat(2), first.idat(61), first.idat(62), first.idat(4), idat.idat(69),
                    type.c_str(), idat.dat(20), title.c_str());
        kx::read_imag(num, loc, type, idat, data);
        if (num == 0) fail("read_imag", 4);
        std::printf("DATA %" PRId64, loc);
        for (double v : data) std::printf(" %.17g", v);
        std::printf("\n");
    }
    kx::closeim(num, idat);
    return 0;
}

int relayout(int argc, char** argv) {
    kx::Idat idat;
    std::int64_t num = 0, lbuf = 0;
    std::string type(4, ' ');
    kx::openim(num, argv[2], idat, lbuf, "OLD", type);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    std::int64_t unit = idat.idat(97);
    kx::change_n_header_blocks(unit, idat, std::atoll(argv[3]), arg(argc, argv, 4, 0));
    if (unit == 0) fail("change_n_header_blocks", 4);
    kx::closeim(num, idat);
    if (num == 0) fail("closeim", 4);
    return 0;
}

int rewrite(char** argv) {
    kx::Idat idat;
    std::int64_t num = 0, lbuf = 0;
    std::string type(4, ' ');
    kx::openim(num, argv[2], idat, lbuf, "OLD", type);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    const std::int64_t loc = std::atoll(argv[3]);
    std::string name(80, ' '), history(228, ' ');
    kx::read_head(num, loc, idat, type, name, history);
    std::vector<double> data(static_cast<std::size_t>(lbuf));
    kx::read_imag(num, loc, type, idat, data);
    if (num == 0) fail("read", 4);
    idat.idat(69) = kx::kLocalRealType;
    kx::write_imag(num, loc, idat, data);
    kx::write_head(num, loc, idat, type, name, "", "OLD", history);
    if (num == 0) fail("write", 4);
    kx::closeim(num, idat);
    if (num == 0) fail("closeim", 4);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (command == "write" && argc >= 7) rc = write_pair(argc, argv);
    else if (command == "read" && argc >= 3) rc = read_pair(argc, argv);
    else if (command == "relayout" && argc >= 4) rc = relayout(argc, argv);
    else if (command == "rewrite" && argc >= 4) rc = rewrite(argv);
    else std::fputs("usage: kx_pairdrv write|read|relayout|rewrite ...\n", stderr);
    kx::stop_process(rc);
}
