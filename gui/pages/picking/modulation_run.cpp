/*
 * Turns one press of a modulation-page button into a run of the shared cycles. The search fills a
 * PageRunSteps with hooks that check, clear, answer ostenmar, store and show, and leaves their
 * sequence and the replay to runPageCycle. Its results come back through the project file: the
 * show hook takes the image and peaks names from the result keys, not from the page. Extraction
 * and polishing add only this page's choices to extractionRun and polishingRun.
 */
#include "pages/picking/modulation_run.h"

#include "pages/common/page_keys.h"
#include "pages/common/tolvane_struct.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

bool modulationSearchRun(const ModulationPagePort& port, bool loadOnly, const RunServices& services,
                         const std::string& distance) {
    // One snapshot serves the check, the answers and the show, so an edit in the panes during the
    // run cannot make them disagree. The hooks hold it by reference, so they must not be called
    // after this function returns.
    const ModulationSettings s = port.settings();
    PageRunSteps steps;
    steps.page = kModulationPage;
    steps.check = [&] {
        if (s.input.empty()) {
            if (services.popup) services.popup("\nPlease browse for micrograph file to be processed.\n\n");
            return false;
        }
        return pickingProjectFileOpen();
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
        // The image is tested before the peaks, so with both keys empty the user gets one alert,
        // not two.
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

namespace {

// The modulation page's result pane: its names under ostenmar's prefix, kelvarn at once (never in
// a job), the project file sorted after the extraction's store, fenwold's histogram with "Use all",
// and the next page reset after a good show.
PickingRunChoices modulationChoices() {
    PickingRunChoices c;
    c.prefixAppendix = ostenmarValues().PREFIX_APPENDIX;
    // Joined from two programs' defaults: a suffix "_pk" and an appendix "_good" would give
    // "_pk_good".
    c.selectedPeaksSuffix = ostenmarValues().PLT_PEAKS_SUFFIX + tolvaneValues().OUTPUT_APPENDIX;
    c.recorded = false;
    c.sortAfterStore = true;
    c.histogramOfAll = true;
    c.resetNextPage = true;
    return c;
}

}  // namespace

bool pickingExtractionRun(const PickingResultsPort& port, bool loadOnly, const RunServices& services) {
    return extractionRun(port, modulationChoices(), loadOnly, services);
}

// Takes the same choices as the extraction, so both work under one prefix and one peaks suffix.
bool pickingPolishingRun(const PickingResultsPort& port, std::optional<std::pair<double, double>> range, bool loadOnly,
                         const RunServices& services) {
    return polishingRun(port, modulationChoices(), range, loadOnly, services);
}
