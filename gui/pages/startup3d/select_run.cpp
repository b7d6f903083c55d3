/*
 * Turns one press on the selection page into a list of program runs and hands it to runPageCycle.
 * selectPress builds one ProgramStep for each requested step: its build callback calls prepare for
 * the answers, and its after callback stores the run and calls results. The callbacks share one
 * Press object, through which prepare passes the chosen marks to the extraction's before callback.
 * File names travel between steps through the project file, so each step looks them up when its
 * turn comes. A load-only replay goes through the same preparation but shows its results from the
 * show callback.
 */
#include "pages/startup3d/select_run.h"

#include "pages/startup3d/select_answers.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

#include <filesystem>
#include <memory>

// Doubles as a signal: prepare returns this text and the refused callback compares against it to
// pick the pop-up instead of the alert. Another refusal with the same wording would be shown as a
// pop-up too.
const char* const kSelfSearchNoInput =
    "Browse for the input file which is expected to contain the selected class averages of the particles from which "
    "the startup 3D reconstruction is to be calculated.";

// The order matters, because the extraction reads the name of the sorted file. The extraction is
// added whatever the switches say, so the list is never empty: with selfSearch off and sort on it
// is {sort, extract}.
std::vector<SelectStep> runAllSteps(const SelectSettings& s) {
    std::vector<SelectStep> steps;
    if (s.selfSearch) steps.push_back(SelectStep::selfSearch);
    if (s.sort) steps.push_back(SelectStep::sort);
    steps.push_back(SelectStep::extract);
    return steps;
}

namespace {

const char* runName(SelectStep step) {
    switch (step) {
    case SelectStep::selfSearch: return kRunSelfSearch;
    case SelectStep::sort: return kRunSort;
    case SelectStep::extract: return kRunExtract;
    }
    return "";
}

// True only when a file was really deleted. The error_code overload makes a missing or locked file
// a plain false instead of an exception, so callers can ignore the result.
bool removeFile(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::remove(name, ec);
}

// What one press keeps between its steps.
struct Press {
    // Held by reference, like pressMarks below, so the caller's port and string must outlive every
    // callback that shares this object.
    const SelectPagePort& port;
    bool loadOnly;
    std::string& pressMarks;
    std::vector<int> marks;        // the extraction's marks, written right before darmesk starts
    std::string marksFile;
};

// The results of a step; false ends the press.
bool results(Press& p, SelectStep step, bool replay) {
    const SelectSettings s = p.port.settings();
    switch (step) {
    case SelectStep::selfSearch:
        return p.port.showSelfSearch();
    case SelectStep::sort: {
        const std::string sorted = readProjectFile(projectFile, kKeyStartupSort);
        // The project file may still name a file that is gone, so the name alone is not enough to
        // show anything.
        if (!korvexFileExists(sorted)) {
            p.port.alert("Error opening file with sorted class averages:\n" + sorted);
            return false;
        }
        // The marks of the sorted class averages a run replaces go with them; a replay keeps them.
        if (!replay) removeFile(sorted + ".plt");
        p.port.showSorted(sorted);
        return true;
    }
    case SelectStep::extract: {
        const std::string selected = readProjectFile(projectFile, kKeyNextStartup);
        if (!korvexFileExists(selected)) {
            p.port.alert("Error opening file with last (final) classums to be used in next 3D random start-up:\n" +
                         selected);
            return false;
        }
        p.port.showSelected(selected);
        // The hand-over to the start-up page comes from a run; a Load only shows and writes no key.
        if (!replay) writeProjectFileEntries(projectFile, {{kKeyStartupInput, s.input}}, "");
        return true;
    }
    }
    return false;
}

// The step's preparation and its answers; a non-empty text refuses the press (already shown).
std::string prepare(Press& p, SelectStep step, ProgramLists& lists) {
    // Read before prepareSort or prepareExtract runs, so the answers use the values as they stood
    // before the page was cleared for the new run.
    const SelectSettings s = p.port.settings();
    lists.command = darmeskCommand();
    switch (step) {
    case SelectStep::selfSearch:
        if (!korvexFileExists(s.input)) return kSelfSearchNoInput;   // shown as a pop-up
        // Without a pointGroup callback the answers are built with 0.
        lists.answers = selfSearchAnswers(s, p.port.pointGroup ? p.port.pointGroup() : 0);
        return "";
    case SelectStep::sort:
        if (p.port.prepareSort) p.port.prepareSort();
        lists.answers = sortAnswers(s);
        return "";
    case SelectStep::extract: {
        if (p.port.prepareExtract) p.port.prepareExtract(s.sort);
        const std::string sorted = readProjectFile(projectFile, kKeyStartupSort);
        // An empty name tells the before callback that there is nothing to write. Without this
        // reset, an extraction by range could inherit a name from an earlier preparation.
        p.marksFile.clear();
        if (s.option == ExtractOption::interactive) {
            p.marksFile = extractionMarksFile(s, sorted);
            // Two cases look alike but differ: no value means no gallery takes marks at all, while
            // an empty list means a gallery does but nothing is marked. A run refuses both with
            // different texts; a replay refuses neither.
            const auto linked = p.port.linkedMarks ? p.port.linkedMarks() : std::nullopt;
            if (p.loadOnly) {
                // A replay shows the marks its run wrote, when they are there.
                if (const auto stored = readMarksFile(p.marksFile); stored && linked && p.port.restoreMarks)
                    p.port.restoreMarks(*stored);
            } else if (!linked) {
                return s.sort ? "INTERNAL ERROR: Sorted class averages gallery not accessible.\n"
                              : "INTERNAL ERROR: Class averages gallery not accessible.\n";
            } else if (linked->empty()) {
                return "No class averages selected for extraction.\n";
            } else {
                // A copy taken at preparation, so clicks made in the gallery afterwards do not
                // change what is written.
                p.marks = *linked;
            }
        }
        // The answers already name the marks file although it is written later, in the before
        // callback.
        lists.answers = extractAnswers(s, sorted, p.marksFile);
        return "";
    }
    }
    return "";
}

}  // namespace

