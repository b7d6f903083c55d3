/*
 * Builds the three panes of the micrograph-preparation page in FLTK and carries values between
 * their widgets, the rules of prepare_logic and the project file. A change by the user mostly
 * reads the whole page into a PrepareValues, lets one rule edit it and writes the widgets back;
 * loads use the same pair of functions, and a run reads the page through the first of them. The
 * panes reach each other through three global pointers, which the make functions set and the
 * destructors clear, so they can be null. The right pane's displays are rebuilt for each result
 * and belong to its group.
 */
#include "pages/movie/prepare_page.h"
#include "pages/common/header_store.h"

#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/movie/prepare_run.h"
#include "pages/movie/prepare_state.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "shell/utilities.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

KorvexPrepareMicrographLeft* prepareMicrographLeftBox = nullptr;
KorvexPrepareMicrographMiddle* prepareMicrographMiddleBox = nullptr;
KorvexPrepareMicrographRight* prepareMicrographRightBox = nullptr;

namespace {

// The page's number in the project-file keys, in its PageLoad and in the array of output panels;
// the three must agree.
constexpr int kPreparePage = 5;

// Borrowed pointers: the displays are children of the right pane's displayGroup, and clearing that
// group deletes them. Wherever the group is cleared, both must be set to null as well.
KorvexDisplay* prepTopDisplay = nullptr;
KorvexDisplay* prepBottomDisplay = nullptr;

void prepRedraw() {
    if (iWindow) iWindow->redraw();
}

void prepPopup(const std::string& message) { dialogs().popup(message, frontEnv().timers.popup); }

// FLTK keeps the label and tooltip pointers without copying the text, so callers pass literals or
// other strings that outlive the widget. As with the other helpers here, the new widget joins
// whichever group is open at the call.
Fl_Box* prepHeading(int x, int y, int w, int h, const char* label, const char* tooltip) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tooltip) b->tooltip(tooltip);
    return b;
}

Fl_Box* prepCaption(int x, int y, int w, int h, const char* label) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return b;
}

// The width of a caption's text at the normal size.
int prepTextWidth(const char* text) {
    // fl_width measures in the font set last, so the font has to be chosen first. It must match
    // the one the captions are drawn in, or the fields placed after them shift.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    return static_cast<int>(std::ceil(fl_width(text)));
}

Fl_Check_Button* prepCheck(int x, int y, int w, int h, const char* label, bool on, Fl_Callback* cb, void* pane,
                       const char* tooltip) {
    auto* b = new Fl_Check_Button(x, y, w, h, label);
    b->value(on ? 1 : 0);
    b->callback(cb, pane);
    b->tooltip(tooltip);
    return b;
}

// A radio button switches off the other radio buttons of its parent group when pressed, so each
// set of choices needs a group of its own.
Fl_Round_Button* prepRadio(int x, int y, int w, int h, const char* label, const char* tooltip) {
    auto* b = new Fl_Round_Button(x, y, w, h, label);
    b->type(FL_RADIO_BUTTON);
    b->tooltip(tooltip);
    return b;
}

// A whole-number spinner row: its label box `labelW` wide, the spinner filling the rest.
KorvexSpinner* prepSpinner(int x, int y, int w, int h, const char* label, int labelW, double minimum, double maximum,
                            double value) {
    auto* s = new KorvexSpinner(x, y, w, h, label, w - labelW);
    s->labelBox()->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    // A row of 20 pixels holds a label of at most 16 (a larger one reaches into the next row).
    s->labelBox()->labelsize(h <= 20 ? std::min(FL_NORMAL_SIZE, 16) : FL_NORMAL_SIZE);
    Fl_Spinner* sp = s->spinner();
    sp->type(FL_INT_INPUT);
    sp->step(1);
    sp->range(minimum, maximum);
    sp->value(value);
    return s;
}

KorvexValueInput* prepValueInput(int x, int y, int w, int h, double minimum, double maximum, double step, double value) {
    auto* v = new KorvexValueInput(x, y, w, h);
    v->range(minimum, maximum);
    v->step(step);
    v->value(value);
    return v;
}

void prepActive(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

const char* const kPrepCutTooltipHead =
    "The input micrograph image will be band-pass filtered. This filter will reduce the influence of unimportant or "
    "disturbing spatial frequencies.\n\n";

}  // namespace

// ================================ the left pane ================================

