#include "pages/picking/modulation_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "pages/common/brenvik_struct.h"
#include "pages/common/header_store.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/common/tolvane_struct.h"
#include "pages/picking/modulation_run.h"
#include "pages/picking/modulation_state.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

KorvexPickParticlesLeft* pickParticlesLeftBox = nullptr;
KorvexPickParticlesMiddle* pickParticlesMiddleBox = nullptr;
KorvexPickParticlesRight* pickParticlesRightBox = nullptr;

namespace {

using L = KorvexPickParticlesLeft;
using M = KorvexPickParticlesMiddle;
using R = KorvexPickParticlesRight;

const char* const kInputTip =
    "The selected input micrograph is shown here.\n\nYou can toggle between the 'Input micrograph' and the "
    "'Modulation image' to to check the particles search.\n\nUse 'Location' to display another micrograph.";
const char* const kModulationTip =
    "The modulation image of the selected input micrograph is shown here.\n\nYou can toggle between the 'Input "
    "micrograph' and the 'Modulation image' to check the particles search.\n\nUse 'Location' to display another "
    "micrograph.";
const char* const kAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";
const char* const kPixel = "Pixel";

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

void setActive(Fl_Widget* w, bool on) {
    if (w == nullptr) return;
    if (on) w->activate();
    else w->deactivate();
}

void clearOutput() {
    if (outputDisplay[kModulationPage] != nullptr) outputDisplay[kModulationPage]->clear();
}

void alert(const std::string& text) { dialogs().alert(text); }

// A labelled value field with "Pixel" on its right.
KorvexValueInput* sizeRow(int x, int y, int w, const char* text, Fl_Callback* cb, void* data) {
    paneText(x, y, w - 130, 25, text);
    auto* v = new KorvexValueInput(x + w - 125, y, 70, 25);
    v->range(0, 100000);
    v->step(1);
    v->value(0);
    v->previousValue(0);
    if (cb != nullptr) v->callback(cb, data);
    paneText(x + w - 50, y, 50, 25, kPixel);
    return v;
}

KorvexOutFile* outFile(int x, int& y, int w, const char* text) {
    paneText(x, y, w, 25, text);
    auto* f = new KorvexOutFile(x, y + 25, w, 25);
    y += 55;
    return f;
}

void setSpinner(Fl_Spinner* s, const PickSpinner& v) {
    s->range(v.minimum, v.maximum);
    s->value(v.value);
}

PickSpinner spinnerOf(const Fl_Spinner* s) { return {s->minimum(), s->maximum(), s->value()}; }

// The header words of the input's first record; none without a record.
std::optional<ModulationHeader> inputHeader(KorvexInpFile* field) {
    const imFile* record = field != nullptr ? inputFieldHeader(*field) : nullptr;
    if (record == nullptr || !record->valid) return std::nullopt;
    const imFile& f = *record;
    return ModulationHeader{headerInt(f, 1, 2), headerInt(f, 1, 75), headerInt(f, 1, 76), headerInt(f, 1, 77),
                            headerInt(f, 1, 78)};
}

// A display of `name` filling a tab; null when the pair is missing (alerted).
KorvexDisplay* tabDisplay(Fl_Group* tab, const std::string& name, int first, int last, int offset, const char* tip) {
    KorvexDisplay* d = pickParticlesRightBox->displayIn(tab, name, first, last, offset, tip);
    if (d == nullptr) alert("Error opening file: " + name);
    return d;
}

// A gallery of a stack in a tab, its tile labels yellow and bold, shown from location 1.
KorvexGallery* tabGallery(Fl_Group* tab, const std::string& name) {
    KorvexGallery* g = pickParticlesRightBox->galleryIn(tab, name);
    g->tileLabelColour = 95;
    g->tileLabelFont = FL_BOLD;
    g->location(1);
    return g;
}

void markDisplay(KorvexDisplay* d, const std::string& peaks, int location, int box, bool cross) {
    R::boxPeaks(d, peaks, location, box, cross);
}

bool showMarkers(Fl_Group* tab, const std::string& peaks, int location, int box, bool cross) {
    KorvexDisplay* d = R::displayOf(tab);
    if (d == nullptr) return false;
    markDisplay(d, peaks, location, box, cross);
    return true;
}

void markBothViews(R* r, const std::string& peaks, int location, int box) {
    if (!showMarkers(r->inputMicrographTab, peaks, location, box, true)) alert("Error displaying micrograph markers");
    if (!showMarkers(r->modulationImageTab, peaks, location, box, true))
        alert("Error displaying modulation image markers");
}

// The marker location of the extraction and polishing views.
int markerLocation() {
    if (pickParticlesMiddleBox == nullptr) return 1;
    const LocationRange r = pickParticlesMiddleBox->findParticles();
    return r.mode == 0 ? 1 : r.first;
}

void selectTab(R* r, Fl_Group* tab) {
    r->tabs->value(tab);
    R::displayTabs_cb(r->tabs, r);
}

}  // namespace

// ================================ the left pane ================================

KorvexPickParticlesLeft::KorvexPickParticlesLeft(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    specialFunctionBox = hiddenBox(x, Y, specialFunction_cb, this);
    paneTitle(x, Y + 5, w, 25, "Input micrograph file");
    inputMicrographFile = new KorvexInpFile(x, Y + 30, w - 110, true, false, false);
    inputMicrographFile->notifyWidget = specialFunctionBox;
    inputMicrographFile->emptyTarget = specialFunctionBox;   // an emptied field clears the parameters
    inputMicrographFileButton = new Fl_Button(x + w - 100, Y + 30, 100, 25, "Browse file");
    inputMicrographFileButton->callback(inputMicrographFileButton_cb, this);
    int y = Y + 85;
    outputModulationImages = outFile(x, y, w, "Output file with modulation images");
    outputAllParticles = outFile(x, y, w, "Output file with all particles found");
    outputGoodParticles = outFile(x, y, w, "Output file with 'good' particles");
    outputFinalParticles = outFile(x, y, w, "Output file with final particles");
    mpiGroup = new Fl_Group(x, y, w, 60);
    paneTitle(x, y, w / 2, 25, "Run in parallel mode");
    mpiParallelisation = paneRadio(x, y + 30, 60, "Yes", parallelRadioButton_cb, this);
    mpiSingleProcessor = paneRadio(x + 70, y + 30, 60, "No", parallelRadioButton_cb, this);
    mpiSingleProcessor->setonly();
    paneText(x + w - 210, y + 30, 130, 25, "Number of nodes:");
    mpiNodes = wholeSpinner(x + w - 75, y + 30, 75, 3, 9999, 3);
    mpiNodes->tooltip("Please specify the number of processors to be used.\nNote that one process is only doing "
                      "input/output. So if two nodes are available give a 3.");
    mpiNodes->deactivate();
    mpiGroup->end();
    end();

    KorvexOptionFields& o = korvexOptionFields(kModulationPage);
    o.setInput = [this](int field, const std::string& value) {
        if (field == 0) inputMicrographFile->text(value);
    };
    o.inputText = [this](int field) { return field == 0 ? inputMicrographFile->text() : std::string(); };
}

