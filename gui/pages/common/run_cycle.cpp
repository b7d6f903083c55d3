#include "pages/common/run_cycle.h"

#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/runner.h"
#include "shell/runner_core.h"
#include "shell/stopping.h"

#include <FL/Fl_Widget.H>


RunServices shellRunServices() {
    RunServices s;
    s.jobHeader = [](int id) { return korvexJobHeader(id); };
    s.execute = [](ProgramLists& lists, int jobId) {
        return korvexExecute(lists.command, lists.answers, lists.arguments, true, 0, "", jobId, false, true, false);
    };
    s.jobTrailer = [](int id) { return korvexJobTrailer(id); };
    s.removeEntries = [](const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) removeEntryFromProjectFile(projectFile, entry);
    };
    s.abort = [remove = s.removeEntries](const std::vector<std::string>& entries) {
        remove(entries);
        korvexKillProcess(true);
    };
    s.popup = [](const std::string& message) { dialogs().popup(message, frontEnv().timers.popup); };
    s.programRunning = [](int page) { return page >= 0 && page < kSlotCount && childPID[page] != 0; };
    s.discardJob = korvexJobDiscard;
    s.alert = [](const std::string& message) { dialogs().alert(message); };
    s.mayStart = [](const ProgramLists& lists) { return korvexExecuteMayStart(lists.command, false); };
    return s;
}

std::vector<std::string> workFlowHead(const std::string& prefix) { return {"GUI_MODE", prefix, projectFile}; }

std::string refusedValueMessage(const std::vector<std::string>& answers) {
    const auto refused = refusedAnswer(answers);
    if (!refused) return "";
    const std::string shown = visibleAnswer(*refused);
    return "\nThe value\n\n   " + shown +
           "\n\ncannot be given to the program: a value beginning with \"$\" or \"!\"\nwould run as a shell "
           "command, \"*\" would end its questions, and a control character\nwould act on its terminal.\nA "
           "file of that name can be given as \"./" + shown + "\".\n\n";
}

bool abortLabel(const std::string& label) { return label.rfind("Abort", 0) == 0; }

bool pageProgramRunning(int page, const RunServices& services) {
    return services.programRunning && services.programRunning(page);
}

namespace {

// 1. While the page's program runs, a press is the Abort press or nothing (true); false when none runs.
bool pageBusyPress(const PageRunSteps& steps, const std::string& label, const RunServices& services) {
    if (!pageProgramRunning(steps.page, services)) return false;
    if (abortLabel(label)) abortPagePress(steps, services);
    return true;
}

}  // namespace

ReRunPress reRunMenuPress(int page, const std::string& label, const RunServices& services) {
    if (!abortLabel(label)) return ReRunPress::pick;
    return pageProgramRunning(page, services) ? ReRunPress::abort : ReRunPress::idle;
}

void abortPagePress(const PageRunSteps& steps, const RunServices& services) {
    if (steps.abort) steps.abort();
    if (services.abort) services.abort(steps.abortEntries);
}

void setResetBits(const std::vector<int>& pages) {
    for (const int page : pages)
        if (page >= 0 && page < static_cast<int>(resetInputFileName.size()))
            resetInputFileName.set(static_cast<std::size_t>(page));
}

bool runPageCycle(const PageRunSteps& steps, const RunButtonPort& button, bool loadOnly,
                  const RunServices& services) {
    // 1. While the page's program runs, a press is the Abort press or nothing, before any check
    //    (a check that fails now, on an output the program made, must not keep it running).
    const std::string label = button.label ? button.label() : std::string();
    if (pageBusyPress(steps, label, services)) return false;

    // 2. The panes.
    if (steps.check && !steps.check()) return false;

    // 3. The label.
    if (button.setLabel) button.setLabel("Abort");
    const auto restore = [&] {
        if (button.setLabel) button.setLabel(label);
    };

    // 4. A fresh start.
    if (steps.clear) steps.clear();

    PressState press;
    press.loadOnly = loadOnly;
    const auto fail = [&](const std::string& run) {
        restore();
        if (press.jobId > 0 && services.discardJob) {
            std::string kept;
            if (!services.discardJob(press.jobId, kept) && services.alert)
                services.alert("\n**WARNING: The files of the failed job cannot be removed and stay in the "
                               "working directory:\n" + kept + "\n\n");
        }
        if (!steps.failureEntries.empty() && services.removeEntries) services.removeEntries(steps.failureEntries);
        if (steps.failed) steps.failed(run);
        if (steps.emptied) steps.emptied();
        return false;
    };

    // A refusal before a program starts: once an earlier program was recorded into a job, the job
    // is given up as on a failure, so no half-written job stays behind.
    const auto refuse = [&](const std::string& run) {
        if (press.jobId > 0) return fail(run);
        restore();
        if (steps.emptied) steps.emptied();
        return false;
    };

    // 5. The programs.
    for (const ProgramStep& program : steps.programs) {
        ProgramLists lists;
        const std::string error = program.build ? program.build(lists) : std::string();
        if (!error.empty()) {
            if (steps.refused) steps.refused(error);
            return refuse(program.run);
        }
        if (program.head) {
            std::vector<std::string> head = workFlowHead(iPrefix + program.prefixAppendix);
            lists.answers.insert(lists.answers.begin(), head.begin(), head.end());
        }
        if (const std::string why = refusedValueMessage(lists.answers); !why.empty()) {
            if (services.popup) services.popup(why);
            return refuse(program.run);
        }
        if (loadOnly) continue;
        if (services.mayStart && !services.mayStart(lists)) return refuse(program.run);

        int id = 0;
        if (program.recorded) {
            if (press.jobId == 0 && services.jobHeader) press.jobId = services.jobHeader(0);
            if (press.jobId < 0) {
                // The header told why; it made no files.
                press.jobId = 0;
                return fail(program.run);
            }
            id = press.jobId;
        }
        if (program.before && !program.before(press)) return fail(program.run);
        // The button reads "Abort" while the program runs and stops it when pressed, whatever has
        // the focus; it takes presses then even where the page keeps it inactive between runs (the
        // band-pass of "Run all" runs from the re-run menu button before that is made active).
        bool ran = false;
        {
            const RunAbortWidget stopper(button.widget);
            const bool inactive = button.widget && !button.widget->active();
            if (inactive) button.widget->activate();
            ran = services.execute && services.execute(lists, id);
            if (inactive) button.widget->deactivate();
        }
        if (!ran) {
            if (program.failureEndsPress) return fail(program.run);
            continue;
        }
        const AfterRun next = program.after ? program.after(press) : AfterRun::next;
        if (next == AfterRun::fail) return fail(program.run);
        if (next == AfterRun::stop) break;
    }

    // 6. The page's state.
    if (!loadOnly && steps.store && !steps.store()) return fail("");

    // 7. The label; a job shows nothing now.
    restore();
    if (press.jobId > 0) return services.jobTrailer ? services.jobTrailer(press.jobId) : false;

    // 8. The results.
    const bool shown = steps.show ? steps.show() : true;
    if (shown) {
        setResetBits({steps.resetPage});
        setResetBits(steps.resetPages);
    }
    return shown;
}
