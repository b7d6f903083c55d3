// The runs of the MSA and classification pages in a window with the stand-ins: the refinement
// page's Run all (velquist, brenvik, tolvane, brenvik's filter) and the aligned-particles page's,
// their page entries, the refusals (empty inputs, a full run in a job), failing programs and the
// Abort.
#include "../../shell/win_fixture.h"
#include "msa_window.h"
#include "msa_runs_window.h"
#include "../common/page_workdir.h"
#include "../common/tile_greys.h"
#include "../common/particle_stack.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/brenvik_struct.h"
#include "pages/msa/msa_page.h"
#include "pages/msa/msa_run.h"
#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/watchers.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace {

using namespace wintest;
using msatest::MsaRunsWindow;
using msatest::chooser;

void emptyTabForTest(Fl_Group* tab) {
    tab->clear();
    tab->user_data(nullptr);
}


TEST_F(MsaRunsWindow, RefinementRunAllMovesClassifiesRemovesAndFilters) {
    MsaParameterPane* m = show(18);
    MsaFilePane* l = msaAndClassificationLeftBox;
    MsaGalleryPane* r = msaAndClassificationRightBox;
    ASSERT_EQ(l->inputParticles->text(), "parts");
    ASSERT_EQ(l->input3D->text(), "vol");
    type(m->msaClassificationNumberBox->spinner(), "4");
    type(m->alignClassAveragesAngleBox, "15");
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, true);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "old");
    // an earlier page's final class averages
    writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "classes");
    writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "classes");
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(18);
    // not handed to the 3D pages before this run's final class averages are chosen
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "");
    EXPECT_EQ(readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), "");
    EXPECT_STREQ(m->msaClassificationRunAllButton->label(), "Run all");
    EXPECT_FALSE(watcherArmed(r));
    // velquist's seventeen lines (the closing "*" is not an answer of the transcript)
    const auto velquist = pagetest::standinAnswers("velquist");
    ASSERT_EQ(velquist.size(), 1u);
    ASSERT_EQ(velquist[0].size(), 16u);
    EXPECT_EQ(velquist[0][3], "4");
    EXPECT_EQ(velquist[0][4], "parts");
    EXPECT_EQ(velquist[0][5], "vol");
    EXPECT_EQ(velquist[0][6], "classes");
    EXPECT_EQ(velquist[0][10], "-15,15");
    EXPECT_EQ(velquist[0][11], "0,0.8");
    EXPECT_EQ(velquist[0][14], "parts");
    // brenvik on the moved particles, tolvane on all class averages, brenvik's filter on the good ones
    const std::string moved = readProjectFile(projectFile, "0320_LAST_PARTICLES_MOVED");
    const auto brenvik = pagetest::standinAnswers("brenvik");
    ASSERT_EQ(brenvik.size(), 2u);
    EXPECT_EQ(brenvik[0][3], "4");
    EXPECT_EQ(brenvik[0][4], "MSA_AND_CLASSIFY_IT_ALL");
    EXPECT_EQ(brenvik[0][6], moved);
    EXPECT_EQ(brenvik[1][4], "FILTER");
    EXPECT_EQ(brenvik[1][5], readProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD"));
    const auto tolvane = pagetest::standinAnswers("tolvane");
    ASSERT_EQ(tolvane.size(), 1u);
    EXPECT_EQ(tolvane[0][4], "4");
    EXPECT_EQ(tolvane[0][5], readProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL"));
    // the results shown, the filtered class averages markable in front of the final tab
    EXPECT_EQ(l->outputMovedParticles->text(), moved);
    for (Fl_Group* tab : {r->movedParticlesTab, r->eigenimagesTab, r->allClassAveragesTab, r->classAveragesAfterRemoveTab,
                          r->filteredClassAveragesTab}) {
        ASSERT_NE(galleryIn(tab), nullptr) << tab->label();
        EXPECT_EQ(tab->parent(), r->galleryTabs) << tab->label();
    }
    EXPECT_EQ(r->galleryTabs->find(r->filteredClassAveragesTab) + 1, r->galleryTabs->find(r->extractedClassAveragesTab));
    EXPECT_EQ(r->galleryTabs->value(), r->filteredClassAveragesTab);
    EXPECT_EQ(r->filteredClassAveragesTab->user_data(), galleryIn(r->filteredClassAveragesTab));
    EXPECT_TRUE(r->selectGroup->active());
    EXPECT_TRUE(m->msaClassificationReRunMenuButton->active());
    // one dump per run, the last one's name; every entry once
    const auto lines = pagetest::pageLines(projectFile, 18);
    EXPECT_EQ(lines.size(), 48u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_000_title"), "MSA and Classification");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_009_msaClassificationNumberBox"), "4");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_043_alignClassAveragesAngleBox"), "15");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "bandpassFilter");
    EXPECT_TRUE(loadButton->active());
}

TEST_F(MsaRunsWindow, AlignedPageRunAllClassifiesTheAlignedParticles) {
    MsaParameterPane* m = show(20);
    MsaGalleryPane* r = msaAndClassification2RightBox;
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    type(m->msaClassificationNumberBox->spinner(), "2");
    ASSERT_TRUE(msaRunAll(20, m->msaClassificationRunAllButton, false)) << lastAlert() << printOut(20);
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 0);
    const auto brenvik = pagetest::standinAnswers("brenvik");
    ASSERT_EQ(brenvik.size(), 1u);
    EXPECT_EQ(brenvik[0][3], "2");
    EXPECT_EQ(brenvik[0][6], "parts");
    for (Fl_Group* tab : {r->eigenimagesTab, r->allClassAveragesTab}) EXPECT_NE(galleryIn(tab), nullptr) << tab->label();
    EXPECT_EQ(r->classAveragesAfterRemoveTab->parent(), r->holderGroup);
    EXPECT_EQ(r->galleryTabs->value(), r->allClassAveragesTab);
    EXPECT_EQ(pagetest::pageLines(projectFile, 20).size(), 43u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_20_038_msaClassificationNumber"), "2");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_20_042_runButtonName"), "msaANDclassify");
    // a second run: each entry once
    ASSERT_TRUE(msaRunAll(20, m->msaClassificationRunAllButton, false)) << lastAlert();
    EXPECT_EQ(pagetest::pageLines(projectFile, 20).size(), 43u);
    // the page is held until the final class averages are chosen; a failed run leaves none to
    // choose from, and the page is free again
    EXPECT_TRUE(wizardCtrlCancel);
    std::ofstream(".standin_brenvik.ctl") << "EXIT: 3\n";
    EXPECT_FALSE(msaRunAll(20, m->msaClassificationRunAllButton, false));
    std::remove(".standin_brenvik.ctl");
    EXPECT_FALSE(wizardCtrlCancel);
    EXPECT_EQ(pagetest::pageLines(projectFile, 20).size(), 43u);
}

