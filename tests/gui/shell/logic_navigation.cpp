// The page switch over a wizard of fake pages (a built page is a group with one child): the
// hand-off protocol of a page, the skipping of empty pages in each front end's mask, the buttons'
// activation, the checks of Next and of the page menu, and the presetting of a page's fields after
// a how-to-continue choice.
#include "win_fixture.h"

#include "store/project_file.h"
#include "project/start_page.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/page_menu.h"
#include "shell/pages.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Wizard.H>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <unistd.h>

using wintest::RecordingDialogs;
namespace fs = std::filesystem;

namespace {

// The page switch works on global variables, so this fixture puts them into a known state before
// each case and clears or restores them afterwards. A case calls pages() to build the widgets,
// sets the wizardCtrl variables as a page would, calls WizardCtrl() or a button's callback, and
// then checks WizardChild and what dialogs_ recorded.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogLayer(&dialogs_);
        // The tuple's order is takuMode, fscMode, cameraCorrectionMode; the std::tie in TearDown
        // must name them in the same order, or the flags come back exchanged.
        saved_ = {takuMode, fscMode, cameraCorrectionMode};
        takuMode = true;
        fscMode = cameraCorrectionMode = false;
        holder_ = std::make_unique<Fl_Group>(0, 0, 1540, 900);
        holder_->end();   // not left open as the current group, to dangle after the case
        wizardCtrlCancel = wizardCtrlConfirm = wizardCtrlError = false;
        wizardCtrlInfo.clear();
        wizardCtrlQuestion.clear();
        wizardCtrlFunction = nullptr;
        iCWD = "/tmp/";
        projectFile.clear();
    }
    void TearDown() override {
        // An FLTK group deletes its children, so this frees the wizard, the buttons and the boxes
        // from function() at once. The globals below still point at them and must be nulled before
        // another case looks at them.
        holder_.reset();
        iWizard = nullptr;
        iTitle = nullptr;
        backButton = nextButton = loadButton = nullptr;
        dispButton = movieButton = plotButton = korvexButton = shellButton = nullptr;
        WizardChild = 0;
        iCWD.clear();
        projectFile.clear();
        iPrefix.clear();
        std::tie(takuMode, fscMode, cameraCorrectionMode) = saved_;
        wizardCtrlConfirm = wizardCtrlCancel = wizardCtrlError = false;
        wizardCtrlFunction = nullptr;
        Fl::focus(nullptr);
        setDialogLayer(nullptr);
    }
    // 26 wizard children, those of `built` with contents; the bar's buttons beside them.
    void pages(const std::set<int>& built) {
        // FLTK puts a new widget into the current group, so holder_ has to be open while the
        // widgets are made; that is how it comes to own them. A case that calls pages() more than
        // once empties holder_ in between.
        holder_->begin();
        iWizard = new Fl_Wizard(10, 30, 1520, 820);
        for (int n = 0; n < kWizardPages; ++n) {
            // The new group makes itself current, so a box made next becomes its child. Its end()
            // makes the wizard current again; without it the following page would be nested inside
            // this one.
            auto* child = new Fl_Group(10, 30, 1520, 820);
            if (built.count(n)) new Fl_Box(20, 40, 10, 10);
            child->end();
        }
        iWizard->end();
        iTitle = new Fl_Box(15, 30, 300, 25);
        backButton = new Fl_Button(1100, 860, 100, 25);
        loadButton = new Fl_Button(1210, 860, 100, 25);
        nextButton = new Fl_Button(1320, 860, 100, 25);
        dispButton = new Fl_Toggle_Button(512, 860, 100, 25);
        holder_->end();
        // WizardChild and the wizard's visible child describe the same page and are set together,
        // so each case starts on page 0.
        WizardChild = 0;
        iWizard->value(iWizard->child(0));
    }
    // A hidden box whose callback records its data and may set the error.
    Fl_Box* function(bool setsError) {
        holder_->begin();
        auto* box = new Fl_Box(0, 0, 0, 0);
        holder_->end();
        // FLTK takes a plain function pointer here, so the lambda can capture nothing and reaches
        // its state through the static members. The data starts as -1, which is no page; a
        // recorded 1 therefore proves that the switch stored its target page before the call.
        box->callback(
            [](Fl_Widget*, void* data) {
                calls.push_back(reinterpret_cast<long>(data));
                if (errorOnCall) wizardCtrlError = true;
            },
            reinterpret_cast<void*>(-1L));
        // The static members outlive a case, so each new box resets both the answer it gives and
        // the record of calls.
        errorOnCall = setsError;
        calls.clear();
        return box;
    }
    static inline std::vector<long> calls;
    static inline bool errorOnCall = false;

    RecordingDialogs dialogs_;
    std::unique_ptr<Fl_Group> holder_;
    std::tuple<bool, bool, bool> saved_;
};

