// The layout every mode's pages show a user: the main window built as korvex_gui builds it, each
// page of the mode shown in turn with each tab of its panes, at the full size and at the size the
// window is fitted to on a 1366 x 768 work area. A page fails on a label that does not fit the room
// its widget or its alignment gives it, on a label over a widget of its own or another group, on a
// number field too narrow for the value it shows, on two visible widgets of one group that lie over
// each other, on a tile text of a gallery past its tile or over another, and on a pane that shows
// nothing. The cases the pages mean are listed with their reasons. The pages are looked at as first
// shown and again with the results of their runs (galleries, volume counters, result tabs), at the
// suite's font settings 14 and 18.
#include "../shell/win_fixture.h"
#include "main_window_fixture.h"

#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/pages.h"
#include "app/startup.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "pages/corrpick/corrpick_page.h"
#include "pages/corrpick/refprep_page.h"
#include "pages/ctf/correct_ctf_page.h"
#include "pages/ctf/prepare_ctf_page.h"
#include "pages/import/camera_page.h"
#include "pages/movie/alignment_page.h"
#include "pages/movie/prepare_page.h"
#include "pages/picking/interactive_page.h"
#include "pages/mra/mra_page.h"
#include "pages/msa/msa_page.h"
#include "pages/msa1/msa1_page.h"
#include "pages/particles/references_page.h"
#include "pages/picking/modulation_page.h"
#include "pages/startup3d/select_page.h"
#include "store/project_file.h"
#include "pages/refine3d/refine_page.h"
#include "pages/startup3d/startup_page.h"
#include "shell/navigation.h"
#include "../viewers/pair_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cxxabi.h>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>
#include <unistd.h>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool meets(const Rect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool within(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
};

std::string text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

Rect rectOf(const Fl_Widget* w) { return {w->x(), w->y(), w->w(), w->h()}; }

std::string className(const Fl_Widget* w) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(*w).name();
}

// A widget as the findings name it: its label, else its class and its place among the page's
// children (the same at every size and in every mode that builds the page).
std::string nameOf(const Fl_Widget* w, const Fl_Widget* page) {
    if (w->label() && *w->label()) {
        std::string text = w->label();
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (text.size() > 48) text = text.substr(0, 45) + "...";
        return "\"" + text + "\"";
    }
    std::string path;
    for (const Fl_Widget* c = w; c && c != page && c->parent(); c = c->parent())
        path = "/" + std::to_string(c->parent()->find(c)) + path;
    return className(w) + " " + (path.empty() ? "/" : path);
}

bool hasText(const Fl_Widget* w) {
    const char* text = w->label();
    return text && *text && *text != '@' && w->labeltype() == FL_NORMAL_LABEL;
}

// The size the label is drawn in: the fitted buttons draw a label too wide for them smaller.
int drawnSize(Fl_Widget* w) {
    if (auto* b = dynamic_cast<FittedButton*>(w)) return b->drawnLabelSize();
    if (auto* b = dynamic_cast<FittedToggleButton*>(w)) return b->drawnLabelSize();
    if (auto* b = dynamic_cast<FittedMenuButton*>(w)) return b->drawnLabelSize();
    return w->labelsize();
}

void measure(Fl_Widget* w, int& lw, int& lh, int wrapAt) {
    fl_font(w->labelfont(), drawnSize(w));
    const char shortcut = fl_draw_shortcut;
    fl_draw_shortcut = 1;   // a "&" letter is drawn underlined, not as a character
    lw = wrapAt;
    lh = 0;
    fl_measure(w->label(), lw, lh, 0);
    fl_draw_shortcut = shortcut;
}

// Whether the widget draws a label without an inside flag in its own middle (the toolkit's buttons,
// boxes and groups do; an input or a valuator then draws none).
bool drawsCentreLabel(Fl_Widget* w) {
    return w->as_group() || dynamic_cast<Fl_Button*>(w) || dynamic_cast<Fl_Box*>(w) || dynamic_cast<Fl_Menu_Button*>(w);
}

struct Label {
    Rect at;          // where the text lies
    bool outside = false;
};

// Where a visible widget's label is drawn, as its group draws a label outside the widget; false
// when it draws none.
bool labelOf(Fl_Widget* w, Label& label) {
    if (!hasText(w) || !w->parent() || dynamic_cast<Fl_Tabs*>(w->parent())) return false;
    const Fl_Align a = w->align();
    if ((a & FL_ALIGN_INSIDE) || (a & 15) == 0) {
        if (!drawsCentreLabel(w)) return false;
        // a check or light button wraps its label within the room its mark leaves
        const int mark = dynamic_cast<Fl_Light_Button*>(w) ? w->labelsize() + 6 : 0;
        int lw = 0, lh = 0;
        measure(w, lw, lh, (a & FL_ALIGN_WRAP) ? std::max(w->w() - Fl::box_dw(w->box()) - 6 - mark, 1) : 0);
        const int x = (a & FL_ALIGN_LEFT) ? w->x() + Fl::box_dx(w->box()) + 3
                      : (a & FL_ALIGN_RIGHT) ? w->x() + w->w() - Fl::box_dx(w->box()) - 3 - lw
                                             : w->x() + (w->w() - lw) / 2;
        const int y = (a & FL_ALIGN_TOP) ? w->y() + Fl::box_dy(w->box())
                      : (a & FL_ALIGN_BOTTOM) ? w->y() + w->h() - Fl::box_dy(w->box()) - lh
                                              : w->y() + (w->h() - lh) / 2;
        label = {{x, y, lw, lh}, false};
        return true;
    }
    // Outside: the group gives the label a box beside the widget (as the toolkit's
    // draw_outside_label does) and the text is aligned in it, running on past it when too wide.
    Fl_Group* g = w->parent();
    const int gx = g->as_window() ? 0 : g->x(), gy = g->as_window() ? 0 : g->y();
    int X = w->x(), Y = w->y(), W = w->w(), H = w->h();
    int in = a & 15;   // the alignment inside that box
    switch (in) {
    case FL_ALIGN_LEFT_TOP: in = FL_ALIGN_TOP | FL_ALIGN_RIGHT; X = gx; W = w->x() - X - 3; break;
    case FL_ALIGN_LEFT_BOTTOM: in = FL_ALIGN_BOTTOM | FL_ALIGN_RIGHT; X = gx; W = w->x() - X - 3; break;
    case FL_ALIGN_RIGHT_TOP: in = FL_ALIGN_TOP | FL_ALIGN_LEFT; X = X + W + 3; W = gx + g->w() - X; break;
    case FL_ALIGN_RIGHT_BOTTOM: in = FL_ALIGN_BOTTOM | FL_ALIGN_LEFT; X = X + W + 3; W = gx + g->w() - X; break;
    default:
        if (in & FL_ALIGN_TOP) {
            in ^= FL_ALIGN_TOP | FL_ALIGN_BOTTOM;
            Y = gy;
            H = w->y() - Y;
        } else if (in & FL_ALIGN_BOTTOM) {
            in ^= FL_ALIGN_TOP | FL_ALIGN_BOTTOM;
            Y = Y + H;
            H = gy + g->h() - Y;
        } else if (in & FL_ALIGN_LEFT) {
            in ^= FL_ALIGN_LEFT | FL_ALIGN_RIGHT;
            X = gx;
            W = w->x() - X - 3;
        } else {
            in ^= FL_ALIGN_LEFT | FL_ALIGN_RIGHT;
            X = X + W + 3;
            W = gx + g->w() - X;
        }
    }
    int lw = 0, lh = 0;
    measure(w, lw, lh, (a & FL_ALIGN_WRAP) ? std::max(W, 1) : 0);
    const int x = (in & FL_ALIGN_LEFT) ? X : (in & FL_ALIGN_RIGHT) ? X + W - lw : X + (W - lw) / 2;
    const int y = (in & FL_ALIGN_TOP) ? Y : (in & FL_ALIGN_BOTTOM) ? Y + H - lh : Y + (H - lh) / 2;
    label = {{x, y, lw, lh}, true};
    return true;
}

