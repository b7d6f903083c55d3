/*
 * Builds the three panes of the interactive picking page and connects them to its two runs. Naming
 * an input file shows its micrograph, where clicks become picks in the coordinates file. The first
 * run cuts the picked particles into a gallery for marking, and the second makes the final stack
 * from the marked images or from all of them. Each run gets a port of lambdas over the panes, and
 * the same functions serve the page's Load with loadOnly set. A shown cut blocks the wizard until
 * a final result is shown. The panes find each other through global pointers, which are checked
 * for null before a run starts.
 */
#include "pages/picking/interactive_page.h"
#include "pages/common/header_store.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pages/common/marked_list.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/picking/interactive_run.h"
#include "pages/picking/pirellon_struct.h"
#include "store/project_file.h"
#include "store/project_lock.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/group_fill.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

// Each constructor sets its pointer as its last step, so other code sees a finished pane or null.
// A destructor clears the pointer only if it still names that pane, so deleting an old pane after
// a new one was built leaves the new one registered.
KorvexPickParticlesInteractiveLeft* pickParticlesInteractiveLeftBox = nullptr;
KorvexPickParticlesInteractiveMiddle* pickParticlesInteractiveMiddleBox = nullptr;
KorvexPickParticlesInteractiveRight* pickParticlesInteractiveRightBox = nullptr;

namespace {

using L = KorvexPickParticlesInteractiveLeft;
using M = KorvexPickParticlesInteractiveMiddle;
using R = KorvexPickParticlesInteractiveRight;

constexpr int kPage = kInteractivePage;
const char* const kInputTip = "The input micrograph is shown here.\n\nUse 'Location' to display another micrograph.";

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

void alert(const std::string& text) { dialogs().alert(text); }

// Worked out anew at each call, because the name depends on the current prefix and picking values.
// Keeping a copy across a change of either would read or write another file.
std::string picksFile() { return interactivePicksFile(iPrefix, pirellonValues()); }

void clearPrintOut() {
    if (outputDisplay[kPage] != nullptr) outputDisplay[kPage]->clear();
}

}  // namespace

// ================================ the left pane ================================

KorvexPickParticlesInteractiveLeft::KorvexPickParticlesInteractiveLeft(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    // The input field below gets this invisible box as its notifyWidget, and the box's callback
    // shows the named file. It therefore has to exist before the field is set up.
    specialFunctionBox = hiddenBox(X + 5, Y, specialFunction_cb, this);
    paneTitle(X + 5, Y + 15, 250, 30, "Input particles file");
    input = new KorvexInpFile(X + 5, Y + 45, W - 20, true, false, false);
    input->notifyWidget = specialFunctionBox;
    input->tooltip("Please give the name of the input file which is expected to contain the particles for "
                   "interactive picking.");
    inputFileButton = new Fl_Button(X + W - 155, Y + 15, 140, 25, "Browse file");
    inputFileButton->callback(inputFileButton_cb, input);
    paneTitle(X + 5, Y + 75 + 20, W - 20, 30, "Output file with picked Particles");
    outputPicked = new KorvexOutFile(X + 5, Y + 125, W - 20, 25);
    outputPicked->ReadOnly(true);
    paneTitle(X + 5, Y + 155, W - 20, 30, "Output file with final Particles");
    outputFinal = new KorvexOutFile(X + 5, Y + 185, W - 20, 25);
    outputFinal->ReadOnly(true);
    end();
    pickParticlesInteractiveLeftBox = this;
}

KorvexPickParticlesInteractiveLeft::~KorvexPickParticlesInteractiveLeft() {
    if (pickParticlesInteractiveLeftBox == this) pickParticlesInteractiveLeftBox = nullptr;
}

int KorvexPickParticlesInteractiveLeft::handle(int event) { return Fl_Group::handle(event); }

void KorvexPickParticlesInteractiveLeft::specialFunction_cb(Fl_Widget*, void*) { pickParticlesInteractiveShowInputFile(); }

