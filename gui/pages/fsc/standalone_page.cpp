/*
 * Builds the three panes of the stand-alone FSC page and ties them together: file rows on the
 * left, parameters and buttons in the middle, galleries and curve tabs on the right. The panes
 * reach each other through three global pointers, which the makers at the end set and the
 * destructors clear, so shared functions check them for null first. The chosen mode button decides
 * which input group and which tab set are visible. A changed input file goes through a hidden hook
 * box to the galleries and the voxel size field. Reset and run both read the widgets into one
 * StandaloneValues; reset writes it back, while run hands it over with callbacks into the panes.
 */
#include "pages/fsc/standalone_page.h"

#include "command/conversion_window.h"
#include "command/fsc_services.h"
#include "pages/common/header_store.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/fsc/fsc_choices.h"
#include "pages/fsc/fsc_page_parts.h"
#include "pages/fsc/standalone_run.h"
#include "pages/fsc/volume_range.h"
#include "pages/fsc/wizard_logic.h"
#include "shell/auto_values.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/press_guard.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "pages/common/page_load.h"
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
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <cfloat>
#include <sstream>

// The makers assign these only after the constructor has returned, so code that runs during the
// construction of a pane does not find that pane here. They do not own the panes.
KorvexVolcmpCorrelationStandaloneLeft* volcmpCorrelationStandaloneLeftBox = nullptr;
KorvexVolcmpCorrelationStandaloneMiddle* volcmpCorrelationStandaloneMiddleBox = nullptr;
KorvexVolcmpCorrelationStandaloneRight* volcmpCorrelationStandaloneRightBox = nullptr;

namespace {

// Declared ahead because the left pane's hook callback calls it, while its definition needs
// standalonePageValues further down.
void offerHeaderPixelSize();

const char* const kStandaloneFieldTip =
    "Type the name of a KORVEX image file or browse for it.\nFiles of other formats are converted with \"Import\".";
const char* const kStandaloneImportTip = "Import a volume of another format (MRC, SPIDER, ...) through FX2FX.";
const char* const kStandaloneBrowseTip = "Browse for a KORVEX image file.";
const char* const kStandalonePltTip =
    "This PLT output file will contain the Fourier Shell Correlation curves.\n\nNote that the name of this file is "
    "created automatically.";
const char* const kStandaloneCsvTip =
    "This CSV output file will contain the Fourier Shell Correlation curves in CSV format.\n\nNote that the name of "
    "this file is created automatically.";
const char* const kVoxelTip =
    "The pixel/voxel size in Angstrom.\n\nIf the pixel/voxel size is already specified in the headers of the input "
    "images the value is shown in the box. In this case do NOT change the value.";
const char* const kPointGroupTip =
    "Select the point-group symmetry using the pull-down menu.\nYou can either use the 'international' or the "
    "'Schoenflies' notation.";
const char* const kAnisotropicTip =
    "If  wanted you can get additional FSC curves aimed at finding the anisotropric resolution:\n\nIgnoring this "
    "option:\nOnly the usual 'global' Fourier shell correlation between the 3D volumes is calculated.\n\n'anisotropic' "
    "curves:\nThe usual 'global' Fourier shell sorrelation between the 3D volumes is computed. Apart from the global "
    "FSC, however, this option also calculates the FSC of all directions that are close to the north pole "
    "directions separatety as well as an FSC of all directions close to the equator.\nThese additional FSC curves "
    "are aimed at finding the anisotropric resolution of Dn and Cn point group symmetry structures. This can occurr "
    "as a result of a non-uniform distribution of the particle orientations.\n\nTOP_VIEWS:\nLook at the top views "
    "to calculate the anisotropic FSC.\n\nSIDE_VIEWS:\nLook at the side views to calculate the anisotropic FSC.";
const char* const kCounterTip = "Click for the next or previous 3D volume";

// The new group becomes FLTK's current group, so the widgets made after it become its children
// until end() hands back to the enclosing group. The caller must therefore have the group that is
// to hold the row open.
FscInputRow inputRow(int x, int y, int w, const char* label, const char* tip, Fl_Box* hook) {
    FscInputRow r;
    r.group = new Fl_Group(x, y, w, 70);
    r.label = fscLabelBox(x + 5, y, w - 140, 30, label, tip);
    r.importButton = new Fl_Button(x + w - 130, y + 2, 55, 25, "Import");
    r.browseButton = new Fl_Button(x + w - 70, y + 2, 55, 25, "Browse");
    r.field = new KorvexInpFile(x + 5, y + 30, 400, true, false, true);
    r.field->tooltip(kStandaloneFieldTip);
    // The rows share one hook box, which was made with null data. Its callback takes the field as
    // its data, and notifyWithField asks for just that, so the callback can tell which row has
    // changed.
    r.field->notifyWidget = hook;
    r.field->notifyWithField = true;
    for (Fl_Button* b : {r.importButton, r.browseButton}) {
        b->box(FL_UP_BOX);
        b->color(49);
    }
    r.importButton->tooltip(kStandaloneImportTip);
    r.browseButton->tooltip(kStandaloneBrowseTip);
    // The field is the callback data of both buttons, so the same two static callbacks serve every
    // row.
    r.importButton->callback(KorvexVolcmpCorrelationStandaloneLeft::inputFileImportButton_cb, r.field);
    r.browseButton->callback(KorvexVolcmpCorrelationStandaloneLeft::inputFileBrowseButton_cb, r.field);
    r.group->end();
    return r;
}

Fl_Group* outputRow(int x, int y, int w, const char* label, const char* tip, KorvexOutFile*& field) {
    auto* g = new Fl_Group(x, y, w, 70);
    fscLabelBox(x + 5, y, w - 10, 30, label, tip);
    field = new KorvexOutFile(x + 5, y + 40, 400, 25);
    // The name is set by the run, from the first input, so it cannot be edited here.
    field->ReadOnly(true);
    field->tooltip(tip);
    g->tooltip(tip);
    g->end();
    return g;
}

// Sets the font of every tab again, bold (1) for the chosen one and plain (0) for the others, so
// the tab that was bold before needs no record.
void tabFonts(Fl_Tabs* tabs) {
    Fl_Widget* chosen = tabs->value();
    for (int i = 0; i < tabs->children(); ++i) tabs->child(i)->labelfont(tabs->child(i) == chosen ? 1 : 0);
}

// The three tab sets cover the same rectangle, so showing one means hiding the other two. The
// chosen tab is left alone; only the fonts are brought in line with it.
void showTabSet(FscTabSet& set) {
    auto* right = volcmpCorrelationStandaloneRightBox;
    if (right == nullptr) return;
    for (FscTabSet* s : {&right->subVolumes, &right->twoVolumes, &right->oneReference})
        if (s != &set) s->tabs->hide();
    set.tabs->show();
    tabFonts(set.tabs);
}

std::string readDffText(const std::string& path) {
    // A defaults file is small: a huge one is read in part; one that is no regular file, not at all.
    std::string text;
    // At most 1048576 bytes are read. The result is not tested: an empty text holds no lines, and
    // a reload from it resets the filling degree and leaves the file names and the mode alone.
    readFileHead(path, text, std::size_t{1} << 20);
    return text;
}

}  // namespace

