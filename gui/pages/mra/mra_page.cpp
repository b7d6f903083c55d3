/*
 * Builds the three panes of the multi-reference alignment page and keeps them in step with one
 * MraState. A callback pulls the widgets into the state, lets a rule of the state change it and
 * pushes the result back, so the rules themselves never touch a widget. Runs, resets and the load
 * work on the same state through the port made by runPort. The galleries of the right pane follow
 * the chosen source of the references and the file fields; they are reached through the page's
 * global pointers, which are null while a pane does not exist.
 */
#include "pages/mra/mra_page.h"

#include "pages/common/header_store.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/volume_counter.h"
#include "pages/mra/mra_run.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/group_fill.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cfloat>
#include <memory>

// The pane pointers are set by the makers at the end and cleared by the panes' destructors. While
// a constructor runs, its own pointer does not yet lead to the new pane, so code called from there
// must not count on it.
KorvexMultiReferenceAlignmentLeft* multiReferenceAlignmentLeftBox = nullptr;
KorvexMultiReferenceAlignmentMiddle* multiReferenceAlignmentMiddleBox = nullptr;
KorvexMultiReferenceAlignmentRight* multiReferenceAlignmentRightBox = nullptr;
// One gallery for each volume of the input, in volume order. The widgets belong to the volume tab,
// which deletes them; the list must be emptied before the tab is cleared, or it would hold dead
// pointers.
std::vector<KorvexGallery*> multiReferenceAlignment3DVolumeGallery;
// The counter that chooses among the volumes. It is null with one volume or none, and it lives
// inside the control bar of the gallery shown, so it is deleted together with that gallery.
Fl_Counter* multiReferenceAlignment3DVolumeGalleryCounter = nullptr;

namespace {

using Left = KorvexMultiReferenceAlignmentLeft;
using Middle = KorvexMultiReferenceAlignmentMiddle;
using Right = KorvexMultiReferenceAlignmentRight;

constexpr int kPage = MraState::kPage;
constexpr const char* kVolumeTip = "Click for the next or previous 3D volume";

// The state spans the left and the middle pane, so neither can be read or written without the
// other. The right pane is tested separately where it is needed.
bool panes() { return multiReferenceAlignmentLeftBox && multiReferenceAlignmentMiddleBox; }

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// A field takes a new text only when it differs: its callback re-reads the header and displays.
void setField(KorvexInpFile* f, const std::string& text) {
    if (f->text() != text) f->text(text);
}

// Copies the widgets' values into the state. What the rules derive, such as which groups are shown
// or active, is not touched here: that changes through the state's own methods, such as
// projectionChanged. Without both panes the state stays as it is.
void pull(MraState& s) {
    if (!panes()) return;
    Left* l = multiReferenceAlignmentLeftBox;
    Middle* m = multiReferenceAlignmentMiddleBox;
    // The source is read from the radio buttons themselves, in this order, so the callbacks need
    // not record which button was pressed.
    s.source = l->referencesFrom3DVolume->value()         ? MraSource::volume
               : l->referencesFromClassAverages->value() ? MraSource::classAverages
               : l->referencesFromFile->value()          ? MraSource::file
                                                         : MraSource::none;
    s.threeDVolumeFile = l->threeDVolumeFile->text();
    s.classAveragesFile = l->classAveragesFile->text();
    s.particlesFile = l->particlesFile->text();
    s.originalParticlesFile = l->originalParticlesFile->text();
    s.referencesFile = l->referencesFile->text();
    s.alignedParticlesOutput = l->alignedParticlesOutput->text();
    s.mpi = l->mpiParallelisation->value() != 0;
    s.mpiNodes = l->mpiNodes->value();
    // The number is kept as the text typed, not as a value, so an empty field stays
    // distinguishable from "0" in the checks before a run.
    s.alignmentNumber = m->alignmentNumber->value();
    s.modeRandom = m->modeOfProjectionRandom->value() != 0;
    s.modeAsymTriangle = m->modeOfProjectionAsymTriangle->value() != 0;
    s.modeTomography = m->modeOfProjectionTomography->value() != 0;
    s.numberOfReferences = m->numberOfReferences->value();
    s.threshold = m->threshold->value();
    s.angularLimitMin = m->angularLimitMin->value();
    s.angularLimitMax = m->angularLimitMax->value();
    s.randomSeed = m->randomSeed->value();
    s.useMirrorViews = m->useMirrorViews->value() != 0;
    s.alignAll = m->fourDOptionAlignAll->value() != 0;
    s.alignOwn = m->fourDOptionAlignOwn->value() != 0;
    s.alignRotTrans = m->alignRotTrans->value() != 0;
    s.alignRotFirst = m->alignRotFirst->value() != 0;
    s.alignTransFirst = m->alignTransFirst->value() != 0;
    s.alignTransOnly = m->alignTransOnly->value() != 0;
    s.alignRotOnly = m->alignRotOnly->value() != 0;
    s.alignBruteForce = m->alignBruteForce->value() != 0;
    s.alignIterations = m->alignIterations->value();
    s.ccf = m->CCFunction->value() != 0;
    s.mcf = m->MCFunction->value() != 0;
    s.maxShiftOverall = m->alignmentParametersMaxShiftOverall->value();
    s.maxRotOverall = m->alignmentParametersMaxRotOverall->value();
    s.maxShiftSingle = m->alignmentParametersMaxShiftSingle->value();
    s.maxRotSingle = m->alignmentParametersMaxRotSingle->value();
    s.innerRadius = m->alignmentParametersInnerRadius->value();
    s.outerRadius = m->alignmentParametersOuterRadius->value();
    s.filterReferences = m->filterReferencesButton->value() != 0;
    s.filterLP = m->filterReferencesLPFilter->value() != 0;
    s.filterBP = m->filterReferencesBPFilter->value() != 0;
    s.filterHP = m->filterReferencesHPFilter->value() != 0;
    s.lpHFCutOff = m->filterReferencesLPFilter_HFCutOff->value();
    s.bpLFCutOff = m->filterReferencesBPFilter_LFCutOff->value();
    s.bpHFCutOff = m->filterReferencesBPFilter_HFCutOff->value();
    s.hpHFCutOff = m->filterReferencesHPFilter_HFCutOff->value();
    s.hpDropOff = m->filterReferencesHPFilter_DropOff->value();
}

// The parameter pane's group of the source.
void toggleMiddle(const MraState& s) {
    // At most one of the three groups is shown. They cover the same area of the pane, so two shown
    // together would draw over each other.
    Middle* m = multiReferenceAlignmentMiddleBox;
    const MraGroup g = s.group();
    shownWhen(m->generationGroup, g == MraGroup::generation);
    shownWhen(m->selectionGroup, g == MraGroup::selection);
    shownWhen(m->alignmentGroup, g == MraGroup::alignment);
}

// What the parameter pane's rules show and let be used.
void showRules(Middle* m, const MraState& s) {
    shownWhen(m->angularLimitGroup, s.angularGroupShown);
    shownWhen(m->randomSeedGroup, s.seedGroupShown);
    shownWhen(m->useMirrorViews, s.mirrorShown);
    // Below the seed row, or in the row the angle groups use.
    const int row = m->y() + (s.mirrorBelowSeed ? 235 : 205);
    // Moved only when the row changes. With the pane at y 100 the button stands at 305, or at 335
    // when the seed row is above it.
    if (m->useMirrorViews->y() != row) m->useMirrorViews->position(m->useMirrorViews->x(), row);
    activeWhen(m->orderGroup, s.orderActive);
    activeWhen(m->iterationsGroup, s.iterationsActive);
    activeWhen(m->radiusGroup, s.radiusActive);
    activeWhen(m->filterGroup, s.filterGroupActive);
    activeWhen(m->filterReferencesLPFilter_HFCutOff, s.lpCellsActive);
    activeWhen(m->filterReferencesBPFilter_LFCutOff, s.bpCellsActive);
    activeWhen(m->filterReferencesBPFilter_HFCutOff, s.bpCellsActive);
    activeWhen(m->filterReferencesHPFilter_HFCutOff, s.hpCellsActive);
    activeWhen(m->filterReferencesHPFilter_DropOff, s.hpCellsActive);
}

// Writes the whole state back into the widgets, the reverse of pull. Setting a button or a number
// with value() runs no callback in FLTK, so this does not lead back into widget_cb. The input file
// fields are the exception and go through setField.
void push(const MraState& s) {
    if (!panes()) return;
    Left* l = multiReferenceAlignmentLeftBox;
    Middle* m = multiReferenceAlignmentMiddleBox;
    l->referencesFrom3DVolume->value(s.source == MraSource::volume);
    l->referencesFromClassAverages->value(s.source == MraSource::classAverages);
    l->referencesFromFile->value(s.source == MraSource::file);
    // The group on the left must follow the source here too, because a button set by value() does
    // not run choiceOfReferences_cb, which switches the groups after a click.
    shownWhen(l->threeDVolumeGroup, s.source == MraSource::volume);
    shownWhen(l->classAveragesGroup, s.source == MraSource::classAverages);
    shownWhen(l->alignmentFilesGroup, s.source == MraSource::file);
    setField(l->threeDVolumeFile, s.threeDVolumeFile);
    setField(l->classAveragesFile, s.classAveragesFile);
    setField(l->particlesFile, s.particlesFile);
    setField(l->originalParticlesFile, s.originalParticlesFile);
    setField(l->referencesFile, s.referencesFile);
    if (l->alignedParticlesOutput->text() != s.alignedParticlesOutput) l->alignedParticlesOutput->text(s.alignedParticlesOutput);
    l->mpiParallelisation->value(s.mpi);
    // The two buttons are written as opposites, since value() on one radio button does not release
    // its neighbour as a click does.
    l->mpiSingle->value(!s.mpi);
    l->mpiNodes->value(s.mpiNodes);
    activeWhen(l->mpiNodesGroup, s.mpi);
    // An unchanged text is not written again, because setting a text in FLTK moves the cursor to
    // its end.
    if (s.alignmentNumber != m->alignmentNumber->value()) m->alignmentNumber->value(s.alignmentNumber.c_str());
    m->modeOfProjectionRandom->value(s.modeRandom);
    m->modeOfProjectionAsymTriangle->value(s.modeAsymTriangle);
    m->modeOfProjectionTomography->value(s.modeTomography);
    m->numberOfReferences->value(s.numberOfReferences);
    m->threshold->value(s.threshold);
    m->angularLimitMin->value(s.angularLimitMin);
    m->angularLimitMax->value(s.angularLimitMax);
    m->randomSeed->value(s.randomSeed);
    m->useMirrorViews->value(s.useMirrorViews);
    m->fourDOptionAlignAll->value(s.alignAll);
    m->fourDOptionAlignOwn->value(s.alignOwn);
    m->alignRotTrans->value(s.alignRotTrans);
    m->alignRotFirst->value(s.alignRotFirst);
    m->alignTransFirst->value(s.alignTransFirst);
    m->alignTransOnly->value(s.alignTransOnly);
    m->alignRotOnly->value(s.alignRotOnly);
    m->alignBruteForce->value(s.alignBruteForce);
    m->alignIterations->value(s.alignIterations);
    m->CCFunction->value(s.ccf);
    m->MCFunction->value(s.mcf);
    m->alignmentParametersMaxShiftOverall->value(s.maxShiftOverall);
    m->alignmentParametersMaxRotOverall->value(s.maxRotOverall);
    m->alignmentParametersMaxShiftSingle->value(s.maxShiftSingle);
    m->alignmentParametersMaxRotSingle->value(s.maxRotSingle);
    m->alignmentParametersInnerRadius->value(s.innerRadius);
    m->alignmentParametersOuterRadius->value(s.outerRadius);
    m->filterReferencesButton->value(s.filterReferences);
    m->filterReferencesLPFilter->value(s.filterLP);
    m->filterReferencesBPFilter->value(s.filterBP);
    m->filterReferencesHPFilter->value(s.filterHP);
    m->filterReferencesLPFilter_HFCutOff->value(s.lpHFCutOff);
    m->filterReferencesBPFilter_LFCutOff->value(s.bpLFCutOff);
    m->filterReferencesBPFilter_HFCutOff->value(s.bpHFCutOff);
    m->filterReferencesHPFilter_HFCutOff->value(s.hpHFCutOff);
    m->filterReferencesHPFilter_DropOff->value(s.hpDropOff);
    // The rules' flags are applied after the values, then the group of the source is chosen; the
    // window is redrawn once at the end for all of it.
    showRules(m, s);
    toggleMiddle(s);
    redrawWindow();
}

// ---- the galleries ----

void clearTab(Fl_Group* tab) {
    if (!tab) return;
    // The pointer to the gallery goes first: clear() deletes the children, and Right::gallery
    // would otherwise return a deleted widget.
    tab->user_data(nullptr);
    tab->clear();
    tab->redraw();
}

// A gallery filling the tab's area. `first`, `last` and `offset` choose the images it covers: 0,
// 0, 0 is used for a whole file, while 1, 64, -64 shows images 65 to 128 as locations 1 to 64, the
// second volume of 64 sections. The title is copied into the title box where the gallery has one.
KorvexGallery* newGallery(Fl_Group* tab, const std::string& file, const char* title, int first, int last, int offset) {
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0,
                                nullptr, first, last, offset, false, false, false, 0, false, false, false, false,
                                false, false, 4.0);
    g->title = title;
    if (g->titleBox) g->titleBox->copy_label(title);
    return g;
}

