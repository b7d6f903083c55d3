/*
 * Builds the page's three panes and connects their widgets to the page rules and the run kept
 * elsewhere. Control enters through FLTK callbacks and the panes' show events; widget values are
 * gathered into a plain settings record, a rule or run works on that record, and its answers go
 * back into the widgets. A change of input first reads the header, which sets the counter limits,
 * and then resets the values. A run gets a port of small functions through which it reads the
 * settings and shows its results in the right pane. The panes find one another through three
 * global pointers, which are looked up again after steps that may turn events.
 */
#include "pages/ctf/prepare_ctf_page.h"
#include "pages/common/header_store.h"
#include "pages/common/kept_results.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <memory>

#include "pages/common/brenvik_struct.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/ctf/prepare_ctf_run.h"
#include "pages/ctf/prepare_ctf_state.h"
#include "pages/ctf/required_header_windows.h"
#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/press_guard.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

// The factory functions at the end of the pane section set these, and each pane's destructor
// clears its own. A null pointer therefore means that the pane does not exist at the moment, which
// the callbacks and ports test before they reach across to another pane.
KorvexPrepareCTFCorrectionLeft* prepareCTFCorrectionLeftBox = nullptr;
KorvexPrepareCTFCorrectionMiddle* prepareCTFCorrectionMiddleBox = nullptr;
KorvexPrepareCTFCorrectionRight* prepareCTFCorrectionRightBox = nullptr;

namespace {

using L = KorvexPrepareCTFCorrectionLeft;
using M = KorvexPrepareCTFCorrectionMiddle;

// These texts are handed to tooltip(), which keeps the pointer and makes no copy, so they have to
// live as long as the widgets. Texts built at run time go through copy_tooltip() instead.
const char* const kLowCutTip =
    "The low frequency cut is associated with a high-pass Gaussian filter which will gradually cut off spatial "
    "frequencies lower than the cut value you have to specify here.";
const char* const kMicrographLowCutTip =
    "The micrographs are band-pass filtered before the amplitude images are created.\n\nThe low frequency cut is "
    "associated with a high-pass Gaussian filter which will gradually cut off spatial frequencies lower than the cut "
    "value you have to specify here.";
const char* const kRemainingTip =
    "The remaining transmission allows you to leave a fraction of the low-frequency components intact.";
const char* const kHighCutTip =
    "The high frequency cut is associated with a low-pass Gaussian filter which will gradually cut off spatial "
    "frequencies higher than the given cut value.";
const char* const kAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";
const char* const kRingTip =
    "In MSA the area of interest is defined by a ring mask. The fluctuations at very low frequency usually do not "
    "describe the CTF and the very high frequencies only describe noise. So a ring mask is used during MSA.\n\n"
    "Type a value or drag in the field to the right or left: the red lines and rings above follow each change.";

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

// True when all three panes exist. Functions that use several panes test this first and then
// dereference the global pointers without further checks.
bool panes() {
    return prepareCTFCorrectionLeftBox != nullptr && prepareCTFCorrectionMiddleBox != nullptr &&
           prepareCTFCorrectionRightBox != nullptr;
}

Fl_Box* title(int x, int y, int w, const char* label, const char* tip = nullptr) {
    return paneTitle(x, y, w, 25, label, tip);
}

// A row: a group with a label box in the room left of its field (`fieldW` wide at the right);
// the main window's label fitting shrinks a label that does not fit that room.
Fl_Group* row(int x, int y, int w, int fieldW, const char* label, const char* tip) {
    // The constructor of Fl_Group makes the new group the current one, so the label box lands
    // inside it. The group is returned still open: the caller adds its field and must call end(),
    // or the widgets made later would become children of this row.
    auto* g = new Fl_Group(x, y, w, 25);
    auto* b = new Fl_Box(x, y, w - fieldW - 4, 25, label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tip != nullptr) g->tooltip(tip);
    return g;
}

// Makes a labelled number field at the right end of a row. `data` is passed to the callback as its
// second argument and has to be the pane, because the callbacks cast it back to the pane's class.
// A caller that wants to hide or deactivate the whole row, label included, asks for it through
// `group`.
KorvexValueInput* valueRow(int x, int y, int w, int fieldW, const char* label, const char* tip, double value,
                           double lo, double hi, double step, Fl_Callback* cb, void* data, Fl_Group** group = nullptr) {
    Fl_Group* g = row(x, y, w, fieldW, label, tip);
    auto* v = new KorvexValueInput(x + w - fieldW, y, fieldW, 25);
    v->range(lo, hi);
    v->step(step);
    v->value(value);
    v->previousValue(value);
    v->callback(cb, data);
    v->tooltip(tip);
    g->end();
    if (group != nullptr) *group = g;
    return v;
}

// The whole-number counterpart of valueRow. A null callback leaves the counter without one, as for
// the nodes, the iterations and the classes, whose changes touch no other widget. The range limits
// what the user can enter; a value set by the program is shown as it is.
Fl_Spinner* counterRow(int x, int y, int w, int fieldW, const char* label, const char* tip, double value, double lo,
                       double hi, Fl_Callback* cb, void* data, Fl_Group** group = nullptr) {
    Fl_Group* g = row(x, y, w, fieldW, label, tip);
    auto* s = new CheckedSpinner(x + w - fieldW, y, fieldW, 25);
    s->type(FL_INT_INPUT);
    s->format("%.0f");
    s->step(1);
    s->range(lo, hi);
    s->value(value);
    if (cb != nullptr) s->callback(cb, data);
    s->tooltip(tip);
    g->end();
    if (group != nullptr) *group = g;
    return s;
}

// FLTK switches radio buttons off among the children of one parent, so each Yes/No pair needs a
// group of its own.
Fl_Round_Button* radio(int x, int y, const char* label, const char* tip, Fl_Callback* cb, void* data) {
    auto* b = new Fl_Round_Button(x, y, 60, 25, label);
    b->type(FL_RADIO_BUTTON);
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

// An output field with its label in a box of `labelW` at its left (hidden and shown with it).
KorvexOutFile* outFile(int x, int y, int w, int labelW, const char* label) {
    // The label and the field share a group so that rowOf can return the field's parent, and
    // hiding that parent hides both. A field made without this wrapper must not be passed to
    // rowOf, which would then return the whole pane.
    auto* g = new Fl_Group(x, y, w, 25);
    auto* b = new Fl_Box(x, y, labelW - 5, 25, label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* f = new KorvexOutFile(x + labelW, y, w - labelW, 25);
    g->end();
    return f;
}

// The output field's row (label and field).
Fl_Widget* rowOf(KorvexOutFile* f) { return f->parent(); }

PrepareCTFCounter counterOf(const Fl_Spinner* s) { return {s->minimum(), s->maximum(), s->value()}; }

// Sets the range along with the value, so limits changed by a rule reach the widget too. Setting a
// value from the program fires no callback.
void setCounter(Fl_Spinner* s, const PrepareCTFCounter& c) {
    s->range(c.minimum, c.maximum);
    s->value(c.value);
}

void setCounters(M* m, const PrepareCTFCounters& c) {
    setCounter(m->eigenImageNumberBox, c.eigenImageNumber);
    setCounter(m->iterationNumberBox, c.iterationNumber);
    setCounter(m->firstEigenImageBox, c.firstEigenImage);
    setCounter(m->lastEigenImageBox, c.lastEigenImage);
    setCounter(m->nEigenImagesBox, c.nEigenImages);
    setCounter(m->nClassesBox, c.nClasses);
}

// Takes a snapshot of all six counters with their present limits. The rules work on this record,
// so a limit narrowed by the input's header is still known to them when a counter changes.
PrepareCTFCounters countersOf(const M* m) {
    PrepareCTFCounters c;
    c.eigenImageNumber = counterOf(m->eigenImageNumberBox);
    c.iterationNumber = counterOf(m->iterationNumberBox);
    c.firstEigenImage = counterOf(m->firstEigenImageBox);
    c.lastEigenImage = counterOf(m->lastEigenImageBox);
    c.nEigenImages = counterOf(m->nEigenImagesBox);
    c.nClasses = counterOf(m->nClassesBox);
    return c;
}

// One counter changed: the rule of the change applied to all of them.
void changeCounters(M* m, void (*rule)(PrepareCTFCounters&)) {
    // A rule may move counters other than the one the user changed, so all six are read, changed
    // together and written back. Writing back fires no callbacks, which keeps one change from
    // setting off a chain of others.
    PrepareCTFCounters c = countersOf(m);
    rule(c);
    setCounters(m, c);
}

// The input's first record as the field read it for the name it holds now.
const imFile* inputRecord() {
    // Gives null while the left pane or its field does not exist, so callers must test the result
    // before reading header words from it.
    const L* l = prepareCTFCorrectionLeftBox;
    return l == nullptr || l->input == nullptr ? nullptr : inputFieldHeader(*l->input);
}

// Takes back the follow-up buttons after a setting has changed. Changes to the filters or the
// coarsening pass true, since the amplitude images themselves are then out of date. Changes to the
// ring mask or the number of eigenimages pass false: the amplitudes still hold, so a new MSA run
// stays possible, while reusing the present eigenimages does not.
void deactivateFollowUps(M* m, bool both) {
    if (both) m->msaRunButton->deactivate();
    m->msaOnlyButton->deactivate();
}

// Does nothing while the page has no output panel; the same holds for appendOutput.
void clearOutput() {
    if (outputDisplay[kPrepareCTFPage] != nullptr) outputDisplay[kPrepareCTFPage]->clear();
}

void appendOutput(const std::string& text) {
    if (outputDisplay[kPrepareCTFPage] != nullptr) outputDisplay[kPrepareCTFPage]->append(text);
}

}  // namespace

// ================================ the left pane ================================

KorvexPrepareCTFCorrectionLeft::KorvexPrepareCTFCorrectionLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    // A hidden box of one pixel that serves as a carrier for the callback inputFileEvent. The
    // input field gets it as its notifyWidget below, which keeps the field free of knowledge about
    // this page.
    inputEventBox = new Fl_Box(x, Y, 1, 1);
    inputEventBox->callback(inputFileEvent, this);
    inputEventBox->hide();
    title(x, Y + 5, w, "Input file with prepared micrographs (or patches)");
    input = new KorvexInpFile(x, Y + 30, w - 110, true, true, false);
    input->notifyWidget = inputEventBox;
    browseButton = new Fl_Button(x + w - 100, Y + 30, 100, 25, "Browse file");
    browseButton->callback(inputFileButton_cb, this);
    title(x, Y + 80, w, "Output files", "List of output files. Note that the file names are created automatically.");
    const int lw = 250;
    amplitudesFile = outFile(x, Y + 105, w, lw, "Images of amplitudes");
    amplitudesSumFile = outFile(x, Y + 132, w, lw, "Image of amplitudes sum");
    // The sum's name is still stored in this field when the results are shown, but its row stays
    // hidden: the profile's row is placed at the same height and takes its room.
    rowOf(amplitudesSumFile)->hide();
    amplitudesProfileFile = outFile(x, Y + 132, w, lw, "Profile through sum of amplitudes");
    eigenimagesFile = outFile(x, Y + 159, w, lw, "Eigenimages of amplitudes");
    eigenfilteredFile = outFile(x, Y + 186, w, lw, "Eigenfiltered amplitude images");
    // Shares its place with the eigenfiltered images' row, since a run gives one or the other.
    // applyOptions shows the row that belongs to the MSA option in use.
    classAveragesFile = outFile(x, Y + 186, w, lw, "Class averages of amplitudes");
    rowOf(classAveragesFile)->hide();

    const int py = Y + 230;
    // This group and the scratch-file group beside it keep the two Yes/No pairs apart. In a common
    // parent, choosing "Yes" for the scratch file would switch off the choice of parallel mode.
    auto* parallel = new Fl_Group(x, py, w / 2 - 10, 85);
    title(x, py, w / 2 - 10, "Run in parallel mode");
    mpiParallelisation = radio(x, py + 27, "Yes", "Calculate in MPI parallel mode.", parallelRadioButton_cb, this);
    mpiNoButton = radio(x + 70, py + 27, "No", "Calculate in single processor mode.", parallelRadioButton_cb, this);
    // setonly() does not fire the callback, so the state that goes with "No" is set by hand: the
    // nodes row is deactivated below.
    mpiNoButton->setonly();
    mpiNodes = counterRow(x, py + 56, w / 2 - 20, 70, "Number of nodes:",
                          "Please specify the number of processors to be used.\nNote that one process is only doing "
                          "input/output. So if two nodes are available give a 3.",
                          10, 2, 100, nullptr, nullptr, &mpiNodesGroup);
    mpiNodesGroup->deactivate();
    parallel->end();

    const int sx = x + w / 2;
    mpiScratchGroup = new Fl_Group(sx, py, w / 2, 85);
    title(sx, py, w / 2, "Specify path and name of MSA scratch file");
    mpiUseLocalFile = radio(sx, py + 27, "Yes", "Use a local scratch file to speed up the MSA calculations.",
                            localNameButton_cb, this);
    mpiNoLocalFileButton = radio(sx + 70, py + 27, "No", "Do not use a local scratch file.", localNameButton_cb, this);
    mpiNoLocalFileButton->setonly();
    auto* scratchLabel = new Fl_Box(sx, py + 56, w / 2 - 205, 25, "MSA scratch file:");
    scratchLabel->box(FL_NO_BOX);
    scratchLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    mpiLocalFileName = new KorvexOutFile(sx + w / 2 - 200, py + 56, 200, 25);
    mpiLocalFileName->deactivate();
    mpiScratchGroup->end();
    // Two conditions are kept apart here: the parallel mode decides whether the group is active,
    // the MSA option whether it is visible. Both start as off, and each has its own code to change
    // it (parallelRadioButton_cb and applyOptions).
    mpiScratchGroup->deactivate();
    mpiScratchGroup->hide();
    end();
}

KorvexPrepareCTFCorrectionLeft::~KorvexPrepareCTFCorrectionLeft() {
    // The comparison matters when a new pane is made before the old one is destroyed: the pointer
    // then belongs to the new pane and must stay.
    if (prepareCTFCorrectionLeftBox == this) prepareCTFCorrectionLeftBox = nullptr;
}

// On each show of the page, decides what the input field holds. A pending reset empties it, a name
// already there is kept, and an empty field is filled from the project file, going from the most
// processed micrographs back to the original input.
int KorvexPrepareCTFCorrectionLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        // Must come before the test for a name: a field emptied here goes on to the preset below,
        // instead of counting as already filled.
        if (takeInputReset(kPrepareCTFPage)) input->text("");
        if (!input->text().empty()) {
            // The name already in the field goes in again, so a file the user chose is not
            // replaced by the project's preset when the page is shown once more.
            input->text(input->text());
            Fl_Group::handle(event);
            return 1;
        }
        if (iPrefix.empty() || projectFile.empty()) return Fl_Group::handle(event);
        std::string preset;
        // The keys stand in order of preference and the first one that has a value ends the
        // search. Whether that file exists is tested once, after the search.
        for (const char* key : {"0110_MICROGRAPH_PREPARED", "0080_MICROGRAPH_MOVIE_ALIGNED", "0100_MICROGRAPH_MOVIE_SUMS"}) {
            preset = readProjectFile(projectFile, key);
            if (!preset.empty()) break;
        }
        if (preset.empty()) {
            const std::string camera = readProjectFile(projectFile, "0040_MICROGRAPH_CAMERA_CORRECTED");
            // The camera-corrected file counts only if it still exists; otherwise the raw input's
            // key is taken. With no prepared, aligned or summed key stored and the corrected file
            // deleted, the preset becomes the name under "0030_MICROGRAPH_INPUT".
            preset = !camera.empty() && korvexFileExists(camera) ? camera : readProjectFile(projectFile, "0030_MICROGRAPH_INPUT");
        }
        if (!preset.empty() && korvexFileExists(preset)) input->text(preset);
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexPrepareCTFCorrectionLeft::inputFileButton_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A cancelled dialog gives no name, and the field then keeps what it had.
    if (chooser.count > 0 && !chooser.name.empty()) l->input->text(chooser.name);
}

