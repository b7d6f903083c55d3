// Running a command on the command page and the conversion window, in shown windows: the run of a
// prepared command against small programs of a test root and against the built root's fx2fx, the
// accumulate script recorded, run and saved, the FSC outputs handed to the curve plotter, and the
// conversion window opened, used and closed by each of its three ways.
#include "win_run_fixture.h"
#include "../shell/win_label_fit.h"

#include "command/accumulate_script.h"
#include "command/command_page.h"
#include "command/conversion_window.h"
#include "command/fsc_services.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/shell_quote.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/x.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

using namespace runpage;

// Run pressed with required answers missing names each question still without one; the first
// empty field takes the focus and nothing runs.
TEST_F(RunPageTest, RunWithEmptyRequiredFieldsNamesThem) {
    write("records.txt", " READFIL:\n OUT:/x.hlp\n Output file\n \n !KX!\n \n \n KORVEX\n"
                         " INPUTCH_NO_BLANK:\n TEXT:/x.hlp\n Title of the run\n \n"
                         " INPUTCH_NO_BLANK:\n TEXT:/x.hlp\n Name of the operator\n Ann\n ENDUIB:\n 0\n");
    ASSERT_TRUE(pass());
    ASSERT_EQ(page_->answerWidgets.size(), 3u);
    click(page_->runButton);
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0],
              "Please fill all required fields.\n\nStill without an answer:\n    Output file\n    Title of the run\n");
    EXPECT_EQ(Fl::focus(), page_->answerWidgets[0]);
    EXPECT_EQ(transcript().size(), 1u);   // the pass only
}

TEST_F(RunPageTest, TheRunEnablesItsDisplaysAndTheSuggestion) {
    ASSERT_TRUE(pass());
    EXPECT_EQ(page_->preparedRun()->answers, (std::vector<std::string>{"outA", "hello", "*"}));
    Fl_Button* display = displayButton();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->active());
    EXPECT_EQ(page_->displays.size(), 1u);

    // An empty required field runs nothing and takes the focus.
    Fl_Input* field = page_->passRecords()[0]->fileInput;
    ASSERT_TRUE(typeOver(window_, field, ""));
    press(page_->runButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Please fill all required fields.\n\nStill without an answer:\n    Output file\n");
    EXPECT_EQ(Fl::focus(), field);
    EXPECT_EQ(transcript().size(), 1u);
    ASSERT_TRUE(typeOver(window_, field, "outA"));

    // A "CMD:" line without a word, then one with a word.
    std::ofstream(work_ + "/_korvex.dff") << "CMD:\nCMD: REC\n";
    press(page_->runButton);
    EXPECT_TRUE(dialogs_.alerts.size() == 1u) << dialogs_.alerts.back();
    EXPECT_TRUE(fs::exists(work_ + "/outA.img"));
    EXPECT_TRUE(display->active());
    EXPECT_TRUE(page_->displays.empty());
    EXPECT_TRUE(page_->answerWidgets.empty());
    EXPECT_TRUE(page_->suggestedButton->active());
    EXPECT_EQ(page_->resultTabs->value(), page_->printoutTab);
    EXPECT_EQ(transcript().back(), "answers=outA;hello;");
    EXPECT_EQ(transcript()[1], "pid= args=");   // no tag, no arguments

    // The same prepared run again: the flag and option of a five-word entry are passed.
    page_->commands = {{"REC", "test", "rec", "F1", "O1"}};
    page_->suggestedButton->deactivate();
    press(page_->runButton);
    EXPECT_EQ(transcript()[3], "pid= args=F1 O1");
    EXPECT_TRUE(page_->suggestedButton->active());

    // In the conversion, FSC and camera modes the suggestion is never offered.
    for (bool* mode : {&fx2fxMode, &fscMode, &cameraCorrectionMode}) {
        page_->suggestedButton->deactivate();
        *mode = true;
        press(page_->runButton);
        *mode = false;
        EXPECT_FALSE(page_->suggestedButton->active());
    }
    // Without a usable line nothing is offered.
    std::ofstream(work_ + "/_korvex.dff") << "CMD:\nOTHER: x\n";
    press(page_->runButton);
    EXPECT_FALSE(page_->suggestedButton->active());
}

