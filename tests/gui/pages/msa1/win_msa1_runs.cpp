// The first MSA page's runs in a window with the stand-ins: Run all with its chained removal and
// band-pass, the final class averages by "Use all" and by extraction, the keys for the 3D pages,
// the page's entries and Load, failing programs, the Abort and the live eigenimages.
#include "../../shell/win_fixture.h"
#include "msa1_window.h"
#include "../common/page_workdir.h"
#include "../common/particle_stack.h"
#include "../common/tile_greys.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/brenvik_struct.h"
#include "pages/msa1/msa1_page.h"
#include "pages/msa1/msa1_run.h"
#include "store/project_file.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/output_panel.h"
#include "shell/watchers.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Msa1RunTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        savedTimers = frontEnv().timers;
        frontEnv().timers.reRunStart = 0;
        work.emplace("msa1_runs", "run", "proj",
                     "0000_SINGLE_PARTICLES_ANALYIS:\n0300_LAST_PARTICLES_CENTRED: parts\n0295_PARTICLES_ORIGINAL: orig\n");
        pagetest::blobParticles("parts", 30, 24);
        pagetest::blobParticles("orig", 30, 24);
        const msa1test::PageWindow w = msa1test::buildPageWindow("first MSA runs");
        window = w.window;
        panel = w.panel;
        load = w.load;
        left = firstMSAandClassificationLeftBox;
        middle = firstMSAandClassificationMiddleBox;
        right = firstMSAandClassificationRightBox;
        WizardChild = 14;
        iWizard->value(iWizard->child(14));
        settle();
        // a small run: 3 eigenimages, 4 classes, one refinement
        type(middle->msaEigenimagesBox->spinner(), "3");
        type(middle->classificationEigenimagesBox->spinner(), "3");
        type(middle->classificationClassesBox->spinner(), "4");
        type(middle->refineIterationsBox->spinner(), "1");
        type(middle->finallyRemoveClassAveragesButton1Box->spinner(), "1");
    }
    // A number typed over a spinner's or a field's text and left with Tab, as a user types it.
    void type(Fl_Spinner* spinner, const char* text) {
        EXPECT_TRUE(spinner->visible_r() && spinner->active_r()) << "no spinner to type " << text << " into";
        EXPECT_TRUE(typeIntoSpinner(window, spinner, text)) << text;
    }
    void type(Fl_Value_Input* field, const char* text) {
        EXPECT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        EXPECT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    void TearDown() override {
        setRunMode(RunMode::Interactive);
        frontEnv().timers = savedTimers;
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
        msa1test::unbindPageWindow();
        WizardChild = 0;
        delete window;
        settle();
        work.reset();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // A check button clicked as a user does when it does not show `on` yet.
    static void toggle(Fl_Check_Button* b, bool on) {
        if ((b->value() != 0) != on) clickThroughWindow(b);
    }
    // "Run all" clicked as a user does; true when the page's run reported its results shown.
    bool runAll() {
        Msa1Runs& runs = firstMSAandClassificationRuns();
        const Msa1Runs saved = runs;
        bool shown = false;
        runs.runAll = [&shown, run = saved.runAll](Fl_Widget* button, bool loadOnly) {
            shown = run && run(button, loadOnly);
            return shown;
        };
        clickThroughWindow(middle->msaClassificationRunAllButton);
        runs = saved;
        return shown;
    }
    static KorvexGallery* galleryOf(Fl_Group* tab) {
        return tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    bool watcherArmed() const {
        const KorvexWatchDog* d = &right->watchDog;
        void* v = const_cast<KorvexWatchDog*>(d);
        return Fl::has_timeout(KorvexWatchDog::watch_dog_init_cb, v) || Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, v) ||
               Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, v);
    }
    // The final name: the prefix and the name parts of brenvik's defaults.
    static std::string finalName() { return msa1FinalName(iPrefix, brenvikValues()); }
    std::string printOut() const { return panel->buffer()->text() ? panel->buffer()->text() : ""; }

    std::optional<pagetest::PageWorkDir> work;
    TimerLengths savedTimers;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;
    KorvexFirstMSAandClassificationLeft* left = nullptr;
    KorvexFirstMSAandClassificationMiddle* middle = nullptr;
    KorvexFirstMSAandClassificationRight* right = nullptr;
};

}  // namespace

