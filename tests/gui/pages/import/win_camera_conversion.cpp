// The camera-correction page's file choosers, import and export: in the wizard a project pair is
// taken as chosen; in the camera-correction mode a pair of ours is named without extension and any
// other file opens the conversion window on fx2fx with the camera import word, each Export button
// is active exactly while its output pair exists and exports through the same window, and one MRC
// file goes through the real fx2fx into a pair.
#include "../../command/win_run_fixture.h"

#include "pages/import/camera_page.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>

namespace {

using namespace runpage;

class CameraConversionTest : public RunPageTest {
protected:
    void TearDown() override {
        delete pageWindow;
        settle();
        iPrefix.clear();
        RunPageTest::TearDown();
    }
    // The camera page's panes in a window of their own, built in the mode of `camera`.
    void buildPage(bool camera) {
        cameraCorrectionMode = camera;
        takuMode = true;
        iPrefix = "p";
        pageWindow = new Fl_Double_Window(1530, 850, "camera page");
        makeCameraCorrectionLeft(15, 55, 410, 380);
        makeCameraCorrectionMiddle(435, 55, 320, 380);
        makeCameraCorrectionRight(765, 55, 755, 785);
        pageWindow->end();
        pageWindow->show();
        left = cameraCorrectionLeftBox;
        settle();
    }
    // A Browse button pressed with the chooser giving `chosen`; the button must show (the method
    // and mode chosen show its row).
    void browse(Fl_Button* button, const std::string& chosen) {
        ASSERT_TRUE(button->visible_r() && button->active_r()) << "the Browse button does not show";
        dialogs_.chosen = {{work_ + "/" + chosen}};
        clickThroughWindow(button);
        settle();
    }
    // A method or mode of the middle pane clicked, as a user chooses it.
    static void choose(Fl_Button* radio) {
        clickThroughWindow(radio);
        settle();
    }
    static void touch(const std::string& name) { std::ofstream{name}; }
    // The fx2fx runs of the test root, by their arguments.
    std::vector<std::string> fx2fxRuns() const {
        std::vector<std::string> runs;
        for (const std::string& l : transcript())
            if (l.rfind("pid=", 0) == 0) runs.push_back(l.substr(l.find("args=")));
        return runs;
    }
    void closeWindow() {
        ASSERT_NE(korvexConvertViaFX2FX, nullptr);
        // "Close window" shows with the command's questions, once the window's first pass ran.
        Fl_Button* close = korvexConvertViaFX2FX->page->closeButton;
        ASSERT_TRUE(waitFor([&] { return close->visible_r() && waitDrawn(korvexConvertViaFX2FX); }, 20));
        clickThroughWindow(close);
        settle();
        ASSERT_EQ(korvexConvertViaFX2FX, nullptr);
    }

    Fl_Double_Window* pageWindow = nullptr;
    KorvexCameraCorrectionLeft* left = nullptr;
};

TEST_F(CameraConversionTest, WizardBrowseTakesTheProjectFileAsChosen) {
    buildPage(false);
    touch("run1.hed");
    touch("run1.img");
    browse(left->inputMicrographFileButton, "run1.hed");
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].title, "KORVEX File Chooser");
    EXPECT_EQ(left->inputMicrograph->text(), "run1.hed");
    for (Fl_Button* b : {left->exportCameraAverageButton, left->exportCameraSigmaButton,
                         left->exportCameraCorrectedButton, left->exportGainCorrectedButton})
        EXPECT_FALSE(b->visible());
    EXPECT_EQ(korvexConvertViaFX2FX, nullptr);
}

