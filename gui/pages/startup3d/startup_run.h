// The random start-up run: the press of "Run all" (and its replay), the live display that the six
// watchers of the result pane keep while darmesk works, and the volume counters.
#pragma once

#include "pages/startup3d/startup_logic.h"

#include <string>

class Fl_Widget;

// One press of `button` ("Run all" or a redo), or with `loadOnly` the replay of the stored run.
bool Korvex3DReconstructionStartUpRunAll(Fl_Widget* button, bool loadOnly);

// The file watchers' callbacks.
void Korvex3DReconstructionStartUpWatchDog_threeDReconstruction_cb(const std::string& key, int first);
void Korvex3DReconstructionStartUpWatchDog_reprojections_cb(const std::string& key, int first);
void Korvex3DReconstructionStartUpWatchDog_threedSurfaceViews_cb(const std::string& key, int first);
// The key watchers' callbacks: the file watcher follows the new name, the superseded pair goes.
void Korvex3DReconstructionStartUpWatchDog2_threeDReconstruction_cb(const std::string& key, const std::string& old);
void Korvex3DReconstructionStartUpWatchDog2_reprojections_cb(const std::string& key, const std::string& old);
void Korvex3DReconstructionStartUpWatchDog2_threedSurfaceViews_cb(const std::string& key, const std::string& old);
// The volume counters of "3D sections" and "3D surface views".
void threeDReconstructionStartUp3DVolume_cb(Fl_Widget* counter, void*);
void threeDReconstructionStartUp3DSurface_cb(Fl_Widget* counter, void*);

// The surface-view recalculations, from the re-run menu (`button`) or replayed by a load.
bool Korvex3DReconstructionStartUpRecalculate(Recalculation which, Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
bool Korvex3DReconstructionStartUpRecalculateFilterMaskAndSurfaceViews(Fl_Widget* button, bool loadOnly);