// Holds 25 of the pages 0 to 25; only 23 is left out, so a walk over this set has one gap in the
// middle.
const std::set<int> kGuided = [] {
    std::set<int> s;
    for (int n = 0; n < 26; ++n)
        if (n != 23) s.insert(n);
    return s;
}();

TEST_F(NavigationTest, CancelRefusesOnlyWithItsMessage) {
    pages(kGuided);
    wizardCtrlCancel = true;
    wizardCtrlInfo = "Still running.";
    EXPECT_EQ(WizardCtrl(1), 0);
    EXPECT_EQ(WizardChild, 0);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Still running."});
    // Only the message is cleared and the cancel flag is not set again; the same request now goes
    // through.
    wizardCtrlInfo.clear();
    EXPECT_EQ(WizardCtrl(1), 1);
    EXPECT_EQ(WizardChild, 1);
    EXPECT_STREQ(iTitle->label(), PLabel[1]);
    // 26 and -1 lie just outside the valid pages 0 to 25 and are refused, leaving the page as it
    // is.
    EXPECT_EQ(WizardCtrl(26), 0);
    EXPECT_EQ(WizardCtrl(-1), 0);
}

TEST_F(NavigationTest, QuestionAnsweredCancelYesOrNo) {
    struct Case {
        // The index of the pressed button in the list Cancel, Yes, No that is checked at the end
        // of the loop.
        int answer;
        bool setsError;
        int result;
        int page;
        bool confirmAfter;
        bool functionAfter;
        bool questionAfter;
        std::size_t calls;
    };
    const Case cases[] = {
        {0, false, 0, 0, true, true, true, 0},    // Cancel: nothing
        {1, true, 0, 0, true, true, true, 1},     // Yes, the function refuses: the question stays
        {1, false, 1, 1, true, true, false, 1},   // Yes: switched, asked once
        {2, false, 1, 1, false, false, false, 0}, // No: switched, the function forgotten
    };
    for (const Case& c : cases) {
        // Marks a failure with a two-digit number: 11 is Yes with a refusing function, 10 is Yes
        // without, 20 is No.
        SCOPED_TRACE(c.answer * 10 + c.setsError);
        pages(kGuided);
        dialogs_.questions.clear();
        wizardCtrlConfirm = true;
        wizardCtrlQuestion = "Leave the page?";
        wizardCtrlFunction = function(c.setsError);
        dialogs_.answers = {c.answer};
        EXPECT_EQ(WizardCtrl(1), c.result);
        EXPECT_EQ(WizardChild, c.page);
        EXPECT_EQ(wizardCtrlConfirm, c.confirmAfter);
        EXPECT_EQ(wizardCtrlFunction != nullptr, c.functionAfter);
        EXPECT_EQ(!wizardCtrlQuestion.empty(), c.questionAfter);
        // Holds in the row where the function sets the error as well: the switch has to reset the
        // flag after reading it, or the next attempt would start out refused.
        EXPECT_FALSE(wizardCtrlError);
        EXPECT_EQ(calls.size(), c.calls);
        // An assertion that ends the case, because the next line reads element 0.
        ASSERT_EQ(dialogs_.questions.size(), 1U);
        EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Cancel", "Yes", "No"}));
        // Deletes this row's widgets, the function's box among them. The globals point at freed
        // widgets until pages() and function() set them anew in the next pass.
        holder_->clear();
    }
}

