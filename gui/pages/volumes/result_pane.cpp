/*
 * Keeps the state of a result pane consistent from construction to destruction: its watchers, its
 * tabs and its entry in the global list of widgets that take events. buildTabs must run before the
 * tab callback or clearRunTabs, which use the tab pointers it stores.
 */
#include "pages/volumes/result_pane.h"

#include "pages/volumes/live_display.h"
#include "shell/globals.h"

#include <FL/Fl_Tabs.H>

#include <algorithm>

DarmeskResultPane::DarmeskResultPane(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    readyLiveWatchers(*this);
}

DarmeskResultPane::~DarmeskResultPane() {
    // The global list holds plain pointers, so the entry must go before Fl_Group's destructor
    // deletes the children.
    std::erase(dispatchHandlerAcceptWidgets, static_cast<Fl_Widget*>(galleryTabs));
    stopLiveWatchers(*this);
}

void DarmeskResultPane::buildTabs(int x, int y, int w, int h, const char* usedTip) {
    const ResultTabs tabs = buildResultTabs(x, y, w, h, usedTip, galleryTabs_cb, this);
    hiddenTabsGroup = tabs.hidden;
    galleryTabs = tabs.tabs;
    classAveragesTab = tabs.classAverages;
    classAveragesUsedTab = tabs.used;
    reprojectionsTab = tabs.reprojections;
    sectionsTab = tabs.sections;
    surfaceViewsTab = tabs.surfaces;
    dispatchHandlerAcceptWidgets.push_back(galleryTabs);
}

void DarmeskResultPane::galleryTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<DarmeskResultPane*>(pane);
    boldChosenTab(r->galleryTabs, {r->classAveragesTab, r->classAveragesUsedTab, r->reprojectionsTab, r->sectionsTab,
                                   r->surfaceViewsTab});
}

void DarmeskResultPane::clearRunTabs(std::vector<KorvexGallery*>& volumes, Fl_Counter*& volumeCounter,
                                     std::vector<KorvexGallery*>& surfaces, Fl_Counter*& surfaceCounter) {
    // clear() deletes the widgets in a tab, so the page's lists and counters are reset along with
    // it and keep no dangling pointers.
    reprojectionsTab->clear();
    sectionsTab->clear();
    volumes.clear();
    volumeCounter = nullptr;
    surfaceViewsTab->clear();
    surfaces.clear();
    surfaceCounter = nullptr;
}
