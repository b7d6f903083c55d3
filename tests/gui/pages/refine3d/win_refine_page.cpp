// The anchor-set refinement page in a window against the darmesk stand-in: the first show and the
// mode the volumes call for, the exclusion rows and clamps, a live run with its watchers, the
// display with and without exclusion, the checks and failures, Abort, the recalculations, the page
// keys and their load, a Script run, and the how-to-continue chooser after a run.
#include "../../shell/win_fixture.h"
#include "../common/type_name.h"
#include "../common/page_workdir.h"
#include "../common/pane_places.h"
#include "../../viewers/pair_fixture.h"
#include "../startup3d/startup3d_fixture.h"

#include "pages/refine3d/refine_page.h"
#include "pages/refine3d/refine_run.h"
#include "pages/refine3d/refine_state.h"
#include "pages/volumes/pane_rows.h"
#include "pages/volumes/required_header_window.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/watchers.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <algorithm>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <chrono>
#include <functional>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using namespace startup3d_test;

// Point group 1 and pixel size 2.5 on 16 x 16 images.
std::map<int, std::uint32_t> words(float pixel = 2.5f, std::uint32_t group = 1) {
    return {{60, group}, {123, pair_fixture::realBits(pixel)}};
}

// A stack of `v` volumes of `n` sections of 16 x 16 (the stand-in needs n = 16 with 16 x 16 class
// averages).
void makeVolumes(const std::string& name, int n, int v, float pixel = 2.5f, std::uint32_t group = 1) {
    auto w = words(pixel, group);
    w[61] = static_cast<std::uint32_t>(n);
    w[62] = static_cast<std::uint32_t>(v);
    makeClassAverages(name, n * v, w);
}

std::string text(const KorvexOutput* o) { return o->buffer()->text() ? o->buffer()->text() : ""; }

class RefinePageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        scratch.emplace("refine_page", "run", ".korvex_project_abcdefghij");
        loadDarmeskAutoValues();
        window = new Fl_Double_Window(1530, 900, "refinement page");
        wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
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
            g->end();
        }
        wizard->end();
        wizard->value(page);
        back = new Fl_Button(10, 860, 90, 25, "Back");
        next = new Fl_Button(110, 860, 90, 25, "Next");
        window->end();
        iWizard = wizard;
        nextButton = next;
        backButton = back;
        outputDisplay[kRefinePage] = panel;
        WizardChild = kRefinePage;
        left = threeDReconstructionLeftBox;
        middle = threeDReconstructionMiddleBox;
        right = threeDReconstructionRightBox;
    }
    void TearDown() override {
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        outputDisplay[kRefinePage] = nullptr;
        WizardChild = 0;
        iWizard = nullptr;
        nextButton = backButton = nullptr;
        delete window;
        settle();
        scratch.reset();
        darmeskAutoValues = AutoValuesRecord{};
        DialogTest::TearDown();
    }
    // The page shown as the wizard's current one: the first show resets it.
    void showPage() {
        window->show();
        left->handle(FL_SHOW);
        middle->handle(FL_SHOW);
        settle();
    }
    void toggle(Fl_Check_Button* b, bool on) {
        clickToState(b, on);
        settle();
    }
    // Types over a number field and leaves it with Tab.
    void typeAndLeave(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        ASSERT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    // A click on the bottom bar's Load as the page binds it when it is shown.
    void pressLoad() {
        Fl_Group* current = Fl_Group::current();
        Fl_Group::current(nullptr);
        Fl_Button load(210, 860, 90, 25, "Load");
        Fl_Group::current(current);
        window->add(load);
        Fl_Button* bar = loadButton;
        loadButton = &load;
        middle->handle(FL_SHOW);   // the page binds Load when shown
        clickThroughWindow(&load);
        window->remove(load);
        loadButton = bar;
    }
    KorvexGallery* gallery(Fl_Group* tab) {
        return tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    bool inTabs(Fl_Group* tab) { return tab->parent() == right->galleryTabs; }
    // A file name typed over what the field held, as a user types it.
    void typeName(KorvexInpFile* field, const std::string& name) {
        ASSERT_TRUE(pagetest::typeFileName(field, name)) << "the field shows \"" << field->text() << "\"";
    }

    std::optional<pagetest::PageWorkDir> scratch;
    Fl_Double_Window* window = nullptr;
    Fl_Wizard* wizard = nullptr;
    Fl_Button* back = nullptr;
    Fl_Button* next = nullptr;
    KorvexOutput* panel = nullptr;
    Korvex3DReconstructionLeft* left = nullptr;
    Korvex3DReconstructionMiddle* middle = nullptr;
    Korvex3DReconstructionRight* right = nullptr;
};

// A page with 16 x 16 class averages and three volumes of 16 sections in the inputs.
class RefineRunTest : public RefinePageTest {
protected:
    void SetUp() override {
        RefinePageTest::SetUp();
        saved = frontEnv().timers;
        frontEnv().timers.watcherFirst = 0.05;
        frontEnv().timers.watcherEvery = 0.05;
        frontEnv().timers.watcherIdle = 0.01;
        showPage();
        makeClassAverages("cls", 6, words());
        makeVolumes("vols", 16, 3);
        typeName(left->input, "cls");
        typeName(left->input3D, "vols");
        settle();
    }
    void TearDown() override {
        frontEnv().timers = saved;
        RefinePageTest::TearDown();
    }
    bool runAll() { return Korvex3DReconstructionRunAll(middle->threeDRunAllButton, false); }
    TimerLengths saved;
};

}  // namespace

