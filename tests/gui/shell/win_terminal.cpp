// The terminal window under the test server: its place and size, typed command lines through the
// shell or run directly, the clear-screen sequence, the environment its child gets, a dialogue
// program answered line by line, "*" closing it, and the question when it is closed while its
// child runs.
#include "win_fixture.h"
#include "win_label_fit.h"

#include "shell/globals.h"
#include "shell/terminal.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

class TerminalTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_term_" + std::to_string(getpid()));
        // The installed root entry by entry, with the kit's stand-in added as zuno/kxt.e.
        const fs::path installed = KX_INSTALL_ROOT;
        fs::create_directories(base_ / "root" / "zuno");
        for (const auto& e : fs::directory_iterator(installed))
            if (e.path().filename() != "zuno") fs::create_symlink(e.path(), base_ / "root" / e.path().filename());
        for (const auto& e : fs::directory_iterator(installed / "zuno"))
            fs::create_symlink(e.path(), base_ / "root" / "zuno" / e.path().filename());
        fs::create_symlink(std::string(KX_DRIVER_DIR) + "/kx_standin", base_ / "root" / "zuno" / "kxt.e");
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        old_ = fs::current_path();
        fs::current_path(base_);
    }
    void TearDown() override {
        // A window that closed itself (a missing program, "*") is gone: only a live one is closed.
        if (term_ && !tracked_->deleted()) term_->closeNow();
        settle();
        fs::current_path(old_);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    KorvexTerminalEmulator* open(const std::string& dir = "", const std::string& program = "") {
        term_ = new KorvexTerminalEmulator(820, 520, "KORVEX Terminal", dir, program);
        tracked_ = std::make_unique<Fl_Widget_Tracker>(term_);
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
        EXPECT_TRUE(waitFor([&] { return tracked_->deleted() || term_->shown() != 0; }));
        return term_;
    }
    std::string text() const {
        if (!term_ || tracked_->deleted()) return "";
        char* t = term_->terminal()->textBuffer()->text();
        std::string s = t;
        std::free(t);
        return s;
    }
    bool shows(const std::string& what, double seconds = 10.0) {
        return waitFor([&] { return text().find(what) != std::string::npos; }, seconds);
    }
    void type(const std::string& line) {
        Fl::focus(term_->terminal());
        typeText(term_, line);
        pressKey(term_, FL_Enter, "\r");
    }
    bool idle() {
        return waitFor([&] { return !term_->terminal()->running(); });
    }
    fs::path base_, old_;
    KorvexTerminalEmulator* term_ = nullptr;
    std::unique_ptr<Fl_Widget_Tracker> tracked_;
};

// No label of the terminal is cut or over a field, at the default and at the largest base font
// (KX_SHOTS=<folder>: a picture of each, to look at).
TEST_F(TerminalTest, ItsLabelsFitAtTheDefaultAndTheLargestFont) {
    const int normal = FL_NORMAL_SIZE;
    for (int size : {14, 18}) {
        SCOPED_TRACE(size);
        FL_NORMAL_SIZE = size;
        open();
        ASSERT_TRUE(waitDrawn(term_));
        std::string cut;
        for (const auto& c : cutLabels(term_, term_->w(), term_->h())) cut += c + "\n";
        EXPECT_TRUE(cut.empty()) << cut;
        if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(term_, std::string(shots) + "/terminal_" + std::to_string(size) + ".ppm");
        term_->closeNow();
        term_ = nullptr;
        settle();
    }
    FL_NORMAL_SIZE = normal;
}

TEST_F(TerminalTest, ShellLinesRunThroughShOrDirectly) {
    open();
    EXPECT_EQ(term_->w(), 820);
    EXPECT_EQ(term_->h(), 520);
    EXPECT_STREQ(term_->label(), "KORVEX Terminal");
    EXPECT_EQ(term_->terminal()->x(), 10);
    EXPECT_EQ(term_->terminal()->w(), 800);
    EXPECT_EQ(term_->terminal()->h(), 470);
    EXPECT_EQ(term_->closeButton()->x(), 820 - 110);
    EXPECT_EQ(term_->closeButton()->y(), 520 - 30);
    EXPECT_NE(text().find("\nEnter a shell command: "), std::string::npos);

    type("echo $0");
    ASSERT_TRUE(shows("/bin/sh\n"));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shows("\n\nEnter a shell command: "));
    EXPECT_NE(text().find(std::string(75, '=')), std::string::npos);   // the run's banner

    // A full path runs with its words as the arguments: the shell would expand "$HOME".
    type("/bin/echo direct $HOME");
    ASSERT_TRUE(shows("direct $HOME\n"));
    ASSERT_TRUE(idle());

    type("printf 'old\\033[H\\033[Jnew'");
    ASSERT_TRUE(shows("new"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(text().find("old"), std::string::npos);

    type("env");
    ASSERT_TRUE(shows("KORVEX_BATCH=FALSE"));
    ASSERT_TRUE(idle());
    const std::string t = text();
    EXPECT_NE(t.find("TERM=vt100\n"), std::string::npos);
    EXPECT_NE(t.find(std::string("DISPLAY=") + std::getenv("DISPLAY") + "\n"), std::string::npos);
    EXPECT_NE(t.find("KORVEX_ROOT=" + (base_ / "root").string() + "\n"), std::string::npos);
    EXPECT_EQ(t.find("HOME="), std::string::npos);
}

TEST_F(TerminalTest, ADialogueProgramTakesTypedAnswersAndStarCloses) {
    std::ofstream(base_ / ".standin_kxt.ctl") << "QUESTIONS: 5\n";
    open("zuno", "kxt");
    ASSERT_TRUE(shows("Answer 1")) << text();
    type("first answer");
    ASSERT_TRUE(shows("Answer 2"));
    type("second");
    ASSERT_TRUE(shows("Answer 3"));
    type("*");
    ASSERT_TRUE(waitFor([&] { return tracked_->deleted(); }));
    term_ = nullptr;
    std::ifstream log(base_ / ".standin_kxt.log");
    std::stringstream s;
    s << log.rdbuf();
    EXPECT_NE(s.str().find("QUESTION_1: first answer\n"), std::string::npos) << s.str();
    EXPECT_NE(s.str().find("QUESTION_2: second\n"), std::string::npos);
    EXPECT_TRUE(dialogs_.questions.empty());
}

TEST_F(TerminalTest, ClosingWhileTheChildRunsAsks) {
    open();
    type("sleep 30");
    ASSERT_TRUE(waitFor([&] { return term_->terminal()->running(); }));
    const pid_t child = term_->terminal()->pid();
    dialogs_.answers = {2};   // "No"
    pressKey(term_, FL_Escape);
    ASSERT_EQ(dialogs_.questions.size(), 1U);
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"", "Yes", "No"}));
    EXPECT_NE(dialogs_.questions[0].message.find("is still running"), std::string::npos);
    EXPECT_TRUE(term_->terminal()->running());
    dialogs_.answers = {1};   // "Yes"
    clickThroughWindow(term_->closeButton());
    EXPECT_EQ(dialogs_.questions.size(), 2U);
    term_ = nullptr;
    settle();
    EXPECT_TRUE(waitFor([&] { return ::kill(child, 0) != 0; }));   // ended and reaped
}

TEST_F(TerminalTest, AMissingProgramIsNamed) {
    term_ = new KorvexTerminalEmulator(820, 520, "KORVEX Terminal", "zuno", "nothing");
    term_ = nullptr;
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_EQ(dialogs_.alerts[0], "KORVEX executable " + (base_ / "root").string() + "/zuno/nothing.e does not exist");
}

}  // namespace
