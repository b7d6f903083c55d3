// The TIFF layer between libtiff and the conversion.
#include "formats/em_tiff_clib.h"

namespace kx {

void c_tiff_available_(int& flag) { flag = 1; }

void tiff_available(bool& flag) {
    int available = 0;
    c_tiff_available_(available);
    flag = available != 0;
}

}  // namespace kx