TEST_F(RefinePageTest, TheFirstShowPresetsTheInputsAndTheVolumesChooseTheMode) {
    makeClassAverages("aligned", 4, words());
    makeVolumes("three", 64, 3);
    makeVolumes("one", 64, 1);
    writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "missing");
    writeProjectFile(projectFile, "0360_LAST_CLASSUMS_ALIGNED", "aligned");
    writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "three");
    writeProjectFile(projectFile, "0490_LAST_3D", "three");
    writeProjectFile(projectFile, "0330_LAST_NUMBER_MSA", "3");
    writeProjectFile(projectFile, "0450_LAST_NUMBER_3D", "7");
    left->mpiNodes->value(8);
    EXPECT_TRUE(inTabs(right->classAveragesUsedTab));   // as built, until the first input change
    showPage();
    EXPECT_EQ(left->input->text(), "aligned");
    EXPECT_EQ(left->input3D->text(), "three");
    // Three volumes of 64 sections: Multiple 3Ds, at most 3 in "3D volume #".
    EXPECT_TRUE(middle->refineModeButton_1->value());
    EXPECT_TRUE(middle->refineModeButton_1->active());
    EXPECT_EQ(middle->number3DVolumesSpinner->spinner()->maximum(), 3);
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volumes");
    // The first show's reset: the first free iteration, the automatic values, the parallel row.
    EXPECT_EQ(middle->multiple3DRefine.firstIteration->spinner()->value(), 8);
    EXPECT_EQ(middle->single3DRefine.firstIteration->spinner()->value(), 8);
    EXPECT_EQ(middle->multiple3DRefine.threshold->value(), 12);   // a percentage, kept
    EXPECT_EQ(middle->multiple3DRefine.threshold->maximum(), 100);
    EXPECT_EQ(left->mpiNodes->value(), 3);
    EXPECT_TRUE(left->mpiSingleProcessorButton->value());
    EXPECT_FALSE(middle->resetOnFirstShow);
    // The class averages with Euler angles and, for several volumes, their 3D membership.
    KorvexGallery* g = gallery(right->classAveragesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->showEulerAngles);
    EXPECT_TRUE(g->showRef3DMembership);
    EXPECT_FALSE(inTabs(right->classAveragesUsedTab));

    // One volume: Single 3D, "Multiple 3Ds" inactive, the labels follow.
    typeName(left->input3D, "one");
    settle();
    EXPECT_TRUE(middle->refineModeButton_2->value());
    EXPECT_FALSE(middle->refineModeButton_1->active());
    EXPECT_FALSE(middle->multiple3DRefineGroup->active());
    EXPECT_EQ(middle->number3DVolumesSpinner->spinner()->maximum(), 1);
    EXPECT_TRUE(middle->single3DRefineGroup->visible());
    EXPECT_STREQ(left->outputVolumeFile->label(), "Refined 3D volume");
    EXPECT_STREQ(left->input3DLabel->label(), "Input file with the last 3D volume");
    EXPECT_FALSE(g->showRef3DMembership);
    EXPECT_TRUE(g->showEulerAngles);
    // A name without a readable pair keeps the mode.
    typeName(left->input3D, "nothing_here");
    settle();
    EXPECT_TRUE(middle->refineModeButton_2->value());
    // A later show with a name in the class-average field reads no key.
    writeProjectFile(projectFile, "0360_LAST_CLASSUMS_ALIGNED", "three");
    showPage();
    EXPECT_EQ(left->input->text(), "aligned");
}

// The first visit after the random start-up: its volumes are the input until a refinement has
// made volumes of its own.
TEST_F(RefinePageTest, TheFirstShowAfterTheStartUpTakesItsVolumes) {
    makeClassAverages("aligned", 4, words());
    makeVolumes("startup", 64, 1);
    makeVolumes("refined", 64, 3);
    writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "aligned");
    writeProjectFile(projectFile, "0460_LAST_3D_STARTUP", "startup");
    showPage();
    EXPECT_EQ(left->input3D->text(), "startup");
    EXPECT_TRUE(middle->refineModeButton_2->value());
    // a refinement's volumes come first at the next first show
    writeProjectFile(projectFile, "0490_LAST_3D", "refined");
    typeName(left->input, "");
    showPage();
    EXPECT_EQ(left->input3D->text(), "refined");
}

// A window made smaller draws the parameter rows of either mode closer together inside the
// pane's frame, the surface row 5 below the mode's group and above the buttons, also for a mode
// chosen there; grown again it shows every row exactly where it was.
TEST_F(RefinePageTest, TheRowsKeepToThePaneInASmallerWindowAndComeBackAsBuilt) {
    showPage();
    window->resizable(window);
    const auto mode = [&](bool single) {
        clickThroughWindow(single ? middle->refineModeButton_2 : middle->refineModeButton_1);
        settle();
    };
    struct Case {
        bool single;            // chosen at the full size
        bool switchWhenSmall;   // the other mode chosen in the smaller window
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        const bool single = c.single != c.switchWhenSmall;
        SCOPED_TRACE(std::string(single ? "single 3D" : "multiple 3Ds") + (c.switchWhenSmall ? ", switched" : ""));
        mode(single);
        const panetest::Places full = panetest::placesUnder(middle);
        mode(c.single);
        window->resize(window->x(), window->y(), 1255, 740);
        settle();
        ASSERT_LT(middle->h(), 700);
        if (c.switchWhenSmall) mode(single);
        EXPECT_EQ(panetest::shownOutside(middle->parameterGroup, middle->x(), middle->y(), middle->x() + middle->w(),
                                         middle->y() + middle->h()),
                  "");
        const Fl_Group* rows = single ? middle->single3DRefineGroup : middle->multiple3DRefineGroup;
        EXPECT_EQ(middle->surfaceViewsGroup->y(), rows->y() + rows->h() + 5);
        EXPECT_LE(middle->surfaceViewsGroup->y() + middle->surfaceViewsGroup->h(), middle->threeDButtonGroup->y());
        window->resize(window->x(), window->y(), 1530, 900);
        settle();
        EXPECT_TRUE(panetest::placesUnder(middle) == full);
    }
}

