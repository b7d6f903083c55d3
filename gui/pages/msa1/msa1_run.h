// The runs of the first MSA page on the run cycle: the MSA and classification through brenvik with
// the live eigenimages, the alignment and refinement, the removal of bad class averages (tolvane)
// and the band-pass filter, the final class averages (plintor's extraction of the marked ones, or
// all of them) handed to the 3D pages, and the page's entries with the Load that replays the last
// run.
#pragma once

#include "pages/common/page_load.h"
#include "pages/msa1/msa1_answers.h"

#include <string>

class Fl_Widget;

bool KorvexFirstMSAandClassificationRunAll(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationRefine(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationTolvane(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationBandpassFilter(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationExtractParticlesRun(Fl_Widget* button, bool loadOnly);
bool KorvexFirstMSAandClassificationUseAllParticlesRun(bool loadOnly);
bool KorvexFirstMSAandClassificationLoadExtractedParticles(void* = nullptr);

// The live eigenimages while brenvik writes them (the watcher's callback; both arguments unused).
void KorvexFirstMSAandClassificationWatchDog_cb(const std::string& key, int first);
// Arms the Right pane's watcher on "0340_LAST_EIGENIMAGES" (first look after the first-look time,
// then every watcher interval; a call at the first look).
void firstMSAandClassificationArmWatcher();

// What the runs read of the panes now.
Msa1Settings firstMSAandClassificationSettings();

// The page's entries: the dump of every run (46 entries, the run name last) and the load, with
// parameters only (the "Default" reset) or full (the Load button: the input fields too, then the
// stored run replayed).
bool firstMSAandClassificationDump(const std::string& runName);
bool firstMSAandClassificationLoad(bool parametersOnly, std::string* run = nullptr);
const PageLoad& firstMSAandClassificationPageLoad();