// The eigenimages differ in range by orders of magnitude (the first is the mean image, the others
// unit vectors of small values): on both pages each is drawn in its own range, the second no flat
// tile beside the first.
TEST_F(MsaRunsWindow, EveryEigenimageIsDrawnInItsOwnRange) {
    pagetest::blobParticles("parts", 30, 64, 200.0);   // particles on a background density, as measured
    for (const int page : {18, 20}) {
        SCOPED_TRACE("page " + std::to_string(page));
        MsaGalleryPane* r = runAllOn(page, false, false);
        ASSERT_NE(r, nullptr);
        KorvexGallery* g = galleryIn(r->eigenimagesTab);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(clickTab(r->galleryTabs, r->eigenimagesTab));
        ASSERT_TRUE(galleryAtRest(g));
        ASSERT_TRUE(waitDrawn(window));
        EXPECT_GT(tileSpread(g, 1), 40) << "the mean image";
        EXPECT_GT(tileSpread(g, 2), 40) << "the second eigenimage is drawn, not a flat tile";
        EXPECT_GT(tileSpread(g, 3), 40) << "the third eigenimage";
    }
}

TEST_F(MsaRunsWindow, RefusalsAndFailures) {
    MsaParameterPane* m = show(18);
    MsaFilePane* l = msaAndClassificationLeftBox;
    Fl_Button* run = m->msaClassificationRunAllButton;
    // a full run in a job would give brenvik an earlier run's moved particles: refused first
    setRunMode(RunMode::Spawn);
    EXPECT_FALSE(msaRunAll(18, run, false));
    EXPECT_EQ(lastAlert(), "The refinement needs velquist's moved particles before brenvik can start.\n"
                           "Please run it in the Interactive mode.");
    setRunMode(RunMode::Interactive);
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 0);
    // an empty volume: velquist fails, the run name goes (the parameters stay), the label comes back
    msaDump(18, "msaANDclassify");
    ASSERT_EQ(pagetest::pageLines(projectFile, 18).size(), 48u);
    l->input3D->text("");
    EXPECT_FALSE(msaRunAll(18, run, false));
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 1);
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
    EXPECT_EQ(pagetest::pageLines(projectFile, 18).size(), 47u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_043_alignClassAveragesAngleBox"),
              msaDumpEntries(18, "").entries()[43].second);
    EXPECT_STREQ(run->label(), "Run all");
    // velquist leaving no moved particles stops before brenvik
    l->input3D->text("vol");
    std::ofstream(".standin_velquist.ctl") << "KEY: 0320_LAST_PARTICLES_MOVED gone\n";
    EXPECT_FALSE(msaRunAll(18, run, false));
    EXPECT_EQ(lastAlert(), "Moved particles file does not exist.");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 0);
    EXPECT_STREQ(run->label(), "Run all");
    std::remove(".standin_velquist.ctl");
    // brenvik failing by "ERROR" and by its exit status alone
    for (const char* control : {"ERROR: no classes\n", "EXIT: 3\n"}) {
        std::ofstream(".standin_brenvik.ctl") << control;
        const int before = pagetest::standinRunCount("brenvik");
        EXPECT_FALSE(msaRunAll(18, run, false)) << control;
        EXPECT_EQ(pagetest::standinRunCount("brenvik"), before + 1) << control;
        EXPECT_FALSE(watcherArmed(msaAndClassificationRightBox)) << control;
        EXPECT_STREQ(run->label(), "Run all");
    }
    // a failed removal fails the run: its tab would show older good class averages
    std::remove(".standin_brenvik.ctl");
    toggle(m, m->classAveragesRemoveButton, true);
    std::ofstream(".standin_tolvane.ctl") << "ERROR: no good classes\n";
    EXPECT_FALSE(msaRunAll(18, run, false));
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), 1);
    EXPECT_EQ(galleryIn(msaAndClassificationRightBox->classAveragesAfterRemoveTab), nullptr);
    EXPECT_STREQ(run->label(), "Run all");
    std::remove(".standin_tolvane.ctl");
    toggle(m, m->classAveragesRemoveButton, false);
    // the hybrid start count needs the input's header
    std::remove(".standin_brenvik.ctl");
    l->inputParticles->text("nothere");   // a new input resets the page: the method after it
    clickThroughWindow(m->classificationKmeansButton);
    EXPECT_FALSE(msaRunAll(18, run, false));
    EXPECT_EQ(lastAlert(), "Error reading KORVEX header file: nothere");
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 5);
    l->inputParticles->text("parts");
    // a dump that cannot be written names the file and leaves Load as it was
    loadButton->deactivate();
    const std::string saved = projectFile;
    std::filesystem::create_directory("projdir");
    projectFile = "projdir";
    EXPECT_FALSE(msaDump(18, "msaANDclassify"));
    projectFile = saved;
    EXPECT_EQ(lastAlert(), "\n**ERROR: Cannot update project file projdir\n\n");
    EXPECT_FALSE(loadButton->active());
    // the empty inputs
    l->inputOriginal->text("");
    dialogs_.popups.clear();
    EXPECT_FALSE(msaRunAll(18, run, false));
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease browse for the input file with original (non-moved) particle images.\n\n");
    MsaParameterPane* m2 = show(20);
    msaAndClassification2LeftBox->inputAlignedParticles->text("");
    EXPECT_FALSE(msaRunAll(20, m2->msaClassificationRunAllButton, false));
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease browse for the input file with aligned particle images.\n\n");
}

