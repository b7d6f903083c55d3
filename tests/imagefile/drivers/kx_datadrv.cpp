// Test driver of the typed data transfers: moves values between raw files of native 8-byte values
// (little-endian doubles or 64-bit integers) and a data file in one element type and number format.
//   kx_datadrv write  TYPE REALTYPE UNSIGNED VALUES.f64 DATA      doubles -> DATA (real mode)
//   kx_datadrv read   TYPE REALTYPE UNSIGNED COUNT DATA VALUES.f64 DATA -> doubles (real mode)
//   kx_datadrv writei TYPE REALTYPE UNSIGNED VALUES.i64 DATA      64-bit integers -> DATA
//   kx_datadrv readi  TYPE REALTYPE UNSIGNED COUNT DATA VALUES.i64 DATA -> 64-bit integers
//   kx_datadrv writehead REALTYPE SLOTS.i64 HED                   256 slots -> one header
//   kx_datadrv readhead HED SLOTS.i64                             one header -> 256 slots
// UNSIGNED is 0 or 1. Each prints "num=N realtype=R" after the transfer (N 0 after a failure) and
// ends with status 0, or 2 when its own files cannot be handled.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

constexpr std::int64_t kUnit = 2;

template <typename T>
std::vector<T> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kx::stop_process(2);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

template <typename T>
void save(const std::string& path, const std::vector<T>& values) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
    if (!out) kx::stop_process(2);
}

void open_unit(const std::string& path, std::int64_t action) {
    std::int64_t ierr = 0;
    kx::open_imfile(kUnit, path, action, ierr);
    if (ierr != 0) kx::stop_process(2);
}

void finish(std::int64_t num, std::int64_t realtype) {
    kx::flush_all_units();
    std::printf("num=%lld realtype=%lld\n", static_cast<long long>(num), static_cast<long long>(realtype));
    std::int64_t unit = kUnit;
    kx::close_imfile(unit);
    kx::stop_process(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv, argv + argc);
    const std::string command = argc > 1 ? a[1] : "";
    std::int64_t num = kUnit;
    if ((command == "write" || command == "writei") && argc == 7) {
        std::int64_t realtype = std::atoll(argv[3]);
        const bool is_unsigned = a[4] == "1";
        open_unit(a[6], 1);
        if (command == "write") {
            const std::vector<double> values = load<double>(a[5]);
            const auto n = static_cast<std::int64_t>(values.size());
            kx::write_real_data_to_file(num, values, n, a[2], is_unsigned, realtype, 1);
        } else {
            const std::vector<std::int64_t> values = load<std::int64_t>(a[5]);
            const auto n = static_cast<std::int64_t>(values.size());
            kx::write_data_to_file(num, {}, 0, values, n, a[2], is_unsigned, realtype, 1);
        }
        finish(num, realtype);
    }
    if ((command == "read" || command == "readi") && argc == 8) {
        std::int64_t realtype = std::atoll(argv[3]);
        const bool is_unsigned = a[4] == "1";
        const std::int64_t n = std::atoll(argv[5]);
        open_unit(a[6], 0);
        if (command == "read") {
            std::vector<double> values(static_cast<std::size_t>(n), -7.0);
            kx::read_real_data_from_file(num, values, n, a[2], is_unsigned, realtype, 1, false);
            save(a[7], values);
        } else {
            std::vector<std::int64_t> values(static_cast<std::size_t>(n), -7);
            kx::read_data_from_file(num, {}, 0, values, n, a[2], is_unsigned, realtype, 1, false);
            save(a[7], values);
        }
        finish(num, realtype);
    }
    if (command == "writehead" && argc == 5) {
        std::int64_t realtype = std::atoll(argv[2]);
        const std::vector<std::int64_t> slots = load<std::int64_t>(a[3]);
        if (slots.size() != 256) kx::stop_process(2);
        open_unit(a[4], 1);
        kx::write_data_to_file(num, {}, 0, slots, 256, "HEAD", false, realtype, 1);
        finish(num, realtype);
    }
    if (command == "readhead" && argc == 4) {
        std::int64_t realtype = 0;
        std::vector<std::int64_t> slots(256, -7);
        open_unit(a[2], 0);
        kx::read_data_from_file(num, {}, 0, slots, 256, "HEAD", false, realtype, 1, false);
        save(a[3], slots);
        finish(num, realtype);
    }
    std::fputs("usage: kx_datadrv write|writei TYPE REALTYPE UNSIGNED VALUES DATA\n"
               "       kx_datadrv read|readi TYPE REALTYPE UNSIGNED COUNT DATA VALUES\n"
               "       kx_datadrv writehead REALTYPE SLOTS HED | readhead HED SLOTS\n",
               stderr);
    kx::stop_process(2);
}
