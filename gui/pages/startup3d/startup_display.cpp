// The random start-up page's side of its run: the port it gives the run, the live display its six
// watchers keep while darmesk works, the volume counters, and which results it hands to the
// common display of the volume pages.
#include "pages/startup3d/startup_page.h"

#include "pages/common/header_store.h"
#include "pages/common/pane_parts.h"
#include "pages/startup3d/startup_run.h"
#include "pages/volumes/live_display.h"
#include "pages/volumes/pane_rows.h"
#include "pages/volumes/required_header_window.h"
#include "pages/volumes/result_display.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>

#include <memory>

namespace {

// Connects the random start-up page to the run code and to the live display that the volume pages
// share. StartupLive names the page's boxes, galleries and counters for LiveCallbacks, and
// armWatchers ties those callbacks to the files and keys of a run. pagePort bundles the page's
// operations for startupRunAll and startupRecalculate, with showResults as the step that reads the
// finished files' names from the project file. All of this works on global page boxes, so the
// public run functions test those before building a port.
bool multipleMode() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    return m && m->startupModeMultiple3DButton->value() != 0;
}

// The page's side of its live display.
struct StartupLive {
    // A set of static members used as a template argument; no object of it is needed. The
    // accessors read the globals at each call, so the callbacks work with the page's current boxes
    // and galleries.
    static constexpr int page = kStartupPage;
    static constexpr bool reloadThenUncouple = false;
    static auto* right() { return threeDReconstructionStartUpRightBox; }
    static auto* middle() { return threeDReconstructionStartUpMiddleBox; }
    static bool multiple() { return multipleMode(); }
    static std::vector<KorvexGallery*>& volumes() { return threeDReconstructionStartUp3DVolumeGallery; }
    static std::vector<KorvexGallery*>& surfaces() { return threeDReconstructionStartUp3DSurfaceGallery; }
    // A reference to the pointer itself, so the shared display code can replace the counter widget
    // and not only change its value.
    static Fl_Counter*& volumeCounter() { return threeDReconstructionStartUp3DVolumeGalleryCounter; }
    static Fl_Counter*& surfaceCounter() { return threeDReconstructionStartUp3DSurfaceGalleryCounter; }
};
using Live = LiveCallbacks<StartupLive>;

LiveTabs liveTabs(bool needMiddle = true) { return Live::tabs(needMiddle); }

// The first three watchers, on the start-up files, are armed for every run. The other three follow
// the refinement keys and are armed only when refinement is true; they use the key variants of the
// same callbacks.
void armWatchers(bool refinement) {
    auto* r = threeDReconstructionStartUpRightBox;
    armLiveFileWatcher(r->threeDWatchDog, kKeyStartupVolume, Live::sections);
    armLiveFileWatcher(r->reprojectionsWatchDog, kKeyStartupRepro, Live::reprojections);
    armLiveFileWatcher(r->surfaceViewsWatchDog, kKeyStartupSurface, Live::surfaceViews);
    if (!refinement) return;
    armLiveKeyWatcher(r->threeDWatchDog2, kKeyRefineVolume, Live::sectionsKey);
    armLiveKeyWatcher(r->reprojectionsWatchDog2, kKeyRefineRepro, Live::reprojectionsKey);
    armLiveKeyWatcher(r->surfaceViewsWatchDog2, kKeyRefineSurface, Live::surfaceViewsKey);
}

bool showResults() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* l = threeDReconstructionStartUpLeftBox;
    auto* r = threeDReconstructionStartUpRightBox;
    const StartupSettings s = m->settings();
    const StartupGroup& g = s.shown();
    (m->multiple3DStartupGroup->visible() ? r->multiple3DCheckGroup : r->single3DCheckGroup)->activate();
    // Has to come before the results are collected, so that the pairs are removed before anything
    // is displayed.
    if (refinementCounts(s)) removeIterationPairs(kStartupPage);

    DarmeskResults d = darmeskResultsOf(*r, liveTabs(false));
    // Membership is asked for only in multiple mode, the opposite of s.single.
    d.membership = !s.single;
    // The class averages: those darmesk used (with an Ignore switch), else the input's.
    if (g.ignoreErrar || g.ignoreErr3d) d.used = readProjectFile(projectFile, kKeyStartupUsed);
    // Names come from the project file and not from the page's fields; the two output fields are
    // handed over below as widgets.
    d.reprojections = readProjectFile(projectFile, kKeyStartupRepro);
    d.volume = readProjectFile(projectFile, kKeyStartupVolume);
    d.surface = readProjectFile(projectFile, kKeyStartupSurface);
    d.volumeField = l->outputVolumeFile;
    d.surfaceField = l->outputSurfaceViewsFile;
    d.coupleUsed = true;
    const ResultsShown shown = showDarmeskResults(d);
    // Two levels of failure: if nothing was shown, leave before touching the buttons. If something
    // was shown but is not valid, the buttons and flags are still updated and the function returns
    // false at its end.
    if (!shown.shown) return false;

    threeDReconstructionStartUpUpdateRunButtons(false, true, true);
    // Only a run with the low-pass filter on sets the done flag, for the mode that s describes;
    // without the filter the flag keeps its value.
    if (g.lowPass) {
        threeDReconstructionStartUpUpdateRunButtons(true, true, true);
        (s.single ? m->single3DRunDone : m->multiple3DRunDone) = true;
    }
    pane_rows::redrawMain();
    return shown.valid;
}

}  // namespace