// One file in its tab; the tab made current when `current`. True when the gallery read the header.
bool displayFile(Fl_Tabs* row, Fl_Group* tab, const std::string& file, const char* title, bool current, bool marking,
                 Fl_Callback* rowCallback) {
    // The old gallery goes even if the new file does not exist, so the tab never shows images of a
    // file the field no longer names.
    clearTab(tab);
    if (!korvexFileExists(file)) return false;
    // The tab was closed when it was built, so it must be opened again for the new gallery to
    // become its child.
    GroupFill fill(tab);
    KorvexGallery* g = newGallery(tab, file, title, 0, 0, 0);
    fill.end();
    g->setGlobal(false);
    // The pointer kept here is the one Right::gallery returns to the rest of the page, for
    // instance when a run collects the marks.
    tab->user_data(g);
    if (marking) g->mark(true);
    // A tab that is not made current is filled all the same, so its images are there when the user
    // turns to it. The row's callback is called by hand, because value() on the tabs does not run
    // it.
    if (current) {
        row->value(tab);
        rowCallback(row, multiReferenceAlignmentRightBox);
    }
    redrawWindow();
    return g->valid;
}

// Reads the source from the buttons at this moment and not from the last state. As a side effect
// the whole state is refreshed from the widgets, so changes made to the state and not yet pushed
// would be lost by calling this.
MraSource currentSource() {
    if (!panes()) return MraSource::none;
    pull(multiReferenceAlignmentState());
    return multiReferenceAlignmentState().source;
}

// Puts the volume counter into the spare group of a gallery's control bar.
void placeCounter(KorvexGallery* g) {
    Fl_Counter* c = multiReferenceAlignment3DVolumeGalleryCounter;
    if (!c || !g || !g->spareGroup) return;
    // The contrast controls give way to the counter in the control bar.
    if (g->contrastGroup) g->contrastGroup->hide();
    g->spareGroup->tooltip(kVolumeTip);
    g->spareGroup->show();
    Fl_Group* spare = g->spareGroup;
    // Adding the counter to another group takes it out of its present one, so the single counter
    // moves from gallery to gallery and is never a child of two.
    spare->add(c);
    if (auto* v = dynamic_cast<VolumeCounter*>(c)) placeVolumeCounter(v, g);
    spare->redraw();
}

// The load choosers and the counter wait here: the flag set by the window's action, or the window
// gone without one (closed by the window manager).
struct ChooserWait {
    // `choice` stays -1 until a button was pressed; `done` tells a made choice from a window that
    // was simply closed.
    bool done = false;
    int choice = -1;
};

// Shows a window of choices and waits for the answer by running the event loop here, so the caller
// gets a plain return value: the index in `choices`, or -1 if the window went away without one.
// Other callbacks of the application can run during the wait.
int waitForChooser(const std::vector<continueButtonStruct>& choices) {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    // The work area is taken from the screen the mouse is on, and the window is made no larger
    // than it: on one 400 pixels wide the window is 400 wide and not 500.
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    Fl_Group* const saved = Fl_Group::current();
    // With no group open the window is not added to a pane that may be under construction. The
    // group is put back as soon as the window is built, so building can go on where it was.
    Fl_Group::current(nullptr);
    auto* win = new continueWindowClass(std::min(500, sw), std::min(300, sh));
    win->build(choices);
    Fl_Group::current(saved);
    auto wait = std::make_shared<ChooserWait>();
    // The action gets the window and the chosen index; the wait record rides on the box.
    win->actionBox->callback(
        [](Fl_Widget* w, void* chosen) {
            auto* window = static_cast<continueWindowClass*>(w);
            auto* record = static_cast<ChooserWait*>(window->actionBox->user_data());
            record->choice = *static_cast<int*>(chosen);
            record->done = true;
        },
        wait.get());
    // The window sits 50 pixels inside the main window's lower right corner: with the main window
    // at x 100 and 1200 wide, a window of 500 goes to x 750 and ends at 1250.
    if (iWindow) win->position(iWindow->x() + iWindow->w() - win->w() - 50, iWindow->y() + iWindow->h() - win->h() - 50);
    // FLTK takes the modal state into account when the window is shown, so it must be set before
    // show().
    win->set_modal();
    win->show();
    // The window may be deleted while the loop turns. The tracker notices this and is asked before
    // shown(), so a deleted window is not touched.
    Fl_Widget_Tracker tracker(win);
    while (!wait->done && tracker.exists() && win->shown()) Fl::wait();
    return wait->done ? wait->choice : -1;
}

// All choices made here stay on this page: the target is the page itself, and the index alone
// tells the caller what to load.
continueButtonStruct choice(const char* label, const char* tip, bool preselected) {
    continueButtonStruct c;
    c.label = label;
    c.tooltip = tip;
    c.targetPage = kPage;
    c.preselected = preselected;
    return c;
}

// In both choosers index 0 loads the step that makes the references and index 1 the alignment.
// They differ in the first label and in the preselected button: the references after a generation,
// the alignment otherwise.
int openChooser(MraChooser which) {
    const char* const alignTip =
        "Two different pages can be loaded here:\n\nLoad the page to multi-reference align the particle images.";
    if (which == MraChooser::generation)
        return waitForChooser({choice("Get references from 3D volume",
                                      "Two different pages can be loaded here:\n\nLoad the page to generate references "
                                      "from the last 3D volume.",
                                      true),
                               choice("Multi-reference alignment", alignTip, false)});
    return waitForChooser({choice("Select references from class averages",
                                  "Two different pages can be loaded here:\n\nLoad the page to interactively select "
                                  "references from the class averages.",
                                  false),
                           choice("Multi-reference alignment", alignTip, true)});
}

// Puts the cursor into the field a refused run complains about. For a file field the focus goes to
// the text input inside it, as the composite widget is not what the user types in. MraFocus::none
// leaves the focus where it is.
void focusOn(MraFocus f) {
    if (!panes()) return;
    Left* l = multiReferenceAlignmentLeftBox;
    Fl_Widget* w = nullptr;
    switch (f) {
    case MraFocus::number: w = multiReferenceAlignmentMiddleBox->alignmentNumber; break;
    case MraFocus::volume: w = l->threeDVolumeFile->input; break;
    case MraFocus::classAverages: w = l->classAveragesFile->input; break;
    case MraFocus::particles: w = l->particlesFile->input; break;
    case MraFocus::original: w = l->originalParticlesFile->input; break;
    case MraFocus::references: w = l->referencesFile->input; break;
    case MraFocus::none: break;
    }
    if (w) w->take_focus();
}

// An empty number or one that is not positive would stop all three runs, so the cursor is put
// there at once. A usable number leaves the focus alone.
void focusNumberWhenNotPositive() {
    if (multiReferenceAlignmentMiddleBox &&
        mraLeadingInteger(multiReferenceAlignmentMiddleBox->alignmentNumber->value()) <= 0)
        multiReferenceAlignmentMiddleBox->alignmentNumber->take_focus();
}

// Whatever is neither generate nor extract is taken as the alignment's "Run". The middle pane must
// exist, as it is not tested here.
Fl_Button* widgetOf(MraButton b) {
    Middle* m = multiReferenceAlignmentMiddleBox;
    return b == MraButton::generate ? m->generateReferences : b == MraButton::extract ? m->extractButton : m->runButton;
}

