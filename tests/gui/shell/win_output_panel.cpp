// The print-out panel in a shown window: automatic scrolling and reading back, the Zoom and Save
// buttons, the zoom window and saving the print-out.
#include "win_fixture.h"

#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/pages.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scrollbar.H>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wintest;

namespace {

// Each test gets a fresh 700 by 500 window holding one 600 by 300 panel, already shown and
// settled, because scrolling and button visibility depend on a laid-out, shown widget.
class OutputPanelTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The new window becomes FLTK's current group, so the panel built next is its child until
        // end() closes the group.
        window_ = new Fl_Double_Window(100, 100, 700, 500, "panel");
        panel_ = new KorvexOutput(10, 10, 600, 300);
        window_->end();
        window_->show();
        settle();
    }
    void TearDown() override {
        // Deleting the window deletes the panel with it, so panel_ dangles from here on.
        delete window_;
        DialogTest::TearDown();
    }
    // Tells whether the end of the buffer lies in the lines now displayed: position_to_xy returns
    // 0 for a position outside them. Pending events are handled first, so that a scroll still
    // under way counts; x and y are not used.
    bool lastVisible() {
        int x = 0, y = 0;
        settle();
        return panel_->display()->position_to_xy(panel_->buffer()->length(), &x, &y) != 0;
    }
    static std::string lines(int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }
    Fl_Double_Window* window_ = nullptr;
    KorvexOutput* panel_ = nullptr;
};

TEST_F(OutputPanelTest, FollowsThePrintOutUntilTheUserReadsBack) {
    EXPECT_TRUE(panel_->autoScroll());
    EXPECT_EQ(panel_->fontSize(), FL_NORMAL_SIZE);
    EXPECT_EQ(panel_->display()->textfont(), FL_COURIER);
    EXPECT_EQ(panel_->logFileName(), "logfile.log");
    // 300 lines are far more than a panel 300 pixels high can show, so the end is visible only if
    // the view has moved.
    panel_->append(lines(0, 300));
    EXPECT_TRUE(lastVisible());

    // The wheel over the print-out: the user reads back, new print-out does not move the view.
    mouseAt(panel_, FL_MOUSEWHEEL, -3);
    EXPECT_FALSE(panel_->autoScroll());
    panel_->append(lines(300, 600));
    EXPECT_FALSE(lastVisible());

    // Leaving the panel follows the print-out again.
    mouseAt(panel_, FL_LEAVE);
    EXPECT_TRUE(panel_->autoScroll());
    // A single line is enough here: the append has to bring the view down from where the reading
    // back left it.
    panel_->append(lines(600, 601));
    EXPECT_TRUE(lastVisible());
    EXPECT_NE(panel_->buffer()->text(), nullptr);
}

TEST_F(OutputPanelTest, ALongLastLineIsShownFromItsStartWithTheLinesAboveIt) {
    // A program's question ends the print-out while it waits for its answer; its line is padded
    // far wider than the panel.
    panel_->append(lines(0, 40));
    // It comes in pieces, as a program's output does: the line's start, then the rest of it.
    panel_->append(" stack [r1_ctf_final] : ");
    settle();
    panel_->append("Images to extract [USE_ALL]" + std::string(200, ' ') + ":");
    settle();
    auto* display = panel_->display();
    // The print-out ends without a newline, so line_start(end) is the start of the unfinished
    // question, not an empty line after it.
    const int end = panel_->buffer()->length();
    int lastX = 0, lastY = 0, aboveX = 0, aboveY = 0;
    ASSERT_TRUE(display->position_to_xy(panel_->buffer()->line_start(end), &lastX, &lastY));
    ASSERT_TRUE(display->position_to_xy(panel_->buffer()->line_start(end) - 8, &aboveX, &aboveY));
    // Both lines start at the text's left edge, not scrolled out of the view to the left.
    EXPECT_EQ(lastX, aboveX);
    EXPECT_GE(lastX, display->x());
    EXPECT_LT(lastX, display->x() + 20);
    EXPECT_GT(lastY, aboveY);
}

TEST_F(OutputPanelTest, ZeroBytesAreDroppedNotTheRest) {
    // The length must be given: 6 + 1 + 5 + 1 = 13 bytes. Built from the literal alone, the string
    // would end at the zero byte and "after" would never reach the panel.
    panel_->append(std::string("before\0after\n", 13));
    // text() returns an allocated copy that the caller has to free.
    char* text = panel_->buffer()->text();
    EXPECT_STREQ(text, "beforeafter\n");
    free(text);
    panel_->clear();
    EXPECT_EQ(panel_->buffer()->length(), 0);
}