TEST_F(RunPageTest, AFailingRunChangesNothingOnThePage) {
    write("records.txt", records("fail", "hello"));
    ASSERT_TRUE(pass());
    std::ofstream(work_ + "/_korvex.dff") << "CMD: REC\n";
    const std::size_t displays = page_->displays.size(), widgets = page_->answerWidgets.size();
    press(page_->runButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);   // the runner's own
    EXPECT_EQ(page_->displays.size(), displays);
    EXPECT_EQ(page_->answerWidgets.size(), widgets);
    EXPECT_FALSE(page_->suggestedButton->active());
    EXPECT_FALSE(displayButton()->active());
    EXPECT_TRUE(page_->runButton->active());
    EXPECT_NE(page_->preparedRun(), nullptr);
}

TEST_F(RunPageTest, AShellAnswerIsRefusedInTheRunAndTheRecording) {
    write("records.txt", records("outA", "!touch x"));
    ASSERT_TRUE(pass());
    press(page_->runButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("!touch x"), std::string::npos) << dialogs_.alerts[0];
    toggle(1);
    ASSERT_NE(page_->accumulateJobId, 0);
    ASSERT_TRUE(page_->preparedRun());
    press(page_->runButton);
    EXPECT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_FALSE(page_->runScriptButton->active());   // nothing recorded
    EXPECT_EQ(countOf(panelText(page_), "added to accumulate file"), 0);
    EXPECT_FALSE(fs::exists(work_ + "/x"));
    EXPECT_FALSE(fs::exists(work_ + "/outA.img"));
    for (const std::string& l : transcript()) EXPECT_EQ(l.find("answers="), std::string::npos) << l;
}

