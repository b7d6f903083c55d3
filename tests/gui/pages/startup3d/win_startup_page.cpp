// The random start-up page's panes in a window: the first show's reset, the mode switch and its
// labels, the parameter groups' switches and clamps, the re-run menu and the input's gallery.
#include "../../shell/win_fixture.h"
#include "../common/type_name.h"
#include "../common/page_workdir.h"
#include "../common/pane_places.h"
#include "../../viewers/pair_fixture.h"
#include "startup3d_fixture.h"

#include "pages/volumes/required_header_window.h"
#include "pages/startup3d/select_page.h"
#include "pages/startup3d/startup_page.h"
#include "pages/startup3d/startup_run.h"
#include "shell/environment.h"
#include "shell/watchers.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <signal.h>
#include <sstream>

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Text_Buffer.H>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;
using namespace startup3d_test;

// Point group 1 and pixel size 2.5: nothing for the header window to ask.
const std::map<int, std::uint32_t> kClassAverageWords = {{60, 1}, {123, pair_fixture::realBits(2.5f)}};

class StartupPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        scratch.emplace("startup_page", "run", ".korvex_project_abcdefghij");
        loadDarmeskAutoValues();
        window = new Fl_Double_Window(1530, 850, "start-up page");
        wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
        for (int i = 0; i <= 16; ++i) {
            page = new Fl_Group(0, 0, 1530, 850);
            if (i == 15) {
                // The page "Choose another Set of Class Averages" leads back to.
                make3DReconstructionExtractLeft(15, 55, 640, 380);
                make3DReconstructionExtractMiddle(665, 55, 280, 785);
                make3DReconstructionExtractRight(955, 55, 565, 785);
            }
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
        darmeskAutoValues = AutoValuesRecord{};
        DialogTest::TearDown();
    }
    // The page shown as the wizard's current one would be: the first show resets it.
    void showPage() {
        window->show();
        middle->handle(FL_SHOW);
        settle();
    }
    void toggle(Fl_Check_Button* b, bool on) {
        EXPECT_TRUE(b->visible_r() && b->active_r()) << "no switch to click";
        clickToState(b, on);
        settle();
    }
    void mode(bool single) {
        clickThroughWindow(single ? middle->startupModeSingle3DButton : middle->startupModeMultiple3DButton);
        settle();
    }
    // Types over a number field and leaves it with Tab.
    void typeAndLeave(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        ASSERT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }

    std::optional<pagetest::PageWorkDir> scratch;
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
    clickThroughWindow(left->mpiParallelisation);
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "8"));
    clickThroughWindow(left->mpiSingleProcessorButton);
    EXPECT_FALSE(left->mpiNodesGroup->active());
    clickThroughWindow(left->mpiParallelisation);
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
    toggle(middle->single3DStartup.refinementOptionsButton, true);   // the align switch is in its group
    toggle(middle->single3DStartup.alignToReprojections, true);
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volume");
    toggle(middle->single3DStartup.alignToReprojections, false);
    EXPECT_STREQ(left->outputVolumeFile->label(), "3D volume");
    darmeskAutoValues.entries["ALIGN_TO_REPROJECTIONS_STARTUP"] = "YES";
    mode(false);
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volumes");
    EXPECT_STREQ(left->outputSurfaceViewsFile->label(), "Surface views of 3D volumes");
}

