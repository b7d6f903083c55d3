#include "pages/common/page_load.h"

#include "project/project_file.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "viewers/file_checks.h"
#include "viewers/image_header.h"

#include <FL/Fl_Wizard.H>

#include <FL/Fl_Button.H>

bool loadPage(const PageLoad& load) {
    // A result pair whose data file holds less than its header promises is named by the viewer
    // that opens it: the results are then not all shown.
    forgetNamedPairs();
    const std::int64_t named = pairShortfallsNamed();
    std::string run;
    if (!load.restore || !load.restore(run)) return false;
    const auto replay = load.replay.find(run);
    if (replay == load.replay.end() || !replay->second) return false;
    return replay->second() && pairShortfallsNamed() == named;
}

std::string pageLoadBanner(bool loaded) { return loaded ? loadProjectFileSuccess() : loadProjectFileFailure(); }

namespace {

void pageLoad_cb(Fl_Widget*, void* data) {
    const auto* load = static_cast<const PageLoad*>(data);
    const bool ok = loadPage(*load);
    if (load->page >= 0 && load->page < kSlotCount && outputDisplay[load->page])
        outputDisplay[load->page]->append(pageLoadBanner(ok));
    if (iWindow) iWindow->redraw();
}

}  // namespace

void bindPageLoad(const PageLoad& load) {
    if (loadButton) loadButton->callback(pageLoad_cb, const_cast<PageLoad*>(&load));
}

bool takeInputReset(int page) {
    if (page < 0 || static_cast<std::size_t>(page) >= resetInputFileName.size()) return false;
    const auto bit = static_cast<std::size_t>(page);
    const bool set = resetInputFileName.test(bit);
    resetInputFileName.reset(bit);
    return set;
}

std::string firstExistingPair(std::initializer_list<const char*> keys) {
    if (projectFile.empty()) return {};
    for (const char* key : keys) {
        const std::string name = readProjectFile(projectFile, key);
        if (!name.empty() && korvexFileExists(name)) return name;
    }
    return {};
}

bool currentPageShown() {
    return WizardChild != 0 && iWizard && WizardChild < iWizard->children() &&
           iWizard->value() == iWizard->child(WizardChild);
}
