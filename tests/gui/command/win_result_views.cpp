// The command page's result views and file rows in a shown window: what Display, Edit and Plot
// show, the curves of one-line images with their counter, the suggested command, and Browse,
// Create and Save of file rows, against small programs of a test root.
#include "../shell/win_fixture.h"
#include "../viewers/pair_fixture.h"

#include "command/command_page.h"
#include "command/file_rows.h"
#include "command/result_views.h"
#include "plot/plot_widget.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/output_panel.h"
#include "viewers/gallery.h"
#include "viewers/plot_page_logic.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A key typed at a widget, as the toolkit hands it to the focused widget.
void typeInto(Fl_Widget* widget, char c) {
    static char text[2];
    text[0] = c;
    text[1] = 0;
    Fl::e_keysym = static_cast<unsigned char>(c);
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::e_state = 0;
    widget->handle(FL_KEYBOARD);
}

// A file row's record as the pass reads it.
QuestionRecord fileRecord(const std::string& code, const std::string& filter, const std::string& name,
                          const std::string& kind = "KORVEX") {
    QuestionRecord r;
    r.kind = RecordKind::ReadFile;
    r.helpRead = true;
    r.helpLine = code + ":/nowhere.hlp";
    r.questionRead = true;
    r.question = "File " + code;
    r.currentRead = true;
    r.filterRead = true;
    r.filterCode = filter;
    r.fileName = name;
    r.value = name;
    r.fileKind = kind;
    return r;
}

// The record program of the repeated passes: a file row whose name is the value stored for FILE in
// its defaults file; it notes every pass.
const char* const kRecordProgram =
    "echo pass >> \"$KORVEX_ROOT/passes\"\n"
    "v=$(sed -n 's/^FILE: *//p' _rec.dff 2>/dev/null)\n"
    "printf ' READFIL:\\n FILE:/nowhere.hlp\\n Input file\\n %s\\n !KX!\\n \\n \\n KORVEX\\n' \"${v:-_no_default_}\"\n"
    "printf ' ENDUIB:\\n 1\\n rec launch line\\n 0\\n'\n";

class ResultViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogLayer(&dialogs_);
        savedTaku_ = takuMode;
        takuMode = false;
        char stem[] = "/tmp/kx_win_results_XXXXXX";
        base_ = ::mkdtemp(stem);
        root_ = base_ + "/root";
        work_ = base_ + "/work dir";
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
        spit(root_ + "/list.txt", " A-B test rec\nFX-ONE test rec\nFX-TWO test rec\nLAST-ONE test rec\n"
                                  "MORE-1 test rec\nMORE-2 test rec\nMORE-3 test rec\nTARGET-CMD test rec\n");
        window_ = new Fl_Double_Window(20, 20, 1200, 800, "result views");
        page_ = new KorvexKorvexCommand(0, 0, 1200, 800, nullptr, false, 0, nullptr);
        window_->end();
        window_->show();
        settle();
        page_->commands = {{"TEST-CMD", "test", "rec"}};
    }
    void TearDown() override {
        delete window_;
        for (int i = 0; i < kSlotCount; ++i) outputDisplay[i] = nullptr;
        iCWD.clear();
        fx2fxMode = fscMode = cameraCorrectionMode = false;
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
    // Builds the rows of the records as a pass does.
    void rows(const std::vector<QuestionRecord>& records) {
        PassReading reading;
        reading.rows = records;
        page_->rebuildRows(reading, 0);
        page_->commandListGroup->hide();
        page_->questionGroup->show();
        settle();
    }
    questionStruct* row(const std::string& code) {
        for (const auto& r : page_->passRecords())
            if (r->code == code) return r.get();
        ADD_FAILURE() << "no row " << code;
        return nullptr;
    }
    // Presses a row's action button with the given label.
    void press(const std::string& code, const char* label) {
        questionStruct* r = row(code);
        ASSERT_NE(r, nullptr);
        Fl_Button button(0, 0, 1, 1);
        button.label(label);
        page_->display_cb2(&button, r);
        settle();
    }
    // The button of a file row with the label (Browse, Create, Display, ...), or null.
    static Fl_Widget* rowButton(questionStruct* r, const char* label) {
        if (!r || !r->fileInput) return nullptr;
        std::vector<Fl_Group*> groups = {r->fileInput->parent()->parent()};
        while (!groups.empty()) {
            Fl_Group* g = groups.back();
            groups.pop_back();
            for (int i = 0; i < g->children(); ++i) {
                Fl_Widget* w = g->child(i);
                if (w->label() && std::string(w->label()) == label) return w;
                if (Fl_Group* inner = w->as_group()) groups.push_back(inner);
            }
        }
        ADD_FAILURE() << "no button " << label;
        return nullptr;
    }
    Fl_Widget* child(int i) const {
        return page_->displayTab->children() > i ? page_->displayTab->child(i) : nullptr;
    }
    bool displayShown() const { return page_->resultTabs->value() == page_->displayTab; }
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_)) {
            const std::string n = e.path().filename().string();
            if (n.find("temporary") != std::string::npos) names.push_back(n);
        }
        return names;
    }
    int passes() const {
        std::istringstream in(slurp(root_ + "/passes"));
        int n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    }

    RecordingDialogs dialogs_;
    bool savedTaku_ = false;
    std::string base_, root_, work_, saved_;
    Fl_Double_Window* window_ = nullptr;
    KorvexKorvexCommand* page_ = nullptr;
};

