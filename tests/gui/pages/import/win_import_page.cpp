// The import page's panes in a window: the layouts of the middle pane per format, the Digital
// Micrograph preselection, the list following the editor, and imports through the real fx2fx by
// presses of the run button.
#include "../../shell/win_fixture.h"
#include "../common/page_workdir.h"
#include "../common/number_typos.h"
#include "../common/placed_files.h"

#include "pages/common/page_load.h"
#include "pages/import/import_page.h"
#include "shell/main_window.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/fl_draw.H>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using placed::neededReleasing;

class ImportPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        window = new Fl_Double_Window(1530, 850, "import page");
        makeImportMicrographLeft(15, 55, 410, 440);
        makeImportMicrographMiddle(435, 55, 320, 440);
        panel = new KorvexOutput(15, 500, 740, 340);
        makeImportMicrographRight(765, 55, 755, 785);
        window->end();
        outputDisplay[1] = panel;
        WizardChild = 1;
        window->show();
        settle();
        left = importMicrographLeftBox;
        middle = importMicrographMiddleBox;
    }
    void TearDown() override {
        outputDisplay[1] = nullptr;
        WizardChild = 0;
        delete window;
        settle();
        DialogTest::TearDown();
    }
    // The format picked from the format menu.
    void choose(const std::string& format) {
        ASSERT_TRUE(pickMenuItem(left->fileFormat, format)) << format;
        ASSERT_STREQ(left->fileFormat->label(), format.c_str());
    }
    void press(Fl_Widget* w) {
        clickThroughWindow(w);
        settle();
    }
    void list(const std::string& text) { left->inputBuffer->text(text.c_str()); }
    int activeDm() const {
        int n = 0;
        for (auto* b : middle->digitalMicrographButton) n += b->active() ? 1 : 0;
        return n;
    }
    int setDm() const {
        for (int i = 0; i < 3; ++i)
            if (middle->digitalMicrographButton[i]->value()) return i + 1;
        return 0;
    }

    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexImportMicrographLeft* left = nullptr;
    KorvexImportMicrographMiddle* middle = nullptr;
};

TEST_F(ImportPageTest, StartStateAndTheFirstFormatChoice) {
    EXPECT_STREQ(left->fileFormat->label(), "Select format");
    EXPECT_EQ(left->fileFormat->size() - 1, 23);
    EXPECT_FALSE(left->inputFileChooser->active());
    EXPECT_FALSE(middle->returnButton->active());
    EXPECT_EQ(middle->widgetsGroup->children(), 0);
    choose("JPEG");
    EXPECT_STREQ(left->fileFormat->label(), "JPEG");
    EXPECT_TRUE(left->inputFileChooser->active());
    EXPECT_TRUE(left->inputFileOfFilenamesButton->active());
    // The run button follows the list; blank lines keep the state of the last complete list.
    list("a.jpg");
    EXPECT_TRUE(middle->returnButton->active());
    EXPECT_FALSE(left->multipleFiles);
    list("a.jpg\n");
    EXPECT_FALSE(left->multipleFiles);
    list("a.jpg\nb.jpg");
    EXPECT_TRUE(left->multipleFiles);
    // A list read from a file of names ends with a line end: no empty last name, the run is on.
    list("");
    list("a.jpg\nb.jpg\n");
    EXPECT_TRUE(left->multipleFiles);
    EXPECT_TRUE(middle->returnButton->active());
    list("a.jpg\n\nb.jpg");
    EXPECT_TRUE(left->multipleFiles);
    list("");
    EXPECT_FALSE(left->multipleFiles);
    EXPECT_FALSE(middle->returnButton->active());
}

// The whole-number spinners of a raw import take a typed text only when the whole of it is one
// whole number: a typo is refused by the field's name when the field is left, and the number of
// images stays the last good one.
TEST_F(ImportPageTest, ATypoInASpinnerIsRefusedAndTheLastGoodValueStays) {
    choose("Raw Image");
    Fl_Spinner* s = middle->numberOfImages;
    expectTyposRefused({window, static_cast<Fl_Input_*>(s->child(0)), [s] { return s->value(); },
                        [s](double v) { s->value(v); }, "Images per file"},
                       dialogs_, 3, "12", 12);
}

