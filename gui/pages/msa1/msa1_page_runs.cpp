// The first MSA page's side of its runs: the port the runs speak to (the panes' values, the output
// fields, the result tabs and their galleries, the warning, the watcher), the run buttons' entry
// points, and the page's entries with the Load that replays the last run.
#include "pages/common/header_store.h"
#include "pages/common/msa_settings.h"
#include "pages/common/page_keys.h"
#include "pages/common/pane_parts.h"
#include "pages/common/prep_pages.h"
#include "pages/msa1/msa1_page.h"
#include "pages/msa1/msa1_run.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/job_status.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

namespace {

// Names this page wherever pages share a table: the output panels, the stored keys and the
// prep-page entries. The run code keeps a constant of its own with the same value, and the two
// must agree, since dumps are written under this one and kept results under that one.
constexpr int kPage = 14;

using Left = KorvexFirstMSAandClassificationLeft;
using Middle = KorvexFirstMSAandClassificationMiddle;
using Right = KorvexFirstMSAandClassificationRight;

using msa1::leftPane;
using msa1::middlePane;
using msa1::panes;
using msa1::rightPane;

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// A missing button counts as off, so callers need no null test of their own.
bool on(const Fl_Button* b) { return b && b->value() == 1; }

const RunServices& services() { return firstMSAandClassificationServices(); }

// The enum value is used directly as an index into the pane's galleryTabList, so the order of
// Msa1ResultTab and the order of that list must stay the same. The result is null without the
// right pane or when the list is too short.
Fl_Group* tabOf(Msa1ResultTab t) {
    Right* r = rightPane();
    const auto index = static_cast<std::size_t>(t);
    return r && index < r->galleryTabList.size() ? r->galleryTabList[index] : nullptr;
}

// The left pane must exist when this is called; the run entry points test panes() before they hand
// the port on. Null comes back only for a value that none of the cases names.
KorvexOutFile* fieldOf(Msa1Output o) {
    Left* l = leftPane();
    switch (o) {
    case Msa1Output::eigenimages: return l->msaEigenimagesFile;
    case Msa1Output::all: return l->allClassAveragesFile;
    case Msa1Output::aligned: return l->alignedClassAveragesFile;
    case Msa1Output::moved: return l->movedParticlesFile;
    case Msa1Output::afterRemove: return l->classAveragesAfterRemoveFile;
    case Msa1Output::final: return l->finalClassAveragesFile;
    }
    return nullptr;
}

// The first child counts only when it really is a gallery; an empty tab or another kind of widget
// gives null.
KorvexGallery* firstChildGallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

// The markable gallery of a tab, while it is the one the tab holds.
KorvexGallery* markedGallery(Msa1ResultTab t) {
    Fl_Group* tab = tabOf(t);
    // The stored pointer can outlive the gallery it points to, so it is only compared with the
    // tab's present first child and is not dereferenced before the two match.
    auto* g = tab ? static_cast<KorvexGallery*>(tab->user_data()) : nullptr;
    return g && firstChildGallery(tab) == g ? g : nullptr;   // the tab was emptied since
}

// The gallery of `file` over the emptied tab (global statistics, but the eigenimages each in its
// own range; the title), the tab back among the shown ones in the fixed order.
bool showGallery(Msa1ResultTab t, const std::string& file, const std::string& title) {
    Right* r = rightPane();
    Fl_Group* tab = tabOf(t);
    // Ending a group in FLTK makes its parent the current group, not the one that was current
    // before, so the earlier group is remembered and put back by hand. Without that, widgets
    // created later could land in the wrong group.
    Fl_Group* current = Fl_Group::current();
    tab->begin();
    // Built between begin() and end(), the gallery becomes a child of the tab, which then owns it
    // and where firstChildGallery finds it.
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0,
                                nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    // The eigenimages keep the gallery's Local Min/Max: with the mean image's range the others,
    // unit vectors of small values, are drawn flat.
    if (tab != r->msaEigenimagesTab) g->setGlobal(false);
    g->title = title;
    tab->end();
    Fl_Group::current(current);
    // FLTK's add() places the tab last even when it already belongs to the group, so the order has
    // to be restored after each call.
    r->galleryTabs->add(tab);
    r->sortTabs(r->galleryTabs);
    return g->valid;
}

void restoreMarks(Msa1ResultTab t, const std::vector<int>& marks) {
    // Marks are put back only into the gallery that was made markable and is still in its tab;
    // otherwise the call has no effect.
    KorvexGallery* g = markedGallery(t);
    if (!g) return;
    g->markedLocations = marks;
    // the images shown again from the first one shown, so that the marks are drawn
    const bool counter = g->locationCounter && g->locationCounter->visible();
    if (!counter) {
        g->loadImages(1, g);
    } else {
        // The counter keeps its value; do_callback is what loads the images again, since setting a
        // value in FLTK runs no callback.
        g->locationCounter->value(g->locationCounter->value());
        g->locationCounter->do_callback();
    }
}

const Msa1PagePort& port() {
    // Built once, on first use. The functions capture nothing and look the panes up on each call,
    // so the port never holds on to a widget from an earlier call.
    static const Msa1PagePort p = [] {
        Msa1PagePort p;
        p.settings = firstMSAandClassificationSettings;
        // The first header record holds how many images come after the first one, so a stack of
        // 500 images gives 499. Without a header for the input field the result is nullopt, which
        // the runs turn into an alert.
        p.imagesFollowing = []() -> std::optional<long> {
            const imFile* h = inputFieldHeader(*leftPane()->inputFile);
            if (!h) return std::nullopt;
            return headerInt(*h, 1, 2);
        };
        p.output = [](Msa1Output o) { return fieldOf(o)->text(); };
        p.setOutput = [](Msa1Output o, const std::string& name) { fieldOf(o)->text(name); };
        p.clearTab = [](Msa1ResultTab t) { firstMSAandClassificationClearTab(tabOf(t)); };
        p.showGallery = showGallery;
        p.selectTab = [](Msa1ResultTab t) {
            Right* r = rightPane();
            Fl_Group* tab = tabOf(t);
            // A tab that is not among the shown ones cannot be selected, so the request is then
            // dropped.
            if (tab->parent() == r->galleryTabs) r->galleryTabs->value(tab);
        };
        p.setMarkable = [](Msa1ResultTab t) { rightPane()->setMarkable(tabOf(t)); };
        // Selecting a tab from code runs no callback in FLTK, so the runs call this after their
        // last selectTab to let the pane react as it would to a click.
        p.tabsChanged = [] {
            Right* r = rightPane();
            Right::galleryTabs_cb(r->galleryTabs, r);
            redrawWindow();
        };
        // nullopt and an empty list mean different things: with nullopt the tab holds no markable
        // gallery, which the extraction reports as an internal error; with an empty list the
        // gallery is there but nothing is marked.
        p.marks = [](Msa1ResultTab t) -> std::optional<std::vector<int>> {
            if (KorvexGallery* g = markedGallery(t)) return g->markedLocations;
            return std::nullopt;
        };
        p.restoreMarks = restoreMarks;
        p.hideAllGalleries = [] { firstMSAandClassificationToggleAllGalleries(false); };
        p.hideFinalGallery = [] { firstMSAandClassificationToggleSelectedClassAveragesGallery(false); };
        p.selectionActive = [] { return rightPane()->selectGroup->active() != 0; };
        p.setSelectionActive = [](bool active) {
            if (active) rightPane()->selectGroup->activate();
            else rightPane()->selectGroup->deactivate();
        };
        p.holdPage = KorvexFirstMSAandClassificationEnableWarning;
        p.releasePage = KorvexFirstMSAandClassificationDisableWarning;
        // The flags are only ever set here, not cleared. The band-pass calls it with false for
        // both, which just refreshes the run buttons.
        p.runsDone = [](bool alignment, bool classification) {
            Middle* m = middlePane();
            if (alignment) m->alignmentDone = true;
            if (classification) m->msaClassificationDone = true;
            firstMSAandClassificationUpdateRunButtons(true, true, true, true);
        };
        // Runs the callback of the removal button without changing its value, so that whatever
        // follows the button is brought in line with its present state.
        p.removalSwitched = [] {
            Middle* m = middlePane();
            Middle::finallyRemoveClassAveragesButton_cb(m->finallyRemoveClassAveragesButton, m);
        };
        p.armWatcher = firstMSAandClassificationArmWatcher;
        p.stopWatcher = KorvexFirstMSAandClassificationWatchDog_stop;
        p.clearPrintOut = [] {
            if (KorvexOutput* o = outputDisplay[kPage]) o->clear();
        };
        // Without an output panel for the page the text is dropped.
        p.printOut = [](const std::string& text) {
            if (KorvexOutput* o = outputDisplay[kPage]) o->append(text);
        };
        p.dump = firstMSAandClassificationDump;
        p.redraw = redrawWindow;
        return p;
    }();
    return p;
}

}  // namespace

