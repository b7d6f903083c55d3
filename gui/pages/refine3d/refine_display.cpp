// The refinement page's side of its run: the port it gives the run, the live display its six
// watchers keep while darmesk works, the volume counters, and which results it hands to the
// common display of the volume pages.
#include "pages/refine3d/refine_page.h"

#include "pages/common/header_store.h"
#include "pages/common/pane_parts.h"
#include "pages/refine3d/refine_run.h"
#include "pages/refine3d/refine_state.h"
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

#include <memory>

namespace {

// Reads the radio at each call, so the answer follows the page; without a middle pane it is false.
bool multipleMode() {
    auto* m = threeDReconstructionMiddleBox;
    return m && m->refineModeButton_1->value() != 0;
}

// The page's side of its live display.
struct RefineLive {
    // The members are static because LiveCallbacks takes this struct as a type, with no object to
    // hold. The panes are looked up at each call, so the callbacks do not keep a pointer to an
    // earlier pane.
    static constexpr int page = kRefinePage;
    static constexpr bool reloadThenUncouple = true;
    static auto* right() { return threeDReconstructionRightBox; }
    static auto* middle() { return threeDReconstructionMiddleBox; }
    static bool multiple() { return multipleMode(); }
    static std::vector<KorvexGallery*>& volumes() { return threeDReconstruction3DVolumeGallery; }
    static std::vector<KorvexGallery*>& surfaces() { return threeDReconstruction3DSurfaceGallery; }
    // The counters are returned as references to the global pointers, so the shared code can
    // replace a counter and the page sees the new one.
    static Fl_Counter*& volumeCounter() { return threeDReconstruction3DVolumeGalleryCounter; }
    static Fl_Counter*& surfaceCounter() { return threeDReconstruction3DSurfaceGalleryCounter; }
};
using Live = LiveCallbacks<RefineLive>;

LiveTabs liveTabs(bool needMiddle = true) { return Live::tabs(needMiddle); }

// Only the three key watchers: the file watchers follow the names darmesk announces.
void armWatchers() {
    // The pane is not tested here. This is reached through the port, and both functions that make
    // a port return early when there is no right pane.
    auto* r = threeDReconstructionRightBox;
    armLiveKeyWatcher(r->threeDWatchDog2, kKeyRefineVolume, Live::sectionsKey);
    armLiveKeyWatcher(r->reprojectionsWatchDog2, kKeyRefineRepro, Live::reprojectionsKey);
    armLiveKeyWatcher(r->surfaceViewsWatchDog2, kKeyRefineSurface, Live::surfaceViewsKey);
}

// Both inputs checked in the order the run needs them; false once one tells the user why.
bool checkInputs(Korvex3DReconstructionLeft* l, Fl_Widget* button) {
    // The class averages are asked for and their header values checked before the volumes are
    // looked at, so the user is told of one problem at a time.
    if (l->input->text().empty()) {
        dialogs().popup("\nPlease browse for input file with (all) class averages to be processed.\n\n", 5.0);
        return false;
    }
    if (!Korvex3DReconstructionFileCheckRequiredHeaderValues(l->input, button)) return false;
    if (l->input3D->text().empty()) {
        dialogs().popup("\nPlease browse for input file with the last 3D volumes to be processed.\n\n", 5.0);
        return false;
    }
    if (!Korvex3DReconstructionFileCheckRequiredHeaderValues(l->input3D, button)) return false;
    // The comparison and the answers need both files' first header records.
    const imFile* classAverages = inputFieldHeader(*l->input);
    if (!classAverages) {
        dialogs().alert(refineUnreadableInput(l->input->text()));
        return false;
    }
    const imFile* volumes = inputFieldHeader(*l->input3D);
    if (!volumes) {
        dialogs().alert(refineUnreadableInput(l->input3D->text()));
        return false;
    }
    // The same two places of record 1, 123 and 60, are compared between the files, and an empty
    // text lets the run go on. Place 60 of the class averages is also what the port's pointGroup
    // returns, so the two must be changed together.
    const std::string differ = refineInputsDiffer(headerReal(*classAverages, 1, 123), headerInt(*classAverages, 1, 60),
                                                  headerReal(*volumes, 1, 123), headerInt(*volumes, 1, 60));
    if (!differ.empty()) {
        dialogs().alert(differ);
        return false;
    }
    return true;
}

}  // namespace

