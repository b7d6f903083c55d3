/*
 * Builds the three panes of page 14 and ties their widgets to the rules of msa1_logic. A new input
 * file displays its images, presets the mask and resets the parameters; a changed setting then
 * narrows the re-run menu and closes the selection. Runs are reached through the table of
 * firstMSAandClassificationRuns, and tabs and output fields come and go by moving between shown
 * and hidden groups. The panes reach one another through global pointers that can be null. On the
 * middle pane, msaClassificationDone and alignmentDone say which results still fit the settings.
 */
#include "pages/msa1/msa1_page.h"

#include "pages/common/header_store.h"
#include "pages/common/msa_widgets.h"
#include "pages/common/page_load.h"
#include "pages/msa1/msa1_logic.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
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
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <array>
#include <cfloat>
#include <limits>

// Set by the make functions at the end and cleared by the destructor of the pane each one names.
// The destructors compare with this first, so that an old pane deleted after its successor was
// made does not clear the successor's pointer.
KorvexFirstMSAandClassificationLeft* firstMSAandClassificationLeftBox = nullptr;
KorvexFirstMSAandClassificationMiddle* firstMSAandClassificationMiddleBox = nullptr;
KorvexFirstMSAandClassificationRight* firstMSAandClassificationRightBox = nullptr;