void firstMSAandClassificationArmWatcher() {
    Right* r = rightPane();
    if (!r) return;
    KorvexWatchDog& dog = r->watchDog;
    // Stopped first, so that a watcher still running from an earlier press is set up afresh and
    // not altered while it works.
    dog.stop();
    // msa1ShowLiveEigenimages reads the file name under the same key, so a change here has to be
    // made there too.
    dog.key = "0340_LAST_EIGENIMAGES";
    dog.watchModified = true;
    dog.modified = KorvexFirstMSAandClassificationWatchDog_cb;
    dog.callOnFirstLook = true;
    dog.firstCall = 1;
    dog.active = true;
    dog.start();
}

// Neither argument is used: the name is read again from the project file. A call that arrives when
// the right pane is gone does nothing.
void KorvexFirstMSAandClassificationWatchDog_cb(const std::string&, int) {
    if (rightPane()) msa1ShowLiveEigenimages(port());
}

Msa1Settings firstMSAandClassificationSettings() {
    Left* l = leftPane();
    Middle* m = middlePane();
    // With either pane missing the default settings are returned, with no sign of an error, so a
    // caller that depends on real values has to check panes() first.
    if (!l || !m) return {};
    MsaSettingsWidgets w;
    msaSharedWidgets(w, *l, *m);
    // These follow msaSharedWidgets, so a widget set in both places keeps the one given here.
    w.input = l->inputFile;
    w.original = l->inputOriginalFile;
    w.align = m->alignClassAveragesButton;
    w.refine = m->refineCheckButton;
    w.refineIterations = m->refineIterationsBox;
    w.remove = m->finallyRemoveClassAveragesButton;
    w.tooFew = m->finallyRemoveClassAveragesButton1;
    w.minimal = m->finallyRemoveClassAveragesButton1Box;
    w.badQuality = m->finallyRemoveClassAveragesButton2;
    w.sigmaCheck = m->finallyRemoveClassAveragesButton3;
    w.sigma = m->finallyRemoveClassAveragesButton3Box;
    return readMsaRunSettings(w);
}

