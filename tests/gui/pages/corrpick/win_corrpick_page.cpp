// The correlation-picking page in a window, against the trammelon, lorvane, kelvarn and tolvane
// stand-ins: the values from the header and the gates of the runs, resizing and filtering before
// "Find particles" with the rescaling of the peaks, "Run All" with the extraction on the input
// micrographs and the polishing, Load replaying every run without a program, a test location on
// resized micrographs, the job script of a search, Abort, and the failures of each program.
#include "../../shell/win_fixture.h"
#include "../common/permission_override.h"
#include "../common/open_counter.h"
#include "../common/type_name.h"
#include "../common/page_workdir.h"
#include "../common/shell_wizard.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/corrpick/corrpick_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <sys/stat.h>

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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

using Answers = std::vector<std::string>;

// Returns the whole file as text. A file that cannot be opened gives an empty string, so a search
// for an expected word then fails in the test that asked.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The x, y and location columns of a PLT file.
std::vector<std::array<long, 3>> pltLines(const std::string& path) {
    // Lines that do not begin with three whole numbers are skipped. "12 34 5.7" is kept as 12, 34,
    // 5, while "12.5 34 5" is dropped, because the scan stops at the point after 12.
    std::vector<std::array<long, 3>> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        std::array<long, 3> v{};
        if (std::sscanf(l.c_str(), "%ld %ld %ld", &v[0], &v[1], &v[2]) == 3) lines.push_back(v);
    }
    return lines;
}

class CorrelationPickingPage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("corrpick_page", "p", ".korvex_project_corr");
        loadTrammelonAutoValues();
        loadTolvaneAutoValues();
        window = new Fl_Double_Window(1540, 850, "correlation page");
        makeCorrelationPickingLeft(15, 55, 640, 380);
        makeCorrelationPickingMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        makeCorrelationPickingRight(955, 55, 565, 785);
        loadBar = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        window->end();
        fitLabelsToBoxes(window);
        // Slot 12 is this page's place in the shell's per-page globals; the same number appears in
        // the PAGE_12 keys and in childPID[12].
        outputDisplay[12] = panel;
        WizardChild = 12;
        window->show();
        settle();
        // The makers above leave the panes in these globals, so the pointers can only be taken
        // after all three have run.
        left = pickCorrelationPickingLeftBox;
        middle = pickCorrelationPickingMiddleBox;
        right = pickCorrelationPickingRightBox;
    }
    void TearDown() override {
        // Some tests switch to Script; the mode is global and would carry over into the next test.
        setRunMode(RunMode::Interactive);
        // The slot is emptied before the window is deleted, since the panel is a child of the
        // window. The work directory goes after the widgets.
        outputDisplay[12] = nullptr;
        WizardChild = 0;
        resetInputFileName.reset();
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    // `count` micrographs with four particles each (PUPSIZE 30), and one round reference.
    void files(int count, int side) {
        PairSpec s;
        s.width = s.height = side;
        s.count = count;
        s.words = {{75, 30}, {77, 0}};
        std::vector<double> v;
        // The layout is given for 96 pixels and grows with the side. At 96 the blobs have a
        // standard deviation of 4 pixels, at 192 of 8, because the divisor is 32 * f * f.
        const double f = side / 96.0;
        const double blobs[4][2] = {{25 * f, 25 * f}, {25 * f, 70 * f}, {70 * f, 30 * f}, {70 * f, 70 * f}};
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j) {
                    // A faint pattern between 0 and 0.2 that also depends on the image number, so
                    // the micrographs of a stack are not identical.
                    double d = 0.05 * ((i * 7 + j * 3 + k) % 5);
                    for (const auto& b : blobs)
                        d += 3 * std::exp(-((i - b[0]) * (i - b[0]) + (j - b[1]) * (j - b[1])) / (32.0 * f * f));
                    v.push_back(d);
                }
        pair_fixture::writePair("mics", s, v);
        PairSpec r;
        r.width = r.height = 24;
        std::vector<double> ref;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 24; ++j) ref.push_back(3 * std::exp(-((i - 12) * (i - 12) + (j - 12) * (j - 12)) / 32.0));
        pair_fixture::writePair("refs", r, ref);
        // Both names are typed into the fields, and the tests then expect the values taken from
        // the micrograph header. A failing ASSERT here only leaves this helper; the calling test
        // goes on.
        ASSERT_TRUE(pagetest::typeFileName(left->inputMicrograph, "mics"));
        ASSERT_TRUE(pagetest::typeFileName(left->inputReferences, "refs"));
    }
    void press(Fl_Widget* w) {
        clickThroughWindow(w);
        settle();
    }
    // A check button clicked when it does not show `on` yet.
    void check(Fl_Button* b, bool on) {
        // A click toggles the button, so one that already shows the wanted state must be left
        // alone. The second look catches a page that refuses or reverts the change.
        if ((b->value() != 0) != on) press(b);
        ASSERT_EQ(b->value() != 0, on);
    }
    // A number typed over the field's text, the field left with Tab.
    void set(KorvexValueInput* v, double value) {
        std::ostringstream text;
        // The stream's default format gives the text a user would type: 0.8 becomes "0.8" and 80
        // becomes "80".
        text << value;
        ASSERT_TRUE(typeOver(window, &v->input, text.str()));
        pressKey(window, FL_Tab);
        settle();
    }
    // A radio button clicked (one already chosen stays as it is).
    void choose(Fl_Round_Button* b) {
        press(b);
        ASSERT_TRUE(b->value());
    }
    std::string panelText() {
        // Fl_Text_Buffer::text() hands out a malloc'ed copy that the caller owns, hence the free
        // after copying it into the string.
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    // The tabs shown, in order.
    std::vector<std::string> shownTabs() {
        std::vector<std::string> t;
        // A tab counts as shown when it is a child of the tab group. Visibility would not do,
        // because Fl_Tabs hides all children but the chosen one.
        for (int i = 0; i < right->tabs->children(); ++i) t.push_back(right->tabs->child(i)->label());
        return t;
    }
    // The display in one of the three linked views: 0 is the input or resized micrograph, 1 the
    // filtered one, 2 the correlation image. It is null while that view holds no display.
    KorvexDisplay* view(int i) { return KorvexPickParticlesRight::displayOf(right->viewTabs[i]); }
    // Load pressed on a Load button of the bar.
    bool load() {
        // The global Load button is exchanged only for this press and put back before the result
        // is judged. Success is read from the message in the output panel.
        Fl_Button* bar = loadButton;
        loadButton = loadBar;
        bindPageLoad(correlationPageLoad());
        press(loadBar);
        loadButton = bar;
        return panelText().find("Successfully loaded previous results.") != std::string::npos;
    }
    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    Fl_Button* loadBar = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexCorrelationPickingLeft* left = nullptr;
    KorvexCorrelationPickingMiddle* middle = nullptr;
    KorvexPickParticlesRight* right = nullptr;
};