// The aligned-particles page in the Spawn mode: brenvik's answers go into a job, the eigenimages'
// key and the watcher stay alone; once the job is done, Load shows what it left.
TEST_F(MsaRunsWindow, SpawnRunWritesTheJobAndLoadShowsItsResults) {
    MsaParameterPane* m = show(20);
    MsaGalleryPane* r = msaAndClassification2RightBox;
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "old");
    setRunMode(RunMode::Spawn);
    EXPECT_TRUE(msaRunAll(20, m->msaClassificationRunAllButton, false)) << lastAlert();
    EXPECT_EQ(readProjectFile(projectFile, "0340_LAST_EIGENIMAGES"), "old");
    EXPECT_FALSE(watcherArmed(r));
    EXPECT_EQ(galleryIn(r->allClassAveragesTab), nullptr);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_20_042_runButtonName"), "msaANDclassify");
    ASSERT_TRUE(waitFor([] { return readProjectFile(projectFile, "PAGE_20_777_jobStatus") == "completed"; }, 60))
        << readProjectFile(projectFile, "PAGE_20_777_jobStatus");
    setRunMode(RunMode::Interactive);
    EXPECT_NE(readProjectFile(projectFile, "0340_LAST_EIGENIMAGES"), "old");
    // the job's end is seen by the shell's job tracker, which gives Load back
    ASSERT_TRUE(waitFor([] { return loadButton->active(); }, 30));
    clickThroughWindow(loadButton);
    EXPECT_NE(printOut(20).find("Successfully loaded previous results."), std::string::npos) << lastAlert();
    ASSERT_NE(galleryIn(r->allClassAveragesTab), nullptr);
    EXPECT_TRUE(wizardCtrlCancel);   // held until the final class averages exist
}

TEST_F(MsaRunsWindow, LiveEigenimagesWhileBrenvikRuns) {
    MsaParameterPane* m = show(20);
    MsaGalleryPane* r = msaAndClassification2RightBox;
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 12\nROUNDS: 3\nPAUSE: 2\n";
    struct Look {
        MsaGalleryPane* r;
        int galleries = 0;
        static void tick(void* data) {
            auto* l = static_cast<Look*>(data);
            KorvexGallery* g = galleryIn(l->r->eigenimagesTab);
            if (childPID[20] != 0 && g && g->title != "seen" && l->r->galleryTabs->value() == l->r->eigenimagesTab) {
                ++l->galleries;
                g->title = "seen";
            }
            Fl::repeat_timeout(0.1, tick, data);
        }
    } look{r};
    Fl::add_timeout(0.1, Look::tick, &look);
    const bool ran = msaRunAll(20, m->msaClassificationRunAllButton, false);
    Fl::remove_timeout(Look::tick, &look);
    ASSERT_TRUE(ran) << lastAlert();
    // the first look at the eigenimages while brenvik still runs, then its next round
    EXPECT_GE(look.galleries, 1);
    EXPECT_FALSE(watcherArmed(r));
    ASSERT_NE(galleryIn(r->eigenimagesTab), nullptr);
}

TEST_F(MsaRunsWindow, AbortStopsBrenvikAndTheWatcher) {
    MsaParameterPane* m = show(18);
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    std::ofstream(".standin_brenvik.ctl") << "WAIT: 20\n";
    msaDump(18, "msaANDclassify");
    struct Press {
        MsaParameterPane* m;
        bool pressed = false, armed = false;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[18] == 0 || pagetest::standinRunCount("brenvik") == 0) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->armed = watcherArmed(msaAndClassificationRightBox);
            p->pressed = true;
            msaRunAll(18, p->m->msaClassificationRunAllButton, false);
        }
    } press{m};
    Fl::add_timeout(0.05, Press::tick, &press);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(msaRunAll(18, m->msaClassificationRunAllButton, false));
    Fl::remove_timeout(Press::tick, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_TRUE(press.armed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_FALSE(watcherArmed(msaAndClassificationRightBox));
    EXPECT_STREQ(m->msaClassificationRunAllButton->label(), "Run all");
    EXPECT_NE(printOut(18).find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "");
    EXPECT_EQ(pagetest::pageLines(projectFile, 18).size(), 47u);   // the parameters stay
}

// The aligned-particles page given the MSA number the refinement page keeps its results under:
// its Run all is refused with the alert before anything runs, and every file of that number stays
// as it was; another number runs.
TEST_F(MsaRunsWindow, AnMsaNumberTheOtherMsaPageKeepsResultsUnderIsRefused) {
    MsaParameterPane* m = show(18);
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    type(m->msaClassificationNumberBox->spinner(), "3");
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(18);
    const auto files = [] {
        std::map<std::string, std::pair<std::filesystem::file_time_type, std::uintmax_t>> f;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("run_msa3_", 0) == 0)
                f[e.path().filename().string()] = {e.last_write_time(), e.file_size()};
        return f;
    };
    const auto before = files();
    ASSERT_GE(before.size(), 6u);   // the pairs of the moved particles, the eigenimages, the class averages …
    m = show(20);
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    type(m->msaClassificationNumberBox->spinner(), "3");
    dialogs_.alerts.clear();
    clickRunAll(m);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(lastAlert().rfind("MSA number 3 is taken: the page \"MSA and Classification \u2013 Refinement\" keeps its "
                                "results under it (run_msa3_",
                                0),
              0u)
        << lastAlert();
    EXPECT_EQ(pagetest::standinAnswers("brenvik").size(), 1u);
    EXPECT_EQ(files(), before);
    EXPECT_STREQ(m->msaClassificationRunAllButton->label(), "Run all");
    type(m->msaClassificationNumberBox->spinner(), "4");
    dialogs_.alerts.clear();
    clickRunAll(m);
    EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert();
    EXPECT_EQ(pagetest::standinAnswers("brenvik").size(), 2u);
    EXPECT_EQ(files(), before);
}

