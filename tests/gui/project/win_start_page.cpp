// The start page of the main window as korvex_gui builds it: the working directory typed, browsed
// and read from the settings; the projects of the directory listed, created, selected, renamed and
// removed; the program settings; the start picture and the cube.
#include "../shell/win_fixture.h"

#include "store/project_file.h"
#include "project/start_cube.h"
#include "project/start_page.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/settings.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "app/startup.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <cstdint>
#include <fstream>
#include <sstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

struct ExitCalled {
    int status;
};
[[noreturn]] void throwingExit(int status) { throw ExitCalled{status}; }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StartPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_startpage_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "work");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", (std::string(KX_SOURCE_DIR) + "/root").c_str(), 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        setExitRoutine(throwingExit);
        savedEnv_ = frontEnv();
        frontEnv().osReleasePath = (base_ / "os-release").string();
        old_ = fs::current_path();
        normalSize_ = FL_NORMAL_SIZE;
        // A fresh front end: no working directory, project or prefix yet.
        iCWD.clear();
        projectFile.clear();
        iPrefix.clear();
    }
    void TearDown() override {
        tearDownMainWindow();
        iCWD.clear();
        projectFile.clear();
        iPrefix.clear();
        FL_NORMAL_SIZE = normalSize_;
        frontEnv() = savedEnv_;
        setExitRoutine(nullptr);
        fs::current_path(old_);
        fs::remove_all(base_);
        DialogTest::TearDown();
    }
    void settings(const std::string& text) { std::ofstream(base_ / "home" / ".korvex_gui_settings") << text; }
    std::string settingsText() { return slurp(base_ / "home" / ".korvex_gui_settings"); }
    void start(std::vector<std::string> options = {}) {
        options.insert(options.begin(), "korvex_gui");
        std::vector<char*> argv;
        for (auto& w : options) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(options.size()), argv.data());
        alertsBeforeDrawing_ = dialogs_.alerts.size();
        ASSERT_TRUE(waitDrawn(iWindow));   // a user clicks on what the window shows
        pane_ = startPageLeft();
        ASSERT_NE(pane_, nullptr);
    }
    // Text typed over what a field holds, as a user types it.
    static void set(Fl_Input* field, const std::string& text) {
        EXPECT_TRUE(typeOver(field->window(), field, text)) << "the field takes no typing";
        settle();
    }
    // Text pasted over what a field holds (a middle click or Ctrl+V): the field's text erased,
    // then the whole text handed to it in one paste event.
    static void paste(Fl_Input* field, const std::string& text) {
        click(field);
        ASSERT_EQ(Fl::focus(), field) << "the field takes no typing";
        Fl::e_state = FL_CTRL;   // Ctrl+A selects the whole text, which the paste replaces
        pressKey(field->window(), 'a', "\x01");
        Fl::e_state = 0;
        static std::string held;
        held = text;
        Fl::e_text = held.data();
        Fl::e_length = static_cast<int>(held.size());
        field->handle(FL_PASTE);
        settle();
    }
    // Chooses the item of a project menu from its pop-up, as a user does.
    void pick(Fl_Menu_Button* menu, const std::string& name) {
        const Fl_Menu_Item* items = menu->menu();
        for (int i = 0; items && items[i].label(); ++i) {
            if (name == items[i].label()) {
                EXPECT_TRUE(pickMenuItem(menu, i)) << "the menu did not open";
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no item " << name;
    }
    std::vector<std::string> items(Fl_Menu_Button* menu) {
        std::vector<std::string> out;
        const Fl_Menu_Item* m = menu->menu();
        for (int i = 0; m && m[i].label(); ++i) out.push_back(m[i].label());
        return out;
    }
    void useWork() {
        set(pane_->cwdInput, work().string());
        ASSERT_EQ(iCWD, work().string() + "/");
    }
    void create(const std::string& name, const std::string& prefix) {
        set(pane_->projectName, name);
        set(pane_->prefixName, prefix);
        click(pane_->saveAsNewProject);
    }
    fs::path work() const { return base_ / "work"; }
    std::vector<fs::path> projectFiles() {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(work()))
            if (e.path().filename().string().rfind(".korvex_project_", 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path base_, old_;
    FrontEnv savedEnv_;
    int normalSize_ = 14;
    KorvexStartPageLeft* pane_ = nullptr;
    std::size_t alertsBeforeDrawing_ = 0;   // the alerts the start raised before the window was drawn
};

// A click that comes with the window's first expose, before the window has been drawn, reaches
// the start page: the pages behind it are hidden from the start, not only once the wizard has
// been drawn.
TEST_F(StartPageTest, AClickBeforeTheFirstDrawingReachesTheStartPage) {
    char name[] = "korvex_gui";
    char* argv[] = {name, nullptr};
    startKorvexGUI(1, argv);
    int shownPages = 0;
    for (int i = 0; i < iWizard->children(); ++i) shownPages += iWizard->child(i)->visible() ? 1 : 0;
    EXPECT_EQ(shownPages, 1);
    pane_ = startPageLeft();
    ASSERT_NE(pane_, nullptr);
    EXPECT_TRUE(pane_->visible_r());
    EXPECT_TRUE(typeOver(iWindow, pane_->cwdInput, work().string()));
    pressKey(iWindow, FL_Enter);
    EXPECT_EQ(iCWD, work().string() + "/");
}

TEST_F(StartPageTest, TypingAPathAdoptsEveryDirectoryOnTheWay) {
    fs::create_directories(base_ / "a b" / "c");
    start();
    EXPECT_TRUE(iCWD.empty());
    EXPECT_FALSE(pane_->projectName->active());
    std::string typed;
    const std::string target = (base_ / "a b" / "c").string();
    int adoptions = 0;
    for (char ch : target) {
        typed += ch;
        const std::string before = iCWD;
        set(pane_->cwdInput, typed);
        if (fs::is_directory(typed)) {
            ++adoptions;
            EXPECT_EQ(iCWD, typed.back() == '/' ? typed : typed + "/");
            EXPECT_EQ(fs::current_path().string() + (typed == "/" ? "" : "/"), iCWD);
            EXPECT_NE(settingsText().find("CWD: " + iCWD + "\n"), std::string::npos);
            EXPECT_TRUE(pane_->projectName->active());
        } else {
            EXPECT_EQ(iCWD, before) << typed;
            EXPECT_FALSE(pane_->projectName->active()) << typed;
            EXPECT_FALSE(pane_->prefixName->active());
        }
        EXPECT_STREQ(pane_->cwdInput->value(), typed.c_str());   // the field keeps the typed text
    }
    EXPECT_GE(adoptions, 4);
    EXPECT_EQ(iCWD, target + "/");
    EXPECT_EQ(ProjectInfoCWD, iCWD);
    EXPECT_TRUE(resetInputFileName.all());
    set(pane_->cwdInput, target + "x");
    EXPECT_EQ(iCWD, target + "/");
    EXPECT_FALSE(pane_->saveAsNewProject->active());
}

TEST_F(StartPageTest, BrowsedAndStoredDirectories) {
    fs::create_directories(base_ / "b1");
    settings("FONTSIZE: 14\nCWD:   " + (base_ / "b1").string() + "  \n");
    start();
    EXPECT_EQ(iCWD, (base_ / "b1").string() + "/");
    EXPECT_STREQ(pane_->cwdInput->value(), iCWD.c_str());
    // A later show of the page does not read the settings again.
    settings("CWD: /\n");
    startPageLeftBox->hide();
    startPageLeftBox->show();
    EXPECT_EQ(iCWD, (base_ / "b1").string() + "/");

    // A directory written with backslashes is adopted with slashes; a cancelled chooser changes nothing.
    std::string back = base_.string() + "/b1";
    std::replace(back.begin(), back.end(), '/', '\\');
    dialogs_.chosen.push_back({back});
    click(pane_->cwdButton);
    ASSERT_EQ(dialogs_.choosers.size(), 1U);
    EXPECT_EQ(dialogs_.choosers[0].title, "Image Directory Chooser");
    EXPECT_EQ(dialogs_.choosers[0].type, 5);   // a directory, new folders allowed
    EXPECT_EQ(dialogs_.choosers[0].directory, iCWD);
    EXPECT_EQ(iCWD, (base_ / "b1").string() + "/");
    EXPECT_EQ(readValueFromGuiSettings("CWD: "), iCWD);
    click(pane_->cwdButton);
    EXPECT_EQ(iCWD, (base_ / "b1").string() + "/");
}

// A typed directory that is not there, then Return: the page asks whether to make it; "Yes"
// makes it (and the missing ones above it) and adopts it, "No" leaves everything as it was, and
// what cannot be made says why. The chooser opens at the working directory meanwhile.
TEST_F(StartPageTest, ReturnOnANewDirectoryOffersToMakeIt) {
    fs::create_directories(base_ / "b1");
    settings("CWD: " + (base_ / "b1").string() + "\n");
    start();
    const struct {
        std::string typed;
        int answer;          // "No" 0, "Yes" 1
        bool made;
        const char* alert;   // the start of the alert, or null
    } cases[] = {
        {(base_ / "new" / "deeper").string(), 0, false, nullptr},
        {(base_ / "new" / "deeper").string(), 1, true, nullptr},
        {(base_ / "afile" / "sub").string(), 1, false, "**ERROR: Cannot create the directory "},
    };
    std::ofstream(base_ / "afile") << "x";
    for (const auto& c : cases) {
        dialogs_.questions.clear();
        dialogs_.alerts.clear();
        dialogs_.answers = {c.answer};
        ASSERT_TRUE(typeOver(iWindow, pane_->cwdInput, c.typed));
        pressKey(iWindow, FL_Enter);
        settle();
        ASSERT_EQ(dialogs_.questions.size(), 1U) << c.typed;
        EXPECT_EQ(dialogs_.questions[0].message, cwdCreateQuestion(c.typed + "/"));
        EXPECT_EQ(dialogs_.questions[0].buttons[1], "Yes");
        EXPECT_EQ(fs::is_directory(c.typed), c.made) << c.typed;
        // (typing adopts every directory on the way: the one above the typed one stays)
        EXPECT_EQ(iCWD == c.typed + "/", c.made) << c.typed;
        if (c.made) {
            EXPECT_EQ(fs::current_path().string() + "/", iCWD);
            EXPECT_EQ(readValueFromGuiSettings("CWD: "), iCWD);
            EXPECT_TRUE(pane_->projectName->active());
        }
        if (c.alert) {
            std::string all;
            for (const std::string& a : dialogs_.alerts) all += "[" + a + "]";
            ASSERT_EQ(dialogs_.alerts.size(), 1U)
                << all << ", the focus " << (Fl::focus() == pane_->cwdInput ? "in" : "out of") << " the field";
            EXPECT_EQ(dialogs_.alerts[0].rfind(c.alert, 0), 0U) << dialogs_.alerts[0];
        } else {
            EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
        }
    }
    // Return on a directory that is there asks nothing.
    dialogs_.questions.clear();
    ASSERT_TRUE(typeOver(iWindow, pane_->cwdInput, (base_ / "b1").string()));
    pressKey(iWindow, FL_Enter);
    settle();
    EXPECT_TRUE(dialogs_.questions.empty());
    // A typed name that is not there: the chooser opens at the working directory.
    ASSERT_TRUE(typeOver(iWindow, pane_->cwdInput, (base_ / "nowhere").string()));
    click(pane_->cwdButton);
    settle();
    ASSERT_EQ(dialogs_.choosers.size(), 1U);
    EXPECT_EQ(dialogs_.choosers[0].directory, iCWD);
    EXPECT_EQ(dialogs_.choosers[0].type, 5);
}

TEST_F(StartPageTest, ConversionFrontEndRestoresOrEmptiesTheField) {
    start({"-e"});
    EXPECT_EQ(pane_->projectName, nullptr);
    // No working directory yet: the field is emptied.
    set(pane_->cwdInput, "/no/such/dir");
    pressKey(pane_->cwdInput->window(), FL_Tab);   // the field left
    settle();
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"**ERROR: Directory does not exist"});
    EXPECT_STREQ(pane_->cwdInput->value(), "");
    set(pane_->cwdInput, work().string());
    pressKey(pane_->cwdInput->window(), FL_Tab);
    settle();
    const std::string adopted = iCWD;
    ASSERT_FALSE(adopted.empty());
    // Typed letter by letter, the name passes through "/", a directory: leaving the field brings
    // back the directory it held before the typing, not that one.
    set(pane_->cwdInput, "/no/such/dir");
    pressKey(pane_->cwdInput->window(), FL_Tab);   // the field left
    settle();
    EXPECT_EQ(dialogs_.alerts.back(), "**ERROR: Directory does not exist - previous value restored");
    EXPECT_EQ(pane_->cwdInput->value(), adopted);
    EXPECT_EQ(iCWD, adopted);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), adopted)) << fs::current_path();
}

