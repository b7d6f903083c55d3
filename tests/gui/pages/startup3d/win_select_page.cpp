// The class-average selection page's panes in a window, with presses that run the darmesk
// stand-in of the build root: the beta angles of a self search on the gallery, marks carried
// through the marks file, the sorted tab's click message, "Run all" stopped by a failed sort and
// darmesk's failures; then the window of required header values.
#include "../../shell/win_fixture.h"
#include "../common/pane_window.h"
#include "../common/number_typos.h"
#include "../../viewers/pair_fixture.h"
#include "startup3d_fixture.h"

#include "pages/common/page_load.h"
#include "pages/volumes/required_header_window.h"
#include "pages/startup3d/select_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;
using namespace startup3d_test;

class SelectPageTest : public pagetest::PaneWindowTest {
protected:
    SelectPageTest() : PaneWindowTest(15) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("select_page", "run", ".korvex_project_abcdefghij");
        loadDarmeskAutoValues();
        window = new Fl_Double_Window(1530, 850, "selection page");
        make3DReconstructionExtractLeft(15, 55, 640, 380);
        make3DReconstructionExtractMiddle(665, 55, 280, 785);
        make3DReconstructionExtractRight(955, 55, 565, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        showWindow();
        left = threeDReconstructionExtractLeftBox;
        middle = threeDReconstructionExtractMiddleBox;
        right = threeDReconstructionExtractRightBox;
    }
    void TearDown() override {
        PaneWindowTest::TearDown();
        darmeskAutoValues = AutoValuesRecord{};
    }
    void radio(Fl_Round_Button* b) {
        clickThroughWindow(b);
        EXPECT_TRUE(b->value()) << b->label();
    }
    // A check button clicked as a user does when it does not show `on` yet (the page may refuse
    // the change).
    void check(Fl_Button* b, bool on) {
        if ((b->value() != 0) != on) clickThroughWindow(b);
    }
    void sortSwitch(bool on) { check(middle->sortExtractClassAveragesButton, on); }
    KorvexGallery* gallery(Fl_Group* tab) {
        KorvexGallery* g = selectTabGallery(tab);
        if (g) waitFor([g] { return g->ready && !g->tiles.empty(); });
        return g;
    }
    // A click on the tile of `location` as a user clicks it: the gallery's tab clicked first when
    // another one is shown, then the tile through the window. A tile takes a click once the time of
    // a double click has passed: its mark or its alert is waited for (nothing comes where the page
    // takes no marks).
    void click(KorvexGallery* g, int location) {
        Fl_Widget* tab = g;
        while (tab && tab->parent() != right->galleryTabs) tab = tab->parent();
        ASSERT_NE(tab, nullptr);
        if (right->galleryTabs->value() != tab) {
            ASSERT_TRUE(clickTab(right->galleryTabs, tab));
        }
        settle();
        for (auto* t : g->tiles)
            if (t->location == location) {
                const std::vector<int> marks = g->markedLocations;
                const std::size_t alerts = dialogs_.alerts.size();
                ASSERT_TRUE(t->patch->visible_r());
                clickThroughWindow(t->patch);
                waitFor([&] { return g->markedLocations != marks || dialogs_.alerts.size() != alerts; }, 0.6);
                return;
            }
        ADD_FAILURE() << "no tile at " << location;
    }
    bool press(Fl_Button* b) {
        clickThroughWindow(b);
        return std::string(b->label()) != "Abort";
    }

    // A press of the bottom bar's Load button as the page binds it when shown.
    void pressLoad() {
        Fl_Group* current = Fl_Group::current();
        Fl_Group::current(nullptr);
        Fl_Button bar(0, 0, 10, 10, "Load");
        Fl_Group::current(current);
        window->add(bar);   // on top of the panes: the click reaches it
        Fl_Button* barLoad = loadButton;
        loadButton = &bar;
        bindPageLoad(selectPageLoad());
        clickThroughWindow(&bar);
        window->remove(bar);
        loadButton = barLoad;
    }

    Korvex3DReconstructionExtractLeft* left = nullptr;
    Korvex3DReconstructionExtractMiddle* middle = nullptr;
    Korvex3DReconstructionExtractRight* right = nullptr;
};

}  // namespace

