// A page shown by Back: what its fields and viewers alert of while the wizard shows it (a damaged
// input header met by each reader of it) is told once, not again by each reader.
#include "win_fixture.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/navigation.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Wizard.H>

#include <string>
#include <vector>

namespace {

using namespace wintest;

// A page whose show alerts as its readers do.
class AlertingPage : public Fl_Group {
public:
    // The group is current while it is being built, so the box goes into it; end() makes the
    // wizard current again, and the next page becomes a sibling instead of a child.
    AlertingPage(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
        new Fl_Box(x, y, w, h);
        end();
    }
    // Raises the alerts in order, repeats included, before the group handles the event, so any
    // dropping of repeats happens outside the page.
    int handle(int event) override {
        if (event == FL_SHOW)
            for (const std::string& a : alerts) dialogs().alert(a);
        return Fl_Group::handle(event);
    }
    std::vector<std::string> alerts;
};

// Builds a wizard of kWizardPages pages in which only page 1 raises alerts, and starts on page 2,
// so that one press of Back shows page 1.
class PageShow : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        window = new Fl_Double_Window(300, 120, "page show");
        wizard = new Fl_Wizard(0, 0, 300, 80);
        for (int n = 0; n < kWizardPages; ++n) {
            if (n == 1) {
                page = new AlertingPage(0, 0, 300, 80);
                continue;
            }
            auto* g = new Fl_Group(0, 0, 300, 80);
            new Fl_Box(0, 0, 300, 80);
            g->end();
        }
        wizard->end();
        back = new Fl_Button(10, 90, 80, 25, "Back");
        back->callback(backButton_cb);
        window->end();
        iWizard = wizard;
        backButton = back;
        WizardChild = 2;
        wizard->value(wizard->child(2));
        window->show();
        settle();
    }
    void TearDown() override {
        // The globals are cleared before the window goes, so that nothing run during or after the
        // deletion reaches deleted widgets through them.
        iWizard = nullptr;
        backButton = nullptr;
        WizardChild = 0;
        delete window;
        settle();
        DialogTest::TearDown();
    }
    Fl_Double_Window* window = nullptr;
    Fl_Wizard* wizard = nullptr;
    AlertingPage* page = nullptr;
    Fl_Button* back = nullptr;
};

TEST_F(PageShow, WhatAShowAlertsOfIsToldOnce) {
    // In the last case three alerts are raised and two expected: the repeated "Too small file" is
    // dropped, the different one kept, in the order raised.
    const struct {
        std::vector<std::string> raised;
        std::vector<std::string> shown;
    } cases[] = {
        {{}, {}},
        {{"Too small file: p_mic.hed"}, {"Too small file: p_mic.hed"}},
        {{"Too small file: p_mic.hed", "Too small file: p_mic.hed", "Error reading KORVEX header file: p_mic"},
         {"Too small file: p_mic.hed", "Error reading KORVEX header file: p_mic"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised.empty() ? "none" : c.raised.back());
        // Each case starts from page 2 again, since a page gets FL_SHOW only when it turns from
        // hidden to visible.
        WizardChild = 2;
        wizard->value(wizard->child(2));
        settle();
        // Set only after the return to page 2 has settled, with the recorded alerts cleared, so
        // that what is compared comes from this press of Back.
        page->alerts = c.raised;
        dialogs_.alerts.clear();
        click(back);
        settle();
        EXPECT_EQ(WizardChild, 1);
        EXPECT_EQ(wizard->value(), page);
        EXPECT_EQ(dialogs_.alerts, c.shown);
    }
}

}  // namespace
