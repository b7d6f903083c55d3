/*
 * Builds the three panes of the correlation-picking page and connects their widgets with the
 * page's rules, runs and stored keys. A callback reads the widgets into plain values, lets a rule
 * function change them and writes the result back. A run gets a port, a set of callbacks through
 * which it clears tabs, stores the page and shows its results; replaying a stored page takes the
 * same path with loadOnly set. Everything meets in the pane pointers below, so most helpers test
 * them for null first. Changed settings close the extraction and polishing groups, and a search of
 * all micrographs opens extraction again.
 */
#include "pages/corrpick/corrpick_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <cmath>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "pages/common/header_store.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/common/tolvane_struct.h"
#include "pages/corrpick/corrpick_run.h"
#include "pages/corrpick/corrpick_state.h"
#include "pages/extraction/extraction_state.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "shell/file_door.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

// Null until the makers at the end have built the panes. The left and middle panes set their
// pointer back to null when they are destroyed, so callbacks that may come late look the pointers
// up again instead of keeping one.
KorvexCorrelationPickingLeft* pickCorrelationPickingLeftBox = nullptr;
KorvexCorrelationPickingMiddle* pickCorrelationPickingMiddleBox = nullptr;
KorvexPickParticlesRight* pickCorrelationPickingRightBox = nullptr;
// Holds the input micrograph that was last put on display, or an empty name when its files were
// missing. markViews goes back to it after an extraction, when the resized view has to give way to
// the input.
CorrelationPickingInput pickCorrelationPickingInput;

namespace {

using CL = KorvexCorrelationPickingLeft;
using CM = KorvexCorrelationPickingMiddle;
using CR = KorvexPickParticlesRight;

constexpr int kPage = kCorrelationPage;

const char* const kResetAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kResetDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";
const char* const kShownInputTip =
    "The selected input micrograph is shown here.\n\nIf you did not use 'Resize micrograph/references'you can toggle "
    "between the 'Input micrograph' and the 'Correlation image' to check the particles search.\n\nUse 'Location' to "
    "display another micrograph.";
const char* const kResizedTip =
    "The resized selected input micrograph is shown here.\nYou can toggle between the 'Resized micrograph' and the "
    "'Correlation image' to check the particles search.\n\nUse 'Location' to display another micrograph.";
const char* const kSearchedInputTip =
    "The selected input micrograph is shown here.\n\nYou can toggle between the 'Input micrograph' and the 'Correlation "
    "image' to check the particles search.\n\nUse 'Location' to display another micrograph.";
const char* const kFilteredTip =
    "The filtered selected input micrograph is shown here.\nYou can toggle between the 'Input micrograph' and the "
    "'Filtered' micrograph to check the filter.\n\nYou can toggle between the 'Filtered micrograph' and the "
    "'Correlation image' to check the particles search.\n\nUse 'Location' to display another micrograph.";
const char* const kCorrelationTip =
    "The correlation image of the selected input micrograph is shown here.\n\nYou can toggle between the 'Correlation "
    "image' and some of the other display windows (depending on the options used) to check the particles search.\n\n"
    "Use 'Location' to display another micrograph.";

void redrawWindow() {
    if (iWindow != nullptr) iWindow->redraw();
}

void activeIf(Fl_Widget* w, bool on) {
    if (w == nullptr) return;
    if (on) w->activate();
    else w->deactivate();
}

void alertOf(const std::string& text) { dialogs().alert(text); }

void panelClear() {
    if (outputDisplay[kPage] != nullptr) outputDisplay[kPage]->clear();
}

void panelAdd(const std::string& text) {
    if (outputDisplay[kPage] != nullptr) outputDisplay[kPage]->append(text);
}

// A text box of the panes with its own copy of the text: inside, left-aligned, optionally bold with a tooltip.
Fl_Box* labelBox(int x, int y, int w, int h, const char* text, bool bold = false, const char* tip = nullptr) {
    auto* b = new Fl_Box(x, y, w, h);
    b->copy_label(text);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (bold) b->labelfont(FL_BOLD);
    if (tip != nullptr) b->tooltip(tip);
    return b;
}

// FLTK switches radio buttons off only among the children of one group. Each set of choices on
// this page therefore sits in an Fl_Group of its own; two sets in one group would clear each
// other.
Fl_Round_Button* roundRadio(int x, int y, int w, const char* text, Fl_Callback* cb, void* data) {
    auto* b = new Fl_Round_Button(x, y, w, 25);
    b->copy_label(text);
    b->type(FL_RADIO_BUTTON);
    b->callback(cb, data);
    return b;
}

// A whole-number spinner (the shared one) with its callback.
Fl_Spinner* countSpinner(int x, int y, int w, double lo, double hi, double value, Fl_Callback* cb, void* data) {
    Fl_Spinner* s = wholeSpinner(x, y, w, lo, hi, value);
    if (cb != nullptr) s->callback(cb, data);
    return s;
}

Fl_Button* button(int x, int y, int w, const char* text, Fl_Callback* cb, void* data, const char* tip = nullptr) {
    auto* b = new FittedButton(x, y, w, 25);
    b->copy_label(text);
    b->callback(cb, data);
    if (tip != nullptr) b->tooltip(tip);
    return b;
}

// Setting a value or calling setonly from code does not run an FLTK callback. Where other widgets
// depend on the change, the callback is run by hand through this helper, after the new value is in
// place.
void fire(Fl_Widget* w) { w->do_callback(w, w->user_data()); }


// Empty when the pane is not built, no micrograph is named or its header can not be read. Callers
// differ in what they do then: the automatic resize falls back to factor 2 and off, while the pick
// parameters keep their values.
std::optional<CorrelationHeader> micrographHeader() {
    const CL* l = pickCorrelationPickingLeftBox;
    if (l == nullptr || l->inputMicrograph->text().empty()) return std::nullopt;
    const imFile* f = inputFieldHeader(*l->inputMicrograph);
    if (f == nullptr) return std::nullopt;
    // Filled by position, in the order ifol, ixlp, iylp, pupsize, pickEdgeX. The height goes into
    // ixlp and the width into iylp, so a field moved in CorrelationHeader would silently change
    // the meaning here.
    return CorrelationHeader{headerInt(*f, 1, 2), f->height, f->width, headerInt(*f, 1, 75), headerInt(*f, 1, 77)};
}

// A display of `name` over a tab's client area (less `shorter` pixels of height); null when the
// pair is missing.
KorvexDisplay* displayIn(Fl_Group* tab, const std::string& name, int first, int last, int offset, const char* tip,
                         int shorter = 0) {
    CR* r = pickCorrelationPickingRightBox;
    return r == nullptr ? nullptr : r->displayIn(tab, name, first, last, offset, tip, shorter);
}

// The boxes on the peaks, no centre cross.
void peaksOn(KorvexDisplay* d, const std::string& peaks, int location, int box, double radius) {
    CR::boxPeaks(d, peaks, location, box, false, radius);
}

// A gallery of a stack in a tab, marking on.
KorvexGallery* galleryIn(Fl_Group* tab, const std::string& name) {
    // The right pane must exist: unlike displayIn, this does not test the pointer, and its callers
    // return early when the pane is missing.
    KorvexGallery* g = pickCorrelationPickingRightBox->galleryIn(tab, name);
    g->mark(true);
    g->location(1);
    return g;
}

// The tab is taken out of view before its contents are removed, so that an old result is not
// offered while a new run is under way.
void holdBack(Fl_Group* tab) {
    CR* r = pickCorrelationPickingRightBox;
    if (r == nullptr) return;
    r->showTab(tab, false, 0);
    emptyTab(tab);
}

// The index follows the order of style.viewTabs in makeCorrelationPickingRight: 0 is the input, 1
// the filtered and 2 the correlation view. Reordering that list means changing the two functions
// here as well as the positions given to showTab.
Fl_Group* filteredTab() {
    CR* r = pickCorrelationPickingRightBox;
    return r != nullptr && r->viewTabs.size() > 1 ? r->viewTabs[1] : nullptr;
}

Fl_Group* correlationTab() {
    CR* r = pickCorrelationPickingRightBox;
    return r != nullptr && r->viewTabs.size() > 2 ? r->viewTabs[2] : nullptr;
}

void selectTab(Fl_Group* tab) {
    CR* r = pickCorrelationPickingRightBox;
    if (r == nullptr || tab == nullptr) return;
    // Changing the tab from code does not run the tabs' callback, so it is called directly with
    // the pane as its data.
    r->tabs->value(tab);
    CR::displayTabs_cb(r->tabs, r);
}

// The fresh start of a resize, filter or search run: the print-out, the output names, the later
// tabs and the right pane's groups.
void freshStart(bool keepFiltered, bool emptyInput) {
    // keepFiltered spares the filtered view, and emptyInput clears the first tab too, which
    // otherwise keeps its picture. The output names, the correlation view and both particle tabs
    // go in every case, because they belong to the results that the new run replaces.
    CL* l = pickCorrelationPickingLeftBox;
    CR* r = pickCorrelationPickingRightBox;
    panelClear();
    if (l != nullptr)
        for (KorvexOutFile* f : {l->outputCorrelationImages, l->outputAllParticles, l->outputGoodParticles,
                                 l->outputFinalParticles})
            f->text("");
    if (r == nullptr) return;
    if (emptyInput) emptyTab(r->inputMicrographTab);
    if (!keepFiltered) holdBack(filteredTab());
    holdBack(correlationTab());
    holdBack(r->extractedParticlesTab);
    holdBack(r->finalParticlesTab);
    // Closed until there are new peaks: showSearch opens extraction, and showExtracted opens
    // polishing.
    r->extractGroup->deactivate();
    r->polishGroup->deactivate();
    redrawWindow();
}

// An empty name counts as missing, so a value read from the project file can be passed in
// directly.
bool existingPair(const std::string& name) { return !name.empty() && korvexFileExists(name); }

bool storeRun(const char* run) {
    return pickCorrelationPickingMiddleBox != nullptr && pickCorrelationPickingMiddleBox->dumpToProjectFile(run);
}

}  // namespace