TEST_F(MsaRunsWindow, UseAllAndExtractionHandTheFinalClassAveragesOver) {
    MsaParameterPane* m = show(18);
    MsaFilePane* l = msaAndClassificationLeftBox;
    MsaGalleryPane* r = msaAndClassificationRightBox;
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    type(m->classificationClassesBox->spinner(), "16");
    type(m->msaClassificationNumberBox->spinner(), "3");
    ASSERT_TRUE(msaRunAll(18, m->msaClassificationRunAllButton, false)) << lastAlert();
    const std::string all = readProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL");
    const std::string finalName = "run" + brenvikValues().OUT_ROOT_CLSSUM_SUFFIX + "_3" + brenvikValues().OUT_CLS_EXTRACT_APPENDIX;
    // "Use all": the pair copied byte for byte, then the keys
    ASSERT_TRUE(msaUseAllRun(18, false)) << lastAlert();
    for (const char* ext : {".hed", ".img"})
        EXPECT_EQ(std::system(("cmp -s " + all + ext + " " + finalName + ext).c_str()), 0) << ext;
    for (const char* key : {"0380_LAST_CLASSUMS_FINAL", "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"})
        EXPECT_EQ(readProjectFile(projectFile, key), finalName) << key;
    EXPECT_EQ(l->outputExtractedClassAverages->text(), finalName);
    ASSERT_NE(galleryIn(r->extractedClassAveragesTab), nullptr);
    EXPECT_EQ(galleryIn(r->extractedClassAveragesTab)->title, "Selected references");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "useAllParticles");
    EXPECT_NE(printOut(18).find(all + " => " + finalName), std::string::npos);

    // the extraction of the marks 15, 2, 7: the marker file in ascending order, plintor's seven lines
    KorvexGallery* marks = galleryIn(r->allClassAveragesTab);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(r->allClassAveragesTab->user_data(), marks);
    reduceProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    dialogs_.alerts.clear();
    EXPECT_FALSE(msaExtractRun(18, r->selectButton, false));
    EXPECT_EQ(lastAlert(), "No particles selected for extraction.\n");
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 0);
    EXPECT_EQ(readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL"), "");
    marks->markedLocations = {15, 2, 7};
    ASSERT_TRUE(msaExtractRun(18, r->selectButton, false)) << lastAlert();
    // the page's marks under its own name; plintor's marker went with its run
    std::ifstream markerFile(all + ".page18.plt");
    std::stringstream markerText;
    markerText << markerFile.rdbuf();
    EXPECT_EQ(markerText.str(), "2\n7\n15\n");
    EXPECT_FALSE(std::filesystem::exists(all + ".plt"));
    const auto plintor = pagetest::standinAnswers("plintor");
    ASSERT_EQ(plintor.size(), 1u);
    EXPECT_EQ(plintor[0], (std::vector<std::string>{"2D_IMAGES", "EXTRACT", all, finalName, "PLT_FILE", all + ".plt"}));
    EXPECT_EQ(readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL"), finalName);
    ASSERT_NE(galleryIn(r->extractedClassAveragesTab), nullptr);
    EXPECT_EQ(galleryIn(r->extractedClassAveragesTab)->title, "Extracted final class averages");
    EXPECT_STREQ(r->selectButton->label(), "Extract selected\nclass averages");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "extractParticles");
    // the restore brings the marks back in the file's order and starts nothing, whatever marks
    // another page's extraction from the same class averages gave plintor since
    std::ofstream(all + ".plt") << "4\n";
    marks->markedLocations.clear();
    ASSERT_TRUE(msaLoadExtracted(18)) << lastAlert();
    EXPECT_EQ(marks->markedLocations, (std::vector<int>{2, 7, 15}));
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
    std::remove((all + ".plt").c_str());

    // the extraction's Abort: the marker file goes, the label comes back
    std::ofstream(".standin_plintor.ctl") << "WAIT: 20\n";
    struct Press {
        Fl_Button* button;
        bool pressed;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[18] == 0 || pagetest::standinRunCount("plintor") < 2) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->pressed = true;
            msaExtractRun(18, p->button, false);
        }
    } press{r->selectButton, false};
    Fl::add_timeout(0.05, Press::tick, &press);
    EXPECT_FALSE(msaExtractRun(18, r->selectButton, false));
    Fl::remove_timeout(Press::tick, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_FALSE(std::filesystem::exists(all + ".plt"));
    EXPECT_STREQ(r->selectButton->label(), "Extract selected\nclass averages");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "");
    std::remove(".standin_plintor.ctl");
    // a marker file that cannot be written: nothing starts, no key
    reduceProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    std::remove((all + ".plt").c_str());
    std::filesystem::create_directory(all + ".plt");
    EXPECT_FALSE(msaExtractRun(18, r->selectButton, false));
    EXPECT_EQ(lastAlert(), "Error opening file: " + all + ".plt");
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 2);
    EXPECT_EQ(readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL"), "");
}

TEST_F(MsaRunsWindow, LoadRestoresTheWidgetsAndShowsEveryStoredRunWithoutAProgram) {
    MsaParameterPane* m = show(18);
    MsaGalleryPane* r = msaAndClassificationRightBox;
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, true);
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();
    ASSERT_TRUE(msaUseAllRun(18, false)) << lastAlert();
    const auto runs = [] {
        return std::vector<int>{pagetest::standinRunCount("velquist"), pagetest::standinRunCount("brenvik"),
                                pagetest::standinRunCount("tolvane"), pagetest::standinRunCount("plintor")};
    };
    const auto before = runs();
    // values changed after the dump come back; the sigma factor as a real
    m->classAveragesRemoveButton3Box->value(2.5);
    ASSERT_TRUE(msaDump(18, "useAllParticles"));
    m->classAveragesRemoveButton3Box->value(7);
    m->msaClassificationNumberBox->spinner()->value(9);
    for (const char* run : {"msaANDclassify", "removeOnly", "bandpassFilter", "useAllParticles", "someOtherRun"}) {
        SCOPED_TRACE(run);
        writeProjectFile(projectFile, "PAGE_18_047_runButtonName", run);
        for (Fl_Group* tab : {r->eigenimagesTab, r->allClassAveragesTab, r->extractedClassAveragesTab}) emptyTabForTest(tab);
        EXPECT_TRUE(msaLoadFromProjectFile(18, false)) << lastAlert();
        EXPECT_DOUBLE_EQ(m->classAveragesRemoveButton3Box->value(), 2.5);
        EXPECT_EQ(m->msaClassificationNumberBox->spinner()->value(), 1);
        const bool shown = std::string(run) != "someOtherRun";
        EXPECT_EQ(galleryIn(r->allClassAveragesTab) != nullptr, shown);
        EXPECT_EQ(galleryIn(r->extractedClassAveragesTab) != nullptr, std::string(run) == "useAllParticles");
    }
    EXPECT_EQ(runs(), before);
    // a run stored without the removal loads without good class averages
    toggle(m, m->classAveragesRemoveButton, false);
    ASSERT_TRUE(msaDump(18, "msaANDclassify"));
    reduceProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD");
    EXPECT_TRUE(msaLoadFromProjectFile(18, false)) << lastAlert();
    // the Load button: the banner; a missing required entry fails
    clickThroughWindow(loadButton);
    EXPECT_NE(printOut(18).find("Successfully loaded previous results."), std::string::npos);
    reduceProjectFile(projectFile, "PAGE_18_010_hermitianImagesButton");
    EXPECT_FALSE(msaLoadFromProjectFile(18, false));
    EXPECT_FALSE(msaLoadFromProjectFile(18, true));
    EXPECT_EQ(runs(), before);
}