// A window made smaller draws the parameter rows of either mode closer together inside the
// pane's frame, the surface row and the buttons below them; grown again it shows every row
// exactly where it was.
TEST_F(StartupPageTest, TheRowsKeepToThePaneInASmallerWindowAndComeBackAsBuilt) {
    showPage();
    window->resizable(window);
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "single 3D" : "multiple 3Ds");
        mode(single);
        const panetest::Places full = panetest::placesUnder(middle);
        window->resize(window->x(), window->y(), 1255, 680);
        settle();
        ASSERT_LT(middle->h(), 700);
        EXPECT_EQ(panetest::shownOutside(middle->parameterGroup, middle->x(), middle->y(), middle->x() + middle->w(),
                                         middle->y() + middle->h()),
                  "");
        const Fl_Group* rows = single ? middle->single3DStartupGroup : middle->multiple3DStartupGroup;
        EXPECT_LE(rows->y() + rows->h(), middle->surfaceViewsGroup->y());
        EXPECT_LE(middle->surfaceViewsGroup->y() + middle->surfaceViewsGroup->h(), middle->threeDButtonGroup->y());
        window->resize(window->x(), window->y(), 1530, 850);
        settle();
        EXPECT_TRUE(panetest::placesUnder(middle) == full);
    }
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
    // The angle fields stay greyed out with their switch: no user types into them, their values
    // come from a load; their clamps are run as a change of the field runs them.
    const struct {
        KorvexValueInput* field;
        double value, kept;
    } unreachable[] = {{g.alpha, 400, 360}, {g.alpha, -200, -180}, {g.alphaPlusMinus, 200, 180}};
    for (const auto& c : unreachable) {
        ASSERT_FALSE(c.field->active_r());
        c.field->value(c.value);
        c.field->do_callback(c.field, static_cast<void*>(middle));
        EXPECT_DOUBLE_EQ(c.field->value(), c.kept) << c.value;
    }
    const struct {
        KorvexValueInput* field;
        const char* typed;
        double kept;
    } clamps[] = {{g.angularIncrement, "0", 0.00001}, {g.threshold, "50", 50}};
    for (const auto& c : clamps) {
        typeAndLeave(c.field, c.typed);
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
    clickThroughWindow(middle->automaticButton);
    EXPECT_EQ(g.hamming->value(), 0.75);
    EXPECT_EQ(middle->single3DStartup.hamming->value(), 0.5);
}

// The number of nodes takes a whole number only: a typo typed with keys and left with Tab is
// refused by the field's name and the spinner keeps its value; a good one is taken.
TEST_F(StartupPageTest, TheNumberOfNodesRefusesATypoByName) {
    showPage();
    click(left->mpiParallelisation);
    settle();
    ASSERT_TRUE(left->mpiNodesGroup->active());
    left->mpiNodes->value(7);
    for (const char* typo : {"1e", "2,5", "1..5", "0x10"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, typo));
        EXPECT_EQ(left->mpiNodes->value(), 7);
        EXPECT_STREQ(static_cast<Fl_Input*>(left->mpiNodes->child(0))->value(), "7");
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Number of nodes: \"") + typo + "\" is not", 0), 0u)
            << dialogs_.alerts[0];
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "12"));
    EXPECT_EQ(left->mpiNodes->value(), 12);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(StartupPageTest, ThePresetInputShowsItsClassAveragesAndTheTabsBoldTheChosenOne) {
    makeClassAverages("ext", 4, kClassAverageWords);
    writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "gone");
    writeProjectFile(projectFile, "0429_CLASSUMS_3D_STARTUP_EXTRACT", "ext");
    resetInputFileName[16] = true;
    left->inputSingle3D->text("other");   // the name an earlier visit left (the page is not shown yet)
    showPage();
    left->handle(FL_SHOW);
    EXPECT_FALSE(resetInputFileName[16]);
    EXPECT_EQ(left->inputMultiple3D->text(), "ext");
    EXPECT_EQ(left->inputSingle3D->text(), "ext");   // emptied by the request, then preset
    ASSERT_EQ(right->classAveragesTab->children(), 1);
    EXPECT_EQ(right->classAveragesUsedTab->parent(), right->hiddenTabsGroup);
    ASSERT_TRUE(clickTab(right->galleryTabs, right->surfaceViewsTab));
    settle();
    EXPECT_EQ(right->surfaceViewsTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(right->classAveragesTab->labelfont(), FL_HELVETICA);
    EXPECT_EQ(right->classAveragesUsedTab->labelfont(), FL_HELVETICA);
    // A name that is gone empties the tab without a word.
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "missing"));
    EXPECT_EQ(right->classAveragesTab->children(), 0);
    EXPECT_TRUE(dialogs_.alerts.empty());
    // A pair whose data file holds none of its images is named once, by the gallery, and not
    // again by the page.
    std::filesystem::resize_file("ext.img", 0);
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "ext"));
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file ext.img holds 0 of the 4 images", 0), 0u)
        << dialogs_.alerts[0];
    EXPECT_EQ(right->classAveragesTab->children(), 0);
}

