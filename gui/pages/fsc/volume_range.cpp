/*
 * Scans one 3D volume of a KORVEX image pair in its data file and returns the range of its grey
 * values. The header supplies the image size, element type and word order, and these are checked
 * before anything is read. Sections are then read one at a time into a single buffer, decoded as
 * integers or reals, and folded into the result by takeValue.
 */
#include "pages/fsc/volume_range.h"

#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The first finite value sets both ends, because the initial 0 of an empty range is no measured
// value: 5 then 7 must give 5 to 7, not 0 to 7. NaN and infinities are dropped before they can
// spoil the comparisons.
void takeValue(VolumeRange& r, double v) {
    if (!std::isfinite(v)) return;
    if (!r.found) {
        r.minimum = r.maximum = v;
        r.found = true;
        return;
    }
    if (v < r.minimum) r.minimum = v;
    if (v > r.maximum) r.maximum = v;
}

}  // namespace

VolumeRange FSCGet3DVolumeMinMaxValues(const imFile& header, std::int64_t volume, std::int64_t sections) {
    VolumeRange r;
    InputFile data(header.imageFileName);
    if (!data.isOpen()) return r;
    const std::int32_t width = header.dataWidth > 0 ? header.dataWidth : header.width;
    const std::int32_t height = header.dataHeight > 0 ? header.dataHeight : header.height;
    if (width < 1 || height < 1) {
        char text[512];
        std::snprintf(text, sizeof text, "**ERROR: Can not read KORVEX file %s W:%ld H:%ld\n",
                      header.imageFileName.c_str(), static_cast<long>(width), static_cast<long>(height));
        dialogs().alert(text);
        return r;
    }
    const ElementKind kind = elementKind(header.type);
    const int size = elementSize(header.type);
    const WordOrder order = wordOrderOf(header.realType);
    if (kind == ElementKind::Unsupported || size == 0) {
        dialogs().alert("**ERROR: Can not read data from KORVEX file " + header.imageFileName + "\n");
        return r;
    }
    if (order == WordOrder::Vax) {
        dialogs().alert(kVaxRefused);
        return r;
    }
    const bool reversed = order == WordOrder::Reversed;
    // Widened before multiplying, so that large images do not overflow 32 bits.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    const std::int64_t bytes = imageBytes(width, height, size);
    const std::int64_t fileSize = data.size();
    // Volumes lie one after another, so volume 2 of 50 sections starts at image 100 and needs
    // images 100 to 149 in the file.
    if (sections < 1 || volume < 0 || !imagesWithinFile(volume * sections, sections, bytes, fileSize)) {
        char text[512];
        std::snprintf(text, sizeof text, "**ERROR: Incorrect file size (file %s size:%ld)\n",
                      header.imageFileName.c_str(), static_cast<long>(bytes));
        dialogs().alert(text);
        return r;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    std::vector<float> reals;
    std::vector<std::int32_t> ints;
    const bool integers = isIntegerKind(kind);
    if (integers)
        ints.resize(static_cast<std::size_t>(pixels));
    else
        reals.resize(static_cast<std::size_t>(pixels));
    for (std::int64_t s = 0; s < sections; ++s) {
        const std::int64_t at = (volume * sections + s) * bytes;
        if (!data.readAt(raw.data(), raw.size(), at)) {
            dialogs().alert("**ERROR: Can not read data from KORVEX file " + header.imageFileName + "\n");
            // The range gathered from the sections before this one is still returned.
            break;
        }
        if (integers) {
            decodeIntegers(raw.data(), pixels, kind, reversed, ints.data());
            for (std::int32_t v : ints) takeValue(r, v);
        } else {
            decodeReals(raw.data(), pixels, kind, reversed, reals.data());
            for (float v : reals) takeValue(r, v);
        }
    }
    return r;
}
