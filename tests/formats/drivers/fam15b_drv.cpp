// Test driver of the SHF, RAWIV, SITUS, X-PLOR and PostScript families, opening the files as the
// conversion does (SHF and RAWIV on raw units from 15 and 19 upward, the others as text units).
//   fam15b_drv shf-read FILE OUT.f64          get_header_shf (printed, big-endian), then the image
//                                             by the raw data path into OUT.f64
//   fam15b_drv shf-write FILE TYPE LINES PIXELS IN.f64
//                                             put_header_shf, then the data big-endian
//   fam15b_drv rawiv-read FILE OUT.f64        get_header_rawiv, then the volume into OUT.f64
//   fam15b_drv rawiv-write FILE               put_header_rawiv
//   fam15b_drv situs-read FILE OUT.f64 [COPY] get_header_situs and read_situs_data; with COPY the
//                                             volume is written again with put_header_situs and
//                                             write_situs_data from the same header buffer
//   fam15b_drv situs-write FILE IN.f64 IXLP IYLP IZLP PIXSIZE W263 KIND [V1 .. V6]
//                                             KIND none, situs (V1..V3 = words 312..314) or mrc
//                                             (V1..V3 = words 307..309, V4..V6 = words 288..290)
//   fam15b_drv xplor-write FILE IMPORT IXLP IYLP IZLP AVG SIG IN.f64 [C1 .. C6]
//                                             header, each section's number and densities, footer
//   fam15b_drv ps-write FILE IXLP IYLP IMAGES IN.u8
//                                             header, each image's page, data and footer
// Each prints "key=value" words; status 0 when every step succeeded, 1 otherwise, 2 when its own
// arguments or files fail.
#include <cstddef>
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
#include "formats/em_ps_lib.h"
#include "formats/em_rawiv_lib.h"
#include "formats/em_shf_lib.h"
#include "formats/em_situs_lib.h"
#include "formats/em_xplor_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// Flushes both the library's units and stdout before the process stops, so that no output is lost.
// The exit code is the only place where the status appears.
[[noreturn]] void finish(int code) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(code);
}

// Returns the integer value held under the label. get_from_idat delivers a real and an integer
// through separate arguments, and rslot is the counterpart that keeps the real one.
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

// A file that cannot be opened ends the whole run with status 2, so callers need no error check.
std::string load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) finish(2);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the bytes as native doubles; an incomplete one at the end is dropped. The copy is skipped
// for an empty file, where there is nothing to point to.
std::vector<double> load_f64(const char* path) {
    const std::string bytes = load(path);
    std::vector<double> v(bytes.size() / sizeof(double));
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

void save_f64(const char* path, const std::vector<double>& v) {
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
}

void print_sizes(const kx::FormatHeaderBuffer& imp) {
    std::printf("IXLP=%lld IYLP=%lld IZLP=%lld I4LP=%lld IFOL=%lld\n", static_cast<long long>(slot(imp.head, "IXLP")),
                static_cast<long long>(slot(imp.head, "IYLP")), static_cast<long long>(slot(imp.head, "IZLP")),
                static_cast<long long>(slot(imp.head, "I4LP")), static_cast<long long>(slot(imp.head, "IFOL")));
}

// Shared by all commands: the readers fill it, and raw_data and the writers take their sizes from
// it. A process runs a single command, so it is never reset between uses.
kx::FormatHeaderBuffer imp;
// Used by shf_write alone, as the export header.
kx::FormatHeaderBuffer exp_head;

// The raw data path of the conversion: IXLP x IYLP x IZLP elements behind the header.
int raw_data(std::int64_t& unit, const std::string& type, bool is_unsigned, std::int64_t realtype, std::int64_t hlen,
             const char* out) {
    // An IZLP of 0 counts as one plane, so that a plain image still gives IXLP * IYLP elements.
    const std::int64_t n = slot(imp.head, "IXLP") * slot(imp.head, "IYLP") * std::max<std::int64_t>(slot(imp.head, "IZLP"), 1);
    std::vector<double> dens(static_cast<std::size_t>(n));
    // Positions are 1-based, so data behind a header of 16 bytes start at 17.
    kx::read_real_data_from_file(unit, dens, n, type, is_unsigned, realtype, hlen + 1, true);
    std::printf("data unit=%lld\n", static_cast<long long>(unit));
    // Saved before the result is judged, so an output file is there even after a failed read. The
    // failure shows in the unit, which is then 0.
    save_f64(out, dens);
    return unit == 0 ? 1 : 0;
}

// Both formats share the same steps and differ in the header call. main has checked that argv[2]
// and argv[3] exist.
int shf_or_rawiv_read(bool shf, char** argv) {
    std::int64_t unit = 15;
    // Starts the search for a free unit at 15 and leaves the result in `unit`.
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 0, ierr);
    if (ierr != 0) return 2;
    std::string type(4, ' ');
    // Filled with 'x' so that "textblank=1" proves the SHF reader blanked all 800 characters. The
    // RAWIV reader is not given the text, so there the line shows 0.
    std::string text(800, 'x');
    bool is_unsigned = false;
    std::int64_t realtype = kx::kRealTypeBigEndian;
    // No header has this length, so a reader that leaves it unset shows up in the output.
    std::int64_t hlen = -1;
    imp.iword(300) = 77;  // must be cleared
    if (shf) {
        kx::get_header_shf(unit, argv[2], type, is_unsigned, realtype, imp, text, hlen, true, ierr);
    } else {
        kx::get_header_rawiv(unit, argv[2], type, is_unsigned, realtype, imp, hlen, true, ierr);
    }
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    std::printf("type=%s unsigned=%d hlen=%lld textblank=%d w300=%lld\n", type.c_str(), is_unsigned ? 1 : 0,
                static_cast<long long>(hlen), text == std::string(800, ' ') ? 1 : 0,
                static_cast<long long>(imp.iword(300)));
    print_sizes(imp);
    const int rc = raw_data(unit, type, is_unsigned, realtype, hlen, argv[3]);
    // raw_data may have set the unit to 0 after a failure, and then there is nothing to close.
    if (unit != 0) kx::close_imfile(unit);
    return rc;
}