void KorvexPickParticlesInteractiveLeft::inputFileButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A cancelled chooser leaves the field, and with it the shown micrograph, as it was.
    if (chooser.count > 0 && !chooser.name.empty()) f->text(chooser.name);
}

// ================================ the middle pane ================================

KorvexPickParticlesInteractiveMiddle::KorvexPickParticlesInteractiveMiddle(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    const int x = X + 5, w = W;
    wizardBox = hiddenBox(x, Y, wizardBox_cb, this);
    paneTitle(x, Y + 15, w - 10, 30, "Select particles");
    paneText(x, Y + 45, w - 10, 110,
             "Check the displayed micrographs and click into\nthe centre of the wanted particles.\nAnother click into "
             "the particle centre will de-select it.\n\nIf all particles are selected, choose a box size\nand click "
             "'Run' to extract the particles");
    paneTitle(x, Y + 170, w - 10, 20, "Extract the selected particles");
    boxSizeGroup = new Fl_Group(x, Y + 195, w - 20, 20);
    paneText(x, Y + 195, w - 140, 20, "Size of the particles images");
    boxSizeBox = new KorvexValueInput(X + w - 130, Y + 195, 75, 20);
    boxSizeBox->range(1, 100000);
    boxSizeBox->step(1);
    boxSizeBox->value(200);
    // The code here sets previousValue together with the value each time: at construction, in
    // apply and in the reset. A new place that sets the box size should do the same.
    boxSizeBox->previousValue(200);
    auto* unit = new Fl_Box(X + w - 55, Y + 195, 50, 20, "Pixel");
    unit->box(FL_NO_BOX);
    boxSizeGroup->end();
    boxSizeGroup->tooltip(pickingBoxSizeTip().c_str());

    extractParticlesGroup = new Fl_Group(x, Y + 230, w - 10, 60);
    automaticButton = new Fl_Button(x, Y + 230, w / 2 - 10, 25, "Automatic");
    automaticButton->callback(extractParticlesResetButton_cb, this);
    defaultButton = new Fl_Button(X + 5 + w / 2, Y + 230, w / 2 - 10, 25, "Default");
    defaultButton->callback(extractParticlesResetButton_cb, this);
    extractParticlesRunButton = new Fl_Button(x, Y + 260, w - 10, 30, "Run");
    extractParticlesRunButton->callback(extractParticlesRunButton_cb, this);
    extractParticlesGroup->end();
    // Inactive until there is something to extract. The group is handed to showPickingMicrograph
    // together with the box size field, so its state is not managed by the run functions here.
    extractParticlesGroup->deactivate();

    markParticlesGroup = new Fl_Group(x, Y + 300, w - 10, H - 305);
    paneText(x, Y + 305, w - 10, 40, "Mark either 'good' or 'bad' particle images by clicking\ninto the image which you "
                                     "want to select.");
    // The two radio buttons have a group of their own because FLTK switches radio buttons off
    // among the children of one parent.
    auto* radios = new Fl_Group(x, Y + 350, w - 10, 25);
    selectBadMicrographsButton = paneRadio(x, Y + 350, w / 2 - 10, "Mark bad particles", nullptr, nullptr,
                                           "The marked particle images are left out by 'Extract good'.");
    selectGoodMicrographsButton = paneRadio(X + 5 + w / 2, Y + 350, w / 2 - 10, "Mark good particles", nullptr,
                                            nullptr, "'Extract good' takes only the marked particle images.");
    // Matches the defaults in InteractiveSettings, where markBad is true and markGood false.
    selectBadMicrographsButton->setonly();
    radios->end();
    extractMicrographsButton = new Fl_Button(x, Y + 390, w / 2 - 10, 25, "Extract good");
    extractMicrographsButton->callback(extractMicrographsButton_cb, this);
    useAllButton = new Fl_Button(X + 5 + w / 2, Y + 390, w / 2 - 10, 25, "Use all");
    useAllButton->callback(extractMicrographsButton_cb, this);
    markParticlesGroup->end();
    // Switched on when the gallery of a cut has been read, and off again when the next cut clears
    // the page. Both final buttons lie in this group, so they cannot be clicked without a cut to
    // work on.
    markParticlesGroup->deactivate();
    end();
    pickParticlesInteractiveMiddleBox = this;
}

