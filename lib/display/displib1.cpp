// Reservation of the interactive display and of vector graphics.
#include "display/displib1.h"

#include "display/displib2.h"

#include <cstdio>

namespace kx {

DGRes d_g_res;

void resdisp(const std::int64_t& ndev, std::int64_t& nxpixel, std::int64_t& nypixel, std::int64_t& numgrey,
             std::int64_t& maxblk, std::int64_t& zoomdev, std::int64_t& lutdev, std::int64_t& graphdev,
             std::int64_t& color3dev, std::int64_t& windev, std::int64_t& pakdev, const std::int64_t& iwin,
             const std::int64_t& ixpos, const std::int64_t& iypos, const std::int64_t& iwh,
             const std::int64_t& iww, std::int64_t& ierr) {
  DispDevices& d = disp_module_devices;
  // The number indexes the size arrays, so a wrong one ends here, before the device state or the
  // other outputs are touched.
  if (iwin < 1 || iwin > 10) {
    std::printf(" \n **ERROR: Display window number %lld outside 1 to 10\n \n", static_cast<long long>(iwin));
    std::fflush(stdout);
    ierr = 1;
    return;
  }
  // The requested size and the device number must be in the shared state before id_resdisp: the
  // dispatch picks the device by ndev, and the size is read back from the same fields afterwards.
  d.nxpixel[iwin - 1] = nxpixel;
  d.nypixel[iwin - 1] = nypixel;
  d.ndev = ndev;
  id_resdisp(iwin, ixpos, iypos, iwh, iww, ierr);
  nxpixel = d.nxpixel[iwin - 1];
  nypixel = d.nypixel[iwin - 1];
  numgrey = d.numgrey;
  maxblk = d.maxblk;
  zoomdev = d.zoomdev;
  lutdev = d.lutdev;
  graphdev = d.graphdev;
  color3dev = d.color3dev;
  windev = d.windev;
  pakdev = d.pakdev;
}

void reldisp(const std::int64_t& iwin, std::int64_t& ierr) { id_reldisp(iwin, ierr); }

void exgraph(std::int64_t& ichan) { ig_exit(ichan); }

void exgraph(const std::int64_t& ichan) {
  // The copy takes whatever the device writes. Being non-const, it selects the other overload, so
  // this call does not recurse.
  std::int64_t channel = ichan;
  exgraph(channel);
}

}  // namespace kx
