// The how-to-continue window over a small wizard: Escape does not close it; "&Continue" writes the
// choice's key, switches to its page and presets it, hands the choice to an action widget, or does
// nothing for the page already shown; opened by Next, it is the one window that takes presses
// (Exit asks whether to quit).
#include "win_fixture.h"

#include "store/project_file.h"
#include "shell/continue_window.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/stopping.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

class ContinueWindowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kx_continue_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        projectFile = (dir_ / "proj.kx").string();
        std::ofstream(projectFile) << "0900_Z: z\n0100_A: a\n0500_INPUT: chosen.hed\n";
        main_ = new Fl_Double_Window(600, 400, "wizard");
        iWizard = new Fl_Wizard(0, 0, 600, 400);
        for (int n = 0; n < 12; ++n) {
            auto* page = new Fl_Group(0, 0, 600, 400);
            new Fl_Box(10, 10, 50, 25, "page");
            page->end();
        }
        iWizard->end();
        main_->end();
        main_->show();
        WizardChild = 10;
        iWizard->value(iWizard->child(10));
        settle();
        presets_.clear();
        auto& f = korvexOptionFields(8);
        saved_ = f;
        f.setInput = [this](int field, const std::string& value) { presets_.push_back(std::to_string(field) + "=" + value); };
    }
    void TearDown() override {
        korvexOptionFields(8) = saved_;
        delete main_;
        iWizard = nullptr;
        WizardChild = 0;
        projectFile.clear();
        settle();
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    continueWindowClass* open(std::vector<continueButtonStruct> choices) {
        auto* w = new continueWindowClass(400, 300);
        w->build(choices);
        w->set_modal();
        w->show();
        settle();
        return w;
    }
    static std::vector<continueButtonStruct> twoChoices() {
        continueButtonStruct here{"Stay on this page", "tip", 10, false, "", "", {}};
        continueButtonStruct there{"Pick particles", "tip", 8, true, "0300_NEXT", "picking", {"0500_INPUT"}};
        return {here, there};
    }
    std::string project() {
        std::ifstream in(projectFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Fl_Double_Window* main_ = nullptr;
    fs::path dir_;
    KorvexOptionFields saved_;
    std::vector<std::string> presets_;
};

int choosersOpened = 0;

// A page's hand-over to Next: the window opened as the pages open it.
void openChooserAsAPageDoes(Fl_Widget*, void*) {
    ++choosersOpened;
    auto* w = new continueWindowClass(400, 300);
    w->build({{"Stay on this page", "tip", 10, false, "", "", {}}, {"Pick particles", "tip", 8, true, "", "", {}}});
    w->set_modal();
    w->show();
}

std::vector<continueWindowClass*> choosersShown() {
    std::vector<continueWindowClass*> found;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (auto* c = dynamic_cast<continueWindowClass*>(w); c != nullptr && c->shown()) found.push_back(c);
    return found;
}

struct QuitCalled {
    int status;
};
[[noreturn]] void throwingExit(int status) { throw QuitCalled{status}; }

// A double click on Next opens one window: it is modal from its first showing, so the second
// press, the label key of Next and a click on Back go nowhere; a click on Exit asks whether to
// quit, "No" leaving the window up and "Yes" ending the front end.
TEST_F(ContinueWindowTest, ADoubleClickOnNextOpensOneWindowAndExitAsksToQuit) {
    main_->begin();
    Fl_Button next(400, 360, 90, 25, "&Next");
    Fl_Button back(300, 360, 90, 25, "&Back");
    Fl_Button exit(500, 360, 90, 25, "&Exit");
    Fl_Box handOver(0, 0, 1, 1);
    main_->end();
    next.callback(nextButton_cb);
    back.callback(backButton_cb);
    exit.callback(exitButton_cb);
    handOver.callback(openChooserAsAPageDoes);
    handOver.hide();
    nextButton = &next;
    backButton = &back;
    exitButton = &exit;
    const bool taku = takuMode;
    const std::string cwd = iCWD;
    takuMode = false;
    iCWD = dir_.string() + "/";
    wizardCtrlConfirm = true;
    wizardCtrlFunction = &handOver;
    choosersOpened = 0;
    setExitRoutine(throwingExit);

    clickThroughWindow(&next);
    clickThroughWindow(&next);
    settle();
    EXPECT_EQ(choosersOpened, 1);
    ASSERT_EQ(choosersShown().size(), 1u);
    continueWindowClass* w = choosersShown()[0];
    EXPECT_EQ(Fl::modal(), w);
    EXPECT_EQ(Fl::focus(), w->continueButton);
    pressWith(main_, FL_ALT, 'n', "n");
    pressWith(w, FL_ALT, 'n', "n");
    clickThroughWindow(&back);
    settle();
    EXPECT_EQ(choosersOpened, 1);
    EXPECT_EQ(WizardChild, 10);

    dialogs_.answers = {2, 1};   // "No", then "Yes"
    clickThroughWindow(&exit);
    settle();
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message, "Do you really want to quit the program ?");
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"", "Yes", "No"}));
    EXPECT_TRUE(w->shown());
    int status = -1;
    try {
        clickThroughWindow(&exit);
    } catch (const QuitCalled& q) {
        status = q.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogs_.questions.size(), 2u);

    // "&Continue" goes on as chosen; the toolkit's event handling is its own again.
    clickThroughWindow(w->continueButton);
    ASSERT_TRUE(waitFor([] { return WizardChild == 8; }));
    EXPECT_EQ(Fl::event_dispatch(), nullptr);
    EXPECT_EQ(continueWindowClass::shownWindow(), nullptr);

    setExitRoutine(nullptr);
    nextButton = backButton = exitButton = nullptr;
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
    takuMode = taku;
    iCWD = cwd;
}