// Run all clicked with the mouse on both pages, its chained steps stopped by a click on the button
// that reads "Abort", through the event filter as the server's clicks go: the removal through
// "Run all" itself; the band-pass, which runs from the re-run menu button while the focus stays on
// "Run all". Each stops at once with the abort banner, its entry removed, the later steps unrun and
// both labels given back.
TEST_F(MsaRunsWindow, AbortClicksStopTheChainedRemovalAndBandPassOfRunAll) {
    struct Watch {
        int page = 0;
        bool bandpass = false;
        MsaParameterPane* m = nullptr;
        bool slowed = false, clicked = false;
        Fl_Widget* focus = nullptr;
        std::chrono::steady_clock::time_point at;
        static void tick(void* data) {
            auto* w = static_cast<Watch*>(data);
            const int brenvik = pagetest::standinRunCount("brenvik");
            // the classification's brenvik has read its control file: the band-pass's will wait
            if (w->bandpass && !w->slowed && brenvik == 1) {
                std::ofstream(".standin_brenvik.ctl") << "WAIT: 20\n";
                w->slowed = true;
            }
            const bool due = w->bandpass ? brenvik == 2 : pagetest::standinRunCount("tolvane") == 1;
            if (!due || childPID[w->page] == 0) {
                Fl::repeat_timeout(0.02, tick, data);
                return;
            }
            w->focus = Fl::focus();
            w->at = std::chrono::steady_clock::now();
            w->clicked = true;
            clickThroughWindow(w->bandpass ? static_cast<Fl_Widget*>(w->m->msaClassificationReRunMenuButton)
                                           : w->m->msaClassificationRunAllButton);
        }
    };
    for (const int page : {18, 20}) {
        for (const bool bandpass : {false, true}) {
            SCOPED_TRACE(std::to_string(page) + (bandpass ? " band-pass" : " removal"));
            for (const char* f : {".standin_velquist.log", ".standin_brenvik.log", ".standin_tolvane.log",
                                  ".standin_brenvik.ctl", ".standin_tolvane.ctl"})
                std::filesystem::remove(f);
            if (!bandpass) std::ofstream(".standin_tolvane.ctl") << "WAIT: 20\n";
            MsaParameterPane* m = show(page);
            toggle(m, m->classAveragesRemoveButton, true);
            toggle(m, m->bandpassFilterClassAveragesButton, true);
            outputDisplay[page]->buffer()->text("");
            Watch watch;
            watch.page = page;
            watch.bandpass = bandpass;
            watch.m = m;
            Fl::add_timeout(0.02, Watch::tick, &watch);
            clickThroughWindow(m->msaClassificationRunAllButton);
            const auto end = std::chrono::steady_clock::now();
            Fl::remove_timeout(Watch::tick, &watch);
            ASSERT_TRUE(watch.clicked) << lastAlert() << printOut(page);
            const double seconds = std::chrono::duration<double>(end - watch.at).count();
            std::printf("[ measured ] page %d, %s: %.2f s from the Abort click to the run's end\n", page,
                        bandpass ? "band-pass" : "removal", seconds);
            if (bandpass) {
                EXPECT_EQ(watch.focus, m->msaClassificationRunAllButton);
            }
            EXPECT_LT(seconds, 5.0);
            EXPECT_EQ(childPID[page], 0);
            EXPECT_NE(printOut(page).find("P R O C E S S   A B O R T E D"), std::string::npos) << printOut(page);
            EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert();
            EXPECT_EQ(pagetest::standinRunCount("brenvik"), bandpass ? 2 : 1);
            EXPECT_EQ(readProjectFile(projectFile, page == 18 ? "PAGE_18_047_runButtonName" : "PAGE_20_042_runButtonName"), "");
            EXPECT_STREQ(m->msaClassificationRunAllButton->label(), "Run all");
            EXPECT_STREQ(m->msaClassificationReRunMenuButton->label(), "Re-run starting with ...");
            settle();
            EXPECT_EQ(childPID[page], 0);
        }
    }
}

TEST_F(MsaRunsWindow, ReRunMenuRepeatsTheLaterStepsAndItsAbortStopsThem) {
    frontEnv().timers.reRunStart = 0;
    MsaParameterPane* m = show(18);
    Fl_Menu_Button* menu = m->msaClassificationReRunMenuButton;
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, true);
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();
    ASSERT_TRUE(menu->active());
    const auto pick = [&](int item) { ASSERT_TRUE(pickMenuItem(menu, &menu->menu()[item])) << item; };
    // the removal, then the band-pass, from the menu after its start time
    pick(1);
    EXPECT_STREQ(menu->label(), "Re-run starting with ...");
    ASSERT_TRUE(waitFor([] { return pagetest::standinRunCount("tolvane") == 2 && pagetest::standinRunCount("brenvik") == 3; }));
    ASSERT_TRUE(waitFor([] { return readProjectFile(projectFile, "PAGE_18_047_runButtonName") == "bandpassFilter"; }));
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 1);
    // the classification alone: brenvik re-classifies the input particles with the hermitian images
    ASSERT_TRUE(m->hermitianImagesButton->value());
    pick(0);
    ASSERT_TRUE(waitFor([] { return pagetest::standinRunCount("brenvik") == 5; })) << lastAlert() << printOut(18).substr(printOut(18).size() > 1500 ? printOut(18).size() - 1500 : 0);
    const auto brenvik = pagetest::standinAnswers("brenvik");
    EXPECT_EQ(brenvik[3][4], "CLASSIFY_IT_ALL");
    EXPECT_EQ(brenvik[3][5], "parts");
    EXPECT_EQ(brenvik[3][7], readProjectFile(projectFile, "0335_LAST_HERMITIAN"));
    EXPECT_EQ(brenvik[4][4], "FILTER");
    EXPECT_EQ(pagetest::standinRunCount("velquist"), 1);
    ASSERT_TRUE(waitFor([&] { return childPID[18] == 0 && std::string(menu->label()) == "Re-run starting with ..."; }));
    // Abort of the removal from the menu: banner, entry gone, label back, no band-pass
    std::ofstream(".standin_tolvane.ctl") << "WAIT: 20\n";
    struct Press {
        Fl_Menu_Button* menu;
        std::string label;
        bool pressed = false;
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[18] == 0 || pagetest::standinRunCount("tolvane") < 4) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->label = p->menu->label();
            p->pressed = true;
            clickThroughWindow(p->menu);   // labelled "Abort"
        }
    } press{menu, "", false};
    Fl::add_timeout(0.05, Press::tick, &press);
    const auto start = std::chrono::steady_clock::now();
    pick(1);
    ASSERT_TRUE(waitFor([&] { return press.pressed && childPID[18] == 0; }));
    Fl::remove_timeout(Press::tick, &press);
    settle();
    EXPECT_EQ(press.label, "Abort");
    EXPECT_STREQ(menu->label(), "Re-run starting with ...");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_NE(printOut(18).find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_18_047_runButtonName"), "");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), 5);
}

