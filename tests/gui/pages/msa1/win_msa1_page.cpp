// The first MSA page's panes in a window: the presets of the first showing with the mask drawn in
// red over the input, the layout switches, the result tabs, the re-run menu with recording runs
// and a fake Abort, the navigation warning, and bad input.
#include "../../shell/win_fixture.h"
#include "msa1_window.h"
#include "../../shell/win_label_fit.h"
#include "../common/pane_places.h"
#include "../common/red_pixels.h"
#include "../../viewers/pair_fixture.h"

#include "pages/msa1/msa1_page.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

class Msa1PageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        char stem[] = "/tmp/kx_msa1_page_XXXXXX";
        base = ::mkdtemp(stem);
        old = fs::current_path();
        fs::current_path(base);
        iCWD = base + "/";
        // an installation root of the test's own: its logical-name file names a scratch directory
        root = base + "/root";
        fs::create_directories(root + "/Scratch");
        std::ofstream(root + "/lognames_unx.drv") << "other: /tmp\nLocal:  /no/such/dir\nLOCAL: $KORVEX_ROOT/Scratch/\n";
        if (const char* r = std::getenv("KORVEX_ROOT")) oldRoot = r;
        ::setenv("KORVEX_ROOT", root.c_str(), 1);
        iPrefix = "msa";
        projectFile = "proj";
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n0300_LAST_PARTICLES_CENTRED: gone\n"
                                      "0295_PARTICLES_ORIGINAL: parts\n";
        particles("parts", 12, 60);
        savedRuns = firstMSAandClassificationRuns();
        savedServices = firstMSAandClassificationServices();
        savedTimers = frontEnv().timers;
        frontEnv().timers.reRunStart = 0;

        build();
    }
    // The window: a wizard with the page's panes at 14.
    void build() {
        const msa1test::PageWindow w = msa1test::buildPageWindow("first MSA page");
        window = w.window;
        panel = w.panel;
        load = w.load;
        back = w.back;
        next = w.next;
        left = firstMSAandClassificationLeftBox;
        middle = firstMSAandClassificationMiddleBox;
        right = firstMSAandClassificationRightBox;
    }
    void TearDown() override {
        firstMSAandClassificationRuns() = savedRuns;
        firstMSAandClassificationServices() = savedServices;
        frontEnv().timers = savedTimers;
        FL_NORMAL_SIZE = savedFontSize;
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
        msa1test::unbindPageWindow();
        WizardChild = 0;
        delete window;
        settle();
        if (oldRoot.empty()) ::unsetenv("KORVEX_ROOT");
        else ::setenv("KORVEX_ROOT", oldRoot.c_str(), 1);
        fs::current_path(old);
        fs::remove_all(base);
        iPrefix.clear();
        projectFile.clear();
        iCWD.clear();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // `count` particles of 100 x 100 with the particle size word.
    static void particles(const std::string& name, int count, int particle) {
        pair_fixture::PairSpec spec;
        spec.width = spec.height = 100;
        spec.count = count;
        spec.words[75] = static_cast<std::uint32_t>(particle);
        std::vector<double> values;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 100 * 100; ++i) values.push_back((i % 100) * 0.1 + k);
        pair_fixture::writePair(name, spec, values);
    }
    void showPage() {
        WizardChild = 14;
        iWizard->value(iWizard->child(14));
        settle();
    }
    KorvexGallery* inputGallery() const {
        Fl_Group* tab = right->inputParticlesTab;
        return tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    // Whether a red pixel lies within two pixels of window point (x, y).
    static std::string label(const Fl_Widget* w) { return w->label() ? w->label() : ""; }
    // Types over a number field and leaves it with Tab.
    void typeAndLeave(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        ASSERT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    // A check button clicked as a user does when it does not show `on` yet.
    static void setCheck(Fl_Button* b, bool on) {
        if ((b->value() != 0) != on) clickThroughWindow(b);
    }

    std::string base, root, oldRoot;
    fs::path old;
    Msa1Runs savedRuns;
    RunServices savedServices;
    TimerLengths savedTimers;
    int savedFontSize = FL_NORMAL_SIZE;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;
    Fl_Button* back = nullptr;
    Fl_Button* next = nullptr;
    KorvexFirstMSAandClassificationLeft* left = nullptr;
    KorvexFirstMSAandClassificationMiddle* middle = nullptr;
    KorvexFirstMSAandClassificationRight* right = nullptr;
};

TEST_F(Msa1PageTest, FirstShowingPresetsAndDrawsTheMaskInRedOverTheInput) {
    showPage();
    // a missing 0300 pair: both fields take the 0295 pair
    EXPECT_EQ(left->inputFile->text(), "parts");
    EXPECT_EQ(left->inputOriginalFile->text(), "parts");
    KorvexGallery* g = inputGallery();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->title, "Centered particles");
    EXPECT_EQ(right->inputParticlesTab->parent(), right->galleryTabs);
    // the automatic values: 100 x 100 with a particle of 60, 12 images
    EXPECT_EQ(middle->msaCircularCenterX->value(), 51);
    EXPECT_EQ(middle->msaCircularCenterY->value(), 51);
    EXPECT_EQ(middle->msaCircularRadius->value(), 33);
    EXPECT_EQ(middle->msaCircularRadius->maximum(), 50);
    EXPECT_EQ(middle->msaRectangleWidth->value(), 80);
    EXPECT_EQ(middle->msaRectangleTopX->value(), 11);
    EXPECT_EQ(middle->msaRectangleBottomX->value(), 91);
    EXPECT_EQ(middle->msaEigenimagesBox->spinner()->maximum(), 12);
    EXPECT_EQ(middle->classificationClassesBox->spinner()->value(), 2);
    EXPECT_EQ(left->mpiNodes->spinner()->value(), 3);
    EXPECT_TRUE(middle->finallyRemoveClassAveragesButton->value());
    EXPECT_FALSE(middle->msaClassificationReRunMenuButton->active());
    EXPECT_FALSE(middle->firstShow);
    EXPECT_FALSE(right->selectGroup->active());

    // the circle on every tile, at the gallery's zoom: its right edge at the centre + radius
    ASSERT_TRUE(g->circleMode);
    EXPECT_EQ(g->circleRadius, middle->msaCircularRadius);
    ASSERT_FALSE(g->tiles.empty());
    KorvexGalleryPatch* p = g->tiles[0]->patch;
    ASSERT_NE(p, nullptr);
    const auto at = [&](double across, double down) {
        return redNear(window, static_cast<int>(p->imageX + across * p->scale), static_cast<int>(p->imageY + down * p->scale));
    };
    // the tiles may still be on their way to the server: wait for the first outline
    EXPECT_TRUE(waitFor([&] { return at(51 + 33, 51); })) << "scale " << p->scale;
    EXPECT_TRUE(at(51, 51 - 33));
    EXPECT_FALSE(at(51, 51));
    // a radius typed in: the circle follows each key, one new loading a key
    ASSERT_TRUE(typeOver(window, &middle->msaCircularRadius->input, "2"));
    const int loadings = g->loadings;
    typeText(window, "0");
    pressKey(window, FL_Tab);
    settle();
    EXPECT_EQ(middle->msaCircularRadius->value(), 20);
    EXPECT_EQ(g->loadings, loadings + 1);
    p = g->tiles[0]->patch;
    EXPECT_TRUE(at(51 + 20, 51));
    EXPECT_FALSE(at(51 + 33, 51));

    // a radius in pixels is shown without its fraction, which the field keeps; a fraction with three decimals
    typeAndLeave(middle->msaCircularRadius, "12.7");
    EXPECT_EQ(middle->msaCircularRadius->value(), 12.7);
    EXPECT_STREQ(middle->msaCircularRadius->input.value(), "12");
    typeAndLeave(middle->msaCircularRadius, "0.8");
    EXPECT_STREQ(middle->msaCircularRadius->input.value(), "0.800");

    // the rectangle: Y corners across, X corners down
    clickThroughWindow(middle->msaRectangleButton);
    ASSERT_TRUE(g->rectangleMode);
    EXPECT_FALSE(g->circleMode);
    EXPECT_EQ(g->rectangleX1, middle->msaRectangleTopY);
    EXPECT_EQ(g->rectangleY1, middle->msaRectangleTopX);
    typeAndLeave(middle->msaRectangleWidth, "40");   // across: top Y 31, bottom Y 71
    EXPECT_EQ(middle->msaRectangleTopY->value(), 30);
    EXPECT_EQ(middle->msaRectangleBottomY->value(), 72);
    p = g->tiles[0]->patch;
    EXPECT_TRUE(at(30, 51));
    EXPECT_TRUE(at(72, 51));
    EXPECT_FALSE(at(20, 51));
    if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(window, std::string(shots) + "/msa1_mask.ppm");
}

