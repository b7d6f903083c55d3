// Test driver of the MRC, EM, FEI raw and Brookhaven STEM families. Files are opened the way the
// conversion opens them (raw units from 15 upward for import, 19 upward for export).
//   mrcfam_drv guess FILE [FIRST]          mrc_guess (FIRST 1 or 0): "ierr=E name=NAME"
//   mrcfam_drv imod FILE                   imod_guess
//   mrcfam_drv read NAME [opts] FILE...    byte order, header (printed), data of every object
//       opts: --data OUT.f64 (the data of the last file, as native doubles), --izlp N (3D
//       expected), --pix P (the user's pixel size), --cpu CODE (number format, no probe),
//       --quiet (print flag off)
//   mrcfam_drv write NAME OUT TYPE VALUES.f64 [KEY=VALUE...]   header and data of one export file
//       KEY: a header label (IXLP, PIXSIZE, ...), iNNN / rNNN a carried word (integer / real
//       view), text (the header text), unsigned (1: the data written unsigned), footer (0: no
//       closing statistics pass of an MRC file)
//   mrcfam_drv copy IN OUTNAME OUT [TYPE]  an MRC file read and written again as one export file
// Each prints its results as "key=value" lines and ends with status 0 (2 for its own usage errors).
#include <algorithm>
#include <cctype>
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
#include "base/utility_lib.h"
#include "formats/em_bh_stem_lib.h"
#include "formats/em_clib.h"
#include "formats/em_em_lib.h"
#include "formats/em_fei_lib.h"
#include "formats/em_format_lib.h"
#include "formats/em_mrc_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// set_key sets these four while the command line is parsed and write_one reads them, so the
// KEY=VALUE arguments must all be handled before write_one starts. With the defaults the data goes
// out in one call and MRC files get their closing pass.
bool data_unsigned = false;  // write: the data written unsigned (formats without a writer's flag)
bool mrc_footer = true;      // write: the closing statistics pass of MRC files
std::int64_t gather = 0;     // write: the data in portions of this many values, each handed to the statistics
bool rewrite = false;        // write: then the first value written again (another value), handed too

bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Cuts or fills to exactly n characters, the way blank-filled text fields are handed to the
// library: padded("EM", 4) gives "EM" and two blanks, and a longer text loses its tail.
std::string padded(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(s.size(), n));
    t.resize(n, ' ');
    return t;
}

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(kx::len_ch(s))); }

// Flushes the library's units before printing and stdout after it, so that the text the library
// prints and the driver's own result lines keep their order.
void out(const std::string& line) {
    kx::flush_all_units();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Nine significant digits are enough to tell any two single-precision values apart; 1.0/3 prints
// as 0.333333333.
std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

[[noreturn]] void usage() {
    std::fputs("usage: mrcfam_drv guess|imod|read|write|copy ...\n", stderr);
    kx::stop_process(2);
}

// Takes the first unit from first upward that is not open: with 15 in use, a second import file
// gets 16. A file that cannot be opened is a test result, so the process ends here with status 0
// and callers may rely on an open unit.
std::int64_t open_unit(const std::string& file, std::int64_t first, std::int64_t action) {
    std::int64_t unit = first;
    while (kx::lun_descriptor(unit) != kx::kUnitNotOpen) ++unit;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, file, action, ierr);
    if (ierr != 0) {
        out("open=failed");
        kx::stop_process(0);
    }
    return unit;
}

// May be called on any path: unit 0, which the data transfers leave behind on failure, and a unit
// already closed are both skipped.
void close_unit(std::int64_t unit) {
    if (unit != 0 && kx::lun_descriptor(unit) != kx::kUnitNotOpen) kx::close_imfile(unit);
}

