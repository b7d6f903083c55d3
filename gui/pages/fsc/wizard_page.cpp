/*
 * Builds the wizard's FSC page from three panes (input and output files, parameters, result tabs)
 * and connects them to the display-free logic and the run. The panes find each other through
 * global pointers, which are null while a pane does not exist, so the functions here test them
 * first. A changed input refills its gallery and presets the output names; switching the way of
 * getting the sub-volumes swaps the groups that share a place. FSCRun packs the page's values and
 * widget operations into a port for wizardFscRun, and shown curves arm the wizard's Next with the
 * window asking how to go on.
 */
#include "pages/fsc/wizard_page.h"

#include "pages/common/header_store.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/fsc/fsc_choices.h"
#include "pages/fsc/fsc_page_parts.h"
#include "pages/fsc/wizard_run.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <sys/stat.h>

// Set by the makers at the end of the file and cleared by each pane's destructor.
KorvexVolcmpCorrelationLeft* volcmpCorrelationLeftBox = nullptr;
KorvexVolcmpCorrelationMiddle* volcmpCorrelationMiddleBox = nullptr;
KorvexVolcmpCorrelationRight* volcmpCorrelationRightBox = nullptr;
KorvexVolcmpCorrelationRequiredHeaderValuesWindow* requiredHeaderValuesWindow = nullptr;
// The curve groups now in the result tabs, one list per tab. The tabs own the widgets, so the
// lists must be emptied whenever the tabs are cleared, or the counters' callback would follow
// dangling pointers.
std::vector<Fl_Group*> FSCHalfBitPlots;
std::vector<Fl_Group*> FSCSigmaPlots;
// State of the sub-volume gallery. FSC3DVolume_cb passes its address on, and it is reset each time
// that tab is refilled.
FSCGalleryStruct FSC3DVolumeGallery;

namespace {

const char* const kNodesTip =
    "Please specify the number of processors to be used.\nNote that one process is only doing input/output. So if two "
    "nodes are available give a 3.";
const char* const kNumberTip =
    "During an image analysis 3D reconstructions are calculated more than once.\n\nTo keep track and not to overwrite "
    "previous results you can specify a '3D' number here. This number will be used as appendix for all output file "
    "names.";
const char* const kHammingTip =
    "If the input (class-sum) images are to be filtered before back projection, a Hamming window can be incorporated "
    "into the filter to suppress high frequency components that cause artefacts such as ringing, streaking, etc.\n\n"
    "The effect of a Hamming filter is to smooth off the edge of the filter rather than to have a sharp cut-off.\n\n"
    "For Hamming window factor = 1. No smooth edge but rather a sharp cut of at the Nyquist frequency (effectively a "
    "circular mask)\nFor Hamming window factor = 0.8 you get a very smooth transition from the value 1 at .6 times the "
    "Nyquist frequency, to a value 0 at the Nyquist frequency.\nFor Hamming window factor = 0.5 you get a very smooth "
    "transition from the value 1 at the frequency origin, to a value 0 at the Nyquist frequency. The amplitudes at "
    "half the Nyquist frequency will be damped to 0.5 of their original values.\nFor Hamming window factor = 0.2 you "
    "get a very smooth transition from the value 1 at the frequency origin, to a value 0 at the 0.4 times the Nyquist "
    "frequency.\nAcceptable values for this parameter: 0.05 - 2.0";
const char* const kReconstructionFillTip =
    "The filling degree, i.e. the relative size of the object inside the 3D volume is an important parameter during "
    "3D reconstruction and when estimating the resolution using the Fourier shell correlation.\n\n3D Reconstruction:\n"
    "The relative size of the object inside the 3D volume influences the shape of the exact filter. If the object is "
    "small (relative to the volume size) this means that the width of the central section in Fourier space is "
    "relatively large, and that thus intersecting central sections (rather central 'slabs') influence each other over "
    "a larger frequency range.\n\nFourier Shell Correlation:\nThe size of the 3D object within the 3D volume "
    "influences the theoretically expected Fourier shell correlation levels. The smaller the object within the 3D "
    "volume, the larger the corresponding 'convolution' sphere in 3D Fourier space in which the complex structure "
    "factors are highly correlated.\n\nA value of '1.' means that the 3D object entirely fills the reconstruction "
    "volume. A value of '.01' means the 3D object only fills the central 1% of the 3D volume. A typical value would "
    "be 0.66, indicating that 2/3 of the 3D volume is filled by the object.";
const char* const kClassAveragesShown = "The class averages are shown here.";
const char* const kPointGroupWindowTip =
    "Select the point-group symmetry using the pull-down menu.\nYou can either use the 'international' or the "
    "'Schoenflies' notation.";
const char* const kPixelTip =
    "The pixel/voxel size in Angstrom.\n\nIf the pixel/voxel size is already specified in the headers of the input "
    "images the value is shown in the box. In this case do NOT change the value.";

// The row is added to the group under construction. Label and field are placed from opposite
// edges: with w = 300 the label covers x + 5 to x + 210 and the field x + 215 to x + 285. The tip
// is set on the row, label and field, so it appears wherever the pointer rests.
KorvexValueInput* wizardValueRow(int x, int y, int w, const char* label, const char* tip, double lo, double hi,
                                 double step, double value) {
    auto* row = new Fl_Group(x, y, w, 22);
    row->tooltip(tip);
    auto* l = new Fl_Box(x + 5, y, w - 95, 20, label);
    l->box(FL_NO_BOX);
    l->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    l->tooltip(tip);
    auto* f = new KorvexValueInput(x + w - 85, y, 70, 20);
    f->range(lo, hi);
    f->step(step);
    f->value(value);
    f->tooltip(tip);
    row->end();
    return f;
}

// A result key that names an image pair whose header holds a whole record.
bool usablePair(const std::string& name) { return !name.empty() && korvexFileExists(name) && checkHeader(name); }

// Replaces the tab's content by one gallery. Clearing deletes the former gallery, so pointers to
// it must not be kept across this call.
KorvexGallery* resultGallery(Fl_Group* tab, const std::string& file, const char* title) {
    // begin() and end() change FLTK's current group; it is put back so that widgets made later by
    // the caller do not land in the tab's parent.
    Fl_Group* const saved = Fl_Group::current();
    tab->clear();
    tab->begin();
    // The gallery reads a pair by its header's name: "vol.img" is shown as "vol".
    const std::string pair = headerFileOf(file);
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, pair.c_str(), nullptr, 0, 0, nullptr,
                                0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4);
    g->title = title;
    tab->end();
    Fl_Group::current(saved);
    return g;
}

}  // namespace

// ================================ the left pane ================================

namespace {

// The output rows, from the pane's top as built.
constexpr int kOutputRowTop = 85, kOutputRowPitch = 70;

}  // namespace

