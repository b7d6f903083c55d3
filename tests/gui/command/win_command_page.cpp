// The command page in a shown window, against small programs of a test root (shell scripts that
// print what opslist, opsearch and a dialogue program in GUI wrapper mode print) and against the
// built root's real fx2fx: the list, the look-up while typing, the keys, the pass with its tag
// files, the rows and their stored defaults, the messages, special commands, help and the toggle.
#include "../shell/win_fixture.h"

#include "command/command_page.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/pages.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/terminal.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/fl_draw.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

class PageDialogs : public RecordingDialogs {
public:
    struct Message {
        std::string title, text;
        bool courier;
    };
    std::vector<Message> messages;
    void message(const std::string& title, const std::string& text, bool courier) override {
        messages.push_back({title, text, courier});
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The record program: notes its tag and arguments, then prints the records chosen by the answer
// stored for ASK in its defaults file (records_<answer>.txt, records_A.txt without one).
const char* const kRecordProgram =
    "t=\"$KORVEX_ROOT/transcript\"\n"
    "g=no; f=no\n"
    "[ -f \"acc_${KORVEX_PID}.gui\" ] && g=yes\n"
    "[ -f \"acc_${KORVEX_PID}.1st\" ] && f=yes\n"
    "echo \"pid=$KORVEX_PID gui=$g first=$f args=$*\" >> \"$t\"\n"
    "mode=$(sed -n 's/^ASK: *//p' _rec.dff 2>/dev/null)\n"
    "cat \"$KORVEX_ROOT/records_${mode:-A}.txt\"\n"
    "[ -f \"$KORVEX_ROOT/exit1\" ] && exit 1\n"
    "exit 0\n";

class CommandPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogLayer(&dialogs_);
        savedTaku_ = takuMode;
        takuMode = false;
        char stem[] = "/tmp/kx_win_command_XXXXXX";
        base_ = ::mkdtemp(stem);
        root_ = base_ + "/root";
        work_ = base_ + "/work";
        fs::create_directories(root_ + "/misc");
        fs::create_directories(root_ + "/test");
        fs::create_directories(work_);
        ::setenv("KORVEX_ROOT", root_.c_str(), 1);
        char here[4096];
        saved_ = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(work_.c_str()), 0);
        iCWD = work_ + "/";
        program("misc", "opslist", "cat \"$KORVEX_ROOT/list.txt\"\n");
        program("misc", "opsearch",
                "f=\"$KORVEX_ROOT/search_$1\"\nif [ -f \"$f\" ]; then cat \"$f\"; else echo ' Unknown command'; fi\n");
        program("test", "rec", kRecordProgram);
        write("list.txt",
              " A-B test rec\nA-B-C test rec F1 O1\nINDEX none none\nVARS misc varsden\nLONE\n"
              "FX-ONE test rec\nFX-TWO test rec\nPLOT-CURVES plot plot\nFIND-OBJECTS test rec\nZETA test nosuch\n");
        window_ = new Fl_Double_Window(20, 20, 1200, 800, "command page");
        page_ = new KorvexKorvexCommand(0, 0, 1200, 800, nullptr, false, 0, nullptr);
        window_->end();
        window_->show();
        settle();
    }
    void TearDown() override {
        delete window_;
        for (int i = 0; i < kSlotCount; ++i) outputDisplay[i] = nullptr;
        iCWD.clear();
        frontEnv() = FrontEnv();
        resetJobIdAllocator();
        [[maybe_unused]] int r = ::chdir(saved_.c_str());
        fs::remove_all(base_);
        takuMode = savedTaku_;
        setDialogLayer(nullptr);
    }
    void program(const std::string& dir, const std::string& name, const std::string& body) {
        const std::string path = root_ + "/" + dir + "/" + name + ".e";
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(root_ + "/" + name) << text; }
    void loadList() {
        page_->loadCommands_cb();
        settle();
    }
    // Chooses the entry by its row button.
    void choose(const std::string& name) {
        for (Fl_Widget* row : page_->commandScroll->rows()) {
            Fl_Widget* b = row->as_group()->child(0);
            if (name == b->label()) {
                clickThroughWindow(b);
                settle();
                return;
            }
        }
        FAIL() << "no row " << name;
    }
    std::vector<std::string> transcript() const {
        std::vector<std::string> lines;
        std::istringstream in(slurp(root_ + "/transcript"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::vector<std::string> tagFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("acc_", 0) == 0 || n.rfind(".myOutput", 0) == 0 || n.rfind(".myCommand", 0) == 0)
                names.push_back(n);
        }
        return names;
    }
    void type(const std::string& text) {
        page_->commandInput->take_focus();
        typeText(window_, text);
        settle();
    }
    // The bottom bar's "&Command" toggle in a shown window of its own (the window is the caller's).
    Fl_Toggle_Button* commandToggle(Fl_Window*& bar) {
        bar = new Fl_Double_Window(20, 840, 200, 40, "bar");
        auto* toggle = new Fl_Toggle_Button(10, 5, 150, 30, "&Command");
        toggle->callback(korvexButton_cb);
        bar->end();
        bar->show();
        EXPECT_TRUE(waitDrawn(bar));
        return toggle;
    }
    std::vector<std::string> rowLabels() const {
        std::vector<std::string> labels;
        for (Fl_Widget* row : page_->questionScroll->rows()) {
            Fl_Group* g = row->as_group();
            if (g && g->children() > 0 && g->child(0)->label()) labels.emplace_back(g->child(0)->label());
            else labels.emplace_back(row->label() ? row->label() : "");
        }
        return labels;
    }

    PageDialogs dialogs_;
    bool savedTaku_ = false;
    std::string base_, root_, work_, saved_;
    Fl_Double_Window* window_ = nullptr;
    KorvexKorvexCommand* page_ = nullptr;
};