// The text of a number field and the room its box leaves for it; false for any other widget (a
// text field scrolls its text, a file name is longer than its field by nature). A spinner is a
// number field whatever its text field's type: the checked spinners take every key into a plain
// text field and read the number from it.
bool numberField(Fl_Widget* w, const char*& text, Fl_Font& font, int& size, int& room) {
    const Fl_Input_* input = nullptr;
    if (auto* v = dynamic_cast<Fl_Value_Input*>(w)) input = &v->input;
    else if (auto* s = dynamic_cast<Fl_Spinner*>(w); s && s->children() > 0) input = dynamic_cast<Fl_Input_*>(s->child(0));
    else if (auto* i = dynamic_cast<Fl_Input*>(w); i && (i->input_type() == FL_FLOAT_INPUT || i->input_type() == FL_INT_INPUT) &&
                                                   !dynamic_cast<Fl_Spinner*>(i->parent()))
        input = i;
    if (!input) return false;
    text = input->value();
    font = input->textfont();
    size = input->textsize();
    room = input->w() - Fl::box_dw(input->box()) - 2;
    return text && *text;
}

// What a group's own drawing covers of the room its children are laid in: a framed group (a pane)
// keeps its children's labels inside its frame; one without a frame lends them the room of its own
// group.
Rect roomOf(Fl_Group* g) {
    if (g->as_window()) return {0, 0, g->w(), g->h()};
    if (g->box() == FL_NO_BOX && g->parent() && !dynamic_cast<const Fl_Tabs*>(g->parent()) &&
        !dynamic_cast<const Fl_Wizard*>(g->parent()))
        return roomOf(g->parent());
    return {g->x() + Fl::box_dx(g->box()), g->y() + Fl::box_dy(g->box()), g->w() - Fl::box_dw(g->box()),
            g->h() - Fl::box_dh(g->box())};
}

struct Finding {
    std::string key;      // the same at each size: the page, what is wrong and the widgets' names
    std::string detail;   // the measures at this size
};

// A caption box (a box without a frame of its own) lies under nothing: text over it is the
// caption's own business, checked as a label.
bool frameless(const Fl_Widget* w) {
    return dynamic_cast<const Fl_Box*>(w) && (w->box() == FL_NO_BOX || w->box() == FL_FLAT_BOX);
}


// What a widget draws over its group: a widget without a box of its own (a caption, a radio or
// check button) its mark and its text; a group without a box what its shown children draw; any
// other widget its whole box.
bool frameOnly(Fl_Boxtype b) {
    switch (b) {
    case FL_UP_FRAME: case FL_DOWN_FRAME: case FL_THIN_UP_FRAME: case FL_THIN_DOWN_FRAME: case FL_ENGRAVED_FRAME:
    case FL_EMBOSSED_FRAME: case FL_BORDER_FRAME: return true;
    default: return false;
    }
}

void drawnParts(Fl_Widget* w, std::vector<Rect>& out) {
    if (!w->visible()) return;
    // A frame draws its border alone; a picture box its picture.
    if (dynamic_cast<Fl_Box*>(w) && frameOnly(w->box())) {
        const int d = std::max(Fl::box_dx(w->box()), 1);
        out.push_back({w->x(), w->y(), w->w(), d});
        out.push_back({w->x(), w->y() + w->h() - d, w->w(), d});
        out.push_back({w->x(), w->y(), d, w->h()});
        out.push_back({w->x() + w->w() - d, w->y(), d, w->h()});
        Label l;
        if (labelOf(w, l) && !l.outside) out.push_back(l.at);
        return;
    }
    if (dynamic_cast<Fl_Box*>(w) && w->box() == FL_NO_BOX && w->image()) {
        out.push_back(rectOf(w));
        return;
    }
    if (w->box() == FL_NO_BOX && !w->as_window() && !dynamic_cast<Fl_Tabs*>(w)) {
        if (Fl_Group* g = w->as_group()) {
            for (int i = 0; i < g->children(); ++i) {
                drawnParts(g->child(i), out);
                Label l;
                if (labelOf(g->child(i), l) && l.outside && g->child(i)->visible()) out.push_back(l.at);
            }
            Label l;
            if (labelOf(w, l) && !l.outside) out.push_back(l.at);
            return;
        }
        Label l;
        const bool text = labelOf(w, l) && !l.outside;
        if (dynamic_cast<Fl_Box*>(w)) {
            if (text) out.push_back(l.at);
            return;
        }
        if (dynamic_cast<Fl_Light_Button*>(w)) {
            const int right = text ? std::max(l.at.x + l.at.w, w->x() + w->labelsize() + 6) : w->x() + w->labelsize() + 6;
            out.push_back({w->x(), w->y(), std::min(right, w->x() + w->w()) - w->x(), w->h()});
            if (text && l.at.x + l.at.w > w->x() + w->w()) out.push_back(l.at);
            return;
        }
    }
    out.push_back(rectOf(w));
}

bool drawnOver(Fl_Widget* a, Fl_Widget* b) {
    std::vector<Rect> pa, pb;
    drawnParts(a, pa);
    drawnParts(b, pb);
    for (const Rect& ra : pa)
        for (const Rect& rb : pb)
            if (ra.meets(rb)) return true;
    return false;
}

