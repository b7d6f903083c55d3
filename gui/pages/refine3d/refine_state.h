// The refinement page's entries in the project file as plain data: the 58 entries a run writes
// (the title, both inputs, the parallel row, the mode, the iteration rows, both parameter groups,
// the surface threshold and the run's name) and the load of all of them or of one group.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/refine3d/refine_logic.h"

#include <functional>
#include <string>

constexpr int kRefinePage = 17;
extern const char* const kRefineStateTitle;   // "3D Reconstruction: Refinement using Anchor Set(s)"
constexpr int kRefineEntryCount = 58;

// The load types: everything with the replay of the stored run, one group, both groups with the
// parallel row; any other value restores only the surface threshold.
constexpr int kRefineLoadAll = 0, kRefineLoadMultiple = 1, kRefineLoadSingle = 2, kRefineLoadFirstShow = 3;

// The dump, in ordinal order, `runName` last; the writer names a text a load could not give back.
PageKeyWriter refinePageKeys(const RefineSettings& s, const std::string& runName);
// Its entries (the layout a load reads).
PageKeyEntries refinePageEntries(const RefineSettings& s, const std::string& runName);

struct RefineLoadResult {
    bool complete = false;   // every entry the load checks had a value
    bool modeStored = false; // the mode's radios were read (full load only)
    std::string runName;     // the stored run (full load only; empty when there is none)
};
// Restores the groups `type` selects from the page's entries (`read` gives a key's value). A
// missing entry stops the load, what was restored before staying restored; the title counts only
// for group loads, the two mode radios are not checked. The buttons' rules follow each restored
// button as a click would (the exclusion rows).
RefineLoadResult loadRefineEntries(RefineSettings& s, int type, const std::function<std::string(const std::string&)>& read);
// The same from the reader of the page's layout (refinePageEntries).
RefineLoadResult loadRefineEntries(RefineSettings& s, int type, PageKeyReader& read);

// What a full load's stored run replays: none (false), the run alone, or the run and then one
// recalculation.
enum class RefineReplay { none, run, runAndSurface, runAndMask, runAndFilter };
RefineReplay refineReplayOf(const std::string& runName);

// The page's reset: both first-iteration numbers become the first free iteration, the automatic
// values go in (with the parallel row on the first show), then, with `fromProjectFile`, the load
// of `type` restores the last run's values; a first free iteration of 2 or more replaces the
// restored first iterations. False when the load fails (the values stay as far as it got).
// `readKey` gives a result key's value, `readPageKey` a page key's.
bool resetRefinePage(RefineSettings& s, const DarmeskStruct& d, int type, bool fromProjectFile,
                     const std::function<std::string(const char*)>& readKey,
                     const std::function<std::string(const std::string&)>& readPageKey);
