#include "pages/refine3d/refine_run.h"

#include "pages/refine3d/refine_state.h"

#include <sys/stat.h>

const char* const kRefineRunAll = "threeDRunAllButton";

bool refineRunAll(const RefinePagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    if (port.runDone) port.runDone(false);

    PageRunSteps steps;
    steps.page = kRefinePage;
    Fl_Widget* again = loadOnly ? nullptr : button.widget;   // a replay starts no run
    steps.check = [&port, again] { return !port.checkInputs || port.checkInputs(again); };
    steps.clear = port.clear;
    ProgramStep darmesk;
    darmesk.run = kRefineRunAll;
    darmesk.build = [&port](ProgramLists& lists) {
        lists.command = darmeskCommand();
        lists.answers = refineAnswers(port.settings(), darmeskDefaults(), port.pointGroup());
        return std::string();
    };
    darmesk.before = [&port](const PressState& press) {
        if (press.jobId == 0 && port.armWatchers) port.armWatchers();
        return true;
    };
    darmesk.after = [&port](const PressState&) {
        if (port.stopWatchers) port.stopWatchers();
        return AfterRun::next;
    };
    steps.programs.push_back(darmesk);
    steps.store = [&port] { return port.store(kRefineRunAll); };
    steps.show = [&port] {
        removeIterationPairs(kRefinePage);
        if (!port.showResults()) return false;
        if (port.handOver) port.handOver();
        if (port.offerRecalculations) port.offerRecalculations(false, true, true);
        if (port.settings().shown().lowPass) {
            if (port.offerRecalculations) port.offerRecalculations(true, true, true);
            if (port.runDone) port.runDone(true);
        }
        return true;
    };
    steps.abort = port.stopWatchers;
    // A failed or refused run leaves no watcher behind.
    steps.failed = [&port](const std::string&) {
        if (port.stopWatchers) port.stopWatchers();
    };
    return runPageCycle(steps, button, loadOnly, services);
}

namespace {

bool fileThere(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool refineRecalculate(const RefinePagePort& port, Recalculation which, Fl_Widget* button, bool loadOnly) {
    RecalculationPage p;
    p.tabs = port.liveTabs();
    p.tabsCb = port.tabsCb;
    p.pane = port.pane;
    p.sources = {kKeyLastVolumes,
                 "0491_LAST_3D_RAW",
                 "0492_LAST_3D_FILTERED",
                 kKeyLastSurface,
                 kKeyLastNumber3D,
                 darmeskDefaults().OUT_3D_FILTERED_SUFFIX,
                 "Error opening non-masked 3D volume file: ",
                 // The surface-only recalculation takes its two names as they stand: no extension, both files.
                 [](const std::string& name) { return refinePlainPairExists(name, fileThere); }};
    p.lowPass = [&port] { return port.settings().shown().lowPass; };
    p.answers = [&port, which](const RecalculationInputs& in) {
        return refineRecalculationAnswers(which, in, port.settings(), darmeskDefaults());
    };
    p.dump = port.store;
    if (which == Recalculation::surfaceViews) p.beforeShow = port.handOver;
    return runRecalculation(which, p, button, loadOnly);
}
