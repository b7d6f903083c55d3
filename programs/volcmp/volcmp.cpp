// volcmp: Fourier shell (or ring) correlation, cross information and phase residuals between
// volumes or images, with threshold curves, written to PLT and CSV curve files.
//
//   volcmp.e [GUI_FSC | 2D_3D 2D_IMAGE | MOD2D FRC]   (answer files: ZUNO_INP file)
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "volcmp/volcmp_settings.h"

namespace kx {

// Stands in for the comparison loop while its own file is not part of the program; the loop's
// definition replaces this one at link time.
[[gnu::weak]] void volcmp_comparison_loop(VolcmpSettings& s) {
    write_line(s.ITOUT, "");
    write_line(s.ITOUT, " **ERROR: The comparison loop is not available in this build");
    errline(kVolcmpShortName);
    stop_process(1);
}

}  // namespace kx

int main() {
    static kx::VolcmpSettings s;  // large: not on the stack
    kx::volcmp_dialogue(s);
    if (s.MODE_III) kx::volcmp_iii_prepare(s);
    kx::volcmp_setup(s);
    kx::volcmp_comparison_loop(s);
}
