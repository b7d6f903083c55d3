#include "pages/startup3d/startup_run.h"

#include "pages/common/run_cycle.h"
#include "pages/startup3d/darmesk_defaults.h"
#include "pages/startup3d/required_header_window.h"
#include "pages/startup3d/select_answers.h"
#include "pages/startup3d/startup_page.h"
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

constexpr int kRunPage = 16;
const char* const kRunAll = "threeDRunAllButton";
const char* const kTipPerVolume =
    "Here you can choose which image (per volume) is be displayed. Either type in the wanted number or use the "
    "arrows.\n\nThe single arrows move by one image, the double arrows by 10 images.";
const char* const kTipVolume =
    "Here you can choose which volume is be displayed. Either type in the wanted number or use the arrows.\n\nThe "
    "single arrows move by one image, the double arrows by 10 images.";

void redrawAll() {
    if (iWindow) iWindow->redraw();
}

void print(const std::string& text) {
    if (KorvexOutput* o = outputDisplay[kRunPage]) o->append(text);
}

// The pair's sections per volume and its volumes, each at least 1.
void volumeShape(const std::string& name, int& n, int& v) {
    ReadHeader h(name, 1);
    n = v = 1;
    if (!h.file || !h.file->valid) return;
    n = std::max(1, headerInt(*h.file, 1, 61));
    v = std::max(1, headerInt(*h.file, 1, 62));
}

struct GalleryLook {
    int first = 0, last = 0, shift = 0;
    bool grey = false, euler = false, membership = false;
    int volume = 0;
    const char* title = "";
};

// A gallery over the whole tab; null (the tab emptied) when it cannot read the file.
KorvexGallery* addGallery(Fl_Group* tab, const std::string& file, const GalleryLook& l) {
    Fl_Group* current = Fl_Group::current();
    tab->begin();
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0, nullptr,
                                l.first, l.last, l.shift, l.grey, l.euler, l.membership, l.volume, false, false, false,
                                false, false, false, 4.0);
    tab->end();
    Fl_Group::current(current);
    if (!g->valid) return nullptr;
    g->title = l.title;
    g->zoomWindowEnabled = true;
    return g;
}

void uncouple(KorvexGallery* g) {
    if (!g) return;
    g->linkedGalleries.clear();
    if (g->contrastMenu) contrast_menu::menuItem(g->contrastMenu, contrast_menu::kInteractive)->activate();
}

KorvexGallery* firstGallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

bool multipleMode() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    return m && m->startupModeMultiple3DButton->value() != 0;
}

int shownLocation(KorvexGallery* g) { return g->ready ? g->location() : 1; }

void selectTab(Fl_Group* tab) {
    auto* r = threeDReconstructionStartUpRightBox;
    r->galleryTabs->value(tab);
    Korvex3DReconstructionStartUpRight::galleryTabs_cb(r->galleryTabs, r);
}

// The galleries of one gallery per volume, the first shown, with the volume counter when there
// are several volumes. False (the tab emptied) when a gallery cannot read the file.
bool buildVolumes(Fl_Group* tab, const std::string& name, int per, int shiftPer, int v, bool statistics, const char* title,
                  std::vector<KorvexGallery*>& list, Fl_Counter*& counter, Fl_Callback* cb) {
    tab->clear();
    list.clear();
    counter = nullptr;
    for (int i = 1; i <= v; ++i) {
        GalleryLook l;
        l.first = 1;
        l.last = per;
        l.shift = -(i - 1) * shiftPer;
        l.grey = true;
        l.volume = statistics ? i : 0;
        l.title = title;
        KorvexGallery* g = addGallery(tab, name, l);
        if (!g) {
            tab->clear();
            list.clear();
            return false;
        }
        if (i != 1) g->hide();
        if (v != 1) {
            g->locationLabel->tooltip(kTipPerVolume);
            g->locationCounter->tooltip(kTipPerVolume);
        }
        list.push_back(g);
    }
    list.front()->setGlobal(false);
    if (v > 1) {
        Fl_Group* current = Fl_Group::current();
        tab->begin();
        counter = new Fl_Counter(0, 0, 100, 20, "3D Volume");
        tab->end();
        Fl_Group::current(current);
        counter->align(FL_ALIGN_LEFT);
        counter->bounds(1, v);
        counter->step(1);
        counter->value(1);
        counter->box(FL_DOWN_BOX);
        counter->callback(cb);
        KorvexGallery* g = list.front();
        g->contrastGroup->hide();
        Fl_Group* place = g->spareGroup;
        place->show();
        counter->resize(place->x() + place->w() / 3, place->y(), 2 * place->w() / 3, place->h());
        counter->tooltip(kTipVolume);
        place->tooltip(kTipVolume);
    }
    return true;
}

