// Drives the X11 display device the way the display administration does: reserve, write an
// image, read it back, release. Prints what came back; the X11 server side is checked by the
// test itself through its own connection.
//
//   kx_dispdrv roundtrip   window 1 of 40 x 60, a 4 x 5 ramp at line 2, pixel 3; read back
//   kx_dispdrv chunks      window 1 of 800 x 1000, an 800 x 1000 image (two chunks) read back
//   kx_dispdrv melt       window 1 released with the release effect
//   kx_dispdrv fit         window of 10 x 10 lines and columns; two windows, one process
//   kx_dispdrv ask        window 1 with the size and cursor asked; askgraphics: a graphics window
//   kx_dispdrv hold        as roundtrip, then waits for a line on standard input before release
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Reservation {
  std::int64_t nx = 0, ny = 0, numgrey = 0, maxblk = 0, zoom = 0, lut = 0, graph = 0, color3 = 0, win = 0,
               pak = 0, ierr = 0;
};

Reservation reserve(std::int64_t w, std::int64_t lines, std::int64_t columns) {
  Reservation r;
  r.nx = lines;
  r.ny = columns;
  kx::resdisp(1, r.nx, r.ny, r.numgrey, r.maxblk, r.zoom, r.lut, r.graph, r.color3, r.win, r.pak, w, 1, 1, lines,
              columns, r.ierr);
  std::printf("resdisp %lld: ierr=%lld size=%lldx%lld grey=%lld maxblk=%lld pak=%lld windows=%lld running=%d\n",
              static_cast<long long>(w), static_cast<long long>(r.ierr), static_cast<long long>(r.nx),
              static_cast<long long>(r.ny), static_cast<long long>(r.numgrey), static_cast<long long>(r.maxblk),
              static_cast<long long>(r.pak), static_cast<long long>(kx::d_g_res.windows),
              kx::display_process_running() ? 1 : 0);
  return r;
}

void release(std::int64_t w, std::int64_t ierr = 0) {
  kx::reldisp(w, ierr);
  std::printf("reldisp %lld: ierr=%lld windows=%lld reserved=%d running=%d\n", static_cast<long long>(w),
              static_cast<long long>(ierr), static_cast<long long>(kx::d_g_res.windows),
              kx::d_g_res.display_reserved ? 1 : 0, kx::display_process_running() ? 1 : 0);
}

int roundtrip(bool hold) {
  if (reserve(1, 40, 60).ierr != 0) return 0;
  std::vector<std::int16_t> ramp(20);
  for (int i = 0; i < 20; ++i) ramp[i] = static_cast<std::int16_t>(i * 12);
  ramp[19] = 300;  // beyond the grey levels: shown as the brightest
  std::int64_t ierr = 0;
  kx::id_wwindow(2, 3, 4, 5, false, ramp, 1, ierr);
  std::printf("wwindow: ierr=%lld\n", static_cast<long long>(ierr));
  std::vector<std::int16_t> back(20, -1);
  kx::id_rwindow(2, 3, 4, 5, false, back, 1, ierr);
  std::printf("rwindow: ierr=%lld values=", static_cast<long long>(ierr));
  for (auto v : back) std::printf(" %d", v);
  std::printf("\n");
  std::fflush(stdout);
  if (hold) {
    std::string line;
    std::getline(std::cin, line);
  }
  release(1);
  return 0;
}

int chunks() {
  if (reserve(1, 800, 1000).ierr != 0) return 0;
  const std::int64_t n = 800 * 1000;
  std::vector<std::int16_t> image(n);
  for (std::int64_t i = 0; i < n; ++i) image[i] = static_cast<std::int16_t>((i * 7 + i / 1000) % 256);
  std::int64_t ierr = 0;
  kx::id_wwindow(1, 1, 800, 1000, false, image, 1, ierr);
  std::vector<std::int16_t> back(n, -1);
  kx::id_rwindow(1, 1, 800, 1000, false, back, 1, ierr);
  std::int64_t wrong = 0;
  for (std::int64_t i = 0; i < n; ++i) wrong += back[i] != image[i];
  std::printf("chunks: ierr=%lld differing=%lld\n", static_cast<long long>(ierr), static_cast<long long>(wrong));
  release(1);
  return 0;
}

int fit() {
  reserve(1, 10, 10);
  reserve(2, 30, 4000);
  release(2);
  release(1);
  // A fresh display process after the last release.
  reserve(1, 50, 50);
  release(-1);
  return 0;
}

// The reservation asks for the size (and, for an image window, the cursor); graphics: as the
// screen plot device reserves its window.
int ask(bool graphics) {
  kx::xflags = graphics ? 4712 : 0;
  reserve(1, 0, 0);
  std::printf("xflags=%lld\n", static_cast<long long>(kx::xflags));
  release(1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "";
  if (scene == "roundtrip" || scene == "hold") return roundtrip(scene == "hold");
  if (scene == "chunks") return chunks();
  if (scene == "melt") {
    if (reserve(1, 64, 64).ierr == 0) release(1, 1);
    return 0;
  }
  if (scene == "fit") return fit();
  if (scene == "ask" || scene == "askgraphics") return ask(scene == "askgraphics");
  std::fprintf(stderr, "usage: kx_dispdrv roundtrip|chunks|fit|hold\n");
  return 2;
}
