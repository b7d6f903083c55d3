// Test driver of the formatted text images: reads or writes one image of densities (native
// little-endian doubles in a raw file) as text, through the conversion's routines.
//   ownfmt_formatted read  TEXT FORM COUNT OUT.f64      text -> doubles
//   ownfmt_formatted write TEXT NAME FORM IN.f64        doubles -> text (NAME: export format name)
// Each prints "ierr=E unit=U" after the transfer and ends with status 0, or 2 when its own files
// cannot be handled.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "formats/em_formatted_lib.h"

namespace {

std::vector<double> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kx::stop_process(2);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

void finish(std::int64_t ierr, std::int64_t unit, std::int64_t opened) {
    kx::close_unit(opened);
    kx::flush_all_units();
    std::printf("ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    std::fflush(stdout);
    kx::stop_process(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv, argv + argc);
    const std::string command = argc > 1 ? a[1] : "";
    if (command == "read" && argc == 6) {
        std::int64_t unit = 0;
        std::int64_t ierr = 0;
        kx::open_format_import(unit, a[2], ierr);
        if (ierr != 0) {
            kx::flush_all_units();
            std::printf("ierr=%lld unit=0\n", static_cast<long long>(ierr));
            kx::stop_process(0);
        }
        const std::int64_t opened = unit;
        const std::int64_t count = std::atoll(argv[4]);
        std::vector<double> values(static_cast<std::size_t>(count), -7.0);
        kx::read_format_data(unit, a[3], values, count, ierr);
        std::ofstream out(a[5], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
        out.close();
        if (!out) kx::stop_process(2);
        finish(ierr, unit, opened);
    }
    if (command == "write" && argc == 6) {
        const std::vector<double> values = load(a[5]);
        std::int64_t unit = 19;
        std::int64_t ierr = 0;
        kx::open_text(unit, a[2], "UNKNOWN", false, false, ierr);
        if (ierr != 0) kx::stop_process(2);
        const std::int64_t opened = unit;
        kx::write_format_data(unit, a[3], values, static_cast<std::int64_t>(values.size()), a[4], ierr);
        finish(ierr, unit, opened);
    }
    std::fputs("usage: ownfmt_formatted read TEXT FORM COUNT OUT | write TEXT NAME FORM IN\n", stderr);
    kx::stop_process(2);
}
