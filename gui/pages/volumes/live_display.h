// The live display of the two darmesk pages that reconstruct volumes (random start-up and anchor-set
// refinement): the galleries of their result tabs, one per volume where a file is a stack of
// volumes, the volume counters, the watchers that follow darmesk's files while it runs and the
// removal of the iteration pairs afterwards. Each page hands in its own tabs and lists.
#pragma once

#include "pages/volumes/volume_logic.h"
#include "shell/watchers.h"

#include <FL/Fl_Counter.H>
#include <FL/Fl_Widget.H>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <string>
#include <vector>

class Fl_Counter;
class Fl_Group;
class Fl_Tabs;
class KorvexGallery;
class KorvexOutFile;

// How a result gallery shows its file.
struct GalleryLook {
    int first = 0, last = 0, shift = 0;
    bool grey = false, euler = false, membership = false;
    int volume = 0;
    const char* title = "";
};

// A page's result tabs and the gallery lists and counters that point into them.
struct LiveTabs {
    int page = 0;                        // the print-out panel of the page
    Fl_Tabs* galleryTabs = nullptr;
    Fl_Group* classAveragesTab = nullptr;
    Fl_Group* reprojectionsTab = nullptr;
    Fl_Group* sectionsTab = nullptr;
    Fl_Group* surfaceViewsTab = nullptr;
    std::vector<KorvexGallery*>* volumes = nullptr;
    Fl_Counter** volumeCounter = nullptr;
    Fl_Callback* volumeCb = nullptr;
    std::vector<KorvexGallery*>* surfaces = nullptr;
    Fl_Counter** surfaceCounter = nullptr;
    Fl_Callback* surfaceCb = nullptr;
    bool multiple = false;               // the page shows several volumes: 3D-membership labels
    bool reloadThenUncouple = false;     // a rewritten re-projection file: reload, then uncouple
};

// The result tabs of a darmesk page over (x, y, w, h): a hidden group that parks tabs, and the
// tabs "Class averages" (chosen, bold), "Class averages used", "Re-Projections", "3D sections" and
// "3D surface views" with their tooltips (`usedTip` that of the second), calling `cb` with the pane.
struct ResultTabs {
    Fl_Tabs* hidden = nullptr;
    Fl_Tabs* tabs = nullptr;
    Fl_Group* classAverages = nullptr;
    Fl_Group* used = nullptr;
    Fl_Group* reprojections = nullptr;
    Fl_Group* sections = nullptr;
    Fl_Group* surfaces = nullptr;
};
ResultTabs buildResultTabs(int x, int y, int w, int h, const char* usedTip, Fl_Callback* cb, void* pane);
// Parks `tab` out of the offered tabs into `hidden` (as its first), the class averages chosen when
// it was the chosen one.
void parkTab(Fl_Group* hidden, Fl_Tabs* tabs, Fl_Group* tab, Fl_Group* classAverages);
// The chosen tab's label bold, the others' normal (a value outside `pages` changes nothing).
void boldChosenTab(Fl_Tabs* tabs, std::initializer_list<Fl_Group*> pages);

// A result pane's six watchers as built (active, a first call due, the key watchers every second),
// and all six disarmed.
template <class Pane>
void readyLiveWatchers(Pane& r) {
    for (KorvexWatchDog* d : {&r.threeDWatchDog, &r.reprojectionsWatchDog, &r.surfaceViewsWatchDog}) {
        d->active = true;
        d->firstCall = 1;
    }
    for (KorvexWatchDog2* d : {&r.threeDWatchDog2, &r.reprojectionsWatchDog2, &r.surfaceViewsWatchDog2}) {
        d->active = true;
        d->interval = 1.0;
    }
}
template <class Pane>
void stopLiveWatchers(Pane& r) {
    for (KorvexWatchDog* d : {&r.threeDWatchDog, &r.reprojectionsWatchDog, &r.surfaceViewsWatchDog}) d->stop();
    for (KorvexWatchDog2* d : {&r.threeDWatchDog2, &r.reprojectionsWatchDog2, &r.surfaceViewsWatchDog2}) d->stop();
}

// The pair's sections per volume and its volumes, each at least 1 (1 and 1 when unreadable); one
// volume when a volume has a single section (a stack of images).
void liveVolumeShape(const std::string& name, int& sections, int& volumes);

