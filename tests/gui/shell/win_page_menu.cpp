// The page menu and the About window of the main window as korvex_gui builds them: the buttons of
// the built pages, the window's size, Escape, a page button, "&Close menu", opening twice; the
// About window of each mode with and without its picture.
#include "win_fixture.h"
#include "win_label_fit.h"

#include "project/start_page.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/page_menu.h"
#include "shell/pages.h"
#include "app/startup.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Wizard.H>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

class PageMenuTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_menu_" + std::to_string(getpid()));
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "nopictures");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", (std::string(KX_SOURCE_DIR) + "/root").c_str(), 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        savedEnv_ = frontEnv();
        frontEnv().osReleasePath = (base_ / "os-release").string();
        old_ = fs::current_path();
        // The menu closes on any event while the last key seen was Escape (an earlier test's).
        Fl::e_keysym = 0;
    }
    void TearDown() override {
        closeAbout();
        tearDownMainWindow();
        iCWD.clear();
        frontEnv() = savedEnv_;
        fs::current_path(old_);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    void start(std::vector<std::string> options = {}) {
        options.insert(options.begin(), "korvex_gui");
        std::vector<char*> argv;
        for (auto& w : options) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(options.size()), argv.data());
        ASSERT_TRUE(waitFor([] { return iWindow->shown() != 0; }));
        settle();
        iCWD = base_.string() + "/";
        if (KorvexStartPageLeft* pane = startPageLeft(); pane && pane->projectName) {
            pane->projectName->value("p");
            pane->prefixName->value("p");
        }
    }
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        for (int i = 0; mGroup && i < mGroup->children(); ++i) out.push_back(mGroup->child(i)->label());
        return out;
    }
    Fl_Window* aboutWindow() {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (dynamic_cast<aboutWindowClass*>(w)) return w;
        return nullptr;
    }
    void closeAbout() {
        while (Fl_Window* w = aboutWindow()) {
            w->hide();
            delete w;
        }
    }
    fs::path base_, old_;
    FrontEnv savedEnv_;
};

TEST_F(PageMenuTest, TheGuidedMenuListsEveryBuiltPage) {
    start();
    menuButton_cb(nullptr, nullptr);
    ASSERT_NE(menuWindow, nullptr);
    ASSERT_TRUE(waitFor([] { return menuWindow->shown() != 0; }));
    EXPECT_STREQ(menuWindow->label(), "KORVEX menu");
    const std::vector<std::string> labels = buttons();
    ASSERT_EQ(labels.size(), 25U);
    EXPECT_EQ(labels[0], pLabel[0]);
    EXPECT_EQ(labels[23], pLabel[24]);   // page 23 is not built
    EXPECT_EQ(menuWindow->w(), 400);
    EXPECT_EQ(menuWindow->h(), std::min(850, screenHeight()));
    EXPECT_STREQ(mGroup->child(3)->tooltip(), tLabel[3]);
    EXPECT_EQ(mGroup->child(0)->box(), FL_DOWN_BOX);   // the page shown
    EXPECT_EQ(mGroup->child(1)->box(), FL_UP_BOX);

    // Opening again replaces the window.
    Fl_Window* first = menuWindow;
    menuPanelWindow();
    EXPECT_NE(menuWindow, nullptr);
    EXPECT_FALSE(first->visible());
    settle();

    // A page button switches the page and closes the menu.
    auto* camera = static_cast<Fl_Button*>(mGroup->child(3));
    mouseAt(camera, FL_PUSH);
    mouseAt(camera, FL_RELEASE);
    EXPECT_EQ(WizardChild, 3);
    EXPECT_EQ(menuWindow, nullptr);
    settle();

    // "&Close menu" closes without switching; so does Escape.
    menuButton_cb(nullptr, nullptr);
    ASSERT_NE(menuWindow, nullptr);
    EXPECT_EQ(mGroup->child(3)->box(), FL_DOWN_BOX);
    Fl_Button* close = nullptr;
    for (int i = 0; i < menuWindow->children(); ++i)
        if (menuWindow->child(i)->label() && std::string(menuWindow->child(i)->label()) == "&Close menu")
            close = static_cast<Fl_Button*>(menuWindow->child(i));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->y(), menuWindow->h() - 30);
    clickThroughWindow(close);
    EXPECT_EQ(menuWindow, nullptr);
    EXPECT_EQ(WizardChild, 3);
    settle();
    menuButton_cb(nullptr, nullptr);
    ASSERT_TRUE(waitFor([] { return menuWindow && menuWindow->shown(); }));
    pressKey(menuWindow, FL_Escape);
    EXPECT_EQ(menuWindow, nullptr);
    settle();
    EXPECT_EQ(WizardChild, 3);
}

