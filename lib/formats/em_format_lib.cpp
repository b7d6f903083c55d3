// The shared module record of the conversion program and the format families.
#include "formats/em_format_lib.h"

namespace kx {

Fx2fxModuleFormats fx2fx_module_formats;

}  // namespace kx
