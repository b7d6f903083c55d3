// The CTF-correction page in a window: the first show presetting the inputs from page 6's keys, a
// run through the varnick stand-in with its answers, keys and half-half gallery, marking by the
// tiles' clicks and the extraction with its marker file, Load replaying runs and the selection
// without varnick, the how-to-continue window, and the refusals of bad input.
#include "../../shell/win_fixture.h"
#include "../common/open_counter.h"
#include "../common/page_workdir.h"
#include "../common/placed_files.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/ctf/correct_ctf_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

// Reads the whole file in binary. A file that cannot be opened gives an empty string and no
// failure, so a comparison with expected text is what notices it.
std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds the left, middle and right boxes of page 7 with the output panel and a Load button in one
// window, and points the shell's globals at them. The members are public because the timer handler
// in the abort test reaches them through a CorrectCTFPage pointer, which protected access would
// not allow.
class CorrectCTFPage : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        // Comes before the pairs and the project file, which are written under relative names.
        dir.emplace("correct_ctf", "p", ".korvex_project_ctf");
        loadCTFCorrectionAutoValues();
        images("amps", 8, true);
        images("mics", 8, false);
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n"
                                   << "0210_CTF_CORRECT_INPUT_OPTION: PREPARED_AMPLITUDES\n"
                                   << "0165_MICROGRAPH_AMPLITUDES_PREPARED: amps\n"
                                   << "0166_MICROGRAPH_CTF_PREPARED: mics\n";
        // A new FLTK window becomes the current group, so the boxes, the panel and the button made
        // next become its children until end() is called.
        window = new Fl_Double_Window(1540, 850, "CTF correction page");
        makeCorrectCTFLeft(15, 55, 640, 400);
        makeCorrectCTFMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 460, 640, 380);
        makeCorrectCTFRight(955, 55, 565, 785);
        load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        window->end();
        // The shell finds the output panel by page number, so entry 7 must point at this window's
        // panel before anything runs.
        outputDisplay[7] = panel;
        WizardChild = 7;
        left = correctCTFLeftBox;
        middle = correctCTFMiddleBox;
        right = correctCTFRightBox;
        // The wizard showing page 7 (its show handler acts only then); Load writes to the bar's
        // button.
        Fl_Group::current(nullptr);
        // Made with no current group, so the wizard is no child of the window and TearDown has to
        // delete it on its own.
        wizard = new Fl_Wizard(0, 0, 5, 5);
        // Eight groups are needed for child(7) to exist. Each is ended at once, or the next one
        // would be nested in it and not be a child of the wizard.
        for (int p = 0; p < 8; ++p) (new Fl_Group(0, 0, 5, 5))->end();
        wizard->end();
        wizard->value(wizard->child(7));
        iWizard = wizard;
        // The global button is kept here and put back in TearDown, since it must not go on
        // pointing at a button deleted with this window.
        barLoad = loadButton;
        loadButton = load;
        window->show();
        settle();
    }
    // The globals that point at the wizard and the panel are cleared before those are deleted, so
    // no event handled in between can follow them. The working directory goes last, after the
    // window that shows its files.
    void TearDown() override {
        loadButton = barLoad;
        iWizard = nullptr;
        delete wizard;
        outputDisplay[7] = nullptr;
        WizardChild = 0;
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    // `count` 32 x 32 images with the microscope values: ring patterns (amplitudes) or ramps.
    void images(const std::string& name, int count, bool rings) {
        // Writes a pair whose header words hold the bits of floating-point values, so a reader
        // finds the microscope values as it would in a real header.
        PairSpec s;
        s.width = s.height = 32;
        s.count = count;
        s.words = {{101, pair_fixture::realBits(300000.f)}, {102, pair_fixture::realBits(2.7f)},
                   {103, pair_fixture::realBits(3.4f)},    {123, pair_fixture::realBits(5.f)},
                   {124, pair_fixture::realBits(100.f)}};
        std::vector<double> v;
        // The values run image by image and row by row: 8 images make 8 x 32 x 32 = 8192. The
        // factor k + 2 packs the rings closer in each later image, so the tiles differ. The ramps
        // run from 0 to 0.1.
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 32; ++j)
                    v.push_back(rings ? std::pow(std::sin(0.004 * (k + 2) * ((i - 16) * (i - 16) + (j - 16) * (j - 16))), 2)
                                      : 0.01 * ((i * 7 + j * 3 + k) % 11));
        pair_fixture::writePair(name, s, v);
    }
    void showPage() {
        // Sends the show event directly, as the wizard does not hold the real page. The handler
        // presets the inputs, so a test that needs filled fields calls this first.
        middle->handle(FL_SHOW);
        settle();
    }
    void press(Fl_Button* b) { clickThroughWindow(b); }
    // Gives a null pointer when the results group is empty or its first child is no gallery.
    // Otherwise it waits for the tiles, which a click needs, but returns the gallery even if the
    // wait ran out.
    KorvexGallery* shownGallery() {
        if (right->resultsGroup->children() == 0) return nullptr;
        auto* g = dynamic_cast<KorvexGallery*>(right->resultsGroup->child(0));
        if (g != nullptr) waitFor([&] { return g->ready && !g->tiles.empty(); });
        return g;
    }
    // A click on the tile of shown location `location`, as a user clicks it: the mark (or the
    // gallery's alert) follows once the tile has told it from a double click.
    void click(KorvexGallery* g, int location) {
        for (KorvexGallery::data* t : g->tiles)
            if (t->location == location) {
                // The tile may lie on a tab that is not in front, and a click through the window
                // would then miss it.
                EXPECT_TRUE(clickTabsTo(t->patch)) << "the tile of location " << location;
                // The marks and the number of alerts are taken before the click, so that the wait
                // can end on either outcome: a changed mark or a refusal.
                const std::vector<int> before = g->markedLocations;
                const std::size_t alerts = dialogs_.alerts.size();
                clickThroughWindow(t->patch);
                EXPECT_TRUE(waitFor([&] { return g->markedLocations != before || dialogs_.alerts.size() != alerts; }, 2))
                    << "the tile of location " << location;
                return;
            }
        ADD_FAILURE() << "no tile of location " << location;
    }
    // The text buffer returns a copy allocated with malloc, which the caller has to free. Hence
    // the copy into a string before the release.
    std::string panelText() {
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    void control(const std::string& text) { std::ofstream(".standin_varnick.ctl") << text; }
    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;
    Fl_Wizard* wizard = nullptr;
    // The label of "Run all" as the timer handler saw it during a run; the abort test checks it
    // once the run has ended.
    std::string runAllLabel;
    Fl_Button* barLoad = nullptr;
    KorvexCorrectCTFLeft* left = nullptr;
    KorvexCorrectCTFMiddle* middle = nullptr;
    KorvexCorrectCTFRight* right = nullptr;
};

}  // namespace

