/*
 * Keeps the rules of pages 10, 13 and 14 in one table and applies them to a press and to a load.
 * prepPage hands out a page's row; applyPrepPage works that row into the steps runPageCycle later
 * runs, and prepPageLoad wraps the page's restore so that the stored run name becomes a key of the
 * replay map. The closures both of them make hold copies of the row's data, so they do not depend
 * on the arguments staying alive.
 */
#include "pages/common/prep_pages.h"

#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/pages.h"

#include <algorithm>
#include <array>

namespace {

const char* const kMicrographMessage = "\nPlease browse for micrograph file to be processed.\n\n";

std::array<PrepPage, 3> makePages() {
    PrepPage p10;
    p10.page = 10;
    p10.title = pLabel[10];
    p10.emptyInputMessage = kMicrographMessage;
    p10.modulationAppendix = true;
    p10.printOut = PrintOutEmptying::byRun;
    p10.lastOrdinal = 28;
    p10.leftEntries = {"input", "mpiParallelisation", "mpiNodes", "mpiUseLocalFile", "mpiLocalFileName"};
    p10.runNames = {"runAll", "msaClassificationRunAll", "msaClassificationRunRemoveClassify",
                    "msaClassificationRunRemove", "centerParticlesRun"};
    p10.runNamePrefix = "extractParticles";

    PrepPage p13;
    p13.page = 13;
    p13.title = pLabel[13];
    p13.emptyInputMessage = kMicrographMessage;
    p13.printOut = PrintOutEmptying::whenAsked;
    p13.lastOrdinal = 39;
    p13.leftEntries = {"input", "mpiParallelisation", "mpiNodes"};
    p13.runNames = {"runAll", "centerParticlesRun", "nasRun", "pretreatRun"};

    PrepPage p14;
    p14.page = 14;
    p14.title = pLabel[14];
    p14.emptyInputMessage = "\nPlease browse for the input particles file.\n\n";
    p14.printOut = PrintOutEmptying::always;
    p14.lastOrdinal = 45;
    p14.leftEntries = {"inputFile", "inputOriginalFile", "mpiParallelisation", "mpiNodes", "mpiUseLocalFile",
                       "mpiLocalFileName"};
    p14.runNames = {"runAll", "refineOnly", "removeOnly", "bandpassFilter", "extractParticles", "useAllParticles"};
    p14.failureRemovesEntries = true;
    p14.failureKeepsEntries = {"bandpassFilter"};
    p14.unknownRun = UnknownRun::loadsJobOutput;
    return {p10, p13, p14};
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool prefixed(const PrepPage& page, const std::string& run) {
    // An empty prefix would match every run name, so it is ruled out first.
    return !page.runNamePrefix.empty() && run.compare(0, page.runNamePrefix.size(), page.runNamePrefix) == 0;
}

}  // namespace

const PrepPage* prepPage(int page) {
    // Built at the first call, when the titles are copied from pLabel: a label changed later does
    // not reach them. The pointers handed out stay valid for the program's life.
    static const std::array<PrepPage, 3> pages = makePages();
    for (const PrepPage& p : pages)
        if (p.page == page) return &p;
    return nullptr;
}

bool prepRunKnown(const PrepPage& page, const std::string& run) {
    return !run.empty() && (listed(page.runNames, run) || prefixed(page, run));
}

std::string prepPrefixAppendix(const PrepPage& page) {
    return page.modulationAppendix ? modulationAutoValues.value("PREFIX_APPENDIX") : std::string();
}

void applyPrepPage(const PrepPage& page, PageRunSteps& steps, std::function<std::string()> inputName,
                   const RunServices& services) {
    // The page's own check is copied out before steps.check is replaced. The page must have set
    // its check and its programs by now: a check set later would drop the input test, and a
    // program added later would miss the appendix.
    const std::function<bool()> own = steps.check;
    const std::function<void(const std::string&)> popup = services.popup;
    const std::string message = page.emptyInputMessage;
    steps.check = [own, popup, message, inputName = std::move(inputName)] {
        // A missing inputName counts as an empty input.
        if (!inputName || inputName().empty()) {
            if (popup) popup(message);
            return false;
        }
        return own ? own() : true;
    };
    const std::string appendix = prepPrefixAppendix(page);
    for (ProgramStep& program : steps.programs) program.prefixAppendix = appendix;
    if (page.failureRemovesEntries) {
        // One program outside the list is enough for a failure to remove the entry: on page 14 a
        // press of bandpassFilter alone keeps it, bandpassFilter together with refineOnly does
        // not. A press without programs does not keep it either.
        bool kept = !steps.programs.empty();
        for (const ProgramStep& program : steps.programs) kept = kept && listed(page.failureKeepsEntries, program.run);
        if (!kept) steps.failureEntries = {"runButtonName"};
    }
}

PageLoad prepPageLoad(const PrepPage& page, PageLoad load, std::function<bool()> loadJobOutput) {
    // The stored name of a run the page does not know: no run name can hold a line end.
    static const std::string kUnknown = "\n";
    PageLoad settled;
    settled.page = load.page;
    settled.replay = load.replay;
    const std::string prefix = page.runNamePrefix;
    const bool loadsOutput = page.unknownRun == UnknownRun::loadsJobOutput;
    // A replay the page itself put under this key must not answer for an unknown name; only the
    // job output replay below may.
    settled.replay.erase(kUnknown);
    if (loadsOutput)
        settled.replay[kUnknown] = [loadJobOutput] {
            if (loadJobOutput) loadJobOutput();
            return true;
        };
    settled.restore = [page, restore = std::move(load.restore), prefix, loadsOutput](std::string& run) {
        if (!restore || !restore(run) || run.empty()) return false;
        if (!prepRunKnown(page, run) && !loadsOutput) {
            // A name none of the page's runs has (a line cut short, a hand edit) is damage.
            noteDamagedEntry(pageKey(page.page, page.lastOrdinal, "runButtonName"), run);
            return false;
        }
        // An unknown name gets this far only where loadsOutput holds. A listed name keeps its own
        // replay, ahead of the prefix rule; on page 10 "extractParticlesA" is looked up as
        // "extractParticles".
        if (!prepRunKnown(page, run)) run = kUnknown;
        else if (!listed(page.runNames, run) && prefixed(page, run)) run = prefix;
        return true;
    };
    return settled;
}