// Both input groups are built at the same place and one is shown at a time; the output rows and
// the MPI choice follow below. The state built here matches the middle pane's initial choice,
// "Create from class averages", as no callback runs during construction.
KorvexVolcmpCorrelationLeft::KorvexVolcmpCorrelationLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    auto inputGroup = [&](Fl_Box*& hook, Fl_Callback* hookCb, KorvexInpFile*& field, const char* text,
                          const char* labelTip, const char* browseTip, const char* fieldTip) {
        // The hidden box only carries a callback: handed to the field as its notifyWidget, it
        // leads to the functions that show the input and preset the output names.
        hook = hiddenBox(x, y, hookCb, nullptr);
        auto* g = new Fl_Group(x, y + 15, w, 70);
        fscLabelBox(x + 5, y + 15, w - 160, 30, text, labelTip);
        auto* browse = new Fl_Button(x + 265, y + 15, 140, 25, "Browse file");
        browse->box(FL_UP_BOX);
        browse->color(49);
        browse->tooltip(browseTip);
        field = new KorvexInpFile(x + 5, y + 45, 400, true, false, true);
        field->tooltip(fieldTip);
        field->notifyWidget = hook;
        field->notifyWithField = true;
        browse->callback(inputFileBrowseButton_cb, field);
        g->end();
        return g;
    };
    classAveragesGroup = inputGroup(
        classAveragesHook, specialFunctionClassAverages_cb, classAverages, "Input class averages file",
        "The input file is expected to contain the class averages that were used to create the 3D volume which "
        "resolution is to be estimated.",
        "Browse for the input file containing the class averages were used to create the 3D volume which resolution "
        "is to be estimated.",
        "Please specify the name of the input file containing the class averages that were used to create the 3D "
        "volume which resolution is to be estimated.");
    subVolumesGroup = inputGroup(
        subVolumesHook, specialFunction3D_cb, subVolumes, "Input file with two 3D sub-volumes",
        "The input file is expected to contain the two 3D sub-volumes for which the Fourier shell correlation is to be "
        "calculated.",
        "Browse for the input file containing the two 3D sub-volumes for which the Fourier shell correlation is to be "
        "calculated.",
        "Please specify the name of the input file containing the two 3D sub-volumes for which the Fourier shell "
        "correlation is to be calculated.");
    subVolumesGroup->hide();
    // The size as built is the base for placePltRow's scaling; at least 1, since the height is a
    // divisor there.
    builtW_ = std::max(w, 1);
    builtH_ = std::max(h, 1);
    // Row tops are 85, 155 and 225 below the pane's top; placePltRow computes the same positions
    // from the same constants.
    const int slotY[3] = {y + kOutputRowTop, y + kOutputRowTop + kOutputRowPitch, y + kOutputRowTop + 2 * kOutputRowPitch};
    auto outputGroup = [&](int slot, const char* text, const char* tip, KorvexOutFile*& field) {
        auto* g = new Fl_Group(x, slotY[slot], w, 70);
        fscLabelBox(x + 5, slotY[slot], w - 10, 30, text, tip);
        field = new KorvexOutFile(x + 5, slotY[slot] + 30, 400, 25);
        field->ReadOnly(true);
        field->tooltip(tip);
        g->end();
        return g;
    };
    volumesOutputGroup = outputGroup(0, "Output file with 3D sub-volumes",
                                     "This output file will contain the 3D sub-volumes created from the input class "
                                     "averages and used to calculate the Fourier shell correlation.\n\nNote that the "
                                     "name of this file is created automatically.",
                                     volumesOutput);
    reproOutputGroup = outputGroup(1, "Output file with reprojections",
                                   "This output file will contain the reprojections of the two 3D sub-volume "
                                   "reconstructions.\n\nNote that the name of this file is created automatically.",
                                   reproOutput);
    pltOutputGroup = outputGroup(2, "Output PLT file with Fourier Shell Correlation",
                                 "This PLT output file will contain the Fourier Shell Correlation curves.\n\nNote that "
                                 "the name of this file is created automatically.",
                                 pltOutput);
    parallelGroup = new Fl_Group(x, y + 320, w, 55);
    fscLabelBox(x + 5, y + 320, w / 2 - 10, 25, "Run in parallel mode", kNodesTip);
    parallelYes = new Fl_Round_Button(x + 10, y + 345, 60, 25, "Yes");
    parallelNo = new Fl_Round_Button(x + 75, y + 345, 60, 25, "No");
    parallelYes->tooltip("Calculate in MPI parallel mode.");
    parallelNo->tooltip("Calculate in single processor mode.");
    for (Fl_Round_Button* b : {parallelYes, parallelNo}) {
        b->type(FL_RADIO_BUTTON);
        b->callback(parallelRadioButton_cb, this);
    }
    // setonly() runs no callback, so the node count is greyed out by hand below to match "No".
    parallelNo->setonly();
    nodesGroup = new Fl_Group(x + w / 2, y + 340, w / 2 - 5, 30);
    nodesGroup->tooltip(kNodesTip);
    auto* nodesLabel = new Fl_Box(x + w / 2, y + 342, w / 2 - 60, 25, "Number of nodes:");
    nodesLabel->box(FL_NO_BOX);
    nodesLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    nodes = new CheckedSpinner(x + w - 55, y + 342, 50, 25);
    nodes->type(FL_INT_INPUT);
    // One process does only input and output, so fewer than 2 could not calculate anything;
    // clampWizardFscValues keeps the same lower bound.
    nodes->minimum(2);
    nodes->maximum(100000);
    nodes->step(1);
    nodes->value(10);
    nodesGroup->end();
    nodesGroup->deactivate();
    parallelGroup->end();
    end();
    // Runs last, when the labels it has to fit exist.
    fitLabelsToBoxes(this);
}

KorvexVolcmpCorrelationLeft::~KorvexVolcmpCorrelationLeft() {
    // A new pane may already have taken the global when the old one is deleted; only the pane that
    // is still registered clears it.
    if (volcmpCorrelationLeftBox == this) volcmpCorrelationLeftBox = nullptr;
}

void KorvexVolcmpCorrelationLeft::resize(int x, int y, int w, int h) {
    Fl_Group::resize(x, y, w, h);
    // the group puts a child back where it lay when the group was first resized: the PLT row
    // moved since then goes to its row again
    if (pltOutputGroup) placePltRow(pltRow_);
}

// Moves the PLT row to output row 1, 2 or 3 and remembers it, so that resize can put it there
// again. Adding half of the built height before the integer division rounds to the nearest pixel:
// row 3 is at offset 225, and a pane built 600 high and now 900 high gives (225 * 900 + 300) / 600
// = 338.
void KorvexVolcmpCorrelationLeft::placePltRow(int row) {
    pltRow_ = row;
    // scaled as the group scales its children: from the pane's corner, rounded
    const int offset = kOutputRowTop + (row - 1) * kOutputRowPitch;
    pltOutputGroup->position(x(), y() + (offset * h() + builtH_ / 2) / builtH_);
}

