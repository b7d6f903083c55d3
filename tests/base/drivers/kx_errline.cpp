// Test driver for the fatal-error exit.
//   kx_errline NAME [plain|gui]
// Calls errline(NAME) (NAME may be empty or blank). In the mode "gui" the dialogue state is put
// into GUI wrapper mode first. When errline returns, the driver says so and ends with status 7.
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_state.h"

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "";
    const std::string mode = argc > 2 ? argv[2] : "plain";
    kx::uib4.gui_wrapper = mode == "gui";
    kx::errline(name);
    kx::write_line(6, "errline returned");
    kx::stop_process(7);
}
