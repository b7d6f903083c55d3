// The particle-image pages 10 ("Get References"), 13 ("Prepare Particle Images") and 14 ("First MSA
// and Classification"): where their runs and their Load differ, as data. Every run of the three
// pages is a press of the run cycle (run_cycle.h) with the page's entries written by its
// PageKeyWriter and read back by its PageKeyReader (page_keys.h); this file holds what the cycle
// and the load must be told about each page:
//
//   - the empty-input message, shown as the 5-second pop-up by the press's check (the cycle's busy
//     test comes first; a page's own further checks follow the input check);
//   - the prefix answer: `iPrefix`, on page 10 followed by the PREFIX_APPENDIX of the modulation
//     picking's defaults;
//   - when a press empties the page's print-out panel;
//   - what a failed press does to the page's entries: nothing on pages 10 and 13 (the entries of
//     the last completed run stay); on page 14 its "runButtonName" goes (the parameters stay, the
//     page can no longer be loaded), except after its band-pass run;
//   - the run names its full load knows, and what a stored name it does not know does: the load
//     fails on pages 10 and 13; page 14 only loads its job's print-out and succeeds.
// The Abort press is the cycle's: the page's "runButtonName" removed, the program stopped, the
// abort line in the print-out panel.
#pragma once

#include "pages/common/page_load.h"
#include "pages/common/run_cycle.h"

#include <functional>
#include <string>
#include <vector>

// When a press of the page empties its print-out panel.
enum class PrintOutEmptying {
    byRun,      // page 10: its centring run, and its run-all when that does a single brenvik run
    whenAsked,  // page 13: only when the press asks for it (its run-all keeps the print-out between steps)
    always,     // page 14: every press
};

// What a stored run name that the page does not know does to a full load.
enum class UnknownRun {
    fails,          // the load fails
    loadsJobOutput  // the job's print-out is loaded and the load succeeds
};

struct PrepPage {
    int page = 0;
    std::string title;               // the "title" entry: the page's menu label
    std::string emptyInputMessage;   // the pop-up of a press without an input file
    bool modulationAppendix = false; // the prefix answer takes the modulation defaults' PREFIX_APPENDIX
    PrintOutEmptying printOut = PrintOutEmptying::whenAsked;
    int lastOrdinal = 0;             // the ordinal of "runButtonName"
    std::vector<std::string> leftEntries;  // the Left pane's entries from ordinal 001 on
    std::vector<std::string> runNames;     // the run names the full load knows
    std::string runNamePrefix;             // and every name beginning with this text (empty: none)
    bool failureRemovesEntries = false;    // a failed press removes the page's "runButtonName"
    std::vector<std::string> failureKeepsEntries;  // ... except after these runs
    UnknownRun unknownRun = UnknownRun::fails;
};

// The page's data; null for any page but 10, 13 and 14.
const PrepPage* prepPage(int page);

// True when the full load of the page knows the run name.
bool prepRunKnown(const PrepPage& page, const std::string& run);

// The text typed after `iPrefix` in the head of every program of the page.
std::string prepPrefixAppendix(const PrepPage& page);

// What the page's rules add to a press:
//   - `check`: the input check (an empty `inputName()` gives the pop-up and refuses the press,
//     nothing else changes), then the check the page had set (its own checks);
//   - every program's `prefixAppendix`;
//   - `failureEntries`: on page 14 "runButtonName", unless every program of the press is a run
//     named in failureKeepsEntries.
void applyPrepPage(const PrepPage& page, PageRunSteps& steps, std::function<std::string()> inputName,
                   const RunServices& services);

// The page's full load for bindPageLoad: `load` with the stored run name settled by the page's
// rules. A name beginning with runNamePrefix replays what `load` keeps under that prefix; a name the
// page knows but `load` has no replay for fails; an empty name always fails; a name the page does
// not know follows `unknownRun` (`loadJobOutput` is the shell's loadJobOutput, and its result is
// not the load's).
PageLoad prepPageLoad(const PrepPage& page, PageLoad load, std::function<bool()> loadJobOutput);
