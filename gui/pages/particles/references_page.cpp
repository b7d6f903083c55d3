/*
 * Builds the three panes of the page and carries out what their widgets ask for. The left pane
 * holds the input, output names and parallel settings, the middle one the calculation parameters
 * and run buttons, and the right one the galleries and the choice of references. A new input shows
 * its images, empties the output names and resets the values; a changed parameter switches off the
 * steps that rest on its old results. The panes reach one another through three global pointers,
 * which may be null, and the decisions on values and layout come from the plain functions of
 * references_logic.
 */
#include "pages/particles/references_page.h"

#include "pages/common/header_store.h"
#include "pages/common/page_load.h"
#include "pages/particles/references_logic.h"
#include "pages/particles/references_widgets.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/group_fill.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <sys/stat.h>

#include <algorithm>
#include <map>

// Set by the make functions at the end of the file once a pane is fully built, and cleared by that
// pane's destructor. Code that reaches across panes has to test them first.
KorvexPickParticlesPretreatLeft* pickParticlesPretreatLeftBox = nullptr;
KorvexPickParticlesPretreatMiddle* pickParticlesPretreatMiddleBox = nullptr;
KorvexPickParticlesPretreatRight* pickParticlesPretreatRightBox = nullptr;

using Left = KorvexPickParticlesPretreatLeft;
using Middle = KorvexPickParticlesPretreatMiddle;
using Right = KorvexPickParticlesPretreatRight;

namespace references_widgets {

bool panes() { return pickParticlesPretreatLeftBox && pickParticlesPretreatMiddleBox && pickParticlesPretreatRightBox; }

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// Switching a group also greys out its children, but a child that was deactivated on its own stays
// inactive when the group comes back.
void setActive(Fl_Widget* w, bool on) {
    if (!w) return;
    if (on) w->activate();
    else w->deactivate();
}

// Galleries that follow one another forget one that goes.
void clearTab(Fl_Group* tab) {
    if (!tab) return;
    // The gallery is looked up while it is still the tab's child. Its pointer has to leave the
    // other galleries' lists before tab->clear() deletes it, or they would go on passing changes
    // to a dead widget.
    KorvexGallery* gone = Right::gallery(tab);
    if (gone && pickParticlesPretreatRightBox) {
        Right* r = pickParticlesPretreatRightBox;
        for (Fl_Group* t : {r->inputTab, r->centredTab, r->eigenTab, r->classTab, r->selectedTab})
            if (KorvexGallery* g = Right::gallery(t)) {
                auto& linked = g->linkedGalleries;
                linked.erase(std::remove(linked.begin(), linked.end(), gone), linked.end());
            }
    }
    // For a markable gallery the tab's user data points at the gallery itself, so it is emptied
    // before the gallery is deleted.
    tab->user_data(nullptr);
    tab->clear();
    tab->redraw();
}

namespace {

// The image file a markable gallery shows, as it was when the gallery read it: marks are locations
// in that file, so a file rewritten since (a removal run rewrites the good class averages under the
// same name) must not take them.
struct ShownFile {
    std::string name;
    // Device and inode tell a file that was replaced under the same name, size and modification
    // time one that was rewritten in place.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
};
// Keyed by tab, so there is one stamp for each markable gallery on show. The map is made on first
// use.
std::map<const Fl_Group*, ShownFile>& shownFiles() {
    static std::map<const Fl_Group*, ShownFile> files;
    return files;
}
// The stamp is taken from the .img file of the pair, whichever extension the name carries. The
// name is filled in even when the file cannot be read, but the other members then keep their
// zeros.
bool stampOf(const std::string& name, ShownFile& f) {
    struct stat st {};
    f.name = name;
    if (::stat((cutExtension(name) + ".img").c_str(), &st) != 0) return false;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.modified = st.st_mtim;
    return true;
}

}  // namespace

// Without a stamp for the tab the answer is false and the caller's name is left as it was.
// Otherwise name receives the file the gallery was built from, whether or not it has changed.
bool galleryFileChanged(const Fl_Group* tab, std::string& name) {
    const auto it = shownFiles().find(tab);
    if (it == shownFiles().end()) return false;
    name = it->second.name;
    ShownFile now;
    // A file that has gone or cannot be examined counts as changed, since marks can no longer be
    // matched to its images.
    if (!stampOf(name, now)) return true;
    const ShownFile& then = it->second;
    // Seconds and nanoseconds are both compared, so that a rewrite within the same second and of
    // the same size still shows.
    return now.device != then.device || now.inode != then.inode || now.size != then.size ||
           now.modified.tv_sec != then.modified.tv_sec || now.modified.tv_nsec != then.modified.tv_nsec;
}

// Replaces whatever the tab holds by a new gallery. The old stamp goes as well, so a tab that now
// shows a gallery without marking has none.
KorvexGallery* buildGallery(Fl_Group* tab, const std::string& file, const GallerySpec& spec) {
    clearTab(tab);
    shownFiles().erase(tab);
    ShownFile shown;
    // Stamped before the gallery reads the file. If the file is rewritten in between, the stamp is
    // the older one and the gallery is reported as changed, rather than the rewrite passing
    // unnoticed.
    if (spec.marking && stampOf(file, shown)) shownFiles()[tab] = shown;
    GroupFill fill(tab);
    // Right::gallery looks for the gallery in the tab's first child, so nothing else may be put
    // into the tab ahead of it.
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0,
                                nullptr, spec.first, spec.last, spec.offset, false, false, false, 0, false, false,
                                false, false, false, false, 4.0);
    if (spec.global) g->setGlobal(false);
    g->title = spec.title;
    // copy_label gives the box its own copy of the text, so the label does not depend on how long
    // spec lives.
    g->titleBox->copy_label(spec.title);
    // The tab's user data is set for markable galleries alone; clearTab has left it null for the
    // others.
    if (spec.marking) {
        g->mark(true);
        tab->user_data(g);
    }
    fill.end();
    tab->redraw();
    return g;
}

// Reads what the reset needs from the input field. When there is no such pair or no header, usable
// stays false and the header values stay 0, but the length of the name is filled in all the same.
ReferencesInput inputOf(const KorvexInpFile& field) {
    ReferencesInput in;
    const std::string name = field.text();
    in.nameLength = name.size();
    const imFile* h = korvexFileExists(name) ? inputFieldHeader(field) : nullptr;
    if (!h) return in;
    in.usable = true;
    in.lastIndex = headerInt(*h, 1, 2);
    in.lines = headerInt(*h, 1, 13);
    in.particle = headerInt(*h, 1, 75);
    return in;
}

// Called when a centring parameter changes: MSA, classification, removal and extraction would
// otherwise run on particles centred with the old values. The Run All button is left alone, as it
// starts from the beginning.
void invalidate() {
    Middle* m = pickParticlesPretreatMiddleBox;
    if (!m) return;
    m->msaRunButton->deactivate();
    m->classifyRunButton->deactivate();
    m->removeRunButton->deactivate();
    KorvexPickParticlesActivateExtractSelectedReferences(false);
}

