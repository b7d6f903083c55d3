/*
 * Builds the modulation-picking page from three panes and connects them to search, extraction and
 * polishing runs that know no widgets. The panes reach each other through three global pointers,
 * which callbacks read again when they fire. A button press fills a port of lambdas (settings,
 * clear, store, show) and hands it to the run function, which calls back to update the panes. The
 * stages build on one another: a search over the whole stack enables extraction, and a shown
 * extraction enables polishing. Reloading a stored page replays the same stages in that order with
 * loadOnly set, and the lambdas put the results back on screen.
 */
#include "pages/picking/modulation_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "pages/common/brenvik_struct.h"
#include "pages/common/header_store.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/common/tolvane_struct.h"
#include "pages/picking/modulation_run.h"
#include "pages/picking/modulation_state.h"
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

// Set by the makers at the end of the document and cleared when a pane is destroyed. A null
// pointer means the pane does not exist, so code that can run at any time tests it first.
KorvexPickParticlesLeft* pickParticlesLeftBox = nullptr;
KorvexPickParticlesMiddle* pickParticlesMiddleBox = nullptr;
KorvexPickParticlesRight* pickParticlesRightBox = nullptr;

namespace {

using L = KorvexPickParticlesLeft;
using M = KorvexPickParticlesMiddle;
using R = KorvexPickParticlesRight;

const char* const kInputTip =
    "The selected input micrograph is shown here.\n\nYou can toggle between the 'Input micrograph' and the "
    "'Modulation image' to to check the particles search.\n\nUse 'Location' to display another micrograph.";
const char* const kModulationTip =
    "The modulation image of the selected input micrograph is shown here.\n\nYou can toggle between the 'Input "
    "micrograph' and the 'Modulation image' to check the particles search.\n\nUse 'Location' to display another "
    "micrograph.";
const char* const kAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";
const char* const kPixel = "Pixel";

// Page code may run before the main window exists, hence the null test.
void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

void setActive(Fl_Widget* w, bool on) {
    if (w == nullptr) return;
    if (on) w->activate();
    else w->deactivate();
}

void clearOutput() {
    if (outputDisplay[kModulationPage] != nullptr) outputDisplay[kModulationPage]->clear();
}

void alert(const std::string& text) { dialogs().alert(text); }

// A labelled value field with "Pixel" on its right.
KorvexValueInput* sizeRow(int x, int y, int w, const char* text, Fl_Callback* cb, void* data) {
    // The label, field and unit share one row measured from its right edge. With x = 0 and w = 300
    // the label covers 0 to 170, the field 175 to 245 and "Pixel" 250 to 300.
    paneText(x, y, w - 130, 25, text);
    auto* v = new KorvexValueInput(x + w - 125, y, 70, 25);
    v->range(0, 100000);
    v->step(1);
    v->value(0);
    // previousValue is set together with value wherever this page fills a size field from code, so
    // the field's remembered number agrees with the one it shows.
    v->previousValue(0);
    if (cb != nullptr) v->callback(cb, data);
    paneText(x + w - 50, y, 50, 25, kPixel);
    return v;
}

// Advances y, taken by reference, by 55 for label, field and a gap of 5, so consecutive calls
// stack without the caller counting rows.
KorvexOutFile* outFile(int x, int& y, int w, const char* text) {
    paneText(x, y, w, 25, text);
    auto* f = new KorvexOutFile(x, y + 25, w, 25);
    y += 55;
    return f;
}

// Carries limits as well as the number, because a new input changes how many locations can be
// chosen.
void setSpinner(Fl_Spinner* s, const PickSpinner& v) {
    s->range(v.minimum, v.maximum);
    s->value(v.value);
}

// Inverse of setSpinner. The braces fill PickSpinner by position, so the order minimum, maximum,
// value must match the struct.
PickSpinner spinnerOf(const Fl_Spinner* s) { return {s->minimum(), s->maximum(), s->value()}; }

// The header words of the input's first record; none without a record.
std::optional<ModulationHeader> inputHeader(KorvexInpFile* field) {
    const imFile* record = field != nullptr ? inputFieldHeader(*field) : nullptr;
    if (record == nullptr || !record->valid) return std::nullopt;
    const imFile& f = *record;
    // Filled by position: ifol, pupsize, plowsize, pickEdgeX, pickEdgeY. The upper size comes
    // before the lower one, and swapping words 75 and 76 would exchange the two sizes without any
    // error.
    return ModulationHeader{headerInt(f, 1, 2), headerInt(f, 1, 75), headerInt(f, 1, 76), headerInt(f, 1, 77),
                            headerInt(f, 1, 78)};
}

// A display of `name` filling a tab; null when the pair is missing (alerted).
KorvexDisplay* tabDisplay(Fl_Group* tab, const std::string& name, int first, int last, int offset, const char* tip) {
    KorvexDisplay* d = pickParticlesRightBox->displayIn(tab, name, first, last, offset, tip);
    if (d == nullptr) alert("Error opening file: " + name);
    return d;
}

// A gallery of a stack in a tab, its tile labels yellow and bold, shown from location 1.
KorvexGallery* tabGallery(Fl_Group* tab, const std::string& name) {
    KorvexGallery* g = pickParticlesRightBox->galleryIn(tab, name);
    g->tileLabelColour = 95;
    g->tileLabelFont = FL_BOLD;
    g->location(1);
    return g;
}

void markDisplay(KorvexDisplay* d, const std::string& peaks, int location, int box, bool cross) {
    R::boxPeaks(d, peaks, location, box, cross);
}

// False means the tab holds no display to draw on. The caller words the alert, since only it knows
// which view was meant.
bool showMarkers(Fl_Group* tab, const std::string& peaks, int location, int box, bool cross) {
    KorvexDisplay* d = R::displayOf(tab);
    if (d == nullptr) return false;
    markDisplay(d, peaks, location, box, cross);
    return true;
}

// The two views are tried independently, so a missing input display does not keep the markers off
// the modulation image. A failure is only alerted; callers carry on.
void markBothViews(R* r, const std::string& peaks, int location, int box) {
    if (!showMarkers(r->inputMicrographTab, peaks, location, box, true)) alert("Error displaying micrograph markers");
    if (!showMarkers(r->modulationImageTab, peaks, location, box, true))
        alert("Error displaying modulation image markers");
}

// The marker location of the extraction and polishing views.
int markerLocation() {
    // Without a middle pane there is no location choice to read, so the first location serves.
    if (pickParticlesMiddleBox == nullptr) return 1;
    const LocationRange r = pickParticlesMiddleBox->findParticles();
    // Mode 0 has no particular starting location and marks location 1. Otherwise the markers go to
    // the first location of the chosen range, the same rule the search uses for its own markers.
    return r.mode == 0 ? 1 : r.first;
}

// Setting the value of Fl_Tabs from code does not run its callback, so the tab handler is called
// by hand to do what a click would have done.
void selectTab(R* r, Fl_Group* tab) {
    r->tabs->value(tab);
    R::displayTabs_cb(r->tabs, r);
}

}  // namespace