namespace {


// What a timer of the test sees while darmesk runs.
struct LiveLook {
    Korvex3DReconstructionStartUpRight* right = nullptr;
    int sectionBuilds = 0;            // times "3D sections" held galleries after being empty
    bool sectionsSeen = false, reprojectionsSeen = false, surfacesSeen = false;
    bool firstIterationGone = false;  // the superseded iteration pair deleted while running
    bool lastSeenEmpty = true;
    static void look(void* data) {
        auto* l = static_cast<LiveLook*>(data);
        const bool has = l->right->sectionsTab->children() > 0;
        if (has && l->lastSeenEmpty) ++l->sectionBuilds;
        l->lastSeenEmpty = !has;
        l->sectionsSeen |= has;
        l->reprojectionsSeen |= l->right->reprojectionsTab->children() > 0;
        l->surfacesSeen |= l->right->surfaceViewsTab->children() > 0;
        if (fs::exists("run_iter2_3d.hed") && !fs::exists("run_iter1_3d.hed")) l->firstIterationGone = true;
        Fl::repeat_timeout(0.05, look, data);
    }
};

class StartupRunTest : public StartupPageTest {
protected:
    void SetUp() override {
        StartupPageTest::SetUp();
        saved = frontEnv().timers;
        frontEnv().timers.watcherFirst = 0.05;
        frontEnv().timers.watcherEvery = 0.05;
        frontEnv().timers.watcherIdle = 0.01;
        showPage();
        makeClassAverages("runsel", 6, kClassAverageWords);
        ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "runsel"));
        EXPECT_TRUE(typeIntoSpinner(window, middle->multiple3DStartup.numberOf3Ds->spinner(), "3"));
        toggle(middle->multiple3DStartup.autoMaskingButton, false);
    }
    void TearDown() override {
        frontEnv().timers = saved;
        StartupPageTest::TearDown();
    }
    bool runAll() {
        clickThroughWindow(middle->threeDRunAllButton);
        return middle->threeDReRunMenuButton->active();
    }
    TimerLengths saved;
};

}  // namespace

TEST_F(StartupRunTest, ALiveRefinedRunShowsEachRoundAndLeavesOnlyItsResults) {
    toggle(middle->multiple3DStartup.refinementOptionsButton, true);
    std::ofstream(".standin_darmesk.ctl") << "ROUNDS: 4\nPAUSE: 1\n";
    // A deletion request outside the project's files stays, with its line in the print-out.
    makeClassAverages("foreign", 2, kClassAverageWords);
    writeProjectFile(projectFile, "9000_DELETE", "foreign");
    LiveLook live;
    live.right = right;
    Fl::add_timeout(0.05, LiveLook::look, &live);
    ASSERT_TRUE(runAll()) << (panel->buffer()->text() ? panel->buffer()->text() : "");
    Fl::remove_timeout(LiveLook::look, &live);
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    EXPECT_TRUE(live.sectionsSeen);
    EXPECT_TRUE(live.reprojectionsSeen);
    EXPECT_TRUE(live.surfacesSeen);
    EXPECT_TRUE(live.firstIterationGone);
    EXPECT_FALSE(anyWatcherArmed(right));
    for (const char* key : {"6000_LAST_3D", "6030_LAST_3D_REPRO", "6040_LAST_3D_SURFACE", "9000_DELETE"})
        EXPECT_EQ(readProjectFile(projectFile, key), "") << key;
    EXPECT_FALSE(fs::exists("run_iter2_3d.hed"));
    EXPECT_FALSE(fs::exists("run_iter1_repro.hed"));
    EXPECT_TRUE(fs::exists("foreign.hed"));
    EXPECT_NE(slurp(".standin_darmesk.log").find("@RUN"), std::string::npos);
    EXPECT_NE(panel->buffer()->text() ? std::string(panel->buffer()->text()).find("Image file left in place: foreign")
                                      : std::string::npos,
              std::string::npos);
    // The answers of the shown mode; the stored page keys and run name.
    const std::vector<std::string> a = lastAnswers();
    ASSERT_GT(a.size(), 6u);
    EXPECT_EQ(a[3], "MULTIPLE_3D_RANDOM_STARTUP");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_061_runButtonName"), "threeDRunAllButton");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_020_multiple3DStartupNumberOf3Ds"), "3");

    // Three volumes: one gallery each, the second showing the second volume; the counters follow
    // each other.
    ASSERT_EQ(threeDReconstructionStartUp3DVolumeGallery.size(), 3u);
    EXPECT_EQ(threeDReconstructionStartUp3DVolumeGallery[1]->locationOffset, -16);
    ASSERT_NE(threeDReconstructionStartUp3DVolumeGalleryCounter, nullptr);
    ASSERT_NE(threeDReconstructionStartUp3DSurfaceGalleryCounter, nullptr);
    clickCounterArrow(threeDReconstructionStartUp3DVolumeGalleryCounter, true);
    EXPECT_FALSE(waitFor([] { return threeDReconstructionStartUp3DVolumeGalleryCounter->value() != 2; }, 0.8));
    EXPECT_EQ(threeDReconstructionStartUp3DSurfaceGalleryCounter->value(), 2);
    EXPECT_TRUE(threeDReconstructionStartUp3DVolumeGallery[1]->visible());
    EXPECT_FALSE(threeDReconstructionStartUp3DVolumeGallery[0]->visible());
    EXPECT_TRUE(threeDReconstructionStartUp3DSurfaceGallery[1]->visible());
    EXPECT_TRUE(right->multiple3DCheckGroup->active());
    // The class averages and the re-projections move together.
    auto* classAverages = dynamic_cast<KorvexGallery*>(right->classAveragesTab->child(0));
    auto* reprojections = dynamic_cast<KorvexGallery*>(right->reprojectionsTab->child(0));
    ASSERT_TRUE(classAverages && reprojections);
    EXPECT_EQ(classAverages->linkedGalleries, std::vector<KorvexGallery*>{reprojections});
    EXPECT_EQ(reprojections->linkedGalleries, std::vector<KorvexGallery*>{classAverages});

    // Load replays the stored run without starting darmesk.
    const std::size_t runs = slurp(".standin_darmesk.log").size();
    Korvex3DReconstructionStartUpClearGalleries();
    EXPECT_TRUE(middle->loadFromProjectFile(0));
    EXPECT_EQ(slurp(".standin_darmesk.log").size(), runs);
    EXPECT_EQ(threeDReconstructionStartUp3DVolumeGallery.size(), 3u);
}