// Shown with the non-moved input and the input gallery, at the default and the largest font.
TEST_F(Msa1PageTest, EveryLabelKeepsToItsPlace) {
    for (int size : {14, 18}) {
        SCOPED_TRACE(size);
        WizardChild = 0;
        iWizard = nullptr;
        delete window;
        settle();
        FL_NORMAL_SIZE = size;
        build();
        showPage();
        ASSERT_TRUE(left->originalFileGroup->visible());
        ASSERT_NE(inputGallery(), nullptr);
        fitLabelsToBoxes(window);
        std::string cut;
        for (const std::string& c : cutLabels(iWizard->child(14), window->w(), window->h())) cut += c + "\n";
        EXPECT_TRUE(cut.empty()) << cut;
    }
}

TEST_F(Msa1PageTest, HermitianAndAlignSwitchesMoveTheirGroups) {
    showPage();
    const int maskBottom = middle->msaMaskGroup->y() + middle->msaMaskGroup->h();
    EXPECT_EQ(middle->msaParameterGroup->y(), maskBottom + 10);
    EXPECT_EQ(middle->msaParameterGroup->y() + middle->msaParameterGroup->h(), middle->automaticButton->y() - 10);
    const int firstRow = middle->msaEigenimagesBox->y() - middle->msaParameterGroup->y();
    setCheck(middle->hermitianImagesButton, true);
    EXPECT_TRUE(middle->msaRingMaskGroup->visible());
    EXPECT_FALSE(middle->msaMaskGroup->visible());
    EXPECT_EQ(middle->msaParameterGroup->y(), middle->msaRingMaskGroup->y() + middle->msaRingMaskGroup->h() + 10);
    EXPECT_EQ(middle->msaEigenimagesBox->y() - middle->msaParameterGroup->y(), firstRow);   // moved, not scaled
    KorvexGallery* g = inputGallery();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->circleMode);
    EXPECT_FALSE(g->rectangleMode);

    // the align preset put it on: the non-moved input shown, the output block below it
    ASSERT_TRUE(middle->alignClassAveragesButton->value());
    EXPECT_TRUE(left->originalFileGroup->visible());
    EXPECT_EQ(left->outputBlock->y(), left->originalFileGroup->y() + 44);
    EXPECT_TRUE(middle->refineCheckButton->active());
    setCheck(middle->alignClassAveragesButton, false);
    EXPECT_FALSE(left->originalFileGroup->visible());
    EXPECT_EQ(left->outputBlock->y(), left->originalFileGroup->y() - 10);
    EXPECT_FALSE(middle->refineCheckButton->active());
    const int top = left->outputFileGroup->y();
    EXPECT_EQ(left->alignedClassAveragesFile->parent(), left->hiddenOutputGroup);
    EXPECT_EQ(left->movedParticlesFile->parent(), left->hiddenOutputGroup);
    EXPECT_EQ(left->msaEigenimagesFile->y() - top, 0);
    EXPECT_EQ(left->allClassAveragesFile->y() - top, 29);
    EXPECT_EQ(left->classAveragesAfterRemoveFile->y() - top, 58);
    EXPECT_EQ(left->finalClassAveragesFile->y() - top, 87);
    setCheck(middle->alignClassAveragesButton, true);
    EXPECT_EQ(left->movedParticlesFile->y() - left->outputFileGroup->y(), 87);
    EXPECT_EQ(left->finalClassAveragesFile->y() - left->outputFileGroup->y(), 145);
}