namespace {

constexpr int kPage = 14;

using Left = KorvexFirstMSAandClassificationLeft;
using Middle = KorvexFirstMSAandClassificationMiddle;
using Right = KorvexFirstMSAandClassificationRight;
using MenuButton = KorvexFirstMSAandClassificationMenuButton;

using msa1::leftPane;
using msa1::middlePane;
using msa1::panes;
using msa1::rightPane;

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

void setActive(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

void setShown(Fl_Widget* w, bool on) {
    if (on) w->show();
    else w->hide();
}

// Counts the calls of firstMSAandClassificationPresetMSAMaskValues, including those that return
// early without a preset. It is read through firstMSAandClassificationPresetCount.
long& presetCount() {
    static long count = 0;
    return count;
}


// ---- the mask fields and their rules ----

// The mask block's nine value fields and its centring switch.
MsaMaskFields maskFields(const Middle* m) {
    // The struct refers to the widgets and copies no numbers: read takes the current values out of
    // them and write puts a mask back. It can therefore be built anew for each use, as the preset
    // does for its read and its write.
    MsaMaskFields f;
    f.centred = m->msaCentreMaskButton;
    f.centreX = m->msaCircularCenterX;
    f.centreY = m->msaCircularCenterY;
    f.radius = m->msaCircularRadius;
    f.width = m->msaRectangleWidth;
    f.height = m->msaRectangleHeight;
    f.topX = m->msaRectangleTopX;
    f.bottomX = m->msaRectangleBottomX;
    f.topY = m->msaRectangleTopY;
    f.bottomY = m->msaRectangleBottomY;
    return f;
}

// The closing steps of every mask change: stale, the re-run menu refreshed, the selection closed.
void stale(Middle* m) {
    // The flag has to fall before the menu is refreshed. The refresh reads it and, finding it
    // false, returns with the menu button inactive and the items' modes and mark untouched, so the
    // user's last choice of step is still marked when results are valid again.
    m->msaClassificationDone = false;
    firstMSAandClassificationUpdateRunButtons(false, false, false, false);
    firstMSAandClassificationDeactivateSelectGroup();
}

bool drawingMask = false;   // the drawing presets without drawing again

// Works by visibility and activity alone. The ring and mask blocks are built at the same place,
// and so are the circle, size and corner groups, so two of them shown together would be drawn over
// each other. Callers run it after changing one of the three switches it reads.
void applyMaskLayout(Middle* m) {
    const MaskLayout l = msaMaskLayout(m->hermitianImagesButton->value() != 0, m->msaCentreMaskButton->value() != 0,
                                       m->msaCircularButton->value() != 0);
    setShown(m->msaRingMaskGroup, l.ring);
    setShown(m->msaMaskGroup, l.mask);
    setShown(m->msaCircularGroup, l.circle);
    setShown(m->msaRectangleGroup, l.rectangle);
    setShown(m->msaRectangleSizeGroup, l.size);
    setShown(m->msaRectangleCornerGroup, l.corner);
    setActive(m->msaCircularCenterX, l.centreActive);
    setActive(m->msaCircularCenterY, l.centreActive);
}

// The parameter block from 10 pixels below the mask block shown to 10 pixels above the resets.
void relayoutParameters(Middle* m) {
    // The two blocks differ in height: as built, the ring block is 45 high and the mask block 95,
    // so the parameters start at Y + 120 with hermitian images on and at Y + 170 with them off.
    // The lower edge is taken from the Automatic button, so the block grows or shrinks and the
    // buttons stay.
    Fl_Group* shown = m->hermitianImagesButton->value() ? m->msaRingMaskGroup : m->msaMaskGroup;
    const int top = shown->y() + shown->h() + 10;
    const int bottom = m->automaticButton->y() - 10;
    Fl_Scroll* block = m->msaParameterGroup;
    block->scroll_to(0, 0);   // the rows are laid out from the block's top
    block->resize(block->x(), top, block->w(), bottom - top);
    // The rows keep their built pitch at the built size whichever mask block is shown; in a pane
    // of another size they are drawn in the pane's proportion.
    const double kx = static_cast<double>(m->w()) / m->builtW, ky = static_cast<double>(m->h()) / m->builtH;
    m->parameterRows.layOut(kx, ky);
    // Rows that reach below the block (the large font) scroll in it: its scrollbar then takes the
    // block's right edge, and the rows are drawn narrower beside it.
    int rowsBottom = block->y();
    // An Fl_Scroll counts its two scrollbars among its children. They are left out here, because a
    // bar reaching to the lower edge would be taken for a row.
    for (int i = 0; i < block->children(); ++i) {
        const Fl_Widget* c = block->child(i);
        if (c != &block->scrollbar && c != &block->hscrollbar) rowsBottom = std::max(rowsBottom, c->y() + c->h());
    }
    const int bar = Fl::scrollbar_size();
    // The width test keeps the narrowed width positive: with a block no wider than the bar, the
    // factor below would fall to zero or less.
    const bool scrolls = rowsBottom > block->y() + block->h() && block->w() > bar;
    // A second layout at the reduced width: in a block 250 wide with a bar of 16, the rows are
    // scaled by 234/250 across and keep their height. The first layout was needed to find out
    // whether the rows overflow at all.
    if (scrolls) m->parameterRows.layOut(kx * (block->w() - bar) / block->w(), ky);
    // the scrollbars where the block keeps them, not scaled with the rows
    block->scrollbar.resize(block->x() + block->w() - bar, block->y(), bar, block->h());
    block->hscrollbar.resize(block->x(), block->y() + block->h() - bar, block->w(), bar);
    if (scrolls) block->scrollbar.set_visible();
    else block->scrollbar.clear_visible();
    block->hscrollbar.clear_visible();
    block->redraw();
}

// ---- the output fields and the tabs ----

void moveField(Fl_Group* to, KorvexOutFile* field) {
    // Adding takes a widget out of its former group, so one call is enough to move it. The test
    // matters for a field already in place: adding it again would put it last among the children
    // and so change the order.
    if (field->parent() != to) to->add(field);
}

}  // namespace

// Galleries that follow one another forget one that goes.
void firstMSAandClassificationClearTab(Fl_Group* tab) {
    if (!tab) return;
    if (Right* r = rightPane()) {
        // A tab holds its gallery as child 0. The cast gives null for another kind of widget, and
        // then there are no links to undo.
        KorvexGallery* gone = tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
        if (gone)
            for (Fl_Group* t : r->galleryTabList)
                if (t->children() > 0)
                    if (auto* g = dynamic_cast<KorvexGallery*>(t->child(0))) {
                        auto& linked = g->linkedGalleries;
                        // The links are plain pointers, and the clear below deletes the gallery.
                        // The entries have to go first, or the other galleries would be left with
                        // a pointer to a deleted one.
                        linked.erase(std::remove(linked.begin(), linked.end(), gone), linked.end());
                    }
    }
    // setMarkable stores the markable gallery in the tab's user data. It is reset while the child
    // can still be compared, before the deletion. For an empty tab the comparison is with null and
    // changes nothing.
    if (tab->user_data() == (tab->children() > 0 ? tab->child(0) : nullptr)) tab->user_data(nullptr);
    tab->clear();
    tab->redraw();
}

namespace {

void clearTab(Fl_Group* tab) { firstMSAandClassificationClearTab(tab); }

// Null for a missing tab, an empty one, or one whose first child is not a gallery, so callers need
// a single test.
KorvexGallery* galleryOf(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

// A hidden holder of no size, outside every group.
Fl_Group* temporaryGroup() {
    // A new group is added to the current group and then becomes the current one itself. Clearing
    // the current group first leaves the holder without a parent, and restoring it at the end lets
    // a pane that is being built go on as before. The caller deletes the holder, after taking its
    // children out again, because a group deletes the children it still has.
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* g = new Fl_Group(0, 0, 0, 0);
    g->end();
    g->hide();
    Fl_Group::current(current);
    return g;
}

// Moves one result tab between the visible tabs and the parked ones, with the tab named by a
// pointer to the pane's member. Showing asks for content: an empty tab stays where it is and
// nothing is redrawn. Hiding has no such condition.
void toggleTab(Fl_Group* Right::*member, bool show) {
    Right* r = rightPane();
    if (!r) return;
    Fl_Group* tab = r->*member;
    if (show) {
        if (tab->children() == 0) return;
        r->galleryTabs->add(tab);
        // The tab was added last, so the fixed order has to be restored. The selection comes after
        // the sorting, so that the new tab is the one in front.
        r->sortTabs(r->galleryTabs);
        r->galleryTabs->value(tab);
    } else {
        r->parkedTabs->add(tab);
    }
    // Needed in both directions, because labels and tab rows depend on which tab is in front and
    // on how many are left.
    Right::galleryTabs_cb(r->galleryTabs, r);
    redrawWindow();
}

// ---- the runs ----



// ---- building ----

// A row of the parameter block: 20 pixels, or a line of text at the normal size and its margin
// where that is higher (the large font); set for the font at each building of the pane.
int kRow = 20;

// The sample has a letter that reaches high and one that reaches low, so its height covers a full
// line of text. The result does not fall below 20, whatever the font.
int parameterRowHeight() {
    int w = 0, h = 0;
    measureLabel("Ag", FL_HELVETICA, FL_NORMAL_SIZE, w, h);
    return std::max(20, h);
}

// The text and the tip are kept by pointer, not copied, so they must live as long as the box. The
// literals and file-wide constants used here do.
Fl_Box* title(int x, int y, int w, const char* text, const char* tip = nullptr, int h = 25) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

Fl_Box* caption(int x, int y, int w, int h, const char* text, const char* tip = nullptr) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

// A radio button as wide as its label and 40 pixels more.
Fl_Radio_Round_Button* radio(int x, int y, const char* label, const char* tip, Fl_Callback* cb, void* data) {
    // The button is built 50 wide and resized below, because the measurement uses the button's own
    // font and size. A label 60 wide gives a button of 100, which leaves room for the round mark.
    auto* b = new Fl_Radio_Round_Button(x, y, 50, kRow, label);
    int lw = 0, lh = 0;
    measureLabel(label, b->labelfont(), b->labelsize(), lw, lh);
    b->size(lw + 40, kRow);
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

// The default height is read from kRow at each call, so it follows the row height set for the pane
// being built. A caller that passes a greater height, as the two long headings do, gets a wrapping
// label.
Fl_Check_Button* check(int x, int y, int w, const char* label, bool bold, const char* tip, Fl_Callback* cb, void* data,
                       int h = kRow) {
    auto* b = new Fl_Check_Button(x, y, w, h, label);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    if (h > kRow) b->align(b->align() | FL_ALIGN_WRAP);   // a label longer than the row wraps
    if (tip) b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

KorvexSpinner* spinnerRow(int x, int y, int w, const char* label, double value, double min, bool wholeFormat,
                          const char* tip, Fl_Callback* cb, void* data) {
    // The last argument is the width of the number field within the row. The maximum of 1000 set
    // below is a starting value; for the eigenimages and the classes, the reset puts the number of
    // images in its place when the input can be read.
    auto* s = new KorvexSpinner(x, y, w, kRow, label, 70);
    s->labelBox()->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    s->labelBox()->tooltip(tip);
    Fl_Spinner* sp = s->spinner();
    sp->type(FL_INT_INPUT);
    if (wholeFormat) sp->format("%.0f");
    sp->minimum(min);
    sp->maximum(1000);
    sp->step(1);
    sp->value(value);
    sp->tooltip(tip);
    sp->callback(cb, data);
    s->end();
    return s;
}

// A label box and a value field right of it.
KorvexValueInput* valueRow(int x, int y, int labelWidth, int fieldWidth, int h, const char* label, double value,
                           double min, double max, double step, const char* tip, Fl_Callback* cb, void* data) {
    // The caption may be higher than the field: the fraction row passes a height of nearly two
    // rows for its two-line label, while the field itself stays one row high and is moved by its
    // caller.
    caption(x, y, labelWidth, h, label, tip);
    auto* v = new KorvexValueInput(x + labelWidth, y, fieldWidth, kRow);
    v->bounds(min, max);
    v->step(step);
    v->value(value);
    v->tooltip(tip);
    if (cb) v->callback(cb, data);
    return v;
}

// The mask fields share one callback, which finds out from the widget which value changed. The
// bounds given here are starting ones only; the mask rules replace them as soon as an input gives
// the image size. The radius gets its own class because its display is refreshed separately,
// through showMsaRadius.
Fl_Value_Input* maskField(int x, int y, int labelWidth, const char* label, double value, double min, double max,
                          double step, int type, const char* tip, void* pane, bool radius = false) {
    if (labelWidth > 0) caption(x, y, labelWidth, 20, label, tip);
    Fl_Value_Input* v = radius ? new MsaRadiusInput(x + labelWidth, y, 50, 20, labelWidth > 0 ? nullptr : label)
                               : new KeptValueInput(x + labelWidth, y, 50, 20, labelWidth > 0 ? nullptr : label);
    v->bounds(min, max);
    v->step(step);
    v->value(value);
    v->type(static_cast<uchar>(type));
    v->tooltip(tip);
    v->callback(Middle::msaMaskUpdate_cb, pane);
    return v;
}

const char* const kInputTip =
    "Give the name of the input file which is expected to contain the prepared particles which are to be classified.";
const char* const kOriginalTip =
    "Give the name of the input file which is expected to contain the original prepared (non-moved) particles to be "
    "used to avoid interpolation errors which occur when moving images more than once.";
const char* const kScratchTip =
    "The MSA calculations can be made faster if a local scratch file is used. Here you can specify the path and name "
    "of such a scratch file.";
const char* const kRemoveTipAligned =
    "This output file will contain the 'good' aligned class averages which means that the 'bad' class averages were "
    "removed.\n\nNote that the name of this file is created automatically.";
const char* const kRemoveTipPlain =
    "This output file will contain the 'good' class averages which means that the 'bad' class averages were "
    "removed.\n\nNote that the name of this file is created automatically.";

}  // namespace

Msa1Runs& firstMSAandClassificationRuns() {
    // The entries must follow the order of the members of Msa1Runs. The table is handed out by
    // reference, so an entry can be exchanged, and the callbacks test an entry before calling it:
    // an empty one means that the step does not run. The last entry loads the stored parameters
    // and is used by the reset.
    static Msa1Runs runs{
        KorvexFirstMSAandClassificationRunAll,
        KorvexFirstMSAandClassificationRefine,
        KorvexFirstMSAandClassificationTolvane,
        KorvexFirstMSAandClassificationBandpassFilter,
        KorvexFirstMSAandClassificationExtractParticlesRun,
        KorvexFirstMSAandClassificationUseAllParticlesRun,
        [] { return firstMSAandClassificationLoad(true); },
    };
    return runs;
}

RunServices& firstMSAandClassificationServices() {
    // Created at the first call and shared from then on. It is handed out by reference, so a
    // change made to it is seen by later presses of the re-run menu.
    static RunServices services = shellRunServices();
    return services;
}

long firstMSAandClassificationPresetCount() { return presetCount(); }

// ================================ the left pane ================================

Left::KorvexFirstMSAandClassificationLeft(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // Two hidden boxes without size serve only as carriers of a callback. Each file field gets one
    // as its notifyWidget: the input file's box leads to display, preset and reset, the original
    // file's box to preset and reset without a new display.
    specialParticleImagesFunction = new Fl_Box(X, Y, 0, 0);
    specialParticleImagesFunction->hide();
    specialParticleImagesFunction->callback(specialParticleImagesFunction_cb, this);
    specialFunction = new Fl_Box(X, Y, 0, 0);
    specialFunction->hide();
    specialFunction->callback(specialFunction_cb, this);

    title(X + 5, Y + 10, 400, "Input file with prepared particle images",
          "The input file is expected to contain the prepared particle images which are to be classified.", 30);
    inputFile = new KorvexInpFile(X + 5, Y + 45, 400, 25, nullptr, false, false, true, false, false);
    inputFile->notifyWidget = specialParticleImagesFunction;
    inputFile->input->tooltip(kInputTip);
    inputBrowse = new FittedButton(X + 410, Y + 45, 140, 25, "Browse file");
    inputBrowse->box(FL_UP_BOX);
    inputBrowse->tooltip("Browse for the input file which is expected to contain the prepared particle images which "
                         "are to be classified.");
    inputBrowse->callback(inputFileButton_cb, inputFile);

    // Hidden at first because it starts at Y + 80, where the output block starts too.
    // KorvexFirstMSAandClassificationMoveOutputGroup shows it when the alignment is on and moves
    // the block out of its way.
    originalFileGroup = new Fl_Group(X + 5, Y + 80, W - 10, 45);
    title(X + 5, Y + 78, 500, "Input file with original (non-moved) particle images", kOriginalTip, 22);
    inputOriginalFile = new KorvexInpFile(X + 5, Y + 100, 400, 25, nullptr, false, false, true, false, false);
    inputOriginalFile->notifyWidget = specialFunction;
    inputOriginalFile->input->tooltip(kOriginalTip);
    originalBrowse = new FittedButton(X + 410, Y + 100, 140, 25, "Browse file");
    originalBrowse->box(FL_UP_BOX);
    originalBrowse->tooltip("Browse for the input file which is expected to contain the original prepared (non-moved) "
                            "particles to be used to avoid interpolation errors which occur when moving images more "
                            "than once.");
    originalBrowse->callback(inputFileButton_cb, inputOriginalFile);
    originalFileGroup->end();
    originalFileGroup->hide();

    // The heading keeps a line of the largest font clear of the row above and the first output row
    // also in a small window (the rows 29 apart, so that the block fits under the original file's row).
    outputBlock = new Fl_Group(X + 5, Y + 80, W - 10, 200);
    title(X + 5, Y + 83, 300, "Output files", "List of output files. Note that the file names are created automatically.",
          25);
    // The place for output fields whose step is switched off. Which of the two groups is a field's
    // parent says whether it is in use, and firstMSAandClassificationSortOutputFiles relies on
    // just that.
    hiddenOutputGroup = new Fl_Group(X + 5, Y + 80, 0, 0);
    hiddenOutputGroup->end();
    hiddenOutputGroup->hide();
    outputFileGroup = new Fl_Group(X + 5, Y + 110, W - 10, 170);
    // The order of this table becomes the order of outputFiles, and with it the index that
    // msa1OutputRows works on. The pitch of 29 used below is the one that function uses, so the
    // rows as built agree with the rows as sorted while all six fields are in use.
    const struct {
        KorvexOutFile* Left::*member;
        const char* label;
        const char* what;
    } outputs[] = {
        {&Left::msaEigenimagesFile, "MSA eigenimages", "the MSA eigenimages"},
        {&Left::allClassAveragesFile, "All class averages", "all class averages"},
        {&Left::alignedClassAveragesFile, "Aligned class averages", "the aligned class averages"},
        {&Left::movedParticlesFile, "Moved particle images", "the moved particle images"},
        {&Left::classAveragesAfterRemoveFile, "Class averages after remove",
         "the 'good' aligned class averages which means that the 'bad' class averages were removed"},
        {&Left::finalClassAveragesFile, "Extracted final class averages",
         "your extracted best class averages to be used for 3D reconstruction (next window)"},
    };
    int row = 0;
    for (const auto& o : outputs) {
        auto* f = new KorvexOutFile(X + 5, Y + 110 + 29 * row++, 330, 25, o.label);
        f->align(FL_ALIGN_RIGHT);
        f->input->readonly(1);
        f->input->color(f->readOnlyColour);
        // The text is put together in a temporary string, so it has to be copied. The inner input
        // then points to the field's copy, which is why its tooltip is set second and why the two
        // must be replaced together later.
        f->copy_tooltip((std::string("This output file will contain ") + o.what +
                         ".\n\nNote that the name of this file is created automatically.").c_str());
        f->input->tooltip(f->tooltip());
        this->*o.member = f;
        outputFiles.push_back(f);
    }
    outputFileGroup->end();
    outputBlock->end();

    // Each pair of radio buttons has a group of its own, because setonly switches off the other
    // radio buttons of the same parent. In one common group, a choice of scratch file would clear
    // the choice of parallel mode.
    parallelGroup = new Fl_Group(X + 5, Y + 325, W / 2 - 5, 85);
    title(X + 5, Y + 325, 250, "Run in parallel mode",
          "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
          "processor mode.", 30);
    mpiParallelisation = new Fl_Radio_Round_Button(X + 5, Y + 355, 60, 25, "Yes");
    mpiParallelisation->tooltip("Calculate in MPI parallel mode.");
    mpiParallelisation->callback(parallelRadioButton_cb, this);
    parallelNo = new Fl_Radio_Round_Button(X + 75, Y + 355, 60, 25, "No");
    parallelNo->value(1);
    parallelNo->tooltip("Calculate in single processor mode.");
    parallelNo->callback(parallelRadioButton_cb, this);
    mpiNodes = new KorvexSpinner(X + 5, Y + 385, 200, 25, "Number of nodes:", 50);
    mpiNodes->labelBox()->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    mpiNodes->spinner()->type(FL_INT_INPUT);
    mpiNodes->spinner()->step(1);
    mpiNodes->spinner()->minimum(2);
    mpiNodes->spinner()->maximum(100);
    mpiNodes->spinner()->value(10);
    mpiNodes->spinner()->tooltip("Please specify the number of processors to be used.\nNote that one process is only "
                                 "doing input/output. So if two nodes are available give a 3.");
    mpiNodes->deactivate();
    parallelGroup->end();

    scratchGroup = new Fl_Group(X + 300, Y + 325, W - 305, 90);
    title(X + 300, Y + 325, W - 310, "Specify path and name of MSA scratch file", kScratchTip, 30);
    mpiUseLocalFile = new Fl_Radio_Round_Button(X + 300, Y + 355, 60, 25, "Yes");
    mpiUseLocalFile->tooltip("Use a local scratch file to speed up the MSA calculations.");
    mpiUseLocalFile->callback(localNameButton_cb, this);
    scratchNo = new Fl_Radio_Round_Button(X + 370, Y + 355, 60, 25, "No");
    scratchNo->value(1);
    scratchNo->tooltip("Do not use a local scratch file.");
    scratchNo->callback(localNameButton_cb, this);
    caption(X + 300, Y + 385, 125, 25, "MSA scratch file:",
            "The MSA calculations can be made faster if a local scratch file is used. Here you can specify the "
            "related parameters.");
    mpiLocalFileName = new KorvexOutFile(X + 430, Y + 385, W - 440, 25);
    mpiLocalFileName->input->readonly(1);
    mpiLocalFileName->input->color(mpiLocalFileName->readOnlyColour);
    mpiLocalFileName->input->tooltip(kScratchTip);
    scratchGroup->end();
    // Inactive as long as the parallel mode is off; parallelRadioButton_cb activates the whole
    // group together with the number of nodes.
    scratchGroup->deactivate();
    end();
}

Left::~KorvexFirstMSAandClassificationLeft() {
    if (firstMSAandClassificationLeftBox == this) firstMSAandClassificationLeftBox = nullptr;
}

int Left::handle(int event) {
    // Acts only when this page is the one shown and a project is set. Otherwise the event goes to
    // the group unchanged, and no file name is filled in.
    if (event == FL_SHOW && currentPageShown() && !iPrefix.empty()) {
        if (takeInputReset(WizardChild)) {
            inputFile->text("");
            inputOriginalFile->text("");
        }
        // A name already in the field is kept and written back as it is. Only an empty field gets
        // a preset, the first pair that exists: the centred particles before the original ones.
        // The field for the non-moved images below looks for the original ones alone, since
        // centred images have been moved once already.
        if (!inputFile->text().empty()) {
            inputFile->text(inputFile->text());
        } else if (const std::string preset = firstExistingPair({"0300_LAST_PARTICLES_CENTRED", "0295_PARTICLES_ORIGINAL"});
                   !preset.empty()) {
            inputFile->text(preset);
        }
        if (!inputOriginalFile->text().empty()) {
            inputOriginalFile->text(inputOriginalFile->text());
        } else if (const std::string original = firstExistingPair({"0295_PARTICLES_ORIGINAL"}); !original.empty()) {
            inputOriginalFile->text(original);
        }
        // The group still has to pass the event on to its children. The answer is 1 whatever the
        // group returns, since the event has been used here.
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

void Left::inputFileButton_cb(Fl_Widget*, void* field) { browseInputPair(static_cast<KorvexInpFile*>(field)); }

// Runs on a click and also by hand from the reset, so it settles the pair itself instead of
// relying on a click having done so. The state of the Yes button then decides about the nodes and
// the scratch group, and a pair with neither button on ends as No.
void Left::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<Left*>(pane);
    if (w == l->mpiParallelisation) l->mpiParallelisation->setonly();
    else if (w == l->parallelNo) l->parallelNo->setonly();
    const bool on = l->mpiParallelisation->value() != 0;
    setActive(l->mpiNodes, on);
    setActive(l->scratchGroup, on);
    if (on) l->mpiParallelisation->setonly();
    else l->parallelNo->setonly();
}

void Left::localNameButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<Left*>(pane);
    if (w == l->mpiUseLocalFile) l->mpiUseLocalFile->setonly();
    else if (w == l->scratchNo) l->scratchNo->setonly();
    const bool yes = l->mpiUseLocalFile->value() != 0;
    // The name field follows the answer here, after setonly has settled which button is on. The
    // buttons are set once more below, so that the pair agrees with the value used.
    applyScratchChoice(l->mpiLocalFileName, yes);
    if (yes) l->mpiUseLocalFile->setonly();
    else l->scratchNo->setonly();
}

void Left::specialParticleImagesFunction_cb(Fl_Widget*, void*) {
    // Each step needs the one before: the mask is drawn over the gallery that the display creates,
    // and the reset is of use only with an input whose header gave a mask. The chain stops at the
    // first failure, so an unusable file leaves the parameters as they are.
    if (firstMSAandClassificationDisplayInputFile(nullptr) && firstMSAandClassificationPresetMSAMaskValues(nullptr))
        resetFirstMSAandClassificationValues(true);
}

void Left::specialFunction_cb(Fl_Widget*, void*) {
    if (firstMSAandClassificationPresetMSAMaskValues(nullptr)) resetFirstMSAandClassificationValues(true);
}

void firstMSAandClassificationSortOutputFiles() {
    Left* l = leftPane();
    if (!l || !l->outputFileGroup) return;
    std::array<bool, 6> inUse{};
    // The use is read from the parents before anything moves, because the fields pass through
    // another group below and would then look unused.
    for (std::size_t i = 0; i < l->outputFiles.size() && i < inUse.size(); ++i)
        inUse[i] = l->outputFiles[i]->parent() == l->outputFileGroup;
    const std::array<int, 6> rows = msa1OutputRows(inUse);
    Fl_Group* holder = temporaryGroup();
    // The fields in use leave their group together and come back one after the other, so the order
    // of the children matches the rows again, whatever order the callbacks added them in. With the
    // first and third field in use, they end at offsets 0 and 29.
    for (std::size_t i = 0; i < inUse.size(); ++i)
        if (inUse[i]) holder->add(l->outputFiles[i]);
    for (std::size_t i = 0; i < inUse.size(); ++i)
        if (inUse[i]) {
            KorvexOutFile* f = l->outputFiles[i];
            l->outputFileGroup->add(f);
            f->position(l->outputFileGroup->x(), l->outputFileGroup->y() + rows[i]);
        }
    // Empty by now. Deleted any earlier, it would take the output fields along with it.
    delete holder;
    l->outputFileGroup->redraw();
    redrawWindow();
}

// ================================ the re-run menu ================================


void firstMSAandClassificationUpdateRunButtons(bool classification, bool alignment, bool removal, bool bandpass) {
    Middle* m = middlePane();
    if (!m) return;
    MenuButton* b = m->msaClassificationReRunMenuButton;
    b->label(kMsa1ReRunLabel);
    b->labelsize(defaultFontSize);
    // Inactive is the starting point: without a valid classification the function leaves here, and
    // the items keep their modes. With one, the rule's answer decides further down. The label is
    // put back as well, because reRunMenuPress is given the label to judge what a press means.
    b->deactivate();
    if (!m->msaClassificationDone) return;
    int mark = 0;
    // The mark is stored nowhere but in the menu's own items, so it has to be read back before the
    // modes are rewritten. With no item marked it is 0, the classification.
    for (int i = 0; i < 4; ++i)
        if (b->menu()[i].value()) mark = i;
    ReRunSwitches s;
    s.done = true;
    s.alignmentDone = m->alignmentDone;
    s.align = m->alignClassAveragesButton->value() != 0;
    s.remove = m->finallyRemoveClassAveragesButton->value() != 0;
    s.bandpass = m->bandpassFilterClassAveragesButton->value() != 0;
    const ReRunMenu menu = msa1ReRunMenu({classification, alignment, removal, bandpass}, s, mark);
    // mode replaces an item's flags as a whole, so the radio type, the activity and the mark are
    // put together anew. As the mark goes to one index only, two items cannot end up marked.
    for (int i = 0; i < 4; ++i)
        b->mode(i, FL_MENU_RADIO | (menu.item[static_cast<std::size_t>(i)] ? 0 : FL_MENU_INACTIVE) |
                       (menu.mark == i ? FL_MENU_VALUE : 0));
    setActive(b, menu.active);
    b->redraw();
}

void msaClassificationReRunMenuButton_cb(Fl_Widget* w, void* pane) {
    auto* b = static_cast<MenuButton*>(w);
    // One button does two jobs. Depending on its label and the state of the services, a press is a
    // picked step, nothing to do, or the wish to stop a run.
    const ReRunPress press = reRunMenuPress(kPage, b->label() ? b->label() : "", firstMSAandClassificationServices());
    if (press == ReRunPress::pick) {
        b->label(kMsa1ReRunLabel);
        // The run starts from a timeout, after this callback has returned, and not from within the
        // menu's own event handling. The pane is the timeout's argument, and the destructor
        // removes the timeout by the same pair of function and pane.
        Fl::add_timeout(frontEnv().timers.reRunStart, msaClassificationReRunProgram_cb, pane);
        return;
    }
    if (press == ReRunPress::idle) return;
    // The run it stops is one of the re-runs, whose abort stops the watcher.
    PageRunSteps steps;
    steps.page = kPage;
    steps.abort = KorvexFirstMSAandClassificationWatchDog_stop;
    abortPagePress(steps, firstMSAandClassificationServices());
    b->label(kMsa1ReRunLabel);
    redrawWindow();
}

void msaClassificationReRunProgram_cb(void* pane) {
    auto* m = static_cast<Middle*>(pane);
    // The timeout may fire when another pane has taken the place of this one, so the argument is
    // compared with the current pane before its widgets are used.
    if (!m || m != middlePane()) return;
    MenuButton* b = m->msaClassificationReRunMenuButton;
    // One byte less than the buffer's size is offered, so the last byte stays zero. item_pathname
    // returns 0 only when it found the item and the path fitted; otherwise nothing is started.
    char path[79] = {};
    if (!b->mvalue() || b->item_pathname(path, sizeof path - 1) != 0) return;
    std::string item = path;
    // FLTK gives the path with a leading slash, as in /Classification, while the table of items
    // has the bare text. Without this step no run would be found.
    if (!item.empty() && item[0] == '/') item.erase(0, 1);
    const bool bandpass = m->bandpassFilterClassAveragesButton->value() != 0;
    const Msa1Runs& runs = firstMSAandClassificationRuns();
    // Each step is mapped to its entry in the table of runs. An empty entry counts as a failed
    // run, and msa1RunInOrder stops at the first failure, so the filter does not start after a
    // removal that did not succeed. The filter switch is read once, before the first run, so a
    // change made while a run is going on does not alter the list.
    msa1RunInOrder(msa1ReRunRuns(item, bandpass), [&](Msa1Run r) {
        switch (r) {
        case Msa1Run::runAll: return runs.runAll && runs.runAll(b, false);
        case Msa1Run::refine: return runs.refine && runs.refine(b, false);
        case Msa1Run::removal: return runs.removal && runs.removal(b, false);
        case Msa1Run::bandpass: return runs.bandpass && runs.bandpass(b, false);
        }
        return false;
    });
}

// ================================ the middle pane ================================

Middle::KorvexFirstMSAandClassificationMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    hermitianImagesButton = check(X + 10, Y + 15, W - 20, "Use hermitian images", true,
                                  "The input images or their hermitian versions can be used for MSA and "
                                  "classification. A hermitian image holds the real part in its upper half and the "
                                  "imaginary part in its lower half.",
                                  hermitianImagesButton_cb, this);
    title(X + 10, Y + 40, W - 20, "MSA mask",
          "Here you can specify some parameters to define the MSA mask (area of interest during MSA calculations).", 20);

    const char* ringTip = "A hermitian image holds the real part in its upper half and the imaginary part in its lower "
                          "half, so too low and too high frequencies are easily masked out. Please give the radii of "
                          "the ring mask.";
    // Built at the same place as the mask block below it. The layout call at the end of the
    // constructor decides which of the two is seen.
    msaRingMaskGroup = new Fl_Group(X + 5, Y + 65, W - 10, 45);
    msaRingMaskGroup->tooltip(ringTip);
    msaInnerRadius = valueRow(X + 10, Y + 65, 185, 75, 20, "Inner radius of ring mask", 0, 0, 1, 0.001, ringTip,
                              nullptr, nullptr);
    msaInnerRadius->type(1);
    msaOuterRadius = valueRow(X + 10, Y + 90, 185, 75, 20, "Outer radius of ring mask", 0, 0, 1, 0.01, ringTip,
                              nullptr, nullptr);
    msaOuterRadius->type(1);
    msaRingMaskGroup->end();

    msaMaskGroup = new Fl_Group(X + 5, Y + 65, W - 10, 95);
    msaCentreMaskButton = check(X + 10, Y + 65, W - 20, "Centred mask", false,
                                "Here you can specify if you would like to use a central mask (suggested) or not.",
                                msaCentreMaskButton_cb, this);
    msaCentreMaskButton->value(1);
    // The two shape buttons get a group of their own, so that setonly on one of them clears the
    // other and nothing else.
    msaMaskShapeGroup = new Fl_Group(X + 5, Y + 90, W - 10, 20);
    msaCircularButton = radio(X + 10, Y + 90, "Circular", "Use a circular mask.", msaMask_cb, this);
    msaCircularButton->value(1);
    msaRectangleButton = radio(X + W / 2, Y + 90, "Rectangular", "Use a rectangular mask.", msaMask_cb, this);
    msaMaskShapeGroup->end();

    const char* cxTip = "The X coordinate of the centre of the circular mask.";
    const char* cyTip = "The Y coordinate of the centre of the circular mask.";
    msaCircularGroup = new Fl_Group(X + 5, Y + 115, W - 10, 45);
    msaCircularCenterX = maskField(X + 10, Y + 115, 70, "Center X", 0, 0, 1, 1, 2, cxTip, this);
    msaCircularCenterY = maskField(X + 140, Y + 115, 70, "Center Y", 0, 0, 1, 1, 2, cyTip, this);
    msaCircularRadius = maskField(X + 10, Y + 140, 70, "Radius", 1, 0, FLT_MAX, 0.001, 1,
                                  "The radius of the circular mask.", this, true);
    msaCircularGroup->end();

    msaRectangleGroup = new Fl_Group(X + 5, Y + 115, W - 10, 45);
    msaRectangleSizeGroup = new Fl_Group(X + 5, Y + 115, W - 10, 45);
    msaRectangleWidth = maskField(X + 10, Y + 115, 70, "Width", 1, 1, 1, 1, 1, "The width of the rectangular mask.",
                                  this);
    msaRectangleHeight = maskField(X + 10, Y + 140, 70, "Height", 1, 1, 1, 1, 1,
                                   "The height of the rectangular mask.", this);
    msaRectangleSizeGroup->end();
    const char* topXTip = "The upper left X coordinate of the rectangular mask.";
    const char* bottomXTip = "The lower right X coordinate of the rectangular mask.";
    msaRectangleCornerGroup = new Fl_Group(X + 5, Y + 115, W - 10, 45);
    caption(X + 10, Y + 115, 90, 20, "Top left", topXTip);
    caption(X + 10, Y + 140, 90, 20, "Bottom right", bottomXTip);
    msaRectangleTopX = maskField(X + 100, Y + 115, 20, "X", 1, 1, 1, 1, 1, topXTip, this);
    msaRectangleBottomX = maskField(X + 100, Y + 140, 20, "X", 1, 1, 1, 1, 1, bottomXTip, this);
    msaRectangleTopY = maskField(X + 180, Y + 115, 20, "Y", 1, 1, 1, 1, 1,
                                 "The upper left Y coordinate of the rectangular mask.", this);
    msaRectangleBottomY = maskField(X + 180, Y + 140, 20, "Y", 1, 1, 1, 1, 1,
                                    "The lower right Y coordinate of the rectangular mask.", this);
    // The corner fields call back while their value changes and on release, also when the value
    // ends as it was.
    for (Fl_Value_Input* v : {msaRectangleTopX, msaRectangleBottomX, msaRectangleTopY, msaRectangleBottomY})
        v->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE);
    msaRectangleCornerGroup->end();
    msaRectangleGroup->end();
    msaMaskGroup->end();

    // The parameter block, laid out for the mask block shown (hermitian images off).
    kRow = parameterRowHeight();
    // The height is the distance from Y + 170 to Y + 695, ten pixels above the reset buttons at Y
    // + 705. relayoutParameters arrives at the same numbers for the built size, so these have to
    // change together.
    const int top = Y + 170, pitch = kRow, blockHeight = 525;
    int y = top;
    // Hands out the top of the next row and moves on by the rows asked for: at a pitch of 20,
    // next(2) returns the current place and leaves the following row 40 lower. The order of the
    // calls is the order on the screen, so a row inserted anywhere moves the later ones down by
    // itself.
    const auto next = [&](int rows = 1) {
        const int at = y;
        y += rows * pitch;
        return at;
    };
    // a heading over two rows, or as high as two of its lines where they are higher, or as its
    // wrapped text beside the block's scrollbar where that is higher still
    int headingW = 0, twoLines = 0;
    measureLabel("Ag\nAg", FL_HELVETICA_BOLD, FL_NORMAL_SIZE, headingW, twoLines);
    int headingH = 0;
    const auto nextHeading = [&](const char* text) {
        // The width the heading's text has left once the scrollbar and the button's own parts are
        // taken off. A width other than zero makes fl_measure wrap the text, and the height it
        // returns is that of the wrapped lines.
        int w = W - 15 - Fl::scrollbar_size() - (FL_NORMAL_SIZE + 6) - 8, h = 0;
        // Measuring with the font needs an open display. Without one h stays 0, and the two other
        // heights decide alone.
        if (fl_display != nullptr) {
            fl_font(FL_HELVETICA_BOLD, FL_NORMAL_SIZE);
            fl_measure(text, w, h, 0);
        }
        // The result is kept outside the lambda because the check button built next takes it as
        // its height. Each button must therefore be built before the next heading is asked for.
        headingH = std::max({2 * pitch, twoLines, h});
        const int at = y;
        y += headingH;
        return at;
    };
    msaParameterGroup = new Fl_Scroll(X + 5, top, W - 10, blockHeight);
    msaParameterGroup->type(Fl_Scroll::VERTICAL);   // its scrollbar only where the rows reach below it
    // The group takes y as it stands, without moving it on. Its four rows are handed out by next
    // while it is open: the heading, the radio buttons and two spinners. A row added here needs
    // the group's height raised too. The group also keeps its radio pair apart from the pair of
    // the classification.
    msaGroup = new Fl_Group(X + 5, y, W - 10, 4 * pitch);
    title(X + 10, next(), 100, "MSA", "Parameters to be specified for the MSA calculations (multivariate statistical "
                                      "analysis).", kRow);
    {
        const int row = next();
        msaModulationButton = radio(X + 10, row, "Modulation",
                                    "Use the modulation distance for MSA classification (suggested).", msa_cb, this);
        msaModulationButton->value(1);
        msaEuclidianButton = radio(X + W / 2, row, "Euclidian",
                                   "Use the 'usual' Euclidian distance for MSA classification (not suggested).",
                                   msa_cb, this);
    }
    msaEigenimagesBox = spinnerRow(X + 10, next(), W - 20, "Number of eigenimages", 2, 2, true,
                                   "Please specify the number of eigenimages (axis in hyper space) to be calculated "
                                   "in MSA.", msaEigenimagesBox_cb, this);
    msaIterationsBox = spinnerRow(X + 10, next(), W - 20, "Number of iterations", 2, 2, false,
                                  "The eigenimages and the related eigenvalues are determined in an iterative "
                                  "process.\n\nPlease give the number of iterations wanted.", msaIterationsBox_cb, this);
    msaGroup->end();

    classificationGroup = new Fl_Group(X + 5, y, W - 10, 4 * pitch);
    title(X + 10, next(), 150, "Classification", "Parameters to be specified for classification", kRow);
    {
        const int row = next();
        classificationHACButton = radio(X + 10, row, "HAC",
                                        "Use hierarchical ascendent classification (followed by a moving elements "
                                        "refinement)", classification_cb, this);
        classificationHACButton->value(1);
        classificationKmeansButton = radio(X + W / 2, row, "Hybrid",
                                           "A combination of K-means and hierarchical ascendent classification, meant "
                                           "for very large data sets (more than 50000 images) when hierarchical "
                                           "classification takes too long.", classification_cb, this);
    }
    classificationEigenimagesBox = spinnerRow(X + 10, next(), W - 20, "Number of eigenimages", 2, 2, true,
                                              "The number of eigenimages used for classification: at most the number "
                                              "of MSA eigenimages, usually all of them.",
                                              classificationSettings_cb, this);
    classificationClassesBox = spinnerRow(X + 10, next(), W - 20, "Number of classes", 2, 2, true,
                                          "The number of classes wanted. Start with many and reduce them when many "
                                          "class averages look the same.", classificationSettings_cb, this);
    classificationGroup->end();

    title(X + 10, next(), 150, "Class Averages", "Parameters to create class averages", kRow);
    {
        const char* tip = "The images of each class are sorted by their contribution to the class's internal variance, "
                          "and the given fraction of the last ones is ignored (0: use all).";
        const int row = next(2);
        classAveragesFractionGroup = new Fl_Group(X + 5, row, W - 10, 2 * pitch);
        classAveragesFractionGroup->tooltip(tip);
        classAveragesFractionBox = valueRow(X + 10, row, 180, 75, 2 * pitch - 2,
                                            "Fraction of worst\nclass members to ignore", 0, 0, 1, 0.0001, tip,
                                            classificationSettings_cb, this);
        // The field goes to the middle of its two rows: at a pitch and height of 20, that is 10
        // below the top of the label.
        classAveragesFractionBox->position(classAveragesFractionBox->x(), row + (2 * pitch - kRow) / 2);
        classAveragesFractionGroup->end();
    }
    {
        const int row = next(2);
        automaskGroup = new Fl_Group(X + 5, row, W - 10, 2 * pitch);
        automaskButton = check(X + 10, row, W - 20, "Automatically mask", false,
                               "Automatically mask the class averages.", automaskButton_cb, this);
        automaskButton->value(1);
        automaskThresholdGroup = new Fl_Group(X + 5, row + pitch, W - 10, pitch);
        automaskThreshold = valueRow(X + 30, row + pitch, 160, 75, kRow, "Threshold for automask", 40, 0, 100, 0.0001,
                                     "The threshold of the automatic mask of the class averages.", closeSelection_cb,
                                     this);
        automaskThresholdGroup->end();
        automaskGroup->end();
    }
    // The two headings below are longer than the pane is wide at the normal size: each wraps onto
    // a second line.
    const int alignRow = nextHeading("Align class averages && move images");
    alignClassAveragesButton = check(X + 10, alignRow, W - 15, "Align class averages && move images", true,
                                     "When choosing this option the class averages will be aligned and the related "
                                     "class members (images) will be moved accordingly.",
                                     alignClassAveragesButton_cb, this, headingH);
    const char* refineTip = "The class averages are aligned to each other, their members moved accordingly and the "
                            "moved images classified again.";
    refineCheckButton = check(X + 10, next(), W - 20, "Refine the MSA classification", true, refineTip,
                              refineCheckButton_cb, this);
    // Inactive until the alignment is switched on, since a refinement repeats the alignment;
    // alignClassAveragesButton_cb activates both this button and the number of refinements.
    refineCheckButton->deactivate();
    refineIterationsBox = spinnerRow(X + 30, next(), W - 40, "Number of refinements", 1, 1, false,
                                     "Please give the number of these refinement iterations.", closeSelection_cb, this);
    refineIterationsBox->deactivate();
    const int removeRow = nextHeading("Finally remove bad class averages if");
    finallyRemoveClassAveragesButton = check(X + 10, removeRow, W - 15, "Finally remove bad class averages if", true,
                                             "Here you can specify to ignore 'bad' classes.",
                                             finallyRemoveClassAveragesButton_cb, this, headingH);
    // Height for the five rows built inside it: two check buttons, their spinner, the sigma check
    // button and the sigma row. The switch above stays outside the group, or it could not be used
    // to activate the group again.
    finallyRemoveClassAveragesGroup = new Fl_Group(X + 5, y, W - 10, 5 * pitch);
    finallyRemoveClassAveragesButton1 = check(X + 30, next(), W - 40, "too few members", false,
                                              "Choosing this option means that classes with a too small number of "
                                              "class members will be ignored.",
                                              finallyRemoveClassAveragesButton_cb, this);
    finallyRemoveClassAveragesButton1->value(1);
    finallyRemoveClassAveragesButton1Box = spinnerRow(X + 50, next(), W - 60, "Minimal number", 1, 1, false,
                                                      "All classes with a smaller number of class members than "
                                                      "specified here will be ignored.",
                                                      finallyRemoveClassAveragesButton_cb, this);
    finallyRemoveClassAveragesButton2 = check(X + 30, next(), W - 40, "too bad overall quality", false,
                                              "Choosing this option means that classes with a too 'bad' overall "
                                              "classification quality will be ignored.",
                                              finallyRemoveClassAveragesButton_cb, this);
    finallyRemoveClassAveragesButton2->value(1);
    const char* sigmaTip = "A class average is good only if the sigma of its densities lies within the mean plus or "
                           "minus N times sigma; N is given here and may be a decimal.";
    finallyRemoveClassAveragesButton3 = check(X + 30, next(), W - 40, "sigma in densities is", false, sigmaTip,
                                              finallyRemoveClassAveragesButton_cb, this);
    {
        const int row = next();
        finallyRemoveClassAveragesSigmaGroup = new Fl_Group(X + 5, row, W - 10, pitch);
        finallyRemoveClassAveragesSigmaGroup->tooltip(sigmaTip);
        finallyRemoveClassAveragesButton3Box = new KorvexValueInput(X + 50, row, 65, kRow);
        finallyRemoveClassAveragesButton3Box->bounds(0, 100);
        finallyRemoveClassAveragesButton3Box->step(0.0001);
        finallyRemoveClassAveragesButton3Box->value(0);
        finallyRemoveClassAveragesButton3Box->tooltip(sigmaTip);
        finallyRemoveClassAveragesButton3Box->callback(finallyRemoveClassAveragesButton_cb, this);
        caption(X + 120, row, W - 130, kRow, "times sigma off average", sigmaTip);
        finallyRemoveClassAveragesSigmaGroup->end();
        finallyRemoveClassAveragesSigmaGroup->deactivate();
    }
    finallyRemoveClassAveragesGroup->end();
    finallyRemoveClassAveragesGroup->deactivate();
    {
        const char* label = "Band-pass filter class averages";
        int lw = 0, lh = 0;
        measureLabel(label, FL_HELVETICA_BOLD, FL_NORMAL_SIZE, lw, lh);
        // The button is as wide as its text and 30 pixels more, but not wider than the pane
        // allows. A text 200 wide in a pane of 280 gives 230.
        bandpassFilterClassAveragesButton = check(X + 10, next(), std::min(lw + 30, W - 20), label, true,
                                                  "Here one can impose a band-pass filter onto the final class "
                                                  "averages unwanted low frequency information and/or noise.",
                                                  bandpassFilterClassAveragesButton_cb, this);
    }
    {
        const int row = next();
        bandpassFilterClassAveragesGroup = new Fl_Group(X + 5, row, W - 10, pitch);
        const char* lowTip = "A high-pass Gaussian filter that gradually removes spatial frequencies below this cut "
                             "(unwanted low-resolution background).";
        const char* highTip = "A low-pass Gaussian filter that gradually removes spatial frequencies above this cut "
                              "(noise).";
        bandpassFilterClassAveragesLow = valueRow(X + 10, row, 55, 70, kRow, "LF cut", 0.1, 0, 1, 0.0001, lowTip,
                                                  closeSelection_cb, this);
        bandpassFilterClassAveragesHigh = valueRow(X + W / 2, row, 55, 70, kRow, "HF cut", 0.8, 0, 1, 0.0001, highTip,
                                                   closeSelection_cb, this);
        bandpassFilterClassAveragesGroup->end();
        bandpassFilterClassAveragesGroup->deactivate();
    }
    msaParameterGroup->end();
    msaParameterGroup->resizable(nullptr);   // moves with the mask block; its rows are laid out on their own
    // The rows can be recorded only once they are complete, and at their built places. The later
    // layouts start from this record and not from the last layout, so repeated resizing adds up no
    // rounding.
    parameterRows.record(msaParameterGroup);
    // These are the divisors for the scale factors in relayoutParameters; the lower limit of 1
    // prevents a division by zero for a pane built without size.
    builtW = std::max(W, 1);
    builtH = std::max(H, 1);

    // Two buttons with margins of 10 and a gap of 10: in a pane 280 wide each is 125, the second
    // starts at X + 145 and ends at X + 270.
    const int half = (W - 30) / 2;
    automaticButton = new FittedButton(X + 10, Y + 705, half, 20, "Automatic");
    automaticButton->tooltip("All values will be reset to the values in automatic mode.");
    automaticButton->callback(msaClassificationReset_cb, this);
    defaultButton = new FittedButton(X + 20 + half, Y + 705, half, 20, "Default");
    defaultButton->tooltip("All values will be reset to the default values, which are your values used in the "
                           "previous Run.");
    defaultButton->callback(msaClassificationReset_cb, this);
    msaClassificationRunAllButton = new FittedButton(X + 10, Y + 730, W - 20, 25, "Run all");
    msaClassificationRunAllButton->labelsize(FL_NORMAL_SIZE + 2);
    msaClassificationRunAllButton->tooltip("Run all calculations currently activated on this page.");
    msaClassificationRunAllButton->callback(msaClassificationRunAllButton_cb, this);
    msaClassificationReRunMenuButton = new MenuButton(X + 10, Y + 757, W - 20, 25, kMsa1ReRunLabel);
    msaClassificationReRunMenuButton->align(FL_ALIGN_INSIDE);
    msaClassificationReRunMenuButton->labelsize(FL_NORMAL_SIZE);
    msaClassificationReRunMenuButton->tooltip(
        "Instead of running all calculations again, they can be re-run starting with the classification (testing "
        "it; removal and band-pass filtering follow when switched on), with the alignment of the class averages and "
        "its iterations, with the removal of bad class averages (band-pass filtering follows when switched on), or "
        "with the band-pass filter of the final class averages.");
    msaClassificationReRunMenuButton->callback(msaClassificationReRunMenuButton_cb, this);
    // The items' texts must not contain a slash: add would split them into a submenu, and the path
    // read back would no longer match the table in msa1_logic.
    for (int i = 0; i < 4; ++i)
        msaClassificationReRunMenuButton->add(kMsa1ReRunItems[static_cast<std::size_t>(i)], 0,
                                              msaClassificationReRunMenuButton_cb, this,
                                              FL_MENU_RADIO | (i == 0 ? FL_MENU_VALUE : 0) |
                                                  (i == 3 ? FL_MENU_INACTIVE : 0));
    msaClassificationReRunMenuButton->deactivate();
    end();

    // The constructed state shown: centred mask, circle, hermitian images off.
    applyMaskLayout(this);
    // Has to come after the buttons are built, because the block's lower edge is taken from the
    // Automatic button.
    relayoutParameters(this);
}

Middle::~KorvexFirstMSAandClassificationMiddle() {
    // A pending re-run timeout holds this pane as its argument, so it has to go before the pane
    // does.
    Fl::remove_timeout(msaClassificationReRunProgram_cb, this);
    if (firstMSAandClassificationMiddleBox == this) firstMSAandClassificationMiddleBox = nullptr;
}

void Middle::resize(int X, int Y, int W, int H) {
    // Compared before the base class runs, as that changes w and h. A mere move needs no new
    // layout, since the group moves its children along. The test of the button below keeps a
    // resize from laying out a pane that is not fully built.
    const bool resized = W != w() || H != h();
    Fl_Group::resize(X, Y, W, H);
    if (resized && automaticButton) relayoutParameters(this);
}

int Middle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        // Bound at each showing, not just the first one, so that the load button acts for this
        // page whenever the page is in front.
        if (loadButton) bindPageLoad(firstMSAandClassificationPageLoad());
        // The first showing fills the pane in a fixed order. The mask comes first, then the
        // alignment switch with its fields and tabs, and the reset last, because it can load the
        // project's stored parameters, which the two others would overwrite. Later showings leave
        // the user's values alone.
        if (firstShow) {
            firstMSAandClassificationPresetMSAMaskValues(nullptr);
            presetFirstMSAandClassificationAlignValues(false);
            resetFirstMSAandClassificationValues(true);
            firstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

void Middle::hermitianImagesButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    // The two mask blocks have different heights, so the parameter rows move with the change. The
    // drawing further down also serves to take the mask off the gallery: for hermitian images it
    // clears the circle and the rectangle and loads the images again.
    applyMaskLayout(m);
    relayoutParameters(m);
    m->redraw();
    firstMSAandClassificationDrawMSAMask();
    stale(m);
}

void Middle::msaCentreMaskButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    applyMaskLayout(m);
    // A successful preset draws the mask and marks the results as outdated itself. The call below
    // is for the case where it returns early, for example without an input file, as the changed
    // switch makes the results outdated then too.
    firstMSAandClassificationPresetMSAMaskValues(nullptr);
    stale(m);
}

void Middle::msaMask_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    if (w == m->msaCircularButton) m->msaCircularButton->setonly();
    else if (w == m->msaRectangleButton) m->msaRectangleButton->setonly();
    applyMaskLayout(m);
    m->redraw();
    firstMSAandClassificationDrawMSAMask();
    stale(m);
}