TEST_F(StartupRunTest, AFailedRunLeavesNoWatcherAndNoPageKeys) {
    for (const char* ctl : {"ERROR: no volume today\n", "EXIT: 2\n"}) {
        std::ofstream(".standin_darmesk.ctl") << ctl;
        dialogs_.alerts.clear();
        EXPECT_FALSE(runAll()) << ctl;
        EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all") << ctl;
        EXPECT_FALSE(anyWatcherArmed(right)) << ctl;
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_061_runButtonName"), "") << ctl;
    }
    fs::remove(".standin_darmesk.ctl");
    // An empty input: the pop-up and nothing typed.
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, ""));
    EXPECT_FALSE(runAll());
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first,
              "\nPlease browse for the input file with selected class averages to be processed.\n\n");
}

// A name with "!" (a comment in the project file) typed as the input and "Run all" clicked: darmesk
// runs, the dump refuses with the alert naming the field, nothing of the page is stored, and the
// press ends as a failed one (no results shown, no re-run offered).
TEST_F(StartupRunTest, ATextALoadCouldNotGiveBackIsNotStoredAndFailsThePress) {
    makeClassAverages("run!sel", 6, kClassAverageWords);
    ASSERT_TRUE(typeOver(window, left->inputMultiple3D->input, "run!sel"));
    ASSERT_EQ(left->inputMultiple3D->text(), "run!sel");
    dialogs_.alerts.clear();
    click(middle->threeDRunAllButton);
    settle();
    EXPECT_NE(slurp(".standin_darmesk.log").find("@RUN"), std::string::npos);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("The value of the field inputMultiple3D cannot be stored"), std::string::npos)
        << dialogs_.alerts[0];
    EXPECT_TRUE(pagetest::pageLines(projectFile, 16).empty());
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    EXPECT_FALSE(middle->threeDReRunMenuButton->active());
    EXPECT_FALSE(anyWatcherArmed(right));
}

TEST_F(StartupRunTest, ANameTypedOverAGoodOneThatNamesNothingStartsNothingAndRemovesNoKey) {
    // A good run first, so that its keys stand.
    ASSERT_TRUE(runAll()) << dialogs_.alerts.size();
    const std::string keys = slurp(projectFile);
    const std::size_t runs = slurp(".standin_darmesk.log").size();
    ASSERT_FALSE(readProjectFile(projectFile, "0460_LAST_3D_STARTUP").empty());
    // The user types another name over the input, then presses Run all.
    ASSERT_TRUE(typeOver(window, left->inputMultiple3D->input, "nothing_here"));
    click(middle->threeDRunAllButton);
    settle();
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening file: nothing_here");
    EXPECT_EQ(slurp(".standin_darmesk.log").size(), runs);   // darmesk did not start
    EXPECT_EQ(slurp(projectFile), keys);                     // no key removed
}