TEST_F(StartPageTest, ProjectsAreCreatedListedAndSelected) {
    start();
    useWork();
    EXPECT_FALSE(pane_->selectProjectMenu->active());
    EXPECT_FALSE(pane_->saveAsNewProject->active());
    EXPECT_TRUE(projectFile.empty());

    set(pane_->projectName, "ribosome");
    set(pane_->prefixName, "rs");
    EXPECT_TRUE(pane_->saveAsNewProject->active());
    EXPECT_FALSE(pane_->saveModifiedProject->active()) << "no project yet to modify";
    // Unsaved edits hold Next on the page.
    Fl::focus(nextButton);
    click(nextButton);
    EXPECT_EQ(WizardChild, 0);
    EXPECT_EQ(dialogs_.alerts.back(), "Save the new project parameters either as a new project or as a modified project.");
    click(pane_->saveAsNewProject);
    EXPECT_FALSE(wizardCtrlConfirm);
    ASSERT_EQ(dialogs_.popups.size(), 1U) << "the creation is told";
    EXPECT_EQ(dialogs_.popups[0].first, "\nProject \"ribosome\" created.\n\n");
    EXPECT_TRUE(pane_->saveModifiedProject->active()) << "the new project can be modified";
    ASSERT_EQ(projectFiles().size(), 1U);
    EXPECT_EQ(slurp(projectFiles()[0]),
              "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribosome\nPAGE_00_002_prefixName: rs\n");
    EXPECT_EQ(fs::path(projectFile).filename(), projectFiles()[0].filename());

    create("ribo", "r");
    create("ribosome", "again");
    EXPECT_EQ(dialogs_.alerts.back(), "Project \"ribosome\" already exists.");
    // Without a name or a prefix the button cannot be pressed.
    set(pane_->projectName, "");
    EXPECT_FALSE(pane_->saveAsNewProject->active());
    set(pane_->projectName, "x");
    set(pane_->prefixName, "");
    EXPECT_FALSE(pane_->saveAsNewProject->active());
    ASSERT_EQ(projectFiles().size(), 2U);
    EXPECT_EQ(items(pane_->selectProjectMenu), (std::vector<std::string>{"ribo", "ribosome"}));
    EXPECT_EQ(items(pane_->removeProjectMenu), (std::vector<std::string>{"ribo", "ribosome"}));

    resetInputFileName.reset();
    pick(pane_->selectProjectMenu, "ribosome");
    EXPECT_STREQ(pane_->prefixName->value(), "rs");
    EXPECT_EQ(iPrefix, "rs");
    EXPECT_EQ(ProjectInfoName, "ribosome");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_00_002_prefixName"), "rs");
    EXPECT_TRUE(resetInputFileName.all());

    // Next takes the prefix and goes on to the next page.
    Fl::focus(nextButton);
    click(nextButton);
    EXPECT_EQ(WizardChild, 1);
    EXPECT_EQ(ProjectInfoPrefix, "rs");
}

