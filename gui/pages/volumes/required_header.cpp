/*
 * Decides whether an image header lacks the pixel size or the point group, turns menu labels into
 * stored codes and back, and writes both values to the file. The check works on a header copy and
 * a record that its caller passes in, while the store goes to the file itself, so the copy has to
 * be read again after a store. Nothing here shows a window: results come back as values and texts.
 */
#include "pages/volumes/required_header.h"

#include "pages/common/header_store.h"
#include "shell/utilities.h"
#include "viewers/image_header.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

RequiredHeaderValues korvex3DReconstructionStartUpRequiredHeaderValues;
RequiredHeaderValues korvex3DReconstructionRequiredHeaderValues;

const char* const kRequiredSelect = "Select";
const char* const kRequiredMissingText =
    "Some needed input header values are not specified.\nIf zero, please specify the following value(s):";
std::string requiredHeaderHeading(const std::string& file, const std::string& projectPair) {
    std::string t = "Some needed header values of\n" + file +
                    "\nare not specified. If zero, please specify the following value(s):";
    if (!projectPair.empty())
        t += "\nThe values found in the project (" + projectPair + ") are filled in: please check them.";
    return t;
}

const char* const kRequiredFillIn = "Please fill in all required values";
const char* const kRequiredCloseRefused =
    "Please fill in all required values.\nThen use the \"Store header values\" button to close this window.";
const char* const kRequiredCancelQuestion =
    "Do you really want to cancel?\n\nClick \"YES\" to cancel and enter a new input file.\nClick \"NO\" and "
    "continue entering the required values to be stored.\n";

namespace {

// The extension of the file part of a name, from its last "." (empty when it has none).
std::string extensionOf(const std::string& name) {
    // A dot before the last slash belongs to a directory: "run.1/vol" has no extension,
    // "run.1/vol.hed" has ".hed".
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot);
}

std::string stemOf(const std::string& name) {
    const std::string ext = extensionOf(name);
    return name.substr(0, name.size() - ext.size());
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> requiredHeaderFile(const std::string& name) {
    const std::string ext = extensionOf(name);
    // The comparison is exact: "vol" and "vol.hed" both give "vol.hed", while "vol.1" has the
    // extension ".1" and is not tested.
    if (!ext.empty() && ext != ".hed") return std::nullopt;
    return stemOf(name) + ".hed";
}

RequiredCheck checkRequiredHeaderValues(const std::string& name, const imFile* header, RequiredHeaderValues& values,
                                        std::string& alert) {
    alert.clear();
    // This return and the next leave `values` as an earlier check set it.
    if (name.empty()) return RequiredCheck::goOn;
    const auto file = requiredHeaderFile(name);
    if (!file || !isFile(*file)) return RequiredCheck::goOn;
    // Words 60 and 123 are read below, so a copy shorter than 256 words is refused before any
    // access.
    if (header == nullptr || !header->valid || !header->headerWords || header->headerWordCount < 256) {
        alert = "Error reading KORVEX header file: " + *file;
        return RequiredCheck::refused;
    }
    // Both values are taken before the decision, because the window starts from this record and
    // asks only for what is 0 in it.
    values.pixelSize = headerReal(*header, 1, kRequiredWordPixsize);
    values.pointGroup = headerInt(*header, 1, kRequiredWordPgroup);
    // NaN compares unequal to 0: it counts as given.
    if (values.pixelSize != 0.0f && values.pointGroup != 0) return RequiredCheck::goOn;
    return RequiredCheck::openWindow;
}

const std::vector<std::string>& requiredPointGroupPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p = {"No symmetry"};
        for (int n = 1; n <= 22; ++n) p.push_back("Intl/" + std::to_string(n));
        for (const char* g : {"222", "23", "32", "422", "52", "622", "72", "822", "92", "532", "N"})
            p.push_back(std::string("Intl/") + g);
        return p;
    }();
    return paths;
}

std::optional<std::string> requiredPointGroupPreset(std::int32_t code) {
    if (code == 0) return std::nullopt;
    // Code 222 gives "Intl/222"; 24 has no item and gives none. Code 1 presets "Intl/1", not "No
    // symmetry", although both are stored as 1.
    const std::string path = std::string("Intl/") + ToString<int>(code);
    const auto& paths = requiredPointGroupPaths();
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) return std::nullopt;
    return path;
}

std::optional<std::int32_t> requiredPointGroupCode(const std::string& label, double nfold) {
    if (label == "No symmetry") return 1;
    // The label must be the last part of the menu path: "422" gives 422, but "Intl/422" has no
    // leading digits and gives none, as "Select" does.
    const std::string text = label == "N" ? std::string(ToString<double>(nfold)) : label;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < 1 || v > 1000000) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

bool requiredValuesComplete(double pixelSize, const std::string& label) {
    return pixelSize != 0 && label != kRequiredSelect;
}

bool storeRequiredHeaderValues(const std::string& name, float pixelSize, std::int32_t code, std::string& error) {
    const std::string file = stemOf(name) + ".hed";
    HeaderStore store;
    // The write runs only after the check has passed. Word numbers count from 1 and the record's
    // array from 0, so word 123 is w[122]; the real is stored by its bit pattern, not converted to
    // a whole number.
    const bool ok = store.check({file}) && store.write([&](std::size_t, std::int64_t, HeaderAccess::RecordWords& w) {
        w[kRequiredWordPixsize - 1] = std::bit_cast<std::uint32_t>(pixelSize);
        w[kRequiredWordPgroup - 1] = static_cast<std::uint32_t>(code);
    });
    error = ok ? std::string() : store.error();
    return ok;
}

// The lower limit is applied last, so it wins when both cannot hold. With an area 1920 wide from
// 0, a window 400 wide asked for at 1800 goes to 1510.
void placeRequiredWindow(int& x, int& y, int w, int h, int areaX, int areaY, int areaW, int areaH) {
    // The window manager's frame adds a title bar above the window and a border around it: the
    // window keeps kRequiredFrameTop above it and 10 pixels on the other sides inside the area;
    // one larger than the area starts at its top left corner.
    x = std::max(areaX + 10, std::min(x, areaX + areaW - w - 10));
    y = std::max(areaY + kRequiredFrameTop, std::min(y, areaY + areaH - h - 10));
    // Reached when the margins do not fit: a window 1915 wide in that area gets x = 10, would end
    // at 1925, and so starts at 0.
    if (x + w > areaX + areaW) x = areaX;
    if (y + h > areaY + areaH) y = areaY;
}
