// The modulation-picking page in a window, against the ostenmar, kelvarn, tolvane and fenwold
// stand-ins: the sizes from the header, a search with its two linked views and red boxes, the
// extraction with its selection or histogram, the polishing with its final coordinates, Load
// replaying every run without a program, the hand-off to page 10, and the failures of each program.
#include "../../shell/win_fixture.h"
#include "../common/bar_load.h"
#include "../common/type_name.h"
#include "../common/shell_wizard.h"
#include "../common/open_counter.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/picking/modulation_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

// Reads a whole file as it stands; a file that can't be opened gives an empty string, so callers
// that compare two results can't tell a missing file from an empty one.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixture that builds the three parts of the page and its output panel in one window, with a
// project file of its own. The tests drive it through simulated clicks and typing, then check the
// widgets, the project keys and what the programs were asked.
class ModulationPage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The seeded 0280 entry holds "old" so that the search test can prove a new search clears
        // the stacks of an earlier run.
        dir.emplace("modulation_page", "p", ".korvex_project_pick", "0000_SINGLE_PARTICLES_ANALYIS:\n0280_PICK_MODULATION_PARTICLES_ALL: old\n");
        loadModulationAutoValues();
        loadTolvaneAutoValues();
        loadMSAAutoValues();
        // An FLTK window becomes the current group when it is constructed, so the parts built
        // before end() become its children and are destroyed with it.
        window = new Fl_Double_Window(1540, 850, "modulation page");
        makePickParticlesLeft(15, 55, 420, 430);
        makePickParticlesMiddle(445, 55, 345, 430);
        panel = new KorvexOutput(15, 490, 775, 350);
        makePickParticlesRight(800, 55, 720, 785);
        window->end();
        // Slot 8 is this page's index throughout: the panel sits in outputDisplay[8], a running
        // program in childPID[8], and the keys start with PAGE_08. Both globals are set before the
        // window is shown and its events are handled.
        outputDisplay[8] = panel;
        WizardChild = 8;
        window->show();
        settle();
        left = pickParticlesLeftBox;
        middle = pickParticlesMiddleBox;
        right = pickParticlesRightBox;
    }
    void TearDown() override {
        // The globals are cleared before the window is deleted, because outputDisplay[8] points to
        // its panel and, after an extraction, wizardCtrlFunction points to the middle part's
        // wizardBox. Left alone, they would dangle into the next test.
        outputDisplay[8] = nullptr;
        WizardChild = 0;
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
        resetInputFileName.reset();
        delete window;
        settle();
        // The project directory goes after the window, so widgets that are still closing down find
        // it in place, and before the base class ends its own set-up.
        dir.reset();
        DialogTest::TearDown();
    }
    // `count` micrographs of 96 x 96 with four particles each; sizes 10 and 20 in the header.
    void micrographs(const std::string& name, int count, int side = 96) {
        PairSpec s;
        s.width = s.height = side;
        s.count = count;
        // Words 75 and 76 carry 20 and 10, which the page shows as upper size 20 and lower size 10
        // once the name is typed.
        s.words = {{75, 20}, {76, 10}, {77, 0}, {78, 0}};
        std::vector<double> v;
        const int blobs[4][2] = {{25, 25}, {25, 70}, {70, 30}, {70, 70}};
        // Values are appended image by image, then by i, then by j, which gives count * side *
        // side numbers: 3 micrographs of 96 make 27648.
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j) {
                    // A repeatable background in place of random noise: the remainder runs from 0
                    // to 4, so the level lies between 0 and 0.2, and k shifts the pattern from one
                    // micrograph to the next.
                    double d = 0.05 * ((i * 7 + j * 3 + k) % 5);
                    // Each blob is a Gaussian of height 3 with a sigma of 4, since 2 * 4 * 4 = 32.
                    // Its centre moves by k along j, so the first blob lies at (25, 25) in
                    // micrograph 1 and at (25, 27) in micrograph 3, and no two images are alike.
                    for (const auto& b : blobs) d += 3 * std::exp(-((i - b[0]) * (i - b[0]) + (j - b[1] - k) * (j - b[1] - k)) / 32.0);
                    v.push_back(d);
                }
        pair_fixture::writePair(name, s, v);
    }
    std::string panelText() {
        // Fl_Text_Buffer::text() hands out a copy allocated with malloc, which the caller has to
        // release with free.
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    void press(Fl_Button* b) { clickThroughWindow(b); }
    // A check button clicked when it does not show `on` yet.
    void check(Fl_Button* b, bool on) {
        if ((b->value() != 0) != on) press(b);
        // A failed ASSERT here leaves this helper but not the test that called it; the test goes
        // on with the failure recorded.
        ASSERT_EQ(b->value() != 0, on);
    }
    // Common start of most tests: three micrographs and a search over the whole stack, chosen with
    // findParticlesButton_3. It doesn't check the outcome, so callers look at dialogs_.alerts
    // before they rely on it.
    void searchAll() {
        micrographs("mics", 3);
        typeMicrographs("mics");
        press(middle->findParticlesButton_3);
        press(middle->findParticlesButton);
    }
    KorvexDisplay* view(Fl_Group* tab) { return KorvexPickParticlesRight::displayOf(tab); }
    // A file name typed over what the field held, as a user types it.
    void typeMicrographs(const std::string& name) {
        ASSERT_TRUE(pagetest::typeFileName(left->inputMicrographFile, name)) << "the field shows \"" << left->inputMicrographFile->text() << "\"";
    }
    // Optional so that the directory can be made after the base SetUp and removed before the base
    // TearDown, rather than living as long as the fixture object.
    std::optional<pagetest::PageWorkDir> dir;
    // The window owns the widgets that the four pointers below refer to; they are valid between
    // SetUp and TearDown.
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexPickParticlesLeft* left = nullptr;
    KorvexPickParticlesMiddle* middle = nullptr;
    KorvexPickParticlesRight* right = nullptr;
};

}  // namespace