void Middle::msaMaskUpdate_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    const MsaMaskFields fields = maskFields(m);
    MaskField field = MaskField::radius;
    fields.which(w, field);
    MsaMask mask = fields.read();
    // The widgets are read into a plain mask, the rule brings the other values into line with the
    // changed one, and the whole mask is written back. The rule is told whether the user is still
    // typing, because a number half typed must not be corrected under the cursor.
    const bool go = updateMsaMask(mask, field, typedIntoField(w));
    fields.write(mask);   // while typing below the minimum only the limits follow
    // A value not yet acceptable draws nothing and leaves the results valid, as the mask in use
    // has not changed.
    if (!go) return;
    if (w == m->msaCircularRadius && !typedIntoField(w)) showMsaRadius(m->msaCircularRadius);
    firstMSAandClassificationDrawMSAMask();
    stale(m);
}

void Middle::msa_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    if (auto* b = dynamic_cast<Fl_Radio_Round_Button*>(w); b && b->value()) b->setonly();
    stale(m);
}

void Middle::msaEigenimagesBox_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    Fl_Spinner* msa = m->msaEigenimagesBox->spinner();
    Fl_Spinner* cls = m->classificationEigenimagesBox->spinner();
    // The classification cannot use more eigenimages than the MSA calculates. Going from 20 to 10
    // lowers the limit to 10 and a value of 15 to 10; going up again raises the limit but leaves
    // the value at 10.
    cls->maximum(msa->value());
    if (cls->value() > msa->value()) cls->value(msa->value());
    stale(m);
}

