// Test driver of the MEDIPIX family: opens the data file as a text unit, as the conversion does.
//   tifffam_medipix read FILE OUT.f64   get_header_medipix (printed), "type=T unsigned=U IXLP=..
//                                      IYLP=.. IZLP=.. IFOL=.. I4LP=..", then read_medipix_data
//                                      into OUT.f64
//   tifffam_medipix dsc FILE            the description file's name
// Status 0 when every step succeeded, 1 otherwise, 2 when its own files fail.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "formats/em_format_lib.h"
#include "formats/em_medipix_lib.h"
#include "imagefile/idat_lib.h"

namespace {

void finish(int code) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(code);
}

std::int64_t slot(const kx::Idat& h, const char* label) {
    double r = 0.0;
    std::int64_t i = 0;
    kx::get_from_idat(h, label, r, i);
    return i;
}

int do_read(char** argv) {
    std::int64_t unit = 15;
    std::int64_t ierr = 0;
    kx::open_text(unit, argv[2], "OLD", true, false, ierr);
    if (ierr != 0) return 2;
    static kx::FormatHeaderBuffer imp;
    std::string type(4, ' ');
    std::string text(800, 'x');
    bool is_unsigned = false;
    kx::get_header_medipix(unit, argv[2], type, is_unsigned, imp, text, true, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    const std::int64_t lines = slot(imp.head, "IXLP");
    const std::int64_t pixels = slot(imp.head, "IYLP");
    std::printf("type=%s unsigned=%d IXLP=%lld IYLP=%lld IZLP=%lld IFOL=%lld I4LP=%lld textblank=%d\n", type.c_str(),
                is_unsigned ? 1 : 0, static_cast<long long>(lines), static_cast<long long>(pixels),
                static_cast<long long>(slot(imp.head, "IZLP")), static_cast<long long>(slot(imp.head, "IFOL")),
                static_cast<long long>(slot(imp.head, "I4LP")), text.find_first_not_of(' ') == std::string::npos ? 1 : 0);
    std::vector<double> dens(static_cast<std::size_t>(lines * pixels));
    kx::read_medipix_data(unit, dens, lines, pixels, ierr);
    kx::flush_all_units();
    std::printf("data ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    std::ofstream os(argv[3], std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(dens.data()), static_cast<std::streamsize>(dens.size() * sizeof(double)));
    kx::close_unit(15);
    return ierr != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "read" && argc > 3) finish(do_read(argv));
    if (cmd == "dsc") {
        std::printf("%s\n", kx::medipix_description_file(argv[2]).c_str());
        finish(0);
    }
    finish(2);
}