// The first and the last location of the range to extract take a typed text only when the whole
// of it is one whole number: a typo is refused by the field's name when the field is left, and the
// location stays the last good one.
TEST_F(SelectPageTest, ATypoInTheRangeIsRefusedAndTheLastGoodValueStays) {
    Fl_Value_Input* first = middle->extractRangeMin;
    Fl_Value_Input* last = middle->extractRangeMax;
    expectTyposRefused({window, &first->input, [first] { return first->value(); },
                        [first, last](double v) {
                            first->value(v);
                            last->value(9);
                        },
                        "First input location"},
                       dialogs_, 3, "5", 5);
    expectTyposRefused({window, &last->input, [last] { return last->value(); },
                        [first, last](double v) {
                            first->value(1);
                            last->value(v);
                        },
                        "Last input location"},
                       dialogs_, 7, "8", 8);
}

TEST_F(SelectPageTest, SelfSearchShowsTheBetaAnglesItWrote) {
    makeClassAverages("cls", 6, {{60, 1}, {123, pair_fixture::realBits(2.5f)}});
    left->outputExtraction->text("cls");
    KorvexGallery* g = gallery(right->classAveragesTab);
    ASSERT_NE(g, nullptr);
    check(middle->angularReconstitutionSelfSearch, true);
    EXPECT_FALSE(middle->sortExtractClassAveragesRunButton->active());
    ASSERT_TRUE(press(middle->selfSearchRunButton));
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
    EXPECT_EQ(lastAnswers(), (std::vector<std::string>{"GUI_MODE", "run", projectFile, "AR_SELF_SEARCH", "cls", "1"}));
    EXPECT_STREQ(middle->selfSearchRunButton->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_15_020_runButtonName"), "selfSearch");
    EXPECT_TRUE(middle->sortExtractClassAveragesRunButton->active());
    g = gallery(right->classAveragesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->showBeta);
    // Each tile's yellow label is its beta angle, spread over 0 to 90 by location.
    settle();
    std::vector<std::string> betas;
    const std::function<void(Fl_Group*)> collect = [&](Fl_Group* group) {
        for (int i = 0; i < group->children(); ++i) {
            Fl_Widget* w = group->child(i);
            if (auto* inner = w->as_group()) collect(inner);
            else if (w->labelcolor() == FL_YELLOW && w->label()) betas.emplace_back(w->label());
        }
    };
    collect(g->tileArea);
    EXPECT_EQ(betas, (std::vector<std::string>{"0", "18", "36", "54", "72", "90"}));
    if (const char* shots = std::getenv("KX_SHOTS")) {
        waitDrawn(window);
        writeWindowPicture(window, std::string(shots) + "/page15_beta.ppm");
    }
}

// A name with "!" (a comment in the project file) typed as the input and the self search clicked:
// darmesk runs, the dump refuses with the alert naming the field, nothing of the page is stored and
// the run ends as a failed one (no beta angles shown, the sort not offered).
TEST_F(SelectPageTest, ATextALoadCouldNotGiveBackIsNotStoredAndFailsTheRun) {
    makeClassAverages("run!cls", 6, {{60, 1}, {123, pair_fixture::realBits(2.5f)}});
    ASSERT_TRUE(typeOver(window, left->outputExtraction->input, "run!cls"));
    ASSERT_EQ(left->outputExtraction->text(), "run!cls");
    wintest::click(middle->angularReconstitutionSelfSearch);
    settle();
    ASSERT_TRUE(middle->angularReconstitutionSelfSearch->value());
    dialogs_.alerts.clear();
    mouseAt(middle->selfSearchRunButton, FL_PUSH);
    mouseAt(middle->selfSearchRunButton, FL_RELEASE);
    settle();
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), 1);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("The value of the field outputExtraction cannot be stored"), std::string::npos)
        << dialogs_.alerts[0];
    EXPECT_TRUE(pagetest::pageLines(projectFile, 15).empty());
    EXPECT_STREQ(middle->selfSearchRunButton->label(), "Run");
    EXPECT_FALSE(middle->sortExtractClassAveragesRunButton->active());
}