TEST_F(ContinueWindowTest, EscapeDoesNotCloseTheWindow) {
    continueWindowClass* w = open(twoChoices());
    EXPECT_EQ(w->chosenIndex(), 1);   // the preselected choice
    pressKey(w, FL_Escape);
    settle();
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(WizardChild, 10);
    delete w;
}

// A choice longer than the list is wide is labelled smaller, so that it is read whole, and the
// others with it, so that they read alike; short choices keep the normal size. With more choices
// than the list holds the scroll bar takes its share.
TEST_F(ContinueWindowTest, ALongChoiceIsLabelledSmallerToFitTheList) {
    const std::string longText = "The End of the Single Particle Analysis in KORVEX and a few words more";
    for (const int count : {2, 12}) {
        SCOPED_TRACE(count);
        std::vector<continueButtonStruct> list = twoChoices();
        while (static_cast<int>(list.size()) < count - 1) list.push_back(list[0]);
        list.push_back({longText, "tip", 9, false, "", "", {}});
        continueWindowClass* w = open(list);
        const int visible = w->scroll->x() + w->scroll->w() - (count > 6 ? Fl::scrollbar_size() : 0);
        for (Fl_Radio_Round_Button* b : w->buttons) {
            fl_font(b->labelfont(), b->labelsize());
            EXPECT_LE(b->x() + 20 + static_cast<int>(fl_width(b->label())), visible) << b->label();
            EXPECT_LE(b->x() + b->w(), visible + 20) << b->label();
        }
        // all alike, the long one whole
        EXPECT_LT(w->buttons.back()->labelsize(), FL_NORMAL_SIZE);
        for (Fl_Radio_Round_Button* b : w->buttons) EXPECT_EQ(b->labelsize(), w->buttons.back()->labelsize());
        EXPECT_EQ(std::string(w->buttons.back()->label()), longText);
        delete w;
    }
    continueWindowClass* w = open(twoChoices());
    for (Fl_Radio_Round_Button* b : w->buttons) EXPECT_EQ(b->labelsize(), FL_NORMAL_SIZE) << b->label();
    delete w;
}

TEST_F(ContinueWindowTest, TheWindowManagersCloseDeletesTheWindowLikeContinue) {
    continueWindowClass* w = open(twoChoices());
    ASSERT_TRUE(waitFor([&] { return w->visible() && fl_xid(w) != 0; }));
    Fl_Widget_Tracker tracker(w);
    const std::string before = project();
    ASSERT_TRUE(sendDeleteWindow(w));
    ASSERT_TRUE(waitFor([&] { return tracker.deleted(); })) << "the closed window is kept";
    // Nothing was chosen.
    settle();
    EXPECT_EQ(WizardChild, 10);
    EXPECT_EQ(project(), before);
}

TEST_F(ContinueWindowTest, ContinueWritesTheKeySwitchesAndPresets) {
    continueWindowClass* w = open(twoChoices());
    wizardCtrlConfirm = true;
    wizardCtrlError = true;
    clickThroughWindow(w->continueButton);
    EXPECT_FALSE(wizardCtrlConfirm);
    EXPECT_FALSE(wizardCtrlError);
    // Written and sorted at once; the switch follows on the timer.
    EXPECT_EQ(project(), "0100_A: a\n0300_NEXT: picking\n0500_INPUT: chosen.hed\n0900_Z: z\n");
    ASSERT_TRUE(waitFor([] { return WizardChild == 8; }));
    ASSERT_TRUE(waitFor([this] { return !presets_.empty(); }));
    EXPECT_EQ(presets_, (std::vector<std::string>{"0=chosen.hed"}));
}

TEST_F(ContinueWindowTest, TheCurrentPageDoesNothing) {
    continueWindowClass* w = open(twoChoices());
    clickThroughWindow(w->buttons[0]);
    ASSERT_TRUE(w->buttons[0]->value());
    const std::string before = project();
    clickThroughWindow(w->continueButton);
    settle();
    Fl::wait(0.05);
    EXPECT_EQ(WizardChild, 10);
    EXPECT_EQ(project(), before);
    EXPECT_TRUE(presets_.empty());
}

TEST_F(ContinueWindowTest, AnActionWidgetTakesTheChoice) {
    continueWindowClass* w = open(twoChoices());
    static int handed = -1;
    static Fl_Widget* from = nullptr;
    handed = -1;
    w->actionBox->callback([](Fl_Widget* window, void* index) {
        from = window;
        handed = *static_cast<int*>(index);
    });
    const std::string before = project();
    clickThroughWindow(w->continueButton);
    EXPECT_EQ(from, w);
    EXPECT_EQ(handed, 1);
    settle();
    Fl::wait(0.05);
    EXPECT_EQ(WizardChild, 10);
    EXPECT_EQ(project(), before);
}

}  // namespace
