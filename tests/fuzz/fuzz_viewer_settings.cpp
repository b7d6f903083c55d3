// Fuzz target: the settings file. The input is the user's settings file: the font size, the paper
// tiles' size are taken from it as the start page and the papers list take them, and each stays
// within what a screen can show; the same bytes are read as a start picture's header.
#include <cstdlib>
#include <string>

#include "fuzz_viewer_support.h"
#include "project/papers.h"
#include "shell/picture_file.h"
#include "shell/settings.h"
#include "shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool home = ::setenv("HOME", kx_fuzz_viewer::directory().c_str(), 1) == 0;
    if (!home) std::abort();
    kx_fuzz_viewer::writeInput(".korvex_gui_settings", data, size);
    bool fromSetting = false;
    const int font = startupFontSize(readValueFromGuiSettings("FONTSIZE: "), 1920, 1200, fromSetting);
    if (font <= 0 || font > 1200) std::abort();
    const std::string icons = readValueFromGuiSettings("PDF_ICON_SIZE: ");
    for (int count : {0, 1, 7, 1000}) {
        const auto [w, h] = paperTileSize(count, 1540, icons);
        if (w < 1 || h < 1 || w > 4096 || h > 4096) std::abort();
    }
    // the start picture's header, read before a picture is decoded: the input as a picture file
    const std::string path = kx_fuzz_viewer::writeInput("in.pic", data, size);
    (void)pictureHeaderSize(path);
    return 0;
}
