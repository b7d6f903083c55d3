// The runs of the MSA and classification pages (the refinement page, 18, and the page of aligned
// particle images, 20): "Run all" (velquist, then brenvik, on the refinement page), the removal of
// bad class averages (tolvane), the band-pass filter of the class averages (brenvik) and the page
// dump. Each run is a press of the run cycle; its results come back through the project file's
// result keys and are shown in the gallery pane.
#pragma once

#include "pages/common/msa_run_answers.h"
#include "pages/common/page_keys.h"
#include "pages/common/run_cycle.h"

#include <string>

class Fl_Widget;

// What the runs of a page use of the shell (tests put their own in place).
RunServices& msaRunServices(int page);

// The run settings as the page's widgets hold them.
MsaRunSettings msaRunSettings(int page);

// "Run all" of the page; a press of the re-run menu button re-runs the classification only.
bool msaRunAll(int page, Fl_Widget* button, bool loadOnly);
// The removal of bad class averages.
bool msaRunRemoveOnly(int page, Fl_Widget* button, bool loadOnly);
// The band-pass filter of the class averages; true at once while the filter is off.
bool msaRunBandpass(int page, Fl_Widget* button, bool loadOnly);

// The final class averages: the marked ones of the markable gallery copied out by plintor (the
// marker file beside the source), or all of them ("Use all"); both hand them to the 3D pages. The
// restore brings the marks of the marker file back and shows the extraction again.
bool msaExtractRun(int page, Fl_Widget* button, bool loadOnly);
bool msaUseAllRun(int page, bool loadOnly);
bool msaLoadExtracted(int page);

// A re-run from the menu: 0 the classification, 1 the removal, each followed by the band-pass
// step; 2 the band-pass step alone.
bool msaReRun(int page, Fl_Widget* menu, int item);
// The menu's Abort: the page's "runButtonName" entry removed, the program and the watcher
// stopped. False when the page runs no program.
bool msaAbortReRun(int page);

// The page's entries for the run name, in ordinal order (48 on the refinement page, 43 on the
// other), and their store in one locked rewrite; the Load button comes on after a good store.
PageKeyWriter msaDumpEntries(int page, const std::string& runName);
bool msaDump(int page, const std::string& runName);

// The load: the page's widgets from its entries in the dump's order (the option buttons' callbacks
// fired), then, unless `valuesOnly`, the stored run replayed in load-only mode. `valuesOnly` leaves
// the input fields (and on the aligned-particles page the MSA number) as they are and replays
// nothing. False at the first required entry that is missing, or when the replay fails.
bool msaLoadFromProjectFile(int page, bool valuesOnly);

// The wizard's hand-off: Next opens "How to continue?" (the refinement page after a good run, both
// pages once the final class averages exist); the aligned-particles page's block refuses Next and
// Back until then. The window itself, with the page's choices.
void msaAddHandlerToWizard(int page);
void msaDisallowContinueWizard(int page);
void msaShowContinueWindow(int page);

// The eigenimage watcher's callback: the gallery of the eigenimages as soon as they exist.
void KorvexMSAandClassificationWatchDog_cb(const std::string& key, int firstCall);
void KorvexMSAandClassification2WatchDog_cb(const std::string& key, int firstCall);