using pair_fixture::PairSpec;

// ---- the views ----

TEST_F(ResultViewsTest, TheViewOfEachKindOfFile) {
    spit("notes.txt", "first line\nlast line without end");
    spit("curve.plt", "Title\nY\nX\n1 0 1\n2 1 1\n3 2 1\n");
    spit("other.plt", "Title\nY\nX\n5 0 1\n6 1 1\n");
    spit("other.img", "not a pair");
    PairSpec s;
    s.width = 8;
    s.height = 6;
    s.count = 3;
    pair_fixture::writePair("stack", s);
    pair_fixture::writePair("bad", s);
    fs::resize_file("bad.hed", 100);
    pair_fixture::writePair("CAPS", s);
    fs::copy_file("CAPS.hed", "CAPS.PLT.hed");
    fs::copy_file("CAPS.img", "CAPS.PLT.img");
    spit("CAPS.PLT", "not a plot");
    rows({fileRecord("TXT", "txt", "notes.txt"), fileRecord("PLT", "plt", "curve.plt"),
          fileRecord("OTHER", "!KX!", "other.img"), fileRecord("STACK", "!KX!", "stack"),
          fileRecord("BAD", "!KX!", "bad"), fileRecord("CAPS", "!KX!", "CAPS.PLT"),
          fileRecord("MISSING", "!KX!", "missing.txt"), fileRecord("NOPLT", "!KX!", "none.plt"),
          fileRecord("NOPAIR", "!KX!", "nothing"), fileRecord("FIFO", "txt", "pipe.txt"),
          fileRecord("ZERO", "txt", "zero.txt")});
    // A FIFO or a device link under a text's name: said at once, never waited on or read without end.
    ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
    fs::create_symlink("/dev/zero", "zero.txt");

    enum Kind { Editor, Plot, Gallery, Nothing };
    const struct {
        const char* code;
        const char* button;
        Kind kind;
        const char* tabLabel;   // the tab's label afterwards (null: the tab is not offered)
        const char* alert;      // the alert given (null: none)
        bool editable;
    } cases[] = {
        {"TXT", "Display", Editor, "KORVEX editor", nullptr, false},
        {"TXT", "Edit", Editor, "KORVEX editor", nullptr, true},
        {"PLT", "Display", Plot, "KORVEX plot", nullptr, false},
        {"PLT", "Plot", Plot, "KORVEX plot", nullptr, false},
        {"OTHER", "Plot", Plot, "KORVEX plot", nullptr, false},   // the ".plt" of the same base
        {"STACK", "Display", Gallery, "KORVEX display", nullptr, false},
        {"CAPS", "Display", Gallery, "KORVEX display", nullptr, false},   // ".PLT" is an image name
        // The damaged header comes after a shown view: that view is gone, the tab not offered.
        {"BAD", "Display", Nothing, nullptr, "Error reading KORVEX header file: bad", false},
        {"MISSING", "Edit", Nothing, nullptr, "The file \"missing.txt\"does not exist\n", false},
        {"NOPLT", "Display", Nothing, nullptr, "The PLOT file \"none.plt\"does not exist\n", false},
        {"NOPAIR", "Display", Nothing, nullptr, "The KORVEX file \"nothing\"does not exist\n", false},
        {"FIFO", "Edit", Nothing, nullptr, "pipe.txt: not a regular file", false},
        {"ZERO", "Display", Nothing, nullptr, "zero.txt: not a regular file", false},
    };
    korvexPlotColorsVector.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.button);
        page_->resultTabs->value(page_->printoutTab);
        if (c.kind == Nothing && std::string(c.code) != "BAD") page_->displayTab->clear();
        dialogs_.alerts.clear();
        press(c.code, c.button);
        if (c.alert) {
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0], c.alert);
            EXPECT_FALSE(displayShown());
            EXPECT_EQ(page_->displayTab->children(), 0);
            continue;
        }
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{});
        EXPECT_TRUE(displayShown());
        EXPECT_STREQ(page_->displayTab->label(), c.tabLabel);
        switch (c.kind) {
        case Editor: {
            auto* editor = dynamic_cast<KorvexResultEditor*>(child(0));
            ASSERT_NE(editor, nullptr);
            auto* save = dynamic_cast<Fl_Button*>(child(1));
            ASSERT_NE(save, nullptr);
            EXPECT_STREQ(save->label(), "Save changes");
            EXPECT_EQ(save->x() + save->w(), editor->x() + editor->w());
            EXPECT_EQ(save->y(), editor->y() + editor->h() + 5);
            EXPECT_EQ(editor->textfont(), FL_COURIER);
            // The shown text always ends with a line end.
            ASSERT_NE(editor->buffer(), nullptr) << editor->openedFile();
            char* text = editor->buffer()->text();
            EXPECT_STREQ(text, "first line\nlast line without end\n");
            std::free(text);
            EXPECT_EQ(editor->readOnly(), !c.editable);
            EXPECT_EQ(editor->color(), c.editable ? 7u : 49u);
            EXPECT_FALSE(save->active());
            // Typing at the editor: only the editable one changes, and then Save is offered.
            editor->insert_position(0);
            typeInto(editor, 'x');
            char* after = editor->buffer()->text();
            EXPECT_EQ(std::string(after).rfind("xfirst", 0) == 0, c.editable) << after;
            std::free(after);
            EXPECT_EQ(save->active() != 0, c.editable);
            break;
        }
        case Plot: {
            auto* plot = dynamic_cast<KorvexPlot*>(child(0));
            ASSERT_NE(plot, nullptr);
            EXPECT_EQ(plot->x(), page_->displayTab->x() + 20);
            EXPECT_EQ(plot->w(), page_->displayTab->w() - 40);
            EXPECT_EQ(plot->plotGroups.size(), 1u);
            // The colour list shared with the Plot viewer page is filled while empty.
            EXPECT_EQ(korvexPlotColorsVector.size(), 13u);
            break;
        }
        case Gallery:
            EXPECT_NE(dynamic_cast<KorvexGallery*>(child(0)), nullptr);
            EXPECT_EQ(child(0)->w(), page_->displayTab->w());
            break;
        case Nothing: break;
        }
    }
}