// The widget of the window (or of its groups) labelled `label`.
Fl_Widget* labelled(Fl_Group* group, const char* label) {
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* w = group->child(i);
        if (w->label() && std::string(w->label()) == label) return w;
        if (Fl_Widget* inner = w->as_group() ? labelled(w->as_group(), label) : nullptr) return inner;
    }
    return nullptr;
}

TEST_F(PageMenuTest, EscapeInTheMenuClosesTheMenuAndNothingElse) {
    start();
    // The menu opened by its button: the pointer rests on "Open Menu", in the main window below
    // the menu, when Escape is pressed in the menu.
    Fl_Widget* open = labelled(iWindow, "&Open Menu");
    ASSERT_NE(open, nullptr);
    clickThroughWindow(open);
    ASSERT_TRUE(waitFor([] { return menuWindow && menuWindow->shown(); }));
    menuWindow->take_focus();   // as the window manager gives the new window the keyboard
    ASSERT_TRUE(menuWindow->contains(Fl::focus()));
    Fl::belowmouse(open);
    dialogs_.questions.clear();
    pressKey(menuWindow, FL_Escape);
    settle();
    EXPECT_EQ(menuWindow, nullptr);
    EXPECT_TRUE(dialogs_.questions.empty()) << dialogs_.questions[0].message;
    EXPECT_TRUE(iWindow->shown());
}

// The widget of the window (or of its groups) with that callback.
Fl_Widget* withCallback(Fl_Group* group, Fl_Callback* cb) {
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* w = group->child(i);
        if (w->callback() == cb) return w;
        if (Fl_Widget* inner = w->as_group() ? withCallback(w->as_group(), cb) : nullptr) return inner;
    }
    return nullptr;
}

TEST_F(PageMenuTest, EscapeInTheAboutWindowClosesItAndAsksNothing) {
    start();
    // The About window opened by its button in the top bar, where the pointer then rests.
    Fl_Widget* button = withCallback(iWindow, fl_mac_set_about_cb);
    ASSERT_NE(button, nullptr);
    clickThroughWindow(button);
    Fl_Window* about = aboutWindow();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitFor([about] { return about->shown() != 0; }));
    about->take_focus();   // as the window manager gives the new window the keyboard
    ASSERT_TRUE(about->contains(Fl::focus()));
    Fl::belowmouse(button);
    dialogs_.questions.clear();
    pressKey(about, FL_Escape);
    settle();
    EXPECT_TRUE(dialogs_.questions.empty()) << dialogs_.questions[0].message;
    EXPECT_EQ(aboutWindow(), nullptr);
    EXPECT_TRUE(iWindow->shown());
}

TEST_F(PageMenuTest, TheCameraMenuHasFourButtons) {
    start({"-camera"});
    menuButton_cb(nullptr, nullptr);
    ASSERT_NE(menuWindow, nullptr) << (dialogs_.popups.empty() ? "" : dialogs_.popups[0].first)
                                   << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Start", "Import Micrographs", "Camera Correction", "End"}));
    EXPECT_EQ(menuWindow->h(), 4 * 30 + 100);
}

