// The MSA and classification pages' side of their runs: the port the runs speak to (the panes'
// values, the output fields, the result tabs and their galleries, the hand-off, the watcher), the
// run buttons' entry points, and the page's entries with the Load that replays the last run.
#include "pages/common/header_store.h"
#include "pages/common/msa_final.h"
#include "pages/common/msa_settings.h"
#include "pages/common/page_keys.h"
#include "pages/common/pane_parts.h"
#include "pages/msa/msa_page.h"
#include "pages/msa/msa_run.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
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
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <array>
#include <map>

namespace {

// The functions below that choose by page compare with this number and take every other value as
// the aligned-particles page, so a page number other than 18 or 20 would be served with that
// page's panes.
constexpr int kRefinement = 18;

// The pointers are borrowed from the page globals and belong to the widget tree. The struct is
// meant to be fetched anew for each use, not kept, because a pane may be built or replaced between
// two calls.
struct Panes {
    MsaFilePane* l = nullptr;
    MsaParameterPane* m = nullptr;
    MsaGalleryPane* r = nullptr;
    int page = 0;
    bool ref = false;
    // The run, dump and load entries check this first, because much of the code behind them reads
    // through the pane pointers without a further test.
    bool all() const { return l && m && r; }
};

// The globals are read at the moment of the call, and a pane that is not built comes back as null.
Panes panes(int page) {
    if (page == kRefinement)
        return {msaAndClassificationLeftBox, msaAndClassificationMiddleBox, msaAndClassificationRightBox, page, true};
    return {msaAndClassification2LeftBox, msaAndClassification2MiddleBox, msaAndClassification2RightBox, page, false};
}

// A null button counts as off, so callers need no check of their own.
bool on(const Fl_Button* b) { return b && b->value() == 1; }

// The gallery a tab holds as its child (its user data may name one that has gone).
KorvexGallery* childGallery(Fl_Group* tab) {
    // Only the first child is looked at. The dynamic_cast turns a child of another widget type
    // into null, which callers then treat as a tab without a gallery.
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// Gives null when the right pane is not there, and also for a value that matches none of the
// cases, which is what the last return is for.
Fl_Group* tabOf(const Panes& p, MsaTab t) {
    if (!p.r) return nullptr;
    switch (t) {
    case MsaTab::moved: return p.r->movedParticlesTab;
    case MsaTab::eigenimages: return p.r->eigenimagesTab;
    case MsaTab::all: return p.r->allClassAveragesTab;
    case MsaTab::afterRemove: return p.r->classAveragesAfterRemoveTab;
    case MsaTab::filtered: return p.r->filteredClassAveragesTab;
    case MsaTab::final: return p.r->extractedClassAveragesTab;
    }
    return nullptr;
}

// The counterpart of tabOf for the left pane's output fields. The filtered class averages have a
// tab but no case here, so a name for them cannot be read or set through the port.
KorvexOutFile* fieldOf(const Panes& p, MsaOutput o) {
    if (!p.l) return nullptr;
    switch (o) {
    case MsaOutput::moved: return p.l->outputMovedParticles;
    case MsaOutput::eigenimages: return p.l->outputMSAEigenimages;
    case MsaOutput::all: return p.l->outputAllClassAverages;
    case MsaOutput::afterRemove: return p.l->outputClassAveragesAfterRemove;
    case MsaOutput::final: return p.l->outputExtractedClassAverages;
    }
    return nullptr;
}

// The markable gallery registered in a tab, null when it has gone since.
KorvexGallery* marksGallery(Fl_Group* tab) {
    // The user data is a bare void pointer and may be stale, so it is compared with the tab's
    // present child before anything is read through it. Only when both are the same gallery is it
    // returned.
    auto* g = tab ? static_cast<KorvexGallery*>(tab->user_data()) : nullptr;
    return g && childGallery(tab) == g ? g : nullptr;
}

void stopWatcher(int page) {
    if (MsaGalleryPane* r = panes(page).r) r->watchDog.stop();
}

// Watches the eigenimages entry so that the gallery can follow a run still going on. The watcher
// is stopped before its settings change and started only when all of them are set, so calling this
// twice leaves one watch with fresh settings.
void armWatcher(int page) {
    MsaGalleryPane* r = panes(page).r;
    if (!r) return;
    KorvexWatchDog& dog = r->watchDog;
    dog.stop();
    dog.key = "0340_LAST_EIGENIMAGES";
    dog.watchModified = true;
    // The callback's arguments carry no page number, so each page needs a function of its own that
    // knows which port to use.
    dog.modified = page == kRefinement ? KorvexMSAandClassificationWatchDog_cb : KorvexMSAandClassification2WatchDog_cb;
    dog.callOnFirstLook = true;
    dog.firstCall = 1;
    dog.active = true;
    dog.start();
}

// Each closure captures the page number alone and looks the panes up when it is called, so a port
// made once keeps working if the panes are built later. Several closures use the panes without a
// null check and rely on the entry points having tested them first.
MsaPagePort makePort(int page) {
    MsaPagePort port;
    port.page = page;
    port.refinement = page == kRefinement;
    port.settings = [page] { return msaRunSettings(page); };
    port.msaNumber = [page] {
        const Panes p = panes(page);
        return p.m ? msaanswers::number(p.m->msaClassificationNumberBox->spinner()->value()) : std::string();
    };
    // Both panes are used unchecked here, so this may be called only while the page is complete.
    // The particle and original names come from the run settings, which already pick the right
    // input field for the page.
    port.velquistInputs = [page] {
        const Panes p = panes(page);
        const MsaRunSettings s = msaRunSettings(page);
        return MsaVelquistInputs{msaanswers::number(p.m->msaClassificationNumberBox->spinner()->value()), s.input,
                                 p.l->input3D->text(), p.l->inputClassAverages->text(), s.original,
                                 p.m->alignClassAveragesShiftBox->value(), p.m->alignClassAveragesAngleBox->value()};
    };
    // An unreadable header gives nullopt and not 0, so the run can tell an unknown count from a
    // header that really holds 0.
    port.imagesFollowing = [page]() -> std::optional<long> {
        const imFile* h = inputFieldHeader(*panes(page).l->inputParticles);
        if (!h) return std::nullopt;
        return static_cast<long>(headerInt(*h, 1, 2));
    };
    // A field that does not exist and a field that is empty both give an empty string.
    port.output = [page](MsaOutput o) {
        KorvexOutFile* f = fieldOf(panes(page), o);
        return f ? f->text() : std::string();
    };
    port.setOutput = [page](MsaOutput o, const std::string& name) {
        if (KorvexOutFile* f = fieldOf(panes(page), o)) f->text(name);
    };
    port.clearTab = [page](MsaTab t) { emptyTab(tabOf(panes(page), t)); };
    // True means that the gallery exists and is valid. A gallery that was made but could not be
    // filled properly still stays in its tab, with its zoom window enabled, while the answer is
    // false.
    port.showGallery = [page](MsaTab t, const std::string& name, const std::string& title) {
        const Panes p = panes(page);
        Fl_Group* tab = tabOf(p, t);
        // The eigenimages are drawn each in its own range: with the mean image's, the others are flat.
        const TabContrast contrast = t == MsaTab::eigenimages ? TabContrast::eachImage : TabContrast::global;
        KorvexGallery* g = tabGallery(p.r->galleryTabs, tab, name, title.c_str(), false, contrast);
        if (!g) return false;
        g->zoomWindowEnabled = true;
        return g->valid;
    };
    // This asks for the tab's real child and not for its user data, so a gallery that has gone is
    // not reported.
    port.holdsGallery = [page](MsaTab t) { return childGallery(tabOf(panes(page), t)) != nullptr; };
    port.selectTab = [page](MsaTab t) {
        const Panes p = panes(page);
        showTab(p.r->galleryTabs, tabOf(p, t));
    };
    port.setMarkable = [page](MsaTab t) {
        const Panes p = panes(page);
        p.r->setMarkable(tabOf(p, t));
    };
    // Inserting a widget in FLTK takes it out of its former parent, so this also brings back a tab
    // that hideTab had put in the holder group. It lands directly in front of the final class
    // averages' tab.
    port.beforeFinal = [page](MsaTab t) {
        const Panes p = panes(page);
        p.r->galleryTabs->insert(*tabOf(p, t), p.r->extractedClassAveragesTab);
    };
    // The tab is moved to the holder group and not deleted, so its pointer in the right pane stays
    // valid and beforeFinal can show it again.
    port.hideTab = [page](MsaTab t) {
        const Panes p = panes(page);
        p.r->holderGroup->add(tabOf(p, t));
    };
    // Nullopt says that the tab has no markable gallery, while an empty vector says that there is
    // one with nothing marked. Callers have to keep the two apart.
    port.marks = [page](MsaTab t) -> std::optional<std::vector<int>> {
        KorvexGallery* g = marksGallery(tabOf(panes(page), t));
        if (!g) return std::nullopt;
        return g->markedLocations;
    };
    port.restoreMarks = [page](MsaTab t, const std::vector<int>& marks) {
        KorvexGallery* g = marksGallery(tabOf(panes(page), t));
        if (!g) return;
        g->markedLocations = marks;
        // the tiles drawn again from the location shown, now with the marks
        if (g->locationCounter && g->locationCounter->visible()) {
            // Setting an FLTK value does not run the callback, so the counter is given its own
            // value again and the callback is called by hand. The user stays at the same place:
            // with the counter at 41, the tiles from 41 are drawn again.
            g->locationCounter->value(g->locationCounter->value());
            g->locationCounter->do_callback();
        } else {
            // Without a visible counter there is no position to keep, so loading begins at 1.
            g->loadImages(1, g);
        }
    };
    // This is the group's own flag. FLTK's active() does not look at the parents, so the answer
    // stays true when only an enclosing group is switched off.
    port.selectionActive = [page] { return panes(page).r->selectGroup->active() != 0; };
    port.setSelectionActive = [page](bool active) {
        Fl_Group* g = panes(page).r->selectGroup;
        if (active) g->activate();
        else g->deactivate();
    };
    // Runs the removal button's callback without changing its value, so whatever depends on the
    // switch is brought in line with its present state.
    port.removalSwitched = [page] { panes(page).m->classAveragesRemoveButton->do_callback(); };
    port.handOff = [page] { msaAddHandlerToWizard(page); };
    port.holdPage = [page] { msaDisallowContinueWizard(page); };
    // Takes no page because the wizard state is global and shared by the pages. It undoes only the
    // refusal and its message. The confirm flag and the function that holdPage cleared stay
    // cleared until handOff sets them.
    port.releasePage = [] {
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
    };
    port.bandpassDone = [page] {
        if (page == kRefinement) msaAndClassificationUpdateRunButtons(true, true, true);
        else msaAndClassification2UpdateRunButtons(true, true, true);
    };
    port.armWatcher = [page] { armWatcher(page); };
    port.stopWatcher = [page] { stopWatcher(page); };
    // The print-out is found by page number in a global table and may be missing, in which case
    // clearing or appending does nothing.
    port.clearPrintOut = [page] {
        if (KorvexOutput* o = outputDisplay[page]) o->clear();
    };
    port.printOut = [page](const std::string& text) {
        if (KorvexOutput* o = outputDisplay[page]) o->append(text);
    };
    port.dump = [page](const std::string& run) { return msaDump(page, run); };
    port.redraw = redrawWindow;
    return port;
}

// Each port is built on the first call and lives until the program ends, so a run may keep the
// reference after the entry point that started it has returned.
const MsaPagePort& portOf(int page) {
    static const MsaPagePort refinementPort = makePort(kRefinement);
    static const MsaPagePort alignedPort = makePort(20);
    return page == kRefinement ? refinementPort : alignedPort;
}

}  // namespace

// Each page has its own services, made once on first use. The reference is not const, so what is
// changed through it stays in force for the later runs of that page and does not touch the other.
RunServices& msaRunServices(int page) {
    static RunServices refinementServices = shellRunServices();
    static RunServices alignedServices = shellRunServices();
    return page == kRefinement ? refinementServices : alignedServices;
}

// An incomplete page gives default settings, not an error, so a caller that must know the
// difference has to check the panes itself. The widget list holds only pointers for the duration
// of this call, and the values are read in the last step.
MsaRunSettings msaRunSettings(int page) {
    const Panes p = panes(page);
    if (!p.all()) return {};
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    MsaSettingsWidgets w;
    msaSharedWidgets(w, *l, *m);
    w.input = l->particleField();
    w.original = l->inputOriginal;
    w.remove = m->classAveragesRemoveButton;
    w.tooFew = m->classAveragesRemoveButton1;
    w.minimal = m->classAveragesRemoveButton1Box;
    w.badQuality = m->classAveragesRemoveButton2;
    w.sigmaCheck = m->classAveragesRemoveButton3;
    w.sigma = m->classAveragesRemoveButton3Box;
    return readMsaRunSettings(w);
}

// Called by the watcher, which may fire at a time when the page is not shown. The right pane is
// tested here because the port's gallery calls use it unchecked.
void KorvexMSAandClassificationWatchDog_cb(const std::string&, int) {
    if (panes(kRefinement).r) msarun::showLiveEigenimages(portOf(kRefinement));
}
void KorvexMSAandClassification2WatchDog_cb(const std::string&, int) {
    if (panes(20).r) msarun::showLiveEigenimages(portOf(20));
}

// ================================ the run buttons ================================

bool msaRunAll(int page, Fl_Widget* button, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all() || !button) return false;
    // The widget that started the run decides its kind: the re-run menu means classifying again,
    // any other button means the full run. The replay below relies on this when it passes the menu
    // for a stored "removeClassify".
    const bool reclassify = button == p.m->msaClassificationReRunMenuButton;
    return msarun::runAll(portOf(page), reclassify, buttonPort(button), loadOnly, msaRunServices(page));
}

