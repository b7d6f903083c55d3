/*
 * Builds the three panes of the CTF-correction page and ties their widgets to the page's rules,
 * its runs and its stored keys. The panes find each other through three global pointers, and the
 * left pane has to exist before the middle one is constructed. A change of input goes through
 * setFileOption or specialFunction_cb, which refill the fields, lay out the middle pane anew and
 * end in the test-run callback and the check of the parallel choice. A run button leads to
 * KorvexCorrectCTFRun, which hands the run a port of small functions in place of widgets. A Load
 * takes the same path after a restore of the page keys, with the run name stored there choosing
 * the replay.
 */
#include "pages/ctf/correct_ctf_page.h"
#include "pages/common/header_store.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Valuator.H>

#include <algorithm>
#include <cstdio>

#include "pages/common/marker_file.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/ctf/correct_ctf_run.h"
#include "pages/ctf/required_header_windows.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

// The panes as the free functions and callbacks reach them. The makers set these pointers and each
// destructor clears its own, so a null means that the pane does not exist, and code that may run
// at such a time has to test for it.
KorvexCorrectCTFLeft* correctCTFLeftBox = nullptr;
KorvexCorrectCTFMiddle* correctCTFMiddleBox = nullptr;
KorvexCorrectCTFRight* correctCTFRightBox = nullptr;

namespace {

using L = KorvexCorrectCTFLeft;
using M = KorvexCorrectCTFMiddle;
using R = KorvexCorrectCTFRight;

const char* const kHalfHalfKey = kCorrectCTFHalfHalfKey;
const char* const kFlipFinalKey = kCorrectCTFFlipFinalKey;

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

// The runs and the replays touch widgets of all three panes, so they ask this once at their start,
// before the first unchecked access.
bool panes() { return correctCTFLeftBox != nullptr && correctCTFMiddleBox != nullptr && correctCTFRightBox != nullptr; }

Fl_Box* boldLabel(int x, int y, int w, const char* label) { return paneTitle(x, y, w, 25, label); }

Fl_Box* plainLabel(int x, int y, int w, int h, const char* label) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    return b;
}

// A numeric row of the middle pane: the label at the left, the 70-pixel field 90 pixels left of
// the pane's right edge, the unit after it.
KorvexValueInput* valueRow(int X, int W, int y, const char* label, const char* unit, double lo, double hi,
                           double step, const char* tip) {
    // With W = 300 the label runs from X + 30 to X + 205, the field from X + 210 to X + 280, and
    // the unit takes the last 20 pixels. The group ties the three together under one tooltip.
    auto* g = new Fl_Group(X + 15, y, W - 15, 25);
    // One line: a label too long for the row is drawn smaller, never wrapped into the row below.
    plainLabel(X + 30, y, W - 30 - 95, 25, label)->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* v = new KorvexValueInput(X + W - 90, y, 70, 25);
    v->range(lo, hi);
    v->step(step);
    // Set on the group as well, so that the tip also appears over the label and the unit, which
    // have none of their own.
    if (tip != nullptr) {
        v->tooltip(tip);
        g->tooltip(tip);
    }
    auto* u = new Fl_Box(X + W - 20, y, 20, 25, unit);
    u->box(FL_NO_BOX);
    g->end();
    return v;
}

// An output row: 200 pixels of label, a gap of 5, and the file field over the rest of the width. A
// caller that changes the caption later gets the label widget back through labelBox.
KorvexOutFile* outRow(int x, int y, int w, const char* label, Fl_Box** labelBox = nullptr) {
    auto* b = plainLabel(x, y, 200, 25, label);
    if (labelBox != nullptr) *labelBox = b;
    return new KorvexOutFile(x + 205, y, w - 205, 25);
}

// The first header record an input field holds for the name it holds now; null without one.
const imFile* recordOf(const KorvexInpFile* f) { return f == nullptr ? nullptr : inputFieldHeader(*f); }

// The gallery of the results group (its first child), null when there is none.
KorvexGallery* gallery() {
    // The cast gives null when the first child is something other than a gallery. Callers have to
    // take the pointer afresh each time, because clearResults deletes the gallery.
    if (correctCTFRightBox == nullptr || correctCTFRightBox->resultsGroup->children() == 0) return nullptr;
    return dynamic_cast<KorvexGallery*>(correctCTFRightBox->resultsGroup->child(0));
}

void clearResults() {
    if (correctCTFRightBox == nullptr) return;
    // Fl_Group::clear deletes the children, so a gallery pointer taken before this call is
    // dangling after it.
    correctCTFRightBox->resultsGroup->clear();
    correctCTFRightBox->resultsGroup->redraw();
}

// Moves a group to a vertical position (its children with it).
void moveTo(Fl_Group* g, int y) { g->position(g->x(), y); }

}  // namespace

// ================================ the left pane ================================

KorvexCorrectCTFLeft::KorvexCorrectCTFLeft(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    const int x = X + 5;
    // A hidden box that serves as a carrier for a callback: the micrograph field gets it as its
    // notify widget, and the middle pane's constructor attaches specialFunction_cb to it. In this
    // way the left pane needs no knowledge of the middle one.
    specialFunctionBox = new Fl_Box(x, Y, 1, 1);
    specialFunctionBox->hide();
    inputAmplitudeLabel = boldLabel(x, Y + 5, 400, "Input amplitude image(s) file");
    inputAmplitude = new KorvexInpFile(x, Y + 30, 400, true, false, false);
    auto* b1 = new Fl_Button(x + 410, Y + 30, 140, 25, "Browse file");
    b1->callback(inputFileButton_cb, inputAmplitude);
    inputMicrographLabel = boldLabel(x, Y + 75, 400, "Input micrograph file");
    inputMicrograph = new KorvexInpFile(x, Y + 100, 400, true, true, false);
    inputMicrograph->notifyWidget = specialFunctionBox;
    auto* b2 = new Fl_Button(x + 410, Y + 100, 140, 25, "Browse file");
    b2->callback(inputFileButton_cb, inputMicrograph);
    // A group of its own, because setFileOption hides it for the options without a classification
    // file and moves the output files up into its place.
    inputCLSGroup = new Fl_Group(x, Y + 145, 560, 55);
    boldLabel(x, Y + 145, 400, "Input classification (CLS) file");
    inputCLS = new Fl_Input(x, Y + 170, 400, 25);
    auto* b3 = new Fl_Button(x + 410, Y + 170, 140, 25, "Browse file");
    b3->callback(inputCLSFileButton_cb, inputCLS);
    inputCLSGroup->end();
    outputFilesGroup = new Fl_Group(x, Y + 205, W - 10, 110);
    boldLabel(x, Y + 205, 400, "Output files");
    const int ow = W - 15;
    outputHalfHalf = outRow(x, Y + 230, ow, "CTF half-half images");
    outputHalfHalf->tooltip("Each half-half image holds the experimental amplitude spectrum top left and the "
                            "estimated theoretical spectrum bottom right. The Thon rings of both halves should "
                            "continue each other.");
    outputFlipped = outRow(x, Y + 257, ow, "CTF phase flipped micrographs", &outputFlippedLabel);
    outputGoodMicrographs = outRow(x, Y + 284, ow, "'Good' micrographs");
    // The plot row lies on the same place as the row of the good micrographs and is hidden below,
    // so the two must not be shown together.
    auto* plotLabel = plainLabel(x, Y + 284, 200, 25, "CTF plot file");
    outputCTFPlot = new KorvexOutFile(x + 205, Y + 284, ow - 205, 25);
    plotLabel->hide();
    outputCTFPlot->hide();
    outputFilesGroup->end();
    mpiGroup = new Fl_Group(x, Y + 320, W - 10, 75);
    boldLabel(x, Y + 320, 300, "Run in parallel mode");
    mpiParallelisation = new Fl_Round_Button(x, Y + 345, 60, 25, "Yes");
    mpiParallelisation->type(FL_RADIO_BUTTON);
    mpiParallelisation->callback(parallelRadioButton_cb, this);
    mpiSingleProcessor = new Fl_Round_Button(x + 70, Y + 345, 60, 25, "No");
    mpiSingleProcessor->type(FL_RADIO_BUTTON);
    mpiSingleProcessor->callback(parallelRadioButton_cb, this);
    // setonly switches off the other radio buttons of the same parent group. "No" is the start
    // value, and it goes with the inactive node group below.
    mpiSingleProcessor->setonly();
    mpiNodesGroup = new Fl_Group(x + 150, Y + 345, 250, 25);
    plainLabel(x + 150, Y + 345, 130, 25, "Number of nodes:");
    mpiNodes = wholeSpinner(x + 285, Y + 345, 50, 2, 100, 10);
    mpiNodes->tooltip("Please specify the number of processors to be used.\nNote that one process is only doing "
                      "input/output. So if two nodes are available give a 3.");
    mpiNodesGroup->end();
    mpiNodesGroup->deactivate();
    mpiGroup->end();
    end();
}