KorvexPickParticlesInteractiveMiddle::~KorvexPickParticlesInteractiveMiddle() {
    if (pickParticlesInteractiveMiddleBox == this) pickParticlesInteractiveMiddleBox = nullptr;
}

namespace {

// The page's Load: the widgets from the page keys, the input put back, then the stored run replayed
// (a final run after the cut it extracted from).
const PageLoad& interactivePageLoad() {
    // Built once and kept for the life of the program. The lambdas look up the pane pointers when
    // they are called instead of capturing them, so the load still works after the panes have been
    // rebuilt.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) {
            M* m = pickParticlesInteractiveMiddleBox;
            L* left = pickParticlesInteractiveLeftBox;
            if (m == nullptr || left == nullptr) return false;
            const InteractiveRestore r = restoreInteractivePage(projectFile, true);
            if (!r.ok) return false;
            // The stored input goes into the field on this path alone. A plain restore through
            // loadFromProjectFile(false) applies the box size and radio buttons and leaves the
            // named file as it is.
            left->input->text(r.settings.input);
            m->apply(r);
            run = r.run;
            return true;
        };
        const auto cut = [] {
            M* m = pickParticlesInteractiveMiddleBox;
            return m != nullptr && KorvexPickParticlesInteractiveRunAll(m->extractParticlesRunButton, true, true);
        };
        const auto final = [cut](bool useAll) {
            M* m = pickParticlesInteractiveMiddleBox;
            // The final replay needs the gallery that the cut fills, so a failed cut stops it. For
            // a stored "useAllFinalParticlesRun" the cut is shown first, then the final stack as
            // if "Use all" had been pressed, with no program run for either.
            return cut() && KorvexPickParticlesInteractiveExtractParticlesRun(useAll ? m->useAllButton : m->extractMicrographsButton, true);
        };
        l.replay = {{kCutRun, cut}, {kExtractGoodRun, [final] { return final(false); }}, {kUseAllRun, [final] { return final(true); }}};
        return l;
    }();
    return load;
}

}  // namespace

int KorvexPickParticlesInteractiveMiddle::handle(int event) {
    // Show events also reach panes of pages that are not in front, so the Load is bound only when
    // this page is the current one.
    if (event == FL_SHOW && currentPageShown() && WizardChild == kPage) bindPageLoad(interactivePageLoad());
    return Fl_Group::handle(event);
}

void KorvexPickParticlesInteractiveMiddle::wizardBox_cb(Fl_Widget*, void*) {
    // Takes back what KorvexPickParticlesInteractiveAddHandlerToWizard set. This comes before the
    // WizardCtrl call, so that the step finds no confirmation pending that would lead back to this
    // callback.
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
    WizardCtrl(13);
}

void KorvexPickParticlesInteractiveMiddle::extractParticlesResetButton_cb(Fl_Widget* button, void* middle) {
    // "Default" passes true and takes the values stored in the project file, if they can be read.
    // "Automatic" passes false and works the box size out from the input file.
    resetInteractivePickParticlesValues(button == static_cast<M*>(middle)->defaultButton);
}

void KorvexPickParticlesInteractiveMiddle::extractParticlesRunButton_cb(Fl_Widget* button, void*) {
    runPendingFieldChecks();   // the box size as its check leaves it
    KorvexPickParticlesInteractiveRunAll(button, false, false);
}