// ================================ the left pane ================================

KorvexVolcmpCorrelationStandaloneLeft::KorvexVolcmpCorrelationStandaloneLeft(int x, int y, int w, int h,
                                                                             const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    hookBox = hiddenBox(x, y, specialFunction3D_cb, nullptr);
    // The three input groups start at the same height and only one is visible at a time. This one
    // stays visible because the middle pane starts in the Sequential mode, which takes a
    // sub-volumes file.
    subVolumesGroup = new Fl_Group(x, y + 15, w, 70);
    subVolumes = inputRow(x, y + 15, w, "Input file with two 3D sub-volumes",
                          "The input file holds the 3D sub-volumes to be compared.\nIt must be a KORVEX image file "
                          "(other formats through \"Import\").",
                          hookBox);
    subVolumesGroup->end();
    twoVolumesGroup = new Fl_Group(x, y + 15, w, 140);
    first = inputRow(x, y + 15, w, "Input file with first 3D volume",
                     "The input file holds the first 3D volume(s).\nIt must be a KORVEX image file (other formats "
                     "through \"Import\").",
                     hookBox);
    second = inputRow(x, y + 85, w, "Input file with second 3D volume",
                      "The input file holds the second 3D volume(s).\nIt must be a KORVEX image file (other formats "
                      "through \"Import\").",
                      hookBox);
    twoVolumesGroup->end();
    twoVolumesGroup->hide();
    oneReferenceGroup = new Fl_Group(x, y + 15, w, 140);
    volume = inputRow(x, y + 15, w, "Input file with 3D volume",
                      "The input file holds the 3D volume(s) to be compared to the reference.\nIt must be a KORVEX "
                      "image file (other formats through \"Import\").",
                      hookBox);
    reference = inputRow(x, y + 85, w, "Input file with reference 3D volume",
                         "The input file holds the reference 3D volume.\nIt must be a KORVEX image file (other "
                         "formats through \"Import\").",
                         hookBox);
    oneReferenceGroup->end();
    oneReferenceGroup->hide();
    // These places are the ones placeOutputs works out for the one-row group: 15 + 70 + 10 = 95
    // for the PLT row and 95 + 70 + 10 = 175 for the CSV row.
    pltGroup = outputRow(x, y + 95, w, "Output PLT file with Fourier Shell Correlation", kStandalonePltTip, pltOutput);
    csvGroup = outputRow(x, y + 175, w, "Output CSV file with Fourier Shell Correlation", kStandaloneCsvTip, csvOutput);
    end();
    fitLabelsToBoxes(this);
    // The conversion word of the Sequential row. It is set by hand because the mode callback,
    // which sets it later, does not run while the panes are built.
    singleCommand.modeWord = "GUI_FSC_SEQ";
}

KorvexVolcmpCorrelationStandaloneLeft::~KorvexVolcmpCorrelationStandaloneLeft() {
    // Cleared only when it still points to this pane: if a new pane has been made before the old
    // one is destroyed, the pointer to the new one survives.
    if (volcmpCorrelationStandaloneLeftBox == this) volcmpCorrelationStandaloneLeftBox = nullptr;
}

int KorvexVolcmpCorrelationStandaloneLeft::handle(int event) {
    // The children get the event first; the pane then reports it as used, whatever they answered.
    if (event == FL_SHOW) {
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

// Moves the two output rows up or down to follow the visible input group. A two-row group ends at
// y + 155, so the PLT row goes to y + 165 and the CSV row to y + 245. visible() is a widget's own
// flag, so this also works while the page itself is hidden.
void KorvexVolcmpCorrelationStandaloneLeft::placeOutputs() {
    Fl_Group* shown = subVolumesGroup;
    if (twoVolumesGroup->visible()) shown = twoVolumesGroup;
    if (oneReferenceGroup->visible()) shown = oneReferenceGroup;
    pltGroup->position(pltGroup->x(), shown->y() + shown->h() + 10);
    csvGroup->position(csvGroup->x(), pltGroup->y() + pltGroup->h() + 10);
}

// Runs when an input field reports a change. The galleries are touched only when the named file
// exists, while the voxel size is offered in either case, since that function does its own checks.
void KorvexVolcmpCorrelationStandaloneLeft::specialFunction3D_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    if (f != nullptr && korvexFileExists(f->text())) korvexVolcmpCorrelationStandaloneShowFiles(f);
    offerHeaderPixelSize();
}

void KorvexVolcmpCorrelationStandaloneLeft::inputFileImportButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    // The conversion window is modal; a second import asked for while one waits (a timer) only
    // raises it, and the one waiting takes the result.
    static PressLatch importing;
    const PressScope waiting(importing);
    if (!waiting) {
        openConversionWindow("F-S-C import via FX2FX");
        return;
    }
    // Cleared before the window opens, because a value left from an earlier conversion would end
    // the wait below at once.
    KorvexKorvexConvertViaFX2FXCompletionFlag = 0;
    openConversionWindow("F-S-C import via FX2FX");
    // Events go on being handled while this waits. The second condition ends the wait when the
    // window is gone without having set the flag.
    turnEventsUntil([] { return KorvexKorvexConvertViaFX2FXCompletionFlag != 0 || korvexConvertViaFX2FX == nullptr; },
                    {}, 0, 0.1);
    // The field is changed only when the conversion left the name of a file that exists; otherwise
    // it keeps its text.
    if (f != nullptr && !singleCommand.resultName.empty() && korvexFileExists(singleCommand.resultName))
        fscSetField(f, singleCommand.resultName);
}