TEST_F(CameraConversionTest, CameraModeImportsForeignFilesAndExportsResults) {
    program("fx2fx", "fx2fx", kTestProgram);
    write("search_FX2FX", " FX2FX fx2fx fx2fx\n");
    buildPage(true);
    touch("run1.hed");
    touch("run1.img");
    touch("stats.hed");
    touch("gain.mrc");
    // A pair of ours, chosen by either of its files, is named without extension.
    browse(left->inputMicrographFileButton, "run1.hed");
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].title, "Import File Chooser");
    EXPECT_NE(dialogs_.choosers[0].filter.find("KORVEX files"), std::string::npos);
    EXPECT_EQ(left->inputMicrograph->text(), "run1");
    // "Correct" asks for the statistics (outside the wizard the pane is laid out by the user's choice).
    choose(cameraCorrectionMiddleBox->measureAndCorrect1Button);
    choose(cameraCorrectionMiddleBox->measureAndCorrect2Button);
    browse(left->inputCameraSigmaFileButton, "run1.img");
    EXPECT_EQ(left->inputCameraSigma->text(), "run1");
    EXPECT_NE(dialogs_.choosers[1].filter.find("All files"), std::string::npos);
    EXPECT_EQ(korvexConvertViaFX2FX, nullptr);

    // Any other file is imported: the window on fx2fx with the camera word, the field unchanged.
    choose(cameraCorrectionMiddleBox->gainCorrection);
    browse(left->inputGainReferenceFileButton, "gain.mrc");
    ASSERT_NE(korvexConvertViaFX2FX, nullptr);
    EXPECT_STREQ(korvexConvertViaFX2FX->label(), "Camera correction import via FX2FX");
    EXPECT_EQ(singleCommand.inputFile, "gain.mrc");
    EXPECT_EQ(singleCommand.modeWord, "GUI_CAMERA_IMPORT");
    EXPECT_EQ(left->inputGainReference->text(), "");
    ASSERT_TRUE(waitFor([] { return korvexConvertViaFX2FX->page->preparedRun() != nullptr; }, 20));
    EXPECT_EQ(fx2fxRuns(), (std::vector<std::string>{"args=GUI_CAMERA_IMPORT"}));
    closeWindow();
    // A header whose data file is missing is a file to import too.
    choose(cameraCorrectionMiddleBox->cameraNormalization);
    browse(left->inputCameraAverageFileButton, "stats.hed");
    ASSERT_NE(korvexConvertViaFX2FX, nullptr);
    EXPECT_EQ(singleCommand.inputFile, "stats.hed");
    closeWindow();

    // Export: active exactly while the output pair exists.
    EXPECT_FALSE(left->exportCameraCorrectedButton->active());
    left->outputCameraCorrected->text("missing");
    EXPECT_FALSE(left->exportCameraCorrectedButton->active());
    left->outputCameraCorrected->text("run1");
    EXPECT_TRUE(left->exportCameraCorrectedButton->active());
    clickThroughWindow(left->exportCameraCorrectedButton);
    settle();
    ASSERT_NE(korvexConvertViaFX2FX, nullptr);
    EXPECT_STREQ(korvexConvertViaFX2FX->label(), "Camera correction export via FX2FX");
    EXPECT_EQ(singleCommand.inputFile, "run1.hed");
    EXPECT_EQ(singleCommand.modeWord, "GUI_CAMERA_EXPORT");
    ASSERT_TRUE(waitFor([] { return korvexConvertViaFX2FX->page->preparedRun() != nullptr; }, 20));
    EXPECT_EQ(fx2fxRuns().back(), "args=GUI_CAMERA_EXPORT");
    closeWindow();
    left->outputCameraCorrected->text("");
    EXPECT_FALSE(left->exportCameraCorrectedButton->active());
}

// The file questions of the conversion window's page, by question code.
std::vector<std::pair<std::string, std::string>> fileRows(KorvexKorvexCommand* page) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& r : page->passRecords())
        if (r->fileInput) rows.emplace_back(r->code, r->fileInput->value());
    return rows;
}
// The names of the first input and the first output question ("" when there is none).
std::pair<std::string, std::string> conversionNames(KorvexKorvexCommand* page) {
    std::pair<std::string, std::string> names;
    bool in = false, out = false;
    for (const auto& [code, name] : fileRows(page)) {
        const bool output = code.rfind("OUT", 0) == 0;
        if (output && !out) names.second = name, out = true;
        if (!output && !in) names.first = name, in = true;
    }
    return names;
}