// ================================ the left pane ================================

KorvexPickParticlesLeft::KorvexPickParticlesLeft(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    // Invisible widget whose callback is the single place reacting to a changed input. It is made
    // before the input field because the field is given its address just below.
    specialFunctionBox = hiddenBox(x, Y, specialFunction_cb, this);
    paneTitle(x, Y + 5, w, 25, "Input micrograph file");
    inputMicrographFile = new KorvexInpFile(x, Y + 30, w - 110, true, false, false);
    inputMicrographFile->notifyWidget = specialFunctionBox;
    inputMicrographFile->emptyTarget = specialFunctionBox;   // an emptied field clears the parameters
    inputMicrographFileButton = new Fl_Button(x + w - 100, Y + 30, 100, 25, "Browse file");
    inputMicrographFileButton->callback(inputMicrographFileButton_cb, this);
    // outFile moves y down by 55 each time: the four rows start at Y + 85, 140, 195 and 250, which
    // puts the parallel group at Y + 305.
    int y = Y + 85;
    outputModulationImages = outFile(x, y, w, "Output file with modulation images");
    outputAllParticles = outFile(x, y, w, "Output file with all particles found");
    outputGoodParticles = outFile(x, y, w, "Output file with 'good' particles");
    outputFinalParticles = outFile(x, y, w, "Output file with final particles");
    // Widgets created until end() become children of this group, so findParticles_cb can switch
    // all parallel options on or off with one call.
    mpiGroup = new Fl_Group(x, y, w, 60);
    paneTitle(x, y, w / 2, 25, "Run in parallel mode");
    mpiParallelisation = paneRadio(x, y + 30, 60, "Yes", parallelRadioButton_cb, this);
    mpiSingleProcessor = paneRadio(x + 70, y + 30, 60, "No", parallelRadioButton_cb, this);
    mpiSingleProcessor->setonly();
    paneText(x + w - 210, y + 30, 130, 25, "Number of nodes:");
    mpiNodes = wholeSpinner(x + w - 75, y + 30, 75, 3, 9999, 3);
    mpiNodes->tooltip("Please specify the number of processors to be used.\nNote that one process is only doing "
                      "input/output. So if two nodes are available give a 3.");
    // Matches the preselected "No": the node count is editable only while "Yes" is chosen.
    mpiNodes->deactivate();
    mpiGroup->end();
    end();

    // Lets code outside the pane read and set the input by field number. Only field 0 exists here;
    // other numbers are ignored on writing and give an empty string on reading. The lambdas
    // capture this pane, so they must not outlive it.
    KorvexOptionFields& o = korvexOptionFields(kModulationPage);
    o.setInput = [this](int field, const std::string& value) {
        if (field == 0) inputMicrographFile->text(value);
    };
    o.inputText = [this](int field) { return field == 0 ? inputMicrographFile->text() : std::string(); };
}

KorvexPickParticlesLeft::~KorvexPickParticlesLeft() {
    // Cleans up only if the global still points to this pane. If a newer pane has already taken
    // its place, the pointer and the registered option lambdas belong to that one and must stay.
    if (pickParticlesLeftBox == this) {
        pickParticlesLeftBox = nullptr;
        korvexOptionFields(kModulationPage) = KorvexOptionFields{};
    }
}

// When the page comes into view, fills an empty input field from the project file. It returns 1
// after handling the show event, and 0 if the prepared stack's header cannot be read.
int KorvexPickParticlesLeft::handle(int event) {
    // Show events also arrive while another page is current; those get only the group's normal
    // handling, so no input is preset for a hidden page.
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kModulationPage) return Fl_Group::handle(event);
    // A pending reset must empty the field before the test below, because presets go only into an
    // empty field and a name still standing there would block them.
    if (takeInputReset(kModulationPage)) inputMicrographFile->text("");
    if (iPrefix.empty()) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    if (inputMicrographFile->text().empty() && !projectFile.empty()) {
        std::vector<std::string> presets = modulationInputPresetKeys();
        // The fallback key is added to the same list so one ProjectKeys object holds it too,
        // though the loop below walks only the regular preset keys.
        presets.push_back("0110_MICROGRAPH_PREPARED");
        const ProjectKeys keys(projectFile, presets);
        for (const std::string& key : modulationInputPresetKeys()) {
            const std::string& v = keys[key];
            // The first key naming an existing file wins. A key whose file has gone is passed
            // over, and the next one is tried.
            if (!v.empty() && korvexFileExists(v)) {
                inputMicrographFile->text(v);
                break;
            }
        }
        // The prepared micrographs are considered only when no regular preset was usable.
        if (inputMicrographFile->text().empty()) {
            const std::string& prepared = keys["0110_MICROGRAPH_PREPARED"];
            if (!prepared.empty() && korvexFileExists(prepared)) {
                const ReadHeader h(prepared, 1);
                if (h.file == nullptr || !h.file->valid || !h.file->headerWords) {
                    alert("Error reading KORVEX header file: " + prepared);
                    return 0;
                }
                // Header word 74 decides whether the prepared stack may serve as input: 1 is
                // taken, while 2 leaves the field empty without a message.
                if (headerInt(*h.file, 1, 74) <= 1) inputMicrographFile->text(prepared);
            }
        }
    }
    return 1;
}

