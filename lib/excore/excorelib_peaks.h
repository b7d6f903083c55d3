// Peak search over an image file: the highest local maxima of every location, found in a band of
// lines slid down the image, refined to sub-pixel precision and written to a PLT file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excore/excorelib.h"

namespace kx {

// What ec_allpeak is asked for and where its results go.
struct EcPeakSearch {
    std::string plt;                       // PLT file: X, Y, location, height for every listed peak
    std::span<double> window;              // n rows of row_length values (too small: allocated inside)
    std::int64_t row_length = 0;           // the longest line the window rows hold
    std::span<double> heights, x, y;       // the last location's peaks (descending heights)
    std::int64_t n = 3;                    // lines of the neighbourhood (odd, 3 or more)
    double min_distance = 0;               // between listed peaks
    std::int64_t border = 0;               // in/out: pixels never searched at each edge
    std::int64_t max_peaks = 1;            // per location
    std::string mode = std::string(10, ' ');  // beginning with D: only peaks above factor*sigma+mean
    double factor = 0;
};

// Searches the locations file.first..file.last of file.file (opened "OLD", read-only; complex
// data by their moduli). A peak is strictly greater than every other value of its n x n
// neighbourhood; its position and height come from a quadratic fit of its 3 x 3 neighbourhood
// unless the fit moves it by more than 0.7 pixels. The border is n/2 + 1 when the given one is
// below 1 or not below IYLP/2 - n/2 - 1, and at least n/2. Every failure is fatal (errline
// "EC_ALLPEAK"); ierr 1 after a failed survey or allocation where errline returns.
void ec_allpeak(const std::int64_t& unit, const bool& flag, const std::int64_t& lbuf, EcFile& file,
                EcPeakSearch& search, const bool& print, std::int64_t& ierr);

}  // namespace kx