void KorvexVolcmpCorrelationStandaloneLeft::inputFileBrowseButton_cb(Fl_Widget*, void* field) {
    // A chooser closed without a choice leaves the field as it was.
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "KORVEX files", "", "*.{hed,img}", 0, false, false, "");
    if (chooser.count > 0 && !chooser.name.empty()) fscSetField(static_cast<KorvexInpFile*>(field), chooser.name);
}

// ================================ the middle pane ================================

KorvexVolcmpCorrelationStandaloneMiddle::KorvexVolcmpCorrelationStandaloneMiddle(int x, int y, int w, int h,
                                                                                 const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    auto* modeGroup = new Fl_Group(x, y + 10, w, 100);
    fscLabelBox(x + 5, y + 15, w - 10, 25, "Mode of operation", nullptr, 2)
        ->copy_tooltip(fscModeOfOperationTooltip().c_str());
    // One place for each row of fscModes, in the same order: left, right, then right and left on
    // the second line, and left on the third. A new mode needs a new place here, since the loop
    // runs over the whole mode table.
    const int places[5][2] = {{x + 25, y + 45}, {x + w / 2, y + 45}, {x + w / 2, y + 65}, {x + 25, y + 65}, {x + 25, y + 85}};
    for (std::size_t i = 0; i < fscModes().size(); ++i) {
        const FscModeRow& r = fscModes()[i];
        // fl_width measures in the current font, so the font has to be set first. The 20 pixels
        // added leave room for the round mark.
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        const int width = static_cast<int>(fl_width(r.label)) + 20;
        auto* b = new Fl_Round_Button(places[i][0], places[i][1], width, 20, r.label);
        b->type(FL_RADIO_BUTTON);
        b->labelsize(FL_NORMAL_SIZE);
        b->tooltip(r.tooltip);
        b->callback(ModeOfOperationButton_cb, this);
        modeButtons[i] = b;
    }
    // Index 1 is Sequential. setonly runs no callback, so the left and right panes have to start
    // in the matching state by themselves, with the sub-volumes group and the sub-volumes tabs
    // visible.
    modeButtons[1]->setonly();
    modeGroup->end();

    auto* fscGroup = new Fl_Group(x, y + 110, w, 80);
    fscLabelBox(x + 5, y + 115, w - 10, 25, "Fourier shell correlation",
                "Here you can adjust some Fourier shell correlation parameters");
    anisotropicButton = new Fl_Check_Button(x + 25, y + 140, w - 35, 20, "Also create 'anisotropic' curves");
    anisotropicButton->tooltip(kAnisotropicTip);
    anisotropicButton->callback(anisotropicCurvesButton_cb, this);
    anisotropicButton->deactivate();
    // Radio buttons exclude each other within their parent group, so the views need a group apart
    // from the modes. The group also lets both be greyed out in one call.
    viewsGroup = new Fl_Group(x + 25, y + 162, w - 35, 22);
    sideViewsButton = new Fl_Round_Button(x + 45, y + 162, 110, 20, "Side views");
    topViewsButton = new Fl_Round_Button(x + w / 2, y + 162, 110, 20, "Top views");
    sideViewsButton->tooltip("SIDE_VIEWS:\nLook at the side views to calculate the anisotropic FSC.");
    topViewsButton->tooltip("TOP_VIEWS:\nLook at the top views to calculate the anisotropic FSC.");
    for (Fl_Round_Button* b : {sideViewsButton, topViewsButton}) {
        b->type(FL_RADIO_BUTTON);
        b->callback(anisotropicCurves_cb, this);
    }
    sideViewsButton->setonly();
    viewsGroup->end();
    viewsGroup->deactivate();
    fscGroup->end();

    auto* pointGroup = new Fl_Group(x, y + 190, w, 55);
    auto* pgLabel = new Fl_Box(x + 5, y + 192, w - 120, 22, "Point-group symmetry");
    pgLabel->box(FL_NO_BOX);
    pgLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    pgLabel->tooltip(kPointGroupTip);
    pointGroupButton = new Fl_Menu_Button(x + w - 110, y + 192, 100, 20, "Select");
    pointGroupButton->tooltip(kPointGroupTip);
    addPointGroupItems(pointGroupButton, pointgroupSymmetryMenuButton_cb, this);
    nField = new KorvexValueInput(x + w - 110, y + 217, 100, 20, "\"n\"-fold rotation axis");
    nField->align(FL_ALIGN_LEFT);
    nField->tooltip("\"n\"-fold rotation axis");
    // The same limits as in clampStandaloneValues, so a reloaded value always fits the field. The
    // same holds for the filling degree and the voxel size below.
    nField->range(1, 1000);
    nField->step(1);
    nField->value(1);
    // Hidden until choosePointGroup gets a label that needs an n.
    nField->hide();
    pointGroup->end();

    fscLabelBox(x + 5, y + 245, w - 10, 25, "3D volumes", "Here you can adjust some parameters related to the 3D volumes.");
    auto* fillRow = new Fl_Group(x, y + 272, w, 24);
    fillRow->tooltip(kFscFillTip);
    auto* fillLabel = new Fl_Box(x + 5, y + 272, w - 120, 22, "Filling degree / Object size");
    fillLabel->box(FL_NO_BOX);
    fillLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    fillLabel->tooltip(kFscFillTip);
    fillDegree = new KorvexValueInput(x + w - 110, y + 272, 100, 20);
    fillDegree->range(0.0001, 1);
    fillDegree->step(0.0001);
    fillDegree->value(0.66);
    fillDegree->tooltip(kFscFillTip);
    fillRow->end();
    auto* voxelRow = new Fl_Group(x, y + 297, w, 24);
    auto* voxelLabel = new Fl_Box(x + 5, y + 297, w - 120, 22, "Voxel size (\u212b)");
    voxelLabel->box(FL_NO_BOX);
    voxelLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    voxelLabel->tooltip(kVoxelTip);
    voxelSize = new KeptValueInput(x + w - 110, y + 297, 100, 20);
    // The range starts at 0 because 0 stands for a size not given yet: offerHeaderPixelSize may
    // fill it in, and a run refuses it.
    voxelSize->range(0, FLT_MAX);
    voxelSize->step(0.1);
    voxelSize->tooltip(kVoxelTip);
    voxelRow->end();

    automaticButton = new Fl_Button(x + 5, y + h - 60, w / 2 - 10, 25, "Automatic");
    automaticButton->tooltip("All values will be reset to the values in automatic mode.");
    defaultButton = new Fl_Button(x + w / 2 + 5, y + h - 60, w / 2 - 10, 25, "Default");
    defaultButton->tooltip("All values will be reset to the default values, which are your values used in the previous Run.");
    // Both buttons share one callback, which tells them apart by their address.
    automaticButton->callback(FSCResetButton_cb, this);
    defaultButton->callback(FSCResetButton_cb, this);
    runButton = new Fl_Button(x + 5, y + h - 30, w - 11, 25, "Run");
    runButton->tooltip("Run all calculations currently activated on this page.");
    runButton->callback(FSCRunButton_cb, this);
    end();
    fitLabelsToBoxes(this);
}

