// Test driver for the output buffering chosen by the settings file.
//   kx_setdrv
// Applies the settings (output_buffering), writes "probe" on standard output without a line end
// and ends at once without flushing: the probe (and what came before it) reaches the reader only
// when standard output was made unbuffered.
#include <unistd.h>

#include <cstdio>

#include "base/settings_lib.h"

int main() {
    kx::output_buffering();
    std::fputs("probe", stdout);
    _exit(0);
}
