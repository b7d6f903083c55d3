/*
 * Builds the three panes of the page and connects them to the rules in refprep_logic and the runs
 * in refprep_run. Each pane publishes itself in a global pointer, and callbacks and runs reach the
 * other panes through these pointers, which are null while a pane does not exist. Choosing a
 * source drives the rest: it presets the input, switches the displays, shows the file, arranges
 * the output rows and tabs, and resets the values. A run reads the widgets at the press and
 * reports back through port callbacks that fill the output fields and galleries. Loading applies
 * stored keys to the same widgets, whose callbacks fire on the way, so the order of the
 * assignments matters.
 */
#include "pages/corrpick/refprep_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/corrpick/corrpick_logic.h"
#include "pages/corrpick/refprep_run.h"
#include "pages/extraction/picking_view.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/group_fill.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

KorvexPickPrepareCorrelationLeft* pickPrepareCorrelationLeftBox = nullptr;
KorvexPickPrepareCorrelationMiddle* pickPrepareCorrelationMiddleBox = nullptr;
KorvexPickPrepareCorrelationRight* pickPrepareCorrelationRightBox = nullptr;
// True when the how-to-continue window was left with the choice to go on with the picked
// references. The page load reads it right after the window has gone.
bool KorvexPickPrepareCorrelationOtherFileOption = false;

namespace {

using L = KorvexPickPrepareCorrelationLeft;
using M = KorvexPickPrepareCorrelationMiddle;
using R = KorvexPickPrepareCorrelationRight;

constexpr int kPage = kRefPrepPage;
const char* const kAutomaticTip = "All values will be reset to the values in automatic mode.";
const char* const kDefaultTip =
    "All values will be reset to the default values, which are your values used in the previous Run.";

// Set once "&Continue" of the how-to-continue window has handed over the choice.
bool continueChosen = false;

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}


// The port callbacks ask this again at each call instead of relying on the check at the press,
// because the destructors null these pointers.
bool panes() {
    return pickPrepareCorrelationLeftBox != nullptr && pickPrepareCorrelationMiddleBox != nullptr &&
           pickPrepareCorrelationRightBox != nullptr;
}

// Setting a value in FLTK does not run the widget's callback, so code that changes a button and
// needs the follow-up work calls this.
void fire(Fl_Widget* w) { w->do_callback(w, w->user_data()); }

void setCheck(Fl_Check_Button* b, bool on) {
    b->value(on ? 1 : 0);
    fire(b);
}

Fl_Round_Button* sourceRadio(int x, int y, const char* text, L* left) {
    // fl_width measures in the current font, so the font is set first. The 40 pixels added leave
    // room for the round button and a margin.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    auto* b = new Fl_Round_Button(x, y, static_cast<int>(fl_width(text)) + 20 + 20, 20, text);
    b->type(FL_RADIO_BUTTON);
    b->callback(L::choiceOfReferences_cb, left);
    return b;
}

Fl_Check_Button* boldCheck(int x, int y, int w, const char* text, Fl_Callback* cb, void* data) {
    auto* b = new Fl_Check_Button(x, y, w, 20, text);
    b->labelfont(FL_BOLD);
    b->callback(cb, data);
    return b;
}

// The pane's rows are 20 pixels apart: a label taller than its row (a large base font) is drawn
// smaller, so that it never runs into the next row.
void keepLabelsInRows(Fl_Widget* w) {
    // A group passes the work on to its children and leaves its own label as it is.
    if (Fl_Group* g = w->as_group()) {
        for (int i = 0; i < g->children(); ++i) keepLabelsInRows(g->child(i));
        return;
    }
    const char* text = w->label();
    // Empty labels and widgets higher than one row are skipped, and without an open display there
    // is nothing to measure with.
    if (text == nullptr || *text == '\0' || w->h() > 20 || fl_display == nullptr) return;
    // Tries one size less at a time until the measured height fits the row. A label that fits at
    // its present size keeps it, and one that does not fit even at 7 gets 6.
    for (int size = w->labelsize(); size > 6; --size) {
        fl_font(w->labelfont(), size);
        int lw = 0, lh = 0;
        fl_measure(text, lw, lh, 0);
        if (lh <= w->h()) {
            w->labelsize(size);
            return;
        }
    }
    w->labelsize(6);
}

// An "Automatic" or "Default" button of a reset.
Fl_Button* resetButton(int x, int y, int w, bool fromProjectFile, Fl_Callback* cb, void* data) {
    // The flag picks just the label and the tip. Which reset is meant is decided in the callback,
    // by comparing the pressed button with the pane's Default button.
    auto* b = new Fl_Button(x, y, w, 25, fromProjectFile ? "Default" : "Automatic");
    b->callback(cb, data);
    b->tooltip(fromProjectFile ? kDefaultTip : kAutomaticTip);
    return b;
}

void clearPrintOut() {
    if (outputDisplay[kPage] != nullptr) outputDisplay[kPage]->clear();
}

bool referencesMode(const L* l) {
    const RefSource s = l->source();
    return s == RefSource::Particles || s == RefSource::ClassAverages || s == RefSource::OtherFile;
}

// The six reference tabs in their order.
std::vector<Fl_Group*> referenceTabs(const R* r) {
    return {r->inputReferencesTab,    r->centredReferencesTab,     r->mirroredReferencesTab,
            r->alignedReferencesTab,  r->symmetrisedReferencesTab, r->finalReferencesTab};
}

// Declared ahead of its definition because the middle pane's show event and loadFromProjectFile
// use it first.
const PageLoad& refPrepPageLoad();

}  // namespace

// ================================ the left pane ================================