// ================================ the left pane ================================

KorvexCorrelationPickingLeft::KorvexCorrelationPickingLeft(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    // These two boxes are never seen. They only carry a callback, which the input fields reach as
    // their notifyWidget. The micrograph field names its box as emptyTarget too; the references
    // field has no such target.
    micrographSpecialBox = new Fl_Box(x, Y, 1, 1);
    micrographSpecialBox->callback(specialMicrographFileFunction_cb, this);
    micrographSpecialBox->hide();
    referencesSpecialBox = new Fl_Box(x, Y, 1, 1);
    referencesSpecialBox->callback(specialReferencesFileFunction_cb, this);
    referencesSpecialBox->hide();
    labelBox(x, Y + 5, w, 25, "Input micrograph file", true);
    inputMicrograph = new KorvexInpFile(x, Y + 30, w - 110, true, false, false);
    inputMicrograph->notifyWidget = micrographSpecialBox;
    inputMicrograph->emptyTarget = micrographSpecialBox;
    inputMicrographBrowseButton = button(x + w - 100, Y + 30, 100, "Browse file", fileBrowserButton_cb, this);
    labelBox(x, Y + 75, w, 25, "Input references file", true);
    inputReferences = new KorvexInpFile(x, Y + 100, w - 110, true, false, false);
    inputReferences->notifyWidget = referencesSpecialBox;
    inputReferencesBrowseButton = button(x + w - 100, Y + 100, 100, "Browse file", fileBrowserButton_cb, this);
    labelBox(x, Y + 145, w, 25, "Output files", true,
          "List of output files. Note that the file names are created automatically.");
    const char* outputs[] = {"Output file with correlation images", "Output file with all particles found",
                             "Output file with 'good' particles found", "Output file with final particles"};
    // The addresses of the members let one loop create the fields and store them. This array and
    // the labels above it are matched by index, so their order must stay the same.
    KorvexOutFile** fields[] = {&outputCorrelationImages, &outputAllParticles, &outputGoodParticles,
                                &outputFinalParticles};
    const int lw = std::min(280, w / 2);
    for (int i = 0; i < 4; ++i) {
        labelBox(x, Y + 170 + 28 * i, lw, 25, outputs[i]);
        *fields[i] = new KorvexOutFile(x + lw + 5, Y + 170 + 28 * i, w - lw - 5, 25);
    }
    labelBox(x, Y + 290, w, 25, "Run in parallel mode", true);
    // A group of its own for two reasons: the Yes and No buttons form one radio set in it, and
    // findParticles_cb can switch the whole parallel section off at once.
    mpiGroup = new Fl_Group(x, Y + 315, w, 28);
    mpiParallelisation = roundRadio(x, Y + 315, 60, "Yes", parallelRadioButton_cb, this);
    mpiSingleProcessor = roundRadio(x + 70, Y + 315, 60, "No", parallelRadioButton_cb, this);
    mpiSingleProcessor->setonly();
    labelBox(x + 150, Y + 315, w - 240, 25, "Number of nodes");
    mpiNodes = countSpinner(x + w - 80, Y + 315, 80, 3, 9999, 3, nullptr, nullptr);
    mpiNodes->tooltip("Please specify the number of processors to be used.\nNote that one process is only doing "
                      "input/output. So if two nodes are available give a 3.");
    // "No" is preset, so the number of nodes starts inactive; parallelRadioButton_cb opens it with
    // "Yes".
    mpiNodes->deactivate();
    mpiGroup->end();
    end();

    // Field 0 is the micrograph and field 1 the references; other numbers are ignored or give an
    // empty text. The functions hold a pointer to this pane, which is why the destructor has to
    // replace them.
    KorvexOptionFields& o = korvexOptionFields(kPage);
    o.setInput = [this](int field, const std::string& value) {
        if (field == 0) inputMicrograph->text(value);
        if (field == 1) inputReferences->text(value);
    };
    o.inputText = [this](int field) {
        return field == 0 ? inputMicrograph->text() : field == 1 ? inputReferences->text() : std::string();
    };
}

KorvexCorrelationPickingLeft::~KorvexCorrelationPickingLeft() {
    // Only the pane that is still the current one cleans up. If a newer pane has taken over the
    // pointer, its pointer and its option functions stay as they are.
    if (pickCorrelationPickingLeftBox == this) {
        pickCorrelationPickingLeftBox = nullptr;
        korvexOptionFields(kPage) = KorvexOptionFields{};
    }
}

int KorvexCorrelationPickingLeft::handle(int event) {
    // Everything below needs the page in front and a run prefix. Without them the event gets the
    // ordinary group handling and no field is preset.
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kPage || iPrefix.empty())
        return Fl_Group::handle(event);
    Fl_Group::handle(event);
    // When this page's inputs are to be reset, both are emptied first, so that the presets below
    // can choose them again.
    if (takeInputReset(kPage)) {
        inputMicrograph->text("");
        inputReferences->text("");
    }
    // Only an empty field is preset; a name that is already there stays, even when a later project
    // key would offer another file.
    if (inputMicrograph->text().empty()) {
        // The same keys in the same order as correlationMicrographPresetKeys, and below as
        // correlationReferencesPresetKeys. A change to one of the lists has to be made in the
        // other too.
        const std::string v = firstExistingPair({"0233_PICK_CORRELATION_MICROGRAPH", "0232_PICK_MODULATION_MICROGRAPH",
                                                 "0221_MICROGRAPH_FLIP_FINAL", "0110_MICROGRAPH_PREPARED",
                                                 "0100_MICROGRAPH_MOVIE_SUMS"});
        if (!v.empty()) inputMicrograph->text(v);
    }
    if (inputReferences->text().empty()) {
        const std::string v = firstExistingPair({"0260_PICK_REFERENCE_PREPARED", "0250_PICK_REFERENCE"});
        if (!v.empty()) inputReferences->text(v);
    }
    // Done at each show that gets this far: all groups are filled again from the project file or,
    // failing that, with the automatic values. Without an input micrograph the call returns at
    // once.
    KorvexCorrelationPickingResetValues(true, 4);
    return 1;
}

void KorvexCorrelationPickingLeft::specialMicrographFileFunction_cb(Fl_Widget*, void*) {
    // The header comes first because it sets the maxima of the location spinners. The reset at the
    // end may restore stored locations, and restorePort cuts those down to the maxima in force at
    // that moment.
    KorvexCorrelationPickingGetObjectParamtersFromHeader();
    KorvexCorrelationPickingShowInputMicrographFile();
    KorvexCorrelationPickingResetValues(true, 4);
}

void KorvexCorrelationPickingLeft::specialReferencesFileFunction_cb(Fl_Widget*, void*) {}

void KorvexCorrelationPickingLeft::fileBrowserButton_cb(Fl_Widget* b, void* left) {
    auto* l = static_cast<CL*>(left);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // No choice was made, so the input keeps its name.
    if (chooser.count <= 0 || chooser.name.empty()) return;
    (b == l->inputReferencesBrowseButton ? l->inputReferences : l->inputMicrograph)->text(chooser.name);
}

void KorvexCorrelationPickingLeft::parallelRadioButton_cb(Fl_Widget* b, void* left) {
    auto* l = static_cast<CL*>(left);
    const bool on = b == l->mpiParallelisation;
    (on ? l->mpiParallelisation : l->mpiSingleProcessor)->setonly();
    activeIf(l->mpiNodes, on);
}

