/*
 * Turns each run of the correlation page into a PageRunSteps record of callbacks (check, clear,
 * programs, store, show) and hands it to runPageCycle, which returns the run's result. Files pass
 * from one run to the next through keys in the project file: filtering reads the resized pair, the
 * search reads the final pair, and each show callback reads the result names back, so a replay
 * takes the same path as a fresh run. The check callbacks also fill the local file names that the
 * answers are later built from, so they have to run before the program steps are built. Most
 * callbacks capture locals by reference and must not be kept beyond the call that made them.
 * Extraction and polishing only add this page's choices to the shared picking runs.
 */
#include "pages/corrpick/corrpick_run.h"

#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/file_checks.h"
#include "shell/utilities.h"

namespace {

const char* const kBrowseMicrographs = "\nPlease browse for micrograph file to be processed.\n\n";
const char* const kBrowseReferences = "\nPlease browse for references file to be processed.\n\n";

void alertOf(const std::string& text) { dialogs().alert(text); }

// Takes one file name, despite its own name. An empty name counts as absent without asking the
// file system, so a missing project key and a missing file are refused alike.
bool existingPair(const std::string& name) { return !name.empty() && korvexFileExists(name); }

}  // namespace

// Makes a step for one trammelon run. The answers come as a callable, not as a list, because the
// file names they contain may still be empty when the step is made; they are worked out when build
// is called.
ProgramStep trammelonStep(const char* run, std::function<std::vector<std::string>()> answers) {
    ProgramStep p;
    p.run = run;
    p.prefixAppendix = trammelonValues().PREFIX_APPENDIX;
    // The callable is moved into the closure, since the parameter is gone once this function
    // returns. Build returns an empty string because nothing can fail here; the lorvane step below
    // returns an error text in the same place.
    p.build = [answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", "trammelon"};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

bool correlationResizeRun(const CorrelationPagePort& port, bool loadOnly, const RunServices& services) {
    const CorrelationSettings& s = port.settings;
    const std::string& mics = port.micrographs;
    const std::string& refs = port.references;
    PageRunSteps steps;
    steps.page = kCorrelationPage;
    steps.check = [&] {
        // The micrographs are looked at first and the loop leaves at the first empty name, so a
        // press with both fields empty shows one popup, not two. The popup service may be unset,
        // in which case the run is refused silently.
        for (auto [name, why] : {std::pair{&mics, kBrowseMicrographs}, std::pair{&refs, kBrowseReferences}})
            if (name->empty()) {
                if (services.popup) services.popup(why);
                return false;
            }
        return pickingProjectFileOpen();
    };
    steps.clear = [&] { port.clear(false, false); };
    steps.refused = alertOf;
    steps.programs = {trammelonStep("resizeMicrographs", [&] { return resizeAnswers(s, mics, refs); })};
    steps.store = [&] { return port.store("resizeMicrographs"); };
    steps.show = [&] {
        port.inputLabel("Resized micrograph");
        const std::string resized = readProjectFile(projectFile, kResizedMicrographKey);
        if (!existingPair(resized)) {
            alertOf("Error opening KORVEX file: " + resized);
            return false;
        }
        return port.showResized(resized);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool correlationFilterRun(const CorrelationPagePort& port, bool loadOnly, const RunServices& services) {
    const CorrelationSettings& s = port.settings;
    // Left empty here and filled by the check; the answers callable reads them by reference, so it
    // sees whichever pair the check chose.
    std::string mics, refs;
    PageRunSteps steps;
    steps.page = kCorrelationPage;
    steps.check = [&] {
        const char* what[2] = {"Error opening micrograph file ", "Error opening references file "};
        // With resizing on, the input is the pair an earlier resize run recorded in the project
        // file, not the pair in the page's fields. If that run never happened the keys are
        // expected to give no usable name, and the matching "resized" message is shown.
        if (s.resize) {
            const ProjectKeys keys(projectFile, {kResizedMicrographKey, kResizedReferenceKey});
            mics = keys[kResizedMicrographKey];
            refs = keys[kResizedReferenceKey];
            what[0] = "Error opening resized micrograph file ";
            what[1] = "Error opening resized references file ";
        } else {
            mics = port.micrographs;
            refs = port.references;
        }
        // The comma expression shows the alert and then yields false. The input label is changed
        // only after both files are found, so a refusal leaves it as it was.
        if (!existingPair(mics)) return alertOf(what[0] + mics), false;
        if (!existingPair(refs)) return alertOf(what[1] + refs), false;
        port.inputLabel(s.resize ? "Resized micrograph" : "Input micrograph");
        return pickingProjectFileOpen();
    };
    steps.clear = [&] { port.clear(false, false); };
    steps.refused = alertOf;
    ProgramStep filter = trammelonStep("filterMicrographs", [&] { return filterAnswers(s, mics, refs); });
    // Without resizing the search takes the input files: the resized ones of an earlier run go,
    // once this run is sure to start.
    filter.before = [&](const PressState&) {
        // With resizing on the keys must stay, because they name the very files this run is about
        // to filter.
        if (!s.resize)
            for (const std::string& key : unresizedFilterRemovedKeys()) reduceProjectFile(projectFile, key);
        return true;
    };
    // The list holds a copy of the step, so its before hook has to be set above this line to take
    // effect.
    steps.programs = {filter};
    steps.store = [&] { return port.store("filterMicrographs"); };
    steps.show = [&] {
        port.offerFiltered();
        const std::string filtered = readProjectFile(projectFile, kFilteredMicrographKey);
        if (!existingPair(filtered)) {
            alertOf("Error opening filtered micrograph file: " + filtered);
            return false;
        }
        return port.showFiltered(filtered);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool correlationSearchRun(const CorrelationPagePort& port, bool runAll, bool loadOnly, const RunServices& services) {
    const CorrelationSettings& s = port.settings;
    // Tells where the search gets its files. "Run All" is direct even with resizing or filtering
    // on, as is "Find particles" with both off; "Find particles" with filtering alone on is not,
    // and searches the final pair named in the project file.
    const bool direct = runAll || (!s.resize && !s.filter);
    const std::string prefix = correlationRunPrefix(iPrefix, trammelonValues());
    std::string mics, refs;
    int jobId = 0;
    PageRunSteps steps;
    steps.page = kCorrelationPage;
    steps.check = [&] {
        // Comes first because the indirect case reads its file names from the project file.
        if (!pickingProjectFileOpen()) return false;
        if (direct) {
            mics = port.micrographs;
            refs = port.references;
            for (auto [name, why] : {std::pair{&mics, kBrowseMicrographs}, std::pair{&refs, kBrowseReferences}})
                if (!existingPair(*name)) {
                    if (services.popup) services.popup(why);
                    return false;
                }
            return true;
        }
        const ProjectKeys keys(projectFile, {kFinalMicrographKey, kFinalReferenceKey});
        mics = keys[kFinalMicrographKey];
        if (!existingPair(mics)) return alertOf("Error opening micrograph file " + mics), false;
        refs = keys[kFinalReferenceKey];
        if (!existingPair(refs)) return alertOf("Error opening references file " + refs), false;
        return true;
    };
    steps.clear = [&] { port.clear(s.filter, true); };
    steps.refused = alertOf;
    ProgramStep search =
        trammelonStep(runAll ? "runAll" : "findParticles", [&] { return searchAnswers(s, runAll, mics, refs); });
    // The direct case searches the input files it checked; they become the final files once the
    // run is sure to start, and the resized and filtered files of earlier runs go.
    search.before = [&](const PressState&) {
        // In the indirect case the final keys were the source of the names, so there is nothing to
        // write or remove.
        if (!direct) return true;
        // The new names are written before the old keys are removed: if the write fails, the run
        // stops with the earlier entries still in place.
        if (!writeProjectFileEntries(projectFile, {{kFinalMicrographKey, mics}, {kFinalReferenceKey, refs}}, "")) {
            alertOf("\n**ERROR: Cannot update project file " + projectFile + "\n\n");
            return false;
        }
        for (const std::string& key : directSearchRemovedKeys()) reduceProjectFile(projectFile, key);
        sortProjectFile(projectFile, "");
        return true;
    };
    // Keeps the job id of the search for the lorvane step, whose build uses it to choose between a
    // typed and a recorded peaks name. It stays 0 if this hook is not called or the press has no
    // job.
    search.after = [&](const PressState& press) {
        jobId = press.jobId;
        return AfterRun::next;
    };
    steps.programs = {search};
    if (searchRescales(s, runAll)) {
        // lorvane rescales the peaks to the input micrographs: in a job script the peaks of the
        // search are not there yet, and the name trammelon gives them is typed (a replay runs
        // nothing and shows what the keys name).
        ProgramStep lorvane;
        lorvane.run = "lorvane";
        lorvane.head = false;
        std::string output = uncoarsePeaksFile(prefix, trammelonValues());
        // The output name is captured by copy because it belongs to this if block, which ends
        // before runPageCycle is called; the other captures live as long as the function.
        lorvane.build = [&, output](ProgramLists& lists) {
            std::string peaks;
            if (jobId != 0 || loadOnly) {
                peaks = prefix + trammelonValues().PLT_PEAKS_SUFFIX + ".plt";
            } else {
                const std::string v = readProjectFile(projectFile, kFinalPeaksKey);
                // A non-empty return is the reason the step cannot be built, here that the key is
                // empty or its plot does not exist.
                if (v.empty() || !plotExists(v)) return std::string("Correlation peaks (plt) file not found");
                peaks = peaksPltFile(v);
            }
            lists.command = {"plt", "lorvane"};
            lists.answers = lorvaneAnswers(peaks, output, s.summing);
            return std::string();
        };
        // The rescaled file is recorded only after lorvane has run; if the key cannot be written
        // the step fails, as later readers would not find the new peaks.
        lorvane.after = [output](const PressState&) {
            if (writeProjectFileEntries(projectFile, {{kCorrelationPeaksKey, output}}, "")) return AfterRun::next;
            alertOf("\n**ERROR: Cannot update project file " + projectFile + "\n\n");
            return AfterRun::fail;
        };
        // Must follow the search in the list, since its build depends on the job id and the peaks
        // key that the search leaves.
        steps.programs.push_back(lorvane);
    }
    steps.store = [&] { return port.store(runAll ? "runAll" : "findParticles"); };
    steps.show = [&] {
        const ProjectKeys keys(projectFile,
                               {kCorrelationImageKey, kFinalPeaksKey, kResizedMicrographKey, kFilteredMicrographKey});
        const std::string& ccf = keys[kCorrelationImageKey];
        if (ccf.empty()) {
            alertOf("Correlation image file not found");
            return false;
        }
        const std::string& peaksValue = keys[kFinalPeaksKey];
        // The peaks file is there and may be read, or it is named with the reason (another user's
        // file, a named pipe or a folder in its place).
        const std::string plt = cutExtension(peaksValue) + ".plt";
        // An empty key is reported as missing without touching the disk; otherwise the name tested
        // would be a bare ".plt". A value such as "peaks.abc" is tested as "peaks.plt".
        const FileFault peaksFault = peaksValue.empty() ? FileFault::missing : InputFile(plt).fault();
        if (peaksFault != FileFault::none) {
            alertOf(peaksValue.empty() ? std::string("Correlation peaks (plt) file not found")
                                       : "Correlation peaks (plt) file not found:\n" + fileFaultMessage(plt, peaksFault));
            return false;
        }
        // The plan is made only once the image name and a readable peaks file are confirmed. The
        // filtered name is passed on unchecked and may be empty, for instance after a direct
        // search has removed earlier results.
        const SearchDisplayPlan plan = searchDisplayPlan(s, port.micrographs, keys[kResizedMicrographKey], peaksValue);
        return port.showSearch(plan, ccf, keys[kFilteredMicrographKey]);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

namespace {

// The correlation page's result pane: its names under trammelon's prefix, kelvarn recorded into a
// job script, whose press ends after it.
PickingRunChoices correlationChoices() {
    PickingRunChoices c;
    c.prefixAppendix = trammelonValues().PREFIX_APPENDIX;
    c.selectedPeaksSuffix = trammelonValues().PLT_PEAKS_SELECTED_SUFFIX + ".plt";
    c.stopAfterJob = true;
    return c;
}

}  // namespace

bool correlationExtractionRun(const PickingResultsPort& port, bool loadOnly, const RunServices& services) {
    return extractionRun(port, correlationChoices(), loadOnly, services);
}

// The optional range is handed on as it is, so an unset one reaches polishingRun still unset.
bool correlationPolishingRun(const PickingResultsPort& port, std::optional<std::pair<double, double>> range,
                             bool loadOnly, const RunServices& services) {
    return polishingRun(port, correlationChoices(), range, loadOnly, services);
}