bool msaRunRemoveOnly(int page, Fl_Widget* button, bool loadOnly) {
    if (!panes(page).all() || !button) return false;
    return msarun::removal(portOf(page), buttonPort(button), loadOnly, msaRunServices(page));
}

bool msaRunBandpass(int page, Fl_Widget* button, bool loadOnly) {
    if (!panes(page).all() || !button) return false;
    return msarun::bandpass(portOf(page), buttonPort(button), loadOnly, msaRunServices(page));
}

// The menu item is passed on as its number, and msarun decides which step it stands for. There is
// no load-only form, since a replay calls the single steps directly.
bool msaReRun(int page, Fl_Widget* menu, int item) {
    if (!panes(page).all() || !menu) return false;
    return msarun::reRun(portOf(page), item, buttonPort(menu), msaRunServices(page));
}

bool msaExtractRun(int page, Fl_Widget* button, bool loadOnly) {
    // A null button is accepted only with loadOnly; a real run must have the button that started
    // it.
    if (!panes(page).all() || (!button && !loadOnly)) return false;
    return msarun::extract(portOf(page), buttonPort(button), loadOnly, msaRunServices(page));
}

bool msaUseAllRun(int page, bool loadOnly) {
    if (!panes(page).all()) return false;
    return msarun::useAll(portOf(page), loadOnly, msaRunServices(page));
}