// The order matters. Reading the header sets the counters' limits and switches the MSA options on
// or off, and the reset then looks at that state when it works out the number of classes. It asks
// for the project's stored values first and falls back on the defaults.
void KorvexPrepareCTFCorrectionLeft::inputFileEvent(Fl_Widget*, void*) {
    readKorvexPrepareCTFCorrectionInputFileHeader();
    resetPrepareCTFCorrectionValues(3, true);
}

// The choice is told from the button that fired, not from the buttons' values. Code that fires
// this callback itself must therefore pass the radio button that is to be on, as restorePort does.
void KorvexPrepareCTFCorrectionLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    const bool on = button == l->mpiParallelisation;
    (on ? l->mpiParallelisation : l->mpiNoButton)->setonly();
    activeWhen(l->mpiNodesGroup, on);
    activeWhen(l->mpiScratchGroup, on);
}

void KorvexPrepareCTFCorrectionLeft::localNameButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    const bool on = button == l->mpiUseLocalFile;
    (on ? l->mpiUseLocalFile : l->mpiNoLocalFileButton)->setonly();
    // The field is both unlocked for typing and activated, so with "No" the name stays readable in
    // grey but cannot be edited.
    l->mpiLocalFileName->ReadOnly(!on);
    activeWhen(l->mpiLocalFileName, on);
    l->mpiLocalFileName->redraw();
}

// ================================ the middle pane ================================