TEST_F(ModulationPage, HeaderSizesAndLocationLimits) {
    micrographs("mics", 10);
    typeMicrographs("mics");
    EXPECT_EQ(middle->lowerSizeValue->value(), 10);
    EXPECT_EQ(middle->upperSizeValue->value(), 20);
    EXPECT_EQ(middle->boxSizeValue->value(), 40);
    EXPECT_EQ(middle->PickEdgeX, 20);
    // With ten micrographs a single location may go up to 10, but the start of a range stops at 9,
    // which leaves room for an end that lies after it.
    EXPECT_EQ(middle->locParticles_1->maximum(), 10);
    EXPECT_EQ(middle->locParticles_21->maximum(), 9);
    EXPECT_EQ(middle->locParticles_22->maximum(), 10);
    ASSERT_NE(view(right->inputMicrographTab), nullptr);
    // A test run deactivates the parallel choice and the extraction.
    right->extractGroup->activate();
    // Button 3 goes first so that the press on button 1 is a real change of choice. The extraction
    // group was switched on just above, so finding it inactive afterwards must come from these
    // presses.
    press(middle->findParticlesButton_3);
    press(middle->findParticlesButton_1);
    ASSERT_TRUE(middle->findParticlesButton_1->value());
    EXPECT_FALSE(left->mpiGroup->active());
    EXPECT_FALSE(right->extractGroup->active());
    // "Interactive" writes "NONE" for a missing input, and Modulation stays on.
    typeMicrographs("");
    EXPECT_EQ(middle->boxSizeValue->value(), 0);
    press(middle->pickingModeButton_2);
    EXPECT_EQ(readProjectFile(projectFile, "0231_PICK_INTERACTIVE_MICROGRAPH"), "NONE");
    // The interactive page, number 9, is told to take its input name afresh, although this page
    // keeps its own mode.
    EXPECT_TRUE(resetInputFileName.test(9));
    EXPECT_TRUE(middle->pickingModeButton_1->value());
}

