// A page's panes in a window of their own, as the page's window tests share it: the test makes
// the window and its panes, the print-out panel and, where it presses one, the bottom bar's Load;
// the fixture binds the panel as the page's print-out, shows the page as the current one, and
// takes it all down again with the working directory.
#pragma once

#include "../../shell/win_fixture.h"
#include "load_files.h"
#include "page_workdir.h"

#include "shell/globals.h"
#include "shell/output_panel.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

#include <optional>
#include <string>

namespace pagetest {

class PaneWindowTest : public wintest::DialogTest {
protected:
    // `page` is the page's place in the wizard.
    explicit PaneWindowTest(int page) : page_(page) {}
    // The panel bound as the page's print-out, the page the one shown.
    void bindPage() {
        outputDisplay[page_] = panel;
        WizardChild = page_;
    }
    // The window the test filled ended, its page bound, shown.
    void showWindow() {
        window->end();
        bindPage();
        window->show();
        wintest::settle();
    }
    void TearDown() override {
        outputDisplay[page_] = nullptr;
        WizardChild = 0;
        delete window;
        wintest::settle();
        dir.reset();
        DialogTest::TearDown();
    }
    std::string printOut() const { return panelText(panel); }
    void press(Fl_Widget* w) {
        wintest::clickThroughWindow(w);
        wintest::settle();
    }

    std::optional<PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;   // the bottom bar's Load, where the test makes one

private:
    const int page_;
};

}  // namespace pagetest
