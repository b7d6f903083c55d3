// The project page in a small wizard: the input field preset from the project file, the project
// information, the micrograph display and its tooltips, the movie frames and their warning, the
// particle sizes, the point-group choice, and the store question when the page is left.
#include "../shell/win_fixture.h"
#include "../viewers/pair_fixture.h"

#include "pages/common/header_values.h"
#include "store/project_file.h"
#include "project/project_page.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "shell/header_access.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace wintest;
using pair_fixture::PairSpec;
using pair_fixture::realBits;
namespace fs = std::filesystem;

namespace {

// A header that holds every value of the page.
PairSpec fullPair(int count, int frames) {
    PairSpec s;
    s.width = 16;
    s.height = 12;
    s.count = count;
    s.words = {{kWordPgroup, 622},          {kWordNumframe, static_cast<std::uint32_t>(frames)},
               {kWordPupsize, 120},         {kWordPlowsize, 80},
               {kWordVoltage, realBits(300000.0f)}, {kWordSphaber, realBits(2.7f)},
               {kWordFocdist, realBits(3.4f)}, {kWordPixsize, realBits(1.25f)},
               {kWordAperture, realBits(70.0f)}};
    return s;
}

class ProjectPageTest : public DialogTest {
protected:
    // Chooses the item `downs` steps down the point-group choice as a user does: a click opens the
    // menu, Down goes from item to item and Enter takes the one reached.
    static void chooseWithKeys(Fl_Choice* choice, int downs) {
        pickWithKeys(choice, downs);
        settle();
    }