// A box drawn before the widgets it holds (a frame or panel behind them) hides none of them: all
// the later widget draws over it lies inside it.
bool backdrop(Fl_Group* g, Fl_Widget* box, Fl_Widget* over) {
    if (!dynamic_cast<Fl_Box*>(box) || g->find(box) > g->find(over)) return false;
    std::vector<Rect> parts;
    drawnParts(over, parts);
    for (const Rect& r : parts)
        if (r.meets(rectOf(box)) && !r.within(rectOf(box))) return false;
    return true;
}

// The gallery whose tile area holds the group, or null: its tiles are checked as tiles.
KorvexGallery* galleryOfTiles(Fl_Group* g) {
    if (!g->parent() || !g->parent()->parent()) return nullptr;
    auto* gallery = dynamic_cast<KorvexGallery*>(g->parent()->parent());
    return gallery && g->parent() == gallery->tileArea ? gallery : nullptr;
}

// The tiles of a gallery page: each tile's frame comes before what is drawn in it (the picture,
// the mark, the location number and the header labels along its foot). Each text of a tile lies
// within its tile and over no other text of the tile.
void checkTiles(Fl_Group* g, KorvexGallery* gallery, Fl_Widget* page, const std::string& where, std::vector<Finding>& out) {
    const std::string name = nameOf(gallery, page);
    bool past = false, over = false;
    Rect tile;
    std::vector<std::pair<Rect, std::string>> texts;   // of the current tile
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (!w->visible()) continue;
        if (dynamic_cast<Fl_Box*>(w) && w->box() == FL_THIN_UP_FRAME) {
            tile = rectOf(w);
            texts.clear();
            continue;
        }
        Label l;
        if (w->labelcolor() == FL_GREEN || !labelOf(w, l)) continue;   // the mark is a glyph of its own corner
        const std::string detail = "\"" + std::string(w->label()) + "\" " + text(l.at) + " in tile " + text(tile) +
                                   " at size " + std::to_string(w->labelsize());
        if (!past && !l.at.within(tile)) {
            out.push_back({where + "a tile label of " + name + " past its tile", detail});
            past = true;
        }
        for (const auto& [r, t] : texts)
            if (!over && r.meets(l.at)) {
                out.push_back({where + "tile labels of " + name + " over each other", t + " and " + detail});
                over = true;
            }
        texts.emplace_back(l.at, detail);
    }
}

// A shown widget drawing more than a caption (no group, no frameless box) outside group `own`
// under the rectangle, other than `self` and a box that holds the whole rectangle (a backdrop).
Fl_Widget* leafUnder(Fl_Widget* w, const Rect& r, Fl_Group* own, Fl_Widget* self) {
    if (!w->visible() || w == own || w == self) return nullptr;
    if (Fl_Group* g = w->as_group()) {
        if (g->as_window() && g != self->window()) return nullptr;
        for (int i = 0; i < g->children(); ++i)
            if (Fl_Widget* o = leafUnder(g->child(i), r, own, self)) return o;
        return nullptr;
    }
    if (frameless(w) || (dynamic_cast<Fl_Box*>(w) && r.within(rectOf(w)))) return nullptr;
    std::vector<Rect> parts;
    drawnParts(w, parts);
    for (const Rect& p : parts)
        if (p.meets(r)) return w;
    return nullptr;
}

// Whether `w` lies in a place group `o` keeps free for it: a shown, empty group inside `o` (a
// gallery's spare place in its control bar, where a page lays its volume counter).
bool keptPlace(Fl_Widget* o, Fl_Widget* w) {
    Fl_Group* g = o->as_group();
    if (!g || !o->visible()) return false;
    if (g->children() == 0 && o->parent()) return rectOf(w).within(rectOf(o));
    for (int i = 0; i < g->children(); ++i)
        if (g->child(i)->as_group() && keptPlace(g->child(i), w)) return true;
    return false;
}