// A window made smaller draws the parameter rows closer together, all of them between the mask
// block and the reset buttons whichever mask is shown or switched to there; grown again it shows
// every row exactly where it was.
TEST_F(Msa1PageTest, ParameterRowsKeepToThePaneInASmallerWindowAndComeBackAsBuilt) {
    showPage();
    window->resizable(window);
    const auto hermitian = [&](bool on) {
        setCheck(middle->hermitianImagesButton, on);
    };
    struct Case {
        bool hermitian;         // shown at the full size
        bool switchWhenSmall;   // switched over in the smaller window
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.hermitian ? "hermitian" : "spatial mask") + (c.switchWhenSmall ? ", switched" : ""));
        hermitian(c.hermitian);
        const bool shown = c.hermitian != c.switchWhenSmall;
        hermitian(shown);
        const panetest::Places full = panetest::placesUnder(middle);
        hermitian(c.hermitian);
        window->resize(window->x(), window->y(), 1255, 680);
        settle();
        ASSERT_LT(middle->h(), 700);
        if (c.switchWhenSmall) hermitian(shown);
        const Fl_Group* rows = middle->msaParameterGroup;
        EXPECT_EQ(panetest::shownOutside(rows, middle->x(), rows->y(), middle->x() + middle->w(), middle->automaticButton->y()), "");
        Fl_Group* mask = shown ? middle->msaRingMaskGroup : middle->msaMaskGroup;
        EXPECT_EQ(rows->y(), mask->y() + mask->h() + 10);
        window->resize(window->x(), window->y(), 1530, 850);
        settle();
        EXPECT_TRUE(panetest::placesUnder(middle) == full);
    }
}