    void SetUp() override {
        DialogTest::SetUp();
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kx_projpage_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        iCWD = dir_.string() + "/";
        projectFile = (dir_ / "proj.kx").string();
        std::ofstream(projectFile) << "0000_NAME: ribo\n";
        iPrefix = ProjectInfoPrefix = "rb";
        ProjectInfoName = "ribo";
        ProjectInfoCWD = iCWD;
        resetInputFileName.reset();

        window_ = new Fl_Double_Window(1530, 850, "project page");
        iWizard = new Fl_Wizard(10, 30, 1520, 820);
        for (int n = 0; n < 4; ++n) {
            auto* page = new Fl_Group(10, 30, 1520, 820);
            if (n == 2) {
                makeProjectPageLeft(15, 55, 410, 785)->end();
                makeProjectPageMiddle(435, 55, 320, 785)->end();
                makeProjectPageRight(765, 55, 755, 785)->end();
            } else {
                new Fl_Box(20, 60, 100, 25, "page");
            }
            page->end();
        }
        iWizard->end();
        window_->end();
        WizardChild = 0;
        iWizard->value(iWizard->child(0));
        window_->show();
        settle();
        left = projectPageLeftBox;
        middle = projectPageMiddleBox;
    }
    void TearDown() override {
        delete window_;
        iWizard = nullptr;
        WizardChild = 0;
        settle();
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        wizardCtrlQuestion.clear();
        wizardCtrlError = false;
        iCWD.clear();
        projectFile.clear();
        iPrefix.clear();
        fs::current_path(old_);
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    void key(const std::string& k, const std::string& v) { writeProjectFile(projectFile, k, v); }
    void showPage() {
        ASSERT_EQ(WizardCtrl(2), 1);
        settle();
    }
    std::string displayTip() const {
        Fl_Group* g = projectPageRightBox->displayGroup;
        if (g->children() != 1) return "";
        auto* d = dynamic_cast<KorvexDisplay*>(g->child(0));
        return d && d->pickingView && d->pickingView->tooltip() ? d->pickingView->tooltip() : "";
    }
    static std::string label(Fl_Box* b) { return b->label() ? b->label() : ""; }

    Fl_Double_Window* window_ = nullptr;
    KorvexProjectPageLeft* left = nullptr;
    KorvexProjectPageMiddle* middle = nullptr;
    fs::path old_, dir_;
};

TEST_F(ProjectPageTest, ShowingThePageTakesTheMicrographsFromTheProjectFile) {
    pair_fixture::writePair("mic", fullPair(3, 0));
    pair_fixture::writePair("imp", fullPair(2, 0));
    key("0030_MICROGRAPH_INPUT", "mic");
    key("0020_MICROGRAPH_IMPORT", "imp");
    showPage();
    EXPECT_EQ(left->inputFile->text(), "mic");
    EXPECT_STREQ(left->projectName->value(), "ribo");
    EXPECT_EQ(std::string(left->workingDirectory->value()), iCWD);
    EXPECT_STREQ(left->prefix->value(), "rb");
    // The whole header was given: no message, no question pending.
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_FALSE(wizardCtrlConfirm);
    EXPECT_EQ(label(middle->heightBox), "12");
    EXPECT_EQ(label(middle->widthBox), "16");
    EXPECT_EQ(label(middle->imagesBox), "3");
    EXPECT_NEAR(middle->voltage->value(), 300, 1e-9);
    EXPECT_EQ(middle->pointgroupSymmetryIntl(), 622);

    // 0030's pair is gone: the field is preset from 0020.
    fs::remove("mic.hed");
    left->inputFile->text("");
    ASSERT_EQ(WizardCtrl(0), 1);
    showPage();
    EXPECT_EQ(left->inputFile->text(), "imp");
    EXPECT_EQ(readProjectFile(projectFile, "0030_MICROGRAPH_INPUT"), "imp");

    // Neither exists: the field stays empty, the display too.
    fs::remove("imp.img");
    left->inputFile->text("");
    ASSERT_EQ(WizardCtrl(0), 1);
    showPage();
    EXPECT_EQ(left->inputFile->text(), "");
    EXPECT_EQ(projectPageRightBox->displayGroup->children(), 0);
}

TEST_F(ProjectPageTest, TheDisplayAndItsTooltipFollowTheFile) {
    pair_fixture::writePair("single", fullPair(2, 0));
    pair_fixture::writePair("movie", fullPair(8, 4));
    key("0030_MICROGRAPH_INPUT", "single");
    showPage();
    EXPECT_EQ(displayTip().rfind("The selected input micrograph is displayed here.", 0), 0u) << displayTip();

    left->inputFile->text("movie");
    settle();
    EXPECT_EQ(displayTip().rfind("The movie sum of the selected input micrograph movie is displayed here.", 0), 0u)
        << displayTip();
    // NUMFRAME 4 of 8 images: a movie file with two movies, the boxes of the new file.
    EXPECT_TRUE(middle->movieButton->value());
    EXPECT_EQ(middle->framesSpinner->value(), 4);
    EXPECT_EQ(middle->movieFrames(), 4);
    EXPECT_EQ(label(middle->imagesBox), "8");
    EXPECT_TRUE(middle->moviesBox->visible());
    EXPECT_EQ(label(middle->moviesBox), "2");
    EXPECT_EQ(middle->particlesGroup->y(), middle->moviesBox->y() + 25 + 30);

    // A name without a pair clears the display; asking for one then pops up the hint.
    left->inputFile->text("nothing");
    EXPECT_EQ(projectPageRightBox->displayGroup->children(), 0);
    KorvexProjectPageMicrographDisplay(1);
    ASSERT_FALSE(dialogs_.popups.empty());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease browse for input micrograph file.\n\n");
}

TEST_F(ProjectPageTest, FramesThatDoNotDivideTheImagesWarn) {
    pair_fixture::writePair("movie", fullPair(8, 4));
    key("0030_MICROGRAPH_INPUT", "movie");
    showPage();
    const int warningBottom = middle->framesWarning->y() + middle->framesWarning->h();
    ASSERT_TRUE(typeIntoSpinner(window_, middle->framesSpinner, "3"));
    EXPECT_TRUE(middle->framesWarning->visible());
    EXPECT_FALSE(middle->moviesBox->visible());
    EXPECT_FALSE(middle->moviesLabel->visible());
    EXPECT_EQ(middle->movieFrames(), 0);
    EXPECT_EQ(middle->particlesGroup->y(), warningBottom + 10);
    EXPECT_TRUE(wizardCtrlConfirm);

    ASSERT_TRUE(typeIntoSpinner(window_, middle->framesSpinner, "2"));
    EXPECT_FALSE(middle->framesWarning->visible());
    EXPECT_EQ(label(middle->moviesBox), "4");
    EXPECT_EQ(middle->movieFrames(), 2);

    // Single images hide the warning even when the frames did not fit.
    ASSERT_TRUE(typeIntoSpinner(window_, middle->framesSpinner, "3"));
    clickThroughWindow(middle->singleButton);
    EXPECT_FALSE(middle->framesWarning->visible());
    EXPECT_FALSE(middle->framesGroup->active());
    EXPECT_EQ(middle->movieFrames(), 0);
    EXPECT_EQ(middle->particlesGroup->y(), middle->imagesBox->y() + 25 + 30);
}

TEST_F(ProjectPageTest, TheLowerSizeRaisesTheUpperSizeWhenLeft) {
    pair_fixture::writePair("mic", fullPair(1, 0));
    key("0030_MICROGRAPH_INPUT", "mic");
    showPage();
    EXPECT_FALSE(wizardCtrlConfirm);
    middle->lowerSize->value(150);
    middle->lowerSize->handle(FL_UNFOCUS);
    EXPECT_EQ(middle->upperSize->value(), 150);
    EXPECT_TRUE(wizardCtrlConfirm);
    // A lower size below the upper one leaves it.
    middle->lowerSize->value(90);
    middle->lowerSize->handle(FL_UNFOCUS);
    EXPECT_EQ(middle->upperSize->value(), 150);
}

TEST_F(ProjectPageTest, ThePointGroupChoiceBothWays) {
    const struct {
        int code;
        const char* label;
        int nfold;   // 0: the n-fold field stays hidden
    } cases[] = {{432, "Octahedral", 0}, {222, "D2", 0}, {5, "C5", 0}, {24, "CN", 24},
                 {30, "CN", 30},         {112, "DN", 11}, {40, "CN", 40}, {1, "C1", 0},
                 {1001, nullptr, 0},     {0, nullptr, 0}};   // nullptr: no group the choice can show
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        middle->pointgroupSymmetry(c.code);
        if (c.label) {
            ASSERT_NE(middle->pointGroup->mvalue(), nullptr);
            EXPECT_STREQ(middle->pointGroup->mvalue()->label(), c.label);
        } else {
            EXPECT_EQ(middle->pointGroup->mvalue(), nullptr);
        }
        EXPECT_EQ(middle->nfoldGroup->visible() != 0, c.nfold != 0);
        if (c.nfold) {
            EXPECT_EQ(middle->nfold->value(), c.nfold);
        }
        EXPECT_EQ(middle->pointgroupSymmetryIntl(), c.label ? c.code : -1);
    }
    // "DN" with 6 and "Intl"/"22" chosen from the submenus as the user does.
    showPage();
    ASSERT_TRUE(waitDrawn(window_));
    ASSERT_TRUE(pickMenuItem(middle->pointGroup, middle->pointGroup->find_item("Dihedral/DN")));
    settle();
    ASSERT_NE(middle->pointGroup->mvalue(), nullptr);
    EXPECT_STREQ(middle->pointGroup->mvalue()->label(), "DN");
    EXPECT_TRUE(middle->nfoldGroup->visible());
    ASSERT_TRUE(typeOver(window_, &middle->nfold->input, "6"));
    pressKey(window_, FL_Tab);
    settle();
    EXPECT_EQ(middle->pointgroupSymmetryIntl(), 622);
    ASSERT_TRUE(pickMenuItem(middle->pointGroup, middle->pointGroup->find_item("Intl/22")));
    settle();
    ASSERT_NE(middle->pointGroup->mvalue(), nullptr);
    EXPECT_STREQ(middle->pointGroup->mvalue()->label(), "22");
    EXPECT_FALSE(middle->nfoldGroup->visible());
    EXPECT_EQ(middle->pointgroupSymmetryIntl(), 22);
    // Choosing a point group does not ask for a store.
    EXPECT_FALSE(wizardCtrlConfirm);
}

TEST_F(ProjectPageTest, LeavingWithUnstoredValuesAsks) {
    PairSpec spec = fullPair(3, 0);
    pair_fixture::writePair("mic", spec);
    key("0030_MICROGRAPH_INPUT", "mic");
    showPage();
    ASSERT_FALSE(wizardCtrlConfirm);

    ASSERT_TRUE(typeOver(window_, &middle->voltage->input, "200"));
    pressKey(window_, FL_Tab);
    ASSERT_TRUE(wizardCtrlConfirm);
    EXPECT_TRUE(resetInputFileName[3]);

    // Cancel stays.
    dialogs_.answers = {0};
    EXPECT_EQ(WizardCtrl(3), 0);
    EXPECT_EQ(WizardChild, 2);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message, kProjectPageStoreQuestion);
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Cancel", "Yes", "No"}));

