// The run cycle of a work-flow page: what every run button of a page does, from the busy test and
// the checks of its panes to the display of the results, for a press that runs one program or
// several in order (page 18's "Run all" runs velquist, then brenvik, then tolvane). Plain
// functions: the page gives its own steps and programs, the cycle their order.
//
// One press, in this order:
//   1. Busy test, before any check: while the page's program runs, a press of a button whose
//      label begins with "Abort" runs the page's `abort` step, removes the page's `abortEntries`
//      from the project file and stops the program (RunServices::abort); any other press does
//      nothing. Both return false.
//   2. The pane checks (`check`); a refusal ends the press (the check told why).
//   3. The button's label is remembered and becomes "Abort"; every later exit gives it back.
//   4. The fresh start (`clear`).
//   5. Each program in turn:
//      a. its lists (`build`); a non-empty text refuses the press (`refused` shows it);
//      b. the work-flow head "GUI_MODE", the prefix (`iPrefix` + `prefixAppendix`) and
//         `projectFile` before its answers, unless the program takes none (`head` false; a
//         program that takes the head after questions of its own builds it with workFlowHead);
//      c. a value the runner must not type refuses the press with a pop-up;
//      d. load-only: nothing more for this program;
//      e0. the runner's own refusals before anything starts (the page's job guard, another program
//         running, a missing executable; RunServices::mayStart): they refuse the press, so that no
//         step changes a file for a run that never starts;
//      e. a program that is `recorded` gets the press's job id: `korvexJobHeader(0)` is asked while
//         the press has none (0 in the run mode Interactive, so it is asked before every program
//         there); the recorded programs of a press share one job id and one trailer. A program
//         that is not recorded always runs at once (job id 0);
//      f. its `before` step (a key removed, a watcher armed), told the job id; false fails the press;
//      g. the program (RunServices::execute), with the button's widget handed to the runner as the
//         one that stops it (active for the run if the page keeps it inactive);
//      h. when it fails: the press fails, unless the program's failure does not end the press
//         (`failureEndsPress` false: the next program follows);
//      i. when it succeeded, its `after` step: go on, stop here (the rest is skipped and the press
//         goes on to its store), or fail the press.
//   6. Not load-only: the page dump (`store`); false fails the press.
//   7. The label is given back; with a job id the press returns the job trailer's result and
//      shows nothing.
//   8. The results (`show`); after a good show the bit `resetPage` of `resetInputFileName` is set
//      (none when it is negative), and those of `resetPages`. The show's result is the press's.
// A failed press (5f to 6) gives the label back, removes the files of a job it made (the alert says
// so when they cannot be removed), removes the page's `failureEntries` from the project file (the
// page's parameters stay; the keys of the run that did not finish are those its `before` step
// removed), tells the page's `failed` step which run failed (empty for the store) and returns
// false. Every press that ends without a show after its fresh start (a failure or a refusal from
// 5a on) runs the page's `emptied` step: the results the page showed are gone.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Fl_Widget;

// The run button as the cycle sees it: its label, and the widget itself, which the cycle hands to
// the runner as the one whose press stops the press's programs (RunAbortWidget) whatever has the
// focus; null (a test's port, a page without a button): the runner's focus rule.
struct RunButtonPort {
    std::function<std::string()> label;
    std::function<void(const std::string&)> setLabel;
    Fl_Widget* widget = nullptr;
};

// What the cycle hands to the runner.
struct ProgramLists {
    std::vector<std::string> command;    // directory parts under the root, then the program
    std::vector<std::string> arguments;  // the program's arguments
    std::vector<std::string> answers;    // the typed answers, the last one "*"
};

// What a program's steps know of the press.
struct PressState {
    int jobId = 0;          // the press's job id (0: the programs run at once)
    bool loadOnly = false;
};

// What a program's `after` step decides.
enum class AfterRun { next, stop, fail };

// One program of a press.
struct ProgramStep {
    std::string run;                                   // its name, told to `failed`
    bool head = true;                                  // the work-flow head before its answers
    std::string prefixAppendix;                        // typed after `iPrefix` in the head
    bool recorded = true;                              // recorded into the job script in Spawn and Script
    bool failureEndsPress = true;                      // false: a failure lets the next program run
    std::function<std::string(ProgramLists&)> build;   // fills the lists; a non-empty text refuses
    std::function<bool(const PressState&)> before;     // right before the program; false fails the press
    std::function<AfterRun(const PressState&)> after;  // after it succeeded
};

