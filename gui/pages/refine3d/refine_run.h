// The anchor-set refinement run: the press of "Run all" (and its replay) and the surface-view
// recalculations of the re-run menu, on the common run cycle. The run speaks to its page through
// RefinePagePort; the page's side (its widgets, the live display and the results) is in
// refine_page.h.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/refine3d/refine_logic.h"
#include "pages/volumes/live_display.h"

#include <cstdint>
#include <functional>

// What the run needs of the page.
struct RefinePagePort {
    std::function<RefineSettings()> settings;          // the page's values as its widgets hold them
    // Both inputs checked, as the press needs them; `again` is the button a user presses again
    // once the header window took a missing value (null for a replay). False once one told why.
    std::function<bool(Fl_Widget* again)> checkInputs;
    std::function<std::int32_t()> pointGroup;          // the class averages' point group
    // The fresh start: the print-out panel, the output fields and the run's tabs emptied.
    std::function<void()> clear;
    std::function<void()> armWatchers;                 // the live display follows darmesk
    std::function<void()> stopWatchers;
    std::function<bool(const char* run)> store;        // the page dump under the run's name
    std::function<bool()> showResults;                 // the results into the result pane
    std::function<void()> handOver;                    // Next opens the how-to-continue chooser
    // The re-run menu after a run: which recalculations it offers.
    std::function<void(bool filter, bool masking, bool surfaceViews)> offerRecalculations;
    // The shown mode's run is done (true) or starts again (false).
    std::function<void(bool done)> runDone;
    // The tabs of the live display and the recalculated views.
    std::function<LiveTabs()> liveTabs;
    Fl_Callback* tabsCb = nullptr;
    void* pane = nullptr;
};

// One press of "Run all" (`button`), or with `loadOnly` the replay of the stored run.
bool refineRunAll(const RefinePagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services);

// A surface-view recalculation, from the re-run menu (`button`) or replayed by a load.
bool refineRecalculate(const RefinePagePort& port, Recalculation which, Fl_Widget* button, bool loadOnly);
