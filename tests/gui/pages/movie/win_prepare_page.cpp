// The micrograph-preparation page in a window, on a wizard of its own: runs through the dovrance
// stand-in of the build root (its transcript, the page keys, the two displays and the summary),
// Load after a restart with the final resize on and off, "Default", the input preset and check,
// and the failures: an empty input, dovrance failing, a missing or damaged result and Abort.
#include "../../shell/win_fixture.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/movie/prepare_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/contrast_menu.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

// Writes an input pair of `count` micrographs of lines x pixels with NUMFRAME 7.
void writeMicrographs(const std::string& base, int lines, int pixels, int count) {
    pair_fixture::PairSpec s;
    s.width = pixels;
    s.height = lines;
    s.count = count;
    s.words = {{68, 20240601}, {74, 7}};
    std::vector<double> values(static_cast<std::size_t>(lines) * pixels * count);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>((i * 37) % 101);
    pair_fixture::writePair(base, s, values);
}

class PreparePageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("prepare_page", "run", "proj");
        micrographAutoValues.entries = {{"COARSE_SIZE_FIRST", "64"}, {"SIZE_PATCHES", "512"}, {"BANDPASS1", "0.05"},
                                        {"BANDPASS2", "0.05"},       {"BANDPASS3", "0.25"},   {"SIGMA_NEW", "10"},
                                        {"DUST_SIGMA_THRESHOLD", "5"}, {"COARSE_SIZE_FINAL", "256"}};

        window = new Fl_Double_Window(1530, 850, "prepare page");
        iWizard = new Fl_Wizard(10, 30, 1520, 820);
        for (int n = 0; n <= 5; ++n) {
            auto* page = new Fl_Group(10, 30, 1520, 820);
            if (n == 5) {
                makePrepareMicrographLeft(15, 55, 410, 440);
                makePrepareMicrographMiddle(435, 55, 320, 440);
                makePrepareMicrographRight(765, 55, 755, 785);
                panel = new KorvexOutput(15, 500, 740, 340);
            }
            page->end();
        }
        iWizard->end();
        load = new Fl_Button(10, 855 - 30, 60, 20, "Load");
        window->end();
        outputDisplay[5] = panel;
        loadButton = load;
        left = prepareMicrographLeftBox;
        middle = prepareMicrographMiddleBox;
        right = prepareMicrographRightBox;
        iWizard->value(iWizard->child(0));
        window->show();
        settle();
    }
    void TearDown() override {
        outputDisplay[5] = nullptr;
        loadButton = nullptr;
        WizardChild = 0;
        iWizard = nullptr;
        delete window;
        settle();
        dir.reset();
        micrographAutoValues.entries.clear();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // The wizard switches to the page (its panes see FL_SHOW).
    void showPage() {
        iWizard->value(iWizard->child(0));
        WizardChild = 5;
        iWizard->value(iWizard->child(5));
        settle();
    }
    void control(const std::string& text) { std::ofstream(".standin_dovrance.ctl") << text; }
    bool run() {
        clickThroughWindow(middle->returnButton);
        return std::string(middle->returnButton->label()) == "Run";
    }
    std::string key(int ordinal, const std::string& name) const {
        char k[128];
        std::snprintf(k, sizeof k, "PAGE_05_%03d_%s", ordinal, name.c_str());
        return readProjectFile(projectFile, k);
    }
    std::string panelText() const {
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    void chooseRange(int first, int last) {
        clickThroughWindow(middle->testRunButton_2);
        ASSERT_TRUE(middle->testRunButton_2->value());
        ASSERT_TRUE(typeIntoSpinner(window, middle->testRunButton_2_Spinner_2->spinner(), std::to_string(last)));
        ASSERT_TRUE(typeIntoSpinner(window, middle->testRunButton_2_Spinner_1->spinner(), std::to_string(first)));
    }
    // A number typed over a field's text and the field left with Tab.
    void typeValue(Fl_Value_Input* field, const std::string& text) {
        ASSERT_TRUE(typeOver(window, &field->input, text));
        pressKey(window, FL_Tab);
        settle();
    }
    void press(Fl_Widget* w) {
        clickThroughWindow(w);
        settle();
    }
    // A fresh start of the program: the panes as constructed, as far as the page shows them.
    void restart() {
        left->InputMicrograph->input->value("");
        left->outputFile->text("");
        left->outputSummary->label("");
        right->displayGroup->clear();
        middle->testRunButton_3->setonly();
        middle->lfCutOffBox->value(0);
        middle->resizeCoarsenPreparedMicrographButton->value(0);
    }

    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* load = nullptr;
    KorvexPrepareMicrographLeft* left = nullptr;
    KorvexPrepareMicrographMiddle* middle = nullptr;
    KorvexPrepareMicrographRight* right = nullptr;
};

TEST_F(PreparePageTest, RangeRunLinkedDisplaysAndLoadAfterARestart) {
    writeMicrographs("mics", 48, 64, 5);
    showPage();
    left->InputMicrograph->text("mics");
    // "Automatic" for 48 x 64 with the targets 64 and 512: nothing resized, no patches
    EXPECT_FALSE(middle->resizeCoarsenMicrographButton->value());
    EXPECT_FALSE(middle->createPatchesButton->value());
    EXPECT_EQ(middle->createPatchesSizeBox->value(), 48);
    EXPECT_EQ(middle->testRunButton_1_Spinner_1->spinner()->maximum(), 5);
    chooseRange(3, 5);
    ASSERT_TRUE(run()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // the 18-line list: filter and outliers, no MPI
    const auto runs = pagetest::standinAnswers("dovrance");
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"GUI_MODE", "run", "proj", "mics,3,5", "NO", "1", "0", "YES", "0.05",
                                                 "0.05", "0.25", "10", "YES", "5", "YES", "1", "NO"}));
    EXPECT_EQ(key(24, "runButtonName"), "prepareMicrographs");
    EXPECT_EQ(key(21, "testRunButton_2_Spinner_1"), "3");
    EXPECT_EQ(left->outputFile->text(), "run_prepared");
    EXPECT_STREQ(left->outputSummary->label(), "Size = 64x48, Images = 3, Frames per movie = 7");
    EXPECT_TRUE(resetInputFileName.test(6));

    const auto linked = [&] {
        KorvexDisplay* top = preparedInputDisplay();
        KorvexDisplay* bottom = preparedOutputDisplay();
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_TRUE(top->headerRead && bottom->headerRead);
        EXPECT_FALSE(top->showControls);
        EXPECT_EQ(top->file.width, 64);   // the same size: no forced size
        EXPECT_EQ(top->linkedDisplays, std::vector<KorvexDisplay*>{bottom});
        EXPECT_EQ(bottom->linkedDisplays, std::vector<KorvexDisplay*>{top});
        for (KorvexDisplay* d : {top, bottom})
            EXPECT_FALSE(contrast_menu::menuItem(d->contrastMenu, contrast_menu::kInteractive)->active());
        EXPECT_NE(std::string(bottom->scroll->tooltip()).find("final manipulated selected micrograph is"), std::string::npos);
        EXPECT_TRUE(waitFor([&] { return bottom->loads >= 1 && !bottom->loadPending() && !top->loadPending(); }));
        for (int i = 0; i < 5 && bottom->locationCounter->value() < 4; ++i) clickCounterArrow(bottom->locationCounter, true);
        EXPECT_EQ(bottom->locationCounter->value(), 4);
        EXPECT_TRUE(waitFor([&] { return top->locationCounter->value() == 4; }));
    };
    linked();

    // "Default" after the run gives back the saved values
    typeValue(middle->lfCutOffBox, "0.9");
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.9);
    press(middle->defaultButton);
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.05);

    // Load after a restart: input, values and the test-run choice back, both displays and the
    // summary rebuilt, dovrance not started
    restart();
    middle->firstShow = true;
    showPage();
    panel->buffer()->text("");
    press(load);
    EXPECT_EQ(left->InputMicrograph->text(), "mics");
    EXPECT_TRUE(middle->testRunButton_2->value());
    EXPECT_FALSE(middle->testRunButton_3->value());
    EXPECT_EQ(middle->testRunButton_2_Spinner_1->spinner()->value(), 3);
    EXPECT_EQ(middle->testRunButton_2_Spinner_2->spinner()->value(), 5);
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.05);
    EXPECT_EQ(left->outputFile->text(), "run_prepared");
    EXPECT_STREQ(left->outputSummary->label(), "Size = 64x48, Images = 3, Frames per movie = 7");
    EXPECT_NE(panelText().find("Successfully loaded previous results."), std::string::npos);
    linked();
    EXPECT_EQ(pagetest::standinAnswers("dovrance").size(), 1U);
}