int shf_write(int argc, char** argv) {
    if (argc < 7) return 2;
    std::string type = argv[3];
    // Brings the type to exactly four characters, with blanks added or the rest cut off.
    type.resize(4, ' ');
    const std::int64_t lines = std::atoll(argv[4]);
    const std::int64_t pixels = std::atoll(argv[5]);
    // Loaded before the output is opened, so a missing input file ends the run without touching
    // the output.
    const std::vector<double> values = load_f64(argv[6]);
    std::int64_t unit = 19;
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 1, ierr);
    if (ierr != 0) return 2;
    // LINES goes into IXLP and PIXELS into IYLP. The sizes must be set before the header is
    // written, as the header writer gets them through this buffer.
    kx::put_idat_img_size_3d(imp.head, lines, pixels, 1);
    // A mark in the export header: "expclear=1" shows that put_header_shf wiped it.
    exp_head.iword(5) = 99;
    kx::put_header_shf(unit, imp, exp_head, type, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld expclear=%d\n", static_cast<long long>(ierr), static_cast<long long>(unit),
                exp_head.iword(5) == 0 ? 1 : 0);
    if (ierr != 0) return 1;
    std::int64_t realtype = kx::kRealTypeBigEndian;
    // Written big-endian, the byte order shf-read starts from. The count is LINES * PIXELS, so
    // IN.f64 has to hold at least that many values.
    kx::write_real_data_to_file(unit, values, lines * pixels, type, type == "PACK", realtype, 0);
    std::printf("data unit=%lld\n", static_cast<long long>(unit));
    if (unit == 0) return 1;
    kx::close_imfile(unit);
    return 0;
}

// Needs nothing but the file name, because the header writer takes no sizes or other values from
// the caller.
int rawiv_write(char** argv) {
    std::int64_t unit = 19;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, argv[2], 1, ierr);
    if (ierr != 0) return 2;
    // Remembers the number that was opened, so the file is closed under it even when the header
    // call hands `unit` back changed.
    const std::int64_t opened = unit;
    kx::put_header_rawiv(unit, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    std::int64_t u = opened;
    kx::close_imfile(u);
    return ierr != 0 ? 1 : 0;
}

