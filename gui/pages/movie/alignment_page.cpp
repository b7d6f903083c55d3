/*
 * Builds and drives the movie alignment page: input and output names on the left, options and run
 * buttons in the middle, result tabs on the right. The input field has specialFunction as its
 * notify widget, whose callback checks the header, shows the input and resets or restores the
 * options. Widget values travel as one MovieAlignmentSettings, gathered by
 * movieAlignmentPageSettings and put back by applyGroups. A run button hands a port of functions
 * to movieAlignmentRun, among them showRun, which fills the tabs and opens the next step. The
 * panes find one another through three global pointers, which are null while a pane does not
 * exist.
 */
#include "pages/movie/alignment_page.h"

#include "pages/common/header_store.h"
#include "pages/common/label_overruns.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/movie/movie_rules.h"
#include "pages/movie/movie_run.h"
#include "pages/movie/movie_sizes.h"
#include "pages/movie/movie_state.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/contrast_menu.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

// Set by the makers at the end of this code and set back to null by the pane's destructor. None of
// them owns its pane.
KorvexMovieAlignmentLeft* korvexMovieAlignmentLeftBox = nullptr;
KorvexMovieAlignmentMiddle* korvexMovieAlignmentMiddleBox = nullptr;
KorvexMovieAlignmentRight* korvexMovieAlignmentRightBox = nullptr;

namespace {

KorvexMovieAlignmentLeft* L() { return korvexMovieAlignmentLeftBox; }
KorvexMovieAlignmentMiddle* M() { return korvexMovieAlignmentMiddleBox; }
KorvexMovieAlignmentRight* R() { return korvexMovieAlignmentRightBox; }
// The run entry points need all three panes, since a run reads the left and middle ones and shows
// its result in the right one.
bool panes() { return L() && M() && R(); }

void redrawPage() {
    if (iWindow) iWindow->redraw();
}

// Null is ignored. FLTK keeps a child's own active flag while its group is inactive, so switching
// a group on again brings back the state each child had: a spinner that was off by itself stays
// off.
void setActive(Fl_Widget* w, bool on) {
    if (!w) return;
    if (on) {
        w->activate();
    } else {
        w->deactivate();
    }
}

Fl_Box* labelBox(int x, int y, int w, int h, const char* label, const char* tooltip = nullptr) {
    auto* b = new Fl_Box(x, y, w, h);
    // The label and the tooltip are copied, so the caller's strings need not outlive the box.
    b->copy_label(label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tooltip) b->copy_tooltip(tooltip);
    return b;
}

// A plain label box sized to its text, at most `room` wide (the field beside it begins there).
Fl_Box* fittedLabel(int x, int y, int h, const char* label, int room) {
    auto* b = new Fl_Box(x, y, 10, h);
    b->copy_label(label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    // The size is settled before the text is measured, as the width depends on it. Four pixels are
    // held back here and added again below: with a room of 60 the text gets 56, and a text that
    // measures 40 gives a box 44 wide.
    b->labelsize(fittedLabelSize(label, b->labelfont(), b->labelsize(), room - 4, h));
    int w = 0, hh = 0;
    fl_font(b->labelfont(), b->labelsize());
    fl_measure(label, w, hh, 0);
    b->size(std::min(w + 4, room), h);
    return b;
}

// A button resized to its label (plus 25 for the mark).
template <class Button>
Button* fitButton(Button* b) {
    int w = 0, h = 0;
    fl_font(b->labelfont(), b->labelsize());
    fl_measure(b->label(), w, h, 0);
    // Grows a button but never shrinks it: one made 250 wide stays so for a label of 200 and
    // becomes 285 for a label of 260.
    b->size(std::max(b->w(), w + 25), b->h());
    return b;
}

KorvexSpinner* spinnerRow(int x, int y, int w, int h, int spinnerX, int spinnerW, const char* tooltip) {
    // The last argument is the distance from the spinner's left edge to the end of the row.
    // testRunRows passes x + 10 for a row 60 wide, which gives 50.
    auto* s = new KorvexSpinner(x, y, w, h, nullptr, x + w - spinnerX);
    (void)spinnerW;
    s->spinner()->type(FL_INT_INPUT);
    s->spinner()->step(1);
    if (tooltip) s->copy_tooltip(tooltip);
    return s;
}

// Sets the value and, with it, the spinner's text (no callback).
void spinnerValue(Fl_Spinner* s, double v) { s->value(v); }

// Writes the limits and the value together, so that a rule which narrows a range and moves the
// value into it takes effect as one change. No callback runs.
void spinnerState(Fl_Spinner* s, const SpinnerState& st) {
    s->minimum(st.minimum);
    s->maximum(st.maximum);
    spinnerValue(s, st.value);
}

// A copy of the spinner's numbers, in the order value, minimum, maximum. Rules change such copies;
// the spinner itself changes only when the caller writes the result back.
SpinnerState stateOf(Fl_Spinner* s) { return {s->value(), s->minimum(), s->maximum()}; }

KorvexValueInput* valueBox(int x, int y, int w, int h, double value, double step, double lo, double hi) {
    auto* v = new KorvexValueInput(x, y, w, h);
    v->range(lo, hi);
    v->step(step);
    v->value(value);
    // The remembered previous value starts equal to the value, so that a new field does not begin
    // with two different ones.
    v->previousValue(value);
    return v;
}

// The check and radio buttons and the caption boxes under `w` whose label would run past the room
// they give it (at a large base font) take the largest smaller size that fits.
void fitPaneLabels(Fl_Widget* w) {
    // A group passes the work on to its children and its own label is left alone, so one call on a
    // pane reaches nested rows as well.
    if (Fl_Group* g = w->as_group()) {
        for (int i = 0; i < g->children(); ++i) fitPaneLabels(g->child(i));
        return;
    }
    // FLTK derives its check and round buttons from Fl_Light_Button, so one cast finds both kinds.
    // Widgets without a text are skipped, as there is nothing to fit.
    if (!w->label() || !*w->label() || (!dynamic_cast<Fl_Light_Button*>(w) && !dynamic_cast<Fl_Box*>(w))) return;
    const int room = insideLabelRoom(w);
    if (room > 0) w->labelsize(fittedLabelSize(w->label(), w->labelfont(), w->labelsize(), room, w->h()));
}

// The rows of a section's test-run choice from `y` on: one movie, a range of movies, every movie,
// the first chosen.
struct TestRunRows {
    // Plain pointers for the caller to store in its members; the widgets belong to the group that
    // was open when they were made.
    Fl_Round_Button *single, *range, *all;
    KorvexSpinner *movie, *first, *last;
};

// Makes the rows inside whichever FLTK group is open, so the caller begins a group before the call
// and ends it after. The three radio buttons must have the same parent, because setonly() clears
// only the radio buttons beside it.
TestRunRows testRunRows(int X, int y, const char* singleLabel, const char* singleTip, const char* rangeLabel,
                        const char* allLabel, int allW, const char* allTip) {
    static const char* const kRangeTip =
        "You can test the chosen parameters using a range of movies only. Please specify the wanted movies (NOT image "
        "locations).";
    static const char* const kFirstTip =
        "You can test the chosen parameters using a range of movies only. Please specify the first movie wanted (NOT "
        "image location).";
    static const char* const kLastTip =
        "You can test the chosen parameters using a range of movies only. Please specify the last movie wanted (NOT "
        "image location).";
    TestRunRows r{};
    r.single = new Fl_Radio_Round_Button(X + 25, y, 130, 20, singleLabel);
    r.single->copy_tooltip(singleTip);
    // Sets format, range and value in one place for the three spinners. The callbacks are left to
    // the caller, since the alignment and the summing section need different ones.
    const auto spinner = [&](int x, int yy, const char* tip, const char* format, double lo, double hi, double v) {
        KorvexSpinner* s = spinnerRow(x, yy, 60, 20, x + 10, 50, tip);
        s->spinner()->format(format);
        s->spinner()->range(lo, hi);
        s->spinner()->value(v);
        return s;
    };
    r.movie = spinner(X + 255, y, nullptr, "%g", 1, 2147483647, 1);
    r.range = new Fl_Radio_Round_Button(X + 25, y + 25, 130, 20, rangeLabel);
    r.range->tooltip(kRangeTip);
    // The first movie stops one below the largest int and the last movie starts at 2, so there is
    // room for a last movie above any first one.
    r.first = spinner(X + 180, y + 25, kFirstTip, "%.0f", 1, 2147483646, 1);
    auto* to = new Fl_Box(X + 245, y + 25, 15, 20, "to");
    to->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
    r.last = spinner(X + 255, y + 25, kLastTip, "%.0f", 2, 2147483647, 2);
    r.all = new Fl_Radio_Round_Button(X + 25, y + 50, allW, 20, allLabel);
    r.all->copy_tooltip(allTip);
    r.single->setonly();
    return r;
}

// Switches the button on and its radio neighbours off without running a callback. Callers that
// want the dependent widgets to follow fire the callback themselves.
void setRadio(Fl_Round_Button* b) {
    b->value(1);
    b->setonly();
}

// The third button is not needed: when neither of the first two is on, the run covers all movies.
TestRun testRunOf(Fl_Round_Button* one, Fl_Round_Button* two) {
    if (one->value()) return TestRun::single;
    if (two->value()) return TestRun::range;
    return TestRun::all;
}

}  // namespace

// ================================ the values ================================

MovieAlignmentSettings movieAlignmentPageSettings() {
    MovieAlignmentSettings s;
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    // Without both panes the caller gets the defaults of the settings type, not a mixture of
    // defaults and widget values.
    if (!l || !m) return s;
    s.inputMicrograph = l->inputMicrograph->text();
    s.alignedMoviesOutFile = l->alignedMoviesOutFile->text();
    s.inputPSpectraOutFile = l->inputPSpectraOutFile->text();
    s.alignedPSpectraOutFile = l->alignedPSpectraOutFile->text();
    s.movieSumsOutFile = l->movieSumsOutFile->text();
    s.movieSumsPSpectraOutFile = l->movieSumsPSpectraOutFile->text();
    // A pane that is not yet in a window counts as shown; otherwise it and each of its parents
    // must be visible.
    s.leftPaneShown = l->visible_r() || !l->window();
    s.mpiParallelisation = l->mpiParallelisation->value() != 0;
    s.mpiNodes = l->mpiNodes->spinner()->value();
    s.movieAlignment = m->movieAlignmentButton->value() != 0;
    s.resize = m->resizeButton->value() != 0;
    s.resizeFactor = m->summingParameterBox->value();
    s.normalization = m->normalizationOptionsButton->value() != 0;
    // One button of the pair is enough, as the other is its opposite. applyGroups turns the flag
    // back into the choice of one of the two.
    s.zeroFloatOnly = m->zeroFloatOnlyButton->value() != 0;
    s.filterReference = m->filterReferenceButton->value() != 0;
    s.lfCut = m->lfCutOffMicrographBox->value();
    s.hfCut = m->hfCutOffMicrographBox->value();
    s.maxShift = m->maxShiftBox->value();
    s.numberIterations = m->numberIterationsBox->value();
    s.overCorrection = m->overCorrectionFactorBox->value();
    s.pSpectra = m->pSpectraMovieAlignmentButton->value() != 0;
    s.alignmentTestRun = testRunOf(m->testRunAlignmentButton_1, m->testRunAlignmentButton_2);
    s.alignmentMovie = m->testRunAlignmentButton_1_Spinner_1->spinner()->value();
    s.alignmentFirstMovie = m->testRunAlignmentButton_2_Spinner_1->spinner()->value();
    s.alignmentLastMovie = m->testRunAlignmentButton_2_Spinner_2->spinner()->value();
    s.sumMovieSums = m->sumMovieSumsCheck->value() != 0;
    s.sumAllFrames = m->sumMovieSumsButton_1->value() != 0;
    s.sumFirstFrame = m->sumMovieSumsFirst->value();
    s.sumLastFrame = m->sumMovieSumsLast->value();
    s.powerSpectraSums = m->powerSpectraMovieSumsButton->value() != 0;
    s.sumTestRun = testRunOf(m->testRunSumMovieButton_1, m->testRunSumMovieButton_2);
    s.sumMovie = m->testRunSumMovieButton_1_Spinner_1->spinner()->value();
    s.sumFirstMovie = m->testRunSumMovieButton_2_Spinner_1->spinner()->value();
    s.sumLastMovie = m->testRunSumMovieButton_2_Spinner_2->spinner()->value();
    s.setParticleSize = m->setParticleSizeCheck->value() != 0;
    s.lowerSize = m->setParticleSizeLower->value();
    s.upperSize = m->setParticleSizeUpper->value();
    return s;
}

namespace {

// The values of the groups a load or a reset restores, without callbacks (spinner texts refreshed).
void applyGroups(const MovieAlignmentSettings& s, int selection) {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    if (!l || !m) return;
    // Each block is written only if the selection covers its group of keys, so restoring one
    // section leaves what the user set in the others.
    if (movieSelectionRestores(selection, MovieKeyGroup::parallel)) {
        setRadio(s.mpiParallelisation ? l->mpiParallelisation : l->mpiSingleProcessor);
        spinnerValue(l->mpiNodes->spinner(), s.mpiNodes);
    }
    if (movieSelectionRestores(selection, MovieKeyGroup::alignment)) {
        m->movieAlignmentButton->value(s.movieAlignment);
        m->resizeButton->value(s.resize);
        spinnerValue(m->summingParameterBox, s.resizeFactor);
        m->normalizationOptionsButton->value(s.normalization);
        setRadio(s.zeroFloatOnly ? m->zeroFloatOnlyButton : m->zeroFloatAndNormVarianceButton);
        m->filterReferenceButton->value(s.filterReference);
        m->lfCutOffMicrographBox->value(s.lfCut);
        m->hfCutOffMicrographBox->value(s.hfCut);
        m->maxShiftBox->value(s.maxShift);
        m->numberIterationsBox->value(s.numberIterations);
        m->overCorrectionFactorBox->value(s.overCorrection);
        m->pSpectraMovieAlignmentButton->value(s.pSpectra);
        setRadio(s.alignmentTestRun == TestRun::single  ? m->testRunAlignmentButton_1
                 : s.alignmentTestRun == TestRun::range ? m->testRunAlignmentButton_2
                                                        : m->testRunAlignmentButton_3);
        spinnerValue(m->testRunAlignmentButton_1_Spinner_1->spinner(), s.alignmentMovie);
        spinnerValue(m->testRunAlignmentButton_2_Spinner_1->spinner(), s.alignmentFirstMovie);
        spinnerValue(m->testRunAlignmentButton_2_Spinner_2->spinner(), s.alignmentLastMovie);
        // These summing options are restored with the alignment keys, although their widgets stand
        // in the lower section. A selection that covers just the summing group leaves them alone.
        m->powerSpectraMovieSumsButton->value(s.powerSpectraSums);
        setRadio(s.sumTestRun == TestRun::single  ? m->testRunSumMovieButton_1
                 : s.sumTestRun == TestRun::range ? m->testRunSumMovieButton_2
                                                  : m->testRunSumMovieButton_3);
        spinnerValue(m->testRunSumMovieButton_1_Spinner_1->spinner(), s.sumMovie);
        spinnerValue(m->testRunSumMovieButton_2_Spinner_1->spinner(), s.sumFirstMovie);
        spinnerValue(m->testRunSumMovieButton_2_Spinner_2->spinner(), s.sumLastMovie);
    }
    if (movieSelectionRestores(selection, MovieKeyGroup::summing)) {
        m->sumMovieSumsCheck->value(s.sumMovieSums);
        setRadio(s.sumAllFrames ? m->sumMovieSumsButton_1 : m->sumMovieSumsButton_2);
        m->sumMovieSumsFirst->value(s.sumFirstFrame);
        m->sumMovieSumsLast->value(s.sumLastFrame);
    }
}

// Asks for the widget's own visible flag, not that of its parents: a button on a page that is not
// shown still fires, one hidden by itself does not.
void fireUnlessHidden(Fl_Widget* w) {
    if (w && w->visible()) w->do_callback();
}

}  // namespace

namespace {

// Whether the input's header is refused: unreadable, or promising more images than its data file
// holds. The latter is named once while the pair stays the input.
bool inputRefused(const std::string& name) {
    // Kept between calls: the name of the input that last failed the image count check. A readable
    // header empties it, so the same name is checked afresh if it fails later.
    static std::string named;
    if (movieAlignmentInputHeader()) {
        named.clear();
        return false;
    }
    // The count check runs only for a name that has not already failed it. The answer is a refusal
    // either way, also when the header is unreadable for another reason.
    if (named != name && !pairHoldsItsImages(name)) named = name;
    return true;
}

}  // namespace

std::optional<InputHeader> movieAlignmentInputHeader() {
    KorvexMovieAlignmentLeft* l = L();
    const imFile* record = l ? inputFieldHeader(*l->inputMicrograph) : nullptr;
    // No pane and no header record give the same empty result, so callers treat both as "no usable
    // input".
    if (!record) return std::nullopt;
    const imFile& f = *record;
    // The words come from the header of location 1, which therefore speaks for the whole input
    // file.
    return inputHeaderOfWords([&f](int n) { return headerInt(f, 1, n); }, f.imageFileName);
}

// ================================ the left pane ================================

KorvexMovieAlignmentLeft::KorvexMovieAlignmentLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // A hidden box of no size, used purely to carry a callback.
    // KorvexMovieAlignmentAddHandlerToWizard puts it into wizardCtrlFunction, and its callback
    // then clears stored results and changes the page.
    wizardBox = new Fl_Box(X, Y, 0, 0);
    wizardBox->callback(wizardBox_cb, this);
    wizardBox->hide();
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    specialFunction = new Fl_Box(X, Y, 0, 0);
    specialFunction->callback(specialFunction_cb, this);
    specialFunction->hide();
    labelBox(X + 5, Y + 15, 100, 30, "Input micrograph file",
             "The input file is expected to contain the micrograph movie frames.");
    inputMicrograph = new KorvexInpFile(X + 5, Y + 45, 400, true, true, false);
    inputMicrograph->tooltip(
        "Please specify the name of the input micrograph file which is expected to contain the micpgraph movie "
        "frames.\n\nUse either the browse button or enter a file name in this field.");
    // Links the field to the hidden box whose callback checks and shows the input, so the field
    // needs no knowledge of the page.
    inputMicrograph->notifyWidget = specialFunction;
    inputMicrographFileButton = new FittedButton(X + 265, Y + 15, 140, 25, "Browse file");
    inputMicrographFileButton->box(FL_UP_BOX);
    inputMicrographFileButton->color(49);
    inputMicrographFileButton->tooltip("Browse for the input file which is expected to contain the micrograph movie frames.");
    // The callback data is the input field here, not the pane as for most buttons of this page;
    // inputMicrographFileButton_cb casts it accordingly.
    inputMicrographFileButton->callback(inputMicrographFileButton_cb, inputMicrograph);