// MraSource::none would fall through to the class averages; selectSource turns it away before it
// gets here.
Fl_Round_Button* sourceButton(MraSource s) {
    Left* l = multiReferenceAlignmentLeftBox;
    return s == MraSource::volume ? l->referencesFrom3DVolume
           : s == MraSource::file ? l->referencesFromFile
                                  : l->referencesFromClassAverages;
}

// Binds the run, the reset and the load to this page's widgets. The lambdas capture nothing and
// look the panes up through the globals when they are called, so they work on the panes that exist
// at that moment. The port is made anew for each use.
MraRunPort runPort() {
    MraRunPort p;
    // The address holds until a new middle pane replaces the state, so a port must not be kept
    // across a rebuild of the pane.
    p.state = &multiReferenceAlignmentState();
    p.defaults = quorrinValues();
    p.button = [](MraButton b) { return buttonPort(widgetOf(b)); };
    p.clearPrintOut = [] {
        // The print-out panel of this page need not exist yet, hence the test.
        if (outputDisplay[kPage]) outputDisplay[kPage]->buffer()->text("");
        redrawWindow();
    };
    p.refresh = [] { push(multiReferenceAlignmentState()); };
    p.focus = focusOn;
    p.selectSource = [](MraSource s) {
        if (s == MraSource::none) return;
        // The state is pushed before the source's callback runs, because that callback begins by
        // pulling the widgets; values set in the state by a run would otherwise be overwritten by
        // the old ones on the page.
        push(multiReferenceAlignmentState());
        Fl_Round_Button* b = sourceButton(s);
        // setonly() releases the other radio buttons but calls nothing, so the callback is run by
        // hand to switch the groups, the galleries and the number as a click would.
        b->setonly();
        b->do_callback();
    };
    p.volumePointGroup = []() -> std::optional<long long> {
        // The field's header is used as it stands. Without one the result is empty, which
        // mraGenerationAnswers turns into a refusal for the asymmetric triangle. Otherwise it is
        // entry 60 of record 1.
        const imFile* h = inputFieldHeader(*multiReferenceAlignmentLeftBox->threeDVolumeFile);
        if (!h) return std::nullopt;
        return headerInt(*h, 1, 60);
    };
    p.marks = []() -> std::optional<std::vector<int>> {
        auto* g = multiReferenceAlignmentRightBox ? Right::gallery(multiReferenceAlignmentRightBox->classTab) : nullptr;
        // No gallery gives no value at all, which differs from a gallery in which nothing is
        // marked: that gives an empty list.
        if (!g) return std::nullopt;
        return g->markedLocations;
    };
    p.restoreMarks = [](const std::vector<int>& marks) {
        auto* tab = multiReferenceAlignmentRightBox ? multiReferenceAlignmentRightBox->classTab : nullptr;
        if (!tab || tab->children() < 1) return false;
        // The cast is checked, so a tab whose first child is no gallery gives false and not a
        // wrong pointer.
        auto* g = dynamic_cast<KorvexGallery*>(tab->child(0));
        if (!g) return false;
        g->mark(true);
        g->markedLocations = marks;
        // The images are loaded again so that the marks appear, starting at the location the user
        // is looking at. A gallery that is not ready, or has no visible counter, starts at 1.
        const bool counter = g->ready && g->locationCounter && g->locationCounter->visible();
        g->loadImages(counter ? static_cast<int>(g->locationCounter->value()) : 1, g);
        return true;
    };
    p.showAligned = KorvexMultiReferenceAlignmentDisplayAlignedParticles;
    p.installHandOff = KorvexMultiReferenceAlignmentAddHandlerToWizard;
    p.stored = [] {
        if (loadButton) loadButton->activate();
    };
    p.chooser = openChooser;
    return p;
}

// The label starts with a width of `w`, but FittedLabel may settle on another: the left pane
// places the node spinner by the label's final width, not by the number given here.
Fl_Box* heading(int x, int y, int w, int h, const char* text, const char* tip = nullptr, bool bold = true) {
    auto* b = new FittedLabel<Fl_Box>(x, y, w, h, text);
    b->box(FL_NO_BOX);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

// A radio button of its label's width, `rowH` high.
Fl_Round_Button* radio(int x, int y, const char* label, const char* tip, Fl_Callback* cb, void* pane, int rowH = 20) {
    auto* b = new FittedLabel<Fl_Round_Button>(x, y, 50, rowH, label);
    // FLTK releases the other radio buttons of the same parent group on a click. Which buttons
    // exclude each other is therefore decided by the group that is open when this is called.
    b->type(FL_RADIO_BUTTON);
    b->labelsize(FL_NORMAL_SIZE);
    int w = 0, h = 0;
    // fl_measure works with the font set last, so the button's own font must be chosen before the
    // label is measured.
    fl_font(b->labelfont(), b->labelsize());
    fl_measure(label, w, h, 0);
    // within the group it is laid in: a longer label is drawn smaller (at a large font)
    const Fl_Group* g = b->parent();
    b->size(g ? std::max(1, std::min(w + 28, g->x() + g->w() - 2 - x)) : w + 28, rowH);
    if (tip) b->tooltip(tip);
    if (cb) b->callback(cb, pane);
    return b;
}

// A labelled number field. A checked one is kept in its range and refuses a text that is no number;
// its value is passed on (and corrected) when the editing is finished, not on every key.
Fl_Value_Input* cell(int x, int y, int w, const char* label, double value, double step, double lo, double hi,
                     const char* tip, void* pane, int labelWidth = 50, bool checked = false, int h = 20) {
    // The label is the field's own, at its left within the cell: the window's fitting keeps it to
    // that room (drawn by the group, the field would cover a text too long for it: "HF cut of").
    auto* g = new Fl_Group(x, y, labelWidth + w, h);
    // The tip is set on the group as well as on the field, so it also appears over the label at
    // the left.
    if (tip) g->tooltip(tip);
    Fl_Value_Input* v = nullptr;
    if (checked) {
        auto* k = new KorvexValueInput(x + labelWidth, y, w, h);
        // The previous value starts equal to the shown one, so the check has a number to go back
        // to before the first edit is finished.
        k->previousValue(value);
        k->when(FL_WHEN_RELEASE);
        v = k;
    } else {
        v = new KeptValueInput(x + labelWidth, y, w, h);
    }
    v->label(label);
    v->align(FL_ALIGN_LEFT);
    v->value(value);
    v->step(step);
    v->bounds(lo, hi);
    if (tip) v->tooltip(tip);
    // All cells share one callback, which tells them apart by their pointer. The field is handed
    // back for the pane to keep, while the group around it needs no name of its own.
    v->callback(Middle::widget_cb, pane);
    // Closing the group returns to the pane's group, so the next widget is not added to this cell.
    g->end();
    return v;
}

Fl_Button* button(int x, int y, int w, const char* label, const char* tip, void* pane) {
    auto* b = new FittedButton(x, y, w, 25, label);
    b->tooltip(tip);
    b->callback(Middle::widget_cb, pane);
    return b;
}

// One row of heading, file field and browse button. The field reports to the pane's hidden
// specialFunctionBox, which must therefore be created before the first row. Rows are placed by `y`
// relative to the pane and become children of whichever group is open.
KorvexInpFile* fileRow(Left* pane, int y, const char* label, const char* tip, const char* browseTip) {
    const int X = pane->x(), Y = pane->y();
    // the field with its summary line (40 high) ends where the next row's heading starts
    heading(X + 5, Y + y, 300, 25, label, tip);
    auto* f = new KorvexInpFile(X + 5, Y + y + 25, 400, true, false, true);
    f->notifyWidget = pane->specialFunctionBox;
    f->input->tooltip(tip);
    auto* b = new FittedButton(X + 410, Y + y + 25, 140, 25, "Browse file");
    b->box(FL_UP_BOX);
    b->color(FL_BACKGROUND_COLOR);
    b->tooltip(browseTip);
    // The browse button gets its own field as the argument, so one callback serves all rows.
    b->callback(Left::inputFileButton_cb, f);
    return f;
}

const char* const kOriginalTip =
    "Please specify the name of the input file containing the original (filtered) images.\n\nThe original (filtered) "
    "images can be used for an 'equivalent move' to create the aligned output images with only one interpolation. "
    "These images are commonly the pretreated band-pass filtered images.\n\nNote:\nThese original images are NOT "
    "allowed to be shifted and/or rotated.\n\nNote:\nThese original images are used to create the aligned output "
    "images and NOT the images in the input file.\n\nNote:\nPlease be sure that you have applied the SAME band-pass "
    "filter to the original and the input images.\n\nNote:\nInput and original file may be the same.";

// The slot is a static inside a function, so it exists from its first use on, whatever the order
// in which other globals are set up. The middle pane's constructor puts a new state into it.
std::unique_ptr<MraState>& stateSlot() {
    static std::unique_ptr<MraState> state;
    return state;
}

}  // namespace

// Made on the first call if no middle pane has done so. The reference is good until the next
// middle pane is built; look it up again and do not store it.
MraState& multiReferenceAlignmentState() {
    if (!stateSlot()) stateSlot() = std::make_unique<MraState>();
    return *stateSlot();
}

// ================================ the left pane ================================