TEST_F(StartPageTest, PrefixLosesForbiddenCharactersWithOneAlert) {
    start();
    useWork();
    set(pane_->projectName, "p");
    paste(pane_->prefixName, "a/b.c");
    EXPECT_STREQ(pane_->prefixName->value(), "abc");
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_EQ(dialogs_.alerts[0], prefixCharactersMessage());
    set(pane_->prefixName, "my/run");
    EXPECT_STREQ(pane_->prefixName->value(), "myrun");
}

TEST_F(StartPageTest, PrefixLosesShellAndControlCharactersToo) {
    start();
    useWork();
    set(pane_->projectName, "p");
    const std::pair<const char*, const char*> cases[] = {{"a!b", "ab"}, {"$p", "p"}, {"x\ny", "xy"}, {"t\tu\x7f", "tu"}};
    for (auto [typed, kept] : cases) {
        dialogs_.alerts.clear();
        set(pane_->prefixName, typed);
        EXPECT_STREQ(pane_->prefixName->value(), kept) << typed;
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{prefixCharactersMessage()}) << typed;
    }
}

TEST_F(StartPageTest, ANameWithALineEndBecomesNoProjectFileLine) {
    start();
    useWork();
    // A pasted name: the field holds the line end as it stands.
    create("demo\n9000_DELETE: victim.hed", "p");
    EXPECT_EQ(dialogs_.alerts.back(), "Please enter a project name without line ends or other control characters.");
    EXPECT_TRUE(projectFiles().empty());
    EXPECT_TRUE(projectFile.empty());
    // The prefix reaches the project file only through its filter; a value put in place behind its
    // back is refused all the same.
    pane_->projectName->value("demo");
    pane_->prefixName->value("p\r");
    click(pane_->saveAsNewProject);
    EXPECT_EQ(dialogs_.alerts.back(), "Please enter a prefix name without line ends or other control characters.");
    EXPECT_TRUE(projectFiles().empty());

    create("demo", "d");
    ASSERT_EQ(projectFiles().size(), 1U);
    const std::string before = slurp(projectFiles()[0]);
    dialogs_.alerts.clear();
    set(pane_->projectName, "demo\n9000_DELETE: victim.hed");
    click(pane_->saveModifiedProject);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Please enter a project name without line ends or other "
                                                        "control characters."});
    ASSERT_EQ(projectFiles().size(), 1U);
    EXPECT_EQ(slurp(projectFiles()[0]), before);
    EXPECT_EQ(readProjectFile(projectFile, "9000_DELETE"), "");
}

