// Load: how a work-flow page gives back its last run from the project file. The page, when shown,
// binds the bottom bar's Load button to its PageLoad; a press restores the widgets from the page
// keys in the page's own order, replays the stored run (the one "runButtonName" names) in load-only
// mode, and appends the banner of loadProjectFileSuccess or loadProjectFileFailure to the page's
// print-out panel.
#pragma once

#include <functional>
#include <map>
#include <initializer_list>
#include <string>

struct PageLoad {
    int page = 0;
    // Restores the widgets in the page's order and gives the name of the stored run; false when a
    // required entry is missing or malformed (the widgets restored before it keep their values).
    std::function<bool(std::string& run)> restore;
    // The load-only replays, by run name.
    std::map<std::string, std::function<bool()>> replay;
};

// The restore, then the replay of the stored run; false when either fails, no replay has the
// stored run's name, the replay or a pair the page's entries name (an input, an output) proved
// to hold fewer images than its header promises, or either raised an alert but a warning. Their alerts are shown as one when the
// load ends (a damaged file met by several readers is not told in a cascade). A project file that
// is missing, no regular file, not readable, too large or empty is named with the reason in one
// alert before any widget changes.
bool loadPage(const PageLoad& load);

// Notes an entry the restore under way found damaged (there, but not what the page can read):
// the load names each in one alert and fails. The page keys' typed reads call it.
void noteDamagedEntry(const std::string& key, const std::string& value);

// The banner a load appends to the print-out panel.
std::string pageLoadBanner(bool loaded);

// Binds the Load button to the page's load (kept by the page, one per page, for the program's
// life): its press runs loadPage, appends the banner to the page's print-out panel and redraws the
// main window. While the page's own program runs the press is refused with the alert of a running
// job, and nothing of the page or its panel changes; a press while a load is under way does nothing.
void bindPageLoad(const PageLoad& load);
// A load made for the call would be gone before the press.
void bindPageLoad(PageLoad&& load) = delete;

// True while the wizard shows the current page `WizardChild` (a pane's show handler acts only then).
bool currentPageShown();

// Whether the project changed since page `page` was last shown (its bit of resetInputFileName, set
// by the start and project pages); the bit is taken back. The page then empties its input fields.
bool takeInputReset(int page);

// The first of `keys` whose project-file value names an existing pair; "" when none does (or no
// project file is open). A page presets an empty input field with it when shown.
std::string firstExistingPair(std::initializer_list<const char*> keys);

// The numbers a restore reads from the page keys are put into their widgets' ranges, with the
// alert of the bar's Load button naming each value changed, whichever way the restore came (the
// bar's Load, a page's first show, a "How to continue?" choice): a hand-edited project file never
// leaves a widget holding a number a user could not type into it. restoreStarts notes the numbers
// the widgets of the page the wizard shows hold (the page keys' reader and a page's load call it);
// restoredNumber notes a number read from a page key (the page keys' typed reads call it). A widget
// whose number changed since to one read that way and lies outside its range is put into it once
// the event that restored it is handled, or at once by clampRestoredValues. What the page's own
// rules give a widget is left as it is.
void restoreStarts();
void restoredNumber(double value);
void clampRestoredValues();