TEST_F(ModulationPage, SearchExtractSelectPolishThenLoadWithoutPrograms) {
    searchAll();
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_STREQ(middle->findParticlesButton->label(), "Find Particles");
    auto search = pagetest::standinAnswers("ostenmar", true);
    ASSERT_EQ(search.size(), 1u);
    // The whole transcript is compared, so the order of the answers counts as well as their text.
    // The input name has no range behind it because the whole stack is searched.
    EXPECT_EQ(search[0], (std::vector<std::string>{"GUI_MODE: GUI_MODE", "FILE_PREFIX: p_mod",
                                                   "PROJECT_FILE: .korvex_project_pick", "DISTANCE: MODULATION",
                                                   "INPUT_FILE: mics", "LOWER_SIZE: 10", "UPPER_SIZE: 20",
                                                   "N_PARTICLES: 50", "SEARCH_SIZE: 26", "EDGE_LIMITS: 20,20",
                                                   "PARALLEL: NO"}));
    EXPECT_EQ(readProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL"), "") << "stale stacks removed";
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_021_runButtonName"), "findParticles");
    // A search writes the keys numbered 000 to 021, which makes 22. The extraction adds 100 to 106
    // and the polishing 200 to 202.
    EXPECT_EQ(pagetest::pageLines(projectFile, 8).size(), 22u);
    KorvexDisplay* input = view(right->inputMicrographTab);
    KorvexDisplay* mod = view(right->modulationImageTab);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(mod, nullptr);
    // The link is what makes both views move to the same micrograph; the range search below clicks
    // through one and waits for the other.
    EXPECT_NE(std::find(input->linkedDisplays.begin(), input->linkedDisplays.end(), mod), input->linkedDisplays.end());
    // The markers take the box size from the middle part, here 40. The micrograph shows them as
    // boxes, the modulation image as crosses.
    EXPECT_EQ(input->markerSize, 40);
    EXPECT_GT(input->markerGroup->children(), 1);   // the boxes and the closing box
    EXPECT_GT(mod->markerGroup->children(), 1);
    EXPECT_TRUE(mod->markerCross);
    EXPECT_FALSE(input->markerCross);
    EXPECT_TRUE(right->extractGroup->active());
    EXPECT_EQ(left->outputModulationImages->text(), "p_mod_modvar");
    // Pictures are taken just when KX_SHOTS names a directory. The micrograph tab is put back
    // afterwards, so the rest of the test starts from the same tab with or without them.
    if (const char* shots = std::getenv("KX_SHOTS")) {
        right->tabs->value(right->modulationImageTab);
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/modulation_search.ppm");
        right->tabs->value(right->inputMicrographTab);
    }

    // Extraction with the peak height alone: kelvarn, then tolvane.
    check(right->extractParticlesOption_1, true);
    // The options are set one by one because the selection starts with more than the peak height
    // ticked; the answers expected from tolvane below must show YES for USE_CCC alone.
    check(right->extractParticlesOption_2, false);
    check(right->extractParticlesOption_3, false);
    press(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    auto cut = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(cut.size(), 1u);
    // The comparison starts at the fourth answer; the three general ones at the head were checked
    // in full for the search.
    EXPECT_EQ(std::vector<std::string>(cut[0].begin() + 3, cut[0].end()),
              (std::vector<std::string>{"MODE: CUT_IMAGES", "PICKING: MODULATION_PICKING", "INPUT_FILE: mics",
                                        "PEAKS_FILE: p_mod_peaks.plt", "BOX_SIZE: 40,40"}));
    auto select = pagetest::standinAnswers("tolvane", true);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(select[0].begin() + 3, select[0].end()),
              (std::vector<std::string>{"MODE: PARTICLES_MODULATION", "INPUT_FILE: p_mod_particles_all", "USE_CCC: YES",
                                        "USE_SIGMA: NO", "USE_AVERAGE: NO", "USE_MAXIMUM: NO", "USE_MINIMUM: NO",
                                        "USE_DENSMINMAX: NO", "WRITE_COORDINATES: YES",
                                        "COORDINATES_FILE: p_mod_peaks_good"}));
    EXPECT_EQ(left->outputGoodParticles->text(), "p_mod_particles_good");
    // Key 0294 names the stack that later steps should take. After a selection it is the good
    // stack; with "Use all" it is the stack of all particles.
    EXPECT_EQ(readProjectFile(projectFile, "0294_LAST_PARTICLES_PICKED"), "p_mod_particles_good");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_021_runButtonName"), "extractParticles");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_103_extractParticlesOption_1"), "1");
    ASSERT_EQ(right->extractedParticlesTab->children(), 1);
    auto* gallery = dynamic_cast<KorvexGallery*>(right->extractedParticlesTab->child(0));
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->markingEnabled);
    EXPECT_EQ(gallery->tileLabelColour, 95u);
    // The tiles' location labels as drawn: yellow and bold.
    int yellow = 0;
    // A std::function is needed because the lambda calls itself to walk down the widget tree. Each
    // tile label that is both yellow and bold adds 1 to the count, and a label that fails either
    // test adds 0.
    const std::function<void(Fl_Widget*)> labels = [&](Fl_Widget* w) {
        if (w->tooltip() != nullptr && std::string(w->tooltip()) == "Image location")
            yellow += w->labelcolor() == 95 && w->labelfont() == FL_BOLD;
        if (Fl_Group* g = w->as_group())
            for (int i = 0; i < g->children(); ++i) labels(g->child(i));
    };
    labels(gallery);
    EXPECT_GT(yellow, 0);
    EXPECT_TRUE(right->polishGroup->active());
    EXPECT_TRUE(resetInputFileName.test(9));
    // The extraction arms the hand-off: the wizard's control now points to this page's wizardBox,
    // which the next change of page consumes.
    EXPECT_EQ(wizardCtrlFunction, middle->wizardBox);
    const int images = gallery->file.imageCount;
    // The range 2 to 4 typed below needs at least four images in the good stack.
    ASSERT_GE(images, 4);
    // The range starts out covering the whole stack: the last image is the image count, and the
    // first can go no higher than one below it.
    EXPECT_EQ(right->furtherPolishingLastImages->value(), images);
    EXPECT_EQ(right->furtherPolishingFirstImages->maximum(), images - 1);

    // "Remove Particles" 2 to 4: the final stack and lines 2 to 4 of the kept coordinates.
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingFirstImages, "2"));
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingLastImages, "4"));
    press(right->removeParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    auto polish = pagetest::standinAnswers("kelvarn", true);
    // The transcripts add up over the test: entry 0 is the CUT_IMAGES run of the extraction, entry
    // 1 the polishing.
    ASSERT_EQ(polish.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(polish[1].begin() + 3, polish[1].end()),
              (std::vector<std::string>{"MODE: EXTRACT_IMAGES", "PICKING: MODULATION_PICKING",
                                        "INPUT_FILE: p_mod_particles_good", "SELECTION: RANGE_OF_IMAGES", "RANGE: 2,4"}));
    EXPECT_EQ(readProjectFile(projectFile, "0245_PICK_MODULATION_PEAKS_FINAL"), "p_mod_particles_final");
    std::istringstream good(slurp("p_mod_peaks_good.plt"));
    std::string want, line;
    // Builds the expected file by hand. Lines count from 1 like the images, so 2 to 4 keeps three
    // lines, and the newline that getline strips is put back because the files are compared byte
    // for byte.
    for (int n = 1; std::getline(good, line); ++n)
        if (n >= 2 && n <= 4) want += line + "\n";
    EXPECT_EQ(slurp("p_mod_particles_final.plt"), want);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_021_runButtonName"), "removeParticles");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_201_furtherPolishingFirstImages"), "2");
    EXPECT_EQ(left->outputFinalParticles->text(), "p_mod_particles_final");
    EXPECT_EQ(right->tabs->value(), right->finalParticlesTab);

    // Load: every run replayed from the keys, no program started.
    const pagetest::BarLoad bar(window, modulationPageLoad());
    Fl_Button* load = bar.button();
    // Two fields are changed away from the saved values, 10 to 3 here and 2 to 1 below. Otherwise
    // a Load that restored nothing would pass unnoticed.
    ASSERT_TRUE(typeOver(window, &middle->lowerSizeValue->input, "3"));
    // Leaving the field with Tab makes the counter take the typed text; the next line makes sure
    // it did before Load is pressed.
    pressKey(window, FL_Tab);
    ASSERT_EQ(middle->lowerSizeValue->value(), 3);
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingFirstImages, "1"));
    ASSERT_EQ(right->furtherPolishingFirstImages->value(), 1);
    press(load);
    EXPECT_NE(panelText().find("Successfully loaded previous results."), std::string::npos) << panelText();
    EXPECT_EQ(middle->lowerSizeValue->value(), 10);
    EXPECT_EQ(right->furtherPolishingFirstImages->value(), 2);
    // The counts are the same as before Load, 1, 2 and 1, which proves that the replay started
    // none of the three programs.
    EXPECT_EQ(pagetest::standinAnswers("ostenmar", true).size(), 1u);
    EXPECT_EQ(pagetest::standinAnswers("kelvarn", true).size(), 2u);
    EXPECT_EQ(pagetest::standinAnswers("tolvane", true).size(), 1u);
    ASSERT_EQ(right->finalParticlesTab->children(), 1);

    // Next leads to page 10; the hand-off goes with the next change of page.
    EXPECT_EQ(wizardCtrlFunction, middle->wizardBox);
}

