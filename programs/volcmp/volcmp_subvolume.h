// Cutting one box out of every location of an image file, file to file.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Cuts the mx x my x mz box whose first voxel is (x0, y0, z0) (counted from 1; the box may reach
// beyond the input, where it is filled with 0) out of every location of the input file and
// writes the boxes, one per location with the input's image name and history, into a new output
// file. ierr 0 on success, 1 on failure (message lines printed). A complex input is refused.
void inc3dt_subfile_general(const std::string& input_file, const std::string& output_file, std::int64_t& x0,
                            std::int64_t& y0, std::int64_t& z0, std::int64_t& mx, std::int64_t& my,
                            std::int64_t& mz, std::int64_t& ierr);

}  // namespace kx