void checkGroup(Fl_Group* g, Fl_Widget* page, const std::string& where, std::vector<Finding>& out) {
    if (KorvexGallery* gallery = galleryOfTiles(g)) {
        checkTiles(g, gallery, page, where, out);
        return;
    }
    std::vector<Fl_Widget*> shown;
    for (int i = 0; i < g->children(); ++i)
        if (g->child(i)->visible()) shown.push_back(g->child(i));
    const bool tabs = dynamic_cast<Fl_Tabs*>(g) != nullptr;
    if (tabs && !shown.empty()) {
        if (const int row = tabRowWidth(static_cast<Fl_Tabs*>(g)); row > g->w())
            out.push_back({where + "the tabs of " + nameOf(shown[0], page) + " wider than their row",
                           std::to_string(row) + " > " + std::to_string(g->w())});
        // A tab's label read at the user's font: two sizes smaller at most, never below 12.
        const int least = std::max(12, FL_NORMAL_SIZE - 2);
        for (int i = 0; i < g->children(); ++i)
            if (Fl_Widget* tab = g->child(i); hasText(tab) && tab->labelsize() < least)
                out.push_back({where + "the tab " + nameOf(tab, page) + " too small to read",
                               "size " + std::to_string(tab->labelsize()) + " < " + std::to_string(least)});
    }
    // Visible siblings over each other.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (rectOf(shown[i]).meets(rectOf(shown[j])) && !backdrop(g, shown[i], shown[j]) &&
                !keptPlace(shown[i], shown[j]) && !keptPlace(shown[j], shown[i]) && drawnOver(shown[i], shown[j]))
                out.push_back({where + nameOf(shown[i], page) + " and " + nameOf(shown[j], page) + " overlap",
                               className(shown[i]) + " " + text(rectOf(shown[i])) + " and " + className(shown[j]) + " " +
                                   text(rectOf(shown[j]))});
    // Labels: inside the room their widget gives them, outside within their group's room and over
    // no other widget or label of the group.
    const Rect room = roomOf(g);
    std::vector<std::pair<Fl_Widget*, Label>> labels;
    for (Fl_Widget* w : shown) {
        Label l;
        if (labelOf(w, l)) labels.emplace_back(w, l);
    }
    for (Fl_Widget* w : shown) {
        const char* value = nullptr;
        Fl_Font font = 0;
        int size = 0, room = 0;
        if (!numberField(w, value, font, size, room)) continue;
        fl_font(font, size);
        if (const int width = static_cast<int>(fl_width(value) + 0.5); width > room)
            out.push_back({where + "the value of " + nameOf(w, page) + " wider than its field",
                           "\"" + std::string(value) + "\" " + std::to_string(width) + " in " + std::to_string(room)});
    }
    for (auto& [w, l] : labels) {
        const std::string name = nameOf(w, page);
        const std::string size = std::to_string(l.at.w) + " x " + std::to_string(l.at.h);
        // A box drawn before the widgets laid over it: its text is hidden by them wholly or not at all.
        if (!l.outside && dynamic_cast<Fl_Box*>(w) && w->box() != FL_NO_BOX && w->box() != FL_FLAT_BOX) {
            bool cut = false;
            for (int i = g->find(w) + 1; i < g->children() && !cut; ++i) {
                if (!g->child(i)->visible()) continue;
                std::vector<Rect> parts;
                drawnParts(g->child(i), parts);
                const bool hides = std::any_of(parts.begin(), parts.end(), [&](const Rect& r) { return l.at.within(r); });
                cut = !hides && std::any_of(parts.begin(), parts.end(), [&](const Rect& r) { return r.meets(l.at); });
                if (cut) out.push_back({where + name + " partly under " + nameOf(g->child(i), page), size});
            }
        }
        if (!l.outside) {
            const int inside = w->as_group() ? w->w() - Fl::box_dw(w->box()) : insideLabelRoom(w);
            if (inside > 0 && l.at.w > inside)
                out.push_back({where + name + " wider than its widget", size + " in " + std::to_string(inside)});
            else if ((w->align() & FL_ALIGN_WRAP) && l.at.h > w->h() - Fl::box_dh(w->box()))
                out.push_back({where + name + " taller than its widget", size + " in " + std::to_string(w->h())});
            // A group draws its own label first: what it holds is drawn over it.
            if (Fl_Group* holder = w->as_group(); holder && !dynamic_cast<Fl_Tabs*>(holder))
                for (int i = 0; i < holder->children(); ++i) {
                    std::vector<Rect> parts;
                    drawnParts(holder->child(i), parts);
                    if (std::any_of(parts.begin(), parts.end(), [&](const Rect& r) { return r.meets(l.at); })) {
                        out.push_back({where + name + " under " + nameOf(holder->child(i), page), size});
                        break;
                    }
                }
            continue;
        }
        if (!l.at.within(room))
            out.push_back({where + name + " past its group's edge",
                           size + " at " + std::to_string(l.at.x) + "," + std::to_string(l.at.y)});
        for (Fl_Widget* o : shown) {
            if (o == w || frameless(o) || !l.at.meets(rectOf(o)) || (backdrop(g, o, w) && l.at.within(rectOf(o)))) continue;
            if (keptPlace(o, w)) {   // over what the group holds around the place
                if (Fl_Widget* under = leafUnder(o, l.at, nullptr, w))
                    out.push_back({where + name + " over " + nameOf(under, page), size + " over " + text(rectOf(under))});
                continue;
            }
            out.push_back({where + name + " over " + nameOf(o, page), size});
        }
        for (auto& [o, ol] : labels)
            if (o != w && l.at.meets(ol.at) && (ol.outside || !l.at.meets(rectOf(w))))
                out.push_back({where + name + " over the label " + nameOf(o, page), size});
        // A label that leaves its group's own rectangle (a group without a frame lends it the
        // room around) lies over no widget of the groups around either.
        if (!g->as_window() && !l.at.within(rectOf(g)))
            if (Fl_Widget* o = leafUnder(page, l.at, g, w))
                out.push_back({where + name + " over " + nameOf(o, page), size + " over " + text(rectOf(o))});
    }
    for (Fl_Widget* w : shown)
        if (Fl_Group* child = w->as_group(); child && !child->as_window()) checkGroup(child, page, where, out);
}

// Whether a widget shows something: a visible widget that is no plain group, or a plain group
// holding one.
bool showsSomething(Fl_Widget* w) {
    if (!w->visible()) return false;
    Fl_Group* g = w->as_group();
    if (!g || typeid(*g) != typeid(Fl_Group)) return true;
    if (hasText(g)) return true;
    for (int i = 0; i < g->children(); ++i)
        if (showsSomething(g->child(i))) return true;
    return false;
}

void collectTabs(Fl_Widget* w, std::vector<Fl_Tabs*>& out) {
    if (auto* t = dynamic_cast<Fl_Tabs*>(w)) out.push_back(t);
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) collectTabs(g->child(i), out);
}

// The intended cases: a mode ("" for all), a page (-1 for all), a size (0 for both) and the
// finding's key with the page's head left off, each with its reason.
struct Allowed {
    const char* mode;
    int page;
    int width;
    const char* key;
    const char* reason;
};

const Allowed kAllowed[] = {
    {"", 21, 0, "pane Left shows nothing", "Refine it all is a page without contents: its panes are empty groups"},
    {"", 21, 0, "pane Middle shows nothing", "Refine it all is a page without contents: its panes are empty groups"},
    {"", 21, 0, "pane Right shows nothing", "Refine it all is a page without contents: its panes are empty groups"},
    {"", 24, 0, "pane Left shows nothing", "Export from KORVEX is a page without contents: three empty panes"},
    {"", 24, 0, "pane Middle shows nothing", "Export from KORVEX is a page without contents: three empty panes"},
    {"", 24, 0, "pane Right shows nothing", "Export from KORVEX is a page without contents: three empty panes"},
    {"", 18, 0, "\"Yes\" and KorvexSpinner /0/1/21/3 overlap",
     "MSA refinement page, file pane: the parallel-mode radios (25 high at y 420) and \"Number of nodes:\" "
     "(y 440) are placed so by the page; the radios' marks and texts end above the spinner"},
    {"", 18, 0, "\"No\" and KorvexSpinner /0/1/21/3 overlap", "as \"Yes\" above"},
    {"", 20, 0, "\"Yes\" and KorvexSpinner /0/1/10/3 overlap",
     "MSA of aligned particles, file pane: the parallel-mode radios (y 270, 25 high) and \"Number of nodes:\" "
     "(y 290) are placed so by the page"},
    {"", 20, 0, "\"No\" and KorvexSpinner /0/1/10/3 overlap", "as \"Yes\" above"},
};

using mainwindow_test::threeDWords;
using mainwindow_test::writeStack;