TEST_F(Msa1RunTest, RunAllChainsRemovalAndBandPassThenUseAllHandsTheClassAveragesOver) {
    writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "old");
    writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "old");
    ASSERT_TRUE(middle->alignClassAveragesButton->value());
    ASSERT_TRUE(middle->finallyRemoveClassAveragesButton->value());
    ASSERT_TRUE(middle->bandpassFilterClassAveragesButton->value());
    ASSERT_TRUE(runAll()) << printOut() << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_STREQ(middle->msaClassificationRunAllButton->label(), "Run all");
    EXPECT_FALSE(watcherArmed());
    // brenvik, tolvane on the aligned class averages, brenvik's filter on the good ones
    const auto brenvik = pagetest::standinAnswers("brenvik");
    ASSERT_EQ(brenvik.size(), 2u);
    EXPECT_EQ(brenvik[0][4], "MSA_AND_CLASSIFY");
    EXPECT_EQ(brenvik[1][4], "FILTER");
    EXPECT_EQ(brenvik[1][5], readProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD"));
    const auto tolvane = pagetest::standinAnswers("tolvane");
    ASSERT_EQ(tolvane.size(), 1u);
    EXPECT_EQ(tolvane[0][5], readProjectFile(projectFile, "0360_LAST_CLASSUMS_ALIGNED"));
    // the results shown, the filtered class averages markable, the wizard held
    EXPECT_EQ(galleryOf(right->movedParticlesTab), nullptr);   // emptied by the removal
    for (Fl_Group* tab : {right->msaEigenimagesTab, right->allClassAveragesTab, right->alignedClassAveragesTab,
                          right->classAveragesAfterRemoveTab, right->filteredClassAveragesTab}) {
        ASSERT_NE(galleryOf(tab), nullptr) << tab->label();
        EXPECT_EQ(tab->parent(), right->galleryTabs) << tab->label();
    }
    EXPECT_EQ(right->galleryTabs->value(), right->filteredClassAveragesTab);
    EXPECT_EQ(right->filteredClassAveragesTab->user_data(), galleryOf(right->filteredClassAveragesTab));
    EXPECT_TRUE(right->selectGroup->active());
    EXPECT_TRUE(wizardCtrlCancel);
    EXPECT_TRUE(middle->msaClassificationDone);
    EXPECT_TRUE(resetInputFileName.test(15));
    EXPECT_TRUE(resetInputFileName.test(16));
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "");
    EXPECT_EQ(readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), "");
    EXPECT_EQ(left->allClassAveragesFile->text(), "run_first_msa_classums_all");
    EXPECT_EQ(left->classAveragesAfterRemoveFile->text(), "run_first_msa_classums_good");
    EXPECT_EQ(pagetest::pageLines(projectFile, 14).size(), 46u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "bandpassFilter");

    // "Use all": the filtered class averages copied whole to the final name
    resetInputFileName.reset();
    ASSERT_TRUE(KorvexFirstMSAandClassificationUseAllParticlesRun(false)) << dialogs_.alerts.size();
    const std::string final = readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    EXPECT_EQ(final, finalName());
    EXPECT_TRUE(slurp(final + ".img") == slurp("run_first_msa_classums_filt.img"));
    EXPECT_TRUE(slurp(final + ".hed") == slurp("run_first_msa_classums_filt.hed"));
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), final);
    EXPECT_EQ(readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), final);
    std::vector<std::string> lines;
    std::istringstream in(slurp(projectFile));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_FALSE(wizardCtrlCancel);
    EXPECT_TRUE(resetInputFileName.test(15) && resetInputFileName.test(16));
    EXPECT_NE(printOut().find("Class averages after remove copied to the extracted final class\naverages file\n"),
              std::string::npos);
    EXPECT_EQ(galleryOf(right->finalClassAveragesTab)->title, "Selected references");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "useAllParticles");

    // Load replays the stored run without starting a program; the warning is on until "Use all"
    const int runs = pagetest::standinRunCount("brenvik") + pagetest::standinRunCount("tolvane");
    firstMSAandClassificationClearTab(right->finalClassAveragesTab);
    std::string stored;
    EXPECT_TRUE(loadPage(firstMSAandClassificationPageLoad()));
    EXPECT_EQ(pagetest::standinRunCount("brenvik") + pagetest::standinRunCount("tolvane"), runs);
    ASSERT_NE(galleryOf(right->finalClassAveragesTab), nullptr);
    EXPECT_FALSE(wizardCtrlCancel);
    // the replayed removal hands nothing back: the 3D pages keep the final class averages
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), final);
    EXPECT_EQ(readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), final);
}

