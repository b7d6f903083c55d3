/*
 * Runs one page of an image grid in a window: it frames the images already flagged, then reads the
 * cursor until a button or a failed read ends the loop. An accepted click becomes a row and a
 * column, then an image number, whose flag is switched and whose frame is redrawn. The geometry
 * rests on the window size held in disp_module_devices, so the window has to be reserved first.
 * The status of drawing calls stays in a local variable and does not reach ierr.
 */
#include "display/disp_select.h"

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "display/disp_markers.h"
#include "display/disp_text.h"
#include "display/displib2.h"

#include <string>

namespace kx {

namespace {
constexpr std::int64_t kOut = 6;
}

void disp_select_images(bool& cont, const std::int64_t& nshow, std::span<std::int64_t> select,
                        const std::int64_t& ifirst, const std::int64_t& nlast, const std::int64_t& nx,
                        const std::int64_t& ny, const double& scale, const std::int64_t& nrows,
                        const std::int64_t& ncols, const std::int64_t& npage, const std::int64_t& ipage,
                        const std::int64_t& iwin, std::int64_t& ierr) {
  std::string source(512, ' ');
  getsfile("ds:displib1", source);
  std::int64_t e = 0;
  id_oncursor(iwin, e);
  // A window number outside 1 to 10 takes the size of window 1, which keeps the index inside the
  // arrays; the drawing calls still get iwin itself.
  const std::int64_t w = iwin >= 1 && iwin <= 10 ? iwin - 1 : 0;
  const std::int64_t wx = disp_module_devices.nxpixel[w], wy = disp_module_devices.nypixel[w];
  const double dx = double(nx) * scale, dy = double(ny) * scale;

  // With ifirst 1, npage 6, ncols 3 and page 2, row 2 column 1 is image 1 + 6 + 3 + 1 - 1 = 10.
  // Nothing is clamped here, so the callers compare the result with nshow or nlast.
  auto number = [&](std::int64_t r, std::int64_t c) { return ifirst + (ipage - 1) * npage + (r - 1) * ncols + c - 1; };
  // The flag of image k, when the caller's array holds it.
  auto flag = [&](std::int64_t k) -> std::int64_t* {
    return k >= 1 && k <= static_cast<std::int64_t>(select.size()) ? &select[static_cast<std::size_t>(k - 1)]
                                                                    : nullptr;
  };
  auto frame = [&](std::int64_t r, std::int64_t c, const char* colour) {
    const std::int64_t x0 = static_cast<std::int64_t>(double(r - 1) * dx + 2.0);
    const std::int64_t y0 = static_cast<std::int64_t>(double(c - 1) * dy + 2.0);
    const std::int64_t x1 = static_cast<std::int64_t>(double(x0) - 1.0 + dx);
    const std::int64_t y1 = static_cast<std::int64_t>(double(y0) - 1.0 + dy);
    id_drawbox(x0, y0, x1, y1, colour, iwin, e);
  };

  for (std::int64_t r = 1; r <= nrows; ++r)
    for (std::int64_t c = 1; c <= ncols; ++c) {
      const std::int64_t k = number(r, c);
      const std::int64_t* f = flag(k);
      if (k <= nshow && f != nullptr && *f != 0) frame(r, c, *f > 0 ? "RED" : "BLACK");
    }

  auto label = [&](const char* text, std::int64_t line, std::int64_t column) {
    std::int64_t ix = line, iy = column;
    wrthchar(text, 4, ix, iy, true, iwin, e);
  };
  auto box = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const char* colour) {
    ddrawafrect(x0, y0, x1, y1, colour, iwin, e);
  };

  // The buttons are drawn again in each pass because the frame of a tile in the lower right corner
  // can run across them.
  for (;;) {
    if (wx > 20 && wy > 100) {
      box(wx - 20, wy - 50, wx, wy, "GREEN");
      label("NEXT", wx - 10, wy - 36);
      box(wx - 20, wy - 100, wx, wy - 51, "RED");
      label("STOP", wx - 10, wy - 86);
    }
    std::int64_t ix = 0, iy = 0, radius = 0, status = 0;
    id_rcursor(ix, iy, "COORD", radius, iwin, status);
    const bool next = (ix < 0 && iy > 0) || (ix > wx - 20 && iy > wy - 50);
    const bool stop = !next && ((ix > 0 && iy < 0) || (ix > wx - 20 && iy > wy - 100));
    if (next) {
      write_empty(kOut);
      id_offcursor(iwin, e);
      ierr = 0;
      return;
    }
    if (stop) {
      write_empty(kOut);
      cont = false;
      if (wx > 20 && wy > 100) {
        box(wx - 20, wy - 50, wx, wy, "BLACK");
        box(wx - 20, wy - 100, wx, wy - 51, "BLACK");
        label("    ", wx - 10, wy - 36);
        label("    ", wx - 10, wy - 86);
      }
      id_offcursor(iwin, e);
      ierr = 0;
      return;
    }
    if (status != 0) {
      id_offcursor(iwin, e);
      ierr = 1;
      return;
    }
    const std::int64_t r = dx > 0 ? static_cast<std::int64_t>(double(ix) / dx + 1.0) : 0;
    const std::int64_t c = dy > 0 ? static_cast<std::int64_t>(double(iy) / dy + 1.0) : 0;
    const std::int64_t k = number(r, c);
    std::int64_t* f = flag(k);
    // A column beyond the grid would yield the number of an image in the next row, so the position
    // is tested as well as the number.
    if (k > nlast || ix > static_cast<std::int64_t>(double(nrows) * dx) ||
        iy > static_cast<std::int64_t>(double(ncols) * dy) || f == nullptr || r < 1 || c < 1) {
      write_empty(kOut);
      write_free(kOut, "**WARNING: No image selected");
      write_empty(kOut);
      continue;
    }
    // A cleared mark becomes -1 and not 0, so that a later call for this page still draws its
    // frame, in black.
    if (*f > 0) {
      *f = -1;
      frame(r, c, "BLACK");
    } else {
      *f = 1;
      frame(r, c, "RED");
    }
  }
}

}  // namespace kx
