// Rebuilds the installed command dictionary "commands.dat" from the installation's driver file
// "driver_unx.drv". Run in the installation root with KORVEX_ROOT set to it (the install step
// does this); exit status 0 when the new dictionary is in place, 1 otherwise.
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/korvexlb.h"

int main() {
    std::int64_t luncom = 88;
    std::int64_t lun2com = 0;
    std::string line(kx::kDictRecordLength, ' ');
    std::string work(512, ' ');
    kx::regenerate(luncom, lun2com, line, kx::kDictRecordLength, work, "KORVEX");
    const bool ok = kx::unit_is_open(luncom);
    if (ok) kx::close_unit(luncom);
    kx::stop_process(ok ? 0 : 1);
}