// The eigenimages differ in range by orders of magnitude (the first is the mean image, the others
// unit vectors of small values): each is drawn in its own range, the second no flat tile beside
// the first.
TEST_F(Msa1RunTest, EveryEigenimageIsDrawnInItsOwnRange) {
    for (const char* stack : {"parts", "orig"})
        pagetest::blobParticles(stack, 30, 64, 200.0);   // particles on a background density, as measured
    toggle(middle->finallyRemoveClassAveragesButton, false);
    ASSERT_TRUE(runAll()) << printOut() << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    KorvexGallery* g = galleryOf(right->msaEigenimagesTab);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(clickTab(right->galleryTabs, right->msaEigenimagesTab));
    ASSERT_TRUE(galleryAtRest(g));
    ASSERT_TRUE(waitDrawn(window));
    EXPECT_GT(tileSpread(g, 1), 40) << "the mean image";
    EXPECT_GT(tileSpread(g, 2), 40) << "the second eigenimage is drawn, not a flat tile";
    EXPECT_GT(tileSpread(g, 3), 40) << "the third eigenimage";
}

TEST_F(Msa1RunTest, ExtractionWritesTheMarkerRunsPlintorAndLoadRestoresTheMarks) {
    toggle(middle->alignClassAveragesButton, false);
    toggle(middle->finallyRemoveClassAveragesButton, false);
    toggle(middle->bandpassFilterClassAveragesButton, false);
    type(middle->classificationClassesBox->spinner(), "12");
    ASSERT_TRUE(runAll()) << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    KorvexGallery* all = galleryOf(right->allClassAveragesTab);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(right->allClassAveragesTab->user_data(), all);
    // nothing marked: refused, no marker
    EXPECT_FALSE(KorvexFirstMSAandClassificationExtractParticlesRun(right->selectButton, false));
    EXPECT_EQ(dialogs_.alerts.back(), "No particles selected for extraction.\n");
    EXPECT_FALSE(fs::exists("run_first_msa_classums_all.plt"));
    all->markedLocations = {12, 3, 7};
    ASSERT_TRUE(KorvexFirstMSAandClassificationExtractParticlesRun(right->selectButton, false))
        << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    // the page's marks under its own name; plintor's marker went with its run
    EXPECT_EQ(slurp("run_first_msa_classums_all.page14.plt"), "3\n7\n12\n");
    EXPECT_FALSE(fs::exists("run_first_msa_classums_all.plt"));
    const auto plintor = pagetest::standinAnswers("plintor");
    ASSERT_EQ(plintor.size(), 1u);
    EXPECT_EQ(plintor[0], (std::vector<std::string>{"2D_IMAGES", "EXTRACT", "run_first_msa_classums_all", finalName(), "PLT_FILE",
                                                    "run_first_msa_classums_all.plt"}));
    EXPECT_EQ(readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL"), finalName());
    EXPECT_EQ(galleryOf(right->finalClassAveragesTab)->title, "Extracted references");
    EXPECT_FALSE(wizardCtrlCancel);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "extractParticles");

    // Load: the marks back from the marker file, plintor not started again
    all->markedLocations.clear();
    dialogs_.alerts.clear();
    EXPECT_TRUE(loadPage(firstMSAandClassificationPageLoad())) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
    KorvexGallery* again = galleryOf(right->allClassAveragesTab);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->markedLocations, (std::vector<int>{3, 7, 12}));

    // In the Spawn mode the extraction still runs at once and writes no job script
    setRunMode(RunMode::Spawn);
    again->markedLocations = {1};
    EXPECT_TRUE(KorvexFirstMSAandClassificationExtractParticlesRun(right->selectButton, false));
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 2);
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind("acc_", 0), 0u) << e.path();
}