KorvexPrepareCTFCorrectionMiddle::KorvexPrepareCTFCorrectionMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    const PrepareCTFSettings s = prepareCTFInitialSettings(prepareCTFValues());
    const int x = X + 10, w = W - 20, fw = 80;
    int y = Y + 5;
    // Moves the running height down and returns it, so a widget placed with next() starts a new
    // row, and one placed with y shares the row placed last. The default of 27 is a 25-pixel row
    // with a gap of 2.
    const auto next = [&](int dy = 27) { return y += dy; };
    title(x, y, w, "Create amplitude images");
    filterMicrographButton = new Fl_Check_Button(x, next(), w, 25, "Band-pass filter micrograph images");
    filterMicrographButton->value(1);
    filterMicrographButton->callback(filterMicrographButton_cb, this);
    // Three rows of 27 pixels give the height of 81. The group exists so that one check button can
    // switch all three fields on or off.
    micrographFilterGroup = new Fl_Group(x, next(), w, 81);
    lfCutOffMicrograph = valueRow(x + 15, y, w - 15, fw, "Low freq. cut", kMicrographLowCutTip,
                                  s.lfCutOffMicrograph, 0, 1000, 0.0001, inactivateRunButtons_cb, this);
    // 0, the stored default, is in range: no remaining low frequency
    remainingLFMicrograph = valueRow(x + 15, next(), w - 15, fw, "Remaining low frequency", kRemainingTip,
                                     s.remainingLFMicrograph, 0, 1000, 0.0001, inactivateRunButtons_cb, this);
    hfCutOffMicrograph = valueRow(x + 15, next(), w - 15, fw, "High freq. cut", kHighCutTip,
                                  s.hfCutOffMicrograph, 0, 1000, 0.0001, inactivateRunButtons_cb, this);
    micrographFilterGroup->end();
    // A title and two fields: the rows start at 0, 27 and 54, and the last is 25 high, which gives
    // 79. The hidden row takes no height of its own.
    amplitudeFilterGroup = new Fl_Group(x, next(), w, 79);
    title(x, y, w, "Filter amplitude images");
    lfCutOffAmplitudes = valueRow(x + 15, next(), w - 15, fw, "Low freq. cut", kLowCutTip,
                                  s.lfCutOffAmplitudes, 0, 1000, 0.0001, inactivateRunButtons_cb, this);
    remainingLFAmplitudes = valueRow(x + 15, next(), w - 15, fw, "Remaining low frequency", kRemainingTip,
                                     s.remainingLFAmplitudes, 0, 1000, 0.0001, inactivateRunButtons_cb, this,
                                     &remainingLFAmplitudesRow);
    // The row is hidden and the high cut is placed at the same height, hence y and not next() in
    // the call below. The field still exists, and prepareCTFPageSettings still reads its value
    // into the settings.
    remainingLFAmplitudesRow->hide();
    hfCutOffAmplitudes = valueRow(x + 15, y, w - 15, fw, "High freq. cut", kHighCutTip,
                                  s.hfCutOffAmplitudes, 0, 1000, 0.0001, inactivateRunButtons_cb, this);
    amplitudeFilterGroup->end();
    coarsenAmplitudesButton = new Fl_Check_Button(x, next(), w, 25, "Coarsen filtered amplitude images");
    coarsenAmplitudesButton->callback(coarsenAmplitudesButton_cb, this);
    coaAmplSumBox = counterRow(x + 15, next(), w - 15, fw, "Summing parameter",
                               "Please give the coarsening/binning parameter to get the new amplitude image dimensions:"
                               "\n\nnew dimension = old dimension / coarse parameter\n\nNote that this binning is only "
                               "used during the CTF calculations.",
                               s.coaAmplSum, 2, 100, nullptr, nullptr, &summingGroup);
    // Matches the unticked check button above; coarsenAmplitudesButton_cb activates the row when
    // coarsening is chosen.
    summingGroup->deactivate();
    filterAutomaticButton = new Fl_Button(x, next(32), w / 2 - 5, 25, "Automatic");
    filterAutomaticButton->tooltip(kAutomaticTip);
    filterAutomaticButton->callback(resetPrepareCTFCorrectionFilterValues_cb, this);
    filterDefaultButton = new Fl_Button(x + w / 2 + 5, y, w / 2 - 5, 25, "Default");
    filterDefaultButton->tooltip(kDefaultTip);
    filterDefaultButton->callback(resetPrepareCTFCorrectionFilterValues_cb, this);
    // The four run buttons share run_cb, which tells them apart by their address. A further run
    // button needs its own case there, or it would act as "Run All".
    createAmplitudesButton = new Fl_Button(x, next(), w, 25, "Run");
    createAmplitudesButton->tooltip("Create amplitudes only. No other calculations are done.");
    createAmplitudesButton->callback(run_cb, this);

    msaOptionsGroup = new Fl_Group(x, next(35), w, Y + H - 40 - y);
    title(x, y, w, "MSA options");
    msaClassifyButton = new Fl_Check_Button(x, next(), w, 25, "MSA classify amplitudes");
    msaClassifyButton->tooltip("The prepared amplitude images will be MSA classified. The resulting class averages "
                               "will much better show the Thon rings than the individual amplitude images.");
    msaClassifyButton->callback(msaClassifyAmplitudes_cb, this);
    msaEigenfilterButton = new Fl_Check_Button(x, next(), w, 25, "MSA eigenfilter amplitudes");
    msaEigenfilterButton->tooltip("The eigenimages showing Thon rings are used to eigenfilter the amplitude images.\n\n"
                                  "Note:\nFinding the CTF (next page) with this option for a large stack of input "
                                  "micrographs can be very time consuming.");
    msaEigenfilterButton->callback(msaEigenfilterAmplitudes_cb, this);
    // Eight rows of 27 pixels: the title and four fields, then the three rows of the eigenfilter
    // or the classification part.
    msaGroup = new Fl_Group(x, next(), w, 27 * 5 + 27 * 3);
    title(x, y, w, "MSA");
    msaRingMaskInnerBox = valueRow(x + 15, next(), w - 15, fw, "Inner radius of ring mask", kRingTip,
                                   s.msaRingMaskInner, 0, 1, 0.01, msaRingMask_cb, this);
    msaRingMaskOuterBox = valueRow(x + 15, next(), w - 15, fw, "Outer radius of ring mask", kRingTip,
                                   s.msaRingMaskOuter, 0, 1, 0.01, msaRingMask_cb, this);
    const PrepareCTFCounters& c = s.counters;
    eigenImageNumberBox = counterRow(x + 15, next(), w - 15, fw, "Number of eigenimages",
                                     "Please specify the number of eigenimages (axis in hyper space) to be calculated in MSA.",
                                     c.eigenImageNumber.value, 2, 999, eigenImageNumber_cb, this);
    iterationNumberBox = counterRow(x + 15, next(), w - 15, fw, "Number of iterations",
                                    "Please specify the number of MSA iterations.", c.iterationNumber.value, 1, 999,
                                    nullptr, nullptr);
    // Both option groups are placed at this height, one over the other, and one at most is meant
    // to be visible. Rows added to either must fit into its 81 pixels.
    const int groupY = next();
    eigenfilterGroup = new Fl_Group(x, groupY, w, 81);
    title(x, groupY, w, "Eigenfilter of amplitude images");
    firstEigenImageBox = counterRow(x + 15, groupY + 27, w - 15, fw, "First eigenimage to be used",
                                    "The first eigenimage used for eigenfiltering.", c.firstEigenImage.value, 1, 999,
                                    firstEigenImage_cb, this);
    lastEigenImageBox = counterRow(x + 15, groupY + 54, w - 15, fw, "Last eigenimage to be used",
                                   "The last eigenimage used for eigenfiltering.", c.lastEigenImage.value, 2, 1000,
                                   lastEigenImage_cb, this);
    eigenfilterGroup->end();
    classificationGroup = new Fl_Group(x, groupY, w, 81);
    title(x, groupY, w, "Classification");
    nEigenImagesBox = counterRow(x + 15, groupY + 27, w - 15, fw, "Use how many eigenimages",
                                 "Please specify the number of eigenimages used for the classification. The number "
                                 "can be smaller but, of course not larger than the number of eigenimages created in MSA.",
                                 c.nEigenImages.value, 2, 999, nEigenImages_cb, this);
    // 1, which the reset gives for 11 to 19 images with 20 a class, is in range: the run uses it
    // and a Load shows it as the run used it
    nClassesBox = counterRow(x + 15, groupY + 54, w - 15, fw, "Number of classes",
                             "Please specify the number of classes wanted. Usually a class should contain at least some "
                             "25 members/images.",
                             2, 1, 1000, nullptr, nullptr);
    classificationGroup->end();
    classificationGroup->hide();
    msaGroup->end();
    // Sets the running height below the stacked groups, because their rows were placed from groupY
    // without moving y. The next button then starts at groupY + 89.
    y = groupY + 81;
    msaAutomaticButton = new Fl_Button(x, next(8), w / 2 - 5, 25, "Automatic");
    msaAutomaticButton->tooltip(kAutomaticTip);
    msaAutomaticButton->callback(resetPrepareCTFCorrectionMSAValues_cb, this);
    msaDefaultButton = new Fl_Button(x + w / 2 + 5, y, w / 2 - 5, 25, "Default");
    msaDefaultButton->tooltip(kDefaultTip);
    msaDefaultButton->callback(resetPrepareCTFCorrectionMSAValues_cb, this);
    msaRunButton = new Fl_Button(x, next(), w, 25, "Run");
    msaRunButton->callback(run_cb, this);
    // Needs amplitude images to work on, so it stays off until the follow-ups of a finished or
    // loaded run switch it on.
    msaRunButton->deactivate();
    msaOnlyButton = new Fl_Button(x, next(), w, 25, "Filter only");
    msaOnlyButton->callback(run_cb, this);
    msaOnlyButton->deactivate();
    msaOptionsGroup->end();
    // Placed from the pane's bottom edge and outside the MSA group, so it still works when an
    // input with too few images deactivates that group.
    runAllButton = new Fl_Button(x, Y + H - 35, w, 25, "Run All");
    runAllButton->tooltip("Run all calculations currently activated on this page.");
    runAllButton->callback(run_cb, this);
    end();
}

