/*
 * Builds the pane of three buttons and fills the right pane's display group with what a press asks
 * for: a picture scaled to the group, or the papers panel. option_cb sends a press either to
 * KorvexShowOption, which wraps the widget work in lambdas for endOptionRun, or to
 * KorvexShowPaperBox. Both paths empty the print-out and the display group before anything new is
 * put in. KorvexFinalImage is the shared state: the image box reads the original from it and draws
 * a scaled copy that it owns itself.
 */
#include "pages/fsc/end_page.h"

#include "pages/common/run_cycle.h"
#include "pages/fsc/end_logic.h"
#include "pages/fsc/end_run.h"
#include "project/papers.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Shared_Image.H>

// Owns one reference from Fl_Shared_Image::get, given back by releaseFinalImage.
Fl_Shared_Image* KorvexFinalImage = nullptr;

namespace {

const char* const kEndKillTooltip = "A command which is needed from time to time :-) .";
const char* const kEndSmileTooltip = "Just a smile - A very old but nice KORVEX command.";
const char* const kEndPaperTooltip =
    "May be, you would like to read some publications dealing with the analysis of single particles.\n\n"
    "Note: The list of publications is not at all complete.";

// Nulls the pointer after giving the reference back, so a second call does nothing.
void releaseFinalImage() {
    if (KorvexFinalImage != nullptr) KorvexFinalImage->release();
    KorvexFinalImage = nullptr;
}

// Null when WizardChild lies outside the slots, which keeps the array access in range; the callers
// test for it.
KorvexOutput* endPrintout() {
    return WizardChild >= 0 && WizardChild < kSlotCount ? outputDisplay[WizardChild] : nullptr;
}

// Takes the papers panel out of the display group, then empties the group.
void emptyDisplayGroup(Fl_Group* group) {
    if (group == nullptr) return;
    // Fl_Group::clear deletes the children, so the panel has to leave first or korvexPaperBox
    // would point at a deleted widget.
    if (korvexPaperBox != nullptr && korvexPaperBox->parent() == group) group->remove(korvexPaperBox);
    group->clear();
}

}  // namespace

// The display group is the right pane's first child; as_group gives null when that child is not a
// group.
Fl_Group* finalDisplayGroup() {
    if (theEndRightBox == nullptr || theEndRightBox->children() < 1) return nullptr;
    return theEndRightBox->child(0)->as_group();
}

KorvexFinalMiddle::KorvexFinalMiddle(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    killButton = new Fl_Button(x + 15, y + 100, w - 30, 30, "Kill frustration");
    smileButton = new Fl_Button(x + 15, y + 140, w - 30, 30, "Just smile");
    paperButton = new Fl_Button(x + 15, y + 180, w - 30, 30, "Read a paper");
    auto* heading = new Fl_Box(x + 15, y + 10, w - 11, 60, "Any other issues?");
    heading->box(FL_NO_BOX);
    heading->labelfont(FL_BOLD);
    heading->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    heading->tooltip("Well, just a few options to continue.");
    const char* tips[] = {kEndKillTooltip, kEndSmileTooltip, kEndPaperTooltip};
    Fl_Button* buttons[] = {killButton, smileButton, paperButton};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->labelsize(FL_NORMAL_SIZE);
        buttons[i]->tooltip(tips[i]);
        buttons[i]->callback(option_cb, this);
    }
    // Closes the group, so that widgets created later do not become its children.
    end();
    fitLabelsToBoxes(this);
}

KorvexFinalMiddle::~KorvexFinalMiddle() = default;

