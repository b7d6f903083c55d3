// The window of the first MSA page's window tests: a wizard with the page's three panes and its
// print-out panel at page 14, and the bottom bar's Load, Back and Next buttons bound to the shell's
// globals. The wizard shows page 0; a test shows page 14 when it needs the page's first showing.
#pragma once

#include "../../shell/win_fixture.h"

#include "pages/msa1/msa1_page.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>

namespace msa1test {

struct PageWindow {
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;
    Fl_Button* back = nullptr;
    Fl_Button* next = nullptr;
};

inline PageWindow buildPageWindow(const char* title) {
    PageWindow w;
    w.window = new Fl_Double_Window(1530, 850, title);
    iWizard = new Fl_Wizard(10, 30, 1520, 820);
    for (int n = 0; n < kWizardPages; ++n) {
        auto* page = new Fl_Group(10, 30, 1520, 820);
        if (n == 14) {
            makeFirstMSAandClassificationLeft(15, 55, 640, 420);
            makeFirstMSAandClassificationMiddle(665, 55, 280, 785);
            makeFirstMSAandClassificationRight(955, 55, 565, 785);
            w.panel = new KorvexOutput(15, 480, 640, 360);
        } else {
            new Fl_Box(10, 30, 100, 20, "page");
        }
        page->end();
    }
    iWizard->end();
    w.load = new Fl_Button(10, 825, 60, 20, "Load");
    w.back = new Fl_Button(100, 825, 60, 20, "Back");
    w.next = new Fl_Button(200, 825, 60, 20, "Next");
    w.window->end();
    outputDisplay[14] = w.panel;
    loadButton = w.load;
    backButton = w.back;
    nextButton = w.next;
    iWizard->value(iWizard->child(0));
    w.window->show();
    wintest::settle();
    return w;
}

// What buildPageWindow bound, unbound (before the window is deleted).
inline void unbindPageWindow() {
    outputDisplay[14] = nullptr;
    loadButton = backButton = nextButton = nullptr;
    iWizard = nullptr;
}

}  // namespace msa1test
