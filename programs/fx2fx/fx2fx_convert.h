// The conversion run of fx2fx, after the dialogue: the history log, the list files, a check pass
// over all input files when there are several, and the conversion pass, which reads every object
// (image or volume) of every input file, prepares it (orientation, statistics, data-type
// conflicts) and writes it to the export file(s); then the result lines and the end of the run.
//
// Every error ends the run through the error exit: the export file left open is closed and, when
// this run created it, removed (a suite pair this run extended gets its counts back); the history
// log is kept when it names files already used; then the fatal-error exit with exit code 1.
#pragma once

#include <string>

#include "fx2fx/fx2fx_run.h"

namespace kx {

// Runs the conversion the dialogue decided; never returns.
[[noreturn]] void fx2fx_conversion_run(Fx2fxRun& run);

// The error exit of the conversion run (the messages have been written); never returns.
[[noreturn]] void fx2fx_conversion_error_exit();

}  // namespace kx