KorvexCorrectCTFLeft::~KorvexCorrectCTFLeft() {
    // The pointer is cleared when it still names this pane. If a maker has already put a new pane
    // there, deleting the old one must not wipe the new pointer.
    if (correctCTFLeftBox == this) correctCTFLeftBox = nullptr;
}

int KorvexCorrectCTFLeft::handle(int event) { return Fl_Group::handle(event); }

// Serves both image fields: the user data is the field to fill and must be a KorvexInpFile. When
// the chooser returns no name, the field keeps its text.
void KorvexCorrectCTFLeft::inputFileButton_cb(Fl_Widget*, void* field) {
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    if (chooser.count > 0 && !chooser.name.empty()) static_cast<KorvexInpFile*>(field)->text(chooser.name);
}

// Separate from the image chooser because the target is a plain Fl_Input, so the cast of the user
// data differs.
void KorvexCorrectCTFLeft::inputCLSFileButton_cb(Fl_Widget*, void* field) {
    KorvexFileBrowser chooser(".", "KORVEX CLS File Chooser", "KORVEX CLS Files", iPrefix, "*.{cls}", 0, false, false,
                              "");
    if (chooser.count > 0 && !chooser.name.empty()) static_cast<Fl_Input*>(field)->value(chooser.name.c_str());
}

// The choice is taken from which button is passed in, not from the button's value. Code that calls
// this itself must therefore pass the wanted button as the widget and the left pane as the data,
// as the restore does.
void KorvexCorrectCTFLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    const bool on = button == l->mpiParallelisation;
    (on ? l->mpiParallelisation : l->mpiSingleProcessor)->setonly();
    activeWhen(l->mpiNodesGroup, on);
}

// ================================ the middle pane ================================

KorvexCorrectCTFMiddle::KorvexCorrectCTFMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // Hidden carrier of the callback that opens the window with the next steps.
    // KorvexCorrectCTFAddHandlerToWizard gives this box to the shell.
    wizardBox = new Fl_Box(X, Y, 1, 1);
    wizardBox->callback(wizardBox_cb, this);
    wizardBox->hide();
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    const int x = X + 15, w = W - 30;
    boldLabel(x, Y + 5, w, "The input amplitude file contains");
    fileOptionGroup = new Fl_Group(x, Y + 35, w, 85);
    const auto option = [&](int dy, const char* text, Fl_Callback* cb) {
        auto* b = new Fl_Round_Button(x, Y + 35 + dy, w, 25, text);
        b->type(FL_RADIO_BUTTON);
        b->callback(cb, this);
        return b;
    };
    fileOptionButton_1 = option(0, "amplitude class averages", setFileOption_1_cb);
    fileOptionButton_2 = option(30, "eigenfiltered amplitudes", setFileOption_2_cb);
    fileOptionButton_3 = option(60, "prepared amplitudes", setFileOption_3_cb);
    fileOptionGroup->end();

    const int py = Y + 150;
    // The place given here is a first one: specialFunction_cb stacks this group and the ones below
    // it anew by their real heights.
    parametersGroup = new Fl_Group(X + 1, py, W - 2, 380);
    const char* const radiusTip = "The radii are a fraction of the inner radius of the image size; only the ring "
                                  "between them is used for the correlation.";
    boldLabel(x, py + 5, w, "High-pass filter amplitude images");
    cos2x_low_freq_high_pass_half = valueRow(X, W, py + 35, "Low freq. cut", "", 0, 1000, 0.0001, nullptr);
    boldLabel(x, py + 65, w, "Correlation area");
    innerRadiusBox = valueRow(X, W, py + 95, "Inner radius", "", 0, 1, 0.01, radiusTip);
    outerRadiusBox = valueRow(X, W, py + 125, "Outer radius", "", 0, 1, 0.01, radiusTip);
    // Typing an outer radius also overwrites the envelope halfwidth, see outerRadiusBox_cb.
    outerRadiusBox->callback(outerRadiusBox_cb, this);
    boldLabel(x, py + 155, w, "Defocus search range");
    startRadiusBox = valueRow(X, W, py + 185, "Start value", "\u212B", 0, 100000, 1,
                              "Underfocus is positive (Zernike conventions)");
    endRadiusBox = valueRow(X, W, py + 215, "End value", "\u212B", 1, 100000, 1, nullptr);
    stepSizeBox = valueRow(X, W, py + 245, "Step size", "\u212B", 1, 50000, 1, nullptr);
    boldLabel(x, py + 275, w, "Other parameters");
    astigmatismBox = valueRow(X, W, py + 305, "Astigmatism expected", "\u212B", 0, 100000, 1,
                              "The astigmatism is searched from minus to plus this value around the current "
                              "average defocus.");
    genericEnvelopeHalfwidth = valueRow(X, W, py + 335, "Gen. envelope halfwidth", "", 0, 1, 0.01,
                                        "Entering a value below '0' or equal to or above '1' will switch off this "
                                        "generic envelope function.");
    parametersGroup->end();
    // The other numeric fields get their values from resetCorrectCTFValues at the first show, once
    // a project is known.
    cos2x_low_freq_high_pass_half->value(correctCTFValues().COS2X_LOW_FREQ_HIGH_PASS_HALF);

    const int sy = Y + 540;
    sumMovieFramesGroup = new Fl_Group(X + 1, sy, W - 2, 55);
    boldLabel(x, sy, w, "Sum movie frames");
    plainLabel(x + 15, sy + 28, 110, 25, "Use frames from");
    sumMovieFramesCTFFirst = wholeSpinner(x + 125, sy + 28, 55, 1, 100, 1);
    sumMovieFramesCTFFirst->callback(sumMovieFramesCTF_cb, this);
    plainLabel(x + 185, sy + 28, 20, 25, "to");
    sumMovieFramesCTFLast = wholeSpinner(x + 205, sy + 28, 55, 1, 100, 1);
    sumMovieFramesCTFLast->callback(sumMovieFramesCTF_cb, this);
    sumMovieFramesGroup->end();
    sumMovieFramesGroup->hide();

    // Starts at the same height as the movie-frame group, which is hidden at this point. When
    // movies come in, specialFunction_cb moves this group below the frames.
    testRunGroup = new Fl_Group(X + 1, sy, W - 2, 25);
    testRunButton = new Fl_Check_Button(x, sy, w - 130, 25, "Test run on loc#");
    testRunButton->callback(testRunButton_cb, this);
    testRunLocationGroup = new Fl_Group(x + w - 130, sy, 130, 25);
    testRunLocation_1 = wholeSpinner(x + w - 130, sy, 55, 1, 100, 1);
    testRunLocation_1->callback(testRunLocation_cb, this);
    plainLabel(x + w - 75, sy, 20, 25, "to");
    testRunLocation_2 = wholeSpinner(x + w - 55, sy, 55, 1, 100, 1);
    testRunLocation_2->callback(testRunLocation_cb, this);
    testRunLocationGroup->end();
    testRunLocationGroup->deactivate();
    testRunGroup->end();

    const int ry = Y + 570;
    runButtonsGroup = new Fl_Group(X + 1, ry, W - 2, 115);
    const int half = (w - 10) / 2;
    automaticButton = new Fl_Button(x, ry, half, 25, "Automatic");
    automaticButton->tooltip("All values will be reset to the values in automatic mode.");
    automaticButton->callback(resetCorrectCTFValues_cb, this);
    defaultButton = new Fl_Button(x + half + 10, ry, half, 25, "Default");
    defaultButton->tooltip("All values will be reset to the default values, which are your values used in the "
                           "previous Run.");
    defaultButton->callback(resetCorrectCTFValues_cb, this);
    findCTFButton = new Fl_Button(x, ry + 30, half, 25, "Find only");
    findCTFButton->callback(findCTFButton_cb, this);
    correctCTFButton = new Fl_Button(x + half + 10, ry + 30, half, 25, "Correct only");
    correctCTFButton->callback(correctCTFButton_cb, this);
    // Inactive from the start; a run switches it on through the port's correctActive, and a change
    // of the input or of the test setting switches it off again.
    correctCTFButton->deactivate();
    runAllButton = new Fl_Button(x, ry + 90, W - 25 - 15, 25, "Run all");
    runAllButton->callback(runAllButton_cb, this);
    runButtonsGroup->end();
    end();

    numMovieFrames = 0;
    // The left pane's hidden box gets its callback here and nowhere else, which is why the left
    // pane must be made first.
    if (correctCTFLeftBox != nullptr) {
        correctCTFLeftBox->specialFunctionBox->callback(specialFunction_cb, this);
        // The maker assigns this pointer only after the constructor has returned, but the call
        // below ends in functions that look the middle pane up through it. Without this line they
        // would return without doing their work.
        correctCTFMiddleBox = this;
        specialFunction_cb(correctCTFLeftBox->specialFunctionBox, this);
    }
}

