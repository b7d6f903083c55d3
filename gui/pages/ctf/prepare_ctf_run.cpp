/*
 * Runs one press of the page's run button, or its replay, by filling a set of step functions and
 * handing them to the shared run cycle. The check step settles the input and any eigenimages, the
 * program step turns the settings into pellanor's answers, the store step writes the page to the
 * project file, and the show step reads the result names back from there. Those names pass through
 * a lookup that behaves differently during a replay, governed by a file-wide flag that is set
 * around the cycle.
 */
#include "pages/ctf/prepare_ctf_run.h"

#include "pages/common/kept_results.h"
#include "pages/ctf/prepare_ctf_state.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

namespace {

// While a Load replays the stored run, each result pair must be the one the page showed: the page
// keeps the stamps of its pairs after every good run.
bool replaying = false;

void tell(const RunServices& services, const std::string& message) {
    if (services.alert) services.alert(message);
}

}  // namespace

const std::vector<std::string>& prepareCTFResultKeys() {
    // Built at the first call and kept, so the returned reference stays valid. The two ring radii
    // are not listed because they are numbers, not the names of result pairs.
    static const std::vector<std::string> keys = {
        "0159_MICROGRAPH_AMPLITUDES_SUM", "0165_MICROGRAPH_AMPLITUDES_PREPARED", "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES",
        "0190_MICROGRAPH_AMPLITUDES_EIGENFILT", "0200_MICROGRAPH_AMPLITUDES_CLASSUMS"};
    return keys;
}

bool prepareCTFResultName(const char* key, std::string& name, const std::function<void(const std::string&)>& alert) {
    // The name is filled from the project file first, so it holds the current entry even when
    // false is returned. Outside a replay that entry is accepted without looking at the stamps.
    name = readProjectFile(projectFile, key);
    if (!replaying) return true;
    const KeptResult kept = keptResult(projectFile, kPrepareCTFPage, key);
    if (kept.state == KeptResult::rewritten) {
        if (alert) alert(kept.message);
        return false;
    }
    // An unchanged pair is opened under the name kept with its stamp. A state that is neither
    // rewritten nor same falls through with the project file's current entry.
    if (kept.state == KeptResult::same) name = kept.name;
    return true;
}

bool prepareCTFRun(const PrepareCTFPagePort& port, PrepareCTFMode mode, bool loadOnly, const RunServices& services) {
    // The settings are read once, so the answers, the page dump and the stored option describe the
    // same run even if a widget changes meanwhile. This callback is called untested and must be
    // set, while the other callbacks of the port used here may be empty. The steps below capture
    // locals by reference and must not outlive this call.
    const PrepareCTFSettings s = port.settings();
    std::string eigenimages;
    PageRunSteps steps;
    steps.page = kPrepareCTFPage;
    steps.check = [&] {
        if (s.input.empty()) {
            if (services.popup) services.popup("\nPlease browse for files to be prepared.\n\n");
            return false;
        }
        if (port.headerValues && !port.headerValues(!loadOnly)) return false;
        if (mode == PrepareCTFMode::eigenfilterAmplitudes) {
            // The name is looked up during the check and reused when the answers are built. In the
            // other modes it stays empty.
            eigenimages = readProjectFile(projectFile, "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES");
            if (!korvexFileExists(eigenimages)) {
                tell(services, "**ERROR, Prepared micrograph eigenfiltered amplitudes file does not exist\n" + eigenimages);
                return false;
            }
        }
        return true;
    };
    steps.clear = [&] {
        if (port.clear) port.clear();
    };
    steps.refused = [&](const std::string& error) { tell(services, error); };
    ProgramStep pellanor;
    pellanor.run = prepareCTFModeWord(mode);
    pellanor.build = [&](ProgramLists& lists) {
        lists.command = {kPellanorDirectory, kPellanorProgram};
        lists.answers = prepareCTFAnswers(mode, s, prepareCTFValues(), eigenimages);
        return std::string();
    };
    steps.programs = {pellanor};
    steps.store = [&] {
        if (!storePageKeys(projectFile, prepareCTFPageKeys(s, prepareCTFModeWord(mode)))) return false;
        // The kept results are recorded only after the radii are written, as the || stops at the
        // first failure; both failures share one message.
        if (!writeProjectFileEntries(projectFile, prepareCTFRadiusEntries(s), "") ||
            !keepResults(projectFile, kPrepareCTFPage, prepareCTFResultKeys())) {
            tell(services, "\n**ERROR: Cannot update project file " + projectFile + "\n\n");
            return false;
        }
        if (port.stored) port.stored();
        return true;
    };
    steps.show = [&] {
        if (port.panes && !port.panes()) return false;
        std::string amplitudes;
        if (!prepareCTFResultName("0165_MICROGRAPH_AMPLITUDES_PREPARED", amplitudes, services.alert)) return false;
        if (!korvexFileExists(amplitudes)) {
            tell(services, "**ERROR, Prepared micrograph amplitudes file does not exist\n" + amplitudes);
            return false;
        }
        if (port.amplitudes) port.amplitudes(amplitudes);
        if (port.views && !port.views(mode)) return false;
        // The panes are asked for a second time because the follow-up buttons must not be touched
        // if the panes went away while the views were built.
        if (port.panes && !port.panes()) return false;
        if (port.followUps) port.followUps(prepareCTFFollowUps(mode));
        // The option for the CTF page; a Load that finds it stored leaves the file alone (any
        // write puts the file's lines into their sorted order).
        const std::string option = prepareCTFInputOption(mode, s.msaEigenfilter, s.msaClassify);
        // An empty option writes nothing, so whatever an earlier run stored remains.
        const char* const optionKey = "0210_CTF_CORRECT_INPUT_OPTION";
        if (!option.empty() && readProjectFile(projectFile, optionKey) != option)
            writeProjectFileEntries(projectFile, {{optionKey, option}}, "");
        return true;
    };
    steps.resetPage = kPrepareCTFPage + 1;
    // The flag has to be set before the cycle starts, since the show step's name lookup depends on
    // it. Putting the earlier value back, rather than false, keeps an outer replay intact if a run
    // is started inside it.
    const bool saved = replaying;
    replaying = loadOnly;
    const bool done = runPageCycle(steps, port.button, loadOnly, services);
    replaying = saved;
    return done;
}