int KorvexVolcmpCorrelationLeft::handle(int event) {
    // The children get the event first; the pane then reports it as handled whatever they
    // returned.
    if (event == FL_SHOW) {
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexVolcmpCorrelationLeft::specialFunctionClassAverages_cb(Fl_Widget*, void*) {
    displayKorvexVolcmpCorrelationInputClassAveragesFile();
    presetKorvexVolcmpCorrelationOutputFileNames();
}

void KorvexVolcmpCorrelationLeft::specialFunction3D_cb(Fl_Widget*, void*) {
    displayKorvexVolcmpCorrelationInput3DFile();
    presetKorvexVolcmpCorrelationOutputFileNames();
}

void KorvexVolcmpCorrelationLeft::inputFileBrowseButton_cb(Fl_Widget*, void* field) {
    // The browser has its answer when the constructor returns. With nothing chosen the field keeps
    // its name; otherwise fscSetField is used, as for the other places that set an input.
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    if (chooser.count > 0 && !chooser.name.empty()) fscSetField(static_cast<KorvexInpFile*>(field), chooser.name);
}

// Also run through do_callback by showWizardFscValues, so it reads the state from "Yes" and does
// not assume a click. `button` must be one of the two radios.
void KorvexVolcmpCorrelationLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<KorvexVolcmpCorrelationLeft*>(left);
    static_cast<Fl_Round_Button*>(button)->setonly();
    if (l->parallelYes->value())
        l->nodesGroup->activate();
    else
        l->nodesGroup->deactivate();
}

// ================================ the middle pane ================================

KorvexVolcmpCorrelationMiddle::KorvexVolcmpCorrelationMiddle(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    // the heading, two sizes up, keeps clear of the first radio at the largest font in a small window too
    auto* ways = new Fl_Group(x, y + 10, w, 80);
    auto* title = fscLabelBox(x + 5, y + 10, w - 10, 28, "3D Sub-Volumes", "Options how to get the 3D sub-volumes");
    title->labelsize(FL_NORMAL_SIZE + 2);
    fromClassAverages = new Fl_Round_Button(x + 15, y + 40, w - 25, 24, "Create from class averages");
    fromClassAverages->tooltip("Calculate the two 3D sub-volumes from the class averages used to calculate the 3D "
                               "reconstruction for which the Fourier shell correlation is to be calculated.");
    fromFile = new Fl_Round_Button(x + 15, y + 64, w - 25, 24, "Get from file");
    fromFile->tooltip("The two 3D sub-volumes with the class averages used to calculate the 3D reconstruction for "
                      "which the Fourier shell correlation is to be calculated are to be read in from an input file.");
    // The two radios have the group `ways` to themselves, because setonly() switches off the other
    // radio buttons of the same parent.
    for (Fl_Round_Button* b : {fromClassAverages, fromFile}) {
        b->type(FL_RADIO_BUTTON);
        b->callback(FSC3DSubvolumesButton_cb, this);
    }
    fromClassAverages->setonly();
    ways->end();

    // Shares its place with fscOnlyGroup below. FSC3DSubvolumesButton_cb shows one and hides the
    // other, so each has its own buttons for "Automatic", "Default" and "Run".
    reconstructionGroup = new Fl_Group(x, y + 100, w, 215);
    fscLabelBox(x + 5, y + 100, w - 10, 25, "3D Reconstruction and FSC",
                "You can modify some parameters to calculate the 3D Reconstruction and FSC");
    // The limits match clampWizardFscValues; a change of range has to be made in both places.
    numberOf3D = wizardValueRow(x, y + 130, w, "Number of this 3D", kNumberTip, 1, 1000, 1, 1);
    numberOf3D->callback(FSC3DReconstructionAndFSCNumberOf3D_cb, this);
    hammingWindow = wizardValueRow(x, y + 155, w, "Hamming window", kHammingTip, 0, 1000, 0.0001, 0);
    reconstructionFill =
        wizardValueRow(x, y + 180, w, "Filling degree / Object size", kReconstructionFillTip, 0.0001, 1, 0.0001, 0.66);
    reconstructionAutomatic = new Fl_Button(x + 5, y + 250, w / 2 - 10, 25, "Automatic");
    reconstructionDefault = new Fl_Button(x + w / 2 + 5, y + 250, w / 2 - 10, 25, "Default");
    reconstructionRun = new Fl_Button(x + 5, y + 290, w - 10, 25, "Run");
    reconstructionGroup->end();

    fscOnlyGroup = new Fl_Group(x, y + 100, w, 140);
    fscLabelBox(x + 5, y + 100, w - 10, 25, "Fourier Shell Correlation",
                "You can modify some parameters to calculate the Fourier Shell Correlation.");
    fscOnlyFill = wizardValueRow(x, y + 130, w, "Filling degree / Object size", kFscFillTip, 0.0001, 1, 0.0001, 0.66);
    fscOnlyAutomatic = new Fl_Button(x + 5, y + 175, w / 2 - 10, 25, "Automatic");
    fscOnlyDefault = new Fl_Button(x + w / 2 + 5, y + 175, w / 2 - 10, 25, "Default");
    fscOnlyRun = new Fl_Button(x + 5, y + 215, w - 10, 25, "Run");
    fscOnlyGroup->end();
    fscOnlyGroup->hide();
    // The buttons of both groups share their callbacks, which tell them apart by comparing the
    // widget pointer with these members.
    for (Fl_Button* b : {reconstructionAutomatic, fscOnlyAutomatic}) {
        b->tooltip("All values will be reset to the values in automatic mode.");
        b->callback(FSCResetButton_cb, this);
    }
    for (Fl_Button* b : {reconstructionDefault, fscOnlyDefault}) {
        b->tooltip("All values will be reset to the default values, which are your values used in the previous Run.");
        b->callback(FSCResetButton_cb, this);
    }
    for (Fl_Button* b : {reconstructionRun, fscOnlyRun}) {
        b->tooltip("Run all calculations currently activated on this page.");
        b->callback(FSCRunButton_cb, this);
    }
    end();
    fitLabelsToBoxes(this);
}

KorvexVolcmpCorrelationMiddle::~KorvexVolcmpCorrelationMiddle() {
    if (volcmpCorrelationMiddleBox == this) volcmpCorrelationMiddleBox = nullptr;
}

namespace {

bool wizardLoad(std::string& run) {
    // Starts from the page's present values, so whatever the load leaves alone stays as the user
    // has it.
    WizardFscValues v = wizardFscPageValues();
    // The stored input gone (a file of it removed, a link to nothing): named, with why, where the
    // restore gave up without a word.
    const auto exists = [](const std::string& n) {
        if (korvexFileExists(n)) return true;
        if (!n.empty()) dialogs().alert("Error opening KORVEX file: " + shownValue(n) + "\n" + shownValue(korvexPairProblem(n)));
        return false;
    };
    const bool ok = loadWizardFscValues(projectFile, false, exists, v, run);
    // Shown even when the load failed: with the input missing, `v` already holds the restored
    // values; with an unreadable number it is still what the page showed.
    showWizardFscValues(v);
    return ok;
}

// The page's load, made once and kept for the program's life: the bar's Load button holds on to it.
const PageLoad& wizardPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kFscWizardPage;
        l.restore = wizardLoad;
        // The key is the run word stored with the page. The pane is looked up when the replay
        // happens, not now, because this object outlives the panes; without a pane the replay
        // reports failure.
        l.replay[kFscRunReconstruction] = [] {
            return volcmpCorrelationMiddleBox != nullptr && FSCRun(volcmpCorrelationMiddleBox->reconstructionRun, true);
        };
        l.replay[kFscRunFscOnly] = [] {
            return volcmpCorrelationMiddleBox != nullptr && FSCRun(volcmpCorrelationMiddleBox->fscOnlyRun, true);
        };
        return l;
    }();
    return load;
}