TEST_F(CorrectCTFPage, FirstShowLayoutAndPresets) {
    // The first layout: the groups moved up, the movie group hidden.
    EXPECT_EQ(middle->parametersGroup->y() - middle->y(), 130);
    EXPECT_EQ(middle->testRunGroup->y() - middle->y(), 520);
    EXPECT_EQ(middle->runButtonsGroup->y() - middle->y(), 555);
    EXPECT_FALSE(middle->sumMovieFramesGroup->visible());
    // One frame stands for micrographs that are no movies, which is why the movie group is hidden.
    EXPECT_EQ(middle->numMovieFrames, 1);
    showPage();
    // Option 3 from page 6's key holds after the reset's fall-back; both fields filled.
    EXPECT_TRUE(middle->fileOptionButton_3->value());
    EXPECT_EQ(left->inputAmplitude->text(), "amps");
    EXPECT_EQ(left->inputMicrograph->text(), "mics");
    EXPECT_STREQ(left->inputAmplitudeLabel->label(), "Input amplitudes file");
    EXPECT_FALSE(left->inputCLSGroup->visible());
    // With the classification input hidden, the group of output files takes its place, so both
    // have the same y.
    EXPECT_EQ(left->outputFilesGroup->y(), left->inputCLSGroup->y());
    EXPECT_EQ(middle->innerRadiusBox->value(), 0.1);   // from varnick.auto
    EXPECT_EQ(middle->stepSizeBox->value(), 500);
    EXPECT_TRUE(left->mpiGroup->active());             // 8 micrographs
    // "Automatic" still ends with option 1.
    press(middle->automaticButton);
    EXPECT_TRUE(middle->fileOptionButton_1->value());
    // Option 1 needs the classification file, so the group that option 3 had hidden is shown
    // again.
    EXPECT_TRUE(left->inputCLSGroup->visible());
    // The outer radius moves the envelope; the test run offers the amplitude locations.
    ASSERT_TRUE(typeOver(window, &middle->outerRadiusBox->input, "0.5"));
    // A new outer radius is passed on to the envelope, which nobody typed: 0.5 gives a half-width
    // of 0.4.
    EXPECT_DOUBLE_EQ(middle->genericEnvelopeHalfwidth->value(), 0.4);
}