Left::KorvexMultiReferenceAlignmentLeft(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // A hidden box without a size that serves as a signal: a file field fires its callback, and
    // specialFunction_cb then finds out which field it was.
    specialFunctionBox = new Fl_Box(X, Y, 0, 0);
    specialFunctionBox->hide();
    specialFunctionBox->callback(specialFunction_cb, this);
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    choiceGroup = new Fl_Group(X + 5, Y + 15, W / 2 - 5, 85);
    heading(X + 5, Y + 15, W / 2 - 5, 20, "Choice of references",
            "Please specify how to get the references to be used for the multi-reference alignment.");
    // The choice keeps its rows of 20 pixels: at a large font its labels stay at a size that fits.
    const int choiceSize = std::min(static_cast<int>(FL_NORMAL_SIZE), 15);
    referencesFrom3DVolume = radio(X + 5, Y + 35, "Get from 3D volume",
                                   "Create forward projections from a 3D volume into all typical directions (i.e. all "
                                   "typical views). These projection images will be used as references for the "
                                   "alignment.",
                                   choiceOfReferences_cb, this);
    referencesFromClassAverages = radio(X + 5, Y + 55, "Select from class averages",
                                        "Interactively select the wanted references from a gallery of class averages.",
                                        choiceOfReferences_cb, this);
    // The page starts on the class averages. The same start shows in the groups hidden below, in
    // the selection group of the middle pane and in the tab row of the right pane; a change of the
    // default has to be made in all of them.
    referencesFromClassAverages->value(1);
    referencesFromFile = radio(X + 5, Y + 75, "Get from file",
                               "The references wanted are stored in a reference image file.", choiceOfReferences_cb, this);
    // Set after the buttons exist, since radio() gives them the normal label size. The heading is
    // a child of the group too and takes the same size.
    for (int i = 0; i < choiceGroup->children(); ++i) choiceGroup->child(i)->labelsize(choiceSize);
    choiceGroup->end();
    auto* separator = new Fl_Box(X + 5, Y + 105, W - 10, 5);
    separator->box(FL_ROUND_UP_BOX);

    // The three file groups start at the same place, and one of them is shown at a time. They are
    // laid out in full here and then hidden, so a change of the source is just a matter of showing
    // and hiding.
    threeDVolumeGroup = new Fl_Group(X + 5, Y + 115, W - 10, 60);
    threeDVolumeFile = fileRow(this, 115, "Input 3D volume file",
                               "Please specify the name of the input file containing the 3D volume(s) from which the "
                               "references are to be generated.",
                               "Browse for the input file containing the input 3D volume(s) from which the references "
                               "are to be generated.");
    threeDVolumeGroup->end();
    threeDVolumeGroup->hide();
    classAveragesGroup = new Fl_Group(X + 5, Y + 115, W - 10, 60);
    classAveragesFile = fileRow(this, 115, "Input (moved) class averages",
                                "Please specify the name of the input file containing the references, to which the "
                                "input images are to be aligned.",
                                "Browse for the input file containing the references, to which the input images are to "
                                "be aligned.");
    classAveragesGroup->end();
    alignmentFilesGroup = new Fl_Group(X + 5, Y + 115, W - 10, 230);
    particlesFile = fileRow(this, 115, "Input (moved) particles",
                            "Please specify the name of the input file containing the particles to be aligned.",
                            "Browse for the input file containing the particles to be aligned.");
    originalParticlesFile = fileRow(this, 180, "Input original particles", kOriginalTip,
                                    "Browse of the input file containing the original (filtered) images.");
    referencesFile = fileRow(this, 245, "Input references",
                             "Please specify the name of the image file containing the references to which the input "
                             "images are to be aligned.",
                             "Browse for the input file containing the references to which the input images are to be "
                             "aligned.");
    const char* const outTip =
        "This output file will contain the aligned images.\n\nNote that the name of this file is created automatically.";
    alignedParticlesOutput = new KorvexOutFile(X + 5, Y + 315, 400, 25);
    alignedParticlesOutput->tooltip(outTip);
    heading(X + 410, Y + 312, W - 415, 30, "Output file with aligned particles", outTip);
    alignmentFilesGroup->end();
    alignmentFilesGroup->hide();

    // The buttons "Yes" and "No" have a group of their own, so choosing one does not release the
    // choice of references above.
    auto* mpiGroup = new Fl_Group(X + 5, Y + 345, W - 10, 50);
    heading(X + 5, Y + 345, 300, 25, "Run in parallel mode",
            "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
            "processor mode.");
    mpiParallelisation = radio(X + 5, Y + 370, "Yes", "Calculate in MPI parallel mode.", parallelRadioButton_cb, this);
    mpiSingle = radio(X + 75, Y + 370, "No", "Calculate in single processor mode.", parallelRadioButton_cb, this);
    mpiSingle->value(1);
    const char* const nodesTip =
        "Please specify the number of processors to be used.\nNote that one process is only doing input/output. So if "
        "two nodes are available give a 3.";
    mpiNodesGroup = new Fl_Group(X + 175, Y + 370, W - 180, 25);
    mpiNodesGroup->tooltip(nodesTip);
    auto* nodesLabel = heading(X + 175, Y + 370, 130, 25, "Number of nodes:", nodesTip, false);
    // The spinner starts 10 pixels after the fitted label, so it follows the label's width at
    // another font size.
    mpiNodes = new CheckedSpinner(nodesLabel->x() + nodesLabel->w() + 10, Y + 370, 60, 25);
    mpiNodes->type(FL_INT_INPUT);
    mpiNodes->step(1);
    mpiNodes->minimum(2);
    mpiNodes->maximum(100);
    mpiNodes->value(10);
    mpiNodes->tooltip(nodesTip);
    mpiNodesGroup->end();
    // Matches "No" being set above. From then on parallelRadioButton_cb and push keep the group in
    // step with the choice.
    mpiNodesGroup->deactivate();
    mpiGroup->end();
    end();

    // Lets code outside the page set and read two of its fields by number: field 0 is the 3D
    // volume, any other the class averages. The lambdas look the pane up on each call and do not
    // capture it, so they do nothing once the pane is gone.
    KorvexOptionFields& o = korvexOptionFields(kPage);
    o.setInput = [](int field, const std::string& value) {
        if (!multiReferenceAlignmentLeftBox) return;
        KorvexInpFile* f = field == 0 ? multiReferenceAlignmentLeftBox->threeDVolumeFile
                                      : multiReferenceAlignmentLeftBox->classAveragesFile;
        // The focus must come before the text. Setting the text fires specialFunction_cb, which
        // picks the gallery to draw by the field that has the focus.
        f->input->take_focus();
        f->text(value);
    };
    o.inputText = [](int field) {
        if (!multiReferenceAlignmentLeftBox) return std::string();
        return (field == 0 ? multiReferenceAlignmentLeftBox->threeDVolumeFile
                           : multiReferenceAlignmentLeftBox->classAveragesFile)->text();
    };
    o.selectRadio = [](int b) {
        if (!multiReferenceAlignmentLeftBox) return;
        Fl_Round_Button* r = b == 0 ? multiReferenceAlignmentLeftBox->referencesFrom3DVolume
                                    : multiReferenceAlignmentLeftBox->referencesFromClassAverages;
        // Same pair as in selectSource: release the neighbours, then run the callback, because
        // neither does the work of the other.
        r->setonly();
        r->do_callback();
    };
}

Left::~KorvexMultiReferenceAlignmentLeft() {
    // The pointer is cleared only if it still means this pane; if a newer pane has been made in
    // the meantime, its pointer has to stay.
    if (multiReferenceAlignmentLeftBox == this) multiReferenceAlignmentLeftBox = nullptr;
}

int Left::handle(int event) {
    // Fields are filled when the page appears and a project prefix is known. Without a prefix, or
    // when another page is the current one, the event goes the normal way and nothing is changed.
    if (event == FL_SHOW && !iPrefix.empty() && currentPageShown()) {
        if (takeInputReset(kPage)) {
            // A reset empties the four fields an earlier step can feed and the output name, so the
            // presets below can fill them again. The 3D volume field is not among them and keeps
            // its text.
            for (KorvexInpFile* f : {classAveragesFile, particlesFile, originalParticlesFile, referencesFile}) f->text("");
            alignedParticlesOutput->text("");
        }
        const auto preset = [](KorvexInpFile* f, std::initializer_list<const char*> keys) {
            // A field with a text is left as it is, so a name chosen by the user survives leaving
            // the page and coming back. If none of the keys gives an existing pair, the field
            // stays empty.
            if (!f->text().empty()) return;
            const std::string name = firstExistingPair(keys);
            if (name.empty()) return;
            f->input->take_focus();
            f->text(name);
        };
        // The first key is preferred and the second is the fallback: the aligned class averages
        // before all of them, and likewise below the moved particles before the original ones.
        preset(classAveragesFile, {"0360_LAST_CLASSUMS_ALIGNED", "0350_LAST_CLASSUMS_ALL"});
        preset(particlesFile, {"0320_LAST_PARTICLES_MOVED", "0295_PARTICLES_ORIGINAL"});
        preset(originalParticlesFile, {"0295_PARTICLES_ORIGINAL"});
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

// Chooses the mode as a click would. The callback is needed because setonly() does not change
// whether the number of nodes can be edited.
void Left::mpi(bool parallel) {
    Fl_Round_Button* b = parallel ? mpiParallelisation : mpiSingle;
    b->setonly();
    b->do_callback();
}

// Carries a change of the source through the whole page: the file group, a proposal for the
// references, the galleries, the parameter group and the alignment number. Clicks, the run port
// and the option fields all arrive here, so there is one place where a new source takes effect.
void Left::choiceOfReferences_cb(Fl_Widget*, void* pane) {
    auto* l = static_cast<Left*>(pane);
    // The callback needs the middle pane too, for the parameter group and the number, so it does
    // nothing while that pane is not built.
    if (!panes()) return;
    MraState& s = multiReferenceAlignmentState();
    pull(s);
    shownWhen(l->threeDVolumeGroup, s.source == MraSource::volume);
    shownWhen(l->classAveragesGroup, s.source == MraSource::classAverages);
    shownWhen(l->alignmentFilesGroup, s.source == MraSource::file);
    // Only the alignment from files needs a references file. The focus is moved before the name is
    // set, so that its gallery is drawn.
    if (s.source == MraSource::file && mraPresetReferences(s, nullptr)) {
        l->referencesFile->input->take_focus();
        setField(l->referencesFile, s.referencesFile);
    }
    // This pulls the widgets into the state again, so it has to come after the references field
    // was filled and before the number is proposed: a number put into the state earlier would be
    // replaced by the one still in the field.
    KorvexMultiReferenceAlignmentDisplayUpdateGalleries();
    toggleMiddle(s);
    if (mraProposeNumber(s)) multiReferenceAlignmentMiddleBox->alignmentNumber->value(s.alignmentNumber.c_str());
    focusNumberWhenNotPositive();
    redrawWindow();
}

// Fired after a file field has read a header. The sender is not known here, so the field with the
// focus decides which gallery is renewed; a name set without the focus changes the field but draws
// nothing. The original particles have no gallery and are therefore missing.
void Left::specialFunction_cb(Fl_Widget*, void* pane) {
    auto* l = static_cast<Left*>(pane);
    if (Fl::focus() == l->threeDVolumeFile->input) KorvexMultiReferenceAlignmentDisplay3DVolume();
    if (Fl::focus() == l->classAveragesFile->input) KorvexMultiReferenceAlignmentDisplayClassAverages();
    if (Fl::focus() == l->particlesFile->input) KorvexMultiReferenceAlignmentDisplayInputParticles();
    if (Fl::focus() == l->referencesFile->input) KorvexMultiReferenceAlignmentDisplayInputReferences();
}

// setonly() makes the result the same for a click and for a call through mpi(), where the button
// may not be set yet. The node count can be edited in parallel mode only.
void Left::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<Left*>(pane);
    const bool yes = w == l->mpiParallelisation;
    (yes ? l->mpiParallelisation : l->mpiSingle)->setonly();
    activeWhen(l->mpiNodesGroup, yes);
}

void Left::inputFileButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // A browser left without a choice keeps the field's present name.
    if (browser.count < 1 || browser.name.empty()) return;
    f->input->take_focus();
    f->text(browser.name);
}