KorvexVolcmpCorrelationStandaloneMiddle::~KorvexVolcmpCorrelationStandaloneMiddle() {
    if (volcmpCorrelationStandaloneMiddleBox == this) volcmpCorrelationStandaloneMiddleBox = nullptr;
}

int KorvexVolcmpCorrelationStandaloneMiddle::handle(int event) {
    // The stored values are loaded once, when the pane is first shown with this page as the
    // current one. Other show events go straight to the group, and firstShow keeps later visits
    // from overwriting what the user has typed.
    if (event == FL_SHOW && currentPageShown() && iWizard != nullptr && WizardChild == kFscStandalonePage) {
        Fl_Group::handle(event);
        if (firstShow) {
            resetVolcmpStandaloneValues(false);
            firstShow = false;
        }
        return 1;
    }
    return Fl_Group::handle(event);
}

FscMode KorvexVolcmpCorrelationStandaloneMiddle::mode() const {
    // The radio buttons themselves hold the mode; no copy is kept. With none of them on, the
    // answer is Sequential.
    for (std::size_t i = 0; i < fscModes().size(); ++i)
        if (modeButtons[i]->value()) return fscModes()[i].mode;
    return FscMode::Sequential;
}

// setonly changes the button without running its callback, so the callback is called by hand to
// bring the left and right panes into the new mode.
void KorvexVolcmpCorrelationStandaloneMiddle::chooseMode(FscMode m) {
    for (std::size_t i = 0; i < fscModes().size(); ++i)
        if (fscModes()[i].mode == m) {
            modeButtons[i]->setonly();
            modeButtons[i]->do_callback();
        }
}

void KorvexVolcmpCorrelationStandaloneMiddle::choosePointGroup(const std::string& label) {
    // The button's label is the only record of the chosen point group: standalonePageValues reads
    // it back from there. copy_label gives the button a text of its own, so the caller's string
    // may go away. The n field keeps its value while hidden.
    pointGroupButton->copy_label(label.c_str());
    if (pointGroupNeedsN(label))
        nField->show();
    else
        nField->hide();
    redraw();
}

void KorvexVolcmpCorrelationStandaloneMiddle::ModeOfOperationButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationStandaloneMiddle*>(middle);
    auto* l = volcmpCorrelationStandaloneLeftBox;
    // Set before the button is looked up, so this word stands when the button is no mode button or
    // the left pane does not exist.
    singleCommand.modeWord = "GUI_FSC";
    const FscModeRow* row = nullptr;
    for (std::size_t i = 0; i < fscModes().size(); ++i)
        if (button == m->modeButtons[i]) row = &fscModes()[i];
    if (row == nullptr || l == nullptr) return;
    l->oneReferenceGroup->hide();
    l->subVolumesGroup->hide();
    l->twoVolumesGroup->hide();
    if (row->inputs == FscInputs::OneReference) l->oneReferenceGroup->show();
    if (row->inputs == FscInputs::SubVolumes) l->subVolumesGroup->show();
    if (row->inputs == FscInputs::TwoVolumes) l->twoVolumesGroup->show();
    singleCommand.modeWord = row->conversionWord;
    // Has to come after the groups are shown and hidden, because placeOutputs finds its height
    // from the visible one. The tabs set next follow the radio buttons, which must be switched
    // before this callback runs.
    l->placeOutputs();
    setKorvexVolcmpCorrelationStandaloneTabs();
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexVolcmpCorrelationStandaloneMiddle::anisotropicCurvesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationStandaloneMiddle*>(middle);
    // Reads the state of the check button instead of toggling, so showStandaloneValues can call it
    // after setting the button.
    if (m->anisotropicButton->value())
        m->viewsGroup->activate();
    else
        m->viewsGroup->deactivate();
}

// Nothing to do on a click: the radio buttons keep the choice, and standalonePageValues reads it
// when it is needed.
void KorvexVolcmpCorrelationStandaloneMiddle::anisotropicCurves_cb(Fl_Widget*, void*) {}

void KorvexVolcmpCorrelationStandaloneMiddle::pointgroupSymmetryMenuButton_cb(Fl_Widget* menu, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationStandaloneMiddle*>(middle);
    // mvalue is the item picked last, and null when none has been picked.
    const Fl_Menu_Item* item = static_cast<Fl_Menu_Button*>(menu)->mvalue();
    if (item != nullptr && item->label() != nullptr) m->choosePointGroup(item->label());
}

void KorvexVolcmpCorrelationStandaloneMiddle::FSCResetButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<KorvexVolcmpCorrelationStandaloneMiddle*>(middle);
    resetVolcmpStandaloneValues(button == m->defaultButton);
}

