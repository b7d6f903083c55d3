// volcmp: Fourier shell (or ring) correlation, cross information and phase residuals between
// volumes or images, with threshold curves, written to PLT and CSV curve files.
//
//   volcmp.e [GUI_FSC | 2D_3D 2D_IMAGE | MOD2D FRC]   (answer files: ZUNO_INP file)
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "volcmp/volcmp_loop.h"
#include "volcmp/volcmp_settings.h"

int main() {
    static kx::VolcmpSettings s;  // large: not on the stack
    kx::volcmp_dialogue(s);
    if (s.MODE_III) kx::volcmp_iii_prepare(s);
    kx::volcmp_setup(s);
    kx::volcmp_comparison_loop(s);
}
