// Plot device 3: the drawing in a plane of reals written as an image of the suite's format, one
// image location for every clearing of the plot. A point in colour 1 sets its pixel to -1, in
// any other colour subtracts 1, so overlapping drawing accumulates.
// Devices 4 to 7 are placeholders that report that they are not implemented.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagefile/idat_lib.h"

namespace kx {

struct PlotG3Image {
  std::vector<double> dens1;      // the plane, ixlp1 lines of iylp1 pixels
  std::int64_t ll_dens1_g3 = 0;
  Idat idat1{};
  std::int64_t num1 = 0;
  std::int64_t imn1 = 0;          // image location of the next dump
  std::int64_t last1 = 0;         // last location of the answered range
  std::int64_t ixlp1 = 0, iylp1 = 0;
  std::string type1 = "REAL";
  std::string status1 = "UNKNOWN ";
  std::int64_t icolor = 0;
  bool ldump = false;
  bool drawn = false;             // a point has been drawn since the plane was last written
};
extern PlotG3Image plot_module_g3_image;

void g3_init(std::int64_t& ndev, std::int64_t& ilowx, std::int64_t& ilowy, std::int64_t& ihighx,
             std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw, std::int64_t& iycharw,
             std::int64_t& ncolors, bool& hard_copy, bool& iwindev, std::int64_t& idevword,
             std::int64_t& ichan);
void g3_exit(std::int64_t& ichan);
void g3_clearw(std::int64_t& ichan);
void g3_flush(std::int64_t& ichan);
void g3_point(std::int64_t ix, std::int64_t iy, std::int64_t icolor, std::int64_t& ichan);
void g3_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t imode, std::int64_t icolor, std::int64_t& ichan);
void g3_poly(std::span<const double> x, std::span<const double> y, std::int64_t n,
             std::int64_t imode, std::int64_t icolor, std::int64_t& ichan);
void g3_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t icolor, std::int64_t& ichan);
void g3_dump(std::int64_t& ierr);
// A four-connected run of points from (ix1, iy1) to (ix2, iy2) through ig_point.
void ig_xline(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
              std::int64_t& ichan);

// Devices 4 to 7: the start reports "Display device #n not implemented" and sets the channel
// and the device number to 0; every other entry sets the channel to 0.
void gx_placeholder_init(std::int64_t ndevice, std::int64_t& ichan);
void gx_placeholder(std::int64_t& ichan);

}  // namespace kx