TEST_F(Msa1PageTest, ParameterSwitchesActivateWhatDependsOnThem) {
    showPage();
    // fewer MSA eigenimages pull the classification's down; more raise only its maximum
    ASSERT_TRUE(typeIntoSpinner(window, middle->classificationEigenimagesBox->spinner(), "10"));
    ASSERT_EQ(middle->classificationEigenimagesBox->spinner()->value(), 10);
    ASSERT_TRUE(typeIntoSpinner(window, middle->msaEigenimagesBox->spinner(), "6"));
    EXPECT_EQ(middle->classificationEigenimagesBox->spinner()->value(), 6);
    ASSERT_TRUE(typeIntoSpinner(window, middle->msaEigenimagesBox->spinner(), "9"));
    EXPECT_EQ(middle->classificationEigenimagesBox->spinner()->value(), 6);
    EXPECT_EQ(middle->classificationEigenimagesBox->spinner()->maximum(), 9);
    // the removal switch: its criteria and its output field
    setCheck(middle->finallyRemoveClassAveragesButton, false);
    EXPECT_FALSE(middle->finallyRemoveClassAveragesGroup->active());
    EXPECT_EQ(left->classAveragesAfterRemoveFile->parent(), left->hiddenOutputGroup);
    EXPECT_EQ(left->finalClassAveragesFile->y() - left->outputFileGroup->y(), 116);
    setCheck(middle->finallyRemoveClassAveragesButton, true);
    setCheck(middle->finallyRemoveClassAveragesButton3, true);
    EXPECT_TRUE(middle->finallyRemoveClassAveragesGroup->active());
    EXPECT_TRUE(middle->finallyRemoveClassAveragesSigmaGroup->active());
    EXPECT_TRUE(middle->finallyRemoveClassAveragesButton1Box->active());
    // automask and band-pass groups follow their buttons
    setCheck(middle->automaskButton, false);
    EXPECT_FALSE(middle->automaskThresholdGroup->active());
    setCheck(middle->bandpassFilterClassAveragesButton, false);
    EXPECT_FALSE(middle->bandpassFilterClassAveragesGroup->active());
    // a mask change makes the results stale: the menu closes whatever the switches say
    middle->msaClassificationDone = middle->alignmentDone = true;
    firstMSAandClassificationUpdateRunButtons(true, true, true, true);
    ASSERT_TRUE(middle->msaClassificationReRunMenuButton->active());
    EXPECT_FALSE(middle->msaClassificationReRunMenuButton->menu()[3].active());   // band-pass off
    setCheck(middle->msaCentreMaskButton, false);
    EXPECT_FALSE(middle->msaClassificationDone);
    EXPECT_FALSE(middle->msaClassificationReRunMenuButton->active());
    EXPECT_TRUE(middle->msaCircularCenterX->active());
    // a new input makes every result stale
    middle->msaClassificationDone = middle->alignmentDone = true;
    left->inputFile->text("parts");
    settle();
    EXPECT_FALSE(middle->msaClassificationDone);
    EXPECT_FALSE(middle->alignmentDone);
}