// Makes the file-local armWatchers callable from other sources; the port uses the local one
// directly.
void threeDReconstructionStartUpArmWatchers(bool refinement) { armWatchers(refinement); }

namespace {

// The port the run speaks to the page through, for the mode shown now.
StartupPagePort pagePort() {
    StartupPagePort port;
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* l = threeDReconstructionStartUpLeftBox;
    auto* r = threeDReconstructionStartUpRightBox;
    // The mode is fixed when the port is built: the input field and the done flag chosen here stay
    // the same even if the user switches mode later. A port therefore serves one press and is
    // built anew for the next.
    const bool single = m->singleShown();
    KorvexInpFile* field = single ? l->inputSingle3D : l->inputMultiple3D;
    port.settings = [m] { return m->settings(); };
    port.checkInputs = [field](Fl_Widget* again) {
        // The checks run from cheap to costly: an empty name gets a timed pop-up before any header
        // is looked at, then the required header values are checked, and last the record itself.
        if (field->text().empty()) {
            dialogs().popup("\nPlease browse for the input file with selected class averages to be processed.\n\n", 5.0);
            return false;
        }
        // The widget is passed on to the header check, which gives its own verdict; a false here
        // ends the checks without a further message from this function.
        if (!Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(field, again)) return false;
        // The point group comes from the first header record the field read for the name it holds
        // now (a record of an earlier name would give that file's point group): without one nothing
        // is typed.
        const imFile* record = inputFieldHeader(*field);
        if (!record || !record->valid) {
            dialogs().alert("Error opening file: " + field->text());
            return false;
        }
        return true;
    };
    // No header record gives no value, which stays distinct from a point group of 0. Otherwise the
    // result is word 60 of the first header record.
    port.pointGroup = [field]() -> std::optional<std::int32_t> {
        const imFile* record = inputFieldHeader(*field);
        if (!record) return std::nullopt;
        return headerInt(*record, 1, 60);
    };
    port.inputName = [field] { return field->text(); };
    port.clear = [l, r] {
        clearRunDisplay(kStartupPage, {l->outputVolumeFile, l->outputSurfaceViewsFile},
                        Korvex3DReconstructionStartUpClearGalleries, r->classAveragesTab);
    };
    port.armWatchers = armWatchers;
    port.stopWatchers = threeDReconstructionStartUpStopWatchers;
    port.store = [m](const char* run) { return m->dumpToProjectFile(run); };
    port.showResults = showResults;
    // Looks at the visible group when called, unlike runDone, which keeps the mode of the moment
    // the port was built.
    port.activateChoices = [m, r] {
        (m->multiple3DStartupGroup->visible() ? r->multiple3DCheckGroup : r->single3DCheckGroup)->activate();
    };
    port.runDone = [m, single](bool done) { (single ? m->single3DRunDone : m->multiple3DRunDone) = done; };
    port.liveTabs = [] { return liveTabs(false); };
    port.tabsCb = Korvex3DReconstructionStartUpRight::galleryTabs_cb;
    port.pane = static_cast<DarmeskResultPane*>(r);
    return port;
}

}  // namespace

bool Korvex3DReconstructionStartUpRunAll(Fl_Widget* button, bool loadOnly) {
    // pagePort dereferences the boxes without testing them, so this check must come first. The
    // button is needed too, because buttonPort is built from it.
    if (!threeDReconstructionStartUpMiddleBox || !threeDReconstructionStartUpLeftBox ||
        !threeDReconstructionStartUpRightBox || !button)
        return false;
    const StartupPagePort port = pagePort();
    return startupRunAll(port, buttonPort(button), loadOnly, shellRunServices());
}

bool Korvex3DReconstructionStartUpRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly) {
    // The button is not tested here, unlike in the full run; a null one is handed on to
    // startupRecalculate as it is.
    if (!threeDReconstructionStartUpMiddleBox || !threeDReconstructionStartUpLeftBox ||
        !threeDReconstructionStartUpRightBox)
        return false;
    const StartupPagePort port = pagePort();
    return startupRecalculate(port, which, button, loadOnly);
}

// This and the two functions below only fix the enumerator, giving each recalculation a plain
// function with the same signature. They go from the surface views alone, through mask and surface
// views, to filter, mask and surface views.
bool Korvex3DReconstructionStartUpRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::surfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionStartUpRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::maskAndSurfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionStartUpRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::filterMaskAndSurfaceViews, button, loadOnly);
}