// The MRC branches of the byte-order determination, then the probe by the name.
bool import_cpu(std::int64_t unit, std::string& name, std::int64_t& cpu, bool first) {
    std::int64_t ierr = 0;
    // The guess replaces name by the variant it finds, and the tests below work on that new name.
    // A name that is already definite, such as MRC_2000, skips this step and keeps ierr at 0.
    if (starts(name, "MRC_FEI") || starts(name, "MRC_UNKNOWN")) {
        kx::mrc_guess(unit, name, first, ierr);
    } else if (starts(name, "MRC_IMOD")) {
        kx::imod_guess(unit, name, ierr);
    }
    if (ierr != 0 || starts(name, "MRC_UNKNOWN") || starts(name, "MRC_IMOD_BINARY")) {
        out("guess=failed name=" + trimmed(name));
        return false;
    }
    std::int64_t code = 0;
    std::int64_t st = 0;
    // The order of the tests matters because they compare prefixes: MRC_IMOD_OLD also starts with
    // MRC_IMOD, so it must be caught by the old-style probe before the MRC_2000 branch. A name
    // that matches nothing, such as BH_STEM, leaves code at 0.
    if (starts(name, "CCP4")) kx::ccp4_cpu(unit, code, st);
    else if (starts(name, "MRC_IMOD_OLD") || starts(name, "MRC_OLD")) kx::mrc_old_cpu(unit, code, st);
    else if (starts(name, "MRC_2000") || starts(name, "MRC_IMOD")) kx::mrc_2000_cpu(unit, code, st);
    else if (starts(name, "MRC_FEI")) kx::mrc_fei_cpu(unit, code, st);
    else if (starts(name, "EM")) kx::em_cpu(unit, code, st);
    else if (starts(name, "FEI_R")) code = kx::kRealTypeLittleEndian;
    if (st != 0) {
        out("probe=failed");
        return false;
    }
    // A nonzero cpu from the caller is kept. Otherwise the probed code is used if it is a known
    // number format, and little-endian reals are the fallback.
    if (cpu == 0) cpu = kx::is_known_realtype(code) ? code : kx::kRealTypeLittleEndian;
    return true;
}

const char* kLabels[] = {"IXLP", "IYLP", "IZLP", "I4LP", "IFOL", "PIXSIZE", "AVDENS", "SIGMA", "DENSMIN",
                         "DENSMAX", "VOLTAGE", "SPHABER", "FOCDIST", "DEFOCUS1", "DEFOCUS2", "DEFANGLE"};

void print_header(const kx::FormatHeaderBuffer& head) {
    for (const char* label : kLabels) {
        double r = 0.0;
        std::int64_t i = 0;
        kx::get_from_idat(head.head, label, r, i);
        // get_from_idat fills both r and i, and the type of the label's slot decides which one is
        // printed. The lambda only wraps find_idat_index, which returns the slot number through an
        // argument.
        out(std::string(label) + "=" + (kx::idat_slot_type([&] {
                                            std::int64_t k = 0;
                                            kx::find_idat_index(label, k);
                                            return k;
                                        }()) == kx::IdatType::INTG
                                            ? std::to_string(i)
                                            : num(r)));
    }
    // The carried MRC words are printed only when their valid flag is 1, so headers from other
    // sources give just the labelled values.
    if (head.iword(kx::kCarriedMrcValid) == 1) {
        out("w258=" + std::to_string(head.iword(258)));
        for (std::int64_t w = 287; w <= 310; ++w) {
            // Selects the real view for words 294-299, 303-305 and 307-310; the integer view
            // remains for 287-293, 300-302 and 306. The wrong view would print the bit pattern of
            // the other type as a number.
            const bool real = (w >= 294 && w <= 299) || (w >= 303 && w <= 305) || w >= 307;
            out("w" + std::to_string(w) + "=" + (real ? num(head.rword(w)) : std::to_string(head.iword(w))));
        }
    }
}