// A click on the bar's Next while the hand-off is in force: the shell hands the page Next was
// heading for to the hand-off box.
void pressNext(Fl_Widget* box, int target) {
    ASSERT_EQ(wizardCtrlFunction, box);
    ASSERT_EQ(WizardChild + 1, target);
    // (the start page that names the project is not built here: Next checks the working directory only)
    const bool taku = takuMode;
    takuMode = false;
    click(nextButton);
    takuMode = taku;
}

// The choice `option` of the open "How to continue?" taken with "&Continue".
void choose(int option) {
    continueWindowClass* w = chooser();
    ASSERT_NE(w, nullptr);
    clickThroughWindow(w->buttons[static_cast<std::size_t>(option)]);
    clickThroughWindow(w->continueButton);
    settle();
    waitFor([] { return chooser() == nullptr; });
}

TEST_F(MsaRunsWindow, HowToContinuePresetsTheChosenPage) {
    std::vector<std::pair<int, std::string>> inputs17, inputs16;
    korvexOptionFields(17).setInput = [&](int n, const std::string& v) { inputs17.emplace_back(n, v); };
    korvexOptionFields(16).setInput = [&](int n, const std::string& v) { inputs16.emplace_back(n, v); };
    MsaParameterPane* m = show(18);
    MsaGalleryPane* r = msaAndClassificationRightBox;
    toggle(m, m->classAveragesRemoveButton, false);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    ASSERT_TRUE(msaRunAll(18, m->msaClassificationRunAllButton, false)) << lastAlert();
    ASSERT_TRUE(msaUseAllRun(18, false)) << lastAlert();
    EXPECT_EQ(wizardCtrlFunction, r->wizardBox);
    EXPECT_TRUE(wizardCtrlConfirm);
    // "Cancel (stay on this page)" only closes the window
    pressNext(r->wizardBox, 19);
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->chosenIndex(), 0);
    choose(3);
    EXPECT_EQ(WizardChild, 18);
    EXPECT_EQ(wizardCtrlFunction, r->wizardBox);
    // the anchor-set refinement with the class averages and the last 3D volume
    pressNext(r->wizardBox, 19);
    choose(0);
    ASSERT_TRUE(waitFor([] { return WizardChild == 17; }));
    EXPECT_EQ(inputs17, (std::vector<std::pair<int, std::string>>{
                            {0, readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION")}, {1, "vol"}}));
    // the words of pages 17 and 22 load the refinement page, starting nothing
    const int runs = pagetest::standinRunCount("brenvik");
    m->msaClassificationNumberBox->spinner()->value(8);
    loadKorvexOption(18, {"KorvexVolcmpCorrelation"});
    EXPECT_EQ(m->msaClassificationNumberBox->spinner()->value(), 1);
    EXPECT_NE(galleryIn(r->extractedClassAveragesTab), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), runs);

    // the aligned-particles page: Next and Back refused until the final class averages exist
    MsaParameterPane* m2 = show(20);
    MsaGalleryPane* r2 = msaAndClassification2RightBox;
    toggle(m2, m2->classAveragesRemoveButton, false);
    toggle(m2, m2->bandpassFilterClassAveragesButton, false);
    ASSERT_TRUE(msaRunAll(20, m2->msaClassificationRunAllButton, false)) << lastAlert();
    EXPECT_TRUE(wizardCtrlCancel);
    EXPECT_EQ(wizardCtrlInfo, "**ERROR:\nFlow chart not completed.\nPlease finish all tasks before moving to the next page.\n\n");
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    ASSERT_TRUE(msaUseAllRun(20, false)) << lastAlert();
    EXPECT_FALSE(wizardCtrlCancel);
    EXPECT_EQ(wizardCtrlFunction, r2->wizardBox);
    // with a last 3D volume the refinement is preselected; the start-up writes its key
    pressNext(r2->wizardBox, 21);
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->chosenIndex(), 1);
    choose(0);
    ASSERT_TRUE(waitFor([] { return WizardChild == 16; }));
    const std::string finalName = readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), finalName);
    EXPECT_EQ(inputs16, (std::vector<std::pair<int, std::string>>{{0, finalName}}));
    korvexOptionFields(16) = KorvexOptionFields{};
    korvexOptionFields(17) = KorvexOptionFields{};
}

}  // namespace