bool msaLoadExtracted(int page) {
    if (!panes(page).all()) return false;
    return msarun::loadExtracted(portOf(page), msaRunServices(page));
}

// ================================ the dump ================================

PageKeyWriter msaDumpEntries(int page, const std::string& runName) {
    // The order of the calls below is the order of the entries, and the load finds each value by
    // that position. It takes its layout from this same function, so a name added, renamed or
    // dropped here has to be changed in msaLoadFromProjectFile as well.
    const Panes p = panes(page);
    PageKeyWriter w(page);
    // An incomplete page gives a writer without entries, which is why the callers test the panes
    // before they store or read.
    if (!p.all()) return w;
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    w.text("title", p.ref ? "MSA and Classification" : "MSA and Classification of Aligned Particles");
    if (p.ref) {
        w.text("input3D", l->input3D->text());
        w.text("inputClassAverages", l->inputClassAverages->text());
        w.text("inputParticles", l->inputParticles->text());
        w.text("inputOriginal", l->inputOriginal->text());
    } else {
        w.text("inputAlignedParticles", l->inputAlignedParticles->text());
    }
    w.flag("mpiParallelisation", on(l->mpiParallelisation));
    w.whole("mpiNodes", l->mpiNodes->spinner()->value());
    w.flag("mpiUseLocalFile", on(l->mpiUseLocalFile));
    w.text("mpiLocalFileName", l->mpiLocalFileName->text());
    // The classification number is stored at two places: here on the refinement page, and further
    // down under "msaClassificationNumber" on the other page. The load follows the same split.
    if (p.ref) w.whole("msaClassificationNumberBox", m->msaClassificationNumberBox->spinner()->value());
    w.flag("hermitianImagesButton", on(m->hermitianImagesButton));
    w.real("msaInnerRadius", m->msaInnerRadius->value());
    w.real("msaOuterRadius", m->msaOuterRadius->value());
    w.flag("msaCentreMaskButton", on(m->msaCentreMaskButton));
    w.flag("msaCircularButton", on(m->msaCircularButton));
    w.real("msaCircularCenterX", m->msaCircularCenterX->value());
    w.real("msaCircularCenterY", m->msaCircularCenterY->value());
    w.real("msaCircularRadius", m->msaCircularRadius->value());
    w.flag("msaRectangleButton", on(m->msaRectangleButton));
    w.real("msaRectangleWidth", m->msaRectangleWidth->value());
    w.real("msaRectangleHeight", m->msaRectangleHeight->value());
    w.real("msaRectangleTopX", m->msaRectangleTopX->value());
    w.real("msaRectangleBottomX", m->msaRectangleBottomX->value());
    w.real("msaRectangleTopY", m->msaRectangleTopY->value());
    w.real("msaRectangleBottomY", m->msaRectangleBottomY->value());
    w.flag("msaModulationButton", on(m->msaModulationButton));
    w.flag("msaEuclidianButton", on(m->msaEuclidianButton));
    w.whole("msaEigenimagesBox", m->msaEigenimagesBox->spinner()->value());
    w.whole("msaIterationsBox", m->msaIterationsBox->spinner()->value());
    w.flag("classificationHACButton", on(m->classificationHACButton));
    w.flag("classificationKmeansButton", on(m->classificationKmeansButton));
    w.whole("classificationEigenimagesBox", m->classificationEigenimagesBox->spinner()->value());
    w.whole("classificationClassesBox", m->classificationClassesBox->spinner()->value());
    w.real("classAveragesFractionBox", m->classAveragesFractionBox->value());
    w.flag("automaskButton", on(m->automaskButton));
    w.real("automaskThreshold", m->automaskThreshold->value());
    w.flag("classAveragesRemoveButton", on(m->classAveragesRemoveButton));
    w.flag("classAveragesRemoveButton1", on(m->classAveragesRemoveButton1));
    w.whole("classAveragesRemoveButton1Box", m->classAveragesRemoveButton1Box->spinner()->value());
    w.flag("classAveragesRemoveButton2", on(m->classAveragesRemoveButton2));
    w.flag("classAveragesRemoveButton3", on(m->classAveragesRemoveButton3));
    w.real("classAveragesRemoveButton3Box", m->classAveragesRemoveButton3Box->value());
    if (p.ref) {
        w.real("alignClassAveragesShiftBox", m->alignClassAveragesShiftBox->value());
        w.real("alignClassAveragesAngleBox", m->alignClassAveragesAngleBox->value());
    } else {
        w.whole("msaClassificationNumber", m->msaClassificationNumberBox->spinner()->value());
    }
    w.flag("bandpassFilterClassAveragesButton", on(m->bandpassFilterClassAveragesButton));
    w.real("bandpassFilterClassAveragesLow", m->bandpassFilterClassAveragesLow->value());
    w.real("bandpassFilterClassAveragesHigh", m->bandpassFilterClassAveragesHigh->value());
    // The run's name is what the load later uses to choose the steps to replay. When only the
    // layout is wanted, it is passed empty.
    w.runName(runName);
    return w;
}