void chooseSource(bool classAverages) {
    Right* r = pickParticlesPretreatRightBox;
    if (!r) return;
    Fl_Round_Button* b = classAverages ? r->selectButton_1 : r->selectButton_2;
    // setonly switches the button without running its callback, so the callback is called by hand
    // to bring the matching gallery tab forward and place the output fields.
    b->setonly();
    b->do_callback();
}

}  // namespace references_widgets

using namespace references_widgets;

namespace {

// The output fields' rows: from the pane's corner, as built.
constexpr int kSlotLeft = 5, kSlotTop = 120, kSlotPitch = 30;

// FLTK keeps the pointers to label and tooltip, not copies, so text and tip must outlive the box;
// string literals do. A box more than 30 high wraps its text, so a title of height 40 can take two
// lines while a row of 25 stays on one.
Fl_Box* caption(int x, int y, int w, int h, const char* text, bool bold, const char* tip = nullptr) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | (h > 30 ? FL_ALIGN_WRAP : 0));
    if (tip) b->tooltip(tip);
    return b;
}

// FLTK makes radio buttons exclusive among the children of one group. Buttons that belong together
// therefore have to be created inside a group of their own, or they would switch off unrelated
// ones.
Fl_Round_Button* radio(int x, int y, int w, const char* label, const char* tip, Fl_Callback* cb, void* pane) {
    auto* b = new Fl_Round_Button(x, y, w, 25, label);
    b->type(FL_RADIO_BUTTON);
    if (tip) b->tooltip(tip);
    b->callback(cb, pane);
    return b;
}

// Every box starts ticked, and setting the value runs no callback. A caller that wants it off has
// to clear it and also deactivate whatever depends on it, as the sigma row does.
Fl_Check_Button* check(int x, int y, int w, const char* label, const char* tip, void* pane, bool bold = false) {
    auto* b = new Fl_Check_Button(x, y, w, 25, label);
    b->value(1);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    if (tip) b->tooltip(tip);
    b->callback(Middle::widget_cb, pane);
    return b;
}

// The push buttons of the middle pane share one callback, which tells them apart by their address.
// A new button therefore needs a branch in Middle::widget_cb to do anything.
Fl_Button* button(int x, int y, int w, int h, const char* label, const char* tip, void* pane) {
    auto* b = new FittedButton(x, y, w, h, label);
    if (tip) b->tooltip(tip);
    b->callback(Middle::widget_cb, pane);
    return b;
}

KorvexValueInput* number(int x, int y, int w, double value, double min, double max, double step, const char* tip,
                         void* pane) {
    auto* v = new KorvexValueInput(x, y, w, 25);
    v->bounds(min, max);
    v->step(step);
    v->value(value);
    if (tip) v->tooltip(tip);
    v->callback(Middle::widget_cb, pane);
    return v;
}

// A titled row: the title box, then the field at the row's right end.
KorvexValueInput* numberRow(int x, int y, int w, const char* title, double value, double min, double max, double step,
                            const char* tip, void* pane) {
    // The field takes the last 80 pixels and the title all but 85, which leaves a gap of 5: in a
    // row 250 wide the title is 165 wide and the field starts at 170.
    caption(x, y, w - 85, 25, title, false, tip);
    return number(x + w - 80, y, 80, value, min, max, step, tip, pane);
}

KorvexSpinner* rangeSpinner(int x, int y, double value, double min, double max, const char* tip, void* pane) {
    auto* s = new KorvexSpinner(x, y, 65, 25, nullptr, 65);
    s->spinner()->format("%.0f");
    s->spinner()->type(FL_INT_INPUT);
    s->spinner()->step(1);
    s->spinner()->minimum(min);
    s->spinner()->maximum(max);
    s->spinner()->value(value);
    s->spinner()->tooltip(tip);
    // The callback sits on the inner spinner, so Middle::widget_cb receives that and not the
    // KorvexSpinner around it. Comparisons there have to go through spinner().
    s->spinner()->callback(Middle::widget_cb, pane);
    s->end();
    return s;
}

// The field is read-only, as the names are filled in by the program and not typed.
KorvexOutFile* outputField(int x, int y, const char* label, const char* tip) {
    auto* f = new KorvexOutFile(x, y, 400, 25, label);
    f->align(FL_ALIGN_RIGHT);
    f->input->readonly(1);
    f->input->color(f->readOnlyColour);
    f->tooltip(tip);
    f->input->tooltip(tip);
    return f;
}

const char* const kInputTip =
    "The input file is expected to contain the modulation picked particles which will be pretreated and used to "
    "extract references for the subsequent correlation particle picking.";
const char* const kAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";
const char* const kScratchTip =
    "The MSA calculations can be made faster if a local scratch file is used. Here you can specify the related "
    "parameters.";

}  // namespace

// ================================ the left pane ================================

