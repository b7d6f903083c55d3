#include "pages/common/label_overruns.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace {

// Where a label box draws its text as the toolkit does (the frame's inset and, for a label at the
// left or the right, its margin of 3 pixels), and how far the text reaches.
struct LabelPlace {
    int x, y, w, h;   // the room the label is drawn in
    int textW;        // the text's width
};

bool overrunning(const Fl_Widget* w, LabelPlace& p) {
    const char* text = w->label();
    if (!text || !*text || *text == '@' || w->labeltype() != FL_NORMAL_LABEL) return false;
    if (w->box() != FL_NO_BOX || !dynamic_cast<const Fl_Box*>(w)) return false;
    const Fl_Align a = w->align();
    if (!(a & FL_ALIGN_INSIDE) || !(a & FL_ALIGN_LEFT) || (a & (FL_ALIGN_RIGHT | FL_ALIGN_CLIP | FL_ALIGN_WRAP)))
        return false;
    p.x = w->x() + Fl::box_dx(w->box());
    p.y = w->y() + Fl::box_dy(w->box());
    p.w = w->w() - Fl::box_dw(w->box());
    p.h = w->h() - Fl::box_dh(w->box());
    if (p.w > 11) {
        p.x += 3;
        p.w -= 6;
    }
    int tw = 0, th = 0;
    fl_font(w->labelfont(), w->labelsize());
    fl_measure(text, tw, th, 0);
    p.textW = tw;
    return p.x + tw > w->x() + w->w();
}

void drawIn(Fl_Group* g) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (!c->visible()) continue;
        if (Fl_Group* inner = c->as_group()) {
            if (!inner->as_window()) drawIn(inner);
            continue;
        }
        // A box drawn in this pass has drawn its text itself, within the same clip.
        if (fl_not_clipped(c->x(), c->y(), c->w(), c->h())) continue;
        LabelPlace p{};
        if (!overrunning(c, p)) continue;
        const int right = c->x() + c->w();
        if (!fl_not_clipped(right, c->y(), p.x + p.textW - right, c->h())) continue;
        // drawn in a room as wide as the text: the toolkit leaves out an inside label whose room
        // lies outside the clip (the text's left edge is the same)
        c->draw_label(p.x, p.y, std::max(p.w, p.textW), p.h, c->align());
    }
}

}  // namespace

void drawLabelOverruns(Fl_Group* group, bool drawnWhole) {
    if (!group || !drawnWhole) return;
    drawIn(group);
}