TEST_F(Msa1PageTest, TabsKeepTheirOrderAndShowLongAndShortLabels) {
    showPage();
    EXPECT_EQ(label(right->inputParticlesTab), "Input particles");
    EXPECT_EQ(right->inputParticlesTab->labelfont(), FL_HELVETICA_BOLD);
    // galleries built into three tabs, shown in the order final, MSA, all
    for (Fl_Group* tab : {right->finalClassAveragesTab, right->msaEigenimagesTab, right->allClassAveragesTab}) {
        Fl_Group* current = Fl_Group::current();
        tab->begin();
        new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, "parts", nullptr, 0.0, 0.0, nullptr, 0, 0, 0,
                          false, false, false, 0, false, false, false, false, false, false, 4.0);
        tab->end();
        Fl_Group::current(current);
    }
    firstMSAandClassificationToggleSelectedClassAveragesGallery(true);
    firstMSAandClassificationToggleMsaEigenimagesGallery(true);
    firstMSAandClassificationToggleAllClassAveragesGallery(true);
    ASSERT_EQ(right->galleryTabs->children(), 4);
    EXPECT_EQ(right->galleryTabs->child(0), right->inputParticlesTab);
    EXPECT_EQ(right->galleryTabs->child(1), right->msaEigenimagesTab);
    EXPECT_EQ(right->galleryTabs->child(2), right->allClassAveragesTab);
    EXPECT_EQ(right->galleryTabs->child(3), right->finalClassAveragesTab);
    EXPECT_EQ(right->galleryTabs->value(), right->allClassAveragesTab);
    EXPECT_EQ(label(right->allClassAveragesTab), "All class averages");
    EXPECT_EQ(right->allClassAveragesTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(label(right->inputParticlesTab), "Input");
    EXPECT_EQ(label(right->msaEigenimagesTab), "MSA");
    EXPECT_EQ(label(right->finalClassAveragesTab), "Final");
    EXPECT_EQ(right->finalClassAveragesTab->labelfont(), FL_HELVETICA);
    // a tab without a gallery is never shown
    firstMSAandClassificationToggleClassAveragesAfterRemoveGallery(true);
    EXPECT_EQ(right->classAveragesAfterRemoveTab->parent(), right->parkedTabs);
    EXPECT_EQ(right->galleryTabs->value(), right->allClassAveragesTab);
    // hidden and shown again it goes back to its place
    firstMSAandClassificationToggleMsaEigenimagesGallery(false);
    EXPECT_EQ(right->msaEigenimagesTab->parent(), right->parkedTabs);
    firstMSAandClassificationToggleMsaEigenimagesGallery(true);
    EXPECT_EQ(right->galleryTabs->child(1), right->msaEigenimagesTab);
    // marking: only a tab with a gallery
    EXPECT_FALSE(right->setMarkable(right->alignedClassAveragesTab));
    EXPECT_TRUE(right->setMarkable(right->allClassAveragesTab));
    EXPECT_EQ(right->allClassAveragesTab->user_data(), right->allClassAveragesTab->child(0));
}