// Reads one file: byte order, header, every object's data.
bool read_one(std::string name, const std::string& file, std::int64_t cpu, std::int64_t izlp_user, double pix,
              bool print, bool first, std::vector<double>& data) {
    std::int64_t unit = open_unit(file, 15, 0);
    name = padded(name, 30);
    if (!import_cpu(unit, name, cpu, first)) {
        close_unit(unit);
        return false;
    }
    kx::FormatHeaderBuffer head;
    std::int64_t izlp_slot = 0;
    kx::find_idat_index("IZLP", izlp_slot);
    // The user's values go into the header buffer before the header routine runs, since that
    // routine receives them only through head.
    head.iword(izlp_slot) = izlp_user;
    head.set_rword(kx::kCarriedPixelSize, pix);
    std::string type(4, ' ');
    bool is_unsigned = false;
    std::string text(800, ' ');
    std::int64_t hlen = 0;
    std::int64_t ierr = 0;
    const std::string fname = padded(file, 512);
    // CCP4 names take the same way as MRC ones. The first letters of the branches differ, so their
    // order is free; a name that fits none ends the driver with status 2.
    if (starts(name, "MRC") || starts(name, "CC")) {
        kx::get_header_mrc(unit, name, fname, type, is_unsigned, cpu, head, text, hlen, print, ierr);
    } else if (starts(name, "EM")) {
        kx::get_header_em(unit, fname, type, is_unsigned, cpu, head, text, hlen, print, ierr);
    } else if (starts(name, "FEI_R")) {
        kx::get_header_fei_raw(unit, fname, type, is_unsigned, cpu, head, text, hlen, print, ierr);
    } else if (starts(name, "B")) {
        kx::get_header_bh_stem(unit, fname, type, is_unsigned, head, text, hlen, print, ierr);
    } else {
        usage();
    }
    out("ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit) + " name=" + trimmed(name) +
        " type=" + type + " unsigned=" + (is_unsigned ? "1" : "0") + " realtype=" + std::to_string(cpu) +
        " hlen=" + std::to_string(hlen));
    if (ierr != 0) {
        close_unit(unit);
        return false;
    }
    out("text=" + trimmed(text));
    print_header(head);
    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    kx::get_idat_img_size_4d(head.head, ixlp, iylp, izlp, i4lp);
    // Bytes per value in the file: 1 for PACK, 2 for INTG, 4 for everything else. The byte
    // positions of the objects below depend on it.
    const std::int64_t esize = type == "PACK" ? 1 : (type == "INTG" ? 2 : 4);
    const std::int64_t per_object = ixlp * iylp * izlp;
    // Sized for all objects at once and zeroed, which also discards the values of the file read
    // before.
    data.assign(static_cast<std::size_t>(per_object * i4lp), 0.0);
    for (std::int64_t obj = 0; obj < i4lp; ++obj) {
        // FEI files carry a record per image, numbered from 1. It is read into head ahead of that
        // image's data, so the defocus, pixel size and voltage printed here belong to the current
        // image.
        if (starts(name, "MRC_FEI")) {
            kx::read_mrc_fei_extended_header(unit, cpu, obj + 1, head, false, ierr);
            if (ierr != 0) {
                out("fei_record=failed image=" + std::to_string(obj + 1));
                close_unit(unit);
                return false;
            }
            double d1 = 0, d2 = 0, da = 0, v = 0, f = 0, c = 0, a = 0, p = 0;
            kx::get_idat_defocus_em(head.head, d1, d2, da, v, f, c, a, p);
            out("record=" + std::to_string(obj + 1) + " DEFOCUS1=" + num(d1) + " PIXSIZE=" + num(p) +
                " VOLTAGE=" + num(v));
        }
        // Position in bytes, counted from 1. With hlen 1024 and 64 x 64 x 1 objects of type INTG,
        // the second object (obj 1) starts at 1024 + 4096 * 2 + 1 = 9217.
        const std::int64_t pos = hlen + obj * per_object * esize + 1;
        // The subspan makes object obj land behind its predecessors, so data ends up holding the
        // objects in file order.
        kx::read_real_data_from_file(unit, std::span<double>(data).subspan(static_cast<std::size_t>(obj * per_object),
                                                                           static_cast<std::size_t>(per_object)),
                                     per_object, type, is_unsigned, cpu, pos, true);
        // A failed transfer shows as unit 0, not through ierr; nothing is left to close then.
        if (unit == 0) {
            out("data=failed object=" + std::to_string(obj + 1));
            return false;
        }
    }
    // The shift is applied to the complete data, so it has to wait until the last object is read.
    if (starts(name, "BH_STEM")) {
        kx::shift_bh_stem_densities(data, static_cast<std::int64_t>(data.size()), ierr);
    }
    out("data=ok count=" + std::to_string(data.size()));
    close_unit(unit);
    return true;
}

void save(const std::string& path, const std::vector<double>& values) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
}

std::vector<double> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) usage();
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole doubles count: 20 bytes give 2 values and the last 4 bytes are dropped. The copy
    // below is skipped for an empty file, where data() may be null.
    std::vector<double> v(bytes.size() / 8);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
    return v;
}