// The first show presets the input from the project's keys, all read in one pass.
TEST_F(ModulationPage, TheFirstShowPresetsTheInputInOneRead) {
    const pagetest::ShellWizard shell;
    // Page 8 has to be the wizard's current child before the show event arrives.
    iWizard->value(iWizard->child(8));
    micrographs("p_prep", 2);
    ASSERT_TRUE(writeProjectFile(projectFile, "0110_MICROGRAPH_PREPARED", "p_prep"));
    // The counter is made after the micrographs and the key are written, so those accesses don't
    // count.
    gl_test::OpenCounter counter(projectFile);
    // Guards the check at the end: a count from a counter that isn't watching would say nothing.
    ASSERT_TRUE(counter.watching());
    // The event is given straight to the left part, so its handler alone runs between the making
    // of the counter and the count.
    left->handle(FL_SHOW);
    EXPECT_EQ(left->inputMicrographFile->text(), "p_prep");
    EXPECT_EQ(counter.opens(), 1);
}

// The page's keys as a search, an extraction and a polishing write them, line for line.
TEST_F(ModulationPage, TheKeysOfEveryRunAsWritten) {
    // Here the extraction runs with its options untouched, so the list below also pins the
    // defaults: selection rather than "Use all", options 1 and 2 on, option 3 off, and a sigma of
    // 1.5.
    searchAll();
    press(right->extractParticlesButton);
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingFirstImages, "2"));
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingLastImages, "3"));
    press(right->removeParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The 32 keys of the three runs together, in file order. Key 021 shows removeParticles because
    // each run puts its own name there, and the last one wins.
    const std::vector<std::string> want = {
        "PAGE_08_000_title: Pick Particles: Modulation Search", "PAGE_08_001_input: mics",
        "PAGE_08_002_mpiParallelisation: 0", "PAGE_08_003_mpiNodes: 3", "PAGE_08_004_pickingModeButton_1: 1",
        "PAGE_08_005_pickingModeButton_2: 0", "PAGE_08_006_pickingModeButton_3: 0", "PAGE_08_007_lowerSizeValue: 10",
        "PAGE_08_008_upperSizeValue: 20", "PAGE_08_009_boxSizeValue: 40", "PAGE_08_010_PLowSize: 10",
        "PAGE_08_011_PUpSize: 20", "PAGE_08_012_PickEdgeX: 20", "PAGE_08_013_PickEdgeY: 0",
        "PAGE_08_014_expectedParticles: 50", "PAGE_08_015_findParticlesButton_1: 0",
        "PAGE_08_016_findParticlesButton_2: 0", "PAGE_08_017_findParticlesButton_3: 1", "PAGE_08_018_locParticles_1: 1",
        "PAGE_08_019_locParticles_21: 1", "PAGE_08_020_locParticles_22: 2", "PAGE_08_021_runButtonName: removeParticles",
        "PAGE_08_100_subtitle: extract particles", "PAGE_08_101_extractParticlesButton_1: 0",
        "PAGE_08_102_extractParticlesButton_2: 1", "PAGE_08_103_extractParticlesOption_1: 1",
        "PAGE_08_104_extractParticlesOption_2: 1", "PAGE_08_105_extractParticlesOption_3: 0",
        "PAGE_08_106_extractParticlesSigma: 1.5", "PAGE_08_200_subtitle: further polishing",
        "PAGE_08_201_furtherPolishingFirstImages: 2", "PAGE_08_202_furtherPolishingLastImages: 3"};
    const std::vector<std::string> page = pagetest::pageLines(projectFile, 8);
    EXPECT_EQ(page, want);
}