// ================================ the run buttons ================================

bool KorvexFirstMSAandClassificationRunAll(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    // The pressed widget alone decides the kind of run: the re-run menu entry classifies again on
    // the existing eigenimages, and any other button, including the one the Load passes, stands
    // for the full run.
    const bool reclassify = button == middlePane()->msaClassificationReRunMenuButton;
    return msa1RunAll(port(), reclassify, buttonPort(button), loadOnly, services());
}

bool KorvexFirstMSAandClassificationRefine(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    return msa1Refine(port(), buttonPort(button), loadOnly, services());
}

bool KorvexFirstMSAandClassificationTolvane(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    return msa1Removal(port(), buttonPort(button), loadOnly, services());
}

bool KorvexFirstMSAandClassificationBandpassFilter(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    return msa1Bandpass(port(), buttonPort(button), loadOnly, services());
}

bool KorvexFirstMSAandClassificationExtractParticlesRun(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    return msa1Extract(port(), buttonPort(button), loadOnly, services());
}

// Takes no button because the final pair is made by copying files, not by starting a program.
bool KorvexFirstMSAandClassificationUseAllParticlesRun(bool loadOnly) {
    if (!panes()) return false;
    return msa1UseAll(port(), loadOnly, services());
}

// Works only as a replay: the kept marks go back into the gallery and the extracted result is
// shown, without running the extraction again.
bool KorvexFirstMSAandClassificationLoadExtractedParticles(void*) {
    if (!panes()) return false;
    return msa1LoadExtracted(port(), services());
}

// ================================ the page's entries ================================

