// Test driver of the command dictionary.
//   kx_cmddrv regenerate [MODE]         rebuild commands.dat in the working directory (MODE
//                                       KORVEX by default); status 0 when it was left open
//   kx_cmddrv gentry ABBREV [LOCAL]     look ABBREV up in kx:commands.dat (and first in the
//                                       dictionary file LOCAL); prints
//                                       "RESULT <pointer> <name> <INSTALLED|LOCAL|->"
//   kx_cmddrv matchcom ABBREV NAME      prints "MATCH T|F <abbrev after the call>"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/korvexlb.h"

namespace {

std::string padded(const char* s, std::size_t len) {
    std::string t(s);
    t.resize(std::max(len, t.size()), ' ');
    return t;
}

std::int64_t open_dictionary(const std::string& name, std::int64_t unit) {
    std::int64_t ierr = 0;
    kx::open_direct(unit, name, "OLD", kx::kDictRecordLength, 0, true, ierr);
    if (ierr != 0) kx::stop_process(2);
    return unit;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) kx::stop_process(2);
    if (args[0] == "regenerate") {
        std::int64_t luncom = 88;
        std::int64_t lun2com = 0;
        std::string line(kx::kDictRecordLength, ' ');
        std::string work(80, ' ');
        const std::string mode = args.size() > 1 ? args[1] : "KORVEX";
        kx::regenerate(luncom, lun2com, line, kx::kDictRecordLength, work, mode);
        const std::int64_t unit = mode.rfind("KORVEX", 0) == 0 ? luncom : lun2com;
        const bool ok = kx::unit_is_open(unit) && kx::record_length(unit) == kx::kDictRecordLength;
        kx::flush_all_units();
        kx::stop_process(ok ? 0 : 1);
    }
    if (args[0] == "gentry" && args.size() >= 2) {
        std::string installed(8192, ' ');
        kx::lognames(padded("kx:commands.dat", 8192), installed);
        installed.resize(static_cast<std::size_t>(kx::len_ch(installed)));
        const std::int64_t luncom = open_dictionary(installed, 20);
        const std::int64_t lun2com = args.size() >= 3 ? open_dictionary(args[2], 30) : 0;
        std::string line(kx::kDictRecordLength, ' ');
        std::string cmd = padded(args[1].c_str(), 80);
        std::vector<std::int64_t> pointer(11, 99), ifile(11, 0);
        kx::gentry(luncom, lun2com, line, cmd, pointer, ifile, 1);
        const char* where = ifile[0] == 0 ? "-" : (ifile[0] == luncom ? "INSTALLED" : "LOCAL");
        const auto n = static_cast<std::size_t>(kx::len_ch(cmd));
        kx::write_line(6, "RESULT " + std::to_string(pointer[0]) + " " + cmd.substr(0, n) + " " + where);
        kx::stop_process(0);
    }
    if (args[0] == "matchcom" && args.size() >= 3) {
        std::string abbrev = padded(args[1].c_str(), 80);
        bool found = false;
        kx::matchcom(abbrev, args[2], found);
        const auto n = static_cast<std::size_t>(kx::len_ch(abbrev));
        kx::write_line(6, std::string("MATCH ") + (found ? "T " : "F ") + abbrev.substr(0, n));
        kx::stop_process(0);
    }
    kx::stop_process(2);
}
