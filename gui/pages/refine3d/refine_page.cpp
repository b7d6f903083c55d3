/*
 * Builds the three panes of the refinement page and ties their widgets to the rules in
 * refine_logic and refine_state. Values travel in a circle: settings() copies the widgets into a
 * RefineSettings, a rule or a load changes that copy, and show() writes it back and sets which
 * rows are active. A new name in an input field runs a hidden hook box, which empties the output
 * names and, for a readable volumes file, sets the mode through the radio button's callback. That
 * callback swaps the parameter groups and resets the values, so a load has to write its own values
 * after it. The panes find each other through global pointers that are null while a pane does not
 * exist.
 */
#include "pages/refine3d/refine_page.h"

#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/refine3d/refine_state.h"
#include "pages/volumes/darmesk_defaults.h"
#include "pages/volumes/live_display.h"
#include "pages/volumes/pane_rows.h"
#include "pages/volumes/row_texts.h"
#include "pages/common/header_store.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/output_panel.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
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
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdint>

using namespace row_texts;
using namespace pane_rows;

// Each pointer is set by its make3DReconstruction function after the constructor has returned, and
// cleared by the pane's destructor. While a pane is being built its own pointer is therefore not
// yet set, and functions that ask for it return early.
Korvex3DReconstructionLeft* threeDReconstructionLeftBox = nullptr;
Korvex3DReconstructionMiddle* threeDReconstructionMiddleBox = nullptr;
Korvex3DReconstructionRight* threeDReconstructionRightBox = nullptr;
// These lists and the counters below only refer to widgets. The right pane's destructor empties
// them without deleting anything, so that no pointer outlives the pane.
std::vector<KorvexGallery*> threeDReconstruction3DVolumeGallery;
std::vector<KorvexGallery*> threeDReconstruction3DSurfaceGallery;
Fl_Counter* threeDReconstruction3DVolumeGalleryCounter = nullptr;
Fl_Counter* threeDReconstruction3DSurfaceGalleryCounter = nullptr;

