/*
 * Plain conversions that keep no state: profileAnswers sends both ends of the line through
 * profileCoordinate, so the points it writes stay inside the image.
 */
#include "viewers/display_page_logic.h"

#include <algorithm>

#include "shell/utilities.h"
#include "viewers/image_header.h"

const char* const kPlotFileNameKey = "PAGE_00_004_plotFileName";

std::string curveHandOffName(const std::string& name) { return cutExtension(name) + ".img"; }

bool isCurveHeader(const imFile& file) { return file.headerWords && headerInt(file, 1, 13) == 1; }

int profileCoordinate(int offset, int bound) {
    // Widened before adding, so the largest int cannot overflow. With bound 64, offset 0 gives 1
    // and offset 70 gives 64.
    const long long n = static_cast<long long>(offset) + 1;
    return static_cast<int>(std::clamp<long long>(n, 1, std::max(1, bound)));
}

std::vector<std::string> profileAnswers(const std::string& input, const std::int32_t line[5], const std::string& plt,
                                        int lines, int pixels) {
    // The row comes first: x 9 and y 4 in a large enough image give "5,10".
    auto point = [&](std::int32_t x, std::int32_t y) {
        return std::to_string(profileCoordinate(y, lines)) + "," + std::to_string(profileCoordinate(x, pixels));
    };
    return {input + "," + std::to_string(line[0]), plt, point(line[1], line[2]), point(line[3], line[4]), "*"};
}