// The callback tells Yes from No by the button it receives, so the chosen button is passed as the
// sender.
void KorvexCorrelationPickingLeft::mpi(bool on) {
    Fl_Round_Button* b = on ? mpiParallelisation : mpiSingleProcessor;
    b->setonly();
    parallelRadioButton_cb(b, this);
}

// ================================ the middle pane ================================

KorvexCorrelationPickingMiddle::KorvexCorrelationPickingMiddle(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20, bw = (w - 8) / 3, sw = 80;
    resizeMicrographsButton = new Fl_Check_Button(x, Y + 5, w, 25, "Resize micrograph/references");
    resizeMicrographsButton->labelfont(FL_BOLD);
    resizeMicrographsButton->value(1);
    resizeMicrographsButton->callback(resizeMicrographsButton_cb, this);
    resizeMicrographsButton->tooltip("The resized micrographs and references are only used to find the particles.\n"
                                     "The particles are cut out of the input (not resized) micrographs.");
    resizeMicrographsGroup = new Fl_Group(x, Y + 32, w, 55);
    labelBox(x, Y + 32, w - sw - 5, 25, "Summing parameter");
    // The range 2 to 100 agrees with automaticResize, which does not turn resizing on below 2 and
    // caps its factor at 100.
    resizeMicrographsSummingParameterValue =
        countSpinner(x + w - sw, Y + 32, sw, 2, 100, 2, resizeMicrographsSummingParameterValue_cb, this);
    resizeMicrographsSummingParameterValue->tooltip("Summing (coarse) factor of the micrographs and references:\n"
                                                    "new dimension = old dimension / coarse factor.");
    resizeMicrographsAutomaticButton =
        button(x, Y + 62, bw, "Automatic", resizeMicrographsReset_cb, this, kResetAutomaticTip);
    resizeMicrographsDefaultButton =
        button(x + bw + 4, Y + 62, bw, "Default", resizeMicrographsReset_cb, this, kResetDefaultTip);
    resizeMicrographsRunButton = button(x + 2 * bw + 8, Y + 62, bw, "Run", resizeMicrographsRunButton_cb, this,
                                        "Resize the micrographs. No other calculations are done.");
    resizeMicrographsGroup->end();

    filterMicrographsButton = new Fl_Check_Button(x, Y + 97, w, 25, "Low-pass filter micrograph/references");
    filterMicrographsButton->labelfont(FL_BOLD);
    filterMicrographsButton->value(1);
    filterMicrographsButton->callback(filterMicrographsButton_cb, this);
    filterMicrographsGroup = new Fl_Group(x, Y + 124, w, 55);
    labelBox(x, Y + 124, w - sw - 5, 25, "High frequency cut");
    filterMicrographsCutOffValue = new KorvexValueInput(x + w - sw, Y + 124, sw, 25);
    filterMicrographsCutOffValue->range(0, 1);
    filterMicrographsCutOffValue->value(0.8);
    filterMicrographsCutOffValue->previousValue(0.8);
    filterMicrographsCutOffValue->callback(filterMicrographsCutOffValue_cb, this);
    filterMicrographsAutomaticButton =
        button(x, Y + 154, bw, "Automatic", filterMicrographsReset_cb, this, kResetAutomaticTip);
    filterMicrographsDefaultButton =
        button(x + bw + 4, Y + 154, bw, "Default", filterMicrographsReset_cb, this, kResetDefaultTip);
    filterMicrographsRunButton = button(x + 2 * bw + 8, Y + 154, bw, "Run", filterMicrographsRunButton_cb, this,
                                        "Filter the micrographs. No other calculations are done.");
    // Matches the initial values of RunAvailability: both options are on and nothing has been
    // resized yet, so neither the filter run nor the search may start. Only the resize run and
    // "Run All" are open at first.
    filterMicrographsRunButton->deactivate();
    filterMicrographsGroup->end();

    labelBox(x, Y + 192, w, 25, "Find particles", true, "Parameters to be used / changed for 'Find Particles'.");
    labelBox(x, Y + 217, w, 25, "Rotational symmetry of references", true);
    // A separate group keeps this pair of radio buttons apart from the run options further down.
    auto* symmetry = new Fl_Group(x, Y + 242, w, 50);
    rotSymmReferencesButton_1 = roundRadio(x, Y + 242, w, "References are rotationally symmetric",
                                           rotSymmReferencesButton_cb, this);
    rotSymmReferencesButton_2 = roundRadio(x, Y + 267, w, "References are not rot. symmetric",
                                           rotSymmReferencesButton_cb, this);
    rotSymmReferencesButton_1->setonly();
    symmetry->end();
    rotSymmReferencesGroup = new Fl_Group(x, Y + 294, w, 40);
    labelBox(x, Y + 294, w - sw - 5, 40, "Number of rotational\norientation for search");
    rotSymmReferencesSpinner = countSpinner(x + w - sw, Y + 301, sw, 2, 10000, 2, rotSymmReferencesSpinner_cb, this);
    rotSymmReferencesGroup->end();
    // Orientations are typed only for references that are not symmetric, and "symmetric" is the
    // preset choice.
    rotSymmReferencesGroup->deactivate();

    labelBox(x, Y + 337, w, 25, "Pick parameters (in input micrographs)", true,
          "Pick parameters used for the search of the particles.\n\nNote that the parameters (pixels etc.) relate to "
          "the INPUT micrographs and NOT to the resized images.");
    const char* rows[] = {"Minimal distance\nbetween particle peaks", "Minimal distance of\nparticles from edge",
                          "Expected number of\nparticles per micrograph", "Box size of particles"};
    // Matched by index with the row labels above: peak distance, edge distance, expected number
    // and box size. correlationPageValues stores them in this order as well.
    KorvexValueInput** values[] = {&objectParameters_1, &objectParameters_2, &objectParameters_3, &objectParameters_4};
    for (int i = 0; i < 4; ++i) {
        const int y = Y + 362 + 40 * i;
        labelBox(x, y, w - sw - 5, 40, rows[i]);
        auto* v = new KorvexValueInput(x + w - sw, y + 7, sw, 25);
        v->range(0, 2147483647);
        v->step(1);
        v->value(0);
        v->previousValue(0);
        v->callback(objectParameters_cb, this);
        *values[i] = v;
    }
    objectParameters_4->tooltip("The box size does not influence the search.\nA box of this size is drawn around "
                                "every peak found in the result displays.");

    labelBox(x, Y + 527, w, 25, "Run options", true);
    auto* find = new Fl_Group(x, Y + 552, w, 108);
    findParticlesButton_1 = roundRadio(x, Y + 552, w - sw - 5, "Test run on micrograph", findParticles_cb, this);
    locParticles_1 = countSpinner(x + w - sw, Y + 552, sw, 1, 2147483647, 1, nullptr, nullptr);
    findParticlesButton_2 = roundRadio(x, Y + 580, w, "... micrographs", findParticles_cb, this);
    // The first spinner ends one below the last possible number and the second starts at 2, which
    // leaves room for a range of two micrographs. locationLimits replaces the maxima as soon as a
    // header has been read.
    locParticles_21 = countSpinner(x + 25, Y + 606, sw, 1, 2147483646, 1, locations_ctrl_cb, this);
    labelBox(x + 25 + sw + 5, Y + 606, 30, 25, "to");
    locParticles_22 = countSpinner(x + w - sw, Y + 606, sw, 2, 2147483647, 2, locations_ctrl_cb, this);
    findParticlesButton_3 = roundRadio(x, Y + 634, w, "Run for all micrographs", findParticles_cb, this);
    findParticlesButton_1->setonly();
    find->end();
    const int hw = (w - 5) / 2;
    findParticlesAutomaticButton = button(x, Y + 668, hw, "Automatic", findParticlesReset_cb, this, kResetAutomaticTip);
    findParticlesDefaultButton = button(x + hw + 5, Y + 668, hw, "Default", findParticlesReset_cb, this, kResetDefaultTip);
    findParticlesRunButton = button(x, Y + 703, w, "Find particles", findParticlesRunButton_cb, this);
    findParticlesRunButton->deactivate();
    runAllButton = button(x, Y + 738, w, "Run All", runAllButton_cb, this,
                          "Run all calculations currently activated on this page.");
    end();
}

KorvexCorrelationPickingMiddle::~KorvexCorrelationPickingMiddle() {
    if (pickCorrelationPickingMiddleBox == this) pickCorrelationPickingMiddleBox = nullptr;
}

int KorvexCorrelationPickingMiddle::handle(int event) {
    // Binds the page's load description whenever this page comes to the front. The event itself
    // still goes on to the group, so the children are shown as usual.
    if (event == FL_SHOW && currentPageShown() && WizardChild == kPage) bindPageLoad(correlationPageLoad());
    return Fl_Group::handle(event);
}