namespace {

const char* const kTipClassAveragesTitle =
    "The input file is expected to contain all class averages whose Euler angles are to be refined against the "
    "anchor sets of the last 3D volume(s).";
const char* const kTipClassAveragesField =
    "Give the name of the input file which is expected to contain all class averages whose Euler angles are to be "
    "refined.";
const char* const kTipClassAveragesBrowse = "Browse for the input file with all class averages to be refined.";
const char* const kTipVolumesMultiple =
    "The input file is expected to contain the last 3D volumes. An anchor set is calculated from these 3D volumes.";
const char* const kTipVolumesSingle =
    "The input file is expected to contain the last 3D volume. An anchor set is calculated from this 3D volume.";
const char* const kTipVolumesBrowseMultiple =
    "Browse for the input file with the last 3D volumes. An anchor set is calculated from these 3D volumes.";
const char* const kTipVolumesBrowseSingle =
    "Browse for the input file with the last 3D volume. An anchor set is calculated from this 3D volume.";
const char* const kTipOutputs = "List of output files. Note that the file names are created automatically.";
const char* const kTipMode =
    "The 3D volume(s) will be refined by anchor sets:\n\nMultiple 3Ds:\nRefine a stack of 3D volumes; each class "
    "average is assigned to the 3D volume it fits best.\n\nSingle 3D:\nRefine a single 3D volume.";
const char* const kTipVolumeNumber = "The number of the 3D volume of the input file that is to be refined.";
const char* const kTipIterations =
    "Refining the 3D reconstruction is an iterative process. Please give the number of iterations wanted.";
const char* const kTipFirstIteration =
    "The number of the first iteration. It is part of the names of the output files; the first free number is "
    "chosen automatically.";
const char* const kTipMinimal3Ds = "The smallest number of 3D volumes that is to be kept during the refinement.";
const char* const kTipMinFraction =
    "The calculations start with the number of 3D volumes in the input file. Class averages are only used for the 3D "
    "volume they fit best, and 3D volumes with too small a number of input images are ignored.\n\nPlease give the "
    "minimal fraction of the input images a 3D volume must keep.";
const char* const kTipBandLow = "The low cut of the band-pass filter imposed before the automatic masking.";
const char* const kTipBandHigh = "The high cut of the band-pass filter imposed before the automatic masking.";
const char* const kTipExclude =
    "Class averages can be excluded from the next 3D reconstruction when their errors are too large.";
const char* const kTipArError = "Exclude class averages with a too large angular reconstitution error (ERRAR).";
const char* const kTipThreeDError = "Exclude class averages with a too large 3D reconstruction error (ERR3D).";
const char* const kTipPercentage = "The fraction (0 to 1) of the best class averages that is to be used.";
const char* const kTipWithinEach =
    "After the competitive refinement each 3D volume can be refined further using only its own class averages.";
const char* const kTipWithinEachIterations = "The number of refinements within each 3D volume.";
const char* const kTipSurfaceTitle =
    "Calculate surface views from the 3D volume(s) using depth queueing as well as light sources and different shading "
    "schemes.";
const char* const kTipSurfaceThreshold =
    "The value given here defines the surface of the 3D volume. Only density values above a the given threshold in the "
    "3D volume will be used in computing surface views.";

Korvex3DReconstructionLeft* left() { return threeDReconstructionLeftBox; }
Korvex3DReconstructionMiddle* middle() { return threeDReconstructionMiddleBox; }
Korvex3DReconstructionRight* right() { return threeDReconstructionRightBox; }

// Withdraws any offered recalculation: with all three flags false, updateRefineRerunMenu() marks
// no entry usable and the menu inactive. The callbacks of the parameter rows end up here, so an
// edit also takes back an offer made earlier.
void anyChange() { threeDReconstructionUpdateRunButtons(false, false, false); }

// FLTK's value() and setonly() change a button without running its callback; this runs it as a
// click would.
void fire(Fl_Widget* w) { w->do_callback(w, w->user_data()); }

KorvexSpinner* iterationSpinner(int x, int y, int w, const char* label, const char* tip, void* pane) {
    KorvexSpinner* s = spinnerRow(x, y, w, label, 1, 1000, 1, tip, Korvex3DReconstructionMiddle::parameterChanged_cb, pane);
    s->labelBox()->labelfont(FL_HELVETICA_BOLD);
    return s;
}

// One mode's group from its top `gy`; the Single 3D group lacks the rows of several volumes.
void buildGroup(RefineGroupWidgets& g, Korvex3DReconstructionMiddle* pane, int x, int gy, int w, bool multiple) {
    using M = Korvex3DReconstructionMiddle;
    // The callbacks are static members, so the pane travels with each widget as user data. Both
    // modes share the same callbacks, which find the group of the clicked widget through
    // groupOf().
    void* p = pane;
    title(x + 5, gy, w - 5, 20, "Euler angle search", multiple ? kTipEulerMultiple : kTipEulerSingle);
    g.anchorSets = spinnerRow(x + 15, gy + 20, w - 25, "Number of anchor sets", 1, 1000, 1, kTipAnchorSets,
                              M::parameterChanged_cb, p);
    g.restrictEulerAnglesButton = switchButton(x + 15, gy + 40, w - 15, "Restrict Euler angles", false, true, kTipRestrict,
                                               M::restrictEulerAnglesButton_cb, p);
    // An Fl_Group makes itself the current group when it is built, so the rows created up to end()
    // become its children and are greyed out together with it.
    g.restrictEulerAnglesGroup = new Fl_Group(x, gy + 60, w, 40);
    const auto angle = [&](int row, const char* name, double value, const char* tip, const char* pmTip,
                           KorvexValueInput*& a, KorvexValueInput*& pm) {
        auto* b = new Fl_Box(x + 30, row, 45, 20, name);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        b->tooltip(tip);
        a = field(x + 75, row, -180, 360, 0.1, value, tip, M::restrictEulerAngles_cb, p);
        a->size(55, 20);
        // The angle field ends at x + 130. With the text limited to w - 215, its left edge is at
        // least x + w - 80 - (w - 215) = x + 135, so in a narrow pane the text is clipped instead
        // of covering the field.
        const int pmw = std::min(textWidth("plus/minus") + 8, w - 215);
        auto* pmBox = new Fl_Box(x + w - 80 - pmw, row, pmw, 20, "plus/minus");
        pmBox->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        pmBox->tooltip(pmTip);
        pm = field(x + w - 75, row, 0, 180, 0.1, 0, pmTip, M::restrictEulerAngles_cb, p);
    };
    angle(gy + 60, "Alpha", 0, kTipAlphaField, kTipAlphaPlusMinus, g.alpha, g.alphaPlusMinus);
    angle(gy + 80, "Beta", 90, kTipBeta, kTipBetaPlusMinusField, g.beta, g.betaPlusMinus);
    g.restrictEulerAnglesGroup->end();
    g.restrictEulerAnglesGroup->deactivate();
    g.angularIncrement = valueRow(x, x + 15, gy + 100, w, "Angular increment in search", 0.00001, 360, 0.00001, 2,
                                  kTipAngularIncrement, M::parameterChanged_cb, p);

    title(x + 5, gy + 120, w - 5, 20, "3D Reconstruction", kTipReconstructionTitle);
    // r is the top of the next row block. In the Multiple 3Ds group it moves on by 40 for two
    // extra rows, and the last row ends at 180 + 340 = 520 below gy, inside the group's height of
    // 525. In the Single 3D group the last row ends at 140 + 300 = 440, inside 445. A row added
    // here needs a larger height in the constructor too.
    int r = gy + 140;
    if (multiple) {
        g.minimalNumberOf3Ds = spinnerRow(x + 15, r, w - 25, "Minimal number of 3Ds", 1, 1000, 1, kTipMinimal3Ds,
                                          M::parameterChanged_cb, p);
        g.minFractionPer3D = spinnerRow(x + 15, r + 20, w - 25, "Min. fraction of images per 3D", 0, 1, 0.5,
                                        kTipMinFraction, M::parameterChanged_cb, p);
        Fl_Spinner* f = g.minFractionPer3D->spinner();
        f->type(FL_FLOAT_INPUT);
        f->step(0.01);
        // Fl_Spinner fills in the star from the step, so a step of 0.01 shows two decimals and 0.5
        // appears as 0.50.
        f->format("%.*f");
        f->value(0.5);
        r += 40;
    }
    g.hamming = valueRow(x, x + 15, r, w, "Hamming window factor", 0, 1, 0.0001, 0, kTipHamming, M::parameterChanged_cb, p);
    g.objectSize = valueRow(x, x + 15, r + 20, w, "Object size (fraction)", 0.001, 1, 0.01, 0.75, kTipObjectSize,
                            M::parameterChanged_cb, p);
    g.filterHFCutButton = switchButton(x + 15, r + 40, w - 15, "Low-Pass Filter 3D Volume", true, true, kTipLowPass,
                                       M::filterHFCutButton_cb, p);
    g.filterHFCutGroup = new Fl_Group(x + 15, r + 60, w - 15, 20);
    g.filterHFCut = valueRow(x, x + 25, r + 60, w, "High cut", 0, 1, 0.0001, 0, kTipLowPassCut, M::parameterChanged_cb, p);
    g.filterHFCutGroup->end();
    g.filterHFCutGroup->tooltip(kTipLowPassCut);

    title(x + 5, r + 80, w - 5, 20, "3D Automatic Masking", kTipAutoMask);
    g.bandLow = valueRow(x, x + 15, r + 100, w, "Band-pass filter: Low cut", 0, 1, 0.0001, 0, kTipBandLow,
                         M::parameterChanged_cb, p);
    g.bandHigh = valueRow(x, x + 15, r + 120, w, "Band-pass filter: High cut", 0, 1, 0.0001, 0, kTipBandHigh,
                          M::parameterChanged_cb, p);
    g.lowpassParameter = valueRow(x, x + 15, r + 140, w, "Modulation area parameter", 0, 1, 0.0001, 0, kTipMaskParameter,
                                  M::parameterChanged_cb, p);
    // A percentage, as its tooltip says and its automatic value is.
    g.threshold = valueRow(x, x + 15, r + 160, w, "Threshold for auto mask", 0, 100, 0.0001, 0, kTipMaskThreshold,
                           M::parameterChanged_cb, p);

    title(x + 5, r + 180, w - 5, 20, "Refinements", nullptr);
    // The mode itself is the starting state: set for Multiple 3Ds, clear for Single 3D, the same
    // as the RefineSettings constructor gives.
    g.alignToReprojections = switchButton(x + 15, r + 200, w - 15, "Align class averages to reprojections", multiple,
                                          false, kTipAlign, M::parameterChanged_cb, p);
    g.excludeClassAveragesButton = switchButton(x + 15, r + 220, w - 15, "Exclude class averages if", false, false,
                                                kTipExclude, M::excludeClassAveragesButton_cb, p);
    // Both error boxes start set although the group starts inactive. They take effect once the box
    // above is set, because refineAnswers() joins each of them with it.
    g.excludeClassAveragesGroup = new Fl_Group(x + 25, r + 240, w - 25, 60);
    g.arErrorButton = switchButton(x + 25, r + 240, w - 25, "too large angular reconstitution error", true, false,
                                   kTipArError, M::errorButton_cb, p);
    g.threeDErrorButton = switchButton(x + 25, r + 260, w - 25, "too large 3D reconstruction error", true, false,
                                       kTipThreeDError, M::errorButton_cb, p);
    g.percentage = valueRow(x, x + 25, r + 280, w, "Percentage to use", 0, 1, 0.0001, 0, kTipPercentage,
                            M::parameterChanged_cb, p);
    g.excludeClassAveragesGroup->end();
    g.excludeClassAveragesGroup->deactivate();
    if (multiple) {
        // Only the Multiple 3Ds group gets these widgets; values(), show() and settle() test
        // withinEachButton before they touch them.
        g.withinEachButton =
            switchButton(x + 15, r + 300, std::min(textWidth("Refinements within each 3D volume") + 20, w - 15),
                         "Refinements within each 3D volume", false, false, kTipWithinEach, M::filterHFCutButton_cb, p);
        g.withinEachLabel = new Fl_Box(x + 25, r + 320, w - 100, 20, "Number of iterations");
        g.withinEachLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        g.withinEachLabel->tooltip(kTipWithinEachIterations);
        g.withinEachIterations = field(x + w - 75, r + 320, 0, 2147483647.0, 1, 5, kTipWithinEachIterations,
                                       M::parameterChanged_cb, p);
        g.withinEachIterations->precision(0);
        g.withinEachLabel->deactivate();
        g.withinEachIterations->deactivate();
    }
}

void relabelVolumes(bool single) {
    auto* l = left();
    // The middle pane calls this through showMode() from its own constructor, when the left pane
    // may not exist yet.
    if (!l) return;
    l->input3DLabel->label(single ? "Input file with the last 3D volume" : "Input file with the last 3D volumes");
    l->input3DLabel->tooltip(single ? kTipVolumesSingle : kTipVolumesMultiple);
    l->input3DFileButton->tooltip(single ? kTipVolumesBrowseSingle : kTipVolumesBrowseMultiple);
    relabel(l->outputVolumeFile, {single ? "Refined 3D volume" : "Refined 3D volumes",
                                  "This output file will contain the refined 3D volume(s)."});
    relabel(l->outputSurfaceViewsFile, {single ? "Surface views of 3D volume" : "Surface views of 3D volumes",
                                        "This output file will contain the surface views of the refined 3D volume(s)."});
    l->redraw();
}

void park(Fl_Group* tab) {
    // The pane is used without a test here, so a caller must have checked right() first.
    auto* r = right();
    parkTab(r->hiddenTabsGroup, r->galleryTabs, tab, r->classAveragesTab);
}

}  // namespace