namespace {

// The entries of ordinals 007 to 044: a button ("1" or "0"), a whole number, a real number, of a
// button (0), a spinner (1) or a value field (2).
enum class Kind { flag, whole, real };
// `what` selects the cast in numberOf. The casts are unchecked, so a row whose `what` does not fit
// its widget would treat it as the wrong type.
struct Layout {
    const char* name;
    Kind kind;
    int what;
};

// Ordinals 007 to 044.
const Layout kMiddle[] = {
    {"hermitianImagesButton", Kind::flag, 0},
    {"msaInnerRadius", Kind::real, 2},
    {"msaOuterRadius", Kind::real, 2},
    {"msaCentreMaskButton", Kind::flag, 0},
    {"msaCircularButton", Kind::flag, 0},
    {"msaCircularCenterX", Kind::whole, 2},
    {"msaCircularCenterY", Kind::whole, 2},
    {"msaCircularRadius", Kind::real, 2},
    {"msaRectangleButton", Kind::flag, 0},
    {"msaRectangleWidth", Kind::whole, 2},
    {"msaRectangleHeight", Kind::whole, 2},
    {"msaRectangleTopX", Kind::whole, 2},
    {"msaRectangleBottomX", Kind::whole, 2},
    {"msaRectangleTopY", Kind::whole, 2},
    {"msaRectangleBottomY", Kind::whole, 2},
    {"msaModulationButton", Kind::flag, 0},
    {"msaEuclidianButton", Kind::flag, 0},
    {"msaEigenimagesBox", Kind::whole, 1},
    {"msaIterationsBox", Kind::whole, 1},
    {"classificationHACButton", Kind::flag, 0},
    {"classificationKmeansButton", Kind::flag, 0},
    {"classificationEigenimagesBox", Kind::whole, 1},
    {"classificationClassesBox", Kind::whole, 1},
    {"classAveragesFractionBox", Kind::real, 2},
    {"automaskButton", Kind::flag, 0},
    {"automaskThreshold", Kind::real, 2},
    {"finallyRemoveClassAveragesButton", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton1", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton1Box", Kind::whole, 1},
    {"finallyRemoveClassAveragesButton2", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton3", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton3Box", Kind::real, 2},
    {"bandpassFilterClassAveragesButton", Kind::flag, 0},
    {"bandpassFilterClassAveragesLow", Kind::real, 2},
    {"bandpassFilterClassAveragesHigh", Kind::real, 2},
    {"alignClassAveragesButton", Kind::flag, 0},
    {"refineCheckButton", Kind::flag, 0},
    {"refineIterationsBox", Kind::whole, 1},
};
// Ordinals 0 to 6 belong to the title, the two inputs and the four parallelisation entries written
// before the table. Row 0 is therefore ordinal 7, row 37, the last, is 44, and the run name
// follows as 45.
constexpr int kFirstMiddle = 7;

// The widget of a row of kMiddle.
Fl_Widget* widgetOf(Middle* m, int row) {
    // Has to list the widgets in exactly the order of kMiddle, since a row number is all that
    // links a name to its widget.
    Fl_Widget* const widgets[] = {
        m->hermitianImagesButton, m->msaInnerRadius, m->msaOuterRadius, m->msaCentreMaskButton, m->msaCircularButton,
        m->msaCircularCenterX, m->msaCircularCenterY, m->msaCircularRadius, m->msaRectangleButton, m->msaRectangleWidth,
        m->msaRectangleHeight, m->msaRectangleTopX, m->msaRectangleBottomX, m->msaRectangleTopY, m->msaRectangleBottomY,
        m->msaModulationButton, m->msaEuclidianButton, m->msaEigenimagesBox, m->msaIterationsBox,
        m->classificationHACButton, m->classificationKmeansButton, m->classificationEigenimagesBox,
        m->classificationClassesBox, m->classAveragesFractionBox, m->automaskButton, m->automaskThreshold,
        m->finallyRemoveClassAveragesButton, m->finallyRemoveClassAveragesButton1,
        m->finallyRemoveClassAveragesButton1Box, m->finallyRemoveClassAveragesButton2,
        m->finallyRemoveClassAveragesButton3, m->finallyRemoveClassAveragesButton3Box,
        m->bandpassFilterClassAveragesButton, m->bandpassFilterClassAveragesLow, m->bandpassFilterClassAveragesHigh,
        m->alignClassAveragesButton, m->refineCheckButton, m->refineIterationsBox,
    };
    // Compares the lengths only. Two widgets swapped in the list would still compile and be stored
    // under each other's names.
    static_assert(sizeof(widgets) / sizeof(widgets[0]) == sizeof(kMiddle) / sizeof(kMiddle[0]));
    return widgets[row];
}

// The spinner is a wrapper around the real one and no Fl_Valuator, hence the separate case. Button
// rows (0) must not come here; entries() and the Load handle them by their kind first.
double numberOf(Fl_Widget* w, int what) {
    if (what == 1) return static_cast<KorvexSpinner*>(w)->spinner()->value();
    return static_cast<Fl_Valuator*>(w)->value();
}

// The order of these calls fixes the ordinals by which the Load reads the values back, so an entry
// inserted in the middle shifts all the later ones. The Load calls this too, with an empty run
// name, to get the layout.
PageKeyWriter entries(const std::string& runName) {
    Left* l = leftPane();
    Middle* m = middlePane();
    PageKeyWriter w(kPage);
    w.text("title", prepPage(kPage)->title);
    w.text("inputFile", l->inputFile->text());
    w.text("inputOriginalFile", l->inputOriginalFile->text());
    w.flag("mpiParallelisation", on(l->mpiParallelisation));
    w.whole("mpiNodes", l->mpiNodes->spinner()->value());
    w.flag("mpiUseLocalFile", on(l->mpiUseLocalFile));
    w.text("mpiLocalFileName", l->mpiLocalFileName->text());
    for (int row = 0; row < static_cast<int>(sizeof(kMiddle) / sizeof(kMiddle[0])); ++row) {
        const Layout& e = kMiddle[row];
        Fl_Widget* widget = widgetOf(m, row);
        switch (e.kind) {
        case Kind::flag: w.flag(e.name, on(static_cast<Fl_Button*>(widget))); break;
        case Kind::whole: w.whole(e.name, numberOf(widget, e.what)); break;
        case Kind::real: w.real(e.name, numberOf(widget, e.what)); break;
        }
    }
    w.runName(runName);
    return w;
}

void runCallback(Fl_Widget* w) {
    // visible() looks at the widget's own flag and not at its parents', so a page that is not in
    // front is still restored, while a widget hidden by another choice keeps its callback from
    // running.
    if (w->visible()) w->do_callback(w, w->user_data());
}

}  // namespace