KorvexCorrectCTFMiddle::~KorvexCorrectCTFMiddle() {
    if (correctCTFMiddleBox == this) correctCTFMiddleBox = nullptr;
}

// Fills the page when it is shown with a project open. With both inputs empty the option is chosen
// from the project keys and its files are entered; at the first such show the values are restored
// as well. Other events, and a show without a project, go straight to Fl_Group.
int KorvexCorrectCTFMiddle::handle(int event) {
    if (event != FL_SHOW || !currentPageShown() || iPrefix.empty() || projectFile.empty() || correctCTFLeftBox == nullptr)
        return Fl_Group::handle(event);
    L* l = correctCTFLeftBox;
    bindPageLoad(correctCTFPageLoad());
    if (takeInputReset(kCorrectCTFPage)) {
        l->inputAmplitude->text("");
        l->inputMicrograph->text("");
    }
    // One filled field is enough to keep the page as it is, so a choice made by hand is not
    // replaced by the project's files.
    if (l->inputAmplitude->text().empty() && l->inputMicrograph->text().empty()) {
        const ProjectKeys keys(projectFile, {"0210_CTF_CORRECT_INPUT_OPTION", "0180_AMPLITUDES_MSA_OPTION"});
        const int option =
            correctCTFShowOption(keys["0210_CTF_CORRECT_INPUT_OPTION"], keys["0180_AMPLITUDES_MSA_OPTION"]);
        Fl_Round_Button* const buttons[3] = {fileOptionButton_1, fileOptionButton_2, fileOptionButton_3};
        // Options count from 1 and the array from 0, so option 2 presses buttons[1]. Option 0
        // means that neither key names a kind, and the inputs stay empty.
        if (option != 0) buttons[option - 1]->do_callback(buttons[option - 1], this);
        if (firstShow) {
            resetCorrectCTFValues(true);
            // The reset's fall-back ends with option 1: the option chosen above holds again.
            if (option != 0 && correctCTFMiddleBox == this) buttons[option - 1]->do_callback(buttons[option - 1], this);
            korvexCorrectCTFCheckParallel();
            firstShow = false;
        }
        Fl_Group::handle(event);
        return 1;
    }
    // The page comes back with names in it: the same names are set again and no option is applied,
    // since that would empty both fields first.
    l->inputAmplitude->text(l->inputAmplitude->text());
    l->inputMicrograph->text(l->inputMicrograph->text());
    Fl_Group::handle(event);
    return 1;
}

// FLTK callbacks are plain functions with a data pointer, so each static one passes on to a member
// of the pane, and all three meet in setFileOption.
void KorvexCorrectCTFMiddle::setFileOption_1_cb(Fl_Widget* w, void* m) { static_cast<M*>(m)->setFileOption_1_cb2(w, m); }
void KorvexCorrectCTFMiddle::setFileOption_2_cb(Fl_Widget* w, void* m) { static_cast<M*>(m)->setFileOption_2_cb2(w, m); }
void KorvexCorrectCTFMiddle::setFileOption_3_cb(Fl_Widget* w, void* m) { static_cast<M*>(m)->setFileOption_3_cb2(w, m); }
void KorvexCorrectCTFMiddle::setFileOption_1_cb2(Fl_Widget*, void*) { setFileOption(1); }
void KorvexCorrectCTFMiddle::setFileOption_2_cb2(Fl_Widget*, void*) { setFileOption(2); }
void KorvexCorrectCTFMiddle::setFileOption_3_cb2(Fl_Widget*, void*) { setFileOption(3); }