TEST_F(ImportPageTest, LayoutPerFormat) {
    const std::map<std::string, Fl_Group*> groups = {
        {"numberOfImagesGroup", middle->numberOfImagesGroup}, {"imageLengthGroup", middle->imageLengthGroup},
        {"imageWidthGroup", middle->imageWidthGroup},         {"offsetGroup", middle->offsetGroup},
        {"formatStringGroup", middle->formatStringGroup},     {"dataFormatGroup", middle->dataFormatGroup},
        {"flipImagesGroup", middle->flipImagesGroup},         {"cpuTypeGroup", middle->cpuTypeGroup},
        {"inCaseOfTypeConflictsGroup", middle->inCaseOfTypeConflictsGroup},
        {"movieFramesGroup", middle->movieFramesGroup},       {"digitalMicrographGroup", middle->digitalMicrographGroup},
        {"feiGroup", middle->feiGroup},                       {"tvipsGroup", middle->tvipsGroup}};
    const std::map<std::string, std::pair<int, bool>> expected = {
        {"Data Only", {535, true}}, {"Raw Image", {535, true}}, {"Offset", {560, true}}, {"Formatted", {260, false}},
        {"Digital Micrograph", {265, false}}, {"FEI", {290, false}}, {"TVIPS", {240, false}}, {"CCP4", {160, false}}};
    const int top = middle->y() + 15;
    for (const char* format : {"Data Only", "Raw Image", "Offset", "Formatted", "Digital Micrograph", "FEI",
                                      "TVIPS", "CCP4", "JPEG", "TIFF", "Spider"}) {
        SCOPED_TRACE(format);
        choose(format);
        const ImportLayout layout = importLayoutFor(format);
        const auto want = expected.count(format) ? expected.at(format) : std::pair{160, false};
        EXPECT_EQ(layout.containerHeight, want.first);
        EXPECT_EQ(layout.fit, want.second);
        ASSERT_EQ(middle->widgetsGroup->children(), static_cast<int>(layout.groups.size()));
        int y = top;
        for (int i = 0; i < middle->widgetsGroup->children(); ++i) {
            EXPECT_EQ(middle->widgetsGroup->child(i), groups.at(layout.groups[i].first)) << layout.groups[i].first;
            if (!layout.fit) {
                EXPECT_EQ(middle->widgetsGroup->child(i)->y(), y);
                EXPECT_EQ(middle->widgetsGroup->child(i)->h(), layout.groups[i].second);
            }
            y += layout.groups[i].second;
        }
        if (layout.fit) {
            // scaled into the 375 pixels above the run button
            EXPECT_EQ(middle->widgetsGroup->h(), 375);
            Fl_Widget* last = middle->widgetsGroup->child(middle->widgetsGroup->children() - 1);
            EXPECT_NEAR(last->y() + last->h(), top + 375, 2);
            // The spinners of the scaled rows, arrows and all, stay inside their rows with a gap
            // to the next one.
            std::vector<Fl_Spinner*> shown;
            for (Fl_Spinner* sp : {middle->numberOfImages, middle->imageLength, middle->imageWidth, middle->offset})
                if (sp->visible_r()) shown.push_back(sp);
            ASSERT_GE(shown.size(), 3u);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const Fl_Spinner* sp = shown[i];
                const Fl_Group* row = sp->parent();
                for (int c = 0; c < sp->children(); ++c) {
                    const Fl_Widget* part = sp->child(c);
                    EXPECT_GE(part->y(), row->y()) << i << "/" << c;
                    EXPECT_LE(part->y() + part->h(), row->y() + row->h()) << i << "/" << c;
                }
                if (i + 1 < shown.size()) {
                    EXPECT_GE(shown[i + 1]->y() - (sp->y() + sp->h()), 2) << i;
                }
            }
        }
        EXPECT_FALSE(middle->imageHeightGroup->visible_r());
    }
    // The values survive a change of format.
    choose("Data Only");
    ASSERT_TRUE(typeIntoSpinner(window, middle->numberOfImages, "7"));
    choose("CCP4");
    choose("Data Only");
    EXPECT_EQ(middle->numberOfImages->value(), 7);
}