TEST_F(Msa1PageTest, ReRunMenuStartsPickedRunsAfterTheDelayAndAbortsOnOnePress) {
    showPage();
    std::vector<std::string> ran;
    bool removalWorks = false;
    Msa1Runs& runs = firstMSAandClassificationRuns();
    runs.removal = [&](Fl_Widget* b, bool loadOnly) {
        ran.push_back(std::string("removal ") + (b == middle->msaClassificationReRunMenuButton ? "menu" : "?") +
                      (loadOnly ? " load" : ""));
        return removalWorks;
    };
    runs.bandpass = [&](Fl_Widget*, bool) {
        ran.push_back("bandpass");
        return true;
    };
    KorvexFirstMSAandClassificationMenuButton* menu = middle->msaClassificationReRunMenuButton;
    middle->msaClassificationDone = middle->alignmentDone = true;
    middle->finallyRemoveClassAveragesButton->value(1);
    middle->bandpassFilterClassAveragesButton->value(1);
    firstMSAandClassificationUpdateRunButtons(true, true, true, true);
    ASSERT_TRUE(menu->active());
    ASSERT_TRUE(menu->menu()[2].active());

    ASSERT_TRUE(pickMenuItem(menu, &menu->menu()[2]));
    EXPECT_TRUE(ran.empty()) << "the run starts on the timer, not inside the pick";
    ASSERT_TRUE(waitFor([&] { return !ran.empty(); }));
    settle();
    EXPECT_EQ(ran, std::vector<std::string>{"removal menu"}) << "a failed removal is not band-pass filtered";
    removalWorks = true;
    ran.clear();
    ASSERT_TRUE(pickMenuItem(menu, &menu->menu()[2]));
    ASSERT_TRUE(waitFor([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"removal menu", "bandpass"}));

    // the align switch off: its item goes and the mark moves to "Classification"
    ASSERT_TRUE(pickMenuItem(menu, &menu->menu()[1]));
    settle();
    middle->alignClassAveragesButton->value(0);
    middle->msaClassificationDone = true;
    firstMSAandClassificationUpdateRunButtons(true, true, true, true);
    EXPECT_FALSE(menu->menu()[1].active());
    EXPECT_TRUE(menu->menu()[0].value());

    // Abort: one press while the page's program runs
    int aborts = 0;
    std::vector<std::string> removed;
    RunServices& services = firstMSAandClassificationServices();
    services.programRunning = [](int page) { return page == 14; };
    services.abort = [&](const std::vector<std::string>& entries) {
        ++aborts;
        removed = entries;
    };
    right->watchDog.active = true;
    menu->label("Abort");
    menu->activate();
    ran.clear();
    Fl::e_number = FL_PUSH;
    EXPECT_EQ(menu->handle(FL_PUSH), 0);
    settle();
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(removed, std::vector<std::string>{"runButtonName"});
    EXPECT_FALSE(right->watchDog.active);
    EXPECT_EQ(label(menu), "Re-run starting with ...");
    EXPECT_TRUE(ran.empty()) << "the press started nothing";
    EXPECT_EQ(Fl::grab(), nullptr) << "the menu did not open";
    // no program running: the Abort press does nothing
    services.programRunning = [](int) { return false; };
    menu->label("Abort");
    Fl::e_number = FL_PUSH;
    menu->handle(FL_PUSH);
    EXPECT_EQ(aborts, 1);
    Fl::e_number = 0;
}

TEST_F(Msa1PageTest, DefaultPutsTheStoredValuesOverTheResetOnlyWithAProjectFile) {
    showPage();
    int loads = 0;
    firstMSAandClassificationRuns().loadParameters = [&] {
        ++loads;
        return false;
    };
    ASSERT_TRUE(typeIntoSpinner(window, middle->msaIterationsBox->spinner(), "7"));
    ASSERT_EQ(middle->msaIterationsBox->spinner()->value(), 7);
    clickThroughWindow(middle->automaticButton);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(middle->msaIterationsBox->spinner()->value(), 50);
    EXPECT_FALSE(resetFirstMSAandClassificationValues(true));   // the stored values' result
    EXPECT_EQ(loads, 1);
    projectFile.clear();
    middle->msaIterationsBox->spinner()->value(7);
    EXPECT_TRUE(resetFirstMSAandClassificationValues(true));    // "Default" without a project file
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(middle->msaIterationsBox->spinner()->value(), 50);
    iPrefix.clear();
    EXPECT_FALSE(resetFirstMSAandClassificationValues(false));  // no project: nothing
}

TEST_F(Msa1PageTest, TheWarningKeepsTheUserOnThePage) {
    showPage();
    KorvexFirstMSAandClassificationEnableWarning();
    for (int page : {15, 13}) {
        EXPECT_EQ(WizardCtrl(page), 0) << page;
        EXPECT_EQ(WizardChild, 14);
    }
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[0], "**ERROR:\nFlow chart not completed.\nPlease use one of the 'Further polishing' "
                                  "options before moving to the next page.\n\n");
    KorvexFirstMSAandClassificationDisableWarning();
    EXPECT_EQ(WizardCtrl(15), 1);
    EXPECT_EQ(WizardChild, 15);
}

