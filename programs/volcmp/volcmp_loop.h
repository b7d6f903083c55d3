// volcmp: the comparison loop and the results. With the settings of the dialogue and the pairs,
// buffers and ranges of the set-up, every pair of locations is read, transformed, correlated and
// its curve of the chosen criterion written to the terminal, the CSV and the PLT file; then the
// files are named, everything is closed and the run ends.
#pragma once

#include "volcmp/volcmp_settings.h"

namespace kx {

// The comparisons and the results summary, with the files closed afterwards. Fatal errors end
// the program through errline; false when errline returned (inside the command shell).
bool volcmp_run_comparisons(VolcmpSettings& s);

// volcmp_run_comparisons, the closing advice of a GUI run, then korvex_return (" " in a GUI run,
// "PLOT" otherwise). Never returns.
void volcmp_comparison_loop(VolcmpSettings& s);

}  // namespace kx
