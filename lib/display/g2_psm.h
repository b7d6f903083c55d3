// Plot device 2: the drawing as a PostScript text file, one page for every clearing of the plot.
// A device position (ix, iy) becomes the point (ix + 100, iy + 130) under "0.8 0.8 scale", so
// the 512 x 786 plot area fills a portrait page, the screen picture turned a quarter turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

struct Psm {
  std::int64_t lunps = 0;
  std::string psfile;
  std::int64_t linemode = 0;  // selects the dash pattern; the mode entry sets it to -1
  std::int64_t npage = 0;
  bool pageopen = false;
  bool psopen = false;        // a file is open (set by the start, cleared by the end)
};
extern Psm psm;

void g2_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan);
void g2_exit(std::int64_t& ichan);
void g2_clearw(std::int64_t& ichan);
void g2_point(std::int64_t ix, std::int64_t iy, std::int64_t icolor, std::int64_t& ichan);
void g2_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t imode, std::int64_t icolor, std::int64_t& ichan);
void g2_poly(std::span<const double> x, std::span<const double> y, std::int64_t n,
             std::int64_t imode, std::int64_t icolor, std::int64_t& ichan);
void g2_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t icolor, std::int64_t& ichan);
void g2_setmode(std::int64_t& imode, std::int64_t& icolor, std::int64_t& ichan);

}  // namespace kx