void KorvexVolcmpCorrelationStandaloneMiddle::FSCRunButton_cb(Fl_Widget* button, void*) { FSCRunStandalone(button); }

// ================================ the right pane ================================

namespace {

void buildTabSet(FscTabSet& set, int x, int y, int w, int h, std::initializer_list<std::pair<const char*, const char*>> galleries,
                 bool plainWording, Fl_Callback* cb, void* right) {
    // Makes the tabs in the order they are shown: one or two gallery tabs, then the two curve
    // tabs. Each new group joins the open Fl_Tabs, and its own end() makes the tabs current again;
    // without it the next tab would become a child of this one.
    set.tabs = new Fl_Tabs(x, y, w, h);
    set.tabs->box(FL_DOWN_BOX);
    set.tabs->selection_color(255);
    int i = 0;
    auto tab = [&](const char* label, const std::string& tip) {
        // The 25 pixels at the top are left free for the tab labels.
        auto* g = new Fl_Group(x, y + 25, w, h - 25, label);
        g->labelsize(FL_NORMAL_SIZE);
        // The tip may be a temporary string, so the widget has to take a copy.
        g->copy_tooltip(tip.c_str());
        g->end();
        return g;
    };
    for (const auto& [label, tip] : galleries) set.galleryTabs[i++] = tab(label, tip);
    set.halfBitTab = tab("FSC 1/2 Bit", fscHalfBitTabTooltip(plainWording));
    set.sigmaTab = tab("FSC Sigma", fscSigmaTabTooltip());
    set.tabs->end();
    set.tabs->callback(cb, right);
    // value() runs no callback, so the bold font that tabFonts would set is given to the first tab
    // by hand.
    set.tabs->value(set.galleryTabs[0]);
    set.galleryTabs[0]->labelfont(1);
}

}  // namespace

KorvexVolcmpCorrelationStandaloneRight::KorvexVolcmpCorrelationStandaloneRight(int x, int y, int w, int h,
                                                                               const char* label)
    : Fl_Group(x, y, w, h, label) {
    buildTabSet(subVolumes, x, y, w, h, {{"3D sub-volumes", "The 3D sub-volumes are shown here."}}, true,
                SubVolumesTabs_cb, this);
    buildTabSet(twoVolumes, x, y, w, h,
                {{"First volume", "The first volume is shown here."}, {"Second volume", "The second volume is shown here."}},
                false, TwoVolumesTabs_cb, this);
    // Only the sub-volumes set stays visible, to match the Sequential mode the page starts in.
    twoVolumes.tabs->hide();
    buildTabSet(oneReference, x, y, w, h,
                {{"3D volume", "The 3D volume is shown here."}, {"Reference volume", "The reference volume is shown here."}},
                false, OneReferenceTabs_cb, this);
    oneReference.tabs->hide();
    end();
}

KorvexVolcmpCorrelationStandaloneRight::~KorvexVolcmpCorrelationStandaloneRight() {
    if (volcmpCorrelationStandaloneRightBox == this) volcmpCorrelationStandaloneRightBox = nullptr;
}

// The reference is to a member of this pane, so it stays valid as long as the pane does. Several
// modes share a set: Sequential and SequentialPairs both get the sub-volumes tabs.
FscTabSet& KorvexVolcmpCorrelationStandaloneRight::setOf(FscMode mode) {
    switch (fscModeRow(mode).inputs) {
    case FscInputs::OneReference:
        return oneReference;
    case FscInputs::SubVolumes:
        return subVolumes;
    case FscInputs::TwoVolumes:
        break;
    }
    return twoVolumes;
}

void KorvexVolcmpCorrelationStandaloneRight::SubVolumesTabs_cb(Fl_Widget*, void* right) {
    // Runs on a click on a tab and also through do_callback. Since showTabSet hides the other two
    // sets, calling the callback of a set's tabs is how the rest of the page switches to that set.
    showTabSet(static_cast<KorvexVolcmpCorrelationStandaloneRight*>(right)->subVolumes);
}
void KorvexVolcmpCorrelationStandaloneRight::TwoVolumesTabs_cb(Fl_Widget*, void* right) {
    showTabSet(static_cast<KorvexVolcmpCorrelationStandaloneRight*>(right)->twoVolumes);
}
void KorvexVolcmpCorrelationStandaloneRight::OneReferenceTabs_cb(Fl_Widget*, void* right) {
    showTabSet(static_cast<KorvexVolcmpCorrelationStandaloneRight*>(right)->oneReference);
}

// ================================ values, reload, tabs ================================

StandaloneValues standalonePageValues() {
    // With a pane missing, the defaults of the struct are returned. All five file names are read,
    // not just those of the current mode, so that a reload which rewrites the page does not lose
    // the others.
    StandaloneValues v;
    auto* l = volcmpCorrelationStandaloneLeftBox;
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    if (l == nullptr || m == nullptr) return v;
    v.mode = m->mode();
    v.volume = l->volume.field->text();
    v.reference = l->reference.field->text();
    v.subVolumes = l->subVolumes.field->text();
    v.first = l->first.field->text();
    v.second = l->second.field->text();
    v.anisotropic = m->anisotropicButton->value() != 0;
    v.views = m->topViewsButton->value() ? FscViews::Top : FscViews::Side;
    v.pointGroup = m->pointGroupButton->label() != nullptr ? m->pointGroupButton->label() : "Select";
    // The cast drops any fraction, so 4.7 counts as 4.
    v.n = static_cast<int>(m->nField->value());
    v.fillDegree = m->fillDegree->value();
    v.voxelSize = m->voxelSize->value();
    return v;
}

