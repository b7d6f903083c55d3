// Correlation peak search and sub-pixel refinement for translational alignment.
//
// A correlation function is nx*ny doubles in the image layout (pixel (ix, iy) at element
// iy + ny*(ix - 1), from 1) with its zero shift at the centre (xc, yc) = (nx/2 + 1, ny/2 + 1),
// integer division; with the complex flag it is nx*ny interleaved pairs and their amplitudes are
// searched. A shift is the centre minus the peak position. The maximum shift is converted in
// place to pixels by get1radius (fft/velorin_lib.h).
//
// Warnings (print flag set) are whole lines without a leading blank; errors are printed after an
// empty line and set the error flag to 1. The candidate list of equal maxima (1000 positions)
// lives in storage that outlasts a call: the routines are not reentrant.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// The highest value within the converted maximum shift R of the centre; of several equal maxima
// the one nearest the centre (the first in scan order among equally near ones); refined with
// peaklsq when the offsets stay within one pixel. Scans lines max(1, xc - w) ... min(nx, xc + w)
// and pixels max(1, yc - w) ... min(ny, yc + w), w = ceil(R); when no pixel of that window lies
// within R (a maximum shift that is not a number) the shifts and the height are 0. Results: peak height (the fitted one when not 0, else the
// maximum), x and y shifts, integer shifts xc - px and yc - py; ierr 0. With the horizontal or the
// vertical flag set the search is that of hor_vert_peak (on the amplitudes of complex data).
void top_peak_2d(const std::int64_t& loc, std::span<const double> data, const std::int64_t& nx,
                 const std::int64_t& ny, const bool& is_complex, std::int64_t& ixshift, std::int64_t& iyshift,
                 double& peak, double& xshift, double& yshift, double& maxshift, const bool& horizontal,
                 const bool& vertical, const bool& print, std::int64_t& ierr);

// The peak along the centre line xc (horizontal flag: shifts along y only) or along the centre
// pixel yc of the lines (vertical flag: shifts along x only), within w = ceil(R) of the centre,
// refined by a parabola through the maximum and its two neighbours. Integer shifts are
// xc - nint(peak x) and yc - nint(peak y). Neither flag set: "**ERROR: Neither horizontal nor
// vertical peak search wanted (HOR_VERT_PEAK)", ierr 1.
void hor_vert_peak(const std::int64_t& loc, std::span<const double> data, const std::int64_t& nx,
                   const std::int64_t& ny, std::int64_t& ixshift, std::int64_t& iyshift, double& peak,
                   double& xshift, double& yshift, double& maxshift, const bool& horizontal,
                   const bool& vertical, const bool& print, std::int64_t& ierr);

// The maximum of line(1 ... n) within max(1, start) ... min(n, end) (the whole line when
// cyclic), its first position refined by line_peak_fine (neighbours wrapped round when cyclic,
// the refined position then wrapped into 1 ... n); a non-cyclic maximum at position 1 or n is not
// refined. several: the maximum value occurs more than once in the range. An empty range:
// "**ERROR: Empty peak search range (LINE_TOP_PEAK)", ierr 1.
void line_top_peak(std::span<const double> line, const std::int64_t& n, const std::int64_t& start,
                   const std::int64_t& end, const bool& cyclic, double& position, double& value, bool& several,
                   const bool& print, std::int64_t& ierr);

// Parabola through (left, centre, right) = values(1 ... 3) at -1, 0, 1: offset -d/(2e) and value
// b - d^2/(4e), d = (c - a)/2, e = (a - 2b + c)/2. When e >= 0 there is no maximum: offset 0, value
// b, and with the print flag "**WARNING: Incorrect approximate peak (LINE_PEAK_FINE)". ierr 0.
void line_peak_fine(std::span<const double> values, double& offset, double& value, const bool& print,
                    std::int64_t& ierr);

}  // namespace kx