TEST_F(CorrectCTFPage, TestRunRangesAndTheParallelChoice) {
    showPage();
    press(left->mpiParallelisation);
    ASSERT_TRUE(left->mpiParallelisation->value());
    // This button is a switch: it starts nothing, but changes what "Find only" does and makes "Run
    // all" inactive.
    press(middle->testRunButton);
    ASSERT_TRUE(middle->testRunButton->value());
    EXPECT_STREQ(middle->testRunButton->label(), "Test run on loc#");
    EXPECT_EQ(middle->testRunLocation_2->maximum(), 8);   // the amplitude images
    EXPECT_TRUE(middle->testRunLocationGroup->active());
    EXPECT_FALSE(middle->runAllButton->active());
    // The end of the range is typed before its start. The other way round, the start of 4 would
    // for a moment lie above the end, which still stands at 1.
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunLocation_2, "4"));
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunLocation_1, "4"));
    EXPECT_FALSE(left->mpiGroup->active());               // one location: never parallel
    // Locations 4 to 5 are two images, so the parallel choice is offered again, though the tick
    // that was lost does not come back.
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunLocation_2, "5"));
    EXPECT_TRUE(left->mpiGroup->active());
    EXPECT_FALSE(left->mpiParallelisation->value());      // no stored choice yet
    // The test run types its own three words and the joined locations.
    press(middle->findCTFButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const auto runs = pagetest::standinAnswers("varnick", true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0][0], "MODE: TEST_FIND_CTF");
    // File name, first location and last location joined by commas in one answer.
    EXPECT_EQ(runs[0][6], "TEST_AMPLITUDES: amps,4,5");
    EXPECT_FALSE(middle->correctCTFButton->active());     // not after a test run
    // The test run is stored under the name of the button that started it.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_023_runButtonName"), "findCTF");
}

// A file option fills the inputs from the project's keys, all read in one pass.
TEST_F(CorrectCTFPage, AFileOptionReadsItsKeysInOnePass) {
    showPage();
    // Written after the page was shown, so the values can reach the fields by the press of option
    // 2 alone.
    ASSERT_TRUE(writeProjectFile(projectFile, "0190_MICROGRAPH_AMPLITUDES_EIGENFILT", "amps"));
    ASSERT_TRUE(writeProjectFile(projectFile, "0191_MICROGRAPH_CTF_EIGENFILT", "mics"));
    // Set up after the two writes, so that their own opening of the project file is not counted.
    gl_test::OpenCounter counter(projectFile);
    // Without a working watch the count at the end would say nothing.
    ASSERT_TRUE(counter.watching());
    press(middle->fileOptionButton_2);
    ASSERT_TRUE(middle->fileOptionButton_2->value());
    EXPECT_EQ(left->inputAmplitude->text(), "amps");
    EXPECT_EQ(left->inputMicrograph->text(), "mics");
    EXPECT_STREQ(left->inputAmplitudeLabel->label(), "Input amplitudes file (eigenfiltered)");
    // Two keys and a single opening: a separate look-up for each key would give 2.
    EXPECT_EQ(counter.opens(), 1);
}

TEST_F(CorrectCTFPage, TheCopyRunsAtOnceInSpawnMode) {
    showPage();
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // Spawn mode is set for this one press. It is put back before the assertions, because a
    // failing ASSERT leaves the test at once and the global mode would stay for the tests after
    // it.
    setRunMode(RunMode::Spawn);
    press(right->useAllButton);
    setRunMode(RunMode::Interactive);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const auto runs = pagetest::standinAnswers("varnick", true);
    ASSERT_EQ(runs.size(), 2u);
    // The second run is the copy, made with all micrographs.
    EXPECT_EQ(runs[1].back(), "SELECTION: USE_ALL");
    EXPECT_EQ(readProjectFile(projectFile, "0221_MICROGRAPH_FLIP_FINAL"), "p_ctf_final");
    // The field is filled right after the press, so the page took up the copy's result although
    // the mode was Spawn.
    EXPECT_EQ(left->outputGoodMicrographs->text(), "p_ctf_final");
    // No file whose name begins with acc_ may be left behind by the copy.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_FALSE(e.path().filename().string().rfind("acc_", 0) == 0) << e.path();
}