void KorvexPickParticlesInteractiveMiddle::extractMicrographsButton_cb(Fl_Widget* button, void*) {
    // The box size matters here as well, since the final run stores all the page's settings and
    // not just the radio buttons.
    runPendingFieldChecks();
    KorvexPickParticlesInteractiveExtractParticlesRun(button, false);
}

InteractiveSettings KorvexPickParticlesInteractiveMiddle::settings() const {
    InteractiveSettings s;
    // Without a left pane the input is stored as an empty string, while the middle pane's own
    // values are still taken.
    if (pickParticlesInteractiveLeftBox != nullptr) s.input = pickParticlesInteractiveLeftBox->input->text();
    s.boxSize = boxSizeBox->value();
    s.markBad = selectBadMicrographsButton->value() != 0;
    s.markGood = selectGoodMicrographsButton->value() != 0;
    return s;
}

bool KorvexPickParticlesInteractiveMiddle::dumpToProjectFile(const char* runButtonName) {
    // Load becomes available only once the keys are stored, so there is something for it to read.
    // A failed write returns false and leaves the button as it was.
    if (!storePageKeys(projectFile, interactivePageKeys(settings(), runButtonName))) return false;
    if (loadButton != nullptr) loadButton->activate();
    return true;
}

void KorvexPickParticlesInteractiveMiddle::apply(const InteractiveRestore& r) {
    boxSizeBox->value(r.settings.boxSize);
    boxSizeBox->previousValue(r.settings.boxSize);
    if (r.boxWarning) alert(*r.boxWarning);
    selectBadMicrographsButton->value(r.settings.markBad ? 1 : 0);
    selectGoodMicrographsButton->value(r.settings.markGood ? 1 : 0);
}

bool KorvexPickParticlesInteractiveMiddle::loadFromProjectFile(bool replay) {
    // With replay, loadPage calls the restore lambda and then the stored run. Without it the title
    // key is required as well, and no run follows.
    if (replay) return loadPage(interactivePageLoad());
    const InteractiveRestore r = restoreInteractivePage(projectFile, false);
    if (!r.ok) return false;
    apply(r);
    return true;
}

// ================================ the right pane ================================

KorvexPickParticlesInteractiveRight::KorvexPickParticlesInteractiveRight(int X, int Y, int W, int H, const char* text)
    : Fl_Group(X, Y, W, H, text) {
    box(FL_DOWN_BOX);
    displayTabs = new Fl_Tabs(X, Y, W, H);
    displayTabs->box(FL_DOWN_BOX);
    displayTabs->selection_color(FL_WHITE);
    displayTabs->callback(displayTabs_cb, this);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    displayTabs->client_area(cx, cy, cw, ch, 25);
    inputMicrographTab = new Fl_Group(cx, cy, cw, ch, "Input micrograph");
    inputMicrographTab->tooltip("The input micrograph is shown here.");
    inputMicrographTab->labelfont(FL_BOLD);
    inputMicrographTab->end();
    extractedParticlesTab = new Fl_Group(cx, cy, cw, ch, "Extracted particles");
    extractedParticlesTab->end();
    finalParticlesTab = new Fl_Group(cx, cy, cw, ch, "Final particles");
    finalParticlesTab->end();
    displayTabs->end();
    end();
    pickParticlesInteractiveRightBox = this;
}

KorvexPickParticlesInteractiveRight::~KorvexPickParticlesInteractiveRight() {
    if (pickParticlesInteractiveRightBox == this) pickParticlesInteractiveRightBox = nullptr;
}

