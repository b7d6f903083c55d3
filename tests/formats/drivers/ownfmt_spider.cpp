// Test driver of the SPIDER family: reads and writes SPIDER files the way the conversion's raw
// data path does (byte-order probe, file header, for a stack each image's probe, header and data).
//   ownfmt_spider read  FILE OUT.f64 [print]
//       prints the file header's values (and, for a stack, each image's) as "key=value" lines and
//       saves the densities, as doubles, to OUT.f64
//   ownfmt_spider write FILE CPU STACK IN.f64 KEY=VALUE ...
//       writes the densities of IN.f64 with a header made from the keys (ixlp, iylp, izlp, nimg,
//       avdens, sigma, densmin, densmax, alpha2, beta2, gamma2, pixsize, voltage, midnt, text,
//       w<N> for carried word N); STACK 1 writes a stack (one image header before each image)
//   ownfmt_spider copy  IN OUT CPU
//       a SPIDER-to-SPIDER conversion: every header and image of IN written to OUT in number
//       format CPU (0: the machine's)
// Each ends with "status=S" (0 success, 1 a routine failed) and exit status 0, or 2 when its own
// files cannot be handled.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_clib.h"
#include "formats/em_spider_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// Input and output need different unit numbers, because copy keeps both files open at the same
// time.
constexpr std::int64_t kIn = 15;
constexpr std::int64_t kOutUnit = 19;

// Finds a header position by its label, so the driver holds no fixed positions. The result goes
// straight into idat(), dat() or set_dat().
std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    kx::find_idat_index(label, index);
    return index;
}

// Ends the process with exit status 0 even when status is 1; a failed routine shows only in the
// printed line. The library's units are flushed first so that their messages come before
// "status=". As it does not return, callers need no else branch after it.
[[noreturn]] void finish(int status) {
    kx::flush_all_units();
    std::printf("status=%d\n", status);
    std::fflush(stdout);
    kx::stop_process(0);
}

// Prints one header, each line led by prefix: empty for the file header, "image3." for the third
// image. The library's units are flushed first, so the messages of the reading routine stand
// before the values it read.
void show(const std::string& prefix, const kx::FormatHeaderBuffer& b, const std::string& text) {
    kx::flush_all_units();
    const kx::Idat& h = b.head;
    for (const char* label : {"IXLP", "IYLP", "IZLP", "I4LP", "IFOL", "MIDENT"}) {
        std::printf("%s%s=%lld\n", prefix.c_str(), label, static_cast<long long>(h.idat(slot(label))));
    }
    // 17 significant digits are enough to get the same double back from the text, so values can be
    // compared exactly.
    for (const char* label : {"AVDENS", "SIGMA", "DENSMIN", "DENSMAX", "ALPHA2", "BETA2", "GAMMA2", "PIXSIZE", "VOLTAGE"}) {
        std::printf("%s%s=%.17g\n", prefix.c_str(), label, h.dat(slot(label)));
    }
    // The test inside skips words 287 to 314, which leaves 272 to 286 and 315 to 318, 19 words in
    // all.
    for (std::int64_t w = 272; w <= 318; ++w) {
        if (w <= 286 || w >= 315) std::printf("%sw%lld=%.17g\n", prefix.c_str(), static_cast<long long>(w), b.rword(w));
    }
    std::printf("%stext=[%s]\n", prefix.c_str(), text.substr(0, static_cast<std::size_t>(kx::len_ch(text))).c_str());
    std::fflush(stdout);
}

// The file as the conversion reads it: headers through `on_header` (image number 0 for the
// file header), densities through `on_image` (one image or a whole volume at a time).
struct Reader {
    // Handed to the library as a variable, not as kIn, because a value of 0 after a data read
    // means that the read failed; images() tests for it.
    std::int64_t unit = kIn;
    // Number-format code found by the probe at the start of the file. images() falls back on it
    // for an image whose own probe gives 0.
    std::int64_t cpu = 0;
    // Length of the file header in bytes, set by open(). What follows the header starts at
    // position global + 1.
    std::int64_t global = 0;
    std::string text = std::string(kx::kFormatTextLength, ' ');
    // Holds the file header after open(). In a stack, images() passes the same buffer for each
    // image's header, so a callback sees the current image's values here.
    kx::FormatHeaderBuffer header;