// ================================ the left pane ================================

Korvex3DReconstructionLeft::Korvex3DReconstructionLeft(int x, int y, int w, int h, const char* label)
    : DarmeskInputPane(x, y, w, h, label) {
    // A group draws its children in the order they were added. The background box has to come
    // first, or it would cover the rows.
    new Fl_Box(FL_DOWN_BOX, x, y, w, h, nullptr);
    // The two hooks differ in what they pass on: the first reports changed class averages, which
    // also rebuilds their gallery, the second changed volumes, which leaves the gallery's images
    // alone.
    specialFunctionBox = hiddenBox(0, 0, specialFunction_cb, this);
    special3DFunctionBox = hiddenBox(0, 0, special3DFunction_cb, this);
    const auto inputRow = [&](int row, const char* caption, const char* tip, const char* fieldTip, const char* browseTip,
                              bool volumes, Fl_Box* hook, Fl_Box*& captionBox, KorvexInpFile*& f, Fl_Button*& browse) {
        // the field's summary line (40 high with it) ends above the next row's caption
        captionBox = title(x + 5, y + row, 100, 25, caption, tip);
        // The numbers of the rows depend on each other: the first field starts at 15 + 25 = 40 and
        // ends with its summary line at 80, where the second row begins; that one ends at 80 + 25
        // + 40 = 145, the caption of the output files.
        f = new KorvexInpFile(x + 5, y + row + 25, 400, !volumes, false, volumes);
        f->input->tooltip(fieldTip);
        f->notifyWidget = hook;
        f->notifyWithField = false;
        browse = new FittedLabel<Fl_Button>(x + 410, y + row + 25, 140, 25, "Browse file");
        browse->box(FL_UP_BOX);
        browse->color(FL_BACKGROUND_COLOR);
        browse->tooltip(browseTip);
        browse->callback(inputFileButton_cb, f);
    };
    // Plain locals are enough for this caption and button, since relabelVolumes() changes the
    // texts of the volumes' row alone.
    Fl_Box* inputLabel = nullptr;
    Fl_Button* inputFileButton = nullptr;
    inputRow(15, "Input file with (all) class averages", kTipClassAveragesTitle, kTipClassAveragesField,
             kTipClassAveragesBrowse, false, specialFunctionBox, inputLabel, input, inputFileButton);
    inputRow(80, "Input file with the last 3D volumes", kTipVolumesMultiple, kTipVolumesMultiple,
             kTipVolumesBrowseMultiple, true, special3DFunctionBox, input3DLabel, input3D, input3DFileButton);
    title(x + 5, y + 145, 100, 25, "Output files", kTipOutputs);
    const auto output = [&](int row, const char* caption, const char* tip) {
        // the label right of the field stays inside the pane at the largest font
        auto* f = new KorvexOutFile(x + 5, y + row, 380, 25);
        f->align(FL_ALIGN_RIGHT);
        relabel(f, {caption, tip});
        return f;
    };
    outputReprojectionsFile =
        output(175, "Re-Projections", "This output file will contain the re-projections of the refined 3D volume(s).");
    outputVolumeFile = output(205, "Refined 3D volume(s)", "This output file will contain the refined 3D volume(s).");
    outputSurfaceViewsFile = output(235, "Surface views of 3D volume(s)",
                                    "This output file will contain the surface views of the refined 3D volume(s).");
    buildParallelRows(x, y + 265, w);
    end();

    // The hand-over of a how-to-continue choice: input 0 the class averages, 1 the volumes; the
    // FSC page's choice loads the page.
    KorvexOptionFields& o = korvexOptionFields(kRefinePage);
    o.setInput = [this](int n, const std::string& value) {
        if (n == 0) input->text(value);
        if (n == 1) input3D->text(value);
    };
    o.inputText = [this](int n) { return n == 0 ? input->text() : n == 1 ? input3D->text() : std::string(); };
    o.loadFromProjectFile = [] {
        if (auto* m = middle()) m->loadFromProjectFile(kRefineLoadAll);
    };
}

Korvex3DReconstructionLeft::~Korvex3DReconstructionLeft() {
    if (threeDReconstructionLeftBox == this) threeDReconstructionLeftBox = nullptr;
    // The functions stored by the constructor hold this pane's address. An empty entry in their
    // place keeps a later hand-over from calling into the deleted pane.
    korvexOptionFields(kRefinePage) = KorvexOptionFields{};
}

