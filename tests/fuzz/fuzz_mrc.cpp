// Fuzz target: the MRC and CCP4 imports of fx2fx (variant recognition, FEI and IMOD extended
// headers, axis orders); inputs of odd length are read as CCP4 maps.
#include "fuzz_reader.h"

std::string kx_fuzz_format(const std::uint8_t* data, std::size_t size) {
    (void)data;
    return size % 2 == 1 ? "CCP4" : "MRC_UNKNOWN";
}
