/*
 * Builds the label, value, spinner, switch and button rows of a parameter pane at pixel positions
 * handed in, and reads and sets their state afterwards. A new widget joins whichever FLTK group is
 * open, so the order of construction and of `end()` calls decides its parent. The re-run menu goes
 * from set-up, through a press that picks or aborts, to a `RerunMenu` value that can be read from
 * the button and written back. Labels and tips mostly stay as bare pointers and must outlive their
 * widgets.
 */
#include "pages/volumes/pane_rows.h"

#include "pages/common/run_cycle.h"

#include "shell/widgets.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "viewers/file_fields.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>

#include <algorithm>


namespace pane_rows {

// Measures one unwrapped line, since a width of 0 going in turns wrapping off, and takes @ signs
// literally. The call leaves `font` as the current drawing font, and FLTK needs an open display
// for it.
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
    // The constructor opens the group, so the box and the field made before `end()` become its
    // children. They carry no tip of their own, which lets FLTK fall back to the row's.
    auto* row = new Fl_Group(labelX, y, x + w - labelX, 20);
    // the label's width and the toolkit's margin of 3 pixels either side
    auto* b = new Fl_Box(labelX, y, std::min(textWidth(label) + 8, x + w - 80 - labelX), 20, label);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    // With x 0, w 300 and labelX 5 the field spans 225 to 290, and the label is cut to at most 215
    // pixels, ending at 220, so 5 pixels stay free between them.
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
    // The callback sits on the inner spinner, so `cb` receives that Fl_Spinner as its widget and
    // not the KorvexSpinner returned here.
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

// A null spinner reads as 1, so callers need no check of their own.
double spinnerValue(const KorvexSpinner* s) { return s ? s->spinner()->value() : 1; }

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// Setting a value in FLTK runs no callback, so it is called by hand with the arguments a user's
// edit would give: the inner input and, as data, the field itself. `f` must not be null.
void emptyOutput(KorvexOutFile* f) {
    f->input->value("");
    f->input->do_callback(f->input, static_cast<void*>(f));
}

void emptyInput(KorvexInpFile* f) {
    f->input->value("");
    f->input->do_callback(f->input, static_cast<void*>(f));
}

// Both texts are copied, so `l` may go away after the call.
void relabel(KorvexOutFile* f, const OutputLabel& l) {
    f->copy_label(l.label);
    f->copy_tooltip(l.tooltip);
    f->redraw_label();
}

// The pane's rows are 20 pixels high: a label taller than its row (a large base font) is drawn in
// the largest size that keeps to the row, so that it never runs into the row below.
void fitRowLabels(Fl_Widget* w) {
    // Children come first, then the group's own label goes through the same test.
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) fitRowLabels(g->child(i));
    // Left alone are empty labels, widgets higher than 20 pixels, such as the 25 pixel rows of
    // `parallelRows`, and labels drawn outside their widget.
    if (!w->label() || !*w->label() || w->h() > 20 || (w->align() & FL_ALIGN_INSIDE) == 0) return;
    const int room = insideLabelRoom(w);
    if (room == 0) return;
    const int size = fittedLabelSize(w->label(), w->labelfont(), w->labelsize(), room, w->h());
    if (size != w->labelsize()) w->labelsize(size);
}

ParallelRows parallelRows(int x, int y, int w, double nodes, Fl_Callback* cb, void* pane) {
    ParallelRows r;
    r.group = new Fl_Group(x + 5, y, 270, 100);
    r.nodesGroup = new Fl_Group(x + 5, y + 60, w - 5, 25);
    r.nodesGroup->tooltip(
        "Please specify the number of processors to be used.\nNote that one process is only doing input/output. So if "
        "two nodes are available give a 3.");
    const int lw = textWidth("Number of nodes:") + 4;
    auto* nodesLabel = new Fl_Box(x + 5, y + 60, lw, 25, "Number of nodes:");
    nodesLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    r.nodes = new CheckedSpinner(x + 5 + lw + 10, y + 60, 50, 25);   // a typo is refused by name
    r.nodes->type(FL_INT_INPUT);
    r.nodes->step(1);
    // One process only does input and output, so at least 2 are needed for one to calculate.
    r.nodes->range(2, 100);
    r.nodes->value(nodes);
    // Hands the open group back to `r.group`, so the title and both radio buttons land there and
    // not among the nodes.
    r.nodesGroup->end();
    r.nodesGroup->deactivate();
    title(x + 5, y, 100, 30, "Run in parallel mode",
          "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
          "processor mode.");
    r.yes = new Fl_Radio_Round_Button(x + 5, y + 30, 50, 25, "Yes");
    r.yes->tooltip("Calculate in MPI parallel mode.");
    r.yes->callback(cb, pane);
    r.no = new Fl_Radio_Round_Button(x + 75, y + 30, 50, 25, "No");
    r.no->tooltip("Calculate in single processor mode.");
    r.no->callback(cb, pane);
    // Presetting "No" runs no callback, which is why the nodes group was deactivated by hand above
    // to match.
    r.no->value(1);
    r.group->end();
    return r;
}

// Anything but the "Yes" button counts as "No". `setonly` clears the other button because both
// share one parent group.
void parallelChosen(const ParallelRows& rows, Fl_Widget* pressed) {
    const bool yes = pressed == rows.yes;
    activeWith(rows.nodesGroup, yes);
    (yes ? rows.yes : rows.no)->setonly();
}