// The answers that open every trammelon, kelvarn and tolvane run compared in these tests. The
// lorvane answers are compared without them.
const Answers kHead = {"GUI_MODE", "p_corr", ".korvex_project_corr"};

// Puts the common head before the answers of one run. A search then has its micrograph at index 6:
// three head entries, two "YES", CCF_MATCHING, and the name.
Answers headed(const Answers& rest) {
    Answers a = kHead;
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

}  // namespace

TEST_F(CorrelationPickingPage, HeaderValuesHeldBackTabsAndTheGatesOfTheRuns) {
    // Written before the names are typed, because the page decides on the symmetry when it takes
    // over the input files.
    writeProjectFile(projectFile, "0259_PICK_REFERENCE_ROTSYMM", "refs");
    files(3, 96);
    // PUPSIZE 30: distance 30, box 45, edge 45 / 2; the trammelon defaults; three micrographs.
    EXPECT_EQ(middle->objectParameters_1->value(), 30);
    // Half of the box of 45 is 22.5, and the field holds 22.
    EXPECT_EQ(middle->objectParameters_2->value(), 22);
    EXPECT_EQ(middle->objectParameters_3->value(), 50);
    EXPECT_EQ(middle->objectParameters_4->value(), 45);
    EXPECT_EQ(middle->rotSymmReferencesSpinner->value(), 37);
    // With three micrographs the single location goes up to 3. Of the two other spinners the first
    // stops at 2, so it stays one below the upper limit of the second.
    EXPECT_EQ(middle->locParticles_1->maximum(), 3);
    EXPECT_EQ(middle->locParticles_21->maximum(), 2);
    EXPECT_EQ(middle->locParticles_22->maximum(), 3);
    // 96 pixels over COARSE_SIZE 1024: no resizing; the filter on with LP_HALFWIDTH.
    EXPECT_FALSE(middle->resizeMicrographsButton->value());
    EXPECT_FALSE(middle->resizeMicrographsGroup->active());
    EXPECT_TRUE(middle->filterMicrographsButton->value());
    EXPECT_DOUBLE_EQ(middle->filterMicrographsCutOffValue->value(), 0.3);
    // Filtering is wanted but not done, so the filter run is open and the search has to wait for
    // it.
    EXPECT_TRUE(middle->filterMicrographsRunButton->active());
    EXPECT_FALSE(middle->findParticlesRunButton->active());
    EXPECT_TRUE(middle->rotSymmReferencesButton_1->value()) << "0259 names an existing pair";
    EXPECT_FALSE(middle->rotSymmReferencesGroup->active());
    EXPECT_EQ(pickCorrelationPickingInput.micrograph, "mics");
    ASSERT_NE(view(0), nullptr);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph"}));

    // The held-back tabs come back in their order, and go again.
    showCorrelation(true);
    showFiltered(true);
    right->showTab(right->extractedParticlesTab, true, 3);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Filtered micrograph", "Correlation image",
                                                     "Extracted particles"}));
    // The tab about to be taken away is chosen first. Removing it must move the choice to the
    // input micrograph and not leave a tab selected that is no longer in the group.
    right->tabs->value(right->extractedParticlesTab);
    right->showTab(right->extractedParticlesTab, false, 0);
    showFiltered(false);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Correlation image"}));
    EXPECT_EQ(right->tabs->value(), right->inputMicrographTab);
    showCorrelation(false);

    // Both checks cleared: "Find particles" at once; resizing wanted: neither run of the search.
    check(middle->filterMicrographsButton, false);
    EXPECT_TRUE(middle->findParticlesRunButton->active());
    check(middle->resizeMicrographsButton, true);
    EXPECT_FALSE(middle->findParticlesRunButton->active());
    EXPECT_FALSE(middle->filterMicrographsRunButton->active());
    // The filter group's resets (pressed while filtering is on) leave "Find particles" inactive;
    // the resize group's, whose automatic values need no resizing here, activate it.
    check(middle->resizeMicrographsButton, false);
    check(middle->filterMicrographsButton, true);
    press(middle->filterMicrographsAutomaticButton);
    EXPECT_TRUE(middle->filterMicrographsButton->value());
    EXPECT_FALSE(middle->findParticlesRunButton->active());
    press(middle->filterMicrographsDefaultButton);   // no page keys: the automatic values
    EXPECT_FALSE(middle->findParticlesRunButton->active());
    // A cut-off of 1.5 is clamped to 1.
    set(middle->filterMicrographsCutOffValue, 1.5);
    EXPECT_EQ(middle->filterMicrographsCutOffValue->value(), 1);
    check(middle->filterMicrographsButton, false);
    check(middle->resizeMicrographsButton, true);
    press(middle->resizeMicrographsAutomaticButton);
    EXPECT_FALSE(middle->resizeMicrographsButton->value());
    EXPECT_TRUE(middle->findParticlesRunButton->active());
    // "Run All" on a test location only tells why.
    press(middle->runAllButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Run all only works for the 'Run on all micrographs' option");
    // No trammelon run at all up to here: the checks, the resets and the refused "Run All" start
    // no program.
    EXPECT_EQ(pagetest::standinRunCount("trammelon"), 0);
    // A micrograph pair whose header is cut short: the field says why, the values stay.
    fs::copy_file("mics.img", "cut.img");
    std::ofstream("cut.hed") << "short";
    ASSERT_TRUE(pagetest::typeFileName(left->inputMicrograph, "cut"));
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[1], "Too small file: cut.hed");
    EXPECT_EQ(middle->objectParameters_1->value(), 30);
    // Back to a readable pair, so that the symmetry check below does not work on the cut one.
    ASSERT_TRUE(pagetest::typeFileName(left->inputMicrograph, "mics"));
    // A references file without a symmetrised stack: not symmetric.
    writeProjectFile(projectFile, "0259_PICK_REFERENCE_ROTSYMM", "none");
    press(middle->findParticlesAutomaticButton);
    EXPECT_TRUE(middle->rotSymmReferencesButton_2->value());
    EXPECT_TRUE(middle->rotSymmReferencesGroup->active());
}