int Korvex3DReconstructionLeft::handle(int event) {
    // The names are looked up when the page comes into view; other events, and a show while
    // another page is current, go straight to the base class.
    if (event != FL_SHOW || !currentPageShown()) return Fl_Group::handle(event);
    if (takeInputReset(WizardChild)) emptyInput(input);
    // Class averages already named are kept, and the project file is not asked for either field.
    // Both names are set again as they stand.
    if (!input->text().empty()) {
        input->text(input->text());
        input3D->text(input3D->text());
        Fl_Group::handle(event);
        return 1;
    }
    // Without a prefix the fields stay untouched. With a prefix but no project file they are left
    // empty, since there is nothing to look names up in.
    if (iPrefix.empty()) return Fl_Group::handle(event);
    emptyInput(input);
    emptyInput(input3D);
    if (projectFile.empty()) return Fl_Group::handle(event);
    // The order of the keys is the order of preference: averages chosen for the next
    // reconstruction come first, then the aligned ones, then all of the last classification.
    const std::string classAverages =
        firstExistingPair({"0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "0360_LAST_CLASSUMS_ALIGNED", "0350_LAST_CLASSUMS_ALL"});
    if (!classAverages.empty()) input->text(classAverages);
    // The last refined volumes, or before any refinement those the random start-up just made.
    const std::string volumes = firstExistingPair({kKeyLastVolumes, "0460_LAST_3D_STARTUP"});
    if (!volumes.empty()) input3D->text(volumes);
    Fl_Group::handle(event);
    return 1;
}

void Korvex3DReconstructionLeft::mpi(bool on) {
    // setonly() clears the other button of the pair but runs no callback, so the callback is run
    // by hand and the pane follows as after a click.
    Fl_Round_Button* b = on ? mpiParallelisation : mpiSingleProcessorButton;
    b->setonly();
    fire(b);
}

void Korvex3DReconstructionLeft::specialFunction_cb(Fl_Widget*, void*) { threeDReconstructionUpdateOutputFileNames(true); }

void Korvex3DReconstructionLeft::special3DFunction_cb(Fl_Widget*, void*) {
    threeDReconstructionUpdateOutputFileNames(false);
}

void Korvex3DReconstructionLeft::inputFileButton_cb(Fl_Widget* w, void* field) {
    browseInputPair(w, field);
}

// ================================ the middle pane ================================

RefineGroup RefineGroupWidgets::values() const {
    // Starts from the defaults of RefineGroup. A field without a widget in this group keeps its
    // default, such as minFractionPer3D at 0.5 in the Single 3D group.
    RefineGroup g;
    g.anchorSets = spinnerValue(anchorSets);
    g.restrict = restrictEulerAnglesButton->value() != 0;
    g.alpha = alpha->value();
    g.alphaPlusMinus = alphaPlusMinus->value();
    g.beta = beta->value();
    g.betaPlusMinus = betaPlusMinus->value();
    g.angularIncrement = angularIncrement->value();
    if (minimalNumberOf3Ds) g.minimalNumberOf3Ds = spinnerValue(minimalNumberOf3Ds);
    if (minFractionPer3D) g.minFractionPer3D = minFractionPer3D->spinner()->value();
    g.hamming = hamming->value();
    g.objectSize = objectSize->value();
    g.lowPass = filterHFCutButton->value() != 0;
    g.lowPassCut = filterHFCut->value();
    g.bandLow = bandLow->value();
    g.bandHigh = bandHigh->value();
    g.maskParameter = lowpassParameter->value();
    g.maskThreshold = threshold->value();
    g.align = alignToReprojections->value() != 0;
    g.exclude = excludeClassAveragesButton->value() != 0;
    g.arError = arErrorButton->value() != 0;
    g.threeDError = threeDErrorButton->value() != 0;
    g.percentage = percentage->value();
    if (withinEachButton) {
        g.withinEach = withinEachButton->value() != 0;
        g.withinEachIterations = withinEachIterations->value();
    }
    // These two spinners stand outside the parameter group and are made by the pane's constructor,
    // not by buildGroup().
    g.iterations = spinnerValue(iterations);
    g.firstIteration = spinnerValue(firstIteration);
    return g;
}

// The counterpart of values(): a field added to one belongs in the other as well, or it is lost on
// the next round trip of a reset or a load. Setting the widgets does not grey out any rows, so
// settle() has to follow.
void RefineGroupWidgets::show(const RefineGroup& g) const {
    anchorSets->spinner()->value(g.anchorSets);
    restrictEulerAnglesButton->value(g.restrict);
    alpha->value(g.alpha);
    alphaPlusMinus->value(g.alphaPlusMinus);
    beta->value(g.beta);
    betaPlusMinus->value(g.betaPlusMinus);
    angularIncrement->value(g.angularIncrement);
    if (minimalNumberOf3Ds) minimalNumberOf3Ds->spinner()->value(g.minimalNumberOf3Ds);
    if (minFractionPer3D) minFractionPer3D->spinner()->value(g.minFractionPer3D);
    hamming->value(g.hamming);
    objectSize->value(g.objectSize);
    filterHFCutButton->value(g.lowPass);
    filterHFCut->value(g.lowPassCut);
    bandLow->value(g.bandLow);
    bandHigh->value(g.bandHigh);
    lowpassParameter->value(g.maskParameter);
    threshold->value(g.maskThreshold);
    alignToReprojections->value(g.align);
    excludeClassAveragesButton->value(g.exclude);
    arErrorButton->value(g.arError);
    threeDErrorButton->value(g.threeDError);
    percentage->value(g.percentage);
    if (withinEachButton) {
        withinEachButton->value(g.withinEach);
        withinEachIterations->value(g.withinEachIterations);
    }
    iterations->spinner()->value(g.iterations);
    firstIteration->spinner()->value(g.firstIteration);
}

void RefineGroupWidgets::settle() const {
    // Reads the widgets again, so a caller must write a changed value to its widget before calling
    // this.
    const RefineGroup g = values();
    activeWith(restrictEulerAnglesGroup, g.restrict);
    activeWith(filterHFCutGroup, g.lowPass);
    activeWith(excludeClassAveragesGroup, exclusionRowsActive(g));
    // percentageActive() includes the exclusion box, so the percentage is not made active while
    // the group around it is inactive.
    activeWith(percentage->parent(), percentageActive(g));
    if (withinEachButton) {
        activeWith(withinEachLabel, g.withinEach);
        activeWith(withinEachIterations, g.withinEach);
    }
}

Korvex3DReconstructionMiddle::Korvex3DReconstructionMiddle(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    new Fl_Box(FL_DOWN_BOX, x, y, w, h, nullptr);
    refineModeGroup = new Fl_Group(x + 5, y + 5, w - 5, 45);
    title(x + 5, y + 5, w - 5, 20, "Mode of 3D Reconstruction", kTipMode);
    refineModeButton_1 = new Fl_Radio_Round_Button(x + 5, y + 30, textWidth("Multiple 3Ds") + 30, 20, "Multiple 3Ds");
    refineModeButton_1->tooltip("Refine a stack of 3D volumes.");
    refineModeButton_1->callback(refineModeRadioButton_cb, this);
    refineModeButton_2 = new Fl_Radio_Round_Button(x + 155, y + 30, textWidth("Single 3D") + 30, 20, "Single 3D");
    refineModeButton_2->tooltip("Refine a single 3D volume.");
    refineModeButton_2->callback(refineModeRadioButton_cb, this);
    refineModeGroup->end();

    // The iteration groups of both modes start at the same height, and showMode() shows one of
    // them. The single one has the extra row "3D volume #" and is 25 higher, which is why its
    // parameter group below starts at y + 130 instead of y + 105.
    single3DIterationsGroup = new Fl_Group(x + 15, y + 55, w - 25, 70);
    // The range 1 to 1 holds until a stack of volumes is read;
    // threeDReconstructionUpdateOutputFileNames() then raises the maximum.
    number3DVolumesSpinner = spinnerRow(x + 15, y + 55, w - 25, "3D volume #", 1, 1, 1, kTipVolumeNumber,
                                        parameterChanged_cb, this);
    single3DRefine.iterations =
        iterationSpinner(x + 15, y + 80, w - 25, "Number of iterations", kTipIterations, this);
    single3DRefine.firstIteration =
        iterationSpinner(x + 15, y + 105, w - 25, "Number of first iteration", kTipFirstIteration, this);
    single3DIterationsGroup->end();
    multiple3DIterationsGroup = new Fl_Group(x + 15, y + 55, w - 25, 45);
    multiple3DRefine.iterations =
        iterationSpinner(x + 15, y + 55, w - 25, "Number of iterations", kTipIterations, this);
    multiple3DRefine.firstIteration =
        iterationSpinner(x + 15, y + 80, w - 25, "Number of first iteration", kTipFirstIteration, this);
    multiple3DIterationsGroup->end();

    multiple3DRefineGroup = new Fl_Group(x, y + 105, w, 525);
    buildGroup(multiple3DRefine, this, x, y + 105, w, true);
    multiple3DRefineGroup->end();
    single3DRefineGroup = new Fl_Group(x, y + 130, w, 445);
    buildGroup(single3DRefine, this, x, y + 130, w, false);
    single3DRefineGroup->end();
    single3DRefineGroup->hide();

    surfaceViewsGroup = new Fl_Group(x + 5, y + 635, w - 5, 45);
    title(x + 5, y + 635, w - 5, 20, "Surface views", kTipSurfaceTitle);
    surfaceViewsThresholdValue = valueRow(x, x + 15, y + 660, w, "Threshold to define surface", 0, 1, 0.0001, 0,
                                          kTipSurfaceThreshold, parameterChanged_cb, this);
    surfaceViewsGroup->end();

    const int by = y + h - 80;
    const RunButtonRows buttons = runButtonRows(x, by, w, "All values will be reset to the default values which are your values used in the previous Run.", threeDReset_cb, threeDRunAllButton_cb, this);
    threeDButtonGroup = buttons.group;
    automaticButton = buttons.automatic;
    defaultButton = buttons.defaults;
    threeDRunAllButton = buttons.runAll;
    const Place menu = rerunMenuRow(x, by, w);
    threeDReRunMenuButton = new Korvex3DReconstructionMenuButton(menu.x, menu.y, menu.w, menu.h, kRerunLabel);
    setUpRerunMenu(threeDReRunMenuButton, threeDReRunMenuButton_cb, this);
    threeDButtonGroup->end();

    // Closed at once so that no later widget lands in it. add() takes each group out of the pane
    // and puts it in here, which gives all parameter rows one common parent that can be laid out
    // as a whole.
    parameterGroup = new Fl_Group(x, y, w, by - 20 - y);
    parameterGroup->end();
    for (Fl_Group* g : {refineModeGroup, single3DIterationsGroup, multiple3DIterationsGroup, multiple3DRefineGroup,
                        single3DRefineGroup, surfaceViewsGroup})
        parameterGroup->add(g);
    // Without a resizable child FLTK only shifts the rows when the pane changes; their scaling is
    // left to parameterRows.layOut() in resize().
    parameterGroup->resizable(nullptr);
    // Has to follow the add() calls and come before the pane is first resized, as the later
    // layouts start from the places recorded here.
    parameterRows.record(parameterGroup);
    end();
    fl_open_display();   // the labels are measured with the display's fonts
    fitRowLabels(this);
    // setonly() runs no callback, hence the direct call below. On the first build the global
    // pointer to this pane is still null, so the reset, the re-run menu and the gallery labels
    // return at once and the call just shows the Multiple 3Ds rows.
    refineModeButton_1->setonly();
    refineModeRadioButton_cb(refineModeButton_1, this);
}

Korvex3DReconstructionMiddle::~Korvex3DReconstructionMiddle() {
    // rerunMenuPressed() is given threeDReRunProgram_cb with this pane as its argument. A timeout
    // still waiting would otherwise run on a deleted pane.
    Fl::remove_timeout(threeDReRunProgram_cb, this);
    // The test protects a pane built later: if the pointer already names a new one, the old pane
    // leaves it alone.
    if (threeDReconstructionMiddleBox == this) threeDReconstructionMiddleBox = nullptr;
}

void Korvex3DReconstructionMiddle::resize(int X, int Y, int W, int H) {
    // Compared before Fl_Group::resize() overwrites w() and h(). A mere move needs no new layout,
    // since FLTK shifts the children along.
    const bool resized = W != w() || H != h();
    Fl_Group::resize(X, Y, W, H);
    if (!resized) return;
    parameterRows.layOut(parameterRows.acrossScale(), parameterRows.downScale());
    // Must follow the layout, which works from the recorded places, where the surface rows stand
    // below the taller Multiple 3Ds group.
    placeSurfaceViews();
}

int Korvex3DReconstructionMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(refinePageLoad());
        // The flag is cleared only once a prefix is set. A show before that does not use up the
        // first reset, which then happens on a later show.
        if (!iPrefix.empty() && resetOnFirstShow) {
            resetThreeDReconstructionValues(true, kRefineLoadFirstShow);
            resetOnFirstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

bool Korvex3DReconstructionMiddle::singleSet() const { return refineModeButton_2->value() != 0; }

const RefineGroupWidgets* Korvex3DReconstructionMiddle::groupOf(const Fl_Widget* w) const {
    // contains() looks through all levels of nesting, so a field inside a row's own group is found
    // as well. The mode buttons, the iteration spinners and the surface threshold lie outside both
    // groups and give null, as does a null widget; callers must test the result.
    if (w && multiple3DRefineGroup->contains(w)) return &multiple3DRefine;
    if (w && single3DRefineGroup->contains(w)) return &single3DRefine;
    return nullptr;
}

RefineSettings Korvex3DReconstructionMiddle::settings() const {
    // Takes both groups, the hidden one included, so that show() can write everything back without
    // losing values of the other mode. Without the left pane the file names, the parallel choice
    // and the nodes keep the defaults of RefineSettings.
    RefineSettings s;
    s.single = singleSet();
    s.multiple = multiple3DRefine.values();
    s.singleGroup = single3DRefine.values();
    s.volumeNumber = spinnerValue(number3DVolumesSpinner);
    s.surfaceThreshold = surfaceViewsThresholdValue->value();
    if (auto* l = left()) {
        s.input = l->input->text();
        s.input3D = l->input3D->text();
        s.mpi = l->mpiParallelisation->value() != 0;
        s.nodes = l->mpiNodes->value();
    }
    return s;
}

// The mode and the two input names of `s` are not written here. Setting a name would run its hook
// and with it a mode change and a reset, so restoreFromProjectFile() deals with these before it
// calls this.
void Korvex3DReconstructionMiddle::show(const RefineSettings& s) {
    multiple3DRefine.show(s.multiple);
    single3DRefine.show(s.singleGroup);
    multiple3DRefine.settle();
    single3DRefine.settle();
    number3DVolumesSpinner->spinner()->value(s.volumeNumber);
    surfaceViewsThresholdValue->value(s.surfaceThreshold);
    if (auto* l = left()) {
        l->mpiNodes->value(s.nodes);
        l->mpi(s.mpi);
    }
}

void Korvex3DReconstructionMiddle::showMode(bool single) {
    // Leaves the radio buttons and the values alone; a caller sets the button itself and decides
    // whether a reset follows.
    relabelVolumes(single);
    (single ? multiple3DIterationsGroup : single3DIterationsGroup)->hide();
    (single ? single3DIterationsGroup : multiple3DIterationsGroup)->show();
    (single ? multiple3DRefineGroup : single3DRefineGroup)->hide();
    Fl_Group* shown = single ? single3DRefineGroup : multiple3DRefineGroup;
    shown->show();
    surfaceViewsGroup->show();
    threeDButtonGroup->show();
    // Comes after the groups are swapped, since the place of the surface rows depends on which
    // group is visible.
    placeSurfaceViews();
    redraw();
}

void Korvex3DReconstructionMiddle::placeSurfaceViews() {
    // visible() tells the group's own state and not that of its parents, so this also works while
    // the page is off screen. As built, the rows go to y + 105 + 525 + 5 = y + 635 in Multiple 3Ds
    // mode and to y + 130 + 445 + 5 = y + 580 in Single 3D mode.
    const Fl_Group* shown = single3DRefineGroup->visible() ? single3DRefineGroup : multiple3DRefineGroup;
    surfaceViewsGroup->position(surfaceViewsGroup->x(), shown->y() + shown->h() + 5);
}

void Korvex3DReconstructionMiddle::refineModeRadioButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    // The button is already set when this runs, by the click or by a setonly() of the caller.
    // Beyond the swap of the groups it asks for a reset with the load type of the mode, so values
    // typed before may be replaced. Code that must keep the values calls showMode() instead, as
    // restoreFromProjectFile() does.
    const bool single = m->singleSet();
    m->showMode(single);
    resetThreeDReconstructionValues(true, single ? kRefineLoadSingle : kRefineLoadMultiple);
    anyChange();
    threeDReconstructionRef3D(!single);
}

void Korvex3DReconstructionMiddle::restrictEulerAnglesButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    if (const RefineGroupWidgets* g = m->groupOf(w))
        activeWith(g->restrictEulerAnglesGroup, g->restrictEulerAnglesButton->value() != 0);
    anyChange();
}

void Korvex3DReconstructionMiddle::restrictEulerAngles_cb(Fl_Widget* w, void*) {
    auto* f = static_cast<KorvexValueInput*>(w);
    // Holds a typed number to the limits of its own field: 200 in a plus/minus field, whose range
    // is 0 to 180, becomes 180.
    f->value(clampField(f->value(), f->minimum(), f->maximum()));
    anyChange();
}

void Korvex3DReconstructionMiddle::filterHFCutButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    const RefineGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    const bool on = static_cast<Fl_Button*>(w)->value() != 0;
    g->settle();
    anyChange();
    const bool done = g == &m->multiple3DRefine ? m->multiple3DRunDone.load() : m->single3DRunDone.load();
    if (done) threeDReconstructionUpdateRunButtons(on, !on, false);
    else anyChange();
}