const char* const kRecordsA =
    " KORVEX banner line\n"
    " STARTUIB:\n welcome\n rec.f\n"
    " COMMENT:\n 1\n program information\n"
    " ANSWER:\n ASK:/nowhere.hlp\n Answer the question?\n Y\n YES\n"
    " INPUT_I:\n SIZE:/nowhere.hlp\n Box size\n 1\n 64\n \n \n"
    " INPUTOP:\n OPT:/nowhere.hlp\n Option\n GUI_TWO\n 2\n ONE\n TWO/2\n"
    " READFIL:\n FILE:/nowhere.hlp\n Input file\n _no_default_\n !KX!\n \n \n KORVEX\n"
    " INPUTCH:\n TEXT:/nowhere.hlp\n Title\n hello\n"
    " ENDUIB:\n 1\n rec launch line\n 0\n";

TEST_F(CommandPageTest, LayoutNewCommandAndTabs) {
    const int W2 = 600;
    EXPECT_EQ(page_->runButton->x(), 3 * W2 / 4 - 75);
    EXPECT_EQ(page_->runButton->y(), 800 - 60);
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_TRUE(page_->newCommandButton->visible());
    EXPECT_FALSE(page_->closeButton->visible());
    EXPECT_FALSE(page_->questionGroup->visible());
    EXPECT_EQ(page_->resultTabs->children(), 1);
    EXPECT_EQ(outputDisplay[30], page_->printout());
    EXPECT_EQ(page_->helpOutput->logFileName(), "_helpFile.txt");

    // A chosen command whose file row names a text file offers the display tab; a click on it
    // shows it with its label in bold. New command shows once a command is chosen; its choice
    // wrote the description.
    loadList();
    write("records_A.txt", "READFIL:\nFILE:/x.hlp\nNotes\nnotes.txt\n!ALL!\n\n\nKORVEX\nENDUIB:\n0\n");
    choose("A-B");
    ASSERT_EQ(page_->displayTab->parent(), page_->resultTabs);
    ASSERT_TRUE(clickTab(page_->resultTabs, page_->displayTab));
    EXPECT_EQ(page_->resultTabs->value(), page_->displayTab);
    EXPECT_EQ(page_->displayTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(page_->printoutTab->labelfont(), FL_HELVETICA);

    page_->selectedName = "KEPT";
    EXPECT_GT(page_->printout()->buffer()->length(), 0);
    clickThroughWindow(page_->newCommandButton);
    settle();
    EXPECT_EQ(page_->resultTabs->children(), 1);
    EXPECT_EQ(page_->resultTabs->value(), page_->printoutTab);
    EXPECT_STREQ(page_->commandInput->value(), "");
    EXPECT_EQ(Fl::focus(), page_->commandInput);
    EXPECT_EQ(page_->selectedName, "KEPT");
    EXPECT_EQ(page_->printout()->buffer()->length(), 0);

    // In camera-correction mode the main page has the centred Run and Close window; without a host
    // window Close does nothing.
    cameraCorrectionMode = true;
    auto* w = new Fl_Double_Window(10, 10, 800, 600);
    auto* camera = new KorvexKorvexCommand(0, 0, 800, 600, nullptr, false, 1, nullptr);
    w->end();
    cameraCorrectionMode = false;
    EXPECT_EQ(camera->runButton->x(), 400 / 2 - 75);
    EXPECT_TRUE(camera->closeButton->visible());
    EXPECT_FALSE(camera->accumulateButton->visible());
    // No user reaches this button (no command is chosen on the unshown page): the call checks the
    // guard of a page without a host window.
    camera->closeButton->do_callback();
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_EQ(outputDisplay[31], camera->printout());
    delete w;
    EXPECT_EQ(outputDisplay[31], nullptr);   // a destroyed page leaves no slot behind
}

TEST_F(CommandPageTest, TheListAndTheLookUp) {
    loadList();
    EXPECT_EQ(page_->loadingBox, nullptr);
    EXPECT_EQ(page_->rowNames(), (std::vector<std::string>{"A-B", "A-B-C", "FX-ONE", "FX-TWO", "PLOT-CURVES",
                                                           "FIND-OBJECTS", "ZETA"}));
    EXPECT_EQ(page_->commands[1], (CommandEntry{"A-B-C", "test", "rec", "F1", "O1"}));
    EXPECT_TRUE(tagFiles().empty());

    // Several matches scroll to the first row of the text before the first "-"; a unique match
    // fills the field; unknown text while nothing was selected empties it.
    write("search_F", "# FX-ONE test rec\n");
    write("search_FX", "FX-TWO test rec\n");
    write("search_f", "#\n FX-ONE test rec\n");
    write("search_fx", "FX-TWO test rec\n");
    type("F");
    EXPECT_STREQ(page_->commandInput->value(), "F");
    EXPECT_EQ(page_->listOffset(), 2 * 25);
    EXPECT_TRUE(page_->clearButton->active());
    // The typed text begins the found line letter for letter: the list scrolls, the field stays.
    page_->commandScroll->scroll_to(0, 0);
    type("X");
    EXPECT_STREQ(page_->commandInput->value(), "FX");
    EXPECT_EQ(page_->listOffset(), 2 * 25);
    EXPECT_FALSE(page_->commandInput->when() & FL_WHEN_ENTER_KEY);
    clickThroughWindow(page_->clearButton);
    EXPECT_STREQ(page_->commandInput->value(), "");
    EXPECT_EQ(page_->listOffset(), 0);
    EXPECT_FALSE(page_->clearButton->active());
    type("fx");
    EXPECT_STREQ(page_->commandInput->value(), "FX-TWO");
    EXPECT_EQ(page_->selectedName, "FX-TWO");
    EXPECT_EQ(korvexKorvexCommandString, "FX-TWO");
    EXPECT_TRUE(page_->commandInput->when() & FL_WHEN_ENTER_KEY);

    // Enter after the unique fill chooses the command.
    write("records_A.txt", "ENDUIB:\n0\n");
    pressKey(window_, FL_Enter, "\r");
    settle();
    EXPECT_FALSE(page_->commandListGroup->visible());
    EXPECT_STREQ(page_->titleBox->label(), "FX-TWO");
    EXPECT_EQ(page_->commandInput->when(), FL_WHEN_CHANGED);
    ASSERT_EQ(transcript().size(), 1u);

    clickThroughWindow(page_->newCommandButton);
    settle();
    EXPECT_STREQ(page_->commandInput->value(), "");
    page_->selectedName.clear();
    type("Q");
    EXPECT_STREQ(page_->commandInput->value(), "");
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(CommandPageTest, ExactNamesChooseTheirOwnCommand) {
    loadList();
    write("records_A.txt", "ENDUIB:\n0\n");
    // Down selects a row into the field (A-B, then the row below it); Enter chooses the command
    // whose name the field holds, not the first one whose name begins it.
    for (const auto& [name, downs] : {std::pair<const char*, int>{"A-B-C", 2}, {"A-B", 1}}) {
        if (page_->newCommandButton->visible_r()) clickThroughWindow(page_->newCommandButton);
        settle();
        click(page_->commandInput);
        for (int i = 0; i < downs; ++i) pressKey(window_, FL_Down);
        EXPECT_STREQ(page_->commandInput->value(), name);
        pressKey(window_, FL_Enter, "\r");
        settle();
        EXPECT_STREQ(page_->titleBox->label(), name);
    }
    const auto t = transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[0].find("args=F1 O1"), std::string::npos);   // A-B-C passes its flag and option
    EXPECT_EQ(t[1].substr(t[1].find("args=")), "args=");
}

TEST_F(CommandPageTest, KeysMoveTheSelection) {
    std::string list;
    for (int i = 0; i < 60; ++i) list += "ROW" + std::to_string(i) + " test rec\n";
    write("list.txt", list);
    loadList();
    page_->commandInput->take_focus();
    pressKey(window_, FL_Down);
    EXPECT_STREQ(page_->commandInput->value(), "ROW0");
    pressKey(window_, FL_Down);
    EXPECT_STREQ(page_->commandInput->value(), "ROW1");
    EXPECT_EQ(page_->listOffset(), 25);
    pressKey(window_, FL_Up);
    EXPECT_STREQ(page_->commandInput->value(), "ROW0");
    pressKey(window_, FL_Page_Down);
    EXPECT_EQ(page_->listOffset(), 10 * 25);
    for (int i = 0; i < 10; ++i) pressKey(window_, FL_Page_Down);
    const int last = 60 * 25 - (page_->commandScroll->h() - Fl::box_dh(page_->commandScroll->box()));
    EXPECT_EQ(page_->listOffset(), last);   // stops at the end
    for (int i = 0; i < 10; ++i) pressKey(window_, FL_Page_Up);
    EXPECT_EQ(page_->listOffset(), 0);
    EXPECT_STREQ(page_->commandInput->value(), "ROW0");   // the page keys leave the field
}

TEST_F(CommandPageTest, AMissingOpslistLeavesAnEmptyListTriedAgain) {
    fs::remove(root_ + "/misc/opslist.e");
    loadList();
    EXPECT_TRUE(page_->commands.empty());
    EXPECT_EQ(page_->loadingBox, nullptr);
    ASSERT_FALSE(dialogs_.alerts.empty());   // the runner's own alert
    EXPECT_TRUE(tagFiles().empty());
    // The toggle schedules the list again while it is empty.
    Fl_Window* bar = nullptr;
    Fl_Toggle_Button* toggle = commandToggle(bar);
    korvexKorvexCommand = page_;
    clickThroughWindow(toggle);
    EXPECT_TRUE(Fl::has_timeout(KorvexKorvexCommand::loadCommands, page_));
    Fl::remove_timeout(KorvexKorvexCommand::loadCommands, page_);
    clickThroughWindow(toggle);
    EXPECT_STREQ(toggle->label(), "&Command");
    korvexKorvexCommand = nullptr;
    delete bar;
}

TEST_F(CommandPageTest, TheToggleRefusesWithoutProjectOrDirectory) {
    Fl_Window* bar = nullptr;
    Fl_Toggle_Button* toggle = commandToggle(bar);
    korvexKorvexCommand = page_;
    iCWD.clear();
    clickThroughWindow(toggle);
    EXPECT_EQ(toggle->value(), 0);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease specify the working directory.\n\n");
    iCWD = work_ + "/";
    takuMode = true;
    clickThroughWindow(toggle);
    EXPECT_EQ(toggle->value(), 0);
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease specify a project name.\n\n");
    // With the directory (and outside the guided work flow) the page opens.
    takuMode = false;
    clickThroughWindow(toggle);
    EXPECT_EQ(toggle->value(), 1);
    EXPECT_STREQ(toggle->label(), "Exit &Command");
    EXPECT_TRUE(Fl::has_timeout(KorvexKorvexCommand::loadCommands, page_));
    Fl::remove_timeout(KorvexKorvexCommand::loadCommands, page_);
    korvexKorvexCommand = nullptr;
    delete bar;
}

TEST_F(CommandPageTest, APassBuildsRowsAnswersAndThePreparedRun) {
    loadList();
    write("records_A.txt", kRecordsA);
    choose("A-B");
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"Answer the question?", "Box size", "Option", "Input file", "",
                                                     "Title"}));
    questionStruct* run = page_->preparedRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->commandParts, (std::vector<std::string>{"test", "rec"}));
    EXPECT_EQ(run->answers, (std::vector<std::string>{"YES", "64", "TWO/2", "_no_default_", "hello", "*"}));
    EXPECT_TRUE(page_->runButton->active());
    EXPECT_EQ(page_->answerWidgets.size(), 2u);   // the size field and the file field
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "KORVEX INFO");
    EXPECT_TRUE(dialogs_.messages[0].courier);
    const auto t = transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NE(t[0].find("gui=yes first=yes"), std::string::npos);
    EXPECT_TRUE(tagFiles().empty());

    // A second pass shows the comment no more.
    page_->runProgramModeGUI(0, false);
    EXPECT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_NE(transcript()[1].find("gui=yes first=no"), std::string::npos);
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(CommandPageTest, ChangedAnswersAreStoredAndTheRowsFollow) {
    loadList();
    write("records_A.txt", kRecordsA);
    write("records_NO.txt",
          "ANSWER:\nASK:/x.hlp\nAnswer the question?\nY\nNO\nINPUTCH:\nOTHER:/x.hlp\nOther question\nv\nENDUIB:\n0\n");
    choose("A-B");
    std::vector<questionStruct*> rows;
    for (const auto& r : page_->passRecords()) rows.push_back(r.get());
    // The No button of the first row.
    Fl_Group* answerRow = page_->questionScroll->rows()[0]->as_group();
    Fl_Group* radio = answerRow->child(1)->as_group();
    auto* no = static_cast<Fl_Button*>(radio->child(1));
    clickThroughWindow(no);
    EXPECT_EQ(slurp(work_ + "/_rec.dff"), "ASK: NO\n");
    ASSERT_TRUE(waitFor([&] { return transcript().size() == 2; }));
    settle();
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"Answer the question?", "Other question"}));
    EXPECT_NE(transcript()[1].find("first=yes"), std::string::npos);   // a YES/NO row repeats a first pass

    // A text row stores on its callback; an integer row with N = 1.
    write("records_NO.txt", std::string(kRecordsA).replace(std::string(kRecordsA).find(" YES\n"), 5, " NO\n"));
    page_->runProgramModeGUI(0, false);
    Fl_Group* sizeRow = page_->questionScroll->rows()[1]->as_group();
    auto* size = static_cast<Fl_Input*>(sizeRow->child(1));
    ASSERT_TRUE(typeOver(window_, size, "7"));
    Fl_Group* textRow = page_->questionScroll->rows()[5]->as_group();
    auto* text = static_cast<Fl_Input*>(textRow->child(1));
    ASSERT_TRUE(typeOver(window_, text, "new title"));   // the click into it left the size field
    pressKey(window_, FL_Tab);
    const std::string dff = slurp(work_ + "/_rec.dff");
    EXPECT_NE(dff.find("SIZE: 7\n"), std::string::npos);
    EXPECT_NE(dff.find("TEXT: new title\n"), std::string::npos);
    EXPECT_NE(dff.find("ASK: NO\n"), std::string::npos);
    const std::size_t before = transcript().size();
    ASSERT_TRUE(waitFor([&] { return transcript().size() > before; }));
    Fl::wait(0.05);
    settle();
    // Both changes were scheduled; the first repeat removes the other's timer with its record.
    EXPECT_EQ(transcript().size(), before + 1);

    // The option menu stores the whole option text.
    Fl_Group* optionRow = page_->questionScroll->rows()[2]->as_group();
    auto* menu = static_cast<Fl_Menu_Button*>(optionRow->child(1));
    EXPECT_STREQ(menu->label(), "TWO");
    ASSERT_TRUE(pickMenuItem(menu, 0));
    EXPECT_NE(slurp(work_ + "/_rec.dff").find("OPT: ONE\n"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return transcript().size() == before + 2; }));
    settle();

    // A file row stores on focus loss with its range.
    Fl_Group* fileRow = page_->questionScroll->rows()[4]->as_group();
    Fl_Group* inner = fileRow->child(0)->as_group();
    auto* field = static_cast<Fl_Input*>(inner->child(0));
    auto* last = static_cast<Fl_Input*>(inner->child(4));
    ASSERT_TRUE(typeOver(window_, field, "pic"));
    EXPECT_EQ(slurp(work_ + "/_rec.dff").find("FILE:"), std::string::npos);   // stored when left
    ASSERT_TRUE(typeOver(window_, last, "3"));   // first 0 -> 1, last 3
    EXPECT_NE(slurp(work_ + "/_rec.dff").find("FILE: pic"), std::string::npos);
    pressKey(window_, FL_Tab);
    EXPECT_NE(slurp(work_ + "/_rec.dff").find("FILE: pic,1,3\n"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return transcript().size() == before + 3; }));
    settle();
    EXPECT_TRUE(tagFiles().empty());
    (void)rows;
}