TEST_F(CorrectCTFPage, RunAllMarkExtractAndLoad) {
    showPage();
    EXPECT_NE(wizardCtrlFunction, middle->wizardBox);   // Next opens the window only after results
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_STREQ(middle->runAllButton->label(), "Run all");
    auto runs = pagetest::standinAnswers("varnick", true);
    ASSERT_EQ(runs.size(), 1u);
    // The first seven answers are compared in order, since varnick reads them by position; the
    // last one is checked on its own below.
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 7),
              (std::vector<std::string>{"MODE: DO_IT_ALL", "AMPLITUDE_KIND: AMPLITUDES",
                                        "MICROGRAPH_KIND: INDIVIDUAL_MICROGRAPHS", "GUI_MODE: GUI_MODE",
                                        "FILE_PREFIX: p", "PROJECT_FILE: .korvex_project_ctf",
                                        "AMPLITUDE_FILE: amps"}));
    EXPECT_EQ(runs[0].back(), "PARALLEL: NO");
    EXPECT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "PREPARED_AMPLITUDES");
    EXPECT_EQ(readProjectFile(projectFile, "0211_CTF_CORRECT_INPUT_AMPLITUDES"), "amps");
    EXPECT_EQ(readProjectFile(projectFile, "0212_CTF_CORRECT_INPUT_MICROGRAPH"), "mics");
    // Option 3 uses no classification file, so its key is empty.
    EXPECT_EQ(readProjectFile(projectFile, "0213_CTF_CORRECT_INPUT_CLS"), "");
    // Keys 000 to 023, the last being the name of the run.
    EXPECT_EQ(pagetest::pageLines(projectFile, 7).size(), 24u);
    EXPECT_EQ(left->outputHalfHalf->text(), "p_ctf_half_half");
    EXPECT_EQ(left->outputFlipped->text(), "p_ctf_flipped");
    EXPECT_TRUE(middle->correctCTFButton->active());
    EXPECT_TRUE(right->selectionGroup->active());
    // Next now leads to the page's own window, which was not so before the run.
    EXPECT_EQ(wizardCtrlFunction, middle->wizardBox);

    // "Extract" without marks runs nothing; marks 7, 2, 5 by clicks.
    press(right->extractMicrographsButton);
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first, "\nNo images selected for extraction.\n\n");
    // Still the one run from "Run all": the refusal comes before varnick is started.
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), 1u);
    KorvexGallery* g = shownGallery();
    ASSERT_NE(g, nullptr);
    // The gallery keeps the marks in the order of the clicks, here on purpose not ascending.
    for (int loc : {7, 2, 5}) click(g, loc);
    EXPECT_EQ(g->markedLocations, (std::vector<int>{7, 2, 5}));
    press(right->selectGoodMicrographsButton);
    ASSERT_TRUE(right->selectGoodMicrographsButton->value());
    press(right->extractMicrographsButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The marker file is sorted, whatever the order of the clicks, with one location to a line,
    // set right in ten columns.
    EXPECT_EQ(slurp("p_ctf_half_half.plt"), "         2\n         5\n         7\n");
    runs = pagetest::standinAnswers("varnick", true);
    ASSERT_EQ(runs.size(), 2u);
    // The mode is an exclusive copy from the flipped file. The radio button for good micrographs
    // becomes EXTRACT, the one for bad ones EXCLUDE further down.
    EXPECT_EQ(runs[1], (std::vector<std::string>{"MODE: EXCLUSIVE_COPY", "GUI_MODE: GUI_MODE", "FILE_PREFIX: p",
                                                 "PROJECT_FILE: .korvex_project_ctf", "FLIPPED_FILE: p_ctf_flipped",
                                                 "SELECTION: EXTRACT", "MARKER_FILE: p_ctf_half_half.plt"}));
    EXPECT_EQ(left->outputGoodMicrographs->text(), "p_ctf_final");
    // A second extraction replaces the file and the sub-form keys; one runButtonName stays.
    click(g, 2);
    press(right->selectBadMicrographsButton);
    ASSERT_TRUE(right->selectBadMicrographsButton->value());
    press(right->extractMicrographsButton);
    // The second click on location 2 took its mark away, so two locations remain. The old three
    // lines are replaced, not added to.
    EXPECT_EQ(slurp("p_ctf_half_half.plt"), "         5\n         7\n");
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).back()[5], "SELECTION: EXCLUDE");
    std::vector<std::string> page = pagetest::pageLines(projectFile, 7);
    // The 24 keys of the page and three of the selection's sub-form. A second extraction that
    // added its keys instead of replacing them would give more.
    ASSERT_EQ(page.size(), 27u);
    EXPECT_EQ(page[23], "PAGE_07_023_runButtonName: extractMicrographs");
    EXPECT_EQ(page[25], "PAGE_07_101_selectBadMicrographsButton: 1");
    EXPECT_EQ(page[26], "PAGE_07_102_selectGoodMicrographsButton: 0");

    // Load: the marks come back in the gallery and nothing starts.
    g->markedLocations.clear();
    // Set against the stored choice, which was the bad ones, so that the check after the Load
    // shows a real change. The marks are emptied above for the same reason.
    press(right->selectGoodMicrographsButton);
    ASSERT_TRUE(right->selectGoodMicrographsButton->value());
    press(load);
    settle();
    EXPECT_NE(panelText().find("Successfully loaded previous results."), std::string::npos);
    // One "Run all" and two extractions; the Load adds no fourth run.
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), 3u);
    // Looked up again, as the gallery on display after a Load need not be the one the old pointer
    // names.
    g = shownGallery();
    ASSERT_NE(g, nullptr);
    // Ascending, as the marks now come from the file and no longer from the clicks.
    EXPECT_EQ(g->markedLocations, (std::vector<int>{5, 7}));
    EXPECT_TRUE(right->selectBadMicrographsButton->value());

    // A marker file deleted before Load: alert, selection inactive.
    fs::remove("p_ctf_half_half.plt");
    press(load);
    settle();
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "The marker PLT file does not exist:\np_ctf_half_half.plt");
    EXPECT_FALSE(right->selectionGroup->active());
    // A named pipe in its place: Load ends at once and names the file and why.
    ASSERT_EQ(::mkfifo("p_ctf_half_half.plt", 0644), 0);
    // The alert from the deleted file is removed, so the next check cannot pass on an old message.
    dialogs_.alerts.clear();
    // Opening a named pipe for reading waits until somebody opens it for writing, which would hold
    // the window for good. The helper must report that it did not have to release the pipe.
    EXPECT_FALSE(placed::neededReleasing("p_ctf_half_half.plt", [&] {
        press(load);
        settle();
    })) << "the window froze on the named pipe";
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error reading marker plt file:\np_ctf_half_half.plt: not a regular file");
    EXPECT_FALSE(right->selectionGroup->active());
}

