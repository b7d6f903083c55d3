// The comparison of two pixel sizes before a run that takes both: images or volumes sampled
// differently are not compared or combined.
#pragma once

#include <string>

// Empty when the two sizes agree (as 32-bit reals, exactly); otherwise the alert "The pixel sizes
// of <first> (<a>) and <second> (<b>) are different.", each size with six decimals.
std::string pixelSizesDiffer(const std::string& first, double a, const std::string& second, double b);