TEST_F(StartPageTest, ADirectoryThatCannotBeEnteredIsNotAdopted) {
    fs::create_directories(base_ / "locked");
    start();
    useWork();
    create("demo", "d");
    const std::string locked = (base_ / "locked").string();
    // The change into it fails (a directory without search permission; the test may run as root).
    frontEnv().changeDirectory = [locked](const std::string& d) {
        if (d.rfind(locked, 0) == 0) {
            errno = EACCES;
            return -1;
        }
        return ::chdir(d.c_str());
    };
    const std::string kept = iCWD, keptProject = projectFile;
    dialogs_.alerts.clear();
    paste(pane_->cwdInput, locked);
    EXPECT_EQ(iCWD, kept);
    EXPECT_EQ(fs::current_path().string() + "/", kept);
    EXPECT_EQ(projectFile, keptProject);
    EXPECT_EQ(readValueFromGuiSettings("CWD: "), kept);
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_EQ(dialogs_.alerts[0], "**ERROR: Cannot change to the directory " + locked + "/: " + std::strerror(EACCES) +
                                      "\nThe working directory stays " + kept);
    // Browsing to it changes nothing either.
    dialogs_.chosen.push_back({locked});
    click(pane_->cwdButton);
    EXPECT_EQ(iCWD, kept);
    EXPECT_EQ(fs::current_path().string() + "/", kept);
    EXPECT_EQ(dialogs_.alerts.size(), 2U);
}

TEST_F(StartPageTest, RenamingKeepsTheFileAndItsRunningJob) {
    std::ofstream(work() / ".standin_kx_standin.ctl") << "QUESTIONS: 0\n";
    start();
    useWork();
    create("ribo", "r");
    const std::string file = projectFile;
    ASSERT_FALSE(file.empty());
    // A background job of the project, started before the rename, writes its status at its end.
    const std::string script = (work() / "job.b").string();
    std::ofstream(script) << jobScriptHead(iCWD, iCWD + fs::path(file).filename().string(), iCWD + "job.out", 3)
                          << "sleep 0.5\n"
                          << std::string(KX_DRIVER_DIR) + "/kx_standin < /dev/null\n"
                          << jobScriptTail(script, 3, false);
    ::chmod(script.c_str(), 0755);
    std::string reason;
    ASSERT_TRUE(spawnJobScript(script, reason)) << reason;

    set(pane_->projectName, "ribo2");
    click(pane_->saveModifiedProject);
    EXPECT_EQ(projectFile, file);
    EXPECT_EQ(projectFiles().size(), 1U);
    EXPECT_EQ(items(pane_->selectProjectMenu), std::vector<std::string>{"ribo2"});
    ASSERT_TRUE(waitFor([&] { return readProjectFile(file, "PAGE_03_777_jobStatus") == "completed"; }, 20))
        << slurp(file);
    EXPECT_EQ(projectFiles().size(), 1U);
    EXPECT_EQ(readProjectFile(file, "PAGE_00_001_projectName"), "ribo2");
    EXPECT_EQ(readProjectFile(file, "PAGE_00_002_prefixName"), "r");
}

