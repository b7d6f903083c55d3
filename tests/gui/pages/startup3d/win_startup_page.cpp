// The random start-up page's panes in a window: the first show's reset, the mode switch and its
// labels, the parameter groups' switches and clamps, the re-run menu and the input's gallery.
#include "../../shell/win_fixture.h"
#include "../../viewers/pair_fixture.h"

#include "pages/startup3d/startup_page.h"
#include "project/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Wizard.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

void makeClassAverages(const std::string& name, int n) {
    PairSpec s;
    s.width = 16;
    s.height = 16;
    s.count = n;
    s.words = {{60, 1}, {123, pair_fixture::realBits(2.5f)}};
    std::vector<double> values;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 256; ++i) values.push_back(std::sin(i * 0.37 + k) * (1 + k));
    pair_fixture::spitBytes(name + ".hed", pair_fixture::headerBytes(s));
    pair_fixture::spitBytes(name + ".img", pair_fixture::dataBytes(s, values));
}

struct ScratchDir {
    explicit ScratchDir(const char* stem) {
        std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
        base = ::mkdtemp(pattern.data());
        old = fs::current_path();
        fs::current_path(base);
    }
    ~ScratchDir() {
        fs::current_path(old);
        fs::remove_all(base);
    }
    std::string base;
    fs::path old;
};

class StartupPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        scratch.emplace("kx_startup_page");
        iCWD = scratch->base + "/";
        ::setenv("KORVEX_ROOT", std::getenv("KX_TEST_ROOT") ? std::getenv("KX_TEST_ROOT") : KX_INSTALL_ROOT, 1);
        loadDarmeskAutoValues();
        iPrefix = "run";
        projectFile = ".korvex_project_abcdefghij";
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        window = new Fl_Double_Window(1530, 850, "start-up page");
        wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
        for (int i = 0; i <= 16; ++i) {
            page = new Fl_Group(0, 0, 1530, 850);
            if (i == 16) {
                make3DReconstructionStartUpLeft(15, 55, 640, 380);
                make3DReconstructionStartUpMiddle(665, 55, 280, 785);
                make3DReconstructionStartUpRight(955, 55, 565, 785);
                panel = new KorvexOutput(15, 440, 640, 400);
            }
            page->end();
        }
        wizard->end();
        wizard->value(page);
        window->end();
        iWizard = wizard;
        outputDisplay[16] = panel;
        WizardChild = 16;
        left = threeDReconstructionStartUpLeftBox;
        middle = threeDReconstructionStartUpMiddleBox;
        right = threeDReconstructionStartUpRightBox;
    }
    void TearDown() override {
        outputDisplay[16] = nullptr;
        WizardChild = 0;
        iWizard = nullptr;
        delete window;
        settle();
        scratch.reset();
        iPrefix.clear();
        projectFile.clear();
        iCWD.clear();
        darmeskAutoValues = AutoValuesRecord{};
        DialogTest::TearDown();
    }
    // The page shown as the wizard's current one would be: the first show resets it.
    void showPage() {
        window->show();
        middle->handle(FL_SHOW);
        settle();
    }
    void fire(Fl_Widget* w) { w->do_callback(w, static_cast<void*>(middle)); }
    void toggle(Fl_Check_Button* b, bool on) {
        b->value(on ? 1 : 0);
        fire(b);
    }
    void mode(bool single) {
        (single ? middle->startupModeSingle3DButton : middle->startupModeMultiple3DButton)->setonly();
        fire(single ? middle->startupModeSingle3DButton : middle->startupModeMultiple3DButton);
    }

    std::optional<ScratchDir> scratch;
    Fl_Double_Window* window = nullptr;
    Fl_Wizard* wizard = nullptr;
    KorvexOutput* panel = nullptr;
    Korvex3DReconstructionStartUpLeft* left = nullptr;
    Korvex3DReconstructionStartUpMiddle* middle = nullptr;
    Korvex3DReconstructionStartUpRight* right = nullptr;
};

}  // namespace

TEST_F(StartupPageTest, TheFirstShowResetsOnceAndTheModeSwitchFollowsTheMode) {
    left->mpiNodes->value(8);
    showPage();
    EXPECT_FALSE(middle->resetOnFirstShow);
    EXPECT_EQ(left->mpiNodes->value(), 3);
    EXPECT_EQ(middle->multiple3DStartup.numberOf3Ds->spinner()->value(), 20);
    EXPECT_EQ(middle->multiple3DStartup.threshold->value(), 12);
    EXPECT_TRUE(middle->multiple3DStartup.autoMaskingGroup->active());   // USE_AUTOMASK "YES"
    EXPECT_FALSE(middle->multiple3DStartup.refinementOptionsGroup->active());
    EXPECT_TRUE(middle->multiple3DStartupGroup->visible());
    EXPECT_TRUE(left->inputMultiple3DGroup->visible());
    EXPECT_FALSE(left->inputSingle3DGroup->visible());
    // Yes, 8 nodes, No, Yes: the row is active again and keeps 8.
    left->mpiParallelisation->do_callback(left->mpiParallelisation, static_cast<void*>(left));
    left->mpiNodes->value(8);
    left->mpiSingleProcessorButton->do_callback(left->mpiSingleProcessorButton, static_cast<void*>(left));
    EXPECT_FALSE(left->mpiNodesGroup->active());
    left->mpiParallelisation->do_callback(left->mpiParallelisation, static_cast<void*>(left));
    EXPECT_TRUE(left->mpiNodesGroup->active());
    EXPECT_EQ(left->mpiNodes->value(), 8);
    middle->handle(FL_SHOW);  // a second show resets nothing
    EXPECT_EQ(left->mpiNodes->value(), 8);

    mode(true);
    EXPECT_TRUE(middle->single3DStartupGroup->visible());
    EXPECT_FALSE(middle->multiple3DStartupGroup->visible());
    EXPECT_TRUE(left->inputSingle3DGroup->visible());
    EXPECT_TRUE(right->single3DCheckGroup->visible());
    EXPECT_FALSE(right->single3DCheckGroup->active());
    EXPECT_FALSE(right->multiple3DCheckGroup->visible());
    EXPECT_EQ(left->mpiNodes->value(), 3);
    EXPECT_TRUE(left->mpiSingleProcessorButton->value());
    EXPECT_STREQ(left->outputVolumeFile->label(), "3D volume");
    EXPECT_STREQ(left->outputSurfaceViewsFile->label(), "Surface views of 3D volume");
    toggle(middle->single3DStartup.alignToReprojections, true);
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volume");
    toggle(middle->single3DStartup.alignToReprojections, false);
    EXPECT_STREQ(left->outputVolumeFile->label(), "3D volume");
    darmeskAutoValues.entries["ALIGN_TO_REPROJECTIONS_STARTUP"] = "YES";
    mode(false);
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volumes");
    EXPECT_STREQ(left->outputSurfaceViewsFile->label(), "Surface views of 3D volumes");
}