// Common end of situs-write and of situs-read with COPY. The sizes come from the header, so dens
// must hold IXLP * IYLP * IZLP values. Returns 2 when the file cannot be opened and 1 when the
// header, the data or the close fails.
int situs_write_from(const kx::FormatHeaderBuffer& head, const std::vector<double>& dens, const char* file) {
    std::int64_t unit = 19;
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_text(unit, file, "UNKNOWN", false, false, ierr);
    if (ierr != 0) return 2;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    kx::get_idat_img_size_3d(head.head, ixlp, iylp, izlp);
    kx::put_header_situs(unit, head, ierr);
    std::printf("put header ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) return 1;
    kx::write_situs_data(unit, dens, ixlp, iylp, izlp, ierr);
    std::printf("write data ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) return 1;
    std::int64_t st = 0;
    kx::close_unit(unit, false, st);
    // A failing close counts as a failed step.
    return st != 0 ? 1 : 0;
}

int situs_read(int argc, char** argv) {
    std::int64_t unit = 15;
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_text(unit, argv[2], "OLD", true, false, ierr);
    if (ierr != 0) return 2;
    std::string type(4, ' ');
    std::string text(800, 'x');
    // Starts as true, so a printed "unsigned=0" shows that the reader set it.
    bool is_unsigned = true;
    kx::get_header_situs(unit, argv[2], type, is_unsigned, imp, text, true, ierr);
    kx::flush_all_units();
    std::printf("header ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    if (ierr != 0) return 1;
    // 17 significant digits are enough to recover a double exactly, so pixel size and origin can
    // be compared without rounding.
    std::printf("type=%s unsigned=%d textblank=%d PIXSIZE=%.17g w311=%lld w312=%.17g w313=%.17g w314=%.17g\n",
                type.c_str(), is_unsigned ? 1 : 0, text == std::string(800, ' ') ? 1 : 0, rslot(imp.head, "PIXSIZE"),
                static_cast<long long>(imp.iword(311)), imp.rword(312), imp.rword(313), imp.rword(314));
    print_sizes(imp);
    const std::int64_t ixlp = slot(imp.head, "IXLP"), iylp = slot(imp.head, "IYLP"), izlp = slot(imp.head, "IZLP");
    // Prefilled with an unlikely value, so that elements the reader did not set can be found in
    // the output file.
    std::vector<double> dens(static_cast<std::size_t>(ixlp * iylp * izlp), -12345.0);
    kx::read_situs_data(unit, dens, ixlp, iylp, izlp, ierr);
    kx::flush_all_units();
    std::printf("data ierr=%lld unit=%lld\n", static_cast<long long>(ierr), static_cast<long long>(unit));
    // Comes before the error check, so the part read up to a failure can still be looked at.
    save_f64(argv[3], dens);
    if (ierr != 0) return 1;
    std::int64_t st = 0;
    kx::close_unit(unit, false, st);
    // The copy uses the header buffer as the reader left it, with the carried words 311 to 314
    // still in it, and so tests that they pass from import to export.
    if (argc > 4) return situs_write_from(imp, dens, argv[4]);
    return 0;
}

int situs_write(int argc, char** argv) {
    // main asks for no more than a file name here, so the arguments up to KIND are checked before
    // they are used.
    if (argc < 10) return 2;
    const std::vector<double> dens = load_f64(argv[3]);
    kx::put_idat_img_size_3d(imp.head, std::atoll(argv[4]), std::atoll(argv[5]), std::atoll(argv[6]));
    kx::put_into_idat(imp.head, "PIXSIZE", std::atof(argv[7]), 0);
    imp.set_rword(kx::kCarriedPixelSize, std::atof(argv[8]));
    const std::string kind = argv[9];
    // value(1) is V1, found at argv[10]. Values not given count as 0, so the list may stop early.
    auto value = [&](int k) { return argc > 9 + k ? std::atof(argv[9 + k]) : 0.0; };
    if (kind == "situs") {
        // The flag tells the header writer that the origin words count; setting the words alone
        // would leave them unmarked.
        imp.iword(kx::kCarriedSitusValid) = 1;
        for (int k = 0; k < 3; ++k) imp.set_rword(kx::kCarriedSitusOrigin + k, value(k + 1));
    } else if (kind == "mrc") {
        imp.iword(kx::kCarriedMrcValid) = 1;
        for (int k = 0; k < 3; ++k) imp.set_rword(307 + k, value(k + 1));
        // These words are integers, so V4 to V6 lose a fraction: 2.9 becomes 2.
        for (int k = 0; k < 3; ++k) imp.iword(288 + k) = static_cast<std::int64_t>(value(k + 4));
    }
    // With another KIND, such as none, no valid flag is set and the writer gets just the sizes and
    // the two pixel sizes.
    return situs_write_from(imp, dens, argv[2]);
}

int xplor_write(int argc, char** argv) {
    if (argc < 10) return 2;
    const std::int64_t ixlp = std::atoll(argv[4]), iylp = std::atoll(argv[5]), izlp = std::atoll(argv[6]);
    const double avg = std::atof(argv[7]), sig = std::atof(argv[8]);
    const std::vector<double> dens = load_f64(argv[9]);
    // C1 to C6 start at argv[10]; those not given are stored as 0.
    for (int k = 0; k < 6; ++k) imp.set_rword(kx::kCarriedXplorCell + k, argc > 10 + k ? std::atof(argv[10 + k]) : 0.0);
    kx::put_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    std::int64_t unit = 19;
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_text(unit, argv[2], "UNKNOWN", false, false, ierr);
    if (ierr != 0) return 2;
    std::string import_name = argv[3];
    // The header writer is given a name of fixed length, padded with blanks to 512.
    import_name.resize(512, ' ');
    kx::put_header_xplor(unit, import_name, imp, ierr);
    std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) return 1;
    // Passed to put_local_header_xplor for each section, which keeps the number in it; the final
    // value is printed as "sections=".
    std::int64_t section = 0;
    const std::int64_t plane = ixlp * iylp;
    for (std::int64_t s = 0; s < izlp; ++s) {
        kx::put_local_header_xplor(unit, section, ierr);
        if (ierr != 0) return 1;
        // Sections lie one after another in dens: with 4 x 3 elements, section index 2 starts at
        // 24. The span runs on to the end of the data, and `plane` limits what is written.
        const std::size_t from = static_cast<std::size_t>(s * plane);
        kx::write_data_xplor(unit, std::span<const double>(dens).subspan(from), plane, ierr);
        if (ierr != 0) return 1;
    }
    // Goes last, after all sections, and carries the average and sigma given on the command line.
    kx::put_footer_header_xplor(unit, avg, sig, ierr);
    std::printf("footer ierr=%lld sections=%lld\n", static_cast<long long>(ierr), static_cast<long long>(section));
    if (ierr != 0) return 1;
    std::int64_t st = 0;
    kx::close_unit(unit, false, st);
    return st != 0 ? 1 : 0;
}

int ps_write(int argc, char** argv) {
    if (argc < 7) return 2;
    const std::int64_t ixlp = std::atoll(argv[3]), iylp = std::atoll(argv[4]), images = std::atoll(argv[5]);
    const std::string bytes = load(argv[6]);
    kx::put_idat_img_size_3d(imp.head, ixlp, iylp, 1);
    // IFOL holds the number of the last image counted from 0, so 3 images are stored as 2.
    kx::put_into_idat(imp.head, "IFOL", 0.0, images - 1);
    std::int64_t unit = 19;
    kx::lun_free(unit);
    std::int64_t ierr = 0;
    kx::open_text(unit, argv[2], "UNKNOWN", false, false, ierr);
    if (ierr != 0) return 2;
    kx::put_header_ps(unit, imp, ierr);
    std::printf("header ierr=%lld\n", static_cast<long long>(ierr));
    if (ierr != 0) return 1;
    std::int64_t page = 0;
    const std::int64_t plane = ixlp * iylp;
    // A view without a copy, one byte per pixel; `bytes` has to outlive it.
    const std::span<const std::byte> all(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    for (std::int64_t k = 0; k < images; ++k) {
        kx::put_local_header_ps(unit, page, ierr);
        if (ierr != 0) return 1;
        // The start is held at the end of the data, so subspan stays within its range when the
        // input is short. With 10 bytes and a plane of 4, image index 2 gets the last 2 bytes and
        // index 3 an empty span.
        kx::write_data_ps(unit, all.subspan(static_cast<std::size_t>(std::min<std::int64_t>(k * plane, static_cast<std::int64_t>(all.size())))), plane, ierr);
        std::printf("data ierr=%lld\n", static_cast<long long>(ierr));
        if (ierr != 0) return 1;
        // Each page is finished before the next page header is written.
        kx::put_footer_header_ps(unit, ierr);
        if (ierr != 0) return 1;
    }
    std::printf("pages=%lld\n", static_cast<long long>(page));
    std::int64_t st = 0;
    kx::close_unit(unit, false, st);
    return st != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every command needs at least a file name. The read commands have their further arguments
    // checked here, and the writers with more than a file name check theirs themselves. As
    // finish() does not return, each matching line below ends the run, and an unknown or
    // incomplete command reaches the last line and ends with 2.
    if (argc < 3) finish(2);
    const std::string cmd = argv[1];
    if (cmd == "shf-read" && argc >= 4) finish(shf_or_rawiv_read(true, argv));
    if (cmd == "rawiv-read" && argc >= 4) finish(shf_or_rawiv_read(false, argv));
    if (cmd == "shf-write") finish(shf_write(argc, argv));
    if (cmd == "rawiv-write") finish(rawiv_write(argv));
    if (cmd == "situs-read" && argc >= 4) finish(situs_read(argc, argv));
    if (cmd == "situs-write") finish(situs_write(argc, argv));
    if (cmd == "xplor-write") finish(xplor_write(argc, argv));
    if (cmd == "ps-write") finish(ps_write(argc, argv));
    finish(2);
}
