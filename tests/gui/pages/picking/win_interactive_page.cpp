// The interactive-picking page in a window, against the kelvarn stand-in: clicks into the picking
// view cut out by "Run", marks in the gallery of the cut stack taken by "Extract good", "Use all",
// Load replaying both runs without a program, the refusals before a run, a failing kelvarn, and the
// hand-off that waits for the final extraction and then leads to page 13.
#include "../../shell/win_fixture.h"
#include "../common/open_counter.h"
#include "../common/type_name.h"
#include "../common/shell_wizard.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/picking/interactive_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include <FL/Fl_Text_Buffer.H>
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answers of a kelvarn run after the work-flow head.
std::vector<std::string> body(const std::vector<std::string>& answers) {
    return answers.size() > 3 ? std::vector<std::string>(answers.begin() + 3, answers.end()) : answers;
}

class InteractivePage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("interactive_page", "p", ".korvex_project_int");
        loadInteractiveAutoValues();
        window = new Fl_Double_Window(1540, 850, "interactive page");
        makePickParticlesInteractiveLeft(15, 55, 420, 430);
        makePickParticlesInteractiveMiddle(445, 55, 345, 430);
        panel = new KorvexOutput(15, 490, 775, 350);
        makePickParticlesInteractiveRight(800, 55, 720, 785);
        load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        window->end();
        outputDisplay[kInteractivePage] = panel;
        WizardChild = kInteractivePage;
        window->show();
        settle();
        left = pickParticlesInteractiveLeftBox;
        middle = pickParticlesInteractiveMiddleBox;
        right = pickParticlesInteractiveRightBox;
    }
    void TearDown() override {
        outputDisplay[kInteractivePage] = nullptr;
        WizardChild = 0;
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    // `count` micrographs of 96 x 96, particle size 20 in the header.
    void micrographs(const std::string& name, int count) {
        PairSpec s;
        s.width = s.height = 96;
        s.count = count;
        s.words = {{75, 20}};
        std::vector<double> v;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 96 * 96; ++i) v.push_back(0.01 * ((i * 7 + k) % 11));
        pair_fixture::writePair(name, s, v);
    }
    std::string panelText() {
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    void press(Fl_Widget* w) {
        clickThroughWindow(w);
        settle();
    }
    // The box size typed over the field's text, the field left with Tab.
    void typeBox(int size) {
        ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, std::to_string(size)));
        pressKey(window, FL_Tab);
        settle();
    }
    KorvexDisplay* view() { return right->inputDisplay; }
    // The view has loaded `loads` times and nothing is pending.
    bool loaded(int loads) {
        KorvexDisplay* d = view();
        return d != nullptr && waitFor([&] { return d->loads >= loads && !d->loadPending(); });
    }
    // A click at (px, py) of the picking view, through the window as a user clicks.
    void clickAt(int px, int py) {
        Scroll_Box* v = view()->pickingView;
        ASSERT_TRUE(clickTabsTo(v));
        wintest::clickAt(v, px, py);
        settle();
    }
    // A file name typed over what the field held, as a user types it.
    void typeInput(const std::string& name) {
        ASSERT_TRUE(pagetest::typeFileName(left->input, name)) << "the field shows \"" << left->input->text() << "\"";
    }
    // The view's location counter stepped there with its single arrows.
    void goTo(int location) {
        Fl_Counter* c = view()->locationCounter;
        for (int i = 0; i < 20 && c->value() != location; ++i) clickCounterArrow(c, c->value() < location);
        ASSERT_EQ(c->value(), location);
    }
    // Three picks on micrographs 1 and 2, the automatic box size, then the cut.
    void pickAndCut() {
        micrographs("mics", 2);
        typeInput("mics");
        ASSERT_TRUE(loaded(1));
        // Boxes of 24 keep the picks apart (the 200 at start would take the second click as
        // one on the first pick).
        ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, "24"));
        pressKey(window, FL_Tab);
        settle();
        clickAt(30, 30);
        clickAt(60, 40);
        goTo(2);
        ASSERT_TRUE(loaded(2));
        clickAt(50, 50);
        EXPECT_TRUE(middle->extractParticlesGroup->active()) << "a pick makes the cut possible";
        press(middle->automaticButton);   // the box for particle size 20: 24 again
        press(middle->extractParticlesRunButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    }
    // A click on the tile of shown location `loc`, as a user clicks it (the gallery's tab shown
    // first): true once the tile has told it from a double click and marked (or unmarked) the
    // image, or the gallery said why not.
    bool clickTile(KorvexGallery* g, int loc) {
        for (KorvexGallery::data* d : g->tiles)
            if (d->location == loc) {
                if (!clickTabsTo(d->patch)) return false;
                const std::vector<int> before = g->markedLocations;
                const std::size_t alerts = dialogs_.alerts.size();
                clickThroughWindow(d->patch);
                return waitFor([&] { return g->markedLocations != before || dialogs_.alerts.size() != alerts; }, 2);
            }
        return false;
    }
    KorvexGallery* gallery(Fl_Group* tab) {
        return tab->children() == 1 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    // The bar's Load pressed as a user presses it on the shown page: the page, shown by a wizard
    // at its place, binds the button; true when the print-out says the results were loaded.
    bool pressLoad() {
        auto* shown = new Fl_Wizard(0, 0, 5, 5);
        for (int p = 0; p <= kInteractivePage; ++p) (new Fl_Group(0, 0, 5, 5))->end();
        shown->end();
        shown->value(shown->child(kInteractivePage));
        Fl_Wizard* was = iWizard;
        iWizard = shown;
        Fl_Button* barLoad = loadButton;
        loadButton = load;
        middle->hide();
        middle->show();   // the page's show binds the Load button
        iWizard = was;
        delete shown;
        panel->buffer()->text("");
        clickThroughWindow(load);
        settle();
        loadButton = barLoad;
        return panelText().find("Successfully loaded previous results.") != std::string::npos;
    }
    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    Fl_Button* load = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexPickParticlesInteractiveLeft* left = nullptr;
    KorvexPickParticlesInteractiveMiddle* middle = nullptr;
    KorvexPickParticlesInteractiveRight* right = nullptr;
};

}  // namespace