// The results tabs in front again, on the tab that was chosen, and Next asking how to go on.
void showResultTabsAgain(KorvexVolcmpCorrelationRight* r, Fl_Widget* chosen) {
    // Needs `chosen` to be a child of resultTabs. The tab sets cover the same area, so the two
    // input sets are hidden before the results are shown.
    r->classAverageTabs->hide();
    r->subVolumeTabs->hide();
    r->resultTabs->show();
    r->resultTabs->value(chosen);
    // Setting the value from code runs no callback; galleryTabs_cb is called by hand to make the
    // chosen tab's label bold.
    r->resultTabs->do_callback();
    KorvexVolcmpCorrelationAddHandlerToWizard();
    if (iWindow != nullptr) iWindow->redraw();
}

// The inputs shown anew: each set again (so that its tab shows it), an empty one from the
// project's keys; the stored values at the page's first show.
void showInputs(KorvexVolcmpCorrelationMiddle* m, KorvexVolcmpCorrelationLeft* l) {
    // The presets of empty inputs, read in one pass.
    const bool project = !iPrefix.empty() && !projectFile.empty();
    // The keys are consulted below only for an empty input with a project open, the very case in
    // which this is true.
    const bool presets = project && (l->classAverages->text().empty() || l->subVolumes->text().empty());
    const ProjectKeys keys(presets ? projectFile : std::string(),
                           {"0520_LAST_CLASSUMS_USED_IN_3D", "0540_FSC_3D_VOLUME_FILE"});
    if (!l->classAverages->text().empty()) {
        // Setting the field to its own text looks redundant but triggers the display of the input
        // again.
        fscSetField(l->classAverages, l->classAverages->text());
    } else {
        // Leaves before firstShow is cleared, so a page first shown without a project still takes
        // the stored values at a later show.
        if (!project) return;
        const std::string& last = keys["0520_LAST_CLASSUMS_USED_IN_3D"];
        // A stored name whose files have gone or whose header is unusable is passed over silently;
        // the field stays empty.
        if (usablePair(last)) fscSetField(l->classAverages, last);
    }
    if (!l->subVolumes->text().empty()) {
        fscSetField(l->subVolumes, l->subVolumes->text());
    } else {
        if (!project) return;
        const std::string& volumes = keys["0540_FSC_3D_VOLUME_FILE"];
        if (usablePair(volumes)) fscSetField(l->subVolumes, volumes);
    }
    if (m->firstShow) {
        // Comes after the inputs: the values are read back from the page, file names included, and
        // only the parameters are replaced.
        resetVolcmpValues(true);
        m->firstShow = false;
    }
}

}  // namespace

int KorvexVolcmpCorrelationMiddle::handle(int event) {
    // Only the real appearance of this wizard page does the work below; an FL_SHOW while another
    // page is in front goes the ordinary way.
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kFscWizardPage) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    auto* l = volcmpCorrelationLeftBox;
    if (l == nullptr) return 1;
    bindPageLoad(wizardPageLoad());
    const bool reset = takeInputReset(kFscWizardPage);
    // The results the page showed when it was left (a run's or a load's) are shown again, as long
    // as the input they were made from is still the one shown: the inputs set anew below bring
    // their own tabs.
    auto* r = volcmpCorrelationRightBox;
    // The saved tab pointer stays valid while the inputs are set: that refills classAverageTab and
    // subVolumeTab and hides the results, but deletes none of the result tabs. After a reset the
    // old results are not brought back.
    Fl_Widget* shownResult = !reset && r != nullptr && r->resultTabs->visible() ? r->resultTabs->value() : nullptr;
    KorvexInpFile* input = fromClassAverages->value() ? l->classAverages : l->subVolumes;
    // Only the input of the way in force counts, since the results were made from that one.
    const std::string inputBefore = input->text();
    // Emptied first so that showInputs takes the class averages from the project's key; a filled
    // field would keep its name.
    if (reset) fscSetField(l->classAverages, "");
    showInputs(this, l);
    if (shownResult != nullptr && input->text() == inputBefore) showResultTabsAgain(r, shownResult);
    return 1;
}

// Switches both panes to the chosen way of getting the sub-volumes. Also called through
// do_callback when values are restored, so everything that depends on the way has to be set here
// and nowhere else.
void KorvexVolcmpCorrelationMiddle::FSC3DSubvolumesButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationMiddle*>(middle);
    auto* l = volcmpCorrelationLeftBox;
    if (l == nullptr) return;
    static_cast<Fl_Round_Button*>(button)->setonly();
    const bool create = m->fromClassAverages->value() != 0;
    if (create) {
        l->classAveragesGroup->show();
        l->subVolumesGroup->hide();
        l->volumesOutputGroup->show();
        l->reproOutputGroup->show();
        // With class averages the PLT file comes third, below the sub-volumes and reprojections.
        // For "Get from file" those two rows are hidden and it moves up to the first.
        l->placePltRow(3);
        l->parallelGroup->show();
        m->reconstructionGroup->show();
        m->fscOnlyGroup->hide();
    } else {
        l->classAveragesGroup->hide();
        l->subVolumesGroup->show();
        l->volumesOutputGroup->hide();
        l->reproOutputGroup->hide();
        l->placePltRow(1);
        l->parallelGroup->hide();
        m->fscOnlyGroup->show();
        m->reconstructionGroup->hide();
    }
    // This hides the result tabs too, so results on display do not survive a change of way unless
    // the caller shows them again.
    showKorvexVolcmpCorrelationGalleries(create ? 1 : 2);
    presetKorvexVolcmpCorrelationOutputFileNames();
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexVolcmpCorrelationMiddle::FSC3DReconstructionAndFSCNumberOf3D_cb(Fl_Widget*, void*) {}

void KorvexVolcmpCorrelationMiddle::FSCResetButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationMiddle*>(middle);
    // The two "Default" buttons put the project's stored values over ostrevan's defaults;
    // "Automatic" takes the defaults alone.
    resetVolcmpValues(button == m->reconstructionDefault || button == m->fscOnlyDefault);
}

void KorvexVolcmpCorrelationMiddle::FSCRunButton_cb(Fl_Widget* button, void*) { FSCRun(button, false); }

void KorvexVolcmpCorrelationMiddle::loadFromProjectFile_cb(Fl_Widget*, void*) {
    // The restore and any replay are done by loadPage with the same PageLoad as the bar's button;
    // here the outcome is added to the print-out.
    const bool ok = loadPage(wizardPageLoad());
    if (KorvexOutput* out = fscPrintout()) out->append(pageLoadBanner(ok));
    if (iWindow != nullptr) iWindow->redraw();
}