TEST_F(CommandPageTest, ADefaultsFileThatCannotBeWrittenAlertsAndRepeatsNothing) {
    loadList();
    write("records_A.txt", kRecordsA);
    choose("A-B");
    fs::create_directories(work_ + "/_rec.dff");   // a directory where the file would be
    Fl_Group* textRow = page_->questionScroll->rows()[5]->as_group();
    auto* text = static_cast<Fl_Input*>(textRow->child(1));
    ASSERT_TRUE(typeOver(window_, text, "x"));
    pressKey(window_, FL_Tab);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error writing to KORVEX .dff file.\n");
    Fl::wait(0.05);
    settle();
    EXPECT_EQ(transcript().size(), 1u);
}

TEST_F(CommandPageTest, MessagesRedoAndFailingPrograms) {
    loadList();
    // "ERROR:" shows its lines in one window and turns Run off; reading goes on.
    write("records_A.txt", "ERROR:\n2\n first\n second\nINPUTCH:\nT:/x\nTitle\nv\n");
    page_->runButton->activate();
    choose("A-B");
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "KORVEX ERROR");
    EXPECT_EQ(dialogs_.messages[0].text, " first\n second\n");
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"Title"}));
    EXPECT_EQ(page_->preparedRun(), nullptr);

    // Without "ENDUIB:" Run keeps its state.
    write("records_A.txt", "WARNING:\n1\n careful\nINPUTCH:\nT:/x\nTitle\nv\n");
    page_->runButton->activate();
    page_->runProgramModeGUI(0, true);
    EXPECT_TRUE(page_->runButton->active());
    EXPECT_EQ(dialogs_.messages.back().title, "KORVEX WARNING");
    EXPECT_FALSE(dialogs_.messages.back().courier);

    // "REDO:" repeats a first pass 1 ms later.
    write("records_A.txt", "REDO:\n");
    const std::size_t before = transcript().size();
    page_->runProgramModeGUI(0, false);
    EXPECT_FALSE(page_->runButton->active());
    write("records_A.txt", "ENDUIB:\n0\n");
    ASSERT_TRUE(waitFor([&] { return transcript().size() == before + 2; }));
    settle();
    EXPECT_NE(transcript().back().find("first=yes"), std::string::npos);
    EXPECT_TRUE(page_->runButton->active());

    // A program that exits 1: Run off, no file left.
    write("exit1", "");
    write("records_A.txt", "ENDUIB:\n0\n");
    const std::size_t alerts = dialogs_.alerts.size();
    page_->runProgramModeGUI(0, true);
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_GT(dialogs_.alerts.size(), alerts);
    EXPECT_EQ(page_->preparedRun(), nullptr);
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(CommandPageTest, TagFilesThatCannotBeMadeStartNothing) {
    loadList();
    write("records_A.txt", "ENDUIB:\n0\n");
    // In accumulate mode the id is the script's: a GUI-mode file already there ends the pass.
    page_->accumulateJobId = 123456;
    std::ofstream(work_ + "/acc_123456.gui") << "someone else's\n";
    choose("A-B");
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("acc_123456.gui"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ + "/transcript"));
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_EQ(slurp(work_ + "/acc_123456.gui"), "someone else's\n");   // not ours to remove
    EXPECT_FALSE(fs::exists(work_ + "/acc_123456.1st"));
    fs::remove(work_ + "/acc_123456.gui");
    page_->runProgramModeGUI(0, true);
    ASSERT_EQ(transcript().size(), 1u);
    EXPECT_NE(transcript()[0].find("pid=123456 gui=yes first=yes"), std::string::npos);
    EXPECT_TRUE(tagFiles().empty());
    page_->accumulateJobId = 0;
}

