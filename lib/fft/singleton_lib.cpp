// The built-in mixed-radix transform.
#include "fft/singleton_lib.h"

#include "base/unx_io_lib.h"

namespace kx {

void singleton(std::span<double> /*a*/, std::span<double> /*b*/, const std::int64_t& /*ntot*/,
               const std::int64_t& n, const std::int64_t& /*nspan*/, const std::int64_t& /*isn*/,
               std::int64_t& ierr) {
  if (n < 2) return;
  write_empty(6);
  write_free(6, "**ERROR: The built-in mixed-radix transform is not available yet (SINGLETON)");
  ierr = 1;
}

}  // namespace kx