// The removal and the band-pass of page 20 started on their own in a job script (the mode drops back
// to Interactive after each job): each recorded with its answers as the job's here-document, none run.
TEST_F(MsaRunsWindow, ScriptRemovalAndBandPassAreRecordedIntoTheirJobs) {
    MsaParameterPane* m = show(20);
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, true);
    ASSERT_TRUE(msaRunAll(20, m->msaClassificationRunAllButton, false)) << lastAlert();
    const std::string good = readProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD");
    const int tolvanes = pagetest::standinRunCount("tolvane");
    const auto script = [](const char* name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    setRunMode(RunMode::Script);
    dialogs_.chosen.push_back({"remove.b"});
    msaRunRemoveOnly(20, m->msaClassificationRunAllButton, false);
    EXPECT_EQ(currentRunMode(), RunMode::Interactive);
    reduceProjectFile(projectFile, jobStatusKey(20));   // as if the job had run
    setRunMode(RunMode::Script);
    dialogs_.chosen.push_back({"filter.b"});
    msaRunBandpass(20, m->msaClassificationRunAllButton, false);
    setRunMode(RunMode::Interactive);
    EXPECT_TRUE(dialogs_.chosen.empty()) << "each job's script named";
    const std::string remove = script("remove.b"), filter = script("filter.b");
    // the prefix with the page's MSA number, the name part of its files
    const std::string prefix = "run_msa" + std::to_string(static_cast<int>(m->msaClassificationNumberBox->spinner()->value()));
    const std::size_t t = remove.find("zuno/tolvane.e <<'EOF'\nGUI_MODE\n" + prefix + "\nproj\nCLASS_AVERAGES\n");
    EXPECT_NE(t, std::string::npos) << remove;
    EXPECT_NE(remove.find("\nEOF\n", t), std::string::npos) << remove;
    EXPECT_NE(filter.find("zuno/brenvik.e <<'EOF'\nGUI_MODE\n" + prefix + "\nproj\n"), std::string::npos) << filter;
    EXPECT_EQ(readProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD"), good) << "recorded, not run";
    // the recording passes of the stand-in type the answers into the job only
    EXPECT_LE(pagetest::standinRunCount("tolvane") - tolvanes, 1);
}

// "Run All" pressed in the Spawn mode with the band-pass on: the job holds the run; the band-pass is
// not run at once on the class averages of the run before (the job has not made the new ones yet).
TEST_F(MsaRunsWindow, RunAllIntoAJobLeavesTheBandPassToTheResults) {
    MsaParameterPane* m = show(20);
    toggle(m, m->classAveragesRemoveButton, true);
    toggle(m, m->bandpassFilterClassAveragesButton, true);
    ASSERT_TRUE(msaRunAll(20, m->msaClassificationRunAllButton, false)) << lastAlert();
    ASSERT_TRUE(msaRunBandpass(20, m->msaClassificationRunAllButton, false)) << lastAlert();
    const std::string filtered = readProjectFile(projectFile, "0375_LAST_CLASSUMS_FILT");
    ASSERT_FALSE(filtered.empty());
    std::filesystem::remove(filtered + ".hed");
    std::filesystem::remove(filtered + ".img");
    const int brenviks = pagetest::standinRunCount("brenvik");
    dialogs_.alerts.clear();
    setRunMode(RunMode::Spawn);
    clickRunAll(m);
    setRunMode(RunMode::Interactive);
    ASSERT_TRUE(waitFor([] { return readProjectFile(projectFile, "PAGE_20_777_jobStatus") == "completed"; }, 60))
        << readProjectFile(projectFile, "PAGE_20_777_jobStatus");
    EXPECT_EQ(pagetest::standinRunCount("brenvik"), brenviks + 2) << "the job's brenvik (recorded, then run) alone";
    EXPECT_FALSE(std::filesystem::exists(filtered + ".img")) << "no band-pass of the earlier class averages";
    EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert();
}

TEST_F(MsaRunsWindow, AnErasedMaskRadiusKeepsItsValueForTheRun) {
    for (const int page : {18, 20}) {
        SCOPED_TRACE(page);
        dialogs_.alerts.clear();
        std::filesystem::remove(".standin_brenvik.log");
        MsaParameterPane* m = show(page);
        // the spatial mask instead of the ring of the Hermitian images
        if (m->hermitianImagesButton->value()) click(m->hermitianImagesButton);
        // The radius erased with BackSpace, Tab to the next field, then Run all clicked.
        const double before = eraseLeaveAndClick(window, m->msaCircularRadius, m->msaClassificationRunAllButton);
        ASSERT_FALSE(HasFailure());
        std::string typed;
        waitFor([&] {
            for (const auto& run : pagetest::standinAnswers("brenvik", true))
                for (const std::string& line : run)
                    if (line.rfind("MASK_RADIUS:", 0) == 0) typed = line;
            return !typed.empty();
        }, 20);
        EXPECT_NE(typed, "");
        EXPECT_NE(typed, "MASK_RADIUS: 0");
        if (!typed.empty()) {
            EXPECT_DOUBLE_EQ(std::stod(typed.substr(13)), before);
        }
        ASSERT_FALSE(dialogs_.alerts.empty());
        EXPECT_EQ(dialogs_.alerts[0], "Radius: Field must not be empty.\nPrevious value will be restored.");
    }
}

// Page 20's Run all, as page 18's: the final class averages of an earlier page are no longer
// handed to the 3D pages once a classification ran (with and without the removal).
TEST_F(MsaRunsWindow, AlignedPageRunAllStopsHandingOverEarlierFinalClassAverages) {
    MsaParameterPane* m = show(20);
    toggle(m, m->bandpassFilterClassAveragesButton, false);
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "with the removal" : "without the removal");
        toggle(m, m->classAveragesRemoveButton, remove);
        writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "classes");
        writeProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "classes");
        dialogs_.alerts.clear();
        clickRunAll(m);
        ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(20);
        ASSERT_NE(galleryIn(msaAndClassification2RightBox->allClassAveragesTab), nullptr);
        EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "");
        EXPECT_EQ(readProjectFile(projectFile, "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"), "");
    }
}

// The removal re-run from the menu when no class averages are there: told so, tolvane not
// started. The result galleries have no title box text under their tiles.
TEST_F(MsaRunsWindow, RemovalWithoutClassAveragesIsRefusedAndGalleriesHaveNoTitle) {
    frontEnv().timers.reRunStart = 0;
    for (const int page : {18, 20}) {
        SCOPED_TRACE(page);
        MsaGalleryPane* r = runAllOn(page, true, false);
        ASSERT_NE(r, nullptr);
        MsaParameterPane* m = page == 18 ? static_cast<MsaParameterPane*>(msaAndClassificationMiddleBox)
                                         : static_cast<MsaParameterPane*>(msaAndClassification2MiddleBox);
        for (Fl_Group* tab : {r->eigenimagesTab, r->allClassAveragesTab, r->classAveragesAfterRemoveTab}) {
            KorvexGallery* g = galleryIn(tab);
            ASSERT_NE(g, nullptr) << tab->label();
            EXPECT_STREQ(g->titleBox->label() ? g->titleBox->label() : "", "") << tab->label();
            EXPECT_FALSE(g->title.empty()) << tab->label();   // the zoom window's name stays
        }
        const int tolvane = pagetest::standinRunCount("tolvane");
        reduceProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL");
        Fl_Menu_Button* menu = m->msaClassificationReRunMenuButton;
        ASSERT_TRUE(menu->active());
        EXPECT_TRUE(pickMenuItem(menu, &menu->menu()[1]));
        ASSERT_EQ(menu->value(), 1);
        ASSERT_TRUE(waitFor([&] { return !dialogs_.alerts.empty(); })) << printOut(page);
        EXPECT_EQ(lastAlert(), "Class averages file not found.");
        EXPECT_EQ(pagetest::standinRunCount("tolvane"), tolvane);
        EXPECT_STREQ(menu->label(), "Re-run starting with ...");
    }
}