TEST_F(StartupRunTest, RecalculationsRewriteTheSurfaceViewsAndReportMissingInputs) {
    // Nothing to start from: each missing input with its message, nothing started.
    EXPECT_FALSE(Korvex3DReconstructionStartUpRecalculateSurfaceViews(middle->threeDReRunMenuButton, false));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening 3D volume file: ");
    ASSERT_TRUE(runAll());
    ASSERT_TRUE(fs::exists("run_startup_surf.img"));
    const auto before = fs::last_write_time("run_startup_surf.img");
    writeProjectFile(projectFile, "0492_LAST_3D_FILTERED", "kept");
    toggle(middle->multiple3DStartup.filterHFCutButton, false);
    dialogs_.alerts.clear();
    ASSERT_TRUE(Korvex3DReconstructionStartUpRecalculateMaskAndSurfaceViews(middle->threeDReRunMenuButton, false))
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(readProjectFile(projectFile, "0462_LAST_3D_STARTUP_FILTERED"), "");
    EXPECT_EQ(readProjectFile(projectFile, "0492_LAST_3D_FILTERED"), "kept");   // page 17's key stays
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_061_runButtonName"), "maskAndSurfaceViewsRun");
    EXPECT_EQ(right->surfaceViewsTab->children(), 1);
    EXPECT_STREQ(middle->threeDReRunMenuButton->label(), "Re-run starting with ...");
    EXPECT_GE(fs::last_write_time("run_startup_surf.img"), before);
    const std::vector<std::string> a = lastAnswers();
    ASSERT_EQ(a.size(), 13u);   // the closing "*" is not an answer of the transcript
    EXPECT_EQ(a[3], "MASK_AND_SURFACE_ONLY");
    EXPECT_EQ(a[4], "run_startup_raw");
    // The filter recalculation now misses the filtered volume.
    dialogs_.alerts.clear();
    EXPECT_FALSE(Korvex3DReconstructionStartUpRecalculateFilterMaskAndSurfaceViews(middle->threeDReRunMenuButton, false));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening start-up filtered 3D volume file: ");
    // A load replays the run and the recalculation without darmesk.
    const std::size_t log = slurp(".standin_darmesk.log").size();
    EXPECT_TRUE(middle->loadFromProjectFile(0));
    EXPECT_EQ(slurp(".standin_darmesk.log").size(), log);
    EXPECT_EQ(right->surfaceViewsTab->children(), 1);
}

TEST_F(StartupPageTest, TheDumpKeepsSixtyTwoKeysAndTheLoadsRestoreByType) {
    showPage();
    makeClassAverages("cls", 4, kClassAverageWords);
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "cls"));
    clickThroughWindow(left->mpiParallelisation);
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "7"));
    middle->multiple3DStartup.anchorSets->spinner()->value(9);
    middle->single3DStartup.ignoreErrar->value(1);
    middle->surfaceViewsThresholdValue->value(0.3);
    middle->dumpToProjectFile("threeDRunAllButton");
    std::vector<std::string> keys;
    {
        std::ifstream in(projectFile);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("PAGE_16_", 0) == 0) keys.push_back(line.substr(0, line.find(':')));
    }
    ASSERT_EQ(keys.size(), 62u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys[30], "PAGE_16_030_multiple3DStartupAnchorSetSpinner");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_000_title"), "3D Reconstruction: Random Start-Up");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_002_inputSingle3D"), "");   // names no image file

    // A group's load restores that group only (031 and 057 on every type, values alone).
    middle->multiple3DStartup.anchorSets->spinner()->value(1);
    middle->single3DStartup.ignoreErrar->value(0);
    middle->surfaceViewsThresholdValue->value(0.9);
    writeProjectFile(projectFile, "PAGE_16_030_multiple3DStartupAnchorSetSpinner", "3.7");
    EXPECT_TRUE(middle->loadFromProjectFile(1));
    EXPECT_EQ(middle->multiple3DStartup.anchorSets->spinner()->value(), 3);
    EXPECT_TRUE(middle->single3DStartup.ignoreErrar->value());
    EXPECT_DOUBLE_EQ(middle->surfaceViewsThresholdValue->value(), 0.3);
    // A missing single-group entry ends a type-2 load there; 060 is then not restored.
    reduceProjectFile(projectFile, "PAGE_16_040_single3DStartupAlpha");
    middle->surfaceViewsThresholdValue->value(0.9);
    EXPECT_FALSE(middle->loadFromProjectFile(2));
    EXPECT_DOUBLE_EQ(middle->surfaceViewsThresholdValue->value(), 0.9);

    // A full load goes through the mode's reset and still ends with the stored parallel run; with
    // no replay possible (no results) it reports false.
    clickThroughWindow(left->mpiSingleProcessorButton);
    left->mpiNodes->value(3);   // greyed out now: the load must bring back the stored 7
    writeProjectFile(projectFile, "PAGE_16_040_single3DStartupAlpha", "0");
    EXPECT_FALSE(middle->loadFromProjectFile(0));
    EXPECT_TRUE(left->mpiParallelisation->value());
    EXPECT_EQ(left->mpiNodes->value(), 7);
    EXPECT_TRUE(left->mpiNodesGroup->active());
    EXPECT_TRUE(middle->startupModeMultiple3DButton->value());

    // Without any page entries nothing changes.
    std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    middle->multiple3DStartup.anchorSets->spinner()->value(5);
    for (const int type : {0, 1, 2, 4, 7}) EXPECT_FALSE(middle->loadFromProjectFile(type)) << type;
    EXPECT_EQ(middle->multiple3DStartup.anchorSets->spinner()->value(), 5);
}

