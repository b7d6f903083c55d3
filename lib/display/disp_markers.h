// Markers and small figures drawn on a display window through the device operations: circles,
// quarter circles and lines of single points (clipped to the window), polygons and rectangles of
// lines, and fixed-shape markers centred on a pixel. Positions are window lines and columns from
// 1. Every routine hands colour, window and status to the device operations unchanged; ierr is
// the status of the last device call.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// A circle of points of radius r around (x, y); a negative radius draws nothing.
void ddrawacirc(const std::int64_t& x, const std::int64_t& y, const std::int64_t& r, const std::string& color,
                const std::int64_t& iwin, std::int64_t& ierr);
// The quarter of that circle towards smaller lines and columns.
void ddrawaqcirc(const std::int64_t& x, const std::int64_t& y, const std::int64_t& r, const std::string& color,
                 const std::int64_t& iwin, std::int64_t& ierr);
// A line of points from (x1, y1) to (x2, y2), both ends included, one point a step of the
// coordinate that changes most.
void ddrawaline(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
// The closed polygon through the first n corners (lines ix, columns iy).
void ddrawanbox(std::span<const std::int64_t> ix, std::span<const std::int64_t> iy, const std::int64_t& unused,
                const std::int64_t& n, const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
// The outline and the filled rectangle between two corners.
void ddrawarect(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);
void ddrawafrect(const std::int64_t& x1, const std::int64_t& y1, const std::int64_t& x2, const std::int64_t& y2,
                 const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);

// Markers of size s around (x, y).
void ddrawacross(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
                 const std::int64_t& iwin, std::int64_t& ierr);
void ddrawax(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
             const std::int64_t& iwin, std::int64_t& ierr);
void ddraway(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
             const std::int64_t& iwin, std::int64_t& ierr);
void ddrawadiamond(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
                   const std::int64_t& iwin, std::int64_t& ierr);
void ddrawafdiamond(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
                    const std::int64_t& iwin, std::int64_t& ierr);
// A filled circle of radius s.
void ddrawafcirc(const std::int64_t& x, const std::int64_t& y, const std::int64_t& s, const std::string& color,
                 const std::int64_t& iwin, std::int64_t& ierr);
// An hourglass: wide at the top and bottom for d <= 0, lying for d > 0.
void ddrawasandw(const std::int64_t& x, const std::int64_t& y, const std::int64_t& d, const std::int64_t& s,
                 const std::string& color, const std::int64_t& iwin, std::int64_t& ierr);

// Fixed-shape markers reaching at most 3 pixels from (x, y).
void ddrawastar(const std::int64_t& x, const std::int64_t& y, const std::string& color, const std::int64_t& iwin,
                std::int64_t& ierr);
void ddrawatriangle(const std::int64_t& x, const std::int64_t& y, const std::string& color,
                    const std::int64_t& iwin, std::int64_t& ierr);
void ddrawaftriangle(const std::int64_t& x, const std::int64_t& y, const std::string& color,
                     const std::int64_t& iwin, std::int64_t& ierr);
void ddrawadelta(const std::int64_t& x, const std::int64_t& y, const std::string& color, const std::int64_t& iwin,
                 std::int64_t& ierr);
void ddrawafdelta(const std::int64_t& x, const std::int64_t& y, const std::string& color, const std::int64_t& iwin,
                  std::int64_t& ierr);
void ddrawaperc(const std::int64_t& x, const std::int64_t& y, const std::string& color, const std::int64_t& iwin,
                std::int64_t& ierr);
void ddrawanums(const std::int64_t& x, const std::int64_t& y, const std::string& color, const std::int64_t& iwin,
                std::int64_t& ierr);

}  // namespace kx
