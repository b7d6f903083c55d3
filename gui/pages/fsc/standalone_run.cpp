/*
 * Runs volcmp for the stand-alone FSC page by filling a PageRunSteps and handing it to
 * runPageCycle. The check settles the voxel size and tries the answers; the program step builds
 * them again from the same values and keeps the output answer, from which the later steps derive
 * the PLT and CSV names. The steps share this function's locals by reference, so they must not
 * outlive the call.
 */
#include "pages/fsc/standalone_run.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

namespace {

bool exists(const std::string& name) { return korvexFileExists(name); }

}  // namespace

bool standaloneFscRun(const StandaloneFscPort& port, const RunServices& services) {
    StandaloneValues v = port.values;
    std::string outputAnswer;
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.abortEntries = {};
    steps.check = [&] {
        // Volumes sampled differently give curves on no common scale: nothing runs.
        const StandalonePixelSizes sizes = standalonePixelSizes(port.pixelSizes(v), v.voxelSize);
        if (!sizes.refusal.empty()) {
            dialogs().alert(sizes.refusal);
            return false;
        }
        // Fills only a voxel size that is not positive: 0 with an agreed 1.5 becomes 1.5, while an
        // entered 2.0 stays. This must precede standaloneAnswers, which reads v.
        if (!(v.voxelSize > 0) && sizes.agreed > 0) {
            v.voxelSize = sizes.agreed;
            port.setVoxelSize(v.voxelSize);
        }
        std::string refusal;
        standaloneAnswers(v, exists, refusal);
        if (refusal.empty()) return true;
        if (services.popup) services.popup(refusal);
        return false;
    };
    steps.clear = port.clear;
    ProgramStep volcmp;
    volcmp.run = "volcmp";
    volcmp.head = false;
    volcmp.recorded = false;
    volcmp.build = [&](ProgramLists& lists) {
        std::string refusal;
        lists.command = {"threed", "volcmp"};
        lists.arguments = {"GUI_FSC"};
        lists.answers = standaloneAnswers(v, exists, refusal);
        if (!lists.answers.empty()) outputAnswer = standaloneOutputAnswer(*standaloneInputs(v).front().name);
        return refusal;
    };
    // Success is judged by the plot's existence; the press state is ignored.
    volcmp.after = [&](const PressState&) {
        if (plotExists(outputAnswer)) return AfterRun::next;
        dialogs().alert("Error opening PLT file with the output FSC curves");
        return AfterRun::fail;
    };
    steps.programs = {volcmp};
    steps.show = [&] {
        const std::string plt = standalonePltName(outputAnswer);
        port.setOutputs(plt, standaloneCsvName(outputAnswer));
        return port.showCurves(plt);
    };
    return runPageCycle(steps, port.button, false, services);
}
