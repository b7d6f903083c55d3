// The RGB TIFF export check of the conversion dialogue.
#include "formats/em_rgb_check.h"

#include "dialogue/uiblib.h"

namespace kx {

// Lets an export name pass by returning early, or else prints a numbered error box and leaves the
// decision on asking again to uib_error, so the caller must look at ask_again afterwards.
void check_rgb_export(const std::string& name_export, const bool& imexport_2d_mult, const std::string& code,
                      bool& ask_again) {
    // compare works on names shorter than two characters too; they simply differ.
    if (name_export.compare(0, 2, "RG") != 0) {
        ask_again = false;
        return;
    }
    if (imexport_2d_mult) return;
    uib_write_bline();
    uib_write_bline();
    static constexpr const char* kLines[] = {
        "**ERROR: RGB_TIFF is not an allowed export option",
        "         for the given import object.",
        "         To create a RGB_TIFF file one needs at",
        "         least three images, which are not available",
        "         in the given import format options.",
    };
    std::int64_t i = 0;
    for (const char* line : kLines) uib_write_itout(line, ++i, 5, "ERROR");
    uib_write_bline();
    uib_error(ask_again, code);
}

}  // namespace kx