int KorvexPickParticlesInteractiveRight::handle(int event) {
    // The size is tested before the bit, because test() throws for a position out of range. The
    // flag marks a page whose input is to be taken over afresh.
    if (event == FL_SHOW && currentPageShown() && WizardChild == kPage && kPage < static_cast<int>(resetInputFileName.size()) &&
        resetInputFileName.test(kPage)) {
        // Cleared at once, so a later show of the page keeps what the user has entered since.
        resetInputFileName.reset(kPage);
        const std::string mic = projectFile.empty() ? std::string() : readProjectFile(projectFile, kInteractiveMicrographKey);
        L* l = pickParticlesInteractiveLeftBox;
        // A recorded micrograph that no longer exists is ignored and the field keeps its text. The
        // field is filled before the reset below, because the automatic box size is worked out
        // from it.
        if (l != nullptr && !mic.empty() && korvexFileExists(mic)) l->input->text(mic);
        resetInteractivePickParticlesValues(false);
    }
    return Fl_Group::handle(event);
}

void KorvexPickParticlesInteractiveRight::displayTabs_cb(Fl_Widget*, void* right) {
    auto* r = static_cast<R*>(right);
    Fl_Widget* current = r->displayTabs->value();
    // Sets the font of all three labels, so the tab that was bold before goes back to normal.
    for (Fl_Group* t : {r->inputMicrographTab, r->extractedParticlesTab, r->finalParticlesTab})
        t->labelfont(t == current ? FL_BOLD : FL_HELVETICA);
    r->displayTabs->redraw();
}

// ================================ the page's operations ================================

Fl_Group* makePickParticlesInteractiveLeft(int x, int y, int w, int h) {
    return new KorvexPickParticlesInteractiveLeft(x, y, w, h);
}
Fl_Group* makePickParticlesInteractiveMiddle(int x, int y, int w, int h) {
    return new KorvexPickParticlesInteractiveMiddle(x, y, w, h);
}
Fl_Group* makePickParticlesInteractiveRight(int x, int y, int w, int h) {
    return new KorvexPickParticlesInteractiveRight(x, y, w, h);
}

void resetInteractivePickParticlesValues(bool fromProjectFile) {
    L* l = pickParticlesInteractiveLeftBox;
    M* m = pickParticlesInteractiveMiddleBox;
    if (l == nullptr || m == nullptr || iPrefix.empty()) return;
    // The stored values win when they are asked for and readable; in every other case the box size
    // comes from the input file. If the restore succeeds, apply has also set the radio buttons,
    // which the automatic path does not touch.
    if (!(fromProjectFile && !projectFile.empty() && m->loadFromProjectFile(false))) {
        m->boxSizeBox->value(micrographDefaultBox(l->input));
    }
    m->boxSizeBox->previousValue(m->boxSizeBox->value());
    m->boxSizeBox->redraw();
    redrawMain();
}

namespace {

// Whether the picks of the coordinates file may be shown on `name`. They belong to the micrograph
// file they were made on: when another file is named, the user either starts an empty list (the
// picks made so far are kept aside under a name of their own) or goes back to that file.
bool picksMayFollow(const std::string& name) {
    L* l = pickParticlesInteractiveLeftBox;
    R* r = pickParticlesInteractiveRightBox;
    // The clicks on the file shown so far go into the coordinates file first.
    if (r->inputDisplay != nullptr) writeShownPicks(r->inputDisplay, picksFile());
    const std::string owner = projectFile.empty() ? std::string() : readProjectFile(projectFile, kInteractivePicksMicrographKey);
    if (owner.empty() || cutExtension(owner) == cutExtension(name)) return true;
    const std::string picks = picksFile();
    PickList none;
    bool any = false;
    // A file that cannot be read or has no picks gives nothing to keep, so no question is asked.
    // The owner key still names the old file at this point and changes when picks are next
    // written.
    if (!readPickFile(picks, 1, none, any) || !any) return true;
    const std::string aside = setAsidePicksFile(picks, owner, [](const std::string& n) {
        std::error_code e;
        // The link itself is examined, not its target, so a dangling link counts as a taken name.
        // That matters because rename replaces an existing name without asking.
        return std::filesystem::symlink_status(n, e).type() != std::filesystem::file_type::not_found;
    });
    const int answer = dialogs().choice("The coordinates file " + picks + " holds the picks made on the micrographs " +
                                            owner + ".\n\nStart an empty list of picks for " + name + "?\n(The picks of " +
                                            owner + " are kept in " + aside + ".)",
                                        "Back to the picked file", "Start an empty list", nullptr);
    // Any answer but 1 goes back to the owner. A failed rename ends there too after its alert, so
    // the picks stay under their old name and are not shown on a different micrograph.
    if (answer == 1) {
        if (std::rename(picks.c_str(), aside.c_str()) == 0) {
            // Recorded right after the rename, so the now absent coordinates file belongs to the
            // new micrograph before the first click on it.
            writeProjectFile(projectFile, kInteractivePicksMicrographKey, name);
            return true;
        }
        alert("Cannot keep the picks of " + owner + " in " + aside + ": " + std::strerror(errno));
    }
    // Back to the file the picks were made on.
    l->input->text(owner);
    return false;
}

}  // namespace