TEST_F(RunPageTest, RecordedCommandsRunAsOneScript) {
    ASSERT_TRUE(pass());
    // Another process's script under the id the allocator draws first is left alone.
    const int taken = allocateJobId(iCWD);
    const std::string other = accumulateScriptPath(iCWD, taken);
    std::ofstream(other) << "someone else's\n";
    resetJobIdAllocator();

    toggle(1);
    const int id = page_->accumulateJobId;
    ASSERT_NE(id, 0);
    EXPECT_NE(id, taken);
    EXPECT_EQ(slurp(other), "someone else's\n");
    EXPECT_GE(id, 100000);
    EXPECT_LE(id, 199999);
    EXPECT_STREQ(page_->runButton->label(), "Accumulate command");
    EXPECT_EQ(page_->accumulateButton->labelcolor(), 88u);
    EXPECT_FALSE(page_->runScriptButton->active());
    struct stat st {};
    ASSERT_EQ(::stat(script().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0770u);
    EXPECT_EQ(transcript().back().substr(0, 11), "pid=" + std::to_string(id) + " ");   // the pass again, tagged

    // Two recordings: the second of another output, the command chosen anew (which clears the
    // print-out).
    press(page_->runButton);
    EXPECT_EQ(countOf(panelText(page_), "\n\nCommand REC added to accumulate file\n"), 1);
    write("records.txt", records("outB", "second"));
    ASSERT_TRUE(pass());
    press(page_->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(countOf(panelText(page_), "\n\nCommand REC added to accumulate file\n"), 1);
    EXPECT_TRUE(page_->runScriptButton->active());
    EXPECT_TRUE(page_->createScriptButton->active());
    EXPECT_TRUE(page_->runButton->active());   // the same run may be recorded again
    EXPECT_FALSE(fs::exists(work_ + "/outA.img"));   // recorded, not run
    const std::string text = slurp(script());
    const std::string prog = root_ + "/test/rec.e";
    EXPECT_EQ(text, accumulateScriptHeader(iCWD) + "'" + prog + "' <<'EOF'\noutA\nhello\n*\nEOF\n" +
                        kAccumulateRecordCheck + "'" + prog + "' <<'EOF'\noutB\nsecond\n*\nEOF\n" +
                        kAccumulateRecordCheck);
    EXPECT_NE(text.find("cd '" + work_.substr(0, work_.find('\'')) + "'\"'\"'s a work dir/' || exit 1\n"),
              std::string::npos);
    for (const char* shell : {"dash", "bash"}) {
        if (!have(shell)) continue;
        EXPECT_EQ(std::system((std::string(shell) + " -n " + shellQuote(script())).c_str()), 0) << shell;
    }

    const std::string path = script();
    press(page_->runScriptButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_TRUE(fs::exists(work_ + "/outA.img"));
    EXPECT_TRUE(fs::exists(work_ + "/outB.img"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(page_->accumulateButton->value(), 0);
    EXPECT_EQ(page_->accumulateButton->labelcolor(), 56u);
    EXPECT_STREQ(page_->runButton->label(), "Run command");
    EXPECT_FALSE(page_->runScriptButton->active());
    EXPECT_NE(transcript().back().find("pid=1"), std::string::npos);   // the pass again, a tag of its own
}

TEST_F(RunPageTest, AFailingRecordStopsTheScriptAndKeepsIt) {
    write("records.txt", records("quiet", "x"));
    ASSERT_TRUE(pass());
    toggle(1);
    press(page_->runButton);
    write("records.txt", records("outB", "x"));
    ASSERT_TRUE(pass());
    press(page_->runButton);
    const std::string path = script();
    press(page_->runScriptButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);   // the runner reports the exit status
    EXPECT_FALSE(fs::exists(work_ + "/outB.img"));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(page_->accumulateButton->value(), 0);
    EXPECT_FALSE(page_->runScriptButton->active());
}

TEST_F(RunPageTest, CreateScriptSavesUnderTheDatedName) {
    frontEnv().now = [] {
        std::tm t {};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 7;
        t.tm_hour = 12;
        return std::mktime(&t);
    };
    ASSERT_TRUE(pass());
    toggle(1);
    press(page_->runButton);
    const std::string path = script();
    const std::string body = slurp(path);
    const std::string saved = work_ + "/script_20260307.b";
    std::ofstream(saved) << "an earlier script\n";
    // The chosen name exists: the question, answered "Overwrite".
    dialogs_.chosen = {{saved}};
    dialogs_.answers = {0};
    press(page_->createScriptButton);
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].proposedName, "script_20260307.b");
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_EQ(dialogs_.choosers[0].type, 4);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message, "The chosen file already exists");
    EXPECT_EQ(slurp(saved), body + accumulateScriptTrailer());
    EXPECT_FALSE(fs::exists(path));
    struct stat st {};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0770u);
    const std::string panel = panelText(page_);
    EXPECT_NE(panel.find("SCRIPT FILE CREATED\n"), std::string::npos);
    // The chooser gives a name in the working directory bare: "./" stands before it.
    EXPECT_NE(panel.find("   ./script_20260307.b >& script_20260307.log\n\n"), std::string::npos) << panel;
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_FALSE(page_->createScriptButton->active());
}

TEST_F(RunPageTest, TheReleaseQuestionAndItsAnswers) {
    ASSERT_TRUE(pass());
    // Released before anything was recorded: no question, both files stay.
    toggle(1);
    const std::string first = script();
    const std::string add = jobFileName(iCWD, page_->accumulateJobId, ".add");
    toggle(0);
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(slurp(first), accumulateScriptHeader(iCWD));
    EXPECT_TRUE(fs::exists(add));

    toggle(1);
    press(page_->runButton);
    const int id = page_->accumulateJobId;
    dialogs_.answers = {0};   // Continue in mode accumulate
    toggle(0);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message, "Accumulated commands script file exist - how to proceed");
    EXPECT_EQ(dialogs_.questions[0].buttons,
              (std::vector<std::string>{"Continue in mode accumulate", "Remove script", "Store script"}));
    EXPECT_EQ(page_->accumulateButton->value(), 1);
    EXPECT_EQ(page_->accumulateJobId, id);
    EXPECT_TRUE(page_->runScriptButton->active());

    const std::string path = script();
    dialogs_.answers = {1};   // Remove script
    toggle(0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(page_->accumulateButton->value(), 0);
    EXPECT_FALSE(page_->runScriptButton->active());

    toggle(1);
    press(page_->runButton);
    const std::string stored = script();
    dialogs_.answers = {2};   // Store script, the chooser cancelled: it keeps its name
    toggle(0);
    EXPECT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_NE(slurp(stored).find("exit 0\n"), std::string::npos);
    EXPECT_NE(panelText(page_).find("Script/batch file created: " + stored), std::string::npos);
    EXPECT_EQ(page_->accumulateJobId, 0);

    toggle(1);
    press(page_->runButton);
    dialogs_.answers = {-1};   // the question closed otherwise
    toggle(0);
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(page_->accumulateButton->value(), 0);
}

TEST_F(RunPageTest, ADirectoryThatCannotHoldTheScriptAlerts) {
    ASSERT_TRUE(pass());
    iCWD = base_ + "/no such dir/";
    toggle(1);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find("Mode accumulate is switched off."), std::string::npos);
    EXPECT_EQ(page_->accumulateJobId, 0);
    EXPECT_EQ(page_->accumulateButton->value(), 0);
    EXPECT_STREQ(page_->runButton->label(), "Run command");
    EXPECT_EQ(page_->accumulateButton->labelcolor(), 56u);
}

