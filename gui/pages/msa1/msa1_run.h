// The runs of the first MSA page on the run cycle: the MSA and classification through brenvik with
// the live eigenimages, the alignment and refinement, the removal of bad class averages (tolvane)
// and the band-pass filter, the final class averages (plintor's extraction of the marked ones, or
// all of them) handed to the 3D pages. The page hands in its values as they stand and the few
// widget operations the runs need (Msa1PagePort); the runs do the checks, the answers, the order of
// the programs, the result keys and the plan of what is shown.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/msa1/msa1_answers.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The page's result tabs in their fixed order (the order of Msa1Source::tab).
enum class Msa1ResultTab { input, moved, eigenimages, all, aligned, afterRemove, filtered, final };

// The page's output fields.
enum class Msa1Output { eigenimages, all, aligned, moved, afterRemove, final };

struct Msa1PagePort {
    std::function<Msa1Settings()> settings;   // the panes' values now
    // The images following the first of the input's first header record; none when the input's
    // header cannot be read.
    std::function<std::optional<long>()> imagesFollowing;
    std::function<std::string(Msa1Output)> output;
    std::function<void(Msa1Output, const std::string&)> setOutput;
    std::function<void(Msa1ResultTab)> clearTab;   // the tab emptied (its gallery, its link, its coupling)
    // The gallery of an existing pair over the emptied tab, with its title, the tab back among the
    // shown ones; true when the gallery read the pair's header.
    std::function<bool(Msa1ResultTab, const std::string& pair, const std::string& title)> showGallery;
    std::function<void(Msa1ResultTab)> selectTab;     // the current tab when it is among the shown ones
    std::function<void(Msa1ResultTab)> setMarkable;   // the gallery of the tab takes marks
    std::function<void()> tabsChanged;          // the row of tabs after a change
    // The marks of the tab's markable gallery (none: it holds none now) and their restore, with
    // the images drawn again.
    std::function<std::optional<std::vector<int>>(Msa1ResultTab)> marks;
    std::function<void(Msa1ResultTab, const std::vector<int>&)> restoreMarks;
    std::function<void()> hideAllGalleries;     // every result tab but the input's out of the row
    std::function<void()> hideFinalGallery;
    std::function<bool()> selectionActive;      // the final choice's buttons
    std::function<void(bool)> setSelectionActive;
    std::function<void()> holdPage;             // the warning: the final class averages are not chosen
    std::function<void()> releasePage;
    // After a good run: the alignment and the classification done (when told), then the re-run
    // menu made anew.
    std::function<void(bool alignment, bool classification)> runsDone;
    std::function<void()> removalSwitched;      // the removal switch's own callback
    std::function<void()> armWatcher;           // the live eigenimages while brenvik writes them
    std::function<void()> stopWatcher;
    std::function<void()> clearPrintOut;
    std::function<void(const std::string&)> printOut;
    std::function<bool(const std::string& run)> dump;   // the page's entries with the run name
    std::function<void()> redraw;
};

// The result keys the page keeps for its Load.
const std::vector<std::string>& msa1ResultKeys();

// The MSA and classification (a re-classification from the re-run menu projects on the last
// eigenimages), then the removal and the band-pass when they are switched on.
bool msa1RunAll(const Msa1PagePort& port, bool reclassify, const RunButtonPort& button, bool loadOnly,
                const RunServices& services);
bool msa1Refine(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
bool msa1Removal(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
bool msa1Bandpass(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
// The marked class averages (plintor, at once in every run mode) and all of them as the final ones.
bool msa1Extract(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);
bool msa1UseAll(const Msa1PagePort& port, bool loadOnly, const RunServices& services);
// The marks of the last extraction read back from its marker file, then its replay.
bool msa1LoadExtracted(const Msa1PagePort& port, const RunServices& services);
// The eigenimages brenvik has written so far, once their header is complete (the watcher's call).
void msa1ShowLiveEigenimages(const Msa1PagePort& port);
