// Fuzz target: the Digital Micrograph imports of fx2fx (versions 2, 3 and 4 by the version word).
#include "fuzz_reader.h"

std::string kx_fuzz_format(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && (data[3] == 3 || data[3] == 4)) {
        return data[3] == 3 ? "DM3" : "DM4";
    }
    return "DM2";
}