TEST_F(Msa1RunTest, FailingProgramsForgetTheRunButKeepTheParametersAndFreeTheWizard) {
    toggle(middle->alignClassAveragesButton, false);
    toggle(middle->bandpassFilterClassAveragesButton, false);
    // the ring's radii (fractions of the image radius) are shown with the Hermitian images: on,
    // the radius typed, off again
    const bool hermitian = middle->hermitianImagesButton->value() != 0;
    toggle(middle->hermitianImagesButton, true);
    type(middle->msaInnerRadius, "0.5");
    toggle(middle->hermitianImagesButton, hermitian);
    const auto forgotten = [&](const char* what) {
        const std::vector<std::string> lines = pagetest::pageLines(projectFile, 14);
        EXPECT_EQ(lines.size(), 45u) << what;   // every entry but the run name
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "") << what;
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_008_msaInnerRadius"), "0.5") << what;
    };
    for (const char* ctl : {"ERROR: no MSA today\n", "EXIT: 3\n"}) {
        // after a good run the page is held until the final class averages are chosen
        ASSERT_TRUE(runAll()) << ctl;
        EXPECT_TRUE(wizardCtrlCancel);
        std::ofstream(".standin_brenvik.ctl") << ctl;
        dialogs_.alerts.clear();
        EXPECT_FALSE(runAll()) << ctl;
        forgotten(ctl);
        // no results to choose from: Next and Back are free again
        EXPECT_FALSE(wizardCtrlCancel) << ctl;
        EXPECT_FALSE(watcherArmed());
        EXPECT_STREQ(middle->msaClassificationRunAllButton->label(), "Run all");
        ASSERT_FALSE(dialogs_.alerts.empty()) << ctl;
        std::string all;
        for (const std::string& a : dialogs_.alerts) all += a + "\n";
        if (ctl[0] == 'E') EXPECT_NE(all.find("KORVEX error"), std::string::npos) << all;
        else EXPECT_NE(all.find("Program terminated with exit code 3"), std::string::npos) << all;
        fs::remove(".standin_brenvik.ctl");
    }
    // tolvane failing after a good brenvik: the same
    ASSERT_TRUE(runAll());
    std::ofstream(".standin_tolvane.ctl") << "ERROR: nothing good\n";
    EXPECT_FALSE(runAll());
    forgotten("tolvane");
    EXPECT_FALSE(wizardCtrlCancel);
    fs::remove(".standin_tolvane.ctl");
    ASSERT_TRUE(runAll());
    // a failed band-pass keeps the entries of the last good run, and its run fails
    std::ofstream(".standin_brenvik.ctl") << "EXIT: 3\n";
    EXPECT_FALSE(KorvexFirstMSAandClassificationBandpassFilter(middle->msaClassificationReRunMenuButton, false));
    EXPECT_EQ(pagetest::pageLines(projectFile, 14).size(), 46u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "removeOnly");
}

TEST_F(Msa1RunTest, AbortStopsBrenvikAndTheWatcher) {
    ASSERT_TRUE(firstMSAandClassificationDump("runAll"));
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 20\n";
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "old");
    struct Press {
        KorvexFirstMSAandClassificationMiddle* middle;
        bool pressed = false, armed = false;
        Msa1RunTest* test;
        std::string eigenimages = "unread";
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[14] == 0 || pagetest::standinRunCount("brenvik") == 0) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->armed = p->test->watcherArmed();
            p->eigenimages = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
            p->pressed = true;
            clickThroughWindow(p->middle->msaClassificationRunAllButton);   // labelled "Abort"
        }
    } press{middle, false, false, this, "unread"};
    Fl::add_timeout(0.05, Press::tick, &press);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runAll());
    Fl::remove_timeout(Press::tick, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_TRUE(press.armed);
    EXPECT_EQ(press.eigenimages, "");   // removed before an Interactive run
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_FALSE(watcherArmed());
    EXPECT_STREQ(middle->msaClassificationRunAllButton->label(), "Run all");
    EXPECT_NE(printOut().find("P R O C E S S   A B O R T E D"), std::string::npos);
    // the page's parameters stay; only the run name is gone
    EXPECT_EQ(pagetest::pageLines(projectFile, 14).size(), 45u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "");
}

TEST_F(Msa1RunTest, TheWatcherShowsTheEigenimagesAtTheFirstLookAndAtEachRewrite) {
    frontEnv().timers.watcherFirst = 0.05;
    frontEnv().timers.watcherEvery = 0.05;
    pagetest::blobParticles("eigen", 3, 24);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "eigen");
    firstMSAandClassificationArmWatcher();
    ASSERT_TRUE(waitFor([&] { return galleryOf(right->msaEigenimagesTab) != nullptr; }));
    EXPECT_EQ(right->galleryTabs->value(), right->msaEigenimagesTab);
    KorvexGallery* first = galleryOf(right->msaEigenimagesTab);
    first->title = "seen";   // a new gallery has its own title again
    const auto rebuilt = [&] {
        KorvexGallery* g = galleryOf(right->msaEigenimagesTab);
        return g && g->title != "seen";
    };
    const auto touch = [](const char* file, std::time_t t) {
        struct utimbuf times {t, t};
        ::utime(file, &times);
    };
    // only the header rewritten: no new gallery
    const std::time_t now = std::time(nullptr);
    touch("eigen.hed", now + 10);
    for (int i = 0; i < 10; ++i) Fl::wait(0.02);
    EXPECT_FALSE(rebuilt());
    // both rewritten: built again
    touch("eigen.img", now + 10);
    ASSERT_TRUE(waitFor(rebuilt));
    galleryOf(right->msaEigenimagesTab)->title = "seen";
    // a half-written header (no whole record) is passed over until the next change
    fs::resize_file("eigen.hed", 100);
    touch("eigen.hed", now + 20);
    touch("eigen.img", now + 20);
    for (int i = 0; i < 10; ++i) Fl::wait(0.02);
    EXPECT_FALSE(rebuilt());
    KorvexFirstMSAandClassificationWatchDog_stop();
    EXPECT_FALSE(watcherArmed());
}

