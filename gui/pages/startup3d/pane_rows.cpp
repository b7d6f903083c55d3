#include "pages/startup3d/pane_rows.h"

#include "shell/widgets.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace pane_rows {

int textWidth(const char* text, Fl_Font font) {
    fl_font(font, FL_NORMAL_SIZE);
    int w = 0, h = 0;
    fl_measure(text, w, h, 0);
    return w;
}

Fl_Box* title(int x, int y, int w, int h, const char* text, const char* tip) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    b->labelfont(FL_HELVETICA_BOLD);
    if (tip) b->tooltip(tip);
    return b;
}

KorvexValueInput* field(int x, int y, double low, double high, double step, double value, const char* tip,
                        Fl_Callback* cb, void* pane) {
    auto* f = new KorvexValueInput(x, y, 65, 20);
    f->bounds(low, high);
    f->step(step);
    f->value(value);
    if (tip) f->tooltip(tip);
    f->callback(cb, pane);
    return f;
}

// A row of a label and a value field at the right end of the pane width `w`; the row carries the tip.
KorvexValueInput* valueRow(int x, int labelX, int y, int w, const char* label, double low, double high, double step,
                           double value, const char* tip, Fl_Callback* cb, void* pane) {
    auto* row = new Fl_Group(labelX, y, x + w - labelX, 20);
    // the label's width and the toolkit's margin of 3 pixels either side
    auto* b = new Fl_Box(labelX, y, std::min(textWidth(label) + 8, x + w - 80 - labelX), 20, label);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    KorvexValueInput* f = field(x + w - 75, y, low, high, step, value, nullptr, cb, pane);
    row->end();
    if (tip) row->tooltip(tip);
    return f;
}

KorvexSpinner* spinnerRow(int x, int y, int w, const char* label, double low, double high, double value,
                          const char* tip, Fl_Callback* cb, void* pane) {
    auto* s = new KorvexSpinner(x, y, w, 20, label);
    s->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    Fl_Spinner* in = s->spinner();
    in->type(FL_INT_INPUT);
    in->step(1);
    in->range(low, high);
    in->value(value);
    in->callback(cb, pane);
    if (tip) s->tooltip(tip);
    return s;
}

Fl_Check_Button* switchButton(int x, int y, int w, const char* label, bool on, bool bold, const char* tip,
                              Fl_Callback* cb, void* pane) {
    auto* b = new FittedLabel<Fl_Check_Button>(x, y, w, 20, label);
    b->value(on ? 1 : 0);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    if (tip) b->tooltip(tip);
    b->callback(cb, pane);
    return b;
}

void activeWith(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

double spinnerValue(const KorvexSpinner* s) { return s ? s->spinner()->value() : 1; }

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

void emptyOutput(KorvexOutFile* f) {
    f->input->value("");
    f->input->do_callback(f->input, static_cast<void*>(f));
}

void emptyInput(KorvexInpFile* f) {
    f->input->value("");
    f->input->do_callback(f->input, static_cast<void*>(f));
}

void relabel(KorvexOutFile* f, const OutputLabel& l) {
    f->copy_label(l.label);
    f->copy_tooltip(l.tooltip);
    f->redraw_label();
}

// The pane's rows are 20 pixels high: a label taller than its row (a large base font) is drawn in
// the largest size that keeps to the row, so that it never runs into the row below.
void fitRowLabels(Fl_Widget* w) {
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) fitRowLabels(g->child(i));
    if (!w->label() || !*w->label() || w->h() > 20 || (w->align() & FL_ALIGN_INSIDE) == 0) return;
    const int room = insideLabelRoom(w);
    if (room == 0) return;
    const int size = fittedLabelSize(w->label(), w->labelfont(), w->labelsize(), room, w->h());
    if (size != w->labelsize()) w->labelsize(size);
}

}  // namespace pane_rows
