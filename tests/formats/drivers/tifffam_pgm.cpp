// Test driver of the PGM family, opening files as the conversion does.
//   tifffam_pgm read FILE OUT.f64       raw unit: get_header_pgm (printed), "name=N type=T
//                                       unsigned=U IXLP=.. IYLP=.. densmax=.. word259=..
//                                       hlen=..", then read_pgm_data into OUT.f64 and "maximum=M"
//   tifffam_pgm write FILE NAME LINES PIXELS MIN MAX IN.f64
//                                       put_header_pgm with the sizes and statistics, then the
//                                       body: "PGM_P2" on a text unit with write_data_pgm_ascii,
//                                       otherwise on a raw unit big-endian ("PACK" up to a maximum
//                                       of 255, else "INTG"); prints "name=N" and "ierr=E"
// Status 0 when every step succeeded, 1 otherwise, 2 when its own files fail.
#include <cmath>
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
#include "formats/em_format_lib.h"
#include "formats/em_pgm_clib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// Does not return: code becomes the exit status once the library's units and the C output are
// flushed.
void finish(int code) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(code);
}

// Gives the integer value stored under label and drops the real one.
std::int64_t slot(const kx::Idat& h, const char* label) {
    double r = 0.0;
    std::int64_t i = 0;
    kx::get_from_idat(h, label, r, i);
    return i;
}

// Reads header and then densities from one raw unit. A file that cannot be opened gives 2, a
// failed header or data step 1.
int do_read(char** argv) {
    std::int64_t unit = 15;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 0, ierr);
    if (ierr != 0) return 2;
    static kx::FormatHeaderBuffer imp;
    // Goes into get_header_pgm as "PGM" padded with blanks to 30 characters. The same string is
    // then printed and passed to read_pgm_data, so both calls must share it.
    std::string name = "PGM";
    name.resize(30, ' ');
    std::string type(4, ' ');
    bool is_unsigned = false;
    std::int64_t hlen = 0;
    kx::get_header_pgm(unit, name, argv[2], type, is_unsigned, imp, hlen, true, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    double av = 0;
    double sd = 0;
    double mn = 0;
    double mx = 0;
    // Only the maximum, mx, is printed; the other three are fetched because the call returns all
    // four.
    kx::get_idat_statistics(imp.head, av, sd, mn, mx);
    const std::int64_t lines = slot(imp.head, "IXLP");
    const std::int64_t pixels = slot(imp.head, "IYLP");
    std::printf("name=%s type=%s unsigned=%d IXLP=%lld IYLP=%lld IFOL=%lld densmax=%g word259=%g hlen=%lld\n",
                name.substr(0, name.find(' ')).c_str(), type.c_str(), is_unsigned ? 1 : 0,
                static_cast<long long>(lines), static_cast<long long>(pixels),
                static_cast<long long>(slot(imp.head, "IFOL")), mx, imp.rword(259), static_cast<long long>(hlen));
    std::vector<double> dens(static_cast<std::size_t>(lines * pixels));
    // Starts at -1, so a printed -1 means that no maximum was set.
    std::int64_t maximum = -1;
    kx::read_pgm_data(unit, name, dens, lines * pixels, maximum, ierr);
    kx::flush_all_units();
    std::printf("data ierr=%lld unit=%lld maximum=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit),
                static_cast<long long>(maximum));
    // Written even when the data step failed, with 0 for values that were not filled.
    std::ofstream os(argv[3], std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(dens.data()), static_cast<std::streamsize>(dens.size() * sizeof(double)));
    // A failed step can leave 0 in unit, so the close uses a fresh variable with the number the
    // file was opened on.
    std::int64_t u = 15;
    kx::close_imfile(u);
    return ierr != 0 ? 1 : 0;
}

int do_write(int argc, char** argv) {
    if (argc < 9) return 2;
    const std::string file = argv[2];
    std::string name = argv[3];
    // Pads the name with blanks to 80 characters, or cuts a longer one.
    name.resize(80, ' ');
    const std::int64_t lines = std::atoll(argv[4]);
    const std::int64_t pixels = std::atoll(argv[5]);
    const double mn = std::atof(argv[6]);
    const double mx = std::atof(argv[7]);
    std::ifstream in(argv[8], std::ios::binary);
    if (!in) return 2;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    // Only the first six characters count, so any name that begins with PGM_P2 takes the text
    // path.
    const bool ascii = name.compare(0, 6, "PGM_P2") == 0;
    std::int64_t unit = 19;
    std::int64_t ierr = 0;
    // This choice must match the one for the body below: a text unit goes with
    // write_data_pgm_ascii and close_unit, a raw unit with write_real_data_to_file and
    // close_imfile.
    if (ascii) {
        kx::open_text(unit, file, "UNKNOWN", false, false, ierr);
    } else {
        kx::open_imfile(unit, file, 1, ierr);
    }
    if (ierr != 0) return 2;
    static kx::FormatHeaderBuffer imp;
    kx::put_idat_img_size_3d(imp.head, lines, pixels, 1);
    // Only the minimum and maximum come from the command line; the mean and sigma are set to 0.
    // Sizes and statistics must be stored before put_header_pgm is called.
    kx::put_idat_statistics(imp.head, 0.0, 0.0, mn, mx);
    kx::put_header_pgm(unit, name, "import/file.img", imp, ierr);
    kx::flush_all_units();
    std::printf("name=%s header ierr=%lld\n", name.substr(0, name.find(' ')).c_str(), static_cast<long long>(ierr));
    if (ierr != 0) return 1;
    if (ascii) {
        kx::write_data_pgm_ascii(unit, values, lines, pixels, mx, ierr);
        kx::close_unit(unit);
    } else {
        // Two-byte PGM samples have their high byte first, whatever the machine's own order.
        std::int64_t realtype = kx::kRealTypeBigEndian;
        // The maximum is rounded before the test: 255.4 gives 255 and "PACK", 255.5 gives 256 and
        // "INTG".
        const std::string type = std::round(mx) > 255 ? "INTG" : "PACK";
        kx::write_real_data_to_file(unit, values, lines * pixels, type, true, realtype, 0);
        // The raw write reports failure by setting unit to 0; this turns it into the ierr that the
        // text path also returns.
        ierr = unit == 0 ? 1 : 0;
        std::int64_t u = 19;
        kx::close_imfile(u);
    }
    std::printf("data ierr=%lld\n", static_cast<long long>(ierr));
    return ierr != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the arguments used by do_read are assured here; do_write needs nine and checks that
    // itself.
    if (argc < 4) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "read") finish(do_read(argv));
    if (cmd == "write") finish(do_write(argc, argv));
    finish(2);
}