// ---- the watchers ----

void sectionsChanged(const std::string& key, int first) {
    auto* r = threeDReconstructionStartUpRightBox;
    if (!threeDReconstructionStartUpMiddleBox || !r || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        int n = 1, v = 1;
        volumeShape(name, n, v);
        if (n < 2) v = 1;
        if (!first && r->sectionsTab->children() > 0) {
            if (threeDReconstructionStartUp3DVolumeGalleryCounter)
                threeDReconstructionStartUp3DVolume_cb(threeDReconstructionStartUp3DVolumeGalleryCounter, nullptr);
            else if (KorvexGallery* g = firstGallery(r->sectionsTab))
                g->location(shownLocation(g));   // one volume: its images again
        } else if (!buildVolumes(r->sectionsTab, name, n, n, v, true, "3D reconstruction sections",
                                 threeDReconstructionStartUp3DVolumeGallery, threeDReconstructionStartUp3DVolumeGalleryCounter,
                                 threeDReconstructionStartUp3DVolume_cb)) {
            return;
        }
    }
    redrawAll();
}

void surfaceChanged(const std::string& key, int) {
    auto* r = threeDReconstructionStartUpRightBox;
    if (!r || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        int n = 1, v = 1;
        volumeShape(name, n, v);
        if (n < 2) v = 1;
        if (!buildVolumes(r->surfaceViewsTab, name, darmeskDefaults().N_SURFACE_SPIRAL, n, v, false, "3D Surface Views",
                          threeDReconstructionStartUp3DSurfaceGallery, threeDReconstructionStartUp3DSurfaceGalleryCounter,
                          threeDReconstructionStartUp3DSurface_cb))
            return;
    }
    redrawAll();
}

// The class averages ready to be shown beside re-projections; its location.
int prepareClassAverages(KorvexGallery* g1, bool multiple) {
    if (!g1) return 1;
    uncouple(g1);
    g1->setGlobal(false);
    g1->showEulerAngles = true;
    g1->showRef3DMembership = multiple;
    const int loc = shownLocation(g1);
    g1->location(loc);
    return loc;
}

void couple(KorvexGallery* g1, KorvexGallery* g2) {
    uncouple(g1);
    uncouple(g2);
    g1->syncControls(g2);
    g2->syncControls(g1);
}

void reprojectionsChanged(const std::string& key, int first) {
    auto* r = threeDReconstructionStartUpRightBox;
    if (!threeDReconstructionStartUpMiddleBox || !r || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        const bool multiple = multipleMode();
        KorvexGallery* g1 = firstGallery(r->classAveragesTab);
        prepareClassAverages(g1, multiple);
        if (first || r->reprojectionsTab->children() == 0) {
            r->reprojectionsTab->clear();
            GalleryLook l;
            l.euler = true;
            l.membership = multiple;
            l.title = "Re-Projections";
            KorvexGallery* g2 = addGallery(r->reprojectionsTab, name, l);
            if (!g2) {
                r->reprojectionsTab->clear();
                return;
            }
            g2->setGlobal(false);
            if (g1) {
                couple(g1, g2);
                g1->location(shownLocation(g1));
            }
        } else if (KorvexGallery* g2 = firstGallery(r->reprojectionsTab)) {
            uncouple(g2);
            g2->setGlobal(false);
            g2->showEulerAngles = true;
            g2->showRef3DMembership = multiple;
            g2->location(shownLocation(g2));
        }
    }
    redrawAll();
}

