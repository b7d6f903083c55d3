// Mirror-axis alignment of an image.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The in-plane direction of the image's mirror axis: the image mirrored about the horizontal line
// (inc2d_mirror_horizontally, returned in mirrored) is aligned rotationally onto the image
// (reference: the image itself, radii 0.5 and 0.99, tangential sampling 8, "FULL", angle range
// -91 ... 91, interpolation "BI"), and the rotation theta found gives angle = 90 - theta/2 degrees.
// ierr 0; on failure an empty line and "**ERROR: Cannot allocate IMAGE_BUFFER array
// (INC2D_MIRROR_HORIZ_AND_ALIGN)" or "**ERROR: Cannot rot. align image
// (INC2D_MIRROR_HORIZ_AND_ALIGN)" and ierr 1.
void inc2d_mirror_horiz_and_align(std::span<const double> image, std::span<double> mirrored, const std::int64_t& nx,
                                  const std::int64_t& ny, double& angle, std::string& text, std::int64_t& ierr);

}  // namespace kx