bool KorvexVolcmpCorrelationMiddle::dumpToProjectFile(const std::string& runWord) {
    // Stores what the widgets show at this moment, not the values the run started with. The Load
    // button becomes active only once there is something stored to load.
    if (!storePageKeys(projectFile, wizardFscKeys(wizardFscPageValues(), runWord))) return false;
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

// ================================ the right pane ================================

KorvexVolcmpCorrelationRight::KorvexVolcmpCorrelationRight(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // Makes one set of tabs over the whole pane and appends its groups to `made` in list order;
    // the members below are picked out by that order.
    auto tabs = [&](std::initializer_list<std::pair<const char*, std::string>> list, std::vector<Fl_Group*>& made) {
        auto* t = new Fl_Tabs(x, y, w, h);
        t->box(FL_DOWN_BOX);
        t->selection_color(255);
        bool first = true;
        for (const auto& [label, tip] : list) {
            auto* g = new Fl_Group(x, y + 25, w, h - 25, label);
            g->labelsize(FL_NORMAL_SIZE);
            // The tips are temporary strings that die with the list, so FLTK must copy them. The
            // labels are literals and can be used by pointer.
            g->copy_tooltip(tip.c_str());
            if (first) g->labelfont(1);
            first = false;
            g->end();
            made.push_back(g);
        }
        t->end();
        return t;
    };
    std::vector<Fl_Group*> made;
    classAverageTabs = tabs({{"Class averages", kClassAveragesShown}}, made);
    classAverageTab = made[0];
    made.clear();
    subVolumeTabs = tabs({{"3D sub-volumes", "The 3D sub-volumes are shown here."}}, made);
    subVolumeTab = made[0];
    subVolumeTabs->hide();
    // Emptied between the sets, so that index 0 is again the first tab of the next one.
    made.clear();
    resultTabs = tabs({{"Class averages", kClassAveragesShown},
                       {"Re-Projections",
                        "The Re-Projections are shown here.\n\nNote: It is a good idea to check if the input class "
                        "averages and the re-projection look the same. If there are large differences the 3D "
                        "reconstruction is wrong."},
                       {"FSC 1/2 Bit", fscHalfBitTabTooltip(false)},
                       {"FSC Sigma", fscSigmaTabTooltip()}},
                      made);
    resultClassAverages = made[0];
    resultReprojections = made[1];
    halfBitTab = made[2];
    sigmaTab = made[3];
    halfBitTab->labelfont(1);
    resultTabs->callback(galleryTabs_cb, this);
    resultTabs->hide();
    // A hidden home for the two gallery tabs while the results have only curves. An Fl_Tabs makes
    // a tab of each child, so the groups have to leave it to disappear from the bar.
    parking = new Fl_Group(x, y, w, h);
    parking->end();
    parking->hide();
    // An invisible carrier for wizardBox_cb; KorvexVolcmpCorrelationAddHandlerToWizard hands it to
    // the wizard's Next.
    handOver = hiddenBox(x, y, wizardBox_cb, nullptr);
    end();
}

KorvexVolcmpCorrelationRight::~KorvexVolcmpCorrelationRight() {
    if (volcmpCorrelationRightBox == this) volcmpCorrelationRightBox = nullptr;
}

void KorvexVolcmpCorrelationRight::galleryTabs_cb(Fl_Widget*, void* right) {
    auto* r = static_cast<KorvexVolcmpCorrelationRight*>(right);
    // Font 1 is bold, 0 normal. Each label is set anew, so the tab that was bold before needs no
    // record.
    Fl_Widget* chosen = r->resultTabs->value();
    for (int i = 0; i < r->resultTabs->children(); ++i)
        r->resultTabs->child(i)->labelfont(r->resultTabs->child(i) == chosen ? 1 : 0);
}

namespace {
constexpr int kEndPage = 25;
}  // namespace

void KorvexVolcmpCorrelationRight::wizardBox_cb(Fl_Widget*, void* targetPage) {
    // The page number travels in the pointer-sized user data itself; the value is never
    // dereferenced.
    int next = static_cast<int>(reinterpret_cast<std::intptr_t>(targetPage));
    // The export page between has no contents: the end of the analysis is the End page.
    if (next == kEndPage - 1) next = kEndPage;
    // The index is checked before pLabel is read, and a page without a label gives an empty text.
    const std::string nextLabel = next >= 0 && next < kWizardPages && pLabel[next] != nullptr ? pLabel[next] : "";
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh);
    Fl_Group* const saved = Fl_Group::current();
    // No current group, or the new window would become a child of whatever group is being built.
    Fl_Group::current(nullptr);
    auto* win = new continueWindowClass(std::min(400, sw), std::min(300, sh));
    win->build(wizardFscContinueChoices(next, nextLabel));
    Fl_Group::current(saved);
    // Lower right corner of the main window, 50 pixels in from both edges.
    if (iWindow != nullptr) win->position(iWindow->x() + iWindow->w() - win->w() - 50, iWindow->y() + iWindow->h() - win->h() - 50);
    win->set_modal();
    win->show();
}

// ================================ values ================================

WizardFscValues wizardFscPageValues() {
    // With a pane missing the plain defaults of WizardFscValues are returned, so callers need no
    // check of their own.
    WizardFscValues v;
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    if (l == nullptr || m == nullptr) return v;
    v.classAverages = l->classAverages->text();
    v.subVolumes = l->subVolumes->text();
    v.createFromClassAverages = m->fromClassAverages->value() != 0;
    v.parallel = l->parallelYes->value() != 0;
    v.nodes = static_cast<int>(l->nodes->value());
    v.number = static_cast<int>(m->numberOf3D->value());
    v.hammingWindow = m->hammingWindow->value();
    v.reconstructionFill = m->reconstructionFill->value();
    v.fscOnlyFill = m->fscOnlyFill->value();
    return v;
}

void showWizardFscValues(const WizardFscValues& v) {
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    if (l == nullptr || m == nullptr) return;
    // An unchanged name is not set again, since setting a field loads its gallery anew. The inputs
    // come before the way, because the way's callback derives the output name from them.
    if (l->classAverages->text() != v.classAverages) fscSetField(l->classAverages, v.classAverages);
    if (l->subVolumes->text() != v.subVolumes) fscSetField(l->subVolumes, v.subVolumes);
    Fl_Round_Button* way = v.createFromClassAverages ? m->fromClassAverages : m->fromFile;
    way->setonly();
    // setonly() changes only the radio; the callback shows the right groups and galleries. The
    // parallel choice below likewise needs its callback to enable or grey out the node count.
    way->do_callback();
    Fl_Round_Button* parallel = v.parallel ? l->parallelYes : l->parallelNo;
    parallel->setonly();
    parallel->do_callback();
    l->nodes->value(v.nodes);
    m->numberOf3D->value(v.number);
    m->hammingWindow->value(v.hammingWindow);
    m->reconstructionFill->value(v.reconstructionFill);
    m->fscOnlyFill->value(v.fscOnlyFill);
}