TEST_F(ResultViewsTest, ADataRowShowsItsLinesReadOnly) {
    spit("table.dat", "1 2 3\n4 5 6");
    rows({fileRecord("DAT", "dat", "table.dat"), fileRecord("GONE", "dat", "gone.dat")});
    questionStruct* r = row("DAT");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->actionButton->active());
    clickThroughWindow(r->actionButton);   // the row's own Display (data_cb)
    settle();
    EXPECT_TRUE(displayShown());
    EXPECT_STREQ(page_->displayTab->label(), "KORVEX display");
    auto* scroll = dynamic_cast<Fl_Scroll*>(child(0));
    ASSERT_NE(scroll, nullptr);
    Fl_Text_Display* text = nullptr;
    for (int i = 0; i < scroll->children(); ++i)
        if (auto* t = dynamic_cast<KorvexResultText*>(scroll->child(i))) text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textfont(), FL_COURIER);
    char* all = text->buffer()->text();
    EXPECT_STREQ(all, "1 2 3\n4 5 6\n");
    std::free(all);
    // The row's value counts, not the field's text; a missing file leaves the tab as it was. (The
    // routine by name: the row of a missing file offers no active button.)
    r->fileInput->value("gone.dat");
    questionStruct* gone = row("GONE");
    page_->data_cb2(nullptr, gone);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"The file \"gone.dat\"does not exist\n"});
    EXPECT_NE(dynamic_cast<Fl_Scroll*>(child(0)), nullptr);
    // A FIFO in its place: said at once, the tab as it was.
    ASSERT_EQ(::mkfifo("gone.dat", 0644), 0);
    dialogs_.alerts.clear();
    page_->data_cb2(nullptr, gone);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"gone.dat: not a regular file"});
    EXPECT_NE(dynamic_cast<Fl_Scroll*>(child(0)), nullptr);
}

