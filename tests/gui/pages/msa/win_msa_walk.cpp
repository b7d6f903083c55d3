// The four pages that run an MSA in one project, walked as a user does: the prepare-CTF page's
// MSA of the amplitudes, the first MSA page, the refinement page (MSA number 3) and the page of
// aligned particles (MSA number 4), each run with its final choice. Each page's files carry its
// own name part, so that afterwards every page's Load shows its own results; a result pair
// rewritten behind a page's back is reported by its Load instead of shown.
#include "../../shell/win_fixture.h"
#include "msa_window.h"
#include "../common/page_workdir.h"
#include "../common/particle_stack.h"
#include "../../viewers/pair_fixture.h"

#include "pages/ctf/prepare_ctf_page.h"
#include "pages/common/page_load.h"
#include "pages/msa/msa_page.h"
#include "pages/msa1/msa1_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using namespace wintest;

class MsaWalk : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        savedTimers = frontEnv().timers;
        frontEnv().timers.reRunStart = 0;
        work.emplace("msa_walk", "run", "proj",
                     "0000_SINGLE_PARTICLES_ANALYIS:\n0030_MICROGRAPH_INPUT: mics\n0300_LAST_PARTICLES_CENTRED: parts\n"
                     "0295_PARTICLES_ORIGINAL: parts\n0490_LAST_3D: vol\n0520_LAST_CLASSUMS_USED_IN_3D: classes\n"
                     "0310_LAST_PARTICLES_ALIGNED: parts\n");
        loadPrepareCTFAutoValues();
        loadMSAAutoValues();
        micrographs("mics", 6);
        pagetest::blobParticles("parts", 30, 24);
        pagetest::blobParticles("vol", 24, 24);
        pagetest::blobParticles("classes", 4, 24);
        // the pages 6 and 14 besides the two MSA pages
        window = msatest::buildPagesWindow("MSA walk", [](int n) {
            if (n == 6) {
                makePrepareCTFCorrectionLeft(15, 55, 660, 380);
                makePrepareCTFCorrectionMiddle(685, 55, 280, 760);
                outputDisplay[6] = new KorvexOutput(15, 440, 660, 370);
                makePrepareCTFCorrectionRight(975, 55, 545, 760);
                return true;
            }
            if (n == 14) {
                makeFirstMSAandClassificationLeft(15, 55, 640, 420);
                makeFirstMSAandClassificationMiddle(665, 55, 280, 760);
                makeFirstMSAandClassificationRight(955, 55, 565, 760);
                outputDisplay[14] = new KorvexOutput(15, 480, 640, 330);
                return true;
            }
            return false;
        });
    }
    void TearDown() override {
        frontEnv().timers = savedTimers;
        wizardCtrlCancel = wizardCtrlConfirm = wizardCtrlError = false;
        wizardCtrlInfo.clear();
        wizardCtrlFunction = nullptr;
        outputDisplay[6] = outputDisplay[14] = nullptr;
        msatest::unbindPagesWindow();
        delete window;
        settle();
        work.reset();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // `count` 32 x 32 micrographs of rings with the microscope values.
    static void micrographs(const std::string& name, int count) {
        pair_fixture::PairSpec s;
        s.width = s.height = 32;
        s.count = count;
        s.words = {{101, pair_fixture::realBits(300000.f)}, {102, pair_fixture::realBits(2.7f)},
                   {103, pair_fixture::realBits(3.4f)},     {123, pair_fixture::realBits(1.1f)},
                   {124, pair_fixture::realBits(100.f)},    {74, 0u}};
        std::vector<double> v;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 32; ++j) v.push_back(std::cos(std::hypot(i - 16, j - 16) * (0.5 + 0.03 * k)) + 0.01 * ((i * 7 + j * 3 + k) % 5));
        pair_fixture::writePair(name, s, v);
    }
    // The page shown as the wizard shows it (its inputs preset from the keys, Load bound).
    void show(int page) {
        WizardChild = page;
        iWizard->value(iWizard->child(page));
        settle();
        if (page == 6) bindPageLoad(prepareCTFPageLoad());   // the shell binds it on the page's showing
    }
    // A small MSA of the particle pages: 3 eigenimages, 4 classes, the removal and the band-pass on.
    static void smallRun(MsaParameterPane* m) {
        m->msaEigenimagesBox->spinner()->value(3);
        m->classificationEigenimagesBox->spinner()->value(3);
        m->classificationClassesBox->spinner()->value(4);
        m->classAveragesRemoveButton1Box->spinner()->value(1);
    }
    static std::string printOut(int page) {
        const char* t = outputDisplay[page]->buffer()->text();
        return t ? t : "";
    }
    // The image count and size of a pair (IFOL + 1, lines, pixels); zeros when unreadable.
    static std::vector<int> shape(const std::string& pair) {
        ReadHeader h(pair, 1);
        if (!h.file || !h.file->valid) return {0, 0, 0};
        return {headerInt(*h.file, 1, 2) + 1, headerInt(*h.file, 1, 13), headerInt(*h.file, 1, 14)};
    }
    std::string lastAlert() const { return dialogs_.alerts.empty() ? std::string() : dialogs_.alerts.back(); }
    // Load clicked on the shown page: true when its banner says the results came back.
    bool clickLoad(int page) {
        outputDisplay[page]->clear();
        dialogs_.alerts.clear();
        clickThroughWindow(loadButton);
        return printOut(page).find("Successfully loaded previous results.") != std::string::npos;
    }

    std::optional<pagetest::PageWorkDir> work;
    TimerLengths savedTimers;
    Fl_Double_Window* window = nullptr;
};