TEST_F(InteractivePage, PicksCutMarksExtractGoodAndLoadReplaysWithoutKelvarn) {
    pickAndCut();
    EXPECT_EQ(middle->boxSizeBox->value(), 24) << "the default box of particle size 20";
    auto cut = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(body(cut[0]), (std::vector<std::string>{"MODE: CUT_IMAGES", "PICKING: INTERACTIVE_PICKING",
                                                      "INPUT_FILE: mics", "PEAKS_FILE: p_int_picks.plt",
                                                      "BOX_SIZE: 24,24"}));
    // The picks of both micrographs: the first's written on the change of location, the second's
    // before the run (new picks go at the end).
    EXPECT_EQ(slurp("p_int_picks.plt"), formatPickLine(30, 30, 1) + "\n" + formatPickLine(40, 60, 1) + "\n" +
                                          formatPickLine(50, 50, 2) + "\n");
    const std::string all = readProjectFile(projectFile, "0289_PICK_INTERACTIVE_PARTICLES_ALL");
    EXPECT_EQ(left->outputPicked->text(), all);
    KorvexGallery* g = gallery(right->extractedParticlesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->file.imageCount, 3);
    EXPECT_TRUE(g->markingEnabled);
    EXPECT_EQ(right->displayTabs->value(), right->extractedParticlesTab);
    EXPECT_TRUE(middle->markParticlesGroup->active());
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_09_005_runButtonName"), "extractParticlesRun");

    // "Extract good" with the second image marked bad: the marked list, then the final stack.
    ASSERT_TRUE(clickTile(g, 2));
    EXPECT_EQ(g->markedLocations, std::vector<int>{2});
    press(middle->extractMicrographsButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(slurp("p_int_marked.plt"), "2\n");
    auto runs = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(body(runs[1]), (std::vector<std::string>{"MODE: EXTRACT_IMAGES", "PICKING: INTERACTIVE_PICKING",
                                                       "INPUT_FILE: " + all, "SELECTION: PLT_LOCATIONS",
                                                       "LIST_MODE: EXCLUDE", "LIST_FILE: p_int_marked.plt"}));
    const std::string final = readProjectFile(projectFile, "0290_PICK_INTERACTIVE_PARTICLES_FINAL");
    EXPECT_EQ(left->outputFinal->text(), final);
    EXPECT_EQ(readProjectFile(projectFile, "0294_LAST_PARTICLES_PICKED"), final);
    ASSERT_NE(gallery(right->finalParticlesTab), nullptr);
    EXPECT_EQ(gallery(right->finalParticlesTab)->file.imageCount, 2);
    EXPECT_EQ(right->displayTabs->value(), right->finalParticlesTab);
    EXPECT_EQ(pagetest::pageLines(projectFile, kInteractivePage).size(), 6u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_09_005_runButtonName"), "extractFinalParticlesRun");

    // Load: the values and both stacks back, kelvarn not started.
    typeBox(100);
    press(middle->selectGoodMicrographsButton);
    ASSERT_TRUE(middle->selectGoodMicrographsButton->value());
    emptyTab(right->finalParticlesTab);
    ASSERT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(middle->boxSizeBox->value(), 24);
    EXPECT_TRUE(middle->selectBadMicrographsButton->value());
    EXPECT_EQ(left->input->text(), "mics");
    EXPECT_NE(gallery(right->extractedParticlesTab), nullptr);
    EXPECT_NE(gallery(right->finalParticlesTab), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 2);
}

// The cut's show (a Load's replay too) reads the key of the cut stack once.
TEST_F(InteractivePage, TheReplayedCutReadsItsStackKeyOnce) {
    pickAndCut();
    ASSERT_NE(gallery(right->extractedParticlesTab), nullptr);
    gl_test::OpenCounter counter(projectFile);
    ASSERT_TRUE(counter.watching());
    ASSERT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_NE(gallery(right->extractedParticlesTab), nullptr);
    // The whole Load opens the file five times: its check that the file is there to read, the
    // restore, the replay, the show reading the stack's key once, the check of the pairs the
    // page's entries name.
    EXPECT_EQ(counter.opens(), 5);
}

TEST_F(InteractivePage, UseAllAndMarkGoodKeepWhatTheyName) {
    pickAndCut();
    press(middle->useAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    auto runs = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(body(runs[1]).back(), "SELECTION: USE_ALL");
    EXPECT_EQ(gallery(right->finalParticlesTab)->file.imageCount, 3);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_09_005_runButtonName"), "useAllFinalParticlesRun");
    // "Mark good particles": only the marked images are kept.
    press(middle->selectGoodMicrographsButton);
    ASSERT_TRUE(middle->selectGoodMicrographsButton->value());
    KorvexGallery* extracted = gallery(right->extractedParticlesTab);
    ASSERT_TRUE(extracted->markedLocations.empty());
    ASSERT_TRUE(clickTile(extracted, 3));
    ASSERT_TRUE(clickTile(extracted, 1));
    press(middle->extractMicrographsButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(slurp("p_int_marked.plt"), "1\n3\n");
    EXPECT_EQ(body(pagetest::standinAnswers("kelvarn", true)[2])[4], "LIST_MODE: EXTRACT");
    EXPECT_EQ(gallery(right->finalParticlesTab)->file.imageCount, 2);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_09_004_selectGoodMicrographsButton"), "1");
}

TEST_F(InteractivePage, RefusalsBeforeARunAndAFailingKelvarn) {
    // Without picks the cut's button is off: its run's own checks, called as the button would.
    EXPECT_FALSE(middle->extractParticlesGroup->active());
    Fl_Button* cut = middle->extractParticlesRunButton;
    cut->do_callback(cut, cut->user_data());
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for micrograph file to be processed.\n\n");
    typeInput("gone");
    EXPECT_FALSE(middle->extractParticlesGroup->active());
    cut->do_callback(cut, cut->user_data());
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "\nMicrograph gone\nfile does not exist.\n\n");
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 0);
    dialogs_.alerts.clear();

    pickAndCut();
    press(middle->extractMicrographsButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "No particles selected for extraction.\n");
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 1);
    EXPECT_FALSE(fs::exists("p_int_marked.plt"));

    // kelvarn fails the final run: the page's keys go, no final stack is shown.
    dialogs_.alerts.clear();
    std::ofstream(".standin_kelvarn.ctl") << "EXIT: 3\n";
    press(middle->useAllButton);
    EXPECT_TRUE(pagetest::pageLines(projectFile, kInteractivePage).empty());
    EXPECT_EQ(right->finalParticlesTab->children(), 0);
    EXPECT_STREQ(middle->useAllButton->label(), "Use all");
    EXPECT_NE(wizardCtrlFunction, middle->wizardBox);
}

TEST_F(InteractivePage, LeavingWaitsForTheFinalRunThenNextLeadsToPageThirteen) {
    const pagetest::ShellWizard shell;
    settle();
    pickAndCut();
    shell.next->take_focus();
    EXPECT_EQ(WizardCtrl(10), 0);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), kFlowChartNotCompleted);
    EXPECT_EQ(WizardChild, kInteractivePage);
    dialogs_.alerts.clear();
    press(middle->useAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(wizardCtrlFunction, middle->wizardBox);
    shell.next->take_focus();
    EXPECT_EQ(WizardCtrl(10), 1);
    EXPECT_EQ(WizardChild, 13);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
}

