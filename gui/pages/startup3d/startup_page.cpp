#include "pages/startup3d/startup_page.h"

#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/volumes/darmesk_defaults.h"
#include "pages/volumes/live_display.h"
#include "pages/volumes/pane_rows.h"
#include "pages/volumes/row_texts.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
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
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

using namespace row_texts;
using namespace pane_rows;

Korvex3DReconstructionStartUpLeft* threeDReconstructionStartUpLeftBox = nullptr;
Korvex3DReconstructionStartUpMiddle* threeDReconstructionStartUpMiddleBox = nullptr;
Korvex3DReconstructionStartUpRight* threeDReconstructionStartUpRightBox = nullptr;
std::vector<KorvexGallery*> threeDReconstructionStartUp3DVolumeGallery;
std::vector<KorvexGallery*> threeDReconstructionStartUp3DSurfaceGallery;
Fl_Counter* threeDReconstructionStartUp3DVolumeGalleryCounter = nullptr;
Fl_Counter* threeDReconstructionStartUp3DSurfaceGalleryCounter = nullptr;

namespace {


const char* const kTipInputTitle =
    "The input file is expected to contain the selected class averages of the particles from which the startup 3D "
    "reconstruction is to be calculated.";
const char* const kTipInputField =
    "Give the name of the input file which is expected to contain the selected class averages of the particles from "
    "which the startup 3D reconstruction is to be calculated.";
const char* const kTipBrowse =
    "Browse for the input file which is expected to contain the selected class averages of the particles from which "
    "the startup 3D reconstruction is to be calculated.";
const char* const kTipOutputs = "List of output files. Note that the file names are created automatically.";
const char* const kTipMode =
    "A first initial 3D reconstruction will be calculated using a random startup procedure. There are two startup "
    "options:\n\nRandom startup using multiple 3D volumes:\nCreate multiple 3D volumes (suggested)\n.\nRandom startup a "
    "single 3D volume:\nCreate a single 3D volume.";
const char* const kTipModeMultiple =
    "A first initial 3D reconstruction will be calculated using a random startup procedure. Clicking this button means "
    "that multiple 3D volumes will be created. \n\nBut note that nevertheless during the 3D random start-up refinements "
    "only a single 3D volume may 'survive'.";
const char* const kTipModeSingle =
    "A first initial 3D reconstruction will be calculated using a random startup procedure. Clicking this button means "
    "that a single 3D volume will be created.";
const char* const kTipSurfaceTitle =
    "Calculate surface views from the 3D volume(s) using depth queueing as well as light sources and different shading "
    "schemes.";
const char* const kTipSurfaceThreshold =
    "The value given here defines the surface of the 3D volume. Only density values above a the given threshold in the "
    "3D volume will be used in computing surface views.";

void anyChange() { threeDReconstructionStartUpUpdateRunButtons(false, false, false); }

// Builds one mode's group from the top `top` of the pane (the rows of both groups line up, the
// single group lacks the number of 3Ds).
void buildGroup(StartupGroupWidgets& g, Korvex3DReconstructionStartUpMiddle* pane, int x, int y, int w, bool multiple) {
    using M = Korvex3DReconstructionStartUpMiddle;
    void* p = pane;
    title(x + 5, y + 60, w - 5, 20, "Prepare Class Averages (search only)", multiple ? kTipPrepareTitle : nullptr);
    g.prepareClassAveragesButton = switchButton(x + 15, y + 80, w - 15, "Impose a band-pass filter", false, false,
                                                multiple ? kTipBandPassMultiple : kTipBandPassSingle, M::groupSwitch_cb, p);
    g.prepareClassAveragesGroup = new Fl_Group(x, y + 100, w, 40);
    g.lowCut = valueRow(x, x + 30, y + 100, w, "Low cut", 0, 1, 0.0001, 0, multiple ? kTipLowCut : nullptr,
                        M::parameterChanged_cb, p);
    g.highCut = valueRow(x, x + 30, y + 120, w, "High cut", 0, 1, 0.0001, 0, multiple ? kTipHighCut : nullptr,
                         M::parameterChanged_cb, p);
    g.prepareClassAveragesGroup->end();
    g.prepareClassAveragesGroup->deactivate();

    title(x + 5, y + 145, w - 5, 20, "Euler Angle Search", multiple ? kTipEulerMultiple : kTipEulerSingle);
    g.restrictEulerAnglesButton = switchButton(x + 15, y + 165, w - 15, "Restrict Euler angles", false, false, kTipRestrict,
                                               M::restrictEulerAngles_cb, p);
    g.restrictEulerAnglesGroup = new Fl_Group(x, y + 185, w, multiple ? 60 : 80);
    {
        auto* pair = new Fl_Group(x, y + 185, w, 20);
        const int allX = x + w / 2 + 15;
        g.first3DOnly = new FittedLabel<Fl_Radio_Round_Button>(
            x + 30, y + 185, std::min(textWidth("First 3D volume") + 30, allX - x - 32), 20, "First 3D volume");
        g.first3DOnly->value(1);
        g.first3DOnly->tooltip(kTipFirstOnly);
        g.first3DOnly->callback(M::volumes_cb, p);
        g.all3DVolumes = new FittedLabel<Fl_Radio_Round_Button>(
            allX, y + 185, std::min(textWidth("All 3D volumes") + 30, x + w - allX - 2), 20, "All 3D volumes");
        g.all3DVolumes->tooltip(kTipAllVolumes);
        g.all3DVolumes->callback(M::volumes_cb, p);
        pair->end();
        const auto angle = [&](int row, const char* name, double value, const char* labelTip, const char* fieldTip,
                               const char* pmLabelTip, const char* pmFieldTip, KorvexValueInput*& a,
                               KorvexValueInput*& pm) {
            auto* b = new Fl_Box(x + 30, row, 50, 20, name);
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            b->tooltip(labelTip);
            a = field(x + 85, row, -180, 360, 0.1, value, fieldTip, M::clampedValue_cb, p);
            auto* pmBox = new Fl_Box(x + w - 105, row, 25, 20, "+/-");
            pmBox->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
            pmBox->tooltip(pmLabelTip);
            pm = field(x + w - 75, row, 0, 180, 0.1, 0, pmFieldTip, M::clampedValue_cb, p);
        };
        angle(y + 205, "Alpha", 0, kTipAlphaLabel, kTipAlphaField, kTipAlphaPlusMinus, kTipAlphaPlusMinus, g.alpha,
              g.alphaPlusMinus);
        angle(y + 225, "Beta", 90, kTipBeta, kTipBeta, kTipBetaPlusMinusLabel, kTipBetaPlusMinusField, g.beta,
              g.betaPlusMinus);
    }
    g.restrictEulerAnglesGroup->end();
    g.restrictEulerAnglesGroup->deactivate();
    g.angularIncrement = valueRow(x, x + 15, y + 245, w, "Angular increment for search", 0.00001, 360, 0.00001, 2,
                                  kTipAngularIncrement, M::clampedValue_cb, p);
    g.betaStayAway =
        valueRow(x, x + 15, y + 265, w, "Beta stay-away", 0, 180, 0.0001, 0, kTipBetaStayAway, M::clampedValue_cb, p);
    g.startupIterations = spinnerRow(x + 15, y + 285, w - 25, "Number of start-up iterations", 1, 1000, 1,
                                     kTipStartupIterations, M::parameterChanged_cb, p);

    title(x + 5, y + 310, w - 5, 20, "3D Reconstruction", kTipReconstructionTitle);
    int row = y + 330;
    if (multiple) {
        g.numberOf3Ds = spinnerRow(x + 15, row, w - 25, "Number of 3Ds to start with", 1, 2147483647.0, 1,
                                   kTipNumberOf3Ds, M::parameterChanged_cb, p);
        g.numberOf3Ds->spinner()->format("%.0f");
        row += 20;
    }
    g.hamming = valueRow(x, x + 15, row, w, "Hamming window factor", 0, 1, 0.001, 0.75, kTipHamming,
                         M::parameterChanged_cb, p);
    g.objectSize = valueRow(x, x + 15, row + 20, w, "Object size (fraction)", 0.001, 1, 0.01, 0.75, kTipObjectSize,
                            M::parameterChanged_cb, p);
    g.filterHFCutButton = switchButton(x + 5, row + 45, w - 5, "Low-Pass Filter 3D Volume", true, true, kTipLowPass,
                                       M::filterHFCutButton_cb, p);
    g.filterHFCutGroup = new Fl_Group(x + 15, row + 65, w - 15, 20);
    g.filterHFCut = valueRow(x, x + 15, row + 65, w, "High cut", 0, 1, 0.0001, 0, kTipLowPassCut, M::parameterChanged_cb, p);
    g.filterHFCutGroup->end();
    g.filterHFCutGroup->tooltip(kTipLowPassCut);
    g.autoMaskingButton = switchButton(x + 5, row + 90, w - 5, "3D Automatic Masking", false, true, kTipAutoMask,
                                       M::groupSwitch_cb, p);
    g.autoMaskingGroup = new Fl_Group(x, row + 110, w, 40);
    g.lowpassParameter = valueRow(x, x + 15, row + 110, w, "Modulation area parameter", 0, 1, 0.0001, 0,
                                  kTipMaskParameter, M::parameterChanged_cb, p);
    // A percentage, as its tooltip says.
    g.threshold = valueRow(x, x + 15, row + 130, w, "Threshold for auto mask", 0, 100, 0.0001, 0, kTipMaskThreshold,
                           M::parameterChanged_cb, p);
    g.autoMaskingGroup->end();
    g.autoMaskingGroup->deactivate();
    g.refinementOptionsButton =
        switchButton(x + 5, row + 155, w - 5, multiple ? "Refine Start-Up Volumes" : "Refine Start-Up Volume", false,
                     true, multiple ? kTipRefineMultiple : kTipRefineSingle, M::groupSwitch_cb, p);
    g.refinementOptionsButton->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    g.refinementOptionsGroup = new Fl_Group(x, row + 175, w, 100);
    g.iterations = spinnerRow(x + 15, row + 175, w - 25, "Number of iterations", 1, 1000, 1,
                              multiple ? kTipIterationsMultiple : kTipIterationsSingle, M::parameterChanged_cb, p);
    g.anchorSets = spinnerRow(x + 15, row + 195, w - 25, "Number of anchor sets", 1, 1000, 1, kTipAnchorSets,
                              M::parameterChanged_cb, p);
    g.ignoreErrar = switchButton(x + 15, row + 215, w - 25, "Ignore images with too high Euler error", false, false,
                                 kTipIgnoreErrar, M::parameterChanged_cb, p);
    g.ignoreErr3d = switchButton(x + 15, row + 235, w - 25, "Ignore images with too high 3D error", false, false,
                                 kTipIgnoreErr3d, M::parameterChanged_cb, p);
    g.alignToReprojections = switchButton(x + 15, row + 255, w - 15, "Align to reprojections", true, false, kTipAlign,
                                          M::alignToReprojections_cb, p);
    g.refinementOptionsGroup->end();
    g.refinementOptionsGroup->deactivate();
}

Korvex3DReconstructionStartUpMiddle* middle() { return threeDReconstructionStartUpMiddleBox; }
Korvex3DReconstructionStartUpLeft* left() { return threeDReconstructionStartUpLeftBox; }
Korvex3DReconstructionStartUpRight* right() { return threeDReconstructionStartUpRightBox; }

void park(Fl_Group* tab) {
    auto* r = right();
    parkTab(r->hiddenTabsGroup, r->galleryTabs, tab, r->classAveragesTab);
}

}  // namespace

