// What the FSC pages' window tests share: a scratch folder made the working folder, the installed
// tree as KORVEX_ROOT, and a window holding a page's three panes and its printout in the layout of
// the main window, shown as wizard page `slot`.
#pragma once

#include "../../shell/win_fixture.h"

#include <FL/Fl_Double_Window.H>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"

namespace fsc_fixture {

namespace fs = std::filesystem;

using PaneMaker = Fl_Group* (*)(int, int, int, int);

class FscPageTest : public wintest::DialogTest {
protected:
    // Call first in SetUp: the folder named from `stem` (a mkdtemp pattern) becomes the working folder.
    void enterScratch(const char* stem) {
        wintest::DialogTest::SetUp();
        std::string pattern = stem;
        base = ::mkdtemp(pattern.data());
        old = fs::current_path();
        fs::current_path(base);
        iCWD = base + "/";
        ::setenv("KORVEX_ROOT", std::getenv("KX_TEST_ROOT") ? std::getenv("KX_TEST_ROOT") : KX_INSTALL_ROOT, 1);
    }
    void showPage(int pageSlot, const char* title, PaneMaker left, PaneMaker middle, PaneMaker right) {
        slot = pageSlot;
        window = new Fl_Double_Window(1530, 850, title);
        left(15, 55, 420, 410);
        middle(445, 55, 345, 410);
        panel = new KorvexOutput(15, 470, 775, 370);
        right(800, 55, 720, 785);
        window->end();
        outputDisplay[slot] = panel;
        WizardChild = slot;
        window->show();
        wintest::settle();
    }
    void TearDown() override {
        if (slot >= 0) outputDisplay[slot] = nullptr;
        WizardChild = 0;
        delete window;
        wintest::settle();
        fs::current_path(old);
        fs::remove_all(base);
        iCWD.clear();
        wintest::DialogTest::TearDown();
    }
    // A name typed into a file field over what it held, as a user types it.
    void set(KorvexInpFile* field, const std::string& name) {
        EXPECT_TRUE(wintest::typeOver(field->input->window(), field->input, name)) << "the field takes no typing";
        wintest::settle();
    }
    std::string base;
    fs::path old;
    int slot = -1;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
};

}  // namespace fsc_fixture
