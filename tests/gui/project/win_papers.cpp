// The papers panel of the start page: "Read" loading the installation's papers (PDF files made by
// Ghostscript, thumbnails by PIL) into the viewer, the tiles and their names, the icon sizes, a
// click opening the paper through the desktop's opener, leaving the page, and the extra paper
// folders added and removed through the settings file.
#include "../shell/win_fixture.h"

#include "project/papers.h"
#include "shell/globals.h"
#include "shell/pages.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/fl_draw.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class PapersTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_papers_" + std::to_string(getpid()));
        fs::remove_all(base_);
        for (const char* d : {"home", "fltk/Papers", "bin", "extra", "work"}) fs::create_directories(base_ / d);
        papers_ = base_ / "fltk" / "Papers";
        saved_ = {env("HOME"), env("FLTK_HOME"), env("PATH")};
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("FLTK_HOME", (base_ / "fltk").c_str(), 1);
        opened_ = base_ / "opened.log";
        std::ofstream(base_ / "bin" / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                                  << opened_.string() << "'; done\nexit 0\n";
        fs::permissions(base_ / "bin" / "xdg-open", fs::perms::owner_all);
        setenv("PATH", ((base_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        iCWD = (base_ / "work").string();
        old_ = fs::current_path();
    }
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        delete korvexPaperBox;   // one not placed in a group
        startPageWidgetsGroup = startPagePapersGroup = nullptr;
        settle();
        iCWD.clear();
        fs::current_path(old_);
        restore("HOME", saved_[0]);
        restore("FLTK_HOME", saved_[1]);
        restore("PATH", saved_[2]);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    static std::string env(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }
    static void restore(const char* name, const std::string& v) {
        if (v.empty()) {
            unsetenv(name);
        } else {
            setenv(name, v.c_str(), 1);
        }
    }
    // A PDF file made by Ghostscript (one page) and a thumbnail made by PIL, made before the suite's
    // cases and removed after them: a repeated run of the suite makes them again.
    static fs::path& fixtureDir() {
        static fs::path dir;
        return dir;
    }
    static fs::path fixtures() { return fixtureDir(); }
    static void SetUpTestSuite() {
        const fs::path d = fs::temp_directory_path() / ("kx_paper_fixtures_" + std::to_string(getpid()));
        fs::create_directories(d);
        const bool made =
            run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile='" + (d / "one.pdf").string() +
                "' -c showpage >/dev/null 2>&1") &&
            run("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (200, 280), (200, 40, 40))"
                ".save('" + (d / "one.jpg").string() + "')\"");
        if (!made) fs::remove_all(d);
        fixtureDir() = made ? d : fs::path();
    }
    static void TearDownTestSuite() {
        if (!fixtures().empty()) fs::remove_all(fixtures());
        fixtureDir().clear();
    }
    static void pdf(const fs::path& file) {
        ASSERT_FALSE(fixtures().empty()) << "Ghostscript or PIL could not make the fixtures";
        fs::copy_file(fixtures() / "one.pdf", file);
    }
    static void thumbnail(const fs::path& file) {
        ASSERT_FALSE(fixtures().empty());
        fs::copy_file(fixtures() / "one.jpg", file);
    }
    void standardPapers() {
        pdf(papers_ / "a.pdf");
        thumbnail(papers_ / "a.jpg");
        pdf(papers_ / "b.pdf");
        std::ofstream(papers_ / "b.jpg") << "not a picture\n";
        pdf(papers_ / "c.d.pdf");
        pdf(papers_ / "paper.PDF");
    }
    void settings(const std::string& text) { std::ofstream(base_ / "home" / ".korvex_gui_settings") << text; }
    std::string settingsText() { return slurp(base_ / "home" / ".korvex_gui_settings"); }
    void build() {
        window_ = new Fl_Double_Window(1530, 850, "papers");
        page_ = new Fl_Group(10, 30, 1520, 820);
        startPageWidgetsGroup = new Fl_Group(450, 55, 1050, 785);
        new Fl_Box(460, 65, 100, 25, "picture");
        startPageWidgetsGroup->end();
        startPagePapersGroup = new Fl_Group(450, 55, 1050, 785);
        startPagePapersGroup->box(FL_DOWN_BOX);
        startPagePapersGroup->end();
        startPagePapersGroup->hide();
        bottom_ = new KorvexStartPageBottom(15, 635, 410, 205);
        page_->end();
        window_->end();
        window_->show();
        settle();
    }
    // A click on line `line` (1 the first) of a browser, with the modifier keys `state` held.
    static void clickLine(Fl_Browser* browser, int line, int state = 0) {
        fl_font(browser->textfont(), browser->textsize());
        const int height = fl_height() + 2;   // a line: the text's height and its spacing
        Fl_Window* window = browser->window();
        Fl::e_x = browser->x() + browser->w() / 2;
        Fl::e_y = browser->y() + Fl::box_dy(browser->box()) + (line - 1) * height + height / 2;
        Fl::e_x_root = Fl::e_x + window->x_root();
        Fl::e_y_root = Fl::e_y + window->y_root();
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        Fl::e_clicks = 0;
        Fl::e_is_click = 0;
        Fl::e_state = state | FL_BUTTON1;
        Fl::handle(FL_PUSH, window);
        Fl::e_state = state;
        Fl::e_is_click = 1;
        Fl::handle(FL_RELEASE, window);
        Fl::e_state = 0;
        settle();
    }
    void read() {
        click(bottom_->readButton);
        ASSERT_TRUE(waitFor([] { return korvexPaperBox && korvexPaperBox->parent() == startPagePapersGroup; }));
        settle();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (Thumbnail* t : korvexPaperBox->tiles()) out.push_back(fs::path(t->basePath).filename().string());
        return out;
    }

    fs::path base_, papers_, opened_, old_;
    std::vector<std::string> saved_;
    Fl_Double_Window* window_ = nullptr;
    Fl_Group* page_ = nullptr;
    KorvexStartPageBottom* bottom_ = nullptr;
};

TEST_F(PapersTest, ReadShowsTheTilesAndLeavingThePageClosesThem) {
    standardPapers();
    build();
    EXPECT_FALSE(bottom_->increaseButton->active());
    EXPECT_FALSE(bottom_->removeDirButton->active());
    read();
    EXPECT_FALSE(startPageWidgetsGroup->visible());
    EXPECT_TRUE(startPagePapersGroup->visible());
    EXPECT_STREQ(bottom_->readButton->label(), "Close");
    EXPECT_TRUE(bottom_->increaseButton->active());
    EXPECT_TRUE(bottom_->decreaseButton->active());
    EXPECT_FALSE(bottom_->removeDirButton->active());
    // 2 pixels in from the papers group; paper.PDF is not a paper; a.b.pdf shows as a.b.
    EXPECT_EQ(korvexPaperBox->x(), 452);
    EXPECT_EQ(korvexPaperBox->w(), 1046);
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "c.d"}));
    const std::vector<Thumbnail*> tiles = korvexPaperBox->tiles();
    for (Thumbnail* t : tiles) {
        EXPECT_EQ(t->w(), 418);   // three papers: 0.4 of the viewer's width, square
        EXPECT_EQ(t->h(), 418);
    }
    ASSERT_NE(tiles[0]->pictureBox, nullptr);
    EXPECT_NE(tiles[0]->pictureBox->image(), nullptr);
    EXPECT_EQ(tiles[1]->pictureBox, nullptr);   // a picture that cannot be decoded shows the name
    EXPECT_STREQ(tiles[1]->label(), "b");
    EXPECT_EQ(tiles[2]->pictureBox, nullptr);
    EXPECT_STREQ(tiles[2]->label(), "c.d");
    // Two columns of 418 in 1046: the second tile beside the first, the third below.
    EXPECT_EQ(tiles[1]->x() - tiles[0]->x(), 428);
    EXPECT_EQ(tiles[2]->y() - tiles[0]->y(), 428);

    // The wizard leaves the start page: the papers close.
    page_->hide();
    settle();
    EXPECT_EQ(bottom_->readButton->value(), 0);
    EXPECT_STREQ(bottom_->readButton->label(), "Read");
    EXPECT_FALSE(startPagePapersGroup->visible());
    EXPECT_TRUE(startPageWidgetsGroup->visible());
    EXPECT_FALSE(bottom_->increaseButton->active());
}