// Layers two sources: ostrevan's defaults first, then on request the project's stored values.
// Returns 0 only when a pane is missing.
int resetVolcmpValues(bool withStoredValues) {
    if (volcmpCorrelationLeftBox == nullptr || volcmpCorrelationMiddleBox == nullptr) return 0;
    WizardFscValues v = wizardFscPageValues();
    resetWizardFscValues(v, ostrevanDefaults(ostrevanAutoValues));
    if (withStoredValues && !projectFile.empty()) {
        std::string run;
        WizardFscValues stored = v;
        // Values only, so the input names stay. The result is deliberately not needed: if a stored
        // number cannot be read, `stored` still holds the defaults it was copied from.
        loadWizardFscValues(projectFile, true, [](const std::string& n) { return korvexFileExists(n); }, stored, run);
        v = stored;
    }
    showWizardFscValues(v);
    return 1;
}

void presetKorvexVolcmpCorrelationOutputFileNames() {
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    if (l == nullptr || m == nullptr || volcmpCorrelationRightBox == nullptr) return;
    if (m->fromClassAverages->value()) {
        m->numberOf3D->do_callback();
    } else if (!l->subVolumes->text().empty()) {
        // The name follows from prefix, input and the FSC appendix; an empty input leaves the
        // field as it is.
        l->pltOutput->text(wizardFscOnlyPltName(iPrefix, l->subVolumes->text(),
                                                ostrevanDefaults(ostrevanAutoValues).fscAppendix));
        if (l->pltOutput->input != nullptr) l->pltOutput->input->do_callback();
    }
}

void showKorvexVolcmpCorrelationGalleries(int which) {
    auto* r = volcmpCorrelationRightBox;
    // 1 shows the class averages, 2 the sub-volumes; other numbers change nothing. Either choice
    // takes the results off the screen.
    if (r == nullptr || (which != 1 && which != 2)) return;
    if (which == 1) {
        r->classAverageTabs->show();
        r->subVolumeTabs->hide();
    } else {
        r->classAverageTabs->hide();
        r->subVolumeTabs->show();
    }
    r->resultTabs->hide();
}

void KorvexVolcmpCorrelationAddHandlerToWizard() {
    if (volcmpCorrelationRightBox == nullptr) return;
    // The wizard's controls are shared by the pages, so each flag and text is set here and nothing
    // is left over from another page. From now on Next leads to handOver and its window.
    wizardCtrlError = false;
    wizardCtrlCancel = false;
    wizardCtrlConfirm = true;
    wizardCtrlInfo.clear();
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = volcmpCorrelationRightBox->handOver;
}

void displayKorvexVolcmpCorrelationInputClassAveragesFile() {
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    auto* r = volcmpCorrelationRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return;
    // The tab set follows the way in force, not this input, so filling the class averages while
    // "Get from file" is chosen does not bring their tab forward.
    showKorvexVolcmpCorrelationGalleries(m->fromClassAverages->value() ? 1 : 2);
    // Cleared before the name is tested: an empty or missing file leaves an empty tab, not the
    // former input's images.
    r->classAverageTab->clear();
    const std::string name = l->classAverages->text();
    if (!name.empty() && korvexFileExists(name)) {
        KorvexGallery* g = resultGallery(r->classAverageTab, name, "Class averages");
        g->tooltip(kClassAveragesShown);
    }
    if (iWindow != nullptr) iWindow->redraw();
}

void displayKorvexVolcmpCorrelationInput3DFile() {
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    auto* r = volcmpCorrelationRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return;
    showKorvexVolcmpCorrelationGalleries(m->fromClassAverages->value() ? 1 : 2);
    const std::string name = l->subVolumes->text();
    if (!name.empty() && korvexFileExists(name)) {
        // The state must describe the new widgets only, so it is reset before the gallery is
        // filled, and in the other branch after the old widgets are gone.
        FSC3DVolumeGallery = FSCGalleryStruct{};
        korvexVolcmpCorrelationStandaloneShowVolume(name, r->subVolumeTab, FSC3DVolumeGallery, FSC3DVolume_cb, nullptr);
    } else {
        r->subVolumeTab->clear();
        FSC3DVolumeGallery = FSCGalleryStruct{};
    }
    if (iWindow != nullptr) iWindow->redraw();
}

void FSC3DVolume_cb(Fl_Widget* counter, void*) { FSC3DVolumeStandalone_cb(counter, &FSC3DVolumeGallery); }

// Each counter has this callback with the other counter as its data, so a turn of either moves
// both tabs. The one turned is passed as halfBitCounter even when it belongs to the sigma tab; the
// plot lists keep their places.
void FSCVolumeCounter_cb(Fl_Widget* counter, void* otherCounter) {
    FSCPlotStruct plots;
    plots.halfBit = FSCHalfBitPlots;
    plots.sigma = FSCSigmaPlots;
    plots.halfBitCounter = static_cast<Fl_Counter*>(counter);
    plots.sigmaCounter = static_cast<Fl_Counter*>(otherCounter);
    fscShowPair(plots, static_cast<int>(static_cast<Fl_Counter*>(counter)->value()));
}

// ================================ the check of header values ================================

namespace {

// The first header record of the input as its header file holds it now. The record the field
// read may be older than values stored since: a name typed letter by letter read the header of
// "vol" before it named the data file "vol.img", which the field reads no header of, and that
// record stays with the field.
struct FscInputRecord {
    // Owns the memory `file` points into, so `file` is valid only while this record lives.
    // Returning the struct moves the pointer but not the header object, and `file` stays right.
    std::unique_ptr<GetHeader> own;
    const imFile* file = nullptr;
};

FscInputRecord fscInputRecord(KorvexInpFile* field) {
    FscInputRecord r;
    if (field == nullptr || field->text().empty()) return r;
    // Reads the header file from disk anew at each call, which is what lets a run see values
    // stored a moment before.
    const std::string hed = headerFileOf(field->text());
    if (!checkHeader(hed)) return r;
    r.own = std::make_unique<GetHeader>(hed.c_str(), 1);
    // `file` stays null if no words were read; callers test it and not `own`.
    if (r.own->file.headerWords != nullptr) r.file = &r.own->file;
    return r;
}

}  // namespace