TEST_F(RefinePageTest, TheExclusionRowsClampsAndReRunOffersFollowTheirBoxes) {
    showPage();
    const RefineGroupWidgets& g = middle->multiple3DRefine;
    // The box set with both error boxes clear sets both; the last error box cleared clears the box.
    g.arErrorButton->value(0);
    g.threeDErrorButton->value(0);
    toggle(g.excludeClassAveragesButton, true);
    EXPECT_TRUE(g.arErrorButton->value());
    EXPECT_TRUE(g.threeDErrorButton->value());
    EXPECT_TRUE(g.excludeClassAveragesGroup->active());
    toggle(g.arErrorButton, false);
    EXPECT_TRUE(g.excludeClassAveragesButton->value());
    EXPECT_TRUE(g.percentage->parent()->active());
    toggle(g.threeDErrorButton, false);
    EXPECT_FALSE(g.excludeClassAveragesButton->value());
    EXPECT_FALSE(g.excludeClassAveragesGroup->active());
    // The angles keep to their ranges.
    toggle(g.restrictEulerAnglesButton, true);
    EXPECT_TRUE(g.restrictEulerAnglesGroup->active());
    for (const auto& [field, typed, kept] : {std::tuple{g.alpha, "-200", -180.0}, std::tuple{g.alpha, "400", 360.0},
                                             std::tuple{g.betaPlusMinus, "200", 180.0}, std::tuple{g.betaPlusMinus, "-1", 180.0}}) {
        dialogs_.alerts.clear();
        typeAndLeave(field, typed);
        EXPECT_EQ(field->value(), kept) << typed;
        // a minus sign where no value below 0 is allowed: refused with its alert, the value kept
        EXPECT_EQ(dialogs_.alerts.size(), typed[0] == '-' && field->minimum() >= 0 ? 1u : 0u) << typed;
    }
    // After a run of the mode the low-pass box offers the low-pass or the masking re-run.
    middle->multiple3DRunDone = true;
    toggle(g.filterHFCutButton, true);
    EXPECT_TRUE(middle->threeDReRunMenuButton->active());
    EXPECT_EQ(pane_rows::rerunMenuOf(middle->threeDReRunMenuButton).chosen, kRerunLowPass);
    toggle(g.filterHFCutButton, false);
    EXPECT_TRUE(middle->threeDReRunMenuButton->active());
    EXPECT_EQ(pane_rows::rerunMenuOf(middle->threeDReRunMenuButton).chosen, kRerunMasking);
    EXPECT_FALSE(pane_rows::rerunMenuOf(middle->threeDReRunMenuButton).usable[kRerunLowPass]);
    EXPECT_FALSE(g.filterHFCutGroup->active());
    middle->multiple3DRunDone = false;
    toggle(g.withinEachButton, false);
    toggle(g.withinEachButton, true);
    EXPECT_FALSE(middle->threeDReRunMenuButton->active());
    EXPECT_TRUE(g.withinEachIterations->active());
    // "Automatic" resets the shown group without the project file.
    g.hamming->value(0.123);
    clickThroughWindow(middle->automaticButton);
    EXPECT_EQ(g.hamming->value(), 0.75);
}

TEST_F(RefineRunTest, ALiveRunFollowsEachIterationAndLeavesOnlyItsResults) {
    std::ofstream(".standin_darmesk.ctl") << "ROUNDS: 4\nPAUSE: 1\n";
    makeClassAverages("foreign", 2, words());
    writeProjectFile(projectFile, "9000_DELETE", "foreign");
    struct Look {
        Korvex3DReconstructionRight* r;
        bool sections = false, reprojections = false, surfaces = false, superseded = false;
        static void tick(void* data) {
            auto* l = static_cast<Look*>(data);
            l->sections |= l->r->sectionsTab->children() > 0;
            l->reprojections |= l->r->reprojectionsTab->children() > 0;
            l->surfaces |= l->r->surfaceViewsTab->children() > 0;
            if (fs::exists("run_refine_iter2_3d.hed") && !fs::exists("run_refine_iter1_3d.hed")) l->superseded = true;
            Fl::repeat_timeout(0.05, tick, data);
        }
    } look{right};
    toggle(middle->multiple3DRefine.filterHFCutButton, true);
    Fl::add_timeout(0.05, Look::tick, &look);
    ASSERT_TRUE(runAll()) << text(panel) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    Fl::remove_timeout(Look::tick, &look);
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    // Nothing stopped the display: the coupled galleries do not ask twice for their statistics.
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_TRUE(look.sections);
    EXPECT_TRUE(look.reprojections);
    EXPECT_TRUE(look.surfaces);
    EXPECT_TRUE(look.superseded);
    EXPECT_FALSE(anyWatcherArmed(right));
    for (const char* key : {"6000_LAST_3D", "6030_LAST_3D_REPRO", "6040_LAST_3D_SURFACE", "9000_DELETE"})
        EXPECT_EQ(readProjectFile(projectFile, key), "") << key;
    EXPECT_FALSE(fs::exists("run_refine_iter2_3d.hed"));
    EXPECT_TRUE(fs::exists("foreign.hed"));
    EXPECT_NE(text(panel).find("Image file left in place: foreign"), std::string::npos);
    const std::vector<std::string> a = lastAnswers();
    ASSERT_GT(a.size(), 6u);
    EXPECT_EQ(a[3], "REFINE_MULTIPLE_3D");
    EXPECT_EQ(a[5], "vols");
    EXPECT_EQ(a[6], "cls");

    // Without exclusion: no tab of class averages used, the class averages coupled to the
    // re-projections; darmesk left 0520 all the same.
    EXPECT_NE(readProjectFile(projectFile, "0520_LAST_CLASSUMS_USED_IN_3D"), "");
    EXPECT_FALSE(inTabs(right->classAveragesUsedTab));
    KorvexGallery* classAverages = gallery(right->classAveragesTab);
    KorvexGallery* reprojections = gallery(right->reprojectionsTab);
    ASSERT_TRUE(classAverages && reprojections);
    EXPECT_EQ(classAverages->linkedGalleries, std::vector<KorvexGallery*>{reprojections});
    EXPECT_EQ(left->outputReprojectionsFile->input->value(), std::string("run_refine_repro"));
    // Three volumes: one gallery each, the counters following each other.
    ASSERT_EQ(threeDReconstruction3DVolumeGallery.size(), 3u);
    EXPECT_EQ(threeDReconstruction3DVolumeGallery[1]->locationOffset, -16);
    ASSERT_NE(threeDReconstruction3DSurfaceGalleryCounter, nullptr);
    clickCounterArrow(threeDReconstruction3DVolumeGalleryCounter, true);
    EXPECT_FALSE(waitFor([] { return threeDReconstruction3DVolumeGalleryCounter->value() != 2; }, 0.8));
    EXPECT_EQ(threeDReconstruction3DSurfaceGalleryCounter->value(), 2);
    EXPECT_TRUE(threeDReconstruction3DSurfaceGallery[1]->visible());
    EXPECT_FALSE(threeDReconstruction3DVolumeGallery[0]->visible());
    // The stored page: 58 keys, the run's name, the re-run menu with the low-pass entry.
    EXPECT_EQ(pagetest::pageLines(projectFile, kRefinePage).size(), static_cast<std::size_t>(kRefineEntryCount));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "threeDRunAllButton");
    EXPECT_TRUE(middle->threeDReRunMenuButton->active());
    EXPECT_TRUE(middle->multiple3DRunDone);

    // With exclusion: the class averages used before the re-projections, not coupled.
    toggle(middle->multiple3DRefine.excludeClassAveragesButton, true);
    std::ofstream(".standin_darmesk.ctl", std::ios::trunc) << "";
    ASSERT_TRUE(runAll());
    ASSERT_TRUE(inTabs(right->classAveragesUsedTab));
    EXPECT_EQ(right->galleryTabs->find(right->classAveragesUsedTab) + 1, right->galleryTabs->find(right->reprojectionsTab));
    ASSERT_NE(gallery(right->classAveragesUsedTab), nullptr);
    EXPECT_TRUE(gallery(right->classAveragesUsedTab)->showRef3DMembership);
    EXPECT_TRUE(gallery(right->reprojectionsTab)->linkedGalleries.empty());

    // Load replays the stored run without darmesk.
    const int runs = pagetest::standinRunCount("darmesk");
    Korvex3DReconstructionClearGalleries();
    pressLoad();
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), runs);
    EXPECT_EQ(threeDReconstruction3DVolumeGallery.size(), 3u);
    EXPECT_NE(text(panel).find("Successfully loaded previous results."), std::string::npos);
}

