// Pictures a user names (the start page's picture, the cube's picture): the size their header
// states is read from the first bytes of the file before the toolkit decodes them, so that a
// small file promising a huge picture (a damaged or hostile file, a settings line pointing at the
// wrong file) is refused instead of the decoder's allocation ending the program; and a GIF or a
// BMP must hold the structure its decoder walks (a GIF's first image and its data, a BMP's colour
// table within the file), so that a cut file is refused instead of being read for ever. The file
// is opened as any file the user names: without blocking, a regular file only.
#pragma once

#include <optional>
#include <string>
#include <utility>

class Fl_Shared_Image;

// The largest picture decoded: 64 Mi pixels (an 8K picture has 33 Mi).
inline constexpr long long kPictureLargestPixels = 64LL << 20;

// The width and height the header of a PNG, GIF, BMP, PNM (P1 to P6) or JPEG file states; nothing
// when the file is none of these, cannot be read, or its header is cut or states no size.
std::optional<std::pair<long long, long long>> pictureHeaderSize(const std::string& path);

// Whether readCheckedPicture would hand the file to the toolkit's decoder: its header states a size
// of at least 1 x 1 and at most kPictureLargestPixels pixels and the file holds what the header
// promises. Nothing is decoded.
bool pictureFileAccepted(const std::string& path);

// The picture through the toolkit's shared-image reader, only when its header states a size of
// at least 1 × 1 and at most kPictureLargestPixels pixels and the file holds what the header
// promises; null otherwise (nothing is decoded for a refused file), or when the toolkit cannot
// decode it.
Fl_Shared_Image* readCheckedPicture(const std::string& path);

// The alert for a picture readCheckedPicture refuses: the suite's own picture stands in.
std::string unreadablePictureMessage(const std::string& path);

// The alert for a cube picture of `depth` colour channels where the cube takes 3: the suite's own
// picture stands in.
std::string cubePictureDepthMessage(const std::string& path, int depth);
