// The shell's wizard for a page's window test: a small window with one empty group for each page
// and the bar's Back and Next buttons, put in the shell's globals for as long as it lives, so that
// a page's Next or Back goes through the shell's hand-over as in korvex_gui.
#pragma once

#include "shell/globals.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Wizard.H>

namespace pagetest {

class ShellWizard {
public:
    ShellWizard() {
        window_ = new Fl_Double_Window(200, 100, "wizard");
        auto* wizard = new Fl_Wizard(0, 0, 200, 60);
        for (int n = 0; n < kWizardPages; ++n) {
            auto* page = new Fl_Group(0, 0, 200, 60);
            new Fl_Box(0, 0, 200, 60);
            page->end();
        }
        wizard->end();
        back = new Fl_Button(0, 70, 90, 25, "Back");
        next = new Fl_Button(100, 70, 90, 25, "Next");
        window_->end();
        window_->show();
        iWizard = wizard;
        backButton = back;
        nextButton = next;
    }
    ~ShellWizard() {
        iWizard = nullptr;
        backButton = nullptr;
        nextButton = nullptr;
        delete window_;
    }
    ShellWizard(const ShellWizard&) = delete;
    ShellWizard& operator=(const ShellWizard&) = delete;

    Fl_Button* back = nullptr;
    Fl_Button* next = nullptr;

private:
    Fl_Double_Window* window_ = nullptr;
};

}  // namespace pagetest
