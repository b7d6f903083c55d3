// Test driver: writes a PLT file from numbers given on standard input.
//   kx_pltdrv plot <name> <title> <axis 1> <axis 2>   stdin: pairs "vertical horizontal"
//   kx_pltdrv values <name> <nvalues>                  stdin: lines of nvalues numbers
// Exit status 0 when the file was written, 1 otherwise.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace {

std::vector<double> numbers_from_stdin() {
    std::vector<double> out;
    std::string line;
    for (;;) {
        std::int64_t ios = 0;
        kx::read_line_full(5, line, ios);
        if (ios != 0) break;
        const char* p = line.c_str();
        for (;;) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p) break;
            out.push_back(v);
            p = end;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    bool ok = false;
    if (mode == "plot" && argc == 6) {
        const std::vector<double> all = numbers_from_stdin();
        std::vector<double> v, h;
        for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
            v.push_back(all[i]);
            h.push_back(all[i + 1]);
        }
        ok = kx::plt_dumpplot(argv[3], argv[4], argv[5], v, h,
                              static_cast<std::int64_t>(v.size()), argv[2]);
    } else if (mode == "values" && argc == 4) {
        const std::int64_t nv = std::atoll(argv[3]);
        const std::vector<double> all = numbers_from_stdin();
        if (nv >= 1 && nv <= 5) {
            std::vector<std::vector<double>> cols(5);
            for (std::size_t i = 0; i < all.size(); ++i) cols[i % static_cast<std::size_t>(nv)].push_back(all[i]);
            const auto n = static_cast<std::int64_t>(all.size()) / nv;
            ok = kx::plt_xdump(argv[2], cols[0], cols[1], cols[2], cols[3], cols[4], n, nv);
        }
    } else {
        kx::write_line(6, "usage: kx_pltdrv plot <name> <title> <axis 1> <axis 2> | values <name> <nvalues>");
    }
    kx::stop_process(ok ? 0 : 1);
}
