// The Movie viewer page's arithmetic: the delay between images, the speed tip and the next image.
#pragma once

#include <string>

// Seconds between two images at speed v (1.0 to 9.999): 1 - log10(v).
double movieDelay(double speed);
// The speed tip: "%.2f frames per second" of 1 / (1 - log10(v)), the logarithm in single precision.
std::string movieTipText(double speed);
// The image after the counter's value (its integer part plus 1), back to 1 after the last.
int nextMovieLocation(double counterValue, int imageCount);