KorvexPickPrepareCorrelationLeft::KorvexPickPrepareCorrelationLeft(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    specialFunctionBox = hiddenBox(X + 5, Y, specialFunction_cb, this);
    choiceOfReferencesGroup = new Fl_Group(X + 5, Y + 15, W - 5, 115);
    paneTitle(X + 5, Y + 15, W - 10, 20, "Choice of references");
    choiceOfReferencesParticles = sourceRadio(X + 5, Y + 35, "Centred particles from modulation picking", this);
    choiceOfReferencesClassAverages = sourceRadio(X + 5, Y + 55, "Class averages from modulation picking", this);
    choiceOfReferencesOtherFile = sourceRadio(X + 5, Y + 75, "Other image file", this);
    choiceOfReferencesMicrograph = sourceRadio(X + 5, Y + 95, "Pick from micrograph(s)", this);
    // Closing the group sends the widgets made from here on to the pane itself. The four radio
    // buttons stay alone in their group, which is what makes them exclude each other.
    choiceOfReferencesGroup->end();
    auto* separator = new Fl_Box(X + 5, Y + 130, W - 10, 5);
    separator->box(FL_ROUND_UP_BOX);
    inputLabel = paneTitle(X + 5, Y + 170, 250, 30, "Input references file");
    input = new KorvexInpFile(X + 5, Y + 200, 400, true, false, false);
    // The hidden box is the field's notify widget: its callback shows the file that the input
    // names.
    input->notifyWidget = specialFunctionBox;
    inputFileButton = new Fl_Button(X + 265, Y + 170, 140, 25, "Browse file");
    inputFileButton->callback(inputFileButton_cb, input);
    const char* labels[6] = {"Output file with final prepared references", "Output file with centred references",
                             "Output file with mirrored references",      "Output file with aligned references",
                             "Output file with selected references",
                             "Output file with rotationally symmetrized references"};
    // The final references' row below the input field, where the references' modes show it (a row
    // moved after the pane is built would go back to its built place when the window is resized).
    const int labelY[6] = {250, 185, 185, 185, 245, 305};
    // The index ties label, row and field together. repositionPickPrepareCorrelationOutputFields
    // relies on it: 0 is the final references, 4 the selected ones.
    KorvexOutFile** fields[6] = {&outputFinal, &outputCentred, &outputMirrored, &outputAligned, &outputSelected,
                                 &outputSymmetrised};
    // Three of the rows share one place, so they cannot be shown together. The reposition function
    // hides the six rows and then shows the one that suits the source.
    for (int k = 0; k < 6; ++k) {
        outputLabels[k] = paneTitle(X + 5, Y + labelY[k], 400, 30, labels[k]);
        *fields[k] = new KorvexOutFile(X + 5, Y + labelY[k] + 30, 400, 25);
        (*fields[k])->ReadOnly(true);
    }
    paneTitle(X + 5, Y + 365, 250, 30, "Run in parallel mode");
    mpiGroup = new Fl_Group(X, Y + 365, W, 55);
    mpiNodesGroup = new Fl_Group(X + 175, Y + 395, W - 175, 25);
    paneText(X + 175, Y + 395, 120, 25, "Number of nodes:");
    mpiNodes = wholeSpinner(X + 300, Y + 395, 50, 2, 100, 10);
    mpiNodesGroup->end();
    // setonly() below selects "No" without firing its callback, so the node count is greyed here
    // by hand.
    mpiNodesGroup->deactivate();
    mpiParallelisation = paneRadio(X + 5, Y + 395, 50, "Yes", parallelRadioButton_cb, this);
    mpiSingleProcessor = paneRadio(X + 75, Y + 395, 50, "No", parallelRadioButton_cb, this);
    mpiSingleProcessor->setonly();
    mpiGroup->end();
    end();
    // Runs after the last widget is made, since it walks the children that exist at this moment.
    keepLabelsInRows(this);
    pickPrepareCorrelationLeftBox = this;

    // What another page's how-to-continue choice presets here.
    KorvexOptionFields& f = korvexOptionFields(kPage);
    // These functions go through the global pointer and not through this object, so a call after
    // the pane is gone finds null and does nothing. Field 0, the input, is the one field the page
    // offers.
    f.setInput = [](int field, const std::string& value) {
        if (field == 0 && pickPrepareCorrelationLeftBox != nullptr) pickPrepareCorrelationLeftBox->input->text(value);
    };
    f.inputText = [](int field) {
        return field == 0 && pickPrepareCorrelationLeftBox != nullptr ? pickPrepareCorrelationLeftBox->input->text()
                                                                       : std::string();
    };
    f.selectRadio = [](int button) {
        if (pickPrepareCorrelationLeftBox == nullptr) return;
        // Going through choose() runs the whole source callback, so the input is preset and the
        // displays follow as they do after a click.
        if (button == 0) pickPrepareCorrelationLeftBox->choose(RefSource::OtherFile);
        if (button == 1) pickPrepareCorrelationLeftBox->choose(RefSource::Micrograph);
    };
}

KorvexPickPrepareCorrelationLeft::~KorvexPickPrepareCorrelationLeft() {
    // If a newer pane has already taken over the pointer, its pointer and its option fields are
    // left alone.
    if (pickPrepareCorrelationLeftBox == this) {
        pickPrepareCorrelationLeftBox = nullptr;
        korvexOptionFields(kPage) = KorvexOptionFields();
    }
}

int KorvexPickPrepareCorrelationLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown() && WizardChild == kPage) {
        // The reset mark is asked for only after the test that this page is the one being shown.
        const bool reset = takeInputReset(kPage);
        const ProjectKeys keys(projectFile, {kReferenceKey, kReferenceTypeKey});
        const ShowChoice c = showEventChoice(reset, keys[kReferenceKey], input->text(), keys[kReferenceTypeKey]);
        // The input is emptied before the source is chosen, because choose() runs the preset,
        // which may fill the field again. A field that is already empty is not written.
        if (c.emptyInput && !input->text().empty()) input->text("");
        if (c.select != RefSource::Unset) choose(c.select);
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

RefSource KorvexPickPrepareCorrelationLeft::source() const {
    if (choiceOfReferencesParticles->value()) return RefSource::Particles;
    if (choiceOfReferencesClassAverages->value()) return RefSource::ClassAverages;
    if (choiceOfReferencesOtherFile->value()) return RefSource::OtherFile;
    if (choiceOfReferencesMicrograph->value()) return RefSource::Micrograph;
    return RefSource::Unset;
}

void KorvexPickPrepareCorrelationLeft::choose(RefSource s) {
    Fl_Round_Button* b = s == RefSource::Particles       ? choiceOfReferencesParticles
                         : s == RefSource::ClassAverages ? choiceOfReferencesClassAverages
                         : s == RefSource::OtherFile     ? choiceOfReferencesOtherFile
                         : s == RefSource::Micrograph    ? choiceOfReferencesMicrograph
                                                         : nullptr;
    // Unset has no button to press, so the four are cleared and the source callback does not run:
    // input and values stay, and only the output rows are arranged again.
    if (b == nullptr) {
        for (Fl_Round_Button* r : {choiceOfReferencesParticles, choiceOfReferencesClassAverages,
                                   choiceOfReferencesOtherFile, choiceOfReferencesMicrograph})
            r->value(0);
        repositionPickPrepareCorrelationOutputFields();
        return;
    }
    b->setonly();
    // The callback presets the input and resets the values. A caller with its own input or values
    // must therefore set them after choose(), as apply() does.
    fire(b);
}

void KorvexPickPrepareCorrelationLeft::specialFunction_cb(Fl_Widget*, void*) { pickPrepareCorrelationShowInputFile(); }

void KorvexPickPrepareCorrelationLeft::choiceOfReferences_cb(Fl_Widget*, void* left) {
    auto* l = static_cast<L*>(left);
    // The steps depend on each other: the preset fills the input that is shown next, and the
    // values are reset last, for the source now chosen.
    presetPickPrepareCorrelationInputFile();
    togglePickPrepareCorrelationDisplays();
    pickPrepareCorrelationShowInputFile();
    // Without a project prefix the preset returns early and leaves the old name in the field, so a
    // name whose file does not exist is removed here.
    if (!l->input->text().empty() && !korvexFileExists(l->input->text())) l->input->text("");
    repositionPickPrepareCorrelationOutputFields();
    resetPickPrepareCorrelationValues(true);
}

void KorvexPickPrepareCorrelationLeft::inputFileButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A browser closed without a choice leaves the field unchanged.
    if (chooser.count > 0 && !chooser.name.empty()) f->text(chooser.name);
}

