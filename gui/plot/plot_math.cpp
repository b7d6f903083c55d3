/*
 * Plain calculations behind the plot's axes, without drawing or shared state. plotPowerScale picks
 * a factor and has groupedPowerOfTen spell it, and plotTextWithUnit puts that text on an axis.
 * plotAxisRange, plotOpenRange and plotMeanSigma turn data and requested ends into a range.
 */
#include "plot/plot_math.h"

#include <algorithm>
#include <cmath>

PlotPowerScale plotPowerScale(double minimum, double maximum) {
    PlotPowerScale s;
    int expMin = 0, expMax = 0;
    bool large = false;
    const double amin = std::fabs(minimum), amax = std::fabs(maximum);
    if (minimum == 0) {
        expMin = 0;
    } else if (amin > 1) {
        expMin = static_cast<int>(std::log10(amin));
        large = true;
    } else {
        expMin = 1 - static_cast<int>(std::fabs(std::log10(amin)));
        large = false;
    }
    if (maximum == 0) {
        expMax = 0;
    } else if (amax > 1) {
        expMax = static_cast<int>(std::log10(amax));
        large = true;
        if (amin <= 1) expMin = 0;
    } else {
        expMax = 1 - static_cast<int>(std::fabs(std::log10(amax)));
        large = false;
    }
    s.exponent = std::max(expMin, expMax);
    s.large = large;
    // For 0 to 25000 the exponent is 4: the multiplier becomes 0.0001, the text "x 10.000", and
    // 25000 is shown as 2.5.
    if (s.exponent > 2) {
        const std::string number = groupedPowerOfTen(s.exponent);
        if (large) {
            s.multiplier = std::pow(10.0, -s.exponent);
            s.unitText = "x " + number;
        } else {
            s.multiplier = std::pow(10.0, s.exponent);
            s.unitText = "x 1/" + number;
        }
    }
    return s;
}

std::string groupedPowerOfTen(int p) {
    // Written from the digits themselves, so that factors beyond any integer type are named too.
    std::string digits = "1" + std::string(static_cast<std::size_t>(std::max(0, p)), '0');
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}

std::string plotTextWithUnit(const std::string& text, const std::string& unit) {
    if (unit.empty()) return text;
    if (text.empty()) return unit;
    return text + " (" + unit + ")";
}

void plotAxisRange(double low, double high, double dataMin, double dataMax, double lowLimit, double highLimit,
                   double& outMin, double& outMax) {
    outMin = low == 0 ? dataMin : low;
    outMax = high == 0 ? dataMax : high;
    // Limits come last, so they also cut an end taken from the data: low 0, dataMin -3 and
    // lowLimit -1 give -1.
    if (lowLimit != 0) outMin = std::max(lowLimit, outMin);
    if (highLimit != 0) outMax = std::min(highLimit, outMax);
}

void plotOpenRange(double& lo, double& hi) {
    if (lo != hi) return;
    // fabs keeps lo below hi for negative values too: -4 opens to -4.4 and -3.6.
    const double pad = lo != 0 ? 0.1 * std::fabs(lo) : 1.0;
    lo -= pad;
    hi += pad;
}

// Divides by the count, not the count less one: 1 and 3 give mean 2 and sigma 1. An empty list
// gives 0 for both.
void plotMeanSigma(const std::vector<double>& values, double& mean, double& sigma) {
    mean = sigma = 0;
    if (values.empty()) return;
    double sum = 0;
    for (double v : values) sum += v;
    mean = sum / static_cast<double>(values.size());
    double sq = 0;
    for (double v : values) sq += (v - mean) * (v - mean);
    sigma = std::sqrt(sq / static_cast<double>(values.size()));
}
