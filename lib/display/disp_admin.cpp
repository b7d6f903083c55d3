#include "display/disp_admin.h"

#include "base/unx_io_lib.h"
#include "display/displib2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {

constexpr std::int64_t kBlockValues = 640000;

std::int64_t terminal() {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  return out;
}

}  // namespace

void inc_display(const std::int64_t& /*unused*/, std::span<const double> image, const Idat& header,
                 const std::int64_t& iwin, std::int64_t& ixorig, std::int64_t& iyorig, const bool& clear,
                 double& scale, std::int64_t& ierr) {
  ierr = 0;
  std::int64_t nx = 0, ny = 0;
  get_idat_img_size_2d(header, nx, ny);
  if (ixorig < 1) ixorig = 1;
  if (iyorig < 1) iyorig = 1;
  const std::int64_t wx = iwin >= 1 && iwin <= 10 ? disp_module_devices.nxpixel[iwin - 1] : 0;
  const std::int64_t wy = iwin >= 1 && iwin <= 10 ? disp_module_devices.nypixel[iwin - 1] : 0;
  const std::int64_t out = terminal();
  if (nx < 1 || ny < 1 || static_cast<std::int64_t>(image.size()) < nx * ny) {
    write_empty(out);
    write_free(out, "**ERROR: No image of that size to display (INC_DISPLAY)");
    ierr = 1;
    return;
  }
  if (ixorig > wx || iyorig > wy) {
    write_empty(out);
    write_free(out, "**ERROR: Image origin outside the display window (INC_DISPLAY)");
    ierr = 1;
    return;
  }

  double avdens = 0, sigma = 0, dmin = 0, dmax = 0;
  get_idat_statistics(header, avdens, sigma, dmin, dmax);
  if (dmin == 0 && dmax == 0) {
    const auto [lo, hi] = std::minmax_element(image.begin(), image.begin() + nx * ny);
    dmin = *lo;
    dmax = *hi;
  }

  const std::int64_t ax = std::min(wx, nx + ixorig - 1) - ixorig + 1;
  const std::int64_t ay = std::min(wy, ny + iyorig - 1) - iyorig + 1;
  const double f = std::max(double(nx) / double(ax), double(ny) / double(ay));
  scale = 1.0 / f;
  std::int64_t block_cols = f == 1.0 ? ny : std::lround(double(ny) / f);
  block_cols = std::clamp<std::int64_t>(block_cols, 1, ay);
  const std::int64_t block_lines = std::max<std::int64_t>(1, kBlockValues / block_cols);

  if (clear) {
    std::int64_t ignored = 0;
    id_clear(iwin, ignored);
  }
  std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockValues), 0);

  const std::int64_t numgrey = disp_module_devices.numgrey;
  const std::int64_t top = numgrey - 1;
  auto grey = [&](double v) -> std::int16_t {
    std::int64_t g = 0;
    if (dmin == 0 && dmax == double(top))
      g = std::llround(v);
    else if (dmax == dmin)
      g = top / 2;
    else
      g = std::llround((v - dmin) / (dmax - dmin) * double(top));
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(g, 0, std::max<std::int64_t>(top, 0)));
  };

  std::int64_t bx = ixorig, collected = 0;
  auto flush = [&]() {
    if (collected == 0) return;
    id_wwindow(bx, iyorig, collected, block_cols, false,
               std::span<std::int16_t>(block).first(static_cast<std::size_t>(collected * block_cols)), iwin, ierr);
    if (ierr != 0) {
      write_free(out, "**ERROR: Cannot display image (ID_WWINDOW)");
    }
    bx += collected;
    collected = 0;
  };

  // The source lines 1, 1 + F, 1 + 2F, ... down to the window's bottom edge; in each, one sample a
  // column of the block.
  const std::int64_t sample_lines = static_cast<std::int64_t>((double(nx) - 1.0 + f) / f);
  for (std::int64_t l = 0; l < sample_lines; ++l) {
    if (ixorig + l > wx) break;
    if (collected == block_lines) flush();
    const std::int64_t src_line = std::clamp<std::int64_t>(std::llround(1.0 + double(l) * f), 1, nx);
    std::int16_t* row = block.data() + collected * block_cols;
    for (std::int64_t c = 0; c < block_cols; ++c) {
      const std::int64_t src_col = std::clamp<std::int64_t>(std::llround(1.0 + double(c) * f), 1, ny);
      row[c] = grey(image[static_cast<std::size_t>((src_line - 1) * ny + src_col - 1)]);
    }
    ++collected;
  }
  flush();
}

void check_img_params(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                      const std::int64_t& iyend, std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe,
                      std::int64_t& iye, std::int64_t& nxs, std::int64_t& nys, const std::int64_t& ixlp,
                      const std::int64_t& iylp) {
  ixs = ixstart <= 0 ? 1 : ixstart;
  iys = iystart <= 0 ? 1 : iystart;
  ixe = std::min<std::int64_t>(ixend <= 0 ? 99999 : ixend, ixlp);
  iye = std::min<std::int64_t>(iyend <= 0 ? 99999 : iyend, iylp);
  nxs = ixe - ixs + 1;
  nys = iye - iys + 1;
}

}  // namespace kx
