/*
 * Draws and operates a tab set whose tabs run over as many rows as their labels need, with the
 * selected group below them. The tab positions are not stored: places() computes them from the
 * current width and labels, and drawing, hit testing and row counting start from it, so they agree
 * with each other. The groups themselves do hold a position, so layOutRows() has to run after
 * anything that changes the number of rows. The one state kept between events is whether the mouse
 * button went down in the rows.
 */
#include "shell/wrapped_tabs.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

namespace {

constexpr int kLabelRoom = 10;   // room beside a label inside its tab, as the toolkit's tabs give
constexpr int kBorder = 2;       // between two tabs, and the drop of a tab not selected

bool labelled(const Fl_Widget* w) { return w->label() && *w->label(); }

}  // namespace

WrappedTabs::WrappedTabs(int x, int y, int w, int h, const char* label) : Fl_Tabs(x, y, w, h, label) {}

// Without an open display no font can be measured, so a fixed height stands in. Otherwise a
// tallest font line of 16 gives 22, and one of 12 gives 18, raised to 20. The result is never
// zero, which rows() relies on when it divides by it.
int WrappedTabs::rowHeight() const {
    if (fl_display == nullptr) return 25;
    int tallest = 0;
    for (int i = 0; i < children(); ++i) {
        const Fl_Widget* tab = child(i);
        fl_font(tab->labelfont(), tab->labelsize());
        tallest = std::max(tallest, fl_height());
    }
    return std::max(tallest + 6, 20);
}

// With a width of 200 and a box border of 2, tabs run from 2 to 198. Labels of 80, 80 and 50 make
// tabs of 90, 90 and 60: the first two start at 2 and 94, the third would end at 246 and so starts
// a new row at 2.
std::vector<WrappedTabs::Place> WrappedTabs::places() const {
    std::vector<Place> out;
    const int left = Fl::box_dx(box());
    const int right = w() - Fl::box_dx(box());
    const int row = rowHeight();
    int x = left, y = 0;
    for (int i = 0; i < children(); ++i) {
        Fl_Widget* tab = child(i);
        int lw = 0, lh = 0;
        if (fl_display != nullptr && labelled(tab)) tab->measure_label(lw, lh);
        const int width = lw + kLabelRoom;
        // The test for x > left keeps a tab that is wider than the whole row on the row it starts;
        // without it such a tab would leave an empty row above itself.
        if (x > left && x + width > right) {
            x = left;
            y += row;
        }
        out.push_back({tab, x, y, width});
        x += width + kBorder;
    }
    return out;
}

int WrappedTabs::rows() const {
    const std::vector<Place> all = places();
    // The last tab is always in the lowest row: at y 44 with rows of 22 it gives 44 / 22 + 1 = 3.
    // No tabs still count as one row.
    return all.empty() ? 1 : all.back().y / rowHeight() + 1;
}

int WrappedTabs::rowsHeight() const { return rows() * rowHeight(); }

int WrappedTabs::widestRow() const {
    int widest = 0;
    for (const Place& p : places()) widest = std::max(widest, p.x + p.w + Fl::box_dx(box()));
    return widest;
}

void WrappedTabs::layOutRows() {
    const int top = y() + rowsHeight();
    // When the rows need more than the whole height, the groups get height 0 rather than a
    // negative one.
    const int height = std::max(y() + h() - top, 0);
    for (int i = 0; i < children(); ++i) {
        Fl_Widget* tab = child(i);
        if (tab->x() != x() || tab->y() != top || tab->w() != w() || tab->h() != height) tab->resize(x(), top, w(), height);
    }
    redraw();
}

void WrappedTabs::resize(int X, int Y, int W, int H) {
    // The base class goes first because layOutRows() reads the new position and size, and then
    // replaces whatever places the base gave the groups.
    Fl_Tabs::resize(X, Y, W, H);
    layOutRows();
}

bool WrappedTabs::tabBox(const Fl_Widget* child, int& X, int& Y, int& W, int& H) const {
    for (const Place& p : places())
        if (p.tab == child) {
            X = x() + p.x;
            Y = y() + p.y;
            W = p.w;
            H = rowHeight();
            return true;
        }
    return false;
}

// Right and bottom edges are exclusive, and the gap of kBorder between two tabs belongs to
// neither, so a point there gives null.
Fl_Widget* WrappedTabs::which(int ex, int ey) const {
    const int row = rowHeight();
    for (const Place& p : places())
        if (ex >= x() + p.x && ex < x() + p.x + p.w && ey >= y() + p.y && ey < y() + p.y + row) return p.tab;
    return nullptr;
}

int WrappedTabs::handle(int event) {
    switch (event) {
    case FL_PUSH:
        if (Fl::event_y() > y() + rowsHeight()) {   // the group below, as the toolkit's tabs split
            pressed_ = false;
            return Fl_Tabs::handle(event);
        }
        // Drags and releases follow the place of the press, not the pointer: one begun in the rows
        // stays here even when the pointer leaves them, and one begun below goes to the base class
        // throughout.
        pressed_ = true;
        [[fallthrough]];
    case FL_DRAG:
    case FL_RELEASE: {
        if (!pressed_) return Fl_Tabs::handle(event);
        Fl_Widget* tab = which(Fl::event_x(), Fl::event_y());
        if (event != FL_RELEASE) {
            if (tab != push()) {
                push(tab);
                redraw_tabs();
            }
            return 1;
        }
        pressed_ = false;
        push(nullptr);
        if (tab && Fl::visible_focus() && Fl::focus() != this) {
            Fl::focus(this);
            redraw_tabs();
        }
        // Selection happens on release, for the tab then under the pointer; letting go outside the
        // tabs selects nothing. value() tells whether the selection changed, and
        // FL_WHEN_NOT_CHANGED asks for the callback even if it did not.
        if (tab && (value(tab) || (when() & FL_WHEN_NOT_CHANGED))) {
            // The callback may delete this widget, so no member may be touched after it until the
            // tracker has confirmed that the widget still exists.
            Fl_Widget_Tracker alive(this);
            set_changed();
            do_callback();
            if (!alive.exists()) return 1;
        }
        Fl_Tooltip::current(tab);
        redraw_tabs();
        return 1;
    }
    case FL_MOVE: {
        const int handled = Fl_Group::handle(event);
        if (Fl::event_y() >= y() + rowsHeight()) return handled;
        Fl_Widget* tab = which(Fl::event_x(), Fl::event_y());
        // Between the tabs the tooltip of the whole set applies.
        if (!tab) tab = this;
        if (tab != Fl_Tooltip::current()) Fl_Tooltip::enter(tab);
        return handled;
    }
    default:
        return Fl_Tabs::handle(event);
    }
}