Left::KorvexPickParticlesPretreatLeft(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // Children are drawn in the order they were added, so the frame comes first and lies beneath
    // the rest.
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // A hidden box without size that serves as a signal and not as a display: it carries the
    // callback that renews the page, and the input field is given it as its notifyWidget.
    notification = new Fl_Box(X, Y, 0, 0);
    notification->hide();
    notification->callback(specialFunction_cb, this);
    caption(X + 10, Y + 5, 420, 25, "Input file with modulation picked particles", true,
            "The input file is expected to contain the modulation picked particles which will be pretreated and used "
            "to extract references for the subsequent correlation particle picking. Type the name of the file or use "
            "'Browse file'.");
    input = new KorvexInpFile(X + 10, Y + 30, 400, true, false, false);
    input->notifyWidget = notification;
    input->input->tooltip(kInputTip);
    inputFileButton = new FittedButton(X + 420, Y + 30, 140, 25, "Browse file");
    inputFileButton->box(FL_UP_BOX);
    inputFileButton->tooltip(kInputTip);
    inputFileButton->callback(inputFileButton_cb, input);

    caption(X + 10, Y + 90, 300, 25, "Output files", true,
            "List of output files. Note that the file names are created automatically.");
    // The built size is the divisor when placeOutputFields scales the rows, so it is kept at 1 or
    // more even for a pane made with no size.
    builtW_ = std::max(W, 1);
    builtH_ = std::max(H, 1);
    const int slotX = X + kSlotLeft;
    int slotY[4];
    // Rows lie at 120, 150, 180 and 210 below the pane's top edge. There are five fields for these
    // four rows, so some share a row and are not shown together.
    for (int k = 0; k < 4; ++k) slotY[k] = Y + kSlotTop + kSlotPitch * k;
    centredParticlesField = outputField(slotX, slotY[0], "Centred particles",
                                        "This output file will contain the the centred particles.\n\nNote that the "
                                        "name of this file is created automatically.");
    centredReferencesField = outputField(slotX, slotY[1], "Final selected references",
                                         "This output file will contain the best centred particles. They will "
                                         "subsequently be used as references for correlation particle picking.\n\n"
                                         "Note that the name of this file is created automatically.");
    eigenimagesField = outputField(slotX, slotY[1], "Eigenimages",
                                   "This output file will contain the MSA eigenimages.\n\nNote that the name of this "
                                   "file is created automatically.");
    eigenimagesField->hide();
    goodClassAveragesField = outputField(slotX, slotY[2], "'Good' class averages",
                                         "This output file will contain the class averages.n\nNote that the name of "
                                         "this file is created automatically.");
    goodClassAveragesField->hide();
    classReferencesField = outputField(slotX, slotY[3], "Final selected references",
                                       "TThis output file will contain your final (extracted) 'best' class averages "
                                       "which can subsequently be used as references for correlation particle "
                                       "picking.n\nNote that the name of this file is created automatically.");
    classReferencesField->hide();
    // In the order of ReferencesField, as are the field arrays used for placing. Final selected
    // references and eigenimages both start in row 2, with the eigenimages hidden. A change to the
    // enum has to be carried through to these arrays.
    const int builtSlots[5] = {1, 2, 2, 3, 4};
    std::copy(builtSlots, builtSlots + 5, fieldSlot);

    // This group keeps the Yes and No of the parallel mode apart from those of the scratch file,
    // which have a group of their own below.
    auto* parallel = new Fl_Group(X + 5, Y + 260, 270, 100);
    mpiNodes = new KorvexSpinner(X + 10, Y + 325, 250, 25, "Number of nodes:", 70);
    mpiNodes->labelBox()->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    mpiNodes->spinner()->type(FL_INT_INPUT);
    mpiNodes->spinner()->step(1);
    mpiNodes->spinner()->minimum(2);
    mpiNodes->spinner()->maximum(100);
    mpiNodes->spinner()->value(10);
    mpiNodes->spinner()->tooltip("Please specify the number of processors to be used.\nNote that one process is only "
                                 "doing input/output. So if two nodes are available give a 3.");
    // Matches the No set below: setting a radio button by value runs no callback, so the dependent
    // widgets are put into the fitting state by hand.
    mpiNodes->deactivate();
    caption(X + 10, Y + 260, 260, 25, "Run in parallel mode", true,
            "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
            "processor mode.");
    mpiParallelisation = radio(X + 10, Y + 290, 70, "Yes", "Calculate in MPI parallel mode.", parallelRadioButton_cb, this);
    parallelNo = radio(X + 90, Y + 290, 70, "No", "Calculate in single processor mode.", parallelRadioButton_cb, this);
    parallelNo->value(1);
    parallel->end();

    scratchGroup = new Fl_Group(X + 300, Y + 260, 330, 100);
    caption(X + 300, Y + 325, 130, 25, "MSA scratch file:", false, kScratchTip);
    mpiLocalFileName = new KorvexOutFile(X + 435, Y + 325, 195, 25);
    mpiLocalFileName->input->readonly(1);
    mpiLocalFileName->input->color(mpiLocalFileName->readOnlyColour);
    mpiLocalFileName->input->tooltip(kScratchTip);
    caption(X + 300, Y + 255, 330, 40, "Specify path and name of MSA scratch file", true,
            "The MSA calculations can be made faster if a local scratch file is used. Here you can specify the path "
            "and name of such a scratch file.");
    mpiUseLocalFile = radio(X + 300, Y + 295, 70, "Yes", "Use a local scratch file to speed up the MSA calculations.",
                            localNameButton_cb, this);
    scratchNo = radio(X + 380, Y + 295, 70, "No", "Do not use a local scratch file.", localNameButton_cb, this);
    scratchNo->value(1);
    scratchGroup->end();
    // A scratch file can be set in parallel mode alone; parallelRadioButton_cb switches the group
    // along with the number of nodes.
    scratchGroup->deactivate();
    end();
}

Left::~KorvexPickParticlesPretreatLeft() {
    // The test matters when a new pane was registered before the old one is destroyed: the old one
    // must not wipe out the pointer to its successor.
    if (pickParticlesPretreatLeftBox == this) pickParticlesPretreatLeftBox = nullptr;
}

void Left::resize(int x, int y, int w, int h) {
    Fl_Group::resize(x, y, w, h);
    // the group puts a child back where it lay when the group was first resized: a field laid
    // into another row since then goes to its row again
    placeOutputFields();
}

// Puts each field into its row at the pane's present size. Adding half the divisor rounds to the
// nearest pixel: with a built width of 700 and a present width of 800, the offset 5 gives (4000 +
// 350) / 700 = 6, where plain division would give 5.
void Left::placeOutputFields() {
    KorvexOutFile* fields[5] = {centredParticlesField, centredReferencesField, eigenimagesField, goodClassAveragesField,
                                classReferencesField};
    // scaled as the group scales its children: from the pane's corner, rounded
    const auto scaled = [](int offset, int now, int built) { return (offset * now + built / 2) / built; };
    for (int k = 0; k < 5; ++k) {
        const int slot = fieldSlot[k];
        // Rows are numbered from 1, and a field with a number outside 1 to 4 stays where it is.
        if (slot < 1 || slot > 4 || !fields[k]) continue;
        fields[k]->position(x() + scaled(kSlotLeft, w(), builtW_),
                            y() + scaled(kSlotTop + kSlotPitch * (slot - 1), h(), builtH_));
    }
}

int Left::handle(int event) {
    // Showing the page is the moment to fill in the input. With the page not current or no prefix
    // set, the event takes the usual way through the group; otherwise it ends here and is not
    // passed on to the children.
    if (event == FL_SHOW && currentPageShown() && !iPrefix.empty()) {
        // A requested reset empties the field first, so that the preset below can fill it again.
        if (takeInputReset(WizardChild)) input->text("");
        if (projectFile.empty()) return 1;
        // An input that is already named is kept, so coming back to the page does not undo the
        // user's choice. The names are candidates in order, and when none is found the field stays
        // empty.
        if (input->text().empty()) {
            const std::string preset = firstExistingPair({"0282_PICK_MODULATION_PARTICLES_FINAL",
                                                          "0281_PICK_MODULATION_PARTICLES_GOOD",
                                                          "0280_PICK_MODULATION_PARTICLES_ALL"});
            if (!preset.empty()) input->text(preset);
        }
        return 1;
    }
    return Fl_Group::handle(event);
}

void Left::specialFunction_cb(Fl_Widget*, void*) {
    pickParticlesPretreatDisplayInputParticles(nullptr);
    pickParticlesPretreatClearOutputFileNames();
    // Both parts are reset together, which also takes the page back to single processor mode, and
    // values stored in a named project are then loaded over the automatic ones.
    resetPickParticlesPretreatValues(true, true, true);
}

void Left::inputFileButton_cb(Fl_Widget*, void* field) {
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // Leaving the browser without a choice keeps the present input.
    if (browser.count < 1 || browser.name.empty()) return;
    static_cast<KorvexInpFile*>(field)->text(browser.name);
}