KorvexPrepareMicrographLeft::KorvexPrepareMicrographLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // Two boxes without size that stay hidden and serve only to carry a callback. The input field
    // is given them below as its notifyWidget and its leaveTarget, so they have to exist before it
    // is set up.
    specialFunctionBox = new Fl_Box(0, 0, 0, 0);
    specialFunctionBox->callback(specialFunction_cb, this);
    specialFunctionBox->hide();
    checkInputMicrographBox = new Fl_Box(0, 0, 0, 0);
    checkInputMicrographBox->callback(checkInputMicrograph_cb, this);
    checkInputMicrographBox->hide();
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);

    inputGroup = new Fl_Group(X + 5, Y + 15, 400, 85);
    inputTitle = prepHeading(X + 5, Y + 15, 255, 30, "Input file with (aligned) micrographs",
                         "The input file is expected to contain the (raw and may be movie aligned) micrograph image(s) "
                         "which are to be pretreated (band-pass filter, dust-off, normalisation, mask). They can also be "
                         "resized at the end to reduce file size and computation time.");
    InputMicrograph = new KorvexInpFile(X + 5, Y + 45, 400, true, true, false);
    InputMicrograph->readOnlyColour = 49;
    InputMicrograph->editableColour = 7;
    InputMicrograph->input->tooltip(
        "Please specify the file name of the (raw and may be movie aligned) micrographs which are to be pretreated "
        "(band-pass filter, dust-off, normalisation, mask). They can also be resized at the end to reduce file size and "
        "computation time.\n\nUse either the browse button or enter the input file name in this field.");
    InputMicrograph->triggerEvent = FL_UNFOCUS;
    InputMicrograph->leaveTarget = checkInputMicrographBox;
    InputMicrograph->notifyWidget = specialFunctionBox;
    inputMicrographButton = new Fl_Button(X + 265, Y + 15, 140, 25, "Browse file");
    inputMicrographButton->box(FL_UP_BOX);
    inputMicrographButton->color(49);
    // This callback gets the input field itself as its data, while most others on the pane get the
    // pane.
    inputMicrographButton->callback(inputMicrographButton_cb, InputMicrograph);
    inputMicrographButton->tooltip(
        "Browse for the input file which is expected contain the (raw and may be movie aligned) micrograph image(s) "
        "which are to be pretreated (band-pass filter, dust-off, normalisation, mask). They can also be resized at the "
        "end to reduce file size and computation time.");
    // Closing the group makes the pane the current parent again. Without it the output group would
    // become a child of the input group.
    inputGroup->end();

    static const char* const outputTip =
        "This output file will contain the (final) prepared images which are pretreated (band-pass filter, dust-off, "
        "normalisation, mask) and resized (if wanted).\n\nNote that the file name is generated automatically.";
    outputGroup = new Fl_Group(X + 5, Y + 120, 400, 85);
    outputGroup->tooltip(outputTip);
    outputTitle = prepHeading(X + 5, Y + 120, 400, 30, "Output file with (final) prepared micrographs", outputTip);
    outputFile = new KorvexOutFile(X + 5, Y + 150, 400, 25);
    // The user can't type here: the name is put in by a run, through the port's output function.
    outputFile->ReadOnly(true);
    outputFile->input->color(49);
    outputFile->input->tooltip(outputTip);
    outputSummary = new Fl_Box(X + 5, Y + 175, 400, 15);
    outputSummary->box(FL_NO_BOX);
    outputSummary->labelsize(FL_NORMAL_SIZE - 2);
    outputSummary->align(FL_ALIGN_BOTTOM | FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
    outputGroup->end();

    mpiGroup = new Fl_Group(X + 5, Y + 380, W - 5, 55);
    mpiTitle = prepHeading(X + 5, Y + 380, 200, 25, "Run in parallel mode",
                       "Please specify if the calculations should run in parallel mode using the MPI facilities or in "
                       "single processor mode.");
    mpiParallelisation = prepRadio(X + 5, Y + 410, 60, 25, "Yes", "Calculate in MPI parallel mode.");
    mpiParallelisation->callback(parallelRadioButton_cb, this);
    mpiSingleProcessor = prepRadio(X + 75, Y + 410, 50, 25, "No", "Run in single processor mode.");
    mpiSingleProcessor->callback(parallelRadioButton_cb, this);
    // Called once both buttons exist, since it also switches off the other radio buttons of the
    // group. The node spinner is deactivated below to match this choice.
    mpiSingleProcessor->setonly();
    mpiNodes = prepSpinner(X + W / 2 - 20, Y + 410, W / 2 + 15, 25, "Number of nodes:", 150, 2, 100, 10);
    mpiNodes->tooltip(
        "Please specify the number of processors to be used.\nNote that one process is only doing input/output. So if "
        "two nodes are available give a 3.");
    mpiNodes->spinner()->tooltip(mpiNodes->tooltip());
    mpiNodes->deactivate();
    mpiGroup->end();
    end();
}

KorvexPrepareMicrographLeft::~KorvexPrepareMicrographLeft() {
    // Clears the pointer only if it still names this pane, so that deleting an old pane after a
    // new one was made leaves the new one reachable. The other two panes do the same.
    if (prepareMicrographLeftBox == this) prepareMicrographLeftBox = nullptr;
}

int KorvexPrepareMicrographLeft::handle(int event) {
    // Only being shown as part of the current page has a special meaning here; other events go
    // straight to the group.
    if (event != FL_SHOW || !currentPageShown()) return Fl_Group::handle(event);
    if (takeInputReset(WizardChild)) InputMicrograph->text("");
    // Taken after a pending reset has emptied the field, so a reset leads on to the preset below
    // while a name that is still there is kept.
    const std::string current = InputMicrograph->text();
    if (!current.empty()) {
        Fl_Group::handle(event);
        // The name is put back after the children have had the event, so it stands whatever they
        // did to the field on being shown.
        InputMicrograph->text(current);
        return 1;
    }
    // The preset is looked up in the project file, so without an open project the field stays
    // empty.
    if (iPrefix.empty() || projectFile.empty()) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    const std::string preset = preparePresetInput([](const std::string& key) { return readProjectFile(projectFile, key); },
                                                  [](const std::string& name) { return korvexFileExists(name); });
    if (!preset.empty()) InputMicrograph->text(preset);
    return 1;
}

void KorvexPrepareMicrographLeft::inputMicrographButton_cb(Fl_Widget*, void* field) {
    auto* input = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // A cancelled browser gives no name and leaves the field as it was.
    if (browser.count >= 1 && !browser.name.empty()) input->text(browser.name);
}

void KorvexPrepareMicrographLeft::checkInputMicrograph_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexPrepareMicrographLeft*>(data);
    const std::string alert =
        prepareInputCheck(pane->InputMicrograph->text(), [](const std::string& n) { return korvexFileExists(n); });
    if (alert.empty()) return;
    // Emptied before the alert opens: an empty text passes prepareInputCheck, so losing the focus
    // again while the alert is up raises no second one.
    pane->InputMicrograph->text("");
    dialogs().alert(alert);
}

// Runs when the input field notifies its widget. The values saved in the project are tried first,
// and the automatic ones are worked out if there are none to load.
void KorvexPrepareMicrographLeft::specialFunction_cb(Fl_Widget*, void*) { resetPrepareMicrographValues(true); }

void KorvexPrepareMicrographLeft::parallelRadioButton_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexPrepareMicrographLeft*>(data);
    // Serves both radio buttons, which is why it looks at the state of "Yes" and not at the button
    // pressed. It applies the same rule as prepareMpiToggled, directly on the widgets.
    prepActive(pane->mpiNodes, pane->mpiParallelisation->value() != 0);
    prepRedraw();
}

