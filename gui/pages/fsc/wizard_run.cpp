#include "pages/fsc/wizard_run.h"

#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

namespace {

void alert(const std::string& text) { dialogs().alert(text); }

// The pair an entry names and why it shows nothing (a file of it gone, a link to nothing), for
// the alert of an output the page cannot show; "" for an entry that names nothing.
std::string missingPair(const std::string& name) {
    const std::string problem = korvexPairProblem(name);
    return problem.empty() ? std::string() : ": " + shownValue(problem);
}

}  // namespace

bool wizardFscRun(const WizardFscPort& port, bool loadOnly, const RunServices& services) {
    const bool reconstruction = port.reconstruction;
    const WizardFscValues& v = port.values;
    const std::string& input = port.input;
    const char* const runWord = reconstruction ? kFscRunReconstruction : kFscRunFscOnly;
    bool galleryFailed = false;
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.check = [&] {
        if (input.empty()) {
            if (services.popup)
                services.popup(reconstruction ? "\nPlease browse for input (best) class averages file.\n\n"
                                              : "\nPlease browse for input 3D sub-volumes file.\n\n");
            return false;
        }
        if (!port.headerValuesComplete()) return false;
        if (!port.symmetryCode()) {
            // ostrevan needs the symmetry code of the header's first record; a header that is
            // there but cannot be opened is named with the reason
            const std::string header = cutExtension(input) + ".hed";
            const InputFile opened(header);
            const bool there = opened.isOpen() || opened.fault() == FileFault::missing;
            alert("Error reading KORVEX header file: " +
                  (there ? shownValue(input) : fileFaultMessage(header, opened.fault())));
            return false;
        }
        return true;
    };
    steps.clear = port.clear;
    ProgramStep ostrevan;
    ostrevan.run = runWord;
    ostrevan.build = [&](ProgramLists& lists) {
        lists.command = {"zuno", "ostrevan"};
        const std::optional<long long> code = port.symmetryCode();
        if (!code) return "Error reading KORVEX header file: " + input;
        lists.answers = wizardFscAnswers(v, reconstruction, *code);
        return std::string();
    };
    steps.programs = {ostrevan};
    steps.store = [&] { return port.store(runWord); };
    steps.show = [&] {
        const ProjectKeys keys(projectFile, {kFscVolumesKey, kFscReprojectionsKey, kFscPltKey});
        const std::string& volumes = keys[kFscVolumesKey];
        const std::string& repro = keys[kFscReprojectionsKey];
        if (reconstruction) {
            if (!korvexFileExists(volumes)) {
                alert("Error opening output file with 3D sub-volumes" + missingPair(volumes));
                return false;
            }
            port.setOutput(WizardFscOutput::volumes, volumes);
            // The sub-volumes are not shown, but they are what the run made: a cut file, or a
            // header no reader of the page opens that cannot be read, is named.
            if (nameUnreadableHeader(volumes) || !pairHoldsItsImages(volumes)) return false;
            if (!korvexFileExists(repro)) {
                alert("Error opening output file with reprojections of the 3D sub-volumes" + missingPair(repro));
                return false;
            }
            port.setOutput(WizardFscOutput::reprojections, repro);
        }
        // The sub-volumes the curves were computed from: damaged since, the curves are not theirs.
        if (!reconstruction && (nameUnreadableHeader(input) || !pairHoldsItsImages(input))) return false;
        const std::string& plt = keys[kFscPltKey];
        if (plt.empty() || !plotExists(plt)) {
            const std::string name = cutExtension(plt) + ".plt";
            alert("Error opening PLT file with the output FSC curves" +
                  (plt.empty() ? std::string() : ": " + fileFaultMessage(name, InputFile(name).fault())));
            return false;
        }
        const std::string pltName = cutExtension(plt) + ".plt";
        port.setOutput(WizardFscOutput::plt, pltName);
        port.galleryTabs(reconstruction);
        if (reconstruction) {
            if (!korvexFileExists(v.classAverages)) {
                alert("Error opening KORVEX file: " + v.classAverages);
                return false;
            }
            galleryFailed = !port.showGalleries(v.classAverages, repro);
        }
        if (!port.showCurves(pltName)) return false;
        return !galleryFailed;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