// Applies one of the three kinds of amplitude input: empties the fields, asks the rules which
// project files belong to the option, enters them, adapts the left pane's layout and switches a
// test run off. The option must be 1, 2 or 3, because it indexes the buttons below. Without a
// project or a left pane nothing changes.
void KorvexCorrectCTFMiddle::setFileOption(int option) {
    L* l = correctCTFLeftBox;
    if (projectFile.empty() || l == nullptr) return;
    const CorrectCTFFileOption& o = correctCTFFileOption(option);
    // Copied before the field is emptied below, since the rules hand this text back for the
    // options that keep it.
    const std::string currentCls = l->inputCLS->value() ? l->inputCLS->value() : "";
    l->inputAmplitude->text("");
    l->inputMicrograph->text("");
    if (o.classification) l->inputCLS->value("");
    KorvexCorrectCTFDeactivateCorrectCTF();
    // correctCTFOptionKeys names every key the rules may ask for, so the project file is read once
    // and the lookup below works on that result. A key added to the rules has to be added to that
    // list too.
    const ProjectKeys keys(projectFile, correctCTFOptionKeys(option));
    const CorrectCTFOptionInputs in = correctCTFOptionInputs(
        option, [&keys](const std::string& key) { return keys[key]; }, korvexFileExists,
        correctCTFClassificationExists, currentCls);
    l->inputAmplitudeLabel->label(o.amplitudeLabel);
    if (!in.amplitude.empty()) l->inputAmplitude->text(in.amplitude);
    if (!in.micrograph.empty()) l->inputMicrograph->text(in.micrograph);
    if (o.classification) {
        l->inputCLSGroup->show();
        // As built, the classification group starts at Y + 145 and is 55 high, so the output files
        // go to Y + 205, their first place. Without it they move up to Y + 145.
        moveTo(l->outputFilesGroup, l->inputCLSGroup->y() + l->inputCLSGroup->h() + 5);
        l->inputCLS->value(in.cls.c_str());
    } else {
        l->inputCLSGroup->hide();
        moveTo(l->outputFilesGroup, l->inputCLSGroup->y());
    }
    l->init_sizes();   // a later resize of the window scales the rows from here, not as built
    Fl_Round_Button* const buttons[3] = {fileOptionButton_1, fileOptionButton_2, fileOptionButton_3};
    // A callback started from code does not set the radio, so it is set here. It has to come
    // before the test-run callback, which reads option 1's radio to choose its label.
    buttons[option - 1]->setonly();
    testRunButton->value(0);
    // Setting the value does not run the callback. It is called by hand to put the locations back
    // to 1, free the run buttons and check the parallel choice for the new input.
    testRunButton->do_callback(testRunButton, this);
    l->redraw();
    redrawMain();
}

// An outer radius of 0.7 gives an envelope of 0.56. Setting the radius from code does not come
// through here, so a restore or a reset can give the envelope a value of its own.
void KorvexCorrectCTFMiddle::outerRadiusBox_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    m->genericEnvelopeHalfwidth->value(correctCTFEnvelopeOfOuterRadius(m->outerRadiusBox->value()));
}

// Both frame spinners end here. The first frame is left alone and the last one gives way: a first
// frame of 5 lifts a last frame of 3.
void KorvexCorrectCTFMiddle::sumMovieFramesCTF_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    double last = m->sumMovieFramesCTFLast->value();
    correctCTFSumFramesChanged(m->sumMovieFramesCTFFirst->value(), last);
    m->sumMovieFramesCTFLast->value(last);
}

// The reverse of the frame spinners: here the second location stays and the first is lowered to
// it. The parallel choice is checked again because it depends on whether the test covers one
// location or more.
void KorvexCorrectCTFMiddle::testRunLocation_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    double first = m->testRunLocation_1->value();
    correctCTFTestLocationChanged(first, m->testRunLocation_2->value());
    m->testRunLocation_1->value(first);
    korvexCorrectCTFCheckParallel();
}

// Works in two steps: the page is first put into the state without a test, whatever it was before,
// and then changed if the button is on. Each call thus loses the chosen locations and the right to
// "Correct only". Code that wants other locations has to set them after this callback.
void KorvexCorrectCTFMiddle::testRunButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    m->sumMovieFramesGroup->activate();
    m->testRunLocationGroup->deactivate();
    m->testRunLocation_1->value(1);
    m->testRunLocation_2->value(1);
    m->findCTFButton->activate();
    m->runAllButton->activate();
    KorvexCorrectCTFDeactivateCorrectCTF();
    m->testRunButton->copy_label(correctCTFTestRunLabel(m->fileOptionButton_1->value() != 0, m->numMovieFrames));
    // The label changes with the input ("Test run on movie"): drawn smaller when longer than its room.
    m->testRunButton->labelsize(FL_NORMAL_SIZE);
    m->testRunButton->labelsize(fittedLabelSize(m->testRunButton->label(), m->testRunButton->labelfont(), FL_NORMAL_SIZE,
                                                insideLabelRoom(m->testRunButton), m->testRunButton->h()));
    if (m->testRunButton->value()) {
        L* l = correctCTFLeftBox;
        // A test needs an amplitude file; without one the tick is taken back and the state without
        // a test stands.
        if (l == nullptr || l->inputAmplitude->text().empty()) {
            m->testRunButton->value(0);
        } else {
            m->sumMovieFramesGroup->deactivate();
            m->testRunLocationGroup->activate();
            // The spinners end at the number of images in the amplitude file. Without a header
            // record, or with a count below 1, location 1 alone can be chosen.
            const imFile* rec = recordOf(l->inputAmplitude);
            const double images = rec != nullptr ? std::max(1, rec->imageCount) : 1;
            m->testRunLocation_1->range(1, images);
            m->testRunLocation_2->range(1, images);
            // "Run all" is closed during a test, while "Find only" stays open.
            m->runAllButton->deactivate();
        }
    }
    korvexCorrectCTFCheckParallel();
    m->redraw();
}

void KorvexCorrectCTFMiddle::resetCorrectCTFValues_cb(Fl_Widget* w, void* middle) {
    // The comparison sorts out "Automatic", which goes straight to the program's defaults.
    // "Default" tries the values stored in the project first.
    resetCorrectCTFValues(w != static_cast<M*>(middle)->automaticButton);
}

// Adapts the page to the micrograph input: reads the number of movie frames from its header,
// stacks the groups of the middle pane and sets the frame spinners and the captions. An empty name
// passes through as a file of one frame. With a file that does not exist or has no header record,
// numMovieFrames becomes 1 and the function returns before the layout is touched.
void KorvexCorrectCTFMiddle::specialFunction_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    L* l = correctCTFLeftBox;
    m->numMovieFrames = 1;
    if (l == nullptr) return;
    const std::string mic = l->inputMicrograph->text();
    if (!mic.empty()) {
        if (!korvexFileExists(mic)) return;
        // The header is read here only if the field holds none for this name and has not already
        // found it unreadable, which spares a second attempt at a bad file.
        if (recordOf(l->inputMicrograph) == nullptr && !l->inputMicrograph->headerUnreadable())
            l->inputMicrograph->readHeader();
        const imFile* rec = recordOf(l->inputMicrograph);
        if (rec == nullptr) return;
        // A stored count of 0 or less is taken as 1, so the frame count is at least 1 from here
        // on.
        m->numMovieFrames = std::max(1, headerInt(*rec, 1, 74));
    }
    m->sumMovieFramesGroup->hide();
    const auto below = [](Fl_Group* g) { return g->y() + g->h() + 10; };
    // The order matters, as each group is placed below the one moved just before. Before any
    // resize this gives Y + 130 for the parameters, Y + 520 for the test run and Y + 555 for the
    // run buttons.
    moveTo(m->parametersGroup, below(m->fileOptionGroup));
    moveTo(m->testRunGroup, below(m->parametersGroup));
    moveTo(m->runButtonsGroup, below(m->testRunGroup));
    m->testRunButton->value(0);
    // This callback activates the frame group, so it must run before the branches below decide
    // whether that group is active.
    testRunButton_cb(m->testRunButton, m);
    l->outputFlippedLabel->label("CTF phase flipped micrographs");
    if (m->numMovieFrames < 2) {
        for (Fl_Spinner* s : {m->sumMovieFramesCTFFirst, m->sumMovieFramesCTFLast}) {
            s->range(1, 1);
            s->value(1);
        }
        m->sumMovieFramesGroup->deactivate();
        l->inputMicrographLabel->label("Input micrograph file");
    } else {
        m->sumMovieFramesGroup->show();
        m->sumMovieFramesGroup->activate();
        // The frames take the place at Y + 520, which pushes the test run to Y + 585 and the run
        // buttons to Y + 620. The two groups below have to be moved again for this.
        moveTo(m->sumMovieFramesGroup, below(m->parametersGroup));
        moveTo(m->testRunGroup, below(m->sumMovieFramesGroup));
        moveTo(m->runButtonsGroup, below(m->testRunGroup));
        const CorrectCTFStruct& d = correctCTFValues();
        const CorrectCTFFrameRange r = correctCTFFrameRange(m->numMovieFrames, d.MOVIE_SUM_FIRST, d.MOVIE_SUM_LAST_SUBTRACT);
        for (Fl_Spinner* s : {m->sumMovieFramesCTFFirst, m->sumMovieFramesCTFLast}) s->range(1, r.maximum);
        m->sumMovieFramesCTFFirst->value(r.first);
        m->sumMovieFramesCTFLast->value(r.last);
        activeWhen(m->sumMovieFramesGroup, r.active);
        l->inputMicrographLabel->label("Input micrograph file (movie frames)");
        l->outputFlippedLabel->label("CTF phase flipped movie sums");
    }
    m->init_sizes();   // a later resize of the window scales the groups from their places here
    l->redraw();
    m->redraw();
    redrawMain();
}

