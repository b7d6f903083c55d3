// The how-to-continue window over a small wizard: Escape does not close it; "&Continue" writes the
// choice's key, switches to its page and presets it, hands the choice to an action widget, or does
// nothing for the page already shown.
#include "win_fixture.h"

#include "project/project_file.h"
#include "shell/continue_window.h"
#include "shell/globals.h"
#include "shell/navigation.h"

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

TEST_F(ContinueWindowTest, EscapeDoesNotCloseTheWindow) {
    continueWindowClass* w = open(twoChoices());
    EXPECT_EQ(w->chosenIndex(), 1);   // the preselected choice
    pressKey(w, FL_Escape);
    settle();
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(WizardChild, 10);
    delete w;
}

// A choice longer than the list is wide is labelled smaller, so that it is read whole; the others
// keep their size. With more choices than the list holds the scroll bar takes its share.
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
        EXPECT_EQ(w->buttons.front()->labelsize(), FL_NORMAL_SIZE);
        EXPECT_LT(w->buttons.back()->labelsize(), FL_NORMAL_SIZE);
        EXPECT_EQ(std::string(w->buttons.back()->label()), longText);
        delete w;
    }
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