KorvexPickParticlesLeft::~KorvexPickParticlesLeft() {
    if (pickParticlesLeftBox == this) {
        pickParticlesLeftBox = nullptr;
        korvexOptionFields(kModulationPage) = KorvexOptionFields{};
    }
}

int KorvexPickParticlesLeft::handle(int event) {
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kModulationPage) return Fl_Group::handle(event);
    if (takeInputReset(kModulationPage)) inputMicrographFile->text("");
    if (iPrefix.empty()) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    if (inputMicrographFile->text().empty() && !projectFile.empty()) {
        std::vector<std::string> presets = modulationInputPresetKeys();
        presets.push_back("0110_MICROGRAPH_PREPARED");
        const ProjectKeys keys(projectFile, presets);
        for (const std::string& key : modulationInputPresetKeys()) {
            const std::string& v = keys[key];
            if (!v.empty() && korvexFileExists(v)) {
                inputMicrographFile->text(v);
                break;
            }
        }
        if (inputMicrographFile->text().empty()) {
            const std::string& prepared = keys["0110_MICROGRAPH_PREPARED"];
            if (!prepared.empty() && korvexFileExists(prepared)) {
                const ReadHeader h(prepared, 1);
                if (h.file == nullptr || !h.file->valid || !h.file->headerWords) {
                    alert("Error reading KORVEX header file: " + prepared);
                    return 0;
                }
                if (headerInt(*h.file, 1, 74) <= 1) inputMicrographFile->text(prepared);
            }
        }
    }
    return 1;
}

void KorvexPickParticlesLeft::specialFunction_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    const std::string name = l->inputMicrographFile->text();
    if (!name.empty() && korvexFileExists(name) && !inputHeader(l->inputMicrographFile))
        alert("Error reading KORVEX header file: " + name);
    KorvexPickParticlesGetObjectParamtersFromHeader();
    KorvexPickParticlesShowInputMicrographFile();
}

void KorvexPickParticlesLeft::inputMicrographFileButton_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    if (chooser.count > 0 && !chooser.name.empty()) l->inputMicrographFile->text(chooser.name);
}

void KorvexPickParticlesLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    const bool on = button == l->mpiParallelisation;
    (on ? l->mpiParallelisation : l->mpiSingleProcessor)->setonly();
    setActive(l->mpiNodes, on);
}

// ================================ the middle pane ================================

KorvexPickParticlesMiddle::KorvexPickParticlesMiddle(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 10, w = W - 20;
    wizardBox = hiddenBox(x, Y, wizardBox_cb, this);
    auto* mode = new Fl_Group(x, Y + 5, w, 55);
    paneTitle(x, Y + 5, 195, 25, "Mode of picking");   // ends before the third mode's two lines
    pickingModeButton_1 = paneRadio(x, Y + 30, 100, "Modulation", pickingModeRadioButton_cb, this);
    pickingModeButton_2 = paneRadio(x + 105, Y + 30, 90, "Interactive", pickingModeRadioButton_cb, this);
    pickingModeButton_3 = paneRadio(x + 200, Y + 22, w - 200, "Correlation\nwith References", pickingModeRadioButton_cb, this);
    pickingModeButton_3->size(w - 200, 40);
    pickingModeButton_1->setonly();
    mode->end();
    paneTitle(x, Y + 68, w, 25, "Object parameters used for picking");
    lowerSizeValue = sizeRow(x, Y + 95, w, "Typical lower size", lowerSizeValue_cb, this);
    upperSizeValue = sizeRow(x, Y + 123, w, "Typical upper size", upperSizeValue_cb, this);
    paneText(x, Y + 151, w - 130, 40, "Expected number of\nparticles per micrograph");
    expectedParticles = wholeSpinner(x + w - 125, Y + 158, 70, 1, 100000, 50);
    boxSizeValue = sizeRow(x, Y + 196, w, "Box size of particle", nullptr, nullptr);

    auto* find = new Fl_Group(x, Y + 228, w, 135);
    paneTitle(x, Y + 228, w, 25, "Find particles");
    findParticlesButton_1 = paneRadio(x, Y + 253, w - 90, "Test run on location number", findParticles_cb, this);
    locParticles_1 = wholeSpinner(x + w - 80, Y + 253, 80, 1, 2147483647, 1);
    findParticlesButton_2 = paneRadio(x, Y + 281, w, "Run for location numbers", findParticles_cb, this);
    locParticles_21 = wholeSpinner(x + w - 170, Y + 307, 70, 1, 2147483646, 1);
    locParticles_21->callback(locations_ctrl_cb, this);
    paneText(x + w - 97, Y + 307, 20, 25, "to");
    locParticles_22 = wholeSpinner(x + w - 70, Y + 307, 70, 2, 2147483647, 2);
    locParticles_22->callback(locations_ctrl_cb, this);
    findParticlesButton_3 = paneRadio(x, Y + 335, w, "Run for all micrographs", findParticles_cb, this);
    findParticlesButton_1->setonly();
    find->end();
    automaticButton = new Fl_Button(x, Y + H - 70, w / 2 - 5, 25, "Automatic");
    automaticButton->tooltip(kAutomaticTip);
    automaticButton->callback(resetPickParticlesAutoValues_cb, this);
    defaultButton = new Fl_Button(x + w / 2 + 5, Y + H - 70, w / 2 - 5, 25, "Default");
    defaultButton->tooltip(kDefaultTip);
    defaultButton->callback(resetPickParticlesDefaultValues_cb, this);
    findParticlesButton = new Fl_Button(x, Y + H - 38, w, 25, "Find Particles");
    findParticlesButton->callback(findParticlesButton_cb, this);
    end();
}

KorvexPickParticlesMiddle::~KorvexPickParticlesMiddle() {
    if (pickParticlesMiddleBox == this) pickParticlesMiddleBox = nullptr;
}

