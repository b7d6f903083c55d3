// The refinement page's Load over result pairs whose data file was cut short of what the header
// promises: each is named in one alert, the press reports the failure, and no file changes.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"
#include "../startup3d/startup3d_fixture.h"

#include "pages/refine3d/refine_page.h"
#include "pages/refine3d/refine_run.h"
#include "pages/refine3d/refine_state.h"
#include "viewers/file_fields.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace wintest;
using namespace startup3d_test;

// Used for both the class averages and the volumes, so their point group (word 60, here 1) and
// pixel size (word 123, here 2.5) agree; a run refuses inputs that differ in either.
std::map<int, std::uint32_t> words() { return {{60, 1}, {123, pair_fixture::realBits(2.5f)}}; }

// Builds the page in a real window with a Load button and points the shell's globals at it;
// TearDown takes both apart again.
class RefineCutPairs : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        work.emplace("refine_cut", "run", ".korvex_project_abcdefghij");
        loadDarmeskAutoValues();
        // The timers are shared by the whole program, so the old lengths are kept for TearDown
        // before the watchers are shortened.
        saved = frontEnv().timers;
        frontEnv().timers.watcherFirst = 0.05;
        frontEnv().timers.watcherEvery = 0.05;
        frontEnv().timers.watcherIdle = 0.01;
        window = new Fl_Double_Window(1530, 900, "refinement page");
        auto* wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
        // Pages are found by their index in the wizard, so the others need placeholders to put
        // this one at kRefinePage.
        for (int i = 0; i < kWizardPages; ++i) {
            auto* g = new Fl_Group(0, 0, 1530, 850);
            if (i == kRefinePage) {
                make3DReconstructionLeft(15, 55, 640, 380);
                make3DReconstructionMiddle(665, 55, 280, 785);
                make3DReconstructionRight(955, 55, 565, 785);
                panel = new KorvexOutput(15, 440, 640, 400);
                page = g;
            } else {
                new Fl_Box(0, 0, 10, 10);
            }
            // Without this the next page's group would be nested in this one instead of becoming a
            // child of the wizard.
            g->end();
        }
        wizard->end();
        wizard->value(page);
        bar = new LoadButton(210, 860, 90, 25, "Load");
        window->end();
        iWizard = wizard;
        loadButton = bar;
        outputDisplay[kRefinePage] = panel;
        WizardChild = kRefinePage;
        window->show();
        // The page binds Load when it is shown, so loadButton has to be set before these events.
        threeDReconstructionLeftBox->handle(FL_SHOW);
        threeDReconstructionMiddleBox->handle(FL_SHOW);
        settle();
    }
    void TearDown() override {
        frontEnv().timers = saved;
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        outputDisplay[kRefinePage] = nullptr;
        WizardChild = 0;
        iWizard = nullptr;
        loadButton = nullptr;
        // Deletes the panes, panel and button with it, which is why the globals pointing at them
        // are cleared first.
        delete window;
        settle();
        work.reset();
        darmeskAutoValues = AutoValuesRecord{};
        DialogTest::TearDown();
    }
    bool pressLoad() {
        // Emptied first so that the verdict read below comes from this press, not an earlier one.
        panel->buffer()->text("");
        click(bar);
        settle();
        return pagetest::reportsLoaded(panel);
    }

    std::optional<pagetest::PageWorkDir> work;
    TimerLengths saved;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    LoadButton* bar = nullptr;
};

TEST_F(RefineCutPairs, EachCutResultPairIsNamedOnceAndTheLoadFails) {
    makeClassAverages("cls", 6, words());
    auto w = words();
    w[61] = 16;
    // 3 volumes of 16 sections each account for the 48 images made below.
    w[62] = 3;
    makeClassAverages("vols", 48, w);
    threeDReconstructionLeftBox->input->text("cls");
    threeDReconstructionLeftBox->input3D->text("vols");
    settle();
    ASSERT_TRUE(Korvex3DReconstructionRunAll(threeDReconstructionMiddleBox->threeDRunAllButton, false))
        << pagetest::panelText(panel);
    dialogs_.alerts.clear();
    // The undamaged results must load without an alert, or the failures further down could not be
    // put down to the damage.
    ASSERT_TRUE(pressLoad()) << pagetest::panelText(panel);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // the pairs the Load shows: the refined volumes, their re-projections and surface views
    const std::vector<std::string> shown = {"run_refine_3d", "run_refine_repro", "run_refine_surf"};
    const auto named = pagetest::namedPairs(projectFile, {"cls", "vols"});
    for (const std::string& pair : shown) {
        // Damage to a pair that the project file does not name would prove nothing about the Load.
        ASSERT_NE(std::find(named.begin(), named.end(), pair), named.end()) << pair;
        pagetest::expectEachDamageFailsLoad(pair, [&] { return pressLoad(); }, panel, dialogs_.alerts);
    }
    dialogs_.alerts.clear();
    // Succeeds only if the damage done in the loop has been undone.
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(panel);
}

}  // namespace