TEST_F(StartPageTest, RemovalAsksAndSparesAProjectWithAPendingJob) {
    std::ofstream(work() / ".korvex_project_XXXX00000a", std::ios::binary)
        << "PAGE_00_001_projectName: crlf\r\nPAGE_00_002_prefixName: c\r\n";
    std::ofstream(work() / ".korvex_project_XXXX00000b")
        << "PAGE_00_001_projectName: busy\nPAGE_00_002_prefixName: b\nPAGE_07_777_jobStatus: running\n";
    ASSERT_EQ(::mkfifo((work() / ".korvex_project_XXXX00000c").c_str(), 0600), 0);
    start();
    useWork();
    // The file that cannot be read is named and left out; the others are listed.
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"ERROR: Cannot open project file .korvex_project_XXXX00000c"});
    EXPECT_EQ(items(pane_->removeProjectMenu), (std::vector<std::string>{"busy", "crlf"}));

    pick(pane_->removeProjectMenu, "busy");
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "The project 'busy' has a job that has not finished.");
    EXPECT_TRUE(fs::exists(work() / ".korvex_project_XXXX00000b"));

    dialogs_.answers = {1};   // Cancel
    pick(pane_->removeProjectMenu, "crlf");
    ASSERT_EQ(dialogs_.questions.size(), 1U);
    EXPECT_EQ(dialogs_.questions[0].message,
              "\nDo you really want to remove the project 'crlf'?\n\nNote: A removal cannot be undone!\n");
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Remove", "Cancel", ""}));
    EXPECT_TRUE(fs::exists(work() / ".korvex_project_XXXX00000a"));
    dialogs_.answers = {0};   // Remove
    pick(pane_->removeProjectMenu, "crlf");
    EXPECT_FALSE(fs::exists(work() / ".korvex_project_XXXX00000a"));
    EXPECT_EQ(items(pane_->removeProjectMenu), std::vector<std::string>{"busy"});
    EXPECT_STREQ(pane_->projectName->value(), "busy");
}

TEST_F(StartPageTest, SettingsAreCheckedAndSaved) {
    start();
    EXPECT_FALSE(pane_->saveButton->active());   // the start-up's own choices are no change
    click(pane_->settingsButton);
    EXPECT_TRUE(pane_->settingsGroup->visible());
    EXPECT_STREQ(pane_->settingsButton->label(), "Click to close the program settings menu");

    int X, Y, W, H;
    Fl::screen_work_area(X, Y, W, H, Fl::event_x_root(), Fl::event_y_root());
    struct Case {
        std::string width, height;
        std::vector<std::string> alerts;
        int w, h;
    };
    const Case cases[] = {
        {"300", "500", {"The minimal horizontal window size must not be less than 640"}, 640, 500},
        {"junk", "", {"The minimal horizontal window size must not be less than 640",
                      "The minimal vertical window size must not be less than 480"}, 640, 480},
        {std::to_string(W + 50), std::to_string(H + 1),
         {"The maximal horizontal window size must not be greater than " + std::to_string(W),
          "The maximal vertical window size must not be greater than " + std::to_string(H)}, W, H},
        {"1000", "700", {}, 1000, 700},
    };
    for (const Case& c : cases) {
        dialogs_.alerts.clear();
        pane_->windowWidth->value(c.width.c_str());
        pane_->windowHeight->value(c.height.c_str());
        pane_->windowWidth->handle(FL_UNFOCUS);
        EXPECT_EQ(dialogs_.alerts, c.alerts) << c.width;
        EXPECT_EQ(std::string(pane_->windowWidth->value()), std::to_string(c.w));
        EXPECT_EQ(iWindow->w(), c.w);
        EXPECT_EQ(iWindow->h(), c.h);
    }
    EXPECT_TRUE(pane_->saveButton->active());

    // System, then Standard: the chooser in between is the system's.
    pane_->selectBrowserMenu->value(0);
    pane_->chooseBrowser("System");
    EXPECT_FALSE(useStandardFileBrowser);
    pane_->chooseBrowser("Standard");
    EXPECT_TRUE(useStandardFileBrowser);

    ASSERT_TRUE(typeIntoSpinner(iWindow, pane_->defaultFontSpinner, "16"));
    dialogs_.answers = {0};   // Cancel: no font size
    click(pane_->saveButton);
    EXPECT_FALSE(pane_->saveButton->active());
    EXPECT_EQ(readValueFromGuiSettings("WINDOWSIZE: "), "X=1000 Y=700");
    EXPECT_EQ(readValueFromGuiSettings("FILE_BROWSER: "), "STANDARD");
    EXPECT_EQ(readValueFromGuiSettings("STARTPAGE: "), "Cube=" + startPagePicture);
    EXPECT_EQ(readValueFromGuiSettings("FONTSIZE: "), "");
    ASSERT_EQ(dialogs_.questions.size(), 1U);
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Cancel", "No", "Yes"}));
    EXPECT_NE(dialogs_.questions[0].message.find("The new font site is NOT yet active."), std::string::npos);
    dialogs_.answers = {1};   // No: stored, no restart
    click(pane_->saveButton);
    EXPECT_EQ(readValueFromGuiSettings("FONTSIZE: "), "16");

    // Reset writes at once and asks about the font that differs.
    dialogs_.answers = {1};
    click(pane_->resetButton);
    EXPECT_EQ(readValueFromGuiSettings("STARTPAGE: "), "Cube");
    EXPECT_EQ(readValueFromGuiSettings("FILE_BROWSER: "), "STANDARD");
    EXPECT_EQ(iWindow->w(), windowSizeX);
    EXPECT_EQ(pane_->defaultFontSpinner->value(), defaultFontSize);
    EXPECT_EQ(dialogs_.questions.size(), 3U);
    EXPECT_TRUE(startPageCubeGroup->visible());
    EXPECT_FALSE(startPageImageGroup->visible());
    click(pane_->resetButton);
    EXPECT_EQ(dialogs_.questions.size(), 3U);   // the same font: no question
    EXPECT_FALSE(pane_->saveButton->active());
}