// The colour under the rows: a box drawn before the tabs that holds them (a pane's frame), else the
// nearest group around that draws a box.
Fl_Color WrappedTabs::rowsBackground(int& X, int& Y, int& W, int& H) {
    X = x(), Y = y(), W = w(), H = rowsHeight();
    if (Fl_Group* g = parent()) {
        // Siblings are drawn in child order, so the search runs backwards from this widget to find
        // the box painted last beneath it.
        for (int i = g->find(this); i-- > 0;) {
            Fl_Widget* o = g->child(i);
            if (o->visible() && o->box() != FL_NO_BOX && o->x() <= x() && o->y() <= y() &&
                o->x() + o->w() >= x() + w() && o->y() + o->h() >= y() + H) {
                // inside the box's frame, which stays as the box drew it
                const int left = std::max(X, o->x() + Fl::box_dx(o->box())), top = std::max(Y, o->y() + Fl::box_dy(o->box()));
                // box_dw counts both side borders, so taking off box_dx leaves the right one.
                const int right = std::min(X + W, o->x() + o->w() - (Fl::box_dw(o->box()) - Fl::box_dx(o->box())));
                // H is computed before Y is replaced, since it needs the old top: Y 50 and H 44
                // with a new top of 52 leave 42.
                W = std::max(right - left, 0), H = std::max(Y + H - top, 0), X = left, Y = top;
                return o->color();
            }
        }
    }
    for (Fl_Widget* p = parent(); p; p = p->parent())
        if (p->box() != FL_NO_BOX || p->as_window()) return p->color();
    return FL_BACKGROUND_COLOR;
}

void WrappedTabs::draw() {
    // tabs that came or went since the last layout take their rows before anything is drawn
    if (children() > 0 && child(0)->y() != y() + rowsHeight()) {
        layOutRows();
        damage(FL_DAMAGE_ALL);
    }
    Fl_Widget* shown = value();
    const int rowsH = rowsHeight();
    const int row = rowHeight();
    if (damage() & FL_DAMAGE_ALL) {
        const Fl_Color c = shown ? shown->color() : color();
        draw_box(box(), x(), y() + rowsH, w(), h() - rowsH, c);
        if (selection_color() != c) {
            fl_push_clip(x(), y() + rowsH, w(), kBorder);
            draw_box(box(), x(), y() + rowsH, w(), kBorder, selection_color());
            fl_pop_clip();
        }
        if (shown) draw_child(*shown);
    } else if (shown) {
        update_child(*shown);
    }
    // When only something inside the shown group changed, the rows are left as they are.
    if (!(damage() & (FL_DAMAGE_SCROLL | FL_DAMAGE_ALL))) return;
    int bx = 0, by = 0, bw = 0, bh = 0;
    fl_color(rowsBackground(bx, by, bw, bh));
    fl_rectf(bx, by, bw, bh);
    // This toolkit global makes "&" in a label underline the next character; it is put back at the
    // end so that other widgets' labels are not affected.
    const char shortcut = fl_draw_shortcut;
    fl_draw_shortcut = 1;
    const int dh = Fl::box_dh(box()), dy = Fl::box_dy(box());
    // With rows of 22 and a box whose dh is 4 and dy 2, the selected tab is clipped at 24 in the
    // last row, and every other tab at 22.
    const auto drawTab = [&](const Place& p) {
        Fl_Widget* tab = p.tab;
        const bool selected = tab == shown;
        const int X = x() + p.x, Y = y() + p.y;
        const int drop = selected ? 0 : kBorder;
        // the box runs on under its row's foot, so that the tab opens into what lies below (the
        // selected one of the last row into the frame of its group)
        fl_push_clip(X, Y, p.w, selected && p.y + row == rowsH ? row + dh - dy : row);
        const Fl_Boxtype b = tab == push() && !selected ? fl_down(box()) : box();
        draw_box(b, X, Y + drop, p.w, row + dh + 10 - drop, selected ? selection_color() : tab->selection_color());
        // draw_label() uses the widget's own label colour, so the selected tab borrows this set's
        // colour for the call and gets its own back.
        const Fl_Color own = tab->labelcolor();
        if (selected) tab->labelcolor(labelcolor());
        tab->draw_label(X, Y + drop, p.w, row - drop, FL_ALIGN_CENTER);
        tab->labelcolor(own);
        if (Fl::focus() == this && selected) draw_focus(box(), X, Y, p.w, row);
        fl_pop_clip();
    };
    const std::vector<Place> all = places();
    for (const Place& p : all)
        if (p.tab != shown) drawTab(p);
    for (const Place& p : all)
        if (p.tab == shown) drawTab(p);
    fl_draw_shortcut = shortcut;
}
