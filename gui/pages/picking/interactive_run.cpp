/*
 * Runs the page's two kelvarn jobs, the cut of the picks and the final extraction, by filling a
 * PageRunSteps with callbacks and handing it to runPageCycle. The two meet in the project file:
 * the cut's stack is looked up under kInteractiveAllKey and the final run starts from that same
 * key, so a cut has to be stored before a final run can pass its check. Within a run, the check
 * leaves its findings in local variables that the program's answers pick up later.
 */
#include "pages/picking/interactive_run.h"

#include <cstdio>

#include "pages/common/marked_list.h"
#include "pages/extraction/picking_view.h"
#include "pages/picking/pirellon_struct.h"
#include "store/project_file.h"
#include "store/project_lock.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"

namespace {

void alert(const std::string& text) { dialogs().alert(text); }

std::string picksFile() { return interactivePicksFile(iPrefix, pirellonValues()); }

// A program of the page's runs: kelvarn under the run prefix, always at once (job id 0).
ProgramStep kelvarnStep(const char* run, std::function<std::vector<std::string>()> answers) {
    ProgramStep p;
    p.run = run;
    p.prefixAppendix = pirellonValues().PREFIX_APPENDIX;
    p.recorded = false;
    // The answers are kept as a function and called when the step is built, not when it is set up
    // here, so they see what the run's check has worked out by then.
    p.build = [answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", "kelvarn"};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

}  // namespace

bool interactiveCutRun(const InteractiveCutPort& port, bool loadOnly, const RunServices& services) {
    const std::string& input = port.input;
    const std::string picks = picksFile();
    // Starts as the full picks file and changes only when the check goes for a reduced copy; the
    // answers capture it by reference and so name whichever file applies.
    std::string cutPicks = picks;
    PageRunSteps steps;
    steps.page = kInteractivePage;
    steps.check = [&] {
        if (!micrographToCut(input, services.popup)) return false;
        // A replay stops here, before the check writes the picks file or a copy of it.
        if (loadOnly) return true;
        // The latest clicks into the file, then the picks of locations the micrographs lack left out.
        port.writePicks();
        const std::optional<long long> locations = port.locations();
        std::string text;
        // Without a location count or a readable picks file there is nothing to compare, so the
        // run goes on with the full file.
        if (!locations || readTextFile(picks, text) != LinesRead::ok) return true;
        const PicksWithin within = picksWithin(text, *locations);
        if (within.leftOut == 0) return true;
        // The copy has its own name, so this step leaves the picks file as it is: with 50
        // locations, a pick on location 51 is missing from the copy only.
        cutPicks = cutExtension(picks) + "_in_range.plt";
        if (!replaceFileContents(cutPicks, within.text, ".korvex_picks")) {
            alert("Cannot write the coordinates file " + cutPicks);
            return false;
        }
        alert("WARNING\n\nThe coordinates file " + picks + " holds " + std::to_string(within.leftOut) +
              (within.leftOut == 1 ? " pick" : " picks") + " on locations past the " + std::to_string(*locations) +
              " of the micrographs " + input + ".\nThe cut leaves them out (it reads " + cutPicks + ").");
        return true;
    };
    steps.clear = port.clear;
    steps.refused = alert;
    ProgramStep kelvarn = kelvarnStep(kCutRun, [&] { return interactiveCutAnswers(input, cutPicks, port.box); });
    kelvarn.before = [&](const PressState&) {
        // The latest clicks into the file before kelvarn reads it.
        port.writePicks();
        return true;
    };
    steps.programs = {kelvarn};
    steps.store = [&] { return port.store(kCutRun); };
    steps.show = [&] {
        const std::string name = readProjectFile(projectFile, kInteractiveAllKey);
        if (!korvexFileExists(name)) {
            alert("Error opening particles file " + name);
            return false;
        }
        return port.show(name);
    };
    // The callbacks refer to locals of this function, so they can be used only until it returns.
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool interactiveFinalRun(const InteractiveFinalPort& port, bool loadOnly, const RunServices& services) {
    const FinalChoice choice = port.choice;
    const std::string marked = interactiveMarkedListFile(iPrefix, pirellonValues());
    std::string cut;
    PageRunSteps steps;
    steps.page = kInteractivePage;
    steps.check = [&] {
        cut = projectFile.empty() ? std::string() : readProjectFile(projectFile, kInteractiveAllKey);
        if (!korvexFileExists(cut)) {
            alert("Error opening interactive picked particles file: " + cut);
            return false;
        }
        // "Use all" takes the whole cut stack, so it neither asks for the gallery's marks nor
        // writes the marked list.
        if (loadOnly || choice == FinalChoice::UseAll) return true;
        const CutGalleryMarks g = port.marks();
        // An empty tab refuses the run without an alert, unlike a tab that holds something other
        // than a gallery.
        if (g.tabEmpty) return false;
        if (!g.gallery) {
            alert("INTERNAL ERROR: Gallery not accessible.\n");
            return false;
        }
        if (g.marked.empty()) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        if (!replaceFileContents(marked, markedListText(g.marked), ".korvex_marked")) {
            alert("Cannot write the file of marked particles: " + marked);
            return false;
        }
        return true;
    };
    steps.abort = [marked] { std::remove(marked.c_str()); };
    steps.refused = alert;
    steps.programs = {kelvarnStep(choice == FinalChoice::UseAll ? kUseAllRun : kExtractGoodRun,
                                  [&] { return interactiveFinalAnswers(cut, choice, port.markBad, marked); })};
    steps.store = [&] { return port.store(finalRunName(choice)); };
    steps.failed = [](const std::string&) {
        // Without a project file there are no stored keys to erode.
        if (!projectFile.empty()) erodeProjectFile(projectFile, kInteractivePage);
    };
    steps.show = [&] {
        const std::string final = readProjectFile(projectFile, kInteractiveFinalKey);
        if (!korvexFileExists(final)) {
            alert("Error opening final particles file: " + final);
            return false;
        }
        return port.show(final);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
