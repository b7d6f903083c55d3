// The wizard's FSC page in a window against the ostrevan stand-in: both runs against the transcript,
// the result tabs (the FSC-only run parks the class-average tabs), the page keys and Load without
// ostrevan, the window of missing header values before a run, a failing ostrevan, and the ways to
// continue.
#include "fsc_page_fixture.h"
#include "../common/open_counter.h"
#include "../common/permission_override.h"
#include "../common/shell_wizard.h"
#include "../../shell/win_label_fit.h"
#include "../../viewers/pair_fixture.h"

#include "pages/fsc/wizard_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `count` images n x n of one blob with noise (or `volumes` volumes of n sections).
void writeImages(const std::string& base, int n, int count, int sections, std::uint32_t symmetry, float pixel) {
    PairSpec s;
    s.width = n;
    s.height = n;
    s.count = count;
    s.sections = sections;
    s.words = {{60, symmetry}, {123, pair_fixture::realBits(pixel)}};
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> v;
    for (int k = 0; k < count; ++k)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                v.push_back(std::exp(-(std::pow(x - n / 2, 2) + std::pow(y - n / 2, 2)) / (2.0 * 16)) + noise(rng));
    pair_fixture::writePair(base, s, v);
}

class WizardPage : public fsc_fixture::FscPageTest {
protected:
    void SetUp() override {
        enterScratch("/tmp/kx_fsc_wizard_XXXXXX");
        loadOstrevanAutoValues();
        iPrefix = "run";
        projectFile = ".korvex_project_fsc";
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        showPage(22, "FSC wizard page", makeVolcmpCorrelationLeft, makeVolcmpCorrelationMiddle,
                 makeVolcmpCorrelationRight);
        l = volcmpCorrelationLeftBox;
        m = volcmpCorrelationMiddleBox;
        r = volcmpCorrelationRightBox;
        resetVolcmpValues(false);
        writeImages("cls", 32, 16, 1, 1, 1.2f);
    }
    void TearDown() override {
        if (requiredHeaderValuesWindow != nullptr) delete requiredHeaderValuesWindow;
        iPrefix.clear();
        projectFile.clear();
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
        FscPageTest::TearDown();
    }
    std::vector<std::string> answersOfRun(std::size_t k) const {
        std::vector<std::string> runs;
        std::string text = slurpFile(base + "/.standin_ostrevan.log");
        std::vector<std::vector<std::string>> all;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            if (line.rfind("@RUN:", 0) == 0) all.emplace_back();
            else if (!line.empty() && line[0] != '@' && !all.empty()) all.back().push_back(line);
        }
        return k < all.size() ? all[k] : std::vector<std::string>{};
    }
    std::size_t runs() const {
        const std::string text = slurpFile(base + "/.standin_ostrevan.log");
        std::size_t n = 0;
        for (std::size_t at = text.find("@RUN:"); at != std::string::npos; at = text.find("@RUN:", at + 1)) ++n;
        return n;
    }
    KorvexVolcmpCorrelationLeft* l = nullptr;
    KorvexVolcmpCorrelationMiddle* m = nullptr;
    KorvexVolcmpCorrelationRight* r = nullptr;
};