TEST_F(CorrelationPickingPage, ResizeFilterThenFindParticlesRescalesThePeaksThenLoadReplays) {
    files(2, 192);
    check(middle->resizeMicrographsButton, true);
    ASSERT_TRUE(typeIntoSpinner(window, middle->resizeMicrographsSummingParameterValue, "3"));
    check(middle->filterMicrographsButton, true);
    set(middle->filterMicrographsCutOffValue, 0.8);
    // Five nodes are asked for here. The answers below show them in the filter run and the search,
    // which end in "YES", "5", while the resize run ends in "NO".
    choose(left->mpiParallelisation);
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes, "5"));

    press(middle->resizeMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(right->inputMicrographTab->label(), std::string("Resized micrograph"));
    ASSERT_NE(view(0), nullptr);
    EXPECT_TRUE(middle->micrographsResized);
    EXPECT_TRUE(middle->filterMicrographsRunButton->active());
    // The micrographs are resized, but the filter is still wanted, so the search stays closed
    // until the filter run has been made too.
    EXPECT_FALSE(middle->findParticlesRunButton->active());
    press(middle->filterMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Resized micrograph", "Filtered micrograph"}));
    EXPECT_TRUE(middle->findParticlesRunButton->active());

    set(middle->objectParameters_1, 80);
    set(middle->objectParameters_2, 50);
    set(middle->objectParameters_4, 100);
    press(middle->findParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The button reads "Abort" while a program runs and must have its own text back afterwards.
    EXPECT_STREQ(middle->findParticlesRunButton->label(), "Find particles");
    // One run each for resizing, filtering and searching, every one working on the files of the
    // run before. In the search the factor 3 turns 100 into 33, 80 into 27 (26.67 rounded) and 50
    // into 17 (16.67 rounded), while the "50" from objectParameters_3 is not a length in pixels
    // and stays.
    const auto runs = pagetest::standinAnswers("trammelon");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], headed({"YES", "YES", "RESIZE", "mics", "refs", "3", "NO"}));
    EXPECT_EQ(runs[1], headed({"YES", "YES", "LOWPASS", "p_corr_coarse_mic", "p_corr_coarse_ref", "0.8", "YES", "5"}));
    // The pick parameters scaled to the resized micrographs; rows 9 and 10 "NO".
    EXPECT_EQ(runs[2], headed({"YES", "YES", "CCF_MATCHING", "p_corr_lowpass_mic,1", "p_corr_lowpass_ref", "NO", "NO",
                               "YES", "50", "33,33", "27", "17,17", "YES", "5"}));
    // The peaks were found on micrographs three times smaller, so lorvane is given the factor 3 to
    // bring them back to input pixels.
    const auto rescale = pagetest::standinAnswers("lorvane");
    ASSERT_EQ(rescale.size(), 1u);
    EXPECT_EQ(rescale[0], (Answers{"COORDINATES_ONLY", "UNCOARSE", "p_corr_peaks.plt", "p_corr_uncoarse.plt", "3"}));
    // The key must name the rescaled file and not trammelon's own, because the extraction cuts
    // from the input micrographs with these coordinates.
    EXPECT_EQ(readProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS"), "p_corr_uncoarse.plt");
    const auto coarse = pltLines("p_corr_peaks.plt"), full = pltLines("p_corr_uncoarse.plt");
    ASSERT_FALSE(coarse.empty());
    ASSERT_EQ(full.size(), coarse.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        EXPECT_EQ(full[i], (std::array<long, 3>{3 * coarse[i][0], 3 * coarse[i][1], coarse[i][2]}));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "findParticles");
    EXPECT_EQ(pagetest::pageLines(projectFile, 12).size(), 23u);

    // Three linked views, boxes of 100 / 3 pixels, circles of radius 5 on the correlation image.
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Resized micrograph", "Filtered micrograph", "Correlation image"}));
    EXPECT_EQ(left->outputCorrelationImages->text(), "p_corr_ccf");
    for (int i = 0; i < 3; ++i) {
        KorvexDisplay* d = view(i);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->markerSize, 33) << i;
        EXPECT_EQ(d->markerRadius, i == 2 ? 5.0 : 0.0) << i;
        EXPECT_FALSE(d->markerCross);
        EXPECT_GT(d->markerGroup->children(), 1) << i;
        // Two links for each of three views: every view is tied to both others and not to itself.
        EXPECT_EQ(d->linkedDisplays.size(), 2u) << i;
    }
    EXPECT_FALSE(right->extractGroup->active()) << "a test run";
    // Only with KX_SHOTS set: a picture of the correlation tab goes into that directory. The
    // window must be drawn before it is read, and the first tab is chosen again so the rest of the
    // test starts from the same state either way.
    if (const char* shots = std::getenv("KX_SHOTS")) {
        right->tabs->value(right->viewTabs[2]);
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/correlation_search.ppm");
        right->tabs->value(right->inputMicrographTab);
    }

    // "Default" of a group gives back that group's values of the last run, and no other.
    ASSERT_TRUE(typeIntoSpinner(window, middle->resizeMicrographsSummingParameterValue, "5"));
    set(middle->filterMicrographsCutOffValue, 0.5);
    press(middle->resizeMicrographsDefaultButton);
    EXPECT_EQ(middle->resizeMicrographsSummingParameterValue->value(), 3);
    EXPECT_DOUBLE_EQ(middle->filterMicrographsCutOffValue->value(), 0.5);
    press(middle->filterMicrographsDefaultButton);
    EXPECT_DOUBLE_EQ(middle->filterMicrographsCutOffValue->value(), 0.8);

    // Load: the resize, the filter and the search replayed from the keys, no program started.
    set(middle->objectParameters_1, 3);
    check(middle->filterMicrographsButton, false);
    // The fields are changed and the views emptied beforehand, so whatever is right after Load
    // must have come from the stored keys and the result files.
    for (int i = 0; i < 3; ++i) right->viewTabs[i]->clear();
    EXPECT_TRUE(load()) << panelText();
    EXPECT_EQ(middle->objectParameters_1->value(), 80);
    EXPECT_TRUE(middle->filterMicrographsButton->value());
    // Still the three runs and the one rescaling from before, so the replay has only read results.
    EXPECT_EQ(pagetest::standinRunCount("trammelon"), 3);
    EXPECT_EQ(pagetest::standinRunCount("lorvane"), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NE(view(i), nullptr) << i;
    // The box is again 100 / 3 and not 100: the replay takes the resizing into account as the run
    // did.
    EXPECT_EQ(view(0)->markerSize, 33);
}

TEST_F(CorrelationPickingPage, RunAllExtractsOnTheInputMicrographsPolishesThenLoadReplays) {
    files(3, 192);
    check(middle->resizeMicrographsButton, true);
    ASSERT_TRUE(typeIntoSpinner(window, middle->resizeMicrographsSummingParameterValue, "3"));
    check(middle->filterMicrographsButton, true);
    set(middle->filterMicrographsCutOffValue, 0.8);
    set(middle->objectParameters_1, 80);
    set(middle->objectParameters_2, 50);
    set(middle->objectParameters_4, 100);
    // An old name is planted in the key. It must be replaced by the name of the pair this run
    // makes, and not survive beside the new results.
    writeProjectFile(projectFile, "0274_PICK_MICROGRAPH_RESIZED", "stale");
    // "Run All" is refused on a test location, so the option for all micrographs has to be chosen
    // first.
    choose(middle->findParticlesButton_3);
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const auto runs = pagetest::standinAnswers("trammelon");
    ASSERT_EQ(runs.size(), 1u);
    // trammelon resizes and filters itself; the pick parameters go unscaled.
    EXPECT_EQ(runs[0], headed({"YES", "YES", "CCF_MATCHING", "mics", "refs", "YES", "3", "YES", "0.8", "YES", "50",
                               "100,100", "80", "50,50", "NO"}));
    // No separate rescaling here: trammelon did the resizing within the search. The extraction
    // below is still given p_corr_uncoarse.plt as its coordinates.
    EXPECT_EQ(pagetest::standinRunCount("lorvane"), 0);
    EXPECT_EQ(readProjectFile(projectFile, "0274_PICK_MICROGRAPH_RESIZED"), "p_corr_coarse_mic") << "trammelon's own";
    EXPECT_EQ(readProjectFile(projectFile, "0276_PICK_MICROGRAPH_FINAL"), "p_corr_lowpass_mic");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "runAll");
    // A search over all micrographs opens the extraction. The polishing stays closed, since there
    // are no extracted particles to remove yet.
    EXPECT_TRUE(right->extractGroup->active());
    EXPECT_FALSE(right->polishGroup->active());
    EXPECT_TRUE(middle->findParticlesRunButton->active());
    EXPECT_TRUE(middle->filterMicrographsRunButton->active());

    // Extraction, "too small peak height" alone: kelvarn on the input micrographs, then tolvane.
    check(right->extractParticlesOption_1, true);
    check(right->extractParticlesOption_2, false);
    check(right->extractParticlesOption_3, false);
    press(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The box goes to kelvarn as 100,100, undivided, because it cuts from "mics" and not from the
    // resized pair.
    const auto cut = pagetest::standinAnswers("kelvarn");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], headed({"CUT_IMAGES", "CORRELATION_PICKING", "mics", "p_corr_uncoarse.plt", "100,100"}));
    // The first "YES" after the stack name belongs to the one option left on; the two options
    // switched off are among the "NO" answers.
    const auto select = pagetest::standinAnswers("tolvane");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0], headed({"PARTICLES_CORRELATION", "p_corr_particles_all", "YES", "NO", "NO", "NO", "NO", "NO",
                                 "YES", "p_corr_selected.plt"}));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "extractParticles");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_103_extractParticlesOption_1"), "1");
    // With resizing: only the input micrograph before resizing, with the boxes, and the particles.
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Extracted particles"}));
    ASSERT_NE(view(0), nullptr);
    // The view has gone back from the resized pair to the input micrographs. That is why its boxes
    // measure 100 pixels here and not 33 as after a search.
    EXPECT_EQ(view(0)->file.headerFileName, "mics.hed");
    EXPECT_EQ(view(0)->markerSize, 100);
    EXPECT_GT(view(0)->markerGroup->children(), 1);
    EXPECT_EQ(right->tabs->value(), right->extractedParticlesTab);
    ASSERT_EQ(right->extractedParticlesTab->children(), 1);
    // The cast gives null when the tab holds another kind of widget, so the next line checks the
    // type and the presence at once.
    auto* gallery = dynamic_cast<KorvexGallery*>(right->extractedParticlesTab->child(0));
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->markingEnabled);
    EXPECT_TRUE(right->polishGroup->active());
    const int images = gallery->file.imageCount;
    // The range 2 to 3 used below needs at least three particles, so a search that finds fewer
    // stops the test here.
    ASSERT_GE(images, 3);
    EXPECT_EQ(right->furtherPolishingLastImages->value(), images);

    // "Remove Particles" 2 to 3: the final stack, its coordinates and a markable final gallery.
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingFirstImages, "2"));
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingLastImages, "3"));
    press(right->removeParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const auto polish = pagetest::standinAnswers("kelvarn");
    ASSERT_EQ(polish.size(), 2u);
    EXPECT_EQ(polish[1], headed({"EXTRACT_IMAGES", "CORRELATION_PICKING", "p_corr_particles_good", "RANGE_OF_IMAGES",
                                 "2,3"}));
    EXPECT_EQ(readProjectFile(projectFile, "0249_PICK_CORRELATION_PEAKS_FINAL"), "p_corr_particles_final");
    // Images 2 to 3 are kept, both ends included, so the coordinates file of the final stack has
    // two lines.
    EXPECT_EQ(pltLines("p_corr_particles_final.plt").size(), 2u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "removeParticles");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_201_furtherPolishingFirstImages"), "2");
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Extracted particles", "Final particles"}));
    ASSERT_EQ(right->finalParticlesTab->children(), 1);
    EXPECT_TRUE(dynamic_cast<KorvexGallery*>(right->finalParticlesTab->child(0))->markingEnabled);
    EXPECT_EQ(left->outputFinalParticles->text(), "p_corr_particles_final");

    // Load: the search, the extraction and the polishing replayed, no program started.
    ASSERT_TRUE(typeIntoSpinner(window, right->furtherPolishingFirstImages, "1"));
    set(middle->objectParameters_4, 7);
    // The first image and the box were changed to 1 and 7 just before; 2 and 100 can only come
    // back from the keys of the last run.
    EXPECT_TRUE(load()) << panelText();
    EXPECT_EQ(middle->objectParameters_4->value(), 100);
    EXPECT_EQ(right->furtherPolishingFirstImages->value(), 2);
    EXPECT_EQ(pagetest::standinRunCount("trammelon"), 1);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 2);
    EXPECT_EQ(pagetest::standinRunCount("tolvane"), 1);
    // Exactly one child: the replay has to replace the gallery left by the run and not put a
    // second one beside it.
    ASSERT_EQ(right->finalParticlesTab->children(), 1);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Extracted particles", "Final particles"}));
}