// ================================ the left pane ================================

Korvex3DReconstructionStartUpLeft::Korvex3DReconstructionStartUpLeft(int x, int y, int w, int h, const char* label)
    : DarmeskInputPane(x, y, w, h, label) {
    new Fl_Box(FL_DOWN_BOX, x, y, w, h, nullptr);
    specialFunctionBox = hiddenBox(0, 0, specialFunction_cb, this);
    const auto inputGroup = [&](Fl_Group*& group, KorvexInpFile*& input) {
        group = new Fl_Group(x + 5, y + 15, w - 5, 55);
        title(x + 5, y + 15, 100, 30, "Input file with selected class averages", kTipInputTitle);
        input = new KorvexInpFile(x + 5, y + 45, 400, true, false, false);
        input->input->tooltip(kTipInputField);
        input->notifyWidget = specialFunctionBox;
        input->notifyWithField = false;
        auto* browse = new FittedLabel<Fl_Button>(x + 410, y + 45, 140, 25, "Browse file");
        browse->box(FL_UP_BOX);
        browse->color(FL_BACKGROUND_COLOR);
        browse->tooltip(kTipBrowse);
        browse->callback(inputFileButton_cb, input);
        group->end();
    };
    inputGroup(inputMultiple3DGroup, inputMultiple3D);
    inputGroup(inputSingle3DGroup, inputSingle3D);
    inputSingle3DGroup->hide();
    title(x + 5, y + 100, 100, 30, "Output files", kTipOutputs);
    const auto output = [&](int row, const OutputLabel& l) {
        auto* f = new KorvexOutFile(x + 5, y + row, 400, 25);
        f->align(FL_ALIGN_RIGHT);
        relabel(f, l);
        return f;
    };
    outputVolumeFile = output(140, volumeOutputLabel(true, false));
    outputSurfaceViewsFile = output(170, surfaceOutputLabel(true));
    buildParallelRows(x, y + 260, w);
    end();

    // The hand-over of a how-to-continue choice: input 0 is the Multiple 3Ds input, 1 the Single 3D one.
    KorvexOptionFields& o = korvexOptionFields(kStartupPage);
    o.setInput = [this](int n, const std::string& value) {
        if (n == 0) inputMultiple3D->text(value);
        if (n == 1) inputSingle3D->text(value);
    };
    o.inputText = [this](int n) {
        return n == 0 ? inputMultiple3D->text() : n == 1 ? inputSingle3D->text() : std::string();
    };
}

