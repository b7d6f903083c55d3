// The random start-up run: the press of "Run all" (and its replay) and the surface-view
// recalculations of the re-run menu, on the common run cycle. The run speaks to its page through
// StartupPagePort; the page's side (its widgets, the live display and the results) is in
// startup_page.h.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/startup3d/startup_logic.h"
#include "pages/volumes/live_display.h"

#include <functional>
#include <optional>

struct StartupPagePort {
    std::function<StartupSettings()> settings;         // the page's values as its widgets hold them
    // The shown mode's input checked; `again` is the button a user presses again once the header
    // window took a missing value (null for a replay). False once one told why.
    std::function<bool(Fl_Widget* again)> checkInputs;
    // The input's point group; nothing (darmesk is then not started) when its header is unreadable.
    std::function<std::optional<std::int32_t>()> pointGroup;
    std::function<std::string()> inputName;            // the shown mode's input as it stands
    // The fresh start: the print-out panel, the output fields and the run's tabs emptied.
    std::function<void()> clear;
    std::function<void(bool refinement)> armWatchers;  // the live display follows darmesk
    std::function<void()> stopWatchers;
    std::function<bool(const char* run)> store;        // the page dump under the run's name
    // The results into the result pane, the choice group and the re-run offers.
    std::function<bool()> showResults;
    std::function<void()> activateChoices;             // the shown mode's choice group
    std::function<void(bool done)> runDone;            // the shown mode's run starts again (false)
    // The tabs of the live display and the recalculated views.
    std::function<LiveTabs()> liveTabs;
    Fl_Callback* tabsCb = nullptr;
    void* pane = nullptr;
};

// One press of "Run all" (or a redo), or with `loadOnly` the replay of the stored run; an Abort
// leaves the stored run the last good one.
bool startupRunAll(const StartupPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);

// A surface-view recalculation, from the re-run menu (`button`) or replayed by a load.
bool startupRecalculate(const StartupPagePort& port, Recalculation which, Fl_Widget* button, bool loadOnly);
