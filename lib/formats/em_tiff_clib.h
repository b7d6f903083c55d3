// The TIFF layer between libtiff and the conversion.
#pragma once

namespace kx {

// Library level: 1, TIFF support is always linked in.
void c_tiff_available_(int& flag);
// True: TIFF support is always present.
void tiff_available(bool& flag);

}  // namespace kx