int KorvexFinalMiddle::handle(int event) {
    if (event == FL_SHOW) {
        // The group passes the show on to its children; its own answer is dropped and the event
        // reported as handled.
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexFinalMiddle::option_cb(Fl_Widget* button, void* pane) {
    auto* self = static_cast<KorvexFinalMiddle*>(pane);
    // The papers report their load line by line, with the window's events let in: a press then
    // (the papers again, another option) would empty the pane under the load.
    if (papersLoading()) return;
    // Whatever is not one of the first two buttons, a null pane included, leads to the papers.
    if (self != nullptr && button == self->killButton)
        KorvexShowOption("KILL", button);
    else if (self != nullptr && button == self->smileButton)
        KorvexShowOption("SMILE", button);
    else
        KorvexShowPaperBox();
}

KorvexFinalImageBox::KorvexFinalImageBox(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
    box(FL_NO_BOX);
    align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
}

// Detaches the image before deleting it, so that the box never refers to a freed copy.
KorvexFinalImageBox::~KorvexFinalImageBox() {
    image(nullptr);
    delete scaled_;
}

// Each copy is made from the shared original and not from the previous copy, so repeated resizing
// does not add up scaling losses. Without a picture, or with a size of 0 x 0, the box is left
// without an image.
void KorvexFinalImageBox::rescale() {
    image(nullptr);
    delete scaled_;
    scaled_ = nullptr;
    if (KorvexFinalImage == nullptr) return;
    const EndPictureSize s = endPictureSize(w(), h(), KorvexFinalImage->w(), KorvexFinalImage->h());
    if (s.w < 1 || s.h < 1) return;
    scaled_ = KorvexFinalImage->copy(s.w, s.h);
    image(scaled_);
}

// The picture is read from KorvexFinalImage and not from the argument, so the global has to be set
// before this call.
void KorvexFinalImageBox::setPicture(Fl_Shared_Image*) { rescale(); }

void KorvexFinalImageBox::resize(int x, int y, int w, int h) {
    Fl_Box::resize(x, y, w, h);
    if (KorvexFinalImage == nullptr) return;
    rescale();
    redraw();
    // The box draws no background (FL_NO_BOX), so the window is redrawn to clear what the former
    // size left behind.
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexShowOption(const std::string& option, Fl_Widget* button) {
    // May be null; the lambdas below hold the pointer by value and both cope with null.
    Fl_Group* group = finalDisplayGroup();
    EndPagePort port;
    port.clear = [group] {
        if (KorvexOutput* out = endPrintout()) out->clear();
        emptyDisplayGroup(group);
    };
    port.show = [group](const std::string& picture, const std::string& quotation) {
        if (group == nullptr) return;
        releaseFinalImage();
        if (picture.empty()) return;
        KorvexFinalImage = Fl_Shared_Image::get(picture.c_str());
        // A file that cannot be loaded gives null or an image without extent. Both are let go
        // here, so from this point a non-null KorvexFinalImage has a size to scale from.
        if (KorvexFinalImage == nullptr || KorvexFinalImage->w() < 1 || KorvexFinalImage->h() < 1) {
            releaseFinalImage();
            return;
        }
        Fl_Group* const saved = Fl_Group::current();
        // FLTK adds a new widget to the current group; with none current the box joins just the
        // display group, by the add below, and the former current group is then put back.
        Fl_Group::current(nullptr);
        auto* box = new KorvexFinalImageBox(group->x(), group->y(), group->w(), group->h());
        Fl_Group::current(saved);
        // The group takes its own copy of the text, as the string passed in may be gone when the
        // tooltip is shown.
        group->copy_tooltip(quotation.c_str());
        box->setPicture(KorvexFinalImage);
        group->add(box);
        if (iWindow != nullptr) iWindow->redraw();
    };
    port.redraw = [] {
        if (iWindow != nullptr) iWindow->redraw();
    };
    port.stopButton = button;
    endOptionRun(option, port, shellRunServices());
}

void KorvexShowPaperBox() {
    if (theEndMiddleBox == nullptr || theEndRightBox == nullptr) return;
    Fl_Group* group = finalDisplayGroup();
    if (group == nullptr) return;
    if (KorvexOutput* out = endPrintout()) out->clear();
    emptyDisplayGroup(group);
    KorvexLoadPapers(group->x(), group->y(), group->w(), group->h(), true);
    if (korvexPaperBox != nullptr) placePaperBox(group, 0);
    // Without a paper the pane says where none was found instead of staying grey.
    if (korvexPaperBox == nullptr || korvexPaperBox->tiles().empty()) {
        // The installation's own folder comes first, then each extra directory on a line of its
        // own.
        std::string where = returnExecutablePath() + "/Papers";
        for (const std::string& dir : extraPaperDirectories()) where += "\n" + dir;
        Fl_Group* const saved = Fl_Group::current();
        Fl_Group::current(nullptr);
        auto* none = new Fl_Box(group->x(), group->y(), group->w(), group->h());
        Fl_Group::current(saved);
        // copy_label is needed because the joined text is a temporary.
        none->copy_label(("No papers found in\n" + where).c_str());
        none->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        none->labelsize(FL_NORMAL_SIZE + 2);
        group->add(none);
    }
    if (iWindow != nullptr) iWindow->redraw();
}

Fl_Group* makeFinalMiddle(int x, int y, int w, int h) { return new KorvexFinalMiddle(x, y, w, h); }