TEST_F(WizardPage, ReconstructionRunThenFscOnlyRunAndLoad) {
    EXPECT_DOUBLE_EQ(m->hammingWindow->value(), 0.8);   // from ostrevan.auto
    set(l->classAverages, "cls");
    ASSERT_TRUE(typeOver(window, &m->numberOf3D->input, "2"));
    pressKey(window, FL_Tab);
    clickThroughWindow(l->parallelYes);
    ASSERT_TRUE(typeIntoSpinner(window, l->nodes, "4"));
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false)) << panel->buffer()->text()
                                                     << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(answersOfRun(0), (std::vector<std::string>{"GUI_MODE: GUI_MODE", "FILE_PREFIX: run",
                                                          "PROJECT_FILE: .korvex_project_fsc", "NUMBER_OF_3D: 2",
                                                          "FSC_OPERATION: 3D_SUBVOLUMES_AND_FSC", "INPUT_FILE: cls",
                                                          "SYMMETRY_CODE: 1", "HAMMING_WINDOW: 0.8", "FILL_DEGREE: 0.66",
                                                          "MPI_PARALLEL: YES", "MPI_NODES: 4"}));
    EXPECT_EQ(l->volumesOutput->text(), "run_3d2_sub3d");
    EXPECT_EQ(l->reproOutput->text(), "run_3d2_repro");
    EXPECT_EQ(l->pltOutput->text(), "run_3d2_fsc.plt");
    EXPECT_TRUE(r->resultTabs->visible() && !r->classAverageTabs->visible());
    EXPECT_EQ(r->resultTabs->children(), 4);
    EXPECT_EQ(r->resultTabs->value(), r->halfBitTab);
    EXPECT_EQ(FSCHalfBitPlots.size(), 1u);
    EXPECT_EQ(wizardCtrlFunction, r->handOver);
    EXPECT_EQ(readProjectFile(projectFile, pageKey(22, 11, "runButtonName")), "run3DReconstructionAndFSC");
    EXPECT_EQ(readProjectFile(projectFile, pageKey(22, 4, "mpiNodes")), "4");
    EXPECT_STREQ(m->reconstructionRun->label(), "Run");

    // FSC only: the sub-volumes of that run; the class-average tabs are parked
    clickThroughWindow(m->fromFile);
    EXPECT_EQ(l->pltOutputGroup->y(), l->volumesOutputGroup->y());   // in the first output row
    // Its curve goes to the file the field shows, and the reconstruction's curve stays.
    const std::string reconstructionCurve = slurpFile("run_3d2_fsc.plt");
    set(l->subVolumes, "run_3d2_sub3d");
    EXPECT_EQ(l->pltOutput->text(), "run_run_3d2_sub3d_fsc.plt");
    ASSERT_TRUE(FSCRun(m->fscOnlyRun, false)) << panel->buffer()->text();
    EXPECT_EQ(l->pltOutput->text(), "run_run_3d2_sub3d_fsc.plt");
    EXPECT_TRUE(fs::is_regular_file("run_run_3d2_sub3d_fsc.plt"));
    EXPECT_EQ(slurpFile("run_3d2_fsc.plt"), reconstructionCurve);
    EXPECT_EQ(answersOfRun(1)[4], "FSC_OPERATION: FSC_ONLY");
    EXPECT_EQ(answersOfRun(1).back(), "MPI_NODES: 4");   // the parallel choice stays
    EXPECT_EQ(r->resultTabs->children(), 2);
    EXPECT_EQ(r->parking->children(), 2);

    // Load replays the FSC-only run without ostrevan
    const std::size_t before = runs();
    clickThroughWindow(m->fromClassAverages);
    std::string run;
    WizardFscValues v = wizardFscPageValues();
    ASSERT_TRUE(loadWizardFscValues(projectFile, false, [](const std::string&) { return true; }, v, run));
    EXPECT_EQ(run, "runFSCOnly");
    showWizardFscValues(v);
    EXPECT_TRUE(m->fromFile->value());
    EXPECT_TRUE(FSCRun(m->fscOnlyRun, true));
    EXPECT_EQ(runs(), before);

    // the reconstruction brings the two tabs back in front
    clickThroughWindow(m->fromClassAverages);
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false));
    EXPECT_EQ(r->resultTabs->children(), 4);
    EXPECT_EQ(r->resultTabs->child(0), r->resultClassAverages);
    if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(window, std::string(shots) + "/fsc_wizard.ppm");
    std::string cut;
    for (const std::string& c : cutLabels(window, window->w(), window->h())) cut += c + "\n";
    EXPECT_EQ(cut, "");
}

