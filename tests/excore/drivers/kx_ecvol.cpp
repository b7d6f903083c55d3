// Test driver: the section-by-section resampling of a volume file.
//   kx_ecvol MODE IN OUT P1 P2 P3 P4
// Runs ec_blowup3d on the first volume of IN into OUT with the four parameters and prints
// " ierr = N"; ends with status 0 on success, 1 otherwise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "excore/3d_excorelib_geometry.h"

int main(int argc, char** argv) {
    if (argc < 8) {
        kx::write_line(6, " usage: kx_ecvol MODE IN OUT P1 P2 P3 P4");
        kx::stop_process(2);
    }
    kx::EcResample3d op;
    op.mode = argv[1];
    for (int i = 0; i < 4; ++i) op.p[static_cast<std::size_t>(i)] = std::strtod(argv[4 + i], nullptr);
    std::int64_t first = 1, last = 1, first_out = 1, last_out = 0, ierr = 1;
    kx::ec_blowup3d(argv[2], first, last, argv[3], first_out, last_out, op, false, ierr);
    kx::write_line(6, " ierr = " + std::to_string(ierr));
    kx::stop_process(ierr == 0 ? 0 : 1);
}
