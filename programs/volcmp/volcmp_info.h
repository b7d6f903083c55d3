// volcmp's information-in-images mode: the preparation of the aligned sub-images
// (volcmp_iii_prepare in volcmp_settings.h) and its pieces.
#pragma once

#include <cstdint>
#include <string>

#include "volcmp/volcmp_settings.h"

namespace kx {

// Removes the image pairs of the information-in-images mode that this run created (the cut
// sub-images, the aligned sub-images and the reference sum); pairs that existed before the run
// are kept. Every failure of a run calls it; a successful run keeps the pairs.
void volcmp_iii_discard_pairs();

// Name of the aligned sub-images: the trimmed input name + "_align", the input name shortened by
// 6 characters when the result would exceed 512 characters.
std::string volcmp_aligned_name(const std::string& input);

// Upper-left corner of the sub-image of size ixlp2 x iylp2 around the centre (ix_coord,
// iy_coord) of an image of ix1 x iy1 pixels; the centre (0, 0) stands for (ix1/2 + 1, iy1/2 + 1).
void volcmp_sub_image_start(std::int64_t ix1, std::int64_t iy1, std::int64_t ixlp2, std::int64_t iylp2,
                            std::int64_t& ix_coord, std::int64_t& iy_coord, std::int64_t& start_x,
                            std::int64_t& start_y);

}  // namespace kx