int KorvexPickParticlesMiddle::handle(int event) {
    if (event != FL_SHOW || !currentPageShown() || WizardChild != kModulationPage) return Fl_Group::handle(event);
    Fl_Group::handle(event);
    bindPageLoad(modulationPageLoad());
    if (firstShow) {
        pickingModeButton_1->setonly();
        findParticles_cb(nullptr, this);
        firstShow = false;
    }
    return 1;
}

LocationRange KorvexPickParticlesMiddle::findParticles() const {
    ModulationSettings s;
    s.findMode = findParticlesButton_1->value() ? 1 : findParticlesButton_2->value() ? 2 : 3;
    s.locParticles_1.value = locParticles_1->value();
    s.locParticles_21.value = locParticles_21->value();
    s.locParticles_22.value = locParticles_22->value();
    return modulationLocations(s);
}

void KorvexPickParticlesMiddle::lowerSizeValue_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    setActive(m->findParticlesButton, m->lowerSizeValue->value() != 0 || m->upperSizeValue->value() != 0);
}

void KorvexPickParticlesMiddle::upperSizeValue_cb(Fl_Widget* w, void* middle) { lowerSizeValue_cb(w, middle); }

void KorvexPickParticlesMiddle::findParticles_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    if (pickParticlesLeftBox != nullptr) setActive(pickParticlesLeftBox->mpiGroup, m->findParticlesButton_1->value() == 0);
    if (m->findParticlesButton_3->value() == 0) KorvexPickParticlesDeactivateExtractParticlesGroup();
}

void KorvexPickParticlesMiddle::locations_ctrl_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    m->findParticlesButton_2->setonly();
    if (m->locParticles_21->value() > m->locParticles_22->value()) m->locParticles_21->value(m->locParticles_22->value());
}

void KorvexPickParticlesMiddle::pickingModeRadioButton_cb(Fl_Widget* button, void* middle) {
    auto* m = static_cast<M*>(middle);
    m->pickingModeButton_1->setonly();
    if (button != m->pickingModeButton_2 && button != m->pickingModeButton_3) return;
    int target = WizardChild;
    std::pair<std::string, std::string> handOver;
    if (button == m->pickingModeButton_2) {
        const std::string input = pickParticlesLeftBox ? pickParticlesLeftBox->inputMicrographFile->text() : "";
        handOver = {"0231_PICK_INTERACTIVE_MICROGRAPH", korvexFileExists(input) ? input : "NONE"};
        target = WizardChild + 1;
    } else {
        handOver = {"0270_PICK_REFERENCE_TYPE", "NONE"};
        target = WizardChild + 3;
    }
    if (!projectFile.empty()) writeProjectFileEntries(projectFile, {handOver}, "");
    if (target >= 0 && target < static_cast<int>(resetInputFileName.size())) resetInputFileName.set(target);
    WizardCtrl(target);
}

void KorvexPickParticlesMiddle::resetPickParticlesAutoValues_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    KorvexPickParticlesResetValues(false);
    if (m->lowerSizeValue->value() == 0 || m->upperSizeValue->value() == 0)
        alert("**ERROR: Particle size not specified in headers.\nPlease set 'Object parameters used for picking'.");
}

void KorvexPickParticlesMiddle::resetPickParticlesDefaultValues_cb(Fl_Widget*, void*) { KorvexPickParticlesResetValues(true); }

void KorvexPickParticlesMiddle::findParticlesButton_cb(Fl_Widget* button, void*) { KorvexPickParticlesRun(button, false); }

void KorvexPickParticlesMiddle::wizardBox_cb(Fl_Widget*, void*) {
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
    WizardCtrl(10);
}

void KorvexPickParticlesGetObjectParamtersFromHeader() {
    M* m = pickParticlesMiddleBox;
    L* l = pickParticlesLeftBox;
    if (m == nullptr) return;
    ModulationSettings s = modulationPageSettings();
    const bool empty = l == nullptr || l->inputMicrographFile->text().empty();
    modulationFromHeader(s, empty ? std::nullopt : inputHeader(l->inputMicrographFile));
    m->lowerSizeValue->value(s.lowerSize);
    m->upperSizeValue->value(s.upperSize);
    m->boxSizeValue->value(s.boxSize);
    for (KorvexValueInput* v : {m->lowerSizeValue, m->upperSizeValue, m->boxSizeValue}) v->previousValue(v->value());
    m->PLowSize = s.PLowSize;
    m->PUpSize = s.PUpSize;
    m->PickEdgeX = s.PickEdgeX;
    m->PickEdgeY = s.PickEdgeY;
    setSpinner(m->locParticles_1, s.locParticles_1);
    setSpinner(m->locParticles_21, s.locParticles_21);
    setSpinner(m->locParticles_22, s.locParticles_22);
}

void KorvexPickParticlesResetValues(bool fromProjectFile) {
    L* l = pickParticlesLeftBox;
    M* m = pickParticlesMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty()) return;
    bool automatic = !fromProjectFile;
    if (fromProjectFile && !projectFile.empty()) automatic = !m->loadFromProjectFile(true);
    if (automatic) {
        l->mpiNodes->value(3);
        l->mpiNodes->deactivate();
        l->mpiSingleProcessor->setonly();
        m->expectedParticles->value(ostenmarValues().N_PARTICLES_WANTED);
        KorvexPickParticlesGetObjectParamtersFromHeader();
        m->findParticlesButton_1->setonly();
    }
    R* r = pickParticlesRightBox;
    if (r == nullptr) return;
    const TolvaneStruct& t = tolvaneValues();
    const std::pair<Fl_Check_Button*, const std::string*> checks[] = {
        {r->extractParticlesOption_2, &t.USE_SIGMA_P},
        {r->extractParticlesOption_3, &t.USE_DENSMINMAX_P},
        {r->extractParticlesOption_1, &t.USE_CCC}};
    for (auto [b, preset] : checks) {
        b->value(tolvaneCheckOn(*preset) ? 1 : 0);
        R::extractParticles_cb(b, r);
    }
    r->extractParticlesSigma->value(t.SELECT_USE_SIGMA);
    r->extractParticlesSigma->previousValue(t.SELECT_USE_SIGMA);
}

void KorvexPickParticlesShowInputMicrographFile() {
    L* l = pickParticlesLeftBox;
    R* r = pickParticlesRightBox;
    if (l == nullptr || r == nullptr || iPrefix.empty()) return;
    emptyTab(r->inputMicrographTab);
    const std::string name = l->inputMicrographFile->text();
    if (korvexFileExists(name)) tabDisplay(r->inputMicrographTab, name, 0, 0, 0, kInputTip);
    redrawMain();
}

