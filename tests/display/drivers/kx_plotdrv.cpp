// Test driver for the plot devices: a dialogue program that opens plot channel 1 on the device
// named by its first argument (the device asks its own questions), draws one scene and ends.
//
//   kx_plotdrv DEVICE SCENE
//
// Scenes: "empty" (nothing), "line" (one line from (1, 1) to the far corner of the plot area in
// device units), "pages" (a line, a clear, a point), "markers" (a cross, a square and a
// polyline in world coordinates), "hist" (a bar histogram plot with axes and texts), "merge" (a frame in colour 1 flushed, then two crossing
// lines in colour 2), "colour2" (two crossing lines in colour 2, a clear, the same lines again).
// "invpoint" draws the point (10, 20) in colour -1 twice. A third argument "hold" makes the
// driver print "PLOTDRV: drawn" with the display's shared objects and wait for SIGUSR1 after the scene (and, in "invpoint", after
// each point), so that the screen can be looked at.
// Once the channel is open, "PLOTDRV: AREA=LINESxCOLUMNS CHAR=WxH" gives the plot area and the
// character cell. After the end the line "PLOTDRV: NDEV=n ICHAN=c" is printed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_run.h"
#include "display/displib1.h"
#include "display/dl_x11c.h"
#include "display/graphlib.h"

namespace {

bool hold = false;
sigset_t usr1;

void held() {
  if (!hold) return;
  int shm = 0, sem = 0, child = 0;
  kx::display_ipc_ids(shm, sem, child);
  std::printf("PLOTDRV: drawn ipc: shm=%d sem=%d\n", shm, sem);
  std::fflush(stdout);
  int sig = 0;
  sigwait(&usr1, &sig);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  hold = argc > 3 && std::string(argv[3]) == "hold";
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);
  bool accumulate = false, interactive = false;
  std::int64_t itin = 5, itout = 6;
  std::string source(512, ' ');
  kx::startuib("Plot test", accumulate, itin, itout, "plotdrv:plottest", source, interactive);

  std::int64_t ndev = std::atoll(argv[1]), ichan = 1, ixpos = 0, iypos = 0, iwh = 0, iww = 0;
  std::int64_t idevword = 0;
  bool windev = false;
  kx::initgraf(ndev, ichan, ixpos, iypos, iwh, iww, idevword, windev);
  const std::string scene = argv[2];
  const std::int64_t c = ichan;
  if (ichan != 0 && kx::ig_com.ndev != 0) {
    kx::setmode(0, 1, c);
    std::int64_t hx = kx::graph.ihighx[1], hy = kx::graph.ihighy[1];
    std::printf("PLOTDRV: AREA=%lldx%lld CHAR=%lldx%lld\n", static_cast<long long>(hx), static_cast<long long>(hy),
                static_cast<long long>(kx::graph.ixcharw[1]), static_cast<long long>(kx::graph.iycharw[1]));
    if (scene == "line" || scene == "pages") {
      std::int64_t a = 1, b = 1;
      kx::drawaline(a, b, hx, hy, c);
    }
    if (scene == "pages") {
      kx::clrwind(c);
      kx::drawapoint(10, 20, c);
    }
    if (scene == "markers") {
      kx::defworld(0, 0.0, 0.0, 10.0, 10.0, c);
      kx::drawcross(2.0, 2.0, 2, c);
      std::int64_t a = 30, b = 30, d = 34, e = 36;
      kx::drawasquare(a, b, d, e, c);
      std::vector<double> x = {5.0, 8.0, 8.0}, y = {5.0, 5.0, 9.0};
      kx::drawpoly(x, y, 3, c);
    }
    if (scene == "hist") {
      std::vector<double> x = {3, 8, 5, 1, 6}, y = {10, 20, 30, 40, 50};
      double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
      std::int64_t ierr = 0;
      kx::disp_hist(x, y, 5, "HISTOGRAM", "POSITION", "COUNT", ymin, ymax, xmin, xmax, true, 100, c,
                    ierr);
    }
    if (scene == "merge") {
      kx::border(1, c);
      std::int64_t chan = c;
      kx::ig_flush(chan);
      kx::setmode(0, 2, c);
      std::int64_t a = 10, b = 5, d = 10, e = 40;
      kx::drawaline(a, b, d, e, c);
      a = 3; b = 20; d = 30; e = 20;
      kx::drawaline(a, b, d, e, c);
    }
    if (scene == "colour2") {
      kx::setmode(0, 2, c);
      for (int page = 0; page < 2; ++page) {
        if (page == 1) kx::clrwind(c);
        std::int64_t a = 10, b = 5, d = 10, e = 40;
        kx::drawaline(a, b, d, e, c);
        a = 3; b = 20; d = 30; e = 20;
        kx::drawaline(a, b, d, e, c);
      }
    }
    if (scene == "invpoint") {
      kx::setmode(0, -1, c);
      kx::drawapoint(10, 20, c);
      held();
      kx::drawapoint(10, 20, c);
    }
    held();
    kx::exgraph(ichan);
  }
  kx::enduib();
  kx::write_line(6, "PLOTDRV: NDEV=" + std::to_string(kx::ig_com.ndev) + " ICHAN=" + std::to_string(ichan));
  kx::stop_process(0);
}
