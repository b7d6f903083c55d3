// Test driver of the line entries: writes and reads pairs line by line through rdatim, readim,
// writim and wdatim so that an independent reader can judge the files, and runs the range check.
//
//   kx_olddrv write BASE TYPE IXLP IYLP COUNT MODE FT [REALTYPE]
//       writes locations 1..COUNT of a new pair. MODE "line": one line at a time (LBUF -1);
//       "section": the section filled line by line, writim for every line; "pending": the section
//       filled at once and handed to wdatim alone. FT 1 sets the origin flag. The caller's values
//       are the pattern below; REALTYPE (default 0) goes into the caller's header. Each header:
//       title "location N", program text "kx_olddrv".
//   kx_olddrv read BASE MODE FT
//       opens BASE read-only and prints every line of every location as readim delivers it:
//       "LINE loc line v1 v2 ..." (%.17g); MODE "line" or "section".
//   kx_olddrv checkloc IFOL FIRST LAST
//       prints the messages of the check, then "RANGE first last".
// A failed open prints "OPEN FAILED" and ends with status 3; a failed transfer "FAILED <what>" and
// status 4; success ends with status 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"

namespace {

constexpr std::int64_t kIfol = 2, kIxlp = 13, kIylp = 14, kRealtype = 69, kReadonly = 99;

// Value i (0-based within the section, COMP: value index) of location loc; the Python side
// computes the same.
double pattern(const std::string& type, std::int64_t loc, std::int64_t i) {
    if (type == "PACK") return static_cast<double>((loc * 53 + i * 7) % 256);
    if (type == "INTG") return static_cast<double>((loc * 911 + i * 331) % 50000 - 25000);
    if (type == "LONG") return static_cast<double>(loc * 70001 - i * 123457);
    if (type == "LRGE") return static_cast<double>(loc * 3000000000LL + i * 17 - 5);
    if (type == "DBLE") return static_cast<double>(loc) / 7.0 + static_cast<double>(i) * 1e-3;
    return static_cast<double>(loc) * 10.0 + static_cast<double>(i) * 0.375 - 4.0;  // REAL, COMP
}

[[noreturn]] void fail(const std::string& what, std::int64_t code) {
    kx::flush_all_units();
    std::printf("FAILED %s\n", what.c_str());
    kx::stop_process(code);
}

std::string text(std::size_t n) { return std::string(n, ' '); }

int write_pair(int argc, char** argv) {
    if (argc < 9) fail("arguments", 2);
    const std::string base = argv[2], type = argv[3], mode = argv[7];
    const std::int64_t ixlp = std::atoll(argv[4]), iylp = std::atoll(argv[5]), count = std::atoll(argv[6]);
    const bool ft = std::atoll(argv[8]) != 0;
    const std::int64_t realtype = argc > 9 ? std::atoll(argv[9]) : 0;

    kx::Idat idat;
    idat.idat(kIxlp) = ixlp;
    idat.idat(kIylp) = iylp;
    std::string t4 = type;
    t4.resize(4, ' ');
    std::int64_t num = 0, lbuf = mode == "line" ? -1 : 0;
    kx::openim(num, base, idat, lbuf, "NEW", t4);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    kx::put_into_idat_type(idat, t4);
    idat.idat(kRealtype) = realtype;
    const std::int64_t l = iylp * (type == "COMP" ? 2 : 1);
    std::vector<double> dens(static_cast<std::size_t>(lbuf));
    std::string tp = t4, name = text(80), history = text(228);
    for (std::int64_t loc = 1; loc <= count; ++loc) {
        kx::rdatim(num, idat, loc, true, false, tp, name, history);
        if (num == 0) fail("rdatim", 4);
        for (std::int64_t line = 1; line <= ixlp; ++line) {
            const std::int64_t at = mode == "line" ? 0 : (line - 1) * l;
            for (std::int64_t j = 0; j < l; ++j) {
                dens[static_cast<std::size_t>(at + j)] = pattern(type, loc, (line - 1) * l + j);
            }
            if (mode != "pending") kx::writim(num, dens, line, idat, false, ft);
            if (num == 0) fail("writim", 4);
        }
        kx::wdatim(num, idat, loc, "kx_olddrv", "NEW", "", dens, false, ft, t4, "location " + std::to_string(loc));
        if (num == 0) fail("wdatim", 4);
    }
    kx::closeim(num, idat);
    if (num == 0) fail("closeim", 4);
    return 0;
}

int read_pair(int argc, char** argv) {
    if (argc < 5) fail("arguments", 2);
    const std::string base = argv[2], mode = argv[3];
    const bool ft = std::atoll(argv[4]) != 0;
    kx::Idat idat;
    idat.idat(kReadonly) = 1;
    std::string type = text(4);
    std::int64_t num = 0, lbuf = mode == "line" ? -1 : 0;
    kx::openim(num, base, idat, lbuf, "OLD", type);
    if (num == 0) {
        std::printf("OPEN FAILED\n");
        kx::stop_process(3);
    }
    const std::int64_t count = idat.idat(kIfol) + 1, ixlp = idat.idat(kIxlp);
    std::vector<double> dens(static_cast<std::size_t>(lbuf));
    std::string name = text(80), history = text(228);
    for (std::int64_t loc = 1; loc <= count; ++loc) {
        kx::rdatim(num, idat, loc, false, false, type, name, history);
        if (num == 0) fail("rdatim", 4);
        for (std::int64_t line = 1; line <= ixlp; ++line) {
            std::int64_t first = 0, last = 0;
            kx::readim(num, dens, line, idat, false, ft, first, last);
            if (num == 0) fail("readim", 4);
            kx::flush_all_units();
            std::printf("LINE %lld %lld", static_cast<long long>(loc), static_cast<long long>(line));
            for (std::int64_t k = first; k <= last; ++k) std::printf(" %.17g", dens[static_cast<std::size_t>(k - 1)]);
            std::printf("\n");
        }
    }
    kx::closeim(num, idat);
    return 0;
}

int check_locations(int argc, char** argv) {
    if (argc < 5) fail("arguments", 2);
    kx::Idat idat;
    idat.idat(kIfol) = std::atoll(argv[2]);
    std::int64_t first = std::atoll(argv[3]), last = std::atoll(argv[4]);
    kx::checkloc(first, last, idat);
    kx::flush_all_units();
    std::printf("RANGE %lld %lld\n", static_cast<long long>(first), static_cast<long long>(last));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("arguments", 2);
    const std::string what = argv[1];
    int rc = 2;
    if (what == "write") {
        rc = write_pair(argc, argv);
    } else if (what == "read") {
        rc = read_pair(argc, argv);
    } else if (what == "checkloc") {
        rc = check_locations(argc, argv);
    } else {
        fail("unknown command " + what, 2);
    }
    kx::stop_process(rc);
}
