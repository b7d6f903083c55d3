// Test driver of the PIF, PROTOMO, MDPP, SUPRIM and KONTRON families. Files are opened the way the
// conversion opens them (raw units from 15 upward for import, 19 upward for export), the byte order
// comes from the format's probe, and the data go through the typed raw reader and writer.
//   fam15a_drv read FMT FILE OUT.f64 [--quiet] [--pix P]
//       header (printed unless --quiet), then every image or the volume, as the conversion reads
//       them (PIF: each further image's header at the dispatcher's position, data times the scale
//       factor in force); the densities saved as native doubles to OUT.f64
//   fam15a_drv write FMT FILE TYPE IN.f64 [KEY=VALUE...]
//       header (and for PIF each image header) and data of one export file; KEY: a header label
//       (IXLP, IYLP, IZLP, I4LP, IFOL, MIDENT, AVDENS, ...), iNNN / rNNN a carried word (integer /
//       real view), text (the header text)
//   fam15a_drv copy INFMT IN OUTFMT OUT TYPE
//       a conversion of IN to OUT: each image's import header handed to the writers
// FMT: PIF, PROTOMO, MDPP, SUPRIM or KONTRON. Results are "key=value" lines; the exit status is 0,
// 1 when a family routine failed (after "status=1"), 2 for the driver's own usage errors.
#include <algorithm>
#include <cctype>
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
#include "formats/em_format_lib.h"
#include "formats/em_kontron_lib.h"
#include "formats/em_mdpp_lib.h"
#include "formats/em_pif_lib.h"
#include "formats/em_protomo_lib.h"
#include "formats/em_suprim_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// Gives the position of the slot in the header, not its value. set_key takes a result of 0 as the
// sign of an unknown label.
std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    kx::find_idat_index(label, index);
    return index;
}

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(kx::len_ch(s))); }

// The library's units are flushed first, so that what a reader or writer printed itself stands
// ahead of this line. The flush of stdout keeps that order for the next call.
void out(const std::string& line) {
    kx::flush_all_units();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Nine significant digits are enough to tell two 32-bit floats apart: 0.1 stored as a float and
// widened to double prints as 0.100000001.
std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// Ends a run whose family routines have been tried. The status line goes out before the process
// stops, so it is the last line a caller reads; usage() and a failed file open end without it.
[[noreturn]] void finish(int status) {
    out("status=" + std::to_string(status));
    kx::stop_process(status);
}

// The text goes to stderr, which leaves stdout to the "key=value" lines.
[[noreturn]] void usage() {
    std::fputs("usage: fam15a_drv read FMT FILE OUT [--quiet] [--pix P] | write FMT FILE TYPE IN [K=V...] | "
               "copy INFMT IN OUTFMT OUT TYPE\n",
               stderr);
    kx::stop_process(2);
}

// Searches upward from `first` for a unit that is not in use. Import starts at 15 and export at
// 19, with action 0 and 1, so a copy can hold both files open. A file that cannot be opened counts
// as the driver's own error and stops with 2, not with "status=1".
std::int64_t open_unit(const std::string& file, std::int64_t first, std::int64_t action) {
    std::int64_t unit = first;
    while (kx::lun_descriptor(unit) != kx::kUnitNotOpen) ++unit;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, file, action, ierr);
    if (ierr != 0) kx::stop_process(2);
    return unit;
}

// Bytes per element in the file, used to work out positions. The comparison is exact, so the
// caller must pass the bare four characters: a longer string would fall through to 4.
std::int64_t element_size(const std::string& type) {
    if (type == "PACK") return 1;
    if (type == "INTG") return 2;
    if (type == "LRGE" || type == "DBLE") return 8;
    return 4;
}