void KorvexPickPrepareCorrelationLeft::parallelRadioButton_cb(Fl_Widget* button, void* left) {
    auto* l = static_cast<L*>(left);
    auto* b = static_cast<Fl_Round_Button*>(button);
    // The radio is set here as well, so the callback gives the same result when code fires it and
    // when the user clicks.
    b->setonly();
    if (b == l->mpiParallelisation) l->mpiNodesGroup->activate();
    else l->mpiNodesGroup->deactivate();
}

// ================================ the middle pane ================================

KorvexPickPrepareCorrelationMiddle::KorvexPickPrepareCorrelationMiddle(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int w = W;
    // This group and selectReferencesGroup cover the same area. The source decides which of them
    // is shown: this one for references, the other for a micrograph.
    pretreatReferencesGroup = new Fl_Group(X + 5, Y + 15, w - 5, H - 15);
    paneTitle(X + 5, Y + 15, w - 10, 20, "Mask reference");
    maskReferenceRadius = new KorvexValueInput(X + w - 130, Y + 40, 75, 20, "Radius");
    maskReferenceDropoff = new KorvexValueInput(X + w - 130, Y + 65, 75, 20, "Drop off");
    for (KorvexValueInput* v : {maskReferenceRadius, maskReferenceDropoff}) {
        v->range(0, 100000);
        v->step(0.001);
        // value and previousValue are set to the same number wherever the page sets a mask or box
        // field from code; keep the two together when adding such a place.
        v->value(1.0);
        v->previousValue(1.0);
    }
    // The starting state of these buttons repeats the defaults of PretreatValues. value() fires no
    // callback, so what depends on them has to be set to match by hand, such as the greyed "Also
    // align mirrors".
    centerReferencesButton = boldCheck(X + 5, Y + 105, w - 10, "Centre references", centerReferencesButton_cb, this);
    centerReferencesButton->value(1);
    centringModeGroup = new Fl_Group(X + 5, Y + 130, w - 10, 50);
    // The centring modes need no callback: values() reads them when they are wanted.
    centerReferencesSelfRotateButton = paneRadio(X + 20, Y + 130, 120, "Self rotate", nullptr, nullptr);
    centerReferencesSelfButton = paneRadio(X + 150, Y + 130, 120, "Self", nullptr, nullptr);
    centerReferencesTotalSumButton = paneRadio(X + 20, Y + 160, 120, "Total sum", nullptr, nullptr);
    centerReferencesMassCenterButton = paneRadio(X + 150, Y + 160, 120, "Mass centre", nullptr, nullptr);
    centerReferencesSelfRotateButton->setonly();
    centringModeGroup->end();
    normalizeReferencesButton =
        boldCheck(X + 5, Y + 190, w - 10, "Normalise reference densities", normalizeReferencesButton_cb, this);
    normalizeReferencesButton->value(1);
    createMirrorReferencesButton =
        boldCheck(X + 5, Y + 220, w - 10, "Create mirror references", createMirrorReferencesButton_cb, this);
    alignReferencesButton =
        boldCheck(X + 5, Y + 250, w - 10, "Sequentially align references", alignReferencesButton_cb, this);
    alignReferencesButton->value(1);
    alignMirrorsButton = boldCheck(X + 25, Y + 280, w - 30, "Also align mirrors", alignMirrorsButton_cb, this);
    alignMirrorsButton->deactivate();
    rotSymmReferencesButton =
        boldCheck(X + 5, Y + 310, w - 10, "Symmetrise references rotationally", rotSymmReferencesButton_cb, this);
    rotSymmReferencesButton->value(1);
    pretreatAutomaticButton = resetButton(X + 5, Y + 370, w / 2 - 10, false, pretreatReferencesResetButton, this);
    pretreatDefaultButton = resetButton(X + w / 2 + 6, Y + 370, w / 2 - 10, true, pretreatReferencesResetButton, this);
    pretreatReferencesRunButton = new Fl_Button(X + 5, Y + 400, w - 10, 25, "Run");
    pretreatReferencesRunButton->callback(pretreatReferencesRunButton_cb, this);
    pretreatReferencesGroup->end();

    selectReferencesGroup = new Fl_Group(X + 5, Y + 15, w - 5, H - 15);
    paneTitle(X + 5, Y + 15, w - 10, 30, "Select references");
    paneText(X + 5, Y + 45, w - 10, 110,
             "Check the displayed micrographs and click\ninto the centre of the wanted particles.\nAnother click into "
             "the particle centre will de-select it.\n\nIf all reference particles are selected, choose a\nbox size "
             "and press 'Run' to extract the references");
    paneTitle(X + 5, Y + 170, w - 10, 20, "Extract the selected references");
    boxSizeGroup = new Fl_Group(X + 20, Y + 195, w - 25, 20);
    paneText(X + 20, Y + 195, w - 155, 20, "Size of the reference images");
    boxSizeBox = new KorvexValueInput(X + w - 130, Y + 195, 75, 20);
    boxSizeBox->range(1, 100000);
    boxSizeBox->step(1);
    boxSizeBox->value(200);
    boxSizeBox->previousValue(200);
    auto* unit = new Fl_Box(X + w - 55, Y + 195, 50, 20, "Pixel");
    unit->box(FL_NO_BOX);
    boxSizeGroup->end();
    // FLTK keeps the pointer and does not copy a tooltip's text, so the string behind it must
    // outlive the group.
    boxSizeGroup->tooltip(pickingBoxSizeTip().c_str());
    extractParticlesGroup = new Fl_Group(X + 5, Y + 230, w - 10, 60);
    extractAutomaticButton = resetButton(X + 5, Y + 230, w / 2 - 10, false, extractParticlesResetButton_cb, this);
    extractDefaultButton = resetButton(X + w / 2 + 5, Y + 230, w / 2 - 10, true, extractParticlesResetButton_cb, this);
    extractParticlesRunButton = new Fl_Button(X + 5, Y + 260, w - 10, 30, "Run");
    extractParticlesRunButton->callback(extractParticlesRunButton_cb, this);
    extractParticlesGroup->end();
    // Starts greyed. pickPrepareCorrelationShowInputFile hands this group to the micrograph view
    // together with the box size field.
    extractParticlesGroup->deactivate();
    warningLabel = new Fl_Box(X + 5, Y + 300, w - 10, H - 305);
    warningLabel->box(FL_NO_BOX);
    warningLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_LEFT);
    warningLabel->labelcolor(FL_RED);
    selectReferencesGroup->end();
    // The pretreatment is the pane's starting view, so the selection group waits hidden until a
    // micrograph is the source.
    selectReferencesGroup->hide();
    end();
    keepLabelsInRows(this);
    pickPrepareCorrelationMiddleBox = this;
    // No output row until a source is chosen (their places differ by mode).
    repositionPickPrepareCorrelationOutputFields();
}