// The inputs the page's entries name, cut since the run: the Load names each in one alert and
// fails, though its results are whole; put back, the Load succeeds without an alert.
TEST_F(CorrectCTFPage, ALoadNamesAnInputCutSinceTheRun) {
    // Empties the panel before the Load, since the success line of an earlier Load would otherwise
    // still be found.
    const auto pressLoad = [&] {
        panel->buffer()->text("");
        press(load);
        settle();
    };
    showPage();
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    pressLoad();
    // A Load with both inputs whole has to succeed first, or the failures below would prove
    // nothing about the cut.
    ASSERT_NE(panelText().find("Successfully loaded previous results."), std::string::npos) << panelText();
    for (const std::string pair : {"mics", "amps"}) {
        SCOPED_TRACE(pair);
        // The whole data file is kept in memory, to be written back after the check.
        const std::string whole = slurp(pair + ".img");
        // Half of the image data is cut off while the header stays, so the pair still exists under
        // its name and just its size gives it away.
        std::ofstream(pair + ".img", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
        dialogs_.alerts.clear();
        pressLoad();
        EXPECT_EQ(panelText().find("Successfully loaded previous results."), std::string::npos) << panelText();
        EXPECT_NE(panelText().find(loadProjectFileFailure()), std::string::npos) << panelText();
        // Exactly one alert, although the input is named by the page's entries and may be needed
        // at several places.
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find(pair + ".img"), std::string::npos) << dialogs_.alerts[0];
        // Put back before the next pair is cut, so that each pass tests one damaged input and not
        // two.
        std::ofstream(pair + ".img", std::ios::binary | std::ios::trunc) << whole;
        dialogs_.alerts.clear();
        pressLoad();
        EXPECT_NE(panelText().find("Successfully loaded previous results."), std::string::npos) << panelText();
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    }
}