    // Yes with a store that fails keeps the page and the request.
    middle->pixelSize->value(0);
    dialogs_.answers = {1};
    EXPECT_EQ(WizardCtrl(3), 0);
    EXPECT_EQ(WizardChild, 2);
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Please specify the pixel size");
    EXPECT_TRUE(wizardCtrlConfirm);

    // Yes with good values stores every record and moves on.
    middle->pixelSize->value(1.5);
    dialogs_.answers = {1};
    EXPECT_EQ(WizardCtrl(3), 1);
    EXPECT_EQ(WizardChild, 3);
    EXPECT_FALSE(wizardCtrlConfirm);
    {
        HeaderAccess header("mic.hed");
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(header.realWord(k, kWordVoltage).value_or(0), 200000.0f);
            EXPECT_FLOAT_EQ(header.realWord(k, kWordPixsize).value_or(0), 1.5f);
        }
    }

    // No moves on without storing and disarms the request.
    ASSERT_EQ(WizardCtrl(2), 1);
    settle();
    ASSERT_TRUE(typeOver(window_, &middle->voltage->input, "100"));
    pressKey(window_, FL_Tab);
    dialogs_.answers = {2};
    EXPECT_EQ(WizardCtrl(1), 1);
    EXPECT_EQ(WizardChild, 1);
    EXPECT_FALSE(wizardCtrlConfirm);
    HeaderAccess header("mic.hed");
    EXPECT_FLOAT_EQ(header.realWord(1, kWordVoltage).value_or(0), 200000.0f);
}