TEST_F(NavigationTest, HandOverWithTheFocusOnNextOnly) {
    pages(kGuided);
    wizardCtrlConfirm = true;
    // SetUp left the question empty, so no dialog comes up and the focus alone decides whether the
    // page's function is called.
    wizardCtrlFunction = function(false);
    Fl::focus(nextButton);
    // A result of 1 does not mean that the page has changed: here the request was handed to the
    // function and page 0 stays.
    EXPECT_EQ(WizardCtrl(1), 1);
    EXPECT_EQ(WizardChild, 0);                  // the page's function decides
    EXPECT_EQ(calls, std::vector<long>{1});     // with the target page as its data
    EXPECT_TRUE(wizardCtrlConfirm);
    // Back with the focus elsewhere leaves unchecked and forgets the confirmation.
    Fl::focus(backButton);
    EXPECT_EQ(WizardCtrl(1), 1);
    EXPECT_EQ(WizardChild, 1);
    EXPECT_FALSE(wizardCtrlConfirm);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // Still the one call from the first half: the second switch did not run the function.
    EXPECT_EQ(calls.size(), 1U);
}

TEST_F(NavigationTest, EmptyPagesAreSkippedInEachFrontEnd) {
    struct Walk {
        const char* name;
        std::set<int> built;
        // The steps build on each other, each one starting on the page where the previous one
        // landed.
        std::vector<std::pair<int, int>> steps;   // WizardCtrl(first) lands on second (-1: refused)
    };
    // An empty target is passed over in the direction of travel. In the camera walk, 4 asked from
    // page 3 goes up to 25, while 24 asked from 25 goes down to 3. In the fsc walk nothing is
    // built above 23, so 24 is refused there, and 22 goes down to 0.
    const Walk walks[] = {
        {"camera", {0, 1, 3, 25}, {{1, 1}, {2, 3}, {4, 25}, {24, 3}, {2, 1}, {0, 0}}},
        {"fsc", {0, 23}, {{1, 23}, {24, -1}, {25, -1}, {22, 0}}},
        {"guided", kGuided, {{22, 22}, {23, 24}, {22, 22}}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        pages(w.built);
        for (auto [to, lands] : w.steps) {
            // A refused step must leave the page alone, so the page before the call is the
            // expected one.
            const int before = WizardChild;
            EXPECT_EQ(WizardCtrl(to), lands >= 0 ? 1 : 0) << to;
            EXPECT_EQ(WizardChild, lands >= 0 ? lands : before) << to;
        }
        holder_->clear();
    }
}

TEST_F(NavigationTest, BackNextAndLoadFollowThePage) {
    pages({0, 1, 3, 25});
    // Switching to the page already shown still sets the buttons. FLTK creates them active, so it
    // is this call that turns Back off.
    EXPECT_EQ(WizardCtrl(0), 1);
    EXPECT_FALSE(backButton->active());
    EXPECT_TRUE(nextButton->active());
    EXPECT_FALSE(loadButton->active());   // no project file
    EXPECT_EQ(WizardCtrl(3), 1);
    EXPECT_TRUE(backButton->active());
    EXPECT_TRUE(nextButton->active());
    EXPECT_EQ(WizardCtrl(25), 1);
    // Page 25 is the last one, so nothing is left for Next to reach.
    EXPECT_FALSE(nextButton->active());
}

TEST_F(NavigationTest, NextSwitchesTheViewersOffFirst) {
    pages(kGuided);
    takuMode = true;
    fscMode = true;   // no project fields needed
    // Static because the callback below cannot capture; set to 0 separately since a static keeps
    // its value when the case is repeated in one process.
    static int viewerCalls;
    viewerCalls = 0;
    dispButton->value(1);
    // The callback sees the toggle already at 0 and the old page still current. This fixes the
    // order: value off, callback, then the page switch.
    dispButton->callback([](Fl_Widget* w, void*) {
        ++viewerCalls;
        EXPECT_EQ(static_cast<Fl_Button*>(w)->value(), 0);
        EXPECT_EQ(WizardChild, 0);   // before the switch
    });
    nextButton_cb(nextButton, nullptr);
    EXPECT_EQ(viewerCalls, 1);
    EXPECT_EQ(WizardChild, 1);
    // Back goes the same way; a toggle that is off is left alone.
    backButton_cb(backButton, nullptr);
    EXPECT_EQ(viewerCalls, 1);
    EXPECT_EQ(WizardChild, 0);
}

TEST_F(NavigationTest, NextAndTheMenuNeedDirectoryNameAndPrefix) {
    pages(kGuided);
    holder_->begin();
    // Made while holder_ is open, so the pane and the menu button are deleted with it. The checks
    // of Next and the menu read the name and prefix typed into this pane.
    auto* pane = new KorvexStartPageLeft(15, 55, 410, 570);
    auto* menu = new Fl_Toggle_Button(10, 860, 130, 25);
    holder_->end();
    struct Case {
        const char* cwd;
        const char* name;
        const char* prefix;
        const char* popup;
        const char* alert;
    };
    // Each row breaks one of the three entries and leaves the others valid, so the message shows
    // which check fired. A null popup means that an alert is expected instead.
    const Case cases[] = {
        {"", "ribo", "r1", "\nPlease specify the working directory.\n\n", nullptr},
        {"/tmp/", "", "r1", "\nPlease specify a project name.\n\n", nullptr},
        {"/tmp/", "ribo", "", "\nPlease specify the prefix for all automatic file names.\n\n", nullptr},
        {"/tmp/", "ribo", "r.1", nullptr, "prefix"},   // a prefix edited by hand in the project file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        iCWD = c.cwd;
        pane->projectName->value(c.name);
        pane->prefixName->value(c.prefix);
        dialogs_.popups.clear();
        dialogs_.alerts.clear();
        nextButton_cb(nextButton, nullptr);
        // Puts the toggle down as a click would; the refused menu has to release it again, which
        // the check for 0 below confirms.
        menu->value(1);
        menuButton_cb(menu, nullptr);
        EXPECT_EQ(WizardChild, 0);
        EXPECT_EQ(menuWindow, nullptr);
        EXPECT_EQ(menu->value(), 0);
        if (c.popup) {
            // Two, since Next and the menu each report the same fault once.
            ASSERT_EQ(dialogs_.popups.size(), 2U);
            EXPECT_EQ(dialogs_.popups[0].first, c.popup);
            EXPECT_EQ(dialogs_.popups[0].second, 5.0);
            EXPECT_EQ(dialogs_.popups[1].first, c.popup);
        } else {
            ASSERT_EQ(dialogs_.alerts.size(), 2U);
            EXPECT_EQ(dialogs_.alerts[0], prefixCharactersMessage());
        }
    }
    // With all three entries valid, Next switches and also copies the prefix from the pane into
    // both globals.
    iCWD = "/tmp/";
    pane->projectName->value("ribo");
    pane->prefixName->value("r1");
    nextButton_cb(nextButton, nullptr);
    EXPECT_EQ(WizardChild, 1);
    EXPECT_EQ(iPrefix, "r1");
    EXPECT_EQ(ProjectInfoPrefix, "r1");
}

// Replaces the field functions of every page with recorders, so that a case can compare the exact
// order of effects with log. The project file is a real one in a temporary directory.
class LoadOptionTest : public NavigationTest {
protected:
    void SetUp() override {
        // Has to come first: the base clears projectFile, which is set below.
        NavigationTest::SetUp();
        // The process number keeps test processes running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("kx_loadopt_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        projectFile = (dir_ / ".korvex_project_XXXXtest01").string();
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\n"
                                      "0100_MICROGRAPHS: mic\n0200_REFS: refs\n0300_VOLUME: vol\n";
        for (int p = 0; p < kWizardPages; ++p) {
            KorvexOptionFields& f = korvexOptionFields(p);
            // The value is logged and also kept, so inputText can give it back. The map is keyed
            // by the field alone, so all pages share its entries.
            f.setInput = [this, p](int field, const std::string& v) {
                log.push_back(std::to_string(p) + " input" + std::to_string(field) + "=" + v);
                inputs[field] = v;
            };
            f.inputText = [this](int field) { return inputs[field]; };
            f.selectRadio = [this, p](int b) { log.push_back(std::to_string(p) + " radio" + std::to_string(b)); };
            f.loadFromProjectFile = [this, p] { log.push_back(std::to_string(p) + " load"); };
        }
    }
    void TearDown() override {
        // The recorders capture this fixture; left in the global table they would point at a
        // destroyed object in the next case.
        for (int p = 0; p < kWizardPages; ++p) korvexOptionFields(p) = KorvexOptionFields{};
        fs::remove_all(dir_);
        NavigationTest::TearDown();
    }
    fs::path dir_;
    std::vector<std::string> log;
    std::map<int, std::string> inputs;
};

TEST_F(LoadOptionTest, EachRowSetsItsPagesFields) {
    struct Row {
        int page;
        // The first value names the choice; those after it are keys of the project file. For page
        // 16, 0200_REFS is looked up as refs and goes to input 0, and 0300_VOLUME as vol to input
        // 1.
        std::vector<std::string> values;
        std::vector<std::string> effect;
    };
    // The order within an effect counts: page 11 selects the radio button before filling the
    // input, page 19 after. The same choice name can act on one page and do nothing on another, as
    // on 17 and 18.
    const Row rows[] = {
        {8, {"x", "0100_MICROGRAPHS"}, {"8 input0="}},   // key 0 is the choice's own entry
        {8, {"x"}, {"8 input0="}},
        {11, {"choiceOfReferencesMicrograph", "0200_REFS"}, {"11 radio1", "11 input0=refs"}},
        {15, {"Korvex3DReconstructionStartUp", "0200_REFS"}, {"15 input0=refs"}},
        {16, {"KorvexMSAandClassificationOfAlignedParticleImages", "0200_REFS", "0300_VOLUME"},
         {"16 input0=refs", "16 input1=vol"}},
        {17, {"KorvexMSAandClassificationRefinement", "0200_REFS"}, {"17 input0=refs"}},
        {17, {"KorvexVolcmpCorrelation"}, {"17 load"}},
        {18, {"Korvex3DReconstruction"}, {"18 load"}},
        {18, {"KorvexMSAandClassificationRefinement"}, {}},
        {19, {"get3DVolumeFromFileButton", "0300_VOLUME"}, {"19 input0=vol", "19 radio0"}},
        {19, {"selectFromClassAveragesButton", "0200_REFS"}, {"19 input1=refs", "19 radio1"}},
        {5, {"anything", "0200_REFS"}, {}},
        {15, {}, {}},
    };
    for (const Row& r : rows) {
        log.clear();
        loadKorvexOption(r.page, r.values);
        EXPECT_EQ(log, r.effect) << r.page << " " << (r.values.empty() ? "" : r.values[0]);
    }
    // No project file: the fields are not read, the other effects stay.
    projectFile.clear();
    log.clear();
    loadKorvexOption(19, {"get3DVolumeFromFileButton", "0300_VOLUME"});
    EXPECT_EQ(log, std::vector<std::string>{"19 radio0"});
    // A page whose fields are not connected yet: nothing happens.
    korvexOptionFields(15) = KorvexOptionFields{};
    loadKorvexOption(15, {"Korvex3DReconstructionStartUp", "0200_REFS"});
}

TEST_F(LoadOptionTest, OtherFileReferencesAreStoredAndTheFileSorted) {
    loadKorvexOption(11, {"choiceOfReferencesOtherFile", "0200_REFS"});
    EXPECT_EQ(log, (std::vector<std::string>{"11 radio0", "11 input0=refs"}));
    // The choice is also written to the file: its type under one key, and under the other the
    // value refs that was looked up from 0200_REFS.
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "OTHER_IMAGE_FILE");
    EXPECT_EQ(readProjectFile(projectFile, "0250_PICK_REFERENCE"), "refs");
    std::vector<std::string> lines;
    std::ifstream in(projectFile);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The file was written with its PAGE line second. Letters sort after digits, so that line has
    // to move to the end, and the new 0250 and 0270 entries belong before 0300.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << lines.size();
    // Five lines from SetUp and the two new entries; nothing is lost or doubled by the sorting.
    EXPECT_EQ(lines.size(), 7U);
}

}  // namespace
