#include "pages/common/run_cycle.h"

#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/runner.h"
#include "shell/runner_core.h"
#include "shell/stopping.h"

RunServices shellRunServices() {
    RunServices s;
    s.jobHeader = [](int id) { return korvexJobHeader(id); };
    s.execute = [](ProgramLists& lists, int jobId) {
        return korvexExecute(lists.command, lists.answers, lists.arguments, true, 0, "", jobId, false, true, false);
    };
    s.jobTrailer = [](int id) { return korvexJobTrailer(id); };
    s.abort = [] {
        removeEntryFromProjectFile(projectFile, "runButtonName");
        korvexKillProcess(true);
    };
    s.popup = [](const std::string& message) { dialogs().popup(message, frontEnv().timers.popup); };
    s.programRunning = [](int page) { return page >= 0 && page < kSlotCount && childPID[page] != 0; };
    return s;
}

std::string refusedValueMessage(const std::vector<std::string>& answers) {
    const auto refused = refusedAnswer(answers);
    if (!refused) return "";
    std::string shown = *refused;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return "\nThe value\n\n   " + shown +
           "\n\ncannot be given to the program: a value beginning with \"$\" or \"!\"\nwould run as a shell "
           "command, and \"*\" would end its questions.\nA file of that name can be given as \"./" +
           shown + "\".\n\n";
}

bool runPageCycle(const PageRunSteps& steps, const RunButtonPort& button, bool loadOnly,
                  const RunServices& services) {
    // 1. The panes.
    if (steps.check && !steps.check()) return false;

    // 2. A press while the page's program runs is the Abort press, or ignored.
    const bool running = services.programRunning && services.programRunning(steps.page);
    const std::string label = button.label ? button.label() : std::string();
    if (running && label.rfind("Abort", 0) != 0) return false;
    if (button.setLabel) button.setLabel("Abort");
    if (running) {
        if (services.abort) services.abort();
        return false;
    }
    const auto restore = [&] {
        if (button.setLabel) button.setLabel(label);
    };

    // 3. A fresh start.
    if (steps.clear) steps.clear();

    // 4. The lists.
    ProgramLists lists;
    const std::string error = steps.build ? steps.build(lists) : std::string();
    if (!error.empty()) {
        if (steps.refused) steps.refused(error);
        restore();
        return false;
    }
    if (const std::string why = refusedValueMessage(lists.answers); !why.empty()) {
        if (services.popup) services.popup(why);
        restore();
        return false;
    }

    // 5. The program.
    int jobId = 0;
    if (!loadOnly) {
        if (steps.prepare && !steps.prepare()) {
            restore();
            return false;
        }
        jobId = services.jobHeader ? services.jobHeader(0) : 0;
        if (!services.execute || !services.execute(lists, jobId)) {
            restore();
            return false;
        }
        // 6. The page's state.
        if (steps.store && !steps.store()) {
            restore();
            return false;
        }
    }

    // 7. The label; a job shows nothing now.
    restore();
    if (jobId != 0) return services.jobTrailer ? services.jobTrailer(jobId) : false;

    // 8. The results.
    return steps.show ? steps.show() : true;
}
