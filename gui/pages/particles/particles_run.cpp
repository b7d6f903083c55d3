/*
 * Turns a press of a Run button, or a load-only replay, into the steps of one soventra run and
 * hands them to runPageCycle. The steps clear the panes, build the program's answers, store the
 * page's entries and show the result galleries. They share the state behind port.state, which must
 * be set, and the project file, through which a centring finds the particles an earlier
 * preparation made. Run All and the replay chain such runs, so a preparation has to succeed before
 * its centring starts.
 */
#include "pages/particles/particles_run.h"

#include "pages/common/page_keys.h"
#include "pages/common/prep_pages.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

const char* const kParticlesPreparedKey = "0295_PARTICLES_ORIGINAL";
const char* const kParticlesCentredKey = "0300_LAST_PARTICLES_CENTRED";
const char* const kParticlesAlignedKey = "0310_LAST_PARTICLES_ALIGNED";
const char* const kParticlesMovedKey = "0320_LAST_PARTICLES_MOVED";

namespace {

// An unset port function is skipped, so a page may hand in only the widget operations it has.
void call(const std::function<void()>& f) {
    if (f) f();
}

// The results of a run: the input, the prepared and (for a centring) the centred particles.
bool showResults(const ParticlesRunPort& port, ParticlesButton b) {
    ParticlesState& s = *port.state;
    if (!s.inputInfo.usable()) {
        dialogs().alert("Error opening input file: " + s.input);
        return false;
    }
    const ParticlesGalleries g = particlesGalleries(s, b, s.images());
    // The tab is emptied first, so a failed read leaves no older gallery standing. Without a
    // showGallery function the file counts as not read.
    const auto gallery = [&](ParticlesTab tab, const std::string& file, const ParticlesRange& r) {
        if (port.clearTab) port.clearTab(tab);
        return port.showGallery ? port.showGallery(tab, file, r) : false;
    };
    bool read = true;
    if (!korvexFileExists(s.input)) {
        if (port.clearTab) port.clearTab(ParticlesTab::input);
        dialogs().alert("Error opening KORVEX file: " + s.input);
        return false;
    }
    // The gallery call stands left of && so that it still runs after an earlier failure: with an
    // unreadable input the prepared tab is built all the same, and the function returns false at
    // the end.
    read = gallery(ParticlesTab::input, s.input, g.input) && read;

    const std::string prepared = readProjectFile(projectFile, kParticlesPreparedKey);
    if (!korvexFileExists(prepared)) {
        if (port.clearTab) port.clearTab(ParticlesTab::prepared);
        dialogs().alert("Error opening final prepared particles file: " + prepared);
        return false;
    }
    if (port.setOutput) port.setOutput(ParticlesTab::prepared, prepared);
    read = gallery(ParticlesTab::prepared, prepared, g.prepared) && read;

    if (g.withCentred) {
        const std::string centred = readProjectFile(projectFile, kParticlesCentredKey);
        // This return comes before the tab selection and the coupling, but the input and prepared
        // galleries built above stay.
        if (!korvexFileExists(centred)) {
            dialogs().alert("Error opening centered particles file: " + centred);
            return false;
        }
        if (port.setOutput) port.setOutput(ParticlesTab::centred, centred);
        read = gallery(ParticlesTab::centred, centred, g.centred) && read;
    }
    if (port.selectTab) port.selectTab(g.withCentred ? ParticlesTab::centred : ParticlesTab::prepared);
    if (port.couple) port.couple(g.withCentred);
    return read;
}

}  // namespace