TEST_F(PreparePageTest, PatchesWithTheFinalResizeAndLoadAfterARestart) {
    writeMicrographs("mics", 128, 128, 2);
    micrographAutoValues.entries["SIZE_PATCHES"] = "32";
    micrographAutoValues.entries["COARSE_SIZE_FINAL"] = "16";
    showPage();
    left->InputMicrograph->text("mics.hed");
    // factor 2, patches of 32, final factor 2
    EXPECT_TRUE(middle->resizeCoarsenMicrographButton->value());
    EXPECT_EQ(middle->resizeCoarsenMicrographSumBox->spinner()->value(), 2);
    EXPECT_TRUE(middle->createPatchesButton->value());
    EXPECT_EQ(middle->createPatchesSizeBox->value(), 32);
    EXPECT_TRUE(middle->resizeCoarsenPreparedMicrographButton->value());
    EXPECT_EQ(middle->resizeCoarsenPreparedMicrographSumBox->spinner()->value(), 2);
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.1);
    press(middle->prepareMicrographButton);
    EXPECT_FALSE(middle->prepareMicrographButton->value());
    EXPECT_FALSE(middle->prepareMicrographGroup->active());
    ASSERT_TRUE(run()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
    EXPECT_EQ(pagetest::standinAnswers("dovrance").at(0), (std::vector<std::string>{"GUI_MODE", "run", "proj", "mics.hed,1,1", "NO", "2", "32",
                                                              "NO", "YES", "2", "NO"}));
    const auto patches = [&] {
        KorvexDisplay* top = preparedInputDisplay();
        KorvexDisplay* bottom = preparedOutputDisplay();
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_TRUE(top->linkedDisplays.empty() && bottom->linkedDisplays.empty());
        EXPECT_TRUE(top->showControls);
        EXPECT_EQ(top->file.width, 128);   // the input at its own size
        EXPECT_NE(std::string(bottom->scroll->tooltip()).find("micrograph patch is shown"), std::string::npos);
        EXPECT_STREQ(left->outputSummary->label(), "Size = 16x16, Images = 4, Frames per movie = 7");
    };
    patches();
    // after a restart the output field is empty: Load takes the prepared pair from the result key
    restart();
    showPage();
    press(load);
    EXPECT_TRUE(middle->resizeCoarsenPreparedMicrographButton->value());
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_NE(panelText().find("Successfully loaded previous results."), std::string::npos);
    patches();
    EXPECT_EQ(pagetest::standinAnswers("dovrance").size(), 1U);

    // the prepared pair gone: with the final resize on the replay's own alert, with it off the
    // result step's alert with the name
    fs::remove("run_prepared.img");
    dialogs_.alerts.clear();
    press(load);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Error opening output file with (final) prepared micrographs"});
    EXPECT_EQ(panelText().substr(panelText().size() - 20), loadProjectFileFailure().substr(loadProjectFileFailure().size() - 20));
    reduceProjectFile(projectFile, "0110_MICROGRAPH_PREPARED");
    writePageKeys(projectFile, {{"PAGE_05_016_resizeCoarsenPreparedMicrographButton", "0"}});
    dialogs_.alerts.clear();
    press(load);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Error opening final (manipulated) micrograph or patches file: "});
}