TEST_F(ModulationPage, RangeSearchLinksTheViewsWithTheOffset) {
    micrographs("mics", 6);
    typeMicrographs("mics");
    // The end of the range is typed before the start. It stands at 2 in the key list above, so a
    // start of 3 typed first would lie beyond it.
    ASSERT_TRUE(typeIntoSpinner(window, middle->locParticles_22, "5"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->locParticles_21, "3"));
    // Typing a range selects the range choice by itself; no press on findParticlesButton_2 came
    // before.
    EXPECT_TRUE(middle->findParticlesButton_2->value());
    press(middle->findParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinAnswers("ostenmar", true)[0][4], "INPUT_FILE: mics,3,5");
    KorvexDisplay* input = view(right->inputMicrographTab);
    KorvexDisplay* mod = view(right->modulationImageTab);
    ASSERT_NE(mod, nullptr);
    // The modulation stack holds just the searched part, so its image n belongs to micrograph n +
    // 2: images 1 to 3 stand for micrographs 3 to 5, and the counter shows the micrograph numbers.
    EXPECT_EQ(mod->locationOffset, 2);
    EXPECT_EQ(mod->locationCounter->minimum(), 3);
    EXPECT_EQ(mod->locationCounter->maximum(), 5);
    EXPECT_EQ(mod->locationCounter->value(), 3);     // modulation image 1 shows micrograph 3
    // A search over part of the stack leaves the extraction off; after a search over the whole
    // stack it is on.
    EXPECT_FALSE(right->extractGroup->active());
    // The six-click limit ends the loop even if the arrow has no effect, and the ASSERT after it
    // then reports the value that was reached.
    for (int i = 0; i < 6 && input->locationCounter->value() < 5; ++i) clickCounterArrow(input->locationCounter, true);
    ASSERT_EQ(input->locationCounter->value(), 5);
    EXPECT_TRUE(waitFor([&] { return mod->locationCounter->value() == 5; }));
}

