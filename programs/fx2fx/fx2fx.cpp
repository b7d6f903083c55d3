// fx2fx: converts images and volumes between the suite's format and the formats of the field.
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

int main() {
    kx::write_empty(6);
    kx::write_free(6, "**ERROR: The conversion program is not available yet");
    kx::errline("FX2FX");
    return 1;
}