TEST_F(RefineRunTest, TheChecksRefuseBeforeDarmeskStarts) {
    struct Case {
        std::function<void()> set;
        std::string alert, popup;
    };
    const std::vector<Case> cases = {
        {[&] { typeName(left->input, ""); }, "", "\nPlease browse for input file with (all) class averages to be processed.\n\n"},
        {[&] { typeName(left->input3D, ""); }, "", "\nPlease browse for input file with the last 3D volumes to be processed.\n\n"},
        {[&] {
             makeClassAverages("cls15", 6, words(1.5f));
             makeVolumes("vols16", 16, 3, 1.6f);
             typeName(left->input, "cls15");
             typeName(left->input3D, "vols16");
         },
         "The pixel sizes of the class averages file (1.500000) and the 3D volumes (1.600000) are different.", ""},
        {[&] { makeVolumes("vols2", 16, 3, 2.5f, 2); typeName(left->input3D, "vols2"); },
         "The pointgroup of the class averages file (1) and the 3D volumes file (2) differs.", ""},
        {[&] { typeName(left->input3D, "no_such_volumes"); }, "Error opening file: no_such_volumes", ""},
    };
    for (const Case& c : cases) {
        typeName(left->input, "cls");
        typeName(left->input3D, "vols");
        settle();
        c.set();
        settle();
        dialogs_.alerts.clear();
        dialogs_.popups.clear();
        EXPECT_FALSE(runAll()) << c.alert << c.popup;
        if (!c.alert.empty()) {
            ASSERT_EQ(dialogs_.alerts.size(), 1u) << c.alert;
            EXPECT_EQ(dialogs_.alerts[0], c.alert);
        }
        if (!c.popup.empty()) {
            ASSERT_FALSE(dialogs_.popups.empty()) << c.popup;
            EXPECT_EQ(dialogs_.popups.back().first, c.popup);
        }
        EXPECT_EQ(pagetest::standinRunCount("darmesk"), 0) << c.alert << c.popup;
        EXPECT_FALSE(middle->multiple3DRunDone);
    }
    // Class averages without a pixel size: the window that asks for it.
    makeClassAverages("nopix", 4, {{60, 1}});
    typeName(left->input, "nopix");
    typeName(left->input3D, "vols");
    EXPECT_FALSE(runAll());
    RequiredHeaderValuesWindow* w = openRequiredHeaderValuesWindow();
    EXPECT_NE(w, nullptr);
    delete w;
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), 0);
}