namespace {

// The pixel sizes in the first header records of the mode's inputs, by the names the fields hold;
// empty when a field names no readable pair.
std::vector<std::pair<std::string, float>> inputPixelSizes(const StandaloneValues& v) {
    auto* l = volcmpCorrelationStandaloneLeftBox;
    if (l == nullptr) return {};
    // Pairs the address of each name in v with the field it came from. standaloneInputs returns
    // addresses into the same v, so comparing pointers finds the right field even when two fields
    // hold the same text.
    const std::pair<const std::string*, KorvexInpFile*> fields[] = {{&v.volume, l->volume.field},
                                                                   {&v.reference, l->reference.field},
                                                                   {&v.subVolumes, l->subVolumes.field},
                                                                   {&v.first, l->first.field},
                                                                   {&v.second, l->second.field}};
    std::vector<std::pair<std::string, float>> sizes;
    for (const FscInputField& input : standaloneInputs(v))
        for (const auto& [name, field] : fields) {
            if (input.name != name) continue;
            const imFile* header = inputFieldHeader(*field);
            // All or nothing: a partial list would make standalonePixelSizes judge fewer inputs
            // than the mode has, while an empty one makes it check nothing.
            if (header == nullptr) return {};
            sizes.emplace_back(*name, headerReal(*header, 1, 123));
        }
    return sizes;
}

// The size the inputs' headers agree on, put into an empty voxel size field.
void offerHeaderPixelSize() {
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    // A size that is already there, typed or reloaded, is never replaced.
    if (m == nullptr || m->voxelSize->value() > 0) return;
    const StandaloneValues v = standalonePageValues();
    // The 0 leaves the typed size out of the comparison, so only the headers count. When they
    // differ or one stores no size, agreed is 0 and the field stays as it is, without a message.
    // Two inputs that both store 1.5 put 1.5 into the field.
    const StandalonePixelSizes sizes = standalonePixelSizes(inputPixelSizes(v), 0);
    if (sizes.agreed > 0) m->voxelSize->value(sizes.agreed);
}

}  // namespace

void showStandaloneValues(const StandaloneValues& v) {
    auto* l = volcmpCorrelationStandaloneLeftBox;
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    if (l == nullptr || m == nullptr) return;
    // The mode goes first: korvexVolcmpCorrelationStandaloneShowFiles picks the tab set and the
    // gallery by the mode in force, so a file name set before it could be matched against the
    // wrong inputs.
    if (m->mode() != v.mode) m->chooseMode(v.mode);
    const std::pair<KorvexInpFile*, const std::string*> fields[] = {{l->volume.field, &v.volume},
                                                                   {l->reference.field, &v.reference},
                                                                   {l->subVolumes.field, &v.subVolumes},
                                                                   {l->first.field, &v.first},
                                                                   {l->second.field, &v.second}};
    // Unchanged names are skipped, so their fields are not set again for nothing.
    for (const auto& [field, name] : fields)
        if (field->text() != *name) fscSetField(field, *name);
    // Setting the value runs no callback, so it is called by hand to grey out or free the view
    // buttons.
    m->anisotropicButton->value(v.anisotropic ? 1 : 0);
    m->anisotropicButton->do_callback();
    (v.views == FscViews::Top ? m->topViewsButton : m->sideViewsButton)->setonly();
    m->choosePointGroup(v.pointGroup);
    m->nField->value(v.n);
    m->fillDegree->value(v.fillDegree);
    m->voxelSize->value(v.voxelSize);
}

void setKorvexVolcmpCorrelationStandaloneTabs() {
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    auto* r = volcmpCorrelationStandaloneRightBox;
    if (m == nullptr || r == nullptr) return;
    bool any = false;
    // mode() answers Sequential even when no button is on, so that case is tested here and leaves
    // the tabs as they are.
    for (Fl_Round_Button* b : m->modeButtons) any = any || b->value();
    if (!any) return;
    FscTabSet& set = r->setOf(m->mode());
    // Goes back to the first gallery tab. value() runs no callback, and the callback is what shows
    // the set, hides the other two and sets the fonts.
    set.tabs->value(set.galleryTabs[0]);
    set.tabs->do_callback();
}

int resetVolcmpStandaloneValues(bool) {
    // All three panes are needed, because the mode switch works on the left and the right one too.
    // The result is 0 when one is missing and 1 when the values have been shown.
    if (volcmpCorrelationStandaloneLeftBox == nullptr || volcmpCorrelationStandaloneMiddleBox == nullptr ||
        volcmpCorrelationStandaloneRightBox == nullptr)
        return 0;
    // Starts from what the page holds now, so a key missing in the stored answers leaves its
    // widget unchanged, apart from the filling degree, which is set from the automatic values
    // first.
    StandaloneValues v = standalonePageValues();
    // "/data" and "/data/" both lead to "/data/_volcmp.dff"; an empty iCWD leaves the bare file
    // name, relative to the process's working directory.
    const std::string dir = iCWD.empty() ? std::string() : (iCWD.back() == '/' ? iCWD : iCWD + "/");
    const double fill = ostrevanDefaults(ostrevanAutoValues).fillDegree;
    reloadStandaloneValues(readDffText(dir + "_volcmp.dff"), fill, [](const std::string& n) { return korvexFileExists(n); }, v);
    showStandaloneValues(v);
    return 1;
}

// ================================ the run ================================

bool FSCRunStandalone(Fl_Widget* runButton) {
    auto* l = volcmpCorrelationStandaloneLeftBox;
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    auto* r = volcmpCorrelationStandaloneRightBox;
    if (runButton == nullptr || l == nullptr || m == nullptr || r == nullptr) return false;
    // The run gets the page as one port: a copy of the values as they are at the press, and
    // callbacks for whatever it has to change on screen. The callbacks hold plain pointers to the
    // panes, so the panes must exist as long as the port is in use.
    StandaloneFscPort port;
    port.values = standalonePageValues();
    port.pixelSizes = inputPixelSizes;
    port.setVoxelSize = [m](double size) { m->voxelSize->value(size); };
    // The mode is copied into the callback, so the tabs that are cleared belong to the mode of
    // this run and not to the button chosen when the callback is called.
    port.clear = [r, mode = port.values.mode] {
        if (KorvexOutput* out = fscPrintout()) out->clear();
        FscTabSet& set = r->setOf(mode);
        // The struct holds plain pointers to the plots and counters that the two clear() calls
        // delete, so it is emptied first and never points to deleted widgets.
        set.plots = FSCPlotStruct{};
        set.halfBitTab->clear();
        set.sigmaTab->clear();
    };
    port.setOutputs = [l](const std::string& plt, const std::string& csv) {
        l->pltOutput->text(plt);
        l->csvOutput->text(csv);
        for (KorvexOutFile* f : {l->pltOutput, l->csvOutput})
            if (f->input != nullptr) f->input->do_callback();
    };
    port.showCurves = korvexVolcmpCorrelationStandaloneShowPlots;
    port.button = buttonPort(runButton);
    return standaloneFscRun(port, shellRunServices());
}