TEST_F(CorrectCTFPage, FindOnlyThenCorrectOnly) {
    showPage();
    press(middle->findCTFButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // There is no corrected file to select from yet, but the correction itself is now offered.
    EXPECT_FALSE(right->selectionGroup->active());
    EXPECT_TRUE(middle->correctCTFButton->active());
    ASSERT_NE(shownGallery(), nullptr);
    // The search wrote the defocus: "Correct only" passes the header check without its window.
    press(middle->correctCTFButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const auto runs = pagetest::standinAnswers("varnick", true);
    ASSERT_EQ(runs.size(), 2u);
    // A correction alone is given the micrographs and no amplitude file, and the check of the flip
    // is answered with NO.
    EXPECT_EQ(runs[1], (std::vector<std::string>{"MODE: CTF_FLIP", "MICROGRAPH_KIND: INDIVIDUAL_MICROGRAPHS",
                                                 "GUI_MODE: GUI_MODE", "FILE_PREFIX: p",
                                                 "PROJECT_FILE: .korvex_project_ctf", "MICROGRAPH_FILE: mics",
                                                 "FLIP_CHECK: NO", "PARALLEL: NO"}));
    // The flipped micrographs exist now, so a selection can be made.
    EXPECT_TRUE(right->selectionGroup->active());
    EXPECT_EQ(pagetest::pageLines(projectFile, 7).back(), "PAGE_07_023_runButtonName: correctCTF");
}

TEST_F(CorrectCTFPage, VarnickFailsAndBadInput) {
    showPage();
    control("ERROR: no CTF\n");
    press(middle->runAllButton);
    EXPECT_STREQ(middle->runAllButton->label(), "Run all");
    EXPECT_FALSE(middle->correctCTFButton->active());
    EXPECT_FALSE(right->selectionGroup->active());
    // A failed run stores nothing, neither the page's keys nor the input keys checked next, so a
    // later Load cannot take it for a good one.
    EXPECT_TRUE(pagetest::pageLines(projectFile, 7).empty());
    EXPECT_EQ(readProjectFile(projectFile, "0211_CTF_CORRECT_INPUT_AMPLITUDES"), "");
    // The other way to fail: an exit code that is not 0, without a reported error.
    control("EXIT: 2\n");
    press(middle->findCTFButton);
    EXPECT_TRUE(pagetest::pageLines(projectFile, 7).empty());
    fs::remove(".standin_varnick.ctl");

    // Missing inputs: the pop-ups, nothing run.
    const std::size_t before = pagetest::standinAnswers("varnick", true).size();
    left->inputMicrograph->text("nothere");
    press(middle->findCTFButton);
    EXPECT_EQ(dialogs_.popups.back().first, "\nThe input micrograph file does not exist.\n\n");
    left->inputAmplitude->text("");
    press(middle->findCTFButton);
    // The micrograph is still the missing "nothere", yet the pop-up names the amplitudes: they are
    // checked first.
    EXPECT_EQ(dialogs_.popups.back().first, "\nThe input amplitude file does not exist.\n\n");
    // The option is pressed before the fields are filled, because choosing an option sets the
    // input fields itself.
    press(middle->fileOptionButton_1);
    left->inputAmplitude->text("amps");
    left->inputMicrograph->text("mics");
    left->inputCLS->value("none.hed");
    press(middle->findCTFButton);
    EXPECT_EQ(dialogs_.popups.back().first, "\nThe input classification file does not exist.\n\n");
    // None of the three presses reached varnick.
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), before);
}

TEST_F(CorrectCTFPage, AbortWithTheAmplitudeFieldEmptied) {
    showPage();
    control("WAIT: 20\n");
    // Once varnick runs, the amplitude field is emptied and the button (now "Abort") pressed.
    static Fl_Timeout_Handler whenRunning = [](void* d) {
        // The fixture comes in through the handler's data pointer, since a lambda used as a plain
        // function pointer cannot capture.
        auto* t = static_cast<CorrectCTFPage*>(d);
        // varnick forked is not yet varnick started: wait for its run in the transcript
        if (childPID[7] == 0 || pagetest::standinRunCount("varnick") == 0) {
            // A timeout fires once, so the handler sets itself again until the run is seen. Being
            // static, it can be named here without a capture.
            Fl::repeat_timeout(0.02, whenRunning, d);
            return;
        }
        t->press(t->middle->runAllButton);    // another run button changes nothing
        // Kept for a check after the run, as the press that started varnick has not returned yet.
        t->runAllLabel = t->middle->runAllButton->label();
        t->left->inputAmplitude->text("");
        // The same button that started the run now ends it. The emptied field must not get in the
        // way, though an empty amplitude name would refuse a start.
        t->press(t->middle->findCTFButton);
    };
    // Set before the press, which does not return until the run has ended; the handler runs from
    // the event loop inside it.
    Fl::add_timeout(0.02, whenRunning, this);
    press(middle->findCTFButton);
    // If the run never started, the handler would still be waiting and would later be called with
    // a fixture that is gone.
    Fl::remove_timeout(whenRunning, this);
    EXPECT_STREQ(middle->findCTFButton->label(), "Find only");
    EXPECT_EQ(runAllLabel, "Run all");
    // The press at the button was an abort and no second start, so one run is on record.
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), 1u);
    EXPECT_TRUE(pagetest::pageLines(projectFile, 7).empty());
    EXPECT_FALSE(right->selectionGroup->active());
    // The process number is cleared, which is how the shell knows that page 7 has nothing running.
    EXPECT_EQ(childPID[7], 0);
}