void KorvexPickParticleseAddHandlerToWizard() {
    if (pickParticlesMiddleBox == nullptr) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = pickParticlesMiddleBox->wizardBox;
}

ModulationSettings modulationPageSettings() {
    ModulationSettings s;
    const L* l = pickParticlesLeftBox;
    const M* m = pickParticlesMiddleBox;
    if (l != nullptr) {
        s.input = l->inputMicrographFile->text();
        s.leftPaneVisible = l->visible() != 0;
        s.mpiGroupActive = l->mpiGroup->active() != 0;
        s.mpiParallelisation = l->mpiParallelisation->value() != 0;
        s.mpiNodes = l->mpiNodes->value();
    }
    if (m != nullptr) {
        s.pickingMode = m->pickingModeButton_2->value() ? 2 : m->pickingModeButton_3->value() ? 3 : 1;
        s.lowerSize = m->lowerSizeValue->value();
        s.upperSize = m->upperSizeValue->value();
        s.boxSize = m->boxSizeValue->value();
        s.PLowSize = m->PLowSize;
        s.PUpSize = m->PUpSize;
        s.PickEdgeX = m->PickEdgeX;
        s.PickEdgeY = m->PickEdgeY;
        s.expectedParticles = m->expectedParticles->value();
        s.findMode = m->findParticlesButton_1->value() ? 1 : m->findParticlesButton_2->value() ? 2 : 3;
        s.locParticles_1 = spinnerOf(m->locParticles_1);
        s.locParticles_21 = spinnerOf(m->locParticles_21);
        s.locParticles_22 = spinnerOf(m->locParticles_22);
    }
    return s;
}

// ================================ the result pane ================================

KorvexPickParticlesRight::KorvexPickParticlesRight(int X, int Y, int W, int H, const char* text, const PickingColumn& c,
                                                   const PickingPaneStyle& st)
    : Fl_Group(X, Y, W, H, text), column(c), style(st) {
    const int tabsH = H * 2 / 3;
    if (style.holdBack) {
        holder = new Fl_Group(X, Y, W, tabsH);
        holder->end();
        holder->hide();
    }
    tabs = new Fl_Tabs(X, Y, W, tabsH);
    tabs->box(FL_DOWN_BOX);
    tabs->selection_color(FL_WHITE);
    tabs->callback(displayTabs_cb, this);
    {
        int x = 0, y = 0, w = 0, h = 0;
        tabs->client_area(x, y, w, h);
        for (const std::string& t : style.viewTabs) {
            viewTabs.push_back(new Fl_Group(x, y, w, h));
            viewTabs.back()->copy_label(t.c_str());
            viewTabs.back()->end();
        }
        extractedParticlesTab = new Fl_Group(x, y, w, h, "Extracted particles");
        extractedParticlesTab->end();
        finalParticlesTab = new Fl_Group(x, y, w, h, "Final particles");
        finalParticlesTab->end();
        extractedParticlesTab->tooltip("The extracted particles are shown here.");
        finalParticlesTab->tooltip("The final particles are shown here.");
        inputMicrographTab = viewTabs.empty() ? nullptr : viewTabs[0];
        modulationImageTab = viewTabs.size() > 1 ? viewTabs[1] : nullptr;
        if (inputMicrographTab != nullptr) inputMicrographTab->labelfont(FL_BOLD);
    }
    tabs->end();

    const int gy = Y + tabsH + 5, gw = W / 2 - 5, gh = H / 3 - 5;
    const int buttonY = Y + H - style.buttonsUp;
    extractGroup = new Fl_Group(X, gy, gw, gh);
    extractGroup->box(FL_DOWN_BOX);
    const int ex = X + 10;
    // The texts of the heading and of "Ignore particles which show" have the rows' room above and
    // below them at the large font in the small window too, where a row is a fifth lower.
    paneTitle(ex, gy + 3, gw - 20, 25, "Extract particles", "Extract the found particles. Each particle will be stored in its own location of the output stacked image file.");
    extractParticlesButton_1 = paneRadio(ex, gy + 30, gw - 20, "Use all", extractParticlesRadioButton_cb, this,
                                     "Extract all images as found in 'Find Particles'.");
    extractParticlesButton_2 = paneRadio(ex, gy + 52, gw - 20, "Use 'good' particles only", extractParticlesRadioButton_cb, this,
                                     "Before extracting particles remove same 'bad' images according to the criteria to be "
                                     "specified below.");
    extractParticlesButton_2->setonly();
    // The two radios 22 pixels apart, as the check buttons below: of one height they do not lie
    // over each other.
    for (Fl_Round_Button* b : {extractParticlesButton_1, extractParticlesButton_2}) b->size(b->w(), 22);
    const int ifY = gy + 149 + style.minMaxHeight + 1;
    ignoreGroup = new Fl_Group(ex + 10, gy + 74, gw - 25, ifY + 34 - (gy + 74));
    paneText(ex + 10, gy + 75, gw - 25, 29, "Ignore particles which show");
    const TolvaneStruct& t = tolvaneValues();
    const auto check = [&](int y, int h, const char* text, bool on) {
        auto* b = new Fl_Check_Button(ex + 10, y, gw - 25, h);
        b->copy_label(text);
        b->value(on ? 1 : 0);
        b->callback(extractParticles_cb, this);
        return b;
    };
    extractParticlesOption_1 = check(gy + 105, 22, "too small peak height", tolvaneCheckOn(t.USE_CCC));
    extractParticlesOption_2 = check(gy + 127, 22, "too extreme sigma of densities", tolvaneCheckOn(t.USE_SIGMA_P));
    extractParticlesOption_3 = check(gy + 149, style.minMaxHeight, style.minMaxLabel.c_str(), tolvaneCheckOn(t.USE_DENSMINMAX_P));
    ignoreIfGroup = new Fl_Group(ex + 10, ifY, gw - 25, 32);
    ignoreIfGroup->tooltip(
        "An image will only be defined as a 'good' image if the parameters chosen above are within a certain range.\n\n"
        "This range is the range around the mean (average) of the header values plus/minus 'N'-times sigma.\n\n"
        "Please specify 'N' here. Note that 'N' can be a decimal.");
    paneText(ex + 10, ifY + 3, 60, 25, "Ignore if");
    extractParticlesSigma = new KorvexValueInput(ex + 75, ifY + 3, 30, 25);
    extractParticlesSigma->range(0.0001, std::numeric_limits<double>::max());
    extractParticlesSigma->value(t.SELECT_USE_SIGMA);
    extractParticlesSigma->previousValue(t.SELECT_USE_SIGMA);
    paneText(ex + 110, ifY, gw - 140, 32, "times sigma away\nfrom mean value");
    ignoreIfGroup->end();
    setActive(ignoreIfGroup, extractParticlesOption_2->value() || extractParticlesOption_3->value());
    ignoreGroup->end();
    extractParticlesButton = new Fl_Button(X + style.extractLeft, buttonY, 150, 25, "Extract Particles");
    extractParticlesButton->tooltip("Extract the particles which will be stored in the stacked output image file.");
    extractParticlesButton->callback(extractParticlesButton_cb, this);
    extractGroup->end();
    extractGroup->deactivate();

    const int px = X + W / 2 + 5;
    polishGroup = new Fl_Group(px, gy, gw, gh);
    polishGroup->box(FL_DOWN_BOX);
    paneTitle(px + 10, gy + 5, gw - 20, 25, "Further polishing");
    paneText(px + 10, gy + 30, gw - 20, 40, nullptr)->copy_label(style.polishHint.c_str());
    paneTitle(px + 10, gy + 78, gw - 20, 25, "Remove 'bad' particle images");
    paneText(px + 10, gy + 106, gw - style.spinnerInset - 20, 25, "before location number");
    furtherPolishingFirstImages = wholeSpinner(px + gw - style.spinnerInset, gy + 106, 70, 1, 100, 1);
    paneText(px + 10, gy + 136, gw - style.spinnerInset - 20, 25, "after location number");
    furtherPolishingLastImages = wholeSpinner(px + gw - style.spinnerInset, gy + 136, 70, 2, 100, 2);
    useAllButton = new Fl_Button(px + style.useAllLeft, buttonY, style.useAllWidth, 25, "Use all");
    useAllButton->callback(useAllParticlesButton_cb, this);
    removeParticlesButton = new Fl_Button(px + style.useAllLeft + style.useAllWidth + 10, buttonY, 150, 25, "Remove Particles");
    removeParticlesButton->callback(removeParticlesButton_cb, this);
    polishGroup->end();
    polishGroup->deactivate();
    end();
    if (holder != nullptr) {
        for (std::size_t i = 1; i < viewTabs.size(); ++i) holder->add(viewTabs[i]);
        holder->add(extractedParticlesTab);
        holder->add(finalParticlesTab);
        if (inputMicrographTab != nullptr) tabs->value(inputMicrographTab);
    }
}

