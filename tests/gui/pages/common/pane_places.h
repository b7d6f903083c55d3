// The places of a pane's widgets, for the window tests that make a page's window smaller and
// larger again: every widget's rectangle under a group, and the shown ones that reach out of a box.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include <array>
#include <map>
#include <string>

namespace panetest {

using Places = std::map<const Fl_Widget*, std::array<int, 4>>;

inline void placesUnder(const Fl_Group* g, Places& out) {
    for (int i = 0; i < g->children(); ++i) {
        const Fl_Widget* w = g->child(i);
        out[w] = {w->x(), w->y(), w->w(), w->h()};
        if (const Fl_Group* inner = const_cast<Fl_Widget*>(w)->as_group()) placesUnder(inner, out);
    }
}

inline Places placesUnder(const Fl_Group* g) {
    Places out;
    placesUnder(g, out);
    return out;
}

// The widgets shown under `g` (each itself and its groups up to `g` visible) that do not lie
// within x0 <= x, x + w <= x1, y0 <= y, y + h <= y1, one line each.
inline std::string shownOutside(const Fl_Group* g, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int i = 0; i < g->children(); ++i) {
        const Fl_Widget* w = g->child(i);
        if (!w->visible()) continue;
        if (w->x() < x0 || w->y() < y0 || w->x() + w->w() > x1 || w->y() + w->h() > y1)
            out += std::string(w->label() ? w->label() : "(no label)") + " at " + std::to_string(w->x()) + "," +
                   std::to_string(w->y()) + "," + std::to_string(w->w()) + "," + std::to_string(w->h()) + "\n";
        if (const Fl_Group* inner = const_cast<Fl_Widget*>(w)->as_group()) out += shownOutside(inner, x0, y0, x1, y1);
    }
    return out;
}

}  // namespace panetest
