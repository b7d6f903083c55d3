/*
 * Checks a page's input field before a run and, when a header value is missing, opens a modal
 * window that collects and stores it. The check fills the page's record, and the window's
 * constructor reads that same record, so the check has to come first. The caller is not blocked:
 * it gets false at once, and a successful store later presses the remembered run button again. The
 * window shows itself when built and deletes itself when closed, with one shared pointer keeping
 * it to a single open window.
 */
#include "pages/volumes/required_header_window.h"
#include "pages/common/header_store.h"
#include "shell/globals.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Return_Button.H>

#include <cfloat>

namespace {

// Null while no window is open. The constructor sets it; closeWindow() and the destructor clear
// it.
RequiredHeaderValuesWindow* shownWindow = nullptr;

const char* const kPixelTip =
    "The pixel/voxel size in Angstrom.\n\nIf the pixel/voxel size is already specified in the headers of the input "
    "images the value is shown in the box. In this case do NOT change the value.";
const char* const kGroupTip = "Pointgroup symmetry in international notation";
const char* const kNfoldTip = "\"n\"-fold rotation axis";

Fl_Box* labelBox(int x, int y, int w, const char* text, const char* tip) {
    auto* b = new Fl_Box(x, y, w, 25, text);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    b->tooltip(tip);
    return b;
}

// The label of the item the menu has chosen, for a menu path's last part.
std::string lastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RequiredHeaderValuesWindow::RequiredHeaderValuesWindow(int W, int H, const char* title, KorvexInpFile* f,
                                                       const RequiredHeaderValues& record)
    : Fl_Double_Window(W, H, title), field(f) {
    // What the file lacks, from the project's micrographs where they hold it.
    RequiredHeaderValues values = record;
    std::string fromProject;
    const ProjectMicroscope project = projectMicroscope(projectFile);
    // Only a value that is 0 in the header is replaced, so one the file already holds wins over
    // the project's.
    if (project.read && values.pixelSize == 0 && project.pixelSize > 0) {
        values.pixelSize = project.pixelSize;
        fromProject = project.pair;
    }
    // A project code without a menu item is left out, since the menu could not show it; the user
    // then has to choose the group.
    if (project.read && values.pointGroup == 0 && requiredPointGroupPreset(project.pointGroup)) {
        values.pointGroup = project.pointGroup;
        fromProject = project.pair;
    }
    const int top = 100 + kRequiredHeaderExtra;
    auto* text = new Fl_Box(0, 0, W, top);
    // The heading is a temporary string, so the box needs its own copy. A name whose extension is
    // not tested is shown as it was typed.
    text->copy_label(requiredHeaderHeading(requiredHeaderFile(f ? f->text() : "").value_or(f ? f->text() : ""),
                                           fromProject).c_str());
    text->box(FL_NO_BOX);
    text->labelfont(FL_HELVETICA_BOLD);
    text->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    // The fields' column is wide enough for the longest group name beside the menu's glyph.
    const int fieldX = W - 150, fieldW = 140;
    labelBox(0, top, fieldX, "Pixel/voxel size (\xc3\x85)", kPixelTip);
    pixelSize = new KorvexValueInput(fieldX, top, fieldW, 25);
    pixelSize->bounds(0, FLT_MAX);
    pixelSize->step(0.1);
    pixelSize->value(values.pixelSize);
    pixelSize->tooltip(kPixelTip);
    pixelSize->callback(value_cb, this);
    labelBox(0, top + 30, fieldX, "Pointgroup", kGroupTip);
    pointGroup = new FittedMenuButton(fieldX, top + 30, fieldW, 25, kRequiredSelect);
    pointGroup->tooltip(kGroupTip);
    // FLTK splits the paths at "/", so the "Intl/..." entries share one submenu below "No
    // symmetry" and its divider.
    for (const std::string& path : requiredPointGroupPaths())
        pointGroup->add(path.c_str(), 0, pgroup_cb, this, path == "No symmetry" ? FL_MENU_DIVIDER : 0);
    nfoldLabel = labelBox(0, top + 60, fieldX, kNfoldTip, kNfoldTip);
    nfoldLabel->hide();
    nfold = new KorvexValueInput(fieldX, top + 60, fieldW, 25);
    nfold->bounds(1, 1000);
    nfold->step(1);
    nfold->value(1);
    nfold->tooltip(kNfoldTip);
    nfold->hide();
    cancelButton = new Fl_Button(10, H - 35, W / 3, 25, "Cancel");
    cancelButton->tooltip("Cancel the update of header values.");
    // Both buttons call store_cb, which tells them apart by the widget pressed.
    cancelButton->callback(store_cb, this);
    storeButton = new Fl_Return_Button(W / 3 + 20, H - 35, 2 * (W / 3) - 30, 25, "Store header values");
    storeButton->tooltip("Write all values into the headers.");
    storeButton->callback(store_cb, this);
    end();
    fitLabelsToBoxes(this);

    // Setting the menu's value runs no callback, so pgroup_cb is called by hand to put the choice
    // into the label and to show or hide the n-fold row. It reads the value just set, hence the
    // order.
    if (const auto preset = requiredPointGroupPreset(values.pointGroup)) {
        if (const Fl_Menu_Item* item = pointGroup->find_item(preset->c_str())) {
            pointGroup->value(item);
            pgroup_cb(pointGroup, this);
        }
    }
    set_modal();
    // Replaces FLTK's default window callback, which would hide the window; a close request now
    // takes effect only if atCloseHandler() allows it.
    callback(reinterpret_cast<Fl_Callback*>(atCloseHandler), this);
    shownWindow = this;
    // At the event that opened it, whole inside the work area of its screen: placed before it is
    // shown, so that the window manager maps it there.
    int x = Fl::event_x_root(), y = Fl::event_y_root();
    int ax = 0, ay = 0, aw = 0, ah = 0;
    Fl::screen_work_area(ax, ay, aw, ah, x, y);
    placeRequiredWindow(x, y, W, H, ax, ay, aw, ah);
    position(x, y);
    show();
    focusRule();
    if (iWindow) iWindow->redraw();
}

RequiredHeaderValuesWindow::~RequiredHeaderValuesWindow() {
    if (shownWindow == this) shownWindow = nullptr;
}

int RequiredHeaderValuesWindow::handle(int event) { return Fl_Window::handle(event); }

std::string RequiredHeaderValuesWindow::chosen() const { return pointGroup->label() ? pointGroup->label() : ""; }

// Both tests run, so with both values missing the menu gets the focus last. With both given the
// focus stays where it is.
void RequiredHeaderValuesWindow::focusRule() {
    if (pixelSize->value() == 0) pixelSize->take_focus();
    if (chosen() == kRequiredSelect) pointGroup->take_focus();
}

void RequiredHeaderValuesWindow::value_cb(Fl_Widget*, void* window) {
    auto* self = static_cast<RequiredHeaderValuesWindow*>(window);
    // The field reports every key typed into it: the focus stays while the user types a value
    // (a pixel size of 2.5 is typed through 2), and the rule applies once it is complete.
    const bool typing = Fl::event() == FL_KEYBOARD && self->pixelSize->contains(Fl::focus()) &&
                        Fl::event_key() != FL_Enter && Fl::event_key() != FL_KP_Enter && Fl::event_key() != FL_Tab;
    // Without this test, typing the "2" of 2.5 while no group is chosen would move the focus to
    // the menu before the ".".
    if (!typing) self->focusRule();
}

void RequiredHeaderValuesWindow::pgroup_cb(Fl_Widget*, void* window) {
    auto* self = static_cast<RequiredHeaderValuesWindow*>(window);
    const Fl_Menu_Item* item = self->pointGroup->mvalue();
    if (item == nullptr || item->label() == nullptr) return;
    // The label is what records the choice: chosen() reads it for the completeness test and for
    // the code to store. The text is a temporary, so it is copied.
    self->pointGroup->copy_label(lastPart(item->label()).c_str());
    // The n-fold value is kept while its row is hidden, but the code uses it only for "N".
    if (self->chosen() == "N") {
        self->nfoldLabel->show();
        self->nfold->show();
    } else {
        self->nfoldLabel->hide();
        self->nfold->hide();
    }
    self->focusRule();
    self->redraw();
}

void RequiredHeaderValuesWindow::store_cb(Fl_Widget* widget, void* window) {
    auto* self = static_cast<RequiredHeaderValuesWindow*>(window);
    if (widget == self->cancelButton) self->cancel();
    else self->store();
}

// Missing values or a failed write raise an alert and leave the window open with its entries, so
// the user can correct them and try again.
void RequiredHeaderValuesWindow::store() {
    if (!requiredValuesComplete(pixelSize->value(), chosen())) {
        dialogs().alert(kRequiredFillIn);
        return;
    }
    const auto code = requiredPointGroupCode(chosen(), nfold->value());
    if (!code) {
        dialogs().alert(kRequiredFillIn);
        return;
    }
    std::string error;
    if (!storeRequiredHeaderValues(field->text(), static_cast<float>(pixelSize->value()), *code, error)) {
        dialogs().alert(error);
        return;
    }
    // Reads the header again before the run is pressed, because that press checks the field anew
    // and has to find the stored values.
    field->readHeader();
    // Taken out of the window before it closes, so the later press does not depend on the window
    // still existing.
    Fl_Widget* again = pressed;
    closeWindow();
    // The run the user pressed goes on once the window has gone (a button deleted meanwhile is
    // left alone).
    pressAgainOnceAtRest(again);
}

void RequiredHeaderValuesWindow::cancel() {
    // Button 0 is left out: a dialog closed without an answer gives 0.
    const int answer = dialogs().choice(kRequiredCancelQuestion, nullptr, "Yes", "No");
    if (answer == 2) return;
    if (answer == 1) field->text("");
    closeWindow();
}

// With both values given the window closes, but nothing is written and the run is not pressed
// again; only store() does that.
void RequiredHeaderValuesWindow::atCloseHandler(Fl_Window*, void* data) {
    auto* self = static_cast<RequiredHeaderValuesWindow*>(data);
    if (!requiredValuesComplete(self->pixelSize->value(), self->chosen())) {
        dialogs().alert(kRequiredCloseRefused);
        return;
    }
    self->closeWindow();
}

// Called from callbacks of the window and its buttons, so the object must outlive the call:
// Fl::delete_widget puts the deletion off until FLTK is back in its event loop. The shared pointer
// is cleared at once, so a new window may open in between, and the destructor's comparison then
// leaves that newer pointer alone.
void RequiredHeaderValuesWindow::closeWindow() {
    hide();
    if (shownWindow == this) shownWindow = nullptr;
    Fl::delete_widget(this);
}

// The two page windows differ only in the record they start from, which their page's check has
// just filled.
Korvex3DReconstructionStartUpRequiredHeaderValuesWindow::Korvex3DReconstructionStartUpRequiredHeaderValuesWindow(
    int w, int h, const char* title, KorvexInpFile* field)
    : RequiredHeaderValuesWindow(w, h, title, field, korvex3DReconstructionStartUpRequiredHeaderValues) {}

Korvex3DReconstructionRequiredHeaderValuesWindow::Korvex3DReconstructionRequiredHeaderValuesWindow(
    int w, int h, const char* title, KorvexInpFile* field)
    : RequiredHeaderValuesWindow(w, h, title, field, korvex3DReconstructionRequiredHeaderValues) {}

namespace {

// `record` must be the one that Window's constructor reads: it is filled here but reaches the
// window through the page's global, not as an argument.
template <class Window>
bool checkField(KorvexInpFile* field, RequiredHeaderValues& record, Fl_Widget* pressed) {
    if (field == nullptr) return true;
    const std::string name = field->text();
    std::string alert;
    const RequiredCheck c = checkRequiredHeaderValues(name, inputFieldHeader(*field), record, alert);
    if (c == RequiredCheck::goOn) return true;
    if (c == RequiredCheck::refused) {
        dialogs().alert(alert);
        return false;
    }
    // One window at a time: a run refused again leaves the open one.
    if (shownWindow != nullptr) {
        // The open window keeps its own field and run button, even if this call came with others.
        shownWindow->show();
        return false;
    }
    const int W = 400, H = 300 + kRequiredHeaderExtra;
    // No owner is kept here, since the window frees itself in closeWindow(). The button can be set
    // after construction because store() runs only from a later event.
    auto* window = new Window(W, H, "Add missing header values", field);
    window->tooltip("Specify the missing header values");
    window->pressed = pressed;
    return false;
}

}  // namespace

bool Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(KorvexInpFile* field, Fl_Widget* pressed) {
    return checkField<Korvex3DReconstructionStartUpRequiredHeaderValuesWindow>(
        field, korvex3DReconstructionStartUpRequiredHeaderValues, pressed);
}

bool Korvex3DReconstructionFileCheckRequiredHeaderValues(KorvexInpFile* field, Fl_Widget* pressed) {
    return checkField<Korvex3DReconstructionRequiredHeaderValuesWindow>(field, korvex3DReconstructionRequiredHeaderValues,
                                                                         pressed);
}

// Null as soon as closeWindow() has run, although the object itself is deleted a little later.
RequiredHeaderValuesWindow* openRequiredHeaderValuesWindow() { return shownWindow; }