TEST_F(RefineRunTest, AFailedRunOrDisplayLeavesNoWatcherNoPageKeysAndNoHandOver) {
    for (const char* ctl : {"ERROR: no refinement today\n", "EXIT: 3\n"}) {
        std::ofstream(".standin_darmesk.ctl", std::ios::trunc) << ctl;
        dialogs_.alerts.clear();
        EXPECT_FALSE(runAll()) << ctl;
        EXPECT_FALSE(dialogs_.alerts.empty()) << ctl;
        EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all") << ctl;
        EXPECT_FALSE(anyWatcherArmed(right)) << ctl;
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "") << ctl;
        EXPECT_EQ(wizardCtrlFunction, nullptr) << ctl;
    }
    fs::remove(".standin_darmesk.ctl");
    ASSERT_TRUE(runAll());
    // The replay of a run whose surface views are gone: the alert with the empty name.
    wizardCtrlFunction = nullptr;
    reduceProjectFile(projectFile, "0510_LAST_3D_SURFACE");
    settle();   // the statistics of the shown galleries
    dialogs_.alerts.clear();
    EXPECT_FALSE(Korvex3DReconstructionRunAll(middle->threeDRunAllButton, true));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening file: ");
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // A volume file whose header cannot be read.
    pair_fixture::spitBytes("broken.hed", "short");
    pair_fixture::spitBytes("broken.img", "");
    writeProjectFile(projectFile, "0490_LAST_3D", "broken");
    settle();
    dialogs_.alerts.clear();
    EXPECT_FALSE(Korvex3DReconstructionRunAll(middle->threeDRunAllButton, true));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error reading KORVEX header file: broken.hed");
}

// A class-average name that a load could not give back ("!" starts a comment in the project file)
// typed into the field, then "Run all" clicked: darmesk runs, the dump refuses with the alert that
// names the field, nothing of the page is stored, and the press shows nothing and hands nothing on.
TEST_F(RefineRunTest, ATextALoadCouldNotGiveBackIsNotStoredAndFailsThePress) {
    makeClassAverages("run!1_particles", 6, words());
    ASSERT_TRUE(typeOver(window, left->input->input, "run!1_particles"));
    ASSERT_EQ(left->input->text(), "run!1_particles");
    dialogs_.alerts.clear();
    click(middle->threeDRunAllButton);
    settle();
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), 1);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("The value of the field input cannot be stored"), std::string::npos)
        << dialogs_.alerts[0];
    EXPECT_TRUE(pagetest::pageLines(projectFile, kRefinePage).empty());
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_FALSE(middle->multiple3DRunDone);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
}

TEST_F(RefineRunTest, AbortStopsDarmeskDisarmsTheWatchersAndDropsTheRunName) {
    ASSERT_TRUE(runAll());
    std::ofstream(".standin_darmesk.ctl") << "WAIT: 20\n";
    struct Press {
        Korvex3DReconstructionMiddle* middle;
        int runsBefore;
        bool pressed = false, armed = false;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[kRefinePage] == 0 || pagetest::standinRunCount("darmesk") <= p->runsBefore) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->armed = Fl::has_timeout(KorvexWatchDog2::watch_dog_2_init_cb, &threeDReconstructionRightBox->threeDWatchDog2);
            p->pressed = true;
            clickThroughWindow(p->middle->threeDRunAllButton);   // labelled "Abort"
        }
    } press{middle, pagetest::standinRunCount("darmesk")};
    Fl::add_timeout(0.05, Press::tick, &press);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runAll());
    Fl::remove_timeout(Press::tick, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_TRUE(press.armed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_STREQ(middle->threeDRunAllButton->label(), "Run all");
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_EQ(childPID[kRefinePage], 0);
    EXPECT_NE(text(panel).find("P R O C E S S   A B O R T E D"), std::string::npos);
    // The widgets come back, no run is replayed, and the banner says so.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "");
    EXPECT_NE(readProjectFile(projectFile, "PAGE_17_001_input"), "");
    pressLoad();
    EXPECT_NE(text(panel).find("Loading old results failed. Appropriate information is missing."), std::string::npos);
}

TEST_F(RefineRunTest, RecalculationsRewriteTheSurfaceViewsAndALoadReplaysThem) {
    EXPECT_FALSE(Korvex3DReconstructionRecalculateSurfaceViews(middle->threeDReRunMenuButton, false));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening 3D volume file: ");
    ASSERT_TRUE(runAll());
    // The surface views alone take the names as they stand: one with ".hed" is missing.
    const std::string volume = readProjectFile(projectFile, "0490_LAST_3D");
    writeProjectFile(projectFile, "0490_LAST_3D", volume + ".hed");
    dialogs_.alerts.clear();
    EXPECT_FALSE(Korvex3DReconstructionRecalculateSurfaceViews(middle->threeDReRunMenuButton, false));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening 3D volume file: " + volume + ".hed");
    // ... while the mask recalculation accepts it. The low-pass box clear: the raw volume is masked.
    toggle(middle->multiple3DRefine.filterHFCutButton, false);
    dialogs_.alerts.clear();
    ASSERT_TRUE(Korvex3DReconstructionRecalculateMaskAndSurfaceViews(middle->threeDReRunMenuButton, false))
        << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(readProjectFile(projectFile, "0492_LAST_3D_FILTERED"), "");
    const std::vector<std::string> a = lastAnswers();
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[3], "MASK_AND_SURFACE_ONLY");
    EXPECT_EQ(a[4], "run_refine_raw");
    EXPECT_EQ(a[7], "0.05");   // the group's band-pass low cut
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "maskAndSurfaceViewsRun");
    EXPECT_EQ(right->surfaceViewsTab->children(), 1);
    // The surface views again, from the plain name: the hand-over is installed again.
    writeProjectFile(projectFile, "0490_LAST_3D", volume);
    wizardCtrlFunction = nullptr;
    ASSERT_TRUE(Korvex3DReconstructionRecalculateSurfaceViews(middle->threeDReRunMenuButton, false));
    EXPECT_EQ(wizardCtrlFunction, right->wizardBox);
    EXPECT_EQ(lastAnswers()[3], "SURFACE_ONLY");
    // A load replays the run and the recalculation without darmesk.
    const int runs = pagetest::standinRunCount("darmesk");
    EXPECT_TRUE(middle->loadFromProjectFile(kRefineLoadAll));
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), runs);
    EXPECT_EQ(right->surfaceViewsTab->children(), 1);
}