// A key watcher saw a new name: its file watcher follows it from a first call, and the pair the
// key named before goes when the key now names another pair (never on an emptied key).
void rearm(KorvexWatchDog& dog, void (*cb)(const std::string&, int), const std::string& key, const std::string& old) {
    if (!threeDReconstructionStartUpRightBox || key.empty()) return;
    dog.stop();
    dog.key = key;
    dog.modified = cb;
    dog.watchModified = true;
    dog.callOnFirstLook = true;
    dog.firstCall = 1;
    dog.active = true;
    dog.start();
    const std::string now = readProjectFile(projectFile, key);
    if (old.empty() || now.empty() || now == old) return;
    if (removeProjectPair(projectFile, old, "") == PairRemoval::left) print("\nImage file left in place: " + old + "\n");
}

void armFileWatcher(KorvexWatchDog& dog, const char* key, void (*cb)(const std::string&, int)) {
    reduceProjectFile(projectFile, key);
    dog.stop();
    dog.key = key;
    dog.modified = cb;
    dog.active = true;
    dog.firstCall = 1;
    dog.watchModified = true;
    dog.callOnFirstLook = true;
    dog.start();
}

void armKeyWatcher(KorvexWatchDog2& dog, const char* key, void (*cb)(const std::string&, const std::string&)) {
    reduceProjectFile(projectFile, key);
    dog.stop();
    dog.key = key;
    dog.value.clear();
    dog.changed = cb;
    dog.active = true;
    dog.interval = 1.0;
    dog.start();
}

void armWatchers(bool refinement) {
    auto* r = threeDReconstructionStartUpRightBox;
    armFileWatcher(r->threeDWatchDog, kKeyStartupVolume, Korvex3DReconstructionStartUpWatchDog_threeDReconstruction_cb);
    armFileWatcher(r->reprojectionsWatchDog, kKeyStartupRepro, Korvex3DReconstructionStartUpWatchDog_reprojections_cb);
    armFileWatcher(r->surfaceViewsWatchDog, kKeyStartupSurface, Korvex3DReconstructionStartUpWatchDog_threedSurfaceViews_cb);
    if (!refinement) return;
    armKeyWatcher(r->threeDWatchDog2, kKeyRefineVolume, Korvex3DReconstructionStartUpWatchDog2_threeDReconstruction_cb);
    armKeyWatcher(r->reprojectionsWatchDog2, kKeyRefineRepro, Korvex3DReconstructionStartUpWatchDog2_reprojections_cb);
    armKeyWatcher(r->surfaceViewsWatchDog2, kKeyRefineSurface, Korvex3DReconstructionStartUpWatchDog2_threedSurfaceViews_cb);
}

// ---- the counters ----

void volumeChosen(Fl_Counter* counter, std::vector<KorvexGallery*>& list, Fl_Counter* other, Fl_Callback* otherCb) {
    if (!list.empty()) {
        KorvexGallery* shown = nullptr;
        for (KorvexGallery* g : list)
            if (g->visible()) {
                shown = g;
                break;
            }
        int loc = 1;
        double zoom = 100.0;
        if (shown) {
            loc = shown->ready ? shown->location() : 1;
            zoom = shown->ready ? shown->zoomSlider->value() : 1.0;
        }
        for (KorvexGallery* g : list) {
            g->location(loc);
            if (g->valid) {
                g->zoomSlider->value(zoom);
                KorvexGallery::slider_cb(g->zoomSlider, g);
            }
        }
        const auto chosen = static_cast<std::size_t>(std::clamp(static_cast<int>(counter->value()), 1,
                                                                static_cast<int>(list.size())));
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i + 1 == chosen) list[i]->show();
            else list[i]->hide();
        }
        KorvexGallery* g = list[chosen - 1];
        counter->when(FL_WHEN_NEVER);
        g->contrastGroup->hide();
        g->spareGroup->show();
        g->spareGroup->add(counter);
        counter->when(FL_WHEN_RELEASE);
    }
    if (other && other->value() != counter->value()) {
        other->value(counter->value());
        otherCb(other, nullptr);
    }
    redrawAll();
}

