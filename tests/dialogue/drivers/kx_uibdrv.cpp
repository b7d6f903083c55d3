// Test driver for the message boxes, refused answers, stored defaults and the end of a run.
//
//   kx_uibdrv box KIND N LINE...             lines 1..N of a box (one LINE per line number)
//   kx_uibdrv bline                          one empty line
//   kx_uibdrv error MODE CODE                uib_error after loading the defaults of "drv:uibtest"
//   kx_uibdrv option MODE CODE ANSWER DEFAULT  uib_option_error
//   kx_uibdrv dump CODE=VALUE...             loads, sets each value, writes the defaults once
//   kx_uibdrv get CODE...                    loads and prints each stored value as "CODE=[value]"
//   kx_uibdrv kxret | return COMMAND         the end of the run
//   kx_uibdrv eabuf LENGTH NAME ROUTINE      a buffer of LENGTH doubles
//
// MODE: batch, inter, inter+acc (with an add file "drv.add" holding the lines "a" and "b"),
// none (neither interactive nor batch), first (first pass), mpi (inter, with a file "drv.mpi"
// holding "a" and "b" on lun_mpi). After a refused answer that returns, the driver writes "c" to
// the add and parallel files, prints "REDO=T" or "REDO=F" and the answer, and ends with status 0.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "imagefile/imagelib.h"

namespace {

const char* kProgram = "drv:uibtest";

[[noreturn]] void usage() {
    std::fputs("usage: kx_uibdrv box|bline|error|option|dump|get|kxret|return|eabuf ...\n", stderr);
    std::exit(2);
}

std::int64_t open_with_two_lines(const std::string& name, std::int64_t preferred) {
    std::int64_t unit = preferred, ierr = 0;
    kx::open_text(unit, name, "UNKNOWN", false, true, ierr);
    if (ierr != 0) usage();
    kx::write_line(unit, "a");
    kx::write_line(unit, "b");
    return unit;
}

void set_mode(const std::string& mode) {
    kx::uib4 = kx::Uib4{};
    kx::uib3.first_pass = false;
    if (mode == "batch") {
        kx::uib4.batch = true;
    } else if (mode == "inter" || mode == "mpi") {
        kx::uib4.interactive = true;
    } else if (mode == "inter+acc") {
        kx::uib4.interactive = true;
        kx::uib4.accumulate = true;
    } else if (mode == "first") {
        kx::uib4.interactive = true;
        kx::uib3.first_pass = true;
    } else if (mode != "none") {
        usage();
    }
    if (mode != "batch") kx::df_load(kProgram);
    if (mode == "inter+acc") kx::uib1.lun_add = open_with_two_lines("drv.add", 86);
    if (mode == "mpi") kx::mpi_module.lun_mpi = open_with_two_lines("drv.mpi", 47);
}

[[noreturn]] void went_on(bool redo, const std::string& answer) {
    if (kx::uib1.lun_add > 0) {
        kx::write_line(kx::uib1.lun_add, "c");
        kx::close_unit(kx::uib1.lun_add);
    }
    if (kx::mpi_module.lun_mpi > 0) {
        kx::write_line(kx::mpi_module.lun_mpi, "c");
        kx::close_unit(kx::mpi_module.lun_mpi);
    }
    kx::write_line(6, std::string("REDO=") + (redo ? "T" : "F"));
    kx::write_line(6, "ANSWER=[" + answer + "]");
    kx::stop_process(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string op = argv[1];
    std::vector<std::string> a(argv + 2, argv + argc);

    if (op == "box" && a.size() >= 2) {
        const std::int64_t n = std::atoll(a[1].c_str());
        for (std::size_t k = 2; k < a.size(); ++k) {
            std::int64_t i = static_cast<std::int64_t>(k) - 1, nn = n;
            std::string kind = a[0];
            kx::uib_write_itout(a[k], i, nn, kind);
        }
    } else if (op == "bline") {
        kx::uib_write_bline();
    } else if (op == "error" && a.size() == 2) {
        set_mode(a[0]);
        bool redo = false;
        kx::uib_error(redo, a[1]);
        went_on(redo, "");
    } else if (op == "option" && a.size() == 4) {
        set_mode(a[0]);
        std::string answer(40, ' ');
        answer.replace(0, std::min<std::size_t>(a[2].size(), 40), a[2].substr(0, 40));
        bool redo = true;
        kx::uib_option_error(answer, a[1], a[3], redo);
        went_on(redo, answer.substr(0, answer.find_last_not_of(' ') + 1));
    } else if (op == "dump") {
        kx::df_load(kProgram);
        for (const std::string& s : a) {
            const std::size_t eq = s.find('=');
            if (eq == std::string::npos) usage();
            kx::df_set(s.substr(0, eq), s.substr(eq + 1));
        }
        kx::df_dump();
    } else if (op == "get") {
        kx::df_load(kProgram);
        for (const std::string& code : a) {
            std::string value(80, ' ');
            kx::df_get(code, value);
            kx::write_line(6, code + "=[" + value.substr(0, value.find_last_not_of(' ') + 1) + "]");
        }
    } else if (op == "kxret" && a.empty()) {
        kx::kxret();
    } else if (op == "return" && a.size() == 1) {
        kx::korvex_return(a[0]);
    } else if (op == "eabuf" && a.size() == 3) {
        std::vector<double> buffer;
        kx::ea_alloc(buffer, std::strtoll(a[0].c_str(), nullptr, 10), a[1], a[2]);
        kx::write_line(6, "allocated " + std::to_string(buffer.size()));
    } else {
        usage();
    }
    kx::stop_process(0);
}