TEST_F(RefineRunTest, AScriptRunRecordsTheAnswersAndShowsNothing) {
    RefineGroupWidgets const& g = middle->multiple3DRefine;
    for (Fl_Check_Button* b : {g.restrictEulerAnglesButton, g.excludeClassAveragesButton, g.withinEachButton,
                               g.filterHFCutButton, g.alignToReprojections})
        toggle(b, true);
    clickThroughWindow(left->mpiParallelisation);
    ASSERT_TRUE(left->mpiParallelisation->value());
    setRunMode(RunMode::Script);
    EXPECT_TRUE(runAll()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_EQ(gallery(right->sectionsTab), nullptr);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // darmesk only recorded its answers for the job (its accumulating run); no result key was written.
    const auto runs = pagetest::standinRuns("darmesk");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mode, "accumulate");
    EXPECT_EQ(readProjectFile(projectFile, "0490_LAST_3D"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "threeDRunAllButton");
    std::string script;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind("acc_", 0) == 0 && e.path().extension() == ".b") script = slurp(e.path().string());
    ASSERT_FALSE(script.empty());
    const std::vector<std::string> answers = refineAnswers(middle->settings(), darmeskDefaults(), 1);
    std::string lines;   // the closing "*" ends the here-document
    for (std::size_t i = 0; i + 1 < answers.size(); ++i) lines += answers[i] + "\n";
    EXPECT_NE(script.find("REFINE_MULTIPLE_3D\nYES\n0,0\n90,0\n-999\nvols\ncls\n"), std::string::npos);
    EXPECT_NE(script.find(lines), std::string::npos) << script;
}

// A Spawn run leaves darmesk to a job script and arms no watcher; once the job has completed, Load
// shows what it left.
TEST_F(RefineRunTest, ASpawnRunCompletesAsAJobAndLoadShowsItsResult) {
    setRunMode(RunMode::Spawn);
    EXPECT_TRUE(runAll()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    EXPECT_FALSE(anyWatcherArmed(right));
    EXPECT_EQ(gallery(right->sectionsTab), nullptr);
    EXPECT_EQ(std::string(middle->threeDRunAllButton->label()), "Run all");
    // The page stored as after an interactive run, beside the job's own keys.
    std::vector<std::string> pageKeys = pagetest::pageLines(projectFile, kRefinePage);
    std::erase_if(pageKeys, [](const std::string& l) {
        return l.rfind(jobStatusKey(kRefinePage), 0) == 0 || l.rfind(jobOutputKey(kRefinePage), 0) == 0;
    });
    EXPECT_EQ(pageKeys.size(), static_cast<std::size_t>(kRefineEntryCount));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_057_runButtonName"), "threeDRunAllButton");
    ASSERT_TRUE(waitFor([&] { return readProjectFile(projectFile, jobStatusKey(kRefinePage)) == "completed"; }, 60))
        << readProjectFile(projectFile, jobStatusKey(kRefinePage));
    EXPECT_FALSE(readProjectFile(projectFile, "0490_LAST_3D").empty());
    pressLoad();
    EXPECT_NE(text(panel).find("Successfully loaded previous results."), std::string::npos);
    EXPECT_EQ(threeDReconstruction3DVolumeGallery.size(), 3u);
    EXPECT_FALSE(anyWatcherArmed(right));
}

TEST_F(RefineRunTest, NextAfterARunOffersFourWaysOnAndBackDropsTheHandOver) {
    ASSERT_TRUE(runAll());
    const auto chooser = [] {
        continueWindowClass* found = nullptr;
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (auto* c = dynamic_cast<continueWindowClass*>(w)) found = c;
        return found;
    };
    bool page18Loaded = false;
    std::vector<std::pair<int, std::string>> page19Inputs;
    int page19Radio = -1;
    korvexOptionFields(18).loadFromProjectFile = [&] { page18Loaded = true; };
    korvexOptionFields(19).setInput = [&](int n, const std::string& v) { page19Inputs.emplace_back(n, v); };
    korvexOptionFields(19).selectRadio = [&](int n) { page19Radio = n; };
    // Next (with the focus on it) opens the chooser instead of moving.
    const auto pressNext = [&] {
        WizardChild = kRefinePage;
        wizard->value(wizard->child(kRefinePage));
        next->take_focus();
        Fl::focus(next);
        return WizardCtrl(kRefinePage + 1);
    };
    const auto choose = [&](int option) {
        continueWindowClass* w = chooser();
        EXPECT_NE(w, nullptr);
        if (!w) return;
        EXPECT_EQ(w->choices.size(), 4u);
        EXPECT_EQ(w->chosenIndex(), 0);
        EXPECT_TRUE(w->modal());
        clickThroughWindow(w->buttons[static_cast<std::size_t>(option)]);
        clickThroughWindow(w->continueButton);
        settle();
        waitFor([&] { return chooser() == nullptr; });
    };
    const std::string volumes = readProjectFile(projectFile, "0490_LAST_3D");
    // Stay: the window goes, the page and the hand-over stay.
    pressNext();
    choose(3);
    EXPECT_EQ(WizardChild, kRefinePage);
    EXPECT_EQ(wizardCtrlFunction, right->wizardBox);
    // Page 19 with the last volumes.
    pressNext();
    choose(2);
    EXPECT_TRUE(waitFor([&] { return WizardChild == 19; }));
    EXPECT_EQ(page19Inputs, (std::vector<std::pair<int, std::string>>{{0, volumes}}));
    EXPECT_EQ(page19Radio, 0);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // Page 18 loads its own values; page 22 just shows.
    Korvex3DReconstructionAddHandlerToWizard();
    pressNext();
    choose(0);
    EXPECT_TRUE(waitFor([&] { return WizardChild == 18; }));
    EXPECT_TRUE(page18Loaded);
    Korvex3DReconstructionAddHandlerToWizard();
    pressNext();
    choose(1);
    EXPECT_TRUE(waitFor([&] { return WizardChild == 22; }));
    // Back drops the hand-over: Next then moves on without the chooser.
    Korvex3DReconstructionAddHandlerToWizard();
    WizardChild = kRefinePage;
    back->take_focus();
    Fl::focus(back);
    EXPECT_EQ(WizardCtrl(16), 1);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    EXPECT_EQ(pressNext(), 1);
    EXPECT_EQ(chooser(), nullptr);
    EXPECT_EQ(WizardChild, 18);
    korvexOptionFields(18) = KorvexOptionFields{};
    korvexOptionFields(19) = KorvexOptionFields{};
    // The FSC page's choice replays page 17's run without darmesk.
    const int runs = pagetest::standinRunCount("darmesk");
    Korvex3DReconstructionClearGalleries();
    WizardChild = kRefinePage;
    loadKorvexOption(kRefinePage, {"KorvexVolcmpCorrelation"});
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), runs);
    EXPECT_EQ(threeDReconstruction3DVolumeGallery.size(), 3u);
}