// Writes one export file: header by the name, data at the position behind it, closing step.
void write_one(const std::string& name_in, const std::string& file, const std::string& type_in,
               kx::FormatHeaderBuffer& imp, const std::string& text, const std::vector<double>& values) {
    std::string name = padded(name_in, 80);
    std::string type = padded(type_in, 4);
    std::int64_t unit = open_unit(file, 19, 1);
    kx::FormatHeaderBuffer exp;
    bool is_unsigned = false;
    std::int64_t ierr = 0;
    const std::string t = padded(text, 800);
    if (starts(name, "MRC") || starts(name, "CC")) {
        kx::put_header_mrc(unit, name, imp, exp, t, type, is_unsigned, ierr);
    } else if (starts(name, "EM")) {
        kx::put_header_em(unit, imp, exp, t, type, ierr);
    } else if (starts(name, "FEI_R")) {
        kx::put_header_fei_raw(unit, imp, exp, ierr);
    } else if (starts(name, "B")) {
        kx::put_header_bh_stem(unit, ierr);
    } else {
        usage();
    }
    out("header ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit) + " unsigned=" +
        (is_unsigned ? "1" : "0"));
    // After a failed header the file is opened again for reading, and its size shows how much had
    // been written by then. No data or footer follows.
    if (ierr != 0) {
        std::int64_t u = open_unit(file, 19, 0);  // what is in the file
        std::int64_t size = 0, e = 0;
        kx::file_size(u, size, e);
        out("size=" + std::to_string(size));
        close_unit(u);
        return;
    }
    std::int64_t cpu = 0;
    const auto n = static_cast<std::int64_t>(values.size());
    // Only put_header_mrc receives is_unsigned, so for the other formats the choice rests on
    // data_unsigned alone.
    const bool flag = is_unsigned || data_unsigned;
    if (gather > 0 && (starts(name, "MRC") || starts(name, "CC"))) {
        // Ten values with gather 4 go out as portions of 4, 4 and 2. The loop also ends as soon as
        // a write sets unit to 0.
        for (std::int64_t done = 0; done < n && unit != 0; done += gather) {
            const std::int64_t m = std::min(gather, n - done);
            const auto part = std::span<const double>(values).subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(m));
            std::int64_t offset = 0, e = 0;
            // The offset must be taken before the write moves the file position, because the
            // statistics need to know where the portion begins.
            kx::get_file_position(unit, offset, e);
            kx::write_real_data_to_file(unit, part, m, type, flag, cpu, 0, [&](const std::byte* file, std::int64_t count) {
                kx::mrc_statistics_add(unit, offset, file, count, type, flag, cpu);
            });
        }
        if (rewrite && unit != 0 && n > 0) {
            // Unlike the byte position used for reading, the position passed below counts values:
            // 1024 / esize + 1 is 1025 for PACK, 513 for INTG and 257 for 4-byte types. Each is
            // the value that starts at byte offset 1024, the offset handed to the statistics.
            const std::int64_t esize = type == "PACK" ? 1 : (type == "INTG" ? 2 : 4);
            // Adding 100 makes the second value differ from the first one written there, so the
            // statistics are given a changed value for a place they have already seen.
            const std::vector<double> other{values[0] + 100.0};
            kx::write_real_data_to_file(unit, other, 1, type, flag, cpu, 1024 / esize + 1,
                                        [&](const std::byte* file, std::int64_t count) {
                                            kx::mrc_statistics_add(unit, 1024, file, count, type, flag, cpu);
                                        });
        }
    } else {
        kx::write_real_data_to_file(unit, values, n, type, flag, cpu, 0);
    }
    out("data unit=" + std::to_string(unit));
    // The closing pass needs a unit that survived the data transfer, hence the test for 0.
    if (unit != 0 && mrc_footer && (starts(name, "MRC") || starts(name, "CC"))) {
        kx::put_footer_mrc(unit, ierr);
        out("footer ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit));
    }
    close_unit(unit);
}