// Answers 1 when the run may go on and 0 when the window for missing values is open instead. It
// does not wait for the window: after storing, the user presses "Run" again.
int KorvexFSCFileCheckRequiredHeaderValues(KorvexInpFile* field) {
    if (field == nullptr) return 1;
    const std::string name = field->text();
    // 0 also marks a missing value in a header, so without a record both look missing; the test of
    // `record` below keeps that from opening the window.
    double pixel = 0;
    long long code = 0;
    const FscInputRecord input = fscInputRecord(field);
    const bool record = input.file != nullptr;
    if (record) {
        pixel = headerReal(*input.file, 1, kWordPixelSize);
        code = headerInt(*input.file, 1, kWordSymmetryCode);
    }
    const MissingValuesCheck check =
        checkMissingValues(name, pixel, code, [](const std::string& f) {
            struct stat st {};
            // Only a regular file counts as a header; a directory of that name does not.
            return ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        });
    if (!check.checked || !record || !check.missing) return 1;
    // One window at a time: a second press of "Run" brings up the one already there, with what was
    // typed in it.
    if (requiredHeaderValuesWindow != nullptr) {
        requiredHeaderValuesWindow->show();
        return 0;
    }
    Fl_Group* const saved = Fl_Group::current();
    // Keeps the window a top-level one, whichever group is current.
    Fl_Group::current(nullptr);
    auto* win = new KorvexVolcmpCorrelationRequiredHeaderValuesWindow(400, 300, "Add missing header values", field,
                                                                      check.headerFile, pixel);
    Fl_Group::current(saved);
    int mx = 0, my = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::get_mouse(mx, my);
    // The work area of the screen under the mouse, which need not be the first one.
    Fl::screen_work_area(sx, sy, sw, sh, mx, my);
    int wx = mx, wy = my;
    // Opens at the mouse and is pushed back inside if it would stick out: on a screen from 0 to
    // 1920 with the mouse at 1700, a window 400 wide moves to 1920 - 400 - 10 = 1510. The maximum
    // below keeps the left and top edges visible on a screen smaller than the window.
    if (wx + win->w() > sx + sw) wx = sx + sw - win->w() - 10;
    if (wy + win->h() > sy + sh) wy = sy + sh - win->h() - 10;
    win->position(std::max(sx, wx), std::max(sy, wy));
    win->tooltip("Specify the missing header values.");
    win->show();
    return 0;
}

// Asks for the pixel size and point group and registers itself as the one open window. `field` is
// kept as a plain pointer, so the input field has to outlive the window.
KorvexVolcmpCorrelationRequiredHeaderValuesWindow::KorvexVolcmpCorrelationRequiredHeaderValuesWindow(
    int w, int h, const char* title, KorvexInpFile* inputField, const std::string& header, double pixel)
    : Fl_Double_Window(w, h, title), field(inputField), headerFile(header) {
    auto* head = new Fl_Box(0, 0, w, 100,
                            "Some needed input header values are not specified.\nIf zero, please specify the following "
                            "value(s):");
    head->box(FL_NO_BOX);
    head->labelfont(FL_BOLD);
    head->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    auto* pixelLabel = new Fl_Box(10, 100, w - 130, 25, "Pixel/voxel size (\u212b)");
    pixelLabel->box(FL_NO_BOX);
    pixelLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    pixelLabel->tooltip(kPixelTip);
    pixelSize = new KeptValueInput(w - 110, 100, 100, 25);
    pixelSize->range(0, FLT_MAX);
    pixelSize->step(0.1);
    // A size the header already has is offered again, so storing writes it back unchanged unless
    // it is edited.
    pixelSize->value(pixel);
    pixelSize->tooltip(kPixelTip);
    auto* pgGroup = new Fl_Group(0, 130, w, 25);
    auto* pgLabel = new Fl_Box(10, 130, w - 130, 25, "Point-group symmetry");
    pgLabel->box(FL_NO_BOX);
    pgLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    pgLabel->tooltip(kPointGroupWindowTip);
    // The label doubles as the chosen value. "Select" means no choice yet, and store_cb,
    // atCloseHandler and storeMissingValues compare against this exact text.
    pointGroup = new Fl_Menu_Button(w - 110, 130, 100, 25, "Select");
    pointGroup->tooltip(kPointGroupWindowTip);
    addPointGroupItems(pointGroup, pointgroupSymmetryMenuButton_cb, this);
    pgGroup->end();
    nGroup = new Fl_Group(0, 160, w, 25);
    auto* nLabel = new Fl_Box(10, 160, w - 130, 25, "\"n\"-fold rotation axis");
    nLabel->box(FL_NO_BOX);
    nLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    n = new KorvexValueInput(w - 110, 160, 100, 25);
    n->range(1, 1000);
    n->step(1);
    n->value(1);
    nGroup->end();
    // Hidden until a point group that needs "n" is chosen. The field keeps its 1 meanwhile, and
    // store_cb passes its value on in either case.
    nGroup->hide();
    cancelButton = new Fl_Button(10, h - 35, w / 3, 25, "Cancel");
    cancelButton->tooltip("Cancel the update of header values.");
    storeButton = new Fl_Return_Button(w / 3 + 20, h - 35, 2 * w / 3 - 30, 25, "Store header values");
    storeButton->tooltip("Write all values into the headers.");
    cancelButton->callback(store_cb, this);
    storeButton->callback(store_cb, this);
    end();
    set_modal();
    // Replaces FLTK's default, which would simply hide the window on a close request or Escape.
    callback(atCloseHandler);
    fitLabelsToBoxes(this);
    requiredHeaderValuesWindow = this;
}

KorvexVolcmpCorrelationRequiredHeaderValuesWindow::~KorvexVolcmpCorrelationRequiredHeaderValuesWindow() {
    if (requiredHeaderValuesWindow == this) requiredHeaderValuesWindow = nullptr;
}

int KorvexVolcmpCorrelationRequiredHeaderValuesWindow::handle(int event) { return Fl_Double_Window::handle(event); }

void KorvexVolcmpCorrelationRequiredHeaderValuesWindow::pointgroupSymmetryMenuButton_cb(Fl_Widget* menu, void* window) {
    auto* w = static_cast<KorvexVolcmpCorrelationRequiredHeaderValuesWindow*>(window);
    const Fl_Menu_Item* item = static_cast<Fl_Menu_Button*>(menu)->mvalue();
    if (item == nullptr || item->label() == nullptr) return;
    // The menu button shows the choice as its own label. It is copied, so it does not depend on
    // the menu item's text.
    w->pointGroup->copy_label(item->label());
    if (pointGroupNeedsN(item->label()))
        w->nGroup->show();
    else
        w->nGroup->hide();
}

namespace {

void closeValuesWindow(KorvexVolcmpCorrelationRequiredHeaderValuesWindow* w) {
    // Cleared at once and not left to the destructor, which runs later; a check in between would
    // otherwise show a window about to be deleted.
    if (requiredHeaderValuesWindow == w) requiredHeaderValuesWindow = nullptr;
    w->hide();
    // Deletion is put off until FLTK is back in its event loop, because this runs inside a
    // callback of the window or of one of its buttons.
    Fl::delete_widget(w);
}

}  // namespace

void KorvexVolcmpCorrelationRequiredHeaderValuesWindow::store_cb(Fl_Widget* button, void* window) {
    auto* w = static_cast<KorvexVolcmpCorrelationRequiredHeaderValuesWindow*>(window);
    if (button == w->cancelButton) {
        const int answer = dialogs().choice(
            "Do you really want to cancel?\n\nClick \"YES\" to cancel and enter a new input file.\nClick \"NO\" and "
            "continue entering the required values to be stored.\n",
            nullptr, "Yes", "No");
        // 2 is "No" and returns to the entry. 1 is "Yes" and empties the input, so that a new file
        // has to be named; another answer closes the window and leaves the input alone.
        if (answer == 2) return;
        if (answer == 1) fscSetField(w->field, "");
        closeValuesWindow(w);
        return;
    }
    std::string message;
    const std::string label = w->pointGroup->label() != nullptr ? w->pointGroup->label() : "Select";
    if (!storeMissingValues(w->headerFile, w->pixelSize->value(), label, static_cast<int>(w->n->value()), message)) {
        // The window stays open with its entries, so they can be corrected and stored again.
        dialogs().alert(message);
        return;
    }
    // The field still holds the record from before the store; it is read again so that both agree.
    // This must come before the window is closed, as `w` is not to be used afterwards.
    if (w->field != nullptr) w->field->readHeader();
    closeValuesWindow(w);
}