TEST_F(ResultViewsTest, CurvesOfOneLineImagesWithTheirCounter) {
    PairSpec s;
    s.width = 16;
    s.height = 1;
    s.count = 24;
    std::vector<double> values(16 * 24);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 16) * (1 + i / 16);
    pair_fixture::writePair("lines", s, values);
    s.count = 1;
    pair_fixture::writePair("single", s, values);
    rows({fileRecord("LINES", "!KX!", "lines"), fileRecord("SINGLE", "!KX!", "single")});

    press("LINES", "Display");
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{});
    EXPECT_STREQ(page_->displayTab->label(), "KORVEX display");
    EXPECT_STREQ(page_->displayTab->tooltip(), "Plot the curves stored in the specified file.");
    auto* area = dynamic_cast<KorvexCurvesArea*>(child(0));
    auto* counter = dynamic_cast<Fl_Counter*>(child(1));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_STREQ(counter->label(), "Curves per plot (total of 24 curves in the file)");
    EXPECT_EQ(counter->minimum(), 1);
    EXPECT_EQ(counter->maximum(), 24);
    EXPECT_EQ(counter->value(), 1);
    EXPECT_EQ(area->request()->plotArea, area);
    const auto plot = [&]() { return area->children() > 0 ? dynamic_cast<KorvexPlot*>(area->child(0)) : nullptr; };
    ASSERT_NE(plot(), nullptr);
    EXPECT_EQ(plot()->plotGroups.size(), 24u);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    // The cursor left in a file row's field, unchanged: the clicks on the counter take the focus
    // from it and the curves stay.
    click(row("LINES")->fileInput);
    ASSERT_EQ(Fl::focus(), row("LINES")->fileInput);
    for (int i = 0; i < 5; ++i) clickCounterArrow(counter, true);
    settle();
    EXPECT_EQ(counter->value(), 6);
    ASSERT_NE(plot(), nullptr);
    EXPECT_EQ(plot()->plotGroups.size(), 4u);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});

    // A single one-line image: one plot, no counter.
    press("SINGLE", "Display");
    ASSERT_EQ(page_->displayTab->children(), 1);
    EXPECT_NE(dynamic_cast<KorvexPlot*>(child(0)), nullptr);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});

    // Data cut short: the counter is shown, the plot area stays empty, nothing is alerted.
    fs::resize_file("lines.img", 16 * 4 * 3);
    press("LINES", "Display");
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{});
    ASSERT_NE(dynamic_cast<KorvexCurvesArea*>(child(0)), nullptr);
    EXPECT_EQ(dynamic_cast<KorvexCurvesArea*>(child(0))->children(), 0);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

// A header that claims more than the data file holds, or a damaged header, never crashes the page.
TEST_F(ResultViewsTest, DamagedPairsAlertWithoutACrash) {
    PairSpec s;
    s.width = 8;
    s.height = 6;
    s.count = 2;
    pair_fixture::writePair("cut", s);
    spit("cut.hed", slurp("cut.hed").substr(0, 1000));   // less than one record
    s.words[2] = 1000000;   // IFOL: a million images over two images of data
    pair_fixture::writePair("claims", s);
    s.words.clear();
    s.height = 1;
    s.width = 1 << 30;
    spit("wide.hed", pair_fixture::headerBytes(s));
    spit("wide.img", std::string(64, '\0'));
    rows({fileRecord("CUT", "!KX!", "cut"), fileRecord("CLAIMS", "!KX!", "claims"),
          fileRecord("WIDE", "!KX!", "wide")});
    press("CUT", "Display");
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Error reading KORVEX header file: cut"});
    EXPECT_EQ(page_->displayTab->children(), 0);
    dialogs_.alerts.clear();
    press("CLAIMS", "Display");
    press("WIDE", "Display");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    // The page goes on working afterwards.
    spit("after.txt", "ok\n");
    rows({fileRecord("AFTER", "txt", "after.txt")});
    press("AFTER", "Display");
    EXPECT_NE(dynamic_cast<KorvexResultEditor*>(child(0)), nullptr);
}

