#include "pages/common/page_load.h"

#include "project/project_file.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"

#include <FL/Fl_Wizard.H>

#include <FL/Fl_Button.H>

bool loadPage(const PageLoad& load) {
    std::string run;
    if (!load.restore || !load.restore(run)) return false;
    const auto replay = load.replay.find(run);
    if (replay == load.replay.end() || !replay->second) return false;
    return replay->second();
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

bool currentPageShown() {
    return WizardChild != 0 && iWizard && WizardChild < iWizard->children() &&
           iWizard->value() == iWizard->child(WizardChild);
}