// The camera export of the corrected micrographs through the real fx2fx: the window's input is the
// file the button stands beside and its output a new name, not the raw import's name that the
// import left as fx2fx's stored answer; the raw import stays byte for byte. A second run asks
// before it replaces the export, and No leaves the export as it was.
TEST_F(CameraConversionTest, TheExportOfTheCorrectedMicrographsLeavesTheRawImport) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    ASSERT_TRUE(writePair("[np.full((6, 5), 3.0, np.float32), np.full((6, 5), 4.0, np.float32)]"));
    ASSERT_EQ(std::rename("in.hed", "raw.hed"), 0);
    ASSERT_EQ(std::rename("in.img", "raw.img"), 0);
    ASSERT_TRUE(writePair("[np.arange(30, dtype=np.float32).reshape(6, 5), np.ones((6, 5), np.float32)]"));
    ASSERT_EQ(std::rename("in.hed", "corr.hed"), 0);
    ASSERT_EQ(std::rename("in.img", "corr.img"), 0);
    const std::string rawHed = slurp("raw.hed"), rawImg = slurp("raw.img");
    // What the import of the raw micrographs left as fx2fx's answers: its output names and the
    // suite's own format, which the import always exports to.
    std::ofstream("_fx2fx.dff") << "FORMAT_INP:  MRC\nIMP2D_NO_EXTENSION:  raw.mrc\nOUT2D_NO_EXTENSION:  raw\n"
                                   "OUT2D_MULT_NO_EXTENSION:  raw\nFORMAT_OUT:  KORVEX\n";
    buildPage(true);
    left->outputCameraCorrected->text("corr");   // as a run leaves it
    ASSERT_TRUE(left->exportCameraCorrectedButton->active());
    click(left->exportCameraCorrectedButton);
    settle();
    ASSERT_NE(korvexConvertViaFX2FX, nullptr);
    KorvexKorvexCommand* page = korvexConvertViaFX2FX->page;
    const auto named = [page] {
        if (page->repeatPending() || !page->preparedRun()) return false;
        return conversionNames(page) == std::make_pair(std::string("corr"), std::string("corr_exported.mrc"));
    };
    ASSERT_TRUE(waitFor(named, 60)) << ::testing::PrintToString(fileRows(page));
    const std::vector<std::string>& answers = page->preparedRun()->answers;
    EXPECT_NE(std::find(answers.begin(), answers.end(), "corr"), answers.end());
    EXPECT_EQ(std::find(answers.begin(), answers.end(), "raw"), answers.end());

    click(page->runButton);
    ASSERT_TRUE(waitFor([] { return !korvexProgramRunning(); }, 60));
    settle();
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    std::string listing;
    for (const auto& e : fs::directory_iterator(".")) listing += e.path().filename().string() + " ";
    // An MRC stack of the two corrected micrographs, named with its extension.
    ASSERT_TRUE(fs::exists("corr_exported.mrc")) << listing;
    EXPECT_EQ(std::system((python() + shellQuote("import mrcfile, sys; "
                                                 "sys.exit(mrcfile.open(\"corr_exported.mrc\").data.shape != (2, 6, 5))"))
                              .c_str()),
              0);
    EXPECT_EQ(slurp("raw.hed"), rawHed);
    EXPECT_EQ(slurp("raw.img"), rawImg);

    // Again: the question; No keeps the export byte for byte, Yes converts.
    const std::string exported = slurp("corr_exported.mrc");
    std::ofstream("corr_exported.mrc", std::ios::app) << "mark";
    dialogs_.answers = {0};
    click(page->runButton);
    settle();
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_NE(dialogs_.questions[0].message.find("corr_exported.mrc"), std::string::npos);
    EXPECT_EQ(dialogs_.questions[0].buttons[0], "No");
    EXPECT_EQ(slurp("corr_exported.mrc"), exported + "mark");
    dialogs_.answers = {1};
    click(page->runButton);
    ASSERT_TRUE(waitFor([] { return !korvexProgramRunning(); }, 60));
    settle();
    EXPECT_EQ(dialogs_.questions.size(), 2u);
    EXPECT_EQ(slurp("corr_exported.mrc").size(), exported.size());   // converted anew (its header dates the run)
    EXPECT_EQ(slurp("raw.hed"), rawHed);
    closeWindow();
}

// One camera import of an MRC file through the real fx2fx in the conversion window.
TEST_F(CameraConversionTest, AnMrcFileImportedThroughTheRealFx2fx) {
    if (!useBuiltRoot("fx2fx/fx2fx.e")) GTEST_SKIP() << "no installed fx2fx";
    const std::string make = python() + shellQuote("import numpy as np, mrcfile; mrcfile.new(\"gain.mrc\", "
                                                   "data=np.arange(6 * 5, dtype=np.float32).reshape(6, 5) + 1)");
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream("_fx2fx.dff") << "FORMAT_INP:  MRC\nMRC_VERSION_IN:  UNKNOWN\n"
                                   "SET_IMP_FORMAT_2D_MULT_GENERAL:  SINGLE_IMAGE_FILE\n"
                                   "OUT2D_NO_EXTENSION:  gain\n";
    buildPage(true);
    choose(cameraCorrectionMiddleBox->gainCorrection);
    browse(left->inputGainReferenceFileButton, "gain.mrc");
    ASSERT_NE(korvexConvertViaFX2FX, nullptr);
    KorvexKorvexCommand* page = korvexConvertViaFX2FX->page;
    // The window names the chosen file and a pair of its name in the working directory.
    const std::string chosen = "gain.mrc";   // the chooser gives names in the working directory so
    ASSERT_TRUE(waitFor([page, chosen] {
        if (page->repeatPending() || !page->preparedRun()) return false;
        return conversionNames(page) == std::make_pair(chosen, std::string("gain"));
    }, 60)) << ::testing::PrintToString(fileRows(page));
    click(page->runButton);
    ASSERT_TRUE(waitFor([] { return !korvexProgramRunning(); }, 60));
    settle();
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    const std::string check = python() + shellQuote("import numpy as np, mrcfile, korvex_pair as kp; "
                                                    "p = kp.read_pair(\"gain\"); m = mrcfile.open(\"gain.mrc\").data; "
                                                    "v = p.locations[0].data; "
                                                    "assert v.shape == m.shape, (v.shape, m.shape); "
                                                    "assert np.array_equal(v, m[::-1, :]), (v, m)");
    EXPECT_EQ(std::system(check.c_str()), 0);
    closeWindow();
}

}  // namespace
