// fx2fx: converts images, stacks and volumes between the suite's format and the formats of the field.
#include "fx2fx/fx2fx_convert.h"
#include "fx2fx/fx2fx_start.h"

int main() {
    static kx::Fx2fxRun run;  // large: not on the stack
    kx::fx2fx_dialogue(run);
    kx::fx2fx_conversion_run(run);
}