// Reacts to a changed or emptied input. The alert is kept for a file that exists but has no
// readable header. Both refresh steps run in any case, so an empty or unreadable input also clears
// the old sizes and the old picture.
void KorvexPickParticlesLeft::specialFunction_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    const std::string name = l->inputMicrographFile->text();
    if (!name.empty() && korvexFileExists(name) && !inputHeader(l->inputMicrographFile))
        alert("Error reading KORVEX header file: " + name);
    KorvexPickParticlesGetObjectParamtersFromHeader();
    KorvexPickParticlesShowInputMicrographFile();
}

void KorvexPickParticlesLeft::inputMicrographFileButton_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A cancelled dialogue gives no name and leaves the current input untouched.
    if (chooser.count > 0 && !chooser.name.empty()) l->inputMicrographFile->text(chooser.name);
}

void KorvexPickParticlesLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    // Any button other than "Yes" counts as "No", and the node spinner follows the choice.
    const bool on = button == l->mpiParallelisation;
    (on ? l->mpiParallelisation : l->mpiSingleProcessor)->setonly();
    setActive(l->mpiNodes, on);
}

// ================================ the middle pane ================================

KorvexPickParticlesMiddle::KorvexPickParticlesMiddle(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    // Invisible widget that KorvexPickParticleseAddHandlerToWizard installs as the wizard's
    // target; its callback moves on to the next step.
    wizardBox = hiddenBox(x, Y, wizardBox_cb, this);
    // FLTK radio buttons exclude one another within their parent group. Picking modes and find
    // modes therefore need separate groups; in a shared one, choosing "Run for all micrographs"
    // would switch off the picking mode.
    auto* mode = new Fl_Group(x, Y + 5, w, 55);
    paneTitle(x, Y + 5, 195, 25, "Mode of picking");   // ends before the third mode's two lines
    pickingModeButton_1 = paneRadio(x, Y + 30, 100, "Modulation", pickingModeRadioButton_cb, this);
    pickingModeButton_2 = paneRadio(x + 105, Y + 30, 90, "Interactive", pickingModeRadioButton_cb, this);
    pickingModeButton_3 = paneRadio(x + 200, Y + 22, w - 200, "Correlation\nwith References", pickingModeRadioButton_cb, this);
    pickingModeButton_3->size(w - 200, 40);
    pickingModeButton_1->setonly();
    mode->end();
    paneTitle(x, Y + 68, w, 25, "Object parameters used for picking");
    lowerSizeValue = sizeRow(x, Y + 95, w, "Typical lower size", lowerSizeValue_cb, this);
    upperSizeValue = sizeRow(x, Y + 123, w, "Typical upper size", upperSizeValue_cb, this);
    paneText(x, Y + 151, w - 130, 40, "Expected number of\nparticles per micrograph");
    expectedParticles = wholeSpinner(x + w - 125, Y + 158, 70, 1, 100000, 50);
    // The box size gets no callback because only the lower and upper sizes decide whether the
    // search button is active.
    boxSizeValue = sizeRow(x, Y + 196, w, "Box size of particle", nullptr, nullptr);

    auto* find = new Fl_Group(x, Y + 228, w, 135);
    paneTitle(x, Y + 228, w, 25, "Find particles");
    findParticlesButton_1 = paneRadio(x, Y + 253, w - 90, "Test run on location number", findParticles_cb, this);
    locParticles_1 = wholeSpinner(x + w - 80, Y + 253, 80, 1, 2147483647, 1);
    findParticlesButton_2 = paneRadio(x, Y + 281, w, "Run for location numbers", findParticles_cb, this);
    // The start may reach 2147483646 and the end begins at 2, so both spinners leave room for a
    // range of at least two locations.
    locParticles_21 = wholeSpinner(x + w - 170, Y + 307, 70, 1, 2147483646, 1);
    // Both range spinners share one callback, since changing either can put the start beyond the
    // end.
    locParticles_21->callback(locations_ctrl_cb, this);
    paneText(x + w - 97, Y + 307, 20, 25, "to");
    locParticles_22 = wholeSpinner(x + w - 70, Y + 307, 70, 2, 2147483647, 2);
    locParticles_22->callback(locations_ctrl_cb, this);
    findParticlesButton_3 = paneRadio(x, Y + 335, w, "Run for all micrographs", findParticles_cb, this);
    findParticlesButton_1->setonly();
    find->end();
    // The buttons are placed from the bottom edge of the pane, unlike the fields above, which are
    // counted from the top.
    automaticButton = new Fl_Button(x, Y + H - 70, w / 2 - 5, 25, "Automatic");
    automaticButton->tooltip(kAutomaticTip);
    automaticButton->callback(resetPickParticlesAutoValues_cb, this);
    defaultButton = new Fl_Button(x + w / 2 + 5, Y + H - 70, w / 2 - 5, 25, "Default");
    defaultButton->tooltip(kDefaultTip);
    defaultButton->callback(resetPickParticlesDefaultValues_cb, this);
    findParticlesButton = new Fl_Button(x, Y + H - 38, w, 25, "Find Particles");
    findParticlesButton->callback(findParticlesButton_cb, this);
    end();
}

KorvexPickParticlesMiddle::~KorvexPickParticlesMiddle() {
    if (pickParticlesMiddleBox == this) pickParticlesMiddleBox = nullptr;
}

int KorvexPickParticlesMiddle::handle(int event) {
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kModulationPage) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    // Bound each time the page is shown, not just the first time, so that loading refers to this
    // page after a visit elsewhere.
    bindPageLoad(modulationPageLoad());
    if (firstShow) {
        pickingModeButton_1->setonly();
        // Called directly because setonly() runs no callback. It brings the parallel group and the
        // extraction group in line with the preselected test run; the widget argument is unused,
        // so null will do.
        findParticles_cb(nullptr, this);
        firstShow = false;
    }
    return 1;
}