// Load replays the search, the extraction and the polishing, each of its shows reading the result
// keys it needs in one pass of the project file.
TEST_F(CorrelationPickingPage, EachReplayedShowReadsItsResultKeysOnce) {
    files(2, 96);
    check(middle->resizeMicrographsButton, true);
    check(middle->filterMicrographsButton, true);
    choose(middle->findParticlesButton_3);
    press(middle->runAllButton);
    press(right->extractParticlesButton);
    // This button takes all extracted particles as the final ones, so the final stack exists
    // without choosing a range.
    press(right->useAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(right->finalParticlesTab->children(), 1);

    // The counter is made after the runs, so only the opens of the Load below are counted. Without
    // a working watch the count would say nothing, hence the assertion.
    gl_test::OpenCounter counter(projectFile);
    ASSERT_TRUE(counter.watching());
    EXPECT_TRUE(load()) << panelText();
    // The whole Load opens the file thirteen times (once to see that it is there to read, once
    // for the pairs the page's entries name), each show reading its result keys in one pass.
    EXPECT_EQ(counter.opens(), 13);
}

TEST_F(CorrelationPickingPage, TestOnLocationFiveOfResizedMicrographs) {
    files(6, 96);
    check(middle->filterMicrographsButton, false);
    check(middle->resizeMicrographsButton, true);
    press(middle->resizeMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The single test location is the option a fresh page starts with, so only its number has to
    // be typed.
    ASSERT_TRUE(middle->findParticlesButton_1->value());
    ASSERT_TRUE(typeIntoSpinner(window, middle->locParticles_1, "5"));
    press(middle->findParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // Index 6 is the micrograph entry behind the three head answers, two "YES" and the mode. The
    // location is appended to the name after a comma.
    EXPECT_EQ(pagetest::standinAnswers("trammelon").back()[6], "p_corr_coarse_mic,5");
    KorvexDisplay* micrograph = view(0);
    KorvexDisplay* ccf = view(2);
    ASSERT_NE(micrograph, nullptr);
    ASSERT_NE(ccf, nullptr);
    // The correlation images hold location 5 alone: shown as 5 with offset 4; the resized
    // micrographs hold all six and show number 5 itself.
    EXPECT_EQ(ccf->locationOffset, 4);
    EXPECT_EQ(ccf->locationCounter->minimum(), 5);
    EXPECT_EQ(ccf->locationCounter->maximum(), 5);
    EXPECT_EQ(ccf->locationCounter->value(), 5);
    EXPECT_EQ(micrograph->locationOffset, 0);
    EXPECT_EQ(micrograph->locationCounter->value(), 5);
    EXPECT_GT(ccf->markerGroup->children(), 1);
    EXPECT_GT(micrograph->markerGroup->children(), 1);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Resized micrograph", "Correlation image"}));
}

TEST_F(CorrelationPickingPage, JobScriptOfASearchOnResizedMicrographs) {
    files(2, 96);
    check(middle->filterMicrographsButton, false);
    check(middle->resizeMicrographsButton, true);
    // The resizing is run for real, still in interactive mode, because the search to be recorded
    // needs the resized pair to exist.
    press(middle->resizeMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    setRunMode(RunMode::Script);
    // Queues the file name that the file chooser will answer with when the page asks where to save
    // the script.
    dialogs_.chosen.push_back({"search.b"});
    press(middle->findParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // One script: trammelon's then lorvane's answers, the search's peaks typed by the name
    // trammelon gives them; nothing shown, nothing run.
    const std::string script = fileText("search.b");
    // Positions of a word from trammelon's answers and one from lorvane's. Their order in the
    // script matters, because the rescaling reads the peaks the search writes.
    const std::size_t search = script.find("CCF_MATCHING"), rescale = script.find("UNCOARSE");
    ASSERT_NE(search, std::string::npos) << script;
    ASSERT_NE(rescale, std::string::npos) << script;
    EXPECT_LT(search, rescale);
    // The search starts at the rescaling part, so a mention of the peaks file in trammelon's
    // answers does not count.
    EXPECT_NE(script.find("p_corr_peaks.plt", rescale), std::string::npos);
    EXPECT_NE(script.find("lorvane"), std::string::npos);
    // The first and the last place found are the same, so the closing text does not appear twice
    // although two programs are in the script.
    EXPECT_EQ(script.find("completed"), script.rfind("completed")) << "one trailer";
    EXPECT_FALSE(fs::exists("p_corr_ccf.hed")) << "recorded, not run";
    EXPECT_FALSE(fs::exists("p_corr_uncoarse.plt"));
    // The key already names the peaks file although nothing has written it yet. The extraction
    // script recorded next relies on that name.
    EXPECT_EQ(readProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS"), "p_corr_uncoarse.plt");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "findParticles");
    EXPECT_EQ(view(2), nullptr);
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Resized micrograph"}));

    // An extraction in a job script: kelvarn's answers recorded, no particles shown.
    reduceProjectFile(projectFile, jobStatusKey(12));
    // The mode is set again, so the second recording does not depend on what the first press left
    // behind.
    setRunMode(RunMode::Script);
    dialogs_.chosen.push_back({"extract.b"});
    // Opened by hand: the search was only recorded, and on a test location, so the page has not
    // opened the group. FLTK sends no clicks to widgets in an inactive group.
    right->extractGroup->activate();
    press(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const std::string cut = fileText("extract.b");
    EXPECT_NE(cut.find("CUT_IMAGES"), std::string::npos) << cut;
    EXPECT_NE(cut.find("p_corr_uncoarse.plt"), std::string::npos);
    EXPECT_EQ(cut.find("PARTICLES_CORRELATION"), std::string::npos) << "the selection follows the job";
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "extractParticles");
    EXPECT_EQ(right->extractedParticlesTab->children(), 0);
    EXPECT_FALSE(right->tabShown(right->extractedParticlesTab));
}

TEST_F(CorrelationPickingPage, FirstLookPresetsTheInputsFromTheResultKeys) {
    files(2, 96);
    // The page must sit in the shell's wizard here, because the test goes through the event sent
    // when the page comes into view.
    const pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(12));
    // The first key names a pair that does not exist and the second one that does. The preset must
    // pass over "gone" and take "mics".
    writeProjectFileEntries(projectFile, {{"0233_PICK_CORRELATION_MICROGRAPH", "gone"},
                                          {"0232_PICK_MODULATION_MICROGRAPH", "mics"},
                                          {"0250_PICK_REFERENCE", "refs"}}, "");
    ASSERT_TRUE(pagetest::typeFileName(left->inputMicrograph, "other"));
    resetInputFileName.set(12);   // the project changed since the page was last shown
    // The show event is sent directly. It must act on the flag for page 12 and clear it, so that
    // showing the page again does not overwrite what the user has typed since.
    left->handle(FL_SHOW);
    EXPECT_FALSE(resetInputFileName.test(12));
    EXPECT_EQ(left->inputMicrograph->text(), "mics");
    EXPECT_EQ(left->inputReferences->text(), "refs");
    ASSERT_NE(view(0), nullptr);
    EXPECT_EQ(middle->objectParameters_1->value(), 30);
}

TEST_F(CorrelationPickingPage, RefusalsAndFailingProgramsStoreNothing) {
    // The direct case without inputs: the browse pop-ups.
    check(middle->resizeMicrographsButton, false);
    check(middle->filterMicrographsButton, false);
    press(middle->findParticlesRunButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for micrograph file to be processed.\n\n");
    files(2, 96);
    // Taking over a micrograph of this size switches the filter on again, so the check has to be
    // cleared a second time.
    check(middle->filterMicrographsButton, false);
    ASSERT_TRUE(pagetest::typeFileName(left->inputReferences, ""));
    press(middle->findParticlesRunButton);
    ASSERT_EQ(dialogs_.popups.size(), 2u);
    EXPECT_EQ(dialogs_.popups[1].first, "\nPlease browse for references file to be processed.\n\n");
    ASSERT_TRUE(pagetest::typeFileName(left->inputReferences, "refs"));
    // Both refusals came before any program was started.
    EXPECT_EQ(pagetest::standinRunCount("trammelon"), 0);
    // The direct case searches the inputs and makes them the final files; the resized and
    // filtered files of earlier runs go.
    const char* stale[] = {"0274_PICK_MICROGRAPH_RESIZED", "0275_PICK_MICROGRAPH_FILTERED", "0271_PICK_REFERENCE_RESIZED",
                           "0272_PICK_REFERENCE_FILTERED"};
    // Results of earlier runs are imitated by planted names. Left in place, they would make later
    // steps believe in resized or filtered files that do not belong to this search.
    for (const char* key : stale) writeProjectFile(projectFile, key, "old");
    press(middle->findParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinAnswers("trammelon").back()[6], "mics,1");
    EXPECT_EQ(readProjectFile(projectFile, "0276_PICK_MICROGRAPH_FINAL"), "mics");
    EXPECT_EQ(readProjectFile(projectFile, "0273_PICK_REFERENCE_FINAL"), "refs");
    for (const char* key : stale) EXPECT_EQ(readProjectFile(projectFile, key), "") << key;
    EXPECT_EQ(shownTabs(), (std::vector<std::string>{"Input micrograph", "Correlation image"}));
    // A filter run without resizing: the resized files of an earlier run go.
    for (const char* key : stale) writeProjectFile(projectFile, key, "old");
    check(middle->filterMicrographsButton, true);
    press(middle->filterMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(readProjectFile(projectFile, "0274_PICK_MICROGRAPH_RESIZED"), "");
    EXPECT_EQ(readProjectFile(projectFile, "0271_PICK_REFERENCE_RESIZED"), "");
    EXPECT_EQ(readProjectFile(projectFile, "0275_PICK_MICROGRAPH_FILTERED"), "p_corr_lowpass_mic");
    // The final files and the name of the last run are taken out, so the next call finds nothing
    // from the runs above to fall back on.
    for (const char* key : {"0276_PICK_MICROGRAPH_FINAL", "0273_PICK_REFERENCE_FINAL"}) reduceProjectFile(projectFile, key);
    reduceProjectFile(projectFile, "PAGE_12_022_runButtonName");
    // "Find particles" with resizing before a resize run.
    check(middle->resizeMicrographsButton, true);
    // Called directly, because the button is inactive while a resize run is still due. The second
    // argument is false for a real run and true for a replay of stored results.
    KorvexCorrelationPickingRunAll(middle->findParticlesRunButton, false);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    // The message ends in a blank with no file name behind it, as no final micrograph is stored.
    EXPECT_EQ(dialogs_.alerts[0], "Error opening micrograph file ");
    dialogs_.alerts.clear();
    // The extraction without an ignore option: the warning, the peak height set, nothing run.
    right->extractGroup->activate();
    for (Fl_Check_Button* b : {right->extractParticlesOption_1, right->extractParticlesOption_2,
                               right->extractParticlesOption_3})
        b->value(0);
    press(right->extractParticlesButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "**WARNING: At least one of the \"Ignore particles\" options must be chosen.\n");
    EXPECT_TRUE(right->extractParticlesOption_1->value());
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 0);
    dialogs_.alerts.clear();

    // trammelon or lorvane failing: the label back, no entries, no rescaled peaks.
    middle->resizeMicrographsSummingParameterValue->value(2);
    check(middle->filterMicrographsButton, false);
    for (const char* control : {"ERROR: no micrographs\n", "EXIT: 2\n"}) {
        std::ofstream(".standin_trammelon.ctl") << control;
        press(middle->resizeMicrographsRunButton);
        EXPECT_STREQ(middle->resizeMicrographsRunButton->label(), "Run") << control;
        // The key was removed further up, so an empty value proves that the failed run stored no
        // entry.
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "") << control;
    }
    fs::remove(".standin_trammelon.ctl");
    press(middle->resizeMicrographsRunButton);
    // The successful resize run leaves its name in the key. The next loop uses it as the value a
    // failing search must not touch.
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "resizeMicrographs");
    // The peaks of the earlier direct search are dropped, otherwise the check for an empty key
    // below would meet the old name.
    reduceProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS");
    // trammelon succeeds in both rounds and only the rescaling after it fails. The search as a
    // whole must still count as failed: no run name, no peaks and no correlation view.
    for (const char* control : {"ERROR: broken\n", "EXIT: 2\n"}) {
        std::ofstream(".standin_lorvane.ctl") << control;
        press(middle->findParticlesRunButton);
        EXPECT_STREQ(middle->findParticlesRunButton->label(), "Find particles") << control;
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "resizeMicrographs") << control;
        EXPECT_EQ(readProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS"), "") << control;
        EXPECT_EQ(view(2), nullptr);
    }
    fs::remove(".standin_lorvane.ctl");
    // One start for each control text; the direct search earlier needed no rescaling.
    EXPECT_EQ(pagetest::standinRunCount("lorvane"), 2);
    EXPECT_FALSE(dialogs_.alerts.empty()) << "the runner told";
    dialogs_.alerts.clear();

    // A search whose correlation images or peaks are not named: the replay tells which.
    press(middle->findParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // Its peaks file a link to nothing: the replay names it and why.
    {
        const std::string plt = cutExtension(readProjectFile(projectFile, "0277_PICK_MICROGRAPH_FINAL_PEAKS")) + ".plt";
        ASSERT_TRUE(fs::is_regular_file(plt)) << plt;
        std::ifstream in(plt, std::ios::binary);
        // The bytes are kept to put the file back later. The extra parentheses around the first
        // iterator stop the line from being read as a function declaration.
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        fs::remove(plt);
        // The directory entry exists but leads nowhere, so the replay has to look at the target of
        // the link to report "missing".
        fs::create_symlink("kx_nothing_here", plt);
        EXPECT_FALSE(KorvexCorrelationPickingRunAll(middle->findParticlesRunButton, true));
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0], "Correlation peaks (plt) file not found:\n" + plt + ": missing");
        // The link must go before the file is written again. Opening it for writing would follow
        // the link and create kx_nothing_here instead.
        fs::remove(plt);
        std::ofstream(plt, std::ios::binary) << kept;
        dialogs_.alerts.clear();
        // ... and one the user may not read (another user's file)
        ASSERT_EQ(::chmod(plt.c_str(), 0), 0);
        {
            // A process that may override file permissions, as root does, would read the file in
            // spite of mode 0. The guard lasts for this block only, so the mode is set back
            // outside it.
            const permission_test::WithoutPermissionOverride asUser(true);
            EXPECT_FALSE(KorvexCorrelationPickingRunAll(middle->findParticlesRunButton, true));
        }
        // Restored before the alerts are checked, so a failing check does not leave an unreadable
        // file in the work directory.
        ASSERT_EQ(::chmod(plt.c_str(), 0644), 0);
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_EQ(dialogs_.alerts[0], "Correlation peaks (plt) file not found:\n" + plt + ": not readable");
        dialogs_.alerts.clear();
    }
    // The removals add up: the first round lacks only the peaks, the second lacks both keys, and
    // then the last alert must be the one about the image. Without a stored name the messages
    // carry no path.
    for (auto [key, message] : {std::pair{"0277_PICK_MICROGRAPH_FINAL_PEAKS", "Correlation peaks (plt) file not found"},
                                std::pair{"0246_PICK_CORRELATION_IMAGE", "Correlation image file not found"}}) {
        reduceProjectFile(projectFile, key);
        EXPECT_FALSE(KorvexCorrelationPickingRunAll(middle->findParticlesRunButton, true));
        ASSERT_FALSE(dialogs_.alerts.empty());
        EXPECT_EQ(dialogs_.alerts.back(), message);
    }
}

namespace {

// While a program of the page waits: the pressed button, now "Abort".
struct AbortWhenStarted {
    // The button that starts the run and turns into "Abort" while it lasts, followed by the
    // program to wait for and a note that the click was made.
    Fl_Button* running = nullptr;
    std::string program;
    bool pressed = false;
    // Static, because FLTK timeouts take a plain function and a data pointer; the object comes
    // back through `data`.
    static void tick(void* data) {
        auto* a = static_cast<AbortWhenStarted*>(data);
        // All three must hold before the click. The search starts trammelon first, and the button
        // reads "Abort" then too, so only the run count shows that the program meant has been
        // reached.
        if (childPID[12] == 0 || std::string(a->running->label()) != "Abort" ||
            pagetest::standinRunCount(a->program) == 0) {
            // Timeouts fire once, so the check arms itself again every 0.05 seconds until the
            // click is due. After the click it is not armed again.
            Fl::repeat_timeout(0.05, tick, data);
            return;
        }
        a->pressed = true;
        clickThroughWindow(a->running);
    }
};

}  // namespace

TEST_F(CorrelationPickingPage, AbortWhileLorvaneRuns) {
    files(2, 96);
    check(middle->filterMicrographsButton, false);
    check(middle->resizeMicrographsButton, true);
    // Resized micrographs make the search need a rescaling, which is what brings lorvane into
    // play.
    press(middle->resizeMicrographsRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // Keeps lorvane waiting long enough for the timer to find it running.
    std::ofstream(".standin_lorvane.ctl") << "WAIT: 60\n";
    AbortWhenStarted abort{middle->findParticlesRunButton, "lorvane"};
    // Armed before the press, because the press handles events until the run is over and the click
    // has to come from within it.
    Fl::add_timeout(0.05, AbortWhenStarted::tick, &abort);
    press(middle->findParticlesRunButton);
    // `abort` is a local object. A timeout still pending when the test ends would call tick with a
    // pointer to it.
    Fl::remove_timeout(AbortWhenStarted::tick, &abort);
    ASSERT_TRUE(abort.pressed);
    EXPECT_EQ(childPID[12], 0);
    EXPECT_STREQ(middle->findParticlesRunButton->label(), "Find particles");
    // The resize run had stored its name here. An abort empties the key, while a failing lorvane
    // leaves the earlier name standing.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_12_022_runButtonName"), "") << "the aborted run is not replayed";
    EXPECT_EQ(readProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS"), "");
    EXPECT_NE(panelText().find("P R O C E S S   A B O R T E D"), std::string::npos);
}
