// Test driver: the fx2fx dialogue alone. It runs the program's whole dialogue exactly as fx2fx does
// and then, in place of the conversion, names the import and export formats it settled on.
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fx2fx/fx2fx_start.h"

int main() {
    static kx::Fx2fxRun run;
    kx::fx2fx_dialogue(run);
    auto trimmed = [](const std::string& s) { return s.substr(0, static_cast<std::size_t>(kx::len_ch(s))); };
    kx::write_line(6, "Dialogue done: " + trimmed(run.name_import) + " to " + trimmed(run.name_export));
    kx::stop_process(0);
}