// Copies only the find mode and the three spinner values into a fresh settings object and leaves
// the rule to modulationLocations. The other members keep their defaults. When neither of the
// first two radios is on, the mode is 3.
LocationRange KorvexPickParticlesMiddle::findParticles() const {
    ModulationSettings s;
    s.findMode = findParticlesButton_1->value() ? 1 : findParticlesButton_2->value() ? 2 : 3;
    s.locParticles_1.value = locParticles_1->value();
    s.locParticles_21.value = locParticles_21->value();
    s.locParticles_22.value = locParticles_22->value();
    return modulationLocations(s);
}

void KorvexPickParticlesMiddle::lowerSizeValue_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    // One non-zero size is enough to allow a search: 0 and 120 enable the button, 0 and 0 disable
    // it.
    setActive(m->findParticlesButton, m->lowerSizeValue->value() != 0 || m->upperSizeValue->value() != 0);
}

void KorvexPickParticlesMiddle::upperSizeValue_cb(Fl_Widget* w, void* middle) { lowerSizeValue_cb(w, middle); }

// Parallel options are off for a test run and available for the other two modes. The extraction
// group is only ever switched off here: choosing all micrographs does not enable it, because it
// needs the result of such a search, which port.show checks.
void KorvexPickParticlesMiddle::findParticles_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    if (pickParticlesLeftBox != nullptr) setActive(pickParticlesLeftBox->mpiGroup, m->findParticlesButton_1->value() == 0);
    if (m->findParticlesButton_3->value() == 0) KorvexPickParticlesDeactivateExtractParticlesGroup();
}

void KorvexPickParticlesMiddle::locations_ctrl_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    m->findParticlesButton_2->setonly();
    // The start gives way, whichever spinner was changed: with 9 to 5 the start becomes 5, giving
    // the range 5 to 5.
    if (m->locParticles_21->value() > m->locParticles_22->value()) m->locParticles_21->value(m->locParticles_22->value());
}

void KorvexPickParticlesMiddle::pickingModeRadioButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<M*>(middle);
    // This page stands for modulation picking, so its radio goes back on even when another mode is
    // clicked. The other two buttons act as links to their pages, and the page looks right when
    // the user returns.
    m->pickingModeButton_1->setonly();
    if (button != m->pickingModeButton_2 && button != m->pickingModeButton_3) return;
    int target = WizardChild;
    std::pair<std::string, std::string> handOver;
    if (button == m->pickingModeButton_2) {
        const std::string input = pickParticlesLeftBox ? pickParticlesLeftBox->inputMicrographFile->text() : "";
        // The current micrograph is passed on to the interactive page. "NONE" is written when
        // there is no such file, which also replaces a name left from an earlier hand-over.
        handOver = {"0231_PICK_INTERACTIVE_MICROGRAPH", korvexFileExists(input) ? input : "NONE"};
        target = WizardChild + 1;
    } else {
        handOver = {"0270_PICK_REFERENCE_TYPE", "NONE"};
        target = WizardChild + 3;
    }
    // Both the project entry and the reset mark must be in place before WizardCtrl changes the
    // page, because pages pick their input up while being shown.
    if (!projectFile.empty()) writeProjectFileEntries(projectFile, {handOver}, "");
    // Marks the target's input field for clearing, so that it is preset afresh. The bounds test
    // protects the set, whose size is fixed elsewhere.
    if (target >= 0 && target < static_cast<int>(resetInputFileName.size())) resetInputFileName.set(target);
    WizardCtrl(target);
}

void KorvexPickParticlesMiddle::resetPickParticlesAutoValues_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    KorvexPickParticlesResetValues(false);
    // Either size being 0 is worth an alert, since automatic values rely on both. This is stricter
    // than the search button, which needs only one of them.
    if (m->lowerSizeValue->value() == 0 || m->upperSizeValue->value() == 0)
        alert("**ERROR: Particle size not specified in headers.\nPlease set 'Object parameters used for picking'.");
}

void KorvexPickParticlesMiddle::resetPickParticlesDefaultValues_cb(Fl_Widget*, void*) { KorvexPickParticlesResetValues(true); }

void KorvexPickParticlesMiddle::findParticlesButton_cb(Fl_Widget* button, void*) { KorvexPickParticlesRun(button, false); }

// Disarms the wizard before moving on. With the confirm flag or function left set, a later step
// could be sent through this callback again.
void KorvexPickParticlesMiddle::wizardBox_cb(Fl_Widget*, void*) {
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
    WizardCtrl(10);
}

void KorvexPickParticlesGetObjectParamtersFromHeader() {
    M* m = pickParticlesMiddleBox;
    L* l = pickParticlesLeftBox;
    if (m == nullptr) return;
    // Starts from what the page holds, so that whatever modulationFromHeader leaves alone, such as
    // spinner limits without a header, is written back unchanged.
    ModulationSettings s = modulationPageSettings();
    const bool empty = l == nullptr || l->inputMicrographFile->text().empty();
    // For example, IFOL 9, PUPSIZE 120, PLOWSIZE 80, PICKEDGX 100 and PICKEDGY 90 give sizes 80
    // and 120, box 240, PickEdgeX 120 (half the box exceeds 100), PickEdgeY 90 and ten selectable
    // micrographs.
    modulationFromHeader(s, empty ? std::nullopt : inputHeader(l->inputMicrographFile));
    m->lowerSizeValue->value(s.lowerSize);
    m->upperSizeValue->value(s.upperSize);
    m->boxSizeValue->value(s.boxSize);
    for (KorvexValueInput* v : {m->lowerSizeValue, m->upperSizeValue, m->boxSizeValue}) v->previousValue(v->value());
    // These four have no widget. They live as members of the pane, and modulationPageSettings
    // collects them from there for the search and the project file.
    m->PLowSize = s.PLowSize;
    m->PUpSize = s.PUpSize;
    m->PickEdgeX = s.PickEdgeX;
    m->PickEdgeY = s.PickEdgeY;
    setSpinner(m->locParticles_1, s.locParticles_1);
    setSpinner(m->locParticles_21, s.locParticles_21);
    setSpinner(m->locParticles_22, s.locParticles_22);
}