TEST_F(OutputPanelTest, ButtonsShowOverAPanelWithTextClearOfTheScrollBar) {
    // The panel is still empty, so the pointer entering it must not bring up the buttons.
    mouseAt(panel_, FL_ENTER);
    EXPECT_FALSE(panel_->saveButton()->visible());
    EXPECT_FALSE(panel_->zoomButton()->visible());
    mouseAt(panel_, FL_LEAVE);

    panel_->append(lines(0, 300));
    settle();
    mouseAt(panel_, FL_ENTER);
    ASSERT_TRUE(panel_->saveButton()->visible());
    ASSERT_TRUE(panel_->zoomButton()->visible());
    KorvexTextDisplay* d = panel_->display();
    int scrollbar = 0;
    // The display's scroll bars are among its children; the width of the visible vertical one is
    // needed to work out where Save may end.
    for (int i = 0; i < d->children(); ++i) {
        auto* bar = dynamic_cast<Fl_Scrollbar*>(d->child(i));
        if (bar && bar->visible() && bar->type() == FL_VERTICAL) scrollbar = bar->w();
    }
    // A width of 0 would mean that no bar was found, and the position check below would then prove
    // nothing about keeping clear of it.
    EXPECT_GT(scrollbar, 0);
    Fl_Button* save = panel_->saveButton();
    Fl_Button* zoom = panel_->zoomButton();
    EXPECT_EQ(save->w(), 50);
    EXPECT_EQ(save->h(), 25);
    // Save ends 2 pixels left of the bar: with the display at x 10, 600 wide, and a bar 16 wide,
    // its right edge is 10 + 600 - 16 - 2 = 592.
    EXPECT_EQ(save->x() + save->w(), d->x() + d->w() - scrollbar - 2);
    EXPECT_EQ(zoom->x(), d->x() + 2);
    EXPECT_EQ(zoom->y(), save->y());
    EXPECT_LE(save->y() + save->h(), d->y() + d->h() - 2);

    mouseAt(panel_, FL_LEAVE);
    EXPECT_FALSE(save->visible());
    EXPECT_FALSE(zoom->visible());
}

TEST_F(OutputPanelTest, ZoomMovesTheDisplayAndEscapeBringsItBack) {
    panel_->append(lines(0, 50));
    // The zoom window takes its title from the current page, so the label expected below is
    // pLabel[3].
    WizardChild = 3;
    KorvexTextDisplay* d = panel_->display();
    // A size other than FL_NORMAL_SIZE makes both changes visible: to the normal size in the zoom,
    // and back to 9 after it.
    d->textsize(9);
    KorvexOutput::zoom_cb(panel_->zoomButton(), panel_);
    // The display itself is moved, not copied, so its window() is now the zoom window.
    Fl_Window* zoom = d->window();
    ASSERT_NE(zoom, window_);
    EXPECT_STREQ(zoom->label(), pLabel[3]);
    EXPECT_TRUE(zoom->modal());
    EXPECT_EQ(d->textsize(), FL_NORMAL_SIZE);
    EXPECT_EQ(d->w(), zoom->w());
    EXPECT_EQ(d->h(), zoom->h() - 30);
    panel_->append("while zoomed\n");
    settle();
    // The panel without its display takes presses and does nothing with them.
    EXPECT_EQ(mouseAt(panel_, FL_PUSH), 1);
    EXPECT_TRUE(panel_->autoScroll());

    pressKey(zoom, FL_Escape);
    settle();
    // The display has to be the first child again: FLTK draws children in order, so whatever
    // follows it in the panel is drawn over it.
    EXPECT_EQ(panel_->child(0), d);
    EXPECT_EQ(d->window(), window_);
    EXPECT_EQ(d->textsize(), 9);
    EXPECT_EQ(d->x(), panel_->x());
    EXPECT_EQ(d->w(), panel_->w());
    EXPECT_EQ(d->h(), panel_->h());
    WizardChild = 0;
}

TEST_F(OutputPanelTest, SaveWritesTheWholePrintOutOrSaysWhyNot) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx_panel_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string text = lines(0, 2000);
    panel_->append(text);
    iPrefix = "ribo";
    // Queued paths answer the file chooser in turn, one for each save; with none queued the
    // chooser counts as cancelled, which a later step relies on.
    dialogs_.chosen.push_back({(dir / "out.log").string()});
    KorvexOutput::save_cb(panel_->saveButton(), panel_);
    ASSERT_EQ(dialogs_.choosers.size(), 1U);
    const FileChooserRequest& request = dialogs_.choosers[0];
    EXPECT_EQ(request.title, "KORVEX File Chooser");
    EXPECT_EQ(request.directory, ".");
    EXPECT_EQ(request.type, 4);
    // rfind with start 0 can match only at the beginning, so this checks that the proposed name
    // starts with the prefix and an underscore.
    EXPECT_EQ(request.proposedName.rfind("ribo_", 0), 0U) << request.proposedName;
    std::ifstream in(dir / "out.log");
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), text);
    EXPECT_TRUE(dialogs_.alerts.empty());

    // The folder "missing" is never created, so the file cannot be written and the alert has to
    // name its path.
    dialogs_.chosen.push_back({(dir / "missing" / "out.log").string()});
    KorvexOutput::save_cb(panel_->saveButton(), panel_);
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_NE(dialogs_.alerts[0].find("missing/out.log"), std::string::npos) << dialogs_.alerts[0];

    KorvexOutput::save_cb(panel_->saveButton(), panel_);   // cancelled: nothing happens
    // The one alert is still that of the failed save; the list is not cleared between the steps.
    EXPECT_EQ(dialogs_.alerts.size(), 1U);

    // A link planted under the chosen name is replaced, the file it names left as it was.
    std::filesystem::create_directories(dir / "own");
    std::ofstream(dir / "own" / "notes.txt") << "keep\n";
    std::filesystem::create_symlink(dir / "own" / "notes.txt", dir / "linked.log");
    dialogs_.chosen.push_back({(dir / "linked.log").string()});
    KorvexOutput::save_cb(panel_->saveButton(), panel_);
    EXPECT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "linked.log"));
    // file_size follows links, so it speaks of a file of its own only together with the is_symlink
    // check before it.
    EXPECT_EQ(std::filesystem::file_size(dir / "linked.log"), text.size());
    std::ifstream kept(dir / "own" / "notes.txt");
    std::string line;
    EXPECT_TRUE(std::getline(kept, line) && line == "keep");
    // iPrefix is a global and would otherwise carry over into later tests.
    iPrefix.clear();
    std::filesystem::remove_all(dir);
}

}  // namespace