TEST_F(ImportPageTest, DigitalMicrographPreselection) {
    choose("Digital Micrograph");
    list("x.dm4");
    EXPECT_EQ(setDm(), 3);
    EXPECT_EQ(activeDm(), 1);
    list("x.DM4");
    EXPECT_EQ(setDm(), 1);
    EXPECT_EQ(activeDm(), 3);
    list("a.dm3\nb.dm4");
    KorvexImportMicrographShowWidgetsGroup(true);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"**ERROR: Different Digital Micrograph formats detected"});
    EXPECT_EQ(setDm(), 1);
    EXPECT_EQ(activeDm(), 3);
    // Frames per movie: usable exactly while "Yes" is set.
    press(middle->movieFramesButton[1]);
    EXPECT_TRUE(middle->movieFramesButton[1]->value());
    EXPECT_TRUE(middle->movieFramesSpinner->active());
    press(middle->movieFramesButton[0]);
    EXPECT_TRUE(middle->movieFramesButton[0]->value());
    EXPECT_FALSE(middle->movieFramesSpinner->active());
}

// The browse buttons, with the chooser answered by the recording layer.
class ImportPageBrowse : public ImportPageTest {
protected:
    void SetUp() override {
        ImportPageTest::SetUp();
        dir.emplace("import_browse", "p", ".korvex_project_abcdefghij");
        for (const char* f : {"a.mrc", "b.mrc", "c.mrc"}) std::ofstream(f) << "x";
        choose("MRC");
    }
    void TearDown() override {
        dir.reset();
        ImportPageTest::TearDown();
    }
    std::string listText() const {
        char* t = left->inputBuffer->text();
        std::string s = t;
        std::free(t);
        return s;
    }
    std::optional<pagetest::PageWorkDir> dir;
};

TEST_F(ImportPageBrowse, FilesAndFilesOfFilenames) {
    // Several files: one name a line; a cancelled chooser empties the list.
    dialogs_.chosen.push_back({dir->path() + "/a.mrc", dir->path() + "/b.mrc"});
    press(left->inputFileChooser);
    EXPECT_EQ(listText(), "a.mrc\nb.mrc");
    EXPECT_TRUE(left->multipleFiles);
    EXPECT_TRUE(middle->returnButton->active());
    EXPECT_EQ(dialogs_.choosers.back().title, "Import File Chooser");
    press(left->inputFileChooser);
    EXPECT_EQ(listText(), "");
    EXPECT_FALSE(middle->returnButton->active());
    // A file of file names: its text as it stands, blank lines kept but not counted.
    std::ofstream("names.txt") << "a.mrc\n\nb.mrc  \nc.mrc\n";
    dialogs_.chosen.push_back({dir->path() + "/names.txt"});
    press(left->inputFileOfFilenamesButton);
    EXPECT_EQ(listText(), "a.mrc\n\nb.mrc  \nc.mrc\n");
    EXPECT_TRUE(left->multipleFiles);
    // One that names a missing file, one that is missing, one that cannot be read: the list stays.
    std::ofstream("bad.txt") << "a.mrc\nmissing.mrc\n";
    fs::create_directory("dir.txt");
    const struct {
        const char* name;
        std::string alert;
    } cases[] = {
        {"bad.txt", "\n**ERROR: The file of filenames contains the non-existing file:\n\nmissing.mrc\n\n"},
        {"gone.txt", "\n**ERROR: File gone.txt does not exist\n\n"},
        {"dir.txt", "Error opening file: dir.txt"},
    };
    for (const auto& c : cases) {
        dialogs_.alerts.clear();
        dialogs_.chosen.push_back({dir->path() + "/" + c.name});
        press(left->inputFileOfFilenamesButton);
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{c.alert}) << c.name;
        EXPECT_EQ(listText(), "a.mrc\n\nb.mrc  \nc.mrc\n") << c.name;
    }
    // A named pipe chosen is refused at once; a line no name can be is named by its number in a
    // short alert.
    ::mkfifo("pipe.txt", 0644);
    placed::place("long.txt", placed::Kind::longLine, "a.mrc\n");
    const struct {
        const char* name;
        std::string alert;
    } refused[] = {
        {"pipe.txt", "Error opening file: pipe.txt"},
        {"long.txt", "\n**ERROR: Line 2 of the file of input names long.txt is longer than a file name can be:\n" +
                         std::string(200, 'm') + "...\n\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        dialogs_.alerts.clear();
        dialogs_.chosen.push_back({dir->path() + "/" + c.name});
        EXPECT_FALSE(neededReleasing("pipe.txt", [&] { press(left->inputFileOfFilenamesButton); }));
        EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{c.alert});
        EXPECT_EQ(listText(), "a.mrc\n\nb.mrc  \nc.mrc\n");
    }
}