TEST_F(MsaWalk, EveryPageLoadsItsOwnResultsAfterTheOthersRan) {
    // page 6: the amplitudes, their MSA and classification
    show(6);
    KorvexPrepareCTFCorrectionLeft* l6 = prepareCTFCorrectionLeftBox;
    ASSERT_EQ(l6->input->text(), "mics");
    clickThroughWindow(prepareCTFCorrectionMiddleBox->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(6);
    const std::string ampEigen = l6->eigenimagesFile->text(), ampClasses = l6->classAveragesFile->text();
    ASSERT_FALSE(ampEigen.empty());
    const std::vector<int> ampEigenShape = shape(ampEigen), ampClassesShape = shape(ampClasses);
    ASSERT_GT(ampEigenShape[0], 0);

    // page 14: Run all, then "Use all"
    show(14);
    KorvexFirstMSAandClassificationMiddle* m14 = firstMSAandClassificationMiddleBox;
    m14->msaEigenimagesBox->spinner()->value(3);
    m14->classificationEigenimagesBox->spinner()->value(3);
    m14->classificationClassesBox->spinner()->value(4);
    m14->refineIterationsBox->spinner()->value(1);
    m14->finallyRemoveClassAveragesButton1Box->spinner()->value(1);
    clickThroughWindow(m14->msaClassificationRunAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert() << printOut(14);
    clickThroughWindow(firstMSAandClassificationRightBox->useAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << lastAlert();

    // pages 18 and 20: Run all with the removal and the band-pass, then "Use all"
    for (int page : {18, 20}) {
        show(page);
        MsaParameterPane* m = page == 18 ? static_cast<MsaParameterPane*>(msaAndClassificationMiddleBox)
                                         : static_cast<MsaParameterPane*>(msaAndClassification2MiddleBox);
        MsaGalleryPane* r = page == 18 ? static_cast<MsaGalleryPane*>(msaAndClassificationRightBox)
                                       : static_cast<MsaGalleryPane*>(msaAndClassification2RightBox);
        // "Give this MSA a number": typed over
        auto* number = dynamic_cast<Fl_Input_*>(m->msaClassificationNumberBox->spinner()->child(0));
        ASSERT_NE(number, nullptr);
        ASSERT_TRUE(typeOver(window, number, page == 18 ? "3" : "4"));
        pressKey(window, FL_Tab);
        settle();
        ASSERT_EQ(m->msaClassificationNumberBox->spinner()->value(), page == 18 ? 3 : 4);
        smallRun(m);
        if (!m->classAveragesRemoveButton->value()) clickThroughWindow(m->classAveragesRemoveButton);
        if (!m->bandpassFilterClassAveragesButton->value()) clickThroughWindow(m->bandpassFilterClassAveragesButton);
        clickThroughWindow(m->msaClassificationRunAllButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << page << ": " << lastAlert() << printOut(page);
        clickThroughWindow(r->useAllButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << page << ": " << lastAlert();
    }

    // every page's Load, in turn: its own files
    show(6);
    l6->eigenimagesFile->text("");
    l6->classAveragesFile->text("");
    EXPECT_TRUE(clickLoad(6)) << lastAlert();
    EXPECT_EQ(l6->eigenimagesFile->text(), ampEigen);
    EXPECT_EQ(l6->classAveragesFile->text(), ampClasses);
    EXPECT_EQ(shape(ampEigen), ampEigenShape);   // not the particles' eigenimages of a later page
    EXPECT_EQ(shape(ampClasses), ampClassesShape);

    show(14);
    KorvexFirstMSAandClassificationLeft* l14 = firstMSAandClassificationLeftBox;
    EXPECT_TRUE(clickLoad(14)) << lastAlert();
    EXPECT_EQ(l14->msaEigenimagesFile->text(), "run_first_msa_eigenimages");
    EXPECT_EQ(l14->allClassAveragesFile->text(), "run_first_msa_classums_all");
    EXPECT_EQ(l14->classAveragesAfterRemoveFile->text(), "run_first_msa_classums_good");
    EXPECT_NE(firstMSAandClassificationRightBox->finalClassAveragesTab->children(), 0);

    for (int page : {18, 20}) {
        SCOPED_TRACE(page);
        show(page);
        MsaFilePane* l = page == 18 ? static_cast<MsaFilePane*>(msaAndClassificationLeftBox)
                                    : static_cast<MsaFilePane*>(msaAndClassification2LeftBox);
        const std::string part = page == 18 ? "run_msa3" : "run_msa4";
        EXPECT_TRUE(clickLoad(page)) << lastAlert();
        EXPECT_EQ(l->outputMSAEigenimages->text(), part + "_eigenimages");
        EXPECT_EQ(l->outputAllClassAverages->text(), part + "_classums_all");
        EXPECT_EQ(l->outputClassAveragesAfterRemove->text(), part + "_classums_good");
    }

    // a result pair of page 14 rewritten behind its back (another pair copied over it, 3 images
    // where there were 4 classes): its Load says so and shows nothing of it
    ASSERT_NE(shape("run_msa3_eigenimages"), shape("run_first_msa_classums_all"));
    for (const char* ext : {".hed", ".img"})
        std::filesystem::copy_file(std::string("run_msa3_eigenimages") + ext, std::string("run_first_msa_classums_all") + ext,
                                   std::filesystem::copy_options::overwrite_existing);
    show(14);
    EXPECT_FALSE(clickLoad(14));
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << lastAlert();
    EXPECT_EQ(dialogs_.alerts.front(), "The file run_first_msa_classums_all was rewritten by another run after this page "
                                       "stored its results.\nPlease run the page again.");
}

}  // namespace