// Next pressed by its key (Alt+N) after a run, while the cursor is still in a field: a typo there
// is refused by name and the hand-over does not open; a good value is taken and then it does.
TEST_F(RefineRunTest, NextByItsKeyRefusesATypoStillInAFieldBeforeTheHandOver) {
    ASSERT_TRUE(runAll());
    const auto chooser = [] {
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (auto* c = dynamic_cast<continueWindowClass*>(w)) return c;
        return static_cast<continueWindowClass*>(nullptr);
    };
    next->label("&Next");
    next->callback([](Fl_Widget*, void*) { WizardCtrl(WizardChild + 1); });
    Fl_Spinner* minimal = middle->multiple3DRefine.minimalNumberOf3Ds->spinner();
    ASSERT_TRUE(minimal->visible_r() && minimal->active_r());
    auto* text = static_cast<Fl_Input*>(minimal->child(0));
    const double before = minimal->value();
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(window, text, "2,5"));
    pressWith(window, FL_ALT, 'n', "n");
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0].rfind("Minimal number of 3Ds: \"2,5\" is not", 0), 0u) << dialogs_.alerts[0];
    EXPECT_EQ(chooser(), nullptr);
    EXPECT_EQ(WizardChild, kRefinePage);
    EXPECT_EQ(minimal->value(), before);
    // A good value: taken, and Next hands over to the chooser.
    ASSERT_TRUE(typeOver(window, text, "3"));
    pressWith(window, FL_ALT, 'n', "n");
    settle();
    EXPECT_EQ(minimal->value(), 3);
    continueWindowClass* w = chooser();
    ASSERT_NE(w, nullptr);
    delete w;
    settle();
}

TEST_F(RefinePageTest, TheRefineItAllPanesHoldTheirTabs) {
    Fl_Group::current(nullptr);
    KorvexRefineItAllLeft leftPane(15, 55, 640, 360);
    KorvexRefineItAllMiddle middlePane(665, 55, 280, 785);
    KorvexRefineItAllRight rightPane(955, 55, 565, 785);
    Fl_Group::current(nullptr);
    EXPECT_EQ(leftPane.children(), 0);
    auto* tabs = dynamic_cast<Fl_Tabs*>(middlePane.child(0));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->children(), 5);
    EXPECT_STREQ(tabs->child(2)->label(), "3D-Reco.");
    auto* rightTabs = dynamic_cast<Fl_Tabs*>(rightPane.child(0));
    ASSERT_NE(rightTabs, nullptr);
    EXPECT_EQ(rightTabs->children(), 4);
}

TEST_F(RefinePageTest, TheDumpKeepsFiftyEightKeysAndTheLoadsRestoreByType) {
    // The keys and the loads themselves: the fields are filled as a load fills them.
    showPage();
    makeClassAverages("cls", 6, words());
    makeVolumes("vols", 16, 3);
    left->input->text("cls");
    left->input3D->text("vols");
    middle->multiple3DRefine.anchorSets->spinner()->value(15);
    middle->single3DRefine.hamming->value(0.25);
    middle->dumpToProjectFile("threeDRunAllButton");
    middle->dumpToProjectFile("threeDRunAllButton");   // a second dump rewrites the same keys
    const std::vector<std::string> lines = pagetest::pageLines(projectFile, kRefinePage);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRefineEntryCount));
    EXPECT_EQ(lines.front(), "PAGE_17_000_title: 3D Reconstruction: Refinement using Anchor Set(s)");
    EXPECT_EQ(lines.back(), "PAGE_17_057_runButtonName: threeDRunAllButton");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_028_multiple3DRefineAnchorSetSpinner"), "15");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_17_043_single3DRefineHammingWindowValue"), "0.25");

    // Type 2: the single group and the surface threshold only.
    middle->single3DRefine.hamming->value(0.5);
    middle->multiple3DRefine.anchorSets->spinner()->value(7);
    middle->surfaceViewsThresholdValue->value(0.9);
    left->input->text("");
    EXPECT_TRUE(middle->loadFromProjectFile(kRefineLoadSingle));
    EXPECT_EQ(middle->single3DRefine.hamming->value(), 0.25);
    EXPECT_EQ(middle->multiple3DRefine.anchorSets->spinner()->value(), 7);
    EXPECT_EQ(middle->surfaceViewsThresholdValue->value(), 0.15);
    EXPECT_EQ(left->input->text(), "");
    // The mode stored as Single 3D: a full load shows that group, even for a stack of volumes.
    writeProjectFile(projectFile, "PAGE_17_005_refineModeButton_1", "0");
    writeProjectFile(projectFile, "PAGE_17_006_refineModeButton_2", "1");
    middle->loadFromProjectFile(kRefineLoadAll);
    EXPECT_EQ(left->input->text(), "cls");
    EXPECT_TRUE(middle->refineModeButton_2->value());
    EXPECT_TRUE(middle->single3DRefineGroup->visible());
    // Without the surface threshold every load fails.
    reduceProjectFile(projectFile, "PAGE_17_056_surfaceViewsThresholdValue");
    for (const int type : {kRefineLoadAll, kRefineLoadMultiple, kRefineLoadSingle, kRefineLoadFirstShow, 9})
        EXPECT_FALSE(middle->loadFromProjectFile(type)) << type;
}