TEST_F(InteractivePage, AtHalfZoomAClickAddsAPickAndASecondRemovesIt) {
    micrographs("mics", 1);
    typeInput("mics");
    ASSERT_TRUE(loaded(1));
    EXPECT_FALSE(middle->extractParticlesGroup->active()) << "no pick yet";
    typeBox(64);
    ASSERT_TRUE(slideTo(view()->zoomSlider, 0.5)) << view()->zoomSlider->value();
    Scroll_Box* v = view()->pickingView;
    clickAt(20, 20);
    ASSERT_EQ(v->data->picks.x.size(), 1u);
    EXPECT_EQ(v->data->picks.x[0], 40) << "view pixels are halves of image pixels";
    EXPECT_EQ(v->data->picks.y[0], 40);
    EXPECT_TRUE(middle->extractParticlesGroup->active());
    clickAt(30, 26);   // inside the 64-pixel box (32 view pixels) of the pick
    EXPECT_TRUE(v->data->picks.x.empty());
    EXPECT_FALSE(middle->extractParticlesGroup->active());
}

TEST_F(InteractivePage, HidingThePageWritesTheShownPicks) {
    micrographs("mics", 2);
    typeInput("mics");
    ASSERT_TRUE(loaded(1));
    clickAt(10, 20);
    EXPECT_FALSE(fs::exists("p_int_picks.plt"));
    right->hide();
    EXPECT_EQ(slurp("p_int_picks.plt"), formatPickLine(20, 10, 1) + "\n");
    right->show();
}