// ================================ the middle pane ================================

KorvexPrepareMicrographMiddle::KorvexPrepareMicrographMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    resizeCoarsenMicrographButton =
        prepCheck(X + 5, Y + 10, 295, 20, "Resize/Coarsen micrographs", false, resizeCoarsenMicrographCheckButton_cb, this,
              "You can coarsen the input micrograph images (binning) to save computing time in the subsequent image "
              "analysis.");
    resizeCoarsenMicrographGroup = new Fl_Group(X + 25, Y + 35, W - 25, 20);
    resizeCoarsenMicrographSumBox = prepSpinner(X + 25, Y + 35, W - 30, 20, "Summing parameter", 230, 2, 100, 2);
    // The callback sits on the inner spinner, because that is the widget the user changes, and not
    // on the row around it.
    resizeCoarsenMicrographSumBox->spinner()->callback(resizeCoarsenMicrographSumBox_cb, this);
    resizeCoarsenMicrographSumBox->spinner()->tooltip(
        "Please give the coarsening/binning parameter to specify the new image dimensions:\n\nnew dimension = old "
        "dimension / coarse factor.");
    resizeCoarsenMicrographGroup->end();

    createPatchesButton = prepCheck(X + 5, Y + 55, 295, 20, "Create patches", false, createPatchesCheckButton_cb, this,
                                "The input micrographs can be cut into (squared) patches.");
    createPatchesGroup = new Fl_Group(X + 25, Y + 80, W - 25, 20);
    createPatchesGroup->tooltip(
        "The input micrographs can be cut into (squared) patches. Please specify the size of these patches.\n\nNicely "
        "factorisable sizes (for Fourier transforms) are for example:\n  ...       500    512    540    576    600    "
        "640    648    720\n  768    800    864    900    960    972  1000  1024  1080\n1200  1280  1920  1944  2000  "
        "2048  2160  2304  2400\n2500  2560  2592  2700  2880  2916  3000  3072  3200\n3240  3456  3600  3840  3888  "
        "4000  4096    ...");
    prepCaption(X + 25, Y + 80, prepTextWidth("Size of patches") + 4, 20, "Size of patches");
    createPatchesSizeBox = prepValueInput(X + W - 65, Y + 80, 60, 20, 1, 100000, 1, 0);
    createPatchesSizeBox->callback(createPatchesSizeBox_cb, this);
    // The callback runs while the user types as well as on release, so the size is checked against
    // the micrograph at each change.
    createPatchesSizeBox->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE);
    createPatchesGroup->end();
    createPatchesGroup->deactivate();

    prepareMicrographButton =
        prepCheck(X + 5, Y + 105, W - 30, 20, "Prepare micrograph", true, prepareMicrographCheckButton_cb, this,
              "The input micrograph images will be band-pass filtered. This filter reduces the influence of unimportant "
              "or disturbing spatial frequencies.");
    prepareMicrographGroup = new Fl_Group(X + 5, Y + 130, W - 5, 125);
    // Static because FLTK keeps only the pointer to a tooltip's text: a local string would be gone
    // when the constructor returns, with the widgets still pointing at it.
    static const std::string lfTip = std::string(kPrepCutTooltipHead) +
        "For example the very low spatial frequencies may often be strongly suppressed because they only describe "
        "unwanted low-resolution background.\n\nThe low frequency cut is associated with a high-pass Gaussian filter "
        "which will gradually cut off spatial frequencies lower than the cut value you have to specify here.";
    static const std::string remTip =
        "The input micrograph images will be band-pass filtered. This filter will reduce the influence of unimportant "
        "or disturbing spatial frequencies.\n\nFor example the very low spatial frequencies may often be strongly "
        "suppressed because they only describe unwanted low-resolution background.\n\nThe low frequency cut is "
        "associated with a high-pass Gaussian filter which will gradually cut off spatial frequencies lower than the "
        "given cut value.\n\nThe remaining low frequency transmission allows you to leave a fraction of the "
        "low-frequency components intact such that one can always restore these low-frequency components at a later "
        "stage by inverse filtering without dividing by zero.";
    static const std::string hfTip = std::string(kPrepCutTooltipHead) +
        "For example, noise is described by high frequencies.\n\nThe high frequency cut is associated with a low-pass "
        "Gaussian filter which will gradually cut off spatial frequencies higher than the cut value you have to specify "
        "here.";
    // Builds one row with its caption and a field from 0 to 1 in steps of 0.0001, and closes the
    // row's group before returning. The next row is therefore a sibling inside
    // prepareMicrographGroup and not nested in this one.
    const auto cutRow = [&](int dy, const char* text, const std::string& tip) {
        auto* row = new Fl_Group(X + 20, Y + dy, W - 20, 20);
        row->tooltip(tip.c_str());
        prepCaption(X + 20, Y + dy, W - 90, 20, text)->tooltip(tip.c_str());
        KorvexValueInput* v = prepValueInput(X + W - 65, Y + dy, 60, 20, 0, 1, 0.0001, 0);
        v->tooltip(tip.c_str());
        row->end();
        return v;
    };
    lfCutOffBox = cutRow(130, "Low freq. cut", lfTip);
    remainingLFBox = cutRow(155, "Remaining low frequency", remTip);
    hfCutOffBox = cutRow(180, "High freq. cut", hfTip);
    removeOutliersButton = prepCheck(X + 20, Y + 205, 280, 20, "Remove outlier pixels", true, removeOutliersCheckButton_cb,
                                 this, "Micrograph pixels with extreme density values can be replaced here.");
    removeOutliersGroup = new Fl_Group(X + 5, Y + 230, W - 5, 20);
    removeOutliersGroup->tooltip(
        "Micrograph pixels with extreme density values will be replaced.\n\nDensities farther from the average density "
        "than the given number of standard deviations (sigma) from the average will be be replaced.\n\nThis option can "
        "be used to correct dust on micrographs, pixel errors in detectors, cameras etc.");
    // The field sits in the middle of a sentence, so its position follows from the measured width
    // of the words before it, and the caption after it takes what is left of the pane's width.
    const int isW = prepTextWidth("Outlier is") + 4;
    prepCaption(X + 35, Y + 230, isW, 20, "Outlier is");
    removeOutliersSigmaBox = prepValueInput(X + 35 + isW + 5, Y + 230, 40, 20, 0, 9.99, 0.01, 0);
    const int afterX = X + 35 + isW + 5 + 40 + 5;
    prepCaption(afterX, Y + 230, X + W - 5 - afterX, 20, "sigma off the mean value");
    removeOutliersGroup->end();
    // The outlier button and its group lie inside this group. Switching the filter off therefore
    // greys them out too, although their own active flags don't change.
    prepareMicrographGroup->end();

    invertDensitiesButton =
        prepCheck(X + 5, Y + 255, 295, 20, "Invert densities", true, invertDensitiesCheckButton_cb, this,
              "Invert densities: In KORVEX particles are expected to be white. If the particles in the micrograph images "
              "are black you have to invert the densities.");
    resizeCoarsenPreparedMicrographButton =
        prepCheck(X + 5, Y + 280, 280, 20, "Resize/Coarsen prepared micrographs", false,
              resizeCoarsenPreparedMicrographCheckButton_cb, this,
              "You can coarsen the prepared micrograph images (binning) to save computing time in the subsequent image "
              "analysis.");
    resizeCoarsenPreparedMicrographGroup = new Fl_Group(X + 25, Y + 305, W - 25, 20);
    resizeCoarsenPreparedMicrographSumBox =
        prepSpinner(X + 25, Y + 305, W - 30, 20, "Summing parameter", 230, 2, 100, 2);
    resizeCoarsenPreparedMicrographSumBox->spinner()->tooltip(
        "Please give the coarsening/binning factor to specify the new image dimensions:\n\nnew dimension = old "
        "dimension / coarse factor.");
    resizeCoarsenPreparedMicrographGroup->end();

    // The group begins at the buttons' left edge, so that a press on a button's mark reaches it.
    testRunGroup = new Fl_Group(X + 5, Y + 330, W - 5, 70);
    testRunButton_1 = prepRadio(X + 5, Y + 330, 235, 20, "Test run on micrograph",
                            "You can test the chosen parameters using a single micrograph. Please choose the wanted "
                            "micrograph by giving its location number.");
    // The limits of the three location spinners are only starting values. prepareTestRunPreset
    // replaces them as soon as the image count of an input is known.
    testRunButton_1_Spinner_1 = prepSpinner(X + 245, Y + 330, 70, 20, "", 10, 1, 2147483647, 1);
    testRunButton_2 = prepRadio(X + 5, Y + 355, 150, 20, "Run for micrograph",
                            "You can test the chosen parameters using a range of micrographs only. Please choose the "
                            "range of wanted micrograph by specifying the first and last location number.");
    testRunButton_2_Spinner_1 = prepSpinner(X + 160, Y + 355, 70, 20, "", 10, 1, 2147483646, 1);
    // Writes whole numbers in full, 1500000 and not 1.5e+06, so that large locations stay readable
    // and editable.
    testRunButton_2_Spinner_1->spinner()->format("%.0f");
    testRunButton_2_Spinner_1->spinner()->tooltip(
        "You can test the chosen parameters using a range of micrographs only,\n\nPlease specify the first micrograph by "
        "giving the related location number.");
    auto* to = new Fl_Box(X + 235, Y + 355, 15, 20, "to");
    to->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
    testRunButton_2_Spinner_2 = prepSpinner(X + 245, Y + 355, 70, 20, "", 10, 2, 2147483647, 2);
    testRunButton_2_Spinner_2->spinner()->format("%.0f");
    testRunButton_2_Spinner_2->spinner()->tooltip(
        "You can test the chosen parameters using a range of micrographs only,\n\nPlease specify the last micrograph by "
        "giving the related location number.");
    testRunButton_3 = prepRadio(X + 5, Y + 380, 235, 20, "Run for all micrographs", "Run the calculations using all micrographs.");
    // One callback for the three spinners: the guard looks at the range alone, so a change of the
    // single location passes through it without effect on the range.
    for (KorvexSpinner* s : {testRunButton_1_Spinner_1, testRunButton_2_Spinner_1, testRunButton_2_Spinner_2})
        s->spinner()->callback(testRunSpinner_cb, this);
    // Needs the three radio buttons to exist, since it switches the other two off.
    testRunButton_1->setonly();
    testRunGroup->end();

    const int bw = W / 3 - 5;
    automaticButton = new FittedButton(X + 5, Y + 410, bw, 25, "Automatic");
    automaticButton->tooltip("All values will be reset to the values in automatic mode.");
    defaultButton = new FittedButton(X + 5 + (W - 5) / 3, Y + 410, bw, 25, "Default");
    defaultButton->tooltip("All values will be reset to the default values, which are your values used in the previous Run.");
    returnButton = new FittedButton(X + 5 + 2 * (W - 5) / 3, Y + 410, bw, 25, "Run");
    returnButton->tooltip("Run all calculations currently activated on this page.");
    // "Automatic" and "Default" share a callback, which tells them apart by the widget that called
    // it.
    automaticButton->callback(resetPrepareMicrographValues_cb, this);
    defaultButton->callback(resetPrepareMicrographValues_cb, this);
    returnButton->callback(returnButton_cb, this);
    end();
}