    struct Out {
        MovieOutput which;
        int y;
        const char* label;
        const char* labelTip;
        const char* fieldTip;
        // The address of the pane's member, through which the loop below stores the field it has
        // made.
        KorvexOutFile** field;
    };
    // The output rows from the input field's foot (its summary line) down, 60 pixels each.
    const Out outs[] = {
        {MovieOutput::inputPSpectra, 85, "Output file - P-spectra of input micrographs",
         "This output file will contain the P-spectra of the input micrograph movie frames.\n\nNote that the name of "
         "this output file will be created automatically.",
         "This output file will contain P-spectra of the input micrograph movie frames.\n\nNote that the name of this "
         "output file will be created automatically.",
         &inputPSpectraOutFile},
        {MovieOutput::alignedMovies, 145, "Output file - aligned movies",
         "This output file will contain the aligned micrograph movie frames.\n\nNote that the name of this output "
         "file will be created automatically.",
         nullptr, &alignedMoviesOutFile},
        {MovieOutput::alignedPSpectra, 205, "Output file - P-spectra of aligned micrographs",
         "This output file will contain the P-spectra of the aligned micrograph movie frames.\n\nNote that the name "
         "of this output file will be created automatically.",
         "This output file will contain P-spectra of the aligned micrograph movie frames.\n\nNote that the name of "
         "this output file will be created automatically.",
         &alignedPSpectraOutFile},
        {MovieOutput::movieSums, 265, "Output file - movie sums",
         "This output file will contain the micrograph movie sums.\n\nNote that the name of this output file will be "
         "created automatically.",
         nullptr, &movieSumsOutFile},
        {MovieOutput::movieSumsPSpectra, 325, "Output file - P-spectra of movie sums",
         "This output file will contain the P-spectra of the movie sums.\n\nNote that the name of this output file "
         "will be created automatically.",
         "This output file will contain P-spectra of the movie sums.\n\nNote that the name of this output file will "
         "be created automatically.",
         &movieSumsPSpectraOutFile},
    };
    // The groups are 60 high and stand 60 apart, the last from 325 to 385, just above the parallel
    // section at 390. A row more would have to move that section down.
    for (const Out& o : outs) {
        auto* g = new Fl_Group(X + 5, Y + o.y, W - 10, 60);
        labelBox(X + 5, Y + o.y, 100, 30, o.label, o.labelTip);
        auto* f = new KorvexOutFile(X + 5, Y + o.y + 30, 400, 25);
        f->input->color(49);
        // A row without a tooltip for its field uses the one of its label.
        f->input->copy_tooltip(o.fieldTip ? o.fieldTip : o.labelTip);
        *o.field = f;
        g->end();
        // Indexed by the enum's value, not by the row's place on the pane, so
        // movieAlignmentButton_cb can grey a row by its MovieOutput.
        outputGroup[static_cast<int>(o.which)] = g;
    }

    parallelGroup = new Fl_Group(X + 5, Y + 390, W - 10, 60);
    mpiNodes = new KorvexSpinner(X + W - 255, Y + 420, 250, 25, "Number of nodes:", 100);
    mpiNodes->tooltip(
        "Please specify the number of processors to be used.\nNote that one process is only doing input/output. So "
        "if two nodes are available give a 3.");
    mpiNodes->spinner()->type(FL_INT_INPUT);
    mpiNodes->spinner()->format("%g");
    mpiNodes->spinner()->step(1);
    // The lowest number is 2 because one process does only input and output, and at least one more
    // must calculate. The preset 3 thus gives two that calculate.
    mpiNodes->spinner()->range(2, 100);
    mpiNodes->spinner()->value(3);
    // Inactive to match the preset "No" below; parallelRadioButton_cb switches it on with "Yes".
    mpiNodes->deactivate();
    labelBox(X + 5, Y + 390, 100, 30, "Run in parallel mode",
             "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
             "processor mode.");
    mpiParallelisation = new Fl_Radio_Round_Button(X + 5, Y + 420, 50, 25, "Yes");
    mpiParallelisation->tooltip("Calculate in MPI parallel mode.");
    mpiParallelisation->callback(parallelRadioButton_cb, this);
    mpiSingleProcessor = new Fl_Radio_Round_Button(X + 75, Y + 420, 50, 25, "No");
    mpiSingleProcessor->tooltip("Calculate in single processor mode.");
    mpiSingleProcessor->callback(parallelRadioButton_cb, this);
    mpiSingleProcessor->setonly();
    parallelGroup->end();
    end();
}

KorvexMovieAlignmentLeft::~KorvexMovieAlignmentLeft() {
    // A maker may already have put a newer pane here. Clearing the pointer without the test would
    // cut the page off from that one.
    if (korvexMovieAlignmentLeftBox == this) korvexMovieAlignmentLeftBox = nullptr;
}

