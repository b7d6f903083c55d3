/*
 * Fills the result tabs of a darmesk run in a fixed order: class averages, re-projections, volume
 * sections, surface views. The caller takes the widgets from darmeskResultsOf, adds file names and
 * switches, and hands the whole to showDarmeskResults. A missing file ends the sequence at once,
 * so tabs filled before it keep their new content. The galleries made on the way are held in local
 * pointers, which the coupling step and the final validity check read.
 */
#include "pages/volumes/result_display.h"

#include "pages/common/header_store.h"
#include "pages/volumes/darmesk_defaults.h"
#include "shell/dialogs.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl_Tabs.H>

namespace {

// Gives back a default ResultsShown, shown and valid both false, so a failing step can alert and
// return in one statement.
ResultsShown missing(const std::string& name) {
    dialogs().alert("Error opening file: " + name);
    return {};
}

bool headerReadable(const std::string& headerFile) {
    ReadHeader h(headerFile, 1);
    return h.file && h.file->valid;
}

}  // namespace

// The file names, output fields and switches keep their defaults here. The result points into `r`,
// so the pane must outlive it.
DarmeskResults darmeskResultsOf(DarmeskResultPane& r, const LiveTabs& tabs) {
    DarmeskResults d;
    d.tabs = tabs;
    d.hidden = r.hiddenTabsGroup;
    d.usedTab = r.classAveragesUsedTab;
    d.tabsCb = DarmeskResultPane::galleryTabs_cb;
    d.pane = &r;
    return d;
}

ResultsShown showDarmeskResults(const DarmeskResults& d) {
    const LiveTabs& t = d.tabs;
    const auto select = [&d](Fl_Group* tab) { selectResultTab(d.tabs.galleryTabs, tab, d.tabsCb, d.pane); };
    // find gives the index of the re-projections tab, so a tab inserted there lands just before
    // it.
    const auto beforeRepro = [&t] { return t.galleryTabs->find(t.reprojectionsTab); };
    const auto look = [&d](const char* title) {
        GalleryLook l;
        l.euler = true;
        l.membership = d.membership;
        l.title = title;
        return l;
    };

    KorvexGallery* classAverages = nullptr;
    KorvexGallery* used = nullptr;
    if (!d.used.empty()) {
        if (!korvexFileExists(d.used)) return missing(d.used);
        t.galleryTabs->insert(*d.usedTab, beforeRepro());
        d.usedTab->clear();
        used = addResultGallery(d.usedTab, d.used, look("Class averages used"));
        if (used) used->setGlobal(false);
        select(d.usedTab);
    } else {
        parkTab(d.hidden, t.galleryTabs, d.usedTab, t.classAveragesTab);
        // A tab that sits in another group is moved back by insert; one already in place keeps its
        // position.
        if (t.classAveragesTab->parent() != t.galleryTabs) t.galleryTabs->insert(*t.classAveragesTab, beforeRepro());
        classAverages = firstResultGallery(t.classAveragesTab);
        if (classAverages) {
            classAverages->setGlobal(false);
            classAverages->showEulerAngles = true;
            classAverages->showRef3DMembership = d.membership;
            classAverages->location(shownGalleryLocation(classAverages));
        }
    }

    KorvexGallery* reprojections = nullptr;
    if (!d.reprojections.empty()) {
        if (!korvexFileExists(d.reprojections)) return missing(d.reprojections);
        if (d.reprojectionsField) d.reprojectionsField->text(d.reprojections);
        t.reprojectionsTab->clear();
        reprojections = addResultGallery(t.reprojectionsTab, d.reprojections, look("Re-Projections"));
        if (reprojections) {
            reprojections->setGlobal(false);
            select(t.reprojectionsTab);
        }
    }
    // At most one of the two is set, since they come from opposite branches above.
    KorvexGallery* const shownAverages = used ? used : classAverages;
    if (d.coupleUsed) {
        if (reprojections && shownAverages) coupleGalleries(shownAverages, reprojections);
    } else {
        for (KorvexGallery* g : {classAverages, used, reprojections}) uncoupleGallery(g);
        // While used class averages are shown classAverages is null, so in this mode the
        // re-projections stay uncoupled.
        if (reprojections && classAverages) coupleGalleries(classAverages, reprojections);
    }

    // The per-volume galleries of a pair from their tab up; false with the alert naming the file (once).
    const auto volumes = [&select](Fl_Group* tab, const std::string& name, int per, int v, bool statistics,
                                   const char* title, std::vector<KorvexGallery*>& list, Fl_Counter*& counter,
                                   Fl_Callback* cb) {
        bool alerted = false;
        if (!buildVolumeGalleries(tab, name, per, per, v, statistics, title, list, counter, cb, &alerted)) {
            // buildVolumeGalleries tells through `alerted` whether the user has had a message, so
            // one failure gives one alert.
            if (!alerted) missing(name);
            return false;
        }
        select(tab);
        return true;
    };
    // Declared outside the block because the surface views are built with the same value; without
    // a volume name it stays 1.
    int v = 1;
    if (!d.volume.empty()) {
        if (!korvexFileExists(d.volume)) return missing(d.volume);
        if (d.volumeField) d.volumeField->text(d.volume);
        if (d.readVolumeHeader) {
            const std::string header = headerFileOf(d.volume);
            if (!headerReadable(header)) {
                dialogs().alert("Error reading KORVEX header file: " + header);
                return {};
            }
        }
        int n = 1;
        liveVolumeShape(d.volume, n, v);
        if (!volumes(t.sectionsTab, d.volume, n, v, true, "3D reconstruction sections", *t.volumes, *t.volumeCounter,
                     t.volumeCb))
            return {};
    }

    // An empty surface name is not skipped as the other names are, but goes through this check
    // too.
    if (!korvexFileExists(d.surface)) return missing(d.surface);
    if (d.surfaceField) d.surfaceField->text(d.surface);
    const int spiral = darmeskDefaults().N_SURFACE_SPIRAL;
    if (!volumes(t.surfaceViewsTab, d.surface, spiral, v, false, "3D Surface Views", *t.surfaces, *t.surfaceCounter,
                 t.surfaceCb))
        return {};
    ResultsShown shown;
    shown.shown = true;
    // A gallery that was not made does not count against validity: with no class averages and
    // readable re-projections the result is true.
    shown.valid = !(shownAverages && !shownAverages->valid) && (reprojections ? reprojections->valid : true);
    return shown;
}