// ---- the run's display ----

bool refinementShown() {
    auto* m = threeDReconstructionStartUpMiddleBox;
    return refinementCounts(m->settings());
}

void deleteRefinementFiles() {
    for (const char* key : {kKeyRefineVolume, kKeyRefineRepro, kKeyRefineSurface}) {
        const std::string name = readProjectFile(projectFile, key);
        if (removeProjectPair(projectFile, name, key) == PairRemoval::left)
            print("\nImage file left in place: " + name + "\n");
        reduceProjectFile(projectFile, key);
    }
    std::vector<std::string> left;
    clean9000ProjectFile(projectFile, &left);
    for (const std::string& name : left) print("\nImage file left in place: " + name + "\n");
}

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
    if (refinementCounts(s)) deleteRefinementFiles();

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
        classAverages = addGallery(r->classAveragesUsedTab, used, look);
        if (classAverages) classAverages->setGlobal(false);
        selectTab(r->classAveragesUsedTab);
    } else {
        if (r->galleryTabs->value() == r->classAveragesUsedTab) r->galleryTabs->value(r->classAveragesTab);
        r->hiddenTabsGroup->insert(*r->classAveragesUsedTab, 0);
        if (r->classAveragesTab->parent() != r->galleryTabs) r->galleryTabs->insert(*r->classAveragesTab, beforeRepro());
        classAverages = firstGallery(r->classAveragesTab);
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
        reprojections = addGallery(r->reprojectionsTab, repro, look);
        if (reprojections) {
            reprojections->setGlobal(false);
            selectTab(r->reprojectionsTab);
            if (classAverages) couple(classAverages, reprojections);
        }
    }

    int v = 1;
    const std::string volume = readProjectFile(projectFile, kKeyStartupVolume);
    if (!volume.empty()) {
        if (!korvexFileExists(volume)) return alertMissing(volume);
        l->outputVolumeFile->text(volume);
        int n = 1;
        volumeShape(volume, n, v);
        if (n < 2) v = 1;
        if (!buildVolumes(r->sectionsTab, volume, n, n, v, true, "3D reconstruction sections",
                          threeDReconstructionStartUp3DVolumeGallery, threeDReconstructionStartUp3DVolumeGalleryCounter,
                          threeDReconstructionStartUp3DVolume_cb))
            return alertMissing(volume);
        selectTab(r->sectionsTab);
    }

    const std::string surface = readProjectFile(projectFile, kKeyStartupSurface);
    if (!korvexFileExists(surface)) return alertMissing(surface);
    l->outputSurfaceViewsFile->text(surface);
    const int spiral = darmeskDefaults().N_SURFACE_SPIRAL;
    if (!buildVolumes(r->surfaceViewsTab, surface, spiral, spiral, v, false, "3D Surface Views",
                      threeDReconstructionStartUp3DSurfaceGallery, threeDReconstructionStartUp3DSurfaceGalleryCounter,
                      threeDReconstructionStartUp3DSurface_cb))
        return alertMissing(surface);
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

RunButtonPort portOf(Fl_Widget* button) {
    return {[button] { return std::string(button->label() ? button->label() : ""); },
            [button](const std::string& label) {
                button->copy_label(label.c_str());
                button->redraw();
            }};
}

}  // namespace

