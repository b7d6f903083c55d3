/*
 * Describes one press as the steps of a page run and leaves their order to runPageCycle, whose
 * result it returns. The program step gets its answers from the option word, and the show step
 * looks for the option's picture beside the executable.
 */
#include "pages/fsc/end_run.h"

#include <sys/stat.h>

#include "pages/fsc/end_logic.h"
#include "shell/globals.h"
#include "shell/utilities.h"

namespace {

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool endOptionRun(const std::string& option, const EndPagePort& port, const RunServices& services) {
    if (WizardChild == 0) return false;
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.clear = port.clear;
    ProgramStep pellwick;
    pellwick.run = "pellwick";
    pellwick.head = false;
    pellwick.recorded = false;
    // This lambda and the show step hold the arguments by reference, so the steps may be used only
    // while this call lasts.
    pellwick.build = [&option](ProgramLists& lists) {
        lists.command = {"misc", "pellwick"};
        lists.answers = pellwickAnswers(option);
        return std::string();
    };
    steps.programs = {pellwick};
    steps.abortEntries = {};
    steps.abort = port.redraw;
    steps.show = [&] {
        const std::string path = returnExecutablePath() + "/" + endPictureOf(option);
        // No picture: nothing shown.
        port.show(regularFile(path) ? path : std::string(), endQuotationOf(option));
        return true;
    };
    RunButtonPort button;
    // The label is worked out from the run's state and not read from a widget. The page number is
    // copied, so the question stays about the page where the press was made.
    button.label = [page = steps.page, running = services.programRunning] {
        return std::string(running && running(page) ? "Abort" : "");
    };
    button.setLabel = [](const std::string&) {};
    button.widget = port.stopButton;
    return runPageCycle(steps, button, false, services);
}