TEST_F(StartupRunTest, RedoRunsAgainAndAnInputWithoutPixelSizeOpensTheHeaderWindow) {
    ASSERT_TRUE(runAll());
    ASSERT_TRUE(right->multiple3DCheckGroup->active());
    const std::size_t runs = slurp(".standin_darmesk.log").size();
    clickThroughWindow(right->multiple3DRedoButton);
    EXPECT_GT(slurp(".standin_darmesk.log").size(), runs);
    EXPECT_TRUE(right->multiple3DCheckGroup->active());   // the new run's results on display
    // Class averages without a pixel size: the window that asks for it, and no run.
    makeClassAverages("nopix", 4, {{60, 1}});
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "nopix"));
    const std::size_t before = slurp(".standin_darmesk.log").size();
    EXPECT_FALSE(runAll());
    RequiredHeaderValuesWindow* w = openRequiredHeaderValuesWindow();
    EXPECT_NE(w, nullptr);
    delete w;
    EXPECT_EQ(slurp(".standin_darmesk.log").size(), before);
}

TEST_F(StartupRunTest, TheHeaderWindowTakesATypedPixelSizeWholeAndStoresItWithThePointGroup) {
    // Neither value in the records: the focus rule sends the focus to the menu, the user clicks
    // into the pixel size and types 2.5, which must not lose the focus after its first key.
    makeClassAverages("novalues", 3);
    ASSERT_TRUE(pagetest::typeFileName(left->inputMultiple3D, "novalues"));
    // pressed with the pointer at the screen's lower right corner: the window opens whole on it
    Fl::e_x_root = screenWidth() - 5;
    Fl::e_y_root = screenHeight() - 5;
    EXPECT_FALSE(runAll());
    RequiredHeaderValuesWindow* w = openRequiredHeaderValuesWindow();
    ASSERT_NE(w, nullptr);
    settle();
    EXPECT_GE(w->x(), 0);
    EXPECT_GE(w->y(), 0);
    EXPECT_LE(w->x() + w->w(), screenWidth());
    EXPECT_LE(w->y() + w->h(), screenHeight());
    // it names the file that lacks the values
    EXPECT_NE(std::string(w->child(0)->label()).find("novalues.hed"), std::string::npos) << w->child(0)->label();
    EXPECT_TRUE(w->pointGroup == Fl::focus());
    w->pixelSize->take_focus();
    typeText(w, "2.5");
    EXPECT_TRUE(w->pixelSize->contains(Fl::focus()));
    EXPECT_DOUBLE_EQ(w->pixelSize->value(), 2.5);
    const Fl_Menu_Item* item = w->pointGroup->find_item("No symmetry");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(pickMenuItem(w->pointGroup, item));
    settle();
    const std::size_t runs = slurp(".standin_darmesk.log").size();
    click(w->storeButton);
    settle();
    EXPECT_EQ(openRequiredHeaderValuesWindow(), nullptr);
    // the run the user pressed goes on with the stored values
    EXPECT_TRUE(waitFor([&] { return slurp(".standin_darmesk.log").size() > runs; }, 30));
    EXPECT_TRUE(waitFor([&] { return middle->threeDReRunMenuButton->active() != 0; }, 30));
    const std::string hed = slurp("novalues.hed");
    ASSERT_GE(hed.size(), 3u * 1024u);
    for (std::size_t record = 0; record < 3; ++record) {
        float pixel = 0;
        std::int32_t group = 0;
        std::memcpy(&pixel, hed.data() + record * 1024 + (kRequiredWordPixsize - 1) * 4, 4);
        std::memcpy(&group, hed.data() + record * 1024 + (kRequiredWordPgroup - 1) * 4, 4);
        EXPECT_FLOAT_EQ(pixel, 2.5f) << record;
        EXPECT_EQ(group, 1) << record;
    }
}