TEST_F(SelectPageTest, MarksGoThroughTheMarksFile) {
    makeClassAverages("cls", 14);
    left->outputExtraction->text("cls");
    sortSwitch(false);
    EXPECT_TRUE(middle->selectClassAveragesButton->active());   // no sort: the selection may run at once
    radio(middle->extractInteractivelyButton);
    KorvexGallery* g = gallery(right->classAveragesTab);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->markingEnabled);
    for (int loc : {7, 3, 12}) click(g, loc);
    EXPECT_EQ(g->markedLocations, (std::vector<int>{7, 3, 12})) << g->tiles.size() << " " << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    radio(middle->useAllButton);
    EXPECT_EQ(slurp("cls.plt"), "3\n7\n12\n");
    EXPECT_FALSE(g->markingEnabled);
    EXPECT_TRUE(g->markedLocations.empty());
    radio(middle->extractInteractivelyButton);
    g = gallery(right->classAveragesTab);
    EXPECT_EQ(g->markedLocations, (std::vector<int>{3, 7, 12}));

    // The extraction of the marks: darmesk reads them from the marks file it is given.
    ASSERT_TRUE(press(middle->selectClassAveragesButton));
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
    const auto a = lastAnswers();
    ASSERT_GE(a.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(a.begin() + 3, a.end()),
              (std::vector<std::string>{"START_EXTRACT", "cls", "PLT_FILE", "cls.plt"}));
    EXPECT_EQ(readProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "run_2d_extract_classums");
    EXPECT_EQ(readProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP"), "cls");
    EXPECT_EQ(right->galleryTabs->value(), right->selectedClassAveragesTab);
    KorvexGallery* selected = gallery(right->selectedClassAveragesTab);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->file.imageCount, 3);

    // Load replays the chain without darmesk: the marks come back; it writes no key (0427, set
    // since by someone else, stays).
    const int runs = pagetest::standinRunCount("darmesk");
    writeProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP", "x");
    radio(middle->useAllButton);
    pressLoad();
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), runs);
    EXPECT_TRUE(middle->extractInteractivelyButton->value());
    EXPECT_EQ(readProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP"), "x");
    char* out = panel->buffer()->text();
    EXPECT_NE(std::string(out).find("Successfully loaded previous results."), std::string::npos);
    std::free(out);

    // The class averages' data file holding none of its images: the gallery names the pair, the
    // page does not name it again, and the Load fails.
    std::filesystem::resize_file("cls.img", 0);
    dialogs_.alerts.clear();
    panel->buffer()->text("");
    pressLoad();
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file cls.img holds 0 of the 14 images", 0), 0u)
        << dialogs_.alerts[0];
    out = panel->buffer()->text();
    EXPECT_NE(std::string(out).find("Loading old results failed."), std::string::npos);
    std::free(out);
}

