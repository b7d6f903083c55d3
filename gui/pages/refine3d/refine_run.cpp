/*
 * Adapts the page's callbacks to the shared run cycle, one function for a full run and one for a
 * recalculation, and returns what that cycle returns. Callbacks that need no change are copied
 * from `port`. The lambdas built here hold `port` by reference instead, so it must outlive every
 * call made through them. They ask for the settings when called, so they see the page as it is
 * then and not as it was at the press.
 */
#include "pages/refine3d/refine_run.h"

#include "pages/refine3d/refine_state.h"
#include "pages/volumes/darmesk_run.h"

#include <sys/stat.h>

bool refineRunAll(const RefinePagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    DarmeskPagePort press;
    press.checkInputs = port.checkInputs;
    press.answers = [&port](std::vector<std::string>& answers) {
        answers = refineAnswers(port.settings(), darmeskDefaults(), port.pointGroup());
        return std::string();
    };
    press.clear = port.clear;
    press.armWatchers = port.armWatchers;
    press.stopWatchers = port.stopWatchers;
    press.store = port.store;
    press.show = [&port] {
        // Comes before the results are shown, so it has happened even when showing them fails and
        // nothing below is offered.
        removeIterationPairs(kRefinePage);
        if (!port.showResults()) return false;
        if (port.handOver) port.handOver();
        // Masking and surface views are offered first; filtering joins them only if the shown
        // group has its low-pass on.
        if (port.offerRecalculations) port.offerRecalculations(false, true, true);
        if (port.settings().shown().lowPass) {
            if (port.offerRecalculations) port.offerRecalculations(true, true, true);
            if (port.runDone) port.runDone(true);
        }
        return true;
    };
    press.runDone = port.runDone;
    return runDarmeskPress(kRefinePage, press, button, loadOnly, false, services);
}

namespace {

bool fileThere(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts; a directory or a failed
    // stat gives false.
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