// ---- the suggested command ----

TEST_F(ResultViewsTest, SuggestedCommandFillsTheFieldAndScrollsTheList) {
    page_->loadCommands_cb();
    settle();
    page_->commandScroll->resize(page_->commandScroll->x(), page_->commandScroll->y(), page_->commandScroll->w(), 100);
    spit(root_ + "/search_fx", " # \nFX-ONE test rec\n");
    spit(root_ + "/search_tar", "TARGET-CMD test rec\n");
    spit("_korvex.dff", "IMP: x\nCMD:\nCMD: NOSUCH\nCMD: tar\nCMD: fx\n");
    rows({fileRecord("A", "!KX!", "a")});
    page_->runButton->activate();

    // Inactive: nothing happens (the routine by name: a click on an inactive button reaches no one).
    page_->suggestedCommand_cb2(page_->suggestedButton, page_);
    EXPECT_TRUE(page_->questionGroup->visible());
    EXPECT_TRUE(page_->runButton->active());

    page_->suggestedButton->activate();
    clickThroughWindow(page_->suggestedButton);
    settle();
    EXPECT_FALSE(page_->suggestedButton->active());
    EXPECT_FALSE(page_->runButton->active());
    EXPECT_FALSE(page_->questionGroup->visible());
    EXPECT_TRUE(page_->commandListGroup->visible());
    EXPECT_STREQ(page_->commandInput->value(), "TARGET-CMD");
    EXPECT_TRUE(page_->commandInput->when() & FL_WHEN_ENTER_KEY);
    EXPECT_TRUE(page_->commandInput->when() & FL_WHEN_NOT_CHANGED);
    EXPECT_EQ(page_->listOffset(), 7 * 25);
    EXPECT_EQ(page_->resultTabs->children(), 1);
    EXPECT_EQ(page_->resultTabs->value(), page_->printoutTab);

    // Without a usable line the page stays in the list with an empty field.
    spit("_korvex.dff", "CMD: NOSUCH\n");
    page_->suggestedButton->activate();
    page_->suggestedCommand_cb2(page_->suggestedButton, page_);
    EXPECT_STREQ(page_->commandInput->value(), "");
    EXPECT_TRUE(page_->commandListGroup->visible());
}

// ---- file rows ----