bool KorvexPickParticlesRight::tabShown(const Fl_Group* tab) const {
    return tab != nullptr && tab->parent() == tabs;
}

void KorvexPickParticlesRight::showTab(Fl_Group* tab, bool show, int position) {
    if (tab == nullptr || holder == nullptr || tabShown(tab) == show) return;
    if (show) {
        tabs->insert(*tab, std::clamp(position, 0, tabs->children()));
        tab->hide();
        tab->labelfont(FL_HELVETICA);
        boldShownTab(tabs);   // the longer row keeps inside the pane
    } else {
        const bool selected = tabs->value() == tab;
        holder->add(tab);
        if (selected && tabs->children() > 0) tabs->value(tabs->child(0));
        boldShownTab(tabs);   // the shorter row takes its labels' size back
    }
    tabs->redraw();
}

KorvexDisplay* KorvexPickParticlesRight::displayIn(Fl_Group* tab, const std::string& name, int first, int last,
                                                  int offset, const char* tip, int shorter) {
    emptyTab(tab);
    if (tab == nullptr || !korvexFileExists(name)) return nullptr;
    Fl_Group* const outer = Fl_Group::current();
    tab->begin();
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    auto* d = new KorvexDisplay(x, y, w, h - shorter, nullptr, cutExtension(name).c_str(), false, 0, 0, 0.0, 0.0, first,
                                last, offset, 1, true);
    d->tooltip(tip);
    tab->end();
    Fl_Group::current(outer);
    return d;
}

KorvexGallery* KorvexPickParticlesRight::galleryIn(Fl_Group* tab, const std::string& name) {
    emptyTab(tab);
    Fl_Group* const outer = Fl_Group::current();
    tab->begin();
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    auto* g = new KorvexGallery(x, y, w, h, nullptr, cutExtension(name).c_str(), nullptr, 0, 0, nullptr, 0, 0, 0, false,
                                false, false, 0, false, false, false, false, false, false, 4.0);
    tab->end();
    Fl_Group::current(outer);
    return g;
}

void KorvexPickParticlesRight::boxPeaks(KorvexDisplay* d, const std::string& peaks, int location, int box, bool cross,
                                        double radius) {
    d->markerFile = peaks;
    d->markerLocation = location;
    d->markerSize = box;
    d->markerColour = 88;
    d->markerSquare = true;
    d->markerRadius = radius;
    d->markerCross = cross;
    d->markerOffset = 0;
    d->showMarkers = true;
    d->KorvexDisplayPltFileMarkers(peaks.c_str(), location, box, 88, true, radius, cross, 0);
}

bool KorvexPickParticlesRight::takeAllParticles(KorvexOutFile* field) {
    const std::string all = readProjectFile(projectFile, column.allKey);
    if (!korvexFileExists(all)) {
        alert("The file with the 'all' particles can not be found.\n");
        return false;
    }
    if (field != nullptr) field->text(all);
    return true;
}

bool KorvexPickParticlesRight::presetPolishing(const std::string& goodStack) {
    const StackCount count = stackFollowing(headerFileOf(goodStack));
    if (!count.ok) {
        if (!count.error.empty()) alert(count.error);
        return false;
    }
    PolishingSpinners p{spinnerOf(furtherPolishingFirstImages), spinnerOf(furtherPolishingLastImages)};
    polishingPresets(p, count.following);
    setSpinner(furtherPolishingFirstImages, p.first);
    setSpinner(furtherPolishingLastImages, p.last);
    return true;
}

bool KorvexPickParticlesRight::storePolishing(double first, double last) {
    const int ordinal = indexProjectFile(projectFile, "runButtonName", column.page);
    return storePageKeys(projectFile, polishingPageKeys(column.page, first, last, ordinal));
}

bool KorvexPickParticlesRight::finalCoordinates(const std::string& finalStack, double first, double last,
                                                std::string& fin) {
    const std::string goodPeaks = readProjectFile(projectFile, column.goodPeaksKey);
    if (goodPeaks.empty() || !plotExists(goodPeaks)) {
        alert(column.goodPeaksMissing);
        return false;
    }
    const std::string error = writeFinalCoordinates(column, goodPeaks, finalStack, static_cast<std::int64_t>(first),
                                                    static_cast<std::int64_t>(last), fin);
    if (!error.empty()) {
        alert(error);
        return false;
    }
    // The key names a final stack whose coordinates are now complete.
    writeProjectFileEntries(projectFile, {{column.finalPeaksKey, finalStack}}, "");
    return true;
}