bool firstMSAandClassificationDump(const std::string& runName) {
    if (!panes()) return false;
    // The Load button becomes active only once the entries are stored, because from then on there
    // is a run to load.
    if (!storePageKeys(projectFile, entries(runName))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

// Serves the full Load and, with parametersOnly, the page reset, which leaves the inputs, the job
// check and the run name alone. Widgets are filled as the entries are read, so a failure halfway
// leaves the earlier ones already changed.
bool firstMSAandClassificationLoad(bool parametersOnly, std::string* run) {
    if (!panes()) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    PageKeyReader keys(projectFile, entries("").entries());
    const auto need = [&](int ordinal) { return keys.require(ordinal); };
    // Text that cannot be read as a number becomes 0 and the load goes on; ending it is the task
    // of need().
    const auto real = [&](int ordinal) { return pageKeyReadReal(keys.text(ordinal)).value_or(0.0); };
    const auto whole = [&](int ordinal) { return static_cast<double>(pageKeyReadWhole(keys.text(ordinal)).value_or(0)); };

    if (!parametersOnly && !need(0)) return false;
    if (!need(1)) return false;
    if (!parametersOnly) {
        // Setting the input runs the page reset with its own load of the parameters; the entries
        // below are then applied again.
        const std::string input = keys.text(1), original = keys.text(2);
        l->inputFile->text(input);
        l->inputOriginalFile->text(original);
    }
    if (!need(3)) return false;
    {
        Fl_Radio_Round_Button* b = keys.flag(3) ? l->mpiParallelisation : l->parallelNo;
        // setonly() also switches off the other radio buttons of the group, which value(1) would
        // not do. It runs no callback, so the next line does.
        b->setonly();
        b->do_callback(b, static_cast<void*>(l));
    }
    if (!need(4)) return false;
    l->mpiNodes->spinner()->value(whole(4));
    l->mpiNodes->spinner()->redraw();
    if (!need(5)) return false;
    {
        // the scratch choice's callback takes the pressed button as the one that is on
        Fl_Radio_Round_Button* b = keys.flag(5) ? l->mpiUseLocalFile : l->scratchNo;
        b->setonly();
        b->do_callback(b, static_cast<void*>(l));
    }
    if (on(l->mpiUseLocalFile)) {
        if (!need(6)) return false;
        l->mpiLocalFileName->text(keys.text(6));
        // Run a second time because the first call, above, came before the stored file name was in
        // its field.
        l->mpiUseLocalFile->do_callback(l->mpiUseLocalFile, static_cast<void*>(l));
    }

    for (int row = 0; row < static_cast<int>(sizeof(kMiddle) / sizeof(kMiddle[0])); ++row) {
        const int ordinal = kFirstMiddle + row;
        const Layout& e = kMiddle[row];
        Fl_Widget* w = widgetOf(m, row);
        if (e.kind == Kind::flag) {
            auto* b = static_cast<Fl_Button*>(w);
            // Button rows never end the load: they skip need() and go on to the next row.
            b->value(keys.flag(ordinal) ? 1 : 0);
            // the shape buttons only take their value; the shape follows the pair of them
            if (b != m->msaCircularButton && b != m->msaRectangleButton) runCallback(b);
            // The rectangle row comes after the circle row, so both values are known by now.
            // Circle 1 and rectangle 0 runs the circle's callback, 0 and 1 the rectangle's; with
            // both on or both off neither runs.
            if (b == m->msaRectangleButton) {
                const bool circle = on(m->msaCircularButton), rectangle = on(m->msaRectangleButton);
                if (m->msaCircularButton->visible() && circle && !rectangle) runCallback(m->msaCircularButton);
                if (m->msaRectangleButton->visible() && rectangle && !circle) runCallback(m->msaRectangleButton);
            }
            continue;
        }
        if (!need(ordinal)) return false;
        const double v = e.kind == Kind::whole ? whole(ordinal) : real(ordinal);
        if (e.what == 1) {
            auto* s = static_cast<KorvexSpinner*>(w);
            s->spinner()->value(v);
            s->spinner()->redraw();
        } else {
            static_cast<Fl_Valuator*>(w)->value(v);
        }
    }
    // The page reset stops here, before the job status and the run name, which matter only when
    // results are to be shown.
    if (parametersOnly) return true;
    if (!checkJobStatus()) return false;
    if (!need(45)) return false;
    if (run) *run = keys.text(45);
    return true;
}

const PageLoad& firstMSAandClassificationPageLoad() {
    static const PageLoad load = [] {
        // Every replay starts with this one, because the later runs take their class averages from
        // the galleries and keys it brings back.
        const auto main = [] {
            Middle* m = middlePane();
            return m && KorvexFirstMSAandClassificationRunAll(m->msaClassificationRunAllButton, true);
        };
        const auto withOutput = [main] {
            if (!main()) return false;
            loadJobOutput();
            return true;
        };
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) { return firstMSAandClassificationLoad(false, &run); };
        // One replay serves all three: showing the main run reads the current result keys and goes
        // on to the removal by itself when that is switched on.
        for (const char* name : {"runAll", "refineOnly", "removeOnly"}) l.replay[name] = withOutput;
        l.replay["bandpassFilter"] = [main] {
            Middle* m = middlePane();
            // The button only supplies the button port here; with loadOnly set the stored filtered
            // class averages are shown again.
            if (!main() || !KorvexFirstMSAandClassificationBandpassFilter(m->msaClassificationReRunMenuButton, true))
                return false;
            loadJobOutput();
            return true;
        };
        // The main replay has to come first, since the kept marks can only be put into a gallery
        // that is already shown.
        l.replay["extractParticles"] = [main] { return main() && KorvexFirstMSAandClassificationLoadExtractedParticles(); };
        l.replay["useAllParticles"] = [main] { return main() && KorvexFirstMSAandClassificationUseAllParticlesRun(true); };
        return prepPageLoad(*prepPage(kPage), l, [] { return loadJobOutput(); });
    }();
    return load;
}