TEST_F(PapersTest, IconSizesAndTheirLimits) {
    standardPapers();
    settings("FONTSIZE: 14\nPDF_ICON_SIZE: 210,180\n");
    build();
    read();
    EXPECT_EQ(korvexPaperBox->tiles()[0]->w(), 210);
    EXPECT_EQ(korvexPaperBox->tiles()[0]->h(), 180);
    click(bottom_->decreaseButton);
    EXPECT_EQ(korvexPaperBox->tiles()[0]->w(), 160);
    EXPECT_TRUE(bottom_->decreaseButton->active());
    EXPECT_EQ(settingsText(), "FONTSIZE: 14\nPDF_ICON_SIZE: 160,130\n");
    click(bottom_->increaseButton);
    click(bottom_->decreaseButton);   // 210 -> 160 ... and 200 -> 150 below
    for (Thumbnail* t : korvexPaperBox->tiles()) t->resize(t->x(), t->y(), 200, 200);
    click(bottom_->decreaseButton);
    EXPECT_EQ(korvexPaperBox->tiles()[0]->w(), 150);
    EXPECT_FALSE(bottom_->decreaseButton->active());
    EXPECT_TRUE(bottom_->increaseButton->active());
    // "+" stops once two tiles and 200 pixels no longer fit the viewer's 1046.
    for (Thumbnail* t : korvexPaperBox->tiles()) t->resize(t->x(), t->y(), 400, 400);
    click(bottom_->increaseButton);
    EXPECT_EQ(korvexPaperBox->tiles()[0]->w(), 450);
    EXPECT_FALSE(bottom_->increaseButton->active());
    EXPECT_TRUE(bottom_->decreaseButton->active());
    EXPECT_EQ(settingsText(), "FONTSIZE: 14\nPDF_ICON_SIZE: 450,450\n");
}

