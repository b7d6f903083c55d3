/*
 * Runs the camera-correction page's presses through the shared page cycle. Each run takes one copy
 * of the page's values, turns it into a request, a run name and halvorn's answers, and fills a
 * PageRunSteps with the check, clear, program, store and show callbacks. runPageCycle then drives
 * those callbacks, and its result is the run's result. The callbacks reach the widgets only
 * through the CameraPagePort, and a clear, stored, show or showGain that is not set is skipped.
 * The state callback must be set, since both runs call it without a test.
 */
#include "pages/import/camera_run.h"

#include "pages/common/page_keys.h"
#include "pages/import/camera_checks.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

#include <sys/stat.h>

namespace {

CameraAnswerValues answerValues(const CameraPageState& s) {
    CameraAnswerValues v;
    v.micrographs = s.inputMicrograph;
    v.cameraAverage = s.inputCameraAverage;
    v.cameraSigma = s.inputCameraSigma;
    v.gainReference = s.inputGainReference;
    v.useAllMicrographs = s.useAllMicrographs;
    v.minimumSigma = s.minimumSigma;
    v.maximumSigma = s.maximumSigma;
    return v;
}

// The answers are captured by value, so the step keeps its own copy however late `build` is
// called. The command is given as directory and program name, and the step's run name is the one
// that is later stored with the page keys.
ProgramStep halvornStep(const std::string& run, const std::vector<std::string>& answers) {
    ProgramStep halvorn;
    halvorn.run = run;
    halvorn.build = [answers](ProgramLists& lists) {
        lists.command = {kHalvornDirectory, kHalvornProgram};
        lists.answers = answers;
        return std::string();
    };
    return halvorn;
}

// An empty optional equals neither value, so a press without a request counts as no statistics run
// and the page's earlier keys are not removed.
bool isStatistics(std::optional<CameraRequest> r) {
    return r == CameraRequest::calculateStatistics || r == CameraRequest::statisticsFromHeader;
}

// The page dump after a good run; a statistics run first removes every key of the page.
bool storeCameraPage(const CameraPagePort& port, const CameraPageState& s, const std::string& run, bool erode) {
    // The removal has to come before the write, since the other way round it would take the new
    // keys with it. A failure at either step returns false before `stored` is called, so that
    // callback runs only once the new keys are in the project file.
    if (erode && !erodeProjectFile(projectFile, WizardChild)) return false;
    if (!storePageKeys(projectFile, cameraPageKeys(s, WizardChild, run))) return false;
    if (port.stored) port.stored();
    return true;
}

}  // namespace

// `fromHeader` matters for the statistics button alone and `mode` for the run button alone. For
// example, the run button in mode "Correct" gives CameraRequest::correct whatever `fromHeader`
// says, and a widget that is neither button gives no request.
std::optional<CameraRequest> cameraRunRequest(CameraDisplayWidget widget, bool fromHeader, CameraMode mode) {
    if (widget == CameraDisplayWidget::statisticsButton)
        return fromHeader ? CameraRequest::statisticsFromHeader : CameraRequest::calculateStatistics;
    if (widget != CameraDisplayWidget::runButton) return std::nullopt;
    switch (mode) {
        case CameraMode::measure: return CameraRequest::measure;
        case CameraMode::correct: return CameraRequest::correct;
        case CameraMode::measureAndCorrect: return CameraRequest::measureAndCorrect;
        case CameraMode::none: break;
    }
    return std::nullopt;
}

// Each callback looks at the disk or the project file when it is called, not when this struct is
// made, so one set can serve both the check before halvorn runs and the display afterwards.
CameraDisplayFiles cameraDisplayFiles() {
    CameraDisplayFiles f;
    f.readKey = [](const std::string& key) { return readProjectFile(projectFile, key); };
    f.pairExists = [](const std::string& name) { return korvexFileExists(name); };
    // A plain stat on the name as given: a directory counts as existing too, and a relative name
    // is looked up from the working directory.
    f.fileExists = [](const std::string& name) {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0;
    };
    f.plotExists = [](const std::string& name) { return plotExists(name); };
    return f;
}

// The step callbacks capture this function's locals by reference, so they must not be kept or
// called after runPageCycle returns.
bool cameraCorrectionRun(const CameraPagePort& port, CameraDisplayWidget widget, bool fromHeader, bool loadOnly,
                         const RunServices& services, const CameraDisplayFiles& files) {
    // The panes cannot change while the run waits for halvorn: one look serves the whole run.
    const CameraPageState s = port.state();
    const CameraMode mode = cameraMode(s.measureButton, s.correctButton, s.measureAndCorrectButton);
    const std::optional<CameraRequest> request = cameraRunRequest(widget, fromHeader, mode);
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.check = [&] {
        // Only the run button in mode "Correct" needs the camera statistics ("Measure" not on).
        const bool correct = widget == CameraDisplayWidget::runButton && !s.measureButton && s.correctButton;
        const std::string popup =
            cameraRunPopup(s.inputMicrograph, correct, s.inputCameraAverage, files.pairExists(s.inputCameraAverage),
                           s.inputCameraSigma, files.pairExists(s.inputCameraSigma));
        if (popup.empty()) return true;
        if (services.popup) services.popup(popup);
        return false;
    };
    steps.clear = [&] {
        if (port.clear) port.clear(false);
    };
    const std::string run = request ? cameraRunName(*request) : std::string();
    // Without a request the run name stays empty and "*" is the only answer handed over; the
    // check, store and show steps are set up all the same.
    const std::vector<std::string> answers =
        request ? cameraAnswers(*request, answerValues(s)) : std::vector<std::string>{"*"};
    steps.programs = {halvornStep(run, answers)};
    steps.store = [&] { return storeCameraPage(port, s, run, isStatistics(request)); };
    steps.show = [&] {
        // The plan is made inside the callback, so it sees the keys and files as they are when the
        // results are shown. Made earlier, it would describe the state before halvorn ran.
        const CameraDisplayPlan plan =
            cameraDisplayPlan(widget, s.measureButton, s.correctButton, s.measureAndCorrectButton, files);
        return port.show ? port.show(plan, widget) : plan.ok;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

// Follows the same pattern as cameraCorrectionRun with a fixed request: no mode is looked at, and
// the clear callback gets true to pick the gain fields.
bool gainCorrectionRun(const CameraPagePort& port, bool loadOnly, const RunServices& services,
                       const CameraDisplayFiles& files) {
    const CameraPageState s = port.state();
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.check = [&] {
        const std::string popup =
            gainRunPopup(s.inputMicrograph, s.inputGainReference, files.pairExists(s.inputGainReference));
        if (popup.empty()) return true;
        if (services.popup) services.popup(popup);
        return false;
    };
    steps.clear = [&] {
        if (port.clear) port.clear(true);
    };
    const std::string run = cameraRunName(CameraRequest::gain);
    steps.programs = {halvornStep(run, cameraAnswers(CameraRequest::gain, answerValues(s)))};
    // The last argument is false because a gain run is no statistics run: the page keys are
    // rewritten without the earlier ones being removed first.
    steps.store = [&] { return storeCameraPage(port, s, run, false); };
    steps.show = [&] {
        std::string corrected, alert;
        // gainDisplayPlan fills either `corrected` or `alert`. On failure the text goes to the
        // alert service, not to the popup used by the check, and the show step fails.
        if (!gainDisplayPlan(files, corrected, alert)) {
            if (services.alert) services.alert(alert);
            return false;
        }
        return port.showGain ? port.showGain(corrected) : true;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