KorvexPrepareCTFCorrectionMiddle::~KorvexPrepareCTFCorrectionMiddle() {
    if (prepareCTFCorrectionMiddleBox == this) prepareCTFCorrectionMiddleBox = nullptr;
}

// The page's load is bound again on each show, while the values are restored just once, at the
// first show. That way the user's changes survive a visit to another page.
int KorvexPrepareCTFCorrectionMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(prepareCTFPageLoad());
        if (firstShow) {
            resetPrepareCTFCorrectionValues(3, true, true);
            // The reset returns at once while no project prefix is set, and then leaves the layout
            // alone. Firing the callback here gives the groups and button texts a state that fits
            // the check buttons in that case too.
            msaEigenfilterButton->do_callback(msaEigenfilterButton, this);
            firstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

void KorvexPrepareCTFCorrectionMiddle::filterMicrographButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    activeWhen(m->micrographFilterGroup, m->filterMicrographButton->value() != 0);
}

// Shared by the fields of both filter sections. A new cut value means that the amplitude images on
// disk no longer match the page, so both follow-up buttons go off until they are created again.
void KorvexPrepareCTFCorrectionMiddle::inactivateRunButtons_cb(Fl_Widget*, void* middle) {
    deactivateFollowUps(static_cast<M*>(middle), true);
}

void KorvexPrepareCTFCorrectionMiddle::coarsenAmplitudesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    const bool on = m->coarsenAmplitudesButton->value() != 0;
    activeWhen(m->summingGroup, on);
    // A value put in by the program may lie below the counter's range. A factor of 1 or less would
    // not coarsen at all, so it is raised to 2, the smallest the counter allows.
    if (on && m->coaAmplSumBox->value() <= 1) m->coaAmplSumBox->value(2);
    deactivateFollowUps(m, true);
}

void KorvexPrepareCTFCorrectionMiddle::resetPrepareCTFCorrectionFilterValues_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<M*>(middle);
    // "Default" takes the project's stored values where there are any, "Automatic" passes false
    // and goes straight to the built-in ones.
    resetPrepareCTFCorrectionValues(1, button == m->filterDefaultButton);
    // The reset can show an alert and turn events, during which the page may be destroyed. The
    // global pointer is tested before m is used again.
    if (prepareCTFCorrectionMiddleBox == nullptr) return;
    deactivateFollowUps(m, true);
    activeWhen(m->summingGroup, m->coarsenAmplitudesButton->value() != 0);
    setPrepareCTFCorrectionMarkersAndRings(m->msaRingMaskInnerBox->value(), m->msaRingMaskOuterBox->value());
}

void KorvexPrepareCTFCorrectionMiddle::resetPrepareCTFCorrectionMSAValues_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<M*>(middle);
    resetPrepareCTFCorrectionValues(2, button == m->msaDefaultButton);
    // Passing false leaves the MSA "Run" button as it was, since new MSA values do not touch the
    // amplitude images it starts from.
    if (prepareCTFCorrectionMiddleBox != nullptr) deactivateFollowUps(m, false);
}

// Follows each change of either radius, so the lines in the profile and the rings over the sum
// move while the user drags. The eigenimages were made with the old mask, so the button that
// reuses them goes off.
void KorvexPrepareCTFCorrectionMiddle::msaRingMask_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    deactivateFollowUps(m, false);
    setPrepareCTFCorrectionMarkersAndRings(m->msaRingMaskInnerBox->value(), m->msaRingMaskOuterBox->value());
}

void KorvexPrepareCTFCorrectionMiddle::eigenImageNumber_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    deactivateFollowUps(m, false);
    changeCounters(m, prepareCTFEigenImageNumberChanged);
}

// Leaves the follow-up buttons alone, as do the next two callbacks: these counters choose among
// eigenimages that already exist, so the filtering or classification can be repeated with another
// choice without a new MSA.
void KorvexPrepareCTFCorrectionMiddle::firstEigenImage_cb(Fl_Widget*, void* middle) {
    changeCounters(static_cast<M*>(middle), prepareCTFFirstEigenImageChanged);
}

void KorvexPrepareCTFCorrectionMiddle::lastEigenImage_cb(Fl_Widget*, void* middle) {
    changeCounters(static_cast<M*>(middle), prepareCTFLastEigenImageChanged);
}

void KorvexPrepareCTFCorrectionMiddle::nEigenImages_cb(Fl_Widget*, void* middle) {
    changeCounters(static_cast<M*>(middle), prepareCTFNEigenImagesChanged);
}

namespace {

// The widgets of both options after a switch.
void applyOptions(M* m) {
    // The option buttons also govern widgets of the left pane. Without that pane nothing is
    // changed, so the two panes cannot show different options.
    L* l = prepareCTFCorrectionLeftBox;
    if (l == nullptr) return;
    const bool eigen = m->msaEigenfilterButton->value() != 0, classify = m->msaClassifyButton->value() != 0;
    const PrepareCTFOptionLayout o = prepareCTFOptionLayout(eigen, classify);
    shownWhen(m->msaGroup, o.msaGroup);
    shownWhen(m->eigenfilterGroup, o.eigenfilterGroup);
    shownWhen(m->classificationGroup, o.classificationGroup);
    shownWhen(l->mpiScratchGroup, o.mpiScratchGroup);
    shownWhen(rowOf(l->eigenimagesFile), o.eigenimagesFile);
    shownWhen(rowOf(l->eigenfilteredFile), o.eigenfilteredFile);
    shownWhen(rowOf(l->classAveragesFile), o.classAveragesFile);
    // With no option on, the layout gives no words for these buttons and they keep their old ones;
    // the group that holds them is hidden then. The strings belong to the local layout record, so
    // label and tooltips are copied.
    if (!o.msaOnlyLabel.empty()) {
        m->msaRunButton->copy_tooltip(o.msaRunTooltip.c_str());
        m->msaOnlyButton->copy_label(o.msaOnlyLabel.c_str());
        m->msaOnlyButton->copy_tooltip(o.msaOnlyTooltip.c_str());
    }
    m->runAllButton->copy_label(o.runAllLabel.c_str());
    m->runAllButton->copy_tooltip(o.runAllTooltip.c_str());
    // Drawing the rings can turn events while the sum image loads, and the page may go away
    // meanwhile. This is the last use of m for that reason; the calls after it look up their panes
    // afresh.
    if (o.ringsAtZero) setPrepareCTFCorrectionMarkersAndRings(0, 0);
    else setPrepareCTFCorrectionMarkersAndRings(m->msaRingMaskInnerBox->value(), m->msaRingMaskOuterBox->value());
    // The gallery there shows the result of the option that was on before, which no longer fits
    // the new choice.
    prepareCTFCorrectionClearLowerGallery();
    redrawMain();
}

}  // namespace

void KorvexPrepareCTFCorrectionMiddle::msaEigenfilterAmplitudes_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    // Switching this option on switches the other off. Switching it off leaves the other as it is,
    // so both may be off, and "Run All" then creates the amplitudes alone.
    if (m->msaEigenfilterButton->value()) m->msaClassifyButton->value(0);
    applyOptions(m);
}

void KorvexPrepareCTFCorrectionMiddle::msaClassifyAmplitudes_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    if (m->msaClassifyButton->value()) m->msaEigenfilterButton->value(0);
    applyOptions(m);
}

void KorvexPrepareCTFCorrectionMiddle::run_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<M*>(middle);
    PrepareCTFButton which = PrepareCTFButton::runAll;
    if (button == m->createAmplitudesButton) which = PrepareCTFButton::createAmplitudes;
    else if (button == m->msaRunButton) which = PrepareCTFButton::msaRun;
    else if (button == m->msaOnlyButton) which = PrepareCTFButton::msaOnly;
    // The options are read at the moment of the press, so the same button can start different
    // modes. An empty answer means that there is nothing to run, for example an MSA button with
    // both options off.
    const auto mode = prepareCTFModeOfButton(which, m->msaEigenfilterButton->value() != 0, m->msaClassifyButton->value() != 0);
    if (mode) KorvexPrepareCTFCorrectionRun(button, *mode, false);
}

// ================================ the right pane ================================