void show(const kx::FormatHeaderBuffer& b, const std::string& text) {
    const kx::Idat& h = b.head;
    for (const char* label : {"IXLP", "IYLP", "IZLP", "I4LP", "IFOL", "MIDENT"}) {
        out(std::string(label) + "=" + std::to_string(h.idat(slot(label))));
    }
    for (const char* label : {"AVDENS", "SIGMA", "DENSMIN", "DENSMAX", "PIXSIZE"}) {
        out(std::string(label) + "=" + num(h.dat(slot(label))));
    }
    // The carried words are shown only when the import reader has marked them as valid.
    if (b.iword(kx::kCarriedMrcValid) == 1) {
        out("w260=" + num(b.rword(kx::kCarriedPifScale)));
        for (std::int64_t w = 287; w <= 310; ++w) {
            // A word has an integer and a real view, and this picks the one to print: 294 to 299,
            // 303 to 305 and 307 to 310 are real, the rest of the range integer. Word 300 is thus
            // printed through iword and word 307 through rword.
            const bool real = (w >= 294 && w <= 299) || (w >= 303 && w <= 305) || w >= 307;
            out("w" + std::to_string(w) + "=" + (real ? num(b.rword(w)) : std::to_string(b.iword(w))));
        }
    }
    out("text=" + trimmed(text));
}

// One import file as the conversion reads it.
struct Reader {
    std::string format;
    // Becomes 0 when a data read fails; objects() tests for that after each read.
    std::int64_t unit = 0;
    std::int64_t cpu = 0;
    // Fixed length of 512, padded with blanks.
    std::string file = std::string(512, ' ');
    std::string type = std::string(4, ' ');
    bool is_unsigned = false;
    std::string text = std::string(kx::kFormatTextLength, ' ');
    // Length in bytes of the header at the start of the file.
    std::int64_t global = 0;
    // Length in bytes of the header before each image. Only the PIF reader sets it; for the other
    // formats it stays 0 and drops out of the position sums.
    std::int64_t local = 0;
    // Stays 1.0 except for PIF, where each further image header can replace it.
    double scale = 1.0;
    kx::FormatHeaderBuffer head;

