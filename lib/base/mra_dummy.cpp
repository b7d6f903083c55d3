// Placeholders and the common end of the fatal-signal handlers.
#include <unistd.h>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace kx {

void mra_cpu() {
  write_empty(6);
  write_free(6, "**ERROR: Non-functional dummy routine (MRA_CPU)");
  stop_process(1);
}

// Reached from signal handlers: only an async-signal-safe end is allowed here, so the process
// ends at once with status 1 (buffered output is not written, atexit handlers do not run).
void kx_sig_function() { _exit(1); }

}  // namespace kx