// A click on a tile's picture, as the tile gets it from the server: the press, then the release.
void clickPicture(Thumbnail* tile) {
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    Fl::e_x = tile->pictureBox->x() + 5;
    Fl::e_y = tile->pictureBox->y() + 5;
    EXPECT_EQ(tile->handle(FL_PUSH), 1);
    Fl::e_state = 0;
    EXPECT_EQ(tile->handle(FL_RELEASE), 1);
}

TEST_F(PapersTest, AClickOpensThePaperAndRemembersIt) {
    standardPapers();
    build();
    read();
    Thumbnail* tile = korvexPaperBox->tiles()[0];
    ASSERT_NE(tile->pictureBox, nullptr);
    clickPicture(tile);
    const std::string pdfPath = (papers_ / "a.pdf").string();
    ASSERT_TRUE(waitFor([this] { return !slurp(opened_).empty(); }));
    EXPECT_EQ(slurp(opened_), "file://" + pdfPath + "\n");
    EXPECT_EQ(settingsText(), "PAPER: " + pdfPath + "\n");
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A paper whose name holds what a URI reads as its own ("#" starts a fragment, "%2e" is a dot):
// the viewer is handed the name percent-encoded, the settings keep it as it is.
TEST_F(PapersTest, AClickOnAPaperWithAnOddNameHandsTheViewerItsEncodedName) {
    pdf(papers_ / "notes #2 %2e%2e caf\xc3\xa9.pdf");
    thumbnail(papers_ / "notes #2 %2e%2e caf\xc3\xa9.jpg");
    build();
    read();
    ASSERT_EQ(korvexPaperBox->tiles().size(), 1u);
    Thumbnail* tile = korvexPaperBox->tiles()[0];
    ASSERT_NE(tile->pictureBox, nullptr);
    clickPicture(tile);
    ASSERT_TRUE(waitFor([this] { return !slurp(opened_).empty(); }));
    EXPECT_EQ(slurp(opened_), "file://" + papers_.string() + "/notes%20%232%20%252e%252e%20caf%C3%A9.pdf\n");
    EXPECT_EQ(settingsText(), "PAPER: " + (papers_ / "notes #2 %2e%2e caf\xc3\xa9.pdf").string() + "\n");
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(PapersTest, NoPapersLeaveTheSizeButtonsInactive) {
    build();
    read();
    EXPECT_TRUE(korvexPaperBox->tiles().empty());
    EXPECT_FALSE(bottom_->increaseButton->active());
    EXPECT_FALSE(bottom_->decreaseButton->active());
}

TEST_F(PapersTest, ExtraFoldersAreShownAndAddedUnderTheFirstFreeNumber) {
    standardPapers();
    pdf(base_ / "extra" / "x.pdf");
    settings("PAPERS_DIR: " + (base_ / "extra").string() + "\nPAPERS_DIR2: /elsewhere\n");
    build();
    read();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c.d", "x"}));
    EXPECT_EQ(korvexPaperBox->tiles()[0]->w(), 300);
    EXPECT_TRUE(bottom_->removeDirButton->active());

    // PAPERS_DIR1 is the first free key; the viewer is built anew on the whole papers group.
    const fs::path added = base_ / "added";
    fs::create_directories(added);
    pdf(added / "y.pdf");
    dialogs_.chosen.push_back({added.string()});
    click(bottom_->addDirButton);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].type, 6);
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX Directory Chooser");
    EXPECT_EQ(dialogs_.choosers[0].filter, iCWD);
    EXPECT_EQ(settingsText(), "PAPERS_DIR: " + (base_ / "extra").string() + "\nPAPERS_DIR2: /elsewhere\nPAPERS_DIR1: " +
                                  added.string() + "\n");
    ASSERT_NE(korvexPaperBox, nullptr);
    EXPECT_EQ(korvexPaperBox->parent(), startPagePapersGroup);
    EXPECT_EQ(korvexPaperBox->x(), 450);
    EXPECT_EQ(korvexPaperBox->w(), 1050);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c.d", "x", "y"}));

    // A cancelled chooser changes nothing.
    const std::string before = settingsText();
    click(bottom_->addDirButton);
    EXPECT_EQ(settingsText(), before);
}

