/*
 * Builds the steps of one darmesk press from the page's port and hands them to runPageCycle. The
 * lambdas refer to the caller's port, so it must live until the cycle has finished with them. The
 * watchers are armed just before darmesk starts and stopped after it, on an abort and on a
 * failure.
 */
#include "pages/volumes/darmesk_run.h"

#include "pages/volumes/volume_logic.h"

const char* const kDarmeskRunAll = "threeDRunAllButton";

bool runDarmeskPress(int page, const DarmeskPagePort& port, const RunButtonPort& button, bool loadOnly,
                     bool abortKeepsRun, const RunServices& services) {
    // Comes before the check, so a press that is then refused has reset this as well.
    if (port.runDone) port.runDone(false);
    const auto stop = [&port] {
        if (port.stopWatchers) port.stopWatchers();
    };

    PageRunSteps steps;
    steps.page = page;
    Fl_Widget* again = loadOnly ? nullptr : button.widget;   // a replay starts no run
    steps.check = [&port, again] { return !port.checkInputs || port.checkInputs(again); };
    steps.clear = port.clear;
    ProgramStep darmesk;
    darmesk.run = kDarmeskRunAll;
    darmesk.build = [&port](ProgramLists& lists) {
        lists.command = darmeskCommand();
        return port.answers(lists.answers);
    };
    darmesk.before = [&port](const PressState& press) {
        // A jobId other than 0 skips the arming; the step goes on in both cases.
        if (press.jobId == 0 && port.armWatchers) port.armWatchers();
        return true;
    };
    darmesk.after = [stop](const PressState&) {
        stop();
        return AfterRun::next;
    };
    steps.programs.push_back(darmesk);
    steps.store = [&port] { return port.store(kDarmeskRunAll); };
    steps.show = port.show;
    steps.abort = stop;
    if (abortKeepsRun) steps.abortEntries = {};
    // A failed or refused run leaves no watcher behind.
    steps.failed = [stop](const std::string&) { stop(); };
    return runPageCycle(steps, button, loadOnly, services);
}