// Serves both buttons: true restores the stored parameters, false takes automatic ones. The
// automatic branch also steps in when the stored parameters cannot be loaded. The extraction
// options at the end are set in either case.
void KorvexPickParticlesResetValues(bool fromProjectFile) {
    L* l = pickParticlesLeftBox;
    M* m = pickParticlesMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty()) return;
    bool automatic = !fromProjectFile;
    if (fromProjectFile && !projectFile.empty()) automatic = !m->loadFromProjectFile(true);
    if (automatic) {
        l->mpiNodes->value(3);
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
        m->expectedParticles->value(ostenmarValues().N_PARTICLES_WANTED);
        // Sizes, box and location limits come from the header of the current input, so the input
        // field itself is left as it is.
        KorvexPickParticlesGetObjectParamtersFromHeader();
        m->findParticlesButton_1->setonly();
    }
    R* r = pickParticlesRightBox;
    if (r == nullptr) return;
    const TolvaneStruct& t = tolvaneValues();
    // Pairs each check box with its preset in tolvane's values. The strings are pointed to, not
    // copied, which is fine as they are read within this function.
    const std::pair<Fl_Check_Button*, const std::string*> checks[] = {
        {r->extractParticlesOption_2, &t.USE_SIGMA_P},
        {r->extractParticlesOption_3, &t.USE_DENSMINMAX_P},
        {r->extractParticlesOption_1, &t.USE_CCC}};
    for (auto [b, preset] : checks) {
        b->value(tolvaneCheckOn(*preset) ? 1 : 0);
        // Setting a check box from code runs no callback, so the handler is called for each one to
        // let the widgets depending on it follow.
        R::extractParticles_cb(b, r);
    }
    r->extractParticlesSigma->value(t.SELECT_USE_SIGMA);
    r->extractParticlesSigma->previousValue(t.SELECT_USE_SIGMA);
}

void KorvexPickParticlesShowInputMicrographFile() {
    L* l = pickParticlesLeftBox;
    R* r = pickParticlesRightBox;
    if (l == nullptr || r == nullptr || iPrefix.empty()) return;
    // The tab is emptied before the name is tested, so an empty or missing input leaves a blank
    // tab and not the previous micrograph.
    emptyTab(r->inputMicrographTab);
    const std::string name = l->inputMicrographFile->text();
    if (korvexFileExists(name)) tabDisplay(r->inputMicrographTab, name, 0, 0, 0, kInputTip);
    redrawMain();
}

// Arms the wizard once a result is on screen: the next step asks for confirmation through
// wizardBox, whose callback disarms it again. Question and error flag are reset so nothing from an
// earlier page carries over.
void KorvexPickParticleseAddHandlerToWizard() {
    if (pickParticlesMiddleBox == nullptr) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = pickParticlesMiddleBox->wizardBox;
}

// Snapshot of the widgets as plain data, the form in which the rules, the runs and the project
// file use them. A missing pane leaves its members at the struct's defaults.
ModulationSettings modulationPageSettings() {
    ModulationSettings s;
    const L* l = pickParticlesLeftBox;
    const M* m = pickParticlesMiddleBox;
    if (l != nullptr) {
        s.input = l->inputMicrographFile->text();
        s.leftPaneVisible = l->visible() != 0;
        s.mpiGroupActive = l->mpiGroup->active() != 0;
        s.mpiParallelisation = l->mpiParallelisation->value() != 0;
        s.mpiNodes = l->mpiNodes->value();
    }
    if (m != nullptr) {
        // Modulation is the fallback, so the result is 1 even if no radio is on.
        s.pickingMode = m->pickingModeButton_2->value() ? 2 : m->pickingModeButton_3->value() ? 3 : 1;
        s.lowerSize = m->lowerSizeValue->value();
        s.upperSize = m->upperSizeValue->value();
        s.boxSize = m->boxSizeValue->value();
        s.PLowSize = m->PLowSize;
        s.PUpSize = m->PUpSize;
        s.PickEdgeX = m->PickEdgeX;
        s.PickEdgeY = m->PickEdgeY;
        s.expectedParticles = m->expectedParticles->value();
        s.findMode = m->findParticlesButton_1->value() ? 1 : m->findParticlesButton_2->value() ? 2 : 3;
        s.locParticles_1 = spinnerOf(m->locParticles_1);
        s.locParticles_21 = spinnerOf(m->locParticles_21);
        s.locParticles_22 = spinnerOf(m->locParticles_22);
    }
    return s;
}

void KorvexPickParticlesDeactivateExtractParticlesGroup() {
    if (pickParticlesRightBox != nullptr) pickParticlesRightBox->extractGroup->deactivate();
}

// ================================ the search ================================