// ================================ the middle pane ================================

Middle::KorvexMultiReferenceAlignmentMiddle(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // A new pane starts with a new state, so nothing of an earlier page build remains. References
    // and ports taken from the old state end here.
    stateSlot() = std::make_unique<MraState>();
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    const char* const numberTip =
        "During an image analysis multi-reference alignment can be called more than once.\n\nTo keep track and not "
        "overwrite previous results an 'alignment number' must be given. It is used as suffix for all output file "
        "names.";
    heading(X + 5, Y + 10, W - 60, 20, "Give this alignment a number", numberTip);
    alignmentNumber = new CheckedIntInput(X + W - 55, Y + 10, 50, 20);
    alignmentNumber->tooltip(numberTip);
    // Checked (and raised past the names in use) when the editing is finished, not on every key.
    alignmentNumber->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY);
    // This field has a callback of its own and not widget_cb, since a typed number is compared
    // with file names and may be changed.
    alignmentNumber->callback(alignmentNumber_cb, this);

    const char* const autoTip = "All values will be reset to the values in automatic mode.";
    // ---- generation ----
    generationGroup = new Fl_Group(X, Y + 30, W, H - 30);
    const char* const modeTip =
        "References will be created by forward projecting through the input 3D volume(s).\n\nAsymmetric Triangle: the "
        "directions lie within the asymmetric triangle of the point-group symmetry.\n\nRandom: the directions are "
        "random over the unit sphere (for random angles within the triangle choose 'Asymmetric Triangle').\n\n"
        "Tomography: the directions are uniform on a tomographic circle (alpha=0, beta=90, gamma varies).";
    // The three modes are alone in this group, so they exclude one another and no other radio
    // button of the pane.
    auto* modes = new Fl_Group(X + 5, Y + 40, W - 10, 95);
    heading(X + 5, Y + 40, W - 10, 20, "Mode of projection", modeTip);
    modeOfProjectionRandom = radio(X + 10, Y + 65, "Random", modeTip, widget_cb, this);
    modeOfProjectionAsymTriangle = radio(X + 10, Y + 90, "Asymmetric triangle", modeTip, widget_cb, this);
    modeOfProjectionAsymTriangle->value(1);
    modeOfProjectionTomography = radio(X + 10, Y + 115, "Tomography", modeTip, widget_cb, this);
    modes->end();
    const char* const refsTip =
        "Please specify the number of references wanted.\n\nThe number depends on the point-group symmetry: the higher "
        "the symmetry the fewer references are needed.";
    heading(X + 5, Y + 145, W - 70, 20, "Number of references", refsTip, false);
    numberOfReferences = new CheckedSpinner(X + W - 65, Y + 145, 60, 20);
    numberOfReferences->tooltip(refsTip);
    numberOfReferences->value(1);
    const char* const thresholdTip =
        "Only density values above the threshold in the 3D volume(s) are used for the references.\n\nNote: Give -99999 "
        "to no threshold is wanted.";
    heading(X + 5, Y + 175, W - 70, 20, "Threshold", thresholdTip, false);
    threshold = new KeptValueInput(X + W - 65, Y + 175, 60, 20);
    // A valuator in FLTK starts with a range from 0 to 1, which would not fit densities, so the
    // range is opened in both directions.
    threshold->bounds(-FLT_MAX, FLT_MAX);   // any density value, -99999 for none
    threshold->tooltip(thresholdTip);
    threshold->callback(widget_cb, this);
    const char* const angleTip = "Here you have to specify the tomographic start and stop angles.";
    // The angle limits, the random seed and the mirror button are all laid out from the same row.
    // The state's flags decide which are shown, and showRules moves the mirror button down when
    // the seed row is in use.
    angularLimitGroup = new Fl_Group(X + 5, Y + 205, W - 10, 45);
    heading(X + 5, Y + 205, W - 10, 20, "Angular limit", angleTip, false);
    angularLimitMin = cell(X + 10, Y + 230, 50, "Min", 1, 0.1, -360, 360, "Please specify the tomographic start angle.",
                           this, 35, true);
    angularLimitMax = cell(X + 120, Y + 230, 50, "Max", 1, 0.1, -360, 360, "Please specify the tomographic stop angle.",
                           this, 35, true);
    angularLimitGroup->end();
    const char* const seedTip =
        "Please specify a random seed number.\n\n'0' gives a different random sequence of Euler angles every time, a "
        "positive number the same sequence every time.";
    randomSeedGroup = new Fl_Group(X + 5, Y + 205, W - 10, 20);
    heading(X + 5, Y + 205, W - 110, 20, "Random seed", seedTip, false);
    // A whole number, shown and typed in full (never as "1.23457e+06"); 0 stays a choice.
    auto* seed = new KorvexValueInput(X + W - 105, Y + 205, 100, 20);
    seed->bounds(0, 2147483647);
    seed->step(1);
    seed->value(1);
    seed->previousValue(1);
    // The seed gets no callback, and neither do the spinners, the mirror button and the order
    // buttons: no rule depends on them, and pull reads them when the next callback or run needs
    // the state.
    randomSeed = seed;
    randomSeed->tooltip(seedTip);
    randomSeedGroup->end();
    useMirrorViews = new Fl_Check_Button(X + 10, Y + 205, W - 20, 20, "Also use mirror views");
    useMirrorViews->tooltip("Please specify if also mirror views are to be generated.");
    useMirrorViews->value(1);
    // Two buttons with 5 pixels at the left, between them and at the right: a pane 255 wide gives
    // 120 for each, at offsets 5 and 130.
    const int half = (W - 15) / 2;
    generationAutomatic = button(X + 5, Y + 350, half, "Automatic", autoTip, this);
    generationDefault = button(X + 10 + half, Y + 350, half, "Default",
                               "All values will be reset to the default values which are your values used in the "
                               "previous Run.",
                               this);
    generateReferences = button(X + 5, Y + 380, W - 10, "Generate references",
                                "Generate references from the input 3D volume(s) and continue with the "
                                "multi-reference alignment.",
                                this);
    generationGroup->end();
    // The selection group alone stays visible, in agreement with the class averages set in the
    // left pane.
    generationGroup->hide();

    // ---- selection ----
    selectionGroup = new Fl_Group(X, Y + 30, W, H - 30);
    auto* instruction = new Fl_Box(X + 5, Y + 160, W - 10, 100,
                                   "Select the wanted references\n\nSearch the displayed class averages\nand click into "
                                   "the wanted images");
    instruction->labelfont(FL_HELVETICA_BOLD);
    instruction->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_WRAP);
    instruction->tooltip("Please interactively select the wanted references in the gallery of the class averages by "
                         "clicking into the wanted images.");
    extractButton = button(X + 5, Y + 280, W - 10, "Extract",
                           "Extract the selected class averages and continue with the multi-reference alignment.", this);
    selectionGroup->end();

    // ---- alignment ----
    alignmentGroup = new Fl_Group(X, Y + 30, W, H - 30);
    const char* const allTip = "Align the input images to all references.";
    const char* const ownTip =
        "Align the input images only if the 3D membership (REF3D header value) of the image and the reference(s) are "
        "the same.";
    auto* option = new Fl_Group(X + 5, Y + 40, W - 10, 65);
    heading(X + 5, Y + 40, W - 10, 20, "Reference option",
            "The following options are available:\n\nAlign the input images to all references.\n\nAlign the input "
            "images only if the 3D membership (REF3D header value) of the image and the reference(s) are the same.");
    fourDOptionAlignAll = radio(X + 10, Y + 60, "Align to all references", allTip, widget_cb, this);
    fourDOptionAlignAll->value(1);
    fourDOptionAlignOwn = radio(X + 10, Y + 85, "Align to own 3D references only", ownTip, widget_cb, this);
    option->end();
    auto* options = new Fl_Group(X + 5, Y + 115, W - 10, 145);
    heading(X + 5, Y + 115, W - 10, 20, "Alignment options", "Here you have to choose some alignment options");
    alignRotTrans = radio(X + 10, Y + 140, "Rotational && translational",
                          "Perform both, rotational and translational alignments", widget_cb, this);
    alignRotTrans->value(1);
    const char* const orderTip =
        "The alignment is an iterative procedure of rotational and translational alignments. This choice says which "
        "comes first in each iteration ('Rotation first' / 'Translation first').";
    // The order has a group inside the options' group. Without it a click on "Rot. first" would
    // release "Rotational & translational", and the page would lose its mode. The group can also
    // be switched off as a whole when the mode has no order.
    orderGroup = new Fl_Group(X + 40, Y + 160, W - 45, 20);
    alignRotFirst = radio(X + 40, Y + 160, "Rot. first", orderTip, nullptr, this);
    alignRotFirst->value(1);
    alignTransFirst = radio(X + 140, Y + 160, "Trans. first", orderTip, nullptr, this);
    orderGroup->end();
    alignTransOnly = radio(X + 10, Y + 180, "Translational only", "Only calculate a translational alignment.", widget_cb, this);
    alignRotOnly = radio(X + 10, Y + 200, "Rotational only", "Only calculate a rotational alignment.", widget_cb, this);
    alignBruteForce = radio(X + 10, Y + 220, "Brute force rot. && trans.",
                            "A pre-rotation of the image(s) followed by a rotational and translational alignment using "
                            "translation first. This is the most reliable and the most costly method.",
                            widget_cb, this);
    const char* const iterTip =
        "The alignment is an iterative procedure.\n\nPlease specify the number of iterations wanted.";
    iterationsGroup = new Fl_Group(X + 30, Y + 240, W - 35, 20);
    heading(X + 30, Y + 240, W - 110, 20, "How many iterations", iterTip, false);
    alignIterations = new CheckedSpinner(X + W - 75, Y + 240, 70, 20);
    // Written without exponent: the general format keeps six digits and would show 1234567 as
    // 1.23457e+06.
    alignIterations->format("%.0f");
    alignIterations->type(FL_INT_INPUT);
    alignIterations->step(1);
    alignIterations->range(1, 2147483647);
    alignIterations->value(1);
    alignIterations->tooltip(iterTip);
    iterationsGroup->end();
    iterationsGroup->deactivate();
    options->end();
    const char* const corrTip =
        "Please specify the mode of correlation to be used for the alignments:\n\nCCF: the conventional "
        "Cross-Correlation Function.\n\nMCF: the 'non-squared' mutual correlation function, meant for fine details.";
    auto* correlation = new Fl_Group(X + 5, Y + 270, W - 10, 45);
    heading(X + 5, Y + 270, W - 10, 20, "Correlation function", corrTip);
    CCFunction = radio(X + 10, Y + 295, "CCF", "The CCF is the conventional Cross-Correlation Function.", widget_cb, this);
    CCFunction->value(1);
    MCFunction = radio(X + 100, Y + 295, "MCF",
                       "MCF: the 'non-squared' mutual correlation function, meant for fine details (M. van Heel, "
                       "Ultramicroscopy 1992).",
                       widget_cb, this);
    correlation->end();
    auto* limits = new Fl_Group(X + 5, Y + 325, W - 10, 155);
    heading(X + 5, Y + 325, W - 10, 20, "Alignment limits",
            "Here you can adjust some parameters defining some alignment limits.");
    const char* const shiftTip =
        "Particles may be shifted out of the field during alignment: the limit is a maximal radial shift in pixels or "
        "as a fraction of the inner radius.\n\nOverall: the limit over the whole alignment, measured on the "
        "pre-treated input images.\nCurrent: the limit within a single iteration.";
    heading(X + 10, Y + 350, W - 20, 20, "Maximal shift", shiftTip, false);
    // The limits in this block are unchecked cells. Both cells of a line share the tip, which
    // explains the overall and the current limit together.
    alignmentParametersMaxShiftOverall = cell(X + 10, Y + 370, 60, "Overall", 0.2, 0.01, 0, 1, shiftTip, this, 60);
    alignmentParametersMaxShiftSingle = cell(X + 140, Y + 370, 60, "Current", 0.05, 0.01, 0, 1, shiftTip, this, 60);
    const char* const rotTip =
        "The angular region searched for the rotation, useful for symmetric or pre-aligned elongated "
        "particles.\n\nOverall: for the whole alignment.\nCurrent: within one iteration.";
    heading(X + 10, Y + 395, W - 20, 20, "Maximal rotation", rotTip, false);
    alignmentParametersMaxRotOverall = cell(X + 10, Y + 415, 60, "Overall", 180, 0.1, 0, 180, rotTip, this, 60);
    alignmentParametersMaxRotSingle = cell(X + 140, Y + 415, 60, "Current", 180, 0.1, 0, 180, rotTip, this, 60);
    const char* const radiusTip =
        "Which radial parts of the image enter the rotational search: the values 0 and 0.7 mean all radii up to 70% of "
        "the inner radius of the square image.\n\nInner: the inner radius.\nOuter: the outer radius.";
    // The radii are grouped with their heading, so that both are switched off together when the
    // alignment mode has no use for them.
    radiusGroup = new Fl_Group(X + 10, Y + 440, W - 20, 40);
    heading(X + 10, Y + 440, W - 20, 20, "Region for rot. alignment (radius)", radiusTip, false);
    alignmentParametersInnerRadius = cell(X + 10, Y + 460, 60, "Inner", 0, 0.01, 0, 1, radiusTip, this, 60);
    alignmentParametersOuterRadius = cell(X + 140, Y + 460, 60, "Outer", 0.7, 0.01, 0, 1, radiusTip, this, 60);
    radiusGroup->end();
    limits->end();
    const char* const filterTip =
        "Usually it is a good idea to filter the reference images before they are usedin the alignment.\n\n"
        "Low-pass filter: a Gaussian filter that gradually cuts frequencies above 'HF cut'.\n\nBand-pass filter: adds "
        "a high-pass Gaussian that cuts frequencies below 'LF cut', to remove low-resolution background.\n\nCut-off "
        "high frequencies: a mask or 'soft' mask in Fourier space that fully removes frequencies above 'HF cut off'; a "
        "'Drop off' gives the circular mask a soft edge.";
    filterReferencesButton = new Fl_Check_Button(X + 5, Y + 500, W - 10, 20, "Filter references");
    filterReferencesButton->labelfont(FL_HELVETICA_BOLD);
    filterReferencesButton->value(1);
    filterReferencesButton->tooltip(filterTip);
    filterReferencesButton->callback(widget_cb, this);
    // Each filter is a radio row over a row of its cells, the rows as high as a line of the
    // labels' text (20 at the normal font), so that a larger font's label stays in its own row.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int row = std::max(20, fl_height());
    // Rows come in pairs, a filter and its cells, with 5 pixels after each pair. With rows of 20
    // the offsets are 525, 545, 570, 590, 615 and 635. Integer division makes the gap grow at
    // every second row only.
    const auto rowY = [&](int k) { return Y + 525 + k * row + (k / 2) * 5; };
    // rowY(6) is where a seventh row would start. Less the gap before it, this gives the height of
    // the six rows: 660 - 5 - 525 = 130 at the normal font.
    filterGroup = new Fl_Group(X + 5, Y + 525, W - 10, rowY(6) - 5 - (Y + 525));
    const char* const lpTip = "Low-pass filter: a Gaussian filter that gradually cuts frequencies above 'HF cut'.";
    const char* const bpTip =
        "Band-pass filter: adds a high-pass Gaussian that cuts frequencies below 'LF cut', to remove low-resolution "
        "background.";
    const char* const hpTip =
        "Cut-off high frequencies: a mask or 'soft' mask in Fourier space that fully removes frequencies above 'HF cut "
        "off'; a 'Drop off' gives the circular mask a soft edge.";
    filterReferencesLPFilter = radio(X + 10, rowY(0), "Low-pass filter", lpTip, widget_cb, this, row);
    filterReferencesLPFilter->value(1);
    filterReferencesLPFilter_HFCutOff = cell(X + 30, rowY(1), 50, "HF cut", 0.7, 0.01, 0, 1, lpTip, this, 60, false, row);
    filterReferencesBPFilter = radio(X + 10, rowY(2), "Band-pass filter", bpTip, widget_cb, this, row);
    filterReferencesBPFilter_LFCutOff = cell(X + 30, rowY(3), 50, "LF cut", 0.7, 0.01, 0, 1, bpTip, this, 60, false, row);
    filterReferencesBPFilter_HFCutOff = cell(X + 145, rowY(3), 50, "HF cut", 0.7, 0.01, 0, 1, bpTip, this, 60, false, row);
    filterReferencesHPFilter = radio(X + 10, rowY(4), "Cut-off high frequencies", hpTip, widget_cb, this, row);
    filterReferencesHPFilter_HFCutOff =
        cell(X + 30, rowY(5), 50, "HF cut off", 0.7, 0.01, 0, 1, hpTip, this, 65, false, row);
    filterReferencesHPFilter_DropOff = cell(X + 150, rowY(5), 50, "Drop off", 0.1, 0.01, 0, 1, hpTip, this, 60, false, row);
    filterGroup->end();
    // These buttons are placed from the pane's lower edge, while the filter rows grow downwards
    // with the font.
    alignmentAutomatic = button(X + 5, Y + H - 70, half, "Automatic", autoTip, this);
    alignmentDefault = button(X + 10 + half, Y + H - 70, half, "Default",
                              "All values will be reset to the default values, which are your values used in the "
                              "previous Run.",
                              this);
    runButton = button(X + 10, Y + H - 40, W - 20, "Run", "Run the multi-reference alignment.", this);
    alignmentGroup->end();
    alignmentGroup->hide();
    end();
    // The start choices are made in the state as well, so that its flags for shown and active
    // groups are worked out before the pane is seen.
    MraState& s = multiReferenceAlignmentState();
    s.selectProjection(1);
    s.selectFilter(0);
    s.selectAlignment(0);
    // Called with `this` and in place of push, because the global pointer to this pane is set only
    // after the constructor has returned and push would do nothing.
    showRules(this, s);
}