TEST_F(ResultViewsTest, BrowseStoresTheNameAndRepeatsThePass) {
    spit("p.hed", "h");
    spit("table.par", "1\n");
    spit("values.dat", "1\n");
    const struct {
        const char* filter;
        std::string chosen;
        const char* label;
        const char* pattern;
        const char* field;
    } cases[] = {
        {"!KX!", work_ + "/p.hed", "KORVEX Image Files", "*.{hed,img}", "p"},
        {"par", work_ + "/table.par", "KORVEX Files", "*.{par}", "table.par"},
        {"!NOEXT!", work_ + "/values.dat", "All Files", "*", "values"},
        {"!NOEXT!", "/elsewhere/x.y/z.dat", "All Files", "*", "/elsewhere/x.y/z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        fs::remove("_rec.dff");
        fs::remove(root_ + "/passes");
        rows({fileRecord("FILE", c.filter, "")});
        questionStruct* r = row("FILE");
        ASSERT_NE(r, nullptr);
        // Range fields hold 3 and 7: the stored default is the name alone.
        r->firstLocation = 3;
        r->lastLocation = 7;
        dialogs_.choosers.clear();
        dialogs_.chosen = {{c.chosen}};
        clickThroughWindow(rowButton(r, "Browse"));
        ASSERT_EQ(dialogs_.choosers.size(), 1u);
        EXPECT_EQ(dialogs_.choosers[0].title, "Import File Chooser");
        EXPECT_EQ(dialogs_.choosers[0].type, 0);
        EXPECT_NE(dialogs_.choosers[0].filter.find(c.label), std::string::npos) << dialogs_.choosers[0].filter;
        EXPECT_NE(dialogs_.choosers[0].filter.find(c.pattern), std::string::npos) << dialogs_.choosers[0].filter;
        EXPECT_STREQ(r->fileInput->value(), c.field);
        EXPECT_EQ(r->value, c.field);
        EXPECT_EQ(slurp("_rec.dff"), std::string("FILE: ") + c.field + "\n");
        // The repeated pass shows the stored name.
        ASSERT_TRUE(page_->repeatPending());
        ASSERT_TRUE(waitFor([&] { return !page_->repeatPending() && passes() == 1; }));
        settle();
        questionStruct* again = row("FILE");
        ASSERT_NE(again, nullptr);
        EXPECT_STREQ(again->fileInput->value(), c.field);
    }
    // A cancelled chooser changes nothing.
    rows({fileRecord("FILE", "!KX!", "kept")});
    clickThroughWindow(rowButton(row("FILE"), "Browse"));
    EXPECT_STREQ(row("FILE")->fileInput->value(), "kept");
    EXPECT_FALSE(page_->repeatPending());
}

TEST_F(ResultViewsTest, CreateAndSaveAFile) {
    setFileRowClock([] { return static_cast<std::time_t>(1709280180); });
    rows({fileRecord("FILE", "!EDIT!", "")});
    questionStruct* r = row("FILE");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->actionButton->active());
    clickThroughWindow(rowButton(r, "Create"));
    settle();
    EXPECT_TRUE(displayShown());
    EXPECT_STREQ(page_->displayTab->label(), "KORVEX editor");
    auto* editor = dynamic_cast<KorvexResultEditor*>(child(0));
    auto* save = dynamic_cast<Fl_Button*>(child(1));
    auto* hint = dynamic_cast<Fl_Box*>(child(2));
    ASSERT_TRUE(editor && save && hint);
    EXPECT_FALSE(editor->readOnly());
    EXPECT_TRUE(save->active());
    EXPECT_STREQ(hint->label(), "Enter your input in the editor window above, then use the Save button");

    // A name that cannot be opened for writing: the alert, nothing else changes.
    dialogs_.chosen = {{work_ + "/no such dir/new.txt"}};
    clickThroughWindow(save);
    EXPECT_EQ(dialogs_.alerts,
              std::vector<std::string>{"Error opening file " + work_ + "/no such dir/new.txt for writing"});
    EXPECT_STREQ(r->fileInput->value(), "");
    EXPECT_FALSE(r->actionButton->active());
    EXPECT_STRNE(hint->label(), "");

    // An empty editor writes an empty file and names it in the row.
    ::tzset();
    dialogs_.alerts.clear();
    dialogs_.choosers.clear();
    dialogs_.chosen = {{work_ + "/new.txt"}};
    clickThroughWindow(save);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].type, 4);
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_EQ(dialogs_.choosers[0].proposedName, createdFileDefaultName(1709280180));
    EXPECT_TRUE(fs::exists("new.txt"));
    EXPECT_EQ(slurp("new.txt"), "");
    EXPECT_STREQ(r->fileInput->value(), "new.txt");
    EXPECT_EQ(r->value, "new.txt");
    EXPECT_TRUE(r->firstPass);
    EXPECT_TRUE(r->actionButton->active());
    EXPECT_STREQ(hint->label(), "");

    // An existing file: "Cancel" writes nothing, "Overwrite" writes the text byte for byte.
    editor->buffer()->text("a\nb");
    dialogs_.chosen = {{work_ + "/new.txt"}, {work_ + "/new.txt"}};
    dialogs_.answers = {1, 0};
    clickThroughWindow(save);
    EXPECT_EQ(slurp("new.txt"), "");
    clickThroughWindow(save);
    ASSERT_EQ(dialogs_.questions.size(), 2u);
    EXPECT_EQ(dialogs_.questions[0].message, "The chosen file already exists");
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Overwrite", "Cancel", ""}));
    EXPECT_EQ(slurp("new.txt"), "a\nb");
    setFileRowClock(nullptr);

    // The saved name is the question's default, and the repeated pass types it.
    EXPECT_EQ(slurp("_rec.dff"), "FILE: new.txt\n");
    ASSERT_TRUE(page_->repeatPending());
    ASSERT_TRUE(waitFor([&] { return !page_->repeatPending() && passes() >= 1 && page_->preparedRun(); }));
    settle();
    ASSERT_NE(row("FILE"), nullptr);
    EXPECT_STREQ(row("FILE")->fileInput->value(), "new.txt");
    const std::vector<std::string>& answers = page_->preparedRun()->answers;
    EXPECT_NE(std::find(answers.begin(), answers.end(), "new.txt"), answers.end());
}