void KorvexMovieAlignmentLeft::draw() {
    // True when more than single children is to be drawn again. The labels that run over their
    // boxes are drawn after the group, or the children would paint over them.
    const bool whole = (damage() & ~FL_DAMAGE_CHILD) != 0;
    Fl_Group::draw();
    drawLabelOverruns(this, whole);
}

// The callers in showRun and clearRun use the result without a test, so a new MovieOutput needs
// its case here. The null at the end is for values outside the enum.
KorvexOutFile* KorvexMovieAlignmentLeft::outputField(MovieOutput which) const {
    switch (which) {
    case MovieOutput::alignedMovies: return alignedMoviesOutFile;
    case MovieOutput::inputPSpectra: return inputPSpectraOutFile;
    case MovieOutput::alignedPSpectra: return alignedPSpectraOutFile;
    case MovieOutput::movieSums: return movieSumsOutFile;
    case MovieOutput::movieSumsPSpectra: return movieSumsPSpectraOutFile;
    }
    return nullptr;
}

int KorvexMovieAlignmentLeft::handle(int event) {
    // Both early returns end the event here. Fl_Group::handle, which passes FL_SHOW on to visible
    // children, then does not see it.
    if (event == FL_SHOW && currentPageShown()) {
        const std::string current = inputMicrograph->text();
        if (!current.empty()) {
            inputMicrograph->text(current);
            return 1;
        }
        if (!iPrefix.empty() && !projectFile.empty()) {
            // The keys are tried from the most processed input to the least: corrected, chosen,
            // imported. The first one that names an existing file wins, and a stored name whose
            // file is gone is passed over.
            for (const char* key : {"0040_MICROGRAPH_CAMERA_CORRECTED", "0030_MICROGRAPH_INPUT", "0020_MICROGRAPH_IMPORT"}) {
                if (!inputMicrograph->text().empty()) break;
                const std::string value = readProjectFile(projectFile, key);
                if (!value.empty() && korvexFileExists(value)) {
                    // Recorded before the name goes into the field, because the field's notify
                    // callback leads to korvexMovieAlignmentResetValues, which hands this key on.
                    inputMicrographName = key;
                    inputMicrograph->text(value);
                }
            }
            return 1;
        }
    }
    return Fl_Group::handle(event);
}

void KorvexMovieAlignmentLeft::inputMicrographFileButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, true, true, "");
    // Closing the browser without a choice leaves the field as it was.
    if (browser.count < 1 || browser.name.empty()) return;
    f->text(browser.name);
}

// Serves both buttons and reads their state instead of asking which one was pressed, so a load can
// fire either after setting the values.
void KorvexMovieAlignmentLeft::parallelRadioButton_cb(Fl_Widget*, void* pane) {
    auto* l = static_cast<KorvexMovieAlignmentLeft*>(pane);
    if (l->mpiParallelisation->value()) {
        l->mpiNodes->activate();
        l->mpiParallelisation->setonly();
    } else {
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
    }
}

void KorvexMovieAlignmentLeft::specialFunction_cb(Fl_Widget*, void* pane) {
    auto* l = static_cast<KorvexMovieAlignmentLeft*>(pane);
    if (l->inputMicrograph->text().empty()) return;
    // The handler of the previous input goes first. The check that follows may install it again
    // when the new input holds no movies; clearing it afterwards would lose that.
    wizardCtrlFunction = nullptr;
    korvexMovieAlignmentDisplayCheckIDAT_74();
    korvexMovieAlignmentDisplayCheckInputMicrographIDAT_75_76(nullptr);
}

void KorvexMovieAlignmentLeft::wizardBox_cb(Fl_Widget*, void* target) {
    std::string error;
    // The keys must be gone before the page changes. When they cannot be removed, the handler
    // stays installed and the user stays on the page.
    if (!removeMovieResultKeys(projectFile, error)) {
        // The stale results would preset the next pages: the page stays.
        dialogs().alert(error);
        return;
    }
    wizardCtrlFunction = nullptr;
    // The callback data is the target page's number carried in a pointer, not an address, so it
    // must never be dereferenced.
    WizardCtrl(static_cast<int>(reinterpret_cast<fl_intptr_t>(target)));
}

// ================================ the middle pane ================================