void Middle::msaIterationsBox_cb(Fl_Widget*, void* pane) { stale(static_cast<Middle*>(pane)); }

// A change here leaves the MSA itself valid, so msaClassificationDone stays and the menu offers a
// re-run from the classification. The later steps are not offered, because they work on class
// averages that no longer fit the settings.
void Middle::classification_cb(Fl_Widget* w, void*) {
    if (auto* b = dynamic_cast<Fl_Radio_Round_Button*>(w); b && b->value()) b->setonly();
    firstMSAandClassificationUpdateRunButtons(true, false, false, false);
    firstMSAandClassificationDeactivateSelectGroup();
}

void Middle::classificationSettings_cb(Fl_Widget*, void*) {
    firstMSAandClassificationUpdateRunButtons(true, false, false, false);
    firstMSAandClassificationDeactivateSelectGroup();
}

void Middle::automaskButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    // The threshold is of use only with the mask on. The re-run menu is not touched, unlike in the
    // callbacks for the classification settings.
    setActive(m->automaskThresholdGroup, m->automaskButton->value() != 0);
    firstMSAandClassificationDeactivateSelectGroup();
}

void Middle::closeSelection_cb(Fl_Widget*, void*) { firstMSAandClassificationDeactivateSelectGroup(); }

void Middle::alignClassAveragesButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    const bool on = m->alignClassAveragesButton->value() != 0;
    setActive(m->refineCheckButton, on);
    setActive(m->refineIterationsBox, on);
    // The line above activated the number of refinements along with the alignment; this call takes
    // that back when the refinement is not ticked. It is left out with the alignment off, where
    // both fields stay inactive.
    if (on) refineCheckButton_cb(m->refineCheckButton, m);
    // Showing has an effect only for tabs that hold a gallery already; before a run there is
    // nothing to show and the tabs stay parked.
    firstMSAandClassificationToggleAlignedClassAveragesGallery(on);
    firstMSAandClassificationToggleMovedParticleImagesGallery(on);
    if (Left* l = leftPane()) {
        // The two files written by the alignment are listed only while it is on. They go to the
        // end of the group they are moved to, so the sorting below has to follow.
        Fl_Group* to = on ? l->outputFileGroup : l->hiddenOutputGroup;
        moveField(to, l->alignedClassAveragesFile);
        moveField(to, l->movedParticlesFile);
        // The text says whether the removal gets aligned class averages. Both tooltips are
        // replaced, because the input has been sharing the field's copied text, which is released
        // when the field gets a new one.
        l->classAveragesAfterRemoveFile->tooltip(on ? kRemoveTipAligned : kRemoveTipPlain);
        l->classAveragesAfterRemoveFile->input->tooltip(on ? kRemoveTipAligned : kRemoveTipPlain);
    }
    KorvexFirstMSAandClassificationMoveOutputGroup();
    firstMSAandClassificationSortOutputFiles();
    // Has to follow refineCheckButton_cb, which offers the alignment as well. After this switch
    // changes, only a re-run from the classification brings all results up to date, so that offer
    // is withdrawn.
    firstMSAandClassificationUpdateRunButtons(true, false, false, false);
    firstMSAandClassificationDeactivateSelectGroup();
    m->alignmentDone = false;
}