bool KorvexPickParticlesRun(Fl_Widget* button, bool loadOnly) {
    // Fills the port with what the search needs from the page and leaves the sequence to
    // modulationSearchRun. The lambdas capture no pane; each fetches the globals again, so a pane
    // that disappears during a run is noticed and not used.
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || pickParticlesRightBox == nullptr ||
        button == nullptr)
        return false;
    ModulationPagePort port;
    port.settings = modulationPageSettings;
    port.clear = [] {
        L* l = pickParticlesLeftBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || r == nullptr) return;
        // A new search invalidates everything after it as well, so the good and final particles
        // are cleared along with the search's own output.
        for (KorvexOutFile* f : {l->outputModulationImages, l->outputAllParticles, l->outputGoodParticles, l->outputFinalParticles})
            f->text("");
        clearOutput();
        for (Fl_Group* t : {r->inputMicrographTab, r->modulationImageTab, r->extractedParticlesTab, r->finalParticlesTab})
            emptyTab(t);
        redrawMain();
    };
    port.store = [](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesMiddleBox->dumpToProjectFile(run.c_str());
    };
    port.show = [](const std::string& inputName, const std::string& image, const std::string& peaks) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || m == nullptr || r == nullptr) return false;
        const LocationRange range = m->findParticles();
        // The fraction is cut off, not rounded: a box of 120.9 is drawn as 120.
        const int box = static_cast<int>(std::trunc(m->boxSizeValue->value()));
        // Peaks are optional here: without a plot file the images are still shown, only without
        // markers.
        const bool peaksThere = plotExists(peaks);
        KorvexDisplay* input = tabDisplay(r->inputMicrographTab, inputName, range.first, range.last, 0, kInputTip);
        if (input == nullptr) return false;
        const int markAt = range.mode == 0 ? 1 : range.first;
        if (peaksThere) markDisplay(input, peaks, markAt, box, false);
        // Both displays receive the same first and last location and differ in the offset. A range
        // starting at 5 passes 4 here, a search over all micrographs passes 0, and the input
        // display above uses 0 throughout.
        KorvexDisplay* mod = tabDisplay(r->modulationImageTab, image, range.first, range.last,
                                        range.mode == 0 ? 0 : range.first - 1, kModulationTip);
        if (mod == nullptr) return false;
        if (peaksThere) markDisplay(mod, peaks, markAt, box, true);
        // Must follow the creation of both displays, since it ties the pair together for browsing.
        coupleDisplays({input, mod}, true);
        l->outputModulationImages->text(image);
        // Extraction needs peaks for the whole stack, so it opens only after a search over all
        // micrographs. Polishing is shut in any case, because its good stack has just become out
        // of date; showExtraction opens it again.
        setActive(r->extractGroup, range.mode == 0);
        r->polishGroup->deactivate();
        selectTab(r, r->inputMicrographTab);
        redrawMain();
        // The images stay on screen either way, but the run counts as shown only if both headers
        // were read.
        return input->headerRead && mod->headerRead;
    };
    port.button = buttonPort(button);
    // With loadOnly the same port serves to bring back a stored result instead of starting a new
    // search.
    return modulationSearchRun(port, loadOnly, shellRunServices(), brenvikValues().DISTANCE);
}

// ================================ extraction and selection ================================

namespace {

// Steps 7 to 14 of the extraction: the good stack, its gallery, the markers and the hand-off.
bool showExtraction(const PickingColumn& c) {
    L* l = pickParticlesLeftBox;
    M* m = pickParticlesMiddleBox;
    R* r = pickParticlesRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return false;
    // The second extraction button selects the peaks of the good particles; otherwise the peaks of
    // all particles are drawn. Only the key differs, the steps below are the same.
    const bool useGood = r->extractParticlesButton_2->value() != 0;
    const std::string& peaksKey = useGood ? c.goodPeaksKey : c.peaksKey;
    const ProjectKeys keys(projectFile, {c.goodKey, peaksKey});
    const std::string& good = keys[c.goodKey];
    if (!korvexFileExists(good)) {
        // The reason is added only when a name is stored; with an empty one there is no file pair
        // to examine.
        alert("The file with the 'good' particles can not be found.\n" +
              (good.empty() ? std::string() : shownValue(korvexPairProblem(good)) + "\n"));
        return false;
    }
    l->outputGoodParticles->text(good);
    // The polishing range is preset from the good stack before anything is drawn, and a failure
    // here ends the display early.
    if (!r->presetPolishing(good)) return false;
    emptyTab(r->extractedParticlesTab);
    if (!korvexFileExists(good)) {
        alert("Error opening file: " + good);
        return false;
    }
    KorvexGallery* gallery = tabGallery(r->extractedParticlesTab, good);
    r->setMarkable(r->extractedParticlesTab);
    const std::string& peaksValue = keys[peaksKey];
    // A missing peaks file fails the step although the gallery is already visible. Polishing then
    // stays closed and the wizard is not armed.
    if (peaksValue.empty() || !plotExists(peaksValue)) {
        alert("Error opening peaks (plt) file: " + peaksValue);
        return false;
    }
    markBothViews(r, withPlt(peaksValue), markerLocation(), static_cast<int>(std::trunc(m->boxSizeValue->value())));
    // Reached only with an existing good stack and a peaks file, the two things needed before
    // polishing makes sense.
    r->polishGroup->activate();
    selectTab(r, r->extractedParticlesTab);
    redrawMain();
    // An unreadable gallery is still shown in its tab, but the step reports failure and the wizard
    // is not armed.
    if (!gallery->valid) return false;
    KorvexPickParticleseAddHandlerToWizard();
    return true;
}

}  // namespace

namespace {

// The result pane's runs as they reach the panes.
PickingResultsPort resultsPort(Fl_Widget* button) {
    // The callers have tested all three panes before this point, which the direct use of the right
    // pane's column relies on. Extraction and polishing share these entries and add their own
    // clear, store and show.
    PickingResultsPort port;
    port.column = pickParticlesRightBox->column;
    port.options = [] { return pickParticlesRightBox->extractionOptions(); };
    port.input = [] { return pickParticlesLeftBox->inputMicrographFile->text(); };
    port.box = [] { return pickParticlesMiddleBox->boxSizeValue->value(); };
    port.takeAllParticles = [] {
        return pickParticlesLeftBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesRightBox->takeAllParticles(pickParticlesLeftBox->outputAllParticles);
    };
    port.allParticles = [] { return pickParticlesLeftBox ? pickParticlesLeftBox->outputAllParticles->text() : ""; };
    port.goodParticles = [] { return pickParticlesLeftBox ? pickParticlesLeftBox->outputGoodParticles->text() : ""; };
    port.button = buttonPort(button);
    return port;
}

}  // namespace

