/*
 * Turns a slider speed into a delay and a tip text, and steps a location onward with wrap-around.
 */
#include "viewers/movie_logic.h"

#include <cmath>
#include <cstdio>

double movieDelay(double speed) { return 1.0 - std::log10(speed); }

std::string movieTipText(double speed) {
    const float rate = 1.0f / (1.0f - std::log10(static_cast<float>(speed)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f frames per second", static_cast<double>(rate));
    return buf;
}

int nextMovieLocation(double counterValue, int imageCount) {
    const double whole = std::floor(counterValue);
    // The upper bound keeps the added 1 within int; location 5 of 5 becomes 6, then 1.
    int n = whole >= 1 && whole < 2147483647.0 ? static_cast<int>(whole) + 1 : 1;
    if (n > imageCount || n < 1) n = 1;
    return n;
}
