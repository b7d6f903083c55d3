// Test driver of the Digital Micrograph and TIA readers: reads a file the way the conversion does
// (byte order, header, per-image header, data through the raw typed reader) and prints what it
// found, one "key=value" line per item, then one "values=" line per image.
//   dmfam_read which NAME PRINT FILE           flavour of a list file: prints "name=" and "ierr="
//   dmfam_read dm2  FILE [PRINT]
//   dmfam_read dm34 FILE CPU|probe|oldprobe [PRINT]
//   dmfam_read tia  FILE [FIRST] [PRINT]
// CPU is a number-format code; "probe" takes it from dm34_version_cpu, "oldprobe" from dm34_cpu.
// PRINT is 0 or 1 (the reader's print flag). The run ends with status 0 once the reader has
// returned (its ierr is printed), 2 when the driver's own arguments are wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "formats/em_clib.h"
#include "formats/em_dm_lib.h"
#include "formats/em_format_lib.h"
#include "formats/em_tia_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

void out(const std::string& text) {
    kx::flush_all_units();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

[[noreturn]] void finish(int status) {
    kx::flush_all_units();
    std::fflush(stdout);
    kx::stop_process(status);
}

std::string slot_line(const kx::FormatHeaderBuffer& head) {
    double r = 0.0;
    std::int64_t i = 0;
    std::string line;
    for (const char* label : {"IXLP", "IYLP", "IZLP", "I4LP", "IFOL"}) {
        kx::get_from_idat(head.head, label, r, i);
        line += std::string(line.empty() ? "" : " ") + label + "=" + std::to_string(i);
    }
    char buf[160];
    double dmin = 0.0;
    double dmax = 0.0;
    double pix = 0.0;
    kx::get_from_idat(head.head, "DENSMIN", dmin, i);
    kx::get_from_idat(head.head, "DENSMAX", dmax, i);
    kx::get_from_idat(head.head, "PIXSIZE", pix, i);
    std::snprintf(buf, sizeof buf, " DENSMIN=%.9g DENSMAX=%.9g PIXSIZE=%.9g", dmin, dmax, pix);
    line += buf;
    // every other word of the buffer must be 0
    std::int64_t others = 0;
    for (std::int64_t w = 1; w <= kx::kFormatHeaderWords; ++w) {
        if (head.iword(w) != 0) ++others;
    }
    line += " nonzero_words=" + std::to_string(others);
    return line;
}

// Reads `count` values of one image at the 1-based byte position and prints them.
void print_values(std::int64_t& unit, std::int64_t count, const std::string& type, bool is_unsigned,
                  std::int64_t cpu, std::int64_t position) {
    std::vector<double> dens(static_cast<std::size_t>(count));
    kx::read_real_data_from_file(unit, dens, count, type, is_unsigned, cpu, position, true);
    if (unit == 0) {
        out("data=failed");
        finish(0);
    }
    std::string line = "values=";
    char buf[40];
    for (std::size_t k = 0; k < dens.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%s%.17g", k == 0 ? "" : " ", dens[k]);
        line += buf;
    }
    out(line);
}

std::int64_t type_bytes(const std::string& type) {
    if (type.compare(0, 4, "PACK") == 0) return 1;
    if (type.compare(0, 4, "INTG") == 0) return 2;
    return 4;
}

std::int64_t open_unit(const std::string& path) {
    std::int64_t unit = 15;
    std::int64_t ierr = 0;
    kx::open_imfile(unit, path, 0, ierr);
    if (ierr != 0) {
        out("open=failed");
        finish(2);
    }
    return unit;
}

void run_dm(bool dm2, const std::string& path, const std::string& cpu_arg, bool print) {
    std::int64_t unit = open_unit(path);
    std::int64_t cpu = kx::kRealTypeBigEndian;
    if (!dm2) {
        std::int64_t status = 0;
        if (cpu_arg == "probe") {
            kx::dm34_version_cpu(unit, cpu, status);
        } else if (cpu_arg == "oldprobe") {
            kx::dm34_cpu(unit, cpu, status);
        } else {
            cpu = std::stoll(cpu_arg);
        }
        out("cpu=" + std::to_string(cpu) + " status=" + std::to_string(status));
        if (status != 0 || cpu == 0) finish(0);
    }
    std::string type(4, ' ');
    bool is_unsigned = false;
    std::int64_t hlen = -1;
    std::int64_t ierr = 0;
    kx::FormatHeaderBuffer head;
    head.iword(300) = 77;  // must be cleared by a reader that succeeds, kept by one that fails
    const std::string name = path + std::string(512 - path.size() % 512, ' ');
    if (dm2) {
        kx::get_header_dm2(unit, name, type, is_unsigned, cpu, head, hlen, print, ierr);
    } else {
        kx::get_header_dm34(unit, name, type, is_unsigned, cpu, head, hlen, print, ierr);
    }
    out("ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit));
    if (ierr != 0) {
        out("word300=" + std::to_string(head.iword(300)));
        finish(0);
    }
    out("type=" + type + " unsigned=" + std::to_string(is_unsigned ? 1 : 0) + " hlen=" + std::to_string(hlen));
    out(slot_line(head));
    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    kx::get_idat_img_size_4d(head.head, ixlp, iylp, izlp, i4lp);
    const std::int64_t per_image = ixlp * iylp;
    for (std::int64_t n = 1; n <= i4lp; ++n) {
        print_values(unit, per_image, type, is_unsigned, cpu, hlen + 1 + (n - 1) * per_image * type_bytes(type));
    }
    kx::close_imfile(unit);
}

void run_tia(const std::string& path, std::int64_t first, bool print) {
    std::int64_t unit = open_unit(path);
    std::int64_t cpu = kx::kRealTypeLittleEndian;
    std::string type(4, ' ');
    bool is_unsigned = false;
    std::int64_t ierr = 0;
    std::string text(800, 'x');
    kx::FormatHeaderBuffer head;
    kx::fx2fx_module_formats.imfirst1 = first;
    const std::string name = path + std::string(512 - path.size() % 512, ' ');
    kx::get_header_tia(unit, name, type, is_unsigned, cpu, head, text, print, ierr);
    out("ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit));
    if (ierr != 0) finish(0);
    const auto& m = kx::fx2fx_module_formats;
    out("type=" + type + " unsigned=" + std::to_string(is_unsigned ? 1 : 0) +
        " text_blank=" + std::to_string(text.find_first_not_of(' ') == std::string::npos ? 1 : 0) +
        " text_length=" + std::to_string(text.size()));
    out("total=" + std::to_string(m.itia_total_number_elements) + " valid=" +
        std::to_string(m.itia_valid_number_elements) + " arrays=" +
        std::to_string(m.itia_start_imn_import_head.size()) + "," +
        std::to_string(m.itia_start_imn_import_dens.size()));
    out(slot_line(head));
    // the per-image headers and data, from the first image to convert to the last valid one
    const std::int64_t last = m.itia_valid_number_elements;
    for (std::int64_t n = first < 1 ? 1 : first; n <= last + 1; ++n) {
        std::int64_t pos = 0;
        kx::get_local_header_tia(unit, cpu, type, is_unsigned, head, n, pos, ierr);
        out("image=" + std::to_string(n) + " ierr=" + std::to_string(ierr) + " unit=" + std::to_string(unit));
        if (ierr != 0) break;
        out("type=" + type + " unsigned=" + std::to_string(is_unsigned ? 1 : 0) + " pos=" + std::to_string(pos));
        out(slot_line(head));
        std::int64_t ixlp = 0, iylp = 0;
        kx::get_idat_img_size_2d(head.head, ixlp, iylp);
        print_values(unit, ixlp * iylp, type, is_unsigned, cpu, pos);
    }
    if (unit != 0) kx::close_imfile(unit);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) finish(2);
    if (a[0] == "which" && a.size() == 4) {
        std::string name = a[1] + std::string(30 - a[1].size(), ' ');
        std::int64_t ierr = 0;
        kx::which_digital_micrograph_import(a[3], name, a[2] == "1", ierr);
        out("name=[" + name + "] ierr=" + std::to_string(ierr));
        finish(0);
    }
    if (a[0] == "dm2" && a.size() >= 2) run_dm(true, a[1], "", a.size() > 2 && a[2] == "1");
    else if (a[0] == "dm34" && a.size() >= 3) run_dm(false, a[1], a[2], a.size() > 3 && a[3] == "1");
    else if (a[0] == "tia" && a.size() >= 2)
        run_tia(a[1], a.size() > 2 ? std::stoll(a[2]) : 0, a.size() > 3 && a[3] == "1");
    else finish(2);
    finish(0);
}