void pickParticlesInteractiveShowInputFile() {
    L* l = pickParticlesInteractiveLeftBox;
    M* m = pickParticlesInteractiveMiddleBox;
    R* r = pickParticlesInteractiveRightBox;
    if (l == nullptr || m == nullptr || r == nullptr || iPrefix.empty()) return;
    const std::string name = l->input->text();
    if (!korvexFileExists(name)) {
        // No micrograph of that name: the view of the one named before goes, its picks kept.
        dropPickingMicrograph(r->inputMicrographTab);
        r->inputDisplay = nullptr;
        redrawMain();
        return;
    }
    // Has to come before inputDisplay is set to null, since it writes the clicks of the old view
    // into the coordinates file through that pointer.
    if (!picksMayFollow(name)) return;
    // Cleared first, so nothing that runs while the tab is being refilled can reach the previous
    // view through this pane.
    r->inputDisplay = nullptr;
    r->inputDisplay = showPickingMicrograph(r->displayTabs, r->inputMicrographTab, name, picksFile(), m->boxSizeBox,
                                            m->extractParticlesGroup, kInputTip);
    // The picks are recorded as the shown file's once its clicks are in the coordinates file.
    if (r->inputDisplay != nullptr && r->inputDisplay->pickingView != nullptr)
        r->inputDisplay->pickingView->picksWritten = [name] {
            // Called whenever picks are written, so the project file is rewritten only if the
            // owner differs. The name is captured by copy because the callback outlives this
            // function.
            if (!projectFile.empty() && readProjectFile(projectFile, kInteractivePicksMicrographKey) != name)
                writeProjectFile(projectFile, kInteractivePicksMicrographKey, name);
        };
    redrawMain();
}

// Blocks the wizard from the moment a cut is shown, with the text that tells the user to finish.
// The final run lifts it through KorvexPickParticlesInteractiveDisableWarning.
void KorvexPickParticlesInteractiveEnableWarning() {
    if (pickParticlesInteractiveMiddleBox == nullptr) return;
    wizardCtrlCancel = true;
    wizardCtrlInfo = kFlowChartNotCompleted;
}

void KorvexPickParticlesInteractiveDisableWarning() { wizardCtrlCancel = false; }

// Sets up the wizard so that it calls back through the hidden wizardBox of the middle pane. The
// question is left empty and an earlier error is cleared.
void KorvexPickParticlesInteractiveAddHandlerToWizard() {
    if (pickParticlesInteractiveMiddleBox == nullptr) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = pickParticlesInteractiveMiddleBox->wizardBox;
}