RunButtonRows runButtonRows(int x, int by, int w, const char* defaultTip, Fl_Callback* resetCb, Fl_Callback* runCb,
                            void* pane) {
    RunButtonRows r;
    // Room for three rows, 25 pixels apart. The group stays open on return, so widgets made next
    // join it until the caller ends it.
    r.group = new Fl_Group(x, by, w, 75);
    // For w 300 half is 142: "Automatic" spans 5 to 146 and "Default" 148 to 290, flush with the
    // right edge of "Run all".
    const int half = (w - 15) / 2;
    r.automatic = new FittedLabel<Fl_Button>(x + 5, by, half - 1, 20, "Automatic");
    r.automatic->tooltip("All values will be reset to the values in automatic mode.");
    r.automatic->callback(resetCb, pane);
    r.defaults = new FittedLabel<Fl_Button>(x + half + 6, by, half, 20, "Default");
    r.defaults->tooltip(defaultTip);
    r.defaults->callback(resetCb, pane);
    r.runAll = new FittedLabel<Fl_Button>(x + 5, by + 25, w - 15, 20, "Run all");
    r.runAll->tooltip("Run all calculations currently activated on this page.");
    r.runAll->callback(runCb, pane);
    return r;
}

// The third row of the group from `runButtonRows`, with the margins of "Run all".
Place rerunMenuRow(int x, int by, int w) { return {x + 5, by + 50, w - 15, 20}; }

void setUpRerunMenu(Fl_Menu_Button* b, Fl_Callback* cb, void* pane) {
    b->align(FL_ALIGN_INSIDE);
    b->tooltip(
        "If you do not want to run all calculations once more you can re-run the calculations starting with:\n\nLow-pass "
        "filter 3D volume(s):\nRe-impose the 3D low-pass filter onto the last 3D volume(s), Re-calculate the automatic "
        "masking and the related surface views.\n\n3D automatic masking:\nRe-calculate the automatic masking of the last "
        "3D volume(s) and the related surface views.\n\nSurface views:\nRe-calculate the surface views of the last 3D "
        "volume(s).\n\nNote that no 3D reconstruction is calculated any more.");
    b->callback(cb, pane);
    for (const char* entry : kRerunEntries) b->add(entry, 0, cb, pane, FL_MENU_RADIO);
    // `mode` replaces all flags of an item, so the radio flag is given again along with the check
    // mark.
    b->mode(0, FL_MENU_RADIO | FL_MENU_VALUE);
    b->deactivate();
}

Recalculation chosenRecalculation(const Fl_Menu_Button* b) {
    switch (rerunMenuOf(b).chosen) {
    case kRerunLowPass: return Recalculation::filterMaskAndSurfaceViews;
    case kRerunMasking: return Recalculation::maskAndSurfaceViews;
    default: return Recalculation::surfaceViews;
    }
}

// True only when the press means abort. The button's present label is passed on to decide what the
// press means, a missing one as an empty string.
bool rerunMenuPressed(Fl_Menu_Button* b, Fl_Timeout_Handler later, void* pane, int page) {
    switch (reRunMenuPress(page, b->label() ? b->label() : "", shellRunServices())) {
    case ReRunPress::pick:
        b->copy_label(kRerunLabel);
        // Removing a pending call first means that quick repeated picks lead to a single `later`,
        // 0.1 seconds after the last one.
        Fl::remove_timeout(later, pane);
        Fl::add_timeout(0.1, later, pane);
        return false;
    case ReRunPress::abort: return true;
    case ReRunPress::idle: return false;
    }
    return false;
}

void browseInputPair(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A cancelled or empty choice leaves the field's text as it was.
    if (chooser.count > 0 && !chooser.name.empty()) f->text(chooser.name);
}

// Reads the first three menu items, so `setUpRerunMenu` must have filled the menu before. With no
// item checked, `chosen` keeps its default.
RerunMenu rerunMenuOf(const Fl_Menu_Button* button) {
    RerunMenu m;
    m.active = button->active() != 0;
    const Fl_Menu_Item* items = button->menu();
    for (std::size_t i = 0; i < 3; ++i) {
        m.usable[i] = items[i].active() != 0;
        if (items[i].value()) m.chosen = static_cast<int>(i);
    }
    return m;
}

// The counterpart of `rerunMenuOf`, which also puts back the label and its normal size, dropping
// any smaller size from `fitRowLabels`.
void applyRerunMenu(Fl_Menu_Button* b, const RerunMenu& m) {
    b->copy_label(kRerunLabel);
    b->labelsize(FL_NORMAL_SIZE);
    for (int i = 0; i < 3; ++i) {
        const int radio = FL_MENU_RADIO | (i == m.chosen ? FL_MENU_VALUE : 0);
        // With `chosen` 1 and only entry 2 unusable, entry 0 gets the plain radio flag, entry 1
        // radio and check mark, entry 2 radio and inactive.
        b->mode(i, radio | (m.usable[static_cast<std::size_t>(i)] ? 0 : FL_MENU_INACTIVE));
    }
    activeWith(b, m.active);
    b->redraw();
}

}  // namespace pane_rows