void Left::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<Left*>(pane);
    // The clicked button decides, not its value, so the callback gives the right state only when
    // it is called for one of these two buttons.
    const bool on = w == l->mpiParallelisation;
    setActive(l->mpiNodes, on);
    setActive(l->scratchGroup, on);
}

// Yes opens the name for typing and No locks it again. The text is kept either way, and the colour
// shows which state applies.
void Left::localNameButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<Left*>(pane);
    KorvexOutFile* field = l->mpiLocalFileName;
    const bool editable = w == l->mpiUseLocalFile;
    field->input->readonly(editable ? 0 : 1);
    field->input->color(editable ? field->editableColour : field->readOnlyColour);
    field->redraw();
}

// ================================ the middle pane ================================

Middle::KorvexPickParticlesPretreatMiddle(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    const int x = X + 5, w = W - 10;
    centerParticlesButton =
        check(x, Y + 5, w, "Centre particles",
              "Image processing expects centred particles. Modulation picked particles are usually not well centred, "
              "so this option should be used in most cases.",
              this, true);
    // Holds everything that makes sense only with centring on, so that one call switches it as a
    // whole.
    centringOptionsGroup = new Fl_Group(x, Y + 30, w, 185);
    // The four methods are exclusive among themselves and must not share a group with the two test
    // buttons, which make a separate choice.
    auto* methods = new Fl_Group(x, Y + 30, w, 50);
    centerParticlesSelfRotateButton = radio(
        x + 5, Y + 30, 125, "Self rotate",
        "The input image is rotated over 180 degrees and then translationally aligned to this 180 degrees rotated "
        "version. The centring is then over half the shift required for the full alignment.",
        widget_cb, this);
    centerParticlesSelfRotateButton->value(1);
    centerParticlesSelfButton = radio(x + 135, Y + 30, 125, "Self",
                                      "The input image is iteratively centred relative to a rotationally symmetrised "
                                      "version of itself.",
                                      widget_cb, this);
    centerParticlesTotalSumButton = radio(x + 5, Y + 55, 125, "Total sum",
                                          "The input image is iteratively centred relative to a rotationally "
                                          "symmetrised version of the total sum of all input images.",
                                          widget_cb, this);
    centerParticlesMassCenterButton = radio(x + 135, Y + 55, 125, "Mass center",
                                            "The centre of mass of the input image is moved to the logical centre of "
                                            "the output image (half+1 in both directions).",
                                            widget_cb, this);
    methods->end();
    const char* const boxTip =
        "After centring the box can be reduced to a standard size that factorises well for the Fourier transforms: "
        "4, 6, 8, 10, 12, 16, 18, 20, 24, 30, 32, 36, 40, 48, 50, 54, 60, 64, 72, 80, 90, 96, 100, 108, 120, 128, "
        "144, 160, 162, 180, 192, 200, 216, 240, 256, 288, 300, 320, 324, 360, 384, 400, 432, 480, 486, 500, 512, "
        "540, 576, 600, 640, 648, 720, 768, 800, 864, 900, 960, 972, 1000, 1024, 1080, 1152, 1200, 1280, 1296, 1440, "
        "1458, 1500, 1536, 1600, 1620, 1728, 1800, 1920, 1944, 2000, 2048, 2160, 2304, 2400, 2500, 2560, 2592, 2700, "
        "2880, 2916, 3000, 3072, 3200, 3240, 3456, 3600, 3840, 3888, 4000, 4096, ...";
    centerParticlesReduceButton = check(x + 5, Y + 85, 175, "Reduce box size to", boxTip, this);
    // Holds the size field alone; it is switched with the tick box beside it.
    reduceGroup = new Fl_Group(x + 185, Y + 85, 80, 25);
    centerParticlesReduceBox = number(x + 185, Y + 85, 80, 1, 1, 1000, 1, boxTip, this);
    reduceGroup->end();
    const char* const testTip =
        "Test the centring on a few particles first: give the first and the last image of the test.";
    auto* test = new Fl_Group(x, Y + 115, w, 50);
    centerParticlesTestButton1 = radio(x + 5, Y + 115, 100, "Test loc. #", testTip, widget_cb, this);
    centerParticlesTestButton1->value(1);
    // The limits here are placeholders until an input is read. The reset then allows the first
    // number up to one less than the images and the last up to their number.
    centerParticlesTestBox1 = rangeSpinner(x + 105, Y + 115, 1, 1, 999, testTip, this);
    auto* to = new Fl_Box(x + 170, Y + 115, 25, 25, "to");
    to->box(FL_NO_BOX);
    centerParticlesTestBox2 = rangeSpinner(x + 195, Y + 115, 2, 2, 1000, testTip, this);
    centerParticlesTestButton2 =
        radio(x + 5, Y + 140, w - 10, "Run for all locations",
              "If you are sure about the best working centring option you can center all particles.", widget_cb, this);
    test->end();
    // Three buttons in a row with gaps of 5: for w = 265 a third is 85, so they are 80 wide and
    // start at 5, 90 and 175.
    const int third = (w - 10) / 3;
    centringAutomatic = button(x + 5, Y + 180, third - 5, 25, "Automatic", kAutomaticTip, this);
    centringDefault = button(x + 5 + third, Y + 180, third - 5, 25, "Default", kDefaultTip, this);
    centerParticlesRunButton =
        button(x + 5 + 2 * third, Y + 180, third - 5, 25, "Run", "Run 'Centre images'. No other calculations are done.",
               this);
    centringOptionsGroup->end();

    // Vertical positions in the MSA block count from my, so the block can be moved by changing
    // this one value.
    const int my = Y + 225;
    msaBlock = new Fl_Group(x, my, w, 480);
    msaClassificationButton = check(x, my, w, "MSA classification",
                                    "Class averages are less noisy than single particle images and so make better "
                                    "references.",
                                    this, true);
    msaParameterGroup = new Fl_Group(x, my + 25, w, 450);
    caption(x + 5, my + 25, w - 10, 25, "MSA", true);
    msaClassificationMSANumberBox =
        numberRow(x + 5, my + 50, w - 10, "Number of eigenimages", 2, 2, 1000, 1,
                  "Please specify the number of eigenimages (axis in hyper space) to be calculated in MSA.", this);
    msaClassificationMSAIterationBox = numberRow(x + 5, my + 75, w - 10, "Number of iterations", 50, 1, 1000, 1,
                                                 "The number of iterations of the MSA.", this);
    caption(x + 5, my + 105, w - 10, 25, "Classification", true);
    msaClassificationClassificationNumberBox = numberRow(x + 5, my + 130, w - 10, "Number of classes", 2, 1, 1000, 1,
                                                         "The number of classes of the classification.", this);
    caption(x + 5, my + 160, w - 10, 25, "Class averages", true);
    const char* const worstTip =
        "The fraction of the worst class members to ignore when the class averages are made; 0 uses all of them.";
    msaClassificationClassAveragesNumberBox =
        numberRow(x + 5, my + 185, w - 10, "Fraction of worst", 0, 0, 0.9, 0.01, worstTip, this);
    caption(x + 5, my + 210, w - 10, 25, "class members to ignore", false, worstTip);
    msaClassificationRemoveClassAveragesButton =
        check(x + 5, my + 240, w - 10, "Remove bad class averages if", "Here you can specify to ignore 'bad' classes.",
              this);
    removalCriteriaGroup = new Fl_Group(x, my + 265, w, 125);
    msaClassificationRemoveClassAveragesMembersButton =
        check(x + 20, my + 265, w - 25, "too few members",
              "Choosing this option means that classes with a too small number of class members will be ignored.", this);
    membersRow = new Fl_Group(x + 20, my + 290, w - 25, 25);
    const char* const membersTip =
        "All classes with a smaller number of class members than specified here will be ignored.";
    caption(x + 35, my + 290, w - 125, 25, "Minimal number", false, membersTip);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox = new CheckedSpinner(x + w - 85, my + 290, 80, 25);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->format("%.0f");
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->type(FL_INT_INPUT);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->step(1);
    // 1 is in range: the automatic number for few particles in many classes (at most the members a
    // class has on average), which the removal is typed and a Load brings back
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->minimum(1);
    // As good as no limit; the reset lowers it to the number of images once the input's header is
    // known.
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->maximum(2147483647.0);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->value(2);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->tooltip(membersTip);
    msaClassificationRemoveClassAveragesMembersButtonNumberBox->callback(widget_cb, this);
    membersRow->end();
    msaClassificationRemoveClassAveragesQualityButton =
        check(x + 20, my + 315, w - 25, "too bad overall quality",
              "Choosing this option means that classes with a too 'bad' overall classification quality will be "
              "ignored.",
              this);
    const char* const sigmaTip =
        "Classes whose densities lie outside the mean value plus or minus N times sigma are ignored; N may be a "
        "decimal number.";
    msaClassificationRemoveClassAveragesSigmaButton = check(x + 20, my + 340, w - 25, "sigma in densities is", sigmaTip, this);
    // The one criterion that starts off, although check() ticks its boxes. The row below is
    // deactivated to match, since no callback has run.
    msaClassificationRemoveClassAveragesSigmaButton->value(0);
    sigmaRow = new Fl_Group(x + 20, my + 365, w - 25, 50);
    msaClassificationRemoveClassAveragesSigmaBox =
        number(x + 35, my + 365, 70, tolvaneValues().SELECT_USE_SIGMA, 1, 1000, 0.01, sigmaTip, this);
    caption(x + 110, my + 365, w - 115, 25, "times sigma", false, sigmaTip);
    caption(x + 35, my + 390, w - 40, 25, "off the mean value", false, sigmaTip);
    sigmaRow->end();
    sigmaRow->deactivate();
    removalCriteriaGroup->end();
    // Two buttons with gaps of 5: for w = 265 each is 125 wide, and they start at 5 and 135.
    const int half = (w - 15) / 2;
    msaAutomatic = button(x + 5, my + 420, half, 25, "Automatic", kAutomaticTip, this);
    msaDefault = button(x + 10 + half, my + 420, half, 25, "Default", kDefaultTip, this);
    msaRunButton = button(x + 5, my + 450, third - 5, 25 + 20, "MSA Classify\n&& Remove",
                          "Using this button you can run MSA, classification and 'remove bad class averages'.", this);
    classifyRunButton = button(x + 5 + third, my + 450, third - 5, 45, "Classify &&\nRemove",
                               "You may want to play around with the classification parameters.\n\nUsing this button "
                               "you can run classification and 'remove bad class averages' only.",
                               this);
    removeRunButton = button(x + 5 + 2 * third, my + 450, third - 5, 45, "Remove\nonly",
                             "You may want to play around with the remove parameters.\n\nUsing this button you can "
                             "'remove bad class averages' only.",
                             this);
    // None of the three has results to work on yet. Switching centring off enables the first, as
    // MSA can then take the input as it is; referencesButtonsAfter gives the states that follow a
    // run.
    for (Fl_Button* b : {msaRunButton, classifyRunButton, removeRunButton}) b->deactivate();
    msaParameterGroup->end();
    msaBlock->end();
    // Fits the preset test mode: MSA over a few trial images is not offered, and choosing all
    // locations activates the block.
    msaBlock->deactivate();

    // Placed outside the switched groups, so it stays usable whatever parts are greyed out.
    runAllButton = button(x, Y + H - 40, w, 30, "Run All", "Run all calculations currently activated on this page.", this);
    end();
}

