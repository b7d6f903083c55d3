// Sub-volumes of volume files: a box cut out of a volume and surrounded by a border of a fill
// value, streamed line by line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// The box of ec_subfile3d: x counts lines, y pixels, z the 2D locations of the input file.
struct EcSubVolume {
    std::string mode;                     // first character "C": the box centred in the volume
    std::int64_t x0 = 1, y0 = 1, z0 = 1;  // in/out: start (corrected; set when centred)
    std::int64_t sx = 0, sy = 0, sz = 0;  // in/out: box size (0: the whole axis); out: output sizes
    std::int64_t px = 0, py = 0, pz = 0;  // border widths
    double fill = 0;                      // value of the border
};

// Cuts the box out of the volume file `in` (locations first..last, on return 1 and IZLP) into
// `out` (created "UNKNOWN", REAL or COMP as the input). An empty box writes nothing. routine
// names the caller in allocation-failure messages; flag goes to the file-information query.
// ierr 0, or 1 after "**ERROR: 3D subfile not finised successfully (EC_SUBFILE3D)".
void ec_subfile3d(EcSubVolume& box, std::string_view in, std::int64_t& first, std::int64_t& last,
                  std::string_view out, std::string_view routine, const bool& flag, std::int64_t& ierr);

}  // namespace kx