// Fixed words are tested first, then the iNNN / rNNN pattern, and whatever remains is taken as a
// header label. For the switches only "1" means on; any other text turns them off. A key given
// twice keeps its last value.
void set_key(kx::FormatHeaderBuffer& imp, const std::string& key, const std::string& value, std::string& text) {
    if (key == "text") {
        text = value;
    } else if (key == "footer") {
        mrc_footer = value == "1";
    } else if (key == "gather") {
        gather = std::atoll(value.c_str());
    } else if (key == "rewrite") {
        rewrite = value == "1";
    } else if (key == "unsigned") {
        data_unsigned = value == "1";
    } else if ((key[0] == 'i' || key[0] == 'r') && key.size() == 4 && std::isdigit(static_cast<unsigned char>(key[1]))) {
        // The number starts behind the type letter: i258=1 sets word 258 to 1 in the integer view.
        const std::int64_t w = std::atoll(key.c_str() + 1);
        if (key[0] == 'i') imp.iword(w) = std::atoll(value.c_str());
        else imp.set_rword(w, std::atof(value.c_str()));
    } else {
        // The value is passed in both forms: PIXSIZE=1.5 hands over 1.5 and 1, IXLP=64 hands over
        // 64.0 and 64.
        kx::put_into_idat(imp.head, key, std::atof(value.c_str()), std::atoll(value.c_str()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv, argv + argc);
    // Guarantees that a[1] and a[2] exist, which every command below relies on.
    if (argc < 3) usage();
    const std::string& cmd = a[1];
    if (cmd == "guess" || cmd == "imod") {
        const std::int64_t unit = open_unit(a[2], 15, 0);
        std::string name = padded("MRC_UNKNOWN", 30);
        if (cmd == "imod") name = padded("MRC_IMOD", 30);
        std::int64_t ierr = 0;
        // Without a third argument the file counts as the first one; if it is given, only "1"
        // means that.
        if (cmd == "guess") kx::mrc_guess(unit, name, argc > 3 ? a[3] == "1" : true, ierr);
        else kx::imod_guess(unit, name, ierr);
        std::int64_t pos = -1, e = 0;
        // The position is reported too, which shows where the guess leaves the file for the next
        // reader.
        kx::get_file_position(unit, pos, e);
        out("ierr=" + std::to_string(ierr) + " name=" + trimmed(name) + " pos=" + std::to_string(pos));
        close_unit(unit);
        kx::stop_process(0);
    }
    if (cmd == "read") {
        std::string name = a[2];
        std::string data_out;
        std::int64_t izlp = 0, cpu = 0;
        double pix = 0.0;
        bool print = true;
        std::vector<std::string> files;
        for (int i = 3; i < argc; ++i) {
            // An option that needs a value counts only if another argument follows; as the last
            // argument it falls through to the list of files.
            if (a[i] == "--data" && i + 1 < argc) data_out = a[++i];
            else if (a[i] == "--izlp" && i + 1 < argc) izlp = std::atoll(argv[++i]);
            else if (a[i] == "--pix" && i + 1 < argc) pix = std::atof(argv[++i]);
            else if (a[i] == "--cpu" && i + 1 < argc) cpu = std::atoll(argv[++i]);
            else if (a[i] == "--quiet") print = false;
            else files.push_back(a[i]);
        }
        std::vector<double> data;
        for (std::size_t f = 0; f < files.size(); ++f) {
            out("file=" + files[f]);
            // read_one gets copies of name and cpu, so each file is guessed and probed afresh from
            // what the user gave. The first failure ends the loop, and saving still follows.
            if (!read_one(name, files[f], cpu, izlp, pix, print, f == 0, data)) break;
        }
        if (!data_out.empty()) save(data_out, data);
        kx::stop_process(0);
    }
    if (cmd == "write" && argc >= 6) {
        kx::FormatHeaderBuffer imp;
        std::string text;
        for (int i = 6; i < argc; ++i) {
            // Splits at the first equals sign, so the value may contain more of them: text=a=b
            // sets the text to "a=b".
            const auto eq = a[i].find('=');
            if (eq == std::string::npos) usage();
            set_key(imp, a[i].substr(0, eq), a[i].substr(eq + 1), text);
        }
        // load runs before write_one is entered, so a missing values file ends with status 2
        // before the export file is opened.
        write_one(a[2], a[3], a[4], imp, text, load(a[5]));
        kx::stop_process(0);
    }
    if (cmd == "copy" && argc >= 5) {
        std::vector<double> data;
        std::string name = padded("MRC_UNKNOWN", 30);
        std::int64_t unit = open_unit(a[2], 15, 0);
        std::int64_t cpu = 0;
        if (!import_cpu(unit, name, cpu, true)) kx::stop_process(0);
        // The guess and the probe have moved around in the file, so it is closed and opened again
        // before the header is read.
        close_unit(unit);
        // Read again through read_one for the data, then keep its header for the writer.
        unit = open_unit(a[2], 15, 0);
        kx::FormatHeaderBuffer head;
        std::string type(4, ' ');
        bool is_unsigned = false;
        std::string text(800, ' ');
        std::int64_t hlen = 0, ierr = 0;
        kx::get_header_mrc(unit, name, padded(a[2], 512), type, is_unsigned, cpu, head, text, hlen, false, ierr);
        out("read ierr=" + std::to_string(ierr) + " type=" + type);
        if (ierr != 0) kx::stop_process(0);
        std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
        kx::get_idat_img_size_4d(head.head, ixlp, iylp, izlp, i4lp);
        // All objects are read in one transfer starting right behind the header, without the
        // per-image FEI records that read_one fetches.
        data.assign(static_cast<std::size_t>(ixlp * iylp * izlp * i4lp), 0.0);
        kx::read_real_data_from_file(unit, data, static_cast<std::int64_t>(data.size()), type, is_unsigned, cpu,
                                     hlen + 1, true);
        close_unit(unit);
        // head is handed on as the import header, so its labels and carried words reach the export
        // routines. Without a TYPE argument the input's own type is kept.
        write_one(a[3], a[4], argc > 5 ? a[5] : type, head, trimmed(text), data);
        kx::stop_process(0);
    }
    // Reached by an unknown command, or by write and copy with too few arguments, since the
    // branches above end the process themselves.
    usage();
}