// Both are steps of the page's Load, which reports the whole load in one banner once its replays
// have shown (or failed to show) the results.
bool KorvexPickParticlesRight::loadExtraction() {
    const bool ok = loadExtractParticlesValuesFromProjectFile();
    redrawMain();
    return ok;
}

bool KorvexPickParticlesRight::loadPolishing() {
    const bool ok = restorePolishingBlock(projectFile, column.page, [this](int which, double v) {
        (which == 1 ? furtherPolishingFirstImages : furtherPolishingLastImages)->value(v);
    });
    redrawMain();
    return ok;
}

KorvexPickParticlesRight::~KorvexPickParticlesRight() {
    if (pickParticlesRightBox == this) pickParticlesRightBox = nullptr;
    if (style.global != nullptr && *style.global == this) *style.global = nullptr;
}

int KorvexPickParticlesRight::handle(int event) {
    if (event == FL_SHOW && WizardChild != 0 && currentPageShown() && WizardChild == column.page && firstShow) {
        Fl_Group::handle(event);
        firstShow = false;
        if (style.firstShow) style.firstShow();
        else KorvexPickParticlesResetValues(true);
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexPickParticlesRight::displayTabs_cb(Fl_Widget* tabs, void*) { boldShownTab(static_cast<Fl_Tabs*>(tabs)); }

void KorvexPickParticlesRight::extractParticlesRadioButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    const bool all = button == r->extractParticlesButton_1;
    (all ? r->extractParticlesButton_1 : r->extractParticlesButton_2)->setonly();
    setActive(r->ignoreGroup, !all);
}

void KorvexPickParticlesRight::extractParticles_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    if (!r->extractParticlesOption_1->value() && !r->extractParticlesOption_2->value() &&
        !r->extractParticlesOption_3->value()) {
        alert(kLastCheckWarning);
        if (auto* b = dynamic_cast<Fl_Button*>(button)) b->value(1);
    }
    setActive(r->ignoreIfGroup, r->extractParticlesOption_2->value() || r->extractParticlesOption_3->value());
}

void KorvexPickParticlesRight::extractParticlesButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    if (r != nullptr && r->style.extract) r->style.extract(button);
    else KorvexPickParticlesRunExtractParticles(button, false);
}

void KorvexPickParticlesRight::removeParticlesButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    if (r != nullptr && r->style.remove) r->style.remove(button);
    else KorvexPickParticlesRunRemoveParticles(button, false);
}

void KorvexPickParticlesRight::useAllParticlesButton_cb(Fl_Widget* button, void* right) {
    removeParticlesButton_cb(button, right);
}

bool KorvexPickParticlesRight::setMarkable(Fl_Group* tab) {
    if (tab == nullptr || tab->children() == 0) return false;
    auto* g = dynamic_cast<KorvexGallery*>(tab->child(0));
    if (g == nullptr) return false;
    g->mark(true);
    tab->user_data(g);
    if (g->clickMessageBox != nullptr) g->clickMessageBox->copy_label("");
    return true;
}

ExtractionOptions KorvexPickParticlesRight::extractionOptions() const {
    ExtractionOptions o;
    o.useAll = extractParticlesButton_1->value() != 0;
    o.peakHeight = extractParticlesOption_1->value() != 0;
    o.sigma = extractParticlesOption_2->value() != 0;
    o.minMax = extractParticlesOption_3->value() != 0;
    o.sigmaFactor = extractParticlesSigma->value();
    return o;
}

KorvexDisplay* KorvexPickParticlesRight::displayOf(Fl_Group* tab) {
    if (tab == nullptr || tab->children() == 0) return nullptr;
    return dynamic_cast<KorvexDisplay*>(tab->child(0));
}

bool KorvexPickParticlesRight::dumpExtractParticlesValuesToProjectFile(const char*) {
    const int ordinal = indexProjectFile(projectFile, "runButtonName", column.page);
    return storePageKeys(projectFile, extractionPageKeys(column.page, extractionOptions(), ordinal));
}

bool KorvexPickParticlesRight::loadExtractParticlesValuesFromProjectFile() {
    ExtractionRestorePort p;
    p.radioValue = [this](int radio, bool on) { (radio == 1 ? extractParticlesButton_1 : extractParticlesButton_2)->value(on ? 1 : 0); };
    p.radioOnly = [this](int radio) {
        Fl_Round_Button* b = radio == 1 ? extractParticlesButton_1 : extractParticlesButton_2;
        b->setonly();
        extractParticlesRadioButton_cb(b, this);
    };
    p.check = [this](int check, bool on) {
        Fl_Check_Button* b = check == 1 ? extractParticlesOption_1 : check == 2 ? extractParticlesOption_2 : extractParticlesOption_3;
        b->value(on ? 1 : 0);
        if (b->active()) extractParticles_cb(b, this);
    };
    p.sigma = [this](double v) {
        extractParticlesSigma->value(v);
        extractParticlesSigma->previousValue(v);
    };
    return restoreExtractionBlock(projectFile, column.page, p);
}

void KorvexPickParticlesDeactivateExtractParticlesGroup() {
    if (pickParticlesRightBox != nullptr) pickParticlesRightBox->extractGroup->deactivate();
}

// ================================ the search ================================