TEST_F(ModulationPage, UseAllRunsTheHistogramAndFailuresOfThePrograms) {
    searchAll();
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // kelvarn fails: the label comes back and no page key of the extraction is written.
    for (const char* control : {"ERROR: broken\n", "EXIT: 3\n"}) {
        // The temporary stream closes at the end of this statement, so the control file is
        // complete before the press starts the program. The two rounds cover both ways to fail: a
        // reported error and a non-zero exit status.
        std::ofstream(".standin_kelvarn.ctl") << control;
        press(right->extractParticlesButton);
        EXPECT_STREQ(right->extractParticlesButton->label(), "Extract Particles");
        // The run name is still that of the search, so a failed extraction leaves nothing that
        // Load would replay as an extraction.
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_021_runButtonName"), "findParticles") << control;
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_101_extractParticlesButton_1"), "");
    }
    fs::remove(".standin_kelvarn.ctl");
    // "Use all" with a failing histogram: the gallery is still shown; 0281 and 0294 name the stack.
    std::ofstream(".standin_fenwold.ctl") << "EXIT: 3\n";
    press(right->extractParticlesButton_1);
    press(right->extractParticlesButton);
    EXPECT_EQ(readProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD"), "p_mod_particles_all");
    EXPECT_EQ(readProjectFile(projectFile, "0294_LAST_PARTICLES_PICKED"), "p_mod_particles_all");
    auto histogram = pagetest::standinAnswers("fenwold", true);
    // The request was received in full although the program then failed, so the histogram was
    // really tried.
    ASSERT_EQ(histogram.size(), 1u);
    EXPECT_EQ(histogram[0], (std::vector<std::string>{"REQUEST: HISTOGRAM", "IMAGES: ALL_IMAGES", "VALUE: CCC", "BARS: 36",
                                                      "WIDTH: 76", "LOG_SCALE: NO", "INPUT_FILE: p_mod_particles_all"}));
    // "Use all" makes no selection, so tolvane isn't started at all.
    EXPECT_EQ(pagetest::standinAnswers("tolvane", true).size(), 0u);
    EXPECT_EQ(right->extractedParticlesTab->children(), 1);
    EXPECT_TRUE(right->polishGroup->active());
    // ostenmar fails: no page key rewritten, the views stay empty.
    std::ofstream(".standin_ostenmar.ctl") << "ERROR: no micrographs\n";
    press(middle->findParticlesButton);
    EXPECT_STREQ(middle->findParticlesButton->label(), "Find Particles");
    // The earlier search had filled this tab, and the extraction had set 0281. Both are empty now,
    // so a new search clears old results before its program has succeeded.
    EXPECT_EQ(right->inputMicrographTab->children(), 0);
    EXPECT_EQ(readProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD"), "");
}

TEST_F(ModulationPage, RefusalsBeforeAnyRun) {
    press(middle->findParticlesButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for micrograph file to be processed.\n\n");
    micrographs("mics", 2);
    typeMicrographs("mics");
    const std::string saved = projectFile;
    // With the project name empty, the press gets past the check for an input file and stops at
    // the next one.
    projectFile.clear();
    press(middle->findParticlesButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "KORVEX project file not found");
    projectFile = saved;
    // Neither of the two refused presses got as far as starting the program.
    EXPECT_TRUE(pagetest::standinAnswers("ostenmar", true).empty());
    // Empty result keys after a search: the views are not built.
    std::ofstream(".standin_ostenmar.ctl") << "EXIT: 0\n";
    press(middle->findParticlesButton);
    // Whatever this search itself raised is dropped, so the last alert below belongs to the
    // replay.
    dialogs_.alerts.clear();
    reduceProjectFile(projectFile, "0242_PICK_MODULATION_IMAGE");
    // The second argument asks for a replay from the keys, as Load does. With key 0242 removed
    // there is no modulation image to show, and the replay returns false.
    EXPECT_FALSE(KorvexPickParticlesRun(middle->findParticlesButton, true));
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Modulation image file not found");
}

namespace {

// While a program of the page waits: first another run button (which must change nothing), then
// the pressed button, now "Abort".
struct AbortWhileWaiting {
    Fl_Button* running = nullptr;
    Fl_Button* other = nullptr;
    // The log tells apart the programs of one run: the extraction starts kelvarn before tolvane,
    // and childPID[8] alone could belong to either.
    std::string log;   // the transcript of the program to stop: it has started when the file exists
    bool otherChanged = false;
    // Stays false if the awaited program never ran; the tests assert it first, since otherChanged
    // means nothing without it.
    bool pressed = false;
    static void tick(void* data) {
        auto* a = static_cast<AbortWhileWaiting*>(data);
        // Tries again every 0.05 seconds until a program is running, the button reads "Abort" and
        // the log exists. Once past this test the timeout isn't renewed, so the clicks happen
        // once.
        if (childPID[8] == 0 || std::string(a->running->label()) != "Abort" || !fs::exists(a->log)) {
            Fl::repeat_timeout(0.05, tick, data);
            return;
        }
        const std::string before = slurp(projectFile);
        clickThroughWindow(a->other);
        // The other button counts as having acted if it altered the project file, ended the
        // running program or turned into an "Abort" button itself.
        a->otherChanged = slurp(projectFile) != before || childPID[8] == 0 ||
                          std::string(a->other->label()) == "Abort";
        a->pressed = true;
        clickThroughWindow(a->running);
    }
};

}  // namespace

TEST_F(ModulationPage, AbortWhileOstenmarAndWhileTolvaneRun) {
    micrographs("mics", 3);
    typeMicrographs("mics");
    press(middle->findParticlesButton_3);
    std::ofstream(".standin_ostenmar.ctl") << "WAIT: 60\n";
    AbortWhileWaiting search{middle->findParticlesButton, right->extractParticlesButton, ".standin_ostenmar.log"};
    // The timeout is armed before the press because the press returns only when the run is over;
    // the tick fires from the event loop while the page waits.
    Fl::add_timeout(0.05, AbortWhileWaiting::tick, &search);
    press(middle->findParticlesButton);
    // A tick that is still pending holds the address of this local object, so it has to be removed
    // before an ASSERT can leave the test.
    Fl::remove_timeout(AbortWhileWaiting::tick, &search);
    ASSERT_TRUE(search.pressed);
    EXPECT_FALSE(search.otherChanged);
    EXPECT_EQ(childPID[8], 0);
    EXPECT_STREQ(middle->findParticlesButton->label(), "Find Particles");
    EXPECT_TRUE(pagetest::pageLines(projectFile, 8).empty());
    EXPECT_NE(panelText().find("P R O C E S S   A B O R T E D"), std::string::npos);
    fs::remove(".standin_ostenmar.ctl");

    // A search, then tolvane waits: "Find Particles" pressed meanwhile removes no key (the
    // extraction's stacks stay), and Abort stops tolvane with runButtonName removed.
    press(middle->findParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // Gives the refused search something to destroy: a search that really starts clears 0281, and
    // the comparison of the project file before and after the click would show it.
    writeProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD", "earlier");
    std::ofstream(".standin_tolvane.ctl") << "WAIT: 60\n";
    AbortWhileWaiting select{right->extractParticlesButton, middle->findParticlesButton, ".standin_tolvane.log"};
    Fl::add_timeout(0.05, AbortWhileWaiting::tick, &select);
    press(right->extractParticlesButton);
    Fl::remove_timeout(AbortWhileWaiting::tick, &select);
    ASSERT_TRUE(select.pressed);
    EXPECT_FALSE(select.otherChanged) << "a refused press changes nothing";
    // kelvarn had finished before tolvane was stopped, so the stack it cut stays recorded, while
    // the run name that the search had written is gone.
    EXPECT_EQ(readProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL"), "p_mod_particles_all");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_08_021_runButtonName"), "");
    EXPECT_STREQ(right->extractParticlesButton->label(), "Extract Particles");
    EXPECT_EQ(right->extractedParticlesTab->children(), 0);
}

TEST_F(ModulationPage, MissingPeaksFileAGoodHeaderLinkedToNothingAndATooSmallOne) {
    searchAll();
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The peaks file gone: the replay shows the views without boxes.
    fs::rename("p_mod_peaks.plt", "kept.plt");
    EXPECT_TRUE(KorvexPickParticlesRun(middle->findParticlesButton, true));
    ASSERT_NE(view(right->inputMicrographTab), nullptr);
    // Without peaks the marker size is 0 instead of the 40 of a normal search, and the replay
    // still succeeds without an alert.
    EXPECT_EQ(view(right->inputMicrographTab)->markerSize, 0);
    EXPECT_TRUE(dialogs_.alerts.empty());
    // The peaks file has to be back before the extraction, which passes it to kelvarn as
    // PEAKS_FILE.
    fs::rename("kept.plt", "p_mod_peaks.plt");
    press(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The good stack's header a link to nothing: the bar's Load names it and fails.
    const pagetest::BarLoad bar(window, modulationPageLoad());
    Fl_Button* load = bar.button();
    // The header is kept in memory so that the stack can be restored for the last case.
    const std::string header = slurp("p_mod_particles_good.hed");
    fs::remove("p_mod_particles_good.hed");
    fs::create_symlink("kx_nothing_here", "p_mod_particles_good.hed");
    press(load);
    EXPECT_NE(panelText().find("Loading old results failed."), std::string::npos) << panelText();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests that the alert begins with
    // the sentence.
    EXPECT_EQ(dialogs_.alerts[0].rfind("The file with the 'good' particles can not be found.\n", 0), 0u);
    EXPECT_NE(dialogs_.alerts[0].find("p_mod_particles_good.hed"), std::string::npos) << dialogs_.alerts[0];
    // The link is removed before the header is written back; opening through it would create the
    // file it points to and leave the link in place.
    fs::remove("p_mod_particles_good.hed");
    std::ofstream("p_mod_particles_good.hed", std::ios::binary) << header;
    dialogs_.alerts.clear();
    // A good stack whose header holds less than one record.
    fs::resize_file("p_mod_particles_good.hed", 1000);
    EXPECT_FALSE(KorvexPickParticlesRunExtractParticles(right->extractParticlesButton, true));
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Too small file: p_mod_particles_good.hed");
}

TEST_F(ModulationPage, NextAfterAnExtractionLeadsToPageTenBackClearsTheHandOff) {
    const pagetest::ShellWizard shell;
    // The shell comes first because the test needs its Next and Back buttons; pending events are
    // handled before the search starts.
    settle();
    searchAll();
    press(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(wizardCtrlFunction, middle->wizardBox);
    // Focus goes to the button a user would have clicked, and WizardCtrl is then called with the
    // neighbouring page. The request for 9 ends on 10 because the hand-off is armed.
    shell.next->take_focus();
    EXPECT_EQ(WizardCtrl(9), 1);
    EXPECT_EQ(WizardChild, 10) << "Next passes the interactive page";
    // The hand-off works for one change of page and is then cleared.
    EXPECT_EQ(wizardCtrlFunction, nullptr);

    WizardChild = 8;
    // Arms the hand-off again without another extraction. Going back must not be diverted: the
    // request for 7 ends on 7, and the hand-off is dropped all the same.
    KorvexPickParticleseAddHandlerToWizard();
    shell.back->take_focus();
    EXPECT_EQ(WizardCtrl(7), 1);
    EXPECT_EQ(WizardChild, 7);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    EXPECT_FALSE(wizardCtrlConfirm);
}