// A header without the pixel size and the point group: the request is armed, the choice holds no
// group, and Store refuses until one is chosen; "No symmetry" is stored as 1, the code every
// reader of the headers takes for it (0 is no point group at all).
TEST_F(ProjectPageTest, AHeaderMissingValuesArmsTheRequestAndStoreWantsAPointGroup) {
    PairSpec spec = fullPair(2, 0);
    spec.words.erase(kWordPixsize);
    spec.words.erase(kWordPgroup);
    pair_fixture::writePair("mic", spec);
    key("0030_MICROGRAPH_INPUT", "mic");
    showPage();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("Pixel Size\nPoint Group\n"), std::string::npos);
    EXPECT_TRUE(wizardCtrlConfirm);
    EXPECT_EQ(wizardCtrlFunction, middle->wizardBox);
    EXPECT_EQ(middle->pointGroup->mvalue(), nullptr) << middle->pointGroup->mvalue()->label();
    ASSERT_TRUE(typeOver(window_, &middle->pixelSize->input, "2"));
    pressKey(window_, FL_Tab);
    dialogs_.alerts.clear();
    click(middle->storeButton);
    settle();
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Please select the point-group"});
    EXPECT_TRUE(wizardCtrlConfirm);
    {
        HeaderAccess header("mic.hed");
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(header.intWord(k, kWordPgroup).value_or(-1), 0);
            EXPECT_FLOAT_EQ(header.realWord(k, kWordPixsize).value_or(-1), 0.0f);
        }
    }
    chooseWithKeys(middle->pointGroup, 1);
    ASSERT_NE(middle->pointGroup->mvalue(), nullptr);
    EXPECT_STREQ(middle->pointGroup->mvalue()->label(), "No symmetry");
    dialogs_.alerts.clear();
    click(middle->storeButton);
    settle();
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_FALSE(wizardCtrlConfirm);
    HeaderAccess header("mic.hed");
    for (int k = 1; k <= 2; ++k) {
        EXPECT_FLOAT_EQ(header.realWord(k, kWordPixsize).value_or(0), 2.0f);
        EXPECT_EQ(header.intWord(k, kWordPgroup).value_or(-1), 1);
    }
}

TEST_F(ProjectPageTest, IdentificationNumbersFromAFileAreNotThereYet) {
    showPage();
    clickThroughWindow(left->numbersButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nSorry. This option is not yet implemented.\n\n");
}

}  // namespace

namespace {

TEST_F(ProjectPageTest, APairWithoutAReadableHeaderLeavesTheBoxesEmpty) {
    pair_fixture::writePair("good", fullPair(2, 0));
    pair_fixture::spitBytes("short.hed", std::string(100, '\0'));
    pair_fixture::spitBytes("short.img", "data");
    key("0030_MICROGRAPH_INPUT", "good");
    showPage();
    EXPECT_EQ(label(middle->imagesBox), "2");
    dialogs_.alerts.clear();
    left->inputFile->text("short");
    settle();
    // The boxes never keep the sizes of the file before; every value is only suggested.
    EXPECT_EQ(label(middle->heightBox), "");
    EXPECT_EQ(label(middle->imagesBox), "");
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_NE(dialogs_.alerts.back().find("Acceleration Voltage\nSpherical Aberration\nFocal Distance\nObjective "
                                          "Aperture\nPixel Size\nPoint Group\n"),
              std::string::npos);
    EXPECT_TRUE(wizardCtrlConfirm);
}

}  // namespace