// A gallery over the whole tab; null (the tab left as it was) when it cannot read the file.
KorvexGallery* addResultGallery(Fl_Group* tab, const std::string& file, const GalleryLook& look);
KorvexGallery* firstResultGallery(Fl_Group* tab);
void uncoupleGallery(KorvexGallery* g);
// Coupled both ways once both have applied their pending contrast; false when either was deleted
// by an event handled during that wait.
bool coupleGalleries(KorvexGallery* a, KorvexGallery* b);
int shownGalleryLocation(KorvexGallery* g);

// The most volumes a result tab shows, one gallery each.
constexpr int kMaxShownVolumes = 1000;
// Why `v` volumes of up to `per` images, volume i from image (i-1)·shiftPer + 1 on, cannot be
// shown from the pair `name`: its header unreadable, a volume count outside 1 ... kMaxShownVolumes,
// or a data file that holds no image of the last volume; "" when they can.
std::string volumeShapeProblem(const std::string& name, std::int64_t per, std::int64_t shiftPer, std::int64_t v);
// `v` galleries of `per` images, one per volume (volume i shifted by (i-1)·shiftPer), the first
// shown, with the "3D Volume" counter when there are several. False, the tab emptied, when a
// gallery cannot read the file, and after one alert (`alerted` set) when the data file holds
// fewer images than its header promises or the volumes cannot be shown.
bool buildVolumeGalleries(Fl_Group* tab, const std::string& name, int per, int shiftPer, int v, bool statistics,
                          const char* title, std::vector<KorvexGallery*>& list, Fl_Counter*& counter, Fl_Callback* cb,
                          bool* alerted = nullptr);

// The file watchers' work: the key's file rebuilt into (or refreshed in) its tab.
void liveSectionsChanged(const LiveTabs& t, const std::string& key, int first);
void liveSurfaceChanged(const LiveTabs& t, const std::string& key);
void liveReprojectionsChanged(const LiveTabs& t, const std::string& key, int first);

// The volume counter `counter` of `list` moved: every gallery at the shown one's location and zoom,
// the chosen volume shown, and the other counter following.
void chooseVolume(Fl_Counter* counter, std::vector<KorvexGallery*>& list, Fl_Counter* other, Fl_Callback* otherCb);

// Watchers: a file watcher on `key` calling at its first look; a key watcher on `key` (the key
// removed first); a key watcher's news: its file watcher follows the key from a first call, and
// the pair the key named before goes when the key now names another pair, under the project's
// removal rule (a pair left is named in the page's print-out).
void armLiveFileWatcher(KorvexWatchDog& dog, const char* key, void (*cb)(const std::string&, int));
void armLiveKeyWatcher(KorvexWatchDog2& dog, const char* key, void (*cb)(const std::string&, const std::string&));
void rearmLiveFileWatcher(KorvexWatchDog& dog, void (*cb)(const std::string&, int), const std::string& key,
                          const std::string& old, int page);

// After a run: the pairs of the iteration keys and the deletion requests removed under the
// project's rule, the keys dropped, each pair left named in the page's print-out.
void removeIterationPairs(int page);

// The recalculated surface views: one gallery of the whole file in the surface tab, selected. False
// with "Error opening file: %s" when the file is gone, false when the gallery cannot read it.
bool showRecalculatedSurfaces(const LiveTabs& t, const std::string& surface, Fl_Callback* tabsCb, void* pane);

// Where a page keeps its result for the recalculations: the project keys of its volumes, its raw
// and filtered volumes, its surface views and the last iteration's number, darmesk's suffix of the
// filtered volumes and the alert for a missing non-masked volume.
struct RecalculationSources {
    const char* volume = "";
    const char* raw = "";
    const char* filtered = "";
    const char* surface = "";
    const char* lastNumber = "";
    std::string filteredSuffix;
    const char* unmaskedAlert = "";
    // The surface-only run's own test of its names (the common one when empty).
    std::function<bool(const std::string&)> surfaceOnlyPresent;
};
// A page's side of a recalculation: its tabs, its sources, whether the low-pass filter is chosen,
// darmesk's answers after the inputs are found, the dump under the run's name (false: it failed and
// told why) and the page's own part of the display (before the new surface views are shown).
struct RecalculationPage {
    LiveTabs tabs;
    Fl_Callback* tabsCb = nullptr;
    void* pane = nullptr;
    RecalculationSources sources;
    std::function<bool()> lowPass;
    std::function<std::vector<std::string>(const RecalculationInputs&)> answers;
    std::function<bool(const char*)> dump;
    std::function<void()> beforeShow;
};
// One recalculation on the common run cycle: the inputs from the project file (false with the alert
// when one is missing), the surface views cleared, darmesk run, the run dumped (a failed dump fails
// the press) and the views shown.
bool runRecalculation(Recalculation which, const RecalculationPage& p, Fl_Widget* button, bool loadOnly);

