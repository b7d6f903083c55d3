/*
 * Shows darmesk's images in tabs of galleries, during a run and after a recalculation. The
 * watchers armed here report a key or its file; the live functions then read the file's name from
 * the project file and build galleries or refresh those present. A tab owns its galleries and
 * counter, so clearing it deletes them and the list and counter pointer kept beside it must be
 * emptied in the same step. Coupling two galleries turns the event loop, after which either may be
 * gone.
 */
#include "pages/volumes/live_display.h"

#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/common/volume_counter.h"
#include "pages/volumes/darmesk_defaults.h"
#include "pages/volumes/pane_rows.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/watchers.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/contrast_menu.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <memory>

namespace {

const char* const kTipPerVolume =
    "Here you can choose which image (per volume) is be displayed. Either type in the wanted number or use the "
    "arrows.\n\nThe single arrows move by one image, the double arrows by 10 images.";
const char* const kTipVolume =
    "Here you can choose which volume is be displayed. Either type in the wanted number or use the arrows.\n\nThe "
    "single arrows move by one image, the double arrows by 10 images.";

// Pages outside 1 to 31 and pages without an output panel are passed over.
void print(int page, const std::string& text) {
    if (page > 0 && page < 32)
        if (KorvexOutput* o = outputDisplay[page]) o->append(text);
}

}  // namespace

// Both results are at least 1, also when the header can't be read, so callers can count on one
// volume. A file with fewer than 2 sections counts as one volume whatever its header says of
// volumes.
void liveVolumeShape(const std::string& name, int& sections, int& volumes) {
    ReadHeader h(name, 1);
    sections = volumes = 1;
    if (!h.file || !h.file->valid) return;
    sections = std::max(1, headerInt(*h.file, 1, 61));
    volumes = sections < 2 ? 1 : std::max(1, headerInt(*h.file, 1, 62));
}