KorvexMovieAlignmentMiddle::KorvexMovieAlignmentMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    const MovieAlignmentStruct d = movieAlignmentDefaults();
    // `b` is the width of one of three buttons in a row and `third` the offset of the last. For a
    // pane 400 wide they are 120 and 275: the buttons start at 25, 150 and 275 with gaps of 5, and
    // the row ends at 395.
    const int w = W, b = (w - 40) / 3, third = (2 * (w - 40)) / 3 + 35;
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);

    movieAlignmentButton = new Fl_Check_Button(X + 5, Y + 10, 250, 20, "Movie alignment");
    movieAlignmentButton->labelfont(FL_HELVETICA_BOLD);
    movieAlignmentButton->tooltip("Click here to enable movie (frame) alignment");
    movieAlignmentButton->value(1);
    movieAlignmentButton->callback(movieAlignmentButton_cb, this);

    // Everything made until end() becomes a child, the section's run button included, so switching
    // this group off disables the whole alignment section at once. The check button above stays
    // outside, or it could not switch the section on again.
    movieAlignmentGroup = new Fl_Group(X + 5, Y + 35, w - 5, 360);
    resizeButton = new Fl_Check_Button(X + 25, Y + 35, 230, 20, "Resize (alignment only)");
    resizeButton->tooltip(
        "Click here if the micrograph movie frames are to be resized.\n\nNote that the resized images are only used "
        "during movie alignment.");
    resizeButton->callback(resizeButton_cb, this);
    resizeGroup = new Fl_Group(X + 25, Y + 55, w - 25, 20);
    resizeGroup->tooltip(
        "Please give the (integral) resize parameter to specify the new image dimensions:\n\nnew dimension = old "
        "dimension / coarse factor.");
    auto* rl = new Fl_Box(X + 45, Y + 55, w - 110, 20, "Resize parameter");
    rl->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    summingParameterBox = new CheckedSpinner(X + w - 65, Y + 55, 60, 20);   // a typo is refused
    summingParameterBox->type(FL_INT_INPUT);
    summingParameterBox->format("%.0f");
    // The range offered to the user; coarseValue_cb looks at a typed value again, as the arrows
    // alone do not decide what is entered.
    summingParameterBox->range(1, 101);
    summingParameterBox->step(1);
    summingParameterBox->value(2);
    summingParameterBox->callback(coarseValue_cb, this);
    resizeGroup->end();

    normalizationOptionsButton = fitButton(new Fl_Check_Button(X + 25, Y + 80, w - 25, 20, "Normalise micrograph frames"));
    // Fitting may have made the button wider than the pane. It starts at 25, so a limit of w - 30
    // ends it 5 pixels before the edge.
    normalizationOptionsButton->size(std::min(normalizationOptionsButton->w(), w - 30), 20);
    normalizationOptionsButton->tooltip(
        "If the input micrographs are not camera corrected it is suggested to normalize the micrographs before "
        "starting the movie alignment.\n\nThere are two options of normalization.\n\nZero float:\nThe average "
        "density of each micrograph is floated to zero.\n\nNorm variance:\nFor each micrograph the average density "
        "is floated to zero and the variance is normalised to a fixed value (10).");
    normalizationOptionsButton->callback(normalization_cb, this);
    normalizationGroup = new Fl_Group(X + 45, Y + 105, w - 45, 25);
    zeroFloatOnlyButton = new Fl_Radio_Round_Button(X + 45, Y + 105, w / 2 - 45, 25, "Zero float");
    zeroFloatOnlyButton->tooltip("The average density of each micrograph is floated to zero.");
    zeroFloatOnlyButton->callback(normalizationOptions_cb, this);
    zeroFloatAndNormVarianceButton = new Fl_Radio_Round_Button(X + w / 2, Y + 105, w / 2 - 5, 25, "Norm Variance");
    zeroFloatAndNormVarianceButton->tooltip(
        "For each micrograph the average density is floated to zero and the variance is normalised to a fixed value "
        "(10).");
    zeroFloatAndNormVarianceButton->callback(normalizationOptions_cb, this);
    zeroFloatOnlyButton->setonly();
    normalizationGroup->end();
    // Goes with the check button above, which starts off. No callback runs while the pane is
    // built, so the two are matched by hand.
    normalizationGroup->deactivate();

    filterReferenceButton = new Fl_Check_Button(X + 25, Y + 130, 250, 20, "Filter references");
    filterReferenceButton->tooltip(
        "Click here if the references are to be band-pass filtered.\n\nThis option is helpful to remove the "
        "influence of noise and of low-resolution background during the alignment.");
    // Starts on, and the group with the cut values is therefore left active.
    filterReferenceButton->value(1);
    filterReferenceButton->callback(filterReferenceButton_cb, this);
    filterGroup = new Fl_Group(X + 25, Y + 155, w - 25, 25);
    auto* lfRow = new Fl_Group(X + 45, Y + 155, w / 2 - 30, 20);
    lfRow->tooltip(
        "The references will be band-pass filtered. This filter will reduce the influence of unimportant or "
        "disturbing spatial frequencies.\n\nFor example the very low spatial frequencies may often be strongly "
        "suppressed because they only describe unwanted low-resolution background.\n\nThe low frequency cut is "
        "associated with a high-pass Gaussian filter which will gradually cut off spatial frequencies lower than the "
        "cut value you have to specify here.");
    // The room is the gap between the label's start at 45 and the field's at w / 2 - 60. For a
    // pane 400 wide that is 95 pixels.
    fittedLabel(X + 45, Y + 155, 20, "LF cut", w / 2 - 60 - 45);
    lfCutOffMicrographBox = valueBox(X + w / 2 - 60, Y + 155, 60, 20, d.lfCut, 0.0001, 0, 1000);
    lfCutOffMicrographBox->callback(valueBox_cb, this);
    lfRow->end();
    auto* hfRow = new Fl_Group(X + w / 2, Y + 155, w / 2, 20);
    hfRow->tooltip(
        "The references will be band-pass filtered. This filter will reduce the influence of unimportant or "
        "disturbing spatial frequencies. \n\nFor example, noise is described by high frequencies.\n\nThe high "
        "frequency cut is associated with a low-pass Gaussian filter which will gradually cut off spatial frequencies "
        "higher than the cut value you have to specify here.");
    fittedLabel(X + w / 2 + 15, Y + 155, 20, "HF cut", w / 2 - 80);
    hfCutOffMicrographBox = valueBox(X + w - 65, Y + 155, 60, 20, d.hfCutBp, 0.0001, 0, 1000);
    hfCutOffMicrographBox->callback(valueBox_cb, this);
    hfRow->end();
    filterGroup->end();

    // Fields of four decimals: their text in the size at which a shift of 100 pixels shows whole.
    const auto fourDecimals = [](KorvexValueInput* v) {
        v->textsize(fittedLabelSize("100.0000", v->textfont(), v->textsize(), v->w() - 6, v->h()));
    };
    fourDecimals(lfCutOffMicrographBox);
    fourDecimals(hfCutOffMicrographBox);

    // Leaves its group open on return: the value field the caller makes next becomes part of the
    // row, until the caller ends it. FLTK shows a parent's tooltip for a child that has none, so
    // the text given here serves the field too.
    const auto valueRow = [&](int y, const char* label, const char* tooltip) {
        auto* row = new Fl_Group(X + 25, Y + y, w - 25, 20);
        row->tooltip(tooltip);
        fittedLabel(X + 25, Y + y, 20, label, w - 65 - 25);
        return row;
    };
    // The variable is used again for each of the three rows; the earlier groups stay children of
    // the pane.
    Fl_Group* row = valueRow(185, "Maximal shift",
                             "Please specify the maximal shift during the alignment.\n\nThis parameter is useful to "
                             "avoid that micrograph motifs are moved out of the image.");
    maxShiftBox = valueBox(X + w - 65, Y + 185, 60, 20, d.shiftMaxAlign, 0.0001, 0, 1000);
    maxShiftBox->callback(valueBox_cb, this);
    fourDecimals(maxShiftBox);
    row->end();
    row = valueRow(210, "Over correction factor",
                   "Applying an overcorrection factor can speed up the alignment of the movie frames.\n\nOvercorrection "
                   "factors lie between 0 and 0.9. An overcorrection factor of 0 means that no overcorrection is "
                   "wanted.");
    overCorrectionFactorBox = valueBox(X + w - 65, Y + 210, 60, 20, d.overCorrect, 0.01, 0, 1);
    row->end();
    row = valueRow(235, "Number of iterations",
                   "The 'direct alignment' method used here is an iterative process of translational and rotational "
                   "alignment.\n\nPlease give the number of iterations wanted.");
    // Step 1 and a minimum of 1 keep this to whole numbers and to at least one round of alignment
    // when the value is changed in steps.
    numberIterationsBox = valueBox(X + w - 65, Y + 235, 60, 20, d.maxIterationRefLoop, 1, 1, 1000);
    row->end();

    auto* ps = new Fl_Group(X + 25, Y + 260, w - 25, 25);
    pSpectraMovieAlignmentButton = new Fl_Check_Button(X + 25, Y + 260, 270, 20, "Create P-spectra to check results");
    pSpectraMovieAlignmentButton->tooltip(
        "If wanted P-spectra of the input and the movie aligned micrographs will be created. Comparing both spectra "
        "can show you if the movie alignment was performed successfully or not.");
    pSpectraMovieAlignmentButton->value(1);
    pSpectraMovieAlignmentButton->callback(pSpectraMovieAlignmentButton_cb, this);
    ps->end();

    testRunAlignmentGroup = new Fl_Group(X + 25, Y + 290, w - 25, 70);
    const TestRunRows a = testRunRows(
        X, Y + 290, "Test run on input movie",
        "You can test the chosen parameters using a single movie. Please specify the wanted movie (NOT image "
        "location).",
        "Run for input movies", "Run for all movies/micrographs", 150, "Run the movie alignment for all movies.");
    testRunAlignmentButton_1 = a.single;
    testRunAlignmentButton_1_Spinner_1 = a.movie;
    testRunAlignmentButton_2 = a.range;
    testRunAlignmentButton_2_Spinner_1 = a.first;
    testRunAlignmentButton_2_Spinner_2 = a.last;
    testRunAlignmentButton_3 = a.all;
    // Buttons and spinners share one callback, because a change of either kind alters which movies
    // are tested, and with it the display, the summing range and the parallel section.
    for (Fl_Widget* wd : {static_cast<Fl_Widget*>(a.single), static_cast<Fl_Widget*>(a.range),
                          static_cast<Fl_Widget*>(a.all), static_cast<Fl_Widget*>(a.movie->spinner()),
                          static_cast<Fl_Widget*>(a.first->spinner()), static_cast<Fl_Widget*>(a.last->spinner())})
        wd->callback(testRunAlignmentSpinner_cb, this);
    testRunAlignmentGroup->end();

    automaticAlignmentButton = new FittedButton(X + 25, Y + 370, b, 25, "Automatic");
    automaticAlignmentButton->tooltip("All values will be reset to the values in automatic mode.");
    // Both reset buttons use this callback, which tells them apart by the widget it receives.
    automaticAlignmentButton->callback(resetMovieAlignmentValues_cb, this);
    defaultAlignmentButton = new FittedButton(X + b + 30, Y + 370, b, 25, "Default");
    defaultAlignmentButton->tooltip(
        "All values will be reset to the default values, which are your values used in the previous Run.");
    defaultAlignmentButton->callback(resetMovieAlignmentValues_cb, this);
    runAlignmentButton = new FittedButton(X + third, Y + 370, b, 25, "Run");
    runAlignmentButton->tooltip("Run the movie alignment.");
    runAlignmentButton->callback(runAlignmentButton_cb, this);
    movieAlignmentGroup->end();

    sumMovieSumsCheck = new Fl_Check_Button(X + 5, Y + 410, 250, 20, "Sum aligned movie frames");
    sumMovieSumsCheck->labelfont(FL_HELVETICA_BOLD);
    sumMovieSumsCheck->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    sumMovieSumsCheck->tooltip(
        "The aligned frames can be summed here (within each movie).\n\nNote:\nIf the particle size is not yet "
        "specified the movie sums will always be calculated so that the particle size can better be determined "
        "(Refer to: 'Set typical particle size').\n\nNote:\nIf the particle size is already specified the movie sum "
        "is usually NOT calculated here but after 'Prepare CTF Correction'.");
    // Off to begin with, and the group below is deactivated at its end to agree with it.
    sumMovieSumsCheck->value(0);
    sumMovieSumsCheck->callback(sumMovieSumsCheck_cb, this);

    sumMovieSumsGroup = new Fl_Group(X + 5, Y + 440, w - 5, 165);
    sumMovieSumsButton_1 = new Fl_Radio_Round_Button(X + 25, Y + 440, 50, 20, "All");
    sumMovieSumsButton_1->tooltip("All frames within a movie will be summed.");
    sumMovieSumsButton_1->callback(sumMovieSumsButtons_cb, this);
    sumMovieSumsButton_2 = new Fl_Radio_Round_Button(X + 120, Y + 440, 100, 20, "Use frames");
    sumMovieSumsButton_2->tooltip("Only a range of frames within each movie will be used to create the movie sums.");
    sumMovieSumsButton_2->callback(sumMovieSumsButtons_cb, this);
    sumMovieSumsButton_1->setonly();
    sumMovieSumsFirst = new KeptValueInput(X + 215, Y + 440, 40, 20);   // a typo is refused
    sumMovieSumsFirst->tooltip(
        "Only a range of frames within each movie will be used to create the movie sums.\n\nHere please specify the "
        "number of the first frame to be used for summing.");
    auto* to3 = new Fl_Box(X + 255, Y + 440, 20, 20, "to");
    to3->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
    sumMovieSumsLast = new KeptValueInput(X + 275, Y + 440, 40, 20);
    sumMovieSumsLast->tooltip(
        "Only a range of frames within each movie will be used to create the movie sums.\n\nHere please specify the "
        "number of the last frame to be used for summing.");
    // Names for the messages about the fields, not drawn.
    sumMovieSumsFirst->label("First frame to sum");
    sumMovieSumsLast->label("Last frame to sum");
    // The range is 1 to 1 until an input is known; korvexMovieAlignmentResetValues then raises the
    // maximum. The fields start inactive because "All" is chosen above.
    for (Fl_Value_Input* v : {sumMovieSumsFirst, sumMovieSumsLast}) {
        v->labeltype(FL_NO_LABEL);
        v->value(1);
        v->minimum(1);
        v->maximum(1);
        v->step(1);
        v->callback(sumMovieSums_cb, this);
        v->deactivate();
    }
    auto* pw = new Fl_Group(X + 25, Y + 470, w - 25, 25);
    powerSpectraMovieSumsButton = new Fl_Check_Button(X + 25, Y + 470, 270, 20, "Create Power-spectra to check results");
    powerSpectraMovieSumsButton->tooltip(
        "If wanted Power-spectra of frames used to create the movie sums will will be created.\n\nChecking these "
        "Power spectra can help to decide which movie frames are to be summed.");
    powerSpectraMovieSumsButton->value(1);
    powerSpectraMovieSumsButton->callback(powerSpectraMovieSumsButton_cb, this);
    pw->end();

    // The rows need a group of their own: were they children of sumMovieSumsGroup, choosing a test
    // run would also clear "All" or "Use frames", which are radio buttons too.
    testRunSumMovieGroup = new Fl_Group(X + 5, Y + 500, w - 5, 70);
    const TestRunRows t = testRunRows(
        X, Y + 500, "Test run on aligned movie",
        "You can test the number of frames to be summed using a single movies only. Please specify the wanted movies "
        "(NOT image locations).",
        "Run for aligned movies", "Run for all aligned movies/micrographs", 130, "Sum the movie frames within all movies.");
    testRunSumMovieButton_1 = t.single;
    testRunSumMovieButton_1_Spinner_1 = t.movie;
    testRunSumMovieButton_2 = t.range;
    testRunSumMovieButton_2_Spinner_1 = t.first;
    testRunSumMovieButton_2_Spinner_2 = t.last;
    testRunSumMovieButton_3 = t.all;
    // Just the spinners call the rules here. A change of the radio buttons alone leaves the ranges
    // as they are.
    for (KorvexSpinner* sp : {t.movie, t.first, t.last}) sp->spinner()->callback(testRunSumMovieSpinner_cb, this);
    testRunSumMovieGroup->end();

    automaticSumMovieButton = new FittedButton(X + 25, Y + 580, b, 25, "Automatic");
    automaticSumMovieButton->tooltip("All values will be reset to the values in automatic mode.");
    automaticSumMovieButton->callback(resetSumMovieValues_cb, this);
    defaultSumMovieButton = new FittedButton(X + b + 30, Y + 580, b, 25, "Default");
    defaultSumMovieButton->tooltip(
        "All values will be reset to the default values, which are your values used in the previous Run.");
    defaultSumMovieButton->callback(resetSumMovieValues_cb, this);
    runSumMovieButton = new FittedButton(X + third, Y + 580, b, 25, "Run");
    runSumMovieButton->tooltip("Create the movie sum(s) only.");
    runSumMovieButton->callback(runSumMovieButton_cb, this);
    // There is nothing to sum before an alignment has been shown. showRun switches the button on
    // after one, and the two section switches may do so as well.
    runSumMovieButton->deactivate();
    sumMovieSumsGroup->end();
    sumMovieSumsGroup->deactivate();

    movieAlignmentReturnButton = new FittedButton(X + 5, Y + 620, w - 10, 25, "Run");
    movieAlignmentReturnButton->tooltip("Run the 'Movie Alignment' calculations using all specified parameters and options.");
    movieAlignmentReturnButton->callback(movieAlignmentReturnButton_cb, this);

    setParticleSizeGroup = new Fl_Group(X + 5, Y + 660, w - 10, 100);
    setParticleSizeCheck = new Fl_Check_Button(X + 5, Y + 660, w - 10, 20, "Set typical particle size");
    setParticleSizeCheck->labelfont(FL_HELVETICA_BOLD);
    setParticleSizeCheck->tooltip(
        "Usually the particle size is set on the 'Project' site.\n\nBut may be, you could not visualise any particle "
        "in the non-aligned movies. So you have the possibility to set the size here.");
    setParticleSizeCheck->value(1);
    setParticleSizeCheck->callback(setParticleSizeCheck_cb, this);
    setParticleSizeSizesGroup = new Fl_Group(X + 5, Y + 685, w - 10, 55);
    auto* lower = new Fl_Group(X + 25, Y + 685, w / 2 - 25, 20);
    lower->tooltip(
        "The typical lower size of your particles.\n\nEither give the size by typing the value or by using the "
        "cursor in the display window.\n\nDouble click into the size box, move the cursor to the centre of the object "
        "of interest and press the left mouse button. Keep it pressed until the red circle has the wanted size. The "
        "diameter of the circle is the size specified.");
    fittedLabel(X + 25, Y + 685, 20, "Lower size", w / 2 - 60 - 25);
    // Starts at 0, below the field's own minimum of 1. Zero stands for "not given" and is what
    // setParticleSizeCheck_cb tests for.
    setParticleSizeLower = valueBox(X + w / 2 - 60, Y + 685, 60, 20, 0, 1, 1, 10000);
    lower->end();
    auto* upper = new Fl_Group(X + w / 2 + 15, Y + 685, w / 2 - 15, 20);
    upper->tooltip(
        "The typical upper size of your particles.\n\nEither specify the size by typing the value or by using the "
        "cursor in the display window.\n\nDouble click into the size box, move the cursor to the centre of the object "
        "of interest and press the left mouse button. Keep it pressed until the red circle has the wanted size. The "
        "diameter of the circle is the size specified.");
    fittedLabel(X + w / 2 + 15, Y + 685, 20, "Upper size", w / 2 - 80);
    setParticleSizeUpper = valueBox(X + w - 65, Y + 685, 60, 20, 0, 1, 1, 10000);
    upper->end();
    for (KorvexValueInput* v : {setParticleSizeLower, setParticleSizeUpper}) {
        v->measuring(true);
        v->secondCallback(setParticleSize_cb, this);
        // A circle drawn in a display gives its diameter through the field's own callback.
        v->callback(setParticleSize_cb, this);
    }
    setParticleSizeButton = new FittedButton(X + 25, Y + 710, w - 30, 25, "Store values in header file");
    setParticleSizeButton->tooltip(
        "Press this button to store the given size values in the header of the output images. They are needed in the "
        "subsequent image processing.");
    setParticleSizeButton->callback(setParticleSizeButton_cb, this);
    setParticleSizeSizesGroup->end();
    setParticleSizeGroup->end();
    // Off until a summing run has been shown, since the sizes are stored in the headers of the
    // output images.
    setParticleSizeGroup->deactivate();
    end();
    // Comes last because it walks the finished tree of children; a widget added after it would
    // keep its label size.
    fitPaneLabels(this);
}

