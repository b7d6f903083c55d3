// The selection page's darmesk runs on the run cycle: the self search, the sort and the extraction,
// alone (a section's Run) or in turn ("Run all": the self search and the sort when they are on,
// then the extraction), each prepared in its turn, stored with its run's name after it succeeded
// and its results shown after it; a false result ends the press. The page hands in its few widget
// operations; the rules are here.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/startup3d/select_logic.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class SelectStep { selfSearch, sort, extract };

// What the runs use of the page.
struct SelectPagePort {
    std::function<SelectSettings()> settings;           // the widgets' values as they stand
    std::function<std::int32_t()> pointGroup;           // word 60 of the input field's header copy
    std::function<std::string()> sortAppendix;          // OUT_2D_START_SORT_APPENDIX
    std::function<void(const std::string&)> alert;
    std::function<bool(const std::string& run)> store;  // the page dump with the run's name
    // Preparations: the output fields emptied and the tabs the run replaces cleared.
    std::function<void()> prepareSort;
    std::function<void(bool sort)> prepareExtract;
    // The marks of the gallery that takes marks now (none: no gallery takes marks), and a
    // replay's marks put back into it.
    std::function<std::optional<std::vector<int>>()> linkedMarks;
    std::function<void(const std::vector<int>&)> restoreMarks;
    // Results: the beta angles shown (false: no class-average gallery), the sorted and the selected
    // class averages shown from their names (they exist).
    std::function<bool()> showSelfSearch;
    std::function<void(const std::string& sorted)> showSorted;
    std::function<void(const std::string& selected)> showSelected;
    RunButtonPort button;
};

// The text of the pop-up of a self search without an input file.
extern const char* const kSelfSearchNoInput;

// The steps a press of "Run all" runs, by the switches.
std::vector<SelectStep> runAllSteps(const SelectSettings& s);

// One press (or a load-only replay) of the steps in order. `pressMarks` is the page's own: the
// marks file the running press wrote, which an Abort press deletes.
bool selectPress(const std::vector<SelectStep>& steps, const SelectPagePort& port, bool loadOnly,
                 const RunServices& services, std::string& pressMarks);