bool korvexVolcmpCorrelationStandaloneShowPlots(const std::string& pltPath) {
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    auto* r = volcmpCorrelationStandaloneRightBox;
    if (volcmpCorrelationStandaloneLeftBox == nullptr || m == nullptr || r == nullptr) return false;
    FscTabSet& set = r->setOf(m->mode());
    // The counter data is the address of the plots in the right pane's own tab set, so it stays
    // valid as long as the counters, which are children of that pane.
    const bool ok = fillFscTabs(pltPath, *set.halfBitTab, *set.sigmaTab, FscWording::FscPages, set.plots,
                                FSCStandaloneVolumeCounter_cb, &set.plots);
    // The 1/2 bit tab comes to the front whether or not the file could be read; the result tells
    // the caller which it was. The callback then makes the set visible, even if another one was
    // showing.
    set.tabs->value(set.halfBitTab);
    set.tabs->do_callback();
    if (iWindow != nullptr) iWindow->redraw();
    return ok;
}

// The data is the FSCPlotStruct given to fillFscTabs above, which is the type fscCounter_cb works
// on.
void FSCStandaloneVolumeCounter_cb(Fl_Widget* counter, void* plotStruct) { fscCounter_cb(counter, plotStruct); }

// ================================ the input volumes ================================

void korvexVolcmpCorrelationStandaloneShowFiles(KorvexInpFile* field) {
    auto* l = volcmpCorrelationStandaloneLeftBox;
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    auto* r = volcmpCorrelationStandaloneRightBox;
    if (l == nullptr || m == nullptr || r == nullptr || field == nullptr) return;
    const FscInputs inputs = fscModeRow(m->mode()).inputs;
    FscTabSet& set = r->setOf(m->mode());
    // The index of the gallery tab the field belongs to in the current mode, or -1 when the field
    // is not one of that mode's inputs. In a parallel mode the first field gives 0 and the second
    // 1; the sub-volumes field gives -1 there, and no gallery is loaded.
    int slot = -1;
    if (inputs == FscInputs::OneReference) slot = field == l->volume.field ? 0 : field == l->reference.field ? 1 : -1;
    if (inputs == FscInputs::SubVolumes) slot = field == l->subVolumes.field ? 0 : -1;
    if (inputs == FscInputs::TwoVolumes) slot = field == l->first.field ? 0 : field == l->second.field ? 1 : -1;
    if (slot >= 0) {
        // The gallery struct is both the place to fill and the data of its counter. It lies inside
        // the right pane's tab set, so the address outlives the counter.
        korvexVolcmpCorrelationStandaloneShowVolume(field->text(), set.galleryTabs[slot], set.galleries[slot],
                                                    FSC3DVolumeStandalone_cb, &set.galleries[slot]);
        set.tabs->value(set.galleryTabs[slot]);
        // Has to follow a load: the galleries just made are not linked yet, and those of the other
        // volume may still be linked to the ones the load has deleted.
        if (inputs == FscInputs::TwoVolumes) FSCStandaloneVolumeSync();
    }
    set.tabs->do_callback();
    if (iWindow != nullptr) iWindow->redraw();
}

void korvexVolcmpCorrelationStandaloneShowVolume(const std::string& file, Fl_Group* tab, FSCGalleryStruct& galleries,
                                                 Fl_Callback* counterCallback, void* counterData) {
    // A name without a file leaves the galleries on show as they are.
    if (tab == nullptr || !korvexFileExists(file)) return;
    // Emptied before the tab is cleared, because clearing deletes the galleries and the counter
    // this struct points to.
    galleries = FSCGalleryStruct{};
    GetHeader header(file.c_str(), 0);
    if (!header.file.valid) {
        dialogs().alert("Error reading KORVEX header file: " + file);
        return;
    }
    const int n = header.file.sections;
    // A file with fewer than two sections gets a single gallery. Otherwise there is one gallery
    // for each volume: a file with 64 sections and 3 objects gives three of them.
    const int volumes = n < 2 ? 1 : header.file.objects;
    const std::string pair = headerFileOf(file);   // the gallery reads a pair by its header's name
    // begin() and end() change FLTK's current group, so the one in force is kept and put back at
    // the end. Otherwise widgets made later by other code could land in the wrong group.
    Fl_Group* const saved = Fl_Group::current();
    tab->clear();
    tab->begin();
    for (int i = 0; i < volumes; ++i) {
        double lo = header.file.densMin, hi = header.file.densMax;
        // An equal minimum and maximum give no grey range, so the range is then worked out from
        // the densities, separately for each volume and over at least one section.
        if (lo == hi) {
            const VolumeRange range = FSCGet3DVolumeMinMaxValues(header.file, i, n < 1 ? 1 : n);
            lo = range.minimum;
            hi = range.maximum;
        }
        // With several volumes 30 pixels are kept free below the gallery: in a tab 500 high the
        // gallery takes 470 and the counter lies from 475 to 495. The section arguments move on by
        // one volume each time: with 64 sections, the third volume (i = 2) passes -128 and the
        // number 3.
        auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h() - (volumes > 1 ? 30 : 0), nullptr,
                                    pair.c_str(), nullptr, lo, hi, nullptr, 1, n < 1 ? 1 : n, -i * n, false, false,
                                    false, i + 1, false, false, false, false, false, false, 4);
        g->tooltip("The input 3D file is shown here.");
        g->title = "Input 3D";
        // Only the first volume starts visible, which agrees with the counter's starting value of
        // 1.
        if (i != 0) g->hide();
        galleries.galleries.push_back(g);
    }
    // With a single volume there is no counter, and the null pointer in the struct makes
    // FSC3DVolumeStandalone_cb return at once.
    if (volumes > 1) {
        auto* c = new Fl_Counter(tab->x() + tab->w() / 3, tab->y() + tab->h() - 25, tab->w() / 3, 20, "3D volume");
        c->align(FL_ALIGN_LEFT);
        c->box(FL_DOWN_BOX);
        c->step(1);
        c->lstep(1);
        c->range(1, volumes);
        c->value(1);
        c->tooltip(kCounterTip);
        c->callback(counterCallback, counterData);
        galleries.counter = c;
    }
    tab->end();
    Fl_Group::current(saved);
}