KorvexMovieAlignmentMiddle::~KorvexMovieAlignmentMiddle() {
    if (korvexMovieAlignmentMiddleBox == this) korvexMovieAlignmentMiddleBox = nullptr;
}

int KorvexMovieAlignmentMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        // Done on each show, not just the first, so that the Load button acts for the page the
        // user is looking at.
        bindPageLoad(movieAlignmentPageLoad());
        // The stored values are brought in once. On later visits the widgets keep what the user
        // left in them.
        if (firstShow) {
            firstShow = false;
            korvexMovieAlignmentResetValues(true, 3);
            korvexMovieAlignmentDisplayCheckInputMicrographIDAT_75_76(nullptr);
            if (L()) L()->movieSumsOutFile->text("");
            // Follows the reset, because the rule for the parallel section depends on the
            // alignment switch and the test-run choice that a restore may have changed.
            korvexMovieAlignmentCheckParallel();
        }
    }
    return Fl_Group::handle(event);
}

// Applies the summing ranges as if a spinner had been turned. Which spinner fires is of no matter:
// the callback ignores the widget and reads all three.
void KorvexMovieAlignmentMiddle::summingRules() {
    Fl_Spinner* s = testRunSumMovieButton_1_Spinner_1->spinner();
    s->do_callback(s, this);
}

namespace {

// Sums and sizes made with other options no longer fit.
void invalidate(KorvexMovieAlignmentMiddle* m) {
    // Both steps stay off until showRun reports a good run, so a sum cannot be started on its own
    // from frames aligned with other options.
    m->runSumMovieButton->deactivate();
    m->setParticleSizeGroup->deactivate();
}

// The label depends on both section switches, so the functions that change either of them call
// this after they have done so.
void returnLabel(KorvexMovieAlignmentMiddle* m) {
    m->movieAlignmentReturnButton->copy_label(
        returnButtonLabel(m->movieAlignmentButton->value() != 0, m->sumMovieSumsCheck->value() != 0));
    m->movieAlignmentReturnButton->redraw();
}

KorvexMovieAlignmentMiddle* pane(void* p) { return static_cast<KorvexMovieAlignmentMiddle*>(p); }

}  // namespace

void KorvexMovieAlignmentMiddle::resizeButton_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    setActive(m->resizeGroup, m->resizeButton->value() != 0);
    invalidate(m);
    // The cut values depend on the image size, so turning the resize on or off works them out
    // again. This reads the button's new state.
    korvexMovieAlignmentAdjustFilterValues();
}

void KorvexMovieAlignmentMiddle::normalization_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    invalidate(m);
    setActive(m->normalizationGroup, m->normalizationOptionsButton->value() != 0);
}

void KorvexMovieAlignmentMiddle::normalizationOptions_cb(Fl_Widget*, void* p) { invalidate(pane(p)); }

void KorvexMovieAlignmentMiddle::filterReferenceButton_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    invalidate(m);
    setActive(m->filterGroup, m->filterReferenceButton->value() != 0);
}

// A new cut value or maximal shift has no further effect when it is entered; it is picked up when
// a run collects the page's values.
void KorvexMovieAlignmentMiddle::valueBox_cb(Fl_Widget*, void*) {}

void KorvexMovieAlignmentMiddle::pSpectraMovieAlignmentButton_cb(Fl_Widget*, void* p) { invalidate(pane(p)); }

void KorvexMovieAlignmentMiddle::powerSpectraMovieSumsButton_cb(Fl_Widget*, void* p) {
    // Closes the size form but, unlike invalidate, leaves the summing button alone: this option
    // concerns the sums and not the aligned frames they are made from.
    pane(p)->setParticleSizeGroup->deactivate();
}

// Also fired by a restore or a reset, whichever of the two buttons is on, as it decides from the
// state of "All" and not from its widget.
void KorvexMovieAlignmentMiddle::sumMovieSumsButtons_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    const bool all = m->sumMovieSumsButton_1->value() != 0;
    setActive(m->sumMovieSumsFirst, !all);
    setActive(m->sumMovieSumsLast, !all);
    sumMovieSums_cb(nullptr, p);
}

void KorvexMovieAlignmentMiddle::sumMovieSums_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    double last = m->sumMovieSumsLast->value();
    // The first frame is passed as a plain value, so only the last one can be changed here. It is
    // written back just when it differs.
    settleFramePair(m->sumMovieSumsFirst->value(), last);
    if (last != m->sumMovieSumsLast->value()) m->sumMovieSumsLast->value(last);
}

void KorvexMovieAlignmentMiddle::sumMovieSumsCheck_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    KorvexMovieAlignmentLeft* l = L();
    // Without an input file the check mark moves but nothing else follows it.
    if (!l || l->inputMicrograph->text().empty() || !korvexFileExists(l->inputMicrograph->text())) return;
    // False means that the header could be read and holds no particle sizes. The sums are then
    // needed to find the size, so the user is told and the switch goes back on before its state is
    // used below.
    if (!korvexMovieAlignmentDisplayCheckInputMicrographIDAT_75_76(nullptr)) {
        dialogs().alert(kSumSwitchWarning);
        m->sumMovieSumsCheck->value(1);
    }
    // The name shown belongs to sums made under the former setting.
    l->movieSumsOutFile->text("");
    const SummingSwitch s = summingSwitchOf(m->sumMovieSumsCheck->value() != 0, m->movieAlignmentButton->value() != 0);
    setActive(m->sumMovieSumsGroup, s.summingGroupActive);
    // An empty optional means that the rule has no opinion, and the button keeps its state. Only a
    // value that is present is applied.
    if (s.returnActive) setActive(m->movieAlignmentReturnButton, *s.returnActive);
    if (s.runSumActive) setActive(m->runSumMovieButton, *s.runSumActive);
    returnLabel(m);
}

void KorvexMovieAlignmentMiddle::movieAlignmentButton_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    // Read once, so that the group, the output rows and the buttons all follow the same state.
    const bool on = m->movieAlignmentButton->value() != 0;
    const AlignmentSwitch a = alignmentSwitchOf(on, m->sumMovieSumsCheck->value() != 0);
    setActive(m->movieAlignmentGroup, a.alignmentGroupActive);
    if (KorvexMovieAlignmentLeft* l = L())
        for (MovieOutput o : {MovieOutput::alignedMovies, MovieOutput::inputPSpectra, MovieOutput::alignedPSpectra})
            setActive(l->outputGroup[static_cast<int>(o)], a.alignmentGroupActive);
    if (a.runSumActive) setActive(m->runSumMovieButton, *a.runSumActive);
    if (a.returnActive) setActive(m->movieAlignmentReturnButton, *a.returnActive);
    m->setParticleSizeGroup->deactivate();
    korvexMovieAlignmentCheckParallel();
    // The end of the summing range goes back to its starting value of 2 before the rules run, so
    // they work from there and not from a range that suited the former setting.
    spinnerValue(m->testRunSumMovieButton_2_Spinner_2->spinner(), 2);
    m->summingRules();
    returnLabel(m);
    redrawPage();
}

void KorvexMovieAlignmentMiddle::coarseValue_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    Fl_Spinner* s = m->summingParameterBox;
    // A corrected value is entered by firing this same callback again, and the outer call ends
    // there. The second pass finds nothing to correct and does the rest once. That needs
    // coarseValueCorrection to accept its own results, or the calls would not end.
    if (const auto corrected = coarseValueCorrection(s->value(), s->minimum(), s->maximum())) {
        spinnerValue(s, *corrected);
        s->do_callback(s, p);
        return;
    }
    invalidate(m);
    korvexMovieAlignmentAdjustFilterValues();
}

void KorvexMovieAlignmentMiddle::testRunAlignmentSpinner_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    // Works on a copy and writes back the value alone; the spinner's limits stay. The last movie
    // is passed as a temporary, so just the first one can give way.
    SpinnerState first = stateOf(m->testRunAlignmentButton_2_Spinner_1->spinner());
    settleRange(first, stateOf(m->testRunAlignmentButton_2_Spinner_2->spinner()));
    spinnerValue(m->testRunAlignmentButton_2_Spinner_1->spinner(), first.value);
    spinnerValue(m->testRunSumMovieButton_2_Spinner_2->spinner(), 2);
    m->summingRules();
    // After the spinners are settled, so that the display shows the final range. Results of other
    // movies are put away by the same call.
    korvexMovieAlignmentRefreshDisplay();
    korvexMovieAlignmentCheckParallel();
}

void KorvexMovieAlignmentMiddle::testRunSumMovieSpinner_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    // The three states go through the rules together, since the limits of one depend on the
    // others, and are written back afterwards in one go.
    SumSpinners s{stateOf(m->testRunSumMovieButton_1_Spinner_1->spinner()),
                  stateOf(m->testRunSumMovieButton_2_Spinner_1->spinner()),
                  stateOf(m->testRunSumMovieButton_2_Spinner_2->spinner())};
    // What can be summed depends on what gets aligned, so the rules also receive the alignment
    // switch, its test-run choice and range, and the highest movie number.
    sumTestRunRules(s, m->movieAlignmentButton->value() != 0,
                    testRunOf(m->testRunAlignmentButton_1, m->testRunAlignmentButton_2),
                    m->testRunAlignmentButton_2_Spinner_1->spinner()->value(),
                    m->testRunAlignmentButton_2_Spinner_2->spinner()->value(),
                    m->testRunAlignmentButton_1_Spinner_1->spinner()->maximum());
    spinnerState(m->testRunSumMovieButton_1_Spinner_1->spinner(), s.movie);
    spinnerState(m->testRunSumMovieButton_2_Spinner_1->spinner(), s.first);
    spinnerState(m->testRunSumMovieButton_2_Spinner_2->spinner(), s.last);
}

void KorvexMovieAlignmentMiddle::resetMovieAlignmentValues_cb(Fl_Widget* w, void* p) {
    auto* m = pane(p);
    m->setParticleSizeGroup->deactivate();
    // "Default" gives true, the values stored in the project, and "Automatic" gives false. The 1
    // limits the reset to the alignment section.
    korvexMovieAlignmentResetValues(w != m->automaticAlignmentButton, 1);
}