// Back and Next after a run, as a user presses them: the page, shown again, shows the results it
// showed (the curve tab the user looked at too), with the same outputs, and Next offers the ways to
// go on again; for both ways of getting the sub-volumes.
TEST_F(WizardPage, ShownAgainAfterBackAndNextItShowsItsResults) {
    pagetest::ShellWizard shell;
    shell.back->callback(backButton_cb);
    shell.next->callback(nextButton_cb);
    const bool taku = takuMode;
    takuMode = false;
    iWizard->value(iWizard->child(kFscWizardPage));
    WizardChild = kFscWizardPage;
    m->handle(FL_SHOW);
    // The page's panes stand in their own window: they are hidden and shown with the page.
    const auto backAndNext = [&] {
        clickThroughWindow(shell.back);
        EXPECT_EQ(WizardChild, kFscWizardPage - 1);
        for (Fl_Widget* pane : {static_cast<Fl_Widget*>(l), static_cast<Fl_Widget*>(m), static_cast<Fl_Widget*>(r)})
            pane->hide();
        clickThroughWindow(shell.next);
        EXPECT_EQ(WizardChild, kFscWizardPage);
        for (Fl_Widget* pane : {static_cast<Fl_Widget*>(l), static_cast<Fl_Widget*>(m), static_cast<Fl_Widget*>(r)})
            pane->show();
        settle();
    };
    set(l->classAverages, "cls");
    for (const bool reconstruction : {true, false}) {
        SCOPED_TRACE(reconstruction ? "reconstruction" : "FSC only");
        if (!reconstruction) {
            clickThroughWindow(m->fromFile);
            set(l->subVolumes, "run_3d1_sub3d");
        }
        clickThroughWindow(reconstruction ? m->reconstructionRun : m->fscOnlyRun);
        settle();
        ASSERT_TRUE(r->resultTabs->visible()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
        ASSERT_TRUE(clickTab(r->resultTabs, r->sigmaTab));
        const std::string plt = l->pltOutput->text();
        const std::string volumes = l->volumesOutput->text();
        backAndNext();
        EXPECT_TRUE(r->resultTabs->visible());
        EXPECT_FALSE(r->classAverageTabs->visible());
        EXPECT_FALSE(r->subVolumeTabs->visible());
        EXPECT_EQ(r->resultTabs->value(), r->sigmaTab);
        EXPECT_EQ(r->sigmaTab->labelfont(), 1);
        EXPECT_EQ(l->pltOutput->text(), plt);
        EXPECT_EQ(l->volumesOutput->text(), volumes);
        EXPECT_EQ(wizardCtrlFunction, r->handOver);
    }
    takuMode = taku;
}

// The bar's Load, bound when the page is shown, pressed later (after a restart, as a user does):
// the stored run comes back without ostrevan and the print-out says so.
TEST_F(WizardPage, LoadBoundAtShowReplaysTheRunWhenPressedLater) {
    set(l->classAverages, "cls");
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    const std::size_t before = runs();
    pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(kFscWizardPage));
    Fl_Button load(0, 0, 10, 10, "Load");
    loadButton = &load;
    m->handle(FL_SHOW);
    l->volumesOutput->text("");
    // a press from another depth of the stack than the show's (the button's callback is called
    // from a deeper frame on purpose: the bar's button stands in for it outside any window)
    [&] {
        volatile char other[4096];
        for (std::size_t k = 0; k < sizeof other; ++k) other[k] = static_cast<char>(0xa5);
        load.do_callback(&load, load.user_data());
    }();
    loadButton = nullptr;
    EXPECT_EQ(runs(), before);
    EXPECT_EQ(l->volumesOutput->text(), "run_3d1_sub3d");
    EXPECT_NE(std::string(panel->buffer()->text()).find(loadProjectFileSuccess()), std::string::npos);
}