TEST_F(StartupRunTest, AbortStopsDarmeskAndDisarmsTheWatchers) {
    std::ofstream(".standin_darmesk.ctl") << "WAIT: 20\n";
    struct Press {
        Korvex3DReconstructionStartUpMiddle* middle;
        bool pressed = false, armed = false;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[16] == 0) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->armed = Fl::has_timeout(KorvexWatchDog::watch_dog_init_cb, &threeDReconstructionStartUpRightBox->threeDWatchDog) ||
                       Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &threeDReconstructionStartUpRightBox->threeDWatchDog) ||
                       Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &threeDReconstructionStartUpRightBox->threeDWatchDog);
            p->pressed = true;
            clickThroughWindow(p->middle->threeDRunAllButton);
        }
    } press{middle};
    Fl::add_timeout(0.05, Press::tick, &press);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runAll());
    Fl::remove_timeout(Press::tick, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_TRUE(press.armed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_EQ(childPID[16], 0);
    EXPECT_NE(std::string(panel->buffer()->text()).find("P R O C E S S   A B O R T E D"), std::string::npos);
}

namespace {

// Whether process `pid` still runs (a zombie counts as ended).
bool processAlive(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.size() < close + 3 || text[close + 2] != 'Z';
}

// The first process found whose parent is `parent` (0 when there is none).
long childOf(long parent) {
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        long ppid = 0;
        if (close != std::string::npos && text.size() > close + 4) std::istringstream(text.substr(close + 4)) >> ppid;
        if (ppid == parent) return std::stol(name);
    }
    return 0;
}

}  // namespace

TEST_F(StartupRunTest, AParallelRunGoesThroughTheSiteLauncherAndAbortLeavesNoRank) {
    pagetest::MpiLauncher launcher;
    toggle(middle->multiple3DStartup.refinementOptionsButton, true);
    clickThroughWindow(left->mpiParallelisation);
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "3"));
    ASSERT_TRUE(runAll()) << (panel->buffer()->text() ? panel->buffer()->text() : "");
    const std::vector<std::vector<std::string>> calls = launcher.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string root = std::getenv("KORVEX_ROOT");
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-np", "3", "-x", "KORVEX_BATCH", root + "/zuno/darmesk.e_mpi",
                                                   "ZUNO_INP", "rundarmesk_parallel.zuno"}));
    EXPECT_EQ(pagetest::standinRanks("darmesk"), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(readProjectFile(projectFile, "0460_LAST_3D_STARTUP"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_16_061_runButtonName"), "threeDRunAllButton");
    EXPECT_FALSE(fs::exists("rundarmesk_parallel.zuno"));

    // The first run's ranks and launcher gone, as the page's next press needs (a press while a
    // program of the page still ends is refused); on a busy machine they take a moment.
    std::vector<long> first;
    for (const standinlog::Run& r : pagetest::standinRuns("darmesk")) first.push_back(r.pid);
    ASSERT_TRUE(waitFor([&] { return std::none_of(first.begin(), first.end(), processAlive); }, 20));
    // Abort once every rank runs: the launcher, the ranks and darmesk itself all end.
    fs::remove(".standin_darmesk.log");
    std::ofstream(".standin_darmesk.ctl") << "ROUNDS: 200\nPAUSE: 1\n";
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "2"));
    struct Press {
        Korvex3DReconstructionStartUpMiddle* middle;
        bool pressed = false;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (pagetest::standinRanks("darmesk") != std::vector<int>{0, 1}) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            // The launcher: the child of the starting darmesk (the first run of the log).
            const std::vector<standinlog::Run> runs = pagetest::standinRuns("darmesk");
            if (!runs.empty()) p->launcher = childOf(runs.front().pid);
            p->pressed = true;
            clickThroughWindow(p->middle->threeDRunAllButton);
        }
        long launcher = 0;
    } press{middle};
    Fl::add_timeout(0.05, Press::tick, &press);
    clickThroughWindow(middle->threeDRunAllButton);
    Fl::remove_timeout(Press::tick, &press);
    // When the run ended before both ranks ran, the print-out says why.
    ASSERT_TRUE(press.pressed) << (panel->buffer()->text() ? panel->buffer()->text() : "");
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    std::vector<long> pids;
    for (const standinlog::Run& r : pagetest::standinRuns("darmesk")) pids.push_back(r.pid);
    EXPECT_EQ(pids.size(), 3u);
    EXPECT_GT(press.launcher, 1);
    pids.push_back(press.launcher);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::any_of(pids.begin(), pids.end(), processAlive) && std::chrono::steady_clock::now() < deadline)
        Fl::wait(0.05);
    for (long pid : pids) EXPECT_FALSE(processAlive(pid)) << pid;
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_EQ(childPID[16], 0);
}