TEST_F(PageMenuTest, AboutWindowOfEachMode) {
    struct Case {
        std::vector<std::string> options;
        const char* title;
        int height;
        const char* textStart;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {{}, "About TAKU", 240, "TAKU guides you", {kMethodologyAddress, kMakerPagesAddress}},
        {{"-f"}, "About TAKU", 240, "TAKU guides you", {kMethodologyAddress, kMakerPagesAddress}},
        {{"-e"}, "About guiFX2FX", 200, "guiFX2FX converts", {kMakerPagesAddress}},
        {{"-c"}, "About guiKORVEX", 200, "guiKORVEX is the GUI", {kMakerPagesAddress}},
    };
    for (bool pictures : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            if (!pictures) setenv("FLTK_HOME", (base_ / "nopictures").c_str(), 1);
            start(c.options);
            fl_mac_set_about_cb(nullptr, nullptr);
            Fl_Window* about = aboutWindow();
            ASSERT_NE(about, nullptr);
            EXPECT_STREQ(about->label(), c.title);
            EXPECT_EQ(about->w(), 400);
            EXPECT_EQ(about->h(), c.height);
            Fl_Text_Display* text = nullptr;
            Fl_Box* picture = nullptr;
            std::vector<std::string> links;
            for (int i = 0; i < about->children(); ++i) {
                Fl_Widget* w = about->child(i);
                if (auto* t = dynamic_cast<Fl_Text_Display*>(w)) text = t;
                else if (auto* b = dynamic_cast<Fl_Box*>(w); b && b->image()) picture = b;
                else if (w->callback() == openURI_cb) links.push_back(static_cast<const char*>(w->user_data()));
            }
            ASSERT_NE(text, nullptr);
            char* shown = text->buffer()->text();
            EXPECT_EQ(std::string(shown).rfind(c.textStart, 0), 0U) << shown;
            std::free(shown);
            EXPECT_EQ(links, c.links);
            EXPECT_EQ(picture != nullptr, pictures);
            EXPECT_EQ(text->x(), pictures ? 110 : 5);
            if (picture) {
                EXPECT_LE(picture->image()->w(), 98);
                EXPECT_LE(picture->image()->h(), 98);
            }
            // Each press opens a further window; Close destroys its own.
            fl_mac_set_about_cb(nullptr, nullptr);
            int count = 0;
            for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) count += dynamic_cast<aboutWindowClass*>(w) != nullptr;
            EXPECT_EQ(count, 2);
            aboutWindowClass::close_cb(nullptr, about);
            settle();
            closeAbout();
            tearDownMainWindow();
        }
    }
}

// The page menu's entries and the About window's links fit their boxes at the default and at the
// largest font, and the About text wraps instead of needing a sideways scroll.
TEST_F(PageMenuTest, MenuAndAboutLabelsFitAtTheDefaultAndTheLargestFont) {
    const int normal = FL_NORMAL_SIZE;
    for (const char* setting : {"", "FONTSIZE: 18\n"}) {
        SCOPED_TRACE(setting);
        FL_NORMAL_SIZE = 14;
        std::ofstream(base_ / "home" / ".korvex_gui_settings") << setting;
        start();
        menuButton_cb(nullptr, nullptr);
        ASSERT_TRUE(waitFor([] { return menuWindow && menuWindow->shown() != 0; }));
        ASSERT_TRUE(waitDrawn(menuWindow));  // the scroll bars are laid out as the menu is drawn
        std::string cut;
        for (const auto& c : cutLabels(menuWindow, menuWindow->w(), menuWindow->h())) cut += "menu: " + c + "\n";
        fl_mac_set_about_cb(nullptr, nullptr);
        Fl_Window* about = aboutWindow();
        ASSERT_NE(about, nullptr);
        for (const auto& c : cutLabels(about, about->w(), about->h())) cut += "about: " + c + "\n";
        EXPECT_TRUE(cut.empty()) << cut;
        for (int i = 0; i < about->children(); ++i)
            if (auto* text = dynamic_cast<Fl_Text_Display*>(about->child(i))) {
                // Wrapped: the buffer's lines take more display lines than they are.
                EXPECT_GT(text->count_lines(0, text->buffer()->length(), true),
                          text->buffer()->count_lines(0, text->buffer()->length()));
            }
        closeAbout();
        tearDownMainWindow();
    }
    FL_NORMAL_SIZE = normal;
}

}  // namespace
