// volcmp's set-up (volcmp_setup in volcmp_settings.h) and the pieces of it that need no files.
#pragma once

#include <cstdint>
#include <string>

#include "volcmp/volcmp_settings.h"

namespace kx {

// A short real as message text ("1.2", "0.0").
std::string volcmp_real_text(double v);

// Before a fatal error: closes the curve files that are still open (units set to 0) and removes
// those this run created, so that a failed run leaves no partial curves behind.
void volcmp_discard_outputs(VolcmpSettings& s);

}  // namespace kx
