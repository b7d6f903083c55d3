// The window of the MSA and classification pages' window tests: a wizard with the three panes
// and the print-out panel of the refinement page (18) and of the aligned-particles page (20), and
// the bottom bar's Load and Next buttons bound to the shell's globals; the wizard shows page 0.
#pragma once

#include "../../shell/win_fixture.h"

#include "pages/msa/msa_page.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>

#include <functional>

namespace msatest {

// `otherPage`, when given, builds the panes of another page n into its group and says whether it did.
inline Fl_Double_Window* buildPagesWindow(const char* title, const std::function<bool(int)>& otherPage = {}) {
    auto* window = new Fl_Double_Window(1530, 850, title);
    iWizard = new Fl_Wizard(10, 30, 1520, 820);
    for (int n = 0; n < kWizardPages; ++n) {
        auto* page = new Fl_Group(10, 30, 1520, 820);
        if (n == 18) {
            makeMSAandClassificationLeft(15, 55, 640, 480);
            makeMSAandClassificationMiddle(665, 55, 280, 785);
            makeMSAandClassificationRight(955, 55, 565, 785);
            outputDisplay[18] = new KorvexOutput(15, 540, 640, 300);
        } else if (n == 20) {
            makeMSAandClassification2Left(15, 55, 640, 360);
            makeMSAandClassification2Middle(665, 55, 280, 785);
            makeMSAandClassification2Right(955, 55, 565, 785);
            outputDisplay[20] = new KorvexOutput(15, 420, 640, 420);
        } else if (!otherPage || !otherPage(n)) {
            new Fl_Box(10, 30, 100, 20, "page");
        }
        page->end();
    }
    iWizard->end();
    loadButton = new Fl_Button(10, 825, 60, 20, "Load");
    nextButton = new Fl_Button(80, 825, 60, 20, "Next");
    nextButton->callback(nextButton_cb);
    window->end();
    iWizard->value(iWizard->child(0));
    window->show();
    wintest::settle();
    return window;
}

// What buildPagesWindow bound, unbound (before the window is deleted).
inline void unbindPagesWindow() {
    outputDisplay[18] = outputDisplay[20] = nullptr;
    loadButton = nullptr;
    nextButton = nullptr;
    WizardChild = 0;
    iWizard = nullptr;
}

}  // namespace msatest
