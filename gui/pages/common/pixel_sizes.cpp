/*
 * Compares two pixel sizes after rounding both to float, and words the alert from the rounded
 * values.
 */
#include "pages/common/pixel_sizes.h"

#include <cstdio>

std::string pixelSizesDiffer(const std::string& first, double a, const std::string& second, double b) {
    // 1.1 and 1.1 + 1e-12 round to one float and agree; 1.10 and 1.11 do not.
    if (static_cast<float>(a) == static_cast<float>(b)) return {};
    char sizes[2][64];
    std::snprintf(sizes[0], sizeof sizes[0], "%f", static_cast<double>(static_cast<float>(a)));
    std::snprintf(sizes[1], sizeof sizes[1], "%f", static_cast<double>(static_cast<float>(b)));
    return "The pixel sizes of " + first + " (" + sizes[0] + ") and " + second + " (" + sizes[1] + ") are different.";
}