class LayoutTest : public mainwindow_test::MainWindowTest {
protected:
    static void dump(Fl_Widget* w, Fl_Widget* page, int depth) {
        std::printf("%*s%s %s [%d,%d,%d,%d]%s box=%d align=%d size=%d\n", depth * 2, "", className(w).c_str(), nameOf(w, page).c_str(), w->x(), w->y(), w->w(), w->h(),
                    w->visible() ? "" : " hidden", int(w->box()), int(w->align()), w->labelsize());
        if (Fl_Group* g = w->as_group())
            for (int i = 0; i < g->children(); ++i) dump(g->child(i), page, depth + 1);
    }
    // The findings of the shown page n, with every tab of its panes shown in turn.
    // The pointer put beside the window: the buttons a pane shows only under the pointer (the
    // print-out's Zoom and Save over its lower corners, a display's Save) are not what the page
    // lays out, and where the server's pointer happens to be is no part of the check.
    static void pointerAway() {
        const int x = iWindow->x_root() + iWindow->w() < screenWidth() ? screenWidth() - 1 : 0;
        const int y = iWindow->y_root() + iWindow->h() < screenHeight() ? screenHeight() - 1 : 0;
        XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, x, y);
        XSync(fl_display, False);
        waitFor([] { return Fl::belowmouse() == nullptr; }, 2);
        settle();
    }
    void checkPage(int n, std::vector<Finding>& out) {
        Fl_Widget* page = iWizard->child(n);
        iWizard->value(page);
        pointerAway();
        if (const char* d = std::getenv("KX_LAYOUT_DUMP"); d && std::atoi(d) == n) dump(page, page, 0);
        // The page as a user sees it, on request: <folder>/<mode>_<page>_<width>.ppm.
        if (const char* folder = std::getenv("KX_LAYOUT_PICTURES"); folder && *folder)
            writeWindowPicture(iWindow, std::string(folder) + "/" + (mode_.empty() ? "guided" : mode_.substr(1)) + "_" +
                                            std::to_string(n) + "_" + std::to_string(iWindow->w()) + ".ppm");
        const std::string where = "page " + std::to_string(n) + ": ";
        const auto checkShown = [&] {
            checkGroup(page->as_group(), page, where, out);
            static const char* const kPane[] = {"Left", "Middle", "Right"};
            for (int k = 0; k < 3; ++k) {
                Fl_Group* pane = pagePanes[n][k];
                if (pane && !showsSomething(pane)) out.push_back({where + "pane " + kPane[k] + " shows nothing", ""});
            }
        };
        checkShown();
        std::vector<Fl_Tabs*> tabs;
        collectTabs(page, tabs);
        for (Fl_Tabs* t : tabs) {
            // the tabs a user can reach (a group the page hides holds them, or the tabs around them)
            if (!clickTabsTo(t) || !t->visible_r()) continue;
            Fl_Widget* before = t->value();
            for (int i = 0; i < t->children(); ++i) {
                Fl_Widget* c = t->child(i);
                if (c == before) continue;
                // clicked as a user clicks its tab
                if (!clickTab(t, c)) {
                    out.push_back({where + "tab \"" + std::string(c->label() ? c->label() : "") + "\" cannot be clicked", ""});
                    continue;
                }
                settle();
                checkShown();
            }
            if (before && t->value() != before && !clickTab(t, before))
                out.push_back({where + "a tab cannot be clicked back", ""});
            settle();
        }
    }

    // The findings no listed case means, one line each; the cases met go into `used`.
    static std::string unexpected(const std::map<std::string, std::string>& found, const std::string& mode, int width,
                                  int height, std::set<const Allowed*>& used) {
        std::string faults;
        for (const auto& [key, detail] : found) {
            const Allowed* allowed = nullptr;
            for (const Allowed& a : kAllowed) {
                const std::string head = a.page < 0 ? "" : "page " + std::to_string(a.page) + ": ";
                if ((*a.mode == '\0' || mode == a.mode) && (a.width == 0 || a.width == width) &&
                    (a.page < 0 ? key.find(std::string(": ") + a.key) != std::string::npos : key == head + a.key))
                    allowed = &a;
            }
            if (allowed) {
                used.insert(allowed);
                continue;
            }
            faults += (mode.empty() ? std::string("guided") : mode) + " " + std::to_string(width) + "x" +
                      std::to_string(height) + " " + key + (detail.empty() ? "" : " (" + detail + ")") + "\n";
        }
        return faults;
    }

};

// The faults not mended yet (kOpen, below the states of the runs): whether a finding of the check
// of the pages as first shown (or after their runs) at this font and width is one of them, noted in
// `seen` and named in the output the first time; and the cases of one check no longer met.
struct Open;
bool openCase(bool firstShown, int font, int width, const std::string& key, std::set<const Open*>& seen);
std::string mendedCases(bool firstShown, const std::set<const Open*>& seen);

TEST_F(LayoutTest, EveryPageOfEveryModeFitsAtFullSizeAndOnASmallScreen) {
    const auto started = std::chrono::steady_clock::now();
    std::set<const Allowed*> used;
    std::set<const Open*> seen;
    std::string faults;
    for (const int font : {14, 18})
    for (const std::string mode : {"", "-movie", "-camera", "-command", "-emx", "-fsc"}) {
        SCOPED_TRACE("font " + std::to_string(font) + ", " + (mode.empty() ? "guided" : mode));
        setFont(font);
        start(mode);
        if (HasFatalFailure()) return;
        std::vector<int> pages;
        for (int n = 0; n < kWizardPages; ++n)
            if (pageBuilt(takuMask, n)) pages.push_back(n);
        for (const auto& [width, height] : {std::pair{1540, 900}, std::pair{1260, 740}}) {
            if (iWindow->w() != width || iWindow->h() != height) iWindow->resize(iWindow->x(), iWindow->y(), width, height);
            ASSERT_TRUE(waitDrawn(iWindow));
            std::map<std::string, std::string> found;   // key -> detail, once each
            for (int n : pages) {
                std::vector<Finding> page;
                checkPage(n, page);
                for (auto& f : page)
                    if (!openCase(true, font, width, f.key, seen)) found.emplace(f.key, f.detail);
            }
            iWizard->value(iWizard->child(0));
            settle();
            const std::string more = unexpected(found, mode, width, height, used);
            if (!more.empty()) faults += "font " + std::to_string(font) + ":\n" + more;
        }
        tearDownMainWindow();
    }
    EXPECT_TRUE(faults.empty()) << faults;
    for (const Allowed& a : kAllowed) EXPECT_TRUE(used.count(&a)) << "no longer met: page " << a.page << ": " << a.key;
    const std::string mended = mendedCases(true, seen);
    EXPECT_TRUE(mended.empty()) << mended;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // kept with the results for whoever watches the suite's time; a bound here would fail the
    // check on a busy machine, not on a page that does not fit
    RecordProperty("seconds", std::to_string(seconds));
}

// A pair of `count` images of side x side (`sections` to a volume) with a blob that moves by image
// and the given header words.
// The pages with the results of their runs: korvex_gui in the guided mode at the suite's font
// setting, each page run with the stand-ins in a working directory of its own inputs, then looked
// at as above (every tab of its panes, at both sizes), galleries with their tiles.
class LayoutRunsTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        useTheStandins();
    }
    // Each state after a run, named for the report.
    struct State {
        int page;
        const char* what;
        std::function<void(LayoutRunsTest&)> make;
    };
    static const std::vector<State>& states();
};

