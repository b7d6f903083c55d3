// The label under an image shown in a display window: one short text from the image's header
// (file name, Euler angles, class, reference, cross-correlation, volume and section, chosen
// header slots), optionally after the location number, written in the display's dot font.
#pragma once

#include "imagefile/idat_lib.h"

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The label text for keyword (leading and trailing blanks ignored) without any cut. false when a
// file-name label has no name.
bool image_info_text(const std::string& keyword, bool withloc, const std::string& filename, std::int64_t loc,
                     const Idat& header, std::span<const std::int64_t> indices, std::int64_t nind,
                     std::string& text);

// The characters a label may take under an image of ixlp lines shown at scale.
std::int64_t image_info_maxch(std::int64_t ixlp, double scale);

// Writes the label on line ixpos + nxdisp - 10 from column iypos of window iwin, as many
// characters as fit across the image. show false: nothing; set false when a file-name label has
// no name. nind above 3 is lowered to 3.
void disp_image_info(bool& show, const std::string& keyword, const bool& withloc, const std::string& filename,
                     const std::int64_t& loc, const Idat& header, std::span<const std::int64_t> indices,
                     std::int64_t& nind, const std::int64_t& ixpos, const std::int64_t& iypos,
                     const std::int64_t& nxdisp, const double& scale, const std::int64_t& iwin);

}  // namespace kx