TEST_F(StartupPageTest, TheGroupsSwitchesClampsAndTheRerunMenu) {
    showPage();
    StartupGroupWidgets& g = middle->multiple3DStartup;
    // "Restrict Euler angles" is not offered: an alert and the switch off again.
    toggle(g.restrictEulerAnglesButton, true);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Not yet implemented");
    EXPECT_FALSE(g.restrictEulerAnglesButton->value());
    EXPECT_FALSE(g.restrictEulerAnglesGroup->active());
    EXPECT_TRUE(g.betaStayAway->active());
    const struct {
        KorvexValueInput* field;
        double typed, kept;
    } clamps[] = {{g.alpha, 400, 360},           {g.alpha, -200, -180},           {g.alphaPlusMinus, 200, 180},
                  {g.angularIncrement, 0, 0.00001}, {g.threshold, 50, 50}};
    for (const auto& c : clamps) {
        c.field->value(c.typed);
        fire(c.field);
        EXPECT_DOUBLE_EQ(c.field->value(), c.kept) << c.typed;
    }
    EXPECT_EQ(g.objectSize->minimum(), 0.001);
    EXPECT_EQ(g.threshold->maximum(), 100);   // a percentage
    // Refinement opens its rows and leaves the menu alone; the low-pass switch offers its
    // re-run only while a run of the mode is on display.
    toggle(g.refinementOptionsButton, true);
    EXPECT_TRUE(g.refinementOptionsGroup->active());
    toggle(g.filterHFCutButton, false);
    EXPECT_FALSE(g.filterHFCutGroup->active());
    toggle(g.filterHFCutButton, true);
    EXPECT_FALSE(middle->threeDReRunMenuButton->active());
    middle->multiple3DRunDone = true;
    toggle(g.filterHFCutButton, false);
    toggle(g.filterHFCutButton, true);
    RerunMenu m = middle->rerunMenu();
    EXPECT_TRUE(m.active);
    EXPECT_EQ(m.usable, (std::array<bool, 3>{true, false, false}));
    threeDReconstructionStartUpUpdateRunButtons(true, true, true);
    toggle(g.filterHFCutButton, false);
    threeDReconstructionStartUpUpdateRunButtons(true, true, true);
    EXPECT_EQ(middle->rerunMenu().chosen, kRerunMasking);
    threeDReconstructionStartUpUpdateRunButtons(false, false, false);
    EXPECT_FALSE(middle->threeDReRunMenuButton->active());
    // Automatic with the Multiple 3Ds group shown resets only that group.
    g.hamming->value(0.5);
    middle->single3DStartup.hamming->value(0.5);
    fire(middle->automaticButton);
    EXPECT_EQ(g.hamming->value(), 0.75);
    EXPECT_EQ(middle->single3DStartup.hamming->value(), 0.5);
}

TEST_F(StartupPageTest, ThePresetInputShowsItsClassAveragesAndTheTabsBoldTheChosenOne) {
    makeClassAverages("ext", 4);
    writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "gone");
    writeProjectFile(projectFile, "0429_CLASSUMS_3D_STARTUP_EXTRACT", "ext");
    resetInputFileName[16] = true;
    left->inputSingle3D->text("other");
    showPage();
    left->handle(FL_SHOW);
    EXPECT_FALSE(resetInputFileName[16]);
    EXPECT_EQ(left->inputMultiple3D->text(), "ext");
    EXPECT_EQ(left->inputSingle3D->text(), "ext");   // emptied by the request, then preset
    ASSERT_EQ(right->classAveragesTab->children(), 1);
    EXPECT_EQ(right->classAveragesUsedTab->parent(), right->hiddenTabsGroup);
    right->galleryTabs->value(right->surfaceViewsTab);
    Korvex3DReconstructionStartUpRight::galleryTabs_cb(right->galleryTabs, right);
    EXPECT_EQ(right->surfaceViewsTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(right->classAveragesTab->labelfont(), FL_HELVETICA);
    EXPECT_EQ(right->classAveragesUsedTab->labelfont(), FL_HELVETICA);
    // A name that is gone empties the tab without a word.
    left->inputMultiple3D->text("missing");
    EXPECT_EQ(right->classAveragesTab->children(), 0);
    EXPECT_TRUE(dialogs_.alerts.empty());
}