Korvex3DReconstructionStartUpLeft::~Korvex3DReconstructionStartUpLeft() {
    if (threeDReconstructionStartUpLeftBox == this) threeDReconstructionStartUpLeftBox = nullptr;
    korvexOptionFields(kStartupPage) = KorvexOptionFields{};
}

int Korvex3DReconstructionStartUpLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        if (takeInputReset(WizardChild)) {
            emptyInput(inputMultiple3D);
            emptyInput(inputSingle3D);
        }
        if (!iPrefix.empty() && !projectFile.empty()) {
            const std::string preset = startupInputPreset([](const char* key) { return readProjectFile(projectFile, key); },
                                                          [](const std::string& n) { return korvexFileExists(n); });
            for (KorvexInpFile* f : {inputMultiple3D, inputSingle3D})
                if (f->text().empty()) f->text(preset);
            for (KorvexInpFile* f : {inputMultiple3D, inputSingle3D}) f->text(f->text());
        }
    }
    return Fl_Group::handle(event);
}

void Korvex3DReconstructionStartUpLeft::specialFunction_cb(Fl_Widget*, void*) {
    threeDReconstructionStartUpUpdateOutputFileNames(nullptr);
}

void Korvex3DReconstructionStartUpLeft::inputFileButton_cb(Fl_Widget* w, void* field) { browseInputPair(w, field); }