TEST_F(Msa1RunTest, BadInputIsRefusedBeforeAnythingIsTyped) {
    // hybrid classification without the input's header record
    clickThroughWindow(middle->classificationKmeansButton);
    left->inputFile->text("gone");
    EXPECT_FALSE(runAll());
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error reading KORVEX header file: gone");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
    // the non-moved images missing while aligning
    clickThroughWindow(middle->classificationHACButton);
    left->inputFile->text("parts");
    left->inputOriginalFile->text("none");
    EXPECT_FALSE(runAll());
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease browse for input original particles file.\n\n");
    // a re-classification with hermitian images and no 0335 pair
    left->inputOriginalFile->text("orig");
    toggle(middle->hermitianImagesButton, true);
    EXPECT_FALSE(KorvexFirstMSAandClassificationRunAll(middle->msaClassificationReRunMenuButton, false));
    EXPECT_EQ(dialogs_.alerts.back(), "\nCannot find hermitian images.\n\n");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
    // the final choices without class averages or a linked gallery
    EXPECT_FALSE(KorvexFirstMSAandClassificationUseAllParticlesRun(false));
    EXPECT_EQ(dialogs_.alerts.back(), "Last classums after band-pass filter file not found.");
    toggle(middle->bandpassFilterClassAveragesButton, false);
    toggle(middle->finallyRemoveClassAveragesButton, false);
    toggle(middle->alignClassAveragesButton, false);
    writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "parts");
    EXPECT_FALSE(KorvexFirstMSAandClassificationExtractParticlesRun(right->selectButton, false));
    EXPECT_EQ(dialogs_.alerts.back(), "INTERNAL ERROR: Gallery not accessible.\n");
    // "Use all" into a folder that does not exist: the alert, no keys
    iPrefix = "no/such/dir/run";
    EXPECT_FALSE(KorvexFirstMSAandClassificationUseAllParticlesRun(false));
    EXPECT_NE(dialogs_.alerts.back().find("no/such/dir/run"), std::string::npos) << dialogs_.alerts.back();
    EXPECT_EQ(readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL"), "");
    EXPECT_TRUE(pagetest::pageLines(projectFile, 14).empty());
}

TEST_F(Msa1RunTest, LiveEigenimagesAfterTheFirstLookAndAtEachRound) {
    toggle(middle->alignClassAveragesButton, false);
    toggle(middle->finallyRemoveClassAveragesButton, false);
    toggle(middle->bandpassFilterClassAveragesButton, false);
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 12\nROUNDS: 3\nPAUSE: 2\n";
    struct Look {
        Msa1RunTest* test;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        double firstSeen = -1;
        int galleries = 0;
        static void tick(void* data) {
            auto* l = static_cast<Look*>(data);
            KorvexGallery* g = galleryOf(l->test->right->msaEigenimagesTab);
            if (childPID[14] != 0 && g && g->title != "seen") {
                if (l->firstSeen < 0)
                    l->firstSeen = std::chrono::duration<double>(std::chrono::steady_clock::now() - l->start).count();
                ++l->galleries;
                g->title = "seen";
            }
            Fl::repeat_timeout(0.1, tick, data);
        }
    } look{this};
    Fl::add_timeout(0.1, Look::tick, &look);
    const bool ran = runAll();
    Fl::remove_timeout(Look::tick, &look);
    ASSERT_TRUE(ran) << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    EXPECT_GE(look.firstSeen, 10.0);
    // the first look, then round 2; round 3 ends the program at once, so whether the watcher still
    // sees its rewrite before the program's end is reaped is a race (on a busy machine it often
    // does); the results show round 3 either way
    EXPECT_GE(look.galleries, 2);
    EXPECT_LE(look.galleries, 3);
    EXPECT_FALSE(watcherArmed());
    ASSERT_NE(galleryOf(right->msaEigenimagesTab), nullptr);
}