void Korvex3DReconstructionMiddle::excludeClassAveragesButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    const RefineGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    // The rule works on a copy, and only the two boxes it can change are written back. settle()
    // reads the widgets, so it has to come after them.
    RefineGroup v = g->values();
    exclusionBoxClicked(v);
    g->arErrorButton->value(v.arError);
    g->threeDErrorButton->value(v.threeDError);
    g->settle();
    anyChange();
}

void Korvex3DReconstructionMiddle::errorButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    const RefineGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    // The reverse direction: here the exclusion box is the one value the rule can change.
    RefineGroup v = g->values();
    errorBoxClicked(v);
    g->excludeClassAveragesButton->value(v.exclude);
    g->settle();
    anyChange();
}

void Korvex3DReconstructionMiddle::parameterChanged_cb(Fl_Widget*, void*) { anyChange(); }

void Korvex3DReconstructionMiddle::threeDReset_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    // Only the visible mode is reset. The last case is for a pane where neither group is shown.
    const int mode = m->single3DRefineGroup->visible()     ? kRefineLoadSingle
                     : m->multiple3DRefineGroup->visible() ? kRefineLoadMultiple
                                                           : kRefineLoadAll;
    // The reset buttons share this callback. The automatic one passes false, so the project file
    // is not used; the others pass true and may bring back stored values.
    resetThreeDReconstructionValues(w != m->automaticButton, mode);
    anyChange();
}