// What the middle pane looks like: the raw formats fill the option area down to the run button,
// Digital Micrograph leaves its lower part empty.
TEST_F(ImportPageTest, ScreenshotsOfOffsetAndDigitalMicrograph) {
    const auto inkRows = [&](const std::string& format) {
        choose(format);
        window->redraw();
        settle();
        window->make_current();
        const int x = middle->x(), y = middle->y() + 15, w = middle->w(), h = middle->h() - 65;
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        fl_read_image(rgb.data(), x, y, w, h);
        // rows holding dark (text) pixels, from the top of the option area
        std::vector<bool> ink(static_cast<std::size_t>(h), false);
        for (int r = 0; r < h; ++r)
            for (int c = 5; c < w - 5; ++c) {  // inside the pane's frame
                const unsigned char* p = &rgb[(static_cast<std::size_t>(r) * w + c) * 3];
                if (p[0] < 60 && p[1] < 60 && p[2] < 60) ink[static_cast<std::size_t>(r)] = true;
            }
        int last = -1;
        for (int r = 0; r < h; ++r)
            if (ink[static_cast<std::size_t>(r)]) last = r;
        return last;
    };
    const int offset = inkRows("Offset");
    const int dm = inkRows("Digital Micrograph");
    EXPECT_GT(offset, 375 - 40) << "the raw options reach the run button";
    EXPECT_LT(dm, 265 + 5) << "Digital Micrograph's options end at 265";
    EXPECT_GT(dm, 200);
}

// Imports through the real fx2fx of the build root, pressed on the page.
class ImportPageRun : public ImportPageTest {
protected:
    void SetUp() override {
        ImportPageTest::SetUp();
        dir.emplace("import_page", "p", ".korvex_project_abcdefghij");
        loadFX2FXAutoValues();
        left->outputFile->text("p_mic");
    }
    void TearDown() override {
        dir.reset();
        ImportPageTest::TearDown();
    }
    using ImportPageTest::press;
    bool press() {
        press(middle->returnButton);
        return readProjectFile(projectFile, "PAGE_01_037_runButtonName") == "importMicrograph";
    }
    // The display of the right pane, once it has read the imported 8 x 6 pair and shown its image.
    void expectPairShown() {
        ASSERT_EQ(importMicrographRightBox->resultGroup->children(), 1);
        auto* d = dynamic_cast<KorvexDisplay*>(importMicrographRightBox->resultGroup->child(0));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->headerRead);
        EXPECT_EQ(d->file.width, 8);
        EXPECT_EQ(d->file.height, 6);
        EXPECT_EQ(d->file.imageCount, 1);
        ASSERT_NE(d->pickingView, nullptr);
        EXPECT_STREQ(d->pickingView->tooltip(), "The imported micrograph(s) are displayed here.");
        const int x = importMicrographRightBox->resultGroup->x(), y = importMicrographRightBox->resultGroup->y();
        EXPECT_EQ(d->x(), x);
        EXPECT_EQ(d->y(), y);
        EXPECT_TRUE(waitFor([d] { return d->loads >= 1 && !d->loadPending(); }));
    }
    std::optional<pagetest::PageWorkDir> dir;
};