Middle::~KorvexMultiReferenceAlignmentMiddle() {
    if (multiReferenceAlignmentMiddleBox == this) multiReferenceAlignmentMiddleBox = nullptr;
}

// Each time the page appears its load is bound to the Load button. The values are filled in once
// for each pane, on the first show, so later visits keep what the user has set.
int Middle::handle(int event) {
    if (event == FL_SHOW && WizardChild != 0 && currentPageShown()) {
        bindPageLoad(multiReferenceAlignmentLoad());
        if (firstShow) {
            // Cleared before the work is done, so a further show event during the reset does not
            // start it a second time.
            firstShow = false;
            multiReferenceAlignmentResetValues(true);
            MraState& s = multiReferenceAlignmentState();
            // The reset has pushed its values into the widgets; they are read back before a number
            // is proposed, so the proposal starts from what the page shows.
            pull(s);
            if (mraProposeNumber(s)) alignmentNumber->value(s.alignmentNumber.c_str());
            focusNumberWhenNotPositive();
        }
    }
    return Fl_Group::handle(event);
}

// Checks a number when its editing is finished. If the output of this number would bear the name
// of the input particles, the number is raised and the user told; the references belonging to the
// number are filled in if that field is empty. Without a project prefix there are no names to
// compare, so nothing happens.
void Middle::alignmentNumber_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    if (!multiReferenceAlignmentLeftBox || iPrefix.empty()) return;
    Left* l = multiReferenceAlignmentLeftBox;
    const std::string typed = m->alignmentNumber->value();
    // An unusable number is left in the field without a message here; the check before a run
    // refuses it.
    if (mraLeadingInteger(typed) <= 0) return;
    // Set after the test above, so that an empty or zero entry does not count as a number chosen
    // by the user.
    multiReferenceAlignmentState().numberTyped = true;
    const MraNumberCheck c = mraCheckNumber(typed, iPrefix, quorrinValues(), l->particlesFile->text(),
                                            l->referencesFile->text(), korvexFileExists);
    for (int i = 0; i < c.raised; ++i) dialogs().alert(kMraNumberRaised);
    // The field is written only if the number was changed. The state is not updated here; the next
    // pull takes the text over.
    if (c.number != typed) m->alignmentNumber->value(c.number.c_str());
    if (!c.references.empty()) l->referencesFile->text(c.references);
}