void KorvexMovieAlignmentMiddle::resetSumMovieValues_cb(Fl_Widget* w, void* p) {
    auto* m = pane(p);
    m->setParticleSizeGroup->deactivate();
    // As for the alignment section, with 2 for the summing section.
    korvexMovieAlignmentResetValues(w != m->automaticSumMovieButton, 2);
}

void KorvexMovieAlignmentMiddle::runAlignmentButton_cb(Fl_Widget* w, void* p) {
    // The first argument is the button pressed and the second names the section to run. They are
    // the same here and differ when the large run button starts the work.
    korvexMovieAlignmentRunMovieAlignment(w, pane(p)->runAlignmentButton, false);
}

void KorvexMovieAlignmentMiddle::runSumMovieButton_cb(Fl_Widget* w, void* p) {
    korvexMovieAlignmentRunMovieAlignment(w, pane(p)->runSumMovieButton, false);
}

namespace {

// The upper size raised to the lower one when it is below it.
void settleUpperSize(KorvexMovieAlignmentMiddle* m) {
    double upper = m->setParticleSizeUpper->value();
    settleSizes(m->setParticleSizeLower->value(), upper);
    // Written only on a change, so a field that already agrees is not touched.
    if (upper != m->setParticleSizeUpper->value()) m->setParticleSizeUpper->value(upper);
}

// Whether the upper size field is being typed into: it has the keyboard focus and the event is a
// key (other than Enter, which commits the value) or a paste.
bool typingUpperSize(KorvexMovieAlignmentMiddle* m) {
    if (Fl::focus() != &m->setParticleSizeUpper->input) return false;
    const int e = Fl::event();
    if (e == FL_PASTE) return true;
    // Any other event, such as a mouse release or the loss of the focus, counts as finished
    // typing, and the size is then settled.
    if (e != FL_KEYBOARD && e != FL_KEYUP) return false;
    return Fl::event_key() != FL_Enter && Fl::event_key() != FL_KP_Enter;
}

}  // namespace

void KorvexMovieAlignmentMiddle::setParticleSize_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    // While the upper size is typed, every change passes on the digits so far (the 4 of 40, or the
    // 2 left of 20 by a backspace): raising those to the lower size would rewrite the text under
    // the user's cursor. The upper size follows the lower one when its field is left, Enter is
    // pressed, the lower size changes or a size is drawn.
    if (typingUpperSize(m)) return;
    settleUpperSize(m);
}

void KorvexMovieAlignmentMiddle::setParticleSizeCheck_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    // A size of 0 means not given. The mark is forced back on, so the fields stay open until both
    // sizes are there.
    if (m->setParticleSizeLower->value() == 0 || m->setParticleSizeUpper->value() == 0) {
        dialogs().alert(kSizesMissingWarning);
        m->setParticleSizeCheck->value(1);
    }
    setActive(m->setParticleSizeSizesGroup, m->setParticleSizeCheck->value() != 0);
}

void KorvexMovieAlignmentMiddle::setParticleSizeButton_cb(Fl_Widget*, void* p) {
    auto* m = pane(p);
    KorvexMovieAlignmentLeft* l = L();
    if (!l) return;
    settleUpperSize(m);  // the sizes stored never have the upper one below the lower one
    std::string error;
    if (!storeParticleSizes({l->inputMicrograph->text(), l->alignedMoviesOutFile->text(), l->movieSumsOutFile->text()},
                            m->setParticleSizeLower->value(), m->setParticleSizeUpper->value(), error)) {
        dialogs().alert(error);
        // With a size missing, the box is ticked again to show that sizes are still wanted; other
        // errors leave it as it is.
        if (error == kSizesZeroError) m->setParticleSizeCheck->value(1);
        return;
    }
    // Takes back the block that korvexMovieAlignmentCheckInputFileIDAT_75_76 sets when the input's
    // header holds no sizes. It comes after the error return, so a failed store does not lift it.
    wizardCtrlCancel = false;
    m->dumpSetParticleSizeToProjectFile(kSetParticleSizeRunName);
}

// ================================ the page keys ================================

bool KorvexMovieAlignmentMiddle::dumpToProjectFile(const std::string& runButtonName) {
    const bool ok = storePageKeys(projectFile, movieAlignmentPageKeys(movieAlignmentPageSettings(), WizardChild, runButtonName));
    // Load becomes available once there is something stored to load; a failed store leaves the
    // button as it was.
    if (ok && loadButton) loadButton->activate();
    return ok;
}

bool KorvexMovieAlignmentMiddle::dumpSetParticleSizeToProjectFile(const std::string& runButtonName) {
    // The place of the page's run name in the project file goes into the numbering of the size
    // entries, so it must be looked up before they are stored.
    const int ordinal = indexProjectFile(projectFile, "runButtonName", WizardChild);
    const bool ok = storePageKeys(
        projectFile, particleSizePageKeys(movieAlignmentPageSettings(), WizardChild, ordinal, runButtonName));
    if (ok && loadButton) loadButton->activate();
    return ok;
}

bool KorvexMovieAlignmentMiddle::loadParticleSize() {
    // Starts from the widgets' values, so an entry that is not read leaves its field unchanged.
    MovieAlignmentSettings s = movieAlignmentPageSettings();
    const bool ok = readParticleSizeEntries(projectFile, WizardChild, s);
    // The fields are filled even when reading stopped early; the result then tells the caller that
    // the load is incomplete.
    setParticleSizeCheck->value(s.setParticleSize);
    setParticleSizeLower->value(s.lowerSize);
    setParticleSizeUpper->value(s.upperSize);
    if (!ok) return false;
    if (setParticleSizeCheck->value()) {
        // The callback opens the size fields and warns when one of the restored sizes is 0.
        setParticleSizeCheck->do_callback();
        wizardCtrlCancel = false;
    }
    return true;
}

// Restores the page's values and, for a full load, shows the stored results by replaying the runs
// without starting a program. Load passes 0; the resets pass 1, 2 or 3 and the parallel check
// passes 4, which restore their part and replay nothing.
bool KorvexMovieAlignmentMiddle::loadFromProjectFile(int selection) {
    KorvexMovieAlignmentLeft* l = L();
    if (!l) return false;
    MovieAlignmentSettings s = movieAlignmentPageSettings();
    const MovieLoad load = readMovieAlignmentPageEntries(projectFile, WizardChild, selection, s);
    // Stopped at the first entry: nothing was read, so no widget is touched.
    if (load.failedAt == 0) return false;
    // Numbers outside 1 to 4 mean the whole page, the input's name and the stored runs included.
    const bool full = selection < 1 || selection > 4;
    // The values read (up to a stop) in key order, then the callbacks of the buttons restored.
    if (full && s.inputMicrograph != l->inputMicrograph->text() && (load.ok || load.failedAt > 1))
        l->inputMicrograph->text(s.inputMicrograph);
    // All values are in place before the first callback fires, because the callbacks read other
    // widgets than their own.
    applyGroups(s, selection);
    // Whether the entry was read. If reading stopped at 10, reached(9) holds and reached(10) does
    // not, so the callbacks of entries that never arrived are not fired.
    const auto reached = [&](int ordinal) { return load.ok || load.failedAt > ordinal; };
    if (movieSelectionRestores(selection, MovieKeyGroup::parallel) && reached(2))
        (s.mpiParallelisation ? l->mpiParallelisation : l->mpiSingleProcessor)->do_callback();
    if (movieSelectionRestores(selection, MovieKeyGroup::alignment)) {
        if (reached(4)) fireUnlessHidden(movieAlignmentButton);
        if (reached(5)) fireUnlessHidden(resizeButton);
        if (reached(7)) fireUnlessHidden(normalizationOptionsButton);
        if (reached(9)) (s.zeroFloatOnly ? zeroFloatOnlyButton : zeroFloatAndNormVarianceButton)->do_callback();
        if (reached(10)) fireUnlessHidden(filterReferenceButton);
        if (reached(16)) fireUnlessHidden(pSpectraMovieAlignmentButton);
        // The first button stands for all three: the callback is the same and reads which one is
        // on. Firing it also refreshes the input display and puts away earlier results, so it must
        // come before any replay.
        if (reached(22)) testRunAlignmentButton_1->do_callback();
        if (reached(28)) fireUnlessHidden(powerSpectraMovieSumsButton);
    }
    if (movieSelectionRestores(selection, MovieKeyGroup::summing)) {
        if (reached(23)) fireUnlessHidden(sumMovieSumsCheck);
        if (reached(25)) sumMovieSumsButton_1->do_callback();
    }
    if (!load.ok) return false;
    if (!full) return true;
    // Decides from the stored run's name and the restored switches which runs to show again and
    // whether the sizes follow.
    const MovieReplay replay = movieReplayOf(load.run, movieAlignmentButton->value() != 0, sumMovieSumsCheck->value() != 0);
    if (!replay.ok) return false;
    for (const ReplayPress& press : replay.presses) {
        // A press made with the large run button is replayed with that button as the widget, while
        // the section's button still says which run it is.
        Fl_Widget* button = press.run == MovieRun::alignment ? runAlignmentButton : runSumMovieButton;
        Fl_Widget* widget = press.fromReturnButton ? movieAlignmentReturnButton : button;
        // True asks for the stored results only. The first run that cannot be shown ends the load,
        // so a later one is not shown without it.
        if (!korvexMovieAlignmentRunMovieAlignment(widget, button, true)) return false;
    }
    if (replay.sizes == ReplaySizes::always || (replay.sizes == ReplaySizes::whenChecked && setParticleSizeCheck->value()))
        return loadParticleSize();
    return true;
}

const PageLoad& movieAlignmentPageLoad() {
    // Built at the first call and kept for good. The functions inside look the pane up when they
    // are called, so they hold no pointer to a pane that may be gone.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = 4;
        l.restore = [](std::string& run) {
            // A stand-alone name set before the restore; it leads to the entry below that just
            // reports success.
            run = "replayed";
            return M() && M()->loadFromProjectFile(0);
        };
        // The load replays the stored runs itself: here only its result.
        l.replay["replayed"] = [] { return true; };
        return l;
    }();
    return load;
}

// ================================ the right pane ================================

KorvexMovieAlignmentRight::KorvexMovieAlignmentRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // A hidden home for tabs that have no result to show. end() follows at once, so the widgets
    // made next do not land in it.
    parkingTabs = new Fl_Tabs(X, Y, W, H);
    parkingTabs->end();
    parkingTabs->hide();
    resultTabs = new WrappedTabs(X, Y, W, H);   // more rows rather than labels too small to read
    resultTabs->box(FL_DOWN_BOX);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    resultTabs->client_area(cx, cy, cw, ch);
    // Each group is made inside resultTabs, whose client area gives it its size, also when it is
    // parked later.
    for (MovieTab t : movieTabOrder()) {
        auto* g = new Fl_Group(cx, cy, cw, ch);
        g->copy_label(movieTabBuiltLabel(t));
        g->copy_tooltip(movieTabTooltip(t));
        g->labelsize(FL_NORMAL_SIZE);
        g->labelfont(movieTabBoldAtStart(t) ? FL_HELVETICA_BOLD : FL_HELVETICA);
        g->end();
        // Stored twice: by the enum's value for tabOf, and in display order for the loop below.
        tab[static_cast<int>(t)] = g;
        tabGroups.push_back(g);
    }
    resultTabs->end();
    resultTabs->callback(displayTabs_cb, this);
    resultTabs->selection_color(255);
    // Fl_Group::add takes a widget out of its former parent, so this moves the groups. The first
    // one, at index 0, stays on view.
    for (std::size_t i = 1; i < tabGroups.size(); ++i) parkingTabs->add(tabGroups[i]);
    end();
}

KorvexMovieAlignmentRight::~KorvexMovieAlignmentRight() {
    if (korvexMovieAlignmentRightBox == this) korvexMovieAlignmentRightBox = nullptr;
}

