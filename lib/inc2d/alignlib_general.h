// General in-core alignment of an image file.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Aligns every image of input_file (a stack of 2D images; volumes are refused) to one common
// reference and writes the aligned images, masked by the soft circle (mask_radius, mask_edge;
// inc3d_soft_mask), to output_file. The whole alignment runs twice: first against location 1 (or
// location n/2, at least 1, with the centroid flag), then against the masked average of the first
// pass. The masked average of the second pass is saved as reference_file. Each image is shifted
// (alignment word "TRANSLATIONAL", interpolation "BI") or, with brute-force rotations above 1,
// aligned over that many pre-rotations (align_bf_image). With the half-set flag locations 1 and 2
// of the output are finally replaced by the undivided sums of the aligned images 1 ... n/2 and
// n/2 + 1 ... n. With print-out the second pass prints one line of shifts per image. The output
// and reference files must differ from the input. ierr 0 on success; on failure 1 after the
// message, with the output files this call created removed.
void inc2dt_align_general(const std::string& input_file, const std::string& output_file,
                          const std::string& reference_file, const double& mask_radius, const double& mask_edge,
                          const std::int64_t& tangential, const double& inner, const double& outer,
                          const std::int64_t& bf_rotations, const double& max_shift, const double& min_angle,
                          const double& max_angle, const std::int64_t& max_iterations, const bool& centroid,
                          const bool& half_sets, const bool& print, std::int64_t& ierr);

}  // namespace kx
