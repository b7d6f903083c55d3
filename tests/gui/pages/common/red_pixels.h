// Whether a window shows red (an MSA mask's outline, colour 88) near a point, read back from what
// the server has drawn.
#pragma once

#include "../../shell/win_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <vector>

namespace wintest {

// A red pixel within two pixels of window point (x, y), after the pending drawing is done.
inline bool redNear(Fl_Window* window, int x, int y) {
    Fl::flush();
    settle();
    window->make_current();
    std::vector<unsigned char> rgb(5 * 5 * 3);
    fl_read_image(rgb.data(), x - 2, y - 2, 5, 5);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] > 200 && rgb[i + 1] < 80 && rgb[i + 2] < 80) return true;
    return false;
}

}  // namespace wintest