TEST_F(Msa1PageTest, ScratchNameFromTheLogicalNameFile) {
    showPage();
    clickThroughWindow(left->mpiParallelisation);
    EXPECT_TRUE(left->scratchGroup->active());
    EXPECT_TRUE(left->mpiNodes->active());
    clickThroughWindow(left->mpiUseLocalFile);
    const std::string proposed = root + "/Scratch/msa_scr_" + std::to_string(::getpid()) + "_";
    EXPECT_EQ(left->mpiLocalFileName->text(), proposed);
    EXPECT_FALSE(left->mpiLocalFileName->input->readonly());
    clickThroughWindow(left->scratchNo);
    EXPECT_TRUE(left->mpiLocalFileName->input->readonly());
    EXPECT_EQ(left->mpiLocalFileName->text(), proposed);
    left->mpiLocalFileName->text("/data/old");
    clickThroughWindow(left->mpiUseLocalFile);
    EXPECT_EQ(left->mpiLocalFileName->text(), "/data/old");
    // a logical-name file that cannot be read: an empty field stays empty, but editable
    fs::remove(root + "/lognames_unx.drv");
    fs::create_directories(root + "/lognames_unx.drv");
    clickThroughWindow(left->scratchNo);
    left->mpiLocalFileName->text("");
    clickThroughWindow(left->mpiUseLocalFile);
    EXPECT_EQ(left->mpiLocalFileName->text(), "");
    EXPECT_FALSE(left->mpiLocalFileName->input->readonly());
    // "No" of the parallel mode: both inactive, their values kept
    clickThroughWindow(left->parallelNo);
    EXPECT_FALSE(left->scratchGroup->active());
    EXPECT_FALSE(left->mpiNodes->active());
    EXPECT_EQ(left->mpiNodes->spinner()->value(), 3);
}

TEST_F(Msa1PageTest, BadInputGivesTheAutomaticValuesOfNoInput) {
    // no input keys: the fields stay empty and the reset takes 50 x 50
    std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    showPage();
    EXPECT_EQ(left->inputFile->text(), "");
    EXPECT_EQ(inputGallery(), nullptr);
    EXPECT_EQ(middle->msaEigenimagesBox->spinner()->value(), 2);
    EXPECT_EQ(middle->classificationClassesBox->spinner()->value(), 2);
    EXPECT_EQ(middle->msaRectangleWidth->value(), 40);
    EXPECT_EQ(middle->msaCircularCenterX->value(), 26);
    EXPECT_EQ(middle->msaCircularRadius->value(), 28);
    EXPECT_FALSE(firstMSAandClassificationPresetMSAMaskValues());

    // a pair without a header record: a gallery, but no preset and no mask
    std::ofstream("bare.hed");
    std::ofstream("bare.img") << "x";
    left->inputFile->text("bare");
    settle();
    EXPECT_FALSE(firstMSAandClassificationPresetMSAMaskValues());
    if (KorvexGallery* g = inputGallery()) {
        EXPECT_FALSE(g->circleMode);
        EXPECT_FALSE(g->rectangleMode);
    }
    EXPECT_EQ(middle->msaRectangleWidth->value(), 40);

    // a value field left empty keeps its value
    KorvexValueInput* f = middle->classAveragesFractionBox;
    f->value(0.25);
    f->take_focus();
    f->input.value("");
    middle->automaskThreshold->take_focus();
    settle();
    EXPECT_EQ(f->value(), 0.25);
}

TEST_F(Msa1PageTest, AShowingWithTheResetBitTakesTheNamesFromTheKeysAgain) {
    showPage();
    left->inputFile->text("other");
    iWizard->value(iWizard->child(13));
    WizardChild = 13;
    settle();
    resetInputFileName.set(14);
    showPage();
    EXPECT_FALSE(resetInputFileName.test(14));
    EXPECT_EQ(left->inputFile->text(), "parts");
}

}  // namespace