const std::vector<LayoutRunsTest::State>& LayoutRunsTest::states() {
    static const std::vector<State> all = {
        {3, "camera statistics measured on all micrographs and corrected",
         [](LayoutRunsTest& t) {
             writeStack("cammics", 8, 16);
             t.name(cameraCorrectionLeftBox->inputMicrograph, "cammics");
             auto* middle = cameraCorrectionMiddleBox;
             clickThroughWindow(middle->measureAndCorrect3Button);
             ASSERT_TRUE(t.run(middle->calculateStatisticsButton)) << t.alerted();
             clickThroughWindow(middle->findCameraStatistics1Button);
             t.dialogs_.answers = {1};   // "Continue anyway" with fewer micrographs than a camera's statistics want
             ASSERT_TRUE(t.run(middle->cameraCorrectionRunButton)) << t.alerted();
         }},
        {4, "movies aligned and their frames summed",
         [](LayoutRunsTest& t) {
             writeStack("movies", 6, 32, 1, {{74, 3}, {75, 20}, {76, 10}});   // three frames a movie, the particle sizes known
             t.name(korvexMovieAlignmentLeftBox->inputMicrograph, "movies");
             auto* middle = korvexMovieAlignmentMiddleBox;
             ASSERT_TRUE(t.run(middle->runAlignmentButton)) << t.alerted();
             ASSERT_TRUE(t.run(middle->runSumMovieButton)) << t.alerted();
         }},
        {5, "micrographs prepared",
         [](LayoutRunsTest& t) {
             writeStack("premics", 3, 48, 1, {{68, 20240601}, {74, 1}});
             t.name(prepareMicrographLeftBox->InputMicrograph, "premics");
             ASSERT_TRUE(t.run(prepareMicrographMiddleBox->returnButton)) << t.alerted();
         }},
        {7, "CTF found and corrected on prepared amplitudes, all micrographs kept",
         [](LayoutRunsTest& t) {
             const std::map<int, std::uint32_t> microscope = {
                 {101, pair_fixture::realBits(300000.f)}, {102, pair_fixture::realBits(2.7f)},
                 {103, pair_fixture::realBits(3.4f)},    {123, pair_fixture::realBits(5.f)},
                 {124, pair_fixture::realBits(100.f)}};
             writeStack("ctfamps", 4, 32, 1, microscope);
             writeStack("ctfmicsin", 4, 32, 1, microscope);
             auto* middle = correctCTFMiddleBox;
             clickThroughWindow(middle->fileOptionButton_3);
             t.name(correctCTFLeftBox->inputAmplitude, "ctfamps");
             t.name(correctCTFLeftBox->inputMicrograph, "ctfmicsin");
             ASSERT_TRUE(t.run(middle->runAllButton)) << t.alerted();
             ASSERT_TRUE(t.run(correctCTFRightBox->useAllButton)) << t.alerted();
             // Then micrographs of movie frames named: the frames to sum take their rows.
             std::map<int, std::uint32_t> movies = microscope;
             movies[74] = 3;
             writeStack("ctfmovies", 12, 32, 1, movies);
             t.name(correctCTFLeftBox->inputMicrograph, "ctfmovies");
             ASSERT_TRUE(correctCTFMiddleBox->sumMovieFramesGroup->visible());
         }},
        {8, "modulation search, extraction and polishing",
         [](LayoutRunsTest& t) {
             writeStack("modmics", 3, 96, 1, {{75, 20}, {76, 10}, {77, 0}, {78, 0}});
             t.name(pickParticlesLeftBox->inputMicrographFile, "modmics");
             clickThroughWindow(pickParticlesMiddleBox->findParticlesButton_3);   // on all micrographs
             ASSERT_TRUE(t.run(pickParticlesMiddleBox->findParticlesButton)) << t.alerted();
             auto* right = pickParticlesRightBox;
             ASSERT_TRUE(t.run(right->extractParticlesButton)) << t.alerted();
             ASSERT_TRUE(typeIntoSpinner(iWindow, right->furtherPolishingFirstImages, "2"));
             ASSERT_TRUE(typeIntoSpinner(iWindow, right->furtherPolishingLastImages, "3"));
             ASSERT_TRUE(t.run(right->removeParticlesButton)) << t.alerted();
         }},
        {9, "three particles clicked, cut and all kept",
         [](LayoutRunsTest& t) {
             writeStack("intmics", 2, 96, 1, {{75, 20}});
             t.name(pickParticlesInteractiveLeftBox->input, "intmics");
             KorvexDisplay* view = pickParticlesInteractiveRightBox->inputDisplay;
             ASSERT_NE(view, nullptr);
             ASSERT_TRUE(waitFor([view] { return view->loads >= 1 && !view->loadPending(); }));
             auto* middle = pickParticlesInteractiveMiddleBox;
             ASSERT_TRUE(typeOver(iWindow, &middle->boxSizeBox->input, "24"));   // boxes that keep the picks apart
             pressKey(iWindow, FL_Tab);
             settle();
             for (const auto& [x, y] : {std::pair{30, 30}, std::pair{60, 40}, std::pair{50, 70}}) {
                 clickAt(view->pickingView, x, y);
                 settle();
             }
             ASSERT_TRUE(t.run(middle->extractParticlesRunButton)) << t.alerted();
             ASSERT_TRUE(t.run(middle->useAllButton)) << t.alerted();
         }},
        {11, "references of another file pretreated",
         [](LayoutRunsTest& t) {
             writeStack("prefs", 3, 32);
             writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "prefs"}, {"0270_PICK_REFERENCE_TYPE", "OTHER_IMAGE_FILE"}}, "");
             clickThroughWindow(pickPrepareCorrelationLeftBox->choiceOfReferencesOtherFile);
             t.name(pickPrepareCorrelationLeftBox->input, "prefs");
             ASSERT_TRUE(t.run(pickPrepareCorrelationMiddleBox->pretreatReferencesRunButton)) << t.alerted();
         }},
        {19, "3D volume tab of three volumes of 128 small sections (three-digit tile numbers)",
         [](LayoutRunsTest& t) {
             writeStack("vols", 3 * 128, 24, 128);
             clickThroughWindow(multiReferenceAlignmentLeftBox->referencesFrom3DVolume);
             t.name(multiReferenceAlignmentLeftBox->threeDVolumeFile, "vols");
             ASSERT_EQ(multiReferenceAlignment3DVolumeGallery.size(), 3u) << t.alerted();
         }},
        {19, "alignment to references from a file",
         [](LayoutRunsTest& t) {
             writeStack("moved", 6, 16);
             writeStack("orig", 6, 16);
             writeStack("mrarefs", 2, 16);
             auto* left = multiReferenceAlignmentLeftBox;
             clickThroughWindow(left->referencesFromFile);
             t.name(left->particlesFile, "moved");
             t.name(left->originalParticlesFile, "orig");
             t.name(left->referencesFile, "mrarefs");
             ASSERT_TRUE(typeOver(iWindow, multiReferenceAlignmentMiddleBox->alignmentNumber, "2"));
             ASSERT_TRUE(t.run(multiReferenceAlignmentMiddleBox->runButton)) << t.alerted();
         }},
        {16, "random start-up of three volumes",
         [](LayoutRunsTest& t) {
             writeStack("runsel", 6, 16, 1, threeDWords());
             auto* left = threeDReconstructionStartUpLeftBox;
             auto* middle = threeDReconstructionStartUpMiddleBox;
             clickThroughWindow(middle->startupModeMultiple3DButton);
             t.name(left->inputMultiple3D, "runsel");
             middle->multiple3DStartup.numberOf3Ds->spinner()->value(3);
             middle->multiple3DStartup.autoMaskingButton->value(0);
             ASSERT_TRUE(t.run(middle->threeDRunAllButton)) << t.alerted();
             ASSERT_TRUE(waitFor([] { return threeDReconstructionStartUp3DVolumeGallery.size() == 3; }, 10));
         }},
        {17, "refinement of three volumes",
         [](LayoutRunsTest& t) {
             writeStack("cls", 6, 16, 1, threeDWords());
             writeStack("refvols", 3 * 16, 16, 16, threeDWords(16, 3));
             t.name(threeDReconstructionLeftBox->input, "cls");
             t.name(threeDReconstructionLeftBox->input3D, "refvols");
             ASSERT_TRUE(t.run(threeDReconstructionMiddleBox->threeDRunAllButton)) << t.alerted();
         }},
        {15, "angular self search of six class averages",
         [](LayoutRunsTest& t) {
             writeStack("selcls", 6, 16, 1, threeDWords());
             t.name(threeDReconstructionExtractLeftBox->outputExtraction, "selcls");
             auto* middle = threeDReconstructionExtractMiddleBox;
             if (!middle->angularReconstitutionSelfSearch->value()) clickThroughWindow(middle->angularReconstitutionSelfSearch);
             ASSERT_TRUE(t.run(middle->selfSearchRunButton)) << t.alerted();
         }},
        {10, "references from modulation-picked particles: centring, MSA, classes, removal",
         [](LayoutRunsTest& t) {
             pair_fixture::PairSpec spec;
             spec.width = spec.height = 48;
             spec.count = 12;
             spec.words[75] = 30;
             std::vector<double> values;
             for (int k = 0; k < 12; ++k)
                 for (int x = 1; x <= 48; ++x)
                     for (int y = 1; y <= 48; ++y) {
                         const double dx = x - 20 - k % 7, dy = y - 26 + k % 5;
                         values.push_back(5 + 0.05 * y + (k % 3 + 1) * 40 * std::exp(-(dx * dx + dy * dy) / 30.0));
                     }
             pair_fixture::writePair("mods", spec, values);
             t.name(pickParticlesPretreatLeftBox->input, "mods");
             auto* middle = pickParticlesPretreatMiddleBox;
             if (!middle->centerParticlesTestButton2->value()) clickThroughWindow(middle->centerParticlesTestButton2);
             ASSERT_TRUE(t.run(middle->runAllButton)) << t.alerted();
         }},
        {6, "amplitude spectra, their MSA and classes",
         [](LayoutRunsTest& t) {
             pair_fixture::PairSpec s;
             s.width = s.height = 32;
             s.count = 6;
             s.words = {{101, pair_fixture::realBits(300000.f)}, {102, pair_fixture::realBits(2.7f)},
                        {103, pair_fixture::realBits(3.4f)},    {123, pair_fixture::realBits(1.1f)},
                        {124, pair_fixture::realBits(100.f)}};
             std::vector<double> v;
             for (int k = 0; k < 6; ++k)
                 for (int i = 0; i < 32; ++i)
                     for (int j = 0; j < 32; ++j) v.push_back(std::cos(std::hypot(i - 16, j - 16) * (0.5 + 0.03 * k)));
             pair_fixture::writePair("ctfmics", s, v);
             t.name(prepareCTFCorrectionLeftBox->input, "ctfmics");
             ASSERT_TRUE(t.run(prepareCTFCorrectionMiddleBox->runAllButton)) << t.alerted();
         }},
        {12, "correlation search, extraction and polishing",
         [](LayoutRunsTest& t) {
             pair_fixture::PairSpec s;
             s.width = s.height = 96;
             s.count = 3;
             s.words = {{75, 30}, {77, 0}};
             std::vector<double> v;
             const double blobs[4][2] = {{25, 25}, {25, 70}, {70, 30}, {70, 70}};
             for (int k = 0; k < 3; ++k)
                 for (int i = 0; i < 96; ++i)
                     for (int j = 0; j < 96; ++j) {
                         double d = 0.05 * ((i * 7 + j * 3 + k) % 5);
                         for (const auto& b : blobs)
                             d += 3 * std::exp(-((i - b[0]) * (i - b[0]) + (j - b[1]) * (j - b[1])) / 32.0);
                         v.push_back(d);
                     }
             pair_fixture::writePair("corrmics", s, v);
             writeStack("corrrefs", 1, 24);
             writeProjectFile(projectFile, "0259_PICK_REFERENCE_ROTSYMM", "corrrefs");
             t.name(pickCorrelationPickingLeftBox->inputMicrograph, "corrmics");
             t.name(pickCorrelationPickingLeftBox->inputReferences, "corrrefs");
             clickThroughWindow(pickCorrelationPickingMiddleBox->findParticlesButton_3);   // on all micrographs
             ASSERT_TRUE(t.run(pickCorrelationPickingMiddleBox->runAllButton)) << t.alerted();
             auto* right = pickCorrelationPickingRightBox;
             ASSERT_TRUE(t.run(right->extractParticlesButton)) << t.alerted();
             right->furtherPolishingFirstImages->value(2);
             right->furtherPolishingLastImages->value(3);
             ASSERT_TRUE(t.run(right->removeParticlesButton)) << t.alerted();
         }},
        {14, "MSA, classification, removal and band-pass of thirty particles, all class averages used",
         [](LayoutRunsTest& t) {
             writeStack("m1parts", 30, 24);
             writeStack("m1orig", 30, 24);
             t.name(firstMSAandClassificationLeftBox->inputFile, "m1parts");
             t.name(firstMSAandClassificationLeftBox->inputOriginalFile, "m1orig");
             auto* m = firstMSAandClassificationMiddleBox;
             ASSERT_TRUE(typeIntoSpinner(iWindow, m->msaEigenimagesBox->spinner(), "3"));
             ASSERT_TRUE(typeIntoSpinner(iWindow, m->classificationEigenimagesBox->spinner(), "3"));
             ASSERT_TRUE(typeIntoSpinner(iWindow, m->classificationClassesBox->spinner(), "4"));
             ASSERT_TRUE(typeIntoSpinner(iWindow, m->finallyRemoveClassAveragesButton1Box->spinner(), "1"));
             ASSERT_TRUE(t.run(firstMSAandClassificationMiddleBox->msaClassificationRunAllButton)) << t.alerted();
             clickThroughWindow(firstMSAandClassificationRightBox->useAllButton);
             settle();
             ASSERT_FALSE(wizardCtrlCancel) << t.alerted();
         }},
        {18, "particles aligned to re-projections, classified, bad classes removed, band-pass",
         [](LayoutRunsTest& t) {
             writeStack("m2parts", 30, 24);
             writeStack("m2vol", 24, 24);
             writeStack("m2cls", 4, 24);
             auto* left = msaAndClassificationLeftBox;
             t.name(left->input3D, "m2vol");
             t.name(left->inputClassAverages, "m2cls");
             t.name(left->inputParticles, "m2parts");
             t.name(left->inputOriginal, "m2parts");
             ASSERT_TRUE(t.run(msaAndClassificationMiddleBox->msaClassificationRunAllButton)) << t.alerted();
         }},
        {20, "MSA and classes of thirty aligned particles",
         [](LayoutRunsTest& t) {
             writeStack("m3parts", 30, 24);
             t.name(msaAndClassification2LeftBox->inputAlignedParticles, "m3parts");
             ASSERT_TRUE(t.run(msaAndClassification2MiddleBox->msaClassificationRunAllButton)) << t.alerted();
         }},
    };
    return all;
}