KorvexPickPrepareCorrelationMiddle::~KorvexPickPrepareCorrelationMiddle() {
    // A pending warning timer holds this object's address and would call into a deleted pane, so
    // it is removed first.
    Fl::remove_timeout(clearWarningLabel_cb, this);
    if (pickPrepareCorrelationMiddleBox == this) pickPrepareCorrelationMiddleBox = nullptr;
}

int KorvexPickPrepareCorrelationMiddle::handle(int event) {
    // Binds the Load action to this page when it comes to the front; the rest of the event goes to
    // the group as usual.
    if (event == FL_SHOW && currentPageShown() && WizardChild == kPage) bindPageLoad(refPrepPageLoad());
    return Fl_Group::handle(event);
}

PretreatValues KorvexPickPrepareCorrelationMiddle::values() const {
    PretreatValues v;
    v.radius = maskReferenceRadius->value();
    v.dropOff = maskReferenceDropoff->value();
    v.centre = centerReferencesButton->value() != 0;
    // If no mode button is set, which apply() can leave behind, the mode reads as SelfRotate.
    v.centring = centerReferencesSelfButton->value()       ? Centring::Self
                 : centerReferencesTotalSumButton->value()   ? Centring::TotalSum
                 : centerReferencesMassCenterButton->value() ? Centring::Mass
                                                             : Centring::SelfRotate;
    v.normalise = normalizeReferencesButton->value() != 0;
    v.mirrors = createMirrorReferencesButton->value() != 0;
    v.align = alignReferencesButton->value() != 0;
    v.alignMirrors = alignMirrorsButton->value() != 0;
    v.rotSymm = rotSymmReferencesButton->value() != 0;
    // Without the left pane the MPI values keep the struct's defaults.
    if (const L* l = pickPrepareCorrelationLeftBox) {
        v.mpiParallel = l->mpiParallelisation->value() != 0;
        v.mpiNodes = static_cast<int>(l->mpiNodes->value());
    }
    return v;
}

void KorvexPickPrepareCorrelationMiddle::setValues(const PretreatValues& v) {
    maskReferenceRadius->value(v.radius);
    maskReferenceRadius->previousValue(v.radius);
    maskReferenceDropoff->value(v.dropOff);
    maskReferenceDropoff->previousValue(v.dropOff);
    Fl_Round_Button* modes[4] = {centerReferencesSelfRotateButton, centerReferencesSelfButton,
                                 centerReferencesTotalSumButton, centerReferencesMassCenterButton};
    modes[static_cast<int>(v.centring)]->setonly();
    // Each setCheck fires the interlocks, so the order counts. "Also align mirrors" comes after
    // mirrors and alignment, because their callbacks clear it while either is off. With mirrors,
    // align and alignMirrors on and rotSymm off, the three stay on to the end.
    setCheck(centerReferencesButton, v.centre);
    setCheck(normalizeReferencesButton, v.normalise);
    setCheck(createMirrorReferencesButton, v.mirrors);
    setCheck(alignReferencesButton, v.align);
    setCheck(alignMirrorsButton, v.alignMirrors);
    setCheck(rotSymmReferencesButton, v.rotSymm);
    if (L* l = pickPrepareCorrelationLeftBox) {
        l->mpiNodes->value(v.mpiNodes);
        Fl_Round_Button* b = v.mpiParallel ? l->mpiParallelisation : l->mpiSingleProcessor;
        b->setonly();
        // The fired callback enables or greys the node count to suit the choice.
        fire(b);
    }
    redraw();
}

RefPrepSettings KorvexPickPrepareCorrelationMiddle::settings() const {
    RefPrepSettings s;
    if (const L* l = pickPrepareCorrelationLeftBox) {
        s.source = l->source();
        s.input = l->input->text();
    }
    s.values = values();
    s.boxSize = boxSizeBox->value();
    return s;
}

void KorvexPickPrepareCorrelationMiddle::centerReferencesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    repositionPickPrepareCorrelationOutputFields();
    // Empties the centred, aligned and symmetrised tabs, since their galleries belong to the
    // earlier settings.
    togglePickPrepareCorrelationDisplays();
    const bool on = m->centerReferencesButton->value() != 0;
    if (on) m->centringModeGroup->activate();
    else m->centringModeGroup->deactivate();
    // The parallel choice counts only with centring, the same rule as mpiActive, so its group is
    // greyed along with the centring modes.
    if (L* l = pickPrepareCorrelationLeftBox) {
        if (on) l->mpiGroup->activate();
        else l->mpiGroup->deactivate();
    }
}

void KorvexPickPrepareCorrelationMiddle::normalizeReferencesButton_cb(Fl_Widget*, void*) {
    repositionPickPrepareCorrelationOutputFields();
}

void KorvexPickPrepareCorrelationMiddle::createMirrorReferencesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    // The rule works on a copy of the values and only the opposite button is written back. value()
    // fires no callback, so this callback and the one for symmetrisation do not call each other in
    // turn.
    PretreatValues v = m->values();
    mirrorsChanged(v);
    m->rotSymmReferencesButton->value(v.rotSymm ? 1 : 0);
    alignMirrorsButton_cb(m->alignMirrorsButton, m);
    repositionPickPrepareCorrelationOutputFields();
}

void KorvexPickPrepareCorrelationMiddle::alignReferencesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    repositionPickPrepareCorrelationOutputFields();
    // "Also align mirrors" depends on alignment too, so it is brought up to date here.
    alignMirrorsButton_cb(m->alignMirrorsButton, m);
}

void KorvexPickPrepareCorrelationMiddle::alignMirrorsButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    // Serves as the click callback and as the update that the other two buttons' callbacks call.
    // When mirrors or alignment is off the check is cleared before it is greyed, so a disabled
    // button cannot carry a set value into a run.
    if (alignMirrorsOffered(m->values())) {
        m->alignMirrorsButton->activate();
    } else {
        m->alignMirrorsButton->value(0);
        m->alignMirrorsButton->deactivate();
    }
}

void KorvexPickPrepareCorrelationMiddle::rotSymmReferencesButton_cb(Fl_Widget*, void* middle) {
    auto* m = static_cast<M*>(middle);
    PretreatValues v = m->values();
    rotSymmChanged(v);
    // The mirror button is written before the next call, because alignMirrorsButton_cb reads the
    // widgets afresh and must see mirrors already off.
    m->createMirrorReferencesButton->value(v.mirrors ? 1 : 0);
    alignMirrorsButton_cb(m->alignMirrorsButton, m);
    repositionPickPrepareCorrelationOutputFields();
    togglePickPrepareCorrelationDisplays();
}

