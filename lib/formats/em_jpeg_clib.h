// The JPEG layer between libjpeg and the conversion.
#pragma once

namespace kx {

// Library level: 1, JPEG support is always linked in.
void c_jpeg_available_(int& flag);
// True: JPEG support is always present.
void jpeg_available(bool& flag);

}  // namespace kx
