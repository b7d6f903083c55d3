// Test driver of the JPEG family, opening files as the conversion does (unit 0 for reading,
// 1 for writing).
//   tifffam_jpeg read FILE OUT.f64 [MODE]    header (printed), "IXLP=.. IYLP=.. IZLP=.. IFOL=..
//                                           I4LP=.. type=T unsigned=U", then the image with
//                                           read_jpeg_data in MODE 1 (default) or line by line
//                                           (MODE 2) into OUT.f64
//   tifffam_jpeg write FILE LINES PIXELS IN.f64 [MODE [COUNT]]
//                                           put_header_jpeg and write_jpeg_data in MODE 1 (default)
//                                           or COUNT single lines (MODE 2), then the close
// Prints "ierr=E" for each step; status 0 when every step succeeded, 1 otherwise, 2 when its own
// files fail.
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
#include "formats/em_format_lib.h"
#include "formats/em_jpeg_clib.h"
#include "imagefile/idat_lib.h"

namespace {

// Ends the process with code as its exit status and does not return, which is why main() can list
// its commands as plain ifs. Both the library's units and the C output are flushed first.
void finish(int code) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(code);
}

// Gives the integer value stored under label; the real value that the lookup also fills is
// dropped.
std::int64_t slot(const kx::Idat& h, const char* label) {
    double r = 0.0;
    std::int64_t i = 0;
    kx::get_from_idat(h, label, r, i);
    return i;
}

// Runs open, header, data and close on unit 0. Once the file is open, the close is reached even
// when the header or the data failed, and the earlier failure is kept in status.
int do_read(int argc, char** argv) {
    const std::string file = argv[2];
    const std::int64_t mode = argc > 4 ? std::atoll(argv[4]) : 1;
    std::int64_t ierr = 0;
    kx::open_jpeg_file(0, file, ierr);
    if (ierr != 0) {
        std::printf("open ierr=%lld\n", static_cast<long long>(ierr));
        return 1;
    }
    static kx::FormatHeaderBuffer imp;
    std::string type(4, ' ');
    // Filled with 'x' so that textblank=1 can only come from get_header_jpeg having blanked the
    // text. In the same way is_unsigned starts as true, so a printed 0 shows that the routine set
    // it.
    std::string text(800, 'x');
    bool is_unsigned = true;
    kx::get_header_jpeg(file, type, is_unsigned, imp, text, true, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
    int status = 0;
    if (ierr == 0) {
        const kx::Idat& h = imp.head;
        std::printf("IXLP=%lld IYLP=%lld IZLP=%lld IFOL=%lld I4LP=%lld type=%s unsigned=%d textblank=%d\n",
                    static_cast<long long>(slot(h, "IXLP")), static_cast<long long>(slot(h, "IYLP")),
                    static_cast<long long>(slot(h, "IZLP")), static_cast<long long>(slot(h, "IFOL")),
                    static_cast<long long>(slot(h, "I4LP")), type.c_str(), is_unsigned ? 1 : 0,
                    text.find_first_not_of(' ') == std::string::npos ? 1 : 0);
        // IXLP counts the lines and IYLP the pixels in a line, so dens is stored line after line.
        const std::int64_t lines = slot(h, "IXLP");
        const std::int64_t pixels = slot(h, "IYLP");
        std::vector<double> dens(static_cast<std::size_t>(lines * pixels));
        if (mode == 2) {
            for (std::int64_t r = 0; r < lines && ierr == 0; ++r) {
                kx::read_jpeg_data(std::span<double>(dens).subspan(static_cast<std::size_t>(r * pixels)), 0, 2, ierr);
            }
        } else {
            kx::read_jpeg_data(dens, 0, mode, ierr);
        }
        kx::flush_all_units();
        std::printf("data ierr=%lld\n", static_cast<long long>(ierr));
        if (ierr != 0) status = 1;
        // Written even after a failed read; values that were not filled are 0.
        std::ofstream os(argv[3], std::ios::binary | std::ios::trunc);
        os.write(reinterpret_cast<const char*>(dens.data()), static_cast<std::streamsize>(dens.size() * sizeof(double)));
    } else {
        status = 1;
    }
    // The close overwrites ierr, so the result of the data step had to be saved in status before.
    kx::close_jpeg_file(0, ierr);
    std::printf("close ierr=%lld\n", static_cast<long long>(ierr));
    return ierr != 0 ? 1 : status;
}

// Returns 2 for missing arguments or an unreadable IN.f64 before the JPEG file is opened, so
// nothing is created in those cases.
int do_write(int argc, char** argv) {
    if (argc < 6) return 2;
    const std::string file = argv[2];
    const std::int64_t lines = std::atoll(argv[3]);
    const std::int64_t pixels = std::atoll(argv[4]);
    const std::int64_t mode = argc > 6 ? std::atoll(argv[6]) : 1;
    // A COUNT below LINES hands over fewer lines than the header announces, for example 9 of 10,
    // and shows what the close then reports.
    const std::int64_t count = argc > 7 ? std::atoll(argv[7]) : lines;
    std::ifstream in(argv[5], std::ios::binary);
    if (!in) return 2;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    std::int64_t ierr = 0;
    kx::open_jpeg_file(1, file, ierr);
    if (ierr != 0) {
        std::printf("open ierr=%lld\n", static_cast<long long>(ierr));
        return 1;
    }
    static kx::FormatHeaderBuffer imp;
    // The sizes must be in the buffer before put_header_jpeg, which gets them from nowhere else.
    // The third size is 1, a single section.
    kx::put_idat_img_size_3d(imp.head, lines, pixels, 1);
    int status = 0;
    kx::put_header_jpeg(imp, ierr);
    std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) status = 1;
    // After a failed header no data is written; ierr is then unchanged, and the "data" line
    // repeats the header's error.
    if (status == 0 && mode == 2) {
        for (std::int64_t r = 0; r < count && ierr == 0; ++r) {
            // The mode is the second argument here but the third in read_jpeg_data; the remaining
            // one is 0 in both calls.
            kx::write_jpeg_data(std::span<const double>(values).subspan(static_cast<std::size_t>(r * pixels)), 2, 0, ierr);
        }
    } else if (status == 0) {
        kx::write_jpeg_data(values, mode, 0, ierr);
    }
    kx::flush_all_units();
    std::printf("data ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) status = 1;
    kx::close_jpeg_file(1, ierr);
    kx::flush_all_units();
    std::printf("close ierr=%lld\n", static_cast<long long>(ierr));
    return ierr != 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Covers argv[2] and argv[3], which do_read uses unchecked; do_write checks its longer list
    // itself.
    if (argc < 4) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "read") finish(do_read(argc, argv));
    if (cmd == "write") finish(do_write(argc, argv));
    finish(2);
}