// The FSC mode hands every FSC output that names a plot to the curve plotter, once each.
std::vector<std::string> plotted;
bool recordPlot(KorvexKorvexCommand&, const std::string& path) {
    plotted.push_back(path);
    return true;
}

TEST_F(RunPageTest, FscOutputsArePlottedOnTheFscTabs) {
    fscMode = true;
    write("records.txt",
          " READFIL:\n P1:/x.hlp\n First plot\n fsc1.plt\n plt\n \n \n FSC_OUTPUT_PLT\n"
          " READFIL:\n P2:/x.hlp\n Second plot\n fsc2\n plt\n \n \n FSC_OUTPUT_PLT\n"
          " READFIL:\n P3:/x.hlp\n Not made\n none.plt\n plt\n \n \n FSC_OUTPUT_PLT\n ENDUIB:\n 0\n");
    ASSERT_TRUE(pass());
    EXPECT_EQ(page_->outputFiles.size(), 3u);
    write("plots", "fsc1.plt fsc2.plt\n");
    plotted.clear();
    setFscPlotter(recordPlot);
    press(page_->runButton);
    EXPECT_EQ(plotted, (std::vector<std::string>{"fsc1.plt", "fsc2.plt"}));
    EXPECT_EQ(page_->fscHalfBitTab->parent(), page_->resultTabs);
    EXPECT_EQ(page_->fscSigmaTab->parent(), page_->resultTabs);
    EXPECT_EQ(page_->resultTabs->value(), page_->fscHalfBitTab);
    // Without a plotter the page says so.
    setFscPlotter(nullptr);
    press(page_->runButton);
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_NE(dialogs_.alerts[0].find("The FSC curve plot is not available"), std::string::npos);
}