namespace {

// Where the tab of `tab` is drawn and a click reaches it: the tabs' own place for it in a row that
// wraps, else the stretch of the toolkit's single row (window coordinates; w 0 when none).
struct TabPlace {
    int x = 0, y = 0, w = 0, h = 0;
};
TabPlace placeOf(Fl_Tabs* tabs, Fl_Widget* tab) {
    TabPlace p;
    if (auto* wrapped = dynamic_cast<WrappedTabs*>(tabs)) {
        if (!wrapped->tabBox(tab, p.x, p.y, p.w, p.h)) p.w = 0;
        return p;
    }
    const int y = tabs->y() + 4;
    int first = -1, last = -1;
    for (int x = tabs->x(); x < tabs->x() + tabs->w(); ++x) {
        if (tabs->which(x, y) != tab) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first >= 0) p = {first, tabs->y(), last - first + 1, tab->y() - tabs->y()};
    return p;
}

}  // namespace

// The result tabs after Run all (the removal and the band-pass on) and after "Use all", at the
// default and the largest font and in the full and the small window: every tab's label is drawn
// at a size still read (the font's size less 2, 12 at least) and whole within the stretch where a
// click reaches its tab, and a click in the middle of that stretch selects it.
TEST_F(Msa1PageTest, EveryResultTabIsReadableAndSelectedByAClickOnIt) {
    for (int size : {14, 18})
    for (bool small : {false, true}) {
        SCOPED_TRACE(std::to_string(size) + (small ? ", small window" : ", full window"));
        WizardChild = 0;
        iWizard = nullptr;
        delete window;
        settle();
        FL_NORMAL_SIZE = size;
        build();
        if (small) {
            // the pane as the 1260 x 740 window lays it out from the 1540 x 900 one
            window->resize(window->x(), window->y(), window->w() * 1260 / 1540, window->h() * 740 / 900);
            refitLabelsToBoxes(window);
            ASSERT_TRUE(waitDrawn(window));
        }
        showPage();
        Fl_Tabs* tabs = right->galleryTabs;
        const int least = std::max(12, size - 2);
        const auto check = [&](const char* state) {
            SCOPED_TRACE(state);
            for (int i = 0; i < tabs->children(); ++i) {
                Fl_Widget* tab = tabs->child(i);
                const TabPlace at = placeOf(tabs, tab);
                ASSERT_GT(at.w, 0) << label(tab);
                clickAt(window, at.x + at.w / 2, at.y + at.h / 2);
                settle();
                ASSERT_EQ(tabs->value(), tab) << label(tab);
                for (int j = 0; j < tabs->children(); ++j) {
                    Fl_Widget* other = tabs->child(j);
                    const TabPlace p = placeOf(tabs, other);
                    EXPECT_GE(other->labelsize(), least) << label(other) << " with " << label(tab) << " selected";
                    int lw = 0, lh = 0;
                    other->measure_label(lw, lh);
                    EXPECT_GE(p.w, lw) << label(other) << " with " << label(tab) << " selected";
                    EXPECT_GE(p.h, lh) << label(other) << " with " << label(tab) << " selected";
                    EXPECT_GE(p.x, tabs->x()) << label(other);
                    EXPECT_LE(p.x + p.w, tabs->x() + tabs->w()) << label(other);
                    // the tab's place is its own: a click on it reaches no other tab
                    for (int k = 0; k < j; ++k) {
                        const TabPlace q = placeOf(tabs, tabs->child(k));
                        EXPECT_FALSE(p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h)
                            << label(other) << " over " << label(tabs->child(k));
                    }
                }
            }
        };
        // what Run all shows: the moved particles emptied by the removal, the filtered ones selected
        for (Fl_Group* t : {right->msaEigenimagesTab, right->allClassAveragesTab, right->alignedClassAveragesTab,
                            right->classAveragesAfterRemoveTab, right->filteredClassAveragesTab})
            tabs->add(t);
        right->sortTabs(tabs);
        ASSERT_TRUE(clickTab(tabs, right->filteredClassAveragesTab));
        settle();
        check("after Run all");
        tabs->add(right->finalClassAveragesTab);
        right->sortTabs(tabs);
        ASSERT_TRUE(clickTab(tabs, right->finalClassAveragesTab));
        settle();
        check("after Use all");
    }
}
