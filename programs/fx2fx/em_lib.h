// The import and export format checks of the conversion dialogue.
#pragma once

#include <cstdint>

#include "fx2fx_run.h"

namespace kx {

// Right after the import format answer: refuses a format the mode cannot use, runs the variant
// choosers, takes over the format's capability record and settles the shape of the input.
// ierr: 0 accepted; 1 refused or the arrangement question failed; 2 ask the format again; 3 the
// format does not fit the mode (MODE_IS_2D / MODE_IS_3D already switched): ask 2D or 3D again.
void check_import(Fx2fxRun& run, std::int64_t& ierr);

// Right after the export format answer: the same for the export; ierr 0 accepted, 1 the
// arrangement question failed, 2 ask the format again.
void check_export(Fx2fxRun& run, std::int64_t& ierr);

}  // namespace kx
