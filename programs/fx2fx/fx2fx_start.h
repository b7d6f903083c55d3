// The start of fx2fx and its whole dialogue: the mode word, the banner and every question that
// fixes one conversion, up to the end of the dialogue (enduib).
#pragma once

#include "fx2fx/fx2fx_run.h"

namespace kx {

// Clears the run state and runs the dialogue into it. In the front end's question-record mode
// and in pure recording mode the program ends inside (enduib); a refused answer that cannot be
// asked again ends it through the error exit.
void fx2fx_dialogue(Fx2fxRun& run);

}  // namespace kx
