// The random start-up page's side of its run: the port it gives the run, the live display its six
// watchers keep while darmesk works, the volume counters and the display of the results.
#include "pages/startup3d/startup_page.h"

#include "pages/common/header_store.h"
#include "pages/common/pane_parts.h"
#include "pages/startup3d/startup_run.h"
#include "pages/volumes/darmesk_defaults.h"
#include "pages/volumes/live_display.h"
#include "pages/volumes/required_header_window.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "viewers/contrast_menu.h"
#include "viewers/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <memory>

namespace {

void redrawAll() {
    if (iWindow) iWindow->redraw();
}

bool multipleMode() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    return m && m->startupModeMultiple3DButton->value() != 0;
}

void selectTab(Fl_Group* tab) {
    auto* r = threeDReconstructionStartUpRightBox;
    selectResultTab(r->galleryTabs, tab, Korvex3DReconstructionStartUpRight::galleryTabs_cb, r);
}

// The page's side of its live display.
struct StartupLive {
    static constexpr int page = kStartupPage;
    static constexpr bool reloadThenUncouple = false;
    static auto* right() { return threeDReconstructionStartUpRightBox; }
    static auto* middle() { return threeDReconstructionStartUpMiddleBox; }
    static bool multiple() { return multipleMode(); }
    static std::vector<KorvexGallery*>& volumes() { return threeDReconstructionStartUp3DVolumeGallery; }
    static std::vector<KorvexGallery*>& surfaces() { return threeDReconstructionStartUp3DSurfaceGallery; }
    static Fl_Counter*& volumeCounter() { return threeDReconstructionStartUp3DVolumeGalleryCounter; }
    static Fl_Counter*& surfaceCounter() { return threeDReconstructionStartUp3DSurfaceGalleryCounter; }
};
using Live = LiveCallbacks<StartupLive>;

LiveTabs liveTabs(bool needMiddle = true) { return Live::tabs(needMiddle); }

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

// ---- the run's display ----

bool alertMissing(const std::string& name) {
    dialogs().alert("Error opening file: " + name);
    return false;
}

bool showResults() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* l = threeDReconstructionStartUpLeftBox;
    auto* r = threeDReconstructionStartUpRightBox;
    const StartupSettings s = m->settings();
    const StartupGroup& g = s.shown();
    const bool multiple = !s.single;
    (m->multiple3DStartupGroup->visible() ? r->multiple3DCheckGroup : r->single3DCheckGroup)->activate();
    if (refinementCounts(s)) removeIterationPairs(kStartupPage);

    // The class averages: those darmesk used (with an Ignore switch), else the input's.
    KorvexGallery* classAverages = nullptr;
    const std::string used = g.ignoreErrar || g.ignoreErr3d ? readProjectFile(projectFile, kKeyStartupUsed) : "";
    const auto beforeRepro = [r] { return r->galleryTabs->find(r->reprojectionsTab); };
    if (!used.empty()) {
        if (!korvexFileExists(used)) return alertMissing(used);
        r->galleryTabs->insert(*r->classAveragesUsedTab, beforeRepro());
        r->classAveragesUsedTab->clear();
        GalleryLook look;
        look.euler = true;
        look.membership = multiple;
        look.title = "Class averages used";
        classAverages = addResultGallery(r->classAveragesUsedTab, used, look);
        if (classAverages) classAverages->setGlobal(false);
        selectTab(r->classAveragesUsedTab);
    } else {
        parkTab(r->hiddenTabsGroup, r->galleryTabs, r->classAveragesUsedTab, r->classAveragesTab);
        if (r->classAveragesTab->parent() != r->galleryTabs) r->galleryTabs->insert(*r->classAveragesTab, beforeRepro());
        classAverages = firstResultGallery(r->classAveragesTab);
        if (classAverages) {
            classAverages->setGlobal(false);
            classAverages->showEulerAngles = true;
            classAverages->showRef3DMembership = multiple;
            classAverages->location(classAverages->locationCounter->visible() ? classAverages->location() : 1);
        }
    }

    KorvexGallery* reprojections = nullptr;
    const std::string repro = readProjectFile(projectFile, kKeyStartupRepro);
    if (!repro.empty()) {
        if (!korvexFileExists(repro)) return alertMissing(repro);
        r->reprojectionsTab->clear();
        GalleryLook look;
        look.euler = true;
        look.membership = multiple;
        look.title = "Re-Projections";
        reprojections = addResultGallery(r->reprojectionsTab, repro, look);
        if (reprojections) {
            reprojections->setGlobal(false);
            selectTab(r->reprojectionsTab);
            if (classAverages) coupleGalleries(classAverages, reprojections);
        }
    }

    int v = 1;
    const std::string volume = readProjectFile(projectFile, kKeyStartupVolume);
    if (!volume.empty()) {
        if (!korvexFileExists(volume)) return alertMissing(volume);
        l->outputVolumeFile->text(volume);
        int n = 1;
        liveVolumeShape(volume, n, v);
        if (n < 2) v = 1;
        bool alerted = false;
        if (!buildVolumeGalleries(r->sectionsTab, volume, n, n, v, true, "3D reconstruction sections",
                          threeDReconstructionStartUp3DVolumeGallery, threeDReconstructionStartUp3DVolumeGalleryCounter,
                          Live::volume, &alerted))
            return alerted ? false : alertMissing(volume);
        selectTab(r->sectionsTab);
    }

    const std::string surface = readProjectFile(projectFile, kKeyStartupSurface);
    if (!korvexFileExists(surface)) return alertMissing(surface);
    l->outputSurfaceViewsFile->text(surface);
    const int spiral = darmeskDefaults().N_SURFACE_SPIRAL;
    bool alerted = false;
    if (!buildVolumeGalleries(r->surfaceViewsTab, surface, spiral, spiral, v, false, "3D Surface Views",
                      threeDReconstructionStartUp3DSurfaceGallery, threeDReconstructionStartUp3DSurfaceGalleryCounter,
                      Live::surface, &alerted))
        return alerted ? false : alertMissing(surface);
    selectTab(r->surfaceViewsTab);

    threeDReconstructionStartUpUpdateRunButtons(false, true, true);
    if (g.lowPass) {
        threeDReconstructionStartUpUpdateRunButtons(true, true, true);
        (s.single ? m->single3DRunDone : m->multiple3DRunDone) = true;
    }
    redrawAll();
    if (classAverages && !classAverages->valid) return false;
    return reprojections ? reprojections->valid : true;
}

}  // namespace