TEST_F(StartupRunTest, ChoosingAnotherSetOfClassAveragesShowsTheExtractionPageWithItsOutput) {
    ASSERT_TRUE(runAll());
    makeClassAverages("runselected", 4, kClassAverageWords);
    writeProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP", "runselected");
    ASSERT_TRUE(right->multiple3DCheckGroup->active());
    clickThroughWindow(right->multiple3DOtherClassAveragesButton);
    Fl_Widget* extraction = wizard->child(15);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wizard->value() != extraction && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
    ASSERT_EQ(wizard->value(), extraction);
    ASSERT_NE(threeDReconstructionExtractLeftBox, nullptr);
    EXPECT_EQ(threeDReconstructionExtractLeftBox->outputExtraction->text(), "runselected");
    EXPECT_EQ(WizardChild, 15);
}

// A volume file whose header promises 2^30 volumes, or volumes of 2^30 sections, that its data
// file does not hold: Load names the pair in one alert and ends with the failure banner, builds no
// gallery of it and changes no file.
TEST_F(StartupRunTest, LoadOfAVolumeFileWhoseHeaderPromisesMoreThanItHoldsEndsWithOneAlert) {
    ASSERT_TRUE(runAll()) << (panel->buffer()->text() ? panel->buffer()->text() : "");
    const std::string volume = readProjectFile(projectFile, "0460_LAST_3D_STARTUP");
    ASSERT_FALSE(volume.empty());
    ASSERT_EQ(threeDReconstructionStartUp3DVolumeGallery.size(), 3u);
    struct Unbind {
        ~Unbind() { loadButton = nullptr; }
    } unbind;
    window->begin();
    auto* load = new Fl_Button(10, 5, 60, 20, "Load");
    window->end();
    loadButton = load;
    middle->handle(FL_SHOW);   // the page binds Load when shown
    const std::string hed = slurp(volume + ".hed");
    const struct {
        const char* label;
        int word;  // I4LP (volumes) or IZLP (sections per volume) of record 1
    } cases[] = {{"2^30 volumes", 62}, {"volumes of 2^30 sections", 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string damaged = hed;
        const std::uint32_t huge = 1u << 30;
        std::memcpy(damaged.data() + (c.word - 1) * 4, &huge, 4);
        pair_fixture::spitBytes(volume + ".hed", damaged);
        const std::vector<std::string> files = {projectFile, volume + ".hed", volume + ".img"};
        std::vector<std::string> before;
        for (const std::string& f : files) before.push_back(slurp(f));
        Korvex3DReconstructionStartUpClearGalleries();
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        click(load);
        settle();
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts[0];
        EXPECT_NE(dialogs_.alerts[0].find(volume), std::string::npos) << dialogs_.alerts[0];
        EXPECT_TRUE(threeDReconstructionStartUp3DVolumeGallery.empty());
        const std::string text = panel->buffer()->text() ? panel->buffer()->text() : "";
        EXPECT_NE(text.find("Loading old results failed."), std::string::npos) << text;
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(slurp(files[i]) == before[i]) << files[i];
    }
}