KorvexPrepareCTFCorrectionRight::KorvexPrepareCTFCorrectionRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    // Three bands of equal height, the last taking what the division leaves: a height of 901 gives
    // 300, 300 and 301.
    const int band = H / 3;
    upperBand = new Fl_Group(X, Y, W, band);
    upperBand->box(FL_DOWN_BOX);
    upperTitle = new Fl_Box(X, Y, W, 25);
    upperTitle->box(FL_NO_BOX);
    // The display of the sum is made square, 275 by 275 pixels for a band of 300. This matters
    // later: the rings are drawn only over a square picture. The profile gets the remaining width.
    const int side = band - 25;
    sumDisplayGroup = new Fl_Group(X, Y + 25, side, side);
    sumDisplayGroup->end();
    profilePlotGroup = new Fl_Group(X + side, Y + 25, W - side, side);
    profilePlotGroup->end();
    upperBand->end();
    middleBand = new Fl_Group(X, Y + band, W, band);
    middleBand->box(FL_DOWN_BOX);
    middleBand->end();
    lowerBand = new Fl_Group(X, Y + 2 * band, W, H - 2 * band);
    lowerBand->box(FL_DOWN_BOX);
    lowerBand->end();
    end();
}

KorvexPrepareCTFCorrectionRight::~KorvexPrepareCTFCorrectionRight() {
    if (prepareCTFCorrectionRightBox == this) prepareCTFCorrectionRightBox = nullptr;
}

Fl_Group* makePrepareCTFCorrectionLeft(int x, int y, int w, int h) {
    // The pointer is set after the constructor has returned, so code called while the pane is
    // being built still sees the old value.
    prepareCTFCorrectionLeftBox = new KorvexPrepareCTFCorrectionLeft(x, y, w, h);
    return prepareCTFCorrectionLeftBox;
}
Fl_Group* makePrepareCTFCorrectionMiddle(int x, int y, int w, int h) {
    prepareCTFCorrectionMiddleBox = new KorvexPrepareCTFCorrectionMiddle(x, y, w, h);
    return prepareCTFCorrectionMiddleBox;
}
Fl_Group* makePrepareCTFCorrectionRight(int x, int y, int w, int h) {
    prepareCTFCorrectionRightBox = new KorvexPrepareCTFCorrectionRight(x, y, w, h);
    return prepareCTFCorrectionRightBox;
}

// ================================ values, header and reset ================================

PrepareCTFSettings prepareCTFPageSettings() {
    // Starts from the defaults, which are what the caller gets while the left or middle pane is
    // missing. With both present, the fields below are overwritten by what the widgets hold.
    PrepareCTFSettings s = prepareCTFInitialSettings(prepareCTFValues());
    const L* l = prepareCTFCorrectionLeftBox;
    const M* m = prepareCTFCorrectionMiddleBox;
    if (l == nullptr || m == nullptr) return s;
    s.input = l->input->text();
    const imFile* record = inputRecord();
    s.framesPerMovie = record != nullptr ? headerInt(*record, 1, 74) : 0;
    // visible_r() also asks the parents, so the answer is false when the pane itself is shown
    // inside something hidden.
    s.leftPaneVisible = l->visible_r();
    s.mpiParallelisation = l->mpiParallelisation->value() != 0;
    s.mpiNodes = l->mpiNodes->value();
    s.mpiUseLocalFile = l->mpiUseLocalFile->value() != 0;
    s.mpiLocalFileName = l->mpiLocalFileName->text();
    s.amplitudesFile = l->amplitudesFile->text();
    s.filterMicrograph = m->filterMicrographButton->value() != 0;
    s.lfCutOffMicrograph = m->lfCutOffMicrograph->value();
    s.remainingLFMicrograph = m->remainingLFMicrograph->value();
    s.hfCutOffMicrograph = m->hfCutOffMicrograph->value();
    s.lfCutOffAmplitudes = m->lfCutOffAmplitudes->value();
    s.remainingLFAmplitudes = m->remainingLFAmplitudes->value();
    s.hfCutOffAmplitudes = m->hfCutOffAmplitudes->value();
    s.coarsenAmplitudes = m->coarsenAmplitudesButton->value() != 0;
    s.coaAmplSum = m->coaAmplSumBox->value();
    s.msaEigenfilter = m->msaEigenfilterButton->value() != 0;
    s.msaClassify = m->msaClassifyButton->value() != 0;
    s.msaRingMaskInner = m->msaRingMaskInnerBox->value();
    s.msaRingMaskOuter = m->msaRingMaskOuterBox->value();
    s.counters = countersOf(m);
    return s;
}

// Fits the page to a new input file. False means that a pane or the file is missing or that there
// are too few images for an MSA; the counters then keep their old limits and values.
bool readKorvexPrepareCTFCorrectionInputFileHeader() {
    if (!panes()) return false;
    L* l = prepareCTFCorrectionLeftBox;
    M* m = prepareCTFCorrectionMiddleBox;
    KorvexPrepareCTFCorrectionRight* r = prepareCTFCorrectionRightBox;
    const std::string name = l->input->text();
    if (name.empty() || !korvexFileExists(name)) return false;
    // The results on view belong to the previous input. The bands are hidden and keep their
    // contents; the functions that show results make them visible again.
    r->upperBand->hide();
    r->middleBand->hide();
    r->lowerBand->hide();
    const ReadHeader header(name, 1);
    // An invalid or unreadable header counts as 0 images, which is below the minimum of three and
    // so switches the MSA options off.
    const std::int64_t images = header.file != nullptr && header.file->valid ? header.file->imageCount : 0;
    const std::int64_t frames = header.file != nullptr && header.file->headerWords ? headerInt(*header.file, 1, 74) : 0;
    PrepareCTFCounters c = countersOf(m);
    // For example, 120 images with 40 frames per movie are 3 micrographs. The maximum of the
    // eigenimage count becomes 3, so its value of 10 falls to 3, the last eigenimage falls from 5
    // to 3, and the first may be 2 at most.
    if (!prepareCTFInputLimits(c, images, frames)) {
        m->msaOptionsGroup->deactivate();
        return false;
    }
    m->msaOptionsGroup->activate();
    setCounters(m, c);
    return true;
}

namespace {
// Declared ahead because the reset below restores through it, while its definition stands with the
// project-file code near the end.
PrepareCTFRestorePort restorePort();
}  // namespace

// Tries the project's stored values first when `fromProject` is set and falls back on the defaults
// if the restore fails. `withOptions` is set at the first show, when the choice of MSA option is
// to come from the project as well. Without all panes or a project prefix nothing changes.
void resetPrepareCTFCorrectionValues(int part, bool fromProject, bool withOptions) {
    if (!panes() || iPrefix.empty()) return;
    L* l = prepareCTFCorrectionLeftBox;
    M* m = prepareCTFCorrectionMiddleBox;
    // An empty project file name counts as restored: there is nothing to read, so the widgets keep
    // what they show and the defaults are not put over it.
    const bool restored = fromProject && (projectFile.empty() || m->loadFromProjectFile(part));
    // Restored, the section keeps the options as they were; at the first show they are the
    // project's, or else the defaults' (never both off where neither says so).
    const bool optionsRestored =
        restored && (!withOptions || projectFile.empty() || restorePrepareCTFOptions(projectFile, restorePort()));
    if (restored && !optionsRestored) {
        const PrepareCTFSettings s = prepareCTFPageSettings();
        m->msaEigenfilterButton->value(s.msaEigenfilter ? 1 : 0);
        m->msaClassifyButton->value(s.msaClassify ? 1 : 0);
    }
    if (!restored) {
        // Starting from the widgets' present values means that whatever the chosen part does not
        // cover passes through unchanged.
        PrepareCTFSettings s = prepareCTFPageSettings();
        const imFile* record = inputRecord();
        PrepareCTFInputInfo info;
        info.haveHeader = !s.input.empty() && record != nullptr;
        // Header word 2 holds the number of images that follow the first, so a value of 99 means
        // 100 images. The cast comes before the addition, which is thus done in 64 bits.
        info.images = record != nullptr ? static_cast<std::int64_t>(headerInt(*record, 1, 2)) + 1 : 0;
        info.frames = record != nullptr && record->headerWords ? headerInt(*record, 1, 74) : 0;
        // Reflects the last reading of the input's header, which is why inputFileEvent reads the
        // header before it calls the reset.
        info.msaOptionsActive = m->msaOptionsGroup->active() != 0;
        // The class count follows from the images: 8 images give 8 classes, 100 images with 20 a
        // class give 5, and 15 images give 15 / 20 = 0, raised to 1. An alert comes back as text
        // and is shown further down.
        const std::string alert =
            prepareCTFResetFromDefaults(part, s, prepareCTFValues(), brenvikValues().N_MIN_PER_CLASS, info);
        if (part == 3) {
            l->mpiNodes->value(s.mpiNodes);
            // setonly() fires no callback, so the two groups that depend on parallel mode are
            // deactivated here directly.
            l->mpiNoButton->setonly();
            l->mpiNodesGroup->deactivate();
            l->mpiScratchGroup->deactivate();
        }
        if (part == 1 || part == 3) {
            m->filterMicrographButton->value(s.filterMicrograph ? 1 : 0);
            activeWhen(m->micrographFilterGroup, s.filterMicrograph);
            m->lfCutOffMicrograph->value(s.lfCutOffMicrograph);
            m->remainingLFMicrograph->value(s.remainingLFMicrograph);
            m->hfCutOffMicrograph->value(s.hfCutOffMicrograph);
            m->lfCutOffAmplitudes->value(s.lfCutOffAmplitudes);
            m->remainingLFAmplitudes->value(s.remainingLFAmplitudes);
            m->hfCutOffAmplitudes->value(s.hfCutOffAmplitudes);
            m->coarsenAmplitudesButton->value(s.coarsenAmplitudes ? 1 : 0);
            // The callback sets the summing row active or inactive and takes back the follow-up
            // buttons. It may also raise the old summing value to 2, so the default value is
            // written after it.
            m->coarsenAmplitudesButton->do_callback(m->coarsenAmplitudesButton, m);
            m->coaAmplSumBox->value(s.coaAmplSum);
        }
        if (part == 3) {
            m->msaEigenfilterButton->value(s.msaEigenfilter ? 1 : 0);
            m->msaClassifyButton->value(s.msaClassify ? 1 : 0);
        }
        if (part == 2 || part == 3) {
            // Part 2 leaves the choice of option alone, with one exception: the class-count rule
            // may switch classification off for an input with too few images, and that has to
            // reach the button.
            m->msaClassifyButton->value(s.msaClassify ? 1 : 0);
            m->msaRingMaskInnerBox->value(s.msaRingMaskInner);
            m->msaRingMaskOuterBox->value(s.msaRingMaskOuter);
            // Put in directly: the eigenimage counts keep to the input's limits already, the
            // number of classes is the rule's.
            m->eigenImageNumberBox->value(s.counters.eigenImageNumber.value);
            m->iterationNumberBox->value(s.counters.iterationNumber.value);
            m->firstEigenImageBox->value(s.counters.firstEigenImage.value);
            m->lastEigenImageBox->value(s.counters.lastEigenImage.value);
            m->nEigenImagesBox->value(s.counters.nEigenImages.value);
            m->nClassesBox->value(s.counters.nClasses.value);
            if (s.msaEigenfilter || s.msaClassify)
                setPrepareCTFCorrectionMarkersAndRings(s.msaRingMaskInner, s.msaRingMaskOuter);
            // Comes after all values are in place, so the page behind the alert already shows what
            // the message is about. The alert may turn events, hence the test of the pane below.
            if (!alert.empty()) dialogs().alert(alert);
        }
    }
    if (prepareCTFCorrectionMiddleBox == nullptr) return;
    // Both callbacks run so that the layout fits the buttons, whichever branch set them. Should
    // both options be on, the eigenfilter wins: its callback switches classification off before
    // the second one runs.
    m->msaEigenfilterButton->do_callback(m->msaEigenfilterButton, m);
    m->msaClassifyButton->do_callback(m->msaClassifyButton, m);
}