// The widget goes along because the run gets its button port from it. The false asks for a real
// run, where the replays of a Load pass true.
void KorvexCorrectCTFMiddle::findCTFButton_cb(Fl_Widget* w, void*) { KorvexCorrectCTFRun(w, "FIND_CTF\n", false); }
void KorvexCorrectCTFMiddle::correctCTFButton_cb(Fl_Widget* w, void*) { KorvexCorrectCTFRun(w, "CTF_FLIP\n", false); }
void KorvexCorrectCTFMiddle::runAllButton_cb(Fl_Widget* w, void*) { KorvexCorrectCTFRun(w, "DO_IT_ALL\n", false); }

void KorvexCorrectCTFMiddle::wizardBox_cb(Fl_Widget*, void*) {
    // Each choice carries the page it leads to and the project keys it works with. The correlation
    // search also names a key and the value for it, and staying leads back to this page.
    const std::vector<continueButtonStruct> choices = {
        {"Pick Particles - Modulation Search",
         "Use the CTF corrected micrographs for a subsequent modulation search of particles.", 8, true, "", "",
         {kFlipFinalKey}},
        {"Pick Particles - Interactive Search",
         "Use the CTF corrected micrographs for a subsequent interactive search of particles.", 9, false, "", "",
         {kFlipFinalKey}},
        {"Pick Particles - Correlation Search",
         "Use the CTF corrected micrographs for a subsequent correlation search of particles. The next page will be "
         "'Pick Particles - Prepare Correlation Search References'",
         11, false, "0270_PICK_REFERENCE_TYPE", "PICK_FROM_MICROGRAPH",
         {"choiceOfReferencesMicrograph", kFlipFinalKey}},
        {"Stay on this page", "Stay on the current 'CTF Correction' page.", kCorrectCTFPage, false, "", "", {}}};
    int W = 400, H = 300;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    // The window is 400 by 300 at most and is cut to the work area of the screen with the pointer.
    // With a work area 280 high it becomes 280 high. A size of 0 changes nothing.
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    if (sw > 0) W = std::min(W, sw);
    if (sh > 0) H = std::min(H, sh);
    // Made with new because show() returns at once and the modal window outlives this callback.
    auto* window = new continueWindowClass(W, H);
    window->build(choices);
    window->set_modal();
    // The right and bottom edges end 50 pixels inside the main window. With that window at x = 100
    // and 1200 wide, a window 400 wide goes to 100 + 1200 - 50 - 400 = 850. Negative positions
    // become 0.
    if (iWindow != nullptr)
        window->position(std::max(0, iWindow->x() + iWindow->w() - 50 - window->w()),
                         std::max(0, iWindow->y() + iWindow->h() - 50 - window->h()));
    window->show();
}

// ================================ the right pane ================================

KorvexCorrectCTFRight::KorvexCorrectCTFRight(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // Two thirds of the height go to the results, the rest less a gap of 5 to the selection: a
    // height of 900 gives 600 and 295.
    const int rh = H * 2 / 3;
    resultsGroup = new Fl_Group(X, Y, W, rh);
    resultsGroup->box(FL_DOWN_BOX);
    // Closed while still empty, so that the widgets made next do not land in it. The port's show
    // puts the gallery in later, and gallery() expects it as the first child.
    resultsGroup->end();
    selectionGroup = new Fl_Group(X, Y + rh + 5, W, H / 3 - 5);
    selectionGroup->box(FL_DOWN_BOX);
    const int x = X + 5, w = W - 10;
    // Runs down the pane: each row adds the height of the row above plus a small gap before it is
    // placed, so a new row means changing the step of the one after it.
    int y = Y + rh + 10;
    auto* sep1 = new Fl_Box(x, y, w, 5);
    sep1->box(FL_ROUND_UP_BOX);
    plainLabel(x, y += 8, w, 40,
               "Check if the estimated Thon rings (lower right) and 'real' Thon rings (upper left part) fit.\nIf "
               "necessary use other parameters and re-do CTF correction ('Run all').");
    auto* sep2 = new Fl_Box(x, y += 45, w, 5);
    sep2->box(FL_ROUND_UP_BOX);
    boldLabel(x, y += 8, w, "Extract good micrographs");
    plainLabel(x, y += 25, w, 40,
               "Mark either 'good' or 'bad' half-half images by clicking\ninto the image which you want to select.");
    // The two radios have a group of their own, which limits setonly to this pair.
    auto* radios = new Fl_Group(x, y += 45, w, 25);
    plainLabel(x, y, 160, 25, "The selection contains");
    selectBadMicrographsButton = new Fl_Round_Button(x + 165, y, 140, 25, "bad micrographs");
    selectBadMicrographsButton->type(FL_RADIO_BUTTON);
    selectGoodMicrographsButton = new Fl_Round_Button(x + 310, y, 150, 25, "good micrographs");
    selectGoodMicrographsButton->type(FL_RADIO_BUTTON);
    selectBadMicrographsButton->setonly();
    radios->end();
    plainLabel(x, y += 30, 160, 25, "Extract good micrographs");
    extractMicrographsButton = new Fl_Button(x + 165, y, 100, 25, "Extract");
    extractMicrographsButton->callback(extractMicrographsButton_cb);
    useAllButton = new Fl_Button(x + 275, y, 100, 25, "Use all");
    // Both buttons share one callback; which one was pressed is found out later by comparing the
    // pointer with useAllButton.
    useAllButton->callback(extractMicrographsButton_cb);
    selectionGroup->end();
    selectionGroup->deactivate();
    end();
}

KorvexCorrectCTFRight::~KorvexCorrectCTFRight() {
    if (correctCTFRightBox == this) correctCTFRightBox = nullptr;
}

void KorvexCorrectCTFRight::extractMicrographsButton_cb(Fl_Widget* button, void*) {
    KorvexCorrectCTFExtractMicrographs(button, false);
}

// ================================ makers and small operations ================================

