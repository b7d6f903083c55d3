// Coordinates picked with the mouse on an image shown in display window 1, printed and, on
// request, appended to a PLT file.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Lets the user pick points (with a radius drawn by the mouse) until the same point is picked
// twice in a row and the stop is confirmed, or STOP is answered to the store question. scale:
// window pixels per image pixel; (iximg, iyimg): the image line and column shown at window
// position (ixorig, iyorig). store: offer to append each point (line + 0.5, column + 0.5,
// location, 0, radius; 3 values without a radius) to pltfile. ierr 0 when picking ended normally,
// 1 on a failure; the PLT file is closed and the cursor switched off on every path.
void read_coord(const std::string& pltfile, const double& scale, const std::int64_t& iximg, const std::int64_t& iyimg,
                const std::int64_t& location, const std::int64_t& ixorig, const std::int64_t& iyorig,
                const bool& store, std::int64_t& ierr);

}  // namespace kx