void FSC3DVolumeStandalone_cb(Fl_Widget* counter, void* galleryStruct) {
    auto* gs = static_cast<FSCGalleryStruct*>(galleryStruct);
    // The galleries are switched by the struct's own counter, not by the widget that called, so
    // the call for the other volume below can pass a null widget.
    if (gs == nullptr || gs->counter == nullptr) return;
    int location = 1;
    double zoom = 100;
    // Position and zoom are read from the visible gallery before it is hidden and then given to
    // the chosen one, so that stepping through the volumes keeps the same section and scale in
    // view.
    for (KorvexGallery* g : gs->galleries)
        if (g->visible()) {
            location = g->ready && g->locationCounter != nullptr && g->locationCounter->visible()
                           ? static_cast<int>(g->locationCounter->value())
                           : 1;
            zoom = g->ready && g->zoomSlider != nullptr ? g->zoomSlider->value() : 1;
            break;
        }
    // The counter counts from 1 and the list from 0: a value of 3 shows galleries[2].
    const int chosen = static_cast<int>(gs->counter->value()) - 1;
    for (std::size_t i = 0; i < gs->galleries.size(); ++i) {
        KorvexGallery* g = gs->galleries[i];
        if (static_cast<int>(i) == chosen) {
            g->show();
            if (g->locationCounter != nullptr) {
                // Setting a counter or slider runs no callback, so each is called by hand to make
                // the gallery follow the new value.
                g->locationCounter->value(location);
                g->locationCounter->do_callback();
            }
            if (g->valid && g->zoomSlider != nullptr) {
                g->zoomSlider->value(zoom);
                g->zoomSlider->do_callback();
            }
        } else {
            g->hide();
        }
    }
    auto* r = volcmpCorrelationStandaloneRightBox;
    auto* m = volcmpCorrelationStandaloneMiddleBox;
    // In the parallel modes the other volume's counter follows this one. The test on the widget
    // ends the chain: the nested call passes null, which is never equal to a counter that exists,
    // so it does not call back.
    if (r != nullptr && m != nullptr && fscModeRow(m->mode()).inputs == FscInputs::TwoVolumes && counter == gs->counter) {
        FSCGalleryStruct* other = gs == &r->twoVolumes.galleries[0]   ? &r->twoVolumes.galleries[1]
                                  : gs == &r->twoVolumes.galleries[1] ? &r->twoVolumes.galleries[0]
                                                                      : nullptr;
        // The other side follows only when it has a counter, holds the same number of volumes and
        // shows a different one. With 3 volumes against 5, each counter works on its own.
        if (other != nullptr && other->counter != nullptr && other->galleries.size() == gs->galleries.size() &&
            other->counter->value() != gs->counter->value()) {
            other->counter->value(gs->counter->value());
            FSC3DVolumeStandalone_cb(nullptr, other);
        }
    }
    if (iWindow != nullptr) iWindow->redraw();
}

void FSCStandaloneVolumeSync() {
    auto* r = volcmpCorrelationStandaloneRightBox;
    if (r == nullptr) return;
    FSCGalleryStruct& a = r->twoVolumes.galleries[0];
    FSCGalleryStruct& b = r->twoVolumes.galleries[1];
    // All links and marks are removed before any of the checks below can return, so volumes that
    // no longer match end up unlinked and do not keep old links.
    for (FSCGalleryStruct* s : {&a, &b})
        for (KorvexGallery* g : s->galleries) {
            g->linkedGalleries.clear();
            g->mark(false);
        }
    // Galleries are paired by index, so both sides need the same number of them, and at least one.
    if (a.galleries.empty() || a.galleries.size() != b.galleries.size()) return;
    // All pairs are checked before the first is linked: one pair with different image counts
    // leaves every gallery unlinked, never just some of them.
    for (std::size_t i = 0; i < a.galleries.size(); ++i)
        if (a.galleries[i]->file.imageCount != b.galleries[i]->file.imageCount) return;
    for (std::size_t i = 0; i < a.galleries.size(); ++i) {
        // Called in both directions, so each gallery of the pair is given the other one. The marks
        // are set only here, and so stand for a linked pair.
        a.galleries[i]->syncControls(b.galleries[i]);
        b.galleries[i]->syncControls(a.galleries[i]);
        a.galleries[i]->mark(true);
        b.galleries[i]->mark(true);
    }
}

// ================================ the makers ================================

Fl_Group* makeVolcmpCorrelationStandaloneLeft(int x, int y, int w, int h) {
    // The new pane joins the FLTK group that is current at the call, and that group deletes it;
    // the global is only a way to find it. The three makers may run in any order, since the
    // functions that need several panes do nothing while one is missing.
    volcmpCorrelationStandaloneLeftBox = new KorvexVolcmpCorrelationStandaloneLeft(x, y, w, h);
    return volcmpCorrelationStandaloneLeftBox;
}
Fl_Group* makeVolcmpCorrelationStandaloneMiddle(int x, int y, int w, int h) {
    volcmpCorrelationStandaloneMiddleBox = new KorvexVolcmpCorrelationStandaloneMiddle(x, y, w, h);
    return volcmpCorrelationStandaloneMiddleBox;
}
Fl_Group* makeVolcmpCorrelationStandaloneRight(int x, int y, int w, int h) {
    volcmpCorrelationStandaloneRightBox = new KorvexVolcmpCorrelationStandaloneRight(x, y, w, h);
    return volcmpCorrelationStandaloneRightBox;
}