// Faults the check finds after the runs that are not mended yet, each with what is wrong: a font,
// a page, a size (0 for both) and the start of the finding's key with the page's head left off.
// They are named in the test's output; one no longer met fails the test, so that it leaves this
// list with its mend. The cases marked `firstShown` are met as the page is first shown (and so
// after its runs too): that check fails when one is no longer met.
struct Open {
    int font;
    int page;
    int width;
    const char* key;
    const char* what;
    bool firstShown = false;
};

const std::vector<Open> kOpen = {};

bool openCase(bool firstShown, int font, int width, const std::string& key, std::set<const Open*>& seen) {
    for (const Open& o : kOpen)
        if ((o.firstShown || !firstShown) && o.font == font && (o.width == 0 || o.width == width) &&
            key.rfind("page " + std::to_string(o.page) + ": " + o.key, 0) == 0) {
            if (seen.insert(&o).second) std::printf("not mended yet: page %d, font %d: %s: %s\n", o.page, font, o.key, o.what);
            return true;
        }
    return false;
}

std::string mendedCases(bool firstShown, const std::set<const Open*>& seen) {
    std::string out;
    for (const Open& o : kOpen)
        if (o.firstShown == firstShown && !seen.count(&o))
            out += "mended: page " + std::to_string(o.page) + ", font " + std::to_string(o.font) + ": " + o.key + "\n";
    return out;
}