TEST_F(PreparePageTest, RefusalsAndFailures) {
    writeMicrographs("mics", 48, 64, 3);
    showPage();
    // no input: the pop-up and nothing else
    run();
    ASSERT_EQ(dialogs_.popups.size(), 1U);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for files to be prepared.\n\n");
    EXPECT_FALSE(fs::exists(".standin_dovrance.log"));

    left->InputMicrograph->text("mics");
    for (const char* ctl : {"ERROR: the micrographs are odd\n", "EXIT: 4\n"}) {
        SCOPED_TRACE(ctl);
        control(ctl);
        dialogs_.alerts.clear();
        EXPECT_TRUE(run());   // the label is back
        ASSERT_FALSE(dialogs_.alerts.empty());
        EXPECT_NE(dialogs_.alerts.back().find("An KORVEX error has occurred."), std::string::npos);
        EXPECT_EQ(key(24, "runButtonName"), "");
        EXPECT_EQ(right->displayGroup->children(), 0);
    }
    fs::remove(".standin_dovrance.ctl");

    // a result header shorter than one record: the reader's alert and the page's, in one
    ASSERT_TRUE(run());
    EXPECT_EQ(key(24, "runButtonName"), "prepareMicrographs");
    fs::resize_file("run_prepared.hed", 100);
    dialogs_.alerts.clear();
    press(load);
    EXPECT_EQ(dialogs_.alerts,
              (std::vector<std::string>{"\nToo small file: run_prepared.hed\n\nError reading KORVEX header file: run_prepared\n\n"}));
    EXPECT_EQ(right->displayGroup->children(), 0);
    EXPECT_NE(panelText().find("Loading old results failed."), std::string::npos);
}