// Opens the tab so that the new gallery becomes its child, then makes the former group current
// again, or widgets created later would land in the tab. A null result leaves the invalid gallery
// in the tab, which is why buildVolumeGalleries and liveReprojectionsChanged clear the tab on
// null.
KorvexGallery* addResultGallery(Fl_Group* tab, const std::string& file, const GalleryLook& l) {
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

// Cuts the links of this gallery alone. The partner keeps its own list, so a pair is parted by one
// call for each.
void uncoupleGallery(KorvexGallery* g) {
    if (!g) return;
    g->linkedGalleries.clear();
    if (g->contrastMenu) contrast_menu::menuItem(g->contrastMenu, contrast_menu::kInteractive)->activate();
}

// Null for a null or empty tab, and also when the first child is no gallery.
KorvexGallery* firstResultGallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

int shownGalleryLocation(KorvexGallery* g) { return g->ready ? g->location() : 1; }

namespace {

// Runs the event loop until the gallery's pending contrast switch (global statistics) is done: a
// gallery coupled to it would otherwise ask again for the statistics while they are computed, and
// the second request stops the display with a "please wait" alert.
// The wait turns the window's events: a Load, a new run or a page switch may delete either gallery
// meanwhile (their pending switches go with them); false then.
bool awaitContrast(KorvexGallery* g, Fl_Widget_Tracker& a, Fl_Widget_Tracker& b) {
    while (a.exists() && b.exists() &&
           (Fl::has_timeout(KorvexGallery::setGlobalThread, g) || Fl::has_timeout(KorvexGallery::mButtonThread, g)))
        Fl::wait(0.01);
    return a.exists() && b.exists();
}

}  // namespace

// The order counts: wait for both pending contrast switches, drop the old links, then link each
// gallery to the other. After false neither pointer may be used, since one of the two has been
// deleted.
bool coupleGalleries(KorvexGallery* a, KorvexGallery* b) {
    Fl_Widget_Tracker aliveA(a), aliveB(b);
    if (!awaitContrast(a, aliveA, aliveB) || !awaitContrast(b, aliveA, aliveB)) return false;
    uncoupleGallery(a);
    uncoupleGallery(b);
    a->syncControls(b);
    b->syncControls(a);
    return true;
}

namespace {

bool headerReadableHere(const std::string& name) {
    ReadHeader h(name, 1);
    return h.file && h.file->valid;
}

}  // namespace

// Gives the text for an alert, or an empty one when `v` volumes can be shown. `shiftPer` is the
// number of images from the start of one volume to the next. With 3 volumes of 64 images the last
// starts after 2 x 64 = 128, so a file that holds 128 is refused and one that holds 129 passes.
std::string volumeShapeProblem(const std::string& name, std::int64_t per, std::int64_t shiftPer, std::int64_t v) {
    ReadHeader h(name, 1);
    if (!h.file || !h.file->valid) return "Error opening file: " + name;
    const imFile& f = *h.file;
    if (v < 1 || v > kMaxShownVolumes)
        return "**ERROR: The header " + f.headerFileName + " gives " + std::to_string(v) + " volumes; 1 to " +
               std::to_string(kMaxShownVolumes) + " volumes can be shown";
    // Counted in 64 bits: the last volume's images start after (v - 1) x shiftPer of them.
    const PairHolding holding = pairHolding(f);
    if (per < 1 || shiftPer < 0 || (v - 1) * shiftPer >= holding.held)
        return "**ERROR: The image file " + f.imageFileName + " holds " + std::to_string(holding.held) +
               " images, too few for the " + std::to_string(v) + " volumes of " + std::to_string(shiftPer) +
               " images that its header " + f.headerFileName + " gives";
    return "";
}

bool buildVolumeGalleries(Fl_Group* tab, const std::string& name, int per, int shiftPer, int v, bool statistics,
                          const char* title, std::vector<KorvexGallery*>& list, Fl_Counter*& counter, Fl_Callback* cb,
                          bool* alerted) {
    // The list and the counter point at children of the tab, which clear() deletes, so they are
    // emptied before anything can return. A false result leaves all three empty, and `alerted`, if
    // given, tells the caller whether the user already had a message.
    tab->clear();
    list.clear();
    counter = nullptr;
    if (alerted) *alerted = false;
    // One gallery per volume: only as many volumes as the file holds and the tab shows, of a pair
    // whose data file holds what its header promises (else named once).
    const auto told = [alerted] {
        if (alerted) *alerted = true;
        return false;
    };
    if (!pairHoldsItsImages(name)) return told();
    if (!headerReadableHere(name)) return false;   // the caller names it
    const std::string problem = volumeShapeProblem(name, per, shiftPer, v);
    if (!problem.empty()) {
        dialogs().alert(problem);
        return told();
    }
    for (int i = 1; i <= v; ++i) {
        GalleryLook l;
        l.first = 1;
        l.last = per;
        // With 64 images per volume the third volume gets a shift of -(3 - 1) x 64 = -128.
        l.shift = -(i - 1) * shiftPer;   // within the file's image count: checked above
        l.grey = true;
        l.volume = statistics ? i : 0;
        l.title = title;
        KorvexGallery* g = addResultGallery(tab, name, l);
        if (!g) {
            tab->clear();
            list.clear();
            return false;
        }
        // The other volumes stay in the tab hidden, so that chooseVolume can switch between them
        // without loading the file anew.
        if (i != 1) g->hide();
        if (v != 1) {
            g->locationLabel->tooltip(kTipPerVolume);
            g->locationCounter->tooltip(kTipPerVolume);
        }
        list.push_back(g);
    }
    // The list can't be empty here: volumeShapeProblem refuses a `v` below 1.
    list.front()->setGlobal(false);
    if (v > 1) {
        Fl_Group* current = Fl_Group::current();
        tab->begin();
        counter = new VolumeCounter(0, 0, 100, 20, "3D Volume");
        tab->end();
        Fl_Group::current(current);
        counter->align(FL_ALIGN_LEFT);
        counter->bounds(1, v);
        counter->step(1);
        counter->value(1);
        counter->box(FL_DOWN_BOX);
        counter->callback(cb);
        KorvexGallery* g = list.front();
        // The counter takes the place of the contrast controls, which are hidden for it;
        // chooseVolume does the same in the gallery it shows.
        g->contrastGroup->hide();
        Fl_Group* place = g->spareGroup;
        place->show();
        placeVolumeCounter(static_cast<VolumeCounter*>(counter), g);
        counter->tooltip(kTipVolume);
        place->tooltip(kTipVolume);
    }
    return true;
}

// The first call, or one that finds the tab empty, builds the galleries; later calls refresh those
// present, so a change of the volume count within a run shows only after a new build. LiveTabs
// points at the page's own list and counter, which is how the page gets what is built here. While
// the file does not exist nothing but a redraw happens.
void liveSectionsChanged(const LiveTabs& t, const std::string& key, int first) {
    if (!t.sectionsTab || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        int n = 1, v = 1;
        liveVolumeShape(name, n, v);
        if (!first && t.sectionsTab->children() > 0) {
            // A counter exists only for more than one volume; its callback is then run with the
            // number unchanged.
            if (*t.volumeCounter) t.volumeCb(*t.volumeCounter, nullptr);
            else if (KorvexGallery* g = firstResultGallery(t.sectionsTab))
                g->location(shownGalleryLocation(g));   // one volume: its images again
        } else if (!buildVolumeGalleries(t.sectionsTab, name, n, n, v, true, "3D reconstruction sections", *t.volumes,
                                         *t.volumeCounter, t.volumeCb)) {
            return;
        }
    }
    pane_rows::redrawMain();
}

void liveSurfaceChanged(const LiveTabs& t, const std::string& key) {
    if (!t.surfaceViewsTab || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        int n = 1, v = 1;
        liveVolumeShape(name, n, v);
        // Each gallery shows N_SURFACE_SPIRAL views, while the step from one volume to the next is
        // the section count `n` in the header. The tab is rebuilt on each change, unlike the
        // sections.
        if (!buildVolumeGalleries(t.surfaceViewsTab, name, darmeskDefaults().N_SURFACE_SPIRAL, n, v, false,
                                  "3D Surface Views", *t.surfaces, *t.surfaceCounter, t.surfaceCb))
            return;
    }
    pane_rows::redrawMain();
}

namespace {

// The class averages ready to be shown beside re-projections.
void prepareClassAverages(KorvexGallery* g1, bool multiple) {
    if (!g1) return;
    uncoupleGallery(g1);
    g1->setGlobal(false);
    g1->showEulerAngles = true;
    g1->showRef3DMembership = multiple;
    // Comes last, since setting the location takes the images again, now with the flags set above.
    g1->location(shownGalleryLocation(g1));
}

}  // namespace

// A new gallery is built and coupled to the class averages on the first call or when the tab is
// empty. Later calls refresh the gallery present and leave both uncoupled, as prepareClassAverages
// has already cut the links on the other side.
void liveReprojectionsChanged(const LiveTabs& t, const std::string& key, int first) {
    if (!t.reprojectionsTab || key.empty()) return;
    const std::string name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) {
        KorvexGallery* g1 = firstResultGallery(t.classAveragesTab);
        prepareClassAverages(g1, t.multiple);
        if (first || t.reprojectionsTab->children() == 0) {
            t.reprojectionsTab->clear();
            GalleryLook l;
            l.euler = true;
            l.membership = t.multiple;
            l.title = "Re-Projections";
            KorvexGallery* g2 = addResultGallery(t.reprojectionsTab, name, l);
            if (!g2) {
                t.reprojectionsTab->clear();
                return;
            }
            g2->setGlobal(false);
            // The wait inside coupleGalleries may end with `g1` deleted, so it is used again only
            // after true.
            if (g1 && coupleGalleries(g1, g2)) g1->location(shownGalleryLocation(g1));
        } else if (KorvexGallery* g2 = firstResultGallery(t.reprojectionsTab)) {
            // Both branches end with the gallery refreshed and uncoupled. The first loads the
            // images while the links still stand; the second cuts them first and sets the display
            // flags again before loading.
            if (t.reloadThenUncouple) {
                g2->location(shownGalleryLocation(g2));
                uncoupleGallery(g2);
            } else {
                uncoupleGallery(g2);
                g2->setGlobal(false);
                g2->showEulerAngles = true;
                g2->showRef3DMembership = t.multiple;
                g2->location(shownGalleryLocation(g2));
            }
        }
    }
    pane_rows::redrawMain();
}