TEST_F(InteractivePage, ANewNameKeepsTheShownPicksAndANameOfNothingEmptiesTheView) {
    micrographs("mics", 2);
    micrographs("other", 1);
    typeInput("mics");
    ASSERT_TRUE(loaded(1));
    clickAt(10, 20);
    // Typing the other name asks what becomes of the picks of mics; "Back to the picked file"
    // names mics again.
    ASSERT_TRUE(typeOver(window, left->input->input, "other"));
    settle();
    EXPECT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(left->input->text(), "mics");
    EXPECT_EQ(slurp("p_int_picks.plt"), formatPickLine(20, 10, 1) + "\n") << "the picks of mics are not lost";
    ASSERT_TRUE(loaded(1));
    EXPECT_EQ(view()->pickingView->data->picks.x.size(), 1u);
    typeInput("gone");
    EXPECT_EQ(view(), nullptr) << "no micrograph of that name: nothing is shown";
    EXPECT_EQ(right->inputMicrographTab->children(), 0);
}

TEST_F(InteractivePage, LoadLeavesThePicksFileAsItWasAndAClickKeepsEveryLineItDoesNotOwn) {
    pickAndCut();
    // Lines a user or another program left: real and huge coordinates, NaN, notes, locations below 1,
    // a CRLF end, the picks out of order.
    const std::string kept = "100.7 50.2 1\n  1e10 5 1\nnan 7 1\n# my note 1\n" + formatPickLine(5, 6, 0) +
                             "\n7 8 -1\r\n" + formatPickLine(51, 51, 2) + "\n" + formatPickLine(41, 61, 1) + "\n" +
                             formatPickLine(31, 31, 1) + "\n";
    writeText("p_int_picks.plt", kept);
    ASSERT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(slurp("p_int_picks.plt"), kept) << "Load only shows the picks";
    ASSERT_TRUE(loaded(1));
    EXPECT_EQ(view()->pickingView->data->picks.x, (std::vector<int>{50, 61, 31})) << "100.7 and 50.2 rounded, "
                                                                                     "1e10 and NaN not picks";
    right->hide();
    EXPECT_EQ(slurp("p_int_picks.plt"), kept) << "leaving the page without a click writes nothing";
    right->show();
    // The replay shows the cut stack: back to the micrograph's tab for a click.
    showTab(right->displayTabs, right->inputMicrographTab);
    ASSERT_TRUE(loaded(1));
    clickAt(10, 80);
    right->hide();
    EXPECT_EQ(slurp("p_int_picks.plt"), kept + formatPickLine(80, 10, 1) + "\n");
    right->show();
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

// A named pipe or a folder at the coordinates file's name: the Load names it with the reason in
// one alert and reports the failure, and it is left as it was (nothing waits on it, nothing
// replaces it).
TEST_F(InteractivePage, ALoadOverACoordinatesFileItCannotReadNamesItAndFails) {
    pickAndCut();
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        fs::remove_all("p_int_picks.plt");
        if (std::string(kind) == "fifo") ASSERT_EQ(::mkfifo("p_int_picks.plt", 0644), 0);
        else fs::create_directory("p_int_picks.plt");
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad());
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find("p_int_picks.plt: not a regular file"), std::string::npos)
            << dialogs_.alerts[0];
        right->hide();
        right->show();
        EXPECT_EQ(fs::status("p_int_picks.plt").type(),
                  std::string(kind) == "fifo" ? fs::file_type::fifo : fs::file_type::directory);
    }
    fs::remove_all("p_int_picks.plt");
}