// A damaged prepared pair on Load: a header of 2^30 pixels a line (the input display would be
// forced to that size and the toolkit's copy overflow), a data file cut to nothing. One alert
// naming the pair, the failure banner, no display built and every file as it was.
TEST_F(PreparePageTest, ADamagedResultEndsLoadWithOneAlertAndChangesNoFile) {
    writeMicrographs("mics", 48, 64, 3);
    showPage();
    left->InputMicrograph->text("mics");
    ASSERT_TRUE(run());
    ASSERT_EQ(key(24, "runButtonName"), "prepareMicrographs");
    const std::string hed = pagetest::fileBytes("run_prepared.hed"), img = pagetest::fileBytes("run_prepared.img");
    const struct {
        const char* label;
        std::uint32_t width;   // IYLP written over record 1's
        std::uintmax_t bytes;  // the data file cut to this size
    } cases[] = {{"2^30 pixels a line", 1u << 30, img.size()}, {"the data file cut to 0 bytes", 64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string damaged = hed;
        std::memcpy(damaged.data() + 13 * 4, &c.width, 4);
        pair_fixture::spitBytes("run_prepared.hed", damaged);
        pair_fixture::spitBytes("run_prepared.img", img.substr(0, c.bytes));
        const std::vector<std::string> files = {projectFile, "mics.hed", "mics.img", "run_prepared.hed",
                                                "run_prepared.img"};
        std::vector<std::string> before;
        for (const std::string& f : files) before.push_back(pagetest::fileBytes(f));
        restart();
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        click(load);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file run_prepared.img holds 0 of the 1 images", 0), 0u)
            << dialogs_.alerts[0];
        EXPECT_NE(panelText().find("Loading old results failed."), std::string::npos);
        EXPECT_EQ(panelText().find("Successfully loaded"), std::string::npos);
        EXPECT_EQ(right->displayGroup->children(), 0);
        settle();
        EXPECT_EQ(dialogs_.alerts.size(), 1u);
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(pagetest::fileBytes(files[i]) == before[i]) << files[i];
    }
}

TEST_F(PreparePageTest, AbortWhileDovranceWaitsWithTheInputEmptied) {
    writeMicrographs("mics", 48, 64, 3);
    showPage();
    left->InputMicrograph->text("mics");
    ASSERT_TRUE(run());
    typeValue(middle->lfCutOffBox, "0.3");
    control("WAIT: 30\n");
    // once dovrance runs: the input emptied, then the button (now "Abort") pressed again
    struct Press {
        KorvexPrepareMicrographLeft* left;
        KorvexPrepareMicrographMiddle* middle;
        bool done;
        std::string label;
    } poll{left, middle, false, ""};
    // the press itself, polled until dovrance is running
    struct Poll {
        static void tick(void* data) {
            auto* p = static_cast<Press*>(data);
            if (childPID[5] == 0) {
                Fl::repeat_timeout(0.05, tick, data);
                return;
            }
            p->label = p->middle->returnButton->label();
            p->left->InputMicrograph->input->value("");
            clickThroughWindow(p->middle->returnButton);
            p->done = true;
        }
    };
    Fl::add_timeout(0.05, Poll::tick, &poll);
    run();
    Fl::remove_timeout(Poll::tick, &poll);
    ASSERT_TRUE(poll.done);
    EXPECT_EQ(poll.label, "Abort");
    EXPECT_STREQ(middle->returnButton->label(), "Run");
    EXPECT_NE(panelText().find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(key(24, "runButtonName"), "");
    EXPECT_EQ(childPID[5], 0);
    EXPECT_EQ(right->displayGroup->children(), 0);
    // the saved values stay for "Default"
    fs::remove(".standin_dovrance.ctl");
    left->InputMicrograph->text("mics");
    typeValue(middle->lfCutOffBox, "0.3");
    press(middle->defaultButton);
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.05);
    // Load no longer replays the run
    press(load);
    EXPECT_NE(panelText().find("Loading old results failed."), std::string::npos);
}

TEST_F(PreparePageTest, InputPresetAndCheck) {
    writeMicrographs("corrected", 48, 64, 1);
    writeMicrographs("raw", 48, 64, 1);
    fs::create_directory("dir.d");
    writeMicrographs("dir.d/mics", 48, 64, 1);
    writeMicrographs("sums", 48, 64, 1);
    std::ofstream(projectFile, std::ios::app) << "0080_MICROGRAPH_MOVIE_ALIGNED: gone\n"
                                                 "0100_MICROGRAPH_MOVIE_SUMS: sums\n"
                                                 "0040_MICROGRAPH_CAMERA_CORRECTED: corrected\n"
                                                 "0030_MICROGRAPH_INPUT: raw\n";
    showPage();
    EXPECT_EQ(left->InputMicrograph->text(), "corrected");
    // one micrograph: the test-run spinners at 1
    EXPECT_EQ(middle->testRunButton_1_Spinner_1->spinner()->maximum(), 1);
    EXPECT_EQ(middle->testRunButton_2_Spinner_2->spinner()->value(), 1);
    // the page's bit drops the input; the preset takes it anew
    resetInputFileName.set(5);
    fs::remove("corrected.hed");
    showPage();
    EXPECT_EQ(left->InputMicrograph->text(), "raw");
    EXPECT_FALSE(resetInputFileName.test(5));

    // the focus leaving the field: a name without its pair is emptied with the alert
    struct Case {
        const char* name;
        bool kept;
        const char* base;
    };
    for (const Case& c : {Case{"raw.hed", true, ""}, Case{"dir.d/mics", true, ""}, Case{"dir.d/other", false, "dir.d/other"},
                          Case{"missing.img", false, "missing"}}) {
        SCOPED_TRACE(c.name);
        dialogs_.alerts.clear();
        left->InputMicrograph->text(c.name);
        left->InputMicrograph->handle(FL_UNFOCUS);
        EXPECT_EQ(left->InputMicrograph->text(), c.kept ? c.name : "");
        if (c.kept) {
            EXPECT_TRUE(dialogs_.alerts.empty());
        } else {
            EXPECT_EQ(dialogs_.alerts,
                      std::vector<std::string>{std::string("**ERROR: KORVEX input micrograph file not found: ") + c.base + "\n"});
        }
    }
    // every change of the name resets the values: typed letter by letter into "raw"
    left->InputMicrograph->text("");
    if (!middle->createPatchesButton->value()) press(middle->createPatchesButton);   // the size field usable
    typeValue(middle->createPatchesSizeBox, "7");
    ASSERT_EQ(middle->createPatchesSizeBox->value(), 7);
    left->InputMicrograph->input->take_focus();
    typeText(window, "raw");
    EXPECT_EQ(left->InputMicrograph->text(), "raw");
    EXPECT_EQ(middle->createPatchesSizeBox->value(), 48);
    // parallel mode: the nodes follow the choice and keep their value
    press(left->mpiParallelisation);
    EXPECT_TRUE(left->mpiNodes->active());
    ASSERT_TRUE(typeIntoSpinner(window, left->mpiNodes->spinner(), "6"));
    press(left->mpiSingleProcessor);
    EXPECT_FALSE(left->mpiNodes->active());
    EXPECT_EQ(left->mpiNodes->spinner()->value(), 6);
    // a project in which the page never ran: Load fails and changes nothing
    typeValue(middle->lfCutOffBox, "0.7");
    press(load);
    EXPECT_DOUBLE_EQ(middle->lfCutOffBox->value(), 0.7);
    EXPECT_NE(panelText().find("Loading old results failed."), std::string::npos);
}

}  // namespace