Fl_Group* makeCorrectCTFLeft(int x, int y, int w, int h) { return correctCTFLeftBox = new KorvexCorrectCTFLeft(x, y, w, h); }
Fl_Group* makeCorrectCTFMiddle(int x, int y, int w, int h) {
    return correctCTFMiddleBox = new KorvexCorrectCTFMiddle(x, y, w, h);
}
Fl_Group* makeCorrectCTFRight(int x, int y, int w, int h) {
    return correctCTFRightBox = new KorvexCorrectCTFRight(x, y, w, h);
}

// A snapshot of the page as plain values, for the runs and the page keys. A pane that does not
// exist leaves the defaults of CorrectCTFSettings in its part.
CorrectCTFSettings correctCTFPageSettings() {
    CorrectCTFSettings s;
    L* l = correctCTFLeftBox;
    M* m = correctCTFMiddleBox;
    R* r = correctCTFRightBox;
    if (l != nullptr) {
        s.inputAmplitude = l->inputAmplitude->text();
        s.inputMicrograph = l->inputMicrograph->text();
        s.inputCLS = l->inputCLS->value() ? l->inputCLS->value() : "";
        s.mpiGroupActive = l->mpiGroup->active() != 0;
        s.mpiParallelisation = l->mpiParallelisation->value() != 0;
        s.mpiNodes = l->mpiNodes->value();
    }
    if (m != nullptr) {
        s.numMovieFrames = m->numMovieFrames;
        // The first radio that is on gives the number; none gives 0, which the result keys take as
        // no option.
        s.fileOption = m->fileOptionButton_1->value() ? 1 : m->fileOptionButton_2->value() ? 2 : m->fileOptionButton_3->value() ? 3 : 0;
        s.cos2x = m->cos2x_low_freq_high_pass_half->value();
        s.innerRadius = m->innerRadiusBox->value();
        s.outerRadius = m->outerRadiusBox->value();
        s.startRadius = m->startRadiusBox->value();
        s.endRadius = m->endRadiusBox->value();
        s.stepSize = m->stepSizeBox->value();
        s.astigmatism = m->astigmatismBox->value();
        s.envelope = m->genericEnvelopeHalfwidth->value();
        s.sumFirst = m->sumMovieFramesCTFFirst->value();
        s.sumLast = m->sumMovieFramesCTFLast->value();
        s.testRun = m->testRunButton->value() != 0;
        s.testLocation1 = m->testRunLocation_1->value();
        s.testLocation2 = m->testRunLocation_2->value();
    }
    if (r != nullptr) {
        s.selectBad = r->selectBadMicrographsButton->value() != 0;
        s.selectGood = r->selectGoodMicrographsButton->value() != 0;
    }
    return s;
}

void KorvexCorrectCTFDeactivateCorrectCTF() {
    // Does nothing as long as either pane does not exist, for instance when the middle pane's
    // constructor gets here before the right pane is made.
    if (correctCTFMiddleBox == nullptr || correctCTFRightBox == nullptr) return;
    correctCTFMiddleBox->correctCTFButton->deactivate();
    correctCTFRightBox->selectionGroup->deactivate();
}

// Sets the values from the project if asked and possible, otherwise from the program's defaults.
// The two ways differ in their reach: a successful restore returns early and leaves the chosen
// option and the input files alone, while the defaults also select option 1 and fill the inputs
// from it.
void resetCorrectCTFValues(bool useProjectFile) {
    L* l = correctCTFLeftBox;
    M* m = correctCTFMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty()) return;
    if (useProjectFile && !projectFile.empty() && m->loadFromProjectFile(true, false)) return;
    l->mpiNodes->value(3);
    l->mpiNodesGroup->deactivate();
    l->mpiSingleProcessor->setonly();
    const CorrectCTFStruct& d = correctCTFValues();
    m->cos2x_low_freq_high_pass_half->value(d.COS2X_LOW_FREQ_HIGH_PASS_HALF);
    m->innerRadiusBox->value(d.CORRELATION_RADIUS1);
    m->outerRadiusBox->value(d.CORRELATION_RADIUS2);
    m->startRadiusBox->value(d.DEFOCUS_RANGE1);
    m->endRadiusBox->value(d.DEFOCUS_RANGE2);
    m->stepSizeBox->value(d.DEFOCUS_STEP_SIZE);
    m->astigmatismBox->value(d.ASTIGMATISM_MAX_IN_ANGSTROM);
    m->genericEnvelopeHalfwidth->value(d.GENERIC_ENVELOPE_HALFWIDTH);
    m->fileOptionButton_1->setonly();
    // Option 1 enters new input files. The micrograph name and its header record have to be taken
    // after this call, or the frame range would be that of the former file.
    m->fileOptionButton_1->do_callback(m->fileOptionButton_1, m);
    // The micrographs by their full name: a name's last component would read another file.
    const std::string mic = l->inputMicrograph->text();
    const imFile* rec = recordOf(l->inputMicrograph);
    if (korvexFileExists(mic) && rec != nullptr) {
        const std::int32_t frames = headerInt(*rec, 1, 74);
        // Sets the frame spinners alone; the stacking of the groups, the captions and
        // numMovieFrames belong to specialFunction_cb. Without an existing file and its record the
        // spinners stay as they are.
        if (frames <= 1) {
            for (Fl_Spinner* s : {m->sumMovieFramesCTFFirst, m->sumMovieFramesCTFLast}) {
                s->range(1, 1);
                s->value(1);
            }
            m->sumMovieFramesGroup->deactivate();
        } else {
            const CorrectCTFFrameRange r = correctCTFFrameRange(frames, d.MOVIE_SUM_FIRST, d.MOVIE_SUM_LAST_SUBTRACT);
            for (Fl_Spinner* s : {m->sumMovieFramesCTFFirst, m->sumMovieFramesCTFLast}) s->range(1, r.maximum);
            m->sumMovieFramesCTFFirst->value(r.first);
            m->sumMovieFramesCTFLast->value(r.last);
            activeWhen(m->sumMovieFramesGroup, r.active);
        }
    }
    redrawMain();
}

// Opens or closes the parallel group after a change of the input or of the test. The stored choice
// is brought back just when the group goes from closed to open, so repeated calls do not undo what
// the user has set.
void korvexCorrectCTFCheckParallel() {
    L* l = correctCTFLeftBox;
    M* m = correctCTFMiddleBox;
    if (l == nullptr || m == nullptr || projectFile.empty()) return;
    const imFile* rec = recordOf(l->inputMicrograph);
    const bool offered = correctCTFParallelOffered(m->testRunButton->value() != 0, m->testRunLocation_1->value(),
                                                   m->testRunLocation_2->value(),
                                                   korvexFileExists(l->inputMicrograph->text()), rec != nullptr,
                                                   rec != nullptr ? headerInt(*rec, 1, 2) : 0);
    if (!offered) {
        l->mpiGroup->deactivate();
        return;
    }
    // Already open: the present choice stands.
    if (l->mpiGroup->active()) return;
    // Restores the parallel choice alone, without other values. If that fails, one processor is
    // selected and the node number is cut to a whole one, 3.7 becoming 3.
    if (!m->loadFromProjectFile(true, true)) {
        l->mpiNodes->value(static_cast<double>(static_cast<long long>(l->mpiNodes->value())));
        l->mpiNodesGroup->deactivate();
        l->mpiSingleProcessor->setonly();
    }
    l->mpiGroup->activate();
}

// Points the shell's wizard variables at this pane's hidden box, whose callback opens the choice
// of next steps, and clears the error, the cancel flag and the texts left from earlier use.
void KorvexCorrectCTFAddHandlerToWizard() {
    if (correctCTFMiddleBox == nullptr) return;
    wizardCtrlError = false;
    wizardCtrlCancel = false;
    wizardCtrlConfirm = true;
    wizardCtrlInfo = "";
    wizardCtrlQuestion = "";
    wizardCtrlFunction = correctCTFMiddleBox->wizardBox;
}