// The Load button is switched on only after the keys were stored, so a failed write does not offer
// a run that cannot be loaded.
bool msaDump(int page, const std::string& runName) {
    if (!panes(page).all()) return false;
    if (!storePageKeys(projectFile, msaDumpEntries(page, runName))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

// ================================ the hand-off ================================

void msaAddHandlerToWizard(int page) {
    const Panes p = panes(page);
    if (!p.r) return;
    // Lets the user move on: no error, a confirmation, and the page's wizard box as the function
    // to go to.
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = p.r->wizardBox;
    // On the refinement page the cancel flag and its message are left as they stand, so after
    // msaDisallowContinueWizard it is the port's releasePage that clears them.
    if (!p.ref) {   // the aligned-particles page's block ends here
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
    }
}

void msaDisallowContinueWizard(int page) {
    // The opposite of the hand-off: going on is refused with a message, and the function is set to
    // null so that no earlier target remains.
    if (!panes(page).r) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = false;
    wizardCtrlQuestion.clear();
    wizardCtrlCancel = true;
    wizardCtrlInfo = "**ERROR:\nFlow chart not completed.\nPlease finish all tasks before moving to the next page.\n\n";
    wizardCtrlFunction = nullptr;
}

void msaShowContinueWindow(int page) {
    // Without an open project both names stay empty, and the window is still shown with the
    // choices that this leaves.
    const std::string last3D = projectFile.empty() ? std::string() : readProjectFile(projectFile, "0490_LAST_3D");
    const std::string finalName = projectFile.empty() ? std::string() : readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    int sx = 0, sy = 0, sw = 0, sh = 0;
    // Takes the work area of the screen under the mouse pointer, which matters with several
    // monitors. Only its width is used below.
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    Fl_Group* const saved = Fl_Group::current();
    // FLTK adds a new widget to the current group, so the group is cleared while the window is
    // made and put back afterwards. Otherwise the window could end up inside a group that is just
    // being built.
    Fl_Group::current(nullptr);
    // The width is 400 or the screen's width if that is less: 1920 gives 400, 320 gives 320.
    auto* window = new continueWindowClass(std::min(400, sw), 300);
    // The 3D choice depends on the file as well as the name: a stored name whose file has been
    // deleted counts as no 3D.
    window->build(msaContinueChoices(page, !last3D.empty() && korvexFileExists(last3D), finalName));
    Fl_Group::current(saved);
    window->set_modal();
    window->show();
    // Puts the window 50 pixels in from the main window's lower right corner. With the main window
    // at x 100 and 1200 wide, a 400 wide window goes to 100 + 1200 - 400 - 50 = 850.
    if (iWindow) window->position(iWindow->x() + iWindow->w() - window->w() - 50, iWindow->y() + iWindow->h() - window->h() - 50);
}

// ================================ the load ================================

namespace {

// The stored run shown again (load-only): Run all first, then the step the run name stored.
bool replay(const Panes& p, const std::string& run) {
    Fl_Widget* runAll = p.m->msaClassificationRunAllButton;
    Fl_Widget* menu = p.m->msaClassificationReRunMenuButton;
    // Reads the button as the load has just set it, so this must run after the stored values are
    // in the panes.
    const bool remove = on(p.m->classAveragesRemoveButton);
    // Two names belong to one page each: "refine" to the aligned-particles page and
    // "removeClassify" to the refinement page. On the wrong page they match nothing and fall
    // through to the last return.
    if (run == "msaANDclassify" || run == "removeOnly" || (!p.ref && run == "refine") || (p.ref && run == "removeClassify")) {
        if (!msaRunAll(p.page, run == "removeClassify" ? menu : runAll, true)) return false;
        // a run without the removal has no good class averages to show
        return !remove || msaRunRemoveOnly(p.page, menu, true);
    }
    // The steps run from left to right and stop at the first that fails, so the band-pass is not
    // shown without the classification it builds on.
    if (run == "bandpassFilter") return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true);
    // the final choice took the filtered class averages while the band-pass is on: their gallery
    // first, so that the marks and the source are those of the run
    if (run == "extractParticles")
        return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true) && msaLoadExtracted(p.page);
    if (run == "useAllParticles")
        return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true) && msaUseAllRun(p.page, true);
    return true;   // a run of another version: nothing to show
}

}  // namespace