TEST_F(PapersTest, TheRemovalWindowRewritesTheSettings) {
    settings("FONTSIZE: 14\nPAPERS_DIR: /a\nCWD: /w\nPAPERS_DIR1: /b\nPAPERS_DIR2: /c\n");
    build();
    read();   // the papers read, the extra folders can be removed
    ASSERT_TRUE(bottom_->removeDirButton->active());
    click(bottom_->removeDirButton);
    KorvexStartPageRemoveExtraPDFDirectory* w = removeExtraPDFDirectoryWindow;
    ASSERT_NE(w, nullptr);
    // Its list places its lines when it is first drawn: a user clicks on the lines shown.
    ASSERT_TRUE(waitDrawn(w));
    EXPECT_STREQ(w->label(), "Remove extra PDF folder?");
    EXPECT_EQ(w->dirList->size(), 3);
    EXPECT_FALSE(w->removeButton->active());
    EXPECT_EQ(w->maxW, w->minW);
    EXPECT_EQ(w->maxH, w->workH);   // it may grow to the work area's height
    pressKey(w, FL_Escape);
    settle();
    EXPECT_TRUE(w->shown());

    clickLine(w->dirList, 1);
    EXPECT_TRUE(w->removeButton->active());
    click(w->removeButton);
    EXPECT_EQ(settingsText(), "FONTSIZE: 14\nCWD: /w\nPAPERS_DIR: /b\nPAPERS_DIR1: /c\n");
    EXPECT_FALSE(w->removeButton->active());
    ASSERT_EQ(w->dirList->size(), 2);
    EXPECT_STREQ(w->dirList->text(1), "/b");

    // Removing the rest leaves no key.
    clickLine(w->dirList, 1);
    clickLine(w->dirList, 2, FL_CTRL);   // Ctrl adds the line to the selection
    EXPECT_EQ(w->dirList->selected(1) + w->dirList->selected(2), 2);
    click(w->removeButton);
    EXPECT_EQ(settingsText(), "FONTSIZE: 14\nCWD: /w\n");
    click(w->closeButton);
    settle();
    EXPECT_EQ(removeExtraPDFDirectoryWindow, nullptr);
}

}  // namespace