// The sub-volumes the page shows, cut or a file of them made a link to nothing while the page is
// shown: the bar's Load names the file in one alert and reports the failure, for the reconstruction's output and for the FSC-only run's input
// alike, and so does their header made unreadable; whole again, the Load succeeds without an alert.
TEST_F(WizardPage, ALoadOverSubVolumesCutOrLinkedToNothingNamesTheFileOnceAndFails) {
    set(l->classAverages, "cls");
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    const std::string volumes = "run_3d1_sub3d";
    ASSERT_EQ(l->volumesOutput->text(), volumes);
    const std::string whole = slurpFile(volumes + ".img");
    pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(kFscWizardPage));
    window->begin();
    auto* load = new Fl_Button(1460, 20, 60, 25, "Load");
    window->end();
    loadButton = load;
    m->handle(FL_SHOW);
    const auto pressLoad = [&] {
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        click(load);
        settle();
        return std::string(panel->buffer()->text());
    };
    for (const bool fscOnly : {false, true}) {
        SCOPED_TRACE(fscOnly ? "FSC only" : "reconstruction");
        if (fscOnly) {
            clickThroughWindow(m->fromFile);
            set(l->subVolumes, volumes);
            ASSERT_TRUE(FSCRun(m->fscOnlyRun, false)) << panel->buffer()->text();
        }
        ASSERT_NE(pressLoad().find(loadProjectFileSuccess()), std::string::npos);
        ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
        // cut, or either file of the pair made a link to nothing
        for (const char* damaged : {".img", ".img -> nothing", ".hed -> nothing"}) {
            SCOPED_TRACE(damaged);
            const std::string file = volumes + std::string(damaged).substr(0, 4);
            const std::string kept = slurpFile(file);
            if (std::string(damaged) == ".img") {
                fs::resize_file(file, whole.size() / 2);
            } else {
                fs::remove(file);
                fs::create_symlink("kx_nothing_here", file);
            }
            const std::string printout = pressLoad();
            EXPECT_EQ(printout.find("Successfully loaded"), std::string::npos) << printout;
            EXPECT_NE(printout.find(loadProjectFileFailure()), std::string::npos) << printout;
            ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
            EXPECT_NE(dialogs_.alerts[0].find(file), std::string::npos) << dialogs_.alerts[0];
            fs::remove(file);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
            EXPECT_NE(pressLoad().find(loadProjectFileSuccess()), std::string::npos);
            EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
        }
        // their header made one the user may not read (another user's file)
        {
            ASSERT_EQ(::chmod((volumes + ".hed").c_str(), 0), 0);
            const permission_test::WithoutPermissionOverride asUser(true);
            const std::string unreadable = pressLoad();
            EXPECT_NE(unreadable.find(loadProjectFileFailure()), std::string::npos) << unreadable;
            ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
            EXPECT_NE(dialogs_.alerts[0].find(volumes + ".hed: not readable"), std::string::npos) << dialogs_.alerts[0];
        }
        ASSERT_EQ(::chmod((volumes + ".hed").c_str(), 0644), 0);
    }
    loadButton = nullptr;
}

// The show after a change of project presets both inputs from the project's keys, and the replay
// of a run shows its outputs, each from one read of the project file.
TEST_F(WizardPage, ThePresetsAndTheResultsOfARunInOneReadEach) {
    set(l->classAverages, "cls");
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    ASSERT_TRUE(writeProjectFile(projectFile, "0520_LAST_CLASSUMS_USED_IN_3D", "cls"));
    pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(kFscWizardPage));
    m->handle(FL_SHOW);   // the first show
    // The sub-volumes row is hidden in this mode, so no user can empty it: the test empties it
    // itself, as a project without that preset leaves it.
    l->subVolumes->input->value("");
    resetInputFileName.set(kFscWizardPage);
    gl_test::OpenCounter counter(projectFile);
    ASSERT_TRUE(counter.watching());
    m->handle(FL_SHOW);
    EXPECT_EQ(l->classAverages->text(), "cls");
    EXPECT_EQ(l->subVolumes->text(), "run_3d1_sub3d");
    EXPECT_EQ(counter.opens(), 1);
    ASSERT_TRUE(FSCRun(m->reconstructionRun, true));
    EXPECT_EQ(l->pltOutput->text(), "run_3d1_fsc.plt");
    EXPECT_EQ(counter.opens(), 1);
}