// A page's own steps. Each may be left empty (it then does nothing and passes).
struct PageRunSteps {
    int page = 0;                                      // the wizard page (its process slot)
    std::function<bool()> check;                       // the pane checks; false: refused (they told why)
    std::function<void()> clear;                       // empties the print-out panel and the results
    std::vector<ProgramStep> programs;                 // in the order they run
    std::function<void(const std::string&)> refused;   // shows a build's refusal
    std::function<bool()> store;                       // the page dump after the programs
    std::function<bool()> show;                        // shows the results; the cycle's result
    std::function<void()> abort;                       // the page's own part of the Abort press
    std::vector<std::string> abortEntries = {"runButtonName"};  // page entries the Abort press removes
    std::vector<std::string> failureEntries;           // page entries a failed press removes
    std::function<void()> emptied;                     // the results are gone and no new ones are shown
    std::function<void(const std::string& run)> failed;  // after a failure: which run failed
    int resetPage = -1;                                // the bit of resetInputFileName a good show sets
    std::vector<int> resetPages;                       // further bits a good show sets
};

// What the cycle uses of the shell; tests put their own in place.
struct RunServices {
    std::function<int(int)> jobHeader;                   // korvexJobHeader; below 0: it failed (and told)
    std::function<bool(ProgramLists&, int jobId)> execute;
    std::function<bool(int)> jobTrailer;                 // korvexJobTrailer
    // The Abort press: the page entries named removed, then the program stopped.
    std::function<void(const std::vector<std::string>& entries)> abort;
    // The page entries named removed from the project file (a failed press's).
    std::function<void(const std::vector<std::string>& entries)> removeEntries;
    std::function<void(const std::string&)> popup;       // a refusal near the mouse
    std::function<bool(int page)> programRunning;        // the page's process slot is taken
    // Removes the files the job header made for a job that failed; false, with the names of
    // those that stay, when any cannot be removed.
    std::function<bool(int jobId, std::string& kept)> discardJob;
    std::function<void(const std::string&)> alert;
    // korvexExecuteMayStart: false, with the runner's alert, when the program would not start now.
    std::function<bool(const ProgramLists&)> mayStart;
};
// The shell's own: korvexExecute with the pages' arguments (print-out shown, page offset 0, no log,
// errors not ignored, lists emptied), the job header and trailer, removeEntryFromProjectFile and
// korvexKillProcess, the 5-second pop-up, childPID, the job's files in the working directory.
RunServices shellRunServices();

// The head of a work-flow program's answers: "GUI_MODE", the prefix and `projectFile`.
std::vector<std::string> workFlowHead(const std::string& prefix);

// The pop-up text for a value the runner must not type (it would run as a shell command on the
// program's terminal or end its dialogue early); empty when every answer may be typed.
std::string refusedValueMessage(const std::vector<std::string>& answers);

// Whether a label is the one the cycle gives a run button while its program runs ("Abort"), and
// whether the page's program runs (its process slot is taken).
bool abortLabel(const std::string& label);
bool pageProgramRunning(int page, const RunServices& services);

// The busy test of step 1 for a re-run menu button, whose chosen entry starts its run once the
// menu has closed (the page's timer) and whose press on "Abort" stops the run it started.
enum class ReRunPress {
    pick,    // the label is not "Abort": the chosen entry's run is to start once the menu has closed
    abort,   // "Abort" while the page's program runs: the press is the Abort press
    idle,    // "Abort" while none runs: nothing
};
ReRunPress reRunMenuPress(int page, const std::string& label, const RunServices& services);

// The Abort press of step 1: the page's `abort` step, its `abortEntries` removed and the program
// stopped (RunServices::abort); for a re-run menu's press on "Abort".
void abortPagePress(const PageRunSteps& steps, const RunServices& services);

// Sets the bits of resetInputFileName for the pages named (those outside the set are ignored): the
// later pages take their input again. A good show's bits, also for a run of a page that does not
// go through the cycle.
void setResetBits(const std::vector<int>& pages);

// One press of a run button (or a load-only replay), as described above. True when the results
// were shown (or the job trailer succeeded).
bool runPageCycle(const PageRunSteps& steps, const RunButtonPort& button, bool loadOnly,
                  const RunServices& services);
