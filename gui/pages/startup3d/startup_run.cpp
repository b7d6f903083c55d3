/*
 * Fits the start-up page's port to the ports the shared runners take: a press goes to
 * runDarmeskPress, a recalculation to runRecalculation. The lambdas keep a reference to the
 * caller's port, so it has to outlive the run, and they ask it for the settings when they are
 * called, not when they are set up.
 */
#include "pages/startup3d/startup_run.h"

#include "pages/volumes/darmesk_run.h"

bool startupRunAll(const StartupPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    DarmeskPagePort press;
    press.checkInputs = port.checkInputs;
    press.answers = [&port](std::vector<std::string>& answers) {
        // The point group goes into the answers, so it is read first; without one the non-empty
        // text refuses the press and `answers` stays untouched.
        const std::optional<std::int32_t> pointGroup = port.pointGroup();
        if (!pointGroup) return "Error opening file: " + port.inputName();
        answers = startupAnswers(port.settings(), darmeskDefaults(), *pointGroup);
        return std::string();
    };
    press.clear = port.clear;
    press.armWatchers = [&port] { port.armWatchers(refinementCounts(port.settings())); };
    press.stopWatchers = port.stopWatchers;
    press.store = port.store;
    press.show = port.showResults;
    press.runDone = port.runDone;
    return runDarmeskPress(kStartupPage, press, button, loadOnly, true, services);
}

bool startupRecalculate(const StartupPagePort& port, Recalculation which, Fl_Widget* button, bool loadOnly) {
    RecalculationPage p;
    p.tabs = port.liveTabs();
    p.tabsCb = port.tabsCb;
    p.pane = port.pane;
    // The raw and filtered keys serve the recalculations that mask or filter; the surface views
    // alone need just the volume and surface keys.
    p.sources = {kKeyStartupVolume,
                 kKeyStartupRaw,
                 kKeyStartupFiltered,
                 kKeyStartupSurface,
                 "0450_LAST_NUMBER_3D",
                 darmeskDefaults().OUT_3D_RAND_FILTERED_SUFFIX,
                 "Error opening start-up non-masked 3D volume file: ",
                 {}};
    p.lowPass = [&port] { return port.settings().shown().lowPass; };
    p.answers = [&port, which](const RecalculationInputs& in) {
        return recalculationAnswers(which, in, port.settings(), darmeskDefaults());
    };
    p.dump = port.store;
    p.beforeShow = port.activateChoices;
    return runRecalculation(which, p, button, loadOnly);
}