KorvexPrepareMicrographMiddle::~KorvexPrepareMicrographMiddle() {
    if (prepareMicrographMiddleBox == this) prepareMicrographMiddleBox = nullptr;
}

int KorvexPrepareMicrographMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        // The load is bound at each show, but the values are set only at the first one, so that
        // entries made by the user survive leaving the page and coming back.
        bindPageLoad(preparePageLoad());
        if (firstShow) {
            resetPrepareMicrographValues(true);
            firstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

namespace {

// One of the middle pane's rules on the page's values, then the widgets set to the result.
template <typename Rule>
void prepWithValues(Rule rule) {
    // Without the middle pane the rule isn't run at all, so a message that a caller captures stays
    // empty and no pop-up follows. Without the left pane the rule works on default values, which
    // applyPrepareValues then doesn't write.
    if (!prepareMicrographMiddleBox) return;
    PrepareValues v = prepareValuesOfPage();
    rule(v);
    // Writes the whole page and not just the field that changed, because one rule can touch
    // several: a new first factor can change the patch size, its limit and the patch choice.
    // Setting an FLTK value calls no callback, so this doesn't start further rules.
    applyPrepareValues(v);
    prepRedraw();
}

// Converted anew at each use, so the rules see the record as it stands at that moment and no
// second copy has to be kept in step.
PrepareAuto prepAuto() { return prepareAutoOf(micrographAutoValues); }

}  // namespace

void KorvexPrepareMicrographMiddle::resizeCoarsenMicrographCheckButton_cb(Fl_Widget*, void*) {
    std::string message;
    prepWithValues([&](PrepareValues& v) { message = prepareResizeFirstToggled(v, prepareInputRecord(), prepAuto()); });
    // The message is carried out of the rule and shown only after the widgets are set, so the page
    // already shows the new state when the pop-up opens.
    if (!message.empty()) prepPopup(message);
}

void KorvexPrepareMicrographMiddle::resizeCoarsenMicrographSumBox_cb(Fl_Widget*, void*) {
    // Two passes over the page: the check may change the patches, and the filter step then reads
    // the widgets as the check left them. Without an input record the first shows a pop-up, and
    // the second still adjusts the cut-offs.
    resizeCoarsenMicrographSumBoxCheck();
    korvexPrepareMicrographAdjustFilterValues();
}

void KorvexPrepareMicrographMiddle::createPatchesCheckButton_cb(Fl_Widget*, void*) {
    prepWithValues([](PrepareValues& v) { preparePatchesToggled(v, prepareInputRecord()); });
}

void KorvexPrepareMicrographMiddle::createPatchesSizeBox_cb(Fl_Widget*, void*) {
    prepWithValues([](PrepareValues& v) { preparePatchSizeChanged(v, prepareInputRecord()); });
}

void KorvexPrepareMicrographMiddle::prepareMicrographCheckButton_cb(Fl_Widget*, void*) {
    prepWithValues(prepareFilterToggled);
}

void KorvexPrepareMicrographMiddle::removeOutliersCheckButton_cb(Fl_Widget*, void*) {
    prepWithValues(prepareOutliersToggled);
}

// No other widget depends on this choice; prepareValuesOfPage reads it from the button when it is
// needed.
void KorvexPrepareMicrographMiddle::invertDensitiesCheckButton_cb(Fl_Widget*, void*) {}

void KorvexPrepareMicrographMiddle::resizeCoarsenPreparedMicrographCheckButton_cb(Fl_Widget*, void*) {
    prepWithValues(prepareResizeFinalToggled);
}

void KorvexPrepareMicrographMiddle::testRunSpinner_cb(Fl_Widget*, void*) { prepWithValues(prepareRangeGuard); }

void KorvexPrepareMicrographMiddle::resetPrepareMicrographValues_cb(Fl_Widget* w, void* data) {
    auto* pane = static_cast<KorvexPrepareMicrographMiddle*>(data);
    // "Default" asks for the saved values, "Automatic" skips them and goes to the automatic values
    // at once.
    resetPrepareMicrographValues(w != pane->automaticButton);
}

// A press on the button is a real run; the replay of a load calls the same function with true.
void KorvexPrepareMicrographMiddle::returnButton_cb(Fl_Widget* w, void*) { KorvexPrepareMicrographRun(w, false); }

// ================================ the right pane ================================

KorvexPrepareMicrographRight::KorvexPrepareMicrographRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // Left empty here and closed at once. showPreparedDisplays fills it when there is a result,
    // and a run's clear step empties it again.
    displayGroup = new Fl_Group(X, Y, W, H);
    displayGroup->box(FL_DOWN_BOX);
    displayGroup->end();
    end();
}

