// The runs of the MSA and classification pages (the refinement page, 18, and the page of aligned
// particle images, 20) on the run cycle: "Run all" (velquist, then brenvik, on the refinement
// page), the removal of bad class averages (tolvane), the band-pass filter of the class averages
// (brenvik) and the final class averages (plintor's extraction of the marked ones, or all of them)
// handed to the 3D pages. The page hands in its values as they stand and the few widget
// operations the runs need (MsaPagePort); the runs do the checks, the answers, the order of the
// programs, the result keys and the plan of what is shown.
#pragma once

#include "pages/common/msa_run_answers.h"
#include "pages/common/run_cycle.h"
#include "pages/msa/msa_answers.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The page's result tabs.
enum class MsaTab { moved, eigenimages, all, afterRemove, filtered, final };

// The page's output fields.
enum class MsaOutput { moved, eigenimages, all, afterRemove, final };

struct MsaPagePort {
    int page = 0;
    bool refinement = false;                    // page 18: velquist before brenvik
    std::function<MsaRunSettings()> settings;   // the panes' values now
    std::function<std::string()> msaNumber;     // the MSA number as typed
    std::function<MsaVelquistInputs()> velquistInputs;
    // The images following the first of the input's first header record; none when the input's
    // header cannot be read.
    std::function<std::optional<long>()> imagesFollowing;
    std::function<std::string(MsaOutput)> output;
    std::function<void(MsaOutput, const std::string&)> setOutput;
    std::function<void(MsaTab)> clearTab;       // the tab emptied
    // The gallery of an existing pair over the emptied tab, with its title; true when the gallery
    // read the pair's header.
    std::function<bool(MsaTab, const std::string& pair, const std::string& title)> showGallery;
    std::function<bool(MsaTab)> holdsGallery;   // the tab holds a gallery now
    std::function<void(MsaTab)> selectTab;
    std::function<void(MsaTab)> setMarkable;    // the gallery of the tab takes marks
    std::function<void(MsaTab)> beforeFinal;    // the tab among the shown ones, in front of the final one
    std::function<void(MsaTab)> hideTab;        // the tab out of the row
    // The marks of the tab's markable gallery (none: the tab no longer holds it) and their
    // restore, with the images drawn again.
    std::function<std::optional<std::vector<int>>(MsaTab)> marks;
    std::function<void(MsaTab, const std::vector<int>&)> restoreMarks;
    std::function<bool()> selectionActive;      // the final choice's buttons
    std::function<void(bool)> setSelectionActive;
    std::function<void()> removalSwitched;      // the removal switch's own callback
    std::function<void()> handOff;              // Next opens "How to continue?"
    std::function<void()> holdPage;             // Next and Back refused until the final choice
    std::function<void()> releasePage;          // the hold of the aligned-particles page ends
    std::function<void()> bandpassDone;         // the run buttons after a good band-pass
    std::function<void()> armWatcher;           // the live eigenimages while brenvik writes them
    std::function<void()> stopWatcher;
    std::function<void()> clearPrintOut;
    std::function<void(const std::string&)> printOut;
    std::function<bool(const std::string& run)> dump;   // the page's entries with the run name
    std::function<void()> redraw;
};

namespace msarun {

// The keys of a page's results, kept after every good run for its Load.
const std::vector<std::string>& resultKeys();

// "Run all" (a re-classification from the re-run menu projects on the last eigenimages), then
// the removal when it is switched on.
bool runAll(const MsaPagePort& port, bool reclassify, const RunButtonPort& button, bool loadOnly,
            const RunServices& services);
bool removal(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
// True at once while the filter is off.
bool bandpass(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
// An item of the re-run menu: 0 the classification, 1 the removal, each followed by the band-pass
// step (in the Interactive mode); 2 the band-pass step alone.
bool reRun(const MsaPagePort& port, int item, const RunButtonPort& button, const RunServices& services);
// The marked class averages (plintor, at once in every run mode) and all of them as the final ones.
bool extract(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
bool useAll(const MsaPagePort& port, bool loadOnly, const RunServices& services);
// The marks of the last extraction read back from its marker file, then its replay.
bool loadExtracted(const MsaPagePort& port, const RunServices& services);
// The eigenimages brenvik has written so far, once their header is complete (the watcher's call).
void showLiveEigenimages(const MsaPagePort& port);

}  // namespace msarun
