// Test driver of the TIFF family: opens a file as the conversion does (unit 0 for reading, 1 for
// writing) and runs the header reader and the data reader, or the header and data writers.
//   tifffam_tiff read FILE OUT.f64 [RGBMODE [WR WG WB]]
//       prints the header block, "type=T unsigned=U", the slots "IXLP=.. IYLP=.. IZLP=.. IFOL=..
//       I4LP=..", the TVIPS slots, "text=[...]", then reads every image (I4LP of them; with
//       RGBMODE 1 the three channels as images 1, 2, 3) into OUT.f64 (native doubles), printing
//       "image=N ierr=E" and "weights=..." after each.
//   tifffam_tiff write FILE TYPE UNSIGNED LINES PIXELS IMAGES IN.f64 [RGB]
//       writes IMAGES images of LINES x PIXELS doubles from IN.f64 (RGB 1: one colour image of
//       three planes) and prints "ierr=E" for the header, each image and the close.
// Ends with status 0 when every step succeeded, 1 otherwise, 2 when its own files fail.
#include <algorithm>
#include <array>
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
#include "formats/em_tiff_clib.h"
#include "formats/em_tiff_lib.h"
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

double rslot(const kx::Idat& h, const char* label) {
    double r = 0.0;
    std::int64_t i = 0;
    kx::get_from_idat(h, label, r, i);
    return r;
}

int do_read(int argc, char** argv) {
    const std::string file = argv[2];
    const std::string out = argv[3];
    const std::int64_t rgb = argc > 4 ? std::atoll(argv[4]) : 0;
    std::array<double, 3> weights{0.0, 0.0, 0.0};
    if (argc > 7) weights = {std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7])};
    std::int64_t ierr = 0;
    kx::open_tiff_file(0, file, ierr);
    if (ierr != 0) {
        std::printf("open ierr=%lld\n", static_cast<long long>(ierr));
        return 1;
    }
    static kx::FormatHeaderBuffer imp;
    imp.set_rword(263, 4.5);  // a dialogue answer that must survive the header read
    std::string name = "TIFF";
    name.resize(30, ' ');
    std::string type(4, ' ');
    std::string text(800, ' ');
    bool is_unsigned = false;
    kx::get_header_tiff(name, file, type, is_unsigned, imp, text, true, ierr);
    kx::flush_all_units();
    if (ierr != 0) {
        std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
        kx::close_tiff_file(0, ierr);
        return 1;
    }
    const kx::Idat& h = imp.head;
    std::printf("type=%s unsigned=%d word263=%g\n", type.c_str(), is_unsigned ? 1 : 0, imp.rword(263));
    std::printf("IXLP=%lld IYLP=%lld IZLP=%lld IFOL=%lld I4LP=%lld\n", static_cast<long long>(slot(h, "IXLP")),
                static_cast<long long>(slot(h, "IYLP")), static_cast<long long>(slot(h, "IZLP")),
                static_cast<long long>(slot(h, "IFOL")), static_cast<long long>(slot(h, "I4LP")));
    std::printf("VOLTAGE=%g SPHABER=%g FOCDIST=%g APERTURE=%g PIXSIZE=%g ALPHA=%g BETA=%g GAMMA=%g\n",
                rslot(h, "VOLTAGE"), rslot(h, "SPHABER"), rslot(h, "FOCDIST"), rslot(h, "APERTURE"),
                rslot(h, "PIXSIZE"), rslot(h, "ALPHA"), rslot(h, "BETA"), rslot(h, "GAMMA"));
    std::printf("text=[%s]\n", text.substr(0, static_cast<std::size_t>(80)).c_str());
    const std::int64_t lines = slot(h, "IXLP");
    const std::int64_t pixels = slot(h, "IYLP");
    const std::int64_t images = rgb != 0 ? 3 : slot(h, "I4LP");
    std::vector<double> dens(static_cast<std::size_t>(lines * pixels));
    std::ofstream os(out, std::ios::binary | std::ios::trunc);
    int status = 0;
    for (std::int64_t n = 1; n <= images; ++n) {
        kx::read_tiff_data(dens, n, rgb != 0 ? n : 0, weights, ierr);
        std::printf("image=%lld ierr=%lld\n", static_cast<long long>(n), static_cast<long long>(ierr));
        std::printf("weights=%g,%g,%g\n", weights[0], weights[1], weights[2]);
        if (ierr != 0) {
            status = 1;
            break;
        }
        os.write(reinterpret_cast<const char*>(dens.data()), static_cast<std::streamsize>(dens.size() * sizeof(double)));
    }
    kx::close_tiff_file(0, ierr);
    return status;
}

int do_write(int argc, char** argv) {
    if (argc < 9) return 2;
    const std::string file = argv[2];
    std::string type = argv[3];
    type.resize(4, ' ');
    const bool is_unsigned = std::atoi(argv[4]) != 0;
    const std::int64_t lines = std::atoll(argv[5]);
    const std::int64_t pixels = std::atoll(argv[6]);
    const std::int64_t images = std::atoll(argv[7]);
    const std::int64_t rgb = argc > 9 ? std::atoll(argv[9]) : 0;
    std::ifstream in(argv[8], std::ios::binary);
    if (!in) return 2;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    std::int64_t ierr = 0;
    kx::open_tiff_file(1, file, ierr);
    if (ierr != 0) {
        std::printf("open ierr=%lld\n", static_cast<long long>(ierr));
        return 1;
    }
    static kx::FormatHeaderBuffer imp;
    kx::put_idat_img_size_3d(imp.head, lines, pixels, 1);
    int status = 0;
    kx::put_header_tiff(imp, type, is_unsigned, ierr);
    std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) status = 1;
    const std::size_t per = static_cast<std::size_t>(lines * pixels * (rgb != 0 ? 3 : 1));
    for (std::int64_t n = 0; status == 0 && n < images; ++n) {
        if ((static_cast<std::size_t>(n) + 1) * per > values.size()) return 2;
        kx::write_tiff_data(std::span<const double>(values).subspan(static_cast<std::size_t>(n) * per, per), rgb, ierr);
        std::printf("image=%lld ierr=%lld\n", static_cast<long long>(n + 1), static_cast<long long>(ierr));
        if (ierr != 0) status = 1;
    }
    kx::close_tiff_file(1, ierr);
    std::printf("close ierr=%lld\n", static_cast<long long>(ierr));
    return ierr != 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "read") finish(do_read(argc, argv));
    if (cmd == "write") finish(do_write(argc, argv));
    finish(2);
}