void KorvexPickPrepareCorrelationMiddle::pretreatReferencesResetButton(Fl_Widget* button, void* middle) {
    resetPickPrepareCorrelationValues(button == static_cast<M*>(middle)->pretreatDefaultButton);
}

void KorvexPickPrepareCorrelationMiddle::pretreatReferencesRunButton_cb(Fl_Widget* button, void*) {
    // false makes this a real run; the page load calls the same function with true to bring back
    // stored results.
    KorvexPickPrepareCorrelationChoice1RunAll(button, false);
}

void KorvexPickPrepareCorrelationMiddle::extractParticlesResetButton_cb(Fl_Widget* button, void* middle) {
    resetPickPrepareCorrelationValues(button == static_cast<M*>(middle)->extractDefaultButton);
}

void KorvexPickPrepareCorrelationMiddle::extractParticlesRunButton_cb(Fl_Widget* button, void*) {
    runPendingFieldChecks();   // the box size as its check leaves it
    KorvexPickPrepareCorrelationChoice2RunAll(button, false);
}

void KorvexPickPrepareCorrelationMiddle::clearWarningLabel_cb(void* middle) {
    auto* m = static_cast<M*>(middle);
    m->warningLabel->copy_label("");
    m->warningLabel->redraw();
}

bool KorvexPickPrepareCorrelationMiddle::dumpToProjectFile(const char* runButtonName) {
    // The page is stored whole, with the name of the run that was pressed. The Load button is
    // enabled only after the keys have been stored.
    if (!storePageKeys(projectFile, refPrepPageKeys(settings(), runButtonName))) return false;
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

void KorvexPickPrepareCorrelationMiddle::apply(const RefPrepRestore& r) {
    L* l = pickPrepareCorrelationLeftBox;
    if (l == nullptr) return;
    // The source goes first, since choose() presets the input and resets the values, and the
    // stored ones must come after that. The reset calls apply() again through loadFromProjectFile,
    // but its modes restore no source, so the nesting ends there.
    if (r.source) l->choose(*r.source);
    if (r.input) l->input->text(*r.input);
    if (r.mpiParallel) {
        Fl_Round_Button* b = *r.mpiParallel ? l->mpiParallelisation : l->mpiSingleProcessor;
        b->setonly();
        fire(b);
    }
    if (r.mpiNodes) l->mpiNodes->value(*r.mpiNodes);
    if (r.radius) {
        maskReferenceRadius->value(*r.radius);
        maskReferenceRadius->previousValue(*r.radius);
    }
    if (r.dropOff) {
        maskReferenceDropoff->value(*r.dropOff);
        maskReferenceDropoff->previousValue(*r.dropOff);
    }
    if (r.centre) setCheck(centerReferencesButton, *r.centre);
    if (r.centre) {
        Fl_Round_Button* modes[4] = {centerReferencesSelfRotateButton, centerReferencesSelfButton,
                                     centerReferencesTotalSumButton, centerReferencesMassCenterButton};
        // The four are cleared first, so a project file with no mode stored leaves none selected
        // instead of keeping the old one.
        for (Fl_Round_Button* b : modes) b->value(0);
        if (r.centring) modes[static_cast<int>(*r.centring)]->setonly();
    }
    // The order is that of keys 15 to 19. Mirrors and alignment stand before "Also align mirrors",
    // or their callbacks would clear it again.
    Fl_Check_Button* buttons[5] = {normalizeReferencesButton, createMirrorReferencesButton, alignReferencesButton,
                                   alignMirrorsButton, rotSymmReferencesButton};
    // A restore that stopped early gives a shorter list, and the buttons beyond its end keep the
    // state they have.
    for (std::size_t k = 0; k < r.buttons.size() && k < 5; ++k) setCheck(buttons[k], r.buttons[k]);
    if (r.boxSize) {
        boxSizeBox->value(*r.boxSize);
        boxSizeBox->previousValue(*r.boxSize);
        // An older timer is cancelled first, or it would wipe the new warning before its time is
        // up.
        Fl::remove_timeout(clearWarningLabel_cb, this);
        warningLabel->copy_label(r.boxWarning ? kBoxSupersededWarning : "");
        if (r.boxWarning) Fl::add_timeout(frontEnv().timers.messageLine, clearWarningLabel_cb, this);
    }
    redrawMain();
}

bool KorvexPickPrepareCorrelationMiddle::loadFromProjectFile(int mode) {
    // Mode 0 goes through the page load and so includes the replay of the stored run. The other
    // modes only set widgets: 1 the box size, any other number the pretreatment.
    if (mode == 0) return loadPage(refPrepPageLoad());
    if (projectFile.empty()) return false;
    const RefPrepRestore r = restoreRefPrepPage(projectFile, mode == 1 ? RestoreMode::BoxSize : RestoreMode::Pretreat);
    // Applied even when the restore stopped, so the parts read before the stop reach the widgets
    // although false is returned.
    apply(r);
    return r.ok;
}

void KorvexPickPrepareCorrelationMiddle::setReturnValue(Fl_Widget*, void* chosen) {
    // A null pointer counts as index 1, which means going on picking. Index 0 is the first entry
    // of the list in launchContinueWindow, so the order there and the test here belong together.
    const int index = chosen != nullptr ? *static_cast<int*>(chosen) : 1;
    KorvexPickPrepareCorrelationOtherFileOption = index == 0;
    continueChosen = true;
}

void KorvexPickPrepareCorrelationMiddle::launchContinueWindow() {
    continueChosen = false;
    // Closing the window without a choice means going on picking.
    KorvexPickPrepareCorrelationOtherFileOption = false;
    const std::vector<continueButtonStruct> choices = {
        {"Load the page to proceed with preparing the references",
         "Two different pages can be loaded here:\n\nReferences for correlation have already been picked from the "
         "micrograph(s)Use this option to proceed with preparing the references.",
         kPage, true, "", "", {}},
        {"Load the page to further pick references from the micrographs",
         "Two different pages can be loaded here:\n\nReferences for correlation picking are to be picked "
         "interactively from the micrograph(s)Use this option to further pick references from the micrographs.",
         kPage, false, "", "", {}}};
    // The wanted size is cut to the work area of the screen under the pointer. If no area is
    // reported, it stays as it is.
    int W = 500, H = 300;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    if (sw > 0) W = std::min(W, sw);
    if (sh > 0) H = std::min(H, sh);
    auto* window = new continueWindowClass(W, H);
    window->build(choices);
    window->actionBox->callback(setReturnValue);
    window->set_modal();
    // Places the window near the lower right corner of the main window, 50 pixels in, but not left
    // of or above 0. A main window at x 100 that is 1200 wide puts a 500 wide window at 750.
    if (iWindow != nullptr)
        window->position(std::max(0, iWindow->x() + iWindow->w() - 50 - window->w()),
                         std::max(0, iWindow->y() + iWindow->h() - 50 - window->h()));
    // show() returns at once. The loop below keeps this call waiting until a choice is made or the
    // window goes, because the caller reads the choice directly afterwards.
    window->show();
    // The window goes (hidden, then deleted) by "&Continue" and by the window manager's close alike.
    Fl_Widget_Tracker tracker(window);
    while (!continueChosen && tracker.exists() && window->shown()) Fl::wait(0.1);
    continueChosen = false;
}

namespace {

// The page's Load: the widgets from the page keys in the page's order, then the stored run
// replayed (a cut only after the how-to-continue window's choice to go on with its references).
const PageLoad& refPrepPageLoad() {
    // Built once and kept for good. Its functions look the pane up at each call, so they still
    // work after the pane has been made anew.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) {
            M* m = pickPrepareCorrelationMiddleBox;
            if (m == nullptr || projectFile.empty()) return false;
            const RefPrepRestore r = restoreRefPrepPage(projectFile, RestoreMode::Full);
            // Applied before the result is checked: a failed load still shows what it could read,
            // but no run is replayed.
            m->apply(r);
            if (!r.ok) return false;
            run = r.run;
            return true;
        };
        l.replay = {{kPretreatRun,
                     [] {
                         M* m = pickPrepareCorrelationMiddleBox;
                         return m != nullptr && KorvexPickPrepareCorrelationChoice1RunAll(m->pretreatReferencesRunButton, true);
                     }},
                    {kExtractReferencesRun, [] {
                         M* m = pickPrepareCorrelationMiddleBox;
                         if (m == nullptr) return false;
                         m->launchContinueWindow();
                         // Going on picking is a complete load, so this reports success without
                         // replaying the cut.
                         if (!KorvexPickPrepareCorrelationOtherFileOption) return true;
                         return KorvexPickPrepareCorrelationChoice2RunAll(m->extractParticlesRunButton, true);
                     }}};
        return l;
    }();
    return load;
}

}  // namespace