// ================================ the result views ================================

namespace {

// The pair a result key names; false, after the alert, when a Load finds it rewritten since the
// page's run.
bool resultName(const char* key, std::string& name) {
    return prepareCTFResultName(key, name, [](const std::string& m) { dialogs().alert(m); });
}

// Has to run before the sum display is cleared: the rings are children inside it and would be
// deleted with it, leaving these pointers dangling. All four pointers are null afterwards, so a
// second call does no harm.
void deleteOverlays(KorvexPrepareCTFCorrectionRight* r) {
    delete r->innerMarker;
    delete r->outerMarker;
    r->innerMarker = r->outerMarker = nullptr;
    for (Center_Ring** ring : {&r->innerRing, &r->outerRing}) {
        if (*ring != nullptr) {
            if ((*ring)->parent() != nullptr) (*ring)->parent()->remove(*ring);
            delete *ring;
            *ring = nullptr;
        }
    }
}

// A band's title box across its top.
Fl_Box* bandTitle(Fl_Group* band, const char* label, const char* tip) {
    // The box joins whichever group is open, so the caller has to open the band first.
    auto* b = new Fl_Box(band->x(), band->y(), band->w(), 25);
    b->box(FL_NO_BOX);
    b->copy_label(label);
    b->copy_tooltip(tip);
    return b;
}

// A gallery of every image of `name` under the band's title; false, with the band emptied, when it
// cannot be built.
bool bandGallery(Fl_Group* band, const std::string& name, const char* galleryTitle) {
    // end() makes the band's parent the current group, not the one that was open before. The old
    // one is saved and put back, so widgets made later do not slip into this pane.
    Fl_Group* const outer = Fl_Group::current();
    band->begin();
    auto* gallery = new KorvexGallery(band->x(), band->y() + 25, band->w(), band->h() - 25, nullptr,
                                      cutExtension(name).c_str(), nullptr, 0, 0, nullptr, 0, 0, 0, false, false,
                                      false, 0, false, false, false, true, false, true, 4.0);
    gallery->title = galleryTitle;   // the name of its enlarged views
    band->end();
    Fl_Group::current(outer);
    // Clearing the band removes the title as well, so no heading stands over an empty area.
    if (!gallery->valid) {
        band->clear();
        return false;
    }
    return true;
}

// The band of a result file: title, key, alert and output field.
bool resultBand(Fl_Group* band, const char* label, const char* tip, const char* key, const char* missing,
                KorvexOutFile* field, const char* galleryTitle) {
    // Shows one result file in a band. The old content goes first, so a missing file leaves the
    // new title with nothing under it instead of an earlier run's images. The output field gets
    // the name only after the file has been found.
    band->show();
    band->clear();
    Fl_Group* const outer = Fl_Group::current();
    band->begin();
    bandTitle(band, label, tip);
    band->end();
    Fl_Group::current(outer);
    refitLabelsToBoxes(band);   // the title keeps to the band at a large font
    std::string name;
    if (!resultName(key, name)) return false;
    if (!korvexFileExists(name)) {
        dialogs().alert(std::string(missing) + name);
        return false;
    }
    field->text(name);
    const bool ok = bandGallery(band, name, galleryTitle);
    redrawMain();
    return ok;
}

}  // namespace

// Shows the sum of the amplitudes with its profile beside it. It stops at the first thing that is
// missing and returns false; what was built until then stays, so a sum without a profile is
// possible.
bool KorvexPrepareCTFCorrectionUpperGroup() {
    if (!panes() || iPrefix.empty()) return false;
    L* l = prepareCTFCorrectionLeftBox;
    M* m = prepareCTFCorrectionMiddleBox;
    KorvexPrepareCTFCorrectionRight* r = prepareCTFCorrectionRightBox;
    r->upperBand->show();
    std::string sum;
    if (!resultName("0159_MICROGRAPH_AMPLITUDES_SUM", sum)) return false;
    if (!korvexFileExists(sum)) {
        dialogs().alert("**ERROR, Micrograph amplitudes sum file does not exist\n" + sum);
        return false;
    }
    l->amplitudesSumFile->text(sum);
    // Goes before the clearing of both groups below, while the widgets that carry the markers and
    // rings still exist.
    deleteOverlays(r);
    r->upperTitle->label("Sum of prepared amplitudes - Check if the profile fluctuates around zero");
    refitLabelsToBoxes(r->upperTitle);
    r->upperTitle->tooltip("The total sum of all prepared amplitude images and the profile\ntaken from the centre to "
                           "the edge of this total sum are shown here.\n");
    r->sumDisplayGroup->clear();
    // clear() has deleted the display. With the pointer null, a change of the ring mask finds no
    // display to draw on until the new one is ready.
    r->sumDisplay = nullptr;
    // Stays 0 when the header cannot be read. The display gets half of it, negated, as the lower
    // value, but not less than -0.5: a maximum of 0.6 gives -0.3, a maximum of 4 gives -0.5.
    double top = 0;
    {
        const ReadHeader h(sum, 1);
        if (h.file != nullptr && h.file->valid) top = h.file->densMax;
    }
    Fl_Group* const outer = Fl_Group::current();
    Fl_Group* g = r->sumDisplayGroup;
    g->begin();
    auto* display = new KorvexDisplay(g->x(), g->y(), g->w(), g->h(), nullptr, sum.c_str(), false, 0, 0,
                                      std::max(-0.5 * top, -0.5), top, 0, 0, 0, 1, true);
    g->end();
    Fl_Group::current(outer);
    // The new display is not recorded in the pane when its header could not be read, so no rings
    // are drawn over it.
    if (!display->headerRead) return false;
    r->sumDisplay = display;
    if (display->pickingView != nullptr)
        display->pickingView->tooltip(
            "The sum of the prepared amplitude images is shown here.\n\nIf the filter parameters are chosen correctly "
            "the Thon rings are clearly be visible.\n\nDouble click into the image to enlarge the displayed image.\n\n"
            "The red rings indicate the inner and outer radius of the MSA ring mask as specified in 'MSA'");

    const std::string profile = readProjectFile(projectFile, "0160_MICROGRAPH_AMPLITUDES_SUM_PROFILE");
    // The plot widget takes the name with the ending .plt, while the project stores the profile's
    // name, which is also what the output field shows.
    const std::string plt = cutExtension(profile) + ".plt";
    if (profile.empty() || !plotExists(profile)) {
        dialogs().alert("**ERROR, Micrograph amplitudes sum profile does not exist\n" + profile);
        return false;
    }
    l->amplitudesProfileFile->text(profile);
    r->profilePlotGroup->clear();
    r->profilePlot = nullptr;
    Fl_Group* p = r->profilePlotGroup;
    p->begin();
    std::vector<int> styles;
    auto* plot = new KorvexPlot(p->x(), p->y(), p->w(), p->h(), nullptr, nullptr, FL_BLACK, nullptr, plt.c_str(), "%g",
                                "%g", 0, 0, false, false, 0, {}, styles, 0, 0, 0, 0, 0, nullptr, false, nullptr,
                                nullptr, nullptr, 1, false, false, false, false, 0, 0, 0, 0, false, false, 4.0);
    p->end();
    Fl_Group::current(outer);
    plot->tooltip(
        "The profile taken from the centre to the edge of the total sum of all prepared amplitude images is shown "
        "here.\n\nIf the filter parameters are chosen correctly the profile densities are positive (within the mask "
        "indicated by the red lines) and the profile does not show a ramp.\n\nNote:\nWhen running MSA the red lines "
        "indicate the area of interest during the MSA calculations. See inner and outer radius in 'MSA'");
    // Must be set before the markers are drawn, because setPrepareCTFCorrectionMarkersAndRings
    // takes the plot from the pane and would otherwise delete the markers without making new ones.
    r->profilePlot = plot;
    if (m->msaEigenfilterButton->value() || m->msaClassifyButton->value()) {
        const double inner = m->msaRingMaskInnerBox->value(), outer = m->msaRingMaskOuterBox->value();
        // The markers are first made here; the call below replaces those that exist and adds the
        // rings over the sum. With no MSA option on there is no mask to show, and neither is
        // drawn.
        r->innerMarker = plot->addXMarker(plot, inner, FL_RED);
        r->outerMarker = plot->addXMarker(plot, outer, FL_RED);
        setPrepareCTFCorrectionMarkersAndRings(inner, outer);
    }
    redrawMain();
    return true;
}