// The final class averages chosen from the filtered ones, then Load: the band-pass gallery is
// shown again before the marks come back from the marker file, and a loaded "Use all" leaves the
// filtered tab as the one it used.
TEST_F(MsaRunsWindow, LoadOfAFinalChoiceFromTheFilteredClassAverages) {
    for (const int page : {18, 20}) {
        SCOPED_TRACE(page);
        MsaGalleryPane* r = runAllOn(page, true, true);
        ASSERT_NE(r, nullptr);
        KorvexGallery* filtered = galleryIn(r->filteredClassAveragesTab);
        ASSERT_NE(filtered, nullptr);
        ASSERT_EQ(r->filteredClassAveragesTab->user_data(), filtered);
        filtered->markedLocations = {3, 1};
        clickThroughWindow(r->selectButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();
        const int plintor = pagetest::standinRunCount("plintor");
        ASSERT_EQ(readProjectFile(projectFile, "PAGE_" + std::to_string(page) + "_0" + (page == 18 ? "47" : "42") + "_runButtonName"),
                  "extractParticles");
        for (Fl_Group* tab : {r->filteredClassAveragesTab, r->extractedClassAveragesTab}) emptyTabForTest(tab);
        outputDisplay[page]->clear();
        clickThroughWindow(loadButton);
        EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert();
        EXPECT_NE(printOut(page).find("Successfully loaded previous results."), std::string::npos);
        filtered = galleryIn(r->filteredClassAveragesTab);
        ASSERT_NE(filtered, nullptr);
        EXPECT_EQ(filtered->markedLocations, (std::vector<int>{1, 3}));
        EXPECT_NE(galleryIn(r->extractedClassAveragesTab), nullptr);
        EXPECT_EQ(pagetest::standinRunCount("plintor"), plintor);

        clickThroughWindow(r->useAllButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();
        for (Fl_Group* tab : {r->allClassAveragesTab, r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab,
                              r->extractedClassAveragesTab})
            emptyTabForTest(tab);
        outputDisplay[page]->clear();
        clickThroughWindow(loadButton);
        EXPECT_TRUE(dialogs_.alerts.empty()) << lastAlert();
        EXPECT_NE(printOut(page).find("Successfully loaded previous results."), std::string::npos);
        ASSERT_NE(galleryIn(r->filteredClassAveragesTab), nullptr);
        EXPECT_EQ(r->filteredClassAveragesTab->user_data(), galleryIn(r->filteredClassAveragesTab));
        EXPECT_EQ(r->galleryTabs->value(), r->extractedClassAveragesTab);
    }
}

// The FSC page's "How to continue?" choice that goes back to the MSA of the refinement loads its
// values: a hand-edited one outside its widget's range is put into it with the Load's alert, and
// the project file stays as it was.
TEST_F(MsaRunsWindow, AHowToContinueChoiceThatLoadsThePagePutsHandEditedValuesIntoRange) {
    MsaParameterPane* m = show(18);
    ASSERT_TRUE(msaDump(18, "msaClassificationRunAllButton"));
    std::string key;
    for (const std::string& line : pagetest::pageLines(projectFile, 18))
        if (line.find("_classificationClassesBox: ") != std::string::npos) key = line.substr(0, line.find(':'));
    ASSERT_FALSE(key.empty());
    writeProjectFile(projectFile, key, "-7");
    std::ifstream in(projectFile);
    const std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    show(20);
    Fl_Spinner* classes = m->classificationClassesBox->spinner();
    dialogs_.alerts.clear();
    Fl_Group::current(nullptr);
    auto* w = new continueWindowClass(400, 300);
    w->build({{"MSA and classification of the refinement", "tip", 18, true, "", "", {"KorvexVolcmpCorrelation"}}});
    w->set_modal();
    w->show();
    ASSERT_TRUE(waitDrawn(w));
    Fl_Widget_Tracker gone(w);
    click(w->continueButton);
    ASSERT_TRUE(waitFor([&] { return gone.deleted() && WizardChild == 18; }));
    settle();
    EXPECT_EQ(classes->value(), classes->minimum());
    const auto said = std::find_if(dialogs_.alerts.begin(), dialogs_.alerts.end(), [](const std::string& a) {
        return a.find("Load: values outside the range") != std::string::npos;
    });
    ASSERT_NE(said, dialogs_.alerts.end()) << testing::PrintToString(dialogs_.alerts);
    EXPECT_NE(said->find(": -7 is now"), std::string::npos) << *said;
    std::ifstream again(projectFile);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) == project);
}

// Page 20's Run all with the values the page shows when it is first shown; then the minimal number
// of class members typed anew and the bar's Load pressed: every value the run stored comes back as
// the run used it, none called out of its field's range, and tolvane was typed no minimal number
// the field refuses.
TEST_F(MsaRunsWindow, AlignedPageLoadOfItsOwnRunKeepsEveryValueInItsRange) {
    WizardChild = 20;
    iWizard->value(iWizard->child(20));
    settle();
    // the values of the file and parameter panes (the galleries' controls are the viewers' own)
    const auto values = [] {
        std::map<std::string, double> v;
        for (Fl_Widget* pane : {static_cast<Fl_Widget*>(msaAndClassification2LeftBox),
                                static_cast<Fl_Widget*>(msaAndClassification2MiddleBox)})
            for (const auto& [widget, value] : rangedValues(pane)) v[fieldName(widget)] = value;
        return v;
    };
    MsaParameterPane* m = msaAndClassification2MiddleBox;
    Fl_Spinner* minimal = m->classAveragesRemoveButton1Box->spinner();
    toggle(m, m->classAveragesRemoveButton, true);
    dialogs_.alerts.clear();
    clickRunAll(m);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(20);
    ASSERT_NE(galleryIn(msaAndClassification2RightBox->allClassAveragesTab), nullptr);
    const auto tolvane = pagetest::standinAnswers("tolvane");
    ASSERT_FALSE(tolvane.empty());
    const auto typed = std::find(tolvane.back().begin(), tolvane.back().end(), "YES");
    ASSERT_NE(typed, tolvane.back().end());
    ASSERT_NE(typed + 1, tolvane.back().end());
    EXPECT_GE(std::stod(*(typed + 1)), minimal->minimum()) << "the minimal number typed";
    EXPECT_EQ(std::stod(*(typed + 1)), minimal->value());
    const std::map<std::string, double> used = values();
    type(minimal, "5");
    ASSERT_EQ(minimal->value(), 5);
    clickThroughWindow(loadButton);
    settle();
    EXPECT_NE(printOut(20).find("Successfully loaded previous results."), std::string::npos) << printOut(20);
    for (const std::string& a : dialogs_.alerts) EXPECT_EQ(a.find("Load: values outside the range"), std::string::npos) << a;
    for (const auto& [name, value] : values()) {
        const auto was = used.find(name);
        if (was != used.end()) {
            EXPECT_EQ(value, was->second) << name;
        }
    }
}