TEST_F(WizardPage, MissingHeaderValuesOpenTheWindowFirst) {
    writeImages("nosym", 32, 4, 1, 0, 1.5f);
    set(l->classAverages, "nosym.img");   // the data file's name is checked as well
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    EXPECT_EQ(runs(), 0u);
    ASSERT_NE(requiredHeaderValuesWindow, nullptr);
    EXPECT_DOUBLE_EQ(requiredHeaderValuesWindow->pixelSize->value(), 1.5);
    ASSERT_TRUE(waitDrawn(requiredHeaderValuesWindow));
    clickThroughWindow(requiredHeaderValuesWindow->storeButton);
    EXPECT_EQ(dialogs_.alerts.back(), "Please fill in all required values");
    Fl_Menu_Button* pointGroup = requiredHeaderValuesWindow->pointGroup;
    ASSERT_TRUE(pickMenuItem(pointGroup, pointGroup->find_index("Icosahedral")));
    EXPECT_STREQ(pointGroup->label(), "Icosahedral");
    clickThroughWindow(requiredHeaderValuesWindow->storeButton);
    settle();
    EXPECT_EQ(requiredHeaderValuesWindow, nullptr);
    const std::string hed = slurpFile("nosym.hed");
    for (int k = 0; k < 4; ++k) {
        std::uint32_t code = 0;
        std::memcpy(&code, hed.data() + 1024 * k + 236, 4);
        EXPECT_EQ(code, 532u) << k;
    }
    ASSERT_TRUE(FSCRun(m->reconstructionRun, false)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(answersOfRun(0)[6], "SYMMETRY_CODE: 532");

    // Cancel: "Yes" empties the field
    writeImages("nopix", 32, 4, 1, 5, 0.0f);
    set(l->classAverages, "nopix");
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    ASSERT_NE(requiredHeaderValuesWindow, nullptr);
    dialogs_.answers.push_back(1);
    ASSERT_TRUE(waitDrawn(requiredHeaderValuesWindow));
    clickThroughWindow(requiredHeaderValuesWindow->cancelButton);
    settle();
    EXPECT_EQ(requiredHeaderValuesWindow, nullptr);
    EXPECT_EQ(l->classAverages->text(), "");
}

TEST_F(WizardPage, ANameTypedOverAGoodOneThatNamesNothingStartsNothing) {
    set(l->classAverages, "cls");
    const std::string keys = slurpFile(projectFile);
    // The user types another name over the input, then presses Run.
    ASSERT_TRUE(typeOver(window, l->classAverages->input, "nothing_here"));
    click(m->reconstructionRun);
    settle();
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error reading KORVEX header file: nothing_here");
    EXPECT_EQ(runs(), 0u);
    EXPECT_EQ(slurpFile(projectFile), keys);
}

TEST_F(WizardPage, AFailingOstrevanKeepsTheLabelAndStoresNothing) {
    set(l->classAverages, "cls");
    std::ofstream(".standin_ostrevan.ctl") << "ERROR: no volumes today\n";
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    EXPECT_STREQ(m->reconstructionRun->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, pageKey(22, 11, "runButtonName")), "");
    std::ofstream(".standin_ostrevan.ctl", std::ios::trunc) << "EXIT: 2\n";
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    EXPECT_EQ(readProjectFile(projectFile, pageKey(22, 11, "runButtonName")), "");
    // an empty field is refused with its pop-up
    set(l->classAverages, "");
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease browse for input (best) class averages file.\n\n");
}

// A name with "!" (a comment in the project file) typed as the input and Run clicked: ostrevan
// runs, the dump refuses with the alert naming the field, nothing of the page is stored and the run
// ends as a failed one (no results shown, nothing handed on).
TEST_F(WizardPage, ATextALoadCouldNotGiveBackIsNotStoredAndFailsTheRun) {
    writeImages("run!cls", 32, 16, 1, 1, 1.2f);
    ASSERT_TRUE(typeOver(window, l->classAverages->input, "run!cls"));
    ASSERT_EQ(l->classAverages->text(), "run!cls");
    dialogs_.alerts.clear();
    click(m->reconstructionRun);
    settle();
    EXPECT_EQ(runs(), 1u);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("The value of the field inputClassAverages cannot be stored"), std::string::npos)
        << dialogs_.alerts[0];
    EXPECT_EQ(slurpFile(projectFile).find("PAGE_22_"), std::string::npos);
    EXPECT_STREQ(m->reconstructionRun->label(), "Run");
    EXPECT_EQ(l->volumesOutput->text(), "");
    EXPECT_EQ(wizardCtrlFunction, nullptr);
}

