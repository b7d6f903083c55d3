// Test driver of the SMV family on raw units, as the conversion opens SMV files.
//   tifffam_smv read FILE OUT.f64 [CODE]   get_header_smv (printed) with the number-format code
//                                          CODE (default 33686018), "type=T unsigned=U
//                                          realtype=R IXLP=.. IYLP=.. PIXSIZE=.. hlen=..", then the
//                                          image through the raw data path into OUT.f64
//   tifffam_smv cpu FILE CODE              smv_cpu: "code=C status=S"
//   tifffam_smv write FILE LINES PIXELS IZLP PIXSIZE WORD263 IN.f64
//                                          put_header_smv, then the data as unsigned shorts
// Status 0 when every step succeeded, 1 otherwise, 2 when its own files fail.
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
#include "formats/em_smv_clib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// Flushes the library's units and the C output, then ends the process with code as exit status.
void finish(int code) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(code);
}

// Gives the integer value stored under label; do_read fetches PIXSIZE without it because that
// value is a real.
std::int64_t slot(const kx::Idat& h, const char* label) {
    double r = 0.0;
    std::int64_t i = 0;
    kx::get_from_idat(h, label, r, i);
    return i;
}

// Reads the header, then the image through the general raw data path. The type, signedness, number
// format and header length that get_header_smv leaves behind steer the data read, so the order is
// fixed.
int do_read(int argc, char** argv) {
    std::int64_t unit = 15;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 0, ierr);
    if (ierr != 0) return 2;
    // Passed to get_header_smv as the starting code; the value it holds afterwards is printed and
    // used to read the data.
    std::int64_t realtype = argc > 4 ? std::atoll(argv[4]) : kx::kRealTypeLittleEndian;
    static kx::FormatHeaderBuffer imp;
    std::string type(4, ' ');
    // The 'x' filling makes textblank=1 a proof that the routine blanked the text; hlen starts at
    // -1 to show in the same way whether it was set.
    std::string text(800, 'x');
    bool is_unsigned = false;
    std::int64_t hlen = -1;
    kx::get_header_smv(unit, argv[2], type, is_unsigned, realtype, imp, text, hlen, true, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    double pix = 0;
    std::int64_t ig = 0;
    kx::get_from_idat(imp.head, "PIXSIZE", pix, ig);
    const std::int64_t lines = slot(imp.head, "IXLP");
    const std::int64_t pixels = slot(imp.head, "IYLP");
    std::printf("type=%s unsigned=%d realtype=%lld IXLP=%lld IYLP=%lld IZLP=%lld IFOL=%lld PIXSIZE=%.10g hlen=%lld "
                "textblank=%d\n",
                type.c_str(), is_unsigned ? 1 : 0, static_cast<long long>(realtype), static_cast<long long>(lines),
                static_cast<long long>(pixels), static_cast<long long>(slot(imp.head, "IZLP")),
                static_cast<long long>(slot(imp.head, "IFOL")), pix, static_cast<long long>(hlen),
                text.find_first_not_of(' ') == std::string::npos ? 1 : 0);
    std::vector<double> dens(static_cast<std::size_t>(lines * pixels));
    // Positions count from 1, so the data start one past the header: with hlen 512 at 513.
    kx::read_real_data_from_file(unit, dens, lines * pixels, type, is_unsigned, realtype, hlen + 1, true);
    std::ofstream os(argv[3], std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(dens.data()), static_cast<std::streamsize>(dens.size() * sizeof(double)));
    // A 0 in unit is how the read reports failure. The close then needs the number 15 again, from
    // a variable of its own.
    const int status = unit == 0 ? 1 : 0;
    std::int64_t u = 15;
    kx::close_imfile(u);
    return status;
}

// code goes in as CODE and is printed as smv_cpu leaves it. The position is asked for right after
// the probe and before the close, so it shows where the probe left the file.
int do_cpu(char** argv) {
    std::int64_t unit = 15;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 0, ierr);
    if (ierr != 0) return 2;
    std::int64_t code = std::atoll(argv[3]);
    std::int64_t status = -1;
    kx::smv_cpu(unit, code, status);
    std::int64_t pos = -1;
    kx::get_file_position(unit, pos, ierr);
    std::printf("code=%lld status=%lld position=%lld\n", static_cast<long long>(code), static_cast<long long>(status),
                static_cast<long long>(pos));
    kx::close_imfile(unit);
    return status != 0 ? 1 : 0;
}

// All checks on the arguments and IN.f64 come before the open, so a wrong call creates no output
// file.
int do_write(int argc, char** argv) {
    if (argc < 9) return 2;
    const std::int64_t lines = std::atoll(argv[3]);
    const std::int64_t pixels = std::atoll(argv[4]);
    const std::int64_t izlp = std::atoll(argv[5]);
    std::ifstream in(argv[8], std::ios::binary);
    if (!in) return 2;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole doubles only; a shorter tail is dropped, so 20 bytes give 2 values.
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    std::int64_t unit = 19;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 1, ierr);
    if (ierr != 0) return 2;
    static kx::FormatHeaderBuffer imp;
    kx::put_idat_img_size_3d(imp.head, lines, pixels, izlp);
    // PIXSIZE is a real, so it goes in the first value and the integer after it is 0.
    kx::put_into_idat(imp.head, "PIXSIZE", std::atof(argv[6]), 0);
    // WORD263 is set apart from PIXSIZE, so a test can give the two different values and see which
    // one reaches the header.
    imp.set_rword(kx::kCarriedPixelSize, std::atof(argv[7]));
    kx::put_header_smv(unit, imp, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    std::int64_t realtype = kx::kRealTypeLittleEndian;
    // Writes lines * pixels values, one section, whatever IZLP is; izlp only goes into the header.
    // For 512 x 512 that is 262144 values, which IN.f64 must hold.
    kx::write_real_data_to_file(unit, values, lines * pixels, "INTG", true, realtype, 0);
    const int status = unit == 0 ? 1 : 0;
    std::int64_t u = 19;
    kx::close_imfile(u);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // do_cpu and do_read need at least argv[3], assured here; do_write checks for its nine
    // arguments itself.
    if (argc < 4) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "read") finish(do_read(argc, argv));
    if (cmd == "cpu") finish(do_cpu(argv));
    if (cmd == "write") finish(do_write(argc, argv));
    finish(2);
}