// Gathers what the common display needs from the pane, the settings and the result keys, then lets
// showDarmeskResults do the drawing. It takes no run as an argument, so it shows whatever the
// project file holds at the time of the call.
bool Korvex3DReconstructionShowResults() {
    auto* m = threeDReconstructionMiddleBox;
    auto* l = threeDReconstructionLeftBox;
    auto* r = threeDReconstructionRightBox;
    if (!m || !l || !r) return false;
    // These are the settings as the pane stands now, not as they were when the run started; the
    // labels and the choice of class averages follow them.
    const RefineSettings s = m->settings();
    DarmeskResults d = darmeskResultsOf(*r, liveTabs(false));
    d.membership = classAverageLabels(!s.single).membership;
    // The class averages: those darmesk used with the exclusion box set, else the input's.
    if (s.shown().exclude) d.used = readProjectFile(projectFile, kKeyLastUsed);
    d.reprojections = readProjectFile(projectFile, kKeyLastRepro);
    d.volume = readProjectFile(projectFile, kKeyLastVolumes);
    d.surface = readProjectFile(projectFile, kKeyLastSurface);
    d.reprojectionsField = l->outputReprojectionsFile;
    d.volumeField = l->outputVolumeFile;
    d.surfaceField = l->outputSurfaceViewsFile;
    d.readVolumeHeader = true;
    const ResultsShown shown = showDarmeskResults(d);
    // Two outcomes are kept apart: `shown` false ends here without a redraw, while `valid` is the
    // answer once something was shown. A false result can therefore still leave a changed display.
    if (!shown.shown) return false;
    pane_rows::redrawMain();
    return shown.valid;
}

namespace {

// The port the run speaks to the page through; `button` the one pressed.
RefinePagePort pagePort() {
    // The hooks copy the pane pointers, not the panes' values, so the port must not outlive the
    // panes. A fresh port is made for each press.
    RefinePagePort port;
    auto* m = threeDReconstructionMiddleBox;
    auto* l = threeDReconstructionLeftBox;
    auto* r = threeDReconstructionRightBox;
    // Read anew at each call, so two calls within one run can differ if the widgets change between
    // them.
    port.settings = [m] { return m->settings(); };
    port.checkInputs = [l](Fl_Widget* again) { return checkInputs(l, again); };
    // The header is dereferenced without a test, so the input must be readable when this is
    // called; checkInputs establishes that.
    port.pointGroup = [l] { return headerInt(*inputFieldHeader(*l->input), 1, 60); };
    port.clear = [l, r] {
        clearRunDisplay(kRefinePage, {l->outputReprojectionsFile, l->outputVolumeFile, l->outputSurfaceViewsFile},
                        Korvex3DReconstructionClearGalleries, r->classAveragesTab);
    };
    port.armWatchers = armWatchers;
    port.stopWatchers = threeDReconstructionStopWatchers;
    port.store = [m](const char* run) { return m->dumpToProjectFile(run); };
    // Redraws whatever the outcome: when nothing is shown, Korvex3DReconstructionShowResults
    // returns before its own redraw, and the window would keep its old picture.
    port.showResults = [] {
        const bool shown = Korvex3DReconstructionShowResults();
        pane_rows::redrawMain();
        return shown;
    };
    port.handOver = Korvex3DReconstructionAddHandlerToWizard;
    port.offerRecalculations = threeDReconstructionUpdateRunButtons;
    // The mode is read when the run reports, not when the port is made. In single mode `done` goes
    // to single3DRunDone and multiple3DRunDone keeps its value, so each mode remembers its own
    // run.
    port.runDone = [m](bool done) { (m->singleSet() ? m->single3DRunDone : m->multiple3DRunDone) = done; };
    port.liveTabs = [] { return liveTabs(false); };
    port.tabsCb = Korvex3DReconstructionRight::galleryTabs_cb;
    port.pane = static_cast<DarmeskResultPane*>(r);
    return port;
}

}  // namespace

// All three panes are required because the port's hooks use them without testing. The button is
// required too, as buttonPort is built from it.
bool Korvex3DReconstructionRunAll(Fl_Widget* button, bool loadOnly) {
    if (!threeDReconstructionMiddleBox || !threeDReconstructionLeftBox || !threeDReconstructionRightBox || !button)
        return false;
    const RefinePagePort port = pagePort();
    return refineRunAll(port, buttonPort(button), loadOnly, shellRunServices());
}

// Here the button goes to the run as it is, null included, and no button port is made; the full
// run turns a null button away.
bool Korvex3DReconstructionRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly) {
    if (!threeDReconstructionMiddleBox || !threeDReconstructionRightBox) return false;
    const RefinePagePort port = pagePort();
    return refineRecalculate(port, which, button, loadOnly);
}

// This and the two functions below differ only in the Recalculation they pass; they give each
// choice the same arguments as the full run, a button and `loadOnly`.
bool Korvex3DReconstructionRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionRecalculate(Recalculation::surfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionRecalculate(Recalculation::maskAndSurfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionRecalculate(Recalculation::filterMaskAndSurfaceViews, button, loadOnly);
}