void Korvex3DReconstructionMiddle::threeDRunAllButton_cb(Fl_Widget*, void* pane) {
    Korvex3DReconstructionRunAll(static_cast<Korvex3DReconstructionMiddle*>(pane)->threeDRunAllButton, false);
}

void Korvex3DReconstructionMiddle::threeDReRunMenuButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    // A press on "Abort" while the recalculation runs: the same press of the cycle stops it.
    if (rerunMenuPressed(m->threeDReRunMenuButton, threeDReRunProgram_cb, pane, kRefinePage))
        Korvex3DReconstructionRecalculate(chosenRecalculation(m->threeDReRunMenuButton), m->threeDReRunMenuButton, false);
}

void Korvex3DReconstructionMiddle::threeDReRunProgram_cb(void* pane) {
    auto* m = static_cast<Korvex3DReconstructionMiddle*>(pane);
    // This runs later, from the timeout. mvalue() is null as long as no menu entry has been
    // picked, and then there is nothing to recalculate.
    if (m->threeDReRunMenuButton->mvalue() == nullptr) return;
    Korvex3DReconstructionRecalculate(chosenRecalculation(m->threeDReRunMenuButton), m->threeDReRunMenuButton, false);
}

// ================================ the right pane ================================

Korvex3DReconstructionRight::Korvex3DReconstructionRight(int x, int y, int w, int h, const char* label)
    : DarmeskResultPane(x, y, w, h, label) {
    // The box is not shown. Korvex3DReconstructionAddHandlerToWizard() hands it to the wizard, and
    // its callback opens the chooser of the next page.
    wizardBox = hiddenBox(x, y, wizardBox_cb, this);
    buildTabs(x, y, w, h, "The class averages used are shown here.");
    end();
}