TEST_F(CommandPageTest, APassRefusedDuringARunLeavesTheRunsFilter) {
    loadList();
    write("records_A.txt", "ENDUIB:\n0\n");
    const auto filter = [](int event, Fl_Window* w) { return Fl::handle_(event, w); };
    Fl::event_dispatch(filter);
    setKorvexProgramRunning(true);
    page_->runProgramModeGUI(0, true);
    EXPECT_EQ(Fl::event_dispatch(), filter);
    EXPECT_FALSE(fs::exists(root_ + "/transcript"));
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_TRUE(tagFiles().empty());
    setKorvexProgramRunning(false);
    Fl::event_dispatch(nullptr);
}

TEST_F(CommandPageTest, SpecialCommandsRunNoPass) {
    loadList();
    // Without the Plot viewer in this build the command says so.
    choose("PLOT-CURVES");
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "The Plot viewer is not available in this build.");
    EXPECT_TRUE(page_->commandListGroup->visible());
    // With a bound toggle the viewer opens through its callback.
    static int opened = 0;
    opened = 0;
    auto* toggle = new Fl_Toggle_Button(0, 0, 10, 10);
    toggle->callback([](Fl_Widget* w, void*) { opened = static_cast<Fl_Button*>(w)->value() ? 1 : -1; });
    plotButton = toggle;
    choose("PLOT-CURVES");
    EXPECT_EQ(opened, 1);
    plotButton = nullptr;
    delete toggle;
    EXPECT_FALSE(fs::exists(root_ + "/transcript"));
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(CommandPageTest, FindObjectsOpensTheTerminalWindow) {
    loadList();
    choose("FIND-OBJECTS");
    Fl_Window* terminal = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w->label() && std::string(w->label()) == "KORVEX Terminal") terminal = w;
        return terminal != nullptr;
    }));
    EXPECT_EQ(terminal->w(), 820);
    EXPECT_EQ(terminal->h(), 520);
    EXPECT_TRUE(page_->commandListGroup->visible());   // the page went back to the list, no pass ran
    KorvexTerminalEmulator::overkill(nullptr, terminal);
    ASSERT_TRUE(waitFor([&] {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w == terminal) return false;
        return true;
    }));
    EXPECT_FALSE(fs::exists(root_ + "/transcript") && slurp(root_ + "/transcript").find("gui=yes") != std::string::npos);
}

