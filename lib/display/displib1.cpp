// Reservation of the interactive display and of vector graphics.
#include "display/displib1.h"

namespace kx {

DGRes d_g_res;

void reldisp(const std::int64_t& iwin, std::int64_t& ierr) { id_reldisp(iwin, ierr); }

void id_reldisp(const std::int64_t& /*iwin*/, std::int64_t& /*ierr*/) {
  // Only the bookkeeping of a release: without a display process there is no window to close,
  // and the status stays what the caller had. The display subsystem adds the request itself.
  d_g_res.windows -= 1;
  if (d_g_res.windows <= 0) {
    d_g_res.display_reserved = false;
    d_g_res.graphics_reserved = false;
  }
}

void exgraph(std::int64_t& ichan) { ig_exit(ichan); }

void exgraph(const std::int64_t& ichan) {
  std::int64_t channel = ichan;
  exgraph(channel);
}

}  // namespace kx