// ================================ the right pane ================================

KorvexPickPrepareCorrelationRight::KorvexPickPrepareCorrelationRight(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    const auto tabsOf = [&](Fl_Callback* cb) {
        // Both sets of tabs are made over the full pane area, and the source decides which set is
        // visible.
        auto* t = new WrappedTabs(X, Y, W, H);   // more rows rather than labels too small to read
        t->box(FL_DOWN_BOX);
        t->selection_color(FL_WHITE);
        t->callback(cb, this);
        return t;
    };
    const auto tab = [](Fl_Tabs* tabs, const char* label) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        // The client area is the space left beside a tab row of 25 pixels. The group is closed at
        // once, or the next tab would be made inside it.
        tabs->client_area(cx, cy, cw, ch, 25);
        auto* g = new Fl_Group(cx, cy, cw, ch, label);
        g->end();
        return g;
    };
    referencesTabs = tabsOf(displayReferencesTabs_cb);
    inputReferencesTab = tab(referencesTabs, "Input references");
    inputReferencesTab->labelfont(FL_BOLD);
    centredReferencesTab = tab(referencesTabs, "Centred references");
    mirroredReferencesTab = tab(referencesTabs, "Mirrored references");
    alignedReferencesTab = tab(referencesTabs, "Aligned references");
    symmetrisedReferencesTab = tab(referencesTabs, "Symmetrised references");
    finalReferencesTab = tab(referencesTabs, "Final references");
    referencesTabs->end();
    micrographTabs = tabsOf(displayMicrographTabs_cb);
    inputMicrographTab = tab(micrographTabs, "Input micrograph");
    inputMicrographTab->labelfont(FL_BOLD);
    extractedReferencesTab = tab(micrographTabs, "Extracted references");
    micrographTabs->end();
    micrographTabs->hide();
    // A hidden parking place for tabs that are not offered at the moment. They keep their contents
    // and an owner there, and can be moved back later.
    holderGroup = new Fl_Group(X, Y, W, H);
    holderGroup->end();
    holderGroup->hide();
    end();
    pickPrepareCorrelationRightBox = this;
}

KorvexPickPrepareCorrelationRight::~KorvexPickPrepareCorrelationRight() {
    if (pickPrepareCorrelationRightBox == this) pickPrepareCorrelationRightBox = nullptr;
}

namespace {

void boldCurrent(Fl_Tabs* tabs) {
    Fl_Widget* current = tabs->value();
    // The label font is set on each tab, so the one that was bold before goes back to normal.
    for (int k = 0; k < tabs->children(); ++k) tabs->child(k)->labelfont(tabs->child(k) == current ? FL_BOLD : FL_HELVETICA);
    fitTabLabels(tabs);   // a bold label may take the row's last tab to a new row
    tabs->redraw();
}

}  // namespace

void KorvexPickPrepareCorrelationRight::displayReferencesTabs_cb(Fl_Widget*, void* right) {
    boldCurrent(static_cast<R*>(right)->referencesTabs);
}

void KorvexPickPrepareCorrelationRight::displayMicrographTabs_cb(Fl_Widget*, void* right) {
    boldCurrent(static_cast<R*>(right)->micrographTabs);
}

// ================================ the page's operations ================================

Fl_Group* makePickPrepareCorrelationLeft(int x, int y, int w, int h) {
    return new KorvexPickPrepareCorrelationLeft(x, y, w, h);
}
Fl_Group* makePickPrepareCorrelationMiddle(int x, int y, int w, int h) {
    return new KorvexPickPrepareCorrelationMiddle(x, y, w, h);
}
Fl_Group* makePickPrepareCorrelationRight(int x, int y, int w, int h) {
    return new KorvexPickPrepareCorrelationRight(x, y, w, h);
}

void presetPickPrepareCorrelationInputFile() {
    L* l = pickPrepareCorrelationLeftBox;
    // Without a project prefix the field is left untouched. Past this point it is written in every
    // case, and emptied when no usable file is found.
    if (l == nullptr || iPrefix.empty()) return;
    const RefSource s = l->source();
    std::string name;
    if (!projectFile.empty()) {
        if (s == RefSource::Micrograph) {
            const std::vector<std::string> presets(micrographPresetKeys().begin(), micrographPresetKeys().end());
            const ProjectKeys keys(projectFile, presets);
            for (const std::string& key : presets) {
                const std::string& v = keys[key];
                // A recorded name whose file is missing is passed over, and the search goes on
                // with the next key in the list.
                if (!v.empty() && korvexFileExists(v)) {
                    name = v;
                    break;
                }
            }
        } else if (s != RefSource::Unset) {
            const ProjectKeys keys(projectFile, {kReferenceKey, kReferenceTypeKey});
            const std::string& reference = keys[kReferenceKey];
            // The file is looked up only when a name is recorded.
            name = presetReference(s, keys[kReferenceTypeKey], reference,
                                   !reference.empty() && korvexFileExists(reference));
        }
    }
    l->input->text(name);
}