Middle::~KorvexPickParticlesPretreatMiddle() {
    if (pickParticlesPretreatMiddleBox == this) pickParticlesPretreatMiddleBox = nullptr;
}

// Binds the page's load whenever the page comes into view and, unlike the other two panes, then
// lets the group pass the event on to its children.
int Middle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) bindPageLoad(pickParticlesPretreatLoad());
    return Fl_Group::handle(event);
}

void Middle::loadFromProjectFile_cb(Fl_Widget*, void*) {
    const bool ok = loadPage(pickParticlesPretreatLoad());
    // The banner is given for a failed load as well, but the output panel may not exist yet.
    if (outputDisplay[10]) outputDisplay[10]->append(pageLoadBanner(ok));
    redrawWindow();
}

// The common callback of the pane's widgets, which finds the sender by its address. A change
// disables what is computed from it further down the chain of centring, MSA, classification,
// removal and extraction, while steps before it stay available. It also runs nested, when a branch
// calls do_callback on another widget, so the order within a branch counts.
void Middle::widget_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    if (w == m->centerParticlesButton) {
        repositionPickParticlesPretreatOutputFields();
        if (m->centerParticlesButton->value()) {
            m->centringOptionsGroup->activate();
            // With centring on again, MSA has to wait for particles centred with the present
            // settings.
            for (Fl_Button* b : {m->msaRunButton, m->classifyRunButton, m->removeRunButton}) b->deactivate();
        } else {
            // Without centring there is nothing to test, so all locations are chosen. The nested
            // call clears the galleries, frees the MSA block and ends by disabling the run
            // buttons; it therefore has to come before msaRunButton is activated below.
            m->centerParticlesTestButton2->setonly();
            m->centerParticlesTestButton2->do_callback();
            m->centringOptionsGroup->deactivate();
            // At least one of centring and MSA stays on. Setting the value runs no callback, so
            // the parameter group is activated separately.
            m->msaClassificationButton->value(1);
            m->msaParameterGroup->activate();
            m->msaRunButton->activate();
        }
    } else if (w == m->centerParticlesSelfRotateButton || w == m->centerParticlesSelfButton ||
               w == m->centerParticlesTotalSumButton || w == m->centerParticlesMassCenterButton) {
        invalidate();
    } else if (w == m->centerParticlesReduceButton) {
        setActive(m->reduceGroup, m->centerParticlesReduceButton->value() != 0);
        invalidate();
    } else if (w == m->centerParticlesReduceBox) {
        invalidate();
    } else if (w == m->centerParticlesTestButton1 || w == m->centerParticlesTestButton2) {
        // the shown results go with the range: nothing is left to extract references from
        m->centredParticlesLoaded = false;
        KorvexPickParticlesActivateExtractSelectedReferences(false);
        // Clearing takes the input gallery along with the results, so it is built afresh on the
        // next line. The output fields follow because test mode uses the shorter layout without
        // MSA files.
        pickParticlesPretreatClearRightGroups(nullptr);
        pickParticlesPretreatDisplayInputParticles(nullptr);
        repositionPickParticlesPretreatOutputFields();
        const bool test = m->centerParticlesTestButton1->value() != 0;
        setActive(m->centerParticlesTestBox1, test);
        setActive(m->centerParticlesTestBox2, test);
        // The opposite of the two number fields: a range is needed for a test, the MSA block for
        // all images.
        setActive(m->msaBlock, !test);
        invalidate();
    } else if (w == m->centerParticlesTestBox1->spinner() || w == m->centerParticlesTestBox2->spinner()) {
        Fl_Spinner* first = m->centerParticlesTestBox1->spinner();
        Fl_Spinner* last = m->centerParticlesTestBox2->spinner();
        TestRange r{static_cast<std::int64_t>(first->value()), static_cast<std::int64_t>(last->value())};
        // The end the user moved is kept and the other pushed out of the way. There is room for
        // that at both limits, as the maximum of the first number is one below that of the last
        // and its minimum one below as well. Setting the spinners does not call back into this
        // function.
        r = w == first ? referencesFirstChanged(r) : referencesLastChanged(r);
        first->value(static_cast<double>(r.first));
        last->value(static_cast<double>(r.last));
        invalidate();
    } else if (w == m->centringAutomatic || w == m->centringDefault) {
        // Default loads the stored values over the automatic ones, Automatic stops at the latter.
        // The MSA half of the page is left as it is.
        resetPickParticlesPretreatValues(w == m->centringDefault, true, false);
        invalidate();
    } else if (w == m->centerParticlesRunButton) {
        // Cleared before the run, so that particles of an earlier run cannot enable the extraction
        // later.
        m->centredParticlesLoaded = false;
        KorvexPickParticlesPretreatCenterImagesRun(w, false);
    } else if (w == m->msaClassificationButton) {
        // FLTK has already changed the tick when the callback comes, so the layout follows the new
        // state. The refusal below puts the tick back and therefore has to lay the fields out once
        // more.
        repositionPickParticlesPretreatOutputFields();
        if (m->msaClassificationButton->value()) {
            m->msaParameterGroup->activate();
            // With MSA on, the references are meant to come from class averages, which have to be
            // made first.
            KorvexPickParticlesActivateExtractSelectedReferences(false);
        } else if (!m->centerParticlesButton->value()) {
            dialogs().alert(kReferencesCentringOffAlert);
            m->msaClassificationButton->value(1);
            repositionPickParticlesPretreatOutputFields();
        } else {
            m->msaParameterGroup->deactivate();
            // Without MSA the centred particles are the source, provided they are loaded; this
            // also selects them and locks the class averages button.
            if (m->centredParticlesLoaded) KorvexPickParticlesActivateExtractSelectedReferences(true);
        }
    } else if (w == m->msaClassificationMSANumberBox || w == m->msaClassificationMSAIterationBox) {
        // New MSA values make the present eigenimages stale, and with them classification and
        // removal. MSA itself can be run again at once.
        m->classifyRunButton->deactivate();
        m->removeRunButton->deactivate();
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationClassificationNumberBox) {
        // The eigenimages do not depend on the number of classes, so classification stays
        // available and removal alone has to wait.
        m->removeRunButton->deactivate();
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationClassAveragesNumberBox) {
        KorvexValueInput* v = m->msaClassificationClassAveragesNumberBox;
        // Values outside the field's range are brought to its nearest end: with the limits 0 and
        // 0.9, an entry of 1.5 becomes 0.9.
        v->value(std::clamp(v->value(), v->minimum(), v->maximum()));
        m->removeRunButton->deactivate();
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationRemoveClassAveragesButton) {
        const bool on = m->msaClassificationRemoveClassAveragesButton->value() != 0;
        setActive(m->removalCriteriaGroup, on);
        // The labels tell whether a run includes the removal. The doubled ampersand in them is
        // FLTK's way of writing a single one, and the widgets keep the pointers, which is fine for
        // literals.
        const RunLabels labels = referencesRunLabels(on);
        m->msaRunButton->label(labels.msa);
        m->classifyRunButton->label(labels.classify);
        // Switching removal on does not enable the button again; that takes a run.
        if (!on) m->removeRunButton->deactivate();
        m->redraw();
    } else if (w == m->msaClassificationRemoveClassAveragesMembersButton) {
        setActive(m->membersRow, m->msaClassificationRemoveClassAveragesMembersButton->value() != 0);
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationRemoveClassAveragesMembersButtonNumberBox) {
        Fl_Spinner* s = m->msaClassificationRemoveClassAveragesMembersButtonNumberBox;
        // A class needs at least one member, so smaller entries are raised to 1.
        if (s->value() < 1) s->value(1);
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationRemoveClassAveragesQualityButton ||
               w == m->msaClassificationRemoveClassAveragesSigmaBox) {
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaClassificationRemoveClassAveragesSigmaButton) {
        setActive(m->sigmaRow, m->msaClassificationRemoveClassAveragesSigmaButton->value() != 0);
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaAutomatic || w == m->msaDefault) {
        // The same choice as for centring, but for the MSA half. Parallel mode is untouched, as it
        // is reset only when both halves are.
        resetPickParticlesPretreatValues(w == m->msaDefault, false, true);
        KorvexPickParticlesActivateExtractSelectedReferences(false);
    } else if (w == m->msaRunButton) {
        KorvexPickParticlesPretreatRunMSAandClassification(w, false);
    } else if (w == m->classifyRunButton) {
        KorvexPickParticlesPretreatRunClassification(w, false);
    } else if (w == m->removeRunButton) {
        KorvexPickParticlesPretreatRunRemoveOnly(w, false);
    } else if (w == m->runAllButton) {
        KorvexPickParticlesPretreatRunAll(w, false);
    }
    redrawWindow();
}

