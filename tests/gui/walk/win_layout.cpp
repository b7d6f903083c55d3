// The layout every mode's pages show a user: the main window built as korvex_gui builds it, each
// page of the mode shown in turn with each tab of its panes, at the full size and at the size the
// window is fitted to on a 1366 x 768 work area. A page fails on a label that does not fit the room
// its widget or its alignment gives it, on a number field too narrow for the value it shows, on two
// visible widgets of one group that lie over each other, and on a pane that shows nothing. The cases the pages mean are listed with their reasons.
#include "../shell/win_fixture.h"

#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/pages.h"
#include "shell/startup.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <cxxabi.h>
#include <cstdio>

#include <algorithm>
#include <chrono>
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
        int lw = 0, lh = 0;
        measure(w, lw, lh, (a & FL_ALIGN_WRAP) ? std::max(w->w() - Fl::box_dw(w->box()) - 6, 1) : 0);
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
// text field scrolls its text, a file name is longer than its field by nature).
bool numberField(Fl_Widget* w, const char*& text, Fl_Font& font, int& size, int& room) {
    const Fl_Input_* input = nullptr;
    if (auto* v = dynamic_cast<Fl_Value_Input*>(w)) input = &v->input;
    else if (auto* i = dynamic_cast<Fl_Input*>(w); i && (i->input_type() == FL_FLOAT_INPUT || i->input_type() == FL_INT_INPUT))
        input = i;
    if (!input) return false;
    text = input->value();
    font = input->textfont();
    size = input->textsize();
    room = w->w() - Fl::box_dw(w->box()) - 2;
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
void drawnParts(Fl_Widget* w, std::vector<Rect>& out) {
    if (!w->visible()) return;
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

void checkGroup(Fl_Group* g, Fl_Widget* page, const std::string& where, std::vector<Finding>& out) {
    std::vector<Fl_Widget*> shown;
    for (int i = 0; i < g->children(); ++i)
        if (g->child(i)->visible()) shown.push_back(g->child(i));
    const bool tabs = dynamic_cast<Fl_Tabs*>(g) != nullptr;
    if (tabs && !shown.empty()) {
        if (const int row = tabRowWidth(static_cast<Fl_Tabs*>(g)); row > g->w())
            out.push_back({where + "the tabs of " + nameOf(shown[0], page) + " wider than their row",
                           std::to_string(row) + " > " + std::to_string(g->w())});
    }
    // Visible siblings over each other.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (rectOf(shown[i]).meets(rectOf(shown[j])) && !backdrop(g, shown[i], shown[j]) && drawnOver(shown[i], shown[j]))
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
        if (!l.outside) {
            const int inside = w->as_group() ? w->w() - Fl::box_dw(w->box()) : insideLabelRoom(w);
            if (inside > 0 && l.at.w > inside)
                out.push_back({where + name + " wider than its widget", size + " in " + std::to_string(inside)});
            else if ((w->align() & FL_ALIGN_WRAP) && l.at.h > w->h() - Fl::box_dh(w->box()))
                out.push_back({where + name + " taller than its widget", size + " in " + std::to_string(w->h())});
            continue;
        }
        if (!l.at.within(room))
            out.push_back({where + name + " past its group's edge",
                           size + " at " + std::to_string(l.at.x) + "," + std::to_string(l.at.y)});
        for (Fl_Widget* o : shown)
            if (o != w && !frameless(o) && l.at.meets(rectOf(o)) && !(backdrop(g, o, w) && l.at.within(rectOf(o))))
                out.push_back({where + name + " over " + nameOf(o, page), size});
        for (auto& [o, ol] : labels)
            if (o != w && l.at.meets(ol.at) && (ol.outside || !l.at.meets(rectOf(w))))
                out.push_back({where + name + " over the label " + nameOf(o, page), size});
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
    {"", 15, 1260, "\"extract best\" wider than its widget",
     "select page, column head: a 50-pixel box whose font is lowered until the text fits 50 pixels; at the "
     "small size the box is 41 wide and the smallest font still one pixel too wide"},
    {"", 22, 1260, "\"3D Sub-Volumes\" and \"Create from class averages\" overlap",
     "FSC page: the heading (bold, two sizes up) in its 70-pixel group; at the small size the line's leading "
     "below the text reaches 2 pixels into the radio's box, no glyph does"},
};

class LayoutTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_layout_" + std::to_string(getpid()));
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "work");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", (std::string(KX_SOURCE_DIR) + "/root").c_str(), 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        savedEnv_ = frontEnv();
        frontEnv().osReleasePath = (base_ / "os-release").string();
        std::ofstream(frontEnv().osReleasePath) << "NAME=\"Debian GNU/Linux\"\n";
        old_ = fs::current_path();
        fs::current_path(base_ / "work");
        iCWD = (base_ / "work").string() + "/";
    }
    void TearDown() override {
        tearDownMainWindow();
        iCWD.clear();
        frontEnv() = savedEnv_;
        fs::current_path(old_);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    void start(const std::string& option) {
        mode_ = option;
        std::vector<std::string> words{"korvex_gui"};
        if (!option.empty()) words.push_back(option);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(words.size()), argv.data());
        ASSERT_TRUE(waitDrawn(iWindow));
    }

    static void dump(Fl_Widget* w, Fl_Widget* page, int depth) {
        std::printf("%*s%s %s [%d,%d,%d,%d]%s box=%d align=%d size=%d\n", depth * 2, "", className(w).c_str(), nameOf(w, page).c_str(), w->x(), w->y(), w->w(), w->h(),
                    w->visible() ? "" : " hidden", int(w->box()), int(w->align()), w->labelsize());
        if (Fl_Group* g = w->as_group())
            for (int i = 0; i < g->children(); ++i) dump(g->child(i), page, depth + 1);
    }
    // The findings of the shown page n, with every tab of its panes shown in turn.
    void checkPage(int n, std::vector<Finding>& out) {
        Fl_Widget* page = iWizard->child(n);
        iWizard->value(page);
        settle();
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
            Fl_Widget* before = t->value();
            for (int i = 0; i < t->children(); ++i) {
                if (t->child(i) == before) continue;
                t->value(t->child(i));
                t->do_callback();   // as a click on the tab does
                settle();
                checkShown();
            }
            t->value(before);
            t->do_callback();
            settle();
        }
    }

    fs::path base_, old_;
    FrontEnv savedEnv_;
    std::string mode_;
};