bool msaLoadFromProjectFile(int page, bool valuesOnly) {
    // Fills the panes from the project file and then replays the stored run. With valuesOnly it
    // leaves out the title check, the input names, the aligned-particles page's classification
    // number and the replay. A missing key ends the load with false, and the values set up to that
    // point stay in the panes.
    const Panes p = panes(page);
    if (!p.all()) return false;
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    // Only the names and their order are used from this dump. The values it carries are the panes'
    // present ones and are ignored.
    const PageKeyWriter layout = msaDumpEntries(page, "");
    PageKeyReader keys(projectFile, layout.entries());
    std::map<std::string, int> ordinal;
    for (std::size_t i = 0; i < layout.entries().size(); ++i) {
        const std::string& key = layout.entries()[i].first;
        // The prefix is 5 characters for "PAGE_", 3 for the page and its underscore and 4 for the
        // number and its underscore, 12 together, so "PAGE_18_nnn_title" gives "title". A change
        // in the width of either number would break every lookup below.
        ordinal[key.substr(12)] = static_cast<int>(i);   // "PAGE_nn_nnn_" and the widget name
    }
    // map::at throws for a name that is not in the layout, so each name must be spelled as in
    // msaDumpEntries, and a name found on one page only may be asked for on that page only.
    const auto at = [&](const char* name) { return ordinal.at(name); };
    const auto need = [&](const char* name) { return keys.require(at(name)); };
    // Text that does not read as a number becomes 0 and does not stop the load; only a missing key
    // does that, through need.
    const auto whole = [&](const char* name) { return static_cast<double>(pageKeyReadWhole(keys.text(at(name))).value_or(0)); };
    const auto real = [&](const char* name) { return pageKeyReadReal(keys.text(at(name))).value_or(0.0); };
    const auto spinner = [&](const char* name, KorvexSpinner* s) {
        if (!need(name)) return false;
        s->spinner()->value(whole(name));
        s->spinner()->redraw();
        return true;
    };
    const auto field = [&](const char* name, Fl_Value_Input* f, bool integer) {
        if (!need(name)) return false;
        f->value(integer ? whole(name) : real(name));
        return true;
    };
    // Setting the value does not run the callback, so it is called here to bring dependent widgets
    // in line, but only for an active button. That is looked at when the button's turn comes, so
    // the order of these calls matters where one callback switches another button on or off.
    const auto button = [&](const char* name, Fl_Button* b) {
        b->value(keys.flag(at(name)) ? 1 : 0);
        if (b->active()) b->do_callback();
    };

    if (!valuesOnly && !need("title")) return false;
    std::vector<std::pair<const char*, KorvexInpFile*>> inputs;
    if (p.ref)
        inputs = {{"input3D", l->input3D}, {"inputClassAverages", l->inputClassAverages}, {"inputParticles", l->inputParticles},
                  {"inputOriginal", l->inputOriginal}};
    else
        inputs = {{"inputAlignedParticles", l->inputAlignedParticles}};
    // The keys must be present even with valuesOnly, although the names are then not copied to the
    // fields.
    for (const auto& [name, f] : inputs) {
        if (!need(name)) return false;
        if (!valuesOnly) f->text(keys.text(at(name)));
    }
    if (!need("mpiParallelisation")) return false;
    {
        // Single and parallel are a radio pair stored as one flag, so a stored 0 has to select the
        // other button. setonly() also turns off the neighbours, which value() would not do.
        Fl_Radio_Round_Button* b = keys.flag(at("mpiParallelisation")) ? l->mpiParallelisation : l->mpiSingle;
        b->setonly();
        b->do_callback();
    }
    if (!spinner("mpiNodes", l->mpiNodes)) return false;
    if (!need("mpiUseLocalFile")) return false;
    // the chosen button's callback: the "Yes" callback turns "Yes" on whatever was stored
    Fl_Radio_Round_Button* scratch = keys.flag(at("mpiUseLocalFile")) ? l->mpiUseLocalFile : l->mpiNoLocalFile;
    scratch->setonly();
    scratch->do_callback();
    // The file name is required only when the local file is in use; otherwise it is copied without
    // the check.
    if (on(l->mpiUseLocalFile) && !need("mpiLocalFileName")) return false;
    l->mpiLocalFileName->text(keys.text(at("mpiLocalFileName")));
    // The callback runs a second time because the name was not yet in its field at the first.
    scratch->do_callback();

    if (p.ref && !spinner("msaClassificationNumberBox", m->msaClassificationNumberBox)) return false;
    if (!need("hermitianImagesButton")) return false;
    button("hermitianImagesButton", m->hermitianImagesButton);
    if (!field("msaInnerRadius", m->msaInnerRadius, false) || !field("msaOuterRadius", m->msaOuterRadius, false)) return false;
    button("msaCentreMaskButton", m->msaCentreMaskButton);
    // Only the value is set here. The callback has to wait until the rectangle's flag is known
    // too: with circle 1 and rectangle 0 the circle's runs, with both 1 or both 0 neither does.
    m->msaCircularButton->value(keys.flag(at("msaCircularButton")) ? 1 : 0);
    if (!field("msaCircularCenterX", m->msaCircularCenterX, true) || !field("msaCircularCenterY", m->msaCircularCenterY, true) ||
        !field("msaCircularRadius", m->msaCircularRadius, false))
        return false;
    m->msaRectangleButton->value(keys.flag(at("msaRectangleButton")) ? 1 : 0);
    // the shape's fields shown and the mask drawn, once for the shape that alone is on
    if (m->msaCircularButton->active() && on(m->msaCircularButton) && !on(m->msaRectangleButton))
        m->msaCircularButton->do_callback();
    if (m->msaRectangleButton->active() && on(m->msaRectangleButton) && !on(m->msaCircularButton))
        m->msaRectangleButton->do_callback();
    for (const auto& [name, f] : std::initializer_list<std::pair<const char*, Fl_Value_Input*>>{
             {"msaRectangleWidth", m->msaRectangleWidth}, {"msaRectangleHeight", m->msaRectangleHeight},
             {"msaRectangleTopX", m->msaRectangleTopX}, {"msaRectangleBottomX", m->msaRectangleBottomX},
             {"msaRectangleTopY", m->msaRectangleTopY}, {"msaRectangleBottomY", m->msaRectangleBottomY}})
        if (!field(name, f, true)) return false;
    button("msaModulationButton", m->msaModulationButton);
    button("msaEuclidianButton", m->msaEuclidianButton);
    if (!spinner("msaEigenimagesBox", m->msaEigenimagesBox) || !spinner("msaIterationsBox", m->msaIterationsBox)) return false;
    button("classificationHACButton", m->classificationHACButton);
    button("classificationKmeansButton", m->classificationKmeansButton);
    if (!spinner("classificationEigenimagesBox", m->classificationEigenimagesBox) ||
        !spinner("classificationClassesBox", m->classificationClassesBox) ||
        !field("classAveragesFractionBox", m->classAveragesFractionBox, false))
        return false;
    button("automaskButton", m->automaskButton);
    if (!field("automaskThreshold", m->automaskThreshold, false)) return false;
    button("classAveragesRemoveButton", m->classAveragesRemoveButton);
    button("classAveragesRemoveButton1", m->classAveragesRemoveButton1);
    if (!spinner("classAveragesRemoveButton1Box", m->classAveragesRemoveButton1Box)) return false;
    button("classAveragesRemoveButton2", m->classAveragesRemoveButton2);
    button("classAveragesRemoveButton3", m->classAveragesRemoveButton3);
    // the sigma factor is a real (2.5 stays 2.5)
    if (!field("classAveragesRemoveButton3Box", m->classAveragesRemoveButton3Box, false)) return false;
    if (p.ref) {
        if (!field("alignClassAveragesShiftBox", m->alignClassAveragesShiftBox, false) ||
            !field("alignClassAveragesAngleBox", m->alignClassAveragesAngleBox, false))
            return false;
    } else {
        if (!need("msaClassificationNumber")) return false;
        // The result can be dropped, since the key was checked just above. With valuesOnly the
        // number already in the pane is kept.
        if (!valuesOnly) spinner("msaClassificationNumber", m->msaClassificationNumberBox);
    }
    button("bandpassFilterClassAveragesButton", m->bandpassFilterClassAveragesButton);
    if (!field("bandpassFilterClassAveragesLow", m->bandpassFilterClassAveragesLow, false) ||
        !field("bandpassFilterClassAveragesHigh", m->bandpassFilterClassAveragesHigh, false))
        return false;
    redrawWindow();
    if (valuesOnly) return true;
    // The run comes last because the replay reads its settings from the panes. An empty name
    // returns false although all the values have been loaded by then.
    const std::string run = keys.text(at("runButtonName"));
    if (run.empty()) return false;
    return replay(p, run);
}