// Takes location and zoom from the visible gallery to all of them, shows the chosen one and moves
// the counter into it. A differing `other` counter is set to the same number and its callback run.
// Should that callback come back here with the two swapped, the values are equal by then and the
// exchange ends.
void chooseVolume(Fl_Counter* counter, std::vector<KorvexGallery*>& list, Fl_Counter* other, Fl_Callback* otherCb) {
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
                // Setting the slider runs no callback, so slider_cb is called by hand to apply the
                // zoom.
                g->zoomSlider->value(zoom);
                KorvexGallery::slider_cb(g->zoomSlider, g);
            }
        }
        // The counter counts from 1 and is held within the list: 5 with three volumes gives 3, the
        // gallery at index 2.
        const auto chosen = static_cast<std::size_t>(std::clamp(static_cast<int>(counter->value()), 1,
                                                                static_cast<int>(list.size())));
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i + 1 == chosen) list[i]->show();
            else list[i]->hide();
        }
        KorvexGallery* g = list[chosen - 1];
        g->contrastGroup->hide();
        g->spareGroup->show();
        // An FLTK widget has one parent, so add() takes the counter out of its former gallery.
        // Left there it would vanish with that gallery when it is hidden.
        g->spareGroup->add(counter);
        if (auto* v = dynamic_cast<VolumeCounter*>(counter)) placeVolumeCounter(v, g);
    }
    if (other && other->value() != counter->value()) {
        other->value(counter->value());
        otherCb(other, nullptr);
    }
    pane_rows::redrawMain();
}

