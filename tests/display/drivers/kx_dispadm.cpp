// Drives the display administration on window 1 and dumps what the window then shows.
//
//   kx_dispadm cells NUMGREY                      the cells of the codes 0 to 127, one line each
//   kx_dispadm text                               texts along lines and down columns, a title
//   kx_dispadm inc FILE NX NY DMIN DMAX WX WY IXORIG IYORIG
//                                                 the image of FILE (NX x NY doubles) shown at the
//                                                 origin in a window of WX x WY
//   kx_dispadm tile WX WY NX NY COUNT IFIRST IPAGE BACK
//                                                 COUNT images of NX x NY placed in a window of
//                                                 WX x WY (no display needed but for a cursor)
// The display scenes reserve window 1, print what the routines leave in their arguments, write
// the window's grey values (16-bit, line after line) to "window.raw" and release the display.
#include "display/disp_admin.h"
#include "display/disp_text.h"
#include "display/displib1.h"
#include "display/displib2.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using i64 = std::int64_t;

bool reserve(i64 lines, i64 columns) {
  i64 nx = lines, ny = columns, numgrey = 0, maxblk = 0, zoom = 0, lut = 0, graph = 0, color3 = 0, win = 0, pak = 0,
      ierr = 0;
  kx::resdisp(1, nx, ny, numgrey, maxblk, zoom, lut, graph, color3, win, pak, 1, 1, 1, lines, columns, ierr);
  std::printf("resdisp: ierr=%lld size=%lldx%lld grey=%lld\n", (long long)ierr, (long long)nx, (long long)ny,
              (long long)numgrey);
  std::fflush(stdout);
  return ierr == 0;
}

void dump_window() {
  const i64 lines = kx::disp_module_devices.nxpixel[0], columns = kx::disp_module_devices.nypixel[0];
  std::vector<std::int16_t> all(static_cast<std::size_t>(lines * columns));
  const i64 step = 32;
  for (i64 l = 1; l <= lines; l += step) {
    const i64 n = std::min(step, lines - l + 1);
    i64 ierr = 0;
    kx::id_rwindow(l, 1, n, columns, false,
                   std::span<std::int16_t>(all).subspan(static_cast<std::size_t>((l - 1) * columns),
                                                        static_cast<std::size_t>(n * columns)),
                   1, ierr);
    if (ierr != 0) std::printf("rwindow: ierr=%lld at line %lld\n", (long long)ierr, (long long)l);
  }
  std::ofstream("window.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * 2));
}

void release() {
  i64 ierr = 0;
  kx::reldisp(-1, ierr);
}

void said(const char* what, i64 ix, i64 iy, i64 ierr) {
  std::printf("%s: ix=%lld iy=%lld ierr=%lld\n", what, (long long)ix, (long long)iy, (long long)ierr);
  std::fflush(stdout);
}

int text() {
  if (!reserve(512, 512)) return 1;
  i64 ix = 100, iy = 20, ierr = 0;
  kx::wrthchar("AB", 2, ix, iy, false, 1, ierr);
  said("left", ix, iy, ierr);
  ix = 200, iy = 100;
  kx::wrthchar("Hello, world!", 5, ix, iy, true, 1, ierr);
  said("right", ix, iy, ierr);
  ix = 50, iy = 300;
  kx::wrtvchar("XYZ", 3, ix, iy, true, 1, ierr);
  said("down", ix, iy, ierr);
  ix = 150, iy = 400;
  kx::wrtvchar("q?", 2, ix, iy, false, 1, ierr);
  said("up", ix, iy, ierr);
  ix = 300, iy = 501;
  kx::wrthchar("#$%", 3, ix, iy, true, 1, ierr);  // the third starts beyond column 512
  said("edge", ix, iy, ierr);
  std::string title = "   Title 7  ";
  kx::disp_title(title, 1, 512, ierr);
  std::printf("title: [%s] ierr=%lld\n", title.c_str(), (long long)ierr);
  dump_window();
  release();
  return 0;
}

int inc(char** a) {
  const std::string file = a[0];
  const i64 nx = std::stoll(a[1]), ny = std::stoll(a[2]);
  const double dmin = std::stod(a[3]), dmax = std::stod(a[4]);
  const i64 wx = std::stoll(a[5]), wy = std::stoll(a[6]);
  i64 ixorig = std::stoll(a[7]), iyorig = std::stoll(a[8]);
  std::vector<double> image(static_cast<std::size_t>(nx * ny));
  std::ifstream(file, std::ios::binary)
      .read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size() * sizeof(double)));
  kx::Idat h;
  kx::put_idat_img_size_2d(h, nx, ny);
  kx::put_idat_statistics(h, 0, 0, dmin, dmax);
  if (!reserve(wx, wy)) return 1;
  double scale = 0;
  i64 ierr = 0;
  kx::inc_display(0, image, h, 1, ixorig, iyorig, true, scale, ierr);
  std::printf("inc_display: scale=%.6f ierr=%lld origin=%lld,%lld\n", scale, (long long)ierr, (long long)ixorig,
              (long long)iyorig);
  dump_window();
  release();
  return 0;
}

int tile(char** a) {
  kx::disp_module_devices.nxpixel[0] = std::stoll(a[0]);
  kx::disp_module_devices.nypixel[0] = std::stoll(a[1]);
  const i64 nx = std::stoll(a[2]), ny = std::stoll(a[3]), count = std::stoll(a[4]), ifirst = std::stoll(a[5]);
  i64 ipage = std::stoll(a[6]), iprev = 0, ixpos = 1, iypos = 1, igrant = 1, istat = 0;
  const bool back = std::string(a[7]) == "1";
  bool cont = false, newstart = false;
  for (i64 icur = ifirst; icur < ifirst + count; ++icur) {
    i64 cur = icur;
    kx::screen_adminstration(cont, newstart, ixpos, iypos, nx, ny, cur, ifirst, ipage, iprev, igrant, back, istat);
    std::printf("image %lld: at %lld,%lld istat=%lld page=%lld cur=%lld prev=%lld\n", (long long)icur,
                (long long)ixpos, (long long)iypos, (long long)istat, (long long)ipage, (long long)cur,
                (long long)iprev);
    std::fflush(stdout);
    if (istat != 0) break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "";
  if (scene == "cells" && argc == 3) {
    kx::disp_module_devices.numgrey = std::stoll(argv[2]);
    std::array<std::int16_t, 54> m{};
    for (int code = 0; code < 128; ++code) {
      kx::create_character(static_cast<char>(code), m);
      std::printf("%d", code);
      for (auto v : m) std::printf(" %d", v);
      std::printf("\n");
    }
    return 0;
  }
  if (scene == "text") return text();
  if (scene == "tile" && argc == 10) return tile(argv + 2);
  if (scene == "inc" && argc == 11) return inc(argv + 2);
  std::fprintf(stderr, "kx_dispadm: unknown scene\n");
  return 2;
}