namespace {

// The picture a display draws, read back from the window (the image's own size at its place).
std::vector<unsigned char> drawnPicture(Fl_Window* window, KorvexDisplay* d) {
    Fl::flush();
    settle();
    window->make_current();
    const int w = std::min(d->pickingView->w(), d->scroll->w() - 4), h = std::min(d->pickingView->h(), d->scroll->h() - 4);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    fl_read_image(rgb.data(), d->pickingView->x(), d->pickingView->y(), w, h);
    return rgb;
}

}  // namespace

// A range or test run that does not start at micrograph 1: the two linked displays show the same
// micrograph at every location, from the first one on and after a location change.
TEST_F(PreparePageTest, LinkedDisplaysShowTheSameMicrographAfterARunNotFromTheFirst) {
    writeMicrographs("mics", 48, 64, 5);
    showPage();
    left->InputMicrograph->text("mics");
    // Densities kept as they are, so that a prepared micrograph looks as its input does.
    click(middle->invertDensitiesButton);
    ASSERT_EQ(middle->invertDensitiesButton->value(), 0);
    struct Case {
        int first, last;
    };
    for (const Case c : {Case{3, 5}, Case{2, 2}}) {
        SCOPED_TRACE("micrographs " + std::to_string(c.first) + " to " + std::to_string(c.last));
        if (c.first == c.last) {
            press(middle->testRunButton_1);
            ASSERT_TRUE(typeIntoSpinner(window, middle->testRunButton_1_Spinner_1->spinner(), std::to_string(c.first)));
        } else {
            chooseRange(c.first, c.last);
        }
        ASSERT_TRUE(run()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts[0]);
        KorvexDisplay* top = preparedInputDisplay();
        KorvexDisplay* bottom = preparedOutputDisplay();
        ASSERT_TRUE(top && bottom);
        ASSERT_EQ(top->linkedDisplays, std::vector<KorvexDisplay*>{bottom});
        ASSERT_TRUE(waitFor([&] { return bottom->loads >= 1 && !bottom->loadPending() && !top->loadPending(); }));
        ASSERT_TRUE(waitDrawn(window));
        EXPECT_EQ(static_cast<int>(bottom->locationCounter->value()), c.first) << "the counter names the micrograph";
        EXPECT_EQ(drawnPicture(window, top), drawnPicture(window, bottom)) << "at the first location";
        if (c.first == c.last) continue;
        // Steps with the keyboard in the bottom display's Location counter (the top display shows
        // no controls: the bottom one steers both).
        EXPECT_FALSE(top->locationCounter->visible_r());
        // Neither picture moves at a location change, the first one included.
        const int topX = top->pickingView->x(), topY = top->pickingView->y();
        const int bottomX = bottom->pickingView->x(), bottomY = bottom->pickingView->y();
        for (const int key : {FL_Right, FL_Left, FL_Right}) {
            click(bottom->locationCounter);
            pressKey(window, key);
            ASSERT_TRUE(waitFor([&] { return !bottom->loadPending() && !top->loadPending(); }));
            settle();
            EXPECT_EQ(top->pickingView->x(), topX);
            EXPECT_EQ(top->pickingView->y(), topY) << "the input picture moved";
            EXPECT_EQ(bottom->pickingView->x(), bottomX);
            EXPECT_EQ(bottom->pickingView->y(), bottomY) << "the result picture moved";
            EXPECT_EQ(top->locationCounter->value(), bottom->locationCounter->value());
            EXPECT_EQ(drawnPicture(window, top), drawnPicture(window, bottom))
                << "at location " << bottom->locationCounter->value();
        }
        EXPECT_EQ(static_cast<int>(bottom->locationCounter->value()), c.first + 1);
    }
}
