#include "pages/picking/modulation_run.h"

#include "pages/common/page_keys.h"
#include "pages/common/tolvane_struct.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_checks.h"

namespace {

// A program of the result pane's runs under the search's prefix, run at once (never in a job).
ProgramStep resultsProgram(const char* run, const char* program, std::function<std::vector<std::string>()> answers) {
    ProgramStep p;
    p.run = run;
    p.prefixAppendix = ostenmarValues().PREFIX_APPENDIX;
    p.recorded = false;
    p.build = [program, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", program};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

bool projectFileOpen() {
    if (!projectFile.empty()) return true;
    dialogs().alert("KORVEX project file not found");
    return false;
}

}  // namespace

bool modulationSearchRun(const ModulationPagePort& port, bool loadOnly, const RunServices& services,
                         const std::string& distance) {
    const ModulationSettings s = port.settings();
    PageRunSteps steps;
    steps.page = kModulationPage;
    steps.check = [&] {
        if (s.input.empty()) {
            if (services.popup) services.popup("\nPlease browse for micrograph file to be processed.\n\n");
            return false;
        }
        return projectFileOpen();
    };
    steps.clear = port.clear;
    steps.refused = [](const std::string& e) { dialogs().alert(e); };
    ProgramStep ostenmar;
    ostenmar.run = "findParticles";
    ostenmar.prefixAppendix = ostenmarValues().PREFIX_APPENDIX;
    ostenmar.build = [&](ProgramLists& lists) {
        lists.command = {"zuno", "ostenmar"};
        lists.answers = modulationSearchAnswers(s, distance);
        return std::string();
    };
    // The particle stacks of an earlier search go stale once this one starts.
    ostenmar.before = [](const PressState&) {
        for (const std::string& key : modulationStaleKeys()) reduceProjectFile(projectFile, key);
        return true;
    };
    steps.programs = {ostenmar};
    steps.store = [&] { return port.store("findParticles"); };
    steps.show = [&] {
        const ProjectKeys keys(projectFile, {kModulationImageKey, kModulationPeaksKey});
        const std::string& image = keys[kModulationImageKey];
        if (image.empty()) {
            dialogs().alert("Modulation image file not found");
            return false;
        }
        const std::string& peaks = keys[kModulationPeaksKey];
        if (peaks.empty()) {
            dialogs().alert("Modulation peaks (plt) file not found");
            return false;
        }
        return port.show(s.input, image, withPlt(peaks));
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool pickingExtractionRun(const PickingResultsPort& port, bool loadOnly, const RunServices& services) {
    const PickingColumn& c = port.column;
    const ExtractionOptions o = port.options();
    const std::string input = port.input();
    const double box = port.box();
    std::string peaks;
    PageRunSteps steps;
    steps.page = c.page;
    steps.check = [&] {
        if (!projectFileOpen()) return false;
        peaks = readProjectFile(projectFile, c.peaksKey);
        if (peaks.empty()) {
            dialogs().alert(c.peaksMissing);
            return false;
        }
        return true;
    };
    steps.clear = port.clear;
    steps.refused = [](const std::string& e) { dialogs().alert(e); };
    ProgramStep kelvarn = resultsProgram("extractParticles", "kelvarn", [&] { return cutAnswers(c, input, peaks, box); });
    kelvarn.after = [&](const PressState&) {
        if (!port.store("extractParticles")) return AfterRun::fail;
        sortProjectFile(projectFile, "");
        if (!port.takeAllParticles()) return AfterRun::fail;
        if (o.useAll) {
            const std::string all = port.allParticles();
            writeProjectFileEntries(projectFile, {{c.goodKey, all}, {kLastParticlesKey, all}}, "");
        }
        return AfterRun::next;
    };
    ProgramStep tolvane = resultsProgram("tolvane", "tolvane", [&] {
        return selectionAnswers(c, port.allParticles(), o,
                                iPrefix + ostenmarValues().PREFIX_APPENDIX + ostenmarValues().PLT_PEAKS_SUFFIX +
                                    tolvaneValues().OUTPUT_APPENDIX);
    });
    ProgramStep fenwold;
    fenwold.run = "fenwold";
    fenwold.head = false;
    fenwold.recorded = false;
    fenwold.failureEndsPress = false;
    fenwold.build = [&](ProgramLists& lists) {
        lists.command = {"stand", "fenwold"};
        lists.answers = histogramAnswers(o.useAll ? port.allParticles() : port.goodParticles());
        return std::string();
    };
    steps.programs = {kelvarn, o.useAll ? fenwold : tolvane};
    steps.store = [] { return true; };   // the page was stored right after kelvarn
    steps.show = [&] {
        if (loadOnly && !port.takeAllParticles()) return false;
        return port.showExtraction();
    };
    steps.failed = [](const std::string&) {};
    steps.resetPage = c.page + 1;   // the next page takes the new particles
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool pickingPolishingRun(const PickingResultsPort& port, std::optional<std::pair<double, double>> range, bool loadOnly,
                         const RunServices& services) {
    const PickingColumn& c = port.column;
    PageRunSteps steps;
    steps.page = c.page;
    steps.check = projectFileOpen;
    steps.clear = port.clear;
    steps.refused = [](const std::string& e) { dialogs().alert(e); };
    steps.programs = {resultsProgram("removeParticles", "kelvarn", [&] {
        return polishingAnswers(c, readProjectFile(projectFile, c.goodKey), range);
    })};
    steps.store = [&] { return port.store("removeParticles"); };
    steps.show = [&] {
        const ProjectKeys keys(projectFile, {c.goodKey, c.finalKey});
        const std::string& good = keys[c.goodKey];
        if (good.empty() || !korvexFileExists(good)) {
            dialogs().alert("File with good particles not found.");
            return false;
        }
        const std::string& final = keys[c.finalKey];
        if (final.empty() || !korvexFileExists(final)) {
            dialogs().alert("File with final particles not found.");
            return false;
        }
        return port.showPolishing(good, final);
    };
    steps.resetPage = c.page + 1;   // the next page takes the final particles
    return runPageCycle(steps, port.button, loadOnly, services);
}