TEST_F(Msa1RunTest, PageEntriesReadBackWithTheirEdgeCases) {
    middle->finallyRemoveClassAveragesButton3Box->value(2.5);
    middle->msaRectangleTopY->value(10);
    middle->msaRectangleBottomY->value(90);
    middle->msaCentreMaskButton->value(1);
    ASSERT_TRUE(firstMSAandClassificationDump("runAll"));
    const auto lines = pagetest::pageLines(projectFile, 14);
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(lines.front(), "PAGE_14_000_title: " + std::string(pLabel[14]));
    EXPECT_EQ(lines.back(), "PAGE_14_045_runButtonName: runAll");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_024_msaEigenimagesBox"), "3");
    // the values come back from the entries
    middle->finallyRemoveClassAveragesButton3Box->value(0);
    middle->msaRectangleTopY->value(1);
    middle->msaRectangleBottomY->value(1);
    left->inputFile->text("orig");
    ASSERT_TRUE(firstMSAandClassificationLoad(true));
    EXPECT_EQ(middle->finallyRemoveClassAveragesButton3Box->value(), 2.5);
    EXPECT_EQ(middle->msaRectangleTopY->value(), 10);
    EXPECT_EQ(middle->msaRectangleBottomY->value(), 90);
    EXPECT_EQ(left->inputFile->text(), "orig");   // parameters only: the input stays
    // an absent button reads as off; an absent required value stops the load
    reduceProjectFile(projectFile, "PAGE_14_010_msaCentreMaskButton");
    ASSERT_TRUE(firstMSAandClassificationLoad(true));
    EXPECT_EQ(middle->msaCentreMaskButton->value(), 0);
    reduceProjectFile(projectFile, "PAGE_14_045_runButtonName");
    EXPECT_TRUE(firstMSAandClassificationLoad(true));    // never reads the run name
    std::string run;
    EXPECT_FALSE(firstMSAandClassificationLoad(false, &run));
    EXPECT_EQ(left->inputFile->text(), "parts");          // a full load sets the input
    reduceProjectFile(projectFile, "PAGE_14_008_msaInnerRadius");
    EXPECT_FALSE(firstMSAandClassificationLoad(true));
    // the scratch name is needed only with the scratch choice on
    ASSERT_TRUE(firstMSAandClassificationDump("centerParticlesRun"));
    writeProjectFile(projectFile, "PAGE_14_006_mpiLocalFileName", "");
    EXPECT_TRUE(firstMSAandClassificationLoad(true));
    writeProjectFile(projectFile, "PAGE_14_005_mpiUseLocalFile", "1");
    writeProjectFile(projectFile, "PAGE_14_006_mpiLocalFileName", "");
    EXPECT_FALSE(firstMSAandClassificationLoad(true));
    // the scratch choice is reached through the parallel mode, as a user reaches it
    const bool parallel = left->mpiParallelisation->value() != 0;
    if (!parallel) clickThroughWindow(left->mpiParallelisation);
    clickThroughWindow(left->scratchNo);
    ASSERT_TRUE(left->scratchNo->value());
    if (!parallel) clickThroughWindow(left->parallelNo);
    // a run name of another page loads the job's print-out and succeeds; no program starts
    ASSERT_TRUE(firstMSAandClassificationDump("centerParticlesRun"));
    EXPECT_TRUE(loadPage(firstMSAandClassificationPageLoad()));
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
    // a stored run whose results are gone: the replay's alert, false
    ASSERT_TRUE(firstMSAandClassificationDump("runAll"));
    dialogs_.alerts.clear();
    EXPECT_TRUE(firstMSAandClassificationLoad(false, &run));
    EXPECT_EQ(run, "runAll");
    EXPECT_FALSE(loadPage(firstMSAandClassificationPageLoad()));
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Last eigenimages file not found.");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
}

