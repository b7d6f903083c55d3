// The grey levels a result gallery shows on the tile of one location, read back from what the
// server has drawn (what a user sees), once the gallery's contrast has settled.
#pragma once

#include "../../shell/win_fixture.h"

#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

namespace wintest {

// Waits until the gallery has its tiles and no contrast switch or statistics pass is pending.
inline bool galleryAtRest(KorvexGallery* g) {
    return waitFor([g] {
        return g->ready && !g->tiles.empty() && !g->statisticsBusy && !Fl::has_timeout(KorvexGallery::setGlobalThread, g);
    });
}

// The spread (highest minus lowest grey level) of the part of the tile of `location` above its
// location number (the bottom 21 pixels), inside its frame; -1 when the gallery shows no tile of
// that location or the tile is too small to leave room above the number.
inline int tileSpread(KorvexGallery* g, int location) {
    KorvexGalleryPatch* tile = nullptr;
    for (auto* t : g->tiles)
        if (t->location == location && t->patch != nullptr) tile = t->patch;
    if (tile == nullptr || !tile->visible_r()) return -1;
    const int w = tile->w() - 4, h = tile->h() - 24;
    if (w < 1 || h < 1) return -1;
    Fl::flush();
    settle();
    g->window()->make_current();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    fl_read_image(rgb.data(), tile->x() + 2, tile->y() + 2, w, h);
    const auto [low, high] = std::minmax_element(rgb.begin(), rgb.end());
    return *high - *low;
}

}  // namespace wintest
