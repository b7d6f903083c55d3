// volcmp's dialogue: what is compared and how (volcmp_dialogue in volcmp_settings.h), and the
// pieces of it that need no terminal.
#pragma once

#include <string_view>

#include "volcmp/volcmp_settings.h"

namespace kx {

// The run mode the first two program arguments choose: GUI_RUN (first argument, upper-cased,
// beginning "GUI_FSC" or "FSC_GUI") and THREED_OPERATION (false only for "2D_3D" "2D_IMAGE" or
// "MOD2D" "FRC", compared as passed).
void volcmp_mode_from_arguments(VolcmpSettings& s, std::string_view arg1, std::string_view arg2);

// Applies a mode answer (as the option routine returned it) to the settings. Returns false when
// it fits no curve family (the settings are then unchanged). anisotropic (out): the answer asks
// for anisotropic FSC directly ("ANI..." in volume mode); fsc (out): plain FSC was chosen.
bool volcmp_apply_mode_answer(VolcmpSettings& s, std::string_view answer, bool& anisotropic, bool& fsc);

// Applies a reference answer (III_REF_OPT in the information-in-images mode, REF_OPT else).
bool volcmp_apply_reference_answer(VolcmpSettings& s, std::string_view answer);

}  // namespace kx