KorvexPrepareMicrographRight::~KorvexPrepareMicrographRight() {
    if (prepareMicrographRightBox == this) prepareMicrographRightBox = nullptr;
    // The displays are children of this pane and go with it, so the borrowed pointers must not
    // outlive it.
    prepTopDisplay = prepBottomDisplay = nullptr;
}

Fl_Group* makePrepareMicrographLeft(int x, int y, int w, int h) {
    // The pointer is set only when the constructor has finished, so the page's functions can't
    // reach a half-built pane through it.
    prepareMicrographLeftBox = new KorvexPrepareMicrographLeft(x, y, w, h);
    return prepareMicrographLeftBox;
}
Fl_Group* makePrepareMicrographMiddle(int x, int y, int w, int h) {
    prepareMicrographMiddleBox = new KorvexPrepareMicrographMiddle(x, y, w, h);
    return prepareMicrographMiddleBox;
}
Fl_Group* makePrepareMicrographRight(int x, int y, int w, int h) {
    prepareMicrographRightBox = new KorvexPrepareMicrographRight(x, y, w, h);
    return prepareMicrographRightBox;
}

// ================================ values and widgets ================================

namespace {

PrepareNumber prepNumberOf(const Fl_Spinner* s) { return {s->value(), s->maximum()}; }

// The limit goes in before the value, so that a value above the old limit meets the new one. The
// minimum is never changed after construction.
void prepSetNumber(Fl_Spinner* s, const PrepareNumber& n) {
    s->maximum(n.maximum);
    s->value(n.value);
}

}  // namespace

