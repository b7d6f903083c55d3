// X-PLOR map export.
#include "formats/em_xplor_lib.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "base/fortran_format.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Writes a density map as text through one open unit that the four functions share. The header
// call must come first, then for each section the section-number call followed by the density
// call, and the footer call last. A failed write is reported, sets the unit to 0 and ierr to 1,
// and ends that call, so a caller has to look at ierr before going on.
constexpr std::int64_t kOut = 6;
constexpr std::size_t kRemarkLength = 80;
constexpr std::int64_t kPerLine = 6;

using family_detail::report;
using family_detail::trimmed;

// A remark line: blank-padded, or cut, to 80 characters.
std::string remark(std::string text) {
    text.resize(kRemarkLength, ' ');
    return text;
}

}  // namespace

void put_header_xplor(std::int64_t& unit, const std::string& file_import, const FormatHeaderBuffer& imp,
                      std::int64_t& ierr) {
    ierr = 0;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    std::string date(10, ' ');
    std::string time(10, ' ');
    kxdate(date);
    kxtime(time);
    std::string grid;
    // The iylp triple comes before the ixlp one. With ixlp = 100, iylp = 80 and izlp = 50 the nine
    // fields read 80, 0, 79, 100, 0, 99, 50, 0, 49: each extent, then its first and last index
    // counted from 0.
    for (const std::int64_t v : {iylp, std::int64_t{0}, iylp - 1, ixlp, std::int64_t{0}, ixlp - 1, izlp,
                                 std::int64_t{0}, izlp - 1}) {
        grid += fmt_i(v, 8);
    }
    std::string cell;
    for (std::int64_t k = 0; k < 6; ++k) cell += fmt_e(imp.rword(kCarriedXplorCell + k), 12, 5);
    const std::string lines[] = {
        "",
        fmt_i(2, 8),
        remark("REMARKS File name: " + trimmed(file_import)),
        remark("REMARKS Date: " + trimmed(date) + " Time: " + trimmed(time) + " Created by: KORVEX"),
        grid,
        cell,
        "ZYX",
    };
    for (const std::string& line : lines) {
        std::int64_t ios = 0;
        write_line(unit, line, ios);
        if (ios != 0) {
            report({"**ERROR: Cannot write XPLOR header (PUT_HEADER_XPLOR)"});
            unit = 0;
            ierr = 1;
            return;
        }
    }
}

void put_local_header_xplor(std::int64_t& unit, std::int64_t& section, std::int64_t& ierr) {
    ierr = 0;
    // The counter moves before the write, so a caller that starts at 0 gets section 1 on the first
    // call. It stays advanced when the write fails.
    ++section;
    std::int64_t ios = 0;
    write_line(unit, fmt_i(section, 8), ios);
    if (ios != 0) {
        report({"**ERROR: Cannot write section number (PUT_LOCAL_HEADER_XPLOR)"});
        unit = 0;
        ierr = 1;
    }
}

void write_data_xplor(std::int64_t& unit, std::span<const double> dens, const std::int64_t& count,
                      std::int64_t& ierr) {
    ierr = 0;
    if (count <= 0) return;
    auto fail = [&]() {
        report({"**ERROR: Cannot write X-PLOR densities (WRITE_DATA_XPLOR)"});
        unit = 0;
        ierr = 1;
    };
    // Tested before the first line goes out, so an array that is too short leaves no partial
    // section behind.
    if (count > static_cast<std::int64_t>(dens.size())) return fail();
    std::string line;
    line.reserve(kPerLine * 12);
    // A count of 14 gives lines of 6, 6 and 2 values. Each call ends its own last line, so values
    // of two sections never share one.
    for (std::int64_t start = 0; start < count; start += kPerLine) {
        const std::int64_t end = std::min(count, start + kPerLine);
        line.clear();
        for (std::int64_t k = start; k < end; ++k) line += fmt_e(dens[static_cast<std::size_t>(k)], 12, 5);
        std::int64_t ios = 0;
        write_line(unit, line, ios);
        if (ios != 0) return fail();
    }
}

void put_footer_header_xplor(std::int64_t& unit, const double& average, const double& sigma, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t ios1 = 0;
    // Starts as a failure, so that when the -9999 line cannot be written the second line is
    // skipped and the test below still reports an error.
    std::int64_t ios2 = 1;
    write_line(unit, fmt_i(-9999, 8), ios1);
    if (ios1 == 0) write_line(unit, fmt_e(average, 12, 4) + " " + fmt_e(sigma, 12, 4), ios2);
    // The map is complete here: what is still buffered must reach the file.
    std::FILE* fp = ios2 == 0 ? unit_stream(unit) : nullptr;
    if (ios2 != 0 || fp == nullptr || std::fflush(fp) != 0 || std::ferror(fp) != 0) {
        report({"**ERROR: Cannot write map footer (PUT_FOOTER_HEADER_XPLOR)"});
        unit = 0;
        ierr = 1;
    }
}

}  // namespace kx
