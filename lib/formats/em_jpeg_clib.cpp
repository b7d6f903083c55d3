// The JPEG layer between libjpeg and the conversion.
#include "formats/em_jpeg_clib.h"

namespace kx {

void c_jpeg_available_(int& flag) { flag = 1; }

void jpeg_available(bool& flag) {
    int available = 0;
    c_jpeg_available_(available);
    flag = available != 0;
}

}  // namespace kx
