// The check made right after the export format answer: an RGB TIFF export needs three images.
#pragma once

#include <string>

namespace kx {

// An export name beginning "RG" needs several 2D input images (a red, a green and a blue one).
// Without them the answer is refused: a five-line "ERROR" box and uib_error for `code`, which sets
// ask_again when the dialogue asks the question again. Any other name clears ask_again; with
// several images the flag stays as it was. Never fails.
void check_rgb_export(const std::string& name_export, const bool& imexport_2d_mult, const std::string& code,
                      bool& ask_again);

}  // namespace kx