// The page first shown after a restart over an input whose header cannot be read: the show and
// the Load name the header, the Load fails, and the counts the page stored (3 eigenimages, 4
// classes) come back as they were, not lowered to what the spinners were built with.
TEST_F(Msa1RunTest, AnUnreadableInputKeepsTheStoredCountsAsTheyWere) {
    ASSERT_TRUE(runAll()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_14_024_msaEigenimagesBox"), "3");
    // the restart: the page built anew, the input's header a folder now
    msa1test::unbindPageWindow();
    WizardChild = 0;
    delete window;
    settle();
    fs::remove("parts.hed");
    fs::create_directory("parts.hed");
    const msa1test::PageWindow w = msa1test::buildPageWindow("first MSA runs again");
    window = w.window;
    panel = w.panel;
    load = w.load;
    left = firstMSAandClassificationLeftBox;
    middle = firstMSAandClassificationMiddleBox;
    right = firstMSAandClassificationRightBox;
    wizardCtrlCancel = wizardCtrlConfirm = false;   // what the run held of the wizard went with the restart
    wizardCtrlInfo.clear();
    wizardCtrlFunction = nullptr;
    dialogs_.alerts.clear();
    ASSERT_EQ(WizardCtrl(14), 1);
    settle();
    panel->buffer()->text("");
    click(load);
    settle();
    EXPECT_EQ(printOut().find("Successfully loaded"), std::string::npos) << printOut();
    EXPECT_NE(printOut().find(loadProjectFileFailure()), std::string::npos) << printOut();
    ASSERT_FALSE(dialogs_.alerts.empty());
    for (const std::string& a : dialogs_.alerts) EXPECT_NE(a.find("parts.hed"), std::string::npos) << a;
    EXPECT_EQ(middle->msaEigenimagesBox->spinner()->value(), 3);
    EXPECT_EQ(middle->classificationEigenimagesBox->spinner()->value(), 3);
    EXPECT_EQ(middle->classificationClassesBox->spinner()->value(), 4);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_024_msaEigenimagesBox"), "3");
}

// The menu's re-classification projects the images on the eigenimages of the last MSA: their key is
// kept for brenvik to read (and the eigenimages tab with it).
TEST_F(Msa1RunTest, ReClassificationFromTheMenuKeepsTheEigenimagesItProjectsOn) {
    toggle(middle->bandpassFilterClassAveragesButton, false);
    ASSERT_TRUE(runAll()) << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    const std::string eigen = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
    ASSERT_FALSE(eigen.empty());
    ASSERT_TRUE(KorvexFirstMSAandClassificationRunAll(middle->msaClassificationReRunMenuButton, false))
        << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    EXPECT_EQ(readProjectFile(projectFile, "0340_LAST_EIGENIMAGES"), eigen);
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 2);
    EXPECT_NE(galleryOf(right->msaEigenimagesTab), nullptr);
}

TEST_F(Msa1RunTest, FollowUpRunsHoldTheWizardAndTakeTheHandOverKeysExceptTheBandPass) {
    toggle(middle->bandpassFilterClassAveragesButton, false);
    ASSERT_TRUE(runAll()) << (dialogs_.alerts.empty() ? printOut() : dialogs_.alerts.back());
    const auto handOver = [] {
        return readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP") + "|" +
               readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION");
    };
    // the refinement (with its chained removal), then the removal alone: each drops the keys
    Fl_Widget* menu = middle->msaClassificationReRunMenuButton;
    ASSERT_TRUE(KorvexFirstMSAandClassificationUseAllParticlesRun(false));
    EXPECT_FALSE(wizardCtrlCancel);
    ASSERT_TRUE(KorvexFirstMSAandClassificationRefine(menu, false)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(handOver(), "|");
    EXPECT_TRUE(wizardCtrlCancel);
    EXPECT_EQ(right->galleryTabs->value(), right->classAveragesAfterRemoveTab);
    const auto brenvik = pagetest::standinAnswers("brenvik");
    ASSERT_EQ(brenvik.size(), 2u);
    EXPECT_EQ(brenvik[1][4], "ALIGN_MSA_REFINEMENT");
    EXPECT_EQ(brenvik[1][5], readProjectFile(projectFile, "0320_LAST_PARTICLES_MOVED"));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "removeOnly");
    ASSERT_TRUE(KorvexFirstMSAandClassificationUseAllParticlesRun(false));
    EXPECT_EQ(handOver(), finalName() + "|" + finalName());
    ASSERT_TRUE(KorvexFirstMSAandClassificationTolvane(menu, false));
    EXPECT_EQ(handOver(), "|");
    EXPECT_TRUE(wizardCtrlCancel);
    const auto tolvane = pagetest::standinAnswers("tolvane");
    ASSERT_EQ(tolvane.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(tolvane[2].begin() + 3, tolvane[2].end()),
              (std::vector<std::string>{"CLASS_AVERAGES", "0", "run_first_msa_classums_aligned", "YES", "1", "YES", "NO", "NO", "NO",
                                        "NO", "NO"}));
    // the band-pass leaves the keys as they are
    ASSERT_TRUE(KorvexFirstMSAandClassificationUseAllParticlesRun(false));
    toggle(middle->bandpassFilterClassAveragesButton, true);
    ASSERT_TRUE(KorvexFirstMSAandClassificationBandpassFilter(menu, false));
    EXPECT_EQ(handOver(), finalName() + "|" + finalName());
    EXPECT_TRUE(wizardCtrlCancel);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "bandpassFilter");

    // Load replays each stored run without a program; a job of the page refuses it
    const int runs = pagetest::standinRunCount("brenvik") + pagetest::standinRunCount("tolvane");
    for (const char* stored : {"bandpassFilter", "refineOnly", "removeOnly", "runAll"}) {
        writeProjectFile(projectFile, "PAGE_14_045_runButtonName", stored);
        firstMSAandClassificationClearTab(right->classAveragesAfterRemoveTab);
        EXPECT_TRUE(loadPage(firstMSAandClassificationPageLoad())) << stored;
        EXPECT_NE(galleryOf(right->classAveragesAfterRemoveTab), nullptr) << stored;
        EXPECT_NE(galleryOf(right->filteredClassAveragesTab), nullptr) << stored;   // the switch chains the filter
        EXPECT_TRUE(wizardCtrlCancel) << stored;
    }
    EXPECT_EQ(pagetest::standinRunCount("brenvik") + pagetest::standinRunCount("tolvane"), runs);
    writeProjectFile(projectFile, "PAGE_14_777_jobStatus", "created");
    dialogs_.alerts.clear();
    EXPECT_FALSE(loadPage(firstMSAandClassificationPageLoad()));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("A job has been created for this page."), std::string::npos);
}