bool KorvexPickParticlesRun(Fl_Widget* button, bool loadOnly) {
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || pickParticlesRightBox == nullptr ||
        button == nullptr)
        return false;
    ModulationPagePort port;
    port.settings = modulationPageSettings;
    port.clear = [] {
        L* l = pickParticlesLeftBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || r == nullptr) return;
        for (KorvexOutFile* f : {l->outputModulationImages, l->outputAllParticles, l->outputGoodParticles, l->outputFinalParticles})
            f->text("");
        clearOutput();
        for (Fl_Group* t : {r->inputMicrographTab, r->modulationImageTab, r->extractedParticlesTab, r->finalParticlesTab})
            emptyTab(t);
        redrawMain();
    };
    port.store = [](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesMiddleBox->dumpToProjectFile(run.c_str());
    };
    port.show = [](const std::string& inputName, const std::string& image, const std::string& peaks) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || m == nullptr || r == nullptr) return false;
        const LocationRange range = m->findParticles();
        const int box = static_cast<int>(std::trunc(m->boxSizeValue->value()));
        const bool peaksThere = plotExists(peaks);
        KorvexDisplay* input = tabDisplay(r->inputMicrographTab, inputName, range.first, range.last, 0, kInputTip);
        if (input == nullptr) return false;
        const int markAt = range.mode == 0 ? 1 : range.first;
        if (peaksThere) markDisplay(input, peaks, markAt, box, false);
        KorvexDisplay* mod = tabDisplay(r->modulationImageTab, image, range.first, range.last,
                                        range.mode == 0 ? 0 : range.first - 1, kModulationTip);
        if (mod == nullptr) return false;
        if (peaksThere) markDisplay(mod, peaks, markAt, box, true);
        coupleDisplays({input, mod}, true);
        l->outputModulationImages->text(image);
        setActive(r->extractGroup, range.mode == 0);
        r->polishGroup->deactivate();
        selectTab(r, r->inputMicrographTab);
        redrawMain();
        return input->headerRead && mod->headerRead;
    };
    port.button = buttonPort(button);
    return modulationSearchRun(port, loadOnly, shellRunServices(), brenvikValues().DISTANCE);
}

// ================================ extraction and selection ================================

namespace {

// Steps 7 to 14 of the extraction: the good stack, its gallery, the markers and the hand-off.
bool showExtraction(const PickingColumn& c) {
    L* l = pickParticlesLeftBox;
    M* m = pickParticlesMiddleBox;
    R* r = pickParticlesRightBox;
    if (l == nullptr || m == nullptr || r == nullptr) return false;
    const bool useGood = r->extractParticlesButton_2->value() != 0;
    const std::string& peaksKey = useGood ? c.goodPeaksKey : c.peaksKey;
    const ProjectKeys keys(projectFile, {c.goodKey, peaksKey});
    const std::string& good = keys[c.goodKey];
    if (!korvexFileExists(good)) {
        alert("The file with the 'good' particles can not be found.\n");
        return false;
    }
    l->outputGoodParticles->text(good);
    if (!r->presetPolishing(good)) return false;
    emptyTab(r->extractedParticlesTab);
    if (!korvexFileExists(good)) {
        alert("Error opening file: " + good);
        return false;
    }
    KorvexGallery* gallery = tabGallery(r->extractedParticlesTab, good);
    r->setMarkable(r->extractedParticlesTab);
    const std::string& peaksValue = keys[peaksKey];
    if (peaksValue.empty() || !plotExists(peaksValue)) {
        alert("Error opening peaks (plt) file: " + peaksValue);
        return false;
    }
    markBothViews(r, withPlt(peaksValue), markerLocation(), static_cast<int>(std::trunc(m->boxSizeValue->value())));
    r->polishGroup->activate();
    selectTab(r, r->extractedParticlesTab);
    redrawMain();
    if (!gallery->valid) return false;
    KorvexPickParticleseAddHandlerToWizard();
    return true;
}

}  // namespace

namespace {

// The result pane's runs as they reach the panes.
PickingResultsPort resultsPort(Fl_Widget* button) {
    PickingResultsPort port;
    port.column = pickParticlesRightBox->column;
    port.options = [] { return pickParticlesRightBox->extractionOptions(); };
    port.input = [] { return pickParticlesLeftBox->inputMicrographFile->text(); };
    port.box = [] { return pickParticlesMiddleBox->boxSizeValue->value(); };
    port.takeAllParticles = [] {
        return pickParticlesLeftBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesRightBox->takeAllParticles(pickParticlesLeftBox->outputAllParticles);
    };
    port.allParticles = [] { return pickParticlesLeftBox ? pickParticlesLeftBox->outputAllParticles->text() : ""; };
    port.goodParticles = [] { return pickParticlesLeftBox ? pickParticlesLeftBox->outputGoodParticles->text() : ""; };
    port.button = buttonPort(button);
    return port;
}

}  // namespace

bool KorvexPickParticlesRunExtractParticles(Fl_Widget* button, bool loadOnly) {
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || pickParticlesRightBox == nullptr ||
        button == nullptr)
        return false;
    PickingResultsPort port = resultsPort(button);
    port.clear = [] {
        L* l = pickParticlesLeftBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || r == nullptr) return;
        l->outputGoodParticles->text("");
        l->outputFinalParticles->text("");
        emptyTab(r->extractedParticlesTab);
        emptyTab(r->finalParticlesTab);
        redrawMain();
    };
    port.store = [](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesMiddleBox->dumpToProjectFile(run.c_str()) &&
               pickParticlesRightBox->dumpExtractParticlesValuesToProjectFile(run.c_str());
    };
    port.showExtraction = [c = port.column] { return showExtraction(c); };
    return pickingExtractionRun(port, loadOnly, shellRunServices());
}

bool KorvexPickParticlesLoadRunExtractParticles(bool) {
    if (pickParticlesRightBox == nullptr) return false;
    return KorvexPickParticlesRunExtractParticles(pickParticlesRightBox->extractParticlesButton, true);
}

bool KorvexPickParticlesLoadExtractParticles(const std::string&) {
    return pickParticlesRightBox != nullptr && pickParticlesRightBox->loadExtraction();
}

// ================================ further polishing ================================

bool KorvexPickParticlesRunRemoveParticles(Fl_Widget* button, bool loadOnly) {
    R* r = pickParticlesRightBox;
    if (pickParticlesLeftBox == nullptr || pickParticlesMiddleBox == nullptr || r == nullptr || button == nullptr)
        return false;
    const bool range = button == r->removeParticlesButton;
    const double first = r->furtherPolishingFirstImages->value(), last = r->furtherPolishingLastImages->value();
    PickingResultsPort port = resultsPort(button);
    port.clear = [] {
        if (pickParticlesLeftBox != nullptr) pickParticlesLeftBox->outputFinalParticles->text("");
        if (pickParticlesRightBox != nullptr) emptyTab(pickParticlesRightBox->finalParticlesTab);
        redrawMain();
    };
    port.store = [first, last](const std::string& run) {
        return pickParticlesMiddleBox != nullptr && pickParticlesRightBox != nullptr &&
               pickParticlesMiddleBox->dumpToProjectFile(run.c_str()) &&
               pickParticlesRightBox->storePolishing(first, last);
    };
    port.showPolishing = [range, first, last, loadOnly](const std::string& good, const std::string& final) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        R* r = pickParticlesRightBox;
        if (l == nullptr || m == nullptr || r == nullptr) return false;
        emptyTab(r->finalParticlesTab);
        if (!korvexFileExists(final)) {
            alert("Error opening file: " + final);
            return false;
        }
        KorvexGallery* gallery = tabGallery(r->finalParticlesTab, final);
        gallery->tooltip("The final particles are shown here.");
        r->setMarkable(r->extractedParticlesTab);
        if (range && !loadOnly) {
            std::string fin;
            if (!r->finalCoordinates(final, first, last, fin)) return false;
            markBothViews(r, fin, markerLocation(), static_cast<int>(std::trunc(m->boxSizeValue->value())));
        }
        l->outputGoodParticles->text(good);
        l->outputFinalParticles->text(final);
        selectTab(r, r->finalParticlesTab);
        redrawMain();
        if (!gallery->valid) return false;
        KorvexPickParticleseAddHandlerToWizard();
        return true;
    };
    return pickingPolishingRun(port, range ? std::optional<std::pair<double, double>>({first, last}) : std::nullopt,
                               loadOnly, shellRunServices());
}