TEST_F(LayoutTest, EveryPageOfEveryModeFitsAtFullSizeAndOnASmallScreen) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<const Allowed*> all;
    for (const Allowed& a : kAllowed) all.push_back(&a);
    std::set<const Allowed*> used;
    std::string faults;
    for (const std::string mode : {"", "-movie", "-camera", "-command", "-emx", "-fsc"}) {
        SCOPED_TRACE(mode.empty() ? "guided" : mode);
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
                for (auto& f : page) found.emplace(f.key, f.detail);
            }
            iWizard->value(iWizard->child(0));
            settle();
            for (const auto& [key, detail] : found) {
                const Allowed* allowed = nullptr;
                for (const Allowed* a : all) {
                    const std::string head = a->page < 0 ? "" : "page " + std::to_string(a->page) + ": ";
                    if ((*a->mode == '\0' || mode == a->mode) && (a->width == 0 || a->width == width) &&
                        (a->page < 0 ? key.find(std::string(": ") + a->key) != std::string::npos : key == head + a->key))
                        allowed = a;
                }
                if (allowed) {
                    used.insert(allowed);
                    continue;
                }
                faults += (mode.empty() ? std::string("guided") : mode) + " " + std::to_string(width) + "x" +
                          std::to_string(height) + " " + key + (detail.empty() ? "" : " (" + detail + ")") + "\n";
            }
        }
        tearDownMainWindow();
    }
    EXPECT_TRUE(faults.empty()) << faults;
    for (const Allowed* a : all) EXPECT_TRUE(used.count(a)) << "no longer met: page " << a->page << ": " << a->key;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_LT(seconds, 60.0);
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