TEST_F(CommandPageTest, CommandHelpFromTheProgramsDirectory) {
    loadList();
    std::ofstream(root_ + "/test/b10.icm") << "C-A-B-HELP\nC from b10\nC-END\n";
    std::ofstream(root_ + "/test/b9.icm") << "C-A-B-HELP\nC  from b9\nC\nC again\nC-END\n";
    Fl_Group* row = page_->commandScroll->rows()[0]->as_group();
    clickThroughWindow(row->child(1));
    char* text = page_->helpOutput->buffer()->text();
    EXPECT_STREQ(text, "\n\n   KORVEX HELP - A-B\n\n   from b9\n   \n   again\n");
    std::free(text);
    EXPECT_EQ(page_->resultTabs->value(), page_->helpTab);
    // A command without help.
    clickThroughWindow(page_->commandScroll->rows()[2]->as_group()->child(1));
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "No help available for this KORVEX command");
}

// The built root's fx2fx from an empty directory.
class Fx2fxPageTest : public CommandPageTest {
protected:
    // The value stored for a code in "_fx2fx.dff" (either writer's spacing).
    std::string dffValue(const std::string& code) const {
        std::istringstream in(slurp(work_ + "/_fx2fx.dff"));
        for (std::string l; std::getline(in, l);) {
            if (l.rfind(code + ":", 0) != 0) continue;
            std::string v = l.substr(code.size() + 1);
            v.erase(0, v.find_first_not_of(' '));
            return v;
        }
        return "(none)";
    }
    void SetUp() override {
        CommandPageTest::SetUp();
        ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
        page_->commands = {{"FX2FX", "fx2fx", "fx2fx"}};
    }
};

