/*
 * Builds the FLTK widgets the panes share and looks after the gallery a result tab holds. A new
 * widget joins the current FLTK group, if there is one, and that group then owns it, so the
 * pointers returned here are not the caller's to delete. tabGallery leaves its gallery in the
 * tab's user data, galleryOf reads it back from there, and emptyTab drops both together.
 */
#include "pages/common/pane_parts.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include "shell/group_fill.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/gallery.h"

// FLTK stores the pointers of the label and the tip, not copies, so the texts must outlive the
// widget here, in paneText and in paneRadio.
Fl_Box* paneTitle(int x, int y, int w, int h, const char* text, const char* tip) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_BOLD);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tip != nullptr) b->tooltip(tip);
    return b;
}

Fl_Box* paneText(int x, int y, int w, int h, const char* text) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return b;
}

Fl_Box* hiddenBox(int x, int y, Fl_Callback* cb, void* data) {
    auto* b = new Fl_Box(x, y, 1, 1);
    b->callback(cb, data);
    b->hide();
    return b;
}

Fl_Round_Button* paneRadio(int x, int y, int w, const char* text, Fl_Callback* cb, void* data, const char* tip) {
    auto* b = new Fl_Round_Button(x, y, w, 25, text);
    b->type(FL_RADIO_BUTTON);
    if (cb != nullptr) b->callback(cb, data);
    if (tip != nullptr) b->tooltip(tip);
    return b;
}

Fl_Spinner* wholeSpinner(int x, int y, int w, double lo, double hi, double value) {
    auto* s = new CheckedSpinner(x, y, w, 25);   // a typo is refused, not read as another number
    s->type(FL_INT_INPUT);
    s->format("%.0f");
    s->step(1);
    s->range(lo, hi);
    s->value(value);
    return s;
}

void emptyTab(Fl_Group* tab) {
    if (tab == nullptr) return;
    tab->clear();
    // Left set, this would still point to the deleted gallery, and galleryOf would return it.
    tab->user_data(nullptr);
}

KorvexGallery* tabGallery(Fl_Tabs* tabs, Fl_Group* tab, const std::string& name, const char* title, bool titled,
                          TabContrast contrast) {
    emptyTab(tab);
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    GroupFill fill(tab);
    auto* g = new KorvexGallery(x, y, w, h, nullptr, cutExtension(name).c_str(), titled ? title : nullptr, 0, 0, nullptr, 0, 0, 0, false,
                                false, false, 0, false, false, false, false, false, false, 4.0);
    fill.end();
    if (contrast == TabContrast::global) g->setGlobal(false);   // else the gallery's own Local Min/Max
    g->title = title;
    tab->user_data(g);
    return g;
}

KorvexGallery* galleryOf(Fl_Group* tab) {
    if (tab == nullptr) return nullptr;
    // The cast is unchecked, so a tab's user data may hold nothing but a KorvexGallery; the first
    // child below is tested by type.
    if (tab->user_data() != nullptr) return static_cast<KorvexGallery*>(tab->user_data());
    return tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

void showTab(Fl_Tabs* tabs, Fl_Group* tab) {
    if (tabs == nullptr || tab == nullptr) return;
    tabs->value(tab);
    // Setting the value fires no callback in FLTK, so it is fired here, even when the tab was
    // already current.
    tabs->do_callback(tabs, tabs->user_data());
}

// Both closures keep the raw pointer, so the button must outlive the port.
RunButtonPort buttonPort(Fl_Widget* button) {
    if (button == nullptr) return {};
    return {[button] { return std::string(button->label() ? button->label() : ""); },
            [button](const std::string& l) {
                // Copied, since the button still draws the text after l is gone.
                button->copy_label(l.c_str());
                button->redraw();
            },
            button};
}

void activeWhen(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

void shownWhen(Fl_Widget* w, bool on) {
    if (on) w->show();
    else w->hide();
}