// ================================ the middle pane ================================

StartupGroup StartupGroupWidgets::values() const {
    StartupGroup g;
    g.bandPass = prepareClassAveragesButton->value() != 0;
    g.lowCut = lowCut->value();
    g.highCut = highCut->value();
    g.restrict = restrictEulerAnglesButton->value() != 0;
    g.firstOnly = first3DOnly->value() != 0;
    g.alpha = alpha->value();
    g.alphaPlusMinus = alphaPlusMinus->value();
    g.beta = beta->value();
    g.betaPlusMinus = betaPlusMinus->value();
    g.angularIncrement = angularIncrement->value();
    g.betaStayAway = betaStayAway->value();
    g.startupIterations = spinnerValue(startupIterations);
    g.numberOf3Ds = spinnerValue(numberOf3Ds);
    g.hamming = hamming->value();
    g.objectSize = objectSize->value();
    g.lowPass = filterHFCutButton->value() != 0;
    g.lowPassCut = filterHFCut->value();
    g.autoMask = autoMaskingButton->value() != 0;
    g.maskParameter = lowpassParameter->value();
    g.maskThreshold = threshold->value();
    g.refine = refinementOptionsButton->value() != 0;
    g.refineIterations = spinnerValue(iterations);
    g.anchorSets = spinnerValue(anchorSets);
    g.ignoreErrar = ignoreErrar->value() != 0;
    g.ignoreErr3d = ignoreErr3d->value() != 0;
    g.align = alignToReprojections->value() != 0;
    return g;
}

void StartupGroupWidgets::show(const StartupGroup& g) const {
    prepareClassAveragesButton->value(g.bandPass);
    lowCut->value(g.lowCut);
    highCut->value(g.highCut);
    restrictEulerAnglesButton->value(g.restrict);
    (g.firstOnly ? first3DOnly : all3DVolumes)->setonly();
    alpha->value(g.alpha);
    alphaPlusMinus->value(g.alphaPlusMinus);
    beta->value(g.beta);
    betaPlusMinus->value(g.betaPlusMinus);
    angularIncrement->value(g.angularIncrement);
    betaStayAway->value(g.betaStayAway);
    startupIterations->spinner()->value(g.startupIterations);
    if (numberOf3Ds) numberOf3Ds->spinner()->value(g.numberOf3Ds);
    hamming->value(g.hamming);
    objectSize->value(g.objectSize);
    filterHFCutButton->value(g.lowPass);
    filterHFCut->value(g.lowPassCut);
    autoMaskingButton->value(g.autoMask);
    lowpassParameter->value(g.maskParameter);
    threshold->value(g.maskThreshold);
    refinementOptionsButton->value(g.refine);
    iterations->spinner()->value(g.refineIterations);
    anchorSets->spinner()->value(g.anchorSets);
    ignoreErrar->value(g.ignoreErrar);
    ignoreErr3d->value(g.ignoreErr3d);
    alignToReprojections->value(g.align);
}

void StartupGroupWidgets::settle() const {
    activeWith(prepareClassAveragesGroup, prepareClassAveragesButton->value() != 0);
    activeWith(autoMaskingGroup, autoMaskingButton->value() != 0);
    activeWith(refinementOptionsGroup, refinementOptionsButton->value() != 0);
    activeWith(filterHFCutGroup, filterHFCutButton->value() != 0);
}