// In the guided work flow Next heads for the empty export page; the end of the analysis is the
// End page all the same.
TEST_F(WizardPage, NextOffersFourWaysToContinue) {
    KorvexVolcmpCorrelationRight::wizardBox_cb(r->handOver, reinterpret_cast<void*>(static_cast<std::intptr_t>(24)));
    continueWindowClass* win = nullptr;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (auto* c = dynamic_cast<continueWindowClass*>(w)) win = c;
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(win->choices.size(), 4u);
    EXPECT_EQ(win->chosenIndex(), 0);
    EXPECT_EQ(win->choices[3].tooltip, "End");
    EXPECT_EQ(win->choices[3].targetPage, 25);
    win->hide();
    delete win;
}

// The number of nodes takes a whole number only: a typo typed with keys and left with Tab is refused
// by the field's name and the spinner keeps its value; a good one is taken.
TEST_F(WizardPage, TheNumberOfNodesRefusesATypoByName) {
    click(l->parallelYes);
    settle();
    ASSERT_TRUE(l->nodes->active_r());
    const double kept = l->nodes->value();
    for (const char* typo : {"1..5", "2,5", "1e", "--3", " 1 5", "0x10", "2.5"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeIntoSpinner(window, l->nodes, typo));
        EXPECT_EQ(l->nodes->value(), kept);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Number of nodes: \"") + typo + "\" is not a whole number", 0), 0u)
            << dialogs_.alerts[0];
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeIntoSpinner(window, l->nodes, "24"));
    EXPECT_EQ(l->nodes->value(), 24);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// The header window's pixel size takes a number only: a typo left with Tab or ended with Enter
// (which would press the Store button) is refused by the field's name, the field keeps its value
// and nothing is stored; a good one, with an exponent too, is taken.
TEST_F(WizardPage, TheHeaderWindowsPixelSizeRefusesATypoByName) {
    writeImages("nosym", 32, 4, 1, 0, 1.5f);
    set(l->classAverages, "nosym");
    EXPECT_FALSE(FSCRun(m->reconstructionRun, false));
    ASSERT_NE(requiredHeaderValuesWindow, nullptr);
    Fl_Window* win = requiredHeaderValuesWindow;
    Fl_Value_Input* pixel = requiredHeaderValuesWindow->pixelSize;
    ASSERT_TRUE(waitDrawn(win));
    Fl_Menu_Button* pointGroup = requiredHeaderValuesWindow->pointGroup;
    ASSERT_TRUE(pickMenuItem(pointGroup, pointGroup->find_index("Icosahedral")));
    ASSERT_STREQ(pointGroup->label(), "Icosahedral");
    const std::string hed = slurpFile("nosym.hed");
    for (int leave : {FL_Tab, FL_Enter}) {
        for (const char* typo : {"1..5", "1,5", "1.5.", "1e", "--3", " 1 5", "0x10"}) {
            SCOPED_TRACE(std::string(typo) + (leave == FL_Tab ? " Tab" : " Enter"));
            dialogs_.alerts.clear();
            ASSERT_TRUE(typeOver(win, &pixel->input, typo));
            pressKey(win, leave);
            settle();
            ASSERT_EQ(requiredHeaderValuesWindow, win) << "the window stays";
            EXPECT_EQ(pixel->value(), 1.5);
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Pixel/voxel size (\u212b): \"") + typo + "\" is not a number", 0), 0u)
                << dialogs_.alerts[0];
        }
    }
    EXPECT_EQ(slurpFile("nosym.hed"), hed);
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(win, &pixel->input, "2.5e-1"));
    pressKey(win, FL_Tab);
    settle();
    EXPECT_DOUBLE_EQ(pixel->value(), 0.25);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

}  // namespace