Korvex3DReconstructionRight::~Korvex3DReconstructionRight() {
    // The wizard's variables are shared by the pages. They are cleared only if they still name
    // this pane's box, so a handler that another page has set since stays in place.
    if (wizardCtrlFunction == wizardBox) {
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
    }
    if (threeDReconstructionRightBox == this) {
        threeDReconstructionRightBox = nullptr;
        threeDReconstruction3DVolumeGallery.clear();
        threeDReconstruction3DSurfaceGallery.clear();
        threeDReconstruction3DVolumeGalleryCounter = threeDReconstruction3DSurfaceGalleryCounter = nullptr;
    }
}

int Korvex3DReconstructionRight::handle(int event) { return Fl_Group::handle(event); }

void Korvex3DReconstructionRight::wizardBox_cb(Fl_Widget*, void*) {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    // A new FLTK window becomes a child of the current group if there is one. With none set it
    // stays a window of its own, and the former group is put back once the choices are built.
    Fl_Group* const saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* window = new continueWindowClass(std::min(400, sw), std::min(300, sh));
    window->build(refineContinueChoices());
    Fl_Group::current(saved);
    // Has to come before show(), because FLTK applies the modal state when the window is opened.
    window->set_modal();
    window->show();
    // Puts the chooser near the lower right corner of the main window, 50 pixels from both edges.
    // For a main window of 1200 by 800 at 0, 0 and a chooser of 400 by 300 that is 1200 - 400 - 50
    // = 750 and 800 - 300 - 50 = 450.
    if (iWindow) window->position(iWindow->x() + iWindow->w() - window->w() - 50, iWindow->y() + iWindow->h() - window->h() - 50);
}

// ================================ the page's functions ================================

bool resetThreeDReconstructionValues(bool fromProjectFile, int mode) {
    auto* m = middle();
    // Needs both panes and a prefix, since the settings span the left and the middle pane.
    // Otherwise the widgets stay as they are and the result is false.
    if (!m || !left() || iPrefix.empty()) return false;
    RefineSettings s = m->settings();
    // Stored values are used only if the caller wants them and a project file is open. The two
    // readers do the same and differ only in the type of their key.
    const bool done = resetRefinePage(
        s, darmeskDefaults(), mode, fromProjectFile && !projectFile.empty(),
        [](const char* key) { return readProjectFile(projectFile, key); },
        [](const std::string& key) { return readProjectFile(projectFile, key); });
    m->show(s);
    return done;
}

void threeDReconstructionUpdateRunButtons(bool filter, bool masking, bool surfaceViews) {
    auto* m = middle();
    if (!m || iPrefix.empty()) return;
    // Starts from the present state of the menu, because updateRefineRerunMenu() leaves the chosen
    // entry alone when nothing is offered; a fresh RerunMenu would lose the user's choice.
    RerunMenu menu = rerunMenuOf(m->threeDReRunMenuButton);
    updateRefineRerunMenu(menu, filter, masking, surfaceViews, m->shownGroup().values());
    applyRerunMenu(m->threeDReRunMenuButton, menu);
}

void threeDReconstructionUpdateOutputFileNames(bool classAveragesChanged) {
    auto* l = left();
    if (!l || iPrefix.empty()) return;
    anyChange();
    auto* m = middle();
    if (!m) return;
    for (KorvexOutFile* f : {l->outputReprojectionsFile, l->outputVolumeFile, l->outputSurfaceViewsFile}) emptyOutput(f);
    // The mode the volumes call for; a name without a readable pair keeps the mode.
    if (!l->input3D->text().empty())
        if (const imFile* h = inputFieldHeader(*l->input3D)) {
            // Integers 61 and 62 of the first header record hold the sections per volume and the
            // number of volumes. A file with 64 and 3 there selects Multiple 3Ds with volumes 1 to
            // 3.
            const VolumeMode vm = volumeModeOf(headerInt(*h, 1, 61), headerInt(*h, 1, 62));
            Fl_Spinner* number = m->number3DVolumesSpinner->spinner();
            if (vm.multiple) {
                // An earlier file with a single volume may have left the group and its button
                // inactive, so both are made active again before the mode is set.
                m->multiple3DRefineGroup->activate();
                m->refineModeButton_1->activate();
                m->refineModeButton_1->setonly();
                Korvex3DReconstructionMiddle::refineModeRadioButton_cb(m->refineModeButton_1, m);
                // The limit follows the callback, whose reset writes the spinner's value again.
                // The value is then cut down to the new maximum: with 3 volumes a 5 becomes 3,
                // while a 2 stays.
                number->maximum(vm.maxVolumes);
                number->value(volumeNumberFor(vm, number->value()));
            } else {
                number->maximum(1);
                number->value(1);
                m->refineModeButton_2->setonly();
                Korvex3DReconstructionMiddle::refineModeRadioButton_cb(m->refineModeButton_2, m);
                // One volume cannot be refined as a stack, so the other mode is locked until a
                // stack is named. This comes after the callback, which has by then switched to the
                // Single 3D rows.
                m->multiple3DRefineGroup->deactivate();
                m->refineModeButton_1->deactivate();
            }
        }
    auto* r = right();
    const std::string name = l->input->text();
    // A change of the volumes ends here: the images of the class averages are still right, and
    // their labels were adapted by threeDReconstructionRef3D() in the mode callback.
    if (!classAveragesChanged || !r || name.empty()) return;
    if (korvexFileExists(name)) {
        r->classAveragesTab->clear();
        GalleryLook look;
        look.euler = true;
        // Uses the mode as it stands now, so the gallery has to be built after the volumes' header
        // has set it.
        look.membership = !m->singleSet();
        look.title = "Class averages";
        // If no gallery comes back the tab is cleared again, so that nothing partly built stays in
        // it.
        if (KorvexGallery* g = addResultGallery(r->classAveragesTab, name, look)) g->setGlobal(false);
        else r->classAveragesTab->clear();
    }
    park(r->classAveragesUsedTab);
    redrawMain();
}

void threeDReconstructionRef3D(bool multiple) {
    auto* r = right();
    if (!middle() || !r) return;
    KorvexGallery* g = firstResultGallery(r->classAveragesTab);
    if (!g) return;
    // Only the labels change with the mode; the file is not opened anew here. The location is set
    // to the one already shown, so the user stays at the same images.
    g->setGlobal(false);
    g->showEulerAngles = classAverageLabels(multiple).euler;
    g->showRef3DMembership = classAverageLabels(multiple).membership;
    g->location(shownGalleryLocation(g));
}

void Korvex3DReconstructionClearGalleries() {
    auto* r = right();
    if (!r) return;
    // The tab of the input class averages is left out on purpose of its content: it shows the
    // input of a run, while the tabs cleared here belong to its results.
    r->classAveragesUsedTab->clear();
    r->clearRunTabs(threeDReconstruction3DVolumeGallery, threeDReconstruction3DVolumeGalleryCounter,
                    threeDReconstruction3DSurfaceGallery, threeDReconstruction3DSurfaceGalleryCounter);
}