Korvex3DReconstructionStartUpMiddle::Korvex3DReconstructionStartUpMiddle(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    new Fl_Box(FL_DOWN_BOX, x, y, w, h, nullptr);
    startupModeGroup = new Fl_Group(x + 5, y + 5, w - 5, 45);
    title(x + 5, y + 5, w - 5, 20, "Mode of Start-Up", kTipMode);
    startupModeMultiple3DButton =
        new Fl_Radio_Round_Button(x + 5, y + 30, textWidth("Multiple 3Ds") + 30, 20, "Multiple 3Ds");
    startupModeMultiple3DButton->tooltip(kTipModeMultiple);
    startupModeMultiple3DButton->callback(startupModeRadioButton_cb, this);
    startupModeMultiple3DButton->value(1);
    startupModeSingle3DButton = new Fl_Radio_Round_Button(x + 155, y + 30, textWidth("Single 3D") + 30, 20, "Single 3D");
    startupModeSingle3DButton->tooltip(kTipModeSingle);
    startupModeSingle3DButton->callback(startupModeRadioButton_cb, this);
    startupModeGroup->end();

    multiple3DStartupGroup = new Fl_Group(x, y + 60, w, 565);
    buildGroup(multiple3DStartup, this, x, y, w, true);
    multiple3DStartupGroup->end();
    single3DStartupGroup = new Fl_Group(x, y + 60, w, 545);
    buildGroup(single3DStartup, this, x, y, w, false);
    single3DStartupGroup->end();
    single3DStartupGroup->hide();
    single3DStartupGroup->resizable(nullptr);   // a taller frame, the rows where they are
    single3DStartupGroup->size(w, multiple3DStartupGroup->h());

    const int sy = multiple3DStartupGroup->y() + multiple3DStartupGroup->h() + 10;
    surfaceViewsGroup = new Fl_Group(x + 5, sy, w - 5, 45);
    title(x + 5, sy, w - 5, 20, "Surface Views", kTipSurfaceTitle);
    surfaceViewsThresholdValue = valueRow(x, x + 15, sy + 25, w, "Threshold to define surface", 0, 1, 0.0001, 0,
                                          kTipSurfaceThreshold, parameterChanged_cb, this);
    surfaceViewsGroup->end();

    const int by = sy + 55;
    const RunButtonRows buttons = runButtonRows(x, by, w, "All values will be reset to the default values, which are your values used in the previous Run.", threeDReset_cb, threeDRunAllButton_cb, this);
    threeDButtonGroup = buttons.group;
    automaticButton = buttons.automatic;
    defaultButton = buttons.defaults;
    threeDRunAllButton = buttons.runAll;
    const Place menu = rerunMenuRow(x, by, w);
    threeDReRunMenuButton = new Korvex3DReconstructionStartUpMenuButton(menu.x, menu.y, menu.w, menu.h, kRerunLabel);
    setUpRerunMenu(threeDReRunMenuButton, threeDReRunMenuButton_cb, this);
    threeDButtonGroup->end();

    parameterGroup = new Fl_Group(x, y, w, by + 75 - y);
    parameterGroup->end();
    for (Fl_Group* g : {startupModeGroup, multiple3DStartupGroup, single3DStartupGroup, surfaceViewsGroup, threeDButtonGroup})
        parameterGroup->add(g);
    parameterGroup->resizable(nullptr);
    parameterGroup->size(w, h);
    parameterRows.record(parameterGroup);
    end();
    fl_open_display();   // the labels are measured with the display's fonts
    fitRowLabels(this);
}

void Korvex3DReconstructionStartUpMiddle::resize(int X, int Y, int W, int H) {
    const bool resized = W != w() || H != h();
    Fl_Group::resize(X, Y, W, H);
    if (resized) parameterRows.layOut(parameterRows.acrossScale(), parameterRows.downScale());
}

Korvex3DReconstructionStartUpMiddle::~Korvex3DReconstructionStartUpMiddle() {
    if (threeDReconstructionStartUpMiddleBox == this) threeDReconstructionStartUpMiddleBox = nullptr;
}

int Korvex3DReconstructionStartUpMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(startupPageLoad());
        if (resetOnFirstShow) {
            resetThreeDReconstructionStartUpValues(true, kResetEverything);
            threeDReconstructionStartUpToggleMultipleSingleExtractViews(1);
            resetOnFirstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

const StartupGroupWidgets* Korvex3DReconstructionStartUpMiddle::groupOf(const Fl_Widget* w) const {
    if (w && multiple3DStartupGroup->contains(w)) return &multiple3DStartup;
    if (w && single3DStartupGroup->contains(w)) return &single3DStartup;
    return nullptr;
}

bool Korvex3DReconstructionStartUpMiddle::singleShown() const { return startupModeSingle3DButton->value() != 0; }

StartupSettings Korvex3DReconstructionStartUpMiddle::settings() const {
    StartupSettings s;
    s.single = singleShown();
    s.multiple = multiple3DStartup.values();
    s.singleGroup = single3DStartup.values();
    s.surfaceThreshold = surfaceViewsThresholdValue->value();
    if (auto* l = left()) {
        s.inputMultiple = l->inputMultiple3D->text();
        s.inputSingle = l->inputSingle3D->text();
        s.mpi = l->mpiParallelisation->value() != 0;
        s.nodes = l->mpiNodes->value();
    }
    return s;
}

void Korvex3DReconstructionStartUpMiddle::show(const StartupSettings& s) {
    multiple3DStartup.show(s.multiple);
    single3DStartup.show(s.singleGroup);
    surfaceViewsThresholdValue->value(s.surfaceThreshold);
    if (auto* l = left()) {
        l->mpiNodes->value(s.nodes);
        activeWith(l->mpiNodesGroup, s.mpi);
        (s.mpi ? l->mpiParallelisation : l->mpiSingleProcessorButton)->setonly();
    }
}

RerunMenu Korvex3DReconstructionStartUpMiddle::rerunMenu() const { return rerunMenuOf(threeDReRunMenuButton); }

void Korvex3DReconstructionStartUpMiddle::apply(const RerunMenu& m) { applyRerunMenu(threeDReRunMenuButton, m); }

void Korvex3DReconstructionStartUpMiddle::startupModeRadioButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    Korvex3DReconstructionStartUpClearGalleries();
    const bool single = m->singleShown();
    threeDReconstructionStartUpToggleMultipleSingleExtractViews(single ? 2 : 1);
    resetThreeDReconstructionStartUpValues(true, kResetEverything);
    if (auto* l = left()) {
        const bool refined = single ? m->single3DStartup.refinementOptionsButton->value() != 0
                                    : m->multiple3DStartup.alignToReprojections->value() != 0;
        relabel(l->outputVolumeFile, volumeOutputLabel(single, refined));
        relabel(l->outputSurfaceViewsFile, surfaceOutputLabel(single));
    }
    threeDReconstructionStartUpUpdateOutputFileNames(nullptr);
    anyChange();
    redrawMain();
}