// Null for an empty tab and also for one that holds a message box instead of a display, so callers
// must test the result.
KorvexDisplay* KorvexMovieAlignmentRight::displayOf(MovieTab t) const {
    Fl_Group* g = tabOf(t);
    return g && g->children() > 0 ? dynamic_cast<KorvexDisplay*>(g->child(0)) : nullptr;
}

// Moves the tab out of the hidden parent and to the end of the row; showRun puts the row in order
// afterwards.
void KorvexMovieAlignmentRight::offer(MovieTab t) { resultTabs->add(tabOf(t)); }
void KorvexMovieAlignmentRight::park(MovieTab t) {
    Fl_Group* g = tabOf(t);
    // The selection goes to the input tab before the shown one is taken away, so the row is not
    // left without a visible tab. The parked group keeps its contents.
    if (resultTabs->value() == g) resultTabs->value(tabOf(MovieTab::inputMicrograph));
    parkingTabs->add(g);
}
bool KorvexMovieAlignmentRight::offered(MovieTab t) const { return tabOf(t)->parent() == resultTabs; }

// Follows the tabs' present order in the row, which need not be the page's order after a tab has
// been offered.
std::vector<MovieTab> KorvexMovieAlignmentRight::offeredTabs() const {
    std::vector<MovieTab> out;
    for (int i = 0; i < resultTabs->children(); ++i)
        for (MovieTab t : movieTabOrder())
            if (resultTabs->child(i) == tabOf(t)) out.push_back(t);
    return out;
}

void KorvexMovieAlignmentRight::displayTabs_cb(Fl_Widget*, void* p) {
    auto* r = static_cast<KorvexMovieAlignmentRight*>(p);
    Fl_Widget* selected = r->resultTabs->value();
    // Goes through the parked tabs too, so a tab offered later does not come back with a long,
    // bold label.
    for (MovieTab t : movieTabOrder()) {
        Fl_Group* g = r->tabOf(t);
        const bool on = g == selected;
        g->copy_label(on ? movieTabLongLabel(t) : movieTabShortLabel(t));
        g->labelfont(on ? FL_HELVETICA_BOLD : FL_HELVETICA);
    }
    boldShownTab(r->resultTabs);   // the row fitted with the shown tab's long label
    r->resultTabs->redraw();
}

// ================================ the page's functions ================================

namespace {

// A display that fills a tab.
KorvexDisplay* fillTab(Fl_Group* g, const std::string& file, double lo, double hi, int first, int last, int offset,
                       const char* tooltip) {
    // Deletes the display that was there. Pointers to it must not be used after this call, which
    // is why showRun builds the links between displays anew.
    g->clear();
    GroupFill fill(g);
    auto* d = new KorvexDisplay(g->x(), g->y(), g->w(), g->h(), nullptr, file.c_str(), true, 0, 0, lo, hi, first, last,
                                offset, 1, true);
    fill.end();
    if (d->pickingView) d->pickingView->copy_tooltip(tooltip);
    if (d->scroll) d->scroll->copy_tooltip(tooltip);
    return d;
}

void interactive(KorvexDisplay* d, bool on) {
    if (!d || !d->contrastMenu) return;
    Fl_Menu_Item* item = contrast_menu::menuItem(d->contrastMenu, contrast_menu::kInteractive);
    // The menu entry is switched, not the display: a display coupled to another one loses the
    // interactive choice until it is freed again.
    if (on) {
        item->activate();
    } else {
        item->deactivate();
    }
}

void clearRun(const RunClearing& c) {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentRight* r = R();
    // The page number is an index into the table, so it is checked against both ends before the
    // slot is looked at.
    if (c.emptyPrintOut && WizardChild >= 0 && WizardChild < kSlotCount && outputDisplay[WizardChild])
        outputDisplay[WizardChild]->clear();
    if (l)
        for (MovieOutput o : c.fields) l->outputField(o)->text("");
    if (r)
        for (MovieTab t : c.tabs) r->park(t);
}

// Shows the stored output of one run: fills the fields and tabs, couples the displays, orders and
// selects the tabs, then opens the next step. False means that a result is missing or could not be
// read; the next step then stays as it was.
bool showRun(MovieRun run, const RunLocations& alignment) {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    KorvexMovieAlignmentRight* r = R();
    if (!l || !m || !r) return false;
    // An input whose header promises more movies than its data file holds shows no result.
    if (inputRefused(l->inputMicrograph->text())) return false;
    const MovieAlignmentSettings s = movieAlignmentPageSettings();
    const MovieAlignmentStruct d = movieAlignmentDefaults();
    std::vector<KorvexDisplay*> built;
    std::vector<MovieTab> shown;
    // Two kinds of failure are kept apart. A result file that does not exist ends the loop, while
    // a display that could not read its header stays in its tab and is reported at the end.
    bool allLoaded = true;
    bool keyFailed = false;
    for (const ResultDisplay& rd : resultDisplaysOf(run, s, d, alignment)) {
        const std::string value = readProjectFile(projectFile, rd.key);
        if (!korvexFileExists(value)) {
            dialogs().alert("Error opening KORVEX file: " + value);
            keyFailed = true;
            break;
        }
        l->outputField(rd.field)->text(value);
        r->offer(rd.tab);
        KorvexDisplay* disp = fillTab(r->tabOf(rd.tab), value, rd.minGrey, rd.maxGrey, rd.firstLocation,
                                      rd.lastLocation, rd.locationOffset, rd.tooltip);
        disp->syncZoom = rd.followZoom;
        allLoaded = allLoaded && disp->headerRead;
        built.push_back(disp);
        shown.push_back(rd.tab);
    }
    // The coupling of this run's displays and the input display.
    std::vector<KorvexDisplay*> taking = built;
    if (KorvexDisplay* in = r->displayOf(MovieTab::inputMicrograph)) taking.push_back(in);
    for (KorvexDisplay* disp : taking) {
        // The old links go first: they may point to displays that fillTab has just deleted.
        disp->linkedDisplays.clear();
        interactive(disp, true);
        disp->syncLocation = true;
    }
    // A pair is linked in both directions, so a change in either display can reach the other.
    // Pairs with a missing display are left out.
    for (const auto& [a, b] : coupledTabsOf(shown)) {
        KorvexDisplay* da = r->displayOf(a);
        KorvexDisplay* db = r->displayOf(b);
        if (!da || !db) continue;
        da->linkedDisplays.push_back(db);
        db->linkedDisplays.push_back(da);
        interactive(da, false);
        interactive(db, false);
    }
    // The offered tabs in the pane's order.
    const std::vector<MovieTab> offered = inTabOrder(r->offeredTabs());
    // Adding a tab that is already in the row moves it to the end, so going through them in order
    // sorts the row. From 1, 3, 2 it becomes 3, 2, 1, then 3, 1, 2 and finally 1, 2, 3.
    for (MovieTab t : offered) r->resultTabs->add(r->tabOf(t));
    // What was built before the missing file is linked and ordered by now, so it can be looked at,
    // but no tab is selected and no further step opens.
    if (keyFailed) {
        redrawPage();
        return false;
    }
    r->resultTabs->value(r->tabOf(selectedTabOf(run)));
    // Setting the tab's value runs no callback, so it is fired here to give the tabs their long
    // and short labels.
    r->resultTabs->do_callback();
    // Looks at the sizes in the input's header before the form is opened below, because it treats
    // the check box differently once the form is active.
    korvexMovieAlignmentCheckInputFileIDAT_75_76();
    redrawPage();
    if (!allLoaded) return false;
    // An alignment makes summing possible, and a summing run makes it possible to store sizes. The
    // check button's callback then opens or closes the size fields.
    if (run == MovieRun::alignment) {
        m->runSumMovieButton->activate();
    } else {
        m->setParticleSizeGroup->activate();
        m->setParticleSizeCheck->do_callback();
    }
    return true;
}

// Bundles what a run needs from the page, so that the run itself handles no widgets. The functions
// look the panes up when they are called; the defaults are taken now.
MoviePagePort pagePort(Fl_Widget* widget) {
    MoviePagePort port;
    port.settings = movieAlignmentPageSettings;
    port.defaults = movieAlignmentDefaults();
    // An unreadable header gives no number instead of 0, so the run can tell the two apart.
    port.inputFrames = []() -> std::optional<int> {
        const auto h = movieAlignmentInputHeader();
        if (!h) return std::nullopt;
        return h->frames;
    };
    port.framesOf = [](const std::string& name) -> std::optional<int> {
        const auto h = inputHeaderOf(name);
        if (!h) return std::nullopt;
        return h->frames;
    };
    port.fileExists = korvexFileExists;
    port.clear = clearRun;
    port.show = showRun;
    port.store = [](const std::string& name) { return M() && M()->dumpToProjectFile(name); };
    port.button = buttonPort(widget);
    return port;
}

}  // namespace

bool korvexMovieAlignmentRunMovieAlignment(Fl_Widget* widget, Fl_Widget* runButton, bool loadOnly) {
    KorvexMovieAlignmentMiddle* m = M();
    if (!widget || !m || !panes()) return false;
    // The section is derived from this pointer, so any other button would be taken for summing
    // below. It is refused instead.
    if (runButton != m->runAlignmentButton && runButton != m->runSumMovieButton) {
        dialogs().alert(kMovieInternalError);
        return false;
    }
    // Takes the focus away from a field that is still being edited before the run reads the page's
    // values.
    widget->take_focus();
    const MovieRun run = runButton == m->runAlignmentButton ? MovieRun::alignment : MovieRun::summing;
    // The third argument tells the run whether it was started by the large run button or by the
    // section's own.
    return movieAlignmentRun(pagePort(widget), run, widget == m->movieAlignmentReturnButton, loadOnly, shellRunServices());
}

void KorvexMovieAlignmentMiddle::movieAlignmentReturnButton_cb(Fl_Widget* w, void* p) {
    auto* m = pane(p);
    // A press while the page's program runs is the Abort press: straight to the run.
    if (WizardChild >= 0 && WizardChild < kSlotCount && childPID[WizardChild] != 0) {
        korvexMovieAlignmentRunMovieAlignment(w, m->runAlignmentButton, false);
        return;
    }
    if (!panes()) return;
    w->take_focus();
    // Anything but the interactive mode is passed on as true, so the run can treat the two
    // sections differently in script modes.
    movieReturnPress(pagePort(w), currentRunMode() != RunMode::Interactive, shellRunServices());
}