TEST_F(InteractivePage, PicksStayWithTheMicrographFileTheyWereMadeOn) {
    pickAndCut();
    micrographs("one", 1);
    const std::string made = slurp("p_int_picks.plt");
    // Back to the picked file: the field names mics again, its picks untouched.
    ASSERT_TRUE(typeOver(window, left->input->input, "one"));
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_NE(dialogs_.questions[0].message.find("the micrographs mics"), std::string::npos)
        << dialogs_.questions[0].message;
    EXPECT_EQ(left->input->text(), "mics");
    EXPECT_EQ(slurp("p_int_picks.plt"), made);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 1);

    // An empty list: the picks of mics kept aside, none shown on one; the cut takes one's own.
    dialogs_.answers = {1};
    ASSERT_TRUE(typeOver(window, left->input->input, "one"));
    ASSERT_EQ(dialogs_.questions.size(), 2u);
    EXPECT_EQ(left->input->text(), "one");
    EXPECT_EQ(slurp("p_int_picks_mics.plt"), made);
    ASSERT_TRUE(loaded(1));
    EXPECT_TRUE(view()->pickingView->data->picks.x.empty());
    clickAt(40, 40);
    click(middle->extractParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    EXPECT_EQ(slurp("p_int_picks.plt"), formatPickLine(40, 40, 1) + "\n");
    EXPECT_EQ(readProjectFile(projectFile, kInteractivePicksMicrographKey), "one");
    ASSERT_NE(gallery(right->extractedParticlesTab), nullptr);
    EXPECT_EQ(gallery(right->extractedParticlesTab)->file.imageCount, 1);
}

TEST_F(InteractivePage, ACutLeavesOutWithAWarningThePicksOfLocationsTheMicrographsLack) {
    // A coordinates file of no recorded micrograph file, with a pick on a second location.
    micrographs("one", 1);
    const std::string picks = formatPickLine(31, 31, 1) + "\n" + formatPickLine(51, 51, 2) + "\n";
    writeText("p_int_picks.plt", picks);
    ASSERT_TRUE(typeOver(window, left->input->input, "one"));
    ASSERT_TRUE(loaded(1));
    click(middle->extractParticlesRunButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << panelText();
    EXPECT_NE(dialogs_.alerts[0].find("1 pick on locations past the 1 of the micrographs one"), std::string::npos)
        << dialogs_.alerts[0];
    auto cut = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(body(cut[0])[3], "PEAKS_FILE: p_int_picks_in_range.plt");
    EXPECT_EQ(slurp("p_int_picks_in_range.plt"), formatPickLine(31, 31, 1) + "\n");
    EXPECT_EQ(slurp("p_int_picks.plt"), picks) << "the user's file is kept whole";
    ASSERT_NE(gallery(right->extractedParticlesTab), nullptr);
    EXPECT_EQ(gallery(right->extractedParticlesTab)->file.imageCount, 1);
}

// The box size retyped and Run pressed at once, without Tab: the allowed size the field's check
// sets is the one kelvarn is given, the stack is cut at and the page stores.
TEST_F(InteractivePage, RunRightAfterTypingTheBoxSizeCutsAtTheCheckedSize) {
    micrographs("mics", 1);
    typeInput("mics");
    press(middle->automaticButton);
    ASSERT_TRUE(loaded(1));
    clickAt(40, 40);
    ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, "62"));
    clickThroughWindow(middle->extractParticlesRunButton);
    ASSERT_TRUE(waitFor([&] { return pagetest::standinRunCount("kelvarn") == 1 && gallery(right->extractedParticlesTab); }));
    settle();
    auto cut = pagetest::standinAnswers("kelvarn", true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(body(cut[0]).back(), "BOX_SIZE: 60,60");
    EXPECT_EQ(gallery(right->extractedParticlesTab)->file.width, 60);
    EXPECT_EQ(middle->boxSizeBox->value(), 60);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_NE(dialogs_.popups[0].first.find("62"), std::string::npos) << dialogs_.popups[0].first;
    // No check is left to change the field a moment later.
    EXPECT_FALSE(Fl::has_timeout(Scroll_Box::delayedAction, view()->pickingView));
    const std::vector<std::string> lines = pagetest::pageLines(projectFile, kInteractivePage);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("boxSizeBox") != std::string::npos &&
                                                             l.find("60") != std::string::npos; }),
              lines.end());
}