TEST_F(ImportPageRun, PgmThroughThePage) {
    {
        std::ofstream f("m1.pgm", std::ios::binary);
        f << "P5\n8 6\n255\n";
        for (int i = 0; i < 48; ++i) f.put(static_cast<char>(i * 5));
    }
    choose("PGM");
    list("m1.pgm");
    ASSERT_TRUE(middle->returnButton->active());
    EXPECT_TRUE(press()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_TRUE(dialogs_.alerts.empty());
    EXPECT_STREQ(middle->returnButton->label(), "Import Micrograph(s)");
    EXPECT_EQ(readProjectFile(projectFile, "0020_MICROGRAPH_IMPORT"), "p_mic");
    EXPECT_TRUE(fs::exists("p_mic.hed") && fs::exists("p_mic.img"));
    expectPairShown();
    // Load restores the page and shows the pair again without fx2fx, through the bar's Load
    // button as the page binds it.
    window->begin();
    auto* load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
    window->end();
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    bindPageLoad(importPageLoad());
    list("");
    choose("JPEG");
    press(load);
    EXPECT_STREQ(left->fileFormat->label(), "PGM");
    char* text = left->inputBuffer->text();
    EXPECT_STREQ(text, "m1.pgm");
    std::free(text);
    char* out = panel->buffer()->text();
    EXPECT_NE(std::string(out).find("Successfully loaded previous results."), std::string::npos);
    std::free(out);
    expectPairShown();
    // The data file cut to nothing under its sound header: the pair named in one alert, the
    // failure banner, nothing read, and the files as they were.
    const std::string hed = pagetest::fileBytes("p_mic.hed"), img = pagetest::fileBytes("p_mic.img");
    std::filesystem::resize_file("p_mic.img", 0);
    panel->buffer()->text("");
    dialogs_.alerts.clear();
    press(load);
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0],
              "**ERROR: The image file p_mic.img holds 0 of the 1 images of 8 x 6 pixels that its header p_mic.hed promises");
    out = panel->buffer()->text();
    EXPECT_EQ(std::string(out).find("Successfully loaded previous results."), std::string::npos);
    EXPECT_NE(std::string(out).find("Loading old results failed."), std::string::npos);
    std::free(out);
    EXPECT_TRUE(pagetest::fileBytes("p_mic.hed") == hed);
    EXPECT_EQ(pagetest::fileBytes("p_mic.img"), "");
    std::ofstream("p_mic.img", std::ios::binary) << img;
    // A named pipe in either file's place: never waited on (the alarm ends a test that would
    // wait), the file named in one alert with the reason, and the failure banner.
    const struct {
        const char* file;
        const char* alert;
    } pipes[] = {{"p_mic.img", "**ERROR: The image file p_mic.img of the pair p_mic.hed cannot be read: not a regular file"},
                 {"p_mic.hed", "Error opening file: p_mic.hed: not a regular file"}};
    for (const auto& pipe : pipes) {
        SCOPED_TRACE(pipe.file);
        const std::string kept = pagetest::fileBytes(pipe.file);
        fs::remove(pipe.file);
        ASSERT_EQ(::mkfifo(pipe.file, 0644), 0);
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        ::alarm(60);
        press(load);
        settle();
        ::alarm(0);
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
        EXPECT_EQ(dialogs_.alerts[0], pipe.alert);
        out = panel->buffer()->text();
        EXPECT_EQ(std::string(out).find("Successfully loaded previous results."), std::string::npos);
        EXPECT_NE(std::string(out).find("Loading old results failed."), std::string::npos);
        std::free(out);
        fs::remove(pipe.file);
        std::ofstream(pipe.file, std::ios::binary) << kept;
    }
    // A damaged pair: the load fails with the reason, the display stays empty; a missing pair
    // leaves the pane empty.
    std::filesystem::resize_file("p_mic.hed", 100);
    dialogs_.alerts.clear();
    press(load);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Too small file: p_mic.hed");
    ASSERT_EQ(importMicrographRightBox->resultGroup->children(), 1);
    auto* damaged = dynamic_cast<KorvexDisplay*>(importMicrographRightBox->resultGroup->child(0));
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->headerRead);
    settle();
    EXPECT_EQ(damaged->loads, 0);
    out = panel->buffer()->text();
    EXPECT_EQ(std::string(out).find("Successfully loaded previous results."), std::string::npos);
    std::free(out);
    fs::remove("p_mic.img");
    dialogs_.alerts.clear();
    press(load);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Error opening file: p_mic");
    EXPECT_EQ(importMicrographRightBox->resultGroup->children(), 0);
    // Without the run's name (an aborted run) the load fails and says so.
    reduceProjectFile(projectFile, "PAGE_01_037_runButtonName");
    panel->buffer()->text("");
    press(load);
    out = panel->buffer()->text();
    EXPECT_EQ(std::string(out), loadProjectFileFailure());
    std::free(out);
    loadButton = barLoad;
}

