/*
 * Runs the preparation as one pass of the shared run cycle: the check of the values, the fresh
 * start, dovrance with its answers, the page dump and the display of the result go to runPageCycle
 * as callbacks. They capture the port and the services by reference, so they must not outlive this
 * call. The values are asked from the port anew in each callback that needs them, while the name
 * of the result comes from the project file.
 */
#include "pages/movie/prepare_run.h"

#include "pages/movie/prepare_state.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

namespace {

constexpr int kPreparePage = 5;

void tell(const RunServices& services, const std::string& message) {
    if (services.alert) services.alert(message);
}

// The result step: the prepared pair the result key names, checked to hold what its header
// promises at a size one picture holds, then shown below the input.
bool showPreparedResult(const PreparePagePort& port, const RunServices& services) {
    const std::string output = readProjectFile(projectFile, kPrepareResultKey);
    if (!korvexFileExists(output)) {
        tell(services, prepareMissingResultAlert(output));
        return false;
    }
    // The field takes the name before the header is read, so it keeps that name when one of the
    // later checks fails.
    if (port.output) port.output(output);
    PrepareRecord out;
    {
        const GetHeader header(output.c_str(), 1);
        if (!header.file.headerWords) {
            tell(services, prepareUnreadableResultAlert(output));
            return false;
        }
        const imFile& f = header.file;
        // Entry 2 is widened to 64 bits before the 1 is added: a stored 0 gives 1, and 2147483647
        // gives 2147483648 without overflow.
        out = {static_cast<std::int64_t>(headerInt(f, 1, 2)) + 1, headerInt(f, 1, 13), headerInt(f, 1, 14),
               headerInt(f, 1, 74)};
    }
    if (!pairHoldsItsImages(output)) return false;
    if (!pictureSizeFits(out.pixels, out.lines)) {
        tell(services, "**ERROR: Can not show KORVEX file " + output + " at " + std::to_string(out.pixels) + " x " +
                           std::to_string(out.lines) + " pixels");
        return false;
    }
    const PrepareValues v = port.values();
    const std::optional<PrepareRecord> input = port.inputRecord ? port.inputRecord() : std::nullopt;
    const PrepareResultPlan plan = prepareResultPlan(v, input, out);
    return port.show ? port.show(plan, output) : true;
}

}  // namespace

bool prepareMicrographRun(const PreparePagePort& port, bool loadOnly, const RunServices& services) {
    PageRunSteps steps;
    steps.page = kPreparePage;
    steps.check = [&] {
        const PrepareValues v = port.values();
        if (v.input.empty()) {
            if (services.popup) services.popup(kPrepareEmptyInputPopup);
            return false;
        }
        // A replay with the final resize on needs the prepared pair the result key names.
        if (loadOnly && v.resizeFinal && !korvexFileExists(readProjectFile(projectFile, kPrepareResultKey))) {
            tell(services, kPrepareMissingOutputAlert);
            return false;
        }
        return true;
    };
    steps.clear = [&] {
        if (port.clear) port.clear();
    };
    ProgramStep dovrance;
    dovrance.run = kPrepareRunName;
    dovrance.build = [&](ProgramLists& lists) {
        lists.command = {kDovranceDirectory, kDovranceProgram};
        // An absent leftPaneShown counts as a pane that is not on screen.
        lists.answers = prepareAnswers(port.values(), port.leftPaneShown && port.leftPaneShown());
        return std::string();
    };
    steps.programs = {dovrance};
    // A port without a store operation counts as stored, just as one without a show operation
    // counts as shown.
    steps.store = [&] { return port.store ? port.store(kPrepareRunName) : true; };
    steps.show = [&] { return showPreparedResult(port, services); };
    steps.resetPage = kPreparePage + 1;
    return runPageCycle(steps, port.button, loadOnly, services);
}