// A click stores the pressed image pixel, 0-based as every other coordinates file of the suite,
// and kelvarn's box is centred on it: at zoom 1 and at zoom 0.5 the cut particle is the crop of
// the micrograph about the pixel under the pointer.
TEST_F(InteractivePage, AClickStoresThePressedPixelAndTheCutIsCentredOnIt) {
    constexpr int kWidth = 256, kHeight = 128, kBox = 24;
    PairSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.words = {{75, 20}};
    std::vector<double> v;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column) v.push_back(row * kWidth + column);
    pair_fixture::writePair("mics", s, v);
    typeInput("mics");
    ASSERT_TRUE(loaded(1));
    ASSERT_EQ(view()->pickingView->zoom, 1.0);
    Scroll_Box* box = view()->pickingView;
    // A press and release at a pixel of the picture, handed to the window as the server does.
    const auto clickOn = [&](int px, int py) {
        Fl::e_x = box->x() + px;
        Fl::e_y = box->y() + py;
        Fl::e_x_root = Fl::e_x + window->x_root();
        Fl::e_y_root = Fl::e_y + window->y_root();
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        Fl::e_clicks = 0;
        Fl::e_state = FL_BUTTON1;
        Fl::handle(FL_PUSH, window);
        Fl::e_state = 0;
        Fl::handle(FL_RELEASE, window);
        settle();
    };
    clickOn(200, 60);
    ASSERT_TRUE(slideTo(view()->zoomSlider, 0.5)) << view()->zoomSlider->value();
    settle();
    clickOn(25, 20);   // image pixel (50, 40)
    const std::vector<std::pair<int, int>> clicked = {{200, 60}, {50, 40}};   // column, row
    ASSERT_EQ(box->data->picks.x, (std::vector<int>{200, 50}));
    ASSERT_EQ(box->data->picks.y, (std::vector<int>{60, 40}));

    // The shown boxes are centred on the clicks.
    const ShownPick shown = shownPick(box->data->picks.x[1], box->data->picks.y[1], kBox, 0.5, box->data->file);
    EXPECT_EQ(shown.x, 25);
    EXPECT_EQ(shown.y, 20);

    typeBox(kBox);
    click(middle->extractParticlesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    EXPECT_EQ(slurp("p_int_picks.plt"), formatPickLine(60, 200, 1) + "\n" + formatPickLine(40, 50, 1) + "\n");
    const std::string all = readProjectFile(projectFile, "0289_PICK_INTERACTIVE_PARTICLES_ALL");
    const std::string bytes = slurp(all + ".img");
    ASSERT_EQ(bytes.size(), 2u * kBox * kBox * 4);
    for (std::size_t k = 0; k < clicked.size(); ++k) {
        const auto [column, row] = clicked[k];
        int wrong = 0;
        for (int i = 0; i < kBox; ++i)
            for (int j = 0; j < kBox; ++j) {
                float got = 0;
                std::memcpy(&got, bytes.data() + ((k * kBox + i) * kBox + j) * 4, 4);
                const int r = row - kBox / 2 + i, c = column - kBox / 2 + j;
                if (got != static_cast<float>(r * kWidth + c)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "the cut about the click at column " << column << ", row " << row;
    }
}
