// The run cycle of a work-flow page: what every page's run button does, from the checks of its
// panes to the display of the results, and the Abort press that re-enters it while the page's
// program runs. Plain functions: the page gives its own steps, the cycle their order.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The run button as the cycle sees it: its label.
struct RunButtonPort {
    std::function<std::string()> label;
    std::function<void(const std::string&)> setLabel;
};

// What the cycle hands to the runner.
struct ProgramLists {
    std::vector<std::string> command;    // directory parts under the root, then the program
    std::vector<std::string> arguments;  // the program's arguments
    std::vector<std::string> answers;    // the typed answers, the last one "*"
};

// A page's own steps. Each may be left empty (it then does nothing and passes).
struct PageRunSteps {
    int page = 0;                                      // the wizard page (its process slot)
    std::function<bool()> check;                       // the pane checks; false: refused (they told why)
    std::function<void()> clear;                       // empties the print-out panel and the results
    std::function<std::string(ProgramLists&)> build;   // fills the lists; a non-empty text refuses
    std::function<void(const std::string&)> refused;   // shows the build's refusal
    std::function<bool()> prepare;                     // last step before the program starts
    std::function<bool()> store;                       // the page dump after a good run
    std::function<bool()> show;                        // shows the results; the cycle's result
};

// What the cycle uses of the shell; tests put their own in place.
struct RunServices {
    std::function<int(int)> jobHeader;                   // korvexJobHeader
    std::function<bool(ProgramLists&, int jobId)> execute;
    std::function<bool(int)> jobTrailer;                 // korvexJobTrailer
    std::function<void()> abort;                         // the page's "runButtonName" entries, then the program
    std::function<void(const std::string&)> popup;       // a refusal near the mouse
    std::function<bool(int page)> programRunning;        // the page's process slot is taken
};
// The shell's own: korvexExecute with the pages' arguments (print-out shown, page offset 0, no log,
// errors not ignored, lists emptied), the job header and trailer, removeEntryFromProjectFile and
// korvexKillProcess, the 5-second pop-up, childPID.
RunServices shellRunServices();

// The pop-up text for a value the runner must not type (it would run as a shell command on the
// program's terminal or end its dialogue early); empty when every answer may be typed.
std::string refusedValueMessage(const std::vector<std::string>& answers);

// One press of the run button (or a load-only replay): the checks, the Abort press, the fresh
// start, the lists, the refusal of values that cannot be typed, the job header, the run, the store,
// the label put back, the job trailer in the run modes Spawn and Script, else the results. True
// when the results were shown (or the job trailer succeeded).
bool runPageCycle(const PageRunSteps& steps, const RunButtonPort& button, bool loadOnly,
                  const RunServices& services);