// Mode 1 gives its one location as both first and last. Mode 0, all micrographs, is what remains
// when neither of the other buttons is set, and its locations are 0.
LocationRange KorvexCorrelationPickingMiddle::findParticles() const {
    if (findParticlesButton_1->value()) {
        const int l = static_cast<int>(locParticles_1->value());
        return {1, l, l};
    }
    if (findParticlesButton_2->value())
        return {2, static_cast<int>(locParticles_21->value()), static_cast<int>(locParticles_22->value())};
    return {0, 0, 0};
}

// FLTK's active() reports a widget's own state and leaves its parents out. The filter run button
// therefore keeps its own answer while its group is switched off, and the rules can work on both
// separately.
RunAvailability KorvexCorrelationPickingMiddle::availability() const {
    RunAvailability a;
    a.resizeOn = resizeMicrographsButton->value() != 0;
    a.filterOn = filterMicrographsButton->value() != 0;
    a.micrographsResized = micrographsResized;
    a.resizeGroupActive = resizeMicrographsGroup->active() != 0;
    a.filterGroupActive = filterMicrographsGroup->active() != 0;
    a.filterRunActive = filterMicrographsRunButton->active() != 0;
    a.findActive = findParticlesRunButton->active() != 0;
    return a;
}

// The check buttons are not written back: they are the user's choice and only an input to the
// rules. The micrographsResized flag is stored in the pane, because no widget shows it.
void KorvexCorrelationPickingMiddle::apply(const RunAvailability& a) {
    micrographsResized = a.micrographsResized;
    activeIf(resizeMicrographsGroup, a.resizeGroupActive);
    activeIf(filterMicrographsGroup, a.filterGroupActive);
    activeIf(filterMicrographsRunButton, a.filterRunActive);
    activeIf(findParticlesRunButton, a.findActive);
}

namespace {

// The common path of the availability callbacks: read the present state, apply one rule, write
// everything back. The rule sees the check buttons as they are now, so a new check value has to be
// set before the call.
void changeAvailability(CM* m, void (*rule)(RunAvailability&)) {
    RunAvailability a = m->availability();
    rule(a);
    m->apply(a);
}

}  // namespace