TEST_F(SelectPageTest, SortedClassAveragesTakeTheMarks) {
    makeClassAverages("cls", 10);
    left->outputExtraction->text("cls");
    radio(middle->extractInteractivelyButton);
    // Only "Number of class members" at 0.9.
    for (int i : {0, 2}) {
        check(middle->sortCriterion[i], false);
    }
    ASSERT_TRUE(typeOver(window, &middle->sortValue[1]->input, "0.9"));
    ASSERT_TRUE(press(middle->sortExtractClassAveragesRunButton));
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
    const auto a = lastAnswers();
    EXPECT_EQ(std::vector<std::string>(a.begin() + 3, a.end()),
              (std::vector<std::string>{"START_SORT", "cls", "NO", "YES", "0.9", "NO"}));
    EXPECT_EQ(left->sortedClassAveragesFile->text(), "run_2d_start_sort_classums");
    EXPECT_EQ(right->galleryTabs->value(), right->sortedClassAveragesTab);
    EXPECT_TRUE(middle->selectClassAveragesButton->active());
    KorvexGallery* classes = gallery(right->classAveragesTab);
    KorvexGallery* sorted = gallery(right->sortedClassAveragesTab);
    ASSERT_TRUE(classes && sorted);
    EXPECT_TRUE(sorted->markingEnabled);
    dialogs_.alerts.clear();
    click(classes, 2);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"Please use the 'Sorted class average' tab to select class averages"}));
    EXPECT_TRUE(classes->markedLocations.empty());
    click(sorted, 1);
    click(sorted, 4);
    // The extraction takes the sorted file and its own marks file; a second sort deletes that file.
    ASSERT_TRUE(press(middle->selectClassAveragesButton));
    const auto e = lastAnswers();
    EXPECT_EQ(std::vector<std::string>(e.begin() + 3, e.end()),
              (std::vector<std::string>{"START_EXTRACT", "run_2d_start_sort_classums", "PLT_FILE",
                                        "run_2d_start_sort_classums.plt"}));
    EXPECT_EQ(slurp("run_2d_start_sort_classums.plt"), "1\n4\n");
    // Load replays the sort and the extraction without darmesk and marks the sorted tiles again.
    const int runs = pagetest::standinRunCount("darmesk");
    pressLoad();
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), runs);
    EXPECT_TRUE(fs::exists("run_2d_start_sort_classums.plt"));   // a replay keeps the marks file
    sorted = gallery(right->sortedClassAveragesTab);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->markedLocations, (std::vector<int>{1, 4}));
    EXPECT_EQ(right->galleryTabs->value(), right->selectedClassAveragesTab);
    ASSERT_TRUE(press(middle->sortExtractClassAveragesRunButton));
    EXPECT_FALSE(fs::exists("run_2d_start_sort_classums.plt"));
    // With "Use all", clicks on either gallery do nothing.
    radio(middle->useAllButton);
    dialogs_.alerts.clear();
    click(gallery(right->classAveragesTab), 1);
    click(gallery(right->sortedClassAveragesTab), 1);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(SelectPageTest, RunAllStopsAtAFailedSortAndFailuresStoreNothing) {
    makeClassAverages("cls", 8);
    left->outputExtraction->text("cls");
    std::ofstream(".standin_darmesk.ctl") << "ERROR: no sort today\n";
    ASSERT_TRUE(press(middle->extractRunAllButton));
    EXPECT_STREQ(middle->extractRunAllButton->label(), "Run all");
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), 1);   // the sort only: no extraction started
    EXPECT_EQ(lastAnswers()[3], "START_SORT");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_15_020_runButtonName"), "");
    ASSERT_FALSE(dialogs_.alerts.empty());   // the runner's alert of darmesk's error
    // The hand-over of a how-to-continue choice sets input 0, the class averages.
    writeProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP", "cls");
    left->outputExtraction->text("");
    loadKorvexOption(15, {"Korvex3DReconstructionStartUp", "0427_CLASSUMS_3D_STARTUP"});
    EXPECT_EQ(left->outputExtraction->text(), "cls");
    // An exit status alone fails the run too.
    std::ofstream(".standin_darmesk.ctl") << "EXIT: 2\n";
    dialogs_.alerts.clear();
    ASSERT_TRUE(press(middle->sortExtractClassAveragesRunButton));
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_STREQ(middle->sortExtractClassAveragesRunButton->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_15_020_runButtonName"), "");
    // A self search without an input: the pop-up, nothing started.
    fs::remove(".standin_darmesk.ctl");
    left->outputExtraction->text("missing");
    check(middle->angularReconstitutionSelfSearch, true);
    press(middle->selfSearchRunButton);
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first.rfind("Browse for the input file", 0), 0u);
    EXPECT_EQ(pagetest::standinRunCount("darmesk"), 2);
}