bool KorvexPickParticlesLoadRunRemoveParticles(bool) {
    if (pickParticlesRightBox == nullptr) return false;
    return KorvexPickParticlesRunRemoveParticles(pickParticlesRightBox->extractParticlesButton, true);
}

bool KorvexPickParticlesLoadRemoveParticles(const std::string&) {
    return pickParticlesRightBox != nullptr && pickParticlesRightBox->loadPolishing();
}

// ================================ the page keys ================================

bool KorvexPickParticlesMiddle::dumpToProjectFile(const char* runButtonName) {
    if (!storePageKeys(projectFile, modulationPageKeys(modulationPageSettings(), runButtonName ? runButtonName : "")))
        return false;
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

namespace {

ModulationRestorePort restorePort() {
    using W = ModulationWidget;
    ModulationRestorePort p;
    p.input = [](const std::string& text) {
        if (pickParticlesLeftBox != nullptr) pickParticlesLeftBox->inputMicrographFile->text(text);
    };
    p.radio = [](W w, int index) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        if (l == nullptr || m == nullptr) return;
        Fl_Round_Button* b = nullptr;
        if (w == W::mpiParallelisation) b = index == 1 ? l->mpiParallelisation : l->mpiSingleProcessor;
        if (w == W::pickingMode) b = index == 1 ? m->pickingModeButton_1 : index == 2 ? m->pickingModeButton_2 : m->pickingModeButton_3;
        if (w == W::findParticles)
            b = index == 1 ? m->findParticlesButton_1 : index == 2 ? m->findParticlesButton_2 : m->findParticlesButton_3;
        if (b == nullptr) return;
        b->setonly();
        b->do_callback(b, b->user_data());
    };
    p.radioValue = [](W w, int index, bool on) {
        M* m = pickParticlesMiddleBox;
        if (m == nullptr) return;
        Fl_Round_Button* b = nullptr;
        if (w == W::pickingMode) b = index == 1 ? m->pickingModeButton_1 : index == 2 ? m->pickingModeButton_2 : m->pickingModeButton_3;
        if (w == W::findParticles)
            b = index == 1 ? m->findParticlesButton_1 : index == 2 ? m->findParticlesButton_2 : m->findParticlesButton_3;
        if (b != nullptr) b->value(on ? 1 : 0);
    };
    p.value = [](W w, double v) {
        L* l = pickParticlesLeftBox;
        M* m = pickParticlesMiddleBox;
        if (l == nullptr || m == nullptr) return;
        switch (w) {
            case W::mpiNodes: l->mpiNodes->value(v); break;
            case W::lowerSize: m->lowerSizeValue->value(v); m->lowerSizeValue->previousValue(v); break;
            case W::upperSize: m->upperSizeValue->value(v); m->upperSizeValue->previousValue(v); break;
            case W::boxSize: m->boxSizeValue->value(v); m->boxSizeValue->previousValue(v); break;
            case W::PLowSize: m->PLowSize = static_cast<std::int32_t>(v); break;
            case W::PUpSize: m->PUpSize = static_cast<std::int32_t>(v); break;
            case W::PickEdgeX: m->PickEdgeX = static_cast<std::int32_t>(v); break;
            case W::PickEdgeY: m->PickEdgeY = static_cast<std::int32_t>(v); break;
            case W::expectedParticles: m->expectedParticles->value(v); break;
            case W::locParticles_1: m->locParticles_1->value(v); break;
            case W::locParticles_21: m->locParticles_21->value(v); break;
            case W::locParticles_22: m->locParticles_22->value(v); break;
            default: break;
        }
    };
    return p;
}

}  // namespace

bool KorvexPickParticlesMiddle::loadFromProjectFile(bool parametersOnly) {
    if (!parametersOnly) return loadPage(modulationPageLoad());
    return restoreModulationPage(projectFile, true, restorePort()).ok;
}

const PageLoad& modulationPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kModulationPage;
        l.restore = [](std::string& run) {
            const ModulationRestore r = restoreModulationPage(projectFile, false, restorePort());
            // A stored picking mode that leaves the page has nothing to replay.
            run = r.leftPage ? "leftPage" : r.run;
            return r.ok;
        };
        const auto search = [] {
            return pickParticlesMiddleBox != nullptr &&
                   KorvexPickParticlesRun(pickParticlesMiddleBox->findParticlesButton, true);
        };
        const auto extraction = [search] {
            return search() && KorvexPickParticlesLoadExtractParticles("extractParticles") &&
                   KorvexPickParticlesLoadRunExtractParticles(true);
        };
        l.replay["leftPage"] = [] { return true; };
        l.replay["findParticles"] = search;
        l.replay["extractParticles"] = extraction;
        l.replay["removeParticles"] = [extraction] {
            return extraction() && KorvexPickParticlesLoadRemoveParticles("removeParticles") &&
                   KorvexPickParticlesLoadRunRemoveParticles(true);
        };
        return l;
    }();
    return load;
}

// ================================ the makers ================================

Fl_Group* makePickParticlesLeft(int x, int y, int w, int h) {
    pickParticlesLeftBox = new KorvexPickParticlesLeft(x, y, w, h);
    return pickParticlesLeftBox;
}

Fl_Group* makePickParticlesMiddle(int x, int y, int w, int h) {
    pickParticlesMiddleBox = new KorvexPickParticlesMiddle(x, y, w, h);
    return pickParticlesMiddleBox;
}

Fl_Group* makePickParticlesRight(int x, int y, int w, int h) {
    pickParticlesRightBox = new KorvexPickParticlesRight(x, y, w, h);
    return pickParticlesRightBox;
}
