// Where the labels of a shown window lie, and those that are cut: wider than their framed box,
// over another control or label, or past the window's edge.
#pragma once

#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <string>
#include <typeinfo>
#include <vector>

namespace wintest {

struct Shown {
    Fl_Widget* widget;
    int x, y, w, h;     // the widget's own box
    int lx, ly, lw, lh;  // where its label's text is drawn (lw 0: no label)
};

inline bool overlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// Every widget shown under `top` (the page itself may be hidden) with where its label's text lies.
inline void shownWidgets(Fl_Widget* w, Fl_Widget* top, std::vector<Shown>& out) {
    if (w != top && !w->visible()) return;
    Shown s{w, w->x(), w->y(), w->w(), w->h(), 0, 0, 0, 0};
    const char* text = w->label();
    if (text && *text && *text != '@' && w->labeltype() != FL_NO_LABEL && w != top) {
        const Fl_Align a = w->align();
        int lw = (a & FL_ALIGN_WRAP) ? w->w() : 0, lh = 0;
        fl_font(w->labelfont(), w->labelsize());
        fl_measure(text, lw, lh, 0);
        const bool group = w->as_group() != nullptr;
        const bool inside = (a & FL_ALIGN_INSIDE) || (!group && (a & 15) == 0);
        int lx = 0, ly = 0;
        if (inside) {
            int left = w->x() + Fl::box_dx(w->box()), room = w->w() - 2 * Fl::box_dx(w->box());
            // the toolkit's margin of 3 pixels either side of a left- or right-aligned label
            if (room > 11 && (a & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT))) {
                left += 3;
                room -= 6;
            }
            if (dynamic_cast<Fl_Light_Button*>(w)) {
                left += w->labelsize() + 6;
                room -= w->labelsize() + 6;
            }
            if (a & FL_ALIGN_WRAP) {   // wrapped within that room
                lw = room;
                lh = 0;
                fl_measure(text, lw, lh, 0);
            }
            lx = (a & FL_ALIGN_LEFT) ? left : (a & FL_ALIGN_RIGHT) ? left + room - lw : left + (room - lw) / 2;
            ly = (a & FL_ALIGN_TOP) ? w->y() : (a & FL_ALIGN_BOTTOM) ? w->y() + w->h() - lh : w->y() + (w->h() - lh) / 2;
        } else {
            lx = (a & FL_ALIGN_LEFT) ? w->x() - lw : (a & FL_ALIGN_RIGHT) ? w->x() + w->w() : w->x() + (w->w() - lw) / 2;
            ly = (a & FL_ALIGN_TOP) ? w->y() - lh : (a & FL_ALIGN_BOTTOM) || (a & 15) == 0 ? w->y() + w->h() : w->y() + (w->h() - lh) / 2;
            if ((a & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)) && (a & (FL_ALIGN_TOP | FL_ALIGN_BOTTOM))) {
                lx = (a & FL_ALIGN_LEFT) ? w->x() : w->x() + w->w() - lw;
            }
        }
        s.lx = lx, s.ly = ly, s.lw = lw, s.lh = lh;
    }
    out.push_back(s);
    if (Fl_Group* g = w->as_group()) {
        // a scroll draws only the children within its view
        auto* scroll = dynamic_cast<Fl_Scroll*>(g);
        int vx = 0, vy = 0, vw = 0, vh = 0;
        if (scroll) {
            vx = scroll->x() + Fl::box_dx(scroll->box());
            vy = scroll->y() + Fl::box_dy(scroll->box());
            vw = scroll->w() - Fl::box_dw(scroll->box());
            vh = scroll->h() - Fl::box_dh(scroll->box());
        }
        for (int i = 0; i < g->children(); ++i) {
            Fl_Widget* c = g->child(i);
            const bool bar = scroll && (c == &scroll->scrollbar || c == &scroll->hscrollbar);
            if (scroll && !bar && (c->x() < vx || c->y() < vy || c->x() + c->w() > vx + vw || c->y() + c->h() > vy + vh))
                continue;
            shownWidgets(c, top, out);
        }
    }
}

inline bool ancestor(Fl_Widget* a, Fl_Widget* b) {
    for (Fl_Widget* p = b; p; p = p->parent())
        if (p == a) return true;
    return false;
}

// The labels that cross their own framed box, another widget's box or label, or the window's edge.
inline std::vector<std::string> cutLabels(Fl_Widget* top, int windowW, int windowH) {
    std::vector<Shown> all;
    shownWidgets(top, top, all);
    std::vector<std::string> cut;
    for (const Shown& s : all) {
        if (auto* tabs = dynamic_cast<Fl_Tabs*>(s.widget); tabs && tabs->children() > 0 && tabRowWidth(tabs) > tabs->w())
            cut.push_back("the tabs from \"" + std::string(tabs->child(0)->label() ? tabs->child(0)->label() : "") +
                          "\" lie over each other");
        if (s.lw == 0) continue;
        const std::string text = s.widget->label();
        const std::string what = "\"" + text + "\"";
        const bool framed = s.widget->box() != FL_NO_BOX && s.widget->box() != FL_FLAT_BOX && !s.widget->as_group();
        const bool inside = overlap(s.lx, s.ly, s.lw, s.lh, s.x, s.y, s.w, s.h);
        const bool clipped = (s.widget->align() & FL_ALIGN_CLIP) && !s.widget->as_group();
        if ((framed || clipped) && inside && (s.lx < s.x || s.lx + s.lw > s.x + s.w - (clipped && (s.widget->align() & FL_ALIGN_LEFT) ? 3 : 0)))
            cut.push_back(what + " wider than its box");
        if (const int left = leftLabelRoom(s.widget); left > 0 && s.lw > left) cut.push_back(what + " wider than the room left of its widget");
        if (s.lx < 0 || s.ly < 0 || s.lx + s.lw > windowW || s.ly + s.lh > windowH) cut.push_back(what + " past the window");
        for (const Shown& o : all) {
            if (o.widget == s.widget || ancestor(o.widget, s.widget) || ancestor(s.widget, o.widget)) continue;
            // Frames and captions (boxes) lie under labels by design; a control does not.
            const bool box = !o.widget->as_group() && !dynamic_cast<Fl_Box*>(o.widget) && o.widget->box() != FL_NO_BOX;
            if (box && overlap(s.lx, s.ly, s.lw, s.lh, o.x, o.y, o.w, o.h))
                cut.push_back(what + " over " + (o.widget->label() ? "\"" + std::string(o.widget->label()) + "\"" : std::string("a ") + typeid(*o.widget).name()));
            else if (o.lw && &o < &s && overlap(s.lx, s.ly, s.lw, s.lh, o.lx, o.ly, o.lw, o.lh))
                cut.push_back(what + " over the label \"" + std::string(o.widget->label()) + "\"");
        }
    }
    return cut;
}

}  // namespace wintest