// ================================ the right pane ================================

Right::KorvexPickParticlesPretreatRight(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    const int tabsH = 2 * H / 3;
    tabs = new WrappedTabs(X, Y, W, tabsH);   // more rows rather than labels too small to read
    tabs->box(FL_DOWN_BOX);
    tabs->selection_color(FL_WHITE);
    tabs->callback(galleryTabs_cb, this);
    // These figures are only a start: client_area writes back the room left for the pages.
    int cx = X, cy = Y + 25, cw = W, ch = tabsH - 25;
    tabs->client_area(cx, cy, cw, ch);
    const auto tab = [&](const char* text, const char* tip, bool bold) {
        auto* g = new Fl_Group(cx, cy, cw, ch, text);
        g->box(FL_NO_BOX);
        g->labelsize(FL_NORMAL_SIZE);
        g->labelfont(bold ? FL_HELVETICA_BOLD : FL_HELVETICA);
        g->tooltip(tip);
        // Closing the group at once makes the next tab its neighbour and not its child. The
        // galleries are put in later by buildGallery.
        g->end();
        return g;
    };
    inputTab = tab("Input particles", "The input particles are shown here.", true);
    centredTab = tab("Centred particles", "The centred particles are shown here.", true);
    eigenTab = tab("Eigenimages", "The eigenimages are shown here.", false);
    classTab = tab("Class averages", "The class averages are shown here.", false);
    selectedTab = tab("Selected references", "The selected references are shown here.", false);
    tabs->end();

    // For H = 900 the tabs take 600 and the panel starts at 605 with a height of 300; the frame is
    // 5 shorter and so ends at the pane's lower edge.
    const int py = Y + tabsH + 5, ph = H / 3;
    selectionPanel = new Fl_Group(X, py, W, ph);
    auto* frame = new Fl_Box(X, py, W, ph - 5);
    frame->box(FL_DOWN_BOX);
    auto* titleBox = new Fl_Box(X + 50, py + 20, W - 60, 40,
                                "Select good and typical views as references for correlation picking");
    titleBox->labelfont(FL_HELVETICA_BOLD);
    titleBox->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_WRAP);
    titleBox->tooltip("Check the displayed images and select good and typical particles which are to be used as "
                      "correlation references.");
    auto* from = new Fl_Box(X + 50, py + 60, 150, 25, "Select from");
    from->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    from->tooltip("The references can either be selected from the modulation picked images (not suggested), the "
                  "centred images or the class averages (suggested). The choice possible depends on your previous "
                  "chosen options.");
    selectButton_1 = new Fl_Round_Button(X + 60, py + 85, 170, 25, "Class averages");
    selectButton_1->type(FL_RADIO_BUTTON);
    selectButton_1->tooltip("Select the references for the subsequent correlation picking from the class averages "
                            "(suggested).");
    selectButton_1->callback(selectButton_1_cb, this);
    selectButton_2 = new Fl_Round_Button(X + 60, py + 115, 190, 25, "Centred particles");
    selectButton_2->type(FL_RADIO_BUTTON);
    selectButton_2->tooltip("Select the references for the subsequent correlation picking from the centred particle "
                            "images.");
    selectButton_2->callback(selectButton_2_cb, this);
    // Class averages are the preset source, in line with MSA being ticked at the start.
    selectButton_1->value(1);
    auto* help = new Fl_Box(X + W / 2, py + 70, W / 2 - 10, 100,
                            "Use the display above\nand select the wanted\nreferences by clicking into\nthe images.");
    help->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
    help->tooltip("Selected particles should show typical views (like side, top, and especially intermediate views) "
                  "and should show good contrast (less noise).");
    selectButton = new FittedButton(X + W / 2 - 150, py + 180, 300, 30, "Extract selected references");
    selectButton->tooltip("The selected references will be extracted and stored in an output file.");
    selectButton->callback(selectButton_cb, this);
    selectionPanel->end();
    // Nothing can be extracted until a result is shown;
    // KorvexPickParticlesActivateExtractSelectedReferences opens the panel.
    selectionPanel->deactivate();
    end();
}

