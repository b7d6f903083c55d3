// The anchor-set refinement run: the press of "Run all" (and its replay), the live display that
// the six watchers of the result pane keep while darmesk works, the volume counters, the display of
// the results and the surface-view recalculations of the re-run menu.
#pragma once

#include "pages/volumes/volume_logic.h"

#include <string>

class Fl_Widget;

// One press of `button` ("Run all"), or with `loadOnly` the replay of the stored run.
bool Korvex3DReconstructionRunAll(Fl_Widget* button, bool loadOnly);

// The file watchers' callbacks.
void Korvex3DReconstructionWatchDog_threeDReconstruction_cb(const std::string& key, int first);
void Korvex3DReconstructionWatchDog_reprojections_cb(const std::string& key, int first);
void Korvex3DReconstructionWatchDog_threedSurfaceViews_cb(const std::string& key, int first);
// The key watchers' callbacks: the file watcher follows the new name, the superseded pair goes.
void Korvex3DReconstructionWatchDog2_threeDReconstruction_cb(const std::string& key, const std::string& old);
void Korvex3DReconstructionWatchDog2_reprojections_cb(const std::string& key, const std::string& old);
void Korvex3DReconstructionWatchDog2_threedSurfaceViews_cb(const std::string& key, const std::string& old);
// The volume counters of "3D sections" and "3D surface views".
void threeDReconstruction3DVolume_cb(Fl_Widget* counter, void*);
void threeDReconstruction3DSurface_cb(Fl_Widget* counter, void*);

// The results of the last run into the result pane: false (with the alert) when a result is
// missing or unreadable.
bool Korvex3DReconstructionShowResults();

// The surface-view recalculations, from the re-run menu (`button`) or replayed by a load.
bool Korvex3DReconstructionRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