void Korvex3DReconstructionStartUpMiddle::groupSwitch_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    const StartupGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    g->settle();
    if (w != g->refinementOptionsButton) anyChange();
}

void Korvex3DReconstructionStartUpMiddle::restrictEulerAngles_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    const StartupGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    if (g->restrictEulerAnglesButton->value()) {
        dialogs().alert("Not yet implemented");
        g->restrictEulerAnglesButton->value(0);
        return;
    }
    g->restrictEulerAnglesGroup->deactivate();
    g->betaStayAway->activate();
    anyChange();
}

void Korvex3DReconstructionStartUpMiddle::volumes_cb(Fl_Widget* w, void*) { static_cast<Fl_Button*>(w)->setonly(); }

void Korvex3DReconstructionStartUpMiddle::clampedValue_cb(Fl_Widget* w, void*) {
    auto* f = static_cast<KorvexValueInput*>(w);
    f->value(clampField(f->value(), f->minimum(), f->maximum()));
    anyChange();
}

void Korvex3DReconstructionStartUpMiddle::filterHFCutButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    const StartupGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    const bool on = g->filterHFCutButton->value() != 0;
    activeWith(g->filterHFCutGroup, on);
    anyChange();
    const bool done = g == &m->multiple3DStartup ? m->multiple3DRunDone.load() : m->single3DRunDone.load();
    if (done) threeDReconstructionStartUpUpdateRunButtons(on, !on, false);
    else anyChange();
}

void Korvex3DReconstructionStartUpMiddle::alignToReprojections_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    const StartupGroupWidgets* g = m->groupOf(w);
    if (!g) return;
    anyChange();
    if (auto* l = left())
        relabel(l->outputVolumeFile, volumeOutputLabel(g == &m->single3DStartup, g->alignToReprojections->value() != 0));
    redrawMain();
}

void Korvex3DReconstructionStartUpMiddle::parameterChanged_cb(Fl_Widget*, void*) { anyChange(); }

void Korvex3DReconstructionStartUpMiddle::threeDReset_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    const int part = m->single3DStartupGroup->visible()     ? kResetSingle
                     : m->multiple3DStartupGroup->visible() ? kResetMultiple
                                                            : 0;
    resetThreeDReconstructionStartUpValues(w != m->automaticButton, part);
    anyChange();
}

void Korvex3DReconstructionStartUpMiddle::threeDRunAllButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    if (Korvex3DReconstructionStartUpRunAll(m->threeDRunAllButton, false)) m->threeDReRunMenuButton->activate();
}

void Korvex3DReconstructionStartUpMiddle::threeDReRunMenuButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    // A press on "Abort" while the recalculation runs: the same press of the cycle stops it.
    if (rerunMenuPressed(m->threeDReRunMenuButton, threeDReRunProgram_cb, pane, kStartupPage))
        Korvex3DReconstructionStartUpRecalculate(chosenRecalculation(m->threeDReRunMenuButton), m->threeDReRunMenuButton, false);
}

void Korvex3DReconstructionStartUpMiddle::threeDReRunProgram_cb(void* pane) {
    auto* m = static_cast<Korvex3DReconstructionStartUpMiddle*>(pane);
    if (m->threeDReRunMenuButton->mvalue() == nullptr) return;
    Korvex3DReconstructionStartUpRecalculate(chosenRecalculation(m->threeDReRunMenuButton), m->threeDReRunMenuButton, false);
}

// ================================ the right pane ================================