Right::~KorvexPickParticlesPretreatRight() {
    if (pickParticlesPretreatRightBox == this) pickParticlesPretreatRightBox = nullptr;
}

int Right::handle(int event) {
    // Taken here and not handed on, so the tabs and galleries inside do not receive the event
    // through this pane.
    if (event == FL_SHOW) return 1;
    return Fl_Group::handle(event);
}

// Null for a missing or empty tab, and also when the first child is something other than a
// gallery, so callers can pass a tab in whatever state it is.
KorvexGallery* Right::gallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

void Right::galleryTabs_cb(Fl_Widget*, void* pane) {
    boldShownTab(static_cast<Right*>(pane)->tabs);
}

void Right::selectButton_1_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    // Changing the tab by value does not run the tabs' own callback, so the bold label is set
    // here. The output fields follow because row 4 or its counterpart depends on the source.
    r->tabs->value(r->classTab);
    boldShownTab(r->tabs);
    repositionPickParticlesPretreatOutputFields();
}

void Right::selectButton_2_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    r->tabs->value(r->centredTab);
    boldShownTab(r->tabs);
    repositionPickParticlesPretreatOutputFields();
}

void Right::selectButton_cb(Fl_Widget* button, void*) { KorvexPickParticlesPretreatExtractParticlesRun(button, false); }

void Right::extractImages(bool on) {
    if (!on) {
        selectionPanel->deactivate();
        return;
    }
    selectionPanel->activate();
    // Activating the panel does not bring back a child that was switched off by itself, such as
    // the class averages button after a run without MSA, so each child is activated too.
    for (int i = 0; i < selectionPanel->children(); ++i) selectionPanel->child(i)->activate();
}

// ================================ the free functions ================================

void repositionPickParticlesPretreatOutputFields() {
    Left* l = pickParticlesPretreatLeftBox;
    Middle* m = pickParticlesPretreatMiddleBox;
    if (!l || !m) return;
    Right* r = pickParticlesPretreatRightBox;
    // Without a right pane the source is unknown, and in the full layout neither kind of final
    // references is then shown.
    const ReferencesLayout layout = referencesOutputLayout(
        m->centerParticlesButton->value() != 0, m->centerParticlesTestButton1->value() != 0,
        m->msaClassificationButton->value() != 0, r != nullptr, r && r->selectButton_2->value() != 0);
    KorvexOutFile* fields[5] = {l->centredParticlesField, l->centredReferencesField, l->eigenimagesField,
                                l->goodClassAveragesField, l->classReferencesField};
    for (int k = 0; k < 5; ++k) {
        const FieldPlace& p = layout.fields[k];
        // A field the layout gives no place has slot 0. It keeps its former row, which does no
        // harm as it is hidden.
        if (p.slot >= 1 && p.slot <= 4) l->fieldSlot[k] = p.slot;
        if (p.shown) fields[k]->show();
        else fields[k]->hide();
    }
    // Moved after the slots are stored, as the placing reads them. A later resize uses the same
    // slots.
    l->placeOutputFields();
    l->redraw();
    redrawWindow();
}

void pickParticlesPretreatClearOutputFileNames() {
    Left* l = pickParticlesPretreatLeftBox;
    // Without a project prefix the names are left as they are.
    if (iPrefix.empty() || !l) return;
    for (KorvexOutFile* f : {l->centredParticlesField, l->centredReferencesField, l->eigenimagesField,
                             l->goodClassAveragesField, l->classReferencesField})
        f->text("");
}

