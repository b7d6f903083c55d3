// Test driver for the pair-file routines and the additional header blocks: one command per run,
// from the arguments; results on standard output as "KEY=value" lines after the routines' own
// print-out.
//
//   copy FROM TO | copyplt FROM TO | delete NAME | deleteplt NAME | rename OLD NEW |
//   renameplt OLD NEW | delall ROOT EXT
//   datpr BASE LOC | histpr BASE LOC | printall BASE LOC ROUTINE SHOW(0/1)
//   eadens NEEDED XDIM YDIM FACTOR BUFFER ROUTINE
//   msa_write BASE LOC COUNT FIRST STEP      (values FIRST + i x STEP)
//   msa_read BASE LOC COUNT ROOM             (ROOM: size of the caller's array)
//   mode_write BASE LOC MODE LENGTH FIRST STEP
//   mode_info BASE LOC MODE | basic BASE LOC
//   new_msa BASE NX NY LOCS COUNT            (a new pair: MSA data of every location stored
//                                             before its header, then header and data written)
//   takeover IN LOC_IN OUT LOC_OUT MODE
//   shrink BASE NBLOCKS N2D
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/addhead_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace {

// Parses base 10 and stops at the first character that doesn't fit, so "12x" gives 12 and text
// without a leading number gives 0. No error is reported, and a mistyped count simply runs as that
// value.
std::int64_t num_arg(const char* text) { return std::strtoll(text, nullptr, 10); }
double real_arg(const char* text) { return std::strtod(text, nullptr); }

// Goes out through unit 6 of the library, not printf. The driver writes nothing to standard output
// by itself, so it needs no flush_all_units to keep its lines in step with the routines'
// print-out.
void result(const std::string& key, std::int64_t value) {
    kx::write_line(6, key + "=" + std::to_string(value));
}

// Nine significant digits without trailing zeros: 1/3 becomes 0.333333333 and 100.5 stays 100.5.
// Values that differ only beyond the ninth digit print alike.
std::string real_text(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", value);
    return buf;
}

// Opens an existing pair; readonly or read-write.
bool open_pair(const std::string& base, bool readonly, std::int64_t& num, kx::Idat& idat) {
    // Starts from a fresh header so that nothing left in the caller's idat reaches openim. Slot 99
    // must be set after this reset and before the open.
    idat = kx::Idat{};
    idat.idat(99) = readonly ? 1 : 0;
    std::int64_t lbuf = 0;
    std::string type(4, ' ');
    kx::openim(num, base, idat, lbuf, "OLD", type);
    // openim reports failure by leaving the unit number 0; the buffer length and type it returns
    // are dropped here.
    return num != 0;
}

// Refills idat with the header of location loc, replacing what it held. Type, name and history are
// blank buffers of 4, 80 and 228 characters that read_head needs but the callers don't. num is
// passed by reference and is 0 after a failed read.
bool read_loc(std::int64_t& num, std::int64_t loc, kx::Idat& idat) {
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    kx::read_head(num, loc, idat, type, name, history);
    return num != 0;
}

// A zero or negative n gives an empty vector. Each value is computed from its index, not by
// repeated addition, so rounding errors don't build up: ramp(4, 1.5, 0.5) gives 1.5, 2, 2.5, 3.
std::vector<double> ramp(std::int64_t n, double first, double step) {
    std::vector<double> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = first + static_cast<double>(i) * step;
    return v;
}

int usage() {
    std::fputs("kx_pairfiledrv: unknown command or wrong arguments\n", stderr);
    return 2;
}

// Returns the exit status: 2 for wrong usage, 1 when a pair cannot be opened or its header read, 0
// once a command has run. An error from the tested routine itself still ends with 0 and shows only
// in the IERR, NUM or UNIT line, so a caller must check those.
int run(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    auto arg = [&](int i) { return std::string(argv[i]); };
    // Arguments after the command name: "copy A B" has argc 4 and n 2, with the operands in
    // argv[2] and argv[3]. Each branch tests n exactly, which keeps its argv indexes in range.
    const int n = argc - 2;
    std::int64_t ierr = 0;

    if ((cmd == "copy" || cmd == "copyplt" || cmd == "rename" || cmd == "renameplt") && n == 2) {
        if (cmd == "copy") kx::copy_image_file(arg(2), arg(3), ierr);
        if (cmd == "copyplt") kx::copy_image_and_plt_file(arg(2), arg(3), ierr);
        if (cmd == "rename") kx::rename_image_files(arg(2), arg(3), ierr);
        if (cmd == "renameplt") kx::rename_image_and_plt(arg(2), arg(3), ierr);
        result("IERR", ierr);
        return 0;
    }
    if ((cmd == "delete" || cmd == "deleteplt") && n == 1) {
        if (cmd == "delete") kx::delete_image_files(arg(2), ierr);
        else kx::delete_image_and_plt(arg(2), ierr);
        result("IERR", ierr);
        return 0;
    }
    if (cmd == "delall" && n == 2) {
        kx::del_files_all(arg(2), arg(3));
        return 0;
    }
    if (cmd == "eadens" && n == 6) {
        kx::ea_dens(num_arg(argv[2]), num_arg(argv[3]), num_arg(argv[4]), num_arg(argv[5]), arg(6), arg(7));
    }

    if ((cmd == "datpr" || cmd == "histpr") && n == 2) {
        std::int64_t num = 0;
        kx::Idat idat;
        // The order matters: read_loc runs only if the open succeeded and num is a valid unit.
        if (!open_pair(arg(2), true, num, idat) || !read_loc(num, num_arg(argv[3]), idat)) return 1;
        if (cmd == "datpr") kx::datpr(idat);
        else kx::histpr(idat);
        kx::closeim(num, idat);
        return 0;
    }
    if (cmd == "printall" && n == 4) {
        std::int64_t num = 0;
        kx::Idat idat;
        if (!open_pair(arg(2), true, num, idat) || !read_loc(num, num_arg(argv[3]), idat)) return 1;
        kx::print_header_all(idat, arg(4), num_arg(argv[5]) != 0);
        kx::closeim(num, idat);
        return 0;
    }

    // mode_write has MODE as an extra argument in argv[4], so its length, first value and step sit
    // one place further on than those of msa_write.
    if ((cmd == "msa_write" && n == 5) || (cmd == "mode_write" && n == 6)) {
        std::int64_t num = 0;
        kx::Idat idat;
        if (!open_pair(arg(2), false, num, idat) || !read_loc(num, num_arg(argv[3]), idat)) return 1;
        const std::int64_t loc = num_arg(argv[3]);
        if (cmd == "msa_write") {
            const std::int64_t count = num_arg(argv[4]);
            const std::vector<double> v = ramp(count, real_arg(argv[5]), real_arg(argv[6]));
            kx::write_msa_to_add_head(num, idat, loc, v, count);
        } else {
            const std::int64_t length = num_arg(argv[5]);
            const std::vector<double> v = ramp(length, real_arg(argv[6]), real_arg(argv[7]));
            kx::write_data_to_add_head(num, idat, loc, v, length, num_arg(argv[4]), true);
        }
        result("NUM", num);
        // Printed before the reread below, which refills idat from the file.
        result("NBLOCKS", idat.idat(4));
        // Closed as the header of location 1, so that closing finds nothing to rewrite.
        if (num != 0 && read_loc(num, 1, idat)) kx::closeim(num, idat);
        return 0;
    }
    if (cmd == "msa_read" && n == 4) {
        std::int64_t num = 0;
        kx::Idat idat;
        if (!open_pair(arg(2), true, num, idat) || !read_loc(num, num_arg(argv[3]), idat)) return 1;
        // Goes in as the number of values asked for and comes back as the number to print.
        std::int64_t count = num_arg(argv[4]);
        // The array size is independent of COUNT, so a request larger than the array can be tried.
        // Elements the routine doesn't fill keep -1.
        std::vector<double> v(static_cast<std::size_t>(num_arg(argv[5])), -1.0);
        kx::read_msa_from_add_head(num, idat, num_arg(argv[3]), v, count);
        result("NUM", num);
        result("COUNT", count);
        std::string line = "VALUES=";
        // A blank goes before every value but the first; a count of 0 leaves a bare "VALUES=".
        for (std::int64_t i = 0; i < count; ++i) line += (i ? " " : "") + real_text(v[static_cast<std::size_t>(i)]);
        kx::write_line(6, line);
        if (num != 0) kx::closeim(num, idat);
        return 0;
    }
    if ((cmd == "mode_info" && n == 3) || (cmd == "basic" && n == 2)) {
        std::int64_t num = 0;
        kx::Idat idat;
        if (!open_pair(arg(2), true, num, idat) || !read_loc(num, num_arg(argv[3]), idat)) return 1;
        // The query gets a copy of the unit number because it takes it by reference; num stays
        // intact for closeim whatever UNIT shows.
        std::int64_t u = num, a = 0, b = 0;
        if (cmd == "mode_info") kx::get_add_head_mode_info(u, idat, num_arg(argv[3]), num_arg(argv[4]), a, b, true);
        else kx::get_add_head_basic_info(u, idat, num_arg(argv[3]), a, b, true);
        result("UNIT", u);
        result(cmd == "mode_info" ? "START" : "COUNT", a);
        result(cmd == "mode_info" ? "END" : "LAST", b);
        kx::closeim(num, idat);
        return 0;
    }
    if (cmd == "new_msa" && n == 5) {
        kx::Idat idat;
        const std::int64_t nx = num_arg(argv[3]), ny = num_arg(argv[4]), locs = num_arg(argv[5]);
        const std::int64_t count = num_arg(argv[6]);
        idat.idat(13) = nx;
        idat.idat(14) = ny;
        // Slot 2 holds the number of locations less one: 3 locations are stored as 2.
        idat.idat(2) = locs - 1;
        std::int64_t num = 0, lbuf = 0;
        std::string type = "REAL";
        kx::openim(num, arg(2), idat, lbuf, "NEW", type);
        if (num == 0) return 1;
        const std::string name = "new pair with MSA data";
        std::vector<double> section(static_cast<std::size_t>(nx * ny));
        for (std::int64_t loc = 1; loc <= locs && num != 0; ++loc) {
            // The start value identifies the location: location 2 gets 200, 200.5, 201 and so on.
            const std::vector<double> v = ramp(count, 100.0 * static_cast<double>(loc), 0.5);
            kx::write_msa_to_add_head(num, idat, loc, v, count);
            if (num == 0) break;
            kx::write_head(num, loc, idat, type, name, "NEW_MSA", "NEW", std::string(228, ' '));
            // Element 5 of location 2 is 2005. Sections of more than 1000 elements share values
            // between neighbouring locations: element 1000 of location 1 equals element 0 of
            // location 2.
            for (std::size_t i = 0; i < section.size(); ++i) section[i] = static_cast<double>(loc * 1000 + static_cast<std::int64_t>(i));
            if (num != 0) kx::write_imag(num, loc, idat, section);
        }
        result("NUM", num);
        result("NBLOCKS", idat.idat(4));
        if (num != 0) kx::closeim(num, idat);
        return 0;
    }
    if (cmd == "takeover" && n == 5) {
        std::int64_t num_in = 0, num_out = 0;
        kx::Idat in, out;
        if (!open_pair(arg(2), true, num_in, in) || !read_loc(num_in, num_arg(argv[3]), in)) return 1;
        if (!open_pair(arg(4), false, num_out, out) || !read_loc(num_out, num_arg(argv[5]), out)) return 1;
        kx::takeover_add_head_work(num_in, in, num_arg(argv[3]), num_out, out, num_arg(argv[5]),
                                   num_arg(argv[6]), ierr);
        result("IERR", ierr);
        result("NUM_IN", num_in);
        result("NUM_OUT", num_out);
        result("NBLOCKS", out.idat(4));
        // The output header is reread as location 1 for the same reason as after msa_write; the
        // input pair was opened read-only and is closed as it stands.
        if (read_loc(num_out, 1, out)) kx::closeim(num_out, out);
        kx::closeim(num_in, in);
        return 0;
    }
    if (cmd == "shrink" && n == 3) {
        std::int64_t num = 0;
        kx::Idat idat;
        if (!open_pair(arg(2), false, num, idat)) return 1;
        // Works on the header as openim delivered it; no location is read first.
        kx::shrink_header(num, idat, num_arg(argv[3]), num_arg(argv[4]));
        result("NUM", num);
        if (num != 0) kx::closeim(num, idat);
        return 0;
    }
    // Also reached by a known command with the wrong number of arguments.
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // Called only after run has returned, so its local headers and buffers are already destroyed
    // when the process ends.
    kx::stop_process(status);
}