// Sets the options from the project or to automatic values. `selection` is 1 for the alignment
// section, 2 for the summing section and 3 for the page. It needs a project prefix and an input
// whose header can be read, and otherwise changes nothing.
void korvexMovieAlignmentResetValues(bool fromProject, int selection) {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    if (!l || !m || iPrefix.empty() || !korvexFileExists(l->inputMicrograph->text())) return;
    const std::optional<InputHeader> h = movieAlignmentInputHeader();
    if (!h) return;
    MovieAlignmentSettings s = movieAlignmentPageSettings();
    const MovieAlignmentStruct d = movieAlignmentDefaults();
    bool restored = false;
    std::optional<SummingReset> summing;
    resetMovieValues(s, fromProject, selection, h, l->inputMicrographName, !projectFile.empty(), d,
                     [&](MovieAlignmentSettings& values, int sel) {
                         // Goes into the widget before the load, because the load starts from the
                         // widgets' values and would otherwise keep the old factor if the entry is
                         // not read.
                         spinnerValue(m->summingParameterBox, values.resizeFactor);
                         restored = m->loadFromProjectFile(sel);
                         // After a restore the widgets are the newest state, so they are read
                         // back; the settings used below would otherwise undo it.
                         if (restored) values = movieAlignmentPageSettings();
                         return restored;
                     },
                     &summing);
    // Automatic values apply when they were asked for, or when a project exists but nothing could
    // be restored from it. Without a project file a request for stored values leaves the widgets
    // in the blocks below alone.
    const bool automatic = !fromProject || (!projectFile.empty() && !restored);
    // The values, then what the reset says of groups and callbacks.
    if (automatic && selection == 3) {
        spinnerValue(l->mpiNodes->spinner(), s.mpiNodes);
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
    }
    // The summing section alone, selection 2, skips this block.
    if (automatic && (selection == 1 || selection == 3)) {
        m->normalizationOptionsButton->value(s.normalization);
        m->normalizationOptionsButton->do_callback();
        m->lfCutOffMicrographBox->value(s.lfCut);
        m->hfCutOffMicrographBox->value(s.hfCut);
        m->maxShiftBox->value(s.maxShift);
        m->overCorrectionFactorBox->value(s.overCorrection);
        m->numberIterationsBox->value(s.numberIterations);
        // Set without its callback, so the group is activated by hand on the next line; the filter
        // button and its group are treated alike.
        m->movieAlignmentButton->value(1);
        m->movieAlignmentGroup->activate();
        m->filterReferenceButton->value(1);
        m->filterGroup->activate();
        m->pSpectraMovieAlignmentButton->value(s.pSpectra);
    }
    // Applied in each case: after a restore the settings hold the values read back from the
    // widgets.
    spinnerValue(m->summingParameterBox, s.resizeFactor);
    m->resizeButton->value(s.resize);
    setActive(m->resizeGroup, s.resize);
    if (summing) {
        m->sumMovieSumsCheck->value(summing->summingOn);
        setActive(m->sumMovieSumsGroup, summing->summingOn);
        // The limit comes before the values, so a frame number from the new input is not set
        // against the old maximum.
        for (Fl_Value_Input* v : {m->sumMovieSumsFirst, m->sumMovieSumsLast}) v->maximum(summing->maximum);
        m->sumMovieSumsFirst->value(summing->first);
        m->sumMovieSumsLast->value(summing->last);
        if (summing->allFrames) {
            setRadio(*summing->allFrames ? m->sumMovieSumsButton_1 : m->sumMovieSumsButton_2);
            // Fired after the choice is made; the callback reads the buttons and switches the two
            // frame fields on or off.
            m->sumMovieSumsButton_1->do_callback();
        }
        returnLabel(m);
    }
    redrawPage();
}

// The cuts are not taken from their fields but worked out from the defaults, so typed cuts are
// replaced when the resize changes. The maximal shift is passed in and scaled from its present
// value.
void korvexMovieAlignmentAdjustFilterValues() {
    KorvexMovieAlignmentMiddle* m = M();
    if (!m || iPrefix.empty()) return;
    FilterScaling f;
    f.resizeOn = m->resizeButton->value() != 0;
    f.factor = m->summingParameterBox->value();
    f.maxShift = m->maxShiftBox->value();
    f.lastResizeFactor = m->lastResizeFactor;
    adjustFilterValues(f, movieAlignmentDefaults());
    m->lfCutOffMicrographBox->value(f.lfCut);
    m->hfCutOffMicrographBox->value(f.hfCut);
    m->maxShiftBox->value(f.maxShift);
    // Remembered for the next change, since the shift in the field already contains this factor.
    // Forgetting it would scale the shift twice.
    m->lastResizeFactor = f.lastResizeFactor;
}

void korvexMovieAlignmentCheckParallel() {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    if (!l || !m) return;
    const auto single = [&] {
        // The number loses its decimals, 3.7 becoming 3, and is kept although the field goes
        // inactive.
        spinnerValue(l->mpiNodes->spinner(), std::trunc(l->mpiNodes->spinner()->value()));
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
    };
    // A section that is inactive is about to be judged anew, so its stored values are fetched
    // first; if there are none, it falls back to one processor. Selection 4 replays no run, so
    // this does not lead to a display.
    if (!l->parallelGroup->active() && !projectFile.empty() && !m->loadFromProjectFile(4)) single();
    // Switched off first and on again only if the rule allows it. The test for an inactive section
    // above must therefore come before this line.
    l->parallelGroup->deactivate();
    const ParallelRule rule = parallelRuleOf(m->movieAlignmentButton->value() != 0,
                                             testRunOf(m->testRunAlignmentButton_1, m->testRunAlignmentButton_2));
    if (rule.groupActive) l->parallelGroup->activate();
    if (rule.singleProcessor) single();
}

void korvexMovieAlignmentRefreshDisplay() {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    KorvexMovieAlignmentRight* r = R();
    if (!l || !m || !r || iPrefix.empty() || !korvexFileExists(l->inputMicrograph->text())) return;
    // These results belong to the movies chosen before. The input tab is not among them, as it is
    // filled again below.
    for (MovieTab t : {MovieTab::inputPSpectra, MovieTab::alignedMicrograph, MovieTab::alignedPSpectra,
                       MovieTab::movieSums, MovieTab::movieSumsPSpectra})
        r->park(t);
    const auto h = movieAlignmentInputHeader();
    const MovieAlignmentSettings s = movieAlignmentPageSettings();
    // Turns the chosen movies into image locations. That needs the frames per movie, which are
    // passed as absent when the header cannot be read.
    const RunLocations loc = refreshLocationsOf(s.alignmentTestRun, s.alignmentMovie, s.alignmentFirstMovie,
                                                s.alignmentLastMovie, h ? std::optional<int>(h->frames) : std::nullopt);
    fillTab(r->tabOf(MovieTab::inputMicrograph), l->inputMicrograph->text(), 0, 0, loc.first, loc.last, 0,
            kInputDisplayTooltip);
    redrawPage();
}

// Makes the hidden box of the left pane the wizard's function and clears the flags and texts left
// by earlier steps, so that an old warning is not shown with the new question.
void KorvexMovieAlignmentAddHandlerToWizard() {
    KorvexMovieAlignmentLeft* l = L();
    if (!l) return;
    wizardCtrlError = false;
    wizardCtrlCancel = false;
    wizardCtrlConfirm = true;
    wizardCtrlInfo.clear();
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = l->wizardBox;
}

void korvexMovieAlignmentDisplayCheckIDAT_74() {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    KorvexMovieAlignmentRight* r = R();
    if (!l || !m || !r || !korvexFileExists(l->inputMicrograph->text())) return;
    if (inputRefused(l->inputMicrograph->text())) {
        r->tabOf(MovieTab::inputMicrograph)->clear();   // nothing of a pair shown that is not shown now
        redrawPage();
        return;
    }
    const auto h = movieAlignmentInputHeader();
    if (!h) return;
    const FrameCheck check = frameCheckOf(*h);
    Fl_Group* g = r->tabOf(MovieTab::inputMicrograph);
    // Without movies there is nothing to align here. The middle pane is closed, and the tab
    // carries a message in place of the display.
    if (!check.movies) {
        // The reset first: restoring the page's stored values replays its test-run buttons, which
        // show the input in this tab again. The message then takes the tab.
        korvexMovieAlignmentResetValues(true, 3);
        g->clear();
        GroupFill fill(g);
        m->deactivate();
        // Centred, with half the tab's width and a quarter of its height: in a tab of 800 by 400
        // it is 400 by 100 and stands 200 from the left and 150 from the top.
        auto* box = new Fl_Box(g->x() + g->w() / 2 - (g->w() / 2) / 2, g->y() + g->h() / 2 - (g->h() / 4) / 2, g->w() / 2,
                               g->h() / 4, kNotMoviesMessage);
        box->align(FL_ALIGN_INSIDE);
        box->labelsize(FL_NORMAL_SIZE + 4);
        box->show();
        KorvexMovieAlignmentAddHandlerToWizard();
        fill.end();
    } else {
        g->clear();
        GroupFill fill(g);
        // An earlier input without movies may have closed the pane.
        m->activate();
        auto* d = new KorvexDisplay(g->x(), g->y(), g->w(), g->h(), nullptr, l->inputMicrograph->text().c_str(), true, 0,
                                    0, 0, 0, 0, 0, 0, 1, true);
        if (d->pickingView) d->pickingView->copy_tooltip(kInputDisplayTooltip);
        if (d->scroll) d->scroll->copy_tooltip(kInputDisplayTooltip);
        fill.end();
        korvexMovieAlignmentResetValues(true, 3);
        // After the reset, so that the movie numbers which fit this input replace those restored
        // from the project.
        spinnerState(m->testRunAlignmentButton_1_Spinner_1->spinner(), check.spinners.movie);
        spinnerState(m->testRunAlignmentButton_2_Spinner_1->spinner(), check.spinners.first);
        spinnerState(m->testRunAlignmentButton_2_Spinner_2->spinner(), check.spinners.last);
        // Needs the limits just set: the rules take the highest movie number from the first of
        // these spinners.
        m->summingRules();
    }
    m->setParticleSizeGroup->deactivate();
    redrawPage();
}

// False has one meaning: the header was read and holds no sizes. A missing pane or an unreadable
// header gives true, so sumMovieSumsCheck_cb gives no warning about sizes then.
bool korvexMovieAlignmentDisplayCheckInputMicrographIDAT_75_76(void*) {
    KorvexMovieAlignmentMiddle* m = M();
    if (!L() || !m) return true;
    const auto h = movieAlignmentInputHeader();
    if (!h) return true;
    if (const auto sizes = headerSizesOf(*h)) {
        m->setParticleSizeLower->value(sizes->lower);
        m->setParticleSizeUpper->value(sizes->upper);
        // Until a run opens the form, its box shows what the run will leave there for these sizes.
        if (!m->setParticleSizeGroup->active()) m->setParticleSizeCheck->value(0);
        return true;
    }
    // With the size unknown, all frames are summed. setonly() runs no callback, so it is fired to
    // close the two frame fields.
    m->sumMovieSumsButton_1->setonly();
    m->sumMovieSumsButton_1->do_callback();
    return false;
}

void korvexMovieAlignmentCheckInputFileIDAT_75_76() {
    KorvexMovieAlignmentLeft* l = L();
    KorvexMovieAlignmentMiddle* m = M();
    if (!l || !m || !korvexFileExists(l->inputMicrograph->text())) return;
    // Asks by the file's name and not through the input field, as this check follows a run that
    // may have changed the file's header.
    const auto h = inputHeaderOf(l->inputMicrograph->text());
    if (!h) {
        dialogs().alert("Error reading from file: " + headerFileOf(l->inputMicrograph->text()));
        return;
    }
    if (const auto sizes = headerSizesOf(*h)) {
        m->setParticleSizeLower->value(sizes->lower);
        m->setParticleSizeUpper->value(sizes->upper);
        // A box ticked while the form was open (to change the sizes) stays ticked.
        if (!m->setParticleSizeGroup->active()) m->setParticleSizeCheck->value(0);
    } else {
        // Without sizes the box is ticked and the wizard is told to stop with a warning.
        // setParticleSizeButton_cb takes the stop back once sizes have been stored.
        m->setParticleSizeCheck->value(1);
        wizardCtrlCancel = true;
        wizardCtrlInfo = kSizesNotStoredWarning;
    }
}

// ================================ the makers ================================

Fl_Group* makeMovieAlignmentLeft(int x, int y, int w, int h) {
    // The pointer is set after the constructor has returned, so nothing that runs while the pane
    // is being built can reach it half finished through the global.
    korvexMovieAlignmentLeftBox = new KorvexMovieAlignmentLeft(x, y, w, h);
    return korvexMovieAlignmentLeftBox;
}
Fl_Group* makeMovieAlignmentMiddle(int x, int y, int w, int h) {
    korvexMovieAlignmentMiddleBox = new KorvexMovieAlignmentMiddle(x, y, w, h);
    return korvexMovieAlignmentMiddleBox;
}
Fl_Group* makeMovieAlignmentRight(int x, int y, int w, int h) {
    korvexMovieAlignmentRightBox = new KorvexMovieAlignmentRight(x, y, w, h);
    return korvexMovieAlignmentRightBox;
}