    // Runs in a fixed order: open the unit, find the byte order, read the header. objects() relies
    // on all three. False means that the probe or the header reader reported an error; a format
    // name that is not known ends the run in usage().
    bool open(const std::string& fmt, const std::string& path, bool print, double pix) {
        format = fmt;
        unit = open_unit(path, 15, 0);
        // Replaces as many characters as it inserts, so the length stays 512: a path of 20
        // characters leaves 492 blanks behind it, a longer one than 512 is cut.
        file.replace(0, std::min<std::size_t>(path.size(), 512), path.substr(0, 512));
        std::int64_t status = 0;
        // KONTRON has no probe here: it takes the code that float_type gives, and status stays 0.
        if (fmt == "PIF") kx::pif_cpu(unit, cpu, status);
        else if (fmt == "PROTOMO") kx::protomo_cpu(unit, cpu, status);
        else if (fmt == "MDPP") kx::mdpp_cpu(unit, cpu, status);
        else if (fmt == "SUPRIM") kx::suprim_cpu(unit, cpu, status);
        else if (fmt == "KONTRON") kx::float_type(cpu);
        else usage();
        // Printed before a code of 0 is replaced below, so the line shows what the probe itself
        // returned.
        out("probe=" + std::to_string(status) + " cpu=" + std::to_string(cpu));
        if (status != 0) return false;
        if (cpu == 0) kx::float_type(cpu);  // as the conversion does in batch runs
        // Handed over inside the header buffer, so it has to be in place before the header reader
        // is called. It is 0 unless --pix was given.
        head.set_rword(kx::kCarriedPixelSize, pix);
        std::int64_t ierr = 0;
        if (fmt == "PIF") {
            kx::get_header_pif(unit, file, type, is_unsigned, cpu, head, text, global, local, print, ierr);
        } else if (fmt == "PROTOMO") {
            kx::get_header_protomo(unit, file, type, is_unsigned, cpu, head, global, print, ierr);
        } else if (fmt == "MDPP") {
            kx::get_header_mdpp(unit, file, type, is_unsigned, cpu, head, text, global, print, ierr);
        } else if (fmt == "SUPRIM") {
            kx::get_header_suprim(unit, file, type, is_unsigned, cpu, head, text, global, print, ierr);
        } else {
            kx::get_header_kontron(unit, file, type, is_unsigned, cpu, head, text, global, print, ierr);
        }
        out("ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit));
        if (ierr != 0) return false;
        // The scale in force for the first image. objects() takes the later ones from the image
        // headers.
        if (fmt == "PIF") scale = head.rword(kx::kCarriedPifScale);
        out("type=" + type + " unsigned=" + (is_unsigned ? "1" : "0") + " hlen=" + std::to_string(global) +
            " llen=" + std::to_string(local));
        show(head, text);
        return true;
    }

    // Every object (an image, or the one volume): its header through on_header, its densities
    // (times the scale factor in force) through on_data.
    template <class OnHeader, class OnData>
    bool objects(OnHeader on_header, OnData on_data) {
        // Walks through the file in order. For each object the header buffer is brought up to date
        // first, then on_header runs, then the densities are read and passed to on_data, so both
        // callbacks see the header of the object at hand.
        std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
        kx::get_idat_img_size_4d(head.head, ixlp, iylp, izlp, i4lp);
        const std::int64_t ifol = head.head.idat(slot("IFOL"));
        // With more than one section the objects are volumes, and an I4LP of 0 still means one.
        // Otherwise they are single images and IFOL is the number of the last one counted from 0:
        // IFOL=9 gives 10 images.
        const std::int64_t n = izlp > 1 ? std::max<std::int64_t>(i4lp, 1) : ifol + 1;
        const std::int64_t p = ixlp * iylp;
        std::int64_t sum = 0;
        for (std::int64_t imn = 1; imn <= n; ++imn) {
            const std::string t = type.substr(0, 4);
            const std::int64_t factor = element_size(t);
            if (format == "PIF") {
                // The header of the first image was read together with the file header in open(),
                // so here its length just has to be skipped.
                if (imn == 1) {
                    sum = local;
                } else {
                    // A 1-based byte position behind the file header and the images before this
                    // one, each with its own header. With a file header and image headers of 512
                    // bytes and 100 INTG pixels, image 3 starts at 2 * (200 + 512) + 512 + 1 =
                    // 1937.
                    const std::int64_t position = (imn - 1) * (factor * p + local) + global + 1;
                    std::int64_t ierr = 0;
                    bool print = false;
                    std::int64_t none = 0;
                    kx::get_local_header_pif(unit, file, position, scale, none, type, is_unsigned, cpu, head, text,
                                             local, print, ierr);
                    if (ierr != 0) {
                        out("local=" + std::to_string(imn) + " ierr=1");
                        return false;
                    }
                    // All image headers up to and including this one lie before its data.
                    sum = imn * local;
                    // the conversion keeps the file's counts for every image
                    head.head.idat(slot("IFOL")) = ifol;
                    head.head.idat(slot("I4LP")) = i4lp;
                }
            }
            on_header(imn);
            const std::int64_t count = p * izlp;
            // Also 1-based. In the example of image 3 above this gives 400 + 512 + 3 * 512 + 1 =
            // 2449, which is 512 bytes behind the start of its header.
            const std::int64_t position = izlp * factor * p * (imn - 1) + global + sum + 1;
            std::vector<double> dens(static_cast<std::size_t>(count));
            kx::read_real_data_from_file(unit, dens, count, t, is_unsigned, cpu, position, true);
            if (unit == 0) {
                out("data=failed image=" + std::to_string(imn));
                return false;
            }
            // A factor of 0 is taken as "no scale given", as it would wipe out the densities; 1
            // needs no work.
            if (scale != 0.0 && scale != 1.0) {
                for (double& v : dens) v *= scale;
            }
            // The vector lives for this pass only, so on_data must copy or write what it wants to
            // keep.
            on_data(dens);
        }
        return true;
    }
};

// Reads native doubles without a header. Bytes left over at the end are dropped: a file of 20
// bytes gives 2 values. A missing file is a driver error and stops with 2.
std::vector<double> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) kx::stop_process(2);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// One export file: the header once, for PIF an image header before each object.
struct Writer {
    std::string format;
    // Set to 0 by a failed data write; close() then has nothing left to close.
    std::int64_t unit = 0;
    std::string type = std::string(4, ' ');
    // Handed to the file header writer in open() and again to each PIF image header, so open()
    // must come before object().
    kx::FormatHeaderBuffer exp;