// The FSC mode against the built root's volcmp: the run writes the curve, its FSC column agrees
// with numpy's, and the plot goes to the curve plotter.
TEST_F(RunPageTest, TheFscModeRunsTheRealVolcmp) {
    if (!useBuiltRoot("threed/volcmp.e")) GTEST_SKIP() << "no installed volcmp";
    const std::string oracle = "cd " + shellQuote(work_) + " && PYTHONPATH='" KX_SOURCE_DIR "/tests/pylib' "
                               "/usr/bin/python3 '" KX_SOURCE_DIR "/tests/gui/command/fsc_oracle.py' ";
    ASSERT_EQ(std::system((oracle + "make .").c_str()), 0);
    fscMode = true;
    std::ofstream(work_ + "/_volcmp.dff") << "INPUT_FILE_ONE_3D:  va,1\nREF_FILE_ONE_3D:  vb,1\nPLT_OUT_FSC:  fsc\n"
                                             "USE_CSV:  YES\n";
    page_->commands = {{"VOLCMP", "threed", "volcmp"}};
    ASSERT_TRUE(choose("VOLCMP"));
    EXPECT_EQ(page_->preparedRun()->commandParts, (std::vector<std::string>{"threed", "volcmp"}));
    plotted.clear();
    setFscPlotter(recordPlot);
    press(page_->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(plotted, (std::vector<std::string>{"fsc.plt"}));
    EXPECT_TRUE(fs::exists(work_ + "/fsc.plt"));
    EXPECT_EQ(page_->resultTabs->value(), page_->fscHalfBitTab);
    EXPECT_EQ(std::system((oracle + "check .").c_str()), 0) << slurp(work_ + "/fsc.csv");
}

// The built root's fx2fx converts a pair to MRC through the rows and the Run button. MRC keeps the
// lines of an image in the opposite order to the pair, and fx2fx's standard coordinate conversion
// turns them: MRC row j is the pair's line ny - 1 - j (counted from 0), the images in their order.
TEST_F(RunPageTest, APairConvertedToMrcThroughTheRows) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    ASSERT_TRUE(writePair("[np.arange(48, dtype=np.float32).reshape(8, 6) * k for k in (1, 3)]"));
    std::ofstream(work_ + "/_fx2fx.dff") << "INP_2D_OR_3D:  2D\nFORMAT_INP:  KORVEX\nIMP2D_MULT_NO_EXTENSION:  in\n"
                                            "FORMAT_OUT:  MRC\nOUT2D_MULT_WITH_EXTENSION:  out.mrc\n";
    page_->commands = {{"FX2FX", "fx2fx", "fx2fx"}};
    ASSERT_TRUE(choose("FX2FX"));
    const std::vector<std::string>& answers = page_->preparedRun()->answers;
    ASSERT_NE(std::find(answers.begin(), answers.end(), "out.mrc"), answers.end());
    press(page_->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_NE(panelText(page_).find("fx2fx"), std::string::npos);   // the print-out is shown
    const std::string check = python() + "'import numpy as np, mrcfile, korvex_pair as kp; "
                                   "assert mrcfile.validate(\"out.mrc\"); "
                                   "v = np.array([l.data for l in kp.read_pair(\"in\").locations]); "
                                   "m = mrcfile.open(\"out.mrc\").data; "
                                   "assert m.shape == v.shape, (m.shape, v.shape); "
                                   "assert np.array_equal(m, v[:, ::-1, :]), (m, v)'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// A value typed into a row and Run clicked at once, without Tab: the click takes the focus, the
// row's value goes into its question pass, and the run waits for that pass and types the value
// shown, never the old one, and never says that two programs run.
TEST_F(RunPageTest, RunClickedRightAfterTypingRunsWithTheValueShown) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    ASSERT_TRUE(writePair("[np.arange(48, dtype=np.float32).reshape(8, 6)]"));
    std::ofstream(work_ + "/_fx2fx.dff") << "INP_2D_OR_3D:  2D\nFORMAT_INP:  KORVEX\nIMP2D_MULT_NO_EXTENSION:  in\n"
                                            "FORMAT_OUT:  MRC\nOUT2D_MULT_WITH_EXTENSION:  out.mrc\n";
    page_->commands = {{"FX2FX", "fx2fx", "fx2fx"}};
    ASSERT_TRUE(choose("FX2FX"));
    Fl_Input* output = nullptr;
    for (Fl_Widget* w : page_->answerWidgets)
        if (auto* f = dynamic_cast<Fl_Input*>(w); f && f->value() && std::string(f->value()) == "out.mrc") output = f;
    ASSERT_NE(output, nullptr);
    output->take_focus();
    settle();
    output->position(0, output->size());
    typeText(output->window(), "typed.mrc");
    ASSERT_STREQ(output->value(), "typed.mrc");
    // The press takes the focus at once; the release comes while the row's pass runs.
    static Fl_Button* run = nullptr;
    static KorvexKorvexCommand* page = nullptr;
    run = page_->runButton;
    page = page_;
    mouseAt(run, FL_PUSH);
    static void (*release)(void*) = nullptr;
    release = [](void*) {
        // While the pass runs, or at once when a slow machine let it end before a look came.
        if (!korvexProgramRunning() && page->repeatPending()) return;
        Fl::remove_check(release);
        mouseAt(run, FL_RELEASE);
    };
    Fl::add_check(release);
    EXPECT_TRUE(waitFor([&] { return fs::exists(work_ + "/typed.mrc"); }, 20));
    EXPECT_TRUE(waitFor([&] { return !page_->repeatPending() && !korvexProgramRunning(); }, 60));
    settle();
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
    EXPECT_FALSE(fs::exists(work_ + "/out.mrc"));
    EXPECT_NE(page_->preparedRun(), nullptr);
    Fl::remove_check(release);
}

// Two conversions of the built root's fx2fx recorded in accumulate mode: nothing converts while
// they are recorded, and the script runs both.
TEST_F(RunPageTest, TwoRealConversionsRecordedAndRunAsOneScript) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    ASSERT_TRUE(writePair("[np.arange(35, dtype=np.float32).reshape(7, 5) - 9 * k for k in (1, 2, 4)]"));
    page_->commands = {{"FX2FX", "fx2fx", "fx2fx"}};
    const auto prepare = [&](const std::string& output) {
        std::ofstream(work_ + "/_fx2fx.dff") << "INP_2D_OR_3D:  2D\nFORMAT_INP:  KORVEX\nIMP2D_MULT_NO_EXTENSION:  in\n"
                                                "FORMAT_OUT:  MRC\nOUT2D_MULT_WITH_EXTENSION:  " << output << "\n";
        if (!choose("FX2FX")) return false;
        const std::vector<std::string>& answers = page_->preparedRun()->answers;
        return std::find(answers.begin(), answers.end(), output) != answers.end();
    };
    // The accumulate button is on the page of a chosen command: the first conversion chosen, the
    // mode switched on (the pass runs again, tagged), each recording said in the print-out (which
    // the next command's choice clears).
    ASSERT_TRUE(prepare("outA.mrc"));
    toggle(1);
    ASSERT_NE(page_->accumulateJobId, 0);
    ASSERT_TRUE(waitFor([&] { return !page_->repeatPending() && page_->preparedRun(); }, 60));
    press(page_->runButton);
    EXPECT_EQ(countOf(panelText(page_), "\n\nCommand FX2FX added to accumulate file\n"), 1);
    ASSERT_TRUE(prepare("outB.mrc"));
    press(page_->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(countOf(panelText(page_), "\n\nCommand FX2FX added to accumulate file\n"), 1);
    EXPECT_FALSE(fs::exists(work_ + "/outA.mrc"));
    EXPECT_FALSE(fs::exists(work_ + "/outB.mrc"));
    const std::string path = script();
    const std::string text = slurp(path);
    EXPECT_EQ(countOf(text, kAccumulateRecordCheck), 2) << text;
    EXPECT_EQ(countOf(text, "fx2fx.e"), 2) << text;

    press(page_->runScriptButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_FALSE(fs::exists(path));
    // Both conversions ran: the images in order, each with MRC's line order.
    const std::string check = python() + "'import numpy as np, mrcfile, korvex_pair as kp; "
                                   "v = np.array([l.data for l in kp.read_pair(\"in\").locations])\n"
                                   "for n in (\"outA.mrc\", \"outB.mrc\"):\n"
                                   "    assert mrcfile.validate(n), n\n"
                                   "    m = mrcfile.open(n).data\n"
                                   "    assert m.shape == v.shape and np.array_equal(m, v[:, ::-1, :]), (n, m)'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// ---- the conversion window ----

struct Modes {
    bool taku, fx2fx, fsc, camera, active;
    std::string command;
    bool operator==(const Modes&) const = default;
};
Modes modesNow() {
    return {takuMode, fx2fxMode, fscMode, cameraCorrectionMode, singleCommand.active, singleCommand.command};
}

// The size xwininfo reports for the window.
std::pair<int, int> serverSize(Fl_Window* w, const std::string& directory) {
    const std::string out = directory + "/xwininfo.txt";
    const std::string line = "xwininfo -id " + std::to_string(fl_xid(w)) + " > " + shellQuote(out);
    if (std::system(line.c_str()) != 0) return {-1, -1};
    int width = -1, height = -1;
    std::istringstream in(slurp(out));
    for (std::string l; std::getline(in, l);) {
        if (l.find("Width:") != std::string::npos) width = std::stoi(l.substr(l.find(':') + 1));
        if (l.find("Height:") != std::string::npos) height = std::stoi(l.substr(l.find(':') + 1));
    }
    return {width, height};
}


TEST_F(RunPageTest, TheConversionWindowOfTheFscImport) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    const std::string make = "cd " + shellQuote(work_) + " && /usr/bin/python3 -c 'import numpy as np, mrcfile; "
                             "mrcfile.new(\"vol.mrc\", data=np.arange(6 * 5 * 4, dtype=np.float32).reshape(6, 5, 4))'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(work_ + "/_fx2fx.dff") << "FORMAT_INP:  MRC\nMRC_VERSION_IN:  UNKNOWN\n"
                                            "SET_IMP_FORMAT_3D_MULT_GENERAL:  SINGLE_VOLUME_FILE\n"
                                            "IMP3D_WITH_EXTENSION:  vol.mrc\nOUT3D_SINGLE3D_NO_EXTENSION:  vol\n";
    // The stand-alone FSC front end's Import.
    fscMode = true;
    fscFX2FXMode = true;
    singleCommand.modeWord = "GUI_FSC";
    singleCommand.resultName = "old";
    // The main window's size (not the smallest, where the file rows leave their field no width).
    windowSizeX = 1200;
    windowSizeY = 800;
    const Modes before = modesNow();
    KorvexKorvexConvertViaFX2FXCompletionFlag = 0;
    KorvexConvertViaFX2FX* win = openConversionWindow("F-S-C import via FX2FX");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(modesNow(), (Modes{false, true, false, false, true, "FX2FX"}));
    EXPECT_EQ(singleCommand.resultName, "");
    EXPECT_TRUE(win->modal());
    EXPECT_STREQ(win->label(), "F-S-C import via FX2FX");
    EXPECT_EQ(openConversionWindow("another"), win);   // a second one is not opened
    ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr; }, 60)) << dialogs_.alerts.size();
    settle();
    const std::pair<int, int> size{std::min(1200, screenWidth() * 95 / 100), std::min(800, screenHeight() * 95 / 100)};
    EXPECT_EQ(std::make_pair(win->w(), win->h()), size);   // the main window's
    EXPECT_EQ(serverSize(win, base_), size);
    EXPECT_TRUE(win->page->embedded);
    EXPECT_FALSE(win->page->accumulateButton->visible());
    EXPECT_TRUE(win->page->closeButton->visible());
    ASSERT_EQ(win->page->outputFiles.size(), 1u);
    EXPECT_EQ(win->page->outputFiles[0]->fileKind, "FX2FX_OUTPUT_VOLUME");
    Fl_Button* display = nullptr;
    for (const auto& r : win->page->passRecords())
        if (r->fileInput && std::string(r->fileInput->value()) == "vol") display = r->actionButton;
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->active());
    ASSERT_TRUE(fillEmptyFileRow(win->page, "vol.mrc"));
    for (const auto& r : win->page->passRecords())
        if (r->fileInput && std::string(r->fileInput->value()) == "vol") display = r->actionButton;

    press(win->page->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(singleCommand.resultName, "vol");
    EXPECT_TRUE(display->active());
    const std::string check = "cd " + shellQuote(work_) + " && PYTHONPATH='" KX_SOURCE_DIR "/tests/pylib' "
                              "/usr/bin/python3 -c 'import numpy as np, mrcfile, korvex_pair as kp; "
                              "p = kp.read_pair(\"vol\"); m = mrcfile.open(\"vol.mrc\").data; "
                              "v = np.array([l.data for l in p.locations]); "
                              "assert v.shape == m.shape, (v.shape, m.shape); "
                              "assert np.array_equal(v, m[:, ::-1, :]), (v, m)'";
    EXPECT_EQ(std::system(check.c_str()), 0);

    press(win->page->closeButton);
    settle();
    EXPECT_EQ(korvexConvertViaFX2FX, nullptr);
    EXPECT_EQ(modesNow(), before);
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 1);
    EXPECT_EQ(singleCommand.resultName, "vol");
    EXPECT_EQ(singleCommand.modeWord, "GUI_FSC");   // the FSC page's word stays
    EXPECT_EQ(outputDisplay[31], nullptr);

    // Afterwards another top-level window on the toolkit's default close callback closes alone at
    // the window manager's close (while the conversion window is up, its modality refuses it).
    auto* other = new Fl_Double_Window(50, 50, 200, 100, "other");
    other->end();
    other->show();
    ASSERT_TRUE(waitDrawn(other));
    ASSERT_TRUE(sendDeleteWindow(other));
    EXPECT_TRUE(waitFor([other] { return !other->shown(); }, 10));
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 1);
    EXPECT_EQ(singleCommand.resultName, "vol");
    delete other;
}

