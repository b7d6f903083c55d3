// The arithmetic of the plot widget as plain functions: power-of-ten factors and their texts,
// axis ranges from the data, limits and margins, and the histogram's bar width.
#pragma once

#include <string>
#include <vector>

struct PlotPowerScale {
    int exponent = 0;        // the larger of the two ends' exponents
    bool large = false;      // values above 1 set the factor's direction
    double multiplier = 1;   // what every value is multiplied by (1 when the exponent is 2 or less)
    std::string unitText;    // "x 1.000" or "x 1/1.000"; empty without scaling
};
PlotPowerScale plotPowerScale(double minimum, double maximum);

// 10^p written with a "." before every group of three digits ("1.000.000" for p = 6); p >= 0.
std::string groupedPowerOfTen(int p);

// The unit text added to an axis text: alone for an empty text, else in parentheses after it;
// nothing is added for an empty unit.
std::string plotTextWithUnit(const std::string& text, const std::string& unit);

// One axis range: a 0 end is taken from the data; a non-zero limit bounds the range.
void plotAxisRange(double low, double high, double dataMin, double dataMax, double lowLimit, double highLimit,
                   double& outMin, double& outMax);

// A range without width (a single abscissa, equal values) opened around its value: by a tenth
// of the value on each side, or by 1 around 0, so that the axis has ticks and a curve a place.
void plotOpenRange(double& lo, double& hi);

// Mean and population standard deviation.
void plotMeanSigma(const std::vector<double>& values, double& mean, double& sigma);