void KorvexCorrelationPickingMiddle::resizeMicrographsButton_cb(Fl_Widget*, void* middle) {
    changeAvailability(static_cast<CM*>(middle), resizeCheckChanged);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::filterMicrographsButton_cb(Fl_Widget*, void* middle) {
    changeAvailability(static_cast<CM*>(middle), filterCheckChanged);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::resizeMicrographsSummingParameterValue_cb(Fl_Widget*, void* middle) {
    changeAvailability(static_cast<CM*>(middle), summingChanged);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::resizeMicrographsReset_cb(Fl_Widget* b, void* middle) {
    auto* m = static_cast<CM*>(middle);
    // The values come first. An automatic reset may fire the check button's callback, which
    // applies its own availability rule; resizeGroupReset runs after it and so has the last word.
    KorvexCorrelationPickingResetValues(b == m->resizeMicrographsDefaultButton, 1);
    changeAvailability(m, resizeGroupReset);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::filterMicrographsCutOffValue_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<CM*>(middle);
    const double v = clampedCutOff(m->filterMicrographsCutOffValue->value());
    // The clamped number is written back, so the field shows what a run will use: 1.7 becomes 1,
    // and NaN becomes 0.
    m->filterMicrographsCutOffValue->value(v);
    m->filterMicrographsCutOffValue->previousValue(v);
    changeAvailability(m, cutOffChanged);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::filterMicrographsReset_cb(Fl_Widget* b, void* middle) {
    auto* m = static_cast<CM*>(middle);
    KorvexCorrelationPickingResetValues(b == m->filterMicrographsDefaultButton, 2);
    changeAvailability(m, filterGroupReset);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::resizeMicrographsRunButton_cb(Fl_Widget* b, void* middle) {
    auto* m = static_cast<CM*>(middle);
    // A press while a run of the page goes on is its Abort, or nothing: the flag stays.
    if (childPID[kPage] == 0) m->micrographsResized = false;
    KorvexCorrelationPickingRunResize(b, false);
}

void KorvexCorrelationPickingMiddle::filterMicrographsRunButton_cb(Fl_Widget* b, void*) {
    KorvexCorrelationPickingRunFilter(b, false);
}

void KorvexCorrelationPickingMiddle::rotSymmReferencesButton_cb(Fl_Widget* b, void* middle) {
    auto* m = static_cast<CM*>(middle);
    activeIf(m->rotSymmReferencesGroup, b == m->rotSymmReferencesButton_2);
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::rotSymmReferencesSpinner_cb(Fl_Widget*, void*) {
    KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::objectParameters_cb(Fl_Widget* field, void* middle) {
    // The box size plays no part in the search, so the peaks found can still be extracted. It is
    // handed to the extraction, however, so particles already cut out no longer match it and only
    // polishing closes.
    if (field == static_cast<CM*>(middle)->objectParameters_4) KorvexCorrelationPickingDeactivateFurtherPolishingGroup();
    else KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::findParticles_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<CM*>(middle);
    if (pickCorrelationPickingLeftBox == nullptr) return;
    // A test on a single micrograph runs without parallel mode. Switching the group off is enough,
    // since correlationPageSettings asks whether the button is really active.
    activeIf(pickCorrelationPickingLeftBox->mpiGroup, m->findParticlesButton_1->value() == 0);
    // Extraction needs the peaks of all micrographs, so the two partial choices close it. Choosing
    // all micrographs does not open it; that takes a new search.
    if (m->findParticlesButton_3->value() == 0) KorvexCorrelationPickingDeactivateExtractParticlesGroup();
}

void KorvexCorrelationPickingMiddle::locations_ctrl_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<CM*>(middle);
    // Touching either end of the range chooses the range option as well, so the numbers typed are
    // the ones a run uses.
    m->findParticlesButton_2->setonly();
    // The first location gives way: 9 to 5 becomes 5 to 5.
    if (m->locParticles_21->value() > m->locParticles_22->value()) m->locParticles_21->value(m->locParticles_22->value());
}

void KorvexCorrelationPickingMiddle::findParticlesReset_cb(Fl_Widget* b, void* middle) {
    // Group 3 covers the search values: symmetry, pick parameters and locations. The button
    // pressed decides between the previous run's values and the automatic ones.
    KorvexCorrelationPickingResetValues(b == static_cast<CM*>(middle)->findParticlesDefaultButton, 3);
}

void KorvexCorrelationPickingMiddle::findParticlesRunButton_cb(Fl_Widget* b, void*) {
    KorvexCorrelationPickingRunAll(b, false);
}

void KorvexCorrelationPickingMiddle::runAllButton_cb(Fl_Widget* b, void* middle) {
    auto* m = static_cast<CM*>(middle);
    // While a run of the page goes on, the press is its Abort (or nothing), whatever the option.
    if (m->findParticlesButton_3->value() || childPID[kPage] != 0) KorvexCorrelationPickingRunAll(b, false);
    else alertOf("Run all only works for the 'Run on all micrographs' option");
}

// ================================ values, resets, header ================================

CorrelationSettings correlationPageSettings() {
    // What a run uses, as opposed to what is stored. A missing pane leaves the defaults of
    // CorrelationSettings in place.
    CorrelationSettings s;
    const CL* l = pickCorrelationPickingLeftBox;
    const CM* m = pickCorrelationPickingMiddleBox;
    if (l != nullptr) {
        // The _r forms include all parents: a hidden left pane or an inactive parallel group
        // counts as no parallel mode, even with "Yes" still marked.
        s.mpi = l->visible_r() && l->active_r() && l->mpiParallelisation->value() != 0;
        s.mpiNodes = l->mpiNodes->value();
    }
    if (m == nullptr) return s;
    s.resize = m->resizeMicrographsButton->value() != 0;
    s.filter = m->filterMicrographsButton->value() != 0;
    // Whole from here on, so the answers, the rescaling and the display plan work with the same
    // factor.
    s.summing = std::trunc(m->resizeMicrographsSummingParameterValue->value());
    s.cutOff = m->filterMicrographsCutOffValue->value();
    s.rotationallySymmetric = m->rotSymmReferencesButton_1->value() != 0;
    s.orientations = m->rotSymmReferencesSpinner->value();
    s.peakDistance = m->objectParameters_1->value();
    s.edgeDistance = m->objectParameters_2->value();
    s.expected = m->objectParameters_3->value();
    s.box = m->objectParameters_4->value();
    const LocationRange r = m->findParticles();
    s.mode = r.mode;
    s.first = r.first;
    s.last = r.last;
    return s;
}

// The raw state of the widgets for the project file. Unlike correlationPageSettings, it keeps the
// parallel choice even when the group is inactive, leaves the summing parameter as it stands and
// numbers "all micrographs" as 3 instead of 0.
CorrelationPageValues correlationPageValues() {
    CorrelationPageValues v;
    const CL* l = pickCorrelationPickingLeftBox;
    const CM* m = pickCorrelationPickingMiddleBox;
    if (l != nullptr) {
        v.inputMicrograph = l->inputMicrograph->text();
        v.inputReferences = l->inputReferences->text();
        v.mpiParallelisation = l->mpiParallelisation->value() != 0;
        v.mpiNodes = l->mpiNodes->value();
    }
    if (m == nullptr) return v;
    v.resize = m->resizeMicrographsButton->value() != 0;
    v.summing = m->resizeMicrographsSummingParameterValue->value();
    v.filter = m->filterMicrographsButton->value() != 0;
    v.cutOff = m->filterMicrographsCutOffValue->value();
    v.rotSymm = m->rotSymmReferencesButton_1->value() ? 1 : m->rotSymmReferencesButton_2->value() ? 2 : 0;
    v.orientations = m->rotSymmReferencesSpinner->value();
    const KorvexValueInput* o[] = {m->objectParameters_1, m->objectParameters_2, m->objectParameters_3,
                                   m->objectParameters_4};
    for (int i = 0; i < 4; ++i) v.objectParameters[i] = o[i]->value();
    v.findMode = m->findParticlesButton_1->value() ? 1 : m->findParticlesButton_2->value() ? 2
                                                      : m->findParticlesButton_3->value() ? 3 : 0;
    v.locParticles_1 = m->locParticles_1->value();
    v.locParticles_21 = m->locParticles_21->value();
    v.locParticles_22 = m->locParticles_22->value();
    return v;
}

namespace {

// The location limits of the micrographs' count.
void locationLimits(CM* m, const PickParameters& p) {
    m->locParticles_1->maximum(p.micrographs);
    if (p.singleMicrograph) {
        for (Fl_Spinner* s : {m->locParticles_21, m->locParticles_22}) {
            s->range(p.micrographs, p.micrographs);
            s->value(p.micrographs);
        }
    } else {
        m->locParticles_21->maximum(p.rangeFirstMax);
        m->locParticles_22->maximum(p.rangeLastMax);
    }
}

// Sets the value and the remembered previous value together, so that a number written from code
// also counts as the field's last accepted one.
void setWhole(KorvexValueInput* v, double value) {
    v->value(value);
    v->previousValue(value);
}

}  // namespace

// Overwrites the pick parameters and the number of orientations, including anything typed by hand.
// It runs when the micrograph changes and in an automatic reset of group 3 or 4.
void KorvexCorrelationPickingGetObjectParamtersFromHeader() {
    CM* m = pickCorrelationPickingMiddleBox;
    if (m == nullptr || pickCorrelationPickingLeftBox == nullptr) return;
    const std::optional<CorrelationHeader> h = micrographHeader();
    if (!h) return;   // no readable header: the values stay
    const PickParameters p = pickParametersFromHeader(*h, trammelonValues());
    // The limits come before the values because they describe the new file; the locations
    // themselves are left alone unless there is only one micrograph.
    locationLimits(m, p);
    setWhole(m->objectParameters_1, static_cast<double>(p.peakDistance));
    setWhole(m->objectParameters_2, static_cast<double>(p.edgeDistance));
    setWhole(m->objectParameters_4, static_cast<double>(p.box));
    setWhole(m->objectParameters_3, static_cast<double>(p.expected));
    m->rotSymmReferencesSpinner->value(p.orientations);
}

void KorvexCorrelationPickingShowInputMicrographFile() {
    CL* l = pickCorrelationPickingLeftBox;
    CM* m = pickCorrelationPickingMiddleBox;
    CR* r = pickCorrelationPickingRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return;
    emptyTab(r->inputMicrographTab);
    // Emptied first, so a missing file leaves no name behind that markViews could take for the
    // micrograph on display.
    pickCorrelationPickingInput.micrograph.clear();
    const std::string name = l->inputMicrograph->text();
    if (existingPair(name)) {
        pickCorrelationPickingInput.micrograph = name;
        if (const std::optional<CorrelationHeader> h = micrographHeader())
            locationLimits(m, pickParametersFromHeader(*h, trammelonValues()));
        r->inputMicrographTab->copy_label("Input micrograph");
        displayIn(r->inputMicrographTab, name, 0, 0, 0, kShownInputTip);
    }
    redrawWindow();
}

// Groups: 1 resizing, 2 filtering, 3 search, 4 all of them. useDefault asks for the values stored
// in the project file; when there is no project file or the restore fails, the automatic values
// are used instead. Nothing happens before a run prefix and an input micrograph are set.
void KorvexCorrelationPickingResetValues(bool useDefault, int resetGroup) {
    CL* l = pickCorrelationPickingLeftBox;
    CM* m = pickCorrelationPickingMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty() || l->inputMicrograph->text().empty()) return;
    bool automatic = !useDefault;
    if (useDefault && !projectFile.empty()) automatic = !m->loadFromProjectFile(resetGroup);
    if (automatic) {
        // Parallel mode goes back to "No" with 3 nodes in every automatic reset, whichever group
        // was asked for.
        l->mpiNodes->value(3);
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
        const std::optional<CorrelationHeader> h = micrographHeader();
        if (resetGroup == 1 || resetGroup == 4) {
            const AutomaticResize a = h ? automaticResize(*h, trammelonValues()) : AutomaticResize{};
            m->resizeMicrographsSummingParameterValue->value(a.summing);
            m->resizeMicrographsButton->value(a.resize ? 1 : 0);
            // The check value must be set before this: the callback reads it to open or close the
            // group and to decide which runs may start. It also closes the extraction group.
            fire(m->resizeMicrographsButton);
        }
        if (resetGroup == 2 || resetGroup == 4) {
            m->filterMicrographsButton->value(trammelonValues().FITLER_IMAGES == "YES" ? 1 : 0);
            fire(m->filterMicrographsButton);
            // Clamped because the value comes from the defaults, where it need not lie between 0
            // and 1. It is written directly, so cutOffChanged does not run.
            setWhole(m->filterMicrographsCutOffValue, clampedCutOff(trammelonValues().LP_HALFWIDTH));
        }
        if (resetGroup == 3 || resetGroup == 4) KorvexCorrelationPickingGetObjectParamtersFromHeader();
    }
    if (CR* r = pickCorrelationPickingRightBox) {
        const TolvaneStruct& t = tolvaneValues();
        // The "ignore particles" options of the right pane are set from tolvane's defaults for
        // every group, and after a successful restore as well. Each callback is then run so that
        // the fields belonging to an option follow it.
        const std::pair<Fl_Check_Button*, const std::string*> checks[] = {
            {r->extractParticlesOption_2, &t.USE_SIGMA_P},
            {r->extractParticlesOption_3, &t.USE_DENSMINMAX_P},
            {r->extractParticlesOption_1, &t.USE_CCC}};
        for (auto [b, preset] : checks) {
            b->value(tolvaneCheckOn(*preset) ? 1 : 0);
            CR::extractParticles_cb(b, r);
        }
        setWhole(r->extractParticlesSigma, t.SELECT_USE_SIGMA);
    }
    // With references on hand, the project decides on symmetry: if the file under this key exists
    // they count as rotationally symmetric, otherwise not. This comes last and so overrides a
    // restored choice; firing the button opens or closes the orientations.
    if (!projectFile.empty() && existingPair(l->inputReferences->text())) {
        Fl_Round_Button* b = existingPair(readProjectFile(projectFile, "0259_PICK_REFERENCE_ROTSYMM"))
                                 ? m->rotSymmReferencesButton_1
                                 : m->rotSymmReferencesButton_2;
        b->setonly();
        fire(b);
    }
}

// Called after changes that make the displayed peaks out of date. Extraction would otherwise cut
// out particles at positions that the current settings did not produce.
void KorvexCorrelationPickingDeactivateExtractParticlesGroup() {
    if (CR* r = pickCorrelationPickingRightBox) {
        r->extractGroup->deactivate();
        r->polishGroup->deactivate();
    }
}

void KorvexCorrelationPickingDeactivateFurtherPolishingGroup() {
    if (CR* r = pickCorrelationPickingRightBox) r->polishGroup->deactivate();
}

// Position 1 is the place of this tab between the input and the correlation view, whose position
// is 2.
void showFiltered(bool show) {
    if (CR* r = pickCorrelationPickingRightBox) r->showTab(filteredTab(), show, 1);
}

void showCorrelation(bool show) {
    if (CR* r = pickCorrelationPickingRightBox) r->showTab(correlationTab(), show, 2);
}

// ================================ resize and filter ================================

namespace {

// The page as its resize and filter runs see it.
CorrelationPagePort correlationPort(Fl_Widget* b) {
    CorrelationPagePort p;
    p.settings = correlationPageSettings();
    if (const CL* l = pickCorrelationPickingLeftBox) {
        p.micrographs = l->inputMicrograph->text();
        p.references = l->inputReferences->text();
    }
    p.clear = freshStart;
    p.inputLabel = [](const std::string& label) {
        if (CR* r = pickCorrelationPickingRightBox) r->inputMicrographTab->copy_label(label.c_str());
    };
    p.store = [](const std::string& run) { return storeRun(run.c_str()); };
    p.showResized = [](const std::string& resized) {
        CM* m = pickCorrelationPickingMiddleBox;
        CR* r = pickCorrelationPickingRightBox;
        if (m == nullptr || r == nullptr) return false;
        KorvexDisplay* d = displayIn(r->inputMicrographTab, resized, 0, 0, 0, kResizedTip);
        selectTab(r->inputMicrographTab);
        RunAvailability a = m->availability();
        // Whether the header could be read decides the micrographsResized flag and the result. The
        // filter run opens either way, and the search too if no filter is chosen.
        resizeRunShown(a, d != nullptr && d->headerRead);
        m->apply(a);
        redrawWindow();
        return d != nullptr && d->headerRead;
    };
    p.offerFiltered = [] { showFiltered(true); };
    p.showFiltered = [](const std::string& filtered) {
        CM* m = pickCorrelationPickingMiddleBox;
        if (m == nullptr) return false;
        KorvexDisplay* d = displayIn(filteredTab(), filtered, 0, 0, 0, kFilteredTip);
        selectTab(filteredTab());
        // The filtered micrographs are the last thing the search waits for, so this opens it.
        changeAvailability(m, filterRunShown);
        redrawWindow();
        return d != nullptr && d->headerRead;
    };
    p.button = buttonPort(b);
    return p;
}

// Must be true before a port is built for extraction or polishing: resultsPort reads all three
// panes without testing them.
bool panesBuilt() {
    return pickCorrelationPickingLeftBox != nullptr && pickCorrelationPickingMiddleBox != nullptr &&
           pickCorrelationPickingRightBox != nullptr;
}

}  // namespace

bool KorvexCorrelationPickingRunResize(Fl_Widget* b, bool loadOnly) {
    if (!panesBuilt() || b == nullptr) return false;
    return correlationResizeRun(correlationPort(b), loadOnly, shellRunServices());
}

bool KorvexCorrelationPickingRunFilter(Fl_Widget* b, bool loadOnly) {
    if (!panesBuilt() || b == nullptr) return false;
    return correlationFilterRun(correlationPort(b), loadOnly, shellRunServices());
}

// ================================ the search ================================

namespace {

// Step 13 of the search: the three linked views with the boxes on the peaks.
bool showSearch(const CorrelationSettings& s, bool runAll, const SearchDisplayPlan& plan, const std::string& ccf,
                const std::string& filtered) {
    CL* l = pickCorrelationPickingLeftBox;
    CM* m = pickCorrelationPickingMiddleBox;
    CR* r = pickCorrelationPickingRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return false;
    l->outputCorrelationImages->text(ccf);
    r->inputMicrographTab->copy_label(plan.firstTab.c_str());
    // Tested before any display is made, so a missing file gives one message and the views already
    // there stay.
    if (!existingPair(plan.micrographs)) {
        alertOf("Error opening KORVEX file: " + plan.micrographs);
        return false;
    }
    std::vector<KorvexDisplay*> views;
    views.push_back(displayIn(r->inputMicrographTab, plan.micrographs, plan.first, plan.last, 0,
                              s.resize ? kResizedTip : kSearchedInputTip));
    if (s.filter) {
        showFiltered(true);
        if (!existingPair(filtered)) {
            alertOf("Error opening KORVEX file: " + filtered);
            return false;
        }
        views.push_back(displayIn(filteredTab(), filtered, plan.first, plan.last, 0,
                                  s.resize ? kResizedTip : kFilteredTip));
    }
    showCorrelation(true);
    if (!existingPair(ccf)) {
        alertOf("Error opening KORVEX file: " + ccf);
        return false;
    }
    // The correlation file holds the searched micrographs only. For the range 5 to 9 the offset is
    // 4, so location 5 is the first image in this file, while the other views use the micrograph's
    // own number.
    views.push_back(displayIn(correlationTab(), ccf, plan.first, plan.last, plan.start, kCorrelationTip));
    const int box = static_cast<int>(plan.box);
    // Showing all micrographs has first = 0, which is no location, so the marks begin at
    // micrograph 1.
    const int at = plan.first > 0 ? plan.first : 1;
    bool read = true;
    for (std::size_t i = 0; i < views.size(); ++i) {
        // A missing view ends the display before the views are coupled. An unreadable header does
        // not: the views are still marked and coupled, and only the result turns false.
        if (views[i] == nullptr) return false;
        read = read && views[i]->headerRead;
        // The correlation view is pushed last, so the last index is that view with or without a
        // filtered one. It alone gets a radius of 5.
        peaksOn(views[i], plan.peaks, at, box, i + 1 == views.size() ? 5.0 : 0.0);
    }
    coupleDisplays(views, true);
    // Only a search of all micrographs may go on to extraction. Polishing stays closed until
    // particles have been extracted.
    if (s.mode == 0) {
        r->extractGroup->activate();
        r->polishGroup->deactivate();
    }
    selectTab(r->inputMicrographTab);
    // "Run All" has done the resizing and filtering within the search, so the single steps may now
    // be repeated on their own.
    if (runAll) {
        m->filterMicrographsRunButton->activate();
        m->findParticlesRunButton->activate();
    }
    redrawWindow();
    return read;
}

}  // namespace

bool KorvexCorrelationPickingRunAll(Fl_Widget* b, bool loadOnly) {
    CM* m = pickCorrelationPickingMiddleBox;
    if (!panesBuilt() || b == nullptr) return false;
    // The button alone tells the two searches apart. The replay relies on this and passes the
    // matching button, although nobody pressed it.
    const bool runAll = b == m->runAllButton;
    CorrelationPagePort port = correlationPort(b);
    // The settings are captured as a copy, so the views fit the search that was run even if the
    // widgets have changed since.
    port.showSearch = [s = port.settings, runAll](const SearchDisplayPlan& plan, const std::string& ccf,
                                                 const std::string& filtered) {
        return showSearch(s, runAll, plan, ccf, filtered);
    };
    return correlationSearchRun(port, runAll, loadOnly, shellRunServices());
}

// ================================ extraction and selection ================================

namespace {

// The marker views after an extraction or a polishing: the peaks of `peaks` on the micrograph
// views (page 12 draws no centre cross).
bool markViews(const std::string& peaks, int at, int box, bool extraction) {
    CM* m = pickCorrelationPickingMiddleBox;
    CR* r = pickCorrelationPickingRightBox;
    if (m == nullptr || r == nullptr) return false;
    if (!extraction) {
        if (KorvexDisplay* d = CR::displayOf(r->inputMicrographTab)) peaksOn(d, peaks, at, box, 0);
        return true;
    }
    if (m->resizeMicrographsButton->value()) {
        // The extracted peaks are in pixels of the input, because the particles are cut from the
        // input micrographs. On the resized view the boxes would sit in the wrong places, so that
        // view makes way for the input.
        emptyTab(r->inputMicrographTab);
        r->inputMicrographTab->copy_label("Input micrograph");
        const std::string input = pickCorrelationPickingInput.micrograph;
        KorvexDisplay* d = displayIn(r->inputMicrographTab, input, 0, 0, 0, kShownInputTip, 29);
        if (d == nullptr) {
            alertOf("Error opening KORVEX file: " + input);
            return false;
        }
        peaksOn(d, peaks, at, box, 0);
        // These two views were made from resized micrographs, so the same peaks do not fit them
        // either.
        holdBack(filteredTab());
        holdBack(correlationTab());
        return true;
    }
    const std::pair<Fl_Group*, int> views[] = {{r->inputMicrographTab, 0}, {filteredTab(), 1}, {correlationTab(), 2}};
    for (auto [tab, position] : views) {
        KorvexDisplay* d = CR::displayOf(tab);
        // A step that was not run has no display, for example the filtered view with the filter
        // off. It is passed over and is no error.
        if (d == nullptr) continue;
        if (position > 0) r->showTab(tab, true, position);
        struct stat st {};
        if (::stat(peaks.c_str(), &st) != 0) {
            alertOf("Error opening file: " + peaks);
            return false;
        }
        peaksOn(d, peaks, at, box, 0);
    }
    return true;
}

// The marks start at the tested micrograph after a test run and at 1 otherwise, also for a range.
int markerAt() {
    CM* m = pickCorrelationPickingMiddleBox;
    return m != nullptr && m->findParticlesButton_1->value() ? static_cast<int>(m->locParticles_1->value()) : 1;
}

int boxOf() {
    CM* m = pickCorrelationPickingMiddleBox;
    return m == nullptr ? 0 : static_cast<int>(std::trunc(m->objectParameters_4->value()));
}

bool takeAll() {
    CL* l = pickCorrelationPickingLeftBox;
    CR* r = pickCorrelationPickingRightBox;
    return l != nullptr && r != nullptr && r->takeAllParticles(l->outputAllParticles);
}

// Shows the result in a fixed order: the good particles, the polishing presets, the gallery, then
// the peaks on the micrographs. Each failure returns at once, so the polishing group opens only
// after all of it has worked.
bool showExtracted(const PickingColumn& c) {
    CL* l = pickCorrelationPickingLeftBox;
    CR* r = pickCorrelationPickingRightBox;
    if (l == nullptr || r == nullptr) return false;
    const bool useGood = r->extractParticlesButton_2->value() != 0;
    // The choice in the right pane decides whether the peaks of the good particles or all peaks
    // are drawn. The gallery shows the good particles in both cases.
    const std::string& peaksKey = useGood ? c.goodPeaksKey : c.peaksKey;
    const ProjectKeys keys(projectFile, {c.goodKey, peaksKey});
    const std::string& good = keys[c.goodKey];
    if (!existingPair(good)) {
        alertOf("The file with the 'good' particles can not be found.\n" +
              (good.empty() ? std::string() : shownValue(korvexPairProblem(good)) + "\n"));
        return false;
    }
    l->outputGoodParticles->text(good);
    if (!r->presetPolishing(good)) return false;
    r->showTab(r->extractedParticlesTab, true, 3);
    if (!existingPair(good)) {
        alertOf("Error opening file: " + good);
        return false;
    }
    galleryIn(r->extractedParticlesTab, good);
    r->setMarkable(r->extractedParticlesTab);
    const std::string& peaksValue = keys[peaksKey];
    if (peaksValue.empty() || !plotExists(peaksValue)) {
        alertOf("Error opening peaks (plt) file: " + peaksValue);
        return false;
    }
    if (!markViews(coordinatesOf(peaksValue), markerAt(), boxOf(), true)) return false;
    r->polishGroup->activate();
    r->tabs->value(r->extractedParticlesTab);
    redrawWindow();
    return true;
}

}  // namespace

namespace {

// The result pane as its extraction and polishing runs see it.
PickingResultsPort resultsPort(Fl_Widget* b) {
    PickingResultsPort p;
    p.column = correlationColumn();
    const ExtractionOptions o = pickCorrelationPickingRightBox->extractionOptions();
    p.options = [o] { return o; };
    p.input = [input = pickCorrelationPickingLeftBox->inputMicrograph->text()] { return input; };
    p.box = [box = pickCorrelationPickingMiddleBox->objectParameters_4->value()] { return box; };
    p.store = [](const std::string& run) {
        CM* m = pickCorrelationPickingMiddleBox;
        CR* r = pickCorrelationPickingRightBox;
        // The right pane's values are written only after the page keys were stored, and one
        // failure makes the whole step fail.
        return m != nullptr && r != nullptr && m->dumpToProjectFile(run.c_str()) &&
               r->dumpExtractParticlesValuesToProjectFile(run.c_str());
    };
    p.takeAllParticles = takeAll;
    p.allParticles = [] {
        return pickCorrelationPickingLeftBox ? pickCorrelationPickingLeftBox->outputAllParticles->text() : "";
    };
    p.goodParticles = [] {
        return pickCorrelationPickingLeftBox ? pickCorrelationPickingLeftBox->outputGoodParticles->text() : "";
    };
    p.showExtraction = [] { return showExtracted(correlationColumn()); };
    p.button = buttonPort(b);
    return p;
}

}  // namespace

bool KorvexCorrelationPickingRunExtractParticles(Fl_Widget* b, bool loadOnly) {
    if (!panesBuilt() || b == nullptr) return false;
    PickingResultsPort port = resultsPort(b);
    // Clears less than freshStart: the search's views, the correlation images and the list of all
    // particles stay, because the extraction builds on them.
    port.clear = [] {
        CL* l = pickCorrelationPickingLeftBox;
        CR* r = pickCorrelationPickingRightBox;
        if (l == nullptr || r == nullptr) return;
        l->outputGoodParticles->text("");
        l->outputFinalParticles->text("");
        holdBack(r->extractedParticlesTab);
        holdBack(r->finalParticlesTab);
        redrawWindow();
    };
    return correlationExtractionRun(port, loadOnly, shellRunServices());
}

bool KorvexCorrelationPickingLoadRunExtractParticles(bool) {
    CR* r = pickCorrelationPickingRightBox;
    // Shows a stored extraction again: the same run with loadOnly set, with the pane's own button
    // standing in for a press.
    return r != nullptr && KorvexCorrelationPickingRunExtractParticles(r->extractParticlesButton, true);
}

bool KorvexCorrelationPickingLoadExtractParticles(const std::string&) {
    return pickCorrelationPickingRightBox != nullptr && pickCorrelationPickingRightBox->loadExtraction();
}

// ================================ further polishing ================================

bool KorvexCorrelationPickingRunRemoveParticles(Fl_Widget* b, bool loadOnly) {
    CR* r = pickCorrelationPickingRightBox;
    if (!panesBuilt() || b == nullptr) return false;
    // The remove button works on the range of images in the two fields. With another button no
    // range is passed on, which stands for keeping all good particles.
    const bool range = b == r->removeParticlesButton;
    const double first = r->furtherPolishingFirstImages->value(), last = r->furtherPolishingLastImages->value();
    PickingResultsPort port = resultsPort(b);
    port.clear = [] {
        if (CR* r = pickCorrelationPickingRightBox) holdBack(r->finalParticlesTab);
        redrawWindow();
    };
    // Replaces the store step of resultsPort: polishing saves its first and last image in place of
    // the extraction options.
    port.store = [first, last](const std::string& run) {
        return storeRun(run.c_str()) && pickCorrelationPickingRightBox != nullptr &&
               pickCorrelationPickingRightBox->storePolishing(first, last);
    };
    port.showPolishing = [range, loadOnly, first, last](const std::string& good, const std::string& final) {
        CL* l = pickCorrelationPickingLeftBox;
        CR* r = pickCorrelationPickingRightBox;
        if (l == nullptr || r == nullptr) return false;
        r->showTab(r->finalParticlesTab, true, 4);
        galleryIn(r->finalParticlesTab, final)->tooltip("The final particles are shown here.");
        // Final coordinates are worked out only when a range was really removed in this run. A
        // replay, or a run without a range, leaves the marks on the micrographs as they are. If
        // the coordinates fail, the output names are not filled in.
        if (range && !loadOnly) {
            std::string fin;
            if (!r->finalCoordinates(final, first, last, fin)) return false;
            markViews(fin, markerAt(), boxOf(), false);
        }
        l->outputGoodParticles->text(good);
        l->outputFinalParticles->text(final);
        r->tabs->value(r->finalParticlesTab);
        redrawWindow();
        return true;
    };
    return correlationPolishingRun(port, range ? std::optional<std::pair<double, double>>({first, last}) : std::nullopt,
                                   loadOnly, shellRunServices());
}

bool KorvexCorrelationPickingLoadRunRemoveParticles(bool) {
    CR* r = pickCorrelationPickingRightBox;
    // The extract button serves as sender so that the test for the remove button fails: the replay
    // shows the final particles without a range.
    return r != nullptr && KorvexCorrelationPickingRunRemoveParticles(r->extractParticlesButton, true);
}

bool KorvexCorrelationPickingLoadRemoveParticles(const std::string&) {
    return pickCorrelationPickingRightBox != nullptr && pickCorrelationPickingRightBox->loadPolishing();
}

// ================================ the page keys ================================

bool KorvexCorrelationPickingMiddle::dumpToProjectFile(const char* runButtonName) {
    if (!storePageKeys(projectFile, correlationPageKeys(correlationPageValues(), runButtonName ? runButtonName : "")))
        return false;
    // Only after the keys were written is there something for the load button to bring back.
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

namespace {

// Connects the stored keys with the widgets. The restore names a widget by its CorrelationWidget
// value and need not know the panes, and a missing pane makes a call do nothing.
CorrelationRestorePort restorePort() {
    using W = CorrelationWidget;
    CorrelationRestorePort p;
    p.text = [](W w, const std::string& value) {
        CL* l = pickCorrelationPickingLeftBox;
        if (l == nullptr) return;
        (w == W::inputMicrograph ? l->inputMicrograph : l->inputReferences)->text(value);
    };
    p.flag = [](W w, bool on) {
        CL* l = pickCorrelationPickingLeftBox;
        CM* m = pickCorrelationPickingMiddleBox;
        if (l == nullptr || m == nullptr) return;
        if (w == W::mpiParallelisation) return l->mpi(on);
        Fl_Check_Button* b = w == W::resize ? m->resizeMicrographsButton : m->filterMicrographsButton;
        b->value(on ? 1 : 0);
        // An inactive check button takes the value, but its callback is not run, so a restore does
        // not reopen groups that are switched off.
        if (b->active()) fire(b);
    };
    const auto radioOf = [](W w, int index) -> Fl_Round_Button* {
        CM* m = pickCorrelationPickingMiddleBox;
        if (m == nullptr) return nullptr;
        if (w == W::rotSymm) return index == 1 ? m->rotSymmReferencesButton_1 : m->rotSymmReferencesButton_2;
        return index == 1 ? m->findParticlesButton_1 : index == 2 ? m->findParticlesButton_2 : m->findParticlesButton_3;
    };
    // Sets just this one button, without clearing its neighbours and without its callback. p.radio
    // below is the full choice, with both.
    p.radioValue = [radioOf](W w, int index, bool on) {
        if (Fl_Round_Button* b = radioOf(w, index)) b->value(on ? 1 : 0);
    };
    p.radio = [radioOf](W w, int index) {
        if (Fl_Round_Button* b = radioOf(w, index)) {
            b->setonly();
            fire(b);
        }
    };
    p.value = [](W w, double v) {
        CL* l = pickCorrelationPickingLeftBox;
        CM* m = pickCorrelationPickingMiddleBox;
        if (l == nullptr || m == nullptr) return;
        switch (w) {
            case W::mpiNodes: l->mpiNodes->value(v); break;
            case W::summing: m->resizeMicrographsSummingParameterValue->value(v); break;
            case W::cutOff: setWhole(m->filterMicrographsCutOffValue, v); break;
            case W::orientations: m->rotSymmReferencesSpinner->value(v); break;
            case W::objectParameters_1: setWhole(m->objectParameters_1, v); break;
            case W::objectParameters_2: setWhole(m->objectParameters_2, v); break;
            case W::objectParameters_3: setWhole(m->objectParameters_3, v); break;
            case W::objectParameters_4: setWhole(m->objectParameters_4, v); break;
            // Stored locations may come from a larger file: with 10 micrographs now, a stored 12
            // becomes 10. The maxima must therefore be set from the header before a restore.
            case W::locParticles_1: m->locParticles_1->value(std::min(v, m->locParticles_1->maximum())); break;
            case W::locParticles_21: m->locParticles_21->value(std::min(v, m->locParticles_21->maximum())); break;
            case W::locParticles_22: m->locParticles_22->value(std::min(v, m->locParticles_22->maximum())); break;
            default: break;
        }
    };
    return p;
}

}  // namespace

bool KorvexCorrelationPickingMiddle::loadFromProjectFile(int resetGroup) {
    // Group 0 is the load button's full load, which goes through the shared page load with its
    // restore and replay. Other groups only put stored values back into the widgets.
    if (resetGroup == 0) return loadPage(correlationPageLoad());
    return restoreCorrelationPage(projectFile, resetGroup, restorePort()).ok;
}

void KorvexCorrelationPickingMiddle::loadFromProjectFile_cb(Fl_Widget*, void* middle) {
    panelAdd(pageLoadBanner(static_cast<CM*>(middle)->loadFromProjectFile(0)));
    redrawWindow();
}

const PageLoad& correlationPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) {
            // Restores the widgets of all groups and hands the name of the stored run out through
            // the parameter.
            const CorrelationRestore r = restoreCorrelationPage(projectFile, 0, restorePort());
            run = r.run;
            return r.ok;
        };
        const auto replay = [](const std::string& run) {
            // The name is captured by value: this function lives on in the table long after the
            // loop that made it has ended.
            return [run] {
                CM* m = pickCorrelationPickingMiddleBox;
                CR* r = pickCorrelationPickingRightBox;
                if (m == nullptr || r == nullptr) return false;
                using S = CorrelationReplayStep;
                // The steps depend on the resize and filter buttons as they stand now, so the
                // stored page must be restored before a replay. A run without any steps counts as
                // failed.
                const auto steps = correlationReplay(run, m->resizeMicrographsButton->value() != 0,
                                                     m->filterMicrographsButton->value() != 0);
                bool ok = !steps.empty();
                for (S step : steps) {
                    // Later steps need the results of earlier ones, so the first failure ends the
                    // replay.
                    if (!ok) break;
                    switch (step) {
                        case S::runAll: ok = KorvexCorrelationPickingRunAll(m->runAllButton, true); break;
                        case S::resize: ok = KorvexCorrelationPickingRunResize(m->resizeMicrographsRunButton, true); break;
                        case S::filter: ok = KorvexCorrelationPickingRunFilter(m->filterMicrographsRunButton, true); break;
                        case S::findParticles: ok = KorvexCorrelationPickingRunAll(m->findParticlesRunButton, true); break;
                        case S::loadExtract:
                            // The stored values go into the right pane first; only when that
                            // worked is the extraction shown with them. The polishing step below
                            // has the same order.
                            ok = KorvexCorrelationPickingLoadExtractParticles(run) &&
                                 KorvexCorrelationPickingLoadRunExtractParticles(true);
                            break;
                        case S::loadRemove:
                            ok = KorvexCorrelationPickingLoadRemoveParticles(run) &&
                                 KorvexCorrelationPickingLoadRunRemoveParticles(true);
                            break;
                    }
                }
                return ok;
            };
        };
        for (const char* run : {"runAll", "resizeMicrographs", "filterMicrographs", "findParticles", "extractParticles",
                                "removeParticles"})
            l.replay[run] = replay(run);
        return l;
    }();
    return load;
}

// ================================ the makers ================================

Fl_Group* makeCorrelationPickingLeft(int x, int y, int w, int h) {
    // The pointer is set only when the constructor has returned, so a callback that ran during
    // construction would still find it null.
    pickCorrelationPickingLeftBox = new KorvexCorrelationPickingLeft(x, y, w, h);
    return pickCorrelationPickingLeftBox;
}

Fl_Group* makeCorrelationPickingMiddle(int x, int y, int w, int h) {
    pickCorrelationPickingMiddleBox = new KorvexCorrelationPickingMiddle(x, y, w, h);
    return pickCorrelationPickingMiddleBox;
}

Fl_Group* makeCorrelationPickingRight(int x, int y, int w, int h) {
    PickingPaneStyle style;
    // filteredTab and correlationTab find their tabs by the position in this list.
    style.viewTabs = {"Input micrograph", "Filtered micrograph", "Correlation image"};
    style.holdBack = true;
    style.minMaxLabel = "too extreme min/max\ndifference of densities";
    style.minMaxHeight = 32;
    style.extractLeft = 65;
    style.buttonsUp = 40;
    style.polishHint = "Use display tab 'Extracted particles'\nto check";
    style.spinnerInset = 80;
    style.useAllLeft = 10;
    style.useAllWidth = 100;
    style.extract = [](Fl_Widget* b) {
        CR* r = pickCorrelationPickingRightBox;
        if (r == nullptr) return;
        // While a run of the page goes on, the press is its Abort (or nothing).
        if (childPID[kPage] == 0 && !r->extractParticlesOption_1->value() && !r->extractParticlesOption_2->value() &&
            !r->extractParticlesOption_3->value()) {
            alertOf("**WARNING: At least one of the \"Ignore particles\" options must be chosen.\n");
            r->extractParticlesOption_1->value(1);
            return;
        }
        KorvexCorrelationPickingRunExtractParticles(b, false);
    };
    style.remove = [](Fl_Widget* b) { KorvexCorrelationPickingRunRemoveParticles(b, false); };
    style.firstShow = [] { KorvexCorrelationPickingResetValues(true, 4); };
    // The pane is told where its pointer is kept, and the assignment below then fills the same
    // variable.
    style.global = &pickCorrelationPickingRightBox;
    pickCorrelationPickingRightBox = new KorvexPickParticlesRight(x, y, w, h, nullptr, correlationColumn(), style);
    return pickCorrelationPickingRightBox;
}