// Reads the page as one snapshot. If the left or middle pane is missing the result is a default
// PrepareValues, which a caller can't tell from real entries; whoever needs real ones has to test
// the panes first.
PrepareValues prepareValuesOfPage() {
    PrepareValues v;
    const KorvexPrepareMicrographLeft* l = prepareMicrographLeftBox;
    const KorvexPrepareMicrographMiddle* m = prepareMicrographMiddleBox;
    if (!l || !m) return v;
    v.input = l->InputMicrograph->text();
    v.mpiParallel = l->mpiParallelisation->value() != 0;
    v.mpiNodes = l->mpiNodes->spinner()->value();
    // active() gives the widget's own flag and not whether it is greyed out by a parent. The
    // outlier group thus still counts as active while the filter group around it is off, and gets
    // back its state when the filter returns.
    v.mpiNodesActive = l->mpiNodes->active() != 0;
    v.resizeFirst = m->resizeCoarsenMicrographButton->value() != 0;
    v.resizeFirstFactor = m->resizeCoarsenMicrographSumBox->spinner()->value();
    v.resizeFirstActive = m->resizeCoarsenMicrographGroup->active() != 0;
    v.patches = m->createPatchesButton->value() != 0;
    v.patchSize = {m->createPatchesSizeBox->value(), m->createPatchesSizeBox->maximum()};
    v.patchesActive = m->createPatchesGroup->active() != 0;
    v.filter = m->prepareMicrographButton->value() != 0;
    v.filterActive = m->prepareMicrographGroup->active() != 0;
    v.lfCut = m->lfCutOffBox->value();
    v.remainingLF = m->remainingLFBox->value();
    v.hfCut = m->hfCutOffBox->value();
    // Has no widget, so the pane keeps it in a member. It has to be read here and written back in
    // applyPrepareValues, or a pass through a rule would reset it to 0.
    v.sigmaNew = m->sigmaNewValue;
    v.outliers = m->removeOutliersButton->value() != 0;
    v.outliersActive = m->removeOutliersGroup->active() != 0;
    v.outlierSigma = m->removeOutliersSigmaBox->value();
    v.invert = m->invertDensitiesButton->value() != 0;
    v.resizeFinal = m->resizeCoarsenPreparedMicrographButton->value() != 0;
    v.resizeFinalFactor = m->resizeCoarsenPreparedMicrographSumBox->spinner()->value();
    v.resizeFinalActive = m->resizeCoarsenPreparedMicrographGroup->active() != 0;
    // None of the three on is a state of its own, which a load can leave behind;
    // prepareMicrographAnswer then gives the bare input name.
    v.testRun = m->testRunButton_1->value()   ? PrepareTestRun::single
                : m->testRunButton_2->value() ? PrepareTestRun::range
                : m->testRunButton_3->value() ? PrepareTestRun::all
                                              : PrepareTestRun::none;
    v.testSingle = prepNumberOf(m->testRunButton_1_Spinner_1->spinner());
    v.rangeFirst = prepNumberOf(m->testRunButton_2_Spinner_1->spinner());
    v.rangeLast = prepNumberOf(m->testRunButton_2_Spinner_2->spinner());
    return v;
}

// The counterpart of prepareValuesOfPage, with one exception: the input name isn't written. A
// change of that field starts a reset of the values, so writing it here would set off a new load
// from within each rule.
void applyPrepareValues(const PrepareValues& v) {
    KorvexPrepareMicrographLeft* l = prepareMicrographLeftBox;
    KorvexPrepareMicrographMiddle* m = prepareMicrographMiddleBox;
    if (!l || !m) return;
    l->mpiParallelisation->value(v.mpiParallel ? 1 : 0);
    // Setting a radio button by value() doesn't switch off its siblings, so both buttons of the
    // pair are set, as are the three of the test run further down.
    l->mpiSingleProcessor->value(v.mpiParallel ? 0 : 1);
    l->mpiNodes->spinner()->value(v.mpiNodes);
    prepActive(l->mpiNodes, v.mpiNodesActive);
    m->resizeCoarsenMicrographButton->value(v.resizeFirst ? 1 : 0);
    m->resizeCoarsenMicrographSumBox->spinner()->value(v.resizeFirstFactor);
    prepActive(m->resizeCoarsenMicrographGroup, v.resizeFirstActive);
    m->createPatchesButton->value(v.patches ? 1 : 0);
    // The limit before the value, as in prepSetNumber.
    m->createPatchesSizeBox->maximum(v.patchSize.maximum);
    m->createPatchesSizeBox->value(v.patchSize.value);
    prepActive(m->createPatchesGroup, v.patchesActive);
    m->prepareMicrographButton->value(v.filter ? 1 : 0);
    prepActive(m->prepareMicrographGroup, v.filterActive);
    m->lfCutOffBox->value(v.lfCut);
    m->remainingLFBox->value(v.remainingLF);
    m->hfCutOffBox->value(v.hfCut);
    m->sigmaNewValue = v.sigmaNew;
    m->removeOutliersButton->value(v.outliers ? 1 : 0);
    prepActive(m->removeOutliersGroup, v.outliersActive);
    m->removeOutliersSigmaBox->value(v.outlierSigma);
    m->invertDensitiesButton->value(v.invert ? 1 : 0);
    m->resizeCoarsenPreparedMicrographButton->value(v.resizeFinal ? 1 : 0);
    m->resizeCoarsenPreparedMicrographSumBox->spinner()->value(v.resizeFinalFactor);
    prepActive(m->resizeCoarsenPreparedMicrographGroup, v.resizeFinalActive);
    m->testRunButton_1->value(v.testRun == PrepareTestRun::single ? 1 : 0);
    m->testRunButton_2->value(v.testRun == PrepareTestRun::range ? 1 : 0);
    m->testRunButton_3->value(v.testRun == PrepareTestRun::all ? 1 : 0);
    prepSetNumber(m->testRunButton_1_Spinner_1->spinner(), v.testSingle);
    prepSetNumber(m->testRunButton_2_Spinner_1->spinner(), v.rangeFirst);
    prepSetNumber(m->testRunButton_2_Spinner_2->spinner(), v.rangeLast);
    l->redraw();
    m->redraw();
}