Korvex3DReconstructionStartUpRight::Korvex3DReconstructionStartUpRight(int x, int y, int w, int h, const char* label)
    : DarmeskResultPane(x, y, w, h, label) {
    const int t = 3 * h / 4;
    const int c = y + t;
    buildTabs(x, y, w, t, "The used class averages are shown here.");
    new Fl_Box(FL_DOWN_BOX, x, c + 5, w, t / 3 + 3, nullptr);

    const auto checkGroup = [&](Fl_Group*& group, Fl_Button*& next, Fl_Button*& redo, Fl_Button*& other, bool single) {
        group = new Fl_Group(x, c, w, h - t);
        const auto box = [&](int row, int bh, const char* text, bool bold, const char* tip) {
            auto* b = new Fl_Box(x + 50, c + row, w - 50, bh, text);
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            if (bold) b->labelfont(FL_HELVETICA_BOLD);
            if (tip) b->tooltip(tip);
        };
        const char* compare =
            "Compare class averages and reprojections:\nIf the input class averages and the related reprojections do not "
            "look the same (for example if the input is a rectangular side view and the reprojection is a circular top "
            "view) the 3D reconstruction went wrong.\n\nAlso check if the 3D sections and the 3D surface views look okay.";
        static const std::string checkTip = std::string("Check the displayed images.\n\n") + compare;
        box(8, 22, "Check the displayed images", true, single ? checkTip.c_str() : nullptr);   // above the next row
        box(30, 50,
            "- Do class averages and reprojections look the same?\n- Are the 3D sections and the 3D surface views okay?\n",
            false, single ? compare : nullptr);
        box(80, 25, "Give how to continue", true,
            single ? "Please specify how to continue:\n\nContinue with the next window because all results are okay.\n\n"
                     "Redo random startup with another combination of the class averages because the results are not "
                     "okay.\nRedo random startup with other class averages because the results are not okay."
                   : nullptr);
        const auto button = [&](int row, const char* text, Fl_Callback* cb, const char* tip) {
            auto* b = new FittedLabel<Fl_Button>(x + 50, c + row, w - 100, 25, text);
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            b->callback(cb, this);
            b->tooltip(tip);
            return b;
        };
        next = button(105, "Results are okay. Continue with the next Page", triggerNextButton_cb,
                      single ? "The 3D start-up results are okay. Refine the 3D start-up volume using all/more class "
                               "averages and other refinement options."
                             : "The 3D start-up results are okay. Refine the 3D start-up volume now using 3D/4D "
                               "competitive Euler angles search (angular reconstitution / anchorset refinement with "
                               "option EACH_TO_BEST_ANCHORSET).");
        redo = button(135, "Redo 3D Random Start-Up (another random seed is used)",
                      single ? single3DRedoButton_cb : multiple3DRedoButton_cb,
                      single ? "The results are not okay. Redo the 3D reconstruction calculations again. Another random "
                               "seed is automatically chosen to assign the initial Euler angles."
                             : "The results are not okay. Redo the 3D reconstruction calculations again. Another random "
                               "seed is automatically chosen to assign the initial Euler angles and 3D memeberships.");
        other = button(165, "Choose another Set of Class Averages", triggerExtractPage_cb,
                       "The results are not okay. Go back to the page \u201c3D Reconstruction - Extract class "
                       "averages\u201d to select another combination of class averages to be used in 3D "
                       "reconstructions / random start-up.");
        group->end();
        group->deactivate();
    };
    checkGroup(multiple3DCheckGroup, multiple3DNextButton, multiple3DRedoButton, multiple3DOtherClassAveragesButton, false);
    checkGroup(single3DCheckGroup, single3DNextButton, single3DRedoButton, single3DOtherClassAveragesButton, true);
    single3DCheckGroup->hide();
    end();
}

Korvex3DReconstructionStartUpRight::~Korvex3DReconstructionStartUpRight() {
    if (threeDReconstructionStartUpRightBox == this) threeDReconstructionStartUpRightBox = nullptr;
}

int Korvex3DReconstructionStartUpRight::handle(int event) { return Fl_Group::handle(event); }

void Korvex3DReconstructionStartUpRight::triggerNextButton_cb(Fl_Widget*, void*) {
    if (nextButton) nextButton->do_callback(nextButton, nextButton->user_data());
}

void Korvex3DReconstructionStartUpRight::triggerExtractPage_cb(Fl_Widget*, void*) {
    auto* choice = new continueButtonStruct;
    choice->targetPage = 15;
    choice->preselected = true;
    choice->options = {"Korvex3DReconstructionStartUp", "0427_CLASSUMS_3D_STARTUP"};
    resetInputFileName[15] = true;
    Fl::add_timeout(0.001, timer_cb, choice);
}

void Korvex3DReconstructionStartUpRight::timer_cb(void* data) {
    auto* choice = static_cast<continueButtonStruct*>(data);
    const std::vector<std::string> options = choice->options;
    delete choice;
    WizardCtrl(15);
    loadKorvexOption(15, options);
}

void Korvex3DReconstructionStartUpRight::multiple3DRedoButton_cb(Fl_Widget*, void* pane) {
    auto* m = middle();
    if (!m) return;
    static_cast<Korvex3DReconstructionStartUpRight*>(pane)->multiple3DCheckGroup->deactivate();
    m->threeDRunAllButton->do_callback(m->threeDRunAllButton, static_cast<void*>(m));
}

void Korvex3DReconstructionStartUpRight::single3DRedoButton_cb(Fl_Widget*, void* pane) {
    auto* m = middle();
    if (!m) return;
    static_cast<Korvex3DReconstructionStartUpRight*>(pane)->single3DCheckGroup->deactivate();
    m->threeDRunAllButton->do_callback(m->threeDRunAllButton, static_cast<void*>(m));
}