TEST_F(LayoutRunsTest, EveryPageFitsWithTheResultsOfItsRunsAtBothFontsAndSizes) {
    const auto started = std::chrono::steady_clock::now();
    std::set<const Allowed*> used;
    std::set<const Open*> seen;
    std::string faults;
    for (const int font : {14, 18}) {
        SCOPED_TRACE("font " + std::to_string(font));
        startAtFont(font);
        if (HasFatalFailure()) return;
        for (const State& state : states()) {
            SCOPED_TRACE(state.what);
            if (iWindow->w() != 1540 || iWindow->h() != 900) iWindow->resize(iWindow->x(), iWindow->y(), 1540, 900);
            ASSERT_TRUE(waitDrawn(iWindow));
            show(state.page);
            state.make(*this);
            if (HasFatalFailure()) return;
            for (const auto& [width, height] : {std::pair{1540, 900}, std::pair{1260, 740}}) {
                if (iWindow->w() != width || iWindow->h() != height) iWindow->resize(iWindow->x(), iWindow->y(), width, height);
                ASSERT_TRUE(waitDrawn(iWindow));
                std::vector<Finding> page;
                checkPage(state.page, page);
                std::map<std::string, std::string> found;
                for (auto& f : page)
                    if (!openCase(false, font, width, f.key, seen)) found.emplace(f.key, f.detail);
                const std::string more = unexpected(found, "", width, height, used);
                if (!more.empty()) faults += "font " + std::to_string(font) + ", " + state.what + ":\n" + more;
            }
        }
        tearDownMainWindow();
    }
    EXPECT_TRUE(faults.empty()) << faults;
    const std::string mended = mendedCases(false, seen);
    EXPECT_TRUE(mended.empty()) << mended;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // kept with the results for whoever watches the suite's time; a bound here would fail the
    // check on a busy machine, not on a page that does not fit
    RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace

namespace {

// Each widget's label size, and for a number field the size of its value (a second entry).
void labelSizes(Fl_Widget* w, std::map<std::pair<Fl_Widget*, bool>, int>& out) {
    out[{w, false}] = w->labelsize();
    const char* value = nullptr;
    Fl_Font font = 0;
    int size = 0, room = 0;
    if (numberField(w, value, font, size, room)) out[{w, true}] = size;
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) labelSizes(g->child(i), out);
}

// A window made smaller draws its labels and the values of its number fields smaller where they
// no longer fit; grown again it shows them as large as they were built.
TEST_F(LayoutTest, LabelsLoweredForASmallWindowComeBackWhenItGrows) {
    start("");
    if (HasFatalFailure()) return;
    std::map<std::pair<Fl_Widget*, bool>, int> built, small, again;
    labelSizes(iWindow, built);
    iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
    ASSERT_TRUE(waitDrawn(iWindow));
    labelSizes(iWindow, small);
    int lowered[2] = {0, 0};
    for (const auto& [w, size] : small) {
        EXPECT_LE(size, built[w]) << nameOf(w.first, iWindow);
        lowered[w.second] += size < built[w];
    }
    EXPECT_GT(lowered[0], 0);
    EXPECT_GT(lowered[1], 0);
    iWindow->resize(iWindow->x(), iWindow->y(), 1540, 900);
    ASSERT_TRUE(waitDrawn(iWindow));
    labelSizes(iWindow, again);
    for (const auto& [w, size] : again) EXPECT_EQ(size, built[w]) << nameOf(w.first, iWindow);
}

}  // namespace