std::optional<PrepareRecord> prepareInputRecord() {
    const KorvexPrepareMicrographLeft* l = prepareMicrographLeftBox;
    // The field keeps the header of the last name that had one: it counts for the current text only.
    const imFile* record = l ? inputFieldHeader(*l->InputMicrograph) : nullptr;
    // No record means the field is empty or its present name has no header that was read. Callers
    // treat it as "input unknown" and not as an image count of 0.
    if (!record) return std::nullopt;
    const imFile& f = *record;
    // The count is stored one too low, so a stored 9 means 10 images. It is widened to 64 bits
    // before the 1 is added, which keeps the largest 32-bit value from overflowing.
    return PrepareRecord{static_cast<std::int64_t>(headerInt(f, 1, 2)) + 1, headerInt(f, 1, 13), headerInt(f, 1, 14),
                         headerInt(f, 1, 74)};
}

// ================================ defaults and checks ================================

bool setTestRunValuesPrepareMicrograph() {
    // Puts the test-run spinners to the start and limits that fit the input. It needs an open
    // project, an existing file and a header that was read; if one is missing it returns false and
    // leaves the page alone.
    if (!prepareMicrographLeftBox || !prepareMicrographMiddleBox || iPrefix.empty()) return false;
    if (!korvexFileExists(prepareMicrographLeftBox->InputMicrograph->text())) return false;
    PrepareValues v = prepareValuesOfPage();
    if (!prepareTestRunPreset(v, prepareInputRecord())) return false;
    applyPrepareValues(v);
    return true;
}

// Tries the saved values first if asked to, and works out the automatic ones if that load fails.
// Without a project prefix, or with neither saved values nor an input record, the page isn't
// reset.
void resetPrepareMicrographValues(bool useProjectFile) {
    if (!prepareMicrographLeftBox || !prepareMicrographMiddleBox || iPrefix.empty()) return;
    if (useProjectFile && !projectFile.empty() && prepareMicrographMiddleBox->loadFromProjectFile(true)) {
        // Runs after the load, so the spinners end up with locations and limits of the present
        // input, in place of those just loaded. Its result doesn't matter here: the load itself
        // has succeeded.
        setTestRunValuesPrepareMicrograph();
        prepRedraw();
        return;
    }
    const std::optional<PrepareRecord> input = prepareInputRecord();
    // Automatic values are all derived from the input's size, so without a record nothing is
    // changed. The test-run spinners are set here because prepareAutomatic leaves them alone.
    if (!input || !setTestRunValuesPrepareMicrograph()) return;
    prepWithValues([&](PrepareValues& v) { prepareAutomatic(v, *input, prepAuto()); });
}

void resizeCoarsenMicrographSumBoxCheck() {
    std::string message;
    prepWithValues([&](PrepareValues& v) { message = prepareFirstResizeCheck(v, prepareInputRecord()); });
    if (!message.empty()) prepPopup(message);
}

// The pointer only decides whether anything happens: null returns at once, and otherwise the work
// is done on the global panes.
void createPatchesSumBoxCheck(void* pane) {
    if (!pane) return;
    prepWithValues([](PrepareValues& v) { preparePatchSizeCheck(v, prepareInputRecord()); });
}

void korvexPrepareMicrographAdjustFilterValues() {
    // Needs an open project, unlike the check of the first resize that runs before it in the
    // spinner's callback.
    if (iPrefix.empty()) return;
    prepWithValues([](PrepareValues& v) { prepareAdjustFilter(v, prepAuto()); });
}

// ================================ the page keys ================================

bool KorvexPrepareMicrographMiddle::dumpToProjectFile(const char* runButtonName) {
    // Takes a snapshot of the page and stores it with the name of the run that made it, which a
    // later full load uses to choose the replay. A null name is stored as empty.
    const PageKeyWriter keys = preparePageKeys(prepareValuesOfPage(), kPreparePage, runButtonName ? runButtonName : "");
    if (!storePageKeys(projectFile, keys)) return false;
    // Reached only when the keys were stored, so the button doesn't offer a load after a failed
    // write.
    if (loadButton) loadButton->activate();
    return true;
}

// Reads the saved keys into the page, in two forms. The full form also sets the input name, and
// that change comes back here through specialFunction_cb and resetPrepareMicrographValues with
// valuesOnly true. The inner call leaves the name alone, which is what ends the recursion. Returns
// false if a needed key is missing or a value can't be restored.
bool KorvexPrepareMicrographMiddle::restoreFromProjectFile(bool valuesOnly, std::string& run) {
    KorvexPrepareMicrographLeft* l = prepareMicrographLeftBox;
    if (!l || prepareMicrographMiddleBox != this) return false;
    // The writer is used here only for its list of entries, so saving and loading share one
    // definition of the keys. The present values and the empty run name serve to build that list.
    PageKeyReader keys(projectFile, preparePageKeys(prepareValuesOfPage(), kPreparePage, "").entries());
    // The title is required for a full load only; the input key is required for both.
    if (!valuesOnly && !keys.present(kPrepareTitleEntry)) return false;
    if (!keys.present(kPrepareInputEntry)) return false;
    // The input name first: its change resets the values from the saved ones (a load of its own).
    if (!valuesOnly) l->InputMicrograph->text(keys.text(kPrepareInputEntry));
    // Read again after the input name is in place, because that change may have reset the fields,
    // and the record passed on must be that of the new input.
    PrepareValues v = prepareValuesOfPage();
    const PrepareRestore r = restorePrepareValues(keys, v, prepareInputRecord(), prepAuto());
    // Applied even if the restore stopped early, so the values read up to that point reach the
    // page. The pop-ups follow once the widgets are set.
    applyPrepareValues(v);
    for (const std::string& p : r.popups) prepPopup(p);
    prepRedraw();
    if (!r.ok) return false;
    // Set only on success; after a failure the caller's string is unchanged.
    run = keys.text(kPrepareRunEntry);
    return true;
}