// The dog is stopped before its fields change and started once all are set, so it does not look
// with a mix of old and new settings. `firstCall` goes back to 1 for each run.
void armLiveFileWatcher(KorvexWatchDog& dog, const char* key, void (*cb)(const std::string&, int)) {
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

// Same order as armLiveFileWatcher, for a dog whose callback gets two texts. `value` is emptied so
// that nothing from an earlier run is left in it.
void armLiveKeyWatcher(KorvexWatchDog2& dog, const char* key, void (*cb)(const std::string&, const std::string&)) {
    reduceProjectFile(projectFile, key);
    dog.stop();
    dog.key = key;
    dog.value.clear();
    dog.changed = cb;
    dog.active = true;
    dog.interval = 1.0;
    dog.start();
}

// Moves the watcher to a new key and only then removes the pair that `old` names, so the dog no
// longer watches files about to go. Nothing is removed when either name is empty or the new key
// still names the old file.
void rearmLiveFileWatcher(KorvexWatchDog& dog, void (*cb)(const std::string&, int), const std::string& key,
                          const std::string& old, int page) {
    if (key.empty()) return;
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
    if (removeProjectPair(projectFile, old, "") == PairRemoval::left)
        print(page, "\nImage file left in place: " + old + "\n");
}

void removeIterationPairs(int page) {
    for (const char* key : {kKeyRefineVolume, kKeyRefineRepro, kKeyRefineSurface}) {
        // The name has to be read before the key is reduced below, or the pair could no longer be
        // found. A pair left in place is reported on the output panel and does not stop the loop.
        const std::string name = readProjectFile(projectFile, key);
        if (removeProjectPair(projectFile, name, key) == PairRemoval::left)
            print(page, "\nImage file left in place: " + name + "\n");
        reduceProjectFile(projectFile, key);
    }
    std::vector<std::string> left;
    clean9000ProjectFile(projectFile, &left);
    for (const std::string& name : left) print(page, "\nImage file left in place: " + name + "\n");
}

void clearRunDisplay(int page, std::initializer_list<KorvexOutFile*> outputs, void (*clearTabs)(),
                     Fl_Group* classAveragesTab) {
    if (page >= 0 && page < kSlotCount && outputDisplay[page]) outputDisplay[page]->clear();
    for (KorvexOutFile* f : outputs) {
        f->input->value("");
        // value() runs no callback, so the field's own is called to let the rest of the row follow
        // the emptied text.
        f->input->do_callback(f->input, static_cast<void*>(f));
    }
    if (clearTabs) clearTabs();
    // Looked up after clearTabs, which may have deleted galleries. A class-average gallery that is
    // still there must not stay linked to a deleted one.
    uncoupleGallery(firstResultGallery(classAveragesTab));
    if (iWindow) iWindow->redraw();
}

// Fl_Tabs::value() runs no callback, so the page's is called here as if the user had chosen the
// tab.
void selectResultTab(Fl_Tabs* tabs, Fl_Group* tab, Fl_Callback* tabsCb, void* pane) {
    tabs->value(tab);
    if (tabsCb) tabsCb(tabs, pane);
}

// Adds one gallery without a volume counter. It counts on the tab having been emptied before,
// which is the clear step in runRecalculation.
bool showRecalculatedSurfaces(const LiveTabs& t, const std::string& surface, Fl_Callback* tabsCb, void* pane) {
    if (!korvexFileExists(surface)) {
        dialogs().alert("Error opening file: " + surface);
        return false;
    }
    GalleryLook look;
    look.grey = true;
    look.title = "3D Surface Views";
    KorvexGallery* g = addResultGallery(t.surfaceViewsTab, surface, look);
    if (!g) {
        dialogs().alert("Error opening file: " + surface);
        return false;
    }
    g->setGlobal(false);
    selectResultTab(t.galleryTabs, t.surfaceViewsTab, tabsCb, pane);
    pane_rows::redrawMain();
    return g->valid;
}

ResultTabs buildResultTabs(int x, int y, int w, int h, const char* usedTip, Fl_Callback* cb, void* pane) {
    ResultTabs t;
    // An empty, invisible twin of the tabs: parkTab moves pages into it, which takes them out of
    // the visible row without deleting them.
    t.hidden = new Fl_Tabs(x, y, w, h);
    t.hidden->end();
    t.hidden->hide();
    t.tabs = new WrappedTabs(x, y, w, h);   // more rows rather than labels too small to read
    t.tabs->box(FL_DOWN_BOX);
    t.tabs->selection_color(255);
    int cx = x, cy = y + 25, cw = w, ch = h - 25;
    t.tabs->client_area(cx, cy, cw, ch);
    const auto tab = [&](const char* name, const char* tip) {
        auto* g = new Fl_Group(cx, cy, cw, ch, name);
        // Ended at once, or the next page would become a child of this one instead of its
        // neighbour.
        g->end();
        g->labelsize(FL_NORMAL_SIZE);
        g->tooltip(tip);
        return g;
    };
    t.classAverages = tab("Class averages", "The class averages are shown here.");
    t.classAverages->labelfont(FL_HELVETICA_BOLD);
    t.used = tab("Class averages used", usedTip);
    t.reprojections = tab("Re-Projections", "The re-projections are shown here.");
    t.sections = tab("3D sections", "The 3D reconstruction (sections) is shown here.");
    t.surfaces = tab("3D surface views", "The 3D surface views are shown here.");
    t.tabs->end();
    t.tabs->value(t.classAverages);
    t.tabs->callback(cb, pane);
    return t;
}

void boldChosenTab(Fl_Tabs* tabs, std::initializer_list<Fl_Group*> pages) {
    Fl_Widget* current = tabs->value();
    // When the shown tab is not among `pages`, all labels keep their font.
    if (std::find(pages.begin(), pages.end(), current) == pages.end()) return;
    for (Fl_Group* t : pages) t->labelfont(t == current ? FL_HELVETICA_BOLD : FL_HELVETICA);
    fitTabLabels(tabs);   // a bold label may take a tab to another row
    tabs->redraw();
}

// A shown page gives way to the class averages before insert() takes it out of `tabs`, which would
// otherwise still have a page selected that is no longer its own. A page already parked is left
// alone.
void parkTab(Fl_Group* hidden, Fl_Tabs* tabs, Fl_Group* tab, Fl_Group* classAverages) {
    if (tab->parent() == hidden) return;
    if (tabs->value() == tab) tabs->value(classAverages);
    hidden->insert(*tab, 0);
}

namespace {

// The recalculation's inputs from the project file; false (with the alert) when one is missing.
bool findRecalculationInputs(Recalculation which, bool lowPass, const RecalculationSources& at,
                             RecalculationInputs& in) {
    // For the surface views alone a page may bring its own test of presence; in other cases, or
    // without such a test, the file has to exist.
    const auto present = [which, &at](const std::string& name) {
        return which == Recalculation::surfaceViews && at.surfaceOnlyPresent ? at.surfaceOnlyPresent(name)
                                                                             : korvexFileExists(name);
    };
    const auto need = [&present](const char* key, const std::string& message, std::string& name) {
        name = readProjectFile(projectFile, key);
        if (present(name)) return true;
        dialogs().alert(message + name);
        return false;
    };
    if (which == Recalculation::maskAndSurfaceViews) {
        if (lowPass) {
            in.source = readProjectFile(projectFile, at.filtered);
            // When the key names no existing file, the name is formed from the prefix, the
            // filtered suffix and the last number and tried once more before the alert.
            if (!korvexFileExists(in.source)) {
                in.source =
                    formedFilteredName(iPrefix, at.filteredSuffix, readProjectFile(projectFile, at.lastNumber));
                if (!korvexFileExists(in.source)) {
                    dialogs().alert("Error opening start-up non-masked filtered 3D volume file: " + in.source);
                    return false;
                }
            }
        } else {
            // The unfiltered volume is masked: the filtered one no longer belongs to the result.
            reduceProjectFile(projectFile, at.filtered);
            if (!need(at.raw, at.unmaskedAlert, in.source)) return false;
        }
    }
    if (which == Recalculation::filterMaskAndSurfaceViews &&
        (!need(at.raw, at.unmaskedAlert, in.raw) ||
         !need(at.filtered, "Error opening start-up filtered 3D volume file: ", in.filtered)))
        return false;
    // Volume and surface are needed by each kind of recalculation. The && stops at the first one
    // missing, so the user gets a single alert.
    return need(at.volume, "Error opening 3D volume file: ", in.volume) &&
           need(at.surface, "Error opening surface views file: ", in.surface);
}

}  // namespace

// Sets up the steps of one recalculation for runPageCycle. `inputs` is shared between them: the
// check fills it, the build step makes the answers from it and the show step takes the surface's
// name, so the check has to come first. The steps hold copies of `p`, but whatever its functions
// refer to must live as long as they do.
bool runRecalculation(Recalculation which, const RecalculationPage& p, Fl_Widget* button, bool loadOnly) {
    // The clear and show steps use this tab without a further test.
    if (!button || !p.tabs.surfaceViewsTab) return false;
    auto inputs = std::make_shared<RecalculationInputs>();
    PageRunSteps steps;
    steps.page = p.tabs.page;
    steps.check = [which, p, inputs] { return findRecalculationInputs(which, p.lowPass(), p.sources, *inputs); };
    steps.clear = [t = p.tabs] {
        // Deletes the galleries and the counter, so the page's list and counter pointer are
        // emptied with it; chooseVolume would otherwise walk through deleted widgets.
        t.surfaceViewsTab->clear();
        t.surfaces->clear();
        *t.surfaceCounter = nullptr;
        pane_rows::redrawMain();
    };
    ProgramStep darmesk;
    darmesk.run = recalculationRunName(which);
    darmesk.build = [p, inputs](ProgramLists& lists) {
        lists.command = darmeskCommand();
        lists.answers = p.answers(*inputs);
        // An empty text lets darmesk start; a missing input has already ended the press in the
        // check.
        return std::string();
    };
    steps.programs.push_back(darmesk);
    steps.store = [p, which] { return p.dump(recalculationRunName(which)); };
    steps.show = [p, inputs] {
        if (p.beforeShow) p.beforeShow();
        return showRecalculatedSurfaces(p.tabs, inputs->surface, p.tabsCb, p.pane);
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, shellRunServices());
}