    // Must succeed before images() is called, which relies on cpu, global, header and the
    // library's imp_istack set here. A file that cannot be opened ends the process with status 2;
    // a header that cannot be read gives false.
    bool open(const std::string& file, bool print) {
        std::int64_t err = 0;
        kx::open_imfile(kIn, file, 0, err);
        if (err != 0) kx::stop_process(2);
        std::int64_t status = 0;
        kx::spider_cpu(unit, 0, cpu, status);
        kx::flush_all_units();
        std::printf("cpu=%lld\n", static_cast<long long>(cpu));
        std::string type(4, ' ');
        bool is_unsigned = false;
        std::string name(512, ' ');
        // Keeps the name padded with blanks to 512 characters, as replace() swaps exactly as many
        // characters as the name has.
        name.replace(0, file.size(), file);
        std::int64_t ierr = 0;
        kx::get_header_spider(unit, name, type, is_unsigned, cpu, header, text, global, print, ierr);
        kx::flush_all_units();
        if (ierr != 0) return false;
        std::printf("type=%s\nlength=%lld\nistack=%lld\n", type.c_str(), static_cast<long long>(global),
                    static_cast<long long>(kx::fx2fx_module_formats.imp_istack));
        return true;
    }

    // Without a stack, on_image gets the whole volume in one call and on_header is not called. In
    // a stack, each image gives on_header and then on_image. On a failure it returns false at
    // once, when the callbacks for earlier images have already run.
    template <class OnHeader, class OnImage>
    bool images(OnHeader on_header, OnImage on_image) {
        std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
        // The sizes are copied before the loop, because the header buffer is handed out again for
        // every image of a stack.
        kx::get_idat_img_size_4d(header.head, ixlp, iylp, izlp, i4lp);
        const std::int64_t p = ixlp * iylp;
        if (kx::fx2fx_module_formats.imp_istack == 0) {
            std::vector<double> dens(static_cast<std::size_t>(p * izlp));
            kx::read_real_data_from_file(unit, dens, p * izlp, "REAL", false, cpu, global + 1, true);
            if (unit == 0) return false;
            on_image(dens);
            return true;
        }
        // Bytes taken by the image headers passed so far; added to each position because the
        // headers lie between the images.
        std::int64_t sum = 0;
        for (std::int64_t imn = 1; imn <= i4lp; ++imn) {
            // Position, counted from 1, of this image's header, at 4 bytes per density. With 64 x
            // 64 images and 1024 bytes for every header, image 1 is at 1025 and image 2 at 16384 +
            // 1024 + 1024 + 1 = 18433.
            const std::int64_t position = (imn - 1) * 4 * p + global + sum + 1;
            std::int64_t code = 0, status = 0;
            // The probe takes an offset counted from 0, hence the - 1; open() probes the file
            // header at 0 in the same way.
            kx::spider_cpu(unit, position - 1, code, status);
            if (code == 0) code = cpu;
            std::int64_t local = 0, ierr = 0;
            kx::get_local_header_spider(unit, position, code, header, text, local, ierr);
            if (ierr != 0) return false;
            sum += local;
            // Called before the densities are read, so that copy writes the image's header ahead
            // of its data.
            on_header(imn, code);
            std::vector<double> dens(static_cast<std::size_t>(p));
            // The densities start right behind the image's own header: 1025 + 1024 = 2049 for
            // image 1 above.
            kx::read_real_data_from_file(unit, dens, p, "REAL", false, code, position + local, true);
            if (unit == 0) return false;
            on_image(dens);
        }
        return true;
    }
};

// Reads raw doubles in the machine's byte order. A tail shorter than one double is dropped: 20
// bytes give 2 values. An empty file gives an empty vector, and the copy is then left out.
std::vector<double> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kx::stop_process(2);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