bool KorvexPrepareCTFCorrectionDisplayAmplitudes() {
    if (!panes() || iPrefix.empty()) return false;
    // The middle band is shared with the eigenimages, so whichever of the two is shown last
    // replaces the other.
    return resultBand(prepareCTFCorrectionRightBox->middleBand, "Amplitudes",
                      "The prepared micrograph amplitude images are shown below.",
                      "0165_MICROGRAPH_AMPLITUDES_PREPARED",
                      "**ERROR, Prepared micrograph amplitudes file does not exist\n",
                      prepareCTFCorrectionLeftBox->amplitudesFile, "Prepared amplitude images");
}

bool KorvexPrepareCTFCorrectionDisplayEigenimages() {
    if (!panes() || iPrefix.empty()) return false;
    L* l = prepareCTFCorrectionLeftBox;
    M* m = prepareCTFCorrectionMiddleBox;
    KorvexPrepareCTFCorrectionRight* r = prepareCTFCorrectionRightBox;
    // The eigenimages come first, and the lower band is left alone if they cannot be shown. What
    // follows depends on the option that is on now: the eigenfiltered images or the class
    // averages.
    if (!resultBand(r->middleBand, "MSA eigenimages: Check if the ones chosen used show Thon Rings.",
                    "The MSA eigenimages are shown below. Check if the ones used show Thon Rings.",
                    "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES",
                    "**ERROR, Micrograph amplitudes eigenimages file does not exist\n", l->eigenimagesFile,
                    "MSA eigenimages"))
        return false;
    if (m->msaEigenfilterButton->value())
        return resultBand(r->lowerBand, "Eigenfiltered amplitudes: Check if they show Thon Rings",
                          "The eigenfiltered amplitude images are shown below.", "0190_MICROGRAPH_AMPLITUDES_EIGENFILT",
                          "**ERROR, MSA eigenfiltered amplitudes file does not exist\n", l->eigenfilteredFile,
                          "Eigenfiltered amplitudes");
    if (m->msaClassifyButton->value())
        return resultBand(r->lowerBand, "Class averages of amplitudes: Check if they show Thon Rings",
                          "The class averages of the amplitude images are shown below.",
                          "0200_MICROGRAPH_AMPLITUDES_CLASSUMS",
                          "**ERROR, Class averages of amplitudes file does not exist\n", l->classAveragesFile,
                          "Class averages of amplitudes");
    // Reached when neither option is on. There is no result to choose then, so the lower band is
    // emptied and the caller gets false.
    prepareCTFCorrectionClearLowerGallery();
    dialogs().alert("**ERROR: An internal KORVEX error has occurred.\n         (msaEigenfilter() or msaClassify())");
    return false;
}

namespace {

// The rings' wait under way: the sum display it waits for (as a tracker: a display built anew
// may take the deleted one's address) and the radii asked for last.
struct RingsWait {
    Fl_Widget_Tracker* display = nullptr;
    double inner = 0, outer = 0;
};
// One record for the page, as there is one sum display at a time. Its tracker pointer is null
// while no wait is under way, and otherwise points to a local variable of the waiting call.
RingsWait ringsWait;

}  // namespace

// Draws the two red lines in the profile and the two rings over the sum at the given radii. It may
// turn events while the sum image loads, so callers must expect that panes have changed or gone
// when it returns.
void setPrepareCTFCorrectionMarkersAndRings(double inner, double outer) {
    KorvexPrepareCTFCorrectionRight* r = prepareCTFCorrectionRightBox;
    if (r == nullptr) return;
    KorvexPlot* plot = r->profilePlot;
    // A marker is moved by deleting it and adding a new one. Markers that do not exist are
    // skipped, as KorvexPrepareCTFCorrectionUpperGroup is what creates them. This comes before the
    // wait, so the lines follow at once even if the image is still loading.
    for (auto [marker, x] : {std::pair{&r->innerMarker, inner}, std::pair{&r->outerMarker, outer}}) {
        if (*marker == nullptr) continue;
        delete *marker;
        *marker = plot != nullptr ? plot->addXMarker(plot, x, FL_RED) : nullptr;
    }
    // The old rings go before the wait, which keeps rings at the former radii from standing over
    // the picture while it loads.
    for (Center_Ring** ring : {&r->innerRing, &r->outerRing}) {
        if (*ring == nullptr) continue;
        if ((*ring)->parent() != nullptr) (*ring)->parent()->remove(*ring);
        delete *ring;
        *ring = nullptr;
    }
    KorvexDisplay* d = r->sumDisplay;
    if (d != nullptr && d->scrollContent != nullptr && d->pickingView != nullptr) {
        // The rings go over the picture once the sum is loaded, and the window's events turn until
        // then. Asked again for the same display meanwhile (a radius changed), the wait under way
        // draws them at the radii asked for last; a display deleted meanwhile (the sum built anew
        // by Load or a run) gets its rings from the call that built it.
        if (ringsWait.display != nullptr && ringsWait.display->widget() == d) {
            // An inner call just leaves its radii and returns. If the user drags from 0.45 to 0.50
            // during the load, the outer call draws once, at 0.50.
            ringsWait.inner = inner;
            ringsWait.outer = outer;
            return;
        }
        Fl_Widget_Tracker alive(d);
        // A wait for an older display may still be under way further up the call stack. Its record
        // is put back after this wait, so the older call finds its own radii again and no pointer
        // to the local tracker is left behind.
        const RingsWait before = ringsWait;
        ringsWait = {&alive, inner, outer};
        // The second function tells whether it still makes sense to wait: the display, the pane
        // and the link between them must be unchanged. Both functions run between events, so they
        // must not assume that d still exists beyond what the tracker says.
        const WaitEnd end = turnEventsUntil([d] { return !d->loadPending(); },
                                            [&] {
                                                return alive.exists() && prepareCTFCorrectionRightBox == r &&
                                                       r->sumDisplay == d;
                                            },
                                            10, 0.02);
        // Taken from the record and not from the arguments, since a later call may have changed
        // them during the wait.
        inner = ringsWait.inner;
        outer = ringsWait.outer;
        ringsWait = before;
        // Must precede every further use of d or r, which may have been deleted while events were
        // turned.
        if (end == WaitEnd::gone) return;
        Fl_Widget* area = d->pickingView;
        // The radii are fractions of one size, which fits a square picture; in a rectangular area
        // the rings would not lie on the picture's frequencies.
        if (area->w() == area->h() && area->w() > 0) {
            Fl_Group* const outerGroup = Fl_Group::current();
            // With no current group, the new rings are not added to whatever group happens to be
            // open. They are then added to the scrolled content by hand, after the picture, and so
            // lie on top of it.
            Fl_Group::current(nullptr);
            for (auto [ring, f] : {std::pair{&r->innerRing, inner}, std::pair{&r->outerRing, outer}}) {
                *ring = new Center_Ring(area->x(), area->y(), area->w(), area->h());
                (*ring)->colour = FL_RED;
                (*ring)->fraction = f;
                d->scrollContent->add(*ring);
            }
            Fl_Group::current(outerGroup);
            d->scroll->redraw();   // the rings show at once, over the picture
        }
    }
    redrawMain();
}

void prepareCTFCorrectionClearLowerGallery() {
    KorvexPrepareCTFCorrectionRight* r = prepareCTFCorrectionRightBox;
    if (r == nullptr) return;
    // Reading a new input hides the bands, so the band is shown again here, empty but with its
    // frame.
    r->lowerBand->show();
    r->lowerBand->clear();
}