    bool open(const std::string& fmt, const std::string& path, const std::string& t, kx::FormatHeaderBuffer& imp,
              std::string& text) {
        format = fmt;
        // Overwrites the front of four blanks, so the type keeps exactly four characters whatever
        // was passed.
        type.replace(0, std::min<std::size_t>(t.size(), 4), t.substr(0, 4));
        unit = open_unit(path, 19, 1);
        std::int64_t ierr = 0;
        if (fmt == "PIF") kx::put_header_pif(unit, imp, exp, type, ierr);
        else if (fmt == "PROTOMO") kx::put_header_protomo(unit, imp, exp, type, ierr);
        else if (fmt == "MDPP") kx::put_header_mdpp(unit, imp, exp, text, type, ierr);
        else if (fmt == "SUPRIM") kx::put_header_suprim(unit, imp, exp, text, type, ierr);
        else if (fmt == "KONTRON") kx::put_header_kontron(unit, imp, exp, text, type, ierr);
        else usage();
        out("header ierr=" + std::to_string(ierr));
        return ierr == 0;
    }

    // Writes one object behind what is already in the file. No position is passed, so objects must
    // arrive in file order, and for PIF the image header must go out before its densities.
    bool object(kx::FormatHeaderBuffer& imp, std::string& text, std::span<const double> dens) {
        if (format == "PIF") {
            std::int64_t ierr = 0;
            kx::put_local_header_pif(unit, imp, exp, text, type, ierr);
            if (ierr != 0) {
                out("local ierr=1");
                return false;
            }
        }
        std::int64_t cpu = 0;
        const bool pack = type == "PACK";
        // Failure is reported through the unit, which comes back as 0, and not through an error
        // code.
        kx::write_real_data_to_file(unit, dens, static_cast<std::int64_t>(dens.size()), type, pack, cpu, 0);
        if (unit == 0) {
            out("data=failed");
            return false;
        }
        return true;
    }

    void close() {
        if (unit != 0) kx::close_imfile(unit);
    }
};