bool particlesRun(const ParticlesRunPort& port, ParticlesButton b, bool loadOnly, bool clearPrintOut,
                  const RunServices& services) {
    ParticlesState& s = *port.state;
    PageRunSteps steps;
    steps.page = ParticlesState::kPage;
    // These lambdas hold references to the arguments and to locals of this call, so the steps must
    // not be kept beyond it.
    steps.clear = [&] {
        if (clearPrintOut) call(port.clearPrintOut);
        call(port.clearOutputs);
        if (port.clearTab) {
            // A centring starts from particles already prepared, so the input and prepared tabs
            // keep their galleries and only the centred one is emptied.
            if (b != ParticlesButton::centre) {
                port.clearTab(ParticlesTab::input);
                port.clearTab(ParticlesTab::prepared);
            }
            port.clearTab(ParticlesTab::centred);
        }
        // A whole run centres all particles, not a test range.
        if (b == ParticlesButton::runAll && s.centerParticles) {
            s.centerTestButton1 = false;
            s.centerTestButton2 = true;
            s.centerTestButtonChanged();
        }
        call(port.refresh);
    };
    steps.refused = [](const std::string& message) { dialogs().alert(message); };
    ProgramStep soventra;
    soventra.run = particlesRunName(b);
    // Returns the error text, or an empty string when the lists are ready. Both returns must be
    // std::string for the lambda's type to be deduced.
    soventra.build = [&](ProgramLists& lists) {
        lists.command = {"zuno", "soventra"};
        std::string prepared;
        if (b == ParticlesButton::centre) {
            prepared = readProjectFile(projectFile, kParticlesPreparedKey);
            if (!korvexFileExists(prepared)) return "Error opening prepared particles file: " + prepared;
        }
        lists.answers = soventraAnswers(s, b, prepared, port.leftShown);
        if (b != ParticlesButton::centre) {
            s.centerRunActive = true;
            call(port.refresh);
        }
        return std::string();
    };
    steps.programs = {soventra};
    steps.store = [&] {
        // When the entries can't be stored, the step ends here: the older result keys stay and
        // port.stored isn't called.
        if (!storePageKeys(projectFile, s.pageKeys(particlesRunName(b)))) return false;
        // Later pages must not take centred, aligned or moved particles of an earlier run: they go
        // as soon as a run without centring has succeeded, or its job script is written.
        if (!particlesRunCentres(s, b))
            for (const char* key : {kParticlesCentredKey, kParticlesAlignedKey, kParticlesMovedKey})
                reduceProjectFile(projectFile, key);
        call(port.stored);
        return true;
    };
    steps.show = [&] { return showResults(port, b); };
    applyPrepPage(*prepPage(ParticlesState::kPage), steps, [&s] { return s.input; }, services);
    const RunButtonPort button = port.button ? port.button(b) : RunButtonPort{};
    return runPageCycle(steps, button, loadOnly, services);
}

bool particlesRunAllPress(const ParticlesRunPort& port, const RunServices& services) {
    // The list must not be empty, as its first step is read unchecked. For {nas, centre}, nas runs
    // and clears the print-out, then centre runs and keeps it; if nas fails, centre is not
    // started. A lone runAll goes out as one program run.
    const std::vector<ParticlesButton> steps = particlesRunAllSteps(*port.state);
    if (steps.size() == 1 && steps[0] == ParticlesButton::runAll)
        return particlesRun(port, ParticlesButton::runAll, false, true, services);
    if (!particlesRun(port, steps[0], false, true, services)) return false;
    if (steps.size() < 2) return true;
    return particlesRun(port, ParticlesButton::centre, false, false, services);
}

bool particlesReplay(const ParticlesRunPort& port, const std::string& run, const RunServices& services) {
    ParticlesButton b;
    if (!particlesButtonOf(run, b)) return false;
    if (b != ParticlesButton::centre) return particlesRun(port, b, true, true, services);
    // The name of a centring run doesn't tell which preparation came before it, so the choice
    // follows nasButton; the stored entries must therefore be back in the state before this
    // replay.
    const ParticlesButton prep = port.state->nasButton ? ParticlesButton::nas : ParticlesButton::pretreat;
    if (!particlesRun(port, prep, true, true, services)) return false;
    return particlesRun(port, ParticlesButton::centre, true, true, services);
}

PageLoad particlesPageLoad(const ParticlesRunPort& port, const RunServices& services) {
    PageLoad load;
    load.page = ParticlesState::kPage;
    // The port is captured by value, so the load doesn't depend on the caller's object, but the
    // state it points to must outlive the load. The widgets are refreshed even when the restore
    // fails.
    load.restore = [port](std::string& run) {
        const bool ok = port.state->load(ParticlesLoad::full, &run);
        if (port.refresh) port.refresh();
        return ok;
    };
    for (ParticlesButton b : {ParticlesButton::nas, ParticlesButton::pretreat, ParticlesButton::centre,
                              ParticlesButton::runAll}) {
        // The stored run name is the key, and particlesReplay turns it back into its button, so
        // both mappings have to agree for each of these four runs.
        const std::string name = particlesRunName(b);
        load.replay[name] = [port, name, services] { return particlesReplay(port, name, services); };
    }
    return prepPageLoad(*prepPage(ParticlesState::kPage), load, nullptr);
}