// The file of input names is outside input. A named pipe at its name when "Import Micrograph(s)"
// is pressed: the import goes on at once and writes its list as a file of its own there. At
// Load, whatever stands there in the list's place (a named pipe, a device link, a directory, a
// line of 10 MB) fails the Load at once with one short alert naming the file and the reason, and
// the failure banner.
TEST_F(ImportPageRun, WhatStandsAtTheListsNameNeitherFreezesTheWindowNorFloodsAnAlert) {
    {
        std::ofstream f("m1.pgm", std::ios::binary);
        f << "P5\n8 6\n255\n";
        for (int i = 0; i < 48; ++i) f.put(static_cast<char>(i * 5));
    }
    const std::string names = "p_mic_files.txt";
    ASSERT_EQ(::mkfifo(names.c_str(), 0644), 0);
    choose("PGM");
    list("m1.pgm");
    bool imported = false;
    EXPECT_FALSE(neededReleasing(names, [&] { imported = press(); })) << "the window froze on the named pipe";
    EXPECT_TRUE(imported) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_TRUE(fs::is_regular_file(names));
    EXPECT_EQ(pagetest::fileBytes(names), "m1.pgm");

    window->begin();
    auto* load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
    window->end();
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    bindPageLoad(importPageLoad());
    const struct {
        placed::Kind kind;
        const char* what;
        std::string alert;
    } cases[] = {
        {placed::Kind::fifo, "a named pipe", "p_mic_files.txt: not a regular file"},
        {placed::Kind::devZero, "a link to /dev/zero", "p_mic_files.txt: not a regular file"},
        {placed::Kind::directory, "a directory", "p_mic_files.txt: not a regular file"},
        {placed::Kind::longLine, "a line of 10 MB",
         "Line 2 of the file of input names p_mic_files.txt is longer than a file name can be:\nmmmm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        placed::place(names, c.kind, "m1.pgm\n");
        dialogs_.alerts.clear();
        dialogs_.popups.clear();
        panel->buffer()->text("");
        EXPECT_FALSE(neededReleasing(names, [&] { press(load); })) << "the window froze on the named pipe";
        EXPECT_EQ(dialogs_.alerts.size(), 1u);
        if (!dialogs_.alerts.empty()) {
            EXPECT_NE(dialogs_.alerts[0].find(c.alert), std::string::npos) << shownValue(dialogs_.alerts[0], 400);
        }
        for (const std::string& a : dialogs_.alerts) EXPECT_LT(a.size(), 600u);
        for (const auto& p : dialogs_.popups) EXPECT_LT(p.first.size(), 600u);
        char* out = panel->buffer()->text();
        EXPECT_EQ(std::string(out), loadProjectFileFailure());
        std::free(out);
    }
    loadButton = barLoad;
}

// An MRC 2014 map of one 8 x 6 image of reals, and a 16-bit grey TIFF of the same size.
void writeMrc(const std::string& name) {
    unsigned char head[1024] = {};
    const std::int32_t words[] = {8, 6, 1, 2};
    std::memcpy(head, words, sizeof words);
    const std::int32_t axes[] = {1, 2, 3};
    std::memcpy(head + 64, axes, sizeof axes);
    std::memcpy(head + 208, "MAP ", 4);
    head[212] = 0x44;
    head[213] = 0x41;
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    for (int i = 0; i < 48; ++i) {
        const float v = static_cast<float>(i) * 1.5f - 7.0f;
        f.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
}

void writeTiff(const std::string& name) {
    TIFF* t = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 6);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 6);
    std::uint16_t row[8];
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 8; ++c) row[c] = static_cast<std::uint16_t>(r * 1000 + c);
        TIFFWriteScanline(t, row, static_cast<std::uint32_t>(r), 0);
    }
    TIFFClose(t);
}