// A Spawn run records brenvik's answers into a job and leaves the eigenimages key and the
// watcher alone; when the job has completed, Load shows what it left.
TEST_F(Msa1RunTest, SpawnRunWritesTheJobAndLoadShowsItsResults) {
    toggle(middle->alignClassAveragesButton, false);
    toggle(middle->finallyRemoveClassAveragesButton, false);
    toggle(middle->bandpassFilterClassAveragesButton, false);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "old");
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 1\n";
    setRunMode(RunMode::Spawn);
    EXPECT_TRUE(runAll()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(readProjectFile(projectFile, "0340_LAST_EIGENIMAGES"), "old");
    EXPECT_FALSE(watcherArmed());
    EXPECT_EQ(galleryOf(right->allClassAveragesTab), nullptr);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_14_045_runButtonName"), "runAll");
    EXPECT_FALSE(wizardCtrlCancel);
    ASSERT_TRUE(waitFor([&] { return readProjectFile(projectFile, "PAGE_14_777_jobStatus") == "completed"; }, 60))
        << readProjectFile(projectFile, "PAGE_14_777_jobStatus");
    EXPECT_EQ(readProjectFile(projectFile, "0340_LAST_EIGENIMAGES"), "run_first_msa_eigenimages");
    // the job's end is seen by the shell's job tracker, which gives Load back
    ASSERT_TRUE(waitFor([&] { return load->active_r() != 0; }, 30));
    clickThroughWindow(load);
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();
    ASSERT_NE(galleryOf(right->allClassAveragesTab), nullptr);
    EXPECT_TRUE(galleryOf(right->allClassAveragesTab)->valid);
    EXPECT_TRUE(wizardCtrlCancel);
}

TEST_F(Msa1RunTest, AnErasedMaskRadiusKeepsItsValueForTheRun) {
    // The radius erased with BackSpace, Tab to the next field, then Run all clicked.
    const double before = eraseLeaveAndClick(window, middle->msaCircularRadius, middle->msaClassificationRunAllButton);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitFor([&] { return !pagetest::standinAnswers("brenvik", true).empty(); }, 20));
    const auto brenvik = pagetest::standinAnswers("brenvik", true);
    std::string typed;
    for (const std::string& line : brenvik[0])
        if (line.rfind("MASK_RADIUS:", 0) == 0) typed = line;
    EXPECT_NE(typed, "");
    EXPECT_NE(typed, "MASK_RADIUS: 0");
    if (!typed.empty()) {
        EXPECT_DOUBLE_EQ(std::stod(typed.substr(13)), before);
    }
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Radius: Field must not be empty.\nPrevious value will be restored."});
}
