// Drives the colour-table change, the saving of a window and the image selection on window 1,
// with the dialogue's answers on standard input.
//
//   kx_dispsave vlt WX WY LUTFILE X Y   a ramp (grey = column - 1) shown, change_vlt; then the
//                                       table intlut gives for position (X, Y) from LUTFILE
//   kx_dispsave save WX WY              a pattern shown, ask_save and saveimag
//   kx_dispsave savefail NAME LOC       saveimag of an unreserved window into NAME at LOC
//   kx_dispsave select WX WY NX NY SCALE NROWS NCOLS NSHOW NLAST FLAGS...
//                                       image selection on a page of images 1, 2, ...
// The display scenes print "ipc: shm=S sem=M child=C" once the window is reserved, what the
// routines return, and write the window's grey values (16-bit, line after line) to "window.raw".
#include "display/disp_lut.h"
#include "display/disp_save.h"
#include "display/disp_select.h"
#include "display/disp_vlt.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <unistd.h>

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
  int shm = 0, sem = 0, child = 0;
  kx::display_ipc_ids(shm, sem, child);
  std::printf("ipc: shm=%d sem=%d child=%d\n", shm, sem, child);
  std::printf("resdisp: ierr=%lld size=%lldx%lld grey=%lld maxblk=%lld\n", (long long)ierr, (long long)nx,
              (long long)ny, (long long)numgrey, (long long)maxblk);
  std::fflush(stdout);
  return ierr == 0;
}

std::vector<std::int16_t> read_window() {
  const i64 lines = kx::disp_module_devices.nxpixel[0], columns = kx::disp_module_devices.nypixel[0];
  std::vector<std::int16_t> all(static_cast<std::size_t>(lines * columns));
  for (i64 l = 1; l <= lines; l += 32) {
    const i64 n = std::min<i64>(32, lines - l + 1);
    i64 ierr = 0;
    kx::id_rwindow(l, 1, n, columns, false,
                   std::span<std::int16_t>(all).subspan(static_cast<std::size_t>((l - 1) * columns),
                                                        static_cast<std::size_t>(n * columns)),
                   1, ierr);
  }
  return all;
}

void dump_window() {
  const auto all = read_window();
  std::ofstream("window.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * 2));
}

// Every line l of the window gets value(l, c) in column c.
template <class F>
void show(F value) {
  const i64 lines = kx::disp_module_devices.nxpixel[0], columns = kx::disp_module_devices.nypixel[0];
  std::vector<std::int16_t> row(static_cast<std::size_t>(columns));
  for (i64 l = 1; l <= lines; ++l) {
    for (i64 c = 1; c <= columns; ++c) row[static_cast<std::size_t>(c - 1)] = static_cast<std::int16_t>(value(l, c));
    i64 ierr = 0;
    kx::id_wwindow(l, 1, 1, columns, false, row, 1, ierr);
  }
}

// Keeps the window shown until standard input ends (the test has looked at it), then releases it.
void release() {
  std::printf("hold\n");
  std::fflush(stdout);
  char chunk[256];
  while (::read(0, chunk, sizeof chunk) > 0) {
  }
  i64 ierr = 0;
  kx::reldisp(-1, ierr);
}

int vlt(char** a) {
  if (!reserve(std::stoll(a[0]), std::stoll(a[1]))) return 1;
  const i64 numgrey = kx::disp_module_devices.numgrey, columns = kx::disp_module_devices.nypixel[0];
  show([&](i64, i64 c) { return (c - 1) * numgrey / columns; });
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(columns * 40));
  i64 ierr = 0;
  kx::change_vlt(buffer, static_cast<i64>(buffer.size()), a[2], ierr);
  std::printf("change_vlt: ierr=%lld\n", (long long)ierr);
  kx::LutChannel r{}, g{}, b{}, ro{}, go{}, bo{};
  kx::getlut(r, g, b, a[2], ierr);
  kx::intlut_reset();
  kx::intlut(r, g, b, ro, go, bo, std::stoll(a[3]), std::stoll(a[4]), ierr);
  std::printf("table:");
  for (auto v : ro) std::printf(" %d", int(v));
  std::printf("\n");
  dump_window();
  release();
  return 0;
}

int save(char** a) {
  if (!reserve(std::stoll(a[0]), std::stoll(a[1]))) return 1;
  const i64 numgrey = kx::disp_module_devices.numgrey;
  show([&](i64 l, i64 c) { return (l * 7 + c * 3) % numgrey; });
  bool done = false;
  std::string file(200, ' '), title(80, ' ');
  i64 loc1 = 0, loc2 = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, ierr = 0;
  kx::ask_save(done, file, title, loc1, loc2, x0, y0, x1, y1, 1, ierr);
  std::printf("ask_save: done=%d rect=%lld,%lld,%lld,%lld loc=%lld,%lld ierr=%lld\n", int(done), (long long)x0,
              (long long)y0, (long long)x1, (long long)y1, (long long)loc1, (long long)loc2, (long long)ierr);
  // A second call with the same flag only turns it back.
  kx::ask_save(done, file, title, loc1, loc2, x0, y0, x1, y1, 1, ierr);
  std::printf("again: done=%d\n", int(done));
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(kx::disp_module_devices.maxblk));
  kx::saveimag(buffer, file, title, loc1, loc2, x0, y0, x1, y1, 1, ierr);
  std::printf("saveimag: ierr=%lld loc=%lld,%lld\n", (long long)ierr, (long long)loc1, (long long)loc2);
  std::fflush(stdout);
  dump_window();
  release();
  return 0;
}

int savefail(char** a) {
  kx::disp_module_devices.maxblk = 640000;
  std::vector<std::int16_t> buffer(640000);
  i64 loc1 = std::stoll(a[1]), loc2 = loc1, ierr = 0;
  kx::saveimag(buffer, a[0], "nothing", loc1, loc2, 1, 1, 10, 10, 2, ierr);
  std::printf("saveimag: ierr=%lld\n", (long long)ierr);
  return 0;
}

int select(int argc, char** a) {
  if (!reserve(std::stoll(a[0]), std::stoll(a[1]))) return 1;
  const i64 nx = std::stoll(a[2]), ny = std::stoll(a[3]);
  const double scale = std::stod(a[4]);
  const i64 nrows = std::stoll(a[5]), ncols = std::stoll(a[6]), nshow = std::stoll(a[7]), nlast = std::stoll(a[8]);
  std::vector<i64> flags;
  for (int i = 9; i < argc; ++i) flags.push_back(std::stoll(a[i]));
  show([&](i64, i64) { return 100; });
  bool cont = true;
  i64 ierr = 0;
  kx::disp_select_images(cont, nshow, flags, 1, nlast, nx, ny, scale, nrows, ncols, nrows * ncols, 1, 1, ierr);
  std::printf("select: cont=%d ierr=%lld flags=", int(cont), (long long)ierr);
  for (auto f : flags) std::printf(" %lld", (long long)f);
  std::printf("\n");
  std::fflush(stdout);
  dump_window();
  release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "";
  if (scene == "vlt" && argc == 7) return vlt(argv + 2);
  if (scene == "save" && argc == 4) return save(argv + 2);
  if (scene == "savefail" && argc == 4) return savefail(argv + 2);
  if (scene == "select" && argc >= 11) return select(argc - 2, argv + 2);
  std::fprintf(stderr, "kx_dispsave: unknown scene\n");
  return 2;
}