TEST_F(CorrectCTFPage, HowToContinueWindow) {
    // The shell's hand-over on Next calls the page's function so.
    KorvexCorrectCTFMiddle::wizardBox_cb(middle->wizardBox, nullptr);
    continueWindowClass* w = nullptr;
    // The page hands out no pointer to its window, so it is searched for by type among all open
    // FLTK windows.
    for (Fl_Window* x = Fl::first_window(); x != nullptr; x = Fl::next_window(x))
        if ((w = dynamic_cast<continueWindowClass*>(x)) != nullptr) break;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->w(), 400);
    EXPECT_EQ(w->h(), 300);
    EXPECT_STREQ(w->label(), "How to continue?");
    EXPECT_TRUE(w->modal());
    ASSERT_EQ(w->buttons.size(), 4u);
    EXPECT_TRUE(w->buttons[0]->value());
    // Taken before the choice, to show that staying on the page writes nothing to the project.
    const std::string before = slurp(projectFile);
    press(w->buttons[3]);   // "Stay on this page"
    ASSERT_TRUE(w->buttons[3]->value());
    press(w->continueButton);
    settle();
    EXPECT_EQ(slurp(projectFile), before);

    KorvexCorrectCTFMiddle::wizardBox_cb(middle->wizardBox, nullptr);
    // Cleared first, so that the assertion below cannot pass on the pointer to the window closed
    // before.
    w = nullptr;
    for (Fl_Window* x = Fl::first_window(); x != nullptr; x = Fl::next_window(x))
        if ((w = dynamic_cast<continueWindowClass*>(x)) != nullptr) break;
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->buttons[2]->label(), "Pick Particles - Correlation Search");
    press(w->buttons[2]);
    ASSERT_TRUE(w->buttons[2]->value());
    press(w->continueButton);
    settle();
    // Moving on to the correlation search also tells the next page, through the project, where its
    // references come from.
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "PICK_FROM_MICROGRAPH");
}

TEST_F(CorrectCTFPage, ResultKeysNamingNoPair) {
    showPage();
    // `useAll` picks the step that meets the bad key: the copy of all micrographs if true, "Run
    // all" if false.
    struct Case {
        const char* key;
        bool useAll;
        const char* alert;
    };
    for (const Case& c : {Case{"0214_CTF_CORRECT_HALF_HALF", false,
                               "Error opening half-half images file created in CTF correction: nothere"},
                          Case{"0220_MICROGRAPH_FLIP_ALL", false,
                               "Error opening CTF corrected (phase flipped) micrographs file: nothere"},
                          Case{"0221_MICROGRAPH_FLIP_FINAL", true, "Error opening 'good' micrographs file: nothere"}}) {
        dialogs_.alerts.clear();
        // The setting of the case before would still be in force and spoil the run that has to
        // succeed in the last case.
        fs::remove(".standin_varnick.ctl");
        if (!c.useAll) control(std::string("KEY: ") + c.key + " nothere\n");
        press(middle->runAllButton);
        // The final file is made by the copy, so a good "Run all" has to come first and the bad
        // key is set just for the second run.
        if (c.useAll) {
            ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
            control(std::string("KEY: ") + c.key + " nothere\n");
            press(right->useAllButton);
            EXPECT_EQ(pagetest::standinAnswers("varnick", true).back()[5], "SELECTION: USE_ALL");
            EXPECT_EQ(pagetest::pageLines(projectFile, 7)[23], "PAGE_07_023_runButtonName: useAllMicrographs");   // already written
        } else {
            EXPECT_FALSE(middle->correctCTFButton->active()) << c.key;
            EXPECT_FALSE(right->selectionGroup->active()) << c.key;
            EXPECT_EQ(pagetest::pageLines(projectFile, 7).size(), 24u) << c.key;   // written before the look-up
        }
        ASSERT_FALSE(dialogs_.alerts.empty()) << c.key;
        EXPECT_EQ(dialogs_.alerts.back(), c.alert);
    }
}