// The fresh start of a darmesk run: the page's print-out panel and its output fields emptied (each
// field's callback runs, as when a user empties it), the run's tabs emptied (`clearTabs`) and the
// input's class averages uncoupled from the re-projections.
void clearRunDisplay(int page, std::initializer_list<KorvexOutFile*> outputs, void (*clearTabs)(),
                     Fl_Group* classAveragesTab);

// A darmesk page's tabs for the live display, its six watcher callbacks and the two volume
// counters' callbacks. `Side` gives
//   static constexpr int page;                     the page (its print-out panel and process slot)
//   static constexpr bool reloadThenUncouple;      as in LiveTabs
//   static auto* right(); static auto* middle();   its result and parameter panes (null: not built)
//   static bool multiple();                        the page shows several volumes
//   static std::vector<KorvexGallery*>& volumes(), & surfaces();   the per-volume galleries
//   static Fl_Counter*& volumeCounter(), & surfaceCounter();
// The file watchers follow the page's sections, re-projections and surface views; the key watchers
// re-arm a file watcher on the new name (the superseded pair goes); each counter chooses the volume
// in both tabs.
template <class Side>
struct LiveCallbacks {
    // The tabs; none while a pane they need is missing.
    static LiveTabs tabs(bool needMiddle) {
        LiveTabs t;
        auto* r = Side::right();
        if (!r || (needMiddle && !Side::middle())) return t;
        t.page = Side::page;
        t.galleryTabs = r->galleryTabs;
        t.classAveragesTab = r->classAveragesTab;
        t.reprojectionsTab = r->reprojectionsTab;
        t.sectionsTab = r->sectionsTab;
        t.surfaceViewsTab = r->surfaceViewsTab;
        t.volumes = &Side::volumes();
        t.volumeCounter = &Side::volumeCounter();
        t.volumeCb = volume;
        t.surfaces = &Side::surfaces();
        t.surfaceCounter = &Side::surfaceCounter();
        t.surfaceCb = surface;
        t.multiple = Side::multiple();
        t.reloadThenUncouple = Side::reloadThenUncouple;
        return t;
    }
    static void sections(const std::string& key, int first) { liveSectionsChanged(tabs(true), key, first); }
    static void reprojections(const std::string& key, int first) {
        liveReprojectionsChanged(tabs(true), key, first);
    }
    static void surfaceViews(const std::string& key, int) { liveSurfaceChanged(tabs(false), key); }
    static void sectionsKey(const std::string& key, const std::string& old) {
        if (auto* r = Side::right()) rearmLiveFileWatcher(r->threeDWatchDog, sections, key, old, Side::page);
    }
    static void reprojectionsKey(const std::string& key, const std::string& old) {
        if (auto* r = Side::right()) rearmLiveFileWatcher(r->reprojectionsWatchDog, reprojections, key, old, Side::page);
    }
    static void surfaceViewsKey(const std::string& key, const std::string& old) {
        if (auto* r = Side::right()) rearmLiveFileWatcher(r->surfaceViewsWatchDog, surfaceViews, key, old, Side::page);
    }
    static void volume(Fl_Widget* counter, void*) {
        chooseVolume(static_cast<Fl_Counter*>(counter), Side::volumes(), Side::surfaceCounter(), surface);
    }
    static void surface(Fl_Widget* counter, void*) {
        chooseVolume(static_cast<Fl_Counter*>(counter), Side::surfaces(), Side::volumeCounter(), volume);
    }
};

// The tab selected, its label bold.
void selectResultTab(Fl_Tabs* tabs, Fl_Group* tab, Fl_Callback* tabsCb, void* pane);