TEST_F(StartPageTest, ResizingInBothDirectionsMarksTheWindowSize) {
    start();
    iWindow->resize(iWindow->x(), iWindow->y(), windowSizeX - 100, windowSizeY);
    EXPECT_FALSE(pane_->saveButton->active());
    EXPECT_EQ(std::string(pane_->windowWidth->value()), std::to_string(windowSizeX - 100));
    iWindow->resize(iWindow->x(), iWindow->y(), windowSizeX - 100, windowSizeY - 50);
    EXPECT_TRUE(pane_->saveButton->active());
    click(pane_->saveButton);
    EXPECT_EQ(readValueFromGuiSettings("WINDOWSIZE: "),
              "X=" + std::to_string(windowSizeX - 100) + " Y=" + std::to_string(windowSizeY - 50));
}

// On a small screen the "Project" heading and the label of the name field below it keep clear
// of each other (the heading rising towards the button above, then both drawn smaller where
// needed); at the full size both are where and as large as built.
TEST_F(StartPageTest, TheProjectHeadingAndTheNameLabelKeepClearInEveryWindowSize) {
    start();
    Fl_Widget* heading = nullptr;
    for (int i = 0; i < pane_->children(); ++i)
        if (pane_->child(i)->label() && std::string(pane_->child(i)->label()) == "Project") heading = pane_->child(i);
    ASSERT_NE(heading, nullptr);
    Fl_Input* name = pane_->projectName;
    const int builtY = heading->y(), headingSize = heading->labelsize(), nameSize = name->labelsize();
    const auto textHeight = [](const Fl_Widget* w) {
        fl_font(w->labelfont(), w->labelsize());
        return fl_height();
    };
    for (const auto& [width, height] : {std::pair{1260, 740}, std::pair{1100, 620}, std::pair{1540, 900}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        iWindow->resize(iWindow->x(), iWindow->y(), width, height);
        settle();
        // the heading's text from its box's top, the label's above the field
        EXPECT_LE(heading->y() + textHeight(heading), name->y() - textHeight(name));
        EXPECT_GE(heading->y(), pane_->cwdButton->y() + pane_->cwdButton->h());
        EXPECT_GE(heading->labelsize(), name->labelsize());
    }
    EXPECT_EQ(heading->y(), builtY);
    EXPECT_EQ(heading->labelsize(), headingSize);
    EXPECT_EQ(name->labelsize(), nameSize);
}

// At the large font the "Project" heading and the name field's label are drawn at the font's
// sizes in the full window, clear of each other, and a small window draws them no smaller than a
// text still read.
TEST_F(StartPageTest, AtTheLargeFontTheProjectHeadingAndTheNameLabelKeepItsSize) {
    settings("FONTSIZE: 18\n");
    start();
    Fl_Widget* heading = nullptr;
    for (int i = 0; i < pane_->children(); ++i)
        if (pane_->child(i)->label() && std::string(pane_->child(i)->label()) == "Project") heading = pane_->child(i);
    ASSERT_NE(heading, nullptr);
    Fl_Input* name = pane_->projectName;
    const auto textHeight = [](const Fl_Widget* w) {
        fl_font(w->labelfont(), w->labelsize());
        return fl_height();
    };
    EXPECT_EQ(heading->labelsize(), 19);
    EXPECT_EQ(name->labelsize(), 18);
    EXPECT_LE(heading->y() + textHeight(heading), name->y() - textHeight(name));
    iWindow->resize(iWindow->x(), iWindow->y(), 1260, 740);
    settle();
    EXPECT_GE(name->labelsize(), 14);
    EXPECT_LE(heading->y() + textHeight(heading), name->y() - textHeight(name));
}

TEST_F(StartPageTest, StoredPictureAndCube) {
    const std::string picture = std::string(KX_INSTALL_ROOT) + "/gui/guiFX2FX.jpg";
    ASSERT_TRUE(fs::exists(picture));
    settings("STARTPAGE: Image=" + picture + "\n");
    start();
    EXPECT_TRUE(startPageImageGroup->visible());
    EXPECT_FALSE(startPageCubeGroup->visible());
    EXPECT_EQ(startPagePicture, picture);
    EXPECT_EQ(pane_->pictureSetting, "Image=" + picture);
    EXPECT_FALSE(pane_->saveButton->active());
    EXPECT_STREQ(pane_->pictureMenu->label(), "Image");
    ASSERT_NE(startPageSharedImage, nullptr);
    const double s = std::min({1030.0 / startPageSharedImage->w(), 765.0 / startPageSharedImage->h(), 1.0});
    EXPECT_EQ(startPageImage->image()->w(), static_cast<int>(s * startPageSharedImage->w()));
    EXPECT_EQ(startPageImage->image()->h(), static_cast<int>(s * startPageSharedImage->h()));

    // The cube, then "Custom" cancelled while it shows.
    pane_->startPagePicture_cb2("Cube");
    EXPECT_TRUE(startPageCubeGroup->visible());
    EXPECT_EQ(pane_->pictureSetting, "Cube=" + picture);
    EXPECT_TRUE(pane_->saveButton->active());
    pane_->startPagePicture_cb2("Custom");
    ASSERT_EQ(dialogs_.choosers.size(), 1U);
    EXPECT_EQ(dialogs_.choosers[0].title, "Image File Chooser");
    EXPECT_STREQ(pane_->pictureMenu->label(), "Image");
    EXPECT_EQ(pane_->pictureSetting, "Image");
    EXPECT_TRUE(startPageCubeGroup->visible());
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(StartPageTest, StartPageSettingFormsAtStartUp) {
    const std::string gui = std::string(KX_INSTALL_ROOT) + "/gui/";
    struct Case {
        std::string setting;
        bool image;
        std::string picture;
        std::string pictureSetting;
    };
    const Case cases[] = {
        {"", false, gui + "KorvexGUI.jpg", "Cube=" + gui + "KorvexGUI.jpg"},
        {"Cube=" + gui + "tamsel.jpg", false, gui + "tamsel.jpg", "Cube=" + gui + "tamsel.jpg"},
        {"Image", true, gui + "KorvexGUI.jpg", "Image=" + gui + "KorvexGUI.jpg"},
        {"Image=/no/such.jpg", true, gui + "KorvexGUI.jpg", "Image=" + gui + "KorvexGUI.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        settings("STARTPAGE: " + c.setting + "\n");
        start();
        EXPECT_EQ(startPageImageGroup->visible() != 0, c.image);
        EXPECT_EQ(startPageCubeGroup->visible() != 0, !c.image);
        EXPECT_EQ(startPagePicture, c.picture);
        EXPECT_EQ(pane_->pictureSetting, c.pictureSetting);
        EXPECT_FALSE(pane_->saveButton->active());
        tearDownMainWindow();
    }
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A start picture that cannot be shown once ended or froze every start: one that promises a
// picture no screen shows (70 bytes of a BMP header for 100000 × 100000 pixels), a GIF cut after
// its screen descriptor (the decoder's endless loop), a BMP whose colour table of 2^31 - 1
// entries lies beyond its 54 bytes (read for ever), a FIFO, and for the cube a grey picture: the
// suite's own picture stands in, said once, for "Image=" and "Cube=" alike.
TEST_F(StartPageTest, AStartPictureThatCannotBeShownIsRefusedAtStartUpWithOneAlert) {
    const std::string gui = std::string(KX_INSTALL_ROOT) + "/gui/";
    const auto le16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)}; };
    const auto le32 = [&](std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); };
    const auto bmpHead = [&](std::uint32_t size, std::uint32_t w, std::uint32_t h, unsigned depth, std::uint32_t colours) {
        return "BM" + le32(size) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) + le16(1) + le16(depth) +
               le32(0) + le32(0) + le32(2835) + le32(2835) + le32(colours) + le32(0);
    };
    const struct {
        const char* name;
        std::string bytes;
        bool image;   // refused under "Image=" too
    } pictures[] = {
        {"huge.bmp", bmpHead(70, 100000, 100000, 24, 0) + std::string(16, '\0'), true},
        {"cut.gif", "GIF89a" + le16(10) + le16(10) + std::string("\x80\0\0", 3), true},
        {"palette.bmp", bmpHead(54, 1, 1, 8, 0x7fffffff), true},
        {"grey.pgm", "P5\n4 4\n255\n" + std::string(16, '\x40'), false},
        {"pipe.jpg", "", true},   // a FIFO: never waited on
    };
    for (const auto& p : pictures) {
        const std::string path = (base_ / p.name).string();
        if (p.bytes.empty()) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        } else {
            std::ofstream out(path, std::ios::binary);
            out << p.bytes;
        }
        for (const std::string& setting : {"Image=" + path, "Cube=" + path}) {
            const bool cube = setting.rfind("Cube", 0) == 0;
            if (!cube && !p.image) continue;
            SCOPED_TRACE(setting);
            dialogs_.alerts.clear();
            settings("STARTPAGE: " + setting + "\n");
            start();
            // A picture the reader refuses is said when the settings are taken, whether the cube
            // is ever drawn or not; a grey one only when the cube, drawn first, decodes it.
            if (p.image) {
                EXPECT_EQ(alertsBeforeDrawing_, 1u);
            }
            ASSERT_TRUE(waitFor([this] { return !dialogs_.alerts.empty(); }));
            if (cube) {
                ASSERT_TRUE(waitFor([] { return startPageCube->texture != 0; }));
                if (p.image) {
                    EXPECT_EQ(startPagePicture, gui + "KorvexGUI.jpg");
                    EXPECT_EQ(pane_->pictureSetting, p.bytes.empty() ? "Cube=" + gui + "KorvexGUI.jpg" : std::string("Cube"));
                }
            }
            settle();
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_NE(dialogs_.alerts[0].find(path + " cannot be shown"), std::string::npos) << dialogs_.alerts[0];
            if (!cube) {
                EXPECT_EQ(startPagePicture, gui + "KorvexGUI.jpg");
                // A FIFO is never opened: the setting takes the suite's picture, as for a name that is gone.
                EXPECT_EQ(pane_->pictureSetting, p.bytes.empty() ? "Image=" + gui + "KorvexGUI.jpg" : std::string("Image"));
                ASSERT_NE(startPageSharedImage, nullptr);
            }
            tearDownMainWindow();
        }
    }
}

