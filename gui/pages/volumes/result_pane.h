// The right pane the two darmesk pages (random start-up and anchor-set refinement) build on: the
// result tabs ("Class averages", "Class averages used", "Re-Projections", "3D sections" and "3D
// surface views"), whose chosen label is bold and which take the main window's events, and the six
// watchers of the live display (three on darmesk's files, three on the project keys that name them).
// Each page adds its own widgets around the tabs.
#pragma once

#include "shell/watchers.h"

#include <FL/Fl_Group.H>

#include <vector>

class Fl_Counter;
class Fl_Tabs;
class Fl_Widget;
class KorvexGallery;

class DarmeskResultPane : public Fl_Group {
public:
    // The watchers ready as built (the file watchers' first call due, the key watchers every second).
    DarmeskResultPane(int x, int y, int w, int h, const char* label);
    // The watchers stopped and the tabs no longer take the main window's events.
    ~DarmeskResultPane() override;

    Fl_Tabs* hiddenTabsGroup = nullptr;   // where a tab not offered is parked
    Fl_Tabs* galleryTabs = nullptr;
    Fl_Group* classAveragesTab = nullptr;
    Fl_Group* classAveragesUsedTab = nullptr;
    Fl_Group* reprojectionsTab = nullptr;
    Fl_Group* sectionsTab = nullptr;
    Fl_Group* surfaceViewsTab = nullptr;

    KorvexWatchDog threeDWatchDog, reprojectionsWatchDog, surfaceViewsWatchDog;
    KorvexWatchDog2 threeDWatchDog2, reprojectionsWatchDog2, surfaceViewsWatchDog2;

    // The chosen tab's label bold, the others' normal.
    static void galleryTabs_cb(Fl_Widget* tabs, void* pane);

    // The run's re-projections, sections and surface views emptied, and the page's gallery lists
    // and counters that pointed into them.
    void clearRunTabs(std::vector<KorvexGallery*>& volumes, Fl_Counter*& volumeCounter,
                      std::vector<KorvexGallery*>& surfaces, Fl_Counter*& surfaceCounter);

protected:
    // The tabs over (x, y, w, h); `usedTip` the tooltip of "Class averages used".
    void buildTabs(int x, int y, int w, int h, const char* usedTip);
};