void threeDReconstructionStopWatchers() {
    if (auto* r = right()) stopLiveWatchers(*r);
}

void Korvex3DReconstructionAddHandlerToWizard() {
    auto* r = right();
    if (!r) return;
    // Removes what an earlier step left in the shared wizard variables, so that its error,
    // question or cancel is not taken for this page's, and then names this pane's hidden box as
    // the function to run. The pane's destructor withdraws the box again.
    wizardCtrlError = false;
    wizardCtrlCancel = false;
    wizardCtrlConfirm = true;
    wizardCtrlInfo.clear();
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = r->wizardBox;
}

Fl_Group* make3DReconstructionLeft(int x, int y, int w, int h) {
    threeDReconstructionLeftBox = new Korvex3DReconstructionLeft(x, y, w, h);
    return threeDReconstructionLeftBox;
}

Fl_Group* make3DReconstructionMiddle(int x, int y, int w, int h) {
    threeDReconstructionMiddleBox = new Korvex3DReconstructionMiddle(x, y, w, h);
    return threeDReconstructionMiddleBox;
}

Fl_Group* make3DReconstructionRight(int x, int y, int w, int h) {
    threeDReconstructionRightBox = new Korvex3DReconstructionRight(x, y, w, h);
    return threeDReconstructionRightBox;
}

// ================================ the "Refine it all" panes ================================

namespace {

void tabsOf(Fl_Group* pane, std::initializer_list<const char*> names) {
    auto* tabs = new Fl_Tabs(pane->x(), pane->y(), pane->w(), pane->h());
    int cx = 0, cy = 0, cw = 0, ch = 0;
    // Asks FLTK for the area that remains beside the tab labels. All pages get this same
    // rectangle, since one of them shows at a time.
    tabs->client_area(cx, cy, cw, ch);
    for (const char* n : names) {
        // FLTK keeps the pointer to the label and makes no copy, so the names must live as long as
        // the tabs, as string literals do. end() closes each page at once; otherwise the next page
        // would be created inside it.
        auto* g = new Fl_Group(cx, cy, cw, ch, n);
        g->end();
    }
    tabs->end();
}

}  // namespace

KorvexRefineItAllLeft::KorvexRefineItAllLeft(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_DOWN_BOX);
    end();
}

KorvexRefineItAllMiddle::KorvexRefineItAllMiddle(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_DOWN_BOX);
    // The tabs join the current group, which is this pane until end() is called, so the order of
    // the two calls matters.
    tabsOf(this, {"MRA", "MSA", "3D-Reco.", "Iter.", "FSC"});
    end();
}

KorvexRefineItAllRight::KorvexRefineItAllRight(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_DOWN_BOX);
    tabsOf(this, {"MRA", "MSA", "3D-Reconstruction", "FSC"});
    end();
}

// ================================ the page keys ================================

bool Korvex3DReconstructionMiddle::dumpToProjectFile(const char* runButtonName) {
    if (projectFile.empty()) return true;   // no project: nothing to keep
    // A null button name is stored as an empty one. If storing fails, the load button keeps its
    // state and the caller gets false.
    if (!storePageKeys(projectFile, refinePageKeys(settings(), runButtonName ? runButtonName : ""))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

bool Korvex3DReconstructionMiddle::restoreFromProjectFile(int type, std::string& run) {
    auto* l = left();
    if (!l || projectFile.empty()) return false;
    // One read of the file for all the page's entries.
    PageKeyReader reader(projectFile, refinePageEntries(RefineSettings{}, ""));
    // Starts from what the widgets show, so a value that the load does not touch stays as it is.
    RefineSettings s = settings();
    const RefineLoadResult loaded = loadRefineEntries(s, type, reader);
    if (type == kRefineLoadAll) {
        // The inputs first (their hooks choose the mode from the volumes), then the stored mode.
        if (l->input->text() != s.input) l->input->text(s.input);
        if (l->input3D->text() != s.input3D) l->input3D->text(s.input3D);
        if (loaded.modeStored) {
            // The button is set without its callback and showMode() is called directly, because
            // the callback would also reset the values.
            Fl_Round_Button* mode = s.single ? refineModeButton_2 : refineModeButton_1;
            mode->setonly();
            showMode(s.single);
            threeDReconstructionRef3D(!s.single);
        }
    }
    // Written last: the hooks and the mode change above may have reset the widgets, while `s`
    // still holds the loaded values and puts them back.
    show(s);
    anyChange();
    run = loaded.runName;
    // False can also come back after the page has been filled, when the load was not complete.
    // `run` is set in that case too, but it is untouched after the early return at the top.
    return loaded.complete;
}

bool Korvex3DReconstructionMiddle::loadFromProjectFile(int type) {
    // A full load goes through loadPage(), whose restore function comes back to
    // restoreFromProjectFile() with the same type. A partial load calls it directly and drops the
    // name of the run.
    if (type == kRefineLoadAll) return loadPage(refinePageLoad());
    std::string run;
    return restoreFromProjectFile(type, run);
}

const PageLoad& refinePageLoad() {
    // Built once, on the first call, and kept until the program ends. The functions in it ask
    // middle() each time they run instead of holding a pointer, so they still work after the pane
    // has been built anew.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kRefinePage;
        l.restore = [](std::string& run) {
            auto* m = middle();
            return m && m->restoreFromProjectFile(kRefineLoadAll, run);
        };
        // The replay functions need the middle pane to exist at the time they are called.
        const auto runAll = [] { return Korvex3DReconstructionRunAll(middle()->threeDRunAllButton, true); };
        const auto then = [runAll](bool (*recalculate)(Fl_Widget*, bool)) {
            // Both values are captured by copy, since the returned function outlives this block.
            // The recalculation is called only if the run before it returned true; otherwise the
            // replay ends with false.
            return [runAll, recalculate] { return runAll() && recalculate(middle()->threeDReRunMenuButton, true); };
        };
        for (const char* run : {"threeDRunAllButton", "surfaceViewsRun", "maskAndSurfaceViewsRun",
                                "filterMaskAndSurfaceViewsRun"}) {
            // Translates the stored name of the button that started a run into the steps that
            // repeat it. A name that maps to none gets no entry in the table.
            switch (refineReplayOf(run)) {
            case RefineReplay::run: l.replay[run] = runAll; break;
            case RefineReplay::runAndSurface: l.replay[run] = then(Korvex3DReconstructionRecalculateSurfaceViews); break;
            case RefineReplay::runAndMask: l.replay[run] = then(Korvex3DReconstructionRecalculateMaskAndSurfaceViews); break;
            case RefineReplay::runAndFilter:
                l.replay[run] = then(Korvex3DReconstructionRecalculateFilterMaskAndSurfaceViews);
                break;
            case RefineReplay::none: break;
            }
        }
        return l;
    }();
    return load;
}