void open_out(const std::string& file) {
    std::int64_t err = 0;
    kx::open_imfile(kOutUnit, file, 1, err);
    if (err != 0) kx::stop_process(2);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv, argv + argc);
    const std::string command = argc > 1 ? a[1] : "";
    if (command == "read" && (argc == 4 || argc == 5)) {
        Reader r;
        // Any fifth argument turns on the library's printing; its text is not looked at.
        if (!r.open(a[2], argc == 5)) finish(1);
        show("", r.header, r.text);
        std::vector<double> all;
        // The densities gathered before a failure are still saved to OUT.f64; ok only decides the
        // printed status.
        const bool ok = r.images(
            [&](std::int64_t imn, std::int64_t code) {
                std::printf("image=%lld cpu=%lld\n", static_cast<long long>(imn), static_cast<long long>(code));
                show("image" + std::to_string(imn) + ".", r.header, r.text);
            },
            [&](const std::vector<double>& dens) { all.insert(all.end(), dens.begin(), dens.end()); });
        std::ofstream out(a[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(double)));
        out.close();
        finish(ok ? 0 : 1);
    }
    if (command == "write" && argc >= 6) {
        std::int64_t cpu = std::atoll(argv[3]);
        const bool stack = a[4] == "1";
        const std::vector<double> dens = load(a[5]);
        kx::FormatHeaderBuffer imp;
        kx::FormatHeaderBuffer exp;
        std::string text(kx::kFormatTextLength, ' ');
        std::int64_t nimg = 1;
        for (int i = 6; i < argc; ++i) {
            const std::string kv = a[static_cast<std::size_t>(i)];
            const std::size_t eq = kv.find('=');
            const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
            if (key == "text") text.replace(0, value.size(), value);
            else if (key == "nimg") nimg = std::atoll(value.c_str());
            else if (key == "ixlp" || key == "iylp" || key == "izlp" || key == "midnt") {
                const std::string label = key == "midnt" ? "MIDENT" : (key == "ixlp" ? "IXLP" : (key == "iylp" ? "IYLP" : "IZLP"));
                imp.head.idat(slot(label.c_str())) = std::atoll(value.c_str());
            } else if (key[0] == 'w') {
                // The number follows the letter: "w272=1.5" sets word 272 to 1.5.
                imp.set_rword(std::atoll(key.c_str() + 1), std::atof(value.c_str()));
            } else {
                // Every other key is the label itself in lower case, so "avdens=0.5" sets AVDENS.
                std::string label = key;
                for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                imp.head.set_dat(slot(label.c_str()), std::atof(value.c_str()));
            }
        }
        // IFOL holds the number of images less one: 0 for a single image, 4 for five.
        imp.head.idat(slot("IFOL")) = nimg - 1;
        // The header writer gets the number format through this carried word. The same cpu goes to
        // the data writes below, so header and densities agree.
        imp.set_rword(kx::kCarriedSpiderCpu, static_cast<double>(cpu));
        kx::fx2fx_module_formats.exp_istack = stack ? 2 : 0;
        open_out(a[2]);
        std::int64_t unit = kOutUnit, ierr = 0;
        kx::put_header_spider(unit, imp, exp, text, ierr);
        if (ierr != 0) finish(1);
        std::int64_t ixlp = 0, iylp = 0, izlp = 0;
        kx::get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
        const std::int64_t p = ixlp * iylp;
        if (kx::fx2fx_module_formats.exp_istack != 0) {
            for (std::int64_t k = 0; k < nimg; ++k) {
                kx::put_local_header_spider(unit, imp, exp, text, ierr);
                if (ierr != 0) finish(1);
                // Image k starts at value k * p, so IN.f64 must hold nimg * p densities for a
                // stack.
                kx::write_real_data_to_file(unit, std::span<const double>(dens).subspan(static_cast<std::size_t>(k * p)), p,
                                            "REAL", false, cpu, 0);
                if (unit == 0) finish(1);
            }
        } else {
            kx::write_real_data_to_file(unit, dens, static_cast<std::int64_t>(dens.size()), "REAL", false, cpu, 0);
            if (unit == 0) finish(1);
        }
        kx::close_imfile(unit);
        finish(0);
    }
    if (command == "copy" && argc == 5) {
        Reader r;
        if (!r.open(a[2], false)) finish(1);
        std::int64_t cpu = std::atoll(argv[4]);
        // Taken before images() runs, since the image headers are read into the same buffer.
        const std::int64_t n = r.header.head.idat(slot("I4LP"));
        kx::FormatHeaderBuffer exp;
        r.header.set_rword(kx::kCarriedSpiderCpu, static_cast<double>(cpu));
        // A stack of one image is written as a plain file, without an image header.
        kx::fx2fx_module_formats.exp_istack = (kx::fx2fx_module_formats.imp_istack != 0 && n > 1) ? 2 : 0;
        open_out(a[3]);
        std::int64_t unit = kOutUnit, ierr = 0;
        kx::put_header_spider(unit, r.header, exp, r.text, ierr);
        if (ierr != 0) finish(1);
        bool ok = r.images(
            [&](std::int64_t, std::int64_t) {
                // the conversion keeps the file's counts in the import header for each image
                r.header.head.idat(slot("IFOL")) = n - 1;
                // The buffer has been through the reading of an image header since the file header
                // was written, so the wanted output format is set again.
                r.header.set_rword(kx::kCarriedSpiderCpu, static_cast<double>(cpu));
                if (kx::fx2fx_module_formats.exp_istack != 0) {
                    kx::put_local_header_spider(unit, r.header, exp, r.text, ierr);
                    if (ierr != 0) finish(1);
                }
            },
            [&](const std::vector<double>& dens) {
                // dens is one image of a stack or the whole volume, so the count comes from its
                // size.
                kx::write_real_data_to_file(unit, dens, static_cast<std::int64_t>(dens.size()), "REAL", false, cpu, 0);
                if (unit == 0) finish(1);
            });
        kx::close_imfile(unit);
        finish(ok ? 0 : 1);
    }
    std::fputs("usage: ownfmt_spider read FILE OUT [print] | write FILE CPU STACK IN KEY=VALUE... | copy IN OUT CPU\n",
               stderr);
    kx::stop_process(2);
}