void Middle::refineCheckButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    // With the alignment off there is nothing to refine, and the number of refinements must not
    // become active through this callback.
    if (m->alignClassAveragesButton->value() == 0) return;
    setActive(m->refineIterationsBox, m->refineCheckButton->value() != 0);
    // A changed refinement leaves the classification as it was, so a re-run may start there or
    // with the alignment. Removal and filter wait for the new aligned class averages.
    firstMSAandClassificationUpdateRunButtons(true, true, false, false);
    firstMSAandClassificationDeactivateSelectGroup();
    m->alignmentDone = false;
}

// Shared by the main switch and the options below it, and called by the reset and by the display
// of a new input as well. It brings activity, output field and menu into line with the present
// values, so calling it twice does no more than calling it once.
void Middle::finallyRemoveClassAveragesButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    const bool on = m->finallyRemoveClassAveragesButton->value() != 0;
    setActive(m->finallyRemoveClassAveragesGroup, on);
    if (Left* l = leftPane()) moveField(on ? l->outputFileGroup : l->hiddenOutputGroup, l->classAveragesAfterRemoveFile);
    setActive(m->finallyRemoveClassAveragesSigmaGroup, m->finallyRemoveClassAveragesButton3->value() != 0);
    // The removal and the steps before it may be repeated. The filter may not, since its input is
    // the result of a removal that no longer fits.
    firstMSAandClassificationUpdateRunButtons(true, true, true, false);
    firstMSAandClassificationDeactivateSelectGroup();
    firstMSAandClassificationSortOutputFiles();
}

void Middle::bandpassFilterClassAveragesButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    setActive(m->bandpassFilterClassAveragesGroup, m->bandpassFilterClassAveragesButton->value() != 0);
    firstMSAandClassificationDeactivateSelectGroup();
    // The last argument reads the group's activity, so it depends on the group having been set
    // above. With the filter off, its step is not offered.
    firstMSAandClassificationUpdateRunButtons(true, true, true, m->bandpassFilterClassAveragesGroup->active() != 0);
}

void Middle::msaClassificationReset_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    // The two buttons differ in one argument: Default goes on to load the project's stored
    // parameters over the computed values, Automatic stops at the computed values.
    resetFirstMSAandClassificationValues(w == m->defaultButton);
    firstMSAandClassificationDeactivateSelectGroup();
}

void Middle::msaClassificationRunAllButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    const Msa1Runs& runs = firstMSAandClassificationRuns();
    // The menu is activated only after a successful run, because before that there are no results
    // a partial run could start from.
    if (runs.runAll && runs.runAll(m->msaClassificationRunAllButton, false))
        m->msaClassificationReRunMenuButton->activate();
}

void presetFirstMSAandClassificationAlignValues(bool) {
    Middle* m = middlePane();
    if (!leftPane() || !m || iPrefix.empty()) return;
    const BrenvikStruct& msa = brenvikValues();
    // Setting a value from code does not call the widget's callback, so the callback is called by
    // hand on the next line to bring fields, tabs and output list into line. Only the exact text
    // NO switches the alignment off.
    m->alignClassAveragesButton->value(msa.ALIGN_CLASSUMS != "NO" ? 1 : 0);
    Middle::alignClassAveragesButton_cb(m->alignClassAveragesButton, m);
    m->refineIterationsBox->spinner()->value(msa.N_ITER_REFINE);
}