// The common callback of the middle pane: pull, let the rule that belongs to the widget change the
// state, push. A widget without a rule, such as a shift limit, passes through all branches, and
// its value is simply stored. A new radio button or check button with a rule needs a branch here,
// or its groups will not follow.
void Middle::widget_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    const bool press = w == m->generateReferences || w == m->extractButton || w == m->runButton;
    // An edit not yet finished (the run pressed by its shortcut) is finished first: the run reads
    // the fields as their checks leave them.
    if (press) runPendingFieldChecks();
    MraState& s = multiReferenceAlignmentState();
    pull(s);
    if (press) {
        // The run pulls and pushes for itself, so it must not be followed by the push at the end.
        multiReferenceAlignmentPress(w);
        return;
    }
    // A reset also pushes its own result. "Automatic" asks for the automatic values, "Default" for
    // those of the previous run, and both groups have such a pair of buttons.
    if (w == m->generationAutomatic || w == m->alignmentAutomatic) return multiReferenceAlignmentResetValues(false);
    if (w == m->generationDefault || w == m->alignmentDefault) return multiReferenceAlignmentResetValues(true);
    if (w == m->modeOfProjectionRandom || w == m->modeOfProjectionAsymTriangle || w == m->modeOfProjectionTomography)
        s.projectionChanged();
    else if (w == m->alignRotTrans || w == m->alignTransOnly || w == m->alignRotOnly || w == m->alignBruteForce)
        s.alignmentChanged();
    else if (w == m->filterReferencesButton)
        s.filterToggled();
    else if (w == m->filterReferencesLPFilter || w == m->filterReferencesBPFilter || w == m->filterReferencesHPFilter)
        s.filterChanged();
    else if (w == m->angularLimitMin || w == m->angularLimitMax)
        s.angularLimitChanged(w == m->angularLimitMin);
    // Shows what the rule has changed, including values it may have corrected.
    push(s);
}

// ================================ the right pane ================================

namespace {

// A row of tabs over the whole pane. Three of these lie on top of each other, and showRow decides
// which one is seen.
Fl_Tabs* tabRow(int X, int Y, int W, int H, Fl_Callback* cb, void* pane) {
    auto* t = new Fl_Tabs(X, Y, W, H);
    t->box(FL_DOWN_BOX);
    t->selection_color(FL_WHITE);
    t->callback(cb, pane);
    return t;
}

Fl_Group* tab(int X, int Y, int W, int H, const char* label, const char* tip, bool bold) {
    // The page starts 25 pixels lower than the row, which leaves the strip in which FLTK draws the
    // tabs' labels.
    auto* g = new Fl_Group(X, Y + 25, W, H - 25, label);
    g->tooltip(tip);
    g->labelsize(FL_NORMAL_SIZE);
    g->labelfont(bold ? FL_HELVETICA_BOLD : FL_HELVETICA);
    // Closed at once, while empty: the galleries come later, when a file is shown, and the next
    // tab must not become a child of this one.
    g->end();
    return g;
}

void showRow(Right* r, Fl_Tabs* row) {
    // The tab rows cover the same area, so showing one means hiding the other two.
    for (Fl_Tabs* t : {r->volumeTabs, r->classTabs, r->alignmentTabs}) shownWhen(t, t == row);
}

}  // namespace

Right::KorvexMultiReferenceAlignmentRight(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // Another hidden box used as a signal. The wizard is given this box after a run, and its
    // callback opens the window that offers the next page.
    wizardBox = new Fl_Box(X, Y, 0, 0);
    wizardBox->hide();
    wizardBox->callback(wizardBox_cb, this);
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    auto* hidden = new Fl_Group(X, Y, W, H);
    hidden->end();
    hidden->hide();
    volumeTabs = tabRow(X, Y, W, H, display3DVolumeTabs_cb, this);
    volumeTab = tab(X, Y, W, H, "3D volume", "The 3D volume to be used to generate references is shown here.", true);
    volumeTabs->end();
    classTabs = tabRow(X, Y, W, H, displayClassAveragesTabs_cb, this);
    classTab = tab(X, Y, W, H, "Class averages",
                   "The class averages to be used to select references are shown here.\n\nPlease click into the wanted "
                   "images which you would like to select as references for the subsequent multi-reference alignment.",
                   true);
    classTabs->end();
    alignmentTabs = tabRow(X, Y, W, H, displayMultiReferenceAlignmentTabs_cb, this);
    particlesTab = tab(X, Y, W, H, "Input particles", "The input particles are shown here.", true);
    alignedTab = tab(X, Y, W, H, "Aligned particles", "The aligned particles are shown here.", false);
    referencesTab = tab(X, Y, W, H, "References",
                        "The references used/to be used in the multi-reference alignment are shown here.", false);
    alignmentTabs->end();
    // Hidden after it was filled, so its three tabs exist from the start and files can be put into
    // them before the row is shown.
    alignmentTabs->hide();
    // The file pane starts on the class averages: their row is the one shown.
    volumeTabs->hide();
    end();
}

Right::~KorvexMultiReferenceAlignmentRight() {
    // The galleries and the counter are children of this pane and are deleted after this body, so
    // the page's pointers to them are dropped first. If a newer pane already took over, the list
    // and the counter belong to it and stay.
    if (multiReferenceAlignmentRightBox == this) {
        multiReferenceAlignmentRightBox = nullptr;
        multiReferenceAlignment3DVolumeGallery.clear();
        multiReferenceAlignment3DVolumeGalleryCounter = nullptr;
    }
}

// A plain cast without a check: nothing but a gallery, or null, may be put into the user data of a
// tab. The result is null while the tab shows no file.
KorvexGallery* Right::gallery(Fl_Group* tab) { return tab ? static_cast<KorvexGallery*>(tab->user_data()) : nullptr; }

// Brings the volume row to the front. It is also called directly after a volume has been loaded,
// so it must not rely on a click having happened.
void Right::display3DVolumeTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    if (r->volumeTabs->value() == r->volumeTab) r->volumeTab->labelfont(FL_HELVETICA_BOLD);
    showRow(r, r->volumeTabs);
    r->redraw();
}

void Right::displayClassAveragesTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    r->classTab->labelfont(FL_HELVETICA_BOLD);
    showRow(r, r->classTabs);
    r->redraw();
}

void Right::displayMultiReferenceAlignmentTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    // The current tab is bold and the other two are plain. The labels are set again each time, so
    // the callback also serves after a change made by the program.
    Fl_Widget* current = r->alignmentTabs->value();
    for (Fl_Group* t : {r->particlesTab, r->alignedTab, r->referencesTab})
        t->labelfont(t == current ? FL_HELVETICA_BOLD : FL_HELVETICA);
    showRow(r, r->alignmentTabs);
    r->redraw();
}

// Offers the way to the next page. In contrast to waitForChooser nothing waits here: the function
// returns with the window open, and the buttons carry their target pages, this page for "Cancel"
// and the following one for the other.
void Right::wizardBox_cb(Fl_Widget*, void*) {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh);
    Fl_Group* const saved = Fl_Group::current();
    // As in waitForChooser, the window is built with no group open, and the former group is put
    // back afterwards.
    Fl_Group::current(nullptr);
    auto* win = new continueWindowClass(std::min(400, sw), std::min(300, sh));
    continueButtonStruct next;
    next.label = "MSA and Classification of Aligned Particle Images";
    next.tooltip = "Goto the MSA and Classification of Aligned Particle Images page";
    next.targetPage = kPage + 1;
    next.preselected = true;
    continueButtonStruct stay;
    stay.label = "Cancel (stay on this page)";
    stay.tooltip = "Stay on the Multi-Reference-Alignment page";
    stay.targetPage = kPage;
    win->build({next, stay});
    Fl_Group::current(saved);
    if (iWindow) win->position(iWindow->x() + iWindow->w() - win->w() - 50, iWindow->y() + iWindow->h() - win->h() - 50);
    win->set_modal();
    win->show();
}

// ================================ the free functions ================================

void KorvexMultiReferenceAlignmentDisplay3DVolume() {
    Right* r = multiReferenceAlignmentRightBox;
    if (!r || !multiReferenceAlignmentLeftBox) return;
    // List and counter are emptied before the tab, because clearing the tab deletes the widgets
    // they point to.
    multiReferenceAlignment3DVolumeGallery.clear();
    multiReferenceAlignment3DVolumeGalleryCounter = nullptr;
    clearTab(r->volumeTab);
    KorvexInpFile* field = multiReferenceAlignmentLeftBox->threeDVolumeFile;
    const std::string name = field->text();
    // An empty or missing file leaves an empty tab without a message; a file that exists but gives
    // no header is reported below.
    if (!korvexFileExists(name)) return;
    const imFile* h = inputFieldHeader(*field);
    if (!h) {
        dialogs().alert("Error reading KORVEX header file: " + headerFileOf(name));
        return;
    }
    const int sections = headerInt(*h, 1, 61);
    // The images the data file holds of those the header promises (counted in 64 bits).
    const std::int64_t images = pairHolding(*h).held;
    // Below 2 sections the file is one gallery of all its images; a volume count below 1 is one.
    const int volumes = sections < 2 ? 1
                                     : static_cast<int>(std::max<std::int64_t>(
                                           1, std::min<std::int64_t>(headerInt(*h, 1, 62),
                                                                     std::max<std::int64_t>(1, images / sections))));
    // Location L of volume k's gallery shows image L + (k - 1) x sections (the gallery reads the
    // image of its location less its offset).
    GroupFill fill(r->volumeTab);
    // For 64 sections the second gallery has the offset -64, so its location 1 is image 65 of the
    // file. A file with fewer than 2 sections makes one pass and takes the whole file.
    for (int k = 1; k <= volumes; ++k) {
        KorvexGallery* g = sections < 2 ? newGallery(r->volumeTab, name, "3D volume sections", 0, 0, 0)
                                        : newGallery(r->volumeTab, name, "3D volume sections", 1, sections,
                                                     -(k - 1) * sections);
        // All galleries lie in the same place; the first is shown and the counter changes between
        // them.
        if (k > 1) g->hide();
        multiReferenceAlignment3DVolumeGallery.push_back(g);
    }
    fill.end();
    KorvexGallery* first = multiReferenceAlignment3DVolumeGallery.front();
    first->setGlobal(false);
    // The tab's own pointer leads to the first volume. It is not moved when the counter shows
    // another one, for which the list has to be used.
    r->volumeTab->user_data(first);
    if (volumes > 1) {
        // One volume needs no counter. It is made as a child of the tab and then moved by
        // placeCounter into the control bar of the first gallery.
        GroupFill counterFill(r->volumeTab);
        auto* c = new VolumeCounter(0, 0, 90, 20, "3D volume");
        counterFill.end();
        c->align(FL_ALIGN_LEFT);
        c->range(1, volumes);
        c->step(1);
        // The counter's double arrows are set to the same step as the single ones, so neither
        // skips a volume.
        c->lstep(1);
        c->value(1);
        c->box(FL_DOWN_BOX);
        c->tooltip(kVolumeTip);
        c->callback(multiReferenceAlignment3DVolume_cb);
        multiReferenceAlignment3DVolumeGalleryCounter = c;
        placeCounter(first);
    }
    // Unlike displayFile, this brings the volume to the front without asking for the source.
    r->volumeTabs->value(r->volumeTab);
    Right::display3DVolumeTabs_cb(r->volumeTabs, r);
    redrawWindow();
}