TEST_F(StartPageTest, TheCubeTurnsTwoDegreesATick) {
    start();
    ASSERT_NE(startPageCube, nullptr);
    EXPECT_TRUE(startPageCubeGroup->visible());
    EXPECT_EQ(startPagePicture, std::string(KX_INSTALL_ROOT) + "/gui/KorvexGUI.jpg");
    ASSERT_TRUE(waitFor([] { return startPageCube->texture != 0; }));   // drawn once, textured
    Fl::remove_timeout(StartScreen::Timer_CB, startPageCube);
    const double before = startPageCube->angle;
    for (int i = 0; i < 12; ++i) StartScreen::Timer_CB(startPageCube);
    Fl::remove_timeout(StartScreen::Timer_CB, startPageCube);
    EXPECT_DOUBLE_EQ(startPageCube->angle - before, 24.0);
    // Hidden groups around it do not stop it; its own hidden flag does.
    startPageCubeGroup->hide();
    StartScreen::Timer_CB(startPageCube);
    EXPECT_DOUBLE_EQ(startPageCube->angle - before, 26.0);
    startPageCube->hide();
    StartScreen::Timer_CB(startPageCube);
    EXPECT_DOUBLE_EQ(startPageCube->angle - before, 26.0);
    Fl::remove_timeout(StartScreen::Timer_CB, startPageCube);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// The font size takes a whole number only: a typo typed with keys and left with Tab is refused by
// the field's name and the spinner keeps its value; a good one is taken.
TEST_F(StartPageTest, TheFontSizeRefusesATypoByName) {
    start();
    click(pane_->settingsButton);
    settle();
    ASSERT_TRUE(pane_->settingsGroup->visible());
    Fl_Spinner* font = pane_->defaultFontSpinner;
    const double kept = font->value();
    for (const char* typo : {"1..5", "1,5", "1e", "--3", " 1 5", "0x10", "12.5"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeIntoSpinner(iWindow, font, typo));
        EXPECT_EQ(font->value(), kept);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Character/font size: \"") + typo + "\" is not a whole number", 0), 0u)
            << dialogs_.alerts[0];
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeIntoSpinner(iWindow, font, "16"));
    EXPECT_EQ(font->value(), 16);
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_TRUE(pane_->saveButton->active());
}