void KorvexVolcmpCorrelationRequiredHeaderValuesWindow::atCloseHandler(Fl_Widget* window, void*) {
    auto* w = static_cast<KorvexVolcmpCorrelationRequiredHeaderValuesWindow*>(window);
    const std::string label = w->pointGroup->label() != nullptr ? w->pointGroup->label() : "Select";
    // Closing is accepted only with a pixel size other than 0 and a point group chosen; otherwise
    // the alert appears and the window stays. Writing to the header is left to store_cb.
    if (w->pixelSize->value() != 0 && label != "Select") {
        closeValuesWindow(w);
        return;
    }
    dialogs().alert("Please fill all required values.\nThen use the \"Store header values\" button to close this window.");
}

// ================================ the run ================================

bool FSCRun(Fl_Widget* runButton, bool loadOnly) {
    // Turns a press or a replay into a port of values and widget operations and leaves the order
    // of the steps to wizardFscRun. The button decides the kind of run; a widget that is neither
    // "Run" button gives false. The lambdas hold pane pointers by value, so the panes must exist
    // for as long as the port is used.
    auto* l = volcmpCorrelationLeftBox;
    auto* m = volcmpCorrelationMiddleBox;
    auto* r = volcmpCorrelationRightBox;
    if (runButton == nullptr || l == nullptr || m == nullptr || r == nullptr) return false;
    const bool reconstruction = runButton == m->reconstructionRun;
    if (!reconstruction && runButton != m->fscOnlyRun) return false;
    KorvexInpFile* input = reconstruction ? l->classAverages : l->subVolumes;
    WizardFscPort port;
    port.values = wizardFscPageValues();
    port.reconstruction = reconstruction;
    port.input = input->text();
    port.headerValuesComplete = [input] { return KorvexFSCFileCheckRequiredHeaderValues(input) != 0; };
    // Read when asked and not when the port is built, so a code stored since then is the one used.
    // No value means that the input has no usable header record, which differs from a stored code
    // of 0.
    port.symmetryCode = [input]() -> std::optional<long long> {
        const FscInputRecord record = fscInputRecord(input);
        if (record.file == nullptr) return std::nullopt;
        return headerInt(*record.file, 1, kWordSymmetryCode);
    };
    port.clear = [r, reconstruction] {
        if (KorvexOutput* out = fscPrintout()) out->clear();
        // Deletes the galleries and curves of the last run. The two plot lists point at those
        // curves and have to be emptied with them.
        for (Fl_Group* g : {r->resultClassAverages, r->resultReprojections, r->halfBitTab, r->sigmaTab}) g->clear();
        FSCHalfBitPlots.clear();
        FSCSigmaPlots.clear();
        // Puts the input's own gallery in front while there are no results to show.
        showKorvexVolcmpCorrelationGalleries(reconstruction ? 1 : 2);
    };
    port.store = [m](const std::string& run) { return m->dumpToProjectFile(run); };
    port.setOutput = [l](WizardFscOutput field, const std::string& name) {
        switch (field) {
            case WizardFscOutput::volumes: l->volumesOutput->text(name); break;
            case WizardFscOutput::reprojections: l->reproOutput->text(name); break;
            case WizardFscOutput::plt: l->pltOutput->text(name); break;
        }
    };
    port.galleryTabs = [r](bool shown) {
        if (shown) {
            // FLTK takes a widget out of its old group when it is added to another, so these calls
            // move the tabs. Positions 0 and 1 restore the order in front of the two curve tabs.
            r->resultTabs->insert(*r->resultClassAverages, 0);
            r->resultTabs->insert(*r->resultReprojections, 1);
        } else {
            // Moved to the hidden group and not deleted, as a later reconstruction run needs them
            // again.
            r->parking->add(r->resultClassAverages);
            r->parking->add(r->resultReprojections);
        }
    };
    port.showGalleries = [r](const std::string& averages, const std::string& repro) {
        KorvexGallery* a = resultGallery(r->resultClassAverages, averages, "Class averages");
        a->tooltip(kClassAveragesShown);
        KorvexGallery* b = resultGallery(r->resultReprojections, repro, "Re-Projections");
        // Linked in both directions, so the class averages and their reprojections can be compared
        // side by side from either gallery.
        a->syncControls(b);
        b->syncControls(a);
        return a->valid && b->valid;
    };
    port.showCurves = [r](const std::string& pltName) {
        FSCPlotStruct plots;
        // When the curves cannot be read, the lists, the visible tabs and the wizard's Next all
        // stay as they were.
        if (!fillFscTabs(pltName, *r->halfBitTab, *r->sigmaTab, FscWording::FscPages, plots)) return false;
        FSCHalfBitPlots = plots.halfBit;
        FSCSigmaPlots = plots.sigma;
        // The counters are tied together only if both tabs have one; each gets the other as its
        // callback data.
        if (plots.halfBitCounter != nullptr && plots.sigmaCounter != nullptr) {
            plots.halfBitCounter->callback(FSCVolumeCounter_cb, plots.sigmaCounter);
            plots.sigmaCounter->callback(FSCVolumeCounter_cb, plots.halfBitCounter);
        }
        r->classAverageTabs->hide();
        r->subVolumeTabs->hide();
        r->resultTabs->show();
        // The 1/2 bit curve is the tab in front after a run; the callback is run by hand to set
        // the bold label.
        r->resultTabs->value(r->halfBitTab);
        r->resultTabs->do_callback();
        // Only after curves are on display does Next ask how to continue.
        KorvexVolcmpCorrelationAddHandlerToWizard();
        if (iWindow != nullptr) iWindow->redraw();
        return true;
    };
    port.button = buttonPort(runButton);
    return wizardFscRun(port, loadOnly, shellRunServices());
}

// ================================ the makers ================================

Fl_Group* makeVolcmpCorrelationLeft(int x, int y, int w, int h) {
    // The global is set after the constructor has returned, so on a first build anything called
    // during construction finds null and does nothing. The pane itself joins the group that is
    // current here.
    volcmpCorrelationLeftBox = new KorvexVolcmpCorrelationLeft(x, y, w, h);
    return volcmpCorrelationLeftBox;
}
Fl_Group* makeVolcmpCorrelationMiddle(int x, int y, int w, int h) {
    volcmpCorrelationMiddleBox = new KorvexVolcmpCorrelationMiddle(x, y, w, h);
    return volcmpCorrelationMiddleBox;
}
Fl_Group* makeVolcmpCorrelationRight(int x, int y, int w, int h) {
    volcmpCorrelationRightBox = new KorvexVolcmpCorrelationRight(x, y, w, h);
    return volcmpCorrelationRightBox;
}
