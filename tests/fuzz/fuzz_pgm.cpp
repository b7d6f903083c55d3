// Fuzz target: the PGM import of fx2fx.
#include "fuzz_reader.h"

std::string kx_fuzz_format(const std::uint8_t*, std::size_t) { return "PGM"; }