// The window size fields take a whole number only: a typo typed with keys ("10.24" would be read as
// 1024) and left with Tab is refused by the field's name, the field keeps its size and the window
// stays as it was; a good size is applied.
TEST_F(StartPageTest, TheWindowSizeRefusesATypoByName) {
    start();
    click(pane_->settingsButton);
    settle();
    ASSERT_TRUE(pane_->settingsGroup->visible());
    const std::pair<Fl_Input*, const char*> fields[] = {{pane_->windowWidth, "Window width"},
                                                        {pane_->windowHeight, "Window height"}};
    for (const auto& [field, name] : fields) {
        SCOPED_TRACE(name);
        const std::string kept = field->value();
        const int w = iWindow->w(), h = iWindow->h();
        for (const char* typo : {"10.24", "1,000", "8 00", "7e2", "--700", "0x300"}) {
            SCOPED_TRACE(typo);
            dialogs_.alerts.clear();
            ASSERT_TRUE(typeOver(iWindow, field, typo));
            pressKey(iWindow, FL_Tab);
            settle();
            EXPECT_EQ(field->value(), kept);
            EXPECT_EQ(iWindow->w(), w);
            EXPECT_EQ(iWindow->h(), h);
            ASSERT_FALSE(dialogs_.alerts.empty());
            EXPECT_EQ(dialogs_.alerts[0].rfind(std::string(name) + ": \"" + typo + "\" is not a whole number", 0), 0u)
                << dialogs_.alerts[0];
        }
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(iWindow, pane_->windowWidth, "1000"));
    pressKey(iWindow, FL_Tab);
    settle();
    EXPECT_EQ(iWindow->w(), 1000);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

}  // namespace
