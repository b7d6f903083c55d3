// Images shown in a display window: one image scaled to grey values and written into a window,
// and the part of an image a requested area covers.
#pragma once

#include "imagefile/idat_lib.h"

#include <cstdint>
#include <span>

namespace kx {

// Shows image (NX = IXLP lines of NY = IYLP columns, columns fastest) in window iwin with its
// upper-left pixel at line ixorig, column iyorig (raised to 1 in the caller's variables when
// smaller). Grey values come from DENSMIN and DENSMAX of the header (both 0: the image's own
// range); an image larger than the room from the origin to the window's edges is sampled down
// by the step F, scale = 1 / F. clear: clear the window first. ierr: status of the last window
// write; 1 with a message when the origin lies outside the window or the image has no size.
void inc_display(const std::int64_t& unused, std::span<const double> image, const Idat& header,
                 const std::int64_t& iwin, std::int64_t& ixorig, std::int64_t& iyorig, const bool& clear,
                 double& scale, std::int64_t& ierr);

// Clips the area from line ixstart, column iystart to line ixend, column iyend (0 or less: the
// image edge) to an image of ixlp lines and iylp columns: first and last line and column, and the
// numbers of lines nxs and columns nys.
void check_img_params(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                      const std::int64_t& iyend, std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe,
                      std::int64_t& iye, std::int64_t& nxs, std::int64_t& nys, const std::int64_t& ixlp,
                      const std::int64_t& iylp);

}  // namespace kx