namespace {

using BarLoad = LoadButton;

std::string keyOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& l : lines)
        if (const auto colon = l.find(": "); colon != std::string::npos && colon >= name.size() && l.compare(colon - name.size(), name.size(), name) == 0)
            return l.substr(0, colon);
    return {};
}

// A hand-edited project file: the values a Load gives back are put into their widgets' ranges,
// and the Load names what it changed.
TEST_F(RefinePageTest, LoadPutsRestoredValuesIntoTheirWidgetsRanges) {
    Fl_Group::current(nullptr);
    auto* bar = new BarLoad(210, 860, 90, 25, "Load");
    window->add(bar);
    loadButton = bar;
    showPage();
    makeClassAverages("cls", 6, words());
    makeVolumes("vols", 16, 3);
    typeName(left->input, "cls");
    typeName(left->input3D, "vols");
    middle->dumpToProjectFile("threeDRunAllButton");
    const std::vector<std::string> lines = pagetest::pageLines(projectFile, kRefinePage);
    const std::string minimal = keyOf(lines, "MinimalNumberOf3Ds"), nodes = keyOf(lines, "mpiNodes");
    ASSERT_FALSE(minimal.empty() || nodes.empty()) << testing::PrintToString(lines);
    writeProjectFile(projectFile, minimal, "-7");
    writeProjectFile(projectFile, nodes, "99999999999999");
    dialogs_.alerts.clear();
    click(bar);
    settle();
    loadButton = nullptr;
    Fl_Spinner* minimalSpinner = middle->multiple3DRefine.minimalNumberOf3Ds->spinner();
    EXPECT_EQ(minimalSpinner->value(), minimalSpinner->minimum());
    EXPECT_EQ(left->mpiNodes->value(), left->mpiNodes->maximum());
    const auto said = std::find_if(dialogs_.alerts.begin(), dialogs_.alerts.end(), [](const std::string& a) {
        return a.find("Load: values outside the range") != std::string::npos;
    });
    ASSERT_NE(said, dialogs_.alerts.end()) << testing::PrintToString(dialogs_.alerts);
    EXPECT_NE(said->find("Minimal number of 3Ds: -7 is now 1"), std::string::npos) << *said;
    EXPECT_NE(said->find("99999999999999 is now"), std::string::npos) << *said;
}


// A restore that does not start from the bar's Load (the page's first show, a "How to continue?"
// choice that loads the page) puts what a hand-edited project file holds into the widgets' ranges
// as the Load does, with its alert; the show leaves the project file as it was.
TEST_F(RefinePageTest, TheFirstShowAndAHowToContinueChoicePutRestoredValuesIntoRange) {
    showPage();
    makeClassAverages("cls", 6, words());
    makeVolumes("vols", 16, 3);
    typeName(left->input, "cls");
    typeName(left->input3D, "vols");
    middle->dumpToProjectFile("threeDRunAllButton");
    const std::vector<std::string> lines = pagetest::pageLines(projectFile, kRefinePage);
    const std::string minimal = keyOf(lines, "MinimalNumberOf3Ds"), nodes = keyOf(lines, "mpiNodes");
    ASSERT_FALSE(minimal.empty() || nodes.empty()) << testing::PrintToString(lines);
    writeProjectFile(projectFile, minimal, "-7");
    writeProjectFile(projectFile, nodes, "99999999999999");
    const std::string project = slurp(projectFile);
    Fl_Spinner* minimalSpinner = middle->multiple3DRefine.minimalNumberOf3Ds->spinner();
    const auto clampedAndSaid = [&] {
        EXPECT_EQ(minimalSpinner->value(), minimalSpinner->minimum());
        EXPECT_EQ(left->mpiNodes->value(), left->mpiNodes->maximum());
        const auto said = std::find_if(dialogs_.alerts.begin(), dialogs_.alerts.end(), [](const std::string& a) {
            return a.find("Load: values outside the range") != std::string::npos;
        });
        ASSERT_NE(said, dialogs_.alerts.end()) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(said->find("Minimal number of 3Ds: -7 is now 1"), std::string::npos) << *said;
        EXPECT_NE(said->find("99999999999999 is now"), std::string::npos) << *said;
        EXPECT_TRUE(slurp(projectFile) == project) << "the restore changed the project file";
    };
    // The first show of the page (the wizard comes to it from another page).
    wizard->value(wizard->child(0));
    settle();
    minimalSpinner->value(5);
    left->mpiNodes->value(10);
    middle->resetOnFirstShow = true;
    dialogs_.alerts.clear();
    wizard->value(wizard->child(kRefinePage));
    settle();
    {
        SCOPED_TRACE("first show");
        clampedAndSaid();
    }
    // The choice of a "How to continue?" window that goes back to the page and loads it.
    WizardChild = 22;
    wizard->value(wizard->child(22));
    settle();
    minimalSpinner->value(5);
    left->mpiNodes->value(10);
    dialogs_.alerts.clear();
    Fl_Group::current(nullptr);
    auto* chooser = new continueWindowClass(400, 300);
    chooser->build({{"Refine the volumes again", "tip", kRefinePage, true, "", "", {"KorvexVolcmpCorrelation"}}});
    chooser->set_modal();
    chooser->show();
    ASSERT_TRUE(waitDrawn(chooser));
    Fl_Widget_Tracker gone(chooser);
    click(chooser->continueButton);
    ASSERT_TRUE(waitFor([&] { return gone.deleted() && WizardChild == kRefinePage; }));
    settle();
    SCOPED_TRACE("how to continue");
    clampedAndSaid();
}

}  // namespace
