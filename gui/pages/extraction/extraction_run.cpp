/*
 * Turns a press on the result pane into a PageRunSteps (a check, programs with their answers, a
 * store and a show) and hands it to runPageCycle. Answers are made when a program's build is
 * called, not when the steps are put together, so a later program can use what an earlier one left
 * in the port or the project file. The callbacks made in the two run functions capture locals and
 * parameters by reference, so they are valid only until that function returns.
 */
#include "pages/extraction/extraction_run.h"

#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

#include <functional>
#include <vector>

namespace {

void paneAlert(const std::string& text) { dialogs().alert(text); }

// The empty name is ruled out first, so the file check is not asked about it.
bool paneStackExists(const std::string& name) { return !name.empty() && korvexFileExists(name); }

// A program of the result pane under the page's prefix, its answers after the head.
ProgramStep paneProgram(const char* run, const char* program, const PickingRunChoices& choices, bool recorded,
                        std::function<std::vector<std::string>()> answers) {
    ProgramStep p;
    p.run = run;
    p.prefixAppendix = choices.prefixAppendix;
    p.recorded = recorded;
    // The closure owns `answers` but keeps `program` as a bare pointer, so pass a string literal
    // or something else that outlives the step.
    p.build = [program, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", program};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

}  // namespace

// Tests the name held in the global projectFile, not the file on disk.
bool pickingProjectFileOpen() {
    if (!projectFile.empty()) return true;
    paneAlert("KORVEX project file not found");
    return false;
}

bool extractionRun(const PickingResultsPort& port, const PickingRunChoices& choices, bool loadOnly,
                   const RunServices& services) {
    const PickingColumn& c = port.column;
    // Options, input and box are read once, before anything runs, so the whole press works with
    // one set of values.
    const ExtractionOptions o = port.options();
    const std::string input = port.input();
    const double box = port.box();
    // Filled by steps.check and read by kelvarn's answers, so the check has to pass before
    // kelvarn's build is called.
    std::string peaks;
    PageRunSteps steps;
    steps.page = c.page;
    steps.check = [&] {
        if (!pickingProjectFileOpen()) return false;
        peaks = readProjectFile(projectFile, c.peaksKey);
        if (peaks.empty()) return paneAlert(c.peaksMissing), false;
        return true;
    };
    steps.clear = port.clear;
    steps.refused = paneAlert;
    ProgramStep kelvarn = paneProgram("extractParticles", "kelvarn", choices, choices.recorded,
                                      [&] { return cutAnswers(c, input, peaks, box); });
    // The order counts: the page is stored first, so a press that stops at a job script (jobId not
    // 0) has its settings kept and does not look for the stack. The sort and the taking of the
    // stack follow, and the "Use all" keys come last because they name that stack.
    kelvarn.after = [&](const PressState& press) {
        if (!port.store("extractParticles")) return AfterRun::fail;
        if (choices.stopAfterJob && press.jobId != 0) return AfterRun::stop;
        if (choices.sortAfterStore) sortProjectFile(projectFile, "");
        if (!port.takeAllParticles()) return AfterRun::fail;
        if (o.useAll) {
            const std::string all = port.allParticles();
            if (!writeProjectFileEntries(projectFile, {{c.goodKey, all}, {kLastParticlesKey, all}}, "")) {
                paneAlert("\n**ERROR: Cannot update project file " + projectFile + "\n\n");
                return AfterRun::fail;
            }
        }
        return AfterRun::next;
    };
    // This copies kelvarn, so its `after` has to be set above.
    steps.programs = {kelvarn};
    // Without "Use all" the list is kelvarn, tolvane; with it, kelvarn and fenwold, or kelvarn
    // alone when histogramOfAll is off. tolvane is passed false for `recorded` whatever the
    // choices say.
    if (!o.useAll) {
        steps.programs.push_back(paneProgram("tolvane", "tolvane", choices, false, [&] {
            // A prefix "a_", appendix "b" and suffix "_c" give "a_b_c".
            return selectionAnswers(c, port.allParticles(), o,
                                    iPrefix + choices.prefixAppendix + choices.selectedPeaksSuffix);
        }));
    } else if (choices.histogramOfAll) {
        ProgramStep fenwold;
        fenwold.run = "fenwold";
        fenwold.head = false;
        fenwold.recorded = false;
        fenwold.failureEndsPress = false;
        fenwold.build = [&](ProgramLists& lists) {
            lists.command = {"stand", "fenwold"};
            lists.answers = histogramAnswers(port.allParticles());
            return std::string();
        };
        steps.programs.push_back(fenwold);
    }
    steps.store = [] { return true; };   // stored right after kelvarn
    steps.show = [&] {
        // In a replay the stack has not been taken by kelvarn's `after`, so it is taken here
        // before the show.
        if (loadOnly && !port.takeAllParticles()) return false;
        return port.showExtraction();
    };
    if (choices.resetNextPage) steps.resetPage = c.page + 1;   // the next page takes the new particles
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool polishingRun(const PickingResultsPort& port, const PickingRunChoices& choices,
                  std::optional<std::pair<double, double>> range, bool loadOnly, const RunServices& services) {
    const PickingColumn& c = port.column;
    PageRunSteps steps;
    steps.page = c.page;
    steps.check = pickingProjectFileOpen;
    steps.clear = port.clear;
    steps.refused = paneAlert;
    steps.programs = {paneProgram("removeParticles", "kelvarn", choices, choices.recorded, [&] {
        return polishingAnswers(c, readProjectFile(projectFile, c.goodKey), range);
    })};
    steps.store = [&] { return port.store("removeParticles"); };
    steps.show = [&] {
        // The names are read at show time, after the run and its store. The good stack is tested
        // first, so its alert is the one seen when both are gone.
        const ProjectKeys keys(projectFile, {c.goodKey, c.finalKey});
        const std::string& good = keys[c.goodKey];
        if (!paneStackExists(good)) return paneAlert("File with good particles not found."), false;
        const std::string& final = keys[c.finalKey];
        if (!paneStackExists(final)) return paneAlert("File with final particles not found."), false;
        return port.showPolishing(good, final);
    };
    if (choices.resetNextPage) steps.resetPage = c.page + 1;   // the next page takes the final particles
    return runPageCycle(steps, port.button, loadOnly, services);
}