TEST_F(ResultViewsTest, CreateAndSaveAFileOfFilenames) {
    rows({fileRecord("FOF", "!FOF!", "")});
    questionStruct* r = row("FOF");
    ASSERT_NE(r, nullptr);
    // Cancelled: the display tab is not touched.
    clickThroughWindow(rowButton(r, "Create"));
    EXPECT_FALSE(displayShown());
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].type, 2);
    EXPECT_NE(dialogs_.choosers[0].filter.find("Files to be added to the file-of-filenames"), std::string::npos);

    dialogs_.chosen = {{work_ + "/a.hed", "", "/data/c.hed"}};
    clickThroughWindow(rowButton(r, "Create"));
    settle();
    EXPECT_TRUE(displayShown());
    auto* editor = dynamic_cast<KorvexResultEditor*>(child(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page_->displayTab->children(), 2);   // no hint box
    char* text = editor->buffer()->text();
    EXPECT_STREQ(text, "a.hed\n/data/c.hed");
    std::free(text);

    // An unwritable name: the alert, no default, no pass.
    dialogs_.chosen = {{"/proc/no/list.txt"}};
    clickThroughWindow(child(1));
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Error opening file /proc/no/list.txt for writing"});
    EXPECT_FALSE(fs::exists("_rec.dff"));
    EXPECT_FALSE(page_->repeatPending());
    EXPECT_STREQ(r->fileInput->value(), "");

    dialogs_.chosen = {{work_ + "/list.txt"}};
    clickThroughWindow(child(1));
    EXPECT_EQ(slurp("list.txt"), "a.hed\n/data/c.hed");
    EXPECT_STREQ(r->fileInput->value(), "list.txt");
    EXPECT_TRUE(r->actionButton->active());
    EXPECT_EQ(slurp("_rec.dff"), "FOF: list.txt\n");
    // The repeated pass empties the display tab.
    ASSERT_TRUE(page_->repeatPending());
    ASSERT_TRUE(waitFor([&] { return !page_->repeatPending() && passes() == 1; }));
    settle();
    EXPECT_EQ(page_->displayTab->children(), 0);
    EXPECT_FALSE(displayShown());
}

// "Save changes" writes the file the editor opened, even after the row's field was changed.
TEST_F(ResultViewsTest, SaveChangesWritesTheFileTheEditorOpened) {
    spit("opened.txt", "one\ntwo");
    spit("other.txt", "untouched");
    rows({fileRecord("EDIT", "!EDIT!", "opened.txt")});
    questionStruct* r = row("EDIT");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->actionButton->active());
    ASSERT_STREQ(r->actionButton->label(), "Edit");
    clickThroughWindow(r->actionButton);
    settle();
    auto* editor = dynamic_cast<KorvexResultEditor*>(child(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->readOnly());
    r->fileInput->value("other.txt");
    editor->buffer()->insert(0, "zero\n");
    auto* save = dynamic_cast<Fl_Button*>(child(1));
    ASSERT_TRUE(save->active());
    clickThroughWindow(save);
    EXPECT_EQ(slurp("opened.txt"), "zero\none\ntwo\n");
    EXPECT_EQ(slurp("other.txt"), "untouched");
    EXPECT_TRUE(save->active());
    EXPECT_FALSE(page_->repeatPending());
    EXPECT_TRUE(dialogs_.alerts.empty());
    // The opened file has become unwritable: the alert, the file unchanged.
    ::chmod("opened.txt", 0444);
    if (::access("opened.txt", W_OK) != 0) {
        clickThroughWindow(save);
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Error opening file opened.txt for writing"});
        EXPECT_EQ(slurp("opened.txt"), "zero\none\ntwo\n");
    }
}

}  // namespace
