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
//   kx_dispdrv window2     as roundtrip, in window 2 (no window 1 reserved)
//   kx_dispdrv again       windows 1, 2 and 1 again; window 2 released; an image into window 1
//   kx_dispdrv pidkey      as roundtrip, with a segment keyed by the driver's process id in place
//   kx_dispdrv released    window 1 reserved and released, then waits for a line
//   kx_dispdrv textunit    a line on a text unit and one on standard output left in their buffers,
//                          window 1 reserved, an image; waits for a line, then a second image
// A further argument "nochld" ignores SIGCHLD first (as the wait for a changed file does); "own"
// installs a SIGTERM handler of the driver's own that prints "own handler" and ends with 3.
// While a display process runs, "ipc: shm=S sem=M child=C" names its shared objects.
#include "base/unx_io_lib.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <csignal>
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
  if (kx::display_process_running()) {
    int shm = 0, sem = 0, child = 0;
    kx::display_ipc_ids(shm, sem, child);
    std::printf("ipc: shm=%d sem=%d child=%d\n", shm, sem, child);
  }
  std::fflush(stdout);
  return r;
}

void release(std::int64_t w, std::int64_t ierr = 0) {
  kx::reldisp(w, ierr);
  std::printf("reldisp %lld: ierr=%lld windows=%lld reserved=%d running=%d\n", static_cast<long long>(w),
              static_cast<long long>(ierr), static_cast<long long>(kx::d_g_res.windows),
              kx::d_g_res.display_reserved ? 1 : 0, kx::display_process_running() ? 1 : 0);
  std::fflush(stdout);
}

void wait_for_line() {
  std::string line;
  std::getline(std::cin, line);
}

std::vector<std::int16_t> ramp() {
  std::vector<std::int16_t> values(20);
  for (int i = 0; i < 20; ++i) values[i] = static_cast<std::int16_t>(i * 12);
  values[19] = 300;  // beyond the grey levels: shown as the brightest
  return values;
}

std::int64_t write_ramp(std::int64_t w) {
  std::vector<std::int16_t> values = ramp();
  std::int64_t ierr = 0;
  kx::id_wwindow(2, 3, 4, 5, false, values, w, ierr);
  std::printf("wwindow: ierr=%lld\n", static_cast<long long>(ierr));
  std::fflush(stdout);
  return ierr;
}

void read_ramp(std::int64_t w) {
  std::vector<std::int16_t> back(20, -1);
  std::int64_t ierr = 0;
  kx::id_rwindow(2, 3, 4, 5, false, back, w, ierr);
  std::printf("rwindow: ierr=%lld values=", static_cast<long long>(ierr));
  for (auto v : back) std::printf(" %d", v);
  std::printf("\n");
  std::fflush(stdout);
}

// Window 1 again while window 2 is open: the same display process, still two windows.
int again() {
  reserve(1, 40, 60);
  reserve(2, 30, 30);
  reserve(1, 40, 60);
  std::printf("open windows: %lld\n", static_cast<long long>(kx::display_window_count()));
  release(2);
  std::printf("open windows: %lld\n", static_cast<long long>(kx::display_window_count()));
  write_ramp(1);
  read_ramp(1);
  release(1);
  return 0;
}

// Text on a unit and on standard output still in their buffers when the display process starts.
int textunit() {
  std::int64_t unit = 40, ierr = 0;
  kx::open_text(unit, "unit.txt", "UNKNOWN", false, false, ierr);
  if (ierr != 0) return 1;
  kx::write_line(unit, "line of the text unit");
  std::printf("line of the print-out\n");
  if (reserve(1, 40, 60).ierr != 0) return 0;
  write_ramp(1);
  wait_for_line();
  write_ramp(1);
  kx::close_unit(unit);
  return 0;
}

void own_handler(int) {
  const char text[] = "own handler\n";
  if (write(1, text, sizeof text - 1) < 0) _exit(4);
  _exit(3);
}

int roundtrip(bool hold, std::int64_t w = 1) {
  if (reserve(w, 40, 60).ierr != 0) return 0;
  if (write_ramp(w) != 0) return 0;
  read_ramp(w);
  if (hold) wait_for_line();
  release(w);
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
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "nochld") {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGCHLD, &ignore, nullptr);
    } else if (option == "own") {
      std::signal(SIGTERM, own_handler);
    }
  }
  if (scene == "roundtrip" || scene == "hold") return roundtrip(scene == "hold");
  if (scene == "window2") return roundtrip(false, 2);
  if (scene == "again") return again();
  if (scene == "textunit") return textunit();
  if (scene == "released") {
    reserve(1, 40, 60);
    release(1);
    std::printf("released\n");
    std::fflush(stdout);
    wait_for_line();
    return 0;
  }
  if (scene == "pidkey") {
    // A segment that another holder keyed with this process's id.
    const int id = shmget(static_cast<key_t>(getpid()), 4096, IPC_CREAT | IPC_EXCL | 0600);
    std::printf("own segment: %s\n", id >= 0 ? "made" : "not made");
    roundtrip(false);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    return 0;
  }
  if (scene == "chunks") return chunks();
  if (scene == "melt") {
    if (reserve(1, 64, 64).ierr == 0) release(1, 1);
    return 0;
  }
  if (scene == "fit") return fit();
  if (scene == "ask" || scene == "askgraphics") return ask(scene == "askgraphics");
  std::fprintf(stderr, "usage: kx_dispdrv roundtrip|window2|chunks|melt|fit|ask|askgraphics|hold|again|pidkey|released|textunit\n");
  return 2;
}