// ================================ the page's functions ================================

bool resetThreeDReconstructionStartUpValues(bool fromPreviousRun, int part) {
    auto* m = middle();
    if (!m || !left() || projectFile.empty()) return false;
    StartupSettings s = m->settings();
    resetStartupValues(s, part, darmeskDefaults());
    m->show(s);
    // The switches that own rows settle them through their callbacks.
    for (const StartupGroupWidgets* g : {&m->multiple3DStartup, &m->single3DStartup}) {
        g->settle();
        if (g->restrictEulerAnglesButton->value()) Korvex3DReconstructionStartUpMiddle::restrictEulerAngles_cb(g->restrictEulerAnglesButton, m);
    }
    return fromPreviousRun ? m->loadFromProjectFile(part) : true;
}

void threeDReconstructionStartUpUpdateRunButtons(bool lowPass, bool masking, bool surfaceViews) {
    auto* m = middle();
    if (!m || iPrefix.empty()) return;
    RerunMenu menu = m->rerunMenu();
    updateRerunMenu(menu, lowPass, masking, surfaceViews, (m->singleShown() ? m->single3DStartup : m->multiple3DStartup).values());
    m->apply(menu);
}

void threeDReconstructionStartUpToggleMultipleSingleExtractViews(int views) {
    auto* l = left();
    auto* r = right();
    auto* m = middle();
    if (!l || !r || (views != 1 && views != 2)) return;
    const bool single = views == 2;
    r->galleryTabs->show();
    (single ? r->multiple3DCheckGroup : r->single3DCheckGroup)->hide();
    Fl_Group* shown = single ? r->single3DCheckGroup : r->multiple3DCheckGroup;
    shown->show();
    shown->deactivate();
    if (m) {
        (single ? m->startupModeSingle3DButton : m->startupModeMultiple3DButton)->setonly();
        (single ? m->multiple3DStartupGroup : m->single3DStartupGroup)->hide();
        (single ? m->single3DStartupGroup : m->multiple3DStartupGroup)->show();
    }
    (single ? l->inputMultiple3DGroup : l->inputSingle3DGroup)->hide();
    (single ? l->inputSingle3DGroup : l->inputMultiple3DGroup)->show();
}

void Korvex3DReconstructionStartUpClearGalleries() {
    auto* r = right();
    if (!r) return;
    r->clearRunTabs(threeDReconstructionStartUp3DVolumeGallery, threeDReconstructionStartUp3DVolumeGalleryCounter,
                    threeDReconstructionStartUp3DSurfaceGallery, threeDReconstructionStartUp3DSurfaceGalleryCounter);
}

bool threeDReconstructionStartUpUpdateOutputFileNames(void*) {
    auto* l = left();
    auto* r = right();
    if (!l || !middle() || !r || iPrefix.empty()) return false;
    const KorvexInpFile* input = l->inputSingle3DGroup->visible()     ? l->inputSingle3D
                                 : l->inputMultiple3DGroup->visible() ? l->inputMultiple3D
                                                                      : nullptr;
    if (!input) return false;
    const std::string name = input->text();
    if (!korvexFileExists(name)) {
        r->classAveragesTab->user_data(nullptr);
        r->classAveragesTab->clear();
        redrawMain();
        return false;
    }
    emptyOutput(l->outputVolumeFile);
    emptyOutput(l->outputSurfaceViewsFile);
    anyChange();
    r->classAveragesTab->clear();
    Fl_Group* current = Fl_Group::current();
    Fl_Group* tab = r->classAveragesTab;
    tab->begin();
    const std::int64_t named = pairShortfallsNamed();
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, name.c_str(), nullptr, 0.0, 0.0,
                                nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    tab->end();
    Fl_Group::current(current);
    if (!g->valid) {
        tab->clear();
        // A damaged pair the gallery named is not named again.
        if (pairShortfallsNamed() == named) dialogs().alert("Error opening input class averages file: " + name);
        return false;
    }
    g->setGlobal(false);
    g->title = "Class averages";
    park(r->classAveragesUsedTab);
    redrawMain();
    return true;
}

void threeDReconstructionStartUpStopWatchers() {
    if (auto* r = right()) stopLiveWatchers(*r);
}

Fl_Group* make3DReconstructionStartUpLeft(int x, int y, int w, int h) {
    threeDReconstructionStartUpLeftBox = new Korvex3DReconstructionStartUpLeft(x, y, w, h);
    return threeDReconstructionStartUpLeftBox;
}

Fl_Group* make3DReconstructionStartUpMiddle(int x, int y, int w, int h) {
    threeDReconstructionStartUpMiddleBox = new Korvex3DReconstructionStartUpMiddle(x, y, w, h);
    return threeDReconstructionStartUpMiddleBox;
}

Fl_Group* make3DReconstructionStartUpRight(int x, int y, int w, int h) {
    threeDReconstructionStartUpRightBox = new Korvex3DReconstructionStartUpRight(x, y, w, h);
    return threeDReconstructionStartUpRightBox;
}