bool resetFirstMSAandClassificationValues(bool fromProject) {
    Left* l = leftPane();
    Middle* m = middlePane();
    if (!l || !m || iPrefix.empty()) return false;
    // The values are computed in one go before the first widget changes, so callbacks further down
    // cannot influence them. The centring switch is read and not reset: it decides which mask
    // values are filled in.
    const Msa1Reset r = msa1Reset(msaInputOf(l->inputFile), m->msaCentreMaskButton->value() != 0, brenvikValues(),
                                  tolvaneValues());
    l->mpiNodes->spinner()->value(r.mpiNodes);
    l->parallelNo->setonly();
    // The pattern of this function: a widget gets its value, then its callback is called by hand,
    // because setting a value from code does not trigger it. A value set without the callback
    // leaves dependent fields inactive or hidden.
    Left::parallelRadioButton_cb(l->parallelNo, l);

    m->automaskButton->value(r.automask ? 1 : 0);
    Middle::automaskButton_cb(m->automaskButton, m);
    m->automaskThreshold->value(r.automaskThreshold);
    m->hermitianImagesButton->value(0);
    // Hermitian images are switched off first, so the mask block is the one on display while it is
    // filled. This callback also marks the results as outdated, and the callbacks after it find
    // that flag and leave the re-run menu inactive.
    Middle::hermitianImagesButton_cb(m->hermitianImagesButton, m);
    m->msaInnerRadius->value(r.innerRadius);
    m->msaOuterRadius->value(r.outerRadius);
    m->msaRectangleWidth->value(r.width);
    m->msaRectangleHeight->value(r.height);
    m->msaRectangleTopX->value(r.topX);
    m->msaRectangleBottomX->value(r.bottomX);
    m->msaRectangleTopY->value(r.topY);
    m->msaRectangleBottomY->value(r.bottomY);
    if (r.centred) {
        m->msaCircularCenterX->value(r.centreX);
        m->msaCircularCenterY->value(r.centreY);
        m->msaCircularRadius->value(r.radius);
        // Called for a single field each time: the radius stands for the circle here, the upper
        // left X for the rectangle below. The mask rule then adjusts the values that depend on
        // them, and the gallery is drawn anew.
        Middle::msaMaskUpdate_cb(m->msaCircularRadius, m);
    }
    Middle::msaMaskUpdate_cb(m->msaRectangleTopX, m);

    if (r.distance >= 0) {
        Fl_Radio_Round_Button* b = r.distance == 0 ? m->msaModulationButton : m->msaEuclidianButton;
        b->setonly();
        Middle::msa_cb(b, m);
    }
    // An input named but unreadable (a damaged header) gives no image count: the counts it bounds
    // are not held to the maximum the spinners were built with, so that a restore gives a stored
    // number back as it was instead of lowering it for a file it cannot read.
    const bool countUnknown = !r.input && !l->inputFile->text().empty();
    const double unknown = std::numeric_limits<int>::max();
    m->msaEigenimagesBox->spinner()->value(r.eigen);
    // A maximum of -1 means that the old limit stays.
    if (r.eigenMax >= 0) m->msaEigenimagesBox->spinner()->maximum(r.eigenMax);
    else if (countUnknown) m->msaEigenimagesBox->spinner()->maximum(unknown);
    // Has to follow the new number, because it takes that number over as the limit for the
    // classification's eigenimages. The lines for those further down set their own value and limit
    // after it.
    Middle::msaEigenimagesBox_cb(m->msaEigenimagesBox->spinner(), m);
    m->msaIterationsBox->spinner()->value(r.iterations);
    if (r.classification >= 0) {
        Fl_Radio_Round_Button* b = r.classification == 0 ? m->classificationHACButton : m->classificationKmeansButton;
        b->setonly();
        Middle::classification_cb(b, m);
    }
    m->classificationEigenimagesBox->spinner()->value(r.classEigen);
    if (r.classEigenMax >= 0) m->classificationEigenimagesBox->spinner()->maximum(r.classEigenMax);
    else if (countUnknown) m->classificationEigenimagesBox->spinner()->maximum(unknown);
    m->classificationClassesBox->spinner()->value(r.classes);
    if (r.classesMax >= 0) m->classificationClassesBox->spinner()->maximum(r.classesMax);
    else if (countUnknown) m->classificationClassesBox->spinner()->maximum(unknown);
    m->classAveragesFractionBox->value(r.fraction);
    // The reset can switch the removal on but not off: with neither reason for it in the defaults,
    // the user's choice stays.
    if (r.removeOn) m->finallyRemoveClassAveragesButton->value(1);
    m->finallyRemoveClassAveragesButton1->value(r.tooFew ? 1 : 0);
    m->finallyRemoveClassAveragesButton2->value(r.badQuality ? 1 : 0);
    m->finallyRemoveClassAveragesButton1Box->spinner()->value(r.minimal);
    m->finallyRemoveClassAveragesButton3Box->value(r.sigma);
    // One call at the end is enough for the whole block, as the callback reads the present state
    // of the switches.
    Middle::finallyRemoveClassAveragesButton_cb(m->finallyRemoveClassAveragesButton, m);
    m->refineCheckButton->value(r.refine ? 1 : 0);
    m->refineIterationsBox->spinner()->value(r.refineIterations);
    m->bandpassFilterClassAveragesButton->value(r.bandpass ? 1 : 0);
    m->bandpassFilterClassAveragesLow->value(r.low);
    m->bandpassFilterClassAveragesHigh->value(r.high);
    Middle::bandpassFilterClassAveragesButton_cb(m->bandpassFilterClassAveragesButton, m);
    redrawWindow();
    const Msa1Runs& runs = firstMSAandClassificationRuns();
    // The stored parameters come last, so they replace the computed ones where the project has
    // them. With no project file, or no loader in the table, the reset counts as done with the
    // computed values.
    if (fromProject && !projectFile.empty() && runs.loadParameters) return runs.loadParameters();
    return true;
}

// ================================ the mask ================================

bool firstMSAandClassificationPresetMSAMaskValues(void*) {
    // Counted before the checks, so the number tells how often a preset was asked for, not how
    // often one succeeded.
    ++presetCount();
    Left* l = leftPane();
    Middle* m = middlePane();
    if (iPrefix.empty() || !l || !m) return false;
    if (l->inputFile->text().empty()) return false;
    MsaMask mask = maskFields(m).read();
    // On failure the mask is left as it was read and the widgets are not written, so an unusable
    // input does not disturb the values on display.
    if (!presetMsaMask(msaInputOf(l->inputFile), mask)) return false;
    maskFields(m).write(mask);
    showMsaRadius(m->msaCircularRadius);
    // When the drawing itself asked for the preset it goes on with the corrected fields, so
    // drawing here would start the same work again from within.
    if (!drawingMask) firstMSAandClassificationDrawMSAMask();
    stale(m);
    return true;
}

void firstMSAandClassificationDrawMSAMask() {
    Left* l = leftPane();
    Middle* m = middlePane();
    Right* r = rightPane();
    if (iPrefix.empty() || !l || !m || !r) return;
    KorvexGallery* g = galleryOf(r->inputParticlesTab);
    if (!g) return;
    // Both shapes are cleared first, so that a change from circle to rectangle, or to hermitian
    // images, does not leave the old one in the gallery. The gallery gets pointers to the page's
    // fields and not their numbers.
    g->circleMode = g->rectangleMode = false;
    g->circleCentred = g->rectangleCentred = nullptr;
    g->circleX = g->circleY = g->circleRadius = nullptr;
    g->rectangleWidth = g->rectangleHeight = g->rectangleX1 = g->rectangleY1 = g->rectangleX2 = g->rectangleY2 = nullptr;
    const MsaInput in = msaInputOf(l->inputFile);
    if (!m->hermitianImagesButton->value() && in.usable()) {
        const double lines = static_cast<double>(in.lines), pixels = static_cast<double>(in.pixels);
        // Drawing and preset call each other, and this flag breaks the circle. It has to be
        // lowered again below on each way through, or later presets would no longer draw; that is
        // why no return stands between the two places.
        drawingMask = true;
        if (m->msaCircularButton->value()) {
            // A radius larger than the image allows, as after a change to smaller images, is
            // preset anew. With 100 x 80 images the limit is 40. The preset keeps its values
            // within this limit, so the test does not fail a second time.
            if (m->msaCircularRadius->value() > msaRound(0.5 * std::min(lines, pixels)))
                firstMSAandClassificationPresetMSAMaskValues(nullptr);
            g->circleMode = true;
            g->circleCentred = m->msaCentreMaskButton;
            g->circleX = m->msaCircularCenterX;
            g->circleY = m->msaCircularCenterY;
            g->circleRadius = m->msaCircularRadius;
        } else {
            if (m->msaRectangleWidth->value() > pixels || m->msaRectangleHeight->value() > lines)
                firstMSAandClassificationPresetMSAMaskValues(nullptr);
            g->rectangleMode = true;
            g->rectangleCentred = m->msaCentreMaskButton;
            g->rectangleWidth = m->msaRectangleWidth;
            g->rectangleHeight = m->msaRectangleHeight;
            g->rectangleX1 = m->msaRectangleTopY;      // across
            g->rectangleY1 = m->msaRectangleTopX;      // down
            g->rectangleX2 = m->msaRectangleBottomY;
            g->rectangleY2 = m->msaRectangleBottomX;
        }
        drawingMask = false;
    } else if (!m->hermitianImagesButton->value()) {
        return;   // no header record: nothing to draw over
    }
    // The images are loaded again so that the mask appears. Loading starts at the image the
    // visible location counter shows, which keeps the user's place; without a counter it starts at
    // the first.
    const bool counter = g->locationCounter && g->locationCounter->visible();
    g->loadImages(counter ? static_cast<int>(g->locationCounter->value()) : 1, g);
}

// ================================ the right pane ================================

Right::KorvexFirstMSAandClassificationRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    const int tabsH = (3 * H) / 4;
    // A hidden set of tabs of the same size, which holds the result tabs that have nothing to
    // show. A tab moves between the two sets as it is, so its pointer in the pane stays valid.
    parkedTabs = new Fl_Tabs(X, Y, W, tabsH);
    parkedTabs->end();
    parkedTabs->hide();
    galleryTabs = new WrappedTabs(X, Y, W, tabsH);
    galleryTabs->box(FL_DOWN_BOX);
    int cx = X, cy = Y + 25, cw = W, ch = tabsH - 25;
    // The four numbers are overwritten by this call with the area below the tab labels, and the
    // groups are built to that size.
    galleryTabs->client_area(cx, cy, cw, ch);
    // The order must match kMsa1Tabs, which gives the labels and tooltips by index, and the tab
    // numbers in msa1_answers, where 4 stands for the aligned class averages.
    Fl_Group** members[] = {&inputParticlesTab,   &movedParticlesTab,           &msaEigenimagesTab,
                            &allClassAveragesTab, &alignedClassAveragesTab,     &classAveragesAfterRemoveTab,
                            &filteredClassAveragesTab, &finalClassAveragesTab};
    for (std::size_t i = 0; i < kMsa1Tabs.size(); ++i) {
        auto* g = new Fl_Group(cx, cy, cw, ch, kMsa1Tabs[i].longLabel);
        g->labelfont(FL_HELVETICA_BOLD);
        g->labelsize(FL_NORMAL_SIZE);
        g->tooltip(kMsa1Tabs[i].tooltip);
        g->end();
        *members[i] = g;
        galleryTabList.push_back(g);
    }
    galleryTabs->end();
    galleryTabs->callback(galleryTabs_cb, this);
    galleryTabs->selection_color(FL_WHITE);
    galleryTabs_cb(galleryTabs, this);
    // Index 0, the input, is left out, so it is the one tab on display at the start. toggleTab
    // brings the others back once they have content.
    for (std::size_t i = 1; i < galleryTabList.size(); ++i) parkedTabs->add(galleryTabList[i]);
    galleryTabs->value(inputParticlesTab);
    // the rows laid out again for the one tab left (the first layout took all eight)
    galleryTabs_cb(galleryTabs, this);

    const int sy = Y + tabsH + 5;
    selectGroup = new Fl_Group(X, sy, W, H / 4);
    auto* frame = new Fl_Box(X, sy, W, H / 4 - 5);
    frame->box(FL_DOWN_BOX);
    // The box shrinks to the measured text and is centred in the pane: with a width of 600 and a
    // text 200 wide, it starts at X + 200. The measured height replaces the 20 given at first, so
    // texts of several lines fit.
    const auto centred = [&](int y, const char* text, Fl_Font font) {
        auto* b = new Fl_Box(X, y, W, 20, text);
        b->box(FL_NO_BOX);
        b->labelfont(font);
        b->labelsize(FL_NORMAL_SIZE);
        int lw = 0, lh = 0;
        measureLabel(text, font, FL_NORMAL_SIZE, lw, lh);
        b->resize(X + (W - lw) / 2, y, lw, lh);
        b->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP);
        return b;
    };
    centred(sy + 20, "Further polishing", FL_HELVETICA_BOLD)
        ->tooltip("If wanted you can select good and typical views here.\n\nBut note that this selecting is usually "
                  "NOT suggested.");
    centred(sy + 45, "To select views use the display above and mark the wanted\n'good' class averages by clicking "
                     "into the images.\n\nBUT NOTE: Suggested is to click the 'Use all' button.", FL_HELVETICA)
        ->tooltip("If wanted you can extract 'good' and typical class averages here.\nClick into the displayed "
                  "(aligned) class averages above to select the wanted ones.\n\nBUT NOTE: Normally this selecting is "
                  "NOT used. Suggested is to click the 'Use all' button.");
    selectButton = new FittedButton(X + W / 2 - 210, sy + 145, 200, 40, "Extract selected\nclass averages");
    selectButton->tooltip("The selected class averages will be extracted and stored in the final output file.");
    selectButton->callback(selectButton_cb, this);
    useAllButton = new FittedButton(X + W / 2 + 10, sy + 145, 200, 40, "Use all");
    useAllButton->tooltip("All class averages will be used and stored in the final output file.");
    useAllButton->callback(useAllButton_cb, this);
    selectGroup->end();
    // Closed until there are class averages to choose from. A changed setting closes it again
    // through firstMSAandClassificationDeactivateSelectGroup.
    selectGroup->deactivate();
    watchDog.active = true;
    end();
}