namespace {

// The port the run speaks to the page through, for the mode shown now.
StartupPagePort pagePort() {
    StartupPagePort port;
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* l = threeDReconstructionStartUpLeftBox;
    auto* r = threeDReconstructionStartUpRightBox;
    const bool single = m->singleShown();
    KorvexInpFile* field = single ? l->inputSingle3D : l->inputMultiple3D;
    port.settings = [m] { return m->settings(); };
    port.checkInputs = [field](Fl_Widget* again) {
        if (field->text().empty()) {
            dialogs().popup("\nPlease browse for the input file with selected class averages to be processed.\n\n", 5.0);
            return false;
        }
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
    port.activateChoices = [m, r] {
        (m->multiple3DStartupGroup->visible() ? r->multiple3DCheckGroup : r->single3DCheckGroup)->activate();
    };
    port.runDone = [m, single](bool done) { (single ? m->single3DRunDone : m->multiple3DRunDone) = done; };
    port.liveTabs = [] { return liveTabs(false); };
    port.tabsCb = Korvex3DReconstructionStartUpRight::galleryTabs_cb;
    port.pane = r;
    return port;
}

}  // namespace

bool Korvex3DReconstructionStartUpRunAll(Fl_Widget* button, bool loadOnly) {
    if (!threeDReconstructionStartUpMiddleBox || !threeDReconstructionStartUpLeftBox ||
        !threeDReconstructionStartUpRightBox || !button)
        return false;
    const StartupPagePort port = pagePort();
    return startupRunAll(port, buttonPort(button), loadOnly, shellRunServices());
}

bool Korvex3DReconstructionStartUpRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly) {
    if (!threeDReconstructionStartUpMiddleBox || !threeDReconstructionStartUpLeftBox ||
        !threeDReconstructionStartUpRightBox)
        return false;
    const StartupPagePort port = pagePort();
    return startupRecalculate(port, which, button, loadOnly);
}

bool Korvex3DReconstructionStartUpRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::surfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionStartUpRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::maskAndSurfaceViews, button, loadOnly);
}
bool Korvex3DReconstructionStartUpRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly) {
    return Korvex3DReconstructionStartUpRecalculate(Recalculation::filterMaskAndSurfaceViews, button, loadOnly);
}