bool selectPress(const std::vector<SelectStep>& order, const SelectPagePort& port, bool loadOnly,
                 const RunServices& services, std::string& pressMarks) {
    // Shared ownership keeps the marks and the file name alive as long as any callback still holds
    // them, even after this function returns.
    auto press = std::make_shared<Press>(Press{port, loadOnly, pressMarks, {}, {}});
    PageRunSteps steps;
    steps.page = 15;
    if (WizardChild > 0) steps.page = WizardChild;
    // The Abort press: the self search's stored run name goes (its angles are half written), and an
    // extraction's marks file with it.
    steps.abortEntries = !order.empty() && order.front() == SelectStep::selfSearch
                             ? std::vector<std::string>{"runButtonName"}
                             : std::vector<std::string>{};
    steps.abort = [&pressMarks] {
        if (!pressMarks.empty()) removeFile(pressMarks);
        // Forgetting the name after the deletion keeps a second Abort from removing a file written
        // under it later.
        pressMarks.clear();
    };
    steps.refused = [&port, &services](const std::string& why) {
        if (why == kSelfSearchNoInput) {
            if (services.popup) services.popup(why);
        } else if (port.alert) {
            port.alert(why);
        }
    };
    // Forgets the name but leaves the file on disk, so an Abort after this no longer deletes it.
    steps.clear = [&pressMarks] { pressMarks.clear(); };
    for (const SelectStep step : order) {
        ProgramStep program;
        program.run = runName(step);
        program.build = [press, step](ProgramLists& lists) { return prepare(*press, step, lists); };
        if (step == SelectStep::extract) {
            program.before = [press](const PressState&) {
                // Marks are only filled for an interactive extraction that is a real run; in the
                // other cases the program starts without a marks file being written.
                if (press->marksFile.empty() || press->marks.empty()) return true;
                if (!writeMarksFile(press->marksFile, press->marks)) {
                    press->port.alert(marksFileRefusal(press->marksFile));
                    return false;
                }
                // Set only after the write succeeded, so Abort deletes just a file this press
                // produced.
                press->pressMarks = press->marksFile;
                return true;
            };
        }
        program.after = [press, step](const PressState& state) {
            // Storing comes before showing: if the page dump fails, the press ends and no results
            // appear.
            if (press->port.store && !press->port.store(runName(step))) return AfterRun::fail;
            if (state.jobId > 0) return AfterRun::next;   // recorded: nothing to show yet
            return results(*press, step, false) ? AfterRun::next : AfterRun::fail;
        };
        steps.programs.push_back(std::move(program));
    }
    steps.show = [press, order, loadOnly] {
        if (!loadOnly) return true;   // each step showed its results after it
        for (const SelectStep step : order)
            if (!results(*press, step, true)) return false;
        return true;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