Right::~KorvexFirstMSAandClassificationRight() {
    // Stopped first, so that the watcher does not go on while the pane it belongs to is taken
    // down.
    watchDog.stop();
    if (firstMSAandClassificationRightBox == this) firstMSAandClassificationRightBox = nullptr;
}

// Also called by hand after tabs were moved or sorted, as those changes do not trigger it. The tab
// in front gets the long bold label and the others the short one, parked tabs included. The labels
// have to be set before the fitting, which works out the rows from them.
void Right::galleryTabs_cb(Fl_Widget* tabs, void* pane) {
    auto* r = static_cast<Right*>(pane);
    Fl_Widget* shown = static_cast<Fl_Tabs*>(tabs)->value();
    for (std::size_t i = 0; i < r->galleryTabList.size(); ++i) {
        Fl_Group* g = r->galleryTabList[i];
        const bool current = g == shown;
        g->label(current ? kMsa1Tabs[i].longLabel : kMsa1Tabs[i].shortLabel);
        g->labelfont(current ? FL_HELVETICA_BOLD : FL_HELVETICA);
        g->labelsize(FL_NORMAL_SIZE);
    }
    // the tabs take as many rows as their labels need (a small window's pane too)
    fitTabLabels(static_cast<Fl_Tabs*>(tabs));
    tabs->redraw();
}

void Right::sortTabs(Fl_Tabs* tabs) {
    if (galleryTabList.empty() || !tabs) return;
    std::vector<Fl_Group*> in;
    for (Fl_Group* g : galleryTabList)
        if (g->parent() == tabs) in.push_back(g);
    if (in.empty()) return;
    // Noted before the tabs leave, because an emptied set of tabs has no tab in front. It is
    // restored at the end only if that tab is still among them.
    Fl_Widget* shown = tabs->value();
    Fl_Group* holder = temporaryGroup();
    // The tabs pass through a holder and come back in the order of galleryTabList, because add
    // puts a widget last. The holder is empty again when it is deleted, so no tab goes with it.
    for (Fl_Group* g : in) holder->add(g);
    for (Fl_Group* g : in) tabs->add(g);
    delete holder;
    if (shown && shown->parent() == tabs) tabs->value(shown);
}

bool Right::setMarkable(Fl_Group* tab) {
    KorvexGallery* g = galleryOf(tab);
    if (!g) return false;
    g->mark(true);
    // The tab remembers which gallery carries the marks. firstMSAandClassificationClearTab removes
    // this entry when it deletes that gallery.
    tab->user_data(g);
    g->clickMessageBox->copy_label("");
    return true;
}

void Right::selectButton_cb(Fl_Widget* button, void*) {
    const Msa1Runs& runs = firstMSAandClassificationRuns();
    if (runs.extract) runs.extract(button, false);
}

void Right::useAllButton_cb(Fl_Widget*, void*) {
    const Msa1Runs& runs = firstMSAandClassificationRuns();
    if (runs.useAll) runs.useAll(false);
}

// Called from nearly all settings callbacks: after a change, the class averages on display no
// longer belong to the settings, so they should not become the final choice.
void firstMSAandClassificationDeactivateSelectGroup() {
    if (Right* r = rightPane()) r->selectGroup->deactivate();
}

void KorvexFirstMSAandClassificationWatchDog_stop() {
    if (Right* r = rightPane()) r->watchDog.stop();
}

void firstMSAandClassificationToggleMovedParticleImagesGallery(bool show) { toggleTab(&Right::movedParticlesTab, show); }
void firstMSAandClassificationToggleMsaEigenimagesGallery(bool show) { toggleTab(&Right::msaEigenimagesTab, show); }
void firstMSAandClassificationToggleAllClassAveragesGallery(bool show) { toggleTab(&Right::allClassAveragesTab, show); }
void firstMSAandClassificationToggleAlignedClassAveragesGallery(bool show) {
    toggleTab(&Right::alignedClassAveragesTab, show);
}
void firstMSAandClassificationToggleClassAveragesAfterRemoveGallery(bool show) {
    toggleTab(&Right::classAveragesAfterRemoveTab, show);
}
void firstMSAandClassificationToggleSelectedClassAveragesGallery(bool show) {
    toggleTab(&Right::finalClassAveragesTab, show);
}
// The input tab is not among them and stays in place. When showing, each tab with content is
// brought to the front in turn, so the last one with content stays there; empty tabs are passed
// over.
void firstMSAandClassificationToggleAllGalleries(bool show) {
    firstMSAandClassificationToggleMovedParticleImagesGallery(show);
    firstMSAandClassificationToggleMsaEigenimagesGallery(show);
    firstMSAandClassificationToggleAllClassAveragesGallery(show);
    firstMSAandClassificationToggleAlignedClassAveragesGallery(show);
    firstMSAandClassificationToggleClassAveragesAfterRemoveGallery(show);
    firstMSAandClassificationToggleSelectedClassAveragesGallery(show);
}

bool firstMSAandClassificationDisplayInputFile(void*) {
    if (iPrefix.empty() || !panes()) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    Right* r = rightPane();
    const std::string name = l->inputFile->text();
    if (name.empty()) return false;
    // With a file that does not exist the old gallery is removed as well, so images of a former
    // input do not stay beside the new name. An empty name, tested before, leaves the gallery
    // alone.
    if (!korvexFileExists(name)) {
        clearTab(r->inputParticlesTab);
        redrawWindow();
        return false;
    }
    clearTab(r->inputParticlesTab);
    if (!korvexFileExists(name)) {
        dialogs().alert("Error opening centered particles file: " + name);
        return false;
    }
    Fl_Group* tab = r->inputParticlesTab;
    // New widgets go into the current group, so the tab is opened for the gallery and closed after
    // it. The former current group is put back, because this function can run while something else
    // is being built.
    Fl_Group* current = Fl_Group::current();
    tab->begin();
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, name.c_str(), nullptr, 0.0, 0.0,
                                nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    g->setGlobal(false);
    g->title = "Centered particles";
    tab->end();
    Fl_Group::current(current);
    r->galleryTabs->add(tab);
    r->sortTabs(r->galleryTabs);
    Right::galleryTabs_cb(r->galleryTabs, r);
    // Brings the removal block and its output field into line before the flags fall. The menu it
    // offers does not last: with msaClassificationDone false, the update below switches the button
    // off.
    Middle::finallyRemoveClassAveragesButton_cb(m->finallyRemoveClassAveragesButton, m);
    // Neither the classification nor the alignment belongs to the new input, so both flags fall
    // and the selection is closed.
    m->alignmentDone = false;
    m->msaClassificationDone = false;
    firstMSAandClassificationUpdateRunButtons(false, false, false, false);
    r->selectGroup->deactivate();
    redrawWindow();
    return true;
}

void KorvexFirstMSAandClassificationMoveOutputGroup() {
    Left* l = leftPane();
    Middle* m = middlePane();
    if (!l || !m) return;
    if (m->alignClassAveragesButton->value() == 1) {
        l->originalFileGroup->show();
        // With the original file's row at 180, the output block goes to 224 with the alignment on
        // and to 170 with it off. Both places are counted from that row, which does not move
        // itself here, so repeated calls do not shift the block further.
        l->outputBlock->position(l->outputBlock->x(), l->originalFileGroup->y() + 44);
    } else {
        l->originalFileGroup->hide();
        l->outputBlock->position(l->outputBlock->x(), l->originalFileGroup->y() - 10);
    }
    // the pane lays its children out from their places now when the window changes size (from
    // the places they were built at, the output block would go back over the original file's row)
    l->init_sizes();
}

void KorvexFirstMSAandClassificationEnableWarning() {
    // Without the middle pane the page cannot be completed, so no warning is set that would hold
    // the user on it.
    if (!middlePane()) return;
    wizardCtrlCancel = true;
    wizardCtrlInfo = kMsa1Warning;
}

void KorvexFirstMSAandClassificationDisableWarning() { wizardCtrlCancel = false; }

Fl_Group* makeFirstMSAandClassificationLeft(int x, int y, int w, int h) {
    // The pointer names the new pane only after its constructor has returned. Code that runs
    // during the building is therefore handed the pane directly, as the constructors do with their
    // layout and tab calls.
    firstMSAandClassificationLeftBox = new KorvexFirstMSAandClassificationLeft(x, y, w, h);
    return firstMSAandClassificationLeftBox;
}
Fl_Group* makeFirstMSAandClassificationMiddle(int x, int y, int w, int h) {
    auto* m = new KorvexFirstMSAandClassificationMiddle(x, y, w, h);
    firstMSAandClassificationMiddleBox = m;
    return m;
}
Fl_Group* makeFirstMSAandClassificationRight(int x, int y, int w, int h) {
    firstMSAandClassificationRightBox = new KorvexFirstMSAandClassificationRight(x, y, w, h);
    return firstMSAandClassificationRightBox;
}