bool KorvexPickParticlesRunExtractParticles(Fl_Widget* button, bool loadOnly) {
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || pickParticlesRightBox == nullptr ||
        button == nullptr)
        return false;
    PickingResultsPort port = resultsPort(button);
    // Clears the extraction's results and the polished ones derived from them. The micrograph and
    // modulation tabs stay, because the new markers are drawn on those displays.
    port.clear = [] {
        L* l = pickParticlesLeftBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || r == nullptr) return;
        l->outputGoodParticles->text("");
        l->outputFinalParticles->text("");
        emptyTab(r->extractedParticlesTab);
        emptyTab(r->finalParticlesTab);
        redrawMain();
    };
    // Page values go first, then the extraction options. The chain stops at the first failure, so
    // the run is reported as stored only when both parts were written.
    port.store = [](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesMiddleBox->dumpToProjectFile(run.c_str()) &&
               pickParticlesRightBox->dumpExtractParticlesValuesToProjectFile(run.c_str());
    };
    // The lambda keeps its own copy of the column, so it does not refer back into the port that
    // contains it.
    port.showExtraction = [c = port.column] { return showExtraction(c); };
    return pickingExtractionRun(port, loadOnly, shellRunServices());
}

// Replays a stored extraction: loadOnly is true, and the extract button is passed because the run
// insists on a button. The bool argument is not used.
bool KorvexPickParticlesLoadRunExtractParticles(bool) {
    if (pickParticlesRightBox == nullptr) return false;
    return KorvexPickParticlesRunExtractParticles(pickParticlesRightBox->extractParticlesButton, true);
}

// Restores the extraction options of the right pane, not its results. It therefore comes before
// KorvexPickParticlesLoadRunExtractParticles, which reads those options.
bool KorvexPickParticlesLoadExtractParticles(const std::string&) {
    return pickParticlesRightBox != nullptr && pickParticlesRightBox->loadExtraction();
}

// ================================ further polishing ================================

bool KorvexPickParticlesRunRemoveParticles(Fl_Widget* button, bool loadOnly) {
    R* r = pickParticlesRightBox;
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || r == nullptr || button == nullptr)
        return false;
    // The pressed button selects the kind of polishing: the remove button cuts by the first and
    // last image, any other one works without a range.
    const bool range = button == r->removeParticlesButton;
    // Read once at the start and captured by value, so the stored range, the run and the
    // coordinates agree even if the spinners are changed meanwhile.
    const double first = r->furtherPolishingFirstImages->value(), last = r->furtherPolishingLastImages->value();
    PickingResultsPort port = resultsPort(button);
    // Only the final particles are dropped. The good stack is the input of this step and must
    // remain.
    port.clear = [] {
        if (pickParticlesLeftBox != nullptr) pickParticlesLeftBox->outputFinalParticles->text("");
        if (pickParticlesRightBox != nullptr) emptyTab(pickParticlesRightBox->finalParticlesTab);
        redrawMain();
    };
    port.store = [first, last](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesMiddleBox->dumpToProjectFile(run.c_str()) &&
               pickParticlesRightBox->storePolishing(first, last);
    };
    port.showPolishing = [range, first, last, loadOnly](const std::string& good, const std::string& final) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || m == nullptr || r == nullptr) return false;
        emptyTab(r->finalParticlesTab);
        if (!korvexFileExists(final)) {
            alert("Error opening file: " + final);
            return false;
        }
        KorvexGallery* gallery = tabGallery(r->finalParticlesTab, final);
        gallery->tooltip("The final particles are shown here.");
        r->setMarkable(r->extractedParticlesTab);
        // New final coordinates are made and drawn only for a fresh cut by range. A replay skips
        // this and leaves the markers as the extraction drew them.
        if (range && !loadOnly) {
            std::string fin;
            if (!r->finalCoordinates(final, first, last, fin)) return false;
            markBothViews(r, fin, markerLocation(), static_cast<int>(std::trunc(m->boxSizeValue->value())));
        }
        l->outputGoodParticles->text(good);
        l->outputFinalParticles->text(final);
        selectTab(r, r->finalParticlesTab);
        redrawMain();
        if (!gallery->valid) return false;
        KorvexPickParticleseAddHandlerToWizard();
        return true;
    };
    // The range is passed as an optional: first 1 and last 500 arrive as that pair, while a run
    // without a range passes none, which differs from a pair of zeros.
    return pickingPolishingRun(port, range ? std::optional<std::pair<double, double>>({first, last}) : std::nullopt,
                               loadOnly, shellRunServices());
}

bool KorvexPickParticlesLoadRunRemoveParticles(bool) {
    if (pickParticlesRightBox == nullptr) return false;
    return KorvexPickParticlesRunRemoveParticles(pickParticlesRightBox->extractParticlesButton, true);
}

// Restores the polishing settings only; the stored name is not needed and ignored.
bool KorvexPickParticlesLoadRemoveParticles(const std::string&) {
    return pickParticlesRightBox != nullptr && pickParticlesRightBox->loadPolishing();
}

// ================================ the page keys ================================