TEST_F(ImportPageRun, MrcAndTiffThroughThePage) {
    writeMrc("m.mrc");
    writeTiff("g.tif");
    for (const auto& [format, name] : {std::pair{"MRC", "m.mrc"}, {"TIFF", "g.tif"}}) {
        SCOPED_TRACE(format);
        fs::remove("p_mic.hed");
        fs::remove("p_mic.img");
        reduceProjectFile(projectFile, "PAGE_01_037_runButtonName");
        choose(format);
        list(name);
        dialogs_.alerts.clear();
        EXPECT_TRUE(press()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
        EXPECT_TRUE(dialogs_.alerts.empty());
        expectPairShown();
    }
}

// A failed import (an MRC file cut short, refused by fx2fx) after a good one: the file of input
// names, the project file and the good output pair stay byte for byte as the good import left
// them; a failed first import leaves no file of names behind.
TEST_F(ImportPageRun, AFailedImportLeavesTheGoodImportsFilesAsTheyWere) {
    writeMrc("m1.mrc");
    writeMrc("m2.mrc");
    writeMrc("cut.mrc");
    fs::resize_file("cut.mrc", 1024 + 40);
    choose("MRC");
    list("cut.mrc");
    dialogs_.alerts.clear();
    EXPECT_FALSE(press());
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_FALSE(fs::exists(middle->fileOfFilenames)) << middle->fileOfFilenames;
    list("m1.mrc\nm2.mrc");
    dialogs_.alerts.clear();
    ASSERT_TRUE(press()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    const std::string names = middle->fileOfFilenames;
    ASSERT_EQ(pagetest::fileBytes(names), "m1.mrc\nm2.mrc");
    const std::string project = pagetest::fileBytes(projectFile);
    const std::string hed = pagetest::fileBytes("p_mic.hed"), img = pagetest::fileBytes("p_mic.img");
    list("cut.mrc");
    dialogs_.alerts.clear();
    dialogs_.answers = {1};   // "Yes": replace p_mic
    press(middle->returnButton);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(pagetest::fileBytes(names), "m1.mrc\nm2.mrc");
    EXPECT_TRUE(pagetest::fileBytes(projectFile) == project);
    EXPECT_TRUE(pagetest::fileBytes("p_mic.hed") == hed);
    EXPECT_TRUE(pagetest::fileBytes("p_mic.img") == img);
}

// A raw import whose size is typed as 0 (or beyond the largest size) and the run pressed at once,
// without Tab: the field refuses the text by name and keeps its value, nothing runs (not even the
// question before the output is replaced), and the good import's files stay as they were.
TEST_F(ImportPageRun, ASizeOutsideItsRangeIsRefusedAndNothingRuns) {
    {
        std::ofstream f("r.raw", std::ios::binary);
        for (int i = 0; i < 48; ++i) {
            const float v = static_cast<float>(i);
            f.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    choose("Raw Image");
    list("r.raw");
    const auto text = [](Fl_Spinner* s) { return static_cast<Fl_Input_*>(s->child(0)); };
    ASSERT_TRUE(typeOver(window, text(middle->imageLength), "8"));
    pressKey(window, FL_Tab);
    ASSERT_TRUE(typeOver(window, text(middle->imageWidth), "6"));
    pressKey(window, FL_Tab);
    settle();
    dialogs_.alerts.clear();
    ASSERT_TRUE(press()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const std::string project = pagetest::fileBytes(projectFile), names = pagetest::fileBytes(middle->fileOfFilenames);
    const std::string hed = pagetest::fileBytes("p_mic.hed"), img = pagetest::fileBytes("p_mic.img");
    char* printed = panel->buffer()->text();
    const std::string printOut = printed;
    std::free(printed);
    const struct {
        Fl_Spinner* field;
        const char* name;
        const char* typed;
        const char* range;
    } cases[] = {
        {middle->imageLength, "Vertical size", "0", "from 1 to 2147483647"},
        {middle->imageWidth, "Horizontal size", "0", "from 1 to 2147483647"},
        {middle->numberOfImages, "Images per file", "0", "from 1 to 2147483647"},
        {middle->imageWidth, "Horizontal size", "2147483648", "from 1 to 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " \"" + c.typed + "\"");
        const double kept = c.field->value();
        dialogs_.alerts.clear();
        dialogs_.questions.clear();
        dialogs_.answers = {1};   // a replace question would be answered "Yes"
        ASSERT_TRUE(typeOver(window, text(c.field), c.typed));
        clickThroughWindow(middle->returnButton);
        settle();
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0], std::string(c.name) + ": \"" + c.typed + "\" is not a whole number " + c.range +
                                          ".\nThe field keeps its value " + std::to_string(static_cast<int>(kept)) + ".");
        EXPECT_TRUE(dialogs_.questions.empty());
        EXPECT_EQ(c.field->value(), kept);
        EXPECT_EQ(std::stod(text(c.field)->value()), kept);
        EXPECT_STREQ(middle->returnButton->label(), "Import Micrograph(s)");
        printed = panel->buffer()->text();
        EXPECT_EQ(printed, printOut);
        std::free(printed);
        EXPECT_TRUE(pagetest::fileBytes(projectFile) == project);
        EXPECT_TRUE(pagetest::fileBytes(middle->fileOfFilenames) == names);
        EXPECT_TRUE(pagetest::fileBytes("p_mic.hed") == hed);
        EXPECT_TRUE(pagetest::fileBytes("p_mic.img") == img);
    }
    // Left with Tab, the typed 0 is refused in the same words.
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(window, text(middle->imageLength), "0"));
    pressKey(window, FL_Tab);
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0].rfind("Vertical size: \"0\" is not a whole number from 1", 0), 0u) << dialogs_.alerts[0];
    EXPECT_EQ(middle->imageLength->value(), 8);
}

}  // namespace