// Splits at the first '=', so the value may hold further ones: "text=a=b" sets the text to "a=b".
void set_key(kx::FormatHeaderBuffer& imp, std::string& text, const std::string& kv) {
    const std::size_t eq = kv.find('=');
    if (eq == std::string::npos) usage();
    const std::string key = kv.substr(0, eq);
    const std::string value = kv.substr(eq + 1);
    if (key == "text") {
        // Blanking the whole buffer first removes an earlier text and keeps the length fixed. A
        // longer value is cut at that length.
        text.assign(kx::kFormatTextLength, ' ');
        text.replace(0, std::min<std::size_t>(value.size(), text.size()), value.substr(0, text.size()));
    } else if (key.size() > 1 && (key[0] == 'i' || key[0] == 'r') && std::isdigit(static_cast<unsigned char>(key[1]))) {
        // The number follows the view letter: "r307=1.5" stores 1.5 in the real view of word 307,
        // "i288=4" the integer 4 in word 288. A key without a digit there is looked up as a header
        // label instead.
        const std::int64_t w = std::atoll(key.c_str() + 1);
        if (key[0] == 'i') imp.iword(w) = std::atoll(value.c_str());
        else imp.set_rword(w, std::atof(value.c_str()));
    } else {
        const std::int64_t k = slot(key.c_str());
        if (k == 0) usage();
        // The type of the slot decides how the value is parsed, so IXLP=64 goes in as an integer
        // and AVDENS=1.5 as a real.
        if (kx::idat_slot_type(k) == kx::IdatType::INTG) imp.head.idat(k) = std::atoll(value.c_str());
        else imp.head.set_dat(k, std::atof(value.c_str()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the program name at index 0, so that the indices are those of argv.
    const std::vector<std::string> a(argv, argv + argc);
    const std::string command = argc > 1 ? a[1] : "";
    if (command == "read" && argc >= 5) {
        bool print = true;
        double pix = 0.0;
        for (int i = 5; i < argc; ++i) {
            // The value of --pix is taken by advancing i, so the loop does not meet it as an
            // option of its own.
            if (a[static_cast<std::size_t>(i)] == "--quiet") print = false;
            else if (a[static_cast<std::size_t>(i)] == "--pix" && i + 1 < argc) pix = std::atof(argv[++i]);
            else usage();
        }
        Reader r;
        if (!r.open(a[2], a[3], print, pix)) finish(1);
        std::vector<double> all;
        const bool ok = r.objects(
            [&](std::int64_t imn) {
                // The first header was already printed by Reader::open.
                if (imn > 1) {
                    out("image=" + std::to_string(imn) + " type=" + r.type + " scale=" + num(r.scale));
                    show(r.head, r.text);
                }
            },
            [&](const std::vector<double>& d) { all.insert(all.end(), d.begin(), d.end()); });
        // Written even when objects() stopped early; the file then holds the images read up to
        // that point.
        std::ofstream o(a[4], std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(double)));
        o.close();
        if (ok) out("data=ok");
        finish(ok ? 0 : 1);
    }
    if (command == "write" && argc >= 6) {
        kx::FormatHeaderBuffer imp;
        std::string text(kx::kFormatTextLength, ' ');
        // The keys have to be applied before the sizes are fetched below, because the sizes come
        // from them. A key given twice keeps its last value.
        for (int i = 6; i < argc; ++i) set_key(imp, text, a[static_cast<std::size_t>(i)]);
        const std::vector<double> dens = load(a[5]);
        std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
        kx::get_idat_img_size_4d(imp.head, ixlp, iylp, izlp, i4lp);
        // Densities per object; an IZLP of 0 counts as one section, so 4 x 3 with IZLP=0 gives 12.
        const std::int64_t p = ixlp * iylp * std::max<std::int64_t>(izlp, 1);
        Writer w;
        if (!w.open(a[2], a[3], a[4], imp, text)) finish(1);
        bool ok = true;
        // Writes whole objects only: 30 densities at 12 per object give two objects and leave 6
        // unused. With p = 0 the file gets its header and no data. The first failure ends the
        // loop.
        for (std::size_t at = 0; ok && p > 0 && at + static_cast<std::size_t>(p) <= dens.size();
             at += static_cast<std::size_t>(p)) {
            ok = w.object(imp, text, std::span<const double>(dens).subspan(at, static_cast<std::size_t>(p)));
        }
        w.close();
        finish(ok ? 0 : 1);
    }
    if (command == "copy" && argc == 7) {
        Reader r;
        if (!r.open(a[2], a[3], false, 0.0)) finish(1);
        Writer w;
        // The reader has to be open already, since its header and text are what the export header
        // is made from.
        if (!w.open(a[4], a[5], a[6], r.head, r.text)) finish(1);
        // Keeps write failures apart from the result of objects(), which tells of read failures
        // only. After a failed write the && stops further writes, though reading goes on to the
        // end.
        bool written = true;
        const bool ok = r.objects([](std::int64_t) {},
                                  [&](const std::vector<double>& d) { written = written && w.object(r.head, r.text, d); });
        w.close();
        finish(ok && written ? 0 : 1);
    }
    usage();
}