void togglePickPrepareCorrelationDisplays() {
    if (!panes()) return;
    L* l = pickPrepareCorrelationLeftBox;
    R* r = pickPrepareCorrelationRightBox;
    // Any source other than a micrograph shows the reference tabs, Unset included.
    if (l->source() == RefSource::Micrograph) {
        r->micrographTabs->show();
        r->referencesTabs->hide();
        emptyTab(r->extractedReferencesTab);
    } else {
        r->referencesTabs->show();
        r->micrographTabs->hide();
        for (Fl_Group* t : {r->centredReferencesTab, r->alignedReferencesTab, r->symmetrisedReferencesTab}) emptyTab(t);
    }
    r->redraw();
}

void repositionPickPrepareCorrelationOutputFields() {
    L* l = pickPrepareCorrelationLeftBox;
    M* m = pickPrepareCorrelationMiddleBox;
    if (l == nullptr || m == nullptr) return;
    // Everything is hidden first, so with no source chosen no output row is left showing.
    for (Fl_Box* b : l->outputLabels) b->hide();
    for (KorvexOutFile* f : {l->outputFinal, l->outputCentred, l->outputMirrored, l->outputAligned, l->outputSelected,
                             l->outputSymmetrised})
        f->hide();
    R* r = pickPrepareCorrelationRightBox;
    if (referencesMode(l)) {
        // The five tabs are parked first and those in use are added back in step order. FLTK's
        // add() takes a widget from its old parent and appends it, so with centring and alignment
        // on the row reads input, centred, aligned. The final tab stays parked until a run shows
        // it.
        if (r != nullptr) {
            for (Fl_Group* t : {r->centredReferencesTab, r->mirroredReferencesTab, r->alignedReferencesTab,
                                r->symmetrisedReferencesTab, r->finalReferencesTab})
                r->holderGroup->add(t);
        }
        l->inputLabel->label("Input references file");
        l->inputLabel->tooltip("The references to be prepared for correlation picking.");
        l->input->tooltip("Please give the name of the file with the references to be prepared.");
        l->inputFileButton->tooltip("Browse for the file with the references to be prepared.");
        m->pretreatReferencesGroup->show();
        m->selectReferencesGroup->hide();
        if (r != nullptr) {
            const PretreatValues v = m->values();
            const std::pair<Fl_Group*, bool> steps[] = {{r->centredReferencesTab, v.centre},
                                                        {r->mirroredReferencesTab, v.mirrors},
                                                        {r->alignedReferencesTab, v.align},
                                                        {r->symmetrisedReferencesTab, v.rotSymm}};
            // Reads the buttons as they stand now, so their callbacks must settle the interlocks
            // before calling this function.
            for (const auto& [tab, on] : steps)
                if (on) r->referencesTabs->add(tab);
        }
        l->outputLabels[0]->show();
        l->outputFinal->show();
        if (r != nullptr) {
            // The tab selected before may just have been parked, so the input tab, which is not
            // moved, becomes the current one.
            r->referencesTabs->value(r->inputReferencesTab);
            boldCurrent(r->referencesTabs);
        }
    } else if (l->source() == RefSource::Micrograph) {
        l->inputLabel->label("Input micrograph file");
        l->inputLabel->tooltip("The micrographs from which the references are selected.");
        l->input->tooltip("Please give the name of the micrographs from which the references are selected.");
        l->inputFileButton->tooltip("Browse for the micrographs from which the references are selected.");
        m->selectReferencesGroup->show();
        m->pretreatReferencesGroup->hide();
        l->outputLabels[4]->show();
        l->outputSelected->show();
        if (r != nullptr) {
            r->micrographTabs->value(r->inputMicrographTab);
            boldCurrent(r->micrographTabs);
        }
    }
    l->redraw();
    m->redraw();
    if (r != nullptr) r->redraw();
    redrawMain();
}

void pickPrepareCorrelationShowInputFile() {
    if (!panes()) return;
    L* l = pickPrepareCorrelationLeftBox;
    M* m = pickPrepareCorrelationMiddleBox;
    R* r = pickPrepareCorrelationRightBox;
    const std::string name = l->input->text();
    if (referencesMode(l)) {
        // Emptied before the file is checked, so a missing file leaves an empty tab and not the
        // gallery of the previous input.
        emptyTab(r->inputReferencesTab);
        if (korvexFileExists(name)) {
            KorvexGallery* g = tabGallery(r->referencesTabs, r->inputReferencesTab, name, "Input references");
            g->tooltip("The input references are shown here.");
        }
    } else if (l->source() == RefSource::Micrograph && !korvexFileExists(name)) {
        dropPickingMicrograph(r->inputMicrographTab);
        r->inputDisplay = nullptr;
    } else if (l->source() == RefSource::Micrograph) {
        // The pointer is cleared before the view is replaced, so nothing can reach the old display
        // through it during the call.
        r->inputDisplay = nullptr;
        r->inputDisplay = showPickingMicrograph(r->micrographTabs, r->inputMicrographTab, name, "", m->boxSizeBox,
                                                m->extractParticlesGroup,
                                                "The input micrograph is shown here.\n\nUse 'Location' to display "
                                                "another micrograph.");
    }
    redrawMain();
}

void resetPickPrepareCorrelationValues(bool fromProjectFile) {
    L* l = pickPrepareCorrelationLeftBox;
    M* m = pickPrepareCorrelationMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty()) return;
    const bool micrograph = l->source() == RefSource::Micrograph;
    // Returns only if the restore went through. Otherwise, even after part of it was applied, the
    // code below sets the defaults. Modes 1 and 2 are used here, so no run is replayed.
    if (fromProjectFile && !projectFile.empty() && m->loadFromProjectFile(micrograph ? 1 : 2)) return;
    l->mpiNodes->value(3);
    l->mpiSingleProcessor->setonly();
    l->mpiNodesGroup->deactivate();
    if (micrograph) {
        // For a micrograph the box size is the one value left to reset, and its default is derived
        // from the input field.
        const int box = micrographDefaultBox(l->input);
        m->boxSizeBox->value(box);
        m->boxSizeBox->previousValue(box);
        m->boxSizeBox->redraw();
        return;
    }
    // Starts from the current values because an unknown centring word in the defaults leaves the
    // mode as it is.
    PretreatValues v = resetPretreatValues(m->values(), aldrevinValues());
    v.mpiParallel = false;
    v.mpiNodes = 3;
    m->setValues(v);
    redrawMain();
}