namespace {

void valueInputsOf(Fl_Group* g, std::vector<KorvexValueInput*>& out) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (auto* v = dynamic_cast<KorvexValueInput*>(w)) out.push_back(v);
        else if (Fl_Group* inner = w->as_group()) valueInputsOf(inner, out);
    }
}

}  // namespace

TEST_F(ProjectPageTest, EveryNumberFieldTakesWhatIsTypedAsAUserTypesIt) {
    // As a user types: select all and type, or erase and type, then Tab; a value out of the range
    // is put into it when the field is left, never while typing.
    showPage();
    std::vector<KorvexValueInput*> fields;
    valueInputsOf(middle, fields);
    ASSERT_GE(fields.size(), 8u);
    for (KorvexValueInput* field : fields) {
        if (!field->active_r() || !field->visible_r()) continue;
        const double lo = std::min(field->minimum(), field->maximum());
        const double hi = std::max(field->minimum(), field->maximum());
        SCOPED_TRACE(std::string(field->tooltip() ? field->tooltip() : "field").substr(0, 40));
        const double valid = hi >= 200 ? 200 : std::floor(hi / 2);
        const auto focusAll = [&] {
            Fl::focus(nullptr);
            field->take_focus();
            settle();
            field->input.position(0, field->input.size());
        };
        focusAll();
        EXPECT_TRUE(field->contains(Fl::focus()));
        typeText(window_, std::to_string(static_cast<int>(valid)));
        pressKey(window_, FL_Tab);
        settle();
        EXPECT_EQ(field->value(), valid) << "select all, type";
        focusAll();
        field->input.position(field->input.size());
        for (int i = 0; i < 12; ++i) pressKey(window_, FL_BackSpace);
        typeText(window_, std::to_string(static_cast<int>(valid)));
        pressKey(window_, FL_Tab);
        settle();
        EXPECT_EQ(field->value(), valid) << "erase, type";
        focusAll();
        typeText(window_, std::to_string(static_cast<long long>(hi) * 10 + 1));
        pressKey(window_, FL_Tab);
        settle();
        EXPECT_EQ(field->value(), hi) << "above the range";
        EXPECT_GE(field->value(), lo);
    }
    EXPECT_TRUE(dialogs_.alerts.empty());
}

namespace {

// The pixel size typed over and Store pressed at once, as a user does.
TEST_F(ProjectPageTest, StoreWritesNoTypoOfThePixelSize) {
    pair_fixture::writePair("mic", fullPair(3, 0));
    key("0030_MICROGRAPH_INPUT", "mic");
    showPage();
    ASSERT_NEAR(middle->pixelSize->value(), 1.25, 1e-6);
    for (const char* typo : {"1..5", "2,5", "1.5.", " 1 5"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeOver(window_, &middle->pixelSize->input, typo));
        click(middle->storeButton);
        settle();
        ASSERT_FALSE(dialogs_.alerts.empty());
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Pixel size: \"") + typo + "\" is not a number", 0), 0u)
            << dialogs_.alerts[0];
        EXPECT_STREQ(middle->pixelSize->input.value(), "1.25");
        HeaderAccess header("mic.hed");
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(header.realWord(k, kWordPixsize).value_or(0), 1.25f);
    }
    // A good value typed and stored at once is written.
    ASSERT_TRUE(typeOver(window_, &middle->pixelSize->input, "1.5e0"));
    click(middle->storeButton);
    settle();
    HeaderAccess header("mic.hed");
    EXPECT_FLOAT_EQ(header.realWord(2, kWordPixsize).value_or(0), 1.5f);
}