// The file-name field of the file row whose question is `question`, or null.
Fl_Input* fileFieldOf(KorvexKorvexCommand* page, const std::string& question) {
    const std::vector<Fl_Widget*> rows = page->questionScroll->rows();
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        Fl_Group* g = rows[i]->as_group();
        if (!g || g->children() != 1 || !g->child(0)->label() || question != g->child(0)->label()) continue;
        Fl_Group* outer = rows[i + 1]->as_group();
        if (outer && outer->children() > 0 && outer->child(0)->as_group())
            return dynamic_cast<Fl_Input*>(outer->child(0)->as_group()->child(0));
    }
    return nullptr;
}

// A pass and every repeat it schedules.
bool passesSettle(KorvexKorvexCommand* page) {
    return waitFor([page] { return !page->repeatPending(); }, 20);
}

TEST_F(Fx2fxPageTest, FromAnEmptyDirectoryToAPreparedConversion) {
    if (!fs::exists(std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    runSingleCommand(page_);   // as the conversion front end starts its one command
    // The first pass stops at the input file that does not exist ("REDO:"); its repeat goes on.
    ASSERT_TRUE(passesSettle(page_));
    settle();
    EXPECT_TRUE(dialogs_.alerts.empty()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    const std::vector<std::string> firstRows = rowLabels();
    EXPECT_EQ(firstRows.front(), "Convert 2D image(s) or a single 3D volume");
    EXPECT_NE(std::find(firstRows.begin(), firstRows.end(), "Export to which data format"), firstRows.end());
    EXPECT_TRUE(tagFiles().empty());
    questionStruct* help = nullptr;
    for (const auto& r : page_->passRecords())
        if (r->code == "INP_2D_OR_3D") help = r.get();
    ASSERT_NE(help, nullptr);
    char* text = help->helpText->text();
    EXPECT_NE(std::string(text).find(" Convert 2D image(s) or a single 3D volume\n"), std::string::npos);
    std::free(text);

    // A pair to convert, then the input and output rows filled until the program ends its records.
    const std::string make = "cd '" + work_ + "' && PYTHONPATH='" KX_SOURCE_DIR "/tests/pylib' /usr/bin/python3 -c "
                             "'import numpy as np, korvex_pair as kp; "
                             "kp.write_pair(\"in\", [np.arange(64, dtype=np.float32).reshape(8, 8)] * 2)'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto fill = [&](const std::string& question, const std::string& name) {
        Fl_Input* field = fileFieldOf(page_, question);
        if (!field) return false;
        if (!typeOver(window_, field, name)) return false;
        pressKey(window_, FL_Tab);   // the focus leaves the field: its answer is stored
        return passesSettle(page_);
    };
    ASSERT_TRUE(fill("Input file, image loc#s", "in"));
    settle();
    EXPECT_EQ(dffValue("IMP2D_MULT_NO_EXTENSION"), "in") << slurp(work_ + "/_fx2fx.dff");
    // The output row follows the new records.
    std::string outputQuestion;
    for (const std::string& l : rowLabels())
        if (l.rfind("Output file", 0) == 0) outputQuestion = l;
    ASSERT_FALSE(outputQuestion.empty()) << ::testing::PrintToString(rowLabels());
    ASSERT_TRUE(fill(outputQuestion, "out.mrc"));
    settle();
    EXPECT_EQ(dffValue("OUT2D_MULT_WITH_EXTENSION"), "out.mrc");
    questionStruct* run = page_->preparedRun();
    ASSERT_NE(run, nullptr) << ::testing::PrintToString(rowLabels());
    EXPECT_TRUE(page_->runButton->active());
    EXPECT_EQ(run->commandParts, (std::vector<std::string>{"fx2fx", "fx2fx"}));
    EXPECT_EQ(run->answers.back(), "*") << ::testing::PrintToString(run->answers);
    EXPECT_NE(std::find(run->answers.begin(), run->answers.end(), "in"), run->answers.end());
    EXPECT_NE(std::find(run->answers.begin(), run->answers.end(), "out.mrc"), run->answers.end())
        << ::testing::PrintToString(run->answers) << ::testing::PrintToString(rowLabels()) << outputQuestion;
    EXPECT_TRUE(tagFiles().empty());

    // The prepared answers, typed into fx2fx, convert the pair.
    std::string answers;
    for (const std::string& a : run->answers) answers += a + "\n";
    std::ofstream(work_ + "/answers.txt") << answers;
    const std::string convert = "cd '" + work_ + "' && env -u KORVEX_PID KORVEX_ROOT='" KX_INSTALL_ROOT
                                "' '" KX_INSTALL_ROOT "/fx2fx/fx2fx.e' < answers.txt > run.log 2>&1";
    EXPECT_EQ(std::system(convert.c_str()), 0) << slurp(work_ + "/run.log");
    EXPECT_TRUE(fs::exists(work_ + "/out.mrc")) << slurp(work_ + "/run.log");
}

}  // namespace

namespace {

TEST_F(Fx2fxPageTest, VolcmpErrorRecordTurnsRunOff) {
    if (!fs::exists(std::string(KX_INSTALL_ROOT) + "/threed/volcmp.e")) GTEST_SKIP() << "no installed volcmp";
    page_->commands = {{"VOLCMP", "threed", "volcmp"}};
    std::ofstream(work_ + "/_volcmp.dff") << "INPUT_FILE_ONE_3D:  nosuch\n";
    page_->runButton->activate();
    page_->runProgramModeGUI(0, false);
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages[0].title, "KORVEX ERROR");
    EXPECT_TRUE(dialogs_.messages[0].courier);
    EXPECT_NE(dialogs_.messages[0].text.find("**ERROR: No such KORVEX file (hed/img) available"), std::string::npos);
    EXPECT_FALSE(page_->runButton->active());
    // The option rows show names with alternatives whole.
    Fl_Group* modeRow = page_->questionScroll->rows()[0]->as_group();
    EXPECT_STREQ(static_cast<Fl_Menu_Button*>(modeRow->child(1))->label(), "FSC/FOURIER-SHELL-CORRELATION");
    // The "REDO:" repeat, a first pass, reaches the end of the records.
    ASSERT_TRUE(passesSettle(page_));
    EXPECT_TRUE(page_->runButton->active());
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(Fx2fxPageTest, EveryInstalledCommandEndsItsPass) {
    page_->commands.clear();
    page_->loadCommands_cb();
    ASSERT_FALSE(page_->commands.empty());
    const std::vector<CommandEntry> all = page_->commands;
    int passes = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CommandEntry& e = all[i];
        if (e.size() < 3 || !fs::exists(std::string(KX_INSTALL_ROOT) + "/" + e[1] + "/" + e[2] + ".e")) continue;
        SCOPED_TRACE(e[0]);
        dialogs_.alerts.clear();
        page_->runButton->deactivate();
        page_->runProgramModeGUI(static_cast<int>(i), true);
        const bool ended = page_->runButton->active() || page_->repeatPending();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(dialogs_.alerts.empty()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
        ASSERT_TRUE(passesSettle(page_));
        EXPECT_TRUE(tagFiles().empty());
        ++passes;
    }
    EXPECT_GE(passes, 2);   // fx2fx and volcmp at least
}

// The camera page's conversion window gives fx2fx its camera mode word; the main page gives none.
TEST_F(CommandPageTest, TheCameraModeWordOnAnEmbeddedPageOnly) {
    fs::create_directories(root_ + "/fx2fx");
    program("fx2fx", "fx2fx", kRecordProgram);
    write("records_A.txt", "READFIL:\nF:/x\nInput\nnamed\n!KX!\n\n\nKORVEX\nENDUIB:\n0\n");
    cameraCorrectionMode = true;
    singleCommand.modeWord = "GUI_CAMERA_IMPORT";
    auto* w = new Fl_Double_Window(10, 10, 800, 600);
    auto* embedded = new KorvexKorvexCommand(0, 0, 800, 600, nullptr, true, 1, w);
    w->end();
    // The conversion window sets the conversion mode; the camera front end's main page has it off.
    for (KorvexKorvexCommand* p : {embedded, page_}) {
        fx2fxMode = p == embedded;
        p->commands = {{"FX2FX", "fx2fx", "fx2fx"}};
        p->runProgramModeGUI(0, true);
    }
    cameraCorrectionMode = false;
    fx2fxMode = false;
    singleCommand.modeWord.clear();
    const auto t = transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].substr(t[0].find("args=")), "args=GUI_CAMERA_IMPORT");
    EXPECT_EQ(t[1].substr(t[1].find("args=")), "args=");
    // Both keep the preset: the first file row starts empty.
    for (KorvexKorvexCommand* p : {embedded, page_}) EXPECT_EQ(p->preparedRun()->answers[0], "");
    delete w;
}