TEST_F(SelectPageTest, ResetsFollowTheDefaultsAndTheInput) {
    makeClassAverages("cls", 20);
    left->outputExtraction->text("cls");
    // STARTUP_EXTRACT_RANGE_MAX and _HOWMANY (50) are held to the 20 images.
    EXPECT_TRUE(middle->extractRangeButton->value());
    EXPECT_EQ(middle->extractRangeMax->value(), 20);
    EXPECT_EQ(middle->extractRandomNumberImages->value(), 20);
    EXPECT_EQ(middle->extractRangeMax->maximum(), 20);
    // Range edits: 30 to 10 both ways.
    ASSERT_TRUE(typeOver(window, &middle->extractRangeMax->input, "10"));
    pressKey(window, FL_Tab);
    ASSERT_TRUE(typeOver(window, &middle->extractRangeMin->input, "30"));
    pressKey(window, FL_Tab);
    settle();
    EXPECT_EQ(middle->extractRangeMin->value(), 20);
    EXPECT_EQ(middle->extractRangeMax->value(), 20);
    // The last criterion switched off comes back on with the alert.
    for (int i : {0, 1, 2}) {
        check(middle->sortCriterion[i], false);
    }
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"At least one option must be chosen"}));
    EXPECT_TRUE(middle->sortCriterion[2]->value());
    // Sort switch off: the heading, the sorted field and tab go.
    sortSwitch(false);
    EXPECT_STREQ(middle->selectClassAveragesHeading->label(), "Select class averages\nto be used for 3D Reconstruction");
    EXPECT_FALSE(left->inputSortedClassAveragesFileGroup->visible());
    EXPECT_NE(right->sortedClassAveragesTab->parent(), right->galleryTabs);
    sortSwitch(true);
    EXPECT_EQ(right->galleryTabs->find(right->sortedClassAveragesTab), 1);
    // Browse, then cancel: the input stays; a chosen file becomes the input.
    clickThroughWindow(left->inputFileButton);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(left->outputExtraction->text(), "cls");
    makeClassAverages("other", 4);
    dialogs_.chosen.push_back({"other.hed"});
    clickThroughWindow(left->inputFileButton);
    EXPECT_EQ(left->outputExtraction->text(), "other.hed");
    EXPECT_EQ(middle->extractRangeMax->maximum(), 4);
    if (const char* shots = std::getenv("KX_SHOTS")) {
        waitDrawn(window);
        writeWindowPicture(window, std::string(shots) + "/page15_reset.ppm");
    }
}

// ---- the window of required header values ----

namespace {

class RequiredHeaderWindowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        scratch.emplace("required", "run", ".korvex_project_abcdefghij");
        window = new Fl_Double_Window(500, 100, "page");
        field = new KorvexInpFile(10, 10, 400, true, false, false);
        window->end();
        window->show();
        settle();
    }
    void TearDown() override {
        if (RequiredHeaderValuesWindow* w = openRequiredHeaderValuesWindow()) delete w;
        delete window;
        settle();
        scratch.reset();
        DialogTest::TearDown();
    }
    std::string make(int count, float pixel, std::int32_t group) {
        PairSpec s;
        s.count = count;
        s.words = {{123, pair_fixture::realBits(pixel)}, {60, static_cast<std::uint32_t>(group)}};
        const std::string bytes = pair_fixture::headerBytes(s);
        pair_fixture::spitBytes("stack.hed", bytes);
        pair_fixture::spitBytes("stack.img", std::string(static_cast<std::size_t>(count) * 48, '\0'));
        field->text("stack");
        return bytes;
    }
    RequiredHeaderValuesWindow* open() {
        EXPECT_FALSE(Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(field));
        RequiredHeaderValuesWindow* w = openRequiredHeaderValuesWindow();
        if (w) waitDrawn(w);
        return w;
    }
    void choose(RequiredHeaderValuesWindow* w, const char* path) {
        const Fl_Menu_Item* item = w->pointGroup->find_item(path);
        ASSERT_NE(item, nullptr) << path;
        ASSERT_TRUE(pickMenuItem(w->pointGroup, item)) << path;
        settle();
    }
    std::uint32_t word(const std::string& bytes, std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    std::optional<pagetest::PageWorkDir> scratch;
    Fl_Double_Window* window = nullptr;
    KorvexInpFile* field = nullptr;
};

}  // namespace