bool Korvex3DReconstructionStartUpRunAll(Fl_Widget* button, bool loadOnly) {
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* l = threeDReconstructionStartUpLeftBox;
    auto* r = threeDReconstructionStartUpRightBox;
    if (!m || !l || !r || !button) return false;
    const bool single = m->singleShown();
    (single ? m->single3DRunDone : m->multiple3DRunDone) = false;
    KorvexInpFile* field = single ? l->inputSingle3D : l->inputMultiple3D;

    PageRunSteps steps;
    steps.page = kRunPage;
    steps.check = [field] {
        if (field->text().empty()) {
            dialogs().popup("\nPlease browse for the input file with selected class averages to be processed.\n\n", 5.0);
            return false;
        }
        if (!Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(field)) return false;
        // The point group comes from the field's first header record: without one nothing is typed.
        if (!field->header || !field->header->file.valid) {
            dialogs().alert("Error opening file: " + field->text());
            return false;
        }
        return true;
    };
    steps.clear = [l, r] {
        if (KorvexOutput* o = outputDisplay[kRunPage]) o->clear();
        for (KorvexOutFile* f : {l->outputVolumeFile, l->outputSurfaceViewsFile}) {
            f->input->value("");
            f->input->do_callback(f->input, static_cast<void*>(f));
        }
        Korvex3DReconstructionStartUpClearGalleries();
        uncouple(firstGallery(r->classAveragesTab));
        redrawAll();
    };
    ProgramStep darmesk;
    darmesk.run = kRunAll;
    darmesk.build = [m, field](ProgramLists& lists) {
        lists.command = darmeskCommand();
        lists.answers = startupAnswers(m->settings(), darmeskDefaults(), headerInt(field->header->file, 1, 60));
        return std::string();
    };
    darmesk.before = [](const PressState& press) {
        if (press.jobId == 0) armWatchers(refinementShown());
        return true;
    };
    darmesk.after = [](const PressState&) {
        threeDReconstructionStartUpStopWatchers();
        return AfterRun::next;
    };
    steps.programs.push_back(darmesk);
    steps.store = [m] {
        m->dumpToProjectFile(kRunAll);
        return true;
    };
    steps.show = showResults;
    steps.abort = threeDReconstructionStartUpStopWatchers;
    steps.abortEntries = {};   // the stored run stays the last good one
    // A failed or refused run leaves no watcher behind.
    steps.failed = [](const std::string&) { threeDReconstructionStartUpStopWatchers(); };
    return runPageCycle(steps, portOf(button), loadOnly, shellRunServices());
}

void Korvex3DReconstructionStartUpWatchDog_threeDReconstruction_cb(const std::string& key, int first) {
    sectionsChanged(key, first);
}
void Korvex3DReconstructionStartUpWatchDog_reprojections_cb(const std::string& key, int first) {
    reprojectionsChanged(key, first);
}
void Korvex3DReconstructionStartUpWatchDog_threedSurfaceViews_cb(const std::string& key, int first) {
    surfaceChanged(key, first);
}

void Korvex3DReconstructionStartUpWatchDog2_threeDReconstruction_cb(const std::string& key, const std::string& old) {
    if (auto* r = threeDReconstructionStartUpRightBox)
        rearm(r->threeDWatchDog, Korvex3DReconstructionStartUpWatchDog_threeDReconstruction_cb, key, old);
}
void Korvex3DReconstructionStartUpWatchDog2_reprojections_cb(const std::string& key, const std::string& old) {
    if (auto* r = threeDReconstructionStartUpRightBox)
        rearm(r->reprojectionsWatchDog, Korvex3DReconstructionStartUpWatchDog_reprojections_cb, key, old);
}
void Korvex3DReconstructionStartUpWatchDog2_threedSurfaceViews_cb(const std::string& key, const std::string& old) {
    if (auto* r = threeDReconstructionStartUpRightBox)
        rearm(r->surfaceViewsWatchDog, Korvex3DReconstructionStartUpWatchDog_threedSurfaceViews_cb, key, old);
}

void threeDReconstructionStartUp3DVolume_cb(Fl_Widget* counter, void*) {
    volumeChosen(static_cast<Fl_Counter*>(counter), threeDReconstructionStartUp3DVolumeGallery,
                 threeDReconstructionStartUp3DSurfaceGalleryCounter, threeDReconstructionStartUp3DSurface_cb);
}