// ================================ the run ================================

bool KorvexPrepareCTFCorrectionRun(Fl_Widget* button, PrepareCTFMode mode, bool loadOnly) {
    // Joins the page to the run, which knows no widgets and calls back through the port. The same
    // path serves a press of a button and a Load; `loadOnly` tells the run which of the two it is.
    if (!panes() || button == nullptr) return false;
    PrepareCTFPagePort port;
    port.settings = prepareCTFPageSettings;
    // The button is captured by value and passed on only for a press. In the other case the header
    // check gets a null pointer in its place.
    port.headerValues = [button](bool press) {
        return prepareCTFCorrectionLeftBox != nullptr &&
               KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(prepareCTFCorrectionLeftBox->input,
                                                                            press ? button : nullptr);
    };
    port.clear = clearOutput;
    // Once the run's values are stored in the project there is something to load, so the Load
    // button is switched on.
    port.stored = [] {
        if (loadButton != nullptr) loadButton->activate();
    };
    port.panes = panes;
    port.amplitudes = [](const std::string& name) { prepareCTFCorrectionLeftBox->amplitudesFile->text(name); };
    // The sum and its profile come first, and if they fail the galleries are not tried. Creating
    // amplitudes ends with their gallery; the other five modes show the eigenimages and the result
    // of the MSA option.
    port.views = [](PrepareCTFMode m) {
        if (!KorvexPrepareCTFCorrectionUpperGroup()) return false;
        return m == PrepareCTFMode::createAmplitudes ? KorvexPrepareCTFCorrectionDisplayAmplitudes()
                                                     : KorvexPrepareCTFCorrectionDisplayEigenimages();
    };
    port.followUps = [](const PrepareCTFFollowUps& f) {
        M* m = prepareCTFCorrectionMiddleBox;
        activeWhen(m->msaRunButton, f.msaRunActive);
        activeWhen(m->msaOnlyButton, f.msaOnlyActive);
    };
    port.button = buttonPort(button);
    return prepareCTFRun(port, mode, loadOnly, shellRunServices());
}

// ================================ the page keys ================================

void KorvexPrepareCTFCorrectionMiddle::dumpToProjectFile(const char* runButtonName) {
    // A null button name is stored as an empty run name. Load is switched on only when the keys
    // were really written.
    if (storePageKeys(projectFile, prepareCTFPageKeys(prepareCTFPageSettings(), runButtonName ? runButtonName : "")) &&
        loadButton != nullptr)
        loadButton->activate();
}

namespace {

// The functions look up the panes on each call instead of capturing them, so the port remains
// usable when a pane is destroyed or built anew while values are restored.
PrepareCTFRestorePort restorePort() {
    PrepareCTFRestorePort p;
    p.input = [](const std::string& text) {
        if (prepareCTFCorrectionLeftBox != nullptr) prepareCTFCorrectionLeftBox->input->text(text);
    };
    p.button = [](PrepareCTFWidget w, bool on, bool fire) {
        L* l = prepareCTFCorrectionLeftBox;
        M* m = prepareCTFCorrectionMiddleBox;
        if (l == nullptr || m == nullptr) return;
        Fl_Button* b = nullptr;
        switch (w) {
            // A radio pair has no "off" of its own: for false the partner button is chosen, so
            // that the setonly() below is right in both cases.
            case PrepareCTFWidget::mpiParallelisation: b = on ? l->mpiParallelisation : l->mpiNoButton; break;
            case PrepareCTFWidget::mpiUseLocalFile: b = on ? l->mpiUseLocalFile : l->mpiNoLocalFileButton; break;
            case PrepareCTFWidget::filterMicrographButton: b = m->filterMicrographButton; break;
            case PrepareCTFWidget::coarsenAmplitudesButton: b = m->coarsenAmplitudesButton; break;
            case PrepareCTFWidget::msaEigenfilterButton: b = m->msaEigenfilterButton; break;
            case PrepareCTFWidget::msaClassifyButton: b = m->msaClassifyButton; break;
            // Fields and counters are no buttons and are ignored here; they are restored through
            // `value`.
            default: return;
        }
        if (b->type() == FL_RADIO_BUTTON) b->setonly();
        else b->value(on ? 1 : 0);
        // Setting a button from the program fires no callback, so dependent groups follow only if
        // the restore asks for it. The user data is the pane that the callback expects as its
        // second argument.
        if (fire) b->do_callback(b, b->user_data());
    };
    // Puts a number into its widget without firing the callback, so the follow-up buttons and the
    // other counters stay as they are. A widget kind not listed is passed over in silence.
    p.value = [](PrepareCTFWidget w, double v) {
        L* l = prepareCTFCorrectionLeftBox;
        M* m = prepareCTFCorrectionMiddleBox;
        if (l == nullptr || m == nullptr) return;
        switch (w) {
            case PrepareCTFWidget::mpiNodes: l->mpiNodes->value(v); break;
            case PrepareCTFWidget::lfCutOffMicrograph: m->lfCutOffMicrograph->value(v); break;
            case PrepareCTFWidget::remainingLFMicrograph: m->remainingLFMicrograph->value(v); break;
            case PrepareCTFWidget::hfCutOffMicrograph: m->hfCutOffMicrograph->value(v); break;
            case PrepareCTFWidget::lfCutOffAmplitudes: m->lfCutOffAmplitudes->value(v); break;
            case PrepareCTFWidget::hfCutOffAmplitudes: m->hfCutOffAmplitudes->value(v); break;
            case PrepareCTFWidget::coaAmplSumBox: m->coaAmplSumBox->value(v); break;
            case PrepareCTFWidget::msaRingMaskInnerBox: m->msaRingMaskInnerBox->value(v); break;
            case PrepareCTFWidget::msaRingMaskOuterBox: m->msaRingMaskOuterBox->value(v); break;
            case PrepareCTFWidget::eigenImageNumberBox: m->eigenImageNumberBox->value(v); break;
            case PrepareCTFWidget::iterationNumberBox: m->iterationNumberBox->value(v); break;
            case PrepareCTFWidget::firstEigenImageBox: m->firstEigenImageBox->value(v); break;
            case PrepareCTFWidget::lastEigenImageBox: m->lastEigenImageBox->value(v); break;
            case PrepareCTFWidget::nEigenImagesBox: m->nEigenImagesBox->value(v); break;
            case PrepareCTFWidget::nClassesBox: m->nClassesBox->value(v); break;
            default: break;
        }
    };
    p.localFileName = [](const std::string& text) {
        if (prepareCTFCorrectionLeftBox != nullptr) prepareCTFCorrectionLeftBox->mpiLocalFileName->text(text);
    };
    return p;
}

}  // namespace

// Part 0 loads the whole page, including the replay of the stored run. The other parts restore
// just their section's values. The page load calls restorePrepareCTFSection itself and not this
// method, so the two do not call each other in a circle.
bool KorvexPrepareCTFCorrectionMiddle::loadFromProjectFile(int part) {
    if (part == 0) return loadPage(prepareCTFPageLoad());
    return restorePrepareCTFSection(projectFile, part, restorePort()).ok;
}

void KorvexPrepareCTFCorrectionMiddle::loadFromProjectFile_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    // The text depends on whether the load succeeded, so it is written after the load has ended.
    appendOutput(pageLoadBanner(m->loadFromProjectFile(0)));
    redrawMain();
}

// Describes to the shared loading code how this page is restored and replayed. It is built once,
// at the first call, and then lives to the end of the program, so the returned reference stays
// valid; its functions look up the panes each time they run.
const PageLoad& prepareCTFPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPrepareCTFPage;
        // Restores all sections and hands back the stored run name, which matches the words used
        // as keys of the replay table below.
        l.restore = [](std::string& run) {
            const PrepareCTFRestore r = restorePrepareCTFSection(projectFile, 0, restorePort());
            run = r.run;
            return r.ok;
        };
        for (const char* word : {"CREATE_AMPL", "DO_IT_ALL", "MSA_AND_EIGEN", "EIGENFILTER_AMPLITUDES",
                                 "MSA_AND_CLASSIFY", "CLASSIFY_AMPLITUDES"}) {
            // Dereferenced without a test, so each word in this list must be one that
            // prepareCTFReplayOf knows. A new run mode has to be added there as well as here.
            const PrepareCTFReplay replay = *prepareCTFReplayOf(word);
            // The replay is captured by value because the loop variable is gone by the time the
            // function is called.
            l.replay[word] = [replay] {
                M* m = prepareCTFCorrectionMiddleBox;
                if (m == nullptr) return false;
                Fl_Widget* button = replay.button == PrepareCTFButton::createAmplitudes ? m->createAmplitudesButton
                                    : replay.button == PrepareCTFButton::runAll       ? m->runAllButton
                                                                                      : m->msaRunButton;
                // The final true marks a load: the stored results are shown for the mode without
                // calculating them again.
                return KorvexPrepareCTFCorrectionRun(button, replay.mode, true);
            };
        }
        return l;
    }();
    return load;
}