// Changes the volume shown and carries the section and the zoom over to it, so that the same place
// can be compared between volumes. The new gallery may not have loaded yet; the function then runs
// the event loop until it has, and allows for the page being changed or closed meanwhile.
void multiReferenceAlignment3DVolume_cb(Fl_Widget* counter, void*) {
    auto& galleries = multiReferenceAlignment3DVolumeGallery;
    auto* c = static_cast<Fl_Counter*>(counter);
    if (galleries.empty()) return;
    // Where the shown volume stands: its location and its size (1 and 1 with none shown or loaded).
    int location = 1;
    double size = 1;
    for (KorvexGallery* g : galleries) {
        // One gallery is visible at a time, so the first one found is the volume being left. If it
        // is not ready yet, its controls say nothing and the start values stay.
        if (!g->visible()) continue;
        if (g->ready) {
            if (g->locationCounter && g->locationCounter->visible()) location = static_cast<int>(g->locationCounter->value());
            if (g->zoomSlider) size = g->zoomSlider->value();
        }
        break;
    }
    // The counter is detached for the time of the wait, so that this function is not entered again
    // while the event loop turns below.
    c->callback(static_cast<Fl_Callback*>(nullptr));
    // Counter values start at 1 and the list at 0: value 3 is entry 2. The range is kept even if
    // the list is shorter than the counter says.
    const int wanted = std::clamp(static_cast<int>(c->value()), 1, static_cast<int>(galleries.size()));
    KorvexGallery* target = galleries[static_cast<std::size_t>(wanted - 1)];
    // During the wait another file may be loaded, which deletes the galleries. The tracker is
    // asked before the target is touched again.
    Fl_Widget_Tracker alive(target);
    for (std::size_t i = 0; i < galleries.size(); ++i) shownWhen(galleries[i], static_cast<int>(i) == wanted - 1);
    placeCounter(target);
    // The volume shown follows the sections and the size of the one before: loaded at once when it
    // shows its first tiles; the event loop turns until it has.
    const double deadline = 10;
    for (double waited = 0; alive.exists() && target->valid && !target->ready && Fl::first_window() && waited < deadline;
         waited += 0.05)
        Fl::wait(0.05);
    // A gallery that did not become ready in time is still given the location; one that was
    // deleted or could not read its header is skipped.
    if (alive.exists() && target->valid) {
        if (target->locationCounter && target->locationCounter->visible()) {
            // Setting the value moves the display of the counter only, so its callback is run to
            // load the images. The zoom below is done in the same way.
            target->locationCounter->value(location);
            target->locationCounter->do_callback();
        } else {
            target->loadImages(location, target);
        }
        if (target->zoomSlider) {
            target->zoomSlider->value(size);
            target->zoomSlider->do_callback();
        }
    }
    // The callback is given back if this counter is still the page's own. After a new file or a
    // closed page the global pointer differs, and `c` may be deleted.
    if (multiReferenceAlignment3DVolumeGalleryCounter == c) c->callback(multiReferenceAlignment3DVolume_cb);
    redrawWindow();
}

// The gallery is filled whichever source is chosen, but its row is brought to the front only for
// the class averages. It is the one gallery opened for marking, as its marks are the references to
// extract.
void KorvexMultiReferenceAlignmentDisplayClassAverages() {
    Right* r = multiReferenceAlignmentRightBox;
    if (!r || !multiReferenceAlignmentLeftBox) return;
    displayFile(r->classTabs, r->classTab, multiReferenceAlignmentLeftBox->classAveragesFile->text(), "Class averages",
                currentSource() == MraSource::classAverages, true, Right::displayClassAveragesTabs_cb);
}

// Fills the particles' tab; the row comes to the front if the page works from files. Otherwise the
// user keeps looking at the present row.
void KorvexMultiReferenceAlignmentDisplayInputParticles() {
    Right* r = multiReferenceAlignmentRightBox;
    if (!r || !multiReferenceAlignmentLeftBox) return;
    displayFile(r->alignmentTabs, r->particlesTab, multiReferenceAlignmentLeftBox->particlesFile->text(),
                "Input particles", currentSource() == MraSource::file, false, Right::displayMultiReferenceAlignmentTabs_cb);
}

void KorvexMultiReferenceAlignmentDisplayInputReferences() {
    Right* r = multiReferenceAlignmentRightBox;
    // As with the particles: without the right or the left pane there is either no place to draw
    // or no name to read.
    if (!r || !multiReferenceAlignmentLeftBox) return;
    displayFile(r->alignmentTabs, r->referencesTab, multiReferenceAlignmentLeftBox->referencesFile->text(),
                "Input references", currentSource() == MraSource::file, false,
                Right::displayMultiReferenceAlignmentTabs_cb);
}

// Shows the output of an alignment and reports success to the run, which gets this function
// through its port. False means a missing pane, a missing file or a header that could not be read.
bool KorvexMultiReferenceAlignmentDisplayAlignedParticles() {
    Right* r = multiReferenceAlignmentRightBox;
    if (!r || !multiReferenceAlignmentLeftBox) return false;
    return displayFile(r->alignmentTabs, r->alignedTab, multiReferenceAlignmentLeftBox->alignedParticlesOutput->text(),
                       "Aligned particles", currentSource() == MraSource::file, false,
                       Right::displayMultiReferenceAlignmentTabs_cb);
}

// Renews the galleries of the chosen source. The tab callback is called after the display
// functions because these stop early when the file does not exist; the row of the new source must
// come to the front even if it is empty.
void KorvexMultiReferenceAlignmentDisplayUpdateGalleries() {
    Right* r = multiReferenceAlignmentRightBox;
    if (!r) return;
    switch (currentSource()) {
    case MraSource::volume:
        KorvexMultiReferenceAlignmentDisplay3DVolume();
        Right::display3DVolumeTabs_cb(r->volumeTabs, r);
        break;
    case MraSource::classAverages:
        KorvexMultiReferenceAlignmentDisplayClassAverages();
        Right::displayClassAveragesTabs_cb(r->classTabs, r);
        break;
    case MraSource::file:
        KorvexMultiReferenceAlignmentDisplayInputParticles();
        // The references come last, so their tab is the current one when both files exist.
        KorvexMultiReferenceAlignmentDisplayInputReferences();
        Right::displayMultiReferenceAlignmentTabs_cb(r->alignmentTabs, r);
        break;
    case MraSource::none: break;
    }
}

// Registers the hidden box with the wizard, so that the offer of the next page can be opened from
// there. The box belongs to the right pane, so the pointer is good for as long as that pane
// exists.
void KorvexMultiReferenceAlignmentAddHandlerToWizard() {
    if (!multiReferenceAlignmentRightBox) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = multiReferenceAlignmentRightBox->wizardBox;
}

// Runs the step of the pressed button. The state is pushed whether the run succeeded or not, since
// the run may have changed it before it stopped. A widget that is neither of the two reference
// buttons starts the alignment.
bool multiReferenceAlignmentPress(Fl_Widget* w) {
    if (!panes()) return false;
    Middle* m = multiReferenceAlignmentMiddleBox;
    MraState& s = multiReferenceAlignmentState();
    pull(s);
    const MraButton b = w == m->generateReferences ? MraButton::generate
                        : w == m->extractButton   ? MraButton::extract
                                                  : MraButton::align;
    const bool ok = mraRun(runPort(), b, false, shellRunServices());
    push(s);
    return ok;
}

// The load is built again on each call, so its port carries the address of the present state. The
// object is static and shared: the reference stays good, but its contents are replaced by the next
// call.
const PageLoad& multiReferenceAlignmentLoad() {
    static PageLoad load;
    load = mraPageLoad(runPort(), shellRunServices());
    // A copy of the restore as it was. The new function calls this copy; a call through
    // load.restore would end up in itself.
    const auto restore = load.restore;
    // The widgets' values go into the state before it is restored over them.
    load.restore = [restore](std::string& run) {
        pull(multiReferenceAlignmentState());
        return restore(run);
    };
    return load;
}

// Sets the page back to the automatic values or to those of the previous run. The present widgets
// are pulled first, so values the reset does not touch keep what the page shows. Without a project
// prefix nothing is done.
void multiReferenceAlignmentResetValues(bool restoreUserValues) {
    if (!panes() || iPrefix.empty()) return;
    MraState& s = multiReferenceAlignmentState();
    pull(s);
    mraReset(runPort(), restoreUserValues);
    push(s);
}

// The pointer is replaced before an older pane need be gone; the destructors compare it with
// themselves, so a late deletion does not clear the new one.
Fl_Group* makeMultiReferenceAlignmentLeft(int x, int y, int w, int h) {
    multiReferenceAlignmentLeftBox = new KorvexMultiReferenceAlignmentLeft(x, y, w, h);
    return multiReferenceAlignmentLeftBox;
}
Fl_Group* makeMultiReferenceAlignmentMiddle(int x, int y, int w, int h) {
    multiReferenceAlignmentMiddleBox = new KorvexMultiReferenceAlignmentMiddle(x, y, w, h);
    return multiReferenceAlignmentMiddleBox;
}
Fl_Group* makeMultiReferenceAlignmentRight(int x, int y, int w, int h) {
    multiReferenceAlignmentRightBox = new KorvexMultiReferenceAlignmentRight(x, y, w, h);
    return multiReferenceAlignmentRightBox;
}