bool KorvexPrepareMicrographMiddle::loadFromProjectFile(bool valuesOnly) {
    // The short form restores the fields and drops the run name, so nothing is replayed. The full
    // form hands over to loadPage, which works with the restore and replay functions of
    // preparePageLoad.
    if (valuesOnly) {
        std::string run;
        return restoreFromProjectFile(true, run);
    }
    return loadPage(preparePageLoad());
}

// Built once, at the first call, and shared from then on. Its functions capture no pane but look
// up the global pointer each time, so they stay valid when the panes are deleted and made again,
// and return false while there is none.
const PageLoad& preparePageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPreparePage;
        l.restore = [](std::string& run) {
            return prepareMicrographMiddleBox && prepareMicrographMiddleBox->restoreFromProjectFile(false, run);
        };
        // Keyed by the stored run name: a page saved by this run is replayed as its "Run" button
        // with loadOnly set, which brings back the result and not just the fields.
        l.replay[kPrepareRunName] = [] {
            return prepareMicrographMiddleBox && KorvexPrepareMicrographRun(prepareMicrographMiddleBox->returnButton, true);
        };
        return l;
    }();
    return load;
}

// ================================ the run ================================

KorvexDisplay* preparedInputDisplay() { return prepTopDisplay; }
KorvexDisplay* preparedOutputDisplay() { return prepBottomDisplay; }

namespace {

void prepTooltip(KorvexDisplay* d, const std::string& text) {
    // Copies the text, because it belongs to a plan that is gone after the run. Either part of the
    // display can be absent.
    if (d->scroll) d->scroll->copy_tooltip(text.c_str());
    if (d->pickingView) d->pickingView->copy_tooltip(text.c_str());
}

// The result step's displays: the input above the prepared pair, linked when the plan says so,
// and the output's summary.
bool showPreparedDisplays(const PrepareResultPlan& plan, const std::string& output) {
    KorvexPrepareMicrographLeft* l = prepareMicrographLeftBox;
    KorvexPrepareMicrographRight* r = prepareMicrographRightBox;
    if (!l || !r) return false;
    // The summary line shows this text by reference: it lives as long as the page.
    static std::string outDim;
    const PrepareValues v = prepareValuesOfPage();
    Fl_Group* g = r->displayGroup;
    // Deletes the displays of the previous result, so the two pointers are dropped in the next
    // statement, before anything can use them.
    g->clear();
    prepTopDisplay = prepBottomDisplay = nullptr;
    const int x = g->x(), y = g->y(), w = g->w(), h = g->h();
    GroupFill fill(g);
    // Takes the forced size from the plan, 0 by 0 meaning its own, and shows its controls only
    // when the displays aren't linked, since the lower display then serves both.
    prepTopDisplay = new KorvexDisplay(x, y, w, h / 2, nullptr, v.input.c_str(), false, plan.inputWidth, plan.inputHeight, 0,
                                   0, plan.firstLocation, plan.lastLocation, 0, 1, plan.topControls);
    prepTooltip(prepTopDisplay, plan.topTooltip);
    if (plan.topZoomOne && prepTopDisplay->zoomSlider) {
        prepTopDisplay->zoomSlider->value(1);
        // Setting the slider doesn't call its callback, so it is called by hand to make the
        // display take the new size.
        prepTopDisplay->zoomSlider->do_callback();
    }
    // Gets the same first and last location as the input display, plus the offset: after a test
    // run on 3 to 7 both counters show 3 while this one reads image 1 of its file.
    prepBottomDisplay = new KorvexDisplay(x, y + h / 2, w, h / 2, nullptr, output.c_str(), false, 0, 0, 0, 0,
                                      plan.firstLocation, plan.lastLocation, plan.resultOffset, 1, true);
    prepTooltip(prepBottomDisplay, plan.bottomTooltip);
    fill.end();
    // Only done when both displays exist and the group is filled. Unlinked displays keep their own
    // controls and move independently.
    if (plan.linked) {
        coupleDisplays({prepTopDisplay, prepBottomDisplay}, true);
    }
    outDim = plan.summary;
    // Set again after each assignment, because the string may have moved its text and the label
    // would still point to the old place.
    l->outputSummary->label(outDim.c_str());
    l->outputSummary->redraw_label();
    g->redraw();
    prepRedraw();
    // False if either header could not be read. The displays and the summary stay on the page in
    // that case too.
    return prepTopDisplay->headerRead && prepBottomDisplay->headerRead;
}

}  // namespace

// Gives prepareMicrographRun access to the page through a set of functions, so the run itself
// needs no widget. Returns false without starting if the button or one of the three panes is
// missing. With loadOnly it is the replay of a load, otherwise a press on "Run".
bool KorvexPrepareMicrographRun(Fl_Widget* button, bool loadOnly) {
    if (!button || !prepareMicrographLeftBox || !prepareMicrographMiddleBox || !prepareMicrographRightBox) return false;
    PreparePagePort port;
    port.values = prepareValuesOfPage;
    port.inputRecord = prepareInputRecord;
    // prepareAnswers answers the MPI question with NO when the left pane is hidden, so its state
    // is asked for at the time of the run and not stored beforehand.
    port.leftPaneShown = [] { return prepareMicrographLeftBox && prepareMicrographLeftBox->visible() != 0; };
    // Removes what the last run left: the text in the output panel, if there is one, and the
    // displays with their pointers. An old result can't be mistaken for the new one.
    port.clear = [] {
        if (outputDisplay[kPreparePage]) outputDisplay[kPreparePage]->buffer()->text("");
        prepareMicrographRightBox->displayGroup->clear();
        prepTopDisplay = prepBottomDisplay = nullptr;
        prepRedraw();
    };
    // Takes the values from the widgets at the moment it is called, so what is stored is the page
    // as it stands then.
    port.store = [](const std::string& run) { return prepareMicrographMiddleBox->dumpToProjectFile(run.c_str()); };
    port.output = [](const std::string& output) { prepareMicrographLeftBox->outputFile->text(output); };
    port.show = showPreparedDisplays;
    port.button = buttonPort(button);
    return prepareMicrographRun(port, loadOnly, shellRunServices());
}