// The camera page's conversion window with its rows: no label cut or over a field, at the default
// and at the largest base font (KX_SHOTS=<folder>: a picture of each, to look at).
TEST_F(RunPageTest, TheConversionWindowsLabelsFitAtTheDefaultAndTheLargestFont) {
    program("fx2fx", "fx2fx", kTestProgram);
    write("search_FX2FX", " FX2FX fx2fx fx2fx\n");
    const int normal = FL_NORMAL_SIZE;
    windowSizeX = 1540;   // the size of the main window it opens over
    windowSizeY = 900;
    for (int size : {14, 18}) {
        SCOPED_TRACE(size);
        FL_NORMAL_SIZE = size;
        cameraCorrectionMode = true;
        takuMode = true;
        singleCommand.modeWord = "GUI_CAMERA_IMPORT";
        KorvexConvertViaFX2FX* win = openConversionWindow("Camera correction import via FX2FX");
        ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr; }, 20));
        ASSERT_TRUE(waitDrawn(win));
        std::string cut;
        for (const auto& c : cutLabels(win, win->w(), win->h())) cut += c + "\n";
        EXPECT_TRUE(cut.empty()) << cut;
        if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(win, std::string(shots) + "/conversion_" + std::to_string(size) + ".ppm");
        press(win->page->closeButton);
        settle();
        ASSERT_EQ(korvexConvertViaFX2FX, nullptr);
    }
    FL_NORMAL_SIZE = normal;
}