void threeDReconstructionStartUp3DSurface_cb(Fl_Widget* counter, void*) {
    volumeChosen(static_cast<Fl_Counter*>(counter), threeDReconstructionStartUp3DSurfaceGallery,
                 threeDReconstructionStartUp3DVolumeGalleryCounter, threeDReconstructionStartUp3DVolume_cb);
}

namespace {

// The recalculation's inputs from the project file; false (with the alert) when one is missing.
bool findInputs(Recalculation which, const StartupSettings& s, RecalculationInputs& in) {
    const auto need = [](const char* key, const char* message, std::string& name) {
        name = readProjectFile(projectFile, key);
        if (korvexFileExists(name)) return true;
        dialogs().alert(message + name);
        return false;
    };
    const char* const unmasked = "Error opening start-up non-masked 3D volume file: ";
    if (which == Recalculation::maskAndSurfaceViews) {
        if (s.shown().lowPass) {
            in.source = readProjectFile(projectFile, kKeyStartupFiltered);
            if (!korvexFileExists(in.source)) {
                in.source = formedFilteredName(iPrefix, darmeskDefaults().OUT_3D_RAND_FILTERED_SUFFIX,
                                               readProjectFile(projectFile, "0450_LAST_NUMBER_3D"));
                if (!korvexFileExists(in.source)) {
                    dialogs().alert("Error opening start-up non-masked filtered 3D volume file: " + in.source);
                    return false;
                }
            }
        } else {
            // The unfiltered volume is masked: the filtered one no longer belongs to the result.
            reduceProjectFile(projectFile, kKeyStartupFiltered);
            if (!need(kKeyStartupRaw, unmasked, in.source)) return false;
        }
    }
    if (which == Recalculation::filterMaskAndSurfaceViews &&
        (!need(kKeyStartupRaw, unmasked, in.raw) ||
         !need(kKeyStartupFiltered, "Error opening start-up filtered 3D volume file: ", in.filtered)))
        return false;
    return need(kKeyStartupVolume, "Error opening 3D volume file: ", in.volume) &&
           need(kKeyStartupSurface, "Error opening surface views file: ", in.surface);
}

}  // namespace

bool Korvex3DReconstructionStartUpRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly) {
    auto* m = threeDReconstructionStartUpMiddleBox;
    auto* r = threeDReconstructionStartUpRightBox;
    if (!m || !r || !button) return false;
    auto inputs = std::make_shared<RecalculationInputs>();
    PageRunSteps steps;
    steps.page = kRunPage;
    steps.check = [m, which, inputs] { return findInputs(which, m->settings(), *inputs); };
    steps.clear = [r] {
        r->surfaceViewsTab->clear();
        threeDReconstructionStartUp3DSurfaceGallery.clear();
        threeDReconstructionStartUp3DSurfaceGalleryCounter = nullptr;
        redrawAll();
    };
    ProgramStep darmesk;
    darmesk.run = recalculationRunName(which);
    darmesk.build = [m, which, inputs](ProgramLists& lists) {
        lists.command = darmeskCommand();
        lists.answers = recalculationAnswers(which, *inputs, m->settings(), darmeskDefaults());
        return std::string();
    };
    steps.programs.push_back(darmesk);
    steps.store = [m, which] {
        m->dumpToProjectFile(recalculationRunName(which));
        return true;
    };
    steps.show = [m, r, inputs] {
        (m->multiple3DStartupGroup->visible() ? r->multiple3DCheckGroup : r->single3DCheckGroup)->activate();
        if (!korvexFileExists(inputs->surface)) return alertMissing(inputs->surface);
        GalleryLook look;
        look.grey = true;
        look.title = "3D Surface Views";
        KorvexGallery* g = addGallery(r->surfaceViewsTab, inputs->surface, look);
        if (!g) return alertMissing(inputs->surface);
        g->setGlobal(false);
        selectTab(r->surfaceViewsTab);
        redrawAll();
        return g->valid;
    };
    return runPageCycle(steps, portOf(button), loadOnly, shellRunServices());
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