TEST_F(CommandPageTest, ModeAndInfoRows) {
    loadList();
    write("records_A.txt", "INFO:\n2\n one line\n second line\nMODE:\n3\n Format : MRC \n a:b:c\nType:2D\n"
                           "INPUT_I:\nN:/x\nThree numbers\n3\n1\n2\n3\nWARNING:\n1\n look\nENDUIB:\n0\n");
    choose("A-B-C");
    const auto rows = page_->questionScroll->rows();
    ASSERT_EQ(rows.size(), 4u);   // two text boxes, the mode group, the number row
    int measuredW = 0, measuredH = 0;
    fl_font(FL_COURIER, FL_NORMAL_SIZE);
    fl_measure(" one line\n", measuredW, measuredH);
    EXPECT_EQ(rows[0]->h(), measuredH);
    EXPECT_EQ(rows[0]->y(), page_->questionScroll->y() + 10);
    EXPECT_EQ(rows[1]->y(), rows[0]->y() + rows[0]->h());
    Fl_Group* mode = rows[2]->as_group();
    ASSERT_EQ(mode->children(), 4);   // the line with two ":" gives no boxes
    EXPECT_STREQ(mode->child(0)->label(), "Format ");
    EXPECT_STREQ(mode->child(1)->label(), " MRC");
    EXPECT_STREQ(mode->child(3)->label(), "2D");
    Fl_Group* numbers = rows[3]->as_group();
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(numbers->child(i)->active());
    EXPECT_EQ(page_->preparedRun()->answers, (std::vector<std::string>{"1,2,3", "*"}));
    EXPECT_EQ(page_->answerWidgets.size(), 3u);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "KORVEX WARNING");
    // The flag and option words of the entry reach the program.
    EXPECT_EQ(transcript()[0].substr(transcript()[0].find("args=")), "args=F1 O1");
    // A resize gives every row, the taller text rows too, the scroll's width less 10 and height 25.
    KorvexKorvexHScrollResize* scroll = page_->questionScroll;
    scroll->resize(scroll->x(), scroll->y(), 123, scroll->h());
    EXPECT_EQ(scroll->w(), scroll->parent()->w());
    const int expectedW = scroll->w() - 10 - (scroll->scrollbar.visible() ? scroll->scrollbar.w() : 0);
    for (Fl_Widget* row : scroll->rows()) {
        EXPECT_EQ(row->w(), expectedW);
        EXPECT_EQ(row->h(), 25);
    }
}

}  // namespace

