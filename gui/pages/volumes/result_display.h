// The results of a darmesk run in the result tabs of the two pages that reconstruct volumes
// (random start-up and anchor-set refinement): the class averages (darmesk's used ones or the
// input's), the re-projections, the per-volume sections and the surface views, each tab shown
// as it is filled. Each page reads its own names from the project file and does the rest itself.
#pragma once

#include "pages/volumes/live_display.h"
#include "pages/volumes/result_pane.h"

#include <string>

class Fl_Group;
class KorvexOutFile;

// What a page shows and where.
struct DarmeskResults {
    LiveTabs tabs;                              // the result tabs, the gallery lists and the counters
    Fl_Group* hidden = nullptr;                 // where a tab not offered is parked
    Fl_Group* usedTab = nullptr;                // "Class averages used"
    Fl_Callback* tabsCb = nullptr;              // the tabs' callback, with `pane`
    void* pane = nullptr;
    bool membership = false;                    // the class averages and re-projections show 3D memberships
    std::string used;                           // darmesk's class averages used; "": the input's are shown
    std::string reprojections;                  // "": none
    std::string volume;                         // "": none
    std::string surface;
    // The output fields that name the shown pairs (null: the page has none).
    KorvexOutFile* reprojectionsField = nullptr;
    KorvexOutFile* volumeField = nullptr;
    KorvexOutFile* surfaceField = nullptr;
    bool readVolumeHeader = false;              // the volume's header read before its galleries are built
    // The re-projections coupled with the class averages shown, the used ones as well; otherwise
    // the three galleries are uncoupled and only the input's class averages are coupled.
    bool coupleUsed = false;
};

// What a page's result pane `r` gives: its tabs (`tabs` as its live display has them), its parked
// and used tabs and the tabs' callback.
DarmeskResults darmeskResultsOf(DarmeskResultPane& r, const LiveTabs& tabs);

struct ResultsShown {
    bool shown = false;   // false: a pair is missing or unreadable, the user told why
    bool valid = false;   // the class averages and re-projections shown could read their files
};

// The results into the tabs, each pair checked as it comes ("Error opening file: <name>" when it
// is gone).
ResultsShown showDarmeskResults(const DarmeskResults& d);