bool KorvexPickParticlesMiddle::dumpToProjectFile(const char* runButtonName) {
    // Stores a snapshot of the page under the name of the run button, which later tells
    // modulationPageLoad which stages to replay. A null name is stored as empty.
    if (!storePageKeys(projectFile, modulationPageKeys(modulationPageSettings(), runButtonName ? runButtonName : "")))
        return false;
    // There is something to load from now on, so the load button becomes available, but only after
    // a successful write.
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

namespace {

// Gives restoreModulationPage access to the widgets by symbolic name. Each lambda tests the panes
// itself and does nothing if they are gone.
ModulationRestorePort restorePort() {
    using W = ModulationWidget;
    ModulationRestorePort p;
    p.input = [](const std::string& text) {
        if (pickParticlesLeftBox != nullptr) pickParticlesLeftBox->inputMicrographFile->text(text);
    };
    // Selects a radio as a click would. Index 1 is the first button, 2 the second where there are
    // three, and any other index falls to the last one.
    p.radio = [](W w, int index) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        if (l == nullptr || m == nullptr) return;
        Fl_Round_Button* b = nullptr;
        if (w == W::mpiParallelisation) b = index == 1 ? l->mpiParallelisation : l->mpiSingleProcessor;
        if (w == W::pickingMode) b = index == 1 ? m->pickingModeButton_1 : index == 2 ? m->pickingModeButton_2 : m->pickingModeButton_3;
        if (w == W::findParticles)
            b = index == 1 ? m->findParticlesButton_1 : index == 2 ? m->findParticlesButton_2 : m->findParticlesButton_3;
        if (b == nullptr) return;
        b->setonly();
        // setonly() alone changes just the buttons. Running the callback updates what depends on
        // them: the node spinner, the parallel group or, for a stored picking mode of 2 or 3, the
        // move to another page.
        b->do_callback(b, b->user_data());
    };
    // Sets one button without running its callback or touching its neighbours, in contrast to
    // radio above. The parallel radios are not served here and a request for them does nothing.
    p.radioValue = [](W w, int index, bool on) {
        M* m = pickParticlesMiddleBox;
        if (m == nullptr) return;
        Fl_Round_Button* b = nullptr;
        if (w == W::pickingMode) b = index == 1 ? m->pickingModeButton_1 : index == 2 ? m->pickingModeButton_2 : m->pickingModeButton_3;
        if (w == W::findParticles)
            b = index == 1 ? m->findParticlesButton_1 : index == 2 ? m->findParticlesButton_2 : m->findParticlesButton_3;
        if (b != nullptr) b->value(on ? 1 : 0);
    };
    // All numbers travel as double. For the four header integers the cast drops any fraction, and
    // widget names without a number fall through to the default and are ignored.
    p.value = [](W w, double v) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        if (l == nullptr || m == nullptr) return;
        switch (w) {
            case W::mpiNodes: l->mpiNodes->value(v); break;
            case W::lowerSize: m->lowerSizeValue->value(v); m->lowerSizeValue->previousValue(v); break;
            case W::upperSize: m->upperSizeValue->value(v); m->upperSizeValue->previousValue(v); break;
            case W::boxSize: m->boxSizeValue->value(v); m->boxSizeValue->previousValue(v); break;
            case W::PLowSize: m->PLowSize = static_cast<std::int32_t>(v); break;
            case W::PUpSize: m->PUpSize = static_cast<std::int32_t>(v); break;
            case W::PickEdgeX: m->PickEdgeX = static_cast<std::int32_t>(v); break;
            case W::PickEdgeY: m->PickEdgeY = static_cast<std::int32_t>(v); break;
            case W::expectedParticles: m->expectedParticles->value(v); break;
            case W::locParticles_1: m->locParticles_1->value(v); break;
            case W::locParticles_21: m->locParticles_21->value(v); break;
            case W::locParticles_22: m->locParticles_22->value(v); break;
            default: break;
        }
    };
    return p;
}

}  // namespace

// With parametersOnly the widgets are filled and nothing is replayed, which is what the Default
// button needs. Otherwise the complete load runs, including the stored results.
bool KorvexPickParticlesMiddle::loadFromProjectFile(bool parametersOnly) {
    if (!parametersOnly) return loadPage(modulationPageLoad());
    return restoreModulationPage(projectFile, true, restorePort()).ok;
}

// Built once on first use and shared by every later call. That is sound because the lambdas hold
// no pane and look the globals up when they run.
const PageLoad& modulationPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kModulationPage;
        l.restore = [](std::string& run) {
            const ModulationRestore r = restoreModulationPage(projectFile, false, restorePort());
            // A stored picking mode that leaves the page has nothing to replay.
            run = r.leftPage ? "leftPage" : r.run;
            return r.ok;
        };
        const auto search = [] {
            return pickParticlesMiddleBox != nullptr &&
                   KorvexPickParticlesRun(pickParticlesMiddleBox->findParticlesButton, true);
        };
        // The search has to come first: showing it empties the extraction tab and disables
        // polishing, so the other order would wipe the extraction just restored. The options are
        // loaded next, then the result. The earlier lambda is captured by value, as the local ends
        // with this initialiser.
        const auto extraction = [search] {
            return search() && KorvexPickParticlesLoadExtractParticles("extractParticles") &&
                   KorvexPickParticlesLoadRunExtractParticles(true);
        };
        l.replay["leftPage"] = [] { return true; };
        l.replay["findParticles"] = search;
        l.replay["extractParticles"] = extraction;
        // A stored polishing run goes through all stages: search, extraction, polishing settings,
        // final particles. The first failure ends the chain, since each stage needs the one
        // before.
        l.replay["removeParticles"] = [extraction] {
            return extraction() && KorvexPickParticlesLoadRemoveParticles("removeParticles") &&
                   KorvexPickParticlesLoadRunRemoveParticles(true);
        };
        return l;
    }();
    return load;
}

// ================================ the makers ================================

Fl_Group* makePickParticlesLeft(int x, int y, int w, int h) {
    // The global is assigned after the constructor returns, so constructor code cannot yet reach
    // the pane through it.
    pickParticlesLeftBox = new KorvexPickParticlesLeft(x, y, w, h);
    return pickParticlesLeftBox;
}

Fl_Group* makePickParticlesMiddle(int x, int y, int w, int h) {
    pickParticlesMiddleBox = new KorvexPickParticlesMiddle(x, y, w, h);
    return pickParticlesMiddleBox;
}

Fl_Group* makePickParticlesRight(int x, int y, int w, int h) {
    // The right pane's behaviour on this page is supplied from outside through the column and this
    // style: which runs its buttons start, what happens at first show and which global refers to
    // it.
    PickingPaneStyle style;
    style.extract = [](Fl_Widget* b) { KorvexPickParticlesRunExtractParticles(b, false); };
    style.remove = [](Fl_Widget* b) { KorvexPickParticlesRunRemoveParticles(b, false); };
    // Fills the page with the stored values at first show. KorvexPickParticlesResetValues returns
    // at once if the left or middle pane is missing, so both should exist by then.
    style.firstShow = [] { KorvexPickParticlesResetValues(true); };
    style.global = &pickParticlesRightBox;
    pickParticlesRightBox = new KorvexPickParticlesRight(x, y, w, h, nullptr, modulationColumn(), style);
    return pickParticlesRightBox;
}