void KorvexPickPrepareCorrelationSyncGalleries() {
    R* r = pickPrepareCorrelationRightBox;
    if (r == nullptr) return;
    std::vector<KorvexGallery*> galleries;
    for (Fl_Group* tab : referenceTabs(r))
        if (tab->children() > 0)
            if (KorvexGallery* g = galleryOf(tab)) {
                // The old links are dropped in a first pass over the tabs, before the second pass
                // pairs the galleries that exist now. A link to a gallery that has since been
                // removed is not kept this way.
                g->linkedGalleries.clear();
                galleries.push_back(g);
            }
    // Pairs each gallery with each other one in both directions: three galleries give six calls.
    for (KorvexGallery* a : galleries)
        for (KorvexGallery* b : galleries)
            if (a != b) a->syncControls(b);
}

bool KorvexPickPrepareCorrelationChoice1RunAll(Fl_Widget* button, bool loadOnly) {
    if (!panes() || button == nullptr) return false;
    PretreatPort port;
    // Input, values and source are taken at the press and do not follow later changes of the
    // widgets. The callbacks below look the panes up again when they are called.
    port.input = pickPrepareCorrelationLeftBox->input->text();
    port.values = pickPrepareCorrelationMiddleBox->values();
    port.source = pickPrepareCorrelationLeftBox->source();
    port.clear = [] {
        if (!panes()) return;
        L* l = pickPrepareCorrelationLeftBox;
        R* r = pickPrepareCorrelationRightBox;
        clearPrintOut();
        for (KorvexOutFile* f : {l->outputCentred, l->outputAligned, l->outputSymmetrised, l->outputFinal}) f->text("");
        for (Fl_Group* t : {r->centredReferencesTab, r->alignedReferencesTab, r->symmetrisedReferencesTab}) emptyTab(t);
        // An earlier run may have renamed its last step's tab to "Final references", so the labels
        // are set back before a new run. They follow the order of referenceTabs.
        const char* labels[6] = {"Input references",  "Centred references",     "Mirrored references",
                                 "Aligned references", "Symmetrised references", "Masked references"};
        const std::vector<Fl_Group*> tabs = referenceTabs(r);
        for (std::size_t k = 0; k < tabs.size(); ++k) tabs[k]->label(labels[k]);
        redrawMain();
    };
    port.store = [](const std::string& run) {
        return panes() && pickPrepareCorrelationMiddleBox->dumpToProjectFile(run.c_str());
    };
    port.showStep = [](int step, const std::string& name, bool final) {
        if (!panes()) return false;
        L* l = pickPrepareCorrelationLeftBox;
        R* r = pickPrepareCorrelationRightBox;
        struct Step {
            Fl_Group* tab;
            KorvexOutFile* field;
            const char* title;
        };
        const Step stepList[] = {{r->centredReferencesTab, l->outputCentred, "Centered particles"},
                                 {r->mirroredReferencesTab, l->outputMirrored, "Mirrored particles"},
                                 {r->alignedReferencesTab, l->outputAligned, "Aligned particles"},
                                 {r->symmetrisedReferencesTab, l->outputSymmetrised, "Symmetrised particles"}};
        // Steps count from 1, in the numbering of StepTabs::finalStep: 1 is the centred tab and 4
        // the symmetrised one. A step outside 1 to 4 would read past the list.
        const Step& s = stepList[step - 1];
        s.field->text(name);
        KorvexGallery* g = tabGallery(r->referencesTabs, s.tab, name, s.title);
        if (final) s.tab->label("Final references");
        showTab(r->referencesTabs, s.tab);
        return g->valid;
    };
    port.showFinal = [](const std::string& final, bool ownTab) {
        if (!panes()) return false;
        R* r = pickPrepareCorrelationRightBox;
        pickPrepareCorrelationLeftBox->outputFinal->text(final);
        // Without a tab of its own the final stack is already on view in the last step's tab, so
        // the output name is all that is needed.
        if (!ownTab) return true;
        KorvexGallery* g = tabGallery(r->referencesTabs, r->finalReferencesTab, final, "Final particles");
        r->finalReferencesTab->label("Final references");
        // This tab waits in the holder group until now. add() moves it behind the step tabs, and
        // only then can it be selected.
        r->referencesTabs->add(r->finalReferencesTab);
        showTab(r->referencesTabs, r->finalReferencesTab);
        return g->valid;
    };
    port.shown = [](bool read) {
        redrawMain();
        // The galleries are linked at the end, once the run's last tab exists, and only if the
        // images could be read.
        if (read) KorvexPickPrepareCorrelationSyncGalleries();
    };
    port.button = buttonPort(button);
    return pretreatRun(port, loadOnly, shellRunServices());
}

bool KorvexPickPrepareCorrelationChoice2RunAll(Fl_Widget* button, bool loadOnly) {
    if (!panes() || button == nullptr) return false;
    ReferenceCutPort port;
    // The box size is read here, so a field check still pending must run before this call, as the
    // button's callback sees to.
    port.input = pickPrepareCorrelationLeftBox->input->text();
    port.box = pickPrepareCorrelationMiddleBox->boxSizeBox->value();
    port.sourceChosen = [] { return panes() && pickPrepareCorrelationLeftBox->source() != RefSource::Unset; };
    port.clear = [] {
        if (!panes()) return;
        pickPrepareCorrelationLeftBox->outputSelected->text("");
        emptyTab(pickPrepareCorrelationRightBox->extractedReferencesTab);
        redrawMain();
    };
    port.writePicks = [] {
        // Writes the picks on the displayed micrograph. inputDisplay is null when no micrograph is
        // shown.
        if (panes()) writeShownPicks(pickPrepareCorrelationRightBox->inputDisplay, "");
    };
    port.store = [](const std::string& run) {
        return panes() && pickPrepareCorrelationMiddleBox->dumpToProjectFile(run.c_str());
    };
    port.show = [](const std::string& name) {
        if (!panes()) return false;
        L* l = pickPrepareCorrelationLeftBox;
        M* m = pickPrepareCorrelationMiddleBox;
        R* r = pickPrepareCorrelationRightBox;
        l->outputSelected->text(name);
        KorvexGallery* g = tabGallery(r->micrographTabs, r->extractedReferencesTab, name, "Selected particles");
        showTab(r->micrographTabs, r->extractedReferencesTab);
        // The result is kept before choose() runs, because that callback rearranges the page's
        // displays.
        const bool read = g->valid;
        // Moves the page on to preparing references, also when the new stack could not be read.
        // Centring is switched on after it, since the source callback resets the values.
        l->choose(RefSource::OtherFile);
        setCheck(m->centerReferencesButton, true);
        if (!read) return false;
        KorvexPickPrepareCorrelationSyncGalleries();
        return true;
    };
    port.button = buttonPort(button);
    return referenceCutRun(port, loadOnly, shellRunServices());
}