// Next pressed by its key (Alt+N) while the cursor is still in a field: a typo there is refused by
// name and Next does nothing (no question, no store, the page stays); a good value typed and
// stored through Next's question at once is the one written.
TEST_F(ProjectPageTest, NextByItsKeyChecksTheFieldTheCursorIsIn) {
    pair_fixture::writePair("mic", fullPair(3, 0));
    key("0030_MICROGRAPH_INPUT", "mic");
    showPage();
    Fl_Group::current(nullptr);
    auto* next = new Fl_Button(1400, 820, 100, 25, "&Next");
    window_->add(next);
    next->callback([](Fl_Widget*, void*) { WizardCtrl(WizardChild + 1); });
    nextButton = next;
    const auto slurpFile = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = slurpFile("mic.hed");
    ASSERT_TRUE(typeOver(window_, &middle->pixelSize->input, "1..5"));
    pressWith(window_, FL_ALT, 'n', "n");
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0].rfind("Pixel size: \"1..5\" is not", 0), 0u) << dialogs_.alerts[0];
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_EQ(WizardChild, 2);
    EXPECT_EQ(slurpFile("mic.hed"), before);
    // 200 kV typed and Next pressed at once: Yes stores it and moves on.
    ASSERT_TRUE(typeOver(window_, &middle->voltage->input, "200"));
    dialogs_.answers = {1};
    pressWith(window_, FL_ALT, 'n', "n");
    settle();
    nextButton = nullptr;
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(WizardChild, 3);
    HeaderAccess header("mic.hed");
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(header.realWord(k, kWordVoltage).value_or(0), 200000.0f) << k;
}

}  // namespace

// A header without some of the values: while the message about the suggested values is open, the
// page already shows them and the project information, and the message's Close button does not
// stand where the pointer was (on Next, when the page was reached with it). A store then says that it was done.
TEST_F(ProjectPageTest, SuggestedValuesStandBehindTheirMessageWhoseButtonKeepsClearOfNext) {
    PairSpec spec = fullPair(2, 0);
    spec.words.erase(kWordPixsize);
    spec.words.erase(kWordVoltage);
    pair_fixture::writePair("mic", spec);
    std::ofstream("_project.dff") << "VOLTAGE: 200\nPIXEL_SIZE: 1.5\n";
    key("0030_MICROGRAPH_INPUT", "mic");
    ASSERT_TRUE(waitDrawn(window_));
    // The pointer near the window's lower right corner, where the main window's Next is.
    const int px = window_->x_root() + 1400, py = window_->y_root() + 830;
    XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, px, py);
    XSync(fl_display, False);

    struct Seen {
        bool open = false;
        double voltage = 0, pixelSize = 0;
        std::string name, directory, prefix;   // the project information
        int x = 0, y = 0, w = 0, h = 0;   // the Close button on the screen
    } seen;
    struct Probe {
        Seen* seen;
        KorvexProjectPageMiddle* middle;
        KorvexProjectPageLeft* left;
        Fl_Window* page;
    } probe{&seen, middle, left, window_};
    // Runs while the message is open: what the page shows, where Close is; then closes it.
    const auto look = [](void* data) {
        auto* p = static_cast<Probe*>(data);
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
            if (w == p->page) continue;
            for (int i = 0; i < w->children(); ++i) {
                Fl_Widget* b = w->child(i);
                if (!b->label() || std::string(b->label()) != fl_close) continue;
                p->seen->open = true;
                p->seen->voltage = p->middle->voltage->value();
                p->seen->pixelSize = p->middle->pixelSize->value();
                p->seen->name = p->left->projectName->value();
                p->seen->directory = p->left->workingDirectory->value();
                p->seen->prefix = p->left->prefix->value();
                p->seen->x = w->x() + b->x();
                p->seen->y = w->y() + b->y();
                p->seen->w = b->w();
                p->seen->h = b->h();
                w->hide();
                return;
            }
        }
    };
    setDialogLayer(nullptr);   // the front end's own message window
    Fl::add_timeout(0.3, look, &probe);
    showPage();
    Fl::remove_timeout(look, &probe);
    setDialogLayer(&dialogs_);
    ASSERT_TRUE(seen.open) << "no message window";
    EXPECT_EQ(seen.voltage, 200) << "the suggested voltage is on the page behind the message";
    EXPECT_EQ(seen.pixelSize, 1.5) << "the suggested pixel size is on the page behind the message";
    EXPECT_EQ(seen.name, "ribo") << "the project information is on the page behind the message";
    EXPECT_EQ(seen.directory, iCWD);
    EXPECT_EQ(seen.prefix, "rb");
    const bool underPointer = px >= seen.x && px < seen.x + seen.w && py >= seen.y && py < seen.y + seen.h;
    EXPECT_FALSE(underPointer) << "Close at " << seen.x << "," << seen.y << " under the pointer at " << px << "," << py;
    EXPECT_TRUE(wizardCtrlConfirm);

    click(middle->storeButton);
    EXPECT_FALSE(wizardCtrlConfirm);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nThe values are stored in the headers of mic.\n\n");
    HeaderAccess header("mic.hed");
    EXPECT_FLOAT_EQ(header.realWord(1, kWordPixsize).value_or(0), 1.5f);
}