TEST_F(RunPageTest, TheCameraWordAndTheWindowManagersClose) {
    program("fx2fx", "fx2fx", kTestProgram);
    write("search_FX2FX", " FX2FX fx2fx fx2fx\n");
    cameraCorrectionMode = true;
    takuMode = true;
    singleCommand.modeWord = "GUI_CAMERA_IMPORT";
    windowSizeX = 1200;   // the main window's size
    windowSizeY = 800;
    const Modes before = modesNow();
    KorvexKorvexConvertViaFX2FXCompletionFlag = 0;
    KorvexConvertViaFX2FX* win = openConversionWindow("Camera correction import via FX2FX");
    ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr; }, 20));
    ASSERT_TRUE(fillEmptyFileRow(win->page, "outA"));
    press(win->page->runButton);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // A close while a program runs on the page waits until it has ended.
    setKorvexProgramRunning(true);
    pressKey(win, FL_Escape);
    settle();
    EXPECT_EQ(korvexConvertViaFX2FX, win);
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 0);
    setKorvexProgramRunning(false);
    EXPECT_TRUE(waitFor([&] { return korvexConvertViaFX2FX == nullptr; }));
    // Escape closes it as "Close window" does; the camera word goes with it.
    settle();
    EXPECT_EQ(korvexConvertViaFX2FX, nullptr);
    EXPECT_EQ(modesNow(), before);
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 1);
    EXPECT_EQ(singleCommand.modeWord, "");

    // A later window gets no camera word; the window manager's close.
    KorvexKorvexConvertViaFX2FXCompletionFlag = 0;
    win = openConversionWindow("F-S-C import via FX2FX");
    ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr; }, 20));
    ASSERT_TRUE(waitFor([&] { return win->visible() && fl_xid(win) != 0; }));
    ASSERT_TRUE(sendDeleteWindow(win));
    EXPECT_TRUE(waitFor([&] { return korvexConvertViaFX2FX == nullptr; }));
    settle();
    EXPECT_EQ(modesNow(), before);
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 1);

    std::vector<std::string> runs;
    for (const std::string& l : transcript())
        if (l.rfind("pid=", 0) == 0) runs.push_back(l.substr(l.find("args=")));
    // The passes before and after the input was named, the run, then the later window's pass.
    EXPECT_EQ(runs, (std::vector<std::string>{"args=GUI_CAMERA_IMPORT", "args=GUI_CAMERA_IMPORT",
                                              "args=GUI_CAMERA_IMPORT", "args=GUI_FX2FX"}));
}
}  // namespace
