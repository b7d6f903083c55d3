// Axes and histogram plots of the vector graphics.
//
// An axis routine turns the channel's current window and world into a framed plot: margins for
// labels, a frame with ticks at whole multiples of a power of ten, labels, a power-of-ten factor
// where needed, a title and captions. Stored windows and worlds 31 (the caller's) and 32 (the
// frame) are used; window 32 and world 32 stay current, so that data drawn afterwards in world
// coordinates lands inside the frame. World x runs along the first device coordinate (vertical
// on the screen), world y along the second.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

void axis_0(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t modey,
            std::string_view title, std::string_view textx, std::string_view texty, bool newwindow,
            std::int64_t ichan);
void axis_0_no_horz_line(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex,
                         std::int64_t modey, std::string_view title, std::string_view textx,
                         std::string_view texty, bool newwindow, std::int64_t ichan);
void axis_1(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t modey,
            std::string_view textx, std::string_view title, bool newwindow, std::int64_t ichan);
void axis_2(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t modey,
            std::string_view textx, std::string_view title, bool newwindow, std::int64_t ichan);
void axis_3(std::int64_t& nxintv, std::int64_t& nyintv, std::int64_t modex, std::int64_t modey,
            std::string_view textx, std::string_view title, bool newwindow, std::int64_t ichan);

// Shrinks [begin, end] to the whole multiples of the power of ten that leaves about 3 to 25
// steps; ntick the number of steps. A span above 2500 * 10^iexp is left as given and ntick keeps
// the count of the previous call.
void axneat_ticks(double& begin, double& end, std::int64_t& ntick, std::int64_t iexp);
// Decimal exponent: -999 for 0; int(log10|x|) for |x| >= 1; -(1 + int(|log10|x||)) below.
std::int64_t igetexponent(double x);

// Label text of a value: F12.7, shifted left over its leading blanks, cut to n characters.
std::string axis_label(double v, std::size_t n);

// The outline of a bar histogram of values x at equally spaced positions y: 3n + 1 points.
// Fewer than 2 points, or nmax below 3n + 1, end the program with a report.
void tohist(std::span<const double> x, std::span<const double> y, std::int64_t n,
            std::span<double> xh, std::span<double> yh, std::int64_t& nh, std::int64_t nmax);

// A complete plot of a curve (or, with lhist, a bar histogram) of values x at positions y. Limits
// of 0 and 0 ask for limits fitted to the data. disp_hist leaves the whole device area as the
// window; disp_hist2 and disp_hist3 return the fitted limits and leave the frame current;
// disp_hist3 draws no line at x = 0. The caller's values are left as they are.
void disp_hist(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
               std::string_view texty, std::string_view textx, double& ymin, double& ymax,
               double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
               std::int64_t& ierr);
void disp_hist2(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
                std::string_view texty, std::string_view textx, double& ymin, double& ymax,
                double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
                std::int64_t& ierr);
void disp_hist3(std::span<const double> x, std::span<const double> y, std::int64_t n, std::string_view title,
                std::string_view texty, std::string_view textx, double& ymin, double& ymax,
                double& xmin, double& xmax, bool lhist, std::int64_t nmax, std::int64_t ichan,
                std::int64_t& ierr);

}  // namespace kx