TEST_F(RequiredHeaderWindowTest, StoresThePixelSizeAndTheCodeIntoEveryRecord) {
    make(10, 0.0f, 5);
    RequiredHeaderValuesWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->modal());
    EXPECT_EQ(w->chosen(), "5");
    EXPECT_TRUE(Fl::focus() == w->pixelSize || Fl::focus() == &w->pixelSize->input);
    EXPECT_FALSE(w->nfold->visible());
    ASSERT_TRUE(typeOver(w, &w->pixelSize->input, "2.1"));
    clickThroughWindow(w->storeButton);
    settle();
    EXPECT_EQ(openRequiredHeaderValuesWindow(), nullptr);
    const std::string after = slurp("stack.hed");
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(word(after, 488 + 1024 * i), pair_fixture::realBits(2.1f));
        EXPECT_EQ(word(after, 236 + 1024 * i), 5u);
    }
    EXPECT_TRUE(Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(field));   // the run may go on now
}

TEST_F(RequiredHeaderWindowTest, TheChoicesAndTheirCodes) {
    const struct {
        const char* path;
        double nfold;
        std::uint32_t code;
    } cases[] = {{"Intl/N", 7, 7}, {"No symmetry", 1, 1}, {"Intl/222", 1, 222}};
    for (const auto& c : cases) {
        make(2, 1.5f, 0);
        RequiredHeaderValuesWindow* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pixelSize->value(), 1.5);
        EXPECT_EQ(w->chosen(), "Select");
        choose(w, c.path);
        // The chosen group's name keeps to the menu button beside its glyph, as it is drawn.
        int drawn = w->pointGroup->labelsize();
        if (auto* fitted = dynamic_cast<FittedMenuButton*>(w->pointGroup)) drawn = fitted->drawnLabelSize();
        fl_font(w->pointGroup->labelfont(), drawn);
        EXPECT_LE(fl_width(w->pointGroup->label()), insideLabelRoom(w->pointGroup)) << w->pointGroup->label();
        EXPECT_GE(drawn, FL_NORMAL_SIZE - 2) << w->pointGroup->label();
        EXPECT_EQ(w->nfold->visible() != 0, std::string(c.path) == "Intl/N");
        if (w->nfold->visible()) {
            ASSERT_TRUE(typeOver(w, &w->nfold->input, std::to_string(static_cast<int>(c.nfold))));
        }
        clickThroughWindow(w->storeButton);
        settle();
        EXPECT_EQ(word(slurp("stack.hed"), 236 + 1024), c.code) << c.path;
    }
}

TEST_F(RequiredHeaderWindowTest, MissingValuesKeepTheWindowOpen) {
    const std::string before = make(3, 0.0f, 0);
    RequiredHeaderValuesWindow* w = open();
    ASSERT_NE(w, nullptr);
    clickThroughWindow(w->storeButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"Please fill in all required values"}));
    // The window manager's close while a value is missing: the alert, the window stays.
    ASSERT_TRUE(sendDeleteWindow(w));
    EXPECT_TRUE(waitFor([&] { return dialogs_.alerts.size() == 2; }));
    EXPECT_EQ(dialogs_.alerts.back(),
              "Please fill in all required values.\nThen use the \"Store header values\" button to close this window.");
    EXPECT_EQ(openRequiredHeaderValuesWindow(), w);
    // Cancel answered No keeps it; Yes empties the field; nothing was written.
    dialogs_.answers = {2, 1};
    clickThroughWindow(w->cancelButton);
    EXPECT_EQ(openRequiredHeaderValuesWindow(), w);
    clickThroughWindow(w->cancelButton);
    settle();
    EXPECT_EQ(openRequiredHeaderValuesWindow(), nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(slurp("stack.hed"), before);
    ASSERT_EQ(dialogs_.questions.size(), 2u);
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"", "Yes", "No"}));
}

TEST_F(RequiredHeaderWindowTest, ARefusedStoreAlertsAndKeepsTheFile) {
    std::string bytes = make(3, 0.0f, 5);
    const std::uint32_t ifol = 7;   // more records than the file holds
    std::memcpy(bytes.data() + 4, &ifol, 4);
    pair_fixture::spitBytes("stack.hed", bytes);
    RequiredHeaderValuesWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(typeOver(w, &w->pixelSize->input, "2"));
    clickThroughWindow(w->storeButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{"Too small file: stack.hed"}));
    EXPECT_EQ(openRequiredHeaderValuesWindow(), w);
    EXPECT_EQ(slurp("stack.hed"), bytes);
}