// Collects the widget values and operations into a port and leaves the order of steps to
// interactiveCutRun. The input name and box size are read now, while the lambdas read the widgets
// when they are called. The last parameter has no effect.
bool KorvexPickParticlesInteractiveRunAll(Fl_Widget* button, bool loadOnly, bool) {
    L* l = pickParticlesInteractiveLeftBox;
    M* m = pickParticlesInteractiveMiddleBox;
    R* r = pickParticlesInteractiveRightBox;
    if (l == nullptr || m == nullptr || r == nullptr || button == nullptr) return false;
    InteractiveCutPort port;
    port.input = l->input->text();
    port.box = m->boxSizeBox->value();
    port.locations = [l]() -> std::optional<long long> {
        const imFile* record = inputFieldHeader(*l->input);
        // An unreadable header gives no count at all, which the run can tell apart from a file
        // with zero images.
        if (record == nullptr || !record->valid) return std::nullopt;
        return record->imageCount;
    };
    port.writePicks = [r] { writeShownPicks(r->inputDisplay, picksFile()); };
    port.clear = [l, m, r] {
        // Marking goes off before the gallery is emptied, so "Extract good" and "Use all" cannot
        // be pressed for a cut that is being replaced.
        m->markParticlesGroup->deactivate();
        clearPrintOut();
        l->outputPicked->text("");
        emptyTab(r->extractedParticlesTab);
        redrawMain();
    };
    port.store = [m](const std::string& run) { return m->dumpToProjectFile(run.c_str()); };
    port.show = [l, m, r](const std::string& name) {
        KorvexGallery* g = tabGallery(r->displayTabs, r->extractedParticlesTab, name, "Selected particles");
        l->outputPicked->text(name);
        // Lets the user mark images by clicking; the final run reads these marks back through
        // markedLocations.
        g->mark(true);
        // With an unreadable header the output name is already shown, but marking stays off and
        // this step does not block the wizard.
        if (!g->valid) return false;
        showTab(r->displayTabs, r->extractedParticlesTab);
        m->markParticlesGroup->activate();
        KorvexPickParticlesInteractiveEnableWarning();
        redrawMain();
        return true;
    };
    port.button = buttonPort(button);
    return interactiveCutRun(port, loadOnly, shellRunServices());
}

bool KorvexPickParticlesInteractiveExtractParticlesRun(Fl_Widget* button, bool loadOnly) {
    L* l = pickParticlesInteractiveLeftBox;
    M* m = pickParticlesInteractiveMiddleBox;
    R* r = pickParticlesInteractiveRightBox;
    if (l == nullptr || m == nullptr || r == nullptr || button == nullptr) return false;
    InteractiveFinalPort port;
    // The button decides the choice: "Use all" takes every image, and any other button counts as
    // "Extract good". The Load therefore has to pass the real button and not just a name.
    port.choice = button == m->useAllButton ? FinalChoice::UseAll : FinalChoice::ExtractGood;
    port.markBad = m->selectBadMicrographsButton->value() != 0;
    port.marks = [r] {
        CutGalleryMarks marks;
        // Three states are told apart: an empty tab, a tab with children but no gallery, and a
        // gallery with its marks, which may be none.
        marks.tabEmpty = r->extractedParticlesTab->children() == 0;
        if (KorvexGallery* g = marks.tabEmpty ? nullptr : galleryOf(r->extractedParticlesTab)) {
            marks.gallery = true;
            marks.marked = g->markedLocations;
        }
        return marks;
    };
    port.store = [m](const std::string& run) { return m->dumpToProjectFile(run.c_str()); };
    port.show = [l, r](const std::string& final) {
        l->outputFinal->text(final);
        KorvexGallery* g = tabGallery(r->displayTabs, r->finalParticlesTab, final, "Final particles");
        // The wizard is released below this test, so a final stack whose header cannot be read
        // leaves the block from the cut in place.
        if (!g->valid) return false;
        showTab(r->displayTabs, r->finalParticlesTab);
        redrawMain();
        KorvexPickParticlesInteractiveAddHandlerToWizard();
        KorvexPickParticlesInteractiveDisableWarning();
        return true;
    };
    port.button = buttonPort(button);
    return interactiveFinalRun(port, loadOnly, shellRunServices());
}
