/*
 * Runs the two jobs of the reference page: cutting hand-picked references out of a micrograph with
 * kelvarn, and pretreating a reference stack with aldrevin. Both functions fill a PageRunSteps
 * with lambdas for checking, building the answers, storing the page and showing the results, and
 * leave the order of these to runPageCycle. The programs' results come back through the project
 * file: the show steps read file names from its keys and hand them to the port's display
 * functions. The lambdas hold references to the port and to locals, so the cycle must be finished
 * with them when it returns.
 */
#include "pages/corrpick/refprep_run.h"

#include "pages/corrpick/corrpick_logic.h"
#include "pages/common/page_keys.h"
#include "pages/corrpick/refprep_logic.h"
#include "pages/extraction/picking_view.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

// The micrograph is tested before the source, so a press with both wrong reports only the
// micrograph. The picks are written inside the build step rather than the check, so a refused
// press leaves the picks file as it was.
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
        // The name is read here and not when the steps are set up, because the key may change
        // during the run that comes before the show.
        const std::string name = readProjectFile(projectFile, kReferenceKey);
        if (!korvexFileExists(name)) {
            dialogs().alert("Error opening reference file " + name);
            return false;
        }
        return port.show(name);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool pretreatRun(const PretreatPort& port, bool loadOnly, const RunServices& services) {
    const PretreatValues& v = port.values;
    PageRunSteps steps;
    steps.page = kRefPrepPage;
    steps.resetPage = kRefPrepPage + 1;
    steps.check = [&] {
        if (port.input.empty()) {
            // The popup may be unset; the press is then still refused, only without a message.
            if (services.popup) services.popup("\nPlease browse for references file to be processed.\n\n");
            return false;
        }
        if (port.source == RefSource::Unset) {
            dialogs().alert("\nPlease choose the source of references first\n\n");
            return false;
        }
        return true;
    };
    steps.clear = port.clear;
    steps.refused = [](const std::string& e) { dialogs().alert(e); };
    ProgramStep aldrevin;
    aldrevin.run = kPretreatRun;
    aldrevin.head = false;   // aldrevin asks for its request before the head
    aldrevin.build = [&](ProgramLists& lists) {
        lists.command = {"zuno", "aldrevin"};
        lists.answers = pretreatAnswers(workFlowHead(iPrefix), port.input, v, aldrevinValues());
        return std::string();
    };
    steps.programs = {aldrevin};
    steps.store = [&] { return port.store(kPretreatRun); };
    steps.show = [&] {
        // The tabs are derived from the same values that went into aldrevin's answers, so a step
        // that was not asked for is neither looked up nor reported as missing.
        const StepTabs t = stepTabs(v);
        const ProjectKeys keys(projectFile, {kCentredKey, kMirrorKey, kAlignedKey, kRotSymmKey, kPreparedKey});
        struct Step {
            bool on;
            const char* key;
            const char* missing;
        };
        const Step stepList[] = {
            {t.centred, kCentredKey, "Error opening related centred references file: "},
            {t.mirrored, kMirrorKey, "Error opening related mirrored references file: "},
            {t.aligned, kAlignedKey, "Error opening related aligned references file: "},
            {t.symmetrised, kRotSymmKey, "Error opening related rotationally symmetrised references file: "}};
        bool read = true;
        for (int k = 0; k < 4; ++k) {
            const Step& s = stepList[k];
            if (!s.on) continue;
            const std::string& name = keys[s.key];
            if (!korvexFileExists(name)) {
                // A missing file ends the show at once: later steps, the hand-over key and the
                // shown callback are all skipped. Steps already shown stay in their tabs.
                dialogs().alert(std::string(s.missing) + name);
                return false;
            }
            // The call stands before `&& read` so that one unreadable gallery does not keep the
            // following ones from being filled. Steps count from 1 while k counts from 0: k = 2 is
            // step 3, the aligned references.
            read = port.showStep(k + 1, name, t.finalStep == k + 1) && read;
        }
        const std::string& final = keys[kPreparedKey];
        if (!korvexFileExists(final)) {
            dialogs().alert("Error opening final prepare references file: " + final);
            return false;
        }
        read = port.showFinal(final, t.finalTab) && read;
        // The hand-over of a run; a Load only shows what a run left and writes no key.
        if (loadOnly) {
        } else if (port.source == RefSource::Micrograph) {
            // For picked references the input goes under the same key that the show step of the
            // cut reads, so a later replay of the cut shows this stack. The other sources hand
            // over just their type word.
            writeProjectFileEntries(projectFile, {{kReferenceKey, port.input}}, "");
        } else {
            writeProjectFileEntries(projectFile, {{kReferenceTypeKey, referenceTypeWord(port.source)}}, "");
        }
        port.shown(read);
        return read;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
