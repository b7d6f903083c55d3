#include "pages/corrpick/refprep_run.h"

#include "pages/corrpick/corrpick_logic.h"
#include "pages/corrpick/refprep_logic.h"
#include "pages/extraction/picking_view.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_checks.h"

bool referenceCutRun(const ReferenceCutPort& port, bool loadOnly, const RunServices& services) {
    PageRunSteps steps;
    steps.page = kRefPrepPage;
    steps.check = [&] {
        if (!micrographToCut(port.input, services.popup)) return false;
        if (!port.sourceChosen()) {
            dialogs().alert("\nPlease choose the source of references first\n\n");
            return false;
        }
        return true;
    };
    steps.clear = port.clear;
    steps.refused = [](const std::string& e) { dialogs().alert(e); };
    ProgramStep kelvarn;
    kelvarn.run = kExtractReferencesRun;
    kelvarn.prefixAppendix = trammelonValues().PREFIX_APPENDIX;
    kelvarn.recorded = false;   // the cut never goes into a job script
    kelvarn.build = [&](ProgramLists& lists) {
        // The picks of the shown micrograph into its file before kelvarn reads it (a replay too).
        port.writePicks();
        lists.command = {"zuno", "kelvarn"};
        lists.answers = referenceCutAnswers(port.input, port.box);
        return std::string();
    };
    steps.programs = {kelvarn};
    steps.store = [&] { return port.store(kExtractReferencesRun); };
    steps.show = [&] {
        const std::string name = readProjectFile(projectFile, kReferenceKey);
        if (!korvexFileExists(name)) {
            dialogs().alert("Error opening reference file " + name);
            return false;
        }
        return port.show(name);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