bool pickParticlesPretreatClearRightGroups(void*) {
    Right* r = pickParticlesPretreatRightBox;
    if (!r) return false;
    // Tabs are emptied one after the other, and each clearTab unlinks its gallery from those still
    // standing.
    for (Fl_Group* t : {r->inputTab, r->centredTab, r->eigenTab, r->classTab, r->selectedTab}) clearTab(t);
    return true;
}

// Applies the values worked out by referencesReset to the widgets. Automatic values are set first,
// and with fromProject and a named project the stored ones are loaded on top. Nothing happens
// without both panes and a prefix.
void resetPickParticlesPretreatValues(bool fromProject, bool centring, bool msa) {
    Left* l = pickParticlesPretreatLeftBox;
    Middle* m = pickParticlesPretreatMiddleBox;
    if (!l || !m || iPrefix.empty()) return;
    const ReferencesInput in = inputOf(*l->input);
    const ReferencesReset r =
        referencesReset(in, fromProject, !projectFile.empty(), centring, msa, brenvikValues(), tolvaneValues());
    if (r.parallelReset) {
        l->mpiNodes->spinner()->value(3);
        l->mpiNodes->deactivate();
        l->parallelNo->setonly();
    }
    // Parallel mode has been reset by now, but every other value stays as it was.
    if (r.oneImage) {
        dialogs().alert(kReferencesOneImageAlert);
        return;
    }
    if (r.centring) {
        m->centerParticlesTestBox1->spinner()->maximum(static_cast<double>(r.testMax1));
        m->centerParticlesTestBox2->spinner()->maximum(static_cast<double>(r.testMax2));
        m->centerParticlesTestBox2->spinner()->value(static_cast<double>(r.testLast));
        // Reduction is first switched off and the box set to the full image size; it is switched
        // on again if a smaller standard size was found. The callbacks are called by hand to grey
        // the size field and to disable the later steps, as value() does neither.
        m->centerParticlesReduceButton->value(0);
        m->centerParticlesReduceButton->do_callback();
        m->centerParticlesReduceBox->maximum(static_cast<double>(r.boxMax));
        m->centerParticlesReduceBox->value(static_cast<double>(in.lines));
        if (r.reduce) {
            m->centerParticlesReduceBox->value(static_cast<double>(r.box));
            m->centerParticlesReduceButton->value(1);
            m->centerParticlesReduceButton->do_callback();
        }
    }
    // Independent of the input, so it is set even when no readable file is named; the same goes
    // for sigma below.
    if (r.worstSet) m->msaClassificationClassAveragesNumberBox->value(r.worst);
    if (r.msa) {
        const double n = static_cast<double>(r.maximum);
        m->msaClassificationMSANumberBox->value(static_cast<double>(r.eigen));
        // The number of images caps eigenimages, classes and members per class, since none of them
        // can sensibly exceed it.
        m->msaClassificationMSANumberBox->maximum(n);
        m->msaClassificationMSAIterationBox->value(static_cast<double>(r.iterations));
        m->msaClassificationClassificationNumberBox->value(static_cast<double>(r.classes));
        m->msaClassificationClassificationNumberBox->maximum(n);
        m->msaClassificationRemoveClassAveragesMembersButtonNumberBox->value(static_cast<double>(r.members));
        m->msaClassificationRemoveClassAveragesMembersButtonNumberBox->maximum(n);
    }
    if (r.sigmaSet) m->msaClassificationRemoveClassAveragesSigmaBox->value(r.sigma);
    // Comes last, so that stored values win over the automatic ones just set. The selector limits
    // the load to the halves that were reset; 0 and -1 mean that there is nothing to load.
    if (r.loadSelector > 0) m->loadFromProjectFile(r.loadSelector);
    redrawWindow();
}

bool pickParticlesPretreatDisplayInputParticles(void*) {
    if (!panes()) return false;
    const std::string name = pickParticlesPretreatLeftBox->input->text();
    // A missing file leaves the gallery shown so far in place, and the caller learns of it by the
    // return value.
    if (name.empty() || !korvexFileExists(name)) return false;
    Right* r = pickParticlesPretreatRightBox;
    buildGallery(r->inputTab, name, GallerySpec{0, 0, 0, true, false, "Input particles"});
    // The new gallery starts without links, and clearTab has removed the old one from the others'
    // lists, so the coupling is made again.
    KorvexPickParticlesPretreatSyncGalleries();
    r->tabs->value(r->inputTab);
    boldShownTab(r->tabs);
    redrawWindow();
    return true;
}

void KorvexPickParticlesActivateExtractSelectedReferences(bool on) {
    Right* r = pickParticlesPretreatRightBox;
    if (!r) return;
    r->extractImages(on);
    if (!on) return;
    Middle* m = pickParticlesPretreatMiddleBox;
    // Has to follow extractImages, which activates every button of the panel. With MSA off there
    // are no class averages to choose, so the centred particles are selected and the other button
    // is switched off again.
    if (m && !m->msaClassificationButton->value()) {
        chooseSource(false);
        r->selectButton_1->deactivate();
    }
}

void KorvexPickParticlesPretreatSyncGalleries() {
    Right* r = pickParticlesPretreatRightBox;
    if (!r) return;
    // The selected references are left out: their gallery does not follow the other four. A tab
    // without a gallery gives null and is passed over.
    KorvexGallery* g[4] = {Right::gallery(r->inputTab), Right::gallery(r->centredTab), Right::gallery(r->eigenTab),
                           Right::gallery(r->classTab)};
    // Coupled anew each time: a gallery is listed once, so a change reaches each of the others once.
    for (KorvexGallery* a : g)
        if (a) a->linkedGalleries.clear();
    // Coupling works one way, so both directions of a pair are needed: three galleries take six
    // calls.
    for (KorvexGallery* a : g)
        for (KorvexGallery* b : g)
            if (a && b && a != b) a->syncControls(b);
}

Fl_Group* makePickParticlesPretreatLeft(int x, int y, int w, int h) {
    // The pointer is set after the constructor returns, so code that tests it does not meet a
    // half-built pane.
    pickParticlesPretreatLeftBox = new KorvexPickParticlesPretreatLeft(x, y, w, h);
    return pickParticlesPretreatLeftBox;
}
Fl_Group* makePickParticlesPretreatMiddle(int x, int y, int w, int h) {
    pickParticlesPretreatMiddleBox = new KorvexPickParticlesPretreatMiddle(x, y, w, h);
    return pickParticlesPretreatMiddleBox;
}
Fl_Group* makePickParticlesPretreatRight(int x, int y, int w, int h) {
    pickParticlesPretreatRightBox = new KorvexPickParticlesPretreatRight(x, y, w, h);
    return pickParticlesPretreatRightBox;
}