// ================================ the runs ================================

namespace {

// The page's widgets as the runs reach them.
CorrectCTFPagePort pagePort(Fl_Widget* button) {
    // The functions look the panes up through the global pointers when they are called instead of
    // capturing them. A pane deleted while a run is under way is then met as a null and skipped.
    CorrectCTFPagePort port;
    port.settings = correctCTFPageSettings;
    port.headerValues = [](const char* modeWord) {
        return panes() && KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues(modeWord, correctCTFLeftBox->inputAmplitude);
    };
    // The two flags choose the print-out and the gallery; the three output fields are emptied in
    // either case.
    port.clear = [](bool printOut, bool results) {
        if (!panes()) return;
        if (printOut && outputDisplay[kCorrectCTFPage] != nullptr) outputDisplay[kCorrectCTFPage]->clear();
        if (results) clearResults();
        L* l = correctCTFLeftBox;
        for (KorvexOutFile* f : {l->outputHalfHalf, l->outputFlipped, l->outputGoodMicrographs}) f->text("");
    };
    port.clearResults = clearResults;
    port.correctInactive = KorvexCorrectCTFDeactivateCorrectCTF;
    port.correctActive = [] {
        if (correctCTFMiddleBox != nullptr) correctCTFMiddleBox->correctCTFButton->activate();
    };
    port.selectionInactive = [] {
        if (correctCTFRightBox != nullptr) correctCTFRightBox->selectionGroup->deactivate();
    };
    // Makes a setter for one output field of the left pane. The member pointer is stored and
    // joined with the pane at the call, so the setter does not hold on to a widget.
    const auto field = [](KorvexOutFile* KorvexCorrectCTFLeft::*member) {
        return [member](const std::string& text) {
            if (correctCTFLeftBox != nullptr) (correctCTFLeftBox->*member)->text(text);
        };
    };
    port.halfHalf = field(&KorvexCorrectCTFLeft::outputHalfHalf);
    port.flipped = field(&KorvexCorrectCTFLeft::outputFlipped);
    port.good = field(&KorvexCorrectCTFLeft::outputGoodMicrographs);
    port.show = [](const std::string& halfHalf, bool selection) {
        if (!panes()) return false;
        R* r = correctCTFRightBox;
        // Must come before the new gallery is made: it removes the old one, and gallery() looks at
        // the first child only.
        clearResults();
        // g->end() makes the parent of g the current group, which need not be the one that was
        // current before. The former one is kept here and put back below, so widgets made later do
        // not end up in the wrong group.
        Fl_Group* const outer = Fl_Group::current();
        Fl_Group* g = r->resultsGroup;
        g->begin();
        auto* gal = new KorvexGallery(g->x(), g->y(), g->w(), g->h(), nullptr, halfHalf.c_str(), nullptr, 0, 0, nullptr,
                                      0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
        gal->zoomWindowEnabled = true;
        // The zoom is set to 1 through the slider's own callback, as if the user had moved it;
        // setting the value alone would not run that callback.
        if (gal->valid && gal->zoomSlider != nullptr) {
            gal->zoomSlider->value(1.0);
            gal->zoomSlider->do_callback();
        }
        gal->mark(true);
        g->end();
        Fl_Group::current(outer);
        // The selection opens as the caller asks, even when the gallery is not valid. Validity is
        // reported by the return value.
        activeWhen(r->selectionGroup, selection);
        KorvexCorrectCTFAddHandlerToWizard();
        redrawMain();
        return gal->valid;
    };
    port.marks = []() -> std::optional<std::vector<int>> {
        KorvexGallery* gal = gallery();
        // No gallery is told apart from a gallery without marks, which gives an empty list.
        if (gal == nullptr) return std::nullopt;
        return gal->markedLocations;
    };
    port.stored = [] {
        if (loadButton != nullptr) loadButton->activate();
    };
    port.button = buttonPort(button);
    return port;
}

}  // namespace

bool KorvexCorrectCTFRun(Fl_Widget* button, const char* modeWord, bool loadOnly) {
    if (!panes() || button == nullptr || modeWord == nullptr) return false;
    // The word may carry a line end. An unknown word is turned away here, before the port is made
    // and anything on the page changes.
    const std::optional<CorrectCTFMode> mode = correctCTFModeOfWord(modeWord);
    if (!mode) return false;
    return correctCTFRun(pagePort(button), *mode, loadOnly, shellRunServices());
}

bool KorvexCorrectCTFExtractMicrographs(Fl_Widget* button, bool loadOnly) {
    if (!panes() || button == nullptr) return false;
    // The button decides the kind of copy: useAllButton takes all micrographs, any other button
    // the marked selection. A caller that is not a click must pass the button it stands for.
    return correctCTFCopyRun(pagePort(button), button == correctCTFRightBox->useAllButton, loadOnly, shellRunServices());
}

namespace {

// The radios of a stored selection: "good" wins when both keys hold "1".
void restoreSelectionRadios() {
    R* r = correctCTFRightBox;
    const CorrectCTFSelectionRadios s = correctCTFStoredSelection(projectFile);
    // With neither key holding "1" both radios end up off. The caller must have made sure that the
    // right pane exists.
    r->selectBadMicrographsButton->value(s.bad ? 1 : 0);
    r->selectGoodMicrographsButton->value(s.good ? 1 : 0);
    if (s.bad) {
        r->selectBadMicrographsButton->setonly();
        r->selectBadMicrographsButton->do_callback();
    }
    if (s.good) {
        r->selectGoodMicrographsButton->setonly();
        r->selectGoodMicrographsButton->do_callback();
    }
}

}  // namespace

// Brings a stored selection back: the radios, the output name and the marks in the gallery, then
// the copy run. The gallery must already show the half-half images, so a replay runs the page's
// results first. It fails without the image file, a readable marker file or a gallery.
bool KorvexCorrectCTFLoadExtractMicrographs(Fl_Widget*, bool loadOnly) {
    if (!panes()) return false;
    R* r = correctCTFRightBox;
    restoreSelectionRadios();
    const ProjectKeys keys(projectFile, {kFlipFinalKey, kHalfHalfKey});
    correctCTFLeftBox->outputGoodMicrographs->text(keys[kFlipFinalKey]);
    const std::string& halfHalf = keys[kHalfHalfKey];
    if (!korvexFileExists(halfHalf)) return false;
    const std::string marker = markerFileName(halfHalf);
    std::string text;
    if (const FileFault fault = readMarkerFile(marker, text); fault != FileFault::none) {
        dialogs().alert(fault == FileFault::missing ? "The marker PLT file does not exist:\n" + shownValue(marker)
                                                    : markerReadAlert(marker, fault));
        r->selectionGroup->deactivate();
        return false;
    }
    KorvexGallery* gal = gallery();
    if (gal == nullptr) {
        if (shellRunServices().popup) shellRunServices().popup("\nGallery not accessible.\n\n");
        r->selectionGroup->deactivate();
        return false;
    }
    // Replaces whatever marks the gallery had by those of the file, in file order.
    gal->markedLocations = correctCTFReadMarkers(text);
    // The present location is then set anew, through the visible counter with its callback, or
    // else by loading the images directly.
    if (gal->locationCounter != nullptr && gal->locationCounter->visible()) {
        gal->locationCounter->value(gal->location());
        gal->locationCounter->do_callback();
    } else {
        gal->loadImages(gal->location(), nullptr);
    }
    // The extract button is passed and not the widget this function received, since the pointer
    // selects the kind of copy.
    return KorvexCorrectCTFExtractMicrographs(r->extractMicrographsButton, loadOnly);
}

// The counterpart without marks: it needs neither the marker file nor the gallery, just a stored
// name of the good micrographs. The selection is closed again when that name is empty or the copy
// run fails.
bool KorvexCorrectCTFLoadUseAllMicrographs(Fl_Widget*, bool loadOnly) {
    if (!panes()) return false;
    R* r = correctCTFRightBox;
    restoreSelectionRadios();
    const std::string final = readProjectFile(projectFile, kFlipFinalKey);
    if (final.empty()) {
        r->selectionGroup->deactivate();
        return false;
    }
    correctCTFLeftBox->outputGoodMicrographs->text(final);
    const bool ok = KorvexCorrectCTFExtractMicrographs(r->useAllButton, loadOnly);
    if (!ok) r->selectionGroup->deactivate();
    return ok;
}

// ================================ the page keys ================================

void KorvexCorrectCTFMiddle::dumpToProjectFile(const char* runButtonName) {
    // A null run name is stored as an empty one. The Load button opens after the keys have been
    // written successfully.
    if (storePageKeys(projectFile, correctCTFPageKeys(correctCTFPageSettings(), runButtonName ? runButtonName : "")) &&
        loadButton != nullptr)
        loadButton->activate();
}

namespace {

CorrectCTFRestorePort restorePort(bool valuesOnly) {
    CorrectCTFRestorePort p;
    p.inputs = [](const std::string& a, const std::string& m) {
        if (correctCTFLeftBox == nullptr) return;
        correctCTFLeftBox->inputAmplitude->text(a);
        correctCTFLeftBox->inputMicrograph->text(m);
    };
    p.cls = [](const std::string& c) {
        if (correctCTFLeftBox != nullptr) correctCTFLeftBox->inputCLS->value(c.c_str());
    };
    p.mpi = [](bool on) {
        L* l = correctCTFLeftBox;
        if (l == nullptr) return;
        Fl_Round_Button* b = on ? l->mpiParallelisation : l->mpiSingleProcessor;
        // setonly does not run the callback, which opens or closes the node group, so both steps
        // are needed.
        b->setonly();
        b->do_callback(b, l);
    };
    p.mpiNodes = [](double v) {
        if (correctCTFLeftBox != nullptr) correctCTFLeftBox->mpiNodes->value(v);
    };
    // Sets the number alone and does not lay out the pane; the test-run callback uses it for its
    // label.
    p.numMovieFrames = [](std::int32_t f) {
        if (correctCTFMiddleBox != nullptr) correctCTFMiddleBox->numMovieFrames = f;
    };
    p.fileOptions = [](bool b1, bool b2, bool b3) {
        M* m = correctCTFMiddleBox;
        if (m == nullptr) return;
        Fl_Round_Button* const buttons[3] = {m->fileOptionButton_1, m->fileOptionButton_2, m->fileOptionButton_3};
        const bool on[3] = {b1, b2, b3};
        // The radios get their stored state first, then each set option is applied in turn.
        // Applying one runs setFileOption, which empties and refills the input fields and switches
        // a test off. With two options set the later one holds.
        for (int i = 0; i < 3; ++i) buttons[i]->value(on[i] ? 1 : 0);
        for (int i = 0; i < 3; ++i) {
            // The pane is compared again in each round because the callback of the round before
            // may have replaced or removed it.
            if (correctCTFMiddleBox != m || !on[i]) continue;
            buttons[i]->setonly();
            buttons[i]->do_callback(buttons[i], m);
        }
    };
    p.value = [](int index, double v) {
        M* m = correctCTFMiddleBox;
        if (m == nullptr) return;
        // The order of this array is the order of the keys 010 to 017 and must stay so: index 2,
        // for key 012, is the outer radius. An index outside 0 to 7 is ignored.
        KorvexValueInput* const fields[8] = {m->cos2x_low_freq_high_pass_half, m->innerRadiusBox, m->outerRadiusBox,
                                             m->startRadiusBox, m->endRadiusBox, m->stepSizeBox, m->astigmatismBox,
                                             m->genericEnvelopeHalfwidth};
        if (index >= 0 && index < 8) fields[index]->value(v);
    };
    p.sumFrames = [](double first, double last) {
        M* m = correctCTFMiddleBox;
        if (m == nullptr) return;
        m->sumMovieFramesCTFFirst->value(first);
        m->sumMovieFramesCTFLast->value(last);
    };
    // The callback puts both locations back to 1 and sets their ranges, so the stored locations
    // have to be set after it. It can also take the tick back when there is no amplitude file.
    p.testRun = [](bool on) {
        M* m = correctCTFMiddleBox;
        if (m == nullptr) return;
        m->testRunButton->value(on ? 1 : 0);
        if (m->testRunButton->visible()) m->testRunButton->do_callback(m->testRunButton, m);
    };
    p.testLocations = [](double a, double b) {
        M* m = correctCTFMiddleBox;
        if (m == nullptr) return;
        m->testRunLocation_1->value(a);
        m->testRunLocation_2->value(b);
    };
    (void)valuesOnly;
    return p;
}

}  // namespace

bool KorvexCorrectCTFMiddle::loadFromProjectFile(bool valuesOnly, bool mpiOnly) {
    // A full load goes through loadPage and the page's PageLoad, whose restore comes back to
    // correctCTFRestore with both flags false. A partial one calls the restore directly and starts
    // no replay.
    if (!valuesOnly && !mpiOnly) return loadPage(correctCTFPageLoad());
    return correctCTFRestore(projectFile, valuesOnly, mpiOnly, restorePort(valuesOnly)).ok;
}

const PageLoad& correctCTFPageLoad() {
    // Built at the first call and kept. The functions in it look the panes up when they run, so
    // the object stays usable after the page has been made anew.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kCorrectCTFPage;
        // Gives the stored run name back through its argument; that name is the key into the
        // replay table below.
        l.restore = [](std::string& run) {
            const CorrectCTFRestore r = correctCTFRestore(projectFile, false, false, restorePort(false));
            run = r.run;
            return r.ok;
        };
        const auto runAll = [] {
            return correctCTFMiddleBox != nullptr &&
                   KorvexCorrectCTFRun(correctCTFMiddleBox->runAllButton, "DO_IT_ALL\n", true);
        };
        l.replay["findCTF"] = [] {
            return correctCTFMiddleBox != nullptr &&
                   KorvexCorrectCTFRun(correctCTFMiddleBox->findCTFButton, "FIND_CTF\n", true);
        };
        // A stored "Correct only" run is replayed as a full one.
        l.replay["correctCTF"] = runAll;
        l.replay["runAll"] = runAll;
        l.replay["extractMicrographs"] = [runAll] {
            // The replay of the full run comes first because it builds the gallery in which the
            // marks are set. If it fails, && leaves the selection alone.
            return runAll() && KorvexCorrectCTFLoadExtractMicrographs(correctCTFMiddleBox->runAllButton, true);
        };
        l.replay["useAllMicrographs"] = [runAll] {
            return runAll() && KorvexCorrectCTFLoadUseAllMicrographs(correctCTFMiddleBox->runAllButton, true);
        };
        return l;
    }();
    return load;
}