TEST_F(CorrectCTFPage, UnwritableMarkerFileMovieSumsAndAnUnknownRun) {
    showPage();
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    KorvexGallery* g = shownGallery();
    ASSERT_NE(g, nullptr);
    // One mark is needed, or the extraction would stop at its pop-up about missing marks and never
    // try to write the file.
    click(g, 3);
    // A directory under the marker file's name makes opening it for writing fail, whatever the
    // user's rights.
    fs::create_directory("p_ctf_half_half.plt");
    press(right->extractMicrographsButton);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error writing to file: p_ctf_half_half.plt");
    // The extraction ends before varnick is started, which would otherwise read a marker file that
    // was not written.
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), 1u);

    // Movies without their sums: "Correct only" refuses.
    middle->numMovieFrames = 40;
    press(middle->correctCTFButton);
    // The project has no movie sums, so no name follows the colon.
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening micrograph movie sums file: ");
    EXPECT_EQ(pagetest::standinAnswers("varnick", true).size(), 1u);
    // Back to no movies, or the refusal above would also stand in the way of the rest.
    middle->numMovieFrames = 1;

    // A stored run the Load does not know: every widget restored, then the failure banner.
    writeProjectFile(projectFile, "PAGE_07_023_runButtonName", "unknown");
    ASSERT_TRUE(typeOver(window, &middle->stepSizeBox->input, "77"));
    // Leaving the field with Tab makes the spinner take up the typed text as its value.
    pressKey(window, FL_Tab);
    ASSERT_EQ(middle->stepSizeBox->value(), 77);
    // The button is a switch, so a press while it is on would turn the test run off and make the
    // location field inactive.
    if (!middle->testRunButton->value()) press(middle->testRunButton);
    ASSERT_TRUE(middle->testRunLocation_2->active_r());
    ASSERT_TRUE(typeIntoSpinner(window, middle->testRunLocation_2, "3"));
    press(load);
    settle();
    EXPECT_NE(panelText().find("Loading old results failed. Appropriate information is missing."), std::string::npos);
    // The stored 500 and location 1 replace the 77 and the 3 typed above. The run name is looked
    // at after the widgets are restored, so an unknown one does not stop them.
    EXPECT_EQ(middle->stepSizeBox->value(), 500);
    EXPECT_EQ(middle->testRunLocation_2->value(), 1);
}

TEST_F(CorrectCTFPage, AnUnreadableInputMicrographIsAlertedOnce) {
    // A pair a full disk left empty, and a header cut short of one record.
    for (const std::size_t headerBytes : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(headerBytes);
        dialogs_.alerts.clear();
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the page reads them.
        std::ofstream("broken.hed", std::ios::binary) << std::string(headerBytes, '\0');
        std::ofstream("broken.img", std::ios::binary);
        // Writes the project file anew in each pass. This time the inputs stand under page 7's own
        // keys, which name the broken micrograph.
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n"
                                   << "0210_CTF_CORRECT_INPUT_OPTION: PREPARED_AMPLITUDES\n"
                                   << "0211_CTF_CORRECT_INPUT_AMPLITUDES: amps\n"
                                   << "0212_CTF_CORRECT_INPUT_MICROGRAPH: broken\n";
        resetInputFileName.set(7);   // the inputs taken anew from the project at the next show
        showPage();
        EXPECT_EQ(left->inputMicrograph->text(), "broken");
        // Compares the whole list: the header is asked for at several points of the show, but the
        // alert may appear once.
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Too small file: broken.hed"});
        // The page answers; the field's notes keep the header from being read again.
        wintest::click(middle->automaticButton);
        settle();
        EXPECT_TRUE(middle->fileOptionButton_1->value());
        EXPECT_EQ(dialogs_.alerts.size(), 1u);
        // Without a readable header the page keeps to one frame, that is, no movies.
        EXPECT_EQ(middle->numMovieFrames, 1);
    }
}