namespace {

TEST_F(Fx2fxPageTest, TheInstalledListAndLookUp) {
    if (!fs::exists(std::string(KX_INSTALL_ROOT) + "/misc/opslist.e")) GTEST_SKIP() << "no installed opslist";
    page_->commands.clear();
    page_->loadCommands_cb();
    // The list holds every usable line of opslist's own print-out, in its order.
    const std::string direct = work_ + "/direct.txt";
    const std::string run = "cd '" + work_ + "' && echo '*' | KORVEX_ROOT='" KX_INSTALL_ROOT "' '" KX_INSTALL_ROOT
                            "/misc/opslist.e' > '" + direct + "'";
    ASSERT_EQ(std::system(run.c_str()), 0);
    std::vector<std::string> expected;
    for (const CommandEntry& e : readCommandList(slurp(direct))) expected.push_back(e[0]);
    fs::remove(direct);
    EXPECT_EQ(page_->rowNames(), expected);
    ASSERT_GT(expected.size(), 2u);

    // "F" matches several: the field stays (the list, shorter than its view, has nothing to scroll).
    korvexKorvexCommandString.clear();
    type("F");
    EXPECT_STREQ(page_->commandInput->value(), "F");
    EXPECT_EQ(korvexKorvexCommandString, "");   // no unique match was filled in
    EXPECT_TRUE(dialogs_.alerts.empty());
    // "FX" is the beginning of the found name letter for letter: the field stays as typed.
    type("X");
    EXPECT_STREQ(page_->commandInput->value(), "FX");
    // Unknown text while nothing was selected empties the field.
    clickThroughWindow(page_->clearButton);
    type("Z");
    type("Z");
    type("Z");
    EXPECT_STREQ(page_->commandInput->value(), "");
    EXPECT_TRUE(tagFiles().empty());
}

TEST_F(CommandPageTest, ViewerCommandsByPrefix) {
    static int opened[3];
    opened[0] = opened[1] = opened[2] = 0;
    auto* d = new Fl_Toggle_Button(0, 0, 10, 10);
    auto* m = new Fl_Toggle_Button(0, 0, 10, 10);
    d->callback([](Fl_Widget*, void*) { ++opened[0]; });
    m->callback([](Fl_Widget*, void*) { ++opened[1]; });
    dispButton = d;
    movieButton = m;
    page_->commands = {{"DISPLAY-IMAGES", "test", "rec"}, {"VIEW", "test", "rec"}, {"MOVIE-OF-IMAGES", "test", "rec"},
                       {"MOVIE-OTHER", "test", "rec"}};
    write("records_A.txt", "ENDUIB:\n0\n");
    for (int i = 0; i < 4; ++i) page_->runProgramModeGUI(i, true);
    EXPECT_EQ(opened[0], 2);
    EXPECT_EQ(opened[1], 1);
    EXPECT_EQ(transcript().size(), 1u);   // only MOVIE-OTHER ran a pass
    dispButton = movieButton = nullptr;
    delete d;
    delete m;
}

}  // namespace
